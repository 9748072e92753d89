// The places of the game record and the settings record that hold the story's progress, by name. Everything
// that says where the player is in the story lives in the current game record (CGameData): the second int
// block (B[n]), the first int block (A[n]) and the 600 story flags (F[n], a value and an order stamp); marks
// that outlive one play-through live in the settings record's global table (H[n]). Every user of these places
// names them through this header.
#pragma once

namespace Story {

// Entries of the game record's second int block (m_IntB).
enum IntB : int {
  IB_SAVE_TIME_FIRST = 0,         // 0-5: local year, month, day, hour, minute, second of the last stamped save
  IB_RESTORE_MARK = 6,            // k: each talk-state restore sets H[GI_RESTORE_MARK_BASE + k] = 1
  IB_SKIP_AHEAD = 60,             // play-view run: 0 none, 1 running, 2 cancelled at the game end (effect pending)
  IB_SKIP_AHEAD_ANIM = 61,        // frame 0-9 of the talk scene's run indicator
  IB_SKIP_AHEAD_START = 62,       // clock (ms) at the start of the run
  IB_SKIP_AHEAD_BLOCKED = 63,     // 1: a run from this state found no decision point before the game end
  IB_HISTORY_COUNT = 90,          // filled entries of the decision-point history, 0-25
  IB_INNER_SCENE_KIND = 100,      // GameMainSceneKind of the inner scene now running
  IB_STEP = 101,                  // STEP
  IB_SUB = 105,                   // SUB
  IB_SUB2 = 106,                  // SUB2
  IB_CHOICE = 130,                // before a choice the option count, after it the chosen index (0-based)
  IB_CHOICE_OPTION1 = 131,        // 131-133: option ids of the choice to show
  IB_CHOICE_OPTION2 = 132,
  IB_CHOICE_OPTION3 = 133,
  IB_CHOICE_DISABLE = 137,        // 1 disables the second option of the next two-option choice, 2 the first
  IB_ROUTE_GUIDE_TARGET = 2525,   // route-guide target id, copied from the target table at a new game
};

// Entries of the game record's first int block (m_IntA).
enum IntA : int {
  IA_DAY = 3000,           // the day shown to the player; the value SetFlag stores
  IA_DAY_CHANGED = 3001,   // 1: the talk scene restarts its day caption (and clears it)
  IA_DAY2_PASSED = 4000,   // progress stage: 0 new game, 1 from day 2, 2-9 a route or final ending begun
  IA_FLAG_ORDER = 4001,    // the next order stamp
};

// Entries of the settings record's global table (m_GlobalInt, saved in "cfg.sav").
enum GlobalInt : int {
  GI_DAY2_REACHED = 2,
  GI_CONTENT_PACKS = 6,            // bits: 1 "sys_1", 2 "sys_2", 4 "sys_3", 8 "sys_4"
  GI_CLEARED = 50,
  GI_BONUS_SEEN = 51,              // 1 once the title has shown its bonus message
  GI_ROUTE_GUIDE_START = 52,       // the title's new-game item that led to the route guide (0 or 1)
  GI_CHOICE_SEEN_FIRST = 60,       // 60-62: options picked at three key choices (bit 1 first, bit 2 second)
  GI_RESTORE_MARK_BASE = 100,      // + IB_RESTORE_MARK
  GI_START_STEP = 202,             // STEP of a replay or trial start
  GI_FLAG_EVER_SET_BASE = 5000,    // + flag index: 1 once the flag has had a stamped write
};

// Story flags (m_Flags).
enum Flag : int {
  FLAG_COUNT = 600,
  FLAG_GROUP_SIZE = 50,            // the groups IsLatestFlagOfGroup compares within
  FLAG_CHOICE_RECORD_FIRST = 571,  // 571-573: choice records, -1 from a new game
  FLAG_CHOICE_RECORD_COUNT = 3,
  FLAG_ROUTE_CHECK_FIRST = 574,    // 574-582: route-check values 0-3, from UpdateRouteChecks
};

// The content pack whose event-picture variants a start refreshes (GI_CONTENT_PACKS bit).
constexpr int kContentPackSys1 = 1;

// STEP values with a fixed meaning.
constexpr int kStepNewGame = 0;
constexpr int kStepSkipTitle = 2000;
constexpr int kStepFirstRoute = 27000;  // 27000-31000 the heroine routes; SetDay leaves the caption alone there

// The event picture's layer of the talk's pictures.
constexpr int kEventPictureLayer = 102;

}  // namespace Story

// The inner scenes of the story scene, by the kind its factory makes them from.
enum GameMainSceneKind : int {
  GAME_MAIN_NONE = 0,
  GAME_MAIN_TALK = 1,                // talk on the main talk manager
  GAME_MAIN_TALK_PLAY_VIEW = 2,      // talk on the replay talk manager
  GAME_MAIN_SELECTION = 3,           // choice
  GAME_MAIN_SELECTION_ACTION = 4,    // action selection
};

// How a story scene starts, by the scene id that made it.
enum GameMainStartMode : int {
  START_NEW_GAME = 0,
  START_PLAY_VIEW,
  START_SKIP_TITLE,
  START_RESTORE,
  START_RESTORE_SELECTION,
  START_TRIAL,
};
