// Locks, events, threads and the thread manager.
#include "base/thread/critical_section.h"
#include "base/thread/event.h"
#include "base/thread/thread.h"
#include "base/thread/thread_local.h"
#include "platform/testing.h"
#include "support/debug_capture.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>

using namespace VaduZiriZOV4er::Base::Thread;
using namespace VaduZiriZOV4er::Base::Template;

namespace {

// The misuse lines, as CP932 bytes, so that a change of the source encoding or of the text shows here.
const std::string kSectionLeaveMisuse =
    "CCriticalSection::Leave() Enter()\x82\xb3\x82\xea\x82\xc4\x82\xa2\x82\xc8\x82\xa2\x82\xcc\x82\xc9"
    "Leave()\x82\xaa\x8c\xc4\x82\xd1\x8f\x6f\x82\xb3\x82\xea\x82\xbd\x81\x42";
const std::string kLockNullSection =
    "CCriticalLock::CCriticalLock() \x96\xb3\x8c\xf8\x82\xc8\x83\x4e\x83\x8a\x83\x65\x83\x42\x83\x4a\x83\x8b"
    "\x83\x5a\x83\x4e\x83\x56\x83\x87\x83\x93\x82\xaa\x93\x6e\x82\xb3\x82\xea\x82\xbd\x81\x42";
const std::string kLockLeaveMisuse =
    "CCriticalLock::Leave() Enter()\x82\xb3\x82\xea\x82\xc4\x82\xa2\x82\xc8\x82\xa2\x82\xcc\x82\xc9"
    "Leave\x82\xaa\x8c\xc4\x82\xd1\x8f\x6f\x82\xb3\x82\xea\x82\xbd\x81\x42";
const std::string kSectionDestroyedEntered =
    "CCriticalSection::~CCriticalSection() Leave()\x82\xb3\x82\xea\x82\xc4\x82\xa2\x82\xc8\x82\xa2\x82\xdc"
    "\x82\xdc\x89\xf0\x95\xfa\x82\xb3\x82\xea\x82\xe6\x82\xa4\x82\xc6\x82\xb5\x82\xc4\x82\xa2\x82\xe9\x81\x42";

TEST(CriticalSection, LeaveWithoutEnterLogsAndKeepsCountZero) {
  orvane_test::DebugCapture log;
  CCriticalSection cs;
  cs.Leave();
  EXPECT_EQ(log.Lines(), std::vector<std::string>{kSectionLeaveMisuse});
  EXPECT_EQ(cs.GetEnterCount(), 0);
  cs.Enter();
  cs.Enter();
  EXPECT_EQ(cs.GetEnterCount(), 2);
  cs.Leave();
  cs.Leave();
  EXPECT_EQ(cs.GetEnterCount(), 0);
  EXPECT_EQ(log.Lines().size(), 1u);
}

TEST(CriticalSection, LeaveFromANonOwnerDoesNotReleaseTheOwner) {
  orvane_test::DebugCapture log;
  CCriticalSection cs;
  cs.Enter();
  std::thread other([&] { cs.Leave(); });
  other.join();
  EXPECT_TRUE(log.Contains(kSectionLeaveMisuse));
  EXPECT_EQ(cs.GetEnterCount(), 1);
  // Still held here: another thread cannot enter until this thread leaves.
  std::atomic<bool> entered{false};
  std::thread waiter([&] {
    cs.Enter();
    entered = true;
    cs.Leave();
  });
  std::this_thread::sleep_for(std::chrono::milliseconds(30));
  EXPECT_FALSE(entered.load());
  cs.Leave();
  waiter.join();
  EXPECT_TRUE(entered.load());
}

TEST(CriticalSection, DestroyedWhileEnteredIsLeftFirst) {
  orvane_test::DebugCapture log;
  {
    CCriticalSection cs;
    cs.Enter();
    cs.Enter();
  }
  EXPECT_EQ(log.Lines(), std::vector<std::string>{kSectionDestroyedEntered});
}

TEST(CriticalLock, LeftMidBlockAndEnteredAgainBalances) {
  orvane_test::DebugCapture log;
  CCriticalSection cs;
  {
    CCriticalLock lock(&cs);
    EXPECT_EQ(cs.GetEnterCount(), 1);
    lock.Leave();
    EXPECT_EQ(cs.GetEnterCount(), 0);
    // Left once and not entered again: the destructor has nothing to leave.
  }
  EXPECT_EQ(cs.GetEnterCount(), 0);
  {
    CCriticalLock lock(&cs);
    lock.Enter();
    EXPECT_EQ(cs.GetEnterCount(), 2);
  }
  EXPECT_EQ(cs.GetEnterCount(), 0);
  EXPECT_TRUE(log.Lines().empty());
}

TEST(CriticalLock, SurplusLeaveAndNullSectionAreLogged) {
  orvane_test::DebugCapture log;
  CCriticalSection cs;
  {
    CCriticalLock lock(&cs);
    lock.Leave();
    lock.Leave();
  }
  EXPECT_EQ(log.Lines(), std::vector<std::string>{kLockLeaveMisuse});
  log.Clear();
  {
    CCriticalLock lock(nullptr);
    EXPECT_EQ(lock.GetCount(), 1);
    lock.Enter();
    EXPECT_EQ(lock.GetCount(), 2);
  }
  EXPECT_EQ(log.Lines(), std::vector<std::string>{kLockNullSection});
}

TEST(Event, AutoResetReleasesOneWaitAndKeepsMirroredFlag) {
  CEvent ev;
  EXPECT_FALSE(ev.IsSet());
  EXPECT_EQ(ev.Wait(0), WAIT_TIMEOUT);
  EXPECT_EQ(ev.Wait(10), 258u);
  ev.Set();
  EXPECT_TRUE(ev.IsSet());
  EXPECT_EQ(ev.Wait(0), 0u);
  // The signal is consumed; the mirrored flag stays until Reset.
  EXPECT_EQ(ev.Wait(0), WAIT_TIMEOUT);
  EXPECT_TRUE(ev.IsSet());
  ev.Reset();
  EXPECT_FALSE(ev.IsSet());
}

TEST(Event, ManualResetStaysSignalledForEveryWait) {
  CEventManual ev;
  ev.Set();
  EXPECT_EQ(ev.Wait(0), 0u);
  EXPECT_EQ(ev.Wait(0), 0u);
  ev.Reset();
  EXPECT_EQ(ev.Wait(5), WAIT_TIMEOUT);
}

TEST(Event, SetFromAnotherThreadWakesAnInfiniteWait) {
  CEvent ev;
  std::thread setter([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
    ev.Set();
  });
  EXPECT_EQ(ev.Wait(-1), 0u);
  setter.join();
}

// A thread whose body loops until asked to stop.
class LoopThread : public CThread {
 public:
  std::atomic<int> iterations{0};
  std::atomic<bool> ranOwnRun{false};
  void Run() override {
    ranOwnRun = true;
    while (IsRunning()) {
      ++iterations;
      WaitStop(5);
    }
  }
};

struct Counter {
  std::atomic<int> calls{0};
  void Hit() { ++calls; }
};

TEST(Thread, StartRegistersBeforeReturningAndStopAndJoinUnregisters) {
  CThreadManager* manager = CThreadManager::GetInstance();
  const std::size_t before = manager->GetCount();
  LoopThread t;
  EXPECT_EQ(t.GetThreadId(), CThread::kNoThreadId);
  ASSERT_TRUE(t.Start(0));
  EXPECT_TRUE(t.IsRunning());
  EXPECT_NE(t.GetThreadId(), 0u);
  EXPECT_NE(t.GetThreadId(), CThread::kNoThreadId);
  EXPECT_EQ(manager->GetCount(), before + 1);
  t.StopAndJoin();
  EXPECT_FALSE(t.IsRunning());
  EXPECT_EQ(t.GetThreadId(), CThread::kNoThreadId);
  EXPECT_EQ(manager->GetCount(), before);
  EXPECT_TRUE(t.ranOwnRun.load());
  // A stopped thread can be started anew.
  ASSERT_TRUE(t.Start(-1));
  EXPECT_EQ(t.GetPriority(), -1);
  t.StopAndJoin();
}

TEST(Thread, RunnableReplacesRunAndTakesEffectAtNextStart) {
  Counter a, b;
  LoopThread t;
  ASSERT_TRUE(t.Start(bind_callback(&a, &Counter::Hit), 0));
  t.StopAndJoin();
  EXPECT_EQ(a.calls.load(), 1);
  EXPECT_FALSE(t.ranOwnRun.load());
  t.SetRunnable(bind_callback(&b, &Counter::Hit));
  ASSERT_TRUE(t.Start(0));
  t.StopAndJoin();
  EXPECT_EQ(a.calls.load(), 1);
  EXPECT_EQ(b.calls.load(), 1);
}

// A body that runs until its thread is asked to stop and records when it is freed; it touches itself after
// the wait, so a body freed under it is also a use after free.
class HeldBody : public function_callback {
 public:
  enum State { kIdle, kRunning, kReturned, kFreed };
  HeldBody(CThread* thread, std::atomic<int>* state) : m_pThread(thread), m_pState(state) {}
  ~HeldBody() override { m_pState->store(kFreed); }
  void Invoke() override {
    m_pState->store(kRunning);
    while (m_pThread->IsRunning()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    m_pState->store(kReturned);
  }

 private:
  CThread* m_pThread;
  std::atomic<int>* m_pState;
};

TEST(Thread, ANewBodyNeverFreesTheRunningOne) {
  for (bool viaStart : {false, true}) {
    std::atomic<int> state{HeldBody::kIdle};
    Counter next;
    CThread t;
    ASSERT_TRUE(t.Start(new HeldBody(&t, &state), 0));
    while (state.load() != HeldBody::kRunning) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    if (viaStart) {
      // Start stops and joins the running body before the new one runs.
      ASSERT_TRUE(t.Start(bind_callback(&next, &Counter::Hit), 0));
    } else {
      t.SetRunnable(bind_callback(&next, &Counter::Hit));
      EXPECT_EQ(state.load(), HeldBody::kRunning) << "the running body was freed";
    }
    t.StopAndJoin();
    // The old body returned and was freed only then, once.
    EXPECT_EQ(state.load(), HeldBody::kFreed) << viaStart;
    EXPECT_EQ(next.calls.load(), viaStart ? 1 : 0);
  }
}

// A thread-local object whose destruction, among the thread's very last steps, takes a while.
struct SlowThreadExit {
  std::atomic<bool>* done = nullptr;
  ~SlowThreadExit() {
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    if (done != nullptr) done->store(true);
  }
};
thread_local SlowThreadExit t_slowExit;

TEST(Thread, AJoinReturnsOnlyOnceTheThreadIsGone) {
  std::atomic<bool> done{false};
  struct Body {
    std::atomic<bool>* done;
    void Run() { t_slowExit.done = done; }
  } body{&done};
  CThread t;
  ASSERT_TRUE(t.Start(bind_callback(&body, &Body::Run), 0));
  t.StopAndJoin();
  EXPECT_TRUE(done.load());
}

TEST(Thread, WaitStopReturnsAtOnceFromOtherThreadsAndAfterAStop) {
  LoopThread t;
  auto start = std::chrono::steady_clock::now();
  t.WaitStop(500);  // not the thread itself
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(100));

