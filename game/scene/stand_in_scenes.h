// Stand-ins for the front-end scenes that do not exist yet (ids 4-15 but the title, the gallery and its
// viewer). Each draws black with its scene's name. At its first decide or cancel a called one steps the
// menu-call state as every menu does and returns; the others leave for the title through its jump scene. The start-up chooser and the logo mark the
// game as started before (as the logo does) and go on to the first scene (CApp::GetFirstScene, the title
// unless the authors chose another) once the control is idle.
//
// A scene's own issue replaces its stand-in here: CreateStandInScene then makes nothing for that id.
#pragma once

#include "game/app/change_window.h"
#include "game/scene/game_task.h"
#include "gamebase/text/string_texture.h"

#include <memory>

class CStandInScene : public IGameTask, public IChangeWindow {
 public:
  explicit CStandInScene(int id);
  ~CStandInScene() override;

  void Initialize() override;
  void Update() override;
  void Draw() override;
  void BeforeChangeWindow() override;
  void AfterChangeWindow() override;

  int GetId() const { return m_Id; }
  bool IsCalled() const { return m_Called; }
  // For checks: frames updated and drawn.
  int GetUpdateCount() const { return m_Updates; }
  int GetDrawCount() const { return m_Draws; }

 private:
  void _MakeName();

  int m_Id;
  bool m_Called = false;
  bool m_Done = false;
  int m_Updates = 0;
  int m_Draws = 0;
  std::unique_ptr<VaduZiriZOV4er::GameBase::CStringTexture> m_pName;
};

// A stand-in for the id, or null when the id has a real scene or none at all.
IGameTask* CreateStandInScene(int id);
