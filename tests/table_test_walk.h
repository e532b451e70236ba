// Test support: steps from a record into the arrays it holds, one step or all of them.
#pragma once

#include <memory>
#include <span>

#include "themes/tables/theme_props.h"
#include "themes/xaml/theme_style_table.h"

namespace Framework::Theme {

// The element `step` names in one of the record's arrays; the record must be of the part's kind.
inline std::shared_ptr<ControlProps_> Step(const std::shared_ptr<ControlProps_>& r,
                                           ThemePathStep step) {
    switch (step.part) {
        case ThemePart::FrameButton:
            return static_cast<const FrameProps_&>(*r).frameButton[step.state];
        case ThemePart::CaptionBar:
            return static_cast<const TabStripProps_&>(*r).captionBar[step.state];
        case ThemePart::Tab:
            return static_cast<const TabStripProps_&>(*r).tabs[step.state];
        case ThemePart::CloseButton:
            return static_cast<const TabProps_&>(*r).closeButton[step.state];
        case ThemePart::CollapseButton:
            return static_cast<const ListHeaderItemProps_&>(*r).collapseButton[step.state];
        case ThemePart::Item:
            return static_cast<const ListHeaderItemProps_&>(*r).item[step.state];
    }
    return nullptr;
}

// The record a path names: a row and state, then arrays by their own states.
inline std::shared_ptr<ControlProps_> Navigate(const ThemeProps& table, ThemeRow row,
                                               uint32_t state,
                                               std::span<const ThemePathStep> steps) {
    std::shared_ptr<ControlProps_> record = table(row, state);
    for (const ThemePathStep& step : steps) record = record ? Step(record, step) : nullptr;
    return record;
}

// The arrays a record of `kind` holds, in member order.
inline std::span<const ThemePart> PartsOf(RecordKind kind) noexcept {
    static constexpr ThemePart frame[] = {ThemePart::FrameButton};
    static constexpr ThemePart tab[] = {ThemePart::CloseButton};
    static constexpr ThemePart strip[] = {ThemePart::CaptionBar, ThemePart::Tab};
    static constexpr ThemePart header[] = {ThemePart::CollapseButton, ThemePart::Item};
    switch (kind) {
        case RecordKind::Frame:
            return frame;
        case RecordKind::Tab:
            return tab;
        case RecordKind::TabStrip:
            return strip;
        case RecordKind::ListHeaderItem:
            return header;
        default:
            return {};
    }
}

// The kind of the elements of a part's array.
inline RecordKind ElementKind(ThemePart part) noexcept {
    return part == ThemePart::Tab ? RecordKind::Tab : RecordKind::Control;
}

}  // namespace Framework::Theme
