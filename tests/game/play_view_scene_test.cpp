// The replay catalogue's reader over fixture files (the content packs' lines, skipped lines with their numbers,
// the step), and the replay gallery on the software device over the sample's placeholder pictures, driven
// through the menu screens' kit: unlocking by any of an entry's scripts, locked entries grey and unpushable
// with their number, page buttons by entry count, the slides' frames with input held off and cancel still
// taken, the replay start (return state, flag, story position, the call, the marker), no start when the return
// state cannot be written, the entry released and the menu music back after the replay, and the end of the
// screen.
#include "game/scene/play_view_entry.h"
#include "game/scene/play_view_scene.h"

#include "menu_screen_kit.h"

#include "platform/win32/path.h"
#include "support/debug_capture.h"
#include "talk/record/script_read_checker.h"
#include "talk/record/setting_index.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <vector>

namespace {

using namespace orvane_test::menus;
namespace Setting = VaduZiriZOV4er::GameLibrary::Setting;

// ---- the reader -------------------------------------------------------------------------------------------

class CatalogueFile : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = (fs::temp_directory_path() / "orvane-play-view-XXXXXX").string();
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    dir_ = pattern;
  }
  void TearDown() override {
    std::error_code ec;
    fs::remove_all(dir_, ec);
  }
  std::string Write(const std::string& text) {
    const fs::path file = dir_ / "play_view2.ini";
    std::ofstream(file, std::ios::binary) << text;
    return platform::FromNativePath(file.string());
  }
  // The captions of a list, in order.
  static std::vector<std::string> Captions(const CPlayViewCatalogue& catalogue, int category) {
    std::vector<std::string> out;
    for (const PlayViewEntry& e : catalogue.GetList(category)) out.push_back(e.caption);
    return out;
  }
  fs::path dir_;
};

TEST_F(CatalogueFile, PackLinesJoinTheLastListInFileOrderAndOtherLinesAreSkippedByNumber) {
  const std::string file = Write(
      "// header\r\n"
      "0,t0.bmp,a,120,scr\\a.txt,scr\\a2.txt,scr\\a3.txt,x8,x9,x10,x11\r\n"
      "6,t6.bmp,s1,7000,scr\\s1.txt\r\n"
      "7,t7.bmp,p4,7140,sys_4\\scr\\p4.txt\r\n"
      "\r\n"
      ",t.bmp,empty,1,scr\\e.txt\r\n"
      "8,t8.bmp,p2,7190,sys_2\\scr\\p2.txt\r\n"
      "9,t9.bmp,nine,1,scr\\n.txt\r\n"
      "6,t6.bmp,s2,,scr\\s2.txt\r\n"
      "-1,t.bmp,neg,1,scr\\x.txt\r\n"
      "x,t.bmp,word,1,scr\\x.txt\r\n"
      "2,t2.bmp,b,-5,scr\\b.txt\r\n");
  struct Case {
    std::int32_t packs;
    std::vector<std::string> last;
  };
  const Case cases[] = {
      {0, {"s1", "s2"}},
      {CPlayViewCatalogue::kPackSys4, {"s1", "p4", "s2"}},
      {CPlayViewCatalogue::kPackSys2, {"s1", "p2", "s2"}},
      {CPlayViewCatalogue::kPackSys4 | CPlayViewCatalogue::kPackSys2 | 1 | 4, {"s1", "p4", "p2", "s2"}},
  };
  for (const Case& c : cases) {
    orvane_test::DebugCapture capture;
    CPlayViewCatalogue catalogue;
    ASSERT_TRUE(catalogue.Read(file, c.packs));
    EXPECT_EQ(Captions(catalogue, 6), c.last) << c.packs;
    EXPECT_TRUE(catalogue.GetList(7).empty());
    EXPECT_TRUE(catalogue.GetList(8).empty());
    EXPECT_EQ(Captions(catalogue, 0), std::vector<std::string>{"a"});
    EXPECT_EQ(Captions(catalogue, 2), std::vector<std::string>{"b"});
    // The skipped categories, each named with the file and its line; the empty first field quietly.
    std::vector<std::string> skipped;
    for (const std::string& line : capture.Lines())
      if (line.find("is not one of 0-8") != std::string::npos) skipped.push_back(line);
    EXPECT_EQ(skipped, (std::vector<std::string>{
                           "CPlayViewCatalogue: " + file + " line 8: the category 9 is not one of 0-8; the line is skipped",
                           "CPlayViewCatalogue: " + file + " line 10: the category -1 is not one of 0-8; the line is skipped",
                           "CPlayViewCatalogue: " + file + " line 11: the category x is not one of 0-8; the line is skipped"}));
  }
  CPlayViewCatalogue catalogue;
  catalogue.Read(file, 0);
  const PlayViewEntry& a = *catalogue.GetEntry(0, 0);
  EXPECT_EQ(a.thumbnail, "t0.bmp");
  EXPECT_EQ(a.step, 50120);
  EXPECT_EQ(a.unlockScripts[0], "scr\\a.txt");
  EXPECT_EQ(a.unlockScripts[2], "scr\\a3.txt") << "fields past the seventh are ignored";
  EXPECT_EQ(catalogue.GetEntry(6, 1)->step, 50000) << "an empty step";
  EXPECT_EQ(catalogue.GetEntry(2, 0)->step, 49995);
  EXPECT_EQ(catalogue.GetEntry(6, 1)->unlockScripts[1], "");
  EXPECT_EQ(catalogue.GetEntry(0, 1), nullptr);
  EXPECT_EQ(catalogue.GetEntry(12, 0), nullptr);
  // Unlocked by any one of its scripts read whole, never by a single line.
  VaduZiriZOV4er::GameLibrary::CScriptReadChecker read;
  read.SetRead("scr\\a.txt", 3);
  EXPECT_FALSE(a.IsUnlocked(read));
  read.SetAllRead("scr/a3.txt");
  EXPECT_TRUE(a.IsUnlocked(read));
}

