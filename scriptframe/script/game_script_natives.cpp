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
  if constexpr (std::is_same_v<T, Sprite>) return g.GetSpritePool();
  if constexpr (std::is_same_v<T, Divide>) return g.GetDivideSpritePool();
  if constexpr (std::is_same_v<T, Button>) return g.GetButtonPool();
  if constexpr (std::is_same_v<T, Particle>) return g.GetParticlePool();
  if constexpr (std::is_same_v<T, Sound>) return g.GetSoundPool();
}
template <typename T>
T* Find(CGameScript& g, std::int32_t id) {
  return PoolOf<T>(g).Find(std::is_same_v<T, Sound> ? id + CGameScript::kSoundIdOffset : id);
}

// ---- picture families -------------------------------------------------------------------------------------------

void ReleaseId(CGameScript& g, std::int32_t id) { g.Release(id); }
template <typename T>
bool IsEnable(CGameScript& g, std::int32_t id) {
  return Find<T>(g, id) != nullptr;
}
template <typename T>
void SetLinear(CGameScript& g, std::int32_t id, bool linear) {
  if (T* t = Find<T>(g, id)) t->m_LinearFilter = linear;
}
template <typename T>
bool IsLinear(CGameScript& g, std::int32_t id) {
  T* t = Find<T>(g, id);
  return t != nullptr && t->m_LinearFilter;
}
template <typename T>
void SetPos(CGameScript& g, std::int32_t id, std::int32_t x, std::int32_t y) {
  T* t = Find<T>(g, id);
  if (t == nullptr) return;
  if constexpr (std::is_same_v<T, Button>) {
    t->SetPos(x, y);
  } else {
    t->m_Transform.x = x;
    t->m_Transform.y = y;
  }
}
template <typename T>
void SetBright(CGameScript& g, std::int32_t id, std::int32_t bright) {
  if (T* t = Find<T>(g, id)) t->SetAlpha(bright);
}
template <typename T>
void SetScale(CGameScript& g, std::int32_t id, float sx, float sy, std::int32_t cx, std::int32_t cy) {
  if (T* t = Find<T>(g, id)) {
    t->m_Transform.scaleX = sx;
    t->m_Transform.scaleY = sy;
    t->m_Transform.scaleCenterX = cx;
    t->m_Transform.scaleCenterY = cy;
  }
}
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
template <typename T, auto Field>
auto GetField(CGameScript& g, std::int32_t id) -> std::remove_cvref_t<decltype(std::declval<Transform>().*Field)> {
  T* t = Find<T>(g, id);
  return t != nullptr ? t->m_Transform.*Field : 0;
}
template <typename T, auto Extent>
std::int32_t GetSize(CGameScript& g, std::int32_t id) {
  T* t = Find<T>(g, id);
  return t != nullptr ? t->GetSize().*Extent : 0;
}
template <auto Axis>
std::int32_t GetButtonPos(CGameScript& g, std::int32_t id) {
  Button* t = Find<Button>(g, id);
  return t != nullptr ? t->GetPos().*Axis : 0;
}

bool LoadSpriteAction(CGameScript& g, std::int32_t id, std::string file, bool texFlag) {
  return g.LoadSprite(id, file, texFlag);
}
bool LoadDivideSpriteAction(CGameScript& g, std::int32_t id, std::string file, bool texFlag, std::int32_t cols,
                      std::int32_t rows) {
  return g.LoadDivideSprite(id, file, texFlag, cols, rows);
}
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
bool LoadButtonSpriteAction(CGameScript& g, I id, I kind, std::string file, bool texFlag, I cols, I rows, I c0, I r0, I c1,
                      I r1, I c2, I r2, I c3, I r3, I c4, I r4) {
  const int cells[12] = {cols, rows, c0, r0, c1, r1, c2, r2, c3, r3, c4, r4};
  return g.LoadButtonSprite(id, kind, file, texFlag, cells);
}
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
  if (Button* t = Find<Button>(g, id); t != nullptr && t->HasButton()) (t->GetButton()->*Method)();
}
template <auto Method>
bool ButtonAsk(CGameScript& g, I id) {
  Button* t = Find<Button>(g, id);
  return t != nullptr && t->HasButton() && (t->GetButton()->*Method)();
}
bool ButtonIntersect(CGameScript& g, I id, I x, I y) {
  Button* t = Find<Button>(g, id);
  return t != nullptr && t->HasButton() && t->GetButton()->IsIntersect(x, y);
}

