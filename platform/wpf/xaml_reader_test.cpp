/*
 * Feeds XAML text to XamlReader::Load and checks either the objects it returns or the exception it
 * throws. Most inputs are built with Dictionary, which wraps a body in a root that declares both
 * namespaces, so a case shows only the part under test. The accepted inputs cover order, prefixes
 * and other roots; the refused ones are a table of single faults, followed by tests for the depth
 * limit and the reported position.
 */
#include "platform/wpf/xaml_reader.h"

#include <gtest/gtest.h>

#include "platform/wpf/brush.h"
#include "platform/wpf/resource_dictionary.h"
#include "platform/wpf/shape.h"
#include "platform/wpf/style.h"
#include "platform/wpf/text_block.h"

namespace {

using namespace Platform;
using namespace Platform::Wpf;

// The default prefix stands for the presentation namespace and "x" for the XAML language. The tag
// is left open, so the constant alone also serves as an unclosed document.
const std::u16string kOpen =
    u"<ResourceDictionary xmlns=\"http://schemas.microsoft.com/winfx/2006/xaml/presentation\" "
    u"xmlns:x=\"http://schemas.microsoft.com/winfx/2006/xaml\">";
const std::u16string kClose = u"</ResourceDictionary>";

std::u16string Dictionary(const std::u16string& body) { return kOpen + body + kClose; }

Color BrushColor(const Clr::Value& value) {
    auto brush = Clr::RefCast<SolidColorBrush>(value.ToObject());
    // An ASSERT cannot be used in a function that returns a value, so a wrong type is recorded
    // here and the default colour stands in to avoid following a null reference.
    EXPECT_TRUE(brush);
    return brush ? brush->GetColor() : Color();
}

TEST(WpfXamlReader, ReadsKeyedStylesAndBrushesInOrder) {
    // The input mixes brush and number values, upper and lower case hex digits, and a style whose
    // body is only blanks. Blanks between the elements must not count as text.
    const std::u16string text = Dictionary(
        u"  <Style x:Key=\"Theme_Frame.Shape\" TargetType=\"{x:Type Shape}\">"
        u"    <Setter Property=\"Fill\"><Setter.Value><SolidColorBrush Color=\"#ffd2d2d2\"/>"
        u"</Setter.Value></Setter>"
        u"    <Setter Property=\"StrokeThickness\"><Setter.Value>20</Setter.Value></Setter>"
        u"    <Setter Property=\"Stroke\"><Setter.Value><SolidColorBrush Color=\"#00000000\"/>"
        u"</Setter.Value></Setter>"
        u"  </Style>"
        u"  <Style x:Key=\"Theme_Frame.Text\" TargetType=\"{x:Type TextBlock}\">"
        u"    <Setter Property=\"Foreground\"><Setter.Value><SolidColorBrush Color=\"#FF505050\"/>"
        u"</Setter.Value></Setter>"
        u"  </Style>"
        u"  <Style x:Key=\"Theme_Empty.Text\" TargetType=\"{x:Type TextBlock}\">  </Style>"
        u"  <SolidColorBrush x:Key=\"Theme_DockerDropSurfaceBrush\" Color=\"#40e8c2e8\"/>");
    auto dictionary = Clr::RefCast<ResourceDictionary>(XamlReader::Load(text));
    ASSERT_TRUE(dictionary);
    // Keys are expected in the order of the document, not sorted.
    EXPECT_EQ(dictionary->Keys(),
              (std::vector<std::u16string>{u"Theme_Frame.Shape", u"Theme_Frame.Text",
                                           u"Theme_Empty.Text", u"Theme_DockerDropSurfaceBrush"}));

    auto shape = Clr::RefCast<Style>(dictionary->Item(u"Theme_Frame.Shape").ToObject());
    ASSERT_TRUE(shape);
    // Addresses are compared because each type is represented by one object.
    EXPECT_EQ(&shape->TargetType(), &Shape::ClassType());
    ASSERT_EQ(shape->Setters().size(), 3u);
    EXPECT_EQ(&shape->Setters()[0]->Property(), Shape::FillProperty().get());
    EXPECT_EQ(BrushColor(shape->Setters()[0]->Value()), Color(0xFFD2D2D2));
    EXPECT_EQ(&shape->Setters()[1]->Property(), Shape::StrokeThicknessProperty().get());
    // Comparing with a double shows that the text "20" was converted and not stored as a string.
    EXPECT_EQ(shape->Setters()[1]->Value(), Clr::Value(20.0));
    EXPECT_EQ(BrushColor(shape->Setters()[2]->Value()), Color(0));

    auto text_ = Clr::RefCast<Style>(dictionary->Item(u"Theme_Frame.Text").ToObject());
    ASSERT_TRUE(text_);
    EXPECT_EQ(&text_->TargetType(), &TextBlock::ClassType());
    ASSERT_EQ(text_->Setters().size(), 1u);
    EXPECT_EQ(&text_->Setters()[0]->Property(), TextBlock::ForegroundProperty().get());
    EXPECT_EQ(BrushColor(text_->Setters()[0]->Value()), Color(0xFF505050));
    auto empty = Clr::RefCast<Style>(dictionary->Item(u"Theme_Empty.Text").ToObject());
    ASSERT_TRUE(empty);
    // A style without setters is valid.
    EXPECT_TRUE(empty->Setters().empty());
    EXPECT_EQ(BrushColor(dictionary->Item(u"Theme_DockerDropSurfaceBrush")), Color(0x40E8C2E8));
}

TEST(WpfXamlReader, NamespacesGoByTheirNamesNotTheirPrefixes) {
    // Both namespaces use unusual prefixes and there is no default one, so a reader that looked
    // for a literal "x:Key" or "Style" would fail. The type inside the markup extension needs its
    // prefix as well. Comments stand before the root and inside a style, where they must be
    // ignored.
    const std::u16string text =
        u"<?xml version=\"1.0\"?><!-- colours -->"
        u"<p:ResourceDictionary "
        u"xmlns:p=\"http://schemas.microsoft.com/winfx/2006/xaml/presentation\""
        u" xmlns:l=\"http://schemas.microsoft.com/winfx/2006/xaml\">"
        u"<p:Style l:Key=\"s\" TargetType=\"{l:Type p:Shape}\"><!-- none --></p:Style>"
        u"<p:SolidColorBrush l:Key=\"b\"/>"
        u"</p:ResourceDictionary>";
    auto dictionary = Clr::RefCast<ResourceDictionary>(XamlReader::Load(text));
    ASSERT_TRUE(dictionary);
    EXPECT_EQ(dictionary->Count(), 2u);
    EXPECT_EQ(BrushColor(dictionary->Item(u"b")), Color(0));  // no Color: transparent
}

TEST(WpfXamlReader, ARootOtherThanADictionaryIsReturnedAsItIs) {
    // This root declares only the presentation namespace and has no key: the XAML-language
    // namespace is needed only where one of its names is used.
    const auto brush = Clr::RefCast<SolidColorBrush>(XamlReader::Load(
        u"<SolidColorBrush xmlns=\"http://schemas.microsoft.com/winfx/2006/xaml/presentation\" "
        u"Color=\"#ff000080\"/>"));
    ASSERT_TRUE(brush);
    EXPECT_EQ(brush->GetColor(), Color(0xFF000080));
}

TEST(WpfXamlReader, WhatItCannotReadRaisesTheParseException) {
    // These pieces build a style that is valid up to the value, so a case made as shapeStyle +
    // fill + value + end differs from good input only in that value.
    const std::u16string shapeStyle = u"<Style x:Key=\"s\" TargetType=\"{x:Type Shape}\">";
    const std::u16string fill = u"<Setter Property=\"Fill\"><Setter.Value>";
    const std::u16string end = u"</Setter.Value></Setter></Style>";
    // Each case is meant to hold one fault. For the key on the root, substr(20) cuts
    // "<ResourceDictionary " off kOpen so that the attribute can be put in front of the
    // declarations. In the NUL case the text before the NUL is a complete document, so it would
    // load if the rest were dropped.
    const struct {
        const char* name;
        std::u16string text;
    } cases[] = {
        {"empty text", u""},
        {"not well-formed", u"<ResourceDictionary xmlns=\"x\""},
        {"unclosed root", kOpen},
        {"NUL inside", Dictionary(u"") + u'\0' + u"<x/>"},
        {"two roots", Dictionary(u"") + Dictionary(u"")},
        {"document type", u"<!DOCTYPE ResourceDictionary>" + Dictionary(u"")},
        {"foreign namespace",
         u"<ResourceDictionary xmlns=\"http://example.invalid/other\"></ResourceDictionary>"},
        {"no namespace", u"<ResourceDictionary/>"},
        {"undeclared prefix", Dictionary(u"<SolidColorBrush y:Key=\"b\"/>")},
        {"unknown element", Dictionary(u"<Button x:Key=\"b\"/>")},
        {"entry without key", Dictionary(u"<SolidColorBrush Color=\"#ff000000\"/>")},
        {"key twice", Dictionary(u"<SolidColorBrush x:Key=\"b\"/><SolidColorBrush x:Key=\"b\"/>")},
        {"key on the root", u"<ResourceDictionary x:Key=\"r\" " + kOpen.substr(20) + kClose},
        {"text in a dictionary", Dictionary(u"colours")},
        {"property element in a dictionary",
         Dictionary(u"<ResourceDictionary.MergedDictionaries/>")},
        {"unknown attribute", Dictionary(u"<SolidColorBrush x:Key=\"b\" Opacity=\"1\"/>")},
        {"unknown XAML directive", Dictionary(u"<SolidColorBrush x:Key=\"b\" x:Name=\"n\"/>")},
        {"short colour", Dictionary(u"<SolidColorBrush x:Key=\"b\" Color=\"#fff\"/>")},
        {"named colour", Dictionary(u"<SolidColorBrush x:Key=\"b\" Color=\"Red\"/>")},
        {"bad hex digit", Dictionary(u"<SolidColorBrush x:Key=\"b\" Color=\"#ff00000g\"/>")},
        {"brush with content",
         Dictionary(u"<SolidColorBrush x:Key=\"b\"><SolidColorBrush/></SolidColorBrush>")},
        {"style without target", Dictionary(u"<Style x:Key=\"s\"></Style>")},
        {"target not a markup extension",
         Dictionary(u"<Style x:Key=\"s\" TargetType=\"Shape\"></Style>")},
        {"target of another extension",
         Dictionary(u"<Style x:Key=\"s\" TargetType=\"{x:Static Shape}\"></Style>")},
        {"unknown target type",
         Dictionary(u"<Style x:Key=\"s\" TargetType=\"{x:Type Button}\"></Style>")},
        {"target in the language namespace",
         Dictionary(u"<Style x:Key=\"s\" TargetType=\"{x:Type x:Shape}\"></Style>")},
        {"style holding a brush", Dictionary(shapeStyle + u"<SolidColorBrush/></Style>")},
        {"setter without property",
         Dictionary(shapeStyle + u"<Setter><Setter.Value>1</Setter.Value></Setter></Style>")},
        {"property of another type",
         Dictionary(shapeStyle +
                    u"<Setter Property=\"Foreground\"><Setter.Value><SolidColorBrush/>" + end)},
        {"setter with a value attribute",
         Dictionary(shapeStyle + u"<Setter Property=\"StrokeThickness\" Value=\"1\"/></Style>")},
        {"setter without value", Dictionary(shapeStyle + u"<Setter Property=\"Fill\"/></Style>")},
        {"empty value", Dictionary(shapeStyle + fill + end)},
        {"two values",
         Dictionary(shapeStyle + fill + u"<SolidColorBrush/><SolidColorBrush/>" + end)},
        {"text for a brush", Dictionary(shapeStyle + fill + u"#ff000000" + end)},
        {"number with a unit",
         Dictionary(shapeStyle +
                    u"<Setter Property=\"StrokeThickness\"><Setter.Value>1px</Setter.Value>"
                    u"</Setter></Style>")},
        {"brush for a number",
         Dictionary(shapeStyle +
                    u"<Setter Property=\"StrokeThickness\"><Setter.Value><SolidColorBrush/>" +
                    end)},
        {"keyed value", Dictionary(shapeStyle + fill + u"<SolidColorBrush x:Key=\"k\"/>" + end)},
    };
    for (const auto& c : cases) {
        // The trace names the case, as every failure would otherwise point to the same line.
        SCOPED_TRACE(c.name);
        EXPECT_THROW(XamlReader::Load(c.text), XamlParseException);
    }
}

// The parser recurses per element: nesting that would run it out of stack is refused first.
TEST(WpfXamlReader, DeepNestingRaisesTheParseException) {
    // The elements are opened but never closed, which is enough because the depth check must
    // refuse the text before it is parsed.
    const auto nested = [](int depth, const std::u16string& element) {
        std::u16string text;
        for (int i = 0; i < depth; ++i) text += u"<" + element + u">";
        return text;
    };
    std::u16string chain = kOpen;
    // Both loops start at 1 because kOpen is already the first level. With a limit of 1000 they
    // add 999 elements, and the chain reaches exactly the deepest nesting allowed.
    for (int i = 1; i < XamlReader::kMaxDepth; ++i) chain += u"<ResourceDictionary x:Key=\"d\">";
    for (int i = 1; i < XamlReader::kMaxDepth; ++i) chain += u"</ResourceDictionary>";
    auto dictionary = Clr::RefCast<ResourceDictionary>(XamlReader::Load(chain + kClose));
    ASSERT_TRUE(dictionary);
    // The outermost dictionary holds one entry, the next dictionary; the same key "d" can recur
    // because each level has its own keys.
    EXPECT_EQ(dictionary->Count(), 1u);

    // The first text is one level over the limit: the root and 1000 elements inside it. The others
    // are far beyond it, one without a root of the known namespace and one with a comment in front
    // of the nesting.
    for (const std::u16string& text : {
             kOpen + nested(XamlReader::kMaxDepth, u"a") + kClose,
             nested(200000, u"a"),
             Dictionary(u"<!-- x -->" + nested(200000, u"ResourceDictionary")),
         }) {
        // The length identifies the text, since printing the text itself would flood the output.
        SCOPED_TRACE(text.size());
        EXPECT_THROW(XamlReader::Load(text), XamlParseException);
    }
}

TEST(WpfXamlReader, TheExceptionTellsWhereTheFaultIs) {
    try {
        XamlReader::Load(Dictionary(u"\n  <Button x:Key=\"b\"/>"));
        // Reached only if Load returns, in which case the checks in the handler would never run
        // and the test would pass unnoticed.
        FAIL() << "no exception";
    } catch (const XamlParseException& e) {
        EXPECT_EQ(e.LineNumber(), 2);
        EXPECT_EQ(e.LinePosition(), 3);
        EXPECT_EQ(e.HResult(), Clr::COR_E_SYSTEM);
        // Only the element's name is looked for, so the wording of the message can change without
        // breaking the test.
        EXPECT_NE(e.Message().find(u"Button"), std::u16string::npos);
    }
}

}  // namespace
