// The placeholder art writer: list lines it refuses, and pictures read back through the game's image loader
// (rows, the looks of a button sheet, the alpha file beside a picture that is not wholly opaque).
#include "graphics2d/image/image_file.h"
#include "support/temp_folder.h"
#include "tools/placeholder/placeholder.h"
#include "tools/transition-sheet/font.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

namespace {

using VaduZiriZOV4er::Tools::DrawPlaceholder;
using VaduZiriZOV4er::Tools::PlaceholderPicture;
using VaduZiriZOV4er::Tools::WritePlaceholder;
namespace G2D = VaduZiriZOV4er::Base::Graphics::Graphics2D;

TEST(Placeholder, RefusesLinesItCannotDraw) {
  const std::pair<const char*, const char*> cases[] = {
      {"obj\\a.bmp", "a line needs a file and a kind"},
      {"obj\\a.bmp blob w=1", "unknown kind blob"},
      {"obj\\a.bmp fill w=0 h=1 colour=000000", "w= must be a number from 1 to 4096"},
      {"obj\\a.bmp fill w=4 h=4 colour=12345", "colour= must be six hexadecimal digits"},
      {"obj\\a.bmp fill w=4 h=4 colour=000000 alpha=256", "alpha= must be a number from 0 to 255"},
      {"obj\\a.bmp sheet cols=1 rows=1 cw=4 ch=4", "missing colour="},
      {"obj\\a.bmp fill w=4 h=4 colour=000000 junk", "a field is not key=value: junk"},
      {"obj\\a.bmp sheet cols=64 rows=1 cw=100 ch=4 colour=000000", "the sheet is larger than 4096 pixels"},
      {"obj\\a.bmp grid cols=0 rows=1 cw=4 ch=4 colour=000000", "cols= must be a number from 1 to 64"},
      {"obj\\a.bmp grid cols=2 rows=64 cw=4 ch=100 colour=000000", "the grid is larger than 4096 pixels"},
      {"obj\\a.bmp dot w=64 h=64 colour=ffffff", "missing radius="},
      {"obj\\a.bmp streak w=64 h=8 colour=ffffff y=8", "y= must be a number from 0 to 7"},
      {"obj\\a.bmp slash w=40 h=30 colour=ffffff", "dir= must be down, up, right or left"},
      {"obj\\a.bmp slash w=40 h=30 colour=ffffff dir=down ground=red", "ground= must be six hexadecimal digits"},
      {"obj\\a.bmp spark w=0 h=30 colour=ffffff", "w= must be a number from 1 to 4096"},
      {"sc\\a.bmp character w=40 h=80 colour=ffffff hair=000000 skin=f0d0b0 name=2", "name= must be a number from 0 to 1"},
      {"obj\\a.bmp strip cw=4 ch=4", "a strip needs 1 to 64 colours= and at most 4096 pixels"},
      {"obj\\a.bmp strip cw=4 ch=4 colours=ff0000|12", "colours= must be six hexadecimal digits each"},
      {"obj\\a.bmp sheet cols=1 rows=1 cw=40 ch=20 colour=000000 labels=\"OPEN", "a quoted value has no closing quote: labels=OPEN"},
      {"obj\\a.bmp fill w=4 h=4 colour=000000 texts=NOWHERE", "texts= items must be x,y:text or x,y,scale:text: NOWHERE"},
      {"obj\\a.bmp fill w=4 h=4 colour=000000 texts=1,1:A ink=red", "ink= must be six hexadecimal digits"},
      {"obj\\a.bmp fill w=4 h=4 colour=000000 pad=3", "pad= must be left,top with the picture no larger than 4096 pixels"},
      {"obj\\a.bmp fill w=4 h=4 colour=000000 pad=4093,0", "pad= must be left,top with the picture no larger than 4096 pixels"},
      {"obj\\a.bmp fill w=4 h=4 colour=000000 boxes=0,0,2,2:12345", "boxes= items must be x,y,w,h:RRGGBB inside the picture: 0,0,2,2:12345"},
      {"obj\\a.bmp fill w=4 h=4 colour=000000 boxes=2,2,3,1:ffffff", "boxes= items must be x,y,w,h:RRGGBB inside the picture: 2,2,3,1:ffffff"},
      // Words that would lose letters ("PLAY" read as "LAY"): a label wider than its cell even at the font's
      // size, lines taller than the cell, a text running off the picture.
      {"obj\\a.bmp sheet cols=2 rows=1 cw=22 ch=20 colour=000000 labels=OK|PLAY", "\"PLAY\" is not drawn whole: it does not fit its cell or runs off the picture"},
      {"obj\\a.bmp sheet cols=1 rows=1 cw=40 ch=12 colour=000000 labels=\"ON\\nOFF\"", "\"ON\\nOFF\" is not drawn whole: it does not fit its cell or runs off the picture"},
      {"obj\\a.bmp fill w=60 h=20 colour=000000 texts=\"2,2:GO|20,4:PLAY\"", "\"PLAY\" is not drawn whole: it does not fit its cell or runs off the picture"},
      {"obj\\a.bmp fill w=60 h=20 colour=000000 texts=-1,2:A", "\"A\" is not drawn whole: it does not fit its cell or runs off the picture"},
  };
  for (const auto& [line, message] : cases) {
    PlaceholderPicture picture;
    std::string error;
    EXPECT_FALSE(DrawPlaceholder(line, &picture, &error)) << line;
    EXPECT_EQ(error, message) << line;
  }
  // A file outside the output folder is refused when written.
  PlaceholderPicture picture;
  std::string error;
  ASSERT_TRUE(DrawPlaceholder("..\\up.bmp fill w=1 h=1 colour=000000", &picture, &error));
  EXPECT_FALSE(WritePlaceholder(picture, "/tmp", &error));
}

TEST(Placeholder, PicturesLoadAsDrawnWithTheirAlpha) {
  orvane_test::TempFolder folder;
  std::string error;
  PlaceholderPicture sheet, frame;
  ASSERT_TRUE(DrawPlaceholder("obj\\sheet.bmp sheet cols=2 rows=5 cw=40 ch=20 colour=4080c0 labels=AB|", &sheet,
                              &error))
      << error;
  ASSERT_TRUE(DrawPlaceholder("obj/frame.bmp frame w=30 h=10 colour=102030 border=ffffff alpha=128", &frame, &error))
      << error;
  ASSERT_TRUE(WritePlaceholder(sheet, folder.Native(), &error)) << error;
  ASSERT_TRUE(WritePlaceholder(frame, folder.Native(), &error)) << error;
  EXPECT_FALSE(std::filesystem::exists(folder.Native("obj/sheet.alp")));
  EXPECT_TRUE(std::filesystem::exists(folder.Native("obj/frame.alp")));

  G2D::CImageFile image;
  ASSERT_TRUE(image.Load(folder.Path("obj\\sheet.bmp").c_str()));
  SIZE size{};
  image.GetSize(&size);
  EXPECT_EQ(size.cx, 80);
  EXPECT_EQ(size.cy, 100);
  // The picture's (x, y), rows bottom-up in memory as in the file.
  auto rgb = [&](int x, int y) {
    const std::uint8_t* p = image.GetBits() + (size.cy - 1 - y) * image.GetPitch() + x * (image.GetBitCount() / 8);
    return std::uint32_t(p[2]) << 16 | std::uint32_t(p[1]) << 8 | p[0];
  };
  // Inside a cell, away from its label: normal 4080c0, pointed brighter; pushed (the chosen one) lit too, in a
  // two-pixel pale gold rim the other looks lack; disabled darkest.
  EXPECT_EQ(rgb(2, 2), 0x4080C0u);
  EXPECT_GT(rgb(2, 22) & 0xFF, 0xC0u);
  EXPECT_GT(rgb(2, 42) & 0xFF, 0xC0u);
  EXPECT_GT(rgb(2, 62) & 0xFF, rgb(2, 42) & 0xFF);
  for (const int row : {40, 60}) {
    EXPECT_EQ(rgb(0, row + 10), 0xF0D070u) << row;
    EXPECT_EQ(rgb(1, row + 10), 0xF0D070u) << row;
  }
  for (const int row : {0, 20, 80}) EXPECT_NE(rgb(1, row + 10), 0xF0D070u) << row;
  EXPECT_LT(rgb(2, 82) & 0xFF, 0xC0u);
  // The label "AB" of column 0 is drawn in the middle of its cell; column 1 has none.
  int ink0 = 0, ink1 = 0;
  for (int y = 4; y < 16; ++y)
    for (int x = 0; x < 40; ++x) {
      ink0 += rgb(x, y) == 0xE6E6E6u;
      ink1 += rgb(40 + x, y) == 0xE6E6E6u;
    }
  EXPECT_GT(ink0, 20);
  EXPECT_EQ(ink1, 0);

  G2D::CImageFile keyed;
  ASSERT_TRUE(keyed.Load(folder.Path("obj\\frame.bmp").c_str()));
  ASSERT_NE(keyed.GetAlphaBits(), nullptr);
  const std::uint8_t* alpha = keyed.GetAlphaBits();
  EXPECT_EQ(alpha[0], 255);                          // the border
  EXPECT_EQ(alpha[3 * keyed.GetAlphaPitch() + 3], 128);  // inside
}

TEST(Placeholder, GridCellsAreNumberedInAChecker) {
  PlaceholderPicture grid;
  std::string error;
  ASSERT_TRUE(DrawPlaceholder("obj\\g.bmp grid cols=3 rows=2 cw=40 ch=30 colour=6040a0", &grid, &error)) << error;
  ASSERT_EQ(grid.width, 120);
  ASSERT_EQ(grid.height, 60);
  const auto at = [&](int x, int y) { return grid.argb[static_cast<std::size_t>(y * grid.width + x)] & 0xFFFFFFu; };
  // Neighbouring cells in two shades, diagonal ones alike.
  EXPECT_EQ(at(3, 3), 0x6040A0u);
  EXPECT_EQ(at(43, 3), 0x392660u);
  EXPECT_EQ(at(3, 33), 0x392660u);
  EXPECT_EQ(at(43, 33), 0x6040A0u);
  // Each cell carries its own number: the ink of cells 1 to 6 differs from one to the next.
  std::vector<std::string> ink;
  for (int r = 0; r < 2; ++r)
    for (int c = 0; c < 3; ++c) {
      std::string mask;
      for (int y = 0; y < 30; ++y)
        for (int x = 0; x < 40; ++x) mask += at(c * 40 + x, r * 30 + y) == 0xF0F0F0u ? '#' : '.';
      EXPECT_NE(mask.find('#'), std::string::npos);
      ink.push_back(mask);
    }
  for (std::size_t i = 1; i < ink.size(); ++i) EXPECT_NE(ink[i], ink[i - 1]) << i;
}

TEST(Placeholder, AHollowSheetKeepsItsRimAndIsClearInside) {
  PlaceholderPicture sheet;
  std::string error;
  ASSERT_TRUE(DrawPlaceholder("obj\\f.bmp sheet cols=1 rows=5 cw=40 ch=30 colour=c8a040 hollow=5", &sheet, &error))
      << error;
  const auto at = [&](int x, int y) { return sheet.argb[static_cast<std::size_t>(y * sheet.width + x)]; };
  EXPECT_TRUE(sheet.HasAlpha());
  EXPECT_EQ(at(3, 3), 0xFFC8A040u);       // the rim of look 0
  EXPECT_EQ(at(20, 15) >> 24, 0u);        // clear inside
  EXPECT_EQ(at(20, 30 * 4 + 15) >> 24, 0u);
  EXPECT_EQ(at(3, 30 * 4 + 3) >> 24, 0xFFu);  // look 4's rim
  EXPECT_FALSE(DrawPlaceholder("obj\\f.bmp sheet cols=1 rows=1 cw=40 ch=30 colour=c8a040 hollow=x", &sheet, &error));
}

// A place, a character or an event picture carries its file's name in its bottom left corner (light ink on a dark
// box), unless name=0; the rest of the picture is the same either way.
TEST(Placeholder, ScenePicturesCarryTheirNameUnlessToldNot) {
  for (const std::string line : {"bg\\a.bmp place w=200 h=120 sky=5080c0 ground=8a8070",
                                 "sc\\a.bmp character w=200 h=300 colour=c05070 hair=402020 skin=f4d4bc",
                                 "obj\\a.bmp event w=174 h=98 sky=5080c0 ground=607850 colour=c05070 hair=402020 "
                                 "skin=f4d4bc"}) {
    PlaceholderPicture named, bare;
    std::string error;
    ASSERT_TRUE(DrawPlaceholder(line, &named, &error)) << error;
    ASSERT_TRUE(DrawPlaceholder(line + " name=0", &bare, &error)) << error;
    ASSERT_EQ(named.argb.size(), bare.argb.size());
    int ink = 0, differing = 0, outside = 0;
    for (int y = 0; y < named.height; ++y)
      for (int x = 0; x < named.width; ++x) {
        const std::size_t i = static_cast<std::size_t>(y * named.width + x);
        ink += named.argb[i] == 0xFFF0F0F0u;
        EXPECT_NE(bare.argb[i], 0xFFF0F0F0u) << line << " at " << x << ", " << y;
        if (named.argb[i] == bare.argb[i]) continue;
        ++differing;
        outside += x >= named.width / 2 || y < named.height - 20;
      }
    EXPECT_GT(ink, 20) << line;
    EXPECT_GT(differing, ink) << line;
    EXPECT_EQ(outside, 0) << line;
  }
}

TEST(Placeholder, StripFramesHaveTheirColours) {
  PlaceholderPicture strip;
  std::string error;
  ASSERT_TRUE(DrawPlaceholder("a\\s.bmp strip cw=30 ch=20 colours=d02020|2040d0|d0c020", &strip, &error)) << error;
  ASSERT_EQ(strip.width, 90);
  ASSERT_EQ(strip.height, 20);
  const auto at = [&](int x, int y) { return strip.argb[static_cast<std::size_t>(y * strip.width + x)] & 0xFFFFFFu; };
  EXPECT_EQ(at(3, 3), 0xD02020u);
  EXPECT_EQ(at(33, 3), 0x2040D0u);
  EXPECT_EQ(at(63, 3), 0xD0C020u);
}

TEST(Placeholder, SlashesRunTheirWayAndSparksFadeFromTheCentre) {
  // A slash starts on the side it comes from and ends in an arrow head on the opposite side.
  const auto ink = [](const PlaceholderPicture& p, int x, int y) {
    return (p.argb[static_cast<std::size_t>(y * p.width + x)] >> 24) != 0;
  };
  struct Case {
    const char* dir;
    int startX, startY;  // on the stroke at its start
    int clearX, clearY;  // clear: the corner the stroke does not reach
  };
  const Case cases[] = {{"down", 40, 1, 195, 2}, {"up", 40, 148, 195, 147}, {"right", 1, 30, 2, 145}, {"left", 198, 30, 197, 145}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.dir);
    PlaceholderPicture slash;
    std::string error;
    ASSERT_TRUE(DrawPlaceholder(std::string("zan\\s.bmp slash w=200 h=150 colour=e04040 dir=") + c.dir, &slash, &error))
        << error;
    EXPECT_TRUE(slash.HasAlpha()) << "a clear ground";
    EXPECT_TRUE(ink(slash, c.startX, c.startY));
    EXPECT_FALSE(ink(slash, c.clearX, c.clearY));
  }
  PlaceholderPicture ground;
  std::string error;
  ASSERT_TRUE(DrawPlaceholder("zan\\g.bmp slash w=200 h=150 colour=e04040 dir=down ground=401010", &ground, &error));
  EXPECT_FALSE(ground.HasAlpha());
  EXPECT_EQ(ground.argb[2 * 200 + 195], 0xFF401010u);

