/*
 * Inequality is derived from the virtual equality of the left-hand signature.
 */
#include "datasource/runtime_type.h"

runtime_type_base::~runtime_type_base() = default;

bool runtime_type_base::operator!=(const runtime_type_base& other) const {
    return !(*this == other);
}
