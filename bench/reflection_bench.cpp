// Field lookups of the reflection loader on a type with 200 public static fields: one field by
// name, and the walk over every static field that lists dependency properties, beside rttr's
// property lookups on an equivalent registered class.
#include <benchmark/benchmark.h>

#include <rttr/registration>
#include <string>
#include <vector>

#include "hosting/wpf/reflector.h"
#include "platform/clr/type.h"
#include "platform/clr/value.h"

namespace {

constexpr int kFields = 200;

std::u16string FieldName(int i) {
    const std::string text = "Field" + std::to_string(i) + "Property";
    return std::u16string(text.begin(), text.end());
}

const Platform::Clr::Type& WideType() {
    static const Platform::Clr::Type& type = []() -> const Platform::Clr::Type& {
        static std::vector<int> values(kFields);
        Platform::Clr::TypeBuilder builder(u"Bench.Wide");
        for (int i = 0; i < kFields; ++i)
            builder.StaticField(FieldName(i), Platform::Clr::Types::Int32(), &values[i]);
        return builder.Build();
    }();
    return type;
}

struct RttrWide {};
std::vector<int> g_rttrValues(kFields);
std::vector<std::string> g_rttrNames;

RTTR_REGISTRATION {
    for (int i = 0; i < kFields; ++i)
        g_rttrNames.push_back("Field" + std::to_string(i) + "Property");
    auto registered = rttr::registration::class_<RttrWide>("RttrWide");
    for (int i = 0; i < kFields; ++i) registered.property(g_rttrNames[i], &g_rttrValues[i]);
}

void BM_GetField(benchmark::State& state) {
    const Platform::Clr::Type& type = WideType();
    const std::u16string name = FieldName(kFields - 1);
    for (auto _ : state) benchmark::DoNotOptimize(type.GetField(name));
}
BENCHMARK(BM_GetField);

void BM_RttrGetProperty(benchmark::State& state) {
    const rttr::type type = rttr::type::get<RttrWide>();
    const std::string name = g_rttrNames.back();
    for (auto _ : state) benchmark::DoNotOptimize(type.get_property(name));
}
BENCHMARK(BM_RttrGetProperty);

void BM_ReadEveryStaticField(benchmark::State& state) {
    const Platform::Clr::Type& type = WideType();
    for (auto _ : state) {
        int sum = 0;
        for (const auto* field : type.GetFields(Platform::Clr::BindingFlags::Public |
                                                Platform::Clr::BindingFlags::Static))
            sum += field->GetValue(nullptr).Get<int32_t>();
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * kFields);
}
BENCHMARK(BM_ReadEveryStaticField);

void BM_RttrReadEveryProperty(benchmark::State& state) {
    const rttr::type type = rttr::type::get<RttrWide>();
    for (auto _ : state) {
        int sum = 0;
        for (const auto& property : type.get_properties())
            sum += property.get_value(rttr::instance()).get_value<int>();
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * kFields);
}
BENCHMARK(BM_RttrReadEveryProperty);

}  // namespace
