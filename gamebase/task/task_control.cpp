#include "gamebase/task/task_control.h"

#include <algorithm>
#include <cstddef>
#include <iterator>

namespace VaduZiriZOV4er::GameBase {

namespace {

// The order of the active list, largest id first, for binary searches by id.
struct LargerIdFirst {
  bool operator()(const TaskEntry* a, const TaskEntry* b) const { return a->id > b->id; }
  bool operator()(const TaskEntry* a, int id) const { return a->id > id; }
  bool operator()(int id, const TaskEntry* a) const { return id > a->id; }
};

}  // namespace

class CTaskControl::Walk {
 public:
  explicit Walk(int32_t& depth) : m_Depth(depth) { ++m_Depth; }
  ~Walk() { --m_Depth; }
  Walk(const Walk&) = delete;
  Walk& operator=(const Walk&) = delete;

 private:
  int32_t& m_Depth;
};

CTaskControl::~CTaskControl() {
  // Finalize may add tasks (they wait in the pending list); remove until nothing is left.
  do {
    _RemoveAll();
  } while (m_WalkDepth == 0 && (!m_Active.empty() || !m_Pending.empty()));
}

// --- Internal steps ----------------------------------------------------------------------------------------

std::pair<CTaskControl::ActiveList::iterator, CTaskControl::ActiveList::iterator> CTaskControl::_ActiveRange(int id) {
  // An id changed during a walk leaves the list unsorted until the walk is over: then every entry is a candidate.
  if (m_Unsorted) return {m_Active.begin(), m_Active.end()};
  return std::equal_range(m_Active.begin(), m_Active.end(), id, LargerIdFirst{});
}

TaskEntry* CTaskControl::_FindById(int id) {
  const auto [first, last] = _ActiveRange(id);
  for (auto it = first; it != last; ++it) {
    if (!(*it)->removed && (*it)->id == id) return *it;
  }
  for (TaskEntry* entry : m_Pending) {
    if (!entry->removed && entry->id == id) return entry;
  }
  return nullptr;
}

template <typename Match>
TaskEntry* CTaskControl::_FirstLive(Match match) {
  for (TaskEntry* entry : m_Active) {
    if (!entry->removed && match(entry)) return entry;
  }
  for (TaskEntry* entry : m_Pending) {
    if (!entry->removed && match(entry)) return entry;
  }
  return nullptr;
}

TaskEntry* CTaskControl::_FindByTask(ITask* task) {
  return _FirstLive([task](const TaskEntry* entry) { return entry->task == task; });
}

void CTaskControl::_InsertActive(TaskEntry* entry) {
  // Behind the entries whose id is not smaller: equal ids keep the order of adding.
  m_Active.insert(std::upper_bound(m_Active.begin(), m_Active.end(), entry, LargerIdFirst{}), entry);
}

void CTaskControl::_Unlink(TaskEntry* entry) {
  const auto [first, last] = _ActiveRange(entry->id);
  const auto it = std::find(first, last, entry);
  if (it != last) {
    m_Active.erase(it);
  } else {
    m_Pending.remove(entry);
  }
}

template <typename Fn>
void CTaskControl::_ForEachLive(Fn fn) {
  Walk walk(m_WalkDepth);
  // Nothing is unlinked or re-sorted while the depth is raised; entries that the calls add join the pending list
  // behind the ones counted here and are left alone.
  for (TaskEntry* entry : m_Active) {
    if (!entry->removed) fn(entry);
  }
  auto it = m_Pending.begin();
  for (std::size_t n = m_Pending.size(); n > 0; --n, ++it) {
    if (!(*it)->removed) fn(*it);
  }
}

void CTaskControl::_InsertAndInitialize(TaskEntry* entry) {
  if (m_WalkDepth == 0) {
    // In place, behind the entries whose id is not smaller (the list stays sorted, largest id first): no
    // re-sort of the whole list per add.
    if (m_Unsorted) _Sort();
    _InsertActive(entry);
  } else {
    m_Pending.push_back(entry);
  }
  Walk walk(m_WalkDepth);
  entry->task->Initialize();
}

bool CTaskControl::_AddEntry(ITask* task, int id, bool owned) {
  if (task == nullptr || IsExistById(id)) return false;
  _InsertAndInitialize(new TaskEntry{task, nullptr, id, false, false, 0, false, owned, 0});
  return true;
}

bool CTaskControl::_AddEntryByFactory(ITaskFactory* factory, int kind, int id) {
  if (factory == nullptr || IsExistById(id)) return false;
  ITask* task = factory->Create(kind);
  if (task == nullptr) return false;
  _InsertAndInitialize(new TaskEntry{task, factory, id, false, false, 0, false, true, 0});
  return true;
}

void CTaskControl::_Retire(TaskEntry* entry) {
  entry->removed = true;
  ++m_RemovedCount;
  entry->task->Finalize();
}

void CTaskControl::_Free(TaskEntry* entry) {
  --m_RemovedCount;  // every freed entry was retired first
  if (entry->owned) {
    if (entry->factory != nullptr) {
      entry->factory->Destroy(entry->task);
    } else {
      delete entry->task;
    }
  }
  delete entry;
}

void CTaskControl::_RemoveEntry(TaskEntry* entry) {
  if (entry == nullptr) return;
  // Frees only entries that were removed before this call, so the live entry stays valid.
  _ApplyPending();
  if (entry->removed) return;  // a destructor run by _ApplyPending removed it already
  if (m_WalkDepth == 0) {
    Walk walk(m_WalkDepth);
    _Retire(entry);
    // Tasks added by Finalize or by the disposals above may have left entries in the pending list; the entry
    // is in one of the two lists.
    _Unlink(entry);
    _Free(entry);
  } else {
    Walk walk(m_WalkDepth);
    _Retire(entry);
  }
}

void CTaskControl::_RemoveAll() {
  _ApplyPending();
  if (m_WalkDepth == 0) {
    Walk walk(m_WalkDepth);
    // Largest id first, each unlinked before it is freed; the rest stay findable (reversed, so looked up as an
    // unsorted list) by what the Finalize and disposal calls ask.
    std::reverse(m_Active.begin(), m_Active.end());
    m_Unsorted = true;
    while (!m_Active.empty()) {
      TaskEntry* entry = m_Active.back();
      if (!entry->removed) _Retire(entry);
      m_Active.pop_back();
      _Free(entry);
    }
    m_Unsorted = false;
  } else {
    _ForEachLive([this](TaskEntry* entry) { _Retire(entry); });
  }
}

void CTaskControl::_Sort() {
  if (m_WalkDepth != 0) {
    m_Unsorted = true;  // sorted once the walk is over
    return;
  }
  // Stable: entries with equal ids keep their order.
  std::stable_sort(m_Active.begin(), m_Active.end(), LargerIdFirst{});
  m_Unsorted = false;
}

void CTaskControl::_ApplyPending() {
  if (m_WalkDepth != 0) return;
  m_WalkDepth = 1;
  // Unlink every removed entry first (the active list's, then the pending list's), then dispose: a task's
  // destructor or its factory may call back, and what it removes then is freed by a later pass.
  std::vector<TaskEntry*> doomed;
  const auto removed = [](const TaskEntry* e) { return e->removed; };
  if (m_RemovedCount > 0) {
    std::copy_if(m_Active.begin(), m_Active.end(), std::back_inserter(doomed), removed);
    std::erase_if(m_Active, removed);
  }
  // Entries added during a walk take their places behind the equal ids already there, in the order of adding
  // (all at once by one sort when an id change has left the list unsorted anyway).
  for (TaskEntry* entry : m_Pending) {
    if (entry->removed) {
      doomed.push_back(entry);
    } else if (m_Unsorted) {
      m_Active.push_back(entry);
    } else {
      _InsertActive(entry);
    }
  }
  m_Pending.clear();
  for (TaskEntry* entry : doomed) _Free(entry);
  m_WalkDepth = 0;
  if (m_Unsorted) _Sort();
}

bool CTaskControl::_SuspendEntry(TaskEntry* entry) {
  if (entry == nullptr) return false;
  if (++entry->suspendCount == 1) {
    Walk walk(m_WalkDepth);
    entry->task->Suspend();
  }
  return true;
}

bool CTaskControl::_ResumeEntry(TaskEntry* entry) {
  if (entry == nullptr || entry->suspendCount <= 0) return false;
  if (--entry->suspendCount == 0) {
    Walk walk(m_WalkDepth);
    entry->task->Resume();
  }
  return true;
}

// --- Per-frame walks -----------------------------------------------------------------------------------------

void CTaskControl::Update() {
  _ApplyPending();
  {
    Walk walk(m_WalkDepth);
    for (TaskEntry* entry : m_Active) {
      if (!entry->removed && !entry->updateStop && entry->suspendCount == 0) entry->task->Update();
    }
  }
  _ApplyPending();
}

template <typename Call>
void CTaskControl::_DrawPass(Call call) {
  _ApplyPending();
  {
    Walk walk(m_WalkDepth);
    for (auto it = m_Active.rbegin(); it != m_Active.rend(); ++it) {
      TaskEntry* entry = *it;
      if (!entry->removed && !entry->drawStop && entry->suspendCount == 0) call(entry->task);
    }
  }
  _ApplyPending();
}

void CTaskControl::Draw() {
  _DrawPass([](ITask* task) { task->Draw(); });
}

void CTaskControl::DrawCapture() {
  _DrawPass([](ITask* task) { task->DrawCapture(); });
}

void CTaskControl::OnResetDevice() {
  _ForEachLive([](TaskEntry* entry) { entry->task->OnResetDevice(); });
  _ApplyPending();
}

void CTaskControl::Suspend() { SuspendAllTask(); }
void CTaskControl::Resume() { ResumeAllTask(); }

// --- Adding and removing -------------------------------------------------------------------------------------

void CTaskControl::RemoveAll() { _RemoveAll(); }
void CTaskControl::RemoveAllTask() { _RemoveAll(); }

bool CTaskControl::AddTaskByFactory(int kind, int id, ITaskFactory* factory) {
  return _AddEntryByFactory(factory, kind, id);
}

bool CTaskControl::AddTask(ITask* task, int id, bool owned) { return _AddEntry(task, id, owned); }
void CTaskControl::RemoveTask(ITask* task) { _RemoveEntry(_FindByTask(task)); }
void CTaskControl::RemoveTaskById(int id) { _RemoveEntry(_FindById(id)); }

// --- Lookups and ids ------------------------------------------------------------------------------------------

bool CTaskControl::IsExist(ITask* task) { return _FindByTask(task) != nullptr; }
bool CTaskControl::IsExistById(int id) { return _FindById(id) != nullptr; }

ITask* CTaskControl::GetTaskById(int id) {
  TaskEntry* entry = _FindById(id);
  return entry != nullptr ? entry->task : nullptr;
}

bool CTaskControl::ChangeId(ITask* task, int newId) {
  TaskEntry* entry = _FindByTask(task);
  return entry != nullptr && ChangeIdById(entry->id, newId);
}

bool CTaskControl::ChangeIdById(int id, int newId) {
  if (IsExistById(newId)) return false;
  TaskEntry* entry = _FindById(id);
  if (entry == nullptr) return false;
  entry->id = newId;
  _Sort();
  return true;
}

int CTaskControl::GetId(ITask* task) {
  TaskEntry* entry = _FindByTask(task);
  return entry != nullptr ? entry->id : 0;
}

bool CTaskControl::IsEmpty() { return GetCount() == 0; }

int CTaskControl::GetCount() {
  int count = 0;
  _FirstLive([&count](const TaskEntry*) { return ++count, false; });
  return count;
}

int CTaskControl::GetIdAt(int index) {
  if (index < 0) return kNoTaskId;
  const TaskEntry* entry = _FirstLive([&index](const TaskEntry*) { return index-- == 0; });
  return entry != nullptr ? entry->id : kNoTaskId;
}

// --- Suspension ---------------------------------------------------------------------------------------------

bool CTaskControl::SuspendTask(ITask* task) { return _SuspendEntry(_FindByTask(task)); }
bool CTaskControl::SuspendTaskById(int id) { return _SuspendEntry(_FindById(id)); }
bool CTaskControl::ResumeTask(ITask* task) { return _ResumeEntry(_FindByTask(task)); }
bool CTaskControl::ResumeTaskById(int id) { return _ResumeEntry(_FindById(id)); }

bool CTaskControl::SuspendAllTask() {
  _ForEachLive([this](TaskEntry* entry) { _SuspendEntry(entry); });
  return true;
}

bool CTaskControl::ResumeAllTask() {
  _ForEachLive([this](TaskEntry* entry) { _ResumeEntry(entry); });
  return true;
}

// --- Flags --------------------------------------------------------------------------------------------------

namespace {

bool SetFlag(TaskEntry* entry, bool TaskEntry::*flag, bool value) {
  if (entry == nullptr) return false;
  entry->*flag = value;
  return true;
}

bool GetFlag(const TaskEntry* entry, bool TaskEntry::*flag) { return entry != nullptr && entry->*flag; }

bool IsSuspended(const TaskEntry* entry) { return entry != nullptr && entry->suspendCount != 0; }

}  // namespace

bool CTaskControl::IsSuspend(ITask* task) { return IsSuspended(_FindByTask(task)); }
bool CTaskControl::IsSuspendById(int id) { return IsSuspended(_FindById(id)); }

bool CTaskControl::SetUpdateStop(ITask* task, bool stop) {
  return SetFlag(_FindByTask(task), &TaskEntry::updateStop, stop);
}
bool CTaskControl::SetUpdateStopById(int id, bool stop) {
  return SetFlag(_FindById(id), &TaskEntry::updateStop, stop);
}
bool CTaskControl::SetUpdateStopAll(bool stop) {
  _ForEachLive([stop](TaskEntry* entry) { entry->updateStop = stop; });
  return true;
}

bool CTaskControl::SetDrawStop(ITask* task, bool stop) { return SetFlag(_FindByTask(task), &TaskEntry::drawStop, stop); }
bool CTaskControl::SetDrawStopById(int id, bool stop) { return SetFlag(_FindById(id), &TaskEntry::drawStop, stop); }
bool CTaskControl::SetDrawStopAll(bool stop) {
  _ForEachLive([stop](TaskEntry* entry) { entry->drawStop = stop; });
  return true;
}

bool CTaskControl::IsUpdateStop(ITask* task) { return GetFlag(_FindByTask(task), &TaskEntry::updateStop); }
bool CTaskControl::IsUpdateStopById(int id) { return GetFlag(_FindById(id), &TaskEntry::updateStop); }
bool CTaskControl::IsDrawStop(ITask* task) { return GetFlag(_FindByTask(task), &TaskEntry::drawStop); }
bool CTaskControl::IsDrawStopById(int id) { return GetFlag(_FindById(id), &TaskEntry::drawStop); }

// --- Ownership ------------------------------------------------------------------------------------------------

bool CTaskControl::ReleaseOwnership(ITask* task) { return SetFlag(_FindByTask(task), &TaskEntry::owned, false); }
bool CTaskControl::ReleaseOwnershipById(int id) { return SetFlag(_FindById(id), &TaskEntry::owned, false); }
bool CTaskControl::IsOwned(ITask* task) { return GetFlag(_FindByTask(task), &TaskEntry::owned); }
bool CTaskControl::IsOwnedById(int id) { return GetFlag(_FindById(id), &TaskEntry::owned); }

}  // namespace VaduZiriZOV4er::GameBase
