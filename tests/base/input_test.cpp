// Mouse, keyboard and logical keys, driven by window messages, SDL events and key snapshots.
#include <SDL.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <set>

#include "base/input/keyboard.h"
#include "base/input/mouse.h"
#include "base/input/virtual_key.h"
#include "base/window/game_window.h"
#include "message_pump.h"
#include "platform/testing.h"
#include "platform/win32/input.h"

namespace {

using namespace VaduZiriZOV4er::Base;
using Input::CKeyboard;
using Input::CMouse;
using Input::CVirtualKey;

using orvane_test::Pump;

// Gives each test a real window, a pointer inside it and a clock that the test moves by hand. The
// devices start without being created, so a test picks which to attach to the window and when.
class InputTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The clock reads a member of the fixture, so TearDown must unhook it before the fixture is
    // destroyed.
    platform::testing::SetClock([this] { return now_; });
    platform::testing::SetSleep([](std::uint32_t) {});
    platform::testing::ResetInputState();
    AppFrame::CWindowInfo info;
    info.width = 320;
    info.height = 240;
    ASSERT_TRUE(window_.Create(info));
    hwnd_ = window_.GetHwnd();
    // Works off the messages that creating the window left behind, so they do not mix with a
    // test's own input.
    Pump();
    // The mouse counts buttons only while the pointer is in the client area, so each test starts
    // inside it.
    PointAt(10, 10);
  }
  void TearDown() override {
    // The devices were given the window and are released before it is destroyed.
    mouse_.Release();
    keyboard_.Release();
    window_.Destroy();
    Pump();
    platform::testing::SetSwapMouseButtons(false);
    platform::testing::SetClock(nullptr);
    platform::testing::SetSleep(nullptr);
  }
  // Puts the pointer at a client position (outside the client area for negative or large values).
  void PointAt(int x, int y) {
    POINT p{x, y};
    // Tests think in client positions, but SetCursorPos takes screen ones.
    ClientToScreen(hwnd_, &p);
    SetCursorPos(p.x, p.y);
  }
  // SendMessageA returns after the window has handled the message, so these inputs need no Pump,
  // unlike the SDL events further down.
  void Send(UINT msg, WPARAM w = 0) { SendMessageA(hwnd_, msg, w, MAKELPARAM(10, 10)); }
  // The delta travels as a signed 16-bit number in the high word: -120 becomes 0xFF88. Going
  // through short first keeps the sign pattern when it is widened again.
  void Wheel(int delta) { Send(WM_MOUSEWHEEL, MAKEWPARAM(0, static_cast<WORD>(static_cast<short>(delta)))); }

  std::uint32_t now_ = 1000;
  AppFrame::CGameWindow window_;
  HWND hwnd_ = nullptr;
  CMouse mouse_;
  CKeyboard keyboard_;
};

// One frame of a scripted sequence: what happens before Update, and what the mouse must report
// after it.
struct Frame {
  const char* what;
  std::function<void()> before;  // messages and changes before the frame's Update
  bool press, down, up;          // the left button in that frame
  // In notches of 120 with the sign turned round: a message of +240 gives -2.
  int wheel;
};

// Calls Update once per row and carries the mouse's state from row to row, so rows cannot be
// reordered or removed without a look at those after them.
void RunFrames(CMouse& mouse, const std::vector<Frame>& frames) {
  for (const auto& f : frames) {
    SCOPED_TRACE(f.what);
    if (f.before) f.before();
    EXPECT_TRUE(mouse.Update());
    EXPECT_EQ(mouse.IsLeftPress(), f.press);
    EXPECT_EQ(mouse.IsLeftPushDown(), f.down);
    EXPECT_EQ(mouse.IsLeftPushUp(), f.up);
    EXPECT_EQ(mouse.IsPress(1), f.press);
    EXPECT_EQ(mouse.GetWheel(), f.wheel);
  }
}

