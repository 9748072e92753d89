/*
 * Runs the full-screen picture viewer: input moves a gallery position, and the picture found there
 * is drawn with a control bar. Initialize must come first, since it creates the walk without which
 * Update and Draw do nothing. Page and entry live in the shared gallery position, while the
 * picture index is kept here; _Step joins the three for CGalleryWalk and writes them back on
 * success. A step changes only the position, so each one is followed by LoadPicture, which brings
 * the textures into line.
 */
#include "game/scene/inner_cg_view_scene.h"

#include "base/math/matrix.h"
#include "game/scene/cg_view_scene.h"
#include "game/widget/widget_picture.h"
#include "graphics3d/device/d3d_device.h"
#include "talk/record/setting_index.h"

#include <algorithm>

namespace G3D = VaduZiriZOV4er::Base::Graphics::Graphics3D;
namespace Math = VaduZiriZOV4er::Base::Math;
namespace Setting = VaduZiriZOV4er::GameLibrary::Setting;
using VaduZiriZOV4er::GameBase::CButton;
using VaduZiriZOV4er::GameBase::CDivideTexture;
using VaduZiriZOV4er::GameBase::SetDeviceTextureFilter;
using VaduZiriZOV4er::GameLibrary::CConfigData;
using VaduZiriZOV4er::GameLibrary::CgViewEntry;

using namespace WidgetLook;

namespace {
constexpr const char* kInnerCgViewSceneOwner = "CInnerCgViewScene";
constexpr int kInnerCgViewScenePickRaised = 100;
constexpr int kInnerCgViewSceneCaptionCells = 6, kInnerCgViewSceneCaptionFrames = 15;
// A layout 1280 wide is 960 high at 4:3, 240 more than the 720 of the wide one; the bar and its
// buttons move down by that.
constexpr int kFourThreeDrop = 240;

// The bar's buttons: sheet (0 A, 1 B), column, place and caption place (1280-wide units, above the 4:3 drop).
struct ButtonSpec {
  int sheet, col, x, y, captionX, captionY;
};
// Row i belongs to value i of enum Button and to cell i of the caption strip, because Initialize
// and Update use one index for all of them. Each caption starts 140 units left of its button, as
// in 833 - 693.
constexpr ButtonSpec kInnerCgViewSceneButtons[CInnerCgViewScene::kButtonCount] = {
    {0, 0, 833, 667, 693, 595},   {0, 1, 1008, 667, 868, 595},  {1, 0, 1052, 662, 912, 595},
    {1, 1, 1100, 662, 960, 595},  {1, 2, 1148, 662, 1008, 595}, {1, 3, 1216, 662, 1076, 595},
};
}  // namespace

CInnerCgViewScene::CInnerCgViewScene(CApp* app) : IGameTask(app), m_Widgets(app) {}

CInnerCgViewScene::~CInnerCgViewScene() {
  if (m_pPosition != nullptr || GetMediator() != nullptr) _Position()->returned = false;
}

// A null config or position is looked up from the application on first use. The walk takes the
// config pointer in Initialize, so a later call would not reach it.
void CInnerCgViewScene::SetHosts(IWidgetHost* widgets, CConfigData* config, CApp::GalleryPosition* position) {
  m_Widgets.Set(widgets);
  m_pConfig = config;
  m_pPosition = position;
}

CConfigData* CInnerCgViewScene::_Config() {
  if (m_pConfig == nullptr && GetMediator() != nullptr) m_pConfig = &GetMediator()->m_Config;
  return m_pConfig;
}

CApp::GalleryPosition* CInnerCgViewScene::_Position() {
  if (m_pPosition == nullptr && GetMediator() != nullptr) m_pPosition = &GetMediator()->m_GalleryPosition;
  // Never answers null, so callers need no test: without an application, a static record shared by
  // all such viewers stands in and stays cached.
  if (m_pPosition == nullptr) {
    static CApp::GalleryPosition none;
    m_pPosition = &none;
  }
  return m_pPosition;
}

float CInnerCgViewScene::_Scale() { return static_cast<float>(_Widgets()->GetClientWidth()) / 1280.0f; }
bool CInnerCgViewScene::_Is43() { return _Widgets()->GetSetting(Setting::kAltMessageLayout) == 1; }

