// The thirteen exports through which a host drives the hosting layer, under their plain (C)
// names with C++ parameter types: the host must be built against the same string class,
// standard library and object layouts. Call them on the one thread that owns the hosted
// objects. Failures answer null, false or nothing, except CreateChild (failures of the UI model
// while hosting) and LookupEvents (failures while listing), which throw the runtime model's
// exceptions (Platform::Clr::Exception and its kinds) to the caller.
#pragma once

#include <list>
#include <unordered_map>

#include "datasource/data_source.h"
#include "hosting/binding/dictionary.h"
#include "hosting/wpf/size_info.h"
#include "hosting/wpf/wpf_interop.h"
#include "platform/export.h"
#include "platform/win/dispatch.h"
#include "platform/win/messages.h"
#include "platform/win/window.h"
#include "themes/schemes/window_scheme_manager.h"

extern "C" {

// Keeps the host's scheme manager for the rest of the process (a later call replaces it).
WEXO_EXPORT void InitializeInterop(WindowPainter::IWindowSchemeManager& scheme);
// Releases the preferences of the active scheme manager (the host's, else the library's own).
WEXO_EXPORT void ShutdownInterop();
WEXO_EXPORT bool StartPlugin(const WexoPlatform::WexoStringW& assemblyPath, IDispatch* pAppObject);
WEXO_EXPORT HWND CreateChild(HWND hParent, const Framework::common_types::CRect& rAvailRect,
                             const WexoPlatform::WexoStringW& strCtrlName, WBindCollection& rBinds,
                             WPFSizeInfo& sizeInfo, ScalingCallback dpi, IDispatch* pAppObject);
// Ends the window's bindings; the window stays until the host destroys it.
WEXO_EXPORT void DestroyInterop(HWND hwnd);
// A full collection, then the finalisers it made pending.
WEXO_EXPORT void GarbageCollect();
WEXO_EXPORT void GetBinds(const WexoPlatform::WexoStringW& strWPFType, IDataSource& rDS,
                          WBindCollection& rBinds);
WEXO_EXPORT bool LookupProperties(const WexoPlatform::WexoStringW& strCtrlName,
                                  WWPFInterop::PropertyMap& rPropMap);
WEXO_EXPORT bool LookupEvents(const WexoPlatform::WexoStringW& strCtrlName,
                              WWPFInterop::EventList& rEventList);
WEXO_EXPORT int PreTranslateMessage(MSG* pMsg);
WEXO_EXPORT bool QuerySizeInfo(HWND hwnd, WPFSizeInfo& sizeInfo, ScalingCallback dpi);
WEXO_EXPORT void SetTransformScaleFactor(HWND hwnd, double dFactor);
WEXO_EXPORT bool ShowModalDialog(HWND hOwner, const WexoPlatform::WexoStringW& strDialogName,
                                 WBindCollection& rBinds);

}  // extern "C"
