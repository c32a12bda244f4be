#pragma once

namespace sky {

// Whether the platform can start threads. A browser page without cross-origin isolation has no
// shared memory and so none: work that a thread does on the desktop (clip synthesis, advert
// events, screenshot writing, opening the audio device) then runs on the main thread, at the
// same points in the frame where the desktop would wait for it.
#if defined(__EMSCRIPTEN__) && !defined(__EMSCRIPTEN_PTHREADS__)
inline constexpr bool kHaveThreads = false;
#else
inline constexpr bool kHaveThreads = true;
#endif

}  // namespace sky
