// The scripted music room over a fixture layout and table, with the manual test audio output running the
// tracks: the grid filled column by column, the player's play, pause, stop and the end-of-track rule in its three
// modes, a room where nothing was heard, every way out, a long table, a track that does not load and the music
// volume.
#include <gtest/gtest.h>

#include <algorithm>
#include <numeric>

#include "base/math/random.h"
#include "config_scene_fixture.h"
#include "scriptframe/frame/execute_sound_view_scene.h"
#include "talk/manager/talk_manager.h"
#include "talk/sound/talk_sound_manager.h"
#include "test_audio.h"
#include "tools/soundgen/sound_gen.h"

namespace {

using orvane_test::scriptframe::ConfigSceneBench;
namespace GF = VaduZiriZOV4er::GameFrameWithScript;
namespace Setting = VaduZiriZOV4er::GameLibrary::Setting;
using Room = GF::CExecuteSoundViewScene;

// A 3 x 2 grid from (300, 100), step (40, 30); tracks t<i>.wav of 50 ms each with 16 x 16 buttons and titles;
// state pictures at (500, 400): play red, pause green, stop blue. Every other button at ButtonAt(id).
class SoundViewTest : public ConfigSceneBench {
 protected:
  // Indexed by the room's state constants, and SetUp paints state0.bmp to state2.bmp from it, so
  // its order has to match the state sections written in Layout().
  static constexpr std::uint32_t kStateColours[3] = {0xC00000u, 0x00C000u, 0x0000C0u};
  static constexpr int kSpringBack = 8;
  static constexpr std::uint32_t kTrackFrames = 2205;  // 50 ms at 44.1 kHz
  // Cells count down a column before moving right: k / 2 is the column and k % 2 the row, so cell
  // 3 is column 1, row 1, at (340, 130). The numbers repeat the default grid of Layout() and must
  // change with it.
  static POINT CellAt(int k) { return POINT{300 + (k / 2) * 40, 100 + (k % 2) * 30}; }

  void SetUp() override {
    ConfigSceneBench::SetUp();
    // The audio output takes the window handle, so the base set-up has to run first.
    audio = std::make_unique<orvane_test::scriptframe::TestAudio>(window.GetHwnd());
    WriteBmp("track.bmp", 16, 16, [](int, int) { return 0x806040u; });
    WriteBmp("title.bmp", 8, 8, [](int, int) { return 0xE0E0E0u; });
    for (int s = 0; s < 3; ++s) {
      WriteBmp("state" + std::to_string(s) + ".bmp", 8, 8, [s](int, int) { return kStateColours[s]; });
    }
    // Eight different tones; WriteTable cycles through them by i % 8, so a table of any length
    // needs only these files.
    for (int i = 0; i < 8; ++i) {
      std::vector<std::uint8_t> bytes;
      std::string error;
      ASSERT_TRUE(VaduZiriZOV4er::Tools::MakeSoundFile("tone " + std::to_string(300 + 100 * i) + " 0.05", false,
                                                        &bytes, &error))
          << error;
      Write("t" + std::to_string(i) + ".wav", std::string(bytes.begin(), bytes.end()));
    }
    Write("cfg/SoundViewScene.ini", Layout());
    WriteTable(8);
  }
  // The base goes down first, while the audio output still exists. This is deliberately not the
  // mirror of SetUp.
  void TearDown() override {
    ConfigSceneBench::TearDown();
    audio.reset();
  }

