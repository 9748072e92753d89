// ITask: the unit of per-frame work. Every scene, layer, sprite, text block, manager and widget is a task, and
// every container of tasks is a task too, so the running game is one tree under the application's scene
// task control. ITaskFactory makes tasks from an integer kind; TaskEntry is a container's record of a task.
// Every container draws a task with a larger id after, and so over, a task with a smaller id.
#pragma once

namespace VaduZiriZOV4er::GameBase {

class ITask {
 public:
  virtual void Initialize() = 0;
  virtual void Update() = 0;
  virtual void Draw() = 0;
  virtual void OnResetDevice() = 0;
  virtual void Suspend() = 0;
  virtual void Resume() = 0;
  virtual void Finalize() = 0;
  // Drawing into a screen capture: the same as drawing on screen unless a task says otherwise.
  virtual void DrawCapture();
  virtual ~ITask() = default;
};

// The one shared empty body: a task with nothing to do on Initialize, OnResetDevice, Suspend, Resume or Finalize
// derives from CTaskBase and overrides only the operations it needs.
class CTaskBase : public ITask {
 public:
  void Initialize() override;
  void OnResetDevice() override;
  void Suspend() override;
  void Resume() override;
  void Finalize() override;
};

class ITaskFactory {
 public:
  // A new task of the given kind; null when this factory makes no such task or creation fails.
  virtual ITask* Create(int kind) = 0;
  // Disposes of a task that this factory created.
  virtual void Destroy(ITask* task) = 0;
  virtual ~ITaskFactory() = default;
};

// The smallest int: what the id queries of the containers answer when there is no such entry.
constexpr int kNoTaskId = static_cast<int>(0x80000000u);

struct TaskEntry {
  ITask* task = nullptr;
  ITaskFactory* factory = nullptr;
  int id = 0;
  bool updateStop = false;
  bool drawStop = false;
  int suspendCount = 0;
  bool removed = false;
  bool owned = false;
  int useCount = 0;
};

}  // namespace VaduZiriZOV4er::GameBase
