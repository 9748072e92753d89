// Shared fixtures of the Direct3D device tests: a real (headless) window owned by a stand-in application on
// the test thread, so that the device code finds "its" window; a proxy between the device wrapper and the
// software device that records calls and fails chosen ones; and the clean-up of every platform hook.
#pragma once

#include "base/app/app_base.h"
#include "base/app/app_manager.h"
#include "base/window/window.h"
#include "graphics3d/device/d3d_device.h"
#include "graphics3d/device/restore.h"
#include "platform/d3d8/testing.h"
#include "platform/testing.h"
#include "support/debug_capture.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace orvane_test::d3d {

namespace AF = VaduZiriZOV4er::Base::AppFrame;
namespace G3D = VaduZiriZOV4er::Base::Graphics::Graphics3D;

// A window whose activity the test decides.
class TestWindow : public AF::CWindow {
 public:
  // Overridden so that focus in the test environment has no influence. Setting the flag to false
  // makes the device refuse resets until it is true again.
  bool IsActive() override { return active; }
  bool active = true;
};

// The application of the test thread: only its window and handle are asked for.
class TestApp : public AF::IAppBase {
 public:
  // Borrows the window, which must therefore outlive the application object.
  explicit TestApp(TestWindow* window) : window_(window) {}
  // The tests drive the device directly and run no message loop, so the loop and stop methods do
  // nothing.
  void MainLoop() override {}
  bool Run() override { return true; }
  void Close() override {}
  void Exit() override {}
  bool PumpAndIsRunning() override { return true; }
  void RequestStop() override {}
  AF::IWindow* GetWindow() override { return window_; }
  HWND GetHwnd() override { return window_->GetHwnd(); }
  // There is no timer here, so code that needs one cannot be tested with this application.
  VaduZiriZOV4er::Base::Timer::CIntervalTimer* GetIntervalTimer() override { return nullptr; }

 private:
  TestWindow* window_;
};

// Forwards every call to the software device; records the state calls and fails those the test chooses.
class DeviceProxy : public IDirect3DDevice8 {
 public:
  // The meaning of a, b and c depends on the call, and values not passed stay 0.
  // SetTextureStageState stores stage, type and value; SetRenderState stores state and value.
  struct Call {
    std::string name;
    DWORD a, b, c;
  };
  // Takes over the caller's reference without adding one; it is given back in Release.
  explicit DeviceProxy(IDirect3DDevice8* real) : real_(real) {}
  // Asked for each recorded call; a failure code fails it without reaching the device.
  std::function<HRESULT(const Call&)> fail;
  // Grows until the test clears it. Failed calls are in it too, because a call is stored before
  // the failure rule is asked.
  std::vector<Call> calls;

