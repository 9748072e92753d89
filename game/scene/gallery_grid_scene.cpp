/*
 * Builds, slides and draws a grid screen with character tabs, number buttons and picture slots;
 * what differs between screens comes from m_Look and from calls such as _SlideTo and
 * _DrawSlotExtra. _BuildMenuBar and _BuildGrid prepare the widgets the other methods use. A page
 * change runs in two halves: _BeginSlide sends the old slots out, _UpdateSlide advances them and
 * raises m_SlideSwapPending once they are gone, and _SwapSlide changes the page and brings the
 * slots back from the opposite side. Through GetSlotOffset, _DrawGrid reads the same counters, so
 * the buttons themselves stay in place during a slide.
 */
#include "game/scene/gallery_grid_scene.h"

#include "base/math/matrix.h"
#include "base/math/random.h"
#include "game/app/app.h"
#include "game/scene/menu_layout.h"
#include "game/widget/widget_picture.h"
#include "platform/win32/kernel.h"
#include "talk/record/setting_index.h"

#include <algorithm>

namespace Math = VaduZiriZOV4er::Base::Math;
namespace Setting = VaduZiriZOV4er::GameLibrary::Setting;
using VaduZiriZOV4er::GameBase::SetDeviceTextureFilter;

using namespace WidgetLook;

namespace {
constexpr int kGalleryGridSceneNoPick = -1;
// Distances in layout units, scaled only when drawn. 720 and 1280 are the layout's full height and
// width, so a slot that has gone the whole distance is off the screen.
constexpr int kFigureOut = 800, kTabDistance = 720, kNumberDistance = 1280;
}  // namespace

CGalleryGridScene::CGalleryGridScene(CApp* app, const Look& look) : IGameTask(app), m_Look(look), m_Widgets(app) {}

CGalleryGridScene::~CGalleryGridScene() {
  m_pConfirm.reset();
  _ReleaseSlideArrays();
}

// Window pixels per layout unit: a client width of 1920 gives 1.5, one of 640 gives 0.5.
float CGalleryGridScene::_Scale() { return static_cast<float>(_Widgets()->GetClientWidth()) / 1280.0f; }

void CGalleryGridScene::_HitRect(CButton& button) { MenuLayout::SetHitRect(button, _Scale()); }

void CGalleryGridScene::_HitRects() {
  for (CButton& b : m_Tabs) _HitRect(b);
  for (CButton& b : m_Numbers) _HitRect(b);
  for (CButton& b : m_Frames) _HitRect(b);
}

// ---- building -----------------------------------------------------------------------------------------------

void CGalleryGridScene::_BuildMenuBar() {
  SetUpMenuBar(m_MenuBar, m_pConfirm, GetMediator(), _Widgets());
  m_MenuBar.GetItem(m_Look.menuItem).PushDown();
}

