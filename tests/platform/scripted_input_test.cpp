// The scripted input of headless runs (ORVANE_INPUT): each item read into its event, malformed items ignored.
#include "platform/sdl/scripted_input.h"

#include "platform/scripted_marks.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using platform::sdl::ParseScriptedInput;
using Event = platform::sdl::ScriptedInput::Event;

// A UTF-8 literal as bytes (plain literals are CP932 here, as the program's strings are).
std::string U8(const char8_t* text) { return reinterpret_cast<const char*>(text); }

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
      // Text is UTF-8; text that is no UTF-8 but whole CP932 (a plain literal here) is read as CP932.
      {"text@7:こんにちは", {{Event::kText, 7, 0, 0, U8(u8"こんにちは")}}},
      {nullptr, {{Event::kText, 7, 0, 0, U8(u8"こんにちは")}}},
      {"text@7:\x82\xA0\xFF", {{Event::kText, 7, 0, 0, "\x82\xA0\xFF"}}},  // neither: kept as it came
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
  for (const Case& c : cases) {
    const std::string text = c.text != nullptr ? c.text : "text@7:" + U8(u8"こんにちは");
    EXPECT_EQ(ParseScriptedInput(text).events, c.events) << text;
  }
  const auto periodic = ParseScriptedInput("click/20;ctrl@3;minimize@4;restore@5");
  EXPECT_EQ(periodic.clickPeriod, 20u);
  EXPECT_EQ(periodic.ctrlFrame, 3u);
  EXPECT_EQ(periodic.minimizeFrame, 4u);
  EXPECT_EQ(periodic.restoreFrame, 5u);
}

}  // namespace

