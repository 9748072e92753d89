// The picture gallery and its single-picture viewer on the software device over the sample's placeholder
// pictures, driven through the menu screens' kit: the slots' thumbnails, counts and locks, the number buttons
// by entry count, the slides' frames with input held off, cancel with the menu-call step, the call of the viewer
// and the return to its page; the viewer's steps over seen patterns (within the entry, through the whole gallery,
// across an empty page, with nothing seen), the slideshow's 300 frames, the bar's click area, hiding and cancel,
// the panning of a wide picture and the 4:3 layout.
#include "game/scene/cg_view_scene.h"
#include "game/scene/inner_cg_view_scene.h"

#include "menu_screen_kit.h"

#include "support/debug_capture.h"
#include "talk/record/setting_index.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

namespace {

using namespace orvane_test::menus;
namespace Setting = VaduZiriZOV4er::GameLibrary::Setting;
using VaduZiriZOV4er::GameLibrary::CConfigData;

constexpr std::uint32_t kFrameColour = 0xc8a040, kLockedColour = 0x3a3a46;

// The gallery's and the viewer's pictures of the sample list, drawn once.
const fs::path& GalleryPictures() {
  static const fs::path folder = [] {
    const fs::path dir = fs::temp_directory_path() / ("orvane-gallery-pictures-" + std::to_string(::getpid()));
    std::ifstream list(fs::path(ORVANE_TEST_SOURCE_DIR) / ".." / "data" / "placeholder.txt");
    std::vector<std::string> lines;
    std::string line;
    while (std::getline(list, line)) {
      for (const char* prefix : {"obj\\f00", "obj\\g00", "obj\\small\\cg\\ev_0", "sc\\sc_000_001_", "sc\\sc_014_",
                                 "cg\\ev_006_001"})
        if (line.rfind(prefix, 0) == 0) lines.push_back(line);
      if (line.find("kage01") != std::string::npos) lines.push_back(line);
    }
    fs::create_directories(dir);
    WritePictures(dir, lines);
    std::atexit([] {
      std::error_code ec;
      fs::remove_all(fs::temp_directory_path() / ("orvane-gallery-pictures-" + std::to_string(::getpid())), ec);
    });
    return dir;
  }();
  return folder;
}

class GalleryBench : public WidgetScreen {
 protected:
  void SetUpScreen(int width, int height) {
    WidgetScreen::SetUpScreen(width, height);
    for (const auto& entry : fs::recursive_directory_iterator(GalleryPictures())) {
      if (!entry.is_regular_file()) continue;
      const fs::path to = data / fs::relative(entry.path(), GalleryPictures());
      fs::create_directories(to.parent_path());
      std::error_code ec;
      fs::create_hard_link(entry.path(), to, ec);
      if (ec) fs::copy_file(entry.path(), to, fs::copy_options::overwrite_existing);
    }
  }
  void SetUp() override { SetUpScreen(1280, 720); }
  // The gallery table and the seen pictures (by file).
  void Table(const std::string& ini, const std::vector<std::string>& seen) {
    fs::create_directories(data / "cfg");
    std::ofstream(data / "cfg" / "cg_view.ini") << ini;
    config = std::make_unique<CConfigData>();
    for (const std::string& file : seen) config->MarkCgViewed(file);
  }
  // One entry: its page and pictures "<name><i>.bmp" with seen ids from id on.
  static std::string Entry(int page, const std::string& name, int pictures, int id) {
    std::string out = "#p," + std::to_string(page) + ",obj\\small\\cg\\ev_001.bmp,,,\n";
    for (int i = 0; i < pictures; ++i) out += "0," + std::to_string(id + i) + "," + name + std::to_string(i) + ".bmp,\n";
    return out + "##\n";
  }
  void Frame(std::vector<int> keys = {}) {
    host.Input(false, host.pointer.x, host.pointer.y, std::move(keys));
    Step();
    host.wheel = 0;
  }
  // Pushed in one frame, released in the next.
  void Click(VaduZiriZOV4er::GameBase::IButton& button) {
    const RECT r = button.GetIntersectRect();
    ClickAt((r.left + r.right) / 2, (r.top + r.bottom) / 2);
  }
  void ClickAt(int x, int y) {
    host.Input(true, x, y, {CApp::kKeyDecide});
    Step();
    Frame();
  }
  virtual void Step() = 0;

