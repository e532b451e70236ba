// Lists the trays of a trays root in their display order, each with its items.
//   trays list <root>   lists an existing root
//   trays               makes a root here with a tray folder, a legacy tray package and a legacy
//                       order file, then lists it (the package is converted on the way)
#include "trays/trays.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "containers/zip/zip_file.h"
#include "foundation/io/directory.h"
#include "foundation/io/path.h"
#include "trays/tray.h"

namespace {

using String = WexoTray::String;

std::string Narrow(const String& text) {
    std::string out;
    for (int32_t i = 0; i < text.GetLength(); ++i) {
        const wchar_t ch = text[i];
        out += ch < 0x80 ? static_cast<char>(ch) : '?';
    }
    return out;
}

String Wide(const char* text) {
    String out;
    for (; *text; ++text) out += static_cast<wchar_t>(static_cast<unsigned char>(*text));
    return out;
}

bool WriteEntry(const ZipFile& zip, const wchar_t* name, const char* text) {
    WexoUtils::Stream entry = zip.CreateEntry(name, 3, false);
    return entry && entry.Write(text, std::strlen(text));
}

// A root with the tray folder "Shapes" (two files), the legacy package "Old.tray", whose
// favourites are a file of the root and a web asset, and the legacy order naming both.
bool MakeDemoRoot(const String& root) {
    bool created = false;
    String shapes = root;
    SystemIO::Path::AppendComponent(shapes, L"Shapes");
    if (!SystemIO::Directory::Create(shapes, &created)) return false;
    for (const char* name : {"circle.pvx", "photo.jpg"}) {
        String path = shapes;
        SystemIO::Path::AppendComponent(path, Wide(name));
        if (std::FILE* file = std::fopen(Narrow(path).c_str(), "wb")) std::fclose(file);
    }
    String star = root;
    SystemIO::Path::AppendComponent(star, L"star.pvx");
    if (std::FILE* file = std::fopen(Narrow(star).c_str(), "wb")) std::fclose(file);

    String package = root;
    SystemIO::Path::AppendComponent(package, L"Old.tray");
    ZipFile zip = ZipFile::Open(package, ZipFile::OpenMode::ReadWrite);
    const std::string xml =
        "<StoredTray><Favorite Provider=\"6253a437-710e-4bda-9e51-052b9f3f41c1\" "
        "Title=\"star.pvx\" UniqueName=\"star.pvx\" URI=\"" +
        Narrow(star) +
        "\"/><Favorite Provider=\"0f1e2d3c-4b5a-6978-8796-a5b4c3d2e1f0\" "
        "Title=\"Web star\" PurchaseURI=\"https://example.invalid/star\"/></StoredTray>";
    const bool written = zip && WriteEntry(zip, L"tray.xml", xml.c_str());
    if (!zip.Close() || !written) return false;

    // The legacy order: the package first, then the folder hidden.
    String order = root;
    SystemIO::Path::AppendComponent(order, L"roottray.xml");
    std::FILE* file = std::fopen(Narrow(order).c_str(), "wb");
    if (file == nullptr) return false;
    std::fputs(
        "<ArrayOfTray><Tray Path=\"*\\Old.tray\" Visible=\"true\"/>"
        "<Tray Path=\"*\\Shapes\" Visible=\"false\"/></ArrayOfTray>",
        file);
    return std::fclose(file) == 0;
}

void List(const String& root) {
    const WexoTray::WTrays trays(root);
    for (const auto& [folder, visible] : trays.TraysInfo()) {
        const WexoTray::WTray tray(folder);
        std::printf("%s%s\n", Narrow(tray.Name()).c_str(), visible ? "" : " (hidden)");
        for (const WexoTray::WTrayItem& item : tray.Items()) {
            std::printf("  %-12s type %2d  %s\n", Narrow(item.Name()).c_str(), item.AssetType(),
                        item.IsLocal()
                            ? Narrow(SystemIO::Path::GetFileName(item.ProviderItemID())).c_str()
                            : "(web)");
        }
    }
}

}  // namespace

int main(int argc, char** argv) {
    if (argc == 3 && std::strcmp(argv[1], "list") == 0) {
        List(Wide(argv[2]));
        return 0;
    }
    if (argc != 1) {
        std::fprintf(stderr, "usage: trays [list <root>]\n");
        return 2;
    }
    String root = SystemIO::Path::GetAbsolutePath(L"", L"./demo-trays");
    SystemIO::Directory::Delete(root, true);
    if (!MakeDemoRoot(root)) {
        std::fprintf(stderr, "cannot make the demo root\n");
        return 1;
    }
    List(root);
    return 0;
}
