/*
 * Runs the virtual Dispose(bool) once, setting the flag first against re-entry.
 */
#include "platform/clr/stream.h"

namespace Platform::Clr {

Stream::~Stream() = default;

void Stream::Dispose() {
    if (disposed_) return;
    disposed_ = true;
    Dispose(true);
}

void Stream::Dispose(bool) {}

}  // namespace Platform::Clr
