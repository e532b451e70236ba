// A grid without rows or columns: every child in the one cell, the grid as large as its largest.
#pragma once

#include "platform/export.h"
#include "platform/wpf/panel.h"

namespace Platform::Wpf {

class WEXO_EXPORT Grid : public Panel {
public:
    static const Clr::Type& ClassType();
    Grid() : Panel(ClassType()) {}

protected:
    explicit Grid(const Clr::Type& type) : Panel(type) {}
    Size MeasureOverride(Size available) override;
};

}  // namespace Platform::Wpf