  // Counts references to the proxy itself. The software device keeps its own count, of which the
  // proxy holds one.
  ULONG AddRef() override { return ++refs_; }
  ULONG Release() override {
    // Copied to a local because refs_ no longer exists once the object has deleted itself.
    const ULONG left = --refs_;
    if (left == 0) {
      real_->Release();
      delete this;
    }
    return left;
  }
  // Calls like this one are passed on without being recorded, so they do not disturb the counts
  // and the failure rule cannot reach them. A simulated loss still gets to the wrapper, as it
  // comes from the software device behind the proxy.
  HRESULT TestCooperativeLevel() override { return real_->TestCooperativeLevel(); }
  UINT GetAvailableTextureMem() override { return real_->GetAvailableTextureMem(); }
  HRESULT ResourceManagerDiscardBytes(DWORD bytes) override { return real_->ResourceManagerDiscardBytes(bytes); }
  HRESULT GetDirect3D(IDirect3D8** d3d) override { return real_->GetDirect3D(d3d); }
  HRESULT GetDeviceCaps(D3DCAPS8* caps) override { return real_->GetDeviceCaps(caps); }
  HRESULT GetDisplayMode(D3DDISPLAYMODE* mode) override { return real_->GetDisplayMode(mode); }
  HRESULT GetCreationParameters(D3DDEVICE_CREATION_PARAMETERS* p) override { return real_->GetCreationParameters(p); }
  HRESULT Reset(D3DPRESENT_PARAMETERS* p) override { return real_->Reset(p); }
  HRESULT Present(const RECT* s, const RECT* d, HWND w, const void* r) override {
    // Stores the right and bottom edges of the source rectangle, or 0 and 0 for a null rectangle.
    // The destination is passed on but not recorded.
    if (HRESULT hr = Record("Present", s ? DWORD(s->right) : 0, s ? DWORD(s->bottom) : 0); FAILED(hr)) return hr;
    return real_->Present(s, d, w, r);
  }
  HRESULT GetBackBuffer(UINT i, D3DBACKBUFFER_TYPE t, IDirect3DSurface8** s) override {
    return real_->GetBackBuffer(i, t, s);
  }
  HRESULT GetRasterStatus(D3DRASTER_STATUS* s) override { return real_->GetRasterStatus(s); }
  HRESULT CreateTexture(UINT w, UINT h, UINT l, DWORD u, D3DFORMAT f, D3DPOOL p, IDirect3DTexture8** t) override {
    return real_->CreateTexture(w, h, l, u, f, p, t);
  }
  HRESULT CreateVertexBuffer(UINT l, DWORD u, DWORD f, D3DPOOL p, IDirect3DVertexBuffer8** b) override {
    // Records length, usage and vertex format. The pool is left out, so a test that depends on it
    // has to ask the buffer.
    if (HRESULT hr = Record("CreateVertexBuffer", l, u, f); FAILED(hr)) return hr;
    return real_->CreateVertexBuffer(l, u, f, p, b);
  }
  HRESULT CreateRenderTarget(UINT w, UINT h, D3DFORMAT f, D3DMULTISAMPLE_TYPE m, BOOL l,
                             IDirect3DSurface8** s) override {
    return real_->CreateRenderTarget(w, h, f, m, l, s);
  }
  HRESULT CreateDepthStencilSurface(UINT w, UINT h, D3DFORMAT f, D3DMULTISAMPLE_TYPE m,
                                    IDirect3DSurface8** s) override {
    return real_->CreateDepthStencilSurface(w, h, f, m, s);
  }
  HRESULT CreateImageSurface(UINT w, UINT h, D3DFORMAT f, IDirect3DSurface8** s) override {
    return real_->CreateImageSurface(w, h, f, s);
  }
  HRESULT CopyRects(IDirect3DSurface8* s, const RECT* r, UINT n, IDirect3DSurface8* d, const POINT* p) override {
    return real_->CopyRects(s, r, n, d, p);
  }
  HRESULT SetRenderTarget(IDirect3DSurface8* t, IDirect3DSurface8* d) override { return real_->SetRenderTarget(t, d); }
  HRESULT GetRenderTarget(IDirect3DSurface8** t) override { return real_->GetRenderTarget(t); }
  HRESULT GetDepthStencilSurface(IDirect3DSurface8** d) override { return real_->GetDepthStencilSurface(d); }
  HRESULT BeginScene() override {
    if (HRESULT hr = Record("BeginScene"); FAILED(hr)) return hr;
    return real_->BeginScene();
  }
  // Not recorded, unlike BeginScene, so a scene adds a single entry to the list.
  HRESULT EndScene() override { return real_->EndScene(); }
  HRESULT Clear(DWORD n, const D3DRECT* r, DWORD f, D3DCOLOR c, float z, DWORD s) override {
    // The flags are stored first, so a test can tell a clear of the target from a clear of the
    // depth buffer.
    if (HRESULT hr = Record("Clear", f, c); FAILED(hr)) return hr;
    return real_->Clear(n, r, f, c, z, s);
  }
  HRESULT SetTransform(D3DTRANSFORMSTATETYPE s, const D3DMATRIX* m) override { return real_->SetTransform(s, m); }
  HRESULT GetTransform(D3DTRANSFORMSTATETYPE s, D3DMATRIX* m) override { return real_->GetTransform(s, m); }
  HRESULT SetViewport(const D3DVIEWPORT8* v) override { return real_->SetViewport(v); }
  HRESULT GetViewport(D3DVIEWPORT8* v) override { return real_->GetViewport(v); }
  HRESULT SetMaterial(const D3DMATERIAL8* m) override { return real_->SetMaterial(m); }
  HRESULT GetMaterial(D3DMATERIAL8* m) override { return real_->GetMaterial(m); }
  HRESULT SetRenderState(D3DRENDERSTATETYPE s, DWORD v) override {
    // Switching the depth test off, for example, is stored with a as D3DRS_ZENABLE and b as 0. A
    // failing rule returns before the software device changes, so the old value stays in force
    // there.
    if (HRESULT hr = Record("SetRenderState", s, v); FAILED(hr)) return hr;
    return real_->SetRenderState(s, v);
  }
  HRESULT GetRenderState(D3DRENDERSTATETYPE s, DWORD* v) override { return real_->GetRenderState(s, v); }
  HRESULT GetTexture(DWORD s, IDirect3DBaseTexture8** t) override { return real_->GetTexture(s, t); }
  HRESULT SetTexture(DWORD s, IDirect3DBaseTexture8* t) override {
    // The pointer is reduced to 1 or 0: bound or unbound is what can be checked, not which texture
    // it was.
    if (HRESULT hr = Record("SetTexture", s, t ? 1 : 0); FAILED(hr)) return hr;
    return real_->SetTexture(s, t);
  }
  HRESULT GetTextureStageState(DWORD s, D3DTEXTURESTAGESTATETYPE t, DWORD* v) override {
    return real_->GetTextureStageState(s, t, v);
  }
  HRESULT SetTextureStageState(DWORD s, D3DTEXTURESTAGESTATETYPE t, DWORD v) override {
    if (HRESULT hr = Record("SetTextureStageState", s, t, v); FAILED(hr)) return hr;
    return real_->SetTextureStageState(s, t, v);
  }
  HRESULT ValidateDevice(DWORD* p) override { return real_->ValidateDevice(p); }
  HRESULT DrawPrimitive(D3DPRIMITIVETYPE t, UINT s, UINT n) override {
    // Stores the primitive type, the start vertex and the primitive count, in the order of the
    // call.
    if (HRESULT hr = Record("DrawPrimitive", t, s, n); FAILED(hr)) return hr;
    return real_->DrawPrimitive(t, s, n);
  }
  HRESULT DrawPrimitiveUP(D3DPRIMITIVETYPE t, UINT n, const void* v, UINT s) override {
    return real_->DrawPrimitiveUP(t, n, v, s);
  }
  HRESULT CreateVertexShader(const DWORD* d, const DWORD* f, DWORD* h, DWORD u) override {
    // Stores the usage alone; the declaration and code pointers are passed on unrecorded.
    if (HRESULT hr = Record("CreateVertexShader", u); FAILED(hr)) return hr;
    return real_->CreateVertexShader(d, f, h, u);
  }
  HRESULT SetVertexShader(DWORD h) override {
    if (HRESULT hr = Record("SetVertexShader", h); FAILED(hr)) return hr;
    return real_->SetVertexShader(h);
  }
  HRESULT GetVertexShader(DWORD* h) override { return real_->GetVertexShader(h); }
  HRESULT DeleteVertexShader(DWORD h) override { return real_->DeleteVertexShader(h); }
  HRESULT SetVertexShaderConstant(DWORD r, const void* d, DWORD n) override {
    return real_->SetVertexShaderConstant(r, d, n);
  }
  HRESULT GetVertexShaderConstant(DWORD r, void* d, DWORD n) override { return real_->GetVertexShaderConstant(r, d, n); }
  HRESULT SetStreamSource(UINT s, IDirect3DVertexBuffer8* b, UINT st) override {
    // As with textures, the buffer is stored as 1 or 0, between the stream number and the stride.
    if (HRESULT hr = Record("SetStreamSource", s, b ? 1 : 0, st); FAILED(hr)) return hr;
    return real_->SetStreamSource(s, b, st);
  }
  HRESULT GetStreamSource(UINT s, IDirect3DVertexBuffer8** b, UINT* st) override {
    return real_->GetStreamSource(s, b, st);
  }
  HRESULT CreatePixelShader(const DWORD* f, DWORD* h) override { return real_->CreatePixelShader(f, h); }
  HRESULT SetPixelShader(DWORD h) override {
    if (HRESULT hr = Record("SetPixelShader", h); FAILED(hr)) return hr;
    return real_->SetPixelShader(h);
  }
  HRESULT GetPixelShader(DWORD* h) override { return real_->GetPixelShader(h); }
  HRESULT DeletePixelShader(DWORD h) override { return real_->DeletePixelShader(h); }
  HRESULT SetPixelShaderConstant(DWORD r, const void* d, DWORD n) override {
    return real_->SetPixelShaderConstant(r, d, n);
  }
  HRESULT GetPixelShaderConstant(DWORD r, void* d, DWORD n) override { return real_->GetPixelShaderConstant(r, d, n); }

