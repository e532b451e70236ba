// Lists the scheme manager's schemes with their flags, prints the window metrics' frame colours,
// switches the manager to another scheme and prints them again, then the dimension dictionary:
// theme-dump [scheme name]. With a name, it first dumps that scheme's palette, XAML dictionary,
// style sheet and property table, and switches to it; with no name it switches to
// Scheme_03_DarkGrey; with an unknown name it lists the names. The table is written in the form
// of the scheme table files, records and maps named by their ids in the pool, so it can be
// compared with its source.
#include <cstdio>
#include <cstring>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "platform/clr/boxed.h"
#include "platform/wpf/brush.h"
#include "platform/wpf/grid_length.h"
#include "platform/wpf/resource_dictionary.h"
#include "platform/wpf/thickness.h"
#include "themes/metrics/window_metrics.h"
#include "themes/schemes/theme_palette.h"
#include "themes/schemes/window_scheme_manager.h"
#include "themes/tables/scheme_pool.h"
#include "themes/tables/scheme_tables.h"
#include "themes/xaml/theme_texts.h"

using namespace Framework::Theme;

namespace {

// Shortens a list of state numbers, which has to be ascending and free of duplicates. For example
// 0, 1, 3, 4, 5, 7 becomes "0, 1, 3-5, 7": two neighbours are written singly and three or more as
// a range.
std::string States(const std::vector<int>& states) {
    // With no duplicates, a full-length list can be nothing but the complete set of states.
    if (states.size() == kStateCount) return "all";
    std::string out;
    for (size_t i = 0; i < states.size();) {
        size_t j = i;
        while (j + 1 < states.size() && states[j + 1] == states[j] + 1) ++j;
        if (!out.empty()) out += ", ";
        out += std::to_string(states[i]);
        if (j == i + 1) out += ", " + std::to_string(states[j]);
        if (j > i + 1) out += "-" + std::to_string(states[j]);
        i = j + 1;
    }
    return out;
}

// Groups the states that share a record and prints the groups by their lowest state. If the
// records began 7, 7, 9, 7 and ended there, the output would be "0, 1, 3: R7" and then "2: R9".
void PrintRule(const PoolMap& map) {
    std::map<int, std::vector<int>> groups;  // by first state
    std::map<uint16_t, int> first;
    for (int s = 0; s < static_cast<int>(kStateCount); ++s) {
        // emplace leaves an existing entry alone, so at->second is the first state that used this
        // record and serves as the group's key.
        const auto [at, fresh] = first.emplace(map.records[s], s);
        groups[at->second].push_back(s);
    }
    for (const auto& [s, states] : groups)
        std::printf("  %s: R%u\n", States(states).c_str(), static_cast<unsigned>(map.records[s]));
}

// Collects, depth first, the records and maps that can be reached from one map. The sets are
// shared by all rows of a table, and stopping at a map already in the set avoids repeated work and
// endless recursion.
void Reach(uint16_t map, std::set<uint16_t>& records, std::set<uint16_t>& maps) {
    if (!maps.insert(map).second) return;
    for (uint16_t id : PoolMaps()[map].records) {
        if (!records.insert(id).second) continue;
        const PoolRecord& r = PoolRecords()[id];
        // Tells how many entries of r.maps count for this kind: none for Control, one for Frame
        // and Tab, two for the rest. It has to agree with the nested names in PrintRecord.
        const int nested = r.kind == RecordKind::Control                              ? 0
                           : r.kind == RecordKind::Frame || r.kind == RecordKind::Tab ? 1
                                                                                      : 2;
        for (int i = 0; i < nested; ++i) Reach(r.maps[i], records, maps);
    }
}

// Writes a record on one line and leaves out the properties that still have their default value,
// so a plain record shows little more than its id and kind.
void PrintRecord(uint16_t id) {
    // Both tables are indexed by the number of the RecordKind, so their rows have to follow the
    // order of that enum.
    static const char* const kinds[] = {"?",         "ControlProps_",  "FrameProps_",
                                        "TabProps_", "TabStripProps_", "ListHeaderItemProps_"};
    // Slots without a name are null pointers, and the loop at the end skips them.
    static const char* const nested[][2] = {{},
                                            {},
                                            {"frameButton"},
                                            {"closeButton"},
                                            {"captionBar", "tabs"},
                                            {"collapseButton", "item"}};
    const PoolRecord& r = PoolRecords()[id];
    // Holds the default values that the two lambdas compare against.
    const ControlProps_ d{};
    const auto color = [](const char* name, ARGB c, ARGB def) {
        if (!(c == def)) std::printf(" %s #%02X%02X%02X%02X", name, c.a, c.r, c.g, c.b);
    };
    const auto quad = [](const char* name, Quad q, Quad def) {
        if (!(q == def)) std::printf(" %s %d,%d,%d,%d", name, q.left, q.top, q.right, q.bottom);
    };
    std::printf("record R%u %s", static_cast<unsigned>(id), kinds[static_cast<size_t>(r.kind)]);
    color("face", r.props.face, d.face);
    color("border", r.props.border, d.border);
    quad("borderWidths", r.props.borderWidths, d.borderWidths);
    quad("quad2", r.props.quad2, d.quad2);
    quad("quad3", r.props.quad3, d.quad3);
    quad("quad4", r.props.quad4, d.quad4);
    if (r.props.effects) std::printf(" effects %d", r.props.effects);
    color("text", r.props.text, d.text);
    quad("quad5", r.props.quad5, d.quad5);
    if (r.props.flag2) std::printf(" flag2 %d", r.props.flag2);
    // Printed just for the two tab kinds, and compared with the default of border.
    if (r.kind == RecordKind::Tab || r.kind == RecordKind::TabStrip)
        color("borderBottom", r.borderBottom, d.border);
    for (int i = 0; i < 2; ++i)
        if (nested[static_cast<size_t>(r.kind)][i])
            std::printf(" %s M%u", nested[static_cast<size_t>(r.kind)][i], r.maps[i]);
    std::printf("\n");
}

// Prints the rows first, then the maps reached through records, then the records. A scheme without
// a table gets a single notice.
void PrintTable(BuiltInScheme scheme) {
    const PoolTable* table = nullptr;
    for (const PoolTable& t : PoolTables())
        if (t.scheme == scheme) table = &t;
    if (!table) {
        std::printf("(no table built for this scheme yet)\n");
        return;
    }
    std::printf("scheme %s\n", SchemeName(scheme));
    // Remembers the first row that uses each map. If rows 2 and 5 share one, row 5 is printed as
    // "row 5 = row.2" and its rule is not repeated.
    std::map<uint16_t, size_t> rowOf;
    // Ordered sets, so the maps and records below come out by ascending id.
    std::set<uint16_t> records, maps;
    for (size_t row = 0; row < kRowCount; ++row) {
        const uint16_t map = table->maps[row];
        Reach(map, records, maps);
        if (const auto seen = rowOf.find(map); seen != rowOf.end()) {
            std::printf("row %zu = row.%zu\n", row, seen->second);
            continue;
        }
        rowOf.emplace(map, row);
        std::printf("row %zu\n", row);
        PrintRule(PoolMaps()[map]);
    }
    for (uint16_t map : maps) {
        // A map that belongs to a row was printed with that row, so what remains are the nested
        // ones.
        if (rowOf.count(map)) continue;
        std::printf("map M%u\n", static_cast<unsigned>(map));
        PrintRule(PoolMaps()[map]);
    }
    for (uint16_t id : records) PrintRecord(id);
}

// Both texts are ASCII.
void Print(const wchar_t* text) {
    for (; *text; ++text) std::putchar(static_cast<char>(*text));
}

void Print(const std::u16string& text) {
    for (char16_t c : text) std::putchar(static_cast<char>(c));
}

void DumpScheme(BuiltInScheme scheme) {
    std::printf("== scheme %s\n== palette\n", SchemeName(scheme));
    const ThemePalette& palette = BuiltInPalette(scheme);
    for (size_t i = 0; i < kPaletteSize; ++i) {
        const ARGB c = palette[i];
        std::printf("%2zu %-18s #%02X%02X%02X%02X\n", i, PaletteEntryName(PaletteEntry(i)), c.a,
                    c.r, c.g, c.b);
    }
    std::printf("== dictionary\n");
    Print(BuiltInThemeXaml(scheme));
    std::printf("\n== style sheet\n");
    Print(BuiltInStyleSheet(scheme));
    std::printf("== table\n");
    PrintTable(scheme);
}

// The nine frame brushes and one palette brush of the colour dictionary.
void PrintColours() {
    using Platform::Wpf::SolidColorBrush;
    // Fetched anew on each call, because main prints the colours both before and after the update.
    const auto dictionary = WexoInterop::WindowMetrics::ColorDictionary();
    std::printf("== window metrics colours, %zu entries; the manager reports ",
                dictionary->Count());
    Print(WexoInterop::WindowMetrics::GetCurrentColorScheme());
    std::printf("\n");
    const std::vector<std::u16string> keys = dictionary->Keys();
    // Takes the first nine keys by position, so the dictionary needs at least nine and has to list
    // the frame brushes first.
    std::vector<std::u16string> shown(keys.begin(), keys.begin() + 9);
    shown.push_back(u"Theme_PrimarySurfaceBrush");
    for (const std::u16string& key : shown) {
        const auto brush =
            Platform::Clr::RefCast<SolidColorBrush>(dictionary->Item(key).ToObject());
        Print(key);
        // Pads the key to 28 columns: the 25 characters of Theme_PrimarySurfaceBrush get three
        // spaces.
        std::printf("%*s #%08X\n", static_cast<int>(28 - key.size()), "",
                    brush->GetColor().ToArgb());
    }
}

void PrintDimensions() {
    using namespace Platform;
    std::printf("== window metrics dimensions\n");
    const auto dictionary = WexoInterop::WindowMetrics::DimensionDictionary();
    for (const std::u16string& key : dictionary->Keys()) {
        const Clr::Value value = dictionary->Item(key);
        Print(key);
        std::printf("%*s ", static_cast<int>(30 - key.size()), "");
        // Tries the boxed types one after the other. What is neither a Thickness nor a GridLength
        // is read as a double, so a new kind of dimension needs its own branch before the last.
        if (const auto t = Clr::Unbox<Wpf::Thickness>(value))
            std::printf("Thickness %g,%g,%g,%g\n", t->Left, t->Top, t->Right, t->Bottom);
        else if (const auto g = Clr::Unbox<Wpf::GridLength>(value))
            std::printf("GridLength %g\n", g->Value());
        else
            std::printf("%g\n", value.Get<double>());
    }
}

}  // namespace

