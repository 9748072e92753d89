// CTalkCgImageAnime2: an animation played from an animation text, for effects whose frames differ in size,
// place or transparency. The text names source pictures, each cut into a grid of cells, and lists the frames
// in play order, each one cell of one picture with an offset, an alpha and a duration:
//
//   #anime_text                       the first line, else the text is refused
//   #init  <picture> <columns> <rows> a picture (counted from 0 in file order); a count below 1 counts as 1
//   #frame <picture> <column> <row> <x> <y> <alpha> <duration>
//
// Fields are split at blanks, tabs and commas, "//" starts a comment, other lines are ignored. A text that is
// missing, refused by the script reader or without its first line is named in one log line with the reason, once
// in a run. A picture that
// cannot be loaded stays in the list empty; a frame naming a missing picture or a cell outside its grid draws
// nothing; an alpha outside 0-255 is clamped.
//
// Play: each update adds speed / 1000 time units; a frame whose duration is reached gives way to the next, the
// time left over carrying on, and one update passes at most one round of the frames (so a looping text of zero
// or negative durations cannot hold an update). A looping play starts again at its first frame; any other
// stops on its last and unloads itself (nothing is drawn afterwards).
//
// Drawing: the cell at the layer's position plus the frame's offset (plus the shake offset while the screen
// effects are on), through the layer's rotation, scale and matrix, not scaled to the screen width but by the
// size class (settings 0: 1, 1: 0.8, 2: 0.625, others draw nothing), with the frame's alpha; the layer's bright
// plays no part. The layer has no appear or disappear states and draws while it is loaded. No animation exists
// while the screen effects are off (Create fails). Where the device reports 40 MiB of texture memory or less, a
// text whose pictures need 3 MiB or more is refused.
//
// Built on the game thread or on the picture manager's loader thread before it is placed; then game thread
// only. No lock.
#pragma once

#include "talk/image/cg_image_anime.h"
#include "graphics3d/texture/texture.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace VaduZiriZOV4er::GameLibrary {

class CTalkCgImageAnime2 : public ITalkCgImageTaskBase {
 public:
  static constexpr const char* kHeader = "#anime_text";
  // At or below this much texture memory the pictures of a text are measured first ...
  static constexpr std::uint64_t kSmallTextureMemory = 0x2800000;
  // ... and a text needing this many bytes or more is refused.
  static constexpr std::uint64_t kSmallMemoryLimit = 0x300000;

  struct Image {
    std::unique_ptr<Base::Graphics::Graphics3D::CTextureMulti> texture;
    std::int32_t columns = 1;
    std::int32_t rows = 1;
  };
  struct Frame {
    std::int32_t image = 0;
    std::int32_t column = 0;
    std::int32_t row = 0;
    std::int32_t x = 0;
    std::int32_t y = 0;
    std::int32_t alpha = 0;
    std::int32_t duration = 0;
  };

  CTalkCgImageAnime2();
  ~CTalkCgImageAnime2() override;

  // Reads the text with the effects setting of config and the device's texture memory; false for a text that
  // cannot be read, is not an animation text or is refused (see above).
  bool Create(const std::string& fileName, int speed, bool loop);
  // The same with the effects switch and the texture memory given (the loader's copies of them).
  bool Create(const std::string& fileName, int speed, bool loop, bool effectsOn, std::uint64_t textureMemory);
  void Unload();
  bool IsLoaded() const { return !m_Frames.empty(); }
  void SetSpeed(int speed) { m_Speed = static_cast<float>(speed) / 1000.0f; }
  bool IsLoop() const { return m_bLoop; }

  void Update() override;
  void Draw() override;

  int GetKind() override { return CG_TASK_ANIME2; }
  void SetPos(int x, int y) override { m_Place.SetPos(x, y); }
  void SetScale(float sx, float sy, int cx, int cy) override { m_Place.SetScale(sx, sy, cx, cy); }
  void SetRotate(int angle, int cx, int cy) override { m_Place.SetRotate(angle, cx, cy); }
  void SetMatrix(const Matrix4x4& matrix) override { m_Place.SetMatrix(matrix); }
  void SetBright(int value) override { m_Place.SetBright(value); }
  void SetBlur(int value) override { m_Place.SetBlur(value); }
  void SetDrawMode(int mode) override { m_Place.SetDrawMode(mode); }
  void GetPos(int* x, int* y) override { m_Place.GetPos(x, y); }
  void GetScale(float* sx, float* sy, int* cx, int* cy) override { m_Place.GetScale(sx, sy, cx, cy); }
  void GetRotate(int* angle, int* cx, int* cy) override { m_Place.GetRotate(angle, cx, cy); }
  void GetMatrix(Matrix4x4* matrix) override { m_Place.GetMatrix(matrix); }
  int GetBright() override { return m_Place.GetBright(); }
  int GetBlur() override { return m_Place.GetBlur(); }
  int GetDrawMode() override { return m_Place.GetDrawMode(); }
  void GetSize(int* width, int* height) override;
  void SetShakeOffset(int x, int y) override { m_Place.SetShakeOffset(x, y); }
  void GetShakeOffset(int* x, int* y) override { m_Place.GetShakeOffset(x, y); }

  int GetCurrentFrame() const { return m_Current; }
  bool IsPlaying() const { return m_bPlaying; }
  float GetTime() const { return m_Time; }
  const std::vector<Image>& GetImages() const { return m_Images; }
  const std::vector<Frame>& GetFrames() const { return m_Frames; }
  const std::string& GetFileName() const { return m_FileName; }

 private:
  // The cell of the current frame, or null with nothing to draw.
  const Frame* _DrawableFrame() const;

  CTalkCgImageAnime::CFrame m_Place;  // position, scale, rotation, matrix, bright, blur, mode, shake
  std::string m_FileName;
  std::vector<Image> m_Images;
  std::vector<Frame> m_Frames;
  float m_Speed = 0.0f;
  bool m_bPlaying = false;
  bool m_bLoop = false;
  float m_Time = 0.0f;
  std::int32_t m_Current = 0;
};

}  // namespace VaduZiriZOV4er::GameLibrary
