// CRootGuideSelectionScene: the route guide (SCENE_ROOT_GUIDE_SELECTION). The title sends a new game here once
// the game has been cleared and the content pack sys_3 is present. Nine target buttons; the pointer over a
// button slides in a panel with that target's pictures and completion figures (the panel shown before slides
// out first; a hover while sliding reverses from where the panel stands, and the target hovered last comes in).
// Clicking a button asks yes/no in the shared confirmation window (backdrop alpha 50); yes starts the game with
// the chosen target kept in the target table (button 8 keeps none), from the title's new-game item stored in
// global 52 (0: SCENE_JUMP_TO_GAME_MAIN, 1: SCENE_JUMP_TO_GAME_MAIN_SKIP_TITLE). No or cancel in the window goes
// back to choosing; there is no way back to the title (the screen only starts a game).
//
// The whole game's completion stands above the buttons: CG variants seen of the gallery table and replay
// entries of "cfg\play_view2.ini" unlocked (any of their three scenario files read to its end). Percentages are
// truncated, 0 for a total of 0 and never above 100. When the screen opens it logs one line per figure set:
//   "CRootGuideSelectionScene: figures whole cg <seen>/<total> <percent>% scene <seen>/<total> <percent>%"
//   "CRootGuideSelectionScene: figures target <i> cg ... scene ..." for targets 0-8 (and "target 5b" etc. for
//   the second set of targets 5-7).
//
// Layout in 1280-wide units times s = window width / 1280. A picture that cannot be loaded draws nothing (one
// log line per file and load). Game thread only.
#pragma once

#include "base/math/counter.h"
#include "base/templates/mediator.h"
#include "game/app/change_window.h"
#include "game/scene/game_task.h"
#include "game/scene/menu_host.h"
#include "game/scene/play_view_entry.h"
#include "game/scene/scene_hosts.h"
#include "game/widget/button_manager.h"
#include "game/widget/confirmation_window.h"
#include "game/widget/widget_host.h"
#include "gamebase/button/button.h"
#include "gamebase/texture/divide_texture.h"
#include "graphics3d/texture/texture.h"

#include <cstdint>
#include <memory>
#include <vector>

class CTargetSelect;

namespace VaduZiriZOV4er::GameLibrary {
class CConfigData;
class CGameData;
class CScriptReadChecker;
struct CgViewEntry;
}  // namespace VaduZiriZOV4er::GameLibrary

class CRootGuideSelectionScene : public IGameTask, public IChangeWindow {
 public:
  static constexpr int kTargetCount = 9;
  // The target that keeps no target when chosen.
  static constexpr int kNoTargetButton = 8;
  static constexpr int kSlideIn = 0, kSlideOut = 10000, kSlideSteps = 15;
  static constexpr int kPanelTravel = 800;
  static constexpr int kButtonY = 173, kRaise = 10;
  static constexpr int kBackdropAlpha = 50;
  // The settings record's globals: the content packs and the title's new-game item.
  static constexpr int kPackGlobal = 6, kStartGlobal = 52;
  enum Phase : int { kIdle = -1, kSlidingOut = 0, kSlidingIn = 1 };
  enum State : int { kChoosing = 0, kConfirming = 1, kClosing = 2, kStarting = 3, kDone = 10 };

  // A percentage: seen / total x 100 truncated, 0 for a total of 0 (or less), at most 100, never below 0.
  static std::int32_t Percent(std::int32_t seen, std::int32_t total);

  // The whole game's figures.
  class CCompInfo : public VaduZiriZOV4er::Base::Template::mediator<CApp> {
   public:
    virtual ~CCompInfo() = default;
    std::int32_t cgTotal = 0, cgSeen = 0, sceneTotal = 0, sceneSeen = 0, scenePercent = 0, cgPercent = 0;
  };
  // The figures of one target: its figure index's gallery page and replay list, and for figure index 5 a
  // second set from page 6 and list 6.
  class CCharCompInfo : public VaduZiriZOV4er::Base::Template::mediator<CApp> {
   public:
    virtual ~CCharCompInfo() = default;
    int index = 0;
    std::int32_t sceneTotal = 0, sceneSeen = 0, cgTotal = 0, cgSeen = 0, scenePercent = 0, cgPercent = 0;
    std::int32_t sceneTotal6 = 0, sceneSeen6 = 0, cgTotal6 = 0, cgSeen6 = 0, cgPercent6 = 0, scenePercent6 = 0;
    bool HasSecondSet() const { return index >= 5 && index <= 7; }
  };
  // Button i's figure index.
  static int FigureIndex(int target) { return target < 5 ? target : 5; }
  // The figures of the gallery table (seen flags of config) and the replay lists (read marks of read).
  static void ComputeFigures(const std::vector<VaduZiriZOV4er::GameLibrary::CgViewEntry>& gallery,
                             const VaduZiriZOV4er::GameLibrary::CConfigData& config, const CPlayViewCatalogue& replays,
                             const VaduZiriZOV4er::GameLibrary::CScriptReadChecker& read, CCompInfo* whole,
                             CCharCompInfo (&targets)[kTargetCount]);

  explicit CRootGuideSelectionScene(CApp* app = nullptr);
  ~CRootGuideSelectionScene() override;
  CRootGuideSelectionScene(const CRootGuideSelectionScene&) = delete;
  CRootGuideSelectionScene& operator=(const CRootGuideSelectionScene&) = delete;

