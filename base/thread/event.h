// Events with a mirrored signalled flag.
#pragma once

#include "base/thread/critical_section.h"

#include <atomic>
#include <cstdint>

namespace VaduZiriZOV4er::Base::Thread {

class IEvent {
 public:
  virtual void Set() = 0;
  virtual void Reset() = 0;
  // The platform wait result: 0 signalled, 258 timed out; -1 waits without limit.
  virtual DWORD Wait(std::int32_t ms) = 0;
  // The flag mirrors the last Set/Reset: for an auto-reset event it stays true after a waiter has consumed
  // the signal, until the next Reset.
  virtual bool IsSet() = 0;
  virtual ~IEvent() = default;
  virtual HANDLE GetHandle() = 0;
};

// An auto-reset event, unnamed and initially not signalled.
class CEvent : public IEvent {
 public:
  CEvent();
  ~CEvent() override;
  CEvent(const CEvent&) = delete;
  CEvent& operator=(const CEvent&) = delete;

  void Set() override;
  void Reset() override;
  DWORD Wait(std::int32_t ms) override;
  bool IsSet() override;
  HANDLE GetHandle() override;
  virtual bool Create();
  virtual void Close();

 protected:
  struct ManualTag {};
  explicit CEvent(ManualTag);
  bool CreateKind(bool manual);

  HANDLE m_hEvent = nullptr;
  std::atomic<bool> m_bSet{false};
  CCriticalSection m_Lock;
};

// A manual-reset event from its construction on.
class CEventManual : public CEvent {
 public:
  CEventManual();
  bool Create() override;
};

}  // namespace VaduZiriZOV4er::Base::Thread
