// The trial selection on the software device over the sample's placeholder pictures, driven through the menu
// screens' kit: the hover rules with the panel's slide counter, what item 3 and item 4 show, the commands of the
// cancel key, the top buttons and the items, the return from the configuration screen, pixel probes at
// 1280 x 720 and 800 x 600 with a window change after them, and pictures that cannot be loaded.
#include "game/scene/trial_selection_scene.h"

#include "menu_screen_kit.h"

#include "game/app/app.h"
#include "game/story/story_slots.h"
#include "support/debug_capture.h"
#include "talk/record/setting_index.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {

using namespace orvane_test::menus;
namespace Setting = VaduZiriZOV4er::GameLibrary::Setting;
using Scene = CTrialSelectionScene;

constexpr std::uint32_t kFrameColour = 0xc8a040, kTopColour = 0x34508c, kTrialPanelColour = 0x0c1222;

// The screen's own pictures of the sample list (the digits and the panel come with the widgets' pictures); every
// one of them must be listed.
const std::vector<std::string>& TrialPictureLines() {
  static const std::vector<std::string> lines = [] {
    std::set<std::string> wanted = {"obj\\f000_000.bmp", "obj\\e100_002.bmp", "obj\\f100_001.bmp", "obj\\f102_000.bmp",
                                    "obj\\f104_000.bmp", "obj\\f101_001.bmp", "obj\\f103_000.bmp"};
    for (const Scene::Item& item : Scene::kItems) {
      wanted.insert(item.thumbnail);
      for (int c = 0; c < item.characterCount; ++c) {
        wanted.insert(item.characters[c].sprite);
        wanted.insert(item.characters[c].shadow);
      }
    }
    std::vector<std::string> out;
    std::ifstream list(fs::path(ORVANE_TEST_SOURCE_DIR) / ".." / "data" / "placeholder.txt");
    for (std::string line; std::getline(list, line);) {
      std::istringstream words(line);
      std::string file;
      words >> file;
      if (wanted.erase(file) != 0) out.push_back(line);
    }
    for (const std::string& missing : wanted) ADD_FAILURE() << "not in data/placeholder.txt: " << missing;
    return out;
  }();
  return lines;
}

// The sample's picture of the list line for the file, drawn as the placeholder tool draws it.
VaduZiriZOV4er::Tools::PlaceholderPicture SamplePicture(const std::string& file) {
  VaduZiriZOV4er::Tools::PlaceholderPicture picture;
  std::ifstream list(fs::path(ORVANE_TEST_SOURCE_DIR) / ".." / "data" / "placeholder.txt");
  for (std::string line; std::getline(list, line);) {
    if (line.rfind(file + " ", 0) != 0) continue;
    std::string error;
    EXPECT_TRUE(VaduZiriZOV4er::Tools::DrawPlaceholder(line, &picture, &error)) << error;
  }
  return picture;
}

