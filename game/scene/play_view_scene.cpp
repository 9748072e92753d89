#include "game/scene/play_view_scene.h"

#include "base/debug/debug_print.h"
#include "base/math/matrix.h"
#include "base/math/random.h"
#include "game/scene/cg_view_scene.h"
#include "game/scene/gallery_grid.h"
#include "game/scene/menu_layout.h"
#include "game/widget/widget_picture.h"
#include "platform/win32/kernel.h"
#include "talk/data/game_data.h"
#include "talk/manager/talk_manager.h"
#include "talk/record/setting_index.h"

#include <algorithm>
#include <string>

namespace G3D = VaduZiriZOV4er::Base::Graphics::Graphics3D;
namespace Math = VaduZiriZOV4er::Base::Math;
namespace Setting = VaduZiriZOV4er::GameLibrary::Setting;
using VaduZiriZOV4er::DebugPrintAlways;
using VaduZiriZOV4er::GameBase::CButton;
using VaduZiriZOV4er::GameBase::SetDeviceTextureFilter;

using namespace WidgetLook;

namespace {
constexpr const char* kOwner = "CPlayViewScene";
constexpr const char* kMusicFile = "bgm\\bgm11.ogg";
constexpr int kMusicLevel = 500, kMusicFadeMs = 500;
constexpr int kCallFrames = 30;
constexpr int kNoPick = -1, kPickRaised = 100;
constexpr int kFigureOut = 800, kCategoryDistance = 720, kPageDistance = 1280;
constexpr int kLabelCell = 3;

static_assert(CPlayViewScene::kCategoryCount == GalleryGrid::kPageCount, "a figure for each category");
// The layout names of the buttons for scripted input.
constexpr const char* kTabNames[CPlayViewScene::kCategoryCount] = {
    "PLAY_CATEGORY0", "PLAY_CATEGORY1", "PLAY_CATEGORY2", "PLAY_CATEGORY3",
    "PLAY_CATEGORY4", "PLAY_CATEGORY5", "PLAY_CATEGORY6"};
constexpr const char* kPageNames[CPlayViewScene::kPageCount] = {
    "PLAY_PAGE0", "PLAY_PAGE1", "PLAY_PAGE2", "PLAY_PAGE3", "PLAY_PAGE4",
    "PLAY_PAGE5", "PLAY_PAGE6", "PLAY_PAGE7", "PLAY_PAGE8", "PLAY_PAGE9"};
constexpr const char* kEntryNames[CPlayViewScene::kSlotCount] = {
    "PLAY_ENTRY0", "PLAY_ENTRY1", "PLAY_ENTRY2", "PLAY_ENTRY3", "PLAY_ENTRY4",
    "PLAY_ENTRY5", "PLAY_ENTRY6", "PLAY_ENTRY7", "PLAY_ENTRY8"};

int SlotX(int k) { return CPlayViewScene::kFrameX + CPlayViewScene::kSlotPitchX * (k % 3); }
int SlotY(int k) { return CPlayViewScene::kFrameY + CPlayViewScene::kSlotPitchY * (k / 3); }
}  // namespace

// ---- the application's side of a replay ---------------------------------------------------------------------

void CAppReplayHost::CreateReplayTalk() {
  if (m_pApp != nullptr) m_pApp->CreatePlayViewTalkManager();
}

bool CAppReplayHost::SaveReturnState() {
  if (m_pApp == nullptr) return false;
  VaduZiriZOV4er::GameLibrary::CGameData before;
  before.Copy(m_pApp->m_GameData);
  if (m_pApp->m_pTalkManager != nullptr) *m_pApp->m_GameData.m_pTalkData = m_pApp->m_pTalkManager->GetData();
  if (m_pApp->SavePlayViewState(true)) {
    // A window change while the gallery was open took the replay talk manager with it.
    if (m_pApp->m_pReplayTalkManager == nullptr) m_pApp->CreatePlayViewTalkManager();
    return true;
  }
  m_pApp->m_GameData.Copy(before);
  return false;
}

void CAppReplayHost::SetReplayWanted(bool wanted) {
  if (m_pApp != nullptr) m_pApp->m_ReplayTalkWanted = wanted;
}

void CAppReplayHost::DeleteReplayTalk() {
  if (m_pApp == nullptr) return;
  delete m_pApp->m_pReplayTalkManager;
  m_pApp->m_pReplayTalkManager = nullptr;
}

