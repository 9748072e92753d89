// Direct3D surfaces and textures on the software device: creation rules, uploads, fills, copies, rebuilding
// and the draws of the four blend groups, checked in the device's pixels.
#include "device_test_support.h"
#include "graphics2d/blit/blend_table.h"
#include "graphics2d/surface/dib.h"
#include "graphics3d/device/d3d_device.h"
#include "graphics3d/device/device_caps.h"
#include "graphics3d/quad/quad.h"
#include "graphics3d/texture/d3d_surface.h"
#include "graphics3d/texture/d3d_texture.h"
#include "graphics3d/texture/texture.h"
#include "platform/d3d8/testing.h"
#include "support/debug_capture.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <future>
#include <string>
#include <thread>
#include <vector>

namespace {

using namespace VaduZiriZOV4er::Base::Graphics::Graphics3D;
namespace G2 = VaduZiriZOV4er::Base::Graphics::Graphics2D;
namespace Fmt = G2::Fmt;
namespace Math = VaduZiriZOV4er::Base::Math;
namespace d3dtest = platform::d3d8::testing;

// A picture held in memory, bottom row first, with an optional alpha plane (top row first).
class MemoryImage : public G2::IImageFile {
 public:
  MemoryImage(int bitCount, int width, int height) : bitCount_(bitCount), width_(width), height_(height) {
    // Rows are padded to a multiple of four bytes as in a DIB: three 24-bit pixels take 9 bytes
    // and get a pitch of 12. The bit count has to be a whole number of bytes.
    pitch_ = (width * (bitCount / 8) + 3) & ~3;
    bits_.assign(std::size_t(pitch_ * height), 0);
  }
  // Pixel (x, y) counted from the top row; raw little-endian value.
  void Set(int x, int y, std::uint32_t raw) {
    // The row is flipped because storage runs bottom up: with height 2, y = 0 lands in stored row
    // 1. Just the low bitCount / 8 bytes of raw are copied, which relies on a little-endian
    // machine; x and y must lie inside the picture.
    std::memcpy(&bits_[std::size_t((height_ - 1 - y) * pitch_ + x * (bitCount_ / 8))], &raw, std::size_t(bitCount_ / 8));
  }
  void SetPlane(std::vector<std::uint8_t> plane) { plane_ = std::move(plane); }

  bool Load(const char*) override { return true; }
  // Releasing keeps the pixels, so one image can be uploaded several times in a test.
  void Release() override {}
  // The pointer leads into the vector owned by this object and is valid only while the image
  // lives.
  std::uint8_t* GetBits() override { return bits_.data(); }
  std::uint8_t* GetAlphaBits() override { return plane_.empty() ? nullptr : plane_.data(); }
  int GetBitCount() override { return bitCount_; }
  SIZE* GetSize(SIZE* out) override {
    *out = SIZE{width_, height_};
    return out;
  }
  int GetPitch() override { return pitch_; }
  // The alpha plane has one byte per pixel and no row padding, so a plane needs width x height
  // bytes. A pitch of 0 goes with the null pointer from GetAlphaBits.
  int GetAlphaPitch() override { return plane_.empty() ? 0 : width_; }
  bool Draw(HDC, int, int, int, int, int, int) override { return false; }
  bool IsLoaded() override { return true; }
  const std::string& GetFileName() override { return name_; }

 private:
  int bitCount_, width_, height_, pitch_;
  std::vector<std::uint8_t> bits_, plane_;
  std::string name_ = "memory.bmp";
};

// A 24-bit BMP file of one colour.
void WriteBmp(const std::string& path, int width, int height, std::uint32_t rgb) {
  const int pitch = (width * 3 + 3) & ~3;
  // 54 bytes of headers come before the pixels: 14 for the file header and 40 for the info header.
  // Header fields not written below stay zero, which among other things means uncompressed.
  std::vector<std::uint8_t> file(std::size_t(54 + pitch * height), 0);
  auto put32 = [&](int at, std::uint32_t v) { std::memcpy(&file[std::size_t(at)], &v, 4); };
  auto put16 = [&](int at, std::uint16_t v) { std::memcpy(&file[std::size_t(at)], &v, 2); };
  file[0] = 'B', file[1] = 'M';
  put32(2, std::uint32_t(file.size()));
  put32(10, 54);
  put32(14, 40);
  put32(18, std::uint32_t(width));
  // A positive height declares bottom-up rows. With a single colour the row order makes no
  // difference to the picture.
  put32(22, std::uint32_t(height));
  put16(26, 1);
  put16(28, 24);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      std::uint8_t* p = &file[std::size_t(54 + y * pitch + x * 3)];
      // BMP pixels are stored blue, green, red, so 0x00FF00 becomes the bytes 00 FF 00 and
      // 0x0000FF becomes FF 00 00.
      p[0] = std::uint8_t(rgb), p[1] = std::uint8_t(rgb >> 8), p[2] = std::uint8_t(rgb >> 16);
    }
  // The temporary stream is closed at the end of this statement, so the file is complete on disk
  // when a caller loads it next.
  std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(file.data()), std::streamsize(file.size()));
}

// The device of a 640 x 480 window owned by the test thread.
class TextureTest : public orvane_test::d3d::DeviceFixture {
 protected:
  static constexpr int kWidth = 640, kHeight = 480;

  void SetUp() override {
    DeviceFixture::SetUp();
    device_ = MakeDevice();
    ASSERT_NE(device_, nullptr);
    // The texture code reads this same record, so a test can write to it to change the limits, and
    // can watch usedTextureBytes to follow allocations.
    caps_ = CD3DDeviceReference::GetDeviceCaps();
    ASSERT_NE(caps_, nullptr);
    ASSERT_TRUE(device_->CreateDevice());
    std::int32_t w = 0, h = 0;
    device_->GetBackBufferSize(&w, &h);
    // The pixel checks index the back buffer as y * kWidth + x, so a device of another size has to
    // stop the test here.
    ASSERT_EQ(w, kWidth);
    ASSERT_EQ(h, kHeight);
    window_ = window.GetHwnd();
  }

