// Font records against plain TinyXML: reading a font.xml of 10,000 records into records and
// writing them back to text, beside the same attribute work done on TinyXML elements directly
// (text attributes kept as UTF-8, numbers through atoi and strtoll, no namespace tree).
#include <benchmark/benchmark.h>
#include <tinyxml.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "containers/fonts/font_schema.h"
#include "containers/fonts/font_tpk_info.h"
#include "xml/tree/document.h"
#include "xml/tree/node.h"
#include "xml/tree/xml_file.h"

namespace {

// Times reading font records from XML text and writing them back, once through the record classes
// and once with bare TinyXML elements. FontXmlText builds one text that feeds both readers, and
// each writer starts from records that its own reader made before timing began. The name arrays
// below drive the generated text, the plain reader and the plain writer alike. Their order is also
// the layout of PlainRecord, which stores values without names. Throughput is given in bytes of
// text, read or written.
constexpr int kRecords = 10000;

// The attributes of a record other than "metadata-version", by how they are read.
const char* const kTexts[] = {"ShaID",
                              "DefaultFamily",
                              "FamilyName",
                              "PreferredFamily",
                              "DefaultSubFamily",
                              "SubFamily",
                              "PreferredSubFamily",
                              "FullFontName",
                              "PostScriptFontName",
                              "PostScriptWithStyleFontName",
                              "DefaultFamilyStandardized",
                              "FamilyStandardized",
                              "Version",
                              "Designer",
                              "VendorURL",
                              "Copyrights",
                              "Trademark",
                              "Manufacturer",
                              "ProviderName",
                              "AssetURL",
                              "KeywordsAll",
                              "KeywordsBR",
                              "KeywordsCS",
                              "KeywordsCT",
                              "KeywordsCZ",
                              "KeywordsDE",
                              "KeywordsEN",
                              "KeywordsES",
                              "KeywordsFR",
                              "KeywordsIT",
                              "KeywordsJP",
                              "KeywordsNL",
                              "KeywordsPL",
                              "KeywordsRU",
                              "KeywordsSV",
                              "KeywordsTR",
                              "VariableAxes",
                              "OpenType",
                              "Paths"};
// Kept as unsigned by the plain reader; an absent attribute becomes 0.
const char* const kNumbers[] = {"LevenshteinDistance",
                                "Tech",
                                "GdiPitchFamily",
                                "PvxFntWeight",
                                "Weight",
                                "Width",
                                "Italic",
                                "Oblique",
                                "Embedding",
                                "Symbol",
                                "Vertical",
                                "Variable"};
// Comma-separated integers, split by PlainList and put together again by JoinPlain.
const char* const kLists[] = {"Locales", "CodePageRange", "UnicodeRange", "Panose"};
// Hexadecimal text, two digits to a byte, decoded by PlainHex.
const char* const kKeys[] = {"DBFamily",  "DBStandard", "DBSymbol",  "DBSample", "DBAlphaLC",
                             "DBAlphaUC", "DBDigits",   "DBPangram", "DBMap"};

// The value goes in unescaped, so it must not contain quotes, ampersands or angle brackets. The
// generated values have none.
std::string Attribute(const char* name, const std::string& value) {
    return std::string(" ") + name + "=\"" + value + "\"";
}

const std::string& FontXmlText() {
    static const std::string text = [] {
        std::string xml =
            "<?xml version=\"1.0\" encoding=\"UTF-8\" ?>\n"
            "<fonts xmlns=\"urn:basko:namespaces:tpk:xmlns:font\">\n";
        // Record 1234 gets texts such as "ShaID 1234", the number 234 in each numeric attribute
        // and lists ending in 1234. The hexadecimal value is the same for all records.
        for (int i = 0; i < kRecords; ++i) {
            const std::string n = std::to_string(i);
            xml += "<font metadata-version=\"1.2\"";
            for (const char* name : kTexts) xml += Attribute(name, std::string(name) + " " + n);
            for (const char* name : kNumbers) xml += Attribute(name, std::to_string(i % 1000));
            for (const char* name : kLists) xml += Attribute(name, "1033,-536870145," + n);
            for (const char* name : kKeys) xml += Attribute(name, "0a1b2c3d4e5f");
            xml += "/>\n";
        }
        return xml + "</fonts>\n";
    }();
    return text;
}

std::vector<std::shared_ptr<FontTpkInfo>> ReadRecords(const std::string& text) {
    Wexo::XmlFile file(text.c_str());
    // FirstChildElement passes over the XML declaration and yields the fonts element.
    const auto root = XmlNS::Node::FromTiXmlElement(file.document.FirstChildElement(), nullptr);
    std::vector<std::shared_ptr<FontTpkInfo>> records;
    // The children are plain pointers into the tree, so root has to stay alive until the last one
    // is read. Each child gives one record, with no check of its name.
    for (const XmlNS::Node* child : root->children) {
        auto record = std::make_shared<FontTpkInfo>();
        record->ReadXml(child);
        records.push_back(std::move(record));
    }
    return records;
}

std::string Print(const TiXmlDocument& document) {
    TiXmlPrinter printer;
    document.Accept(&printer);
    // Str is copied into the returned string, since the printer and its buffer end with this
    // function.
    return printer.Str();
}

// What the plain TinyXML reader keeps of a record.
struct PlainRecord {
    // Each vector runs parallel to its name array: texts[i] belongs to kTexts[i], and the same
    // holds for the others. The writer relies on that and takes the names from the arrays.
    std::vector<std::string> texts;
    std::vector<unsigned> numbers;
    std::vector<std::vector<int>> lists;
    std::vector<std::vector<unsigned char>> keys;
};

// Null or empty text gives an empty list. "1033,-536870145,7" gives three numbers, and ",,5" gives
// only 5, because empty places add nothing.
std::vector<int> PlainList(const char* text) {
    std::vector<int> list;
    while (text != nullptr && *text != 0) {
        char* end = nullptr;
        const long long value = std::strtoll(text, &end, 10);
        if (end != text) list.push_back(static_cast<int>(value));
        // A comma is stepped over whether or not a number came before it. If nothing was parsed,
        // one character is skipped, so "x5" still yields 5; otherwise parsing resumes where the
        // number stopped. Every turn moves forward by at least one character, so the loop ends.
        text = *end == ',' ? end + 1 : (end == text ? text + 1 : end);
    }
    return list;
}

// The text must not be null; ReadPlain tests for that. "0a1b2c3d4e5f" becomes six bytes beginning
// with 0x0a and 0x1b, and a single digit left at the end is ignored.
std::vector<unsigned char> PlainHex(const char* text) {
    std::vector<unsigned char> bytes;
    // text[0] is tested first, so text[1] is not read past the terminator.
    for (; text[0] != 0 && text[1] != 0; text += 2) {
        // The third element ends the string, which confines strtoul to these two digits.
        const char pair[3] = {text[0], text[1], 0};
        bytes.push_back(static_cast<unsigned char>(std::strtoul(pair, nullptr, 16)));
    }
    return bytes;
}

std::vector<PlainRecord> ReadPlain(const std::string& text) {
    TiXmlDocument document;
    document.Parse(text.c_str(), nullptr, TIXML_ENCODING_UTF8);
    std::vector<PlainRecord> records;
    for (const TiXmlElement* font = document.RootElement()->FirstChildElement(); font;
         font = font->NextSiblingElement()) {
        // Elements without this attribute are not taken as records.
        if (font->Attribute("metadata-version") == nullptr) continue;
        PlainRecord record;
        for (const char* name : kTexts) {
            const char* value = font->Attribute(name);
            // An absent attribute still adds an entry, an empty one here, so later entries keep
            // the index of their name. The text is copied because the attribute's storage ends
            // with the document.
            record.texts.emplace_back(value != nullptr ? value : "");
        }
        for (const char* name : kNumbers) {
            const char* value = font->Attribute(name);
            record.numbers.push_back(
                static_cast<unsigned>(value != nullptr ? std::atoi(value) : 0));
        }
        for (const char* name : kLists) record.lists.push_back(PlainList(font->Attribute(name)));
        for (const char* name : kKeys) {
            const char* value = font->Attribute(name);
            record.keys.push_back(value != nullptr ? PlainHex(value)
                                                   : std::vector<unsigned char>());
        }
        records.push_back(std::move(record));
    }
    return records;
}

void BM_FontRecordsRead(benchmark::State& state) {
    // Built by whichever benchmark asks first, and before the loop, so generating the text is not
    // timed.
    const std::string& text = FontXmlText();
    // Taking the size of the result keeps the reading from being optimised away. The records are
    // freed within the round and count towards its time.
    for (auto _ : state) benchmark::DoNotOptimize(ReadRecords(text).size());
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
}

void BM_PlainTinyXmlRead(benchmark::State& state) {
    const std::string& text = FontXmlText();
    for (auto _ : state) benchmark::DoNotOptimize(ReadPlain(text).size());
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
}

void BM_FontRecordsWrite(benchmark::State& state) {
    const auto records = ReadRecords(FontXmlText());
    // The length of the output is known only after a round. Each round writes the same records, so
    // the last length stands for all of them.
    size_t bytes = 0;
    for (auto _ : state) {
        auto document =
            std::make_unique<XmlNS::Document>(new XmlNS::Node(nullptr, FontSchema::fonts));
        // The new child is the node the record fills in; the tree is built afresh in each round.
        for (const auto& record : records) {
            record->WriteXml(nullptr, document->root->AddChild(FontSchema::font));
        }
        const std::string text = Print(XmlNS::Document::ToXmlFile(document)->document);
        bytes = text.size();
        benchmark::DoNotOptimize(text.data());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * bytes));
}

