// The binding roads: GetBinds then Bind for a control with 200 dependency properties and a
// source with 1,000 members (aim: under 10 ms), and one change notification carried to the
// element (broadcast, Notify, UpdateTarget, the bind's getter) beside a libsigc++ signal whose
// slot reads the same getter and sets the same property.
#include <benchmark/benchmark.h>
#include <sigc++/sigc++.h>

#include <filesystem>
#include <memory>
#include <string>

#include "hosting/binding/binding_engine.h"
#include "hosting/wpf/reflector.h"
#include "hosting/wpf/wpf_interop.h"
#include "platform/wpf/control.h"
#include "tests/member_source.h"

using Platform::Clr::Ref;
using Platform::Clr::Value;
using WexoPlatform::WexoStringW;
using WexoTest::MemberSource;

namespace {

const wchar_t kControl[] = L"BenchControls.dll,Bench.Wide";

// 1,000 members: "P0".."P199" fit the control's properties (string, int, double in turn), the
// others match nothing.
void AddMembers(MemberSource& source) {
    for (int i = 0; i < 1000; ++i) {
        const std::wstring name = (i < 200 ? L"P" : L"M") + std::to_wstring(i);
        switch (i % 3) {
            case 0:
                source.Value<WexoStringW>(name.c_str(), L"text");
                break;
            case 1:
                source.Value<int>(name.c_str(), i);
                break;
            default:
                source.Value<double>(name.c_str(), i * 0.5);
        }
    }
}

Ref<Platform::Wpf::DependencyObject> MakeControl() {
    // Pulls the base class into the program, where the module finds it.
    (void)Platform::Wpf::UserControl::ClassType();
    std::optional<std::u16string> path;
    std::u16string type;
    ParseName(kControl, path, type);
    return Platform::Clr::RefCast<Platform::Wpf::DependencyObject>(
        WReflector::Instance().CreateObject(path, type, nullptr, false));
}

void BM_GetBindsThenBind(benchmark::State& state) {
    MemberSource source;
    AddMembers(source);
    const Ref<Platform::Wpf::DependencyObject> control = MakeControl();
    if (!control) {
        state.SkipWithError("BenchControls.dll did not load");
        return;
    }
    for (auto _ : state) {
        WBindCollection binds;
        WWPFInterop::Instance().GetBinds(kControl, source, binds);
        std::unique_ptr<WBindingContext> context(
            WWPFBindingEngine::Instance().Bind(*control, binds, false));
        benchmark::DoNotOptimize(context->Count());
    }
}
BENCHMARK(BM_GetBindsThenBind)->Unit(benchmark::kMillisecond);

void BM_ChangeRoadNotify(benchmark::State& state) {
    MemberSource source;
    auto& slot = source.Value<double>(L"P2", 0.0);
    const Ref<Platform::Wpf::DependencyObject> control = MakeControl();
    if (!control) {
        state.SkipWithError("BenchControls.dll did not load");
        return;
    }
    WBindCollection binds;
    auto* bind = new Framework::WDataBind<double>(L"Bench", source, L"P2", Framework::kBindReadOnly,
                                                  Framework::kUpdateOnChange);
    bind->PostConstruct(nullptr);
    binds.Add(L"P2", bind);
    std::unique_ptr<WBindingContext> context(
        WWPFBindingEngine::Instance().Bind(*control, binds, false));
    for (auto _ : state) {
        slot.value += 1.0;
        source.Broadcast(L"P2");
    }
}
BENCHMARK(BM_ChangeRoadNotify);

void BM_ChangeRoadSigc(benchmark::State& state) {
    MemberSource source;
    auto& slot = source.Value<double>(L"P2", 0.0);
    const Ref<Platform::Wpf::DependencyObject> control = MakeControl();
    if (!control) {
        state.SkipWithError("BenchControls.dll did not load");
        return;
    }
    const auto getter = source.GetDelegate<double()>(L"get_P2");
    const auto property = Platform::Clr::RefCast<Platform::Wpf::DependencyProperty>(
        control->GetType().GetField(u"P2Property")->GetValue(nullptr).ToObject());
    sigc::signal<void()> changed;
    changed.connect([&] { control->SetValue(*property, Value(getter.Run())); });
    for (auto _ : state) {
        slot.value += 1.0;
        changed.emit();
    }
}
BENCHMARK(BM_ChangeRoadSigc);

}  // namespace
