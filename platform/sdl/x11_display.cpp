// Kept apart from the rest of the SDL code: Xlib's header defines names (None, Bool, Window...) that clash with
// the window layer's.
#include "platform/sdl/x11_display.h"

#include <SDL.h>
#include <SDL_syswm.h>
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <unistd.h>

#include <algorithm>
#include <mutex>
#include <vector>

namespace platform::sdl {
namespace {

// Only async-signal-safe calls: the thread may have been stopped anywhere, holding any lock.
int DisplayLost(Display*) {
  static const char kLine[] = "X display connection lost: the program ends\n";
  [[maybe_unused]] const ssize_t written = write(STDERR_FILENO, kLine, sizeof kLine - 1);
  _exit(1);
}

// The X windows the server reported gone (destroyed by another client), kept for the life of the process so
// that late errors about them stay quiet; `reported` of them have been handed to the event pump.
struct GoneWindows {
  std::mutex lock;
  std::vector<unsigned long> ids;
  std::size_t reported = 0;
  XErrorHandler previous = nullptr;
};

GoneWindows& Gone() {
  static auto* gone = new GoneWindows;  // never destroyed: Xlib may call the handler until the process ends
  return *gone;
}

void NoteGone(unsigned long id) {
  GoneWindows& gone = Gone();
  std::lock_guard<std::mutex> guard(gone.lock);
  if (std::find(gone.ids.begin(), gone.ids.end(), id) == gone.ids.end()) gone.ids.push_back(id);
}

// Called by Xlib on the thread whose request failed, with no Xlib call allowed. A window or drawable that no
// longer exists is what the desktop's destroying a window leads to: noted for the event pump, never fatal.
// Every other error goes to the handler installed before (SDL's, then Xlib's, which ends the program).
int WindowError(Display* display, XErrorEvent* error) {
  XErrorHandler previous = nullptr;
  {
    GoneWindows& gone = Gone();
    std::lock_guard<std::mutex> guard(gone.lock);
    const bool known = std::find(gone.ids.begin(), gone.ids.end(), error->resourceid) != gone.ids.end();
    if (known) return 0;
    // A graphics context made for a window that was already gone was never made (that request failed with
    // BadDrawable), so freeing or using it later fails with BadGC: quiet too once a window is gone, and not
    // noted (its id is no window's).
    if (error->error_code == BadGC && !gone.ids.empty()) return 0;
    // Core requests fail with BadWindow or BadDrawable; an extension's (GLX's buffer swap) with an error of
    // its own numbering, from 128 up.
    const bool windowGone = error->error_code == BadWindow || error->error_code == BadDrawable ||
                            (error->request_code >= 128 && error->error_code >= 128);
    if (!windowGone) previous = gone.previous;
  }
  if (previous != nullptr) return previous(display, error);
  NoteGone(error->resourceid);
  return 0;
}

}  // namespace

void EndProcessOnDisplayLoss() { XSetIOErrorHandler(&DisplayLost); }

void KeepWindowErrorsQuiet() {
  GoneWindows& gone = Gone();
  XErrorHandler previous = XSetErrorHandler(&WindowError);
  if (previous != &WindowError) gone.previous = previous;
}

void NoteDestroyedWindows() {
  // The server's DestroyNotify for a window reaches the event pump as a window-manager event.
  SDL_EventState(SDL_SYSWMEVENT, SDL_ENABLE);
}

void NoteDestroyEvent(const SDL_SysWMmsg* message) {
  if (message == nullptr || message->subsystem != SDL_SYSWM_X11) return;
  const XEvent& event = message->msg.x11.event;
  if (event.type == DestroyNotify) NoteGone(event.xdestroywindow.window);
}

bool ReadFullScreenStateChange(const SDL_SysWMmsg* message, unsigned long* window, bool* fullScreen) {
  if (message == nullptr || message->subsystem != SDL_SYSWM_X11) return false;
  const XEvent& event = message->msg.x11.event;
  if (event.type != PropertyNotify) return false;
  Display* display = event.xproperty.display;
  const Atom state = XInternAtom(display, "_NET_WM_STATE", True);
  const Atom full = XInternAtom(display, "_NET_WM_STATE_FULLSCREEN", True);
  if (state == 0 || full == 0 || event.xproperty.atom != state) return false;
  // The list as it is now (a later change has its own event): a deleted property is an empty list.
  bool holds = false;
  Atom type = 0;
  int format = 0;
  unsigned long count = 0, after = 0;
  unsigned char* data = nullptr;
  if (event.xproperty.state == PropertyNewValue &&
      XGetWindowProperty(display, event.xproperty.window, state, 0, 64, False, XA_ATOM, &type, &format, &count, &after,
                         &data) == Success &&
      data != nullptr && type == XA_ATOM && format == 32) {
    const auto* atoms = reinterpret_cast<const Atom*>(data);
    holds = std::find(atoms, atoms + count, full) != atoms + count;
  }
  if (data != nullptr) XFree(data);
  *window = event.xproperty.window;
  *fullScreen = holds;
  return true;
}

std::vector<unsigned long> TakeGoneWindows() {
  GoneWindows& gone = Gone();
  std::lock_guard<std::mutex> guard(gone.lock);
  std::vector<unsigned long> fresh(gone.ids.begin() + static_cast<std::ptrdiff_t>(gone.reported), gone.ids.end());
  gone.reported = gone.ids.size();
  return fresh;
}

unsigned long X11WindowOf(SDL_Window* window) {
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (window == nullptr || SDL_GetWindowWMInfo(window, &info) != SDL_TRUE || info.subsystem != SDL_SYSWM_X11) return 0;
  return info.info.x11.window;
}

}  // namespace platform::sdl