TEST_F(CatalogueFile, AMissingFileLeavesEveryListEmptyWithOneLine) {
  orvane_test::DebugCapture capture;
  CPlayViewCatalogue catalogue;
  ASSERT_TRUE(catalogue.Read(Write("0,t.bmp,a,1,scr\\a.txt\n"), 0));
  EXPECT_FALSE(catalogue.Read(platform::FromNativePath((dir_ / "none.ini").string()), 0));
  for (int i = 0; i < CPlayViewCatalogue::kListCount; ++i) EXPECT_TRUE(catalogue.GetList(i).empty());
  EXPECT_EQ(capture.Lines().size(), 1u);
}

#ifdef ORVANE_STORY_WALK_TOOL
// The sample catalogue: every thumbnail is a placeholder picture of the sample, and every scenario that unlocks
// an entry is spelt as the story plays it (but the one line meant to stay locked); it reads without a skipped
// line, and with two lines outside 0-8 and with no category added to a copy they are left out; the packs'
// lines only join with their packs.
TEST_F(CatalogueFile, TheSampleCataloguesThumbnailsArePicturesAndUnlockScriptsAreTheStorysFiles) {
  FILE* walker = popen((std::string("\"") + ORVANE_STORY_WALK_TOOL + "\" --list-files").c_str(), "r");
  ASSERT_NE(walker, nullptr);
  std::string names;
  char buffer[4096];
  for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, walker)) > 0;) names.append(buffer, n);
  ASSERT_EQ(pclose(walker), 0);
  std::set<std::string> story;
  for (std::size_t at = 0, end; (end = names.find('\n', at)) != std::string::npos; at = end + 1)
    story.insert(names.substr(at, end - at));
  std::set<std::string> pictures;
  std::ifstream list(fs::path(ORVANE_TEST_SOURCE_DIR) / ".." / "data" / "placeholder.txt");
  for (std::string line; std::getline(list, line);)
    if (!line.empty() && line[0] != '#') pictures.insert(line.substr(0, line.find(' ')));
  std::ifstream sampleFile(fs::path(ORVANE_TEST_SOURCE_DIR) / ".." / "data" / "cfg" / "play_view2.ini", std::ios::binary);
  const std::string sample((std::istreambuf_iterator<char>(sampleFile)), std::istreambuf_iterator<char>());
  ASSERT_FALSE(sample.empty());
  {
    orvane_test::DebugCapture clean;
    CPlayViewCatalogue alone;
    ASSERT_TRUE(alone.Read(Write(sample), 0));
    EXPECT_TRUE(clean.Lines().empty()) << "the sample's catalogue reads without a skipped line: " << clean.Lines()[0];
  }
  // Not listed: an empty first field, and a category the gallery does not have.
  const std::string file = Write(sample + (sample.back() == '\n' ? "" : "\n") +
                                 ",obj\\small\\pv\\pv_6.bmp,none,7080,scr\\harem_H02.txt,,\n"
                                 "9,obj\\small\\pv\\pv_6.bmp,none,7090,scr\\harem_H03.txt,,\n");
  CPlayViewCatalogue plain, packs;
  orvane_test::DebugCapture capture;
  ASSERT_TRUE(plain.Read(file, 0));
  ASSERT_TRUE(packs.Read(file, CPlayViewCatalogue::kPackSys4 | CPlayViewCatalogue::kPackSys2));
  EXPECT_EQ(packs.GetList(6).size(), plain.GetList(6).size() + 2);
  EXPECT_EQ(plain.GetList(2).size(), 10u) << "a category of two pages";
  int lockedForGood = 0, emptySteps = 0;
  for (int c = 0; c < CPlayViewCatalogue::kShownCount; ++c) {
    EXPECT_FALSE(plain.GetList(c).empty()) << c;
    for (const PlayViewEntry& e : packs.GetList(c)) {
      EXPECT_EQ(pictures.count(e.thumbnail), 1u) << e.thumbnail;
      if (e.step == PlayViewEntry::kStepBase) ++emptySteps;
      else EXPECT_GE(e.step, 51000) << e.caption;
      for (const std::string& script : e.unlockScripts) {
        if (script.empty()) continue;
        if (story.count(script) == 0 && script == "scr\\pv_catalogue_only.txt") {
          ++lockedForGood;
          continue;
        }
        EXPECT_EQ(story.count(script), 1u) << script;
      }
    }
  }
  EXPECT_EQ(lockedForGood, 1);
  EXPECT_EQ(emptySteps, 1);
  int skipped = 0;
  for (const std::string& line : capture.Lines()) skipped += line.find("the category 9 is not one of 0-8") != std::string::npos;
  EXPECT_EQ(skipped, 2) << "once a read";
}
#endif

