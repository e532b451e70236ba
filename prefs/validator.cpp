/*
 * Defines Validator's destructor and the two NullValidator instantiations declared extern in the
 * header.
 */
#include "prefs/validator.h"

namespace WexoPref {

Validator::~Validator() = default;

template class NullValidator<bool>;
template class NullValidator<WexoPlatform::WexoStringW>;

}  // namespace WexoPref
