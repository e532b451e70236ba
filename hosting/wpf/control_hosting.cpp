// Control hosting: CreateChild and its worker, the child window's hook, the size limits of the
// Tag text and the scale factor.
#include <optional>
#include <string>

#include "foundation/core/ref_counted.h"
#include "foundation/strings/string_utils.h"
#include "hosting/binding/binding_engine.h"
#include "hosting/wpf/reflector.h"
#include "hosting/wpf/root_element.h"
#include "hosting/wpf/wpf_interop.h"
#include "platform/clr/app_domain.h"
#include "platform/clr/managed_string.h"
#include "platform/clr/marshal.h"
#include "platform/wpf/hwnd_source.h"
#include "platform/wpf/text_options.h"
#include "platform/wpf/transform.h"

using Framework::common_types::CRect;
using Framework::common_types::CSize;
using Platform::Clr::Ref;
using WexoPlatform::WexoStringW;

namespace {

constexpr DWORD kChildStyle = 0x50000000;  // WS_CHILD | WS_VISIBLE
// Upper bound for a reported maximum size, and the value that stands for "no limit".
constexpr std::int32_t kMaximumPixels = 65535;

// The record a cross-domain CreateChild carries into the default domain.
struct RemotingData {
    HWND parent;
    CRect available;
    WexoStringW controlName;
    WBindCollection* binds;
    WWPFInterop* interop;
    // Stays null when no default domain is found, which CreateChild then returns as its failure.
    HWND result = nullptr;
    ScalingCallback callback;
    WPFSizeInfo sizeInfo;
    // Holds its own reference for as long as the record lives.
    WexoUtils::comlike_ptr<IDispatch> applicationObject;
};

// Runs the worker with the record's fields in the domain it is called in.
class RemoteHelper {
public:
    explicit RemoteHelper(RemotingData* data) : remotingData(data) {}
    void Callback() {
        RemotingData& d = *remotingData;
        d.result = d.interop->_CreateChildWorker(d.parent, d.available, d.controlName, *d.binds,
                                                 d.sizeInfo, d.callback, d.applicationObject.get());
    }

private:
    RemotingData* remotingData;
};

// Null on every result other than S_OK, other success codes included.
Platform::Clr::AppDomain* GetDefaultAppDomain() {
    HRESULT result = S_OK;
    Platform::Clr::AppDomain* domain = Platform::Clr::RuntimeHost::GetDefaultDomain(result);
    return result == S_OK ? domain : nullptr;
}

// Tests the unscaled limit, because an infinite one has already been squeezed into an integer and
// passed through the callback by the time it is in scaled. A limit of 40000 at factor 2 arrives as
// 80000 and gives 65535; 300 at factor 2 gives 600.
std::int32_t Capped(double limit, std::int32_t scaled) {
    if (std::isinf(limit)) return kMaximumPixels;
    return std::min(scaled, kMaximumPixels);
}

// The root of a window's source when it is a RootElement.
Ref<RootElement> HostedRoot(HWND hwnd) {
    const Ref<Platform::Wpf::HwndSource> source = Platform::Wpf::HwndSource::FromHwnd(hwnd);
    if (!source) return nullptr;
    return Platform::Clr::RefCast<RootElement>(source->RootVisual());
}

}  // namespace

// In the default domain the worker writes straight into sizeInfo, so an early failure leaves the
// caller's values alone. From another domain the work goes through a record and DoCallBack, and
// the caller's values are replaced whatever the outcome.
HWND WWPFInterop::CreateChild(HWND parent, const CRect& available, const WexoStringW& controlName,
                              WBindCollection& binds, WPFSizeInfo& sizeInfo,
                              ScalingCallback callback, IDispatch* applicationObject) {
    if (!parent) return nullptr;
    if (Platform::Clr::AppDomain::CurrentDomain().IsDefaultAppDomain())
        return _CreateChildWorker(parent, available, controlName, binds, sizeInfo, callback,
                                  applicationObject);
    RemotingData data{parent,   available, controlName,
                      &binds,   this,      nullptr,
                      callback, {},        WexoUtils::comlike_wrap(applicationObject)};
    if (Platform::Clr::AppDomain* domain = GetDefaultAppDomain()) {
        RemoteHelper helper(&data);
        domain->DoCallBack([&] { helper.Callback(); });
    }
    // Copied back even when no window was made, so a failure here hands the caller the record's
    // initial zeros.
    sizeInfo = data.sizeInfo;
    return data.result;
}

