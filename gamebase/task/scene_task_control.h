// CSceneTaskControl: runs a stack of scenes. A scene is a task that the scene factory makes from its scene id;
// the id is also its task id in the inner container. Scenes post commands (jump, call, fast call, return, the
// transition that carries them out) at any time; the queue takes effect together at the control's next Update,
// and every change of scene goes through the transitions of the inner CTaskControlWithTrans.
//
// The usual pattern is a JumpScene (or CallScene, CallFastScene, ReturnScene) followed by SetTransition: the
// first stages the change in the inner container, the second starts the transition that carries it out. The
// history holds the scenes below the current one, newest first; a scene left by a fast call stays alive in the
// inner container, suspended, and is marked kept.
//
// A scene's task has its scene id while it runs. Two scenes of one id may be alive at once (one script scene
// fast-calling another, or a kept scene whose id is called again further up): the one that is left or kept makes
// way by taking a free task id, recorded in its history entry, and takes its scene id back when it is returned to.
//
// A jump, call or fast call posted with a refusal step is refused when its scene cannot be made (the factory
// makes none): the current scene and the history stay as they are and the step runs instead (its owner logs the
// refusal and puts its own records back). Without one such a command is carried out all the same: the id becomes
// current and nothing is drawn.
//
// Game thread only; no lock.
#pragma once

#include <functional>
#include <list>
#include <memory>
#include <vector>

#include "gamebase/task/task.h"
#include "gamebase/task/task_control_with_trans.h"

namespace VaduZiriZOV4er::GameBase {

struct SceneTaskCommand {
  enum Op : int { kJump = 0, kCall = 1, kCallFast = 2, kReturn = 3, kTransition = 5 };

  int op = kJump;
  std::vector<int> sceneIds;
  int transKind = 0;
  int transFrames = 0;
  // Runs in place of a jump, call or fast call whose scene cannot be made.
  std::function<void()> onRefused;
};

struct SceneHistoryEntry {
  int sceneId = 0;
  bool kept = false;  // left with a fast call: the scene's task still exists, suspended
  int taskId = 0;     // while kept: the id of that task, the scene id unless it made way for a scene of its id
};

class CSceneTaskControl : public ITask {
 public:
  CSceneTaskControl() = default;
  // The inner container runs its transitions through the given driver (a test's recording driver, for one).
  explicit CSceneTaskControl(std::unique_ptr<CTaskControlWithTrans::ITransiter3D> driver);
  CSceneTaskControl(const CSceneTaskControl&) = delete;
  CSceneTaskControl& operator=(const CSceneTaskControl&) = delete;

  void Initialize() override;
  // Applies the queued commands in order, then runs the inner container's Update.
  void Update() override;
  void Draw() override;
  void OnResetDevice() override;
  void Suspend() override;
  void Resume() override;
  void Finalize() override;
  void DrawCapture() override;
  // Every scene finalised and disposed of.
  ~CSceneTaskControl() override;

  virtual bool StartMotionBlur(int strength);
  virtual void EndMotionBlur(int frames);
  virtual void StopMotionBlur();
  virtual bool IsMotionBlur();

  // Posting: nothing takes effect before the next Update. With onRefused the command may be refused (above).
  void JumpScene(int sceneId, std::function<void()> onRefused = nullptr);
  void CallScene(int sceneId, std::function<void()> onRefused = nullptr);
  void CallFastScene(int sceneId, std::function<void()> onRefused = nullptr);
  void ReturnScene();
  // Queues the transition and marks a command pending at once. True.
  bool SetTransition(int kind, int frames);

  // A transition runs or a transition is queued.
  bool IsTransition();
  // A return would find a scene: one waits in the history, or a queued call puts one there.
  bool HasSceneBelow() const;
  // The scenes kept by fast calls are removed at once; then the history is forgotten.
  void ClearSceneHistory();
  // Forgets the queued commands (and the pending mark) before they take effect.
  void ClearCommands();

  ITaskFactory* m_pTaskFactory = nullptr;  // the scene factory, not owned; set by the owner
  CTaskControlWithTrans m_TaskControl;
  std::list<SceneTaskCommand> m_Commands;
  std::list<SceneHistoryEntry> m_History;  // newest first
  bool m_HasCurrent = false;
  int m_CurrentId = 0;
  bool m_CommandPending = false;

 private:
  void _Apply(const SceneTaskCommand& command);
  // A jump, call or fast call.
  void _Change(const SceneTaskCommand& command);
  void _Return();
  // A scene kept below that holds the id gives it up for a free one; that history entry (its new task id in it)
  // or null.
  SceneHistoryEntry* _MakeWay(int id);
  // A task id no task has, for a scene that makes way.
  int _FreeTaskId();
  // Pushes ids[0 .. n-2] onto the history, the last of them on top.
  void _PushCalled(const std::vector<int>& ids);
};

}  // namespace VaduZiriZOV4er::GameBase