TEST_F(InputTest, MouseFramesFromMessages) {
  ASSERT_TRUE(mouse_.Create(hwnd_, &window_));
  // Wheel messages of one frame are added up: 120 - 360 = -240 gives 2. Less than a notch is
  // dropped and not kept: had the earlier +60 been carried over, the sum would be -180 and the
  // result 1. When the pointer leaves the client area or the window goes inactive, the button is
  // cleared without a push-up, and it takes a new down message to press it again.
  RunFrames(mouse_, {
      {"idle", nullptr, false, false, false, 0},
      {"click between frames",
       [&] {
         // Both messages arrive before one Update. The press is still reported for that frame and
         // its release is put off to the next, so a quick click is not lost.
         Send(WM_LBUTTONDOWN, MK_LBUTTON);
         Send(WM_LBUTTONUP);
       },
       true, true, false, 0},
      {"after the click", nullptr, false, false, true, 0},
      {"quiet again", nullptr, false, false, false, 0},
      {"wheel +240", [&] { Wheel(240); }, false, false, false, -2},
      {"wheel +60 adds nothing", [&] { Wheel(60); }, false, false, false, 0},
      {"two messages in one frame add up", [&] { Wheel(120), Wheel(-360); }, false, false, false, 2},
      {"one notch toward the user", [&] { Wheel(-120); }, false, false, false, 1},
      {"wheel used up", nullptr, false, false, false, 0},
      {"hold", [&] { Send(WM_LBUTTONDOWN, MK_LBUTTON); }, true, true, false, 0},
      {"held", nullptr, true, false, false, 0},
      {"released outside the client area (non-client up)", [&] { Send(WM_NCLBUTTONUP); }, false, false, true, 0},
      {"hold again", [&] { Send(WM_LBUTTONDOWN, MK_LBUTTON); }, true, true, false, 0},
      {"pointer leaves the client area: no push-up", [&] { PointAt(400, 10); }, false, false, false, 0},
      {"back inside, button still down: up until its next down", [&] { PointAt(10, 10); }, false, false, false, 0},
      {"down again", [&] { Send(WM_LBUTTONDOWN, MK_LBUTTON); }, true, true, false, 0},
      {"window inactive", [&] { SendMessageA(hwnd_, WM_ACTIVATE, WA_INACTIVE, 0); }, false, false, false, 0},
  });
  // The last row left the window inactive, and input would not count until it is active again.
  SendMessageA(hwnd_, WM_ACTIVATE, WA_ACTIVE, 0);
  // Other buttons and codes.
  Send(WM_RBUTTONDOWN, MK_RBUTTON);
  Send(WM_MBUTTONDOWN, MK_MBUTTON);
  mouse_.Update();
  EXPECT_TRUE(mouse_.IsPress(2));
  EXPECT_TRUE(mouse_.IsRightPushDown());
  EXPECT_TRUE(mouse_.IsPress(4));
  EXPECT_TRUE(mouse_.IsMiddlePress());
  // Codes name single buttons and are not combined as bits: with the right button (2) down, 3
  // still answers false.
  EXPECT_FALSE(mouse_.IsPress(3));
  EXPECT_FALSE(mouse_.IsPushDown(0));
  Send(WM_RBUTTONUP);
  // A release over the border or title bar arrives as a non-client message and has to end the
  // press as well.
  Send(WM_NCMBUTTONUP);
  mouse_.Update();
  EXPECT_TRUE(mouse_.IsRightPushUp());
  EXPECT_TRUE(mouse_.IsMiddlePushUp());
}

