// Whole frames of the menu screens at 1280 x 720 on the software device: one case per screen, its Update and
// Draw over the sample's placeholder pictures, beside a plain frame (clear and an empty scene) as the reference
// in one run. The title is measured during its flash fade (the full-screen white flash fading over the
// background-less logo while the logo settles), which draws the most of its intro; the settings screen in the
// middle of its cross-fade from the display page to the message page (both pages drawn, each half transparent), and
// its sound page (six sliders and 26 buttons) with the pointer over the effect preview. The picture gallery is drawn in the middle of a page slide (every
// slot, the figure and the title moving; drawn only, so the slide stays there), the single-picture viewer while
// it pans the sample's 1,600-pixel panorama with its bar shown. Target for every case:
// within a quarter of the 16.7 ms frame budget with all row workers (ORVANE_RENDER_THREADS=1 gives the
// single-threaded figure beside). The logo is measured during its second break-up (256 pieces falling, started
// again whenever they have all fallen), the start-up chooser with its preview of a size shown. The save screen is measured with nine saved
// slots on its page (thumbnails and 30-byte Japanese comments); a whole slot save (the record, the thumbnail and
// 25 history files, written and put in place together) is timed on its own, target under 100 ms. The trial
// selection is drawn with item 3's panel half way in (three characters, their shadows and labels and the
// description at fractional places; drawn only, so the slide stays there). The replay gallery is drawn in the
// middle of a category slide over the sample catalogue with every entry unlocked. The route guide is drawn with
// target 5's panel (two pictures and both figure sets) seven steps into its slide-in, over the sample gallery
// and catalogue (drawn only, so the slide stays there).
#include <benchmark/benchmark.h>

#include "game/app/app.h"
#include "game/scene/config_scene.h"
#include "game/scene/logo_scene.h"
#include "game/scene/cg_view_scene.h"
#include "game/scene/inner_cg_view_scene.h"
#include "game/scene/data_scene.h"
#include "game/scene/menu_host.h"
#include "game/scene/play_view_scene.h"
#include "game/scene/root_guide_selection_scene.h"
#include "game/scene/target_select.h"
#include "game/scene/start_up_scene.h"
#include "game/scene/title_scene.h"
#include "game/scene/trial_selection_scene.h"
#include "game/widget/widget_host.h"
#include "graphics3d/device/d3d_device.h"
#include "platform/win32/path.h"
#include "talk/record/config_data.h"
#include "tools/placeholder/placeholder.h"
#include "two_picture_screen.h"
// The music room.
#include "game/scene/sound_view_scene.h"
#include "platform/testing.h"
#include "sound/directsound/direct_sound.h"

#include <stdlib.h>
#include <unistd.h>

#include <array>
#include <cstdio>
#include <memory>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>

namespace {

namespace fs = std::filesystem;
constexpr double kFrameBudgetMs = 1000.0 / 60.0;

std::uint32_t Black(int, int) { return 0xFF000000u; }

// A game around the screen that is idle, at 1280 x 720 with the default settings, plays nothing and posts
// nothing.
class QuietWidgets : public IWidgetHost {
 public:
  QuietWidgets() {
    VaduZiriZOV4er::GameLibrary::CConfigData defaults;
    defaults.SetDefaults();
    for (int i = 0; i < 1000; ++i) settings_[i] = defaults.GetSetting(i);
  }
  POINT pointer{640, 360};
  bool decide = false;  // the decide key goes down in this frame
  int GetSetting(int index) override { return settings_[index]; }
  void SetSetting(int index, int value) override { settings_[index] = value; }
  int GetClientWidth() override { return 1280; }
  void PlaySound(Sound) override {}
  void JumpScene(SceneId, int, int) override {}
  void CallScene(SceneId, int) override {}
  void ReturnScene() override {}
  bool IsSceneChanging() override { return false; }
  bool IsClick() override { return false; }
  POINT GetPointer() override { return pointer; }
  bool IsKeyPushDown(int key) override { return decide && key == 0; }
  int GetStoryCount() override { return 0; }
  int GetReplayStoryCount() override { return 0; }
  bool IsReplayTalkWanted() override { return false; }

