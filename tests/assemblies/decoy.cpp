// "X": put on the library search path, where a bare dlopen of "X.dll" would find it.
#include "tests/assemblies/assembly_entry.h"

WEXO_ASSEMBLY_ENTRY(builder) {
    builder.Name(u"X");
    return S_OK;
}
