// The program from start to end, each run in a child process (start-up and shut-down happen once per
// process): start, paced frames and a confirmed close; a refused close and SIGTERM; a lost device restored and
// a failed scene left unpresented; a window that cannot be made; the single-instance checks; the 24-bit desktop;
// the window type and screen mode of the stored settings record.
#include "game/app/app.h"
#include "game/app/my_app_base.h"
#include "game/app/win_main.h"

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
#include "talk/record/config_data.h"
#include "talk/record/setting_index.h"

#include <gtest/gtest.h>

#include <atomic>
#include <csignal>
#include <chrono>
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

// A start folder with its "cfg\init.ini" and a user data folder, both removed afterwards.
class ProgramTest : public ::testing::Test {
 protected:
  void SetUp() override {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // Every run of the program from this test binary takes the single-instance lock of its path: runs from
    // test processes started side by side take turns.
    if (std::getenv("ORVANE_TEST_CHILD_ROOT") == nullptr) {
      turnLock_ = open((fs::temp_directory_path() / "orvane-program-test.lock").c_str(), O_CREAT | O_RDWR, 0600);
      if (turnLock_ >= 0) flock(turnLock_, LOCK_EX);
    }
    // A child process runs the test again from its start: it takes the parent's folders from the environment.
    if (const char* inherited = std::getenv("ORVANE_TEST_CHILD_ROOT")) {
      root_ = inherited;
    } else {
      std::string pattern = (fs::temp_directory_path() / "orvane-program-XXXXXX").string();
      root_ = mkdtemp(pattern.data());
      setenv("ORVANE_TEST_CHILD_ROOT", root_.c_str(), 1);
    }
    fs::create_directories(root_ / "start" / "cfg");
    appName_ = "orvane-test-" + root_.filename().string();
    std::ofstream(root_ / "start" / "cfg" / "init.ini", std::ios::binary)
        << "AppName " << appName_ << "\r\nWindowTitle orvane-test\r\nFPS 60\r\nDebugMode 0\r\n";
    previousFolder_ = fs::current_path();
    fs::current_path(root_ / "start");
    const char* home = std::getenv("XDG_DATA_HOME");
    hadHome_ = home != nullptr;
    previousHome_ = hadHome_ ? home : "";
    setenv("XDG_DATA_HOME", (root_ / "data").c_str(), 1);
  }
  void TearDown() override {
    fs::current_path(previousFolder_);
    if (hadHome_) setenv("XDG_DATA_HOME", previousHome_.c_str(), 1);
    else unsetenv("XDG_DATA_HOME");
    unsetenv("ORVANE_TEST_CHILD_ROOT");
    std::error_code ec;
    fs::remove_all(root_, ec);
    if (turnLock_ >= 0) close(turnLock_);
  }
  fs::path LogPath() const { return root_ / "data" / "Dunmel" / "log.txt"; }

  fs::path root_;
  fs::path previousFolder_;
  std::string appName_;
  int turnLock_ = -1;
  bool hadHome_ = false;
  std::string previousHome_;
};

// Message boxes the program asked for, answered without a person.
struct Boxes {
  int count = 0;
  std::string lastText;
  std::string lastCaption;
};
Boxes g_boxes;

void BlockExitSignals() {
  sigset_t signals;
  sigemptyset(&signals);
  sigaddset(&signals, SIGTERM);
  sigaddset(&signals, SIGINT);
  pthread_sigmask(SIG_BLOCK, &signals, nullptr);
}

// In the child: answers every box with answer (after onBox; 0 keeps the responder already set), starts a driver thread that waits for the game's
// window and then acts, runs the program, and exits with its result, or with 95 when the number of boxes is
// not the expected one.
[[noreturn]] void RunProgram(int answer, int expectedBoxes, std::function<void(CMyAppBase*)> driver,
                             std::function<void()> onBox = nullptr) {
  BlockExitSignals();
  if (answer != 0) {
    platform::testing::SetMessageBoxResponder([answer, onBox](const std::string& text, const std::string& caption, UINT) {
      ++g_boxes.count;
      g_boxes.lastText = text;
      g_boxes.lastCaption = caption;
      if (onBox) onBox();
      return answer;
    });
  }
  if (driver) {
    std::thread([driver] {
      CMyAppBase* app = nullptr;
      for (int i = 0; i < 1000 && (app == nullptr || app->GetHwnd() == nullptr); ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        app = GetRunningApp();
      }
      if (app == nullptr) std::_Exit(90);
      driver(app);
    }).detach();
  }
  char name[] = "orvane";
  char* argv[] = {name, nullptr};
  const int result = OrvaneMain(1, argv);
  if (g_boxes.count != expectedBoxes) std::_Exit(95);
  // The program ends with no thread of its own left and no thread registered with a window.
  if (Thread::CThreadManager::GetInstance()->GetCount() != 0) std::_Exit(97);
  if (AppFrame::CAppManager::GetInstance()->GetRecordCount() != 0) std::_Exit(98);
  std::exit(result);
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
  const std::string log = ReadFile(LogPath());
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
    const std::string log = ReadFile(LogPath());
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
                           // (half a second at most, leaving room for frames a loaded machine skips).
                           d3d::SetDeviceLoss(DeviceLoss::NotReset);
                           for (int frame = 0; frame < 30 && d3d::PresentedFrames() == presented; ++frame)
                             if (!WaitFrames(app, 1)) std::_Exit(85);
                           if (d3d::PresentedFrames() == presented) std::_Exit(86);
                           kill(getpid(), SIGTERM);
                         }),
              ::testing::ExitedWithCode(0), "");
  const std::string log = ReadFile(LogPath());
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
                           if (!WaitFrames(app, 10)) std::_Exit(84);
                           if (d3d::PresentedFrames() != presented) std::_Exit(85);
                           {
                             Thread::CCriticalLock lock(device->GetLock());
                             if (proxy->Count("BeginScene") == 0 || proxy->Count("Present") != presentCalls) {
                               std::_Exit(86);
                             }
                             proxy->fail = nullptr;
                           }
                           for (int frame = 0; frame < 30 && d3d::PresentedFrames() == presented; ++frame)
                             if (!WaitFrames(app, 1)) std::_Exit(87);
                           if (d3d::PresentedFrames() == presented) std::_Exit(88);
                           kill(getpid(), SIGTERM);
                         }),
              ::testing::ExitedWithCode(0), "");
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
      ::testing::ExitedWithCode(0), "");
  const std::string log = ReadFile(LogPath());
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

}  // namespace
