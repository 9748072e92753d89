/*
 * Provides Win32-style kernel calls on top of POSIX threads, file locks and clocks. A handle is a
 * pointer to a reference-counted KernelObject: the create functions return it holding the caller's
 * reference, WaitForSingleObject goes to the object's own WaitFor, and calls meant for one kind of
 * object check it with dynamic_cast and report failure on a mismatch. The last error, thread id
 * and COM count are kept per thread. The clock, sleep and debug-output hooks are shared under
 * g_hookLock, copied out by their users and called after the lock is released.
 */
#include "platform/win32/kernel.h"

#include "platform/testing.h"
#include "platform/win32/codepage.h"

#include <fcntl.h>
#include <pthread.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <memory>
#include <mutex>
#include <thread>

namespace {

thread_local DWORD t_lastError = 0;

// ---- clock ----
std::mutex g_hookLock;
// Shared, so that a reading copies a pointer under the lock rather than the function (which may allocate).
std::shared_ptr<const std::function<std::uint32_t()>> g_clock;
std::function<void(std::uint32_t)> g_sleep;
std::function<void(const std::string&)> g_debugCapture;

std::uint32_t RealClock() {
  // Monotonic milliseconds since boot, truncated to 32 bits so that it wraps as the Win32 tick count does.
  timespec ts{};
  clock_gettime(CLOCK_MONOTONIC, &ts);
  std::uint64_t ms = static_cast<std::uint64_t>(ts.tv_sec) * 1000u + static_cast<std::uint64_t>(ts.tv_nsec) / 1000000u;
  // The count wraps after 2^32 ms, about 49.7 days. Unsigned subtraction of two readings still
  // gives the right interval across one wrap.
  return static_cast<std::uint32_t>(ms);
}

// ---- thread ids ----
std::atomic<DWORD> g_nextThreadId{1};
// Zero means no id yet. ThreadEntry fills it in for threads made by CreateThread; another thread,
// such as the main one, gets its id on the first GetCurrentThreadId.
thread_local DWORD t_threadId = 0;

DWORD AllocateThreadId() {
  DWORD id = g_nextThreadId.fetch_add(1);
  if (id == 0 || id == 0xFFFFFFFFu) id = g_nextThreadId.fetch_add(1);
  return id;
}

// ---- critical sections ----
struct CriticalSectionImpl {
  std::recursive_mutex mutex;
  // Relaxed access is enough: a thread only asks whether the value is its own id, and only that
  // thread ever stores that id here.
  std::atomic<DWORD> owner{0};
  int depth = 0;  // touched only by the owner
};

// ---- events ----
class EventObject : public platform::KernelObject {
 public:
  EventObject(bool manual, bool initial) : manual_(manual), signalled_(initial) {}
  DWORD WaitFor(DWORD ms) override {
    std::unique_lock<std::mutex> lock(m_);
    auto ready = [this] { return signalled_; };
    if (ms == INFINITE) {
      // The predicate covers both spurious wakeups and an event set before the wait began.
      cv_.wait(lock, ready);
    } else if (!cv_.wait_for(lock, std::chrono::milliseconds(ms), ready)) {
      return WAIT_TIMEOUT;
    }
    // An auto-reset event is consumed under the lock, so one Set lets a single waiter through.
    if (!manual_) signalled_ = false;
    return WAIT_OBJECT_0;
  }
  void Set() {
    std::lock_guard<std::mutex> lock(m_);
    // The signal is a flag, not a count: two calls with nobody waiting release one waiter of an
    // auto-reset event, not two.
    signalled_ = true;
    if (manual_) {
      cv_.notify_all();
    } else {
      cv_.notify_one();
    }
  }
  void Reset() {
    std::lock_guard<std::mutex> lock(m_);
    signalled_ = false;
  }

