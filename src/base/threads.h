// Whether this build can start threads: the browser build has none, and
// starting one there aborts instead of failing, so callers ask first.
#pragma once

#if defined(__EMSCRIPTEN__) && !defined(__EMSCRIPTEN_PTHREADS__)
inline constexpr bool threadsAvailable = false;
#else
inline constexpr bool threadsAvailable = true;
#endif

// The cores this process may run on, at least 1: a game pinned to two of
// fifteen gains nothing from fifteen threads, which only take turns with
// the frames. Asked once; the library reads it from a file each time.
int usableCores();
