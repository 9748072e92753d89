// CApp: the game's frame object on the game thread. It owns the settings record (loaded at its construction,
// saved at its destruction). Its main loop is the game's frame loop: once per frame it pumps the window
// messages, keeps the window at the client size of the stored window type, follows the screen mode (full
// screen entered or left by the window itself is taken into the settings), paces the frame and draws it
// through the draw frame (clear, scene, present); the scenes, input and sound join it as the game's layers are
// built. With the setting "DebugMode" on, the debug overlay is drawn over each drawn frame. The authors'
// switches play one sound, one movie or one scenario in the window.
//
// Game thread only. Following the window and the screen mode takes no lock of its own: placing the window and
// changing the display mode take the window table's lock and the display state's lock one at a time (the SDL
// window follows on this thread, which is the video thread), never under the device lock; the device reset that
// follows takes the device lock alone.
#pragma once

#include "base/app/app_frame.h"
#include "base/timer/fps_timer.h"
#include "talk/record/config_data.h"

#include <memory>
#include <string>

class CMyAppBase;
class CScenarioPlayer;

namespace VaduZiriZOV4er::Base::Auxiliary {
class CDebugStringLayer3D;
}
namespace VaduZiriZOV4er::Base::Graphics::Graphics3D {
class CDirect3DDrawFrame;
}
namespace VaduZiriZOV4er::Base::Multimedia {
class CMovieTexture;
}

class CApp : public VaduZiriZOV4er::Base::AppFrame::CAppFrame {
 public:
  // Entries of the settings record's global table that the application writes.
  enum GlobalIndex : int {
    GI_STARTED_BEFORE = 4,          // 0 until the logo scene has run once
    GI_FULL_SCREEN_MODE_BASE = 30,  // + size 0-5 (the window types in their order): 1 when the display offers
                                    // a full-screen mode of that size
  };

  // Loads the settings record ("cfg.sav", "read.sav"; defaults without them) and its screen size.
  explicit CApp(CMyAppBase* owner);
  // Saves the settings record.
  ~CApp() override;
  CApp(const CApp&) = delete;
  CApp& operator=(const CApp&) = delete;

  void MainLoop() override;

  // Applies the settings record after a change: the window takes the screen mode of settings entry 0 when it
  // differs from the current one, and the record's listeners are told.
  void ApplyConfig();

  VaduZiriZOV4er::Base::Timer::CFPSTimer& GetFPSTimer() { return m_FPSTimer; }

  // The settings record (game thread only).
  VaduZiriZOV4er::GameLibrary::CConfigData m_Config;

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

 private:
  // Sets GI_FULL_SCREEN_MODE_BASE + 0-5 from the display modes the window's Direct3D object offers.
  void _CheckFullScreenModes();
  // Unless the window is minimised: when its client size is not that of the stored window type, it is given
  // that size (placed anew) and the device is reset to it. Other window types leave the window as it is.
  void _FollowWindowType();
  // When the window's screen mode is not that of settings entry 0 (full screen entered or left by the window
  // itself), the settings take it over and are applied.
  void _FollowScreenMode();
  // At the top of every frame: a lost device is restored as soon as it can be reset.
  void _RestoreLostDevice();
  // The device was reset: the tasks that own device resources rebuild them.
  void _OnResetDevice();
  // Draws one frame: clear, the scene (with the overlay over it), present; nothing while the device is lost.
  void _DrawFrame();
  // The movie of the authors' switch, fitted to the target's width and centred.
  void _DrawMovie();
  // Ends the program as Exit does, once.
  void _RequestExit();

  CMyAppBase* m_pOwner;
  VaduZiriZOV4er::Base::Timer::CFPSTimer m_FPSTimer;
  std::unique_ptr<VaduZiriZOV4er::Base::Graphics::Graphics3D::CDirect3DDrawFrame> m_pDrawFrame;
  std::unique_ptr<VaduZiriZOV4er::Base::Auxiliary::CDebugStringLayer3D> m_pDebugLayer;
  std::unique_ptr<VaduZiriZOV4er::Base::Multimedia::CMovieTexture> m_pMovie;
  std::unique_ptr<CScenarioPlayer> m_pScenario;
  bool m_ExitRequested = false;
};
