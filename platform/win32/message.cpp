// Per-thread message queues: posting, sending within and across threads, retrieval and dispatch.
#include <condition_variable>
#include <deque>
#include <map>
#include <memory>

#include "platform/imm/imm.h"
#include "platform/sdl/sdl_video.h"
#include "platform/win32/input.h"
#include "platform/win32/kernel.h"
#include "platform/win32/window.h"
#include "platform/win32/window_internal.h"

namespace platform::win32::detail {

// Declared ahead because QueueHolder's destructor calls it at thread end.
void DestroyThreadWindows(DWORD thread);

namespace {

struct ThreadQueue;

// A message sent from another thread (or a task handed to this thread), answered by the owner.
struct Sent {
  HWND hwnd = nullptr;
  UINT msg = 0;
  WPARAM w = 0;
  LPARAM l = 0;
  // When set, ServeSent runs this instead of a window procedure and answers 0.
  std::function<void()> task;
  LRESULT result = 0;
  // Guarded, like result, by the lock of the replyTo queue, not by that of the queue the item
  // waits in.
  bool done = false;
  std::shared_ptr<ThreadQueue> replyTo;
};

// One thread's inbox. lock guards the fields below it and the answers to what this thread has
// sent; wake signals new input as well as such answers.
struct ThreadQueue {
  DWORD thread = 0;
  std::mutex lock;
  std::condition_variable wake;
  std::deque<MSG> posted;
  std::deque<std::shared_ptr<Sent>> sent;
  // A flag rather than a queued message, so that WM_QUIT comes after the matching posted messages.
  bool quit = false;
  int quitCode = 0;
  bool alive = true;
};

// Allocated once and not freed, so QueueHolder destructors can still use the lock and the map
// while the process exits.
std::mutex& QueuesLock() {
  static std::mutex* lock = new std::mutex;
  return *lock;
}

std::map<DWORD, std::shared_ptr<ThreadQueue>>& Queues() {
  static auto* queues = new std::map<DWORD, std::shared_ptr<ThreadQueue>>;
  return *queues;
}

// Runs on the answering thread. The copy of replyTo keeps the sender's queue, with its lock and
// condition variable, alive until the guard is released.
void Finish(const std::shared_ptr<Sent>& s, LRESULT result) {
  std::shared_ptr<ThreadQueue> reply = s->replyTo;
  std::lock_guard<std::mutex> guard(reply->lock);
  s->result = result;
  s->done = true;
  reply->wake.notify_all();
}

// The calling thread's queue: made on first use, and at thread end its windows are destroyed and whatever
// was sent to it is answered with 0.
struct QueueHolder {
  std::shared_ptr<ThreadQueue> queue;
  ~QueueHolder() {
    if (!queue) return;
    // The windows go first, while the queue is still alive and registered for anything their
    // destruction sends or posts.
    DestroyThreadWindows(queue->thread);
    std::deque<std::shared_ptr<Sent>> pending;
    {
      std::lock_guard<std::mutex> guard(queue->lock);
      // Clearing alive and taking the pending items under one lock leaves no gap: a sender either
      // has its item answered below or sees that the queue is dead.
      queue->alive = false;
      pending.swap(queue->sent);
    }
    // Done without holding the own lock, because Finish takes the lock of each sender's queue.
    for (auto& s : pending) Finish(s, 0);
    {
      std::lock_guard<std::mutex> guard(QueuesLock());
      Queues().erase(queue->thread);
    }
    platform::sdl::ReleaseVideoIfUnused();
    platform::sdl::CleanupThread();
  }
};

std::shared_ptr<ThreadQueue> OwnQueue() {
  thread_local QueueHolder holder;
  if (!holder.queue) {
    auto q = std::make_shared<ThreadQueue>();
    q->thread = GetCurrentThreadId();
    std::lock_guard<std::mutex> guard(QueuesLock());
    Queues()[q->thread] = q;
    holder.queue = q;
  }
  return holder.queue;
}

// The calling thread gets its queue made if needed; another thread without a queue gives null.
std::shared_ptr<ThreadQueue> QueueOf(DWORD thread) {
  if (thread == GetCurrentThreadId()) return OwnQueue();
  std::lock_guard<std::mutex> guard(QueuesLock());
  auto it = Queues().find(thread);
  return it == Queues().end() ? nullptr : it->second;
}

// The procedure pointer is copied under TableLock and called after its release, so a slow
// procedure, or one that sends to another thread, does not block the window table. A window that
// no longer exists answers 0.
LRESULT CallProcDirect(HWND hwnd, UINT msg, WPARAM w, LPARAM l) {
  WNDPROC proc = nullptr;
  {
    std::lock_guard<std::recursive_mutex> lock(TableLock());
    WindowRecord* r = FindLocked(hwnd);
    if (!r) return 0;
    proc = r->proc;
  }
  return proc ? proc(hwnd, msg, w, l) : DefWindowProcA(hwnd, msg, w, l);
}

// Answers everything sent to the calling thread so far.
void ServeSent(const std::shared_ptr<ThreadQueue>& q) {
  for (;;) {
    std::shared_ptr<Sent> s;
    {
      std::lock_guard<std::mutex> guard(q->lock);
      if (q->sent.empty()) return;
      s = q->sent.front();
      // Taken out before it runs, since the procedure may send or retrieve messages itself and so
      // enter ServeSent again; the nested call must not find the same item.
      q->sent.pop_front();
    }
    LRESULT result = 0;
    if (s->task) {
      s->task();
    } else {
      result = CallProcDirect(s->hwnd, s->msg, s->w, s->l);
    }
    Finish(s, result);
  }
}

// The handle -1 selects messages without a window, null selects all, and another handle only its
// own. The range is inclusive, and 0 to 0 means no filter: 0x100 to 0x108 accepts 0x104 but not
// 0x200.
bool Matches(const MSG& m, HWND hwnd, UINT lo, UINT hi) {
  if (hwnd == reinterpret_cast<HWND>(static_cast<std::intptr_t>(-1))) {
    if (m.hwnd) return false;
  } else if (hwnd && m.hwnd != hwnd) {
    return false;
  }
  if (lo == 0 && hi == 0) return true;
  return m.message >= lo && m.message <= hi;
}

// Hands a Sent to another thread's queue and waits for the answer, serving what is sent to us meanwhile.
bool SendAcross(const std::shared_ptr<ThreadQueue>& target, const std::shared_ptr<Sent>& s) {
  auto own = OwnQueue();
  s->replyTo = own;
  {
    std::lock_guard<std::mutex> guard(target->lock);
    // Checked under the same lock as the push, to match the shutdown in QueueHolder.
    if (!target->alive) return false;
    target->sent.push_back(s);
    target->wake.notify_all();
  }
  for (;;) {
    // Serving while waiting prevents a deadlock when two threads send to each other: each answers
    // the other's message before sleeping.
    ServeSent(own);
    std::unique_lock<std::mutex> guard(own->lock);
    if (s->done) return true;
    // Something may have arrived between ServeSent and taking the lock; it is served outside the
    // lock in the next round.
    if (!own->sent.empty()) continue;
    own->wake.wait(guard, [&] { return s->done || !own->sent.empty(); });
    if (s->done) return true;
  }
}

}  // namespace

void EnsureOwnQueue() { OwnQueue(); }

// Clears only the calling thread's queue, so it has to run on the thread that owns the window,
// where Post puts the window's messages.
void PurgeWindow(HWND hwnd) {
  auto q = OwnQueue();
  std::lock_guard<std::mutex> guard(q->lock);
  std::erase_if(q->posted, [hwnd](const MSG& m) { return m.hwnd == hwnd; });
}

bool Post(HWND hwnd, UINT msg, WPARAM w, LPARAM l) {
  DWORD thread;
  {
    std::lock_guard<std::recursive_mutex> lock(TableLock());
    WindowRecord* r = FindLocked(hwnd);
    if (!r) return false;
    thread = r->thread;
  }
  // TableLock is already released here, so the two locks are not nested.
  auto q = QueueOf(thread);
  if (!q) return false;
  MSG m{hwnd, msg, w, l, GetTickCount(), {}};
  GetCursorPos(&m.pt);
  std::lock_guard<std::mutex> guard(q->lock);
  if (!q->alive) return false;
  q->posted.push_back(m);
  q->wake.notify_all();
  return true;
}

// Blocks until the other thread has answered, serving incoming sends meanwhile. On the calling
// thread the task runs directly, since queueing it would mean waiting for itself.
bool RunOnThread(DWORD thread, const std::function<void()>& task) {
  if (thread == GetCurrentThreadId()) {
    task();
    return true;
  }
  auto target = QueueOf(thread);
  if (!target) return false;
  auto s = std::make_shared<Sent>();
  s->task = task;
  return SendAcross(target, s);
}

namespace {

// Each round goes in a fixed order: sent items, SDL events on the video thread, the first matching
// posted message, then the quit flag. Sent items are thus served even by a peek that finds
// nothing.
BOOL Retrieve(MSG* msg, HWND hwnd, UINT lo, UINT hi, UINT remove, bool wait) {
  if (!msg) return FALSE;
  auto q = OwnQueue();
  for (;;) {
    ServeSent(q);
    bool video = platform::sdl::IsVideoThread();
    if (video) platform::sdl::PumpEvents();
    {
      std::unique_lock<std::mutex> guard(q->lock);
      for (auto it = q->posted.begin(); it != q->posted.end(); ++it) {
        if (Matches(*it, hwnd, lo, hi)) {
          *msg = *it;
          if (remove & PM_REMOVE) q->posted.erase(it);
          return TRUE;
        }
      }
      bool threadMessages = !hwnd || hwnd == reinterpret_cast<HWND>(static_cast<std::intptr_t>(-1));
      bool quitInRange = (lo == 0 && hi == 0) || (WM_QUIT >= lo && WM_QUIT <= hi);
      // A filter that names a window or leaves out WM_QUIT does not see the flag, which stays set
      // for a later call. A peek without PM_REMOVE leaves it set too.
      if (q->quit && threadMessages && quitInRange) {
        *msg = MSG{nullptr, WM_QUIT, static_cast<WPARAM>(q->quitCode), 0, GetTickCount(), {}};
        if (remove & PM_REMOVE) q->quit = false;
        return TRUE;
      }
      if (!wait) return FALSE;
      // Rechecked under the lock, because a notification sent before the wait begins would
      // otherwise be lost.
      if (!q->sent.empty()) continue;
      if (video) {
        // SDL events do not wake the queue: look again shortly.
        q->wake.wait_for(guard, std::chrono::milliseconds(5));
      } else {
        q->wake.wait(guard);
      }
    }
  }
}

}  // namespace
}  // namespace platform::win32::detail

