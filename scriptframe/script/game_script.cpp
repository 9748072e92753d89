/*
 * Keeps the sprites, buttons, particles, sounds and counters that a Squirrel script creates by id,
 * and drives them frame by frame. Update feeds the pointer to the buttons, wakes a suspended
 * script, updates the tasks and then sweeps the pools. The Load methods hand a new task and its
 * loading step to _Load. A script that exceeds its operation budget is flagged by the error
 * handler, and EndCall releases its tasks once control is back outside the machine.
 */
#include "scriptframe/script/game_script.h"

#include <algorithm>
#include <cstring>

#include "base/debug/debug_print.h"
#include "squirrel/sqstd/sqstdaux.h"
#include "talk/record/config_data.h"

namespace VaduZiriZOV4er::GameFrameWithScript {

namespace {

// The logical key whose push is a click on a script's button.
constexpr int kClickKey = 0;
// The settings' volume category of each sound category: music, effects, voices.
constexpr int kSettingCategory[CGameScript::kCategoryCount] = {0, 1, 3};
// The machine's message for a call over its operation budget.
constexpr char kOverBudget[] = "operation limit exceeded";

}  // namespace

// The machine closes first, while tasks and counters still exist. The error handler holds a raw
// pointer to this object, so the machine must not outlive it.
CGameScript::~CGameScript() {
  m_Squirrel.Close();
  ReleaseAll();
  m_Counters.clear();
}

// The pointers are kept as given and have to stay valid until replaced. Mouse and keys may be
// null: the buttons then see no pointer or no click.
void CGameScript::SetInput(Base::Input::IKeyboard* keyboard, Base::Input::IMouse* mouse,
                           Base::Input::CVirtualKey* keys) {
  m_pKeyboard = keyboard;
  m_pMouse = mouse;
  m_pVirtualKey = keys;
}

void CGameScript::_FeedButtons() {
  bool click = m_pVirtualKey != nullptr && m_pVirtualKey->IsPushDown(kClickKey);
  std::int32_t x = CGameScript_ButtonSpriteTask::kNowhere, y = CGameScript_ButtonSpriteTask::kNowhere;
  if (m_pMouse != nullptr) m_pMouse->GetPos(&x, &y);
  bool taken = false;
  m_Buttons.ForEachLive([&](std::int32_t, CGameScript_ButtonSpriteTask* button) {
    if (taken) {
      button->UpdateInput(false, CGameScript_ButtonSpriteTask::kNowhere, CGameScript_ButtonSpriteTask::kNowhere);
      return;
    }
    button->UpdateInput(click, x, y);
    const RECT r = button->GetIntersectRect();
    // The first live button under the pointer takes it, clicked or not, and later ones are fed
    // kNowhere. Right and bottom edges lie outside: with left 0 and right 100, x = 99 hits and x =
    // 100 does not.
    taken = x >= r.left && x < r.right && y >= r.top && y < r.bottom;
  });
}

void CGameScript::Update() {
  // Buttons are fed before the script wakes, so it can react to this frame's push. Tasks run after
  // it and so pick up its changes in the same frame.
  _FeedButtons();
  if (m_Squirrel.IsSuspended()) {
    sq_wakeupvm(m_Squirrel.GetVM(), SQTrue, SQTrue, SQTrue);
    EndCall();
  }
  m_Tasks.Update();
  // Sweeping comes last because Release only marks entries in the pools, and the script or a task
  // may have released some during this frame.
  _ForEachPool([](auto& pool) { pool.Sweep(); });
}

// Needs an open machine; without one nothing is set up.
void CGameScript::WatchOperations() {
  HSQUIRRELVM v = m_Squirrel.GetVM();
  if (v == nullptr) return;
  sq_setoperationlimit(v, kOperationBudget);
  sq_pushuserpointer(v, this);
  // The user pointer pushed above becomes the closure's one free variable, which is how the static
  // handler finds its object.
  sq_newclosure(v, &CGameScript::_ReportError, 1);
  sq_setnativeclosurename(v, -1, "printerror");
  sq_seterrorhandler(v);
}

SQInteger CGameScript::_ReportError(HSQUIRRELVM v) {
  SQUserPointer self = nullptr;
  // Squirrel places free variables after the arguments, so the pointer is at the top of the stack.
  sq_getuserpointer(v, sq_gettop(v), &self);
  sqstd_printerror(v);  // the message and the call stack, for the debug window
  const SQChar* message = nullptr;
  // Index 2 holds the error value. Other errors end here, already printed; a value that is not a
  // string fails sq_getstring, so strcmp never sees a null message.
  if (self == nullptr || SQ_FAILED(sq_getstring(v, 2, &message)) || std::strcmp(message, kOverBudget) != 0) return 0;
  // The script's own place: a built-in that ran over (a sort, its comparison's call) is named by its caller.
  SQStackInfos where{};
  bool known = false;
  // Level 0 is this handler itself. Native functions report line -1 and are passed over; if no
  // level qualifies, the message prints "?" and 0.
  for (SQInteger level = 1; SQ_SUCCEEDED(sq_stackinfos(v, level, &where)); ++level) {
    known = where.source != nullptr && where.line >= 0;
    if (known) break;
  }
  DebugPrintAlways("CGameScript: %s:%d の %s が %llu 回の処理を超えても戻らないため、スクリプトを止めました",
                   known ? where.source : "?", known ? static_cast<int>(where.line) : 0,
                   known && where.funcname != nullptr ? where.funcname : "?",
                   static_cast<unsigned long long>(kOperationBudget));
  // Only a flag is set, because the script's call is still on the stack here; the release waits
  // for EndCall.
  static_cast<CGameScript*>(self)->m_bRanOver = true;
  return 0;
}

// Has to run after a call into the machine has returned, as in Update. Both flags stay set, so
// later calls answer true without releasing again.
bool CGameScript::EndCall() {
  if (!m_bRanOver) return false;
  if (!m_bReleasedAfterRunOver) {
    m_bReleasedAfterRunOver = true;
    ReleaseAll();
  }
  return true;
}

void CGameScript::Suspend() {
  if (m_pTexturePool != nullptr) m_pTexturePool->UnloadAll();
  m_Tasks.Suspend();
}

void CGameScript::Resume() {
  // Textures are reloaded before the tasks resume, so the tasks find their pictures in place.
  // SuspendTasks and ResumeTasks leave the textures alone.
  if (m_pTexturePool != nullptr) m_pTexturePool->ReloadAll();
  m_Tasks.Resume();
}

void CGameScript::SuspendTasks() { m_Tasks.Suspend(); }

void CGameScript::ResumeTasks() { m_Tasks.Resume(); }

// The id does not tell the kind of task, so every pool is asked. Sounds are stored under id +
// kSoundIdOffset, and that shifted id is the one to pass for them.
void CGameScript::Release(std::int32_t id) {
  m_Tasks.RemoveTaskById(id);
  _ForEachPool([id](auto& pool) { pool.MarkReleased(id); });
}

void CGameScript::ReleaseAll() {
  m_Tasks.RemoveAll();
  _ForEachPool([](auto& pool) { pool.MarkAllReleased(); });
}

void CGameScript::SetSoundVolume(int category, int level) {
  // Remembered for sounds loaded later. An unknown category is not stored, but live sounds
  // carrying the same number still get the level.
  if (category >= 0 && category < kCategoryCount) m_CategoryVolume[category] = level;
  m_Sounds.ForEachLive([category, level](std::int32_t, CGameScript_SoundTask* sound) {
    if (sound->GetCategory() != category) return;
    sound->SetCategoryVolume(level);
    // Setting the unchanged volume again makes the sound apply the new category level.
    sound->SetVolume(sound->GetVolume());
  });
}

int CGameScript::SettingsLevel(const GameLibrary::CConfigData& config, int category) {
  if (category < 0 || category >= kCategoryCount) return 1000;
  // A setting of 75 becomes level 750, and the 1000 returned for an unknown category equals a
  // setting of 100. Script category 2 reads settings category 3.
  return config.GetSetting(GameLibrary::Setting::CategoryVolume(kSettingCategory[category])) * 10;
}

bool CGameScript::LoadSprite(std::int32_t id, const std::string& fileName, bool poolFlag) {
  // The loading step captures the arguments by reference, so _Load has to run it before returning.
  // The same holds for the loaders below.
  return _Load(m_Sprites, id, std::make_unique<CGameScript_SpriteTask>(m_pTexturePool),
               [&](CGameScript_SpriteTask& task) { return task.Load(fileName, poolFlag); });
}

bool CGameScript::LoadDivideSprite(std::int32_t id, const std::string& fileName, bool poolFlag, int cols, int rows) {
  return _Load(m_DivideSprites, id, std::make_unique<CGameScript_DivideSpriteTask>(m_pTexturePool),
               [&](CGameScript_DivideSpriteTask& task) { return task.Load(fileName, poolFlag, cols, rows); });
}

bool CGameScript::LoadButtonSprite(std::int32_t id, int kind, const std::string& fileName, bool poolFlag,
                                   const int (&c)[12]) {
  return _Load(m_Buttons, id, std::make_unique<CGameScript_ButtonSpriteTask>(m_pTexturePool),
               [&](CGameScript_ButtonSpriteTask& task) {
                 return task.Load(kind, fileName, poolFlag, c[0], c[1], c[2], c[3], c[4], c[5], c[6], c[7], c[8],
                                  c[9], c[10], c[11]);
               });
}

bool CGameScript::LoadParticleSprite(std::int32_t id, const std::string (&fileNames)[5], int angle, int speed,
                                     int count) {
  int width = kDefaultAreaWidth, height = kDefaultAreaHeight;
  // Both sizes must be positive, or both defaults are used; a configured width is never paired
  // with a default height.
  if (m_pConfig != nullptr && m_pConfig->GetScreenWidth() > 0 && m_pConfig->GetScreenHeight() > 0) {
    width = m_pConfig->GetScreenWidth();
    height = m_pConfig->GetScreenHeight();
  }
  return _Load(m_Particles, id, std::make_unique<CGameScript_ParticleSpriteTask>(m_pTexturePool, width, height),
               [&](CGameScript_ParticleSpriteTask& task) { return task.Load(fileNames, angle, speed, count); });
}

bool CGameScript::LoadSound(std::int32_t id, const std::string& fileName, int category) {
  // The offset lets a sound and a sprite share a script id without colliding.
  return _Load(m_Sounds, id + kSoundIdOffset, std::make_unique<CGameScript_SoundTask>(),
               [&](CGameScript_SoundTask& task) {
                 task.SetCategory(category);
                 if (category >= 0 && category < kCategoryCount) {
                   // The player's volume from the first frame on, not only after the next settings change.
                   if (m_pConfig != nullptr) m_CategoryVolume[category] = SettingsLevel(*m_pConfig, category);
                   task.SetCategoryVolume(m_CategoryVolume[category]);
                 }
                 const bool loaded = task.Load(fileName);
                 // The volume is applied again after loading, and the load result is kept aside so
                 // that it is still what gets returned.
                 task.SetVolume(task.GetVolume());
                 return loaded;
               });
}

// Takes ownership, so counter must come from new. An older counter under this id is deleted first:
// pointers to it from FindCounter go stale, and passing that same counter again would store a
// deleted object.
void CGameScript::AddCounter(std::int32_t id, Base::Math::ICounter* counter) {
  RemoveCounter(id);
  m_Counters.emplace_back(id, std::unique_ptr<Base::Math::ICounter>(counter));
}

// Returns null for an unknown id. The counter stays owned by the list, so the caller must not
// delete it.
Base::Math::ICounter* CGameScript::FindCounter(std::int32_t id) const {
  const auto found =
      std::find_if(m_Counters.begin(), m_Counters.end(), [id](const auto& entry) { return entry.first == id; });
  return found != m_Counters.end() ? found->second.get() : nullptr;
}

// Erasing the entry deletes the counter; an unknown id changes nothing. One erase is enough
// because AddCounter keeps ids unique.
void CGameScript::RemoveCounter(std::int32_t id) {
  const auto found =
      std::find_if(m_Counters.begin(), m_Counters.end(), [id](const auto& entry) { return entry.first == id; });
  if (found != m_Counters.end()) m_Counters.erase(found);
}

}  // namespace VaduZiriZOV4er::GameFrameWithScript
