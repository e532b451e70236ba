// Prints the root, the parts, the canonical form and the form relative to the current folder of
// each path given on the command line (or of a few samples).
#include <clocale>
#include <cstdio>
#include <string>
#include <vector>

#include "foundation/io/path.h"

namespace Path = SystemIO::Path;
using String = WexoPlatform::WexoStringT<wchar_t>;

namespace {

// Decodes by the current locale, so main has to call setlocale first.
std::wstring Widen(const char* text) {
    std::wstring out;
    std::mbstate_t state{};
    wchar_t c;
    for (size_t n; *text && (n = std::mbrtowc(&c, text, 8, &state)) != 0;) {
        // On a bad or incomplete sequence mbrtowc returns (size_t)-1 or (size_t)-2, both far above
        // the 8 bytes it was offered. In a UTF-8 locale a lone byte 0xE9 ends up here and becomes
        // the character 0xE9. The state is cleared because an error leaves it unspecified.
        if (n > 8) {  // not in the locale's encoding: keep the byte
            c = static_cast<unsigned char>(*text);
            n = 1;
            state = {};
        }
        out += c;
        text += n;
    }
    return out;
}

}  // namespace

int main(int argc, char** argv) {
    std::setlocale(LC_ALL, "");
    std::vector<std::wstring> paths;
    for (int i = 1; i < argc; ++i) paths.push_back(Widen(argv[i]));
    if (paths.empty())
        paths = {L"/usr/local/lib/../share/doc/readme.txt",
                 L"./notes/./draft.v2.md",
                 L"../up",
                 L"C:\\Users\\Public\\report.tar.gz",
                 L"\\\\server\\share\\folder\\",
                 L"a/../../b"};

    // Brought into canonical form once, like the paths it is compared with below.
    String here(L".");
    Path::Canonicalize(here);
    for (const auto& p : paths) {
        String folder, base, extension;
        Path::Split(p.c_str(), &folder, &base, &extension);
        // Canonicalize works in place, so it gets a copy and p stays as it was given.
        String canonical(p.c_str());
        const bool ok = Path::Canonicalize(canonical);
        std::wprintf(L"%ls\n", p.c_str());
        std::wprintf(L"  root      %ls\n", Path::GetRoot(p.c_str()).GetString());
        std::wprintf(L"  split     folder '%ls' name '%ls' extension '%ls'\n", folder.GetString(),
                     base.GetString(), extension.GetString());
        std::wprintf(L"  parts    ");
        for (const auto& part : Path::SplitComponents(p.c_str()))
            std::wprintf(L" [%ls]", part.GetString());
        std::wprintf(L"\n");
        // In a/../../b the first .. cancels a and the second has nothing left to cancel. When
        // Canonicalize fails, neither the canonical nor the relative form is printed.
        if (ok) {
            std::wprintf(L"  canonical %ls\n", canonical.GetString());
            std::wprintf(L"  relative  %ls (to %ls)\n",
                         Path::GetRelativePath(here.GetString(), canonical.GetString()).GetString(),
                         here.GetString());
        } else {
            std::wprintf(L"  canonical (climbs above its start)\n");
        }
    }
    return 0;
}
