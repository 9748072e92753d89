// Image files, loading them into memory surfaces, the image-load conversion and the bitmap fade mask. The
// pictures are written by the tests into a temporary folder.
#include "g2d_test_util.h"
#include "support/debug_capture.h"
#include "support/temp_folder.h"

#include "base/file/pak.h"
#include "base/file/pak_format.h"
#include "graphics2d/image/bitmap_fade.h"
#include "graphics2d/image/convert_dib.h"
#include "graphics2d/image/image_file.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

using namespace g2d_test;
using G2D::CBitmapFadeInfo;
using G2D::CImageFile;
using G2D::CImageFileBMP;

// Overwrites two bytes in place and never grows the string, so at + 2 must not pass its end. The
// bytes keep the host's order, which is the little-endian order BMP files use.
void PutU16(std::string& s, std::size_t at, std::uint16_t v) { std::memcpy(&s[at], &v, 2); }
void PutU32(std::string& s, std::size_t at, std::uint32_t v) { std::memcpy(&s[at], &v, 4); }

// A BMP file. rows are in file order (the first row is the bottom row for a positive height), each given as
// its pixel bytes without padding; the writer pads to the 4-byte pitch.
struct Bmp {
  int bits = 24;
  int width = 0;
  int height = 0;  // negative: top row first
  std::vector<std::string> rows;
  // Not tied to clrUsed: a test can declare more entries than it supplies, or cut the file inside
  // them.
  std::vector<std::uint32_t> palette;  // BGRX words (8-bit files)
  std::uint32_t clrUsed = 0;
  std::uint32_t gap = 0;  // bytes between the headers (and palette) and the pixel rows, named by bfOffBits
  std::uint32_t compression = 0;
  std::vector<std::uint32_t> masks;  // written right after the 40-byte header

  std::string Bytes() const {
    // 54 bytes are the 14-byte file header plus the 40-byte info header. Fields not set below stay
    // zero.
    std::string s(54, '\0');
    s[0] = 'B', s[1] = 'M';
    // Info header fields: its own size at 14, width at 18, height at 22, planes at 26, bit count
    // at 28, compression at 30 and colours used at 46. The corruption tests patch these same
    // offsets. A negative height survives the unsigned cast as its two's complement bits.
    PutU32(s, 14, 40);
    PutU32(s, 18, std::uint32_t(width));
    PutU32(s, 22, std::uint32_t(height));
    PutU16(s, 26, 1);
    PutU16(s, 28, std::uint16_t(bits));
    PutU32(s, 30, compression);
    PutU32(s, 46, clrUsed);
    for (std::uint32_t m : masks) s.append(reinterpret_cast<const char*>(&m), 4);
    for (std::uint32_t c : palette) s.append(reinterpret_cast<const char*>(&c), 4);
    s.append(gap, '\x77');
    // Must follow the masks, palette and gap, because the string's length at this point is the
    // offset of the first pixel row.
    PutU32(s, 10, std::uint32_t(s.size()));
    // Rounds the row up to a multiple of four: three 24-bit pixels take 9 bytes and get pitch 12,
    // five 8-bit pixels take 5 and get 8.
    const std::size_t pitch = (std::size_t(width) * bits / 8 + 3) & ~std::size_t(3);
    for (const std::string& r : rows) {
      std::string row = r;
      // Pads short rows with zeros but also cuts long ones: the 9-byte rows of Picture24
      // relabelled as 16 bits shrink to 8.
      row.resize(pitch, '\0');
      s += row;
    }
    // The total file size is known once the rows are in, so it is patched last.
    PutU32(s, 2, std::uint32_t(s.size()));
    return s;
  }
};

// Takes 0xRRGGBB and emits the low byte first, so 0x102030 becomes 30 20 10, the blue, green, red
// order of BMP pixels.
std::string Px24(std::initializer_list<std::uint32_t> rgb) {
  std::string s;
  for (std::uint32_t c : rgb) s += {char(c), char(c >> 8), char(c >> 16)};
  return s;
}

// 3 x 2 picture: file row 0 (bottom) and file row 1 (top).
Bmp Picture24() {
  // As bytes this is 54 of headers and two rows of 12, 78 in all. The truncation cases below count
  // from these sizes.
  Bmp b;
  b.width = 3, b.height = 2;
  b.rows = {Px24({0x102030, 0x405060, 0x708090}), Px24({0xA0B0C0, 0xD0E0F0, 0x0F1F2F})};
  return b;
}

