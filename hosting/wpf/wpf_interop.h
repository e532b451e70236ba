// The stateless hosting object. Bind discovery: the dependency properties and delegate fields a
// control type offers, and ready-made native binds for the members of a data source that match
// them (each call reflects afresh and only adds to the containers it is given). Control hosting,
// keyboard routing and modal dialogs, on the host's user-interface thread.
#pragma once

#include <list>
#include <unordered_map>

#include "datasource/data_source.h"
#include "foundation/core/string_hash.h"
#include "foundation/strings/wexo_string.h"
#include "hosting/binding/dictionary.h"
#include "hosting/wpf/size_info.h"
#include "platform/export.h"
#include "platform/win/dispatch.h"
#include "platform/win/messages.h"
#include "platform/win/window.h"

class WWPFInterop {
public:
    // Dependency-property name to the full name of its value type. Host and library agree on
    // the hash: the library's wide-string hash.
    using PropertyMap = std::unordered_map<WexoPlatform::WexoStringW, WexoPlatform::WexoStringW,
                                           std::hash<WexoPlatform::WexoStringW>>;
    using EventList = std::list<WexoPlatform::WexoStringW>;

    static WWPFInterop& Instance();

    // False when the type cannot be found or listing fails; a name present keeps its value.
    bool LookupProperties(const WexoPlatform::WexoStringW& controlName, PropertyMap& properties);
    // False when the type cannot be found.
    bool LookupEvents(const WexoPlatform::WexoStringW& controlName, EventList& events);
    // An event bind for every member taking nothing or a string that names a delegate field, a
    // data bind for every value member whose type fits a property's; a bind that fails to be
    // made is dropped.
    void GetBinds(const WexoPlatform::WexoStringW& controlName, IDataSource& source,
                  WBindCollection& binds);

    // A visible child window of the parent showing the named control, bound to the binds; null
    // for a null parent or a control that cannot be made. Outside the default domain the work
    // runs there and the size info is copied back (zeros on failure). What the UI model throws
    // while hosting reaches the caller.
    HWND CreateChild(HWND parent, const Framework::common_types::CRect& available,
                     const WexoPlatform::WexoStringW& controlName, WBindCollection& binds,
                     WPFSizeInfo& sizeInfo, ScalingCallback callback, IDispatch* applicationObject);
    HWND _CreateChildWorker(HWND parent, const Framework::common_types::CRect& available,
                            const WexoPlatform::WexoStringW& controlName, WBindCollection& binds,
                            WPFSizeInfo& sizeInfo, ScalingCallback callback,
                            IDispatch* applicationObject);
    // The six numbers of the hosted control's Tag text; false (size info untouched) otherwise.
    bool QuerySizeInfo(HWND hwnd, WPFSizeInfo& sizeInfo, ScalingCallback callback);
    void SetTransformScaleFactor(HWND hwnd, double factor);

    // Non-zero when the hosted content handled a key-down or character message; 0 when a tab
    // ran past the last stop of a source whose site is a WKeyboardInputSite.
    int PreTranslateMessage(MSG* message);

    // True only when the dialog closed with OK, which writes its bound values back once.
    bool ShowModalDialog(HWND owner, const WexoPlatform::WexoStringW& dialogName,
                         WBindCollection& binds);
    // Writes back the bindings of the dialog in g_pModalDialog.
    void UpdateModalDialogDataSource();
};

// The hook of every hosted child window: dialog code, enable state and keyboard cues.
LRESULT ChildHwndSourceHook(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam, bool& handled);