  // The grid section is a parameter so that a test can pass an empty string and keep all other
  // sections. Its lines hold columns and rows, the origin, the step and the title position (400,
  // 20), which the tests probe on the screen.
  static std::string Layout(const std::string& grid = "#page_sound\n3,2\n300,100\n40,30\n400,20\n##\n") {
    std::string text = grid;
    const char* states[] = {"#state_play", "#state_pause", "#state_stop"};
    for (int s = 0; s < 3; ++s) {
      text += std::string(states[s]) + "\nstate" + std::to_string(s) + ".bmp\n500,400\n1,1\n0,0\n##\n";
    }
    // The position in this list is the button id that the tests click: 1 is the load button, 6 the
    // title, 7 the exit.
    const char* menu[] = {"#button_gotosave",      "#button_gotoload",   "#button_gotocgview", "#button_gotoplayview",
                          "#button_gotosoundview", "#button_gotoconfig", "#button_gototitle",  "#button_gotoexit",
                          "#button_return"};
    for (int id = 0; id < 9; ++id) text += Button(menu[id], id);
    // Category pages take ids 10 to 19 and sub-pages 20 to 29. The names count from one with two
    // digits, so i = 8 gives 09 and i = 9 gives 10.
    for (int i = 0; i < 10; ++i) {
      const std::string n = (i < 9 ? "0" : "") + std::to_string(i + 1);
      text += Button("#button_category_page" + n, 10 + i) + Button("#button_sub_page" + n, 20 + i);
    }
    const char* player[] = {"#button_play", "#button_pause",  "#button_stop",  "#button_prev",
                            "#button_next", "#button_random", "#button_repeat"};
    for (int i = 0; i < 7; ++i) text += Button(player[i], 30 + i);
    return text;
  }
  // count entries; entry i plays name(i).
  void WriteTable(int count, const std::function<std::string(int)>& name = [](int i) {
    return "t" + std::to_string(i % 8) + ".wav";
  }) {
    std::string table;
    for (int i = 0; i < count; ++i) table += name(i) + ",track.bmp,title.bmp,1,1,0,0,0,0,0,0,0,0,0,0\n";
    Write("cfg/sound_view.ini", table);
  }
  // Marks go in by file name, looked up through the table index, so the frame's config must
  // already know the table. This only adds marks; taking one away needs a fresh frame and fresh
  // saved data.
  void Prepare() override {
    auto& config = frame->GetConfig();
    for (int i : heard) config.MarkSoundHeard(config.GetSoundViewFile(i));
  }

  // Looked up anew on each call, because tests restart the frame. The result is null when the task
  // is absent or of another type, and RoomButton does not check for that.
  Room* Scene() { return dynamic_cast<Room*>(frame->GetSceneControl()->m_TaskControl.GetTaskById(GF::kSceneSoundView)); }
  Room* StartRoom(int confirm = 1) {
    Start(confirm, GF::kSceneSoundView);
    Room* room = Scene();
    EXPECT_NE(room, nullptr);
    return room;
  }
  GF::CGameScript_ButtonSpriteTask& RoomButton(int id) { return Scene()->Menu().Button(id); }
  // Two pixels inside the cell's corner, well within the 16 x 16 button.
  void ClickTrack(int k) { ClickAt(CellAt(k).x + 2, CellAt(k).y + 2); }
  void ClickSpring(int id) {
    Click(id);
    Frames(kSpringBack);
  }
  // The manual output mixes frames; the room's next frame sees the result.
  void Hear(std::uint32_t frames) {
    ASSERT_TRUE(platform::testing::AdvanceAudio(frames));
    platform::testing::TakeAudioOutput();
    Frame();
  }
  // Both talk managers, the normal one and the play view's, have to exist and be faded out; a
  // missing one already gives false.
  bool TalkFadedOut() {
    for (bool playView : {false, true}) {
      auto* talk = frame->GetTalkManager(playView);
      if (talk == nullptr || !talk->GetSoundManager()->IsFadedOut()) return false;
    }
    return true;
  }
  std::vector<int> Disabled(int first, int count) {
    std::vector<int> ids;
    for (int id = first; id < first + count; ++id) {
      if (RoomButton(id).IsDisable()) ids.push_back(id);
    }
    return ids;
  }
  static std::vector<int> Range(int first, int count) {
    std::vector<int> ids(static_cast<std::size_t>(count));
    std::iota(ids.begin(), ids.end(), first);
    return ids;
  }

