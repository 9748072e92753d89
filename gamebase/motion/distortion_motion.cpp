#include "gamebase/motion/distortion_motion.h"

#include "graphics3d/device/device_caps.h"
#include "graphics3d/device/shader.h"
#include "graphics3d/texture/d3d_surface.h"
#include "transitions/dissolve/dissolve.h"
#include "transitions/distortion/distortion.h"

#include <algorithm>
#include <cstring>

namespace VaduZiriZOV4er::GameBase {

namespace G3D = Base::Graphics::Graphics3D;
using Base::Math::Matrix4x4;
using Base::Math::Vector3;

namespace {

// XYZRHW | TEX2: the position already on screen, then the picture's and the noise's coordinates.
struct DistortionVertex {
  static constexpr DWORD kFVF = D3DFVF_XYZRHW | D3DFVF_TEX2;
  float x, y, z, rhw;
  float u0, v0;
  float u1, v1;
};
static_assert(sizeof(DistortionVertex) == 32);

// The class's shader pair, made on the first shader draw and made again when the device it was made for has gone
// (a device released its shaders, so the handle is 0) or another device draws. Kept to process exit.
template <DistortionAxis Axis>
Shader* ShaderFor(G3D::CD3DDevice* device) {
  static Shader* shader = nullptr;
  static G3D::CD3DDevice* madeFor = nullptr;
  if (shader == nullptr || madeFor != device || shader->m_PixelShader.GetHandle() == 0) {
    delete shader;
    shader = new Shader;
    madeFor = device;
  }
  return shader->m_PixelShader.GetHandle() != 0 ? shader : nullptr;
}

// Places the strip's four corners (top-left, top-right, bottom-left, bottom-right) of the w x h rectangle
// through final. Depthless corners land where final puts the pixel-edge corners; corners with depth take the
// projection of the plain matrix draw (about the centre of the W x H texture), so the last distorted frame meets
// the plain frame that follows. False when there is no finite projection.
bool PlaceCorners(DistortionVertex out[4], const Matrix4x4& final, float w, float h, float textureW,
                  float textureH) {
  const float xs[2] = {-0.5f, w - 0.5f}, ys[2] = {-0.5f, h - 0.5f};
  bool depth = false;
  for (int i = 0; i < 4; ++i) {
    Vector3 corner(xs[i & 1], ys[i >> 1], 0.0f);
    G3D::TransformCoord3(&corner, nullptr, final);
    const float d = 7.0f * std::max(textureW, textureH);
    const float e = d / (d + corner.z);
    out[i].x = corner.x;
    out[i].y = corner.y;
    out[i].z = 1.0f / e;
    out[i].rhw = 1.0f;
    depth = depth || corner.z != 0.0f;
  }
  if (!depth) return true;
  G3D::ScreenTexVertex plain[4];
  if (!G3D::BuildPerspectiveQuad(plain, final, G3D::RectF{0.0f, 0.0f, w, h}, G3D::RectF{0.0f, 0.0f, w, h},
                                 0xFFFFFFFFu, textureW * 0.5f, textureH * 0.5f, 1.0f, 1.0f)) {
    return false;
  }
  for (int i = 0; i < 4; ++i) {
    out[i].x = plain[i].x;
    out[i].y = plain[i].y;
    out[i].z = plain[i].z;
    out[i].rhw = plain[i].rhw;
  }
  return true;
}

// Whether a kept texture or surface can take the picture as it is.
bool Fits(Base::Graphics::Graphics2D::ISurface& kept, SIZE size, int format) {
  SIZE have{};
  kept.GetSize(&have);
  return kept.IsCreated() && kept.GetFormat() == format && have.cx == size.cx && have.cy == size.cy;
}

// The picture as one texture the pass can sample: its only tile when that tile holds exactly the picture (no
// padding, so wrapped sampling meets the same texels), else the kept copy, made when the size or format changes
// and filled again every frame (the picture's texels may have changed). Null when no copy can be made.
G3D::ID3DTexture* PictureForPass(G3D::ITexture* texture, G3D::CD3DTexture* copy) {
  const SIZE size = texture->GetSize();
  const SIZE tiles = texture->GetTileCount();
  if (tiles.cx == 1 && tiles.cy == 1) {
    const SIZE tileTexture = texture->GetTileTextureSize(0, 0);
    G3D::CD3DTexture* tile = texture->GetTile(0, 0);
    if (tile != nullptr && tile->IsCreated() && tileTexture.cx == size.cx && tileTexture.cy == size.cy) return tile;
  }
  if (!Fits(*copy, size, texture->GetFormat()) &&
      !copy->Create(size.cx, size.cy, texture->GetFormat(), D3DPOOL_DEFAULT, false)) {
    return nullptr;
  }
  G3D::CopyTextureToD3DTexture(texture, copy, 0, 0, 0, 0, size.cx, size.cy);
  return copy;
}

}  // namespace

// What a distorted frame draws with, kept between frames.
template <DistortionAxis Axis>
struct CDistortionMotionTexture<Axis>::FrameResources {
  G3D::CD3DTexture copy;     // the picture, when its own tile cannot be sampled (shader draw)
  G3D::CD3DTexture noise;    // refilled every frame (shader draw)
  G3D::CD3DVertexBuffer vertices;
  G3D::CD3DSurface readBack;  // the picture read back (CPU smear)
  G3D::CD3DTexture smeared;   // the smear's result (CPU smear)
};

template <DistortionAxis Axis>
CDistortionMotionTexture<Axis>::CDistortionMotionTexture() = default;

template <DistortionAxis Axis>
CDistortionMotionTexture<Axis>::~CDistortionMotionTexture() = default;

template <DistortionAxis Axis>
void CDistortionMotionTexture<Axis>::Release() {
  _ReleaseFrameResources();
  CCountedMotionTexture::Release();
}

template <DistortionAxis Axis>
void CDistortionMotionTexture<Axis>::_ReleaseFrameResources() {
  m_pFrame.reset();
}

template <DistortionAxis Axis>
int CDistortionMotionTexture<Axis>::NoiseAmplitude(int c) {
  return (256 - c) * 127 / (Axis == DistortionAxis::kRows ? 256 : 512);
}

template <DistortionAxis Axis>
Base::Math::CRandom& CDistortionMotionTexture<Axis>::GetRandom() {
  static Base::Math::CRandom random;
  return random;
}

template <DistortionAxis Axis>
void CDistortionMotionTexture<Axis>::DrawIn(const Matrix4x4* matrix) {
  ITexture* texture = GetTexture();
  const int c = GetCounterValue(0);
  if (texture == nullptr || c <= 0) return;
  const POINT pos = GetPos();
  const Matrix4x4 final = _Placed(*matrix, static_cast<float>(pos.x), static_cast<float>(pos.y));
  if (c >= 255) {
    _ReleaseFrameResources();
    _DrawRect(final, GetAlpha() * c / 256);
    return;
  }
  G3D::CD3DDevice* device = G3D::CD3DDeviceReference::GetDevice();
  if (device == nullptr) return;
  G3D::CD3DDeviceCaps* caps = device->GetDeviceCaps();
  if (!m_pFrame) m_pFrame = std::make_unique<FrameResources>();
  bool drawn = false;
  if (caps != nullptr && caps->caps.MaxTextureBlendStages >= 2 && caps->IsPixelShaderVersion(4)) {
    drawn = _DrawShader(final, c);
  } else {
    drawn = _DrawSoftware(final, c);
  }
  // A frame that could not be drawn keeps nothing.
  if (!drawn) _ReleaseFrameResources();
}

template <DistortionAxis Axis>
bool CDistortionMotionTexture<Axis>::_DrawShader(const Matrix4x4& final, int c) {
  constexpr bool kRows = Axis == DistortionAxis::kRows;
  G3D::CD3DDevice* device = G3D::CD3DDeviceReference::GetDevice();
  ITexture* texture = GetTexture();
  Shader* shader = ShaderFor<Axis>(device);
  if (shader == nullptr) return false;

  FrameResources& frame = *m_pFrame;
  const SIZE size = texture->GetSize();
  const float W = static_cast<float>(size.cx), H = static_cast<float>(size.cy);
  G3D::ID3DTexture* picture = PictureForPass(texture, &frame.copy);
  if (picture == nullptr) return false;
  SIZE pictureSize{};
  picture->GetTextureSize(&pictureSize);
  const float uA = W / static_cast<float>(pictureSize.cx), vA = H / static_cast<float>(pictureSize.cy);

  // A frame whose noise cannot be made or filled draws nothing.
  if (!G3D::CreateDistortionNoise(&frame.noise, size.cx, NoiseAmplitude(c), G3D::NoiseRamp::kUpToAmplitude,
                                  kRows ? G3D::NoiseChannel::kRed : G3D::NoiseChannel::kGreen, GetRandom())) {
    return false;
  }
  SIZE noiseSize{};
  frame.noise.GetTextureSize(&noiseSize);
  const float un = W / static_cast<float>(noiseSize.cx);
  const float vn = (kRows ? H : W) / static_cast<float>(G3D::kDistortionNoiseRows);

  const RECT r = GetRect();
  DistortionVertex vertices[4];
  if (!PlaceCorners(vertices, final, static_cast<float>(r.right - r.left), static_cast<float>(r.bottom - r.top),
                    W, H)) {
    return false;
  }
  const float set0[4][2] = {{0, 0}, {uA, 0}, {0, vA}, {uA, vA}};
  const float rows1[4][2] = {{0, 0}, {un, 0}, {0, vn}, {un, vn}};
  const float columns1[4][2] = {{0, 0}, {0, vn}, {un, 0}, {un, vn}};  // noise rows run down the picture
  const auto& set1 = kRows ? rows1 : columns1;
  for (int i = 0; i < 4; ++i) {
    vertices[i].u0 = set0[i][0];
    vertices[i].v0 = set0[i][1];
    vertices[i].u1 = set1[i][0];
    vertices[i].v1 = set1[i][1];
  }
  G3D::CD3DVertexBuffer& buffer = frame.vertices;
  if (buffer.GetD3DVertexBuffer() == nullptr &&
      !buffer.Create(D3DPOOL_DEFAULT, sizeof(DistortionVertex), DistortionVertex::kFVF, 4, true, true)) {
    return false;
  }
  if (!buffer.Lock()) return false;
  std::memcpy(buffer.GetData(), vertices, sizeof vertices);
  buffer.Unlock();

  G3D::DistortionPass pass;
  pass.picture = picture;
  pass.noise = &frame.noise;
  pass.vertices = &buffer;
  pass.vertexShader = DistortionVertex::kFVF;
  pass.pixelShader = shader->m_PixelShader.GetHandle();
  const float s = 100.0f / (kRows ? W : H);
  const float constants[4][4] = {{s, s, s, s}, {uA, vA, 0, 0}, {0, 0, 0, 0}, {uA / W, vA / H, 0, 0}};
  std::memcpy(pass.constants, constants, sizeof constants);
  return G3D::DrawDistortionPass(device, pass);
}

template <DistortionAxis Axis>
bool CDistortionMotionTexture<Axis>::_DrawSoftware(const Matrix4x4& final, int c) {
  namespace G2D = Base::Graphics::Graphics2D;
  ITexture* texture = GetTexture();
  const SIZE size = texture->GetSize();
  G3D::CD3DSurface& picture = m_pFrame->readBack;
  G3D::CD3DTexture& smeared = m_pFrame->smeared;
  const D3DFORMAT format = texture->GetFormat();
  if ((!Fits(picture, size, format) || !Fits(smeared, size, format)) && (!picture.Create(format, size.cx, size.cy) ||
                !smeared.Create(size.cx, size.cy, format, D3DPOOL_MANAGED, false))) {
    return false;
  }
  if (!G3D::CopyTextureToSurface(texture, &picture, 0, 0, 0, 0, size.cx, size.cy) || !smeared.Clear()) return false;
  const int strength = 768 + c;
  const bool done = Axis == DistortionAxis::kRows
                        ? G2D::DissolveZyamiZyami1(&picture, &smeared, false, strength, 0, 0)
                        : G2D::DissolveZyamiZyami2(&picture, &smeared, false, strength, 0, 0);
  if (!done) return false;
  const RECT r = GetRect();
  const auto f = [](LONG v) { return static_cast<float>(v); };
  return smeared.DrawMatrix(final, G3D::RectF{0.0f, 0.0f, f(r.right - r.left), f(r.bottom - r.top)},
                            G3D::RectF{f(r.left), f(r.top), f(r.right), f(r.bottom)}, 0xFFFFFFFFu);
}

template class CDistortionMotionTexture<DistortionAxis::kRows>;
template class CDistortionMotionTexture<DistortionAxis::kColumns>;

}  // namespace VaduZiriZOV4er::GameBase
