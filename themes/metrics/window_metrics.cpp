/*
 * Turns the current scheme into brushes and XAML resources in one colour dictionary, and fixed
 * pixel sizes into dimension dictionaries. The public methods go through State(), whose first call
 * makes the shared objects and records the calling thread. UpdateColorDictionary compares the
 * scheme's name with the last one taken and, when they differ, lets LoadColors write into the same
 * object, so references handed out earlier see the new entries.
 */
#include "themes/metrics/window_metrics.h"

#include <atomic>
#include <cstdint>
#include <iterator>

#include "foundation/strings/wexo_string.h"
#include "platform/clr/boxed.h"
#include "platform/clr/exception.h"
#include "platform/clr/managed_string.h"
#include "platform/wpf/brush.h"
#include "platform/wpf/grid_length.h"
#include "platform/wpf/thickness.h"
#include "platform/wpf/xaml_reader.h"
#include "themes/schemes/window_scheme_manager.h"

namespace WexoInterop {

namespace {

using Platform::Clr::Box;
using Platform::Clr::New;
using Platform::Clr::Ref;
using Platform::Wpf::GridLength;
using Platform::Wpf::ResourceDictionary;
using Platform::Wpf::Thickness;

// A number per thread, never given twice: a thread's system id is reused once it has ended, and
// the thread started next must not take over the first thread's dictionary.
uint64_t CurrentThread() {
    // Atomic because threads may draw their numbers at the same time. The thread_local below is
    // set once, at a thread's first call, so the first caller keeps 1 and the next new thread gets
    // 2.
    static std::atomic<uint64_t> last{0};
    thread_local const uint64_t mine = ++last;
    return mine;
}

// The members are initialised inside the first State() call, which is what makes that caller the
// owning thread.
struct Statics {
    uint64_t m_Thread = CurrentThread();
    Ref<ResourceDictionary> m_ColorDictionary = New<ResourceDictionary>();
    Ref<ResourceDictionary> m_DimensionDictionary = New<ResourceDictionary>();
};

Statics& State() {
    static Statics state;
    return state;
}

WexoPlatform::WexoStringW& LastLoadedScheme() {
    static WexoPlatform::WexoStringW name;
    return name;
}

Ref<Platform::Wpf::SolidColorBrush> BrushOf(Framework::Theme::ARGB c) {
    return New<Platform::Wpf::SolidColorBrush>(Platform::Wpf::Color::FromArgb(c.a, c.r, c.g, c.b));
}

void LoadColors(ResourceDictionary& dictionary) {
    using Framework::Theme::ThemeRow;
    const Framework::Theme::ThemeProps& props = WindowPainterScheme().GetThemeProps();
    const Framework::Theme::ControlProps_* normal = props(ThemeRow::MainFrame, 0).get();
    const Framework::Theme::ControlProps_* disabled =
        props(ThemeRow::MainFrame, Framework::Theme::Disabled).get();
    // A host's table may leave cells empty.
    if (!normal || !disabled)
        throw Platform::Clr::InvalidOperationException(
            u"The scheme's table has no MainFrame record for the normal or the disabled state.");
    // The normal border colour feeds three keys and the disabled one two, since the record has one
    // border for both the outer and the inner edge.
    const struct {
        const char16_t* key;
        Framework::Theme::ARGB color;
    } frame[] = {
        {u"ContrastEdgeBrush", normal->border},
        {u"Frame.Face.Normal", normal->face},
        {u"Frame.Face.Disabled", disabled->face},
        {u"Frame.OuterBorder.Normal", normal->border},
        {u"Frame.OuterBorder.Disabled", disabled->border},
        {u"Frame.InnerBorder.Normal", normal->border},
        {u"Frame.InnerBorder.Disabled", disabled->border},
        {u"Frame.Text.Normal", normal->text},
        {u"Frame.Text.Disabled", disabled->text},
    };
    for (const auto& [key, color] : frame) dictionary.SetItem(key, BrushOf(color));

    // A null text is passed on as an empty one, which the reader refuses with its own exception.
    const wchar_t* xaml = WindowPainterScheme().GetXAML();
    const Ref<Platform::Clr::Object> root =
        Platform::Wpf::XamlReader::Load(Platform::Clr::ToManaged(xaml ? xaml : L""));
    const auto loaded = Platform::Clr::RefCast<ResourceDictionary>(root);
    if (!loaded)
        throw Platform::Clr::InvalidCastException(
            u"Unable to cast object of type '" + root->GetType().FullName() +
            u"' to type 'System.Windows.ResourceDictionary'.");
    // Reached once the XAML has been read and cast, so a refused text leaves no initialisation
    // pending. Entries are set one by one and none is removed: a key the new scheme lacks keeps
    // its former value, and a key equal to a frame brush's replaces that brush.
    dictionary.BeginInit();
    for (const std::u16string& key : loaded->Keys()) dictionary.SetItem(key, loaded->Item(key));
    dictionary.EndInit();
}

void FillDimensions(ResourceDictionary& dictionary) {
    // 21, so the caption buttons below come out 23 wide and 20 high.
    const double captionHeight =
        WindowMetrics::GetNonDPIAwarePixelDimension(DimensionTypes::eFrameCaptionHeight);
    dictionary.Add(u"FrameOuterBorder", Box(Thickness(1)));
    dictionary.Add(u"FrameInnerBorder", Box(Thickness(1)));
    dictionary.Add(u"FrameBorderPaddingWithoutTop", Box(Thickness(3, 0, 3, 3)));
    dictionary.Add(u"FrameBorderPaddingOnlyTop", Box(Thickness(0, 3, 0, 0)));
    // 24, not eFrameCaptionHeight's 21.
    dictionary.Add(u"CaptionHeight", Box(GridLength(24)));
    dictionary.Add(u"CaptionHeight.Double", 24.0);
    dictionary.Add(u"CaptionButtonSpacing", Box(GridLength(5)));
    dictionary.Add(u"CaptionButtonMargins", Box(Thickness(0)));
    dictionary.Add(u"CaptionButtonWidth", captionHeight + 2);
    dictionary.Add(u"CaptionButtonHeight", captionHeight - 1);
    dictionary.Add(u"DialogPadding", Box(Thickness(7)));
    dictionary.Add(u"ItemSpacingHorizontal", Box(GridLength(5)));
    dictionary.Add(u"ItemSpacingVertical", Box(GridLength(5)));
    dictionary.Add(u"ItemSpacingVertical.Double", 5.0);
}

}  // namespace

WindowMetrics::WindowMetrics() { State(); }

int32_t WindowMetrics::GetNonDPIAwarePixelDimension(DimensionTypes type) {
    State();
    constexpr int32_t captionHeight = 21;
    // By DimensionTypes value; the caption buttons follow the caption's height.
    constexpr int32_t pixels[] = {
        7, 3, 5, 2, 1, 3, 1, captionHeight, 5, 0, captionHeight - 1, captionHeight + 2};
    // The unsigned cast lets one comparison refuse both ends: -1 becomes 4294967295, far above the
    // last index, 11.
    const auto index = static_cast<uint32_t>(type);
    return index < std::size(pixels) ? pixels[index] : 5;
}

std::u16string WindowMetrics::GetCurrentColorScheme() {
    State();
    // A local copy keeps the characters alive while they are converted.
    const WexoPlatform::WexoStringW name = WindowPainterScheme().GetCurrentScheme();
    return Platform::Clr::ToManaged(std::wstring_view(name.GetString(), name.GetLength()));
}

Ref<ResourceDictionary> WindowMetrics::ColorDictionary() {
    UpdateColorDictionary(false);
    return State().m_ColorDictionary;
}

Ref<ResourceDictionary> WindowMetrics::DimensionDictionary() {
    Statics& state = State();
    Ref<ResourceDictionary> dictionary =
        CurrentThread() == state.m_Thread ? state.m_DimensionDictionary : New<ResourceDictionary>();
    // A new dictionary is empty and gets filled here; the shared one is filled at its first use,
    // and the count keeps Add from running over the same keys again.
    if (dictionary->Count() == 0) FillDimensions(*dictionary);
    return dictionary;
}

void WindowMetrics::UpdateColorDictionary(bool bForceUpdate) {
    ResourceDictionary& dictionary = *State().m_ColorDictionary;
    const bool empty = dictionary.Count() == 0;
    const bool changed =
        !empty && !(WindowPainterScheme().GetCurrentScheme() == LastLoadedScheme());
    if (!empty && !bForceUpdate && !changed) return;
    // Taken before the load, so after a failed load an unforced call with the same name returns
    // the partly updated dictionary instead of raising again. A dictionary that is still empty is
    // tried again regardless of the name.
    LastLoadedScheme() = WindowPainterScheme().GetCurrentScheme();
    LoadColors(dictionary);
}

}  // namespace WexoInterop
