// The Direct3D 8 object of a window and its device wrapper.
//
// Every window that draws with Direct3D owns one CDirect3D8 (the Direct3D object, the capabilities and the
// device), kept by the process-wide CDirect3D8Manager by window handle. CD3DDevice is the only way the system
// touches the device: every state, transform, target, scene bracket, present, draw and resource creation goes
// through one of its methods, which takes the device lock (recursive), refuses quietly while the device is not
// ready, calls the device, records what it set and logs a failure with the Direct3D error's name.
// CD3DDeviceReference is the base through which every Direct3D resource finds the device of the window its
// calling thread belongs to; resources never store a device pointer.
//
// Lock order of the Direct3D layer. Every lock here is re-entrant; a thread takes them in this order:
//   1. the device lock (CD3DDevice::GetLock): held by every device operation, and by Restore and the destructor
//      while the restore registry calls back into the resources of the window;
//   2. the restore registry's lock (CRestore3DResourceManager::GetLock). The registry's passes call the
//      resources with it held, and a texture registers and unregisters itself from inside its own operations,
//      so a texture operation that may reach the device or the registry (creation, release, loads, copies,
//      fills, rebuilding, drawing) takes it before the texture's own lock, also on a thread without a device;
//   3. the textures' own locks (CD3DTexture). A worker filling a texture never holds one while waiting for a
//      restore that waits for the texture. Two textures are held together (a copy between them) only under the
//      device lock. Textures are used on the game thread and on threads attached to its window (those find its
//      device);
//   4. leaves, which call nothing that locks: the capabilities' lock (CD3DDeviceCaps), the Direct3D manager's
//      list lock (look-ups and list changes only; a new Direct3D object is built outside it), the application
//      manager's lock (which window a thread belongs to) and the software device's own locks.
// The texture pool, surfaces, vertex buffers, shaders and the tiled textures have no lock of their own: they
// run under the device lock or under the locks of the textures they hold. Above this layer stand the talk's
// picture manager and the game base's texture pool, which take their locks before any of these and are never
// called back from here, a device reset included (talk/image/cg_image_manager.h writes that order down).
#pragma once

#include "base/math/matrix.h"
#include "base/thread/critical_section.h"
#include "graphics3d/device/d3d_types.h"
#include "graphics3d/texture/d3d_texture_pool.h"
#include "platform/d3d8/d3d8.h"
#include "platform/win32/types.h"

#include <cstdint>
#include <string>
#include <vector>

namespace VaduZiriZOV4er::Base::Graphics::Graphics3D {

class CD3DDevice;
class CD3DDeviceCaps;
class CD3DSurface;
class CD3DTexture;
class CD3DVertexBuffer;
class ID3DTexture;

// The name of a Direct3D error (D3DXGetErrorStringA into a 2,048-byte buffer).
std::string D3DErrorToString(HRESULT hr);

class CDirect3D8 {
 public:
  explicit CDirect3D8(HWND window);
  virtual ~CDirect3D8();
  CDirect3D8(const CDirect3D8&) = delete;
  CDirect3D8& operator=(const CDirect3D8&) = delete;

  bool _Initialize();
  IDirect3DDevice8* CreateDevice(D3DPRESENT_PARAMETERS* parameters, D3DDEVTYPE deviceType, DWORD behaviorFlags);
  bool GetAdapterDisplayMode(D3DDISPLAYMODE* mode);
  bool HasDisplayMode(std::int32_t width, std::int32_t height);

  HWND GetHwnd() const { return m_hWnd; }
  IDirect3D8* GetDirect3D() const { return m_pDirect3D; }
  CD3DDevice* GetDevice() const { return m_pDevice; }
  CD3DDeviceCaps* GetDeviceCaps() const { return m_pCaps; }

 private:
  HWND m_hWnd;
  IDirect3D8* m_pDirect3D = nullptr;
  CD3DDevice* m_pDevice = nullptr;
  CD3DDeviceCaps* m_pCaps = nullptr;
};

class CDirect3D8Manager {
 public:
  static CDirect3D8Manager* GetInstance();