class TrialScreen : public WidgetScreen {
 protected:
  void SetUp() override { SetUpAt(1280, 720); }
  void SetUpAt(int width, int height) {
    SetUpScreen(width, height);
    WritePictures(data, TrialPictureLines());
  }
  void Make() {
    scene = std::make_unique<Scene>();
    scene->SetHosts(&host, &menu);
    scene->Initialize();
  }
  void Frame(std::vector<int> keys = {}) {
    host.Input(false, host.pointer.x, host.pointer.y, std::move(keys));
    scene->Update();
  }
  static POINT Centre(VaduZiriZOV4er::GameBase::IButton& button) {
    const RECT r = button.GetIntersectRect();
    return POINT{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
  }
  // The pointer onto the button for a frame.
  void Point(VaduZiriZOV4er::GameBase::IButton& button) {
    const POINT c = Centre(button);
    host.Input(false, c.x, c.y);
    scene->Update();
  }
  // A click on the button where the pointer already is: pushed in one frame, released in the next.
  void Click(VaduZiriZOV4er::GameBase::IButton& button) {
    Point(button);
    const POINT c = Centre(button);
    host.Input(true, c.x, c.y, {CApp::kKeyDecide});
    scene->Update();
    Frame();
  }
  // The pointer over the item until its panel stands in place.
  void ShowSettled(int item) {
    Point(scene->GetItemButton(item));
    for (int i = 0; i < 80 && (scene->IsSwitching() || scene->GetShownItem() != item); ++i) Frame();
    ASSERT_EQ(scene->GetShownItem(), item);
    ASSERT_FALSE(scene->IsSwitching());
  }
  // Whether the screen shows cell col of a sheet of cols x 1 cells at (x, y) unscaled: nearly every opaque pixel
  // of the cell that falls on the screen, starting from cell column skip.
  bool ShowsCell(const std::vector<std::uint32_t>& screen, const std::string& sheet, int cols, int col, int x, int y,
                 int skip = 0, int columns = -1) {
    const VaduZiriZOV4er::Tools::PlaceholderPicture picture = SamplePicture(sheet);
    const int cw = picture.width / cols;
    const int end = columns < 0 ? cw : std::min(cw, skip + columns);
    int same = 0, all = 0;
    for (int v = 0; v < picture.height; ++v)
      for (int u = skip; u < end; ++u) {
        const int sx = x + u - skip, sy = y + v;
        if (sx < 0 || sy < 0 || sx >= windowWidth_ || sy >= windowHeight_) continue;
        const std::uint32_t p = picture.argb[static_cast<std::size_t>(v * picture.width + col * cw + u)];
        if ((p >> 24) != 0xFF) continue;
        ++all;
        same += At(screen, sx, sy) == (p & 0xFFFFFF) ? 1 : 0;
      }
    return all > 0 && same * 100 >= all * 98;
  }
  // Pixels of the rectangle [x0, x1) x [y0, y1) that differ between the two screens.
  int Changed(const std::vector<std::uint32_t>& a, const std::vector<std::uint32_t>& b, int x0, int x1, int y0, int y1) {
    int n = 0;
    for (int y = y0; y < y1; ++y)
      for (int x = x0; x < x1; ++x) n += At(a, x, y) != At(b, x, y) ? 1 : 0;
    return n;
  }

  FakeMenuHost menu;
  std::unique_ptr<Scene> scene;
};

// One step of the hover table: an item hovered (or -1), then frames of the slide; what stands afterwards. The slide
// value: -1 unchecked, -2 unchanged by the step.
struct HoverStep {
  const char* what;
  int hover;
  int frames;
  int shown, pending, phase, slide;
};

TEST_F(TrialScreen, TheHoverTableWithTheSlideCounter) {
  Make();
  EXPECT_EQ(scene->GetShownItem(), -1);
  const HoverStep steps[] = {
      {"the first hover shows item 0 at once with the panel out", 0, 0, 0, -1, Scene::kSlidingIn, 10000},
      {"fifteen steps bring it in", -1, 15, 0, -1, Scene::kSlidingIn, 0},
      {"and the switch ends", -1, 1, 0, -1, Scene::kIdle, 0},
      {"the shown item hovered again changes nothing", 0, 0, 0, -1, Scene::kIdle, 0},
      {"another item: the panel goes out first", 1, 0, 0, 1, Scene::kSlidingOut, 0},
      {"out after fifteen steps", -1, 15, 0, 1, Scene::kSlidingOut, 10000},
      {"then the new item comes in", -1, 1, 1, -1, Scene::kSlidingIn, -1},
      {"part of the way in", -1, 6, 1, -1, Scene::kSlidingIn, -1},
      {"a hover while it slides in sends it out from where it stands", 2, 0, 1, 2, Scene::kSlidingOut, -2},
      {"part of the way out", -1, 4, 1, 2, Scene::kSlidingOut, -1},
      {"a hover while it slides out restarts the slide-out from where it stands", 3, 0, 1, 3, Scene::kSlidingOut, -2},
      {"two steps", -1, 2, 1, 3, Scene::kSlidingOut, -1},
      {"the shown item hovered: nothing", 1, 0, 1, 3, Scene::kSlidingOut, -2},
      {"the pending item hovered: nothing", 3, 0, 1, 3, Scene::kSlidingOut, -2},
      {"out thirteen steps later: fifteen after the restart", -1, 13, 1, 3, Scene::kSlidingOut, 10000},
      {"the last hovered item comes in", -1, 15, 3, -1, Scene::kSlidingIn, 0},
      {"in place", -1, 1, 3, -1, Scene::kIdle, 0},
  };
  std::vector<int> firstSlideIn;
  for (const HoverStep& step : steps) {
    SCOPED_TRACE(step.what);
    const int before = scene->GetSlide();
    if (step.hover >= 0) scene->HoverItem(step.hover);
    for (int i = 0; i < step.frames; ++i) {
      scene->UpdateSlide();
      if (firstSlideIn.size() < 15) firstSlideIn.push_back(scene->GetSlide());
    }
    EXPECT_EQ(scene->GetShownItem(), step.shown);
    EXPECT_EQ(scene->GetPendingItem(), step.pending);
    EXPECT_EQ(scene->GetPhase(), step.phase);
    EXPECT_EQ(scene->IsSwitching(), step.phase != Scene::kIdle);
    if (step.slide >= 0) {
      EXPECT_EQ(scene->GetSlide(), step.slide);
    } else if (step.slide == -2) {
      EXPECT_EQ(scene->GetSlide(), before);
    }
  }
  // The first slide-in is eased: always falling, and not along a straight line.
  ASSERT_EQ(firstSlideIn.size(), 15u);
  for (std::size_t i = 1; i < firstSlideIn.size(); ++i) EXPECT_LT(firstSlideIn[i], firstSlideIn[i - 1]) << i;
  EXPECT_GT(std::abs(firstSlideIn[0] - 10000 * 14 / 15), 100);
}

TEST_F(TrialScreen, ItemThreeShowsThreeCharactersAndThreeLabelsAndItemFourOnlyItsDescription) {
  Make();
  const auto empty = Drawn([&] { scene->Draw(); });
  // The pointer over item 3: the cursor sound as it enters, the panel slides in from the next frame.
  Point(scene->GetItemButton(3));
  EXPECT_EQ(host.sounds, std::vector<IWidgetHost::Sound>{IWidgetHost::kCursorSound});
  EXPECT_EQ(scene->GetShownItem(), -1);
  Frame();
  EXPECT_EQ(scene->GetShownItem(), 3);
  // At the start of the slide the panel is 800 pixels to the right and the description 400 to the left, both
  // off the screen.
  auto screen = Drawn([&] { scene->Draw(); });
  EXPECT_FALSE(ShowsCell(screen, "obj\\f103_000.bmp", 5, 3, 0, 656));
  EXPECT_FALSE(ShowsCell(screen, "obj\\f101_001.bmp", 6, 5, 1019, 632));
  ShowSettled(3);
  EXPECT_EQ(scene->GetLoadedCharacterCount(), 3);
  screen = Drawn([&] { scene->Draw(); });
  Keep(screen, "trial-item3");
  EXPECT_TRUE(ShowsCell(screen, "obj\\f103_000.bmp", 5, 3, 0, 656));
  EXPECT_TRUE(ShowsCell(screen, "obj\\f101_001.bmp", 6, 3, 1019, 559));
  EXPECT_TRUE(ShowsCell(screen, "obj\\f101_001.bmp", 6, 4, 1019, 486));
  EXPECT_TRUE(ShowsCell(screen, "obj\\f101_001.bmp", 6, 5, 1019, 632));
  // The characters and their shadows stand over the backdrop, the leftmost one (at x 510) beside the others.
  EXPECT_GT(Changed(empty, screen, 510, 816, 0, 600), 20000);
  // Item 4: its description only; the characters and labels go.
  ShowSettled(4);
  EXPECT_EQ(scene->GetLoadedCharacterCount(), 0);
  screen = Drawn([&] { scene->Draw(); });
  EXPECT_TRUE(ShowsCell(screen, "obj\\f103_000.bmp", 5, 4, 0, 656));
  for (int cell = 0; cell < 6; ++cell)
    for (int y : {486, 559, 632}) EXPECT_FALSE(ShowsCell(screen, "obj\\f101_001.bmp", 6, cell, 1019, y)) << cell;
  EXPECT_EQ(Changed(empty, screen, 800, 1280, 0, 480), 0);
}

// One row: the caller state before, what is clicked, what the screen posts and leaves.
struct CommandCase {
  const char* name;
  int callState;
  enum Action { kCancelKey, kTitleButton, kConfigButton, kItem, kItemTap } action;
  int item;
  std::vector<std::string> commands;
  IWidgetHost::Sound sound;
  int callStateAfter;
  int global202;  // -1: not written
};

TEST_F(TrialScreen, CancelTheTopButtonsAndTheItemsPostTheirCommands) {
  const CommandCase cases[] = {
      {"cancel from the title's menu", 1, CommandCase::kCancelKey, 0, {"jump 6 1 30"}, IWidgetHost::kCancelSound, 3, -1},
      {"cancel from the title's extra menu", 2, CommandCase::kCancelKey, 0, {"jump 6 1 30"}, IWidgetHost::kCancelSound, 4, -1},
      {"back button", 0, CommandCase::kTitleButton, 0, {"jump 6 1 30"}, IWidgetHost::kCancelSound, 0, -1},
      {"back button, a story's call state stays", 5, CommandCase::kTitleButton, 0, {"jump 6 1 30"}, IWidgetHost::kCancelSound, 5, -1},
      {"settings", 1, CommandCase::kConfigButton, 0, {"call 13 30"}, IWidgetHost::kDecideSound, 1, -1},
      {"item 0", 0, CommandCase::kItem, 0, {"jump 25 1 60"}, IWidgetHost::kDecideSound, 0, 0},
      {"item 2", 0, CommandCase::kItem, 2, {"jump 25 1 60"}, IWidgetHost::kDecideSound, 0, 2},
      {"item 4", 0, CommandCase::kItem, 4, {"jump 25 1 60"}, IWidgetHost::kDecideSound, 0, 4},
      // Reached and pushed in one frame (a touch screen's tap): chosen all the same.
      {"item 1 tapped", 0, CommandCase::kItemTap, 1, {"jump 25 1 60"}, IWidgetHost::kDecideSound, 0, 1},
  };
  for (const CommandCase& c : cases) {
    SCOPED_TRACE(c.name);
    host.log.clear();
    host.sounds.clear();
    host.changing = false;
    host.settings[Setting::kMenuCallState] = c.callState;
    menu.globals.clear();
    Make();
    switch (c.action) {
      case CommandCase::kCancelKey: Frame({CApp::kKeyCancel}); break;
      case CommandCase::kTitleButton: Click(scene->GetTopButton(Scene::kTitleButton)); break;
      case CommandCase::kConfigButton: Click(scene->GetTopButton(Scene::kConfigButton)); break;
      case CommandCase::kItem: Click(scene->GetItemButton(c.item)); break;
      case CommandCase::kItemTap: {
        const POINT p = Centre(scene->GetItemButton(c.item));
        host.Input(true, p.x, p.y, {CApp::kKeyDecide});
        scene->Update();
        break;
      }
    }
    EXPECT_EQ(host.Commands(), c.commands);
    ASSERT_FALSE(host.sounds.empty());
    EXPECT_EQ(host.sounds.back(), c.sound);
    EXPECT_EQ(std::count(host.sounds.begin(), host.sounds.end(), c.sound), 1);
    EXPECT_EQ(host.settings[Setting::kMenuCallState], c.callStateAfter);
    if (c.global202 >= 0) {
      EXPECT_EQ(menu.GetGlobal(Story::GI_START_STEP), c.global202);
    } else {
      EXPECT_EQ(menu.globals.count(Story::GI_START_STEP), 0u);
    }
    // While the scenes change nothing more reacts.
    Frame({CApp::kKeyCancel});
    EXPECT_EQ(host.Commands(), c.commands);
  }
}

TEST_F(TrialScreen, BackFromTheSettingsScreenTheSelectionIsAsItWas) {
  Make();
  ShowSettled(1);
  Click(scene->GetTopButton(Scene::kConfigButton));
  ASSERT_EQ(host.Commands(), std::vector<std::string>{"call 13 30"});
  // Below the settings screen the selection gets no frames; back on top, the button comes up by itself.
  host.changing = false;
  host.Input(false, kAway, kAway);
  for (int i = 0; i < 60; ++i) Frame();
  EXPECT_FALSE(scene->GetTopButton(Scene::kConfigButton).IsPush());
  EXPECT_EQ(scene->GetShownItem(), 1);
  EXPECT_FALSE(scene->IsSwitching());
  EXPECT_EQ(scene->GetLoadedCharacterCount(), 1);
  EXPECT_EQ(host.Commands(), std::vector<std::string>{"call 13 30"});
  // It works as before.
  Click(scene->GetTopButton(Scene::kConfigButton));
  EXPECT_EQ(host.Commands().size(), 2u);
}

TEST_F(TrialScreen, MissingPicturesAreLoggedOnceEachAndTheItemsStillWork) {
  Remove("f102_000.bmp");                          // the item frames
  fs::remove(data / "obj" / "small" / "cg" / "cg_013_001_000_000_001.bmp");  // item 3's thumbnail
  fs::remove(data / "sc" / "sc_012_000_000_000_000.bmp");                      // one of item 3's characters
  orvane_test::DebugCapture capture;
  Make();
  // Each file is named by one line (the picture reader's, which says why), however often it is asked for.
  auto ours = [&] {
    int n = 0;
    for (const char* file : {"f102_000.bmp", "cg_013_001_000_000_001.bmp", "sc_012_000_000_000_000.bmp"}) {
      EXPECT_LE(capture.Holding(file), 1) << file;
      n += capture.Holding(file);
    }
    return n;
  };
  EXPECT_EQ(ours(), 2);
  // The items keep their places and hit rectangles; item 3 hovers and shows what it has.
  EXPECT_EQ(scene->GetItemButton(3).GetIntersectRect(), LayoutRect(48, 334, 244, 156, 1280));
  ShowSettled(3);
  EXPECT_EQ(scene->GetLoadedCharacterCount(), 2);
  EXPECT_EQ(ours(), 3);
  const auto screen = Drawn([&] { scene->Draw(); });
  EXPECT_TRUE(ShowsCell(screen, "obj\\f101_001.bmp", 6, 4, 1019, 486));
  Click(scene->GetItemButton(3));
  EXPECT_EQ(host.Commands(), std::vector<std::string>{"jump 25 1 60"});
  EXPECT_EQ(menu.GetGlobal(Story::GI_START_STEP), 3);
}

// Probes at two window sizes: the thumbnails and the numbers at their scaled places, the buttons' hit rectangles
// on their scaled cells, on 4:3 the panel below layout row 720; then a window change to 1024 x 768.
class TrialScreenSizes : public TrialScreen, public ::testing::WithParamInterface<std::pair<int, int>> {
 protected:
  void SetUp() override { SetUpAt(GetParam().first, GetParam().second); }
};

TEST_P(TrialScreenSizes, ThumbnailsNumbersAndButtonsAtTheirScaledPlaces) {
  const int width = GetParam().first, height = GetParam().second;
  const float s = static_cast<float>(width) / 1280.0f;
  const bool fourThree = width * 3 == height * 4;
  host.settings[Setting::kAltMessageLayout] = fourThree ? 1 : 0;
  Make();
  for (int i = 0; i < Scene::kItemCount; ++i)
    EXPECT_EQ(scene->GetItemButton(i).GetIntersectRect(), LayoutRect(48 + 254 * (i % 3), 168 + 166 * (i / 3), 244, 156, width))
        << i;
  for (int i = 0; i < Scene::kTopCount; ++i)
    EXPECT_EQ(scene->GetTopButton(i).GetIntersectRect(), LayoutRect(568 + 114 * i, 39, 110, 40, width)) << i;
  const auto screen = Drawn([&] { scene->Draw(); });
  Keep(screen, "trial-" + std::to_string(width));
  // The thumbnails: near its top right corner each shows its own picture (a sky, the last one its face); the
  // frames' rim and the top buttons in their normal looks.
  auto near = [](std::uint32_t a, std::uint32_t b) {
    for (int shift : {16, 8, 0})
      if (std::abs(static_cast<int>((a >> shift) & 0xFF) - static_cast<int>((b >> shift) & 0xFF)) > 8) return false;
    return true;
  };
  for (int i = 0; i < Scene::kItemCount; ++i) {
    const int x = 50 + 254 * (i % 3), y = 170 + 166 * (i / 3);
    const VaduZiriZOV4er::Tools::PlaceholderPicture thumbnail = SamplePicture(Scene::kItems[i].thumbnail);
    const std::uint32_t sky = thumbnail.argb[static_cast<std::size_t>(16 * thumbnail.width + 220)] & 0xFFFFFF;
    EXPECT_TRUE(near(At(screen, LayoutPixels(x + 220, s), LayoutPixels(y + 16, s)), sky)) << i;
    EXPECT_FALSE(near(At(screen, LayoutPixels(x - 30, s), LayoutPixels(y + 16, s)), sky)) << i;
    const RECT frame = scene->GetItemButton(i).GetIntersectRect();
    EXPECT_EQ(At(screen, frame.left + LayoutPixels(3, s), (frame.top + frame.bottom) / 2), LookShade(kFrameColour, 0)) << i;
  }
  for (int i = 0; i < Scene::kTopCount; ++i) {
    const RECT top = scene->GetTopButton(i).GetIntersectRect();
    EXPECT_EQ(At(screen, top.left + 3, top.top + 3), LookShade(kTopColour, 0)) << i;
  }
  // The numbers 00 to 04: at full size each digit is the digit sheet's cell and the first digits are all alike;
  // at any size the second ones all differ.
  auto digit = [&](int item, int which) {
    std::vector<std::uint32_t> out;
    const int x = 69 + 254 * (item % 3) + 10 * which, y = 171 + 166 * (item / 3);
    for (int v = LayoutPixels(y, s); v < LayoutPixels(y + 16, s); ++v)
      for (int u = LayoutPixels(x, s); u < LayoutPixels(x + 10, s); ++u) out.push_back(At(screen, u, v));
    return out;
  };
  for (int i = 0; i < Scene::kItemCount; ++i) {
    // (At other sizes the items fall on different fractions of a pixel.)
    if (width == 1280) { EXPECT_EQ(digit(i, 0), digit(0, 0)) << i; }
    for (int j = 0; j < i; ++j) EXPECT_NE(digit(i, 1), digit(j, 1)) << i << " " << j;
    if (width == 1280) {
      // The second digit covers the first one's last column.
      EXPECT_TRUE(ShowsCell(screen, "obj\\e002_001.bmp", 10, 0, 69 + 254 * (i % 3), 171 + 166 * (i / 3), 0, 10)) << i;
      EXPECT_TRUE(ShowsCell(screen, "obj\\e002_001.bmp", 10, i, 79 + 254 * (i % 3), 171 + 166 * (i / 3))) << i;
    }
  }
  if (fourThree) {
    const int panelTop = LayoutPixels(720, s);
    EXPECT_EQ(At(screen, 5, panelTop + 3), kTrialPanelColour);
    EXPECT_NE(At(screen, 5, panelTop - 3), kTrialPanelColour);
  }
  // A window change to 1024 x 768 with item 2 shown: the screen loads again with no item shown and the hit
  // rectangles of the new scale.
  ShowSettled(2);
  scene->BeforeChangeWindow();
  EXPECT_EQ(scene->GetLoadedCharacterCount(), 0);
  host.width = 1024;
  host.settings[Setting::kAltMessageLayout] = 1;
  scene->AfterChangeWindow();
  EXPECT_EQ(scene->GetShownItem(), -1);
  EXPECT_EQ(scene->GetPendingItem(), -1);
  EXPECT_FALSE(scene->IsSwitching());
  EXPECT_EQ(scene->GetSlide(), 0);
  for (int i = 0; i < Scene::kItemCount; ++i)
    EXPECT_EQ(scene->GetItemButton(i).GetIntersectRect(), LayoutRect(48 + 254 * (i % 3), 168 + 166 * (i / 3), 244, 156, 1024))
        << i;
  EXPECT_EQ(scene->GetTopButton(1).GetIntersectRect(), LayoutRect(682, 39, 110, 40, 1024));
  // It hovers again from there.
  ShowSettled(0);
}

INSTANTIATE_TEST_SUITE_P(Sizes, TrialScreenSizes, ::testing::Values(std::make_pair(1280, 720), std::make_pair(800, 600)));

}  // namespace
