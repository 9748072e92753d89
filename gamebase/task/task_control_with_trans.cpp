/*
 * Holds tasks in four sets (live, outgoing, waiting to be added, waiting to be removed) and swaps
 * the live set for the next one under an animated scene transition. Each entry is listed in m_All
 * and counts the sets that hold it; removal only takes it out of sets, and _Collect finalizes and
 * frees the uncounted ones once no pass is running. The calls with "Trans" in their name record
 * their work: StartTransition or StartTransitionFade switches the sets, Update steps the counter,
 * Draw renders the old and new scenes through the driver, and EndTransition applies the recorded
 * id and suspension changes. Calls into tasks run under a raised m_PassDepth, so tasks may call
 * back into the container.
 */
#include "gamebase/task/task_control_with_trans.h"

#include <algorithm>
#include <utility>

#include "graphics3d/device/d3d_device.h"

namespace VaduZiriZOV4er::GameBase {

namespace G3D = Base::Graphics::Graphics3D;

namespace {

// The clear colour as alpha, red, green, blue: alpha 0xFF and the three colours 0.
constexpr std::uint32_t kOpaqueBlack = 0xFF000000u;
// End value of the plain transition's counter, which runs 0 to 1024, while the fade's runs between
// 0 and 255. The counter's value goes to the driver's Draw, so the kind of transition decides the
// range the driver receives.
constexpr int kPlainEnd = 1024;
constexpr int kFadeFull = 255;

// Orders by ascending id, so in a sorted set the smallest id is updated and drawn first and a
// larger id is drawn over it.
bool ById(const TaskEntry* a, const TaskEntry* b) { return a->id < b->id; }

}  // namespace

// Raises the given depth for its lifetime, also when the scope is left by a return or an
// exception. Scopes nest: two of them make the depth 2, and _Collect frees nothing until it is
// back at 0.
class CTaskControlWithTrans::Busy {
 public:
  explicit Busy(std::int32_t& depth) : m_Depth(depth) { ++m_Depth; }
  ~Busy() { --m_Depth; }
  Busy(const Busy&) = delete;
  Busy& operator=(const Busy&) = delete;

