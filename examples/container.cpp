// Makes a zip container with a main part, a part linked to another part of the same container
// and one linked to a file beside it (through a path placeholder), commits it, opens it again
// and prints what a reader of the container sees. Works in a temporary folder of its own.
//   container            as above
//   container <folder>   also leaves a copy of the container in the folder
#include <unistd.h>

#include <clocale>
#include <cstdio>
#include <filesystem>
#include <string>

#include "containers/native/zip_container.h"
#include "foundation/text/conversions.h"
#include "xml/metadata/schema.h"

namespace {

using WString = ZipContainer::WString;
namespace Schema = ZipContainerSchema::Metadata;

// Paths and printed text are UTF-8 here while the container takes wide strings; this and Narrow
// convert at that border.
WString Wide(const std::string& text) { return WexoUtils::String::Utf8ToWide(text.c_str()); }

std::string Narrow(const WString& text) {
    return std::string(WexoUtils::String::WideToMultiByte(text, 65001));
}

// Returns false when the part cannot be opened or written. With info the part is also described as
// a root file; without it the engine gets null. The stream is local, so one part is let go before
// the next is opened.
bool WritePart(ZipContainer& container, const wchar_t* name, const std::string& text,
               const ZipContainer::RootFileInfo* info = nullptr) {
    WexoUtils::Stream part = container.GetEngine()->OpenPartForWriting(name, false, false, info);
    return part && part.Write(text.data(), text.size());
}

// Reads in pieces of up to 4096 bytes until a read succeeds with zero bytes, which marks the end.
// Failures come back as text in brackets for the listing, and a read error drops what was gathered
// so far.
std::string ReadPart(ZipContainer& container, const WString& name) {
    WexoUtils::Stream part = container.OpenFile(name, false);
    if (!part) return "(not found)";
    std::string text;
    char buffer[4096];
    for (;;) {
        uint64_t got = 0;
        if (!part.Read(buffer, sizeof buffer, got)) return "(unreadable)";
        if (got == 0) return text;
        text.append(buffer, got);
    }
}

bool Make(const std::string& path, const Wexo::PathResolver& resolver) {
    ZipContainer container = ZipContainer::Open(Wide(path), ZipFile::OpenMode::ReadWrite,
                                                L"application/x-wexo-report", resolver);
    if (!container) return false;
    // Kind, media type and caption, which Print shows for the root file as: kind main, text/xml,
    // "Quarterly report".
    const ZipContainer::RootFileInfo main(L"main", L"text/xml", L"Quarterly report");
    // The second part is written only if the first succeeded; the outcome is kept until the end,
    // where it decides whether to commit.
    bool ok = WritePart(container, L"content/report.xml", "<report quarter=\"3\"/>", &main) &&
              WritePart(container, L"content/summary.txt", "Sales rose by a tenth.");
    ZipContainerImpl& engine = *container.GetEngine();
    // The name content/abstract.txt gets no data of its own, just a reference to the summary part.
    engine.SetLink(L"content/abstract.txt", L"self:///content/summary.txt");
    // The first alternative names no file; the second reaches the folder through $SHARED$.
    engine.SetLink(L"content/notes.txt",
                   L"file:///$SHARED$/missing.txt;file:///$SHARED$/shared-notes.txt");
    MultiLanguageString title;
    title.SetDefaultLangString(L"Report, third quarter");
    container.SetMetadata(Schema::Title, title);
    // Close is reached only when both parts were written, and its result becomes the result of
    // Make.
    return ok && container.Close();
}

// Opens the file afresh, so what it prints comes from the committed container and not from objects
// left over from Make. It needs the same resolver, as the notes link holds a placeholder.
bool Print(const std::string& path, const Wexo::PathResolver& resolver) {
    ZipContainer container =
        ZipContainer::Open(Wide(path), ZipFile::OpenMode::ReadOnly, nullptr, resolver);
    if (!container) return false;
    std::printf("mime type: %s\n", Narrow(container.GetMimeType()).c_str());
    std::printf("title:     %s\n", Narrow(container.GetStringMetadata(Schema::Title)).c_str());
    std::printf("format:    %s\n", Narrow(container.GetStringMetadata(Schema::Format)).c_str());
    std::printf("root files:\n");
    for (const auto& [part, info] : container.GetEngine()->GetRootFiles()) {
        std::printf("  %s  kind %s, %s, \"%s\"\n", Narrow(part).c_str(),
                    Narrow(info.fileKind).c_str(), Narrow(info.mediaType).c_str(),
                    Narrow(info.caption.GetDefaultLangString()).c_str());
    }
    std::printf("links:\n");
    for (const auto& [part, reference] : container.GetEngine()->GetLinkMap().List(nullptr)) {
        std::printf("  %s -> %s\n", Narrow(part).c_str(), Narrow(reference).c_str());
    }
    std::printf("zip entries:");
    for (const WString& name : container.GetEngine()->GetZipFile().GetEntryNames(nullptr)) {
        std::printf(" %s", Narrow(name).c_str());
    }
    std::printf("\nparts:\n");
    // The entries above were asked of the zip file itself. These names come from the container,
    // limited by the pattern to those under content/, and each is read through the container too.
    for (const WString& name : container.GetFileNames(L"content/.*")) {
        std::printf("  %-22s %s\n", Narrow(name).c_str(), ReadPart(container, name).c_str());
    }
    return container.Close();
}

}  // namespace

int main(int argc, char** argv) {
    std::setlocale(LC_ALL, "");
    // An array and not a pointer to a literal, because mkdtemp writes the chosen name over the six
    // X characters.
    char folder[] = "/tmp/container-XXXXXX";
    if (mkdtemp(folder) == nullptr) return 1;
    const std::string path = std::string(folder) + "/report.zip";
    const std::string notes = std::string(folder) + "/shared-notes.txt";
    if (FILE* out = std::fopen(notes.c_str(), "wb")) {
        std::fputs("Notes kept beside the container.", out);
        std::fclose(out);
    }
    // Maps the placeholder to the temporary folder, whose name differs on each run, so the link
    // text can stay the same.
    const Wexo::PathResolver resolver{{L"$SHARED$", Wide(folder)}};
    // Print runs only after Make has succeeded and its container has gone out of scope.
    bool ok = Make(path, resolver) && Print(path, resolver);
    if (!ok) std::fprintf(stderr, "container: the container could not be made or read\n");
    if (ok && argc > 1) {
        // With an error_code the copy reports failure without throwing, so the clean-up below
        // still runs. An existing report.zip in the folder is replaced.
        std::error_code error;
        std::filesystem::copy_file(path, std::filesystem::path(argv[1]) / "report.zip",
                                   std::filesystem::copy_options::overwrite_existing, error);
        ok = !error;
        if (error) std::fprintf(stderr, "container: cannot copy it to %s\n", argv[1]);
    }
    // rmdir removes only an empty folder, so both files have to go first. This also runs after a
    // failure, when a file may not be there; the results are ignored.
    std::remove(notes.c_str());
    std::remove(path.c_str());
    rmdir(folder);
    return ok ? 0 : 1;
}
