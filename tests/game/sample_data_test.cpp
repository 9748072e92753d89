// The sample data the build lays beside the game: every picture the story's scenes load exists with a size its
// cell grid divides (hit rectangles follow the cell size), every scenario file the story names loads as a
// compiled script, and days 1 to 3 are written with their pictures and characters in place.
#include "graphics2d/image/image_file.h"
#include "talk/script/script_command.h"

#include "support/file_bytes.h"
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <ostream>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

namespace {

namespace fs = std::filesystem;
namespace G2D = VaduZiriZOV4er::Base::Graphics::Graphics2D;

const fs::path kGameFolder = fs::path(ORVANE_GAME_PROGRAM).parent_path();

// A name of the system's form ("\" separators) as a path below the game folder.
fs::path InGame(std::string name) {
  for (char& c : name) c = c == '\\' ? '/' : c;
  return kGameFolder / name;
}

struct Grid {
  std::string file;
  int cols = 1;
  int rows = 1;
};

std::vector<Grid> StoryPictures() {
  std::vector<Grid> grids = {
      {"obj\\k001_000.bmp"}, {"obj\\k001_001.bmp", 10, 1}, {"obj\\loading.bmp", 10, 1},
      {"obj\\notfind.bmp", 64, 3}, {"obj\\a003_000.bmp"}, {"obj\\a003_001.bmp", 8, 1},
      {"obj\\a003_002.bmp"}, {"obj\\a003_003.bmp", 1, 5}, {"obj\\a003_004.bmp", 10, 1},
      {"obj\\a003_005.bmp"}, {"obj\\a003_006.bmp", 1, 5}, {"obj\\l000_000.bmp"}, {"obj\\l002_000.bmp"},
      {"obj\\e001_001.bmp", 1, 5}, {"obj\\e001_002.bmp"}, {"obj\\e003_000.bmp", 9, 1},
      {"obj\\j002_002.bmp"}, {"obj\\j002_003.bmp", 2, 5}, {"obj\\j002_005.bmp"}, {"obj\\j002_006.bmp"},
      {"obj\\e002_001.bmp", 10, 1}, {"obj\\a002_001.bmp"}, {"obj\\a002_002.bmp"},
      {"obj\\e004_000.bmp"}, {"obj\\m000_000.bmp"}, {"obj\\m000_001.bmp"}, {"obj\\m000_002.bmp"},
      {"obj\\m000_003.bmp", 8, 5}, {"obj\\m000_004.bmp", 1, 5}, {"obj\\o000_000.bmp"},
      {"obj\\m006_000.bmp", 9, 1}, {"obj\\m001_000.bmp", 3, 1}, {"obj\\m002_000.bmp", 10, 1},
      {"obj\\m002_001.bmp"}, {"obj\\m002_002.bmp", 10, 1}, {"obj\\m002_003.bmp"}, {"obj\\e005_000.bmp"},
      {"obj\\e005_001.bmp", 10, 1}, {"obj\\m007_000.bmp"}, {"obj\\m007_001.bmp", 2, 1},
      {"obj\\k002_000.bmp", 2, 5}, {"obj\\m003_000.bmp"}, {"obj\\m003_001.bmp"},
  };
  char name[64];
  for (int i = 0; i < 50; ++i) {
    std::snprintf(name, sizeof name, "obj\\l001_%03d.bmp", i);
    grids.push_back({name, 1, 5});
  }
  for (int i = 0; i <= 9; ++i) {
    std::snprintf(name, sizeof name, "obj\\m004_%03d.bmp", i);
    grids.push_back({name});
  }
  for (int i = 0; i <= 25; ++i) {
    std::snprintf(name, sizeof name, "obj\\m005_%03d.bmp", i);
    grids.push_back({name});
  }
  for (int place : {2, 3, 6, 12}) {
    std::snprintf(name, sizeof name, "obj\\bg_%03d_000_000_000_000_000_eve.bmp", place);
    grids.push_back({name});
  }
  for (const char* standing : {"sc_000_001_000_000_000", "sc_002_000_000_000_000", "sc_001_000_000_000_000",
                               "sc_003_000_000_000_000", "sc_004_000_000_000_000", "sc_006_000_000_000_000",
                               "sc_008_000_000_000_000", "sc_009_000_000_000_000"}) {
    grids.push_back({std::string("sc\\") + standing + ".bmp"});
    grids.push_back({std::string("obj\\") + standing + "_kage02.bmp"});
  }
  return grids;
}

// The thumbnails the event list names ("obj\small\cg\" + its second field).
std::vector<Grid> EventThumbnails() {
  std::vector<Grid> grids;
  std::ifstream list(kGameFolder / "cfg" / "event_list.ini");
  for (std::string line; std::getline(list, line);) {
    if (line.empty() || line[0] == '#' || line.rfind("//", 0) == 0) continue;
    const std::size_t a = line.find('\t'), b = line.find('\t', a + 1);
    if (a == std::string::npos || b == std::string::npos) continue;
    grids.push_back({"obj\\small\\cg\\" + line.substr(a + 1, b - a - 1)});
  }
  return grids;
}

TEST(SampleData, EveryStoryPictureHasItsCellGrid) {
  std::vector<Grid> grids = StoryPictures();
  const std::vector<Grid> thumbnails = EventThumbnails();
  EXPECT_GE(thumbnails.size(), 18u);
  grids.insert(grids.end(), thumbnails.begin(), thumbnails.end());
  for (const Grid& grid : grids) {
    G2D::CImageFile image;
    ASSERT_TRUE(image.Load(InGame(grid.file).c_str())) << grid.file;
    SIZE size{};
    image.GetSize(&size);
    EXPECT_TRUE(size.cx > 0 && size.cx % grid.cols == 0 && size.cy > 0 && size.cy % grid.rows == 0)
        << grid.file << " is " << size.cx << " x " << size.cy << ", its grid " << grid.cols << " x " << grid.rows;
  }
}

// The story walker's output for the arguments, one line a string.
std::vector<std::string> StoryWalk(const std::string& arguments) {
  std::vector<std::string> lines;
  FILE* walker = popen((std::string("\"") + ORVANE_STORY_WALK_TOOL + "\" " + arguments).c_str(), "r");
  if (walker == nullptr) return lines;
  std::string text;
  char buffer[4096];
  for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, walker)) > 0;) text.append(buffer, n);
  if (pclose(walker) != 0) return {};
  for (std::size_t at = 0, end; (end = text.find('\n', at)) != std::string::npos; at = end + 1)
    lines.push_back(text.substr(at, end - at));
  return lines;
}

