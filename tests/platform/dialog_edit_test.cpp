// The dialog host's one-line edits: typing, Backspace over double-byte characters, the length limit, Tab and
// the first edit's focus, Enter pressing the default button, GetDlgItemTextA's limit; and in the dialog's SDL
// window, a click focusing an edit and text coming from text input or, with that off, from the keys.
#include "platform/sdl/sdl_window.h"
#include "platform/testing.h"
#include "platform/imm/imm.h"
#include "platform/win32/dialog.h"
#include "platform/win32/window.h"

#include <SDL2/SDL_scancode.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <string>
#include <vector>

namespace {

using platform::dialog::ControlKind;

constexpr int kTemplate = 0x5E00;
constexpr int kFirst = 10, kSecond = 11, kLabel = 12, kDefault = 20, kOther = 21;

std::string Text(HWND dialog, int id, int size = 2048) {
  std::string buffer(static_cast<std::size_t>(size), '\0');
  const UINT n = GetDlgItemTextA(dialog, id, buffer.data(), size);
  EXPECT_EQ(n, std::char_traits<char>::length(buffer.c_str()));
  return buffer.c_str();
}

// The edits' texts when the dialog ended.
std::string g_first, g_second;

// Any command ends the dialog with its id.
INT_PTR CALLBACK Proc(HWND dialog, UINT msg, WPARAM w, LPARAM) {
  if (msg == WM_INITDIALOG) return TRUE;
  if (msg != WM_COMMAND) return FALSE;
  g_first = Text(dialog, kFirst);
  g_second = Text(dialog, kSecond);
  EndDialog(dialog, LOWORD(w));
  return TRUE;
}

class DialogEditTest : public ::testing::Test {
 protected:
  void SetUp() override {
    platform::dialog::Template t{"edits", 200, 80, "MS Shell Dlg", 8, {}};
    t.controls.push_back({kLabel, ControlKind::kText, "label", 5, 5, 40, 10});
    t.controls.push_back({kFirst, ControlKind::kEdit, "", 50, 5, 60, 13});
    t.controls.push_back({kOther, ControlKind::kButton, "other", 120, 5, 50, 14});
    t.controls.push_back({kSecond, ControlKind::kEdit, "x", 50, 25, 60, 13});
    t.controls.push_back({kDefault, ControlKind::kDefaultButton, "OK", 120, 60, 50, 14});
    platform::dialog::RegisterTemplate(kTemplate, t);
  }
  void TearDown() override {
    platform::testing::SetDialogDriver(nullptr);
    platform::testing::SetDialogLoopAfterDriver(false);
  }
  INT_PTR Show(std::function<void(HWND)> driver) {
    platform::testing::SetDialogDriver(std::move(driver));
    return DialogBoxParamA(nullptr, MAKEINTRESOURCEA(kTemplate), nullptr, Proc, 0);
  }
};

TEST_F(DialogEditTest, TypingBackspaceTabAndEnterOnTheHeadlessHost) {
  const INT_PTR result = Show([](HWND d) {
    EXPECT_EQ(platform::dialog::GetFocusedControl(d), kFirst);
    EXPECT_TRUE(platform::testing::TypeInDialog(d, 0, "-12a\b"));
    EXPECT_EQ(Text(d, kFirst), "-12");
    // Tab skips the button to the next edit, and comes round again.
    EXPECT_TRUE(platform::testing::TypeInDialog(d, 0, "\t7"));
    EXPECT_EQ(platform::dialog::GetFocusedControl(d), kSecond);
    EXPECT_EQ(Text(d, kSecond), "x7");
    EXPECT_TRUE(platform::testing::TypeInDialog(d, 0, "\t"));
    EXPECT_EQ(platform::dialog::GetFocusedControl(d), kFirst);
    // A double-byte character goes whole under Backspace, and the text limit never splits one.
    EXPECT_TRUE(platform::testing::TypeInDialog(d, kSecond, "\b\bあい\b"));
    EXPECT_EQ(Text(d, kSecond), "あ");
    EXPECT_TRUE(platform::testing::TypeInDialog(d, kSecond, "い"));
    EXPECT_EQ(Text(d, kSecond, 4), "あ");
    EXPECT_EQ(Text(d, kSecond, 2), "");
    EXPECT_EQ(Text(d, kSecond, 5), "あい");
    EXPECT_EQ(Text(d, 99), "");
    // Control codes are dropped; an edit holds kEditLimit bytes.
    EXPECT_TRUE(platform::testing::TypeInDialog(d, kFirst, std::string("\x01\x7f", 2)));
    EXPECT_EQ(Text(d, kFirst), "-12");
    EXPECT_TRUE(platform::testing::TypeInDialog(d, kFirst, std::string(2000, '9')));
    EXPECT_EQ(Text(d, kFirst).size(), static_cast<std::size_t>(platform::dialog::kEditLimit));
    // Only edits take typing.
    EXPECT_FALSE(platform::testing::TypeInDialog(d, kLabel, "1"));
    EXPECT_FALSE(platform::testing::TypeInDialog(d, kOther, "1"));
    EXPECT_EQ(Text(d, kLabel), "label");
    EXPECT_TRUE(platform::testing::TypeInDialog(d, 0, "\r"));
    EXPECT_FALSE(platform::testing::TypeInDialog(d, 0, "1"));  // ended
  });
  EXPECT_EQ(result, kDefault);
  EXPECT_FALSE(platform::testing::TypeInDialog(nullptr, 0, "1"));
}

TEST_F(DialogEditTest, InItsWindowClicksFocusAndKeysAndTextInputTypeInOrder) {
  platform::testing::SetDialogLoopAfterDriver(true);
  struct Case {
    const char* what;
    bool inputMethodOff;
    std::vector<std::string> events;  // "click X Y" (dialog units), "key SCANCODE", "text T"
    std::string first, second;
  };
  const std::string enter = "key " + std::to_string(SDL_SCANCODE_RETURN);
  const auto key = [](int scancode) { return "key " + std::to_string(scancode); };
  const Case cases[] = {
      // With the input method off the keys give the characters ("-" too), Backspace and Tab among them.
      {"keys",
       true,
       {"click 60 30", key(SDL_SCANCODE_MINUS), key(SDL_SCANCODE_4), key(SDL_SCANCODE_BACKSPACE), key(SDL_SCANCODE_5),
        key(SDL_SCANCODE_TAB), key(SDL_SCANCODE_7), enter},
       "7",
       "x-5"},
      {"text input",
       false,
       {"text -4", key(SDL_SCANCODE_BACKSPACE), "text 5", key(SDL_SCANCODE_TAB), "text 7", enter},
       "-5",
       "x7"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    bool shown = true;
    g_first = g_second = "?";
    const INT_PTR result = Show([&](HWND d) {
      if (platform::sdl::GetSdlWindow(d) == nullptr) {
        shown = false;
        return;
      }
      if (c.inputMethodOff) ImmAssociateContext(d, nullptr);
      for (const std::string& e : c.events) {
        int a = 0, b = 0;
        if (std::sscanf(e.c_str(), "click %d %d", &a, &b) == 2) {
          platform::testing::PushMouseButton(d, 1, true, a * 6 / 4, b * 13 / 8);
          platform::testing::PushMouseButton(d, 1, false, a * 6 / 4, b * 13 / 8);
        } else if (std::sscanf(e.c_str(), "key %d", &a) == 1) {
          platform::testing::PushKey(d, a, true);
          platform::testing::PushKey(d, a, false);
        } else {
          platform::testing::PushTextInput(d, e.substr(5));
        }
      }
    });
    if (!shown) GTEST_SKIP() << "no SDL video";
    EXPECT_EQ(result, kDefault);
    EXPECT_EQ(g_first, c.first);
    EXPECT_EQ(g_second, c.second);
  }
}

// A dialog owned by a window is a window of its own on the desktop, centred over its owner.
TEST_F(DialogEditTest, AnOwnedDialogHasAWindowOfItsOwnOverItsOwner) {
  WNDCLASSEXA wc{};
  wc.cbSize = sizeof(wc);
  wc.lpfnWndProc = DefWindowProcA;
  wc.lpszClassName = "DialogEditOwner";
  RegisterClassExA(&wc);
  HWND owner = CreateWindowExA(0, "DialogEditOwner", "owner", WS_OVERLAPPEDWINDOW, 100, 100, 640, 480, nullptr, nullptr,
                               nullptr, nullptr);
  ASSERT_NE(owner, nullptr);
  if (platform::sdl::GetSdlWindow(owner) == nullptr) {
    DestroyWindow(owner);
    GTEST_SKIP() << "no SDL video";
  }
  bool ownWindow = false;
  RECT ownerRect{}, dialogRect{};
  GetWindowRect(owner, &ownerRect);
  platform::testing::SetDialogDriver([&](HWND d) {
    ownWindow = platform::sdl::GetSdlWindow(d) != nullptr;
    GetWindowRect(d, &dialogRect);
    platform::dialog::Command(d, kDefault);
  });
  EXPECT_EQ(DialogBoxParamA(nullptr, MAKEINTRESOURCEA(kTemplate), owner, Proc, 0), kDefault);
  EXPECT_TRUE(ownWindow);
  EXPECT_NEAR((dialogRect.left + dialogRect.right) / 2, (ownerRect.left + ownerRect.right) / 2, 1);
  EXPECT_NEAR((dialogRect.top + dialogRect.bottom) / 2, (ownerRect.top + ownerRect.bottom) / 2, 1);
  DestroyWindow(owner);
}

}  // namespace