void CInnerCgViewScene::Initialize() {
  IWidgetHost* widgets = _Widgets();
  m_pWalk = std::make_unique<CGalleryWalk>(_Config());
  const float s = _Scale();
  const bool fourThree = _Is43();
  const int f = fourThree ? kFourThreeDrop : 0;
  // 1.
  LoadWidgetPicture(m_BarImage, "obj\\g000_000.bmp", kInnerCgViewSceneOwner);
  m_LowerBand.Release();
  if (fourThree) LoadWidgetPicture(m_LowerBand, "obj\\o000_000.bmp", kInnerCgViewSceneOwner);
  LoadWidgetPicture(m_ButtonSheetA, "obj\\g001_000.bmp", kInnerCgViewSceneOwner);
  LoadWidgetPicture(m_ButtonSheetB, "obj\\g001_001.bmp", kInnerCgViewSceneOwner);
  LoadWidgetPicture(m_CaptionSheet, "obj\\g002_000.bmp", kInnerCgViewSceneOwner);
  const SIZE strip = m_CaptionSheet.GetSize();
  const LONG w = strip.cx / kInnerCgViewSceneCaptionCells;
  // 2, 3.
  ResetWidgets(GetMediator(), widgets, m_ButtonManager);
  for (int i = 0; i < kButtonCount; ++i) {
    const ButtonSpec& b = kInnerCgViewSceneButtons[i];
    CButton& button = m_Buttons[i];
    button.Create(LoadedOrNull(b.sheet == 0 ? m_ButtonSheetA : m_ButtonSheetB), b.sheet == 0 ? 2 : 4, kLookRows,
                  b.col, 0, b.col, 1, b.col, 2, b.col, 3, b.col, 4);
    button.SetAutoPushUp(true);
    button.SetEnablePushDown(true);
    button.SetEnablePushUp(false);
    button.SetPos(LayoutPixels(b.x, s), LayoutPixels(b.y + f, s));
    const POINT p = button.GetPos();
    const SIZE cell = button.GetSize();
    // GetPos already answers window pixels, while the cell size is that of the sheet and still has
    // to be scaled: at s = 1.5 a cell 40 wide gets a hit area 60 wide.
    button.SetIntersectRect(p.x, p.y, p.x + LayoutPixels(cell.cx, s), p.y + LayoutPixels(cell.cy, s));
    VaduZiriZOV4er::GameBase::CFadeMotionTexture& caption = m_Captions[i];
    caption.SetTexture(LoadedOrNull(m_CaptionSheet));
    caption.SetRect(RECT{i * w, 0, (i + 1) * w, strip.cy});
    caption.SetAlpha(255);
    caption.SetMotionFrame(kInnerCgViewSceneCaptionFrames);
    caption.SetPos(LayoutPixels(b.captionX, s), LayoutPixels(b.captionY + f, s));
    m_ButtonManager.Add(&button, &caption);
  }
  m_ButtonManager.m_State = CButtonManager::kActive;
  // These two stay down after a click. Update raises the hide button once the bar is gone, and a
  // second click raises the slideshow button, which Update takes as the stop.
  m_Buttons[kHide].SetAutoPushUp(false);
  m_Buttons[kSlideshow].SetAutoPushUp(false);
  m_Buttons[kSlideshow].SetEnablePushUp(true);
  // In 4:3 the bar sits at 622 + 240 = 862, below the 720 high picture, and Update does not
  // advance the hiding there.
  if (fourThree) m_Buttons[kHide].Disable();
  // 4.
  LoadWidgetStrip(m_NumberSheet, m_NumberDigits, "obj\\g000_001.bmp", 10, 1, kInnerCgViewSceneOwner);
  LoadWidgetStrip(m_TotalSheet, m_TotalDigits, "obj\\g000_002.bmp", 10, 1, kInnerCgViewSceneOwner);
  // 5.
  SetEntry(_Position()->entry, _Position()->page);
  LoadPicture();
  m_PanX = m_PanY = 0;
  m_BarState = kBarShown;
  m_Slideshow = false;
  m_SlideshowFrames = 0;
}

