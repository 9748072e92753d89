// The software Direct3D 8 device: state, resources, drawing, reset and presenting.
#include "platform/d3d8/device.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "platform/d3d8/draw_group_calls.h"
#include "platform/d3d8/row_pool.h"
#include "platform/d3d8/testing.h"
#include "platform/sdl/sdl_video.h"
#include "platform/sdl/sdl_window.h"
#include "platform/win32/kernel.h"
#include "platform/win32/window.h"

namespace platform::d3d8 {
namespace {

// ---------------------------------------------------------------------------------------------------------
// Test-controlled settings

struct Hooks {
  // Guards the other fields. Where a device method needs this lock and the device's own core lock,
  // it takes the device's lock first, so new code must keep that order or two threads can block
  // each other. It is not recursive: DeviceCaps takes it too, and so must not be called while it
  // is held.
  std::mutex lock;
  std::function<void(D3DCAPS8&)> capsOverride;
  // Asked by CreateDevice with the device type and the behaviour flags; an answer of true makes
  // the creation fail with D3DERR_NOTAVAILABLE.
  std::function<bool(D3DDEVTYPE, DWORD)> refuseDevice;
  std::function<bool(D3DFORMAT, DWORD)> refuseFormat;
  bool unavailable = false;
  bool strictReset = false;
  bool forceGeneric = false;
  bool drawGroups = true;
  bool recordFrames = true;
  // The forced number of row bands handed to each draw. 0 means no forced split, and any other
  // value also stops draws from being kept (see KeepsDraws).
  int bands = 0;
  // Written under the lock; TestCooperativeLevel reads it without: the wrappers above ask for it before every
  // state change and draw, hundreds of times a frame.
  std::atomic<testing::DeviceLoss> loss{testing::DeviceLoss::None};
  // In bytes: 256 << 20 is 268,435,456. Default-pool textures and render targets are refused once
  // the live bytes plus their own would exceed it, and GetAvailableTextureMem reports what is left
  // of it.
  std::uint64_t textureMemory = 256ull << 20;
  // The presented frames to write out, each with its BMP file.
  std::vector<std::pair<std::uint64_t, std::string>> dumps;
  // True while SetFrameDump has set the dump itself: the list then stands as it is. While false,
  // each Present rebuilds the list from the environment variable.
  bool envRead = false;
  // Counts the presents of every device in the process together. It is raised before it is used,
  // so the first presented frame is number 1.
  std::uint64_t presented = 0;
};
// Never destroyed: devices and resources may still be released by other objects' destructors at exit.
Hooks& hooks() {
  static Hooks* h = new Hooks;
  return *h;
}

// Whether fixed-function draws and clears are kept and drawn together (one split of the rows for a run of them
// into one target): when there are row workers to split over and no forced split (tests draw each alone).
// Under the hooks' lock.
bool KeepsDraws(const Hooks& h) { return h.drawGroups && h.bands == 0 && RowWorkers() > 1 && !RowsBusy(); }

// ORVANE_SNAPSHOT=<frame>:<file.bmp>[;<frame>:<file.bmp>...] (unless a test set the dump itself). A malformed
// entry is ignored.
void ReadSnapshotVariable(Hooks& h) {
  if (h.envRead) return;  // set by SetFrameDump
  // The list is built afresh on each call, so the entries of earlier presents do not pile up.
  h.dumps.clear();
  const char* value = std::getenv("ORVANE_SNAPSHOT");
  if (!value) return;
  const std::string text(value);
  // The last entry has no semicolon after it, so its end is the text's size and the next start is
  // one past it, which ends the loop. For "12:a.bmp;30:b.bmp" the entries start at 0 and 9, and
  // the start then becomes 18, beyond the size of 17. An empty value gives one empty entry, which
  // the colon test drops.
  for (std::size_t at = 0; at <= text.size();) {
    std::size_t next = text.find(';', at);
    if (next == std::string::npos) next = text.size();
    const std::string entry = text.substr(at, next - at);
    at = next + 1;
    const std::size_t colon = entry.find(':');
    // Both a frame number and a path are needed. Only the first colon divides them, so a path may
    // contain one itself: "5:C:/x.bmp" gives frame 5 and "C:/x.bmp".
    if (colon == std::string::npos || colon == 0 || colon + 1 >= entry.size()) continue;
    char* end = nullptr;
    const unsigned long long frame = std::strtoull(entry.c_str(), &end, 10);
    // The number must run right up to the colon, which refuses "12x:a.bmp". Frame 0 is refused
    // because counting starts at 1.
    if (end != entry.c_str() + colon || frame == 0) continue;
    h.dumps.emplace_back(frame, entry.substr(colon + 1));
  }
}

// Render states and shader declarations carry floats as their 32-bit patterns: 0x3F800000 is 1.0.
// Copying the bytes keeps the pattern, where a cast would convert the number, and avoids reading a
// DWORD through a float pointer.
float FloatOf(DWORD bits) {
  float f;
  std::memcpy(&f, &bits, 4);
  return f;
}
DWORD BitsOf(float f) {
  DWORD bits;
  std::memcpy(&bits, &f, 4);
  return bits;
}

// The value of a transform that was not set: GetTransform and both vertex paths fall back to it
// when the map has no entry.
D3DMATRIX Identity() {
  D3DMATRIX m{};
  m._11 = m._22 = m._33 = m._44 = 1.0f;
  return m;
}
// Direct3D multiplies row vectors from the left, so the transform in a is applied first and the
// one in b second. World, view and projection are therefore chained in that order.
D3DMATRIX Multiply(const D3DMATRIX& a, const D3DMATRIX& b) {
  D3DMATRIX r{};
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j) {
      float sum = 0;
      for (int k = 0; k < 4; ++k) sum += a.m[i][k] * b.m[k][j];
      r.m[i][j] = sum;
    }
  return r;
}

// Vertices of a primitive run; 0 for types the device does not draw.
std::uint64_t VertexCount(D3DPRIMITIVETYPE type, UINT primitives) {
  // Computed in 64 bits so that a large primitive count cannot wrap before the caller compares the
  // size with its buffer. Ten triangles need 30 vertices as a list and 12 as a strip or fan. A
  // strip of no primitives still counts 2, while an empty list counts 0.
  switch (type) {
    case D3DPT_TRIANGLELIST: return static_cast<std::uint64_t>(primitives) * 3;
    case D3DPT_TRIANGLESTRIP:
    case D3DPT_TRIANGLEFAN: return static_cast<std::uint64_t>(primitives) + 2;
    case D3DPT_POINTLIST: return primitives;
    case D3DPT_LINELIST: return static_cast<std::uint64_t>(primitives) * 2;
    case D3DPT_LINESTRIP: return static_cast<std::uint64_t>(primitives) + 1;
    default: return 0;
  }
}

// Layout of a flexible vertex format.
struct FvfLayout {
  // The position is already in screen space with its reciprocal w, so ProcessFixed copies it
  // instead of transforming it.
  bool rhw = false;
  // Byte offsets from the start of a vertex. The diffuse and specular ones mean something only
  // when their flags below are set; size is the smallest stride that holds the whole vertex.
  std::uint32_t position = 0, diffuse = 0, specular = 0, size = 0;
  bool hasDiffuse = false, hasSpecular = false;
  int texSets = 0;
  std::uint32_t texOffset[kTexCoordSets] = {};
  int texComponents[kTexCoordSets] = {};
};
// Walks the fields in the fixed order Direct3D lays them out and adds up their sizes. XYZRHW with
// a diffuse colour and one two-component coordinate set puts the colour at 16, the coordinates at
// 20 and gives a size of 28. Fields that are absent are not reset, so the caller passes a fresh
// layout.
bool ParseFvf(DWORD fvf, FvfLayout* l) {
  std::uint32_t off = 0;
  switch (fvf & D3DFVF_POSITION_MASK) {
    case D3DFVF_XYZ: off = 12; break;
    case D3DFVF_XYZRHW: off = 16; l->rhw = true; break;
    // Each blend weight adds 4 bytes after the 12 of the position. The weights are stepped over so
    // that later offsets come out right; nothing reads them.
    case D3DFVF_XYZB1: off = 16; break;
    case D3DFVF_XYZB2: off = 20; break;
    case D3DFVF_XYZB3: off = 24; break;
    case D3DFVF_XYZB4: off = 28; break;
    case D3DFVF_XYZB5: off = 32; break;
    default: return false;  // no position
  }
  // The normal and the point size only take up room here: their offsets are not kept, as the
  // vertex stage does not use them.
  if (fvf & D3DFVF_NORMAL) off += 12;
  if (fvf & D3DFVF_PSIZE) off += 4;
  if (fvf & D3DFVF_DIFFUSE) {
    l->hasDiffuse = true;
    l->diffuse = off;
    off += 4;
  }
  if (fvf & D3DFVF_SPECULAR) {
    l->hasSpecular = true;
    l->specular = off;
    off += 4;
  }
  l->texSets = static_cast<int>((fvf & D3DFVF_TEXCOUNT_MASK) >> D3DFVF_TEXCOUNT_SHIFT);
  // The count field can name more sets than the layout's arrays hold, so it is checked before the
  // loop writes into them.
  if (l->texSets > kTexCoordSets) return false;
  for (int i = 0; i < l->texSets; ++i) {
    // Two bits per set, from bit 16 upwards, give the number of floats. The coding is not in
    // numeric order: 0 means two floats, 1 three, 2 four and 3 one, so plain sets need no extra
    // bits.
    static constexpr int kComponents[4] = {2, 3, 4, 1};
    l->texComponents[i] = kComponents[(fvf >> (16 + 2 * i)) & 3];
    l->texOffset[i] = off;
    off += 4 * l->texComponents[i];
  }
  l->size = off;
  return true;
}

float ReadFloat(const std::uint8_t* p) {
  float f;
  std::memcpy(&f, p, 4);
  return f;
}
// Unpacks an ARGB value into red, green, blue, alpha and keeps the 0 to 255 scale: 0x80FF4020
// becomes 255, 64, 32, 128. ProcessShader multiplies its colours by 255 to arrive at the same
// scale.
void ColourToFloats(DWORD c, float out[4]) {
  out[0] = static_cast<float>((c >> 16) & 0xFF);
  out[1] = static_cast<float>((c >> 8) & 0xFF);
  out[2] = static_cast<float>(c & 0xFF);
  out[3] = static_cast<float>(c >> 24);
}

// The cast is unchecked, so the pointer must be one of this device's own Surface objects; an
// interface implemented by another class must not reach it.
Surface* AsSurface(IDirect3DSurface8* s) { return static_cast<Surface*>(s); }

}  // namespace

// ---------------------------------------------------------------------------------------------------------
// Capabilities

