// The message, wait and flow commands: the time, voice-name and auto-countdown rules as tables, and the commands
// played by a talk manager over the picture-manager stand-in with synthetic input.
#include "talk/command/message_commands.h"
#include "talk/command/sound_commands.h"
#include "talk/record/config_data.h"
#include "talk/record/setting_index.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

using namespace VaduZiriZOV4er::GameLibrary;

// The expected length is fps x ms / 1000, truncated, plus 2 frames, then scaled by the effect
// speed in percent unless the wait is fixed. 499 ms at 60 fps gives 29 + 2 = 31, and 1000 ms at
// speed 200 gives (60 + 2) x 2 = 124, so the 2 is scaled too. A rate of 0 leaves just the 2, a
// negative fixed time goes below zero (-60 + 2), and 2000000000 ms needs a product wider than 32
// bits.
TEST(MessageCommandRules, WaitLengthInFrames) {
  struct Case {
    int fps;
    int ms;
    bool fixed;
    int effectSpeed;
    int frames;
  } cases[] = {
      {60, 0, false, 100, 2},   {30, 0, false, 100, 2},  {60, 500, false, 100, 32}, {60, 0, false, 50, 1},
      {0, 500, false, 100, 2},  {0, 500, false, 50, 1},  {60, 500, true, 50, 32},   {60, 499, false, 100, 31},
      {60, 1000, false, 200, 124}, {60, -1000, true, 100, -58}, {60, 2000000000, true, 100, 120000002},
  };
  CConfigData config;
  config.SetDefaults();
  for (const Case& c : cases) {
    config.SetFPS(c.fps);
    config.SetSetting(Setting::kEffectSpeed, c.effectSpeed);
    EXPECT_EQ(CTransWait::WaitFrames(&config, c.ms, c.fixed), c.frames)
        << c.fps << " fps, " << c.ms << " ms, fixed " << c.fixed << ", speed " << c.effectSpeed;
  }
}

// The folder and the extension are added independently, so a name that already has one of them
// does not get it twice. A name with nothing between the two counts as no voice and gives the
// empty string.
TEST(MessageCommandRules, VoiceNamesGetFolderAndExtension) {
  const std::pair<std::string, std::string> cases[] = {
      {"x01_001", "voice\\x01_001.ogg"},        {"voice\\x01_001.ogg", "voice\\x01_001.ogg"},
      {"voice\\.ogg", ""},                      {"", ""},
      {"x01_001.ogg", "voice\\x01_001.ogg"},    {"voice\\x01_001", "voice\\x01_001.ogg"},
      {"Voice\\a.OGG", "voice\\Voice\\a.OGG.ogg"},  // the compares are case-sensitive
  };
  for (const auto& [given, expected] : cases) EXPECT_EQ(NormaliseVoiceName(given), expected) << given;
}

// The count is (100 - speed) x bytes / 16 + 25: speed 50 with 32 bytes gives 100 + 25. Speed 100
// is a case of its own that gives 0 without the 25, while an empty text at speed 0 still gets
// them.
TEST(MessageCommandRules, AutoCountdown) {
  EXPECT_EQ(AutoCountdownFrames(50, 32), 125);
  EXPECT_EQ(AutoCountdownFrames(100, 32), 0);
  EXPECT_EQ(AutoCountdownFrames(0, 0), 25);
  EXPECT_EQ(AutoCountdownFrames(90, 15), 34);  // 10 x 15 / 16 truncates to 9
}

// The comment line, the blank line and the bare folder-and-extension name take no slot, and only
// the first word of a line counts. With a01, a02 and the 23 b names the list has 25 voices, so the
// cut at 20 falls after b20.
TEST(SoundCommandRules, MultiVoiceListKeepsTheFirstTwentyNames) {
  std::string list = "// voices\nvoice\\.ogg\na01\n\nvoice\\a02.ogg extra\n";
  for (int i = 3; i <= 25; ++i) list += "b" + std::to_string(i) + "\n";
  const std::vector<std::string> names = ReadMultiVoiceList(list);
  ASSERT_EQ(names.size(), kMaxMultiVoices);
  EXPECT_EQ(names[0], "voice\\a01.ogg");
  EXPECT_EQ(names[1], "voice\\a02.ogg");
  EXPECT_EQ(names[2], "voice\\b3.ogg");
  EXPECT_EQ(names.back(), "voice\\b20.ogg");
}

}  // namespace

// ---- on a talk manager ----------------------------------------------------------------------------------------

