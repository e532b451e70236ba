// Builds the XMP metadata of a container: title, creator, dates, identifiers and a clipping
// rectangle; prints the packet, reads it back and prints each property by its descriptor, then
// converts it to the legacy shape and back and prints both.
#include <tinyxml.h>

#include <cstdio>
#include <string>

#include "foundation/text/conversions.h"
#include "platform/win/codepage.h"
#include "xml/metadata/legacy_conversion.h"
#include "xml/metadata/schema.h"
#include "xml/tree/xml_file.h"

namespace {

namespace Zip = ZipContainerSchema::Metadata;
namespace Pvx = PvxSchema::Metadata;
using WString = WexoPlatform::WexoStringW;

// Converts to UTF-8 for printf; the result owns its bytes, so c_str() stays valid for the whole
// printf statement.
std::string Narrow(const WString& text) {
    return WexoUtils::String::WideToMultiByte(text, CP_UTF8).GetString();
}

}  // namespace

int main() {
    Metadata::Container container;
    XmlNS::Node* description = container.FindDescription();
    MultiLanguageString title;
    title.SetLangString(L"", L"Harbour at dawn");
    title.SetLangString(L"de", L"Hafen im Morgengrauen");
    // An Any gives its value back only by exact type, so the read-back below has to ask for
    // MultiLanguageString as well.
    container.SetMetadata(description, Zip::Title, WexoUtils::Any(title));
    // The vector type is spelled out because it becomes the type held in the Any.
    container.SetMetadata(description, Zip::Author,
                          WexoUtils::Any(std::vector<WString>{L"Ada", L"Grace"}));
    // The third field is the day of the week, not the day: this is Friday (5), 1 March 2024,
    // 08:30:15.000.
    SYSTEMTIME created{2024, 3, 5, 1, 8, 30, 15, 0};
    container.SetMetadata(
        description, Zip::CreateDate,
        WexoUtils::Any(WexoUtils::Time::FromSystemTime(created, WexoUtils::TimeZone::UTC)));
    // Taken from the clock, so this line of the output differs from run to run.
    container.SetMetadata(description, Zip::ModifyDate,
                          WexoUtils::Any(WexoUtils::GetWallClock().Now()));
    container.SetMetadata(
        description, Zip::DocumentID,
        WexoUtils::Any(WexoUtils::Guid::Parse(L"0a1b2c3d-4e5f-6071-8293-a4b5c6d7e8f9")));
    container.SetMetadata(
        description, Zip::InstanceID,
        WexoUtils::Any(WexoUtils::Guid::Parse(L"{99999999-8888-7777-6666-555555555555}")));
    // The fields are left, top, right, bottom, so the rectangle is 210 wide and 297 high.
    container.SetMetadata(description, Pvx::ClipRect, WexoUtils::Any(tagRECT{0, 0, 210, 297}));

    // The file made by ToXmlFile is a temporary that lasts until the end of the Accept statement.
    // The printer keeps its own text, so CStr() stays usable while the printer lives.
    TiXmlPrinter printer;
    XmlNS::Document::ToXmlFile(container.document)->document.Accept(&printer);
    std::printf("Packet:\n%s\n", printer.CStr());

    // The argument is the packet text itself, not a path, so everything printed from back has gone
    // through serialised XML.
    Wexo::XmlFile file(printer.CStr());
    Metadata::Container back(Metadata::Container::ReadXmpDocument(file.document));
    std::printf("Read back:\n");
    const std::pair<const char*, const Metadata::Property::Def*> texts[] = {
        {"Title", &Zip::Title}, {"Author", &Zip::Author}};
    for (const auto& [name, def] : texts)
        std::printf("  %s: %s\n", name, Narrow(back.GetStringMetadata(*def)).c_str());
    // The empty fallback means that a missing title, or one held as another type, gives an empty
    // object instead of an exception.
    const auto german =
        back.GetMetadata(Zip::Title).TryGet<MultiLanguageString>({}).GetLangStringOnly(L"de");
    std::printf("  Title (de): %s\n", Narrow(german).c_str());
    const Metadata::DataType::Date date;
    for (const auto& [name, def] :
         {std::pair{"CreateDate", &Zip::CreateDate}, std::pair{"ModifyDate", &Zip::ModifyDate}})
        std::printf("  %s: %s\n", name, date.ToString(back.GetMetadata(*def)).GetString());
    for (const auto& [name, def] :
         {std::pair{"DocumentID", &Zip::DocumentID}, std::pair{"InstanceID", &Zip::InstanceID}})
        std::printf("  %s: %s\n", name,
                    Narrow(back.GetMetadata(*def).TryGet<WexoUtils::Guid>({}).ToString()).c_str());
    // Without a stored rectangle the fallback makes this print four zeros.
    const tagRECT clip = back.GetMetadata(Pvx::ClipRect).TryGet<tagRECT>({});
    std::printf("  ClipRect: left %d, top %d, right %d, bottom %d\n", clip.left, clip.top,
                clip.right, clip.bottom);

    // Starts from the container that was read back, not from the one built above.
    const Metadata::Container legacy = ConvertToLegacyMetadata(back);
    TiXmlPrinter legacyPrinter;
    XmlNS::Document::ToXmlFile(legacy.document)->document.Accept(&legacyPrinter);
    std::printf("Legacy shape:\n%s\n", legacyPrinter.CStr());
    // Built from the legacy container alone, so whatever the legacy shape cannot carry is absent
    // from this last packet.
    const Metadata::Container current = ConvertFromLegacyMetadata(legacy);
    // A new printer for each document, because a TiXmlPrinter appends to the text it already
    // holds.
    TiXmlPrinter currentPrinter;
    XmlNS::Document::ToXmlFile(current.document)->document.Accept(&currentPrinter);
    std::printf("Back from the legacy shape:\n%s\n", currentPrinter.CStr());
    return 0;
}
