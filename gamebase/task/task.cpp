#include "gamebase/task/task.h"

namespace VaduZiriZOV4er::GameBase {

void ITask::DrawCapture() { Draw(); }

}  // namespace VaduZiriZOV4er::GameBase
