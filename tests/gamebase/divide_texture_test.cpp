// Cells of a sheet drawn and copied on the software device, and the sprite task.
#include "gamebase/texture/divide_texture.h"

#include <gtest/gtest.h>

#include "gamebase_device.h"

namespace {

namespace G3D = VaduZiriZOV4er::Base::Graphics::Graphics3D;

using VaduZiriZOV4er::GameBase::CDivideTexture;
using VaduZiriZOV4er::GameBase::CopyCellToTexture;
using VaduZiriZOV4er::GameBase::CSpriteTexture;
namespace Math = VaduZiriZOV4er::Base::Math;

constexpr std::uint32_t kDivideWhite = 0xFFFFFFFFu;

// Cell (c, r) of a 3 x 2 sheet of 300 x 100 in one colour each.
std::uint32_t CellColour(int c, int r) { return 0xFF000000u | std::uint32_t(0x40 * (c + 1)) << 16 | std::uint32_t(0x50 * (r + 1)); }

class DivideTextureTest : public orvane_test::gamebase::DeviceBench {};

TEST_F(DivideTextureTest, CellsOfAThreeByTwoSheetWithClampedIndices) {
  auto sheet = Sheet(300, 100, [](int x, int y) { return CellColour(x / 100, y / 50); });
  CDivideTexture cells;
  EXPECT_EQ(cells.GetCellSize().cx, 0);
  EXPECT_FALSE(cells.Draw(0, 0, 0, 0, kDivideWhite));
  EXPECT_EQ(cells.GetCellPixel(0, 0, 0, 0), 0u);
  cells.m_pTexture = sheet.get();
  cells.m_Cols = 3;
  cells.m_Rows = 2;
  EXPECT_EQ(cells.GetCellSize().cx, 100);
  EXPECT_EQ(cells.GetCellSize().cy, 50);

  struct Case {
    int col, row, cellCol, cellRow;
  };
  for (const Case& c : {Case{5, -1, 2, 0}, Case{-3, 7, 0, 1}, Case{1, 1, 1, 1}}) {
    SCOPED_TRACE(testing::Message() << c.col << ", " << c.row);
    const auto screen = Drawn([&] { EXPECT_TRUE(cells.Draw(c.col, c.row, 10.0f, 20.0f, kDivideWhite)); });
    const RECT extent = Extent(screen);
    EXPECT_EQ(extent.left, 10);
    EXPECT_EQ(extent.top, 20);
    EXPECT_EQ(extent.right, 110);
    EXPECT_EQ(extent.bottom, 70);
    EXPECT_EQ(At(screen, 60, 45), CellColour(c.cellCol, c.cellRow) & 0xFFFFFFu);
    EXPECT_EQ(cells.GetCellPixel(c.col, c.row, 99, 49), CellColour(c.cellCol, c.cellRow));
  }

  // Through a matrix: moved by m x translation(x, y); the additive and subtractive forms blend with what is
  // there.
  Math::Matrix4x4 m;
  Math::MatrixTranslation(m, 50.0f, 60.0f, 0.0f);
  const auto moved = Drawn([&] { EXPECT_TRUE(cells.DrawMatrix(m, 0.0f, 0.0f, kDivideWhite, 1, 0)); });
  const RECT extent = Extent(moved);
  EXPECT_EQ(extent.left, 50);
  EXPECT_EQ(extent.top, 60);
  EXPECT_EQ(extent.right, 150);
  EXPECT_EQ(extent.bottom, 110);
  const auto added = Drawn([&] {
    cells.DrawMatrix(m, 0.0f, 0.0f, kDivideWhite, 0, 0);
    cells.DrawMatrixAdd(m, 0.0f, 0.0f, kDivideWhite, 0, 0);
  });
  // The additive and subtractive groups weight the source by its own colour: 0x40 adds 0x10, 0x50 adds 0x19.
  EXPECT_EQ(At(added, 100, 80), 0x500069u);
  const auto subtracted = Drawn([&] {
    cells.DrawMatrix(m, 0.0f, 0.0f, kDivideWhite, 1, 1);
    cells.DrawMatrixSub(m, 0.0f, 0.0f, kDivideWhite, 0, 0);
  });
  EXPECT_EQ(At(subtracted, 100, 80), 0x700087u);
}

// A grid from a data file with more cells across or down than the picture has pixels shows nothing (its
// corners would overflow); the largest grid that fits still works.
TEST_F(DivideTextureTest, AGridFinerThanThePictureIsRefused) {
  auto sheet = Sheet(300, 100, [](int x, int y) { return CellColour(x / 100, y / 50); });
  CDivideTexture cells;
  cells.m_pTexture = sheet.get();
  auto offscreen = Sheet(8, 8, [](int, int) { return kDivideWhite; });
  for (const auto& [cols, rows] : {std::pair{100000000, 2}, std::pair{3, 101}, std::pair{301, 1}}) {
    SCOPED_TRACE(testing::Message() << cols << " x " << rows);
    cells.m_Cols = cols;
    cells.m_Rows = rows;
    EXPECT_EQ(cells.GetCellSize().cx, 0);
    EXPECT_EQ(cells.GetCellOrigin(cols - 1, rows - 1).x, 0);
    EXPECT_EQ(cells.GetCellPixel(cols - 1, rows - 1, 0, 0), 0u);
    EXPECT_FALSE(cells.Draw(cols - 1, 0, 0, 0, kDivideWhite));
    EXPECT_FALSE(CopyCellToTexture(offscreen.get(), cells, cols - 1, 0));
  }
  cells.m_Cols = 300;
  cells.m_Rows = 100;
  EXPECT_EQ(cells.GetCellOrigin(299, 99).x, 299);
  EXPECT_EQ(cells.GetCellPixel(299, 99, 0, 0), CellColour(2, 1));
}

TEST_F(DivideTextureTest, DrawingUsesFloatEdgesWhileCopiesUseWholeCells) {
  // Every column of texels its own colour: the blue and green channels hold the column.
  auto sheet = Sheet(301, 100, [](int x, int) { return 0xFF000000u | std::uint32_t(x); });
  CDivideTexture cells;
  cells.m_pTexture = sheet.get();
  cells.m_Cols = 3;
  cells.m_Rows = 1;
  EXPECT_EQ(cells.GetCellSize().cx, 100);

  // Cell 2 spans 200.67 to 301: its first pixel samples texel 201, its last texel 300.
  const auto screen = Drawn([&] { cells.Draw(2, 0, 0.0f, 0.0f, kDivideWhite); });
  EXPECT_EQ(At(screen, 0, 5), 201u);
  EXPECT_EQ(At(screen, 99, 5), 300u);
  EXPECT_EQ(Extent(screen).right, 100);
  const auto middle = Drawn([&] { cells.Draw(1, 0, 0.0f, 0.0f, kDivideWhite); });
  EXPECT_EQ(At(middle, 0, 5), 100u);
  EXPECT_EQ(At(middle, 99, 5), 199u);

  // Copies and pixel reads take 100-pixel cells at 0, 100 and 200.
  auto copy = Sheet(100, 100, [](int, int) { return 0u; });
  EXPECT_TRUE(CopyCellToTexture(copy.get(), cells, 2, 0));
  EXPECT_EQ(G3D::GetTexturePixel(POINT{0, 0}, copy.get()), 0xFF000000u | 200u);
  EXPECT_EQ(G3D::GetTexturePixel(POINT{99, 99}, copy.get()), 0xFF000000u | 299u);
  EXPECT_EQ(cells.GetCellPixel(1, 0, 0, 0), 0xFF000000u | 100u);
  EXPECT_FALSE(CopyCellToTexture(nullptr, cells, 0, 0));
  EXPECT_FALSE(CopyCellToTexture(copy.get(), CDivideTexture(), 0, 0));
}

TEST_F(DivideTextureTest, SpriteLoadsDrawsWithItsAlphaAndOffsetAndSurvivesSuspension) {
  const std::string file = WriteBmp("sprite.bmp", 20, 10, [](int, int) { return 0xFFFFFFu; });
  CSpriteTexture sprite;
  EXPECT_EQ(sprite.SetAlpha(300), 255);
  EXPECT_EQ(sprite.SetAlpha(-5), 0);
  EXPECT_FALSE(sprite.Load(file + ".missing"));
  EXPECT_EQ(sprite.GetDestRect().right, 0);
  EXPECT_EQ(Extent(Drawn([&] { sprite.Draw(); })).right, 0) << "a failed sprite draws nothing";

  ASSERT_TRUE(sprite.Load(file));
  EXPECT_EQ(sprite.GetAlpha(), 255);
  sprite.SetPos(30, 40);
  sprite.SetAlpha(128);
  sprite.m_OffsetX = 5;
  sprite.m_OffsetY = -2;
  const auto screen = Drawn([&] { sprite.Draw(); });
  const RECT extent = Extent(screen);
  EXPECT_EQ(extent.left, 35);
  EXPECT_EQ(extent.top, 38);
  EXPECT_EQ(extent.right, 55);
  EXPECT_EQ(extent.bottom, 48);
  EXPECT_EQ(At(screen, 40, 40), 0x808080u);

  sprite.Suspend();
  EXPECT_EQ(Extent(Drawn([&] { sprite.Draw(); })).right, 0);
  sprite.Resume();
  EXPECT_EQ(Extent(Drawn([&] { sprite.Draw(); })).right, 55);
}

}  // namespace
