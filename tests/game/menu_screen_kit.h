// The menu screens' test kit, over the widgets' bench (settings, pointer, keys and the posted scene commands of
// FakeHost; the software device of a window over the sample's placeholder pictures): a menu host of the test's
// own with a global table, a recording sound observer (file, operation, level), timings of "cfg\init.ini" of
// the test's choosing and the shell's open call; layout rectangles to client pixels; one frame of input at a
// time; probes of the placeholder cells (each look of a button sheet has its own shade).
#pragma once

#include "game/scene/menu_host.h"
#include "game/widget/menu_bar.h"
#include "widget_fixture.h"

#include "base/util/utility.h"
#include "tools/placeholder/placeholder.h"

#include <cstdlib>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace orvane_test::menus {

using namespace orvane_test::widgets;

// One line per sound call: "<file> <operation> <level>" (level as last set).
class SoundLog {
 public:
  std::vector<std::string> lines;
  // The lines of one operation on one file, in order.
  int Count(const std::string& file, const std::string& operation) const {
    int n = 0;
    for (const std::string& line : lines) n += line.rfind(file + " " + operation + " ", 0) == 0 ? 1 : 0;
    return n;
  }
};

class RecordingSound : public IMenuSound {
 public:
  explicit RecordingSound(SoundLog* log, std::map<std::string, bool>* missing) : log_(log), missing_(missing) {}
  bool Load(const std::string& file) override {
    file_ = file;
    playing_ = false;
    Note("load");
    return missing_->count(file) == 0;
  }
  void SetVolumeLevel(int level) override {
    level_ = level;
    Note("volume");
  }
  bool Play(bool loop) override {
    playing_ = true;
    Note(loop ? "loop" : "once");
    return true;
  }
  bool FadeIn(int ms) override {
    playing_ = true;
    Note("fadein" + std::to_string(ms));
    return true;
  }
  bool FadeOut(int ms) override {
    playing_ = false;
    Note("fadeout" + std::to_string(ms));
    return true;
  }
  void Stop() override {
    playing_ = false;
    Note("stop");
  }
  bool IsPlay() override { return playing_; }

 private:
  void Note(const std::string& op) { log_->lines.push_back(file_ + " " + op + " " + std::to_string(level_)); }
  SoundLog* log_;
  std::map<std::string, bool>* missing_;
  std::string file_;
  int level_ = 0;
  bool playing_ = false;
};

class FakeMenuHost : public IMenuHost {
 public:
  FakeMenuHost() : music_(&sounds, &missingSounds) {}
  int GetGlobal(int n) override { return globals.count(n) != 0 ? globals[n] : 0; }
  void SetGlobal(int n, int value) override { globals[n] = value; }
  float GetVolumeFactor(int category) override { return category == 0 ? 0.5f : 0.8f; }
  void MarkSoundHeard(const std::string& file) override { heard.push_back(file); }
  IMenuSound& Music() override { return music_; }
  std::unique_ptr<IMenuSound> MakeSound() override { return std::make_unique<RecordingSound>(&sounds, &missingSounds); }
  void LockInput(int ms) override { inputLocks.push_back(ms); }
  // The real shell call: a test sets the platform's opener hook.
  bool ShellOpen(const std::string& operation, const std::string& file) override {
    return VaduZiriZOV4er::Base::ShellOpen(operation, file);
  }
  int GetStartSetting(const std::string& key) override { return start.count(key) != 0 ? start[key] : 0; }

  std::map<int, int> globals;
  std::map<std::string, int> start;  // "cfg\init.ini"
  SoundLog sounds;
  std::map<std::string, bool> missingSounds;  // files whose load fails
  std::vector<std::string> heard;
  std::vector<int> inputLocks;

 private:
  RecordingSound music_;
};

// A layout rectangle (1280-wide units) in client pixels at width.
inline RECT LayoutRect(int x, int y, int w, int h, int width) {
  const float s = static_cast<float>(width) / 1280.0f;
  const int left = LayoutPixels(x, s), top = LayoutPixels(y, s);
  return RECT{left, top, left + LayoutPixels(w, s), top + LayoutPixels(h, s)};
}

// The shade a placeholder sheet of the colour gives look row (0 normal, 1 over, 2 pushed, 3 pushed and over,
// 4 disabled), as the placeholder tool draws the cells' faces.
inline std::uint32_t ShadeOf(std::uint32_t rgb, int percent) {
  std::uint32_t out = 0;
  for (int shift : {16, 8, 0}) {
    const int v = std::min(255, static_cast<int>((rgb >> shift) & 0xFF) * percent / 100);
    out |= static_cast<std::uint32_t>(v) << shift;
  }
  return out;
}
inline std::uint32_t LookShade(std::uint32_t rgb, int look) {
  constexpr int kFace[] = {100, 140, 125, 155, 40};
  return ShadeOf(rgb, kFace[look]);
}
// The darker cells of a placeholder grid's checker (the lighter ones are the colour itself).
inline std::uint32_t GridDarkShade(std::uint32_t rgb) { return ShadeOf(rgb, 60); }

