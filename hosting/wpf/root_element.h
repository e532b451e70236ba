// The root of every hosted control: a grid holding the control and filling a large area with
// its brush under it, so no gap shows around the control.
#pragma once

#include "platform/export.h"
#include "platform/wpf/brush.h"
#include "platform/wpf/grid.h"

class WEXO_EXPORT RootElement final : public Platform::Wpf::Grid {
public:
    // "RootElement", a Grid.
    static const Platform::Clr::Type& ClassType();
    // Null takes the system's control brush.
    explicit RootElement(Platform::Clr::Ref<Platform::Wpf::Brush> brush = nullptr);

    const Platform::Clr::Ref<Platform::Wpf::Brush>& Brush() const noexcept { return m_pBrush; }

protected:
    // 10000 by 10000 units of the brush, no outline.
    void OnRender(Platform::Wpf::DrawingContext& context) override;

private:
    Platform::Clr::Ref<Platform::Wpf::Brush> m_pBrush;
};
