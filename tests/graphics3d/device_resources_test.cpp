// Vertex buffers, shaders and the plain records: creation, locks, binding, and life across a device reset.
#include "device_test_support.h"

#include "graphics3d/device/restore.h"
#include "graphics3d/device/shader.h"
#include "graphics3d/device/vertex_buffer.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

using namespace orvane_test::d3d;
using G3D::CD3DDevice;
using G3D::CD3DVertexBuffer;

// Field order and size have to match kColourFvf: four floats for the transformed position, then
// the diffuse colour, 20 bytes in all. The tests pass sizeof(ColourVertex) as the stride, so a
// field added here without a change to the format code would make the device read colours from the
// wrong place.
struct ColourVertex {
  float x, y, z, rhw;
  DWORD colour;
};
constexpr DWORD kColourFvf = D3DFVF_XYZRHW | D3DFVF_DIFFUSE;

class DeviceResourcesTest : public DeviceFixture {
 protected:
  // The base class runs first because MakeDevice needs the window it creates. A fatal failure here
  // makes gtest skip the test body, which is why the tests use the device pointer without checking
  // it again.
  void SetUp() override {
    DeviceFixture::SetUp();
    device = MakeDevice();
    ASSERT_NE(device, nullptr);
  }
  // The back buffer's pixel at (x, y), as A8R8G8B8.
  std::uint32_t BackPixel(int x, int y) {
    // The surface comes with a reference of its own, given back once the pixels are copied. Rows
    // are w pixels apart, so in a 640-pixel-wide buffer (15, 15) is element 15 * 640 + 15 = 9615.
    // Reading through at() turns a failed or short read into an exception instead of a stray
    // memory access.
    IDirect3DSurface8* back = device->GetBackBuffer();
    std::vector<std::uint32_t> pixels;
    UINT w = 0, h = 0;
    EXPECT_TRUE(platform::d3d8::testing::ReadSurface(back, &pixels, &w, &h));
    back->Release();
    return pixels.at(static_cast<std::size_t>(y) * w + x);
  }
  // Borrowed from the manager: the fixture's TearDown releases it along with the window's Direct3D
  // object.
  CD3DDevice* device = nullptr;
};

TEST_F(DeviceResourcesTest, VertexBufferUsageLocksAndDrawing) {
  // The last row fixes the precedence: when both flags are set, dynamic wins and the write-only
  // bit is left out of the usage.
  const struct {
    bool dynamic, writeOnly;
    DWORD usage;
  } usages[] = {{true, false, D3DUSAGE_DYNAMIC}, {false, true, D3DUSAGE_WRITEONLY}, {false, false, 0},
                {true, true, D3DUSAGE_DYNAMIC}};
  for (const auto& u : usages) {
    CD3DVertexBuffer buffer;
    ASSERT_TRUE(buffer.Create(D3DPOOL_DEFAULT, sizeof(ColourVertex), kColourFvf, 4, u.dynamic, u.writeOnly));
    EXPECT_EQ(buffer.GetUsage(), u.usage);
    D3DVERTEXBUFFER_DESC desc{};
    buffer.GetD3DVertexBuffer()->GetDesc(&desc);
    EXPECT_EQ(desc.Size, 4 * sizeof(ColourVertex));
    EXPECT_EQ(desc.Usage, u.usage);
  }

  CD3DVertexBuffer buffer;
  EXPECT_FALSE(buffer.Lock()) << "nothing to lock before creation";
  ASSERT_TRUE(buffer.Create(D3DPOOL_DEFAULT, sizeof(ColourVertex), kColourFvf, 4, true, false));
  ASSERT_TRUE(buffer.Lock());
  // Kept so that the refused second lock can be shown to leave the first mapping where it was.
  void* first = buffer.GetData();
  EXPECT_FALSE(buffer.Lock()) << "locks do not nest";
  EXPECT_EQ(buffer.GetData(), first);
  // With rhw at 1 these are screen coordinates. The edges at 9.5 and 29.5 lie between pixel
  // centres, so columns and rows 10 to 29 are covered without ties: (15, 15) turns red while (5,
  // 5) and (35, 15) keep the clear colour. The first three corners run clockwise, so D3DCULL_CCW
  // does not remove them.
  const ColourVertex quad[4] = {{9.5f, 9.5f, 0, 1, 0xFFFF0000u},
                                {29.5f, 9.5f, 0, 1, 0xFFFF0000u},
                                {9.5f, 29.5f, 0, 1, 0xFFFF0000u},
                                {29.5f, 29.5f, 0, 1, 0xFFFF0000u}};
  std::memcpy(buffer.GetData(), quad, sizeof(quad));
  buffer.Unlock();
  EXPECT_EQ(buffer.GetData(), nullptr);

  ASSERT_TRUE(device->ClearTarget(0xFF000000u));
  ASSERT_TRUE(device->BeginScene());
  // In Direct3D 8 the same call takes a shader handle or a vertex format code; the format code
  // selects the fixed pipeline.
  ASSERT_TRUE(device->SetVertexShader(kColourFvf));
  ASSERT_TRUE(device->SetVertexBuffer(&buffer));
  EXPECT_EQ(device->GetVertexBuffer(), &buffer);
  EXPECT_TRUE(device->DrawPrimitive());
  ASSERT_TRUE(device->EndScene());
  EXPECT_EQ(BackPixel(15, 15), 0xFFFF0000u);
  EXPECT_EQ(BackPixel(5, 5), 0xFF000000u);
  EXPECT_EQ(BackPixel(35, 15), 0xFF000000u);

  // Releasing a bound buffer unbinds it first.
  buffer.Release();
  EXPECT_EQ(device->GetVertexBuffer(), nullptr);
  EXPECT_EQ(buffer.GetD3DVertexBuffer(), nullptr);
  EXPECT_TRUE(buffer.IsManaged()) << "the managed flag survives a release";
}

