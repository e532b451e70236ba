/*
 * Turns a constant table of (64-bit id, ANSI module name, wide key) rows into a vector sorted by
 * signed id and then module, and searches it. Build fills the vector and must come before the
 * lookups, which find nothing in an empty one; a second Build discards the earlier rows. FindKey
 * relies on the sort for its binary search, while ModulesWithId walks the vector and inherits its
 * order.
 */
#include "themes/resources/resource_guid_map.h"

#include <algorithm>
#include <cstring>

#include "platform/win/codepage.h"
#include "themes/resources/resource_guids.h"

using WexoPlatform::WexoStringW;

namespace Framework::Internal {

namespace {

// Room for the table's rows with a margin, so the build never reallocates.
constexpr std::size_t kReservedRows = 22000;

WexoStringW FromAnsi(const char* text) {
    const int length = static_cast<int>(std::strlen(text));
    // MultiByteToWideChar treats a zero length as an error, so empty text returns before the call;
    // a failed conversion also ends as an empty string.
    if (length == 0) return {};
    std::wstring wide(static_cast<size_t>(length), L'\0');
    const int n = MultiByteToWideChar(CP_ACP, 0, text, length, wide.data(), length);
    return WexoStringW(wide.data(), n > 0 ? n : 0);
}

// The sort and the search share this order; if they differed, the binary search could miss rows
// that exist.
bool RowLess(const ResourceGuidMap::Row& a, std::int32_t id, const WexoStringW& module) {
    return a.id != id ? a.id < id : CompareResourceKeys(a.module, module) < 0;
}

}  // namespace

std::span<const ResourceGuidRow> ResourceGuidTable() { return Generated::kResourceGuidRows; }

void ResourceGuidMap::Build() { Build(ResourceGuidTable()); }

void ResourceGuidMap::Build(std::span<const ResourceGuidRow> rows) {
    rows_.clear();
    rows_.reserve(std::max(kReservedRows, rows.size()));
    for (const ResourceGuidRow& row : rows)
        rows_.push_back({static_cast<std::int32_t>(static_cast<std::uint32_t>(row.id)),
                         FromAnsi(row.module ? row.module : ""),
                         WexoStringW(row.key ? row.key : L"")});
    // Stable, so among equal (id, module) rows the table's first is the one found.
    std::stable_sort(rows_.begin(), rows_.end(),
                     [](const Row& a, const Row& b) { return RowLess(a, b.id, b.module); });
}

std::optional<WexoStringW> ResourceGuidMap::FindKey(std::uint32_t id,
                                                    const WexoStringW& module) const {
    const auto signedId = static_cast<std::int32_t>(id);
    auto it = std::partition_point(rows_.begin(), rows_.end(),
                                   [&](const Row& row) { return RowLess(row, signedId, module); });
    // The search stops at the first row not below (id, module), which may be a larger one: id 8
    // among rows 7 and 40 stops at 40 and is rejected here.
    if (it == rows_.end() || it->id != signedId || CompareResourceKeys(it->module, module) != 0)
        return std::nullopt;
    return it->key;
}

std::vector<WexoStringW> ResourceGuidMap::ModulesWithId(std::uint32_t id) const {
    std::vector<WexoStringW> modules;
    for (const Row& row : rows_)
        if (row.id == static_cast<std::int32_t>(id)) modules.push_back(row.module);
    return modules;
}

}  // namespace Framework::Internal
