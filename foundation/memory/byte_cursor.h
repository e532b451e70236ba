// The byte cursor lives in the platform layer, whose parsers read binary records too; this header
// keeps older includes working.
#pragma once

#include "platform/byte_cursor.h"
