// Input devices polled once per frame: the common interface of mouse and keyboard.
#pragma once

#include <cstdint>

#include "platform/win32/types.h"

namespace VaduZiriZOV4er::Base::Input {

// What every device answers: held now, went down this frame, went up this frame.
class IKeyBase {
 public:
  virtual bool Update() = 0;
  virtual bool IsPress(int code) = 0;
  virtual bool IsPushDown(int code) = 0;
  virtual bool IsPushUp(int code) = 0;
  virtual ~IKeyBase() = default;
};

// Button codes are the virtual-key codes of the buttons: 1 left, 2 right, 4 middle.
class IMouse : public IKeyBase {
 public:
  virtual bool SetPos(const POINT& point) = 0;
  virtual bool SetPos(std::int32_t x, std::int32_t y) = 0;
  virtual void GetPos(POINT* point) = 0;
  virtual void GetPos(std::int32_t* x, std::int32_t* y) = 0;
  virtual bool IsLeftPress() = 0;
  virtual bool IsRightPress() = 0;
  virtual bool IsMiddlePress() = 0;
  virtual bool IsLeftPushDown() = 0;
  virtual bool IsRightPushDown() = 0;
  virtual bool IsMiddlePushDown() = 0;
  virtual bool IsLeftPushUp() = 0;
  virtual bool IsRightPushUp() = 0;
  virtual bool IsMiddlePushUp() = 0;
  // Wheel steps of this frame: one notch away from the user is -1.
  virtual int GetWheel() = 0;
  // Locks report nothing: for a time (0 ends a lock) or for a number of frames.
  virtual void Lock(std::uint32_t ms) = 0;
  virtual void LockFrames(std::uint32_t frames) = 0;
  virtual bool IsLocked() = 0;
  virtual bool IsValid() = 0;
};

class IKeyboard : public IKeyBase {
 public:
  // 1 just pushed down, 2 held, 3 just released, 0 otherwise.
  virtual int GetState(int code) = 0;
  virtual void Lock(std::uint32_t ms) = 0;
  virtual void LockFrames(std::uint32_t frames) = 0;
  virtual bool IsLocked() = 0;
  virtual bool IsValid() = 0;
};

// The lock shared by both devices: none, by time or by frames.
struct CInputLock {
  enum Mode { kNone = 0, kTime = 1, kFrames = 2 };
  int mode = kNone;
  std::uint32_t amount = 0;

  // Starts a lock of the given mode; an amount of 0 ends any lock instead. True when a lock started.
  bool Begin(Mode lockMode, std::uint32_t lockAmount) {
    mode = lockAmount == 0 ? kNone : lockMode;
    amount = lockAmount;
    return mode != kNone;
  }

  // Once per frame: a time lock ends when its time is up; a frame lock counts down and ends after n frames.
  void Expire(std::uint32_t elapsedMs) {
    if (mode == kTime) {
      if (elapsedMs >= amount) mode = kNone;
    } else if (mode == kFrames) {
      if (amount == 0) {
        mode = kNone;
      } else {
        --amount;
      }
    }
  }
};

}  // namespace VaduZiriZOV4er::Base::Input