D3DCAPS8 DeviceCaps(D3DDEVTYPE type) {
  // Starts from all zeros, so a capability not named below reads as absent. The result is more
  // than a report: CreateTexture, CreateRenderTarget and the draw calls take their limits from it,
  // and a test's override therefore changes what the device accepts as well as what it claims.
  D3DCAPS8 c{};
  c.DeviceType = type;
  c.AdapterOrdinal = 0;
  c.Caps2 = D3DCAPS2_CANRENDERWINDOWED | D3DCAPS2_DYNAMICTEXTURES;
  c.Caps3 = D3DCAPS3_ALPHA_FULLSCREEN_FLIP_OR_DISCARD;
  c.PresentationIntervals = D3DPRESENT_INTERVAL_CAPS;
  c.DevCaps = D3DDEVCAPS_EXECUTESYSTEMMEMORY | D3DDEVCAPS_TLVERTEXSYSTEMMEMORY | D3DDEVCAPS_TEXTURESYSTEMMEMORY |
              D3DDEVCAPS_DRAWPRIMTLVERTEX | D3DDEVCAPS_CANRENDERAFTERFLIP | D3DDEVCAPS_DRAWPRIMITIVES2 |
              D3DDEVCAPS_DRAWPRIMITIVES2EX | D3DDEVCAPS_HWTRANSFORMANDLIGHT | D3DDEVCAPS_HWRASTERIZATION;
  c.PrimitiveMiscCaps = D3DPMISCCAPS_CULLNONE | D3DPMISCCAPS_CULLCW | D3DPMISCCAPS_CULLCCW | D3DPMISCCAPS_BLENDOP;
  c.ZCmpCaps = 0;
  c.SrcBlendCaps = c.DestBlendCaps = D3DPBLENDCAPS_ALL;
  c.AlphaCmpCaps = 0xFF;
  c.ShadeCaps = D3DPSHADECAPS_COLORGOURAUDRGB | D3DPSHADECAPS_ALPHAGOURAUDBLEND;
  c.TextureCaps = D3DPTEXTURECAPS_PERSPECTIVE | D3DPTEXTURECAPS_ALPHA;
  c.TextureFilterCaps = D3DPTFILTERCAPS_MINFPOINT | D3DPTFILTERCAPS_MINFLINEAR | D3DPTFILTERCAPS_MAGFPOINT |
                        D3DPTFILTERCAPS_MAGFLINEAR;
  c.TextureAddressCaps = D3DPTADDRESSCAPS_WRAP | D3DPTADDRESSCAPS_CLAMP | D3DPTADDRESSCAPS_INDEPENDENTUV;
  c.MaxTextureWidth = c.MaxTextureHeight = 2048;
  c.MaxTextureRepeat = 8192;
  c.MaxTextureAspectRatio = 2048;
  c.MaxAnisotropy = 1;
  c.MaxVertexW = 1e10f;
  c.GuardBandLeft = c.GuardBandTop = -16777216.0f;
  c.GuardBandRight = c.GuardBandBottom = 16777216.0f;
  // The low bits of this field hold the number of texture coordinate sets, the same bound that
  // ParseFvf enforces.
  c.FVFCaps = kTexCoordSets;
  c.TextureOpCaps = D3DTEXOPCAPS_DISABLE | D3DTEXOPCAPS_SELECTARG1 | D3DTEXOPCAPS_SELECTARG2 |
                    D3DTEXOPCAPS_MODULATE | D3DTEXOPCAPS_MODULATE2X | D3DTEXOPCAPS_MODULATE4X | D3DTEXOPCAPS_ADD |
                    D3DTEXOPCAPS_ADDSIGNED | D3DTEXOPCAPS_SUBTRACT | D3DTEXOPCAPS_BLENDDIFFUSEALPHA |
                    D3DTEXOPCAPS_BLENDTEXTUREALPHA | D3DTEXOPCAPS_BLENDCURRENTALPHA;
  c.MaxTextureBlendStages = 8;
  c.MaxSimultaneousTextures = 8;
  c.MaxPointSize = 1.0f;
  c.MaxPrimitiveCount = 0xFFFFF;
  c.MaxVertexIndex = 0xFFFFF;
  c.MaxStreams = 1;
  // Keep this in step with SetStreamSource, which refuses a larger stride with a literal 255 of
  // its own.
  c.MaxStreamStride = 255;
  c.VertexShaderVersion = D3DVS_VERSION(1, 1);
  c.MaxVertexShaderConst = kVertexConstants;
  c.PixelShaderVersion = D3DPS_VERSION(1, 4);
  c.MaxPixelShaderValue = 8.0f;
  // The override is copied under the lock and called after it is released, so it may itself use
  // the testing functions, which take the same lock.
  std::function<void(D3DCAPS8&)> edit;
  {
    std::lock_guard lock(hooks().lock);
    edit = hooks().capsOverride;
  }
  if (edit) edit(c);
  return c;
}

// ---------------------------------------------------------------------------------------------------------
// Direct3D object

IDirect3D8* Direct3DCreate8Impl(UINT sdkVersion) {
  // The version must match exactly; a null result is how Direct3D 8 tells the caller that the
  // interface could not be made.
  if (sdkVersion != D3D_SDK_VERSION) return nullptr;
  {
    std::lock_guard lock(hooks().lock);
    if (hooks().unavailable) return nullptr;
  }
  return new Direct3D();
}

ULONG Direct3D::AddRef() { return ++refs_; }
// The count left is kept in a local because the object, and refs_ with it, is gone after the
// delete.
ULONG Direct3D::Release() {
  const ULONG left = --refs_;
  if (left == 0) delete this;
  return left;
}

namespace {
// The adapter's mode list: common sizes up to the desktop size, in the display format, at 60 Hz. Full screen
// shows a mode's picture scaled to the desktop, so the wide sizes 800 x 450 and 1024 x 576 are offered too.
std::vector<D3DDISPLAYMODE> AdapterModes() {
  const platform::sdl::DesktopInfo desk = platform::sdl::Desktop();
  static constexpr UINT kSizes[][2] = {{640, 480},   {800, 450},   {800, 600},   {1024, 576},  {1024, 768},
                                       {1280, 720},  {1280, 960},  {1280, 1024}, {1366, 768},  {1600, 900},
                                       {1600, 1200}, {1920, 1080}, {1920, 1200}, {2560, 1440}, {3840, 2160}};
  // A desktop size that is not known, given as zero or less, is taken to be 1920 x 1080.
  // GetAdapterDisplayMode uses the same fallback, so the current mode and the list agree.
  const UINT dw = desk.width > 0 ? static_cast<UINT>(desk.width) : 1920;
  const UINT dh = desk.height > 0 ? static_cast<UINT>(desk.height) : 1080;
  std::vector<D3DDISPLAYMODE> modes;
  bool haveDesktop = false;
  for (const auto& s : kSizes) {
    // A size must fit in both directions. On a 1440 x 900 desktop 1366 x 768 stays, while 1280 x
    // 960 is dropped for its height; seven sizes of the table remain and the desktop's own is
    // added after them as the eighth.
    if (s[0] > dw || s[1] > dh) continue;
    modes.push_back({s[0], s[1], 60, D3DFMT_X8R8G8B8});
    haveDesktop = haveDesktop || (s[0] == dw && s[1] == dh);
  }
  // This keeps the list from being empty and makes sure the desktop's own size is on offer, even
  // when it is smaller than every size in the table.
  if (!haveDesktop) modes.push_back({dw, dh, 60, D3DFMT_X8R8G8B8});
  return modes;
}
}  // namespace

UINT Direct3D::GetAdapterModeCount(UINT adapter) {
  return adapter == 0 ? static_cast<UINT>(AdapterModes().size()) : 0;
}

HRESULT Direct3D::EnumAdapterModes(UINT adapter, UINT mode, D3DDISPLAYMODE* displayMode) {
  if (adapter != 0 || !displayMode) return D3DERR_INVALIDCALL;
  // The list is built again on each call, as it is for GetAdapterModeCount, so an index belongs to
  // the desktop size of the moment. An index past the end is an error, which also ends a caller's
  // enumeration.
  const auto modes = AdapterModes();
  if (mode >= modes.size()) return D3DERR_INVALIDCALL;
  *displayMode = modes[mode];
  return D3D_OK;
}

HRESULT Direct3D::GetAdapterDisplayMode(UINT adapter, D3DDISPLAYMODE* mode) {
  if (adapter != 0 || !mode) return D3DERR_INVALIDCALL;
  const platform::sdl::DesktopInfo desk = platform::sdl::Desktop();
  mode->Width = desk.width > 0 ? static_cast<UINT>(desk.width) : 1920;
  mode->Height = desk.height > 0 ? static_cast<UINT>(desk.height) : 1080;
  mode->RefreshRate = desk.refresh > 0 ? static_cast<UINT>(desk.refresh) : 60;
  mode->Format = D3DFMT_X8R8G8B8;
  return D3D_OK;
}

HRESULT Direct3D::CheckDeviceType(UINT adapter, D3DDEVTYPE, D3DFORMAT displayFormat, D3DFORMAT backBufferFormat,
                                  BOOL) {
  // The device type and the windowed flag do not matter to the answer: both formats only have to
  // be ones that can be drawn into.
  if (adapter != 0) return D3DERR_INVALIDCALL;
  return IsRenderTargetFormat(displayFormat) && IsRenderTargetFormat(backBufferFormat) ? D3D_OK
                                                                                       : D3DERR_NOTAVAILABLE;
}

HRESULT Direct3D::CheckDeviceFormat(UINT adapter, D3DDEVTYPE, D3DFORMAT, DWORD usage, D3DRESOURCETYPE resourceType,
                                    D3DFORMAT checkFormat) {
  if (adapter != 0) return D3DERR_INVALIDCALL;
  {
    std::lock_guard lock(hooks().lock);
    // The refusal runs with the hooks' lock held, unlike the device refusal and the caps override,
    // so it must not call a testing function that takes that lock.
    if (hooks().refuseFormat && hooks().refuseFormat(checkFormat, usage)) return D3DERR_NOTAVAILABLE;
  }
  // Depth usage is answered before the resource type is looked at, and from its own list of
  // formats. The colour checks below apply only to textures and surfaces.
  if (usage & D3DUSAGE_DEPTHSTENCIL) return IsDepthFormat(checkFormat) ? D3D_OK : D3DERR_NOTAVAILABLE;
  if (resourceType != D3DRTYPE_TEXTURE && resourceType != D3DRTYPE_SURFACE) return D3DERR_NOTAVAILABLE;
  if (usage & D3DUSAGE_RENDERTARGET) return IsRenderTargetFormat(checkFormat) ? D3D_OK : D3DERR_NOTAVAILABLE;
  return IsColourFormat(checkFormat) ? D3D_OK : D3DERR_NOTAVAILABLE;
}

HRESULT Direct3D::GetDeviceCaps(UINT adapter, D3DDEVTYPE type, D3DCAPS8* caps) {
  if (adapter != 0 || !caps || type < D3DDEVTYPE_HAL || type > D3DDEVTYPE_SW) return D3DERR_INVALIDCALL;
  *caps = DeviceCaps(type);
  return D3D_OK;
}

HRESULT Direct3D::CreateDevice(UINT adapter, D3DDEVTYPE type, HWND focusWindow, DWORD behaviorFlags,
                               D3DPRESENT_PARAMETERS* parameters, IDirect3DDevice8** device) {
  if (!device) return D3DERR_INVALIDCALL;
  *device = nullptr;
  if (adapter != 0 || !parameters || type < D3DDEVTYPE_HAL || type > D3DDEVTYPE_SW) return D3DERR_INVALIDCALL;
  const DWORD vp = behaviorFlags & (D3DCREATE_SOFTWARE_VERTEXPROCESSING | D3DCREATE_HARDWARE_VERTEXPROCESSING |
                                    D3DCREATE_MIXED_VERTEXPROCESSING);
  // Exactly one kind of vertex processing must be asked for. Masking and then comparing with each
  // single flag refuses both none of them and a combination such as software together with
  // hardware.
  if (vp != D3DCREATE_SOFTWARE_VERTEXPROCESSING && vp != D3DCREATE_HARDWARE_VERTEXPROCESSING &&
      vp != D3DCREATE_MIXED_VERTEXPROCESSING)
    return D3DERR_INVALIDCALL;
  std::function<bool(D3DDEVTYPE, DWORD)> refuse;
  {
    std::lock_guard lock(hooks().lock);
    // Copied out so that the refusal is called without the hooks' lock and may use the testing
    // functions.
    refuse = hooks().refuseDevice;
  }
  if (refuse && refuse(type, behaviorFlags)) return D3DERR_NOTAVAILABLE;
  Device* d = new Device(this, type, focusWindow, behaviorFlags);
  const HRESULT hr = d->Initialize(parameters);
  if (FAILED(hr)) {
    // The destructor copes with a device whose back buffer was not built: it tests each pointer
    // and gives back the reference the constructor took on this object. The caller's device
    // pointer stays null.
    d->Release();
    return hr;
  }
  *device = d;
  return D3D_OK;
}

// ---------------------------------------------------------------------------------------------------------
// Device

Device::Device(Direct3D* owner, D3DDEVTYPE type, HWND focus, DWORD flags)
    : core_(std::make_shared<DeviceCore>()), owner_(owner) {
  // The device uses the Direct3D object for GetDirect3D and GetDisplayMode, so it keeps it alive
  // until the destructor releases it.
  owner_->AddRef();
  // Resources share the core and reach the device through this pointer. The destructor sets it
  // back to null, so code holding a resource that outlives the device must test it, as ReadSurface
  // does.
  core_->device = this;
  creation_ = {0, type, focus, flags};
}

Device::~Device() {
  // The guard ends with the destructor's body, before the members are destroyed, so the core and
  // its mutex are still there when it unlocks.
  std::lock_guard lock(core_->lock);
  // Nothing recorded or kept is drawn any more: the textures released below need not wait for it.
  record_.SetTarget(nullptr);
  group_.Drop();
  ReleaseBindings();
  if (renderTarget_) renderTarget_->Release();
  if (depthStencil_) depthStencil_->Release();
  if (backBuffer_) backBuffer_->Release();
  vertexShaders_.clear();
  pixelShaders_.clear();
  core_->device = nullptr;
  owner_->Release();
}

HRESULT Device::Initialize(D3DPRESENT_PARAMETERS* parameters) {
  std::lock_guard lock(core_->lock);
  const HRESULT hr = BuildBackBuffer(parameters);
  if (FAILED(hr)) return hr;
  // Must come after the back buffer is built, since the defaults point the render target and the
  // viewport at it. Reset keeps the same order.
  DefaultState();
  return D3D_OK;
}