void CInnerCgViewScene::SetEntry(int index, int page) {
  CApp::GalleryPosition* position = _Position();
  // The requested place is stored first, so with nothing seen in the gallery the position still
  // holds it, with picture 0, and LoadPicture then shows nothing.
  position->page = page;
  position->entry = index;
  m_PictureIndex = 0;
  CGalleryWalk::Position at{page, index, 0};
  if (m_pWalk->StepToEntry(&at, page, index)) {
    position->page = at.page;
    position->entry = at.entry;
    m_PictureIndex = at.picture;
  }
}

void CInnerCgViewScene::_Step(bool (CGalleryWalk::*step)(CGalleryWalk::Position*) const) {
  CApp::GalleryPosition* position = _Position();
  CGalleryWalk::Position at{position->page, position->entry, m_PictureIndex};
  if (!((*m_pWalk).*step)(&at)) return;  // nothing seen anywhere: stay
  position->page = at.page;
  position->entry = at.entry;
  m_PictureIndex = at.picture;
}

void CInnerCgViewScene::LoadPicture() {
  CApp::GalleryPosition* position = _Position();
  const CgViewEntry* entry = m_pWalk->GetEntry(position->page, position->entry);
  // Nothing seen anywhere: the viewer stays put and shows no unseen picture.
  if (entry == nullptr || !m_pWalk->IsSeen(CGalleryWalk::Position{position->page, position->entry, m_PictureIndex})) {
    m_Picture.Release();
    m_SecondImage.Release();
    return;
  }
  const auto& image = entry->images[static_cast<std::size_t>(m_PictureIndex)];
  LoadGalleryPicture(m_Picture, image.file, kInnerCgViewSceneOwner);
  // Released even when no second file follows, or the previous picture's second image would stay
  // on screen.
  m_SecondImage.Release();
  if (!image.altFile.empty()) LoadGalleryPicture(m_SecondImage, image.altFile, kInnerCgViewSceneOwner);
}

void CInnerCgViewScene::HideBar() {
  // A repeated call must not restart the slide and the fade.
  if (m_BarState == kBarHiding || m_BarState == kBarHidden) return;
  m_BarState = kBarHiding;
  m_BarSlide.Set(0, -20, -kBarSteps);
  m_BarAlpha.Set(255, 0, kBarSteps);
}

void CInnerCgViewScene::_Return() {
  IWidgetHost* widgets = _Widgets();
  widgets->ReturnScene();
  // Takes 100 off the setting, so 104 becomes 4; it must run just once per visit.
  widgets->SetSetting(Setting::kReplayGalleryEntry, widgets->GetSetting(Setting::kReplayGalleryEntry) - kInnerCgViewScenePickRaised);
}