  bool Initialize(HWND window);
  void Release(HWND window);
  CDirect3D8* Find(HWND window);

  CDirect3D8Manager() = default;
  virtual ~CDirect3D8Manager();
  CDirect3D8Manager(const CDirect3D8Manager&) = delete;
  CDirect3D8Manager& operator=(const CDirect3D8Manager&) = delete;

 private:
  std::vector<CDirect3D8*> m_List;
  Thread::CCriticalSection m_Lock;
};

class CD3DDeviceReference {
 public:
  virtual ~CD3DDeviceReference() = default;
  // The device of the calling thread's window; null when the thread has no window or it no Direct3D object.
  static CD3DDevice* GetDevice();
  static CD3DDeviceCaps* GetDeviceCaps();
};

class CD3DDevice {
 public:
  static constexpr int kStageCount = 8;

  explicit CD3DDevice(CDirect3D8* owner);
  virtual ~CD3DDevice();
  CD3DDevice(const CD3DDevice&) = delete;
  CD3DDevice& operator=(const CD3DDevice&) = delete;

  // ---- life of the device ----
  bool CreateDevice();
  bool CreateDevice(std::int32_t width, std::int32_t height, std::int32_t colourDepth);
  bool ResetDevice(std::int32_t width, std::int32_t height, std::int32_t colourDepth);
  bool Restore();
  void ReleaseDevice();
  bool IsLost();
  bool IsStillLost();
  bool IsReady();
  bool IsVSyncPresent();
  bool IsUseZBuffer();
  bool IsResetFailed();
  void GetBackBufferSize(std::int32_t* width, std::int32_t* height);
  D3DFORMAT GetPresentBackBufferFormat();
  std::int32_t GetColourDepth();
  CDirect3D8* GetDirect3D8() { return m_pOwner; }
  CD3DDeviceCaps* GetDeviceCaps();
  IDirect3DDevice8* GetD3DDevice() { return m_pDevice; }
  CD3DTexture* CreatePoolTexture(std::int32_t format, bool keep, std::int32_t width, std::int32_t height);
  void ReleasePoolTexture(CD3DTexture* texture);
  CD3DTexturePool* GetTexturePool() { return &m_TexturePool; }
  Thread::CCriticalSection* GetLock() { return &m_Lock; }

  // The pool budget for a total texture memory, and whether presentation follows the vertical refresh.
  static std::uint32_t TexturePoolBudget(std::uint32_t totalTextureMemory);
  static bool UseVSyncPresent(std::uint32_t refreshRate, std::uint32_t totalTextureMemory, int osVersion);

  // ---- render and transform state ----
  bool EnableZBuffer(bool enable, bool write);
  bool SetZBufferFunc();
  bool EnableStencil(bool enable);
  bool EnableDither(bool enable);
  bool EnableSpecular(bool enable);
  bool EnableAntialias(bool enable);
  bool SetShadeMode();
  bool SetRenderState(DWORD cull);
  bool EnableAlphaBlend(bool enable);
  bool SetAlphaBlendMode(DWORD src, DWORD dest);
  bool EnableAlphaBlendTest(bool enable);
  bool SetAlphaBlendTestFunc(DWORD func, std::uint8_t ref);
  bool EnableLight(bool enable);
  bool SetLightAmbient(DWORD argb);
  bool SetMaterial();
  bool EnableFog(bool enable);
  bool SetFogColor(DWORD argb);
  bool SetFogRange(float start, float end);
  bool SetViewTransform(const Math::Matrix4x4& matrix);
  bool SetProjectionTransform(const Math::Matrix4x4& matrix);
  bool SetPerspective(float zNear, float zFar, float fieldOfView);
  bool SetDefaultState();

