/*
 * Carries binary records between callers and a stream, and reads exact counts and strings on top
 * of any IBaseIO. StreamIO sends all its calls to one working stream; for a target that cannot
 * seek this is a memory stream, and Flush copies its new bytes onward. BufferedReader builds
 * ReadString on Read, so both share one failure flag that stays set once a read fails.
 */
#include "foundation/streams/binary_io.h"

#include <algorithm>
#include <climits>
#include <cstring>
#include <new>
#include <string>
#include <utility>

#include "foundation/core/logging.h"
#include "foundation/memory/soft_allocator.h"
#include "foundation/streams/mem_stream.h"
#include "foundation/text/conversions.h"
#include "platform/win/utf16.h"

namespace WexoUtils::Serialization {

// --- StreamIO

StreamIO::StreamIO(Stream stream) : stream_(std::move(stream)) {
    if (stream_ && !stream_.CanSeek()) {
        // An empty `target_` is how Flush and the destructor know that writes already go straight
        // to the given stream.
        target_ = std::move(stream_);
        stream_ = MemStream::Create(0);
    }
}

StreamIO::~StreamIO() {
    // The last chance to deliver the buffered bytes; a caller who must know calls Flush first.
    if (target_ && !Flush())
        WEXO_LOG(ERROR) << "StreamIO: buffered bytes could not be written to their stream";
}

bool StreamIO::Read(void* data, uint64_t size, uint64_t& read) {
    return stream_.Read(data, size, read);
}

bool StreamIO::ReadExact(void* data, uint64_t size) { return stream_.ReadExact(data, size); }

bool StreamIO::WriteCounted(const void* data, uint64_t size, uint64_t& written) {
    return stream_.WriteCounted(data, size, written);
}

bool StreamIO::Write(const void* data, uint64_t size) { return stream_.Write(data, size); }

uint64_t StreamIO::GetPosition() { return stream_.GetPosition(); }

uint64_t StreamIO::Seek(int64_t offset, uint32_t origin) { return stream_.Seek(offset, origin); }

bool StreamIO::Flush() {
    if (!target_) return true;
    const uint64_t size = stream_.GetSize();
    // Only growth counts as new: after 3 flushed bytes, writing 3 more gives size 6, and bytes 3
    // to 5 are copied.
    if (size <= flushed_) return true;
    IStream* working = stream_;
    ULARGE_INTEGER position{};
    LARGE_INTEGER zero{};
    // The copy moves the working stream's position, so it is saved here and put back below, after
    // a failed copy too. Callers can then go on writing where they were.
    if (FAILED(working->Seek(zero, STREAM_SEEK_CUR, &position))) return false;
    LARGE_INTEGER start{};
    start.QuadPart = static_cast<LONGLONG>(flushed_);
    bool ok = SUCCEEDED(working->Seek(start, STREAM_SEEK_SET, nullptr));
    if (ok) {
        const uint64_t wanted = size - flushed_;
        uint64_t copied = 0;
        ok = stream_.CopyBytesTo(target_, wanted, &copied) && copied == wanted;
        // Counts what arrived even when the copy failed, so the next Flush neither repeats nor
        // skips bytes: with 4 flushed and 3 of 6 copied, it resumes at 7.
        flushed_ += copied;
    }
    LARGE_INTEGER back{};
    back.QuadPart = static_cast<LONGLONG>(position.QuadPart);
    working->Seek(back, STREAM_SEEK_SET, nullptr);
    return ok;
}

// --- BufferedReader

bool BufferedReader::Read(void* data, uint64_t size) {
    if (!good_) return false;
    auto* out = static_cast<uint8_t*>(data);
    if (!lookAhead_.empty() && size > 0) {
        const size_t n = static_cast<size_t>(std::min<uint64_t>(size, lookAhead_.size()));
        std::memcpy(out, lookAhead_.data(), n);
        lookAhead_.erase(lookAhead_.begin(), lookAhead_.begin() + static_cast<ptrdiff_t>(n));
        out += n;
        size -= n;
    }
    // A read of zero bytes does not touch the source and succeeds even when `io_` is null; a null
    // source with bytes still wanted fails for good.
    if (size > 0) good_ = io_ != nullptr && io_->ReadExact(out, size);
    return good_;
}

bool BufferedReader::ReadString(WexoPlatform::WexoStringT<wchar_t>& out) {
    out.Empty();
    uint8_t countBytes[4];
    if (!Read(countBytes, sizeof countBytes)) return false;
    // The bytes 3, 0, 0, 0 give 3. The top byte is made unsigned before shifting because 0x80 or
    // more shifted by 24 does not fit a signed int.
    const uint32_t count = countBytes[0] | (countBytes[1] << 8) | (countBytes[2] << 16) |
                           (static_cast<uint32_t>(countBytes[3]) << 24);
    if (count == 0) return good_;
    // The final length is passed on as an int, so a larger count is refused before any unit is
    // read.
    if (count > static_cast<uint32_t>(INT_MAX)) return good_ = false;

    // The count comes from the file: read in bounded pieces, keeping only the units before the
    // first NUL, so a corrupt count costs no more memory than the text really kept.
    constexpr uint32_t kPieceUnits = 32768;
    Memory::SoftVector<char16_t> units;
    uint8_t piece[2 * kPieceUnits];
    bool ended = false;
    try {
        for (uint32_t left = count; left > 0;) {
            const uint32_t n = std::min(left, kPieceUnits);
            // `out` is not written until the loop ends, so a short source leaves it empty.
            if (!Read(piece, 2ull * n)) return false;
            left -= n;
            // After a NUL the units are still read but no longer kept, which leaves the source
            // just behind the string: a count of 3 over A, NUL, B consumes all six bytes and
            // yields "A".
            for (uint32_t i = 0; i < n && !ended; ++i) {
                const auto unit = static_cast<char16_t>(piece[2 * i] | (piece[2 * i + 1] << 8));
                if (unit == u'\0')
                    ended = true;
                else
                    units.push_back(unit);
            }
        }
        // Room for one wide character per unit is enough, since conversion can only shorten the
        // text: a surrogate pair becomes one character where wchar_t has 32 bits. The returned
        // length then trims the buffer.
        wchar_t* buffer = String::RoomToAppend(out, units.size());
        out.ReleaseBufferSetLength(
            static_cast<int>(Platform::Win32::Utf16ToWide(units.data(), units.size(), buffer)));
    } catch (const std::bad_alloc&) {
        // A text too large to hold is a failed read.
        out.Empty();
        return good_ = false;
    }
    return good_;
}

}  // namespace WexoUtils::Serialization
