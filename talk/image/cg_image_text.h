// CTalkCgImageText: one rendered string as a picture layer. The string is rendered once (face, size, colours
// and drawing style) into a picture of its own size, which an embedded image layer then shows: from there on the
// layer behaves as an image layer (every property, wave, shake, appear and disappear motion, show and hide is
// the image's). Motion tracks stay on the text layer itself and are not played frame by frame: they take effect
// only when a play is finished. After a device reset the kept string is rendered again into the same picture.
//
// Faces: 0 "ＭＳ ゴシック", 1 "ＭＳ Ｐゴシック", 2 "ＭＳ 明朝", 3 "ＭＳ Ｐ明朝" (drawn with the IPA faces that stand
// for them); any other index keeps face 0. A font width of 0 is the face's own width for the height.
//
// Game thread only; no lock.
#pragma once

#include "talk/image/cg_image_anime.h"

#include <cstdint>
#include <string>

namespace VaduZiriZOV4er::GameLibrary {

class CTalkCgImageText : public ITalkCgImageTaskBase {
 public:
  // The rendering of a string.
  struct Style {
    std::uint32_t textColour = 0xFFFFFFFFu;
    std::uint32_t edgeColour = 0xFF000000u;
    std::int32_t drawStyle = 0;
    std::int32_t face = 0;
    std::int32_t fontWidth = 0;
    std::int32_t fontHeight = 0;
  };

  CTalkCgImageText() = default;
  ~CTalkCgImageText() override;

  // Renders the text; false (nothing loaded) when it cannot be rendered or its picture cannot be made.
  bool Create(const std::string& text, std::uint32_t textColour, std::uint32_t edgeColour, int drawStyle, int face,
              int fontWidth, int fontHeight);
  void Unload() { m_Image.Unload(); }
  bool IsLoaded() { return m_Image.IsLoaded(); }

  void Update() override { m_Image.Update(); }
  void Draw() override { m_Image.Draw(); }
  void Suspend() override { m_Image.Suspend(); }
  void Resume() override { m_Image.Resume(); }
  void OnResetDevice() override;
  bool DrawThumbnail() override { return m_Image.DrawThumbnail(); }

  int GetKind() override { return CG_TASK_TEXT; }
  void SetPos(int x, int y) override { m_Image.SetPos(x, y); }
  void SetPosZ(int z) override { m_Image.SetPosZ(z); }
  void SetScale(float sx, float sy, int cx, int cy) override { m_Image.SetScale(sx, sy, cx, cy); }
  void SetRotate(int angle, int cx, int cy) override { m_Image.SetRotate(angle, cx, cy); }
  void SetMatrix(const Matrix4x4& matrix) override { m_Image.SetMatrix(matrix); }
  void SetBright(int value) override { m_Image.SetBright(value); }
  void SetBlur(int value) override { m_Image.SetBlur(value); }
  void SetDrawMode(int mode) override { m_Image.SetDrawMode(mode); }
  void GetPos(int* x, int* y) override { m_Image.GetPos(x, y); }
  int GetPosZ() override { return m_Image.GetPosZ(); }
  void GetScale(float* sx, float* sy, int* cx, int* cy) override { m_Image.GetScale(sx, sy, cx, cy); }
  void GetRotate(int* angle, int* cx, int* cy) override { m_Image.GetRotate(angle, cx, cy); }
  void GetMatrix(Matrix4x4* matrix) override { m_Image.GetMatrix(matrix); }
  int GetBright() override { return m_Image.GetBright(); }
  int GetBlur() override { return m_Image.GetBlur(); }
  int GetDrawMode() override { return m_Image.GetDrawMode(); }
  void GetSize(int* width, int* height) override { m_Image.GetSize(width, height); }
  void SetWave(bool on) override { m_Image.SetWave(on); }
  void SetWaveSpeed(int value) override { m_Image.SetWaveSpeed(value); }
  void SetWaveFrequency(int value) override { m_Image.SetWaveFrequency(value); }
  void SetWaveAmplitude(int value) override { m_Image.SetWaveAmplitude(value); }
  bool IsWave() override { return m_Image.IsWave(); }
  int GetWaveSpeed() override { return m_Image.GetWaveSpeed(); }
  int GetWaveFrequency() override { return m_Image.GetWaveFrequency(); }
  int GetWaveAmplitude() override { return m_Image.GetWaveAmplitude(); }
  void SetShakeOffset(int x, int y) override { m_Image.SetShakeOffset(x, y); }
  void GetShakeOffset(int* x, int* y) override { m_Image.GetShakeOffset(x, y); }
  void SetInMotion(int kind, int time) override { m_Image.SetInMotion(kind, time); }
  void SetOutMotion(int kind, int time) override { m_Image.SetOutMotion(kind, time); }
  void BeginShow() override { m_Image.BeginShow(); }
  void Show() override { m_Image.Show(); }
  void BeginHide() override { m_Image.BeginHide(); }
  void Hide() override { m_Image.Hide(); }

  const std::string& GetText() const { return m_Text; }
  const Style& GetStyle() const { return m_Style; }
  CTalkCgImageAnime::CFrame& GetImage() { return m_Image; }

 private:
  // Renders the kept text with the kept style into the image's picture (made first when make is set).
  bool _Render(bool make);

  CTalkCgImageAnime::CFrame m_Image;
  std::string m_Text;
  Style m_Style;
};

}  // namespace VaduZiriZOV4er::GameLibrary
