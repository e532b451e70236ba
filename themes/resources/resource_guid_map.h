// The host's numeric string ids of its modules joined to the string keys that replaced them.
#pragma once

#include <optional>
#include <span>
#include <vector>

#include "themes/resources/resource_id.h"

namespace Framework::Internal {

// One row of the constant table: module names are ANSI text, keys usually GUIDs.
struct ResourceGuidRow {
    std::uint64_t id;
    const char* module;
    const wchar_t* key;
};

// The table compiled into the library.
WEXO_EXPORT std::span<const ResourceGuidRow> ResourceGuidTable();

class WEXO_EXPORT ResourceGuidMap {
public:
    struct Row {
        std::int32_t id;
        WexoPlatform::WexoStringW module;
        WexoPlatform::WexoStringW key;
    };

    // From the library's table, or from the given rows; ids keep their low 32 bits.
    void Build();
    void Build(std::span<const ResourceGuidRow> rows);

    // The key of the first row of the id (compared as signed) and module; may be empty.
    std::optional<WexoPlatform::WexoStringW> FindKey(std::uint32_t id,
                                                     const WexoPlatform::WexoStringW& module) const;
    // The modules of every row of the id, ascending, repeats kept; scans all rows.
    std::vector<WexoPlatform::WexoStringW> ModulesWithId(std::uint32_t id) const;

    const std::vector<Row>& Rows() const { return rows_; }

private:
    std::vector<Row> rows_;  // by id, then module
};

}  // namespace Framework::Internal
