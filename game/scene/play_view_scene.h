// CPlayViewScene: the replay gallery (SCENE_PLAY_VIEW). Seven categories (tabs on the left edge, each with its
// character figure and title), up to ten pages of nine entries each (number buttons along the top), read from
// the replay catalogue (CPlayViewCatalogue). An entry shows its thumbnail and number once any of its scenario
// files was read to its end; otherwise the locked picture and its number in a grey disabled frame. A change of
// category or page slides the nine slots out one after another in a shuffled order and the new ones in (a
// category change also slides the figure out to the right and back); no button reacts meanwhile, cancel does.
// The menu bar and its yes/no window are part of the screen; cancel returns to the caller with the menu-call
// step.
//
// A click on an unlocked entry starts its replay: the running game goes to the return files ("play_view.sav"
// and the 25 "play_view2%02d.sav"), the replay's story position into global 202, the replay flag is set and the
// story is called on top in replay mode, this scene staying suspended below. When a return file cannot be
// written the replay does not start (the cancel sound, one log line, the entry released, the game as it was).
// Back from the replay the entry is released and the menu music comes back when it was playing on entry.
//
// Layout in 1280 x 720 units times s = window width / 1280. Game thread only.
#pragma once

#include "base/math/counter.h"
#include "game/app/app.h"
#include "game/scene/game_task.h"
#include "game/scene/menu_host.h"
#include "game/scene/play_view_entry.h"
#include "game/scene/scene_hosts.h"
#include "game/widget/button_manager.h"
#include "game/widget/confirmation_window.h"
#include "game/widget/menu_bar.h"
#include "game/widget/widget_host.h"
#include "gamebase/button/button.h"
#include "gamebase/texture/divide_texture.h"
#include "graphics3d/texture/texture.h"

#include <cstdint>
#include <memory>
#include <set>
#include <string>

// What the replay gallery needs of the game for a replay: its talk manager, the return state and the replay
// flag. CAppReplayHost answers from the application object; tests give one of their own.
class IReplayHost {
 public:
  // A fresh replay talk manager.
  virtual void CreateReplayTalk() = 0;
  // The main talk's state into the current record, then the current record and the history written to the
  // return files with the date stamp; false when a file could not be written (the current record then as it
  // was before the call).
  virtual bool SaveReturnState() = 0;
  virtual void SetReplayWanted(bool wanted) = 0;
  // The replay talk manager deleted and the application's pointer to it cleared.
  virtual void DeleteReplayTalk() = 0;
  // Whether a whole-file read mark is set for the scenario file.
  virtual bool IsScriptRead(const std::string& file) = 0;
  virtual ~IReplayHost() = default;
};

class CAppReplayHost : public IReplayHost {
 public:
  explicit CAppReplayHost(CApp* app = nullptr) : m_pApp(app) {}
  void SetApp(CApp* app) { m_pApp = app; }
  void CreateReplayTalk() override;
  bool SaveReturnState() override;
  void SetReplayWanted(bool wanted) override;
  void DeleteReplayTalk() override;
  bool IsScriptRead(const std::string& file) override;

 private:
  CApp* m_pApp;
};
using CReplaySceneHost = CSceneHost<IReplayHost, CAppReplayHost>;

class CPlayViewScene : public IGameTask {
 public:
  static constexpr int kCategoryCount = CPlayViewCatalogue::kShownCount, kPageCount = 10, kSlotCount = 9;
  static constexpr int kTabX = -30, kTabY = 146, kTabPitch = 70, kTabOut = 32;
  static constexpr int kPageX = 290, kPagePitch = 48, kPageY = 32;
  static constexpr int kFrameX = 231, kFrameY = 199, kSlotPitchX = 206, kSlotPitchY = 134;
  static constexpr int kAway = -9999;
  // Frames of a slot's slide, the step at which the next slot starts, frames of the figure's slide.
  static constexpr int kSlideSteps = 10, kSlotDelay = 5, kFigureSteps = 20;
  static constexpr std::uint32_t kLockedColour = 0xFFB4B4B4u;
  // The settings record's globals: the content packs, the replay run's state, the replay's story position.
  static constexpr int kPackGlobal = 6, kReplayRunGlobal = 201, kReplayStepGlobal = 202;

  explicit CPlayViewScene(CApp* app = nullptr);
  ~CPlayViewScene() override;
  CPlayViewScene(const CPlayViewScene&) = delete;
  CPlayViewScene& operator=(const CPlayViewScene&) = delete;

  // Hosts of a test or benchmark (null: the application's); before Initialize.
  void SetHosts(IWidgetHost* widgets, IMenuHost* menu, IReplayHost* replay);
  // The seed of the slides' shuffles (by default the millisecond clock at each slide).
  void SetSlideSeed(std::uint32_t seed) {
    m_SeedSet = true;
    m_Seed = seed;
  }

  void Initialize() override;
  void Update() override;
  void Draw() override;
  void OnResetDevice() override;
  void Suspend() override {}
  void Resume() override {}
  void Finalize() override {}