namespace detail = platform::win32::detail;

BOOL PeekMessageA(MSG* msg, HWND hwnd, UINT filterMin, UINT filterMax, UINT remove) {
  return detail::Retrieve(msg, hwnd, filterMin, filterMax, remove, false);
}

// Gives -1 for a bad window or a null msg and FALSE for WM_QUIT, so a loop has to test for a
// result above 0.
BOOL GetMessageA(MSG* msg, HWND hwnd, UINT filterMin, UINT filterMax) {
  if (hwnd && hwnd != reinterpret_cast<HWND>(static_cast<std::intptr_t>(-1)) && !IsWindow(hwnd)) {
    SetLastError(1400);
    return -1;
  }
  if (!detail::Retrieve(msg, hwnd, filterMin, filterMax, PM_REMOVE, true)) return -1;
  return msg->message == WM_QUIT ? FALSE : TRUE;
}

BOOL TranslateMessage(const MSG* msg) {
  if (!msg || (msg->message != WM_KEYDOWN && msg->message != WM_SYSKEYDOWN)) return FALSE;
  // While the input method is on, characters arrive as text input; otherwise they come from the key.
  if (platform::imm::TextInputOn()) return FALSE;
  int c = 0;
  auto vk = static_cast<int>(msg->wParam);
  bool shift = (GetKeyState(VK_SHIFT) & 0x8000) != 0;
  // Key codes of letters are the capitals: 'A' (65) without shift becomes 65 + 32 = 97, 'a'.
  // VK_NUMPAD0 + 3 becomes '3'. Shifted digits and keys not listed leave c at 0 and post nothing.
  if (vk >= 'A' && vk <= 'Z') {
    c = shift ? vk : vk + ('a' - 'A');
  } else if (vk >= '0' && vk <= '9' && !shift) {
    c = vk;
  } else if (vk >= VK_NUMPAD0 && vk <= VK_NUMPAD0 + 9) {
    c = '0' + (vk - VK_NUMPAD0);
  } else if ((vk == VK_OEM_MINUS && !shift) || vk == VK_SUBTRACT) {
    c = '-';
  } else if (vk == VK_SPACE || vk == VK_RETURN || vk == VK_BACK || vk == VK_ESCAPE || vk == VK_TAB) {
    c = vk;
  }
  if (!c) return FALSE;
  return detail::Post(msg->hwnd, msg->message == WM_SYSKEYDOWN ? WM_SYSCHAR : WM_CHAR, static_cast<WPARAM>(c),
                      msg->lParam)
             ? TRUE
             : FALSE;
}

