/*
 * Keeps one sorted registry for each kind of resource and a separate map from module name to
 * handle. Registry entries hold only the module's name, and Get joins the two at lookup time, so
 * modules can be set, replaced or removed before or after their entries are registered. The
 * constructor fills in the shell's stock icons through the same Register call that callers use.
 * The free functions work on legacy texts alone and share no state with the collection.
 */
#include "themes/resources/legacy_resource_collection.h"

#include <algorithm>
#include <cwchar>

#include "platform/win/module.h"
#include "platform/win/stock_icon.h"

using WexoPlatform::WexoStringW;

namespace Framework::Internal {

ILegacyResourceCollection::~ILegacyResourceCollection() = default;

namespace {

WexoStringW Text(const wchar_t* text) { return text ? WexoStringW(text) : WexoStringW(); }

struct StockIcon {
    SHSTOCKICONID id;
    const wchar_t* name;
};
constexpr StockIcon kStockIcons[] = {
    {SIID_WARNING, L"StockIcon::Warning"},
    {SIID_ERROR, L"StockIcon::Error"},
    {SIID_INFO, L"StockIcon::Info"},
    {SIID_HELP, L"StockIcon::Help"},
};

// wcscmp stops at the first NUL, so the lengths are compared too: "wkspIcon" followed by a NUL and
// "x" has length 10, not 8, and is refused.
bool SameText(const WexoStringW& text, const wchar_t* expected) {
    return std::wcscmp(text.GetString(), expected) == 0 &&
           static_cast<size_t>(text.GetLength()) == std::wcslen(expected);
}

}  // namespace

LegacyResourceCollection::LegacyResourceCollection() {
    for (const StockIcon& stock : kStockIcons) {
        SHSTOCKICONINFO info{};
        info.cbSize = sizeof info;
        // A stock icon the shell does not describe is left unregistered, so looking it up finds
        // nothing.
        if (FAILED(SHGetStockIconInfo(stock.id, 0, &info))) continue;
        // The length is bounded by the buffer, so a path without a terminator is not read past its
        // end.
        const WexoStringW path(info.szPath,
                               static_cast<std::int32_t>(wcsnlen(info.szPath, MAX_PATH)));
        ModuleEntry& entry = modules_[path];
        // Two icons from one file share a single load and end with a count of 2. A path that
        // failed to open is tried again for the next icon that names it.
        if (!entry.module) {
            entry.module = LoadLibraryW(path.GetString());
            entry.loadCount = 0;
        }
        entry.loadCount = entry.loadCount.value_or(0) + 1;
        // The shell reports a resource id as a negative index, so the sign is flipped: -3 becomes
        // id 3, and 7 becomes 0xFFFFFFF9. Subtracting as unsigned is defined for the lowest int as
        // well.
        const LegacyResourceEntry icon{stock.name, 0u - static_cast<std::uint32_t>(info.iIcon), {}};
        // The module name must be the same path that keys modules_, or Get would not find the
        // handle.
        Register(path.GetString(), &icon, 1, Icon);
    }
}

// The modules stay loaded: icons handed out may still be drawn from them.
LegacyResourceCollection::~LegacyResourceCollection() = default;

std::vector<LegacyResourceCollection::RegistryEntry>* LegacyResourceCollection::Registry(
    std::uint32_t kind) {
    switch (kind) {
        case Icon:
            return &registries_.icons;
        case Cursor:
            return &registries_.cursors;
        case String:
            return &registries_.strings;
        default:
            return nullptr;
    }
}

std::optional<Resources::ResourceID> LegacyResourceCollection::Get(const WexoStringW& name,
                                                                   std::uint32_t kind) {
    const std::vector<RegistryEntry>* registry = Registry(kind);
    if (!registry) return std::nullopt;
    const RegistryEntry* entry = FindFirstByKey(
        *registry, name, [](const RegistryEntry& e) -> const WexoStringW& { return e.name; });
    if (!entry) return std::nullopt;
    Resources::ResourceID found;
    if (entry->id != 0) {
        found.id = entry->id;
        if (!entry->module.IsEmpty()) {
            // Uses find, not operator[], so that looking up an unknown module does not add an
            // empty entry for it.
            auto module = modules_.find(entry->module);
            found.module = module == modules_.end() ? nullptr : module->second.module;
        }
    } else if (SameText(entry->module, L"wkspIcon")) {
        found.source = entry->source;
    }
    return found;
}

void LegacyResourceCollection::Register(const wchar_t* moduleName,
                                        const LegacyResourceEntry* entries, std::uint32_t count,
                                        std::uint32_t kind) {
    std::vector<RegistryEntry>* registry = Registry(kind);
    if (!registry) return;
    const WexoStringW module = Text(moduleName);
    // The count is compared as signed, so 0x80000000 or more turns negative and adds nothing.
    for (std::int32_t i = 0; i < static_cast<std::int32_t>(count); ++i)
        registry->push_back({Text(entries[i].name), entries[i].id, module, entries[i].source});
    // Stable, so the first registration of a name is the one found.
    std::stable_sort(registry->begin(), registry->end(),
                     [](const RegistryEntry& a, const RegistryEntry& b) {
                         return CompareResourceKeys(a.name, b.name) < 0;
                     });
}

void LegacyResourceCollection::SetModule(const wchar_t* moduleName, HMODULE module) {
    // A handle already stored under this name is overwritten without being released.
    ModuleEntry& entry = modules_[Text(moduleName)];
    entry.module = module;
    // The caller opened this module, so no load count is kept for it.
    entry.loadCount.reset();
}

void LegacyResourceCollection::RemoveModule(const wchar_t* moduleName) {
    // Entries registered under the module stay; Get returns their ids with a null handle until the
    // name is set again.
    modules_.erase(Text(moduleName));
}

bool ExtractLegacyStringPart(const WexoStringW& text, const wchar_t* tag, WexoStringW& result) {
    // Emptied before text is read, so the two arguments must not be the same object.
    result.Empty();
    const std::wstring_view all(text.GetString(), static_cast<size_t>(text.GetLength()));
    if (all.empty()) return false;
    const std::wstring_view wanted(tag ? tag : L"");

    // The pieces of the text between runs of the separator, leading ones skipped.
    auto pieces = [all](wchar_t separator) {
        std::vector<std::wstring_view> out;
        for (size_t i = 0; i < all.size();) {
            if (all[i] == separator) {
                ++i;
                continue;
            }
            // find gives npos for the last piece, which the minimum turns into the end of the
            // text.
            const size_t end = std::min(all.find(separator, i), all.size());
            out.push_back(all.substr(i, end - i));
            i = end;
        }
        return out;
    };
    auto set = [&result](std::wstring_view part) {
        result = WexoStringW(part.data(), static_cast<std::int32_t>(part.size()));
    };

    if (all.front() == L'\x0001') {
        for (std::wstring_view part : pieces(L'\x0001')) {
            // A part of three or more characters is named by its first two, a shorter one by all
            // it has. "CT=&Save" therefore answers to "CT", and the text starts after the third
            // character, whatever that is.
            if ((part.size() >= 3 ? part.substr(0, 2) : part) != wanted) continue;
            set(part.size() > 3 ? part.substr(3) : std::wstring_view());
            return true;
        }
        return false;
    }

    static const std::wstring_view kLines[3] = {L"LP", L"TT", L"CT"};
    std::vector<std::wstring_view> lines = pieces(L'\n');
    // Leaves exactly three slots: lines past the third are dropped and missing ones are empty.
    lines.resize(std::min<size_t>(lines.size(), 3));
    lines.resize(3);
    // The second line is tried before the first: "Label\nTip" gives "Tip" for "CT", while "Label"
    // alone falls through to "Label".
    if (lines[2].empty()) lines[2] = lines[1];
    if (lines[2].empty()) lines[2] = lines[0];
    for (int i = 0; i < 3; ++i) {
        if (wanted != kLines[i]) continue;
        set(lines[i]);
        return true;
    }
    return false;
}

void RemoveMnemonics(WexoStringW& text) {
    std::wstring kept;
    const wchar_t* chars = text.GetString();
    // "&&&x" becomes "&x": the first two make one ampersand, the third stands alone and is
    // dropped. The bound on i + 1 makes a trailing ampersand count as single.
    for (std::int32_t i = 0, n = text.GetLength(); i < n; ++i) {
        if (chars[i] != L'&') {
            kept += chars[i];
        } else if (i + 1 < n && chars[i + 1] == L'&') {
            kept += L'&';
            ++i;
        }
    }
    text = WexoStringW(kept.data(), static_cast<std::int32_t>(kept.size()));
}

const LegacyStringLoaderFunction& LegacyStringLoader() {
    // Ignores both arguments; one shared loader is built on the first call and returned by
    // reference afterwards.
    static const LegacyStringLoaderFunction loader = [](HMODULE, std::uint32_t) {
        return WexoStringW();
    };
    return loader;
}

}  // namespace Framework::Internal