// ---- the screen -------------------------------------------------------------------------------------------

// The gallery's pictures of the sample list, drawn once.
const fs::path& ReplayPictures() {
  static const fs::path folder = [] {
    const fs::path dir = fs::temp_directory_path() / ("orvane-replay-pictures-" + std::to_string(::getpid()));
    std::ifstream list(fs::path(ORVANE_TEST_SOURCE_DIR) / ".." / "data" / "placeholder.txt");
    std::vector<std::string> lines;
    std::string line;
    while (std::getline(list, line)) {
      for (const char* prefix : {"obj\\f00", "obj\\small\\pv\\", "sc\\sc_000_001_", "sc\\sc_002_", "sc\\sc_014_"})
        if (line.rfind(prefix, 0) == 0) lines.push_back(line);
      if (line.find("kage01") != std::string::npos) lines.push_back(line);
    }
    fs::create_directories(dir);
    WritePictures(dir, lines);
    std::atexit([] {
      std::error_code ec;
      fs::remove_all(fs::temp_directory_path() / ("orvane-replay-pictures-" + std::to_string(::getpid())), ec);
    });
    return dir;
  }();
  return folder;
}

class FakeReplay : public IReplayHost {
 public:
  void CreateReplayTalk() override { log.push_back("create"); }
  bool SaveReturnState() override {
    log.push_back("save");
    return saves;
  }
  void SetReplayWanted(bool wanted) override { log.push_back(wanted ? "wanted" : "not wanted"); }
  void DeleteReplayTalk() override { log.push_back("delete"); }
  bool IsScriptRead(const std::string& file) override { return read.count(file) != 0; }

  std::vector<std::string> log;
  std::set<std::string> read;
  bool saves = true;
};

constexpr std::uint32_t kFrameColour = 0xc8a040, kLockedColour = 0x3a3a46;