LRESULT DispatchMessageA(const MSG* msg) {
  if (!msg || !msg->hwnd) return 0;
  {
    std::lock_guard<std::recursive_mutex> lock(detail::TableLock());
    detail::WindowRecord* r = detail::FindLocked(msg->hwnd);
    // Messages for a window that has gone or belongs to another thread are dropped, so a procedure
    // runs only on its own thread.
    if (!r || r->thread != GetCurrentThreadId()) return 0;
  }
  return detail::CallProcDirect(msg->hwnd, msg->message, msg->wParam, msg->lParam);
}

BOOL PostMessageA(HWND hwnd, UINT msg, WPARAM w, LPARAM l) {
  if (!hwnd) return PostThreadMessageA(GetCurrentThreadId(), msg, w, l);
  if (!detail::Post(hwnd, msg, w, l)) {
    SetLastError(1400);
    return FALSE;
  }
  return TRUE;
}

BOOL PostThreadMessageA(DWORD threadId, UINT msg, WPARAM w, LPARAM l) {
  auto q = detail::QueueOf(threadId);
  // Another thread can be reached only after it has made its queue, for example through a first
  // PeekMessageA.
  if (!q) {
    SetLastError(1444);  // ERROR_INVALID_THREAD_ID
    return FALSE;
  }
  std::lock_guard<std::mutex> guard(q->lock);
  if (!q->alive) return FALSE;
  q->posted.push_back(MSG{nullptr, msg, w, l, GetTickCount(), {}});
  q->wake.notify_all();
  return TRUE;
}

LRESULT SendMessageA(HWND hwnd, UINT msg, WPARAM w, LPARAM l) {
  DWORD thread;
  {
    std::lock_guard<std::recursive_mutex> lock(detail::TableLock());
    detail::WindowRecord* r = detail::FindLocked(hwnd);
    if (!r) {
      SetLastError(1400);
      return 0;
    }
    thread = r->thread;
  }
  // A send within the thread bypasses the queue and so overtakes posted messages.
  if (thread == GetCurrentThreadId()) return detail::CallProcDirect(hwnd, msg, w, l);
  auto target = detail::QueueOf(thread);
  if (!target) return 0;
  auto s = std::make_shared<detail::Sent>();
  s->hwnd = hwnd;
  s->msg = msg;
  s->w = w;
  s->l = l;
  if (!detail::SendAcross(target, s)) return 0;
  return s->result;
}

void PostQuitMessage(int exitCode) {
  auto q = detail::OwnQueue();
  std::lock_guard<std::mutex> guard(q->lock);
  q->quit = true;
  // A second call before retrieval replaces the code; still only one WM_QUIT is delivered.
  q->quitCode = exitCode;
  q->wake.notify_all();
}
