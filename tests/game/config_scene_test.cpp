// The settings screen on the software device over the sample's placeholder pictures, driven through the menu
// screens' kit with a settings record of the test's own: the pages' cross-fade by tabs and arrows, leaving, the
// display page's buttons over the settings and the desktop's globals, the size preview, undo and defaults across
// a rebuild of the window change, the listeners kept, a refused size, a missing picture and the message sliders;
// the control page's rows and the key assignment; the sound page's previews heard through the test audio output
// (their levels, mute switches, disabling, a missing preview, undo, leaving) and its voice switches.
#include "game/scene/config_pages.h"
#include "game/scene/config_scene.h"

#include "menu_screen_kit.h"

#include "base/input/virtual_key.h"
#include "game/app/app.h"
#include "platform/testing.h"
#include "platform/win32/input.h"
#include "sound/directsound/direct_sound.h"
#include "sound/soundex/sound_ex.h"
#include "support/debug_capture.h"
#include "tools/soundgen/sound_gen.h"
#include "talk/image/cg_image_manager.h"
#include "talk/record/setting_index.h"

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <set>
#include <string>
#include <tuple>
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
  void BindDecideKeys(bool swapped) override {
    bindings.push_back(swapped);
    if (keys != nullptr) CAppConfigHost::RebindKeyboard(keys, keyboard, swapped);
  }
  bool IsTalkSoundPlaying(bool replay, int group, int slots) override {
    talkQueries.insert({replay, group, slots});
    return sounding.count({replay, group}) != 0;
  }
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
  // The key set the screen re-binds (null: none) and its keyboard.
  VaduZiriZOV4er::Base::Input::CVirtualKey* keys = nullptr;
  VaduZiriZOV4er::Base::Input::IKeyBase* keyboard = nullptr;
  // (replay, group) of talk sounds that play, and the queries asked.
  std::set<std::pair<bool, int>> sounding;
  std::set<std::tuple<bool, int, int>> talkQueries;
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
  // Named once in all, by the picture reader (the page adds no line of its own about it).
  EXPECT_EQ(log.Holding("j002_000.bmp"), 1) << ::testing::PrintToString(log.Lines());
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


// ---- the control page ----------------------------------------------------------------------------------------

class ConfigControl : public ConfigScreen {
 protected:
  void OpenPage(int page) {
    Make();
    Click(scene->GetTab(page));
    for (int i = 0; i < 25; ++i) Frame();
    ASSERT_EQ(scene->GetPageIndex(), page);
  }
  CConfigPage_Control& Control() { return *static_cast<CConfigPage_Control*>(scene->GetPage(2)); }
};

// Each button writes its row and shows pushed with the others of its row up; the key pair re-binds the keyboard.
TEST_F(ConfigControl, ButtonsWriteTheirRows) {
  OpenPage(2);
  const struct {
    int button, setting, value;
    std::vector<int> row;
  } cases[] = {
      {0, Setting::kSkipStopsAtUnread, 1, {0, 1}},    {1, Setting::kSkipStopsAtUnread, 0, {0, 1}},
      {3, Setting::kCancelAction, 2, {2, 3, 4, 5, 6}}, {4, Setting::kCancelAction, 1, {2, 3, 4, 5, 6}},
      {5, Setting::kCancelAction, 3, {2, 3, 4, 5, 6}}, {6, Setting::kCancelAction, 4, {2, 3, 4, 5, 6}},
      {2, Setting::kCancelAction, 0, {2, 3, 4, 5, 6}}, {8, Setting::kKeySwap, 1, {7, 8}},
      {7, Setting::kKeySwap, 0, {7, 8}},               {9, Setting::kKeepRunningInactive, 0, {9, 10}},
      {10, Setting::kKeepRunningInactive, 1, {9, 10}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.button);
    widgets.sounds.clear();
    const int applies = widgets.applies;
    Click(Control().GetButton(c.button));
    EXPECT_EQ(Get(c.setting), c.value);
    for (int other : c.row) EXPECT_EQ(Control().GetButton(other).IsPush(), other == c.button) << other;
    EXPECT_EQ(std::count(widgets.sounds.begin(), widgets.sounds.end(), IWidgetHost::kDecideSound), 1);
    EXPECT_GT(widgets.applies, applies);
  }
  EXPECT_EQ(config.bindings, (std::vector<bool>{true, false}));
}

