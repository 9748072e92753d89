// The program from start to end, each run in a child process (start-up and shut-down happen once per
// process): start, paced frames and a confirmed close; a refused close and SIGTERM; a lost device restored and
// a failed scene left unpresented; a window that cannot be made; the single-instance checks; the 24-bit desktop;
// the window type and screen mode of the stored settings record.
#include "game/scene/config_scene.h"
#include "game/app/app.h"
#include "game/app/my_app_base.h"
#include "game/app/win_main.h"
#include "game/app/change_window.h"
#include "game/scene/scene_id.h"
#include "game/scene/logo_scene.h"
#include "game/scene/stand_in_scenes.h"
#include "gamebase/task/scene_task_control.h"
#include "sound/wavesound/wave_sound.h"
#include "talk/manager/talk_manager.h"
#include "talk/message/message_manager.h"

#include "base/app/app_manager.h"
#include "base/app/single_app.h"
#include "base/thread/thread.h"
#include "base/thread/critical_section.h"
#include "graphics3d/device_test_support.h"
#include "platform/d3d8/testing.h"
#include "platform/testing.h"
#include "platform/win32/kernel.h"
#include "platform/win32/window.h"
#include "sound/directsound/direct_sound.h"
#include "support/log_text.h"
#include "support/snapshot.h"
#include "program_harness.h"
#include "talk/record/config_data.h"
#include "talk/record/setting_index.h"
#include "tools/placeholder/placeholder.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <atomic>
#include <csignal>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <thread>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;
using namespace VaduZiriZOV4er::Base;
namespace G3D = VaduZiriZOV4er::Base::Graphics::Graphics3D;

std::string ReadFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