// Each test gets its own fixture and so its own folder object. Write returns the full path, ready
// to pass to Load.
struct ImageFiles : ::testing::Test {
  orvane_test::TempFolder dir;
  std::string Write(const std::string& name, const std::string& bytes) {
    dir.WriteNative(name, bytes);
    return dir.Path(name);
  }
};

// ---- the reader ----

TEST_F(ImageFiles, ReaderKeepsRowsBottomUpAndExpandsEightBitFiles) {
  CImageFile image;
  // ASSERT rather than EXPECT, since the later lines read through GetBits and would go through a
  // null pointer after a failed load.
  ASSERT_TRUE(image.Load(Write("a.bmp", Picture24().Bytes()).c_str()));
  SIZE size{};
  image.GetSize(&size);
  EXPECT_EQ(size.cx, 3);
  EXPECT_EQ(size.cy, 2);
  EXPECT_EQ(image.GetBitCount(), 24);
  EXPECT_EQ(image.GetPitch(), 12);
  EXPECT_EQ(image.GetAlphaPitch(), 0);
  EXPECT_EQ(image.GetAlphaBits(), nullptr);
  // Compares the 9 pixel bytes and leaves out the 3 padding bytes of the 12-byte pitch.
  EXPECT_EQ(std::memcmp(image.GetBits(), Px24({0x102030, 0x405060, 0x708090}).data(), 9), 0);

  // 8 bits, width 5 (source pitch 8), a palette of three entries: index 3 lies beyond it and reads as black.
  Bmp pal;
  pal.bits = 8, pal.width = 5, pal.height = 1, pal.clrUsed = 3;
  pal.palette = {0x00112233, 0x00445566, 0x00778899};
  // The length is given because the data starts with a zero byte, where a plain C string would
  // end.
  pal.rows = {std::string("\x00\x01\x02\x03\x02", 5)};
  ASSERT_TRUE(image.Load(Write("p.BMP", pal.Bytes()).c_str()));
  EXPECT_EQ(image.GetBitCount(), 24);
  // The pitch belongs to the expanded picture, not the file: 5 pixels of 3 bytes are 15, rounded
  // up to 16.
  EXPECT_EQ(image.GetPitch(), 16);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(image.GetBits()), 15),
            Px24({0x112233, 0x445566, 0x778899, 0, 0x778899}));

  // Widths 1: pitches 4 for 24 and 32 bits.
  CImageFileBMP reader;
  EXPECT_EQ(reader.GetPitchFor(24, 1), 4);
  EXPECT_EQ(reader.GetPitchFor(32, 1), 4);
  EXPECT_EQ(reader.GetPitchFor(8, 5), 8);
  // A depth the reader does not take yields pitch 0.
  EXPECT_EQ(reader.GetPitchFor(16, 5), 0);
  // Alpha rows are not padded: width 5 gives 5, where 8-bit pixels of the same width give 8.
  EXPECT_EQ(reader.GetAlphaPitchFor(5), 5);
}

TEST_F(ImageFiles, TopDownFilesAndPixelOffsetsAreHonoured) {
  Bmp top = Picture24();
  top.height = -2;
  // Negating the height and swapping the rows describe the same picture as before, so the loaded
  // bits must match those of the bottom-up file.
  std::swap(top.rows[0], top.rows[1]);
  top.gap = 10;  // the rows start where bfOffBits says, not right after the header
  CImageFile image;
  ASSERT_TRUE(image.Load(Write("t.bmp", top.Bytes()).c_str()));
  SIZE size{};
  EXPECT_EQ(image.GetSize(&size)->cy, 2);
  Bmp plain = Picture24();
  EXPECT_EQ(std::memcmp(image.GetBits(), plain.rows[0].data(), 9), 0);
  // One pitch of 12 bytes further on lies the second row in memory, which is the top row of the
  // picture.
  EXPECT_EQ(std::memcmp(image.GetBits() + 12, plain.rows[1].data(), 9), 0);
}

