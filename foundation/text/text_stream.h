// Text over streams in a named encoding: a line reader and an encoding writer. No byte-order mark
// is read or written; a mark in the input comes through as U+FEFF.
#pragma once

#include <cstdint>
#include <vector>

#include "foundation/memory/soft_allocator.h"
#include "foundation/streams/stream.h"
#include "foundation/strings/wexo_string.h"
#include "platform/export.h"

namespace WexoUtils {

// Byte layout of a text: bytes in a code page, the two UTF-16 byte orders, UTF-8, UTF-7.
enum TextKind : uint32_t {
    kTextKindCodePage = 0,
    kTextKindUtf16LE = 1,
    kTextKindUtf16BE = 2,
    kTextKindUtf8 = 3,
    kTextKindUtf7 = 4,
};

// Looks an encoding name up (ASCII case ignored) in the kind table and the code-page table; a
// name missing from a table gives 0 for that value (code page 0 is the process's ANSI code page).
WEXO_EXPORT void LookupTextEncoding(const wchar_t* name, uint32_t& kind, uint32_t& codePage);

class WEXO_EXPORT TextStreamReader {
public:
    TextStreamReader(Stream stream, const wchar_t* encoding);
    virtual ~TextStreamReader();
    TextStreamReader(const TextStreamReader&) = delete;
    TextStreamReader& operator=(const TextStreamReader&) = delete;

    // The next line without its end (LF, CR or CR LF); empty for an empty line and at the end of
    // the input alike.
    WexoPlatform::WexoStringT<wchar_t> ReadLine();
    // The next line into `line`; false, with `line` empty, only at the end of the input.
    bool ReadLine(WexoPlatform::WexoStringT<wchar_t>& line);
    // The unread rest of the input, decoded in one pass.
    WexoPlatform::WexoStringT<wchar_t> ReadToEnd();
    // A line or rest too large to hold fails the reader (IsGood false) and gives nothing.

    // A stream is held and no read has failed (an odd UTF-16 byte count counts as a failure).
    bool IsGood() const { return good_; }
    uint32_t GetKind() const { return kind_; }
    uint32_t GetCodePage() const { return codePage_; }

private:
    // `declared`: where the stream says its bytes end, an end to size the buffer for.
    bool Fill(uint64_t minimum, uint64_t declared = 0);
    bool DecodeLine(WexoPlatform::WexoStringT<wchar_t>& line);
    bool DecodeByteLine(WexoPlatform::WexoStringT<wchar_t>& line);
    bool DecodeUtf16Line(WexoPlatform::WexoStringT<wchar_t>& line);
    void DecodeLineBytes(WexoPlatform::WexoStringT<wchar_t>& line);
    // Appends up to `count` bytes, as Stream::ReadAppend does, growing the buffer towards
    // `declared` bytes.
    bool AppendFromStream(uint64_t count, uint64_t declared = 0);
    // Appends the decoded bytes; throws std::bad_alloc when the text could not hold them or
    // they could not be decoded.
    void AppendDecoded(WexoPlatform::WexoStringT<wchar_t>& text, const uint8_t* data,
                       size_t size) const;
    // After a read that could not be held: nothing more is read or returned.
    void Fail();

    Stream stream_;
    uint64_t startPosition_ = 0;
    bool endOfStream_ = false;
    bool good_ = false;
    uint32_t kind_ = 0;
    uint32_t codePage_ = 0;
    // Sized by the input, so a failed allocation is a failed read (see soft_allocator.h).
    using Bytes = Memory::SoftVector<uint8_t>;
    Bytes bytes_;
    uint64_t consumed_ = 0;
    WexoPlatform::WexoStringT<wchar_t> pending_;
    int32_t pendingPosition_ = 0;
    Bytes lineBytes_;
};

class WEXO_EXPORT TextStreamWriter {
public:
    TextStreamWriter(Stream stream, const wchar_t* encoding);
    TextStreamWriter(Stream stream, uint32_t kind, uint32_t codePage);
    virtual ~TextStreamWriter();
    TextStreamWriter(const TextStreamWriter&) = delete;
    TextStreamWriter& operator=(const TextStreamWriter&) = delete;

    // Encodes and writes the text; once a write or an encoding has failed every later call
    // answers false without writing.
    bool Write(const WexoPlatform::WexoStringT<wchar_t>& text);
    // Appends the encoded bytes of the text (no terminator) to `out`.
    bool Encode(const WexoPlatform::WexoStringT<wchar_t>& text, std::vector<uint8_t>& out) const;

    bool IsGood() const { return good_; }

private:
    Stream stream_;
    bool good_ = false;
    uint32_t kind_ = 0;
    uint32_t codePage_ = 0;
    std::vector<uint8_t> buffer_;  // encoded bytes of the current Write, kept for reuse
};

}  // namespace WexoUtils