int main(int argc, char** argv) {
    std::string target = "Scheme_03_DarkGrey";
    if (argc > 1) {
        size_t i = 0;
        // An exact, case-sensitive search. Reaching kBuiltInSchemeCount means that no name
        // matched, and the program then lists the names and returns 2.
        while (i < kBuiltInSchemeCount && std::strcmp(SchemeName(BuiltInScheme(i)), argv[1]) != 0)
            ++i;
        if (i == kBuiltInSchemeCount) {
            std::fprintf(stderr, "theme-dump: unknown scheme %s; the schemes are:\n", argv[1]);
            for (i = 0; i < kBuiltInSchemeCount; ++i)
                std::fprintf(stderr, "  %s\n", SchemeName(BuiltInScheme(i)));
            return 2;
        }
        // The dump reads the built-in tables by index and comes before the manager is asked to
        // switch.
        DumpScheme(BuiltInScheme(i));
        target = argv[1];
    }

    WindowPainter::IWindowSchemeManager& schemes = WindowPainter::Schemes();
    std::printf("== schemes (flag)\n");
    for (const auto& name : schemes.GetSchemeNames()) {
        Print(name.GetString());
        std::printf(" %d\n", schemes.GetSchemeFlag(name));
    }
    PrintColours();

    // By now target is either the default or a name found among the built-in schemes. If the
    // manager still refuses it, the program returns 1.
    const std::wstring name(target.begin(), target.end());
    if (!schemes.SetScheme(name.c_str())) return 1;
    // Without a preference store the manager goes on reporting the stored name, the default, so
    // only a forced update sees the switch.
    std::printf("== switched to %s; forced update\n", target.c_str());
    WexoInterop::WindowMetrics::UpdateColorDictionary(true);
    PrintColours();
    PrintDimensions();
    return 0;
}
