// CGameScript: what a running scene script sees of the game. It holds the script's machine, a task container
// for everything the script creates, five pools that map the script's integer ids to those tasks, the script's
// interpolation counters, and the input devices, settings record and texture pool its owner lends it.
//
// Ids are one space shared by the five pools and the container: sprites, divided sprites, buttons and particle
// fields are held under the script's id, a sound under the id + kSoundIdOffset, so a sound and a picture may
// share a script id. Loading an id that is in use releases its old holder first (whatever its kind); releasing
// takes the task out of the container at once (it is not drawn any more and lookups no longer find it) and
// deletes it at the end of the frame's Update, after every native call of the frame has run.
//
// Each frame (Update): the buttons see the pointer in the order they were loaded, and the first whose rectangle
// holds the pointer keeps it from the later ones (disabled or deaf buttons too); then the suspended script is
// woken up and runs until it suspends again or ends; then the tasks are updated; then released tasks are
// deleted. Everything runs on the game thread.
//
// A script that never yields must not hold the game: every call from the game into the script (its top-level
// code, its entry function, a frame's wake-up) may spend kOperationBudget operations: loop turns and calls, and
// the built-ins' work by the elements and characters they touch (squirrel/squirrel.h). A call over it
// ends as a runtime error with one log line naming the file, the function and the line; the script's objects are
// then released, so its scene shows black and does nothing, as one whose script failed, and the game goes on.
#pragma once

#include <cstdint>
#include <list>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "base/input/input.h"
#include "base/input/virtual_key.h"
#include "base/math/counter.h"
#include "base/math/random.h"
#include "gamebase/script/squirrel_host.h"
#include "gamebase/task/task_control.h"
#include "gamebase/texture/texture_pool.h"
#include "scriptframe/script/script_particle_task.h"
#include "scriptframe/script/script_reference.h"
#include "scriptframe/script/script_sprite_task.h"

namespace VaduZiriZOV4er::GameLibrary {
class CConfigData;
}

namespace VaduZiriZOV4er::GameFrameWithScript {

// The tasks of one kind under their ids, in the order they were added. A released record waits, out of every
// lookup, for the sweep that deletes its task.
template <typename T>
class CGameScript_TaskPool {
 public:
  struct Record {
    std::int32_t id;
    std::unique_ptr<T> task;
    bool released;
  };

  CGameScript_TaskPool() = default;
  CGameScript_TaskPool(const CGameScript_TaskPool&) = delete;
  CGameScript_TaskPool& operator=(const CGameScript_TaskPool&) = delete;
  virtual ~CGameScript_TaskPool() = default;

  // The task of the first live record with the id; null when there is none.
  T* Find(std::int32_t id) const {
    for (const Record& record : m_Records) {
      if (record.id == id && !record.released) return record.task.get();
    }
    return nullptr;
  }
  void Add(std::int32_t id, std::unique_ptr<T> task) { m_Records.push_back(Record{id, std::move(task), false}); }
  void MarkReleased(std::int32_t id) {
    for (Record& record : m_Records) {
      if (record.id == id) record.released = true;
    }
  }
  void MarkAllReleased() {
    for (Record& record : m_Records) record.released = true;
  }
  // Deletes the released records and their tasks.
  void Sweep() {
    m_Records.remove_if([](const Record& record) { return record.released; });
  }
  // fn(id, task) for every live record, in the order they were added.
  template <typename Fn>
  void ForEachLive(Fn fn) const {
    for (const Record& record : m_Records) {
      if (!record.released) fn(record.id, record.task.get());
    }
  }
  // Records held, released ones included.
  std::size_t GetRecordCount() const { return m_Records.size(); }

 private:
  std::list<Record> m_Records;
};

class CGameScript : public GameBase::ITask {
 public:
  static constexpr std::int32_t kSoundIdOffset = 100000;
  static constexpr int kCategoryCount = 3;
  static constexpr int kNativeCount = 127;
  // Far beyond what a scene script does in a frame (the sample and test scripts spend a few thousand at most),
  // and spent by a script that never yields within a fraction of a second.
  static constexpr std::uint64_t kOperationBudget = 20'000'000;
  // The playing field of particles without a settings record.
  static constexpr int kDefaultAreaWidth = 1280;
  static constexpr int kDefaultAreaHeight = 720;