 private:
  std::map<int, int> settings_;
};

// The same game with a click of its own: the pointer and the decide key of the next frame.
class ClickingWidgets : public QuietWidgets {
 public:
  POINT GetPointer() override { return pointer; }
  bool IsKeyPushDown(int key) override { return key == 0 && click; }
  POINT pointer{640, 360};
  bool click = false;
};

// The settings record of the settings screen, with nothing else around it.
class QuietConfig : public IConfigHost {
 public:
  QuietConfig() { record.SetDefaults(); }
  VaduZiriZOV4er::GameLibrary::CConfigData& Record() override { return record; }
  void RequestWindowType(int) override {}
  bool IsFullScreen() override { return false; }
  int GetShownWindowType() override { return 0; }
  bool IsDecideHeld() override { return false; }
  void BindDecideKeys(bool) override {}
  void LockInputFrames(int) override {}
  bool IsMusicPlaying() override { return false; }
  void RestartMusic() override {}
  VaduZiriZOV4er::GameLibrary::CTalkCgImageManager* TalkPictures() override { return nullptr; }
  void ShowTalkPictures() override {}
  VaduZiriZOV4er::GameLibrary::CConfigData record;
};

class SilentSound : public IMenuSound {
 public:
  bool Load(const std::string&) override { return true; }
  void SetVolumeLevel(int) override {}
  bool Play(bool) override { return playing_ = true; }
  bool FadeIn(int) override { return playing_ = true; }
  bool FadeOut(int) override { return !(playing_ = false); }
  void Stop() override { playing_ = false; }
  bool IsPlay() override { return playing_; }

 private:
  bool playing_ = false;
};

class QuietMenu : public IMenuHost {
 public:
  explicit QuietMenu(std::map<std::string, int> start) : start_(std::move(start)) {}
  int GetGlobal(int) override { return 0; }
  void SetGlobal(int, int) override {}
  float GetVolumeFactor(int) override { return 1.0f; }
  void MarkSoundHeard(const std::string&) override {}
  IMenuSound& Music() override { return music_; }
  std::unique_ptr<IMenuSound> MakeSound() override { return std::make_unique<SilentSound>(); }
  void LockInput(int) override {}
  bool ShellOpen(const std::string&, const std::string&) override { return false; }
  int GetStartSetting(const std::string& key) override { return start_.count(key) != 0 ? start_[key] : 0; }

 private:
  std::map<std::string, int> start_;
  SilentSound music_;
};

// A replay gallery's game in which every scenario was read and nothing is written.
class QuietReplay : public IReplayHost {
 public:
  void CreateReplayTalk() override {}
  bool SaveReturnState() override { return false; }
  void SetReplayWanted(bool) override {}
  void DeleteReplayTalk() override {}
  bool IsScriptRead(const std::string&) override { return true; }
};

// A story that only holds its records and writes a thumbnail of one colour.
class QuietStory : public IDataHost {
 public:
  QuietStory() {
    for (auto& record : records_) record = std::make_unique<VaduZiriZOV4er::GameLibrary::CGameData>();
  }
  bool HasStory() override { return true; }
  void StoreTalkState() override {}
  bool SaveThumbnail(const std::string& path) override {
    std::string native;
    if (!platform::ToNativePath(path, &native)) return false;
    constexpr int kW = 160, kH = 90, kRow = (kW * 3 + 3) & ~3;
    std::string file(54 + kRow * kH, '\x40');
    const auto put = [&](std::size_t at, std::uint32_t v, int bytes) {
      for (int b = 0; b < bytes; ++b) file[at + static_cast<std::size_t>(b)] = static_cast<char>(v >> (8 * b));
    };
    put(0, 0x4D42, 2);
    put(2, static_cast<std::uint32_t>(file.size()), 4);
    put(6, 0, 4);
    put(10, 54, 4);
    put(14, 40, 4);
    put(18, kW, 4);
    put(22, kH, 4);
    put(26, 1, 2);
    put(28, 24, 2);
    for (std::size_t i = 30; i < 54; ++i) file[i] = 0;
    std::ofstream out(native, std::ios::binary);
    out << file;
    return static_cast<bool>(out.flush());
  }
  VaduZiriZOV4er::GameLibrary::CGameData& GetRecord(int index) override { return *records_[static_cast<std::size_t>(index)]; }
  VaduZiriZOV4er::GameBase::CEditTextTexture& GetEditText() override { return edit_; }
  void LockKeyboard(int) override {}

