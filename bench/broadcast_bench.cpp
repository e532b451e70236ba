// Broadcasting one name to 1, 10 and 100 listeners on 1 and 4 threads, and subscribing then
// cancelling 10,000 listeners on as many names, against Boost.Signals2 doing the same.
#include <benchmark/benchmark.h>

#include <boost/signals2.hpp>
#include <memory>
#include <string>
#include <vector>

#include "datasource/data_source_impl.h"

namespace {

// Times broadcasting by name through a data source, and subscribing and cancelling on it, beside
// Boost.Signals2 doing the same work. In the broadcast pair the threads share one source or signal
// through globals that thread 0 fills before the timed loop and deletes after it. The benchmark
// library holds all threads at the start and the end of that loop, so none touches the globals too
// early or too late. The churn pair runs on one thread and makes its listeners inside the timed
// loop.
class BenchSource : public DataSource<BenchSource> {
public:
    static const wchar_t* DataSourceName() { return L"Bench"; }
};

struct Sink {
    // The compiler must treat the clobber as a write to memory, so it can't drop the otherwise
    // empty call.
    void Tick() { benchmark::ClobberMemory(); }
};

Sink g_sink;
BenchSource* g_source = nullptr;
std::vector<WexoUtils::Subscription>* g_subscriptions = nullptr;
boost::signals2::signal<void()>* g_signal = nullptr;

void BM_Broadcast(benchmark::State& state) {
    const WexoPlatform::WexoStringW name(L"Value");
    if (state.thread_index() == 0) {
        g_source = new BenchSource;
        g_source->PostConstruct();
        g_subscriptions = new std::vector<WexoUtils::Subscription>;
        for (int i = 0; i < state.range(0); ++i)
            g_subscriptions->push_back(g_source->Subscribe(
                WexoUtils::BindRepeating(&Sink::Tick, WexoUtils::Unretained(&g_sink)), name));
    }
    for (auto _ : state) g_source->Broadcast(name);
    // Each thread reports its own deliveries and the library adds them up: one round on 4 threads
    // with 100 listeners counts 400.
    state.SetItemsProcessed(state.iterations() * state.range(0));
    if (state.thread_index() == 0) {
        // The subscriptions go before the source they were made on. BM_CancelChurn gets the same
        // order from its declarations, since locals are destroyed in reverse.
        delete g_subscriptions;
        delete g_source;
    }
}
BENCHMARK(BM_Broadcast)->Arg(1)->Arg(10)->Arg(100)->Threads(1)->Threads(4)->UseRealTime();

void BM_Signals2(benchmark::State& state) {
    if (state.thread_index() == 0) {
        g_signal = new boost::signals2::signal<void()>;
        for (int i = 0; i < state.range(0); ++i) g_signal->connect([] { g_sink.Tick(); });
    }
    for (auto _ : state) (*g_signal)();
    state.SetItemsProcessed(state.iterations() * state.range(0));
    if (state.thread_index() == 0) delete g_signal;
}
BENCHMARK(BM_Signals2)->Arg(1)->Arg(10)->Arg(100)->Threads(1)->Threads(4)->UseRealTime();

constexpr int kChurn = 10'000;

std::vector<WexoPlatform::WexoStringW> ChurnNames() {
    std::vector<WexoPlatform::WexoStringW> names;
    for (int i = 0; i < kChurn; ++i) names.emplace_back(std::to_wstring(i).c_str());
    return names;
}

void BM_CancelChurn(benchmark::State& state) {
    // Made ahead of the loop, so turning 10,000 numbers into strings is not timed.
    const auto names = ChurnNames();
    for (auto _ : state) {
        BenchSource source;
        std::vector<WexoUtils::Subscription> subscriptions;
        subscriptions.reserve(kChurn);
        for (const auto& name : names)
            subscriptions.push_back(source.Subscribe(
                WexoUtils::BindRepeating(&Sink::Tick, WexoUtils::Unretained(&g_sink)), name));
        for (auto& subscription : subscriptions) subscription.Cancel();
    }
    state.SetItemsProcessed(state.iterations() * kChurn);
}
BENCHMARK(BM_CancelChurn)->Unit(benchmark::kMillisecond);

void BM_Signals2CancelChurn(benchmark::State& state) {
    for (auto _ : state) {
        std::vector<std::unique_ptr<boost::signals2::signal<void()>>> signals;
        std::vector<boost::signals2::connection> connections;
        signals.reserve(kChurn);
        connections.reserve(kChurn);
        for (int i = 0; i < kChurn; ++i) {
            // One signal per listener matches one name per listener in BM_CancelChurn. Making and
            // freeing the signals is timed too.
            signals.push_back(std::make_unique<boost::signals2::signal<void()>>());
            connections.push_back(signals.back()->connect([] { g_sink.Tick(); }));
        }
        for (auto& connection : connections) connection.disconnect();
    }
    state.SetItemsProcessed(state.iterations() * kChurn);
}
BENCHMARK(BM_Signals2CancelChurn)->Unit(benchmark::kMillisecond);

}  // namespace
