// "Helper": an assembly that an add-in's constructor loads by name, lying beside the add-in.
#include "tests/assemblies/assembly_entry.h"

WEXO_ASSEMBLY_ENTRY(builder) {
    builder.Name(u"Helper");
    return S_OK;
}