bool LoadParticleSpriteAction(CGameScript& g, I id, std::string f0, std::string f1, std::string f2, std::string f3,
                        std::string f4, I angle, I speed, I count) {
  const std::string files[5] = {std::move(f0), std::move(f1), std::move(f2), std::move(f3), std::move(f4)};
  g.LoadParticleSprite(id, files, angle, speed, count);
  return true;
}

// ---- sounds -----------------------------------------------------------------------------------------------------

constexpr int kHundredths = 10;  // a script volume or pan v is the level 10v

bool LoadSoundAction(CGameScript& g, I id, std::string file, I category) { return g.LoadSound(id, file, category); }
void ReleaseSound(CGameScript& g, I id) { g.Release(id + CGameScript::kSoundIdOffset); }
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
float GetCurrentPos(CGameScript& g, I id) {
  Sound* t = Find<Sound>(g, id);
  return t != nullptr ? static_cast<float>(t->GetSound().GetCurrentPos()) : 0.0f;
}
void FadeVolumeSound(CGameScript& g, I id, I volume, I ms) {
  if (Sound* t = Find<Sound>(g, id)) t->FadeVolume(volume * kHundredths, ms);
}
void FadePanSound(CGameScript& g, I id, I pan, I ms) {
  if (Sound* t = Find<Sound>(g, id)) t->GetSound().FadePan(pan * kHundredths, ms);
}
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
template <auto Method, int Divisor>
I SoundGet(CGameScript& g, I id) {
  Sound* t = Find<Sound>(g, id);
  return t != nullptr ? (t->GetSound().*Method)() / Divisor : 0;
}

// ---- input ------------------------------------------------------------------------------------------------------

struct KeyName {
  const char* name;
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
  const char* first;
  int count;
  bool numbered;  // "VK_F1".."VK_F24" count in decimal; "VK_A".."VK_Z" step the last letter
};
constexpr KeyRun kKeyRuns[] = {{"VK_0", 10, false}, {"VK_A", 26, false}, {"VK_NUMPAD0", 10, true},
                               {"VK_F1", 24, true}};

struct KeyEntry {
  std::string name;
  int code;
};

const std::vector<KeyEntry>& KeyTable() {
  static const std::vector<KeyEntry> table = [] {
    std::vector<KeyEntry> out;
    for (const KeyName& key : kKeyNames) {
      const auto run = std::find_if(std::begin(kKeyRuns), std::end(kKeyRuns),
                                    [&](const KeyRun& r) { return std::strcmp(r.first, key.name) == 0; });
      if (run == std::end(kKeyRuns)) {
        out.push_back({key.name, key.code});
        continue;
      }
      std::string stem(key.name);
      const char last = stem.back();
      stem.pop_back();
      for (int i = 0; i < run->count; ++i) {
        std::string name = run->numbered ? stem + std::to_string(last - '0' + i) : stem + static_cast<char>(last + i);
        out.push_back({std::move(name), key.code + i});
      }
    }
    return out;
  }();
  return table;
}

constexpr KeyName kGameKeys[] = {{"GK_OK", 0}, {"GK_NO", 1}, {"GK_SKIP", 4}, {"GK_PAGEUP", 2}, {"GK_PAGEDOWN", 3}};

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
  if (device == nullptr) return false;
  switch (mode) {
    case 0: return device->IsPress(code);
    case 1: return device->IsPushDown(code);
    case 2: return device->IsPushUp(code);
    default: return false;
  }
}
bool IsPushKey(CGameScript& g, std::string key, I mode) { return Query(g.GetKeyboard(), KeyCode(key), mode); }
template <int Code>
bool IsPushMouseButton(CGameScript& g, I mode) {
  return Query(g.GetMouse(), Code, mode);
}
bool IsPushGameKey(CGameScript& g, std::string key, I mode) { return Query(g.GetVirtualKey(), GameKey(key), mode); }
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
  return static_cast<I>(CGameScript::GetRandomGenerator().GetRandom(static_cast<std::uint32_t>(n)));
}
float GetSin(CGameScript&, I a) { return Base::Math::CSinTable::Sin(a); }
float GetCos(CGameScript&, I a) { return Base::Math::CSinTable::Cos(a); }