  class StopThenWait : public CThread {
   public:
    std::atomic<long long> waitedMs{-1};
    void Run() override {
      RequestStop();
      auto s = std::chrono::steady_clock::now();
      WaitStop(2000);
      WaitStop(2000);
      waitedMs = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - s).count();
    }
  } s;
  ASSERT_TRUE(s.Start(0));
  s.StopAndJoin();
  EXPECT_GE(s.waitedMs.load(), 0);
  EXPECT_LT(s.waitedMs.load(), 500);
}

TEST(Thread, StopAndJoinOnItselfOnlyRequestsTheStop) {
  class SelfStop : public CThread {
   public:
    std::atomic<bool> after{false};
    void Run() override {
      StopAndJoin();
      after = !IsRunning();
    }
  } t;
  ASSERT_TRUE(t.Start(0));
  CThreadManager::GetInstance();
  t.StopAndJoin();
  EXPECT_TRUE(t.after.load());
}

TEST(ThreadLocalInt, ValuesArePerThread) {
  ThreadLocal<int> value;
  EXPECT_EQ(value.Get(), nullptr);
  value.Set(3);
  ASSERT_NE(value.Get(), nullptr);
  EXPECT_EQ(*value.Get(), 3);
  std::thread other([&] {
    EXPECT_EQ(value.Get(), nullptr);
    value.Set(7);
    EXPECT_EQ(*value.Get(), 7);
    value.Remove();
    EXPECT_EQ(value.Get(), nullptr);
  });
  other.join();
  EXPECT_EQ(*value.Get(), 3);
  value.Clear();
  EXPECT_EQ(value.Get(), nullptr);
}