  void TearDown() override {
    // The refusal belongs to the software device rather than to one test. Clearing it here also
    // covers a test that left early on a failed assertion, so the next one starts with its formats
    // accepted.
    d3dtest::SetFormatRefusal(nullptr);
    DeviceFixture::TearDown();
  }

  // The back buffer as A8R8G8B8 values.
  std::vector<std::uint32_t> BackBuffer() {
    std::vector<std::uint32_t> pixels;
    IDirect3DSurface8* back = device_->GetBackBuffer();
    UINT w = 0, h = 0;
    EXPECT_TRUE(d3dtest::ReadSurface(back, &pixels, &w, &h));
    // GetBackBuffer hands over a counted reference. Keeping it would leave the back buffer in use
    // and get in the way of a later device reset.
    if (back != nullptr) back->Release();
    return pixels;
  }
  std::vector<std::uint32_t> TextureLevel(CD3DTexture* texture) {
    std::vector<std::uint32_t> pixels;
    // The result covers the allocated level, not the picture: a 5 x 3 texture reads back as 8 x 4,
    // and rows must be indexed with the allocated width. The surface reference is given back
    // before returning.
    IDirect3DSurface8* level = texture->GetSurface();
    UINT w = 0, h = 0;
    EXPECT_TRUE(d3dtest::ReadSurface(level, &pixels, &w, &h));
    if (level != nullptr) level->Release();
    return pixels;
  }

  HWND window_ = nullptr;
  CD3DDevice* device_ = nullptr;
  CD3DDeviceCaps* caps_ = nullptr;
};

// ---------------------------------------------------------------------------------------------------------
// Creation

TEST_F(TextureTest, CreationSizesAndTheirLimits) {
  // textureWidth and textureHeight are the allocated sides. 300 x 200 rounds up to 512 x 256, and
  // square-only hardware raises both sides to the larger, 512. A width of 600 would need 1024,
  // above the device maximum of 512, so creation fails and both sides read 0.
  struct SizeCase {
    const char* what;
    int width, height;
    bool squareOnly;
    DWORD deviceMax;
    bool created;
    LONG textureWidth, textureHeight;
  } cases[] = {
      {"powers of two", 300, 200, false, 2048, true, 512, 256},
      {"square only", 300, 200, true, 2048, true, 512, 512},
      {"one stays one", 1, 3, false, 2048, true, 1, 4},
      {"2048 allowed", 2048, 16, false, 4096, true, 2048, 16},
      {"the device maximum below 2048", 600, 16, false, 512, false, 0, 0},
      {"no side", 0, 10, false, 2048, false, 0, 0},
  };
  for (const SizeCase& c : cases) {
    SCOPED_TRACE(c.what);
    // The whole capability word is replaced, so no other bit of the device influences the
    // rounding.
    caps_->caps.TextureCaps = c.squareOnly ? D3DPTEXTURECAPS_SQUAREONLY : 0;
    caps_->caps.MaxTextureWidth = caps_->caps.MaxTextureHeight = c.deviceMax;
    CD3DTexture texture;
    // Usage is compared as a difference, since other textures may already be counted. For the
    // first case it grows by 512 x 256 x 4 = 524288 bytes.
    const std::uint32_t usedBefore = caps_->usedTextureBytes;
    EXPECT_EQ(texture.Create(c.width, c.height, Fmt::A8R8G8B8, D3DPOOL_MANAGED, false), c.created);
    SIZE size{}, allocated{};
    texture.GetSize(&size);
    texture.GetTextureSize(&allocated);
    EXPECT_EQ(allocated.cx, c.textureWidth);
    EXPECT_EQ(allocated.cy, c.textureHeight);
    if (c.created) {
      EXPECT_EQ(size.cx, c.width);
      EXPECT_EQ(size.cy, c.height);
      EXPECT_EQ(caps_->usedTextureBytes - usedBefore, std::uint32_t(c.textureWidth * c.textureHeight * 4));
    }
    // This also runs after a failed Create, where it must not give back bytes that were never
    // added.
    texture.Release();
    EXPECT_EQ(caps_->usedTextureBytes, usedBefore) << "released bytes are given back";
  }
  EXPECT_FALSE(log.Contains("CD3DTexture::Create() 対応しないテクスチャフォーマット"));

  caps_->caps.MaxTextureWidth = caps_->caps.MaxTextureHeight = 4096;
  CD3DTexture wide;
  // 3000 would round up to 4096, which the device maximum allows, but the class has its own limit
  // of 2048. The logged maximum is the smaller of the two.
  EXPECT_FALSE(wide.Create(3000, 10, Fmt::A8R8G8B8, D3DPOOL_MANAGED, false));
  EXPECT_TRUE(log.Contains("CD3DTexture::Create() テクスチャサイズオーバー [作成サイズ:3000,10][最大サイズ:2048,2048]"));
}