#include "support/debug_capture.h"
#include "talk/message/message_manager.h"
#include "talk_command_bench.h"

namespace {

using orvane_test::talk::TalkCommandBench;
using namespace VaduZiriZOV4er::GameLibrary;

class MessageCommands : public TalkCommandBench {};

// A wait of the record, then two comments: the frames after the wait's own frame until the second comment has
// run (the first is marked read as the current record as soon as the wait has run).
TEST_F(MessageCommands, WaitsLastTheirFramesAtTheFrameRateAndEffectSpeed) {
  struct Case {
    int fps;
    int ms;
    int fixed;
    int effectSpeed;
    int frames;
  } cases[] = {{60, 0, 0, 100, 2}, {60, 500, 0, 100, 32}, {60, 0, 0, 50, 1}, {0, 500, 0, 100, 2}, {60, 500, 1, 50, 32}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.fps << " fps, " << c.ms << " ms, fixed " << c.fixed << ", speed "
                                    << c.effectSpeed);
    config->SetFPS(c.fps);
    config->SetSetting(Setting::kEffectSpeed, c.effectSpeed);
    talk->Reset();
    config->GetReadChecker().Clear();
    Play("orvane-scenario 1\nWait time=" + std::to_string(c.ms) + " fixed=" + std::to_string(c.fixed) +
         "\nComment\nComment\n");
    Frame();
    ASSERT_TRUE(IsRead(2));
    int frames = 0;
    while (!IsRead(4) && frames < 100) {
      Frame();
      ++frames;
    }
    EXPECT_EQ(frames, c.frames);
  }
}

TEST_F(MessageCommands, HoldWaitEndsOnlyOnClickCancelOrSkipping) {
  enum End { kNone, kClick, kCancel, kSkip };
  // The cleared checker leaves every line unread, so skipping has to be allowed over unread lines
  // for the kSkip case to get through.
  config->SetSetting(Setting::kSkipStopsAtUnread, 0);
  for (End end : {kNone, kClick, kCancel, kSkip}) {
    SCOPED_TRACE(end);
    talk->Reset();
    config->GetReadChecker().Clear();
    Play("orvane-scenario 1\nWait time=100 hold=1\nComment\nComment\n");
    // Without the hold, 100 ms at 60 fps would be over after 6 + 2 = 8 frames, so still waiting
    // after 30 shows that the time does not end it.
    for (int i = 0; i < 30; ++i) Frame();
    EXPECT_TRUE(talk->IsWaiting());
    if (end == kSkip) talk->SetSkipMode(true);
    Frame(end == kClick, end == kCancel);
    Frame();
    EXPECT_EQ(IsRead(4), end != kNone);
    talk->SetSkipMode(false);
  }
}

TEST_F(MessageCommands, MessageVoiceNamesAndAutoCountdown) {
  Sound("voice/x03.ogg");
  Sound("x02.ogg");
  struct Case {
    const char* voice;
    const char* shown;
  } cases[] = {{"x01_001", "voice\\x01_001.ogg"},  // missing: kept (and logged with "DebugMode")
               {"voice\\.ogg", ""},
               {"x03", "voice\\x03.ogg"},
               {"x02", "x02.ogg"}};  // found only without the folder
  // 125 is (100 - 50) x 32 / 16 + 25, which fits an auto speed of 50. The voice plays no part in
  // it, since all four names give the same count.
  for (const Case& c : cases) {
    SCRIPT_COMMAND message = Record(5, {80, 0});
    message.str[1] = "0123456789012345678901234567890.";  // 32 bytes
    message.str[2] = c.voice;
    EXPECT_EQ(Translate(message), 1);
    EXPECT_EQ(talk->GetMessageManager()->GetData().m_Current.voice, c.shown) << c.voice;
    EXPECT_EQ(talk->GetAutoCount(), 125);
  }
  config->SetSetting(Setting::kAutoSpeed, 100);
  SCRIPT_COMMAND message = Record(5, {});
  message.str[1] = "text";
  Translate(message);
  EXPECT_EQ(talk->GetAutoCount(), 0);
  // The message also went into the backlog, newest first.
  EXPECT_EQ(talk->GetMessageManager()->GetData().m_Log.size(), 5u);
}