TEST_F(InputTest, MouseLocks) {
  ASSERT_TRUE(mouse_.Create(hwnd_, &window_));
  Send(WM_LBUTTONDOWN, MK_LBUTTON);
  mouse_.LockFrames(2);
  Send(WM_LBUTTONDOWN, MK_LBUTTON);  // the lock cleared the held state; a new down counts
  // The wheel turned in the first locked frame is thrown away, not saved for later. The button
  // held through the lock shows as pressed in the third frame but not as pushed down, since that
  // moment passed while locked.
  RunFrames(mouse_, {
      {"first locked frame", [&] { Wheel(-120); }, false, false, false, 0},
      {"second locked frame", nullptr, false, false, false, 0},
      {"reports again", nullptr, true, false, false, 0},
  });
  POINT p{};
  // Starts at 1000 on the test's clock, so the lock still holds at 1499 and is over at 1500.
  mouse_.Lock(500);
  EXPECT_TRUE(mouse_.IsLocked());
  mouse_.GetPos(&p);
  EXPECT_EQ(p.x, 0);  // the facade reports (0, 0) while locked
  EXPECT_EQ(p.y, 0);
  now_ += 499;
  mouse_.Update();
  EXPECT_TRUE(mouse_.IsLocked());
  now_ += 1;
  mouse_.Update();
  EXPECT_FALSE(mouse_.IsLocked());
  mouse_.Lock(500);
  mouse_.Lock(0);  // ends the lock at once
  EXPECT_FALSE(mouse_.IsLocked());
  mouse_.LockFrames(3);
  mouse_.LockFrames(0);
  EXPECT_FALSE(mouse_.IsLocked());
  // The pointer was at (10, 10) all along, so the zeros read earlier came from the lock and not
  // from the pointer.
  mouse_.GetPos(&p);
  EXPECT_EQ(p.x, 10);
  EXPECT_EQ(p.y, 10);
  EXPECT_TRUE(mouse_.SetPos(20, 30));
  std::int32_t x = 0, y = 0;
  mouse_.GetPos(&x, &y);
  EXPECT_EQ(x, 20);
  EXPECT_EQ(y, 30);
}

TEST_F(InputTest, FacadesWithoutADeviceAnswerNothing) {
  EXPECT_FALSE(mouse_.IsValid());
  EXPECT_FALSE(mouse_.Update());
  EXPECT_FALSE(mouse_.IsPress(1));
  EXPECT_EQ(mouse_.GetWheel(), 0);
  EXPECT_FALSE(keyboard_.IsValid());
  EXPECT_EQ(keyboard_.GetState('A'), 0);
  // Without an application on this thread the devices have no window: input always counts.
  ASSERT_TRUE(mouse_.Create());
  // The window made by the fixture is not picked up here, because neither call names it.
  ASSERT_TRUE(keyboard_.Create());
  EXPECT_TRUE(mouse_.IsValid());
  EXPECT_TRUE(mouse_.Update());
  EXPECT_TRUE(keyboard_.Update());
  mouse_.Release();
  EXPECT_FALSE(mouse_.IsValid());
}

TEST_F(InputTest, KeyboardFramesFromSdlKeyEvents) {
  ASSERT_TRUE(keyboard_.Create(&window_));
  // The key is queued as an SDL event and reaches the window only through Pump. An ASSERT that
  // fails in here leaves the lambda, not the test.
  auto key = [&](SDL_Scancode sc, bool down) {
    ASSERT_TRUE(platform::testing::PushKey(hwnd_, sc, down));
    Pump();
  };
  struct Step {
    const char* what;
    std::function<void()> before;
    int code;
    // 0 is up, 1 the frame of the push, 2 held and 3 the frame of the release. A release frame no
    // longer counts as pressed.
    int state;
  } steps[] = {
      {"return goes down", [&] { key(SDL_SCANCODE_RETURN, true); }, VK_RETURN, 1},
      {"held", nullptr, VK_RETURN, 2},
      {"released", [&] { key(SDL_SCANCODE_RETURN, false); }, VK_RETURN, 3},
      {"quiet", nullptr, VK_RETURN, 0},
      {"left shift by its own code", [&] { key(SDL_SCANCODE_LSHIFT, true); }, VK_LSHIFT, 1},
      {"and by the shared code", nullptr, VK_SHIFT, 2},
      {"shift up", [&] { key(SDL_SCANCODE_LSHIFT, false); }, VK_SHIFT, 3},
  };
  // Each step is one frame. The shared shift code reads 2 straight away, because the left shift
  // went down in the step before and the frame in between has made it held.
  for (const auto& s : steps) {
    SCOPED_TRACE(s.what);
    if (s.before) s.before();
    EXPECT_TRUE(keyboard_.Update());
    EXPECT_EQ(keyboard_.GetState(s.code), s.state);
    EXPECT_EQ(keyboard_.IsPress(s.code), s.state == 1 || s.state == 2);
    EXPECT_EQ(keyboard_.IsPushDown(s.code), s.state == 1);
    EXPECT_EQ(keyboard_.IsPushUp(s.code), s.state == 3);
  }
  // Codes run from 0 to 255, so 256 is the first one that must be refused instead of read from
  // beyond the key states.
  for (int code : {-1, 256, 260, 100000}) EXPECT_FALSE(keyboard_.IsPress(code)) << code;

  // Locks silence without clearing; an inactive window clears.
  key(SDL_SCANCODE_SPACE, true);
  keyboard_.LockFrames(1);
  keyboard_.Update();
  EXPECT_FALSE(keyboard_.IsPress(VK_SPACE));
  keyboard_.Update();
  // Held and not newly pushed: the frame under the lock still recorded the key, it just did not
  // report it.
  EXPECT_EQ(keyboard_.GetState(VK_SPACE), 2);
  keyboard_.Lock(100);
  // The time lock acts on queries at once, without an Update, and ending it brings the held key
  // back in the same way.
  EXPECT_FALSE(keyboard_.IsPress(VK_SPACE));
  keyboard_.Lock(0);
  EXPECT_TRUE(keyboard_.IsPress(VK_SPACE));
  SendMessageA(hwnd_, WM_ACTIVATE, WA_INACTIVE, 0);
  keyboard_.Update();
  EXPECT_FALSE(keyboard_.IsPress(VK_SPACE));
  SendMessageA(hwnd_, WM_ACTIVATE, WA_ACTIVE, 0);
  keyboard_.Update();
  // The key was never let go, but the inactive frame cleared it, so its return counts as a new
  // push.
  EXPECT_EQ(keyboard_.GetState(VK_SPACE), 1);
  key(SDL_SCANCODE_SPACE, false);
}