// The records of a compiled scenario beside the game; empty when it does not load.
std::vector<VaduZiriZOV4er::GameLibrary::SCRIPT_COMMAND> Records(const std::string& name, std::string* error) {
  const std::string bytes = orvane_test::ReadFileBytes(InGame(name));
  const std::vector<std::uint8_t> image(bytes.begin(), bytes.end());
  std::vector<VaduZiriZOV4er::GameLibrary::SCRIPT_COMMAND> records;
  if (image.empty()) {
    *error = "cannot be read";
    return records;
  }
  if (!VaduZiriZOV4er::GameLibrary::ParseScriptImage(image.data(), image.size(), &records, error)) records.clear();
  return records;
}

TEST(SampleData, EveryScenarioTheStoryNamesLoads) {
  const std::vector<std::string> names = StoryWalk("--list-files");
  ASSERT_FALSE(names.empty());
  std::size_t count = 0;
  for (const std::string& name : names) {
    std::string error;
    const auto records = Records(name, &error);
    EXPECT_GT(records.size(), 1u) << name << ": " << error;
    ++count;
  }
  // The story names some 900 files: the first day's and the add-ons' alike.
  EXPECT_GT(count, 600u);
}

// Days 1 to 3 on every way through them (each option of both choices, both places of the action map): every
// file the story plays is written (no stand-in, whose one message is its own name), its pictures are beside the
// game with their small copies, and the standing places hold what a scene would show: at every committed picture
// no character stands twice and at most three stand.
TEST(SampleData, DaysOneToThreeAreWrittenAndTheirCharactersComeAndGo) {
  using VaduZiriZOV4er::GameLibrary::SCRIPT_COMMAND;
  constexpr int kUpdateCg = 9, kShowMsg = 5, kLoadBg = 10, kLoadCg = 11, kLoadSc = 13, kDeleteSc = 14, kDeleteScAll = 21, kDeleteCgAll = 22;
  int files = 0;
  for (const char* answers : {"0", "1", "2,0", "2,1,5", "2,1,6"}) {
    SCOPED_TRACE(answers);
    std::map<int, std::string> staged, shown;  // place -> standing picture
    for (const std::string& line : StoryWalk(std::string("--walk list:") + answers + " --until 4000")) {
      std::istringstream fields(line);
      std::string step, kind, name;
      if (!(fields >> step >> kind >> name) || kind.rfind("play", 0) != 0) continue;
      std::string error;
      const std::vector<SCRIPT_COMMAND> records = Records(name, &error);
      ASSERT_FALSE(records.empty()) << name << ": " << error;
      ++files;
      for (const SCRIPT_COMMAND& r : records) {
        if (r.code == kShowMsg) {
          EXPECT_NE(r.str[1], name) << name << " is a stand-in";
        }
        // Each picture and the small copy a save's thumbnail draws in its place.
        if (r.code == kLoadBg || r.code == kLoadCg || r.code == kLoadSc) {
          for (const std::string& picture : {r.str[0], "obj\\small\\" + r.str[0]})
            EXPECT_TRUE(fs::exists(InGame(picture))) << picture << " of " << name;
        }
        if (r.code == kLoadSc) staged[r.param[0]] = r.str[0];
        if (r.code == kDeleteSc) staged.erase(r.param[0]);
        if (r.code == kDeleteScAll || r.code == kDeleteCgAll) staged.clear();
        if (r.code != kUpdateCg) continue;
        shown = staged;
        // A character's pictures are "st\<name>_<mood>.bmp": one of them at a time.
        std::map<std::string, int> characters;
        for (const auto& [place, picture] : shown) ++characters[picture.substr(0, picture.rfind('_'))];
        EXPECT_LE(shown.size(), 3u) << name << " (record " << r.line << ")";
        for (const auto& [who, count] : characters) EXPECT_EQ(count, 1) << who << " in " << name;
      }
    }
  }
  // Days 1 and 2 play 28 files, day 3 at least 15 on each way.
  EXPECT_GE(files, 5 * 28 + 5 * 15);
}

