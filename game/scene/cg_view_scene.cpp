#include "game/scene/cg_view_scene.h"

#include "base/debug/debug_print.h"
#include "base/math/matrix.h"
#include "base/math/random.h"
#include "game/scene/gallery_grid.h"
#include "game/scene/menu_layout.h"
#include "game/widget/widget_picture.h"
#include "graphics3d/device/d3d_device.h"
#include "platform/win32/kernel.h"
#include "talk/record/setting_index.h"

#include <algorithm>
#include <string>

namespace G3D = VaduZiriZOV4er::Base::Graphics::Graphics3D;
namespace Math = VaduZiriZOV4er::Base::Math;
namespace Setting = VaduZiriZOV4er::GameLibrary::Setting;
using VaduZiriZOV4er::GameBase::CButton;
using VaduZiriZOV4er::GameBase::SetDeviceTextureFilter;
using VaduZiriZOV4er::GameLibrary::CConfigData;
using VaduZiriZOV4er::GameLibrary::CgViewEntry;

using namespace WidgetLook;

namespace {
constexpr const char* kOwner = "CCgViewScene";
constexpr int kCallFrames = 30;
constexpr int kNoPick = -1, kPickRaised = 100;
constexpr int kPackBitsGlobal = 6, kFirstPackBit = 1;
constexpr int kFigureOut = 800, kPageDistance = 720, kSubPageDistance = 1280;

static_assert(CGalleryWalk::kPageCount == GalleryGrid::kPageCount, "a figure for each page");

int SlotX(int i) { return CCgViewScene::kFrameX + CCgViewScene::kSlotPitchX * (i % 3); }
int SlotY(int i) { return CCgViewScene::kFrameY + CCgViewScene::kSlotPitchY * (i / 3); }
}  // namespace

bool LoadGalleryPicture(G3D::CTextureMulti& texture, const std::string& file, const char* owner,
                        std::set<std::string>* logged) {
  texture.Release();
  if (file.empty()) return false;
  if (texture.LoadFromFile(file.c_str(), D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, false)) return true;
  texture.Release();
  if (logged->insert(file).second)
    VaduZiriZOV4er::DebugPrintAlways("%s: the picture %s could not be loaded", owner, file.c_str());
  return false;
}

CCgViewScene::CCgViewScene(CApp* app) : IGameTask(app), m_Widgets(app) {}

CCgViewScene::~CCgViewScene() { m_pConfirm.reset(); }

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
    static CApp::GalleryPosition none;
    m_pPosition = &none;
  }
  return m_pPosition;
}

float CCgViewScene::_Scale() { return static_cast<float>(_Widgets()->GetClientWidth()) / 1280.0f; }

void CCgViewScene::_HitRect(CButton& button) { MenuLayout::SetHitRect(button, _Scale()); }

void CCgViewScene::_HitRects() {
  for (CButton& b : m_Tabs) _HitRect(b);
  for (CButton& b : m_Numbers) _HitRect(b);
  for (CButton& b : m_Frames) _HitRect(b);
}

