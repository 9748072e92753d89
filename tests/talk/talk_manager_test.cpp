// The talk manager: scripts compiled by the scenario writer, played on the stand-in picture manager with input
// of the test (the pacing table), the typing of the text speeds, state capture and restore, Reset, and the
// window buttons that follow the modes.
#include "talk_manager_fixture.h"

#include "platform/testing.h"
#include "support/debug_capture.h"
#include "sound/soundex/sound_ex.h"
#include "talk/sound/talk_sound_manager.h"

#include <functional>

namespace orvane_test::talk {
namespace {

namespace Setting = GL::Setting;

// Messages on lines 3, 4, 5, 6 and 7 (line 1 is the entry record).
const char* const kFiveMessages =
    "orvane-scenario 1\n"
    "ShowMsgWindow\n"
    "ShowMsg name=\"A\" text=\"first\"\n"
    "ShowMsg name=\"B\" text=\"second\"\n"
    "ShowMsg text=\"third\"\n"
    "ShowMsg text=\"fourth\"\n"
    "ShowMsg text=\"fifth\"\n";

// One row of the pacing table. The parameter type of run also declares TalkPacing, which is
// defined further down, so rows can hold lambdas that take the fixture. The name becomes part of
// the test name, so it must be unique and made of letters, digits or underscores.
struct PacingCase {
  const char* name;
  std::string source;
  std::function<void(class TalkPacing&)> run;
};
// GoogleTest finds this by argument-dependent lookup and prints the name; without it a failing
// case would be reported as the raw bytes of the struct.
void PrintTo(const PacingCase& c, std::ostream* out) { *out << c.name; }

// Fixture of the parameterized cases. The lambdas of the table are not members of the class, so
// the using declarations below lift the protected members of TalkBench to public for them.
class TalkPacing : public TalkBench, public testing::WithParamInterface<PacingCase> {
 public:
  // Compiles the source to "test.txt", the default name of Script, and starts it without running a
  // frame. It returns void because ASSERT_TRUE needs that.
  void Play(const std::string& source) { ASSERT_TRUE(talk->PlayScript(Script(source))); }
  using TalkBench::Frame;
  using TalkBench::Frames;
  using TalkBench::Next;
  using TalkBench::Shown;
  using TalkBench::Msg;
  using TalkBench::Cg;
  using TalkBench::Sound;
  using TalkBench::config;
  using TalkBench::talk;
  using TalkBench::keyDevice;
  using TalkBench::mouse;
};

// Each script is already playing when its lambda starts, but no frame has run. Settings and modes
// changed at the top of a lambda are therefore in place before the first command.
const PacingCase kPacingCases[] = {
    {"MessageWaitsForAClick", kFiveMessages,
     [](TalkPacing& t) {
       // Next stops at the first still text that differs from the one it returned before, so a
       // later call cannot pass on the old message.
       EXPECT_EQ(t.Next(), "first");
       t.Frames(100);
       EXPECT_EQ(t.Shown(), "first") << "no click, no turn";
       EXPECT_TRUE(t.Frame(true));
       EXPECT_EQ(t.Next(), "second");
     }},
    {"ClickWhileTypingCompletesTheText", kFiveMessages,
     [](TalkPacing& t) {
       t.config->SetSetting(Setting::kTextSpeed, 0);  // 11 frames a character
       t.talk->NotifyUpdateConfig(t.config.get());
       // Waits for the typing to begin, at most 60 frames, so a text that never types fails the
       // assertion below instead of hanging the test.
       for (int i = 0; i < 60 && !t.Msg().IsMessageMovingIn(); ++i) t.Frame();
       ASSERT_TRUE(t.Msg().IsMessageMovingIn());
       // At 11 frames a character the five letters of "first" need about 55 frames, so after 3
       // frames the click surely lands in the middle of the typing.
       t.Frames(3);
       EXPECT_TRUE(t.Frame(true));
       // Shown gives an empty string while text is typing or clearing. Getting "first" after this
       // single frame therefore proves that the click finished the text and did not start the
       // turn.
       t.Frame();
       EXPECT_EQ(t.Shown(), "first") << "completed, not turned";
     }},
    {"HiddenWindowFirstClickOnlyShowsIt", kFiveMessages,
     [](TalkPacing& t) {
       EXPECT_EQ(t.Next(), "first");
       t.Frame(false, true);
       EXPECT_FALSE(t.talk->IsMessageLayerVisible()) << "a cancel hides the window (entry 8 = 0)";
       t.Frames(5);
       EXPECT_TRUE(t.Frame(true));
       EXPECT_TRUE(t.talk->IsMessageLayerVisible());
       // The click that brought the window back must not be used a second time as a turn; these
       // frames would let such a turn show itself.
       t.Frames(5);
       EXPECT_EQ(t.Shown(), "first");
       t.Frame(true);
       EXPECT_EQ(t.Next(), "second");
     }},
    {"ClickAfterATimedWaitIsTakenByTheWait",
     "orvane-scenario 1\nShowMsgWindow\nWait time=0\nShowMsg text=\"after\"\nShowMsg text=\"last\"\n",
     [](TalkPacing& t) {
       EXPECT_EQ(t.Next(), "after");
       // The true result alone does not tell who took the click. The unchanged text five frames
       // later does, and only the second click turns the message.
       EXPECT_TRUE(t.Frame(true)) << "the wait's click end is still armed";
       t.Frames(5);
       EXPECT_EQ(t.Shown(), "after");
       t.Frame(true);
       EXPECT_EQ(t.Next(), "last");
     }},
    {"AutoTurnsAfter125FramesFor32Bytes",
     "orvane-scenario 1\nShowMsgWindow\nShowMsg text=\"0123456789abcdef0123456789abcdef\"\nShowMsg text=\"x\"\n",
     [](TalkPacing& t) {
       t.talk->SetAutoMode(true);
       // The count is zero until the message command sets it, so this finds the exact frame of the
       // command. The measurement below starts from there.
       for (int i = 0; i < 10 && t.talk->GetAutoCount() == 0; ++i) t.Frame();
       EXPECT_EQ(t.talk->GetAutoCount(), 125) << "set by the message";
       int frames = 0;  // from the frame of the message command to the frame that clears it
       const auto& message = t.Msg().GetMsgTask().GetMessage();
       // Ends at the clearing motion or when the text is no longer the 32-byte one. The cap of 300
       // turns a missing turn into a wrong count rather than an endless loop.
       while (frames < 300 && !t.Msg().IsMessageMovingOut() && message.text.size() == 32) {
         t.Frame();
         ++frames;
       }
       EXPECT_EQ(frames, 125);
     }},
    {"AutoWithAVoiceTurnsOnlyAfterTheVoice",
     "orvane-scenario 1\nShowMsgWindow\nShowMsg text=\"hello\" voice=\"voice\\\\v01.ogg\" volume=100\n"
     "ShowMsg text=\"x\"\n",
     [](TalkPacing& t) {
       t.Sound("voice/v01.ogg", 0.2);
       // The fastest auto speed keeps the countdown short, so that the voice is what holds the
       // message in the 100 frames below.
       t.config->SetSetting(Setting::kAutoSpeed, 100);
       t.talk->SetAutoMode(true);
       ASSERT_EQ(t.Next(), "hello");
       EXPECT_TRUE(t.Msg().IsVoicePlaying());
       t.Frames(100);
       EXPECT_EQ(t.Shown(), "hello") << "the voice still plays (the audio clock stands)";
       // Running frames does not move the audio clock; this call does. The voice can end only
       // here, which ties the turn to "x" to the voice and not to the number of frames.
       ASSERT_TRUE(platform::testing::AdvanceAudio(44100));
       EXPECT_EQ(t.Next(), "x");
     }},
    {"AutoWithTheCharacterSwitchedOffTurnsOnTheCountdown",
     "orvane-scenario 1\nShowMsgWindow\nShowMsg text=\"hello\" voice=\"voice\\\\v01.ogg\" volume=100\n"
     "ShowMsg text=\"x\"\n",
     [](TalkPacing& t) {
       t.Sound("voice/v01.ogg", 0.2);
       t.config->SetSetting(Setting::kAutoSpeed, 100);
       t.config->SetSetting(Setting::kVoiceSwitch, 0);
       t.talk->SetAutoMode(true);
       ASSERT_EQ(t.Next(), "hello");
       // The voice is switched off and the audio clock is never advanced, so only the countdown
       // can turn the message. Next allows 60 frames, which also shows that the countdown is
       // shorter than the 100 frames waited in the case before.
       EXPECT_EQ(t.Next(), "x");
     }},
    {"ReadOnlySkipStopsAtUnreadTextEvenWithCtrl", kFiveMessages,
     [](TalkPacing& t) {
       t.config->SetSetting(Setting::kSkipStopsAtUnread, 1);
       for (std::uint32_t line = 1; line <= 5; ++line) t.config->GetReadChecker().SetRead("test.txt", line);
       // Frame clears pushed keys but not held ones, so Ctrl stays down through both runs of 60
       // frames.
       t.keyDevice.held.insert(5);  // Ctrl (logical key 4)
       t.Frames(60);
       // While "second" (line 4) is shown the record after the next one (line 6) is unread.
       EXPECT_EQ(t.Shown(), "second");
       EXPECT_FALSE(t.talk->IsSkipping());
       // No notification follows: the talk must pick up the changed setting by itself while Ctrl
       // is still held.
       t.config->SetSetting(Setting::kSkipStopsAtUnread, 0);
       t.Frames(60);
       EXPECT_TRUE(t.talk->IsScriptEnded()) << "without the range Ctrl skips to the end";
     }},
    {"CancelInSkipModeOnlyEndsSkipMode", kFiveMessages,
     [](TalkPacing& t) {
       EXPECT_EQ(t.Next(), "first");
       t.talk->SetSkipMode(true);
       // Frame passes the input on before Update, so skip mode is already off when the script
       // would advance. That is why "first" is still there afterwards.
       EXPECT_TRUE(t.Frame(false, true));
       EXPECT_FALSE(t.talk->IsSkipMode());
       EXPECT_TRUE(t.talk->IsMessageLayerVisible());
       t.Frames(3);
       EXPECT_EQ(t.Shown(), "first");
       t.Frame(false, true);
       EXPECT_FALSE(t.talk->IsMessageLayerVisible()) << "the next cancel hides the window";
     }},
    {"WheelOpensScrollsAndCancelClosesTheBacklog", kFiveMessages,
     [](TalkPacing& t) {
       for (const char* text : {"first", "second", "third", "fourth", "fifth"}) {
         ASSERT_EQ(t.Next(), text);
         // The last message gets no click, so all five are in the backlog while "fifth" stays on
         // screen for the check after closing.
         if (std::string(text) != "fifth") t.Frame(true);
       }
       t.mouse.wheel = -1;
       EXPECT_TRUE(t.Frame());
       ASSERT_TRUE(t.talk->IsBacklogOpen());
       // The position is only compared with itself: equal after Page Down on the newest page,
       // different after the wheel. The test does not depend on its unit.
       const int newest = t.Msg().GetLogTask().GetPosition();
       t.keyDevice.pushed.insert(4);  // Page Down (logical key 3) on the newest page
       t.Frame();
       EXPECT_TRUE(t.talk->IsBacklogOpen());
       EXPECT_EQ(t.Msg().GetLogTask().GetPosition(), newest);
       // Frame sets the wheel back to 0 after each frame, so every turn has to be given again.
       t.mouse.wheel = -1;
       t.Frame();
       EXPECT_NE(t.Msg().GetLogTask().GetPosition(), newest) << "a further turn scrolls it back";
       t.Frames(20);
       EXPECT_TRUE(t.Frame(false, true));
       EXPECT_FALSE(t.talk->IsBacklogOpen());
       EXPECT_EQ(t.Shown(), "fifth");
     }},
    {"WaitWithTheWaitSwitchOffEndsInTheNextFrame",
     "orvane-scenario 1\nShowMsgWindow\nWait time=5000\nShowMsg text=\"after\"\n",
     [](TalkPacing& t) {
       t.config->SetSetting(Setting::kWait, 0);
       // Runs up to the frame in which the Wait command stores its frame count; the assertion
       // below makes sure that a wait was really started.
       for (int i = 0; i < 10 && t.talk->GetTalkData().WaitFrames == 0; ++i) t.Frame();
       ASSERT_GT(t.talk->GetTalkData().WaitFrames, 0);
       t.Frame();
       EXPECT_FALSE(t.talk->IsWaiting());
       // Visibility is tested instead of Shown, because Shown would still be empty if the new text
       // were in motion.
       EXPECT_TRUE(t.Msg().IsMessageVisible()) << "the message ran in the same frame";
     }},
    {"WaitHoldsAgainAfterAStrikeWaitHasEnded",
     "orvane-scenario 1\nShowMsgWindow\nIsZangekiWait\nWait time=0 hold=1\nShowMsg text=\"end\"\n",
     [](TalkPacing& t) {
       // The strike is created before the first frame, so it is already running when IsZangekiWait
       // is reached.
       t.Cg().CreateCgZangeki(1, 2, 3);
       t.Frames(10);
       EXPECT_TRUE(t.talk->IsWaiting()) << "the strike runs";
       t.Cg().SetLayerFinished(GL::CTalkManager::kZangekiLayer, true);
       // Enough frames for a leftover strike state to end the second wait too early. With time=0
       // and hold=1 it must last until the click.
       t.Frames(30);
       EXPECT_FALSE(t.talk->GetTalkData().ZangekiWait);
       EXPECT_TRUE(t.talk->IsWaiting()) << "the hold wait holds";
       EXPECT_EQ(t.Shown(), "");
       t.Frame(true);
       EXPECT_EQ(t.Next(), "end");
     }},
};

// Plays the script of the row first, then hands the running fixture to its lambda.
TEST_P(TalkPacing, Plays) {
  Play(GetParam().source);
  GetParam().run(*this);
}

// Names each test after its row, for example Scripts/TalkPacing.Plays/MessageWaitsForAClick, so
// one case can be picked with a filter.
INSTANTIATE_TEST_SUITE_P(Scripts, TalkPacing, testing::ValuesIn(kPacingCases),
                         [](const testing::TestParamInfo<PacingCase>& info) { return info.param.name; });

// TypingOf is static, so the mapping is checked without a talk. In the rows, 100 means no typing
// at all, 50 types one character a frame, and 75 adds 5 extra updates to the normal one, which
// makes six steps a frame.
TEST(TalkTyping, TextSpeedTable) {
  struct Case {
    int speed, wait, kind, frames, extra;
  };
  for (const Case& c : {Case{100, 0, 0, 0, 0}, Case{50, 1, 1, 10, 0}, Case{0, 11, 1, 10, 0}, Case{75, 1, 1, 12, 5}}) {
    const GL::CTalkManager::TextTyping t = GL::CTalkManager::TypingOf(c.speed);
    EXPECT_EQ(t.charWait, c.wait) << c.speed;
    EXPECT_EQ(t.motionKind, c.kind) << c.speed;
    EXPECT_EQ(t.motionFrames, c.frames) << c.speed;
    EXPECT_EQ(t.extraUpdates, c.extra) << c.speed;
  }
}

using TalkManagerTest = TalkBench;

TEST_F(TalkManagerTest, TextSpeedReachesTheTextAndTypesFasterAbove50) {
  const std::string text(40, 'a');
  const std::string source = "orvane-scenario 1\nShowMsgWindow\nShowMsg text=\"" + text + "\"\n";
  int typingFrames[2] = {};
  const int speeds[2] = {50, 75};
  for (int i = 0; i < 2; ++i) {
    config->SetSetting(Setting::kTextSpeed, speeds[i]);
    // Sends the new speed to the existing talk; the two checks below show that it has reached the
    // message manager's data before any script runs.
    config->NotifyUpdate();
    const GL::CTalkManager::TextTyping typing = GL::CTalkManager::TypingOf(speeds[i]);
    EXPECT_EQ(Msg().GetData().m_InCharWait, typing.charWait);
    EXPECT_EQ(Msg().GetData().m_InMotionFrame, typing.motionFrames);
    ASSERT_TRUE(talk->PlayScript(Script(source)));
    for (int f = 0; f < 20 && !Msg().IsMessageMovingIn(); ++f) Frame();
    // Counts only the frames in which the text is moving in. The limit of 200 stops a text that
    // never settles.
    while (typingFrames[i] < 200 && Msg().IsMessageMovingIn()) {
      Frame();
      ++typingFrames[i];
    }
    EXPECT_EQ(Shown(), text);
    // Both rounds use the same talk and the same text, so the first message must be gone before
    // the second round waits for typing to begin.
    talk->Reset();
  }
  // 40 characters one a frame plus the 10-frame fade, against six typing steps a frame.
  EXPECT_GE(typingFrames[0], 40);
  // With whole-number division this is 52 / 6 + 2 = 8 + 2 = 10 frames, where the slower speed
  // needs at least 40.
  EXPECT_LE(typingFrames[1], (40 + 12) / 6 + 2);
}

TEST_F(TalkManagerTest, DataMovesAScriptToAnotherTalk) {
  ASSERT_TRUE(talk->PlayScript(Script(kFiveMessages)));
  ASSERT_EQ(Next(), "first");
  Frame(true);
  ASSERT_EQ(Next(), "second");
  // Gives the capture something of each kind to carry: a layer, a sound slot and the two modes,
  // besides the script position and the backlog.
  talk->CreateColorLayer(7, 0xFF336699u, 64, 32);
  talk->ShowLayerNow(7);
  talk->BeginTransition(0, 0);
  talk->SetSoundData(0, 3, "bgm\\theme.ogg");
  talk->SetAutoMode(true);
  talk->SetSkipMode(false);
  const GL::TalkManagerData data = talk->GetData();

  // The second talk shares settings, keys, textures and command table with the first but has its
  // own picture manager, so layers found in it can only come from the data.
  GL::CTalkManager other(config.get(), &pool, &keys, &mouse, false, &game, &table, settings.get(), StandIn());
  other.SetData(data);
  EXPECT_EQ(other.GetTalkData().ScriptFile, "test.txt");
  EXPECT_EQ(other.GetTalkData().ResumeId, talk->GetTalkData().ResumeId);
  EXPECT_EQ(other.GetCommandControl()->GetCurrentId(), talk->GetCommandControl()->GetCurrentId());
  const auto* cg = dynamic_cast<GL::CTalkCgImageStandIn*>(other.GetCgImageManager());
  ASSERT_NE(cg->FindLayer(7), nullptr);
  EXPECT_EQ(cg->FindLayer(7)->color, 0xFF336699u);
  ASSERT_NE(cg->FindLayer(GL::CTalkManager::kBaseLayer), nullptr);
  GL::SOUND_DATA sound;
  ASSERT_TRUE(other.GetSoundManager()->GetSlotData(0, 3, &sound));
  EXPECT_EQ(sound.file, "bgm\\theme.ogg");
  const auto& log = other.GetMessageManager()->GetLogTask().GetLog();
  ASSERT_EQ(log.size(), 2u);
  // The front of the log is the newest entry: "second" stands before "first".
  EXPECT_EQ(log.front().text, "second");
  EXPECT_TRUE(other.IsAutoMode());
  EXPECT_FALSE(other.IsSkipMode());

  // Both talks go on alike: the same next message, nothing replayed.
  other.HandleInput(false, false, -1, -1);
  // Auto mode was restored as well, yet five updates are too few for a turn. The text must still
  // be the captured one.
  for (int i = 0; i < 5; ++i) other.Update();
  EXPECT_EQ(other.GetMessageManager()->GetMsgTask().GetMessage().text, "second");
  other.SetAutoMode(false);
  for (GL::CTalkManager* t : {talk.get(), &other}) {
    // With auto mode off, the single click is the only thing that can turn the message, so both
    // talks start from the same condition.
    t->SetAutoMode(false);
    t->HandleInput(true, false, -1, -1);
    for (int i = 0; i < 5; ++i) {
      t->Update();
      // Takes the click away after the first update; otherwise the later updates could use it for
      // a second turn, past "third".
      t->HandleInput(false, false, -1, -1);
    }
    EXPECT_EQ(t->GetMessageManager()->GetMsgTask().GetMessage().text, "third");
  }

  // The captured data already has auto mode on. Switching skip mode on too makes both checks
  // meaningful, as each mode has to be cleared despite the data.
  GL::TalkManagerData reset = data;
  reset.SkipMode = true;
  other.SetDataResetModes(reset);
  EXPECT_FALSE(other.IsSkipMode());
  EXPECT_FALSE(other.IsAutoMode());
}

TEST_F(TalkManagerTest, BacklogOpenAtCaptureCutsTheRestoredVoice) {
  Sound("voice/v01.ogg", 0.5);
  ASSERT_TRUE(talk->PlayScript(Script(
      "orvane-scenario 1\nShowMsgWindow\nShowMsg text=\"a\"\nShowMsg text=\"b\" voice=\"voice\\\\v01.ogg\" volume=100\n")));
  ASSERT_EQ(Next(), "a");
  Frame(true);
  ASSERT_EQ(Next(), "b");
  mouse.wheel = -1;
  Frame();
  ASSERT_TRUE(talk->IsBacklogOpen());
  const GL::TalkManagerData data = talk->GetData();
  // The open backlog is recorded in the data even though the restore does not reopen it; it
  // decides what happens to the voice.
  EXPECT_EQ(data.Work[GL::CTalkManager::kWorkBacklogOpen], 1);

  GL::CTalkManager other(config.get(), &pool, &keys, &mouse, false, &game, &table, settings.get(), StandIn());
  other.SetData(data);
  other.Update();
  EXPECT_FALSE(other.IsBacklogOpen()) << "the backlog is not reopened";
  EXPECT_FALSE(other.GetMessageManager()->IsVoicePlaying());
  // The voice must also count as done, not merely be silent.
  EXPECT_TRUE(other.GetMessageManager()->IsVoiceDone());
}

TEST_F(TalkManagerTest, MissingScriptLeavesLayersAndSoundsAndCountsAsEndedWithOneLine) {
  // Layer and sound are set up beforehand so that the failed start has something it could wrongly
  // clear.
  talk->CreateColorLayer(7, 0xFF336699u, 64, 32);
  talk->BeginTransition(0, 0);
  talk->SetSoundData(1, 2, "se\\a.ogg");
  {
    DebugCapture log;
    EXPECT_FALSE(talk->PlayScript("missing.txt"));
    // The scene waiting for the end of the script goes on.
    EXPECT_TRUE(talk->IsScriptEnded());
    EXPECT_TRUE(log.Contains("■スクリプト再生失敗 : missing.txt"));
  }
  EXPECT_NE(Cg().FindLayer(7), nullptr);
  GL::SOUND_DATA sound;
  ASSERT_TRUE(talk->GetSoundManager()->GetSlotData(1, 2, &sound));
  EXPECT_EQ(sound.file, "se\\a.ogg");
  // The name is stored even though the start failed.
  EXPECT_EQ(talk->GetTalkData().ScriptFile, "missing.txt");
  Frames(3);
  EXPECT_FALSE(Msg().IsMessageVisible());
}

TEST_F(TalkManagerTest, ACommandThatJumpsToItselfEndsTheTalkWithOneLine) {
  DebugCapture log;
  ASSERT_TRUE(talk->PlayScript(Script("orvane-scenario 1\nShowMsgWindow\n*self\nComment next=*self\n"
                                      "ShowMsg text=\"never\"\n")));
  Frames(30);
  EXPECT_TRUE(talk->IsScriptEnded());
  EXPECT_FALSE(Msg().IsMessageVisible());
  // An assertion and not an expectation, because the checks below read the first line.
  ASSERT_EQ(log.Lines().size(), 1u);
  EXPECT_NE(log.Lines()[0].find("runaway loop"), std::string::npos) << log.Lines()[0];
  EXPECT_NE(log.Lines()[0].find("test.txt ends at the command of line 4 (code 0)"), std::string::npos)
      << log.Lines()[0];
}

TEST_F(TalkManagerTest, APictureThatCannotBeLoadedIsLoggedOnceWithItsName) {
  DebugCapture log;
  ASSERT_TRUE(talk->PlayScript(Script("orvane-scenario 1\nLoadBg file=\"bg\\\\missing.bmp\"\n"
                                      "LoadSc place=1 file=\"st\\\\misaki.png\"\nUpdateCg\nShowMsgWindow\n"
                                      "ShowMsg text=\"shown\"\n")));
  // Leaves room for repeated load attempts, which must not add further lines; the text being shown
  // proves that the script went on without the pictures.
  Frames(20);
  EXPECT_EQ(Shown(), "shown");
  const std::vector<std::string> lines = log.Lines();
  // Number of captured lines that contain the name.
  auto count = [&](const std::string& name) {
    return std::count_if(lines.begin(), lines.end(),
                         [&](const std::string& line) { return line.find(name) != std::string::npos; });
  };
  EXPECT_EQ(count("bg\\missing.bmp"), 1);
  EXPECT_EQ(count("st\\misaki.png"), 1);
  // One line for each picture and nothing else, so the total excludes messages that mention
  // neither name.
  EXPECT_EQ(lines.size(), 2u);
}

TEST_F(TalkManagerTest, ResetLeavesTheBaseLayerAndTheModes) {
  ASSERT_TRUE(talk->PlayScript(Script(kFiveMessages)));
  ASSERT_EQ(Next(), "first");
  talk->CreateColorLayer(7, 0xFF336699u, 64, 32);
  talk->BeginTransition(0, 0);
  talk->SetSkipMode(true);
  talk->SetAutoMode(true);
  // Puts a wait in place, so that IsWaiting being false later is the work of Reset.
  talk->SetWait(false, 50, true, true, true, false, false);
  talk->Reset();
  // Layer 7 was committed by the transition above, so a single remaining layer means that Reset
  // removed it.
  ASSERT_EQ(Cg().GetCommitted().size(), 1u);
  const GL::GraphicsData* base = Cg().FindLayer(GL::CTalkManager::kBaseLayer);
  ASSERT_NE(base, nullptr);
  EXPECT_TRUE(base->shown);
  EXPECT_EQ(base->color, 0xFF000000u);
  // The extra parentheses keep the comma inside the braces from splitting the macro argument.
  EXPECT_EQ(base->size, (GL::IntPair{1280, 720}));
  EXPECT_TRUE(talk->IsSkipMode());
  EXPECT_TRUE(talk->IsAutoMode());
  EXPECT_FALSE(talk->IsWaiting());
  EXPECT_TRUE(talk->GetTalkData().ScriptFile.empty());
  EXPECT_FALSE(Msg().IsMessageVisible());
  const std::vector<std::uint32_t> screen = Drawn([&] { talk->Draw(); }, 0xFFFFFFFFu);
  EXPECT_EQ(Extent(screen, 0), (RECT{0, 0, kWidth, kHeight})) << "black everywhere";
}

TEST_F(TalkManagerTest, WindowButtonsFollowTheState) {
  using M = GL::CTalkManager;
  // Save has no button: queries answer false, turning answers -1.
  EXPECT_FALSE(talk->IsMsgWinButtonOn(M::kButtonSave));
  EXPECT_EQ(talk->TurnOnMsgWinButton(M::kButtonSave), -1);
  EXPECT_EQ(talk->TurnOffMsgWinButton(M::kButtonSave), -1);

  // The buttons take over the talk's state only in this call, so it is repeated after each direct
  // change below.
  talk->UpdateMsgWinButtons();
  EXPECT_TRUE(talk->IsMsgWinButtonDisabled(M::kButtonLogMode)) << "no backlog entry";
  EXPECT_TRUE(talk->IsMsgWinButtonDisabled(M::kButtonVoice)) << "no voice";
  struct Mode {
    int id;
    void (M::*set)(bool);
  };
  // Runs the same on and off check for both modes through a pointer to the setter.
  for (const Mode& mode : {Mode{M::kButtonSkip, &M::SetSkipMode}, Mode{M::kButtonAuto, &M::SetAutoMode}}) {
    (talk.get()->*mode.set)(true);
    talk->UpdateMsgWinButtons();
    EXPECT_TRUE(talk->IsMsgWinButtonOn(mode.id));
    (talk.get()->*mode.set)(false);
    talk->UpdateMsgWinButtons();
    EXPECT_FALSE(talk->IsMsgWinButtonOn(mode.id));
  }

  Sound("voice/v01.ogg", 0.5);
  ASSERT_TRUE(talk->PlayScript(Script(
      "orvane-scenario 1\nShowMsgWindow\nShowMsg text=\"a\" voice=\"voice\\\\v01.ogg\" volume=100\n")));
  ASSERT_EQ(Next(), "a");
  // No explicit update is needed here, since Next runs whole frames and Frame updates the buttons.
  EXPECT_FALSE(talk->IsMsgWinButtonDisabled(M::kButtonLogMode));
  EXPECT_FALSE(talk->IsMsgWinButtonOn(M::kButtonLogMode));
  EXPECT_FALSE(talk->IsMsgWinButtonDisabled(M::kButtonVoice)) << "a replayable voice";
  config->SetSetting(Setting::kMasterSwitch, 0);
  talk->UpdateMsgWinButtons();
  EXPECT_TRUE(talk->IsMsgWinButtonDisabled(M::kButtonVoice)) << "master switch off";
  config->SetSetting(Setting::kMasterSwitch, 1);
  talk->UpdateMsgWinButtons();
  EXPECT_FALSE(talk->IsMsgWinButtonDisabled(M::kButtonVoice));

  talk->OpenBacklog();
  talk->UpdateMsgWinButtons();
  EXPECT_TRUE(talk->IsMsgWinButtonOn(M::kButtonLogMode));
  EXPECT_TRUE(talk->IsMsgWinButtonDisabled(M::kButtonVoice)) << "not replayable while the backlog is open";
  talk->CloseBacklog();
  talk->UpdateMsgWinButtons();
  EXPECT_FALSE(talk->IsMsgWinButtonOn(M::kButtonLogMode));
}

TEST_F(TalkManagerTest, MultiVoicePlaysTheNamesInTurnAtTheSwitchedLevel) {
  Sound("voice/m1.ogg", 0.05);
  Sound("voice/m2.ogg", 0.05);
  config->SetSetting(Setting::CategoryVolume(3), 50);
  talk->SetMultiVoiceList({"voice\\m1.ogg", "voice\\m2.ogg"});
  talk->PlayMultiVoice(80, 0);
  ASSERT_TRUE(talk->IsMultiVoiceActive());
  EXPECT_EQ(talk->GetMultiVoiceSound()->GetVolumeLevel(), 400) << "80 x 0.5 x 1 x 10";
  // Lets the first name play to its end. The Update after it notices this and starts the second,
  // so the index goes from 0 to 1.
  ASSERT_TRUE(platform::testing::AdvanceAudio(44100));
  talk->Update();
  EXPECT_EQ(talk->GetMultiVoiceIndex(), 1);
  EXPECT_TRUE(talk->GetMultiVoiceSound()->IsPlay());
  ASSERT_TRUE(platform::testing::AdvanceAudio(44100));
  talk->Update();
  // After the last name the list is finished and does not start over.
  EXPECT_FALSE(talk->IsMultiVoiceActive());

  config->SetSetting(Setting::kVoiceSwitch, 0);
  EXPECT_EQ(talk->MultiVoiceLevel(80, 0), 0) << "a switch of 0 silences the name";
  config->SetSetting(Setting::kVoiceSwitch, 100);
  // If the switch were used as a factor, 100 would give 80 x 0.5 x 100 x 10 = 40000 instead of
  // 400.
  EXPECT_EQ(talk->MultiVoiceLevel(80, 0), 400) << "any switch that is on counts as 1";
}

}  // namespace
}  // namespace orvane_test::talk
