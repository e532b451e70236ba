// "Failing": an entry that refuses to register.
#include "tests/assemblies/assembly_entry.h"

WEXO_ASSEMBLY_ENTRY(builder) {
    builder.Name(u"Failing");
    return E_FAIL;
}
