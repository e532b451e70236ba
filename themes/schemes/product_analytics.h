// The suite's usage analytics as far as the library reports to it: one event with text
// properties. The service is the host's, set through a replaceable hook; without one the
// events go nowhere.
#pragma once

#include <atomic>
#include <map>

#include "foundation/strings/wexo_string.h"
#include "platform/export.h"

namespace ProductAnalytics {

// Orders property names by their characters, case-sensitively.
struct ViewLess {
    bool operator()(WexoPlatform::WexoStringViewT<wchar_t> a,
                    WexoPlatform::WexoStringViewT<wchar_t> b) const noexcept {
        return a.Compare(b, WexoPlatform::CompareCase::CaseSensitive) < 0;
    }
};

using EventProperties =
    std::map<WexoPlatform::WexoStringViewT<wchar_t>, WexoPlatform::WexoStringW, ViewLess>;

class WEXO_EXPORT IProductAnalyticsCore {
public:
    // The service's first three operations hold their slots so that the event report is the
    // fourth, where hosts have it. The library never calls them; a service need not implement
    // them.
    virtual void Reserved0() {}
    virtual void Reserved1() {}
    virtual void Reserved2() {}
    // Reports one usage event; what the service does with it is its own affair.
    virtual void TrackEvent(const WexoPlatform::WexoStringViewT<wchar_t>& name,
                            const EventProperties& properties) = 0;

protected:
    ~IProductAnalyticsCore() = default;
};

// The host's service when one is set, else a quiet one.
WEXO_EXPORT IProductAnalyticsCore& GetInstance();

}  // namespace ProductAnalytics

// The host's analytics service; empty by default (events are dropped).
WEXO_EXPORT extern std::atomic<ProductAnalytics::IProductAnalyticsCore*> g_pProductAnalytics;
