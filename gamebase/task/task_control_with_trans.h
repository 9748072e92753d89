// CTaskControlWithTrans: the task container whose set of tasks changes through an animated screen transition.
//
// Changes to the set (adding and removing with transition, suspending, resuming and re-keying after the
// transition) are collected while the current set keeps running. StartTransition then keeps the outgoing set as
// the old set, makes the incoming set live and lets a transition blend the two pictures over a number of frames
// through the transition driver. The container also carries an optional full-screen motion blur.
//
// Entries live in one owning list in creation order; four task sets refer to them (live, old, add-pending,
// remove-pending) and every membership counts in the entry's useCount. An entry that no set refers to any more
// is collected (Finalize, then disposal) at the start or the end of the next Update, Draw or DrawCapture, never
// while a pass runs, so tasks may add and remove tasks (themselves included) from any of their operations.
//
// Order: Update runs the ascending ids; Draw and DrawCapture also run the ascending ids, so that a larger id is
// drawn later and lies over a smaller one, as in CTaskControl.
//
// Look-ups: every entry knows the sets it belongs to and its place in each, and an index by id finds the entries
// of an id, so adding, removing and finding by id take O(log n); where several entries share an id (an
// after-transition id change may make them), the sets are walked in their order as before.
//
// Game thread only; no lock. An owner whose other threads touch the same tasks takes its own lock around its
// calls.
#pragma once

#include <cstdint>
#include <list>
#include <map>
#include <memory>
#include <utility>
#include <vector>

#include "base/math/counter.h"
#include "gamebase/task/default_trans3d_factory.h"
#include "gamebase/task/task.h"
#include "transitions/blur/motion_blur.h"
#include "transitions/driver/transiter3d.h"
#include "transitions/trans3d/trans3d_base.h"

namespace VaduZiriZOV4er::GameBase {

class CTaskControlWithTrans : public ITask {
 public:
  using ITrans3DFactory = Base::Graphics::Graphics3D::ITrans3DFactory;
  using ITransiter3D = Base::Graphics::Graphics3D::ITransiter3D;

  // Transition phases.
  static constexpr int kPhaseNone = -1;
  static constexpr int kPhasePlain = 0;
  static constexpr int kPhaseFadeIn = 1;
  static constexpr int kPhaseHold = 2;
  static constexpr int kPhaseFadeOut = 3;

  // The driver is a CTransiter3D chosen from the calling thread's device.
  CTaskControlWithTrans();
  // Runs its transitions through the given driver (a test's recording driver, for one).
  explicit CTaskControlWithTrans(std::unique_ptr<ITransiter3D> driver);
  CTaskControlWithTrans(const CTaskControlWithTrans&) = delete;
  CTaskControlWithTrans& operator=(const CTaskControlWithTrans&) = delete;

  void Initialize() override;
  void Update() override;
  void Draw() override;
  void OnResetDevice() override;
  void Suspend() override;
  void Resume() override;
  void Finalize() override;
  void DrawCapture() override;
  // RemoveAll, then the driver is released.
  ~CTaskControlWithTrans() override;

  virtual void SetTrans3DFactory(ITrans3DFactory* factory);
  // Stops the blur, ends a running transition and finalises and disposes of every entry now. Called while a
  // pass of this container runs, the entries leave every set and go at the collection that ends the pass.
  virtual void RemoveAll();

  // The add operations: false (nothing created or called) when an existing entry has the id, the task is null
  // or the factory makes none. The WithTrans forms wait in the add-pending set until the next transition.
  virtual bool AddTaskWithTransByFactory(int kind, int id, ITaskFactory* factory);
  virtual bool AddTaskWithTrans(ITask* task, int id, bool owned);
  virtual bool AddTaskByFactory(int kind, int id, ITaskFactory* factory);
  virtual bool AddTask(ITask* task, int id, bool owned);

  // With transition: the entry keeps running until the next StartTransition and is shown in its old scene.
  virtual void RemoveTaskWithTrans(ITask* task);
  virtual void RemoveTaskWithTransById(int id);
  // At once: the entry leaves the live and add-pending sets (a running transition still shows it in the old
  // scene) and is finalised at the next collection.
  virtual void RemoveTask(ITask* task);
  virtual void RemoveTaskById(int id);
  virtual void RemoveAllTaskWithTrans();
  virtual void RemoveAllTask();

