/*
 * Tests layout and element behaviour: measuring under limits and transforms, containers sizing to
 * their children, drawing order, the enabled state passing down the tree, and property defaults
 * and validation. The measuring and validation tests run tables of named cases, with the name
 * traced so that a failure shows its row. The others build small trees from the shared test
 * elements and check them after each change, so their steps depend on the order they are in.
 */
#include "platform/wpf/framework_element.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "platform/clr/exception.h"
#include "platform/wpf/text_options.h"
#include "tests/wpf_test_elements.h"

namespace {

using namespace Platform;
using namespace Platform::Wpf;
using Testing::FixedSize;

constexpr double kInf = std::numeric_limits<double>::infinity();
const double kNaN = std::nan("");

// Draws one rectangle of its colour.
class Painter : public FrameworkElement {
public:
    // ClassType() is the inherited one, so a Painter reports FrameworkElement's type and has none
    // of its own.
    explicit Painter(Color color) : FrameworkElement(ClassType()), color_(color) {}

protected:
    void OnRender(DrawingContext& context) override {
        context.DrawRectangle(Clr::New<SolidColorBrush>(color_), nullptr, {0, 0, 1, 1});
    }

private:
    Color color_;
};

TEST(WpfLayout, MeasureKeepsLimitsThenAppliesTheTransform) {
    // These match the properties' own defaults, so a row names only what it changes.
    struct Limits {
        double width = kNaN, height = kNaN, minWidth = 0, maxWidth = kInf, scale = 1;
    };
    // The content is 200 by 100 in every row, so `desired` shows what the limits, scale and offer
    // made of that size.
    struct Case {
        const char* name;
        Limits limits;
        Size available;
        Size desired;
    } cases[] = {
        {"content", {}, {kInf, kInf}, {200, 100}},
        {"minimum", {.minWidth = 250}, {kInf, kInf}, {250, 100}},
        {"maximum", {.maxWidth = 150}, {kInf, kInf}, {150, 100}},
        {"explicit", {.width = 120, .height = 30}, {kInf, kInf}, {120, 30}},
        {"explicit below the minimum", {.width = 120, .minWidth = 130}, {kInf, kInf}, {130, 100}},
        {"explicit above the maximum", {.width = 120, .maxWidth = 100}, {kInf, kInf}, {100, 100}},
        {"minimum beats maximum", {.minWidth = 300, .maxWidth = 200}, {kInf, kInf}, {300, 100}},
        {"scaled", {.scale = 2}, {kInf, kInf}, {400, 200}},
        {"scaled limits", {.maxWidth = 150, .scale = 2}, {kInf, kInf}, {300, 200}},
        {"scaled down within the offer", {.scale = 0.5}, {100, 100}, {100, 50}},
        {"clipped to the offer", {}, {150, 50}, {150, 50}},
    };
    // In "scaled limits", the width is cut from 200 to 150 and then doubled to 300, while the
    // height only doubles to 200. In "scaled down within the offer", the 200 by 100 content halves
    // to 100 by 50 and fits the 100 by 100 offered, so nothing is clipped.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto element = Clr::New<FixedSize>(200, 100);
        element->SetWidth(c.limits.width);
        element->SetHeight(c.limits.height);
        element->SetMinWidth(c.limits.minWidth);
        element->SetMaxWidth(c.limits.maxWidth);
        // Rows at scale 1 set no transform at all, which covers measuring without one.
        if (c.limits.scale != 1)
            element->SetLayoutTransform(Clr::New<ScaleTransform>(c.limits.scale, c.limits.scale));
        element->Measure(c.available);
        EXPECT_EQ(element->DesiredSize(), c.desired);
    }
}

TEST(WpfLayout, GridsAndContentControlsSizeToTheirChildren) {
    auto grid = Clr::New<Grid>();
    grid->Children().Add(Clr::New<FixedSize>(200, 100));
    grid->Children().Add(Clr::New<FixedSize>(50, 300));
    grid->Measure({kInf, kInf});
    // Each axis takes its largest child: the width from the first (200 over 50), the height from
    // the second (300 over 100).
    EXPECT_EQ(grid->DesiredSize(), (Size{200, 300}));
    // An explicit width overrides the children on that axis only; the height still comes from
    // them.
    grid->SetWidth(80);
    grid->Measure({kInf, kInf});
    EXPECT_EQ(grid->DesiredSize(), (Size{80, 300}));

    auto user = Clr::New<UserControl>();
    user->SetContent(Clr::Value(Clr::New<FixedSize>(30, 40)));
    user->Measure({kInf, kInf});
    EXPECT_EQ(user->DesiredSize(), (Size{30, 40}));
    user->SetContent(Clr::Value(u"text"));  // not an element: nothing to measure
    user->Measure({kInf, kInf});
    EXPECT_EQ(user->DesiredSize(), (Size{0, 0}));
    // Replacing the content also drops the earlier element from the visual tree.
    EXPECT_EQ(user->VisualChildrenCount(), 0u);

    // An element has one parent and is never under itself.
    auto inner = Clr::New<Grid>();
    grid->Children().Add(inner);
    // inner is already under grid, so adding grid to it would close a loop. The next line tries
    // the shortest loop, an element in itself, and the one after gives inner a second parent while
    // grid still holds it.
    EXPECT_THROW(inner->Children().Add(grid), Clr::ArgumentException);
    EXPECT_THROW(inner->Children().Add(inner), Clr::ArgumentException);
    EXPECT_THROW(Clr::New<Grid>()->Children().Add(inner), Clr::ArgumentException);
    grid->Children().Remove(*inner);
    // Removal clears the parent, which is what held inner back from being added elsewhere.
    EXPECT_EQ(inner->VisualParent(), nullptr);
}