bool CAppReplayHost::IsScriptRead(const std::string& file) {
  return m_pApp != nullptr && m_pApp->m_Config.GetReadChecker().IsAllRead(file);
}

// ---- the scene --------------------------------------------------------------------------------------------

CPlayViewScene::CPlayViewScene(CApp* app) : IGameTask(app), m_Widgets(app), m_Menu(app), m_Replay(app) {}

CPlayViewScene::~CPlayViewScene() {
  if (m_Initialized) {
    IReplayHost* replay = _Replay();
    replay->DeleteReplayTalk();
    replay->SetReplayWanted(false);
    _Menu()->SetGlobal(kReplayRunGlobal, 0);
  }
  m_pConfirm.reset();
  _ReleaseSlideArrays();
}

void CPlayViewScene::SetHosts(IWidgetHost* widgets, IMenuHost* menu, IReplayHost* replay) {
  m_Widgets.Set(widgets);
  m_Menu.Set(menu);
  m_Replay.Set(replay);
}

float CPlayViewScene::_Scale() { return static_cast<float>(_Widgets()->GetClientWidth()) / 1280.0f; }

void CPlayViewScene::_HitRect(CButton& button) { MenuLayout::SetHitRect(button, _Scale()); }

void CPlayViewScene::_HitRects() {
  for (CButton& b : m_Tabs) _HitRect(b);
  for (CButton& b : m_Pages) _HitRect(b);
  for (CButton& b : m_Entries) _HitRect(b);
}

void CPlayViewScene::Initialize() {
  IWidgetHost* widgets = _Widgets();
  IMenuHost* menu = _Menu();
  // 1.
  const float s = _Scale();
  m_MusicOnEntry = menu->Music().IsPlay();
  // 2. The yes/no window and the menu bar with the replay item pushed.
  SetUpMenuBar(m_MenuBar, m_pConfirm, GetMediator(), widgets);
  m_MenuBar.GetItem(CMenuBar::kPlayView).PushDown();
  // 3.
  _Replay()->CreateReplayTalk();
  m_Initialized = true;
  m_Category = 0;
  m_Page = 0;
  // 4.
  m_Catalogue.Read(CPlayViewCatalogue::kFile, menu->GetGlobal(kPackGlobal));
  // 5.
  LoadWidgetPicture(m_Background, "obj\\f000_000.bmp", kOwner);
  LoadWidgetPicture(m_Overlay, "obj\\f000_001.bmp", kOwner);
  LoadWidgetStrip(m_LabelSheet, m_LabelCells, "obj\\e000_002.bmp", 6, 1, kOwner);
  m_LowerBand.Release();
  if (widgets->GetSetting(Setting::kAltMessageLayout) == 1) LoadWidgetPicture(m_LowerBand, "obj\\o000_000.bmp", kOwner);
  LoadWidgetPicture(m_TabSheet, "obj\\f001_000.bmp", kOwner);
  LoadWidgetPicture(m_PageSheet, "obj\\e000_004.bmp", kOwner);
  LoadWidgetPicture(m_FrameSheet, "obj\\f002_001.bmp", kOwner);
  LoadWidgetPicture(m_LockedImage, "obj\\f002_000.bmp", kOwner);
  LoadWidgetStrip(m_DigitSheet, m_DigitCells, "obj\\e002_001.bmp", 10, 1, kOwner);
  ResetWidgets(GetMediator(), widgets, m_TabManager, m_PageManager, m_EntryManager);
  // 6. The category tabs.
  for (int i = 0; i < kCategoryCount; ++i) {
    GalleryGrid::CreateStayingButton(m_Tabs[i], LoadedOrNull(m_TabSheet), kCategoryCount, i);
    m_Tabs[i].SetPos(LayoutPixels(kTabX, s), LayoutPixels(kTabY + kTabPitch * i, s));
    m_TabManager.Add(&m_Tabs[i], nullptr, kTabNames[i]);
  }
  // 7. The page buttons.
  for (int i = 0; i < kPageCount; ++i) {
    GalleryGrid::CreateStayingButton(m_Pages[i], LoadedOrNull(m_PageSheet), kPageCount, i);
    m_Pages[i].SetPos(LayoutPixels(kPageX + kPagePitch * i, s), LayoutPixels(kPageY, s));
    m_PageManager.Add(&m_Pages[i], nullptr, kPageNames[i]);
  }
  // 8. The entry frames.
  for (int k = 0; k < kSlotCount; ++k) {
    GalleryGrid::CreateStayingButton(m_Entries[k], LoadedOrNull(m_FrameSheet), 1, 0);
    m_Entries[k].SetPos(LayoutPixels(SlotX(k), s), LayoutPixels(SlotY(k), s));
    m_EntryManager.Add(&m_Entries[k], nullptr, kEntryNames[k]);
  }
  _HitRects();
  // 9.
  for (CButtonManager* manager : {&m_TabManager, &m_PageManager, &m_EntryManager})
    manager->m_State = CButtonManager::kActive;
  ShiftFirstTab();
  SelectCategory(0);
  m_SlideActive = false;
  m_SlidePhase = -1;
  m_SlideTarget = -1;
  m_SlideKind = -1;
  m_SlideSwapPending = false;
  m_FrameCellView.m_pTexture = LoadedOrNull(m_FrameSheet);
  m_FrameCellView.m_Cols = 1;
  m_FrameCellView.m_Rows = kLookRows;
  widgets->SetSetting(Setting::kReplayGalleryEntry, kNoPick);
}

