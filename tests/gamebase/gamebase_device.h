// Drawing fixture of the game-base tests: the software device of a 640 x 480 window owned by the test thread,
// sheets made in memory, 24-bit BMP files in a temporary folder and the back buffer read back.
#pragma once

#include "../graphics3d/device_test_support.h"
#include "graphics3d/texture/texture.h"

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <ostream>

// Rectangles compared and printed whole in test expectations.
inline bool operator==(const RECT& a, const RECT& b) {
  return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}
inline bool operator!=(const RECT& a, const RECT& b) { return !(a == b); }
inline void PrintTo(const RECT& r, std::ostream* out) {
  *out << "(" << r.left << ", " << r.top << ")-(" << r.right << ", " << r.bottom << ")";
}

namespace orvane_test::gamebase {

namespace G3D = VaduZiriZOV4er::Base::Graphics::Graphics3D;

class DeviceBench : public orvane_test::d3d::DeviceFixture {
 protected:
  static constexpr int kWidth = 640;
  static constexpr int kHeight = 480;

  void SetUp() override {
    DeviceFixture::SetUp();
    device = MakeDevice();
    ASSERT_NE(device, nullptr);
    ASSERT_TRUE(device->CreateDevice());
  }

  // A texture of the size whose pixels come from the function (ARGB).
  std::unique_ptr<G3D::CTextureMulti> Sheet(int width, int height,
                                            const std::function<std::uint32_t(int, int)>& pixel) {
    auto sheet = std::make_unique<G3D::CTextureMulti>();
    EXPECT_TRUE(sheet->Create(width, height, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, false));
    for (int y = 0; y < height; ++y) {
      for (int x = 0; x < width;) {  // one fill per run of equal pixels
        const std::uint32_t argb = pixel(x, y);
        int end = x + 1;
        while (end < width && pixel(end, y) == argb) ++end;
        sheet->FillRect(argb, RECT{x, y, end, y + 1});
        x = end;
      }
    }
    return sheet;
  }

  // A 24-bit BMP file of the size in the test's data folder, pixels (RGB) from the function; its path.
  std::string WriteBmp(const std::string& name, int width, int height,
                       const std::function<std::uint32_t(int, int)>& rgb) {
    const std::uint32_t pitch = (static_cast<std::uint32_t>(width) * 3u + 3u) & ~3u;
    std::vector<std::uint8_t> file(54u + pitch * static_cast<std::uint32_t>(height), 0);
    const auto put = [&file](std::size_t at, std::uint32_t value, int bytes) {
      for (int i = 0; i < bytes; ++i) file[at + i] = static_cast<std::uint8_t>(value >> (8 * i));
    };
    file[0] = 'B';
    file[1] = 'M';
    put(2, static_cast<std::uint32_t>(file.size()), 4);
    put(10, 54, 4);
    put(14, 40, 4);
    put(18, static_cast<std::uint32_t>(width), 4);
    put(22, static_cast<std::uint32_t>(height), 4);
    put(26, 1, 2);
    put(28, 24, 2);
    for (int y = 0; y < height; ++y) {
      for (int x = 0; x < width; ++x) {
        put(54 + (height - 1 - y) * pitch + x * 3, rgb(x, y), 3);  // bottom row first
      }
    }
    const std::string path = (dataHome_ / name).string();
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(file.data()),
                                                static_cast<std::streamsize>(file.size()));
    return path;
  }

  // The back buffer after the draws on opaque black (or the given background).
  std::vector<std::uint32_t> Drawn(const std::function<void()>& draws, std::uint32_t background = 0xFF000000u) {
    EXPECT_TRUE(device->ClearTarget(background));
    EXPECT_TRUE(device->BeginScene());
    draws();
    EXPECT_TRUE(device->EndScene());
    IDirect3DSurface8* back = device->GetBackBuffer();
    std::vector<std::uint32_t> pixels;
    EXPECT_TRUE(platform::d3d8::testing::ReadSurface(back, &pixels, nullptr, nullptr));
    if (back != nullptr) back->Release();
    return pixels;
  }
  static std::uint32_t At(const std::vector<std::uint32_t>& screen, int x, int y) {
    return screen[static_cast<std::size_t>(y) * kWidth + static_cast<std::size_t>(x)] & 0xFFFFFFu;
  }
  // The smallest rectangle holding every pixel that is not black (or, given a colour, of that RGB colour);
  // (0, 0, 0, 0) when there is none.
  static RECT Extent(const std::vector<std::uint32_t>& screen, std::int64_t rgb = -1) {
    RECT r{kWidth, kHeight, 0, 0};
    for (int y = 0; y < kHeight; ++y) {
      for (int x = 0; x < kWidth; ++x) {
        if (rgb < 0 ? At(screen, x, y) == 0 : At(screen, x, y) != static_cast<std::uint32_t>(rgb)) continue;
        r.left = std::min<LONG>(r.left, x);
        r.top = std::min<LONG>(r.top, y);
        r.right = std::max<LONG>(r.right, x + 1);
        r.bottom = std::max<LONG>(r.bottom, y + 1);
      }
    }
    return r.right == 0 ? RECT{0, 0, 0, 0} : r;
  }

  G3D::CD3DDevice* device = nullptr;
};

}  // namespace orvane_test::gamebase
