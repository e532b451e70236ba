// "A": A.Thing derives from B.Base of the assembly "B", which lies beside it.
#include "tests/assemblies/assembly_entry.h"

using namespace Platform::Clr;

namespace {

class Thing final : public Object {
public:
    explicit Thing(const Type& type) : Object(type) {}
};

}  // namespace

WEXO_ASSEMBLY_ENTRY(builder) {
    builder.Name(u"A").References(u"B").AddType(u"A.Thing", [](Assembly& self) -> const Type& {
        static const Type& type =
            TypeBuilder(u"A.Thing")
                .Base(*self.Reference(u"B").GetType(u"B.Base"))
                .Constructor({}, [](const Arguments&) { return Ref<Object>(New<Thing>(type)); })
                .Build();
        return type;
    });
    return S_OK;
}
