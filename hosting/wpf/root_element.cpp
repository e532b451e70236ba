/*
 * A grid that paints its own background: the constructor settles on a brush once, and each render
 * pass fills one large rectangle with it.
 */
#include "hosting/wpf/root_element.h"

#include "platform/wpf/drawing_context.h"

const Platform::Clr::Type& RootElement::ClassType() {
    // Built on the first call and then shared, so the type is registered once.
    static const Platform::Clr::Type& type =
        Platform::Clr::TypeBuilder(u"RootElement").Base(Grid::ClassType()).Build();
    return type;
}

RootElement::RootElement(Platform::Clr::Ref<Platform::Wpf::Brush> brush)
    : Grid(ClassType()),
      m_pBrush(brush ? std::move(brush)
                     : Platform::Clr::Ref<Platform::Wpf::Brush>(
                           Platform::Wpf::SystemColors::ControlBrush())) {}

void RootElement::OnRender(Platform::Wpf::DrawingContext& context) {
    context.DrawRectangle(m_pBrush, nullptr, Platform::Wpf::Rect{0, 0, 10000, 10000});
}