void CCgViewScene::_LogIgnoredEntries() {
  for (const CgViewEntry& e : _Config()->GetCgViewTable()) {
    if (e.page < 0 || e.page >= CGalleryWalk::kPageCount)
      VaduZiriZOV4er::DebugPrintAlways("%s: the gallery entry %s of page %d is ignored (pages 0-6)", kOwner,
                                       e.text1.c_str(), static_cast<int>(e.page));
  }
}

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
  IWidgetHost* widgets = _Widgets();
  CConfigData* config = _Config();
  m_pWalk = std::make_unique<CGalleryWalk>(config);
  _LogIgnoredEntries();
  // 1, 2.
  RefreshPackPictures();
  const float s = _Scale();
  _Position()->returned = false;
  m_PickedSlot = 0;
  m_Page = 0;
  m_SubPage = 0;
  std::fill(std::begin(m_SlotSeen), std::end(m_SlotSeen), false);
  std::fill(std::begin(m_SlotSeenCount), std::end(m_SlotSeenCount), 0);
  std::fill(std::begin(m_SlotTotal), std::end(m_SlotTotal), 0);
  // 3. The yes/no window and the menu bar with the gallery's own item pushed.
  SetUpMenuBar(m_MenuBar, m_pConfirm, GetMediator(), widgets);
  m_MenuBar.GetItem(CMenuBar::kGallery).PushDown();
  // 4.
  LoadWidgetPicture(m_Background, "obj\\f000_000.bmp", kOwner);
  LoadWidgetPicture(m_Overlay, "obj\\f000_001.bmp", kOwner);
  LoadWidgetStrip(m_HeaderSheet, m_HeaderCells, "obj\\e000_002.bmp", 6, 1, kOwner);
  m_LowerBand.Release();
  if (widgets->GetSetting(Setting::kAltMessageLayout) == 1) LoadWidgetPicture(m_LowerBand, "obj\\o000_000.bmp", kOwner);
  LoadWidgetPicture(m_TabSheet, "obj\\f001_000.bmp", kOwner);
  // 5. The tabs.
  ResetWidgets(GetMediator(), widgets, m_TabManager, m_NumberManager, m_FrameManager);
  for (int i = 0; i < kTabCount; ++i) {
    GalleryGrid::CreateStayingButton(m_Tabs[i], LoadedOrNull(m_TabSheet), kTabCount, i);
    m_Tabs[i].SetPos(LayoutPixels(kTabX, s), LayoutPixels(kTabY + kTabPitch * i, s));
    _HitRect(m_Tabs[i]);
    m_TabManager.Add(&m_Tabs[i], nullptr);
  }
  // 6. The number buttons.
  LoadWidgetPicture(m_NumberSheet, "obj\\e000_004.bmp", kOwner);
  for (int i = 0; i < kNumberCount; ++i) {
    GalleryGrid::CreateStayingButton(m_Numbers[i], LoadedOrNull(m_NumberSheet), kNumberCount, i);
    m_Numbers[i].SetPos(LayoutPixels(kNumberX + kNumberPitch * i, s), LayoutPixels(kNumberY, s));
    _HitRect(m_Numbers[i]);
    m_NumberManager.Add(&m_Numbers[i], nullptr);
  }
  // 7. The thumbnail frames.
  LoadWidgetPicture(m_FrameSheet, "obj\\f002_001.bmp", kOwner);
  for (int i = 0; i < kSlotCount; ++i) {
    GalleryGrid::CreateStayingButton(m_Frames[i], LoadedOrNull(m_FrameSheet), 1, 0);
    m_Frames[i].SetPos(LayoutPixels(SlotX(i), s), LayoutPixels(SlotY(i), s));
    _HitRect(m_Frames[i]);
    m_FrameManager.Add(&m_Frames[i], nullptr);
  }
  // 8.
  LoadWidgetPicture(m_LockedImage, "obj\\f002_000.bmp", kOwner);
  LoadWidgetStrip(m_DigitSheet, m_DigitCells, "obj\\e002_001.bmp", 10, 1, kOwner);
  LoadWidgetPicture(m_SlashImage, "obj\\f003_000.bmp", kOwner);
  for (CButtonManager* manager : {&m_TabManager, &m_NumberManager, &m_FrameManager})
    manager->m_State = CButtonManager::kActive;
  // 9.
  SetPage(0);
  PlaceTabs(0);
  // 10.
  m_Sliding = false;
  m_SlidePhase = -1;
  m_SlideTarget = -1;
  m_SlideStarted.reset();
  m_SlideCounters.reset();
  m_SlideOrder.reset();
  m_SlideCount = kSlotCount;
  m_SlideKind = -1;
  m_SlideSwapPending = false;
  m_FrameCellView.m_pTexture = LoadedOrNull(m_FrameSheet);
  m_FrameCellView.m_Cols = 1;
  m_FrameCellView.m_Rows = kLookRows;
  widgets->SetSetting(Setting::kReplayGalleryEntry, kNoPick);
}

