// Rendering stands recorded: a drawing context keeps what each element drew, in order.
#pragma once

#include <vector>

#include "platform/clr/object.h"
#include "platform/export.h"
#include "platform/wpf/brush.h"
#include "platform/wpf/geometry.h"

namespace Platform::Wpf {

class UIElement;

struct DrawingRecord {
    const UIElement* Element;  // the element whose OnRender drew it
    Clr::Ref<Brush> Fill;
    Clr::Ref<Clr::Object> Pen;  // null: no outline
    Rect Bounds;
};

class WEXO_EXPORT DrawingContext {
public:
    void DrawRectangle(Clr::Ref<Brush> brush, Clr::Ref<Clr::Object> pen, Rect rect);
    const std::vector<DrawingRecord>& Records() const noexcept { return records_; }

private:
    friend class UIElement;
    const UIElement* current_ = nullptr;
    std::vector<DrawingRecord> records_;
};

}  // namespace Platform::Wpf
