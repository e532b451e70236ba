// Field lookups of the reflection loader on a type with 200 public static fields: one field by
// name, reading every static field, and listing 200 dependency properties, beside rttr's
// property lookups and reads on an equivalent registered class.
#include <benchmark/benchmark.h>

#include <rttr/registration>
#include <string>
#include <vector>

#include "hosting/wpf/reflector.h"
#include "platform/clr/type.h"
#include "platform/clr/value.h"
#include "platform/wpf/dependency_property.h"

namespace {

constexpr int kFields = 200;

// Gives names such as "Field7Property". Copying char by char into UTF-16 works because the text is
// pure ASCII.
std::u16string FieldName(int i) {
    const std::string text = "Field" + std::to_string(i) + "Property";
    return std::u16string(text.begin(), text.end());
}

const Platform::Clr::Type& WideType() {
    static const Platform::Clr::Type& type = []() -> const Platform::Clr::Type& {
        // The fields are registered with the addresses of these elements. The vector is static and
        // sized up front, so the addresses stay valid for as long as the type is used; resizing it
        // would leave the fields pointing at freed memory.
        static std::vector<int> values(kFields);
        Platform::Clr::TypeBuilder builder(u"Bench.Wide");
        for (int i = 0; i < kFields; ++i)
            builder.StaticField(FieldName(i), Platform::Clr::Types::Int32(), &values[i]);
        return builder.Build();
    }();
    return type;
}

// The same, each field holding a dependency property.
const Platform::Clr::Type& PropertiesType();

// This function and PropertiesType need each other. Building this list asks for the finished type,
// while the type's getters call back here only when a field is read. Calling Properties() while
// the type is still being built would enter a static initializer again before it has finished.
const std::vector<Platform::Clr::Ref<Platform::Wpf::DependencyProperty>>& Properties() {
    static const auto properties = [] {
        std::vector<Platform::Clr::Ref<Platform::Wpf::DependencyProperty>> made;
        for (int i = 0; i < kFields; ++i) {
            std::u16string name = FieldName(i);
            // "Property" has 8 characters, so "Field7Property" becomes "Field7", the name under
            // which the property is registered.
            name.resize(name.size() - 8);  // without "Property"
            made.push_back(Platform::Wpf::DependencyProperty::Register(
                name, Platform::Clr::Types::Double(), PropertiesType()));
        }
        return made;
    }();
    return properties;
}

// Each getter captures its index by value and looks the property up when read, so the type can be
// completed before any dependency property exists.
const Platform::Clr::Type& PropertiesType() {
    static const Platform::Clr::Type& type = []() -> const Platform::Clr::Type& {
        Platform::Clr::TypeBuilder builder(u"Bench.Properties");
        for (int i = 0; i < kFields; ++i)
            builder.StaticField(
                FieldName(i), Platform::Wpf::DependencyProperty::ClassType(),
                [i](Platform::Clr::Object*) { return Platform::Clr::Value(Properties()[i]); },
                nullptr);
        return builder.Build();
    }();
    return type;
}

// Empty because the registered properties point at the elements of g_rttrValues, not at members.
// They are therefore static and can be read without an object.
struct RttrWide {};
std::vector<int> g_rttrValues(kFields);
// Both vectors are defined above the registration block so that they are constructed before it
// runs during static initialization. The block fills all names first and registers afterwards, so
// no name moves once it has been passed on.
std::vector<std::string> g_rttrNames;

RTTR_REGISTRATION {
    for (int i = 0; i < kFields; ++i)
        g_rttrNames.push_back("Field" + std::to_string(i) + "Property");
    auto registered = rttr::registration::class_<RttrWide>("RttrWide");
    for (int i = 0; i < kFields; ++i) registered.property(g_rttrNames[i], &g_rttrValues[i]);
}

void BM_GetField(benchmark::State& state) {
    const Platform::Clr::Type& type = WideType();
    // Looks up the last field, "Field199Property", which a search in order of registration would
    // reach last. The name is built outside the loop so only the lookup is timed.
    const std::u16string name = FieldName(kFields - 1);
    for (auto _ : state) benchmark::DoNotOptimize(type.GetField(name));
}
BENCHMARK(BM_GetField);

void BM_RttrGetProperty(benchmark::State& state) {
    const rttr::type type = rttr::type::get<RttrWide>();
    // The same "Field199Property" as in BM_GetField, so both lookups search for an equal name
    // among 200.
    const std::string name = g_rttrNames.back();
    for (auto _ : state) benchmark::DoNotOptimize(type.get_property(name));
}
BENCHMARK(BM_RttrGetProperty);

void BM_ReadEveryStaticField(benchmark::State& state) {
    const Platform::Clr::Type& type = WideType();
    for (auto _ : state) {
        int sum = 0;
        // The list of fields is requested anew in each iteration, so its cost is measured together
        // with the 200 reads. Static fields need no object, hence the null passed to GetValue.
        for (const auto* field : type.GetFields(Platform::Clr::BindingFlags::Public |
                                                Platform::Clr::BindingFlags::Static))
            sum += field->GetValue(nullptr).Get<int32_t>();
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * kFields);
}
BENCHMARK(BM_ReadEveryStaticField);

void BM_GetDependencyProperties(benchmark::State& state) {
    const Platform::Clr::Type& type = PropertiesType();
    for (auto _ : state) {
        // New vectors each iteration, so results do not pile up and their allocation counts
        // towards the time.
        std::vector<std::u16string> names, typeNames;
        WReflector::Instance().GetDependencyProperties(type, names, typeNames);
        benchmark::DoNotOptimize(names.data());
    }
    state.SetItemsProcessed(state.iterations() * kFields);
}
BENCHMARK(BM_GetDependencyProperties);

void BM_RttrReadEveryProperty(benchmark::State& state) {
    const rttr::type type = rttr::type::get<RttrWide>();
    for (auto _ : state) {
        int sum = 0;
        // Mirrors BM_ReadEveryStaticField: the listing is inside the loop, and the empty instance
        // is enough because the properties are static.
        for (const auto& property : type.get_properties())
            sum += property.get_value(rttr::instance()).get_value<int>();
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * kFields);
}
BENCHMARK(BM_RttrReadEveryProperty);

}  // namespace