// A picture's size beside the game (0 x 0 when it does not load).
SIZE PictureSize(const std::string& file) {
  G2D::CImageFile image;
  SIZE size{};
  if (image.Load(InGame(file).c_str())) image.GetSize(&size);
  return size;
}

struct Box {
  int left, top, right, bottom;
  bool Overlaps(const Box& o) const { return left < o.right && o.left < right && top < o.bottom && o.top < bottom; }
  bool Holds(const Box& o) const { return left <= o.left && top <= o.top && o.right <= right && o.bottom <= bottom; }
};
std::ostream& operator<<(std::ostream& out, const Box& b) {
  return out << "(" << b.left << ", " << b.top << ")-(" << b.right << ", " << b.bottom << ")";
}
// The picture (or its cell of a sheet of cols x rows) placed with its top-left corner at (x, y).
Box Placed(const std::string& file, int x, int y, int cols = 1, int rows = 1) {
  const SIZE size = PictureSize(file);
  return {x, y, x + static_cast<int>(size.cx) / cols, y + static_cast<int>(size.cy) / rows};
}

// The colour (RRGGBB) of the pixel (x, y from the top) of a loaded picture of 24 or 32 bits.
std::uint32_t RgbAt(G2D::CImageFile& image, SIZE size, int x, int y) {
  const int step = image.GetBitCount() / 8;
  if (step < 3) return 0xFFFFFFFFu;
  const std::uint8_t* p = image.GetBits() + static_cast<std::ptrdiff_t>(size.cy - 1 - y) * image.GetPitch() + x * step;
  return std::uint32_t(p[2]) << 16 | std::uint32_t(p[1]) << 8 | p[0];
}

