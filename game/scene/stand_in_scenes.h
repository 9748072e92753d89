// Stand-ins: a plain scene that draws black with its scene's name and counts its updates and draws, for tests
// of the shell that want a scene with no behaviour of its own. At its first decide or cancel a called one steps
// the menu-call state as every menu does and returns; the others leave for the title through its jump scene.
//
// Every scene id of the game has a scene of its own; a test asks for the stand-in of an id with
// UseStandInScene, and the scene factory then makes the stand-in instead of the real scene.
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

// While use is true for the id, the scene factory makes its stand-in (tests only; game thread).
void UseStandInScene(int id, bool use);
// A stand-in for the id when a test asked for one, else null.
IGameTask* CreateStandInScene(int id);