  // Hosts of a test or benchmark (null: the application's); before Initialize. With hosts of its own the scene
  // does not register for window changes.
  void SetHosts(IWidgetHost* widgets, IMenuHost* menu);
  // The settings record, the target table and the game record of a test (null: the application's).
  void SetGuideData(VaduZiriZOV4er::GameLibrary::CConfigData* config, CTargetSelect* targets,
                    VaduZiriZOV4er::GameLibrary::CGameData* game);

  void Initialize() override;
  void Update() override;
  void Draw() override;
  void Finalize() override {}
  void BeforeChangeWindow() override;
  void AfterChangeWindow() override;

  // The panel's hover rules for target t (what a frame with the pointer over button t does).
  void ShowTarget(int t);
  // One frame of the panel's slide.
  void UpdatePanel();
  // Selecting button i: the decide sound, no current target in the game record, the kept target i (-1 for
  // button 8), state 1.
  void Select(int i);

  // For checks.
  int GetState() const { return m_State; }
  int GetShownTarget() const { return m_ShownTarget; }
  int GetQueuedTarget() const { return m_QueuedTarget; }
  bool IsBusy() const { return m_Busy; }
  int GetPhase() const { return m_Phase; }
  int GetSlide() { return m_Slide.GetValue(); }
  int GetLoadedPictureCount();
  CCompInfo& GetCompInfo() { return m_CompInfo; }
  CCharCompInfo& GetCharCompInfo(int i) { return m_CharCompInfo[i]; }
  VaduZiriZOV4er::GameBase::CButton& GetButton(int i) { return m_Buttons[i]; }
  CButtonManager& GetButtonManager() { return m_Manager; }
  CConfirmationWindow* GetConfirmationWindow() { return m_pConfirm.get(); }
  // Button i's load position in client pixels.
  POINT GetButtonHome(int i);

 private:
  using CTextureMulti = VaduZiriZOV4er::Base::Graphics::Graphics3D::CTextureMulti;
  using CButton = VaduZiriZOV4er::GameBase::CButton;
  using CDivideTexture = VaduZiriZOV4er::GameBase::CDivideTexture;

  IWidgetHost* _Widgets() { return m_Widgets.Get(GetMediator()); }
  IMenuHost* _Menu() { return m_Menu.Get(GetMediator()); }
  VaduZiriZOV4er::GameLibrary::CConfigData* _Config();
  CTargetSelect* _Targets();
  VaduZiriZOV4er::GameLibrary::CGameData* _Game();
  float _Scale();
  void _Load();
  void _LoadFigures();
  void _LoadTargetPictures(int t);
  void _ReleaseTargetPictures();
  void _ReleasePictures();
  void _RaiseButton(int i);
  void _PushUpAll();
  void _DrawPicture(CTextureMulti& picture, float x, float y);
  void _DrawCell(const CDivideTexture& cells, int col, float x, float y);
  void _DrawPercent(std::int32_t value, const float* xs, float y, float dx);
  void _DrawCount(std::int32_t value, int sheet, const float* xs, int digits, float y, float dx);
  void _DrawSet(std::int32_t cgPercent, std::int32_t cgTotal, std::int32_t cgSeen, std::int32_t scenePercent,
                std::int32_t sceneTotal, std::int32_t sceneSeen, float row1, float row2, float row3, float dx);
  void _DrawPanel(float dx);

  CWidgetSceneHost m_Widgets;
  CMenuSceneHost m_Menu;
  VaduZiriZOV4er::GameLibrary::CConfigData* m_pConfig = nullptr;
  CTargetSelect* m_pTargets = nullptr;
  VaduZiriZOV4er::GameLibrary::CGameData* m_pGame = nullptr;
  bool m_Registered = false;

  std::unique_ptr<CConfirmationWindow> m_pConfirm;
  CTextureMulti m_Panel43;         // "obj\o000_000.bmp", only with the 4:3 flag
  CTextureMulti m_Backgrounds[3];  // "obj\n000_000.bmp", "obj\n005_000.bmp", "obj\n003_000.bmp"
  CTextureMulti m_Titles[kTargetCount];
  CTextureMulti m_CompleteMark;  // "obj\n010_000.bmp"
  CTextureMulti m_ButtonSheet;   // "obj\n006_000.bmp", 9 x 5
  CButton m_Buttons[kTargetCount];
  CButtonManager m_Manager;
  CTextureMulti m_Plates;  // "obj\n007_000.bmp", 9 x 1
  CDivideTexture m_PlateCells;
  CTextureMulti m_SetMarks;  // "obj\n008_002.bmp", 2 x 1
  CDivideTexture m_SetMarkCells;
  CTextureMulti m_Header;      // "obj\n008_000.bmp"
  CTextureMulti m_FigureBack;  // "obj\n008_001.bmp"
  CTextureMulti m_Digits[3];   // "obj\n009_00%d.bmp", 10 x 1
  CDivideTexture m_DigitCells[3];
  CTextureMulti m_PanelBacks[2];  // "obj\n013_000.bmp", "obj\n013_001.bmp"
  CTextureMulti m_Pictures[kTargetCount];
  CTextureMulti m_Shadows[kTargetCount];

  int m_ShownTarget = -1;
  int m_QueuedTarget = -1;
  bool m_Busy = false;
  int m_Phase = kIdle;
  VaduZiriZOV4er::Base::Math::CQuadraticCounter m_Slide;
  int m_State = kChoosing;
  CPlayViewCatalogue m_Replays;
  CCompInfo m_CompInfo;
  CCharCompInfo m_CharCompInfo[kTargetCount];
};
