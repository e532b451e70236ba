// Writes seed containers for container_open_fuzz into the folder given as the only argument:
// both layouts with links, metadata and root files, legacy metadata, and broken system parts.
#include <cstdio>
#include <string>

#include "containers/native/zip_container.h"
#include "foundation/text/conversions.h"
#include "xml/metadata/schema.h"

namespace {

using WString = ZipContainer::WString;

// The size comes from the string, so no closing NUL is written. The stream is a local, so this
// handle to the entry is gone before the caller starts the next one.
bool WriteEntry(const ZipFile& file, const wchar_t* name, const std::string& data) {
    WexoUtils::Stream stream = file.CreateEntry(name, 3, false);
    return stream && stream.Write(data.data(), data.size());
}

// Both flags go straight to OpenPath; the parts, links and title are the same for each call, so
// the seeds differ only through those flags.
bool MakeContainer(const std::string& path, bool newLayout, bool legacy) {
    ZipContainer container = ZipContainer::OpenPath(
        WexoUtils::String::Utf8ToWide(path.c_str()), ZipFile::OpenMode::ReadWrite,
        L"application/x-wexo-seed", {}, true, newLayout, legacy);
    if (!container) return false;
    ZipContainerImpl& engine = *container.GetEngine();
    ZipContainer::RootFileInfo main(kRootFileKindMain, L"text/xml", L"Main");
    main.caption.SetLangString(L"de", L"Haupt");
    ZipContainer::RootFileInfo preview(L"preview", L"image/png", L"");
    preview.index = 1;
    preview.imageWidth = 64;
    preview.imageHeight = 48;
    const std::string xml = "<doc><p>seed</p></doc>";
    WexoUtils::Stream part = engine.OpenPartForWriting(L"content/main.xml", false, false, &main);
    if (!part || !part.Write(xml.data(), xml.size())) return false;
    part = engine.OpenPartForWriting(L"previews/p1.png", true, false, &preview);
    if (!part || !part.Write("\x89PNG", 4)) return false;
    // Lets go of the preview's stream now; otherwise this local would hold it until after Close
    // had run.
    part = WexoUtils::Stream();
    // Each link takes another form: an empty host, then content in the host's place, then a list
    // with empty choices and a missing part ahead of a real one, then no scheme, then a remote
    // address under a name reserved never to resolve.
    engine.SetLink(L"alias.xml", L"self:///content/main.xml");
    engine.SetLink(L"host.xml", L"self://content/main.xml");
    engine.SetLink(L"choice.xml", L";;self:///missing;self:///content/main.xml");
    engine.SetLink(L"relative.xml", L"content/main.xml");
    engine.SetLink(L"remote", L"http://example.invalid/x");
    MultiLanguageString title;
    title.SetDefaultLangString(L"Seed");
    container.SetMetadata(ZipContainerSchema::Metadata::Title, title);
    return container.Close();
}

// System parts that are there but unusable: not XML, wrong roots, no namespaces.
bool MakeBroken(const std::string& path) {
    ZipFile file =
        ZipFile::Open(WexoUtils::String::Utf8ToWide(path.c_str()), ZipFile::OpenMode::ReadWrite);
    // One failed entry ends the chain. The first links.xml breaks off inside a tag, the second is
    // well formed under another root, and the index 'x' is no number. Entry b is there so that the
    // full-path and the link naming it have a target.
    return file && WriteEntry(file, L"mimetype", "x/y") &&
           WriteEntry(file, L"links.xml", "<linkInfo><link part='a' ref=''/><link") &&
           WriteEntry(file, L"META-INF/links.xml",
                      "<other><link part='a' ref='self:///b'/></other>") &&
           WriteEntry(file, L"META-INF/container.xml",
                      "<container><rootfiles><rootfile full-path='b' index='x'/></rootfiles>"
                      "</container>") &&
           WriteEntry(file, L"metadata/metadata.xml", "<x:xmpmeta xmlns:x='adobe:ns:meta/'/>") &&
           WriteEntry(file, L"b", "b") && file.Close();
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s <folder>\n", argv[0]);
        return 2;
    }
    const std::string folder = argv[1];
    // Stops at the first failure: later seeds are not written, earlier ones stay in the folder.
    const bool ok = MakeContainer(folder + "/older.zip", false, false) &&
                    MakeContainer(folder + "/current.zip", true, false) &&
                    MakeContainer(folder + "/legacy.zip", true, true) &&
                    MakeBroken(folder + "/broken.zip");
    return ok ? 0 : 1;
}
