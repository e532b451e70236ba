// The current colour scheme's frame colours and dictionary, and a fixed set of window
// dimensions, as UI resources for managed callers. The scheme manager is chosen anew at every
// access: the host's once handed over, else the library's own.
#pragma once

#include <cstdint>
#include <string>

#include "platform/clr/object.h"
#include "platform/export.h"
#include "platform/wpf/resource_dictionary.h"

namespace WexoInterop {

enum class DimensionTypes : int32_t {
    eDialogPadding = 0,
    eTopLevelPadding = 1,
    eItemSpacing = 2,
    eToolbarPadding = 3,
    eFrameOuterBorder = 4,
    eFrameBorderPadding = 5,
    eFrameInnerBorder = 6,
    eFrameCaptionHeight = 7,
    eCaptionButtonSpacing = 8,
    eCaptionButtonTopMargin = 9,
    eCaptionButtonHeight = 10,
    eCaptionButtonWidth = 11,
};

// Part of the public interface; nothing in the library takes it.
enum class FontTypes : int32_t {
    eMenu = 0,
    eDialog = 1,
    eToolTip = 2,
    eBold = 3,
    eItalic = 4,
    eUnderline = 5,
    eMainInstruction = 6,
    eStackedItem = 7,
    eSmaller = 8,
    eSmallerNoAA = 9,
    eVerticalUp = 10,
    eVerticalDown = 11,
    eVerticalSmaller = 12,
};

// All state is static and made on the first touch of the class; that thread owns the shared
// dimension dictionary. No lock: the colour dictionary is one object for every thread.
class WEXO_EXPORT WindowMetrics {
public:
    WindowMetrics();

    // Unscaled pixels; 5 for a value outside the enumeration.
    static int32_t GetNonDPIAwarePixelDimension(DimensionTypes type);
    // The manager's GetCurrentScheme.
    static std::u16string GetCurrentColorScheme();
    // The one colour dictionary, reloaded first when empty or when the scheme's name changed.
    // What the XAML reader raises, or InvalidCastException for a root that is no dictionary,
    // comes out; the nine frame brushes and the scheme's name are updated by then.
    static Platform::Clr::Ref<Platform::Wpf::ResourceDictionary> ColorDictionary();
    // The shared dictionary on the first thread, a new one on any other; filled when empty.
    static Platform::Clr::Ref<Platform::Wpf::ResourceDictionary> DimensionDictionary();
    // Reloads when the dictionary is empty, the name changed or bForceUpdate is set.
    static void UpdateColorDictionary(bool bForceUpdate);
};

}  // namespace WexoInterop
