// The divide sliders: a picture layer that takes itself apart. The picture is cut into a grid of cells; while the
// slider runs, the cells slide away one after another in the random order of a grid reveal sequencer, each
// along the slider's axis with an eased motion, until the whole picture stands moved by the distance.
// CTalkCgImageDivideSliderX slides to the right, CTalkCgImageDivideSliderY downwards; both are this one class
// with the axis as a parameter. The picture, its place and its properties are those of the image layer (the
// same pool texture, position, scale, rotation, matrix, bright, blur, draw mode and shake offset).
//
// Drawing: nothing while nothing is loaded; a finished reveal draws the whole picture moved by the distance
// (running or not); a stopped one draws it whole and unmoved; a running one draws every cell at its place plus
// its sequencer value along the axis. Positions are in the 1280-wide layout, scaled to the configured screen
// width; the shake offset is added while the screen-effects setting is on. Scale (about its pivot) and the
// layer's matrix apply to the whole picture only, never to the moving cells; rotation is not drawn (its pivot
// still moves the whole picture back by itself). Bright, blur and draw mode are kept but the slider always draws
// opaque. A slider has no depth, wave, appear or disappear state (those operations do nothing), draws nothing
// into save thumbnails and is not rebuilt from a saved state.
//
// A grid needs at least one column and one row: Create refuses any other (one log line) and set division
// ignores it. Sums of a position and a script's distance are made in floating point, so extreme values never
// overflow.
//
// Game thread only; no lock.
#pragma once

#include "gamebase/texture/divide_texture.h"
#include "talk/image/cg_image.h"
#include "talk/image/grid_reveal_sequencer.h"

#include <cstdint>
#include <string>

namespace VaduZiriZOV4er::GameLibrary {

class CTalkCgImageDivideSlider : public CTalkCgImage {
 public:
  enum class Axis { kX, kY };

  CTalkCgImageDivideSlider(Axis axis, GameBase::CTexturePool* pool);

  void Update() override;
  void Draw() override;

  int GetKind() override { return m_Axis == Axis::kX ? CG_TASK_DIVIDE_SLIDER_X : CG_TASK_DIVIDE_SLIDER_Y; }
  void SetPosZ(int) override {}
  int GetPosZ() override { return 0; }
  void SetWave(bool) override {}
  void SetWaveSpeed(int) override {}
  void SetWaveFrequency(int) override {}
  void SetWaveAmplitude(int) override {}
  bool IsWave() override { return false; }
  int GetWaveSpeed() override { return 0; }
  int GetWaveFrequency() override { return 0; }
  int GetWaveAmplitude() override { return 0; }
  void SetInMotion(int, int) override {}
  void SetOutMotion(int, int) override {}
  void BeginShow() override {}
  void Show() override {}
  void BeginHide() override {}
  void Hide() override {}
  bool DrawThumbnail() override { return true; }

  // Unload, then the picture of the pool in a grid of columns x rows with the reveal's settings; false
  // (unloaded) for a grid of fewer than one column or row, or a picture the pool cannot load.
  bool Create(const std::string& file, int columns, int rows, int thresholdStep, int distance, int steps,
              int groupSize);
  void Unload() override;

  // A new grid for the loaded picture (the reveal rebuilt in a new order, its settings at their defaults);
  // ignored without a picture or for fewer than one column or row.
  void SetDivision(int columns, int rows);
  // The reveal's settings after a new grid: threshold step, distance (the sequencer's maximum), steps, group.
  void SetRevealSettings(int thresholdStep, int distance, int steps, int groupSize);
  void SetRunning(bool running) { m_bRunning = running; }
  bool IsRunning() const { return m_bRunning; }
  bool IsRevealFinished() { return m_Sequencer.IsFinished(); }
  CGridRevealSequencer& GetSequencer() { return m_Sequencer; }

 private:
  // The whole picture's transform in screen pixels, moved by d along the axis.
  Matrix4x4 _Whole(double d, float b, double px, double py);

  const Axis m_Axis;
  GameBase::CDivideTexture m_Divided;
  CGridRevealSequencer m_Sequencer;
  bool m_bRunning = false;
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
