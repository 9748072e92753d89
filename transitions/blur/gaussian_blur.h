// The separable Gaussian blur drawn on the device: a four-tap vertex and pixel shader pair that adds up the
// taps of one axis, pass after pass, into a render texture. A full blur is a horizontal pass from the source
// into a temporary texture and a vertical pass from there into the result.
//
// Weights: s = |sigma|, R = trunc(3 s) taps each side, w[i] = exp(-i^2 / (2 s^2)) normalised by their sum over
// -R..R (sigma 0 is a plain copy). Each pass draws taps k..k+3 as one full-target quad; the first pass
// overwrites (ONE, ZERO), the later ones add (ONE, ONE), so 2R + 1 taps take ceil((2R + 1) / 4) passes, less
// the passes at the ends whose weights are too small to add anything to any pixel (the pixels are those of every
// pass). The blend factors stay at ONE, ONE afterwards; every other state a pass changes is put back.
//
// The vertex program keeps every tap inside the used part of the source (between the centres of its edge texels)
// by clamping it per vertex. Drawn as one quad, a clamped corner would squeeze the taps of the whole picture (no
// offset at one edge, the full offset at the other); so each pass's quad is cut across its axis wherever a tap
// meets the clamp, and every pixel reads exactly its taps, the edge texels standing in past the edges.
//
// The shader pair of each direction is built on first use and released with the device that it was built on
// (through the restore registry), so nothing of it outlives the device. Game thread only.
#pragma once

namespace VaduZiriZOV4er::Base::Graphics::Graphics3D {

class CD3DDevice;
class ID3DTexture;
class ITexture;

// destination must be a render texture; source and destination may differ in size (the used part of the
// source is stretched over the used part of the destination). False, with nothing drawn, for a null argument,
// a device with fewer than four texture stages or without pixel shaders 1.x, or a vertex buffer that cannot be
// made.
bool GaussianBlurHorizontal(CD3DDevice* device, ID3DTexture* destination, ID3DTexture* source, double sigma);
bool GaussianBlurVertical(CD3DDevice* device, ID3DTexture* destination, ID3DTexture* source, double sigma);
// The same from any texture (tiled ones too): copied first into a pooled texture of the destination's size in
// the source's format, then blurred horizontally from there.
bool GaussianBlurHorizontalFromTexture(CD3DDevice* device, ID3DTexture* destination, double sigma, ITexture* source);

// The states a blur from a texture leaves behind (the shaders, the vertex buffer and the textures of stages 0-3
// unbound, stage 0 filtering POINT, the blend factors ONE, ONE), for a caller that keeps a blur it made before
// instead of making it again.
void GaussianBlurLeaveState(CD3DDevice* device);

// Renders into the texture's level 0 from here on, over the viewport (0, 0, width, height), depth 0 to 1.
void RenderIntoTexture(CD3DDevice* device, ID3DTexture* texture, int width, int height);

// How many of the two shader pairs exist now (0 before the first blur and after their device went).
int GaussianBlurShaderPairCount();

// Tests: draw the passes that add nothing too (off by default).
void SetGaussianBlurDrawsEveryPass(bool every);

}  // namespace VaduZiriZOV4er::Base::Graphics::Graphics3D
