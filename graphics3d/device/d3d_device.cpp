// The Direct3D object, its manager, the device references and the life of the device: creation with its four
// attempts, presentation parameters, reset and restore around the restore registry, destruction, the texture
// budget and the pooled render textures.
#include "graphics3d/device/d3d_device.h"

#include "base/app/app_base.h"
#include "base/app/app_manager.h"
#include "base/app/initializer.h"
#include "base/debug/debug_print.h"
#include "base/templates/singleton.h"
#include "base/util/utility.h"
#include "graphics3d/device/device_caps.h"
#include "graphics3d/device/restore.h"
#include "platform/d3dx8/d3dx8.h"
#include "platform/win32/window.h"

#include <algorithm>

namespace VaduZiriZOV4er::Base::Graphics::Graphics3D {

// The buffer starts zeroed and its last byte is forced to zero, so the result is a valid string
// even when the message is cut off or none is written; in the second case it comes back empty.
std::string D3DErrorToString(HRESULT hr) {
  char buffer[2048] = {};
  D3DXGetErrorStringA(hr, buffer, sizeof(buffer));
  buffer[sizeof(buffer) - 1] = '\0';
  return buffer;
}

// ---------------------------------------------------------------------------------------------------------
// CDirect3D8

CDirect3D8::CDirect3D8(HWND window) : m_hWnd(window) {}

// The device wrapper goes first because its destructor still uses this object: it asks for the
// window handle and releases the Direct3D device. The capabilities and then the Direct3D object
// follow once nothing made from them is left here.
CDirect3D8::~CDirect3D8() {
  delete m_pDevice;
  m_pDevice = nullptr;
  delete m_pCaps;
  m_pCaps = nullptr;
  if (m_pDirect3D) m_pDirect3D->Release();
  m_pDirect3D = nullptr;
}

// True means that the Direct3D object exists, not that a device does: the wrapper's constructor
// does not report a failed creation. Callers learn that from IsReady or IsLost.
bool CDirect3D8::_Initialize() {
  m_pDirect3D = Direct3DCreate8(D3D_SDK_VERSION);
  if (!m_pDirect3D) return false;
  delete m_pCaps;
  m_pCaps = nullptr;
  delete m_pDevice;
  m_pDevice = nullptr;
  // The capabilities must be in place before the wrapper is built, because its constructor comes
  // back through GetDeviceCaps for the total texture memory, which decides the swap effect and the
  // pool budget.
  m_pCaps = new CD3DDeviceCaps(this);
  m_pDevice = new CD3DDevice(this);
  return true;
}

// Returns the new device with its one reference, which the caller must release, or null after
// logging the error. m_hWnd is the focus window; the presentation parameters leave hDeviceWindow
// null, so Direct3D presents into it too.
IDirect3DDevice8* CDirect3D8::CreateDevice(D3DPRESENT_PARAMETERS* parameters, D3DDEVTYPE deviceType,
                                           DWORD behaviorFlags) {
  if (!m_pDirect3D) return nullptr;
  IDirect3DDevice8* device = nullptr;
  const HRESULT hr = m_pDirect3D->CreateDevice(D3DADAPTER_DEFAULT, deviceType, m_hWnd, behaviorFlags, parameters,
                                               &device);
  if (FAILED(hr)) {
    DebugPrintAlways("CDirect3D8::CreateDevice() CreateDevice()に失敗[APIReturnValue:%s]",
                     D3DErrorToString(hr).c_str());
    return nullptr;
  }
  return device;
}

// The mode is zeroed on every failing path. _BuildPresentParameters ignores the result and relies
// on this: it then sees an unknown format and a refresh rate of 0 instead of leftovers.
bool CDirect3D8::GetAdapterDisplayMode(D3DDISPLAYMODE* mode) {
  *mode = D3DDISPLAYMODE{};
  if (!m_pDirect3D) return false;
  const HRESULT hr = m_pDirect3D->GetAdapterDisplayMode(D3DADAPTER_DEFAULT, mode);
  if (FAILED(hr)) {
    *mode = D3DDISPLAYMODE{};
    DebugPrintAlways("CDirect3D8::GetAdapterDisplayMode() GetAdapterDisplayMode()に失敗[APIReturnValue:%s]",
                     D3DErrorToString(hr).c_str());
    return false;
  }
  return true;
}

// Only width and height are compared, so a mode counts whatever its colour format or refresh rate.
// Modes that cannot be read are skipped rather than ending the search.
bool CDirect3D8::HasDisplayMode(std::int32_t width, std::int32_t height) {
  if (!m_pDirect3D) return false;
  const UINT count = m_pDirect3D->GetAdapterModeCount(D3DADAPTER_DEFAULT);
  for (UINT i = 0; i < count; ++i) {
    D3DDISPLAYMODE mode{};
    if (FAILED(m_pDirect3D->EnumAdapterModes(D3DADAPTER_DEFAULT, i, &mode))) continue;
    if (static_cast<std::int32_t>(mode.Width) == width && static_cast<std::int32_t>(mode.Height) == height)
      return true;
  }
  return false;
}

// ---------------------------------------------------------------------------------------------------------
// CDirect3D8Manager

CDirect3D8Manager* CDirect3D8Manager::GetInstance() { return Template::GetSingleton<CDirect3D8Manager>(); }

// The list is emptied under the lock but the objects are deleted after it is let go, because each
// device destructor takes the device lock and the list lock must stay innermost.
CDirect3D8Manager::~CDirect3D8Manager() {
  std::vector<CDirect3D8*> left;
  {
    Thread::CCriticalLock lock(&m_Lock);
    left.swap(m_List);
  }
  if (!left.empty())
    DebugPrintAlways("CDirect3D8Manager::~CDirect3D8Manager() Direct3Dが解放されずにいるものがあります");
  for (CDirect3D8* d : left) delete d;
}

bool CDirect3D8Manager::Initialize(HWND window) {
  // Must be called with m_Lock held. It runs twice, since the lock is dropped while the object is
  // built: the first check spares a needless build, the second decides who enters the list.
  const auto listed = [this, window] {
    for (CDirect3D8* d : m_List) {
      if (d->GetHwnd() == window) return true;
    }
    return false;
  };
  const auto refuse = [] {
    DebugPrintAlways("CDirect3DManager::Initialize() hWndにDirect3Dが複数作成されようとしました");
    return false;
  };
  {
    Thread::CCriticalLock lock(&m_Lock);
    if (listed()) return refuse();
  }
  // The object is built, and a failure shown, outside the list lock: building takes the new device's locks
  // and a message box runs a loop of its own, while the list lock stays a leaf.
  auto* d = new CDirect3D8(window);
  if (!d->_Initialize()) {
    static const char kText[] = "CDirect3D8::CDirect3D8() Direct3D作成に失敗しました";
    DebugPrintAlways("%s", kText);
    delete d;
    MessageBoxA(nullptr, "CDirect3D8::CDirect3D8() Direct3D作成に失敗しました\nDirectX8に対応したデバイスドライバが必要です。",
                "error", MB_ICONERROR);
    return false;
  }
  {
    Thread::CCriticalLock lock(&m_Lock);
    if (!listed()) {
      m_List.push_back(d);
      return true;
    }
  }
  delete d;  // another thread made this window's object meanwhile
  return refuse();
}

// The entry leaves the list before the object is deleted, so during the teardown Find already
// returns null for this window and a resource looking for its device gets none. An unknown window
// is ignored.
void CDirect3D8Manager::Release(HWND window) {
  CDirect3D8* found = nullptr;
  {
    Thread::CCriticalLock lock(&m_Lock);
    auto it = std::find_if(m_List.begin(), m_List.end(), [&](CDirect3D8* d) { return d->GetHwnd() == window; });
    if (it == m_List.end()) return;
    found = *it;
    m_List.erase(it);
  }
  delete found;
}

// The manager keeps ownership. The pointer is used after the lock is released, so it holds good
// only until Release is called for that window.
CDirect3D8* CDirect3D8Manager::Find(HWND window) {
  Thread::CCriticalLock lock(&m_Lock);
  for (CDirect3D8* d : m_List)
    if (d->GetHwnd() == window) return d;
  return nullptr;
}

// ---------------------------------------------------------------------------------------------------------
// CD3DDeviceReference

CD3DDevice* CD3DDeviceReference::GetDevice() {
  // The window is looked up afresh on each call. A non-null result may still be a wrapper whose
  // Direct3D device could not be created or is lost.
  const HWND window = AppFrame::GetCurrentHwnd();
  if (!window) return nullptr;
  CDirect3D8Manager* manager = CDirect3D8Manager::GetInstance();
  CDirect3D8* d = manager ? manager->Find(window) : nullptr;
  return d ? d->GetDevice() : nullptr;
}

CD3DDeviceCaps* CD3DDeviceReference::GetDeviceCaps() {
  const HWND window = AppFrame::GetCurrentHwnd();
  if (!window) return nullptr;
  CDirect3D8Manager* manager = CDirect3D8Manager::GetInstance();
  CDirect3D8* d = manager ? manager->Find(window) : nullptr;
  return d ? d->GetDeviceCaps() : nullptr;
}

// ---------------------------------------------------------------------------------------------------------
// CD3DDevice: life

std::uint32_t CD3DDevice::TexturePoolBudget(std::uint32_t totalTextureMemory) {
  // In units of 0x100000 the limits are 65 and 40, and the budgets 24, 8 and 16. A total of 64
  // units therefore falls in the middle and gets 16, exactly 40 also gets 16, and 0 (no
  // capabilities) gets 8.
  if (totalTextureMemory >= 0x4100000u) return 0x1800000u;
  if (totalTextureMemory < 0x2800000u) return 0x800000u;
  return 0x1000000u;
}

bool CD3DDevice::UseVSyncPresent(std::uint32_t refreshRate, std::uint32_t totalTextureMemory, int osVersion) {
  // All three conditions must hold and the rate must be exactly 60, so 59, or the 0 left by an
  // unreadable display mode, turns it off.
  return refreshRate == 60 && totalTextureMemory >= 0x5000000u && osVersion >= 11;
}

// A failed creation is not an error here: the wrapper lives on with a null m_pDevice, which IsLost
// reports as lost, and a later ResetDevice tries to create the device again.
CD3DDevice::CD3DDevice(CDirect3D8* owner) : m_pOwner(owner) {
  Thread::CCriticalLock lock(&m_Lock);
  _ClearState();
  // The creation takes the render target, the depth-stencil surface and the viewport.
  CreateDevice();
  SetDefaultState();
  ResourceManagerDiscardBytes();
  const CD3DDeviceCaps* caps = GetDeviceCaps();
  m_TexturePool.SetBudget(TexturePoolBudget(caps ? caps->totalTextureMemory : 0));
}

// The registry is told first, while the device still exists, because its callbacks into the
// window's resources run under this lock. Taking the device lock before the registry's keeps the
// lock order of the header.
CD3DDevice::~CD3DDevice() {
  Thread::CCriticalLock lock(&m_Lock);
  if (m_pOwner) {
    if (CRestore3DResourceManager* registry = CRestore3DResourceManager::GetInstance())
      registry->RemoveWindow(m_pOwner->GetHwnd());
  }
  // ReleaseDevice drops only the device's own reference, so the surfaces held here have to be
  // released separately, before it.
  _ReleaseTargets();
  SetDefaultState();
  ResourceManagerDiscardBytes();
  ReleaseDevice();
  // The pool's textures go with it while the device lock is still held.
  m_TexturePool._ReleaseAllTexture();
}

// Nulling the pointers makes repeated calls harmless. Restore depends on that: it releases the
// targets, and a fallback to CreateDevice and the later _TakeTargets release them again.
void CD3DDevice::_ReleaseTargets() {
  if (m_pRenderTarget) m_pRenderTarget->Release();
  m_pRenderTarget = nullptr;
  if (m_pDepthStencil) m_pDepthStencil->Release();
  m_pDepthStencil = nullptr;
}

void CD3DDevice::_TakeTargets(bool viewport) {
  _ReleaseTargets();
  m_pRenderTarget = GetRenderTargetSurface();
  m_pDepthStencil = GetRenderZBufferSurface();
  if (viewport) m_Viewport = GetViewport();
}

// An empty client area gives 0, 0 just like an unreadable one, so callers cannot tell them apart;
// _RecordSize falls back to the presentation parameters in both cases.
void CD3DDevice::_ClientSize(std::int32_t* width, std::int32_t* height) {
  *width = *height = 0;
  RECT client{};
  if (m_pOwner && m_pOwner->GetHwnd() && GetClientRect(m_pOwner->GetHwnd(), &client)) {
    *width = client.right - client.left;
    *height = client.bottom - client.top;
  }
}

// Needs a non-null m_pOwner, which the callers check. It also sets m_bVSyncPresent and
// m_BackBufferFormat before a device is tried, so after a failed creation these describe the
// attempt.
D3DPRESENT_PARAMETERS CD3DDevice::_BuildPresentParameters(std::int32_t width, std::int32_t height,
                                                          std::int32_t colourDepth) {
  D3DDISPLAYMODE mode{};
  m_pOwner->GetAdapterDisplayMode(&mode);
  D3DPRESENT_PARAMETERS pp{};
  // The copying swap effects chosen below allow no more than one back buffer.
  pp.BackBufferCount = 1;
  pp.MultiSampleType = D3DMULTISAMPLE_NONE;
  pp.hDeviceWindow = nullptr;
  pp.EnableAutoDepthStencil = m_bUseZBuffer ? TRUE : FALSE;
  pp.AutoDepthStencilFormat = D3DFMT_D16;
  pp.Flags = 0;
  // Depth 0 means windowed, and width and height are then ignored: zero sizes make Direct3D take
  // the client area. A windowed back buffer uses the desktop's format, and the full-screen refresh
  // rate and interval must be 0.
  if (colourDepth == 0) {
    pp.BackBufferWidth = 0;
    pp.BackBufferHeight = 0;
    pp.BackBufferFormat = mode.Format;
    pp.SwapEffect = D3DSWAPEFFECT_COPY;
    pp.Windowed = TRUE;
    pp.FullScreen_RefreshRateInHz = 0;
    pp.FullScreen_PresentationInterval = 0;
  } else {
    pp.BackBufferWidth = static_cast<UINT>(width);
    pp.BackBufferHeight = static_cast<UINT>(height);
    // Depths not listed, such as 8, fall back to the desktop's format; 24 is refused by the
    // callers before it gets here.
    switch (colourDepth) {
      case 15: pp.BackBufferFormat = D3DFMT_X1R5G5B5; break;
      case 16: pp.BackBufferFormat = D3DFMT_R5G6B5; break;
      case 32: pp.BackBufferFormat = D3DFMT_X8R8G8B8; break;
      default: pp.BackBufferFormat = mode.Format; break;
    }
    pp.SwapEffect = D3DSWAPEFFECT_DISCARD;
    pp.Windowed = FALSE;
    pp.FullScreen_RefreshRateInHz = mode.RefreshRate;
    pp.FullScreen_PresentationInterval = D3DPRESENT_INTERVAL_IMMEDIATE;
  }
  const CD3DDeviceCaps* caps = GetDeviceCaps();
  m_bVSyncPresent = UseVSyncPresent(mode.RefreshRate, caps ? caps->totalTextureMemory : 0, GetOSVersion());
  // This has to follow the branches above, as it replaces the swap effect of either one, windowed
  // or full-screen.
  if (m_bVSyncPresent) pp.SwapEffect = D3DSWAPEFFECT_COPY_VSYNC;
  m_BackBufferFormat = pp.BackBufferFormat;
  return pp;
}

// Goes from the fastest kind of device to the slowest and stops at the first that works: a card
// without hardware vertex processing fails the first attempt and gets the second. If all fail,
// m_pDevice is null and the caller's parameters are unchanged.
bool CD3DDevice::_CreateAttempts(D3DPRESENT_PARAMETERS* parameters) {
  static const struct {
    D3DDEVTYPE type;
    DWORD flags;
    const char* failure;
  } kAttempts[] = {
      {D3DDEVTYPE_HAL, D3DCREATE_HARDWARE_VERTEXPROCESSING | D3DCREATE_MULTITHREADED,
       "CD3DDevice::CreateDevice() D3D_HAL/HardwareVertex での作成に失敗"},
      {D3DDEVTYPE_HAL, D3DCREATE_SOFTWARE_VERTEXPROCESSING | D3DCREATE_MULTITHREADED,
       "CD3DDevice::CreateDevice() D3D_HAL/SoftwareVertex での作成に失敗"},
      {D3DDEVTYPE_SW, D3DCREATE_SOFTWARE_VERTEXPROCESSING | D3DCREATE_MULTITHREADED,
       "CD3DDevice::CreateDevice() D3D_SW/SoftwareVertex での作成に失敗"},
      {D3DDEVTYPE_REF, D3DCREATE_SOFTWARE_VERTEXPROCESSING | D3DCREATE_MULTITHREADED,
       "CD3DDevice::CreateDevice() D3D_REF/SoftwareVertex での作成に失敗"},
  };
  for (const auto& attempt : kAttempts) {
    // Each attempt gets the parameters as built (the platform may fill in the windowed size).
    D3DPRESENT_PARAMETERS pp = *parameters;
    m_pDevice = m_pOwner->CreateDevice(&pp, attempt.type, attempt.flags);
    if (m_pDevice) {
      *parameters = pp;
      return true;
    }
    DebugPrintAlways("%s", attempt.failure);
  }
  DebugPrintAlways("CD3DDevice::CreateDevice() 以降Direct3Dを使用することができません");
  return false;
}

// The depth is stored as given, so a 0 handed back by Restore asks for a windowed device again. A
// full-screen size is recorded as passed in; a windowed one is read anew, so 0, 0 with a client
// area of 640x480 records 640x480.
void CD3DDevice::_RecordSize(const D3DPRESENT_PARAMETERS& parameters, std::int32_t width, std::int32_t height,
                             std::int32_t colourDepth) {
  if (colourDepth == 0) {
    // A windowed back buffer follows the client area: record the size the device took, so that the recorded
    // size never goes stale after the client area changed.
    _ClientSize(&width, &height);
    if (width <= 0 || height <= 0) {
      width = static_cast<std::int32_t>(parameters.BackBufferWidth);
      height = static_cast<std::int32_t>(parameters.BackBufferHeight);
    }
  }
  m_BackBufferWidth = width;
  m_BackBufferHeight = height;
  m_ColourDepth = colourDepth;
}

// Makes the windowed device. ReleaseDevice clears the recorded size and depth, so after a failure
// they stay 0 and a later Restore asks for a windowed device.
bool CD3DDevice::CreateDevice() {
  Thread::CCriticalLock lock(&m_Lock);
  _ReleaseTargets();
  ReleaseDevice();
  if (!m_pOwner) return false;
  std::int32_t width = 0, height = 0;
  _ClientSize(&width, &height);
  D3DPRESENT_PARAMETERS pp = _BuildPresentParameters(0, 0, 0);
  if (!_CreateAttempts(&pp)) return false;
  _RecordSize(pp, width, height, 0);
  SetDefaultState();
  _TakeTargets(true);
  return true;
}

bool CD3DDevice::CreateDevice(std::int32_t width, std::int32_t height, std::int32_t colourDepth) {
  Thread::CCriticalLock lock(&m_Lock);
  _ReleaseTargets();
  // The device is released directly, not through ReleaseDevice, which would zero the recorded size
  // and depth. They thus survive a failed creation, and the next Restore asks for the same mode
  // again.
  if (m_pDevice) m_pDevice->Release();
  m_pDevice = nullptr;
  m_bInScene = false;
  if (!m_pOwner) return false;
  if (colourDepth == 24) {
    // Refused without ending the process, so that settings and logs are still saved by the caller's exit.
    DebugPrintAlways("CD3DDevice::CreateDevice() ２４ビットカラーには対応しません。");
    return false;
  }
  if (width == 0 && height == 0) _ClientSize(&width, &height);
  D3DPRESENT_PARAMETERS pp = _BuildPresentParameters(width, height, colourDepth);
  if (!_CreateAttempts(&pp)) return false;
  _RecordSize(pp, width, height, colourDepth);
  SetDefaultState();
  _TakeTargets(true);
  return true;
}

// Direct3D refuses a reset while default-pool resources or extra references to the back buffer are
// held, so these must be released first, as Restore does. After a successful Reset the caller must
// also take the targets again; only the CreateDevice paths do it themselves.
bool CD3DDevice::ResetDevice(std::int32_t width, std::int32_t height, std::int32_t colourDepth) {
  Thread::CCriticalLock lock(&m_Lock);
  AppFrame::IAppBase* app = AppFrame::GetCurrentApp();
  AppFrame::IWindow* window = app ? app->GetWindow() : nullptr;
  if (!window || !window->IsActive() || IsIconic(app->GetHwnd())) return false;
  // A device that is still lost cannot be reset yet, so the caller has to try again later. One
  // that is ready to be reset passes this test.
  if (IsStillLost()) return false;
  // Refused before the device is touched, so the current one stays.
  if (colourDepth == 24) {
    DebugPrintAlways("CD3DDevice::ResetDevice() ２４ビットカラーには対応しません。");
    return false;
  }
  if (!m_pOwner) return false;
  if (!m_pDevice) return CreateDevice(width, height, colourDepth);
  if (width == 0 && height == 0) _ClientSize(&width, &height);
  D3DPRESENT_PARAMETERS pp = _BuildPresentParameters(width, height, colourDepth);
  m_bInScene = false;
  const HRESULT hr = m_pDevice->Reset(&pp);
  if (FAILED(hr)) {
    DebugPrintAlways("CD3DDevice::ResetDevice() Reset()に失敗[APIReturnValue:%s]", D3DErrorToString(hr).c_str());
    // A failed reset gives up the old device: CreateDevice releases it and runs the four attempts
    // with the same size and depth.
    return CreateDevice(width, height, colourDepth);
  }
  _RecordSize(pp, width, height, colourDepth);
  SetDefaultState();
  return true;
}

// Meant to be called repeatedly until it succeeds. If the window is minimised, the first call
// releases the resources, fails and sets m_bResetFailed; later calls only retry the reset, and the
// one that succeeds restores the resources once.
bool CD3DDevice::Restore() {
  Thread::CCriticalLock lock(&m_Lock);
  const HWND window = m_pOwner ? m_pOwner->GetHwnd() : AppFrame::GetCurrentHwnd();
  CRestore3DResourceManager* registry = CRestore3DResourceManager::GetInstance();
  // With m_bResetFailed set, an earlier call has already released the resources, so they are not
  // released a second time.
  if (!m_bResetFailed && registry) registry->ReleaseAll(window);
  _ReleaseTargets();
  // Copied now because a successful reset overwrites the members. If 640x480 was recorded and the
  // client area is now 800x600, the comparison below sees the change and the viewport is taken
  // again.
  const std::int32_t width = m_BackBufferWidth;
  const std::int32_t height = m_BackBufferHeight;
  if (!ResetDevice(m_BackBufferWidth, m_BackBufferHeight, m_ColourDepth)) {
    m_bResetFailed = true;
    return false;
  }
  // Must be cleared before the steps below: while it is set, _IsLostHeld reports the device as
  // lost, and the resources being rebuilt would be refused.
  m_bResetFailed = false;
  // A reset keeps the viewport taken at the device's creation, unless the back buffer took another size (a
  // windowed device follows its window's client area): then the kept viewport is the new buffer's whole.
  _TakeTargets(m_BackBufferWidth != width || m_BackBufferHeight != height);
  if (registry) registry->RestoreAll(window);
  return true;
}

void CD3DDevice::ReleaseDevice() {
  Thread::CCriticalLock lock(&m_Lock);
  if (m_pDevice) m_pDevice->Release();
  m_pDevice = nullptr;
  m_BackBufferWidth = m_BackBufferHeight = 0;
  m_ColourDepth = 0;
  m_bInScene = false;
}

bool CD3DDevice::IsLost() {
  Thread::CCriticalLock lock(&m_Lock);
  return _IsLostHeld();
}

// Lost covers more than Direct3D's own answer: no device, a failed reset not yet made good, and a
// device that is back but still waiting for its reset.
bool CD3DDevice::_IsLostHeld() { return !m_pDevice || m_bResetFailed || FAILED(m_pDevice->TestCooperativeLevel()); }

bool CD3DDevice::IsStillLost() {
  Thread::CCriticalLock lock(&m_Lock);
  // Narrower than IsLost: true only while a reset is impossible. Without a device it is false,
  // which lets ResetDevice go on to create one.
  return m_pDevice && m_pDevice->TestCooperativeLevel() == D3DERR_DEVICELOST;
}

bool CD3DDevice::IsReady() { return !IsLost(); }

bool CD3DDevice::IsVSyncPresent() {
  Thread::CCriticalLock lock(&m_Lock);
  return m_bVSyncPresent;
}

bool CD3DDevice::IsUseZBuffer() {
  Thread::CCriticalLock lock(&m_Lock);
  return m_bUseZBuffer;
}

bool CD3DDevice::IsResetFailed() {
  Thread::CCriticalLock lock(&m_Lock);
  return m_bResetFailed;
}

// Either pointer may be null. Both values are read under one lock, so they belong to the same
// creation or reset.
void CD3DDevice::GetBackBufferSize(std::int32_t* width, std::int32_t* height) {
  Thread::CCriticalLock lock(&m_Lock);
  if (width) *width = m_BackBufferWidth;
  if (height) *height = m_BackBufferHeight;
}

D3DFORMAT CD3DDevice::GetPresentBackBufferFormat() {
  Thread::CCriticalLock lock(&m_Lock);
  return m_BackBufferFormat;
}

std::int32_t CD3DDevice::GetColourDepth() {
  // 0 stands for a windowed device, and also for none created yet.
  Thread::CCriticalLock lock(&m_Lock);
  return m_ColourDepth;
}

CD3DDeviceCaps* CD3DDevice::GetDeviceCaps() { return m_pOwner ? m_pOwner->GetDeviceCaps() : nullptr; }

CD3DTexture* CD3DDevice::CreatePoolTexture(std::int32_t format, bool keep, std::int32_t width, std::int32_t height) {
  // In debug mode the caller's wish to keep the texture is overridden. The setting is read before
  // the device lock is taken.
  if (AppFrame::GetInitializerScript()->GetInt("DebugMode") != 0) keep = false;
  Thread::CCriticalLock lock(&m_Lock);
  return m_TexturePool.CreateTexture(format, keep, width, height);
}

void CD3DDevice::ReleasePoolTexture(CD3DTexture* texture) {
  Thread::CCriticalLock lock(&m_Lock);
  m_TexturePool.ReleaseTexture(texture);
}

}  // namespace VaduZiriZOV4er::Base::Graphics::Graphics3D
