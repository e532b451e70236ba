/*
 * Answers requests for strings, icons and cursors by asking several sources in turn and taking the
 * first hit, with the legacy registry last. Numeric ids of host modules go through the GUID map to
 * a string key, and fallback candidates are tested by fetching their text through the same string
 * path. Callers get the service from GetResources, which hands out an installed override or else
 * one shared built-in instance. The host name is process-wide and read anew during a fallback
 * lookup, so it can be set after the service is built.
 */
#include "themes/resources/resources.h"

#include "themes/resources/string_resource_collection.h"

using WexoPlatform::WexoStringW;

std::atomic<Framework::Internal::IResources*> g_pResourcesOverride{nullptr};

namespace Framework::Internal {

IResources::~IResources() = default;

WexoStringW& HostApplicationName() {
    static WexoStringW name;
    return name;
}

namespace {

// The host modules whose texts a host application prefers, by the host's name.
std::vector<const wchar_t*> PreferredModules() {
    // Case is ignored but the whole name must match, so a trailing space fits no entry and gives
    // an empty list.
    const WexoStringW& host = HostApplicationName();
    if (host.CompareNoCase(L"Inkvale") == 0) return {L"Skiv", L"Mervane", L"MervaneIntl"};
    if (host.CompareNoCase(L"Basko Pixmor") == 0) return {L"Pixmr"};
    if (host.CompareNoCase(L"Basko Tekvo") == 0) return {L"Tekvo", L"Mervane", L"MervaneIntl"};
    return {};
}

}  // namespace

// The default path's string stays alive until the delegated constructor returns, so the raw
// pointer is good throughout construction.
ResourcesImpl::ResourcesImpl()
    : ResourcesImpl(DefaultIconLibraryPath().GetString(), ResourceGuidTable()) {}

ResourcesImpl::ResourcesImpl(const wchar_t* iconLibraryPath,
                             std::span<const ResourceGuidRow> guidRows)
    : strings_(std::make_unique<StringResourceCollection>()),
      icons_(std::make_unique<IconResourceCollection>(iconLibraryPath)),
      platformIcons_(LoadPlatformIconResourceCollection()),
      cursors_(std::make_unique<CursorResourceCollection>(iconLibraryPath)) {
    guidMap_.Build(guidRows);
    legacy_ = std::make_unique<LegacyResourceCollection>();
}

ResourcesImpl::~ResourcesImpl() = default;

WexoStringW ResourcesImpl::GetString(const WexoStringW& key, std::uint32_t kind) {
    // Any value from the tables ends the search, even an empty text; the registry is asked only
    // when they return none.
    if (std::optional<WexoStringW> text = strings_->Get(key, kind)) return *text;
    const std::optional<Resources::ResourceID> legacy =
        legacy_->Get(key, LegacyResourceKind::String);
    if (!legacy) return {};
    // A legacy resource is one text that holds its parts behind tags, so a single load serves
    // every kind and the switch cuts out the wanted part.
    const WexoStringW text = LegacyStringLoader()(legacy->module, legacy->id);
    if (text.IsEmpty()) return text;
    WexoStringW part;
    switch (kind) {
        case Caption:
            if (ExtractLegacyStringPart(text, L"CT", part); part.IsEmpty())
                ExtractLegacyStringPart(text, L"TT", part);
            return part;
        case TooltipHeader:
            ExtractLegacyStringPart(text, L"TH", part);
            return part;
        case TooltipBody:
            // The caption stands in for the body only when the extraction returns true and yet
            // leaves the part empty; a false result returns at once.
            if (!ExtractLegacyStringPart(text, L"TT", part) || !part.IsEmpty()) return part;
            // Only this borrowed caption loses its mnemonics; the Caption case returns its part
            // untouched.
            if (ExtractLegacyStringPart(text, L"CT", part); !part.IsEmpty()) RemoveMnemonics(part);
            return part;
        default:
            return text;
    }
}

// Library icons come first and stock icons second, so a legacy entry cannot replace either under
// the same name.
Resources::ResourceID ResourcesImpl::GetIcon(const WexoStringW& name) {
    if (auto found = icons_->Get(name)) return std::move(*found);
    if (auto found = platformIcons_->Get(name)) return std::move(*found);
    if (auto found = legacy_->Get(name, LegacyResourceKind::Icon)) return std::move(*found);
    return {};
}

Resources::ResourceID ResourcesImpl::GetCursor(const WexoStringW& name) {
    if (auto found = cursors_->Get(name)) return std::move(*found);
    if (auto found = legacy_->Get(name, LegacyResourceKind::Cursor)) return std::move(*found);
    return {};
}

WexoStringW ResourcesImpl::Tagged(const WexoStringW& key, bool headerFirst) {
    if (key.IsEmpty()) return {};
    WexoStringW text = GetString(key, Whole);
    // A whole text leaves here, before the backslash step below; the parts are fetched only
    // without one.
    if (!text.IsEmpty()) return text;
    const WexoStringW caption = GetString(key, Caption);
    const WexoStringW body = GetString(key, TooltipBody);
    const WexoStringW header = GetString(key, TooltipHeader);
    auto append = [&text](const wchar_t* tag, const WexoStringW& part) {
        if (part.IsEmpty()) return;
        text.Append(L"\x0001", 1);
        // The length 3 fits the tags passed below, such as "CT="; a longer tag would be cut.
        text.Append(tag, 3);
        text.Append(part.GetString(), part.GetLength());
    };
    append(L"CT=", caption);
    if (headerFirst) {
        append(L"TH=", header);
        append(L"TT=", body);
    } else {
        append(L"TT=", body);
        append(L"TH=", header);
    }
    text.Replace(L"\\\\", L"\\");
    return text;
}

WexoStringW ResourcesImpl::GetTaggedString(const WexoStringW& key) { return Tagged(key, false); }

WexoStringW ResourcesImpl::GetTaggedStringHeaderFirst(const WexoStringW& key) {
    return Tagged(key, true);
}

WexoStringW ResourcesImpl::GetLegacyStringKey(WexoStringW moduleName, std::uint32_t id) {
    // An exact match settles the call even when its key is empty.
    if (std::optional<WexoStringW> key = guidMap_.FindKey(id, moduleName)) return *key;
    const std::vector<WexoStringW> candidates = guidMap_.ModulesWithId(id);
    if (candidates.empty()) return {};
    const std::vector<const wchar_t*> preferred = PreferredModules();
    for (const WexoStringW& candidate : candidates) {
        // Candidates are walked in map order, so the order of the preferred list carries no
        // weight: with Skiv and Mervane both present, Mervane is tried first. Module names must
        // match exactly here, unlike the host name.
        if (std::none_of(preferred.begin(), preferred.end(),
                         [&](const wchar_t* name) { return candidate == name; }))
            continue;
        const WexoStringW key = guidMap_.FindKey(id, candidate).value_or(WexoStringW());
        if (!key.IsEmpty() && !GetTaggedString(key).IsEmpty()) return key;
    }
    for (const WexoStringW& candidate : candidates) {
        const WexoStringW key = guidMap_.FindKey(id, candidate).value_or(WexoStringW());
        // An empty key needs no check of its own, since GetTaggedString returns empty text for it.
        if (!GetTaggedString(key).IsEmpty()) return key;
    }
    return {};
}

void ResourcesImpl::RegisterLegacyModule(const wchar_t* moduleName, HMODULE module) {
    legacy_->SetModule(moduleName, module);
}

void ResourcesImpl::UnregisterLegacyModule(const wchar_t* moduleName) {
    legacy_->RemoveModule(moduleName);
}

void ResourcesImpl::RegisterLegacyResources(const wchar_t* moduleName,
                                            const LegacyResourceEntry* entries, std::uint32_t count,
                                            std::uint32_t kind) {
    legacy_->Register(moduleName, entries, count, kind);
}

IResources& GetResources() {
    // Read on each call, so an override installed after the built-in service was built takes
    // effect from the next call; references handed out earlier still point at the earlier service.
    if (IResources* service = g_pResourcesOverride.load(std::memory_order_acquire)) return *service;
    // A local static is initialized once, even when several threads arrive together.
    static ResourcesImpl resources;
    return resources;
}

}  // namespace Framework::Internal

namespace Framework::Resources {

WexoStringW GetString(const WexoStringW& key) {
    return Internal::GetResources().GetString(key, Internal::Whole);
}

}  // namespace Framework::Resources
