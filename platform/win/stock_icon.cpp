/*
 * Forwards stock icon queries to the installed shell hook, after checking the caller's structure.
 */
#include "platform/win/stock_icon.h"

std::atomic<Platform::Win32::IStockIconShell*> g_pStockIconShell{nullptr};

namespace Platform::Win32 {

// Defined out of line so that the class's vtable has one home.
IStockIconShell::~IStockIconShell() = default;

}  // namespace Platform::Win32

HRESULT SHGetStockIconInfo(SHSTOCKICONID id, UINT flags, SHSTOCKICONINFO* info) {
    if (!info || info->cbSize != sizeof(SHSTOCKICONINFO)) return E_INVALIDARG;
    Platform::Win32::IStockIconShell* shell = g_pStockIconShell.load(std::memory_order_acquire);
    if (!shell) return E_FAIL;
    return shell->GetStockIconInfo(id, flags, info);
}
