// Marks the classes and functions that the shared library exports; all else stays hidden.
#pragma once

#define WEXO_EXPORT __attribute__((visibility("default")))