TEST_F(TextureTest, RefusedFormatsAndTheDisplayFormat) {
  // In Direct3D 8, 22 is X8R8G8B8 and 20 is R8G8B8. The first has a 16-bit fallback, the second
  // has none and fails.
  d3dtest::SetFormatRefusal([](D3DFORMAT format, DWORD) { return format == 22 || format == 20; });
  CD3DTexture texture;
  ASSERT_TRUE(texture.Create(16, 16, Fmt::X8R8G8B8, D3DPOOL_MANAGED, false));
  EXPECT_EQ(texture.GetFormat(), Fmt::A4R4G4B4);
  // The texture still holds the storage made above. A refused Create must leave it empty instead
  // of keeping the old picture.
  EXPECT_FALSE(texture.Create(16, 16, Fmt::R8G8B8, D3DPOOL_MANAGED, false));
  EXPECT_FALSE(texture.IsCreated());
  EXPECT_TRUE(log.Contains("CD3DTexture::Create() 対応しないテクスチャフォーマット[20]"));

  d3dtest::SetFormatRefusal(nullptr);
  ASSERT_TRUE(texture.Create(16, 16, Fmt::Display, D3DPOOL_MANAGED, false));
  // Display is resolved at creation, so GetFormat reports the real back buffer format, while the
  // restore record checked below keeps the symbolic value.
  EXPECT_EQ(texture.GetFormat(), int(device_->GetBackBufferFormat()));
  EXPECT_EQ(texture.GetRestoreInfo().format, 0) << "the record is made only by a backup or an unload";
  texture.Unload();
  EXPECT_EQ(texture.GetRestoreInfo().format, Fmt::Display) << "the display format is recorded as such";

  // The surface wrapper falls back the same way for A8R8G8B8 and X8R8G8B8.
  d3dtest::SetFormatRefusal(nullptr);
  CD3DSurface surface;
  ASSERT_TRUE(surface.Create(Fmt::Display, 8, 4));
  EXPECT_EQ(surface.GetFormat(), int(device_->GetBackBufferFormat()));
}

// ---------------------------------------------------------------------------------------------------------
// Uploads

TEST_F(TextureTest, KeyedImageUploadKeepsTheRowOrder) {
  // Each row has 9 bytes of pixels and 3 of padding. The rows differ in colour and have green at
  // different columns, so a vertical flip, a mirrored row or a wrong pitch would all show.
  MemoryImage image(24, 3, 2);
  image.Set(0, 0, 0x0000FF), image.Set(1, 0, 0x00FF00), image.Set(2, 0, 0x0000FF);  // top row: blue, green, blue
  image.Set(0, 1, 0xFF0000), image.Set(1, 1, 0xFF0000), image.Set(2, 1, 0x00FF00);  // bottom row: red, red, green
  CD3DTexture texture;
  ASSERT_TRUE(texture.CreateFromImage(&image, Fmt::A8R8G8B8, D3DPOOL_MANAGED, true));
  ASSERT_TRUE(texture.Lock());
  auto pixel = [&](int x, int y) {
    std::uint32_t v;
    // Rows are found through the texture's own pitch, which may be larger than the allocated width
    // times four.
    std::memcpy(&v, texture.GetBits() + y * texture.GetPitch() + x * 4, 4);
    return v;
  };
  EXPECT_EQ(pixel(0, 0), 0xFF0000FFu);
  // Keying sets alpha to 0 and leaves the colour bits, while unkeyed pixels get alpha 255, as a
  // 24-bit source has none of its own.
  EXPECT_EQ(pixel(1, 0), 0x0000FF00u) << "green is keyed";
  EXPECT_EQ(pixel(0, 1), 0xFFFF0000u);
  EXPECT_EQ(pixel(2, 1), 0x0000FF00u);
  texture.Unlock();
  EXPECT_EQ(texture.GetFileName(), "memory.bmp");

  // On the A4R4G4B4 fallback the key still matches 24-bit green.
  d3dtest::SetFormatRefusal([](D3DFORMAT format, DWORD) { return format == 21; });
  ASSERT_TRUE(texture.CreateFromImage(&image, Fmt::A8R8G8B8, D3DPOOL_MANAGED, true));
  EXPECT_EQ(texture.GetFormat(), Fmt::A4R4G4B4);
  ASSERT_TRUE(texture.Lock());
  std::uint16_t w;
  // Byte offset 2 is the second 16-bit pixel of the top row, the green one. Its alpha is the top
  // four bits.
  std::memcpy(&w, texture.GetBits() + 2, 2);
  EXPECT_EQ(w >> 12, 0) << "keyed green is transparent";
  std::memcpy(&w, texture.GetBits(), 2);
  // Four bits each of alpha, red, green and blue: 0xF00F is opaque pure blue.
  EXPECT_EQ(w, 0xF00F);
  texture.Unlock();
}

TEST_F(TextureTest, AlphaUploadAndFailedUploads) {
  MemoryImage mask(24, 2, 1);
  mask.Set(0, 0, 0x808080), mask.Set(1, 0, 0xFFFFFF);
  CD3DTexture texture;
  // The grey level of the mask becomes alpha. In four bits 0x80 turns into 8 and 0xFF into 15,
  // which the shifts by 12 below pick out.
  ASSERT_TRUE(texture.CreateAlphaFromImage(&mask, Fmt::A4R4G4B4, D3DPOOL_MANAGED));
  EXPECT_TRUE(texture.IsAlphaOnly());
  ASSERT_TRUE(texture.Lock());
  std::uint16_t w[2];
  std::memcpy(w, texture.GetBits(), 4);
  EXPECT_EQ(w[0] >> 12, 8);
  EXPECT_EQ(w[1] >> 12, 15);
  texture.Unlock();

  // An image whose rows no format describes leaves nothing behind.
  MemoryImage odd(8, 4, 4);
  CD3DSurface surface;
  EXPECT_FALSE(surface.CreateFromImage(&odd, Fmt::A8R8G8B8, false));
  EXPECT_FALSE(surface.IsCreated());
  // The texture still holds the alpha upload from above, so this also shows that a failed upload
  // drops the earlier content.
  EXPECT_FALSE(texture.CreateFromImage(&odd, Fmt::A8R8G8B8, D3DPOOL_MANAGED, false));
  EXPECT_FALSE(texture.IsCreated());
  EXPECT_FALSE(texture.CreateFromImage(nullptr, Fmt::A8R8G8B8, D3DPOOL_MANAGED, false));
}

