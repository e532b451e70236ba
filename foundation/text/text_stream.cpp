#include "foundation/text/text_stream.h"

#include <algorithm>
#include <climits>
#include <cstring>
#include <cwchar>
#include <new>
#include <utility>

#include "foundation/text/conversions.h"
#include "platform/win/codepage.h"
#include "platform/win/last_error.h"
#include "platform/win/utf16.h"

namespace WexoUtils {

namespace {

constexpr uint64_t kFillSize = 4096;
constexpr uint64_t kAppendBlock = 65536;
// The first room made for a stream's declared size.
constexpr uint64_t kFirstReserve = uint64_t{1} << 20;

struct KindRow {
    const wchar_t* name;
    uint32_t kind;
};

struct CodePageRow {
    const wchar_t* name;
    uint32_t codePage;
};

// Looked up in this order; the first match wins.
constexpr KindRow kKindTable[] = {
    {L"UTF-8", kTextKindUtf8},       {L"UTF-7", kTextKindUtf7},     {L"UTF-16LE", kTextKindUtf16LE},
    {L"UTF-16BE", kTextKindUtf16BE}, {L"UTF-16", kTextKindUtf16LE}, {L"UTF8", kTextKindUtf8},
    {L"UTF7", kTextKindUtf7},        {L"UTF16", kTextKindUtf16LE},
};

constexpr CodePageRow kCodePageTable[] = {
    {L"UTF-8", 65001},       {L"UTF-7", 65000},       {L"Windows-1250", 1250},
    {L"Windows-1251", 1251}, {L"Windows-1252", 1252}, {L"Windows-1253", 1253},
    {L"Windows-1254", 1254}, {L"Windows-1255", 1255}, {L"Windows-1256", 1256},
    {L"Windows-1257", 1257}, {L"Windows-1258", 1258}, {L"ISO-8859-1", 28591},
    {L"ISO-8859-2", 28592},  {L"ISO-8859-3", 28593},  {L"ISO-8859-4", 28594},
    {L"ISO-8859-5", 28595},  {L"ISO-8859-6", 28596},  {L"ISO-8859-8", 28598},
    {L"ISO-8859-9", 28599},  {L"ISO-8859-15", 28605}, {L"latin1", 28591},
};

wchar_t FoldAscii(wchar_t c) { return c >= L'a' && c <= L'z' ? c - (L'a' - L'A') : c; }

bool SameName(const wchar_t* a, const wchar_t* b) {
    for (; *a != L'\0' && *b != L'\0'; ++a, ++b)
        if (FoldAscii(*a) != FoldAscii(*b)) return false;
    return *a == *b;
}

// Appends UTF-16 units as one code point per character.
void AppendUtf16(WexoPlatform::WexoStringT<wchar_t>& text, const char16_t* units, size_t count) {
    if (count == 0) return;
    const int length = text.GetLength();
    wchar_t* out = String::RoomToAppend(text, count);
    text.ReleaseBufferSetLength(length +
                                static_cast<int>(Platform::Win32::Utf16ToWide(units, count, out)));
}

bool IsHighSurrogate(char16_t unit) { return unit >= 0xD800 && unit <= 0xDBFF; }

// Appends UTF-16 bytes (an odd last byte is ignored), in pieces so no copy of the whole input
// is made; a pair split between pieces is carried over.
void AppendUtf16Bytes(WexoPlatform::WexoStringT<wchar_t>& text, const uint8_t* data, size_t size,
                      bool bigEndian) {
    const size_t total = size / 2;
    if (total == 0) return;
    const int length = text.GetLength();
    wchar_t* out = String::RoomToAppend(text, total);
    constexpr size_t kPiece = 8192;
    char16_t units[kPiece + 1];
    size_t held = 0, written = 0;
    for (size_t i = 0; i < total; ++i) {
        const uint8_t a = data[2 * i], b = data[2 * i + 1];
        units[held++] = static_cast<char16_t>(bigEndian ? (a << 8) | b : (b << 8) | a);
        if (held <= kPiece && i + 1 < total) continue;
        const bool carry = i + 1 < total && IsHighSurrogate(units[held - 1]);
        written += Platform::Win32::Utf16ToWide(units, held - carry, out + written);
        if (carry) units[0] = units[held - 1];
        held = carry;
    }
    text.ReleaseBufferSetLength(length + static_cast<int>(written));
}

// The 256 characters of a single-byte page; ok when every byte decoded to one.
struct SingleByteChars {
    bool ok = false;
    wchar_t chars[256];
    explicit SingleByteChars(UINT page) {
        for (int byte = 0; byte < 256; ++byte) {
            const char in = static_cast<char>(byte);
            if (MultiByteToWideChar(page, 0, &in, 1, &chars[byte], 1) != 1) return;
        }
        ok = true;
    }
};

// Each page's table is built on its first use.
template <UINT Page>
const wchar_t* SingleByteTableOf() {
    static const SingleByteChars table(Page);
    return table.ok ? table.chars : nullptr;
}

// The characters of every byte of a single-byte Windows page, decoded once through the code-page
// layer, so lines need not open a converter each; null for other pages (1255 and 1258 compose
// marks across bytes) and when the page cannot be decoded here.
const wchar_t* SingleByteTable(UINT codePage) {
    static constexpr struct {
        UINT page;
        const wchar_t* (*table)();
    } kPages[] = {{1250, &SingleByteTableOf<1250>}, {1251, &SingleByteTableOf<1251>},
                  {1252, &SingleByteTableOf<1252>}, {1253, &SingleByteTableOf<1253>},
                  {1254, &SingleByteTableOf<1254>}, {1256, &SingleByteTableOf<1256>},
                  {1257, &SingleByteTableOf<1257>}};
    for (const auto& row : kPages)
        if (row.page == codePage) return row.table();
    return nullptr;
}

// The first CR or LF in [p, end), or end; eight bytes are tested at a time (a word holds one
// of them when one of its bytes, XORed with it, is zero).
const uint8_t* FindLineEnd(const uint8_t* p, const uint8_t* end) {
    constexpr uint64_t kOnes = 0x0101010101010101u, kHighs = 0x8080808080808080u;
    while (end - p >= 8) {
        uint64_t word;
        std::memcpy(&word, p, sizeof word);
        const uint64_t lf = word ^ (kOnes * '\n'), cr = word ^ (kOnes * '\r');
        if ((((lf - kOnes) & ~lf) | ((cr - kOnes) & ~cr)) & kHighs) break;
        p += 8;
    }
    while (p != end && *p != '\n' && *p != '\r') ++p;
    return p;
}

// Empties a text but keeps its block, so the next line needs none (a shared block is copied
// first, as the string class does for every write).
void ClearKeepingBlock(WexoPlatform::WexoStringT<wchar_t>& text) {
    if (text.IsEmpty()) return;
    if (text.GetAllocLength() > 0) {
        text.Truncate(0);
    } else {
        text.Empty();  // the shared empty block
    }
}

// Room for `extra` more characters. Within the block's capacity no block larger than the one
// held is made, so only growth beyond it goes through RoomToAppend, which asks for the block
// softly and throws std::bad_alloc when it cannot be had.
wchar_t* RoomInOwnText(WexoPlatform::WexoStringT<wchar_t>& text, size_t extra) {
    const auto length = static_cast<size_t>(text.GetLength());
    const auto capacity = static_cast<size_t>(text.GetAllocLength());
    if (capacity > 0 && extra <= capacity - length)
        return text.GetBuffer(static_cast<int>(length + extra)) + length;
    return String::RoomToAppend(text, extra);
}

// Lines up to this many characters are decoded into the caller's string or copied out of the
// pending text into it, so blocks are kept from line to line; longer ones are handed over, as
// the pending text is not to hold a long line's block for the rest of the input.
constexpr int32_t kCopiedLine = 16384;

// The caller's string takes the text into its own block when that block is small; a block it
// shares with a copy the caller kept is left to that copy by the string's copy on write, and a
// large one (from a long line before) is let go rather than kept for short lines.
void CopyInto(WexoPlatform::WexoStringT<wchar_t>& line, const wchar_t* text, int32_t count) {
    const int32_t held = line.GetAllocLength();
    if (held == 0 || held > kCopiedLine) {
        line.SetString(text, count);
        return;
    }
    wchar_t* out = line.GetBuffer(count);
    std::wmemcpy(out, text, static_cast<size_t>(count));
    line.ReleaseBufferSetLength(count);
}

void AppendUnit(std::vector<uint8_t>& out, uint32_t unit, bool bigEndian) {
    const auto low = static_cast<uint8_t>(unit & 0xFF);
    const auto high = static_cast<uint8_t>(unit >> 8);
    out.push_back(bigEndian ? high : low);
    out.push_back(bigEndian ? low : high);
}

}  // namespace

void LookupTextEncoding(const wchar_t* name, uint32_t& kind, uint32_t& codePage) {
    kind = 0;
    codePage = 0;
    if (name == nullptr) return;
    for (const auto& row : kKindTable)
        if (SameName(name, row.name)) {
            kind = row.kind;
            break;
        }
    for (const auto& row : kCodePageTable)
        if (SameName(name, row.name)) {
            codePage = row.codePage;
            break;
        }
}

// --- TextStreamReader

TextStreamReader::TextStreamReader(Stream stream, const wchar_t* encoding)
    : stream_(std::move(stream)) {
    startPosition_ = stream_.GetPosition();
    good_ = static_cast<bool>(stream_);
    LookupTextEncoding(encoding, kind_, codePage_);
    try {
        Fill(kFillSize);
    } catch (const std::bad_alloc&) {
        Fail();
    }
}

TextStreamReader::~TextStreamReader() = default;

bool TextStreamReader::Fill(uint64_t minimum, uint64_t declared) {
    if (good_) {
        if (consumed_ >= bytes_.size())
            bytes_.clear();
        else if (consumed_ > 0)
            bytes_.erase(bytes_.begin(), bytes_.begin() + static_cast<ptrdiff_t>(consumed_));
        if (!endOfStream_) {
            good_ = AppendFromStream(minimum, declared);
            if (bytes_.size() < minimum) endOfStream_ = true;
        }
    } else {
        bytes_.clear();
    }
    consumed_ = 0;
    return !bytes_.empty();
}

bool TextStreamReader::AppendFromStream(uint64_t count, uint64_t declared) {
    const size_t start = bytes_.size();
    for (uint64_t total = 0; total < count;) {
        const size_t old = bytes_.size();
        const auto want = static_cast<size_t>(std::min<uint64_t>(count - total, kAppendBlock));
        if (old + want > bytes_.capacity() && declared > old) {
            // At most double what arrived, so a claim far beyond the data costs nothing, and
            // never past the declared size, so an honest one ends in an exact buffer.
            const uint64_t doubled = std::max<uint64_t>(uint64_t{2} * old, kFirstReserve);
            bytes_.reserve(
                static_cast<size_t>(std::max<uint64_t>(old + want, std::min(declared, doubled))));
        }
        bytes_.resize(old + want);
        uint64_t got = 0;
        if (!stream_.Read(bytes_.data() + old, want, got)) {
            bytes_.resize(start);
            return false;
        }
        bytes_.resize(old + got);
        total += got;
        if (got < want) break;
    }
    return true;
}

void TextStreamReader::AppendDecoded(WexoPlatform::WexoStringT<wchar_t>& text, const uint8_t* data,
                                     size_t size) const {
    if (size == 0) return;
    uint32_t codePage = codePage_;
    switch (kind_) {
        case kTextKindUtf16LE:
        case kTextKindUtf16BE:
            AppendUtf16Bytes(text, data, size, kind_ == kTextKindUtf16BE);
            return;
        case kTextKindUtf8:
            codePage = CP_UTF8;
            break;
        case kTextKindUtf7:
            codePage = CP_UTF7;
            break;
        case kTextKindCodePage:
            if (const wchar_t* table =
                    SingleByteTable(Platform::Win32::ResolveCodePage(codePage))) {
                const int length = text.GetLength();
                wchar_t* out = RoomInOwnText(text, size);
                for (size_t i = 0; i < size; ++i) out[i] = table[data[i]];
                text.ReleaseBufferSetLength(length + static_cast<int>(size));
                return;
            }
            break;
        default:
            return;
    }
    // Every character takes at least one byte, so the input's size bounds the text.
    const int length = text.GetLength();
    wchar_t* out = RoomInOwnText(text, size);
    SetLastError(ERROR_SUCCESS);
    const int written = MultiByteToWideChar(codePage, 0, reinterpret_cast<const char*>(data),
                                            static_cast<int>(size), out, static_cast<int>(size));
    // Undecodable bytes become U+FFFD, but some bytes may rightly give no text (a UTF-7 run too
    // short for a character); no text with an error means the converter could not be had (short
    // of memory, as a rule): the bytes are not to read as no text at all.
    if (written < 0 || (written == 0 && GetLastError() != ERROR_SUCCESS)) {
        text.ReleaseBufferSetLength(length);
        throw std::bad_alloc();
    }
    text.ReleaseBufferSetLength(length + written);
}

void TextStreamReader::Fail() {
    good_ = false;
    endOfStream_ = true;
    Bytes().swap(bytes_);
    Bytes().swap(lineBytes_);
    consumed_ = 0;
    pending_.Empty();
    pendingPosition_ = 0;
}

bool TextStreamReader::DecodeByteLine(WexoPlatform::WexoStringT<wchar_t>& line) {
    lineBytes_.clear();
    bool found = false;
    for (;;) {
        if (consumed_ >= bytes_.size() && !Fill(kFillSize)) break;
        found = true;
        const uint8_t* begin = bytes_.data() + consumed_;
        const uint8_t* end = bytes_.data() + bytes_.size();
        const uint8_t* p = FindLineEnd(begin, end);
        consumed_ = static_cast<uint64_t>(p - bytes_.data());
        if (p == end) {
            lineBytes_.insert(lineBytes_.end(), begin, p);
            continue;
        }
        // A line that lies in one fill is decoded where it stands, before a refill moves it.
        ClearKeepingBlock(line);
        if (lineBytes_.empty()) {
            AppendDecoded(line, begin, static_cast<size_t>(p - begin));
        } else {
            lineBytes_.insert(lineBytes_.end(), begin, p);
            DecodeLineBytes(line);
        }
        const bool cr = *p == '\r';
        ++consumed_;
        if (cr) {
            // The LF of a CR LF pair may be the first byte of the next fill.
            if (consumed_ >= bytes_.size()) Fill(kFillSize);
            if (consumed_ < bytes_.size() && bytes_[consumed_] == '\n') ++consumed_;
        }
        return true;
    }
    ClearKeepingBlock(line);
    DecodeLineBytes(line);
    return found;
}

void TextStreamReader::DecodeLineBytes(WexoPlatform::WexoStringT<wchar_t>& line) {
    // A long line's bytes may hold up to twice their size after growing; trimmed first, they
    // add no more than their own size to the peak while the text is made.
    if (lineBytes_.capacity() - lineBytes_.size() > lineBytes_.size() / 8)
        lineBytes_.shrink_to_fit();
    AppendDecoded(line, lineBytes_.data(), lineBytes_.size());
    if (lineBytes_.capacity() > kFillSize * 16) Bytes().swap(lineBytes_);
}

bool TextStreamReader::DecodeUtf16Line(WexoPlatform::WexoStringT<wchar_t>& line) {
    const bool bigEndian = kind_ == kTextKindUtf16BE;
    Memory::SoftVector<char16_t> units;
    bool found = false;
    // Answers whether a whole unit is buffered, refilling when fewer than two bytes are left; a
    // single byte at the very end ends the input and marks the reader failed.
    auto haveUnit = [&] {
        if (bytes_.size() - consumed_ < 2) Fill(kFillSize);
        const uint64_t left = bytes_.size() - consumed_;
        if (left == 1 && endOfStream_) {
            consumed_ = bytes_.size();
            good_ = false;
        }
        return left >= 2;
    };
    auto unitAt = [&](uint64_t i) -> char16_t {
        const uint8_t a = bytes_[i], b = bytes_[i + 1];
        return static_cast<char16_t>(bigEndian ? (a << 8) | b : (b << 8) | a);
    };
    while (haveUnit()) {
        found = true;
        const char16_t unit = unitAt(consumed_);
        consumed_ += 2;
        if (unit == u'\n') break;
        if (unit == u'\r') {
            if (haveUnit() && unitAt(consumed_) == u'\n') consumed_ += 2;
            break;
        }
        units.push_back(unit);
    }
    ClearKeepingBlock(line);
    AppendUtf16(line, units.data(), units.size());
    return found;
}

bool TextStreamReader::DecodeLine(WexoPlatform::WexoStringT<wchar_t>& line) {
    if (kind_ == kTextKindUtf16LE || kind_ == kTextKindUtf16BE) return DecodeUtf16Line(line);
    return DecodeByteLine(line);
}

bool TextStreamReader::ReadLine(WexoPlatform::WexoStringT<wchar_t>& line) {
    const bool usedUp = pendingPosition_ >= pending_.GetLength();
    // A string with a small block of its own takes the next line straight into that block; a
    // copy of it that the caller kept costs no more than a small copy on write.
    const int32_t held = line.GetAllocLength();
    const bool direct = usedUp && held > 0 && held <= kCopiedLine;
    bool found = true;
    if (usedUp) {
        pendingPosition_ = 0;
        try {
            found = DecodeLine(direct ? line : pending_);
        } catch (const std::bad_alloc&) {
            // A line too long to hold is a failed read, never the end of the process.
            Fail();
            line.Empty();
            return false;
        }
        if (direct) return found;
    }
    const int32_t rest = pending_.GetLength() - pendingPosition_;
    if (rest <= kCopiedLine) {
        CopyInto(line, pending_.GetString() + pendingPosition_, rest);
        ClearKeepingBlock(pending_);
    } else {
        line = pending_.Mid(pendingPosition_);
        pending_.Empty();
    }
    pendingPosition_ = 0;
    return found;
}

WexoPlatform::WexoStringT<wchar_t> TextStreamReader::ReadLine() {
    WexoPlatform::WexoStringT<wchar_t> line;
    ReadLine(line);
    return line;
}

WexoPlatform::WexoStringT<wchar_t> TextStreamReader::ReadToEnd() {
    WexoPlatform::WexoStringT<wchar_t> result = pending_.Mid(pendingPosition_);
    pending_.Empty();
    pendingPosition_ = 0;
    try {
        if (good_) {
            // The buffer grows towards the declared rest as bytes arrive, not to it at once: the
            // size is outside input (a zip entry's header, say) and may claim gigabytes.
            const uint64_t rest = stream_.GetRemainingSize();
            const uint64_t kept = bytes_.size() - consumed_;
            Fill(UINT64_MAX, rest < UINT64_MAX - kept ? kept + rest : UINT64_MAX);
        }
        uint64_t available = bytes_.size() - consumed_;
        if ((kind_ == kTextKindUtf16LE || kind_ == kTextKindUtf16BE) && available % 2 != 0)
            good_ = false;
        AppendDecoded(result, bytes_.data() + consumed_, available);
    } catch (const std::bad_alloc&) {
        // A text too large to hold is a failed read, never the end of the process.
        Fail();
        return {};
    }
    Bytes().swap(bytes_);
    consumed_ = 0;
    return result;
}

// --- TextStreamWriter

TextStreamWriter::TextStreamWriter(Stream stream, const wchar_t* encoding)
    : stream_(std::move(stream)), good_(static_cast<bool>(stream_)) {
    LookupTextEncoding(encoding, kind_, codePage_);
}

TextStreamWriter::TextStreamWriter(Stream stream, uint32_t kind, uint32_t codePage)
    : stream_(std::move(stream)),
      good_(static_cast<bool>(stream_)),
      kind_(kind),
      codePage_(codePage) {}

TextStreamWriter::~TextStreamWriter() = default;

bool TextStreamWriter::Encode(const WexoPlatform::WexoStringT<wchar_t>& text,
                              std::vector<uint8_t>& out) const {
    const int length = text.GetLength();
    if (length == 0) return true;
    const wchar_t* chars = text.GetString();
    uint32_t codePage = codePage_;
    switch (kind_) {
        case kTextKindUtf16LE:
        case kTextKindUtf16BE: {
            const bool bigEndian = kind_ == kTextKindUtf16BE;
            out.reserve(out.size() + 2 * static_cast<size_t>(length));
            for (int i = 0; i < length; ++i) {
                char16_t units[2];
                const int n = Platform::Win32::WideToUtf16(chars[i], units);
                for (int k = 0; k < n; ++k) AppendUnit(out, units[k], bigEndian);
            }
            return true;
        }
        case kTextKindUtf8:
            codePage = CP_UTF8;
            break;
        case kTextKindUtf7:
            codePage = CP_UTF7;
            break;
        case kTextKindCodePage:
            break;
        default:
            return false;
    }
    const int needed =
        WideCharToMultiByte(codePage, 0, chars, length, nullptr, 0, nullptr, nullptr);
    if (needed <= 0) return false;
    const size_t old = out.size();
    out.resize(old + static_cast<size_t>(needed));
    const int written =
        WideCharToMultiByte(codePage, 0, chars, length, reinterpret_cast<char*>(out.data() + old),
                            needed, nullptr, nullptr);
    if (written != needed) {
        out.resize(old);
        return false;
    }
    return true;
}

bool TextStreamWriter::Write(const WexoPlatform::WexoStringT<wchar_t>& text) {
    if (!good_) return false;
    buffer_.clear();
    if (!stream_ || !Encode(text, buffer_)) {
        good_ = false;
    } else if (!buffer_.empty() && !stream_.Write(buffer_.data(), buffer_.size())) {
        good_ = false;
    }
    return good_;
}

}  // namespace WexoUtils
