// A program outside the tree over the installed library: a wide string, a memory stream and a
// path function. Exits 0 when each gives what it should.
#include <cstdio>
#include <cstring>
#include <vector>

#include "foundation/io/path.h"
#include "foundation/streams/mem_stream.h"
#include "foundation/strings/wexo_string.h"
#include "wexo_version.h"

int main() {
    WexoPlatform::WexoStringT<wchar_t> text(L"  report.txt  ");
    text.Trim();

    std::vector<unsigned char> bytes;
    WexoUtils::Stream stream = WexoUtils::MemStream::CreateOnVector(&bytes);
    const bool written = stream.Write("abc", 3);

    const auto path = SystemIO::Path::Combine(L"/home/user", text.GetString());
    const bool ok = text.GetLength() == 10 && written && bytes.size() == 3 &&
                    std::memcmp(bytes.data(), "abc", 3) == 0 &&
                    path == L"/home/user/report.txt";
    std::printf("wexointerop %s: %s\n", WEXO_VERSION_STRING, ok ? "ok" : "FAILED");
    return ok ? 0 : 1;
}
