// The settings screen on the software device over the sample's placeholder pictures, driven through the menu
// screens' kit with a settings record of the test's own: the pages' cross-fade by tabs and arrows, leaving, the
// display page's buttons over the settings and the desktop's globals, the size preview, undo and defaults across
// a rebuild of the window change, the listeners kept, a refused size, a missing picture and the message sliders.
#include "game/scene/config_pages.h"
#include "game/scene/config_scene.h"

#include "menu_screen_kit.h"

#include "game/app/app.h"
#include "support/debug_capture.h"
#include "talk/image/cg_image_manager.h"
#include "talk/record/setting_index.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

namespace {

using namespace orvane_test::menus;
namespace GameLibrary = VaduZiriZOV4er::GameLibrary;
namespace Setting = GameLibrary::Setting;
using VaduZiriZOV4er::GameBase::CButton;

class FakeConfigHost : public IConfigHost {
 public:
  // A record made in the current folder (where it looks for the content packs).
  void MakeRecord() { owned = std::make_unique<GameLibrary::CConfigData>(); }
  GameLibrary::CConfigData& Record() override { return *owned; }
  void RequestWindowType(int type) override { requested = type; }
  bool IsFullScreen() override { return Record().GetSetting(Setting::kScreenMode) != 0; }
  int GetShownWindowType() override { return shown >= -1 ? shown : Record().GetSetting(Setting::kWindowType); }
  bool IsDecideHeld() override { return held; }
  void BindDecideKeys(bool swapped) override { bindings.push_back(swapped); }
  void LockInputFrames(int frames) override { locks.push_back(frames); }
  bool IsMusicPlaying() override { return music; }
  void RestartMusic() override {
    music = true;
    ++restarts;
  }
  GameLibrary::CTalkCgImageManager* TalkPictures() override { return pictures; }
  void ShowTalkPictures() override { ++shows; }

  std::unique_ptr<GameLibrary::CConfigData> owned;
  GameLibrary::CTalkCgImageManager* pictures = nullptr;
  int shows = 0;
  int requested = -100;
  int shown = -2;  // below -1: the stored type
  bool held = false;
  bool music = false;
  int restarts = 0;
  std::vector<bool> bindings;
  std::vector<int> locks;
};

// The widgets' host over the settings record of the screen's host.
class RecordHost : public FakeHost {
 public:
  explicit RecordHost(FakeConfigHost* config) : config_(config) {}
  int GetSetting(int index) override { return config_->Record().GetSetting(index); }
  void SetSetting(int index, int value) override {
    config_->Record().SetSetting(index, value);
    FakeHost::SetSetting(index, value);
  }

 private:
  FakeConfigHost* config_;
};

// Counts the record's notifications.
struct Counter : GameLibrary::INotifyUpdateConfig {
  int count = 0;
  void NotifyUpdateConfig(GameLibrary::CConfigData*) override { ++count; }
};

class ConfigScreen : public WidgetScreen {
 protected:
  void SetUp() override {
    SetUpScreen(1280, 720);
    FreshRecord();
  }
  // A record made in the data folder: defaults, a 1280 x 720 window, full screen at every size.
  void FreshRecord() {
    config.MakeRecord();
    GameLibrary::CConfigData& r = config.Record();
    r.SetDefaults();
    r.SetSetting(Setting::kWindowType, 0);
    r.SetSetting(Setting::kWindowType2, 0);
    r.SetSetting(Setting::kScreenMode, 0);
    for (int k = 0; k < 6; ++k) r.SetGlobal(30 + k, 1);
    widgets.width = 1280;
  }
  void Make() {
    scene = std::make_unique<CConfigScene>();
    scene->SetHosts(&widgets, &config);
    scene->Initialize();
  }
  void Frame(std::vector<int> keys = {}) {
    widgets.Input(false, widgets.pointer.x, widgets.pointer.y, std::move(keys));
    scene->Update();
  }
  void Hover(CButton& button) {
    const RECT r = button.GetIntersectRect();
    widgets.Input(false, (r.left + r.right) / 2, (r.top + r.bottom) / 2);
    scene->Update();
  }
  void Click(CButton& button) {
    const RECT r = button.GetIntersectRect();
    widgets.Input(true, (r.left + r.right) / 2, (r.top + r.bottom) / 2, {CApp::kKeyDecide});
    scene->Update();
    widgets.Input(false, kAway, kAway);
    scene->Update();
  }
  CConfigPage_Display& Display() { return *static_cast<CConfigPage_Display*>(scene->GetPage(0)); }
  int Opacity(int page) { return scene->GetPage(page)->m_Fade.GetValue(); }
  int Get(int n) { return config.Record().GetSetting(n); }
  // The window change the application runs around a request.
  void Rebuild(bool stopsMusic = false) {
    scene->BeforeChangeWindow();
    EXPECT_FALSE(scene->IsLoaded());
    if (stopsMusic) config.music = false;
    config.Record().SetSetting(Setting::kWindowType, config.requested);
    scene->ChangeWindowFinished();
  }