// A cancel-key value no button shows (a damaged record) leaves all five up and is not written until one is picked.
TEST_F(ConfigControl, CancelValueOutsideTheButtonsShowsNonePushed) {
  config.Record().SetSetting(Setting::kCancelAction, 7);
  OpenPage(2);
  for (int i = 2; i <= 6; ++i) EXPECT_FALSE(Control().GetButton(i).IsPush()) << i;
  EXPECT_EQ(Get(Setting::kCancelAction), 7);
  for (const std::string& line : widgets.log) EXPECT_NE(line.rfind("set 8=", 0), 0u) << line;
  Click(Control().GetButton(5));
  EXPECT_EQ(Get(Setting::kCancelAction), 3);
  EXPECT_TRUE(Control().GetButton(5).IsPush());
  EXPECT_EQ(CConfigPage_Control::CancelButtonOf(-1), -1);
  EXPECT_EQ(CConfigPage_Control::CancelButtonOf(5), -1);
}

// Keys of the test: the codes pushed this frame.
class PushedKeys : public VaduZiriZOV4er::Base::Input::IKeyBase {
 public:
  bool Update() override { return true; }
  bool IsPress(int code) override { return pushed.count(code) != 0; }
  bool IsPushDown(int code) override { return pushed.count(code) != 0; }
  bool IsPushUp(int) override { return false; }
  std::set<int> pushed;
};

// With the assignment swapped Return decides and Space cancels from the next frame; the mouse buttons and Esc keep
// their keys; the other button swaps back.
TEST_F(ConfigControl, KeyAssignmentRebindsTheKeyboardOnly) {
  VaduZiriZOV4er::Base::Input::CVirtualKey keys;
  PushedKeys keyboard, alias, mouse;
  CApp::BindKeys(&keys, &keyboard, &alias, &mouse, false);
  config.keys = &keys;
  config.keyboard = &keyboard;
  OpenPage(2);
  // What each logical key answers to one pushed code of one device.
  auto answers = [&](PushedKeys& device, int code) {
    device.pushed = {code};
    const std::pair<bool, bool> out{keys.IsPushDown(CApp::kKeyDecide), keys.IsPushDown(CApp::kKeyCancel)};
    device.pushed.clear();
    return out;
  };
  using Answer = std::pair<bool, bool>;
  EXPECT_EQ(answers(keyboard, VK_SPACE), Answer(true, false));
  Click(Control().GetButton(8));
  ASSERT_EQ(Get(Setting::kKeySwap), 1);
  EXPECT_EQ(answers(keyboard, VK_RETURN), Answer(true, false));
  EXPECT_EQ(answers(keyboard, VK_SPACE), Answer(false, true));
  EXPECT_EQ(answers(mouse, 1), Answer(true, false));
  EXPECT_EQ(answers(mouse, 2), Answer(false, true));
  EXPECT_EQ(answers(alias, VK_ESCAPE), Answer(false, true));
  Click(Control().GetButton(7));
  EXPECT_EQ(answers(keyboard, VK_SPACE), Answer(true, false));
  EXPECT_EQ(answers(keyboard, VK_RETURN), Answer(false, true));
  EXPECT_EQ(answers(mouse, 1), Answer(true, false));
}

// ---- the sound page ------------------------------------------------------------------------------------------

namespace fs = std::filesystem;
namespace Sound = VaduZiriZOV4er::Base::Sound;

