#include "transitions/trans3d/trans3d_bitmap_fade.h"

#include "graphics2d/image/bitmap_fade.h"
#include "graphics2d/surface/pixel_format.h"
#include "graphics3d/device/d3d_device.h"
#include "graphics3d/device/device_caps.h"
#include "graphics3d/device/vertex_buffer.h"
#include "graphics3d/texture/d3d_texture.h"
#include "graphics3d/texture/texture.h"
#include "transitions/trans3d/bitmap_fade_rule.h"

#include <cstring>

namespace VaduZiriZOV4er::Base::Graphics::Graphics3D {

const DWORD Shader::kDeclaration[4] = {0x20000000u, 0x40020000u, 0x40010001u, 0xFFFFFFFFu};
// Both stages read the one coordinate set: stage 0 the old picture, stage 1 the rule texture.
const char Shader::kVertexText[] =
    "vs.1.0\n"
    "mov oPos, v0\n"
    "mov oT0, v1\n"
    "mov oT1, v1\n";
// c0 holds the progress fraction p in every component; t1.a is the rule value r. The alpha is 1 - saturate(2p - r):
// opaque while 2p <= r, gone once 2p >= r + 1. The colour and the alpha are written by one co-issued pair.
const char Shader::kPixelText[] =
    "ps.1.0\n"
    "tex t0\n"
    "tex t1\n"
    "sub r1.a, c0.a, t1.a\n"
    "add_sat r1.a, r1.a, c0.a\n"
    "mov r0.rgb, t0\n"
    "+mov r0.a, 1-r1.a\n";

Shader::Shader() {
  m_VertexShader.CreateShader(sizeof kVertexText - 1, kDeclaration, kVertexText);
  m_PixelShader.CreateShader(sizeof kPixelText - 1, kPixelText);
}

Shader::~Shader() {
  m_VertexShader.Release();
  m_PixelShader.Release();
}

namespace {

constexpr std::uint32_t kTrans3dBitmapFadeWhite = 0xFFFFFFFFu;

// The vertex of the shader path: clip-space position and one coordinate set (XYZ | TEX1).
struct ClipTexVertex {
  float x, y, z, u, v;
};
static_assert(sizeof(ClipTexVertex) == 20);
constexpr DWORD kClipTexFVF = D3DFVF_XYZ | D3DFVF_TEX1;

bool HasRule() {
  const Graphics2D::CBitmapFadeInfo* rule = Graphics2D::CBitmapFadeInfo::GetInstance();
  return rule && rule->GetMask() != nullptr;
}

}  // namespace

bool CTrans3DBitmapFade::DrawOld(CD3DDevice* device, ITexture* oldPicture, int progress) {
  if (device == nullptr || oldPicture == nullptr) return false;
  CD3DDeviceCaps* caps = device->GetDeviceCaps();
  if (caps == nullptr) return false;
  if (progress <= 0) return oldPicture->Draw(0.0f, 0.0f, kTrans3dBitmapFadeWhite);
  if (progress >= kTrans3DProgressEnd) return true;
  const SIZE tiles = oldPicture->GetTileCount();
  // Without a rule neither path has anything sound to draw (an unwritten mask, a stale rule texture).
  if (caps->caps.MaxTextureBlendStages < 2 || tiles.cx != 1 || tiles.cy != 1 || !HasRule())
    return oldPicture->Draw(0.0f, 0.0f, Trans3DFadeColor(false, progress));
  const Graphics2D::CBitmapFadeInfo* rule = Graphics2D::CBitmapFadeInfo::GetInstance();
  if (caps->IsPixelShaderVersion(2) && rule->GetFadeParam() == 255 && IsBitmapFadeRuleTextureCurrent())
    return _DrawShader(device, oldPicture, progress);
  return _DrawMask(device, oldPicture, progress);
}

bool CTrans3DBitmapFade::_DrawShader(CD3DDevice* device, ITexture* oldPicture, int progress) {
  const SIZE size = oldPicture->GetSize(), allocated = oldPicture->GetTextureSize();
  const float w = float(size.cx), h = float(size.cy), tw = float(allocated.cx), th = float(allocated.cy);
  // Clip space, moved by half a texel so that texel centres fall on pixel centres; strip order bottom-left,
  // top-left, bottom-right, top-right.
  const ClipTexVertex quad[4] = {{-1.0f - 1.0f / tw, -1.0f + 1.0f / th, 0.0f, 0.0f, h / th},
                                 {-1.0f - 1.0f / tw, 1.0f + 1.0f / th, 0.0f, 0.0f, 0.0f},
                                 {1.0f - 1.0f / tw, -1.0f + 1.0f / th, 0.0f, w / tw, h / th},
                                 {1.0f - 1.0f / tw, 1.0f + 1.0f / th, 0.0f, w / tw, 0.0f}};
  CD3DVertexBuffer buffer;
  if (!Trans3DFillStrip(&buffer, quad, sizeof(ClipTexVertex), kClipTexFVF)) return false;

  const float p = float(progress) * 0.0009765625f;
  const float constant[4] = {p, p, p, p};
  device->SetTexture(0, oldPicture->GetTile(0, 0));
  device->SetTexture(1, GetBitmapFadeRuleTexture());
  device->SetVertexShader(m_Shader.m_VertexShader.GetHandle());
  device->SetPixelShader(m_Shader.m_PixelShader.GetHandle());
  device->SetVertexBuffer(&buffer);
  device->SetPixelShaderConstant(constant, 1);
  device->SetAlphaBlendMode(D3DBLEND_SRCALPHA, D3DBLEND_INVSRCALPHA);
  device->DrawPrimitive();
  device->SetVertexShader(0);
  device->SetPixelShader(0);
  device->SetVertexBuffer(nullptr);
  device->SetTexture(0, nullptr);
  device->SetTexture(1, nullptr);
  return true;
}

bool CTrans3DBitmapFade::_DrawMask(CD3DDevice* device, ITexture* oldPicture, int progress) {
  const SIZE size = oldPicture->GetSize(), allocated = oldPicture->GetTextureSize();
  const int hw = size.cx / 2, hh = size.cy / 2;
  CD3DTexture mask;
  mask.SetManaged(false);  // lives for this draw only
  if (!mask.Create(hw, hh, Graphics2D::Fmt::A8R8G8B8, D3DPOOL_MANAGED, false)) return false;
  if (mask.Lock()) {
    BitmapFadeByFormat(progress, 255, mask.GetBits(), mask.GetFormat(), Graphics2D::Fmt::A8R8G8B8,
                       mask.GetPitch(), SIZE{hw, hh}, SIZE{hw, hh}, POINT{0, 0}, RECT{0, 0, hw, hh},
                       RECT{0, 0, hw, hh});
    mask.Unlock();
  }
  SIZE maskAllocated{};
  mask.GetTextureSize(&maskAllocated);
  const float w = float(size.cx), h = float(size.cy);
  const float mu = float(hw) / float(maskAllocated.cx), mv = float(hh) / float(maskAllocated.cy);
  const float ou = w / float(allocated.cx), ov = h / float(allocated.cy);
  ScreenTex2Vertex quad[4];
  const float xs[4] = {-0.5f, w - 0.5f, -0.5f, w - 0.5f}, ys[4] = {-0.5f, -0.5f, h - 0.5f, h - 0.5f};
  for (int i = 0; i < 4; ++i) {
    const bool right = (i & 1) != 0, bottom = i >= 2;
    quad[i].x = xs[i];
    quad[i].y = ys[i];
    quad[i].rhw = 1.0f;
    quad[i].diffuse = kTrans3dBitmapFadeWhite;
    quad[i].tu0 = right ? mu : 0.0f;
    quad[i].tv0 = bottom ? mv : 0.0f;
    quad[i].tu1 = right ? ou : 0.0f;
    quad[i].tv1 = bottom ? ov : 0.0f;
  }

  // Stage 0 gives the diffuse white with the mask's alpha; stage 1 takes the old picture's colour.
  device->SetTexture(0, &mask);
  device->SetTexture(1, oldPicture->GetTile(0, 0));
  device->SetVertexShader(ScreenTex2Vertex::kFVF);
  device->EnableAlphaBlend(true);
  device->SetTextureAddressMode(0, D3DTADDRESS_CLAMP, D3DTADDRESS_CLAMP);
  device->SetRenderState(D3DCULL_CCW);
  device->SetAlphaBlendMode(D3DBLEND_SRCALPHA, D3DBLEND_INVSRCALPHA);
  device->SetTextureColorBlendMode(0, D3DTOP_SELECTARG1, D3DTA_DIFFUSE);
  device->SetTextureAlphaBlendMode(0, D3DTOP_SELECTARG1, D3DTA_TEXTURE, D3DTA_DIFFUSE);
  device->SetTextureColorBlendMode(1, D3DTOP_MODULATE, D3DTA_TEXTURE);
  device->SetTextureAlphaBlendMode(1, D3DTOP_SELECTARG1, D3DTA_CURRENT, D3DTA_CURRENT);
  device->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, quad, sizeof(ScreenTex2Vertex));
  device->SetVertexShader(0);
  device->SetTexture(0, nullptr);
  device->SetTexture(1, nullptr);
  // Stage 1 goes back to off, as every other draw expects it.
  device->SetTextureColorBlendMode(1, D3DTOP_DISABLE, D3DTA_TEXTURE);
  device->SetTextureAlphaBlendMode(1, D3DTOP_DISABLE, D3DTA_TEXTURE, D3DTA_CURRENT);
  return true;
}

}  // namespace VaduZiriZOV4er::Base::Graphics::Graphics3D