HRESULT Device::BuildBackBuffer(D3DPRESENT_PARAMETERS* pp) {
  // A count of 0 is let through and becomes 1 further down; there is one back buffer and no
  // multisampling. The parameters are completed in place, and the device's own members are left
  // alone until every check and the allocation have succeeded, so a failure leaves the earlier
  // back buffer in use.
  if (!pp || pp->BackBufferCount > 1 || pp->MultiSampleType != D3DMULTISAMPLE_NONE ||
      pp->SwapEffect < D3DSWAPEFFECT_DISCARD || pp->SwapEffect > D3DSWAPEFFECT_COPY_VSYNC)
    return D3DERR_INVALIDCALL;
  if (pp->BackBufferWidth == 0 || pp->BackBufferHeight == 0) {
    // A windowed device takes the client area of its window.
    RECT client{0, 0, 0, 0};
    const HWND window = pp->hDeviceWindow ? pp->hDeviceWindow : creation_.hFocusWindow;
    if (!window || !::GetClientRect(window, &client) || client.right <= client.left || client.bottom <= client.top)
      client = {0, 0, 640, 480};
    // Only a side given as zero is filled in. With 800 x 0 asked for and a client area of 1024 x
    // 768 the result is 800 x 768; with no usable window it is 800 x 480.
    if (pp->BackBufferWidth == 0) pp->BackBufferWidth = static_cast<UINT>(client.right - client.left);
    if (pp->BackBufferHeight == 0) pp->BackBufferHeight = static_cast<UINT>(client.bottom - client.top);
  }
  // Only a windowed device may leave its format open. For full screen the unknown format goes on
  // to the next check as it is.
  if (pp->BackBufferFormat == D3DFMT_UNKNOWN && pp->Windowed) pp->BackBufferFormat = D3DFMT_X8R8G8B8;
  if (!IsRenderTargetFormat(pp->BackBufferFormat)) return D3DERR_INVALIDCALL;
  if (pp->BackBufferCount == 0) pp->BackBufferCount = 1;
  auto* buffer = new Surface(core_, Surface::Kind::BackBuffer, D3DPOOL_DEFAULT, D3DUSAGE_RENDERTARGET,
                             (pp->Flags & 1) != 0);  // D3DPRESENTFLAG_LOCKABLE_BACKBUFFER
  if (!buffer->Allocate(pp->BackBufferFormat, pp->BackBufferWidth, pp->BackBufferHeight)) {
    buffer->Release();
    return D3DERR_OUTOFVIDEOMEMORY;
  }
  // This drops only the reference held as the back buffer. The render target has one of its own,
  // which DefaultState replaces afterwards.
  if (backBuffer_) backBuffer_->Release();
  backBuffer_ = buffer;
  // The record draws straight into the back buffer's image, so it has to be given the new one
  // whenever the buffer is replaced.
  record_.SetTarget(&backBuffer_->image());
  // Present later reads the window and the swap effect from this completed copy, not from the
  // caller's structure.
  params_ = *pp;
  return D3D_OK;
}

// Sets each pointer to null after releasing it, so it can be called again without releasing twice:
// DefaultState and the destructor both use it.
void Device::ReleaseBindings() {
  for (Texture*& t : textures_) {
    if (t) t->Release();
    t = nullptr;
  }
  if (stream_) stream_->Release();
  stream_ = nullptr;
  streamStride_ = 0;
}

// The platform's documented defaults; the render target returns to the back buffer and the viewport covers it.
void Device::DefaultState() {
  // Shared by Initialize and Reset. Created shaders and their handles survive it; only the current
  // choice of shader, the constants and the bindings go back.
  ReleaseBindings();
  // Zeroes every state first, so a state not listed below has the default 0.
  std::fill(std::begin(renderStates_), std::end(renderStates_), 0u);
  DWORD* rs = renderStates_;
  rs[D3DRS_ZENABLE] = params_.EnableAutoDepthStencil ? D3DZB_TRUE : D3DZB_FALSE;
  rs[D3DRS_FILLMODE] = D3DFILL_SOLID;
  rs[D3DRS_SHADEMODE] = D3DSHADE_GOURAUD;
  rs[D3DRS_ZWRITEENABLE] = TRUE;
  rs[D3DRS_LASTPIXEL] = TRUE;
  rs[D3DRS_SRCBLEND] = D3DBLEND_ONE;
  rs[D3DRS_DESTBLEND] = D3DBLEND_ZERO;
  rs[D3DRS_CULLMODE] = D3DCULL_CCW;
  rs[D3DRS_ZFUNC] = D3DCMP_LESSEQUAL;
  rs[D3DRS_ALPHAFUNC] = D3DCMP_ALWAYS;
  // Float states are stored as their bit patterns, as a caller passes them through SetRenderState;
  // storing a plain 1 would read back as a tiny fraction.
  rs[D3DRS_FOGSTART] = BitsOf(0.0f);
  rs[D3DRS_FOGEND] = BitsOf(1.0f);
  rs[D3DRS_FOGDENSITY] = BitsOf(1.0f);
  rs[D3DRS_STENCILFAIL] = rs[D3DRS_STENCILZFAIL] = rs[D3DRS_STENCILPASS] = 1;  // KEEP
  rs[D3DRS_STENCILFUNC] = D3DCMP_ALWAYS;
  rs[D3DRS_STENCILMASK] = rs[D3DRS_STENCILWRITEMASK] = 0xFFFFFFFFu;
  rs[D3DRS_TEXTUREFACTOR] = 0xFFFFFFFFu;
  rs[D3DRS_CLIPPING] = TRUE;
  rs[D3DRS_LIGHTING] = TRUE;
  rs[D3DRS_COLORVERTEX] = TRUE;
  rs[D3DRS_LOCALVIEWER] = TRUE;
  rs[D3DRS_DIFFUSEMATERIALSOURCE] = 1;
  rs[D3DRS_SPECULARMATERIALSOURCE] = 2;
  rs[D3DRS_SOFTWAREVERTEXPROCESSING] = (creation_.BehaviorFlags & D3DCREATE_SOFTWARE_VERTEXPROCESSING) ? TRUE : FALSE;
  rs[D3DRS_POINTSIZE] = BitsOf(1.0f);
  rs[D3DRS_POINTSIZE_MIN] = BitsOf(1.0f);
  rs[D3DRS_POINTSIZE_MAX] = BitsOf(64.0f);
  rs[D3DRS_MULTISAMPLEANTIALIAS] = TRUE;
  rs[D3DRS_MULTISAMPLEMASK] = 0xFFFFFFFFu;
  rs[D3DRS_COLORWRITEENABLE] = 0xF;
  rs[D3DRS_BLENDOP] = D3DBLENDOP_ADD;
  for (int s = 0; s < kStages; ++s) {
    DWORD* t = stageStates_[s];
    std::fill(t, t + D3DTSS_COUNT, 0u);
    // Only stage 0 is active: it multiplies the texture by the current colour and takes its alpha
    // from the texture. The other stages are disabled until the program sets them.
    t[D3DTSS_COLOROP] = s == 0 ? D3DTOP_MODULATE : D3DTOP_DISABLE;
    t[D3DTSS_COLORARG1] = D3DTA_TEXTURE;
    t[D3DTSS_COLORARG2] = D3DTA_CURRENT;
    t[D3DTSS_ALPHAOP] = s == 0 ? D3DTOP_SELECTARG1 : D3DTOP_DISABLE;
    t[D3DTSS_ALPHAARG1] = D3DTA_TEXTURE;
    t[D3DTSS_ALPHAARG2] = D3DTA_CURRENT;
    // Each stage starts with the coordinate set of its own number, so stage 2 reads set 2.
    t[D3DTSS_TEXCOORDINDEX] = static_cast<DWORD>(s);
    t[D3DTSS_ADDRESSU] = t[D3DTSS_ADDRESSV] = t[D3DTSS_ADDRESSW] = D3DTADDRESS_WRAP;
    t[D3DTSS_MAGFILTER] = t[D3DTSS_MINFILTER] = D3DTEXF_POINT;
    t[D3DTSS_MIPFILTER] = D3DTEXF_NONE;
    t[D3DTSS_MAXANISOTROPY] = 1;
    t[D3DTSS_COLORARG0] = t[D3DTSS_ALPHAARG0] = t[D3DTSS_RESULTARG] = D3DTA_CURRENT;
  }
  // An empty map means identity for every transform, because the readers fall back to Identity.
  transforms_.clear();
  material_ = {};
  vertexShader_ = 0;
  pixelShader_ = 0;
  std::memset(vsConstants_, 0, sizeof vsConstants_);
  std::memset(psConstants_, 0, sizeof psConstants_);
  if (renderTarget_) renderTarget_->Release();
  // The back buffer is now held twice, as backBuffer_ and as the target. Each of them is released
  // by itself, so a later SetRenderTarget cannot destroy the back buffer.
  renderTarget_ = AddRefed(backBuffer_);
  if (depthStencil_) depthStencil_->Release();
  depthStencil_ = nullptr;
  viewport_ = {0, 0, backBuffer_->image().width, backBuffer_->image().height, 0.0f, 1.0f};
  inScene_ = false;
}

ULONG Device::AddRef() { return ++refs_; }
ULONG Device::Release() {
  const ULONG left = --refs_;
  if (left == 0) delete this;
  return left;
}

HRESULT Device::TestCooperativeLevel() {
  // Lost stays until a test changes it, and Reset is refused meanwhile. NotReset asks the program
  // for a Reset, and a successful one turns it back to None. No lock is taken, so Present can call
  // this while it holds the device's lock.
  switch (hooks().loss.load(std::memory_order_acquire)) {
    case testing::DeviceLoss::Lost: return D3DERR_DEVICELOST;
    case testing::DeviceLoss::NotReset: return D3DERR_DEVICENOTRESET;
    default: return D3D_OK;
  }
}

UINT Device::GetAvailableTextureMem() {
  std::uint64_t total;
  {
    std::lock_guard lock(hooks().lock);
    total = hooks().textureMemory;
  }
  const std::uint64_t used = LiveResourceBytes().load();
  // More live bytes than the total counts as nothing left rather than wrapping below zero. With
  // the default total and 10 MB live, 257,949,696 bytes are reported; the next line caps the
  // answer because the interface returns 32 bits.
  const std::uint64_t avail = used >= total ? 0 : total - used;
  return static_cast<UINT>(std::min<std::uint64_t>(avail, 0xFFFFFFFFu));
}

HRESULT Device::ResourceManagerDiscardBytes(DWORD) { return D3D_OK; }

HRESULT Device::GetDirect3D(IDirect3D8** d3d) {
  if (!d3d) return D3DERR_INVALIDCALL;
  *d3d = AddRefed(owner_);
  return D3D_OK;
}

HRESULT Device::GetDeviceCaps(D3DCAPS8* caps) {
  if (!caps) return D3DERR_INVALIDCALL;
  *caps = DeviceCaps(creation_.DeviceType);
  return D3D_OK;
}

HRESULT Device::GetDisplayMode(D3DDISPLAYMODE* mode) { return owner_->GetAdapterDisplayMode(0, mode); }

HRESULT Device::GetCreationParameters(D3DDEVICE_CREATION_PARAMETERS* parameters) {
  if (!parameters) return D3DERR_INVALIDCALL;
  *parameters = creation_;
  return D3D_OK;
}

HRESULT Device::Reset(D3DPRESENT_PARAMETERS* parameters) {
  std::lock_guard lock(core_->lock);
  // Kept draws refer to the present target and textures, which are replaced below, so they are
  // drawn before anything changes.
  DrawKept();
  {
    std::lock_guard h(hooks().lock);
    if (hooks().loss == testing::DeviceLoss::Lost) return D3DERR_DEVICELOST;
    // As on the platform, a reset needs every DEFAULT-pool resource released first (strict mode).
    if (hooks().strictReset && core_->liveDefaultPool.load() > 0) return D3DERR_INVALIDCALL;
  }
  if (!parameters) return D3DERR_INVALIDCALL;
  // Works on a copy: the completed sizes and format go back to the caller only when the reset has
  // succeeded.
  D3DPRESENT_PARAMETERS pp = *parameters;
  const HRESULT hr = BuildBackBuffer(&pp);
  if (FAILED(hr)) return hr;
  *parameters = pp;
  DefaultState();
  {
    std::lock_guard h(hooks().lock);
    // A loss set by a test while this ran as Lost is left alone; only the state that was waiting
    // for a reset is cleared.
    if (hooks().loss == testing::DeviceLoss::NotReset) hooks().loss = testing::DeviceLoss::None;
  }
  return D3D_OK;
}

void Device::BeginDrawGroup() {
  std::lock_guard lock(core_->lock);
  {
    std::lock_guard h(hooks().lock);
    // With grouping turned off the group is not opened, and the matching EndDrawGroup still does
    // no harm.
    if (!hooks().drawGroups) return;
  }
  group_.Open();
}

