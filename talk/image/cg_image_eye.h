// CTalkCgImageEye: a character picture whose eyes blink and look around by themselves. A base image is drawn,
// and over it, at a fixed offset, one cell of an eye sheet (a grid of eye pictures). After an idle time drawn at
// random the layer picks one of its eye animations at random (one generator for all eye layers), steps through
// its cells, keeps showing the last cell and waits again.
//
// Everything comes from an eye animation text ("#eye_anime_sc" on its first line), read with the script reader;
// each key matches when a line's first field begins with it:
//   #base file                 the base image (texture pool)
//   #eye file cols rows x y    the eye sheet, its grid and where its cells are drawn over the base
//   #blank min max             the idle time in frames, min + Random(max - min)
//   #anime                     an animation: "col row frames" lines up to a line beginning "##" or the end
// The last "#base", "#eye" and "#blank" lines count; a load needs both images. Bad input is refused or evened
// out: a number beyond int32, or an "#eye" or "#base" line without its file, fails the load with one log line
// naming the file; a line cut short reads its missing numbers as 0 and the rest of the text stays, with one log
// line naming the file and the line; grids below one column or row count as 1; an animation without frames is
// dropped; an idle max below the min waits exactly the min; a cell outside the grid draws nothing. A text that is
// missing or refused by its reader is named with the reason. Each of these lines is said once in a run, however
// often the layer is made.
//
// The layer follows none of the screen-width scaling of the image layers: positions, pivots and the eye offset
// are in screen pixels. The first cell of an animation stays one frame longer than its count (the counter starts
// at 0 and at 1 after each cell change), and the next animation starts max(W - 1, 1) updates after the last
// ended for an idle time of W.
//
// Load may run on the picture manager's loader thread before the layer is placed; everything else runs on the
// game thread. The layer takes no lock (the shared generator is used from Update only, on the game thread).
#pragma once

#include "gamebase/texture/divide_texture.h"
#include "talk/image/cg_image.h"

#include <cstdint>
#include <string>
#include <vector>

namespace VaduZiriZOV4er::GameLibrary {

struct EyeFrame {
  std::int32_t column = 0;
  std::int32_t row = 0;
  std::int32_t frames = 0;  // how long the cell stays
};

// The image layer's properties (position, scale, rotation, matrix, bright, blur, draw mode, shake offset) with
// their setters and getters; depth, wave, motions and show state are left out.
class CTalkCgImageEye : public CTalkCgImage {
 public:
  explicit CTalkCgImageEye(GameBase::CTexturePool* pool = nullptr) : CTalkCgImage(pool) {}
  ~CTalkCgImageEye() override;

  void Update() override;
  void Draw() override;
  bool DrawThumbnail() override {
    Draw();
    return true;
  }

  int GetKind() override { return CG_TASK_EYE; }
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
  // The base image's size while loaded.
  void GetSize(int* width, int* height) override;

  // No blank picture of its own.
  bool Create(int, int) override { return false; }
  // Unload, then read the eye animation text; false (unloaded) when it cannot be read or lacks an image.
  bool Load(const std::string& fileName) override;
  // Gives both images back and forgets the animations; the layer's properties stay.
  void Unload() override;
  // At least one animation is held.
  bool IsLoaded() override { return !m_Animations.empty(); }

  // -- views for tests
  int GetCurrentAnimation() const { return m_CurrentAnimation; }
  int GetCurrentFrame() const { return m_CurrentFrame; }
  // The cell drawn now: the playing one, else the last cell of the last animation.
  const EyeFrame& GetShownCell() const;
  std::size_t GetAnimationCount() const { return m_Animations.size(); }
  int GetColumns() const { return m_Columns; }
  int GetRows() const { return m_Rows; }
  int GetIdleMin() const { return m_IdleMin; }
  int GetIdleMax() const { return m_IdleMax; }

 private:
  bool _Read(const std::string& fileName);
  // The placement of the picture's pixels with the position moved by (dx, dy).
  Matrix4x4 _Placement(int dx, int dy) const;
  std::int32_t _NextWait() const;

  Base::Graphics::Graphics3D::ITexture* m_pBase = nullptr;
  Base::Graphics::Graphics3D::ITexture* m_pEyeSheet = nullptr;
  GameBase::CDivideTexture m_Eye;
  std::int32_t m_Columns = 0;
  std::int32_t m_Rows = 0;
  std::int32_t m_EyeX = 0;
  std::int32_t m_EyeY = 0;
  std::int32_t m_IdleMin = 0;
  std::int32_t m_IdleMax = 0;
  std::vector<std::vector<EyeFrame>> m_Animations;
  std::int32_t m_CurrentAnimation = -1;
  std::int32_t m_CurrentFrame = -1;
  std::int32_t m_Counter = 0;
  std::int32_t m_Wait = 0;
  std::int32_t m_LastAnimation = 0;
  std::int32_t m_LastFrame = 0;
};

}  // namespace VaduZiriZOV4er::GameLibrary