TEST(ThreadLocalInt, RegistersWithTheManagerUntilDetached) {
  ThreadLocalManager* manager = ThreadLocalManager::GetInstance();
  const std::size_t before = manager->GetCount();
  {
    ThreadLocal<int> a;
    EXPECT_EQ(manager->GetCount(), before + 1);
  }
  EXPECT_EQ(manager->GetCount(), before);
  {
    ThreadLocal<int> b;
    b.SetDetached(true);
  }
  // A detached object leaves the manager alone when it is destroyed.
  EXPECT_EQ(manager->GetCount(), before + 1);
}

TEST(Com, CountedInitialisationBalances) {
  std::thread t([] {
    EXPECT_TRUE(ComInitializeThread());
    EXPECT_TRUE(ComInitializeThread());
    EXPECT_EQ(ComThreadCount(), 2);
    EXPECT_EQ(platform::testing::ComInitCount(), 1);  // COM itself initialised once
    ComUninitializeThread();
    EXPECT_EQ(platform::testing::ComInitCount(), 1);
    ComUninitializeThread();
    EXPECT_EQ(platform::testing::ComInitCount(), 0);
    EXPECT_EQ(ComThreadCount(), 0);
    ComUninitializeThread();  // unmatched: nothing happens
    EXPECT_EQ(platform::testing::ComInitCount(), 0);
  });
  t.join();
}

