/*
 * Swaps the calling thread's locale for a shared "C" one and back.
 */
#include "platform/win/c_locale.h"

#include <locale.h>

namespace Platform::Win32 {

namespace {

locale_t CLocale() {
    static const locale_t locale = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(0));
    return locale;
}

}  // namespace

// uselocale returns the previous locale, kept for the destructor.
ScopedCLocale::ScopedCLocale() : old_(uselocale(CLocale())) {}

ScopedCLocale::~ScopedCLocale() { uselocale(static_cast<locale_t>(old_)); }

}  // namespace Platform::Win32
