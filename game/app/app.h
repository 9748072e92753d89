// CApp: the game's application object on the game thread. It owns what outlives a single scene: the input
// devices and the logical keys, the menu music, the channel sounds and the system sounds, the settings record
// (loaded at construction, saved at destruction), the current game record and the 25 history records, the two
// talk managers, the texture pool, the shared one-line text input, the draw frame and the route-guide target
// table. Its main loop is the game's frame loop: once per frame it pumps the window messages, keeps the window
// at the client size of its window type, applies a requested window type, follows the screen mode (full screen
// entered or left by the window itself is taken into the settings), pauses the game while the window is
// inactive (the scenes drawn but not updated, wave sounds muted, input locked, the menu music paused at its
// position), advances the top-level scene control and draws it. With the setting "DebugMode" on, the debug
// overlay is drawn over each drawn frame.
//
// The authors' switches play one sound, one movie or one scenario in the window instead of the scenes (and
// without the safe-display step of a first start).
//
// Game thread only. Following the window and the screen mode takes no lock of its own: placing the window and
// changing the display mode take the window table's lock and the display state's lock one at a time (the SDL
// window follows on this thread, which is the video thread), never under the device lock; the device reset that
// follows takes the device lock alone. A window-size change holds the window-change manager's lock while it
// tells the listeners (see change_window.h).
#pragma once

#include "base/app/app_frame.h"
#include "base/input/keyboard.h"
#include "base/input/mouse.h"
#include "base/input/virtual_key.h"
#include "base/timer/fps_timer.h"
#include "base/window/win_msg_hook.h"
#include "game/scene/scene_id.h"
#include "game/widget/full_screen_strip.h"
#include "gamebase/text/edit_text_texture.h"
#include "gamebase/texture/texture_pool.h"
#include "graphics3d/device/draw_frame.h"
#include "sound/soundex/sound_ex.h"
#include "talk/data/game_data.h"
#include "talk/record/config_data.h"

#include <functional>
#include <memory>
#include <string>

class CGameMainScene;
class CMyAppBase;
class CScenarioPlayer;
class CSceneFactory;
class CTargetSelect;

namespace VaduZiriZOV4er::Base::Auxiliary {
class CDebugStringLayer3D;
}
namespace VaduZiriZOV4er::Base::Graphics::Graphics3D {
class ITrans3DFactory;
}
namespace VaduZiriZOV4er::Base::Multimedia {
class CMovieTexture;
}
namespace VaduZiriZOV4er::GameBase {
class CSceneTaskControl;
}
namespace VaduZiriZOV4er::GameLibrary {
class CTalkManager;
}

class CApp : public VaduZiriZOV4er::Base::AppFrame::CAppFrame, public VaduZiriZOV4er::Base::AppFrame::IWinMsgHook {
 public:
  // Entries of the settings record's global table that the application writes.
  enum GlobalIndex : int {
    GI_STARTED_BEFORE = 4,           // 0 until the logo scene has run once
    GI_LAST_SIZE_CLICKED = 10,       // the size index (0-5) last clicked on the start-up chooser
    GI_WINDOW_TOO_LARGE_BASE = 20,   // + size 0-5 (the window types in their order): 1 when the desktop is
                                     // smaller than that size
    GI_FULL_SCREEN_MODE_BASE = 30,   // + size 0-5: 1 when the display offers a full-screen mode of that size
  };
  // The logical keys the game binds; scenes ask these, never a device key.
  enum Key : int { kKeyDecide = 0, kKeyCancel = 1, kKeyPageUp = 2, kKeyPageDown = 3, kKeySkipHeld = 4 };
  static constexpr int kHistoryCount = 25;
  static constexpr int kChannelCount = 5;
  // The window type of the safe display of a first start (800 x 600, 4:3, small).
  static constexpr int kSafeWindowType = 12;

  // Loads the settings record ("cfg.sav", "read.sav"; defaults without them) and its screen size, makes the
  // draw frame (the window's Direct3D device) and then the main talk manager.
  explicit CApp(CMyAppBase* owner);
  // Deletes the talk managers, saves the settings record and releases the device.
  ~CApp() override;
  CApp(const CApp&) = delete;
  CApp& operator=(const CApp&) = delete;