bool CreateCounter(CGameScript& g, I id, I kind) {
  Base::Math::ICounter* counter = nullptr;
  switch (kind) {
    case 0: counter = new Base::Math::CLinearCounter(); break;
    case 1: counter = new Base::Math::CQuadraticCounter(); break;
    case 2: counter = new Base::Math::CLogCounter(); break;
    case 3: counter = new Base::Math::CSinCounter(); break;
    default: return false;
  }
  g.AddCounter(id, counter);
  return true;
}
void ReleaseCounter(CGameScript& g, I id) { g.RemoveCounter(id); }
// Steps count the values from start to end inclusive; the counter counts the moves between them.
void SetCounter(CGameScript& g, I id, I start, I end, I steps) {
  Base::Math::ICounter* counter = g.FindCounter(id);
  if (counter == nullptr) return;
  if (steps > 1) --steps;
  if (steps < -1) ++steps;
  counter->Set(start, end, steps);
}
I GetCounterValue(CGameScript& g, I id, I step) {
  Base::Math::ICounter* counter = g.FindCounter(id);
  if (counter == nullptr) return 0;
  counter->SetStep(step);
  return counter->GetValue();
}

}  // namespace

// ---- the bound natives ------------------------------------------------------------------------------------------

bool CGameScript::_CheckArgument(CSquirrel* squirrel, int i, SQObjectType type, const char* kind) {
  HSQUIRRELVM v = squirrel->GetVM();
  if (i + 2 <= sq_gettop(v) && sq_gettype(v, i + 2) == type) return true;
  SQStackInfos native{}, caller{};
  sq_stackinfos(v, 0, &native);
  const bool known = SQ_SUCCEEDED(sq_stackinfos(v, 1, &caller)) && caller.source != nullptr;
  const std::string where = known ? std::string(caller.source) + ":" + std::to_string(caller.line) : "?";
  const char* name = native.funcname != nullptr ? native.funcname : "?";
  if (m_ReportedArguments.insert(std::string(name) + " " + where + " #" + std::to_string(i)).second) {
    DebugPrintAlways("%s: 引数%dは%sではありません (%s)", name, i + 1, kind, where.c_str());
  }
  return false;
}

template <auto Action>
int CGameScript::_Native(CSquirrel* squirrel) {
  return CallNative<Action>(*this, squirrel, [&](int i, SQObjectType type, const char* kind) {
    return _CheckArgument(squirrel, i, type, kind);
  });
}

int CGameScript::_SuspendNative(CSquirrel* squirrel) {
  if (squirrel->IsSuspended()) return 0;
  return static_cast<int>(sq_suspendvm(squirrel->GetVM()));
}

int CGameScript::_MessageBoxNative(CSquirrel* squirrel) {
  const std::string text = _CheckArgument(squirrel, 0, OT_STRING, "string") ? squirrel->GetString(0) : "";
  const std::string caption = _CheckArgument(squirrel, 1, OT_STRING, "string") ? squirrel->GetString(1) : "";
  const int kind = _CheckArgument(squirrel, 2, OT_INTEGER, "integer") ? squirrel->GetInt(2) : 0;
  const int icon = _CheckArgument(squirrel, 3, OT_INTEGER, "integer") ? squirrel->GetInt(3) : 0;
  if (kind != 0 && kind != 1) {
    squirrel->PushBool(false);  // no box; a value all the same, so the script never reads a stale one
    return 1;
  }
  UINT type = kind == 0 ? MB_OK : MB_YESNO;
  if (icon == 1) type |= MB_ICONINFORMATION;
  if (icon == 2) type |= MB_ICONERROR;
  const int answer = MessageBoxA(Base::AppFrame::GetCurrentHwnd(), text.c_str(), caption.c_str(), type);
  squirrel->PushBool(kind == 0 || answer == IDYES);
  return 1;
}

Base::Math::CRandom& CGameScript::GetRandomGenerator() {
  static Base::Math::CRandom generator = [] {
    Base::Math::CRandom seeded;
    seeded.SetSeed(timeGetTime());
    return seeded;
  }();
  return generator;
}