TEST_F(DeviceResourcesTest, ShadersAssembleAndLetGoOfTheDevice) {
  // Constructing the pair is enough to assemble and create both shaders on the fixture's device;
  // there is no separate create call.
  VaduZiriZOV4er::GameBase::Shader pair;
  ASSERT_NE(pair.m_VertexShader.GetHandle(), 0u);
  ASSERT_NE(pair.m_PixelShader.GetHandle(), 0u);
  // These figures pin the built-in declaration and shader texts. The declaration count and the
  // pixel text length are checked again in the reset test, so a changed text needs both places
  // updated.
  EXPECT_EQ(pair.m_VertexShader.GetDeclarationCount(), 5u);
  EXPECT_EQ(pair.m_VertexShader.GetSourceLength(), 58u);
  EXPECT_EQ(pair.m_PixelShader.GetSourceLength(), 242u);

  // Releasing the current shaders puts the device back to none.
  ASSERT_TRUE(device->SetPixelShader(pair.m_PixelShader.GetHandle()));
  ASSERT_TRUE(device->SetVertexShader(pair.m_VertexShader.GetHandle()));
  pair.m_PixelShader.Release();
  pair.m_VertexShader.Release();
  EXPECT_EQ(device->GetPixelShader(), 0u);
  EXPECT_EQ(device->GetVertexShader(), 0u);
  EXPECT_EQ(pair.m_PixelShader.GetHandle(), 0u);

  // A text the assembler refuses is logged with the error's name.
  G3D::CD3DPixelShader bad;
  log.Clear();
  // The length passed below is sizeof(text) - 1, which leaves out the terminating zero: 25
  // characters, not 26.
  const char text[] = "ps.1.4\nfrobnicate r0, r1\n";
  EXPECT_FALSE(bad.CreateShader(sizeof(text) - 1, text));
  const auto lines = log.Lines();
  ASSERT_FALSE(lines.empty());
  // rfind with position 0 is a "starts with" check, so the error's own name after the colon is
  // left open. Taking the last line also allows the assembler's messages to be logged before it.
  EXPECT_EQ(lines.back().rfind("CD3DPixelShader::CreateShader() D3DXAssembleShader()に失敗[APIReturnValue:", 0), 0u)
      << lines.back();
  EXPECT_EQ(bad.GetHandle(), 0u);
}