std::string JoinPlain(const std::vector<int>& list) {
    std::string text;
    for (const int value : list) {
        // Numbers never turn into empty strings, so an empty text means that no number has been
        // written yet. {1033, -5} gives "1033,-5", and an empty list gives an empty string.
        if (!text.empty()) text += ',';
        text += std::to_string(value);
    }
    return text;
}

void BM_PlainTinyXmlWrite(benchmark::State& state) {
    const auto records = ReadPlain(FontXmlText());
    size_t bytes = 0;
    for (auto _ : state) {
        TiXmlDocument document;
        document.LinkEndChild(new TiXmlDeclaration("1.0", "UTF-8", ""));
        auto* root = new TiXmlElement("fonts");
        root->SetAttribute("xmlns", "urn:basko:namespaces:tpk:xmlns:font");
        document.LinkEndChild(root);
        for (const PlainRecord& record : records) {
            auto* font = new TiXmlElement("font");
            // Written as a constant because PlainRecord doesn't keep this attribute.
            font->SetAttribute("metadata-version", "1.2");
            // Indexing without a bounds check relies on ReadPlain having stored one entry for each
            // name.
            for (size_t i = 0; i < std::size(kTexts); ++i)
                font->SetAttribute(kTexts[i], record.texts[i].c_str());
            for (size_t i = 0; i < std::size(kNumbers); ++i) {
                // TinyXML copies the value, so the temporary string needs to last only for this
                // call.
                font->SetAttribute(kNumbers[i], std::to_string(record.numbers[i]).c_str());
            }
            for (size_t i = 0; i < std::size(kLists); ++i) {
                font->SetAttribute(kLists[i], JoinPlain(record.lists[i]).c_str());
            }
            for (size_t i = 0; i < std::size(kKeys); ++i) {
                std::string hex;
                for (const unsigned char byte : record.keys[i]) {
                    static constexpr char kDigits[] = "0123456789abcdef";
                    // The high half comes first: 0x1b gives digits 1 and 11, so "1b", which
                    // PlainHex turns back into the same byte. The bytes are unsigned, which keeps
                    // both indexes within 0 to 15.
                    hex += kDigits[byte >> 4];
                    hex += kDigits[byte & 15];
                }
                font->SetAttribute(kKeys[i], hex.c_str());
            }
            // From here on root owns the element, and the document frees it along with root.
            root->LinkEndChild(font);
        }
        const std::string text = Print(document);
        bytes = text.size();
        benchmark::DoNotOptimize(text.data());
    }
    // Counts this writer's own output, whose length may differ from that of the record classes.
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * bytes));
}

// Each record benchmark stands directly before the TinyXML one it is measured against.
BENCHMARK(BM_FontRecordsRead)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PlainTinyXmlRead)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FontRecordsWrite)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PlainTinyXmlWrite)->Unit(benchmark::kMillisecond);

}  // namespace