void CCgViewScene::SetPage(int page) {
  page = std::clamp(page, 0, CGalleryWalk::kPageCount - 1);
  m_Page = page;
  for (int i = 0; i < kTabCount; ++i) {
    if (i == page)
      m_Tabs[i].PushDown();
    else
      m_Tabs[i].PushUp();
  }
  LoadWidgetPicture(m_Figure, GalleryGrid::kFigures[page].figure, kOwner);
  LoadWidgetPicture(m_FigureShadow, GalleryGrid::kFigures[page].shadow, kOwner);
  LoadWidgetStrip(m_TitleSheet, m_TitleCells, "obj\\f001_001.bmp", kTabCount, 1, kOwner);
  m_FigureCounter.Set(0, 0, 0);
  SetSubPage(0);
}

void CCgViewScene::SetSubPage(int subPage) {
  const float s = _Scale();
  m_SubPage = std::clamp(subPage, 0, kNumberCount - 1);
  const int n = m_pWalk->GetEntryCount(m_Page);
  for (int i = 0; i < kNumberCount; ++i) {
    CButton& b = m_Numbers[i];
    if (i > (n - 1) / kSlotCount) {
      b.Disable();
      b.SetPos(kAway, kAway);
    } else {
      if (i == m_SubPage)
        b.PushDown();
      else
        b.PushUp();
      b.SetPos(LayoutPixels(kNumberX + kNumberPitch * i, s), LayoutPixels(kNumberY, s));
    }
    _HitRects();
  }
  CConfigData* config = _Config();
  for (int i = 0; i < kSlotCount; ++i) {
    const int k = kSlotCount * m_SubPage + i;
    CButton& frame = m_Frames[i];
    m_SlotSeen[i] = false;
    m_SlotSeenCount[i] = 0;
    m_SlotTotal[i] = 0;
    m_Thumbs[i].Release();
    const CgViewEntry* entry = k < n ? m_pWalk->GetEntry(m_Page, k) : nullptr;
    if (entry == nullptr) {
      frame.Disable();
      frame.SetPos(kAway, kAway);
      continue;
    }
    m_SlotTotal[i] = static_cast<std::int32_t>(entry->images.size());
    m_SlotSeenCount[i] = CGalleryWalk::CountSeen(*config, entry);
    m_SlotSeen[i] = m_SlotSeenCount[i] > 0;
    frame.SetPos(LayoutPixels(SlotX(i), s), LayoutPixels(SlotY(i), s));
    if (m_SlotSeen[i]) {
      // A thumbnail that cannot be loaded draws nothing; the frame still opens the viewer.
      LoadGalleryPicture(m_Thumbs[i], entry->text1, kOwner, &m_FailedPictures);
      frame.PushUp();
    } else {
      frame.Disable();
    }
    _HitRects();
  }
}

void CCgViewScene::PlaceTabs(int page) {
  const float s = _Scale();
  for (int i = 0; i < kTabCount; ++i) m_Tabs[i].SetPos(LayoutPixels(kTabX, s), LayoutPixels(kTabY + kTabPitch * i, s));
  const POINT p = m_Tabs[page].GetPos();
  m_Tabs[page].SetPos(p.x + LayoutPixels(kTabOut, s), p.y);
}

void CCgViewScene::MoveTabs(int tab) {
  const int out = LayoutPixels(kTabOut, _Scale());
  const POINT t = m_Tabs[tab].GetPos();
  m_Tabs[tab].SetPos(t.x + out, t.y);
  const POINT c = m_Tabs[m_Page].GetPos();
  m_Tabs[m_Page].SetPos(c.x - out, c.y);
}

