// The inner scenes of the story scene by kind. The talk (kinds 1 and 2) is CGameTalkScene, the choice (kind 3)
// CGameSelectionScene. Until the action-selection scene is built, kind 4 is a plain stand-in here: an action
// selection takes its first offered candidate slot (the decision point pushed onto the history first) and runs
// the step table.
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
