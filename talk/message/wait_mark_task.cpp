/*
 * Animates a one-row strip of cells as a turning mark on screen. LoadPicture supplies the strip
 * and Start sets the active flag. Update then advances m_Angle, which Draw uses both as the
 * rotation in degrees and, through GetColumn, to choose the cell.
 */
#include "talk/message/wait_mark_task.h"

#include "base/math/matrix.h"
#include "gamebase/motion/motion_texture.h"
#include "talk/record/config_data.h"
#include "talk/record/setting_index.h"

#include <algorithm>

namespace VaduZiriZOV4er::GameLibrary {

namespace {
constexpr int kWaitMarkTaskPointFilter = 1;
constexpr int kWaitMarkTaskLinearFilter = 2;
constexpr float kPi = 3.141592f;
constexpr float kFullTurn = 360.0f;
constexpr std::uint32_t kWaitMarkTaskWhite = 0xFFFFFFFFu;

// The mark's size on the narrower screens (settings entry 53: 1280, 1024 or 800 pixels wide).
float WidthClassScale(const CConfigData* config) {
  switch (config != nullptr ? config->GetSetting(Setting::kWidthClass) : 0) {
    case 1:
      return 0.625f;
    case 2:
      return 0.48828125f;
    default:
      return 1.0f;
  }
}
}  // namespace

CTalkMsgWaitMarkTask::CTalkMsgWaitMarkTask(CConfigData* config) : m_pConfig(config) {}

CTalkMsgWaitMarkTask::~CTalkMsgWaitMarkTask() { DropPicture(); }

bool CTalkMsgWaitMarkTask::LoadPicture(const std::string& fileName, int pattern) {
  DropPicture();
  if (!m_Picture.LoadFromFile(fileName.c_str(), D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, false)) {
    m_Picture.Release();
    return false;
  }
  m_Pattern = pattern;
  m_Cells.m_pTexture = &m_Picture;
  m_Cells.m_Cols = pattern;
  m_Cells.m_Rows = 1;
  return true;
}

void CTalkMsgWaitMarkTask::DropPicture() {
  // The cells only borrow m_Picture, so their pointer is cleared before the picture is released.
  m_Cells.m_pTexture = nullptr;
  m_Cells.m_Cols = 0;
  m_Cells.m_Rows = 0;
  m_Picture.Release();
}

void CTalkMsgWaitMarkTask::Start() {
  // A repeated call while active must not throw the rotation back to zero.
  if (m_Active) return;
  m_Active = true;
  m_Angle = 0.0f;
}

int CTalkMsgWaitMarkTask::GetColumn() const {
  const int last = std::max(m_Cells.m_Cols, 1) - 1;
  const int column = static_cast<int>(m_Angle);
  // With 8 columns, angle 3.5 gives column 3, and angles from 7 up stay on column 7.
  return std::clamp(column, 0, last);
}

void CTalkMsgWaitMarkTask::Update() {
  if (!m_Active) return;
  m_Angle += m_Speed;
  // 358 plus a step of 5 wraps to 3; one subtraction is enough while the step is at most a full
  // turn.
  if (m_Angle >= kFullTurn) m_Angle -= kFullTurn;
}

void CTalkMsgWaitMarkTask::Draw() {
  if (!m_Active || !HasPicture()) return;
  const SIZE cell = m_Cells.GetCellSize();
  const float scale = WidthClassScale(m_pConfig);
  Base::Math::Matrix4x4 rotation, scaling, move, turned, placed;
  Base::Math::MatrixRotationAtCenter(rotation, 0.0f, 0.0f, m_Angle * kPi / 180.0f, cell.cx, cell.cy);
  Base::Math::MatrixScaling(scaling, scale, scale, 1.0f);
  Base::Math::MatrixTranslation(move, static_cast<float>(m_PosX), static_cast<float>(m_PosY), 0.0f);
  // The rotation uses the unscaled cell size, so it comes before the scaling; the move is last,
  // which leaves the position unscaled.
  Base::Math::MatrixMultiply(turned, rotation, scaling);
  Base::Math::MatrixMultiply(placed, turned, move);
  GameBase::SetDeviceTextureFilter(kWaitMarkTaskLinearFilter, kWaitMarkTaskLinearFilter);
  m_Cells.DrawMatrix(placed, 0.0f, 0.0f, kWaitMarkTaskWhite, GetColumn(), 0);
  GameBase::SetDeviceTextureFilter(kWaitMarkTaskPointFilter, kWaitMarkTaskPointFilter);
}

void CTalkMsgWaitMarkTask::Suspend() {
  // The angle and the active flag stay as they are, so the mark carries on from the same angle
  // after Resume.
  if (HasPicture()) m_Picture.Unload();
}

void CTalkMsgWaitMarkTask::Resume() {
  if (HasPicture()) m_Picture.Reload();
}

}  // namespace VaduZiriZOV4er::GameLibrary