// ---- named mutexes across processes ----

std::string UniqueName(const char* tag) {
  return std::string("orvane-test-") + tag + "-" + std::to_string(getpid()) + "\\path";
}

// Forks a child that takes the named mutex, reports through a pipe, and exits after holdMs.
pid_t ChildHolding(const std::string& name, int holdMs) {
  int fds[2];
  if (pipe(fds) != 0) return -1;
  pid_t pid = fork();
  if (pid == 0) {
    close(fds[0]);
    HANDLE h = CreateMutexA(nullptr, TRUE, name.c_str());
    char ok = (h != nullptr && GetLastError() == 0) ? '1' : '0';
    if (write(fds[1], &ok, 1) != 1) _exit(2);
    usleep(static_cast<useconds_t>(holdMs) * 1000);
    _exit(0);
  }
  close(fds[1]);
  char ok = 0;
  if (read(fds[0], &ok, 1) != 1 || ok != '1') pid = -1;
  close(fds[0]);
  return pid;
}

TEST(NamedMutex, HeldByAnotherProcessGivesTwoThenWaitsForItsExit) {
  const std::string name = UniqueName("mutex");
  pid_t child = ChildHolding(name, 300);
  ASSERT_GT(child, 0);
  {
    CMutex m;
    EXPECT_EQ(m.Create(name.c_str()), 2);
  }
  auto start = std::chrono::steady_clock::now();
  CMutexSection section;
  EXPECT_TRUE(section.Enter(name.c_str()));
  auto waited = std::chrono::steady_clock::now() - start;
  EXPECT_GE(waited, std::chrono::milliseconds(150));
  int status = 0;
  waitpid(child, &status, 0);
  // Now owned here: a fresh handle of the same name sees it held.
  CMutex again;
  EXPECT_EQ(again.Create(name.c_str()), 2);
  again.Close();
  section.Leave();
  CMutex free;
  EXPECT_EQ(free.Create(name.c_str()), 1);
  unlink(platform::NamedObjectPath(name.c_str()).c_str());
}

TEST(NamedMutex, NewNameIsCreatedAndOwned) {
  const std::string name = UniqueName("fresh");
  CMutex m;
  EXPECT_EQ(m.Create(name.c_str()), 1);
  EXPECT_TRUE(m.IsOpen());
  m.Close();
  EXPECT_FALSE(m.IsOpen());
  unlink(platform::NamedObjectPath(name.c_str()).c_str());
}


// Every name the platform accepts, however long once escaped, is a lock of its own.
TEST(NamedMutex, EveryNameUpToTheLimitMapsToItsOwnLock) {
  const std::string tag = "orvane-test-long-" + std::to_string(getpid());
  std::string ascii = tag;
  while (ascii.size() < MAX_PATH) ascii += "\\dir";
  ascii.resize(MAX_PATH);
  std::string other = ascii;
  other.back() = other.back() == 'x' ? 'y' : 'x';  // differs only in its last byte
  std::string japanese = tag + "\\";
  while (japanese.size() + 2 <= MAX_PATH) japanese += "\x83\x51";  // a double-byte character
  for (const std::string& name : {ascii, other, japanese}) {
    EXPECT_LE(platform::NamedObjectFileName(name.c_str()).size(), 255u);
  }
  CMutex a, b, c;
  EXPECT_EQ(a.Create(ascii.c_str()), 1);
  EXPECT_EQ(b.Create(other.c_str()), 1);
  EXPECT_EQ(c.Create(japanese.c_str()), 1);
  CMutex again;
  EXPECT_EQ(again.Create(ascii.c_str()), 2);
  again.Close();
  // Longer than the platform accepts: no lock.
  EXPECT_EQ(again.Create((ascii + "z").c_str()), 0);
  for (const std::string& name : {ascii, other, japanese}) unlink(platform::NamedObjectPath(name.c_str()).c_str());
}