void CGalleryGridScene::_BuildGrid() {
  IWidgetHost* widgets = _Widgets();
  const char* owner = m_Look.owner;
  const float s = _Scale();
  // Until the screen marks a slot as shown, _DrawGrid paints it in the locked colour and without a
  // thumbnail.
  std::fill(std::begin(m_SlotShown), std::end(m_SlotShown), false);
  LoadWidgetPicture(m_Background, "obj\\f000_000.bmp", owner);
  LoadWidgetPicture(m_Overlay, "obj\\f000_001.bmp", owner);
  LoadWidgetStrip(m_HeaderSheet, m_HeaderCells, "obj\\e000_002.bmp", 6, 1, owner);
  // Released before the test, so that a rebuild with the setting changed leaves no old band;
  // _DrawGrid decides by IsCreated alone.
  m_LowerBand.Release();
  if (widgets->GetSetting(Setting::kAltMessageLayout) == 1) LoadWidgetPicture(m_LowerBand, "obj\\o000_000.bmp", owner);
  LoadWidgetPicture(m_TabSheet, "obj\\f001_000.bmp", owner);
  LoadWidgetPicture(m_NumberSheet, "obj\\e000_004.bmp", owner);
  LoadWidgetPicture(m_FrameSheet, "obj\\f002_001.bmp", owner);
  LoadWidgetPicture(m_LockedImage, "obj\\f002_000.bmp", owner);
  LoadWidgetStrip(m_DigitSheet, m_DigitCells, "obj\\e002_001.bmp", 10, 1, owner);
  ResetWidgets(GetMediator(), widgets, m_TabManager, m_NumberManager, m_FrameManager);
  // A look may leave out a whole table of names; its buttons are then added with a null name.
  const auto name = [](const char* const* names, int i) { return names != nullptr ? names[i] : nullptr; };
  for (int i = 0; i < kTabCount; ++i) {
    GalleryGrid::CreateStayingButton(m_Tabs[i], LoadedOrNull(m_TabSheet), kTabCount, i);
    m_Tabs[i].SetPos(LayoutPixels(kTabX, s), LayoutPixels(kTabY + kTabPitch * i, s));
    m_TabManager.Add(&m_Tabs[i], nullptr, name(m_Look.tabNames, i));
  }
  for (int i = 0; i < kNumberCount; ++i) {
    GalleryGrid::CreateStayingButton(m_Numbers[i], LoadedOrNull(m_NumberSheet), kNumberCount, i);
    m_Numbers[i].SetPos(LayoutPixels(kNumberX + kNumberPitch * i, s), LayoutPixels(kNumberY, s));
    m_NumberManager.Add(&m_Numbers[i], nullptr, name(m_Look.numberNames, i));
  }
  for (int i = 0; i < kSlotCount; ++i) {
    GalleryGrid::CreateStayingButton(m_Frames[i], LoadedOrNull(m_FrameSheet), 1, 0);
    m_Frames[i].SetPos(LayoutPixels(_SlotX(i), s), LayoutPixels(_SlotY(i), s));
    m_FrameManager.Add(&m_Frames[i], nullptr, name(m_Look.frameNames, i));
  }
  // Comes after the loops, once every button has its sheet and position.
  _HitRects();
  for (CButtonManager* manager : {&m_TabManager, &m_NumberManager, &m_FrameManager})
    manager->m_State = CButtonManager::kActive;
  // No slide; the frames' looks as single cells for drawing them while they slide.
  m_Sliding = false;
  m_SlidePhase = -1;
  m_SlideTarget = -1;
  m_SlideKind = -1;
  m_SlideSwapPending = false;
  _ReleaseSlideArrays();
  m_FrameCellView.m_pTexture = LoadedOrNull(m_FrameSheet);
  m_FrameCellView.m_Cols = 1;
  m_FrameCellView.m_Rows = kLookRows;
  widgets->SetSetting(Setting::kReplayGalleryEntry, kGalleryGridSceneNoPick);
}

// Shows a tab's figure, shadow and title. An index out of range is clamped to the nearest tab. The
// tab buttons do not push themselves up, so the others are raised here; a disabled tab is left as
// it is.
void CGalleryGridScene::_ShowTab(int tab) {
  m_Tab = std::clamp(tab, 0, kTabCount - 1);
  for (int i = 0; i < kTabCount; ++i) {
    if (m_Tabs[i].IsDisable()) continue;
    if (i == m_Tab)
      m_Tabs[i].PushDown();
    else
      m_Tabs[i].PushUp();
  }
  LoadWidgetPicture(m_Figure, GalleryGrid::kFigures[m_Tab].figure, m_Look.owner);
  LoadWidgetPicture(m_FigureShadow, GalleryGrid::kFigures[m_Tab].shadow, m_Look.owner);
  LoadWidgetStrip(m_TitleSheet, m_TitleCells, "obj\\f001_001.bmp", kTabCount, 1, m_Look.owner);
  // Puts the figure at rest. A figure movement has to be set after this call or it is lost.
  m_FigureCounter.Set(0, 0, 0);
}

// Leaves the first shown buttons in the row and parks the rest, disabled, at kAway: with shown =
// 3, buttons 0 to 2 stay. The number is clamped to kNumberCount and not to shown, so a number at
// or beyond shown leaves no visible button pushed.
void CGalleryGridScene::_PlaceNumbers(int number, int shown) {
  const float s = _Scale();
  m_Number = std::clamp(number, 0, kNumberCount - 1);
  for (int i = 0; i < kNumberCount; ++i) {
    CButton& b = m_Numbers[i];
    if (i >= shown) {
      b.Disable();
      b.SetPos(kAway, kAway);
      continue;
    }
    if (i == m_Number)
      b.PushDown();
    else
      b.PushUp();
    b.SetPos(LayoutPixels(kNumberX + kNumberPitch * i, s), LayoutPixels(kNumberY, s));
  }
  _HitRects();
}

