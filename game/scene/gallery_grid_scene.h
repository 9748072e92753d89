// CGalleryGridScene: what the picture gallery (CCgViewScene) and the replay gallery (CPlayViewScene) share. Both
// show seven tabs on the left edge (each with its character figure and title), ten number buttons along the top
// and nine slots of a 3 x 3 grid, under the menu bar and its yes/no window. A change of tab or number slides the
// nine slots out one after another in a shuffled order and the new ones in (a tab change also slides the figure
// out to the right and back).
//
// What a screen shows in the slots, how it pages, what a slot's click does and what cancel does stay with each
// screen; the tab is the page (picture gallery) or the category (replay gallery), the number the sub-page or the
// page. The slide's timing and the few looks that differ come with the screen's Look.
//
// Layout in 1280 x 720 units times s = window width / 1280. Game thread only.
#pragma once

#include "base/math/counter.h"
#include "game/scene/gallery_grid.h"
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
#include <string>

class CGalleryGridScene : public IGameTask {
 public:
  static constexpr int kTabCount = GalleryGrid::kPageCount, kNumberCount = 10, kSlotCount = 9;
  static constexpr int kTabX = -30, kTabY = 146, kTabPitch = 70, kTabOut = 32;
  static constexpr int kNumberX = 290, kNumberPitch = 48, kNumberY = 32;
  static constexpr int kFrameX = 231, kFrameY = 199, kSlotPitchX = 206, kSlotPitchY = 134;
  static constexpr int kAway = -9999;
  static constexpr int kFigureSteps = 20;
  static constexpr std::uint32_t kLockedColour = 0xFFB4B4B4u;

  ~CGalleryGridScene() override;
  CGalleryGridScene(const CGalleryGridScene&) = delete;
  CGalleryGridScene& operator=(const CGalleryGridScene&) = delete;

  // The seed of the slides' shuffles (by default the millisecond clock at each slide).
  void SetSlideSeed(std::uint32_t seed) {
    m_SeedSet = true;
    m_Seed = seed;
  }

  void OnResetDevice() override;
  void Suspend() override {}
  void Resume() override {}
  void Finalize() override {}

  // For checks.
  bool IsSliding() const { return m_Sliding; }
  bool HasThumbnail(int i) { return m_Thumbs[i].IsCreated(); }
  VaduZiriZOV4er::GameBase::CButton& GetTab(int i) { return m_Tabs[i]; }
  CMenuBar& GetMenuBar() { return m_MenuBar; }
  // The slot offset in layout units (0 when idle).
  int GetSlotOffset(int i);

 protected:
  using CTextureMulti = VaduZiriZOV4er::Base::Graphics::Graphics3D::CTextureMulti;
  using CButton = VaduZiriZOV4er::GameBase::CButton;
  using CDivideTexture = VaduZiriZOV4er::GameBase::CDivideTexture;

  // What differs between the two screens' grids.
  struct Look {
    const char* owner;               // names the screen in log lines
    int menuItem;                    // the menu bar's item shown pushed
    int headerCell;                  // the header strip's cell
    int slideSteps;                  // frames of a slot's slide
    int slotDelay;                   // the step of a slot's slide at which the next slot starts
    std::uint32_t lockedPictureColour;  // the locked picture's colour
    // The layout names of the buttons for scripted input (null: none).
    const char* const* tabNames;
    const char* const* numberNames;
    const char* const* frameNames;
  };

  CGalleryGridScene(CApp* app, const Look& look);

  IWidgetHost* _Widgets() { return m_Widgets.Get(GetMediator()); }
  float _Scale();
  void _HitRect(CButton& button);
  void _HitRects();
  static int _SlotX(int i) { return kFrameX + kSlotPitchX * (i % 3); }
  static int _SlotY(int i) { return kFrameY + kSlotPitchY * (i / 3); }

