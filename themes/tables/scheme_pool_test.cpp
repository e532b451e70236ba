/*
 * Checks the pool from two sides: the constant descriptors, by walking ids and counting what each
 * table reaches, and the built objects, by comparing pointers, use counts and values. The expected
 * numbers are fixed in the tests and tie together, since the records a table reaches are those its
 * own block adds plus those taken from earlier blocks. Later tests cover lifetime, with weak
 * pointers and, under the address sanitizer, a log of frees that shows the release order. The last
 * two compare the built-in tables with the style table.
 */
#include "themes/tables/scheme_pool.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <map>
#include <set>
#include <span>
#include <string>
#include <vector>

#include "tests/table_test_walk.h"
#include "themes/tables/scheme_tables.h"
#include "themes/xaml/theme_style_table.h"

namespace Framework::Theme {
namespace {

using S = BuiltInScheme;
using R = ThemeRow;
using P = ThemePart;

// A missing scheme is recorded as a failure and answered with block 0, so the calling test still
// has a valid index to go on with.
size_t BlockOf(BuiltInScheme scheme) {
    for (size_t b = 0; b < PoolTables().size(); ++b)
        if (PoolTables()[b].scheme == scheme) return b;
    ADD_FAILURE() << "no block for " << SchemeName(scheme);
    return 0;
}

// The records and maps a table reaches.
void Reach(size_t map, std::set<size_t>& records, std::set<size_t>& maps) {
    // A map or record already in its set has been followed before, so the walk stops there. The
    // caller passes the same two sets for all rows of a table, which makes their sizes counts of
    // distinct ids.
    if (!maps.insert(map).second) return;
    for (uint16_t id : PoolMaps()[map].records) {
        if (!records.insert(id).second) continue;
        const PoolRecord& r = PoolRecords()[id];
        // How many entries of maps are in use for the kind; this has to match the ids BuildRecord
        // reads. The array has two entries whatever the kind, so following the unused ones would
        // count maps the record does not hold.
        const size_t nested = r.kind == RecordKind::Control                              ? 0
                              : r.kind == RecordKind::Frame || r.kind == RecordKind::Tab ? 1
                                                                                         : 2;
        for (size_t i = 0; i < nested; ++i) Reach(r.maps[i], records, maps);
    }
}

// Works on the descriptors alone, without building a pool. The cases stand in block order, because
// what counts as earlier depends on it. For the second case, 61 + 10 + 23 + 7 + 1 = 102 records
// are its own and 30 are earlier, which gives the 132 that the next test expects its table to
// reach.
TEST(SchemePool, BlockCounts) {
    const struct {
        BuiltInScheme scheme;
        std::map<RecordKind, int> records;
        int rowMaps, nestedMaps, rowsOnEarlierMaps, earlierRecords, earlierMaps;
    } cases[] = {
        {S::Scheme_09_LightestestGrey,
         {{RecordKind::Control, 76},
          {RecordKind::Frame, 12},
          {RecordKind::Tab, 25},
          {RecordKind::TabStrip, 7},
          {RecordKind::ListHeaderItem, 1}},
         36,
         19,
         0,
         0,
         0},
        {S::Scheme_06_Pink,
         {{RecordKind::Control, 61},
          {RecordKind::Frame, 10},
          {RecordKind::Tab, 23},
          {RecordKind::TabStrip, 7},
          {RecordKind::ListHeaderItem, 1}},
         33,
         14,
         8,
         30,
         9},
        {S::Scheme_03_DarkGrey,
         {{RecordKind::Control, 73},
          {RecordKind::Frame, 11},
          {RecordKind::Tab, 26},
          {RecordKind::TabStrip, 7},
          {RecordKind::ListHeaderItem, 1}},
         34,
         19,
         7,
         11,
         3},
        {S::Scheme_04_Black,
         {{RecordKind::Control, 42},
          {RecordKind::Frame, 11},
          {RecordKind::Tab, 20},
          {RecordKind::TabStrip, 7},
          {RecordKind::ListHeaderItem, 1}},
         28,
         14,
         13,
         51,
         14},
        {S::Scheme_01_LightestGrey,
         {{RecordKind::Control, 27},
          {RecordKind::Frame, 10},
          {RecordKind::Tab, 19},
          {RecordKind::TabStrip, 7},
          {RecordKind::ListHeaderItem, 1}},
         22,
         13,
         20,
         68,
         21},
        {S::Scheme_02_MediumGrey,
         {{RecordKind::Control, 24},
          {RecordKind::Frame, 5},
          {RecordKind::Tab, 18},
          {RecordKind::TabStrip, 7},
          {RecordKind::ListHeaderItem, 1}},
         19,
         11,
         25,
         77,
         26},
        {S::Scheme_05_Green,
         {{RecordKind::Control, 39},
          {RecordKind::Frame, 10},
          {RecordKind::Tab, 22},
          {RecordKind::TabStrip, 7},
          {RecordKind::ListHeaderItem, 1}},
         25,
         13,
         16,
         49,
         18},
    };
    ASSERT_EQ(PoolBlocks().size(), std::size(cases));
    for (size_t b = 0; b < std::size(cases); ++b) {
        const auto& c = cases[b];
        SCOPED_TRACE(SchemeName(c.scheme));
        const PoolBlock& block = PoolBlocks()[b];
        EXPECT_EQ(block.scheme, c.scheme);
        // Block ends are running totals, so a block's own ids start where the previous block
        // ended, and at 0 for the first block.
        const size_t firstRecord = b ? PoolBlocks()[b - 1].recordEnd : 0;
        const size_t firstMap = b ? PoolBlocks()[b - 1].mapEnd : 0;

        std::map<RecordKind, int> kinds;
        // Only kinds that occur get an entry, so the comparison below also fails on a kind the
        // case does not list.
        for (size_t id = firstRecord; id < block.recordEnd; ++id) ++kinds[PoolRecords()[id].kind];
        EXPECT_EQ(kinds, c.records);

        const PoolTable& table = PoolTables()[b];
        std::set<size_t> rowMaps, records, maps;
        int rowsOnEarlier = 0;
        for (uint16_t map : table.maps) {
            rowMaps.insert(map);
            // Counts rows, while rowMaps counts distinct maps. In the second case 8 rows rest on
            // earlier maps, but only 3 of the table's 36 distinct row maps are earlier, as 33 are
            // its own.
            rowsOnEarlier += map < firstMap;
            Reach(map, records, maps);
        }
        int ownRowMaps = 0;
        for (size_t map : rowMaps) ownRowMaps += map >= firstMap;
        EXPECT_EQ(ownRowMaps, c.rowMaps);
        // What is left of the block's maps once its row maps are taken out: 55 - 36 = 19 for the
        // first block. A map that serves both as a row and inside a record counts as a row map.
        EXPECT_EQ(static_cast<int>(block.mapEnd - firstMap) - ownRowMaps, c.nestedMaps);
        EXPECT_EQ(rowsOnEarlier, c.rowsOnEarlierMaps);
        int earlierRecords = 0, earlierMaps = 0;
        for (size_t id : records) earlierRecords += id < firstRecord;
        for (size_t id : maps) earlierMaps += id < firstMap;
        EXPECT_EQ(earlierRecords, c.earlierRecords);
        EXPECT_EQ(earlierMaps, c.earlierMaps);
        // A block defines exactly what its table reaches and no earlier block defined.
        EXPECT_EQ(records.size() - earlierRecords, block.recordEnd - firstRecord);
        EXPECT_EQ(maps.size() - earlierMaps, block.mapEnd - firstMap);
    }
}

// What each table reaches, and what the four blocks built last take over from the blocks before.
TEST(SchemePool, ReachAndReuse) {
    const struct {
        BuiltInScheme scheme;
        size_t records, maps;
        std::map<BuiltInScheme, int> earlierRecords;  // by the block that built them
    } cases[] = {
        {S::Scheme_09_LightestestGrey, 121, 55, {}},
        {S::Scheme_06_Pink, 132, 56, {{S::Scheme_09_LightestestGrey, 30}}},
        {S::Scheme_03_DarkGrey, 129, 56, {{S::Scheme_09_LightestestGrey, 11}}},
        {S::Scheme_04_Black,
         132,
         56,
         {{S::Scheme_09_LightestestGrey, 11}, {S::Scheme_03_DarkGrey, 40}}},
        {S::Scheme_01_LightestGrey,
         132,
         56,
         {{S::Scheme_09_LightestestGrey, 35}, {S::Scheme_06_Pink, 33}}},
        {S::Scheme_02_MediumGrey,
         132,
         56,
         {{S::Scheme_09_LightestestGrey, 36},
          {S::Scheme_06_Pink, 33},
          {S::Scheme_01_LightestGrey, 8}}},
        {S::Scheme_05_Green,
         128,
         56,
         {{S::Scheme_09_LightestestGrey, 28}, {S::Scheme_06_Pink, 21}}},
    };
    ASSERT_EQ(PoolBlocks().size(), std::size(cases));
    // Finds the first block whose recordEnd lies beyond the id. With the first block ending at
    // 121, id 120 belongs to it and id 121 to the second. The loop has no bound of its own, so the
    // id must be below the last block's recordEnd.
    const auto blockOfRecord = [](size_t id) {
        size_t b = 0;
        while (PoolBlocks()[b].recordEnd <= id) ++b;
        return PoolBlocks()[b].scheme;
    };
    // The ends of the third block, hence the totals of the first three: 121 + 102 + 118 = 341
    // records and 55 + 47 + 53 = 155 maps.
    const size_t firstThreeRecords = PoolBlocks()[2].recordEnd;
    const size_t firstThreeMaps = PoolBlocks()[2].mapEnd;
    std::set<size_t> lastFourRecords, lastFourMaps;
    for (size_t b = 0; b < std::size(cases); ++b) {
        const auto& c = cases[b];
        SCOPED_TRACE(SchemeName(c.scheme));
        ASSERT_EQ(PoolTables()[b].scheme, c.scheme);
        const auto& rows = PoolTables()[b].maps;
        // Each table uses 36 distinct row maps, wherever they were built; the rows that share a
        // map collapse in the set.
        EXPECT_EQ(std::set<uint16_t>(rows.begin(), rows.end()).size(), 36u);
        std::set<size_t> records, maps;
        for (uint16_t map : rows) Reach(map, records, maps);
        EXPECT_EQ(records.size(), c.records);
        EXPECT_EQ(maps.size(), c.maps);
        const size_t first = b ? PoolBlocks()[b - 1].recordEnd : 0;
        std::map<BuiltInScheme, int> earlier;
        // Only ids from before this block are sorted by origin; its own records are left out of
        // the comparison.
        for (size_t id : records)
            if (id < first) ++earlier[blockOfRecord(id)];
        EXPECT_EQ(earlier, c.earlierRecords);
        if (b >= 3) {
            lastFourRecords.insert(records.begin(), records.end());
            lastFourMaps.insert(maps.begin(), maps.end());
        }
    }
    // The union of four tables, not the sum of their counts: the last four blocks add 81 + 64 + 55
    // + 79 = 279 records, and the 112 reused ones checked next make up the rest.
    EXPECT_EQ(lastFourRecords.size(), 391u);
    std::map<RecordKind, int> reused;
    for (size_t id : lastFourRecords)
        if (id < firstThreeRecords) ++reused[PoolRecords()[id].kind];
    EXPECT_EQ(reused,
              (std::map<RecordKind, int>{
                  {RecordKind::Control, 96}, {RecordKind::Frame, 2}, {RecordKind::Tab, 14}}));
    EXPECT_EQ(std::count_if(lastFourMaps.begin(), lastFourMaps.end(),
                            [&](size_t id) { return id < firstThreeMaps; }),
              32);

    std::map<RecordKind, int> kinds;
    for (const PoolRecord& r : PoolRecords()) ++kinds[r.kind];
    // Totals over all seven blocks. They add up to 342 + 69 + 153 + 49 + 7 = 620, the record count
    // the built pool must report below.
    EXPECT_EQ(kinds, (std::map<RecordKind, int>{{RecordKind::Control, 342},
                                                {RecordKind::Frame, 69},
                                                {RecordKind::Tab, 153},
                                                {RecordKind::TabStrip, 49},
                                                {RecordKind::ListHeaderItem, 7}}));
    EXPECT_EQ(BuiltInSchemePool().RecordCount(), 620u);
    EXPECT_EQ(BuiltInSchemePool().MapCount(), 300u);
}

using Checked = std::set<std::pair<const ControlProps_*, RecordKind>>;

// Checks a slot, and the arrays of a record met first at this kind.
void CheckTree(const std::shared_ptr<ControlProps_>& record, RecordKind expected,
               const std::string& where, Checked& checked) {
    // A failed assertion here leaves only this call; the loops of the callers go on to the next
    // slot.
    ASSERT_NE(record, nullptr) << where;
    ASSERT_EQ(KindOf(record), expected) << where;
    // The least a reachable record can have: its own holder in the pool, a slot of a map holder,
    // and a slot of the copy in a table row or in another record.
    ASSERT_GE(record.use_count(), 3) << where;
    // Shared records are met many times, so their nested arrays are walked only on the first
    // visit. The checks above still run for every slot that points to the record.
    if (!checked.emplace(record.get(), expected).second) return;
    for (ThemePart part : PartsOf(expected))
        for (uint8_t s = 0; s < kStateCount; ++s)
            CheckTree(
                Step(record, {part, s}), ElementKind(part),
                where + "/" + std::to_string(static_cast<int>(part)) + "." + std::to_string(s),
                checked);
}

// Walks down from the rows of every table into the nested arrays.
TEST(SchemePool, EverySlotHoldsARecordOfItsKind) {
    const SchemePool pool(PoolBlocks().size());
    Checked checked;
    for (size_t b = 0; b < pool.BlockCount(); ++b)
        for (size_t row = 0; row < kRowCount; ++row)
            for (size_t s = 0; s < kStateCount; ++s)
                CheckTree(pool.Table(b)(ThemeRow(row), s), RowKind(ThemeRow(row)),
                          std::string(SchemeName(PoolTables()[b].scheme)) + " " +
                              RowName(ThemeRow(row)) + "." + std::to_string(s),
                          checked);
    // A record can enter the set only under its actual kind, so the set has one entry per record
    // reached. Equal sizes therefore mean that no record of the pool is out of reach of the
    // tables.
    EXPECT_EQ(checked.size(), pool.RecordCount());
}

// Maps are compared by the pointers in their slots and records by their values. The two halves
// support each other: pointers are enough to tell maps apart because no two records have equal
// contents.
TEST(SchemePool, NoTwoHoldersAreEqual) {
    const SchemePool pool(PoolBlocks().size());
    using Key = std::vector<uintptr_t>;
    // Generic, because std::visit calls it with either kind of array.
    const auto pointers = [](const auto& slots) {
        Key key;
        for (const auto& p : slots) key.push_back(reinterpret_cast<uintptr_t>(p.get()));
        return key;
    };
    std::set<Key> maps;
    for (size_t m = 0; m < pool.MapCount(); ++m) maps.insert(std::visit(pointers, pool.Map(m)));
    EXPECT_EQ(maps.size(), pool.MapCount());

    std::set<std::string> records;
    for (size_t i = 0; i < pool.RecordCount(); ++i) {
        const auto& r = pool.Record(i);
        // The key spells out the kind and every value as text. The space before each value keeps
        // neighbours apart, so that 1 followed by 23 differs from 12 followed by 3.
        std::string key = std::to_string(static_cast<int>(KindOf(r)));
        const auto add = [&key](const auto&... values) {
            ((key += " " + std::to_string(values)), ...);
        };
        const auto color = [&add](ARGB c) { add(c.a, c.r, c.g, c.b); };
        const auto quad = [&add](Quad q) { add(q.left, q.top, q.right, q.bottom); };
        color(r->face), color(r->border), color(r->text);
        quad(r->borderWidths), quad(r->quad2), quad(r->quad3), quad(r->quad4), quad(r->quad5);
        add(r->effects, r->flag2);
        // Only tabs and tab strips have this member, and they are separate types, so the kind must
        // be checked before each cast.
        if (KindOf(r) == RecordKind::Tab) color(static_cast<const TabProps_&>(*r).borderBottom);
        if (KindOf(r) == RecordKind::TabStrip)
            color(static_cast<const TabStripProps_&>(*r).borderBottom);
        for (ThemePart part : PartsOf(KindOf(r)))
            for (uint8_t s = 0; s < kStateCount; ++s)
                add(reinterpret_cast<uintptr_t>(Step(r, {part, s}).get()));
        records.insert(key);
    }
    EXPECT_EQ(records.size(), pool.RecordCount());
}

// Compares pointers, so two arrays with equal values in different records do not count as the
// same.
bool SameArray(const ThemeProps& a, ThemeRow ra, const ThemeProps& b, ThemeRow rb) {
    for (size_t s = 0; s < kStateCount; ++s)
        if (a(ra, s) != b(rb, s)) return false;
    return true;
}

TEST(SchemePool, SharingAndUseCounts) {
    const SchemePool pool(PoolBlocks().size());
    const ThemeProps& grey = pool.Table(BlockOf(S::Scheme_09_LightestestGrey));
    const ThemeProps& pink = pool.Table(BlockOf(S::Scheme_06_Pink));
    const ThemeProps& dark = pool.Table(BlockOf(S::Scheme_03_DarkGrey));
    const ThemeProps& light = pool.Table(BlockOf(S::Scheme_01_LightestGrey));
    const ThemeProps& black = pool.Table(BlockOf(S::Scheme_04_Black));
    // This copy is a reference too, which the count further down subtracts: 1 + 32 * 96 = 3073
    // belong to the pool and the whole count is 3074.
    const std::shared_ptr<ControlProps_> defaultRecord = grey(R::Unnamed2, 0);
    // Rows that must hold the same records slot by slot within any one table. Each row is compared
    // with the first of its group.
    const std::vector<std::vector<ThemeRow>> groups = {
        {R::Unnamed2, R::Unnamed4, R::Unnamed20, R::Unnamed22, R::Unnamed32, R::Unnamed34},
        {R::ColorSwatchButton, R::EncircledGlyphButton},
        {R::DialogFrame, R::MainFrame, R::ViewFrame},
        {R::FlatButton, R::PrimaryPanelButton, R::ToolbarButton},
    };
    for (size_t b = 0; b < pool.BlockCount(); ++b) {
        const ThemeProps& table = pool.Table(b);
        SCOPED_TRACE(SchemeName(PoolTables()[b].scheme));
        for (const auto& group : groups)
            for (ThemeRow row : group)
                EXPECT_TRUE(SameArray(table, group[0], table, row)) << RowName(row);
        // Compared with the record taken from the first block's table, so this also shows that all
        // schemes share one default object.
        for (size_t s = 0; s < kStateCount; ++s) EXPECT_EQ(table(R::Unnamed34, s), defaultRecord);
        EXPECT_TRUE(SameArray(table, R::Unnamed16, grey, R::Unnamed16));
        // Keeps the group checks meaningful: two different groups must not have merged into one
        // array.
        EXPECT_FALSE(SameArray(table, R::DialogFrame, table, R::FlatButton));
    }
    EXPECT_TRUE(SameArray(pink, R::TooltipFrame, grey, R::TooltipFrame));
    EXPECT_FALSE(SameArray(dark, R::TooltipFrame, grey, R::TooltipFrame));
    EXPECT_EQ(defaultRecord->quad5, (Quad{4, 4, 4, 4}));
    // The default frame record, one object in every scheme, answers the default record.
    ASSERT_EQ(light(R::Unnamed16, 31), black(R::Unnamed16, 0));
    EXPECT_EQ(static_cast<const FrameProps_&>(*black(R::Unnamed16, 0)).frameButton[7],
              defaultRecord);

    // Its holder and 32 slots in each of the 96 arrays that hold it (the held copy above aside).
    EXPECT_EQ(defaultRecord.use_count() - 1, 1 + 32 * 96);

    // A table copy adds one reference per slot to each record and gives them back.
    std::map<const ControlProps_*, long> before, slots;
    // Takes the count of each record and the number of slots of this table that point to it. The
    // default record, for one, fills six rows of 32 slots, so a copy of the table has to add at
    // least 192 references to it.
    for (const auto& row : dark.cells)
        for (const auto& cell : row) before[cell.get()] = cell.use_count(), ++slots[cell.get()];
    {
        // Lives only to the end of this block; the loop after it expects the old counts again.
        const ThemeProps copy = dark;
        for (const auto& row : copy.cells)
            for (const auto& cell : row)
                ASSERT_EQ(cell.use_count(), before[cell.get()] + slots[cell.get()]);
    }
    for (const auto& row : dark.cells)
        for (const auto& cell : row) EXPECT_EQ(cell.use_count(), before[cell.get()]);
}

// Goes through the built-in tables that the whole program shares, so a write that reached the
// shared record would also spoil the tests after it.
TEST(SchemePool, AWrittenCopyLeavesTheSharedRowsAlone) {
    const ThemeProps& grey = *BuiltInSchemeTable(S::Scheme_09_LightestestGrey);
    ThemeProps copy = grey;
    // The record in this slot also serves EncircledGlyphButton, so the slot has to get a record of
    // its own before the write.
    MakeWritable<ControlProps_>(copy(R::ColorSwatchButton, 0))->face = ARGB{255, 1, 2, 3};
    EXPECT_EQ(copy(R::ColorSwatchButton, 0)->face, (ARGB{255, 1, 2, 3}));
    // Compares pointers: the copied row that was not written still shares its record with the
    // original table.
    EXPECT_EQ(copy(R::EncircledGlyphButton, 0), grey(R::EncircledGlyphButton, 0));
    EXPECT_EQ(grey(R::ColorSwatchButton, 0)->face, (ARGB{0, 0, 0, 0}));
}

TEST(SchemePool, ReleasingThePoolFreesEveryRecordAnOutsideCopyDoesNotHold) {
    // Weak pointers do not keep the records alive, so expired() tells which ones the pool has
    // freed.
    std::vector<std::weak_ptr<ControlProps_>> records;
    std::unique_ptr<ThemeProps> kept;
    {
        const SchemePool pool(PoolBlocks().size());
        for (size_t i = 0; i < pool.RecordCount(); ++i) records.push_back(pool.Record(i));
        // Copying the table takes references to its row records, and these hold their nested
        // records in turn. The copy needs nothing else from the pool, which is destroyed at the
        // end of this block.
        kept = std::make_unique<ThemeProps>(pool.Table(BlockOf(S::Scheme_05_Green)));
    }
    // The copy keeps what it reaches alive, with its values.
    const auto& strip = static_cast<const TabStripProps_&>(*(*kept)(R::TabStrip, 8));
    EXPECT_EQ(strip.borderBottom, (ARGB{255, 0x00, 0xAD, 0xFE}));
    // Three levels down, from strip to tab to close button, so nested records are seen to survive
    // as well.
    EXPECT_EQ(strip.tabs[3]->closeButton[2]->text, (ARGB{255, 255, 255, 255}));
    size_t alive = 0;
    for (const auto& r : records) alive += !r.expired();
    EXPECT_EQ(alive, 79u + 49u);  // what the green table reaches, its own and earlier ones
    // strip refers to a record that goes away here, so it must not be read after this line.
    kept.reset();
    for (size_t i = 0; i < records.size(); ++i) EXPECT_TRUE(records[i].expired()) << "record " << i;
}

#if defined(__SANITIZE_ADDRESS__)
// Declared by hand; the function comes from the sanitizer runtime and returns 0 when the hooks
// could not be installed.
extern "C" int __sanitizer_install_malloc_and_free_hooks(void (*malloc_hook)(const volatile void*,
                                                                             size_t),
                                                         void (*free_hook)(const volatile void*));

// The blocks the sanitizer allocator frees while armed, in order; no allocation in the hook.
struct FreeLog {
    // Room for 1 << 14 = 16384 addresses, set aside statically because the hook cannot let a
    // buffer grow.
    static constexpr size_t kCapacity = 1 << 14;
    static inline std::atomic<bool> armed{false};
    static inline std::atomic<size_t> count{0};
    static inline const volatile void* freed[kCapacity];

