// The pool of shared records, maps (arrays of 32 records) and tables behind the built-in scheme
// tables, built from constant descriptors: no two records or maps of the pool are equal, rows
// and nested arrays are copies of map holders, and everything is released in the reverse order
// of construction.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <variant>
#include <vector>

#include "platform/export.h"
#include "themes/schemes/theme_palette.h"
#include "themes/tables/theme_props.h"

namespace Framework::Theme {

// One record: its kind, its ControlProps_ members, borderBottom for tabs and tab strips, and
// the ids of its nested maps in member order.
struct PoolRecord {
    RecordKind kind;
    ControlProps_ props;
    ARGB borderBottom;
    std::array<uint16_t, 2> maps;
};

struct PoolMap {
    std::array<uint16_t, kStateCount> records;
};

struct PoolTable {
    BuiltInScheme scheme;
    std::array<uint16_t, kRowCount> maps;
};

// The records and maps ids below recordEnd and mapEnd exist once the block has been built.
struct PoolBlock {
    BuiltInScheme scheme;
    uint16_t recordEnd;
    uint16_t mapEnd;
};

// Construction order: a record after its nested maps, a map after its records, a table last.
struct PoolStep {
    enum Kind : uint8_t { Record, Map, Table } kind;
    uint16_t index;
};

WEXO_EXPORT std::span<const PoolRecord> PoolRecords() noexcept;
WEXO_EXPORT std::span<const PoolMap> PoolMaps() noexcept;
WEXO_EXPORT std::span<const PoolTable> PoolTables() noexcept;
WEXO_EXPORT std::span<const PoolBlock> PoolBlocks() noexcept;
WEXO_EXPORT std::span<const PoolStep> PoolSteps() noexcept;

using TabArray = std::array<std::shared_ptr<TabProps_>, kStateCount>;
using MapHolder = std::variant<PropsArray, TabArray>;

class WEXO_EXPORT SchemePool {
public:
    // Builds the first `blocks` blocks (at most PoolBlocks().size()).
    explicit SchemePool(size_t blocks);
    ~SchemePool();
    SchemePool(const SchemePool&) = delete;
    SchemePool& operator=(const SchemePool&) = delete;

    size_t BlockCount() const noexcept { return tables_.size(); }
    size_t RecordCount() const noexcept { return records_.size(); }
    size_t MapCount() const noexcept { return maps_.size(); }
    const ThemeProps& Table(size_t block) const { return *tables_[block]; }
    const std::shared_ptr<ControlProps_>& Record(size_t id) const { return records_[id]; }
    const MapHolder& Map(size_t id) const { return maps_[id]; }

private:
    void Release() noexcept;

    std::vector<std::shared_ptr<ControlProps_>> records_;
    std::vector<MapHolder> maps_;
    std::vector<std::unique_ptr<ThemeProps>> tables_;
    size_t steps_ = 0;  // steps built, for the release in reverse
};

}  // namespace Framework::Theme