// The entry read is 5002 + junction, and its value picks the jump. Junction 4998 gives index 10000
// and -5003 gives -1: both are logged and go on as value 0, to jump0. The values 16 and -1 pick no
// jump, so the script ends with neither branch read, and this is logged as well.
TEST_F(MessageCommands, RootJunctionFollowsTheGameRecord) {
  struct Case {
    int junction;
    int entry;  // the game record entry set to value (-1: none)
    int value;
    int readLine;  // 4 for jump[0], 6 for jump[1], 0 when the script ends
    bool logged;
  } cases[] = {{0, 5002, 0, 4, false}, {0, 5002, 1, 6, false},   {3, 5005, 1, 6, false},
               {0, 5002, 16, 0, true}, {0, 5002, -1, 0, true},   {-5002, 0, 1, 6, false},
               {4998, -1, 0, 4, true}, {-5003, -1, 0, 4, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "junction " << c.junction << " value " << c.value);
    game.Clear();
    if (c.entry >= 0) game.m_IntA[static_cast<std::size_t>(c.entry)] = c.value;
    talk->Reset();
    config->GetReadChecker().Clear();
    orvane_test::DebugCapture log;
    Play("orvane-scenario 1\nRootJunction junction=" + std::to_string(c.junction) +
         " jump0=*a jump1=*b\n*a\nHideBalloon next=0\n*b\nHideBalloon next=0\n");
    Frame();
    Frame();
    EXPECT_EQ(IsRead(4), c.readLine == 4);
    EXPECT_EQ(IsRead(6), c.readLine == 6);
    EXPECT_TRUE(talk->IsScriptEnded());
    const std::vector<std::string> lines = log.Lines();
    EXPECT_EQ(std::count_if(lines.begin(), lines.end(),
                            [](const std::string& l) { return l.find("CTransRootJunction") != std::string::npos; }),
              c.logged ? 1 : 0);
  }
}

TEST_F(MessageCommands, IsPlayViewJumpsOnlyInTheReplayTalk) {
  const std::string source = "orvane-scenario 1\nIsPlayView jump0=*replay\nHideBalloon next=0\n*replay\nHideBalloon\n";
  Play(source);
  Frame();
  EXPECT_TRUE(IsRead(3));
  EXPECT_FALSE(IsRead(5));

  config->GetReadChecker().Clear();
  std::unique_ptr<CTalkManager> replay = OtherTalk(true);
  Play(source, replay.get());
  FrameOn(replay.get());
  EXPECT_FALSE(IsRead(3));
  EXPECT_TRUE(IsRead(5));
}

TEST_F(MessageCommands, WindowCommandsAndTheBacklogOnlyMessage) {
  SCRIPT_COMMAND show = Record(3, {});
  EXPECT_EQ(Translate(show), 1);
  CTalkMessageManager* messages = talk->GetMessageManager();
  EXPECT_TRUE(messages->IsWindowVisible());
  EXPECT_TRUE(talk->IsMessageLayerVisible());
  for (int i = 0; i < 20; ++i) Frame();
  EXPECT_EQ(messages->GetWinTask().GetState(), CTalkMsgWinTask::kShown);

  SCRIPT_COMMAND log = Record(89, {});
  log.str[0] = "name";
  log.str[1] = "only in the backlog";
  log.str[2] = "voice\\.ogg";
  // The voice name is normalised here as in a message, so the bare folder and extension are stored
  // as an empty voice.
  EXPECT_EQ(Translate(log), 2);
  ASSERT_EQ(messages->GetData().m_Log.size(), 1u);
  EXPECT_EQ(messages->GetData().m_Log.front().voice, "");
  EXPECT_FALSE(messages->IsMessageVisible());

  // With the effects on the window closes with its animation; with them off at once.
  SCRIPT_COMMAND hide = Record(4, {});
  EXPECT_EQ(Translate(hide), 1);
  EXPECT_EQ(messages->m_WindowRequest, CTalkMessageManager::kWindowBeginHide);
  for (int i = 0; i < 20; ++i) Frame();
  EXPECT_FALSE(messages->IsWindowVisible());
  // The setting is read when the command is translated: the same hide record now asks for
  // kWindowHide, and one frame is enough where the animated close was given 20.
  config->SetSetting(Setting::kEffects, 0);
  Translate(show);
  Frame();
  EXPECT_EQ(messages->GetWinTask().GetState(), CTalkMsgWinTask::kShown);
  Translate(hide);
  EXPECT_EQ(messages->m_WindowRequest, CTalkMessageManager::kWindowHide);
  Frame();
  EXPECT_FALSE(messages->IsWindowVisible());

  SCRIPT_COMMAND strike = Record(73, {});
  EXPECT_EQ(Translate(strike), 1);
  EXPECT_TRUE(talk->GetTalkData().ZangekiWait);
}

}  // namespace
