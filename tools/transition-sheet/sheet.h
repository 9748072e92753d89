// The transition contact sheet: every transition of the script's table, made through the transition factory
// and run through the transition driver on the headless software device at 800 x 600, three frames of each
// scaled down into one picture, a row per id labelled with the id and the class.
//
// The old picture is a warm gradient with a grid and diagonal bars, the new one a cool pattern of rings. Rows:
// the ids -1 to 55 at progress 256, 512 and 768, then id 56 (the flush fade) at its fade progress 85, 170 and
// 255. Options force low capabilities (no pixel shaders, two texture stages, 40 MiB of texture memory: the
// fallbacks and the processor paths), pixel shader 1.1 with 64 MiB (the bitmap fade's mask and the
// distortions' smear, which need the memory a device without shaders never reports) and a texture size limit
// (512 makes the driver copy the back buffer into tiled textures).
#pragma once

#include "tools/transition-sheet/png.h"

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace orvane_tools::sheet {

constexpr int kScreenWidth = 800, kScreenHeight = 600;

struct SheetOptions {
  std::string output = "transition-sheet.png";
  bool lowCaps = false;
  bool midCaps = false;  // pixel shader 1.1 and 64 MiB: the bitmap fade's mask and the distortions' smear
  std::uint32_t maxTexture = 0;  // the device's texture size limit; 0 keeps the device's own
  int cellWidth = 160;           // the cell height follows the screen's 4:3
  int onlyId = kAllIds;          // a sheet of one id's row alone, to look at it closely
  static constexpr int kAllIds = -1000;
};

// Where things lie on the sheet.
struct SheetLayout {
  static constexpr int kRows = 58;  // ids -1..56, on a whole sheet
  static constexpr int kColumns = 3;
  static constexpr int kGap = 2;
  static constexpr int kLabelWidth = 30 * 6 + 4;  // "31 CTrans3DTriangleBreakFade1" and a margin
  static constexpr int kHeaderHeight = 22;
  static constexpr int kMinRowHeight = 20;

  // A sheet of `rows` rows (the whole table, or the one row of --only).
  explicit SheetLayout(int cellWidth, int rows = kRows);

  // The id of a row and the progress of one of its cells.
  static int RowId(int row) { return row < kRows - 1 ? row - 1 : 56; }
  static int Progress(int row, int column);

  int Width() const { return kLabelWidth + kColumns * (cellWidth + kGap); }
  int Height() const { return kHeaderHeight + rows * rowHeight; }
  int RowTop(int row) const { return kHeaderHeight + row * rowHeight; }
  int CellLeft(int column) const { return kLabelWidth + column * (cellWidth + kGap); }

  int cellWidth;
  int cellHeight;
  int rowHeight;
  int rows;
};

// The two pictures of the sheet, 0xAARRGGBB at a pixel of the 800 x 600 screen.
std::uint32_t OldPicturePixel(int x, int y);
std::uint32_t NewPicturePixel(int x, int y);

// The 800 x 600 screen (0xAARRGGBB rows) averaged down into the cellW x cellH cell at (left, top) of the sheet.
void PutCell(Image* sheet, const std::vector<std::uint32_t>& screen, int left, int top, int cellW, int cellH);

// Makes the sheet and writes it to options.output. False (with the reason in error) when the device, a
// picture, a transition or the file cannot be made; rows whose frames failed are still drawn.
bool MakeSheet(const SheetOptions& options, std::string* error);

}  // namespace orvane_tools::sheet
