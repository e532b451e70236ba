/*
 * Forwards each exported call to the object that does the work: mostly the one WWPFInterop
 * instance, but the binding engine for ending a window's bindings and a worker function for
 * plug-ins. Each export starts hosting first, directly or through Interop(), so the host may begin
 * with whichever it likes.
 */
#include "hosting/exports/exports.h"

#include "hosting/binding/binding_engine.h"
#include "hosting/wpf/modal_dialog.h"
#include "hosting/wpf/reflector.h"
#include "platform/clr/gc.h"

using WexoPlatform::WexoStringW;

namespace {

WWPFInterop& Interop() {
    EnsureHostingStarted();
    return WWPFInterop::Instance();
}

}  // namespace

extern "C" {

void InitializeInterop(WindowPainter::IWindowSchemeManager& scheme) {
    EnsureHostingStarted();
    // Stores just the address: the manager stays the caller's and must outlive its use here.
    g_pWindowScheme.store(&scheme);
}

// Starts hosting even when nothing else has. It does not reset g_pWindowScheme, so a host's
// manager stays the active one afterwards.
void ShutdownInterop() {
    EnsureHostingStarted();
    WindowPainterScheme().ReleasePreferences();
}

bool StartPlugin(const WexoStringW& assemblyPath, IDispatch* pAppObject) {
    EnsureHostingStarted();
    return StartPluginWorker(assemblyPath, pAppObject);
}

HWND CreateChild(HWND hParent, const Framework::common_types::CRect& rAvailRect,
                 const WexoStringW& strCtrlName, WBindCollection& rBinds, WPFSizeInfo& sizeInfo,
                 ScalingCallback dpi, IDispatch* pAppObject) {
    return Interop().CreateChild(hParent, rAvailRect, strCtrlName, rBinds, sizeInfo, dpi,
                                 pAppObject);
}

void DestroyInterop(HWND hwnd) {
    // Called only for the start-up; the instance is not needed, since the engine holds the
    // window's registration.
    Interop();
    WWPFBindingEngine::Instance().UnregisterHwnd(hwnd);
}

void GarbageCollect() {
    EnsureHostingStarted();
    Platform::Clr::GC::Collect();
    // Waiting makes the call synchronous: without it, control could return before the finalisers
    // had run.
    Platform::Clr::GC::WaitForPendingFinalizers();
}

void GetBinds(const WexoStringW& strWPFType, IDataSource& rDS, WBindCollection& rBinds) {
    Interop().GetBinds(strWPFType, rDS, rBinds);
}

bool LookupProperties(const WexoStringW& strCtrlName, WWPFInterop::PropertyMap& rPropMap) {
    return Interop().LookupProperties(strCtrlName, rPropMap);
}

bool LookupEvents(const WexoStringW& strCtrlName, WWPFInterop::EventList& rEventList) {
    return Interop().LookupEvents(strCtrlName, rEventList);
}

int PreTranslateMessage(MSG* pMsg) { return Interop().PreTranslateMessage(pMsg); }

bool QuerySizeInfo(HWND hwnd, WPFSizeInfo& sizeInfo, ScalingCallback dpi) {
    return Interop().QuerySizeInfo(hwnd, sizeInfo, dpi);
}

void SetTransformScaleFactor(HWND hwnd, double dFactor) {
    Interop().SetTransformScaleFactor(hwnd, dFactor);
}

bool ShowModalDialog(HWND hOwner, const WexoStringW& strDialogName, WBindCollection& rBinds) {
    return Interop().ShowModalDialog(hOwner, strDialogName, rBinds);
}

}  // extern "C"
