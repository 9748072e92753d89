// The software device as the device benchmarks set it up: a windowed 800 x 600 X8R8G8B8 target cleared to one
// colour, and a 1024 x 1024 picture whose top-left 800 x 600 texels hold Texel(x, y), drawn 1:1 on stage 0
// modulated by the diffuse colour and alpha-blended (source alpha over the target).
#pragma once

#include "platform/d3d8/d3d8.h"

namespace orvane_bench {

constexpr int kWidth = 800, kHeight = 600, kTex = 1024;

// A spread of alpha values (some 0, some 255, most in between) over changing colours.
inline DWORD Texel(int x, int y) {
  const DWORD alpha = (x * 37 + y * 11) % 5 == 0 ? 0 : ((x + y) % 7 == 0 ? 255 : (x * 9 + y * 5) & 0xFF);
  return (alpha << 24) | ((x * 3 & 0xFF) << 16) | ((y * 5 & 0xFF) << 8) | ((x + y) & 0xFF);
}

struct ScreenVertex {  // XYZRHW | DIFFUSE | TEX1
  float x, y, z, rhw;
  DWORD diffuse;
  float u, v;
};

class PictureScene {
 public:
  PictureScene() {
    d3d_ = Direct3DCreate8(D3D_SDK_VERSION);
    D3DPRESENT_PARAMETERS pp{};
    pp.BackBufferWidth = kWidth;
    pp.BackBufferHeight = kHeight;
    pp.BackBufferFormat = D3DFMT_X8R8G8B8;
    pp.SwapEffect = D3DSWAPEFFECT_COPY;
    pp.Windowed = TRUE;
    d3d_->CreateDevice(0, D3DDEVTYPE_HAL, nullptr, 0x44, &pp, &device_);
    device_->CreateTexture(kTex, kTex, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &picture_);
    D3DLOCKED_RECT lr;
    picture_->LockRect(0, &lr, nullptr, 0);
    for (int y = 0; y < kHeight; ++y)
      for (int x = 0; x < kWidth; ++x) static_cast<DWORD*>(lr.pBits)[y * (lr.Pitch / 4) + x] = Texel(x, y);
    picture_->UnlockRect(0);
    device_->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_MODULATE);
    device_->SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_MODULATE);
    device_->SetTextureStageState(0, D3DTSS_ALPHAARG2, D3DTA_DIFFUSE);
    device_->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
    device_->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
    device_->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA);
    device_->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF336699, 0, 0);
  }
  ~PictureScene() {
    device_->SetTexture(0, nullptr);
    picture_->Release();
    device_->Release();
    d3d_->Release();
  }
  PictureScene(const PictureScene&) = delete;
  PictureScene& operator=(const PictureScene&) = delete;

  // The picture 1:1 over the whole target, clamped, with the stage's filters as they are set.
  void DrawPicture() {
    device_->SetTexture(0, picture_);
    device_->SetTextureStageState(0, D3DTSS_ADDRESSU, D3DTADDRESS_CLAMP);
    device_->SetTextureStageState(0, D3DTSS_ADDRESSV, D3DTADDRESS_CLAMP);
    device_->SetVertexShader(D3DFVF_XYZRHW | D3DFVF_DIFFUSE | D3DFVF_TEX1);
    const float u = float(kWidth) / kTex, v = float(kHeight) / kTex;
    const ScreenVertex quad[4] = {{-0.5f, -0.5f, 0, 1, 0xFFFFFFFF, 0, 0},
                                  {kWidth - 0.5f, -0.5f, 0, 1, 0xFFFFFFFF, u, 0},
                                  {-0.5f, kHeight - 0.5f, 0, 1, 0xFFFFFFFF, 0, v},
                                  {kWidth - 0.5f, kHeight - 0.5f, 0, 1, 0xFFFFFFFF, u, v}};
    device_->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, quad, sizeof(ScreenVertex));
  }

 protected:
  IDirect3D8* d3d_ = nullptr;
  IDirect3DDevice8* device_ = nullptr;
  IDirect3DTexture8* picture_ = nullptr;
};

}  // namespace orvane_bench
