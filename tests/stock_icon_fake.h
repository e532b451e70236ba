// Test support: a shell that describes some stock icons, each in the module at a given path.
#pragma once

#include <cwchar>
#include <map>

#include "platform/win/stock_icon.h"

namespace WexoTest {

class FakeStockIconShell final : public Platform::Win32::IStockIconShell {
public:
    struct Icon {
        const wchar_t* path;
        int index;
    };
    explicit FakeStockIconShell(std::map<SHSTOCKICONID, Icon> icons) : icons_(std::move(icons)) {
        g_pStockIconShell.store(this);
    }
    ~FakeStockIconShell() override { g_pStockIconShell.store(nullptr); }

    HRESULT GetStockIconInfo(SHSTOCKICONID id, UINT, SHSTOCKICONINFO* info) override {
        auto icon = icons_.find(id);
        if (icon == icons_.end()) return E_INVALIDARG;
        std::wcsncpy(info->szPath, icon->second.path, MAX_PATH - 1);
        info->iIcon = icon->second.index;
        return S_OK;
    }

private:
    std::map<SHSTOCKICONID, Icon> icons_;
};

}  // namespace WexoTest
