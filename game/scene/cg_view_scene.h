// CCgViewScene: the picture gallery (SCENE_CG_VIEW). Seven pages (tabs on the left edge, each with its character
// figure and title), up to ten sub-pages of nine entries each (number buttons along the top); an entry shows its
// thumbnail, its number and how many of its pictures were seen once at least one was, else the locked picture in
// a grey disabled frame. A click on an unlocked thumbnail calls the single-picture viewer (CInnerCgViewScene) on
// top; back from it the gallery shows the page and sub-page of the last picture viewed. A change of page or
// sub-page slides the nine slots out one after another in a shuffled order and the new ones in (a page change
// also slides the figure out to the right and back); no button and no cancel reacts meanwhile. The menu bar and
// its yes/no window are part of the screen; cancel returns to the caller with the menu-call step.
//
// Layout in 1280 x 720 units times s = window width / 1280. Only pages 0-6 exist; a gallery entry of another
// page is ignored with one log line naming it. A picture that cannot be loaded draws nothing (one log line per
// file); its entry stays usable. Game thread only.
#pragma once

#include "base/math/counter.h"
#include "game/app/app.h"
#include "game/scene/gallery_walk.h"
#include "game/scene/game_task.h"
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

// Loads a gallery picture (thumbnail, picture, second image) as the widgets load theirs; a file that cannot be
// loaded leaves the texture empty and is logged once per file in *logged.
bool LoadGalleryPicture(VaduZiriZOV4er::Base::Graphics::Graphics3D::CTextureMulti& texture, const std::string& file,
                        const char* owner, std::set<std::string>* logged);

class CCgViewScene : public IGameTask {
 public:
  static constexpr int kTabCount = 7, kNumberCount = 10, kSlotCount = 9;
  static constexpr int kTabX = -30, kTabY = 146, kTabPitch = 70, kTabOut = 32;
  static constexpr int kNumberX = 290, kNumberPitch = 48, kNumberY = 32;
  static constexpr int kFrameX = 231, kFrameY = 199, kSlotPitchX = 206, kSlotPitchY = 134;
  static constexpr int kAway = -9999;
  // Frames of the slots' slides and the figure's.
  static constexpr int kSlideSteps = 15, kFigureSteps = 20, kSlotDelay = 3;
  static constexpr std::uint32_t kLockedColour = 0xFFB4B4B4u;

  explicit CCgViewScene(CApp* app = nullptr);
  ~CCgViewScene() override;
  CCgViewScene(const CCgViewScene&) = delete;
  CCgViewScene& operator=(const CCgViewScene&) = delete;

  // Hosts of a test or benchmark (null: the application's widgets, settings record and gallery position);
  // before Initialize.
  void SetHosts(IWidgetHost* widgets, VaduZiriZOV4er::GameLibrary::CConfigData* config,
                CApp::GalleryPosition* position);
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

  // For checks.
  int GetPage() const { return m_Page; }
  int GetSubPage() const { return m_SubPage; }
  bool IsSliding() const { return m_Sliding; }
  bool IsSlotSeen(int i) const { return m_SlotSeen[i]; }
  int GetSlotSeenCount(int i) const { return m_SlotSeenCount[i]; }
  int GetSlotTotal(int i) const { return m_SlotTotal[i]; }
  bool HasThumbnail(int i) { return m_Thumbs[i].IsCreated(); }
  VaduZiriZOV4er::GameBase::CButton& GetTab(int i) { return m_Tabs[i]; }
  VaduZiriZOV4er::GameBase::CButton& GetNumber(int i) { return m_Numbers[i]; }
  VaduZiriZOV4er::GameBase::CButton& GetFrame(int i) { return m_Frames[i]; }
  CMenuBar& GetMenuBar() { return m_MenuBar; }
  // The slot offset in layout units (0 when idle) and the figure's.
  int GetSlotOffset(int i);
  int GetFigureOffset() { return m_FigureCounter.GetValue(); }

 private:
  using CTextureMulti = VaduZiriZOV4er::Base::Graphics::Graphics3D::CTextureMulti;
  using CButton = VaduZiriZOV4er::GameBase::CButton;
  using CDivideTexture = VaduZiriZOV4er::GameBase::CDivideTexture;

