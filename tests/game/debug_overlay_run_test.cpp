// The real frame loop with "DebugMode" on, headless, in a child process: F8 is pressed in the game window and
// a presented frame is written out through ORVANE_SNAPSHOT; it shows the overlay's labels and frame rate.
#include "game/app/my_app_base.h"
#include "game/app/win_main.h"

#include "platform/testing.h"
#include "platform/win32/window.h"
#include "support/snapshot.h"

#include <SDL2/SDL_scancode.h>
#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <thread>
#include <vector>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;

constexpr int kSnapshotFrame = 90;

bool WaitFrames(CMyAppBase* app, std::uint32_t frames) {
  for (int i = 0; i < 1000 && app->GetFrameCount() < frames; ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  return app->GetFrameCount() >= frames;
}

// In the child: runs the program with F8 held from frame 10 and closes it after the snapshot frame.
[[noreturn]] void RunWithOverlay(const fs::path& snapshot) {
  setenv("ORVANE_SNAPSHOT", (std::to_string(kSnapshotFrame) + ":" + snapshot.string()).c_str(), 1);
  platform::testing::SetMessageBoxResponder([](const std::string&, const std::string&, UINT) { return IDYES; });
  std::thread([snapshot] {
    CMyAppBase* app = nullptr;
    for (int i = 0; i < 1000 && (app == nullptr || app->GetHwnd() == nullptr); ++i) {
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
      app = GetRunningApp();
    }
    if (app == nullptr || !WaitFrames(app, 10)) std::_Exit(90);
    if (!platform::testing::PushKey(app->GetHwnd(), SDL_SCANCODE_F8, true)) std::_Exit(91);
    // Late frames are updated but not drawn: the snapshot counts presented frames, so wait for the file.
    std::error_code ec;
    for (int i = 0; i < 3000 && !fs::exists(snapshot, ec); ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    if (!fs::exists(snapshot, ec)) std::_Exit(92);
    PostMessageA(app->GetHwnd(), WM_CLOSE, 0, 0);
  }).detach();
  char name[] = "orvane";
  char* argv[] = {name, nullptr};
  std::exit(OrvaneMain(1, argv));
}


TEST(DebugOverlayRunTest, F8ShowsTheOverlayInAPresentedFrame) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // The child process runs this test again from its start: it takes the parent's folder from the environment.
  const char* inherited = std::getenv("ORVANE_OVERLAY_CHILD_ROOT");
  fs::path root;
  if (inherited != nullptr) {
    root = inherited;
  } else {
    std::string pattern = (fs::temp_directory_path() / "orvane-overlay-XXXXXX").string();
    root = mkdtemp(pattern.data());
    setenv("ORVANE_OVERLAY_CHILD_ROOT", root.c_str(), 1);
  }
  fs::create_directories(root / "start" / "cfg");
  std::ofstream(root / "start" / "cfg" / "init.ini", std::ios::binary)
      << "AppName orvane-overlay-" << root.filename().string()
      << "\r\nWindowTitle orvane-test\r\nFPS 60\r\nDebugMode 1\r\n";
  const fs::path previous = fs::current_path();
  fs::current_path(root / "start");
  const char* home = std::getenv("XDG_DATA_HOME");
  const std::string previousHome = home ? home : "";
  setenv("XDG_DATA_HOME", (root / "data").c_str(), 1);
  // The program reads the start folder's settings, not those beside it (the test binary's folder).
  setenv("ORVANE_SETTINGS_FILE", (root / "start" / "cfg" / "init.ini").c_str(), 1);
  const fs::path snapshot = root / "frame.bmp";

  EXPECT_EXIT(RunWithOverlay(snapshot), ::testing::ExitedWithCode(0), "");

  orvane_test::SnapshotPicture picture;
  ASSERT_TRUE(orvane_test::ReadSnapshot(snapshot, &picture));
  EXPECT_GT(picture.Brightest(10, 10, 180, 30), 150) << "the first label";
  EXPECT_GT(picture.Brightest(186, 10, 230, 30), 150) << "the frame rate's digits";
  EXPECT_GT(picture.Brightest(10, 270, 180, 290), 150) << "the texture memory label";
  EXPECT_EQ(picture.Brightest(300, 300, 500, 400), 0) << "the rest of the frame is the cleared black";

  fs::current_path(previous);
  unsetenv("ORVANE_OVERLAY_CHILD_ROOT");
  unsetenv("ORVANE_SETTINGS_FILE");
  if (home) setenv("XDG_DATA_HOME", previousHome.c_str(), 1);
  else unsetenv("XDG_DATA_HOME");
  std::error_code ec;
  fs::remove_all(root, ec);
}

}  // namespace