  std::unique_ptr<CConfigData> config;
  CApp::GalleryPosition position;
};

class GalleryScreen : public GalleryBench {
 protected:
  void Make() {
    scene = std::make_unique<CCgViewScene>();
    scene->SetHosts(&host, config.get(), &position);
    scene->SetSlideSeed(7);
    scene->Initialize();
  }
  void Step() override { scene->Update(); }
  // Page 0: A (3 pictures, the second seen), B (2, none seen), then eight of one seen picture; page 1: nine of
  // one picture; page 2: none; page 9: one (ignored).
  void SampleTable() {
    std::string ini = Entry(0, "a", 3, 100) + Entry(0, "b", 2, 110);
    std::vector<std::string> seen = {"a1.bmp"};
    for (int i = 0; i < 8; ++i) {
      ini += Entry(0, "c" + std::to_string(i) + "_", 1, 200 + i);
      seen.push_back("c" + std::to_string(i) + "_0.bmp");
    }
    for (int i = 0; i < 9; ++i) ini += Entry(1, "d" + std::to_string(i) + "_", 1, 300 + i);
    ini += Entry(9, "far", 1, 400);
    seen.push_back("far0.bmp");
    Table(ini, seen);
  }
  std::unique_ptr<CCgViewScene> scene;
};

TEST_F(GalleryScreen, SlotsShowThumbnailsCountsAndLocksAndTheNumberButtonsFollowTheEntryCount) {
  orvane_test::DebugCapture capture;
  SampleTable();
  Make();
  EXPECT_TRUE(capture.Contains("CCgViewScene: the gallery entry obj\\small\\cg\\ev_001.bmp of page 9 is ignored "
                               "(pages 0-6)"))
      << "the entry outside pages 0-6 is named";
  // A: seen 1 of 3, its thumbnail, its frame usable; B: locked in a disabled frame; slot 2 on: one of one.
  EXPECT_TRUE(scene->IsSlotSeen(0));
  EXPECT_EQ(scene->GetSlotSeenCount(0), 1);
  EXPECT_EQ(scene->GetSlotTotal(0), 3);
  EXPECT_TRUE(scene->HasThumbnail(0));
  EXPECT_FALSE(scene->IsSlotSeen(1));
  EXPECT_EQ(scene->GetSlotTotal(1), 2);
  EXPECT_FALSE(scene->HasThumbnail(1));
  EXPECT_TRUE(scene->GetFrame(1).IsDisable());
  const auto screen = Drawn([&] { scene->Draw(); });
  Keep(screen, "gallery-page0");
  const RECT a = scene->GetFrame(0).GetIntersectRect(), b = scene->GetFrame(1).GetIntersectRect();
  EXPECT_EQ(At(screen, a.left + 3, a.top + 60), LookShade(kFrameColour, 0)) << "A's frame, normal look, white";
  // B: the locked picture and its disabled frame, both greyed (0xB4 of each channel).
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
  EXPECT_TRUE(near(At(screen, b.left + 3, b.top + 60), grey(LookShade(kFrameColour, 4))));
  EXPECT_TRUE(near(At(screen, b.left + 40, b.top + 60), kLockedColour));
  // Ten entries: two number buttons; the others away and disabled.
  EXPECT_FALSE(scene->GetNumber(1).IsDisable());
  EXPECT_TRUE(scene->GetNumber(2).IsDisable());
  EXPECT_EQ(scene->GetNumber(2).GetPos().y, CCgViewScene::kAway);
  // A click on the locked entry, the current tab or the current number does nothing.
  Click(scene->GetFrame(1));
  Click(scene->GetTab(0));
  Click(scene->GetNumber(0));
  EXPECT_TRUE(host.Commands().empty());
  EXPECT_FALSE(scene->IsSliding());
  // Page 1 (nine entries) and page 2 (none) show one number button; page 2 hides every frame.
  for (int page : {1, 2}) {
    Click(scene->GetTab(page));
    for (int i = 0; i < 80 && scene->IsSliding(); ++i) Frame();
    EXPECT_EQ(scene->GetPage(), page);
    EXPECT_FALSE(scene->GetNumber(0).IsDisable()) << page;
    EXPECT_TRUE(scene->GetNumber(1).IsDisable()) << page;
  }
  for (int i = 0; i < CCgViewScene::kSlotCount; ++i) EXPECT_EQ(scene->GetFrame(i).GetPos().y, CCgViewScene::kAway);
}

TEST_F(GalleryScreen, ASlideTakesItsFramesWithNoButtonOrCancelReactingAndCancelThenReturns) {
  SampleTable();
  host.settings[Setting::kMenuCallState] = 2;
  Make();
  // Sub-page 2: each slot starts as the one before makes its third step, leaves in 15 steps, then all come back
  // the same way: 9 + 2 x 8 + 14 frames out, the swap, 2 x 8 + 15 back.
  Click(scene->GetNumber(1));
  ASSERT_TRUE(scene->IsSliding());
  int frames = 1;  // the release frame of the click
  bool peaked = false;
  while (scene->IsSliding() && frames < 200) {
    peaked = peaked || scene->GetSlotOffset(0) == -1280 || scene->GetSlotOffset(0) == 1280;
    // Meanwhile a cancel, a tab and a frame do nothing.
    if (frames == 20) {
      Frame({CApp::kKeyCancel});
    } else if (frames == 30) {
      Click(scene->GetTab(3));  // two frames
      ++frames;
    } else {
      Frame();
    }
    ++frames;
  }
  EXPECT_TRUE(peaked);
  EXPECT_EQ(frames, 62);
  EXPECT_EQ(scene->GetSubPage(), 1);
  EXPECT_EQ(scene->GetPage(), 0);
  EXPECT_TRUE(host.Commands().empty());
  EXPECT_TRUE(scene->GetNumber(1).IsPush());
  EXPECT_FALSE(scene->GetNumber(0).IsPush());
  // A page change moves the figure out by 800 and back.
  Click(scene->GetTab(1));
  int figurePeak = 0;
  for (int i = 0; i < 80 && scene->IsSliding(); ++i) {
    figurePeak = std::max(figurePeak, scene->GetFigureOffset());
    Frame();
  }
  EXPECT_EQ(figurePeak, 800);
  EXPECT_EQ(scene->GetPage(), 1);
  EXPECT_EQ(scene->GetFigureOffset(), 0);
  // Cancel: back to the caller, the menu-call state stepped 2 -> 4.
  Frame({CApp::kKeyCancel});
  EXPECT_EQ(host.Commands(), std::vector<std::string>{"return"});
  EXPECT_EQ(host.settings[Setting::kMenuCallState], 4);
}

TEST_F(GalleryScreen, AThumbnailCallsTheViewerAndTheReturnShowsTheViewersPageWithThePickReleased) {
  orvane_test::DebugCapture capture;
  SampleTable();
  // A thumbnail that cannot be loaded: nothing drawn, one line, the entry still opens.
  fs::remove(data / "obj" / "small" / "cg" / "ev_001.bmp");
  Make();
  // Named once, by the picture reader (which says why); the scene's own line would name it again.
  EXPECT_EQ(capture.Holding("CImageFileBMP::Load() ファイルがないか開けません: obj\\small\\cg\\ev_001.bmp"), 1);
  EXPECT_EQ(capture.Holding("the picture obj\\small\\cg\\ev_001.bmp"), 0) << ::testing::PrintToString(capture.Lines());
  Click(scene->GetFrame(2));
  EXPECT_EQ(host.Commands(), std::vector<std::string>{"call 10 30"});
  EXPECT_TRUE(position.returned);
  EXPECT_EQ(position.page, 0);
  EXPECT_EQ(position.entry, 2);
  EXPECT_EQ(host.settings[Setting::kReplayGalleryEntry], 102);
  EXPECT_TRUE(scene->GetFrame(2).IsPush());
  // Back unmoved: the viewer lowered the marker; the frame is released, the flag stays for the viewer to clear.
  host.changing = false;
  host.settings[Setting::kReplayGalleryEntry] = 2;
  Frame();
  EXPECT_FALSE(scene->GetFrame(2).IsPush());
  EXPECT_EQ(host.settings[Setting::kReplayGalleryEntry], -1);
  EXPECT_TRUE(position.returned);
  // Back from the viewer after it stepped to page 0's eleventh entry: sub-page 2 of page 0 from page 1.
  position.returned = false;  // as the viewer leaves
  Click(scene->GetTab(1));
  for (int i = 0; i < 80 && scene->IsSliding(); ++i) Frame();
  ASSERT_EQ(scene->GetPage(), 1);
  position = CApp::GalleryPosition{true, 0, 9};
  Frame();
  EXPECT_EQ(scene->GetPage(), 0);
  EXPECT_EQ(scene->GetSubPage(), 1);
  EXPECT_FALSE(position.returned);
  EXPECT_TRUE(scene->GetTab(0).IsPush());
  EXPECT_FALSE(scene->GetTab(1).IsPush());
  EXPECT_TRUE(scene->GetNumber(1).IsPush());
  EXPECT_GT(scene->GetTab(0).GetPos().x, scene->GetTab(1).GetPos().x) << "the current tab sticks out";
}

// ---- The viewer ----

class ViewerScreen : public GalleryBench {
 protected:
  void Make(int page, int entry) {
    position = CApp::GalleryPosition{true, page, entry};
    scene = std::make_unique<CInnerCgViewScene>();
    scene->SetHosts(&host, config.get(), &position);
    scene->Initialize();
  }
  void Step() override { scene->Update(); }
  // Page 0: A, B, C (A, C seen), D (seen); page 1: F (unseen), G (seen); page 2: none; page 3: H (seen), I (with
  // nothing seen); page 9: Z (seen, ignored).
  void SampleTable() {
    Table(Entry(0, "abc", 3, 10) + Entry(0, "d", 1, 20) + Entry(1, "f", 1, 30) + Entry(1, "g", 1, 40) +
              Entry(3, "h", 1, 50) + Entry(3, "i", 2, 60) + Entry(9, "z", 1, 90),
          {"abc0.bmp", "abc2.bmp", "d0.bmp", "g0.bmp", "h0.bmp", "z0.bmp"});
  }
  // A click on a bar button, then the frames it takes to come up by itself.
  void ClickAndRelease(int button) {
    Click(scene->GetButton(button));
    for (int i = 0; i < 8; ++i) Frame();
  }
  std::string Where() const {
    return std::to_string(position.page) + "/" + std::to_string(position.entry) + "/" +
           std::to_string(scene->GetPictureIndex());
  }
  std::unique_ptr<CInnerCgViewScene> scene;
};

TEST_F(ViewerScreen, StepsGoThroughTheSeenPicturesOnly) {
  SampleTable();
  enum Action { kButton0, kButton1, kButton3, kClick, kWheelUp, kWheelDown };
  struct Case {
    int page, entry;
    std::vector<Action> actions;
    std::vector<std::string> expected;  // after each action
  };
  const Case cases[] = {
      // Within the entry: A -> C -> A, and back from A to C.
      {0, 0, {kButton1, kButton1, kButton0}, {"0/0/2", "0/0/0", "0/0/2"}},
      // The next entry: A -> D; from D on to page 1's G (F unseen).
      {0, 0, {kButton3, kButton3}, {"0/1/0", "1/1/0"}},
      // The last seen picture of the last page: a click goes round to page 0's first.
      {3, 0, {kClick}, {"0/0/0"}},
      // The wheel back from the first goes round to the last page's last; back again skips the empty page 2.
      {0, 0, {kWheelDown, kWheelDown, kWheelUp}, {"3/0/0", "1/1/0", "3/0/0"}},
      // Opened on an entry with nothing seen: the next seen picture (page 3's I has none: round to A).
      {3, 1, {}, {}},
      {1, 0, {}, {}},
  };
  const std::vector<std::string> opened = {"0/0/0", "0/0/0", "3/0/0", "0/0/0", "0/0/0", "1/1/0"};
  for (std::size_t c = 0; c < std::size(cases); ++c) {
    const Case& k = cases[c];
    Make(k.page, k.entry);
    EXPECT_EQ(Where(), opened[c]) << "case " << c;
    for (std::size_t i = 0; i < k.actions.size(); ++i) {
      switch (k.actions[i]) {
        case kButton0: ClickAndRelease(CInnerCgViewScene::kPrevious); break;
        case kButton1: ClickAndRelease(CInnerCgViewScene::kNext); break;
        case kButton3: ClickAndRelease(CInnerCgViewScene::kNextEntry); break;
        case kClick: ClickAt(640, 300); break;
        case kWheelUp: host.wheel = 1; Frame(); break;
        case kWheelDown: host.wheel = -1; Frame(); break;
      }
      EXPECT_EQ(Where(), k.expected[i]) << "case " << c << " action " << i;
    }
  }
  // Nothing seen at all: every step stays where it is, and the unseen picture (a file that loads) is not shown.
  WritePictures(data, {"n0.bmp fill w=8 h=8 colour=ff0000"});
  Table(Entry(0, "n", 2, 10) + Entry(2, "m", 1, 20), {});
  Make(0, 0);
  EXPECT_EQ(Where(), "0/0/0");
  for (int wheel : {1, -1}) {
    host.wheel = wheel;
    Frame();
  }
  ClickAt(640, 300);
  ClickAndRelease(CInnerCgViewScene::kNext);
  ClickAndRelease(CInnerCgViewScene::kPrevious);
  ClickAndRelease(CInnerCgViewScene::kNextEntry);
  EXPECT_EQ(Where(), "0/0/0");
  EXPECT_FALSE(scene->HasPicture());
}

TEST_F(ViewerScreen, TheSlideshowStepsEveryThreeHundredFramesUntilItsButtonIsReleased) {
  SampleTable();
  Make(0, 0);
  Click(scene->GetButton(CInnerCgViewScene::kSlideshow));
  ASSERT_TRUE(scene->IsSlideshow());
  // The click's release frame counted one.
  for (int i = 2; i < 300; ++i) Frame();
  EXPECT_EQ(Where(), "0/0/0") << "299 frames still wait";
  Frame();
  EXPECT_EQ(Where(), "0/0/2");
  // A click restarts the count.
  for (int i = 0; i < 100; ++i) Frame();
  ClickAt(640, 300);
  EXPECT_EQ(Where(), "0/1/0");
  for (int i = 3; i < 300; ++i) Frame();  // the click's two frames counted
  EXPECT_EQ(Where(), "0/1/0");
  Frame();
  EXPECT_EQ(Where(), "1/1/0");
  // Released: off, with the cancel sound.
  host.sounds.clear();
  Click(scene->GetButton(CInnerCgViewScene::kSlideshow));
  EXPECT_FALSE(scene->IsSlideshow());
  EXPECT_NE(std::find(host.sounds.begin(), host.sounds.end(), IWidgetHost::kCancelSound), host.sounds.end());
  for (int i = 0; i < 320; ++i) Frame();
  EXPECT_EQ(Where(), "1/1/0");
}

TEST_F(ViewerScreen, TheBarHidesInFifteenFramesCancelShowsItAndASecondCancelReturns) {
  SampleTable();
  host.settings[Setting::kReplayGalleryEntry] = 101;
  Make(0, 0);
  // With the bar shown a click at 608 or below steps nothing; above it steps.
  ClickAt(640, 650);
  EXPECT_EQ(Where(), "0/0/0");
  ClickAt(640, 600);
  EXPECT_EQ(Where(), "0/0/2");
  Click(scene->GetButton(CInnerCgViewScene::kHide));
  EXPECT_EQ(scene->GetBarState(), CInnerCgViewScene::kBarHiding);
  for (int i = 2; i < 15; ++i) Frame();  // the release frame was the first
  EXPECT_EQ(scene->GetBarState(), CInnerCgViewScene::kBarHiding);
  Frame();
  EXPECT_EQ(scene->GetBarState(), CInnerCgViewScene::kBarHidden);
  EXPECT_FALSE(scene->GetButton(CInnerCgViewScene::kHide).IsPush());
  // Hidden: the bar's area steps too, and its buttons take nothing.
  ClickAt(640, 650);
  EXPECT_EQ(Where(), "0/1/0");
  Click(scene->GetButton(CInnerCgViewScene::kBack));
  EXPECT_TRUE(host.Commands().empty());
  Frame({CApp::kKeyCancel});
  EXPECT_EQ(scene->GetBarState(), CInnerCgViewScene::kBarShown);
  EXPECT_TRUE(host.Commands().empty());
  Frame({CApp::kKeyCancel});
  EXPECT_EQ(host.Commands(), std::vector<std::string>{"return"});
  EXPECT_EQ(host.settings[Setting::kReplayGalleryEntry], 1);
  // Gone: the gallery's flag is cleared.
  scene.reset();
  EXPECT_FALSE(position.returned);
}

TEST_F(ViewerScreen, APictureWiderThanTheScreenPansWithThePointer) {
  Table(Entry(0, "x", 1, 10) + "#p,0,t.bmp,,,\n0,11,cg\\ev_006_001_000_000_0.bmp,\n##\n",
        {"cg\\ev_006_001_000_000_0.bmp"});
  Make(0, 1);
  ASSERT_TRUE(scene->HasPicture());
  struct Pan {
    int x, y;
    float left;
  };
  // The pointer across the screen: 0 to 320 pixels; outside the screen the last place holds.
  for (const Pan& p : {Pan{0, 100, 0.0f}, Pan{640, 100, -160.0f}, Pan{1280, 100, -320.0f}, Pan{2000, 100, -320.0f},
                       Pan{320, 100, -80.0f}, Pan{900, -5, -80.0f}}) {
    host.pointer = POINT{p.x, p.y};
    const auto screen = Drawn([&] { scene->Draw(); });
    EXPECT_FLOAT_EQ(scene->GetPictureX(), p.left) << p.x;
  }
  // Drawn where it says: the picture's right edge meets the screen's at the far right.
  host.pointer = POINT{1280, 100};
  const auto right = Drawn([&] { scene->Draw(); });
  host.pointer = POINT{0, 100};
  const auto left = Drawn([&] { scene->Draw(); });
  // The picture's name in its bottom left corner shows only without panning.
  int differing = 0;
  for (int y = 680; y < 720; ++y)
    for (int x = 0; x < 240; ++x) differing += At(right, x, y) != At(left, x, y) ? 1 : 0;
  EXPECT_GT(differing, 20);
}

class ViewerFourThree : public ViewerScreen {
 protected:
  void SetUp() override {
    SetUpScreen(800, 600);
    host.settings[Setting::kAltMessageLayout] = 1;
  }
};

TEST_F(ViewerFourThree, TheBarSitsBelowThePictureAndCannotBeHidden) {
  SampleTable();
  Make(0, 0);
  EXPECT_TRUE(scene->GetButton(CInnerCgViewScene::kHide).IsDisable());
  // The picture's whole height steps (720 x 0.625 = 450); the bar lies below it.
  ClickAt(400, 440);
  EXPECT_EQ(Where(), "0/0/2");
  EXPECT_GT(scene->GetButton(CInnerCgViewScene::kBack).GetPos().y, 450);
  Click(scene->GetButton(CInnerCgViewScene::kHide));
  EXPECT_EQ(scene->GetBarState(), CInnerCgViewScene::kBarShown);
}

// At 800 x 600 (s = 0.625) the side menu bar's pictures lie where their clicks land.
class GalleryEightHundred : public GalleryScreen {
 protected:
  void SetUp() override { SetUpScreen(800, 600); }
};

TEST_F(GalleryEightHundred, TheMenuBarIsDrawnWhereItTakesItsClicks) {
  SampleTable();
  ExpectMenuBarWhereItClicks(data, 800, 600, [&] {
    Make();
    for (int i = 0; i < 60; ++i) Frame();
    return ShootMenuBar(scene->GetMenuBar(), Drawn([&] { scene->Draw(); }));
  });
}

}  // namespace