class ReplayScreen : public WidgetScreen {
 protected:
  void SetUp() override { SetUpReplay(1280, 720); }
  void SetUpReplay(int width, int height) {
    WidgetScreen::SetUpScreen(width, height);
    for (const auto& entry : fs::recursive_directory_iterator(ReplayPictures())) {
      if (!entry.is_regular_file()) continue;
      const fs::path to = data / fs::relative(entry.path(), ReplayPictures());
      fs::create_directories(to.parent_path());
      std::error_code ec;
      fs::create_hard_link(entry.path(), to, ec);
      if (ec) fs::copy_file(entry.path(), to, fs::copy_options::overwrite_existing);
    }
    // Category 0: ten entries; the first unlocked by its third script, the second by nothing read, the third
    // by its first; category 1: one entry, unlocked. Step fields 10 apart.
    std::string ini;
    for (int i = 0; i < 10; ++i)
      ini += "0,obj\\small\\pv\\pv_0.bmp,e" + std::to_string(i) + "," + std::to_string(1000 + 10 * i) + ",scr\\a" +
             std::to_string(i) + ".txt,scr\\b" + std::to_string(i) + ".txt,scr\\c" + std::to_string(i) + ".txt\n";
    ini += "1,obj\\small\\pv\\pv_1.bmp,f0,2000,scr\\f.txt\n";
    fs::create_directories(data / "cfg");
    std::ofstream(data / "cfg" / "play_view2.ini") << ini;
    replay.read = {"scr\\c0.txt", "scr\\a2.txt", "scr\\a9.txt", "scr\\f.txt"};
    for (int i = 3; i < 9; ++i) replay.read.insert("scr\\b" + std::to_string(i) + ".txt");
  }
  void Make() {
    scene = std::make_unique<CPlayViewScene>();
    scene->SetHosts(&host, &menu, &replay);
    scene->SetSlideSeed(7);
    scene->Initialize();
  }
  void Frame(std::vector<int> keys = {}) {
    host.Input(false, host.pointer.x, host.pointer.y, std::move(keys));
    scene->Update();
  }
  // Pushed in one frame, released in the next.
  void Click(VaduZiriZOV4er::GameBase::IButton& button) {
    const RECT r = button.GetIntersectRect();
    host.Input(true, (r.left + r.right) / 2, (r.top + r.bottom) / 2, {CApp::kKeyDecide});
    scene->Update();
    Frame();
  }
  void WaitSlide() {
    for (int i = 0; i < 200 && scene->IsSliding(); ++i) Frame();
  }

  FakeMenuHost menu;
  FakeReplay replay;
  std::unique_ptr<CPlayViewScene> scene;
};

TEST_F(ReplayScreen, EntriesUnlockByAnyScriptAndLockedOnesAreGreyUnpushableAndNumbered) {
  Make();
  EXPECT_EQ(replay.log, std::vector<std::string>{"create"});
  EXPECT_EQ(host.settings[Setting::kReplayGalleryEntry], -1);
  EXPECT_TRUE(scene->GetTab(0).IsPush());
  EXPECT_GT(scene->GetTab(0).GetPos().x, scene->GetTab(1).GetPos().x) << "the first tab sticks out";
  EXPECT_TRUE(scene->IsUnlocked(0));
  EXPECT_TRUE(scene->HasThumbnail(0));
  EXPECT_FALSE(scene->IsUnlocked(1));
  EXPECT_FALSE(scene->HasThumbnail(1));
  EXPECT_TRUE(scene->GetEntryButton(1).IsDisable());
  EXPECT_TRUE(scene->IsUnlocked(2));
  const auto screen = Drawn([&] { scene->Draw(); });
  Keep(screen, "replay-page0");
  const RECT a = scene->GetEntryButton(0).GetIntersectRect(), b = scene->GetEntryButton(1).GetIntersectRect();
  EXPECT_EQ(At(screen, a.left + 2, a.top + 60), LookShade(kFrameColour, 0)) << "an unlocked frame, white";
  const auto grey = [](std::uint32_t rgb) {
    std::uint32_t out = 0;
    for (int shift : {16, 8, 0}) out |= (((rgb >> shift) & 0xFF) * 0xB4 / 0xFF) << shift;
    return out;
  };
  const auto near = [](std::uint32_t got, std::uint32_t want) {
    for (int shift : {16, 8, 0})
      if (std::abs(static_cast<int>((got >> shift) & 0xFF) - static_cast<int>((want >> shift) & 0xFF)) > 2) return false;
    return true;
  };
  EXPECT_TRUE(near(At(screen, b.left + 2, b.top + 60), grey(LookShade(kFrameColour, 4))));
  EXPECT_TRUE(near(At(screen, b.left + 40, b.top + 60), grey(kLockedColour))) << "the locked picture in grey";
  // The locked entry's number "02" in grey digits over its cell: the digit sheet's face, darker than white.
  const std::uint32_t digitWhite = At(screen, a.left + 21 + 2, a.top + 3 + 2);
  const std::uint32_t digitGrey = At(screen, b.left + 21 + 2, b.top + 3 + 2);
  EXPECT_NE(digitWhite, digitGrey);
  EXPECT_TRUE(near(digitGrey, grey(digitWhite))) << std::hex << digitWhite << " " << digitGrey;
  // Ten entries: page buttons 0 and 1; the others disabled and away.
  EXPECT_TRUE(scene->GetPageButton(0).IsPush());
  EXPECT_FALSE(scene->GetPageButton(1).IsDisable());
  EXPECT_TRUE(scene->GetPageButton(2).IsDisable());
  EXPECT_EQ(scene->GetPageButton(2).GetPos().y, CPlayViewScene::kAway);
  // The locked entry, the current tab and the current page do nothing.
  Click(scene->GetEntryButton(1));
  Click(scene->GetTab(0));
  Click(scene->GetPageButton(0));
  EXPECT_TRUE(host.Commands().empty());
  EXPECT_FALSE(scene->IsSliding());
  EXPECT_EQ(replay.log.size(), 1u);
  // Page 1: entry 10 and eight hidden cells.
  Click(scene->GetPageButton(1));
  WaitSlide();
  EXPECT_EQ(scene->GetPage(), 1);
  EXPECT_TRUE(scene->IsUnlocked(0));
  for (int k = 1; k < CPlayViewScene::kSlotCount; ++k) {
    EXPECT_EQ(scene->GetEntryButton(k).GetPos().y, CPlayViewScene::kAway) << k;
    EXPECT_TRUE(scene->GetEntryButton(k).IsDisable()) << k;
  }
}

