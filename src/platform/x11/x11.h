// The X11 backend: the window on an X display, its keyboard, and the X
// selections for copy and paste. Only the program's start-up picks it.
#pragma once

#include "platform/platform.h"

const PlatformBackend& x11Backend();
