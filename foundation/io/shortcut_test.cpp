#include "foundation/io/shortcut.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <vector>

#include "foundation/io/file.h"
#include "tests/folder_test.h"
#include "tests/text_helpers.h"

namespace {

namespace File = SystemIO::File;
using WexoTest::Wide;

class ShortcutTest : public WexoTest::FolderTest {};

// A link as a Windows system writes it: an item id list (skipped here), and a LinkInfo block
// with the short header (ANSI paths only) for a target on drive C.
std::vector<uint8_t> WindowsLink() {
    std::vector<uint8_t> b;
    auto u16 = [&](uint32_t v) { b.push_back(v & 0xFF), b.push_back((v >> 8) & 0xFF); };
    auto u32 = [&](uint32_t v) { u16(v & 0xFFFF), u16(v >> 16); };
    u32(0x4C);
    const uint8_t clsid[16] = {0x01, 0x14, 0x02, 0, 0, 0, 0, 0, 0xC0, 0, 0, 0, 0, 0, 0, 0x46};
    b.insert(b.end(), clsid, clsid + 16);
    u32(0x01 | 0x02 | 0x80);  // id list, link info, unicode
    u32(0x20);                // archive
    for (int i = 0; i < 6; ++i) u32(0x01D2A1B3);
    u32(1234);
    u32(0);
    u32(1);
    u16(0), u16(0), u32(0), u32(0);
    u16(6);  // id list of one empty item and the terminator
    u16(4), u16(0), u16(0);
    const std::string path = "C:\\Users\\Public\\report.txt";
    const size_t info = b.size();
    u32(0);     // size, patched below
    u32(0x1C);  // header without UTF-16 offsets
    u32(1);
    u32(0x1C);                           // volume id
    u32(0x1C + 0x11);                    // local base path
    u32(0);                              // no network link
    u32(0x1C + 0x11 + path.size() + 1);  // suffix
    u32(0x11), u32(3), u32(0x5A5A), u32(0x10), b.push_back(0);
    b.insert(b.end(), path.begin(), path.end());
    b.push_back(0);
    b.push_back(0);
    const uint32_t size = static_cast<uint32_t>(b.size() - info);
    for (int i = 0; i < 4; ++i) b[info + i] = static_cast<uint8_t>(size >> (8 * i));
    u32(0);
    return b;
}

TEST_F(ShortcutTest, ShortcutMadeOnWindowsAndBadInput) {
    const std::vector<uint8_t> bytes = WindowsLink();
    EXPECT_EQ(SystemIO::ShellLink::ReadTarget(bytes.data(), bytes.size()),
              L"C:\\Users\\Public\\report.txt");
    {
        std::ofstream(dir.path() / "win.lnk", std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    }
    EXPECT_EQ(Wide(File::ResolveShortcut(At(L"win.lnk").c_str())),
              L"C:\\Users\\Public\\report.txt");

    for (size_t cut = 0; cut < bytes.size() - 4; ++cut)  // every truncation before the path's end
        EXPECT_EQ(SystemIO::ShellLink::ReadTarget(bytes.data(), cut), L"") << cut;
    std::vector<uint8_t> wrong_size = bytes;
    wrong_size[76 + 8] = 0xFF;  // LinkInfo size beyond the file
    EXPECT_EQ(SystemIO::ShellLink::ReadTarget(wrong_size.data(), wrong_size.size()), L"");
    std::vector<uint8_t> no_nul = bytes;
    no_nul.resize(no_nul.size() - 6);  // path text runs to the end of the block
    EXPECT_EQ(SystemIO::ShellLink::ReadTarget(no_nul.data(), no_nul.size()), L"");

    dir.Write("garbage.lnk", "this is not a shortcut at all, just some text to read");
    EXPECT_EQ(Wide(File::ResolveShortcut(At(L"garbage.lnk").c_str())), L"");
    EXPECT_EQ(Wide(File::ResolveShortcut(At(L"missing.lnk").c_str())), L"");
    EXPECT_EQ(Wide(File::ResolveShortcut(nullptr)), L"");
}

}  // namespace
