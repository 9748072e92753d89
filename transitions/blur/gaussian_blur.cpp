#include "transitions/blur/gaussian_blur.h"

#include "graphics3d/device/d3d_device.h"
#include "graphics3d/device/device_caps.h"
#include "graphics3d/device/restore.h"
#include "graphics3d/device/shader.h"
#include "graphics3d/device/vertex_buffer.h"
#include "graphics3d/texture/d3d_surface.h"
#include "graphics3d/texture/d3d_texture.h"
#include "graphics3d/texture/texture.h"
#include "platform/d3d8/draw_group_calls.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

namespace VaduZiriZOV4er::Base::Graphics::Graphics3D {

namespace {

// Stream 0: v0 a float3 position, v1 a float2 texture coordinate.
const DWORD kDeclaration[] = {0x20000000u, 0x40020000u, 0x40010001u, 0xFFFFFFFFu};
// oPos = v0; oTi = min(max(v1 + ci, c4), c5): each tap moved by its offset and kept inside the used part.
const char kVertexText[] =
    "vs.1.0\n"
    "mov oPos, v0\n"
    "add r0, v1, c0\nmax r0, r0, c4\nmin oT0, r0, c5\n"
    "add r0, v1, c1\nmax r0, r0, c4\nmin oT1, r0, c5\n"
    "add r0, v1, c2\nmax r0, r0, c4\nmin oT2, r0, c5\n"
    "add r0, v1, c3\nmax r0, r0, c4\nmin oT3, r0, c5\n";
// r0 = t0 c0 + t1 c1 + t2 c2 + t3 c3: the four taps weighted.
const char kPixelText[] =
    "ps.1.0\n"
    "tex t0\ntex t1\ntex t2\ntex t3\n"
    "mul r0, t0, c0\nmad r0, t1, c1, r0\nmad r0, t2, c2, r0\nmad r0, t3, c3, r0\n";

constexpr int kTaps = 4;
// A bound on the taps each side: beyond the largest texture side every tap reads the edge texel, and an absurd
// sigma must not turn into millions of passes.
constexpr int kMaxRadius = 2048;
// Below this sum of a pass's weights times 255 the pass adds nothing to any pixel: its largest value, half an
// 8-bit step less a margin far wider than the rounding of the sums, rounds to 0.
constexpr double kSilentPass = 0.499;

bool g_drawEveryPass = false;

// One direction's shader pair.
class GaussianBlurInfo {
 public:
  GaussianBlurInfo() {
    m_Vertex.CreateShader(sizeof kVertexText - 1, kDeclaration, kVertexText);
    m_Pixel.CreateShader(sizeof kPixelText - 1, kPixelText);
  }
  virtual ~GaussianBlurInfo() = default;
  GaussianBlurInfo(const GaussianBlurInfo&) = delete;
  GaussianBlurInfo& operator=(const GaussianBlurInfo&) = delete;

  DWORD VertexShader() const { return m_Vertex.GetHandle(); }
  DWORD PixelShader() const { return m_Pixel.GetHandle(); }

