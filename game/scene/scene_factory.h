// CSceneFactory: makes the top-level scenes by id for the application's scene control. A scene gets the
// factory's application as its mediator before it is handed out; ids 2, 3 and those outside 0-30 make none.
#pragma once

#include "base/templates/mediator.h"
#include "gamebase/task/task.h"

class CApp;

class CSceneFactory : public VaduZiriZOV4er::GameBase::ITaskFactory,
                      public VaduZiriZOV4er::Base::Template::mediator<CApp> {
 public:
  explicit CSceneFactory(CApp* app = nullptr) : mediator<CApp>(app) {}

  VaduZiriZOV4er::GameBase::ITask* Create(int id) override;
  void Destroy(VaduZiriZOV4er::GameBase::ITask* task) override { delete task; }
};