// Writes placeholder pictures of the list lines below folder.
inline void WritePictures(const fs::path& folder, const std::vector<std::string>& lines) {
  for (const std::string& line : lines) {
    VaduZiriZOV4er::Tools::PlaceholderPicture picture;
    std::string error;
    if (!VaduZiriZOV4er::Tools::DrawPlaceholder(line, &picture, &error) ||
        !VaduZiriZOV4er::Tools::WritePlaceholder(picture, folder.string(), &error))
      ADD_FAILURE() << error;
  }
}

// What a screen shows of its side menu bar: the screen as drawn, and each item's click rectangle and cell size.
struct MenuBarShot {
  std::vector<std::uint32_t> screen;
  std::vector<RECT> clicks;
  std::vector<SIZE> cells;
};

inline MenuBarShot ShootMenuBar(CMenuBar& bar, std::vector<std::uint32_t> screen) {
  MenuBarShot shot{std::move(screen), {}, {}};
  for (int i = 0; i < CMenuBar::kItemCount; ++i) {
    shot.clicks.push_back(bar.GetItem(i).GetIntersectRect());
    shot.cells.push_back(bar.GetItem(i).GetSize());
  }
  return shot;
}

// The box (right and bottom exclusive) of the pixels of the rectangle where two screens of the width differ by
// more than tolerance in a channel; empty (left > right) where they do not.
inline RECT DifferingBox(const std::vector<std::uint32_t>& a, const std::vector<std::uint32_t>& b, int width,
                         RECT within, int tolerance) {
  RECT box{within.right, within.bottom, within.left, within.top};
  for (int y = within.top; y < within.bottom; ++y) {
    for (int x = within.left; x < within.right; ++x) {
      const std::size_t at = static_cast<std::size_t>(y) * static_cast<std::size_t>(width) + static_cast<std::size_t>(x);
      bool differs = false;
      for (int shift : {16, 8, 0})
        differs = differs || std::abs(static_cast<int>((a[at] >> shift) & 0xFF) - static_cast<int>((b[at] >> shift) & 0xFF)) > tolerance;
      if (!differs) continue;
      box = RECT{std::min<LONG>(box.left, x), std::min<LONG>(box.top, y), std::max<LONG>(box.right, x + 1),
                 std::max<LONG>(box.bottom, y + 1)};
    }
  }
  return box;
}

// A screen draws its side menu bar where the bar takes its clicks, at width x height. shoot builds the screen
// anew over the data folder, lets it settle and draws it. An item's picture is where the screen differs from one
// drawn without the item strip ("obj\e001_001.bmp"): it starts at its click rectangle's top-left corner, reaches
// the rectangle's bottom and is its cell's width times the scale wide (the rectangle runs on to the right edge).
// The bar picture ("obj\e001_002.bmp") spans from 1154 x s at the top to the right edge and 720 x s down.
inline void ExpectMenuBarWhereItClicks(const fs::path& data, int width, int height,
                                       const std::function<MenuBarShot()>& shoot) {
  const float s = static_cast<float>(width) / 1280.0f;
  const auto without = [&](const char* picture) {
    const fs::path file = data / "obj" / picture, aside = data / "obj" / (std::string(picture) + ".aside");
    fs::rename(file, aside);
    MenuBarShot shot = shoot();
    fs::rename(aside, file);
    return shot;
  };
  const MenuBarShot full = shoot(), noItems = without("e001_001.bmp"), noBar = without("e001_002.bmp");
  ASSERT_EQ(full.screen.size(), static_cast<std::size_t>(width) * static_cast<std::size_t>(height));
  for (int i = 0; i < CMenuBar::kItemCount; ++i) {
    SCOPED_TRACE("item " + std::to_string(i));
    const RECT click = full.clicks[static_cast<std::size_t>(i)];
    EXPECT_EQ(click.right, width) << "the click rectangle reaches the right edge";
    // The item's own rows (the next item starts a few pixels below) and everything right of its left edge.
    const RECT band{std::max<LONG>(0, click.left - 40), std::max<LONG>(0, click.top - 3), width,
                    std::min<LONG>(height, click.bottom + 3)};
    const RECT drawn = DifferingBox(full.screen, noItems.screen, width, band, 16);
    const int cellWidth = LayoutPixels(full.cells[static_cast<std::size_t>(i)].cx, s);
    EXPECT_NEAR(drawn.left, click.left, 1);
    EXPECT_NEAR(drawn.top, click.top, 1);
    EXPECT_NEAR(drawn.bottom, click.bottom, 1);
    EXPECT_NEAR(drawn.right - drawn.left, cellWidth, 1);
  }
  const RECT bar = DifferingBox(full.screen, noBar.screen, width, RECT{0, 0, width, height}, 1);
  EXPECT_NEAR(bar.left, LayoutPixels(CMenuBar::kBarX, s), 1) << "the bar picture's left edge";
  EXPECT_NEAR(bar.top, 0, 1);  // the screen's header may cover its first row
  EXPECT_GE(bar.right, width - 1);
  EXPECT_NEAR(bar.bottom, LayoutPixels(720, s), 1);
}

}  // namespace orvane_test::menus