void CInnerCgViewScene::Update() {
  if (!m_pWalk) return;
  IWidgetHost* widgets = _Widgets();
  // 1.
  if (widgets->IsSceneChanging()) return;
  const float s = _Scale();
  const POINT pointer = widgets->GetPointer();
  const bool decide = widgets->IsKeyPushDown(CApp::kKeyDecide);
  // 2, 3. Where a click steps.
  const bool inScreen = pointer.y > 0 && static_cast<float>(pointer.y) < kScreenBottom * s;
  bool clickSteps = false;
  if (!_Is43()) {
    if (m_BarState == kBarHiding) {
      m_BarSlide.Next();
      m_BarAlpha.Next();
      if (m_BarSlide.IsEnd() && m_BarAlpha.IsEnd()) {
        // Auto push-up is off for this button, so it is raised here, ready for when the bar comes
        // back.
        m_Buttons[kHide].PushUp();
        m_BarState = kBarHidden;
      }
    }
    // While the bar is visible only the area above it steps: y below 608, or 912 pixels at s =
    // 1.5. The buttons begin at 662, so one click cannot both step and press a button. With the
    // bar hidden the whole 720 counts.
    clickSteps = (pointer.y > 0 && static_cast<float>(pointer.y) < kClickBottom * s) ||
                 (m_BarState == kBarHidden && inScreen);
  } else {
    clickSteps = inScreen;
  }
  // 4. Click.
  if (decide && clickSteps) {
    NextPicture();
    LoadPicture();
    // A manual step restarts the count, which gives the new picture its full 300 frames.
    m_SlideshowFrames = 0;
  }
  // 5. Wheel.
  const int wheel = widgets->GetWheel();
  if (wheel != 0) {
    if (wheel > 0)
      NextPicture();
    else
      PreviousPicture();
    LoadPicture();
    m_SlideshowFrames = 0;
  }
  // 6. Slideshow.
  if (m_Slideshow && ++m_SlideshowFrames >= kSlideshowFrames) {
    NextPicture();
    LoadPicture();
    m_SlideshowFrames = 0;
  }
  // 7.
  if (m_BarState == kBarShown)
    m_ButtonManager.SetPointer(decide, pointer.x, pointer.y);
  else
    m_ButtonManager.SetPointer(false, CButtonManager::kNoPointer, CButtonManager::kNoPointer);
  // Outside the shown state the buttons got no pointer, so a hiding or hidden bar takes no clicks.
  // This must run before the loop below, which reads what the update found.
  m_ButtonManager.Update();
  // 8. Buttons.
  for (int i = 0; i < kButtonCount; ++i) {
    CButton& button = m_Buttons[i];
    if (button.IsIntersectMouseFirst()) widgets->PlaySound(IWidgetHost::kCursorSound);
    if (button.IsPushDown()) {
      widgets->PlaySound(IWidgetHost::kDecideSound);
      switch (i) {
        case kPrevious:
        case kNext:
        case kNextEntry:
          if (i == kPrevious) PreviousPictureInEntry();
          if (i == kNext) NextPictureInEntry();
          if (i == kNextEntry) _Step(&CGalleryWalk::StepNextEntry);
          LoadPicture();
          m_SlideshowFrames = 0;
          break;
        case kSlideshow:
          m_Slideshow = true;
          m_SlideshowFrames = 0;
          break;
        case kHide: HideBar(); break;
        // Leaves at once, or a cancel key in the same frame would call _Return again and take 100
        // off twice.
        case kBack: _Return(); return;
        default: break;
      }
    }
    if (i == kSlideshow && button.IsPushUp()) {
      widgets->PlaySound(IWidgetHost::kCancelSound);
      m_Slideshow = false;
      m_SlideshowFrames = 0;
    }
  }
  // 9. Cancel.
  if (widgets->IsKeyPushDown(CApp::kKeyCancel)) {
    widgets->PlaySound(IWidgetHost::kCancelSound);
    // The first cancel only brings the bar back, even in the middle of hiding; the next one leaves
    // the viewer.
    if (m_BarState != kBarShown) {
      m_BarState = kBarShown;
      return;
    }
    _Return();
  }
}

float CInnerCgViewScene::GetPictureX() {
  const SIZE size = m_Picture.GetSize();
  if (size.cx <= 1280) return 0.0f;
  const float s = _Scale();
  // The pointer's share of the window width picks the same share of the overhang. At s = 1 a
  // picture 1600 wide with the pointer at 640 gives -160; at 1280 it gives -320, which lines up
  // the right edges.
  return -(static_cast<float>(m_PanX) / (1280.0f * s)) * s * static_cast<float>(size.cx - 1280);
}

void CInnerCgViewScene::_DrawDigits(const CDivideTexture& cells, int value, float x0, float x1, float y, float dy,
                                    std::uint32_t colour) {
  if (cells.m_pTexture == nullptr) return;
  // Two digits are drawn with a leading zero: 7 gives 0 and 7, and 120 is shown as 99.
  value = std::clamp(value, 0, 99);
  Math::Matrix4x4 identity;
  const float s = _Scale();
  cells.DrawMatrix(LayoutPlacement(s, x0, y + dy, Math::MatrixIdentity(identity)), 0.0f, 0.0f, colour, value / 10, 0);
  cells.DrawMatrix(LayoutPlacement(s, x1, y + dy, Math::MatrixIdentity(identity)), 0.0f, 0.0f, colour, value % 10, 0);
}