namespace {

using platform::sdl::ScriptedSchedule;

TEST(ScriptedInput, WaitsAndNamedButtonsParseInSegments) {
  const auto script = ParseScriptedInput(
      "click@5:1,2;wait@600:メニュー表示;button@3:NEW;key@4:Return;wait@90:scene 25;click@1:7,8;"
      "wait@:x;wait@0:x;wait@5;wait@5:;button@3;button@3:;button@0:NEW;shot@4:/tmp/a.bmp;shot@4;shot@0:b.bmp");
  const std::vector<Event> expected = {
      {Event::kClick, 5, 1, 2, "", 0, 0, 0},          {Event::kWaitLog, 600, 0, 0, U8(u8"メニュー表示"), 0, 0, 0},
      {Event::kButton, 3, 0, 0, "NEW", 0, 0, 1},      {Event::kKey, 4, 0, 0, "Return", 0, 0, 1},
      {Event::kWaitLog, 90, 0, 0, "scene 25", 0, 0, 1}, {Event::kClick, 1, 7, 8, "", 0, 0, 2},
      {Event::kShot, 4, 0, 0, "/tmp/a.bmp", 0, 0, 2},
  };
  EXPECT_EQ(script.events, expected);
}

// A run of the schedule over frames: which frame each item falls due at, given the log lines of each frame and the
// buttons shown.
TEST(ScriptedInput, ScheduleCountsFromEachWaitsLineAndClicksShownButtons) {
  const auto script = ParseScriptedInput("key@2:Escape;wait@100:menu up;button@3:NEW;wait@50:scene 25;click@2:9,9");
  ScriptedSchedule schedule(script);
  bool newShown = false;
  const auto find = [&](const std::string& name, int* x, int* y) {
    if (name != "NEW" || !newShown) return false;
    *x = 1200;
    *y = 490;
    return true;
  };
  std::string failure;
  EXPECT_EQ(schedule.DueFrame(0), 2u);  // before any wait: the frame as written
  for (std::uint64_t f = 1; f < 40; ++f) ASSERT_TRUE(schedule.Step(f, {"other line"}, find, &failure));
  EXPECT_EQ(schedule.DueFrame(2), 0u);  // its wait has not met its line
  // The line in question comes at frame 40; a later line of the same frame is looked at for the next wait only.
  ASSERT_TRUE(schedule.Step(40, {"a line", "the menu up now", "scene 2 is not it"}, find, &failure));
  EXPECT_EQ(schedule.DueFrame(2), 43u);
  EXPECT_EQ(schedule.DueFrame(4), 0u);
  // The button is due at 43 but shown only from 45: clicked there.
  for (std::uint64_t f = 41; f < 45; ++f) ASSERT_TRUE(schedule.Step(f, {}, find, &failure));
  EXPECT_EQ(schedule.ButtonClick(2).frame, 0u);
  newShown = true;
  ASSERT_TRUE(schedule.Step(45, {}, find, &failure));
  EXPECT_EQ(schedule.ButtonClick(2).frame, 45u);
  EXPECT_EQ(schedule.ButtonClick(2).x, 1200);
  ASSERT_TRUE(schedule.Step(60, {"scene 25 started"}, find, &failure));
  EXPECT_EQ(schedule.DueFrame(4), 62u);
  EXPECT_TRUE(schedule.Step(500, {}, find, &failure)) << "no wait left to run out";
}

TEST(ScriptedInput, ScheduleFailsWhenALineOrAButtonDoesNotCome) {
  struct Case {
    const char* script;
    std::uint64_t lastGoodFrame;  // the step after it fails
    const char* failureHolds;
  };
  const Case cases[] = {
      {"wait@30:never", 30, "\"never\" within 30 frames"},
      {"button@10:GONE", 10 + platform::sdl::ScriptedInput::kButtonWaitFrames - 1, "no button \"GONE\""},
      {"wait@30:here;wait@20:never", 25, "\"never\" within 20"},  // the second counts from the first's line (5)
  };
  for (const Case& c : cases) {
    const auto script = ParseScriptedInput(c.script);
    ScriptedSchedule schedule(script);
    std::string failure;
    const auto none = [](const std::string&, int*, int*) { return false; };
    for (std::uint64_t f = 1; f <= c.lastGoodFrame; ++f)
      ASSERT_TRUE(schedule.Step(f, f == 5 ? std::vector<std::string>{"here"} : std::vector<std::string>{}, none,
                                &failure))
          << c.script << " frame " << f << ": " << failure;
    EXPECT_FALSE(schedule.Step(c.lastGoodFrame + 1, {}, none, &failure)) << c.script;
    EXPECT_NE(failure.find(c.failureHolds), std::string::npos) << failure;
    EXPECT_FALSE(schedule.Step(c.lastGoodFrame + 2, {"never"}, none, &failure)) << "a failed run stays failed";
  }
}

}  // namespace

namespace {

TEST(ScriptedInput, MarksKeepLinesAndButtonsShownSinceTheLastLook) {
  namespace marks = platform::scripted;
  marks::SetCollecting(true, true);
  marks::NoteLogLine("one");
  marks::NoteLogLine("two");
  EXPECT_EQ(marks::TakeLogLines(), (std::vector<std::string>{"one", "two"}));
  EXPECT_TRUE(marks::TakeLogLines().empty());
  for (std::size_t i = 0; i < marks::kMaxKeptLines + 3; ++i) marks::NoteLogLine(std::to_string(i));
  const auto kept = marks::TakeLogLines();
  ASSERT_EQ(kept.size(), marks::kMaxKeptLines);
  EXPECT_EQ(kept.front(), "3") << "the oldest go first";

  marks::ShowButton("NEW", 10, 20, 30, 40);
  marks::ButtonPlace place;
  ASSERT_TRUE(marks::FindShownButton("NEW", &place));
  EXPECT_EQ(place.right, 30);
  EXPECT_FALSE(marks::FindShownButton("LOAD", &place));
  marks::EndButtonFrame();
  EXPECT_FALSE(marks::FindShownButton("NEW", &place)) << "not shown again since the last look";

  marks::SetCollecting(false, false);
  marks::NoteLogLine("ignored");
  marks::ShowButton("NEW", 1, 2, 3, 4);
  EXPECT_TRUE(marks::TakeLogLines().empty());
  EXPECT_FALSE(marks::FindShownButton("NEW", &place));
}

}  // namespace
