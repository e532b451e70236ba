// A program outside the tree over the installed library: a wide string, a memory stream, a path
// function and an XML file read through TinyXML, as callers do. Exits 0 when each gives what it
// should.
#include <cstdio>
#include <cstring>
#include <vector>

#include "foundation/io/path.h"
#include "foundation/streams/mem_stream.h"
#include "foundation/strings/wexo_string.h"
#include "wexo_version.h"
#include "xml/tree/xml_file.h"

int main() {
    WexoPlatform::WexoStringT<wchar_t> text(L"  report.txt  ");
    text.Trim();

    std::vector<unsigned char> bytes;
    WexoUtils::Stream stream = WexoUtils::MemStream::CreateOnVector(&bytes);
    const bool written = stream.Write("abc", 3);

    const auto path = SystemIO::Path::Combine(L"/home/user", text.GetString());
    const Wexo::XmlFile xml("<report pages='3'/>");
    const TiXmlElement* root = xml.document.RootElement();
    const bool ok = text.GetLength() == 10 && written && bytes.size() == 3 &&
                    std::memcmp(bytes.data(), "abc", 3) == 0 && path == L"/home/user/report.txt" &&
                    root != nullptr && std::strcmp(root->Attribute("pages"), "3") == 0;
    std::printf("wexointerop %s: %s\n", WEXO_VERSION_STRING, ok ? "ok" : "FAILED");
    return ok ? 0 : 1;
}
