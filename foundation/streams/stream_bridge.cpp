/*
 * Lets streams cross between native IStream code and managed stream code in either direction.
 * ManagedStreamWrapper passes data through a temporary byte array and turns exceptions into a
 * stored text plus E_FAIL, while StreamWrapper makes short-lived handles on its native pointer and
 * turns failed reads and writes back into exceptions. The error text lives in the native stream
 * object and not in a handle, so a fresh handle can still fetch it after a failure. StreamWrapper
 * owns one reference from construction until Dispose.
 */
#include "foundation/streams/stream_bridge.h"

#include <algorithm>
#include <climits>
#include <cstring>
#include <exception>

#include "foundation/strings/managed_text.h"
#include "platform/clr/exception.h"
#include "platform/clr/managed_string.h"
#include "platform/win/utf8.h"

namespace WexoInterop {

namespace {

using WexoPlatform::WexoStringW;

void CheckRange(const std::vector<uint8_t>& buffer, int32_t offset, int32_t count) {
    // The sign tests come first, so the casts see no negative value and the sum cannot wrap. For
    // an array of 8, offset 6 with count 3 gives 9 and throws, while offset 8 with count 0 passes.
    if (offset < 0 || count < 0 ||
        static_cast<size_t>(offset) + static_cast<size_t>(count) > buffer.size())
        throw Platform::Clr::ArgumentException(u"Offset and count do not fit the array.");
}

}  // namespace

WexoUtils::Stream ManagedStreamWrapper::Create(Platform::Clr::StreamRef stream) {
    if (!stream) return {};
    // The new object already counts one reference, which the handle adopts; adding another would
    // keep the object from being deleted.
    return WexoUtils::Stream(new ManagedStreamWrapper(std::move(stream)), false);
}

ManagedStreamWrapper::ManagedStreamWrapper(Platform::Clr::StreamRef stream)
    : handle_(std::move(stream)) {}

ManagedStreamWrapper::~ManagedStreamWrapper() { handle_.reset(); }

void ManagedStreamWrapper::KeepMessage(const std::u16string& message) {
    SetLastErrorMessage(WexoPlatform::FromManaged(message));
}

template <class Body>
HRESULT ManagedStreamWrapper::Guarded(Body&& body) {
    try {
        // The bodies fill the caller's output values after the managed call has returned, so an
        // exception from that call leaves them as they were.
        return body();
    } catch (const Platform::Clr::Exception& e) {
        KeepMessage(e.Message());
    } catch (const std::exception& e) {
        // Texts of std::exception are UTF-8 on this platform.
        KeepMessage(Platform::Clr::ToManaged(Platform::Win32::Utf8ToWide(e.what())));
    }
    return E_FAIL;
}

bool ManagedStreamWrapper::CanSeek() {
    if (!handle_) return false;
    try {
        return handle_->CanSeek();
    } catch (const Platform::Clr::Exception& e) {
        KeepMessage(e.Message());
        return false;
    }
}

HRESULT ManagedStreamWrapper::Read(void* pv, ULONG cb, ULONG* pcbRead) {
    if (!handle_ || !pv) return E_FAIL;
    return Guarded([&] {
        // The managed count is signed, so a request for 0xFFFFFFFF bytes is cut to 2147483647 and
        // comes back as a short read.
        const int32_t count = static_cast<int32_t>(std::min<ULONG>(cb, INT32_MAX));
        std::vector<uint8_t> array(static_cast<size_t>(count));
        // Clamped so that the copy below stays within the array and the caller's buffer, whatever
        // count the managed stream answers.
        const int32_t got = std::clamp(handle_->Read(array, 0, count), 0, count);
        if (got > 0) std::memcpy(pv, array.data(), static_cast<size_t>(got));
        if (pcbRead) *pcbRead = static_cast<ULONG>(got);
        return S_OK;
    });
}

HRESULT ManagedStreamWrapper::Write(const void* pv, ULONG cb, ULONG* pcbWritten) {
    if (!handle_ || !pv) return E_FAIL;
    return Guarded([&] {
        const int32_t count = static_cast<int32_t>(std::min<ULONG>(cb, INT32_MAX));
        const auto* bytes = static_cast<const uint8_t*>(pv);
        const std::vector<uint8_t> array(bytes, bytes + count);
        handle_->Write(array, 0, count);
        // The managed Write returns no count, so a normal return is taken as the whole array
        // written.
        if (pcbWritten) *pcbWritten = static_cast<ULONG>(count);
        return S_OK;
    });
}

HRESULT ManagedStreamWrapper::Seek(LARGE_INTEGER dlibMove, DWORD dwOrigin,
                                   ULARGE_INTEGER* plibNewPosition) {
    if (!handle_) return E_FAIL;
    return Guarded([&] {
        int64_t offset = dlibMove.QuadPart;
        Platform::Clr::SeekOrigin origin = Platform::Clr::SeekOrigin::Begin;
        // An unknown origin drops the offset as well, so a move of 4 from origin 5 lands at 0 and
        // not at 4.
        if (dwOrigin == 1)
            origin = Platform::Clr::SeekOrigin::Current;
        else if (dwOrigin == 2)
            origin = Platform::Clr::SeekOrigin::End;
        else if (dwOrigin != 0)
            offset = 0;
        const int64_t position = handle_->Seek(offset, origin);
        if (plibNewPosition) plibNewPosition->QuadPart = static_cast<ULONGLONG>(position);
        return S_OK;
    });
}

HRESULT ManagedStreamWrapper::Stat(STATSTG* pstatstg, DWORD grfStatFlag) {
    if (!handle_) return E_FAIL;
    const HRESULT hr = StreamBase::Stat(pstatstg, grfStatFlag);
    if (FAILED(hr)) return hr;
    try {
        pstatstg->type = STGTY_STREAM;
        pstatstg->cbSize.QuadPart = static_cast<ULONGLONG>(handle_->Length());
        const bool canWrite = handle_->CanWrite();
        const bool canRead = handle_->CanRead();
        // A stream that can neither read nor write also ends up as STGM_READ.
        pstatstg->grfMode = STGM_SIMPLE | (canWrite && canRead ? STGM_READWRITE
                                           : canWrite          ? STGM_WRITE
                                                               : STGM_READ);
        return S_OK;
    } catch (const Platform::Clr::Exception& e) {
        // A stream that cannot tell its length: no record rather than a wrong one.
        KeepMessage(e.Message());
    }
    // A caller does not free the name of a failed Stat, so it is given back here. Under
    // STATFLAG_NONAME the pointer is null, which CoTaskMemFree accepts.
    CoTaskMemFree(pstatstg->pwcsName);
    pstatstg->pwcsName = nullptr;
    return E_FAIL;
}

StreamWrapper::StreamWrapper(IStream* pStream) : m_pStream(pStream) {
    if (m_pStream) m_pStream->AddRef();
}

// Disposing has to happen here, because once this destructor ends a virtual call no longer reaches
// the override that releases m_pStream.
StreamWrapper::~StreamWrapper() { Platform::Clr::Stream::Dispose(); }

bool StreamWrapper::CanRead() { return !m_pStream || Native().CanRead(); }
bool StreamWrapper::CanSeek() { return !m_pStream || Native().CanSeek(); }
bool StreamWrapper::CanWrite() { return !m_pStream || Native().CanWrite(); }

void StreamWrapper::Flush() {
    if (!m_pStream) return;
    // The named handle holds its own reference until Commit has returned.
    WexoUtils::Stream stream = Native();
    static_cast<IStream*>(stream)->Commit(STGC_DEFAULT);
}

int64_t StreamWrapper::Length() { return static_cast<int64_t>(Native().GetSize()); }
int64_t StreamWrapper::Position() { return static_cast<int64_t>(Native().GetPosition()); }
void StreamWrapper::SetPosition(int64_t position) { Native().Seek(position, STREAM_SEEK_SET); }

int64_t StreamWrapper::Seek(int64_t offset, Platform::Clr::SeekOrigin origin) {
    DWORD nativeOrigin = STREAM_SEEK_SET;
    // Any other origin counts as the start but keeps its offset, unlike in
    // ManagedStreamWrapper::Seek.
    if (origin == Platform::Clr::SeekOrigin::Current)
        nativeOrigin = STREAM_SEEK_CUR;
    else if (origin == Platform::Clr::SeekOrigin::End)
        nativeOrigin = STREAM_SEEK_END;
    return static_cast<int64_t>(Native().Seek(offset, nativeOrigin));
}

void StreamWrapper::SetLength(int64_t length) { Native().SetSize(static_cast<uint64_t>(length)); }

void StreamWrapper::ThrowIo() {
    const WexoPlatform::WexoStringT<wchar_t> text =
        m_pStream ? Native().GetLastErrorMessage() : WexoPlatform::WexoStringT<wchar_t>();
    throw Platform::Clr::IOException(ToManaged(text));
}

int32_t StreamWrapper::Read(std::vector<uint8_t>& buffer, int32_t offset, int32_t count) {
    CheckRange(buffer, offset, count);
    uint64_t read = 0;
    // A count of 0 skips the native call and succeeds even without a stream; with a larger count a
    // missing stream throws with an empty text.
    if (count > 0 && !Native().Read(buffer.data() + offset, static_cast<uint64_t>(count), read))
        ThrowIo();
    return static_cast<int32_t>(read);
}

void StreamWrapper::Write(const std::vector<uint8_t>& buffer, int32_t offset, int32_t count) {
    CheckRange(buffer, offset, count);
    if (count > 0 && !Native().Write(buffer.data() + offset, static_cast<uint64_t>(count)))
        ThrowIo();
}

void StreamWrapper::Dispose(bool disposing) {
    if (m_pStream) {
        IStream* stream = m_pStream;
        // Cleared before Release, so a second Dispose, or one that arrives during Release, finds
        // nothing to release.
        m_pStream = nullptr;
        stream->Release();
    }
    Platform::Clr::Stream::Dispose(disposing);
}

}  // namespace WexoInterop
