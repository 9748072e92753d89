// The save and load screens in the built program, headless on the fixed clock with scripted input: on day 1 the
// message window's save button opens the save screen, slot 2 is saved and given a Japanese comment typed through
// the input method; after a restart the title's load screen shows the slot's thumbnail and comment, and loading
// it resumes day 1 at the saved message.
#include "program_harness.h"

#include "game/scene/data_scene.h"
#include "talk/data/game_data.h"

#include <algorithm>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

namespace {

#ifdef ORVANE_GAME_PROGRAM

namespace Setting = VaduZiriZOV4er::GameLibrary::Setting;

// The comment typed into slot 2 (UTF-8 as an input method commits it; 11 characters, 33 bytes: more than one
// text event holds) and the same in CP932, as the record keeps it.
const std::string kCommentUtf8 = reinterpret_cast<const char*>(u8"桜の校門で楓と会った朝。");
const std::string kCommentCp932 = "桜の校門で楓と会った朝。";

// Slot i's thumbnail (160 x 90) and comment line on the first page (1280-wide layout).
RECT Thumbnail(int i) {
  const int x = 42 + 366 * (i % 3) + 53 - 42, y = 150 + 201 * (i / 3);
  return RECT{x, y, x + 160, y + 90};
}
RECT CommentLine(int i) {
  const int x = 47 + 366 * (i % 3), y = 256 + 201 * (i / 3);
  return RECT{x, y - 4, x + 320, y + 28};
}
// The day-1 event picture's sunset sky (red well above blue).
bool Warm(std::uint32_t rgb) { return static_cast<int>(rgb >> 16) > static_cast<int>(rgb & 0xFF) + 40; }
int WarmPixels(const orvane_test::SnapshotPicture& p, const RECT& r) {
  int n = 0;
  for (int y = r.top; y < r.bottom; ++y)
    for (int x = r.left; x < r.right; ++x) n += Warm(p.Rgb(x, y));
  return n;
}

class DataProgram : public ProgramTest {
 protected:
  // The sample's settings under this test's application name with the story's lines logged; started before, in a
  // 1280 x 720 window, questions off (a save or load happens at the click).
  void LaySample() {
    const fs::path gameDir = fs::path(ORVANE_GAME_PROGRAM).parent_path();
    std::ifstream sample(gameDir / "cfg" / "init.ini", std::ios::binary);
    std::string settings((std::istreambuf_iterator<char>(sample)), std::istreambuf_iterator<char>());
    settings = std::regex_replace(settings, std::regex("AppName[^\r\n]*"), "AppName " + appName_);
    settings = std::regex_replace(settings, std::regex("DebugMode[^\r\n]*"), "DebugMode\t1");
    std::ofstream(root_ / "start" / "cfg" / "init.ini", std::ios::binary) << settings;
    StoreRecord([](VaduZiriZOV4er::GameLibrary::CConfigData& record) {
      record.SetSetting(Setting::kWindowType, 0);
      record.SetSetting(Setting::kConfirm, 0);
    });
    fs::create_directories(root_ / "run");
  }
  std::string Shot(const char* name) const { return (root_ / (std::string(name) + ".bmp")).string(); }
  void PrintLog() const {
    for (const std::string& line : LogLines()) std::printf("log: %s\n", line.c_str());
  }
};

// The pixels that differ between two pictures inside a rectangle, those inside `skip` left out.
int Differing(const orvane_test::SnapshotPicture& a, const orvane_test::SnapshotPicture& b, const RECT& r,
              const RECT& skip = RECT{}) {
  int differ = 0;
  for (int y = r.top; y < r.bottom; ++y)
    for (int x = r.left; x < r.right; ++x) {
      const bool skipped = x >= skip.left && x < skip.right && y >= skip.top && y < skip.bottom;
      differ += !skipped && a.Rgb(x, y) != b.Rgb(x, y);
    }
  return differ;
}
// The white ink of text inside a rectangle.
int Ink(const orvane_test::SnapshotPicture& p, const RECT& r) {
  int n = 0;
  for (int y = r.top; y < r.bottom; ++y)
    for (int x = r.left; x < r.right; ++x) {
      const std::uint32_t c = p.Rgb(x, y);
      n += std::min({c >> 16 & 0xFF, c >> 8 & 0xFF, c & 0xFF}) >= 200;
    }
  return n;
}

TEST_F(DataProgram, SavedFromTheMessageWindowAndLoadedFromTheTitle) {
  LaySample();
  // Day 1's first file: its second message (the name and the event picture) is on screen when the window's save
  // button is clicked; the save screen saves slot 2 at its click, then the comment is typed and closed.
  const std::string saveRun = std::string("wait@3000:スクリプト再生 : scr\\SCENE01_00.txt;click@120:640,200;shot@300:") +
                              Shot("before") + ";button@310:Save;wait@600:Create() scene 8;button@60:SLOT2;" +
                              "button@120:COMMENT2;text@180:" + kCommentUtf8 + ";button@240:COMMENT2;shot@300:" +
                              Shot("saved");
  ASSERT_EQ(LaunchGameProgram(root_, {}, {"ORVANE_FIXED_CLOCK=1", "ORVANE_INPUT=" + saveRun}, 120, Shot("saved")), 0);
  if (HasFailure() || !fs::exists(Shot("saved"))) PrintLog();
  ASSERT_TRUE(fs::exists(Shot("saved")));

  // The slot's files, the comment kept in CP932, the last save remembered.
  const fs::path save = root_ / "data" / "Dunmel" / "save";
  EXPECT_TRUE(fs::exists(save / "save002.bmp"));
  for (int k = 0; k < 25; ++k) {
    char name[32];
    std::snprintf(name, sizeof name, "save002s%02d.sav", k);
    EXPECT_TRUE(fs::exists(save / name)) << name;
  }
  VaduZiriZOV4er::GameLibrary::CGameData slot;
  ASSERT_TRUE(slot.Load(SystemPath(save / "save002.sav")));
  EXPECT_EQ(slot.m_Comment, kCommentCp932);
  {
    VaduZiriZOV4er::GameLibrary::CConfigData record;
    ASSERT_TRUE(record.Load(false));
    EXPECT_EQ(record.GetGlobal(0), 1);
  }

  // A new start from the title: load, the page with slot 2 shown, slot 2 loaded.
  const std::string loadRun = std::string("wait@3000:CTitleScene: the menu is shown;button@3:LOAD;wait@600:Create() scene 7;") +
                              "shot@60:" + Shot("load") + ";button@90:SLOT2;wait@600:Create() scene 19;shot@240:" +
                              Shot("after");
  ASSERT_EQ(LaunchGameProgram(root_, {"--scene", "6"}, {"ORVANE_FIXED_CLOCK=1", "ORVANE_INPUT=" + loadRun}, 120,
                              Shot("after")),
            0);
  orvane_test::SnapshotPicture before, saved, load, after;
  ASSERT_TRUE(orvane_test::ReadSnapshot(Shot("before"), &before));
  ASSERT_TRUE(orvane_test::ReadSnapshot(Shot("saved"), &saved));
  ASSERT_TRUE(orvane_test::ReadSnapshot(Shot("load"), &load));
  ASSERT_TRUE(orvane_test::ReadSnapshot(Shot("after"), &after));
  // The load screen: slot 2's thumbnail is the story's picture (the event picture's sky), slot 1 has none; the
  // comment is drawn as the save screen drew it once typed.
  EXPECT_GT(WarmPixels(load, Thumbnail(1)), 160 * 90 / 2);
  EXPECT_EQ(WarmPixels(load, Thumbnail(0)), 0);
  EXPECT_EQ(Differing(saved, load, CommentLine(1)), 0);
  EXPECT_GT(Ink(load, CommentLine(1)), 200);
  // Loaded, the story plays day 1's file again and shows the saved message as it was before the save: the whole
  // screen below the day's plate alike, but for the wait mark's animation.
  const std::vector<std::string> lines = LogLines();
  const auto restored = std::find(lines.begin(), lines.end(), "CSceneFactory::Create() scene 19");
  ASSERT_NE(restored, lines.end());
  EXPECT_NE(std::find(restored, lines.end(), "スクリプト再生 : scr\\SCENE01_00.txt"), lines.end());
  EXPECT_EQ(Differing(before, after, RECT{0, 60, 1280, 720}, RECT{1186, 656, 1218, 684}), 0);
  if (HasFailure()) PrintLog();
}

#endif  // ORVANE_GAME_PROGRAM

}  // namespace
