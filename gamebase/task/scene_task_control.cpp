#include "gamebase/task/scene_task_control.h"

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

void CSceneTaskControl::JumpScene(int sceneId) { m_Commands.push_back({SceneTaskCommand::kJump, {sceneId}, 0, 0}); }
void CSceneTaskControl::CallScene(int sceneId) { m_Commands.push_back({SceneTaskCommand::kCall, {sceneId}, 0, 0}); }
void CSceneTaskControl::CallFastScene(int sceneId) {
  m_Commands.push_back({SceneTaskCommand::kCallFast, {sceneId}, 0, 0});
}
void CSceneTaskControl::ReturnScene() { m_Commands.push_back({SceneTaskCommand::kReturn, {}, 0, 0}); }

bool CSceneTaskControl::SetTransition(int kind, int frames) {
  m_CommandPending = true;
  m_Commands.push_back({SceneTaskCommand::kTransition, {}, kind, frames});
  return true;
}

bool CSceneTaskControl::IsTransition() { return m_TaskControl.IsTransition() || m_CommandPending; }

void CSceneTaskControl::ClearSceneHistory() {
  std::list<SceneHistoryEntry> history;
  history.swap(m_History);
  for (const SceneHistoryEntry& entry : history) {
    if (entry.kept) m_TaskControl.RemoveTaskById(entry.sceneId);
  }
}

void CSceneTaskControl::ClearCommands() {
  m_Commands.clear();
  m_CommandPending = false;
}

void CSceneTaskControl::_Start(int sceneId) {
  m_CurrentId = sceneId;
  m_HasCurrent = true;
  // The id stays current even when the factory makes nothing or the id is taken.
  m_TaskControl.AddTaskWithTransByFactory(sceneId, sceneId, m_pTaskFactory);
}

void CSceneTaskControl::_PushCalled(const std::vector<int>& ids) {
  for (std::size_t i = 0; i + 1 < ids.size(); ++i) m_History.push_front({ids[i], false});
}

void CSceneTaskControl::_Apply(const SceneTaskCommand& command) {
  switch (command.op) {
    case SceneTaskCommand::kJump:
      if (command.sceneIds.empty()) return;
      if (m_HasCurrent) m_TaskControl.RemoveTaskWithTransById(m_CurrentId);
      _Start(command.sceneIds.front());
      return;
    case SceneTaskCommand::kCall:
    case SceneTaskCommand::kCallFast: {
      // A call without a scene to call changes nothing.
      if (command.sceneIds.empty()) return;
      const bool fast = command.op == SceneTaskCommand::kCallFast;
      if (m_HasCurrent) {
        m_History.push_front({m_CurrentId, fast});
        if (fast) {
          m_TaskControl.SuspendTaskAfterTransById(m_CurrentId);
        } else {
          m_TaskControl.RemoveTaskWithTransById(m_CurrentId);
        }
      }
      _PushCalled(command.sceneIds);
      _Start(fast ? command.sceneIds.back() : command.sceneIds.front());
      return;
    }
    case SceneTaskCommand::kReturn: {
      if (m_HasCurrent) m_TaskControl.RemoveTaskWithTransById(m_CurrentId);
      if (m_History.empty()) {
        m_HasCurrent = false;
        return;
      }
      const SceneHistoryEntry top = m_History.front();
      m_History.pop_front();
      m_CurrentId = top.sceneId;
      m_HasCurrent = true;
      if (top.kept) {
        m_TaskControl.ResumeTaskAfterTransById(top.sceneId);
      } else {
        m_TaskControl.AddTaskWithTransByFactory(top.sceneId, top.sceneId, m_pTaskFactory);
      }
      return;
    }
    case SceneTaskCommand::kTransition:
      m_TaskControl.StartTransition(command.transKind, command.transFrames);
      return;
    default:
      return;  // codes 4 and 6 mean nothing
  }
}

}  // namespace VaduZiriZOV4er::GameBase