void CPlayViewScene::SelectCategory(int category) {
  m_Category = std::clamp(category, 0, kCategoryCount - 1);
  for (int i = 0; i < kCategoryCount; ++i) {
    if (m_Tabs[i].IsDisable()) continue;
    if (i == m_Category)
      m_Tabs[i].PushDown();
    else
      m_Tabs[i].PushUp();
  }
  LoadWidgetPicture(m_Figure, GalleryGrid::kFigures[m_Category].figure, kOwner);
  LoadWidgetPicture(m_FigureShadow, GalleryGrid::kFigures[m_Category].shadow, kOwner);
  LoadWidgetStrip(m_TitleSheet, m_TitleCells, "obj\\f001_001.bmp", kCategoryCount, 1, kOwner);
  m_CategoryCounter.Set(0, 0, 0);
  SelectPage(0);
}

void CPlayViewScene::SelectPage(int page) {
  const float s = _Scale();
  m_Page = std::clamp(page, 0, kPageCount - 1);
  const int n = static_cast<int>(m_Catalogue.GetList(m_Category).size());
  // 1.
  for (int i = 0; i < kPageCount; ++i) {
    CButton& b = m_Pages[i];
    if (n - kSlotCount * i < 1) {
      b.Disable();
      b.SetPos(kAway, kAway);
      continue;
    }
    if (i == m_Page)
      b.PushDown();
    else
      b.PushUp();
    b.SetPos(LayoutPixels(kPageX + kPagePitch * i, s), LayoutPixels(kPageY, s));
  }
  // 2.
  IReplayHost* replay = _Replay();
  for (int k = 0; k < kSlotCount; ++k) {
    CButton& frame = m_Entries[k];
    m_Thumbs[k].Release();
    m_Unlocked[k] = 0;
    const PlayViewEntry* entry = m_Catalogue.GetEntry(m_Category, k + kSlotCount * m_Page);
    if (entry == nullptr) {
      frame.Disable();
      frame.SetPos(kAway, kAway);
      continue;
    }
    for (const std::string& script : entry->unlockScripts) {
      if (!script.empty() && replay->IsScriptRead(script)) {
        m_Unlocked[k] = 1;
        break;
      }
    }
    frame.SetPos(LayoutPixels(SlotX(k), s), LayoutPixels(SlotY(k), s));
    if (m_Unlocked[k] != 0) {
      // A thumbnail that cannot be loaded draws nothing; the entry still starts its replay.
      LoadGalleryPicture(m_Thumbs[k], entry->thumbnail, kOwner, &m_FailedPictures);
      frame.PushUp();
    } else {
      frame.Disable();
    }
  }
  // 3.
  _HitRects();
}

void CPlayViewScene::ShiftFirstTab() {
  const POINT p = m_Tabs[0].GetPos();
  m_Tabs[0].SetPos(p.x + LayoutPixels(kTabOut, _Scale()), p.y);
}

void CPlayViewScene::ShiftCategoryTab(int index) {
  if (index < 0 || index >= kCategoryCount) return;
  const int out = LayoutPixels(kTabOut, _Scale());
  const POINT t = m_Tabs[index].GetPos();
  m_Tabs[index].SetPos(t.x + out, t.y);
  const POINT c = m_Tabs[m_Category].GetPos();
  m_Tabs[m_Category].SetPos(c.x - out, c.y);
  _HitRects();
}

