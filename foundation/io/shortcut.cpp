#include "foundation/io/shortcut.h"

#include <cstring>
#include <optional>

#include "foundation/strings/wexo_string.h"

namespace SystemIO::ShellLink {

namespace {

constexpr uint32_t kHeaderSize = 0x4C;
constexpr uint8_t kLinkClsid[16] = {0x01, 0x14, 0x02, 0x00, 0x00, 0x00, 0x00, 0x00,
                                    0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46};
constexpr uint32_t kHasLinkTargetIdList = 0x01;
constexpr uint32_t kHasLinkInfo = 0x02;
constexpr uint32_t kIsUnicode = 0x80;
constexpr uint32_t kVolumeIdAndLocalBasePath = 0x01;
constexpr uint32_t kCommonNetworkRelativeLinkAndPathSuffix = 0x02;
constexpr uint32_t kLinkInfoHeaderWithUnicode = 0x24;
constexpr uint32_t kLinkInfoHeaderMinimum = 0x1C;
constexpr uint32_t kDriveFixed = 3;
constexpr uint32_t kShowNormal = 1;
constexpr uint32_t kAttributeDirectory = 0x10;
constexpr uint32_t kAttributeNormal = 0x80;

void Put16(std::vector<uint8_t>& out, uint16_t v) {
    out.push_back(static_cast<uint8_t>(v));
    out.push_back(static_cast<uint8_t>(v >> 8));
}
void Put32(std::vector<uint8_t>& out, uint32_t v) {
    Put16(out, static_cast<uint16_t>(v));
    Put16(out, static_cast<uint16_t>(v >> 16));
}
void Put64(std::vector<uint8_t>& out, uint64_t v) {
    Put32(out, static_cast<uint32_t>(v));
    Put32(out, static_cast<uint32_t>(v >> 32));
}
void Set32(std::vector<uint8_t>& out, size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) out[at + i] = static_cast<uint8_t>(v >> (8 * i));
}

void PutUtf16z(std::vector<uint8_t>& out, std::wstring_view text) {
    for (wchar_t wc : text) {
        auto c = static_cast<uint32_t>(wc);
        if (c > 0xFFFF && c <= 0x10FFFF) {
            c -= 0x10000;
            Put16(out, static_cast<uint16_t>(0xD800 + (c >> 10)));
            Put16(out, static_cast<uint16_t>(0xDC00 + (c & 0x3FF)));
        } else {
            Put16(out, c > 0xFFFF ? 0xFFFD : static_cast<uint16_t>(c));
        }
    }
    Put16(out, 0);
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

// A bounded window on the file's bytes; every read is checked.
class Reader {
public:
    Reader(const uint8_t* data, size_t size) : data_(data), size_(size) {}
    size_t size() const { return size_; }
    std::optional<uint32_t> U16(size_t at) const {
        if (at > size_ || size_ - at < 2) return std::nullopt;
        return static_cast<uint32_t>(data_[at] | (data_[at + 1] << 8));
    }
    std::optional<uint32_t> U32(size_t at) const {
        if (at > size_ || size_ - at < 4) return std::nullopt;
        return static_cast<uint32_t>(data_[at]) | (static_cast<uint32_t>(data_[at + 1]) << 8) |
               (static_cast<uint32_t>(data_[at + 2]) << 16) |
               (static_cast<uint32_t>(data_[at + 3]) << 24);
    }
    bool Equals(size_t at, const uint8_t* bytes, size_t n) const {
        return at <= size_ && size_ - at >= n && std::memcmp(data_ + at, bytes, n) == 0;
    }
    Reader Sub(size_t at, size_t n) const { return Reader(data_ + at, n); }
    bool Has(size_t at, size_t n) const { return at <= size_ && size_ - at >= n; }
    // A NUL-terminated string in the ANSI code page that ends inside the window.
    std::optional<std::wstring> Ansi(size_t at) const {
        if (at >= size_) return std::nullopt;
        const void* end = std::memchr(data_ + at, 0, size_ - at);
        if (!end) return std::nullopt;
        return FromAnsi(std::string_view(reinterpret_cast<const char*>(data_ + at),
                                         static_cast<const uint8_t*>(end) - (data_ + at)));
    }
    // A NUL-terminated UTF-16LE string that ends inside the window.
    std::optional<std::wstring> Utf16(size_t at) const {
        std::wstring out;
        for (;; at += 2) {
            const auto unit = U16(at);
            if (!unit) return std::nullopt;
            if (*unit == 0) return out;
            uint32_t c = *unit;
            if (c >= 0xD800 && c <= 0xDBFF) {
                const auto low = U16(at + 2);
                if (low && *low >= 0xDC00 && *low <= 0xDFFF) {
                    c = 0x10000 + ((c - 0xD800) << 10) + (*low - 0xDC00);
                    at += 2;
                }
            }
            out += static_cast<wchar_t>(c);
        }
    }

private:
    const uint8_t* data_;
    size_t size_;
};

// A string at an offset of the LinkInfo block; offset 0 means absent (empty).
std::optional<std::wstring> Field(const Reader& info, uint32_t offset, bool unicode) {
    if (offset == 0) return std::wstring();
    return unicode ? info.Utf16(offset) : info.Ansi(offset);
}

std::wstring ReadLinkInfo(const Reader& info) {
    const auto header = info.U32(4), flags = info.U32(8);
    if (!header || !flags || *header < kLinkInfoHeaderMinimum || *header > info.size()) return {};
    // The UTF-16 offsets exist only in a longer header; a zero one falls back to the ANSI text.
    bool unicode = *header >= kLinkInfoHeaderWithUnicode;
    if (unicode && (*flags & kVolumeIdAndLocalBasePath) && info.U32(28).value_or(0) == 0)
        unicode = false;
    const auto suffix_offset = info.U32(unicode ? 32 : 24);
    if (!suffix_offset) return {};
    const auto suffix = Field(info, *suffix_offset, unicode);
    if (!suffix) return {};

    if (*flags & kVolumeIdAndLocalBasePath) {
        const auto base_offset = info.U32(unicode ? 28 : 16);
        if (!base_offset || *base_offset == 0) return {};
        const auto base = Field(info, *base_offset, unicode);
        if (!base || base->empty()) return {};
        return *base + *suffix;
    }
    if (*flags & kCommonNetworkRelativeLinkAndPathSuffix) {
        const auto link_offset = info.U32(20);
        if (!link_offset || *link_offset == 0) return {};
        const auto link_size = info.U32(*link_offset);
        if (!link_size || *link_size < 0x14 || !info.Has(*link_offset, *link_size)) return {};
        const Reader link = info.Sub(*link_offset, *link_size);
        const auto net_offset = link.U32(8);
        if (!net_offset) return {};
        std::optional<std::wstring> net;
        if (*net_offset > 0x14) {
            const auto net_unicode = link.U32(20);
            if (net_unicode) net = Field(link, *net_unicode, true);
        } else {
            net = Field(link, *net_offset, false);
        }
        if (!net || net->empty()) return {};
        return suffix->empty() ? *net : *net + L"\\" + *suffix;
    }
    return {};
}

}  // namespace

std::vector<uint8_t> Build(std::wstring_view target, const TargetInfo& info) {
    std::vector<uint8_t> out;
    Put32(out, kHeaderSize);
    out.insert(out.end(), std::begin(kLinkClsid), std::end(kLinkClsid));
    Put32(out, kHasLinkInfo | kIsUnicode);
    Put32(out, info.folder ? kAttributeDirectory : kAttributeNormal);
    Put64(out, 0);  // creation time
    Put64(out, 0);  // access time
    Put64(out, static_cast<uint64_t>(info.write_time));
    Put32(out, static_cast<uint32_t>(info.size));  // low 32 bits, as the format keeps it
    Put32(out, 0);                                 // icon index
    Put32(out, kShowNormal);
    Put16(out, 0);  // hot key
    Put16(out, 0);
    Put32(out, 0);
    Put32(out, 0);

    const size_t start = out.size();
    Put32(out, 0);  // LinkInfoSize, set below
    Put32(out, kLinkInfoHeaderWithUnicode);
    Put32(out, kVolumeIdAndLocalBasePath);
    Put32(out, kLinkInfoHeaderWithUnicode);     // VolumeID follows the header
    for (int i = 0; i < 5; ++i) Put32(out, 0);  // offsets, set below
    // VolumeID: a fixed drive with an empty label.
    Put32(out, 0x11);
    Put32(out, kDriveFixed);
    Put32(out, 0);
    Put32(out, 0x10);
    out.push_back(0);
    const auto offset = [&] { return static_cast<uint32_t>(out.size() - start); };
    Set32(out, start + 16, offset());
    const std::string ansi = ToAnsi(target);
    out.insert(out.end(), ansi.begin(), ansi.end());
    out.push_back(0);
    Set32(out, start + 24, offset());
    out.push_back(0);  // empty common path suffix
    Set32(out, start + 28, offset());
    PutUtf16z(out, target);
    Set32(out, start + 32, offset());
    PutUtf16z(out, L"");
    Set32(out, start, offset());

    Put32(out, 0);  // terminal block: no extra data
    return out;
}

std::wstring ReadTarget(const uint8_t* data, size_t size) {
    const Reader file(data, size);
    const auto header = file.U32(0);
    if (!header || *header != kHeaderSize || !file.Equals(4, kLinkClsid, sizeof kLinkClsid))
        return {};
    const auto flags = file.U32(20);
    if (!flags || !file.Has(0, kHeaderSize)) return {};
    size_t at = kHeaderSize;
    if (*flags & kHasLinkTargetIdList) {
        const auto list_size = file.U16(at);
        if (!list_size) return {};
        at += 2 + *list_size;
    }
    if (!(*flags & kHasLinkInfo)) return {};
    const auto info_size = file.U32(at);
    if (!info_size || *info_size < kLinkInfoHeaderMinimum || !file.Has(at, *info_size)) return {};
    return ReadLinkInfo(file.Sub(at, *info_size));
}

}  // namespace SystemIO::ShellLink