 private:
  // A reference to the container's own counter, so the object must not outlive the container.
  std::int32_t& m_Depth;
};

CTaskControlWithTrans::CTaskControlWithTrans() : CTaskControlWithTrans(std::make_unique<G3D::CTransiter3D>()) {}

// Takes over the driver, which may be null: transitions then switch the sets without animation.
// The driver gets only a plain pointer to the default factory, which this container keeps.
CTaskControlWithTrans::CTaskControlWithTrans(std::unique_ptr<ITransiter3D> driver)
    : m_pOwnFactory(MakeDefaultTrans3DFactory()), m_pDriver(std::move(driver)) {
  if (m_pDriver && m_pOwnFactory) m_pDriver->SetFactory(m_pOwnFactory.get());
}

CTaskControlWithTrans::~CTaskControlWithTrans() {
  // A Finalize may add tasks; remove until nothing is left.
  do {
    // With a raised depth RemoveAll leaves m_All filled, so the loop also tests the depth;
    // otherwise it would not end.
    RemoveAll();
  } while (m_PassDepth == 0 && !m_All.empty());
  if (m_pDriver) m_pDriver->Release();
}

// --- Sets and lookups ------------------------------------------------------------------------------------------

int CTaskControlWithTrans::_IndexOf(const TaskSet& set) const {
  // Compares addresses, so it works only for the four member sets; an address that matches none of
  // the first three counts as the remove-pending set. The index serves both as the bit number in
  // Entry::sets and as the slot in Entry::at.
  return &set == &m_Live ? kLiveSet : &set == &m_Old ? kOldSet : &set == &m_AddPending ? kAddPendingSet
                                                                                     : kRemovePendingSet;
}

// Keeps three records in step: the list node, the use count and the entry's own note of where it
// is. The entry must not be in the set already, since a second node would count twice while one
// bit and one iterator cannot tell them apart. With index 2, the bit added is 1 << 2 = 4.
void CTaskControlWithTrans::_Join(TaskSet& set, TaskEntry* entry) {
  const int index = _IndexOf(set);
  set.push_back(entry);
  ++entry->useCount;
  Entry* e = _Of(entry);
  e->sets = static_cast<std::uint8_t>(e->sets | 1u << index);
  e->at[index] = std::prev(set.end());
}

// Reverses _Join. The entry stays allocated even when its count drops to 0, because only _Collect
// or RemoveAll frees it; callers may go on using the pointer until then. The node is erased last,
// as the iterator is read first.
void CTaskControlWithTrans::_Leave(TaskSet& set, TaskSet::iterator it) {
  Entry* e = _Of(*it);
  e->sets = static_cast<std::uint8_t>(e->sets & ~(1u << _IndexOf(set)));
  --e->useCount;
  set.erase(it);
}

// Empties the set without freeing an entry. The positions left in Entry::at are stale from here
// on, so they may be read only while the matching bit is set.
void CTaskControlWithTrans::_ClearSet(TaskSet& set) {
  const unsigned keep = ~(1u << _IndexOf(set));
  for (TaskEntry* entry : set) {
    --entry->useCount;
    _Of(entry)->sets = static_cast<std::uint8_t>(_Of(entry)->sets & keep);
  }
  set.clear();
}

bool CTaskControlWithTrans::_Contains(const TaskSet& set, const TaskEntry* entry) const {
  // Reads the entry's bit instead of searching the list, so the cost does not grow with the set.
  // The shift binds tighter than the &.
  return (_Of(entry)->sets >> _IndexOf(set) & 1u) != 0;
}

void CTaskControlWithTrans::_SortById(TaskSet& set) {
  // std::list::sort is a stable merge sort: equal ids keep their order, and every entry keeps its node (the
  // places the entries hold stay valid).
  set.sort(ById);
}

// Re-keys the entry in m_ById together with its id field; writing the id alone would make id
// lookups miss it. The sets are not reordered here: the live and old sets are sorted again by the
// next _Collect at depth 0.
void CTaskControlWithTrans::_SetId(TaskEntry* entry, int id) {
  if (entry->id == id) return;
  Entry* e = _Of(entry);
  m_ById.erase(e->byId);
  e->id = id;
  e->byId = m_ById.emplace(id, entry);
}

// Looks among the entries with this id for those in the set. A single hit gives its stored
// position without a walk; only a duplicate id costs a search of the list. Returns the set's end
// when there is none.
CTaskControlWithTrans::TaskSet::iterator CTaskControlWithTrans::_FindInSetById(TaskSet& set, int id) {
  const int index = _IndexOf(set);
  const auto [from, to] = m_ById.equal_range(id);
  TaskEntry* found = nullptr;
  for (auto it = from; it != to; ++it) {
    if ((_Of(it->second)->sets >> index & 1u) == 0) continue;
    // Several in the set: the first in the set's own order.
    if (found != nullptr) return std::find_if(set.begin(), set.end(), [id](const TaskEntry* e) { return e->id == id; });
    found = it->second;
  }
  return found != nullptr ? _Of(found)->at[index] : set.end();
}

CTaskControlWithTrans::AfterTransChange* CTaskControlWithTrans::_FindChange(ChangeList& list,
                                                                            const TaskEntry* entry) {
  for (AfterTransChange& change : list) {
    if (change.entry == entry) return &change;
  }
  return nullptr;
}

bool CTaskControlWithTrans::_IsExisting(const TaskEntry* entry) const {
  // An entry held only by the old set does not count as existing, though it is still updated and
  // drawn until the transition ends. Its id can therefore be given to a new task meanwhile.
  return (_Contains(m_Live, entry) || _Contains(m_AddPending, entry)) && !_Contains(m_RemovePending, entry);
}

std::vector<TaskEntry*> CTaskControlWithTrans::_Existing() const {
  return _Matching([](const TaskEntry*) { return true; });
}

// Collects the existing entries that match, live ones first, then those waiting to be added. The
// result is a copy, so callers can call into tasks that change the sets while they walk it.
template <typename Match>
std::vector<TaskEntry*> CTaskControlWithTrans::_Matching(Match match) const {
  std::vector<TaskEntry*> entries;
  for (const TaskSet* set : {&m_Live, &m_AddPending}) {
    for (TaskEntry* entry : *set) {
      if (!_Contains(m_RemovePending, entry) && match(entry)) entries.push_back(entry);
    }
  }
  return entries;
}

TaskEntry* CTaskControlWithTrans::_FirstExistingByTask(ITask* task) const {
  const auto entries = _Matching([task](const TaskEntry* e) { return e->task == task; });
  return entries.empty() ? nullptr : entries.front();
}

TaskEntry* CTaskControlWithTrans::_FirstExistingById(int id) const {
  const auto [from, to] = m_ById.equal_range(id);
  TaskEntry* found = nullptr;
  for (auto it = from; it != to; ++it) {
    // m_ById also lists entries that are outgoing, marked for removal or still inside Initialize,
    // so each hit must be checked.
    if (!_IsExisting(it->second)) continue;
    // Several: the first in the sets' order.
    if (found != nullptr) return _Matching([id](const TaskEntry* e) { return e->id == id; }).front();
    found = it->second;
  }
  return found;
}

// --- Collection --------------------------------------------------------------------------------------------------

void CTaskControlWithTrans::_Dispose(TaskEntry* entry) {
  // Runs after Finalize. A task that is not owned is left alone and stays with whoever added it.
  // The id index is cleared before the entry is deleted, because the entry holds the iterator to
  // erase.
  if (entry->owned) {
    if (entry->factory != nullptr) {
      entry->factory->Destroy(entry->task);
    } else {
      delete entry->task;
    }
  }
  m_ById.erase(_Of(entry)->byId);
  delete _Of(entry);
}

void CTaskControlWithTrans::_Collect() {
  // A pass, an Initialize or a Finalize of this container is running: its entries must stay.
  if (m_PassDepth != 0) return;
  // Both drawn sets are put in id order here, so tasks added or re-keyed since the last collection
  // take their place before the next pass.
  _SortById(m_Old);
  _SortById(m_Live);
  std::vector<TaskEntry*> doomed;
  for (auto it = m_All.begin(); it != m_All.end();) {
    // A count of 0 means that no set holds the entry. It leaves m_All before any task is called,
    // so a callback that walks m_All cannot meet an entry about to be deleted.
    if ((*it)->useCount == 0) {
      doomed.push_back(*it);
      it = m_All.erase(it);
    } else {
      ++it;
    }
  }
  if (doomed.empty()) return;
  // A change record must not outlive its entry: a later entry at the same address would take it over.
  for (ChangeList* list : {&m_PendingChanges, &m_ActiveChanges}) {
    list->remove_if([&doomed](const AfterTransChange& change) {
      return std::find(doomed.begin(), doomed.end(), change.entry) != doomed.end();
    });
  }
  // Keeps a Finalize that calls back into Update, Draw or RemoveAll from starting a second
  // collection or disposal. Entries it releases wait for the next _Collect.
  Busy busy(m_PassDepth);
  for (TaskEntry* entry : doomed) {
    entry->task->Finalize();
    _Dispose(entry);
  }
}

// --- Passes ------------------------------------------------------------------------------------------------------

void CTaskControlWithTrans::Initialize() {}
void CTaskControlWithTrans::Finalize() {}

void CTaskControlWithTrans::Update() {
  _Collect();
  m_MotionBlur.Update();
  if (m_Transitioning) {
    // The live set and the outgoing tasks that only the old set still holds.
    std::vector<TaskEntry*> tasks(m_Live.begin(), m_Live.end());
    for (TaskEntry* entry : m_Old) {
      // A task that stays is in both sets; skipping it here keeps it from being updated twice in a
      // frame.
      if (!_Contains(m_Live, entry)) tasks.push_back(entry);
    }
    std::stable_sort(tasks.begin(), tasks.end(), ById);
    {
      // The vector holds plain entry pointers, so a task removed by another task's Update must
      // stay allocated until the loop is over.
      Busy busy(m_PassDepth);
      for (TaskEntry* entry : tasks) {
        if (entry->task == nullptr || entry->updateStop) continue;
        // A task that this transition resumes runs already (its Resume came when the transition started).
        const AfterTransChange* change = _FindChange(m_ActiveChanges, entry);
        // The suspend count is lowered only in EndTransition, so the effective count is worked out
        // here: count 1 with delta -1 gives 0 and the task runs, count 2 with delta -1 gives 1 and
        // it stays suspended.
        const bool resumed = change != nullptr && change->suspendDelta < 0 && entry->suspendCount > 0 &&
                             entry->suspendCount + change->suspendDelta <= 0;
        if (resumed || entry->suspendCount == 0) entry->task->Update();
      }
    }
    // Tested again because a task's Update may have ended the transition.
    if (m_Transitioning) _StepTransition();
  } else {
    const std::vector<TaskEntry*> tasks(m_Live.begin(), m_Live.end());
    Busy busy(m_PassDepth);
    for (TaskEntry* entry : tasks) {
      if (entry->task != nullptr && entry->suspendCount == 0 && !entry->updateStop) entry->task->Update();
    }
  }
  // Frees what the tasks removed during this pass, and the outgoing tasks if the transition ended
  // in it.
  _Collect();
}

void CTaskControlWithTrans::_StepTransition() {
  // One step per Update. The fade goes from fade-in (0 to 255) through hold (255 to 255) to
  // fade-out (255 to 0), each phase setting up the counter for the next; the plain kind has a
  // single phase.
  m_Counter.Next();
  if (!m_Counter.IsEnd()) return;
  switch (m_Phase) {
    case kPhaseFadeIn:
      m_Counter.Set(kFadeFull, kFadeFull, m_Hold);
      m_Phase = kPhaseHold;
      break;
    case kPhaseHold:
      // A fade-out of -1 means there is none: the transition ends with the hold.
      if (m_FadeOut == -1) {
        m_Phase = kPhaseNone;
        EndTransition();
      } else {
        m_Counter.Set(kFadeFull, 0, m_FadeOut);
        m_Phase = kPhaseFadeOut;
      }
      break;
    default:  // plain, fading out
      // Set before EndTransition, which may call a task's Suspend: if that starts a new
      // transition, the new phase must not be overwritten.
      m_Phase = kPhaseNone;
      EndTransition();
      break;
  }
}

void CTaskControlWithTrans::_ClearTarget() {
  // Does nothing when there is no device.
  if (G3D::CD3DDevice* device = G3D::CD3DDeviceReference::GetDevice()) device->ClearTarget(kOpaqueBlack);
}

// Calls the drawing operation on the tasks that are neither suspended nor draw-stopped, in the
// set's order. It walks a copy, so tasks may add and remove meanwhile; the conditions are read
// just before each call, so a suspension made by an earlier task counts at once.
template <typename Call>
void CTaskControlWithTrans::_DrawSet(const TaskSet& set, Call call) {
  const std::vector<TaskEntry*> tasks(set.begin(), set.end());
  Busy busy(m_PassDepth);
  for (TaskEntry* entry : tasks) {
    if (entry->task != nullptr && entry->suspendCount == 0 && !entry->drawStop) call(entry->task);
  }
}

void CTaskControlWithTrans::_DrawTransition() {
  const auto draw = [](ITask* task) { task->Draw(); };
  _ClearTarget();
  m_pDriver->BeginOldScene();
  _ClearTarget();
  // Drawn with the present ids and suspend counts, so a task that this transition suspends still
  // shows in the old scene.
  _DrawSet(m_Old, draw);
  m_pDriver->EndOldScene();
  m_pDriver->BeginNewScene();
  _ClearTarget();
  // The new scene as it will be when the transition ends: the active changes applied for the moment.
  struct Saved {
    TaskEntry* entry;
    int id;
    int suspendCount;
  };
  std::vector<Saved> saved;
  for (const AfterTransChange& change : m_ActiveChanges) {
    TaskEntry* entry = change.entry;
    // An entry taken out of the live set since the switch plays no part in the new scene.
    if (!_Contains(m_Live, entry)) continue;
    saved.push_back({entry, entry->id, entry->suspendCount});
    if (change.changeId) _SetId(entry, change.newId);
    // Clamped as in EndTransition: count 1 with delta -2 gives 0, and the task is drawn.
    entry->suspendCount = std::max(0, entry->suspendCount + change.suspendDelta);
  }
  if (!saved.empty()) _SortById(m_Live);
  _DrawSet(m_Live, draw);
  for (const Saved& s : saved) {
    // Puts back the present id and count, since the changes become final only in EndTransition.
    // The live list keeps the temporary order until the _Collect that closes Draw sorts it again.
    _SetId(s.entry, s.id);
    s.entry->suspendCount = s.suspendCount;
  }
  m_pDriver->EndNewScene();
  m_pDriver->Draw(m_Counter.GetValue());
}

void CTaskControlWithTrans::Draw() {
  _Collect();
  if (m_Transitioning && m_pDriver) {
    _DrawTransition();
  } else {
    _ClearTarget();
    _DrawSet(m_Live, [](ITask* task) { task->Draw(); });
  }
  m_MotionBlur.Draw();
  _Collect();
}

void CTaskControlWithTrans::DrawCapture() {
  _Collect();
  // Takes the live set only, even during a transition, and without the changes still to come.
  _DrawSet(m_Live, [](ITask* task) { task->DrawCapture(); });
  _Collect();
}

void CTaskControlWithTrans::OnResetDevice() {
  // Takes every entry in m_All, so suspended, outgoing and not yet shown tasks get the call too.
  // The copy allows a task to add others from it.
  const std::vector<TaskEntry*> entries(m_All.begin(), m_All.end());
  Busy busy(m_PassDepth);
  for (TaskEntry* entry : entries) {
    if (entry->task != nullptr) entry->task->OnResetDevice();
  }
}

void CTaskControlWithTrans::Suspend() { SuspendAllTask(); }
void CTaskControlWithTrans::Resume() { ResumeAllTask(); }

// --- Adding and removing -----------------------------------------------------------------------------------------

void CTaskControlWithTrans::SetTrans3DFactory(ITrans3DFactory* factory) {
  // Passes on the plain pointer in place of the default factory; without a driver the call has no
  // effect.
  if (m_pDriver) m_pDriver->SetFactory(factory);
}

void CTaskControlWithTrans::RemoveAll() {
  m_MotionBlur.Release();
  // Ended first, while the entries and their change records still exist; this may call Suspend on
  // live tasks.
  EndTransition();
  m_Phase = kPhaseNone;
  for (TaskSet* set : {&m_Live, &m_Old, &m_AddPending, &m_RemovePending}) _ClearSet(*set);
  m_PendingChanges.clear();
  m_ActiveChanges.clear();
  // Inside a pass the entries go at the collection that ends it.
  if (m_PassDepth != 0) return;
  std::list<TaskEntry*> all;
  // Moved to a local list, so tasks added by a Finalize land in the emptied m_All and are not
  // disposed of by the loops below.
  all.swap(m_All);
  Busy busy(m_PassDepth);
  for (TaskEntry* entry : all) entry->task->Finalize();
  // A separate loop: every task is finalized before the first is deleted, so a Finalize can still
  // reach another task of this group.
  for (TaskEntry* entry : all) _Dispose(entry);
}

// Common path of the four add calls. With a factory the task is created here and owned; otherwise
// the given one is used. A refusal for a taken id comes before Create, so nothing has to be
// undone. After a null task it returns false with no entry made.
bool CTaskControlWithTrans::_Add(ITask* task, ITaskFactory* factory, int kind, int id, bool owned,
                                 bool withTrans) {
  if (IsExistById(id)) return false;
  if (factory != nullptr) {
    task = factory->Create(kind);
    owned = true;
  }
  if (task == nullptr) return false;
  auto* entry = new Entry();
  entry->task = task;
  entry->factory = factory;
  entry->id = id;
  entry->owned = owned;
  entry->byId = m_ById.emplace(id, entry);
  m_All.push_back(entry);
  {
    // The entry is in m_All but in no set yet, so its count is 0; without the raised depth, a
    // collection triggered from Initialize would free it.
    Busy busy(m_PassDepth);
    task->Initialize();
  }
  // With a transition the task waits, already initialized but neither updated nor drawn, until
  // _SwitchSets moves it to the live set.
  _Join(withTrans ? m_AddPending : m_Live, entry);
  return true;
}

bool CTaskControlWithTrans::AddTaskWithTransByFactory(int kind, int id, ITaskFactory* factory) {
  return factory != nullptr && _Add(nullptr, factory, kind, id, true, true);
}
bool CTaskControlWithTrans::AddTaskWithTrans(ITask* task, int id, bool owned) {
  return _Add(task, nullptr, 0, id, owned, true);
}
bool CTaskControlWithTrans::AddTaskByFactory(int kind, int id, ITaskFactory* factory) {
  return factory != nullptr && _Add(nullptr, factory, kind, id, true, false);
}
bool CTaskControlWithTrans::AddTask(ITask* task, int id, bool owned) {
  return _Add(task, nullptr, 0, id, owned, false);
}

// Handles the first match in the live set and the first in the add-pending set. With a transition
// the entry is only marked and keeps running until the switch; without one it leaves its set at
// once. During a transition the old set may still hold it, and it then runs on until the end.
template <typename Find>
void CTaskControlWithTrans::_Remove(Find find, bool withTrans) {
  for (TaskSet* set : {&m_Live, &m_AddPending}) {
    const auto it = find(*set);
    if (it == set->end()) continue;
    TaskEntry* entry = *it;
    // Read before the entry leaves its set; it also keeps a second removal request from joining
    // the set twice.
    const bool pending = _Contains(m_RemovePending, entry);
    if (withTrans) {
      if (!pending) _Join(m_RemovePending, entry);
    } else {
      _Leave(*set, it);
      // Gone from both running sets, the entry has nothing left for a transition to remove.
      if (pending) _Leave(m_RemovePending, _Of(entry)->at[kRemovePendingSet]);
    }
  }
}

namespace {
// The first entry of a set holding the task, or the set's end.
auto ByTask(ITask* task) {
  // Searches the list from the front, as there is no index by task pointer.
  return [task](std::list<TaskEntry*>& set) {
    return std::find_if(set.begin(), set.end(), [task](const TaskEntry* e) { return e->task == task; });
  };
}
}  // namespace

void CTaskControlWithTrans::RemoveTaskWithTrans(ITask* task) { _Remove(ByTask(task), true); }
void CTaskControlWithTrans::RemoveTaskWithTransById(int id) {
  _Remove([this, id](TaskSet& set) { return _FindInSetById(set, id); }, true);
}
void CTaskControlWithTrans::RemoveTask(ITask* task) { _Remove(ByTask(task), false); }
void CTaskControlWithTrans::RemoveTaskById(int id) {
  _Remove([this, id](TaskSet& set) { return _FindInSetById(set, id); }, false);
}

void CTaskControlWithTrans::RemoveAllTaskWithTrans() {
  for (TaskSet* set : {&m_Live, &m_AddPending}) {
    for (TaskEntry* entry : *set) {
      if (!_Contains(m_RemovePending, entry)) _Join(m_RemovePending, entry);
    }
  }
}

void CTaskControlWithTrans::RemoveAllTask() {
  // The old set is left out on purpose of the running transition: outgoing tasks go on until
  // EndTransition clears it.
  for (TaskSet* set : {&m_Live, &m_AddPending, &m_RemovePending}) _ClearSet(*set);
}

// --- Queries -----------------------------------------------------------------------------------------------------

bool CTaskControlWithTrans::IsExist(ITask* task) { return _FirstExistingByTask(task) != nullptr; }
bool CTaskControlWithTrans::IsExistById(int id) { return _FirstExistingById(id) != nullptr; }

ITask* CTaskControlWithTrans::GetTaskById(int id) {
  const TaskEntry* entry = _FirstExistingById(id);
  return entry != nullptr ? entry->task : nullptr;
}

int CTaskControlWithTrans::GetId(ITask* task) {
  // Gives the first match when the same task was added under several ids.
  const TaskEntry* entry = _FirstExistingByTask(task);
  return entry != nullptr ? entry->id : kNoTaskId;
}

bool CTaskControlWithTrans::IsEmpty() { return GetCount() == 0; }
// Counts tasks waiting to be added and leaves out those marked for removal, though these still
// run.
int CTaskControlWithTrans::GetCount() { return static_cast<int>(_Existing().size()); }

int CTaskControlWithTrans::GetIdAt(int index) {
  const std::vector<TaskEntry*> entries = _Existing();
  // Valid indexes are 0 to GetCount() - 1. The negative test comes first, as the cast would turn
  // -1 into a huge number. The list is built anew on each call, so an add or a removal can shift
  // the indexes.
  if (index < 0 || static_cast<std::size_t>(index) >= entries.size()) return kNoTaskId;
  return entries[static_cast<std::size_t>(index)]->id;
}

namespace {
// Each entry once (where it first came), then by id.
std::vector<std::pair<int, ITask*>> IdsAndTasks(std::vector<TaskEntry*> entries) {
  std::vector<TaskEntry*> seen;
  entries.erase(std::remove_if(entries.begin(), entries.end(),
                               [&seen](TaskEntry* e) {
                                 // An entry can come in several times, for instance from the live
                                 // and the old set.
                                 if (std::find(seen.begin(), seen.end(), e) != seen.end()) return true;
                                 seen.push_back(e);
                                 return false;
                               }),
                entries.end());
  std::stable_sort(entries.begin(), entries.end(), ById);
  std::vector<std::pair<int, ITask*>> out;
  for (const TaskEntry* entry : entries) {
    if (entry->task != nullptr) out.emplace_back(entry->id, entry->task);
  }
  return out;
}
}  // namespace

std::vector<std::pair<int, ITask*>> CTaskControlWithTrans::GetAllTasks() const {
  std::vector<TaskEntry*> entries;
  // Unlike the other queries, this includes outgoing tasks and those marked for removal.
  for (const TaskSet* set : {&m_Live, &m_Old, &m_AddPending, &m_RemovePending}) {
    entries.insert(entries.end(), set->begin(), set->end());
  }
  return IdsAndTasks(std::move(entries));
}

std::vector<std::pair<int, ITask*>> CTaskControlWithTrans::GetDrawnTasks() const {
  std::vector<TaskEntry*> entries;
  for (TaskEntry* entry : m_Live) {
    // The same conditions as in _DrawSet, on the present counts; changes that wait for the
    // transition's end are not considered.
    if (entry->suspendCount == 0 && !entry->drawStop) entries.push_back(entry);
  }
  return IdsAndTasks(std::move(entries));
}

// --- Ids ---------------------------------------------------------------------------------------------------------

void CTaskControlWithTrans::_ChangeAfterTrans(const std::vector<TaskEntry*>& entries, int suspendDelta,
                                              bool changeId, int newId) {
  for (TaskEntry* entry : entries) {
    // One record per entry gathers all requests: two suspensions and one resume give a delta of 1,
    // and the last new id wins. Records made during a transition belong to the next one, as the
    // running one uses m_ActiveChanges.
    AfterTransChange* change = _FindChange(m_PendingChanges, entry);
    if (change == nullptr) {
      m_PendingChanges.push_back({entry, 0, false, 0});
      change = &m_PendingChanges.back();
    }
    change->suspendDelta += suspendDelta;
    if (changeId) {
      change->changeId = true;
      change->newId = newId;
    }
  }
}

bool CTaskControlWithTrans::_IdTakenAfterTrans(int newId) {
  // An id is taken if an existing entry has it now or a recorded change has promised it to one. An
  // entry's own present id is refused as well.
  if (IsExistById(newId)) return true;
  for (const ChangeList* list : {&m_PendingChanges, &m_ActiveChanges}) {
    for (const AfterTransChange& change : *list)
      if (change.changeId && change.newId == newId && _IsExisting(change.entry)) return true;
  }
  return false;
}

bool CTaskControlWithTrans::ChangeIdAfterTrans(ITask* task, int newId) {
  if (_IdTakenAfterTrans(newId)) return false;  // two tasks never share an id, now or after the transition
  _ChangeAfterTrans(_Matching([task](const TaskEntry* e) { return e->task == task; }), 0, true, newId);
  return true;
}
bool CTaskControlWithTrans::ChangeIdAfterTransById(int id, int newId) {
  if (_IdTakenAfterTrans(newId)) return false;
  _ChangeAfterTrans(_Matching([id](const TaskEntry* e) { return e->id == id; }), 0, true, newId);
  return true;
}

bool CTaskControlWithTrans::ChangeId(ITask* task, int newId) {
  if (IsExistById(newId)) return false;  // two tasks never share an id
  for (TaskEntry* entry : _Matching([task](const TaskEntry* e) { return e->task == task; })) _SetId(entry, newId);
  // True means that the id was free, not that an entry was found.
  return true;
}
bool CTaskControlWithTrans::ChangeIdById(int id, int newId) {
  if (IsExistById(newId)) return false;  // two tasks never share an id
  for (TaskEntry* entry : _Matching([id](const TaskEntry* e) { return e->id == id; })) _SetId(entry, newId);
  return true;
}

// --- Suspension --------------------------------------------------------------------------------------------------

void CTaskControlWithTrans::_SuspendEntries(const std::vector<TaskEntry*>& entries) {
  Busy busy(m_PassDepth);
  for (TaskEntry* entry : entries) {
    // Counts nest, and only the step from 0 to 1 calls the task: two suspensions give one Suspend
    // and need two resumes.
    if (++entry->suspendCount == 1) entry->task->Suspend();
  }
}

void CTaskControlWithTrans::_ResumeEntries(const std::vector<TaskEntry*>& entries) {
  Busy busy(m_PassDepth);
  for (TaskEntry* entry : entries) {
    // An entry at 0 is skipped, so surplus resumes do not make the count negative.
    if (entry->suspendCount > 0 && --entry->suspendCount == 0) entry->task->Resume();
  }
}

bool CTaskControlWithTrans::SuspendTaskAfterTrans(ITask* task) {
  _ChangeAfterTrans(_Matching([task](const TaskEntry* e) { return e->task == task; }), 1, false, 0);
  return true;
}
bool CTaskControlWithTrans::SuspendTaskAfterTransById(int id) {
  _ChangeAfterTrans(_Matching([id](const TaskEntry* e) { return e->id == id; }), 1, false, 0);
  return true;
}
bool CTaskControlWithTrans::SuspendAllTaskAfterTrans() {
  _ChangeAfterTrans(_Existing(), 1, false, 0);
  return true;
}
bool CTaskControlWithTrans::SuspendTask(ITask* task) {
  _SuspendEntries(_Matching([task](const TaskEntry* e) { return e->task == task; }));
  return true;
}
bool CTaskControlWithTrans::SuspendTaskById(int id) {
  _SuspendEntries(_Matching([id](const TaskEntry* e) { return e->id == id; }));
  return true;
}
bool CTaskControlWithTrans::SuspendAllTask() {
  _SuspendEntries(_Existing());
  return true;
}

bool CTaskControlWithTrans::ResumeTaskAfterTrans(ITask* task) {
  _ChangeAfterTrans(_Matching([task](const TaskEntry* e) { return e->task == task; }), -1, false, 0);
  return true;
}
bool CTaskControlWithTrans::ResumeTaskAfterTransById(int id) {
  _ChangeAfterTrans(_Matching([id](const TaskEntry* e) { return e->id == id; }), -1, false, 0);
  return true;
}
bool CTaskControlWithTrans::ResumeAllTaskAfterTrans() {
  _ChangeAfterTrans(_Existing(), -1, false, 0);
  return true;
}
bool CTaskControlWithTrans::ResumeTask(ITask* task) {
  _ResumeEntries(_Matching([task](const TaskEntry* e) { return e->task == task; }));
  return true;
}
bool CTaskControlWithTrans::ResumeTaskById(int id) {
  _ResumeEntries(_Matching([id](const TaskEntry* e) { return e->id == id; }));
  return true;
}
bool CTaskControlWithTrans::ResumeAllTask() {
  _ResumeEntries(_Existing());
  return true;
}

int CTaskControlWithTrans::_PendingSuspendCount(TaskEntry* entry) {
  // Adds the deltas of the next and the running transition to the present count. With count 0 and
  // a recorded suspension the sum is 1, so IsSuspend is already true while the task still runs.
  int count = entry->suspendCount;
  for (ChangeList* list : {&m_PendingChanges, &m_ActiveChanges}) {
    if (const AfterTransChange* change = _FindChange(*list, entry)) count += change->suspendDelta;
  }
  return count;
}

bool CTaskControlWithTrans::IsSuspend(ITask* task) {
  TaskEntry* entry = _FirstExistingByTask(task);
  return entry != nullptr && _PendingSuspendCount(entry) > 0;
}
bool CTaskControlWithTrans::IsSuspendById(int id) {
  TaskEntry* entry = _FirstExistingById(id);
  return entry != nullptr && _PendingSuspendCount(entry) > 0;
}

// --- Flags -------------------------------------------------------------------------------------------------------

namespace {

bool SetFlags(const std::vector<TaskEntry*>& entries, bool TaskEntry::*flag, bool value) {
  // An empty list also gives true, so the setters do not tell whether a task was found.
  for (TaskEntry* entry : entries) entry->*flag = value;
  return true;
}

bool AnyFlag(const std::vector<TaskEntry*>& entries, bool TaskEntry::*flag) {
  // True if at least one matching entry has the flag, false if none matches.
  return std::any_of(entries.begin(), entries.end(), [flag](const TaskEntry* e) { return e->*flag; });
}

}  // namespace

bool CTaskControlWithTrans::SetUpdateStop(ITask* task, bool stop) {
  return SetFlags(_Matching([task](const TaskEntry* e) { return e->task == task; }), &TaskEntry::updateStop, stop);
}
bool CTaskControlWithTrans::SetUpdateStopById(int id, bool stop) {
  return SetFlags(_Matching([id](const TaskEntry* e) { return e->id == id; }), &TaskEntry::updateStop, stop);
}
bool CTaskControlWithTrans::SetUpdateStopAll(bool stop) {
  return SetFlags(_Existing(), &TaskEntry::updateStop, stop);
}
bool CTaskControlWithTrans::SetDrawStop(ITask* task, bool stop) {
  return SetFlags(_Matching([task](const TaskEntry* e) { return e->task == task; }), &TaskEntry::drawStop, stop);
}
bool CTaskControlWithTrans::SetDrawStopById(int id, bool stop) {
  return SetFlags(_Matching([id](const TaskEntry* e) { return e->id == id; }), &TaskEntry::drawStop, stop);
}
bool CTaskControlWithTrans::SetDrawStopAll(bool stop) { return SetFlags(_Existing(), &TaskEntry::drawStop, stop); }

bool CTaskControlWithTrans::IsUpdateStop(ITask* task) {
  return AnyFlag(_Matching([task](const TaskEntry* e) { return e->task == task; }), &TaskEntry::updateStop);
}
bool CTaskControlWithTrans::IsUpdateStopById(int id) {
  return AnyFlag(_Matching([id](const TaskEntry* e) { return e->id == id; }), &TaskEntry::updateStop);
}
bool CTaskControlWithTrans::IsDrawStop(ITask* task) {
  return AnyFlag(_Matching([task](const TaskEntry* e) { return e->task == task; }), &TaskEntry::drawStop);
}
bool CTaskControlWithTrans::IsDrawStopById(int id) {
  return AnyFlag(_Matching([id](const TaskEntry* e) { return e->id == id; }), &TaskEntry::drawStop);
}

// --- Transitions -------------------------------------------------------------------------------------------------

void CTaskControlWithTrans::_SwitchSets() {
  // Ends a running transition first, so its changes are applied and its old set is dropped before
  // m_Old and m_ActiveChanges are filled again.
  if (m_Transitioning) EndTransition();
  // The outgoing set, for the old scene.
  _ClearSet(m_Old);
  for (TaskEntry* entry : m_Live) _Join(m_Old, entry);
  // The incoming set: what stays, then what was added, leaving out what was removed.
  std::vector<TaskEntry*> incoming;
  for (const TaskSet* set : {&m_Old, &m_AddPending}) {
    for (TaskEntry* entry : *set) {
      if (!_Contains(m_RemovePending, entry)) incoming.push_back(entry);
    }
  }
  // An added entry's count falls to 0 here until it joins the live set, so no collection may come
  // between these two steps.
  for (TaskSet* set : {&m_Live, &m_AddPending, &m_RemovePending}) _ClearSet(*set);
  for (TaskEntry* entry : incoming) _Join(m_Live, entry);
  m_ActiveChanges.clear();
  m_ActiveChanges.swap(m_PendingChanges);
  // A task that this transition resumes runs from its start.
  const std::vector<TaskEntry*> entries(m_Live.begin(), m_Live.end());
  Busy busy(m_PassDepth);
  for (TaskEntry* entry : entries) {
    const AfterTransChange* change = _FindChange(m_ActiveChanges, entry);
    // Only a task whose count reaches 0 is resumed: 1 with delta -1 is, 2 with delta -1 is not.
    // The count itself stays unchanged until EndTransition, which makes no Resume call of its own.
    if (change != nullptr && change->suspendDelta != 0 && entry->suspendCount > 0 &&
        entry->suspendCount + change->suspendDelta < 1) {
      entry->task->Resume();
    }
  }
}

bool CTaskControlWithTrans::_CreateTransition(int kind) {
  if (m_pDriver && m_pDriver->Create(static_cast<G3D::Trans3DId>(kind))) return true;
  // The change stands without animation.
  EndTransition();
  m_Phase = kPhaseNone;
  return false;
}

bool CTaskControlWithTrans::StartTransition(int kind, int frames) {
  _SwitchSets();
  // Set after _SwitchSets, which may end an earlier transition and clear it, and before
  // _CreateTransition, whose EndTransition would otherwise return without applying the changes.
  m_Transitioning = true;
  m_Counter.Set(0, kPlainEnd, frames);
  m_Phase = kPhasePlain;
  return _CreateTransition(kind);
}

bool CTaskControlWithTrans::StartTransitionFade(int kind, int /*ignored*/, int fadeIn, int hold, int fadeOut) {
  _SwitchSets();
  m_FadeIn = fadeIn;
  m_Hold = hold;
  m_FadeOut = fadeOut;
  m_Transitioning = true;
  // A fade-in of -1 starts in the hold phase at 255. With fadeIn 10, hold 5 and fadeOut -1 the
  // counter is set for 0 to 255 over 10, then 255 over 5, and then the transition ends.
  if (fadeIn == -1) {
    m_Counter.Set(kFadeFull, kFadeFull, hold);
    m_Phase = kPhaseHold;
  } else {
    m_Counter.Set(0, kFadeFull, fadeIn);
    m_Phase = kPhaseFadeIn;
  }
  return _CreateTransition(kind);
}

void CTaskControlWithTrans::EndTransition() {
  if (!m_Transitioning) return;
  // Cleared before any task is called, so a nested EndTransition returns at once and IsTransition
  // is already false inside Suspend.
  m_Transitioning = false;
  if (m_pDriver) m_pDriver->Release();
  // Entries that only the old set held now have a count of 0 and go at the next collection.
  _ClearSet(m_Old);
  ChangeList changes;
  // Moved to a local list, so a task that starts a new transition from Suspend cannot alter the
  // list being walked.
  changes.swap(m_ActiveChanges);
  // The local records are out of reach of the clean-up in _Collect, so their entries must not be
  // freed during the loop.
  Busy busy(m_PassDepth);
  for (const AfterTransChange& change : changes) {
    TaskEntry* entry = change.entry;
    if (!_Contains(m_Live, entry)) continue;
    // A task added during the transition under the new id keeps it: the change is dropped.
    if (change.changeId && _FirstExistingById(change.newId) == nullptr) _SetId(entry, change.newId);
    if (change.suspendDelta != 0) {
      const int before = entry->suspendCount;
      // More resumes than suspensions leave the task running, not owed a suspension.
      entry->suspendCount = std::max(0, before + change.suspendDelta);
      // Only a task that was running gets Suspend; one suspended already just has a higher count.
      if (before <= 0 && entry->suspendCount > 0) entry->task->Suspend();
    }
  }
}

bool CTaskControlWithTrans::IsTransition() { return m_Transitioning; }

// --- Motion blur -------------------------------------------------------------------------------------------------

bool CTaskControlWithTrans::StartMotionBlur(int strength) {
  m_MotionBlur.Start(strength);
  return true;
}
// Hands the frame count on to the blur, whereas StopMotionBlur releases it directly, as RemoveAll
// does.
void CTaskControlWithTrans::EndMotionBlur(int frames) { m_MotionBlur.End(frames); }
void CTaskControlWithTrans::StopMotionBlur() { m_MotionBlur.Release(); }
bool CTaskControlWithTrans::IsMotionBlur() { return m_MotionBlur.IsCreated(); }

}  // namespace VaduZiriZOV4er::GameBase