bool WaitFrames(CMyAppBase* app, std::uint32_t frames) {
  const std::uint32_t target = app->GetFrameCount() + frames;
  for (int i = 0; i < 500 && app->GetFrameCount() < target; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return app->GetFrameCount() >= target;
}

// In the child: a clock that moves only when the game thread sleeps, by the time it asks for, so that the
// frame pacing is measured exactly whatever the machine's load. Other threads sleep in real time.
void UseSleepDrivenClock() { UseFixedClock(); }

TEST_F(ProgramTest, RunsPacedFramesAndEndsWhenTheCloseIsConfirmed) {
  // While the box is open, two more close requests arrive and the box pumps them: still one box.
  EXPECT_EXIT(
      {
        UseSleepDrivenClock();
        RunProgram(
            IDYES, 1,
            [](CMyAppBase* app) {
              // At 60 frames a second each frame takes 16 or 17 ms; up to 15 frames may follow at once
              // when the loop was late (a lateness over 250 ms is forgiven rather than caught up). Each
              // reading is a frame count with a clock time that no finished frame came between; a
              // frame under way may have slept already (one frame more at each end).
              auto sample = [app](std::uint32_t* frames, std::uint32_t* time) {
                for (;;) {
                  *frames = app->GetFrameCount();
                  *time = timeGetTime();
                  if (app->GetFrameCount() == *frames) return;
                }
              };
              // Measured once the loop runs: the start-up's own waits come before.
              if (!WaitFrames(app, 2)) std::_Exit(91);
              std::uint32_t f0, t0, f1, t1;
              sample(&f0, &t0);
              if (!WaitFrames(app, 40)) std::_Exit(91);
              sample(&f1, &t1);
              const std::uint32_t frames = f1 - f0;
              const std::uint32_t elapsed = t1 - t0;
              if (frames * 16 > elapsed + 17 * 16 || elapsed > (frames + 2) * 17) std::_Exit(93);
              PostMessageA(app->GetHwnd(), WM_CLOSE, 0, 0);
            },
            [] {
              if (g_boxes.lastText != "ゲームを終了します。\nよろしいですか？" || g_boxes.lastCaption != "終了確認") {
                std::_Exit(96);
              }
              HWND hwnd = GetRunningApp()->GetHwnd();
              PostMessageA(hwnd, WM_CLOSE, 0, 0);
              PostMessageA(hwnd, WM_CLOSE, 0, 0);
              MSG msg;
              while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageA(&msg);
            });
      },
      ::testing::ExitedWithCode(0), "");
  const std::string log = orvane_test::ReadLogText(LogPath());
  EXPECT_EQ(log.rfind("### --------------", 0), 0u) << log;
  ASSERT_GE(log.size(), 4u);
  EXPECT_NE(log.find("\r\n ---------end of process "), std::string::npos);
  EXPECT_EQ(log.substr(log.size() - 4), "\r\n\r\n");
}

TEST_F(ProgramTest, RunsWithSoundOnTheDummyAudioDriverAndSilentWithoutAnyDriver) {
  struct Case {
    const char* name;
    const char* driver;
    bool sound;
  };
  const Case cases[] = {{"dummy driver", "dummy", true}, {"no audio driver at all", "no-such-driver", false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EXIT(
        {
          setenv("SDL_AUDIODRIVER", c.driver, 1);
          const bool sound = c.sound;
          RunProgram(IDYES, 1, [sound](CMyAppBase* app) {
            if (!WaitFrames(app, 10)) std::_Exit(91);
            Sound::CDirectSound* device = Sound::CDirectSoundManager::GetInstance()->Find(app->GetHwnd());
            if (device == nullptr || device->IsInitialised() != sound) std::_Exit(93);
            PostMessageA(app->GetHwnd(), WM_CLOSE, 0, 0);
          });
        },
        ::testing::ExitedWithCode(0), "");
    const std::string log = orvane_test::ReadLogText(LogPath());
    EXPECT_EQ(log.find("CDirectSound::_Initialize() Initializeに失敗しました") != std::string::npos, !c.sound) << log;
    EXPECT_NE(log.find("\r\n ---------end of process "), std::string::npos) << log;
  }
}

TEST_F(ProgramTest, ARefusedCloseKeepsRunningAndSigtermEndsWithoutAsking) {
  EXPECT_EXIT(RunProgram(IDNO, 1,
                         [](CMyAppBase* app) {
                           PostMessageA(app->GetHwnd(), WM_CLOSE, 0, 0);
                           if (!WaitFrames(app, 10)) std::_Exit(92);
                           kill(getpid(), SIGTERM);
                         }),
              ::testing::ExitedWithCode(0), "");
}

// An exit signal while the quit question is open in the dialog host's nested loop (the game thread inside it):
// the box ends as its cancel would, the game saves its settings record and exits with 0. A run that stays in the
// box is ended by the watchdog with 99; SIGHUP (a closed terminal, a logout) is taken as SIGTERM is.
class ExitSignalTest : public ProgramTest, public ::testing::WithParamInterface<int> {};

TEST_P(ExitSignalTest, EndsAnOpenQuestionsNestedLoopAndTheGameSavesAndExits) {
  VaduZiriZOV4er::GameLibrary::CConfigData before;
  ASSERT_FALSE(before.Load(false)) << "no settings record before the run";
  EXPECT_EXIT(
      {
        static std::atomic<bool> open{false};
        BlockExitSignals();  // before the watchdog's thread, which must not take the signal
        platform::testing::SetMessageBoxFailure([] { return true; });  // the box is the dialog host's
        platform::testing::SetDialogDriver([](HWND) { open = true; });
        platform::testing::SetDialogLoopAfterDriver(true);
        std::thread([] {
          std::this_thread::sleep_for(std::chrono::seconds(90));
          std::_Exit(99);
        }).detach();
        RunProgram(0, 0, [signal = GetParam()](CMyAppBase* app) {
          if (!WaitFrames(app, 2)) std::_Exit(91);
          PostMessageA(app->GetHwnd(), WM_CLOSE, 0, 0);
          for (int i = 0; i < 3000 && !open; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
          if (!open) std::_Exit(92);
          kill(getpid(), signal);
        });
      },
      ::testing::ExitedWithCode(0), "");
  const std::string log = orvane_test::ReadLogText(LogPath());
  EXPECT_NE(log.find("\r\n ---------end of process "), std::string::npos) << log;
  VaduZiriZOV4er::GameLibrary::CConfigData after;
  EXPECT_TRUE(after.Load(false)) << "the settings record was saved";
}

INSTANTIATE_TEST_SUITE_P(Signals, ExitSignalTest, ::testing::Values(SIGTERM, SIGHUP),
                         [](const auto& info) { return std::string(info.param == SIGHUP ? "SIGHUP" : "SIGTERM"); });

// A save that a kill cut short after its list of files was in place is finished at the next start, and every
// other temporary of the save folder (a save killed before its list, a list never put in place) goes.
TEST_F(ProgramTest, TheStartFinishesASaveAKillCutShortAndRemovesLeftoverTemporaries) {
  const fs::path save = root_ / "data" / "Dunmel" / "save";
  fs::create_directories(save);
  const std::pair<const char*, const char*> files[] = {
      {"save001.sav", "old record"},          {"save001s00.sav", "old history"},
      {"save001.sav.new", "new record"},      {"save001s00.sav.new", "new history"},
      {"save001.sav.commit", "save001s00.sav\nsave001.sav\n"},
      {"save002.bmp.new", "a save killed before its list"}, {"save002.sav.commit.new", "save002.bmp\n"}};
  for (const auto& [name, bytes] : files) std::ofstream(save / name, std::ios::binary) << bytes;
  EXPECT_EXIT(RunProgram(IDOK, 0,
                         [](CMyAppBase* app) {
                           if (!WaitFrames(app, 2)) std::_Exit(91);
                           kill(getpid(), SIGTERM);
                         }),
              ::testing::ExitedWithCode(0), "");
  EXPECT_EQ(ReadFile(save / "save001.sav"), "new record");
  EXPECT_EQ(ReadFile(save / "save001s00.sav"), "new history");
  for (const auto& entry : fs::directory_iterator(save)) {
    const std::string name = entry.path().filename().string();
    EXPECT_TRUE(name.ends_with(".sav")) << name;
  }
  EXPECT_FALSE(fs::exists(save / "save002.bmp"));
}

// Counts the lines of a log that equal line.
int CountLines(const std::string& log, const std::string& line) {
  int n = 0;
  for (std::size_t at = log.find("\r\n" + line + "\r\n"); at != std::string::npos;
       at = log.find("\r\n" + line + "\r\n", at + 1))
    ++n;
  return n;
}

TEST_F(ProgramTest, ALostDeviceIsRestoredAndPresentsAgain) {
  using platform::d3d8::testing::DeviceLoss;
  EXPECT_EXIT(RunProgram(IDOK, 0,
                         [](CMyAppBase* app) {
                           namespace d3d = platform::d3d8::testing;
                           if (!WaitFrames(app, 5)) std::_Exit(81);
                           d3d::SetDeviceLoss(DeviceLoss::Lost);
                           if (!WaitFrames(app, 5)) std::_Exit(82);
                           // Lost: nothing is drawn or presented, however many frames pass.
                           const std::uint64_t presented = d3d::PresentedFrames();
                           if (!WaitFrames(app, 20)) std::_Exit(83);
                           if (d3d::PresentedFrames() != presented) std::_Exit(84);
                           // The device can be reset again: the loop restores it and presents within a few frames
                           // (a loaded machine may skip the drawing of a long run of late frames).
                           d3d::SetDeviceLoss(DeviceLoss::NotReset);
                           for (int frame = 0; frame < 600 && d3d::PresentedFrames() == presented; ++frame)
                             if (!WaitFrames(app, 1)) std::_Exit(85);
                           if (d3d::PresentedFrames() == presented) std::_Exit(86);
                           kill(getpid(), SIGTERM);
                         }),
              ::testing::ExitedWithCode(0), "");
  const std::string log = orvane_test::ReadLogText(LogPath());
  EXPECT_EQ(CountLines(log, "CDirect3DDrawFrame::IsLost() デバイスが失われました"), 1) << log;
  EXPECT_EQ(CountLines(log, "CDirect3DDrawFrame::Restore() デバイスを復元しました"), 1) << log;
}

// A scene that cannot begin (the device refuses BeginScene without being lost) is neither presented nor counted;
// once scenes begin again the frames are presented again.
TEST_F(ProgramTest, AFrameWhoseSceneFailedIsNotPresented) {
  EXPECT_EXIT(RunProgram(IDOK, 0,
                         [](CMyAppBase* app) {
                           namespace d3d = platform::d3d8::testing;
                           if (!WaitFrames(app, 5)) std::_Exit(81);
                           G3D::CDirect3D8* direct3D = G3D::CDirect3D8Manager::GetInstance()->Find(app->GetHwnd());
                           if (direct3D == nullptr || direct3D->GetDevice() == nullptr) std::_Exit(82);
                           G3D::CD3DDevice* device = direct3D->GetDevice();
                           orvane_test::d3d::DeviceProxy* proxy = nullptr;
                           {
                             Thread::CCriticalLock lock(device->GetLock());
                             proxy = G3D::CD3DDeviceTestAccess::InstallProxy(device);
                             proxy->fail = [](const orvane_test::d3d::DeviceProxy::Call& call) {
                               return call.name == "BeginScene" ? D3DERR_INVALIDCALL : D3D_OK;
                             };
                           }
                           if (!WaitFrames(app, 2)) std::_Exit(83);
                           // A frame that began its scene before the proxy came may still present once.
                           const std::uint64_t presented = d3d::PresentedFrames();
                           int presentCalls = 0;
                           {
                             Thread::CCriticalLock lock(device->GetLock());
                             presentCalls = proxy->Count("Present");
                           }
                           // Late frames are updated but not drawn, and on a loaded machine a run of frames can
                           // all be late: wait for frames that tried to begin their scenes, not a number of frames.
                           const auto beginsTried = [&] {
                             Thread::CCriticalLock lock(device->GetLock());
                             return proxy->Count("BeginScene");
                           };
                           const int begins = beginsTried();
                           for (int frame = 0; frame < 600 && beginsTried() < begins + 5; ++frame)
                             if (!WaitFrames(app, 1)) std::_Exit(84);
                           if (d3d::PresentedFrames() != presented) std::_Exit(85);
                           {
                             Thread::CCriticalLock lock(device->GetLock());
                             if (proxy->Count("BeginScene") < begins + 5 || proxy->Count("Present") != presentCalls) {
                               std::_Exit(86);
                             }
                             proxy->fail = nullptr;
                           }
                           for (int frame = 0; frame < 600 && d3d::PresentedFrames() == presented; ++frame)
                             if (!WaitFrames(app, 1)) std::_Exit(87);
                           if (d3d::PresentedFrames() == presented) std::_Exit(88);
                           kill(getpid(), SIGTERM);
                         }),
              ::testing::ExitedWithCode(0), "");
}

// In the child: the game started as "orvane --scene 16"; the first running frame checks the main talk's layout.
[[noreturn]] void RunIntoTheStory() {
  BlockExitSignals();
  CApp::SetFrameObserver([](CApp& app, bool running) {
    if (!running) return;
    const float scale = app.m_pTalkManager != nullptr ? app.m_pTalkManager->GetMessageManager()->GetScale() : -1.0f;
    std::_Exit(app.m_Config.GetScreenWidth() == 1280 && scale == 1.0f ? 0 : 3);
  });
  char name[] = "orvane";
  char scene[] = "--scene";
  char id[] = "16";
  char* argv[] = {name, scene, id, nullptr};
  std::exit(OrvaneMain(3, argv) == 0 ? 4 : 5);
}

// A first start (no settings record) straight into the story with "--scene 16": the main talk is laid out for the
// 1280 x 720 screen of window type 0 the game starts on, not for the 0 x 0 screen of the type not chosen yet.
TEST_F(ProgramTest, AFirstStartIntoASceneLaysTheMainTalkOutForItsScreen) {
  EXPECT_EXIT(RunIntoTheStory(), ::testing::ExitedWithCode(0), "");
}

TEST_F(ProgramTest, AWindowThatCannotBeMadeEndsTheProgram) {
  EXPECT_EXIT(
      {
        CMyAppBase::SetWindowInfoOverride([](AppFrame::CWindowInfo& info) {
          info.className = "OrvaneTestUnregistrable";
          info.wndClass.cbSize = 1;
        });
        RunProgram(IDOK, 0, nullptr);
      },
      ::testing::ExitedWithCode(1), "orvane: no game window: the window could not be made");
  const std::string log = orvane_test::ReadLogText(LogPath());
  EXPECT_NE(log.find("\r\nCAppBase::ThreadProc() ウィンドウ作成に失敗しました\r\n"), std::string::npos) << log;
}

TEST_F(ProgramTest, ASecondCopyEndsAtOnceWithoutAWindow) {
  struct Case {
    const char* name;
    void (*holdLock)(const std::string& appName);
    int boxes;
  };
  const Case cases[] = {
      {"same program path",
       [](const std::string&) {
         static AppFrame::CSingleApp first;
         first.Check();
       },
       0},
      {"another copy holds the AppName lock",
       [](const std::string& appName) {
         static Thread::CMutex held;
         held.Create(appName.c_str());
       },
       0},
      {"24-bit desktop",
       [](const std::string&) {
         platform::testing::SetScreenBitsPerPixel(24);
         platform::testing::SetMessageBoxResponder([](const std::string& text, const std::string& caption, UINT type) {
           ++g_boxes.count;
           const bool expected = caption == "警告" && (type & MB_ICONMASK) == MB_ICONERROR &&
                                 text.rfind("画面解像度24bitカラーで起動することができません。\n", 0) == 0;
           if (!expected) std::_Exit(99);
           return IDOK;
         });
       },
       1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EXIT(
        {
          c.holdLock(appName_);
          RunProgram(c.boxes == 0 ? IDOK : 0, c.boxes, nullptr);
        },
        ::testing::ExitedWithCode(0), "");
    // The log is opened only after the checks.
    EXPECT_FALSE(fs::exists(LogPath()));
  }
}

// The settings record of the previous run: the game starts full screen in its window type. Full screen left by
// the window itself (the desktop's restore) is taken into the settings; a window resized by hand gets its
// type's size back; at the end the record is saved with the full-screen sizes the display offers.
TEST_F(ProgramTest, StartsInTheStoredWindowTypeAndScreenModeAndFollowsTheWindow) {
  namespace Setting = VaduZiriZOV4er::GameLibrary::Setting;
  {
    VaduZiriZOV4er::GameLibrary::CConfigData record;
    record.SetDefaults();
    record.SetSetting(Setting::kScreenMode, 32);
    record.SetSetting(Setting::kWindowType, 12);
    // Started before: the stored type and screen mode, not the safe display of a first start.
    record.SetGlobal(CApp::GI_STARTED_BEFORE, 1);
    ASSERT_TRUE(record.Save());
  }
  EXPECT_EXIT(RunProgram(IDOK, 0,
                         [](CMyAppBase* app) {
                           const HWND hwnd = app->GetHwnd();
                           AppFrame::IWindow* window = app->GetWindow();
                           auto clientIs = [hwnd](int width, int height) {
                             RECT client{};
                             return GetClientRect(hwnd, &client) && client.right == width && client.bottom == height;
                           };
                           if (!WaitFrames(app, 3)) std::_Exit(81);
                           // Full screen at 32 bits: the display mode is the 800 x 600 of type 12.
                           if (window->GetFullScreenDepth() != 32 || !clientIs(800, 600)) std::_Exit(82);
                           if (GetSystemMetrics(SM_CXSCREEN) != 800 || GetSystemMetrics(SM_CYSCREEN) != 600) {
                             std::_Exit(83);
                           }
                           PostMessageA(hwnd, WM_SYSCOMMAND, SC_RESTORE, 0);
                           if (!WaitFrames(app, 3)) std::_Exit(84);
                           if (window->GetFullScreenDepth() != 0 || GetSystemMetrics(SM_CXSCREEN) == 800) {
                             std::_Exit(85);
                           }
                           RECT outer{};
                           GetWindowRect(hwnd, &outer);
                           SetWindowPos(hwnd, nullptr, outer.left, outer.top, 500, 400, SWP_NOZORDER);
                           if (clientIs(800, 600)) std::_Exit(86);
                           if (!WaitFrames(app, 3)) std::_Exit(87);
                           if (!clientIs(800, 600)) std::_Exit(88);
                           kill(getpid(), SIGTERM);
                         }),
              ::testing::ExitedWithCode(0), "");
  VaduZiriZOV4er::GameLibrary::CConfigData saved;
  ASSERT_TRUE(saved.Load());
  EXPECT_EQ(saved.GetSetting(Setting::kScreenMode), 0);
  EXPECT_EQ(saved.GetSetting(Setting::kWindowType), 12);
  // 800 x 600 fits every desktop; the 1280 x 960 mode is offered only by one that tall.
  EXPECT_EQ(saved.GetGlobal(CApp::GI_FULL_SCREEN_MODE_BASE + 5), 1);
  const bool tall = GetSystemMetrics(SM_CXSCREEN) >= 1280 && GetSystemMetrics(SM_CYSCREEN) >= 960;
  EXPECT_EQ(saved.GetGlobal(CApp::GI_FULL_SCREEN_MODE_BASE + 3), tall ? 1 : 0);
}

// ---- The game shell's frame loop and scenes, driven from the game thread at the end of each frame ----

// A 16-bit mono PCM WAVE file of a steady tone (longer than 3 s: streamed, as music is).
void WriteTone(const fs::path& path, int seconds) {
  const std::uint32_t rate = 22050, samples = rate * static_cast<std::uint32_t>(seconds), bytes = samples * 2;
  std::ofstream out(path, std::ios::binary);
  auto u32 = [&out](std::uint32_t v) { out.write(reinterpret_cast<const char*>(&v), 4); };
  auto u16 = [&out](std::uint16_t v) { out.write(reinterpret_cast<const char*>(&v), 2); };
  out << "RIFF";
  u32(36 + bytes);
  out << "WAVEfmt ";
  u32(16);
  u16(1);
  u16(1);
  u32(rate);
  u32(rate * 2);
  u16(2);
  u16(16);
  out << "data";
  u32(bytes);
  for (std::uint32_t i = 0; i < samples; ++i) u16(static_cast<std::uint16_t>((i / 25) % 2 ? 8000 : -8000));
}

CStandInScene* CurrentStandIn(CApp& app) {
  if (app.m_pSceneControl == nullptr) return nullptr;
  return dynamic_cast<CStandInScene*>(app.m_pSceneControl->m_TaskControl.GetTaskById(app.m_pSceneControl->m_CurrentId));
}

bool ClientIs(CApp& app, int width, int height) {
  RECT client{};
  return GetClientRect(app.GetHwnd(), &client) && client.right == width && client.bottom == height;
}

// The fixed clock runs no faster than real time however cheap the frames are (sound plays in real time): over 60
// frames of a still stand-in scene its time passes in no less real time, but for the first frame's sleep (the
// clock may have fallen behind real time before it).
TEST_F(ProgramTest, TheFixedClockRunsNoFasterThanRealTime) {
  EXPECT_EXIT((UseFixedClock(), RunObserved([](CApp& app, bool) {
                using Steady = std::chrono::steady_clock;
                static int frame = 0;
                static Steady::time_point real0;
                static std::uint32_t clock0 = 0;
                ++frame;
                if (frame == 1) {
                  UseStandInScene(SCENE_ROOT_GUIDE_SELECTION, true);
                  app.JumpScene(SCENE_ROOT_GUIDE_SELECTION, 0, 0);
                } else if (frame == 20) {
                  if (CurrentStandIn(app) == nullptr) std::_Exit(70);
                  real0 = Steady::now();
                  clock0 = timeGetTime();
                } else if (frame == 80) {
                  const std::uint32_t clock = timeGetTime() - clock0;
                  const auto real = std::chrono::duration_cast<std::chrono::milliseconds>(Steady::now() - real0).count();
                  if (clock < 60 * 16 || clock > real + 2 * 17) {
                    std::fprintf(stderr, "clock %u ms in %lld ms\n", clock, static_cast<long long>(real));
                    std::_Exit(71);
                  }
                  app.RequestExit();
                }
              })),
              ::testing::ExitedWithCode(0), "");
}

// Focus lost in a window with value 172 = 0: the scenes are drawn but not updated, wave sounds are muted and the
// menu music is paused at its position; focus back: the music resumes there and input stays locked two frames.
TEST_F(ProgramTest, AnInactiveWindowPausesTheGameAndTheMusicAndResumesWhereItWas) {
  namespace Setting = VaduZiriZOV4er::GameLibrary::Setting;
  StoreRecord([](VaduZiriZOV4er::GameLibrary::CConfigData& r) { r.SetSetting(Setting::kKeepRunningInactive, 0); });
  WriteTone(root_ / "tone.wav", 6);
  // On the fixed clock: a loaded machine that falls behind would leave out draws to catch up.
  EXPECT_EXIT((UseFixedClock(), RunObserved([tone = SystemPath(root_ / "tone.wav")](CApp& app, bool running) {
                static int frame = 0, phase = 0, paused = 0, resumed = 0, updates = 0, draws = 0;
                static double kept = 0;
                ++frame;
                // A stand-in stays current (the scene the logo goes on to is no stand-in).
                if (frame == 1) {
                  UseStandInScene(SCENE_ROOT_GUIDE_SELECTION, true);
                  app.JumpScene(SCENE_ROOT_GUIDE_SELECTION, 0, 0);
                }
                CStandInScene* scene = CurrentStandIn(app);
                switch (phase) {
                  case 0:
                    if (frame < 5) return;
                    if (!app.m_BGM.Load(tone) || !app.m_BGM.Play(true, 0.0)) std::_Exit(70);
                    phase = 1;
                    return;
                  case 1:
                    if (frame < 40) return;
                    if (!running) std::_Exit(71);
                    platform::testing::PushWindowEvent(app.GetHwnd(), SDL_WINDOWEVENT_FOCUS_LOST);
                    phase = 2;
                    return;
                  case 2:
                    if (running) {
                      if (frame > 200) std::_Exit(72);
                      return;
                    }
                    if (scene == nullptr || !app.m_BGM.IsPause() || app.m_BgmPausePos <= 0.0) std::_Exit(73);
                    if (!VaduZiriZOV4er::Base::Sound::CWaveSound::IsMuted() || !app.m_Keyboard.IsLocked()) std::_Exit(74);
                    if (paused == 0) {
                      updates = scene->GetUpdateCount();
                      draws = scene->GetDrawCount();
                      kept = app.m_BgmPausePos;
                    } else if (scene->GetUpdateCount() != updates || app.m_BgmPausePos != kept) {
                      std::_Exit(75);
                    }
                    if (++paused == 10) {
                      // Drawn, not updated.
                      if (scene->GetDrawCount() < draws + 8) std::_Exit(76);
                      platform::testing::PushWindowEvent(app.GetHwnd(), SDL_WINDOWEVENT_FOCUS_GAINED);
                      phase = 3;
                    }
                    return;
                  case 3:
                    if (!running) {
                      if (frame > 400) std::_Exit(77);
                      return;
                    }
                    ++resumed;
                    if (resumed == 1) {
                      if (app.m_BGM.IsPause() || !app.m_BGM.IsPlay()) std::_Exit(78);
                      // Resumed at the kept position (a loaded machine may have played on a little since).
                      const double at = app.m_BGM.GetCurrentPos();
                      if (at < kept - 0.05 || at > kept + 1.0) std::_Exit(79);
                      if (VaduZiriZOV4er::Base::Sound::CWaveSound::IsMuted()) std::_Exit(80);
                    }
                    // Two locked frames after the last paused one.
                    if (app.m_Keyboard.IsLocked() != (resumed <= 2)) std::_Exit(81 + resumed);
                    if (resumed == 3) app.RequestExit();
                    return;
                }
              })),
              ::testing::ExitedWithCode(0), "");
}

// Focus lost: in full screen the talk's skip and auto modes end; in a window with value 172 = 1 the game keeps
// running and the modes stay.
TEST_F(ProgramTest, FocusLostEndsSkipAndAutoInFullScreenAndAWindowKeepsRunning) {
  namespace Setting = VaduZiriZOV4er::GameLibrary::Setting;
  for (int screenMode : {32, 0}) {
    SCOPED_TRACE(screenMode);
    StoreRecord([screenMode](VaduZiriZOV4er::GameLibrary::CConfigData& r) { r.SetSetting(Setting::kScreenMode, screenMode); });
    EXPECT_EXIT(RunObserved([screenMode](CApp& app, bool running) {
                  static int frame = 0, after = 0;
                  ++frame;
                  if (frame == 5) {
                    if (app.GetFullScreenDepth() != screenMode) std::_Exit(70);
                    app.m_pTalkManager->SetSkipMode(true);
                    app.m_pTalkManager->SetAutoMode(true);
                    platform::testing::PushWindowEvent(app.GetHwnd(), SDL_WINDOWEVENT_FOCUS_LOST);
                  }
                  if (frame <= 5) return;
                  const bool modes = app.m_pTalkManager->IsSkipMode() || app.m_pTalkManager->IsAutoMode();
                  if (screenMode != 0) {
                    if (!modes) app.RequestExit();
                    else if (frame > 100) std::_Exit(71);
                    return;
                  }
                  // In a window: every frame runs and the modes stay.
                  if (!running || !modes) std::_Exit(72);
                  if (++after == 20) app.RequestExit();
                }),
                ::testing::ExitedWithCode(0), "");
  }
}

// A requested window type applies at the next frame: new client size, new talk managers, listeners told; the
// scene shown draws its text again on the new device.
TEST_F(ProgramTest, ARequestedWindowTypeChangesTheWindowAtTheNextFrame) {
  StoreRecord();
  const fs::path shot = root_ / "after.bmp";
  // The 60th presented frame: a stand-in, jumped to at the first frame, shows its name. On the fixed clock no
  // frame is ever late, so a loaded machine draws every frame as a quiet one does (the loop ends once the picture
  // exists).
  setenv("ORVANE_SNAPSHOT", ("60:" + shot.string()).c_str(), 1);
  setenv("ORVANE_FIXED_CLOCK", "1", 1);
  EXPECT_EXIT(RunObserved([shot](CApp& app, bool) {
                static int frame = 0;
                static int talkMade = 0;  // talk managers made before the change
                struct Counter : IChangeWindow {
                  int before = 0, after = 0, finished = 0;
                  void BeforeChangeWindow() override { ++before; }
                  void AfterChangeWindow() override { ++after; }
                  void ChangeWindowFinished() override { ++finished; }
                };
                static Counter counter;
                ++frame;
                if (frame == 1) {
                  UseStandInScene(SCENE_ROOT_GUIDE_SELECTION, true);
                  app.JumpScene(SCENE_ROOT_GUIDE_SELECTION, 0, 0);
                }
                if (frame == 3) {
                  if (!ClientIs(app, 800, 600)) std::_Exit(70);
                  CChangeWindowManager::GetInstance()->Add(&counter);
                  talkMade = app.m_TalkManagersMade;
                  app.m_RequestedWindowType = 11;
                } else if (frame == 4) {
                  CChangeWindowManager::GetInstance()->Remove(&counter);
                  if (!ClientIs(app, 1024, 768)) std::_Exit(71);
                  if (app.m_Config.GetSetting(VaduZiriZOV4er::GameLibrary::Setting::kWindowType) != 11) std::_Exit(72);
                  if (app.m_pTalkManager == nullptr || app.m_TalkManagersMade <= talkMade || app.m_pReplayTalkManager != nullptr)
                    std::_Exit(73);
                  if (counter.before != 1 || counter.after != 1 || counter.finished != 1) std::_Exit(74);
                  if (app.m_DrawFrame.GetDevice() == nullptr) std::_Exit(75);
                } else if (frame > 4 && fs::exists(shot)) {
                  // The new device presents and the window keeps its new size.
                  if (!ClientIs(app, 1024, 768)) std::_Exit(76);
                  app.RequestExit();
                } else if (frame > 3000) {
                  std::_Exit(77);
                }
              }),
              ::testing::ExitedWithCode(0), "");
  unsetenv("ORVANE_SNAPSHOT");
  unsetenv("ORVANE_FIXED_CLOCK");
  orvane_test::SnapshotPicture picture;
  ASSERT_TRUE(orvane_test::ReadSnapshot(shot, &picture));
  EXPECT_EQ(picture.width, 1024);
  // The scene's name in white at its top left, black elsewhere.
  EXPECT_GE(picture.Brightest(32, 32, 300, 64), 200);
  EXPECT_EQ(picture.Brightest(0, 100, 1024, 768), 0);
}

// No "cfg.sav": the safe display (type 12 in a window) and the start-up scene; the next start keeps the type
// stored then and shows the logo. The desktop's size marks the window sizes that do not fit it.
TEST_F(ProgramTest, AFirstStartUsesTheSafeDisplayAndASecondTheStoredType) {
  namespace Setting = VaduZiriZOV4er::GameLibrary::Setting;
  EXPECT_EXIT(
      {
        platform::testing::SetDesktopSize(1024, 768);
        RunObserved([](CApp& app, bool) {
          static int frame = 0;
          if (++frame == 1 && app.m_pSceneControl->m_CurrentId != SCENE_START_UP) std::_Exit(70);
          if (frame < 3) return;
          if (!ClientIs(app, 800, 600) || app.GetFullScreenDepth() != 0) std::_Exit(71);
          const int tooLarge[] = {1, 0, 0, 1, 0, 0};
          for (int i = 0; i < 6; ++i)
            if (app.m_Config.GetGlobal(CApp::GI_WINDOW_TOO_LARGE_BASE + i) != tooLarge[i]) std::_Exit(72 + i);
          if (frame == 60) app.RequestExit();
        });
      },
      ::testing::ExitedWithCode(0), "");
  VaduZiriZOV4er::GameLibrary::CConfigData saved;
  ASSERT_TRUE(saved.Load());
  EXPECT_EQ(saved.GetSetting(Setting::kWindowType), 12);
  EXPECT_EQ(saved.GetSetting(Setting::kAltMessageLayout), 1);
  EXPECT_EQ(saved.GetSetting(Setting::kWidthClass), 2);
  EXPECT_EQ(saved.GetGlobal(CApp::GI_STARTED_BEFORE), 1);
  saved.SetSetting(Setting::kWindowType, 0);
  ASSERT_TRUE(saved.Save());
  EXPECT_EXIT(RunObserved([](CApp& app, bool) {
                static int frame = 0;
                if (++frame == 1 && app.m_pSceneControl->m_CurrentId != SCENE_LOGO) std::_Exit(70);
                if (frame == 3) {
                  if (!ClientIs(app, 1280, 720)) std::_Exit(71);
                  app.RequestExit();
                }
              }),
              ::testing::ExitedWithCode(0), "");
}

// The authors' "--scene" choice: the logo goes on to that scene instead of the story.
TEST_F(ProgramTest, TheLogoGoesOnToTheChosenFirstScene) {
  StoreRecord();
  EXPECT_EXIT(
      {
        CApp::SetFirstScene(SCENE_CG_VIEW);
        RunObserved([](CApp& app, bool) {
          static int frame = 0;
          if (++frame == 1 && app.m_pSceneControl->m_CurrentId != SCENE_LOGO) std::_Exit(70);
          if (app.m_pSceneControl->m_CurrentId == SCENE_GAME_MAIN) std::_Exit(71);
          if (app.m_pSceneControl->m_CurrentId == SCENE_CG_VIEW && !app.IsSceneChanging()) app.RequestExit();
          if (frame == 600) std::_Exit(72);
        });
      },
      ::testing::ExitedWithCode(0), "");
}

// The chooser's and the logo's placeholder pictures of the sample into the start folder.
void WriteStartScenePictures(const fs::path& start) {
  std::ifstream list(fs::path(ORVANE_TEST_SOURCE_DIR) / ".." / "data" / "placeholder.txt");
  for (std::string line; std::getline(list, line);) {
    bool wanted = false;
    for (const char* prefix : {"obj\\a00", "obj\\b000_", "obj\\c000_"}) wanted = wanted || line.rfind(prefix, 0) == 0;
    if (!wanted) continue;
    VaduZiriZOV4er::Tools::PlaceholderPicture picture;
    std::string error;
    ASSERT_TRUE(VaduZiriZOV4er::Tools::DrawPlaceholder(line, &picture, &error) &&
                VaduZiriZOV4er::Tools::WritePlaceholder(picture, start.string(), &error))
        << error;
  }
}

// The program on a fresh user data folder with a 1920 x 1080 desktop, its start scenes not skipped: the chooser
// in an 800 x 600 window (OK disabled), 1280 x 720 clicked, OK, and yes in the new window; the logo (clicks
// shorten it), then the title at 1280 x 720. The next start goes to the logo at 1280 x 720; with settings 16 set
// the chooser comes again.
TEST_F(ProgramTest, AFirstStartChoosesTheWindowAndTheLogoLeadsToTheTitle) {
  namespace Setting = VaduZiriZOV4er::GameLibrary::Setting;
  WriteStartScenePictures(root_ / "start");
  const fs::path chooser = root_ / "chooser.bmp";
  // Size 0 at (278, 361), OK at (369, 461), yes at (374, 276) of the question's 1280-wide layout.
  std::string input = "click@10:328,381;click@20:419,481;click@70:444,296";
  for (int f = 150; f <= 520; f += 10) input += ";click@" + std::to_string(f) + ":20,20";
  EXPECT_EXIT(
      {
        CLogoScene::SetStartScenesSkipped(false);
        CApp::SetFirstScene(SCENE_TITLE);
        platform::testing::SetDesktopSize(1920, 1080);
        setenv("ORVANE_FIXED_CLOCK", "1", 1);
        setenv("ORVANE_INPUT", input.c_str(), 1);
        setenv("ORVANE_SNAPSHOT", ("5:" + chooser.string()).c_str(), 1);
        RunObserved([start = root_ / "start"](CApp& app, bool) {
          static int frame = 0, logoFrames = 0;
          ++frame;
          const int current = app.m_pSceneControl->m_CurrentId;
          if (frame == 1) {
            if (current != SCENE_START_UP) std::_Exit(70);
            // The pictures are read from the folder current while the game runs: the chooser again, over them.
            fs::current_path(start);
            app.JumpScene(SCENE_START_UP, 0, 0);
          }
          if (frame == 3 && (current != SCENE_START_UP || !ClientIs(app, 800, 600))) std::_Exit(74);
          if (current == SCENE_LOGO && ++logoFrames == 1 && !ClientIs(app, 1280, 720)) std::_Exit(71);
          if (current == SCENE_TITLE && !app.IsSceneChanging()) {
            if (logoFrames < 100) std::_Exit(72);
            if (!ClientIs(app, 1280, 720)) std::_Exit(73);
            app.RequestExit();
          }
          if (frame > 2500) std::_Exit(79);
        });
      },
      ::testing::ExitedWithCode(0), "");
  orvane_test::SnapshotPicture picture;
  ASSERT_TRUE(orvane_test::ReadSnapshot(chooser, &picture));
  EXPECT_EQ(picture.width, 800);
  EXPECT_EQ(picture.height, 600);
  // OK in its disabled look (the sheet's colour at 40 %).
  EXPECT_EQ(picture.Rgb(371, 463), 0x194026u);
  VaduZiriZOV4er::GameLibrary::CConfigData saved;
  ASSERT_TRUE(saved.Load());
  EXPECT_EQ(saved.GetGlobal(CApp::GI_STARTED_BEFORE), 1);
  EXPECT_EQ(saved.GetGlobal(CApp::GI_LAST_SIZE_CLICKED), 0);
  EXPECT_EQ(saved.GetSetting(Setting::kWindowType), 0);
  EXPECT_EQ(saved.GetSetting(Setting::kWindowType2), 0);
  EXPECT_EQ(saved.GetSetting(Setting::kAltMessageLayout), 0);
  EXPECT_EQ(saved.GetSetting(Setting::kSafeDisplay), 0);
  for (const bool again : {false, true}) {
    SCOPED_TRACE(again ? "settings 16 set" : "second start");
    if (again) {
      VaduZiriZOV4er::GameLibrary::CConfigData record;
      ASSERT_TRUE(record.Load());
      record.SetSetting(Setting::kSafeDisplay, 1);
      ASSERT_TRUE(record.Save());
    }
    EXPECT_EXIT(
        {
          CLogoScene::SetStartScenesSkipped(false);
          platform::testing::SetDesktopSize(1920, 1080);
          if (again) {
            RunObserved([](CApp& app, bool) {
              static int frame = 0;
              if (++frame < 3) return;
              if (app.m_pSceneControl->m_CurrentId != SCENE_START_UP || !ClientIs(app, 800, 600)) std::_Exit(70);
              app.RequestExit();
            });
          } else {
            RunObserved([](CApp& app, bool) {
              static int frame = 0;
              if (++frame < 3) return;
              if (app.m_pSceneControl->m_CurrentId != SCENE_LOGO || !ClientIs(app, 1280, 720)) std::_Exit(70);
              app.RequestExit();
            });
          }
        },
        ::testing::ExitedWithCode(0), "");
  }
}

// The scene commands: a call keeps its caller and the return resumes the same object; a jump to the title goes
// through its jump scene (history cleared, music faded, talk managers reset) and the title fades in over 60
// frames; the exit jump ends the program without the close question, with the records saved.
TEST_F(ProgramTest, SceneCommandsCallReturnJumpToTheTitleAndExit) {
  StoreRecord();
  WriteTone(root_ / "tone.wav", 6);
  EXPECT_EXIT(RunObserved([tone = SystemPath(root_ / "tone.wav")](CApp& app, bool) {
                static int frame = 0, phase = 0, mark = 0;
                static VaduZiriZOV4er::GameBase::ITask* caller = nullptr;
                ++frame;
                if (frame > 1500) std::_Exit(60 + phase);
                auto* control = app.m_pSceneControl;
                const bool idle = !app.IsSceneChanging();
                switch (phase) {
                  case 0:  // the story's stand-in, reached through the logo
                    if (control->m_CurrentId != SCENE_GAME_MAIN || !idle) return;
                    caller = control->m_TaskControl.GetTaskById(SCENE_GAME_MAIN);
                    app.CallScene(SCENE_CONFIG, 30);
                    if (!app.IsSceneChanging()) std::_Exit(40);
                    phase = 1;
                    return;
                  case 1:
                    if (control->m_CurrentId != SCENE_CONFIG || !idle) return;
                    if (dynamic_cast<CConfigScene*>(control->m_TaskControl.GetTaskById(SCENE_CONFIG)) == nullptr)
                      std::_Exit(41);
                    app.ReturnScene();
                    phase = 2;
                    return;
                  case 2:
                    if (control->m_CurrentId != SCENE_GAME_MAIN || !idle) return;
                    if (control->m_TaskControl.GetTaskById(SCENE_GAME_MAIN) != caller) std::_Exit(42);
                    app.CallScene(SCENE_CONFIG, 30);
                    phase = 3;
                    return;
                  case 3:
                    if (control->m_CurrentId != SCENE_CONFIG || !idle) return;
                    if (control->m_History.empty()) std::_Exit(43);
                    if (!app.m_BGM.Load(tone) || !app.m_BGM.Play(true, 0.0)) std::_Exit(44);
                    app.CreatePlayViewTalkManager();
                    app.m_pTalkManager->SetAutoCount(77);
                    app.m_pReplayTalkManager->SetAutoCount(77);
                    app.JumpScene(SCENE_JUMP_TO_TITLE, 1, 30);
                    mark = frame;
                    phase = 4;
                    return;
                  case 4:  // 30 frames of fade to the black jump scene
                    if (control->m_CurrentId != SCENE_JUMP_TO_TITLE || !idle) return;
                    if (frame - mark < 30 || frame - mark > 32) std::_Exit(45);
                    if (!control->m_History.empty() || control->m_TaskControl.GetTaskById(SCENE_GAME_MAIN) != nullptr)
                      std::_Exit(46);
                    phase = 5;
                    return;
                  case 5:  // the title comes in over 60 frames
                    if (control->m_CurrentId != SCENE_TITLE) return;
                    if (app.m_pTalkManager->GetAutoCount() != 0 || app.m_pReplayTalkManager->GetAutoCount() != 0)
                      std::_Exit(47);
                    mark = frame;
                    phase = 6;
                    return;
                  case 6:
                    if (!idle) return;
                    if (frame - mark < 59 || frame - mark > 61) std::_Exit(48);
                    phase = 7;
                    return;
                  case 7:  // the music faded out over a second and stopped
                    if (app.m_BGM.IsPlay()) return;
                    app.JumpScene(SCENE_JUMP_TO_EXIT, 1, 30);
                    phase = 8;
                    return;
                }
              }),
              ::testing::ExitedWithCode(0), "");
  VaduZiriZOV4er::GameLibrary::CConfigData saved;
  EXPECT_TRUE(saved.Load());
}

}  // namespace
