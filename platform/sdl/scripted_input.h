// Input scripted by the environment variable ORVANE_INPUT for a run without a person (the program tests), read
// into its items; ApplyScriptedInput (sdl_video.h) pushes them as SDL events after the frames they name.
// Items, separated by ";": "click/<n>" a left click (down on every n-th frame, up on the frame after) at client
// (4, 4); "ctrl@<f>" the left Ctrl key goes down at frame f and stays held; "minimize@<f>" and "restore@<f>" the
// desktop minimises the window at frame f and restores it (without giving it the focus back); and any number of
// timed items:
//   click@<f>:<x>,<y>   a left click at client (x, y): the pointer moved there, the button down at frame f and up
//                       on the frame after ("clickat@" is the same)
//   key@<f>:<name>      a key by its SDL name ("Return", "Escape", "Left Ctrl", "F1" ...) down at f, up after
//   text@<f>:<utf8>     text committed by the input method (the rest of the item, ";" excepted)
//   close@<f>           the window's close button
//   size@<f>:<w>,<h>    the desktop resizes the window to w x h (client)
//   drag@<f>:<x1>,<y1>,<x2>,<y2>  the left button pressed at (x1, y1) at frame f, the pointer moved evenly to
//                       (x2, y2) over the next kDragFrames frames and the button let go there on the frame after
//   window-type@<f>:<type>  the program is asked for window type <type> (a number, 0 or more) at frame f, as its
//                       settings screen would ask (platform::testing::SetScriptedWindowTypeHandler)
// Malformed items are ignored.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace platform::sdl {

struct ScriptedInput {
  std::uint64_t clickPeriod = 0;    // 0: no clicks
  std::uint64_t ctrlFrame = 0;      // 0: Ctrl stays up
  std::uint64_t minimizeFrame = 0;  // 0: never minimised by the script
  std::uint64_t restoreFrame = 0;   // 0: never restored by the script
  struct Event {
    enum Kind { kClick, kKey, kText, kClose, kSize, kDrag, kWindowType } kind = kClick;
    std::uint64_t frame = 0;
    int x = 0, y = 0;      // the click's place, the drag's start, the new size or (x) the window type
    std::string text;      // the key's name or the text
    int toX = 0, toY = 0;  // the drag's end
    bool operator==(const Event&) const = default;
  };
  static constexpr std::uint64_t kDragFrames = 10;
  std::vector<Event> events;  // in the order given
};

ScriptedInput ParseScriptedInput(const std::string& text);

}  // namespace platform::sdl
