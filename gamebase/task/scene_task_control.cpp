#include "gamebase/task/scene_task_control.h"

#include <algorithm>
#include <limits>
#include <utility>

namespace VaduZiriZOV4er::GameBase {

CSceneTaskControl::CSceneTaskControl(std::unique_ptr<CTaskControlWithTrans::ITransiter3D> driver)
    : m_TaskControl(std::move(driver)) {}

CSceneTaskControl::~CSceneTaskControl() {
  m_TaskControl.RemoveAll();
  m_Commands.clear();
  m_History.clear();
  m_CurrentId = 0;
  m_HasCurrent = false;
  m_CommandPending = false;
}

void CSceneTaskControl::Initialize() {}
void CSceneTaskControl::Finalize() {}

void CSceneTaskControl::Update() {
  // The queue is taken whole: a scene that posts while a command is applied (from its Initialize or Resume)
  // finds its command queued for the next Update.
  std::list<SceneTaskCommand> commands;
  commands.swap(m_Commands);
  m_CommandPending = false;
  for (const SceneTaskCommand& command : commands) _Apply(command);
  m_TaskControl.Update();
}

void CSceneTaskControl::Draw() { m_TaskControl.Draw(); }
void CSceneTaskControl::OnResetDevice() { m_TaskControl.OnResetDevice(); }
void CSceneTaskControl::Suspend() { m_TaskControl.Suspend(); }
void CSceneTaskControl::Resume() { m_TaskControl.Resume(); }
void CSceneTaskControl::DrawCapture() { m_TaskControl.DrawCapture(); }

bool CSceneTaskControl::StartMotionBlur(int strength) { return m_TaskControl.StartMotionBlur(strength); }
void CSceneTaskControl::EndMotionBlur(int frames) { m_TaskControl.EndMotionBlur(frames); }
void CSceneTaskControl::StopMotionBlur() { m_TaskControl.StopMotionBlur(); }
bool CSceneTaskControl::IsMotionBlur() { return m_TaskControl.IsMotionBlur(); }

void CSceneTaskControl::JumpScene(int sceneId, std::function<void()> onRefused) {
  m_Commands.push_back({SceneTaskCommand::kJump, {sceneId}, 0, 0, std::move(onRefused)});
}
void CSceneTaskControl::CallScene(int sceneId, std::function<void()> onRefused) {
  m_Commands.push_back({SceneTaskCommand::kCall, {sceneId}, 0, 0, std::move(onRefused)});
}
void CSceneTaskControl::CallFastScene(int sceneId, std::function<void()> onRefused) {
  m_Commands.push_back({SceneTaskCommand::kCallFast, {sceneId}, 0, 0, std::move(onRefused)});
}
void CSceneTaskControl::ReturnScene() { m_Commands.push_back({SceneTaskCommand::kReturn, {}, 0, 0, {}}); }

bool CSceneTaskControl::SetTransition(int kind, int frames) {
  m_CommandPending = true;
  m_Commands.push_back({SceneTaskCommand::kTransition, {}, kind, frames, {}});
  return true;
}

bool CSceneTaskControl::IsTransition() { return m_TaskControl.IsTransition() || m_CommandPending; }

bool CSceneTaskControl::HasSceneBelow() const {
  return !m_History.empty() || std::any_of(m_Commands.begin(), m_Commands.end(), [](const SceneTaskCommand& c) {
           return c.op == SceneTaskCommand::kCall || c.op == SceneTaskCommand::kCallFast;
         });
}

void CSceneTaskControl::ClearSceneHistory() {
  std::list<SceneHistoryEntry> history;
  history.swap(m_History);
  for (const SceneHistoryEntry& entry : history) {
    if (entry.kept) m_TaskControl.RemoveTaskById(entry.taskId);
  }
}

void CSceneTaskControl::ClearCommands() {
  m_Commands.clear();
  m_CommandPending = false;
}

int CSceneTaskControl::_FreeTaskId() {
  const std::vector<std::pair<int, ITask*>> tasks = m_TaskControl.GetAllTasks();
  const auto taken = [&tasks](int id) {
    return std::any_of(tasks.begin(), tasks.end(), [id](const auto& t) { return t.first == id; });
  };
  // Scene ids are small: the free ids come from the far end of the range.
  int id = std::numeric_limits<int>::min();
  while (taken(id)) ++id;
  return id;
}

SceneHistoryEntry* CSceneTaskControl::_MakeWay(int id) {
  if (!m_TaskControl.IsExistById(id)) return nullptr;
  for (SceneHistoryEntry& entry : m_History) {
    if (!entry.kept || entry.taskId != id) continue;
    const int free = _FreeTaskId();
    if (!m_TaskControl.ChangeIdById(id, free)) return nullptr;
    entry.taskId = free;
    return &entry;
  }
  return nullptr;
}

void CSceneTaskControl::_PushCalled(const std::vector<int>& ids) {
  for (std::size_t i = 0; i + 1 < ids.size(); ++i) m_History.push_front({ids[i], false, ids[i]});
}

void CSceneTaskControl::_Change(const SceneTaskCommand& command) {
  // A command without a scene changes nothing.
  if (command.sceneIds.empty()) return;
  const bool call = command.op != SceneTaskCommand::kJump;
  const bool fast = command.op == SceneTaskCommand::kCallFast;
  // A fast call starts the last id, a call or a jump the first.
  const int target = fast ? command.sceneIds.back() : command.sceneIds.front();
  // The current scene, left for a scene of its own id, makes way; so does a kept one of that id.
  int currentTask = m_CurrentId;
  if (m_HasCurrent && target == m_CurrentId && m_TaskControl.IsExistById(m_CurrentId)) {
    const int free = _FreeTaskId();
    if (m_TaskControl.ChangeIdById(m_CurrentId, free)) currentTask = free;
  }
  SceneHistoryEntry* kept = _MakeWay(target);
  // The history and the current id are those of the new scene while it initialises.
  const bool hadCurrent = m_HasCurrent;
  const int previous = m_CurrentId;
  if (call) {
    if (hadCurrent) m_History.push_front({previous, fast, currentTask});
    _PushCalled(command.sceneIds);
  }
  m_CurrentId = target;
  m_HasCurrent = true;
  if (!m_TaskControl.AddTaskWithTransByFactory(target, target, m_pTaskFactory) && command.onRefused) {
    // Nothing was made: the history, the current id and the ids of the scenes that made way are put back.
    for (std::size_t n = (hadCurrent ? 1 : 0) + command.sceneIds.size() - 1; call && n > 0 && !m_History.empty(); --n)
      m_History.pop_front();
    m_CurrentId = previous;
    m_HasCurrent = hadCurrent;
    if (currentTask != previous) m_TaskControl.ChangeIdById(currentTask, previous);
    if (kept != nullptr && m_TaskControl.ChangeIdById(kept->taskId, target)) kept->taskId = target;
    command.onRefused();
    return;
  }
  // Otherwise the id stays current even when the factory made nothing.
  if (!hadCurrent) return;
  if (fast) {
    m_TaskControl.SuspendTaskAfterTransById(currentTask);
  } else {
    m_TaskControl.RemoveTaskWithTransById(currentTask);
  }
}

void CSceneTaskControl::_Return() {
  if (m_HasCurrent) m_TaskControl.RemoveTaskWithTransById(m_CurrentId);
  if (m_History.empty()) {
    m_HasCurrent = false;
    return;
  }
  const SceneHistoryEntry top = m_History.front();
  m_History.pop_front();
  m_CurrentId = top.sceneId;
  m_HasCurrent = true;
  _MakeWay(top.sceneId);
  if (!top.kept) {
    m_TaskControl.AddTaskWithTransByFactory(top.sceneId, top.sceneId, m_pTaskFactory);
    return;
  }
  m_TaskControl.ResumeTaskAfterTransById(top.taskId);
  // A scene that made way takes its id back (the scene that had it leaves with the transition).
  if (top.taskId != top.sceneId) m_TaskControl.ChangeIdById(top.taskId, top.sceneId);
}

void CSceneTaskControl::_Apply(const SceneTaskCommand& command) {
  switch (command.op) {
    case SceneTaskCommand::kJump:
    case SceneTaskCommand::kCall:
    case SceneTaskCommand::kCallFast:
      _Change(command);
      return;
    case SceneTaskCommand::kReturn:
      _Return();
      return;
    case SceneTaskCommand::kTransition:
      m_TaskControl.StartTransition(command.transKind, command.transFrames);
      return;
    default:
      return;  // codes 4 and 6 mean nothing
  }
}

}  // namespace VaduZiriZOV4er::GameBase
