// The divide sliders: a picture layer that takes itself apart. The picture is cut into a grid of cells; while the
// slider runs, the cells slide away one after another in the random order of a grid reveal sequencer, each
// along the slider's axis with an eased motion, until the whole picture stands moved by the distance.
// CTalkCgImageDivideSliderX slides to the right, CTalkCgImageDivideSliderY downwards; both are this one class
// with the axis as a parameter.
//
// Drawing: nothing while nothing is loaded; a finished reveal draws the whole picture moved by the distance
// (running or not); a stopped one draws it whole and unmoved; a running one draws every cell at its place plus
// its sequencer value along the axis. Positions are in the 1280-wide layout, scaled to the configured screen
// width; the shake offset is added while the screen-effects setting is on. Scale (about its pivot) and the
// layer's matrix apply to the whole picture only, never to the moving cells; rotation is not drawn (its pivot
// still moves the whole picture back by itself). Bright, blur and draw mode are kept but the slider always draws
// opaque. A slider has no appear or disappear state, draws nothing into save thumbnails and is not rebuilt from
// a saved state.
//
// A grid needs at least one column and one row: Create refuses any other (one log line) and set division
// ignores it. Sums of a position and a script's distance are made in 64 bits, so extreme values never overflow.
//
// Game thread only; no lock.
#pragma once

#include "gamebase/texture/divide_texture.h"
#include "talk/image/cg_image_task_base.h"
#include "talk/image/grid_reveal_sequencer.h"

#include <cstdint>
#include <string>

namespace VaduZiriZOV4er::GameBase {
class CTexturePool;
}

namespace VaduZiriZOV4er::GameLibrary {

class CTalkCgImageDivideSlider : public ITalkCgImageTaskBase {
 public:
  enum class Axis { kX, kY };

  CTalkCgImageDivideSlider(Axis axis, GameBase::CTexturePool* pool);
  ~CTalkCgImageDivideSlider() override;

  void Update() override;
  void Draw() override;

  int GetKind() override { return m_Axis == Axis::kX ? CG_TASK_DIVIDE_SLIDER_X : CG_TASK_DIVIDE_SLIDER_Y; }
  void SetPos(int x, int y) override;
  void SetScale(float sx, float sy, int cx, int cy) override;
  void SetRotate(int angle, int cx, int cy) override;
  void SetMatrix(const Matrix4x4& matrix) override { m_Matrix = matrix; }
  void SetBright(int value) override;
  void SetBlur(int value) override;
  void SetDrawMode(int mode) override { m_DrawMode = mode; }
  void GetPos(int* x, int* y) override;
  void GetScale(float* sx, float* sy, int* cx, int* cy) override;
  void GetRotate(int* angle, int* cx, int* cy) override;
  void GetMatrix(Matrix4x4* matrix) override;
  int GetBright() override { return m_Bright; }
  int GetBlur() override { return m_Blur; }
  int GetDrawMode() override { return m_DrawMode; }
  void GetSize(int* width, int* height) override;
  void SetShakeOffset(int x, int y) override;
  void GetShakeOffset(int* x, int* y) override;
  bool DrawThumbnail() override { return true; }

  // Unload, then the picture of the pool in a grid of columns x rows with the reveal's settings; false
  // (unloaded) for a grid of fewer than one column or row, or a picture the pool cannot load.
  bool Create(const std::string& file, int columns, int rows, int thresholdStep, int distance, int steps,
              int groupSize);
  void Unload();
  bool IsLoaded();

  // A new grid for the loaded picture (the reveal rebuilt in a new order, its settings at their defaults);
  // ignored without a picture or for fewer than one column or row.
  void SetDivision(int columns, int rows);
  // The reveal's settings after a new grid: threshold step, distance (the sequencer's maximum), steps, group.
  void SetRevealSettings(int thresholdStep, int distance, int steps, int groupSize);
  void SetRunning(bool running) { m_bRunning = running; }
  bool IsRunning() const { return m_bRunning; }
  bool IsRevealFinished() { return m_Sequencer.IsFinished(); }
  Axis GetAxis() const { return m_Axis; }
  int GetDistance() const { return m_Distance; }
  CGridRevealSequencer& GetSequencer() { return m_Sequencer; }

 private:
  bool _IsEffectsOn() const;
  // The whole picture's transform in screen pixels, moved by d along the axis.
  Matrix4x4 _Whole(double d, float b, double px, double py);

  const Axis m_Axis;
  GameBase::CTexturePool* m_pPool;
  Base::Graphics::Graphics3D::ITexture* m_pTexture = nullptr;
  GameBase::CDivideTexture m_Divided;
  CGridRevealSequencer m_Sequencer;
  std::string m_FileName;
  bool m_bRunning = false;
  std::int32_t m_X = 0;
  std::int32_t m_Y = 0;
  std::int32_t m_ShakeX = 0;
  std::int32_t m_ShakeY = 0;
  float m_ScaleX = 1.0f;
  float m_ScaleY = 1.0f;
  std::int32_t m_ScaleCentreX = 0;
  std::int32_t m_ScaleCentreY = 0;
  std::int32_t m_Angle = 0;
  std::int32_t m_RotateCentreX = 0;
  std::int32_t m_RotateCentreY = 0;
  Matrix4x4 m_Matrix;
  std::int32_t m_Bright = 255;
  std::int32_t m_Blur = 0;
  std::int32_t m_DrawMode = 0;
  std::int32_t m_Columns = 0;
  std::int32_t m_Rows = 0;
  std::int32_t m_Threshold = 0;
  std::int32_t m_Distance = 0;
  std::int32_t m_Steps = 0;
  std::int32_t m_GroupSize = 0;
};

class CTalkCgImageDivideSliderX final : public CTalkCgImageDivideSlider {
 public:
  explicit CTalkCgImageDivideSliderX(GameBase::CTexturePool* pool = nullptr) : CTalkCgImageDivideSlider(Axis::kX, pool) {}
};

class CTalkCgImageDivideSliderY final : public CTalkCgImageDivideSlider {
 public:
  explicit CTalkCgImageDivideSliderY(GameBase::CTexturePool* pool = nullptr) : CTalkCgImageDivideSlider(Axis::kY, pool) {}
};

}  // namespace VaduZiriZOV4er::GameLibrary