// Whether the pixel (x, y from the top) of a loaded picture is the placeholder's ink (f0f0f0).
bool InkAt(G2D::CImageFile& image, SIZE size, int x, int y) { return RgbAt(image, size, x, y) == 0xF0F0F0u; }

// The sample's pictures in the places the screens draw them (1280-wide layout): what a player reads or clicks
// is not covered and each button stays inside its window.
TEST(SampleData, TheScreensLayOutTheirPicturesClearOfOneAnother) {
  // The menu screens' title strip (a sixth of the sheet at the top-left corner) and the first page button.
  EXPECT_FALSE(Placed("obj\\e000_002.bmp", 0, 0, 6).Overlaps(Placed("obj\\e000_004.bmp", 290, 32, 10, 5)));
  // The choice's window holds its three options (the confirmation window its two buttons, the first two places).
  const Box window = Placed("obj\\a003_000.bmp", 361, 185);
  for (int i = 0; i < 3; ++i) {
    const Box option = Placed("obj\\l001_002.bmp", 374, 276 + 53 * i, 1, 5);
    EXPECT_TRUE(window.Holds(option)) << "option " << i << " " << option << " outside " << window;
  }
  // The action map's time bar and corner picture leave the menu bar's last item (drawn before them) clear.
  const Box lastItem = Placed("obj\\e001_001.bmp", 1163, 646, 1, 5);
  EXPECT_FALSE(Placed("obj\\m005_000.bmp", 18, 651).Overlaps(lastItem));
  const SIZE corner = PictureSize("obj\\e004_000.bmp");
  EXPECT_FALSE((Box{1280 - static_cast<int>(corner.cx), 720 - static_cast<int>(corner.cy), 1280, 720}.Overlaps(lastItem)));
  // The map's question, written on its panel (at 141, 64), ends left of every place's standing picture and its
  // shadow (at 692, -41 and 672, -61) in the rows it is written on.
  {
    const auto alphaOf = [](const std::string& picture) {
      std::string name = picture;
      name.replace(name.size() - 3, 3, "alp");
      return orvane_test::ReadFileBytes(InGame(name));
    };
    const SIZE panelSize = PictureSize("obj\\m000_002.bmp");
    G2D::CImageFile panel;
    ASSERT_TRUE(panel.Load(InGame("obj\\m000_002.bmp").c_str()));
    int questionRight = 0;
    for (int y = 16; y < 30; ++y)
      for (int x = 0; x < panelSize.cx; ++x)
        if (InkAt(panel, panelSize, x, y)) questionRight = std::max(questionRight, 141 + x);
    ASSERT_GT(questionRight, 0) << "no question on the map's panel";
    for (const char* sprite : {"000_001", "002_000", "001_000", "003_000", "004_000", "006_000", "008_000", "009_000"}) {
      const std::string name = std::string("sc_") + sprite + "_000_000_000";
      int checked = 0;
      for (const auto& [file, px, py] : {std::tuple{"sc\\" + name + ".bmp", 692, -41},
                                         std::tuple{"obj\\" + name + "_kage02.bmp", 672, -61}}) {
        const SIZE size = PictureSize(file);
        const std::string alpha = alphaOf(file);
        if (size.cx == 0 || alpha.size() != static_cast<std::size_t>(size.cx * size.cy)) continue;
        ++checked;
        for (int y = 64 + 16 - py; y < 64 + 30 - py && y < size.cy; ++y)
          for (int x = 0; x < size.cx; ++x)
            if (alpha[static_cast<std::size_t>(y * size.cx + x)] != 0) {
              EXPECT_LT(questionRight, px + x) << file;
              break;
            }
      }
      EXPECT_GT(checked, 0) << name;
    }
  }
  // The sound page's panel holds its lowest row of voice buttons; the display page's size preview ends above the
  // opacity slider's read-out.
  const Box panel = Placed("obj\\j005_000.bmp", 156, 126);
  EXPECT_TRUE(panel.Holds(Placed("obj\\j005_003.bmp", 868, 618, 14, 5))) << panel;
  EXPECT_LE(Placed("obj\\j002_005.bmp", 850, 150).bottom, 390);
  // A settings page's help caption is drawn at (84, y) of its row; whatever it shows lies below every row (the
  // sound page's last ends at 646).
  struct Help {
    const char* sheet;
    std::vector<int> ys;
  };
  const Help helps[] = {{"obj\\j002_004.bmp", {113, 149, 185, 257, 297, 340, 420, 456}},
                        {"obj\\j003_001.bmp", {113, 208, 303}},
                        {"obj\\j004_002.bmp", {113, 149, 221, 257}},
                        {"obj\\j005_004.bmp", {95, 159, 223, 288, 353, 415, 494, 531}}};
  for (const Help& help : helps) {
    const SIZE size = PictureSize(help.sheet);
    std::string name = help.sheet;
    name.replace(name.size() - 3, 3, "alp");
    const std::string alpha = orvane_test::ReadFileBytes(InGame(name));
    ASSERT_EQ(alpha.size(), static_cast<std::size_t>(size.cx * size.cy)) << help.sheet << " has no clear part";
    const int cw = static_cast<int>(size.cx) / static_cast<int>(help.ys.size());
    int highest = 720, inked = 0;
    for (int y = 0; y < size.cy; ++y)
      for (int x = 0; x < size.cx; ++x)
        if (alpha[static_cast<std::size_t>(y * size.cx + x)] != 0) {
          highest = std::min(highest, help.ys[static_cast<std::size_t>(x / cw)] + y);
          ++inked;
        }
    EXPECT_GT(inked, 0) << help.sheet;
    EXPECT_GE(highest, 646) << help.sheet;
  }
  // The music room's player buttons (a cell of the 7-column sheet each, 48 apart from 758, 671) stand apart, and
  // the ring turning behind each (a cell of its own sheet, placed and turned with the button) stays clear of the
  // buttons beside it at every angle: half its diagonal and half a button fit in the pitch.
  {
    const Box first = Placed("obj\\i001_000.bmp", 758, 671, 7, 5), second = Placed("obj\\i001_000.bmp", 806, 671, 7, 5);
    EXPECT_FALSE(first.Overlaps(second)) << first << " and " << second;
    const Box ring = Placed("obj\\i001_001.bmp", 758, 671, 1, 5);
    const int cw = first.right - first.left, rw = ring.right - ring.left, rh = ring.bottom - ring.top;
    EXPECT_EQ(rw, cw);
    EXPECT_EQ(rh, first.bottom - first.top);
    EXPECT_LE(std::sqrt(static_cast<double>(rw * rw + rh * rh)) / 2 + cw / 2.0, 48.0) << "ring " << rw << " x " << rh;
  }
  // The menu screens' standing characters (the action map's, the trial selection's, the route guide's), the title's
  // and the save screen's backdrops and the route guide's picture carry no file name in their bottom rows: on the
  // map it stood under the time bar, on the trial selection beside the cast labels, as a stray word.
  for (const char* sprite : {"obj\\d000_000.bmp", "obj\\e000_000.bmp", "obj\\n012_000.bmp",
                             "sc\\sc_001_000_000_000_000.bmp", "sc\\sc_003_000_000_000_000.bmp",
                             "sc\\sc_004_000_000_000_000.bmp", "sc\\sc_005_000_000_000_000.bmp",
                             "sc\\sc_006_000_000_000_000.bmp", "sc\\sc_007_000_000_000_000.bmp",
                             "sc\\sc_008_000_000_000_000.bmp", "sc\\sc_009_000_000_000_000.bmp",
                             "sc\\sc_011_000_000_000_000.bmp", "sc\\sc_012_000_000_000_000.bmp",
                             "sc\\sc_014_000_000_000_000.bmp"}) {
    G2D::CImageFile image;
    ASSERT_TRUE(image.Load(InGame(sprite).c_str())) << sprite;
    SIZE size{};
    image.GetSize(&size);
    int ink = 0;
    for (int y = std::max(0, static_cast<int>(size.cy) - 24); y < size.cy; ++y)
      for (int x = 0; x < size.cx; ++x) ink += InkAt(image, size, x, y);
    EXPECT_EQ(ink, 0) << sprite;
  }
  // The gallery's thumbnails fit inside its frames' 5-pixel rim (190 x 116).
  std::ifstream table(kGameFolder / "cfg" / "cg_view.ini");
  int thumbnails = 0;
  for (std::string line; std::getline(table, line);) {
    if (line.rfind("#p,", 0) != 0) continue;
    const std::size_t a = line.find(',', 3), b = line.find(',', a + 1);
    const SIZE size = PictureSize(line.substr(a + 1, b - a - 1));
    EXPECT_TRUE(size.cx > 0 && size.cx <= 180 && size.cy > 0 && size.cy <= 106) << line;
    ++thumbnails;
  }
  EXPECT_GT(thumbnails, 10);
}