// The sample's five preview sounds made once from their descriptions in data/sound, as the build makes them.
const fs::path& PreviewSoundFolder() {
  static const fs::path folder = [] {
    const fs::path dir = fs::temp_directory_path() / ("orvane-preview-sounds-" + std::to_string(::getpid()));
    for (const char* file : CConfigPage_Sound::kSampleFiles) {
      std::string name = file;
      std::replace(name.begin(), name.end(), '\\', '/');
      const fs::path out = dir / name;
      std::ifstream in(fs::path(ORVANE_TEST_SOURCE_DIR) / ".." / "data" / "sound" /
                       fs::path(name).replace_extension(".sound"));
      const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
      std::vector<std::uint8_t> bytes;
      std::string error;
      if (text.empty() || !VaduZiriZOV4er::Tools::MakeSoundFile(text, true, &bytes, &error)) {
        ADD_FAILURE() << name << ": " << error;
        continue;
      }
      fs::create_directories(out.parent_path());
      std::ofstream(out, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                                 static_cast<std::streamsize>(bytes.size()));
    }
    std::atexit([] {
      std::error_code ec;
      fs::remove_all(fs::temp_directory_path() / ("orvane-preview-sounds-" + std::to_string(::getpid())), ec);
    });
    return dir;
  }();
  return folder;
}

// The tones of the previews (toggles 1-5) in their descriptions, and their peak amplitude.
constexpr double kPreviewTone[6] = {0, 500, 1250, 1600, 550, 850};
constexpr double kPreviewPeak = 0.5 * 32767;

class ConfigSound : public ConfigControl {
 protected:
  void SetUp() override {
    ConfigControl::SetUp();
    fs::copy(PreviewSoundFolder(), data, fs::copy_options::recursive | fs::copy_options::overwrite_existing);
    // The sounds play for the device's window (its application has no interval timer: volumes apply at once).
    platform::testing::SetAudioOutput(platform::testing::AudioOutput::Manual);
    ASSERT_TRUE(Sound::CDirectSoundManager::GetInstance()->Initialize(window.GetHwnd()));
    platform::testing::TakeAudioOutput();
    buffers_ = platform::testing::LiveDirectSoundBuffers();
  }
  void TearDown() override {
    scene.reset();
    Sound::CDirectSoundManager::GetInstance()->Release(window.GetHwnd());
    platform::testing::SetAudioOutput(platform::testing::AudioOutput::Sdl);
    platform::testing::TakeAudioOutput();
    ConfigControl::TearDown();
  }
  CConfigPage_Sound& SoundPage() { return *static_cast<CConfigPage_Sound*>(scene->GetPage(3)); }
  // The strength of a preview's tone in the next tenth of a second of mixed output (left channel), as the peak
  // amplitude of a sine.
  static double Heard(int toggle) {
    constexpr std::uint32_t kFrames = 4410;
    platform::testing::AdvanceAudio(kFrames);
    const std::vector<std::int16_t> out = platform::testing::TakeAudioOutput();
    const double w = 2.0 * M_PI * kPreviewTone[toggle] / 44100.0, c = 2.0 * std::cos(w);
    double s1 = 0, s2 = 0;
    std::size_t n = 0;
    for (std::size_t i = 0; i < out.size(); i += 2, ++n) {
      const double s0 = out[i] + c * s1 - s2;
      s2 = s1;
      s1 = s0;
    }
    return n == 0 ? 0.0 : 2.0 * std::sqrt(std::max(0.0, s1 * s1 + s2 * s2 - c * s1 * s2)) / static_cast<double>(n);
  }
  // The heard tone against the level map's attenuation of a level, in decibels.
  static double ErrorDb(int toggle, int level) {
    const double expected = kPreviewPeak * std::pow(10.0, Sound::CSoundEx::VolumeOfLevel(level) / 2000.0);
    return 20.0 * std::log10(std::max(Heard(toggle), 1e-9) / expected);
  }
  static constexpr double kSilent = 2.0;

  int buffers_ = 0;
};

