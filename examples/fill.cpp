// Makes a fill package holding a fountain and a preview image, closes it, opens it again and
// prints what it reads back: the fill, its metadata, the licence and the preview.
//   fill            in a temporary folder of its own
//   fill <folder>   also leaves a copy of the package in the folder
#include <stdlib.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <numbers>
#include <string>

#include "containers/fills/affine.h"
#include "containers/fills/fill_schema.h"
#include "containers/native/fill_container.h"
#include "foundation/imaging/image.h"
#include "xml/metadata/namespaces.h"
#include "xml/metadata/schema.h"

namespace {

// Keeps one byte for each character, which is exact for ASCII text.
std::string Narrow(const WexoPlatform::WexoStringT<wchar_t>& text) {
    std::string out;
    for (int32_t i = 0; i < text.GetLength(); ++i) out += static_cast<char>(text[i]);
    return out;
}

// Uses a different set of fields on each stop, so that Show prints both values set here and values
// left at their defaults.
FountainFillInfo MakeFountain() {
    FountainFillInfo fountain;
    fountain.fountainType = L"linear";
    fountain.spread = L"pad";
    fountain.blend = L"simple";
    // Scales of 2 and 1, a turn of pi/4 and a translation of 10 and 20. Show takes the matrix
    // apart again and turns radians into degrees, so pi/4 appears as 45. Its label notes that the
    // translation is not kept.
    ComposeAffine(fountain.transform, {2, 1, 0, std::numbers::pi / 4, 10, 20});
    // Indexing by position creates the stop, here at 0 and then at 0.5 and 1; within a stop,
    // colours are keyed by colour model.
    fountain.colorStops[0].colors[L"rgb"] = L"255,0,0";
    FountainFillInfo::ColorStop& middle = fountain.colorStops[0.5];
    middle.colors[L"rgb"] = L"255,255,0";
    // The same yellow as the rgb entry: a stop can hold its colour in more than one model.
    middle.colors[L"cmyk"] = L"0,0,100,0";
    middle.midpoint = 0.3;
    FountainFillInfo::ColorStop& end = fountain.colorStops[1];
    end.colors[L"rgb"] = L"0,0,255";
    end.opacity = 0.5;
    return fountain;
}

// The fountain's colours across a small image.
void PaintPreview(Gdiplus::Bitmap& preview) {
    // The bounds must match the 64 by 32 bitmap made in Create.
    for (int y = 0; y < 32; ++y) {
        for (int x = 0; x < 64; ++x) {
            // Red falls by 4 for each column while blue rises by 4: column 0 has red 255 and blue
            // 0, column 63 has red 3 and blue 252. Both stay within one byte, so they cannot spill
            // into a neighbouring channel. The top byte makes the pixel opaque.
            const auto red = static_cast<Gdiplus::ARGB>(255 - x * 4);
            preview.SetPixel(x, y, 0xFF000000u | red << 16 | static_cast<Gdiplus::ARGB>(x * 4));
        }
    }
}

bool Create(const std::wstring& path) {
    FillContainer fill = FillContainer::Open(path.c_str(), ZipFile::OpenMode::ReadWrite);
    // The fill description goes in before the preview. A failure at this or a later step returns
    // false without reaching Close.
    if (!fill || !fill.SetSubtypeInfo(MakeFountain())) return false;
    Gdiplus::Bitmap preview(64, 32, Gdiplus::PixelFormat24bppRGB);
    PaintPreview(preview);
    // The holder gets the address of a local bitmap. The bitmap is declared first and so destroyed
    // last, which keeps the address valid for as long as the holder exists.
    ZipContainerImpl::ImageHolder holder =
        std::make_unique<ZipContainerImpl::HeldImage>(&preview, true);
    MultiLanguageString caption;
    caption.SetDefaultLangString(L"Red to blue");
    if (!fill.GetEngine()->StoreImage(holder, FillContainerSchema::RootFileKind::preview, &caption,
                                      0, true)) {
        return false;
    }
    return fill.Close();
}

// Returns 0 only if the package opens, holds a fountain and has a preview that decodes; main uses
// the value as its exit code.
int Show(const std::wstring& path) {
    FillContainer fill = FillContainer::Open(path.c_str(), ZipFile::OpenMode::ReadOnly);
    if (!fill) return 1;
    // The pointer is not freed here, and the fountain reference below depends on it, so both are
    // used only while fill is alive.
    FillInfo* info = fill.GetSubtypeInfo();
    if (info == nullptr || info->AsFountainFill() == nullptr) return 1;
    const FountainFillInfo& fountain = *info->AsFountainFill();
    std::printf("MIME type   %s\n", Narrow(fill.GetMimeType()).c_str());
    std::printf("fill        %s, version %s\n", Narrow(info->GetTypeName()).c_str(),
                Narrow(info->GetVersionText()).c_str());
    AffineDecomposition parts;
    DecomposeAffine(parts, fountain.transform);
    std::printf(
        "fountain    %s, scale %.4g x %.4g, angle %.4g degrees (translation not kept: %g, %g)\n",
        Narrow(fountain.fountainType).c_str(), parts.scaleX, parts.scaleY,
        parts.rotation * 180 / std::numbers::pi, fountain.transform[2], fountain.transform[5]);
    for (const auto& [position, stop] : fountain.colorStops) {
        std::printf("  stop %-4g %-32s opacity %g, midpoint %g, blend %s\n", position,
                    Narrow(FormatColorText(stop.colors)).c_str(), stop.opacity, stop.midpoint,
                    Narrow(stop.blend).c_str());
    }
    namespace Schema = ZipContainerSchema::Metadata;
    std::printf("metadata    SubFormat %s, Version %s, Format %s\n",
                Narrow(fill.GetStringMetadata(Schema::SubFormat)).c_str(),
                Narrow(fill.GetStringMetadata(Schema::Version)).c_str(),
                Narrow(fill.GetStringMetadata(Schema::Format)).c_str());
    // Elements and attributes are looked up by namespace and local name together, so a prefix
    // plays no part.
    static const XmlNS::QName license{&Metadata::Namespaces::Cc, "License"};
    static const XmlNS::QName about{&Metadata::Namespaces::Rdf, "about"};
    const XmlNS::Node* licence =
        fill.GetMetadataContainer().FindDescription()->FindElement(license, false);
    // The licence is optional: without the element the line reads none and 0 statements.
    std::printf("licence     %s, %zu statements\n", licence ? licence->GetAttribute(about) : "none",
                licence ? licence->children.size() : 0);
    for (const auto& [part, root] : fill.GetEngine()->GetRootFiles()) {
        std::printf("root file   %-36s %-8s %s\n", Narrow(part).c_str(),
                    Narrow(root.fileKind).c_str(), Narrow(root.mediaType).c_str());
    }
    // Both calls ask for the same kind with the same numbers, so the record and the loaded image
    // can be set side by side: the size noted in the package and the size the decoder finds, 64 by
    // 32 for the preview made above.
    const auto [previewPath, previewInfo] =
        fill.FindBestMatchImage(FillContainerSchema::RootFileKind::preview, 0, 0, 0);
    ZipContainerImpl::ImageHolder image =
        fill.GetEngine()->LoadImage(FillContainerSchema::RootFileKind::preview, 0, 0, 0);
    // The holder is tested before the image inside it, and the status then tells whether the data
    // could be decoded.
    if (!image || image->image->GetLastStatus() != Gdiplus::Ok) return 1;
    std::printf("preview     %s, %dx%d recorded, decodes as %ux%u, caption \"%s\"\n",
                Narrow(previewPath).c_str(), previewInfo.imageWidth, previewInfo.imageHeight,
                image->image->GetWidth(), image->image->GetHeight(),
                Narrow(previewInfo.caption.GetDefaultLangString()).c_str());
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    std::string folder = (std::filesystem::temp_directory_path() / "fill-example-XXXXXX").string();
    if (mkdtemp(folder.data()) == nullptr) return 1;
    const std::wstring path = (std::filesystem::path(folder) / "gradient.fill").wstring();
    // Stays 1 unless Create succeeds and Show returns 0, and the copy is made only after that.
    int result = 1;
    if (Create(path)) result = Show(path);
    if (result == 0 && argc > 1) {
        std::error_code error;
        std::filesystem::copy_file(path, std::filesystem::path(argv[1]) / "gradient.fill",
                                   std::filesystem::copy_options::overwrite_existing, error);
        // A failed copy is reported through the exit code, not by an exception, so the temporary
        // folder is still removed.
        if (error) {
            std::fprintf(stderr, "fill: cannot copy it to %s\n", argv[1]);
            result = 1;
        }
    }
    std::filesystem::remove_all(folder);
    return result;
}