HRESULT Device::EndDrawGroup() {
  std::lock_guard lock(core_->lock);
  // Kept draws run before the group is closed, so a failure among them is part of the result
  // returned here.
  DrawKept();
  group_.Close();
  // The flag gathers failures from every DrawKept since the last call, including those that
  // Present, Reset or a change of target brought on. It is reported once and then cleared.
  const bool failed = groupFailed_;
  groupFailed_ = false;
  return failed ? D3DERR_INVALIDCALL : D3D_OK;
}

void Device::DrawKept() {
  // A kept draw has already told its caller D3D_OK, so a failure when it is really drawn has
  // nowhere to go at once; it is remembered for EndDrawGroup.
  if (group_.pending() && !group_.Run()) groupFailed_ = true;
}

void Device::ImageRead(const Image& image) {
  // Call this before reading an image's pixels from outside the drawing code. Draws still waiting,
  // in the group or in the recorded frame, have not reached the pixels yet and are carried out
  // first. The record matters only for the back buffer, the one image it draws into.
  if (group_.Touches(image)) DrawKept();
  if (backBuffer_ && &image == &backBuffer_->image() && record_.recording()) record_.DrawPending();
}

void Device::ImageChanging(Image& image) {
  // Call this before writing to an image. Kept draws that use it must run first, as they were
  // issued against the old pixels.
  if (group_.Touches(image)) DrawKept();
  ImageChangingUnderKeptDraws(image);
}

void Device::ImageChangingUnderKeptDraws(Image& image) {
  // The part of ImageChanging that leaves the group alone, for Clear, which places its change
  // behind the kept draws by itself. Recorded draws are carried out when the image is the back
  // buffer they draw into or a texture they read, so that they meet the pixels as they were.
  if (backBuffer_ && &image == &backBuffer_->image())
    record_.DrawPending();
  else if (record_.Reads(image))
    record_.DrawPending();
  // A fresh version number marks the content as changed, so anything worked out from the old
  // pixels can be told apart from the new.
  image.version = NextImageVersion();
}

HRESULT Device::Present(const RECT* source, const RECT* dest, HWND destWindow, const void*) {
  std::lock_guard lock(core_->lock);
  DrawKept();
  const HRESULT level = TestCooperativeLevel();
  // Either kind of loss is reported as lost here; a program learns from TestCooperativeLevel
  // whether it may reset.
  if (level != D3D_OK) return D3DERR_DEVICELOST;
  const Image& image = backBuffer_->image();
  RECT src{0, 0, static_cast<LONG>(image.width), static_cast<LONG>(image.height)};
  if (source) {
    // Kept as asked (the destination follows the part of it inside the back buffer); nothing inside is an error.
    src = *source;
    // Only the overlap with the back buffer has to be non-empty. For an 800 x 600 buffer, left -10
    // and right 100 is accepted, while left 800 and right 900 is refused because 800 is not below
    // 800.
    if (std::max<LONG>(src.left, 0) >= std::min<LONG>(src.right, static_cast<LONG>(image.width)) ||
        std::max<LONG>(src.top, 0) >= std::min<LONG>(src.bottom, static_cast<LONG>(image.height)))
      return D3DERR_INVALIDCALL;
  }
  // Completes the recorded frame, so the image holds every pixel before the dump and the window
  // read it. The row count is kept for RowsDrawnAtLastPresent.
  recordedRowsDrawn_ = record_.Finish();
  ++presentedFrames_;
  std::uint64_t frame;
  std::string dumpPath;
  {
    std::lock_guard h(hooks().lock);
    ReadSnapshotVariable(hooks());
    // The dump entries are matched against this process-wide number. If several entries name the
    // same frame, the last one in the list wins.
    frame = ++hooks().presented;
    for (const auto& [dumpFrame, path] : hooks().dumps)
      if (dumpFrame == frame) dumpPath = path;
  }
  // A path from the dump list comes first; the script is asked only when that list has nothing for
  // this frame.
  if (dumpPath.empty()) dumpPath = platform::sdl::ScriptedSnapshotPath(frame);
  if (!dumpPath.empty()) WriteBmp(image, dumpPath.c_str());
  // The window given to this call wins, then the one in the presentation parameters, then the
  // focus window from the creation.
  const HWND window = destWindow ? destWindow : (params_.hDeviceWindow ? params_.hDeviceWindow : creation_.hFocusWindow);
  const bool vsync = params_.SwapEffect == D3DSWAPEFFECT_COPY_VSYNC;
  const std::uint64_t serial = NextImageVersion();
  const bool waited =
      PresentToWindow(window, image, src, dest, vsync, PresentChange{serial, presentSerial_, record_.changedRows()});
  // The serial of this picture and the clearing of the changed rows belong together: the next
  // present names this serial as its predecessor and lists only the rows changed since.
  presentSerial_ = serial;
  record_.ClearChanged();
  platform::sdl::ApplyScriptedInput(window, frame);
  // Asked to wait for the refresh: the pacer keeps to the refresh schedule unless the renderer really waited.
  if (vsync && window && platform::sdl::GetSdlWindow(window)) pacer_.Wait(waited);
  return D3D_OK;
}

HRESULT Device::GetBackBuffer(UINT index, D3DBACKBUFFER_TYPE type, IDirect3DSurface8** surface) {
  // BuildBackBuffer makes a single buffer, so index 0 is the only one there is.
  if (!surface || index != 0 || type != D3DBACKBUFFER_TYPE_MONO) return D3DERR_INVALIDCALL;
  std::lock_guard lock(core_->lock);
  *surface = AddRefed(backBuffer_);
  return D3D_OK;
}

HRESULT Device::GetRasterStatus(D3DRASTER_STATUS* status) {
  if (!status) return D3DERR_INVALIDCALL;
  *status = {FALSE, 0};
  return D3D_OK;
}

HRESULT Device::CreateTexture(UINT width, UINT height, UINT levels, DWORD usage, D3DFORMAT format, D3DPOOL pool,
                              IDirect3DTexture8** texture) {
  if (!texture) return D3DERR_INVALIDCALL;
  *texture = nullptr;
  const D3DCAPS8 caps = DeviceCaps(creation_.DeviceType);
  // A texture has exactly one level: 0, which in Direct3D asks for the full chain, and 1 are both
  // accepted and treated alike.
  if (width == 0 || height == 0 || width > caps.MaxTextureWidth || height > caps.MaxTextureHeight || levels > 1 ||
      pool > D3DPOOL_SYSTEMMEM || !IsColourFormat(format))
    return D3DERR_INVALIDCALL;
  // The device's own capabilities do not ask for square textures; this takes effect when a test's
  // override adds the flag.
  if ((caps.TextureCaps & D3DPTEXTURECAPS_SQUAREONLY) && width != height) return D3DERR_INVALIDCALL;
  if ((usage & D3DUSAGE_RENDERTARGET) && (pool != D3DPOOL_DEFAULT || !IsRenderTargetFormat(format)))
    return D3DERR_INVALIDCALL;
  if ((usage & D3DUSAGE_DYNAMIC) && pool == D3DPOOL_MANAGED) return D3DERR_INVALIDCALL;
  if (pool == D3DPOOL_DEFAULT) {
    // Video memory is the reported texture memory.
    std::uint64_t total;
    {
      std::lock_guard h(hooks().lock);
      total = hooks().textureMemory;
    }
    // Widened before multiplying. A 2048 x 2048 texture with 4 bytes per pixel takes 16,777,216
    // bytes, so with the default total sixteen of them just fit and a seventeenth is refused.
    const std::uint64_t bytes = static_cast<std::uint64_t>(width) * height * BytesPerPixel(format);
    if (LiveResourceBytes().load() + bytes > total) return D3DERR_OUTOFVIDEOMEMORY;
  }
  // A new texture is nobody else's yet: its storage is allocated and cleared without the device's lock, so a
  // thread making one never holds up another thread's drawing.
  auto* t = new Texture(core_, usage, pool);
  if (!t->Allocate(format, width, height)) {
    t->Release();
    return D3DERR_OUTOFVIDEOMEMORY;
  }
  *texture = t;
  return D3D_OK;
}

HRESULT Device::CreateVertexBuffer(UINT length, DWORD usage, DWORD fvf, D3DPOOL pool,
                                   IDirect3DVertexBuffer8** buffer) {
  if (!buffer) return D3DERR_INVALIDCALL;
  *buffer = nullptr;
  if (length == 0 || length > (64u << 20) || pool > D3DPOOL_SYSTEMMEM) return D3DERR_INVALIDCALL;
  // A buffer meant for a vertex shader has no vertex format and passes 0. Otherwise the format
  // must be readable and the buffer must hold at least one vertex of it.
  if (fvf != 0) {
    FvfLayout l;
    if (!ParseFvf(fvf, &l) || length < l.size) return D3DERR_INVALIDCALL;
  }
  std::lock_guard lock(core_->lock);
  *buffer = new VertexBuffer(core_, length, usage, fvf, pool);
  return D3D_OK;
}

namespace {
// The largest side of a render target: the device's largest texture, or the back buffer where that is larger
// (the system makes targets the size of the screen).
bool SurfaceSideAllowed(UINT width, UINT height, const D3DCAPS8& caps, const Image& backBuffer) {
  // Each side is judged by itself. With a 2560 x 1440 back buffer and a largest texture of 2048, a
  // target may be up to 2560 wide and 2048 high.
  return width <= std::max<UINT>(caps.MaxTextureWidth, backBuffer.width) &&
         height <= std::max<UINT>(caps.MaxTextureHeight, backBuffer.height);
}

// An image surface lives in system memory, apart from what the device can draw from, so a picture wider than the
// largest texture can be loaded whole and copied out in tiles; only sizes no picture of the game comes near are
// refused.
constexpr UINT kMaxImageSide = 8192;
}  // namespace

HRESULT Device::CreateRenderTarget(UINT width, UINT height, D3DFORMAT format, D3DMULTISAMPLE_TYPE multiSample,
                                   BOOL lockable, IDirect3DSurface8** surface) {
  if (!surface) return D3DERR_INVALIDCALL;
  *surface = nullptr;
  if (!IsRenderTargetFormat(format) || multiSample != D3DMULTISAMPLE_NONE) return D3DERR_INVALIDCALL;
  std::lock_guard lock(core_->lock);
  // DeviceCaps takes the hooks' lock, so it is called here, before the block below takes that lock
  // for the memory check.
  if (!SurfaceSideAllowed(width, height, DeviceCaps(creation_.DeviceType), backBuffer_->image()))
    return D3DERR_INVALIDCALL;
  {
    // A render target lives in video memory, as a default-pool texture does.
    std::lock_guard h(hooks().lock);
    const std::uint64_t bytes = static_cast<std::uint64_t>(width) * height * BytesPerPixel(format);
    if (LiveResourceBytes().load() + bytes > hooks().textureMemory) return D3DERR_OUTOFVIDEOMEMORY;
  }
  auto* s = new Surface(core_, Surface::Kind::RenderTarget, D3DPOOL_DEFAULT, D3DUSAGE_RENDERTARGET, lockable != 0);
  if (!s->Allocate(format, width, height)) {
    s->Release();
    return D3DERR_INVALIDCALL;
  }
  *surface = s;
  return D3D_OK;
}

HRESULT Device::CreateDepthStencilSurface(UINT width, UINT height, D3DFORMAT format,
                                          D3DMULTISAMPLE_TYPE multiSample, IDirect3DSurface8** surface) {
  if (!surface) return D3DERR_INVALIDCALL;
  *surface = nullptr;
  if (!IsDepthFormat(format) || multiSample != D3DMULTISAMPLE_NONE) return D3DERR_INVALIDCALL;
  std::lock_guard lock(core_->lock);
  // Only the one format that is lockable by name gives a surface the program may lock. The
  // surface's memory is not checked against the texture memory as a render target's is.
  auto* s = new Surface(core_, Surface::Kind::DepthStencil, D3DPOOL_DEFAULT, D3DUSAGE_DEPTHSTENCIL,
                        format == D3DFMT_D16_LOCKABLE);
  if (!s->Allocate(format, width, height)) {
    s->Release();
    return D3DERR_INVALIDCALL;
  }
  *surface = s;
  return D3D_OK;
}

HRESULT Device::CreateImageSurface(UINT width, UINT height, D3DFORMAT format, IDirect3DSurface8** surface) {
  if (!surface) return D3DERR_INVALIDCALL;
  *surface = nullptr;
  if (!IsColourFormat(format)) return D3DERR_INVALIDCALL;
  if (width > kMaxImageSide || height > kMaxImageSide) return D3DERR_INVALIDCALL;
  std::lock_guard lock(core_->lock);
  // Lives in system memory and is lockable from the start, so no texture memory is asked for.
  auto* s = new Surface(core_, Surface::Kind::Image, D3DPOOL_SYSTEMMEM, 0, true);
  if (!s->Allocate(format, width, height)) {
    s->Release();
    return D3DERR_INVALIDCALL;
  }
  *surface = s;
  return D3D_OK;
}

