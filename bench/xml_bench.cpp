// The XML layer against what a user would pick instead: parsing into the namespace tree against
// pugixml, plain TinyXML and libxml2, writing the tree out as text against TinyXML's printer and
// libxml2's serializer over the same document, the SAX reader against raw expat, first-node XPath
// lookups (which mirror the whole document per call) against pugixml's XPath on a parsed document.
#include <benchmark/benchmark.h>
#include <expat.h>
#include <libxml/parser.h>
#include <libxml/tree.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <pugixml.hpp>
#include <string>

#include "foundation/io/native_path.h"
#include "xml/sax/xml_sax.h"
#include "xml/tree/document.h"
#include "xml/tree/xml_file.h"
#include "xml/xpath/tiny_xpath.h"

namespace {

// Metadata-like records until the text reaches `size` bytes.
std::string Document(size_t size) {
    // The root element has a prefix and one child, trayIndex, that holds all the records. Both
    // namespaces are declared on the root, so parsers that resolve names have work on the titles
    // and the kind attributes.
    std::string text =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<x:meta xmlns:x=\"urn:bench:meta/\" "
        "xmlns:dc=\"http://purl.org/dc/elements/1.1/\"><trayIndex>";
    // The size is tested before each record, so the text passes the target by less than one record
    // plus the closing tags. A record with a four-digit id takes 120 bytes. Callers count
    // throughput from text.size(), not from the requested size.
    for (int i = 0; text.size() < size; ++i) {
        text += "<tray id=\"" + std::to_string(i) +
                "\" dc:kind=\"fill\"><dc:title xml:lang=\"en\">Tray " + std::to_string(i) +
                " &amp; more</dc:title><file>asset" + std::to_string(i) + ".png</file></tray>\n";
    }
    // The closing tags are added after the size test, so the document is well formed at any size.
    return text + "</trayIndex></x:meta>\n";
}

// The first call builds all four texts, the 50 MB one included, whichever size is asked for; later
// calls only return references. The benchmarks share these strings and must not change them.
const std::string& Text(size_t size) {
    static std::string small = Document(100 * 1024), large = Document(5 * 1024 * 1024),
                       index = Document(1024 * 1024), huge = Document(50 * 1024 * 1024);
    switch (size) {
        case 100 * 1024:
            return small;
        case 5 * 1024 * 1024:
            return large;
        case 1024 * 1024:
            return index;
        // Every size without a case of its own gets the 50 MB text, so a new size in ParseSizes or
        // WriteSizes needs a string and a case here.
        default:
            return huge;
    }
}

// The time covers both steps, text into file.document and from there into the namespace tree, as
// well as destroying the two.
void BM_XmlNSTree(benchmark::State& state) {
    const std::string& text = Text(static_cast<size_t>(state.range(0)));
    for (auto _ : state) {
        Wexo::XmlFile file(text.c_str());
        auto document = XmlNS::Document::FromTiXmlDocument(file.document);
        benchmark::DoNotOptimize(document.get());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
}

void BM_TinyXml(benchmark::State& state) {
    const std::string& text = Text(static_cast<size_t>(state.range(0)));
    for (auto _ : state) {
        // A new document per iteration keeps the nodes of one parse out of the next and puts their
        // destruction inside the measured time.
        TiXmlDocument document;
        document.Parse(text.c_str(), nullptr, TIXML_ENCODING_UTF8);
        benchmark::DoNotOptimize(document.RootElement());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
}

void BM_Pugixml(benchmark::State& state) {
    const std::string& text = Text(static_cast<size_t>(state.range(0)));
    for (auto _ : state) {
        pugi::xml_document document;
        // load_buffer parses a private copy, so the shared text stays intact for the next
        // iteration; the copy is part of the time.
        benchmark::DoNotOptimize(document.load_buffer(text.data(), text.size()));
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
}

void BM_Libxml2(benchmark::State& state) {
    const std::string& text = Text(static_cast<size_t>(state.range(0)));
    for (auto _ : state) {
        // The length parameter is an int, which the sizes used here fit easily. XML_PARSE_NONET
        // keeps the parser from fetching anything over the network.
        xmlDocPtr document = xmlReadMemory(text.data(), static_cast<int>(text.size()), nullptr,
                                           "UTF-8", XML_PARSE_NONET);
        if (!document) state.SkipWithError("parse failed");
        benchmark::DoNotOptimize(document);
        // xmlFreeDoc accepts null, so the failed case needs no branch of its own.
        xmlFreeDoc(document);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
}

// 100 KB and 1 MB a decade apart show how the cost grows; 5 MB is a large listing.
void ParseSizes(benchmark::internal::Benchmark* b) {
    b->Arg(100 * 1024)->Arg(1024 * 1024)->Arg(5 * 1024 * 1024)->Unit(benchmark::kMillisecond);
}
// All four parsers take the same size list, so their rows can be compared size by size.
BENCHMARK(BM_XmlNSTree)->Apply(ParseSizes);
BENCHMARK(BM_TinyXml)->Apply(ParseSizes);
BENCHMARK(BM_Pugixml)->Apply(ParseSizes);
BENCHMARK(BM_Libxml2)->Apply(ParseSizes);

// Writing: the tree turned into a file and printed into memory, as the library's writers do,
// against printing the TinyXML document parsed from the same text and libxml2 dumping its own.
void BM_XmlNSTreeWrite(benchmark::State& state) {
    const std::string& text = Text(static_cast<size_t>(state.range(0)));
    Wexo::XmlFile file(text.c_str());
    // The tree is built once before timing, so the loop measures only turning it back into a file
    // and printing that.
    const auto document = XmlNS::Document::FromTiXmlDocument(file.document);
    size_t size = 0;
    for (auto _ : state) {
        // TiXmlPrinter appends to its buffer, so reusing one would add each output to the last.
        TiXmlPrinter printer;
        // The file made by ToXmlFile is a temporary that lives until the end of this statement.
        // That is long enough, because the printer keeps its own copy of the text.
        XmlNS::Document::ToXmlFile(document)->document.Accept(&printer);
        size = printer.Size();
        benchmark::DoNotOptimize(printer.CStr());
    }
    // The writers may lay out their output differently, so the length of the last one is reported
    // beside the time.
    state.counters["output_bytes"] = static_cast<double>(size);
    // Throughput is counted on the input text in all three writers, so a longer output does not
    // make a writer look faster.
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
}

// Here the parsed document is printed directly, without the conversion step that BM_XmlNSTreeWrite
// has in its loop.
void BM_TinyXmlWrite(benchmark::State& state) {
    const std::string& text = Text(static_cast<size_t>(state.range(0)));
    TiXmlDocument document;
    document.Parse(text.c_str(), nullptr, TIXML_ENCODING_UTF8);
    size_t size = 0;
    for (auto _ : state) {
        TiXmlPrinter printer;
        document.Accept(&printer);
        size = printer.Size();
        benchmark::DoNotOptimize(printer.CStr());
    }
    state.counters["output_bytes"] = static_cast<double>(size);
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
}

void BM_Libxml2Write(benchmark::State& state) {
    const std::string& text = Text(static_cast<size_t>(state.range(0)));
    xmlDocPtr document = xmlReadMemory(text.data(), static_cast<int>(text.size()), nullptr, "UTF-8",
                                       XML_PARSE_NONET);
    int size = 0;
    for (auto _ : state) {
        xmlChar* out = nullptr;
        // The function allocates the output and leaves it to the caller, so each iteration frees
        // it with xmlFree. The 1 asks for indented output.
        xmlDocDumpFormatMemoryEnc(document, &out, &size, "UTF-8", 1);
        benchmark::DoNotOptimize(out);
        xmlFree(out);
    }
    xmlFreeDoc(document);
    state.counters["output_bytes"] = static_cast<double>(size);
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
}

void WriteSizes(benchmark::internal::Benchmark* b) {
    b->Arg(100 * 1024)->Arg(1024 * 1024)->Unit(benchmark::kMillisecond);
}
BENCHMARK(BM_XmlNSTreeWrite)->Apply(WriteSizes);
BENCHMARK(BM_TinyXmlWrite)->Apply(WriteSizes);
BENCHMARK(BM_Libxml2Write)->Apply(WriteSizes);

// The 50 MB text as a file, written once.
const std::string& HugeFile() {
    static const std::string path = [] {
        // mkstemp replaces the six X in place, so the name has to be a writable array and not a
        // pointer to a literal.
        char name[] = "/tmp/wexo-xml-bench-XXXXXX";
        const int fd = mkstemp(name);
        if (fd < 0) std::abort();
        const std::string& text = Text(50 * 1024 * 1024);
        // A short write counts as a failure too: a truncated file would be malformed and would not
        // match the byte count that the readers report.
        if (write(fd, text.data(), text.size()) != static_cast<ssize_t>(text.size())) std::abort();
        close(fd);
        std::atexit([] { unlink(HugeFile().c_str()); });
        return std::string(name);
    }();
    return path;
}

// The receiver for the SAX callbacks: element starts, element ends and character runs all add to
// one counter. The comma expression counts first and then yields true.
struct Count {
    bool Start(WXmlSax::Text, const std::vector<WXmlSax::Attribute>&) { return ++events, true; }
    bool Other(WXmlSax::Text) { return ++events, true; }
    size_t events = 0;
};

void BM_WXmlSax(benchmark::State& state) {
    // The path is converted once, outside the loop, because Parse is given a wide string.
    const std::wstring path = SystemIO::Native::FromUtf8(HugeFile());
    for (auto _ : state) {
        WXmlSax sax;
        Count count;
        // The delegates hold the address of count, so it has to stay alive until Parse returns.
        sax.OnStartElement =
            WexoUtils::Delegate<bool(WXmlSax::Text, const std::vector<WXmlSax::Attribute>&)>::
                FromMethod<&Count::Start>(&count);
        sax.OnEndElement =
            WexoUtils::Delegate<bool(WXmlSax::Text)>::FromMethod<&Count::Other>(&count);
        sax.OnCharacters =
            WexoUtils::Delegate<bool(WXmlSax::Text)>::FromMethod<&Count::Other>(&count);
        if (!sax.Parse(path.c_str())) state.SkipWithError("parse failed");
        benchmark::DoNotOptimize(count.events);
    }
    // HugeFile wrote exactly this text, so its size is also the number of bytes read from the file
    // in one iteration.
    state.SetBytesProcessed(
        static_cast<int64_t>(state.iterations() * Text(50 * 1024 * 1024).size()));
}

void BM_RawExpat(benchmark::State& state) {
    for (auto _ : state) {
        // The NS variant makes expat resolve prefixes and report a name as URI, newline, local
        // name, so namespace work is part of the baseline.
        XML_Parser parser = XML_ParserCreateNS(nullptr, '\n');
        size_t events = 0;
        XML_SetUserData(parser, &events);
        // Lambdas without captures convert to the C function pointers expat wants; they reach the
        // counter through the user data set above.
        XML_SetElementHandler(
            parser, [](void* d, const XML_Char*, const XML_Char**) { ++*static_cast<size_t*>(d); },
            [](void* d, const XML_Char*) { ++*static_cast<size_t*>(d); });
        XML_SetCharacterDataHandler(
            parser, [](void* d, const XML_Char*, int) { ++*static_cast<size_t*>(d); });
        FILE* file = std::fopen(HugeFile().c_str(), "rb");
        bool ok = file != nullptr;
        // The end shows only when fread returns 0, and that empty block is passed on as the final
        // one so that expat can report an unfinished document. The file slightly exceeds 50 MB,
        // which makes 800 full blocks of 65536 bytes, one short block and the empty one. If the
        // file did not open, the loop is skipped.
        for (bool last = false; ok && !last;) {
            // The block is read straight into expat's own buffer, which saves a copy; a buffer
            // must be requested again before every XML_ParseBuffer.
            void* buffer = XML_GetBuffer(parser, 65536);
            const size_t got = std::fread(buffer, 1, 65536, file);
            last = got == 0;
            ok = XML_ParseBuffer(parser, static_cast<int>(got), last) == XML_STATUS_OK;
        }
        if (file) std::fclose(file);
        XML_ParserFree(parser);
        if (!ok) state.SkipWithError("parse failed");
        benchmark::DoNotOptimize(events);
    }
    state.SetBytesProcessed(
        static_cast<int64_t>(state.iterations() * Text(50 * 1024 * 1024).size()));
}

BENCHMARK(BM_WXmlSax)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RawExpat)->Unit(benchmark::kMillisecond);

// The star stands for the prefixed root, so the path needs no namespace binding. In the 1 MB text,
// with about 120 bytes a record, tray 4000 lies a little before the middle.
const char* kLookup = "/*/trayIndex/tray[@id='4000']/file";

void BM_SelectFirstNode(benchmark::State& state) {
    // Parsing happens once, outside the loop; only the lookup is timed.
    Wexo::XmlFile file(Text(1024 * 1024).c_str());
    for (auto _ : state)
        benchmark::DoNotOptimize(TinyXPath::SelectFirstNode(&file.document, kLookup));
}

void BM_PugixmlXPath(benchmark::State& state) {
    pugi::xml_document document;
    document.load_string(Text(1024 * 1024).c_str());
    // Passing the path as a string makes pugixml compile the expression on every call, so that
    // cost is included.
    for (auto _ : state) benchmark::DoNotOptimize(document.select_node(kLookup));
}

BENCHMARK(BM_SelectFirstNode)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PugixmlXPath)->Unit(benchmark::kMillisecond);

}  // namespace