void CPlayViewScene::_ReleaseSlideArrays() {
  m_SlideStarted.reset();
  m_SlideCounters.reset();
  m_SlideOrder.reset();
}

void CPlayViewScene::BeginSlide(int index, int kind) {
  // 1.
  m_SlideKind = kind;
  m_SlideTarget = index;
  m_SlidePhase = 0;
  m_SlideActive = true;
  m_SlideSwapPending = false;
  m_SlideCount = kSlotCount;
  const int distance = kind == 0 ? kCategoryDistance : kPageDistance;
  m_SlideDir = (kind == 0 ? m_Category : m_Page) >= index ? 1 : -1;
  if (kind == 0) m_CategoryCounter.Set(0, kFigureOut, kFigureSteps);
  // 2.
  m_SlideOrder = std::make_unique<std::int32_t[]>(kSlotCount);
  m_SlideStarted = std::make_unique<std::uint8_t[]>(kSlotCount);
  m_SlideCounters = std::make_unique<Math::CQuadraticCounter[]>(kSlotCount);
  for (int i = 0; i < kSlotCount; ++i) {
    m_SlideOrder[i] = i;
    m_SlideStarted[i] = 0;
    m_SlideCounters[i].Set(0, distance * m_SlideDir, kSlideSteps);
  }
  // 3.
  Math::CRandom random;
  random.SetSeed(m_SeedSet ? m_Seed : static_cast<std::uint32_t>(timeGetTime()));
  for (int i = 0; i < kSlotCount; ++i) std::swap(m_SlideOrder[i], m_SlideOrder[random.GenRand() % kSlotCount]);
  m_SlideStarted[0] = 1;
}

bool CPlayViewScene::UpdateSlide() {
  if (!m_SlideActive || !m_SlideCounters) return false;
  if (m_SlideKind == 0) m_CategoryCounter.Next();
  for (int i = 0; i < m_SlideCount; ++i) {
    if (m_SlideStarted[i] == 0) continue;
    Math::CQuadraticCounter& counter = m_SlideCounters[m_SlideOrder[i]];
    counter.Next();
    if (counter.GetStep() == kSlotDelay && i < m_SlideCount - 1) m_SlideStarted[i + 1] = 1;
  }
  const bool lastEnded = m_SlideCounters[m_SlideOrder[kSlotCount - 1]].IsEnd();
  if (m_SlidePhase == 0) {
    if (lastEnded) m_SlideSwapPending = true;
  } else if (m_SlidePhase == 10 && lastEnded) {
    m_SlidePhase = -1;
    m_SlideTarget = -1;
    m_SlideActive = false;
    m_SlideKind = -1;
    _ReleaseSlideArrays();
    m_CategoryCounter.Set(0, 0, 0);
    return false;
  }
  return true;
}

void CPlayViewScene::SwapSlide() {
  if (!m_SlideSwapPending || !m_SlideCounters) return;
  int distance = kPageDistance;
  if (m_SlideKind == 0) {
    SelectCategory(m_SlideTarget);
    m_CategoryCounter.Set(kFigureOut, 0, -kFigureSteps);
    distance = kCategoryDistance;
  } else {
    SelectPage(m_SlideTarget);
  }
  for (int i = 0; i < kSlotCount; ++i) {
    m_SlideStarted[i] = 0;
    m_SlideCounters[i].Set(-(distance * m_SlideDir), 0, -kSlideSteps);
  }
  m_SlideStarted[0] = 1;
  m_SlidePhase = 10;
  m_SlideSwapPending = false;
}

int CPlayViewScene::GetSlotOffset(int slot) {
  return m_SlideActive && m_SlideCounters ? m_SlideCounters[slot].GetValue() : 0;
}

void CPlayViewScene::_RestartMusic() {
  if (!m_MusicOnEntry || m_MusicFailed) return;
  IMenuHost* menu = _Menu();
  IMenuSound& music = menu->Music();
  if (music.IsPlay()) return;
  if (!music.Load(kMusicFile)) {
    // Tried once: a missing file is not loaded again every frame.
    m_MusicFailed = true;
    DebugPrintAlways("%s: the menu music %s could not be loaded", kOwner, kMusicFile);
    return;
  }
  music.SetVolumeLevel(static_cast<int>(menu->GetVolumeFactor(0) * kMusicLevel));
  music.FadeIn(kMusicFadeMs);
  DebugPrintAlways("%s: the menu music %s fades in again", kOwner, kMusicFile);
}

