// The widgets' test bench: a host of the test's own (settings, pointer, keys, posted scene commands, sounds,
// applications of the settings) and the software device of a window over a data folder holding the sample
// data's placeholder pictures of the widgets.
#pragma once

#include "game/widget/button_manager.h"
#include "game/widget/widget_host.h"

#include "../gamebase/gamebase_device.h"
#include "talk/record/config_data.h"
#include "tools/placeholder/placeholder.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <string>
#include <vector>

namespace orvane_test::widgets {

namespace fs = std::filesystem;
namespace Tools = VaduZiriZOV4er::Tools;

constexpr int kAway = CButtonManager::kNoPointer;

// ---- the host ---------------------------------------------------------------------------------------------

class FakeHost : public IWidgetHost {
 public:
  FakeHost() {
    VaduZiriZOV4er::GameLibrary::CConfigData defaults;
    defaults.SetDefaults();
    for (int i = 0; i < 1000; ++i) settings[i] = defaults.GetSetting(i);
  }
  int GetSetting(int index) override { return settings[index]; }
  void ApplyConfig() override { ++applies; }
  void SetSetting(int index, int value) override {
    settings[index] = value;
    log.push_back("set " + std::to_string(index) + "=" + std::to_string(value));
  }
  int GetClientWidth() override { return width; }
  void PlaySound(Sound sound) override { sounds.push_back(sound); }
  void JumpScene(SceneId id, int kind, int frames) override {
    Post("jump " + std::to_string(id) + " " + std::to_string(kind) + " " + std::to_string(frames));
  }
  void CallScene(SceneId id, int frames) override { Post("call " + std::to_string(id) + " " + std::to_string(frames)); }
  void ReturnScene() override { Post("return"); }
  bool IsSceneChanging() override { return changing; }
  bool IsClick() override { return click; }
  POINT GetPointer() override { return pointer; }
  int GetWheel() override { return wheel; }
  bool IsKeyPushDown(int key) override { return std::find(keys.begin(), keys.end(), key) != keys.end(); }
  int GetStoryCount() override { return storyCount; }
  int GetReplayStoryCount() override { return replayStoryCount; }
  bool IsReplayTalkWanted() override { return replayTalkWanted; }

  // The posted scene commands, in order (a command marks the scenes as changing, as the real control does).
  std::vector<std::string> Commands() const {
    std::vector<std::string> out;
    for (const std::string& line : log)
      if (line.rfind("set ", 0) != 0) out.push_back(line);
    return out;
  }
  // One frame's input: a click, or only the pointer, at (x, y); keys pushed this frame.
  void Input(bool pushed, int x, int y, std::vector<int> pushedKeys = {}) {
    click = pushed;
    pointer = POINT{x, y};
    keys = std::move(pushedKeys);
  }

  std::map<int, int> settings;
  int width = 1280;
  std::vector<Sound> sounds;
  std::vector<std::string> log;  // settings writes and scene commands
  bool changing = false;
  bool click = false;
  POINT pointer{kAway, kAway};
  std::vector<int> keys;
  int wheel = 0;
  int storyCount = 1;
  int replayStoryCount = 0;
  int applies = 0;
  bool replayTalkWanted = false;

 private:
  void Post(const std::string& command) {
    log.push_back(command);
    changing = true;
  }
};

inline const fs::path& PictureFolder() {
  static const fs::path folder = [] {
    const fs::path dir = fs::temp_directory_path() / ("orvane-widget-pictures-" + std::to_string(::getpid()));
    fs::create_directories(dir);
    std::ifstream list(fs::path(ORVANE_TEST_SOURCE_DIR) / ".." / "data" / "placeholder.txt");
    std::string line;
    while (std::getline(list, line)) {
      // The widgets' pictures and the title's.
      bool wanted = false;
      for (const char* prefix : {"obj\\a00", "obj\\e00", "obj\\j00", "obj\\d000_", "obj\\o000_", "obj\\b000_", "obj\\c000_",
                                 "obj\\q000_"})
        wanted = wanted || line.rfind(prefix, 0) == 0;
      if (!wanted) continue;
      Tools::PlaceholderPicture picture;
      std::string error;
      if (!Tools::DrawPlaceholder(line, &picture, &error) || !Tools::WritePlaceholder(picture, dir.string(), &error))
        ADD_FAILURE() << error;
    }
    std::atexit([] {
      std::error_code ec;
      fs::remove_all(fs::temp_directory_path() / ("orvane-widget-pictures-" + std::to_string(::getpid())), ec);
    });
    return dir;
  }();
  return folder;
}

// The software device of a window of the size, a data folder (made current) holding the widget pictures.
class WidgetScreen : public orvane_test::gamebase::DeviceBench {
 protected:
  void SetUpScreen(int width, int height) {
    windowWidth_ = width;
    windowHeight_ = height;
    host.width = width;
    DeviceBench::SetUp();
    data = dataHome_ / "game";
    fs::create_directories(data / "obj");
    for (const auto& entry : fs::directory_iterator(PictureFolder() / "obj")) fs::copy(entry.path(), data / "obj" / entry.path().filename());
    previous = fs::current_path();
    fs::current_path(data);
  }
  void SetUp() override { SetUpScreen(1280, 720); }
  void TearDown() override {
    fs::current_path(previous);
    DeviceBench::TearDown();
  }
  void Remove(const char* picture) { fs::remove(data / "obj" / picture); }

  // The back buffer (ARGB rows) after the draws over a grey ground.
  std::vector<std::uint32_t> Drawn(const std::function<void()>& draws) { return DeviceBench::Drawn(draws, kGround); }
  std::uint32_t At(const std::vector<std::uint32_t>& screen, int x, int y) const {
    return screen[static_cast<std::size_t>(y) * static_cast<std::size_t>(windowWidth_) + static_cast<std::size_t>(x)] &
           0xFFFFFFu;
  }
  // Writes the screen as a BMP into $ORVANE_WIDGET_SNAPSHOTS (when set) for a person to look at.
  void Keep(const std::vector<std::uint32_t>& screen, const std::string& name) const {
    const char* dir = std::getenv("ORVANE_WIDGET_SNAPSHOTS");
    if (dir == nullptr) return;
    Tools::PlaceholderPicture picture;
    picture.file = name + ".bmp";
    picture.width = windowWidth_;
    picture.height = windowHeight_;
    picture.argb = screen;
    for (std::uint32_t& p : picture.argb) p |= 0xFF000000u;
    std::string error;
    EXPECT_TRUE(Tools::WritePlaceholder(picture, dir, &error)) << error;
  }

  static constexpr std::uint32_t kGround = 0xFF808080u;
  FakeHost host;
  fs::path data;
  fs::path previous;
};

}  // namespace orvane_test::widgets
