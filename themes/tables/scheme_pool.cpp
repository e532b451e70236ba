/*
 * Replays a constant list of steps to build shared records, 32-slot arrays of pointers to them,
 * and the tables whose rows are copies of those arrays. Ids in the descriptors are positions in
 * the vectors being filled, so a step may refer only to what earlier steps have built. The count
 * of finished steps drives the release, which walks the same list backwards, both on destruction
 * and when building fails part way.
 */
#include "themes/tables/scheme_pool.h"

#include <stdexcept>

#include "themes/data/theme_data.h"

namespace Framework::Theme {

std::span<const PoolRecord> PoolRecords() noexcept { return Generated::kPoolRecords; }
std::span<const PoolMap> PoolMaps() noexcept { return Generated::kPoolMaps; }
std::span<const PoolTable> PoolTables() noexcept { return Generated::kPoolTables; }
std::span<const PoolBlock> PoolBlocks() noexcept { return Generated::kPoolBlocks; }
std::span<const PoolStep> PoolSteps() noexcept { return Generated::kPoolSteps; }

namespace {

// A record of its own kind in a pointer of the base, with a separate control block and the
// kind's deleter; nested arrays are copies of their map holders (one reference per element).
template <typename Kind>
std::shared_ptr<ControlProps_> BuildRecord(const PoolRecord& d,
                                           const std::vector<MapHolder>& maps) {
    auto record = std::make_unique<Kind>();
    static_cast<ControlProps_&>(*record) = d.props;
    // maps is indexed unchecked, so the nested map must already be built; std::get throws if that
    // map holds tabs.
    const auto controls = [&](size_t i) { return std::get<PropsArray>(maps[d.maps[i]]); };
    if constexpr (std::is_same_v<Kind, FrameProps_>) {
        record->frameButton = controls(0);
    } else if constexpr (std::is_same_v<Kind, TabProps_>) {
        record->closeButton = controls(0);
        record->borderBottom = d.borderBottom;
    } else if constexpr (std::is_same_v<Kind, TabStripProps_>) {
        record->captionBar = controls(0);
        record->tabs = std::get<TabArray>(maps[d.maps[1]]);
        record->borderBottom = d.borderBottom;
    } else if constexpr (std::is_same_v<Kind, ListHeaderItemProps_>) {
        record->collapseButton = controls(0);
        record->item = controls(1);
    }
    // The constructor deletes the record itself when its control block cannot be made.
    return std::shared_ptr<ControlProps_>(record.release(), RecordDeleter<Kind>{});
}

std::shared_ptr<ControlProps_> BuildRecord(const PoolRecord& d,
                                           const std::vector<MapHolder>& maps) {
    switch (d.kind) {
        case RecordKind::Control:
            return BuildRecord<ControlProps_>(d, maps);
        case RecordKind::Frame:
            return BuildRecord<FrameProps_>(d, maps);
        case RecordKind::Tab:
            return BuildRecord<TabProps_>(d, maps);
        case RecordKind::TabStrip:
            return BuildRecord<TabStripProps_>(d, maps);
        case RecordKind::ListHeaderItem:
            return BuildRecord<ListHeaderItemProps_>(d, maps);
        case RecordKind::Unknown:
            break;
    }
    throw std::logic_error("pool record of no kind");
}

MapHolder BuildMap(const PoolMap& d, const std::vector<std::shared_ptr<ControlProps_>>& records) {
    // The first record settles the type of the whole array. The cast below is unchecked, so if
    // slot 0 is a tab, the other 31 must be tabs too.
    if (KindOf(records[d.records[0]]) == RecordKind::Tab) {
        TabArray tabs;
        for (size_t s = 0; s < kStateCount; ++s)
            tabs[s] = std::static_pointer_cast<TabProps_>(records[d.records[s]]);
        return tabs;
    }
    PropsArray slots;
    for (size_t s = 0; s < kStateCount; ++s) slots[s] = records[d.records[s]];
    return slots;
}

template <typename Array>
void ReleaseBackwards(Array& slots) noexcept {
    for (size_t s = slots.size(); s-- > 0;) slots[s].reset();
}

}  // namespace

SchemePool::SchemePool(size_t blocks) {
    if (blocks > PoolBlocks().size()) throw std::out_of_range("more scheme blocks than exist");
    // Without this return, blocks - 1 would wrap and index far past the last block.
    if (blocks == 0) return;
    const PoolBlock& last = PoolBlocks()[blocks - 1];
    // recordEnd and mapEnd run on from block to block, so the last block's values are the totals
    // for the whole pool.
    records_.reserve(last.recordEnd);
    maps_.reserve(last.mapEnd);
    tables_.reserve(blocks);
    try {
        for (const PoolStep& step : PoolSteps()) {
            // A table closes its block, so this stops before the first step of the next one.
            if (tables_.size() == blocks) break;
            switch (step.kind) {
                case PoolStep::Record:
                    records_.push_back(BuildRecord(PoolRecords()[step.index], maps_));
                    break;
                case PoolStep::Map:
                    maps_.push_back(BuildMap(PoolMaps()[step.index], records_));
                    break;
                case PoolStep::Table: {
                    auto table = std::make_unique<ThemeProps>();
                    const PoolTable& d = PoolTables()[step.index];
                    for (size_t row = 0; row < kRowCount; ++row)
                        table->cells[row] = std::get<PropsArray>(maps_[d.maps[row]]);
                    tables_.push_back(std::move(table));
                    break;
                }
            }
            // Counted only once the step is complete, so Release does not try to undo a step that
            // threw.
            ++steps_;
        }
    } catch (...) {
        // The destructor does not run for an object whose constructor throws, so the steps done so
        // far are undone here.
        Release();
        throw;
    }
}

// Holders release in the reverse order they were made, so every copy lets go before the holder
// that owns the first reference, and each record is freed by its own holder.
SchemePool::~SchemePool() { Release(); }

// Destroying the members alone would drop the tables, then the maps, then the records; walking the
// steps backwards interleaves the three as they were built. Each counter starts at its vector's
// size and steps down to the matching element.
void SchemePool::Release() noexcept {
    size_t record = records_.size(), map = maps_.size(), table = tables_.size();
    for (size_t i = steps_; i-- > 0;) {
        switch (PoolSteps()[i].kind) {
            case PoolStep::Record:
                records_[--record].reset();
                break;
            case PoolStep::Map:
                std::visit([](auto& slots) { ReleaseBackwards(slots); }, maps_[--map]);
                break;
            case PoolStep::Table: {
                ThemeProps& t = *tables_[--table];
                for (size_t row = kRowCount; row-- > 0;) ReleaseBackwards(t.cells[row]);
                break;
            }
        }
    }
    // A second call then finds nothing to undo.
    steps_ = 0;
}

}  // namespace Framework::Theme