 private:
  std::array<std::unique_ptr<VaduZiriZOV4er::GameLibrary::CGameData>, CApp::kRecordCount> records_;
  VaduZiriZOV4er::GameBase::CEditTextTexture edit_;
};

// The screen, the sample's menu pictures in a folder of their own (made current) and the title stepped into its
// flash fade.
struct MenuScreens {
  MenuScreens() : screen(1280, 720, "orvane-bench-menu", Folder().c_str(), Black, Black) {
    if (!screen.Ready()) return;
    const fs::path data = fs::path(Folder()) / "game";
    std::ifstream list(ORVANE_PLACEHOLDER_LIST);
    std::string line;
    while (std::getline(list, line)) {
      bool wanted = false;
      for (const char* prefix : {"obj\\d000_", "obj\\a00", "obj\\e00", "obj\\j00", "obj\\o000_", "obj\\b000_",
                                 "obj\\c000_", "obj\\f00", "obj\\g00", "obj\\small\\cg\\ev_", "sc\\sc_", "obj\\sc_",
                                 "cg\\ev_006_001", "obj\\f10", "obj\\e100_", "obj\\small\\cg\\cg_",
                                 "obj\\small\\cg\\taiken", "obj\\small\\pv\\"})
        wanted = wanted || line.rfind(prefix, 0) == 0;
      if (!wanted || (line.rfind("obj\\sc_", 0) == 0 && line.find("kage01") == std::string::npos)) continue;
      VaduZiriZOV4er::Tools::PlaceholderPicture picture;
      std::string error;
      if (!VaduZiriZOV4er::Tools::DrawPlaceholder(line, &picture, &error) ||
          !VaduZiriZOV4er::Tools::WritePlaceholder(picture, data.string(), &error)) {
        std::fprintf(stderr, "%s\n", error.c_str());
        return;
      }
    }
    fs::current_path(data);
    title.SetHosts(&widgets, &titleMenu);
    title.Initialize();
    for (int i = 0; i < 200 && title.GetState() != 6; ++i) title.Update();
    ready = title.GetState() == 6;
    // The settings screen ten steps into the fade from the display page to the message page.
    config.SetHosts(&configWidgets, &configRecord);
    config.Initialize();
    const RECT tab = config.GetTab(1).GetIntersectRect();
    configWidgets.pointer = POINT{(tab.left + tab.right) / 2, (tab.top + tab.bottom) / 2};
    configWidgets.click = true;
    config.Update();
    configWidgets.click = false;
    configWidgets.pointer = POINT{5, 5};
    for (int i = 0; i < 10; ++i) config.Update();
    configReady = config.GetNextPageIndex() == 1 && config.GetPage(0)->m_State == CConfigPage_Base::kClosing;
    // A second settings screen on its sound page, the pointer left over a preview toggle.
    soundConfig.SetHosts(&soundWidgets, &soundRecord);
    soundConfig.Initialize();
    const RECT soundTab = soundConfig.GetTab(CConfigScene::kSoundPage).GetIntersectRect();
    soundWidgets.pointer = POINT{(soundTab.left + soundTab.right) / 2, (soundTab.top + soundTab.bottom) / 2};
    soundWidgets.click = true;
    soundConfig.Update();
    soundWidgets.click = false;
    soundWidgets.pointer = POINT{987, 302};
    for (int i = 0; i < 30; ++i) soundConfig.Update();
    soundReady = soundConfig.GetPageIndex() == CConfigScene::kSoundPage &&
                 soundConfig.GetPage(CConfigScene::kSoundPage)->m_State == CConfigPage_Base::kShown;
    // The logo run on to its second break-up.
    logo.SetHosts(&widgets, &titleMenu);
    logo.Initialize();
    for (int i = 0; i < 3000 && logo.GetState() != CLogoScene::kSecondBreakUp; ++i) logo.Update();
    logoReady = logo.GetState() == CLogoScene::kSecondBreakUp;
    // The chooser with the preview of the largest size shown whole.
    chooser.SetHosts(&widgets, &titleMenu);
    chooser.Initialize();
    chooser.GetPreview().SetWindowType(0, 0.0f);
    chooser.GetPreview().m_Alpha = 255;
    // The sample gallery with every picture seen; a click on the second tab, then the slots half way out.
    fs::create_directories(data / "cfg");
    fs::copy_file(fs::path(ORVANE_PLACEHOLDER_LIST).parent_path() / "cfg" / "cg_view.ini", data / "cfg" / "cg_view.ini",
                  fs::copy_options::overwrite_existing);
    galleryRecord = std::make_unique<VaduZiriZOV4er::GameLibrary::CConfigData>();
    for (const auto& entry : galleryRecord->GetCgViewTable())
      for (const auto& image : entry.images) galleryRecord->MarkCgViewed(image.Key());
    gallery.SetHosts(&widgets, galleryRecord.get(), &galleryPosition);
    gallery.SetSlideSeed(1);
    gallery.Initialize();
    const RECT galleryTab = gallery.GetTab(1).GetIntersectRect();
    widgets.pointer = POINT{(galleryTab.left + galleryTab.right) / 2, (galleryTab.top + galleryTab.bottom) / 2};
    widgets.decide = true;
    gallery.Update();
    widgets.decide = false;
    widgets.pointer = POINT{640, 360};
    for (int i = 0; i < 20; ++i) gallery.Update();
    // The viewer on the panorama (page 4).
    viewerPosition = CApp::GalleryPosition{true, 4, 0};
    viewer.SetHosts(&widgets, galleryRecord.get(), &viewerPosition);
    viewer.Initialize();
    ready = ready && gallery.IsSliding() && viewer.HasPicture();
    // The replay gallery over the sample catalogue: a click on the third category, then the slots half way out.
    fs::copy_file(fs::path(ORVANE_PLACEHOLDER_LIST).parent_path() / "cfg" / "play_view2.ini",
                  data / "cfg" / "play_view2.ini", fs::copy_options::overwrite_existing);
    replays.SetHosts(&widgets, &titleMenu, &replayGame);
    replays.SetSlideSeed(1);
    replays.Initialize();
    const RECT replayTab = replays.GetTab(2).GetIntersectRect();
    widgets.pointer = POINT{(replayTab.left + replayTab.right) / 2, (replayTab.top + replayTab.bottom) / 2};
    widgets.decide = true;
    replays.Update();
    widgets.decide = false;
    widgets.pointer = POINT{640, 360};
    for (int i = 0; i < 20; ++i) replays.Update();
    replaysReady = replays.IsSliding();
    // The save screen with its first page saved full, each slot with a comment of 15 double-byte characters.
    widgets.SetSetting(11, 0);
    save = std::make_unique<CDataScene>(false);
    save->SetHosts(&widgets, &saveMenu, &story);
    save->Initialize();
    std::string comment;
    for (int i = 0; i < 15; ++i) comment += "\x82\xa0";
    for (int i = 0; i < CDataScene::kSlots; ++i) {
      story.GetRecord(0).m_IntA[3000] = i + 1;
      saveReady = save->SaveSlot(i, 0) && saveReady;
      save->GetSlotRecord(i).m_Comment = comment;
      saveReady = save->GetSlotRecord(i).Save(CDataScene::RecordFile(i + 1), false) && saveReady;
    }
    save->SetPage(0);
    // The trial selection seven steps into item 3's slide-in.
    trial.SetHosts(&widgets, &titleMenu);
    trial.Initialize();
    trial.HoverItem(3);
    for (int i = 0; i < 7; ++i) trial.UpdateSlide();
    trialReady = trial.GetShownItem() == 3 && trial.IsSwitching() && trial.GetLoadedCharacterCount() == 3;
    // The route guide over the sample gallery (every picture seen) and catalogue: target 0 in place, then
    // target 5 seven steps into its slide-in.
    guide.SetHosts(&widgets, &titleMenu);
    guide.SetGuideData(galleryRecord.get(), &guideTargets, nullptr);
    guide.Initialize();
    for (int i = 0; i < 20; ++i) guide.UpdatePanel();
    guide.ShowTarget(5);
    for (int i = 0; i < 16 + 7; ++i) guide.UpdatePanel();
    guideReady = guide.GetShownTarget() == 5 && guide.IsBusy() && guide.GetLoadedPictureCount() == 2;
  }
  ~MenuScreens() {
    save.reset();
    std::error_code ec;
    fs::current_path("/", ec);
    fs::remove_all(Folder(), ec);
  }
  static const std::string& Folder() {
    static const std::string folder = [] {
      std::string pattern = "/tmp/orvane-bench-menu-XXXXXX";
      const char* made = mkdtemp(pattern.data());
      return std::string(made != nullptr ? made : "/tmp");
    }();
    return folder;
  }