// The preview level is switch x (master / 100 x master switch) x volume x 10, truncated, and the mixed output
// carries the tone at the level map's attenuation of that level (within 0.5 dB), silence at level 0.
TEST_F(ConfigSound, PreviewLevelsFollowTheSettings) {
  OpenPage(3);
  Click(SoundPage().GetPreviewButton(2));
  ASSERT_TRUE(SoundPage().GetSample(1).IsPlay());
  EXPECT_EQ(SoundPage().GetSample(1).GetVolumeLevel(), 600);
  Heard(2);  // past the start of the mix
  const struct {
    int on, master, masterOn, volume, level;
  } cases[] = {
      {1, 100, 1, 60, 600}, {1, 100, 1, 30, 300}, {1, 50, 1, 60, 300}, {1, 33, 1, 70, 231}, {1, 99, 1, 99, 980},
      {1, 7, 1, 3, 2},      {1, 100, 1, 100, 1000}, {0, 100, 1, 60, 0}, {1, 100, 0, 60, 0},  {1, 0, 1, 60, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.level);
    GameLibrary::CConfigData& r = config.Record();
    r.SetSetting(Setting::CategorySwitch(1), c.on);
    r.SetSetting(Setting::kMasterVolume, c.master);
    r.SetSetting(Setting::kMasterSwitch, c.masterOn);
    r.SetSetting(Setting::CategoryVolume(1), c.volume);
    EXPECT_EQ(CConfigPage_Sound::SampleLevel(c.on, c.master, c.masterOn, c.volume), c.level);
    SoundPage().ApplySampleVolumes();
    EXPECT_EQ(SoundPage().GetSample(1).GetVolumeLevel(), c.level);
    Heard(2);  // the period mixed ahead at the old level
    if (c.level >= 300) {
      EXPECT_NEAR(ErrorDb(2, c.level), 0.0, 0.5);
    } else if (c.level == 0) {
      EXPECT_LT(Heard(2), kSilent);
    }
  }
  // The toggle up again stops the preview with the cancel sound.
  widgets.sounds.clear();
  Click(SoundPage().GetPreviewButton(2));
  EXPECT_FALSE(SoundPage().GetSample(1).IsPlay());
  EXPECT_EQ(widgets.sounds.back(), IWidgetHost::kCancelSound);
  Heard(2);
  EXPECT_LT(Heard(2), kSilent);
}

// A mute switch pushed down mutes its row with the cancel sound, released unmutes with the decide sound; the
// playing previews take the new level at once; the master switch silences every preview.
TEST_F(ConfigSound, MuteSwitchesSilenceThePreviewsAtOnce) {
  OpenPage(3);
  Click(SoundPage().GetPreviewButton(2));
  Click(SoundPage().GetPreviewButton(4));
  Heard(2);
  EXPECT_NEAR(ErrorDb(2, 600), 0.0, 0.5);
  EXPECT_NEAR(ErrorDb(4, 800), 0.0, 0.5);
  const struct {
    int sw, setting;
    std::vector<int> silenced, kept;
  } cases[] = {{2, Setting::CategorySwitch(1), {2}, {4}},
               {4, Setting::CategorySwitch(3), {4}, {2}},
               {0, Setting::kMasterSwitch, {2, 4}, {}}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.sw);
    widgets.sounds.clear();
    Click(SoundPage().GetSwitch(c.sw));
    EXPECT_EQ(Get(c.setting), 0);
    EXPECT_TRUE(SoundPage().GetSwitch(c.sw).IsPush());
    EXPECT_EQ(widgets.sounds.back(), IWidgetHost::kCancelSound);
    for (int t : c.silenced) EXPECT_EQ(SoundPage().GetSample(t - 1).GetVolumeLevel(), 0) << t;
    Heard(2);
    for (int t : c.silenced) EXPECT_LT(Heard(t), kSilent) << t;
    for (int t : c.kept) EXPECT_NEAR(ErrorDb(t, t == 2 ? 600 : 800), 0.0, 0.5) << t;
    widgets.sounds.clear();
    Click(SoundPage().GetSwitch(c.sw));
    EXPECT_EQ(Get(c.setting), 1);
    EXPECT_FALSE(SoundPage().GetSwitch(c.sw).IsPush());
    EXPECT_EQ(widgets.sounds.back(), IWidgetHost::kDecideSound);
    Heard(2);
    EXPECT_NEAR(ErrorDb(2, 600), 0.0, 0.5);
  }
  // A record with a row muted opens with its switch down.
  scene.reset();
  config.Record().SetSetting(Setting::CategorySwitch(2), 0);
  OpenPage(3);
  EXPECT_TRUE(SoundPage().GetSwitch(3).IsPush());
  EXPECT_FALSE(SoundPage().GetSwitch(2).IsPush());
}

