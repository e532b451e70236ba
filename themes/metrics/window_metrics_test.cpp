/*
 * Compares the colour dictionary with the scheme tables it is built from, and the dimension
 * dictionary with a fixed list. A typical colour test installs a Host, changes its table, XAML or
 * name, and reads the same shared dictionary again, either through the name check or after a
 * forced update. Tests on untouched state hand a function to EXPECT_EXIT; it ends its process
 * itself and reports through the exit code or the error stream.
 */
#include "themes/metrics/window_metrics.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <thread>

#include "platform/clr/boxed.h"
#include "platform/clr/exception.h"
#include "platform/wpf/brush.h"
#include "platform/wpf/grid_length.h"
#include "platform/wpf/shape.h"
#include "platform/wpf/style.h"
#include "platform/wpf/thickness.h"
#include "platform/wpf/xaml_reader.h"
#include "tests/fake_scheme_manager.h"
#include "themes/schemes/scheme_registry.h"
#include "themes/schemes/window_scheme_manager.h"

// The class state lives for the process: the cases that need its first touch run in a child
// process, the others force their reloads.
namespace {

using namespace Platform;
using Framework::Theme::ARGB;
using Framework::Theme::ThemeProps;
using Framework::Theme::ThemeRow;
using Platform::Wpf::Color;
using Platform::Wpf::ResourceDictionary;
using WexoInterop::DimensionTypes;
using WexoInterop::WindowMetrics;
using WexoTest::FakeSchemeManager;

// In the order in which the loader sets them: the first-dictionary test compares these with the
// dictionary's keys by index, and both FrameColours functions follow the same order so that their
// results compare directly.
const char16_t* const kFrameKeys[] = {
    u"ContrastEdgeBrush",          u"Frame.Face.Normal",          u"Frame.Face.Disabled",
    u"Frame.OuterBorder.Normal",   u"Frame.OuterBorder.Disabled", u"Frame.InnerBorder.Normal",
    u"Frame.InnerBorder.Disabled", u"Frame.Text.Normal",          u"Frame.Text.Disabled"};

Color ColorOf(ARGB c) { return Color::FromArgb(c.a, c.r, c.g, c.b); }

Clr::Ref<Wpf::SolidColorBrush> BrushAt(const ResourceDictionary& dictionary, const char16_t* key) {
    return Clr::RefCast<Wpf::SolidColorBrush>(dictionary.Item(key).ToObject());
}

// An entry that is no brush is reported and answered with a default colour, so the test goes on
// instead of reading through null.
Color ColorAt(const ResourceDictionary& dictionary, const char16_t* key) {
    const auto brush = BrushAt(dictionary, key);
    EXPECT_TRUE(brush) << "no brush under that key";
    return brush ? brush->GetColor() : Color();
}

// The nine frame colours the table gives, in the order of kFrameKeys.
std::vector<Color> FrameColours(const ThemeProps& props) {
    // Both records must exist here; the case that empties a cell does not use this function.
    const auto& n = *props(ThemeRow::MainFrame, 0);
    const auto& d = *props(ThemeRow::MainFrame, Framework::Theme::Disabled);
    return {ColorOf(n.border), ColorOf(n.face),   ColorOf(d.face),
            ColorOf(n.border), ColorOf(d.border), ColorOf(n.border),
            ColorOf(d.border), ColorOf(n.text),   ColorOf(d.text)};
}

std::vector<Color> FrameColours(const ResourceDictionary& dictionary) {
    std::vector<Color> colours;
    for (const char16_t* key : kFrameKeys) colours.push_back(ColorAt(dictionary, key));
    return colours;
}

// A host manager on a copy of a registry scheme, whose MainFrame records can be recoloured.
struct Host {
    explicit Host(size_t entry = 0) {
        fake.props = *Framework::Theme::SchemeRegistry()[entry].props;
        fake.xaml = Framework::Theme::SchemeRegistry()[entry].xaml.GetString();
        fake.name = Framework::Theme::SchemeRegistry()[entry].name.GetString();
    }
    // Makes an opaque grey with three equal channels: 0x11 gives the colour 0xFF111111.
    void SetFace(uint8_t grey) {
        auto& cell = fake.props(ThemeRow::MainFrame, 0);
        Framework::Theme::MakeWritable<Framework::Theme::FrameProps_>(cell)->face = {255, grey,
                                                                                     grey, grey};
    }
    // Declared before the member that installs it, which refers to it. Destruction runs the other
    // way, so the installation ends while the fake still lives.
    FakeSchemeManager fake;
    WexoTest::HostSchemes installed{fake};
};

// Run in a child process, where the class is untouched whatever ran before in this one; a
// failed expectation prints there and the child exits with 1.
void TheFirstColorDictionary() {
    const Clr::Ref<ResourceDictionary> dictionary = WindowMetrics::ColorDictionary();
    const Framework::Theme::SchemeRegistryEntry& scheme = Framework::Theme::SchemeRegistry()[0];
    // Nine frame brushes, then what the scheme's XAML holds. A failing ASSERT returns from this
    // function before std::exit is reached, and EXPECT_EXIT counts that return as a failure too.
    ASSERT_EQ(dictionary->Count(), 9u + 390u);
    EXPECT_FALSE(dictionary->IsInitializePending());
    const std::vector<std::u16string> keys = dictionary->Keys();
    for (size_t i = 0; i < 9; ++i) EXPECT_EQ(keys[i], kFrameKeys[i]);
    // No host is installed in this process, so the colours come from the library's own manager.
    EXPECT_EQ(FrameColours(*dictionary), FrameColours(WindowPainter::Schemes().GetThemeProps()));

    // The styles come directly after the frame brushes, at indexes 9 to 358; the palette brushes
    // start at 359.
    size_t styles = 0;
    for (size_t i = 9; i < keys.size(); ++i)
        styles += Clr::RefCast<Wpf::Style>(dictionary->Item(keys[i]).ToObject()) ? 1 : 0;
    EXPECT_EQ(styles, 350u);
    for (size_t i = 0; i < Framework::Theme::kPaletteSize; ++i) {
        const std::string name =
            Framework::Theme::PaletteEntryName(Framework::Theme::PaletteEntry(i));
        // A palette entry named PrimarySurface would be found under Theme_PrimarySurfaceBrush. The
        // name is widened character by character, which suits plain ASCII names.
        const std::u16string key = u"Theme_" + std::u16string(name.begin(), name.end()) + u"Brush";
        EXPECT_EQ(keys[9 + 350 + i], key);
        EXPECT_EQ(ColorAt(*dictionary, key.c_str()), ColorOf((*scheme.palette)[i])) << name;
    }

    // Stroke, StrokeThickness, Fill, as the dictionary text gives them.
    const auto toolbar =
        Clr::RefCast<Wpf::Style>(dictionary->Item(u"Theme_ToolbarButton.Shape").ToObject());
    ASSERT_TRUE(toolbar);
    EXPECT_EQ(&toolbar->TargetType(), &Wpf::Shape::ClassType());
    ASSERT_EQ(toolbar->Setters().size(), 3u);
    EXPECT_EQ(&toolbar->Setters()[0]->Property(), Wpf::Shape::StrokeProperty().get());
    EXPECT_EQ(toolbar->Setters()[1]->Value(), Clr::Value(1.0));
    EXPECT_EQ(&toolbar->Setters()[2]->Property(), Wpf::Shape::FillProperty().get());
    EXPECT_EQ(WindowMetrics::GetCurrentColorScheme(), u"Scheme_01_LightestGrey");
    // Expectations that failed in the child are unknown to the parent, so the exit code has to
    // carry them.
    std::exit(testing::Test::HasFailure() ? 1 : 0);
}

TEST(WindowMetrics, TheFirstColorDictionaryHoldsTheFrameBrushesAndTheSchemesDictionary) {
    // This style starts the test program anew for the child, instead of forking it with the class
    // state the parent has already built up.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(TheFirstColorDictionary(), testing::ExitedWithCode(0), "");
}

// The schemes' own frames are grey with equal normal and disabled faces and borders, so only
// distinct channels and states show which record, member and channel each brush takes.
TEST(WindowMetrics, EachFrameBrushTakesItsMemberOfTheNormalOrDisabledMainFrameRecord) {
    Host host;
    // Alpha, red, green and blue differ within each colour: a face of 0x81, 0x12, 0x34, 0x56 must
    // come out as 0x81123456, and swapped red and blue would read 0x81563412. The leading 0x8 or
    // 0x9 tells the normal record from the disabled one.
    const auto set = [&](int state, ARGB face, ARGB border, ARGB text) {
        auto* frame = Framework::Theme::MakeWritable<Framework::Theme::FrameProps_>(
            host.fake.props(ThemeRow::MainFrame, state));
        frame->face = face;
        frame->border = border;
        frame->text = text;
    };
    set(0, {0x81, 0x12, 0x34, 0x56}, {0x82, 0x21, 0x43, 0x65}, {0x83, 0x0A, 0x0B, 0x0C});
    set(Framework::Theme::Disabled, {0x91, 0x56, 0x34, 0x12}, {0x92, 0x65, 0x43, 0x21},
        {0x93, 0x0C, 0x0B, 0x0A});
    const struct {
        const char16_t* key;
        uint32_t argb;
    } expected[] = {
        {u"ContrastEdgeBrush", 0x82214365},          {u"Frame.Face.Normal", 0x81123456},
        {u"Frame.Face.Disabled", 0x91563412},        {u"Frame.OuterBorder.Normal", 0x82214365},
        {u"Frame.OuterBorder.Disabled", 0x92654321}, {u"Frame.InnerBorder.Normal", 0x82214365},
        {u"Frame.InnerBorder.Disabled", 0x92654321}, {u"Frame.Text.Normal", 0x830A0B0C},
        {u"Frame.Text.Disabled", 0x930C0B0A},
    };
    // Forced, because the host carries a registry scheme's name, which may be the one loaded last;
    // the new colours alone would not cause a reload.
    WindowMetrics::UpdateColorDictionary(true);
    const Clr::Ref<ResourceDictionary> dictionary = WindowMetrics::ColorDictionary();
    for (const auto& [key, argb] : expected)
        EXPECT_EQ(ColorAt(*dictionary, key).ToArgb(), argb)
            << std::string(key, key + std::char_traits<char16_t>::length(key));
}

TEST(WindowMetrics, EverySchemesDictionaryLoads) {
    Host host;
    const Clr::Ref<ResourceDictionary> dictionary = WindowMetrics::ColorDictionary();
    for (const Framework::Theme::SchemeRegistryEntry& scheme : Framework::Theme::SchemeRegistry()) {
        const std::wstring name = scheme.name.GetString();
        SCOPED_TRACE(std::string(name.begin(), name.end()));
        host.fake.props = *scheme.props;
        host.fake.xaml = scheme.xaml.GetString();
        host.fake.name = name;
        // The forced update does the loading. The ColorDictionary call after it finds the name
        // unchanged and just returns the object, which must be the one fetched before the loop.
        WindowMetrics::UpdateColorDictionary(true);
        ASSERT_EQ(WindowMetrics::ColorDictionary(), dictionary);
        ASSERT_EQ(dictionary->Count(), 9u + 390u);
        EXPECT_EQ(FrameColours(*dictionary), FrameColours(*scheme.props));
        const std::vector<std::u16string> keys = dictionary->Keys();
        // The palette indexes hold after a reload as well, because setting an existing key leaves
        // it in its place.
        for (size_t i = 0; i < Framework::Theme::kPaletteSize; ++i)
            EXPECT_EQ(ColorAt(*dictionary, keys[9 + 350 + i].c_str()),
                      ColorOf((*scheme.palette)[i]));
    }
}

TEST(WindowMetrics, ANameChangeReloadsInPlaceOtherChangesNeedAForcedUpdate) {
    Host host;
    const Clr::Ref<ResourceDictionary> dictionary = WindowMetrics::ColorDictionary();
    // Kept as objects, not colours: a reload makes new brushes and styles even where the values
    // are equal, so identity tells whether one took place.
    const auto firstFace = BrushAt(*dictionary, u"Frame.Face.Normal");
    const auto firstStyle = dictionary->Item(u"Theme_ListItem.Checked.Shape");

    host.SetFace(0x11);  // the name stays
    EXPECT_EQ(WindowMetrics::ColorDictionary(), dictionary);
    EXPECT_EQ(BrushAt(*dictionary, u"Frame.Face.Normal"), firstFace);

    host.fake.name = L"Renamed";
    EXPECT_EQ(WindowMetrics::ColorDictionary(), dictionary);
    // The face set before the renaming arrives now, with the reload that the new name causes.
    EXPECT_EQ(ColorAt(*dictionary, u"Frame.Face.Normal"), Color(0xFF111111));
    EXPECT_EQ(dictionary->Count(), 399u);
    EXPECT_FALSE(dictionary->Item(u"Theme_ListItem.Checked.Shape") == firstStyle);  // new objects
    EXPECT_EQ(WindowMetrics::GetCurrentColorScheme(), u"Renamed");

    // The name is still the one loaded last, so the unforced update leaves 0x11 in place and the
    // forced one brings 0x22.
    host.SetFace(0x22);
    WindowMetrics::UpdateColorDictionary(false);
    EXPECT_EQ(ColorAt(*dictionary, u"Frame.Face.Normal"), Color(0xFF111111));
    WindowMetrics::UpdateColorDictionary(true);
    EXPECT_EQ(ColorAt(*dictionary, u"Frame.Face.Normal"), Color(0xFF222222));

    // Another thread gets the same dictionary.
    Clr::Ref<ResourceDictionary> seen;
    // Joined before the result is read, so the write in the thread is complete and visible here.
    std::thread([&] { seen = WindowMetrics::ColorDictionary(); }).join();
    EXPECT_EQ(seen, dictionary);
}

TEST(WindowMetrics, WithoutAStoreTheOwnManagersChangesNeedAForcedUpdate) {
    // No Host here, so these are the changes of the library's own manager.
    WindowPainter::IWindowSchemeManager& schemes = WindowPainter::Schemes();
    const Clr::Ref<ResourceDictionary> dictionary = WindowMetrics::ColorDictionary();
    const Color lightest = ColorAt(*dictionary, u"Theme_PrimarySurfaceBrush");

    // The manager answers the stored name, the default, whatever is active.
    ASSERT_TRUE(schemes.SetScheme(L"Scheme_04_Black"));
    // The reported name is still the default, so the name check sees no change and the earlier
    // surface colour stays.
    EXPECT_EQ(ColorAt(*WindowMetrics::ColorDictionary(), u"Theme_PrimarySurfaceBrush"), lightest);
    WindowMetrics::UpdateColorDictionary(true);
    EXPECT_EQ(ColorAt(*dictionary, u"Theme_PrimarySurfaceBrush"), Color(0xFF232323));

    // The text is a decimal number: 128 * 65536 + 128 * 256 + 128 = 8421504, which the face shows
    // as 0xFF808080.
    schemes.SetWindowBorderColor(L"8421504");  // grey 128, white ink
    const std::vector<Color> black = FrameColours(*dictionary);
    EXPECT_EQ(FrameColours(*WindowMetrics::ColorDictionary()), black);
    WindowMetrics::UpdateColorDictionary(true);
    EXPECT_EQ(ColorAt(*dictionary, u"Frame.Face.Normal"), Color(0xFF808080));
    EXPECT_EQ(FrameColours(*dictionary), FrameColours(schemes.GetThemeProps()));
    // Puts the default scheme back for the tests that run later in this process.
    schemes.SetScheme(WindowPainter::kDefaultScheme);
}

TEST(WindowMetrics, WhatTheReaderRefusesComesOutAfterTheFrameBrushesAndTheName) {
    Host host;
    // Loads a readable scheme first, so that there are entries whose survival can be checked after
    // the failures.
    WindowMetrics::UpdateColorDictionary(true);
    const Clr::Ref<ResourceDictionary> dictionary = WindowMetrics::ColorDictionary();
    const auto loadedStyle = dictionary->Item(u"Theme_ListItem.Shape");
    const std::wstring presentation =
        L"xmlns=\"http://schemas.microsoft.com/winfx/2006/xaml/presentation\"";
    const struct {
        const wchar_t* name;
        std::wstring xaml;
        bool cast;  // read, but no dictionary
    } cases[] = {
        {L"empty", L"", false},
        {L"not well-formed", L"<ResourceDictionary " + presentation, false},
        {L"foreign", L"<ResourceDictionary " + presentation + L"><Button/></ResourceDictionary>",
         false},
        {L"brush", L"<SolidColorBrush " + presentation + L" Color=\"#ff000000\"/>", true},
    };
    // Raised before each use, giving 0x31 to 0x34. A face left over from the case before would
    // therefore differ from the expected one.
    uint8_t grey = 0x30;
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.xaml.size() << " characters, cast " << c.cast);
        // A new name for each case makes the unforced call below reload without bForceUpdate.
        host.fake.name = c.name;
        host.fake.xaml = c.xaml;
        host.SetFace(++grey);
        if (c.cast)
            EXPECT_THROW(WindowMetrics::ColorDictionary(), Clr::InvalidCastException);
        else
            EXPECT_THROW(WindowMetrics::ColorDictionary(), Wpf::XamlParseException);
        EXPECT_EQ(ColorAt(*dictionary, u"Frame.Face.Normal"),
                  Color::FromArgb(255, grey, grey, grey));
        // The exception comes before BeginInit, so the dictionary is not left in the middle of an
        // update.
        EXPECT_FALSE(dictionary->IsInitializePending());
        // The name was taken before the load failed: no reload, no exception.
        EXPECT_EQ(WindowMetrics::ColorDictionary(), dictionary);
        // Forcing skips the name check and meets the same text again. The base class is expected
        // because the cases raise two different types.
        EXPECT_THROW(WindowMetrics::UpdateColorDictionary(true), Clr::Exception);
    }
    // The same object as before the four failures: none of them copied an entry from its XAML.
    EXPECT_EQ(dictionary->Item(u"Theme_ListItem.Shape"), loadedStyle);  // entries kept

    host.fake.name = L"holes";
    // The loader tests both records before it sets a brush, so an emptied cell raises its own
    // exception and the XAML is not read.
    host.fake.props(ThemeRow::MainFrame, Framework::Theme::Disabled).reset();
    EXPECT_THROW(WindowMetrics::ColorDictionary(), Clr::InvalidOperationException);
}

