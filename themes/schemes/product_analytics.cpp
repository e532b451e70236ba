/*
 * Picks the receiver of usage events: the service the hook holds at the time of the call, else one
 * shared object that drops them.
 */
#include "themes/schemes/product_analytics.h"

std::atomic<ProductAnalytics::IProductAnalyticsCore*> g_pProductAnalytics{nullptr};

namespace ProductAnalytics {

namespace {

class Quiet final : public IProductAnalyticsCore {
public:
    void TrackEvent(const WexoPlatform::WexoStringViewT<wchar_t>&,
                    const EventProperties&) override {}
};

}  // namespace

IProductAnalyticsCore& GetInstance() {
    // Acquire pairs with a release store by the host, making its finished object visible here.
    if (IProductAnalyticsCore* host = g_pProductAnalytics.load(std::memory_order_acquire))
        return *host;
    static Quiet quiet;
    return quiet;
}

}  // namespace ProductAnalytics
