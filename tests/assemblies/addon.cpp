// "Addon" and its variants: Dulm.Addon with the constructors the build asks for. The static
// field LastConstructor tells the tests which one ran: "()" or "(object)".
#include "platform/clr/exception.h"
#include "tests/assemblies/assembly_entry.h"

using namespace Platform::Clr;

namespace {

std::u16string g_lastConstructor;

class Addon final : public Object {
public:
    static const Type& Class() {
        // Built once, on the first call; the constructor lambdas run only when an instance is
        // asked for, so their own use of Class() finds the type finished.
        static const Type& type = []() -> const Type& {
            TypeBuilder builder(u"Dulm.Addon");
            // The field is bound to the variable's address, so it shows what the constructors
            // below assign.
            builder.StaticField(u"LastConstructor", Types::String(), &g_lastConstructor);
            builder.Constructor({}, [](const Arguments&) {
#if defined(ADDON_THROWS)
                throw InvalidOperationException(u"the add-in refuses to start");
#elif defined(ADDON_LOADS_BY_NAME)
                Assembly::Load(u"Helper");
#endif
                // Set last, so a constructor that throws above leaves the field unchanged.
                g_lastConstructor = u"()";
                return Ref<Object>(New<Addon>());
            });
#if defined(ADDON_WITH_ARGUMENT)
            // The argument is ignored; only the choice of this overload is recorded.
            builder.Constructor({&Types::Object()}, [](const Arguments&) {
                g_lastConstructor = u"(object)";
                return Ref<Object>(New<Addon>());
            });
#endif
            return builder.Build();
        }();
        return type;
    }
    Addon() : Object(Class()) {}
};

}  // namespace

WEXO_ASSEMBLY_ENTRY(builder) {
    // The assembly name comes from the build, so one source can serve several assemblies.
    builder.Name(FIXTURE_ASSEMBLY_NAME).AddType(u"Dulm.Addon", [](Assembly&) -> const Type& {
        return Addon::Class();
    });
    return S_OK;
}
