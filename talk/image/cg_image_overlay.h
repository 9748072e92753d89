// CTalkCgImageGlasses2: the overlay layer, a picture layer with the image layer's members and behaviour (the
// same code: load, states and motions, properties, wave and shake offset) but without depth. It puts nothing on
// the screen: Draw computes the image layer's placement and reads the picture's size, and DrawThumbnail draws
// nothing and answers false.
//
// CTalkCgImageBoobAnime: the body animation layer, an overlay that draws as the image layer does (without depth)
// and can animate one rectangle of its picture. Loaded with the animation on, it looks the picture up in the
// control file "sys_2\anime_control.txt" under a key made from the picture's name; after a delay of more than
// 500 ms numbered frame pictures replace one another in the rectangle at the line's rate (catching up by whole
// frames when frames were late, with the debug line "コマ落ち：%dコマ"), and after the last frame the picture is
// drawn whole again for good. The picture around the rectangle is drawn in four pieces and the frame picture in
// the rectangle at its own size.
//
// Names made from a picture's file name f (positions from 0): g = f with position 12 made "0", positions 20-22
// "000" and positions 6-10 "t"; the key is "#" + g from 6; the frame path is g's first 6 characters, 7 from
// position 8, "\" and g from 6; frame n is the frame path with positions 24-26 made "%03d" of n. A name shorter
// than 27 characters has no animation; frame counts above 999 are cut to 999 (three digits); a rate above 1000
// gives frames of 1 ms. A control file with a number outside int32 or a picture line cut short fails as an
// unreadable one does (the picture stays, without animation), with one log line naming the file.
//
// Game thread only (the manager's creator loads with the animation off; Load may run on its loader thread).
#pragma once

#include "graphics3d/texture/texture.h"
#include "talk/image/cg_image.h"

#include <cstdint>
#include <string>

namespace VaduZiriZOV4er::GameLibrary {

class CTalkCgImageGlasses2 : public CTalkCgImage {
 public:
  using CTalkCgImage::CTalkCgImage;

  void Draw() override;
  bool DrawThumbnail() override { return false; }
  int GetKind() override { return CG_TASK_GLASSES2; }
  void SetPosZ(int) override {}
  int GetPosZ() override { return 0; }
};

class CTalkCgImageBoobAnime : public CTalkCgImageGlasses2 {
 public:
  static constexpr const char* kControlFile = "sys_2\\anime_control.txt";
  static constexpr std::uint32_t kDelayMs = 500;
  static constexpr int kMaxFrames = 999;

  using CTalkCgImageGlasses2::CTalkCgImageGlasses2;
  ~CTalkCgImageBoobAnime() override;

  void Update() override;
  void Draw() override;
  bool DrawThumbnail() override { return CTalkCgImage::DrawThumbnail(); }

  // The picture (as the overlay loads it); with animate, its animation from the control file. False when the
  // picture cannot be loaded (unloaded) or, with animate, the control file cannot be read (the picture stays).
  bool Load(const std::string& fileName, bool animate);
  bool Load(const std::string& fileName) override { return Load(fileName, false); }
  void Unload() override;

  // The names made from a picture's file name; false (outputs untouched) for a name shorter than 27.
  static bool DeriveNames(const std::string& fileName, std::string* key, std::string* framePath);
  // The frame path with the frame number written into it.
  static std::string FramePicture(const std::string& framePath, int frame);

  // -- views for tests
  bool IsDelaying() const { return m_bDelaying; }
  bool IsAnimating() const { return m_bAnimating; }
  int GetFrameIndex() const { return m_FrameIndex; }
  int GetFrameCount() const { return m_FrameCount; }
  int GetFrameTime() const { return m_FrameTime; }

 private:
  // Reads the picture's line of the control file; false when the file cannot be read.
  bool _ReadControl(const std::string& key, bool* found, std::int32_t values[6]);
  bool _LoadFrame(int frame);

  bool m_bDelaying = false;
  bool m_bAnimating = false;
  float m_Left = 0.0f;
  float m_Top = 0.0f;
  float m_Right = 0.0f;
  float m_Bottom = 0.0f;
  std::int32_t m_FrameCount = 0;
  std::int32_t m_FrameTime = 0;
  std::int32_t m_FrameIndex = 0;
  std::uint32_t m_StartTime = 0;
  std::string m_FramePath;
  Base::Graphics::Graphics3D::CTextureMulti m_Frame;
};

}  // namespace VaduZiriZOV4er::GameLibrary