void CCgViewScene::StartSlide(int target, int kind) {
  m_SlideKind = kind;
  m_SlideTarget = target;
  m_SlidePhase = 0;
  m_Sliding = true;
  m_SlideCount = kSlotCount;
  int distance = kSubPageDistance;
  if (kind == 0) {
    m_SlideDir = m_Page >= target ? 1 : -1;
    m_FigureCounter.Set(0, kFigureOut, kFigureSteps);
    distance = kPageDistance;
  } else {
    m_SlideDir = m_SubPage >= target ? 1 : -1;
  }
  m_SlideOrder = std::make_unique<std::int32_t[]>(kSlotCount);
  m_SlideStarted = std::make_unique<bool[]>(kSlotCount);
  m_SlideCounters = std::make_unique<Math::CQuadraticCounter[]>(kSlotCount);
  for (int i = 0; i < kSlotCount; ++i) {
    m_SlideOrder[i] = i;
    m_SlideStarted[i] = false;
    m_SlideCounters[i].Set(0, distance * m_SlideDir, kSlideSteps);
  }
  Math::CRandom random;
  random.SetSeed(m_SeedSet ? m_Seed : static_cast<std::uint32_t>(timeGetTime()));
  for (int i = 0; i < kSlotCount; ++i) std::swap(m_SlideOrder[i], m_SlideOrder[random.GenRand() % kSlotCount]);
  m_SlideStarted[0] = true;
}

bool CCgViewScene::UpdateSlide() {
  if (!m_Sliding || !m_SlideCounters) return false;
  if (m_SlideKind == 0) m_FigureCounter.Next();
  for (int k = 0; k < m_SlideCount; ++k) {
    if (!m_SlideStarted[k]) continue;
    Math::CQuadraticCounter& counter = m_SlideCounters[m_SlideOrder[k]];
    counter.Next();
    if (counter.GetStep() == kSlotDelay && k < m_SlideCount - 1) m_SlideStarted[k + 1] = true;
  }
  const bool lastEnded = m_SlideCounters[m_SlideOrder[kSlotCount - 1]].IsEnd();
  if (m_SlidePhase == 0) {
    if (lastEnded && !m_SlideSwapPending) m_SlideSwapPending = true;
  } else if (m_SlidePhase == 10 && lastEnded) {
    m_SlidePhase = -1;
    m_SlideTarget = -1;
    m_Sliding = false;
    m_SlideCount = kSlotCount;
    m_SlideStarted.reset();
    m_SlideCounters.reset();
    m_SlideOrder.reset();
    m_FigureCounter.Set(0, 0, 0);
    return false;
  }
  return true;
}

void CCgViewScene::SwapSlideContent() {
  if (!m_SlideSwapPending || !m_SlideCounters) return;
  int distance = kSubPageDistance;
  if (m_SlideKind == 0) {
    SetPage(m_SlideTarget);
    m_FigureCounter.Set(kFigureOut, 0, -kFigureSteps);
    distance = kPageDistance;
  } else {
    SetSubPage(m_SlideTarget);
  }
  for (int i = 0; i < kSlotCount; ++i) {
    m_SlideStarted[i] = false;
    m_SlideCounters[i].Set(-(distance * m_SlideDir), 0, -kSlideSteps);
  }
  m_SlideStarted[0] = true;
  m_SlidePhase = 10;
  m_SlideSwapPending = false;
}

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

int CCgViewScene::GetSlotOffset(int i) {
  return m_Sliding && m_SlideCounters ? m_SlideCounters[i].GetValue() : 0;
}

