// The managed byte stream of the runtime model, in the shape of the runtime's abstract stream:
// any member may throw a Platform::Clr::Exception. Managed references are shared pointers.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "platform/export.h"

namespace Platform::Clr {

enum class SeekOrigin : int32_t { Begin = 0, Current = 1, End = 2 };

class WEXO_EXPORT Stream {
public:
    virtual ~Stream();

    virtual bool CanRead() = 0;
    virtual bool CanSeek() = 0;
    virtual bool CanWrite() = 0;
    virtual void Flush() = 0;
    virtual int64_t Length() = 0;
    virtual int64_t Position() = 0;
    virtual void SetPosition(int64_t position) = 0;
    virtual int64_t Seek(int64_t offset, SeekOrigin origin) = 0;
    virtual void SetLength(int64_t length) = 0;
    // Reads up to count bytes into buffer from index offset and answers how many arrived.
    virtual int32_t Read(std::vector<uint8_t>& buffer, int32_t offset, int32_t count) = 0;
    virtual void Write(const std::vector<uint8_t>& buffer, int32_t offset, int32_t count) = 0;

    // Releases what the stream holds; a second call does nothing.
    void Dispose();

protected:
    Stream() = default;
    virtual void Dispose(bool disposing);
    bool IsDisposed() const { return disposed_; }

private:
    bool disposed_ = false;
};

using StreamRef = std::shared_ptr<Stream>;

}  // namespace Platform::Clr
