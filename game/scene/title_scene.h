// CTitleScene: the title screen (SCENE_TITLE). A short intro (the logo rising from black, a white layer over it,
// a full-screen white flash, the logo settling while the menu music starts, then background and menu fading
// in), then the title menu: six main buttons (new game, load, extra, configuration, exit, survey), the
// two-item new-game submenu, the three-item extra submenu, a button for each of the content packs "sys_4" and
// "sys_2" that is present, and the exit question. Once, after the game was cleared with pack "sys_3" present,
// a three-picture bonus message comes before the intro. Decide or cancel during the intro shows the finished
// menu at once. Every choice jumps to another top-level scene or calls a screen that later returns here.
//
// Positions are those of a 1280 x 720 layout times s = window width / 1280 (truncated); pictures are drawn
// scaled by s. In the 4:3 window types the panel picture fills the rows below layout row 720.
//
// The intro's timings are the integers "FirstWait", "BlackFadeIN_Value", "BlackFadeIN", "SecondWait",
// "WhiteFadeIN", "WhiteFadeIN2", "FlashFrame", "FlashFadeOut", "LogoScale" and "MenuFadeIn" of
// "cfg\init.ini" (frames; a missing key is 0). A picture or sound that cannot be loaded draws or plays nothing
// and is logged once; the menu still works. Game thread only.
#pragma once

#include "base/math/counter.h"
#include "game/app/change_window.h"
#include "game/scene/game_task.h"
#include "game/scene/menu_host.h"
#include "game/scene/scene_hosts.h"
#include "game/widget/button_manager.h"
#include "game/widget/confirmation_window.h"
#include "game/widget/widget_host.h"
#include "gamebase/button/button.h"
#include "gamebase/motion/motion_effects.h"
#include "gamebase/texture/divide_texture.h"
#include "graphics3d/texture/texture.h"

#include <cstdint>
#include <memory>

class CTitleScene : public IGameTask, public IChangeWindow {
 public:
  enum State : int {
    kStart = 0,
    kMenu = 10,
    kNewGameMenu = 15,
    kExtraMenu = 25,
    kBonus = 100,
    kBonusEnd = 108,
  };
  // The intro's timings in the order of their keys.
  struct Timings {
    int firstWait = 0, blackFadeInValue = 0, blackFadeIn = 0, secondWait = 0, whiteFadeIn = 0, whiteFadeIn2 = 0,
        flashFrame = 0, flashFadeOut = 0, logoScale = 0, menuFadeIn = 0;
  };
  // The layout.
  static constexpr int kMainX = 1174, kMainY[6] = {476, 516, 556, 596, 636, 684};
  static constexpr int kMainCaptionX = 1032, kCaptionAbove = 64;
  static constexpr int kSubX = 1050, kSubY[5] = {476, 516, 555, 596, 635};
  static constexpr int kSubCaptionX = 908;
  static constexpr int kPackY = 667, kPackStep = 39, kSys2Lift = 48;
  static constexpr int kLogoX = 47, kLogoY = 81;
  static constexpr int kMarkerX = 1148, kMarkerY[2] = {485, 566};
  static constexpr int kPanelY = 720;
  static constexpr int kBonusPicture0Y = 336;
  // Main buttons and sub buttons (0-1 the new-game submenu, 2-4 the extra submenu).
  enum Main : int { kNewGame = 0, kLoad, kExtra, kConfig, kExit, kSurvey, kMainCount };
  static constexpr int kSubCount = 5;
  // The content-pack sets, "sys_4" then "sys_2".
  static constexpr int kPackCount = 2;

  explicit CTitleScene(CApp* app = nullptr);
  ~CTitleScene() override;
  CTitleScene(const CTitleScene&) = delete;
  CTitleScene& operator=(const CTitleScene&) = delete;

  // Hosts of a test or benchmark (null: the application's); before Initialize.
  void SetHosts(IWidgetHost* widgets, IMenuHost* menu);

  void Initialize() override;
  void Load();
  void Update() override;
  void Draw() override;
  void OnResetDevice() override;
  void Suspend() override;
  void Resume() override;
  void Finalize() override {}
  void BeforeChangeWindow() override;
  void AfterChangeWindow() override;
  // Back from a called screen (menu-call state 3 or 4): releases the buttons that opened it.
  void RestoreMenuAfterReturn();

  // For checks.
  int GetState() const { return m_State; }
  int GetMarkerIndex() const { return m_MarkerIndex; }
  bool IsFlashOn() const { return m_FlashOn; }
  const Timings& GetTimings() const { return m_Timings; }
  VaduZiriZOV4er::GameBase::CButton& GetMainButton(int i) { return m_MainButtons[i]; }
  VaduZiriZOV4er::GameBase::CButton& GetSubButton(int i) { return m_SubButtons[i]; }
  // Pack 0 "sys_4", 1 "sys_2"; present or not.
  VaduZiriZOV4er::GameBase::CButton& GetPackButton(int pack) { return m_Packs[pack].button; }
  bool HasPack(int pack) const { return m_Packs[pack].present; }
  CButtonManager& GetMainManager() { return m_MainManager; }
  CButtonManager& GetNewGameManager() { return m_NewGameManager; }
  CButtonManager& GetExtraManager() { return m_ExtraManager; }
  CConfirmationWindow* GetConfirmation() { return m_pConfirmation.get(); }
  int GetLogoScale() { return m_LogoCounter.GetValue(); }
  int GetMenuAlpha() { return m_MenuCounter.GetValue(); }

