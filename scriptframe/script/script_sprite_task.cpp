/*
 * Loads pooled pictures for three kinds of task and turns their placement values into a matrix and
 * a vertex colour at draw time. A load first gives back what the task held, takes the new texture,
 * then resets the placement from the picture, cell or button size, so placement set before a load
 * is lost. Each draw computes the matrix afresh, which lets a script change the fields between
 * frames. The grid cutter and the button work on the texture that the pool handle holds, so a
 * release detaches them before the texture goes back.
 */
#include "scriptframe/script/script_sprite_task.h"

#include <algorithm>

#include "base/debug/debug_print.h"
#include "base/util/utility.h"
#include "graphics3d/device/d3d_device.h"

namespace VaduZiriZOV4er::GameFrameWithScript {

using Base::Math::Matrix4x4;
using Base::Math::MatrixMultiply;
using Base::Math::MatrixTranslation;
using Base::Graphics::Graphics3D::CD3DDeviceReference;

namespace {

// Radians of one step of the script's angles (1/1024 of a turn).
constexpr float kAngleStep = 6.2831855f / 1024.0f;

// CScriptTransform::Matrix relies on a taking effect before b; with the two swapped, the moves to
// and from a centre would no longer cancel.
Matrix4x4 Times(const Matrix4x4& a, const Matrix4x4& b) {
  Matrix4x4 out;
  MatrixMultiply(out, a, b);
  return out;
}

Matrix4x4 Translation(float x, float y) {
  Matrix4x4 out;
  return MatrixTranslation(out, x, y, 0.0f);
}

}  // namespace

void LogPictureFailureOnce(const char* who, const std::string& fileName) {
  // The file alone is the key, so when a second task class fails on the same file its line is not
  // written.
  DebugPrintOnce(Base::FileSubject(fileName), "%s: 画像を読み込めません: %s", who, fileName.c_str());
}

// ---- CScriptTransform -----------------------------------------------------------------------------------------

void CScriptTransform::Reset(SIZE size) {
  *this = CScriptTransform();
  // Set after the defaults are restored, which would put the centres back at 0. The halves are
  // whole numbers: a 101 by 50 picture gets the centre (50, 25).
  scaleCenterX = rotateCenterX = static_cast<std::int32_t>(size.cx / 2);
  scaleCenterY = rotateCenterY = static_cast<std::int32_t>(size.cy / 2);
}

Matrix4x4 CScriptTransform::Matrix(bool withPosition) const {
  const auto sx = static_cast<float>(scaleCenterX), sy = static_cast<float>(scaleCenterY);
  const auto rx = static_cast<float>(rotateCenterX), ry = static_cast<float>(rotateCenterY);
  Matrix4x4 scale, rotate;
  // The z scale of 0 flattens depth before the rotation, so turns about X and Y act on a flat
  // picture.
  Base::Math::MatrixScaling(scale, scaleX, scaleY, 0.0f);
  // A script angle of 256 is a quarter turn, about 1.5708 radians, and 1024 brings the picture
  // round to where it began.
  Base::Math::MatrixRotation(rotate, static_cast<float>(rotateX) * kAngleStep,
                             static_cast<float>(rotateY) * kAngleStep, static_cast<float>(rotateZ) * kAngleStep);
  // Moving the centre to the origin and back keeps it fixed. With sx 50 and scaleX 2, x = 0 goes
  // to -50, then -100, then -50, while x = 50 stays at 50.
  Matrix4x4 m = Times(Times(Translation(-sx, -sy), scale), Translation(sx, sy));
  // The rotation centre is not scaled itself: it is a point in the space the scaled picture lies
  // in.
  m = Times(Times(Times(m, Translation(-rx, -ry)), rotate), Translation(rx, ry));
  // The position comes last, so that neither the scale nor the rotation changes the distance
  // moved.
  if (withPosition) m = Times(m, Translation(static_cast<float>(x), static_cast<float>(y)));
  return m;
}

std::uint32_t CScriptTransform::Colour(int alphaFactor) const {
  // Multiplying before dividing keeps the fraction that whole-number division would drop: alpha
  // 128 with factor 128 gives 16384 / 255 = 64, a top byte of 0x40. The result fits the byte as
  // long as alpha is in 0..255, the range SetAlpha keeps.
  const std::uint32_t a = static_cast<std::uint32_t>(std::clamp(alphaFactor, 0, 255) * alpha / 255);
  return (a << 24) | 0xFFFFFFu;
}

void CScriptTransform::SetAlpha(int value) { alpha = std::clamp(value, 0, 255); }

// ---- shared helpers -------------------------------------------------------------------------------------------

CLinearFilterScope::CLinearFilterScope(bool on) : m_On(on) {
  if (!m_On) return;
  if (auto* device = CD3DDeviceReference::GetDevice()) device->SetTextureFilter(0, D3DTEXF_LINEAR, D3DTEXF_LINEAR);
}

CLinearFilterScope::~CLinearFilterScope() {
  if (!m_On) return;
  if (auto* device = CD3DDeviceReference::GetDevice()) device->SetTextureFilter(0, D3DTEXF_POINT, D3DTEXF_POINT);
}

bool CPooledTexture::Take(const char* who, const std::string& fileName, bool poolFlag) {
  // The old picture goes back before the new one is known to load, so a failed take leaves the
  // holder empty. A null pool ends in the same logged failure.
  Release();
  if (m_pPool != nullptr) m_pTexture = m_pPool->CreateTexture(fileName, poolFlag);
  if (m_pTexture == nullptr) LogPictureFailureOnce(who, fileName);
  return m_pTexture != nullptr;
}

void CPooledTexture::Release() {
  // Clearing the pointer below makes a repeated release harmless, as when the destructor follows
  // an explicit one.
  if (m_pTexture != nullptr && m_pPool != nullptr) m_pPool->ReleaseTexture(m_pTexture);
  m_pTexture = nullptr;
}

SIZE CPooledTexture::GetSize() const { return m_pTexture != nullptr ? m_pTexture->GetSize() : SIZE{0, 0}; }

// ---- CGameScript_SpriteTask -----------------------------------------------------------------------------------

bool CGameScript_SpriteTask::Load(const std::string& fileName, bool poolFlag) {
  Release();
  if (!m_Texture.Take("CGameScript_SpriteTask::Load()", fileName, poolFlag)) return false;
  m_Transform.Reset(m_Texture.GetSize());
  m_LinearFilter = true;
  // Set only once the texture is held, because Draw uses the texture pointer on the strength of
  // this flag alone.
  m_Loaded = true;
  return true;
}

void CGameScript_SpriteTask::Release() {
  m_Texture.Release();
  m_Loaded = false;
}

void CGameScript_SpriteTask::Draw() {
  if (!m_Loaded) return;
  CLinearFilterScope filter(m_LinearFilter);
  m_Texture.Get()->DrawMatrixAt(m_Transform.Matrix(true), 0.0f, 0.0f, m_Transform.Colour());
}

// ---- CGameScript_DivideSpriteTask -----------------------------------------------------------------------------

bool CGameScript_DivideSpriteTask::Load(const std::string& fileName, bool poolFlag, int cols, int rows) {
  Release();
  if (!m_Texture.Take("CGameScript_DivideSpriteTask::Load()", fileName, poolFlag)) return false;
  // GetCellSize depends on the texture and the grid, so these fields are filled before Reset asks
  // for the size. The centres then fall in the middle of one cell, not of the whole sheet.
  m_Divide.m_pTexture = m_Texture.Get();
  m_Divide.m_Cols = cols;
  m_Divide.m_Rows = rows;
  m_Transform.Reset(m_Divide.GetCellSize());
  m_LinearFilter = true;
  m_CellCol = m_CellRow = 0;
  m_Loaded = true;
  return true;
}

void CGameScript_DivideSpriteTask::Release() {
  // The cutter keeps a plain pointer, which must not outlast the texture's return to the pool.
  m_Divide.m_pTexture = nullptr;
  m_Texture.Release();
  m_Loaded = false;
}

void CGameScript_DivideSpriteTask::_Draw(const Matrix4x4& m, std::uint32_t colour) {
  // Only the task's own alpha is tested; an alphaFactor of 0 still issues the draw, with a colour
  // of zero alpha.
  if (!m_Loaded || m_Transform.alpha <= 0) return;
  CLinearFilterScope filter(m_LinearFilter);
  m_Divide.DrawMatrix(m, 0.0f, 0.0f, colour, m_CellCol, m_CellRow);
}

void CGameScript_DivideSpriteTask::Draw() { _Draw(m_Transform.Matrix(true), m_Transform.Colour()); }

void CGameScript_DivideSpriteTask::DrawTransformed(const Matrix4x4& parent, int alphaFactor) {
  _Draw(Times(m_Transform.Matrix(true), parent), m_Transform.Colour(alphaFactor));
}

// ---- CGameScript_ButtonSpriteTask -----------------------------------------------------------------------------

namespace {

// Load turns a row of these flags into a button: pulses picks CButtonEx over CButton, and the rest
// go to the setters. Kind 4, {true, true, true, false}, is thus a pulsing button that is pushed
// down and comes up by itself.
struct ScriptSpriteTaskButtonKind {
  bool pulses;
  bool autoPushUp;
  bool pushDown;
  bool pushUp;
};
constexpr ScriptSpriteTaskButtonKind kButtonKinds[CGameScript_ButtonSpriteTask::kKindCount] = {
    {false, false, true, false}, {false, true, true, false}, {false, false, true, true},
    {true, false, true, false},  {true, true, true, false},  {true, false, true, true},
};

}  // namespace

bool CGameScript_ButtonSpriteTask::Load(int kind, const std::string& fileName, bool poolFlag, int cols, int rows,
                                        int normalCol, int normalRow, int overCol, int overRow, int pushCol,
                                        int pushRow, int pushOverCol, int pushOverRow, int disableCol,
                                        int disableRow) {
  Release();
  if (!m_Texture.Take("CGameScript_ButtonSpriteTask::Load()", fileName, poolFlag)) return false;
  // A kind outside 0..5 skips this block and leaves m_pButton null, which is why the methods below
  // test it before forwarding.
  if (kind >= 0 && kind < kKindCount) {
    const ScriptSpriteTaskButtonKind& k = kButtonKinds[kind];
    std::unique_ptr<GameBase::CButton> button =
        k.pulses ? std::make_unique<GameBase::CButtonEx>() : std::make_unique<GameBase::CButton>();
    if (!button->Create(m_Texture.Get(), cols, rows, normalCol, normalRow, overCol, overRow, pushCol, pushRow,
                        pushOverCol, pushOverRow, disableCol, disableRow)) {
      // A failed Create undoes the whole load, leaving no button and no texture; m_Kind keeps its
      // earlier value.
      button->Release();
      m_Texture.Release();
      return false;
    }
    button->SetAutoPushUp(k.autoPushUp);
    button->SetEnablePushDown(k.pushDown);
    button->SetEnablePushUp(k.pushUp);
    m_pButton = std::move(button);
  }
  // GetSize asks m_pButton, so this must follow the move above. Without a button the size is (0,
  // 0) and both centres are 0.
  m_Transform.Reset(GetSize());
  m_IntersectEnabled = true;
  m_Kind = kind;
  return true;
}

void CGameScript_ButtonSpriteTask::Release() {
  // The button was created over the texture, so it goes first.
  if (m_pButton != nullptr) {
    m_pButton->Release();
    m_pButton.reset();
  }
  m_Texture.Release();
}

void CGameScript_ButtonSpriteTask::SetPos(int x, int y) {
  if (m_pButton != nullptr) m_pButton->SetPos(x, y);
}

POINT CGameScript_ButtonSpriteTask::GetPos() const {
  return m_pButton != nullptr ? m_pButton->GetPos() : POINT{0, 0};
}

SIZE CGameScript_ButtonSpriteTask::GetSize() const {
  return m_pButton != nullptr ? m_pButton->GetSize() : SIZE{0, 0};
}

RECT CGameScript_ButtonSpriteTask::GetIntersectRect() const {
  return m_pButton != nullptr ? m_pButton->GetIntersectRect() : RECT{0, 0, 0, 0};
}

void CGameScript_ButtonSpriteTask::UpdateInput(bool click, int x, int y) {
  if (m_pButton == nullptr) return;
  if (m_IntersectEnabled) {
    m_pButton->UpdateInput(x, y, click);
  } else {
    // The button is still updated, with a far-off point and no click, instead of being left with
    // the last pointer it was given.
    m_pButton->UpdateInput(kNowhere, kNowhere, false);
  }
}

void CGameScript_ButtonSpriteTask::PushDown() {
  if (m_pButton != nullptr) m_pButton->PushDown();
}

void CGameScript_ButtonSpriteTask::PushUp() {
  if (m_pButton != nullptr) m_pButton->PushUp();
}

void CGameScript_ButtonSpriteTask::Disable() {
  if (m_pButton != nullptr) m_pButton->Disable();
}

bool CGameScript_ButtonSpriteTask::IsIntersectMouseFirst() const {
  // _Ask calls the given IButton query, or answers false when there is no button.
  return _Ask(&GameBase::IButton::IsIntersectMouseFirst);
}
bool CGameScript_ButtonSpriteTask::IsPush() const { return _Ask(&GameBase::IButton::IsPush); }
bool CGameScript_ButtonSpriteTask::IsPushDown() const { return _Ask(&GameBase::IButton::IsPushDown); }
bool CGameScript_ButtonSpriteTask::IsPushUp() const { return _Ask(&GameBase::IButton::IsPushUp); }
bool CGameScript_ButtonSpriteTask::IsDisable() const { return _Ask(&GameBase::IButton::IsDisable); }

void CGameScript_ButtonSpriteTask::Update() {
  if (m_pButton != nullptr) m_pButton->Update();
}

void CGameScript_ButtonSpriteTask::Draw() {
  // The transform's position is left out because the button has its own, set through SetPos.
  if (m_pButton != nullptr) m_pButton->DrawMatrix(m_Transform.Colour(), m_Transform.Matrix(false));
}

void CGameScript_ButtonSpriteTask::OnResetDevice() {
  if (m_pButton != nullptr) m_pButton->Recreate();
}

void CGameScript_ButtonSpriteTask::DrawTransformed(const Matrix4x4& parent, int alphaFactor) {
  if (m_pButton != nullptr) {
    // The parent matrix comes second, so the parent's scale, rotation and position act on the
    // button as already placed.
    m_pButton->DrawMatrix(m_Transform.Colour(alphaFactor), Times(m_Transform.Matrix(false), parent));
  }
}

}  // namespace VaduZiriZOV4er::GameFrameWithScript
