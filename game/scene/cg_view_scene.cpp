/*
 * Fills and runs the picture gallery on top of the shared grid scene. Initialize builds the walk
 * over the gallery table, then the widgets, then shows page 0; SetPage and SetSubPage turn the
 * current page and sub-page into nine slots with their thumbnails and counts. Update first handles
 * a return from the viewer, then the slide, the menu bar and at last the clicks. The gallery
 * position is shared with the viewer: a click writes it and the return reads it.
 */
#include "game/scene/cg_view_scene.h"

#include "base/debug/debug_print.h"
#include "game/scene/gallery_grid.h"
#include "game/scene/menu_layout.h"
#include "game/widget/widget_picture.h"
#include "graphics3d/device/d3d_device.h"
#include "talk/record/setting_index.h"

#include <algorithm>
#include <string>

namespace G3D = VaduZiriZOV4er::Base::Graphics::Graphics3D;
namespace Setting = VaduZiriZOV4er::GameLibrary::Setting;
using VaduZiriZOV4er::GameBase::CButton;
using VaduZiriZOV4er::GameLibrary::CConfigData;
using VaduZiriZOV4er::GameLibrary::CgViewEntry;

using namespace WidgetLook;

namespace {
constexpr const char* kOwner = "CCgViewScene";
constexpr int kCallFrames = 30;
// A clicked slot is stored as its number plus kPickRaised, so slot 4 becomes 104;
// ReleasePickedThumbnail acts only on values from 0 to 99.
constexpr int kNoPick = -1, kPickRaised = 100;
constexpr int kPackBitsGlobal = 6, kFirstPackBit = 1;
constexpr int kHeaderCell = 2;

static_assert(CGalleryWalk::kPageCount == GalleryGrid::kPageCount, "a figure for each page");
}  // namespace

bool LoadGalleryPicture(G3D::CTextureMulti& texture, const std::string& file, const char* owner) {
  if (!file.empty()) return LoadWidgetPicture(texture, file.c_str(), owner);
  // Releasing drops the picture a slot held before, so an entry without a file does not show the
  // previous one.
  texture.Release();
  return false;
}

CCgViewScene::CCgViewScene(CApp* app)
    : CGalleryGridScene(app, Look{kOwner, CMenuBar::kGallery, kHeaderCell, kSlideSteps, kSlotDelay, kOpaqueWhite,
                                  nullptr, nullptr, nullptr}) {}

CCgViewScene::~CCgViewScene() = default;

// A null config or position is filled in from the application at its first use, see _Config and
// _Position.
void CCgViewScene::SetHosts(IWidgetHost* widgets, CConfigData* config, CApp::GalleryPosition* position) {
  m_Widgets.Set(widgets);
  m_pConfig = config;
  m_pPosition = position;
}

CConfigData* CCgViewScene::_Config() {
  if (m_pConfig == nullptr && GetMediator() != nullptr) m_pConfig = &GetMediator()->m_Config;
  return m_pConfig;
}

CApp::GalleryPosition* CCgViewScene::_Position() {
  if (m_pPosition == nullptr && GetMediator() != nullptr) m_pPosition = &GetMediator()->m_GalleryPosition;
  if (m_pPosition == nullptr) {
    // Without a host or an application a shared dummy stands in, so callers can use the result
    // without a null check.
    static CApp::GalleryPosition none;
    m_pPosition = &none;
  }
  return m_pPosition;
}

void CCgViewScene::_LogIgnoredEntries() {
  for (const CgViewEntry& e : _Config()->GetCgViewTable()) {
    if (e.page < 0 || e.page >= CGalleryWalk::kPageCount)
      VaduZiriZOV4er::DebugPrintAlways("%s: the gallery entry %s of page %d is ignored (pages 0-6)", kOwner,
                                       e.text1.c_str(), static_cast<int>(e.page));
  }
}

// Runs only when bit 0 of global 6 is set. A costume name such as "a" is looked up as "cg\a.bmp",
// and marking it again is limited to pictures already seen, so nothing new is unlocked.
void CCgViewScene::RefreshPackPictures() {
  CConfigData* config = _Config();
  if ((config->GetGlobal(kPackBitsGlobal) & kFirstPackBit) == 0) return;
  // A seen base picture brings its pack variants up to date.
  for (const std::string& name : config->GetCostumeList()) {
    const std::string path = "cg\\" + name + ".bmp";
    if (config->IsCgViewed(path)) config->MarkCgViewed(path);
  }
}

