// IGameTask: a task of the game's own scenes, which reaches the application object through its mediator.
#pragma once

#include "base/templates/mediator.h"
#include "gamebase/task/task.h"

class CApp;

class IGameTask : public VaduZiriZOV4er::GameBase::CTaskBase, public VaduZiriZOV4er::Base::Template::mediator<CApp> {
 public:
  explicit IGameTask(CApp* app = nullptr) : mediator<CApp>(app) {}
};
