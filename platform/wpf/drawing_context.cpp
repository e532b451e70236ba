/*
 * Appends each rectangle to the record list, tagged with the element in current_.
 */
#include "platform/wpf/drawing_context.h"

namespace Platform::Wpf {

void DrawingContext::DrawRectangle(Clr::Ref<Brush> brush, Clr::Ref<Clr::Object> pen, Rect rect) {
    records_.push_back({current_, std::move(brush), std::move(pen), rect});
}

}  // namespace Platform::Wpf
