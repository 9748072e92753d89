// CInnerCgViewScene: the single-picture viewer (SCENE_INNER_CG_VIEW) that the picture gallery calls over itself.
// It shows one seen picture of the gallery entry at the application's gallery position, full screen with its
// second image centred over it, and steps through the seen pictures: within the entry (buttons 0 and 1), to the
// next entry (button 3), through the whole gallery in order (a click on the picture, the wheel, the slideshow of
// button 2 every 300 frames). The control bar at the bottom carries six buttons and the picture counter; button 4
// hides it (15 frames), cancel shows it again, and cancel with the bar shown (or button 5) returns to the
// gallery. A picture wider than 1280 pans with the pointer. The viewer moves the gallery position as it steps,
// so the gallery shows the last picture's page on return.
//
// Unseen pictures are never shown; with nothing seen the viewer stays where it is. A picture that cannot be
// loaded draws nothing (one log line per file). Game thread only.
#pragma once

#include "base/math/counter.h"
#include "game/app/app.h"
#include "game/scene/gallery_walk.h"
#include "game/scene/game_task.h"
#include "game/scene/scene_hosts.h"
#include "game/widget/button_manager.h"
#include "game/widget/widget_host.h"
#include "gamebase/button/button.h"
#include "gamebase/motion/motion_effects.h"
#include "gamebase/texture/divide_texture.h"
#include "graphics3d/texture/texture.h"

#include <cstdint>
#include <memory>
#include <string>

class CInnerCgViewScene : public IGameTask {
 public:
  enum BarState : int { kBarHidden = 0, kBarShown = 2, kBarHiding = 3 };
  enum Button : int { kPrevious = 0, kNext, kSlideshow, kNextEntry, kHide, kBack, kButtonCount };
  static constexpr int kSlideshowFrames = 300;
  static constexpr int kBarSteps = 15;
  static constexpr int kClickBottom = 608, kScreenBottom = 720;

  explicit CInnerCgViewScene(CApp* app = nullptr);
  ~CInnerCgViewScene() override;
  CInnerCgViewScene(const CInnerCgViewScene&) = delete;
  CInnerCgViewScene& operator=(const CInnerCgViewScene&) = delete;

  // Hosts of a test or benchmark (null: the application's); before Initialize.
  void SetHosts(IWidgetHost* widgets, VaduZiriZOV4er::GameLibrary::CConfigData* config,
                CApp::GalleryPosition* position);

  void Initialize() override;
  void Update() override;
  void Draw() override;
  void OnResetDevice() override { m_ButtonManager.OnResetDevice(); }
  void Suspend() override {}
  void Resume() override {}
  void Finalize() override {}

  // For checks.
  int GetPage() { return _Position()->page; }
  int GetEntry() { return _Position()->entry; }
  int GetPictureIndex() const { return m_PictureIndex; }
  bool IsSlideshow() const { return m_Slideshow; }
  int GetBarState() const { return m_BarState; }
  int GetPanX() const { return m_PanX; }
  bool HasPicture() { return m_Picture.IsCreated(); }
  VaduZiriZOV4er::GameBase::CButton& GetButton(int i) { return m_Buttons[i]; }
  // The picture's left edge in screen pixels as drawn now.
  float GetPictureX();

 private:
  using CTextureMulti = VaduZiriZOV4er::Base::Graphics::Graphics3D::CTextureMulti;
  using CButton = VaduZiriZOV4er::GameBase::CButton;

  IWidgetHost* _Widgets() { return m_Widgets.Get(GetMediator()); }
  VaduZiriZOV4er::GameLibrary::CConfigData* _Config();
  CApp::GalleryPosition* _Position();
  float _Scale();
  bool _Is43();
  // Runs a step of the walk from the current position and keeps what it found.
  void _Step(bool (CGalleryWalk::*step)(CGalleryWalk::Position*) const);
  void _Return();
  void _DrawDigits(const VaduZiriZOV4er::GameBase::CDivideTexture& cells, int value, float x0, float x1, float y,
                   float dy, std::uint32_t colour);

  void SetEntry(int index, int page);
  void NextPicture() { _Step(&CGalleryWalk::StepNext); }
  void PreviousPicture() { _Step(&CGalleryWalk::StepPrevious); }
  void NextPictureInEntry() { _Step(&CGalleryWalk::StepNextInEntry); }
  void PreviousPictureInEntry() { _Step(&CGalleryWalk::StepPreviousInEntry); }
  void LoadPicture();
  void HideBar();

  CWidgetSceneHost m_Widgets;
  VaduZiriZOV4er::GameLibrary::CConfigData* m_pConfig = nullptr;
  CApp::GalleryPosition* m_pPosition = nullptr;
  std::unique_ptr<CGalleryWalk> m_pWalk;

  CTextureMulti m_BarImage;      // "obj\g000_000.bmp"
  CTextureMulti m_LowerBand;     // "obj\o000_000.bmp", 4:3 only
  CTextureMulti m_ButtonSheetA;  // "obj\g001_000.bmp", 2 x 5
  CTextureMulti m_ButtonSheetB;  // "obj\g001_001.bmp", 4 x 5
  CButton m_Buttons[kButtonCount];
  CTextureMulti m_CaptionSheet;  // "obj\g002_000.bmp", six cells
  VaduZiriZOV4er::GameBase::CFadeMotionTexture m_Captions[kButtonCount];
  CButtonManager m_ButtonManager;
  CTextureMulti m_NumberSheet;   // "obj\g000_001.bmp", 10 x 1
  VaduZiriZOV4er::GameBase::CDivideTexture m_NumberDigits;
  CTextureMulti m_TotalSheet;    // "obj\g000_002.bmp", 10 x 1
  VaduZiriZOV4er::GameBase::CDivideTexture m_TotalDigits;
  CTextureMulti m_Picture;
  CTextureMulti m_SecondImage;
  VaduZiriZOV4er::Base::Math::CQuadraticCounter m_BarSlide;
  VaduZiriZOV4er::Base::Math::CLinearCounter m_BarAlpha;
  bool m_Slideshow = false;
  std::int32_t m_PictureIndex = 0;
  std::int32_t m_SlideshowFrames = 0;
  std::int32_t m_BarState = kBarShown;
  std::int32_t m_PanX = 0, m_PanY = 0;
};