// Moves tab index by kTabOut and the current tab back by as much. Call it while m_Tab still names
// the old tab.
void CGalleryGridScene::_ShiftTab(int index) {
  const int out = LayoutPixels(kTabOut, _Scale());
  const POINT t = m_Tabs[index].GetPos();
  m_Tabs[index].SetPos(t.x + out, t.y);
  // Read only after the first move, so that when index equals m_Tab the two shifts cancel out.
  const POINT c = m_Tabs[m_Tab].GetPos();
  m_Tabs[m_Tab].SetPos(c.x - out, c.y);
}

// ---- the slide ----------------------------------------------------------------------------------------------

void CGalleryGridScene::_ReleaseSlideArrays() {
  m_SlideStarted.reset();
  m_SlideCounters.reset();
  m_SlideOrder.reset();
}

// Starts the outgoing half; kind 0 is a tab change and slides vertically, kind 1 a number change
// and slides horizontally. The page itself does not change until _SwapSlide.
void CGalleryGridScene::_BeginSlide(int target, int kind) {
  m_SlideKind = kind;
  m_SlideTarget = target;
  m_SlidePhase = 0;
  m_Sliding = true;
  m_SlideSwapPending = false;
  const int distance = kind == 0 ? kTabDistance : kNumberDistance;
  // Taken while the old page is still current, and kept for both halves. Going from tab 2 to tab 4
  // gives -1: the slots run from 0 to -720, then the new ones from 720 to 0.
  m_SlideDir = (kind == 0 ? m_Tab : m_Number) >= target ? 1 : -1;
  if (kind == 0) m_FigureCounter.Set(0, kFigureOut, kFigureSteps);
  m_SlideOrder = std::make_unique<std::int32_t[]>(kSlotCount);
  m_SlideStarted = std::make_unique<bool[]>(kSlotCount);
  m_SlideCounters = std::make_unique<Math::CQuadraticCounter[]>(kSlotCount);
  for (int i = 0; i < kSlotCount; ++i) {
    m_SlideOrder[i] = i;
    m_SlideStarted[i] = false;
    m_SlideCounters[i].Set(0, distance * m_SlideDir, m_Look.slideSteps);
  }
  Math::CRandom random;
  // A seed set beforehand makes the order repeatable; otherwise the clock varies it.
  random.SetSeed(m_SeedSet ? m_Seed : static_cast<std::uint32_t>(timeGetTime()));
  // Only swaps entries, so each slot stays in the order exactly once and none is left without its
  // turn.
  for (int i = 0; i < kSlotCount; ++i) std::swap(m_SlideOrder[i], m_SlideOrder[random.GenRand() % kSlotCount]);
  // Flags count places in m_SlideOrder, while counters are indexed by slot. Only the first place
  // starts here; each later one is started by its predecessor in _UpdateSlide.
  m_SlideStarted[0] = true;
}

// Advances the slide by one frame and returns whether it is still running. The call that finishes
// the incoming half already returns false.
bool CGalleryGridScene::_UpdateSlide() {
  if (!m_Sliding || !m_SlideCounters) return false;
  if (m_SlideKind == 0) m_FigureCounter.Next();
  for (int k = 0; k < kSlotCount; ++k) {
    if (!m_SlideStarted[k]) continue;
    Math::CQuadraticCounter& counter = m_SlideCounters[m_SlideOrder[k]];
    counter.Next();
    // The next place starts when this counter stands exactly at slotDelay; a counter that never
    // reached that step would hold up the rest and the slide would not end. As k rises, a place
    // started here also takes its first step in this call.
    if (counter.GetStep() == m_Look.slotDelay && k < kSlotCount - 1) m_SlideStarted[k + 1] = true;
  }
  // All counters have the same number of steps and the last place starts last, so its end means
  // that every slot has arrived.
  const bool lastEnded = m_SlideCounters[m_SlideOrder[kSlotCount - 1]].IsEnd();
  if (m_SlidePhase == 0) {
    if (lastEnded) m_SlideSwapPending = true;
  } else if (m_SlidePhase == 10 && lastEnded) {
    m_SlidePhase = -1;
    m_SlideTarget = -1;
    m_Sliding = false;
    m_SlideKind = -1;
    _ReleaseSlideArrays();
    m_FigureCounter.Set(0, 0, 0);
    return false;
  }
  return true;
}