  // The frame loop (the override of the application frame's main-loop slot).
  void MainLoop() override;
  // F9 opens the debug flag tool (see debug_flag_tool.h) with "DebugMode" on, read again at each press; every
  // key-down ends the hook chain here. A paint message presents the painted rectangle.
  LRESULT WinMsgProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) override;

  // Applies the settings record after a change: the window takes the screen mode of settings entry 0 when it
  // differs from the current one, the system sounds, the music and the channels take their levels, and the
  // record's listeners are told.
  void ApplyConfig();
  // The levels ApplyConfig gives (0-1000), from a settings record and the channel factor.
  static int EffectLevel(const VaduZiriZOV4er::GameLibrary::CConfigData& config);
  static int MusicLevel(const VaduZiriZOV4er::GameLibrary::CConfigData& config);
  static int ChannelLevel(const VaduZiriZOV4er::GameLibrary::CConfigData& config, int channelScale);
  // Binds logical keys 0-4 (decide: left button, then Space, or Return with the key swap; cancel: right
  // button, then Return or Space, then Esc; page up, page down; Ctrl skips while held) on the application's
  // keys; BindKeys does it on any set of keys.
  void BindDefaultKeys();
  // A logical key holds one code per device: Esc reaches the cancel key through a second view of the keyboard
  // (KeyAlias), beside Return or Space.
  static void BindKeys(VaduZiriZOV4er::Base::Input::CVirtualKey* keys, VaduZiriZOV4er::Base::Input::IKeyBase* keyboard,
                       VaduZiriZOV4er::Base::Input::IKeyBase* keyboardAlias,
                       VaduZiriZOV4er::Base::Input::IKeyBase* mouse, bool keySwap);
  // A device that answers as another one does (the keys' second view of a keyboard).
  class KeyAlias : public VaduZiriZOV4er::Base::Input::IKeyBase {
   public:
    explicit KeyAlias(VaduZiriZOV4er::Base::Input::IKeyBase* device) : m_pDevice(device) {}
    bool Update() override { return true; }
    bool IsPress(int code) override { return m_pDevice->IsPress(code); }
    bool IsPushDown(int code) override { return m_pDevice->IsPushDown(code); }
    bool IsPushUp(int code) override { return m_pDevice->IsPushUp(code); }

   private:
    VaduZiriZOV4er::Base::Input::IKeyBase* m_pDevice;
  };

  // Deletes and re-creates the main talk manager, or the replay one.
  void CreateTalkManager();
  void CreatePlayViewTalkManager();

  void PlayDecideSound();
  void PlayCancelSound();
  void PlayCursorSound();

  // Scene commands: posted on the top-level scene control, applied at its next update.
  void JumpScene(SceneId id, int transKind, int transFrames);
  void CallScene(SceneId id, int transFrames);
  // Back to the scene below; a scene with none below (opened by "--scene") goes to the title instead, through
  // its jump scene.
  void ReturnScene();
  // A transition runs or a command is pending on the top-level control.
  bool IsSceneChanging();

  // Changes the window to the type of settings entry 50: the listeners are told before, the talk managers and
  // the device go, the window takes its new client size, the device and the talk managers come back, the
  // listeners are told after and finished, and the screen mode is applied again.
  void ChangeWindowSize();

  // Ends the program as Exit does (no close question), once.
  void RequestExit();

  // The return state of a replay or a play-view run: the current record as "play_view.sav" and the 25 history
  // records as "play_view200.sav" ... "play_view224.sav" in the save folder, each written atomically; the
  // records written are also kept in memory, for a file that later does not read. False, logged, when a file
  // could not be written (the copy is kept all the same). With stamp the files carry the date and time of the
  // write (the kept copies too); the current record and the history themselves are left as they are.
  bool SavePlayViewState(bool stamp = false);
  // The save folder (user data folder + "\save") and the names of the return-state files.
  static std::string SaveFolder();
  static std::string PlayViewFile();
  static std::string PlayViewHistoryFile(int index);
  // The kept copy of the return state: index 0 the current record, 1-25 the history; null before the first
  // SavePlayViewState.
  const VaduZiriZOV4er::GameLibrary::CGameData* GetKeptPlayViewRecord(int index) const;
  // The transfer files of a window-size change: "save00.sav" and "save00s00.sav" ... "save00s24.sav" in the save
  // folder.
  static std::string ChangeWindowFile();
  static std::string ChangeWindowHistoryFile(int index);

  // The current record and the history as one set: index 0 the current record, 1 + i history record i.
  static constexpr int kRecordCount = 1 + kHistoryCount;
  VaduZiriZOV4er::GameLibrary::CGameData& GetRecord(int index) {
    return index == 0 ? m_GameData : m_pHistory[static_cast<std::size_t>(index - 1)];
  }
  // Reads a record file of the set back into record index: the file goes into staging first (cleared, and left
  // cleared when the file does not read whole), and the record takes it only when it read. False (the record as
  // it was) otherwise; the caller logs it.
  bool ReadRecordFile(int index, const std::string& file, VaduZiriZOV4er::GameLibrary::CGameData* staging);

  VaduZiriZOV4er::Base::Timer::CFPSTimer& GetFPSTimer() { return m_FPSTimer; }

  // Authors' tools. A file is taken relative to the program folder ("\" or "/") unless it is absolute (a drive,
  // or a leading "\" or "/"). Empty: none.
  // The sound file that the frame loop plays looping, with a 1 s fade-in, until the window closes.
  static void SetSoundFile(const std::string& file);
  // The movie file that the frame loop plays once, with its sound, fitted to the window's width and centred
  // (the last frame stays until the window closes).
  static void SetMovieFile(const std::string& file);
  // The compiled scenario that the frame loop plays on a talk of its own; when its script has run out the
  // records are saved and the program ends as Exit does (a script that cannot be loaded ends it at once).
  static void SetScenarioFile(const std::string& file);
  static bool HasScenarioFile();
  // The talk's name for a scenario file of the switch: inside the program folder the program-relative name
  // ("scr\sample.txt"), so that read marks follow a moved folder; elsewhere the absolute system path.
  static std::string ScenarioNameOf(const std::string& file);

  // The scene script of the authors' switch "--scene-script": the script (a file taken as the scenario switch
  // takes one) and its function, which the boot scene of id 1 starts instead of the frame's own start script.
  static void SetSceneScript(const std::string& file, const std::string& function);
  // False when the switch was not given.
  static bool GetSceneScript(std::string* script, std::string* function);

  // The scene the start goes on to once the start-up chooser or the logo is done (an id of scene_id.h); the title
  // unless set.
  static void SetFirstScene(int id);
  static int GetFirstScene();
  // The authors' switch "--scene <id>": the start opens that top-level scene at once, in place of the start-up
  // chooser or the logo and without the safe display of a first start; -1 (the default) for none. A refused
  // argument (an id the factory does not build, or none) is kept to be logged once when the start begins, which
  // then goes on as usual.
  static void SetOpenScene(int id);
  static int GetOpenScene();
  static void SetRefusedSceneArgument(const std::string& argument);

  // The settings hand-over with a boot scene, whose frame loads the record when it is built and saves it when
  // it goes: the record is saved before the boot scene is built, and read back when it has gone.
  void BeginBootScene();
  void EndBootScene();

  // A window type asked for from outside the scenes (the authors' scripted input, as the settings screen would ask):
  // the next frame writes it into m_RequestedWindowType, so that the window changes in that frame. Any thread.
  static void PostWindowType(int type);

  // For checks: called at the end of every frame of the loop, on the game thread (null: none).
  using FrameObserver = std::function<void(CApp& app, bool running)>;
  static void SetFrameObserver(FrameObserver observer);

  // Members in the order of the application's table; scenes reach them directly.
  VaduZiriZOV4er::Base::Sound::CSoundEx m_BGM;           // the menu music
  double m_BgmPausePos = 0;                              // its position while paused for an inactive window
  VaduZiriZOV4er::Base::Sound::CSoundEx m_Channels[kChannelCount];
  int m_ChannelScale = 0;                                // factor of the channel level
  int m_StoryCount = 0;                                  // live story scenes in normal mode
  int m_ReplayStoryCount = 0;                            // live story scenes in replay mode
  VaduZiriZOV4er::Base::Timer::CFPSTimer m_FPSTimer;
  VaduZiriZOV4er::Base::Input::CKeyboard m_Keyboard;
  VaduZiriZOV4er::Base::Input::CMouse m_Mouse;
  VaduZiriZOV4er::Base::Input::CVirtualKey m_VirtualKey;
  KeyAlias m_KeyboardAlias{&m_Keyboard};  // Esc's view of the keyboard
  VaduZiriZOV4er::GameBase::CSceneTaskControl* m_pSceneControl = nullptr;  // only while the main loop runs
  VaduZiriZOV4er::GameLibrary::CConfigData m_Config;
  VaduZiriZOV4er::GameLibrary::CGameData m_GameData;
  std::unique_ptr<VaduZiriZOV4er::GameLibrary::CGameData[]> m_pHistory;  // kHistoryCount records
  VaduZiriZOV4er::GameLibrary::CTalkManager* m_pTalkManager = nullptr;         // owned; null for an authors' tool
  VaduZiriZOV4er::GameLibrary::CTalkManager* m_pReplayTalkManager = nullptr;   // owned; null without a replay
  // How many main and replay talk managers have been made. A window change makes new ones; tests tell a new one
  // from the one before by these counts, since the allocator may give the new one the old one's address.
  int m_TalkManagersMade = 0;
  int m_ReplayTalkManagersMade = 0;
  bool m_ReplayTalkWanted = false;
  VaduZiriZOV4er::GameBase::CTexturePool m_TexturePool;
  VaduZiriZOV4er::Base::Sound::CSoundEx m_SystemSounds[3];  // decide, cancel, cursor
  CGameMainScene* m_pGameMainScene = nullptr;
  VaduZiriZOV4er::GameBase::CEditTextTexture m_EditText;
  VaduZiriZOV4er::Base::Graphics::Graphics3D::CDirect3DDrawFrame m_DrawFrame;
  int m_RequestedWindowType = 0;
  CTargetSelect* m_pTargetSelect = nullptr;  // owned
  // The position shared by the picture gallery and its single-picture viewer.
  struct GalleryPosition {
    bool returned = false;
    int page = 0;
    int entry = 0;  // 9 x sub-page + cell
  } m_GalleryPosition;

 private:
  void _StartAuthorsTools();
  void _Prepare();
  // One frame of the loop; whether it was drawn.
  bool _Frame();
  void _SetDesktopGlobals();
  // Sets GI_FULL_SCREEN_MODE_BASE + 0-5 from the display modes the window's Direct3D object offers.
  void _CheckFullScreenModes();
  // Unless the window is minimised: when its client size is not that of the stored window type, it is given
  // that size (placed anew) and the device is reset to it. Other window types leave the window as it is.
  void _FollowWindowType();
  // When the window's screen mode is not that of settings entry 0 (full screen entered or left by the window
  // itself), the settings take it over and are applied.
  void _FollowScreenMode();
  void _FollowMusicPause(bool active);
  // A lost device is restored as soon as it can be reset, and the tasks are told.
  void _RestoreLostDevice();
  // The device was reset: the tasks that own device resources rebuild them.
  void _OnResetDevice();
  void _UpdateRunning();
  void _SetEditTextFont();
  // Draws one frame: clear, the scene (with the overlay over it), present; nothing while the device is lost.
  void _DrawFrame(bool overlay);
  // The movie of the authors' switch, fitted to the target's width and centred.
  void _DrawMovie();
  void _NoteAuthorsPlayback();
  bool _IsActive();
  bool _IsIconic();
  void _SetWindowClientSize(int width, int height);

  CMyAppBase* m_pOwner;
  bool m_AuthorsTool = false;  // an authors' switch was given
  int m_DebugMode = 0;
  bool m_ExitRequested = false;
  // The window refused the size of its type: the frame loop does not try again until the type changes.
  int m_RefusedWindowType = -1;
  std::unique_ptr<VaduZiriZOV4er::Base::Auxiliary::CDebugStringLayer3D> m_pDebugLayer;
  // Full screen's caption strip, drawn over the frame while the window shows it.
  CFullScreenStrip m_FullScreenStrip;
  std::unique_ptr<CSceneFactory> m_pSceneFactory;
  std::unique_ptr<VaduZiriZOV4er::Base::Graphics::Graphics3D::ITrans3DFactory> m_pTransFactory;
  std::unique_ptr<VaduZiriZOV4er::GameBase::CSceneTaskControl> m_pSceneControlOwned;
  std::unique_ptr<VaduZiriZOV4er::Base::Sound::CSoundEx> m_pSound;
  std::unique_ptr<VaduZiriZOV4er::Base::Multimedia::CMovieTexture> m_pMovie;
  int m_SoundFadeTarget = 0;     // the level the sound's fade-in ends at
  bool m_SoundFadeNoted = false;  // its end is in the log
  bool m_MovieEndNoted = false;   // the movie's end is in the log
  std::unique_ptr<CScenarioPlayer> m_pScenario;
  std::unique_ptr<VaduZiriZOV4er::GameLibrary::CGameData[]> m_pKeptPlayView;  // 1 + kHistoryCount records
};
