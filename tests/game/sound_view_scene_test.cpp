// The music room on the software device over the sample's placeholder pictures, with the manual test audio
// output running its tracks (50 ms tones) so that a track really ends: only heard tracks listed, next and
// previous wrapping past unheard ones, pause and resume at the position (cancel while paused resumes), the three
// end-of-track modes (repeat-one, play-through in table order, random in the seeded shuffled order), the volume
// knob's drag clamped into settings 26, a room with nothing heard, leaving (player out, talk sounds and menu
// music back), a track that does not load, 20 tracks scrolling their titles, and the title's clip window and
// the turned rings on screen.
#include "game/scene/sound_view_scene.h"

#include "menu_screen_kit.h"

#include "base/math/random.h"
#include "game/app/app.h"
#include "sound/soundex/sound_ex.h"
#include "support/debug_capture.h"
#include "talk/record/setting_index.h"
#include "platform/testing.h"
#include "sound/directsound/direct_sound.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

namespace {

using namespace orvane_test::menus;
namespace Setting = VaduZiriZOV4er::GameLibrary::Setting;
using VaduZiriZOV4er::GameLibrary::CConfigData;
using Room = CSoundViewScene;

constexpr std::uint32_t kTrackFrames = 2205;  // 50 ms at 44.1 kHz
constexpr std::uint32_t kBackground = 0x1c3038;

// The room's own pictures of the sample list, drawn once.
const fs::path& RoomPictures() {
  static const fs::path folder = [] {
    const fs::path dir = fs::temp_directory_path() / ("orvane-room-pictures-" + std::to_string(::getpid()));
    std::ifstream list(fs::path(ORVANE_TEST_SOURCE_DIR) / ".." / "data" / "placeholder.txt");
    std::vector<std::string> lines;
    std::string line;
    while (std::getline(list, line))
      if (line.rfind("obj\\i00", 0) == 0) lines.push_back(line);
    fs::create_directories(dir);
    WritePictures(dir, lines);
    std::atexit([] {
      std::error_code ec;
      fs::remove_all(fs::temp_directory_path() / ("orvane-room-pictures-" + std::to_string(::getpid())), ec);
    });
    return dir;
  }();
  return folder;
}

// A 50 ms 16-bit stereo square tone of the frequency as a WAVE file.
void WriteTone(const fs::path& file, int hz) {
  std::ofstream out(file, std::ios::binary);
  const auto put = [&out](std::uint32_t value, int size) {
    for (int i = 0; i < size; ++i) out.put(static_cast<char>((value >> (8 * i)) & 0xFF));
  };
  const std::uint32_t bytes = kTrackFrames * 4;
  out << "RIFF";
  put(36 + bytes, 4);
  out << "WAVEfmt ";
  for (auto [value, size] : {std::pair{16u, 4}, {1u, 2}, {2u, 2}, {44100u, 4}, {44100u * 4u, 4}, {4u, 2}, {16u, 2}})
    put(value, size);
  out << "data";
  put(bytes, 4);
  const std::uint32_t half = 44100u / static_cast<std::uint32_t>(2 * hz);
  for (std::uint32_t i = 0; i < kTrackFrames * 2; ++i) put((i / 2 / half) % 2 != 0 ? 6000u : 0xE890u, 2);
}

class FakeRoom : public ISoundRoomHost {
 public:
  bool IsPointerHeld() override { return held; }
  void FadeTalkSounds(bool fadeIn, int ms) override { fades.push_back((fadeIn ? "in " : "out ") + std::to_string(ms)); }
  bool held = false;
  std::vector<std::string> fades;
};

class SoundRoom : public WidgetScreen {
 protected:
  void SetUp() override { SetUpRoom(1280, 720); }
  void SetUpRoom(int width, int height) {
    SetUpScreen(width, height);
    for (const auto& entry : fs::directory_iterator(RoomPictures() / "obj"))
      fs::copy_file(entry.path(), data / "obj" / entry.path().filename(), fs::copy_options::overwrite_existing);
    platform::testing::SetAudioOutput(platform::testing::AudioOutput::Manual);
    ASSERT_TRUE(VaduZiriZOV4er::Base::Sound::CDirectSoundManager::GetInstance()->Initialize(window.GetHwnd()));
    fs::create_directories(data / "bgm");
    for (int i = 0; i < 4; ++i) WriteTone(data / "bgm" / ("t" + std::to_string(i) + ".wav"), 300 + 100 * i);
    Table(5);
  }
  void TearDown() override {
    scene.reset();
    VaduZiriZOV4er::Base::Sound::CDirectSoundManager::GetInstance()->Release(window.GetHwnd());
    platform::testing::SetAudioOutput(platform::testing::AudioOutput::Sdl);
    WidgetScreen::TearDown();
  }
  // count tracks "bgm\t<i mod 4>.wav" (the last one absent when told), the heard ones marked.
  void Table(int count, bool lastAbsent = false) {
    fs::create_directories(data / "cfg");
    std::string ini;
    for (int i = 0; i < count; ++i)
      ini += (lastAbsent && i == count - 1 ? std::string("bgm\\absent.wav") : "bgm\\t" + std::to_string(i % 4) + ".wav") +
             ",,,\n";
    std::ofstream(data / "cfg" / "sound_view.ini") << ini;
  }
  Room* Make(const std::vector<int>& heard) {
    config = std::make_unique<CConfigData>();
    for (int i : heard) config->MarkSoundHeard(config->GetSoundViewFile(i));
    scene = std::make_unique<Room>();
    scene->SetHosts(&host, &menu, &room, config.get());
    scene->SetShuffleSeed(11);
    scene->Initialize();
    return scene.get();
  }
  void Frame(std::vector<int> keys = {}) {
    host.Input(false, host.pointer.x, host.pointer.y, std::move(keys));
    scene->Update();
  }
  // Pushed in one frame (the pointer stays).
  void Click(VaduZiriZOV4er::GameBase::IButton& button) {
    const RECT r = button.GetIntersectRect();
    host.Input(true, (r.left + r.right) / 2, (r.top + r.bottom) / 2, {CApp::kKeyDecide});
    scene->Update();
    Frame();
  }
  // Previous and next release by themselves after a few frames; until then a click does nothing.
  void ClickSpring(VaduZiriZOV4er::GameBase::IButton& button) {
    Click(button);
    for (int i = 0; i < 8; ++i) Frame();
  }
  // Frames until the title restarts: the offsets before and after the restart.
  std::pair<float, float> ScrollUntilRestart() {
    float before = scene->GetScroll();
    for (int i = 0; i < 400; ++i) {
      Frame();
      if (scene->GetScroll() > before) return {before, scene->GetScroll()};
      EXPECT_FLOAT_EQ(scene->GetScroll(), before - 2.0f);
      before = scene->GetScroll();
    }
    ADD_FAILURE() << "no restart";
    return {0.0f, 0.0f};
  }
  // The manual output mixes frames; the room's next frame sees the result.
  void Hear(std::uint32_t frames) {
    ASSERT_TRUE(platform::testing::AdvanceAudio(frames));
    platform::testing::TakeAudioOutput();
    Frame();
  }
  // The track the player holds, by its file.
  std::string Playing() { return scene->IsPlaying() ? config->GetSoundViewFile(scene->GetCurrentTrack()) : ""; }

