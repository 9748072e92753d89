// The natives of a scene script. Each is an action, a plain function of the host and its typed arguments, turned
// into a bound member function by CGameScript::_Native: the arguments are read by position (a wrong type reads as
// the empty value and is logged once per native and script line), the action runs, and its result, if any, is
// pushed. The families of sprites, divided sprites and buttons share their actions through templates over the
// task type; the table in RegisterFunctions names them in binding order.
#include <algorithm>
#include <array>
#include <cstring>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <utility>

#include "base/app/app_manager.h"
#include "base/debug/debug_print.h"
#include "base/math/sin_table.h"
#include "platform/win32/kernel.h"
#include "platform/win32/window.h"
#include "scriptframe/script/game_script.h"
#include "scriptframe/script/native_call.h"
#include "scriptframe/script/script_reference.h"

namespace VaduZiriZOV4er::GameFrameWithScript {

using GameBase::CSquirrel;

namespace {

using Sprite = CGameScript_SpriteTask;
using Divide = CGameScript_DivideSpriteTask;
using Button = CGameScript_ButtonSpriteTask;
using Particle = CGameScript_ParticleSpriteTask;
using Sound = CGameScript_SoundTask;
using Transform = CScriptTransform;

// ---- lookups ----------------------------------------------------------------------------------------------------

template <typename T>
auto& PoolOf(CGameScript& g) {
  // Just the branch whose type equals T is compiled in, so auto& deduces one pool type for each T.
  // A task type outside these five leaves no return statement to deduce from and the call does not
  // compile; a new kind of task therefore needs its own line here.
  if constexpr (std::is_same_v<T, Sprite>) return g.GetSpritePool();
  if constexpr (std::is_same_v<T, Divide>) return g.GetDivideSpritePool();
  if constexpr (std::is_same_v<T, Button>) return g.GetButtonPool();
  if constexpr (std::is_same_v<T, Particle>) return g.GetParticlePool();
  if constexpr (std::is_same_v<T, Sound>) return g.GetSoundPool();
}
// The lookup behind the natives that address a task by id. A sound is held under a shifted id, so
// script id 7 finds sprite 7 in the sprite pool but sound 100007 in the sound pool. The result is
// null when no live record of this kind has the id; a task released earlier in the frame counts as
// gone although it is not deleted yet, which is why every action tests the pointer.
template <typename T>
T* Find(CGameScript& g, std::int32_t id) {
  return PoolOf<T>(g).Find(std::is_same_v<T, Sound> ? id + CGameScript::kSoundIdOffset : id);
}

// ---- picture families -------------------------------------------------------------------------------------------

void ReleaseId(CGameScript& g, std::int32_t id) { g.Release(id); }
// Asks one pool alone: a button under the id gives false for a sprite query, even though both
// kinds draw on the same id space.
template <typename T>
bool IsEnable(CGameScript& g, std::int32_t id) {
  return Find<T>(g, id) != nullptr;
}
// Sets the task's flag directly and does nothing when no task of this kind holds the id, so a
// script may go on naming a picture it has released.
template <typename T>
void SetLinear(CGameScript& g, std::int32_t id, bool linear) {
  if (T* t = Find<T>(g, id)) t->m_LinearFilter = linear;
}
template <typename T>
bool IsLinear(CGameScript& g, std::int32_t id) {
  T* t = Find<T>(g, id);
  return t != nullptr && t->m_LinearFilter;
}
// Moves a task of any picture family; the button is the odd one out, because its position is more
// than the drawing offset.
template <typename T>
void SetPos(CGameScript& g, std::int32_t id, std::int32_t x, std::int32_t y) {
  T* t = Find<T>(g, id);
  if (t == nullptr) return;
  // A button is moved through its own SetPos so that its hit rectangle follows; writing its
  // transform directly would shift what is drawn and leave the clickable area behind. The choice
  // is made at compile time, so the other task types need no SetPos of their own.
  if constexpr (std::is_same_v<T, Button>) {
    t->SetPos(x, y);
  } else {
    t->m_Transform.x = x;
    t->m_Transform.y = y;
  }
}
// Hands the value to the task's SetAlpha instead of writing the transform's alpha here, so
// clamping is left to the task. The particle field shares this action, and for it the value
// applies to the whole field.
template <typename T>
void SetBright(CGameScript& g, std::int32_t id, std::int32_t bright) {
  if (T* t = Find<T>(g, id)) t->SetAlpha(bright);
}
// Replaces both factors and the centre together. A script that wants to change one of the four has
// to pass the other three again, for instance by reading them back with the matching getters.
template <typename T>
void SetScale(CGameScript& g, std::int32_t id, float sx, float sy, std::int32_t cx, std::int32_t cy) {
  if (T* t = Find<T>(g, id)) {
    t->m_Transform.scaleX = sx;
    t->m_Transform.scaleY = sy;
    t->m_Transform.scaleCenterX = cx;
    t->m_Transform.scaleCenterY = cy;
  }
}
// Replaces the three angles and the centre together. Angles count 1024 to the turn, so 256 is a
// quarter turn; GetSin and GetCos count 512 to the turn, where 256 is already half a turn.
template <typename T>
void SetRotate(CGameScript& g, std::int32_t id, std::int32_t rx, std::int32_t ry, std::int32_t rz, std::int32_t cx,
               std::int32_t cy) {
  if (T* t = Find<T>(g, id)) {
    t->m_Transform.rotateX = rx;
    t->m_Transform.rotateY = ry;
    t->m_Transform.rotateZ = rz;
    t->m_Transform.rotateCenterX = cx;
    t->m_Transform.rotateCenterY = cy;
  }
}
// One getter for all the transform's fields, with the field chosen by a member pointer at compile
// time. The return type is the field's own type with reference and const stripped, so the binding
// made from this signature follows the field's type. Without a task the result is 0, which a
// script cannot tell from a real 0 except by asking IsEnable.
template <typename T, auto Field>
auto GetField(CGameScript& g, std::int32_t id) -> std::remove_cvref_t<decltype(std::declval<Transform>().*Field)> {
  T* t = Find<T>(g, id);
  return t != nullptr ? t->m_Transform.*Field : 0;
}
// Extent is &SIZE::cx for the width or &SIZE::cy for the height. For divided sprites and buttons
// the task reports the size of one cell, not of the whole picture.
template <typename T, auto Extent>
std::int32_t GetSize(CGameScript& g, std::int32_t id) {
  T* t = Find<T>(g, id);
  return t != nullptr ? t->GetSize().*Extent : 0;
}
// Reads through the button's GetPos, the counterpart of the SetPos used when a button is moved,
// where the other families read x and y from the transform with GetField.
template <auto Axis>
std::int32_t GetButtonPos(CGameScript& g, std::int32_t id) {
  Button* t = Find<Button>(g, id);
  return t != nullptr ? t->GetPos().*Axis : 0;
}

// The actions are free functions with the host first, the form _Native can turn into a native. The
// load's result goes straight to the script: false means the new picture was not taken and
// whatever held the id before is still there.
bool LoadSpriteAction(CGameScript& g, std::int32_t id, std::string file, bool texFlag) {
  return g.LoadSprite(id, file, texFlag);
}
bool LoadDivideSpriteAction(CGameScript& g, std::int32_t id, std::string file, bool texFlag, std::int32_t cols,
                      std::int32_t rows) {
  return g.LoadDivideSprite(id, file, texFlag, cols, rows);
}
// Column and row are stored as given and read back unchanged by GetDivideNum. They select which of
// the cols x rows cells is shown, so a script animates by calling this on successive frames
// without loading again.
void SetDivideNum(CGameScript& g, std::int32_t id, std::int32_t nx, std::int32_t ny) {
  if (Divide* t = Find<Divide>(g, id)) {
    t->m_CellCol = nx;
    t->m_CellRow = ny;
  }
}
template <auto Cell>
std::int32_t GetDivideNum(CGameScript& g, std::int32_t id) {
  Divide* t = Find<Divide>(g, id);
  return t != nullptr ? t->*Cell : 0;
}

using I = std::int32_t;
// Sixteen script arguments in a flat list, since a native's arguments are read by position. The
// five column and row pairs stand for the normal, over, pushed, pushed-over and disabled looks, in
// that order.
bool LoadButtonSpriteAction(CGameScript& g, I id, I kind, std::string file, bool texFlag, I cols, I rows, I c0, I r0, I c1,
                      I r1, I c2, I r2, I c3, I r3, I c4, I r4) {
  // Look k has its column at index 2 + 2k and its row right after it: the normal look (k = 0) sits
  // at 2 and 3, the disabled one (k = 4) at 10 and 11. LoadButtonSprite takes a reference to an
  // array of exactly 12, so another length does not compile.
  const int cells[12] = {cols, rows, c0, r0, c1, r1, c2, r2, c3, r3, c4, r4};
  return g.LoadButtonSprite(id, kind, file, texFlag, cells);
}
// Changes a flag of the task and leaves the held button alone, so unlike ButtonDo it needs no
// HasButton test. Two natives are bound to it; a change here alters both.
void SetButtonIntersect(CGameScript& g, I id, bool enable) {
  if (Button* t = Find<Button>(g, id)) t->m_IntersectEnabled = enable;
}
bool GetButtonIntersect(CGameScript& g, I id) {
  Button* t = Find<Button>(g, id);
  return t != nullptr && t->m_IntersectEnabled;
}
// A call on the held button; nothing (or false) without one.
template <auto Method>
void ButtonDo(CGameScript& g, I id) {
  // The task and the button it holds are separate things: a task may be found that has no button,
  // so HasButton has to be tested before the pointer from GetButton is used. Any result of the
  // method is dropped.
  if (Button* t = Find<Button>(g, id); t != nullptr && t->HasButton()) (t->GetButton()->*Method)();
}
// The query twin of ButtonDo, for methods without arguments. The tests run left to right, so the
// method is reached just when both the task and its button exist; in the other cases the answer is
// false.
template <auto Method>
bool ButtonAsk(CGameScript& g, I id) {
  Button* t = Find<Button>(g, id);
  return t != nullptr && t->HasButton() && (t->GetButton()->*Method)();
}
// Written out because ButtonAsk passes no arguments on. It tests the point the script gives, not
// the pointer, so it also works without a mouse.
bool ButtonIntersect(CGameScript& g, I id, I x, I y) {
  Button* t = Find<Button>(g, id);
  return t != nullptr && t->HasButton() && t->GetButton()->IsIntersect(x, y);
}

bool LoadParticleSpriteAction(CGameScript& g, I id, std::string f0, std::string f1, std::string f2, std::string f3,
                        std::string f4, I angle, I speed, I count) {
  // The loader takes its five file names as one array of fixed size. The strings are this
  // function's own copies, so they can be moved into it.
  const std::string files[5] = {std::move(f0), std::move(f1), std::move(f2), std::move(f3), std::move(f4)};
  // The loader's result is dropped and the script gets true whatever happened. A script that needs
  // to know can ask IsEnableParticleSprite, but a failed load leaves an earlier field under the id
  // in place, so a true answer may refer to that one.
  g.LoadParticleSprite(id, files, angle, speed, count);
  return true;
}

// ---- sounds -----------------------------------------------------------------------------------------------------

constexpr int kHundredths = 10;  // a script volume or pan v is the level 10v

bool LoadSoundAction(CGameScript& g, I id, std::string file, I category) { return g.LoadSound(id, file, category); }
// Release works on the container's ids, not the script's, so the offset has to be added here as
// Find adds it for lookups. With script id 5, Release(5) would take out the picture under 5; the
// sound is under 100005.
void ReleaseSound(CGameScript& g, I id) { g.Release(id + CGameScript::kSoundIdOffset); }
// Calls one method of the held sound and passes its result on as a bool. False therefore means
// either that no sound is held under the id or that the method itself said no. Callers with
// arguments name the parameter types explicitly, so a script's float start position is widened to
// double at the call; Stop, Pause and the like leave the pack empty.
template <auto Method, typename... A>
bool SoundDo(CGameScript& g, I id, A... args) {
  Sound* t = Find<Sound>(g, id);
  return t != nullptr && (t->GetSound().*Method)(args...);
}
bool PlaySound(CGameScript& g, I id, I loops, float start) {
  return SoundDo<&Base::Sound::CSoundEx::PlayLoop, int, double>(g, id, loops, start);
}
bool FadeInSound(CGameScript& g, I id, I loops, I ms, float start) {
  return SoundDo<&Base::Sound::CSoundEx::FadeIn, int, int, double>(g, id, loops, ms, start);
}
bool FadeOutSound(CGameScript& g, I id, I ms) { return SoundDo<&Base::Sound::CSoundEx::FadeOut, int>(g, id, ms); }
bool SetCurrentPos(CGameScript& g, I id, float seconds) {
  return SoundDo<&Base::Sound::CSoundEx::SetCurrentPos, double>(g, id, seconds);
}
// Narrowed to float, the type the other actions use for fractions. The 0.0 given for a missing
// sound is the same value as that of a sound at its very start.
float GetCurrentPos(CGameScript& g, I id) {
  Sound* t = Find<Sound>(g, id);
  return t != nullptr ? static_cast<float>(t->GetSound().GetCurrentPos()) : 0.0f;
}
// Goes through the task rather than the sound inside it, because the task works the category's
// level into the volume. Calling the sound directly, as the pan natives do, would bypass the
// player's setting for that category. Script volume 50 becomes level 500 here.
void FadeVolumeSound(CGameScript& g, I id, I volume, I ms) {
  if (Sound* t = Find<Sound>(g, id)) t->FadeVolume(volume * kHundredths, ms);
}
// Pan has no category level to work in, so this goes to the sound itself. The script's -100 .. 100
// becomes -1000 .. 1000.
void FadePanSound(CGameScript& g, I id, I pan, I ms) {
  if (Sound* t = Find<Sound>(g, id)) t->GetSound().FadePan(pan * kHundredths, ms);
}
// Takes the same route through the task as FadeVolumeSound, for the same reason. Reading it back
// need not give the same number: GetVolumeSound asks the sound for what is heard, so 80 set with
// the category at 500 of 1000 reads as about 40.
bool SetVolumeSound(CGameScript& g, I id, I volume) {
  Sound* t = Find<Sound>(g, id);
  return t != nullptr && t->SetVolume(volume * kHundredths);
}
bool SetPanSound(CGameScript& g, I id, I pan) {
  return SoundDo<&Base::Sound::CSoundEx::SetPanLevel, int>(g, id, pan * kHundredths);
}
bool SetFrequencySound(CGameScript& g, I id, I frequency) {
  return SoundDo<&Base::Sound::CSoundEx::SetFrequency, int>(g, id, frequency);
}
// The way back from levels to script units: level 450 divided by 10 gives 45. Integer division
// drops the remainder toward zero, so 455 gives 45 and -455 gives -45. Frequencies are passed with
// a divisor of 1, as they are not scaled on the way in.
template <auto Method, int Divisor>
I SoundGet(CGameScript& g, I id) {
  Sound* t = Find<Sound>(g, id);
  return t != nullptr ? (t->GetSound().*Method)() / Divisor : 0;
}

// ---- input ------------------------------------------------------------------------------------------------------

struct KeyName {
  // The exact, case-sensitive name a script passes as a string.
  const char* name;
  // What the number means depends on the table: a virtual-key code for the keyboard in kKeyNames,
  // an index for CVirtualKey in kGameKeys. The two must not be mixed.
  int code;
};

// The names scripts use for the keys, with their standard codes; the runs of digits, letters, keypad digits and
// function keys are filled in by KeyTable.
constexpr KeyName kKeyNames[] = {
    {"VK_LBUTTON", 0x01}, {"VK_RBUTTON", 0x02}, {"VK_CANCEL", 0x03}, {"VK_MBUTTON", 0x04}, {"VK_BACK", 0x08},
    {"VK_TAB", 0x09}, {"VK_CLEAR", 0x0C}, {"VK_RETURN", 0x0D}, {"VK_SHIFT", 0x10}, {"VK_CONTROL", 0x11},
    {"VK_MENU", 0x12}, {"VK_PAUSE", 0x13}, {"VK_CAPITAL", 0x14}, {"VK_KANA", 0x15}, {"VK_JUNJA", 0x17},
    {"VK_FINAL", 0x18}, {"VK_KANJI", 0x19}, {"VK_ESCAPE", 0x1B}, {"VK_CONVERT", 0x1C}, {"VK_NONCONVERT", 0x1D},
    {"VK_ACCEPT", 0x1E}, {"VK_MODECHANGE", 0x1F}, {"VK_SPACE", 0x20}, {"VK_PRIOR", 0x21}, {"VK_NEXT", 0x22},
    {"VK_END", 0x23}, {"VK_HOME", 0x24}, {"VK_LEFT", 0x25}, {"VK_UP", 0x26}, {"VK_RIGHT", 0x27},
    {"VK_DOWN", 0x28}, {"VK_SELECT", 0x29}, {"VK_PRINT", 0x2A}, {"VK_EXECUTE", 0x2B}, {"VK_SNAPSHOT", 0x2C},
    {"VK_INSERT", 0x2D}, {"VK_DELETE", 0x2E}, {"VK_HELP", 0x2F}, {"VK_0", 0x30}, {"VK_A", 0x41},
    {"VK_LWIN", 0x5B}, {"VK_RWIN", 0x5C}, {"VK_APPS", 0x5D}, {"VK_SLEEP", 0x5F}, {"VK_NUMPAD0", 0x60},
    {"VK_MULTIPLY", 0x6A}, {"VK_ADD", 0x6B}, {"VK_SEPARATOR", 0x6C}, {"VK_SUBTRACT", 0x6D}, {"VK_DECIMAL", 0x6E},
    {"VK_DIVIDE", 0x6F}, {"VK_F1", 0x70}, {"VK_NUMLOCK", 0x90}, {"VK_SCROLL", 0x91}, {"VK_LSHIFT", 0xA0},
    {"VK_RSHIFT", 0xA1}, {"VK_LCONTROL", 0xA2}, {"VK_RCONTROL", 0xA3}, {"VK_LMENU", 0xA4}, {"VK_RMENU", 0xA5},
    {"VK_OEM_1", 0xBA}, {"VK_OEM_PLUS", 0xBB}, {"VK_OEM_COMMA", 0xBC}, {"VK_OEM_MINUS", 0xBD},
    {"VK_OEM_PERIOD", 0xBE}, {"VK_OEM_2", 0xBF}, {"VK_OEM_3", 0xC0}, {"VK_OEM_4", 0xDB}, {"VK_OEM_5", 0xDC},
    {"VK_OEM_6", 0xDD}, {"VK_OEM_7", 0xDE}, {"VK_OEM_8", 0xDF}, {"VK_OEM_AX", 0xE1}, {"VK_OEM_102", 0xE2},
    {"VK_ICO_HELP", 0xE3}, {"VK_ICO_00", 0xE4}, {"VK_PROCESSKEY", 0xE5}, {"VK_ICO_CLEAR", 0xE6},
    {"VK_OEM_RESET", 0xE9}, {"VK_OEM_JUMP", 0xEA}, {"VK_OEM_PA1", 0xEB}, {"VK_OEM_PA2", 0xEC},
    {"VK_OEM_PA3", 0xED}, {"VK_OEM_WSCTRL", 0xEE}, {"VK_OEM_CUSEL", 0xEF}, {"VK_OEM_ATTN", 0xF0},
    {"VK_OEM_FINISH", 0xF1}, {"VK_OEM_COPY", 0xF2}, {"VK_OEM_AUTO", 0xF3}, {"VK_OEM_ENLW", 0xF4},
    {"VK_OEM_BACKTAB", 0xF5}, {"VK_ATTN", 0xF6}, {"VK_CRSEL", 0xF7}, {"VK_EXSEL", 0xF8}, {"VK_EREOF", 0xF9},
    {"VK_PLAY", 0xFA}, {"VK_ZOOM", 0xFB}, {"VK_NONAME", 0xFC}, {"VK_PA1", 0xFD}, {"VK_OEM_CLEAR", 0xFE},
};

// A run of names that continues from its first entry in kKeyNames: "VK_0" to "VK_9" and so on.
struct KeyRun {
  // Has to match the name of an entry in kKeyNames exactly, since that entry supplies the run's
  // first code. A run whose first name is missing there is never expanded.
  const char* first;
  // Counts the first name too: 26 from "VK_A" ends at "VK_Z".
  int count;
  bool numbered;  // "VK_F1".."VK_F24" count in decimal; "VK_A".."VK_Z" step the last letter
};
// The function keys must be numbered because their names grow to two digits after "VK_F9"; for the
// other digit runs, which stop at 9, either way gives the same names. Every run ends before the
// next code listed in kKeyNames: the letters end at 0x5A before VK_LWIN at 0x5B, and the keypad
// digits at 0x69 before VK_MULTIPLY at 0x6A.
constexpr KeyRun kKeyRuns[] = {{"VK_0", 10, false}, {"VK_A", 26, false}, {"VK_NUMPAD0", 10, true},
                               {"VK_F1", 24, true}};

// Unlike KeyName it owns its text, because names such as "VK_F12" are put together at run time and
// have no literal to point to.
struct KeyEntry {
  std::string name;
  int code;
};

// Expands kKeyNames and kKeyRuns into one flat list. It is built on the first call and kept for
// the rest of the program, so the natives that ask for keys every frame pay for the string
// building once.
const std::vector<KeyEntry>& KeyTable() {
  static const std::vector<KeyEntry> table = [] {
    std::vector<KeyEntry> out;
    for (const KeyName& key : kKeyNames) {
      // Looks for a run starting at this key. Most names start none and are copied as they are; a
      // run's first key is not copied separately, since the loop below produces it at i = 0.
      const auto run = std::find_if(std::begin(kKeyRuns), std::end(kKeyRuns),
                                    [&](const KeyRun& r) { return std::strcmp(r.first, key.name) == 0; });
      if (run == std::end(kKeyRuns)) {
        out.push_back({key.name, key.code});
        continue;
      }
      // Splits off the last character, the part that changes along the run: "VK_F1" becomes the
      // stem "VK_F" and the character '1', "VK_A" becomes "VK_" and 'A'.
      std::string stem(key.name);
      const char last = stem.back();
      stem.pop_back();
      for (int i = 0; i < run->count; ++i) {
        // For "VK_F1" and i = 9 the number is 1 + 9, giving "VK_F10" with code 0x70 + 9 = 0x79.
        // For "VK_A" and i = 25 the letter is 'Z' with code 0x41 + 25 = 0x5A. The sum of a char
        // and an int is an int, which cannot be appended to a string, hence the cast back.
        std::string name = run->numbered ? stem + std::to_string(last - '0' + i) : stem + static_cast<char>(last + i);
        out.push_back({std::move(name), key.code + i});
      }
    }
    return out;
  }();
  return table;
}

// The codes do not follow the order of the list, GK_SKIP being 4 while the page keys are 2 and 3,
// so the position in the table must not be used as the code.
constexpr KeyName kGameKeys[] = {{"GK_OK", 0}, {"GK_NO", 1}, {"GK_SKIP", 4}, {"GK_PAGEUP", 2}, {"GK_PAGEDOWN", 3}};

// A linear search over the expanded table. A name that is not in it gives 0, a code that no entry
// has, the lowest being 0x01.
int KeyCode(const std::string& name) {
  for (const KeyEntry& key : KeyTable()) {
    if (key.name == name) return key.code;
  }
  return 0;
}
int GameKey(const std::string& name) {
  for (const KeyName& key : kGameKeys) {
    if (name == key.name) return key.code;
  }
  return 0;
}

// The query of a mode: 0 held now, 1 went down this frame, 2 went up this frame. False for any other mode (and
// without the device).
template <typename Device>
bool Query(Device* device, int code, int mode) {
  // The keyboard, the mouse and the virtual keys need no common base here, just the same three
  // methods taking a code. The owner may lend none of them, and a script then sees each key as
  // untouched instead of failing.
  if (device == nullptr) return false;
  switch (mode) {
    case 0: return device->IsPress(code);
    case 1: return device->IsPushDown(code);
    case 2: return device->IsPushUp(code);
    default: return false;
  }
}
bool IsPushKey(CGameScript& g, std::string key, I mode) { return Query(g.GetKeyboard(), KeyCode(key), mode); }
// The button is fixed when the native is bound, with 1 for left, 2 for right and 4 for middle.
// These are the numbers VK_LBUTTON, VK_RBUTTON and VK_MBUTTON have in kKeyNames; 3 is not a mouse
// button there.
template <int Code>
bool IsPushMouseButton(CGameScript& g, I mode) {
  return Query(g.GetMouse(), Code, mode);
}
bool IsPushGameKey(CGameScript& g, std::string key, I mode) { return Query(g.GetVirtualKey(), GameKey(key), mode); }
// The mouse gives both coordinates at once and X picks the one to return. Both start at 0, so
// without a mouse the pointer reads as (0, 0).
template <bool X>
I GetMousePos(CGameScript& g) {
  std::int32_t x = 0, y = 0;
  if (g.GetMouse() != nullptr) g.GetMouse()->GetPos(&x, &y);
  return X ? x : y;
}
// A negative count is taken as 0 (unlocked), not as a lock of 2^32 - 1 frames.
void SetGuardMouse(CGameScript& g, I frames) {
  if (g.GetMouse() != nullptr) g.GetMouse()->LockFrames(static_cast<std::uint32_t>(std::max(frames, 0)));
}
bool IsGuardMouse(CGameScript& g) { return g.GetMouse() != nullptr && g.GetMouse()->IsLocked(); }

// ---- numbers and counters ---------------------------------------------------------------------------------------

I GetRandom(CGameScript&, I n) {
  // The host is unnamed because the generator belongs to the program, not to one script: draws
  // made elsewhere move the same sequence on. With n = 6 the results are 0 to 5.
  return static_cast<I>(CGameScript::GetRandomGenerator().GetRandom(static_cast<std::uint32_t>(n)));
}
// Angles are integers with 512 to the full turn, so 128 is a quarter turn, where the sine is 1 and
// the cosine 0. An angle used here is doubled to get the same angle for the SetRotate natives,
// which count 1024.
float GetSin(CGameScript&, I a) { return Base::Math::CSinTable::Sin(a); }
float GetCos(CGameScript&, I a) { return Base::Math::CSinTable::Cos(a); }

// Picks the class by kind before the host is touched, so an unknown kind returns false and leaves
// a counter already under the id as it was.
bool CreateCounter(CGameScript& g, I id, I kind) {
  Base::Math::ICounter* counter = nullptr;
  switch (kind) {
    case 0: counter = new Base::Math::CLinearCounter(); break;
    case 1: counter = new Base::Math::CQuadraticCounter(); break;
    case 2: counter = new Base::Math::CLogCounter(); break;
    case 3: counter = new Base::Math::CSinCounter(); break;
    default: return false;
  }
  // The host takes ownership of the new object and deletes the counter that held the id. Pointers
  // from an earlier FindCounter on this id are invalid afterwards.
  g.AddCounter(id, counter);
  return true;
}
void ReleaseCounter(CGameScript& g, I id) { g.RemoveCounter(id); }
// Steps count the values from start to end inclusive; the counter counts the moves between them.
void SetCounter(CGameScript& g, I id, I start, I end, I steps) {
  Base::Math::ICounter* counter = g.FindCounter(id);
  if (counter == nullptr) return;
  // Five values from 0 to 100 are four moves, so 5 becomes 4 and a linear counter goes by 25 a
  // step. Negative counts shrink toward zero in the same way, -5 becoming -4. The bounds keep 1
  // and -1 from turning into 0, and no value can meet both conditions in turn, as the first leaves
  // at least 1.
  if (steps > 1) --steps;
  if (steps < -1) ++steps;
  counter->Set(start, end, steps);
}
I GetCounterValue(CGameScript& g, I id, I step) {
  Base::Math::ICounter* counter = g.FindCounter(id);
  if (counter == nullptr) return 0;
  // The step is state of the counter, so it has to be set before the value is read. Time does not
  // move a counter on here: the script passes the step it wants and may jump forward or back.
  counter->SetStep(step);
  return counter->GetValue();
}

}  // namespace

// ---- the bound natives ------------------------------------------------------------------------------------------

bool CGameScript::_CheckArgument(CSquirrel* squirrel, int i, SQObjectType type, const char* kind) {
  HSQUIRRELVM v = squirrel->GetVM();
  // Slot 1 of a Squirrel call holds the callee's this, so argument i is in slot i + 2 and the
  // first argument in slot 2. The stack height is tested first, because an argument the script
  // left out has no slot to ask for a type. The types must be equal; nothing is converted here.
  if (i + 2 <= sq_gettop(v) && sq_gettype(v, i + 2) == type) return true;
  SQStackInfos native{}, caller{};
  // Level 0 of the call stack is the running native, which gives its name; level 1 is the code
  // that called it, which gives the script's file and line. There may be no such caller, and the
  // place is then reported as "?".
  sq_stackinfos(v, 0, &native);
  const bool known = SQ_SUCCEEDED(sq_stackinfos(v, 1, &caller)) && caller.source != nullptr;
  const std::string where = known ? std::string(caller.source) + ":" + std::to_string(caller.line) : "?";
  const char* name = native.funcname != nullptr ? native.funcname : "?";
  // The key joins native, place and argument, for example "SetSpritePos scene.nut:12 #1". A bad
  // call in a script's frame loop comes by every frame; insert reports a new key just the first
  // time, so the log gets one line. The key counts arguments from 0, while the message counts from
  // 1.
  if (m_ReportedArguments.insert(std::string(name) + " " + where + " #" + std::to_string(i)).second) {
    // The message says that the argument with this number is not of the expected kind, followed by
    // the script's file and line.
    DebugPrintAlways("%s: 引数%dは%sではありません (%s)", name, i + 1, kind, where.c_str());
  }
  // No script error is raised: false tells the caller to go on with the empty value for this
  // argument, so the scene keeps running.
  return false;
}

// Every action gives its own instantiation, and all of them share the one signature that
// registration accepts. The returned int is the number of values left on the stack for the script,
// 0 for an action without a result.
template <auto Action>
int CGameScript::_Native(CSquirrel* squirrel) {
  return CallNative<Action>(*this, squirrel, [&](int i, SQObjectType type, const char* kind) {
    return _CheckArgument(squirrel, i, type, kind);
  });
}

int CGameScript::_SuspendNative(CSquirrel* squirrel) {
  // A machine that is already suspended is not suspended a second time; 0 says that no value was
  // pushed.
  if (squirrel->IsSuspended()) return 0;
  // Squirrel suspends when a native returns the special code of sq_suspendvm as its own result.
  // This is why Suspend is written by hand: an action run through _Native would have its result
  // pushed as a value, and the machine would run on.
  return static_cast<int>(sq_suspendvm(squirrel->GetVM()));
}

int CGameScript::_MessageBoxNative(CSquirrel* squirrel) {
  // The four arguments are checked one after another before anything is shown, so each wrong one
  // gets its own log line. A wrong type reads as empty text or as 0, and a wrong kind therefore
  // ends up as a plain OK box.
  const std::string text = _CheckArgument(squirrel, 0, OT_STRING, "string") ? squirrel->GetString(0) : "";
  const std::string caption = _CheckArgument(squirrel, 1, OT_STRING, "string") ? squirrel->GetString(1) : "";
  const int kind = _CheckArgument(squirrel, 2, OT_INTEGER, "integer") ? squirrel->GetInt(2) : 0;
  const int icon = _CheckArgument(squirrel, 3, OT_INTEGER, "integer") ? squirrel->GetInt(3) : 0;
  if (kind != 0 && kind != 1) {
    squirrel->PushBool(false);  // no box; a value all the same, so the script never reads a stale one
    return 1;
  }
  // The kind is 0 or 1 by now. An icon other than 1 or 2 adds no flag and the box appears without
  // an icon.
  UINT type = kind == 0 ? MB_OK : MB_YESNO;
  if (icon == 1) type |= MB_ICONINFORMATION;
  if (icon == 2) type |= MB_ICONERROR;
  // The call returns when the player has answered, so the script and the rest of the frame wait in
  // the meantime.
  const int answer = MessageBoxA(Base::AppFrame::GetCurrentHwnd(), text.c_str(), caption.c_str(), type);
  // An OK box gives true however it ended, since there is nothing to choose. For Yes/No just IDYES
  // counts, so a box that could not be shown, for which the answer is 0, reads as No.
  squirrel->PushBool(kind == 0 || answer == IDYES);
  return 1;
}

Base::Math::CRandom& CGameScript::GetRandomGenerator() {
  // The lambda runs once, on the first call, so the seed depends on the moment the program first
  // needs a random number. Callers get a reference to the one object; drawing from a copy would
  // leave the shared sequence where it was and repeat its numbers.
  static Base::Math::CRandom generator = [] {
    Base::Math::CRandom seeded;
    seeded.SetSeed(timeGetTime());
    return seeded;
  }();
  return generator;
}

// Makes one table entry at compile time, which lets the table be a static constexpr array. The
// signature comes from the action's own type, so a changed parameter list carries over by itself;
// the argument names and the meaning are plain text and have to be changed by hand along with it.
template <auto Action>
consteval CGameScript::Binding CGameScript::_Bind(const char* name, const char* argumentNames, const char* meaning) {
  return MakeScriptBinding<typename ActionTraits<decltype(Action)>::Signature>(name, &CGameScript::_Native<Action>,
                                                                               argumentNames, meaning);
}

// The natives in binding order, each with its argument names and meaning (the reference is generated from them).
// A query on an id that nothing holds gives 0, 0.0 or false, and a setter does nothing.
const CGameScript::Binding (&CGameScript::_Bindings())[CGameScript::kNativeCount] {
  using T = Transform;
  using B = GameBase::IButton;
  using SX = Base::Sound::CSoundEx;
  // clang-format off
  static constexpr Binding kBindings[] = {
      MakeScriptBinding<void()>("Suspend", &CGameScript::_SuspendNative, "",
          "ends the script's turn: it goes on from here at the next frame (nothing when already suspended)"),
      MakeScriptBinding<bool(std::string, std::string, I, I)>("MessageBox", &CGameScript::_MessageBoxNative, 
          "text, caption, kind, icon",
          "modal message box: kind 0 OK (true), kind 1 Yes/No (true for Yes), any other kind shows none and gives "
          "false; icon 1 information, 2 error"),
      // sprites
      _Bind<&LoadSpriteAction>("LoadSprite", "id, file, texFlag",
          "loads a picture as sprite id, replacing what held the id; texFlag is the texture pool's flag; false when "
          "it cannot be read"),
      _Bind<&ReleaseId>("ReleaseSprite", "id",
          "releases what holds id (sprites, divided sprites and buttons share one id space)"),
      _Bind<&IsEnable<Sprite>>("IsEnableSprite", "id", "whether a live sprite holds id"),
      _Bind<&SetLinear<Sprite>>("SetSpriteLinear", "id, linear", "linear (else nearest) filtering when drawn"),
      _Bind<&SetPos<Sprite>>("SetSpritePos", "id, x, y", "position of the top-left corner in screen pixels"),
      _Bind<&SetBright<Sprite>>("SetSpriteBright", "id, bright", "brightness 0-255 (clamped), drawn as the alpha"),
      _Bind<&SetScale<Sprite>>("SetSpriteScale", "id, sx, sy, cx, cy",
          "scale factors and the scale's centre (pixels from the top-left)"),
      _Bind<&SetRotate<Sprite>>("SetSpriteRotate", "id, rx, ry, rz, cx, cy",
          "rotation about the x, y and z axes in 1/1024 turns, and its centre"),
      _Bind<&IsLinear<Sprite>>("IsSpriteLinear", "id", "the linear-filtering flag"),
      _Bind<&GetSize<Sprite, &SIZE::cx>>("GetSpriteWidth", "id", "width of the picture"),
      _Bind<&GetSize<Sprite, &SIZE::cy>>("GetSpriteHeight", "id", "height of the picture"),
      _Bind<&GetField<Sprite, &T::x>>("GetSpritePosX", "id", "x of the position"),
      _Bind<&GetField<Sprite, &T::y>>("GetSpritePosY", "id", "y of the position"),
      _Bind<&GetField<Sprite, &T::alpha>>("GetSpriteBright", "id", "brightness 0-255"),
      _Bind<&GetField<Sprite, &T::scaleX>>("GetSpriteScaleX", "id", "scale factor sx"),
      _Bind<&GetField<Sprite, &T::scaleY>>("GetSpriteScaleY", "id", "scale factor sy"),
      _Bind<&GetField<Sprite, &T::scaleCenterX>>("GetSpriteScaleCenterX", "id", "x of the scale's centre"),
      _Bind<&GetField<Sprite, &T::scaleCenterY>>("GetSpriteScaleCenterY", "id", "y of the scale's centre"),
      _Bind<&GetField<Sprite, &T::rotateX>>("GetSpriteRotateX", "id", "rotation about the x axis (1/1024 turns)"),
      _Bind<&GetField<Sprite, &T::rotateY>>("GetSpriteRotateY", "id", "rotation about the y axis (1/1024 turns)"),
      _Bind<&GetField<Sprite, &T::rotateZ>>("GetSpriteRotateZ", "id", "rotation about the z axis (1/1024 turns)"),
      _Bind<&GetField<Sprite, &T::rotateCenterX>>("GetSpriteRotateCenterX", "id", "x of the rotation's centre"),
      _Bind<&GetField<Sprite, &T::rotateCenterY>>("GetSpriteRotateCenterY", "id", "y of the rotation's centre"),
      // divided sprites
      _Bind<&LoadDivideSpriteAction>("LoadDivideSprite", "id, file, texFlag, cols, rows",
          "loads a picture cut into cols x rows equal cells, of which one is shown, as id; false when it cannot be "
          "read"),
      _Bind<&ReleaseId>("ReleaseDivideSprite", "id",
          "releases what holds id (sprites, divided sprites and buttons share one id space)"),
      _Bind<&IsEnable<Divide>>("IsEnableDivideSprite", "id", "whether a live divided sprite holds id"),
      _Bind<&SetDivideNum>("SetDivideSpriteNum", "id, nx, ny", "the cell shown: column nx, row ny"),
      _Bind<&SetLinear<Divide>>("SetDivideSpriteLinear", "id, linear", "linear (else nearest) filtering when drawn"),
      _Bind<&SetPos<Divide>>("SetDivideSpritePos", "id, x, y", "position of the top-left corner in screen pixels"),
      _Bind<&SetBright<Divide>>("SetDivideSpriteBright", "id, bright",
          "brightness 0-255 (clamped), drawn as the alpha"),
      _Bind<&SetScale<Divide>>("SetDivideSpriteScale", "id, sx, sy, cx, cy",
          "scale factors and the scale's centre (pixels from the top-left)"),
      _Bind<&SetRotate<Divide>>("SetDivideSpriteRotate", "id, rx, ry, rz, cx, cy",
          "rotation about the x, y and z axes in 1/1024 turns, and its centre"),
      _Bind<&GetDivideNum<&Divide::m_CellCol>>("GetDivideSpriteNumX", "id", "column of the cell shown"),
      _Bind<&GetDivideNum<&Divide::m_CellRow>>("GetDivideSpriteNumY", "id", "row of the cell shown"),
      _Bind<&IsLinear<Divide>>("IsDivideSpriteLinear", "id", "the linear-filtering flag"),
      _Bind<&GetSize<Divide, &SIZE::cx>>("GetDivideSpriteWidth", "id", "width of one cell"),
      _Bind<&GetSize<Divide, &SIZE::cy>>("GetDivideSpriteHeight", "id", "height of one cell"),
      _Bind<&GetField<Divide, &T::x>>("GetDivideSpritePosX", "id", "x of the position"),
      _Bind<&GetField<Divide, &T::y>>("GetDivideSpritePosY", "id", "y of the position"),
      _Bind<&GetField<Divide, &T::alpha>>("GetDivideSpriteBright", "id", "brightness 0-255"),
      _Bind<&GetField<Divide, &T::scaleX>>("GetDivideSpriteScaleX", "id", "scale factor sx"),
      _Bind<&GetField<Divide, &T::scaleY>>("GetDivideSpriteScaleY", "id", "scale factor sy"),
      _Bind<&GetField<Divide, &T::scaleCenterX>>("GetDivideSpriteScaleCenterX", "id", "x of the scale's centre"),
      _Bind<&GetField<Divide, &T::scaleCenterY>>("GetDivideSpriteScaleCenterY", "id", "y of the scale's centre"),
      _Bind<&GetField<Divide, &T::rotateX>>("GetDivideSpriteRotateX", "id", "rotation about the x axis (1/1024 turns)"),
      _Bind<&GetField<Divide, &T::rotateY>>("GetDivideSpriteRotateY", "id", "rotation about the y axis (1/1024 turns)"),
      _Bind<&GetField<Divide, &T::rotateZ>>("GetDivideSpriteRotateZ", "id", "rotation about the z axis (1/1024 turns)"),
      _Bind<&GetField<Divide, &T::rotateCenterX>>("GetDivideSpriteRotateCenterX", "id", "x of the rotation's centre"),
      _Bind<&GetField<Divide, &T::rotateCenterY>>("GetDivideSpriteRotateCenterY", "id", "y of the rotation's centre"),
      // buttons
      _Bind<&LoadButtonSpriteAction>("LoadButtonSprite", 
          "id, kind, file, texFlag, cols, rows, normalCol, normalRow, overCol, overRow, pushCol, pushRow, "
          "pushOverCol, pushOverRow, disableCol, disableRow",
          "loads a button of a picture cut into cols x rows cells, with the cell of each look (normal, pointer over, "
          "pushed, pushed under the pointer, disabled); kind 0-5 sets how it pushes and pulses"),
      _Bind<&ReleaseId>("ReleaseButtonSprite", "id",
          "releases what holds id (sprites, divided sprites and buttons share one id space)"),
      _Bind<&IsEnable<Button>>("IsEnableButtonSprite", "id", "whether a live button holds id"),
      _Bind<&SetButtonIntersect>("SetButtonSpriteEnableIntersect", "id, enable",
          "while false the button gets neither the pointer nor clicks"),
      _Bind<&GetButtonIntersect>("GetButtonSpriteEnableIntersect", "id", "that flag"),
      _Bind<&SetButtonIntersect>("SetButtonSpriteEnableIntersectModeAlpha", "id, enable",
          "the same as SetButtonSpriteEnableIntersect (it sets the same flag)"),
      _Bind<&ButtonDo<&B::PushDown>>("PushDownButtonSprite", "id", "pushes the button down"),
      _Bind<&ButtonDo<&B::PushUp>>("PushUpButtonSprite", "id", "lets the button up"),
      _Bind<&ButtonDo<&B::Disable>>("DisableButtonSprite", "id",
          "disables the button (it shows its disabled cell and takes no clicks)"),
      _Bind<&ButtonIntersect>("IsIntersectButtonSprite", "id, x, y", "whether the point (x, y) is on the button"),
      _Bind<&ButtonAsk<&B::IsIntersectMouse>>("IsIntersectMouseButtonSprite", "id",
          "whether the pointer is on the button"),
      _Bind<&ButtonAsk<&B::IsIntersectMouseFirst>>("IsIntersectMouseButtonSpriteFirst", "id",
          "whether the pointer came onto the button in this frame"),
      _Bind<&ButtonAsk<&B::IsPush>>("IsPushButtonSprite", "id", "whether the button is pushed"),
      _Bind<&ButtonAsk<&B::IsPushDown>>("IsPushDownButtonSprite", "id", "whether the button went down in this frame"),
      _Bind<&ButtonAsk<&B::IsPushUp>>("IsPushUpButtonSprite", "id",
          "whether the button was released (clicked) in this frame"),
      _Bind<&ButtonAsk<&B::IsDisable>>("IsDisableButtonSprite", "id", "whether the button is disabled"),
      _Bind<&SetPos<Button>>("SetButtonSpritePos", "id, x, y", "position; the hit rectangle follows"),
      _Bind<&SetBright<Button>>("SetButtonSpriteBright", "id, bright",
          "brightness 0-255 (clamped), drawn as the alpha"),
      _Bind<&SetScale<Button>>("SetButtonSpriteScale", "id, sx, sy, cx, cy",
          "scale factors and the scale's centre (pixels from the top-left)"),
      _Bind<&SetRotate<Button>>("SetButtonSpriteRotate", "id, rx, ry, rz, cx, cy",
          "rotation about the x, y and z axes in 1/1024 turns, and its centre"),
      _Bind<&GetSize<Button, &SIZE::cx>>("GetButtonSpriteWidth", "id", "width of one cell"),
      _Bind<&GetSize<Button, &SIZE::cy>>("GetButtonSpriteHeight", "id", "height of one cell"),
      _Bind<&GetButtonPos<&POINT::x>>("GetButtonSpritePosX", "id", "x of the button"),
      _Bind<&GetButtonPos<&POINT::y>>("GetButtonSpritePosY", "id", "y of the button"),
      _Bind<&GetField<Button, &T::alpha>>("GetButtonSpriteBright", "id", "brightness 0-255"),
      _Bind<&GetField<Button, &T::scaleX>>("GetButtonSpriteScaleX", "id", "scale factor sx"),
      _Bind<&GetField<Button, &T::scaleY>>("GetButtonSpriteScaleY", "id", "scale factor sy"),
      _Bind<&GetField<Button, &T::scaleCenterX>>("GetButtonSpriteScaleCenterX", "id", "x of the scale's centre"),
      _Bind<&GetField<Button, &T::scaleCenterY>>("GetButtonSpriteScaleCenterY", "id", "y of the scale's centre"),
      _Bind<&GetField<Button, &T::rotateX>>("GetButtonSpriteRotateX", "id", "rotation about the x axis (1/1024 turns)"),
      _Bind<&GetField<Button, &T::rotateY>>("GetButtonSpriteRotateY", "id", "rotation about the y axis (1/1024 turns)"),
      _Bind<&GetField<Button, &T::rotateZ>>("GetButtonSpriteRotateZ", "id", "rotation about the z axis (1/1024 turns)"),
      _Bind<&GetField<Button, &T::rotateCenterX>>("GetButtonSpriteRotateCenterX", "id", "x of the rotation's centre"),
      _Bind<&GetField<Button, &T::rotateCenterY>>("GetButtonSpriteRotateCenterY", "id", "y of the rotation's centre"),
      // particles (the bright setter is bound twice; the second binding replaces the first)
      _Bind<&LoadParticleSpriteAction>("LoadParticleSprite", 
          "id, file0, file1, file2, file3, file4, angle, speed, count",
          "a field of five pictures drifting in direction angle at speed, count spawn tries a frame (at most 1,000), "
          "run ahead so it starts filled; always true"),
      _Bind<&ReleaseId>("ReleaseParticleSprite", "id", "releases the particle field under id"),
      _Bind<&IsEnable<Particle>>("IsEnableParticleSprite", "id", "whether a live particle field holds id"),
      _Bind<&SetBright<Particle>>("SetParticleSpriteBright", "id, bright",
          "brightness 0-255 (clamped) of the whole field; bound twice under this name, the later binding is the one "
          "called"),
      _Bind<&SetBright<Particle>>("SetParticleSpriteBright", "id, bright",
          "brightness 0-255 (clamped) of the whole field; bound twice under this name, the later binding is the one "
          "called"),
      // sounds
      _Bind<&LoadSoundAction>("LoadSound", "id, file, category",
          "loads a sound (Ogg Vorbis or WAVE) under id in volume category 0, 1 or 2; false when it cannot be read"),
      _Bind<&ReleaseSound>("ReleaseSound", "id", "releases the sound under id (sounds have an id space of their own)"),
      _Bind<&PlaySound>("PlaySound", "id, loops, start", "plays from start seconds: loops 0 endless, 1 once, n times"),
      _Bind<&SoundDo<&SX::Stop>>("StopSound", "id", "stops the sound"),
      _Bind<&SoundDo<&SX::Pause>>("PauseSound", "id", "pauses the sound"),
      _Bind<&SoundDo<&SX::Replay>>("ReplaySound", "id", "resumes a paused sound"),
      _Bind<&FadeInSound>("FadeInSound", "id, loops, ms, start",
          "plays from start seconds, fading in over ms milliseconds"),
      _Bind<&FadeOutSound>("FadeOutSound", "id, ms", "fades to silence over ms milliseconds, then stops"),
      _Bind<&FadeVolumeSound>("FadeVolumeSound", "id, volume, ms",
          "fades to volume 0-100 (times the category's level) over ms milliseconds"),
      _Bind<&FadePanSound>("FadePanSound", "id, pan, ms",
          "fades the pan to -100 (left) .. 100 (right) over ms milliseconds"),
      _Bind<&SetCurrentPos>("SetCurrentPosSound", "id, seconds", "moves the play position"),
      _Bind<&GetCurrentPos>("GetCurrentPosSound", "id", "play position in seconds"),
      _Bind<&SetVolumeSound>("SetVolumeSound", "id, volume", "volume 0-100, played times the category's level"),
      _Bind<&SoundGet<&SX::GetVolumeLevel, kHundredths>>("GetVolumeSound", "id",
          "volume heard, 0-100, the category's level included"),
      _Bind<&SetPanSound>("SetPanSound", "id, pan", "pan -100 (left) .. 100 (right)"),
      _Bind<&SoundGet<&SX::GetPanLevel, kHundredths>>("GetPanSound", "id", "pan -100 .. 100"),
      _Bind<&SetFrequencySound>("SetFrequencySound", "id, frequency", "playback rate in samples per second"),
      _Bind<&SoundGet<&SX::GetFrequency, 1>>("GetFrequencySound", "id", "playback rate in samples per second"),
      _Bind<&SoundDo<&SX::IsPlay>>("IsPlaySound", "id", "whether the sound is playing"),
      _Bind<&SoundDo<&SX::IsPause>>("IsPauseSound", "id", "whether the sound is paused"),
      _Bind<&SoundDo<&SX::IsLoop>>("IsLoopSound", "id", "whether the sound plays in a loop"),
      // input
      _Bind<&IsPushKey>("IsPushKey", "key, mode",
          "key by its \"VK_...\" name: mode 0 held now, 1 went down this frame, 2 went up this frame"),
      _Bind<&IsPushMouseButton<1>>("IsPushLButton", "mode",
          "left mouse button: mode 0 held, 1 went down, 2 went up this frame"),
      _Bind<&IsPushMouseButton<2>>("IsPushRButton", "mode", "right mouse button, modes as IsPushLButton"),
      _Bind<&IsPushMouseButton<4>>("IsPushMButton", "mode", "middle mouse button, modes as IsPushLButton"),
      _Bind<&GetMousePos<true>>("GetMousePosX", "", "x of the pointer in the game's picture"),
      _Bind<&GetMousePos<false>>("GetMousePosY", "", "y of the pointer in the game's picture"),
      _Bind<&IsPushGameKey>("IsPushGameKey", "key, mode",
          "game key GK_OK, GK_NO, GK_SKIP, GK_PAGEUP or GK_PAGEDOWN (the player's key settings), modes as IsPushKey"),
      _Bind<&SetGuardMouse>("SetGuardMouse", "frames", "ignores the mouse's buttons for the next frames frames"),
      _Bind<&IsGuardMouse>("IsGuardMouse", "", "whether the mouse's buttons are ignored now"),
      // numbers
      _Bind<&GetRandom>("GetRandom", "n",
          "a random number 0 .. n - 1 (0 for n = 0), one generator for the whole program"),
      _Bind<&GetSin>("GetSin", "a", "sine of a, a full turn being 512"),
      _Bind<&GetCos>("GetCos", "a", "cosine of a, a full turn being 512"),
      // counters
      _Bind<&CreateCounter>("CreateCounter", "id, kind",
          "a counter under id: kind 0 linear, 1 quadratic, 2 logarithmic, 3 sine; false for another kind"),
      _Bind<&ReleaseCounter>("ReleaseCounter", "id", "deletes the counter under id"),
      _Bind<&SetCounter>("SetCounter", "id, start, end, steps",
          "the counter runs from start to end in steps values (a negative count eases the other way)"),
      _Bind<&GetCounterValue>("GetCounterValue", "id, step", "the counter's value at step"),
  };
  // clang-format on
  return kBindings;
}

void CGameScript::RegisterFunctions() {
  // Goes through the table from front to back, and the order matters where a name occurs twice,
  // since the later binding is the one that stays. The table's type fixes its length at
  // kNativeCount, so adding or removing an entry without changing that constant does not compile.
  for (const Binding& binding : _Bindings()) {
    // Each native is bound to this object's address. That holds because the machine is a member of
    // the host and the host cannot be copied, so the two stay together.
    GameBase::RegisterSqMemberFunc<CGameScript>(binding.name, binding.function, this, &m_Squirrel);
  }
}

// Reads the same table that RegisterFunctions binds from, so the reference and the bound natives
// cannot drift apart in names or order. It needs neither a host object nor an open machine.
std::vector<ScriptFunctionDoc> CGameScript::DescribeNatives() { return DescribeBindings(_Bindings()); }

}  // namespace VaduZiriZOV4er::GameFrameWithScript

