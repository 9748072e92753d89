// CChangeWindowRecords: the story carried across a window-size change by the in-game scenes (talk, choice,
// action selection). Before the change the game's story scene stores its talk state into the current record,
// whose comment is emptied, and the record is written to "save00.sav"; the 25 history records follow in
// "save00s00.sav" ... "save00s24.sav" (all in the save folder, atomically, with the time stamp). After the change
// each file written is read back through a staging record, the application's record takes what read whole, the
// 26 files are deleted and the story scene restores its talk state (the inner scene restarts without a
// transition on the new talk manager).
//
// A change never costs the player's game: a file that cannot be written or read is logged (one line each) and
// its record stays as the application holds it; without the game's story scene the current record is neither
// written nor read back, and nothing is restored. A replay's scene keeps the replay talk's state in memory
// instead, gives it to the new replay talk manager and restarts itself on its own story; the game's story, when
// one waits beneath the replay, is left alone (its state is the replay's return state).
//
// Game thread only; no lock of its own.
#pragma once

#include "game/app/app.h"
#include "talk/data/talk_data.h"

#include <array>
#include <memory>
#include <string>

class CGameMainScene;

class CChangeWindowRecords {
 public:
  // Before the device and the talk managers go; story is the scene's own story scene.
  void Write(CApp* app, CGameMainScene* story);
  // After the new device and talk managers exist: the files read back and deleted, then the story restored (kind:
  // the scene's own inner kind, which a replay restarts).
  void ReadAndRestore(CApp* app, CGameMainScene* story, int kind);

  // The transfer file of a record of the set (0 the current record, 1 + i history record i).
  static std::string FileOf(int index);

 private:
  std::array<bool, CApp::kRecordCount> m_Written{};
  std::unique_ptr<VaduZiriZOV4er::GameLibrary::TalkManagerData> m_pReplayTalk;
};