void CPlayViewScene::_StartReplay(int slot) {
  IWidgetHost* widgets = _Widgets();
  IReplayHost* replay = _Replay();
  // 1.
  widgets->PlaySound(IWidgetHost::kDecideSound);
  const PlayViewEntry* entry = m_Catalogue.GetEntry(m_Category, kSlotCount * m_Page + slot);
  if (entry == nullptr) {
    m_Entries[slot].PushUp();
    return;
  }
  // 2-5. A replay whose way back was not written would end in a missing or stale game.
  if (!replay->SaveReturnState()) {
    widgets->PlaySound(IWidgetHost::kCancelSound);
    DebugPrintAlways("%s: the return state could not be written; the replay of %s (step %d) does not start", kOwner,
                     entry->thumbnail.c_str(), static_cast<int>(entry->step));
    m_Entries[slot].PushUp();
    return;
  }
  // 6.
  replay->SetReplayWanted(true);
  _Menu()->SetGlobal(kReplayStepGlobal, entry->step);
  // 7.
  widgets->CallScene(SCENE_JUMP_TO_GAME_MAIN_PLAY_VIEW, kCallFrames);
  // 8.
  widgets->SetSetting(Setting::kReplayGalleryEntry, slot + kPickRaised);
  DebugPrintAlways("%s: the replay of entry %d of category %d starts at step %d", kOwner,
                             kSlotCount * m_Page + slot, m_Category, static_cast<int>(entry->step));
}

void CPlayViewScene::Update() {
  if (!m_Initialized) return;
  IWidgetHost* widgets = _Widgets();
  // 1. Back from a replay: the entry that started it is released.
  const int marker = widgets->GetSetting(Setting::kReplayGalleryEntry);
  if (marker >= 0 && marker < kSlotCount) {
    DebugPrintAlways("%s: back from the replay of entry %d", kOwner, kSlotCount * m_Page + marker);
    m_Entries[marker].PushUp();
    widgets->SetSetting(Setting::kReplayGalleryEntry, kNoPick);
  }
  // 2.
  SwapSlide();
  const bool busy = UpdateSlide();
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
  const bool open = m_pConfirm->m_State == CConfirmationWindow::kClosed && !widgets->IsSceneChanging() && !busy;
  for (CButtonManager* manager : {&m_TabManager, &m_PageManager, &m_EntryManager}) {
    if (open)
      manager->SetPointer(decide, pointer.x, pointer.y);
    else
      manager->SetPointer(false, CButtonManager::kNoPointer, CButtonManager::kNoPointer);
    manager->Update();
  }
  // 5.
  if (widgets->IsSceneChanging()) return;
  // a. Cancel, also during a slide.
  if (widgets->IsKeyPushDown(CApp::kKeyCancel) && m_pConfirm->m_State == CConfirmationWindow::kClosed) {
    widgets->PlaySound(IWidgetHost::kCancelSound);
    widgets->ReturnScene();
    widgets->SetSetting(Setting::kMenuCallState, MenuReturnStep(widgets->GetSetting(Setting::kMenuCallState)));
    return;
  }
  // b.
  _RestartMusic();
  // c. Categories.
  for (int j = 0; j < kCategoryCount; ++j) {
    if (m_Tabs[j].IsIntersectMouseFirst()) widgets->PlaySound(IWidgetHost::kCursorSound);
    if (!m_Tabs[j].IsPushDown()) continue;
    widgets->PlaySound(IWidgetHost::kDecideSound);
    ShiftCategoryTab(j);
    BeginSlide(j, 0);
    m_Tabs[m_Category].PushUp();
  }
  // d. Pages.
  for (int j = 0; j < kPageCount; ++j) {
    if (m_Pages[j].IsIntersectMouseFirst()) widgets->PlaySound(IWidgetHost::kCursorSound);
    if (!m_Pages[j].IsPushDown()) continue;
    widgets->PlaySound(IWidgetHost::kDecideSound);
    BeginSlide(j, 1);
    m_Pages[m_Page].PushUp();
  }
  // e. Entries: the first pushed starts its replay.
  for (int j = 0; j < kSlotCount; ++j) {
    if (m_Entries[j].IsIntersectMouseFirst()) widgets->PlaySound(IWidgetHost::kCursorSound);
    if (!m_Entries[j].IsPushDown()) continue;
    _StartReplay(j);
    return;
  }
}

