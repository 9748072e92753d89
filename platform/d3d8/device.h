// The software Direct3D 8 device and Direct3D object (internal to the platform layer; the system's code sees
// them through the interfaces of d3d8.h).
#pragma once

#include <map>
#include <memory>
#include <unordered_map>
#include <vector>

#include "platform/d3d8/draw_group.h"
#include "platform/d3d8/frame_pacer.h"
#include "platform/d3d8/frame_record.h"
#include "platform/d3d8/internal.h"
#include "platform/d3d8/raster.h"

namespace platform::d3d8 {

class Direct3D;

// The capabilities every device reports (the defaults, then the test override).
D3DCAPS8 DeviceCaps(D3DDEVTYPE type);

class Device : public IDirect3DDevice8 {
 public:
  Device(Direct3D* owner, D3DDEVTYPE type, HWND focus, DWORD flags);
  // Builds the back buffer and the default state; false when the parameters cannot be met.
  HRESULT Initialize(D3DPRESENT_PARAMETERS* parameters);

  ULONG AddRef() override;
  ULONG Release() override;
  HRESULT TestCooperativeLevel() override;
  UINT GetAvailableTextureMem() override;
  HRESULT ResourceManagerDiscardBytes(DWORD bytes) override;
  HRESULT GetDirect3D(IDirect3D8** d3d) override;
  HRESULT GetDeviceCaps(D3DCAPS8* caps) override;
  HRESULT GetDisplayMode(D3DDISPLAYMODE* mode) override;
  HRESULT GetCreationParameters(D3DDEVICE_CREATION_PARAMETERS* parameters) override;
  HRESULT Reset(D3DPRESENT_PARAMETERS* parameters) override;
  HRESULT Present(const RECT* source, const RECT* dest, HWND destWindow, const void* dirtyRegion) override;
  HRESULT GetBackBuffer(UINT index, D3DBACKBUFFER_TYPE type, IDirect3DSurface8** surface) override;
  HRESULT GetRasterStatus(D3DRASTER_STATUS* status) override;
  HRESULT CreateTexture(UINT width, UINT height, UINT levels, DWORD usage, D3DFORMAT format, D3DPOOL pool,
                        IDirect3DTexture8** texture) override;
  HRESULT CreateVertexBuffer(UINT length, DWORD usage, DWORD fvf, D3DPOOL pool,
                             IDirect3DVertexBuffer8** buffer) override;
  HRESULT CreateRenderTarget(UINT width, UINT height, D3DFORMAT format, D3DMULTISAMPLE_TYPE multiSample,
                             BOOL lockable, IDirect3DSurface8** surface) override;
  HRESULT CreateDepthStencilSurface(UINT width, UINT height, D3DFORMAT format, D3DMULTISAMPLE_TYPE multiSample,
                                    IDirect3DSurface8** surface) override;
  HRESULT CreateImageSurface(UINT width, UINT height, D3DFORMAT format, IDirect3DSurface8** surface) override;
  HRESULT CopyRects(IDirect3DSurface8* source, const RECT* sourceRects, UINT count, IDirect3DSurface8* dest,
                    const POINT* destPoints) override;
  HRESULT SetRenderTarget(IDirect3DSurface8* target, IDirect3DSurface8* depthStencil) override;
  HRESULT GetRenderTarget(IDirect3DSurface8** target) override;
  HRESULT GetDepthStencilSurface(IDirect3DSurface8** depthStencil) override;
  HRESULT BeginScene() override;
  HRESULT EndScene() override;
  HRESULT Clear(DWORD count, const D3DRECT* rects, DWORD flags, D3DCOLOR colour, float z, DWORD stencil) override;
  HRESULT SetTransform(D3DTRANSFORMSTATETYPE state, const D3DMATRIX* matrix) override;
  HRESULT GetTransform(D3DTRANSFORMSTATETYPE state, D3DMATRIX* matrix) override;
  HRESULT SetViewport(const D3DVIEWPORT8* viewport) override;
  HRESULT GetViewport(D3DVIEWPORT8* viewport) override;
  HRESULT SetMaterial(const D3DMATERIAL8* material) override;
  HRESULT GetMaterial(D3DMATERIAL8* material) override;
  HRESULT SetRenderState(D3DRENDERSTATETYPE state, DWORD value) override;
  HRESULT GetRenderState(D3DRENDERSTATETYPE state, DWORD* value) override;
  HRESULT GetTexture(DWORD stage, IDirect3DBaseTexture8** texture) override;
  HRESULT SetTexture(DWORD stage, IDirect3DBaseTexture8* texture) override;
  HRESULT GetTextureStageState(DWORD stage, D3DTEXTURESTAGESTATETYPE type, DWORD* value) override;
  HRESULT SetTextureStageState(DWORD stage, D3DTEXTURESTAGESTATETYPE type, DWORD value) override;
  HRESULT ValidateDevice(DWORD* passes) override;
  HRESULT DrawPrimitive(D3DPRIMITIVETYPE type, UINT startVertex, UINT primitiveCount) override;
  HRESULT DrawPrimitiveUP(D3DPRIMITIVETYPE type, UINT primitiveCount, const void* vertices, UINT stride) override;
  HRESULT CreateVertexShader(const DWORD* declaration, const DWORD* function, DWORD* handle, DWORD usage) override;
  HRESULT SetVertexShader(DWORD handle) override;
  HRESULT GetVertexShader(DWORD* handle) override;
  HRESULT DeleteVertexShader(DWORD handle) override;
  HRESULT SetVertexShaderConstant(DWORD reg, const void* data, DWORD count) override;
  HRESULT GetVertexShaderConstant(DWORD reg, void* data, DWORD count) override;
  HRESULT SetStreamSource(UINT stream, IDirect3DVertexBuffer8* buffer, UINT stride) override;
  HRESULT GetStreamSource(UINT stream, IDirect3DVertexBuffer8** buffer, UINT* stride) override;
  HRESULT CreatePixelShader(const DWORD* function, DWORD* handle) override;
  HRESULT SetPixelShader(DWORD handle) override;
  HRESULT GetPixelShader(DWORD* handle) override;
  HRESULT DeletePixelShader(DWORD handle) override;
  HRESULT SetPixelShaderConstant(DWORD reg, const void* data, DWORD count) override;
  HRESULT GetPixelShaderConstant(DWORD reg, void* data, DWORD count) override;