void CCgViewScene::Update() {
  if (!m_pWalk) return;
  IWidgetHost* widgets = _Widgets();
  CApp::GalleryPosition* position = _Position();
  // 1. Back from the viewer.
  if (position->returned) {
    if (position->page == m_Page && position->entry == kSlotCount * m_SubPage + m_PickedSlot) {
      ReleasePickedThumbnail();
    } else {
      const int page = std::clamp(position->page, 0, CGalleryWalk::kPageCount - 1);
      SetPage(page);
      SetSubPage(std::max(0, position->entry) / kSlotCount);
      position->returned = false;
      PlaceTabs(page);
    }
  }
  // 2.
  SwapSlideContent();
  m_Sliding = UpdateSlide();
  // 3. The menu bar and its yes/no window.
  const bool changing = widgets->IsSceneChanging();
  const bool decide = widgets->IsKeyPushDown(CApp::kKeyDecide);
  const POINT pointer = widgets->GetPointer();
  if (!changing) {
    m_MenuBar.Update();
    m_pConfirm->SetPointer(decide, pointer.x, pointer.y);
    m_pConfirm->Update();
  }
  // 4. The screen's own buttons.
  const bool blocked = m_pConfirm->m_State != CConfirmationWindow::kClosed || changing || m_Sliding;
  for (CButtonManager* manager : {&m_TabManager, &m_NumberManager, &m_FrameManager}) {
    if (blocked)
      manager->SetPointer(false, CButtonManager::kNoPointer, CButtonManager::kNoPointer);
    else
      manager->SetPointer(decide, pointer.x, pointer.y);
    manager->Update();
  }
  // 5.
  if (widgets->IsSceneChanging() || m_Sliding) return;
  // 6. Cancel.
  if (widgets->IsKeyPushDown(CApp::kKeyCancel) && m_pConfirm->m_State == CConfirmationWindow::kClosed &&
      !m_pConfirm->IsFading() && !widgets->IsSceneChanging()) {
    widgets->PlaySound(IWidgetHost::kCancelSound);
    widgets->ReturnScene();
    MarkReturnedToCaller();
    return;
  }
  // 7. Tabs.
  for (int j = 0; j < kTabCount; ++j) {
    if (m_Tabs[j].IsIntersectMouseFirst()) widgets->PlaySound(IWidgetHost::kCursorSound);
    if (!m_Tabs[j].IsPushDown()) continue;
    widgets->PlaySound(IWidgetHost::kDecideSound);
    MoveTabs(j);
    StartSlide(j, 0);
    m_Tabs[m_Page].PushUp();
  }
  // 8. Number buttons.
  for (int i = 0; i < kNumberCount; ++i) {
    if (m_Numbers[i].IsIntersectMouseFirst()) widgets->PlaySound(IWidgetHost::kCursorSound);
    if (!m_Numbers[i].IsPushDown()) continue;
    widgets->PlaySound(IWidgetHost::kDecideSound);
    StartSlide(i, 1);
    m_Numbers[m_SubPage].PushUp();
  }
  // 9. Frames: the viewer on top.
  for (int j = 0; j < kSlotCount; ++j) {
    if (m_Frames[j].IsIntersectMouseFirst()) widgets->PlaySound(IWidgetHost::kCursorSound);
    if (!m_Frames[j].IsPushDown()) continue;
    widgets->PlaySound(IWidgetHost::kDecideSound);
    m_PickedSlot = j;
    position->returned = true;
    position->page = m_Page;
    position->entry = kSlotCount * m_SubPage + j;
    widgets->CallScene(SCENE_INNER_CG_VIEW, kCallFrames);
    widgets->SetSetting(Setting::kReplayGalleryEntry, j + kPickRaised);
    return;
  }
}

void CCgViewScene::_DrawPicture(CTextureMulti& picture, float x, float y, std::uint32_t colour) {
  MenuLayout::DrawPicture(picture, _Scale(), x, y, colour);
}

void CCgViewScene::_DrawCell(const CDivideTexture& cells, int col, int row, float x, float y, std::uint32_t colour) {
  MenuLayout::DrawCell(cells, col, row, _Scale(), x, y, colour);
}

void CCgViewScene::_DrawTwoDigits(int value, float x0, float x1, float y, std::uint32_t colour) {
  value = std::clamp(value, 0, 99);
  _DrawCell(m_DigitCells, value / 10, 0, x0, y, colour);
  _DrawCell(m_DigitCells, value % 10, 0, x1, y, colour);
}

