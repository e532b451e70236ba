// The visual tree: each visual owns its children and knows its parent and the window source it
// is shown in, which it tells its subtree when it changes.
#pragma once

#include <vector>

#include "platform/export.h"
#include "platform/wpf/dependency_object.h"

namespace Platform::Wpf {

class HwndSource;

class WEXO_EXPORT Visual : public DependencyObject {
public:
    static const Clr::Type& ClassType();

    Visual* VisualParent() const noexcept { return parent_; }
    size_t VisualChildrenCount() const noexcept { return children_.size(); }
    Visual* GetVisualChild(size_t index) const { return children_.at(index).get(); }
    // The window source showing this visual; null when it is shown in none.
    HwndSource* Source() const noexcept { return source_; }

protected:
    explicit Visual(const Clr::Type& type);
    ~Visual() override;
    // ArgumentException when the child already has a parent.
    void AddVisualChild(Clr::Ref<Visual> child);
    void RemoveVisualChild(Visual& child);
    // After the source changed (null: the visual left its source); children are told first
    // when detaching, after when attaching.
    virtual void OnSourceChanged(HwndSource* oldSource, HwndSource* newSource);

private:
    friend class HwndSource;
    void SetSource(HwndSource* source);

    Visual* parent_ = nullptr;
    std::vector<Clr::Ref<Visual>> children_;
    HwndSource* source_ = nullptr;
};

}  // namespace Platform::Wpf