    // Does nothing, but the runtime takes the two hooks as a pair.
    static void OnMalloc(const volatile void*, size_t) {}
    static void OnFree(const volatile void* p) {
        if (!armed.load()) return;
        // Each free takes its own index, even if several threads free at once. The count goes on
        // past the capacity while the address is dropped, so the test can see that the log
        // overflowed.
        const size_t i = count.fetch_add(1);
        if (i < kCapacity) freed[i] = p;
    }
};
#endif

TEST(SchemePool, ReleasesRecordsInReverseOrderOfConstruction) {
#if !defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "watching the frees needs the sanitizer allocator";
#else
    // Static, so that repeating the test in one process does not install the hooks a second time.
    static const bool installed =
        __sanitizer_install_malloc_and_free_hooks(FreeLog::OnMalloc, FreeLog::OnFree) != 0;
    ASSERT_TRUE(installed);
    // Held by pointer so that the destruction happens exactly at reset(), between arming and
    // disarming the log.
    auto pool = std::make_unique<SchemePool>(PoolBlocks().size());
    std::map<const volatile void*, size_t> ids;
    std::vector<std::weak_ptr<ControlProps_>> weak;
    for (size_t i = 0; i < pool->RecordCount(); ++i) {
        // The lookup by address works because BuildRecord allocates each record apart from its
        // control block; the freed address is then the record's own.
        ids[pool->Record(i).get()] = i;
        // These keep the control blocks allocated but not the records, which are still freed with
        // their last strong reference.
        weak.push_back(pool->Record(i));
    }
    FreeLog::count = 0;
    // Armed only after the map and the vector are filled, so that the log holds little besides the
    // frees of the pool itself.
    FreeLog::armed = true;
    pool.reset();
    FreeLog::armed = false;
    ASSERT_LE(FreeLog::count.load(), FreeLog::kCapacity);
    std::vector<size_t> order;
    // The log also has the frees of tables and of the vectors' storage; addresses that are not
    // records are passed over.
    for (size_t i = 0; i < FreeLog::count; ++i)
        if (const auto it = ids.find(FreeLog::freed[i]); it != ids.end())
            order.push_back(it->second);
    // Without this check, records missing from the log would be noticed only as a confusing shift
    // in the order.
    ASSERT_EQ(order.size(), ids.size());
    // With 620 records the first one freed must be id 619 and the last one id 0.
    for (size_t i = 0; i < order.size(); ++i)
        ASSERT_EQ(order[i], order.size() - 1 - i) << "the " << i << "th record freed";
    for (const auto& w : weak) EXPECT_TRUE(w.expired());
#endif
}

// Covers the limits of the block count: one block, none at all, and one more than exist, which
// must throw.
TEST(SchemePool, SmallerPoolsHoldTheirFirstBlocks) {
    const SchemePool one(1);
    EXPECT_EQ(one.BlockCount(), 1u);
    EXPECT_EQ(one.RecordCount(), PoolBlocks()[0].recordEnd);
    EXPECT_EQ(one.MapCount(), PoolBlocks()[0].mapEnd);
    const SchemePool none(0);
    EXPECT_EQ(none.RecordCount(), 0u);
    EXPECT_THROW(SchemePool(PoolBlocks().size() + 1), std::out_of_range);
    for (size_t i = 0; i < kBuiltInSchemeCount; ++i)
        EXPECT_NE(BuiltInSchemeTable(BuiltInScheme(i)), nullptr) << SchemeName(BuiltInScheme(i));
    // Both calls must give the same object, not a pool built anew each time.
    EXPECT_EQ(&BuiltInSchemePool(), &BuiltInSchemePool());
}

// Every declaration of the style table equals the field of the cell its stem names.
TEST(SchemePool, StyleTableAgreesWithTheTables) {
    for (size_t i = 0; i < kBuiltInSchemeCount; ++i) {
        const BuiltInScheme scheme = BuiltInScheme(i);
        SCOPED_TRACE(SchemeName(scheme));
        const ThemeProps& table = *BuiltInSchemeTable(scheme);
        const ThemePalette& palette = BuiltInPalette(scheme);
        for (const ThemeStyleEntry& e : ThemeStyleTable()) {
            // Only the first partCount entries of parts are in use, so the span is cut to that
            // length. With a count of 0 the path ends at the row's own record.
            const std::shared_ptr<ControlProps_> record =
                Navigate(table, e.row, e.state, std::span(e.parts.data(), e.partCount));
            ASSERT_NE(record, nullptr) << e.stem;
            for (const ThemeDeclaration& d : e.declarations) {
                switch (d.field) {
                    case ThemeField::Face:
                        // The style table names colours that depend on the scheme, so each is
                        // resolved through this scheme's palette first. The letter at the end of
                        // the message tells which field differed.
                        EXPECT_EQ(record->face, d.Color(palette)) << e.stem << " F";
                        break;
                    case ThemeField::Border:
                        EXPECT_EQ(record->border, d.Color(palette)) << e.stem << " B";
                        break;
                    case ThemeField::Text:
                        EXPECT_EQ(record->text, d.Color(palette)) << e.stem << " T";
                        break;
                    case ThemeField::BorderWidths:
                        // Widths do not depend on the palette and are compared as they stand.
                        EXPECT_EQ(record->borderWidths, d.widths) << e.stem << " W";
                        break;
                    case ThemeField::BorderBottom: {
                        // An entry without parts is the row itself, here a tab strip; one with
                        // parts leads to a tab. The casts are unchecked, so this field may be
                        // declared for these two kinds only.
                        const ARGB bottom =
                            e.partCount == 0
                                ? static_cast<const TabStripProps_*>(record.get())->borderBottom
                                : static_cast<const TabProps_*>(record.get())->borderBottom;
                        EXPECT_EQ(bottom, d.Color(palette)) << e.stem << " U";
                        break;
                    }
                }
            }
        }
    }
}

// A single state word that a control (a row) has no style for keeps its plain state's colours;
// parts are left out, as their styles inherit those of the part in other states.
TEST(SchemePool, UnstyledStateWordsKeepThePlainColours) {
    // Collects, for each row, the states that have a style of their own, leaving out entries that
    // lead to a part.
    std::map<ThemeRow, std::set<uint8_t>> styled;
    for (const ThemeStyleEntry& e : ThemeStyleTable())
        if (e.partCount == 0) styled[e.row].insert(e.state);
    for (size_t i = 0; i < kBuiltInSchemeCount; ++i) {
        const BuiltInScheme scheme = BuiltInScheme(i);
        const ThemeProps& table = *BuiltInSchemeTable(scheme);
        for (const auto& [row, states] : styled) {
            // The plain state is what the others are compared with, so every styled row needs a
            // style for it.
            ASSERT_TRUE(states.count(0)) << RowName(row);
            // Visits the words with a single bit set: 1, 2, 4, 8 and 16. Combined states such as 3
            // are not checked.
            for (uint8_t bit = 1; bit < kStateCount; bit <<= 1) {
                if (states.count(bit)) continue;
                SCOPED_TRACE(std::string(SchemeName(scheme)) + " " + RowName(row) + "." +
                             std::to_string(bit));
                // Only the three colours are compared; widths and other members may differ from
                // the plain state.
                EXPECT_EQ(table(row, bit)->face, table(row, 0)->face);
                EXPECT_EQ(table(row, bit)->border, table(row, 0)->border);
                EXPECT_EQ(table(row, bit)->text, table(row, 0)->text);
            }
        }
    }
}

}  // namespace
}  // namespace Framework::Theme