  PlaceholderPicture spark;
  ASSERT_TRUE(DrawPlaceholder("zanobj\\s.bmp spark w=64 h=64 colour=ffe080", &spark, &error)) << error;
  const auto red = [&](int x, int y) { return (spark.argb[static_cast<std::size_t>(y * 64 + x)] >> 16) & 0xFF; };
  EXPECT_GT(red(32, 32), 200u);
  EXPECT_GT(red(32, 32), red(40, 44));
  EXPECT_EQ(red(0, 0) + red(63, 63), 0u) << "black corners";
  EXPECT_FALSE(spark.HasAlpha());
}

TEST(Placeholder, SoftKindsFadeTheirAlpha) {
  PlaceholderPicture noise, again, dot, streak;
  std::string error;
  ASSERT_TRUE(DrawPlaceholder("sys\\n.bmp noise w=40 h=30 alpha=48 seed=3", &noise, &error)) << error;
  ASSERT_TRUE(DrawPlaceholder("sys\\n.bmp noise w=40 h=30 alpha=48 seed=3", &again, &error)) << error;
  ASSERT_TRUE(DrawPlaceholder("parts\\d.bmp dot w=64 h=64 colour=e0c890 radius=4", &dot, &error)) << error;
  ASSERT_TRUE(DrawPlaceholder("sys\\r.bmp streak w=404 h=20 colour=dce6ff y=3 thickness=4", &streak, &error)) << error;
  const auto alpha = [](const PlaceholderPicture& p, int x, int y) {
    return static_cast<int>(p.argb[static_cast<std::size_t>(y * p.width + x)] >> 24);
  };
  EXPECT_EQ(noise.argb, again.argb) << "the same noise for a seed";
  std::set<std::uint32_t> greys(noise.argb.begin(), noise.argb.end());
  EXPECT_GT(greys.size(), 100u);
  EXPECT_EQ(alpha(noise, 7, 7), 48);
  // The dot: opaque at its centre (32, 32), fading out, clear from the radius on.
  EXPECT_EQ(alpha(dot, 32, 32), 255);
  EXPECT_GT(alpha(dot, 34, 32), 0);
  EXPECT_LT(alpha(dot, 34, 32), 255);
  EXPECT_EQ(alpha(dot, 36, 32), 0);
  EXPECT_EQ(alpha(dot, 0, 0), 0);
  // The streak: clear away from row 3, brighter to the right along it up to its head.
  EXPECT_EQ(alpha(streak, 200, 10), 0);
  EXPECT_LT(alpha(streak, 20, 3), alpha(streak, 200, 3));
  EXPECT_LT(alpha(streak, 200, 3), alpha(streak, 340, 3));
  EXPECT_GT(alpha(streak, 340, 3), alpha(streak, 400, 3));
  EXPECT_TRUE(streak.HasAlpha());
}

