// The backlog: its list, the page it builds (entry places, voice buttons, the scroll bar), scrolling by arrows,
// paging and the thumb, and the voice replay.
#include "talk/message/msg_log_task.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "message_window_fixture.h"
#include "platform/d3d8/testing.h"

namespace {

using VaduZiriZOV4er::GameLibrary::CTalkMsgLogTask;
using VaduZiriZOV4er::GameLibrary::MSG_INFO;
using VaduZiriZOV4er::GameLibrary::TalkTextSetup;
namespace Setting = VaduZiriZOV4er::GameLibrary::Setting;

MSG_INFO Message(int n, const std::string& voice = "") {
  MSG_INFO m;
  m.name = "N" + std::to_string(n);
  m.text = "text " + std::to_string(n);
  m.voice = voice;
  m.volume = 80;
  return m;
}

class MsgLogTaskTest : public orvane_test::talk::MessageWindowBench {
 protected:
  void SetUp() override {
    MessageWindowBench::SetUp();
    Picture("sys/black.bmp", 64, 36, 0x000000u);
    Picture("obj/h000_001.bmp", 6 * 30, 5 * 20, [](int x, int y) { return 0x010101u * (x / 30 * 5 + y / 20 + 1); });
    Picture("obj/p000_000.bmp", 1000, 2, 0x808080u);
    Picture("obj/p000_001.bmp", 10, 502, 0x404040u);
    Picture("obj/p000_002.bmp", 8, 20, 0xC0C0C0u);
    Picture("obj/p001_000.bmp", 4 * 20, 5 * 20, 0x606060u);
    Sound("sys/button00.ogg", 0.1);
    Sound("sys/button01.ogg", 0.1);
    Make();
  }
  void Make() {
    log = std::make_unique<CTalkMsgLogTask>(&host);
    TalkTextSetup setup;
    setup.fontHeight = 20;
    setup.color = static_cast<std::int32_t>(0xFFFFFFFFu);
    setup.maxCharNum = 40;
    setup.maxLineNum = 3;
    log->SetupName(setup);
    log->SetupText(setup);
    log->Initialize();
  }
  void Push(int count, const std::string& voice = "") {
    for (int i = 0; i < count; ++i) log->PushLog(Message(i, voice));
  }
  // One frame as the owner runs it: the pointer state, the input, then Update.
  void Frame(int x = -1, int y = -1, bool wentDown = false, bool held = false) {
    log->SetPointerButton(wentDown, held);
    log->HandleInput(wentDown, x, y);
    log->Update();
  }
  void Settle() {
    for (int i = 0; i < 16; ++i) Frame();
  }
  int NameY(int entry) {
    int x = 0, y = 0;
    log->GetEntry(entry)->name.GetPos(&x, &y);
    return y;
  }

