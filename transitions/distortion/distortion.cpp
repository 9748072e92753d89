/*
 * Builds a noise texture of signed steps and draws a picture through it with a pixel shader.
 * CreateDistortionNoise readies and locks the texture, has FillDistortionNoise write the rows, and
 * unlocks it; DrawDistortionPass then takes it as the noise on stage 1. The random generator
 * belongs to the caller and advances with every row and ramp, so its state decides the pattern.
 */
#include "transitions/distortion/distortion.h"

#include <algorithm>

namespace VaduZiriZOV4er::Base::Graphics::Graphics3D {

namespace {
constexpr std::uint32_t kStepBias = 128;

std::uint32_t StepTexel(int k, NoiseChannel channel) {
  // With k = 5 the value is 133 (0x85), giving 0x80858080 for red or 0x80808580 for green. The
  // mask keeps a sum of 256, at k = 128, from spilling into the next channel.
  const std::uint32_t value = static_cast<std::uint32_t>(static_cast<int>(kStepBias) + k) & 0xFFu;
  return channel == NoiseChannel::kRed ? (kNeutralNoiseTexel & 0xFF00FFFFu) | (value << 16)
                                       : (kNeutralNoiseTexel & 0xFFFF00FFu) | (value << 8);
}
}  // namespace

void FillDistortionNoise(std::uint8_t* bits, int pitch, int length, int amplitude, NoiseRamp ramp,
                         NoiseChannel channel, Math::CRandom& random) {
  const std::uint32_t a = static_cast<std::uint32_t>(std::clamp(amplitude, 0, 128));
  for (int y = 0; y < kDistortionNoiseRows; ++y) {
    auto* row = reinterpret_cast<std::uint32_t*>(bits + static_cast<std::ptrdiff_t>(y) * pitch);
    std::uint32_t skip = random.GetRandom(a);
    int i = 0;
    while (i < length) {
      const int j = static_cast<int>(ramp == NoiseRamp::kUpToAmplitude ? random.GetRandom(a)
                                                                        : random.GetRandom(a / 2) + a / 2);
      // StepTexel(0) would give the same neutral texel; the difference is that this one is written
      // without using up skip.
      if (j == 0) {
        row[i++] = kNeutralNoiseTexel;
        continue;
      }
      // A ramp spans 2j + 1 steps: j = 3 with skip = 2 drops 3 and 2 and writes 1, 0, -1, -2, -3.
      // Skip left over carries into the next ramp, and the row's end cuts the last one short.
      for (int k = j; k >= -j && i < length; --k) {
        if (skip > 0) {
          --skip;
          continue;
        }
        row[i++] = StepTexel(k, channel);
      }
    }
  }
}

bool CreateDistortionNoise(CD3DTexture* noise, int length, int amplitude, NoiseRamp ramp, NoiseChannel channel,
                           Math::CRandom& random) {
  if (noise == nullptr || length <= 0) return false;
  // A texture of the same shape from an earlier frame is filled again rather than made anew: every texel the
  // pass reads is written below, and the ones past the length stay as a new texture has them.
  SIZE have{};
  const bool reuse = noise->IsCreated() && noise->GetPool() == D3DPOOL_MANAGED &&
                     noise->GetFormat() == D3DFMT_A8R8G8B8 && noise->GetSize(&have)->cx == length &&
                     have.cy == kDistortionNoiseRows;
  // Lock comes last, so no failure here leaves a lock to undo. The format is tested again after
  // Create because the fill writes four-byte texels.
  if ((!reuse && !noise->Create(length, kDistortionNoiseRows, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, false)) ||
      noise->GetFormat() != D3DFMT_A8R8G8B8 || !noise->Lock()) {
    noise->Release();
    return false;
  }
  FillDistortionNoise(noise->GetBits(), noise->GetPitch(), length, amplitude, ramp, channel, random);
  noise->Unlock();
  return true;
}

bool DrawDistortionPass(CD3DDevice* device, const DistortionPass& pass) {
  if (device == nullptr || pass.picture == nullptr || pass.noise == nullptr || pass.vertices == nullptr ||
      pass.pixelShader == 0) {
    return false;
  }
  device->SetRenderState(D3DCULL_NONE);
  device->SetTextureAddressMode(0, pass.pictureAddress, pass.pictureAddress);
  device->SetTextureAddressMode(1, D3DTADDRESS_WRAP, D3DTADDRESS_WRAP);
  device->SetTexture(0, pass.picture);
  device->SetTexture(1, pass.noise);
  device->SetVertexShader(pass.vertexShader);
  device->SetPixelShader(pass.pixelShader);
  device->SetVertexBuffer(pass.vertices);
  device->SetPixelShaderConstant(pass.constants, 4);
  device->EnableAlphaBlend(true);
  device->SetAlphaBlendMode(D3DBLEND_SRCALPHA, D3DBLEND_INVSRCALPHA);
  // The result is kept so that the unbinding below also runs after a failed draw. Blending and the
  // address modes stay as set here.
  const bool drawn = device->DrawPrimitive();
  device->SetVertexShader(0);
  device->SetPixelShader(0);
  device->SetVertexBuffer(nullptr);
  device->SetTexture(0, nullptr);
  device->SetTexture(1, nullptr);
  device->SetRenderState(D3DCULL_CCW);
  return drawn;
}

}  // namespace VaduZiriZOV4er::Base::Graphics::Graphics3D
