// The property records of a colour scheme and the table of one scheme: 46 control kinds by 32
// state masks of shared records. The layout is read by the host directly and must not change.
// Records are shared wherever values are equal; writers go through MakeWritable.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <stdexcept>
#include <type_traits>

#include "platform/export.h"

namespace Framework::Theme {

// One colour, alpha first; bytes only, so it packs right after a byte member.
struct ARGB {
    uint8_t a, r, g, b;
    friend constexpr bool operator==(const ARGB&, const ARGB&) = default;
};

// Four signed values in the order left, top, right, bottom.
struct Quad {
    int32_t left, top, right, bottom;
    friend constexpr bool operator==(const Quad&, const Quad&) = default;
};

// The state mask: the column of a table, and the index of every 32-element sub-record array.
enum StateBits : uint32_t {
    Normal = 0,
    Checked = 1,
    Hover = 2,
    Active = 4,
    Focus = 8,
    Disabled = 16,
};
inline constexpr size_t kStateCount = 32;

struct ControlProps_ {
    ARGB face{255, 255, 255, 255};
    ARGB border{255, 0, 0, 0};
    Quad borderWidths{0, 0, 0, 0};
    Quad quad2{0, 0, 0, 0};
    Quad quad3{0, 0, 0, 0};
    Quad quad4{0, 0, 0, 0};
    uint8_t effects = 0;
    ARGB text{255, 0, 0, 0};
    Quad quad5{4, 4, 4, 4};
    uint8_t flag2 = 0;
};

using PropsArray = std::array<std::shared_ptr<ControlProps_>, kStateCount>;

struct FrameProps_ : ControlProps_ {
    PropsArray frameButton;
};

struct TabProps_ : ControlProps_ {
    PropsArray closeButton;
    ARGB borderBottom{255, 0, 0, 0};
};

struct TabStripProps_ : ControlProps_ {
    PropsArray captionBar;
    std::array<std::shared_ptr<TabProps_>, kStateCount> tabs;
    ARGB borderBottom{255, 0, 0, 0};
};

struct ListHeaderItemProps_ : ControlProps_ {
    PropsArray collapseButton;
    PropsArray item;
};

static_assert(alignof(ARGB) == 1 && sizeof(ARGB) == 4);
static_assert(std::is_standard_layout_v<ControlProps_>);
static_assert(offsetof(ControlProps_, text) == offsetof(ControlProps_, effects) + 1);
static_assert(offsetof(ControlProps_, text) == 73);
static_assert(offsetof(ControlProps_, quad5) == 80);
static_assert(sizeof(ControlProps_) == 100);

// The rows, the same in every scheme. Rows named UnnamedN have no control of their own.
enum class ThemeRow : uint8_t {
    IPMainFrame,
    BareGlyphButton,
    Unnamed2,
    ColorSwatchButton,
    Unnamed4,
    DialogButton,
    DialogFrame,
    DialogTabStrip,
    DialogTabStripMacOS,
    DockerFrame,
    DockerSystemTabStripMacOS,
    DocumentPageStripButton,
    DocumentPageTabStrip,
    DocumentPageTabStripMacOS,
    EncircledGlyphButton,
    FlatButton,
    Unnamed16,
    GroupBox,
    GroupBoxBottomPortion,
    GroupBoxTopPortion,
    Unnamed20,
    ListHeaderItem,
    Unnamed22,
    ListItem,
    ListItemNative,
    ListPrimeItem,
    MainFrame,
    PaletteGrid,
    PopupFrame,
    PopupFrameWithClose,
    PrimaryPanelButton,
    ResizablePopupFrame,
    Unnamed32,
    SegmentMiddleButton,
    Unnamed34,
    StaticContent,
    StaticContentDeEmphasized,
    StaticContentWithEffects,
    StaticGroupBox,
    TabCtrlTab,
    TabStrip,
    ToolbarButton,
    ToolbarFrame,
    ToolbarNoCaptionFrame,
    TooltipFrame,
    ViewFrame,
};
inline constexpr size_t kRowCount = 46;

// The kinds of record; a record's kind is the deleter it was made with.
enum class RecordKind : uint8_t { Unknown, Control, Frame, Tab, TabStrip, ListHeaderItem };

template <typename Kind>
inline constexpr RecordKind kRecordKindOf = RecordKind::Unknown;
template <>
inline constexpr RecordKind kRecordKindOf<ControlProps_> = RecordKind::Control;
template <>
inline constexpr RecordKind kRecordKindOf<FrameProps_> = RecordKind::Frame;
template <>
inline constexpr RecordKind kRecordKindOf<TabProps_> = RecordKind::Tab;
template <>
inline constexpr RecordKind kRecordKindOf<TabStripProps_> = RecordKind::TabStrip;
template <>
inline constexpr RecordKind kRecordKindOf<ListHeaderItemProps_> = RecordKind::ListHeaderItem;

// Deletes a record as the kind it was made as: the records have no virtual destructor.
template <typename Kind>
struct RecordDeleter {
    static_assert(kRecordKindOf<Kind> != RecordKind::Unknown);
    void operator()(Kind* record) const noexcept { delete record; }
};

// A new record of its own kind in a pointer of the base (or of TabProps_ for tab arrays), with
// a control block of its own.
template <typename Kind, typename Base = ControlProps_>
std::shared_ptr<Base> MakeRecord(const Kind& value = Kind{}) {
    static_assert(std::is_base_of_v<Base, Kind>);
    return std::shared_ptr<Base>(new Kind(value), RecordDeleter<Kind>{});
}

// The kind a record was made as; Unknown for an empty pointer or one made without MakeRecord.
template <typename Base>
RecordKind KindOf(const std::shared_ptr<Base>& record) noexcept {
    if (std::get_deleter<RecordDeleter<ControlProps_>>(record)) return RecordKind::Control;
    if (std::get_deleter<RecordDeleter<FrameProps_>>(record)) return RecordKind::Frame;
    if (std::get_deleter<RecordDeleter<TabProps_>>(record)) return RecordKind::Tab;
    if (std::get_deleter<RecordDeleter<TabStripProps_>>(record)) return RecordKind::TabStrip;
    if (std::get_deleter<RecordDeleter<ListHeaderItemProps_>>(record))
        return RecordKind::ListHeaderItem;
    return RecordKind::Unknown;
}

// The table of one scheme. Copies share every record with their source.
struct ThemeProps {
    std::array<std::array<std::shared_ptr<ControlProps_>, kStateCount>, kRowCount> cells;

