// The inner scenes of the story scene by kind. Until the talk, choice and action-selection scenes are built,
// each kind is a plain stand-in here: a talk (kinds 1 and 2) plays the script its launcher started on the talk
// manager of its kind (input, buttons and drawing as a talk scene has them) and, once the script has ended and
// nothing is changing, runs the step table; a choice (kind 3) takes its first option with the pick's side
// effects (ApplyChoiceResult), an action selection (kind 4) its first offered candidate slot (the decision
// point pushed onto the history first in both), and runs the step table.
//
// A scene's own issue replaces its stand-in here: CreateStoryInnerScene then makes the real scene for its kind.
#pragma once

#include "game/scene/game_task.h"

class CGameMainScene;
namespace VaduZiriZOV4er::GameLibrary {
class CTalkManager;
}

class CStoryStandInScene : public IGameTask {
 public:
  CStoryStandInScene(int kind, CGameMainScene* story);

  void Update() override;
  void Draw() override;
  void DrawCapture() override;
  void OnResetDevice() override;

  int GetKind() const { return m_Kind; }

 private:
  // The talk manager a talk kind drives; null for the other kinds or without one.
  VaduZiriZOV4er::GameLibrary::CTalkManager* _Talk();

  int m_Kind;
  CGameMainScene* m_pStory;
  bool m_Done = false;  // the step table has been run for this scene
};

// The inner scene of a kind 1-4 for the story scene.
IGameTask* CreateStoryInnerScene(int kind, CGameMainScene* story);
