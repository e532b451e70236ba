// Sets the TZ variable for one test and restores it.
#pragma once

#include <cstdlib>
#include <ctime>
#include <string>

namespace WexoTest {

class ScopedTz {
public:
    explicit ScopedTz(const char* tz) {
        const char* old = std::getenv("TZ");
        hadOld_ = old != nullptr;
        if (old) old_ = old;
        setenv("TZ", tz, 1);
        tzset();
    }
    ~ScopedTz() {
        if (hadOld_)
            setenv("TZ", old_.c_str(), 1);
        else
            unsetenv("TZ");
        tzset();
    }
    ScopedTz(const ScopedTz&) = delete;
    ScopedTz& operator=(const ScopedTz&) = delete;

private:
    bool hadOld_ = false;
    std::string old_;
};

// Central European time with its daylight-saving rules, without the zone database.
constexpr const char* kBerlinTz = "CET-1CEST,M3.5.0,M10.5.0/3";

}  // namespace WexoTest
