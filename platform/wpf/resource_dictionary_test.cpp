/*
 * Tests the dictionary's order, replacement and initialisation bracket, then the values that go
 * into it: boxed structures, colours and style setters. The cases share no state, since each
 * builds its own objects. Refused operations are followed, where it matters, by a check that the
 * object still holds what it held before.
 */
#include "platform/wpf/resource_dictionary.h"

#include <gtest/gtest.h>

#include "platform/clr/boxed.h"
#include "platform/clr/exception.h"
#include "platform/wpf/brush.h"
#include "platform/wpf/grid_length.h"
#include "platform/wpf/shape.h"
#include "platform/wpf/style.h"
#include "platform/wpf/text_block.h"
#include "platform/wpf/thickness.h"

namespace {

using namespace Platform;
using namespace Platform::Wpf;

TEST(WpfResourceDictionary, KeepsFirstAddOrderAndReplacesInPlace) {
    ResourceDictionary dictionary;
    dictionary.SetItem(u"b", 1.0);
    dictionary.Add(u"a", 2.0);
    dictionary.SetItem(u"c", u"text");
    // "b" already sits at position 0, so this changes its value alone: the order stays b, a, c and
    // the count 3.
    dictionary.SetItem(u"b", 3.0);
    EXPECT_EQ(dictionary.Keys(), (std::vector<std::u16string>{u"b", u"a", u"c"}));
    EXPECT_EQ(dictionary.Count(), 3u);
    EXPECT_EQ(dictionary.Item(u"b"), Clr::Value(3.0));
    EXPECT_TRUE(dictionary.Item(u"B").IsNull());  // keys are case-sensitive
    EXPECT_FALSE(dictionary.Contains(u"d"));
    EXPECT_THROW(dictionary.Add(u"a", 4.0), Clr::ArgumentException);
    // The refused Add left the first value in place.
    EXPECT_EQ(dictionary.Item(u"a"), Clr::Value(2.0));
}

TEST(WpfResourceDictionary, InitialisationBracketsPair) {
    ResourceDictionary dictionary;
    EXPECT_THROW(dictionary.EndInit(), Clr::InvalidOperationException);
    dictionary.BeginInit();
    EXPECT_TRUE(dictionary.IsInitializePending());
    // A second BeginInit throws before touching the flag, so the single EndInit below still finds
    // a match.
    EXPECT_THROW(dictionary.BeginInit(), Clr::InvalidOperationException);
    dictionary.EndInit();
    EXPECT_FALSE(dictionary.IsInitializePending());
}

TEST(WpfResourceDictionary, StructuresTravelBoxedAndUnboxOnlyAsTheirOwnType) {
    ResourceDictionary dictionary;
    dictionary.SetItem(u"thickness", Clr::Box(Thickness(3, 0, 3, 3)));
    dictionary.SetItem(u"length", Clr::Box(GridLength(24)));
    const Clr::Value thickness = dictionary.Item(u"thickness");
    // The boxed value reports the structure's own type, by address, not a general box type.
    EXPECT_EQ(thickness.GetType(), &Thickness::ClassType());
    EXPECT_TRUE(thickness.GetType()->IsValueType());
    EXPECT_EQ(Clr::Unbox<Thickness>(thickness), Thickness(3, 0, 3, 3));
    // Unboxing as another structure gives nullopt instead of throwing or converting.
    EXPECT_EQ(Clr::Unbox<GridLength>(thickness), std::nullopt);
    // A length built from a bare number equals one given in pixels.
    EXPECT_EQ(Clr::Unbox<GridLength>(dictionary.Item(u"length")),
              GridLength(24, GridUnitType::Pixel));
    // A null value and a plain double also give nullopt.
    EXPECT_EQ(Clr::Unbox<Thickness>(Clr::Value()), std::nullopt);
    EXPECT_EQ(Clr::Unbox<Thickness>(Clr::Value(1.0)), std::nullopt);
}

TEST(WpfColor, FromArgbKeepsTheByteOrder) {
    // Alpha is the highest byte and blue the lowest, so the four arguments read in order as
    // 0x40E8C2D5.
    const Color color = Color::FromArgb(0x40, 0xE8, 0xC2, 0xD5);
    EXPECT_EQ(color, Color(0x40E8C2D5));
    EXPECT_EQ(color.ToArgb(), 0x40E8C2D5u);
    EXPECT_EQ(SolidColorBrush(color).GetColor().A, 0x40);
}

TEST(WpfStyle, SettersMustFitTheTargetTypeAndTheProperty) {
    Style style(Shape::ClassType());
    style.AddSetter(Clr::New<Setter>(Shape::StrokeThicknessProperty(), 5.0));
    style.AddSetter(
        Clr::New<Setter>(Shape::FillProperty(), Clr::Value(Clr::New<SolidColorBrush>(0xFF000000))));
    ASSERT_EQ(style.Setters().size(), 2u);
    EXPECT_EQ(&style.Setters()[0]->Property(), Shape::StrokeThicknessProperty().get());
    EXPECT_EQ(style.Setters()[0]->Value(), Clr::Value(5.0));
    // TextBlock owns Foreground and is not a base of Shape, the mismatch AddSetter refuses.
    EXPECT_THROW(style.AddSetter(Clr::New<Setter>(TextBlock::ForegroundProperty(), nullptr)),
                 Clr::ArgumentException);
    // A double is no Brush, so the setter cannot even be built.
    EXPECT_THROW(Setter(Shape::FillProperty(), 5.0), Clr::ArgumentException);
    EXPECT_THROW(Setter(nullptr, 5.0), Clr::ArgumentNullException);
    // The refused setters left the list as it was.
    EXPECT_EQ(style.Setters().size(), 2u);
}

}  // namespace