// A key or button pressed and let go between two frames (a tap shorter than a frame) is pushed down in the next
// frame, up in the one after, and quiet then: the keyboard's codes and the buttons it reads alike (the mouse's
// own clicks between two frames are in MouseFramesFromMessages).
TEST_F(InputTest, ATapBetweenTwoFramesCountsAsOnePush) {
  ASSERT_TRUE(keyboard_.Create(&window_));
  // Both events are delivered by one Pump, so the key is already up when Update looks. Only a
  // remembered press can make the frame report it.
  auto keyTap = [&](SDL_Scancode sc) {
    ASSERT_TRUE(platform::testing::PushKey(hwnd_, sc, true));
    ASSERT_TRUE(platform::testing::PushKey(hwnd_, sc, false));
    Pump();
  };
  auto buttonTap = [&](int button) {
    ASSERT_TRUE(platform::testing::PushMouseButton(hwnd_, button, true, 10, 10));
    ASSERT_TRUE(platform::testing::PushMouseButton(hwnd_, button, false, 10, 10));
    Pump();
  };
  struct Case {
    const char* what;
    std::function<void()> tap;
    int code;  // the keyboard's code
  } cases[] = {
      {"escape", [&] { keyTap(SDL_SCANCODE_ESCAPE); }, VK_ESCAPE},
      {"space", [&] { keyTap(SDL_SCANCODE_SPACE); }, VK_SPACE},
      {"left shift by the shared code", [&] { keyTap(SDL_SCANCODE_LSHIFT); }, VK_SHIFT},
      {"left button", [&] { buttonTap(SDL_BUTTON_LEFT); }, VK_LBUTTON},
      {"right button", [&] { buttonTap(SDL_BUTTON_RIGHT); }, VK_RBUTTON},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Takes a frame before the tap, so that the key's earlier state is settled as up.
    keyboard_.Update();
    c.tap();
    EXPECT_TRUE(keyboard_.Update());
    // A tap goes through 1, 3 and 0 and skips 2, because the key is not down in the second frame.
    EXPECT_EQ(keyboard_.GetState(c.code), 1);
    EXPECT_TRUE(keyboard_.IsPushDown(c.code));
    EXPECT_TRUE(keyboard_.Update());
    EXPECT_EQ(keyboard_.GetState(c.code), 3);
    EXPECT_TRUE(keyboard_.Update());
    EXPECT_EQ(keyboard_.GetState(c.code), 0);
  }
  // A tap while the window is inactive is not kept for its return.
  SendMessageA(hwnd_, WM_ACTIVATE, WA_INACTIVE, 0);
  keyTap(SDL_SCANCODE_ESCAPE);
  // This frame, taken while the window is inactive, must discard the remembered tap; otherwise
  // escape would fire once the window is active again.
  keyboard_.Update();
  SendMessageA(hwnd_, WM_ACTIVATE, WA_ACTIVE, 0);
  keyboard_.Update();
  EXPECT_EQ(keyboard_.GetState(VK_ESCAPE), 0);
}