TEST(WpfLayout, AGridDrawsItselfBeforeItsChildren) {
    auto grid = Clr::New<Grid>();
    grid->SetBackground(SystemColors::ControlBrush());
    // The painters are opaque blue and opaque green, and each adds exactly one record.
    auto first = Clr::New<Painter>(0xFF0000FF);
    auto second = Clr::New<Painter>(0xFF00FF00);
    grid->Children().Add(first);
    grid->Children().Add(second);
    DrawingContext context;
    grid->Render(context);
    // One record for the grid's background and one for each child. The order matters because later
    // drawing covers earlier drawing.
    ASSERT_EQ(context.Records().size(), 3u);
    EXPECT_EQ(context.Records()[0].Element, grid.get());
    EXPECT_EQ(Clr::RefCast<SolidColorBrush>(context.Records()[0].Fill)->GetColor(), 0xFFF0F0F0u);
    EXPECT_EQ(context.Records()[1].Element, first.get());
    EXPECT_EQ(context.Records()[2].Element, second.get());
}

TEST(WpfLayout, AnElementIsEnabledOnlyUnderAnEnabledParent) {
    auto root = Clr::New<Grid>();
    auto middle = Clr::New<Grid>();
    auto leaf = Clr::New<Testing::TextBox>();
    // The leaf sits two levels below the root, so the state has to pass through an element that
    // was never set itself.
    middle->Children().Add(leaf);
    root->Children().Add(middle);
    auto source = Testing::Show(root);
    root->SetIsEnabled(false);
    EXPECT_FALSE(leaf->IsEnabled());
    // The leaf reads as disabled without a value of its own, so enabling the root again is enough
    // to restore it.
    EXPECT_FALSE(leaf->HasLocalValue(*UIElement::IsEnabledProperty()));
    // A disabled element refuses focus, and the source must not record it as focused either.
    EXPECT_FALSE(leaf->Focus());
    EXPECT_EQ(source->FocusedElement(), nullptr);
    root->SetIsEnabled(true);
    EXPECT_TRUE(leaf->IsEnabled());
    EXPECT_TRUE(leaf->Focus());
    // The state passes down only: disabling a child leaves its ancestors enabled.
    leaf->SetIsEnabled(false);
    EXPECT_TRUE(root->IsEnabled());
    source->Dispose();
}

TEST(WpfLayout, DefaultsAndBadLimits) {
    auto element = Clr::New<FrameworkElement>();
    EXPECT_TRUE(std::isnan(element->Width()));
    EXPECT_EQ(element->MinHeight(), 0);
    EXPECT_EQ(element->MaxHeight(), kInf);
    // Tag is registered without a default and its type is Object, so it starts out null.
    EXPECT_TRUE(element->Tag().IsNull());
    EXPECT_FALSE(element->Focusable());
    // Focusable differs by class: off for a plain element, on for Control, and off again for
    // UserControl.
    EXPECT_TRUE(Clr::New<Control>()->Focusable());
    EXPECT_FALSE(Clr::New<UserControl>()->Focusable());
    EXPECT_EQ(TextOptions::GetTextFormattingMode(*element), TextFormattingMode::Ideal);
    TextOptions::SetTextFormattingMode(*element, TextFormattingMode::Display);
    EXPECT_EQ(TextOptions::GetTextFormattingMode(*element), TextFormattingMode::Display);

    // Refusals come from two checks. The Int32 and the brush fail on type, with no conversion of 5
    // to 5.0; the other refused rows have the right type and fail the property's validator. NaN is
    // accepted for Width but not for MinWidth or MaxWidth, and infinity for MaxWidth but not for
    // Width or MinHeight.
    struct Case {
        const char* name;
        Clr::Ref<DependencyProperty> property;
        Clr::Value value;
        bool accepted;
    } cases[] = {
        {"Width NaN", FrameworkElement::WidthProperty(), kNaN, true},
        {"Width negative", FrameworkElement::WidthProperty(), -1.0, false},
        {"Width infinite", FrameworkElement::WidthProperty(), kInf, false},
        {"Width of Int32", FrameworkElement::WidthProperty(), int32_t{5}, false},
        {"MinWidth negative", FrameworkElement::MinWidthProperty(), -1.0, false},
        {"MinWidth NaN", FrameworkElement::MinWidthProperty(), kNaN, false},
        {"MinHeight infinite", FrameworkElement::MinHeightProperty(), kInf, false},
        {"MaxWidth infinite", FrameworkElement::MaxWidthProperty(), kInf, true},
        {"MaxWidth NaN", FrameworkElement::MaxWidthProperty(), kNaN, false},
        {"MaxHeight negative", FrameworkElement::MaxHeightProperty(), -0.5, false},
        {"Tag of text", FrameworkElement::TagProperty(), u"1,2", true},
        {"LayoutTransform of a brush", FrameworkElement::LayoutTransformProperty(),
         Clr::Value(SystemColors::ControlBrush()), false},
    };
    // All rows share one element, so accepted values stay set for the rows after them.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.accepted)
            EXPECT_NO_THROW(element->SetValue(*c.property, c.value));
        else
            EXPECT_THROW(element->SetValue(*c.property, c.value), Clr::ArgumentException);
    }
}

}  // namespace
