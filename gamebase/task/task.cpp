/*
 * Supplies the fallback task behaviour: capturing reuses drawing, and the optional steps do
 * nothing.
 */
#include "gamebase/task/task.h"

namespace VaduZiriZOV4er::GameBase {

// Dispatches virtually, so the derived task's Draw runs.
void ITask::DrawCapture() { Draw(); }

void CTaskBase::Initialize() {}
void CTaskBase::OnResetDevice() {}
void CTaskBase::Suspend() {}
void CTaskBase::Resume() {}
void CTaskBase::Finalize() {}

}  // namespace VaduZiriZOV4er::GameBase