HRESULT Device::CopyRects(IDirect3DSurface8* source, const RECT* sourceRects, UINT count, IDirect3DSurface8* dest,
                          const POINT* destPoints) {
  if (!source || !dest || source == dest) return D3DERR_INVALIDCALL;
  std::lock_guard lock(core_->lock);
  Surface* src = AsSurface(source);
  Surface* dst = AsSurface(dest);
  Image& si = src->image();
  Image& di = dst->image();
  // Same format only, no depth surfaces, no conversion and no scaling; neither side may be locked.
  if (src->locked() || dst->locked() || si.format != di.format || !IsColourFormat(si.format) || si.bits.empty() || di.bits.empty())
    return D3DERR_INVALIDCALL;
  // Pending draws into the source must land before it is read, and those that use the destination
  // must run before it is overwritten. Both happen before the rectangles are checked, so a refused
  // copy may have carried out waiting draws but has copied nothing.
  ImageRead(si);
  ImageChanging(di);
  const RECT whole{0, 0, static_cast<LONG>(si.width), static_cast<LONG>(si.height)};
  // Without rectangles the whole source is copied once and the caller's count is ignored.
  if (!sourceRects) count = 1;
  if (count == 0) return D3D_OK;
  auto inside = [](const RECT& r, const Image& im) {
    return r.left >= 0 && r.top >= 0 && r.left < r.right && r.top < r.bottom &&
           static_cast<std::int64_t>(r.right) <= im.width && static_cast<std::int64_t>(r.bottom) <= im.height;
  };
  // Check every rectangle before copying any.
  for (UINT i = 0; i < count; ++i) {
    const RECT r = sourceRects ? sourceRects[i] : whole;
    if (!inside(r, si)) return D3DERR_INVALIDCALL;
    // Without destination points a rectangle lands at the position it had in the source.
    const POINT p = destPoints ? destPoints[i] : POINT{r.left, r.top};
    const RECT d{p.x, p.y, static_cast<LONG>(static_cast<std::int64_t>(p.x) + (r.right - r.left)),
                 static_cast<LONG>(static_cast<std::int64_t>(p.y) + (r.bottom - r.top))};
    // The sums are made again in 64 bits because the LONG values in d may have been cut short.
    // With p.x at 2147483647 and a width of 10 the true sum is 2147483657, which is refused here
    // whatever d holds.
    if (p.x < 0 || p.y < 0 || static_cast<std::int64_t>(p.x) + (r.right - r.left) > di.width ||
        static_cast<std::int64_t>(p.y) + (r.bottom - r.top) > di.height || !inside(d, di))
      return D3DERR_INVALIDCALL;
  }
  const int bpp = BytesPerPixel(si.format);
  for (UINT i = 0; i < count; ++i) {
    const RECT r = sourceRects ? sourceRects[i] : whole;
    const POINT p = destPoints ? destPoints[i] : POINT{r.left, r.top};
    // Rows are copied one at a time, since the two images may have different widths. A rectangle
    // from row 10 copied to y 40 puts source row 12 into row 42.
    const std::size_t bytes = static_cast<std::size_t>(r.right - r.left) * bpp;
    for (LONG y = r.top; y < r.bottom; ++y)
      std::memmove(di.Row(static_cast<std::uint32_t>(p.y + (y - r.top))) + static_cast<std::size_t>(p.x) * bpp,
                   si.Row(static_cast<std::uint32_t>(y)) + static_cast<std::size_t>(r.left) * bpp, bytes);
  }
  return D3D_OK;
}

HRESULT Device::SetRenderTarget(IDirect3DSurface8* target, IDirect3DSurface8* depthStencil) {
  std::lock_guard lock(core_->lock);
  DrawKept();  // the kept draws' target may go with its last reference
  // The two arguments treat null differently: a null target keeps the present one, while a null
  // depth surface takes the depth surface away.
  Surface* t = target ? AsSurface(target) : renderTarget_;
  if (!t->IsRenderTarget() || !IsRenderTargetFormat(t->image().format)) return D3DERR_INVALIDCALL;
  if (depthStencil && AsSurface(depthStencil)->kind() != Surface::Kind::DepthStencil) return D3DERR_INVALIDCALL;
  // The device holds its own references: a caller may release its wrapper right after setting the target.
  t->AddRef();
  // The new reference was taken first, so setting the target that is already set cannot drop its
  // last reference here.
  if (renderTarget_) renderTarget_->Release();
  renderTarget_ = t;
  if (depthStencil) depthStencil->AddRef();
  if (depthStencil_) depthStencil_->Release();
  depthStencil_ = depthStencil ? AsSurface(depthStencil) : nullptr;
  // Setting a target brings the viewport back to the whole of it, as the platform does; a smaller
  // viewport has to be set again afterwards.
  viewport_ = {0, 0, t->image().width, t->image().height, 0.0f, 1.0f};
  return D3D_OK;
}

HRESULT Device::GetRenderTarget(IDirect3DSurface8** target) {
  if (!target) return D3DERR_INVALIDCALL;
  std::lock_guard lock(core_->lock);
  *target = AddRefed(renderTarget_);
  return D3D_OK;
}

HRESULT Device::GetDepthStencilSurface(IDirect3DSurface8** depthStencil) {
  if (!depthStencil) return D3DERR_INVALIDCALL;
  std::lock_guard lock(core_->lock);
  *depthStencil = AddRefed(depthStencil_);
  // Having no depth surface is reported as not found, with a null pointer handed back.
  return depthStencil_ ? D3D_OK : D3DERR_NOTFOUND;
}

HRESULT Device::BeginScene() {
  std::lock_guard lock(core_->lock);
  // Scenes do not nest. The flag serves only to pair the two calls: the draw and clear methods
  // here do not look at it.
  if (inScene_) return D3DERR_INVALIDCALL;
  inScene_ = true;
  return D3D_OK;
}

HRESULT Device::EndScene() {
  std::lock_guard lock(core_->lock);
  if (!inScene_) return D3DERR_INVALIDCALL;
  inScene_ = false;
  // The scene's kept draws are drawn by its end.
  DrawKept();
  return D3D_OK;
}

RECT Device::ViewportRect() const {
  // Clamps the viewport to the present target. On a 640 x 480 target, X 600 with a width of 100
  // ends at 640. The sums use 64 bits so that they cannot wrap, and a viewport starting past the
  // edge gives an empty rectangle.
  const Image& im = renderTarget_->image();
  RECT r{static_cast<LONG>(std::min<DWORD>(viewport_.X, im.width)),
         static_cast<LONG>(std::min<DWORD>(viewport_.Y, im.height)), 0, 0};
  r.right = static_cast<LONG>(std::min<std::uint64_t>(static_cast<std::uint64_t>(viewport_.X) + viewport_.Width, im.width));
  r.bottom =
      static_cast<LONG>(std::min<std::uint64_t>(static_cast<std::uint64_t>(viewport_.Y) + viewport_.Height, im.height));
  return r;
}

namespace {

// A clear of the rectangle, split over the row workers like a draw when it is large (a whole screen costs the
// drawing thread as much as a copied picture; a pixel cleared counts as half a copied one).
void FillRows(Image& im, const RECT& r, D3DCOLOR colour) {
  // An 800 x 600 clear counts as 240,000, half its number of pixels, which RunRowRanges weighs
  // when it splits the rows.
  const double work = 0.5 * static_cast<double>(r.right - r.left) * static_cast<double>(r.bottom - r.top);
  // The ranges count from 0 within the rectangle and leave out their last row. With the top at
  // 100, a range of 0 to 50 clears rows 100 to 149.
  RunRowRanges(work, static_cast<int>(r.bottom - r.top), [&](int first, int last) {
    RECT rows = r;
    rows.top = r.top + first;
    rows.bottom = r.top + last;
    FillImage(im, rows, colour);
  });
}

}  // namespace

HRESULT Device::Clear(DWORD count, const D3DRECT* rects, DWORD flags, D3DCOLOR colour, float, DWORD) {
  std::lock_guard lock(core_->lock);
  // Depth and stencil are accepted only when there is a depth surface, but nothing is written to
  // it: the depth and stencil values are unnamed parameters, and a call that does not ask for the
  // target ends two checks below.
  if ((flags & (D3DCLEAR_ZBUFFER | D3DCLEAR_STENCIL)) && !depthStencil_) return D3DERR_INVALIDCALL;
  if ((count != 0) != (rects != nullptr)) return D3DERR_INVALIDCALL;
  if (!(flags & D3DCLEAR_TARGET)) return D3D_OK;
  // Only the viewport rectangle (and the given rectangles within it) of the current target is cleared.
  const RECT vp = ViewportRect();
  Image& im = renderTarget_->image();
  bool recordFrames, keep;
  {
    std::lock_guard h(hooks().lock);
    // Both settings are copied in one locking, so the rest of the call works with a consistent
    // pair.
    recordFrames = hooks().recordFrames;
    keep = KeepsDraws(hooks());
  }
  // Only a clear without rectangles over the entire target makes every earlier pixel irrelevant,
  // which is what lets a recorded frame start from it.
  const bool startsFrame = recordFrames && !rects && vp.left == 0 && vp.top == 0 &&
                           vp.right == static_cast<LONG>(im.width) && vp.bottom == static_cast<LONG>(im.height);
  // The rectangles to clear: the viewport, or each given one within it; empty ones are left out.
  const auto eachRect = [&](auto clear) {
    // Runs once when no rectangles are given, and the viewport itself is then the rectangle.
    for (DWORD i = 0; i < (rects ? count : 1); ++i) {
      const RECT r = rects ? RECT{std::max(rects[i].x1, vp.left), std::max(rects[i].y1, vp.top),
                                  std::min(rects[i].x2, vp.right), std::min(rects[i].y2, vp.bottom)}
                           : vp;
      if (r.left < r.right && r.top < r.bottom) clear(r);
    }
  };
  // Outside a recorded frame, the clear joins the draws kept for its target (kept draws into another target are
  // drawn first): the bands clear their rows just before they draw into them.
  if (keep && !(renderTarget_ == backBuffer_ && (startsFrame || record_.recording()))) {
    // The group holds draws for one target at a time.
    if (group_.KeepsOther(im)) DrawKept();
    // The change is queued, not made, yet the version moves on now, and recorded draws that read
    // this image run while it still has its old pixels.
    ImageChangingUnderKeptDraws(im);
    eachRect([&](const RECT& r) { group_.AddClear(&im, r, colour); });
    if (group_.full()) DrawKept();
    return D3D_OK;
  }
  // Kept draws into the target come before the clear (a recorded frame it starts must not have them drawn over it).
  if (group_.Touches(im)) DrawKept();
  if (renderTarget_ == backBuffer_) {
    // A clear of the whole back buffer starts a frame of the record; clears within a recorded frame join it.
    if (startsFrame) record_.Start();
    if (record_.recording()) {
      eachRect([&](const RECT& r) { record_.AddClear(r, colour); });
      return D3D_OK;
    }
  }
  // The direct path: whatever still waits on this image is drawn, and only then are the rows
  // filled.
  ImageChanging(im);
  eachRect([&](const RECT& r) { FillRows(im, r, colour); });
  return D3D_OK;
}

HRESULT Device::SetTransform(D3DTRANSFORMSTATETYPE state, const D3DMATRIX* matrix) {
  // The highest transform state of Direct3D 8 is 511, the last of 256 world matrices that begin at
  // 256. The limit also keeps the map from growing without bound.
  if (!matrix || state > 511) return D3DERR_INVALIDCALL;
  std::lock_guard lock(core_->lock);
  transforms_[state] = *matrix;
  return D3D_OK;
}

HRESULT Device::GetTransform(D3DTRANSFORMSTATETYPE state, D3DMATRIX* matrix) {
  if (!matrix || state > 511) return D3DERR_INVALIDCALL;
  std::lock_guard lock(core_->lock);
  const auto it = transforms_.find(state);
  *matrix = it == transforms_.end() ? Identity() : it->second;
  return D3D_OK;
}

HRESULT Device::SetViewport(const D3DVIEWPORT8* viewport) {
  if (!viewport) return D3DERR_INVALIDCALL;
  std::lock_guard lock(core_->lock);
  const Image& im = renderTarget_->image();
  // The viewport must lie within the render target.
  if (static_cast<std::uint64_t>(viewport->X) + viewport->Width > im.width ||
      static_cast<std::uint64_t>(viewport->Y) + viewport->Height > im.height || !std::isfinite(viewport->MinZ) ||
      !std::isfinite(viewport->MaxZ))
    return D3DERR_INVALIDCALL;
  viewport_ = *viewport;
  return D3D_OK;
}