// Two users on one machine: a lock of one user is never seen by the other. Run as root, the second user is
// a real other uid with no runtime folder (its locks go to its own private folder); otherwise it is a
// second lock folder, as a second login has.
TEST(NamedMutex, AnotherUserNeverSeesTheLock) {
  const std::string name = UniqueName("user");
  const char* runtime = std::getenv("XDG_RUNTIME_DIR");
  const std::string saved = runtime != nullptr ? runtime : "";
  const bool root = geteuid() == 0;
  if (root) unsetenv("XDG_RUNTIME_DIR");
  CMutex held;
  ASSERT_EQ(held.Create(name.c_str()), 1);
  char otherFolder[] = "/tmp/orvane-user-XXXXXX";
  ASSERT_NE(mkdtemp(otherFolder), nullptr);
  const uid_t otherUid = 65534;
  pid_t child = fork();
  if (child == 0) {
    if (root) {
      if (setgid(otherUid) != 0 || setuid(otherUid) != 0) _exit(3);
    } else {
      setenv("XDG_RUNTIME_DIR", otherFolder, 1);
    }
    HANDLE h = CreateMutexA(nullptr, TRUE, name.c_str());
    const int code = h == nullptr ? 4 : GetLastError() == ERROR_ALREADY_EXISTS ? 5 : 0;
    unlink(platform::NamedObjectPath(name.c_str()).c_str());
    _exit(code);
  }
  ASSERT_GT(child, 0);
  int status = 0;
  waitpid(child, &status, 0);
  EXPECT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0) << "3: no other uid, 4: no lock, 5: saw the other user's lock";
  // The first user's lock is still held for its own processes.
  CMutex mine;
  EXPECT_EQ(mine.Create(name.c_str()), 2);
  mine.Close();
  held.Close();
  unlink(platform::NamedObjectPath(name.c_str()).c_str());
  rmdir(otherFolder);
  if (root) rmdir(("/tmp/orvane-" + std::to_string(otherUid)).c_str());
  if (runtime != nullptr) setenv("XDG_RUNTIME_DIR", saved.c_str(), 1);
}

// Without XDG_RUNTIME_DIR the locks go to a folder of the user's own below the temporary folder: made with
// mode 0700, and refused (no folder, so no lock) when it is open to others, not a real folder, or owned by
// another user (the last only checkable as root, who can give a folder away).
TEST(NamedMutex, WithoutARuntimeFolderLocksGoToAPrivateFolderOfTheUser) {
  const char* runtime = std::getenv("XDG_RUNTIME_DIR");
  const std::string saved = runtime != nullptr ? runtime : "";
  unsetenv("XDG_RUNTIME_DIR");
  char base[] = "/tmp/orvane-lockdir-XXXXXX";
  ASSERT_NE(mkdtemp(base), nullptr);
  platform::testing::SetNamedObjectTempFolder(base);
  const std::string mine = std::string(base) + "/orvane-" + std::to_string(getuid());

  EXPECT_EQ(platform::NamedObjectDirectory(), mine);
  struct stat st {};
  ASSERT_EQ(lstat(mine.c_str(), &st), 0);
  EXPECT_TRUE(S_ISDIR(st.st_mode));
  EXPECT_EQ(st.st_mode & 0777, 0700u);
  EXPECT_EQ(st.st_uid, getuid());
  const std::string name = UniqueName("private");
  {
    CMutex lock;
    EXPECT_EQ(lock.Create(name.c_str()), 1);
    EXPECT_EQ(platform::NamedObjectPath(name.c_str()).rfind(mine + "/", 0), 0u);
    lock.Close();
    unlink(platform::NamedObjectPath(name.c_str()).c_str());
  }
  ASSERT_EQ(chmod(mine.c_str(), 0755), 0);
  EXPECT_EQ(platform::NamedObjectDirectory(), "") << "open to others";
  ASSERT_EQ(chmod(mine.c_str(), 0700), 0);
  if (geteuid() == 0) {
    ASSERT_EQ(chown(mine.c_str(), 65534, 65534), 0);
    EXPECT_EQ(platform::NamedObjectDirectory(), "") << "owned by another user";
  }
  ASSERT_EQ(rmdir(mine.c_str()), 0);
  ASSERT_EQ(symlink(base, mine.c_str()), 0);
  EXPECT_EQ(platform::NamedObjectDirectory(), "") << "a link, not a folder";
  unlink(mine.c_str());
  rmdir(base);

  platform::testing::SetNamedObjectTempFolder("");
  if (runtime != nullptr) setenv("XDG_RUNTIME_DIR", saved.c_str(), 1);
}

}  // namespace
