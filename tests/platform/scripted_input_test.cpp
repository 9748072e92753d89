// The scripted input of headless runs (ORVANE_INPUT): each item read into its event, malformed items ignored.
#include "platform/sdl/scripted_input.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using platform::sdl::ParseScriptedInput;
using Event = platform::sdl::ScriptedInput::Event;

TEST(ScriptedInput, TimedItemsBecomeEvents) {
  struct Case {
    const char* text;
    std::vector<Event> events;
  };
  const Case cases[] = {
      {"click@12:640,360", {{Event::kClick, 12, 640, 360, ""}}},
      {"clickat@3:1,2", {{Event::kClick, 3, 1, 2, ""}}},
      {"key@5:Return", {{Event::kKey, 5, 0, 0, "Return"}}},
      {"key@5:Left Ctrl", {{Event::kKey, 5, 0, 0, "Left Ctrl"}}},
      {"text@7:こんにちは", {{Event::kText, 7, 0, 0, "こんにちは"}}},
      {"text@7:a:b", {{Event::kText, 7, 0, 0, "a:b"}}},
      {"close@9", {{Event::kClose, 9, 0, 0, ""}}},
      {"size@4:800,600", {{Event::kSize, 4, 800, 600, ""}}},
      {"drag@90:1020,166,1090,160", {{Event::kDrag, 90, 1020, 166, "", 1090, 160}}},
      {"window-type@300:11", {{Event::kWindowType, 300, 11, 0, ""}}},
      {"window-type@2:0", {{Event::kWindowType, 2, 0, 0, ""}}},
      // In the order given, beside the periodic items.
      {"click/20;key@2:Escape;ctrl@3;click@1:5,6", {{Event::kKey, 2, 0, 0, "Escape"}, {Event::kClick, 1, 5, 6, ""}}},
      // Malformed: no frame, frame 0, junk after the frame, a missing or extra coordinate, an unknown key, empty
      // text, a close with an argument, a size of nothing, an unknown name, a window type that is missing, signed,
      // not a number or too long.
      {"click@:1,2;click@0:1,2;click@3x:1,2;click@3:1;click@3:1,2,3;key@3:NoSuchKey;text@3:;close@3:1;"
       "size@3:0,600;tap@3:1,2;drag@3:1,2,3;drag@3:1,2,3,4,5;window-type@3;window-type@3:;window-type@3:-1;"
       "window-type@3:+2;window-type@3:1x;window-type@3:1,2;window-type@3:99999999999",
       {}},
  };
  for (const Case& c : cases) EXPECT_EQ(ParseScriptedInput(c.text).events, c.events) << c.text;
  const auto periodic = ParseScriptedInput("click/20;ctrl@3;minimize@4;restore@5");
  EXPECT_EQ(periodic.clickPeriod, 20u);
  EXPECT_EQ(periodic.ctrlFrame, 3u);
  EXPECT_EQ(periodic.minimizeFrame, 4u);
  EXPECT_EQ(periodic.restoreFrame, 5u);
}

}  // namespace
