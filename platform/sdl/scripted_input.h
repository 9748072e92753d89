// Input scripted by the environment variable ORVANE_INPUT for a run without a person (the program tests), read
// into its items; ApplyScriptedInput (sdl_video.h) pushes them as SDL events after the frames they name.
// Items, separated by ";": "click/<n>" a left click (down on every n-th frame, up on the frame after) at client
// (4, 4); "ctrl@<f>" the left Ctrl key goes down at frame f and stays held; "minimize@<f>" and "restore@<f>" the
// desktop minimises the window at frame f and restores it (without giving it the focus back); and any number of
// timed items:
//   click@<f>:<x>,<y>   a left click at client (x, y): the pointer moved there, the button down at frame f and up
//                       on the frame after ("clickat@" is the same)
//   key@<f>:<name>      a key by its SDL name ("Return", "Escape", "Left Ctrl", "F1" ...) down at f, up after
//   text@<f>:<utf8>     text committed by the input method (the rest of the item, ";" excepted; a text of
//                       more than 31 bytes comes as several commits split between characters)
//   close@<f>           the window's close button
//   size@<f>:<w>,<h>    the desktop resizes the window to w x h (client)
//   drag@<f>:<x1>,<y1>,<x2>,<y2>  the left button pressed at (x1, y1) at frame f, the pointer moved evenly to
//                       (x2, y2) over the next kDragFrames frames and the button let go there on the frame after
//   window-type@<f>:<type>  the program is asked for window type <type> (a number, 0 or more) at frame f, as its
//                       settings screen would ask (platform::testing::SetScriptedWindowTypeHandler)
//   button@<f>:<name>   a left click on the middle of the button a screen shows under that name (the names of its
//                       layout: "NEW", "BackSelection" ...; platform/scripted_marks.h) at frame f, or at the first
//                       frame after it that shows the button; not shown within kButtonWaitFrames frames, the run
//                       fails
//   wait@<limit>:<text> waits for a log line holding <text> (UTF-8 here, compared in CP932): the timed items after
//                       it count their frames from the frame that line was written (frame 1 = the next one); the
//                       line must come within <limit> frames of the previous wait's line (of the start for the
//                       first wait), else the run fails. A run fails with one line on stderr and exit code 3.
//   shot@<f>:<file.bmp> the device writes presented frame f as a BMP, as ORVANE_SNAPSHOT does, but counted as
//                       the items are (from the last wait's line)
// The texts of "text@" and "wait@" are UTF-8; text that is no UTF-8 but whole CP932 (the program's own strings,
// as a test program's literals are) is read as CP932. Malformed items are ignored.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace platform::sdl {

struct ScriptedInput {
  std::uint64_t clickPeriod = 0;    // 0: no clicks
  std::uint64_t ctrlFrame = 0;      // 0: Ctrl stays up
  std::uint64_t minimizeFrame = 0;  // 0: never minimised by the script
  std::uint64_t restoreFrame = 0;   // 0: never restored by the script
  struct Event {
    enum Kind { kClick, kKey, kText, kClose, kSize, kDrag, kWindowType, kButton, kWaitLog, kShot } kind = kClick;
    std::uint64_t frame = 0;  // a wait's limit
    int x = 0, y = 0;      // the click's place, the drag's start, the new size or (x) the window type
    std::string text;      // the key's name or the text
    int toX = 0, toY = 0;  // the drag's end
    std::uint32_t segment = 0;  // the number of waits before the item: its frame counts from the last one's line
    bool operator==(const Event&) const = default;
  };
  static constexpr std::uint64_t kDragFrames = 10;
  static constexpr std::uint64_t kButtonWaitFrames = 600;
  std::vector<Event> events;  // in the order given
};

ScriptedInput ParseScriptedInput(const std::string& text);

// The timing of a script's items over the presented frames: when each wait's line came and where and when each
// named button was clicked. One per run, stepped once per presented frame.
class ScriptedSchedule {
 public:
  // The middle of the named button's rectangle in client pixels when the screen shows it now.
  using ButtonLookup = std::function<bool(const std::string& name, int* x, int* y)>;
  struct Click {
    std::uint64_t frame = 0;  // 0: not clicked yet
    int x = 0, y = 0;
  };

  explicit ScriptedSchedule(const ScriptedInput& script);
  // Frame `frame` was presented; lines were logged since the last step. False, with *failure telling which item
  // ran out of frames, when a wait's line or a button did not come in time.
  bool Step(std::uint64_t frame, const std::vector<std::string>& lines, const ButtonLookup& find,
            std::string* failure);
  // The frame at which event i is due: its frame counted from its wait's line; 0 while that line has not come.
  std::uint64_t DueFrame(std::size_t i) const;
  // Event i's click when it is a button item.
  const Click& ButtonClick(std::size_t i) const { return m_Clicks[i]; }

 private:
  const ScriptedInput& m_Script;
  std::vector<std::uint64_t> m_Anchors;  // per segment: the frame its wait's line came (segment 0: 0)
  std::vector<std::size_t> m_Waits;      // event indices of the waits, in order
  std::vector<std::string> m_Needles;    // per wait, in CP932
  std::vector<Click> m_Clicks;
  bool m_Failed = false;
};

}  // namespace platform::sdl
