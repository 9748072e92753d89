/*
 * Runs the hidden, moving in, shown and moving out cycle of a motion texture and draws its
 * rectangle with the current state's hook. The picture is either borrowed from the caller or
 * copied from one cell of a grid into a texture the object owns, and both paths end in the same
 * texture pointer, so drawing does not tell them apart. Start calls enter a motion, Update
 * advances it and settles it through Show or Hide, and DrawMatrix only reads the state. A factory
 * turns stored kind numbers into effect objects through a table, and a free function sets the
 * device's filters.
 */
#include "gamebase/motion/motion_texture.h"

#include "base/app/app_manager.h"
#include "gamebase/motion/distortion_motion.h"
#include "gamebase/motion/motion_effects.h"
#include "gamebase/texture/divide_texture.h"
#include "graphics3d/device/d3d_device.h"

#include <algorithm>
#include <new>

namespace VaduZiriZOV4er::GameBase {

using Base::Graphics::Graphics3D::RectF;
using Base::Math::Matrix4x4;

// ---- texture ----------------------------------------------------------------------------------------------

CMotionTextureBase::~CMotionTextureBase() { CMotionTextureBase::Release(); }

// The rectangle and grid numbers stay behind, but nothing uses them: drawing stops at the null
// texture and a device reset at the null source.
void CMotionTextureBase::Release() {
  m_OwnTexture.Release();
  m_pTexture = nullptr;
  m_pDivideSource = nullptr;
}

CMotionTextureBase::ITexture* CMotionTextureBase::GetTexture() { return m_pTexture; }

void CMotionTextureBase::SetTexture(ITexture* texture) {
  Release();
  m_pTexture = texture;
  m_pDivideSource = nullptr;
  if (texture == nullptr) return;
  const SIZE size = texture->GetSize();
  m_Rect = RECT{0, 0, size.cx, size.cy};
  Hide();
}

// The source is kept by pointer and read again on every device reset, so it must stay alive until
// Release or the next texture is set.
void CMotionTextureBase::SetDivideTexture(ITexture* source, int cols, int rows, int col, int row) {
  Release();
  if (source == nullptr) return;
  m_pDivideSource = source;
  m_DivideCols = cols;
  m_DivideRows = rows;
  m_DivideCol = col;
  m_DivideRow = row;
  // Reads the source and grid fields, so they must be stored first.
  const SIZE cell = _CopyCell();
  m_pTexture = &m_OwnTexture;
  m_Rect = RECT{0, 0, cell.cx, cell.cy};
  Hide();
}

// The cell's copy made afresh from the stored source and grid; the cell's size. A failed creation leaves an
// empty private texture, which draws nothing.
SIZE CMotionTextureBase::_CopyCell() {
  CDivideTexture grid;
  grid.m_pTexture = m_pDivideSource;
  grid.m_Cols = m_DivideCols;
  grid.m_Rows = m_DivideRows;
  const SIZE cell = grid.GetCellSize();
  m_OwnTexture.Release();
  // The cell size is returned even when this fails, so the rectangle stays valid.
  if (m_OwnTexture.Create(cell.cx, cell.cy, m_pDivideSource->GetFormat(), D3DPOOL_MANAGED, false)) {
    CopyCellToTexture(&m_OwnTexture, grid, m_DivideCol, m_DivideRow);
  }
  return cell;
}

// The texture pointer already points at the member that is refilled, so position, rectangle and
// state carry on unchanged. A borrowed texture is left to its owner.
void CMotionTextureBase::OnResetDevice() {
  if (m_pDivideSource != nullptr) _CopyCell();
}

// ---- state machine ----------------------------------------------------------------------------------------

void CMotionTextureBase::StartIn() {
  if (m_State == kMovingIn || m_State == kShown) return;
  // The hook runs before the state changes, so an override can still see whether it starts from
  // hidden or interrupts an out-motion. An interrupted out-motion gets no OnStopOut.
  OnStartIn();
  m_State = kMovingIn;
}

void CMotionTextureBase::StartOut() {
  if (m_State == kMovingOut || m_State == kHidden) return;
  OnStartOut();
  m_State = kMovingOut;
}

void CMotionTextureBase::Show() {
  // Already shown means no hooks, so OnShow runs once per change. From a motion, the matching stop
  // hook comes first, then OnShow, and the state changes last.
  if (!IsMoving() && m_State == kShown) return;
  if (IsMovingIn()) OnStopIn();
  if (IsMovingOut()) OnStopOut();
  OnShow();
  m_State = kShown;
}

void CMotionTextureBase::Hide() {
  if (!IsMoving() && m_State == kHidden) return;
  if (IsMovingIn()) OnStopIn();
  if (IsMovingOut()) OnStopOut();
  OnHide();
  m_State = kHidden;
}

// Takes at most one state step per call: the frame that finishes an in-motion calls Show, and
// UpdateShow first runs on the next Update.
void CMotionTextureBase::Update() {
  switch (m_State) {
    case kHidden: UpdateHide(); break;
    case kMovingIn:
      if (UpdateIn()) Show();
      break;
    case kShown: UpdateShow(); break;
    case kMovingOut:
      if (UpdateOut()) Hide();
      break;
    default: break;
  }
}

void CMotionTextureBase::Draw() {
  Matrix4x4 identity;
  Base::Math::MatrixIdentity(identity);
  DrawMatrix(&identity);
}

void CMotionTextureBase::DrawMatrix(const Matrix4x4* matrix) {
  switch (m_State) {
    case kHidden: DrawHide(matrix); break;
    case kMovingIn: DrawIn(matrix); break;
    case kShown: DrawShow(matrix); break;
    case kMovingOut: DrawOut(matrix); break;
    default: break;
  }
}

// ---- plain draw -------------------------------------------------------------------------------------------

Matrix4x4 CMotionTextureBase::_Placed(const Matrix4x4& matrix, float x, float y) {
  Matrix4x4 move, out;
  Base::Math::MatrixTranslation(move, x, y, 0.0f);
  // The order matters: with a matrix that doubles sizes and position (100, 50), corner (10, 0)
  // lands at (120, 50), because the position itself is not scaled.
  return Base::Math::MatrixMultiply(out, matrix, move);
}

void CMotionTextureBase::_DrawRect(const Matrix4x4& final, int alpha) {
  ITexture* texture = GetTexture();
  if (texture == nullptr) return;
  const RECT r = GetRect();
  const auto f = [](LONG v) { return static_cast<float>(v); };
  // The target starts at the origin and takes only the size: rectangle (32, 0, 96, 48) is drawn as
  // 64 x 48, while the source keeps its offset.
  const RectF dst{0.0f, 0.0f, f(r.right - r.left), f(r.bottom - r.top)};
  const RectF src{f(r.left), f(r.top), f(r.right), f(r.bottom)};
  // Alpha goes into the top byte over white, so 128 gives 0x80FFFFFF. It is not clamped here:
  // callers must pass 0 to 255, since 256 would shift out to 0.
  texture->DrawMatrix(final, dst, src, (static_cast<std::uint32_t>(alpha) << 24) | 0xFFFFFFu);
}

void CMotionTextureBase::DrawShow(const Matrix4x4* matrix) {
  if (GetTexture() == nullptr) return;
  const POINT pos = GetPos();
  _DrawRect(_Placed(*matrix, static_cast<float>(pos.x), static_cast<float>(pos.y)), GetAlpha());
}

// ---- plain accessors --------------------------------------------------------------------------------------

void CMotionTextureBase::SetPos(int x, int y) {
  m_PosX = x;
  m_PosY = y;
}
void CMotionTextureBase::SetAlpha(int alpha) { m_Alpha = std::clamp(alpha, 0, 255); }
// Setting a texture resets the rectangle to the whole picture or cell, so call this afterwards.
void CMotionTextureBase::SetRect(RECT rect) { m_Rect = rect; }
void CMotionTextureBase::SetMotionFrame(int frames) { m_MotionFrame = frames; }
// Stays true through the out-motion, until Hide.
bool CMotionTextureBase::IsVisible() { return m_State != kHidden; }
bool CMotionTextureBase::IsMoving() { return IsMovingIn() || IsMovingOut(); }
bool CMotionTextureBase::IsMovingIn() { return m_State == kMovingIn; }
bool CMotionTextureBase::IsMovingOut() { return m_State == kMovingOut; }
POINT CMotionTextureBase::GetPos() { return POINT{m_PosX, m_PosY}; }
int CMotionTextureBase::GetAlpha() { return m_Alpha; }
RECT CMotionTextureBase::GetRect() { return m_Rect; }
int CMotionTextureBase::GetMotionFrame() { return m_MotionFrame; }
void CMotionTextureBase::SetTagPos(int x, int y) {
  m_TagPosX = x;
  m_TagPosY = y;
}
POINT CMotionTextureBase::GetTagPos() { return POINT{m_TagPosX, m_TagPosY}; }
void CMotionTextureBase::SetTag(int tag) { m_Tag = tag; }
int CMotionTextureBase::GetTag() { return m_Tag; }

// ---- factory ----------------------------------------------------------------------------------------------

namespace {

template <class T>
CMotionTextureBase* Make() {
  return new (std::nothrow) T;
}

// Kind k at index k - 1; the kind numbers are stored in scenarios and settings and must not change.
using MakeFn = CMotionTextureBase* (*)();
constexpr MakeFn kMakers[] = {
#define ORVANE_MOTION_MAKER(kind, Name, ...) &Make<Name>,
    ORVANE_MOTION_EFFECT_CLASSES(ORVANE_MOTION_MAKER)
#undef ORVANE_MOTION_MAKER
    &Make<CZyamizyami1MotionTexture>,
    &Make<CZyamizyami2MotionTexture>,
};
// Checks the count only, not the order. With 43 entries, the two listed by hand are kinds 42 and
// 43, and a new effect must not shift the existing ones.
static_assert(std::size(kMakers) == CMotionTextureFactory::kLastKind);

}  // namespace

CMotionTextureBase* CMotionTextureFactory::Create(int kind) {
  if (kind < kFirstKind || kind > kLastKind) return Make<CNullMotionTexture>();
  // Kind 1 reads index 0 and kind 43 index 42; the range check above keeps 0 or 44 from reading
  // outside the table.
  return kMakers[kind - kFirstKind]();
}

void CMotionTextureFactory::Destroy(CMotionTextureBase* texture) { delete texture; }

// ---- filter -----------------------------------------------------------------------------------------------

void SetDeviceTextureFilter(int min, int mag) {
  using namespace Base::Graphics::Graphics3D;
  CDirect3D8Manager* manager = CDirect3D8Manager::GetInstance();
  CDirect3D8* direct3D = manager ? manager->Find(Base::AppFrame::GetCurrentHwnd()) : nullptr;
  CD3DDevice* device = direct3D ? direct3D->GetDevice() : nullptr;
  if (device != nullptr) device->SetTextureFilter(0, static_cast<DWORD>(min), static_cast<DWORD>(mag));
}

}  // namespace VaduZiriZOV4er::GameBase
