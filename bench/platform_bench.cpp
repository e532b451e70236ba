// The runtime model's delegate invocation beside a libsigc++ signal with the same three
// handlers, and synchronous window-message round trips.
#include <benchmark/benchmark.h>
#include <sigc++/sigc++.h>

#include "platform/clr/delegate.h"
#include "platform/win/messages.h"
#include "platform/win/window.h"

namespace {

using namespace Platform::Clr;

int64_t g_sum = 0;

class Counter : public Object {
public:
    static const Type& ClassType() {
        static const Type& type =
            TypeBuilder(u"Bench.Counter")
                .Method(u"Add", Types::Void(), {&Types::Object(), &Types::EventArgs()},
                        [](Object* target, const Arguments&) -> Value {
                            g_sum += static_cast<Counter*>(target)->step;
                            return {};
                        })
                .Build();
        return type;
    }
    explicit Counter(int step) : Object(ClassType()), step(step) {}
    void Add(Object*, EventArgs*) { g_sum += step; }
    int step;
};

void DelegateInvoke(benchmark::State& state) {
    Ref<Delegate> handlers;
    std::vector<Ref<Counter>> counters;
    for (int i = 1; i <= 3; ++i) {
        counters.push_back(New<Counter>(i));
        handlers = Delegate::Combine(
            handlers, Delegate::CreateDelegate(Types::EventHandler(), counters.back(), u"Add"));
    }
    const Arguments args{Value(), Value(New<EventArgs>())};
    for (auto _ : state) handlers->Invoke(args);
    benchmark::DoNotOptimize(g_sum);
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(DelegateInvoke);

void SigcSignal(benchmark::State& state) {
    sigc::signal<void, Object*, EventArgs*> signal;
    std::vector<Ref<Counter>> counters;
    for (int i = 1; i <= 3; ++i) {
        counters.push_back(New<Counter>(i));
        signal.connect(sigc::mem_fun(*counters.back(), &Counter::Add));
    }
    Ref<EventArgs> args = New<EventArgs>();
    for (auto _ : state) signal.emit(nullptr, args.get());
    benchmark::DoNotOptimize(g_sum);
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(SigcSignal);

LRESULT Echo(HWND, UINT, WPARAM wParam, LPARAM) { return static_cast<LRESULT>(wParam + 1); }

void SendMessageRoundTrip(benchmark::State& state) {
    // A few other windows, so the lookup is not of a registry of one.
    std::vector<HWND> others;
    for (int i = 0; i < 100; ++i)
        others.push_back(
            CreateWindowExW(0, L"", L"", 0, 0, 0, 1, 1, nullptr, nullptr, nullptr, nullptr));
    HWND hwnd = CreateWindowExW(0, L"", L"", 0, 0, 0, 1, 1, nullptr, nullptr, nullptr, nullptr);
    SetWindowLongPtrW(hwnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&Echo));
    WPARAM value = 0;
    for (auto _ : state) value = static_cast<WPARAM>(SendMessageW(hwnd, WM_USER, value, 0));
    benchmark::DoNotOptimize(value);
    state.SetItemsProcessed(state.iterations());
    DestroyWindow(hwnd);
    for (HWND other : others) DestroyWindow(other);
}
BENCHMARK(SendMessageRoundTrip);

}  // namespace