  int LiveDefaultPool() const { return core_->liveDefaultPool.load(); }
  // Before the pixels of an image of this device change, or the back buffer's are read, outside a draw of the
  // device (locks, copies, the release of a texture): the frame record draws what it holds first where it
  // needs to, and the image takes a new version. Under the device's lock.
  void ImageChanging(Image& image);
  // ImageChanging without drawing the kept draws first: for a change kept with them (a clear joining its target's
  // kept draws).
  void ImageChangingUnderKeptDraws(Image& image);
  // Before the pixels of an image are read outside a draw (copies, tests): the back buffer's recorded frame is
  // drawn first.
  void ImageRead(const Image& image);
  DeviceCore& core() { return *core_; }
  // Rows drawn by the last present's frame record (tests).
  std::uint32_t RecordedRowsDrawn() const { return recordedRowsDrawn_; }
  // Bytes held by the kept draws (tests).
  std::size_t KeptDrawBytes() const { return group_.keptBytes(); }
  Surface* backBuffer() const { return backBuffer_; }
  // Draws into one render texture kept from here on and drawn together at EndDrawGroup (draw_group.h).
  void BeginDrawGroup();
  // Draws what was kept; D3DERR_INVALIDCALL when a kept draw's pixel program refused to run.
  HRESULT EndDrawGroup();

 private:
  ~Device() override;

  struct VertexShader {
    std::vector<DWORD> declaration;
    std::vector<DWORD> function;
    DWORD usage = 0;
  };

  HRESULT BuildBackBuffer(D3DPRESENT_PARAMETERS* parameters);
  void DefaultState();
  void ReleaseBindings();
  HRESULT DrawVertices(D3DPRIMITIVETYPE type, UINT primitiveCount, const std::uint8_t* data, std::size_t bytes,
                       UINT stride);
  bool ProcessFixed(DWORD fvf, const std::uint8_t* data, UINT stride, std::size_t count,
                    std::vector<RasterVertex>& out);
  bool ProcessShader(const VertexShader& vs, const std::uint8_t* data, UINT stride, std::size_t count,
                     std::vector<RasterVertex>& out, HRESULT* error);
  void ToScreen(const float clip[4], RasterVertex& v) const;
  void DrawKept();
  RECT ViewportRect() const;

