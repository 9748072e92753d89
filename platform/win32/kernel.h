// Win32 kernel services over POSIX: threads, critical sections, events, named mutexes, waits, the clock,
// debugger output and COM initialisation. Semantics follow the Win32 documentation for the calls the system
// makes; see the comments for where Linux forces a difference.
#pragma once

#include "platform/win32/types.h"

#include <atomic>
#include <string>

namespace platform {

// Base of every object a HANDLE refers to. Handles are reference counted: CloseHandle drops the caller's
// reference; a running thread holds one of its own.
class KernelObject {
 public:
  virtual ~KernelObject() = default;
  // Waits for the object to become signalled; returns WAIT_OBJECT_0 or WAIT_TIMEOUT.
  virtual DWORD WaitFor(DWORD ms) = 0;
  void AddRef() { refs_.fetch_add(1, std::memory_order_relaxed); }
  void Release() {
    if (refs_.fetch_sub(1, std::memory_order_acq_rel) == 1) delete this;
  }

 private:
  std::atomic<int> refs_{1};
};

}  // namespace platform

// ---- errors ----
DWORD GetLastError();
void SetLastError(DWORD code);

// ---- handles and waits ----
BOOL CloseHandle(HANDLE h);
DWORD WaitForSingleObject(HANDLE h, DWORD ms);

// ---- threads ----
using LPTHREAD_START_ROUTINE = DWORD (*)(LPVOID);
// Starts a thread with the given stack size (0 = 1 MiB). With CREATE_SUSPENDED the body does not run until
// ResumeThread. The thread id is written to *id when id is not null.
HANDLE CreateThread(void* security, std::size_t stack, LPTHREAD_START_ROUTINE fn, LPVOID arg, DWORD flags,
                    DWORD* id);
DWORD ResumeThread(HANDLE thread);
// Suspending a running thread is not possible on Linux; the call reports a previous count of 0 and does nothing.
DWORD SuspendThread(HANDLE thread);
// Priorities are stored and returned; lowering is applied best-effort (an unprivileged process cannot raise).
BOOL SetThreadPriority(HANDLE thread, int priority);
int GetThreadPriority(HANDLE thread);
// A small process-unique id of the calling thread (never 0 and never 0xFFFFFFFF).
DWORD GetCurrentThreadId();
DWORD GetCurrentProcessId();

// ---- critical sections (re-entrant; owner tracked) ----
struct CRITICAL_SECTION {
  void* impl = nullptr;
};
void InitializeCriticalSection(CRITICAL_SECTION* cs);
void DeleteCriticalSection(CRITICAL_SECTION* cs);
void EnterCriticalSection(CRITICAL_SECTION* cs);
void LeaveCriticalSection(CRITICAL_SECTION* cs);
// True when the calling thread holds the section (platform extension used for misuse checks).
bool IsCriticalSectionOwnedByCurrentThread(CRITICAL_SECTION* cs);

// ---- events ----
HANDLE CreateEventA(void* security, BOOL manualReset, BOOL initialState, LPCSTR name);
BOOL SetEvent(HANDLE ev);
BOOL ResetEvent(HANDLE ev);

// ---- named mutexes ----
// Named mutexes are lock files, one per name, held with flock so every process of the user sees them and a
// crashed holder releases its lock. The files live in a folder of the user's own (NamedObjectDirectory), so
// the names of two users on one machine never meet, as the named objects of two logged-in users never do on
// Windows. With initialOwner, a name that another holder (any process, or another handle in this process)
// owns gives an open, not-owned handle and ERROR_ALREADY_EXISTS; a name nobody holds is taken and the last
// error is 0. Names up to MAX_PATH bytes are accepted (longer: ERROR_FILENAME_EXCED_RANGE); a folder that
// cannot be used gives a null handle with ERROR_ACCESS_DENIED. An unnamed mutex is process-local.
// Unlike Windows, a second handle of the same name is not re-entrant for the thread that owns the first.
HANDLE CreateMutexA(void* security, BOOL initialOwner, LPCSTR name);
BOOL ReleaseMutex(HANDLE mutex);

// ---- time ----
DWORD GetTickCount();
DWORD timeGetTime();
void Sleep(DWORD ms);
void GetLocalTime(SYSTEMTIME* st);

// ---- debugger output ----
// Writes CP932 text to the debugger output (stderr, converted to UTF-8).
void OutputDebugStringA(LPCSTR text);

namespace platform {
// A line the layer writes for the person running the program about a file of theirs (a movie cut short): one
// line of CP932 text without its line end, for the program's own log. The program installs where such lines go
// (its log, which writes them to the debugger output too); until it does, and without one, they go to the
// debugger output. Any thread; the handler is called without a lock of the layer's held.
using LogLineHandler = void (*)(const char* line);
void SetLogLineHandler(LogLineHandler handler);
void LogLine(const std::string& line);
}  // namespace platform

// ---- COM ----
// COM needs no initialisation on Linux; the calls succeed (S_FALSE when the thread was initialised already)
// and keep a per-thread count so that unbalanced use can be seen in tests.
HRESULT CoInitialize(void* reserved);
void CoUninitialize();

namespace platform {
// Escaped names longer than this get a head of kNamedObjectEscapedHead bytes and a digest of the whole name.
constexpr std::size_t kNamedObjectEscapedMax = 200;
constexpr std::size_t kNamedObjectEscapedHead = 160;
// Folder of this user's named-object files: $XDG_RUNTIME_DIR when it is usable, else "/tmp/orvane-<uid>"
// (made with mode 0700; refused unless it is a folder of the user's closed to others). Empty when none can
// be used.
std::string NamedObjectDirectory();
// The file name of a named object, without its folder: "orvane-mutex-" and the name with bytes outside
// [A-Za-z0-9._-] escaped as %XX; a long name keeps a head and ends in "~" and a 128-bit digest (32 hex
// digits), so every name of up to MAX_PATH bytes fits a file name.
std::string NamedObjectFileName(const char* name);
// Full path of a named object's file; empty when the folder cannot be used.
std::string NamedObjectPath(const char* name);
}  // namespace platform
