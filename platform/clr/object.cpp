/*
 * Gives plain objects the System.Object type and defines the virtual destructor.
 */
#include "platform/clr/object.h"

#include "platform/clr/type.h"

namespace Platform::Clr {

Object::Object() : Object(Types::Object()) {}

Object::~Object() = default;

}  // namespace Platform::Clr