  // ---- shaders, stream and textures ----
  bool SetVertexShader(DWORD handle);
  bool SetVertexShaderConstant(const void* data);
  bool SetPixelShader(DWORD handle);
  bool SetPixelShaderConstant(const void* data, DWORD count);
  bool SetVertexBuffer(CD3DVertexBuffer* buffer);
  bool SetTexture(DWORD stage, ID3DTexture* texture);
  // The same with the texture's Direct3D interface given by the caller (the texture classes pass their own).
  bool _SetTexture(DWORD stage, ID3DTexture* texture, IDirect3DTexture8* d3dTexture);
  bool SetTextureAddressMode(DWORD stage, DWORD u, DWORD v);
  bool SetTextureFilter(DWORD stage, DWORD minFilter, DWORD magFilter);
  bool SetTextureColorBlendMode(DWORD stage, DWORD operation, DWORD argument1);
  bool SetTextureAlphaBlendMode(DWORD stage, DWORD operation, DWORD argument1, DWORD argument2);

  // ---- scenes, drawing and targets ----
  bool ClearTarget(DWORD argb);
  bool ClearZBuffer(float z);
  bool BeginScene();
  bool EndScene();
  bool IsInScene();
  bool Present();
  bool Present(std::int32_t left, std::int32_t top, std::int32_t right, std::int32_t bottom);
  bool DrawPrimitive();
  bool DrawPrimitiveUP(D3DPRIMITIVETYPE type, UINT count, const void* vertices, UINT stride);
  bool CopyRects(IDirect3DSurface8* dst, IDirect3DSurface8* src, const POINT* dstPoint, const RECT* srcRect);
  bool SetRenderTarget(CD3DSurface* surface);
  bool SetRenderTargetAndZBuffer(CD3DSurface* target, CD3DSurface* depth);
  // SetRenderTarget with a Direct3D surface (what the surface and texture classes hold).
  bool _SetRenderTarget(IDirect3DSurface8* surface, const char* method);
  bool DefaultRenderTargetAndZBuffer();
  bool SetRenderTargetTexture(ID3DTexture* texture);
  bool SetViewport(const CD3DViewport* viewport);
  CD3DViewport GetViewport();
  bool DefaultViewport();
  IDirect3DSurface8* GetBackBuffer();
  IDirect3DSurface8* GetRenderTargetSurface();
  IDirect3DSurface8* GetRenderZBufferSurface();
  D3DFORMAT GetBackBufferFormat();
  bool ResourceManagerDiscardBytes();

  // ---- resource creation ----
  IDirect3DSurface8* CreateSurface(UINT width, UINT height, D3DFORMAT format);
  IDirect3DSurface8* CreateStencilSurface(UINT width, UINT height, D3DFORMAT format);
  IDirect3DTexture8* CreateTexture(UINT width, UINT height, D3DFORMAT format, D3DPOOL pool, bool renderTarget);
  IDirect3DVertexBuffer8* CreateVertexBuffer(UINT length, DWORD usage, DWORD fvf, D3DPOOL pool);
  DWORD CreateVertexShader(const DWORD* declaration, const DWORD* function);
  bool DeleteVertexShader(DWORD handle);
  DWORD CreatePixelShader(const DWORD* function);
  bool DeletePixelShader(DWORD handle);

  // ---- the state record ----
  CD3DVertexBuffer* GetVertexBuffer();
  DWORD GetVertexShader();
  DWORD GetPixelShader();
  DWORD GetRenderState();  // the cull mode
  bool IsZBufferEnable();
  bool IsZBufferWriteEnable();
  bool IsAlphaBlendEnable();
  bool IsLightEnable();
  // Stage records; null / 0 for a stage outside 0-7.
  ID3DTexture* GetStageTexture(DWORD stage);
  bool IsStageTexture(ID3DTexture* texture);
  struct StageState {
    ID3DTexture* texture;
    DWORD addressU, addressV, minFilter, magFilter, colorOp, colorArg1, colorArg2, alphaOp, alphaArg1, alphaArg2;
  };
  StageState GetStageState(DWORD stage);
  struct RenderStateRecord {
    bool dither, specular, edgeAntialias;
    DWORD shadeMode, fillMode, cullMode;
    bool zEnable, zWrite;
    DWORD zFunc;
    bool alphaBlend;
    DWORD srcBlend, destBlend;
    bool alphaTest;
    DWORD alphaFunc;
    std::uint8_t alphaRef;
    bool lighting;
    DWORD ambient;
    bool fog;
    DWORD fogColor;
    float fogStart, fogEnd;
    bool rangeFog;
  };
  RenderStateRecord GetRenderStateRecord();
  const CD3DMaterial& GetMaterial() { return m_Material; }