// A label may hold blanks (quoted) and several lines ("\n"), and shrinks to the font's own size rather than
// leave its cell; words can be written over any kind, on a box when asked.
TEST(Placeholder, LabelsKeepToTheirCellsAndWordsGoOverAnyKind) {
  const auto inkRows = [](const PlaceholderPicture& p, int x0, int x1, std::uint32_t ink) {
    std::set<int> rows;
    for (int y = 0; y < p.height; ++y)
      for (int x = x0; x < x1; ++x)
        if ((p.argb[static_cast<std::size_t>(y * p.width + x)] & 0xFFFFFFu) == ink) rows.insert(y);
    return rows;
  };
  const auto inkColumns = [](const PlaceholderPicture& p, std::uint32_t ink) {
    int left = p.width, right = -1;
    for (int y = 0; y < p.height; ++y)
      for (int x = 0; x < p.width; ++x)
        if ((p.argb[static_cast<std::size_t>(y * p.width + x)] & 0xFFFFFFu) == ink) {
          left = std::min(left, x);
          right = std::max(right, x);
        }
    return std::pair<int, int>(left, right);
  };
  std::string error;
  PlaceholderPicture two, wide, words;
  ASSERT_TRUE(DrawPlaceholder("obj\\t.bmp sheet cols=1 rows=1 cw=120 ch=60 colour=404040 labels=\"GO ON\\nNOW\"", &two,
                              &error))
      << error;
  // Two lines of twice the font's height, one above the other, both inside the cell.
  const std::set<int> rows = inkRows(two, 0, 120, 0xE6E6E6u);
  ASSERT_FALSE(rows.empty());
  EXPECT_GE(*rows.rbegin() - *rows.begin(), 2 * 14);
  EXPECT_GT(*rows.begin(), 0);
  EXPECT_LT(*rows.rbegin(), 59);
  // Two lines exactly as tall as their cell at twice the size would lie on its rim: they are drawn at the
  // font's size, clear of the rim.
  PlaceholderPicture tight;
  ASSERT_TRUE(DrawPlaceholder("obj\\r.bmp sheet cols=1 rows=1 cw=104 ch=32 colour=404040 labels=\"READ\\nONLY\"",
                              &tight, &error))
      << error;
  const std::set<int> tightRows = inkRows(tight, 0, 104, 0xE6E6E6u);
  ASSERT_FALSE(tightRows.empty());
  EXPECT_EQ(*tightRows.rbegin() - *tightRows.begin() + 1, 2 * 7 + 2);
  EXPECT_GT(*tightRows.begin(), 1);
  EXPECT_LT(*tightRows.rbegin(), 30);
  // "PLAY" does not fit a 40-pixel cell at twice the size: it is drawn at the font's size, whole.
  ASSERT_TRUE(DrawPlaceholder("obj\\p.bmp sheet cols=1 rows=1 cw=40 ch=32 colour=40a060 labels=PLAY", &wide, &error))
      << error;
  const auto [left, right] = inkColumns(wide, 0xE6E6E6u);
  EXPECT_EQ(right - left + 1, 4 * 6 - 1);
  EXPECT_GT(left, 0);
  EXPECT_LT(right, 39);
  // A ticker label comes again every `repeat` pixels, each copy whole inside the cell.
  PlaceholderPicture ticker;
  ASSERT_TRUE(DrawPlaceholder("obj\\k.bmp sheet cols=1 rows=1 cw=300 ch=40 colour=2c4c70 labels=AB repeat=100", &ticker,
                              &error))
      << error;
  std::vector<int> starts;
  for (int x = 0, was = 0; x < 300; ++x) {
    int here = 0;
    for (int y = 0; y < 40; ++y) here |= (ticker.argb[static_cast<std::size_t>(y * 300 + x)] & 0xFFFFFFu) == 0xE6E6E6u;
    if (here && !was && (starts.empty() || x - starts.back() > 30)) starts.push_back(x);
    was = here;
  }
  ASSERT_EQ(starts.size(), 3u);
  EXPECT_EQ(starts[1] - starts[0], 100);
  EXPECT_EQ(starts[2] - starts[1], 100);
  // Words at their corners on a clear picture, each on its box; elsewhere the picture stays clear.
  ASSERT_TRUE(DrawPlaceholder("obj\\w.bmp fill w=200 h=60 colour=000000 alpha=0 texts=\"10,10:SAVE HERE|100,40:X\" "
                              "ink=ffffff textbox=203050",
                              &words, &error))
      << error;
  const auto at = [&](int x, int y) { return words.argb[static_cast<std::size_t>(y * words.width + x)]; };
  EXPECT_EQ(at(9, 10), 0xFF203050u) << "the box around the first text";
  EXPECT_EQ(at(101, 40), 0xFFFFFFFFu) << "the top of the X";
  EXPECT_EQ(at(150, 20) >> 24, 0u);
  EXPECT_EQ(inkColumns(words, 0xFFFFFFu).first, 10);
}

