// "B": B.Base, the base type that A's type needs.
#include "tests/assemblies/assembly_entry.h"

using namespace Platform::Clr;

WEXO_ASSEMBLY_ENTRY(builder) {
    builder.Name(u"B").AddType(u"B.Base", [](Assembly&) -> const Type& {
        static const Type& type = TypeBuilder(u"B.Base").Build();
        return type;
    });
    return S_OK;
}