  // Queries see only existing entries: live or add-pending, and not removed with transition.
  virtual bool IsExist(ITask* task);
  virtual bool IsExistById(int id);
  virtual ITask* GetTaskById(int id);

  // The change operations apply to every existing entry that matches and return true either way; the id
  // changes after the transition refuse (false, nothing changed) a new id that an existing entry holds or
  // another waiting change gives, and a change whose id a task added meanwhile took is dropped at the end.
  virtual bool ChangeIdAfterTrans(ITask* task, int newId);
  virtual bool ChangeIdAfterTransById(int id, int newId);
  // ChangeId and ChangeIdById refuse (false, nothing changed) a new id that an existing entry holds.
  virtual bool ChangeId(ITask* task, int newId);
  virtual bool ChangeIdById(int id, int newId);
  // kNoTaskId when no existing entry holds the task.
  virtual int GetId(ITask* task);

  virtual bool SuspendTaskAfterTrans(ITask* task);
  virtual bool SuspendTaskAfterTransById(int id);
  virtual bool SuspendAllTaskAfterTrans();
  virtual bool SuspendTask(ITask* task);
  virtual bool SuspendTaskById(int id);
  virtual bool SuspendAllTask();

  virtual bool ResumeTaskAfterTrans(ITask* task);
  virtual bool ResumeTaskAfterTransById(int id);
  virtual bool ResumeAllTaskAfterTrans();
  virtual bool ResumeTask(ITask* task);
  virtual bool ResumeTaskById(int id);
  virtual bool ResumeAllTask();

  // The count with the after-transition changes still to come.
  virtual bool IsSuspend(ITask* task);
  virtual bool IsSuspendById(int id);

  virtual bool SetUpdateStop(ITask* task, bool stop);
  virtual bool SetUpdateStopById(int id, bool stop);
  virtual bool SetUpdateStopAll(bool stop);
  virtual bool SetDrawStop(ITask* task, bool stop);
  virtual bool SetDrawStopById(int id, bool stop);
  virtual bool SetDrawStopAll(bool stop);

  virtual bool IsUpdateStop(ITask* task);
  virtual bool IsUpdateStopById(int id);
  virtual bool IsDrawStop(ITask* task);
  virtual bool IsDrawStopById(int id);

  virtual bool IsEmpty();
  virtual int GetCount();
  // The id of the index-th existing entry, the live set first, or kNoTaskId.
  virtual int GetIdAt(int index);
  // (id, task) of every entry that a set holds, each once, by id: the live set, the outgoing set of a running
  // transition and those waiting to be added or removed (the existing entries leave out the last two kinds).
  std::vector<std::pair<int, ITask*>> GetAllTasks() const;
  // (id, task) of the live set by id, as far as it is drawn (not suspended, drawing not stopped): what Draw shows
  // outside a transition (entries waiting for removal still among them, those waiting to be added not) and in
  // the incoming picture of one.
  std::vector<std::pair<int, ITask*>> GetDrawnTasks() const;

  // Carries out the collected changes through a transition of the kind over the frames (0 counts as 1). False,
  // with the change made without animation, when the driver cannot make the transition.
  virtual bool StartTransition(int kind, int frames);
  virtual void EndTransition();
  virtual bool IsTransition();
  // The fade form: in over fadeIn frames, hold, out over fadeOut frames; -1 skips fading in or out.
  virtual bool StartTransitionFade(int kind, int ignored, int fadeIn, int hold, int fadeOut);

  // Only on devices reporting more than 40 MiB of texture memory; true either way.
  virtual bool StartMotionBlur(int strength);
  // frames <= 0 stops at once; otherwise the strength falls to 0 over that many Updates.
  virtual void EndMotionBlur(int frames);
  virtual void StopMotionBlur();
  virtual bool IsMotionBlur();

  int GetPhase() const { return m_Phase; }

 private:
  using TaskSet = std::list<TaskEntry*>;