void CCgViewScene::Initialize() {
  CConfigData* config = _Config();
  // The walk comes first: SetSubPage reads it, and Update and Draw do nothing until it exists.
  m_pWalk = std::make_unique<CGalleryWalk>(config);
  _LogIgnoredEntries();
  // 1, 2.
  RefreshPackPictures();
  // Clears a return left from an earlier visit, which would otherwise make the first Update jump
  // to that picture.
  _Position()->returned = false;
  m_PickedSlot = 0;
  m_Tab = 0;
  m_Number = 0;
  std::fill(std::begin(m_SlotSeenCount), std::end(m_SlotSeenCount), 0);
  std::fill(std::begin(m_SlotTotal), std::end(m_SlotTotal), 0);
  // 3.
  _BuildMenuBar();
  // 4-8, 10. The grid and its buttons.
  _BuildGrid();
  LoadWidgetPicture(m_SlashImage, "obj\\f003_000.bmp", kOwner);
  // 9.
  SetPage(0);
  PlaceTabs(0);
}

void CCgViewScene::SetPage(int page) {
  // The page is set before the sub-page because SetSubPage counts and fetches the entries of
  // m_Tab.
  _ShowTab(page);
  SetSubPage(0);
}

void CCgViewScene::SetSubPage(int subPage) {
  const float s = _Scale();
  const int n = m_pWalk->GetEntryCount(m_Tab);
  // The first number button stays even on an empty page.
  _PlaceNumbers(subPage, (n - 1) / kSlotCount + 1);
  CConfigData* config = _Config();
  for (int i = 0; i < kSlotCount; ++i) {
    // Entry index within the page: slot 4 of sub-page 2 is 9 * 2 + 4 = 22.
    const int k = kSlotCount * m_Number + i;
    CButton& frame = m_Frames[i];
    m_SlotShown[i] = false;
    m_SlotSeenCount[i] = 0;
    m_SlotTotal[i] = 0;
    m_Thumbs[i].Release();
    const CgViewEntry* entry = k < n ? m_pWalk->GetEntry(m_Tab, k) : nullptr;
    if (entry == nullptr) {
      // A slot past the last entry is disabled and also moved away, while a locked entry further
      // down is disabled but stays in its place.
      frame.Disable();
      frame.SetPos(kAway, kAway);
      continue;
    }
    m_SlotTotal[i] = static_cast<std::int32_t>(entry->images.size());
    m_SlotSeenCount[i] = CGalleryWalk::CountSeen(*config, entry);
    // One seen picture is enough to unlock the entry, even if its total is higher.
    m_SlotShown[i] = m_SlotSeenCount[i] > 0;
    frame.SetPos(LayoutPixels(_SlotX(i), s), LayoutPixels(_SlotY(i), s));
    if (m_SlotShown[i]) {
      // A thumbnail that cannot be loaded draws nothing; the frame still opens the viewer.
      LoadGalleryPicture(m_Thumbs[i], entry->text1, kOwner);
      frame.PushUp();
    } else {
      frame.Disable();
    }
    _HitRects();
  }
}

// All tabs go back to the common column before the chosen one is moved out by kTabOut, so repeated
// calls never add up the shift.
void CCgViewScene::PlaceTabs(int page) {
  const float s = _Scale();
  for (int i = 0; i < kTabCount; ++i) m_Tabs[i].SetPos(LayoutPixels(kTabX, s), LayoutPixels(kTabY + kTabPitch * i, s));
  const POINT p = m_Tabs[page].GetPos();
  m_Tabs[page].SetPos(p.x + LayoutPixels(kTabOut, s), p.y);
}

// The slide carries the target and kind given to StartSlide: 0 for a tab, 1 for a number button.
void CCgViewScene::_SlideTo(int target, int kind) {
  if (kind == 0)
    SetPage(target);
  else
    SetSubPage(target);
}

