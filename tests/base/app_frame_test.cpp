// The application frame: the application thread and its window, close requests and their confirmation,
// which thread finds which window, the frame object, the single-instance name, and the shut-down of every
// thread when the main loop ends.
#include "base/app/app_base.h"
#include "base/app/app_frame.h"
#include "base/app/app_manager.h"
#include "base/app/single_app.h"
#include "base/thread/thread.h"
#include "platform/win32/file.h"
#include "platform/win32/kernel.h"
#include "platform/win32/window.h"
#include "support/debug_capture.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <functional>
#include <thread>

namespace {

using namespace VaduZiriZOV4er::Base;
using AppFrame::CAppBase;
using AppFrame::CAppManager;

// Calls done() up to 500 times with 10 ms sleeps, so about five seconds in all, then once more to
// catch a change made during the last sleep. The predicate runs on the calling thread, so what it
// reads must be readable while the application's thread works.
bool WaitFor(const std::function<bool()>& done) {
  for (int i = 0; i < 500; ++i) {
    if (done()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return done();
}

// The plain fields are set before Run() starts the application's thread. The two atomics are used
// by both threads while it runs, so a test can change the answer between two close requests.
class TestApp : public AppFrame::CGameAppBase {
 public:
  explicit TestApp(bool quitOnExit = false) { SetQuitOnExit(quitOnExit); }
  // The thread is joined here, while the overrides and fields of this class still exist. Left to
  // the base destructor, the thread could still call ConfirmClose() or read onMainLoop after they
  // are gone. Some tests have joined already, so a second StopAndJoin() must be harmless.
  ~TestApp() override {
    RequestStop();
    GetThread()->StopAndJoin();
  }
  // The count goes up before the nested pump, so a close request that got through to a second
  // question would show as a second confirmation.
  bool ConfirmClose() override {
    ++confirmations;
    if (closeDuringConfirmation) {
      // As a message box would: the box pumps the thread's messages while it is open.
      PostMessageA(GetHwnd(), WM_CLOSE, 0, 0);
      PostMessageA(GetHwnd(), WM_CLOSE, 0, 0);
      PumpMessages();
    }
    return answer.load();
  }
  // The hook runs on the application's thread, before the real loop takes over.
  void MainLoop() override {
    if (onMainLoop) onMainLoop();
    CAppBase::MainLoop();
  }
  void GetWindowInfo(AppFrame::CWindowInfo& info) override {
    if (!failWindow) return;
    info.className = "AppFrameTestUnregistrable";
    info.wndClass.cbSize = 1;  // the class cannot be registered, so the window cannot be made
  }
  bool failWindow = false;
  std::atomic<int> confirmations{0};
  std::atomic<bool> answer{false};
  bool closeDuringConfirmation = false;
  std::function<void()> onMainLoop;
};

TEST(AppFrameTest, RunOpensTheWindowOnItsOwnThreadAndExitSkipsTheQuestion) {
  TestApp app;
  ASSERT_TRUE(app.Run());
  ASSERT_NE(app.GetHwnd(), nullptr);
  EXPECT_TRUE(app.IsRunning());
  EXPECT_NE(app.GetThreadId(), GetCurrentThreadId());
  EXPECT_TRUE(app.GetIntervalTimer()->IsRunning());
  // answer is still false here: if Exit() asked the question, the application would keep running
  // and the wait below would fail too.
  app.Exit();
  EXPECT_TRUE(WaitFor([&] { return !app.IsRunning(); }));
  // IsRunning() may turn false before the thread has finished its shut-down, so the join comes
  // before the timer and window checks.
  app.GetThread()->StopAndJoin();
  EXPECT_EQ(app.confirmations.load(), 0);
  EXPECT_FALSE(app.GetIntervalTimer()->IsRunning());
  EXPECT_NE(app.GetWindow(), nullptr);  // the window object stays until the application goes
  EXPECT_EQ(app.GetHwnd(), nullptr);
}

TEST(AppFrameTest, CloseAsksAndANoKeepsTheApplicationRunning) {
  TestApp app;
  ASSERT_TRUE(app.Run());
  app.Close();
  ASSERT_TRUE(WaitFor([&] { return app.confirmations.load() == 1; }));
  // A refusal has no event to wait for, so a wrong stop gets 50 ms to show itself.
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  EXPECT_TRUE(app.IsRunning());
  app.answer = true;
  app.Close();
  EXPECT_TRUE(WaitFor([&] { return !app.IsRunning(); }));
  EXPECT_EQ(app.confirmations.load(), 2);
}

TEST(AppFrameTest, CloseRequestsDuringAConfirmationAskOnce) {
  TestApp app;
  app.closeDuringConfirmation = true;
  app.answer = true;
  ASSERT_TRUE(app.Run());
  app.Close();
  // Each question posts two more close messages and pumps them at once. The application must drop
  // them while the first question is open, or the count would pass 1.
  EXPECT_TRUE(WaitFor([&] { return !app.IsRunning(); }));
  EXPECT_EQ(app.confirmations.load(), 1);
}

TEST(AppFrameTest, AWindowThatCannotBeMadeEndsTheThreadAtOnce) {
  orvane_test::DebugCapture log;
  // The manager is shared by the whole process, so the test compares with a starting count instead
  // of assuming zero.
  const std::size_t recordsBefore = CAppManager::GetInstance()->GetRecordCount();
  TestApp app;
  app.failWindow = true;
  const DWORD start = GetTickCount();
  EXPECT_FALSE(app.Run());
  // Unsigned subtraction stays right when the tick count wraps: from 0xFFFFFFF0 to 0x10 gives 32
  // ms.
  EXPECT_LT(GetTickCount() - start, 5000u);
  EXPECT_TRUE(log.Contains("CAppBase::ThreadProc() ウィンドウ作成に失敗しました"));
  // Both ways to fail make Run() return false; the log tells a reported creation failure from a
  // time-out.
  EXPECT_FALSE(log.Contains("CAppBase::Run() m_CreateWndEventがタイムアウトした"));
  EXPECT_EQ(app.GetWindow(), nullptr);
  EXPECT_TRUE(WaitFor([&] { return !app.IsRunning() && !app.GetIntervalTimer()->IsRunning(); }));
  app.GetThread()->StopAndJoin();
  EXPECT_EQ(CAppManager::GetInstance()->GetRecordCount(), recordsBefore);
}

TEST(AppFrameTest, ThreadsFindTheWindowOnlyOnceAttached) {
  const std::size_t recordsBefore = CAppManager::GetInstance()->GetRecordCount();
  {
    TestApp app;
    ASSERT_TRUE(app.Run());
    // Calling Run() does not attach the calling thread to the application it starts.
    EXPECT_EQ(AppFrame::GetCurrentHwnd(), nullptr);
    EXPECT_EQ(AppFrame::GetCurrentApp(), nullptr);
    // before starts non-null, so the later null check proves that the lookup really returned null.
    HWND before = reinterpret_cast<HWND>(1), after = nullptr;
    AppFrame::IAppBase* found = nullptr;
    std::thread worker([&] {
      before = AppFrame::GetCurrentHwnd();
      AppFrame::AttachThreadToApp(app.GetThreadId());
      after = AppFrame::GetCurrentHwnd();
      found = AppFrame::GetCurrentApp();
    });
    // The join also makes the worker's writes to these plain locals visible to this thread.
    worker.join();
    EXPECT_EQ(before, nullptr);
    EXPECT_EQ(after, app.GetHwnd());
    EXPECT_EQ(found, &app);
    app.Exit();
    ASSERT_TRUE(WaitFor([&] { return !app.IsRunning(); }));
    app.GetThread()->StopAndJoin();
  }
  // Records of the application's thread and of the attached worker must both be gone by now.
  EXPECT_EQ(CAppManager::GetInstance()->GetRecordCount(), recordsBefore);
}

TEST(AppFrameTest, FrameKnowsItsApplicationWindowAndFullScreenDepths) {
  struct Seen {
    AppFrame::IAppBase* app = nullptr;
    HWND hwnd = nullptr;
    HWND appHwnd = nullptr;
    bool can[6] = {};
    bool windowCan[3] = {};
    bool fullScreen = true;
    // fullScreen and depth start at values the test does not expect, so a hook that never ran
    // cannot pass.
    int depth = -1;
  } seen;
  TestApp app;
  // The lambda runs on the application's thread, where the frame finds its application without
  // being given one. seen is declared before app, so it outlives the thread that writes to it.
  app.onMainLoop = [&] {
    AppFrame::CAppFrame frame;
    seen.app = frame.GetApp();
    seen.hwnd = frame.GetHwnd();
    seen.appHwnd = app.GetHwnd();
    const int depths[6] = {0, 8, 15, 16, 24, 32};
    for (int i = 0; i < 6; ++i) seen.can[i] = frame.CanFullScreen(depths[i]);
    seen.windowCan[0] = app.GetWindow()->CanFullScreen(16);
    seen.windowCan[1] = app.GetWindow()->CanFullScreen(24);
    seen.windowCan[2] = app.GetWindow()->CanFullScreen(32);
    seen.fullScreen = frame.IsFullScreen();
    seen.depth = frame.GetFullScreenDepth();
    // The stop request must also end the base loop that TestApp::MainLoop() enters after this hook
    // returns.
    frame.Exit();
    frame.MainLoop();  // ends at the next pump: the exit request stops the application
  };
  ASSERT_TRUE(app.Run());
  ASSERT_TRUE(WaitFor([&] { return !app.IsRunning(); }));
  // seen has no lock; it is read only after this join.
  app.GetThread()->StopAndJoin();
  EXPECT_EQ(seen.app, &app);
  EXPECT_NE(seen.hwnd, nullptr);
  EXPECT_EQ(seen.hwnd, seen.appHwnd);
  EXPECT_TRUE(seen.can[0]);
  EXPECT_FALSE(seen.can[1]);
  EXPECT_FALSE(seen.can[2]);
  // The answers for 16, 24 and 32 are compared with the window's own, not with fixed values; only
  // 0, 8 and 15 have a fixed result.
  EXPECT_EQ(seen.can[3], seen.windowCan[0]);
  EXPECT_EQ(seen.can[4], seen.windowCan[1]);
  EXPECT_EQ(seen.can[5], seen.windowCan[2]);
  EXPECT_FALSE(seen.fullScreen);
  EXPECT_EQ(seen.depth, 0);
  EXPECT_EQ(app.confirmations.load(), 0);
}

// A worker's body that runs until its thread is told to stop.
struct RunUntilStopped : Template::function_callback {
  // The pointer is not owned: the thread object must outlive the running callback.
  explicit RunUntilStopped(Thread::CThread* t) : thread(t) {}
  void Invoke() override {
    while (thread->IsRunning()) thread->WaitStop(5);
  }
  Thread::CThread* thread;
};

TEST(AppFrameTest, WithoutQuitOnExitTheEndOfTheLoopStopsNoOtherThread) {
  Thread::CThread worker;
  ASSERT_TRUE(worker.Start(new RunUntilStopped(&worker), 0));
  {
    TestApp app(false);
    ASSERT_TRUE(app.Run());
    app.Exit();
    ASSERT_TRUE(WaitFor([&] { return !app.IsRunning(); }));
    // Joining first lets everything done at the end of the loop happen before the worker is
    // checked.
    app.GetThread()->StopAndJoin();
  }
  EXPECT_TRUE(worker.IsRunning());
  worker.StopAndJoin();
}

TEST(AppFrameTest, WithQuitOnExitTheEndOfTheLoopStopsEveryThread) {
  // This style starts the test program afresh for the child, instead of going on in a fork of a
  // process that may have other threads.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // Stopping every thread takes effect once per process: this runs in a child process.
  EXPECT_EXIT(
      {
        Thread::CThread worker;
        worker.Start(new RunUntilStopped(&worker), 0);
        auto* app = new TestApp(true);
        if (!app->Run()) std::_Exit(2);
        app->Exit();
        Thread::CThreadManager::GetInstance()->WaitAll();
        const bool clean = !worker.IsRunning() && Thread::CThreadManager::GetInstance()->GetCount() == 0 &&
                           CAppManager::GetInstance()->GetRecordCount() == 0;
        delete app;
        std::_Exit(clean ? 0 : 3);
      },
      ::testing::ExitedWithCode(0), "");
}

TEST(AppFrameTest, SingleInstanceNameFollowsTheProgramPath) {
  struct Case {
    std::string path;
    std::string name;
  };
  // In the second case "\x61" ends before "y" only because y is no hex digit; a letter from a to f
  // there would become part of the escape.
  const Case cases[] = {
      {"Z:\\home\\a\\orvane", "Z:/HOME/A/ORVANE"},
      // A double-byte character whose trail byte is "\" (0x5C) or "a" (0x61) stays as it is.
      {"Z:\\g\\\x83\x5C\\x\x83\x61y", "Z:/G/\x83\x5C/X\x83\x61Y"},
      {"", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(AppFrame::CSingleApp::MakeMutexName(c.path), c.name) << c.path;

  AppFrame::CSingleApp first;
  EXPECT_TRUE(first.Check());
  {
    AppFrame::CSingleApp second;
    EXPECT_FALSE(second.Check());
  }
  // Close() alone must free the name, since first is still alive when third checks.
  first.Close();
  AppFrame::CSingleApp third;
  EXPECT_TRUE(third.Check());
}

// A single-instance lock that cannot be made is logged and keeps the program from going on, as another copy
// would: the guard is never silently off.
TEST(AppFrameTest, SingleInstanceLockThatCannotBeMadeIsNotASuccess) {
  // mkdtemp() writes the final name into this array, so it must be writable; it then serves as the
  // folder's path.
  char pattern[] = "/tmp/orvane-locks-XXXXXX";
  ASSERT_NE(mkdtemp(pattern), nullptr);
  const char* old = std::getenv("XDG_RUNTIME_DIR");
  // The value is copied because setenv() may invalidate the pointer from getenv(). After that, old
  // only tells an unset variable from an empty one.
  const std::string saved = old != nullptr ? old : "";
  // The variable is changed before the lock path is worked out, so that the blocker lies in the
  // temporary folder.
  setenv("XDG_RUNTIME_DIR", pattern, 1);
  char module[MAX_PATH + 1] = {};
  const DWORD n = GetModuleFileNameA(nullptr, module, MAX_PATH);
  const std::string name = AppFrame::CSingleApp::MakeMutexName(std::string(module, n));
  // A folder where the lock file belongs: the lock cannot be made.
  const std::string blocker = platform::NamedObjectPath(name.c_str());
  ASSERT_EQ(mkdir(blocker.c_str(), 0700), 0);
  {
    orvane_test::DebugCapture log;
    AppFrame::CSingleApp single;
    EXPECT_FALSE(single.Check());
    EXPECT_FALSE(single.IsSingle());
    ASSERT_EQ(log.Lines().size(), 1u);
    // rfind() with position 0 can match only at the start, which makes this a prefix test.
    EXPECT_EQ(log.Lines()[0].rfind("CSingleApp::Check() ", 0), 0u) << log.Lines()[0];
  }
  // rmdir() removes only empty folders, so the blocker goes before the folder that holds it.
  rmdir(blocker.c_str());
  rmdir(pattern);
  if (old != nullptr) setenv("XDG_RUNTIME_DIR", saved.c_str(), 1);
  else unsetenv("XDG_RUNTIME_DIR");
}

}  // namespace