  // A change that a transition applies when it ends.
  struct AfterTransChange {
    TaskEntry* entry;
    int suspendDelta;
    bool changeId;
    int newId;
  };
  using ChangeList = std::list<AfterTransChange>;

  // Raises the pass depth for its lifetime: nothing is collected while it is above 0.
  class Busy;

  // The four sets, as indices into an entry's membership record.
  enum SetIndex { kLiveSet, kOldSet, kAddPendingSet, kRemovePendingSet, kSetCount };
  // An entry of this container: the sets it is in, its place in each of them and in the index by id.
  struct Entry : TaskEntry {
    std::uint8_t sets = 0;  // bit i: in set i
    TaskSet::iterator at[kSetCount];
    std::multimap<int, TaskEntry*>::iterator byId;
  };
  static Entry* _Of(const TaskEntry* entry) { return static_cast<Entry*>(const_cast<TaskEntry*>(entry)); }

  int _IndexOf(const TaskSet& set) const;
  void _Join(TaskSet& set, TaskEntry* entry);
  void _Leave(TaskSet& set, TaskSet::iterator it);
  void _ClearSet(TaskSet& set);
  bool _Contains(const TaskSet& set, const TaskEntry* entry) const;
  static void _SortById(TaskSet& set);
  // Gives the entry another id, in the index too.
  void _SetId(TaskEntry* entry, int id);
  // The first entry of the set with the id, in the set's order, or the set's end.
  TaskSet::iterator _FindInSetById(TaskSet& set, int id);
  static AfterTransChange* _FindChange(ChangeList& list, const TaskEntry* entry);

  bool _IsExisting(const TaskEntry* entry) const;
  // Live first, then add-pending, leaving out those removed with transition.
  std::vector<TaskEntry*> _Existing() const;
  template <typename Match>
  std::vector<TaskEntry*> _Matching(Match match) const;
  TaskEntry* _FirstExistingByTask(ITask* task) const;
  TaskEntry* _FirstExistingById(int id) const;

  bool _Add(ITask* task, ITaskFactory* factory, int kind, int id, bool owned, bool withTrans);
  // find(set) gives the entry of the set to remove, or the set's end.
  template <typename Find>
  void _Remove(Find find, bool withTrans);
  void _ChangeAfterTrans(const std::vector<TaskEntry*>& entries, int suspendDelta, bool changeId, int newId);
  // Whether newId is held by an existing entry or given by a waiting change of one.
  bool _IdTakenAfterTrans(int newId);
  void _SuspendEntries(const std::vector<TaskEntry*>& entries);
  void _ResumeEntries(const std::vector<TaskEntry*>& entries);
  int _PendingSuspendCount(TaskEntry* entry);

  void _Collect();
  void _Dispose(TaskEntry* entry);
  // Steps 1-5 of a transition start: the sets switched and the after-transition changes made active.
  void _SwitchSets();
  bool _CreateTransition(int kind);
  void _StepTransition();
  void _DrawTransition();
  template <typename Call>
  void _DrawSet(const TaskSet& set, Call call);
  void _ClearTarget();

  std::unique_ptr<ITrans3DFactory> m_pOwnFactory;  // the default factory, when the build has one; outlives the driver
  std::unique_ptr<ITransiter3D> m_pDriver;

  std::list<TaskEntry*> m_All;  // owning, creation order
  std::multimap<int, TaskEntry*> m_ById;  // every entry of m_All by its id, equal ids in the order they got it
  TaskSet m_Live;
  TaskSet m_Old;
  TaskSet m_AddPending;
  TaskSet m_RemovePending;
  ChangeList m_PendingChanges;  // for the next transition
  ChangeList m_ActiveChanges;   // applied when the running transition ends

  bool m_Transitioning = false;
  int m_Phase = kPhaseNone;
  int m_FadeIn = 0;
  int m_Hold = 0;
  int m_FadeOut = 0;
  Base::Math::CLinearCounter m_Counter;
  Base::Graphics::Graphics3D::CMotionBlur3D m_MotionBlur;
  std::int32_t m_PassDepth = 0;
};

}  // namespace VaduZiriZOV4er::GameBase
