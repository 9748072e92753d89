// Input devices for script host tests: a mouse and a keyboard whose state the test sets.
#pragma once

#include <cstdint>
#include <set>
#include <vector>

#include "base/input/input.h"

namespace orvane_test::scriptframe {

namespace Input = VaduZiriZOV4er::Base::Input;

// A mouse whose position and left-button push the test sets.
class FakeMouse : public Input::IMouse {
 public:
  int x = -1, y = -1;
  bool leftDown = false;
  bool leftUp = false;
  bool leftHeld = false;  // held down from an earlier frame: pressed, not pushed down again
  std::uint32_t lockedFrames = 0;  // the last frame lock asked for

  bool Update() override { return true; }
  bool IsPress(int code) override { return code == 1 && (leftDown || leftHeld); }
  bool IsPushDown(int code) override { return code == 1 && leftDown; }
  bool IsPushUp(int code) override { return code == 1 && leftUp; }
  bool SetPos(const POINT&) override { return false; }
  bool SetPos(std::int32_t, std::int32_t) override { return false; }
  void GetPos(POINT* p) override { *p = POINT{x, y}; }
  void GetPos(std::int32_t* px, std::int32_t* py) override {
    *px = x;
    *py = y;
  }
  bool IsLeftPress() override { return leftDown || leftHeld; }
  bool IsRightPress() override { return false; }
  bool IsMiddlePress() override { return false; }
  bool IsLeftPushDown() override { return leftDown; }
  bool IsRightPushDown() override { return false; }
  bool IsMiddlePushDown() override { return false; }
  bool IsLeftPushUp() override { return false; }
  bool IsRightPushUp() override { return false; }
  bool IsMiddlePushUp() override { return false; }
  int GetWheel() override { return 0; }
  void Lock(std::uint32_t) override {}
  void LockFrames(std::uint32_t frames) override { lockedFrames = frames; }
  bool IsLocked() override { return lockedFrames > 0; }
  bool IsValid() override { return true; }
};

// A keyboard that answers for the codes the test holds, went down or went up, and records every code asked.
class FakeKeyboard : public Input::IKeyboard {
 public:
  std::set<int> held, down, up;
  std::vector<int> asked;

  bool Update() override { return true; }
  bool IsPress(int code) override { return Ask(held, code); }
  bool IsPushDown(int code) override { return Ask(down, code); }
  bool IsPushUp(int code) override { return Ask(up, code); }
  int GetState(int code) override { return held.count(code) != 0 ? 0x80 : 0; }
  void Lock(std::uint32_t) override {}
  void LockFrames(std::uint32_t) override {}
  bool IsLocked() override { return false; }
  bool IsValid() override { return true; }

 private:
  bool Ask(const std::set<int>& codes, int code) {
    asked.push_back(code);
    return codes.count(code) != 0;
  }
};

}  // namespace orvane_test::scriptframe