TEST_F(TextureTest, SurfaceLocksDoNotNest) {
  CD3DSurface surface;
  // Starting from 7 x 7 proves that GetSize writes zeros for an empty surface and does not merely
  // leave the argument alone.
  SIZE size{7, 7};
  surface.GetSize(&size);
  EXPECT_EQ(size.cx, 0);
  EXPECT_EQ(surface.GetFormat(), 0);
  // The setup may already have logged something, so the number of lines is compared instead of
  // expecting an empty log.
  const std::size_t lines = log.Lines().size();
  surface.Unlock();
  EXPECT_EQ(log.Lines().size(), lines) << "nothing to unlock, nothing logged";
  ASSERT_TRUE(surface.Create(Fmt::A8R8G8B8, 4, 4));
  ASSERT_TRUE(surface.Lock());
  std::uint8_t* bits = surface.GetBits();
  // A second lock is refused, not counted, so the single Unlock below is enough to end the locked
  // state.
  EXPECT_FALSE(surface.Lock());
  EXPECT_EQ(surface.GetBits(), bits) << "the first lock stays";
  surface.Unlock();
  EXPECT_FALSE(surface.IsLocked());
  EXPECT_FALSE(CopyD3DSurfaceRect(&surface, nullptr, 0, 0, 0, 0, 1, 1));
}

// A thread without a device (a loader, or a texture outliving its window's device) releases without asking
// for the missing device's lock, so it logs nothing.
TEST_F(TextureTest, ReleaseOnAThreadWithoutADeviceLogsNothing) {
  // The texture is created, released and destroyed on the new thread. Joining before the log is
  // read makes sure that lines from its destructor are seen too.
  std::thread([] {
    CD3DTexture texture;
    EXPECT_FALSE(texture.IsCreated());
    texture.Release();
  }).join();
  for (const std::string& line : log.Lines())
    EXPECT_EQ(line.find("CCriticalLock"), std::string::npos) << line;
}

// ---------------------------------------------------------------------------------------------------------
// Fills, copies and rebuilding

TEST_F(TextureTest, FillsInBothPools) {
  // A default-pool texture cannot be locked, so a fill that wrote through a lock would pass for
  // one pool and fail for the other.
  for (D3DPOOL pool : {D3DPOOL_DEFAULT, D3DPOOL_MANAGED}) {
    SCOPED_TRACE(pool);
    CD3DTexture texture;
    ASSERT_TRUE(texture.Create(5, 3, Fmt::A8R8G8B8, int(pool), false));
    EXPECT_EQ(texture.GetPool(), int(pool));
    ASSERT_TRUE(texture.Fill(0xFF112233));
    std::vector<std::uint32_t> level = TextureLevel(&texture);
    // 5 x 3 is allocated as 8 x 4. The pixels beyond the picture have to be filled as well.
    ASSERT_EQ(level.size(), 8u * 4u);
    for (std::uint32_t v : level) EXPECT_EQ(v, 0xFF112233u) << "the whole allocation";
    // Right and bottom are exclusive, so the rectangle covers just pixels (1,1) and (2,1). With
    // eight pixels to a row these are indices 9 and 10, and index 11 keeps the old colour.
    ASSERT_TRUE(texture.FillRect(0x80FFFFFF, RECT{1, 1, 3, 2}));
    level = TextureLevel(&texture);
    EXPECT_EQ(level[8 + 1], 0x80FFFFFFu);
    EXPECT_EQ(level[8 + 2], 0x80FFFFFFu);
    EXPECT_EQ(level[8 + 3], 0xFF112233u);
    // A rectangle clipped to nothing counts as success; failure is kept for cases such as the
    // texture without storage below.
    EXPECT_TRUE(texture.FillRect(0, RECT{100, 100, 120, 120})) << "outside: nothing to do";
  }
  CD3DTexture empty;
  EXPECT_FALSE(empty.Fill(0));
}

TEST_F(TextureTest, CopiesBetweenTexturesSurfacesAndCpuSurfaces) {
  CD3DTexture a, b;
  ASSERT_TRUE(a.Create(4, 4, Fmt::A8R8G8B8, D3DPOOL_MANAGED, false));
  ASSERT_TRUE(b.Create(4, 4, Fmt::A8R8G8B8, D3DPOOL_MANAGED, false));
  ASSERT_TRUE(a.Fill(0xFF0000FF));
  ASSERT_TRUE(b.Fill(0xFF00FF00));
  // The destination position comes first, then the source position and the size. The 2 x 2 block
  // lands on (2,1) to (3,2); the checks read its first and last pixel and the untouched one to its
  // left.
  ASSERT_TRUE(b.CopyFromD3DTexture(&a, 2, 1, 0, 0, 2, 2));
  std::vector<std::uint32_t> level = TextureLevel(&b);
  EXPECT_EQ(level[1 * 4 + 2], 0xFF0000FFu);
  EXPECT_EQ(level[2 * 4 + 3], 0xFF0000FFu);
  EXPECT_EQ(level[1 * 4 + 1], 0xFF00FF00u);
  // The copy must not leave a surface attached to either texture once it is done.
  EXPECT_FALSE(a.IsSurfaceAttached());
  EXPECT_FALSE(b.IsSurfaceAttached());

  CD3DSurface surface;
  ASSERT_TRUE(surface.Create(Fmt::A8R8G8B8, 4, 4));
  // This reads back the block copied above, from (2,1) of b to the surface's origin, so the first
  // pixel has to be blue.
  ASSERT_TRUE(CopyD3DTextureToD3DSurface(&surface, &b, 0, 0, 2, 1, 2, 2));
  ASSERT_TRUE(surface.Lock());
  std::uint32_t v;
  std::memcpy(&v, surface.GetBits(), 4);
  EXPECT_EQ(v, 0xFF0000FFu);
  surface.Unlock();

  CD3DTexture empty;
  // Both directions are tried: an empty destination is refused, and so is an empty source.
  EXPECT_FALSE(empty.CopyFromD3DTexture(&a, 0, 0, 0, 0, 1, 1));
  EXPECT_FALSE(b.CopyFromD3DTexture(&empty, 0, 0, 0, 0, 1, 1));
}