// Does nothing until the outgoing half has ended. The order drawn in _BeginSlide is used again for
// the incoming half.
void CGalleryGridScene::_SwapSlide() {
  if (!m_SlideSwapPending || !m_SlideCounters) return;
  _SlideTo(m_SlideTarget, m_SlideKind);
  int distance = kNumberDistance;
  if (m_SlideKind == 0) {
    // Set after _SlideTo, because a _ShowTab made there would clear this counter.
    m_FigureCounter.Set(kFigureOut, 0, -kFigureSteps);
    distance = kTabDistance;
  }
  for (int i = 0; i < kSlotCount; ++i) {
    m_SlideStarted[i] = false;
    // All slots jump to the far side at once and wait there off the screen for their turn. With
    // direction 1 on a number change they left towards 1280 and now come in from -1280.
    m_SlideCounters[i].Set(-(distance * m_SlideDir), 0, -m_Look.slideSteps);
  }
  m_SlideStarted[0] = true;
  // Phase 10 is the incoming half, in which _UpdateSlide ends the slide instead of asking for
  // another swap.
  m_SlidePhase = 10;
  m_SlideSwapPending = false;
}

int CGalleryGridScene::GetSlotOffset(int i) {
  return m_Sliding && m_SlideCounters ? m_SlideCounters[i].GetValue() : 0;
}

// ---- each frame ---------------------------------------------------------------------------------------------

CGalleryGridScene::FrameInput CGalleryGridScene::_UpdateMenuBar() {
  // The input is read once and returned, so that the caller can hand _OfferPointer the same state
  // the menu bar's question saw. During a scene change the menu bar and the question stand still.
  IWidgetHost* widgets = _Widgets();
  const FrameInput input{widgets->IsSceneChanging(), widgets->IsKeyPushDown(CApp::kKeyDecide), widgets->GetPointer()};
  if (!input.changing) {
    m_MenuBar.Update();
    m_pConfirm->SetPointer(input.decide, input.pointer.x, input.pointer.y);
    m_pConfirm->Update();
  }
  return input;
}

// When the grid is closed to input the managers are still updated, but with no pointer and no
// decide key, so nothing can be hovered or pressed.
void CGalleryGridScene::_OfferPointer(const FrameInput& input, bool open) {
  for (CButtonManager* manager : {&m_TabManager, &m_NumberManager, &m_FrameManager}) {
    if (open)
      manager->SetPointer(input.decide, input.pointer.x, input.pointer.y);
    else
      manager->SetPointer(false, CButtonManager::kNoPointer, CButtonManager::kNoPointer);
    manager->Update();
  }
}

// ---- drawing ------------------------------------------------------------------------------------------------

void CGalleryGridScene::_DrawPicture(CTextureMulti& picture, float x, float y, std::uint32_t colour) {
  MenuLayout::DrawPicture(picture, _Scale(), x, y, colour);
}

void CGalleryGridScene::_DrawCell(const CDivideTexture& cells, int col, int row, float x, float y,
                                  std::uint32_t colour) {
  MenuLayout::DrawCell(cells, col, row, _Scale(), x, y, colour);
}

void CGalleryGridScene::_DrawTwoDigits(int value, float x0, float x1, float y, std::uint32_t colour) {
  // Only two digits fit: 7 is drawn as 07, and anything above 99 as 99.
  value = std::clamp(value, 0, 99);
  _DrawCell(m_DigitCells, value / 10, 0, x0, y, colour);
  _DrawCell(m_DigitCells, value % 10, 0, x1, y, colour);
}

