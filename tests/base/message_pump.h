// Window and input tests: headless unless the run says otherwise, and a pump that delivers every queued
// message of the calling thread.
#pragma once

#include <cstdlib>

#include "platform/win32/window.h"

namespace orvane_test {

inline const bool kDummyVideo = [] {
  setenv("SDL_VIDEODRIVER", "dummy", 0);
  return true;
}();

inline void Pump() {
  MSG msg;
  while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
    TranslateMessage(&msg);
    DispatchMessageA(&msg);
  }
}

}  // namespace orvane_test