TEST_F(TextureTest, CopiesWithCpuSurfaces) {
  G2::BuildBlendTables();
  G2::CDIB picture;
  ASSERT_TRUE(picture.Create(4, 4, false, false, Fmt::R8G8B8, false));
  // The 24-bit picture cannot store the alpha given here. The 0xFF expected in the texture is
  // supplied by the conversion.
  ASSERT_TRUE(picture.Fill(0xFF123456));
  CD3DTexture texture;
  ASSERT_TRUE(texture.Create(4, 4, Fmt::A8R8G8B8, D3DPOOL_DEFAULT, false));
  // Everything starts at zero, alpha included, so the corners (0,0) and (3,3) show whether the
  // copy stayed within its block (1,1) to (2,2).
  ASSERT_TRUE(texture.Clear());
  ASSERT_TRUE(texture.CopyFromSurface(&picture, 1, 1, 0, 0, 2, 2));
  const std::vector<std::uint32_t> level = TextureLevel(&texture);
  EXPECT_EQ(level[1 * 4 + 1], 0xFF123456u);
  EXPECT_EQ(level[2 * 4 + 2], 0xFF123456u);
  EXPECT_EQ(level[0], 0u);
  EXPECT_EQ(level[3 * 4 + 3], 0u);

  G2::CDIB readBack;
  ASSERT_TRUE(readBack.Create(4, 4, false, false, Fmt::X8R8G8B8, false));
  // Here the source is the first argument and the CPU surface the second, unlike
  // CopyD3DTextureToD3DSurface, which takes its destination first. The positions still run
  // destination (2,0), then source (1,1).
  ASSERT_TRUE(CopyD3DTextureToSurface(&texture, &readBack, 2, 0, 1, 1, 2, 2));
  // The mask drops the top byte, which carries no meaning in X8R8G8B8.
  EXPECT_EQ(readBack.GetPixel(2, 0) & 0xFFFFFF, 0x123456u);
  EXPECT_EQ(readBack.GetPixel(3, 1) & 0xFFFFFF, 0x123456u);
  EXPECT_EQ(readBack.GetPixel(0, 0) & 0xFFFFFF, 0u);
  CD3DTexture empty;
  EXPECT_FALSE(CopyD3DTextureToSurface(&empty, &readBack, 0, 0, 0, 0, 1, 1));
  EXPECT_FALSE(empty.CopyFromSurface(&picture, 0, 0, 0, 0, 1, 1));
}

TEST_F(TextureTest, UnloadReloadAndDeviceResets) {
  const std::string path = (std::filesystem::temp_directory_path() / "orvane_texture_test.bmp").string();
  // The whole picture has the key colour, so whether the key was applied can be told from a single
  // pixel.
  WriteBmp(path, 3, 2, 0x00FF00);
  CD3DTexture texture;
  ASSERT_TRUE(texture.LoadFromFile(path.c_str(), Fmt::A8R8G8B8, D3DPOOL_DEFAULT, true));
  texture.Unload();
  EXPECT_FALSE(texture.IsCreated());
  // The record is copied, because Reload below uses up the texture's own one.
  TextureRestoreInfo info = texture.GetRestoreInfo();
  EXPECT_TRUE(info.reloadAfterUnload);
  EXPECT_TRUE(info.colourKey);
  EXPECT_EQ(info.fileName, path);

  // A reset while unloaded leaves the texture unloaded.
  RegistryPass(&CRestore3DResourceManager::ReleaseAll);
  RegistryPass(&CRestore3DResourceManager::RestoreAll);
  EXPECT_FALSE(texture.IsCreated());

  // The file is read again on reload (changed meanwhile), with the same format, pool and key.
  WriteBmp(path, 3, 2, 0x0000FF);
  texture.Reload();
  ASSERT_TRUE(texture.IsCreated());
  EXPECT_EQ(texture.GetFormat(), Fmt::A8R8G8B8);
  EXPECT_EQ(texture.GetPool(), int(D3DPOOL_DEFAULT));
  EXPECT_EQ(TextureLevel(&texture)[0], 0xFF0000FFu);
  EXPECT_FALSE(texture.GetRestoreInfo().reloadAfterUnload) << "the record is used once";

  // An image texture in the default pool is rebuilt from its file after a reset.
  WriteBmp(path, 3, 2, 0x00FF00);
  RegistryPass(&CRestore3DResourceManager::ReleaseAll);
  EXPECT_FALSE(texture.IsCreated());
  RegistryPass(&CRestore3DResourceManager::RestoreAll);
  ASSERT_TRUE(texture.IsCreated());
  EXPECT_EQ(TextureLevel(&texture)[0], 0x0000FF00u) << "reloaded with the key";
  std::remove(path.c_str());

  // A texture made unmanaged is left to its owner.
  CD3DTexture own;
  // Set before Create, so that creation does not register the texture. The flag is about the
  // restore registry and is independent of D3DPOOL_MANAGED, which this texture also uses.
  own.SetManaged(false);
  ASSERT_TRUE(own.Create(4, 4, Fmt::A8R8G8B8, D3DPOOL_MANAGED, false));
  EXPECT_EQ(CRestore3DResourceManager::GetInstance()->CountEntries(&own), 0);
  // The release and restore passes above must not have registered the texture a second time.
  EXPECT_EQ(CRestore3DResourceManager::GetInstance()->CountEntries(&texture), 1);
}

