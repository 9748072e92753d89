/*
 * Logs the calls made on test tasks, prints them as words and judges a finished log against the
 * task life cycle. A task appends each call to a CallLog it shares with its factory and then runs
 * any action hung on that call, so calls caused by the action follow it in the log. Take reads the
 * log through a cursor, while Count and LifecycleFaults go over the whole of it. Tasks and
 * factories hold the log by reference, so it has to outlive them.
 */
#include "recording_task.h"

#include <map>

namespace orvane_test {

using VaduZiriZOV4er::GameBase::ITask;

const char* TaskCallWord(TaskCall call) {
  // The words stand in the order of TaskCall. The assertion below catches a missing word but not
  // two that are swapped.
  static const char* const kWords[] = {"init",    "update", "draw",   "reset",  "suspend", "resume",
                                       "final",   "capture", "delete", "create", "destroy"};
  static_assert(sizeof(kWords) / sizeof(kWords[0]) == static_cast<size_t>(TaskCall::Count));
  return kWords[static_cast<size_t>(call)];
}

std::string CallLog::Take() {
  std::string text;
  // Only the cursor moves; the entries stay, so calls already taken still count in later checks.
  for (; m_Taken < m_Calls.size(); ++m_Taken) {
    if (!text.empty()) text += ' ';
    text += TaskCallWord(m_Calls[m_Taken].call);
    text += std::to_string(m_Calls[m_Taken].label);
  }
  return text;
}

int CallLog::Count(TaskCall call, int label) const {
  int count = 0;
  for (const LoggedCall& logged : m_Calls) count += logged.call == call && logged.label == label ? 1 : 0;
  return count;
}

int RecordingTask::s_Alive = 0;

// Logged here rather than in the factory, so a deletion shows up whoever does it.
RecordingTask::~RecordingTask() {
  --s_Alive;
  m_Log.Add(TaskCall::Deleted, m_Label);
}

RecordingTask& RecordingTask::On(TaskCall call, std::function<void()> action) {
  m_Actions[static_cast<size_t>(call)] = std::move(action);
  return *this;
}

void RecordingTask::Record(TaskCall call) {
  m_Log.Add(call, m_Label);
  // A copy, so an action that replaces itself through On keeps running.
  std::function<void()> action = m_Actions[static_cast<size_t>(call)];
  if (action) action();
}

ITask* RecordingFactory::Create(int kind) {
  // A refused kind leaves no trace in the log.
  if (kind < 0) return nullptr;
  auto* task = new RecordingTask(m_Log, kind);
  // Logged before onCreate runs, so whatever the hook does to the task comes after its creation.
  m_Log.Add(TaskCall::Created, kind);
  if (onCreate) onCreate(*task);
  return task;
}

void RecordingFactory::Destroy(ITask* task) {
  // The cast is unchecked: the task must be a RecordingTask and not null. A normal end logs
  // destroy and then delete.
  auto* recording = static_cast<RecordingTask*>(task);
  m_Log.Add(TaskCall::Destroyed, recording->Label());
  delete recording;
}

std::string LifecycleFaults(const CallLog& log, bool requireFinalized) {
  enum class Stage { New, Live, Finalized, Gone };
  struct State {
    Stage stage = Stage::New;
    bool suspended = false;
  };
  std::map<int, State> states;
  std::string faults;
  auto fault = [&faults](const LoggedCall& logged, const char* what) {
    faults += std::string(TaskCallWord(logged.call)) + std::to_string(logged.label) + ": " + what + "\n";
  };
  for (const LoggedCall& logged : log.All()) {
    // A label seen for the first time starts as New, so tasks built without a factory need no
    // Created entry. The label is the identity: two tasks sharing one are judged as a single task.
    State& state = states[logged.label];
    if (state.stage == Stage::Gone) {
      fault(logged, "after the task was deleted");
      continue;
    }
    switch (logged.call) {
      case TaskCall::Created:
        if (state.stage != Stage::New) fault(logged, "label made twice");
        break;
      case TaskCall::Initialize:
        if (state.stage != Stage::New) fault(logged, "initialised again");
        state.stage = Stage::Live;
        break;
      case TaskCall::Update:
      case TaskCall::Draw:
      case TaskCall::DrawCapture:
        if (state.stage != Stage::Live) fault(logged, "outside the task's life");
        if (state.suspended) fault(logged, "while suspended");
        break;
      case TaskCall::OnResetDevice:
        if (state.stage != Stage::Live) fault(logged, "outside the task's life");
        break;
      case TaskCall::Suspend:
      case TaskCall::Resume:
        if (state.stage != Stage::Live) fault(logged, "outside the task's life");
        // Suspend needs the flag false and Resume needs it true. A second Suspend in a row
        // compares true with false and is reported.
        if (state.suspended != (logged.call == TaskCall::Resume)) fault(logged, "out of turn");
        state.suspended = logged.call == TaskCall::Suspend;
        break;
      case TaskCall::Finalize:
        if (state.stage != Stage::Live) fault(logged, "not once after Initialize");
        state.stage = Stage::Finalized;
        break;
      case TaskCall::Destroyed:
        // The stage is left alone, so a live task destroyed too early is reported here and again
        // at its deletion.
        if (state.stage != Stage::Finalized) fault(logged, "before Finalize");
        break;
      case TaskCall::Deleted:
        // A task that never entered a container (a refused add) may be deleted unfinalised.
        if (state.stage == Stage::Live) fault(logged, "before Finalize");
        state.stage = Stage::Gone;
        break;
      case TaskCall::Count:
        break;
    }
  }
  if (requireFinalized) {
    for (const auto& [label, state] : states) {
      // A task that was never initialised owes no Finalize and is passed over.
      if (state.stage == Stage::Live) faults += "label " + std::to_string(label) + " never finalised\n";
    }
  }
  return faults;
}

}  // namespace orvane_test