  FakeConfigHost config;
  RecordHost widgets{&config};
  std::unique_ptr<CConfigScene> scene;
};

// Tabs and arrows cross-fade the pages over 20 steps, one page's opacity falling as the other's rises; input
// waits for the fade; previous from display shows sound and next from sound shows display; the shown tab does
// nothing.
TEST_F(ConfigScreen, TabsAndArrowsCrossFadeThePages) {
  Make();
  ASSERT_EQ(scene->GetPageIndex(), 0);
  EXPECT_EQ(Opacity(0), 100);
  EXPECT_TRUE(scene->GetTab(0).IsPush());
  // The shown tab is down and cannot be pushed again.
  Click(scene->GetTab(0));
  EXPECT_EQ(scene->GetNextPageIndex(), -1);
  Click(scene->GetTab(1));
  EXPECT_EQ(scene->GetNextPageIndex(), 1);
  EXPECT_FALSE(scene->GetTab(0).IsPush());
  EXPECT_TRUE(scene->GetTab(1).IsPush());
  int frames = 1;  // the release frame of the click stepped once
  int lastOut = Opacity(0), lastIn = Opacity(1);
  // A tab and an action button during the fade change nothing.
  Click(scene->GetTab(2));
  Click(scene->GetActionButton(CConfigScene::kUndo));
  frames += 4;
  EXPECT_EQ(scene->GetNextPageIndex(), 1);
  EXPECT_TRUE(config.locks.empty());
  while (scene->GetPageIndex() == 0 && frames < 40) {
    EXPECT_LE(Opacity(0), lastOut);
    EXPECT_GE(Opacity(1), lastIn);
    lastOut = Opacity(0);
    lastIn = Opacity(1);
    Frame();
    ++frames;
  }
  EXPECT_EQ(frames, 21);
  EXPECT_LT(lastOut, 100);
  EXPECT_GT(lastIn, 0);
  EXPECT_EQ(Opacity(0), 0);
  EXPECT_EQ(Opacity(1), 100);
  EXPECT_EQ(scene->GetPage(1)->m_State, CConfigPage_Base::kShown);
  EXPECT_EQ(scene->GetPage(0)->m_State, CConfigPage_Base::kHidden);

  // Arrows wrap: back to display, previous to sound, next to display.
  for (const auto& [arrow, expected] : std::vector<std::pair<int, int>>{{0, 0}, {0, 3}, {1, 0}}) {
    Click(scene->GetArrow(arrow));
    for (int i = 0; i < 25; ++i) Frame();
    EXPECT_EQ(scene->GetPageIndex(), expected);
    EXPECT_TRUE(scene->GetTab(expected).IsPush());
  }
}

// Cancel and back return to the caller with its state stepped, the settings as changed, the input locked after
// back; the destructor clears the page to come back to.
TEST_F(ConfigScreen, CancelAndBackLeaveWithTheSettingsKept) {
  for (const bool back : {false, true}) {
    SCOPED_TRACE(back);
    widgets.log.clear();
    widgets.changing = false;
    config.Record().SetSetting(Setting::kMenuCallState, 1);
    Make();
    Click(Display().GetButton(11));  // effects off
    ASSERT_EQ(Get(Setting::kEffects), 0);
    if (back)
      Click(scene->GetActionButton(CConfigScene::kBack));
    else
      Frame({CApp::kKeyCancel});
    EXPECT_EQ(widgets.Commands(), std::vector<std::string>{"return"});
    EXPECT_EQ(Get(Setting::kMenuCallState), 3);
    EXPECT_EQ(Get(Setting::kEffects), 0);
    EXPECT_EQ(config.locks.size(), back ? 1u : 0u);
    config.Record().SetGlobal(CConfigScene::kPageGlobal, 2);
    scene.reset();
    EXPECT_EQ(config.Record().GetGlobal(CConfigScene::kPageGlobal), 0);
    config.locks.clear();
    config.Record().SetSetting(Setting::kEffects, 1);
  }
}

// Buttons 0-17 over starting settings: the screen mode, the chosen type, its group and step, the request and the
// on/off settings.
TEST_F(ConfigScreen, DisplayButtonsWriteTheirSettings) {
  struct Case {
    int button, startType, startChosen, startMode;
    int mode, chosen, group, step, requested;
  };
  const Case cases[] = {
      // window: back to the chosen type, whatever the current one
      {0, 1, 11, 32, 0, 11, -1, 1, 11},
      // full screen 32, 16, 32 at the current type
      {1, 2, 11, 0, 32, 2, -1, 2, 2},
      {2, 10, 0, 0, 16, 10, -1, 0, 10},
      {3, 12, 0, 16, 32, 12, -1, 2, 12},
      // sizes in a window
      {4, 12, 12, 0, 0, 0, 0, 0, 0},
      {6, 0, 0, 0, 0, 2, 0, 2, 2},
      {7, 0, 0, 0, 0, 10, 1, 0, 10},
      {9, 0, 0, 0, 0, 12, 1, 2, 12},
      // a size in full screen keeps the depth
      {8, 0, 0, 16, 16, 11, 1, 1, 11},
      {5, 0, 0, 32, 32, 1, 0, 1, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.button);
    GameLibrary::CConfigData& r = config.Record();
    r.SetSetting(Setting::kWindowType, c.startType);
    r.SetSetting(Setting::kWindowType2, c.startChosen);
    r.SetSetting(Setting::kScreenMode, c.startMode);
    r.SetSetting(Setting::kAltMessageLayout, -1);
    config.requested = -100;
    Make();
    const int applies = widgets.applies;
    Click(Display().GetButton(c.button));
    EXPECT_EQ(Get(Setting::kScreenMode), c.mode);
    EXPECT_EQ(Get(Setting::kWindowType2), c.chosen);
    EXPECT_EQ(Get(Setting::kAltMessageLayout), c.group);
    EXPECT_EQ(Get(Setting::kWidthClass), c.step);
    EXPECT_EQ(config.requested, c.requested);
    EXPECT_EQ(widgets.applies, applies + 1);
    // Mode buttons show the new mode at once; a size shows when the window has changed.
    if (c.button <= 3) {
      EXPECT_TRUE(Display().GetButton(c.button).IsPush());
    }
    const int old = CConfigPage_Display::SizeIndexOf(c.startType);
    if (c.button > 3) {
      EXPECT_TRUE(Display().GetButton(4 + old).IsPush());
    }
    config.Record().SetSetting(Setting::kWindowType, config.requested);
    scene->SyncPages();
    EXPECT_TRUE(Display().GetButton(4 + CConfigPage_Display::SizeIndexOf(config.requested)).IsPush());
  }
  // The on/off pairs.
  const int pairs[4][2] = {{10, Setting::kEffects}, {12, Setting::kWait}, {14, Setting::kConfirm},
                           {16, Setting::kHelpCaptions}};
  Make();
  for (const auto& pair : pairs) {
    Click(Display().GetButton(pair[0] + 1));
    EXPECT_EQ(Get(pair[1]), 0);
    EXPECT_TRUE(Display().GetButton(pair[0]).IsPush() == false && Display().GetButton(pair[0] + 1).IsPush());
    Click(Display().GetButton(pair[0]));
    EXPECT_EQ(Get(pair[1]), 1);
  }
  // The start-up switch toggles setting 16.
  Click(Display().GetSwitch());
  EXPECT_EQ(Get(Setting::kSafeDisplay), 1);
  Click(Display().GetSwitch());
  EXPECT_EQ(Get(Setting::kSafeDisplay), 0);
}

// Globals 20-25 disable sizes that do not fit (never pushed, not even for the current type), globals 30-35 the
// full-screen buttons in a window at a size without full screen, and other such sizes in full screen.
TEST_F(ConfigScreen, DesktopGlobalsDisableButtons) {
  GameLibrary::CConfigData& r = config.Record();
  r.SetGlobal(20 + 0, 1);  // 1280 x 720 does not fit
  r.SetGlobal(20 + 4, 1);
  r.SetGlobal(30 + 0, 0);  // no full screen at 1280 x 720
  Make();
  for (int i : {4, 8, 1, 2, 3}) EXPECT_TRUE(Display().GetButton(i).IsDisable()) << i;
  EXPECT_FALSE(Display().GetButton(4).IsPush());
  for (int i : {0, 5, 6, 7, 9}) EXPECT_FALSE(Display().GetButton(i).IsDisable()) << i;
  scene->SyncPages();
  EXPECT_TRUE(Display().GetButton(4).IsDisable());
  Click(Display().GetButton(8));  // disabled: nothing
  EXPECT_EQ(config.requested, -100);

  // Full screen at 1024 x 576: sizes without full screen are disabled.
  r.SetGlobal(20 + 0, 0);
  r.SetGlobal(20 + 4, 0);
  r.SetGlobal(30 + 0, 1);
  r.SetGlobal(30 + 2, 0);
  r.SetSetting(Setting::kWindowType, 1);
  r.SetSetting(Setting::kScreenMode, 32);
  Make();
  EXPECT_TRUE(Display().GetButton(6).IsDisable());
  EXPECT_TRUE(Display().GetButton(5).IsPush() && Display().GetButton(3).IsPush() && Display().GetButton(1).IsPush());
  EXPECT_FALSE(Display().GetButton(0).IsPush());
}

// Hovering a size button shows the preview of that size, fading in by 10 a frame to 255 (26 frames); leaving all
// six fades it out.
TEST_F(ConfigScreen, PreviewFadesWhileASizeIsHovered) {
  Make();
  CConfigPage_Display& page = Display();
  int frames = 0;
  while (page.GetPreview().m_Alpha < 255 && frames < 40) {
    Hover(page.GetButton(9));
    ++frames;
    EXPECT_TRUE(page.IsPreviewVisible());
  }
  EXPECT_EQ(frames, 26);
  EXPECT_EQ(page.GetPreview().GetShownWidth(), 800);
  EXPECT_EQ(page.GetPreview().GetShownHeight(), 600);
  widgets.Input(false, 5, 5);
  scene->Update();
  EXPECT_FALSE(page.IsPreviewVisible());
  EXPECT_EQ(page.GetPreview().m_Alpha, 245);
}

// Undo after a size change requests the saved type and mode, puts the settings and the keys back and rebuilds on
// the page shown; defaults give the first start's type in a window with decide on Space; the music restarted by
// a rebuild marks 205 with 3; other listeners of the record stay through the rebuild.
TEST_F(ConfigScreen, UndoAndDefaultsAcrossARebuild) {
  GameLibrary::CConfigData& r = config.Record();
  r.SetSetting(Setting::kScreenMode, 32);
  r.SetGlobal(CConfigScene::kFirstWindowGlobal, 4);  // 1024 x 768
  Counter other;
  r.AddNotify(&other);
  config.music = true;
  Make();
  // A size, text speed and the key swap change; the window changes.
  Click(Display().GetButton(9));
  EXPECT_EQ(config.requested, 12);
  r.SetSetting(Setting::kTextSpeed, 90);
  r.SetSetting(Setting::kKeySwap, 1);
  Rebuild(true);  // the change stopped the music
  EXPECT_EQ(Get(Setting::kWindowChangeMark), CConfigScene::kMusicRestarted);
  EXPECT_EQ(config.restarts, 1);
  EXPECT_EQ(scene->GetPageIndex(), 0);
  EXPECT_TRUE(Display().GetButton(9).IsPush());
  // On the message page, undo.
  Click(scene->GetTab(1));
  for (int i = 0; i < 25; ++i) Frame();
  Click(scene->GetActionButton(CConfigScene::kUndo));
  EXPECT_EQ(config.requested, 0);
  EXPECT_EQ(scene->GetRestoreWindowCode(), 12);
  EXPECT_EQ(Get(Setting::kScreenMode), 32);
  EXPECT_EQ(Get(Setting::kWindowType), -1);
  EXPECT_EQ(Get(Setting::kTextSpeed), 50);
  EXPECT_EQ(Get(Setting::kKeySwap), 0);
  EXPECT_EQ(config.bindings, std::vector<bool>{false});
  EXPECT_EQ(config.locks.back(), 30);
  Rebuild();
  EXPECT_EQ(scene->GetPageIndex(), 1);
  EXPECT_EQ(scene->GetPage(1)->m_State, CConfigPage_Base::kShown);
  // Undo still works after the rebuild: the visit's copy is kept.
  r.SetSetting(Setting::kTextSpeed, 10);
  Click(scene->GetActionButton(CConfigScene::kUndo));
  EXPECT_EQ(Get(Setting::kTextSpeed), 50);

  // Defaults: the first start's type in a window, decide back on Space.
  r.SetSetting(Setting::kKeySwap, 1);
  r.SetSetting(Setting::kTextSpeed, 10);
  config.bindings.clear();
  Click(scene->GetActionButton(CConfigScene::kDefaults));
  EXPECT_EQ(config.bindings, std::vector<bool>{false});
  EXPECT_EQ(config.requested, 11);
  EXPECT_EQ(Get(Setting::kScreenMode), 0);
  EXPECT_EQ(Get(Setting::kWindowType2), 11);
  EXPECT_EQ(Get(Setting::kAltMessageLayout), 1);
  EXPECT_EQ(Get(Setting::kWidthClass), 1);
  EXPECT_EQ(Get(Setting::kTextSpeed), 50);
  Rebuild();
  EXPECT_EQ(scene->GetPageIndex(), 1);

  // The record still tells the other listener.
  const int before = other.count;
  r.NotifyUpdate();
  EXPECT_EQ(other.count, before + 1);
  scene.reset();
  r.RemoveNotify(&other);
}

// A mode of 24 in the undo copy restores as 32; other values of type or mode give no code.
TEST(ConfigRestoreCode, CodesOfTypesAndModes) {
  EXPECT_EQ(CConfigScene::RestoreCodeOf(0, 0), 0);
  EXPECT_EQ(CConfigScene::RestoreCodeOf(12, 0), 5);
  EXPECT_EQ(CConfigScene::RestoreCodeOf(1, 16), 7);
  EXPECT_EQ(CConfigScene::RestoreCodeOf(10, 32), 15);
  EXPECT_EQ(CConfigScene::RestoreCodeOf(10, 24), 15);
  EXPECT_EQ(CConfigScene::RestoreCodeOf(3, 0), -1);
  EXPECT_EQ(CConfigScene::RestoreCodeOf(0, 8), -1);
}

// A size the desktop refused leaves the old size's button down after the rebuild; a page picture that cannot be
// loaded draws nothing and is logged once.
TEST_F(ConfigScreen, RefusedSizeAndMissingPicture) {
  Make();
  Click(Display().GetButton(7));
  config.shown = 0;  // the window kept 1280 x 720
  Rebuild();
  EXPECT_TRUE(Display().GetButton(4).IsPush());
  EXPECT_FALSE(Display().GetButton(7).IsPush());

  Remove("j002_000.bmp");
  orvane_test::DebugCapture log;
  Make();
  int lines = 0;
  std::string logged;
  for (const std::string& line : log.Lines()) {
    const bool screens = line.find("CConfigPage_Display") != std::string::npos;
    lines += screens && line.find("j002_000.bmp") != std::string::npos ? 1 : 0;
    logged += line + "\n";
  }
  // One line of the screen's own names the file (the decoder adds its own).
  EXPECT_EQ(lines, 1) << logged;
  const auto screen = Drawn([&] { scene->Draw(); });
  Keep(screen, "config-display");
  // The button sheet still draws where the panel is missing.
  EXPECT_EQ(At(screen, 499 + 3, 165 + 3), LookShade(0x4060a0, 2));
  // Where the panel would be, the background shows.
  EXPECT_EQ(At(screen, 300, 600), 0x182030u);
}

// The message page's sliders edit text speed, auto speed and effect speed (to 200).
TEST_F(ConfigScreen, MessageSlidersEditTheirSettings) {
  Make();
  Click(scene->GetTab(1));
  for (int i = 0; i < 25; ++i) Frame();
  auto* page = static_cast<CConfigPage_Message*>(scene->GetPage(1));
  const int settings[3] = {Setting::kTextSpeed, Setting::kAutoSpeed, Setting::kEffectSpeed};
  for (int k = 0; k < 3; ++k) {
    const int before = Get(settings[k]);
    Click(page->GetSlider(k).GetStepButton(1));
    EXPECT_EQ(Get(settings[k]), before + 1) << k;
  }
  config.Record().SetSetting(Setting::kEffectSpeed, 199);
  for (int i = 0; i < 3; ++i) {
    Click(page->GetSlider(2).GetStepButton(1));
    for (int f = 0; f < 10; ++f) Frame();
  }
  EXPECT_EQ(Get(Setting::kEffectSpeed), 200);
}

// With the first content pack a variant button re-creates layer 102 with the variant of a gallery picture at the
// same place and animation time; another picture stays; without the pack the buttons are absent.
TEST_F(ConfigScreen, VariantButtonsFollowAGalleryPictureOnly) {
  Make();
  EXPECT_FALSE(Display().HasPack());
  // The pack, its costume list and pictures, then a record that finds them.
  const std::string name = "ev01_gallery_0000";  // the variant digit is its 18th character
  fs::create_directories(data / "sys_1b" / "cfg");
  std::ofstream(data / "sys_1b" / "cfg" / "pants_list.ini", std::ios::binary) << name << "0\r\n";
  const std::string file = "cg\\" + name + "0.bmp", other = "cg\\room.bmp";
  WritePictures(data, {"cg\\" + name + "0.bmp fill w=64 h=48 colour=204060", "cg\\room.bmp fill w=64 h=48 colour=604020",
                       "sys_1\\cg\\" + name + "2.bmp fill w=64 h=48 colour=406020",
                       "sys_1\\obj\\j100_000.bmp frame w=968 h=80 colour=141c30 border=8090c0",
                       "sys_1\\obj\\j100_001.bmp sheet cols=5 rows=5 cw=100 ch=32 colour=6a4a8a labels=0|1|2|3|4"});
  scene.reset();
  FreshRecord();
  ASSERT_TRUE(config.Record().IsGalleryCg(file));
  ASSERT_FALSE(config.Record().IsGalleryCg(other));
  VaduZiriZOV4er::GameBase::CTexturePool pool;
  GameLibrary::CTalkCgImageManager pictures(&config.Record(), &pool);
  config.pictures = &pictures;
  for (const std::string& shown : {other, file}) {
    SCOPED_TRACE(shown);
    pictures.CreateCgImage(CConfigPage_Display::kEventLayer, true, shown);
    pictures.SetPos(CConfigPage_Display::kEventLayer, 40, 30);
    pictures.Show(CConfigPage_Display::kEventLayer);
    config.Record().SetSetting(Setting::kCgVariant, 0);
    Make();
    ASSERT_TRUE(Display().HasPack());
    EXPECT_TRUE(Display().GetPackButton(0).IsPush());
    const int shows = config.shows;
    Click(Display().GetPackButton(2));
    EXPECT_EQ(config.Record().GetSetting(Setting::kCgVariant), 2);
    EXPECT_TRUE(Display().GetPackButton(2).IsPush() && !Display().GetPackButton(0).IsPush());
    const GameLibrary::GraphicsData* layer = pictures.FindRecord(CConfigPage_Display::kEventLayer);
    ASSERT_NE(layer, nullptr);
    int x = 0, y = 0;
    pictures.GetPos(CConfigPage_Display::kEventLayer, &x, &y);
    EXPECT_EQ(x, 40);
    EXPECT_EQ(y, 30);
    if (shown == other) {
      EXPECT_EQ(layer->file, other);
      EXPECT_EQ(config.shows, shows);
    } else {
      EXPECT_EQ(layer->file, "sys_1\\cg\\" + name + "2.bmp");
      EXPECT_NE(pictures.GetLayer(CConfigPage_Display::kEventLayer), nullptr);
      EXPECT_EQ(config.shows, shows + 1);
    }
  }
  scene.reset();
}

}  // namespace
