// The 24-bit BMP writer.
#include "g2d_test_util.h"

#include "graphics2d/blit/fill.h"
#include "platform/win32/path.h"

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include <stdlib.h>

namespace g2d_test {
namespace {

// Reads four bytes, lowest first; the caller makes sure that at + 3 is inside the file. The top
// byte is widened to unsigned before the shift, since 0x80 or more shifted by 24 would not fit an
// int.
std::uint32_t Le32(const std::vector<std::uint8_t>& f, std::size_t at) {
  return f[at] | f[at + 1] << 8 | f[at + 2] << 16 | std::uint32_t(f[at + 3]) << 24;
}

TEST(BmpWriter, HeaderStrideAndRowOrder) {
  struct Case {
    int width, height;
    // Bytes per row: three for each pixel, rounded up to a multiple of four. Width 2 needs 6 and
    // takes 8; width 4 needs 12 and gets no padding.
    std::size_t stride;
  } cases[] = {{1, 1, 4}, {2, 3, 8}, {3, 2, 12}, {4, 2, 12}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.width << " x " << c.height);
    Surface s(c.width, c.height, Fmt::R5G6B5);
    s.FillRaw(0xFFFF);
    s.FillRect(0xFF00FF00, RECT{0, 0, c.width, 1});  // top row green
    std::vector<std::uint8_t> f;
    ASSERT_TRUE(G2D::BuildSurfaceBMP(&s, &f));
    const std::size_t image = c.stride * c.height;
    // Stops the test on a wrong size, because the checks below index the buffer without looking at
    // its length.
    ASSERT_EQ(f.size(), 54 + image);
    EXPECT_EQ(f[0], 'B');
    EXPECT_EQ(f[1], 'M');
    EXPECT_EQ(Le32(f, 2), 54 + image);
    EXPECT_EQ(Le32(f, 10), 54u);
    EXPECT_EQ(Le32(f, 14), 40u);
    EXPECT_EQ(Le32(f, 18), std::uint32_t(c.width));
    EXPECT_EQ(Le32(f, 22), std::uint32_t(c.height));
    EXPECT_EQ(f[26] | f[27] << 8, 1);
    EXPECT_EQ(f[28] | f[29] << 8, 24);
    EXPECT_EQ(Le32(f, 30), 0u);
    EXPECT_EQ(Le32(f, 34), image);
    for (int row = 0; row < c.height; ++row) {
      const std::uint8_t* r = f.data() + 54 + row * c.stride;
      const bool top = row == c.height - 1;  // the surface's top row is the file's last
      for (int x = 0; x < c.width; ++x) {
        // White in R5G6B5 widens to F8, FC, F8, with the low bits left at zero. Green has FC in
        // the middle as well, so only the first and third bytes tell the top row from the others.
        EXPECT_EQ(r[x * 3 + 0], top ? 0x00 : 0xF8);
        EXPECT_EQ(r[x * 3 + 1], 0xFC);
        EXPECT_EQ(r[x * 3 + 2], top ? 0x00 : 0xF8);
      }
      for (std::size_t pad = c.width * 3; pad < c.stride; ++pad) EXPECT_EQ(r[pad], 0) << "padding";
    }
  }
}

TEST(BmpWriter, EveryFormatWritesItsColour) {
  for (const FormatName& f : kFormats) {
    SCOPED_TRACE(f.name);
    Surface s(1, 1, f.code);
    s.Fill(0xFF8040C0);
    std::vector<std::uint8_t> file;
    ASSERT_TRUE(G2D::BuildSurfaceBMP(&s, &file));
    // Read back from the surface instead of using the fill colour, so the precision each format
    // loses is the same on both sides.
    const std::uint32_t argb = s.GetPixel(0, 0);
    EXPECT_EQ(file[54], std::uint8_t(argb));
    EXPECT_EQ(file[55], std::uint8_t(argb >> 8));
    EXPECT_EQ(file[56], std::uint8_t(argb >> 16));
  }
}

class BmpFile : public testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp writes the final name over the X characters, so this has to be a writable array and
    // is copied to native_ only after success.
    char pattern[] = "/tmp/orvane-bmp-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    native_ = pattern;
  }
  void TearDown() override { std::filesystem::remove_all(native_); }
  // The writer is given a converted path, while the tests look at the same file through its native
  // one.
  std::string SystemPath(const std::string& name) { return platform::FromNativePath(native_ + "/" + name); }
  std::vector<std::uint8_t> Read(const std::string& name) {
    std::ifstream in(native_ + "/" + name, std::ios::binary);
    // A file that can't be opened reads as an empty vector.
    return {std::istreambuf_iterator<char>(in), {}};
  }
  std::string native_;
};

TEST_F(BmpFile, SavesTheBytesAndReplacesAtomically) {
  Surface s(1, 1, Fmt::X8R8G8B8);
  s.Fill(0xFF112233);
  ASSERT_TRUE(G2D::SaveSurfaceAsBMP(&s, SystemPath("save001.bmp").c_str()));
  std::vector<std::uint8_t> f = Read("save001.bmp");
  // 54 header bytes, three colour bytes and one byte of padding.
  ASSERT_EQ(f.size(), 58u);
  EXPECT_EQ(f[54], 0x33);
  EXPECT_EQ(f[55], 0x22);
  EXPECT_EQ(f[56], 0x11);
  EXPECT_EQ(f[57], 0x00);
  EXPECT_FALSE(std::filesystem::exists(native_ + "/save001.bmp.tmp"));

  // Failures report false and leave the old file as it was.
  RecordingSurface locked(2, 2, Fmt::R8G8B8);
  locked.lockResult = false;
  EXPECT_FALSE(G2D::SaveSurfaceAsBMP(&locked, SystemPath("save001.bmp").c_str()));
  G2D::CDIB empty;
  EXPECT_FALSE(G2D::SaveSurfaceAsBMP(&empty, SystemPath("save001.bmp").c_str()));
  // Compared with the bytes of the first save, so a failed save that had truncated or replaced the
  // file would show.
  EXPECT_EQ(Read("save001.bmp"), f);
  // The folder was never made, so the file can't be created in it.
  EXPECT_FALSE(G2D::SaveSurfaceAsBMP(&s, SystemPath("missing\\save002.bmp").c_str()));
}

TEST_F(BmpFile, ConversionFailureIsReported) {
  // A surface whose format the writer cannot convert.
  struct OddFormat : Surface {
    using Surface::Surface;
    int GetFormat() override { return Fmt::A8; }
  } odd(2, 2, Fmt::R8G8B8);
  EXPECT_FALSE(G2D::SaveSurfaceAsBMP(&odd, SystemPath("odd.bmp").c_str()));
  // The failed conversion must not leave even an empty file under the final name.
  EXPECT_FALSE(std::filesystem::exists(native_ + "/odd.bmp"));
}

}  // namespace
}  // namespace g2d_test