// A texture made and filled in one step is filled with no device lock held (another thread takes it meanwhile),
// then adopted with the pixels written and registered like any other; a device made again while it was being
// filled has it made and filled once more under the lock (the first storage freed); a filler that gives up
// and the default pool leave nothing.
TEST_F(TextureTest, FilledTexturesAreMadeOutsideTheDeviceLock) {
  // Each pixel encodes its position as y * 16 + x, so (2,1) holds 0x12 and a misplaced row or
  // column can be recognised. Just the 3 x 2 picture is written, not the padding column.
  const auto pattern = [](std::uint8_t* bits, int pitch) {
    for (int y = 0; y < 2; ++y)
      for (int x = 0; x < 3; ++x) {
        const std::uint32_t v = 0xFF000000u | std::uint32_t(y * 16 + x);
        std::memcpy(bits + y * pitch + x * 4, &v, 4);
      }
  };
  // The future lives outside the filler because the destructor of one made by std::async waits for
  // its task. Inside the filler, with the device lock held, that wait would never end.
  std::future<bool> other;
  bool free = false;
  CD3DTexture texture;
  ASSERT_TRUE(texture.CreateFilled(3, 2, Fmt::A8R8G8B8, D3DPOOL_MANAGED,
                                   [&](std::uint8_t* bits, int pitch, int format, int w, int h) {
    EXPECT_EQ(format, Fmt::A8R8G8B8);
    // The filler is told the allocated size, 4 x 2, not the 3 x 2 asked for.
    EXPECT_EQ(w, 4);
    EXPECT_EQ(h, 2);
    // The async policy forces a real second thread. A deferred task would not start until get, and
    // the wait below could not report it as ready.
    other = std::async(std::launch::async, [&] {
      VaduZiriZOV4er::Base::Thread::CCriticalLock lock(device_->GetLock());
      return true;
    });
    // The wait is bounded, so if the lock were held the test would report a failure after ten
    // seconds instead of hanging.
    free = other.wait_for(std::chrono::seconds(10)) == std::future_status::ready;
    pattern(bits, pitch);
    return true;
  }));
  // Called once CreateFilled has returned, when the other thread can get the lock in either case.
  other.get();
  EXPECT_TRUE(free) << "the filler ran holding the device lock";
  std::vector<std::uint32_t> pixels = TextureLevel(&texture);
  ASSERT_EQ(pixels.size(), 8u);
  EXPECT_EQ(pixels[1], 0xFF000001u);
  EXPECT_EQ(pixels[4 + 2], 0xFF000012u);
  EXPECT_EQ(pixels[3], 0u) << "beyond the picture the storage is clear";
  EXPECT_EQ(CRestore3DResourceManager::GetInstance()->CountEntries(&texture), 1);
  SIZE size{};
  // GetSize returns its argument, so the call can be chained. It reports the picture width of 3,
  // not the allocated 4.
  EXPECT_EQ(texture.GetSize(&size)->cx, 3);

  // The device released and made again while the texture is filled: filled again under the lock.
  int fills = 0;
  ASSERT_TRUE(texture.CreateFilled(3, 2, Fmt::A8R8G8B8, D3DPOOL_MANAGED, [&](std::uint8_t* bits, int pitch, int, int, int) {
    // Only the first fill remakes the device. That makes the storage being filled belong to a
    // device that is gone, which forces the second fill.
    if (++fills == 1) {
      device_->ReleaseDevice();
      EXPECT_TRUE(device_->CreateDevice());
    }
    pattern(bits, pitch);
    return true;
  }));
  EXPECT_EQ(fills, 2);
  pixels = TextureLevel(&texture);
  ASSERT_EQ(pixels.size(), 8u);
  EXPECT_EQ(pixels[4 + 1], 0xFF000011u);

  // Giving up, and the default pool, which cannot be locked.
  EXPECT_FALSE(texture.CreateFilled(3, 2, Fmt::A8R8G8B8, D3DPOOL_MANAGED, [](std::uint8_t*, int, int, int, int) { return false; }));
  EXPECT_FALSE(texture.IsCreated());
  EXPECT_EQ(CRestore3DResourceManager::GetInstance()->CountEntries(&texture), 0);
  // This filler reports success, so the failure has to come from the pool.
  EXPECT_FALSE(texture.CreateFilled(3, 2, Fmt::A8R8G8B8, D3DPOOL_DEFAULT, [](std::uint8_t*, int, int, int, int) { return true; }));
  EXPECT_FALSE(texture.IsCreated());
}

TEST_F(TextureTest, ReleaseUnbindsTheStages) {
  CD3DTexture texture;
  ASSERT_TRUE(texture.Create(4, 4, Fmt::A8R8G8B8, D3DPOOL_MANAGED, false));
  // Two stages far apart are bound, so Release has to look through the stages and not stop at the
  // first match. A stage left bound would keep pointing at a released texture.
  ASSERT_TRUE(device_->_SetTexture(3, &texture, texture.GetD3DTexture()));
  ASSERT_TRUE(device_->_SetTexture(0, &texture, texture.GetD3DTexture()));
  texture.Release();
  EXPECT_EQ(device_->GetStageTexture(3), nullptr);
  EXPECT_EQ(device_->GetStageTexture(0), nullptr);
}

// ---------------------------------------------------------------------------------------------------------
// Drawing

class TextureDrawTest : public TextureTest {
 protected:
  // All colour channels are equal, 0x40 = 64, so one expected value per blend group is enough.
  static constexpr std::uint32_t kBackground = 0xFF404040;
  // 16 x 8 pixels, the same size as the texture, so a draw at its top left corner covers it
  // without scaling.
  static constexpr RectF kQuad{8, 8, 24, 16};