TEST(WindowMetrics, TheDimensionDictionaryIsSharedOnlyOnTheFirstThread) {
    const Clr::Ref<ResourceDictionary> shared = WindowMetrics::DimensionDictionary();
    EXPECT_EQ(WindowMetrics::DimensionDictionary(), shared);
    using Wpf::GridLength;
    using Wpf::Thickness;
    // In insertion order, with the exact type of each value: CaptionHeight is a boxed GridLength
    // of 24, CaptionHeight.Double a plain 24.0.
    const std::vector<std::pair<std::u16string, Clr::Value>> expected = {
        {u"FrameOuterBorder", Clr::Box(Thickness(1))},
        {u"FrameInnerBorder", Clr::Box(Thickness(1))},
        {u"FrameBorderPaddingWithoutTop", Clr::Box(Thickness(3, 0, 3, 3))},
        {u"FrameBorderPaddingOnlyTop", Clr::Box(Thickness(0, 3, 0, 0))},
        {u"CaptionHeight", Clr::Box(GridLength(24))},
        {u"CaptionHeight.Double", 24.0},
        {u"CaptionButtonSpacing", Clr::Box(GridLength(5))},
        {u"CaptionButtonMargins", Clr::Box(Thickness(0))},
        {u"CaptionButtonWidth", 23.0},
        {u"CaptionButtonHeight", 20.0},
        {u"DialogPadding", Clr::Box(Thickness(7))},
        {u"ItemSpacingHorizontal", Clr::Box(GridLength(5))},
        {u"ItemSpacingVertical", Clr::Box(GridLength(5))},
        {u"ItemSpacingVertical.Double", 5.0},
    };
    const auto check = [&](const ResourceDictionary& dictionary) {
        const std::vector<std::u16string> keys = dictionary.Keys();
        ASSERT_EQ(keys.size(), expected.size());
        for (size_t i = 0; i < keys.size(); ++i) {
            const auto& [key, value] = expected[i];
            EXPECT_EQ(keys[i], key);
            const Clr::Value actual = dictionary.Item(key);
            // Types are compared first, since the branches below unbox by the expected value's
            // type. A failing ASSERT leaves only this lambda, and the test goes on.
            ASSERT_EQ(actual.GetType(), value.GetType()) << i;
            if (auto t = Clr::Unbox<Thickness>(value))
                EXPECT_EQ(Clr::Unbox<Thickness>(actual), t) << i;
            else if (auto g = Clr::Unbox<GridLength>(value))
                EXPECT_EQ(Clr::Unbox<GridLength>(actual), g) << i;
            else
                EXPECT_EQ(actual, value) << i;
        }
    };
    check(*shared);

    // Both references are held outside the thread, so neither dictionary can be freed and its
    // address given to the other before they are compared.
    Clr::Ref<ResourceDictionary> first, second;
    std::thread([&] {
        first = WindowMetrics::DimensionDictionary();
        second = WindowMetrics::DimensionDictionary();
    }).join();
    EXPECT_FALSE(first == shared);
    EXPECT_FALSE(second == first);
    check(*first);
    check(*second);
    EXPECT_EQ(WindowMetrics::DimensionDictionary(), shared);
}