  FakeMenuHost menu;
  FakeRoom room;
  std::unique_ptr<CConfigData> config;
  std::unique_ptr<Room> scene;
};

TEST_F(SoundRoom, OnlyHeardTracksAreListedAndNextAndPreviousWrapPastTheOthers) {
  Room* r = Make({1, 3});
  ASSERT_EQ(r->GetTrackCount(), 5);
  for (int i : {0, 2, 4}) {
    EXPECT_TRUE(r->GetTrackButton(i).IsDisable()) << i;
    EXPECT_EQ(r->GetTrackButton(i).GetPos().x, Room::kAway) << i;
  }
  EXPECT_EQ(r->GetTrackButton(3).GetPos().x, Room::kTrackX);
  EXPECT_EQ(r->GetTrackButton(3).GetPos().y, Room::kTrackY + 3 * Room::kTrackRowPitch);
  EXPECT_EQ(r->GetCurrentTrack(), Room::kNoTrack);
  EXPECT_TRUE(r->GetControl(Room::kStop).IsPush());
  EXPECT_TRUE(r->GetControl(Room::kPause).IsDisable());
  std::vector<int> walk;
  for (int i = 0; i < 3; ++i) {
    ClickSpring(r->GetControl(Room::kNext));
    walk.push_back(r->GetCurrentTrack());
  }
  for (int i = 0; i < 3; ++i) {
    ClickSpring(r->GetControl(Room::kPrev));
    walk.push_back(r->GetCurrentTrack());
  }
  EXPECT_EQ(walk, (std::vector<int>{1, 3, 1, 3, 1, 3}));
  EXPECT_TRUE(r->GetTrackButton(3).IsPush());
  EXPECT_FALSE(r->GetTrackButton(1).IsPush());
  EXPECT_FALSE(r->IsPlaying()) << "stepping while stopped only selects";
  EXPECT_FALSE(r->GetControl(Room::kPrev).IsPush()) << "released by itself";
  // A click on a listed track selects it, and plays it while playing.
  Click(r->GetControl(Room::kPlay));
  Click(r->GetTrackButton(1));
  EXPECT_EQ(Playing(), "bgm\\t1.wav");
  EXPECT_TRUE(r->GetPlayer().IsPlay());
}

TEST_F(SoundRoom, PauseKeepsThePositionAndReleasingPauseOrCancelResumes) {
  Room* r = Make({0, 1});
  Click(r->GetControl(Room::kPlay));
  ASSERT_EQ(Playing(), "bgm\\t0.wav");
  Hear(kTrackFrames / 2);
  Click(r->GetControl(Room::kPause));
  ASSERT_TRUE(r->IsPaused());
  const double at = r->GetPlayer().GetCurrentPos();
  EXPECT_GT(at, 0.0);
  Hear(4 * kTrackFrames);
  EXPECT_TRUE(r->IsPaused()) << "a paused track does not count as ended";
  EXPECT_DOUBLE_EQ(r->GetPlayer().GetCurrentPos(), at);
  // Pause released: resumed where it was, with the cancel sound.
  host.sounds.clear();
  Click(r->GetControl(Room::kPause));
  EXPECT_FALSE(r->IsPaused());
  EXPECT_TRUE(r->GetPlayer().IsPlay());
  EXPECT_EQ(host.sounds, (std::vector<IWidgetHost::Sound>{IWidgetHost::kCancelSound}));
  EXPECT_TRUE(r->GetControl(Room::kPlay).IsPush());
  // Paused again, the cancel key resumes instead of leaving.
  Click(r->GetControl(Room::kPause));
  const double again = r->GetPlayer().GetCurrentPos();
  Frame({CApp::kKeyCancel});
  EXPECT_FALSE(r->IsPaused());
  EXPECT_TRUE(host.Commands().empty());
  EXPECT_DOUBLE_EQ(r->GetPlayer().GetCurrentPos(), again);
  EXPECT_EQ(room.fades, (std::vector<std::string>{"out 500"}));
  // Play while paused resumes as well; stop disables pause.
  Click(r->GetControl(Room::kPause));
  Click(r->GetControl(Room::kPlay));
  EXPECT_FALSE(r->IsPaused());
  EXPECT_EQ(Playing(), "bgm\\t0.wav");
  Click(r->GetControl(Room::kStop));
  EXPECT_FALSE(r->IsPlaying());
  EXPECT_TRUE(r->GetControl(Room::kPause).IsDisable());
}

TEST_F(SoundRoom, TheEndOfATrackRepeatsItPlaysThroughInOrderOrFollowsTheShuffledOrder) {
  Room* r = Make({0, 2, 3, 4});
  EXPECT_TRUE(r->IsRepeatOne());
  Click(r->GetTrackButton(2));
  Click(r->GetControl(Room::kPlay));
  ASSERT_EQ(Playing(), "bgm\\t2.wav");
  Hear(2 * kTrackFrames);
  EXPECT_EQ(r->GetCurrentTrack(), 2) << "repeat-one by default";
  EXPECT_TRUE(r->GetPlayer().IsPlay());
  // Play-through: the heard tracks in table order, wrapping (1 is skipped).
  Click(r->GetControl(Room::kThrough));
  EXPECT_FALSE(r->IsRepeatOne());
  std::vector<int> through;
  for (int i = 0; i < 4; ++i) {
    Hear(2 * kTrackFrames);
    through.push_back(r->GetCurrentTrack());
  }
  EXPECT_EQ(through, (std::vector<int>{3, 4, 0, 2}));
  // Random: the order of one generator seeded once; its heard tracks in that order.
  Click(r->GetControl(Room::kRandom));
  EXPECT_TRUE(r->IsRandom());
  EXPECT_FALSE(r->GetControl(Room::kThrough).IsPush());
  VaduZiriZOV4er::Base::Math::CRandom expected;
  expected.SetSeed(11);
  std::vector<std::int32_t> order = {0, 1, 2, 3, 4};
  for (int i = 0; i < 5; ++i) std::swap(order[static_cast<std::size_t>(i)], order[expected.GenRand() % 5]);
  ASSERT_EQ(r->GetOrder(), order);
  EXPECT_EQ(order[static_cast<std::size_t>(r->GetOrderPosition())], 2);
  std::vector<int> want, got;
  int pos = r->GetOrderPosition();
  for (int i = 0; i < 5; ++i) {
    do pos = (pos + 1) % 5;
    while (order[static_cast<std::size_t>(pos)] == 1);
    want.push_back(order[static_cast<std::size_t>(pos)]);
    Hear(2 * kTrackFrames);
    got.push_back(r->GetCurrentTrack());
  }
  EXPECT_EQ(got, want);
  // Random off: reshuffled (the generator goes on), repeat-one again.
  host.sounds.clear();
  Click(r->GetControl(Room::kRandom));
  EXPECT_FALSE(r->IsRandom());
  EXPECT_TRUE(r->IsRepeatOne());
  EXPECT_EQ(host.sounds.front(), IWidgetHost::kCancelSound);
  std::vector<std::int32_t> next = {0, 1, 2, 3, 4};
  for (int i = 0; i < 5; ++i) std::swap(next[static_cast<std::size_t>(i)], next[expected.GenRand() % 5]);
  EXPECT_EQ(r->GetOrder(), next);
  const int current = r->GetCurrentTrack();
  Hear(2 * kTrackFrames);
  EXPECT_EQ(r->GetCurrentTrack(), current);
}

TEST_F(SoundRoom, TheKnobsDragClampsTheVolumeIntoSettings26AndThePlayerFollows) {
  Room* r = Make({0});
  Click(r->GetControl(Room::kPlay));
  // Pushed on the knob's track, held while the pointer goes past either end.
  host.Input(true, 560, 690, {CApp::kKeyDecide});
  room.held = true;
  scene->Update();
  const int pushed = host.settings[Setting::kMusicRoomVolume];
  EXPECT_EQ(pushed, (560 - 10 - 516) * 100 / 142);
  host.Input(false, 2000, 100);
  scene->Update();
  EXPECT_EQ(host.settings[Setting::kMusicRoomVolume], 100);
  Frame();
  EXPECT_EQ(r->GetPlayer().GetVolumeLevel(), 1000);
  host.Input(false, -300, 900);
  scene->Update();
  EXPECT_EQ(host.settings[Setting::kMusicRoomVolume], 0);
  Frame();
  EXPECT_EQ(r->GetPlayer().GetVolumeLevel(), 0);
  // Let go: the pointer no longer moves it.
  room.held = false;
  Frame();
  host.Input(false, 600, 690);
  scene->Update();
  EXPECT_EQ(host.settings[Setting::kMusicRoomVolume], 0);
}

TEST_F(SoundRoom, NothingHeardDisablesEveryControlAndCancelStillLeavesBringingTheSoundsBack) {
  menu.Music().Load("bgm\\bgm11.ogg");
  menu.Music().Play(true);
  host.settings[Setting::kMenuCallState] = 2;
  Room* r = Make({});
  EXPECT_EQ(menu.sounds.Count("bgm\\bgm11.ogg", "fadeout500"), 1);
  EXPECT_EQ(room.fades, (std::vector<std::string>{"out 500"}));
  for (int i = 0; i < Room::kControlCount; ++i) EXPECT_TRUE(r->GetControl(i).IsDisable()) << i;
  for (int i = 0; i < r->GetTrackCount(); ++i) EXPECT_EQ(r->GetTrackButton(i).GetPos().x, Room::kAway) << i;
  Click(r->GetControl(Room::kPlay));
  EXPECT_FALSE(r->IsPlaying());
  Frame({CApp::kKeyCancel});
  EXPECT_EQ(host.Commands(), (std::vector<std::string>{"return"}));
  EXPECT_EQ(host.settings[Setting::kMenuCallState], 4);
  EXPECT_EQ(host.sounds.back(), IWidgetHost::kCancelSound);
  // The menu music back at 500 times the music factor, faded in over 500 ms, and the talk sounds.
  EXPECT_EQ(menu.sounds.lines.back(), "bgm\\bgm11.ogg fadein500 250");
  EXPECT_EQ(room.fades, (std::vector<std::string>{"out 500", "in 500"}));
  // Once only.
  r->RestoreSound();
  EXPECT_EQ(room.fades.size(), 2u);
}

TEST_F(SoundRoom, LeavingByTheMenuBarFadesThePlayerOutAndRestoresOnlyTheTalkSoundsWithoutEntryMusic) {
  Room* r = Make({0});
  Click(r->GetControl(Room::kPlay));
  ASSERT_TRUE(r->GetPlayer().IsPlay());
  host.changing = false;
  Click(r->GetMenuBar().GetItem(CMenuBar::kGallery));
  ASSERT_FALSE(host.Commands().empty());
  EXPECT_EQ(room.fades, (std::vector<std::string>{"out 500", "in 500"}));
  EXPECT_EQ(menu.sounds.Count("bgm\\bgm11.ogg", "fadein500"), 0) << "no music played on entry";
}

TEST_F(SoundRoom, ATrackThatDoesNotLoadIsLoggedOnceAndStopsThePlayer) {
  Table(3, true);
  Room* r = Make({0, 2});
  Click(r->GetTrackButton(2));
  Click(r->GetControl(Room::kPlay));
  EXPECT_FALSE(r->IsPlaying());
  EXPECT_TRUE(r->GetControl(Room::kStop).IsPush());
  for (int i = 0; i < 20; ++i) Frame();
  Click(r->GetControl(Room::kPlay));
  // Named once: by the sound reader, which says why (the room's own line is for a track that fails otherwise).
  std::vector<std::string> naming;
  for (const std::string& line : log.Lines())
    if (line.find("bgm\\absent.wav") != std::string::npos) naming.push_back(line);
  EXPECT_EQ(naming, std::vector<std::string>{"CAudioFileWAVE::Load() ファイルがないか開けません。<bgm\\absent.wav>"});
  // Play-through from the good track moves on to the bad one and stops there.
  Click(r->GetTrackButton(0));
  Click(r->GetControl(Room::kThrough));
  Click(r->GetControl(Room::kPlay));
  ASSERT_EQ(Playing(), "bgm\\t0.wav");
  Hear(2 * kTrackFrames);
  EXPECT_FALSE(r->IsPlaying());
  EXPECT_EQ(r->GetCurrentTrack(), 2);
}

TEST_F(SoundRoom, TwentyTracksScrollTheirTitlesPastTheTableAndTheTitleIsClippedAndTheRingsTurn) {
  Table(20);
  for (int i = 5; i < 20; ++i) {
    char name[32];
    std::snprintf(name, sizeof name, "i003_%03d.bmp", i);
    fs::copy_file(data / "obj" / "i003_000.bmp", data / "obj" / name, fs::copy_options::overwrite_existing);
  }
  // Titles of two cells (a sheet of all twenty would not load on this device).
  WritePictures(data, {"obj\\i002_000.bmp sheet cols=2 rows=1 cw=512 ch=20 colour=142830 labels=ONE|TWO"});
  Room* r = Make({0, 19});
  EXPECT_EQ(r->GetTrackButton(19).GetPos().x, Room::kTrackX + 3 * Room::kTrackColumnPitch);
  EXPECT_EQ(r->GetTrackButton(19).GetPos().y, Room::kTrackY + 1 * Room::kTrackRowPitch);
  Click(r->GetTrackButton(19));
  Click(r->GetControl(Room::kPlay));
  ASSERT_EQ(Playing(), "bgm\\t3.wav");
  // Past the table: margin 0 and the cell's width, so it restarts at 512 once at -512.
  EXPECT_EQ(ScrollUntilRestart(), std::make_pair(-512.0f, 510.0f));
  EXPECT_FALSE(Drawn([&] { scene->Draw(); }).empty());
  // Track 0's table entry: a = 126, b = 385.
  Click(r->GetTrackButton(0));
  EXPECT_EQ(ScrollUntilRestart(), std::make_pair(-386.0f, 384.0f));
  const auto screen = [&] { return Drawn([&] { scene->Draw(); }); };
  // The title is cut at the window's right end; the rings have turned.
  std::vector<std::uint32_t> shown = screen();
  Keep(shown, "sound-room-playing");
  EXPECT_NE(At(shown, 1062, 649), kBackground) << "the title inside its window";
  for (int x : {1064, 1100, 1140}) EXPECT_EQ(At(shown, x, 649), kBackground) << x;
  EXPECT_EQ(At(shown, 560, 649), kBackground);
  // Far left of the window: cut at its left end.
  for (int i = 0; i < 250; ++i) Frame();
  ASSERT_LT(r->GetScroll(), -50.0f);
  shown = screen();
  EXPECT_EQ(At(shown, 549, 649), kBackground);
  EXPECT_NE(At(shown, 553, 649), kBackground);
  // A ring at 45 degrees reaches above its button; stopped, it stands square behind it.
  for (int i = 0; i < 20 && static_cast<int>(r->GetRingAngle()) % 90 != 45; ++i) Frame();
  ASSERT_EQ(static_cast<int>(r->GetRingAngle()) % 90, 45);
  // (the button's middle column: the sheet's cell size)
  const int cx = Room::kControlX + static_cast<int>(r->GetControl(Room::kPrev).GetSize().cx) / 2, top = Room::kControlY;
  shown = screen();
  EXPECT_NE(At(shown, cx, top - 6), kBackground);
  Click(r->GetControl(Room::kStop));
  EXPECT_FLOAT_EQ(r->GetRingAngle(), 0.0f);
  shown = screen();
  EXPECT_EQ(At(shown, cx, top - 6), kBackground);
}

// At 800 x 600 (s = 0.625) the side menu bar's pictures lie where their clicks land.
class SoundRoomEightHundred : public SoundRoom {
 protected:
  void SetUp() override { SetUpRoom(800, 600); }
};

TEST_F(SoundRoomEightHundred, TheMenuBarIsDrawnWhereItTakesItsClicks) {
  ExpectMenuBarWhereItClicks(data, 800, 600, [&] {
    Make({0, 1});
    for (int i = 0; i < 60; ++i) Frame();
    return ShootMenuBar(scene->GetMenuBar(), Drawn([&] { scene->Draw(); }));
  });
}

}  // namespace
