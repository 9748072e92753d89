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

#include "game/app/app.h"
#include "game/scene/gallery_grid_scene.h"
#include "game/scene/gallery_walk.h"
#include "game/widget/widget_host.h"
#include "graphics3d/texture/texture.h"

#include <cstdint>
#include <memory>
#include <string>

// Loads a gallery picture (thumbnail, picture, second image) as the widgets load theirs (LoadWidgetPicture); no
// file ("") leaves the texture empty without a word.
bool LoadGalleryPicture(VaduZiriZOV4er::Base::Graphics::Graphics3D::CTextureMulti& texture, const std::string& file,
                        const char* owner);

class CCgViewScene : public CGalleryGridScene {
 public:
  // Frames of the slots' slides and the step at which the next slot starts.
  static constexpr int kSlideSteps = 15, kSlotDelay = 3;

  explicit CCgViewScene(CApp* app = nullptr);
  ~CCgViewScene() override;

  // Hosts of a test or benchmark (null: the application's widgets, settings record and gallery position);
  // before Initialize.
  void SetHosts(IWidgetHost* widgets, VaduZiriZOV4er::GameLibrary::CConfigData* config,
                CApp::GalleryPosition* position);

  void Initialize() override;
  void Update() override;
  void Draw() override;

  // For checks.
  int GetPage() const { return m_Tab; }
  int GetSubPage() const { return m_Number; }
  bool IsSlotSeen(int i) const { return m_SlotShown[i]; }
  int GetSlotSeenCount(int i) const { return m_SlotSeenCount[i]; }
  int GetSlotTotal(int i) const { return m_SlotTotal[i]; }
  VaduZiriZOV4er::GameBase::CButton& GetNumber(int i) { return m_Numbers[i]; }
  VaduZiriZOV4er::GameBase::CButton& GetFrame(int i) { return m_Frames[i]; }
  // The figure's offset in layout units (0 when idle).
  int GetFigureOffset() { return m_FigureCounter.GetValue(); }

 private:
  VaduZiriZOV4er::GameLibrary::CConfigData* _Config();
  CApp::GalleryPosition* _Position();
  void _LogIgnoredEntries();

  void RefreshPackPictures();
  void SetPage(int page);
  void SetSubPage(int subPage);
  void PlaceTabs(int page);
  void MoveTabs(int tab) { _ShiftTab(tab); }
  void StartSlide(int target, int kind) { _BeginSlide(target, kind); }
  bool UpdateSlide() { return _UpdateSlide(); }
  void SwapSlideContent() { _SwapSlide(); }
  void ReleasePickedThumbnail();
  void MarkReturnedToCaller();

  void _SlideTo(int target, int kind) override;
  void _DrawSlotExtra(int i, float ox, float oy) override;

  VaduZiriZOV4er::GameLibrary::CConfigData* m_pConfig = nullptr;
  CApp::GalleryPosition* m_pPosition = nullptr;
  std::unique_ptr<CGalleryWalk> m_pWalk;

  CTextureMulti m_SlashImage;   // "obj\f003_000.bmp"
  std::int32_t m_SlotSeenCount[kSlotCount] = {};
  std::int32_t m_SlotTotal[kSlotCount] = {};
  std::int32_t m_PickedSlot = 0;
};