  std::shared_ptr<DeviceCore> core_;
  std::atomic<ULONG> refs_{1};
  Direct3D* owner_;
  D3DDEVICE_CREATION_PARAMETERS creation_{};
  D3DPRESENT_PARAMETERS params_{};
  Surface* backBuffer_ = nullptr;
  Surface* renderTarget_ = nullptr;
  Surface* depthStencil_ = nullptr;
  DWORD renderStates_[D3DRS_COUNT] = {};
  DWORD stageStates_[kStages][D3DTSS_COUNT] = {};
  Texture* textures_[kStages] = {};
  std::map<DWORD, D3DMATRIX> transforms_;
  D3DVIEWPORT8 viewport_{};
  D3DMATERIAL8 material_{};
  DWORD vertexShader_ = 0, pixelShader_ = 0;
  std::unordered_map<DWORD, VertexShader> vertexShaders_;
  std::unordered_map<DWORD, std::vector<DWORD>> pixelShaders_;
  DWORD nextVertexShader_ = 1, nextPixelShader_ = 1;
  float vsConstants_[kVertexConstants][4] = {};
  float psConstants_[kPixelConstants][4] = {};
  VertexBuffer* stream_ = nullptr;
  UINT streamStride_ = 0;
  bool inScene_ = false;
  std::uint64_t presentedFrames_ = 0;
  DrawGroup group_;         // draws into one target kept to be drawn together
  bool groupFailed_ = false;  // a kept draw's pixel program refused to run since BeginDrawGroup
  FrameRecord record_;  // frames of the back buffer, drawn at their present where they changed
  std::uint32_t recordedRowsDrawn_ = 0;
  std::uint64_t presentSerial_ = 0;  // the last present's picture (unique in the process)
  std::vector<RasterVertex> vertexScratch_;  // reused by every draw
  std::vector<RasterTriangle> triangleScratch_;
  FramePacer pacer_;  // D3DSWAPEFFECT_COPY_VSYNC presents: the refresh schedule unless the renderer really waited
};

class Direct3D : public IDirect3D8 {
 public:
  ULONG AddRef() override;
  ULONG Release() override;
  UINT GetAdapterCount() override { return 1; }
  UINT GetAdapterModeCount(UINT adapter) override;
  HRESULT EnumAdapterModes(UINT adapter, UINT mode, D3DDISPLAYMODE* displayMode) override;
  HRESULT GetAdapterDisplayMode(UINT adapter, D3DDISPLAYMODE* mode) override;
  HRESULT CheckDeviceType(UINT adapter, D3DDEVTYPE type, D3DFORMAT displayFormat, D3DFORMAT backBufferFormat,
                          BOOL windowed) override;
  HRESULT CheckDeviceFormat(UINT adapter, D3DDEVTYPE type, D3DFORMAT adapterFormat, DWORD usage,
                            D3DRESOURCETYPE resourceType, D3DFORMAT checkFormat) override;
  HRESULT GetDeviceCaps(UINT adapter, D3DDEVTYPE type, D3DCAPS8* caps) override;
  HRESULT CreateDevice(UINT adapter, D3DDEVTYPE type, HWND focusWindow, DWORD behaviorFlags,
                       D3DPRESENT_PARAMETERS* parameters, IDirect3DDevice8** device) override;

 private:
  ~Direct3D() override = default;
  std::atomic<ULONG> refs_{1};
};

// Presenting: shows the back-buffer rectangle in the SDL window behind `window` (nothing when headless), in
// `dest` of its client area, or scaled over the whole client area when `dest` is null. A source partly outside
// the back buffer is clipped, and the destination with it by the same share. `vsync`: wait for the display's
// refresh if the renderer can; returns whether it did.
// `change` names this picture of the back buffer and says which of its rows changed since the device's last
// present, so that a window still showing that one copies only those rows.
struct PresentChange {
  std::uint64_t serial = 0, since = 0;
  const std::vector<std::uint8_t>& changedRows;
};
bool PresentToWindow(HWND window, const Image& backBuffer, const RECT& source, const RECT* dest, bool vsync,
                     const PresentChange& change);
// Writes the image as a 24-bit BMP; false on any failure (the file is written atomically).
bool WriteBmp(const Image& image, const char* path);

}  // namespace platform::d3d8
