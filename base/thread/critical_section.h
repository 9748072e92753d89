// Critical sections, the scoped lock and named mutexes.
#pragma once

#include "platform/win32/kernel.h"

#include <cstdint>
#include <string>

namespace VaduZiriZOV4er::Base::Thread {

class ICriticalSection {
 public:
  virtual void Enter() = 0;
  virtual void Leave() = 0;
  virtual ~ICriticalSection() = default;
};

// A re-entrant section with one count of Enter calls not yet left (read and written only while held).
// Misuse is logged and never fatal: a Leave by a thread that does not hold the section changes nothing.
class CCriticalSection : public ICriticalSection {
 public:
  CCriticalSection();
  ~CCriticalSection() override;
  CCriticalSection(const CCriticalSection&) = delete;
  CCriticalSection& operator=(const CCriticalSection&) = delete;

  void Enter() override;
  void Leave() override;

  std::int32_t GetEnterCount() const { return m_EnterCount; }

 private:
  CRITICAL_SECTION m_Section;
  std::int32_t m_EnterCount = 0;
};

// Scoped lock. The owner may Leave it in the middle of a block and Enter it again; the destructor balances
// whatever is left. A null section only counts.
class CCriticalLock {
 public:
  explicit CCriticalLock(ICriticalSection* section);
  virtual void Enter();
  virtual void Leave();
  virtual ~CCriticalLock();
  CCriticalLock(const CCriticalLock&) = delete;
  CCriticalLock& operator=(const CCriticalLock&) = delete;

  std::int32_t GetCount() const { return m_Count; }

 private:
  ICriticalSection* m_pSection;
  std::int32_t m_Count = 0;
};

// A named mutex shared by every process of the user.
class CMutex {
 public:
  CMutex() = default;
  // 0 creation failed; 1 newly created and owned; 2 held elsewhere already (open, not owned).
  virtual int Create(const char* name);
  // Waits at most ms milliseconds (-1 without limit) to own the mutex; the result is not reported.
  virtual void Wait(std::int32_t ms);
  virtual void Close();
  virtual ~CMutex();
  CMutex(const CMutex&) = delete;
  CMutex& operator=(const CMutex&) = delete;

  bool IsOpen() const { return m_hMutex != nullptr; }

 private:
  HANDLE m_hMutex = nullptr;
};

class CMutexSection {
 public:
  CMutexSection() = default;
  // Owns the named mutex, waiting without limit while another holder has it; false when it cannot be made.
  virtual bool Enter(const char* name);
  virtual void Leave();
  virtual ~CMutexSection();

 private:
  CMutex m_Mutex;
};

}  // namespace VaduZiriZOV4er::Base::Thread