  void SelectCategory(int category);
  void SelectPage(int page);
  void BeginSlide(int index, int kind);
  // Whether a slide is still running.
  bool UpdateSlide();
  void SwapSlide();
  void ShiftCategoryTab(int index);
  void ShiftFirstTab();

  // For checks.
  int GetCategory() const { return m_Category; }
  int GetPage() const { return m_Page; }
  bool IsSliding() const { return m_SlideActive; }
  bool IsUnlocked(int slot) const { return m_Unlocked[slot] != 0; }
  bool HasThumbnail(int slot) { return m_Thumbs[slot].IsCreated(); }
  const CPlayViewCatalogue& GetCatalogue() const { return m_Catalogue; }
  VaduZiriZOV4er::GameBase::CButton& GetTab(int i) { return m_Tabs[i]; }
  VaduZiriZOV4er::GameBase::CButton& GetPageButton(int i) { return m_Pages[i]; }
  VaduZiriZOV4er::GameBase::CButton& GetEntryButton(int i) { return m_Entries[i]; }
  CMenuBar& GetMenuBar() { return m_MenuBar; }
  // A slot's slide offset and the figure's in layout units (0 when idle).
  int GetSlotOffset(int slot);
  int GetFigureOffset() { return m_SlideActive ? m_CategoryCounter.GetValue() : 0; }

 private:
  using CTextureMulti = VaduZiriZOV4er::Base::Graphics::Graphics3D::CTextureMulti;
  using CButton = VaduZiriZOV4er::GameBase::CButton;
  using CDivideTexture = VaduZiriZOV4er::GameBase::CDivideTexture;

  IWidgetHost* _Widgets() { return m_Widgets.Get(GetMediator()); }
  IMenuHost* _Menu() { return m_Menu.Get(GetMediator()); }
  IReplayHost* _Replay() { return m_Replay.Get(GetMediator()); }
  float _Scale();
  void _HitRect(CButton& button);
  void _HitRects();
  void _ReleaseSlideArrays();
  void _RestartMusic();
  void _StartReplay(int slot);

  void _DrawPicture(CTextureMulti& picture, float x, float y, std::uint32_t colour);
  void _DrawCell(const CDivideTexture& cells, int col, int row, float x, float y, std::uint32_t colour);

  CWidgetSceneHost m_Widgets;
  CMenuSceneHost m_Menu;
  CReplaySceneHost m_Replay;
  bool m_Initialized = false;

  std::unique_ptr<CConfirmationWindow> m_pConfirm;
  CMenuBar m_MenuBar;
  CTextureMulti m_Background;   // "obj\f000_000.bmp"
  CTextureMulti m_Overlay;      // "obj\f000_001.bmp"
  CTextureMulti m_LabelSheet;   // "obj\e000_002.bmp", 6 x 1
  CDivideTexture m_LabelCells;
  CTextureMulti m_LowerBand;    // "obj\o000_000.bmp", 4:3 only
  CTextureMulti m_TabSheet;     // "obj\f001_000.bmp", 7 x 5
  CButton m_Tabs[kCategoryCount];
  CButtonManager m_TabManager;
  CTextureMulti m_PageSheet;    // "obj\e000_004.bmp", 10 x 5
  CButton m_Pages[kPageCount];
  CButtonManager m_PageManager;
  CTextureMulti m_FrameSheet;   // "obj\f002_001.bmp", 1 x 5
  CButton m_Entries[kSlotCount];
  CButtonManager m_EntryManager;
  CTextureMulti m_Thumbs[kSlotCount];
  CTextureMulti m_LockedImage;  // "obj\f002_000.bmp"
  CTextureMulti m_Figure;
  CTextureMulti m_FigureShadow;
  CTextureMulti m_TitleSheet;   // "obj\f001_001.bmp", 7 x 1
  CDivideTexture m_TitleCells;
  VaduZiriZOV4er::Base::Math::CQuadraticCounter m_CategoryCounter;
  CTextureMulti m_DigitSheet;   // "obj\e002_001.bmp", 10 x 1
  CDivideTexture m_DigitCells;
  std::int32_t m_Category = 0;
  std::int32_t m_Page = 0;
  bool m_MusicOnEntry = false;
  std::uint8_t m_Unlocked[kSlotCount] = {};
  CPlayViewCatalogue m_Catalogue;
  // The slide.
  bool m_SlideActive = false;
  std::int32_t m_SlidePhase = -1;  // 0 out, 10 in, -1 idle
  std::int32_t m_SlideTarget = -1;
  std::int32_t m_SlideDir = 1;
  std::unique_ptr<std::uint8_t[]> m_SlideStarted;
  std::unique_ptr<VaduZiriZOV4er::Base::Math::CQuadraticCounter[]> m_SlideCounters;
  std::unique_ptr<std::int32_t[]> m_SlideOrder;
  std::int32_t m_SlideCount = kSlotCount;
  std::int32_t m_SlideKind = -1;  // 0 category, 1 page
  CDivideTexture m_FrameCellView;
  bool m_SlideSwapPending = false;

  std::set<std::string> m_FailedPictures;
  bool m_MusicFailed = false;
  bool m_SeedSet = false;
  std::uint32_t m_Seed = 0;
};
