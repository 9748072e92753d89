// CTaskControl: the plain container of tasks. It keeps each task under an integer id, updates the live ones
// from the largest id down and draws them from the smallest id up (a larger id lies over a smaller one),
// counts suspensions, carries per-entry flags that stop updating and drawing, and disposes of the tasks it
// owns when they leave. It is itself a task, so containers nest.
//
// Tasks may call back into the container from any of their operations (add, remove, suspend, re-key,
// themselves included). The container never unlinks or reorders an entry while it walks its lists: every walk
// and every section that calls into tasks raises the walk depth; while it is above 0 new entries wait in the
// pending list and a removed entry is only marked (Finalize is called at once) and freed by the next
// _ApplyPending at depth 0. Only the game thread calls a container; the walk depth is a re-entrancy counter,
// not a lock, and the container takes no lock.
#pragma once

#include <cstdint>
#include <list>
#include <utility>
#include <vector>

#include "gamebase/task/task.h"

namespace VaduZiriZOV4er::GameBase {

class CTaskControl : public CTaskBase {
 public:
  CTaskControl() = default;
  CTaskControl(const CTaskControl&) = delete;
  CTaskControl& operator=(const CTaskControl&) = delete;

  void Update() override;
  void Draw() override;
  void OnResetDevice() override;
  void Suspend() override;
  void Resume() override;
  void DrawCapture() override;
  // Removes every entry as RemoveAll does.
  ~CTaskControl() override;

  virtual void RemoveAll();
  // The factory's Create(kind) makes the task; the entry is owned and goes back to the factory's Destroy.
  // Refused (false, nothing called) for an id a live entry has, a null factory or a null task from it.
  virtual bool AddTaskByFactory(int kind, int id, ITaskFactory* factory);
  // Refused (false, nothing called, the task stays the caller's) for a null task or an id a live entry has.
  // An owned task is deleted when its entry is freed.
  virtual bool AddTask(ITask* task, int id, bool owned);
  virtual void RemoveTask(ITask* task);
  virtual void RemoveTaskById(int id);
  virtual void RemoveAllTask();
  virtual bool IsExist(ITask* task);
  virtual bool IsExistById(int id);
  virtual ITask* GetTaskById(int id);
  virtual bool ChangeId(ITask* task, int newId);
  // False when a live entry has newId (newId == id included) or none has id. A change made during a walk takes
  // its place in the order at the next _ApplyPending.
  virtual bool ChangeIdById(int id, int newId);
  // 0 when no live entry holds the task.
  virtual int GetId(ITask* task);
  virtual bool SuspendTask(ITask* task);
  virtual bool SuspendTaskById(int id);
  virtual bool SuspendAllTask();
  virtual bool ResumeTask(ITask* task);
  // False when there is no such entry or it is not suspended.
  virtual bool ResumeTaskById(int id);
  virtual bool ResumeAllTask();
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
  // The id of the index-th live entry (active list in its order, then the pending list); kNoTaskId when the
  // index is out of range.
  virtual int GetIdAt(int index);
  virtual bool ReleaseOwnership(ITask* task);
  // The container will no longer dispose of the task.
  virtual bool ReleaseOwnershipById(int id);
  virtual bool IsOwned(ITask* task);
  virtual bool IsOwnedById(int id);

 private:
  // Raises the walk depth for its lifetime.
  class Walk;

  using ActiveList = std::vector<TaskEntry*>;

  // The active entries that may carry the id: its run in the sorted list (the whole list while unsorted).
  std::pair<ActiveList::iterator, ActiveList::iterator> _ActiveRange(int id);
  TaskEntry* _FindById(int id);
  // The first live entry that matches, the active list first, then the pending one.
  template <typename Match>
  TaskEntry* _FirstLive(Match match);
  TaskEntry* _FindByTask(ITask* task);
  void _InsertActive(TaskEntry* entry);
  // Takes the entry out of whichever list holds it.
  void _Unlink(TaskEntry* entry);
  bool _AddEntry(ITask* task, int id, bool owned);
  bool _AddEntryByFactory(ITaskFactory* factory, int kind, int id);
  void _InsertAndInitialize(TaskEntry* entry);
  void _RemoveEntry(TaskEntry* entry);
  void _RemoveAll();
  void _Sort();
  void _ApplyPending();
  // Marks a live entry removed and calls its Finalize; the mark comes first, so a task that removes itself
  // again from its Finalize changes nothing.
  void _Retire(TaskEntry* entry);
  // Hands an owned task to its factory's Destroy or deletes it, then frees the (already unlinked) entry.
  void _Free(TaskEntry* entry);
  template <typename Fn>
  void _ForEachLive(Fn fn);
  template <typename Call>
  void _DrawPass(Call call);
  bool _SuspendEntry(TaskEntry* entry);
  bool _ResumeEntry(TaskEntry* entry);

  ActiveList m_Active;              // live and removed entries, largest id first (searched by id)
  std::list<TaskEntry*> m_Pending;  // added during a walk, in the order of adding
  int32_t m_WalkDepth = 0;
  bool m_Unsorted = false;  // an id changed during a walk: the active list waits for its sort
  int32_t m_RemovedCount = 0;  // retired entries not yet freed (the pending pass looks for them only then)
};

}  // namespace VaduZiriZOV4er::GameBase
