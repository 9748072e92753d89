/*
 * Draws a picture that can be cut into a grid of cells sliding along one axis, each by the offset
 * the reveal sequencer holds for it. Create loads the picture and hands the same grid to the
 * sequencer and to the divided drawer; Update advances the sequencer while the layer runs, and
 * Draw reads its values. Before the run and after its end the picture is drawn as one piece
 * instead.
 */
#include "talk/image/cg_image_divide_slider.h"

#include "base/debug/debug_print.h"
#include "talk/record/config_data.h"

#include <algorithm>

namespace VaduZiriZOV4er::GameLibrary {

namespace {

using Base::Math::Matrix4x4;

constexpr int kCgImageDivideSliderBaseWidth = 1280;
constexpr std::uint32_t kOpaqueWhite = 0xFFFFFFFFu;

// m, then next (a point goes through m first).
void Then(Matrix4x4& m, const Matrix4x4& next) {
  // m is both an operand and the destination, so the product is built apart and copied back.
  Matrix4x4 out;
  Base::Math::MatrixMultiply(out, m, next);
  m = out;
}

Matrix4x4 Move(double x, double y) {
  Matrix4x4 m;
  return Base::Math::MatrixTranslation(m, static_cast<float>(x), static_cast<float>(y), 0.0f);
}

Matrix4x4 Scale(float sx, float sy) {
  Matrix4x4 m;
  return Base::Math::MatrixScaling(m, sx, sy, 1.0f);
}

bool CgImageDivideSliderIsZero(const Matrix4x4& m) {
  return std::all_of(std::begin(m.m), std::end(m.m), [](float v) { return v == 0.0f; });
}

}  // namespace

CTalkCgImageDivideSlider::CTalkCgImageDivideSlider(Axis axis, GameBase::CTexturePool* pool)
    : CTalkCgImage(pool), m_Axis(axis) {}

bool CTalkCgImageDivideSlider::Create(const std::string& file, int columns, int rows, int thresholdStep,
                                      int distance, int steps, int groupSize) {
  // The old picture goes before the grid is checked, so a refused grid leaves the layer empty.
  Unload();
  if (!CGridRevealSequencer::IsGridSize(columns, rows)) {
    DebugPrintAlways("CTalkCgImageDivideSlider::Create() 分割数が不正です(%d x %d):%s", columns, rows, file.c_str());
    return false;
  }
  // The image layer's load: the pool's picture with the place and properties reset.
  if (!Load(file)) {
    LogPictureFailure(file);
    return false;
  }
  m_Columns = columns;
  m_Rows = rows;
  m_Sequencer.Create(columns, rows);
  SetRevealSettings(thresholdStep, distance, steps, groupSize);
  m_Divided.m_pTexture = m_pTexture;
  m_Divided.m_Cols = columns;
  m_Divided.m_Rows = rows;
  return true;
}

void CTalkCgImageDivideSlider::Unload() {
  CTalkCgImage::Unload();
  // The divided drawer holds its own copy of the texture pointer, which must be dropped along with
  // the layer's.
  m_Divided.m_pTexture = nullptr;
  m_bRunning = false;
}

void CTalkCgImageDivideSlider::SetDivision(int columns, int rows) {
  // A refused grid leaves the current division in place. Otherwise sequencer, layer and divided
  // drawer change together, since Draw uses the layer's counts to index the sequencer's cells.
  if (m_pTexture == nullptr || !CGridRevealSequencer::IsGridSize(columns, rows)) return;
  m_Sequencer.Create(columns, rows);
  m_Columns = columns;
  m_Rows = rows;
  m_Divided.m_Cols = columns;
  m_Divided.m_Rows = rows;
}

void CTalkCgImageDivideSlider::SetRevealSettings(int thresholdStep, int distance, int steps, int groupSize) {
  m_Threshold = thresholdStep;
  m_Distance = distance;
  m_Steps = steps;
  m_GroupSize = groupSize;
  m_Sequencer.thresholdStep = thresholdStep;
  m_Sequencer.SetMaxValue(distance);
  m_Sequencer.SetSteps(steps);
  m_Sequencer.groupSize = groupSize;
}

void CTalkCgImageDivideSlider::Update() {
  if (m_bRunning) m_Sequencer.Update();
  UpdateInfoAnime();
}

// Builds the matrix for the undivided picture, with d as the slide along the axis. The move comes
// last, so neither the layer's scale nor its matrix alters the position or the slide; only the
// screen factor b does.
Matrix4x4 CTalkCgImageDivideSlider::_Whole(double d, float b, double px, double py) {
  if (CgImageDivideSliderIsZero(m_Matrix)) Base::Math::MatrixIdentity(m_Matrix);  // sixteen zeros stand for the identity
  Matrix4x4 w = Scale(b, b);
  Then(w, Move(-m_RotateCentreX, -m_RotateCentreY));
  Matrix4x4 scale;
  Then(w, Base::Math::MatrixScalingAtPoint(scale, m_ScaleX, m_ScaleY, 1.0f, static_cast<float>(m_ScaleCentreX * b),
                                           static_cast<float>(m_ScaleCentreY * b)));
  Then(w, m_Matrix);
  Then(w, m_Axis == Axis::kX ? Move((px + d) * b, py * b) : Move(px * b, (py + d) * b));
  return w;
}

void CTalkCgImageDivideSlider::Draw() {
  if (!IsLoaded()) return;
  const float b = static_cast<float>(config != nullptr ? config->GetScreenWidth() : kCgImageDivideSliderBaseWidth) / kCgImageDivideSliderBaseWidth;
  double px = m_X;
  double py = m_Y;
  if (_IsEffectsOn()) {
    px += m_ShakeX;
    py += m_ShakeY;
  }
  // A finished sequencer is tested first and holds the picture at the full distance, even when the
  // layer is not running; one not yet started sits at 0.
  if (m_Sequencer.IsFinished() || !m_bRunning) {
    const double d = m_Sequencer.IsFinished() ? m_Distance : 0.0;
    m_pTexture->DrawMatrixAt(_Whole(d, b, px, py), 0.0f, 0.0f, kOpaqueWhite);
    return;
  }
  const SIZE size = m_pTexture->GetSize();
  const double cellWidth = static_cast<double>(size.cx) / m_Columns;
  const double cellHeight = static_cast<double>(size.cy) / m_Rows;
  const Matrix4x4 screen = Scale(b, b);
  for (int row = 0; row < m_Rows; ++row) {
    for (int column = 0; column < m_Columns; ++column) {
      // Cells are numbered row by row: with 4 columns, row 1, column 2 is cell 6.
      const double v = m_Sequencer.GetCellValue(row * m_Columns + column);
      // On a 1920 wide screen b is 1.5: column 2 of 160 pixel cells, at px 100 with v 30, gives x
      // 450 and lands at 675.
      const double x = column * cellWidth + px + (m_Axis == Axis::kX ? v : 0.0);
      const double y = row * cellHeight + py + (m_Axis == Axis::kY ? v : 0.0);
      Matrix4x4 m = screen;
      Then(m, Move(x * b, y * b));
      m_Divided.DrawMatrix(m, 0.0f, 0.0f, kOpaqueWhite, column, row);
    }
  }
}

}  // namespace VaduZiriZOV4er::GameLibrary
