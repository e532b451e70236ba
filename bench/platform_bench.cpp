// The runtime model's delegate invocation beside a libsigc++ signal with the same three
// handlers, synchronous window-message round trips, and a value carried through a two-way
// binding (both directions) beside a signal carrying it to a setter.
#include <benchmark/benchmark.h>
#include <sigc++/sigc++.h>

#include "platform/clr/delegate.h"
#include "platform/win/messages.h"
#include "platform/win/window.h"
#include "platform/wpf/binding.h"
#include "platform/wpf/framework_element.h"

namespace {

using namespace Platform::Clr;

// Written by the handlers of both signal benchmarks and passed to DoNotOptimize after the loops,
// so the additions cannot be dropped as unused.
int64_t g_sum = 0;

// Offers the same addition in two ways: as a method registered under the name "Add", which the
// delegate finds by that name, and as a plain member function for libsigc++. Both add step to
// g_sum, so the handlers do equal work and the difference lies in the dispatch.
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
        // Starts from a null delegate and adds one handler per round. With steps 1, 2 and 3, a
        // single Invoke adds 6 to g_sum.
        handlers = Delegate::Combine(
            handlers, Delegate::CreateDelegate(Types::EventHandler(), counters.back(), u"Add"));
    }
    // A null sender and one EventArgs are prepared once, so the loop measures the invocation and
    // not the making of its arguments.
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
        // mem_fun keeps only a reference to the counter, so the counters vector is what holds the
        // three objects alive while the signal is emitted. Growing that vector moves the Refs, not
        // the objects.
        signal.connect(sigc::mem_fun(*counters.back(), &Counter::Add));
    }
    Ref<EventArgs> args = New<EventArgs>();
    for (auto _ : state) signal.emit(nullptr, args.get());
    benchmark::DoNotOptimize(g_sum);
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(SigcSignal);

// Returning wParam + 1 lets the caller feed each reply into the next message, so the final value
// equals the number of round trips.
LRESULT Echo(HWND, UINT, WPARAM wParam, LPARAM) { return static_cast<LRESULT>(wParam + 1); }

void SendMessageRoundTrip(benchmark::State& state) {
    // A few other windows, so the lookup is not of a registry of one.
    std::vector<HWND> others;
    for (int i = 0; i < 100; ++i)
        others.push_back(
            CreateWindowExW(0, L"", L"", 0, 0, 0, 1, 1, nullptr, nullptr, nullptr, nullptr));
    HWND hwnd = CreateWindowExW(0, L"", L"", 0, 0, 0, 1, 1, nullptr, nullptr, nullptr, nullptr);
    // Puts Echo in place as the window procedure, so the messages sent below reach it.
    SetWindowLongPtrW(hwnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&Echo));
    WPARAM value = 0;
    // SendMessageW returns only after the procedure has handled the message, so each iteration is
    // a complete round trip that depends on the one before.
    for (auto _ : state) value = static_cast<WPARAM>(SendMessageW(hwnd, WM_USER, value, 0));
    benchmark::DoNotOptimize(value);
    state.SetItemsProcessed(state.iterations());
    DestroyWindow(hwnd);
    for (HWND other : others) DestroyWindow(other);
}
BENCHMARK(SendMessageRoundTrip);

// A source whose "Value" property keeps what it is given.
class Store : public Object {
public:
    static const Type& ClassType() {
        static const Type& type =
            TypeBuilder(u"Bench.Store")
                .Property(
                    u"Value", Types::Double(),
                    [](Object* o) { return Value(static_cast<Store*>(o)->value); },
                    [](Object* o, const Value& v) { static_cast<Store*>(o)->Set(v.Get<double>()); })
                .Build();
        return type;
    }
    Store() : Object(ClassType()) {}
    // The setter of the registered property and the libsigc++ slot both end here, so the two
    // round-trip benchmarks store the value the same way.
    void Set(double v) { value = v; }
    double value = 0;
};

void BindingRoundTrip(benchmark::State& state) {
    using namespace Platform::Wpf;
    auto element = New<FrameworkElement>();
    auto store = New<Store>();
    Binding binding(u"Value");
    binding.Mode = BindingMode::TwoWay;
    // Pushes each change of the target to the source at once. An update that waited for focus to
    // leave would not happen in this loop.
    binding.Trigger = UpdateSourceTrigger::PropertyChanged;
    binding.Source = store;
    auto expression =
        BindingOperations::SetBinding(*element, *FrameworkElement::WidthProperty(), binding);
    double next = 1;
    for (auto _ : state) {
        element->SetWidth(next);  // reaches the store's setter
        // Writing the field directly tells the binding nothing, so UpdateTarget has to be called
        // to carry the value back. In the first round the width is set to 1, the store then holds
        // 1.5, and that goes to the element; the next round sets 2, so the width really changes
        // each time.
        store->value = next + 0.5;
        expression->UpdateTarget();  // and back
        next += 1;
    }
    benchmark::DoNotOptimize(store->value);
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BindingRoundTrip);

void SigcValueRoundTrip(benchmark::State& state) {
    // Declared before the signals so that it outlives them, as the slot made by mem_fun refers to
    // this object without owning it.
    Store store;
    double target = 0;
    sigc::signal<void, double> toSource;
    sigc::signal<void, double> toTarget;
    toSource.connect(sigc::mem_fun(store, &Store::Set));
    toTarget.connect([&](double v) { target = v; });
    double next = 1;
    for (auto _ : state) {
        // Carries the same numbers as the binding benchmark: 1 reaches the store, then 1.5 goes to
        // target, then 2 and 2.5.
        toSource.emit(next);
        toTarget.emit(store.value + 0.5);
        next += 1;
    }
    benchmark::DoNotOptimize(target);
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(SigcValueRoundTrip);

}  // namespace