TEST_F(ImageFiles, OtherExtensionsMissingFilesAndOtherDepthsAreRefused) {
  const std::string bmp = Picture24().Bytes();
  Bmp b16 = Picture24();
  b16.bits = 16;
  Bmp b1 = Picture24();
  b1.bits = 1;
  // The .png file holds valid BMP bytes, so its extension alone causes the refusal.
  const std::string paths[] = {Write("a.png", bmp), dir.Path("missing.bmp"), Write("s.bmp", b16.Bytes()),
                               Write("m.bmp", b1.Bytes())};
  for (const std::string& p : paths) {
    SCOPED_TRACE(p);
    // Created inside the loop, so the count of one line below belongs to a single path.
    orvane_test::DebugCapture log;
    CImageFile image;
    EXPECT_FALSE(image.Load(p.c_str()));
    EXPECT_FALSE(image.IsLoaded());
    EXPECT_EQ(image.GetBits(), nullptr);
    EXPECT_EQ(image.GetFileName(), "");
    // One line naming the file (and why).
    ASSERT_EQ(log.Lines().size(), 1u);
    EXPECT_NE(log.Lines()[0].find(p), std::string::npos) << log.Lines()[0];
  }
}

TEST_F(ImageFiles, CorruptFilesFailCleanly) {
  const std::string good = Picture24().Bytes();
  // Patches one 32-bit header field in a copy of the good file, leaving the rest valid so that a
  // refusal can be traced to that field.
  auto with = [&](std::size_t at, std::uint32_t v) {
    std::string s = good;
    PutU32(s, at, v);
    return s;
  };
  Bmp shortPal;
  // Declares 300 colours, above the 256 that 8 bits can index.
  shortPal.bits = 8, shortPal.width = 2, shortPal.height = 1, shortPal.clrUsed = 300;
  shortPal.rows = {std::string(2, '\0')};
  struct Case {
    const char* name;
    std::string bytes;
  } refused[] = {
      {"empty", ""},
      {"header only", good.substr(0, 20)},
      {"wrong type", "XY" + good.substr(2)},
      {"zero width", with(18, 0)},
      {"negative width", with(18, 0xFFFFFFFFu)},
      {"zero height", with(22, 0)},
      {"huge width", with(18, 0x7FFFFFFF)},
      {"huge height", with(22, 0x80000001u)},
      {"huge area", with(18, 30000)},
      {"info size too small", with(14, 12)},
      {"info size beyond the file", with(14, 0xFFFFFF00u)},
      {"palette larger than 256", shortPal.Bytes()},
  };
  // Each file is named once in a run: a picture asked for again says nothing more.
  for (std::size_t i = 0; i < std::size(refused); ++i) {
    const Case& c = refused[i];
    SCOPED_TRACE(c.name);
    std::string bytes = c.bytes;
    // Needs both dimensions, while the helper patches one. 30000 x 30000 at 24 bits is 90000 bytes
    // a row and 2,700,000,000 in all, more than a signed 32-bit size can hold.
    if (std::string(c.name) == "huge area") PutU32(bytes, 22, 30000);
    orvane_test::DebugCapture log;
    CImageFile image;
    // A separate name for each case, because a file is reported once in a run and a reused name
    // would leave later cases without their line.
    const std::string path = Write("c" + std::to_string(i) + ".bmp", bytes);
    EXPECT_FALSE(image.Load(path.c_str()));
    EXPECT_FALSE(image.IsLoaded());
    ASSERT_EQ(log.Lines().size(), 1u);
    EXPECT_NE(log.Lines()[0].find(path), std::string::npos) << log.Lines()[0];
    // The second attempt must fail again, yet the line count stays at one.
    EXPECT_FALSE(image.Load(path.c_str()));
    EXPECT_EQ(log.Lines().size(), 1u);
  }

  // Encodings the reader does not decode, and files holding less than half their declared rows: refused with
  // one logged line each, before the rows are allocated.
  const auto coded = [](int bits, std::uint32_t compression, std::vector<std::uint32_t> masks = {}) {
    Bmp b = Picture24();
    b.bits = bits, b.compression = compression, b.masks = std::move(masks);
    // A full palette keeps the 8-bit cases from being refused over missing colours, leaving the
    // compression field as the reason.
    if (bits == 8) b.palette.assign(256, 0x00808080);
    // Three pixels a row: 3 bytes at 8 bits, 9 at 24 and 12 at 32, before Bytes pads them.
    b.rows.assign(2, std::string(std::size_t(3 * bits / 8), '\x11'));
    return b.Bytes();
  };
  std::string giant = good.substr(0, 54);
  // A bare 54-byte header claiming 18918 x 18918 pixels. A row is 56754 bytes, padded to 56756, so
  // the claim is 1,073,710,008 bytes with no pixel data behind it.
  PutU32(giant, 18, 18918);
  PutU32(giant, 22, 18918);
  // 11 of the 24 row bytes, one short of half. The loadable case further down keeps 12 and is
  // accepted, which pins the limit from both sides.
  std::string halfMissing = good.substr(0, 54 + 11);
  Bmp pal8;
  pal8.bits = 8, pal8.width = 2, pal8.height = 1, pal8.clrUsed = 2;
  // Two entries make 8 palette bytes. The case below keeps 2 of them, so the file ends before the
  // first colour is complete.
  pal8.palette = {0x00FFFFFF, 0x00FFFFFF};
  pal8.rows = {std::string("\x01\x01", 2)};
  const Case logged[] = {
      {"run-length 8", coded(8, 1)},
      {"run-length 4", coded(8, 2)},
      {"run-length 24", coded(24, 4)},
      {"png inside", coded(32, 5)},
      {"bit fields of 5-6-5", coded(32, 3, {0xF800, 0x07E0, 0x001F})},
      {"bit fields swapped", coded(32, 3, {0x000000FF, 0x0000FF00, 0x00FF0000})},
      {"bit fields on 24 bits", coded(24, 3, {0x00FF0000, 0x0000FF00, 0x000000FF})},
      {"a header claiming a gigabyte", giant},
      {"less than half of the rows", halfMissing},
      {"cut inside the palette", pal8.Bytes().substr(0, 54 + 2)},
  };
  for (const Case& c : logged) {
    SCOPED_TRACE(c.name);
    orvane_test::DebugCapture log;
    CImageFile image;
    // The index comes from the element's address, so c must stay a reference into the array. The
    // "e" prefix keeps these names apart from the "c" files already reported.
    EXPECT_FALSE(image.Load(Write("e" + std::to_string(&c - logged) + ".bmp", c.bytes).c_str()));
    EXPECT_FALSE(image.IsLoaded());
    EXPECT_EQ(log.Lines().size(), 1u);
  }

  // Loadable damage: what the file does not supply reads as zero; an offset outside the file falls back to the
  // rows after the header.
  struct Loaded {
    const char* name;
    std::string bytes;
    // The expected start of the pixel buffer, compared over its own length. For the truncated rows
    // it spans both rows: 12 bytes present, 4 more present, then 8 zeros, 24 in all.
    std::string bottomRow;
  } loaded[] = {
      {"truncated rows", good.substr(0, 54 + 12 + 4),
       Picture24().rows[0] + std::string(3, '\0') + good.substr(54 + 12, 4) + std::string(8, '\0')},
      {"half of the rows", good.substr(0, 54 + 12), Picture24().rows[0]},
      {"offset beyond the file", with(10, 0x7FFFFFF0), Picture24().rows[0]},
      {"offset inside the header", with(10, 20), Picture24().rows[0]},
      {"plain bit fields", coded(32, 3, {0x00FF0000, 0x0000FF00, 0x000000FF}),
       std::string(12, '\x11')},
  };
  for (const Loaded& c : loaded) {
    SCOPED_TRACE(c.name);
    CImageFile image;
    ASSERT_TRUE(image.Load(Write("d.bmp", c.bytes).c_str()));
    EXPECT_EQ(std::string(reinterpret_cast<char*>(image.GetBits()), c.bottomRow.size()), c.bottomRow);
  }
}

