// The jump scenes: short black scenes that a screen switches to when a switch needs a clean break. Each stops
// the music (and, by kind, the talk sounds and the scene history) when it starts, waits until the scene control
// is idle and then jumps to its target, or ends the program.
#pragma once

#include "game/scene/game_task.h"
#include "game/scene/scene_id.h"

// What a jump scene does, by id.
struct JumpSceneSpec {
  int id;
  int target;            // the scene jumped to; -1: the program ends without the close question
  int transFrames;       // of the fade (kind 1) into the target
  bool clearHistory;     // on start: the scene history cleared
  int stopTalk;          // on start: 0 no talk sounds stopped, 1 the main talk manager's, 2 both managers'
  bool resetTalk;        // before the jump: both talk managers reset
};

class CJumpScene : public IGameTask {
 public:
  // Null for an id that is not a jump scene.
  static const JumpSceneSpec* FindSpec(int id);

  explicit CJumpScene(const JumpSceneSpec& spec) : m_Spec(spec) {}

  void Initialize() override;
  void Update() override;
  // The whole frame in opaque black.
  void Draw() override;

  const JumpSceneSpec& GetSpec() const { return m_Spec; }

 private:
  const JumpSceneSpec& m_Spec;
};

// The named jump scenes: one class per id over the table.
template <int Id>
class CJumpSceneOf : public CJumpScene {
 public:
  CJumpSceneOf() : CJumpScene(*FindSpec(Id)) {}
};
using CJumpToRootGuideScene = CJumpSceneOf<SCENE_JUMP_TO_ROOT_GUIDE>;
using CJumpToExitScene = CJumpSceneOf<SCENE_JUMP_TO_EXIT>;
using CJumpToTitleScene = CJumpSceneOf<SCENE_JUMP_TO_TITLE>;
using CJumpToGameMainScene = CJumpSceneOf<SCENE_JUMP_TO_GAME_MAIN>;
using CJumpToGameMainPlayViewScene = CJumpSceneOf<SCENE_JUMP_TO_GAME_MAIN_PLAY_VIEW>;
using CJumpToGameMainSkipTitleScene = CJumpSceneOf<SCENE_JUMP_TO_GAME_MAIN_SKIP_TITLE>;
using CJumpToGameMainRestoreScene = CJumpSceneOf<SCENE_JUMP_TO_GAME_MAIN_RESTORE>;
using CJumpToGameMainRestoreSelectionScene = CJumpSceneOf<SCENE_JUMP_TO_GAME_MAIN_RESTORE_SELECTION>;
using CJumpToGameMainTrial = CJumpSceneOf<SCENE_JUMP_TO_GAME_MAIN_TRIAL>;