 private:
  CD3DVertexShader m_Vertex;
  CD3DPixelShader m_Pixel;
};

// The two instances (horizontal, vertical). They are made on first use and deleted when the device they were
// made on goes, while it can still release their shaders; a destructor run at program exit would find the
// device and the registry gone.
GaussianBlurInfo* g_pInfo[2] = {nullptr, nullptr};

// Deletes the instances when the device of a window they were made for is released. It lives for the whole
// process (never destroyed, so never called after the registry is gone) and holds no device resource itself.
class GaussianBlurKeeper : public IRestore3DResource {
 public:
  void BackupResource() override {}   // the shaders back themselves up and rebuild after a reset
  void RestoreResource() override {}
  void ReleaseResource() override {
    for (GaussianBlurInfo*& info : g_pInfo) {
      delete info;
      info = nullptr;
    }
  }
};

GaussianBlurInfo* GetInfo(int direction) {
  static GaussianBlurKeeper* keeper = new GaussianBlurKeeper();
  if (!g_pInfo[direction]) {
    CRestore3DResourceManager::Register(keeper);  // once per window
    g_pInfo[direction] = new GaussianBlurInfo();
  }
  return g_pInfo[direction];
}

struct BlurVertex {  // XYZ | TEX1
  float x, y, z, u, v;
};
static_assert(sizeof(BlurVertex) == 20);
constexpr DWORD kBlurFVF = D3DFVF_XYZ | D3DFVF_TEX1;

bool CanBlur(CD3DDevice* device) {
  const CD3DDeviceCaps* caps = device ? device->GetDeviceCaps() : nullptr;
  return caps && caps->caps.MaxTextureBlendStages >= 4 && caps->IsPixelShaderVersion(0);
}

// The normalised weights w[0..R] of |sigma|.
std::vector<float> Weights(double sigma) {
  double s = std::fabs(sigma);
  if (!std::isfinite(s)) s = 0.0;
  const int radius = static_cast<int>(std::fmin(s * 3.0, static_cast<double>(kMaxRadius)));
  std::vector<float> w(static_cast<std::size_t>(radius) + 1);
  if (s == 0.0) {
    w[0] = 1.0f;
    return w;
  }
  const float twoSquared = static_cast<float>(2.0 * s * s);
  float total = 0.0f;
  for (int i = 0; i <= radius; ++i) {
    w[static_cast<std::size_t>(i)] = std::exp(-static_cast<float>(i * i) / twoSquared);
    total += (i == 0 ? 1.0f : 2.0f) * w[static_cast<std::size_t>(i)];
  }
  for (float& x : w) x /= total;
  return w;
}

// The render target, depth surface, viewport and the render states a pass changes.
struct SavedState {
  explicit SavedState(CD3DDevice* d) : device(d) {
    target.Attach(device->GetRenderTargetSurface());
    depth.Attach(device->GetRenderZBufferSurface());
    viewport = device->GetViewport();
    zEnable = device->IsZBufferEnable();
    zWrite = device->IsZBufferWriteEnable();
    lighting = device->IsLightEnable();
    alphaBlend = device->IsAlphaBlendEnable();
    cull = device->GetRenderState();
  }
  void RestoreTarget() {
    if (target.IsCreated()) {
      if (depth.IsCreated())
        device->SetRenderTargetAndZBuffer(&target, &depth);
      else
        device->SetRenderTarget(&target);
    }
    device->SetViewport(&viewport);
  }
  CD3DDevice* device;
  CD3DSurface target, depth;
  CD3DViewport viewport;
  bool zEnable, zWrite, lighting, alphaBlend;
  DWORD cull;
};

// The quad over the whole destination (clip space, shifted by half a pixel of the viewport, the destination's used
// part, so that each pixel samples its texel's centre), cut
// across the pass's axis wherever one of its taps reaches the clamp range. The vertex program clamps the taps
// per vertex; a tap clamped at one corner of a quad and free at the other would bend its interpolation over the
// whole quad (no offset at one edge, the full offset at the other). Between two cuts each tap is either free at
// both ends or clamped at both, so every pixel reads exactly its taps, clamped to the edge texels near the edges.
// Triangle-strip order: the two ends of each cut in turn.
constexpr int kMaxCuts = 2 + 2 * kTaps;
constexpr int kMaxVertices = 2 * kMaxCuts;

// The vertices for the taps with these offsets (texture coordinates along the axis); their count.
int BuildQuad(BlurVertex out[kMaxVertices], int direction, float fx, float fy, const float offsets[kTaps],
              float low, float high, const SIZE& destinationSize) {
  const float used = direction == 0 ? fx : fy;
  float cuts[kMaxCuts];
  int count = 0;
  cuts[count++] = 0.0f;
  cuts[count++] = 1.0f;
  if (used > 0.0f) {
    for (int j = 0; j < kTaps; ++j)
      for (float limit : {low, high}) {
        const float t = (limit - offsets[j]) / used;  // where u + offset meets the limit
        if (t > 0.0f && t < 1.0f) cuts[count++] = t;
      }
  }
  // In order, each once (a handful of values).
  for (int i = 1; i < count; ++i)
    for (int j = i; j > 0 && cuts[j - 1] > cuts[j]; --j) std::swap(cuts[j - 1], cuts[j]);
  int distinct = 1;
  for (int i = 1; i < count; ++i)
    if (cuts[i] != cuts[distinct - 1]) cuts[distinct++] = cuts[i];
  count = distinct;
  // Half a pixel is 1 / size in clip space, the viewport being the destination's used part.
  const float hx = 1.0f / static_cast<float>(destinationSize.cx);
  const float hy = 1.0f / static_cast<float>(destinationSize.cy);
  const float left = -1.0f - hx, right = 1.0f - hx, top = 1.0f + hy, bottom = hy - 1.0f;
  for (int i = 0; i < count; ++i) {
    const float t = cuts[i];
    if (direction == 0) {
      const float x = left + (right - left) * t;
      out[2 * i] = {x, bottom, 0.0f, fx * t, fy};
      out[2 * i + 1] = {x, top, 0.0f, fx * t, 0.0f};
    } else {
      const float y = top + (bottom - top) * t;
      out[2 * i] = {left, y, 0.0f, 0.0f, fy * t};
      out[2 * i + 1] = {right, y, 0.0f, fx, fy * t};
    }
  }
  return 2 * count;
}

// The strip of the bound vertex buffer (the device wrapper's own draw takes two triangles).
void DrawQuad(CD3DDevice* device, int vertices) {
  Thread::CCriticalLock lock(device->GetLock());
  if (!device->IsReady() || !device->GetVertexBuffer()) return;
  device->GetD3DDevice()->DrawPrimitive(D3DPT_TRIANGLESTRIP, 0, static_cast<UINT>(vertices - 2));
}

// What the passes bound, unbound: the shaders, the vertex buffer and the taps' textures.
void UnbindPasses(CD3DDevice* device) {
  device->SetVertexShader(0);
  device->SetPixelShader(0);
  device->SetVertexBuffer(nullptr);
  for (DWORD stage = 0; stage < kTaps; ++stage) device->SetTexture(stage, nullptr);
}

bool GaussianBlur(int direction, CD3DDevice* device, ID3DTexture* destination, ID3DTexture* source, double sigma) {
  if (!device || !destination || !source || !CanBlur(device)) return false;
  GaussianBlurInfo* info = GetInfo(direction);
  if (info->VertexShader() == 0 || info->PixelShader() == 0) return false;  // not assembled or not restored

  SIZE sourceSize{}, sourceAllocated{}, destinationSize{}, destinationAllocated{};
  source->GetSize(&sourceSize);
  source->GetTextureSize(&sourceAllocated);
  destination->GetSize(&destinationSize);
  destination->GetTextureSize(&destinationAllocated);
  if (sourceAllocated.cx <= 0 || sourceAllocated.cy <= 0 || destinationAllocated.cx <= 0 ||
      destinationAllocated.cy <= 0 || destinationSize.cx <= 0 || destinationSize.cy <= 0)
    return false;
  const float fx = static_cast<float>(sourceSize.cx) / static_cast<float>(sourceAllocated.cx);
  const float fy = static_cast<float>(sourceSize.cy) / static_cast<float>(sourceAllocated.cy);
  const float step = direction == 0 ? 1.0f / static_cast<float>(sourceAllocated.cx)
                                    : 1.0f / static_cast<float>(sourceAllocated.cy);
  const std::vector<float> w = Weights(sigma);
  const int radius = static_cast<int>(w.size()) - 1;
  CD3DVertexBuffer buffer;
  buffer.SetManaged(false);  // made and released within this call, filled for each pass
  if (!buffer.Create(D3DPOOL_DEFAULT, sizeof(BlurVertex), kBlurFVF, kMaxVertices, true, false) || !buffer.Lock())
    return false;
  buffer.Unlock();

  SavedState saved(device);
  RenderIntoTexture(device, destination, destinationSize.cx, destinationSize.cy);
  device->EnableZBuffer(false, false);
  device->EnableLight(false);
  device->EnableAlphaBlend(true);
  device->SetRenderState(D3DCULL_NONE);
  for (DWORD stage = 0; stage < kTaps; ++stage) device->SetTexture(stage, source);
  device->SetVertexShader(info->VertexShader());
  device->SetPixelShader(info->PixelShader());
  device->SetVertexBuffer(&buffer);

  // The clamp range: the used part, along the axis from the centre of its first texel to that of its last.
  // (Clamped to the used part's far border itself, a tap would sample the texel just past the picture, which holds
  // whatever the texture held before, and darken or stain the right and bottom edges.) Across the axis the
  // coordinates never leave the used part, so its borders leave them alone.
  float vertexConstants[6][4] = {};
  vertexConstants[5][0] = fx;
  vertexConstants[5][1] = fy;
  vertexConstants[4][direction] = 0.5f * step;
  vertexConstants[5][direction] -= 0.5f * step;
  float pixelConstants[kTaps][4] = {};
  // The passes (each by its first tap): from the first tap with a weight, four taps at a time. A pass whose four
  // weights together stay below half an 8-bit step adds 0 to every pixel (its sum is at most that at full
  // intensity, rounded to nearest), so it is not drawn, unless no pass adds anything: then the first one still
  // overwrites the destination.
  std::vector<int> passes;
  int firstPass = 0;
  bool found = false;
  for (int k = -radius; k <= radius;) {
    if (w[static_cast<std::size_t>(std::abs(k))] == 0.0f) {
      ++k;
      continue;
    }
    if (!found) firstPass = k, found = true;
    double sum = 0.0;
    for (int tap = k; tap < k + kTaps; ++tap)
      sum += std::abs(tap) <= radius ? w[static_cast<std::size_t>(std::abs(tap))] : 0.0;
    if (sum * 255.0 >= kSilentPass || g_drawEveryPass) passes.push_back(k);
    k += kTaps;
  }
  if (passes.empty()) passes.push_back(firstPass);
  // The passes are kept by the device and drawn together, band by band (the same pixels, one split of the rows
  // and each band's rows still in the cache from one pass to the next).
  platform::d3d8::BeginDrawGroup(device->GetD3DDevice());
  bool first = true;
  for (const int k : passes) {
    for (int j = 0; j < kTaps; ++j) {
      const int tap = k + j;
      const float offset = static_cast<float>(tap) * step;
      vertexConstants[j][0] = direction == 0 ? offset : 0.0f;
      vertexConstants[j][1] = direction == 0 ? 0.0f : offset;
      const float weight = std::abs(tap) <= radius ? w[static_cast<std::size_t>(std::abs(tap))] : 0.0f;
      for (float& c : pixelConstants[j]) c = weight;
    }
    const float offsets[kTaps] = {vertexConstants[0][direction], vertexConstants[1][direction],
                                  vertexConstants[2][direction], vertexConstants[3][direction]};
    BlurVertex quad[kMaxVertices];
    const int vertices = BuildQuad(quad, direction, fx, fy, offsets, vertexConstants[4][direction],
                                   vertexConstants[5][direction], destinationSize);
    if (!buffer.Lock()) break;
    std::memcpy(buffer.GetData(), quad, sizeof(BlurVertex) * static_cast<std::size_t>(vertices));
    buffer.Unlock();
    device->SetVertexShaderConstant(vertexConstants);
    device->SetPixelShaderConstant(pixelConstants, kTaps);
    device->SetAlphaBlendMode(D3DBLEND_ONE, first ? D3DBLEND_ZERO : D3DBLEND_ONE);
    DrawQuad(device, vertices);
    first = false;
  }
  platform::d3d8::EndDrawGroup(device->GetD3DDevice());

  UnbindPasses(device);
  saved.RestoreTarget();
  device->EnableZBuffer(saved.zEnable, saved.zWrite);
  device->EnableLight(saved.lighting);
  device->EnableAlphaBlend(saved.alphaBlend);
  device->SetRenderState(saved.cull);
  buffer.Release();
  return true;
}

}  // namespace

bool GaussianBlurHorizontal(CD3DDevice* device, ID3DTexture* destination, ID3DTexture* source, double sigma) {
  return GaussianBlur(0, device, destination, source, sigma);
}

bool GaussianBlurVertical(CD3DDevice* device, ID3DTexture* destination, ID3DTexture* source, double sigma) {
  return GaussianBlur(1, device, destination, source, sigma);
}

bool GaussianBlurHorizontalFromTexture(CD3DDevice* device, ID3DTexture* destination, double sigma, ITexture* source) {
  // The device test comes first too: without it the copy below would be made for nothing.
  if (!device || !destination || !source || !CanBlur(device)) return false;
  SIZE size{};
  destination->GetSize(&size);
  CD3DTexture* temporary = device->CreatePoolTexture(static_cast<std::int32_t>(source->GetFormat()), false, size.cx,
                                                     size.cy);
  if (!temporary) return false;
  SavedState saved(device);
  RenderIntoTexture(device, temporary, size.cx, size.cy);
  device->SetTextureFilter(0, D3DTEXF_LINEAR, D3DTEXF_LINEAR);
  const SIZE sourceSize = source->GetSize();
  source->DrawReplaceStretch(RectF{0.0f, 0.0f, static_cast<float>(size.cx), static_cast<float>(size.cy)},
                             RectF{0.0f, 0.0f, static_cast<float>(sourceSize.cx), static_cast<float>(sourceSize.cy)},
                             0xFFFFFFFFu);
  device->SetTextureFilter(0, D3DTEXF_POINT, D3DTEXF_POINT);
  const bool blurred = GaussianBlurHorizontal(device, destination, temporary, sigma);
  saved.RestoreTarget();
  device->ReleasePoolTexture(temporary);
  return blurred;
}

void GaussianBlurLeaveState(CD3DDevice* device) {
  if (!device) return;
  UnbindPasses(device);
  device->SetTextureFilter(0, D3DTEXF_POINT, D3DTEXF_POINT);
  device->SetAlphaBlendMode(D3DBLEND_ONE, D3DBLEND_ONE);
}

void RenderIntoTexture(CD3DDevice* device, ID3DTexture* texture, int width, int height) {
  device->SetRenderTargetTexture(texture);
  CD3DViewport viewport;
  viewport.Width = static_cast<DWORD>(width);
  viewport.Height = static_cast<DWORD>(height);
  device->SetViewport(&viewport);
}

int GaussianBlurShaderPairCount() { return (g_pInfo[0] ? 1 : 0) + (g_pInfo[1] ? 1 : 0); }

void SetGaussianBlurDrawsEveryPass(bool every) { g_drawEveryPass = every; }

}  // namespace VaduZiriZOV4er::Base::Graphics::Graphics3D