 private:
  std::mutex m_;
  std::condition_variable cv_;
  bool manual_;
  bool signalled_;
};

// ---- named mutexes ----
class MutexObject : public platform::KernelObject {
 public:
  // Takes ownership of the descriptor; -1 makes an unnamed mutex, whose ownership is kept in
  // localHeld_ instead of a file lock.
  explicit MutexObject(int fd) : fd_(fd) {}
  ~MutexObject() override {
    if (fd_ >= 0) close(fd_);  // closing the file releases its lock
  }
  // Tries to take ownership without waiting.
  bool TryTake() {
    std::lock_guard<std::mutex> lock(m_);
    return TryTakeLocked();
  }
  // flock has no timed form, so the wait polls about once a millisecond. m_ is dropped between
  // attempts, which lets the owner get into Release. With ms 0 there is one attempt, then
  // WAIT_TIMEOUT.
  DWORD WaitFor(DWORD ms) override {
    auto start = std::chrono::steady_clock::now();
    for (;;) {
      {
        std::lock_guard<std::mutex> lock(m_);
        if (TryTakeLocked()) return WAIT_OBJECT_0;
      }
      if (ms != INFINITE &&
          std::chrono::steady_clock::now() - start >= std::chrono::milliseconds(ms)) {
        return WAIT_TIMEOUT;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
  }
  bool Release() {
    std::lock_guard<std::mutex> lock(m_);
    // A thread that is not the owner cannot release, and the file lock or flag is given up only
    // when every successful take has been matched: after two takes, the first Release merely
    // lowers count_ to 1.
    if (count_ == 0 || owner_ != GetCurrentThreadId()) return false;
    if (--count_ == 0) {
      owner_ = 0;
      if (fd_ >= 0) {
        flock(fd_, LOCK_UN);
      } else {
        localHeld_.store(false);
      }
    }
    return true;
  }

 private:
  // The caller must hold m_. A take by the thread that already owns this handle just raises
  // count_; otherwise the file lock or the local flag decides who gets it.
  bool TryTakeLocked() {
    DWORD me = GetCurrentThreadId();
    if (count_ > 0) {
      if (owner_ != me) return false;
      ++count_;
      return true;
    }
    if (fd_ >= 0) {
      // flock locks belong to the open file description, so two handles opened separately on the
      // same name exclude each other even within one process.
      if (flock(fd_, LOCK_EX | LOCK_NB) != 0) return false;
    } else {
      bool expected = false;
      if (!localHeld_.compare_exchange_strong(expected, true)) return false;
    }
    owner_ = me;
    count_ = 1;
    return true;
  }
  int fd_;
  std::mutex m_;
  DWORD owner_ = 0;
  int count_ = 0;
  // An unnamed mutex is its own object; this flag stands for its ownership.
  std::atomic<bool> localHeld_{false};
};

// ---- threads ----
#if defined(__SANITIZE_ADDRESS__)
constexpr std::size_t kDefaultStack = 4u << 20;  // sanitizer frames are larger
#else
constexpr std::size_t kDefaultStack = 1u << 20;
#endif

// Maps a thread priority to a nice value, where larger means less favoured: 0 and above give 0, -1
// gives 5, and anything lower gives 10.
int NiceForPriority(int priority) {
  if (priority >= 0) return 0;
  return priority == -1 ? 5 : 10;
}

// State shared by a thread and its handles. Two references exist at the start, the creator's and
// the thread's own, so closing the handle early does not pull the object from under the running
// body. m_ guards the run state and the priority, joinLock_ the single join.
class ThreadObject : public platform::KernelObject {
 public:
  // Signalled once the thread is gone: its body has returned and the thread itself has ended (its
  // thread-local objects destroyed), so nothing of it runs after a wait returns.
  DWORD WaitFor(DWORD ms) override {
    {
      std::unique_lock<std::mutex> lock(m_);
      auto done = [this] { return finished_; };
      if (ms == INFINITE) {
        cv_.wait(lock, done);
      } else if (!cv_.wait_for(lock, std::chrono::milliseconds(ms), done)) {
        return WAIT_TIMEOUT;
      }
    }
    // The timeout bounds only the wait for finished_. The join comes after m_ is released and
    // lasts until the thread has really exited.
    Join();
    return WAIT_OBJECT_0;
  }
  ~ThreadObject() override {
    // The last reference: either the thread's own (it ends right after) or a handle closed after the thread
    // dropped its own, when only its return is left.
    if (!started_ || joined_) return;
    // A thread cannot join itself, so when its own Release is the last one it detaches and its
    // resources are reclaimed on exit.
    if (pthread_equal(pthread_self(), thread_)) {
      pthread_detach(thread_);
    } else {
      pthread_join(thread_, nullptr);
    }
  }
  void SetStarted(pthread_t thread) {
    thread_ = thread;
    started_ = true;
  }
  void Finish() {
    std::lock_guard<std::mutex> lock(m_);
    finished_ = true;
    cv_.notify_all();
  }
  void WaitResumed() {
    std::unique_lock<std::mutex> lock(m_);
    cv_.wait(lock, [this] { return !suspended_; });
  }
  // Suspension is a flag rather than a nested count: the first resume of a suspended thread
  // returns 1, later ones 0.
  DWORD Resume() {
    std::lock_guard<std::mutex> lock(m_);
    DWORD prev = suspended_ ? 1 : 0;
    suspended_ = false;
    cv_.notify_all();
    return prev;
  }
  void ApplyPriority() {
    std::lock_guard<std::mutex> lock(m_);
    // On Linux a kernel thread id given as PRIO_PROCESS changes that one thread. While tid_ is 0
    // the thread has not reported in; the value stays stored and ThreadEntry applies it. The
    // result is ignored, so a refused change leaves only the stored priority.
    if (tid_ != 0) setpriority(PRIO_PROCESS, static_cast<id_t>(tid_), NiceForPriority(priority_));
  }
  void SetPriority(int p) {
    {
      // The inner scope must end before ApplyPriority, which locks m_ itself; the mutex is not
      // recursive.
      std::lock_guard<std::mutex> lock(m_);
      priority_ = p;
    }
    ApplyPriority();
  }
  int Priority() {
    std::lock_guard<std::mutex> lock(m_);
    return priority_;
  }
  void SetKernelTid(pid_t tid) {
    std::lock_guard<std::mutex> lock(m_);
    tid_ = tid;
  }

  LPTHREAD_START_ROUTINE fn = nullptr;
  LPVOID arg = nullptr;
  DWORD id = 0;
  bool suspended_ = false;

 private:
  // After finished_ only the thread's exit is left; the first waiter joins it, later ones find it joined.
  void Join() {
    // Joining a pthread twice is undefined, so concurrent waiters queue here and the later ones
    // find joined_ set. A thread waiting on its own handle is turned away as well.
    std::lock_guard<std::mutex> lock(joinLock_);
    if (joined_ || pthread_equal(pthread_self(), thread_)) return;
    pthread_join(thread_, nullptr);
    joined_ = true;
  }

  std::mutex m_;
  std::condition_variable cv_;
  std::mutex joinLock_;
  pthread_t thread_{};
  bool started_ = false;
  bool joined_ = false;
  bool finished_ = false;
  int priority_ = 0;
  pid_t tid_ = 0;
};

// The order matters. The id is set first so that GetCurrentThreadId in the body agrees with the
// one CreateThread handed out; the kernel id and the wait for resumption precede ApplyPriority, so
// a priority chosen while suspended is in force when fn starts. The return value of fn is not
// kept.
void* ThreadEntry(void* p) {
  auto* t = static_cast<ThreadObject*>(p);
  t_threadId = t->id;
  t->SetKernelTid(static_cast<pid_t>(syscall(SYS_gettid)));
  t->WaitResumed();
  t->ApplyPriority();
  t->fn(t->arg);
  t->Finish();
  // May delete t, so it has to follow Finish, and nothing may touch t after it.
  t->Release();
  return nullptr;
}

thread_local int t_comCount = 0;

}  // namespace

// ---- errors ----
DWORD GetLastError() { return t_lastError; }
void SetLastError(DWORD code) { t_lastError = code; }

// ---- handles and waits ----
BOOL CloseHandle(HANDLE h) {
  if (h == nullptr) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  // Drops one reference and does not stop anything: a thread whose handle is closed keeps running
  // on its own reference.
  h->Release();
  return TRUE;
}

DWORD WaitForSingleObject(HANDLE h, DWORD ms) {
  if (h == nullptr) {
    SetLastError(ERROR_INVALID_HANDLE);
    return WAIT_FAILED;
  }
  return h->WaitFor(ms);
}

// ---- threads ----
HANDLE CreateThread(void*, std::size_t stack, LPTHREAD_START_ROUTINE fn, LPVOID arg, DWORD flags, DWORD* id) {
  auto* t = new ThreadObject();
  t->fn = fn;
  t->arg = arg;
  t->id = AllocateThreadId();
  t->suspended_ = (flags & CREATE_SUSPENDED) != 0;
  t->AddRef();  // the running thread's own reference
  pthread_attr_t attr;
  pthread_attr_init(&attr);
  std::size_t size = stack == 0 ? kDefaultStack : stack;
  // The default is also the minimum: a request for 64 KiB gets the full default size.
  if (size < kDefaultStack) size = kDefaultStack;
  pthread_attr_setstacksize(&attr, size);
  // Joinable: a wait on the handle joins the thread, so it is truly gone when the wait returns (a thread
  // only detached could still be running its last steps while the process tears down at exit).
  pthread_t th;
  int rc = pthread_create(&th, &attr, ThreadEntry, t);
  pthread_attr_destroy(&attr);
  if (rc != 0) {
    // ThreadEntry never ran, so both references are dropped here, the caller's and the one meant
    // for the thread. The second call deletes the object, whose destructor skips the join because
    // started_ is still false.
    t->Release();
    t->Release();
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return nullptr;
  }
  t->SetStarted(th);
  if (id != nullptr) *id = t->id;
  return t;
}

DWORD ResumeThread(HANDLE thread) {
  auto* t = dynamic_cast<ThreadObject*>(thread);
  if (t == nullptr) return static_cast<DWORD>(-1);
  return t->Resume();
}

DWORD SuspendThread(HANDLE thread) {
  return dynamic_cast<ThreadObject*>(thread) == nullptr ? static_cast<DWORD>(-1) : 0;
}

BOOL SetThreadPriority(HANDLE thread, int priority) {
  auto* t = dynamic_cast<ThreadObject*>(thread);
  if (t == nullptr) return FALSE;
  t->SetPriority(priority);
  return TRUE;
}

int GetThreadPriority(HANDLE thread) {
  auto* t = dynamic_cast<ThreadObject*>(thread);
  if (t == nullptr) return THREAD_PRIORITY_ERROR_RETURN;
  return t->Priority();
}

DWORD GetCurrentThreadId() {
  if (t_threadId == 0) t_threadId = AllocateThreadId();
  return t_threadId;
}

DWORD GetCurrentProcessId() { return static_cast<DWORD>(getpid()); }

// ---- critical sections ----
void InitializeCriticalSection(CRITICAL_SECTION* cs) { cs->impl = new CriticalSectionImpl(); }

void DeleteCriticalSection(CRITICAL_SECTION* cs) {
  delete static_cast<CriticalSectionImpl*>(cs->impl);
  cs->impl = nullptr;
}

void EnterCriticalSection(CRITICAL_SECTION* cs) {
  auto* impl = static_cast<CriticalSectionImpl*>(cs->impl);
  // The lock comes first: owner and depth may be changed only by the thread that holds the mutex.
  impl->mutex.lock();
  impl->owner.store(GetCurrentThreadId(), std::memory_order_relaxed);
  ++impl->depth;
}

void LeaveCriticalSection(CRITICAL_SECTION* cs) {
  auto* impl = static_cast<CriticalSectionImpl*>(cs->impl);
  // Unlocking a recursive_mutex the thread does not hold is undefined, so an unmatched call
  // returns without effect.
  if (impl->owner.load(std::memory_order_relaxed) != GetCurrentThreadId() || impl->depth == 0) return;
  // The owner is cleared before the unlock; done afterwards, it could wipe the id just stored by
  // the next thread to enter.
  if (--impl->depth == 0) impl->owner.store(0, std::memory_order_relaxed);
  impl->mutex.unlock();
}

bool IsCriticalSectionOwnedByCurrentThread(CRITICAL_SECTION* cs) {
  auto* impl = static_cast<CriticalSectionImpl*>(cs->impl);
  return impl != nullptr && impl->owner.load(std::memory_order_relaxed) == GetCurrentThreadId();
}

// ---- events ----
HANDLE CreateEventA(void*, BOOL manualReset, BOOL initialState, LPCSTR) {
  return new EventObject(manualReset != 0, initialState != 0);
}

BOOL SetEvent(HANDLE ev) {
  auto* e = dynamic_cast<EventObject*>(ev);
  if (e == nullptr) return FALSE;
  e->Set();
  return TRUE;
}

BOOL ResetEvent(HANDLE ev) {
  auto* e = dynamic_cast<EventObject*>(ev);
  if (e == nullptr) return FALSE;
  e->Reset();
  return TRUE;
}

// ---- named mutexes ----
namespace platform {
namespace {
std::mutex g_tempFolderLock;
std::string g_tempFolder = "/tmp";  // where the private lock folders are made (tests move it)
}  // namespace

namespace testing {
void SetNamedObjectTempFolder(const std::string& folder) {
  std::lock_guard<std::mutex> guard(g_tempFolderLock);
  g_tempFolder = folder.empty() ? "/tmp" : folder;
}
}  // namespace testing

std::string NamedObjectDirectory() {
  const char* dir = std::getenv("XDG_RUNTIME_DIR");
  // The runtime folder is used only when it is an absolute path to which the process can write;
  // otherwise the fallback below applies.
  if (dir != nullptr && dir[0] == '/' && access(dir, W_OK) == 0) return dir;
  // Without a runtime folder: a private folder of the user's below /tmp, which must be a real folder owned by
  // the user and closed to everybody else (another user could otherwise make or read it first).
  const uid_t uid = getuid();
  std::string folder;
  {
    std::lock_guard<std::mutex> guard(g_tempFolderLock);
    folder = g_tempFolder;
  }
  folder += "/orvane-" + std::to_string(uid);
  // An existing folder is normal after an earlier run. Whether it can be used is decided by the
  // checks that follow, not by mkdir.
  if (mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) return std::string();
  struct stat st {};
  // lstat looks at the entry itself, so a symbolic link is refused even if it points to a suitable
  // folder. Any permission bit for group or others also refuses it: mode 0750 masked with 077
  // leaves 050.
  if (lstat(folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != uid || (st.st_mode & 077) != 0) {
    return std::string();
  }
  return folder;
}

std::string NamedObjectFileName(const char* name) {
  static const char kHex[] = "0123456789ABCDEF";
  std::string escaped;
  for (const char* p = name; *p != '\0'; ++p) {
    // Unsigned, so that bytes from 0x80 up give table indexes of 0 to 15 below rather than
    // negative ones.
    unsigned char c = static_cast<unsigned char>(*p);
    bool plain = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '.' ||
                 c == '_' || c == '-';
    // A leading dot is escaped too, so ".x" becomes "%2Ex" and "a b" becomes "a%20b". The percent
    // sign is not plain and turns into "%25", which keeps different names from escaping to the
    // same text.
    if (plain && !(c == '.' && p == name)) {
      escaped += static_cast<char>(c);
    } else {
      escaped += '%';
      escaped += kHex[c >> 4];
      escaped += kHex[c & 15];
    }
  }
  if (escaped.size() > kNamedObjectEscapedMax) {
    // Too long for a file name: a readable head, then "~" (never part of an escaped name) and the 128-bit
    // FNV-1a digest of the whole name.
    std::size_t head = kNamedObjectEscapedHead;
    while (head > 0 && (escaped[head - 1] == '%' || (head > 1 && escaped[head - 2] == '%'))) --head;
    // The offset basis and the prime 2^88 + 0x13B of 128-bit FNV; the unsigned multiplication
    // wraps modulo 2^128, as the hash requires.
    unsigned __int128 hash = (static_cast<unsigned __int128>(0x6c62272e07bb0142ull) << 64) | 0x62b821756295c58dull;
    const unsigned __int128 prime = (static_cast<unsigned __int128>(1) << 88) | 0x13Bu;
    for (const char* p = name; *p != '\0'; ++p) {
      hash ^= static_cast<unsigned char>(*p);
      hash *= prime;
    }
    // head has been moved back where needed so the cut never splits a %XX group: a "%" at index
    // 158 brings it from 160 down to 158. With "~", 32 digits and the 13-byte prefix the file name
    // has at most 206 bytes.
    escaped.resize(head);
    escaped += '~';
    for (int shift = 124; shift >= 0; shift -= 4) escaped += kHex[static_cast<unsigned>(hash >> shift) & 15];
  }
  return "orvane-mutex-" + escaped;
}

std::string NamedObjectPath(const char* name) {
  const std::string dir = NamedObjectDirectory();
  return dir.empty() ? std::string() : dir + "/" + NamedObjectFileName(name);
}

}  // namespace platform

HANDLE CreateMutexA(void*, BOOL initialOwner, LPCSTR name) {
  int fd = -1;
  // An empty name is treated like a null one: fd stays -1 and the mutex is unnamed.
  if (name != nullptr && *name != '\0') {
    if (std::strlen(name) > MAX_PATH) {
      SetLastError(ERROR_FILENAME_EXCED_RANGE);
      return nullptr;
    }
    std::string path = platform::NamedObjectPath(name);
    // O_CLOEXEC keeps an executed child program from inheriting the descriptor, and with it the
    // lock. O_NOFOLLOW makes open fail with ELOOP when the last path component is a symbolic link.
    fd = path.empty() ? -1 : open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0) {
      // path.empty() is tested first because open was not called in that case and errno says
      // nothing about it.
      SetLastError(path.empty() || errno == EACCES || errno == ELOOP ? ERROR_ACCESS_DENIED : ERROR_PATH_NOT_FOUND);
      return nullptr;
    }
  }
  auto* m = new MutexObject(fd);
  // Success is recorded before the attempt to take ownership, so callers can tell a fresh take
  // from a held name by the last error; the handle is valid either way.
  SetLastError(ERROR_SUCCESS);
  if (initialOwner && !m->TryTake()) SetLastError(ERROR_ALREADY_EXISTS);
  return m;
}

BOOL ReleaseMutex(HANDLE mutex) {
  auto* m = dynamic_cast<MutexObject*>(mutex);
  if (m == nullptr || !m->Release()) return FALSE;
  return TRUE;
}

// ---- time ----
DWORD GetTickCount() {
  std::shared_ptr<const std::function<std::uint32_t()>> clock;
  {
    std::lock_guard<std::mutex> lock(g_hookLock);
    // Copying the pointer keeps the function alive if SetClock replaces it meanwhile, and calling
    // it outside the lock lets the hook use the other hook functions without deadlock.
    clock = g_clock;
  }
  return clock ? (*clock)() : RealClock();
}

DWORD timeGetTime() { return GetTickCount(); }

void Sleep(DWORD ms) {
  std::function<void(std::uint32_t)> sleep;
  {
    std::lock_guard<std::mutex> lock(g_hookLock);
    sleep = g_sleep;
  }
  if (sleep) {
    sleep(ms);
  } else if (ms == 0) {
    // A zero sleep gives up the rest of the time slice instead of pausing.
    sched_yield();
  } else {
    std::this_thread::sleep_for(std::chrono::milliseconds(ms));
  }
}

void GetLocalTime(SYSTEMTIME* st) {
  timespec ts{};
  clock_gettime(CLOCK_REALTIME, &ts);
  tm t{};
  localtime_r(&ts.tv_sec, &t);
  // tm_year counts from 1900 and tm_mon from 0, so 124 and 0 become 2024 and 1. The weekday needs
  // no shift: Sunday is 0 in both structures.
  st->wYear = static_cast<WORD>(t.tm_year + 1900);
  st->wMonth = static_cast<WORD>(t.tm_mon + 1);
  st->wDayOfWeek = static_cast<WORD>(t.tm_wday);
  st->wDay = static_cast<WORD>(t.tm_mday);
  st->wHour = static_cast<WORD>(t.tm_hour);
  st->wMinute = static_cast<WORD>(t.tm_min);
  st->wSecond = static_cast<WORD>(t.tm_sec);
  st->wMilliseconds = static_cast<WORD>(ts.tv_nsec / 1000000);
}

// ---- debugger output ----
void OutputDebugStringA(LPCSTR text) {
  if (text == nullptr) return;
  std::function<void(const std::string&)> capture;
  {
    std::lock_guard<std::mutex> lock(g_hookLock);
    capture = g_debugCapture;
  }
  if (capture) {
    // The capture receives the text as passed in, before any conversion, and replaces the output
    // to stderr.
    capture(text);
    return;
  }
  const std::string utf8 = platform::TextForPeople(text);
  std::fwrite(utf8.data(), 1, utf8.size(), stderr);
}

namespace platform {
namespace {
std::atomic<LogLineHandler> g_logLineHandler{nullptr};
}  // namespace

void SetLogLineHandler(LogLineHandler handler) { g_logLineHandler.store(handler); }

void LogLine(const std::string& line) {
  // The handler is loaded once, so the pointer tested is the pointer called even if another thread
  // changes it. It gets the bare line; the fallback adds the line end itself.
  if (LogLineHandler handler = g_logLineHandler.load()) {
    handler(line.c_str());
  } else {
    OutputDebugStringA((line + "\n").c_str());
  }
}
}  // namespace platform

// ---- COM ----
HRESULT CoInitialize(void*) { return t_comCount++ == 0 ? S_OK : S_FALSE; }

void CoUninitialize() {
  // Stops at zero, so a surplus call does not make the next CoInitialize look like a repeated one.
  if (t_comCount > 0) --t_comCount;
}

// ---- test hooks ----
namespace platform::testing {

void SetClock(std::function<std::uint32_t()> clock) {
  // An empty function becomes a null pointer, which sends GetTickCount back to the real clock. The
  // allocation is done before the lock is taken.
  auto shared = clock ? std::make_shared<const std::function<std::uint32_t()>>(std::move(clock)) : nullptr;
  std::lock_guard<std::mutex> lock(g_hookLock);
  g_clock = std::move(shared);
}

void SetSleep(std::function<void(std::uint32_t)> sleep) {
  std::lock_guard<std::mutex> lock(g_hookLock);
  // An empty function restores real sleeping.
  g_sleep = std::move(sleep);
}

void SetDebugOutputCapture(std::function<void(const std::string&)> capture) {
  std::lock_guard<std::mutex> lock(g_hookLock);
  g_debugCapture = std::move(capture);
}

int ComInitCount() { return t_comCount; }

}  // namespace platform::testing
