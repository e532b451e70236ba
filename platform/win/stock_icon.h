// The shell's description of its stock icons, through a replaceable hook: by default the shell
// describes none.
#pragma once

#include <atomic>

#include "platform/export.h"
#include "platform/win/types.h"

enum SHSTOCKICONID : int32_t {
    SIID_HELP = 23,
    SIID_WARNING = 78,
    SIID_INFO = 79,
    SIID_ERROR = 80,
};

constexpr int MAX_PATH = 260;

struct SHSTOCKICONINFO {
    DWORD cbSize;
    void* hIcon;
    int iSysImageIndex;
    int iIcon;  // index of the icon inside the module at szPath
    WCHAR szPath[MAX_PATH];
};

namespace Platform::Win32 {

// What answers SHGetStockIconInfo: fills the module path and icon index of a stock icon.
class WEXO_EXPORT IStockIconShell {
public:
    virtual ~IStockIconShell();
    virtual HRESULT GetStockIconInfo(SHSTOCKICONID id, UINT flags, SHSTOCKICONINFO* info) = 0;
};

}  // namespace Platform::Win32

WEXO_EXPORT extern std::atomic<Platform::Win32::IStockIconShell*> g_pStockIconShell;

// E_INVALIDARG without info or with a cbSize other than sizeof(SHSTOCKICONINFO); E_FAIL while
// no shell is installed; otherwise the shell's answer.
WEXO_EXPORT HRESULT SHGetStockIconInfo(SHSTOCKICONID id, UINT flags, SHSTOCKICONINFO* info);