  using SpritePool = CGameScript_TaskPool<CGameScript_SpriteTask>;
  using DivideSpritePool = CGameScript_TaskPool<CGameScript_DivideSpriteTask>;
  using ButtonPool = CGameScript_TaskPool<CGameScript_ButtonSpriteTask>;
  using ParticlePool = CGameScript_TaskPool<CGameScript_ParticleSpriteTask>;
  using SoundPool = CGameScript_TaskPool<CGameScript_SoundTask>;

  CGameScript() = default;
  CGameScript(const CGameScript&) = delete;
  CGameScript& operator=(const CGameScript&) = delete;
  // Closes the machine first (no script code runs any more), then releases every task and counter.
  ~CGameScript() override;

  void Initialize() override {}
  void Update() override;
  void Draw() override { m_Tasks.Draw(); }
  void OnResetDevice() override { m_Tasks.OnResetDevice(); }
  // The lent texture pool gives up its video memory, then the tasks are suspended; Resume the other way round.
  void Suspend() override;
  void Resume() override;
  // The tasks alone, the pool's pictures kept: a scene left for another that shares the pool.
  void SuspendTasks();
  void ResumeTasks();
  void Finalize() override {}
  void DrawCapture() override { Draw(); }

  // What the owner lends; any may be null (no pointer, no settings, no pictures).
  void SetInput(Base::Input::IKeyboard* keyboard, Base::Input::IMouse* mouse, Base::Input::CVirtualKey* keys);
  void SetConfig(GameLibrary::CConfigData* config) { m_pConfig = config; }
  void SetTexturePool(GameBase::CTexturePool* pool) { m_pTexturePool = pool; }
  Base::Input::IKeyboard* GetKeyboard() const { return m_pKeyboard; }
  Base::Input::IMouse* GetMouse() const { return m_pMouse; }
  Base::Input::CVirtualKey* GetVirtualKey() const { return m_pVirtualKey; }
  GameLibrary::CConfigData* GetConfig() const { return m_pConfig; }
  GameBase::CTexturePool* GetTexturePool() const { return m_pTexturePool; }

  GameBase::CSquirrel& GetSquirrel() { return m_Squirrel; }
  GameBase::CTaskControl& GetTaskControl() { return m_Tasks; }
  SpritePool& GetSpritePool() { return m_Sprites; }
  DivideSpritePool& GetDivideSpritePool() { return m_DivideSprites; }
  ButtonPool& GetButtonPool() { return m_Buttons; }
  ParticlePool& GetParticlePool() { return m_Particles; }
  SoundPool& GetSoundPool() { return m_Sounds; }

  template <typename T>
  static T* FindTask(const CGameScript_TaskPool<T>& pool, std::int32_t id) {
    return pool.Find(id);
  }
  // Takes the id's task out of the container and marks its records in all five pools released.
  void Release(std::int32_t id);
  // The tail of a load: the id's old holder released, the task appended and put in the container (not owned).
  template <typename T>
  void AddTask(CGameScript_TaskPool<T>& pool, std::int32_t id, std::unique_ptr<T> task) {
    Release(id);
    T* added = task.get();
    pool.Add(id, std::move(task));
    m_Tasks.AddTask(added, id, false);
  }
  void ReleaseAll();
  // The category's level (0-1000) for every sound of that category, applied at once, and for later loads.
  void SetSoundVolume(int category, int level);
  // The level (0-1000) the settings give sound category 0-2 (music, effects, voices); 1000 for any other.
  static int SettingsLevel(const GameLibrary::CConfigData& config, int category);

  // The loads of the natives: a new task loads its data and takes the id on success; a failed load leaves the
  // id's holder as it was. Sounds take the script's id (held under id + kSoundIdOffset).
  bool LoadSprite(std::int32_t id, const std::string& fileName, bool poolFlag);
  bool LoadDivideSprite(std::int32_t id, const std::string& fileName, bool poolFlag, int cols, int rows);
  // cells: columns, rows, then column and row of the normal, over, pushed, pushed-over and disabled looks.
  bool LoadButtonSprite(std::int32_t id, int kind, const std::string& fileName, bool poolFlag,
                        const int (&cells)[12]);
  bool LoadParticleSprite(std::int32_t id, const std::string (&fileNames)[5], int angle, int speed, int count);
  bool LoadSound(std::int32_t id, const std::string& fileName, int category);