TEST_F(ReplayScreen, SlidesTakeTheirFramesWithButtonsHeldOffAndCancelReturnsWithTheCallStep) {
  host.settings[Setting::kMenuCallState] = 5;
  Make();
  // Each slot leaves in ten steps, the next starting at the fifth: 4 x 8 + 10 frames out, as many back.
  Click(scene->GetPageButton(1));
  ASSERT_TRUE(scene->IsSliding());
  int frames = 1;
  bool peaked = false;
  while (scene->IsSliding() && frames < 300) {
    for (int k = 0; k < CPlayViewScene::kSlotCount; ++k) peaked = peaked || scene->GetSlotOffset(k) == -1280;
    if (frames == 20) {
      Click(scene->GetTab(3));
      ++frames;
    } else {
      Frame();
    }
    ++frames;
  }
  EXPECT_TRUE(peaked) << "page 1 lies after page 0: the slots leave to the left";
  EXPECT_EQ(frames, 84);
  EXPECT_EQ(scene->GetPage(), 1);
  EXPECT_EQ(scene->GetCategory(), 0) << "no tab reacts during a slide";
  EXPECT_TRUE(host.Commands().empty());
  // A category change moves the figure out by 800 and back, the slots 720 vertically.
  Click(scene->GetTab(1));
  int figurePeak = 0, slotPeak = 0;
  for (int i = 0; i < 200 && scene->IsSliding(); ++i) {
    figurePeak = std::max(figurePeak, scene->GetFigureOffset());
    for (int k = 0; k < CPlayViewScene::kSlotCount; ++k) slotPeak = std::min(slotPeak, scene->GetSlotOffset(k));
    Frame();
  }
  EXPECT_EQ(figurePeak, 800);
  EXPECT_EQ(slotPeak, -720);
  EXPECT_EQ(scene->GetCategory(), 1);
  EXPECT_EQ(scene->GetPage(), 0);
  EXPECT_TRUE(scene->GetTab(1).IsPush());
  EXPECT_FALSE(scene->GetTab(0).IsPush());
  EXPECT_GT(scene->GetTab(1).GetPos().x, scene->GetTab(0).GetPos().x) << "the current tab sticks out";
  EXPECT_TRUE(scene->GetPageButton(1).IsDisable());
  // Cancel during a slide: back to the caller, the call state stepped 5 -> 6.
  Click(scene->GetTab(0));
  ASSERT_TRUE(scene->IsSliding());
  Frame({CApp::kKeyCancel});
  EXPECT_EQ(host.Commands(), std::vector<std::string>{"return"});
  EXPECT_EQ(host.settings[Setting::kMenuCallState], 6);
  EXPECT_EQ(host.sounds.back(), IWidgetHost::kCancelSound);
}