// Raises the frame of the picked slot once and then stores kNoPick, so later calls find nothing to
// do. A marker from kSlotCount to 99 raises no frame but is cleared too.
void CCgViewScene::ReleasePickedThumbnail() {
  IWidgetHost* widgets = _Widgets();
  const int marker = widgets->GetSetting(Setting::kReplayGalleryEntry);
  if (marker < 0 || marker >= kPickRaised) return;
  if (marker < kSlotCount) m_Frames[marker].PushUp();
  widgets->SetSetting(Setting::kReplayGalleryEntry, kNoPick);
}

void CCgViewScene::MarkReturnedToCaller() {
  IWidgetHost* widgets = _Widgets();
  widgets->SetSetting(Setting::kMenuCallState, MenuReturnStep(widgets->GetSetting(Setting::kMenuCallState)));
}

void CCgViewScene::Update() {
  if (!m_pWalk) return;
  IWidgetHost* widgets = _Widgets();
  CApp::GalleryPosition* position = _Position();
  // 1. Back from the viewer.
  if (position->returned) {
    if (position->page == m_Tab && position->entry == kSlotCount * m_Number + m_PickedSlot) {
      ReleasePickedThumbnail();
    } else {
      // The position is bounded before use: page 9 becomes 6 and a negative entry becomes 0. Entry
      // 22 then opens sub-page 22 / 9 = 2.
      const int page = std::clamp(position->page, 0, CGalleryWalk::kPageCount - 1);
      SetPage(page);
      SetSubPage(std::max(0, position->entry) / kSlotCount);
      position->returned = false;
      PlaceTabs(page);
    }
  }
  // 2.
  SwapSlideContent();
  const bool sliding = UpdateSlide();
  // 3. The menu bar and its yes/no window; 4. the screen's own buttons.
  const FrameInput input = _UpdateMenuBar();
  // The grid's own buttons get the pointer only while no yes/no window, scene change or slide is
  // in progress.
  _OfferPointer(input, m_pConfirm->m_State == CConfirmationWindow::kClosed && !input.changing && !sliding);
  // 5.
  if (widgets->IsSceneChanging() || sliding) return;
  // 6. Cancel.
  if (widgets->IsKeyPushDown(CApp::kKeyCancel) && m_pConfirm->m_State == CConfirmationWindow::kClosed &&
      !m_pConfirm->IsFading() && !widgets->IsSceneChanging()) {
    widgets->PlaySound(IWidgetHost::kCancelSound);
    widgets->ReturnScene();
    MarkReturnedToCaller();
    return;
  }
  // 7. Tabs.
  _ForPushed(m_Tabs, kTabCount, [&](int j) {
    widgets->PlaySound(IWidgetHost::kDecideSound);
    MoveTabs(j);
    StartSlide(j, 0);
    m_Tabs[m_Tab].PushUp();
    return false;
  });
  // 8. Number buttons.
  _ForPushed(m_Numbers, kNumberCount, [&](int i) {
    widgets->PlaySound(IWidgetHost::kDecideSound);
    StartSlide(i, 1);
    m_Numbers[m_Number].PushUp();
    return false;
  });
  // 9. Frames: the viewer on top.
  _ForPushed(m_Frames, kSlotCount, [&](int j) {
    widgets->PlaySound(IWidgetHost::kDecideSound);
    m_PickedSlot = j;
    // The position is filled before the viewer is called. Slot 2 of sub-page 1 is stored as entry
    // 9 * 1 + 2 = 11, the form the return step above divides again.
    position->returned = true;
    position->page = m_Tab;
    position->entry = kSlotCount * m_Number + j;
    widgets->CallScene(SCENE_INNER_CG_VIEW, kCallFrames);
    widgets->SetSetting(Setting::kReplayGalleryEntry, j + kPickRaised);
    return true;
  });
}

void CCgViewScene::_DrawSlotExtra(int i, float ox, float oy) {
  // Locked and empty slots show no count; the others show seen, slash and total, as in 03/12.
  if (!m_SlotShown[i]) return;
  _DrawTwoDigits(m_SlotSeenCount[i], 361 + ox, 371 + ox, 288 + oy, kOpaqueWhite);
  _DrawPicture(m_SlashImage, 381 + ox, 288 + oy, kOpaqueWhite);
  _DrawTwoDigits(m_SlotTotal[i], 388 + ox, 396 + ox, 290 + oy, kOpaqueWhite);
}

void CCgViewScene::Draw() {
  if (m_pWalk) _DrawGrid();
}
