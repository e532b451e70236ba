// The "C" locale for number text, which never follows the process locale: the C runtime's
// formatting and parsing of numbers read the decimal point from the thread's locale.
#pragma once

namespace Platform::Win32 {

// Puts the calling thread in the "C" locale while it lives, then restores the thread's own.
class ScopedCLocale {
public:
    ScopedCLocale();
    ~ScopedCLocale();
    ScopedCLocale(const ScopedCLocale&) = delete;
    ScopedCLocale& operator=(const ScopedCLocale&) = delete;

private:
    void* old_;  // the thread's locale_t
};

}  // namespace Platform::Win32
