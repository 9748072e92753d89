// The task interfaces of the message side. The message manager holds its text task and backlog as
// ITalkMsgTaskBase (a plain task) and its window as ITalkMsgWinTaskBase, which also answers the pointer.
#pragma once

#include "gamebase/task/task.h"

namespace VaduZiriZOV4er::GameLibrary {

class ITalkMsgTaskBase : public GameBase::ITask {};

class ITalkMsgWinTaskBase : public GameBase::ITask {
 public:
  // Drives the window's buttons with the pointer of this frame; true when the pointer is over the window's
  // controls.
  virtual bool HandleInput(int x, int y, bool click) = 0;
};

}  // namespace VaduZiriZOV4er::GameLibrary