TEST_F(InputTest, KeyboardMouseButtonsFollowTheSwap) {
  ASSERT_TRUE(keyboard_.Create(&window_));
  platform::testing::PushMouseButton(hwnd_, SDL_BUTTON_RIGHT, true, 5, 5);
  Pump();
  keyboard_.Update();
  EXPECT_FALSE(keyboard_.IsPress(VK_LBUTTON));
  EXPECT_TRUE(keyboard_.IsPress(VK_RBUTTON));
  // The swap is looked up when a code is asked for: the same press moves from the right code to
  // the left one, push-down included, without another Update.
  platform::testing::SetSwapMouseButtons(true);
  EXPECT_TRUE(keyboard_.IsPress(VK_LBUTTON));
  EXPECT_TRUE(keyboard_.IsPushDown(VK_LBUTTON));
  EXPECT_FALSE(keyboard_.IsPress(VK_RBUTTON));
  platform::testing::PushMouseButton(hwnd_, SDL_BUTTON_RIGHT, false, 5, 5);
  Pump();
}

// A device whose pressed codes the test sets.
class FakeDevice : public Input::IKeyBase {
 public:
  // Nothing to refresh, as the queries read the sets directly and a change made by the test counts
  // at once.
  bool Update() override { return true; }
  bool IsPress(int code) override { return pressed.count(code) != 0; }
  bool IsPushDown(int code) override { return down.count(code) != 0; }
  bool IsPushUp(int) override { return false; }
  // Independent sets: a code can be pushed down without being pressed, which lets a test see which
  // query was passed on.
  std::set<int> pressed, down;
};

TEST(VirtualKeyTest, BindingUnbindingAndQueries) {
  CVirtualKey keys;
  FakeDevice keyboard, mouse;
  keyboard.pressed = {27};
  // A binding joins a logical key, a device and that device's code. A key takes one code per
  // device, so changing it means unbinding first.
  keys.Bind(1, &keyboard, 13);
  keys.Bind(1, &keyboard, 27);  // a second code of the same device does not land
  EXPECT_FALSE(keys.IsPress(1));
  keyboard.pressed = {13};
  EXPECT_TRUE(keys.IsPress(1));
  keys.Unbind(1, &keyboard);
  keys.Bind(1, &keyboard, 27);  // now it takes the place of 13
  EXPECT_FALSE(keys.IsPress(1));
  keyboard.pressed = {27};
  EXPECT_TRUE(keys.IsPress(1));
  // Another device on the same key: any of them answers.
  keys.Bind(1, &mouse, 1);
  // With the keyboard silent, a true answer can only come from the mouse.
  keyboard.pressed.clear();
  mouse.down = {1};
  EXPECT_TRUE(keys.IsPushDown(1));
  EXPECT_FALSE(keys.IsPushUp(1));
  // An unbound key is never pressed; keys outside 0-254 are ignored.
  keyboard.pressed = {0, 13, 27};
  // The device reports code 0 as pressed, so this would fail if a key without a binding were
  // treated as bound to code 0.
  EXPECT_FALSE(keys.IsPress(0));
  for (int key : {-1, 255, 1000}) {
    keys.Bind(key, &keyboard, 13);
    keys.Unbind(key, &keyboard);
    EXPECT_FALSE(keys.IsPress(key)) << key;
    EXPECT_FALSE(keys.IsPushDown(key)) << key;
  }
  // The highest key that can be bound, just below the refused 255.
  keys.Bind(254, &keyboard, 13);
  EXPECT_TRUE(keys.IsPress(254));
}

}  // namespace