  std::unique_ptr<CTalkMsgLogTask> log;
};

// The page's pictures are loaded when it first opens, not with the talk (most talks never open it), and again after
// the next Initialize: a backlog made and initialised holds no texture until then.
TEST_F(MsgLogTaskTest, PicturesAreLoadedWhenThePageFirstOpens) {
  log.reset();
  const std::uint64_t before = platform::d3d8::testing::LiveResourceBytes();
  Make();
  EXPECT_EQ(platform::d3d8::testing::LiveResourceBytes(), before);
  EXPECT_FALSE(log->ArePicturesLoaded());
  Push(3);
  log->Open();
  EXPECT_TRUE(log->ArePicturesLoaded());
  EXPECT_GT(platform::d3d8::testing::LiveResourceBytes(), before);
  log->Close();
  log->Initialize();
  EXPECT_FALSE(log->ArePicturesLoaded());
  log->Open();
  EXPECT_TRUE(log->ArePicturesLoaded());
}

TEST_F(MsgLogTaskTest, ListKeepsTheNewestUpToItsCapacity) {
  for (int i = 0; i < 61; ++i) log->PushLog(Message(i));
  ASSERT_EQ(log->GetLog().size(), 60u);
  EXPECT_EQ(log->GetLog().front().name, "N60");
  EXPECT_EQ(log->GetLog().back().name, "N1");
  log->SetCapacity(-5);  // a capacity below 0 holds nothing and never pops an empty list
  log->PushLog(Message(61));
  EXPECT_TRUE(log->GetLog().empty());
  log->PushLog(Message(62));
  EXPECT_TRUE(log->GetLog().empty());
}

TEST_F(MsgLogTaskTest, ShortListStandsAtTheTopOfThePageAndDoesNotScroll) {
  EXPECT_FALSE(log->CanScrollOlder());
  log->ScrollOlder();  // an empty backlog does not open
  EXPECT_FALSE(log->IsOpen());
  Push(2);
  EXPECT_TRUE(log->CanScrollOlder());  // closed: opens
  log->ScrollOlder();
  ASSERT_TRUE(log->IsOpen());
  ASSERT_EQ(log->GetEntryCount(), 2);
  Frame();
  EXPECT_EQ(log->GetEntry(0)->name.GetText(), "N1");
  EXPECT_EQ(NameY(0), 223);  // the newer one lower
  EXPECT_EQ(NameY(1), 57);
  EXPECT_FALSE(log->CanScrollOlder());
  EXPECT_FALSE(log->CanScrollNewer());
  EXPECT_FALSE(log->ScrollOlderBy(4));
  EXPECT_FALSE(log->ScrollNewerBy(1));
  for (int a = 0; a < CTalkMsgLogTask::kArrowCount; ++a) EXPECT_TRUE(log->GetArrowButton(a).IsDisable()) << a;
  EXPECT_EQ(log->GetThumbStep(), 0.0f);
}

TEST_F(MsgLogTaskTest, TenMessagesScrollFromZeroToSix) {
  Push(10);
  log->Open();
  Frame();
  EXPECT_EQ(NameY(0), 555);
  EXPECT_TRUE(log->GetArrowButton(CTalkMsgLogTask::kStepForward).IsDisable());
  EXPECT_FALSE(log->GetArrowButton(CTalkMsgLogTask::kStepBack).IsDisable());
  for (int i = 0; i < 8; ++i) log->ScrollOlder();
  EXPECT_EQ(log->GetPosition(), 6);
  Settle();
  EXPECT_EQ(log->GetScrollValue(), 6 * 166);
  EXPECT_EQ(NameY(0), 555 + 6 * 166);
  EXPECT_TRUE(log->GetArrowButton(CTalkMsgLogTask::kPageBack).IsDisable());
  EXPECT_FALSE(log->GetArrowButton(CTalkMsgLogTask::kPageForward).IsDisable());

  // Paging moves as far as it can.
  log->ScrollTo(5);
  EXPECT_TRUE(log->ScrollOlderBy(4));
  EXPECT_EQ(log->GetPosition(), 6);
  EXPECT_FALSE(log->ScrollOlderBy(4));
  EXPECT_TRUE(log->ScrollNewerBy(4));
  EXPECT_EQ(log->GetPosition(), 2);
  EXPECT_TRUE(log->ScrollNewerBy(4));
  EXPECT_EQ(log->GetPosition(), 0);
  log->ScrollTo(99);
  EXPECT_EQ(log->GetPosition(), 6);
  log->ScrollTo(-3);
  EXPECT_EQ(log->GetPosition(), 0);
}

TEST_F(MsgLogTaskTest, ScrollEasesOutOverFifteenFrames) {
  Push(10);
  log->Open();
  log->ScrollOlder();
  std::vector<int> values;
  for (int i = 0; i < 15; ++i) {
    Frame();
    values.push_back(log->GetScrollValue());
  }
  EXPECT_NEAR(values.front(), 166 - 166.0 * 14 * 14 / 225, 1.0);
  EXPECT_EQ(values.back(), 166);
  EXPECT_TRUE(std::is_sorted(values.begin(), values.end()));
}

TEST_F(MsgLogTaskTest, ArrowsAndTrackScrollByTheirClicks) {
  Push(10);
  log->Open();
  Frame();
  // The step-back arrow at (1184, 57), 20 x 20 cells.
  Frame(1190, 60, true, true);
  EXPECT_EQ(log->GetPosition(), 1);
  EXPECT_TRUE(log->GetArrowButton(CTalkMsgLogTask::kStepBack).IsPush());  // stays pushed while scrolling
  Settle();
  EXPECT_FALSE(log->GetArrowButton(CTalkMsgLogTask::kStepBack).IsPush());
  // The page-back arrow at (1184, 21).
  Frame(1190, 25, true, true);
  EXPECT_EQ(log->GetPosition(), 5);
  Settle();
  // The track above the thumb pages back, below it pages forward.
  const auto thumb = log->GetThumbRect();
  Frame(1198, static_cast<int>(thumb.top) - 5, true, true);
  EXPECT_EQ(log->GetPosition(), 6);
  Frame();
  Frame(1198, static_cast<int>(log->GetThumbRect().bottom) + 5, true, true);
  EXPECT_EQ(log->GetPosition(), 2);
}

TEST_F(MsgLogTaskTest, DraggingTheThumbScrollsToWhereItIsDropped) {
  Push(10);
  log->Open();
  Frame();
  // Thumb (1194, 410)-(1202, 610) at position 0; grabbed 110 above its bottom.
  Frame(1198, 500, true, true);
  EXPECT_TRUE(log->IsDragging());
  EXPECT_EQ(log->GetPosition(), 0);
  Frame(1198, 450, false, true);  // (611 - 560) / 50
  EXPECT_EQ(log->GetPosition(), 1);
  Frame(1198, -200, false, true);  // past the top
  EXPECT_EQ(log->GetPosition(), 6);
  Frame(1198, -200, false, false);  // released
  EXPECT_FALSE(log->IsDragging());
  Frame(1198, 900, false, true);
  EXPECT_EQ(log->GetPosition(), 6);
}

TEST_F(MsgLogTaskTest, ScrollBarGeometryFollowsTheScreenWidth) {
  struct Case {
    int widthClass;
    float s;
  };
  for (const Case c : {Case{0, 1.0f}, Case{2, 0.625f}}) {
    SCOPED_TRACE(c.widthClass);
    SetWidthClass(c.widthClass);
    Make();
    Push(10);
    log->Open();
    const auto track = log->GetTrackRect();
    EXPECT_FLOAT_EQ(track.left, 1193 * c.s);
    EXPECT_FLOAT_EQ(track.top, 109 * c.s);
    EXPECT_FLOAT_EQ(track.right, (1193 + 10) * c.s);
    EXPECT_FLOAT_EQ(track.bottom, 611 * c.s);
    EXPECT_FLOAT_EQ(log->GetThumbLength(), 200 * c.s);
    EXPECT_FLOAT_EQ(log->GetThumbStep(), 50 * c.s);
    log->ScrollTo(2);
    Frame();
    const auto thumb = log->GetThumbRect();
    EXPECT_FLOAT_EQ(thumb.left, 1194 * c.s);
    EXPECT_FLOAT_EQ(thumb.right, 1202 * c.s);
    EXPECT_FLOAT_EQ(thumb.bottom, 510 * c.s);
    EXPECT_FLOAT_EQ(thumb.top, 310 * c.s);
    // The return button: column 2 of the 30 x 20 button sheet at (1228, 17).
    const RECT r = log->GetReturnButton().GetIntersectRect();
    EXPECT_EQ(r, (RECT{static_cast<int>(1228 * c.s), static_cast<int>(17 * c.s),
                       static_cast<int>(1228 * c.s) + static_cast<int>(30 * c.s),
                       static_cast<int>(17 * c.s) + static_cast<int>(20 * c.s)}));
  }
}

TEST_F(MsgLogTaskTest, VoiceButtonsAreEnabledOnlyWithAVoiceAndBothSwitchesOn) {
  struct Case {
    bool voice;
    int master;
    int voices;
    bool enabled;
    int x;
  };
  for (const Case c : {Case{true, 1, 1, true, 1125}, Case{true, 0, 1, false, 1125}, Case{true, 1, 0, false, 1125},
                       Case{false, 1, 1, false, -9999}}) {
    SCOPED_TRACE(std::to_string(c.voice) + std::to_string(c.master) + std::to_string(c.voices));
    config->SetSetting(Setting::kMasterSwitch, c.master);
    config->SetSetting(Setting::CategorySwitch(3), c.voices);
    log->ClearLog();
    log->PushLog(Message(0, c.voice ? "voice\\v0.ogg" : ""));
    log->Open();
    Frame();
    auto& button = log->GetEntry(0)->voice;
    EXPECT_EQ(!button.IsDisable(), c.enabled);
    EXPECT_EQ(button.GetPos().x, c.x);
    EXPECT_EQ(button.GetPos().y, 585 - 3 * 166);  // the text's y
  }
}

TEST_F(MsgLogTaskTest, ReplayUsesTheBacklogsOwnVoiceSoASecondCutsTheFirst) {
  log->PushLog(Message(0, Sound("voice/a.ogg", 2.0)));
  log->PushLog(Message(1, Sound("voice/b.ogg", 2.0)));
  log->Open();
  Frame();
  // The voice button of the newest entry: column 4 at (1125, 585 - 2 x 166).
  Frame(1130, 585 - 2 * 166 + 5, true, true);
  EXPECT_TRUE(log->GetVoice().IsPlay());
  EXPECT_EQ(log->GetVoice().GetFileName(), "voice\\b.ogg");
  EXPECT_EQ(log->GetVoice().GetVolumeLevel(), 80 * 80 / 100 * 10);  // volume x voice factor 0.8 x 10
  log->PlayLogVoice(1);
  EXPECT_TRUE(log->GetVoice().IsPlay());
  EXPECT_EQ(log->GetVoice().GetFileName(), "voice\\a.ogg");
  // A voice type switched off stays silent.
  log->StopVoice();
  config->SetSetting(Setting::kVoiceSwitch, 0);
  log->PlayLogVoice(0);
  EXPECT_FALSE(log->GetVoice().IsPlay());
}

TEST_F(MsgLogTaskTest, ReturnButtonAndCloseDeleteThePage) {
  Push(3);
  log->Open();
  Frame();
  EXPECT_EQ(log->GetEntryCount(), 3);
  log->Close();
  EXPECT_FALSE(log->IsOpen());
  EXPECT_EQ(log->GetEntryCount(), 0);
  EXPECT_FALSE(log->HandleInput(true, 0, 0));
  log->Open();
  Frame();
  Frame(1230, 20, true, true);  // the return button
  EXPECT_FALSE(log->IsOpen());
  EXPECT_EQ(log->GetEntryCount(), 0);
  // A message pushed while open waits for the next Open.
  log->Open();
  log->PushLog(Message(9));
  EXPECT_EQ(log->GetEntryCount(), 3);
  log->Open();
  EXPECT_EQ(log->GetEntryCount(), 4);
}

TEST_F(MsgLogTaskTest, DrawsTheBackdropAndThePage) {
  SetWidthClass(2);  // 800 wide: the scroll bar at x 745 is off this 640-wide screen
  Picture("sys/black.bmp", 64, 36, 0xFFFFFFu);
  Make();
  Push(1);
  log->Open();
  Frame();
  const auto screen = Drawn([&] { log->Draw(); });
  // The backdrop scaled by 0.625 at alpha 180.
  EXPECT_NEAR(static_cast<int>(At(screen, 10, 10) & 0xFFu), 180, 1);
  EXPECT_EQ(At(screen, 45, 10), 0u);
  // The separator 161 below the name (y 555 - 3 x 166 = 57): 2 rows unscaled from y 136.25.
  EXPECT_EQ(At(screen, 100, 135), 0u);
  EXPECT_NE(At(screen, 100, 136), 0u);
  EXPECT_NE(At(screen, 100, 137), 0u);
  EXPECT_EQ(At(screen, 100, 138), 0u);
  log->Close();
  EXPECT_EQ(Extent(Drawn([&] { log->Draw(); })), (RECT{0, 0, 0, 0}));
}

}  // namespace