  // Binds the 127 natives of a scene script on the open machine (nothing when none is open). A later binding
  // of a name replaces an earlier one.
  void RegisterFunctions();
  // Sets the operation budget on the open machine and, in place of its runtime-error reporter, one that also
  // tells a call over the budget (install the standard reporters first).
  void WatchOperations();
  // After a call into the script: when it ran over the budget, everything the script made is released; true then.
  bool EndCall();
  bool HasRunOver() const { return m_bRanOver; }
  // What each native takes, gives and does, in binding order (the reference in docs/scene-scripts.md).
  static std::vector<ScriptFunctionDoc> DescribeNatives();
  // The one generator behind "GetRandom" for the whole program, seeded from the millisecond clock when first
  // used; a test may seed it.
  static Base::Math::CRandom& GetRandomGenerator();

  // Counters: owned, in the order of creation. Adding deletes any counter under the id first.
  void AddCounter(std::int32_t id, Base::Math::ICounter* counter);
  Base::Math::ICounter* FindCounter(std::int32_t id) const;
  void RemoveCounter(std::int32_t id);

 private:
  template <typename T, typename LoadFn>
  bool _Load(CGameScript_TaskPool<T>& pool, std::int32_t id, std::unique_ptr<T> task, LoadFn load) {
    if (!load(*task)) return false;
    AddTask(pool, id, std::move(task));
    return true;
  }
  void _FeedButtons();
  // A native made from an action: its arguments read by position, its result pushed (none for void).
  template <auto Action>
  int _Native(GameBase::CSquirrel* squirrel);
  using Binding = ScriptBinding<CGameScript>;
  template <auto Action>
  static consteval Binding _Bind(const char* name, const char* argumentNames, const char* meaning);
  static const Binding (&_Bindings())[kNativeCount];
  int _SuspendNative(GameBase::CSquirrel* squirrel);
  // The runtime-error reporter of WatchOperations (its free variable is the host).
  static SQInteger _ReportError(HSQUIRRELVM v);
  int _MessageBoxNative(GameBase::CSquirrel* squirrel);
  // Whether argument i of the current call has the type; when not, one log line per native and script line.
  bool _CheckArgument(GameBase::CSquirrel* squirrel, int i, SQObjectType type, const char* kind);
  template <typename Fn>
  void _ForEachPool(Fn fn) {
    fn(m_Sprites);
    fn(m_DivideSprites);
    fn(m_Buttons);
    fn(m_Particles);
    fn(m_Sounds);
  }

  // Members in the order of destruction reversed: the pools go first, the container after them and the
  // machine last.
  GameBase::CSquirrel m_Squirrel;
  GameBase::CTaskControl m_Tasks;
  Base::Input::IKeyboard* m_pKeyboard = nullptr;
  Base::Input::IMouse* m_pMouse = nullptr;
  Base::Input::CVirtualKey* m_pVirtualKey = nullptr;
  GameLibrary::CConfigData* m_pConfig = nullptr;
  GameBase::CTexturePool* m_pTexturePool = nullptr;
  SpritePool m_Sprites;
  DivideSpritePool m_DivideSprites;
  ButtonPool m_Buttons;
  ParticlePool m_Particles;
  SoundPool m_Sounds;
  std::vector<std::pair<std::int32_t, std::unique_ptr<Base::Math::ICounter>>> m_Counters;
  std::int32_t m_CategoryVolume[kCategoryCount] = {1000, 1000, 1000};
  std::set<std::string> m_ReportedArguments;  // "native file:line #argument" already logged
  bool m_bRanOver = false;                      // a call ran over the operation budget
  bool m_bReleasedAfterRunOver = false;
};

}  // namespace VaduZiriZOV4er::GameFrameWithScript
