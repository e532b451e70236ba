// A module with its own signature objects, as a host's module has: the test compares them with
// the library's.
#include "datasource/runtime_type.h"
#include "foundation/strings/wexo_string.h"

using WexoPlatform::WexoStringW;

extern "C" __attribute__((visibility("default"))) const runtime_type_base* ModuleSignature(
    int which) {
    switch (which) {
        case 0:
            return &runtime_type<int>::signature;
        case 1:
            return &runtime_type<double()>::signature;
        case 2:
            return &runtime_type<void(const WexoStringW&, const WexoStringW&)>::signature;
        case 3:
            return &runtime_type<const double>::signature;
        default:
            return &runtime_type<void>::signature;
    }
}