// The alpha of a picture beside the game (its ".alp" file, a byte a pixel, top row first); all 255 when the
// picture has none (wholly opaque).
std::string AlphaOf(const std::string& picture, SIZE size) {
  std::string name = picture;
  name.replace(name.size() - 3, 3, "alp");
  const std::string alpha = orvane_test::ReadFileBytes(InGame(name));
  return alpha.empty() ? std::string(static_cast<std::size_t>(size.cx * size.cy), '\xff') : alpha;
}

// The pictures of the menu screens where the screens fix only their places: the menu bar's hover caption stands
// beside the item it names, the action map's panel keeps clear of the candidate buttons, its unseen tiles hide
// what stands behind the grid and its tiles and thumbnails fit the grid's window, the settings pages' option
// labels stay inside their buttons' rims and every slider runs along a track (1280-wide layout).
TEST(SampleData, MenuScreenPicturesReadRightWhereTheScreensPutThem) {
  // Caption i, placed at (1024, 8 + 70 i) (the ninth at 598), shows only beside item i (at 56 + 70 i, 646).
  {
    const SIZE size = PictureSize("obj\\e003_000.bmp");
    const std::string alpha = AlphaOf("obj\\e003_000.bmp", size);
    ASSERT_EQ(alpha.size(), static_cast<std::size_t>(size.cx * size.cy));
    int top = size.cy, bottom = -1;
    for (int y = 0; y < size.cy; ++y)
      for (int x = 0; x < size.cx; ++x)
        if (alpha[static_cast<std::size_t>(y * size.cx + x)] != 0) {
          top = std::min(top, y);
          bottom = std::max(bottom, y);
        }
    ASSERT_LE(top, bottom);
    const int itemHeight = static_cast<int>(PictureSize("obj\\e001_001.bmp").cy) / 5;
    for (int i = 0; i < 9; ++i) {
      const int caption = i < 8 ? 8 + 70 * i : 598, item = i < 8 ? 56 + 70 * i : 646;
      EXPECT_GE(caption + top, item) << "caption " << i;
      EXPECT_LT(caption + bottom, item + itemHeight) << "caption " << i;
    }
  }
  // The map's panel (at 141, 64) shows nothing under a candidate button and lies under the event grid's corners.
  {
    const SIZE size = PictureSize("obj\\m000_002.bmp");
    const std::string alpha = AlphaOf("obj\\m000_002.bmp", size);
    ASSERT_EQ(alpha.size(), static_cast<std::size_t>(size.cx * size.cy));
    const auto shown = [&](int x, int y) {
      x -= 141, y -= 64;
      return x >= 0 && y >= 0 && x < size.cx && y < size.cy && alpha[static_cast<std::size_t>(y * size.cx + x)] != 0;
    };
    const int xs[] = {497, 420, 346, 276, 211, 151, 96, 47, 12}, ys[] = {11, 46, 88, 136, 190, 249, 314, 383, 464};
    for (int i = 0; i < 9; ++i) {
      const Box button = i < 8 ? Placed("obj\\m000_003.bmp", xs[i], ys[i], 8, 5)
                               : Placed("obj\\m000_004.bmp", xs[i], ys[i], 1, 5);
      int under = 0;
      for (int y = button.top; y < button.bottom; ++y)
        for (int x = button.left; x < button.right; ++x) under += shown(x, y);
      EXPECT_EQ(under, 0) << "candidate " << i << " " << button;
    }
    EXPECT_TRUE(shown(290, 293) && shown(849, 509));
  }
  // The unseen tile (cell 1 of 3) is opaque all over.
  {
    const SIZE size = PictureSize("obj\\m001_000.bmp");
    const std::string alpha = AlphaOf("obj\\m001_000.bmp", size);
    ASSERT_EQ(alpha.size(), static_cast<std::size_t>(size.cx * size.cy));
    const int cw = static_cast<int>(size.cx) / 3;
    int clear = 0;
    for (int y = 0; y < size.cy; ++y)
      for (int x = cw; x < 2 * cw; ++x) clear += alpha[static_cast<std::size_t>(y * size.cx + x)] != '\xff';
    EXPECT_EQ(clear, 0);
  }
  // The grid's window, (290, 293)-(850, 510), holds its two rows of three tiles whole (origins 296 + 189 c,
  // 296 + 114 r), each with its thumbnail (at the origin plus (1, 1)) and its number (label and two digits at the
  // origin plus (98, 80), (144, 80), (155, 80)) inside the tile; the seen count above the grid (digits at y 279)
  // ends above the first row, which is drawn after it.
  {
    for (const char* digits : {"obj\\m002_000.bmp", "obj\\m002_002.bmp"})
      EXPECT_LE(Placed(digits, 782, 279, 10).bottom, 296) << digits;
    EXPECT_LE(Placed("obj\\m002_001.bmp", 804, 279).bottom, 296);
    const Box window{290, 293, 850, 510};
    const std::vector<Grid> thumbnails = EventThumbnails();
    ASSERT_FALSE(thumbnails.empty());
    for (int c = 0; c < 3; ++c)
      for (int r = 0; r < 2; ++r) {
        const Box tile = Placed("obj\\m001_000.bmp", 296 + 189 * c, 296 + 114 * r, 3);
        EXPECT_TRUE(window.Holds(tile)) << "tile " << tile;
        for (const Box& number : {Placed("obj\\m002_003.bmp", tile.left + 98, tile.top + 80),
                                  Placed("obj\\m002_000.bmp", tile.left + 144, tile.top + 80, 10),
                                  Placed("obj\\m002_000.bmp", tile.left + 155, tile.top + 80, 10)})
          EXPECT_TRUE(tile.Holds(number)) << "number " << number << " in tile " << tile;
        for (const Grid& thumbnail : thumbnails) {
          const Box picture = Placed(thumbnail.file, tile.left + 1, tile.top + 1);
          EXPECT_TRUE(tile.Holds(picture) && picture.right > picture.left) << thumbnail.file << " " << picture;
        }
      }
  }
  // No label ink (e6e6e6 in the normal look, the sheet's first row) on a cell's outer pixels.
  for (const auto& [sheet, cols] : {std::pair{"obj\\j002_001.bmp", 12}, std::pair{"obj\\j004_001.bmp", 11},
                                    std::pair{"obj\\j005_003.bmp", 14}}) {
    G2D::CImageFile image;
    ASSERT_TRUE(image.Load(InGame(sheet).c_str())) << sheet;
    SIZE size{};
    image.GetSize(&size);
    const int cw = static_cast<int>(size.cx) / cols, ch = static_cast<int>(size.cy) / 5;
    for (int c = 0; c < cols; ++c)
      for (int i = 0; i < cw; ++i)
        for (int j = 0; j < ch; ++j)
          if (i == 0 || j == 0 || i == cw - 1 || j == ch - 1)
            EXPECT_NE(RgbAt(image, size, c * cw + i, j), 0xE6E6E6u) << sheet << " cell " << c;
  }
  // A slider's knob runs from its left x to its right x plus the knob's width at its knob y: the panel (at 156,
  // 126) has a track there, unlike its plain inside at x 10 of the same row.
  {
    struct Slider {
      const char* panel;
      int knobY, left, right;
    };
    const Slider sliders[] = {{"obj\\j002_000.bmp", 425, 263, 863},   {"obj\\j003_000.bmp", 205, 263, 863},
                              {"obj\\j003_000.bmp", 300, 263, 863},   {"obj\\j003_000.bmp", 395, 263, 863},
                              {"obj\\j005_000.bmp", 177, 293, 893},   {"obj\\j005_000.bmp", 240, 293, 893},
                              {"obj\\j005_000.bmp", 303, 293, 893},   {"obj\\j005_000.bmp", 366, 293, 893},
                              {"obj\\j005_000.bmp", 429, 293, 893},   {"obj\\j005_000.bmp", 492, 293, 893}};
    const SIZE knob = PictureSize("obj\\j002_002.bmp");
    for (const Slider& slider : sliders) {
      G2D::CImageFile image;
      ASSERT_TRUE(image.Load(InGame(slider.panel).c_str())) << slider.panel;
      SIZE size{};
      image.GetSize(&size);
      const int y = slider.knobY + static_cast<int>(knob.cy) / 2 - 126;
      int plain = 0;
      for (int x = slider.left - 156; x < slider.right + knob.cx - 156; ++x)
        plain += RgbAt(image, size, x, y) == RgbAt(image, size, 10, y);
      EXPECT_EQ(plain, 0) << slider.panel << " at knob y " << slider.knobY;
    }
  }
}

