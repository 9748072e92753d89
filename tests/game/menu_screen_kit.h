// The menu screens' test kit, over the widgets' bench (settings, pointer, keys and the posted scene commands of
// FakeHost; the software device of a window over the sample's placeholder pictures): a menu host of the test's
// own with a global table, a recording sound observer (file, operation, level), timings of "cfg\init.ini" of
// the test's choosing and the shell's open call; layout rectangles to client pixels; one frame of input at a
// time; probes of the placeholder cells (each look of a button sheet has its own shade).
#pragma once

#include "game/scene/menu_host.h"
#include "widget_fixture.h"

#include "base/util/utility.h"
#include "tools/placeholder/placeholder.h"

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
inline std::uint32_t LookShade(std::uint32_t rgb, int look) {
  constexpr int kFace[] = {100, 140, 60, 80, 40};
  std::uint32_t out = 0;
  for (int shift : {16, 8, 0}) {
    const int v = std::min(255, static_cast<int>((rgb >> shift) & 0xFF) * kFace[look] / 100);
    out |= static_cast<std::uint32_t>(v) << shift;
  }
  return out;
}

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

}  // namespace orvane_test::menus