void CCgViewScene::Draw() {
  if (!m_pWalk) return;
  SetDeviceTextureFilter(kLinearFilter, kLinearFilter);
  const float s = _Scale();
  Math::Matrix4x4 scale;
  Math::MatrixScaling(scale, s, s, 1.0f);
  // 1.
  _DrawPicture(m_Background, 0, 0, kOpaqueWhite);
  _DrawPicture(m_Overlay, 0, 0, kOpaqueWhite);
  // 2, 3. The figure, its shadow and the page title (moved right during a page change).
  const float fx = static_cast<float>(m_FigureCounter.GetValue());
  const float figureX = m_Page == 6 ? 574.0f : 672.0f;
  _DrawPicture(m_FigureShadow, figureX + 20 + fx, -42, kOpaqueWhite);
  _DrawPicture(m_Figure, figureX + fx, -62, kOpaqueWhite);
  _DrawCell(m_TitleCells, m_Page, 0, 893 + fx, 632, kOpaqueWhite);
  // 4. The slots.
  for (int i = 0; i < kSlotCount; ++i) {
    const float offset = static_cast<float>(GetSlotOffset(i));
    const float dx = m_Sliding && m_SlideKind == 1 ? offset : 0.0f;
    const float dy = m_Sliding && m_SlideKind == 0 ? offset : 0.0f;
    const float ox = static_cast<float>(kSlotPitchX * (i % 3)) + dx, oy = static_cast<float>(kSlotPitchY * (i / 3)) + dy;
    const std::uint32_t c = m_SlotSeen[i] ? kOpaqueWhite : kLockedColour;
    CButton& frame = m_Frames[i];
    const bool placed = frame.GetPos().y != kAway;
    if (m_SlotSeen[i])
      _DrawPicture(m_Thumbs[i], 236 + ox, 204 + oy, kOpaqueWhite);
    else if (placed)
      _DrawPicture(m_LockedImage, static_cast<float>(SlotX(i)) + dx, static_cast<float>(SlotY(i)) + dy, kOpaqueWhite);
    if (m_Sliding) {
      if (placed)
        _DrawCell(m_FrameCellView, 0, frame.IsDisable() ? 4 : 0, static_cast<float>(SlotX(i)) + dx,
                  static_cast<float>(SlotY(i)) + dy, c);
    } else {
      frame.DrawMatrix(c, scale);
    }
    if (!placed) continue;
    _DrawTwoDigits(kSlotCount * m_SubPage + i + 1, 252 + ox, 262 + ox, 202 + oy, c);
    if (m_SlotSeen[i]) {
      _DrawTwoDigits(m_SlotSeenCount[i], 361 + ox, 371 + ox, 288 + oy, kOpaqueWhite);
      _DrawPicture(m_SlashImage, 381 + ox, 288 + oy, kOpaqueWhite);
      _DrawTwoDigits(m_SlotTotal[i], 388 + ox, 396 + ox, 290 + oy, kOpaqueWhite);
    }
  }
  // 5.
  m_TabManager.DrawTransformed(scale, kOpaqueWhite);
  m_NumberManager.DrawTransformed(scale, kOpaqueWhite);
  m_MenuBar.DrawTransformed(scale);
  // 6, 7, 8.
  SetDeviceTextureFilter(kLinearFilter, kLinearFilter);
  _DrawCell(m_HeaderCells, 2, 0, 0, 0, kOpaqueWhite);
  if (m_LowerBand.IsCreated()) _DrawPicture(m_LowerBand, 0, 720, kOpaqueWhite);
  if (m_pConfirm) m_pConfirm->Draw();
  SetDeviceTextureFilter(kPointFilter, kPointFilter);
}

void CCgViewScene::OnResetDevice() {
  m_TabManager.OnResetDevice();
  m_NumberManager.OnResetDevice();
  m_FrameManager.OnResetDevice();
  if (m_pConfirm) m_pConfirm->OnResetDevice();
}
