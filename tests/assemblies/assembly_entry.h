// The entry of a fixture assembly; each fixture defines it once.
#pragma once

#include "platform/clr/assembly.h"

#define WEXO_ASSEMBLY_ENTRY(builder)                                                \
    extern "C" __attribute__((visibility("default"))) HRESULT WexoRegisterAssembly( \
        Platform::Clr::AssemblyBuilder& builder)