HRESULT Device::GetViewport(D3DVIEWPORT8* viewport) {
  if (!viewport) return D3DERR_INVALIDCALL;
  std::lock_guard lock(core_->lock);
  *viewport = viewport_;
  return D3D_OK;
}

HRESULT Device::SetMaterial(const D3DMATERIAL8* material) {
  if (!material) return D3DERR_INVALIDCALL;
  std::lock_guard lock(core_->lock);
  material_ = *material;
  return D3D_OK;
}

HRESULT Device::GetMaterial(D3DMATERIAL8* material) {
  if (!material) return D3DERR_INVALIDCALL;
  std::lock_guard lock(core_->lock);
  *material = material_;
  return D3D_OK;
}

HRESULT Device::SetRenderState(D3DRENDERSTATETYPE state, DWORD value) {
  if (state >= D3DRS_COUNT) return D3DERR_INVALIDCALL;
  std::lock_guard lock(core_->lock);
  // Stored as given, with no check of the value; the states get their meaning when a draw hands
  // them to the rasteriser.
  renderStates_[state] = value;
  return D3D_OK;
}

HRESULT Device::GetRenderState(D3DRENDERSTATETYPE state, DWORD* value) {
  if (!value || state >= D3DRS_COUNT) return D3DERR_INVALIDCALL;
  std::lock_guard lock(core_->lock);
  *value = renderStates_[state];
  return D3D_OK;
}

HRESULT Device::GetTexture(DWORD stage, IDirect3DBaseTexture8** texture) {
  if (!texture || stage >= static_cast<DWORD>(kStages)) return D3DERR_INVALIDCALL;
  std::lock_guard lock(core_->lock);
  *texture = AddRefed(textures_[stage]);
  return D3D_OK;
}

HRESULT Device::SetTexture(DWORD stage, IDirect3DBaseTexture8* texture) {
  if (stage >= static_cast<DWORD>(kStages)) return D3DERR_INVALIDCALL;
  std::lock_guard lock(core_->lock);
  auto* t = static_cast<Texture*>(texture);
  // Taken before the old texture is released, so binding the same texture again cannot destroy it
  // in between.
  if (t) t->AddRef();
  if (textures_[stage]) textures_[stage]->Release();
  textures_[stage] = t;
  return D3D_OK;
}

HRESULT Device::GetTextureStageState(DWORD stage, D3DTEXTURESTAGESTATETYPE type, DWORD* value) {
  if (!value || stage >= static_cast<DWORD>(kStages) || type >= D3DTSS_COUNT) return D3DERR_INVALIDCALL;
  std::lock_guard lock(core_->lock);
  *value = stageStates_[stage][type];
  return D3D_OK;
}

HRESULT Device::SetTextureStageState(DWORD stage, D3DTEXTURESTAGESTATETYPE type, DWORD value) {
  if (stage >= static_cast<DWORD>(kStages) || type >= D3DTSS_COUNT) return D3DERR_INVALIDCALL;
  std::lock_guard lock(core_->lock);
  stageStates_[stage][type] = value;
  return D3D_OK;
}

HRESULT Device::ValidateDevice(DWORD* passes) {
  // Every combination of states is answered as one pass, with no look at the states themselves.
  if (passes) *passes = 1;
  return D3D_OK;
}

// ---------------------------------------------------------------------------------------------------------
// Vertex stage

// Clip space to screen: x −1 → X, +1 → X + Width; y +1 → Y, −1 → Y + Height; z to MinZ..MaxZ; rhw = 1/w.
void Device::ToScreen(const float clip[4], RasterVertex& v) const {
  const float w = clip[3];
  // Written as a negated comparison so that a NaN fails it too. A point at or behind the eye
  // cannot be divided by w; it is marked invalid and its coordinates are left as they were.
  if (!(w > 0.0f) || !std::isfinite(w)) {
    v.valid = false;
    return;
  }
  const float iw = 1.0f / w;
  // Maps -1..1 to the viewport. In a 640 x 480 viewport at the origin, clip x 0 and y 0 with w 2
  // give 320, 240 and rhw 0.5. The y line subtracts, because clip space points up and rows count
  // down.
  v.x = static_cast<float>(viewport_.X) + (clip[0] * iw + 1.0f) * 0.5f * static_cast<float>(viewport_.Width);
  v.y = static_cast<float>(viewport_.Y) + (1.0f - clip[1] * iw) * 0.5f * static_cast<float>(viewport_.Height);
  v.z = viewport_.MinZ + clip[2] * iw * (viewport_.MaxZ - viewport_.MinZ);
  v.rhw = iw;
}

bool Device::ProcessFixed(DWORD fvf, const std::uint8_t* data, UINT stride, std::size_t count,
                          std::vector<RasterVertex>& out) {
  FvfLayout l;
  // The stride may be larger than the layout, which leaves the extra bytes unread. A smaller one
  // would make each vertex read into the next, and the last one past the data.
  if (!ParseFvf(fvf, &l) || stride < l.size) return false;
  D3DMATRIX wvp{};
  if (!l.rhw) {
    auto get = [this](DWORD state) {
      const auto it = transforms_.find(state);
      return it == transforms_.end() ? Identity() : it->second;
    };
    // The three matrices are combined once for the whole draw. Vertices that are already in screen
    // space need none of this.
    wvp = Multiply(Multiply(get(D3DTS_WORLD), get(D3DTS_VIEW)), get(D3DTS_PROJECTION));
  }
  // The output is a scratch vector kept from earlier draws, so every vertex is reset; what the
  // format leaves out then has the RasterVertex default and not a value from the previous draw.
  out.assign(count, RasterVertex{});
  for (std::size_t i = 0; i < count; ++i) {
    const std::uint8_t* p = data + i * stride;
    RasterVertex& v = out[i];
    const float x = ReadFloat(p), y = ReadFloat(p + 4), z = ReadFloat(p + 8);
    if (l.rhw) {
      v.x = x;
      v.y = y;
      v.z = z;
      v.rhw = ReadFloat(p + 12);
    } else {
      float clip[4];
      // A row vector with an implied w of 1 times the matrix, which is why the fourth row is added
      // unscaled as the translation.
      for (int c = 0; c < 4; ++c) clip[c] = x * wvp.m[0][c] + y * wvp.m[1][c] + z * wvp.m[2][c] + wvp.m[3][c];
      ToScreen(clip, v);
    }
    if (l.hasDiffuse) {
      DWORD c;
      std::memcpy(&c, p + l.diffuse, 4);
      ColourToFloats(c, v.diffuse);
    }
    if (l.hasSpecular) {
      DWORD c;
      std::memcpy(&c, p + l.specular, 4);
      ColourToFloats(c, v.specular);
    }
    for (int set = 0; set < l.texSets; ++set) {
      // The fourth coordinate is 1 unless the set brings one of its own: the loop below overwrites
      // it only for four components.
      v.tex[set][3] = 1.0f;
      for (int k = 0; k < l.texComponents[set]; ++k) v.tex[set][k] = ReadFloat(p + l.texOffset[set] + 4 * k);
    }
  }
  return true;
}

bool Device::ProcessShader(const VertexShader& vs, const std::uint8_t* data, UINT stride, std::size_t count,
                           std::vector<RasterVertex>& out, HRESULT* error) {
  *error = D3DERR_INVALIDCALL;
  // Inputs from the declaration: registers in stream 0, in declaration order.
  std::vector<float> inputs(static_cast<std::size_t>(kVertexInputRegisters) * 4 * count, 0.0f);
  // One array per register component, each holding the values of all vertices side by side, as the
  // interpreter expects. With 3 vertices the y of v5 takes the floats 63 to 65: (5 * 4 + 1) * 3
  // onwards.
  auto in = [&](int reg, int k) { return inputs.data() + (static_cast<std::size_t>(reg) * 4 + k) * count; };
  // Components that the data does not supply read as 0, 0, 0, 1, so w is filled with ones before
  // anything is loaded.
  for (int r = 0; r < kVertexInputRegisters; ++r) std::fill(in(r, 3), in(r, 3) + count, 1.0f);
  // The byte position within a vertex. The declaration gives no offsets: each element follows the
  // one before it, so skipped and loaded tokens must both move this on.
  std::uint32_t offset = 0;
  for (std::size_t t = 0; t < vs.declaration.size(); ++t) {
    const DWORD token = vs.declaration[t];
    const DWORD kind = token >> D3DVSD_TOKENTYPESHIFT;
    if (token == D3DVSD_END()) break;
    if (kind == D3DVSD_TOKEN_STREAM) {
      if ((token & 0xF) != 0) return false;  // only stream 0 exists
    } else if (kind == D3DVSD_TOKEN_STREAMDATA) {
      if (token & 0x10000000u) {  // skip
        // A skip counts DWORDs, so a count of 3 moves on by 12 bytes.
        offset += 4 * ((token >> 16) & 0xF);
        continue;
      }
      const int reg = static_cast<int>(token & 0x1F);
      const DWORD type = (token >> 16) & 0xF;
      static constexpr std::uint32_t kBytes[8] = {4, 8, 12, 16, 4, 4, 4, 8};
      // The type field has four bits and can hold up to 15, while the size table has eight
      // entries; this test must come before the table is used.
      if (reg >= kVertexInputRegisters || type > D3DVSDT_SHORT4) return false;
      // An element may not reach past its vertex. Together with the size check in DrawVertices
      // this keeps every read within the caller's data.
      if (offset + kBytes[type] > stride) return false;
      for (std::size_t i = 0; i < count; ++i) {
        const std::uint8_t* p = data + i * stride + offset;
        switch (type) {
          case D3DVSDT_FLOAT1:
          case D3DVSDT_FLOAT2:
          case D3DVSDT_FLOAT3:
          case D3DVSDT_FLOAT4:
            // The float types are numbered 0 to 3 for one to four floats, so running up to and
            // including the type reads the right number.
            for (DWORD k = 0; k <= type; ++k) in(reg, static_cast<int>(k))[i] = ReadFloat(p + 4 * k);
            break;
          case D3DVSDT_D3DCOLOR: {
            DWORD c;
            std::memcpy(&c, p, 4);
            // An ARGB colour arrives in the register as red, green, blue, alpha between 0 and 1.
            // The byte and short types below are passed on as whole numbers without scaling: a
            // short of 300 becomes 300.0.
            in(reg, 0)[i] = static_cast<float>((c >> 16) & 0xFF) / 255.0f;
            in(reg, 1)[i] = static_cast<float>((c >> 8) & 0xFF) / 255.0f;
            in(reg, 2)[i] = static_cast<float>(c & 0xFF) / 255.0f;
            in(reg, 3)[i] = static_cast<float>(c >> 24) / 255.0f;
            break;
          }
          case D3DVSDT_UBYTE4:
            for (int k = 0; k < 4; ++k) in(reg, k)[i] = p[k];
            break;
          default: {  // SHORT2, SHORT4
            const int n = type == D3DVSDT_SHORT2 ? 2 : 4;
            for (int k = 0; k < n; ++k) {
              std::int16_t s;
              std::memcpy(&s, p + 2 * k, 2);
              in(reg, k)[i] = s;
            }
          }
        }
      }
      offset += kBytes[type];
    } else if (kind == D3DVSD_TOKEN_CONSTMEM) {
      // Steps over the constants' data, four DWORDs for each, so that none of it is taken for a
      // token; the loop's own increment passes the token itself.
      t += 4 * ((token >> 25) & 0xF);  // constants were loaded when the shader was set
    } else if (kind != D3DVSD_TOKEN_NOP) {
      return false;
    }
  }
  out.assign(count, RasterVertex{});
  // Laid out like the inputs, by component: arrays 0 to 3 are the position, 4 to 7 diffuse, 8 to
  // 11 specular, and from 12 four for each coordinate set.
  std::vector<float> outputs(static_cast<std::size_t>(4 + 4 + 4 + kTexCoordSets * 4) * count, 0.0f);
  auto outArray = [&](int index) { return outputs.data() + static_cast<std::size_t>(index) * count; };
  VertexProgramRun run;
  if (vs.function.empty()) {
    // A declaration without a program: fixed-function transform of v0, colours from v5/v6, coordinates v7+.
    std::vector<std::uint8_t> dummy;
    D3DMATRIX wvp;
    {
      auto get = [this](DWORD state) {
        const auto it = transforms_.find(state);
        return it == transforms_.end() ? Identity() : it->second;
      };
      wvp = Multiply(Multiply(get(D3DTS_WORLD), get(D3DTS_VIEW)), get(D3DTS_PROJECTION));
    }
    for (std::size_t i = 0; i < count; ++i) {
      float clip[4];
      for (int c = 0; c < 4; ++c)
        clip[c] = in(0, 0)[i] * wvp.m[0][c] + in(0, 1)[i] * wvp.m[1][c] + in(0, 2)[i] * wvp.m[2][c] + wvp.m[3][c];
      ToScreen(clip, out[i]);
      for (int k = 0; k < 4; ++k) {
        out[i].diffuse[k] = std::clamp(in(5, k)[i], 0.0f, 1.0f) * 255.0f;
        for (int set = 0; set < kTexCoordSets; ++set) out[i].tex[set][k] = in(7 + set, k)[i];
      }
    }
    return true;
  }
  // Holding the returned pointer in a local keeps the interpreter alive for the whole run, even if
  // another one is installed meanwhile. Without one a shader program cannot be run and the draw is
  // refused.
  const auto interpreter = CurrentShaderInterpreter();
  if (!interpreter || !interpreter->runVertex) return false;
  run.function = vs.function.data();
  run.functionTokens = vs.function.size();
  run.constants = vsConstants_;
  run.count = count;
  for (int r = 0; r < kVertexInputRegisters; ++r)
    for (int k = 0; k < 4; ++k) run.inputs[r][k] = in(r, k);
  for (int k = 0; k < 4; ++k) {
    run.position[k] = outArray(k);
    run.diffuse[k] = outArray(4 + k);
    run.specular[k] = outArray(8 + k);
    for (int set = 0; set < kTexCoordSets; ++set) run.texcoord[set][k] = outArray(12 + set * 4 + k);
  }
  // A program need not write every output. What it leaves alone reads as w 1, white diffuse, no
  // specular and a fourth texture coordinate of 1.
  std::fill(outArray(3), outArray(3) + count, 1.0f);
  for (int k = 0; k < 4; ++k) std::fill(outArray(4 + k), outArray(4 + k) + count, 1.0f);
  for (int set = 0; set < kTexCoordSets; ++set) std::fill(outArray(12 + set * 4 + 3), outArray(12 + set * 4 + 3) + count, 1.0f);
  if (!interpreter->runVertex(run)) return false;
  for (std::size_t i = 0; i < count; ++i) {
    const float clip[4] = {outArray(0)[i], outArray(1)[i], outArray(2)[i], outArray(3)[i]};
    ToScreen(clip, out[i]);
    for (int k = 0; k < 4; ++k) {
      // Colours are limited to 0..1 and then brought to the 0 to 255 scale that ProcessFixed
      // delivers, so the rasteriser sees one scale from either path.
      out[i].diffuse[k] = std::clamp(outArray(4 + k)[i], 0.0f, 1.0f) * 255.0f;
      out[i].specular[k] = std::clamp(outArray(8 + k)[i], 0.0f, 1.0f) * 255.0f;
      for (int set = 0; set < kTexCoordSets; ++set) out[i].tex[set][k] = outArray(12 + set * 4 + k)[i];
    }
  }
  *error = D3D_OK;
  return true;
}