  void SetUp() override {
    TextureTest::SetUp();
    ASSERT_TRUE(texture_.Create(16, 8, Fmt::A8R8G8B8, D3DPOOL_MANAGED, false));
    // Alpha and colour are both 128, the figure used in the blend calculations below.
    ASSERT_TRUE(texture_.Fill(0x80808080));
    ASSERT_TRUE(device_->ClearTarget(kBackground));
    ASSERT_TRUE(device_->BeginScene());
  }
  void TearDown() override {
    // The device may be null if the setup stopped early. The scene is ended and the texture
    // released while the device still exists, before the base class takes it down.
    if (device_ != nullptr) device_->EndScene();
    texture_.Release();
    TextureTest::TearDown();
  }
  // Right and bottom are exclusive, matching the 128 pixels the quad covers.
  static bool Inside(int x, int y) { return x >= 8 && x < 24 && y >= 8 && y < 16; }

  CD3DTexture texture_;
};

TEST_F(TextureDrawTest, EachBlendGroupInThePixels) {
  // The two blend factors are those found after the whole draw. For the subtracting group they are
  // not the factors of the adding step: the background 64 is inverted to 191, the texture's 64 is
  // added to give 255, and inverting again gives 0.
  struct GroupCase {
    const char* what;
    bool (CD3DTexture::*draw)(float, float, std::uint32_t);
    int inside;  // expected channel value inside the quad (each channel alike)
    DWORD srcBlend, destBlend;
  } cases[] = {
      // 128 x 128/255 + 64 x 127/255
      {"plain", &CD3DTexture::Draw, 96, D3DBLEND_SRCALPHA, D3DBLEND_INVSRCALPHA},
      // 64 + 128 x 128/255
      {"add", &CD3DTexture::DrawAdd, 128, D3DBLEND_SRCCOLOR, D3DBLEND_ONE},
      // 255 - min(255, 191 + 64)
      {"sub", &CD3DTexture::DrawSub, 0, D3DBLEND_ONE, D3DBLEND_ZERO},
      // 128 x 128/255
      {"replace", &CD3DTexture::DrawReplace, 64, D3DBLEND_SRCALPHA, D3DBLEND_ZERO},
  };
  for (const GroupCase& c : cases) {
    SCOPED_TRACE(c.what);
    // The result depends on what is already in the target, so each group starts from a fresh
    // background.
    ASSERT_TRUE(device_->ClearTarget(kBackground));
    // White leaves the texture's own colour and alpha unchanged, so the expected values follow
    // from 128 and 64 alone.
    ASSERT_TRUE((texture_.*c.draw)(kQuad.left, kQuad.top, 0xFFFFFFFF));
    const std::vector<std::uint32_t> pixels = BackBuffer();
    ASSERT_EQ(pixels.size(), std::size_t(kWidth * kHeight));
    for (int y = 0; y < kHeight; ++y)
      for (int x = 0; x < kWidth; ++x) {
        const std::uint32_t v = pixels[std::size_t(y * kWidth + x)];
        if (!Inside(x, y)) {
          ASSERT_EQ(v & 0xFFFFFF, kBackground & 0xFFFFFF) << "outside the quad at " << x << "," << y;
          continue;
        }
        // A difference of 2 allows for rounding in 8-bit blending. Asserting stops at the first
        // bad pixel instead of reporting thousands.
        for (int shift : {0, 8, 16}) ASSERT_NEAR(int((v >> shift) & 0xFF), c.inside, 2) << x << "," << y;
      }
    // The states a draw leaves.
    const CD3DDevice::RenderStateRecord state = device_->GetRenderStateRecord();
    EXPECT_EQ(state.cullMode, D3DCULL_CCW);
    EXPECT_EQ(device_->GetVertexShader(), 0u);
    EXPECT_EQ(device_->GetStageTexture(0), nullptr);
    EXPECT_EQ(state.srcBlend, c.srcBlend);
    EXPECT_EQ(state.destBlend, c.destBlend);
  }
}

// The inversions around a subtracting draw cover the whole current target, also one larger than the screen.
TEST_F(TextureDrawTest, SubtractOnARenderTextureLargerThanTheScreen) {
  CD3DTexture target;
  // Both sides are powers of two, so the allocation equals the size and the index y * 1024 + x
  // below is right. Direct3D requires render targets to be in the default pool.
  ASSERT_TRUE(target.Create(1024, 512, Fmt::X8R8G8B8, D3DPOOL_DEFAULT, true));
  ASSERT_TRUE(target.Fill(kBackground));
  IDirect3DSurface8* level = target.GetSurface();
  ASSERT_NE(level, nullptr);
  ASSERT_TRUE(device_->_SetRenderTarget(level, "test"));
  // The quad ends at (916,498), wholly beyond 640 x 480 in both directions. If the inversions
  // stopped at the screen size, its pixels would be added to and give 128 instead of 0.
  ASSERT_TRUE(texture_.DrawSub(900, 490, 0xFFFFFFFF));
  // The normal target is put back before the level's reference is given up, and before the texture
  // is read.
  device_->DefaultRenderTargetAndZBuffer();
  level->Release();
  const std::vector<std::uint32_t> pixels = TextureLevel(&target);
  ASSERT_EQ(pixels.size(), 1024u * 512u);
  for (int y = 0; y < 512; ++y)
    for (int x = 0; x < 1024; ++x) {
      const bool inside = x >= 900 && x < 916 && y >= 490 && y < 498;
      ASSERT_EQ(pixels[std::size_t(y * 1024 + x)] & 0xFFFFFF, inside ? 0u : (kBackground & 0xFFFFFF)) << x << "," << y;
    }
}

