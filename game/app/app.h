// CApp: the game's frame object on the game thread. Its main loop is the game's frame loop: once per frame it
// pumps the window messages, paces the frame and draws it through the draw frame (clear, scene, present); the
// scenes, input and sound join it as the game's layers are built. With the setting "DebugMode" on, the debug
// overlay is drawn over each drawn frame. The authors' switches play one sound, one movie or one scenario in the
// window.
#pragma once

#include "base/app/app_frame.h"
#include "base/timer/fps_timer.h"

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
  explicit CApp(CMyAppBase* owner);
  ~CApp() override;

  void MainLoop() override;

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

 private:
  // At the top of every frame: a lost device is restored as soon as it can be reset.
  void _RestoreLostDevice();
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