  // Compares the whole name, so SetTexture does not count SetTextureStageState. The count covers
  // the time since calls was last cleared.
  int Count(const std::string& name) const {
    int n = 0;
    for (const Call& c : calls) n += c.name == name ? 1 : 0;
    return n;
  }

 private:
  // The one place where calls are stored and failed. The entry is added first, and the rule then
  // sees that same entry by reference, so a rule must not change the list itself. Without a rule
  // the result is D3D_OK and the caller goes on to the software device.
  HRESULT Record(const char* name, DWORD a = 0, DWORD b = 0, DWORD c = 0) {
    calls.push_back({name, a, b, c});
    return fail ? fail(calls.back()) : D3D_OK;
  }
  // Holds one reference, released when the proxy's own count reaches zero.
  IDirect3DDevice8* real_;
  // Starts at 1 for whoever creates the proxy; InstallProxy hands that reference to the device.
  ULONG refs_ = 1;
};

}  // namespace orvane_test::d3d

namespace VaduZiriZOV4er::Base::Graphics::Graphics3D {
// Puts a proxy in front of the device's Direct3D device (the proxy takes over the device's reference).
class CD3DDeviceTestAccess {
 public:
  // Swaps the pointer without touching either count: the device's reference passes to the proxy,
  // and the proxy's first reference passes to the device. When the device releases its pointer,
  // both go. Calls made before the swap are not in the list, so a test starts with an empty one.
  static orvane_test::d3d::DeviceProxy* InstallProxy(CD3DDevice* device) {
    auto* proxy = new orvane_test::d3d::DeviceProxy(device->m_pDevice);
    device->m_pDevice = proxy;
    return proxy;
  }
};
}  // namespace VaduZiriZOV4er::Base::Graphics::Graphics3D