HRESULT Device::DrawVertices(D3DPRIMITIVETYPE type, UINT primitiveCount, const std::uint8_t* data, std::size_t bytes,
                             UINT stride) {
  const std::uint64_t vertices = VertexCount(type, primitiveCount);
  // A count of 0 means an unknown type or an empty list, both refused. An empty point list gets
  // past this test and succeeds further down without drawing.
  if (vertices == 0 && type != D3DPT_POINTLIST) return D3DERR_INVALIDCALL;
  // The product is in 64 bits, and this is the check that the vertex stage relies on when it reads
  // the data.
  if (stride == 0 || vertices * stride > bytes) return D3DERR_INVALIDCALL;
  // Points and lines are not drawn by this device (the system draws only triangles).
  if (type == D3DPT_POINTLIST || type == D3DPT_LINELIST || type == D3DPT_LINESTRIP) return D3D_OK;
  // Scratch vectors that belong to the device and keep their memory from draw to draw; the
  // device's lock, which the callers hold, keeps them to one draw at a time.
  std::vector<RasterVertex>& verts = vertexScratch_;
  // Bit 0 tells a shader handle from a vertex format code, since CreateVertexShader hands out odd
  // numbers only.
  if (vertexShader_ & 1) {
    const auto it = vertexShaders_.find(vertexShader_);
    if (it == vertexShaders_.end()) return D3DERR_INVALIDCALL;
    HRESULT error;
    if (!ProcessShader(it->second, data, stride, static_cast<std::size_t>(vertices), verts, &error) && FAILED(error))
      return error;
  } else if (!ProcessFixed(vertexShader_, data, stride, static_cast<std::size_t>(vertices), verts)) {
    return D3DERR_INVALIDCALL;
  }
  std::vector<RasterTriangle>& tris = triangleScratch_;
  tris.clear();
  tris.reserve(primitiveCount);
  for (UINT i = 0; i < primitiveCount; ++i) {
    switch (type) {
      // Primitive 2 of a list takes vertices 6, 7 and 8. Primitive 3 of a strip becomes 4, 3, 5,
      // with its first two vertices swapped, while the number that goes with it stays 3. Primitive
      // 0 of a fan is 1, 2, 0.
      case D3DPT_TRIANGLELIST: tris.push_back({{3 * i, 3 * i + 1, 3 * i + 2}, 3 * i}); break;
      case D3DPT_TRIANGLESTRIP:
        // Odd triangles of a strip are reversed so that every triangle keeps the winding of the first.
        tris.push_back(i % 2 == 0 ? RasterTriangle{{i, i + 1, i + 2}, i} : RasterTriangle{{i + 1, i, i + 2}, i});
        break;
      default: tris.push_back({{i + 1, i + 2, 0}, i + 1}); break;  // fan
    }
  }
  // The state points into the device's own arrays and images, so these must not change until the
  // draw has been carried out or handed on.
  RasterState s;
  s.renderStates = renderStates_;
  s.stageStates = stageStates_;
  for (int i = 0; i < kStages; ++i) s.textures[i] = textures_[i] ? &textures_[i]->image() : nullptr;
  s.target = &renderTarget_->image();
  s.clip = ViewportRect();
  // A sprite laid over the target: the table of its texels that show, so that the row workers pass over the
  // parts of it that are wholly clear (made here, under the device's lock, before any band reads it).
  if (pixelShader_ == 0 && s.textures[0] && renderStates_[D3DRS_ALPHABLENDENABLE] &&
      renderStates_[D3DRS_SRCBLEND] == D3DBLEND_SRCALPHA && renderStates_[D3DRS_DESTBLEND] == D3DBLEND_INVSRCALPHA)
    NoteShownTexels(*s.textures[0]);
  bool batching;
  {
    std::lock_guard h(hooks().lock);
    s.forceGeneric = hooks().forceGeneric;
    s.bands = hooks().bands;
    batching = KeepsDraws(hooks());
  }
  // The state below holds only a plain pointer, so this shared one keeps the interpreter alive
  // through the draw. A kept draw is given it too, as it runs after this call has returned.
  std::shared_ptr<const ShaderInterpreter> interpreter;
  if (pixelShader_ != 0) {
    const auto it = pixelShaders_.find(pixelShader_);
    interpreter = CurrentShaderInterpreter();
    if (it == pixelShaders_.end() || !interpreter || !interpreter->runPixel) return D3DERR_INVALIDCALL;
    s.interpreter = interpreter.get();
    s.pixelShader = it->second.data();
    s.pixelShaderTokens = it->second.size();
    s.pixelConstants = psConstants_;
  }
  // Draws of a group are kept (their target changes now, as if drawn); anything else drawn comes after them.
  const bool recorded = renderTarget_ == backBuffer_ && record_.recording();
  if (group_.Takes(s, backBuffer_ ? &backBuffer_->image() : nullptr, batching, recorded)) {
    // The group works on one target; draws kept for another are carried out before this one is
    // added.
    if (group_.KeepsOther(*s.target)) DrawKept();
    // Recorded draws that use this target as a texture must run before the kept draw changes its
    // pixels.
    if (record_.Reads(*s.target)) record_.DrawPending();
    s.target->version = NextImageVersion();
    // Adding can still be declined. The code then falls through to the paths below, where the
    // draws kept so far run first and the order of drawing is preserved.
    if (group_.Add(s, interpreter, verts.data(), verts.size(), tris.data(), tris.size())) {
      if (group_.full()) DrawKept();  // as the scene's end would
      return D3D_OK;
    }
  }
  DrawKept();
  // Draws into the back buffer without a pixel shader join a recorded frame.
  if (recorded && !s.pixelShader) {
    // Reports success now; the drawing itself waits until the record is carried out, at the latest
    // by Present.
    record_.AddDraw(s, verts.data(), verts.size(), tris.data(), tris.size());
    return D3D_OK;
  }
  // The draw happens at once from here. A pixel shader draw into a recorded back buffer comes this
  // way, and this call first carries out the recorded draws so that it lands on top of them.
  ImageChanging(*s.target);
  return DrawTriangles(s, verts.data(), verts.size(), tris.data(), tris.size()) ? D3D_OK : D3DERR_INVALIDCALL;
}

HRESULT Device::DrawPrimitive(D3DPRIMITIVETYPE type, UINT startVertex, UINT primitiveCount) {
  if (primitiveCount > DeviceCaps(creation_.DeviceType).MaxPrimitiveCount) return D3DERR_INVALIDCALL;
  std::lock_guard lock(core_->lock);
  if (!stream_ || streamStride_ == 0) return D3DERR_INVALIDCALL;
  const auto& data = stream_->data();
  // Vertex 100 with a stride of 28 starts at byte 2800. Only what remains after the start is
  // passed on, so the size check in DrawVertices accounts for it. A start exactly at the end
  // passes here and leaves no bytes for any vertex.
  const std::uint64_t start = static_cast<std::uint64_t>(startVertex) * streamStride_;
  if (start > data.size()) return D3DERR_INVALIDCALL;
  return DrawVertices(type, primitiveCount, data.data() + start, data.size() - start, streamStride_);
}

HRESULT Device::DrawPrimitiveUP(D3DPRIMITIVETYPE type, UINT primitiveCount, const void* vertices, UINT stride) {
  std::lock_guard lock(core_->lock);
  // The caller's array is only as long as the count says: a count beyond the device's limit is refused
  // before anything is read from it.
  if (!vertices || stride == 0 || primitiveCount > DeviceCaps(creation_.DeviceType).MaxPrimitiveCount)
    return D3DERR_INVALIDCALL;
  // Derived from the count alone, as a bare pointer carries no length: the caller's array must
  // really hold that many vertices.
  const std::uint64_t bytes = VertexCount(type, primitiveCount) * stride;
  const HRESULT hr = DrawVertices(type, primitiveCount, static_cast<const std::uint8_t*>(vertices),
                                  static_cast<std::size_t>(bytes), stride);
  // As on the platform, stream 0 is unbound after a draw from user memory.
  if (stream_) stream_->Release();
  // This happens even when the draw itself failed; only a call refused by the argument check above
  // keeps its stream.
  stream_ = nullptr;
  streamStride_ = 0;
  return hr;
}

// ---------------------------------------------------------------------------------------------------------
// Shaders and streams

HRESULT Device::CreateVertexShader(const DWORD* declaration, const DWORD* function, DWORD* handle, DWORD usage) {
  if (!declaration || !handle) return D3DERR_INVALIDCALL;
  VertexShader vs;
  vs.usage = usage;
  // The declaration up to and including its end token (bounded).
  for (std::size_t i = 0;; ++i) {
    if (i >= 1024) return D3DERR_INVALIDCALL;
    vs.declaration.push_back(declaration[i]);
    if (declaration[i] == D3DVSD_END()) break;
    // Constant data may have any bit pattern, that of the end token included, so it is copied as a
    // block and not examined. ProcessShader and SetVertexShader step over the same blocks when
    // they walk the stored tokens.
    if ((declaration[i] >> D3DVSD_TOKENTYPESHIFT) == D3DVSD_TOKEN_CONSTMEM) {
      const DWORD n = 4 * ((declaration[i] >> 25) & 0xF);
      for (DWORD k = 0; k < n; ++k) vs.declaration.push_back(declaration[++i]);
    }
  }
  if (function) {
    // The upper half of the first token marks a vertex program: version 1.1 is 0xFFFE0101. Pixel
    // programs have 0xFFFF there, as CreatePixelShader checks.
    if ((function[0] & 0xFFFF0000u) != 0xFFFE0000u) return D3DERR_INVALIDCALL;
    const std::size_t tokens = ShaderTokenCount(function);
    if (tokens == 0) return D3DERR_INVALIDCALL;
    const auto interpreter = CurrentShaderInterpreter();
    // Checked in advance only when an interpreter offers it. Otherwise the program is accepted
    // here, and a draw that uses it needs an interpreter by then.
    if (interpreter && interpreter->validateVertex && !interpreter->validateVertex(function, tokens))
      return D3DERR_INVALIDCALL;
    vs.function.assign(function, function + tokens);
  }
  std::lock_guard lock(core_->lock);
  const DWORD h = nextVertexShader_;
  nextVertexShader_ += 2;  // odd handles: bit 0 is never set in an FVF code
  vertexShaders_[h] = std::move(vs);
  *handle = h;
  return D3D_OK;
}