 private:
  friend class CD3DDeviceTestAccess;  // tests put a recording proxy between the wrapper and the device

  void _ClearState();
  // The presentation parameters for a size and depth (the windowed column for depth 0), with the
  // vertical-refresh rule applied; records the back-buffer format.
  D3DPRESENT_PARAMETERS _BuildPresentParameters(std::int32_t width, std::int32_t height, std::int32_t colourDepth);
  // The four creation attempts; true when one succeeded.
  bool _CreateAttempts(D3DPRESENT_PARAMETERS* parameters);
  // The device's own render target and depth-stencil surface, taken after every creation and reset, so that
  // DefaultRenderTargetAndZBuffer always binds the surfaces of the device that exists now; a creation also
  // takes the viewport again.
  void _TakeTargets(bool viewport);
  void _ReleaseTargets();
  // The client size of the owner's window (0, 0 when it cannot be read).
  void _ClientSize(std::int32_t* width, std::int32_t* height);
  // Records the back-buffer size of a successful creation or reset: for a windowed device the size the device
  // actually took (the client area), for a full-screen one the size asked for.
  void _RecordSize(const D3DPRESENT_PARAMETERS& parameters, std::int32_t width, std::int32_t height,
                   std::int32_t colourDepth);
  bool _SetState(D3DRENDERSTATETYPE state, DWORD value, const char* message);
  bool _SetStageState(DWORD stage, D3DTEXTURESTAGESTATETYPE type, DWORD value, const char* message);
  // One render state or stage state set and, on success, recorded; false without a device call when the
  // device is not ready (or the stage is outside 0-7).
  template <class T>
  bool _SetRecorded(D3DRENDERSTATETYPE state, T value, T* record, const char* message);
  bool _SetStageRecorded(DWORD stage, D3DTEXTURESTAGESTATETYPE type, DWORD value, DWORD StageState::*record,
                         const char* message);
  bool _Fail(HRESULT hr, const char* message);
  // IsLost and IsReady for a caller that holds the device lock: the state setters and draws ask before every
  // call, hundreds of times a frame, and need not take the lock again.
  bool _IsLostHeld();
  bool _IsReadyHeld() { return !_IsLostHeld(); }

  Thread::CCriticalSection m_Lock;
  CDirect3D8* m_pOwner;
  IDirect3DDevice8* m_pDevice = nullptr;
  std::int32_t m_BackBufferWidth = 0;
  std::int32_t m_BackBufferHeight = 0;
  D3DFORMAT m_BackBufferFormat = D3DFMT_UNKNOWN;
  std::int32_t m_ColourDepth = 0;
  bool m_bInScene = false;
  bool m_bVSyncPresent = false;
  CD3DTexturePool m_TexturePool;
  // state record
  DWORD m_VertexShader = 0;
  CD3DVertexBuffer* m_pVertexBuffer = nullptr;
  DWORD m_PixelShader = 0;
  RenderStateRecord m_State{};
  StageState m_Stage[kStageCount]{};
  CD3DMaterial m_Material;
  IDirect3DSurface8* m_pRenderTarget = nullptr;
  IDirect3DSurface8* m_pDepthStencil = nullptr;
  CD3DViewport m_Viewport;
  bool m_bUseZBuffer = false;
  bool m_bResetFailed = false;
};

}  // namespace VaduZiriZOV4er::Base::Graphics::Graphics3D
