/*
 * Writes and reads shortcut bytes in memory, without touching the disk. Build lays out the fixed
 * header, then a LinkInfo block whose offsets it patches while writing, with the target in both
 * the ANSI code page and UTF-16. ReadTarget checks the header, steps over an optional id list and
 * hands a window on the LinkInfo block to ReadLinkInfo, which follows the offsets to the strings.
 * The readers carry a failed state, so several reads can share one check of Failed().
 */
#include "foundation/io/shortcut.h"

#include <cstring>
#include <optional>

#include "foundation/strings/wexo_string.h"
#include "platform/byte_cursor.h"
#include "platform/win/utf16.h"

namespace SystemIO::ShellLink {

namespace {

// ShellLinkHeader: its size, the class id, then the fields below at these offsets.
constexpr uint32_t kHeaderSize = 0x4C;
// The size field (4 bytes) and the class id (16 bytes) come first, hence 20.
constexpr size_t kLinkFlagsAt = 20;
constexpr uint8_t kLinkClsid[16] = {0x01, 0x14, 0x02, 0x00, 0x00, 0x00, 0x00, 0x00,
                                    0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46};
constexpr uint32_t kHasLinkTargetIdList = 0x01;
constexpr uint32_t kHasLinkInfo = 0x02;
constexpr uint32_t kIsUnicode = 0x80;
constexpr uint32_t kShowNormal = 1;
constexpr uint32_t kAttributeDirectory = 0x10;
constexpr uint32_t kAttributeNormal = 0x80;

// LinkInfo: its size and header size, flags, then offsets from the block's start.
constexpr size_t kLinkInfoHeaderSizeAt = 4;
constexpr size_t kLinkInfoFlagsAt = 8;
constexpr size_t kVolumeIdOffsetAt = 12;
constexpr size_t kLocalBasePathOffsetAt = 16;
constexpr size_t kNetworkLinkOffsetAt = 20;
constexpr size_t kCommonPathSuffixOffsetAt = 24;
constexpr size_t kLocalBasePathOffsetUnicodeAt = 28;
constexpr size_t kCommonPathSuffixOffsetUnicodeAt = 32;
constexpr uint32_t kVolumeIdAndLocalBasePath = 0x01;
constexpr uint32_t kCommonNetworkRelativeLinkAndPathSuffix = 0x02;
constexpr uint32_t kLinkInfoHeaderWithUnicode = 0x24;
constexpr uint32_t kLinkInfoHeaderMinimum = 0x1C;

// VolumeID with an empty label: size, drive type, serial number, label offset, the label's NUL.
constexpr uint32_t kVolumeIdSize = 0x11;
constexpr uint32_t kVolumeLabelOffset = 0x10;
constexpr uint32_t kDriveFixed = 3;

// CommonNetworkRelativeLink: its size, flags, the net name's offset, and the UTF-16 one in the
// longer form.
constexpr size_t kNetNameOffsetAt = 8;
constexpr size_t kNetNameOffsetUnicodeAt = 20;
constexpr uint32_t kNetworkLinkMinimum = 0x14;

using WexoUtils::ByteReader;
using WexoUtils::ByteWriter;

// One wchar_t may need two UTF-16 units, so the text goes through WideToUtf16 character by
// character. Empty text still writes its two-byte terminator.
void PutUtf16z(ByteWriter& out, std::wstring_view text) {
    for (wchar_t wc : text) {
        char16_t units[2];
        for (int i = 0, n = Platform::Win32::WideToUtf16(wc, units); i < n; ++i)
            out.WriteU16(units[i]);
    }
    out.WriteU16(0);
}

std::string ToAnsi(std::wstring_view text) {
    const WexoPlatform::WexoStringT<wchar_t> wide(text.data(), static_cast<int>(text.size()));
    const WexoPlatform::WexoStringT<char> narrow(wide);
    return std::string(narrow.GetString(), static_cast<size_t>(narrow.GetLength()));
}

std::wstring FromAnsi(std::string_view text) {
    const WexoPlatform::WexoStringT<char> narrow(text.data(), static_cast<int>(text.size()));
    const WexoPlatform::WexoStringT<wchar_t> wide(narrow);
    return std::wstring(wide.GetString(), static_cast<size_t>(wide.GetLength()));
}

// The u32 at `at`; a miss fails the reader.
uint32_t U32At(ByteReader& r, size_t at) {
    // The reader comes by reference, so a failed read stays visible to the caller, and the
    // caller's position moves.
    r.Seek(at);
    return r.ReadU32();
}

// A NUL-terminated string in the ANSI code page that ends inside the window.
std::optional<std::wstring> AnsiAt(const ByteReader& r, size_t at) {
    // This test must come first: it keeps the pointer and the length given to memchr inside the
    // window.
    if (at >= r.Size()) return std::nullopt;
    const uint8_t* begin = r.Data() + at;
    const void* end = std::memchr(begin, 0, r.Size() - at);
    if (!end) return std::nullopt;
    return FromAnsi(std::string_view(reinterpret_cast<const char*>(begin),
                                     static_cast<const uint8_t*>(end) - begin));
}

// A NUL-terminated UTF-16LE string that ends inside the window.
std::optional<std::wstring> Utf16At(ByteReader r, size_t at) {
    // The reader is a copy, so neither the seek nor a failure here reaches the caller's reader.
    r.Seek(at);
    std::u16string units;
    // The loop ends on a zero unit and relies on a failed read giving zero too. The Failed() check
    // after it tells a real terminator from the end of the window.
    for (char16_t unit; (unit = r.ReadU16()) != 0;) units += unit;
    if (r.Failed()) return std::nullopt;
    // Conversion cannot yield more characters than there are units, as a surrogate pair gives two
    // at most. The resize drops what was not used.
    std::wstring out(units.size(), L'\0');
    out.resize(Platform::Win32::Utf16ToWide(units.data(), units.size(), out.data()));
    return out;
}

// A string at an offset of the LinkInfo block; offset 0 means absent (empty).
std::optional<std::wstring> Field(const ByteReader& info, uint32_t offset, bool unicode) {
    if (offset == 0) return std::wstring();
    return unicode ? Utf16At(info, offset) : AnsiAt(info, offset);
}

std::wstring ReadLinkInfo(ByteReader info) {
    const uint32_t header = U32At(info, kLinkInfoHeaderSizeAt);
    const uint32_t flags = U32At(info, kLinkInfoFlagsAt);
    // The minimum of 0x1C (28) covers the seven 4-byte fields up to the ANSI suffix offset at 24.
    if (info.Failed() || header < kLinkInfoHeaderMinimum || header > info.Size()) return {};
    // The UTF-16 offsets exist only in a longer header; a zero one falls back to the ANSI text.
    bool unicode = header >= kLinkInfoHeaderWithUnicode;
    // The switch to ANSI covers base path and suffix together, so the two strings come from the
    // same set of offsets.
    if (unicode && (flags & kVolumeIdAndLocalBasePath) &&
        U32At(info, kLocalBasePathOffsetUnicodeAt) == 0)
        unicode = false;
    const uint32_t suffix_offset =
        U32At(info, unicode ? kCommonPathSuffixOffsetUnicodeAt : kCommonPathSuffixOffsetAt);
    if (info.Failed()) return {};
    // Both kinds of target end in the suffix, so it is read first. Offset 0 gives an empty suffix,
    // while an offset that leads to no terminated string gives up the whole target.
    const auto suffix = Field(info, suffix_offset, unicode);
    if (!suffix) return {};

    // When both flags are set, the local path wins and the network link is not looked at.
    if (flags & kVolumeIdAndLocalBasePath) {
        const uint32_t base_offset =
            U32At(info, unicode ? kLocalBasePathOffsetUnicodeAt : kLocalBasePathOffsetAt);
        if (info.Failed() || base_offset == 0) return {};
        const auto base = Field(info, base_offset, unicode);
        if (!base || base->empty()) return {};
        // The two parts are joined as they stand; unlike the network case below, no separator is
        // added.
        return *base + *suffix;
    }
    if (flags & kCommonNetworkRelativeLinkAndPathSuffix) {
        const uint32_t link_offset = U32At(info, kNetworkLinkOffsetAt);
        if (info.Failed() || link_offset == 0) return {};
        const uint32_t link_size = U32At(info, link_offset);
        if (info.Failed() || link_size < kNetworkLinkMinimum) return {};
        // Offsets inside the network link count from its own start, so it gets a window of its
        // own.
        ByteReader link = info.Window(link_offset, link_size);
        const uint32_t net_offset = U32At(link, kNetNameOffsetAt);
        if (link.Failed()) return {};
        std::optional<std::wstring> net;
        // The short form ends at 0x14, so a name placed right behind it has exactly that offset. A
        // larger offset means more header fields, among them the UTF-16 name offset at 20.
        if (net_offset > kNetworkLinkMinimum) {
            const uint32_t net_unicode = U32At(link, kNetNameOffsetUnicodeAt);
            if (!link.Failed()) net = Field(link, net_unicode, true);
        } else {
            net = Field(link, net_offset, false);
        }
        if (!net || net->empty()) return {};
        // A share name carries no trailing separator here, so "\\srv\share" and "dir\f.txt" need
        // one between them.
        return suffix->empty() ? *net : *net + L"\\" + *suffix;
    }
    return {};
}

}  // namespace

// The write order is the file layout. The header fields must add up to kHeaderSize (76 bytes),
// because ReadTarget seeks there for what follows.
std::vector<uint8_t> Build(std::wstring_view target, const TargetInfo& info) {
    std::vector<uint8_t> bytes;
    ByteWriter out(bytes);
    out.WriteU32(kHeaderSize);
    out.WriteBytes(kLinkClsid, sizeof kLinkClsid);
    // No id list is announced, so the LinkInfo block follows the header directly.
    out.WriteU32(kHasLinkInfo | kIsUnicode);
    out.WriteU32(info.folder ? kAttributeDirectory : kAttributeNormal);
    out.WriteU64(0);  // creation time
    out.WriteU64(0);  // access time
    out.WriteU64(static_cast<uint64_t>(info.write_time));
    out.WriteU32(static_cast<uint32_t>(info.size));  // low 32 bits, as the format keeps it
    out.WriteU32(0);                                 // icon index
    out.WriteU32(kShowNormal);
    out.WriteU16(0);  // hot key
    out.WriteU16(0);  // reserved
    out.WriteU32(0);
    out.WriteU32(0);

    const size_t start = out.Tell();
    // Stores the current distance from the block's start in the given field, so it must be called
    // right before the data it points to. For the target "C:/a" the volume id lands at 36, the
    // ANSI path at 53, its suffix at 58 and the UTF-16 path at 59.
    const auto patch_offset = [&](size_t field) {
        out.PatchU32(start + field, static_cast<uint32_t>(out.Tell() - start));
    };
    out.WriteU32(0);  // LinkInfoSize, set below
    out.WriteU32(kLinkInfoHeaderWithUnicode);
    out.WriteU32(kVolumeIdAndLocalBasePath);
    while (out.Tell() - start < kLinkInfoHeaderWithUnicode) out.WriteU32(0);  // offsets, set below
    patch_offset(kVolumeIdOffsetAt);
    out.WriteU32(kVolumeIdSize);
    out.WriteU32(kDriveFixed);
    out.WriteU32(0);  // serial number
    out.WriteU32(kVolumeLabelOffset);
    out.WriteU8(0);
    patch_offset(kLocalBasePathOffsetAt);
    const std::string ansi = ToAnsi(target);
    out.WriteBytes(ansi.data(), ansi.size());
    out.WriteU8(0);
    patch_offset(kCommonPathSuffixOffsetAt);
    out.WriteU8(0);  // empty common path suffix
    patch_offset(kLocalBasePathOffsetUnicodeAt);
    PutUtf16z(out, target);
    patch_offset(kCommonPathSuffixOffsetUnicodeAt);
    PutUtf16z(out, L"");
    // Field 0 is the block's size, and by now the distance from the start is the full length: 71
    // for "C:/a".
    patch_offset(0);

    out.WriteU32(0);  // terminal block: no extra data
    return bytes;
}

std::wstring ReadTarget(const uint8_t* data, size_t size) {
    ByteReader file(data, size);
    uint8_t clsid[sizeof kLinkClsid] = {};
    const uint32_t header = file.ReadU32();
    file.ReadBytes(clsid, sizeof clsid);
    const uint32_t flags = U32At(file, kLinkFlagsAt);
    file.Seek(kHeaderSize);
    if (file.Failed() || header != kHeaderSize || std::memcmp(clsid, kLinkClsid, sizeof clsid) != 0)
        return {};
    // The 16-bit size does not count itself, so skipping that many bytes after reading it ends
    // right behind the list.
    if (flags & kHasLinkTargetIdList) file.Skip(file.ReadU16());
    if (!(flags & kHasLinkInfo)) return {};
    // The position is taken before the size is read, because the size and the block's offsets
    // count from the size field itself.
    const size_t at = file.Tell();
    const uint32_t info_size = file.ReadU32();
    if (file.Failed() || info_size < kLinkInfoHeaderMinimum) return {};
    // The window confines later reads to the block, so an offset beyond it fails even when the
    // file goes on.
    const ByteReader info = file.Window(at, info_size);
    if (info.Failed()) return {};
    return ReadLinkInfo(info);
}

}  // namespace SystemIO::ShellLink
