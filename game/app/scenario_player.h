// CScenarioPlayer: the authors' switch "--scenario <file>". It plays one compiled scenario in the game window on
// a talk of its own, as the talk scene will: over the application's settings record (with its read-text
// record), input devices and logical keys (which the frame loop updates), a texture pool, a game record and one
// talk manager. Each frame it hands the talk the decide and cancel keys and the pointer, updates it, keeps the window buttons
// in step (Skip and Auto switch the modes, LogMode opens the backlog, HideWin hides the window) and draws it.
// When the script has run out it logs a line and tells its owner to end the program (whose application saves
// the settings and read-text records).
//
// A change of window type rebuilds the talk as the game's replay does (see change_window_records.h): before the
// device goes the talk's state is kept in memory, the talk deleted and the pool's pictures put away; on the new
// device the pool is loaded again and a new talk, laid out for the new screen, takes the state back (the
// pictures, the message window and its buttons, the sounds, the script at its current message). A movie on the
// movie layer is carried over alive and goes on where it was (or stays on its last picture once it has ended)
// rather than starting again.
//
// Game thread only; the window-change manager's lock is taken alone (Add, Remove).
#pragma once

#include "base/input/mouse.h"
#include "base/input/virtual_key.h"
#include "game/app/change_window.h"
#include "gamebase/texture/texture_pool.h"
#include "sound/movie/movie_texture.h"
#include "talk/data/game_data.h"
#include "talk/data/talk_data.h"
#include "talk/record/config_data.h"

#include <memory>
#include <string>

namespace VaduZiriZOV4er::GameLibrary {
class CTalkManager;
}

class CScenarioPlayer : public IChangeWindow {
 public:
  // Message window buttons by kind.
  enum Button : int { kAutoButton = 6, kSkipButton = 7, kHideButton = 8, kLogButton = 12 };

  // The file as the switch gave it (resolved by the caller), the name the talk plays it by (and keeps its read
  // marks under), the application's settings record, loaded and with its screen size, and its mouse and logical
  // keys (none owned; they outlive the player). Nothing is built until Start.
  CScenarioPlayer(std::string file, std::string name, VaduZiriZOV4er::GameLibrary::CConfigData* config,
                  VaduZiriZOV4er::Base::Input::CMouse* mouse, VaduZiriZOV4er::Base::Input::CVirtualKey* keys);
  ~CScenarioPlayer() override;
  CScenarioPlayer(const CScenarioPlayer&) = delete;
  CScenarioPlayer& operator=(const CScenarioPlayer&) = delete;

  // Builds the talk and plays the file; false when the script cannot be loaded (logged, and one line on stderr
  // saying why).
  bool Start();
  // Why a file that would not load cannot be played, as one line for the terminal (UTF-8): it cannot be
  // opened, it is a scenario source (with the command that compiles it), or it is not a compiled scenario.
  static std::string DescribeUnplayable(const std::string& file);
  // One frame of the talk on the frame's input; false once the script has run out.
  bool Update();
  void Draw();
  void OnResetDevice();

  // -- IChangeWindow: the talk kept and made again over the new device (registered by Start).
  void BeforeChangeWindow() override;
  void AfterChangeWindow() override;

  // One frame of a talk driven by the player: the decide and cancel keys and the pointer handed in, the talk
  // updated, the window buttons kept in step, Skip, Auto, LogMode and HideWin followed.
  // The talk's input of a frame (talk/manager/talk_input.h, which the scripted talk scene shares).
  static bool HandTalkInput(VaduZiriZOV4er::GameLibrary::CTalkManager& talk, VaduZiriZOV4er::Base::Input::CMouse* mouse,
                            VaduZiriZOV4er::Base::Input::CVirtualKey* keys, bool blocked = false);
  static void RunTalkFrame(VaduZiriZOV4er::GameLibrary::CTalkManager& talk, VaduZiriZOV4er::Base::Input::CMouse* mouse,
                           VaduZiriZOV4er::Base::Input::CVirtualKey* keys);

 private:
  static void _FollowButtons(VaduZiriZOV4er::GameLibrary::CTalkManager& talk);
  // A new talk over the player's records, pool and input, its message window laid out for the current screen.
  void _MakeTalk();
  void _Finish();

  std::string m_File;
  std::string m_Name;
  VaduZiriZOV4er::GameLibrary::CConfigData* m_pConfig;
  VaduZiriZOV4er::Base::Input::CMouse* m_pMouse;
  VaduZiriZOV4er::Base::Input::CVirtualKey* m_pVirtualKey;
  VaduZiriZOV4er::GameLibrary::CGameData m_GameData;
  VaduZiriZOV4er::GameBase::CTexturePool m_TexturePool;
  std::unique_ptr<VaduZiriZOV4er::GameLibrary::CTalkManager> m_pTalk;
  // The talk's state and its movie while the window changes.
  std::unique_ptr<VaduZiriZOV4er::GameLibrary::TalkManagerData> m_pKeptTalk;
  std::unique_ptr<VaduZiriZOV4er::Base::Multimedia::CMovieTexture> m_pKeptMovie;
  bool m_Listening = false;
  bool m_Finished = false;
};
