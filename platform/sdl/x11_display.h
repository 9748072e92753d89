// What happens when the X server goes away under a running program, or a window of the program is destroyed by
// another client (internal to the platform layer).
#pragma once

#include <vector>

struct SDL_Window;
struct SDL_SysWMmsg;

namespace platform::sdl {

// Called once SDL video runs on its X11 driver. A lost connection to the X server (closed, killed, network gone)
// cannot be recovered from: Xlib calls the handler this installs from whichever thread noticed, and it must not
// return (Xlib would then call exit(), which destroys static and thread-local objects while the program's other
// threads still run and hold their locks: the process hung or crashed). The handler writes one line to the
// error output and ends the process at once with exit code 1, running no destructors.
void EndProcessOnDisplayLoss();

// A window destroyed by another client (a desktop's or a tool's close) makes every later request on it fail;
// KeepWindowErrorsQuiet, called before SDL video starts (SDL keeps the handler it finds and puts it back when
// its video ends, before it closes the display), installs an error handler that notes those errors instead
// of ending the program (Xlib's default ends it with exit(), as above). NoteDestroyedWindows, called once SDL
// video runs on its X11 driver, has the server's DestroyNotify reach the event pump, which passes it to
// NoteDestroyEvent. TakeGoneWindows gives the X ids noted since the last call; X11WindowOf the X id of an SDL
// window (0 when it has none). Lock: the list's own lock, a leaf (no Xlib or SDL call is made under it).
void KeepWindowErrorsQuiet();
void NoteDestroyedWindows();
void NoteDestroyEvent(const SDL_SysWMmsg* message);
std::vector<unsigned long> TakeGoneWindows();
// A change of an X window's desktop state list (its _NET_WM_STATE property, which the window manager keeps):
// true with the window's X id and whether the list now holds the full-screen state; false for any other event.
// Called on the event pump's thread (it reads the property through the event's display connection).
bool ReadFullScreenStateChange(const SDL_SysWMmsg* message, unsigned long* window, bool* fullScreen);
unsigned long X11WindowOf(SDL_Window* window);

}  // namespace platform::sdl
