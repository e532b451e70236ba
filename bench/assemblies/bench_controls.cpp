// "BenchControls": Bench.Wide, a user control with 200 dependency properties "P0".."P199" whose
// value types cycle through String, Int32 and Double.
#include <string>
#include <vector>

#include "platform/wpf/control.h"
#include "platform/wpf/dependency_property.h"
#include "tests/assemblies/assembly_entry.h"

using namespace Platform::Clr;
using Platform::Wpf::DependencyProperty;

namespace {

// Builds a control type and its dependency properties on first use and offers the type through the
// assembly entry. The two need each other: registering a property asks for the finished type,
// while the type's static fields hand out the properties. Function-local statics build each side
// once.
constexpr int kProperties = 200;

std::u16string Name(int i) {
    const std::string text = "P" + std::to_string(i);
    return std::u16string(text.begin(), text.end());
}

// P0 is String, P1 Int32, P2 Double and P3 String again; the last, P199, is Int32 because 199 % 3
// is 1.
const Type& ValueType(int i) {
    switch (i % 3) {
        case 0:
            return Types::String();
        case 1:
            return Types::Int32();
        default:
            return Types::Double();
    }
}

class Wide final : public Platform::Wpf::UserControl {
public:
    static const Type& Class();
    Wide() : UserControl(Class()) {}
};

const std::vector<Ref<DependencyProperty>>& Properties() {
    static const auto properties = [] {
        std::vector<Ref<DependencyProperty>> made;
        for (int i = 0; i < kProperties; ++i)
            made.push_back(DependencyProperty::Register(Name(i), ValueType(i), Wide::Class()));
        return made;
    }();
    return properties;
}

const Type& Wide::Class() {
    static const Type& type = []() -> const Type& {
        TypeBuilder builder(u"Bench.Wide");
        builder.Base(UserControl::ClassType());
        // The getter looks its property up only when the field is read. Calling Properties() here
        // instead would enter Class() again while its static is still being initialised.
        for (int i = 0; i < kProperties; ++i)
            builder.StaticField(
                Name(i) + u"Property", DependencyProperty::ClassType(),
                [i](Object*) { return Value(Properties()[i]); }, nullptr);
        builder.Constructor({}, [](const Arguments&) { return Ref<Object>(New<Wide>()); });
        return builder.Build();
    }();
    return type;
}

}  // namespace

WEXO_ASSEMBLY_ENTRY(builder) {
    builder.Name(u"BenchControls").AddType(u"Bench.Wide", [](Assembly&) -> const Type& {
        return Wide::Class();
    });
    return S_OK;
}