TEST_F(ReplayScreen, AnEntryStartsItsReplayAndIsReleasedWithTheMenuMusicBackWhenItHasReturned) {
  menu.Music().Play(true);
  Make();
  // Page 1's entry 10.
  Click(scene->GetPageButton(1));
  WaitSlide();
  host.sounds.clear();
  Click(scene->GetEntryButton(0));
  ASSERT_FALSE(host.sounds.empty());
  EXPECT_EQ(host.sounds.back(), IWidgetHost::kDecideSound);
  EXPECT_EQ(std::count(host.sounds.begin(), host.sounds.end(), IWidgetHost::kCancelSound), 0);
  EXPECT_EQ(replay.log, (std::vector<std::string>{"create", "save", "wanted"}));
  EXPECT_EQ(menu.globals[CPlayViewScene::kReplayStepGlobal], 51090);
  EXPECT_EQ(host.Commands(), std::vector<std::string>{"call 26 30"});
  EXPECT_EQ(host.settings[Setting::kReplayGalleryEntry], 100);
  EXPECT_TRUE(scene->GetEntryButton(0).IsPush());
  // Suspended below the replay, nothing more happens; the replay's end lowers the marker and stops the music.
  host.changing = false;
  menu.Music().Stop();
  host.settings[Setting::kReplayGalleryEntry] = 0;
  menu.sounds.lines.clear();
  Frame();
  EXPECT_FALSE(scene->GetEntryButton(0).IsPush());
  EXPECT_EQ(host.settings[Setting::kReplayGalleryEntry], -1);
  EXPECT_EQ(menu.sounds.lines, (std::vector<std::string>{"bgm\\bgm11.ogg load 0", "bgm\\bgm11.ogg volume 250",
                                                         "bgm\\bgm11.ogg fadein500 250"}));
  Frame();
  EXPECT_EQ(menu.sounds.lines.size(), 3u) << "playing again";
  // The screen's end: the replay talk manager goes, the flag is cleared, global 201 = 0.
  menu.globals[CPlayViewScene::kReplayRunGlobal] = 3;
  replay.log.clear();
  scene.reset();
  EXPECT_EQ(replay.log, (std::vector<std::string>{"delete", "not wanted"}));
  EXPECT_EQ(menu.globals[CPlayViewScene::kReplayRunGlobal], 0);
}

TEST_F(ReplayScreen, AReturnStateThatCannotBeWrittenStartsNoReplay) {
  orvane_test::DebugCapture capture;
  menu.missingSounds["bgm\\bgm11.ogg"] = true;
  menu.Music().Play(true);
  Make();
  replay.saves = false;
  host.sounds.clear();
  Click(scene->GetEntryButton(2));
  ASSERT_GE(host.sounds.size(), 2u);
  EXPECT_EQ(std::vector<IWidgetHost::Sound>(host.sounds.end() - 2, host.sounds.end()),
            (std::vector<IWidgetHost::Sound>{IWidgetHost::kDecideSound, IWidgetHost::kCancelSound}));
  EXPECT_EQ(replay.log, (std::vector<std::string>{"create", "save"}));
  EXPECT_EQ(menu.globals.count(CPlayViewScene::kReplayStepGlobal), 0u);
  EXPECT_TRUE(host.Commands().empty());
  EXPECT_EQ(host.settings[Setting::kReplayGalleryEntry], -1);
  EXPECT_FALSE(scene->GetEntryButton(2).IsPush()) << "released";
  int lines = 0;
  for (const std::string& line : capture.Lines()) lines += line.find("does not start") != std::string::npos ? 1 : 0;
  EXPECT_EQ(lines, 1);
  // Writable again: the same entry starts.
  replay.saves = true;
  Click(scene->GetEntryButton(2));
  EXPECT_EQ(host.Commands(), std::vector<std::string>{"call 26 30"});
  EXPECT_EQ(menu.globals[CPlayViewScene::kReplayStepGlobal], 51020);
  // Music that cannot be loaded is tried once, not every frame.
  host.changing = false;
  menu.Music().Stop();
  menu.sounds.lines.clear();
  for (int i = 0; i < 3; ++i) Frame();
  EXPECT_EQ(menu.sounds.Count("bgm\\bgm11.ogg", "load"), 1);
}

// At 800 x 600 (s = 0.625) the side menu bar's pictures lie where their clicks land.
class ReplayEightHundred : public ReplayScreen {
 protected:
  void SetUp() override { SetUpReplay(800, 600); }
};

TEST_F(ReplayEightHundred, TheMenuBarIsDrawnWhereItTakesItsClicks) {
  ExpectMenuBarWhereItClicks(data, 800, 600, [&] {
    Make();
    for (int i = 0; i < 60; ++i) Frame();
    return ShootMenuBar(scene->GetMenuBar(), Drawn([&] { scene->Draw(); }));
  });
}

}  // namespace
