// The bitmap fade: the old picture leaves the new one pixel by pixel in the order of the grey rule picture held by
// the rule cache (bitmap_fade_rule.h). A pixel stays opaque until the sweeping threshold reaches its rule value,
// then fades out over a band of grey levels as wide as the softness; dark rule pixels go first.
//
// Each frame takes one of three paths:
//  - the pixel-shader path (softness 255, two stages, pixel shader 1.2, an old picture of one texture, and a rule
//    texture holding the current rule): one full-resolution pass whose alpha is 1 - saturate(2p - rule);
//  - the CPU mask path (the other cases with a rule): a half-resolution alpha mask written on the CPU through a
//    256-entry table and drawn with two texture stages;
//  - the plain fade (one stage, an old picture in several tiles, or no rule held): the whole old picture with
//    alpha 255 - p / 4.
#pragma once

#include "graphics3d/device/shader.h"
#include "transitions/trans3d/trans3d_base.h"

#include <cstdint>

namespace VaduZiriZOV4er::Base::Graphics::Graphics3D {

// The shader pair of the bitmap fade: a vs.1.0 program passing the position and one coordinate set to both
// stages, and a ps.1.0 program giving the old picture's colour with alpha 1 - saturate(2 c0.a - rule alpha).
class Shader {
 public:
  Shader();
  virtual ~Shader();
  Shader(const Shader&) = delete;
  Shader& operator=(const Shader&) = delete;

  // Stream 0: v0 three floats (position), v1 two floats (texture coordinate).
  static const DWORD kDeclaration[4];
  static const char kVertexText[];
  static const char kPixelText[];

  CD3DVertexShader m_VertexShader;
  CD3DPixelShader m_PixelShader;
};

// The vertex of the CPU mask path: pre-transformed, with the diffuse colour and two coordinate sets (the mask's
// and the old picture's).
struct ScreenTex2Vertex {
  static constexpr DWORD kFVF = D3DFVF_XYZRHW | D3DFVF_DIFFUSE | D3DFVF_TEX2;
  float x = 0.0f, y = 0.0f, z = 0.0f, rhw = 0.0f;
  std::uint32_t diffuse = 0;
  float tu0 = 0.0f, tv0 = 0.0f, tu1 = 0.0f, tv1 = 0.0f;
};
static_assert(sizeof(ScreenTex2Vertex) == 36);

class CTrans3DBitmapFade : public ITrans3DBase {
 public:
  int GetDrawType() override { return Trans3DDraw_Old; }
  // False for a null device or picture, or a device without its capability record. Below progress 1 the old
  // picture unchanged, from 1023 on nothing (true).
  bool DrawOld(CD3DDevice* device, ITexture* oldPicture, int progress) override;

 private:
  bool _DrawShader(CD3DDevice* device, ITexture* oldPicture, int progress);
  bool _DrawMask(CD3DDevice* device, ITexture* oldPicture, int progress);

  Shader m_Shader;
};

}  // namespace VaduZiriZOV4er::Base::Graphics::Graphics3D