// pad= moves the picture as drawn right and down, clear to its left and above; boxes= fill rectangles of the
// padded picture over the kind (here inside a hollow cell), under the words.
TEST(Placeholder, PaddingMovesThePictureAndBoxesFillOverIt) {
  PlaceholderPicture padded;
  std::string error;
  ASSERT_TRUE(DrawPlaceholder("obj\\c.bmp sheet cols=2 rows=1 cw=40 ch=20 colour=405878 hollow=3 pad=5,30 "
                              "boxes=48,33,34,14:24344c texts=50,36,1:X ink=ffffff",
                              &padded, &error))
      << error;
  ASSERT_EQ(padded.width, 85);
  ASSERT_EQ(padded.height, 50);
  const auto at = [&](int x, int y) { return padded.argb[static_cast<std::size_t>(y * padded.width + x)]; };
  EXPECT_EQ(at(4, 40) >> 24, 0u) << "clear left of the sheet";
  EXPECT_EQ(at(20, 29) >> 24, 0u) << "clear above it";
  EXPECT_EQ(at(6, 31), 0xFF405878u) << "the first cell's rim, moved";
  EXPECT_EQ(at(25, 40) >> 24, 0u) << "its clear inside, moved";
  EXPECT_EQ(at(60, 45), 0xFF24344Cu) << "the box fills the second cell's inside";
  EXPECT_EQ(at(50, 36), 0xFFFFFFFFu) << "the word over the box";
  EXPECT_EQ(at(84, 49), 0xFF739ED8u) << "the second cell's outline, the picture's last pixel";
}

// Labels such as "<", "+", "[]" or "D000_000" draw as themselves: every printable ASCII character has a glyph of
// its own (none the box of a missing one) and the space none.
TEST(Placeholder, EveryPrintableCharacterHasItsOwnGlyph) {
  namespace Font = orvane_tools::sheet;
  const auto glyph = [](char c) {
    Font::Image image(Font::kGlyphWidth, Font::kGlyphHeight, 0);
    Font::DrawText(&image, 0, 0, std::string_view(&c, 1), 0xFFFFFFFFu);
    return image.pixels;
  };
  const std::vector<std::uint32_t> missing = glyph('\x01');
  const std::vector<std::uint32_t> space = glyph(' ');
  EXPECT_EQ(std::count(space.begin(), space.end(), 0u), Font::kGlyphWidth * Font::kGlyphHeight);
  std::set<std::vector<std::uint32_t>> seen;
  for (char c = '!'; c <= '~'; ++c) {
    const std::vector<std::uint32_t> pixels = glyph(c);
    EXPECT_NE(pixels, missing) << c;
    EXPECT_TRUE(seen.insert(pixels).second) << c << " looks like another character";
  }
}

}  // namespace