TEST_F(DeviceResourcesTest, BuffersAndShadersComeBackAfterAReset) {
  // A strict device refuses the reset while a default-pool resource is left alive.
  platform::d3d8::testing::SetStrictReset(true);
  CD3DVertexBuffer buffer;
  ASSERT_TRUE(buffer.Create(D3DPOOL_DEFAULT, 32, 0x204, 4, true, false));
  VaduZiriZOV4er::GameBase::Shader pair;
  ASSERT_NE(pair.m_PixelShader.GetHandle(), 0u);
  ASSERT_TRUE(device->SetVertexBuffer(&buffer));

  // With the strict check on, success here means the buffer gave up its Direct3D resource before
  // the reset and was made again afterwards.
  ASSERT_TRUE(device->Restore());
  EXPECT_EQ(device->GetVertexBuffer(), nullptr) << "the reset leaves nothing bound";
  ASSERT_NE(buffer.GetD3DVertexBuffer(), nullptr);
  // Stride, count, format and usage must match the values given to Create, since nothing in the
  // test supplies them a second time.
  EXPECT_EQ(buffer.GetStride(), 32u);
  EXPECT_EQ(buffer.GetCount(), 4u);
  EXPECT_EQ(buffer.GetFVF(), 0x204u);
  EXPECT_EQ(buffer.GetUsage(), DWORD(D3DUSAGE_DYNAMIC));
  EXPECT_FALSE(buffer.IsBackedUp());
  EXPECT_TRUE(buffer.Lock()) << "the owner fills it again";
  buffer.Unlock();
  // A recreated shader may get a different handle, so the test asks for a non-zero one and does
  // not compare it with the earlier value.
  EXPECT_NE(pair.m_PixelShader.GetHandle(), 0u);
  EXPECT_NE(pair.m_VertexShader.GetHandle(), 0u);
  EXPECT_EQ(pair.m_VertexShader.GetDeclarationCount(), 5u);
  EXPECT_EQ(pair.m_PixelShader.GetSourceLength(), 242u);
  EXPECT_TRUE(device->SetPixelShader(pair.m_PixelShader.GetHandle()));

  // A buffer that is not managed stays out of the registry.
  CD3DVertexBuffer unmanaged;
  // Set before Create, and made after the Restore above: an unregistered default-pool buffer alive
  // at that moment would have made the strict reset fail.
  unmanaged.SetManaged(false);
  ASSERT_TRUE(unmanaged.Create(D3DPOOL_DEFAULT, 32, 0x204, 4, false, false));
  EXPECT_EQ(G3D::CRestore3DResourceManager::GetInstance()->CountEntries(&unmanaged), 0);
  // Exactly one entry even after a backup and restore, so recreating the buffer does not register
  // it twice.
  EXPECT_EQ(G3D::CRestore3DResourceManager::GetInstance()->CountEntries(&buffer), 1);
}

TEST_F(DeviceResourcesTest, WithoutADeviceNothingIsMadeAndNothingLogged) {
  // From here the fixture's device pointer must not be used. TearDown calls Release for the same
  // window again, so releasing twice has to be harmless.
  G3D::CDirect3D8Manager::GetInstance()->Release(window.GetHwnd());
  log.Clear();
  G3D::CD3DPixelShader pixel;
  G3D::CD3DVertexShader vertex;
  // The texts and lengths are the ones that assemble in the other tests, which leaves the missing
  // device as the reason for the failure.
  EXPECT_FALSE(pixel.CreateShader(VaduZiriZOV4er::GameBase::Shader::kPixelTextLength,
                                  VaduZiriZOV4er::GameBase::Shader::kPixelText));
  EXPECT_FALSE(vertex.CreateShader(VaduZiriZOV4er::GameBase::Shader::kVertexTextLength,
                                   VaduZiriZOV4er::GameBase::Shader::kDeclaration,
                                   VaduZiriZOV4er::GameBase::Shader::kVertexText));
  CD3DVertexBuffer buffer;
  EXPECT_FALSE(buffer.Create(D3DPOOL_DEFAULT, 32, 0x204, 4, true, false));
  EXPECT_TRUE(log.Lines().empty());
}

// A plain TEST, because neither the records nor the format lookup need a window or a device.
TEST(Direct3DRecords, DefaultsAndFormatBits) {
  G3D::CD3DViewport viewport;
  EXPECT_EQ(viewport.Width, 0u);
  EXPECT_EQ(viewport.MinZ, 0.0f);
  EXPECT_EQ(viewport.MaxZ, 1.0f);
  G3D::CD3DMaterial material;
  EXPECT_EQ(material.Diffuse.a, 0.0f);
  EXPECT_EQ(material.Power, 0.0f);

  // Formats without a whole per-pixel size in the lookup give 0. The DXT5 value is a
  // four-character code with its first letter in the lowest byte: 0x44 is D, 0x58 is X, 0x54 is T
  // and 0x35 is 5.
  const struct {
    D3DFORMAT format;
    int bits;
  } formats[] = {{D3DFMT_A8, 8},        {D3DFMT_R3G3B2, 8},   {D3DFMT_A4L4, 8},       {D3DFMT_R5G6B5, 16},
                 {D3DFMT_A8R3G3B2, 16}, {D3DFMT_D16, 16},     {D3DFMT_INDEX16, 16},   {D3DFMT_R8G8B8, 24},
                 {D3DFMT_X8R8G8B8, 32}, {D3DFMT_D24S8, 32},   {D3DFMT_INDEX32, 32},   {D3DFMT_UNKNOWN, 0},
                 {0x35545844u /* DXT5 */, 0},               {103, 0}};
  for (const auto& f : formats) EXPECT_EQ(G3D::GetFormatBitCount(f.format), f.bits) << f.format;
}

}  // namespace