void CInnerCgViewScene::Draw() {
  if (!m_pWalk) return;
  SetDeviceTextureFilter(kLinearFilter, kLinearFilter);
  IWidgetHost* widgets = _Widgets();
  const float s = _Scale();
  const bool fourThree = _Is43();
  const int f = fourThree ? kFourThreeDrop : 0;
  Math::Matrix4x4 identity, scale, move, full;
  Math::MatrixIdentity(identity);
  Math::MatrixScaling(scale, s, s, 1.0f);
  // 1. The picture, panned when it is wider than the layout.
  if (m_Picture.IsCreated()) {
    if (m_Picture.GetSize().cx > 1280) {
      const POINT p = widgets->GetPointer();
      const float right = 1280.0f * s, bottom = 720.0f * s;
      // Outside the picture area the last pan is kept, so the picture does not jump when the
      // pointer leaves it.
      if (p.x >= 0 && static_cast<float>(p.x) <= right && p.y >= 0 && static_cast<float>(p.y) <= bottom) {
        m_PanX = p.x;
        m_PanY = p.y;
      }
      // A pan kept from a wider window could exceed the present width and pull the picture's right
      // edge into view.
      m_PanX = std::clamp(m_PanX, 0, static_cast<int>(right));
    }
    Math::MatrixTranslation(move, GetPictureX(), 0.0f, 0.0f);
    Math::MatrixMultiply(full, scale, move);
    m_Picture.DrawMatrixAt(full, 0.0f, 0.0f, kOpaqueWhite);
  }
  // 2. The second image, centred.
  if (m_SecondImage.IsCreated()) {
    // In a window 1920 wide (s = 1.5) an 800 wide image covers 1200, which leaves x = 360.
    const float x = (static_cast<float>(widgets->GetClientWidth()) - s * static_cast<float>(m_SecondImage.GetSize().cx)) / 2.0f;
    Math::MatrixTranslation(move, x, -30.0f * s, 0.0f);
    Math::MatrixMultiply(full, scale, move);
    m_SecondImage.DrawMatrixAt(full, 0.0f, 0.0f, kOpaqueWhite);
  }
  // 3.
  if (m_LowerBand.IsCreated()) m_LowerBand.DrawMatrixAt(LayoutPlacement(s, 0, 720, identity), 0.0f, 0.0f, kOpaqueWhite);
  // 4. The bar.
  if (m_BarState == kBarShown || m_BarState == kBarHiding) {
    const bool hiding = m_BarState == kBarHiding;
    // The fade goes into the top byte, so 128 gives 0x80FFFFFF; the clamp stops a value outside
    // 0-255 from wrapping in the shift.
    const std::uint32_t colour =
        hiding ? (static_cast<std::uint32_t>(std::clamp(m_BarAlpha.GetValue(), 0, 255)) << 24) | 0xFFFFFFu : kOpaqueWhite;
    // The counter runs from 0 to -20; negated, it moves the bar down by up to 20 pixels.
    const float down = hiding ? static_cast<float>(-m_BarSlide.GetValue()) : 0.0f;
    if (m_BarImage.IsCreated()) {
      Math::MatrixTranslation(move, 0.0f, static_cast<float>(622 + f) * s + down, 0.0f);
      Math::MatrixMultiply(full, scale, move);
      m_BarImage.DrawMatrixAt(full, 0.0f, 0.0f, colour);
    }
    Math::MatrixTranslation(move, 0.0f, down, 0.0f);
    Math::MatrixMultiply(full, scale, move);
    m_ButtonManager.DrawTransformed(full, colour);
    CApp::GalleryPosition* position = _Position();
    if (const CgViewEntry* entry = m_pWalk->GetEntry(position->page, position->entry)) {
      // Counted from 1, against all pictures of the entry, seen or not: the third of five reads 03
      // and 05.
      _DrawDigits(m_NumberDigits, m_PictureIndex + 1, 880, 901, static_cast<float>(663 + f), down, colour);
      _DrawDigits(m_TotalDigits, static_cast<int>(entry->images.size()), 941, 958, static_cast<float>(669 + f), down,
                  colour);
    }
  }
  SetDeviceTextureFilter(kPointFilter, kPointFilter);
}