  // Table indices, read by Prepare, so a test changes them before StartRoom. Tracks 5 and 7 are
  // left out by default.
  std::vector<int> heard = {0, 1, 2, 3, 4, 6};
  std::unique_ptr<orvane_test::scriptframe::TestAudio> audio;
};

TEST_F(SoundViewTest, HeardTracksFillTheGridColumnByColumnAndASelectionTurnsTheSubPage) {
  Room* room = StartRoom();
  ASSERT_NE(room, nullptr);
  EXPECT_TRUE(RoomButton(Room::kOwnButton).IsPush());
  EXPECT_EQ(Disabled(20, 10), Range(22, 8)) << "8 entries on 6 cells: two sub-pages";
  for (int k = 0; k < 5; ++k) {
    ASSERT_NE(room->TrackButton(k), nullptr) << k;
    EXPECT_EQ(room->TrackButton(k)->GetPos().x, CellAt(k).x) << k;
    EXPECT_EQ(room->TrackButton(k)->GetPos().y, CellAt(k).y) << k;
  }
  EXPECT_EQ(room->TrackButton(5), nullptr) << "track 5 was never heard";
  EXPECT_EQ(room->GetShownState(), -1);
  EXPECT_EQ(At(Screen(), 501, 401), 0u) << "no state picture before a track is chosen";

  // With six cells to a page, track 6 lies on sub-page 6 / 6 = 1 in cell 6 % 6 = 0. TrackButton
  // counts cells of the shown page, so 0 now means track 6, and 1 means the unheard track 7.
  room->SelectTrack(6);
  EXPECT_EQ(room->GetSubPage(), 1);
  EXPECT_TRUE(RoomButton(21).IsPush());
  ASSERT_NE(room->TrackButton(0), nullptr);
  EXPECT_TRUE(room->TrackButton(0)->IsPush());
  EXPECT_EQ(room->TrackButton(1), nullptr);
  ASSERT_NE(room->TitlePicture(), nullptr);
  EXPECT_EQ(At(Screen(), 402, 22), 0xE0E0E0u) << "the title at the title position";
  EXPECT_EQ(At(Screen(), 501, 401), kStateColours[Room::kStateStop]);
  Click(20);
  EXPECT_EQ(room->TrackButton(0)->GetPos().x, CellAt(0).x);

  heard = {0, 1, 3, 4};
  // Prepare can only add marks, so the frame and its saved data both go before track 2 can count
  // as unheard. Pointers into the old room are not used past this point.
  frame.reset();
  std::filesystem::remove_all(dataHome_ / "Dunmel");
  room = StartRoom();
  EXPECT_EQ(room->TrackButton(2), nullptr) << "track 2 not heard: its cell stays empty";
  EXPECT_NE(room->TrackButton(3), nullptr);
  EXPECT_EQ(room->TrackButton(3)->GetPos().x, CellAt(3).x);
}

TEST_F(SoundViewTest, PlayPauseResumeAndStopDriveThePlayer) {
  Room* room = StartRoom();
  ClickTrack(1);
  EXPECT_EQ(room->GetCurrentTrack(), 1);
  EXPECT_TRUE(room->IsPlaying());
  EXPECT_TRUE(room->Player().IsPlay());
  EXPECT_TRUE(RoomButton(Room::kPlayButton).IsPush());
  EXPECT_EQ(At(Screen(), 501, 401), kStateColours[Room::kStatePlay]);
  // Half a track is about 25 ms, which puts the pause position above the 0.01 seconds checked
  // below.
  Hear(kTrackFrames / 2);
  Click(Room::kPauseButton);
  EXPECT_TRUE(room->IsPaused());
  EXPECT_FALSE(room->Player().IsPlay());
  EXPECT_EQ(At(Screen(), 501, 401), kStateColours[Room::kStatePause]);
  const double paused = room->Player().GetCurrentPos();
  EXPECT_GT(paused, 0.01);
  // A whole track's length is more than what remained, so a pause that did not hold would reach
  // the end here.
  Hear(kTrackFrames);
  EXPECT_EQ(room->GetCurrentTrack(), 1) << "a paused track is no finished track";
  Click(Room::kPlayButton);
  EXPECT_FALSE(room->IsPaused());
  EXPECT_TRUE(room->Player().IsPlay());
  EXPECT_NEAR(room->Player().GetCurrentPos(), paused, 0.005) << "resumed where it paused";

  // Stopping shuffles again. Seeding just before the click lets the test rebuild the result with
  // its own generator.
  room->SeedRandom(7);
  const std::vector<int> before = room->GetRandomOrder();
  Click(Room::kStopButton);
  EXPECT_FALSE(room->IsPlaying());
  EXPECT_FALSE(room->Player().IsPlay());
  EXPECT_TRUE(RoomButton(Room::kPauseButton).IsDisable());
  VaduZiriZOV4er::Base::Math::CRandom random;
  random.SetSeed(7);
  std::vector<int> expected(8);
  std::iota(expected.begin(), expected.end(), 0);
  // The room's shuffle step for step: it starts from the table order, not the previous shuffle,
  // and draws one number below 8 per entry. An extra draw or a different swap order would give
  // another list.
  for (std::uint32_t i = 0; i < 8; ++i) std::swap(expected[random.GetRandom(8)], expected[i]);
  EXPECT_EQ(room->GetRandomOrder(), expected);
  EXPECT_NE(room->GetRandomOrder(), before);
}

TEST_F(SoundViewTest, AFinishedTrackRepeatsFollowsTheTableOrFollowsTheShuffle) {
  heard = {0, 1, 2, 3, 4};
  Room* room = StartRoom();
  ClickTrack(3);
  // Twice the track's length ensures that it ends. The mixing is over before the room's next frame
  // reacts, so each such call moves on by one track at most.
  Hear(2 * kTrackFrames);
  EXPECT_EQ(room->GetCurrentTrack(), 3) << "the default mode plays the track again";
  EXPECT_TRUE(room->Player().IsPlay());

  Click(Room::kRepeatButton);
  EXPECT_TRUE(room->IsRepeat());
  std::vector<int> played;
  for (int i = 0; i < 3; ++i) {
    Hear(2 * kTrackFrames);
    played.push_back(room->GetCurrentTrack());
  }
  EXPECT_EQ(played, (std::vector<int>{4, 0, 1})) << "the next heard track, wrapping past unheard 5-7";

  Click(Room::kRandomButton);
  EXPECT_TRUE(room->IsRandom());
  EXPECT_FALSE(room->IsRepeat()) << "random turns repeat off";
  EXPECT_FALSE(RoomButton(Room::kRepeatButton).IsPush());
  const std::vector<int> order = room->GetRandomOrder();
  std::vector<int> expected;
  int position = room->GetRandomPosition();
  // Walks the shuffle from the current position, wrapping from 7 to 0 and skipping tracks 5 to 7,
  // which were not heard. Five heard entries guarantee that the loop finds its three.
  while (expected.size() < 3) {
    position = (position + 1) % 8;
    if (order[static_cast<std::size_t>(position)] < 5) expected.push_back(order[static_cast<std::size_t>(position)]);
  }
  played.clear();
  for (int i = 0; i < 3; ++i) {
    Hear(2 * kTrackFrames);
    played.push_back(room->GetCurrentTrack());
  }
  EXPECT_EQ(played, expected);

  Click(Room::kRepeatButton);
  EXPECT_TRUE(room->IsRepeat());
  EXPECT_FALSE(room->IsRandom()) << "repeat turns random off";
  EXPECT_FALSE(RoomButton(Room::kRandomButton).IsPush());
  Click(Room::kRepeatButton);
  EXPECT_FALSE(room->IsRepeat()) << "released";
  Click(Room::kRandomButton);
  Click(Room::kRandomButton);
  EXPECT_FALSE(room->IsRandom()) << "released";
}

TEST_F(SoundViewTest, NothingHeardDisablesTheControlsAndEveryWayOutReleasesTheSoundOnce) {
  heard = {};
  Room* room = StartRoom();
  EXPECT_EQ(Disabled(10, 10), Range(10, 10));
  for (int id = 20; id < 30; ++id) EXPECT_FALSE(RoomButton(id).HasButton()) << "emptied: " << id;
  EXPECT_EQ(Disabled(30, 7), Range(30, 7));
  ASSERT_NE(frame->GetTalkManager(false), nullptr);
  EXPECT_TRUE(TalkFadedOut()) << "the talk sounds fade out in the room";

  heard = {0, 1};
  // The ways out: a menu jump, the return button, the cancel key, the title and the quit, both at once without
  // confirmations, and the quit through the box.
  const std::function<void()> ways[] = {
      [&] { Click(1); }, [&] { Click(Room::kReturnButton); }, [&] { Cancel(); },
      [&] { Click(6); }, [&] { Click(7); },
      [&] {
        Click(7);
        // The box has to finish sliding in before its yes button is at the clicked place.
        Frames(GF::CGameScript_MessageBoxTask::kSlideFrames);
        ClickAt(orvane_test::scriptframe::kYesX, orvane_test::scriptframe::kBoxButtonY);
      }};
  int way = 0;
  for (const auto& leave : ways) {
    // Only the last way goes through the confirmation box; the title and quit before it need
    // confirmations off to leave at once.
    room = StartRoom(way == 5 ? 1 : 0);
    ClickTrack(0);
    ASSERT_TRUE(room->Player().IsPlay()) << way;
    leave();
    EXPECT_TRUE(room->IsLeaving()) << way;
    EXPECT_FALSE(room->Player().IsPlay()) << "faded out (no interval timer: at once) " << way;
    EXPECT_FALSE(TalkFadedOut()) << way;
    // Leaving has already released the talk sounds. They are faded out again by hand, so a second
    // release that still acted would bring them back and fail the check below.
    frame->GetTalkManager(false)->FadeOutSounds(0);
    room->ReleaseSound();
    EXPECT_TRUE(frame->GetTalkManager(false)->GetSoundManager()->IsFadedOut()) << "released once " << way;
    ++way;
  }
}

TEST_F(SoundViewTest, ALongTableShufflesWhollyAMissingTrackStopsOnceAndTheVolumeFollowsTheSettings) {
  WriteTable(150);
  heard = {0};
  Room* room = StartRoom();
  std::vector<int> order = room->GetRandomOrder();
  ASSERT_EQ(order.size(), 150u);
  // If only the first 100 entries were shuffled, the tail would still hold 100 to 149 and no
  // smaller number.
  EXPECT_TRUE(std::any_of(order.begin() + 100, order.end(), [](int t) { return t < 100; }))
      << "entries past 100 take part";
  // Sorting shows that the shuffle is a permutation: no track is lost or doubled.
  std::sort(order.begin(), order.end());
  EXPECT_EQ(order, Range(0, 150));

  WriteTable(3, [](int i) { return i == 1 ? std::string("gone.wav") : "t" + std::to_string(i) + ".wav"; });
  heard = {0, 1, 2};
  frame.reset();
  std::filesystem::remove_all(dataHome_ / "Dunmel");
  room = StartRoom();
  Click(Room::kRepeatButton);
  // Cleared after the room has started, so that only lines from choosing the track count. The five
  // frames that follow leave room for a repeated attempt to show up.
  log.Clear();
  ClickTrack(1);
  Frames(5);
  int logged = 0;
  for (const std::string& line : log.Lines()) logged += line.find("gone.wav") != std::string::npos ? 1 : 0;
  EXPECT_EQ(logged, 1) << ::testing::PrintToString(log.Lines());
  EXPECT_FALSE(room->IsPlaying()) << "the player stops instead of trying every frame";
  EXPECT_EQ(room->GetCurrentTrack(), 1);

  ClickTrack(2);
  EXPECT_TRUE(room->Player().IsPlay());
  // The setting of 40 becomes 400 on the player's scale, and it reaches a track that is already
  // playing.
  Set(Setting::kCategoryVolume, 40);
  EXPECT_EQ(room->Player().GetVolumeLevel(), 400);
}

TEST_F(SoundViewTest, AMissingGridOrLayoutLeavesARoomTheCancelKeyStillLeaves) {
  Write("cfg/SoundViewScene.ini", Layout(""));
  Room* room = StartRoom();
  EXPECT_EQ(room->TrackButton(0), nullptr);
  EXPECT_EQ(Disabled(20, 10), Range(21, 9)) << "no grid: one sub-page";
  // Without a grid there are no cells to place track 7 in, yet it still becomes the current track.
  room->SelectTrack(7);  // kept within the ten sub-pages
  EXPECT_EQ(room->GetCurrentTrack(), 7);

  // Now the whole layout is gone, buttons included, so the cancel key is the way out that is
  // tried. Drawing once first exercises the empty room.
  std::filesystem::remove(dataHome_ / "cfg/SoundViewScene.ini");
  room = StartRoom();
  Screen();
  Cancel();
  // The whole list is compared, so an additional command would fail as well as a missing one.
  EXPECT_EQ(Commands(), (std::vector<std::string>{"3:-", "t1,20"}));
  EXPECT_TRUE(room->IsLeaving());
}

}  // namespace
