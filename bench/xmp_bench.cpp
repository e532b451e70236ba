// Reading every property of a full packet and writing a full packet, against exempi parsing,
// reading, setting and serializing the same properties; both legacy conversions of the packet
// against exempi copying every property of the packet into a new one.
#include <benchmark/benchmark.h>
#include <exempi/xmp.h>
#include <tinyxml.h>

#include <string>

#include "xml/metadata/legacy_conversion.h"
#include "xml/metadata/namespaces.h"
#include "xml/metadata/schema.h"
#include "xml/tree/xml_file.h"

namespace {

namespace Zip = ZipContainerSchema::Metadata;
namespace Pvx = PvxSchema::Metadata;
namespace NS = Metadata::Namespaces;
using WexoUtils::Any;
using WString = WexoPlatform::WexoStringW;

// One property in two forms: value goes to the library's container and texts to exempi. The
// pointers in texts refer to string literals, so copies of the structure can share them.
struct Property {
    const Metadata::Property::Def* def;
    Any value;
    std::vector<const char*> texts;  // the same value as exempi sets it, item by item
};

// The single list behind both sides of the comparison. Each entry needs at least one text, because
// SetAll takes the first without checking, and its texts must say the same as its value.
std::vector<Property> Properties() {
    MultiLanguageString title;
    title.SetLangString(L"", L"Title");
    const WexoUtils::Guid id = WexoUtils::Guid::Parse(L"0a1b2c3d-4e5f-6071-8293-a4b5c6d7e8f9");
    return {
        {&Zip::Title, Any(title), {"Title"}},
        {&Zip::Author, Any(std::vector<WString>{L"A", L"B"}), {"A", "B"}},
        {&Zip::LastAuthor, Any(WString(L"C")), {"C"}},
        {&Zip::Revision, Any(3), {"3"}},
        {&Zip::Identifier, Any(id), {"0a1b2c3d-4e5f-6071-8293-a4b5c6d7e8f9"}},
        {&Zip::DocumentID, Any(id), {"0a1b2c3d-4e5f-6071-8293-a4b5c6d7e8f9"}},
        {&Zip::InstanceID, Any(id), {"0a1b2c3d-4e5f-6071-8293-a4b5c6d7e8f9"}},
        {&Zip::CreatorTool, Any(WString(L"Tool")), {"Tool"}},
        {&Zip::CreateDate,
         Any(WexoUtils::Time::FromTicks(133'000'000'000'000'000)),
         {"2022-06-18T04:26:40Z"}},
        {&Zip::Rating, Any(4.5), {"4.5"}},
        {&Zip::Format, Any(WString(L"image/png")), {"image/png"}},
        {&Pvx::CoreVersion, Any(24), {"24"}},
        {&Pvx::ProductName, Any(WString(L"Suite")), {"Suite"}},
        {&Pvx::PageWidth, Any(210.5), {"210.5"}},
        {&Pvx::FontsEmbedded, Any(true), {"true"}},
    };
}

// Sets every property of the list in a new container and prints its document. The text is returned
// as a copy, since the printer's buffer ends with this function.
std::string FullPacket() {
    Metadata::Container container;
    for (const Property& p : Properties())
        container.SetMetadata(container.FindDescription(), *p.def, p.value);
    TiXmlPrinter printer;
    XmlNS::Document::ToXmlFile(container.document)->document.Accept(&printer);
    return printer.CStr();
}

// Each iteration starts from text: it parses the packet, builds a container from it and then asks
// for every property. Making the packet and the list stays outside the time.
void BM_ReadEveryDescriptor(benchmark::State& state) {
    const std::string packet = FullPacket();
    const std::vector<Property> properties = Properties();
    for (auto _ : state) {
        Wexo::XmlFile file(packet.c_str());
        Metadata::Container container(Metadata::Container::ReadXmpDocument(file.document));
        for (const Property& p : properties)
            benchmark::DoNotOptimize(container.GetMetadata(*p.def));
    }
}

void BM_WriteFullPacket(benchmark::State& state) {
    const std::vector<Property> properties = Properties();
    for (auto _ : state) {
        // A fresh container each time means that every property is added and none replaced.
        Metadata::Container container;
        for (const Property& p : properties)
            container.SetMetadata(container.FindDescription(), *p.def, p.value);
        TiXmlPrinter printer;
        XmlNS::Document::ToXmlFile(container.document)->document.Accept(&printer);
        benchmark::DoNotOptimize(printer.Size());
    }
}

// Chooses the exempi call by the type in the property's definition, since exempi has separate
// functions for localized texts, arrays and simple values. The packet should be new: array items
// are appended, so a second call on the same packet would double them.
void SetAll(XmpPtr xmp, const std::vector<Property>& properties) {
    for (const Property& p : properties) {
        const char* uri = p.def->name->ns->uri;
        const char* local = p.def->name->local;
        if (*p.def->type == typeid(Metadata::DataType::AltLangStringArray)) {
            xmp_set_localized_text(xmp, uri, local, "", "x-default", p.texts.front(), 0);
        } else if (*p.def->type == typeid(Metadata::DataType::OrderedStringArray)) {
            // The ordered flag tells exempi what kind of array to create when the first item
            // arrives. With the texts A and B, the first append creates the array and the second
            // extends it, keeping their order.
            for (const char* item : p.texts)
                xmp_append_array_item(xmp, uri, local, XMP_PROP_ARRAY_IS_ORDERED, item, 0);
        } else {
            xmp_set_property(xmp, uri, local, p.texts.front(), 0);
        }
    }
}

void BM_ExempiRead(benchmark::State& state) {
    // The library must be initialized before any other exempi call.
    xmp_init();
    // exempi refuses properties in a namespace it does not know, so these are registered before
    // SetAll runs. The null says that the prefix actually registered is not wanted.
    for (const XmlNS::Namespace* ns : {&NS::Wexo, &NS::Pvx, &NS::PvxInfo})
        xmp_register_namespace(ns->uri, ns->prefix, nullptr);
    const std::vector<Property> properties = Properties();
    XmpPtr source = xmp_new_empty();
    SetAll(source, properties);
    XmpStringPtr buffer = xmp_string_new();
    // The option leaves out the xpacket processing instructions around the XML. The packet read
    // below is thus in exempi's own form, not the one FullPacket makes.
    xmp_serialize(source, buffer, XMP_SERIAL_OMITPACKETWRAPPER, 0);
    const std::string packet = xmp_string_cstr(buffer);
    // One string object receives every value and is reused throughout, so the loop does not time
    // its creation.
    XmpStringPtr value = xmp_string_new();
    for (auto _ : state) {
        XmpPtr xmp = xmp_new(packet.data(), packet.size());
        for (const Property& p : properties)
            benchmark::DoNotOptimize(
                xmp_get_property(xmp, p.def->name->ns->uri, p.def->name->local, value, nullptr));
        xmp_free(xmp);
    }
    xmp_string_free(value);
    xmp_string_free(buffer);
    xmp_free(source);
}

void BM_ExempiWrite(benchmark::State& state) {
    xmp_init();
    for (const XmlNS::Namespace* ns : {&NS::Wexo, &NS::Pvx, &NS::PvxInfo})
        xmp_register_namespace(ns->uri, ns->prefix, nullptr);
    const std::vector<Property> properties = Properties();
    XmpStringPtr buffer = xmp_string_new();
    for (auto _ : state) {
        // A new packet per iteration is required because SetAll appends array items. The output
        // string is reused, as each serialization replaces its content.
        XmpPtr xmp = xmp_new_empty();
        SetAll(xmp, properties);
        xmp_serialize(xmp, buffer, XMP_SERIAL_OMITPACKETWRAPPER, 0);
        benchmark::DoNotOptimize(xmp_string_cstr(buffer));
        xmp_free(xmp);
    }
    xmp_string_free(buffer);
}

void BM_ConvertToLegacy(benchmark::State& state) {
    // Parsing and building the container are done once, so the loop times only the conversion and
    // the release of its result; nothing is printed.
    Wexo::XmlFile file(FullPacket().c_str());
    const Metadata::Container current(Metadata::Container::ReadXmpDocument(file.document));
    for (auto _ : state) benchmark::DoNotOptimize(ConvertToLegacyMetadata(current).document.get());
}

void BM_ConvertFromLegacy(benchmark::State& state) {
    Wexo::XmlFile file(FullPacket().c_str());
    // The input is produced by the opposite conversion, outside the loop, so it already has the
    // legacy form that the timed function takes.
    const Metadata::Container legacy = ConvertToLegacyMetadata(
        Metadata::Container(Metadata::Container::ReadXmpDocument(file.document)));
    for (auto _ : state) benchmark::DoNotOptimize(ConvertFromLegacyMetadata(legacy).document.get());
}

// The exempi counterpart of a conversion: parse the packet, copy every property into a new packet
// and serialize it.
void BM_ExempiCopyEveryProperty(benchmark::State& state) {
    xmp_init();
    for (const XmlNS::Namespace* ns : {&NS::Wexo, &NS::Pvx, &NS::PvxInfo})
        xmp_register_namespace(ns->uri, ns->prefix, nullptr);
    const std::string packet = FullPacket();
    const std::vector<Property> properties = Properties();
    XmpStringPtr value = xmp_string_new();
    // The lookup reports which language it actually matched; the string is there to receive that
    // and is not read.
    XmpStringPtr language = xmp_string_new();
    XmpStringPtr buffer = xmp_string_new();
    for (auto _ : state) {
        XmpPtr source = xmp_new(packet.data(), packet.size());
        XmpPtr copy = xmp_new_empty();
        for (const Property& p : properties) {
            const char* uri = p.def->name->ns->uri;
            const char* local = p.def->name->local;
            if (*p.def->type == typeid(Metadata::DataType::AltLangStringArray)) {
                // The value is copied only if the lookup succeeds, so a property absent from the
                // source is left out of the copy.
                if (xmp_get_localized_text(source, uri, local, "", "x-default", language, value,
                                           nullptr))
                    xmp_set_localized_text(copy, uri, local, "", "x-default",
                                           xmp_string_cstr(value), 0);
            } else if (*p.def->type == typeid(Metadata::DataType::OrderedStringArray)) {
                // Array items are numbered from 1, and the first failed lookup ends the loop. For
                // two authors, items 1 and 2 are copied and the request for item 3 stops it; an
                // absent array copies nothing.
                for (int32_t i = 1; xmp_get_array_item(source, uri, local, i, value, nullptr); ++i)
                    xmp_append_array_item(copy, uri, local, XMP_PROP_ARRAY_IS_ORDERED,
                                          xmp_string_cstr(value), 0);
            } else if (xmp_get_property(source, uri, local, value, nullptr)) {
                xmp_set_property(copy, uri, local, xmp_string_cstr(value), 0);
            }
        }
        xmp_serialize(copy, buffer, XMP_SERIAL_OMITPACKETWRAPPER, 0);
        benchmark::DoNotOptimize(xmp_string_cstr(buffer));
        // Both packets belong to this iteration and are freed in it, while the three strings live
        // until after the loop.
        xmp_free(copy);
        xmp_free(source);
    }
    xmp_string_free(buffer);
    xmp_string_free(language);
    xmp_string_free(value);
}

// Benchmarks run and print in the order of registration, which puts the exempi copy between the
// two conversions it is compared with.
BENCHMARK(BM_ConvertToLegacy);
BENCHMARK(BM_ExempiCopyEveryProperty);
BENCHMARK(BM_ConvertFromLegacy);
BENCHMARK(BM_ReadEveryDescriptor);
BENCHMARK(BM_WriteFullPacket);
BENCHMARK(BM_ExempiRead);
BENCHMARK(BM_ExempiWrite);

}  // namespace