void CGameScript::RegisterFunctions() {
  using Native = int (CGameScript::*)(CSquirrel*);
  struct Binding {
    const char* name;
    Native native;
  };
  using T = Transform;
  using B = GameBase::IButton;
  using SX = Base::Sound::CSoundEx;
  // clang-format off
  static const Binding kBindings[] = {
      {"Suspend", &CGameScript::_SuspendNative},
      {"MessageBox", &CGameScript::_MessageBoxNative},
      // sprites
      {"LoadSprite", &CGameScript::_Native<&LoadSpriteAction>},
      {"ReleaseSprite", &CGameScript::_Native<&ReleaseId>},
      {"IsEnableSprite", &CGameScript::_Native<&IsEnable<Sprite>>},
      {"SetSpriteLinear", &CGameScript::_Native<&SetLinear<Sprite>>},
      {"SetSpritePos", &CGameScript::_Native<&SetPos<Sprite>>},
      {"SetSpriteBright", &CGameScript::_Native<&SetBright<Sprite>>},
      {"SetSpriteScale", &CGameScript::_Native<&SetScale<Sprite>>},
      {"SetSpriteRotate", &CGameScript::_Native<&SetRotate<Sprite>>},
      {"IsSpriteLinear", &CGameScript::_Native<&IsLinear<Sprite>>},
      {"GetSpriteWidth", &CGameScript::_Native<&GetSize<Sprite, &SIZE::cx>>},
      {"GetSpriteHeight", &CGameScript::_Native<&GetSize<Sprite, &SIZE::cy>>},
      {"GetSpritePosX", &CGameScript::_Native<&GetField<Sprite, &T::x>>},
      {"GetSpritePosY", &CGameScript::_Native<&GetField<Sprite, &T::y>>},
      {"GetSpriteBright", &CGameScript::_Native<&GetField<Sprite, &T::alpha>>},
      {"GetSpriteScaleX", &CGameScript::_Native<&GetField<Sprite, &T::scaleX>>},
      {"GetSpriteScaleY", &CGameScript::_Native<&GetField<Sprite, &T::scaleY>>},
      {"GetSpriteScaleCenterX", &CGameScript::_Native<&GetField<Sprite, &T::scaleCenterX>>},
      {"GetSpriteScaleCenterY", &CGameScript::_Native<&GetField<Sprite, &T::scaleCenterY>>},
      {"GetSpriteRotateX", &CGameScript::_Native<&GetField<Sprite, &T::rotateX>>},
      {"GetSpriteRotateY", &CGameScript::_Native<&GetField<Sprite, &T::rotateY>>},
      {"GetSpriteRotateZ", &CGameScript::_Native<&GetField<Sprite, &T::rotateZ>>},
      {"GetSpriteRotateCenterX", &CGameScript::_Native<&GetField<Sprite, &T::rotateCenterX>>},
      {"GetSpriteRotateCenterY", &CGameScript::_Native<&GetField<Sprite, &T::rotateCenterY>>},
      // divided sprites
      {"LoadDivideSprite", &CGameScript::_Native<&LoadDivideSpriteAction>},
      {"ReleaseDivideSprite", &CGameScript::_Native<&ReleaseId>},
      {"IsEnableDivideSprite", &CGameScript::_Native<&IsEnable<Divide>>},
      {"SetDivideSpriteNum", &CGameScript::_Native<&SetDivideNum>},
      {"SetDivideSpriteLinear", &CGameScript::_Native<&SetLinear<Divide>>},
      {"SetDivideSpritePos", &CGameScript::_Native<&SetPos<Divide>>},
      {"SetDivideSpriteBright", &CGameScript::_Native<&SetBright<Divide>>},
      {"SetDivideSpriteScale", &CGameScript::_Native<&SetScale<Divide>>},
      {"SetDivideSpriteRotate", &CGameScript::_Native<&SetRotate<Divide>>},
      {"GetDivideSpriteNumX", &CGameScript::_Native<&GetDivideNum<&Divide::m_CellCol>>},
      {"GetDivideSpriteNumY", &CGameScript::_Native<&GetDivideNum<&Divide::m_CellRow>>},
      {"IsDivideSpriteLinear", &CGameScript::_Native<&IsLinear<Divide>>},
      {"GetDivideSpriteWidth", &CGameScript::_Native<&GetSize<Divide, &SIZE::cx>>},
      {"GetDivideSpriteHeight", &CGameScript::_Native<&GetSize<Divide, &SIZE::cy>>},
      {"GetDivideSpritePosX", &CGameScript::_Native<&GetField<Divide, &T::x>>},
      {"GetDivideSpritePosY", &CGameScript::_Native<&GetField<Divide, &T::y>>},
      {"GetDivideSpriteBright", &CGameScript::_Native<&GetField<Divide, &T::alpha>>},
      {"GetDivideSpriteScaleX", &CGameScript::_Native<&GetField<Divide, &T::scaleX>>},
      {"GetDivideSpriteScaleY", &CGameScript::_Native<&GetField<Divide, &T::scaleY>>},
      {"GetDivideSpriteScaleCenterX", &CGameScript::_Native<&GetField<Divide, &T::scaleCenterX>>},
      {"GetDivideSpriteScaleCenterY", &CGameScript::_Native<&GetField<Divide, &T::scaleCenterY>>},
      {"GetDivideSpriteRotateX", &CGameScript::_Native<&GetField<Divide, &T::rotateX>>},
      {"GetDivideSpriteRotateY", &CGameScript::_Native<&GetField<Divide, &T::rotateY>>},
      {"GetDivideSpriteRotateZ", &CGameScript::_Native<&GetField<Divide, &T::rotateZ>>},
      {"GetDivideSpriteRotateCenterX", &CGameScript::_Native<&GetField<Divide, &T::rotateCenterX>>},
      {"GetDivideSpriteRotateCenterY", &CGameScript::_Native<&GetField<Divide, &T::rotateCenterY>>},
      // buttons
      {"LoadButtonSprite", &CGameScript::_Native<&LoadButtonSpriteAction>},
      {"ReleaseButtonSprite", &CGameScript::_Native<&ReleaseId>},
      {"IsEnableButtonSprite", &CGameScript::_Native<&IsEnable<Button>>},
      {"SetButtonSpriteEnableIntersect", &CGameScript::_Native<&SetButtonIntersect>},
      {"GetButtonSpriteEnableIntersect", &CGameScript::_Native<&GetButtonIntersect>},
      {"SetButtonSpriteEnableIntersectModeAlpha", &CGameScript::_Native<&SetButtonIntersect>},
      {"PushDownButtonSprite", &CGameScript::_Native<&ButtonDo<&B::PushDown>>},
      {"PushUpButtonSprite", &CGameScript::_Native<&ButtonDo<&B::PushUp>>},
      {"DisableButtonSprite", &CGameScript::_Native<&ButtonDo<&B::Disable>>},
      {"IsIntersectButtonSprite", &CGameScript::_Native<&ButtonIntersect>},
      {"IsIntersectMouseButtonSprite", &CGameScript::_Native<&ButtonAsk<&B::IsIntersectMouse>>},
      {"IsIntersectMouseButtonSpriteFirst", &CGameScript::_Native<&ButtonAsk<&B::IsIntersectMouseFirst>>},
      {"IsPushButtonSprite", &CGameScript::_Native<&ButtonAsk<&B::IsPush>>},
      {"IsPushDownButtonSprite", &CGameScript::_Native<&ButtonAsk<&B::IsPushDown>>},
      {"IsPushUpButtonSprite", &CGameScript::_Native<&ButtonAsk<&B::IsPushUp>>},
      {"IsDisableButtonSprite", &CGameScript::_Native<&ButtonAsk<&B::IsDisable>>},
      {"SetButtonSpritePos", &CGameScript::_Native<&SetPos<Button>>},
      {"SetButtonSpriteBright", &CGameScript::_Native<&SetBright<Button>>},
      {"SetButtonSpriteScale", &CGameScript::_Native<&SetScale<Button>>},
      {"SetButtonSpriteRotate", &CGameScript::_Native<&SetRotate<Button>>},
      {"GetButtonSpriteWidth", &CGameScript::_Native<&GetSize<Button, &SIZE::cx>>},
      {"GetButtonSpriteHeight", &CGameScript::_Native<&GetSize<Button, &SIZE::cy>>},
      {"GetButtonSpritePosX", &CGameScript::_Native<&GetButtonPos<&POINT::x>>},
      {"GetButtonSpritePosY", &CGameScript::_Native<&GetButtonPos<&POINT::y>>},
      {"GetButtonSpriteBright", &CGameScript::_Native<&GetField<Button, &T::alpha>>},
      {"GetButtonSpriteScaleX", &CGameScript::_Native<&GetField<Button, &T::scaleX>>},
      {"GetButtonSpriteScaleY", &CGameScript::_Native<&GetField<Button, &T::scaleY>>},
      {"GetButtonSpriteScaleCenterX", &CGameScript::_Native<&GetField<Button, &T::scaleCenterX>>},
      {"GetButtonSpriteScaleCenterY", &CGameScript::_Native<&GetField<Button, &T::scaleCenterY>>},
      {"GetButtonSpriteRotateX", &CGameScript::_Native<&GetField<Button, &T::rotateX>>},
      {"GetButtonSpriteRotateY", &CGameScript::_Native<&GetField<Button, &T::rotateY>>},
      {"GetButtonSpriteRotateZ", &CGameScript::_Native<&GetField<Button, &T::rotateZ>>},
      {"GetButtonSpriteRotateCenterX", &CGameScript::_Native<&GetField<Button, &T::rotateCenterX>>},
      {"GetButtonSpriteRotateCenterY", &CGameScript::_Native<&GetField<Button, &T::rotateCenterY>>},
      // particles (the bright setter is bound twice; the second binding replaces the first)
      {"LoadParticleSprite", &CGameScript::_Native<&LoadParticleSpriteAction>},
      {"ReleaseParticleSprite", &CGameScript::_Native<&ReleaseId>},
      {"IsEnableParticleSprite", &CGameScript::_Native<&IsEnable<Particle>>},
      {"SetParticleSpriteBright", &CGameScript::_Native<&SetBright<Particle>>},
      {"SetParticleSpriteBright", &CGameScript::_Native<&SetBright<Particle>>},
      // sounds
      {"LoadSound", &CGameScript::_Native<&LoadSoundAction>},
      {"ReleaseSound", &CGameScript::_Native<&ReleaseSound>},
      {"PlaySound", &CGameScript::_Native<&PlaySound>},
      {"StopSound", &CGameScript::_Native<&SoundDo<&SX::Stop>>},
      {"PauseSound", &CGameScript::_Native<&SoundDo<&SX::Pause>>},
      {"ReplaySound", &CGameScript::_Native<&SoundDo<&SX::Replay>>},
      {"FadeInSound", &CGameScript::_Native<&FadeInSound>},
      {"FadeOutSound", &CGameScript::_Native<&FadeOutSound>},
      {"FadeVolumeSound", &CGameScript::_Native<&FadeVolumeSound>},
      {"FadePanSound", &CGameScript::_Native<&FadePanSound>},
      {"SetCurrentPosSound", &CGameScript::_Native<&SetCurrentPos>},
      {"GetCurrentPosSound", &CGameScript::_Native<&GetCurrentPos>},
      {"SetVolumeSound", &CGameScript::_Native<&SetVolumeSound>},
      {"GetVolumeSound", &CGameScript::_Native<&SoundGet<&SX::GetVolumeLevel, kHundredths>>},
      {"SetPanSound", &CGameScript::_Native<&SetPanSound>},
      {"GetPanSound", &CGameScript::_Native<&SoundGet<&SX::GetPanLevel, kHundredths>>},
      {"SetFrequencySound", &CGameScript::_Native<&SetFrequencySound>},
      {"GetFrequencySound", &CGameScript::_Native<&SoundGet<&SX::GetFrequency, 1>>},
      {"IsPlaySound", &CGameScript::_Native<&SoundDo<&SX::IsPlay>>},
      {"IsPauseSound", &CGameScript::_Native<&SoundDo<&SX::IsPause>>},
      {"IsLoopSound", &CGameScript::_Native<&SoundDo<&SX::IsLoop>>},
      // input
      {"IsPushKey", &CGameScript::_Native<&IsPushKey>},
      {"IsPushLButton", &CGameScript::_Native<&IsPushMouseButton<1>>},
      {"IsPushRButton", &CGameScript::_Native<&IsPushMouseButton<2>>},
      {"IsPushMButton", &CGameScript::_Native<&IsPushMouseButton<4>>},
      {"GetMousePosX", &CGameScript::_Native<&GetMousePos<true>>},
      {"GetMousePosY", &CGameScript::_Native<&GetMousePos<false>>},
      {"IsPushGameKey", &CGameScript::_Native<&IsPushGameKey>},
      {"SetGuardMouse", &CGameScript::_Native<&SetGuardMouse>},
      {"IsGuardMouse", &CGameScript::_Native<&IsGuardMouse>},
      // numbers
      {"GetRandom", &CGameScript::_Native<&GetRandom>},
      {"GetSin", &CGameScript::_Native<&GetSin>},
      {"GetCos", &CGameScript::_Native<&GetCos>},
      // counters
      {"CreateCounter", &CGameScript::_Native<&CreateCounter>},
      {"ReleaseCounter", &CGameScript::_Native<&ReleaseCounter>},
      {"SetCounter", &CGameScript::_Native<&SetCounter>},
      {"GetCounterValue", &CGameScript::_Native<&GetCounterValue>},
  };
  // clang-format on
  static_assert(std::size(kBindings) == kNativeCount);
  for (const Binding& binding : kBindings) {
    GameBase::RegisterSqMemberFunc<CGameScript>(binding.name, binding.native, this, &m_Squirrel);
  }
}

}  // namespace VaduZiriZOV4er::GameFrameWithScript