// The shell's three system sounds are Ogg files beside the game.
TEST(SampleData, TheSystemSoundsAreOggFiles) {
  for (const char* sound : {"sys\\button00.ogg", "sys\\002.ogg", "sys\\button01.ogg"}) {
    std::ifstream in(InGame(sound), std::ios::binary);
    char magic[4] = {};
    EXPECT_TRUE(in.read(magic, 4) && std::string(magic, 4) == "OggS") << sound;
  }
}

// The sample's message layout at the 4:3 window types (the alternative layout): the wide picture keeps the top
// 1280 x 720 of the 1280 x 960 layout, and the window, moved down by "MsgWinSquareMovement", lies wholly on the
// panel below it, which the panel picture and the backlog's dark square cover.
TEST(SampleData, TheMessageWindowSitsOnThePanelBelowTheWidePicture) {
  std::map<std::string, std::string> keys;
  std::ifstream ini(kGameFolder / "cfg" / "init.ini");
  for (std::string key, value; ini >> key;) {
    std::getline(ini, value);
    value.erase(0, value.find_first_not_of(" \t"));
    while (!value.empty() && (value.back() == '\r' || value.back() == ' ')) value.pop_back();
    keys[key] = value;
  }
  auto number = [&](const char* key) { return std::atoi(keys[key].c_str()); };
  auto size = [](const std::string& file) {
    G2D::CImageFile image;
    SIZE s{};
    if (image.Load(InGame(file).c_str())) image.GetSize(&s);
    return s;
  };
  const int movement = number("MsgWinSquareMovement");
  const SIZE window = size(keys["MsgWinFilename"]), panel = size(keys["MsgWinSquareFilename"]);
  const int top = number("MsgWinPosY") + movement;
  EXPECT_GE(top, 720);
  EXPECT_LE(top + window.cy, 960);
  EXPECT_EQ(number("MsgWinSquarePosX"), 0);
  EXPECT_EQ(number("MsgWinSquarePosY"), 720);
  EXPECT_EQ(panel.cx, 1280);
  EXPECT_EQ(panel.cy, 240);
  const SIZE dark = size("sys\\black_square.bmp");
  EXPECT_TRUE(dark.cx == panel.cx && dark.cy == panel.cy);
  // The name, the text and the wait mark move with the window and stay on it.
  for (const char* y : {"MsgNamePosY", "MsgStringPosY", "MsgWaitMarkPosY"}) {
    EXPECT_GE(number(y) + movement, top) << y;
    EXPECT_LT(number(y) + movement, top + window.cy) << y;
  }
}

}  // namespace