void CGalleryGridScene::_DrawGrid() {
  SetDeviceTextureFilter(kLinearFilter, kLinearFilter);
  const float s = _Scale();
  Math::Matrix4x4 scale;
  Math::MatrixScaling(scale, s, s, 1.0f);
  _DrawPicture(m_Background, 0, 0, kOpaqueWhite);
  _DrawPicture(m_Overlay, 0, 0, kOpaqueWhite);
  // The figure, its shadow and the tab's title (moved right during a tab change; at rest the counter is 0).
  const float fx = static_cast<float>(m_FigureCounter.GetValue());
  const float figureX = m_Tab == kTabCount - 1 ? 574.0f : 672.0f;
  _DrawPicture(m_FigureShadow, figureX + 20 + fx, -42, kOpaqueWhite);
  _DrawPicture(m_Figure, figureX + fx, -62, kOpaqueWhite);
  _DrawCell(m_TitleCells, m_Tab, 0, 893 + fx, 632, kOpaqueWhite);
  // The slots.
  for (int i = 0; i < kSlotCount; ++i) {
    const float offset = static_cast<float>(GetSlotOffset(i));
    // The same offset serves both kinds of slide, sideways for a number change and up or down for
    // a tab change.
    const float dx = m_Sliding && m_SlideKind == 1 ? offset : 0.0f;
    const float dy = m_Sliding && m_SlideKind == 0 ? offset : 0.0f;
    // Three slots to a row: slot 5 stands in column 2 of row 1.
    const float ox = static_cast<float>(kSlotPitchX * (i % 3)) + dx;
    const float oy = static_cast<float>(kSlotPitchY * (i / 3)) + dy;
    const std::uint32_t c = m_SlotShown[i] ? kOpaqueWhite : kLockedColour;
    CButton& frame = m_Frames[i];
    // A frame parked at kAway has no place in the grid, so its locked picture, sliding frame and
    // number are left out.
    const bool placed = frame.GetPos().y != kAway;
    if (m_SlotShown[i])
      _DrawPicture(m_Thumbs[i], 236 + ox, 204 + oy, kOpaqueWhite);
    else if (placed)
      _DrawPicture(m_LockedImage, static_cast<float>(_SlotX(i)) + dx, static_cast<float>(_SlotY(i)) + dy,
                   m_Look.lockedPictureColour);
    // The button keeps its resting position, so a moving frame is drawn as a bare cell instead:
    // row 4 is the disabled look, row 0 the normal one.
    if (m_Sliding) {
      if (placed)
        _DrawCell(m_FrameCellView, 0, frame.IsDisable() ? 4 : 0, static_cast<float>(_SlotX(i)) + dx,
                  static_cast<float>(_SlotY(i)) + dy, c);
    } else {
      frame.DrawMatrix(c, scale);
    }
    if (!placed) continue;
    // Numbers run on from page to page: slot 0 of the first page is 01, and the second page starts
    // at kSlotCount + 1.
    _DrawTwoDigits(kSlotCount * m_Number + i + 1, 252 + ox, 262 + ox, 202 + oy, c);
    _DrawSlotExtra(i, ox, oy);
  }
  m_TabManager.DrawTransformed(scale, kOpaqueWhite);
  m_NumberManager.DrawTransformed(scale, kOpaqueWhite);
  m_MenuBar.DrawTransformed(scale);
  SetDeviceTextureFilter(kLinearFilter, kLinearFilter);
  _DrawCell(m_HeaderCells, m_Look.headerCell, 0, 0, 0, kOpaqueWhite);
  // Starts at the layout's lower edge, so it shows only in a window taller than 16:9.
  if (m_LowerBand.IsCreated()) _DrawPicture(m_LowerBand, 0, 720, kOpaqueWhite);
  // Drawn after everything else so that the question lies on top of the grid and the menu bar.
  if (m_pConfirm) m_pConfirm->Draw();
  SetDeviceTextureFilter(kPointFilter, kPointFilter);
}

void CGalleryGridScene::OnResetDevice() {
  m_TabManager.OnResetDevice();
  m_NumberManager.OnResetDevice();
  m_FrameManager.OnResetDevice();
  if (m_pConfirm) m_pConfirm->OnResetDevice();
}
