// The Direct3D object and device: creation and its fallbacks, presentation rules and the texture budget,
// the state wrappers and their failures, loss, reset and restore.
#include "device_test_support.h"

#include "graphics3d/device/device_caps.h"
#include "graphics3d/device/restore.h"
#include "graphics3d/texture/d3d_texture.h"

#include <gtest/gtest.h>

namespace {

using namespace orvane_test::d3d;
using G3D::CD3DDevice;
using platform::d3d8::testing::DeviceLoss;

// Counts the registry's calls.
struct CountingResource : G3D::IRestore3DResource {
  void BackupResource() override { ++backups; }
  void RestoreResource() override { ++restores; }
  void ReleaseResource() override { ++releases; }
  // Kept apart so that a test can show one backup covering several failed restores, which a single
  // total would hide.
  int backups = 0, restores = 0, releases = 0;
};

// Creates no device in SetUp, because several tests must install a refusal, a capability override
// or a memory size before MakeDevice reads it.
class DeviceTest : public DeviceFixture {};

TEST_F(DeviceTest, CreationRecordsTheWindowAndRefusesASecondObject) {
  CD3DDevice* device = MakeDevice();
  ASSERT_NE(device, nullptr);
  EXPECT_TRUE(device->IsReady());
  EXPECT_FALSE(device->IsLost());
  std::int32_t w = 0, h = 0;
  device->GetBackBufferSize(&w, &h);
  EXPECT_EQ(w, 640);
  EXPECT_EQ(h, 480);
  // This is the depth recorded for a windowed device, not the bits of its buffer: it stays 0 while
  // the buffer format is the 32-bit X8R8G8B8.
  EXPECT_EQ(device->GetColourDepth(), 0);
  EXPECT_EQ(device->GetPresentBackBufferFormat(), D3DFMT_X8R8G8B8);
  EXPECT_EQ(device->GetBackBufferFormat(), D3DFMT_X8R8G8B8);
  EXPECT_EQ(device->GetViewport().Width, 640u);
  EXPECT_FALSE(device->IsUseZBuffer());
  // 0x1800000 is 24 MiB, the largest of the three budgets these tests meet.
  EXPECT_EQ(device->GetTexturePool()->GetBudget(), 0x1800000u) << "256 MiB of texture memory";

  G3D::CDirect3D8* first = G3D::CDirect3D8Manager::GetInstance()->Find(window.GetHwnd());
  log.Clear();
  // One window has at most one Direct3D object. A second Initialize fails with a log line and
  // leaves the first object and its device in place, as the lookups below confirm.
  EXPECT_FALSE(G3D::CDirect3D8Manager::GetInstance()->Initialize(window.GetHwnd()));
  EXPECT_EQ(log.Lines(), std::vector<std::string>{"CDirect3DManager::Initialize() hWndにDirect3Dが複数作成されようとしました"});
  EXPECT_EQ(G3D::CDirect3D8Manager::GetInstance()->Find(window.GetHwnd()), first);
  EXPECT_EQ(first->GetDevice(), device);
  // The size must match a mode exactly: 641 is refused although it is one pixel away from a listed
  // width.
  EXPECT_TRUE(first->HasDisplayMode(640, 480));
  EXPECT_FALSE(first->HasDisplayMode(641, 480));
}

TEST_F(DeviceTest, WithoutDirect3DTheCreationFailsWithItsBox) {
  // Has to be set before MakeDevice, since the object is created inside it. TearDown switches it
  // off again.
  platform::d3d8::testing::SetDirect3DUnavailable(true);
  EXPECT_EQ(MakeDevice(), nullptr);
  EXPECT_TRUE(log.Contains("CDirect3D8::CDirect3D8() Direct3D作成に失敗しました"));
  ASSERT_EQ(boxes.size(), 1u);
  // The fixture's responder stores a box as caption, bar, text, so the part before the bar is the
  // box's caption.
  EXPECT_EQ(boxes[0], "error|CDirect3D8::CDirect3D8() Direct3D作成に失敗しました\nDirectX8に対応したデバイスドライバが必要です。");
  EXPECT_EQ(G3D::CDirect3D8Manager::GetInstance()->Find(window.GetHwnd()), nullptr);
}

TEST_F(DeviceTest, CreationAttemptsAndTheirLogLines) {
  const std::string refused = "CDirect3D8::CreateDevice() CreateDevice()に失敗[APIReturnValue:D3DERR_NOTAVAILABLE]";
  const std::string halHw = "CD3DDevice::CreateDevice() D3D_HAL/HardwareVertex での作成に失敗";
  const std::string halSw = "CD3DDevice::CreateDevice() D3D_HAL/SoftwareVertex での作成に失敗";
  const std::string sw = "CD3DDevice::CreateDevice() D3D_SW/SoftwareVertex での作成に失敗";
  const std::string ref = "CD3DDevice::CreateDevice() D3D_REF/SoftwareVertex での作成に失敗";
  // Attempts run in the order HAL with hardware vertices, HAL with software vertices, software
  // device, reference device, and stop at the first success. A failed attempt logs two lines, the
  // API error and then the attempt's name. With HAL refused altogether that makes four lines
  // before the software device works; with everything refused, eight lines and the closing one.
  const struct {
    const char* what;
    // Receives the device type and the behaviour flags of one attempt; returning true refuses it.
    std::function<bool(D3DDEVTYPE, DWORD)> refuse;
    std::vector<std::string> lines;
    bool works;
  } cases[] = {
      {"hardware vertex processing refused",
       [](D3DDEVTYPE t, DWORD f) { return t == D3DDEVTYPE_HAL && (f & D3DCREATE_HARDWARE_VERTEXPROCESSING); },
       {refused, halHw},
       true},
      {"no HAL device", [](D3DDEVTYPE t, DWORD) { return t == D3DDEVTYPE_HAL; }, {refused, halHw, refused, halSw},
       true},
      {"no device at all",
       [](D3DDEVTYPE, DWORD) { return true; },
       {refused, halHw, refused, halSw, refused, sw, refused, ref,
        "CD3DDevice::CreateDevice() 以降Direct3Dを使用することができません"},
       false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    platform::d3d8::testing::SetCreateDeviceRefusal(c.refuse);
    log.Clear();
    CD3DDevice* device = MakeDevice();
    ASSERT_NE(device, nullptr) << "a failed device creation still makes the Direct3D object";
    EXPECT_EQ(log.Lines(), c.lines);
    // Initialize succeeds even when no device could be made, so callers have to look at IsReady.
    // Such a device also reports itself as lost.
    EXPECT_EQ(device->IsReady(), c.works);
    EXPECT_EQ(device->IsLost(), !c.works);
    log.Clear();
    EXPECT_EQ(device->ClearTarget(0xFF112233u), c.works);
    EXPECT_EQ(device->EnableAlphaBlend(true), c.works);
    EXPECT_TRUE(log.Lines().empty()) << "a device that is not ready refuses quietly";
    // The refusal is removed and the object released in each pass; otherwise the next MakeDevice
    // would be refused as a second object for the same window.
    platform::d3d8::testing::SetCreateDeviceRefusal(nullptr);
    G3D::CDirect3D8Manager::GetInstance()->Release(window.GetHwnd());
  }
}

TEST_F(DeviceTest, TextureBudgetAndVerticalRefreshFollowTheTextureMemory) {
  // The pairs sit on both sides of each limit: 39 MiB gives an 8 MiB budget, 40 to 64 gives 16
  // MiB, and 65 upwards gives 24 MiB. Vertical refresh has a limit of its own, so 65 MiB already
  // has the largest budget but still no vertical refresh, while 80 MiB has both.
  const struct {
    std::uint32_t mib;
    std::uint32_t budget;
    bool vsync;
  } cases[] = {{48, 0x1000000u, false}, {40, 0x1000000u, false}, {39, 0x800000u, false},
               {65, 0x1800000u, false}, {64, 0x1000000u, false}, {80, 0x1800000u, true},
               {96, 0x1800000u, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.mib);
    // The shift turns MiB into bytes: 48 << 20 is 50331648. It has to happen before MakeDevice,
    // because the budget is checked straight after creation with no later update.
    platform::testing::SetDirectDrawTextureMemory(c.mib << 20, c.mib << 20);
    CD3DDevice* device = MakeDevice();
    ASSERT_NE(device, nullptr);
    EXPECT_EQ(device->GetTexturePool()->GetBudget(), c.budget);
    EXPECT_EQ(device->IsVSyncPresent(), c.vsync) << "60 Hz, version code 13";
    // Frees the window for the next row's MakeDevice, which would otherwise return null.
    G3D::CDirect3D8Manager::GetInstance()->Release(window.GetHwnd());
  }
  // The other two conditions of the rule: exactly 60 Hz, and Windows Vista (11) or later.
  const struct {
    // The first row meets all three conditions and the next four break one at a time: refresh
    // below 60, refresh above 60, too little memory, too old a system. The last two rows mark the
    // memory limit, with 80 MiB passing and 79 failing. The rule is a static function, so it needs
    // no device.
    std::uint32_t hz, mib;
    int os;
    bool vsync;
  } rules[] = {{60, 96, 12, true}, {59, 96, 12, false}, {75, 96, 12, false}, {60, 64, 12, false},
               {60, 96, 9, false}, {60, 80, 11, true},  {60, 79, 11, false}};
  for (const auto& r : rules)
    EXPECT_EQ(CD3DDevice::UseVSyncPresent(r.hz, r.mib << 20, r.os), r.vsync) << r.hz << " Hz " << r.mib << " MiB " << r.os;
}

TEST_F(DeviceTest, ADeviceWithoutPixelShadersGetsTheSmallestBudget) {
  // The override must be in place before creation, when the capabilities are read.
  platform::d3d8::testing::SetCapsOverride([](D3DCAPS8& caps) { caps.PixelShaderVersion = 0; });
  CD3DDevice* device = MakeDevice();
  ASSERT_NE(device, nullptr);
  // Without pixel shaders both memory figures read 32, whatever the platform reports. That lies
  // under the 40 MiB limit, hence the 8 MiB budget, and under the 80 MiB limit, hence no vertical
  // refresh.
  EXPECT_EQ(device->GetDeviceCaps()->totalTextureMemory, 32u);
  EXPECT_EQ(device->GetDeviceCaps()->freeTextureMemory, 32u);
  EXPECT_EQ(device->GetTexturePool()->GetBudget(), 0x800000u);
  EXPECT_FALSE(device->IsVSyncPresent());
}

TEST_F(DeviceTest, AResetPutsEveryStateBackToTheDefaults) {
  CD3DDevice* device = MakeDevice();
  ASSERT_NE(device, nullptr);
  // Despite its general name, this wrapper sets the cull mode alone, and GetRenderState returns
  // that cull mode.
  ASSERT_TRUE(device->SetRenderState(D3DCULL_NONE));
  ASSERT_TRUE(device->EnableAlphaBlend(true));
  ASSERT_TRUE(device->SetAlphaBlendMode(D3DBLEND_SRCALPHA, D3DBLEND_INVSRCALPHA));
  ASSERT_TRUE(device->EnableLight(true));
  // All eight stages are moved away from their defaults first; a stage left untouched would pass
  // the checks below even if the restore had skipped it.
  for (DWORD stage = 0; stage < 8; ++stage) {
    ASSERT_TRUE(device->SetTextureFilter(stage, D3DTEXF_LINEAR, D3DTEXF_LINEAR));
    ASSERT_TRUE(device->SetTextureAddressMode(stage, D3DTADDRESS_WRAP, D3DTADDRESS_WRAP));
    ASSERT_TRUE(device->SetTextureColorBlendMode(stage, D3DTOP_MODULATE, D3DTA_TEXTURE));
    ASSERT_TRUE(device->SetTextureAlphaBlendMode(stage, D3DTOP_MODULATE, D3DTA_TEXTURE, D3DTA_DIFFUSE));
  }
  ASSERT_TRUE(device->Restore());

  // The defaults are checked twice, in the wrapper's own record and in the device itself. A
  // restore that resets one and forgets the other would leave the two disagreeing.
  IDirect3DDevice8* d3d = device->GetD3DDevice();
  const auto renderState = [d3d](D3DRENDERSTATETYPE s) {
    // Filled with a value that no check expects, so a failed read cannot pass for a state that is
    // really 0.
    DWORD v = 0xDEADBEEF;
    d3d->GetRenderState(s, &v);
    return v;
  };
  EXPECT_EQ(device->GetRenderState(), D3DCULL_CCW);
  EXPECT_EQ(renderState(D3DRS_CULLMODE), D3DCULL_CCW);
  EXPECT_FALSE(device->IsAlphaBlendEnable());
  EXPECT_EQ(renderState(D3DRS_ALPHABLENDENABLE), 0u);
  EXPECT_EQ(renderState(D3DRS_SRCBLEND), D3DBLEND_ONE);
  EXPECT_EQ(renderState(D3DRS_DESTBLEND), D3DBLEND_ZERO);
  EXPECT_FALSE(device->IsLightEnable());
  EXPECT_EQ(renderState(D3DRS_LIGHTING), 0u);
  EXPECT_EQ(renderState(D3DRS_FOGCOLOR), 0xFF000000u);
  EXPECT_FALSE(device->IsZBufferEnable());
  const auto r = device->GetRenderStateRecord();
  EXPECT_EQ(r.srcBlend, D3DBLEND_ONE);
  EXPECT_EQ(r.alphaFunc, D3DCMP_ALWAYS);
  EXPECT_EQ(r.fogEnd, 1.0f);
  for (DWORD stage = 0; stage < 8; ++stage) {
    SCOPED_TRACE(stage);
    const CD3DDevice::StageState s = device->GetStageState(stage);
    EXPECT_EQ(s.texture, nullptr);
    EXPECT_EQ(s.colorOp, D3DTOP_DISABLE);
    EXPECT_EQ(s.alphaOp, D3DTOP_DISABLE);
    EXPECT_EQ(s.colorArg2, D3DTA_CURRENT);
    EXPECT_EQ(s.addressU, D3DTADDRESS_CLAMP);
    EXPECT_EQ(s.minFilter, D3DTEXF_POINT);
    // D3DTEXF_POINT is 1 and D3DTADDRESS_CLAMP is 3, so neither the initial 0 nor a 1 left over
    // from the first read could satisfy the check that follows it.
    DWORD value = 0;
    d3d->GetTextureStageState(stage, D3DTSS_MAGFILTER, &value);
    EXPECT_EQ(value, D3DTEXF_POINT);
    d3d->GetTextureStageState(stage, D3DTSS_ADDRESSV, &value);
    EXPECT_EQ(value, D3DTADDRESS_CLAMP);
  }
}

TEST_F(DeviceTest, WrappersCallTheDeviceAsTheyShould) {
  CD3DDevice* device = MakeDevice();
  ASSERT_NE(device, nullptr);
  // Owned by the device from here on, so the test does not delete it. It stays valid for as long
  // as the device keeps its present Direct3D device.
  auto* proxy = G3D::CD3DDeviceTestAccess::InstallProxy(device);

  // No device call for a stage beyond 7 or for vertex shader 0; pixel shader 0 does call the device.
  EXPECT_FALSE(device->_SetTexture(8, nullptr, nullptr));
  // Reports success although nothing reaches the device, unlike the stage check above, which
  // reports failure.
  EXPECT_TRUE(device->SetVertexShader(0));
  EXPECT_EQ(proxy->Count("SetTexture"), 0);
  EXPECT_EQ(proxy->Count("SetVertexShader"), 0);
  EXPECT_EQ(device->GetVertexShader(), 0u);
  EXPECT_TRUE(device->SetPixelShader(0));
  EXPECT_EQ(proxy->Count("SetPixelShader"), 1);
  // A null texture on a valid stage is an unbinding and does reach the device.
  EXPECT_TRUE(device->_SetTexture(0, nullptr, nullptr));
  EXPECT_EQ(proxy->Count("SetTexture"), 1);

  // The same value set twice reaches the device twice.
  proxy->calls.clear();
  // The wrapper does not filter out repeated values. Adding a cache for them would break this
  // count.
  EXPECT_TRUE(device->EnableAlphaBlend(true));
  EXPECT_TRUE(device->EnableAlphaBlend(true));
  EXPECT_EQ(proxy->Count("SetRenderState"), 2);

  // Nothing to draw without a vertex buffer.
  EXPECT_FALSE(device->DrawPrimitive());
  EXPECT_EQ(proxy->Count("DrawPrimitive"), 0);

  // Without a depth buffer: both z states forced off; the depth-only operations refuse without a log.
  proxy->calls.clear();
  log.Clear();
  // Succeeds even though the request cannot be met: the wrapper sends 0 for both states, first the
  // test and then the write, and records both as off.
  EXPECT_TRUE(device->EnableZBuffer(true, true));
  ASSERT_EQ(proxy->calls.size(), 2u);
  EXPECT_EQ(proxy->calls[0].a, DWORD(D3DRS_ZENABLE));
  EXPECT_EQ(proxy->calls[0].b, 0u);
  EXPECT_EQ(proxy->calls[1].a, DWORD(D3DRS_ZWRITEENABLE));
  EXPECT_EQ(proxy->calls[1].b, 0u);
  EXPECT_FALSE(device->IsZBufferEnable());
  EXPECT_FALSE(device->IsZBufferWriteEnable());
  // The unchanged count shows that no clear or state call was made. The proxy does not record
  // depth surface calls, so for those the null result is the evidence.
  EXPECT_FALSE(device->ClearZBuffer(1.0f));
  EXPECT_FALSE(device->SetZBufferFunc());
  EXPECT_EQ(device->GetRenderZBufferSurface(), nullptr);
  EXPECT_EQ(device->CreateStencilSurface(16, 16, D3DFMT_D16), nullptr);
  EXPECT_EQ(proxy->calls.size(), 2u);
  EXPECT_TRUE(log.Lines().empty());

  // A partial present passes the rectangle as source and destination.
  proxy->calls.clear();
  // The proxy stores the right and bottom edges of the source rectangle, here 0 + 400 and 0 + 300.
  // Reading calls[0] also requires that no other recorded call comes before the present.
  EXPECT_TRUE(device->Present(0, 0, 400, 300));
  ASSERT_EQ(proxy->Count("Present"), 1);
  EXPECT_EQ(proxy->calls[0].a, 400u);
  EXPECT_EQ(proxy->calls[0].b, 300u);
}

TEST_F(DeviceTest, SettersStopAtTheFirstFailure) {
  CD3DDevice* device = MakeDevice();
  ASSERT_NE(device, nullptr);
  auto* proxy = G3D::CD3DDeviceTestAccess::InstallProxy(device);
  using Call = orvane_test::d3d::DeviceProxy::Call;
  // Builds a rule that fails SetRenderState for one state and lets other calls through, so a
  // setter can be stopped at a chosen step. For this call the proxy puts the state in a.
  const auto failState = [](DWORD state) {
    return [state](const Call& c) {
      return c.name == "SetRenderState" && c.a == state ? D3DERR_INVALIDCALL : D3D_OK;
    };
  };
  // The same for texture stages, where a is the stage, b the state type and c the value.
  const auto failStage = [](DWORD type) {
    return [type](const Call& c) {
      return c.name == "SetTextureStageState" && c.b == type ? D3DERR_INVALIDCALL : D3D_OK;
    };
  };
  // deviceCalls includes the call that failed, so it shows where the setter stopped:
  // SetTextureColorBlendMode sends the operation, fails on the first argument and ends at 2.
  // recordHolds then checks that the record took the steps that succeeded and kept the old value
  // for the one that failed.
  const struct {
    std::function<bool()> set;
    std::function<HRESULT(const Call&)> fail;
    int deviceCalls;
    const char* line;
    std::function<bool()> recordHolds;
  } cases[] = {
      {[&] { return device->SetAlphaBlendMode(D3DBLEND_SRCALPHA, D3DBLEND_INVSRCALPHA); }, failState(D3DRS_SRCBLEND),
       1, "CD3DDevice::SetAlphaBlendMode() SetRenderState(D3DRS_SRCBLEND)に失敗[APIReturnValue:D3DERR_INVALIDCALL]",
       [&] { return device->GetRenderStateRecord().srcBlend == D3DBLEND_ONE; }},
      {[&] { return device->SetAlphaBlendMode(D3DBLEND_SRCALPHA, D3DBLEND_INVSRCALPHA); }, failState(D3DRS_DESTBLEND),
       2, "CD3DDevice::SetAlphaBlendMode() SetRenderState(D3DRS_DESTBLEND)に失敗[APIReturnValue:D3DERR_INVALIDCALL]",
       [&] {
         // The source factor had already reached the device when the destination failed. The
         // record is therefore half updated, in step with the device, and nothing is rolled back.
         const auto r = device->GetRenderStateRecord();
         return r.srcBlend == D3DBLEND_SRCALPHA && r.destBlend == D3DBLEND_ZERO;
       }},
      {[&] { return device->SetFogRange(0.5f, 2.0f); }, failState(D3DRS_FOGSTART), 1,
       "CD3DDevice::SetFogRange() SetRenderState(D3DRS_FOGSTART)に失敗[APIReturnValue:D3DERR_INVALIDCALL]",
       [&] { return device->GetRenderStateRecord().fogEnd == 1.0f; }},
      {[&] { return device->SetTextureColorBlendMode(2, D3DTOP_MODULATE, D3DTA_TEXTURE); }, failStage(D3DTSS_COLORARG1),
       2,
       "CD3DDevice::SetTextureColorBlendMode() SetTextureStageState(D3DTSS_COLORARG1)に失敗[APIReturnValue:D3DERR_INVALIDCALL]",
       [&] { return device->GetStageState(2).colorOp == D3DTOP_MODULATE; }},
      {[&] { return device->SetTextureFilter(1, D3DTEXF_LINEAR, D3DTEXF_LINEAR); }, failStage(D3DTSS_MINFILTER), 1,
       "CD3DDevice::SetTextureFilter() SetTextureStageState(D3DTSS_MINFILTER)に失敗[APIReturnValue:D3DERR_INVALIDCALL]",
       [&] { return device->GetStageState(1).minFilter == D3DTEXF_POINT; }},
      {[&] { return device->SetRenderState(D3DCULL_NONE); }, failState(D3DRS_CULLMODE), 1,
       "CD3DDevice::SetRenderState() SetRenderState(D3DRS_CULLMODE)に失敗[APIReturnValue:D3DERR_INVALIDCALL]",
       [&] { return device->GetRenderState() == D3DCULL_CCW; }},
      {[&] { return device->SetPixelShader(0); },
       [](const Call& c) { return c.name == "SetPixelShader" ? D3DERR_INVALIDCALL : D3D_OK; }, 1,
       "CD3DTexture::SetPixelShader() SetPixelShader()に失敗[APIReturnValue:D3DERR_INVALIDCALL]", [] { return true; }},
      {[&] { return device->BeginScene(); },
       [](const Call& c) { return c.name == "BeginScene" ? D3DERR_INVALIDCALL : D3D_OK; }, 1,
       "CD3DDevice::BeginScene() BeginScene()に失敗[APIReturnValue:D3DERR_INVALIDCALL]",
       [&] { return !device->IsInScene(); }},
  };
  // The rows share one device and leave their changes behind, so their order matters. The first
  // row expects the source factor to be still D3DBLEND_ONE, which would no longer hold after the
  // second row has set it to D3DBLEND_SRCALPHA.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.line);
    proxy->calls.clear();
    proxy->fail = c.fail;
    log.Clear();
    EXPECT_FALSE(c.set());
    EXPECT_EQ(static_cast<int>(proxy->calls.size()), c.deviceCalls);
    EXPECT_EQ(log.Lines(), std::vector<std::string>{c.line});
    EXPECT_TRUE(c.recordHolds());
    // Cleared so that the rule of one row cannot fail calls made outside it.
    proxy->fail = nullptr;
  }
  // A failed texture binding leaves the stage recorded as empty.
  proxy->fail = [](const Call& c) { return c.name == "SetTexture" ? D3DERR_INVALIDCALL : D3D_OK; };
  // 0x10 is no real object, just a non-null value that would show up if the failed binding were
  // recorded. The proxy fails the call before it gets to the software device.
  EXPECT_FALSE(device->_SetTexture(3, reinterpret_cast<G3D::ID3DTexture*>(0x10), nullptr));
  EXPECT_EQ(device->GetStageTexture(3), nullptr);
  EXPECT_TRUE(log.Contains("D3DDevice::SetTexture() SetTexture()に失敗[APIReturnValue:D3DERR_INVALIDCALL]"));
}

TEST_F(DeviceTest, ALostDeviceRefusesQuietlyAndRecoversWhenItCanBeReset) {
  CD3DDevice* device = MakeDevice();
  ASSERT_NE(device, nullptr);
  CountingResource resource;
  G3D::CRestore3DResourceManager::Register(&resource);
  // A scene is opened before the loss so that IsInScene turning false is a real change, caused by
  // the loss and not by EndScene.
  ASSERT_TRUE(device->BeginScene());

  platform::d3d8::testing::SetDeviceLoss(DeviceLoss::Lost);
  log.Clear();
  EXPECT_TRUE(device->IsLost());
  EXPECT_TRUE(device->IsStillLost());
  EXPECT_FALSE(device->IsInScene());
  EXPECT_FALSE(device->EndScene());
  EXPECT_FALSE(device->EnableAlphaBlend(true));
  EXPECT_FALSE(device->Present());
  EXPECT_TRUE(log.Lines().empty());
  EXPECT_FALSE(device->ResetDevice(0, 0, 0)) << "a reset cannot succeed while the device is still lost";

  // The failed attempt has already run the backup pass. The failure is remembered, and that lets
  // the later attempt skip the backup.
  EXPECT_FALSE(device->Restore());
  EXPECT_TRUE(device->IsResetFailed());
  EXPECT_EQ(resource.backups, 1);
  // The two loss states differ in one answer: IsLost is true for both, while IsStillLost turns
  // false once the device is ready to be reset.
  platform::d3d8::testing::SetDeviceLoss(DeviceLoss::NotReset);
  EXPECT_TRUE(device->IsLost());
  EXPECT_FALSE(device->IsStillLost());
  EXPECT_TRUE(device->Restore());
  EXPECT_FALSE(device->IsResetFailed());
  EXPECT_EQ(resource.backups, 1) << "a retried restore does not back up again";
  EXPECT_EQ(resource.restores, 1);
  EXPECT_TRUE(device->IsReady());
  // The registry holds a pointer to this local object. Left registered, it would be called by the
  // release pass in TearDown after it had gone out of scope.
  G3D::CRestore3DResourceManager::Unregister(&resource);
}

TEST_F(DeviceTest, ARestoreWhileInactiveOrMinimisedFailsUntilTheWindowIsBack) {
  CD3DDevice* device = MakeDevice();
  ASSERT_NE(device, nullptr);
  // Two resources, so that a pass stopping after the first entry would be noticed.
  CountingResource a, b;
  G3D::CRestore3DResourceManager::Register(&a);
  G3D::CRestore3DResourceManager::Register(&b);

  // The device asks the window whether it is active, and TestWindow answers with this flag.
  window.active = false;
  EXPECT_FALSE(device->ResetDevice(0, 0, 0));
  EXPECT_FALSE(device->Restore());
  EXPECT_TRUE(device->IsResetFailed());
  // No loss was simulated here: the failed reset is enough to make the device count as lost.
  EXPECT_TRUE(device->IsLost());
  // A second failure in a row must not run the backup again, as the counts below confirm.
  EXPECT_FALSE(device->Restore());
  EXPECT_EQ(a.backups, 1);
  EXPECT_EQ(b.backups, 1);
  EXPECT_EQ(a.restores, 0);

  window.active = true;
  // The window is active again at this point, so being minimised is the single reason left for the
  // failure. The assertion after it makes sure that the minimise really took effect.
  ShowWindow(window.GetHwnd(), SW_MINIMIZE);
  ASSERT_TRUE(IsIconic(window.GetHwnd()));
  EXPECT_FALSE(device->Restore()) << "minimised";
  ShowWindow(window.GetHwnd(), SW_RESTORE);
  EXPECT_TRUE(device->Restore());
  EXPECT_FALSE(device->IsResetFailed());
  // Three failed attempts and one success add up to one backup and one restore for a resource.
  EXPECT_EQ(a.backups, 1);
  EXPECT_EQ(a.restores, 1);
  EXPECT_EQ(b.restores, 1);
  G3D::CRestore3DResourceManager::Unregister(&a);
  G3D::CRestore3DResourceManager::Unregister(&b);
}

TEST_F(DeviceTest, TheRecordedSizeFollowsTheClientAreaAtEveryReset) {
  CD3DDevice* device = MakeDevice();
  ASSERT_NE(device, nullptr);
  // Resizing the window alone is not what the test relies on; the new size is expected once
  // Restore has reset the device.
  ASSERT_TRUE(window.SetClientSize(800, 600));
  ASSERT_TRUE(device->Restore());
  std::int32_t w = 0, h = 0;
  device->GetBackBufferSize(&w, &h);
  EXPECT_EQ(w, 800);
  EXPECT_EQ(h, 600);
  IDirect3DSurface8* back = device->GetBackBuffer();
  ASSERT_NE(back, nullptr);
  // The description is copied out first, so the surface can be released before the sizes are
  // compared.
  D3DSURFACE_DESC desc{};
  back->GetDesc(&desc);
  back->Release();
  EXPECT_EQ(desc.Width, 800u);
  EXPECT_EQ(desc.Height, 600u);
  // The viewport kept for DefaultViewport is the new buffer's whole, not the size the device was made at.
  G3D::CD3DViewport small;
  // A viewport far from both the old and the new size, so DefaultViewport has something to
  // replace.
  small.Width = 10;
  small.Height = 10;
  ASSERT_TRUE(device->SetViewport(&small));
  ASSERT_TRUE(device->DefaultViewport());
  EXPECT_EQ(device->GetViewport().Width, 800u);
  EXPECT_EQ(device->GetViewport().Height, 600u);
}

TEST_F(DeviceTest, TwentyFourBitColourIsRefusedWithoutEndingTheProcess) {
  CD3DDevice* device = MakeDevice();
  ASSERT_NE(device, nullptr);
  log.Clear();
  // The refusal comes back as a plain false with a log line, and the same device object can be
  // used for another attempt.
  EXPECT_FALSE(device->CreateDevice(640, 480, 24));
  EXPECT_TRUE(log.Contains("CD3DDevice::CreateDevice() ２４ビットカラーには対応しません。"));
  EXPECT_TRUE(device->CreateDevice()) << "the process goes on and a windowed device can be made again";
  EXPECT_TRUE(device->IsReady());
}

// After every renewal of the device, DefaultRenderTargetAndZBuffer binds the back buffer of the device that
// exists now: a clear after a render-to-texture pass reaches what Present shows.
TEST_F(DeviceTest, TheDefaultTargetIsTheBackBufferOfTheCurrentDevice) {
  CD3DDevice* device = MakeDevice();
  ASSERT_NE(device, nullptr);
  const struct {
    const char* what;
    // Given the device to renew; returns whether it is usable again.
    std::function<bool(CD3DDevice*)> renew;
  } renewals[] = {
      {"created again", [](CD3DDevice* d) { return d->CreateDevice(); }},
      {"created again at the client size", [](CD3DDevice* d) { return d->CreateDevice(0, 0, 0); }},
      {"restored after a loss",
       [](CD3DDevice* d) {
         // In this state a reset can succeed at once; with DeviceLoss::Lost the Restore would
         // fail.
         platform::d3d8::testing::SetDeviceLoss(DeviceLoss::NotReset);
         return d->Restore();
       }},
  };
  for (const auto& r : renewals) {
    SCOPED_TRACE(r.what);
    ASSERT_TRUE(r.renew(device));
    // Created after the renewal and destroyed at the end of the pass, so no default-pool texture
    // is left alive when the next row renews the device.
    G3D::CD3DTexture target;
    ASSERT_TRUE(target.Create(64, 64, D3DFMT_X8R8G8B8, D3DPOOL_DEFAULT, true));
    ASSERT_TRUE(device->SetRenderTargetTexture(&target));
    // Blue goes into the texture and red into whatever the default target is. If that were still
    // the texture or a buffer of the earlier device, the red would not arrive in the buffer read
    // below.
    ASSERT_TRUE(device->ClearTarget(0xFF0000FFu));
    ASSERT_TRUE(device->DefaultRenderTargetAndZBuffer());
    ASSERT_TRUE(device->ClearTarget(0xFFFF0000u));
    ASSERT_TRUE(device->Present());
    IDirect3DSurface8* back = device->GetBackBuffer();
    ASSERT_NE(back, nullptr);
    std::vector<std::uint32_t> pixels;
    ASSERT_TRUE(platform::d3d8::testing::ReadSurface(back, &pixels, nullptr, nullptr));
    back->Release();
    // 640 * 480 is 307200 pixels. The first and last of them are opposite corners, so a clear
    // limited to the 64 x 64 area of the texture would be caught.
    ASSERT_EQ(pixels.size(), 640u * 480u);
    EXPECT_EQ(pixels.front(), 0xFFFF0000u);
    EXPECT_EQ(pixels.back(), 0xFFFF0000u);
  }
}

TEST_F(DeviceTest, DestroyingTheDeviceReleasesTheWindowsResources) {
  ASSERT_NE(MakeDevice(), nullptr);
  CountingResource mine, other;
  G3D::CRestore3DResourceManager::Register(&mine);
  // Filed by hand under a made-up window handle, because Register does not take a window. The
  // handle serves as a key that differs from the test window's.
  G3D::CRestore3DResourceManager::GetInstance()->_Register(&other, reinterpret_cast<HWND>(0x7777));
  G3D::CDirect3D8Manager::GetInstance()->Release(window.GetHwnd());
  EXPECT_EQ(mine.releases, 1);
  EXPECT_EQ(other.releases, 0) << "another window's resources are not called";
  EXPECT_EQ(G3D::CD3DDeviceReference::GetDevice(), nullptr);
  G3D::CRestore3DResourceManager::Unregister(&mine);
  G3D::CRestore3DResourceManager::Unregister(&other);
}

}  // namespace

