// CThread, the only way the system starts a thread of its own, and CThreadManager, which knows every live
// CThread so that the main thread can wait for all of them and shut-down can ask all of them to stop.
#pragma once

#include "base/templates/callback.h"
#include "base/thread/event.h"

#include <atomic>
#include <cstdint>
#include <vector>

namespace VaduZiriZOV4er::Base::Thread {

class IThread {
 public:
  virtual void Run() = 0;
  virtual bool Start(int priority) = 0;
  virtual void StopAndJoin() = 0;
  virtual void RequestStop() = 0;
  virtual DWORD Suspend() = 0;
  virtual DWORD Resume() = 0;
  virtual bool IsRunning() = 0;
  virtual int GetPriority() = 0;
  virtual bool SetPriority(int priority) = 0;
  virtual std::uint32_t GetThreadId() = 0;
  virtual void WaitStop(std::uint32_t ms) = 0;
  virtual ~IThread() = default;
};

class CThread : public IThread {
 public:
  static constexpr std::uint32_t kStackSize = 1048576;
  static constexpr std::uint32_t kNoThreadId = 0xFFFFFFFFu;

  CThread();
  // Does not stop the thread: owners call StopAndJoin first. A thread still running at this point would
  // touch a dead object, so the destructor waits for it (and logs) as the last line of defence.
  ~CThread() override;
  CThread(const CThread&) = delete;
  CThread& operator=(const CThread&) = delete;

  void Run() override {}
  bool Start(int priority) override;
  void StopAndJoin() override;
  void RequestStop() override;
  DWORD Suspend() override;
  DWORD Resume() override;
  bool IsRunning() override { return m_bRunning.load(); }
  int GetPriority() override;
  bool SetPriority(int priority) override;
  std::uint32_t GetThreadId() override;
  void WaitStop(std::uint32_t ms) override;

  virtual void OnStop() {}
  virtual bool Start(Template::function_callback* runnable, int priority);
  virtual void SetRunnable(Template::function_callback* runnable);

 private:
  static DWORD EntryPoint(LPVOID self);

  HANDLE m_hThread = nullptr;
  std::atomic<std::uint32_t> m_ThreadId{kNoThreadId};
  std::atomic<bool> m_bRunning{false};
  CEvent m_StartedEvent;
  CEventManual m_StopEvent;
  Template::function_callback_obj m_Runnable;
  CCriticalSection m_Lock;
};

class IThreadManager {
 public:
  virtual bool StopAll() = 0;
  virtual void WaitAll() = 0;
  virtual void Add(IThread* thread) = 0;
  virtual void Remove(IThread* thread) = 0;
  virtual ~IThreadManager() = default;
};

class CThreadManager : public IThreadManager {
 public:
  static CThreadManager* GetInstance();

  // Asks every registered thread to stop and waits until none is left but the caller. Takes effect once per
  // process: a second call returns false at once.
  bool StopAll() override;
  // Returns when no thread is registered.
  void WaitAll() override;
  void Add(IThread* thread) override;
  void Remove(IThread* thread) override;

  std::size_t GetCount();

  CThreadManager() = default;
  ~CThreadManager() override = default;

 private:
  std::vector<IThread*> m_Threads;
  CCriticalSection m_ListLock;
  CEvent m_StopChanged;
  CEvent m_WaitChanged;
  bool m_bStopAllDone = false;
  CCriticalSection m_FlagLock;
};

}  // namespace VaduZiriZOV4er::Base::Thread
