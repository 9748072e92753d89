// CTalkCgImageAnime: a looping frame animation cut from one picture, a horizontal strip of frames of equal width
// (strip width / frame count, the columns left over unused). Each frame is an image layer of its own holding a
// copy of its cell; the animation forwards the layer properties and the show and hide commands to every frame,
// reads them back from the first, and draws the current frame.
//
// Speed: 0 counts as 1. At 1 the frame changes every update; at -k every k updates (the frame counter runs from
// 0 to 255 in k steps); above 1 the animation moves on by speed frames an update (taken modulo the frame count,
// so a script's huge speed costs nothing). With the cross-fade on and a speed of at most 1 the new frame fades in
// over the previous one with the counter's value as its alpha (0 on the update the frame changed): the picture
// behind the current frame is copied from the render target into a render texture of the device's pool, the
// frame is drawn into it, the previous frame is drawn as usual and the texture laid over it (an opaque current
// frame drawn texel for pixel is laid over straight from its own texture: the same pixels without the copy and
// the extra pass). The copy is clipped to the render target, so a frame partly off-screen or wider than the
// screen copies only what exists. The texture goes back to the pool every frame; a pool that cannot give it (its
// one line) leaves the frame drawn plainly, without the fade. With the screen effects off only the first frame
// is drawn.
//
// The frames' textures are their own and are filled from the strip again after a device reset. A save
// thumbnail draws cell 0 of the strip's small copy ("obj\small\" + the file name) in the layer's size.
//
// Built on the game thread or on the picture manager's loader thread before it is placed; then game thread
// only. No lock.
#pragma once

#include "base/math/counter.h"
#include "talk/image/cg_image.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace VaduZiriZOV4er::GameBase {
class CDivideTexture;
}

namespace VaduZiriZOV4er::GameLibrary {

// Draws the cell through the matrix at (0, 0) in the blend group of the draw mode (0 alpha blend, 1 additive,
// 2 subtractive); other modes draw nothing.
void DrawCellInMode(const GameBase::CDivideTexture& cells, int mode, const Base::Math::Matrix4x4& matrix,
                    std::uint32_t colour, int column, int row);

class CTalkCgImageAnime : public ITalkCgImageTaskBase {
 public:
  // One frame: an image layer whose own texture holds its cell. The scripted animation and the text layer
  // keep their place and properties in one too.
  class CFrame : public CTalkCgImage {
   public:
    Base::Graphics::Graphics3D::ITexture* GetTexture() { return m_pTexture; }
    // The image layer's transform without the screen scale, its position moved by the offset (its own shake
    // offset is not used).
    Matrix4x4 UnscaledWorld(double offsetX, double offsetY);
    // Whether the texture's used part is fully opaque (set when the frame is filled from the strip).
    bool IsOpaque() const { return m_bOpaque; }
    void SetOpaque(bool opaque) { m_bOpaque = opaque; }
    // Whether Draw puts the texture's texels unchanged on the pixels of the rectangle at (x, y): the frame shown
    // still (no motion, blur or wave), opaque, at full brightness in the alpha blend mode, and its whole
    // transform the whole-pixel translation to (x, y) on a screen of the base width.
    bool DrawsTexelsAt(int x, int y);

   private:
    bool m_bOpaque = false;
  };

  CTalkCgImageAnime() = default;
  ~CTalkCgImageAnime() override;

  // The strip of the file cut into frameCount frames (0 counts as 1); false when the strip cannot be loaded.
  bool Create(const std::string& fileName, int frameCount, bool crossFade);
  void Unload();
  bool IsLoaded() const { return !m_Frames.empty(); }
  // 0 is stored as 1.
  void SetFrameSpeed(int speed);
  // Off: every cross-fade goes through the render texture (to compare the direct fade's pixels with it).
  void SetDirectFade(bool on) { m_bDirectFade = on; }

  void Update() override;
  void Draw() override;
  void OnResetDevice() override;
  bool DrawThumbnail() override;

  int GetKind() override { return CG_TASK_ANIME; }
  void SetPos(int x, int y) override;
  void SetScale(float sx, float sy, int cx, int cy) override;
  void SetRotate(int angle, int cx, int cy) override;
  void SetMatrix(const Matrix4x4& matrix) override;
  void SetBright(int value) override;
  void SetBlur(int value) override;
  void SetDrawMode(int mode) override;
  void SetInMotion(int kind, int time) override;
  void SetOutMotion(int kind, int time) override;
  void BeginShow() override;
  void Show() override;
  void BeginHide() override;
  void Hide() override;
  void GetPos(int* x, int* y) override;
  void GetScale(float* sx, float* sy, int* cx, int* cy) override;
  void GetRotate(int* angle, int* cx, int* cy) override;
  void GetMatrix(Matrix4x4* matrix) override;
  int GetBright() override;
  int GetBlur() override;
  int GetDrawMode() override;
  void GetSize(int* width, int* height) override;
  void SetShakeOffset(int x, int y) override;
  void GetShakeOffset(int* x, int* y) override;

  int GetFrameCount() const { return m_FrameCount; }
  int GetCurrentFrame() const { return m_Current; }
  int GetFrameSpeed() const { return m_Speed; }
  // The frame counter's value: the alpha of the new frame in the cross-fade.
  int GetFadeValue() { return m_Counter.GetValue(); }
  const std::string& GetFileName() const { return m_FileName; }
  CFrame* GetFrame(int index) { return m_Frames[static_cast<std::size_t>(index)].get(); }

 private:
  // Each frame's texture cleared and given its cell of the strip.
  void _FillFrames(Base::Graphics::Graphics3D::ITexture* strip);
  template <class Fn>
  void _ForEach(Fn fn);
  // Draws the previous frame and the current one fading in through a pooled render texture; false when the
  // pool or the device could not give what it needs (nothing drawn). A current frame whose draw puts its texels
  // unchanged on the screen is laid over the previous one straight from its texture: the render texture would
  // hold exactly those texels, so the pixels are the same without the copy and the extra pass.
  bool _DrawCrossFade();

  std::vector<std::unique_ptr<CFrame>> m_Frames;
  std::string m_FileName;
  std::int32_t m_FrameCount = 0;
  std::int32_t m_Speed = 0;
  bool m_bCrossFade = false;
  std::int32_t m_ShakeX = 0;
  std::int32_t m_ShakeY = 0;
  std::int32_t m_Current = 0;
  bool m_bDirectFade = true;
  Base::Math::CLinearCounter m_Counter;

};

}  // namespace VaduZiriZOV4er::GameLibrary
