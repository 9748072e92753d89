// What happens when the X server goes away under a running program (internal to the platform layer).
#pragma once

namespace platform::sdl {

// Called once SDL video runs on its X11 driver. A lost connection to the X server (closed, killed, network gone)
// cannot be recovered from: Xlib calls the handler this installs from whichever thread noticed, and it must not
// return (Xlib would then call exit(), which destroys static and thread-local objects while the program's other
// threads still run and hold their locks: the process hung or crashed). The handler writes one line to the
// error output and ends the process at once with exit code 1, running no destructors.
void EndProcessOnDisplayLoss();

}  // namespace platform::sdl
