// Whether this build can start threads: the browser build has none, and
// starting one there aborts instead of failing, so callers ask first.
#pragma once

#if defined(__EMSCRIPTEN__) && !defined(__EMSCRIPTEN_PTHREADS__)
inline constexpr bool threadsAvailable = false;
#else
inline constexpr bool threadsAvailable = true;
#endif
