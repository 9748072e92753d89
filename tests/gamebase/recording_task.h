// Recording tasks for container tests: every call a task receives is logged with the task's label, and a test
// can hang an action on any operation (a task that removes itself in its Update, adds another in its Draw...).
// A log reads back as text, "update3 update2 draw1", and LifecycleFaults checks a whole run against the task
// contract.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "gamebase/task/task.h"

namespace orvane_test {

enum class TaskCall : uint8_t {
  Initialize,
  Update,
  Draw,
  OnResetDevice,
  Suspend,
  Resume,
  Finalize,
  DrawCapture,
  Deleted,    // the task's destructor ran
  Created,    // a RecordingFactory made it
  Destroyed,  // a RecordingFactory's Destroy received it
  Count
};

// Words of the text form: init update draw reset suspend resume final capture delete create destroy.
const char* TaskCallWord(TaskCall call);

struct LoggedCall {
  TaskCall call;
  int label;
};

class CallLog {
 public:
  void Add(TaskCall call, int label) { m_Calls.push_back({call, label}); }
  // The calls since the last Take as words with labels ("update3 draw1"), then forgets them.
  std::string Take();
  // How many times the task with the label received the call, over the whole log (Take does not reset it).
  int Count(TaskCall call, int label) const;
  const std::vector<LoggedCall>& All() const { return m_Calls; }

 private:
  std::vector<LoggedCall> m_Calls;
  size_t m_Taken = 0;
};

class RecordingTask : public VaduZiriZOV4er::GameBase::ITask {
 public:
  RecordingTask(CallLog& log, int label) : m_Log(log), m_Label(label) { ++s_Alive; }
  ~RecordingTask() override;
  RecordingTask(const RecordingTask&) = delete;
  RecordingTask& operator=(const RecordingTask&) = delete;

  // Runs the action each time the operation is called, after logging the call. Replaces an earlier action.
  RecordingTask& On(TaskCall call, std::function<void()> action);
  int Label() const { return m_Label; }
  // Recording tasks alive in the process.
  static int Alive() { return s_Alive; }

  void Initialize() override { Record(TaskCall::Initialize); }
  void Update() override { Record(TaskCall::Update); }
  void Draw() override { Record(TaskCall::Draw); }
  void OnResetDevice() override { Record(TaskCall::OnResetDevice); }
  void Suspend() override { Record(TaskCall::Suspend); }
  void Resume() override { Record(TaskCall::Resume); }
  void Finalize() override { Record(TaskCall::Finalize); }
  void DrawCapture() override { Record(TaskCall::DrawCapture); }

 private:
  void Record(TaskCall call);

  CallLog& m_Log;
  int m_Label;
  std::function<void()> m_Actions[static_cast<size_t>(TaskCall::Count)];
  static int s_Alive;
};

// Makes a RecordingTask labelled with the kind; a negative kind makes nothing. Destroy logs and deletes.
class RecordingFactory : public VaduZiriZOV4er::GameBase::ITaskFactory {
 public:
  explicit RecordingFactory(CallLog& log) : m_Log(log) {}
  VaduZiriZOV4er::GameBase::ITask* Create(int kind) override;
  void Destroy(VaduZiriZOV4er::GameBase::ITask* task) override;

  // Called on every task the factory makes, before it is returned (to hang actions on it).
  std::function<void(RecordingTask&)> onCreate;

 private:
  CallLog& m_Log;
};

// Checks every labelled task's calls in the log against the task contract: Initialize first and once, nothing
// but a deletion after Finalize, Finalize once before a factory's Destroy or the deletion, Suspend and Resume
// alternating, no Update, Draw or DrawCapture while suspended. With requireFinalized, every initialised task must
// also have been finalised. Returns one line per fault; empty when the log is clean.
std::string LifecycleFaults(const CallLog& log, bool requireFinalized);

}  // namespace orvane_test
