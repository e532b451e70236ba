/*
 * Defines the interfaces' destructors out of line, giving their vtables one home.
 */
#include "prefs/pref_store.h"

namespace WexoPref {

IValueReader::~IValueReader() = default;
IValueWriter::~IValueWriter() = default;
IDefaultTextSource::~IDefaultTextSource() = default;

}  // namespace WexoPref
