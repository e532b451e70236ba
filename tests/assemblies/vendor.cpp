// "Vendor" (or the name the build gives): Vendor.Panels.Main with a Title field, made with no
// argument or with a title.
#include "tests/assemblies/assembly_entry.h"

#ifndef FIXTURE_ASSEMBLY_NAME
// The name only changes the assembly; the type below stays Vendor.Panels.Main under either name.
#define FIXTURE_ASSEMBLY_NAME u"Vendor"
#endif

using namespace Platform::Clr;

namespace {

class Main final : public Object {
public:
    static const Type& Class() {
        // Built once, on the first call. Both constructor lambdas come back here through Main(),
        // so they may run only after Build has returned and the static is set.
        static const Type& type =
            TypeBuilder(u"Vendor.Panels.Main")
                .Field<Main>(u"Title", Types::String(), &Main::title)
                .Constructor({}, [](const Arguments&) { return Ref<Object>(New<Main>()); })
                .Constructor({&Types::String()},
                             [](const Arguments& args) {
                                 auto made = New<Main>();
                                 // args[0] exists because this overload is declared with one
                                 // string parameter; the one without parameters leaves title
                                 // empty.
                                 made->title = ValueTraits<std::u16string>::FromValue(args[0]);
                                 return Ref<Object>(made);
                             })
                .Build();
        return type;
    }
    Main() : Object(Class()) {}
    std::u16string title;
};

}  // namespace

WEXO_ASSEMBLY_ENTRY(builder) {
    builder.Name(FIXTURE_ASSEMBLY_NAME)
        .AddType(u"Vendor.Panels.Main", [](Assembly&) -> const Type& { return Main::Class(); });
    return S_OK;
}