HRESULT Device::SetVertexShader(DWORD handle) {
  std::lock_guard lock(core_->lock);
  // An even handle is a vertex format code and is taken without a check; ParseFvf judges it at the
  // next draw.
  if (handle & 1) {
    const auto it = vertexShaders_.find(handle);
    if (it == vertexShaders_.end()) return D3DERR_INVALIDCALL;
    // Constants in the declaration load when the shader is set.
    const auto& d = it->second.declaration;
    for (std::size_t i = 0; i < d.size() && d[i] != D3DVSD_END(); ++i) {
      if ((d[i] >> D3DVSD_TOKENTYPESHIFT) != D3DVSD_TOKEN_CONSTMEM) continue;
      // A token naming register 10 with a count of 2 fills c10 and c11 from the eight values after
      // it. Registers beyond the table are passed over, and the step at the end of the loop moves
      // past the data.
      const DWORD reg = d[i] & 0x7F, n = (d[i] >> 25) & 0xF;
      for (DWORD r = 0; r < n && i + 4 * (r + 1) < d.size(); ++r)
        if (reg + r < static_cast<DWORD>(kVertexConstants))
          for (int k = 0; k < 4; ++k) vsConstants_[reg + r][k] = FloatOf(d[i + 1 + 4 * r + k]);
      i += 4 * n;
    }
  }
  vertexShader_ = handle;
  return D3D_OK;
}

HRESULT Device::GetVertexShader(DWORD* handle) {
  if (!handle) return D3DERR_INVALIDCALL;
  std::lock_guard lock(core_->lock);
  *handle = vertexShader_;
  return D3D_OK;
}

HRESULT Device::DeleteVertexShader(DWORD handle) {
  std::lock_guard lock(core_->lock);
  if (!(handle & 1) || vertexShaders_.erase(handle) == 0) return D3DERR_INVALIDCALL;
  // The current shader becomes format code 0, which has no position, so vertex format draws fail
  // until another shader or format is set.
  if (vertexShader_ == handle) vertexShader_ = 0;
  return D3D_OK;
}

HRESULT Device::SetVertexShaderConstant(DWORD reg, const void* data, DWORD count) {
  // The register is tested first, so the subtraction cannot wrap around to a huge allowance. A
  // register just past the end is accepted only with a count of 0.
  if (!data || reg > static_cast<DWORD>(kVertexConstants) || count > static_cast<DWORD>(kVertexConstants) - reg)
    return D3DERR_INVALIDCALL;
  std::lock_guard lock(core_->lock);
  // A constant is four floats, 16 bytes.
  std::memcpy(vsConstants_[reg], data, static_cast<std::size_t>(count) * 16);
  return D3D_OK;
}

HRESULT Device::GetVertexShaderConstant(DWORD reg, void* data, DWORD count) {
  if (!data || reg > static_cast<DWORD>(kVertexConstants) || count > static_cast<DWORD>(kVertexConstants) - reg)
    return D3DERR_INVALIDCALL;
  std::lock_guard lock(core_->lock);
  std::memcpy(data, vsConstants_[reg], static_cast<std::size_t>(count) * 16);
  return D3D_OK;
}

HRESULT Device::SetStreamSource(UINT stream, IDirect3DVertexBuffer8* buffer, UINT stride) {
  // A null buffer unbinds the stream and may come with any stride, which is then stored as 0.
  if (stream != 0 || (buffer && (stride == 0 || stride > 255))) return D3DERR_INVALIDCALL;
  std::lock_guard lock(core_->lock);
  auto* b = static_cast<VertexBuffer*>(buffer);
  // As with textures, the new reference comes before the old one is given up, so binding the same
  // buffer again keeps it alive.
  if (b) b->AddRef();
  if (stream_) stream_->Release();
  stream_ = b;
  streamStride_ = b ? stride : 0;
  return D3D_OK;
}

HRESULT Device::GetStreamSource(UINT stream, IDirect3DVertexBuffer8** buffer, UINT* stride) {
  if (stream != 0 || !buffer || !stride) return D3DERR_INVALIDCALL;
  std::lock_guard lock(core_->lock);
  *buffer = AddRefed(stream_);
  *stride = streamStride_;
  return D3D_OK;
}

HRESULT Device::CreatePixelShader(const DWORD* function, DWORD* handle) {
  if (!function || !handle) return D3DERR_INVALIDCALL;
  if ((function[0] & 0xFFFF0000u) != 0xFFFF0000u) return D3DERR_INVALIDCALL;
  const std::size_t tokens = ShaderTokenCount(function);
  if (tokens == 0) return D3DERR_INVALIDCALL;
  const auto interpreter = CurrentShaderInterpreter();
  if (interpreter && interpreter->validatePixel && !interpreter->validatePixel(function, tokens))
    return D3DERR_INVALIDCALL;
  std::lock_guard lock(core_->lock);
  const DWORD h = nextPixelShader_++;
  pixelShaders_[h].assign(function, function + tokens);
  *handle = h;
  return D3D_OK;
}

HRESULT Device::SetPixelShader(DWORD handle) {
  std::lock_guard lock(core_->lock);
  // 0 chooses the fixed texture stages; any other value must be the handle of a shader that still
  // exists.
  if (handle != 0 && pixelShaders_.find(handle) == pixelShaders_.end()) return D3DERR_INVALIDCALL;
  pixelShader_ = handle;
  return D3D_OK;
}

HRESULT Device::GetPixelShader(DWORD* handle) {
  if (!handle) return D3DERR_INVALIDCALL;
  std::lock_guard lock(core_->lock);
  *handle = pixelShader_;
  return D3D_OK;
}

HRESULT Device::DeletePixelShader(DWORD handle) {
  std::lock_guard lock(core_->lock);
  if (pixelShaders_.erase(handle) == 0) return D3DERR_INVALIDCALL;
  // Deleting the shader in use returns drawing to the texture stages, so the current handle cannot
  // name a missing shader.
  if (pixelShader_ == handle) pixelShader_ = 0;
  return D3D_OK;
}

HRESULT Device::SetPixelShaderConstant(DWORD reg, const void* data, DWORD count) {
  if (!data || reg > static_cast<DWORD>(kPixelConstants) || count > static_cast<DWORD>(kPixelConstants) - reg)
    return D3DERR_INVALIDCALL;
  std::lock_guard lock(core_->lock);
  std::memcpy(psConstants_[reg], data, static_cast<std::size_t>(count) * 16);
  return D3D_OK;
}

HRESULT Device::GetPixelShaderConstant(DWORD reg, void* data, DWORD count) {
  if (!data || reg > static_cast<DWORD>(kPixelConstants) || count > static_cast<DWORD>(kPixelConstants) - reg)
    return D3DERR_INVALIDCALL;
  std::lock_guard lock(core_->lock);
  std::memcpy(data, psConstants_[reg], static_cast<std::size_t>(count) * 16);
  return D3D_OK;
}

// ---------------------------------------------------------------------------------------------------------
// Test hooks

namespace testing {

void SetCapsOverride(std::function<void(D3DCAPS8&)> edit) {
  // Takes effect at the next DeviceCaps call, for existing devices as well. An empty function
  // removes the override.
  std::lock_guard lock(hooks().lock);
  hooks().capsOverride = std::move(edit);
}
void SetFormatRefusal(std::function<bool(D3DFORMAT, DWORD)> refuse) {
  std::lock_guard lock(hooks().lock);
  hooks().refuseFormat = std::move(refuse);
}
void SetDirect3DUnavailable(bool unavailable) {
  std::lock_guard lock(hooks().lock);
  hooks().unavailable = unavailable;
}
void SetCreateDeviceRefusal(std::function<bool(D3DDEVTYPE, DWORD)> refuse) {
  std::lock_guard lock(hooks().lock);
  hooks().refuseDevice = std::move(refuse);
}
void SetDeviceLoss(DeviceLoss loss) {
  std::lock_guard lock(hooks().lock);
  hooks().loss = loss;
}
DeviceLoss GetDeviceLoss() {
  std::lock_guard lock(hooks().lock);
  return hooks().loss.load();
}
void SetStrictReset(bool strict) {
  std::lock_guard lock(hooks().lock);
  hooks().strictReset = strict;
}
int LiveDefaultPoolResources(IDirect3DDevice8* device) {
  return device ? static_cast<Device*>(device)->LiveDefaultPool() : 0;
}
void SetTextureMemory(std::uint64_t bytes) {
  std::lock_guard lock(hooks().lock);
  // Nothing that already exists is freed; a lower total only refuses new resources and may make
  // the free memory read as 0.
  hooks().textureMemory = bytes;
}
// The full name is needed: within this namespace the plain one would find this function itself.
std::uint64_t LiveResourceBytes() { return platform::d3d8::LiveResourceBytes().load(); }
void SetForceGenericPath(bool force) {
  std::lock_guard lock(hooks().lock);
  hooks().forceGeneric = force;
}

void SetDrawGroups(bool on) {
  std::lock_guard h(hooks().lock);
  // Draws that are already kept stay so until something carries them out; only later ones follow
  // the new setting.
  hooks().drawGroups = on;
}

void SetFrameRecording(bool on) {
  std::lock_guard h(hooks().lock);
  // Clear looks at this only when it decides whether to start a recorded frame, so one that is
  // already under way continues.
  hooks().recordFrames = on;
}
std::uint32_t RowsDrawnAtLastPresent(IDirect3DDevice8* device) {
  if (!device) return 0;
  // The device's own lock, not the hooks': Present writes the count while holding it.
  std::lock_guard h(static_cast<Device*>(device)->core().lock);
  return static_cast<Device*>(device)->RecordedRowsDrawn();
}

std::uint64_t KeptDrawBytes(IDirect3DDevice8* device) {
  if (!device) return 0;
  std::lock_guard h(static_cast<Device*>(device)->core().lock);
  return static_cast<Device*>(device)->KeptDrawBytes();
}

void SetDrawBands(int bands) {
  std::lock_guard h(hooks().lock);
  // A negative number is taken as 0, which gives the choice of bands back to the device.
  hooks().bands = bands < 0 ? 0 : bands;
}
void SetFrameDump(std::uint64_t frame, const std::string& path) {
  std::lock_guard lock(hooks().lock);
  // An empty path withdraws the test's dump and lets the environment variable count again from the
  // next present.
  hooks().envRead = !path.empty();
  hooks().dumps.clear();
  if (!path.empty()) hooks().dumps.emplace_back(frame, path);
}
std::uint64_t PresentedFrames() {
  std::lock_guard lock(hooks().lock);
  return hooks().presented;
}
bool ReadSurface(IDirect3DSurface8* surface, std::vector<std::uint32_t>* argb, UINT* width, UINT* height) {
  if (!surface || !argb) return false;
  Surface* s = AsSurface(surface);
  Image& im = s->image();
  if (im.bits.empty() || !IsColourFormat(im.format)) return false;
  {
    DeviceCore& core = s->core();
    std::lock_guard lock(core.lock);
    // Waiting draws into the surface are carried out first, so the pixels read below include them.
    // A surface whose device is gone has none to wait for.
    if (core.device) core.device->ImageRead(im);
  }
  argb->resize(static_cast<std::size_t>(im.width) * im.height);
  const int bpp = BytesPerPixel(im.format);
  // The result is in rows from the top without padding: in a picture 640 wide, the pixel at x 3, y
  // 2 is element 1283, whatever the surface's own format.
  for (std::uint32_t y = 0; y < im.height; ++y)
    for (std::uint32_t x = 0; x < im.width; ++x)
      (*argb)[static_cast<std::size_t>(y) * im.width + x] = DecodePixel(im.format, im.Row(y) + static_cast<std::size_t>(x) * bpp);
  if (width) *width = im.width;
  if (height) *height = im.height;
  return true;
}

}  // namespace testing

// Devices of other kinds (a test's proxy around this one) draw one by one.
void BeginDrawGroup(IDirect3DDevice8* device) {
  if (auto* own = dynamic_cast<Device*>(device)) own->BeginDrawGroup();
}
HRESULT EndDrawGroup(IDirect3DDevice8* device) {
  auto* own = dynamic_cast<Device*>(device);
  // A foreign device counts as success, since its draws were not kept and so cannot have failed
  // late; only a null pointer is an error.
  return own ? own->EndDrawGroup() : device ? D3D_OK : D3DERR_INVALIDCALL;
}

}  // namespace platform::d3d8

IDirect3D8* Direct3DCreate8(UINT sdkVersion) { return platform::d3d8::Direct3DCreate8Impl(sdkVersion); }
