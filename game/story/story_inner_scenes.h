// The inner scenes of the story scene by kind. The talk (kinds 1 and 2) is CGameTalkScene, the choice (kind 3)
// CGameSelectionScene, the action map (kind 4) CGameSelectionScene_Action. Any other kind gets a plain stand-in
// that runs the step table once.
//
// A scene's own issue replaces its stand-in here: CreateStoryInnerScene then makes the real scene for its kind.
#pragma once

#include "game/scene/game_task.h"

class CGameMainScene;

class CStoryStandInScene : public IGameTask {
 public:
  CStoryStandInScene(int kind, CGameMainScene* story);

  void Update() override;
  void Draw() override {}

  int GetKind() const { return m_Kind; }

 private:
  int m_Kind;
  CGameMainScene* m_pStory;
  bool m_Done = false;  // the step table has been run for this scene
};

// The inner scene of a kind 1-4 for the story scene.
IGameTask* CreateStoryInnerScene(int kind, CGameMainScene* story);
