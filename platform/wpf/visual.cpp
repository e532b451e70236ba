/*
 * Maintains the links of the visual tree and passes the window source down it. A parent holds
 * counted references to its children, while the way back is a plain pointer that must be cleared
 * whenever the link ends. Adding and removing change the links first and the source second, so
 * OnSourceChanged sees the tree as it will stay.
 */
#include "platform/wpf/visual.h"

#include <algorithm>

#include "platform/clr/exception.h"

namespace Platform::Wpf {

const Clr::Type& Visual::ClassType() {
    static const Clr::Type& type = Clr::TypeBuilder(u"System.Windows.Media.Visual")
                                       .Base(DependencyObject::ClassType())
                                       .Build();
    return type;
}

Visual::Visual(const Clr::Type& type) : DependencyObject(type) {}

Visual::~Visual() {
    // Children held elsewhere outlive this visual and must not point back to it.
    for (auto& child : children_) child->parent_ = nullptr;
}

void Visual::AddVisualChild(Clr::Ref<Visual> child) {
    VerifyAccess();
    if (!child) throw Clr::ArgumentNullException(u"child");
    if (child->parent_)
        throw Clr::ArgumentException(u"Specified Visual is already a child of another Visual.");
    // The walk starts at this visual itself, so adding it to itself is refused too.
    for (const Visual* up = this; up; up = up->parent_)
        if (up == child.get())
            throw Clr::ArgumentException(u"A Visual cannot be a child of its own descendant.");
    child->parent_ = this;
    // The pointer is kept because the reference is moved away on the next line.
    Visual* added = child.get();
    children_.push_back(std::move(child));
    if (source_) added->SetSource(source_);
}

void Visual::RemoveVisualChild(Visual& child) {
    VerifyAccess();
    auto it = std::find_if(children_.begin(), children_.end(),
                           [&](const Clr::Ref<Visual>& c) { return c.get() == &child; });
    if (it == children_.end()) return;
    // This reference keeps the child alive after the erase, until its subtree has been told.
    Clr::Ref<Visual> removed = std::move(*it);
    children_.erase(it);
    removed->parent_ = nullptr;
    if (removed->source_) removed->SetSource(nullptr);
}

void Visual::SetSource(HwndSource* source) {
    HwndSource* old = source_;
    if (old == source) return;
    if (!source) {
        // Detaching runs from the leaves up: a child is told while its parent still has the old
        // source.
        for (auto& child : children_) child->SetSource(nullptr);
        source_ = nullptr;
        OnSourceChanged(old, nullptr);
        return;
    }
    // Attaching, or moving straight to another source, runs from the top down.
    source_ = source;
    OnSourceChanged(old, source);
    for (auto& child : children_) child->SetSource(source);
}

void Visual::OnSourceChanged(HwndSource*, HwndSource*) {}

}  // namespace Platform::Wpf
