// Describes zip containers through the managed container classes: MIME type, metadata, part
// names and the best thumbnail, and for a fill package its type and whether it has a preview.
//   containerinfo <file>...   describes each file
// Without arguments it makes a sample container and a sample fill package in a temporary folder
// and describes them.
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <typeinfo>

#include "containers/fills/fill_info.h"
#include "containers/fills/fill_schema.h"
#include "containers/managed/fill_container.h"
#include "containers/managed/zip_container.h"
#include "containers/native/fill_container.h"
#include "foundation/imaging/image.h"
#include "foundation/text/conversions.h"
#include "platform/clr/exception.h"
#include "platform/clr/managed_string.h"
#include "xml/metadata/schema.h"

namespace {

using WexoInterop::MetadataProperty;
using WexoInterop::MetadataReader;
using WString = WexoPlatform::WexoStringW;

// Indexed by the numeric value of MetadataProperty: Describe casts the index back to the enum, so
// 0 must be Title, 11 DocumentID and 22 ContentVersion. A name added, removed or moved here
// without the same change in the enum would label values wrongly.
constexpr const char* kPropertyNames[] = {
    "Title",      "Description", "Author",     "LastAuthor",  "Subject",        "Copyright",
    "Revision",   "Keywords",    "Notes",      "Language",    "Identifier",     "DocumentID",
    "InstanceID", "CreatorTool", "CreateDate", "ModifyDate",  "MetadataDate",   "Rating",
    "Format",     "SubFormat",   "Version",    "DerivedFrom", "ContentVersion",
};

// Managed text is UTF-16, so it goes through a wide string first and from there to UTF-8.
std::string Utf8(const std::u16string& text) {
    return std::string(WexoUtils::String::WideToMultiByte(
        WString(Platform::Clr::FromManaged(text).c_str()), 65001));
}

std::string Utf8(const WString& text) {
    return std::string(WexoUtils::String::WideToMultiByte(text, 65001));
}

std::string GuidText(const WexoUtils::Guid& guid) { return Utf8(guid.ToString()); }

// The value of one property through the getter that reads it; empty when it holds none.
std::string ValueText(const WexoInterop::ZipContainer& container, MetadataProperty prop) {
    // The property's row names the getter that fits its type. A property whose reader is None
    // falls through to the empty text at the end, which Describe takes as nothing to print.
    switch (WexoInterop::GetMetadataPropertyRow(prop).reader) {
        case MetadataReader::String:
            return Utf8(container.GetStringMetadata(prop));
        case MetadataReader::Value:
            // An absent number shows up as std::bad_cast, so the exception is an ordinary outcome
            // here and becomes an empty text. The %g format drops needless zeros: 4 prints as 4,
            // and 4.5 as 4.5.
            try {
                char number[32];
                std::snprintf(number, sizeof number, "%g", container.GetValueMetadata(prop));
                return number;
            } catch (const std::bad_cast&) {
                return "";  // absent
            }
        case MetadataReader::GUID: {
            const WexoUtils::Guid guid = container.GetGUIDMetadata(prop);
            // The nil identifier stands for a property without a value.
            return guid.IsNil() ? "" : GuidText(guid);
        }
        case MetadataReader::MultiLanguageString: {
            // The default text, then the other languages.
            std::string text, languages;
            const auto value = container.GetMultiLanguageStringMetadata(prop);
            for (const auto& [language, entry] : value->GetMultLangStr()->GetMap()) {
                // The entry with an empty language key is the default text. It is kept apart so
                // that it comes first wherever it stands in the map.
                if (language.IsEmpty()) {
                    text = Utf8(entry);
                } else {
                    // The first language opens the bracket and later ones add a comma. An entry
                    // for de with the text Hafen gives " (de: Hafen", and the return below closes
                    // the bracket.
                    languages +=
                        (languages.empty() ? " (" : ", ") + Utf8(language) + ": " + Utf8(entry);
                }
            }
            return languages.empty() ? text : text + languages + ")";
        }
        case MetadataReader::Date: {
            const Platform::Clr::DateTime date = container.GetDateMetadata(prop);
            // The first day of 1601, at any time of day, is taken as no date.
            if (date.Year() == 1601 && date.Month() == 1 && date.Day() == 1) return "";
            char text[40];
            std::snprintf(text, sizeof text, "%04d-%02d-%02d %02d:%02d:%02d UTC", date.Year(),
                          date.Month(), date.Day(), date.Hour(), date.Minute(), date.Second());
            return text;
        }
        case MetadataReader::GUIDList: {
            std::string list;
            for (const WexoUtils::Guid& guid : container.GetGUIDListMetadata(prop)) {
                list += (list.empty() ? "" : ", ") + GuidText(guid);
            }
            return list;
        }
        case MetadataReader::None:
            break;
    }
    return "";
}

// Opens path but prints shownName as the heading, so the samples are listed without their random
// folder. Returns 0 when the file was described and 1 when it is no container, values that main
// can combine with a bitwise or.
int Describe(const std::string& path, const std::string& shownName) {
    const std::u16string managedPath = Platform::Clr::ToManaged(
        std::wstring(WexoUtils::String::Utf8ToWide(path.c_str()).GetString()));
    try {
        // The managed and native handles, and the fill handle further down, have the same file
        // open at once; all of them are read-only.
        WexoInterop::ZipContainer container(managedPath, WexoInterop::ZipFileOpenMode::ReadOnly);
        // The MIME type and the thumbnail's record come from the native handle.
        ::ZipContainer native = ::ZipContainer::Open(WexoUtils::String::Utf8ToWide(path.c_str()),
                                                     ZipFile::OpenMode::ReadOnly, nullptr, {});
        std::printf("%s\n  MIME type: %s\n  metadata:\n", shownName.c_str(),
                    Utf8(native.GetMimeType()).c_str());
        for (int i = 0; i < static_cast<int>(std::size(kPropertyNames)); ++i) {
            const std::string value = ValueText(container, static_cast<MetadataProperty>(i));
            if (!value.empty()) std::printf("    %s: %s\n", kPropertyNames[i], value.c_str());
        }
        std::printf("  parts:\n");
        for (const std::u16string& name : container.GetFileNames(u".*")) {
            std::printf("    %s\n", Utf8(name).c_str());
        }
        // The native record gives the part name and the size in pixels, while the managed call
        // decides whether there is a thumbnail to report. The record is printed only if that call
        // returns an image.
        const auto [thumbnail, info] = native.FindBestMatchImage(kRootFileKindThumbnail, 0, 0, -1);
        if (container.GetThumbnail(0, 0)) {
            std::printf("  thumbnail: %s, %d x %d\n", Utf8(thumbnail).c_str(), info.imageWidth,
                        info.imageHeight);
        } else {
            std::printf("  thumbnail: none\n");
        }
        // Asked of the path before a FillContainer is made, so for other containers the
        // description simply ends without the fill lines.
        if (WexoInterop::FillContainer::IsFillContainer(managedPath)) {
            WexoInterop::FillContainer fill(managedPath, WexoInterop::ZipFileOpenMode::ReadOnly);
            // Indexed by the numeric value of the fill type, so the order must match that enum: 0
            // is bitmapTile, 1 vectorTile and 2 fountain.
            static constexpr const char* kTypes[] = {"bitmapTile", "vectorTile", "fountain"};
            std::printf("  fill type: %s\n  tiled preview: %s\n",
                        kTypes[static_cast<int>(fill.Type())],
                        fill.GetImageForTiledPreview(0, 0) ? "yes" : "none");
        }
        return 0;
    } catch (const Platform::Clr::InvalidDataException&) {
        // Goes to stderr, apart from the description, and names the real path in place of the
        // shown name.
        std::fprintf(stderr, "containerinfo: %s is no container\n", path.c_str());
        return 1;
    }
}

namespace Schema = ZipContainerSchema::Metadata;

// One fixed time for the three dates, so a description is the same on every run.
void SetDates(::ZipContainer& native) {
    // SYSTEMTIME has the weekday before the day of the month: after year and month, 6 is Saturday
    // and 9 is the day, followed by 18:30 as the time.
    const SYSTEMTIME saved{2024, 3, 6, 9, 18, 30, 0, 0};
    const WexoUtils::Time time = WexoUtils::Time::FromSystemTime(saved, WexoUtils::TimeZone::UTC);
    for (const auto* def : {&Schema::CreateDate, &Schema::ModifyDate, &Schema::MetadataDate}) {
        native.SetMetadata(*def, time);
    }
}

// The holder receives a bitmap made with new. Nothing is painted on it, since the description uses
// the size of the thumbnail and only the presence of the preview.
ZipContainerImpl::ImageHolder GreyImage(int width, int height) {
    return std::make_unique<ZipContainerImpl::HeldImage>(
        new Gdiplus::Bitmap(width, height, Gdiplus::PixelFormat24bppRGB));
}

// A container with a page, a thumbnail and fixed metadata.
bool MakeSample(const std::string& path) {
    ::ZipContainer native = ::ZipContainer::Open(WexoUtils::String::Utf8ToWide(path.c_str()),
                                                 ZipFile::OpenMode::ReadWrite,
                                                 L"application/x-vnd.example.doc+zip", {});
    if (!native) return false;
    MultiLanguageString title;
    // The default text and a German one, so that the sample exercises the bracketed list of
    // languages in ValueText.
    title.SetDefaultLangString(L"Harbour at dawn");
    title.SetLangString(L"de", L"Hafen im Morgengrauen");
    native.SetMetadata(Schema::Title, title);
    native.SetMetadata(Schema::Author, std::vector<WString>{L"Ann Example", L"Bo Sample"});
    native.SetMetadata(Schema::Revision, 4);
    native.SetMetadata(Schema::Rating, 4.5);
    native.SetMetadata(Schema::DocumentID,
                       WexoUtils::Guid::Parse(L"6f9619ff-8b86-d011-b42d-00c04fc964ff"));
    SetDates(native);
    native.SetMetadata(Schema::ContentVersion, WString(L"2.1"));
    WexoUtils::Stream page =
        native.GetEngine()->OpenPartForWriting(L"content/page1.xml", false, false, nullptr);
    const char pageText[] = "<page number=\"1\"/>\n";
    // One less than the array size, to leave the terminating zero out of the part.
    if (!page || !page.Write(pageText, sizeof pageText - 1)) return false;
    // Assigning an empty stream gives up the handle on the page before the thumbnail is stored and
    // the container closed.
    page = WexoUtils::Stream();
    // Close runs only if the thumbnail was stored, and either failure makes the whole sample count
    // as failed.
    return native.GetEngine()->StoreThumbnail(GreyImage(64, 48), true) && native.Close();
}

// A fountain fill package with fixed identifiers and a preview.
bool MakeSampleFill(const std::string& path) {
    ::FillContainer native = ::FillContainer::Open(WexoUtils::String::Utf8ToWide(path.c_str()),
                                                   ZipFile::OpenMode::ReadWrite);
    FountainFillInfo fountain;
    // Fixed values keep the description the same from run to run.
    fountain.documentId = WexoUtils::Guid::Parse(L"11111111-2222-3333-4444-555555555555");
    fountain.instanceId = WexoUtils::Guid::Parse(L"66666666-7777-8888-9999-aaaaaaaaaaaa");
    // The handle is tested first, so nothing is set on a container that failed to open.
    if (!native || !native.SetSubtypeInfo(fountain)) return false;
    SetDates(native);
    return native.GetEngine()->StoreImage(
               GreyImage(96, 96), FillContainerSchema::RootFileKind::preview, nullptr, 0, true) &&
           native.Close();
}

}  // namespace