TEST_F(ImageFiles, AlphaFileIsAllOrNothing) {
  const std::string bmp = Picture24().Bytes();
  // The extension is replaced whatever its case, and slashes, doubled ones included, come out as
  // single backslashes.
  EXPECT_EQ(CImageFileBMP::AlphaPathFor("bg\\room01.bmp"), "bg\\room01.alp");
  EXPECT_EQ(CImageFileBMP::AlphaPathFor("room01.BMP"), "room01.alp");
  EXPECT_EQ(CImageFileBMP::AlphaPathFor("bg//sub/room01.bmp"), "bg\\sub\\room01.alp");

  // A short alpha file is named (once in a run); a picture without one, or with a whole one, says nothing.
  const std::string plane = "\x01\x02\x03\x04\x05\x06";
  struct Case {
    std::string alp;
    bool plane;
    const char* logged;  // the line's reason, or none
  } cases[] = {{plane, true, nullptr},
               {plane + "extra", true, nullptr},
               {plane.substr(0, 5), false, "アルファファイルが足りません(5 / 6 バイト)"},
               {"", false, "アルファファイルが足りません(0 / 6 バイト)"},
               {"none", false, nullptr}};
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    const Case& c = cases[i];
    SCOPED_TRACE(i);
    const std::string title = "a" + std::to_string(i);
    const std::string path = Write(title + ".bmp", bmp);
    // "none" means no alpha file is written. The empty string does write one, which counts as
    // short with 0 of 6 bytes.
    if (c.alp != "none") Write(title + ".alp", c.alp);
    orvane_test::DebugCapture log;
    // Loads twice under one capture, so the single line expected below also proves that the second
    // load stays silent.
    for (int again = 0; again < 2; ++again) {
      CImageFile image;
      // A short alpha file does not fail the picture. It loads without a plane instead of with a
      // partly filled one.
      ASSERT_TRUE(image.Load(path.c_str()));
      EXPECT_EQ(image.GetAlphaBits() != nullptr, c.plane);
      EXPECT_EQ(image.GetAlphaPitch(), c.plane ? 3 : 0);
      if (c.plane) {
        EXPECT_EQ(std::memcmp(image.GetAlphaBits(), plane.data(), 6), 0);
      }
    }
    if (c.logged == nullptr) {
      EXPECT_TRUE(log.Lines().empty());
      continue;
    }
    ASSERT_EQ(log.Lines().size(), 1u);
    EXPECT_NE(log.Lines()[0].find(c.logged), std::string::npos) << log.Lines()[0];
    EXPECT_NE(log.Lines()[0].find(CImageFileBMP::AlphaPathFor(path)), std::string::npos) << log.Lines()[0];
  }
}

