// The common base of the message side's tasks that their message manager owns and reaches through their kind
// (the text task and the backlog). It adds nothing to ITask.
#pragma once

#include "gamebase/task/task.h"

namespace VaduZiriZOV4er::GameLibrary {

class ITalkMsgTaskBase : public GameBase::ITask {};

}  // namespace VaduZiriZOV4er::GameLibrary