HWND WWPFInterop::_CreateChildWorker(HWND parent, const CRect& available,
                                     const WexoStringW& controlName, WBindCollection& binds,
                                     WPFSizeInfo& sizeInfo, ScalingCallback callback,
                                     IDispatch* applicationObject) {
    std::optional<std::u16string> assemblyPath;
    std::u16string typeName;
    ParseName(controlName, assemblyPath, typeName);
    Platform::Clr::Arguments arguments;
    // The application object, when there is one, becomes the control's only constructor argument;
    // otherwise CreateObject gets a null argument list.
    if (applicationObject)
        if (Ref<Platform::Clr::Object> managed =
                Platform::Clr::Marshal::GetObjectForIUnknown(applicationObject))
            arguments.emplace_back(managed);
    const auto control =
        Platform::Clr::RefCast<Platform::Wpf::FrameworkElement>(WReflector::Instance().CreateObject(
            assemblyPath, typeName, arguments.empty() ? nullptr : &arguments, false));
    // Leaves before the callback or sizeInfo is touched; a type that is not a FrameworkElement
    // ends here too.
    if (!control) return nullptr;

    auto root = Platform::Clr::New<RootElement>();
    root->Children().Add(control);
    const double unlimited = std::numeric_limits<double>::infinity();
    // Measuring without bounds lets the content state the size it wants; DesiredSize is read only
    // after this.
    root->Measure({unlimited, unlimited});
    const CSize preferred{ToInt32(root->DesiredSize().Width), ToInt32(root->DesiredSize().Height)};
    sizeInfo.preferred = callback(preferred);
    sizeInfo.minimum = callback({ToInt32(control->MinWidth()), ToInt32(control->MinHeight())});
    // An infinite maximum reaches the callback as the largest 32-bit integer; Capped then turns it
    // into the pixel bound.
    const CSize maximum = callback({ToInt32(control->MaxWidth()), ToInt32(control->MaxHeight())});
    sizeInfo.maximum = {Capped(control->MaxWidth(), maximum.cx),
                        Capped(control->MaxHeight(), maximum.cy)};

    // Binding comes after the sizes are taken, so a bound Width does not alter the reported
    // preferred size. The unique_ptr frees the context if a later step throws before the window is
    // registered.
    std::unique_ptr<WBindingContext> context(
        WWPFBindingEngine::Instance().Bind(*control, binds, false));
    Platform::Wpf::HwndSourceParameters parameters;
    parameters.WindowStyle = kChildStyle;
    parameters.PositionX = available.left;
    parameters.PositionY = available.top;
    // One pixel more than the preferred size, but no more than the rectangle has room for.
    // Preferred 200 by 100 in {10, 20, 310, 120} gives min(201, 300) = 201 wide and min(101, 100)
    // = 100 high. The 64-bit arithmetic keeps the + 1 and the subtraction from overflowing before
    // the clamp.
    const auto extent = [](std::int32_t size, std::int32_t from, std::int32_t to) {
        const std::int64_t room = std::int64_t{to} - from;
        return static_cast<int>(std::clamp<std::int64_t>(
            std::min<std::int64_t>(std::int64_t{size} + 1, room), std::numeric_limits<int>::min(),
            std::numeric_limits<int>::max()));
    };
    parameters.Width = extent(sizeInfo.preferred.cx, available.left, available.right);
    parameters.Height = extent(sizeInfo.preferred.cy, available.top, available.bottom);
    parameters.ParentWindow = parent;
    auto source = Platform::Clr::New<Platform::Wpf::HwndSource>(parameters);
    source->SetRootVisual(root);
    source->AddHook(&ChildHwndSourceHook);
    const HWND hwnd = source->Handle();
    // The engine takes over the raw context pointer here and keeps it under the window's handle
    // until UnregisterHwnd.
    WWPFBindingEngine::Instance().RegisterHwnd(hwnd, context.release());
    return hwnd;
}

LRESULT ChildHwndSourceHook(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam, bool& handled) {
    switch (message) {
        case WM_GETDLGCODE:
            // Only this case sets handled, so that the returned code is what the sender receives;
            // the other messages go on to their normal processing.
            handled = true;
            return DLGC_WANTARROWS | DLGC_WANTTAB | DLGC_WANTCHARS;
        case WM_ENABLE:
            if (const Ref<Platform::Wpf::HwndSource> source =
                    Platform::Wpf::HwndSource::FromHwnd(hwnd))
                if (auto root =
                        Platform::Clr::RefCast<Platform::Wpf::UIElement>(source->RootVisual()))
                    root->SetIsEnabled(wParam != 0);
            return 0;
        case WM_UPDATEUISTATE:
            // Walks the direct children only; deeper windows are left to the child that owns them.
            for (HWND child = GetWindow(hwnd, GW_CHILD); child;
                 child = GetWindow(child, GW_HWNDNEXT))
                SendMessageW(child, message, wParam, lParam);
            return 0;
        default:
            return 0;
    }
}

// Reads the limits from the first child's Tag, as text holding minimum, preferred and maximum
// pairs in that order. On every false return sizeInfo is unchanged and the callback has not been
// called.
bool WWPFInterop::QuerySizeInfo(HWND hwnd, WPFSizeInfo& sizeInfo, ScalingCallback callback) {
    const Ref<RootElement> root = HostedRoot(hwnd);
    if (!root || root->Children().Count() == 0) return false;
    std::wstring text;
    if (auto* child = dynamic_cast<Platform::Wpf::FrameworkElement*>(root->Children()[0])) {
        const Platform::Clr::Value tag = child->Tag();
        if (!tag.IsNull() && tag.Is<std::u16string>())
            text = Platform::Clr::FromManaged(tag.Get<std::u16string>());
    }
    const std::vector<double> numbers = WexoUtils::String::Split<double>(text.c_str(), L',');
    // A missing or non-string Tag leaves the text empty and so fails here as well. Unlike in
    // CreateChild, the maximum is not capped afterwards.
    if (numbers.size() != 6) return false;
    sizeInfo.minimum = callback({ToInt32(numbers[0]), ToInt32(numbers[1])});
    sizeInfo.preferred = callback({ToInt32(numbers[2]), ToInt32(numbers[3])});
    sizeInfo.maximum = callback({ToInt32(numbers[4]), ToInt32(numbers[5])});
    return true;
}

void WWPFInterop::SetTransformScaleFactor(HWND hwnd, double factor) {
    const Ref<RootElement> root = HostedRoot(hwnd);
    if (!root) return;
    // The comparison is exact: 1.0000001 already selects Ideal.
    Platform::Wpf::TextOptions::SetTextFormattingMode(
        *root, factor == 1.0 ? Platform::Wpf::TextFormattingMode::Display
                             : Platform::Wpf::TextFormattingMode::Ideal);
    // A new transform replaces the previous one, so successive factors do not multiply.
    root->SetLayoutTransform(Platform::Clr::New<Platform::Wpf::ScaleTransform>(factor, factor));
}
