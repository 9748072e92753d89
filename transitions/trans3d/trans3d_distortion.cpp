#include "transitions/trans3d/trans3d_distortion.h"

#include "graphics3d/device/d3d_device.h"
#include "graphics3d/device/device_caps.h"
#include "graphics3d/texture/texture.h"
#include "transitions/dissolve/dissolve.h"
#include "transitions/trans3d/trans3d_bit.h"

#include <cstring>

namespace VaduZiriZOV4er::Base::Graphics::Graphics3D {

namespace {

// What differs between the row and the column tear.
template <Trans3DDistortionAxis Axis>
struct DistortionTraits;
template <>
struct DistortionTraits<Trans3DDistortionAxis::kRows> {
  static constexpr int kMaxAmplitude = 127;
  static constexpr NoiseRamp kRamp = NoiseRamp::kUpToAmplitude;
  static constexpr NoiseChannel kChannel = NoiseChannel::kRed;
  static constexpr Trans3DDissolveFn kSmear = &Graphics2D::DissolveZyamiZyami1;
};
template <>
struct DistortionTraits<Trans3DDistortionAxis::kColumns> {
  static constexpr int kMaxAmplitude = 100;
  static constexpr NoiseRamp kRamp = NoiseRamp::kUpperHalf;
  static constexpr NoiseChannel kChannel = NoiseChannel::kGreen;
  static constexpr Trans3DDissolveFn kSmear = &Graphics2D::DissolveZyamiZyami2;
};

// The vertex of the shader pass: clip-space position and two coordinate sets, the picture's and the noise's.
struct ClipTex2Vertex {
  float x, y, z, u0, v0, u1, v1;
};
static_assert(sizeof(ClipTex2Vertex) == 28);
constexpr DWORD kClipTex2FVF = D3DFVF_XYZ | D3DFVF_TEX2;

}  // namespace

template <Trans3DDistortionAxis Axis>
int CTrans3DZyamiZyamiBase<Axis>::NoiseAmplitude(int progress) {
  constexpr int m = DistortionTraits<Axis>::kMaxAmplitude;
  return progress < 512 ? progress * m / 512 : (512 - progress) * m / 512 + m;
}

template <Trans3DDistortionAxis Axis>
int CTrans3DZyamiZyamiBase<Axis>::SmearStrength(int progress) {
  return progress < 512 ? 1024 - progress / 2 : (progress - 512) / 2 + 768;
}

template <Trans3DDistortionAxis Axis>
Math::CRandom& CTrans3DZyamiZyamiBase<Axis>::NoiseRandom() {
  static Math::CRandom random;  // only the game thread draws
  return random;
}

template <Trans3DDistortionAxis Axis>
bool CTrans3DZyamiZyamiBase<Axis>::_DrawStep(CD3DDevice* device, ITexture* oldPicture, ITexture* newPicture,
                                             int progress) {
  ITexture* picture = progress < 512 ? oldPicture : newPicture;
  CD3DDeviceCaps* caps = device->GetDeviceCaps();
  const SIZE tiles = oldPicture->GetTileCount();
  if (caps != nullptr && caps->caps.MaxTextureBlendStages >= 2 && caps->IsPixelShaderVersion(4) && tiles.cx == 1 &&
      tiles.cy == 1)
    return _DrawShader(device, picture, oldPicture, progress);
  return Trans3DDrawDissolved(&m_Buffers, picture, DistortionTraits<Axis>::kSmear, SmearStrength(progress),
                              static_cast<int>(picture->GetFormat()));
}

template <Trans3DDistortionAxis Axis>
bool CTrans3DZyamiZyamiBase<Axis>::_DrawShader(CD3DDevice* device, ITexture* picture, ITexture* oldPicture,
                                               int progress) {
  using Traits = DistortionTraits<Axis>;
  constexpr bool kRows = Axis == Trans3DDistortionAxis::kRows;
  const SIZE size = picture->GetSize(), allocated = picture->GetTextureSize();
  const float w = float(size.cx), h = float(size.cy), tw = float(allocated.cx), th = float(allocated.cy);
  // One noise row per screen row (rows) or per screen column (columns), 256 of them repeating.
  CD3DTexture noise;
  noise.SetManaged(false);  // lives for this draw only
  if (!CreateDistortionNoise(&noise, kRows ? size.cx : size.cy, NoiseAmplitude(progress), Traits::kRamp,
                             Traits::kChannel, NoiseRandom()))
    return false;
  SIZE noiseSize{}, noiseAllocated{};
  noise.GetSize(&noiseSize);
  noise.GetTextureSize(&noiseAllocated);
  const float nu = float(noiseSize.cx) / float(noiseAllocated.cx);

  // Strip order bottom-left, top-left, bottom-right, top-right. The row tear is moved by half a texel so that
  // texel centres fall on pixel centres; the noise's u follows x (rows) or y (columns).
  ClipTex2Vertex quad[4];
  if constexpr (kRows) {
    const float dx = 1.0f / tw, dy = 1.0f / th, nv = h / 256.0f;
    quad[0] = {-1.0f - dx, -1.0f + dy, 0.0f, 0.0f, h / th, 0.0f, nv};
    quad[1] = {-1.0f - dx, 1.0f + dy, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f};
    quad[2] = {1.0f - dx, -1.0f + dy, 0.0f, w / tw, h / th, nu, nv};
    quad[3] = {1.0f - dx, 1.0f + dy, 0.0f, w / tw, 0.0f, nu, 0.0f};
  } else {
    const float nv = w / 256.0f;
    quad[0] = {-1.0f, -1.0f, 0.0f, 0.0f, h / th, nu, 0.0f};
    quad[1] = {-1.0f, 1.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f};
    quad[2] = {1.0f, -1.0f, 0.0f, w / tw, h / th, nu, nv};
    quad[3] = {1.0f, 1.0f, 0.0f, w / tw, 0.0f, 0.0f, nv};
  }
  CD3DVertexBuffer buffer;
  if (!Trans3DFillStrip(&buffer, quad, sizeof(ClipTex2Vertex), kClipTex2FVF)) return false;

  // c0: the displacement per noise step, scaled to the old picture's side along the tear; c1: the picture's far
  // edge; c2: zero; c3: one texel.
  const SIZE oldSize = oldPicture->GetSize();
  const float s = 100.0f / float(kRows ? oldSize.cx : oldSize.cy);
  DistortionPass pass;
  pass.picture = picture->GetTile(0, 0);
  pass.noise = &noise;
  pass.vertices = &buffer;
  pass.vertexShader = m_Shader.m_VertexShader.GetHandle();
  pass.pixelShader = m_Shader.m_PixelShader.GetHandle();
  // The row tear clamps the new picture; everything else wraps (the program itself holds coordinates inside).
  pass.pictureAddress = kRows && progress >= 512 ? D3DTADDRESS_CLAMP : D3DTADDRESS_WRAP;
  const float constants[4][4] = {{s, s, s, s}, {w / tw, h / th, 0.0f, 0.0f}, {}, {1.0f / tw, 1.0f / th, 0.0f, 0.0f}};
  std::memcpy(pass.constants, constants, sizeof constants);
  return DrawDistortionPass(device, pass);
}

template class CTrans3DZyamiZyamiBase<Trans3DDistortionAxis::kRows>;
template class CTrans3DZyamiZyamiBase<Trans3DDistortionAxis::kColumns>;

}  // namespace VaduZiriZOV4er::Base::Graphics::Graphics3D
