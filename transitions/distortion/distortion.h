// The pieces the noise-smear distortions share (the screen transitions that tear the picture into jittering
// strands and the motion textures that appear out of them): the per-frame noise texture, the shader pair of the
// displacement, and the one pass that draws a picture through them.
//
// A noise texel encodes a signed step k in one channel with the bias 128 (red for a row smear, green for a
// column smear), every other channel 128; the neutral texel is 0x80808080. Each of the 256 rows is a chain of
// ramps from +j down to -j started at a random phase, j drawn per ramp.
#pragma once

#include "base/math/random.h"
#include "graphics3d/device/d3d_device.h"
#include "graphics3d/device/shader.h"
#include "graphics3d/device/vertex_buffer.h"
#include "graphics3d/texture/d3d_texture.h"

#include <cstdint>

namespace VaduZiriZOV4er::Base::Graphics::Graphics3D {

constexpr int kDistortionNoiseRows = 256;
constexpr std::uint32_t kNeutralNoiseTexel = 0x80808080u;

// How the length j of each ramp is drawn from the amplitude a.
enum class NoiseRamp {
  kUpToAmplitude,  // j = R(a)
  kUpperHalf,      // j = R(a / 2) + a / 2
};
// The channel that carries the step.
enum class NoiseChannel { kRed, kGreen };

// Fills 256 rows of length A8R8G8B8 texels (rows pitch bytes apart). The amplitude is taken in 0..128; R(n) is
// random.GetRandom(n). Every row: skip = R(a); then ramps until the row is full, a ramp of length 0 being one
// neutral texel and the first skip texels of the chain being left out.
void FillDistortionNoise(std::uint8_t* bits, int pitch, int length, int amplitude, NoiseRamp ramp,
                         NoiseChannel channel, Math::CRandom& random);

// Makes noise (length x 256, A8R8G8B8, managed pool), or takes the texture as it is when it already has that
// shape, and fills it. False, with the texture released, when it
// cannot be made or locked: the caller then draws nothing rather than an unfilled texture.
bool CreateDistortionNoise(CD3DTexture* noise, int length, int amplitude, NoiseRamp ramp, NoiseChannel channel,
                           Math::CRandom& random);

// The shader pair of the distortion transitions, owned by the transition object: the same declaration, vs.1.0
// program and ps.1.4 program as the motion textures' pair, so it is that class.
using ShaderZyami = GameBase::Shader;

// One distortion draw: the picture on stage 0, the noise on stage 1 (wrapped), the four vertices of the strip
// in the buffer, the pixel shader with the constants c0-c3, blended source alpha over inverse source alpha
// with culling off. vertexShader is a vertex shader handle or an FVF code. Afterwards the vertex format, the
// pixel shader and the stream are none, stages 0 and 1 unbound and culling counter-clockwise again.
struct DistortionPass {
  ID3DTexture* picture = nullptr;
  ID3DTexture* noise = nullptr;
  CD3DVertexBuffer* vertices = nullptr;
  DWORD vertexShader = 0;
  DWORD pixelShader = 0;
  DWORD pictureAddress = D3DTADDRESS_WRAP;
  float constants[4][4] = {};
};
bool DrawDistortionPass(CD3DDevice* device, const DistortionPass& pass);

}  // namespace VaduZiriZOV4er::Base::Graphics::Graphics3D