// Run in a child process, where the class is untouched whatever ran before in this one.
void DictionariesOfThreadsAfterAShortLivedFirstThread() {
    Clr::Ref<ResourceDictionary> shared, again, later;
    // The first touch happens on a thread that ends at once. The next thread starts after the
    // join, when the system may hand out the same id again.
    std::thread([&] {
        shared = WindowMetrics::DimensionDictionary();
        again = WindowMetrics::DimensionDictionary();
    }).join();
    std::thread([&] { later = WindowMetrics::DimensionDictionary(); }).join();
    const Clr::Ref<ResourceDictionary> mine = WindowMetrics::DimensionDictionary();
    // The owner gets one object twice, the later thread another one with its 14 entries, and the
    // main thread a different one at each call.
    const bool apart = again == shared && !(later == shared) && later->Count() == 14 &&
                       !(mine == shared) && !(WindowMetrics::DimensionDictionary() == mine);
    // The exit code is 0 either way; the parent matches this text, and the failure message does
    // not contain the word it looks for.
    std::fputs(apart ? "apart" : "a dictionary went to the wrong thread", stderr);
    std::exit(0);
}

// The first touch of the class names the thread that owns the shared dictionary; a thread
// started after that one ended is another thread, even where the system reuses its id.
TEST(WindowMetrics, TheDimensionDictionaryBelongsToTheThreadThatFirstTouchedTheClass) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(DictionariesOfThreadsAfterAShortLivedFirstThread(), testing::ExitedWithCode(0),
                "apart");
}

TEST(WindowMetrics, PixelDimensions) {
    // Indexed by the enumeration's value. The last two follow the caption height of 21: 21 - 1 =
    // 20 and 21 + 2 = 23.
    const int32_t expected[] = {7, 3, 5, 2, 1, 3, 1, 21, 5, 0, 20, 23};
    for (int32_t type = 0; type < 12; ++type)
        EXPECT_EQ(WindowMetrics::GetNonDPIAwarePixelDimension(DimensionTypes(type)), expected[type])
            << type;
    // One value below the range, the first one above it and one far above.
    for (int32_t outside : {-1, 12, 1000})
        EXPECT_EQ(WindowMetrics::GetNonDPIAwarePixelDimension(DimensionTypes(outside)), 5)
            << outside;
}

}  // namespace