void CPlayViewScene::_DrawPicture(CTextureMulti& picture, float x, float y, std::uint32_t colour) {
  MenuLayout::DrawPicture(picture, _Scale(), x, y, colour);
}

void CPlayViewScene::_DrawCell(const CDivideTexture& cells, int col, int row, float x, float y, std::uint32_t colour) {
  MenuLayout::DrawCell(cells, col, row, _Scale(), x, y, colour);
}

void CPlayViewScene::Draw() {
  if (!m_Initialized) return;
  SetDeviceTextureFilter(kLinearFilter, kLinearFilter);
  const float s = _Scale();
  Math::Matrix4x4 scale;
  Math::MatrixScaling(scale, s, s, 1.0f);
  // 1.
  _DrawPicture(m_Background, 0, 0, kOpaqueWhite);
  _DrawPicture(m_Overlay, 0, 0, kOpaqueWhite);
  // 2-4. The figure, its shadow and the category title (moved right during a category change).
  const float o = m_SlideActive ? static_cast<float>(m_CategoryCounter.GetValue()) : 0.0f;
  const bool last = m_Category == kCategoryCount - 1;
  _DrawPicture(m_FigureShadow, (last ? 594.0f : 692.0f) + o, -42, kOpaqueWhite);
  _DrawPicture(m_Figure, (last ? 574.0f : 672.0f) + o, -62, kOpaqueWhite);
  _DrawCell(m_TitleCells, m_Category, 0, 893 + o, 632, kOpaqueWhite);
  // 5. The slots.
  for (int k = 0; k < kSlotCount; ++k) {
    const float offset = static_cast<float>(GetSlotOffset(k));
    const float dx = m_SlideActive && m_SlideKind == 1 ? offset : 0.0f;
    const float dy = m_SlideActive && m_SlideKind == 0 ? offset : 0.0f;
    const float ox = static_cast<float>(kSlotPitchX * (k % 3)) + dx, oy = static_cast<float>(kSlotPitchY * (k / 3)) + dy;
    const std::uint32_t c = m_Unlocked[k] != 0 ? kOpaqueWhite : kLockedColour;
    CButton& frame = m_Entries[k];
    const bool placed = frame.GetPos().y != kAway;
    if (m_Unlocked[k] != 0)
      _DrawPicture(m_Thumbs[k], 236 + ox, 204 + oy, c);
    else if (placed)
      _DrawPicture(m_LockedImage, static_cast<float>(SlotX(k)) + dx, static_cast<float>(SlotY(k)) + dy, c);
    if (m_SlideActive) {
      if (placed)
        _DrawCell(m_FrameCellView, 0, frame.IsDisable() ? 4 : 0, static_cast<float>(SlotX(k)) + dx,
                  static_cast<float>(SlotY(k)) + dy, c);
    } else {
      frame.DrawMatrix(c, scale);
    }
    if (!placed) continue;
    const int number = std::clamp(kSlotCount * m_Page + k + 1, 0, 99);
    _DrawCell(m_DigitCells, number / 10, 0, 252 + ox, 202 + oy, c);
    _DrawCell(m_DigitCells, number % 10, 0, 262 + ox, 202 + oy, c);
  }
  // 6.
  m_TabManager.DrawTransformed(scale, kOpaqueWhite);
  m_PageManager.DrawTransformed(scale, kOpaqueWhite);
  m_MenuBar.DrawTransformed(scale);
  // 7-9.
  SetDeviceTextureFilter(kLinearFilter, kLinearFilter);
  _DrawCell(m_LabelCells, kLabelCell, 0, 0, 0, kOpaqueWhite);
  if (m_LowerBand.IsCreated()) _DrawPicture(m_LowerBand, 0, 720, kOpaqueWhite);
  if (m_pConfirm) m_pConfirm->Draw();
  SetDeviceTextureFilter(kPointFilter, kPointFilter);
}

void CPlayViewScene::OnResetDevice() {
  m_TabManager.OnResetDevice();
  m_PageManager.OnResetDevice();
  m_EntryManager.OnResetDevice();
  if (m_pConfirm) m_pConfirm->OnResetDevice();
}
