// The string tables against what a user would write instead: loading a 30,000-entry string file
// and its three-section map against a bare expat parse of the same files into a hash map, and
// lookups through the tables' binary searches against std::unordered_map.
#include <benchmark/benchmark.h>
#include <expat.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <unordered_map>
#include <vector>

#include "themes/resources/resources.h"
#include "themes/resources/string_resource_collection.h"

namespace {

// Measures loading and searching the string tables beside a plain expat and hash map equivalent.
// Folder writes the two XML files once, and Folders points the framework's global folder settings
// at them while a benchmark runs. The load pair reads those same files, one through
// StringResourceCollection and the other through ExpatLoad. The lookup pair takes its keys from
// LookupKey, so both sides see the same sequence of hits and misses.
constexpr int kEntries = 30000;

// Fixed-width, zero-padded fields make text order equal number order, which is what puts the files
// in key order. Key(255) is "000000ff-0000-4000-8000-000000000255": 36 characters, which fit the
// buffer with their terminator.
std::string Key(int i) {
    char key[40];
    std::snprintf(key, sizeof key, "%08x-0000-4000-8000-%012d", i, i);
    return key;
}

// Writes strings.xml and strings.map.xml once, in key order, to a fresh temporary folder.
const std::filesystem::path& Folder() {
    static const std::filesystem::path folder = [] {
        // mkdtemp replaces the six trailing X characters in place, so it needs a writable string
        // that ends in them; afterwards pattern holds the real folder name.
        std::string pattern =
            (std::filesystem::temp_directory_path() / "wexo-bench-XXXXXX").string();
        if (!mkdtemp(pattern.data())) std::abort();
        // Both streams are closed when the lambda returns, so the files are complete before any
        // caller receives the path.
        std::ofstream strings(std::filesystem::path(pattern) / "strings.xml");
        strings << "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<strings>\n";
        // The doubled backslash writes a backslash and the letter n into the file, not a line
        // break.
        for (int i = 0; i < kEntries; ++i)
            strings << "<string guid=\"" << Key(i) << "\">Text number " << i
                    << "\\nsecond line</string>\n";
        strings << "</strings>\n";
        std::ofstream map(std::filesystem::path(pattern) / "strings.map.xml");
        map << "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<maps>\n";
        // The three sections repeat the same keys, and each key maps to itself, giving 90,000 map
        // elements.
        for (const char* section : {"string", "caption", "tooltipBody"}) {
            map << "<" << section << ">\n";
            for (int i = 0; i < kEntries; ++i)
                map << "<map guid=\"" << Key(i) << "\">" << Key(i) << "</map>\n";
            map << "</" << section << ">\n";
        }
        map << "</maps>\n";
        return std::filesystem::path(pattern);
    }();
    return folder;
}

// Scope guard for the global folder settings: it must be alive before a table is created, and
// clearing the settings at the end keeps them from reaching the next benchmark. Its constructor
// also triggers writing the files, ahead of the timed loop.
struct Folders {
    Folders() {
        Framework::Internal::StringsFolder() = Folder().wstring().c_str();
        Framework::Internal::StringMapFolder() = Folder().wstring().c_str();
    }
    ~Folders() {
        Framework::Internal::StringsFolder().Empty();
        Framework::Internal::StringMapFolder().Empty();
    }
};

void BM_LoadStringTables(benchmark::State& state) {
    Folders folders;
    for (auto _ : state) {
        // Takes no arguments, so the paths reach it through the settings made by Folders.
        // Destroying the tables is part of each iteration.
        Framework::Internal::StringResourceCollection strings;
        benchmark::DoNotOptimize(strings);
    }
}
BENCHMARK(BM_LoadStringTables)->Unit(benchmark::kMillisecond);

// What a bare expat parse does: every "guid" attribute and its text into a hash map.
struct ExpatLoad {
    std::unordered_map<std::string, std::string> table;
    // State carried between callbacks: the latest first-attribute value and the character data
    // gathered since the last tag.
    std::string key, text;
    // Expat passes names and values alternately, ended by a null, so attributes[0] is null for an
    // element without attributes and the previous key then stays. Clearing the text drops the
    // white space before the tag.
    static void Start(void* self, const XML_Char*, const XML_Char** attributes) {
        auto* load = static_cast<ExpatLoad*>(self);
        load->text.clear();
        if (attributes[0]) load->key = attributes[1];
    }
    // Assigning through operator[] lets a later element replace an earlier one with the same key,
    // so the three map sections collapse into 30,000 entries.
    static void End(void* self, const XML_Char*) {
        auto* load = static_cast<ExpatLoad*>(self);
        if (!load->text.empty()) load->table[load->key] = load->text;
        load->text.clear();
    }
    // Expat may deliver one text in several pieces and does not terminate them, hence the append
    // with an explicit length.
    static void Characters(void* self, const XML_Char* chars, int length) {
        static_cast<ExpatLoad*>(self)->text.append(chars, static_cast<size_t>(length));
    }
    void Parse(const std::filesystem::path& path) {
        std::ifstream in(path, std::ios::binary);
        // The empty braces stand for the end-of-stream iterator, so the whole file is read into
        // memory.
        const std::string bytes((std::istreambuf_iterator<char>(in)), {});
        XML_Parser parser = XML_ParserCreate(nullptr);
        XML_SetUserData(parser, this);
        XML_SetElementHandler(parser, Start, End);
        XML_SetCharacterDataHandler(parser, Characters);
        // The last argument marks this buffer as the final one, so the document is parsed in a
        // single call.
        XML_Parse(parser, bytes.data(), static_cast<int>(bytes.size()), 1);
        XML_ParserFree(parser);
    }
};

void BM_LoadExpatHashMaps(benchmark::State& state) {
    for (auto _ : state) {
        ExpatLoad strings, map;
        strings.Parse(Folder() / "strings.xml");
        map.Parse(Folder() / "strings.map.xml");
        benchmark::DoNotOptimize(strings.table.size() + map.table.size());
    }
}
BENCHMARK(BM_LoadExpatHashMaps)->Unit(benchmark::kMillisecond);

// 1M lookups, alternating hits and misses; a miss also asks the legacy registry.
constexpr int kLookups = 1000000;

// Odd keys are in the tables, even ones are not.
std::string LookupKey(int i) { return Key(i % 2 ? i * 29 % kEntries : kEntries + i); }

// The guard is declared before the service, so the folders are set when the service is constructed
// and are cleared only after it is destroyed.
void BM_GetStringLookups(benchmark::State& state) {
    Folders folders;
    Framework::Internal::ResourcesImpl service(L"/nonexistent/WexoIcons.dll", {});
    std::vector<WexoPlatform::WexoStringW> keys;
    // Key 0 asks for entry 30000, past the end, and key 1 for entry 29. The largest odd index
    // gives 1023 * 29 = 29667, so the hits are distinct and spread over nearly the whole table.
    for (int i = 0; i < 1024; ++i) {
        const std::string key = LookupKey(i);
        keys.emplace_back(std::wstring(key.begin(), key.end()).c_str());
    }
    // One iteration is a million lookups, so a result of 1 ms means 1 ns per lookup.
    for (auto _ : state)
        for (int i = 0; i < kLookups; ++i)
            benchmark::DoNotOptimize(service.GetString(keys[i % keys.size()], 0));
}
BENCHMARK(BM_GetStringLookups)->Unit(benchmark::kMillisecond);

// The stored texts are all alike because only finding the key is timed; the iterator returned by
// find copies no text.
void BM_UnorderedMapLookups(benchmark::State& state) {
    std::unordered_map<std::wstring, std::wstring> table;
    for (int i = 0; i < kEntries; ++i) {
        const std::string key = Key(i);
        table.emplace(std::wstring(key.begin(), key.end()), L"Text");
    }
    std::vector<std::wstring> keys;
    for (int i = 0; i < 1024; ++i) {
        const std::string key = LookupKey(i);
        keys.emplace_back(key.begin(), key.end());
    }
    for (auto _ : state)
        for (int i = 0; i < kLookups; ++i)
            benchmark::DoNotOptimize(table.find(keys[i % keys.size()]));
}
BENCHMARK(BM_UnorderedMapLookups)->Unit(benchmark::kMillisecond);

}  // namespace