 private:
  using CTextureMulti = VaduZiriZOV4er::Base::Graphics::Graphics3D::CTextureMulti;
  using CButton = VaduZiriZOV4er::GameBase::CButton;
  using CFadeMotionTexture = VaduZiriZOV4er::GameBase::CFadeMotionTexture;

  struct Pack {
    bool present = false;
    CTextureMulti sheet;
    CButton button;
    CTextureMulti captionPicture;
    CFadeMotionTexture caption;
    CButtonManager manager;
  };

  IWidgetHost* _Widgets() { return m_Widgets.Get(GetMediator()); }
  IMenuHost* _Menu() { return m_Menu.Get(GetMediator()); }
  void _ReadTimings();
  bool _HasContentPack(int bit);
  bool _BonusApplies();
  // Every button's common set-up, its place and its scaled hit rectangle.
  void _SetUpButton(CButton& button, int x, int y, float s);
  void _SetUpCaption(CFadeMotionTexture& caption, CTextureMulti& strip, RECT cell, int x, int y, float s);
  void _LoadPack(int pack, float s, int y);
  void _ReleasePictures();
  void _ShowMenuAtOnce();
  void _RouteInput();
  // The steps of the frame that follow the common ones.
  void _StepState();
  void _StepMainMenu();
  void _StepSubMenu(bool newGame);
  void _StepBonus();
  void _LeaveSubMenu(bool newGame);
  // The main menu takes the input from now on (logged when it was not already).
  void _EnterMenu();
  void _PlayMusicIfStopped();
  void _DrawIntro(float s);
  void _DrawMenu(float s, std::uint32_t colour);
  void _DrawLogo(float s, float scale, std::uint32_t colour, int cell);
  void _DrawPicture(CTextureMulti& picture, float s, int x, int y, std::uint32_t colour);
  void _DrawManagers(float s, std::uint32_t colour, bool withSubMenus);
  void _Forward(void (VaduZiriZOV4er::GameBase::ITask::*op)());

  CWidgetSceneHost m_Widgets;
  CMenuSceneHost m_Menu;

  std::unique_ptr<CConfirmationWindow> m_pConfirmation;
  CTextureMulti m_Background;  // "obj\d000_000.bmp"
  CTextureMulti m_Panel;       // "obj\o000_000.bmp", only with the 4:3 flag
  CTextureMulti m_Logo;        // "obj\d000_001.bmp", 2 x 1: the logo, its layer for the fade from black
  VaduZiriZOV4er::GameBase::CDivideTexture m_LogoCells;
  CTextureMulti m_MainSheet;   // "obj\d000_002.bmp", 5 x 5
  CButton m_MainButtons[kMainCount];
  CButtonManager m_MainManager;
  CTextureMulti m_SurveySheet;  // "obj\d000_003.bmp", 1 x 5
  CTextureMulti m_SubSheet;     // "obj\d000_005.bmp", 5 x 5
  CButton m_SubButtons[kSubCount];
  CButtonManager m_NewGameManager;
  CButtonManager m_ExtraManager;
  CTextureMulti m_CaptionStrip;  // "obj\d000_006.bmp", 11 cells
  CFadeMotionTexture m_MainCaptions[kMainCount];
  CFadeMotionTexture m_SubCaptions[kSubCount];
  VaduZiriZOV4er::Base::Math::CLinearCounter m_WaitCounter;
  VaduZiriZOV4er::Base::Math::CQuadraticCounter m_WhiteCounter;
  VaduZiriZOV4er::Base::Math::CLinearCounter m_MenuCounter;
  VaduZiriZOV4er::Base::Math::CQuadraticCounter m_LogoCounter;
  int m_MarkerIndex = -1;
  bool m_FlashOn = false;
  int m_State = kStart;
  CTextureMulti m_Marker;  // "obj\d000_004.bmp"
  VaduZiriZOV4er::Base::Math::CQuadraticCounter m_FlashCounter;
  Pack m_Packs[kPackCount];
  std::unique_ptr<IMenuSound> m_pTitleSound;  // "se\se_482.ogg"
  CTextureMulti m_BonusBackdrop;              // "obj\b000_000.bmp"
  CTextureMulti m_BonusPictures[3];           // "obj\q000_000.bmp" ...
  VaduZiriZOV4er::Base::Math::CQuadraticCounter m_BonusAlpha;
  VaduZiriZOV4er::Base::Math::CQuadraticCounter m_BonusFades[3];
  std::unique_ptr<IMenuSound> m_pBonusSound;
  Timings m_Timings;
  CWindowChangeRegistration m_WindowChange;
};