  // The yes/no window and the menu bar with the screen's own item pushed.
  void _BuildMenuBar();
  // The grid's pictures and its buttons; the managers active, no slide, no slot picked.
  void _BuildGrid();
  // Tab tab down and every other usable one up; its figure, shadow and title loaded, the figure at rest.
  void _ShowTab(int tab);
  // number (kept within the ten) the current one: the number buttons below shown placed (the current one down),
  // the others disabled and away; the hit rectangles follow.
  void _PlaceNumbers(int number, int shown);
  // The tab at index out by kTabOut, the current one back.
  void _ShiftTab(int index);

  // A slide towards target of the tab (kind 0) or of the number (kind 1).
  void _BeginSlide(int target, int kind);
  // Whether the slide still runs.
  bool _UpdateSlide();
  // Once every slot is out: the new tab or number shown (_SlideTo) and the slots slide in.
  void _SwapSlide();
  virtual void _SlideTo(int target, int kind) = 0;

  // One frame's input: whether the scene changes (as the frame began), the decide key and the pointer.
  struct FrameInput {
    bool changing;
    bool decide;
    POINT pointer;
  };
  // The menu bar and its yes/no window take input unless the scene changes.
  FrameInput _UpdateMenuBar();
  // The grid's buttons take the pointer when open, none otherwise.
  void _OfferPointer(const FrameInput& input, bool open);
  // The cursor sound on entering a button of a row; onPushed(j) for each button that went down (true: stop).
  template <typename Fn>
  bool _ForPushed(CButton* buttons, int count, Fn onPushed) {
    for (int j = 0; j < count; ++j) {
      if (buttons[j].IsIntersectMouseFirst()) _Widgets()->PlaySound(IWidgetHost::kCursorSound);
      if (buttons[j].IsPushDown() && onPushed(j)) return true;
    }
    return false;
  }

  // The whole screen; _DrawSlotExtra draws a placed slot's own marks at its offset (ox, oy) after its number.
  void _DrawGrid();
  virtual void _DrawSlotExtra(int /*i*/, float /*ox*/, float /*oy*/) {}
  void _DrawPicture(CTextureMulti& picture, float x, float y, std::uint32_t colour);
  void _DrawCell(const CDivideTexture& cells, int col, int row, float x, float y, std::uint32_t colour);
  void _DrawTwoDigits(int value, float x0, float x1, float y, std::uint32_t colour);

  const Look m_Look;
  CWidgetSceneHost m_Widgets;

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
  bool m_SlotShown[kSlotCount] = {};  // the slot's thumbnail is shown (else locked)
  CTextureMulti m_LockedImage;  // "obj\f002_000.bmp"
  CTextureMulti m_Figure;
  CTextureMulti m_FigureShadow;
  CTextureMulti m_TitleSheet;   // "obj\f001_001.bmp", 7 x 1
  CDivideTexture m_TitleCells;
  VaduZiriZOV4er::Base::Math::CQuadraticCounter m_FigureCounter;
  CTextureMulti m_DigitSheet;   // "obj\e002_001.bmp", 10 x 1
  CDivideTexture m_DigitCells;
  std::int32_t m_Tab = 0;       // the current tab
  std::int32_t m_Number = 0;    // the current number

 private:
  void _ReleaseSlideArrays();

  // The slide.
  bool m_Sliding = false;
  std::int32_t m_SlidePhase = -1;  // 0 out, 10 in, -1 idle
  std::int32_t m_SlideTarget = -1;
  std::int32_t m_SlideDir = 1;
  std::unique_ptr<bool[]> m_SlideStarted;
  std::unique_ptr<VaduZiriZOV4er::Base::Math::CQuadraticCounter[]> m_SlideCounters;
  std::unique_ptr<std::int32_t[]> m_SlideOrder;
  std::int32_t m_SlideKind = -1;  // 0 tab, 1 number
  CDivideTexture m_FrameCellView;
  bool m_SlideSwapPending = false;
  bool m_SeedSet = false;
  std::uint32_t m_Seed = 0;
};