  orvane_bench::TwoPictureScreen screen;
  QuietWidgets widgets;
  // A few frames to each step of the intro, and a flash fade and logo settle that outlast any run.
  QuietMenu titleMenu{{{"FirstWait", 1},
                       {"BlackFadeIN_Value", 255},
                       {"BlackFadeIN", 2},
                       {"WhiteFadeIN", 3},
                       {"WhiteFadeIN2", 2},
                       {"FlashFrame", 1},
                       {"FlashFadeOut", 1000000},
                       {"LogoScale", 1000000},
                       {"MenuFadeIn", 4}}};
  CTitleScene title;
  std::unique_ptr<VaduZiriZOV4er::GameLibrary::CConfigData> galleryRecord;
  CApp::GalleryPosition galleryPosition, viewerPosition;
  CCgViewScene gallery;
  CInnerCgViewScene viewer;
  bool ready = false;
  ClickingWidgets configWidgets;
  QuietConfig configRecord;
  CConfigScene config;
  bool configReady = false;
  ClickingWidgets soundWidgets;
  QuietConfig soundRecord;
  CConfigScene soundConfig;
  bool soundReady = false;
  CLogoScene logo;
  bool logoReady = false;
  CStartUpScene chooser;
  QuietMenu saveMenu{{}};
  QuietStory story;
  std::unique_ptr<CDataScene> save;
  bool saveReady = true;
  CTrialSelectionScene trial;
  bool trialReady = false;
  CTargetSelect guideTargets;
  CRootGuideSelectionScene guide;
  bool guideReady = false;
  QuietReplay replayGame;
  CPlayViewScene replays;
  bool replaysReady = false;
};

MenuScreens& Screens() {
  static MenuScreens screens;
  return screens;
}

template <class DrawFn>
void DrawFrame(MenuScreens& s, DrawFn draw) {
  auto* device = s.screen.Device();
  device->ClearTarget(0xFF000000u);
  if (!device->BeginScene()) return;
  draw();
  device->EndScene();
}

void BM_PlainFrame(benchmark::State& state) {
  MenuScreens& s = Screens();
  if (!s.ready) return state.SkipWithError("no device or no title");
  orvane_bench::MeasureFrames(state, [&] { DrawFrame(s, [] {}); }, kFrameBudgetMs);
}
BENCHMARK(BM_PlainFrame)->Unit(benchmark::kMillisecond);

void BM_TitleFlashFade(benchmark::State& state) {
  MenuScreens& s = Screens();
  if (!s.ready) return state.SkipWithError("no device or no title");
  orvane_bench::MeasureFrames(
      state,
      [&] {
        s.title.Update();
        DrawFrame(s, [&] { s.title.Draw(); });
      },
      kFrameBudgetMs);
  if (s.title.GetState() != 6 || !s.title.IsFlashOn()) state.SkipWithError("the title left its flash fade");
}
BENCHMARK(BM_TitleFlashFade)->Unit(benchmark::kMillisecond);

// The fade stands still: the frame draws both pages at the same opacities every time.
void BM_ConfigCrossFade(benchmark::State& state) {
  MenuScreens& s = Screens();
  if (!s.ready || !s.configReady) return state.SkipWithError("no device or no settings screen in its fade");
  orvane_bench::MeasureFrames(state, [&] { DrawFrame(s, [&] { s.config.Draw(); }); }, kFrameBudgetMs);
}
BENCHMARK(BM_ConfigCrossFade)->Unit(benchmark::kMillisecond);

void BM_ConfigSoundPage(benchmark::State& state) {
  MenuScreens& s = Screens();
  if (!s.ready || !s.soundReady) return state.SkipWithError("no device or no settings screen on its sound page");
  orvane_bench::MeasureFrames(
      state,
      [&] {
        s.soundConfig.Update();
        DrawFrame(s, [&] { s.soundConfig.Draw(); });
      },
      kFrameBudgetMs);
}
BENCHMARK(BM_ConfigSoundPage)->Unit(benchmark::kMillisecond);
void BM_LogoBreakUp(benchmark::State& state) {
  MenuScreens& s = Screens();
  if (!s.logoReady) return state.SkipWithError("no device or no logo");
  auto& breakUp = s.logo.GetBreakUp();
  orvane_bench::MeasureFrames(
      state,
      [&] {
        if (breakUp.IsFinished()) breakUp.Restart();
        breakUp.Update();
        DrawFrame(s, [&] { s.logo.Draw(); });
      },
      kFrameBudgetMs);
}
BENCHMARK(BM_LogoBreakUp)->Unit(benchmark::kMillisecond);

void BM_StartUpPreview(benchmark::State& state) {
  MenuScreens& s = Screens();
  if (!s.ready) return state.SkipWithError("no device");
  orvane_bench::MeasureFrames(
      state,
      [&] {
        s.chooser.Update();
        DrawFrame(s, [&] { s.chooser.Draw(); });
      },
      kFrameBudgetMs);
  if (!s.chooser.GetPreview().IsShown()) state.SkipWithError("the preview went away");
}
BENCHMARK(BM_StartUpPreview)->Unit(benchmark::kMillisecond);
void BM_GalleryPageSlide(benchmark::State& state) {
  MenuScreens& s = Screens();
  if (!s.ready) return state.SkipWithError("no device or no gallery");
  orvane_bench::MeasureFrames(state, [&] { DrawFrame(s, [&] { s.gallery.Draw(); }); }, kFrameBudgetMs);
}
BENCHMARK(BM_GalleryPageSlide)->Unit(benchmark::kMillisecond);

// The slide stands still: every slot, the figure and the title drawn moved, the frames from their sheet.
void BM_ReplayGalleryCategorySlide(benchmark::State& state) {
  MenuScreens& s = Screens();
  if (!s.ready || !s.replaysReady) return state.SkipWithError("no device or no replay gallery in its slide");
  orvane_bench::MeasureFrames(state, [&] { DrawFrame(s, [&] { s.replays.Draw(); }); }, kFrameBudgetMs);
}
BENCHMARK(BM_ReplayGalleryCategorySlide)->Unit(benchmark::kMillisecond);

void BM_ViewerPanorama(benchmark::State& state) {
  MenuScreens& s = Screens();
  if (!s.ready) return state.SkipWithError("no device or no viewer");
  int frame = 0;
  orvane_bench::MeasureFrames(
      state,
      [&] {
        // The pointer sweeps across the screen, so the picture pans every frame.
        s.widgets.pointer = POINT{(frame++ * 16) % 1281, 360};
        s.viewer.Update();
        DrawFrame(s, [&] { s.viewer.Draw(); });
      },
      kFrameBudgetMs);
}
BENCHMARK(BM_ViewerPanorama)->Unit(benchmark::kMillisecond);
void BM_SaveScreenNineSlots(benchmark::State& state) {
  MenuScreens& s = Screens();
  if (!s.ready || !s.save || !s.saveReady) return state.SkipWithError("no device or no saved slots");
  orvane_bench::MeasureFrames(
      state,
      [&] {
        s.save->Update();
        DrawFrame(s, [&] { s.save->Draw(); });
      },
      kFrameBudgetMs);
}
BENCHMARK(BM_SaveScreenNineSlots)->Unit(benchmark::kMillisecond);

void BM_TrialPanelSlide(benchmark::State& state) {
  MenuScreens& s = Screens();
  if (!s.ready || !s.trialReady) return state.SkipWithError("no device or no trial panel");
  orvane_bench::MeasureFrames(state, [&] { DrawFrame(s, [&] { s.trial.Draw(); }); }, kFrameBudgetMs);
}
BENCHMARK(BM_TrialPanelSlide)->Unit(benchmark::kMillisecond);

void BM_RouteGuidePanelSlide(benchmark::State& state) {
  MenuScreens& s = Screens();
  if (!s.ready || !s.guideReady) return state.SkipWithError("no device or no route guide panel");
  orvane_bench::MeasureFrames(state, [&] { DrawFrame(s, [&] { s.guide.Draw(); }); }, kFrameBudgetMs);
}
BENCHMARK(BM_RouteGuidePanelSlide)->Unit(benchmark::kMillisecond);

// One whole slot: 27 files written under temporary names and put in place, the page read back. Target: 100 ms.
void BM_SlotSave(benchmark::State& state) {
  MenuScreens& s = Screens();
  if (!s.ready || !s.save) return state.SkipWithError("no device");
  for (auto _ : state) {
    if (!s.save->SaveSlot(4, 0)) return state.SkipWithError("the slot was not saved");
  }
}
BENCHMARK(BM_SlotSave)->Unit(benchmark::kMillisecond);

// The music room playing: five heard tracks listed, the rings turning and the title scrolling every frame (the
// player holds a tone on the test audio output, which mixes only when asked, so the tone never ends). Target:
// within a quarter of the frame budget.
class QuietRoom : public ISoundRoomHost {
 public:
  bool IsPointerHeld() override { return false; }
  void FadeTalkSounds(bool, int) override {}
};

struct SoundRoomBench {
  explicit SoundRoomBench(MenuScreens& s) {
    if (!s.ready) return;
    const fs::path data = fs::path(MenuScreens::Folder()) / "game";
    std::ifstream list(ORVANE_PLACEHOLDER_LIST);
    std::string line;
    while (std::getline(list, line)) {
      if (line.rfind("obj\\i00", 0) != 0) continue;
      VaduZiriZOV4er::Tools::PlaceholderPicture picture;
      std::string error;
      if (!VaduZiriZOV4er::Tools::DrawPlaceholder(line, &picture, &error) ||
          !VaduZiriZOV4er::Tools::WritePlaceholder(picture, data.string(), &error))
        return;
    }
    // A second of a 16-bit stereo square tone as "bgm\tone.wav", the table's five entries all of it.
    fs::create_directories(data / "bgm");
    {
      std::ofstream wav(data / "bgm" / "tone.wav", std::ios::binary);
      const std::uint32_t frames = 44100, bytes = frames * 4;
      const auto put = [&wav](std::uint32_t value, int size) {
        for (int i = 0; i < size; ++i) wav.put(static_cast<char>((value >> (8 * i)) & 0xFF));
      };
      wav << "RIFF";
      put(36 + bytes, 4);
      wav << "WAVEfmt ";
      for (auto [value, size] : {std::pair{16u, 4}, {1u, 2}, {2u, 2}, {44100u, 4}, {44100u * 4u, 4}, {4u, 2}, {16u, 2}})
        put(value, size);
      wav << "data";
      put(bytes, 4);
      for (std::uint32_t i = 0; i < frames * 2; ++i) put((i / 100) % 2 != 0 ? 6000u : 0xE890u, 2);
    }
    fs::create_directories(data / "cfg");
    {
      std::ofstream table(data / "cfg" / "sound_view.ini");
      for (int i = 0; i < 5; ++i) table << "bgm\\tone.wav\n";
    }
    platform::testing::SetAudioOutput(platform::testing::AudioOutput::Manual);
    hwnd = s.screen.Device()->GetDirect3D8()->GetHwnd();
    if (!VaduZiriZOV4er::Base::Sound::CDirectSoundManager::GetInstance()->Initialize(hwnd)) return;
    record = std::make_unique<VaduZiriZOV4er::GameLibrary::CConfigData>();
    record->MarkSoundHeard("bgm\\tone.wav");
    room = std::make_unique<CSoundViewScene>();
    room->SetHosts(&s.widgets, &menu, &quiet, record.get());
    room->SetShuffleSeed(1);
    room->Initialize();
    room->SelectTrack(2);
    room->Play();
    for (int i = 0; i < 10; ++i) room->Update();
    ready = room->IsPlaying() && room->GetRingAngle() > 0.0f;
  }
  ~SoundRoomBench() {
    room.reset();
    if (hwnd != nullptr) VaduZiriZOV4er::Base::Sound::CDirectSoundManager::GetInstance()->Release(hwnd);
    platform::testing::SetAudioOutput(platform::testing::AudioOutput::Sdl);
  }
  HWND hwnd = nullptr;
  QuietMenu menu{{}};
  QuietRoom quiet;
  std::unique_ptr<VaduZiriZOV4er::GameLibrary::CConfigData> record;
  std::unique_ptr<CSoundViewScene> room;
  bool ready = false;
};

void BM_SoundRoomPlaying(benchmark::State& state) {
  static SoundRoomBench bench(Screens());
  if (!bench.ready) return state.SkipWithError("no device, no audio output or no music room");
  orvane_bench::MeasureFrames(
      state,
      [&] {
        bench.room->Update();
        DrawFrame(Screens(), [&] { bench.room->Draw(); });
      },
      kFrameBudgetMs);
}
BENCHMARK(BM_SoundRoomPlaying)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
