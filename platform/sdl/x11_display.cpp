// Kept apart from the rest of the SDL code: Xlib's header defines names (None, Bool, Window...) that clash with
// the window layer's.
#include "platform/sdl/x11_display.h"

#include <X11/Xlib.h>
#include <unistd.h>

namespace platform::sdl {
namespace {

// Only async-signal-safe calls: the thread may have been stopped anywhere, holding any lock.
int DisplayLost(Display*) {
  static const char kLine[] = "X display connection lost: the program ends\n";
  [[maybe_unused]] const ssize_t written = write(STDERR_FILENO, kLine, sizeof kLine - 1);
  _exit(1);
}

}  // namespace

void EndProcessOnDisplayLoss() { XSetIOErrorHandler(&DisplayLost); }

}  // namespace platform::sdl