  IWidgetHost* _Widgets() { return m_Widgets.Get(GetMediator()); }
  VaduZiriZOV4er::GameLibrary::CConfigData* _Config();
  CApp::GalleryPosition* _Position();
  float _Scale();
  void _HitRect(CButton& button);
  void _HitRects();
  void _LogIgnoredEntries();

  void RefreshPackPictures();
  void SetPage(int page);
  void SetSubPage(int subPage);
  void PlaceTabs(int page);
  void MoveTabs(int tab);
  void StartSlide(int target, int kind);
  bool UpdateSlide();
  void SwapSlideContent();
  void ReleasePickedThumbnail();
  void MarkReturnedToCaller();

  void _DrawPicture(CTextureMulti& picture, float x, float y, std::uint32_t colour);
  void _DrawCell(const CDivideTexture& cells, int col, int row, float x, float y, std::uint32_t colour);
  void _DrawTwoDigits(int value, float x0, float x1, float y, std::uint32_t colour);

  CWidgetSceneHost m_Widgets;
  VaduZiriZOV4er::GameLibrary::CConfigData* m_pConfig = nullptr;
  CApp::GalleryPosition* m_pPosition = nullptr;
  std::unique_ptr<CGalleryWalk> m_pWalk;

  std::unique_ptr<CConfirmationWindow> m_pConfirm;
  CMenuBar m_MenuBar;
  CTextureMulti m_Background;   // "obj\f000_000.bmp"
  CTextureMulti m_Overlay;      // "obj\f000_001.bmp"
  CTextureMulti m_HeaderSheet;  // "obj\e000_002.bmp", 6 x 1
  CDivideTexture m_HeaderCells;
  CTextureMulti m_LowerBand;    // "obj\o000_000.bmp", 4:3 only
  CTextureMulti m_TabSheet;     // "obj\f001_000.bmp", 7 x 5
  CButton m_Tabs[kTabCount];
  CButtonManager m_TabManager;
  CTextureMulti m_NumberSheet;  // "obj\e000_004.bmp", 10 x 5
  CButton m_Numbers[kNumberCount];
  CButtonManager m_NumberManager;
  CTextureMulti m_FrameSheet;   // "obj\f002_001.bmp", 1 x 5
  CButton m_Frames[kSlotCount];
  CButtonManager m_FrameManager;
  CTextureMulti m_Thumbs[kSlotCount];
  CTextureMulti m_LockedImage;  // "obj\f002_000.bmp"
  CTextureMulti m_Figure;
  CTextureMulti m_FigureShadow;
  CTextureMulti m_TitleSheet;   // "obj\f001_001.bmp", 7 x 1
  CDivideTexture m_TitleCells;
  VaduZiriZOV4er::Base::Math::CQuadraticCounter m_FigureCounter;
  CTextureMulti m_DigitSheet;   // "obj\e002_001.bmp", 10 x 1
  CDivideTexture m_DigitCells;
  CTextureMulti m_SlashImage;   // "obj\f003_000.bmp"
  bool m_SlotSeen[kSlotCount] = {};
  std::int32_t m_SlotSeenCount[kSlotCount] = {};
  std::int32_t m_SlotTotal[kSlotCount] = {};
  std::int32_t m_Page = 0;
  std::int32_t m_SubPage = 0;
  std::int32_t m_PickedSlot = 0;
  bool m_Sliding = false;
  std::int32_t m_SlidePhase = -1;
  std::int32_t m_SlideTarget = -1;
  std::int32_t m_SlideDir = 1;
  std::unique_ptr<bool[]> m_SlideStarted;
  std::unique_ptr<VaduZiriZOV4er::Base::Math::CQuadraticCounter[]> m_SlideCounters;
  std::unique_ptr<std::int32_t[]> m_SlideOrder;
  std::int32_t m_SlideCount = kSlotCount;
  std::int32_t m_SlideKind = -1;
  CDivideTexture m_FrameCellView;
  bool m_SlideSwapPending = false;
  std::set<std::string> m_FailedPictures;
  bool m_SeedSet = false;
  std::uint32_t m_Seed = 0;
};
