/*
 * Runs push buttons whose looks are cells of one sheet. Create stores the sheet and cells through
 * _Store, UpdateInput tests the pointer and toggles the pushed state, Update advances the timed
 * parts, and drawing picks the cell that _Look derives from the state. CButtonEx adds a short
 * stretch when the pointer enters, and CButton_LED scrolls its label between a plate and a mask.
 * The textures are held as plain pointers and not freed here, so their owner must keep them alive
 * while the button uses them.
 */
#include "gamebase/button/button.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "base/math/sin_table.h"
#include "graphics3d/device/d3d_device.h"
#include "platform/win32/window.h"

namespace VaduZiriZOV4er::GameBase {

using Base::Graphics::Graphics3D::CD3DDeviceReference;
using Base::Graphics::Graphics3D::RectF;
using Base::Math::Matrix4x4;

namespace {
constexpr std::uint32_t kPointFilter = 1;
constexpr std::uint32_t kLinearFilter = 2;
constexpr int kPulseEnd = 128;
constexpr int kPulseFrames = 8;
}  // namespace

// ---- CButton -----------------------------------------------------------------------------------------------

bool CButton::Create(ITexture* sheet, int cols, int rows, int normalCol, int normalRow, int overCol, int overRow,
                     int pushCol, int pushRow, int pushOverCol, int pushOverRow, int disableCol, int disableRow) {
  // This order is the index _Look returns, so the two must change together.
  const Cell cells[kLookCount] = {{normalCol, normalRow},
                                  {overCol, overRow},
                                  {pushCol, pushRow},
                                  {pushOverCol, pushOverRow},
                                  {disableCol, disableRow}};
  return _Store(sheet, cols, rows, cells);
}

bool CButton::_Store(ITexture* sheet, int cols, int rows, const Cell (&cells)[kLookCount]) {
  // Comes before the null test, so a refused sheet still leaves the button released and not with
  // its old picture.
  Release();
  if (sheet == nullptr) return false;
  m_pSheet = sheet;
  // At least one column and one row, which keeps the cell size division and the clamp in
  // CButton_LED::DrawMatrix valid.
  m_Cols = cols > 0 ? cols : 1;
  m_Rows = rows > 0 ? rows : 1;
  for (int i = 0; i < kLookCount; ++i) m_Cells[i] = cells[i];
  m_Divide.m_pTexture = sheet;
  m_Divide.m_Cols = m_Cols;
  m_Divide.m_Rows = m_Rows;
  // Replaces the kNoRect rectangle left by Release with one of the button's size at (0, 0).
  SetPos(0, 0);
  return true;
}

// Clears the grid and the state but not m_pSheet, the counts or the cells, from which Recreate
// builds the button again.
void CButton::Release() {
  m_Divide.m_pTexture = nullptr;
  m_Divide.m_Cols = 0;
  m_Divide.m_Rows = 0;
  m_IsIntersect = m_IsIntersectFirst = m_IsPush = m_IsPushDown = m_IsPushUp = m_IsDisable = false;
  m_AutoCount = 0;
  m_IntersectRect = RECT{kNoRect, kNoRect, kNoRect, kNoRect};
}

void CButton::SetPos(int x, int y) {
  if (!IsCreate()) return;
  m_PosX = x;
  m_PosY = y;
  const SIZE size = GetSize();
  // Moving the button overwrites a rectangle given to SetIntersectRect, so a custom one has to be
  // set after the position.
  m_IntersectRect = RECT{x, y, x + size.cx, y + size.cy};
}

void CButton::SetIntersectRect(int left, int top, int right, int bottom) {
  if (!IsCreate()) return;
  m_IntersectRect = RECT{left, top, right, bottom};
}

void CButton::PushDown() {
  if (!IsCreate()) return;
  m_IsPush = true;
  // Pushing also enables a disabled button, as PushUp does.
  m_IsDisable = false;
  m_AutoCount = 0;
}

void CButton::PushUp() {
  if (!IsCreate()) return;
  m_IsPush = false;
  m_IsDisable = false;
  m_AutoCount = 0;
}

void CButton::Disable() {
  if (!IsCreate()) return;
  // The pushed state is kept; _Look merely ranks disabled above it.
  m_IsDisable = true;
  m_AutoCount = 0;
}

bool CButton::_Reacts() {
  if (!IsCreate() || m_IsDisable) return false;
  // A pushed button with automatic release does not react, as Update lets it go by itself.
  return m_IsPush ? m_EnablePushUp && !m_AutoPushUp : m_EnablePushDown;
}

int CButton::_Look() {
  if (m_IsDisable) return 4;
  if (m_IsPush) return IsIntersectMouse() ? 3 : 2;
  return IsIntersectMouse() ? 1 : 0;
}

bool CButton::_IsIntersect(int x, int y) {
  if (!IsCreate()) return false;
  const RECT& r = m_IntersectRect;
  // Right and bottom are exclusive: a button at x = 10 that is 20 wide covers 10 to 29.
  if (x < r.left || x >= r.right || y < r.top || y >= r.bottom) return false;
  return !m_IntersectModeAlpha || _IsIntersectAlpha(x, y);
}

bool CButton::_IsIntersectAlpha(int x, int y) {
  if (!IsCreate()) return false;
  const Cell& cell = m_Cells[_Look()];
  // Reads the cell of the current look at the point relative to the button's position. Above
  // 0xFFFFFF means an alpha byte other than 0: 0x01000000 hits, 0x00FFFFFF does not.
  return m_Divide.GetCellPixel(cell.col, cell.row, x - m_PosX, y - m_PosY) > 0xFFFFFFu;
}

bool CButton::UpdateInput(int x, int y, bool click) {
  if (!IsCreate()) return false;
  // Read before the flags are cleared, to tell entering the button from staying on it.
  const bool wasOver = IsIntersectMouse();
  // These flags describe one call only. They are cleared even for a disabled button, which
  // therefore reports no pointer over it.
  m_IsIntersect = m_IsIntersectFirst = m_IsPushDown = m_IsPushUp = false;
  if (m_IsDisable) return false;
  bool acted = false;
  if (click && IsIntersect(x, y)) {
    if (m_IsPush) {
      PushUp();
      m_IsPushUp = true;
    } else {
      PushDown();
      m_IsPushDown = true;
    }
    acted = true;
  }
  // Tested after the toggle, so with the alpha test on it is the new look's cell that counts.
  m_IsIntersect = _IsIntersect(x, y);
  m_IsIntersectFirst = IsIntersect(x, y) && !wasOver;
  return acted;
}

void CButton::Update() {
  if (!IsCreate() || m_IsDisable) return;
  if (m_AutoPushUp && m_IsPush) {
    // With m_AutoPushUpFrame at 3 the third Update after the push releases the button. The release
    // flag set here lasts until the next UpdateInput.
    if (++m_AutoCount >= m_AutoPushUpFrame) {
      PushUp();
      m_IsPushUp = true;
    }
  } else {
    m_AutoCount = 0;
  }
}

void CButton::DrawMatrix(std::uint32_t colour, const Matrix4x4& m) {
  if (!IsCreate()) return;
  Matrix4x4 move, full;
  Base::Math::MatrixTranslation(move, static_cast<float>(m_PosX), static_cast<float>(m_PosY), 0.0f);
  // m acts before the move, so it works in the button's own coordinates with its top-left corner
  // as origin.
  Base::Math::MatrixMultiply(full, m, move);
  const Cell& cell = m_Cells[_Look()];
  // Exactly the plain translation (m is the identity): the cell is drawn pixel for pixel.
  if (Base::Math::MatrixEquals(full, move)) {
    m_Divide.Draw(cell.col, cell.row, static_cast<float>(m_PosX), static_cast<float>(m_PosY), colour);
  } else {
    m_Divide.DrawMatrix(full, 0.0f, 0.0f, colour, cell.col, cell.row);
  }
}

void CButton::Draw(std::uint32_t colour) {
  Matrix4x4 identity;
  DrawMatrix(colour, Base::Math::MatrixIdentity(identity));
}

template <typename CreateFn>
void CButton::_RecreateKeepingState(CreateFn create) {
  if (!IsCreate()) return;
  // Creating goes through Release and SetPos(0, 0), which reset all of this, so it is copied
  // first.
  const bool flags[] = {m_IsIntersect, m_IsIntersectFirst, m_IsPush, m_IsPushDown, m_IsPushUp, m_IsDisable};
  const RECT rect = m_IntersectRect;
  const int x = m_PosX, y = m_PosY;
  // On failure nothing is put back and the button stays as the failed call left it.
  if (!create()) return;
  m_IsIntersect = flags[0];
  m_IsIntersectFirst = flags[1];
  m_IsPush = flags[2];
  m_IsPushDown = flags[3];
  m_IsPushUp = flags[4];
  m_IsDisable = flags[5];
  // Written directly, because SetPos would replace a custom intersect rectangle.
  m_PosX = x;
  m_PosY = y;
  m_IntersectRect = rect;
}

void CButton::Recreate() {
  _RecreateKeepingState([this] {
    const Cell cells[kLookCount] = {m_Cells[0], m_Cells[1], m_Cells[2], m_Cells[3], m_Cells[4]};
    return _Store(m_pSheet, m_Cols, m_Rows, cells);
  });
}

// ---- CButtonEx ---------------------------------------------------------------------------------------------

void CButtonEx::Update() {
  // Runs first, so a button released automatically in this call already counts as not pushed
  // below.
  CButton::Update();
  if (!IsCreate() || m_IsDisable) return;
  if (IsIntersectMouseFirst()) {
    // A button waiting for its automatic release does not pulse, and a pulse still running is
    // stopped.
    if (m_AutoPushUp && m_IsPush) {
      m_Pulse = false;
    } else {
      m_PulseCounter.Set(0, kPulseEnd, kPulseFrames);
      m_Pulse = true;
    }
  }
  if (_Pulsing()) {
    m_PulseCounter.Next();
    if (m_PulseCounter.IsEnd()) m_Pulse = false;
  }
}

void CButtonEx::DrawMatrix(std::uint32_t colour, const Matrix4x4& m) {
  if (!_Pulsing()) {
    CButton::DrawMatrix(colour, m);
    return;
  }
  // The angle (128 - c) of 512 per turn: a quarter turn at the start, none at the end.
  const int angle = kPulseEnd - m_PulseCounter.GetValue();
  // At angle 128 the sine is 1 and the cosine 0, so the button starts 1.5 times as wide and half
  // as high; at angle 0 both scales are 1 and it ends at its normal shape.
  const float scaleX = 1.0f + 0.5f * Base::Math::CSinTable::Sin(angle);
  const float scaleY = 0.5f + 0.5f * Base::Math::CSinTable::Cos(angle);
  const SIZE size = GetSize();
  const float w = static_cast<float>(size.cx), h = static_cast<float>(size.cy);
  Matrix4x4 toCentre, scale, back, a, b, full;
  Base::Math::MatrixTranslation(toCentre, -w / 2.0f, -h / 2.0f, 0.0f);
  Base::Math::MatrixScaling(scale, scaleX, scaleY, 1.0f);
  Base::Math::MatrixTranslation(back, w / 2.0f, h / 2.0f, 0.0f);
  // Moving the centre to the origin, scaling and moving back stretches the button about its
  // middle. The position is not part of this, as CButton::DrawMatrix adds it afterwards.
  Base::Math::MatrixMultiply(a, m, toCentre);
  Base::Math::MatrixMultiply(b, a, scale);
  Base::Math::MatrixMultiply(full, b, back);
  auto* device = CD3DDeviceReference::GetDevice();
  // Linear filtering smooths the stretched cell. Afterwards the point filter is set outright, not
  // the previous setting, so later drawing finds point filtering.
  if (device != nullptr) device->SetTextureFilter(0, kLinearFilter, kLinearFilter);
  CButton::DrawMatrix(colour, full);
  if (device != nullptr) device->SetTextureFilter(0, kPointFilter, kPointFilter);
}

void CButtonEx::Draw(std::uint32_t colour) {
  Matrix4x4 identity;
  Base::Math::MatrixIdentity(identity);
  if (_Pulsing()) {
    DrawMatrix(colour, identity);
  } else {
    CButton::Draw(colour);
  }
}

// ---- CButton_LED -------------------------------------------------------------------------------------------

CButton_LED::CButton_LED() : m_WrapDistance(std::numeric_limits<float>::quiet_NaN()) {}

// The inherited form has no plate or mask, which this button needs for drawing, so it only shows a
// message and creates nothing.
bool CButton_LED::Create(ITexture*, int, int, int, int, int, int, int, int, int, int, int, int) {
  MessageBoxA(nullptr, "こっちの「Create」は使用禁止！", "「電光掲示板」風ボタンでは、", MB_OK);
  return false;
}

bool CButton_LED::Create(ITexture* label, ITexture* plate, ITexture* mask, int cols, int rows, int normalCol,
                         int normalRow, int overCol, int overRow, int pushCol, int pushRow, int pushOverCol,
                         int pushOverRow, int disableCol, int disableRow) {
  if (plate == nullptr || mask == nullptr) {
    Release();
    return false;
  }
  if (!CButton::Create(label, cols, rows, normalCol, normalRow, overCol, overRow, pushCol, pushRow, pushOverCol,
                       pushOverRow, disableCol, disableRow)) {
    return false;
  }
  // Assigned after CButton::Create, which releases the button on its way. The kept copies outlast
  // Release, so that Recreate can pass them in again.
  m_pPlate = m_pKeptPlate = plate;
  m_pMask = m_pKeptMask = mask;
  // An owner that sets no wrap distance scrolls the label one cell width out.
  if (std::isnan(m_WrapDistance)) m_WrapDistance = static_cast<float>(GetSize().cx);
  // Already below 0, so the first step to the left is not taken for a crossing of 0 in Update,
  // which would start a second pause.
  m_ScrollPos = -1.0f;
  m_Pause.Set(0, kPauseFrames, kPauseFrames);
  SetPos(0, 0);
  return true;
}

void CButton_LED::Release() {
  CButton::Release();
  m_pPlate = nullptr;
  m_pMask = nullptr;
}

void CButton_LED::Recreate() {
  _RecreateKeepingState([this] {
    // Create resets the scroll position, so it is saved around the call; the pause starts anew.
    const float scroll = m_ScrollPos;
    const bool made = Create(m_pSheet, m_pKeptPlate, m_pKeptMask, m_Cols, m_Rows, m_Cells[0].col, m_Cells[0].row,
                             m_Cells[1].col, m_Cells[1].row, m_Cells[2].col, m_Cells[2].row, m_Cells[3].col,
                             m_Cells[3].row, m_Cells[4].col, m_Cells[4].row);
    if (made) m_ScrollPos = scroll;
    return made;
  });
}

void CButton_LED::Update() {
  CButton::Update();
  if (!IsCreate()) return;
  // Once the label is further left than the wrap distance it comes in again at the plate's right
  // edge. Positions are unscaled; DrawMatrix applies m_Scale. A disabled button scrolls too.
  if (m_ScrollPos < -m_WrapDistance) m_ScrollPos = static_cast<float>(m_pPlate->GetSize().cx);
  const float previous = m_ScrollPos;
  if (m_Pause.IsEnd()) m_ScrollPos -= m_ScrollSpeed;
  // Arriving at 0 from the right starts the pause: at speed 2 the step from 1 to -1 rests the
  // label at -1.
  if ((previous > 0.0f && m_ScrollPos <= 0.0f) || (previous >= 0.0f && m_ScrollPos < 0.0f)) {
    m_Pause.Set(0, kPauseFrames, kPauseFrames);
  }
  m_Pause.Next();
}

// The clip has to be an upright rectangle, so all four corners go through m and their bounding box
// is taken, rounded outwards: 0 to 3 at scale 1.5 becomes 0 to 5. Under a rotation the box is
// larger than the turned clip.
RECT CButton_LED::_ClipThrough(const RECT& clip, const Matrix4x4& m) {
  float xs[4], ys[4];
  const float cx[2] = {static_cast<float>(clip.left), static_cast<float>(clip.right)};
  const float cy[2] = {static_cast<float>(clip.top), static_cast<float>(clip.bottom)};
  for (int i = 0; i < 4; ++i) {
    const float x = cx[i & 1], y = cy[i >> 1];
    xs[i] = x * m(0, 0) + y * m(1, 0) + m(3, 0);
    ys[i] = x * m(0, 1) + y * m(1, 1) + m(3, 1);
  }
  return RECT{static_cast<LONG>(std::floor(*std::min_element(xs, xs + 4))),
              static_cast<LONG>(std::floor(*std::min_element(ys, ys + 4))),
              static_cast<LONG>(std::ceil(*std::max_element(xs, xs + 4))),
              static_cast<LONG>(std::ceil(*std::max_element(ys, ys + 4)))};
}

void CButton_LED::DrawMatrix(std::uint32_t colour, const Matrix4x4& m) {
  if (!IsCreate()) return;
  const float s = m_Scale;
  Matrix4x4 scale, place, scroll, sp, frame, spt, label;
  Base::Math::MatrixScaling(scale, s, s, 1.0f);
  Base::Math::MatrixTranslation(place, static_cast<float>(m_PosX), static_cast<float>(m_PosY), 0.0f);
  Base::Math::MatrixTranslation(scroll, m_ScrollPos * s, 0.0f, 0.0f);
  Base::Math::MatrixMultiply(sp, scale, place);
  // Here m follows the position, whereas CButton::DrawMatrix applies it before.
  Base::Math::MatrixMultiply(frame, sp, m);
  // The scroll lies between placing and m, so the label slides along the button's own x axis and
  // follows m like the plate.
  Base::Math::MatrixMultiply(spt, sp, scroll);
  Base::Math::MatrixMultiply(label, spt, m);

  // The order matters: plate, label, then the mask over both.
  m_pPlate->DrawMatrixAt(frame, 0.0f, 0.0f, colour);

  ITexture* sheet = m_Divide.m_pTexture;
  const SIZE labelSize = sheet->GetSize();
  const float cw = static_cast<float>(labelSize.cx) / static_cast<float>(m_Cols);
  const float ch = static_cast<float>(labelSize.cy) / static_cast<float>(m_Rows);
  const Cell& cell = m_Cells[_Look()];
  // A cell outside the sheet is drawn as the nearest one inside it.
  const float col = static_cast<float>(std::clamp(cell.col, 0, m_Cols - 1));
  const float row = static_cast<float>(std::clamp(cell.row, 0, m_Rows - 1));
  const RectF src{col * cw, row * ch, col * cw + cw, row * ch + ch};
  const SIZE plateSize = m_pPlate->GetSize();
  RECT clip;
  // Leaves out the plate's two leftmost pixels, scaled: a plate 100 wide at x = 0 and scale 1
  // gives a clip from 2 to 100.
  clip.left = m_PosX + static_cast<LONG>(2.0f * s);
  clip.top = m_PosY;
  clip.right = clip.left + static_cast<LONG>(s * static_cast<float>(plateSize.cx - 2));
  clip.bottom = m_PosY + static_cast<LONG>(s * static_cast<float>(plateSize.cy));
  // The label matrix already contains m, so the clip is taken through m as well. The label is
  // drawn in plain white; colour affects only the plate and mask.
  sheet->DrawMatrixRectAtClip(label, 0.0f, 0.0f, src, _ClipThrough(clip, m), 0xFFFFFFFFu);

  m_pMask->DrawMatrixAt(frame, 0.0f, 0.0f, colour);
}

}  // namespace VaduZiriZOV4er::GameBase