// Preview 0 (the master row) is always disabled and plays nothing; a category already sounding when the page
// opens has its preview disabled: the music by the menu music or talk group 0 of either talk (first ten slots),
// the others by their group of the main talk (every slot).
TEST_F(ConfigSound, PreviewsOfSoundingCategoriesAreDisabled) {
  const struct {
    bool music;
    std::set<std::pair<bool, int>> sounding;
    std::set<int> disabled;
  } cases[] = {
      {false, {}, {0}},
      {true, {}, {0, 1}},
      {false, {{false, 0}}, {0, 1}},
      {false, {{true, 0}}, {0, 1}},
      {false, {{false, 3}, {false, 1}}, {0, 4, 2}},
      {false, {{false, 4}, {false, 2}}, {0, 5, 3}},
      {false, {{true, 3}}, {0}},  // the replay talk counts for the music only
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.disabled));
    scene.reset();
    config.music = c.music;
    config.sounding = c.sounding;
    config.talkQueries.clear();
    OpenPage(3);
    for (int i = 0; i < CConfigPage_Sound::kPreviewCount; ++i)
      EXPECT_EQ(SoundPage().GetPreviewButton(i).IsDisable(), c.disabled.count(i) != 0) << i;
    if (!c.music && c.sounding.empty()) {
      EXPECT_EQ(config.talkQueries.count({false, 0, 10}), 1u);
      EXPECT_EQ(config.talkQueries.count({true, 0, 10}), 1u);
      for (int group = 1; group <= 4; ++group) EXPECT_EQ(config.talkQueries.count({false, group, 30}), 1u) << group;
    }
  }
  // Pushing the master row's toggle does nothing.
  widgets.sounds.clear();
  Click(SoundPage().GetPreviewButton(0));
  EXPECT_TRUE(widgets.sounds.empty());
  EXPECT_EQ(platform::testing::LiveDirectSoundBuffers(), buffers_);
}

// A preview whose sound cannot be loaded is logged once by name (by the sound reader, which says why) and its toggle
// disabled; the others still play.
TEST_F(ConfigSound, MissingPreviewDisablesItsToggleOnly) {
  fs::remove(data / "se" / "se_h10.ogg");
  OpenPage(3);
  orvane_test::DebugCapture log;
  Click(SoundPage().GetPreviewButton(3));
  int lines = 0;
  for (const std::string& line : log.Lines()) lines += line.find("se\\se_h10.ogg") != std::string::npos;
  EXPECT_EQ(lines, 1);
  EXPECT_TRUE(SoundPage().GetPreviewButton(3).IsDisable());
  EXPECT_FALSE(SoundPage().GetPreviewButton(3).IsPush());
  Click(SoundPage().GetPreviewButton(3));
  EXPECT_FALSE(SoundPage().GetSample(2).IsPlay());
  Click(SoundPage().GetPreviewButton(1));
  EXPECT_TRUE(SoundPage().GetSample(0).IsPlay());
  Heard(1);
  EXPECT_NEAR(ErrorDb(1, 600), 0.0, 0.5);
}

// Undo puts the volumes back and the playing preview follows at once; defaults too.
TEST_F(ConfigSound, UndoAndDefaultsSetThePlayingPreview) {
  OpenPage(3);
  Click(SoundPage().GetPreviewButton(5));
  for (int i = 0; i < 5; ++i) {
    Click(SoundPage().GetSlider(5).GetStepButton(0));
    for (int f = 0; f < 10; ++f) Frame();
  }
  ASSERT_EQ(Get(Setting::CategoryVolume(4)), 75);
  EXPECT_EQ(SoundPage().GetSample(4).GetVolumeLevel(), 750);
  Click(SoundPage().GetSlider(0).GetStepButton(0));
  for (int f = 0; f < 10; ++f) Frame();
  EXPECT_EQ(SoundPage().GetSample(4).GetVolumeLevel(), 742);  // 99 x 75 / 10
  Click(scene->GetActionButton(CConfigScene::kUndo));
  EXPECT_EQ(Get(Setting::CategoryVolume(4)), 80);
  EXPECT_EQ(Get(Setting::kMasterVolume), 100);
  EXPECT_EQ(SoundPage().GetSample(4).GetVolumeLevel(), 800);
  Heard(5);
  EXPECT_NEAR(ErrorDb(5, 800), 0.0, 0.5);
  EXPECT_TRUE(SoundPage().GetPreviewButton(5).IsPush());
  for (int i = 0; i < 40; ++i) Frame();  // the input lock of the action
  config.Record().SetSetting(Setting::CategoryVolume(4), 20);
  SoundPage().ApplySampleVolumes();
  Click(scene->GetActionButton(CConfigScene::kDefaults));
  EXPECT_EQ(SoundPage().GetSample(4).GetVolumeLevel(), 800);
}