TEST_F(TextureDrawTest, ClipsAndTheirViewport) {
  const CD3DViewport before = device_->GetViewport();
  // Half of the quad lies inside the clip rectangle.
  ASSERT_TRUE(texture_.DrawClip(kQuad.left, kQuad.top, RECT{16, 0, 64, 48}, 0xFFFFFFFF));
  const std::vector<std::uint32_t> pixels = BackBuffer();
  EXPECT_EQ(pixels[std::size_t(10 * kWidth + 10)] & 0xFFFFFF, kBackground & 0xFFFFFF) << "clipped away";
  EXPECT_NE(pixels[std::size_t(10 * kWidth + 20)] & 0xFFFFFF, kBackground & 0xFFFFFF) << "drawn";
  const CD3DViewport after = device_->GetViewport();
  EXPECT_EQ(after.X, before.X);
  EXPECT_EQ(after.Width, before.Width);
  EXPECT_EQ(after.Height, before.Height);

  // A perspective quad without a positive distance draws nothing.
  Math::Matrix4x4 identity;
  Math::MatrixIdentity(identity);
  EXPECT_FALSE(texture_.DrawMatrixCenter(identity, kQuad, RectF{0, 0, 16, 8}, 0xFFFFFFFF, 0, 0));
  // The same matrix is accepted here, so the refusal above is not caused by the matrix.
  EXPECT_TRUE(texture_.DrawMatrixAt(identity, kQuad.left, kQuad.top, 0xFFFFFFFF));

  CD3DTexture empty;
  EXPECT_FALSE(empty.Draw(0, 0, 0xFFFFFFFF));
  EXPECT_FALSE(empty.DrawSubStretch(kQuad, kQuad, 0xFFFFFFFF));
}

// Clip rectangles reaching past the screen draw exactly their part on it, and those wholly outside draw
// nothing, without a refused viewport; the one-texture class and the tiled interface share the rule.
TEST_F(TextureDrawTest, ClipsPastTheScreenDrawOnlyTheirPartOnIt) {
  CD3DTexture screen;
  // A white picture over the whole screen makes each pixel tell whether the clip let it through.
  // Being opaque, it gives the same result for the blending draw and the replacing one used below.
  ASSERT_TRUE(screen.Create(kWidth, kHeight, Fmt::A8R8G8B8, D3DPOOL_MANAGED, false));
  ASSERT_TRUE(screen.Fill(0xFFFFFFFF));
  CTextureSingle tiled;
  ASSERT_TRUE(tiled.Create(kWidth, kHeight, Fmt::A8R8G8B8, D3DPOOL_MANAGED, false));
  ASSERT_TRUE(tiled.Fill(0xFFFFFFFF));
  const struct {
    const char* what;
    std::function<bool(const RECT&)> draw;
  } draws[] = {
      {"CD3DTexture", [&](const RECT& clip) { return screen.DrawClip(0, 0, clip, 0xFFFFFFFF); }},
      {"ITexture", [&](const RECT& clip) { return tiled.DrawReplaceClip(0, 0, clip, 0xFFFFFFFF); }},
  };
  // The list has clips crossing each edge, one larger than the screen, some wholly outside, and
  // one with right and bottom before left and top. {10, 480, 50, 600} starts just below the last
  // row, 479. Those without a visible part must still return true.
  const RECT clips[] = {
      {-10, -10, 50, 50},   {600, 440, 700, 500}, {-5, 100, 645, 120},     {100, -20, 120, 500},
      {-100, -100, 900, 700}, {700, 500, 900, 700}, {-50, -50, -10, -10}, {10, 480, 50, 600},
      {50, 50, 40, 40},
  };
  for (const auto& d : draws)
    for (const RECT& clip : clips) {
      SCOPED_TRACE(testing::Message() << d.what << " clip " << clip.left << "," << clip.top << "," << clip.right
                                      << "," << clip.bottom);
      ASSERT_TRUE(device_->ClearTarget(kBackground));
      // Cleared after ClearTarget, so any line found afterwards comes from the draw itself.
      log.Clear();
      EXPECT_TRUE(d.draw(clip));
      EXPECT_EQ(log.Lines(), std::vector<std::string>{});
      const std::vector<std::uint32_t> pixels = BackBuffer();
      ASSERT_EQ(pixels.size(), std::size_t(kWidth * kHeight));
      int wrong = 0;
      for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x) {
          const bool inside = x >= clip.left && x < clip.right && y >= clip.top && y < clip.bottom;
          // Mismatches are counted, giving one report per clip instead of one per pixel. For {600,
          // 440, 700, 500} exactly 40 x 40 = 1600 pixels have to be white.
          wrong += (pixels[std::size_t(y * kWidth + x)] & 0xFFFFFF) != (inside ? 0xFFFFFFu : kBackground & 0xFFFFFF);
        }
      EXPECT_EQ(wrong, 0);
      EXPECT_EQ(device_->GetViewport().Width, std::uint32_t(kWidth)) << "the caller's viewport is back";
    }
}

TEST_F(TextureDrawTest, SolidAndInvertingRectangles) {
  ASSERT_TRUE(DrawColorRect(device_, 0xFFFF0000, 0, 0, 4, 4));
  // The rectangles overlap from (2,2) to (4,4), exclusive. At (3,3) red turns into cyan, at (5,5)
  // the background 0x40 becomes 0xBF, and (7,7) lies outside both.
  ASSERT_TRUE(InvertColorRect(device_, 2, 2, 6, 6));
  const std::vector<std::uint32_t> pixels = BackBuffer();
  EXPECT_EQ(pixels[0] & 0xFFFFFF, 0xFF0000u);
  EXPECT_EQ(pixels[std::size_t(3 * kWidth + 3)] & 0xFFFFFF, 0x00FFFFu);
  EXPECT_EQ(pixels[std::size_t(5 * kWidth + 5)] & 0xFFFFFF, 0xBFBFBFu);
  EXPECT_EQ(pixels[std::size_t(7 * kWidth + 7)] & 0xFFFFFF, kBackground & 0xFFFFFF);
  // A null device is refused with false, so callers need no check of their own.
  EXPECT_FALSE(DrawColorRect(nullptr, 0, 0, 0, 1, 1));
  EXPECT_FALSE(InvertColorRect(nullptr, 0, 0, 1, 1));
}

}  // namespace
