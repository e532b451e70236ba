// The process-wide slot of the last modal dialog shown, and the library's start-up that makes it.
#pragma once

#include "platform/clr/gc.h"
#include "platform/export.h"
#include "platform/wpf/window.h"

// A strong handle to the last dialog ShowModalDialog made; kept after the dialog closes.
// Made empty by the managed start-up, freed at unload; used on the UI thread only.
extern Platform::Clr::GCHandle g_pModalDialog;

// Registers the hosting layer's start-up and unload with the runtime model (once) and starts the
// runtime; every export calls it first.
void EnsureHostingStarted();
