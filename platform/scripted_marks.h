// What the scripted input of a run without a person (ORVANE_INPUT, platform/sdl/scripted_input.h) reads from
// the program: the log lines written since it last looked, and the buttons a screen shows with their names and
// client rectangles. Both are filled only while the input asks for them (a "wait@" or "button@" item), so a
// normal run pays one relaxed load per line or button.
//
// Thread-safe: log lines come from any thread; buttons from the game thread; the driver reads on the thread
// that presents. One lock each (g_linesLock, g_buttonsLock), never held together and never around a callback.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace platform::scripted {

// Whether log lines are kept for the driver (ORVANE_INPUT holds "wait@", or SetCollecting said so).
bool CollectsLogLines();
// Keeps one finished log line (CP932, as written to the log) for the driver. Diagnostic lines come here also
// while debug output is off (they are then written nowhere else).
void NoteLogLine(std::string_view cp932);
// The lines kept since the last call, oldest first; at most kMaxKeptLines are kept between two calls (the
// oldest go first).
std::vector<std::string> TakeLogLines();
constexpr std::size_t kMaxKeptLines = 4096;

// Whether screens publish their named buttons (ORVANE_INPUT holds "button@", or SetCollecting said so).
bool CollectsButtons();
// A screen shows the button `name` (ASCII) now, reacting inside [left, right) x [top, bottom) in client
// pixels. Called every frame the button is shown and ready for a click; a name not shown since the driver's
// last look counts as not shown.
void ShowButton(std::string_view name, int left, int top, int right, int bottom);
struct ButtonPlace {
  int left = 0, top = 0, right = 0, bottom = 0;
};
// The named button's place if it was shown since the last EndButtonFrame.
bool FindShownButton(std::string_view name, ButtonPlace* place);
// The driver has looked at this frame's buttons: those shown before count as not shown from now on.
void EndButtonFrame();

// For tests: turn the collections on or off whatever ORVANE_INPUT holds, and forget what was kept.
void SetCollecting(bool logLines, bool buttons);

}  // namespace platform::scripted
