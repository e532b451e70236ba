/*
 * Wraps font elements in a root element and writes the text, with a MIME type entry, as a zip file
 * built in memory first.
 */
#include "tests/font_package.h"

#include <fstream>

#include "tests/zip_fixture.h"

namespace WexoTest {

// The elements go in unescaped, so malformed markup stays malformed.
std::string FontXml(const std::string& elements) {
    return "<?xml version=\"1.0\" encoding=\"UTF-8\" ?>\n"
           "<fonts xmlns=\"urn:basko:namespaces:tpk:xmlns:font\">" +
           elements + "</fonts>\n";
}

void WriteFontPackage(const std::filesystem::path& path, const std::optional<std::string>& fontXml,
                      const char* mimeType) {
    ZipFixture::Archive archive;
    // The type entry is added ahead of the content; an empty type still makes an entry.
    if (mimeType != nullptr) archive.entries.push_back({.name = "mimetype", .data = mimeType});
    if (fontXml) archive.entries.push_back({.name = "content/font.xml", .data = *fontXml});
    const ZipFixture::Bytes bytes = ZipFixture::Build(archive);
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()),
               static_cast<std::streamsize>(bytes.size()));
}

}  // namespace WexoTest