namespace orvane_test::d3d {

// A window (640 x 480 unless the fixture sets another size) owned by the test thread's application, a user data folder of its own, no real waits;
// every platform hook the tests touch is put back at the end.
class DeviceFixture : public ::testing::Test {
 protected:
  // The order matters: environment and hooks come first, then the window, then the application,
  // whose handle is the window's and so must already exist when it is registered.
  void SetUp() override {
    // The 0 leaves a driver already chosen in the environment as it is.
    setenv("SDL_VIDEODRIVER", "dummy", 0);
    // The process number and the test's name keep test processes that run side by side out of each
    // other's folders.
    dataHome_ = std::filesystem::temp_directory_path() /
                ("orvane-g3d-" + std::to_string(::getpid()) + "-" +
                 ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::create_directories(dataHome_);
    // The text is copied before setenv below, which may invalidate the pointer from getenv. The
    // separate flag tells a variable that was unset from one that was set but empty, so that
    // TearDown can restore either case.
    const char* previous = std::getenv("XDG_DATA_HOME");
    previousDataHome_ = previous ? previous : "";
    hadDataHome_ = previous != nullptr;
    setenv("XDG_DATA_HOME", dataHome_.c_str(), 1);
    platform::testing::SetSleep([](std::uint32_t) {});
    // The hook keeps a pointer to this fixture, so TearDown has to remove it before the object
    // goes away. A box is stored and answered with 1, the value of IDOK, without waiting for
    // anyone.
    platform::testing::SetMessageBoxResponder([this](const std::string& text, const std::string& caption, UINT) {
      boxes.push_back(caption + "|" + text);
      return 1;
    });
    AF::CWindowInfo info;
    info.width = windowWidth_;
    info.height = windowHeight_;
    info.className = "OrvaneDeviceTest";
    ASSERT_TRUE(window.Create(info));
    AF::CAppManager::GetInstance()->RegisterApp(&app);
  }
  // Direct3D goes first, while the window handle it is filed under is still valid; then the
  // application is taken out, and the window is destroyed last.
  void TearDown() override {
    G3D::CDirect3D8Manager::GetInstance()->Release(window.GetHwnd());
    AF::CAppManager::GetInstance()->UnregisterApp(&app);
    window.Destroy();
    // The hooks belong to the platform layer and not to the fixture, so a setting left behind
    // would carry over into the next test of the process.
    platform::d3d8::testing::SetCapsOverride(nullptr);
    platform::d3d8::testing::SetDirect3DUnavailable(false);
    platform::d3d8::testing::SetCreateDeviceRefusal(nullptr);
    platform::d3d8::testing::SetDeviceLoss(platform::d3d8::testing::DeviceLoss::None);
    platform::d3d8::testing::SetStrictReset(false);
    // 256 MiB is the memory size that the creation test relies on for its budget.
    platform::testing::SetDirectDrawTextureMemory(256u << 20, 256u << 20);
    platform::testing::SetMessageBoxResponder(nullptr);
    platform::testing::SetSleep(nullptr);
    if (hadDataHome_)
      setenv("XDG_DATA_HOME", previousDataHome_.c_str(), 1);
    else
      unsetenv("XDG_DATA_HOME");
    // With an error code the removal does not throw, so a file that cannot be deleted does not
    // fail the test.
    std::error_code ec;
    std::filesystem::remove_all(dataHome_, ec);
  }

  // Makes the window's Direct3D object; its device, or null.
  G3D::CD3DDevice* MakeDevice() {
    // Null means that no Direct3D object could be made, or that the window already has one. A
    // device whose creation failed is still returned, not ready, so tests of failures must check
    // IsReady.
    if (!G3D::CDirect3D8Manager::GetInstance()->Initialize(window.GetHwnd())) return nullptr;
    return G3D::CD3DDeviceReference::GetDevice();
  }

  // Runs a registry pass over the window's resources as the device does: under the device lock.
  void RegistryPass(void (G3D::CRestore3DResourceManager::*pass)(HWND)) {
    G3D::CD3DDevice* device = G3D::CD3DDeviceReference::GetDevice();
    ASSERT_NE(device, nullptr);
    // Held until the end of the function, so it covers the whole pass.
    VaduZiriZOV4er::Base::Thread::CCriticalLock lock(device->GetLock());
    (G3D::CRestore3DResourceManager::GetInstance()->*pass)(window.GetHwnd());
  }

  // The window's client size; a fixture may set another before SetUp.
  int windowWidth_ = 640;
  int windowHeight_ = 480;
  // Declared before app, which takes its address; members are destroyed in reverse order, so the
  // application goes first.
  TestWindow window;
  TestApp app{&window};
  DebugCapture log;
  // One entry for each message box since the test began, with the caption before the bar and the
  // text after it.
  std::vector<std::string> boxes;
  std::filesystem::path dataHome_;

 private:
  std::string previousDataHome_;
  bool hadDataHome_ = false;
};

}  // namespace orvane_test::d3d
