// The transition contact sheet, run as a program on the headless device: full capabilities, low capabilities
// (the fallbacks and processor paths) and the 512 texture limit (the copying driver). Each sheet has a row per
// id with three cells; no transition and the flush show three equal frames, every other transition three
// different ones.
#ifdef ORVANE_TRANSITION_SHEET

#include "tools/transition-sheet/png.h"
#include "tools/transition-sheet/sheet.h"

#include "support/run_program.h"
#include "support/temp_folder.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

namespace sheet = orvane_tools::sheet;
using orvane_test::TempFolder;

// Small cells keep the sheet quick to read; the frames are drawn at full size whatever the cell.
constexpr int kCell = 24;

std::vector<std::uint32_t> Cell(const sheet::Image& image, const sheet::SheetLayout& layout, int row, int column) {
  std::vector<std::uint32_t> cell;
  for (int y = 0; y < layout.cellHeight; ++y)
    for (int x = 0; x < layout.cellWidth; ++x)
      cell.push_back(image.At(layout.CellLeft(column) + x, layout.RowTop(row) + y));
  return cell;
}

class TransitionSheet : public ::testing::TestWithParam<std::vector<std::string>> {};

TEST_P(TransitionSheet, HasARowPerIdWithThreeFrames) {
  TempFolder tmp;
  std::vector<std::string> args = {ORVANE_TRANSITION_SHEET, "-o", tmp.Native("sheet.png"), "--cell",
                                   std::to_string(kCell)};
  args.insert(args.end(), GetParam().begin(), GetParam().end());
  const int code = orvane_test::RunProgram(args, tmp.Native("err.txt"));
  std::ifstream err(tmp.Native("err.txt"));
  const std::string errors((std::istreambuf_iterator<char>(err)), std::istreambuf_iterator<char>());
  ASSERT_EQ(code, 0) << errors;
  EXPECT_EQ(errors.find("reported failure"), std::string::npos) << errors;

  sheet::Image image;
  std::string why;
  ASSERT_TRUE(sheet::ReadPng(tmp.Native("sheet.png"), &image, &why)) << why;
  const sheet::SheetLayout layout(kCell);
  ASSERT_EQ(image.width, layout.Width());
  ASSERT_EQ(image.height, layout.Height());

  // No transition shows the new picture at once; the flush the flush colour (white when none is set).
  std::vector<std::uint32_t> screen;
  for (int y = 0; y < sheet::kScreenHeight; ++y)
    for (int x = 0; x < sheet::kScreenWidth; ++x) screen.push_back(sheet::NewPicturePixel(x, y));
  sheet::Image expected(image.width, layout.RowTop(2));
  sheet::PutCell(&expected, screen, layout.CellLeft(0), layout.RowTop(1), layout.cellWidth, layout.cellHeight);
  EXPECT_EQ(Cell(image, layout, 1, 0), Cell(expected, layout, 1, 0));
  EXPECT_EQ(Cell(image, layout, 0, 0), std::vector<std::uint32_t>(std::size_t(layout.cellWidth) * layout.cellHeight,
                                                                   0xFFFFFFFFu));

  for (int row = 0; row < sheet::SheetLayout::kRows; ++row) {
    const int id = sheet::SheetLayout::RowId(row);
    const auto a = Cell(image, layout, row, 0), b = Cell(image, layout, row, 1), c = Cell(image, layout, row, 2);
    if (id == -1 || id == 0) {
      EXPECT_TRUE(a == b && b == c) << "id " << id;
    } else {
      EXPECT_TRUE(a != b && b != c && a != c) << "id " << id;
    }
    // The label is written.
    bool labelled = false;
    for (int x = 0; x < 12 && !labelled; ++x) labelled = image.At(2 + x, layout.RowTop(row) + 5) != image.At(0, 0);
    EXPECT_TRUE(labelled) << "id " << id;
  }

  // The full and the pixel shader 1.1 sheets draw the bitmap fade (2) and the distortions (54, 55) through their
  // own paths (the shaders; the processor mask and the smear), never the plain fade (1) that a device with too
  // little texture memory, or too small textures for the rule, gets.
  if (GetParam().empty() || GetParam()[0] == "--mid-caps")
    for (const int id : {2, 54, 55})
      for (int column = 0; column < 3; ++column) {
        EXPECT_NE(Cell(image, layout, id + 1, column), Cell(image, layout, 2, column)) << "id " << id;
      }
}

INSTANTIATE_TEST_SUITE_P(Caps, TransitionSheet,
                         ::testing::Values(std::vector<std::string>{},
                                           std::vector<std::string>{"--low-caps"},
                                           std::vector<std::string>{"--mid-caps"},
                                           std::vector<std::string>{"--max-texture", "512"}),
                         [](const auto& info) {
                           return std::string(info.index == 0   ? "FullCaps"
                                              : info.index == 1 ? "LowCaps"
                                              : info.index == 2 ? "MidCaps"
                                                                : "TextureLimit512");
                         });

TEST(TransitionSheetProgram, RefusesBadOptions) {
  TempFolder tmp;
  for (const std::vector<std::string>& bad :
       {std::vector<std::string>{"--cell", "4"}, {"--max-texture", "x"}, {"--what"}, {"-o"}, {"--low-caps", "--mid-caps"}}) {
    std::vector<std::string> args = {ORVANE_TRANSITION_SHEET};
    args.insert(args.end(), bad.begin(), bad.end());
    EXPECT_EQ(orvane_test::RunProgram(args, tmp.Native("err.txt")), 2) << bad[0];
  }
}

TEST(SheetPng, WritesAndReadsBackAndRefusesDamage) {
  TempFolder tmp;
  sheet::Image image(7, 3);
  for (int y = 0; y < 3; ++y)
    for (int x = 0; x < 7; ++x) image.At(x, y) = 0xFF000000u | std::uint32_t(x * 37) << 16 | std::uint32_t(y * 90) << 8 | 5;
  std::string why;
  ASSERT_TRUE(sheet::WritePng(tmp.Native("a.png"), image, &why)) << why;
  sheet::Image back;
  ASSERT_TRUE(sheet::ReadPng(tmp.Native("a.png"), &back, &why)) << why;
  EXPECT_EQ(back.width, 7);
  EXPECT_EQ(back.height, 3);
  EXPECT_EQ(back.pixels, image.pixels);

  // One changed byte in the picture data fails its checksum; a cut file fails too.
  std::string bytes = tmp.ReadNative("a.png");
  std::string flipped = bytes;
  flipped[bytes.size() - 20] ^= 1;
  tmp.WriteNative("b.png", flipped);
  EXPECT_FALSE(sheet::ReadPng(tmp.Native("b.png"), &back, &why));
  tmp.WriteNative("c.png", bytes.substr(0, bytes.size() / 2));
  EXPECT_FALSE(sheet::ReadPng(tmp.Native("c.png"), &back, &why));
}

}  // namespace

#endif  // ORVANE_TRANSITION_SHEET
