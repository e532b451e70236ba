// A fountain of 10,000 colour stops read from and written to fill.xml, beside the same element
// and attribute work done in plain TinyXML.
#include <benchmark/benchmark.h>
#include <tinyxml.h>

#include <cstdio>
#include <memory>
#include <string>

#include "containers/fills/fill_info.h"
#include "containers/fills/fill_schema.h"
#include "xml/tree/document.h"
#include "xml/tree/xml_file.h"

namespace {

// Times writing a fountain fill to XML text and reading it back, through the fill classes and
// through TinyXML alone. The fill classes go by way of a node tree that is turned into a TinyXML
// document, and Print makes the text for both writers. FountainText keeps one text produced by
// WriteFountain, which both readers parse. TinyXML's own writer repeats the formulas of
// MakeFountain, so a change to the sample values has to be made in both places.
constexpr int kStops = 10000;

FountainFillInfo MakeFountain() {
    FountainFillInfo fountain;
    fountain.fountainType = L"linear";
    fountain.transform = {2, 0.5, 0, -0.5, 1.5, 0};
    for (int i = 0; i < kStops; ++i) {
        // Each stop is created by its first lookup, keyed by position from 0 to 0.9999. Stop 13
        // sits at 0.0013 with opacity 0.3 and midpoint 6/7.
        FountainFillInfo::ColorStop& stop = fountain.colorStops[i / static_cast<double>(kStops)];
        stop.colors[L"rgb"] = L"12,34,56";
        stop.colors[L"cmyk"] = L"10,20,30,40";
        stop.opacity = (i % 10) / 10.0;
        stop.midpoint = (i % 7) / 7.0;
    }
    return fountain;
}

std::string Print(const TiXmlDocument& document) {
    TiXmlPrinter printer;
    document.Accept(&printer);
    // CStr points into the printer's own buffer; the returned string copies it before the printer
    // is destroyed.
    return printer.CStr();
}

std::string WriteFountain(FountainFillInfo& fountain) {
    Metadata::Container metadata;
    auto document = std::make_unique<XmlNS::Document>(
        new XmlNS::Node(nullptr, FillContainerSchema::Names::fill));
    fountain.WriteXml(metadata, *document->root, {});
    // The converted file has to live until Print has walked it, so both calls stand in one
    // statement.
    return Print(XmlNS::Document::ToXmlFile(document)->document);
}

const std::string& FountainText() {
    static const std::string text = [] {
        FountainFillInfo fountain = MakeFountain();
        return WriteFountain(fountain);
    }();
    return text;
}

void BM_FillWrite(benchmark::State& state) {
    // The fountain is filled once; a timed round covers building the tree, converting it and
    // printing.
    FountainFillInfo fountain = MakeFountain();
    for (auto _ : state) benchmark::DoNotOptimize(WriteFountain(fountain));
    state.SetItemsProcessed(state.iterations() * kStops);
}

void BM_FillRead(benchmark::State& state) {
    // Fetched before the loop, so producing the text is not part of the reading time.
    const std::string& text = FountainText();
    const Metadata::Container metadata;
    for (auto _ : state) {
        Wexo::XmlFile file(text.c_str());
        auto root = XmlNS::Node::FromTiXmlElement(file.document.RootElement(), nullptr);
        // A new fountain each round keeps stops of the previous round from being found already in
        // place.
        FountainFillInfo fountain;
        benchmark::DoNotOptimize(fountain.ReadXml(metadata, *root, {}));
    }
    state.SetItemsProcessed(state.iterations() * kStops);
}

// The same elements and attributes built and printed with TinyXML alone.
void BM_TinyXmlWrite(benchmark::State& state) {
    for (auto _ : state) {
        TiXmlDocument document;
        document.LinkEndChild(new TiXmlDeclaration("1.0", "UTF-8", ""));
        auto* root = new TiXmlElement("fill");
        // LinkEndChild passes ownership to the parent, so the document frees all these elements
        // when the round ends.
        document.LinkEndChild(root);
        root->SetAttribute("xmlns", "urn:basko:namespaces:tpk:xmlns:fill");
        root->SetAttribute("type", "fountain");
        root->SetAttribute("version", "1.0");
        auto* fountain = new TiXmlElement("fountain");
        root->LinkEndChild(fountain);
        fountain->SetAttribute("type", "linear");
        auto* colors = new TiXmlElement("colors");
        fountain->LinkEndChild(colors);
        for (int i = 0; i < kStops; ++i) {
            auto* color = new TiXmlElement("color");
            colors->LinkEndChild(color);
            color->SetDoubleAttribute("midpoint", (i % 7) / 7.0);
            color->SetDoubleAttribute("opacity", (i % 10) / 10.0);
            color->SetDoubleAttribute("position", i / static_cast<double>(kStops));
            color->LinkEndChild(new TiXmlText("cmyk(10,20,30,40);rgb(12,34,56)"));
        }
        benchmark::DoNotOptimize(Print(document));
    }
    state.SetItemsProcessed(state.iterations() * kStops);
}

// The same text parsed and its stops' attributes and colour text read with TinyXML alone.
void BM_TinyXmlRead(benchmark::State& state) {
    const std::string& text = FountainText();
    for (auto _ : state) {
        TiXmlDocument document;
        document.Parse(text.c_str(), nullptr, TIXML_ENCODING_UTF8);
        const TiXmlElement* colors =
            document.RootElement()->FirstChildElement("fountain")->FirstChildElement("colors");
        // The sum and the count use every value that was read, which keeps the compiler from
        // dropping the reads.
        double sum = 0;
        size_t models = 0;
        for (const TiXmlElement* color = colors->FirstChildElement("color"); color;
             color = color->NextSiblingElement("color")) {
            double value = 0;
            color->QueryDoubleAttribute("position", &value);
            sum += value;
            color->QueryDoubleAttribute("opacity", &value);
            sum += value;
            color->QueryDoubleAttribute("midpoint", &value);
            sum += value;
            const std::string colorText = color->GetText() ? color->GetText() : "";
            // Counts the parts between semicolons. In cmyk(10,20,30,40);rgb(12,34,56) the first
            // search finds index 17 and the second finds nothing, which gives 2. An empty text
            // still counts as 1.
            for (size_t at = 0; at != std::string::npos; at = colorText.find(';', at + 1)) ++models;
        }
        benchmark::DoNotOptimize(sum);
        benchmark::DoNotOptimize(models);
    }
    state.SetItemsProcessed(state.iterations() * kStops);
}

}  // namespace

// Each fill benchmark is followed by its TinyXML counterpart, and both count stops, so their rates
// compare directly.
BENCHMARK(BM_FillWrite)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TinyXmlWrite)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FillRead)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TinyXmlRead)->Unit(benchmark::kMillisecond);
