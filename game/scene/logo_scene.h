// CLogoScene: the logo screen (SCENE_LOGO), the first scene of an ordinary start. Two logo pictures in turn, each
// fading in over the backdrop, held, then broken into a grid of pieces that drop away in a shuffled order; then
// 60 frames of the backdrop alone and one fade to the first scene (the title unless CApp::SetFirstScene chose
// another). Decide or cancel ends a fade-in, ends a hold, or starts every remaining piece at once;
// the last 60 frames cannot be shortened. Initialize marks the game as started before (global 4), which the
// shell's choice of its first scene reads at the next start.
//
// Positions are those of a 1280-wide layout times s = window width / 1280; in the 4:3 window types the panel
// fills the rows below layout row 720. A picture that cannot be loaded draws nothing (one log line per file);
// the timeline and its jump still run. Game thread only.
#pragma once

#include "base/math/counter.h"
#include "game/scene/game_task.h"
#include "game/scene/menu_host.h"
#include "game/scene/scene_hosts.h"
#include "game/widget/widget_host.h"
#include "gamebase/texture/divide_texture.h"
#include "graphics3d/texture/texture.h"
#include "talk/image/grid_reveal_sequencer.h"

#include <cstdint>

class CLogoScene : public IGameTask {
 public:
  // The states of the timeline.
  enum State : int {
    kStart = 0,
    kBackdropWait = 5,
    kFirstFadeIn = 10,
    kFirstHold = 20,
    kFirstBreakUp = 21,
    kSecondFadeIn = 30,
    kSecondHold = 40,
    kLastWait = 50,
    kJump = 51,
    kDone = 52,
    kSecondBreakUp = 100,
  };
  // The layout.
  static constexpr int kFirstX = 564, kFirstY = 349, kFirstCols = 10, kFirstRows = 3;
  static constexpr int kSecondX = 0, kSecondY = 476, kSecondCols = 64, kSecondRows = 4;
  static constexpr int kPanelY = 720;

  explicit CLogoScene(CApp* app = nullptr);
  ~CLogoScene() override;
  CLogoScene(const CLogoScene&) = delete;
  CLogoScene& operator=(const CLogoScene&) = delete;

  // Hosts of a test or benchmark (null: the application's); before Initialize.
  void SetHosts(IWidgetHost* widgets, IMenuHost* menu);

  void Initialize() override;
  void Update() override;
  void Draw() override;
  void OnResetDevice() override {}
  void Suspend() override {}
  void Resume() override {}
  void Finalize() override {}

  // For checks and the benchmark.
  int GetState() const { return m_State; }
  int GetAlpha() { return m_AlphaCounter.GetValue(); }
  VaduZiriZOV4er::GameLibrary::CGridRevealSequencer& GetBreakUp() { return m_BreakUp; }
  // The state the scene is in, as the screen tour and the benchmark set it up.
  void SetState(int state) { m_State = state; }

  // The program tests' hook (ORVANE_SKIP_START_SCENES=1): the logo, having marked the game as started, goes on
  // to the first scene at its first frame, and the start-up chooser keeps the 800 x 600 window it starts in.
  static void SetStartScenesSkipped(bool skipped);
  static bool AreStartScenesSkipped();

 private:
  using CTextureMulti = VaduZiriZOV4er::Base::Graphics::Graphics3D::CTextureMulti;

  IWidgetHost* _Widgets() { return m_Widgets.Get(GetMediator()); }
  IMenuHost* _Menu() { return m_Menu.Get(GetMediator()); }
  void _Step(bool pushed);
  // The picture at the layout point with the colour; the cells of a logo each moved down by its piece's value.
  void _DrawPicture(CTextureMulti& picture, float s, int x, int y, std::uint32_t colour);
  void _DrawPieces(const VaduZiriZOV4er::GameBase::CDivideTexture& cells, float s, int x, int y);

  CWidgetSceneHost m_Widgets;
  CMenuSceneHost m_Menu;

  CTextureMulti m_Background;  // "obj\b000_000.bmp"
  CTextureMulti m_FirstLogo;   // "obj\b000_001.bmp", 10 x 3 pieces
  VaduZiriZOV4er::GameBase::CDivideTexture m_FirstCells;
  CTextureMulti m_SecondLogo;  // "obj\c000_000.bmp", 64 x 4 pieces
  VaduZiriZOV4er::GameBase::CDivideTexture m_SecondCells;
  CTextureMulti m_Panel;       // "obj\o000_000.bmp"
  VaduZiriZOV4er::Base::Math::CLinearCounter m_AlphaCounter;  // 0-100, the fading logo's opacity in percent
  VaduZiriZOV4er::Base::Math::CLinearCounter m_WaitCounter;
  int m_State = kStart;
  VaduZiriZOV4er::GameLibrary::CGridRevealSequencer m_BreakUp;
};