// Leaving stops and releases every preview; so does the window change, after which a restarted menu music
// disables the music preview again.
TEST_F(ConfigSound, LeavingAndWindowChangeEndThePreviews) {
  OpenPage(3);
  Click(SoundPage().GetPreviewButton(1));
  Click(SoundPage().GetPreviewButton(2));
  EXPECT_GT(platform::testing::LiveDirectSoundBuffers(), buffers_);
  config.music = true;
  config.Record().SetGlobal(CConfigScene::kPageGlobal, 3);
  scene->BeforeChangeWindow();
  EXPECT_EQ(platform::testing::LiveDirectSoundBuffers(), buffers_);
  Heard(1);
  EXPECT_LT(Heard(1), kSilent);
  EXPECT_LT(Heard(2), kSilent);
  config.music = false;  // the change stopped the music
  scene->ChangeWindowFinished();
  EXPECT_EQ(config.restarts, 1);
  ASSERT_EQ(scene->GetPageIndex(), 3);
  EXPECT_TRUE(SoundPage().GetPreviewButton(1).IsDisable());
  EXPECT_FALSE(SoundPage().GetPreviewButton(2).IsDisable());

  for (int i = 0; i < 40; ++i) Frame();
  Click(SoundPage().GetPreviewButton(2));
  ASSERT_TRUE(SoundPage().GetSample(1).IsPlay());
  Click(scene->GetActionButton(CConfigScene::kBack));
  EXPECT_EQ(widgets.Commands(), std::vector<std::string>{"return"});
  scene.reset();
  EXPECT_EQ(platform::testing::LiveDirectSoundBuffers(), buffers_);
  Heard(2);
  EXPECT_LT(Heard(2), kSilent);
}

// The voice-cut pair writes settings 13; each character's toggle writes 100 + i and 150 + i together.
TEST_F(ConfigSound, VoiceButtonsWriteTheirSwitches) {
  OpenPage(3);
  EXPECT_TRUE(SoundPage().GetVoiceButton(0).IsPush());
  Click(SoundPage().GetVoiceButton(1));
  EXPECT_EQ(Get(Setting::kVoiceCut), 0);
  EXPECT_FALSE(SoundPage().GetVoiceButton(0).IsPush());
  for (int i : {2, 7, 13}) {
    SCOPED_TRACE(i);
    const int character = i - 2;
    ASSERT_TRUE(SoundPage().GetVoiceButton(i).IsPush());
    Click(SoundPage().GetVoiceButton(i));
    EXPECT_EQ(Get(Setting::kVoiceSwitch + character), 0);
    EXPECT_EQ(Get(150 + character), 0);
    EXPECT_FALSE(SoundPage().GetVoiceButton(i).IsPush());
    Click(SoundPage().GetVoiceButton(i));
    EXPECT_EQ(Get(Setting::kVoiceSwitch + character), 1);
    EXPECT_EQ(Get(150 + character), 1);
  }
  EXPECT_EQ(Get(Setting::kVoiceSwitch + 1), 1);
}

// At 800 x 600 (s = 0.625) the side menu bar's pictures lie where their clicks land.
class ConfigEightHundred : public ConfigScreen {
 protected:
  void SetUp() override {
    SetUpScreen(800, 600);
    FreshRecord();
    widgets.width = 800;
  }
};

TEST_F(ConfigEightHundred, TheMenuBarIsDrawnWhereItTakesItsClicks) {
  ExpectMenuBarWhereItClicks(data, 800, 600, [&] {
    Make();
    for (int i = 0; i < 60; ++i) Frame();
    return ShootMenuBar(scene->GetMenuBar(), Drawn([&] { scene->Draw(); }));
  });
}

}  // namespace