int main(int argc, char** argv) {
    if (argc > 1) {
        int failed = 0;
        // The or keeps an earlier failure while the remaining files are still described; the exit
        // code is 1 if at least one failed.
        for (int i = 1; i < argc; ++i) failed |= Describe(argv[i], argv[i]);
        return failed;
    }
    // An empty TMPDIR is treated like one that is not set, and /tmp is used.
    const char* tmp = std::getenv("TMPDIR");
    std::string folder = std::string(tmp && *tmp ? tmp : "/tmp") + "/containerinfo-XXXXXX";
    // mkdtemp replaces the X characters in place; the length stays the same, so the string can be
    // used as it is afterwards.
    if (mkdtemp(folder.data()) == nullptr) return 1;
    const std::string sample = folder + "/sample.zip";
    const std::string fill = folder + "/sample.fill";
    // Shows the command that would give the output below, with the same short names that are
    // passed to Describe.
    std::printf("$ containerinfo sample.zip sample.fill\n");
    int result = MakeSample(sample) ? Describe(sample, "sample.zip") : 1;
    // The second sample is made even if the first failed, and the folder is removed in both cases.
    result |= MakeSampleFill(fill) ? Describe(fill, "sample.fill") : 1;
    std::filesystem::remove_all(folder);
    return result;
}