namespace {

using namespace orvane_test::d3d;

class DevicePresentationTest : public DeviceFixture {};

TEST_F(DevicePresentationTest, AColourDepthPicksTheFullScreenBackBufferFormat) {
  G3D::CD3DDevice* device = MakeDevice();
  ASSERT_NE(device, nullptr);
  // A depth of 8 falls back to the 32-bit format, while the recorded depth stays 8 as requested.
  // There is no row for 24, because CreateDevice refuses it.
  const struct {
    int depth;
    D3DFORMAT format;
  } depths[] = {{15, D3DFMT_X1R5G5B5}, {16, D3DFMT_R5G6B5}, {32, D3DFMT_X8R8G8B8}, {8, D3DFMT_X8R8G8B8}};
  for (const auto& d : depths) {
    SCOPED_TRACE(d.depth);
    // The same device object is created again for each depth, with no release in between, so each
    // pass also covers the change from the previous format.
    ASSERT_TRUE(device->CreateDevice(1024, 768, d.depth));
    EXPECT_EQ(device->GetPresentBackBufferFormat(), d.format);
    EXPECT_EQ(device->GetColourDepth(), d.depth);
    std::int32_t w = 0, h = 0;
    device->GetBackBufferSize(&w, &h);
    EXPECT_EQ(w, 1024) << "a full-screen device records the size it was given";
    EXPECT_EQ(h, 768);
    EXPECT_EQ(device->GetBackBufferFormat(), d.format);
  }
  // Goes back to a window after the full-screen passes, which shows that the recorded 1024 x 768
  // does not linger.
  ASSERT_TRUE(device->CreateDevice(0, 0, 0));
  std::int32_t w = 0, h = 0;
  device->GetBackBufferSize(&w, &h);
  EXPECT_EQ(w, 640) << "0 x 0 takes the client size";
  EXPECT_EQ(h, 480);
}

}  // namespace