TEST_F(ImageFiles, DrawCopiesIntoAMemoryContext) {
  CImageFile image;
  ASSERT_TRUE(image.Load(Write("a.bmp", Picture24().Bytes()).c_str()));
  BITMAPINFO info{};
  // The height of -2 makes the target top-down, and 32-bit pixels need no padding, so pixel (x, y)
  // sits at index y * 3 + x.
  info.bmiHeader = {40, 3, -2, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
  void* bits = nullptr;
  HDC dc = CreateCompatibleDC(nullptr);
  HBITMAP bitmap = CreateDIBSection(dc, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
  ASSERT_NE(bitmap, nullptr);
  SelectObject(dc, bitmap);
  // Masks off the fourth byte, which carries no colour in a 32-bit BI_RGB bitmap.
  auto pixel = [&](int x, int y) { return static_cast<std::uint32_t*>(bits)[y * 3 + x] & 0xFFFFFF; };
  // The whole picture, top row first on the device.
  ASSERT_TRUE(image.Draw(dc, 0, 0, 0, 0, 0, 0));
  // The top left pixel comes from the second row in the file, so this corner and the opposite one
  // together show that the rows are not upside down.
  EXPECT_EQ(pixel(0, 0), 0xA0B0C0u);
  EXPECT_EQ(pixel(2, 1), 0x708090u);
  // The context goes first because GDI does not delete a bitmap that is still selected into one.
  DeleteDC(dc);
  DeleteObject(bitmap);
  // An image with nothing loaded refuses to draw.
  EXPECT_FALSE(CImageFile().Draw(dc, 0, 0, 0, 0, 0, 0));
}

// ---- memory surfaces loaded from files ----

TEST_F(ImageFiles, LoadFlipsRowsIntoEveryFormat) {
  const std::string path = Write("a.bmp", Picture24().Bytes());
  const std::uint32_t top[] = {0xA0B0C0, 0xD0E0F0, 0x0F1F2F}, bottom[] = {0x102030, 0x405060, 0x708090};
  for (const FormatName& f : kFormats) {
    SCOPED_TRACE(f.name);
    // The 1 x 1 size is a placeholder: Load replaces it with the picture's 3 x 2.
    Surface s(1, 1, f.code);
    ASSERT_TRUE(s.Load(path.c_str(), true, f.code, false));
    // Three pixels give pitch 4 at one byte each, 8 at two bytes, and 12 at three or four.
    EXPECT_EQ(s.GetPitch(), (3 * G2D::FormatBytes(f.code) + 3) & ~3);
    EXPECT_TRUE(s.IsColorKeyEnabled());
    EXPECT_FALSE(s.HasAlphaPlane());
    EXPECT_EQ(s.GetFileName(), path);
    for (int x = 0; x < 3; ++x) {
      std::uint8_t want[4] = {};
      // The expected pixel is packed with alpha 0xFF, so formats with alpha bits must come out
      // opaque. Row 0 of the surface is the top row, the reverse of the file.
      G2D::PackPixel(f.code, want, G2D::ArgbToBgra(0xFF000000 | top[x]));
      EXPECT_EQ(s.RawAt(x, 0), Raw(want, f.code)) << x;
      G2D::PackPixel(f.code, want, G2D::ArgbToBgra(0xFF000000 | bottom[x]));
      EXPECT_EQ(s.RawAt(x, 1), Raw(want, f.code)) << x;
    }
  }
  G2D::CDIB width3;
  ASSERT_TRUE(width3.Load(path.c_str(), false, Fmt::R5G6B5, false));
  EXPECT_EQ(width3.GetPitch(), 8);
}

TEST_F(ImageFiles, ThirtyTwoBitFilesAreOpaqueAndAlphaComesFromThePlane) {
  Bmp b;
  b.bits = 32, b.width = 2, b.height = 1;
  // The length is explicit because of the zero byte inside. The fourth bytes, 0x00 and 0x7F,
  // differ so that a reader taking them as alpha would show.
  b.rows = {std::string("\x01\x02\x03\x00\x04\x05\x06\x7F", 8)};
  const std::string path = Write("x.bmp", b.Bytes());
  Surface s(1, 1, Fmt::A8R8G8B8);
  ASSERT_TRUE(s.Load(path.c_str(), false, Fmt::A8R8G8B8, false));
  EXPECT_EQ(s.RawAt(0, 0), 0xFF030201u);
  EXPECT_EQ(s.RawAt(1, 0), 0xFF060504u);
  EXPECT_FALSE(s.HasAlphaPlane());

  // Written after the first load, so reloading the same picture now finds the plane beside it.
  Write("x.alp", "\x10\x20");
  ASSERT_TRUE(s.Load(path.c_str(), false, Fmt::A8R8G8B8, false));
  ASSERT_TRUE(s.HasAlphaPlane());
  EXPECT_EQ(s.GetAlphaPitch(), 2);
  EXPECT_EQ(s.PlaneAt(0, 0), 0x10);
  EXPECT_EQ(s.PlaneAt(1, 0), 0x20);
  // The plane is kept apart: pixel 1 has 0x20 there while its own alpha stays 0xFF.
  EXPECT_EQ(s.RawAt(1, 0), 0xFF060504u);
}

TEST_F(ImageFiles, RestoreReloadsTheFileOrZeroesAMadeSurface) {
  const std::string path = Write("a.bmp", Picture24().Bytes());
  Surface s(1, 1, Fmt::X8R8G8B8);
  ASSERT_TRUE(s.Load(path.c_str(), true, Fmt::Display, false));
  // The request for Fmt::Display has been resolved to a concrete format.
  EXPECT_EQ(s.GetFormat(), Fmt::X8R8G8B8);
  const std::uint32_t first = s.RawAt(0, 0);
  // Spoils a pixel so that Restore has to bring back the file's value rather than leave the buffer
  // alone.
  s.SetRawAt(0, 0, 0x12345678);
  ASSERT_TRUE(s.Restore());
  EXPECT_EQ(s.RawAt(0, 0), first);
  EXPECT_EQ(s.GetFileName(), path);
  EXPECT_TRUE(s.IsColorKeyEnabled());

  Surface made(2, 2, Fmt::R5G6B5, true);
  // Nonzero pixels and plane bytes beforehand make the zeros after Restore meaningful. With no
  // file to reload, both buffers are cleared.
  made.FillRaw(0xFFFF);
  made.FillPlane(9);
  ASSERT_TRUE(made.Restore());
  EXPECT_EQ(made.RawAt(1, 1), 0u);
  EXPECT_EQ(made.PlaneAt(1, 1), 0);

  // A surface neither created nor loaded has nothing to restore.
  G2D::CDIB empty;
  EXPECT_FALSE(empty.Restore());
  // A failed load leaves the surface released.
  EXPECT_FALSE(made.Load(dir.Path("missing.bmp").c_str(), false, Fmt::R8G8B8, false));
  EXPECT_FALSE(made.IsCreated());
  EXPECT_EQ(made.GetFormat(), 0);
}

TEST_F(ImageFiles, PictureLoadsFromAPak) {
  const std::string bmp = Picture24().Bytes();
  VaduZiriZOV4er::Base::File::CZip zip;
  ASSERT_TRUE(zip.Compress(bmp.data(), std::uint32_t(bmp.size())));
  namespace Pak = VaduZiriZOV4er::Base::File::PakFormat;
  const std::string name = "inpak.bmp";
  // The key is derived from the file name and is XORed into the data offset and the compressed
  // size, so those two words can be read back only with the same name.
  const std::uint32_t key = Pak::NameKey(name);
  std::string pak(Pak::kPerFileMagic, Pak::kMagicSize);
  auto u32 = [&](std::uint32_t v) { pak.append(reinterpret_cast<const char*>(&v), 4); };
  // The stored length counts the terminating zero: "inpak.bmp" gives 10, and the next line appends
  // those 10 bytes.
  u32(std::uint32_t(name.size() + 1));
  pak.append(name.c_str(), name.size() + 1);
  // The data begins after the header, the name with its zero, and the two encoded words counted by
  // the 8. For this name that is kHeaderSize + 18.
  u32(std::uint32_t(Pak::kHeaderSize + name.size() + 1 + 8) ^ key);
  u32(zip.GetCompressedSize() ^ key);
  pak.append(reinterpret_cast<const char*>(zip.GetCompressed()), zip.GetCompressedSize());
  const std::string path = dir.Path(name);
  const std::string pakPath = Pak::PerFilePakPath(path);
  // Strips the folder part, because WriteNative takes a name inside the temporary folder.
  std::string pakName = pakPath.substr(pakPath.rfind('\\') + 1);
  dir.WriteNative(pakName, pak);

  Surface s(1, 1, Fmt::R8G8B8);
  // No inpak.bmp was written, so loading by that path can succeed only through the pak.
  ASSERT_TRUE(s.Load(path.c_str(), false, Fmt::R8G8B8, false));
  EXPECT_EQ(s.RawAt(0, 0), 0xA0B0C0u);
  EXPECT_EQ(s.RawAt(2, 1), 0x708090u);
}

// ---- the conversion ----

TEST(ConvertDIB, RefusesCodesOutsideTheTenAndFlipsRows) {
  // Two rows of one 3-byte pixel and a padding byte, pitch 4.
  std::uint8_t src[8] = {1, 2, 3, 4, 5, 6, 7, 8}, dst[8] = {};
  EXPECT_FALSE(G2D::ConvertDIB(dst, src, Fmt::A8, Fmt::R8G8B8, 4, 4, 1, 2));
  EXPECT_FALSE(G2D::ConvertDIB(dst, src, Fmt::R8G8B8, Fmt::A8, 4, 4, 1, 2));
  EXPECT_FALSE(G2D::ConvertDIB(dst, src, Fmt::R8G8B8, 0, 4, 4, 1, 2));
  // The zero array shows that the refused calls left the target untouched. In the flipped one the
  // padding bytes 4 and 8 are not carried over.
  const std::uint8_t zero[8] = {}, flipped[8] = {5, 6, 7, 0, 1, 2, 3, 0};
  EXPECT_EQ(std::memcmp(dst, zero, 8), 0);
  ASSERT_TRUE(G2D::ConvertDIB(dst, src, Fmt::R8G8B8, Fmt::R8G8B8, 4, 4, 1, 2));
  EXPECT_EQ(std::memcmp(dst, flipped, 8), 0);
  // The special pairs: X8 from A8 drops alpha to 0; R3G3B2 from A8R3G3B2 keeps the low byte; A8R8G8B8 from
  // X8R8G8B8 is opaque.
  std::uint8_t a8[4] = {1, 2, 3, 0x40}, out[4] = {};
  // The direct converters take width and height before the two pitches, while ConvertDIB takes the
  // pitches first. All are plain numbers, so a swapped order would not be caught by type.
  G2D::ConvertDIB_X8R8G8B8_From_A8R8G8B8(out, a8, 1, 1, 4, 4);
  EXPECT_EQ(Raw(out, Fmt::X8R8G8B8), 0x00030201u);
  std::uint8_t a332[2] = {0xB7, 0x11};
  G2D::ConvertDIB_R3G3B2_From_A8R3G3B2(out, a332, 1, 1, 4, 4);
  EXPECT_EQ(out[0], 0xB7);
  G2D::ConvertDIB_R8G8B8_From_A8R3G3B2(out, a332, 1, 1, 4, 4);
  EXPECT_EQ(Raw(out, Fmt::R8G8B8), 0xA0A0C0u);  // red B7&E0, green (B7<<3)&E0, blue (B7<<6)&C0
  G2D::ConvertDIB_A8R8G8B8_From_X8R8G8B8(out, a8, 1, 1, 4, 4);
  EXPECT_EQ(Raw(out, Fmt::A8R8G8B8), 0xFF030201u);
}

// ---- the fade mask ----

TEST(BitmapFadeInfo, MaskIsTheBlueChannelTiledToItsSize) {
  Surface src(2, 2, Fmt::R8G8B8);
  // In R8G8B8 a raw value below 256 is pure blue, so these numbers should reappear unchanged in
  // the mask.
  src.SetRawAt(0, 0, 10), src.SetRawAt(1, 0, 11), src.SetRawAt(0, 1, 20), src.SetRawAt(1, 1, 21);
  CBitmapFadeInfo fade;
  EXPECT_EQ(fade.GetFadeParam(), 255);
  ASSERT_TRUE(fade.Create(&src, 5, 3));
  EXPECT_EQ(fade.GetWidth(), 5);
  EXPECT_EQ(fade.GetHeight(), 3);
  EXPECT_EQ(fade.GetPitch(), 8);
  // The source repeats from its top left corner: mask pixel (4, 2) reads source (4 % 2, 2 % 2) =
  // (0, 0), which is 10. The width of 5 is padded to a pitch of 8.
  const std::uint8_t want[3][5] = {{10, 11, 10, 11, 10}, {20, 21, 20, 21, 20}, {10, 11, 10, 11, 10}};
  for (int y = 0; y < 3; ++y)
    EXPECT_EQ(std::memcmp(fade.GetMask() + y * 8, want[y], 5), 0) << y;

  // A width of 0 takes the source's width, here 2 with pitch 4. The second Create also replaces
  // the larger mask made before.
  ASSERT_TRUE(fade.Create(&src, 0, 1));
  EXPECT_EQ(fade.GetWidth(), 2);
  EXPECT_EQ(fade.GetPitch(), 4);
  EXPECT_EQ(fade.GetMask()[1], 11);
}

TEST(BitmapFadeInfo, FullBluePerFormatAndRefusals) {
  struct Case {
    int format;
    std::uint32_t raw;
    // Narrow blue channels are shifted up without filling the low bits: 31 << 3 is 248, 15 << 4 is
    // 240 and 3 << 6 is 192, so full blue reaches 255 only with 8 bits.
    std::uint8_t mask;
  } cases[] = {
      {Fmt::X8R8G8B8, 0x000000FF, 255}, {Fmt::A8R8G8B8, 0x12345680, 0x80}, {Fmt::R5G6B5, 0x001F, 248},
      {Fmt::X1R5G5B5, 0x001F, 248},     {Fmt::A1R5G5B5, 0x801F, 248},     {Fmt::A4R4G4B4, 0x000F, 240},
      {Fmt::X4R4G4B4, 0xF00F, 240},     {Fmt::A8R3G3B2, 0x0003, 192},     {Fmt::R3G3B2, 0x03, 192},
      {Fmt::R3G3B2, 0xFC, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.format);
    Surface src(1, 1, c.format);
    src.SetRawAt(0, 0, c.raw);
    CBitmapFadeInfo fade;
    ASSERT_TRUE(fade.Create(&src, 0, 0));
    EXPECT_EQ(fade.GetMask()[0], c.mask);
  }

  CBitmapFadeInfo fade;
  // The parameter is clamped to 0..255 rather than wrapped: 300 becomes 255 and -4 becomes 0.
  fade.SetFadeParam(300);
  EXPECT_EQ(fade.GetFadeParam(), 255);
  fade.SetFadeParam(-4);
  EXPECT_EQ(fade.GetFadeParam(), 0);
  G2D::CDIB empty;
  RecordingSurface locked(2, 2, Fmt::R8G8B8);
  locked.lockResult = false;
  Surface src(2, 2, Fmt::R8G8B8);
  // Builds a valid mask first, so the loop can show that a refused Create drops the old one.
  ASSERT_TRUE(fade.Create(&src, 0, 0));
  // Null, never created, and refusing its lock. The casts give the braced list a single element
  // type.
  for (G2D::ISurface* s : {static_cast<G2D::ISurface*>(nullptr), static_cast<G2D::ISurface*>(&empty),
                           static_cast<G2D::ISurface*>(&locked)}) {
    EXPECT_FALSE(fade.Create(s, 4, 4));
    EXPECT_EQ(fade.GetMask(), nullptr);
    EXPECT_EQ(fade.GetWidth(), 0);
    EXPECT_EQ(fade.GetPitch(), 0);
  }
  // The failed calls reset the mask and its sizes but leave the fade parameter at the 0 set
  // earlier.
  EXPECT_EQ(fade.GetFadeParam(), 0);
}

}  // namespace
