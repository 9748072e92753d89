/*
 * Translates SDL scancodes into Windows virtual keys and PC scan codes with their extended flag.
 * Both lookups read one table, indexed by SDL scancode and built on first use: letters, digits and
 * function keys are filled by loops, the other keys from a list. A scancode that is out of range
 * or has no entry gives 0.
 */
#include "platform/sdl/sdl_keys.h"

#include <SDL.h>

#include <array>

#include "platform/win32/input.h"

namespace platform::sdl {
namespace {

// One key's translation. The extended flag separates keys that share a PC scan code: Return and
// keypad Enter both have 0x1C and VK_RETURN, and only the keypad one is extended.
struct KeyEntry {
  SDL_Scancode scancode;
  int vk;
  int pcScan;
  bool extended;
};

// Keys outside the regular runs, at most one row per scancode, since a later row would overwrite
// an earlier one. Different scancodes may share a result, as BACKSLASH and NONUSHASH do. Keypad
// digits carry the scan codes of the navigation keys without the extended flag: keypad 7 and Home
// are both 0x47.
constexpr KeyEntry kFixedKeys[] = {
    {SDL_SCANCODE_RETURN, VK_RETURN, 0x1C, false},
    {SDL_SCANCODE_ESCAPE, VK_ESCAPE, 0x01, false},
    {SDL_SCANCODE_BACKSPACE, VK_BACK, 0x0E, false},
    {SDL_SCANCODE_TAB, VK_TAB, 0x0F, false},
    {SDL_SCANCODE_SPACE, VK_SPACE, 0x39, false},
    {SDL_SCANCODE_MINUS, VK_OEM_MINUS, 0x0C, false},
    {SDL_SCANCODE_EQUALS, VK_OEM_PLUS, 0x0D, false},
    {SDL_SCANCODE_LEFTBRACKET, VK_OEM_4, 0x1A, false},
    {SDL_SCANCODE_RIGHTBRACKET, VK_OEM_6, 0x1B, false},
    {SDL_SCANCODE_BACKSLASH, VK_OEM_5, 0x2B, false},
    {SDL_SCANCODE_NONUSHASH, VK_OEM_5, 0x2B, false},
    {SDL_SCANCODE_SEMICOLON, VK_OEM_1, 0x27, false},
    {SDL_SCANCODE_APOSTROPHE, VK_OEM_7, 0x28, false},
    {SDL_SCANCODE_GRAVE, VK_OEM_3, 0x29, false},
    {SDL_SCANCODE_COMMA, VK_OEM_COMMA, 0x33, false},
    {SDL_SCANCODE_PERIOD, VK_OEM_PERIOD, 0x34, false},
    {SDL_SCANCODE_SLASH, VK_OEM_2, 0x35, false},
    {SDL_SCANCODE_NONUSBACKSLASH, VK_OEM_102, 0x56, false},
    {SDL_SCANCODE_CAPSLOCK, VK_CAPITAL, 0x3A, false},
    {SDL_SCANCODE_PRINTSCREEN, VK_SNAPSHOT, 0x37, true},
    {SDL_SCANCODE_SCROLLLOCK, VK_SCROLL, 0x46, false},
    {SDL_SCANCODE_PAUSE, VK_PAUSE, 0x45, false},
    {SDL_SCANCODE_INSERT, VK_INSERT, 0x52, true},
    {SDL_SCANCODE_HOME, VK_HOME, 0x47, true},
    {SDL_SCANCODE_PAGEUP, VK_PRIOR, 0x49, true},
    {SDL_SCANCODE_DELETE, VK_DELETE, 0x53, true},
    {SDL_SCANCODE_END, VK_END, 0x4F, true},
    {SDL_SCANCODE_PAGEDOWN, VK_NEXT, 0x51, true},
    {SDL_SCANCODE_RIGHT, VK_RIGHT, 0x4D, true},
    {SDL_SCANCODE_LEFT, VK_LEFT, 0x4B, true},
    {SDL_SCANCODE_DOWN, VK_DOWN, 0x50, true},
    {SDL_SCANCODE_UP, VK_UP, 0x48, true},
    {SDL_SCANCODE_NUMLOCKCLEAR, VK_NUMLOCK, 0x45, true},
    {SDL_SCANCODE_KP_DIVIDE, VK_DIVIDE, 0x35, true},
    {SDL_SCANCODE_KP_MULTIPLY, VK_MULTIPLY, 0x37, false},
    {SDL_SCANCODE_KP_MINUS, VK_SUBTRACT, 0x4A, false},
    {SDL_SCANCODE_KP_PLUS, VK_ADD, 0x4E, false},
    {SDL_SCANCODE_KP_ENTER, VK_RETURN, 0x1C, true},
    {SDL_SCANCODE_KP_PERIOD, VK_DECIMAL, 0x53, false},
    {SDL_SCANCODE_KP_0, VK_NUMPAD0, 0x52, false},
    {SDL_SCANCODE_KP_1, VK_NUMPAD0 + 1, 0x4F, false},
    {SDL_SCANCODE_KP_2, VK_NUMPAD0 + 2, 0x50, false},
    {SDL_SCANCODE_KP_3, VK_NUMPAD0 + 3, 0x51, false},
    {SDL_SCANCODE_KP_4, VK_NUMPAD0 + 4, 0x4B, false},
    {SDL_SCANCODE_KP_5, VK_NUMPAD0 + 5, 0x4C, false},
    {SDL_SCANCODE_KP_6, VK_NUMPAD0 + 6, 0x4D, false},
    {SDL_SCANCODE_KP_7, VK_NUMPAD0 + 7, 0x47, false},
    {SDL_SCANCODE_KP_8, VK_NUMPAD0 + 8, 0x48, false},
    {SDL_SCANCODE_KP_9, VK_NUMPAD0 + 9, 0x49, false},
    {SDL_SCANCODE_APPLICATION, VK_APPS, 0x5D, true},
    {SDL_SCANCODE_LCTRL, VK_LCONTROL, 0x1D, false},
    {SDL_SCANCODE_LSHIFT, VK_LSHIFT, 0x2A, false},
    {SDL_SCANCODE_LALT, VK_LMENU, 0x38, false},
    {SDL_SCANCODE_LGUI, VK_LWIN, 0x5B, true},
    {SDL_SCANCODE_RCTRL, VK_RCONTROL, 0x1D, true},
    {SDL_SCANCODE_RSHIFT, VK_RSHIFT, 0x36, false},
    {SDL_SCANCODE_RALT, VK_RMENU, 0x38, true},
    {SDL_SCANCODE_RGUI, VK_RWIN, 0x5C, true},
    // The keys of Japanese (and Korean) keyboards: ろ, かな, ¥, 変換, 無変換; 한/영 (the かな key of some
    // keyboards), 한자 (英数), カタカナ, ひらがな, 半角/全角.
    {SDL_SCANCODE_INTERNATIONAL1, VK_OEM_102, 0x73, false},
    {SDL_SCANCODE_INTERNATIONAL2, VK_KANA, 0x70, false},
    {SDL_SCANCODE_INTERNATIONAL3, VK_OEM_5, 0x7D, false},
    {SDL_SCANCODE_INTERNATIONAL4, VK_CONVERT, 0x79, false},
    {SDL_SCANCODE_INTERNATIONAL5, VK_NONCONVERT, 0x7B, false},
    {SDL_SCANCODE_LANG1, VK_HANGUL, 0x72, false},
    {SDL_SCANCODE_LANG2, VK_HANJA, 0x71, false},
    {SDL_SCANCODE_LANG3, VK_OEM_FINISH, 0x78, false},
    {SDL_SCANCODE_LANG4, VK_OEM_COPY, 0x77, false},
    {SDL_SCANCODE_LANG5, VK_KANJI, 0x29, false},
};

// PC scan codes of the letters A-Z and the digits 1-9, 0 (SDL's order).
constexpr int kLetterScan[26] = {0x1E, 0x30, 0x2E, 0x20, 0x12, 0x21, 0x22, 0x23, 0x17, 0x24, 0x25, 0x26, 0x32,
                                 0x31, 0x18, 0x19, 0x10, 0x13, 0x1F, 0x14, 0x16, 0x2F, 0x11, 0x2D, 0x15, 0x2C};

// The arrays start zeroed, so a key that the constructor does not name keeps 0, 0 and false.
struct Table {
  std::array<int, SDL_NUM_SCANCODES> vk{};
  std::array<int, SDL_NUM_SCANCODES> pc{};
  std::array<bool, SDL_NUM_SCANCODES> ext{};
  Table() {
    // SDL numbers A to Z consecutively and Windows uses the capital letter as virtual key. PC scan
    // codes follow the rows of the keyboard instead (A is 0x1E, B is 0x30), so they need a list.
    for (int i = 0; i < 26; ++i) {
      vk[SDL_SCANCODE_A + i] = 'A' + i;
      pc[SDL_SCANCODE_A + i] = kLetterScan[i];
    }
    // SDL places 0 after 9, so the loop covers 1 to 9 and 0 is set separately. Key 9 gets 0x02 + 8
    // = 0x0A, and 0 continues with 0x0B.
    for (int i = 0; i < 9; ++i) {
      vk[SDL_SCANCODE_1 + i] = '1' + i;
      pc[SDL_SCANCODE_1 + i] = 0x02 + i;
    }
    vk[SDL_SCANCODE_0] = '0';
    pc[SDL_SCANCODE_0] = 0x0B;
    for (int i = 0; i < 12; ++i) {
      vk[SDL_SCANCODE_F1 + i] = VK_F1 + i;
      // The PC codes have a gap after F10: F1 to F10 run from 0x3B to 0x44, while F11 and F12 are
      // 0x57 and 0x58.
      pc[SDL_SCANCODE_F1 + i] = i < 10 ? 0x3B + i : 0x57 + (i - 10);
    }
    // Only these rows can set the extended flag; the keys filled by the loops above are not
    // extended.
    for (const auto& k : kFixedKeys) {
      vk[k.scancode] = k.vk;
      pc[k.scancode] = k.pcScan;
      ext[k.scancode] = k.extended;
    }
  }
};

// The language makes the first call build the table exactly once, even with several threads
// calling. It is const from then on, so readers need no lock.
const Table& Keys() {
  static const Table table;
  return table;
}

}  // namespace

int VirtualKeyFromScancode(int scancode) {
  // Must come before the cast, which would turn a negative scancode into a huge index.
  if (scancode < 0 || scancode >= SDL_NUM_SCANCODES) return 0;
  return Keys().vk[static_cast<std::size_t>(scancode)];
}

// The extended pointer may be null. Otherwise it is written on both paths, so the caller need not
// preset it. Right Ctrl gives 0x1D with true, left Ctrl 0x1D with false.
int PcScanCode(int scancode, bool* extended) {
  if (scancode < 0 || scancode >= SDL_NUM_SCANCODES) {
    if (extended) *extended = false;
    return 0;
  }
  if (extended) *extended = Keys().ext[static_cast<std::size_t>(scancode)];
  return Keys().pc[static_cast<std::size_t>(scancode)];
}

}  // namespace platform::sdl