    std::shared_ptr<ControlProps_>& operator()(ThemeRow row, uint32_t state) {
        return cells[static_cast<size_t>(row)][state];
    }
    const std::shared_ptr<ControlProps_>& operator()(ThemeRow row, uint32_t state) const {
        return cells[static_cast<size_t>(row)][state];
    }
};

// The control name of a row ("UnnamedN" for the rows without one) and the kind its cells hold.
WEXO_EXPORT const char* RowName(ThemeRow row) noexcept;
WEXO_EXPORT RecordKind RowKind(ThemeRow row) noexcept;

// Copy-on-write: makes the record in the cell private to it and answers it for writing; null
// for an empty cell. A shared record (use count other than 1) is replaced by a copy of its own
// kind, whose arrays share their elements until those are written the same way. Throws
// std::invalid_argument when the record was made as another kind than Kind.
template <typename Kind, typename Base>
Kind* MakeWritable(std::shared_ptr<Base>& cell) {
    static_assert(std::is_base_of_v<Base, Kind>);
    if (!cell) return nullptr;
    const RecordKind made = KindOf(cell);
    if (made != RecordKind::Unknown && made != kRecordKindOf<Kind>)
        throw std::invalid_argument("record written as another kind than it was made as");
    if (cell.use_count() != 1) cell = MakeRecord<Kind, Base>(static_cast<const Kind&>(*cell));
    return static_cast<Kind*>(cell.get());
}

}  // namespace Framework::Theme
