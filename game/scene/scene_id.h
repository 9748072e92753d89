// The ids of the top-level scenes that the scene factory makes (CSceneFactory::Create, CApp::JumpScene,
// CApp::CallScene).
#pragma once

enum SceneId : int {
  SCENE_BEGIN = 0,
  SCENE_BEGIN_SCRIPT = 1,
  // 2 and 3 make no scene.
  SCENE_START_UP = 4,
  SCENE_LOGO = 5,
  SCENE_TITLE = 6,
  SCENE_DATA_LOAD = 7,
  SCENE_DATA_SAVE = 8,
  SCENE_CG_VIEW = 9,
  SCENE_INNER_CG_VIEW = 10,
  SCENE_PLAY_VIEW = 11,
  SCENE_SOUND_VIEW = 12,
  SCENE_CONFIG = 13,
  SCENE_TRIAL_SELECTION = 14,
  SCENE_ROOT_GUIDE_SELECTION = 15,
  SCENE_GAME_MAIN = 16,
  SCENE_GAME_MAIN_PLAY_VIEW = 17,
  SCENE_GAME_MAIN_SKIP_TITLE = 18,
  SCENE_GAME_MAIN_RESTORE = 19,
  SCENE_GAME_MAIN_RESTORE_SELECTION = 20,
  SCENE_GAME_MAIN_TRIAL = 21,
  SCENE_JUMP_TO_ROOT_GUIDE = 22,
  SCENE_JUMP_TO_EXIT = 23,
  SCENE_JUMP_TO_TITLE = 24,
  SCENE_JUMP_TO_GAME_MAIN = 25,
  SCENE_JUMP_TO_GAME_MAIN_PLAY_VIEW = 26,
  SCENE_JUMP_TO_GAME_MAIN_SKIP_TITLE = 27,
  SCENE_JUMP_TO_GAME_MAIN_RESTORE = 28,
  SCENE_JUMP_TO_GAME_MAIN_RESTORE_SELECTION = 29,
  SCENE_JUMP_TO_GAME_MAIN_TRIAL = 30,
  SCENE_ID_COUNT = 31,
};

// The name of a scene id for logs and stand-ins ("SCENE_TITLE"); "" for an id outside the table or 2, 3.
const char* SceneName(int id);

// The menu-call state a called menu screen leaves behind when it returns: 1 becomes 3, 2 becomes 4 and 5
// becomes 6 (the caller then releases the buttons that opened it); any other state stays.
int MenuReturnStep(int state);
