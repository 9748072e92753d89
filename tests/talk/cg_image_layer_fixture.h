// Fixture of the overlay layer tests (noise, scrolling, sand, rain): the software device of a 640 x 480 window,
// a data folder made current (the layers' fixed pictures, "sys\..." and "parts\...", are written below it), a
// settings record with the screen effects on and a chosen screen size and class, a texture pool and a picture
// manager without a loader thread (the device reports 40 MiB of texture memory), so preloads build only in the
// test's own loader passes.
#pragma once

#include "../gamebase/gamebase_device.h"
#include "gamebase/texture/texture_pool.h"
#include "platform/testing.h"
#include "support/temp_folder.h"
#include "talk/image/cg_image_manager.h"
#include "talk/record/config_data.h"
#include "talk/record/setting_index.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <string>

namespace orvane_test::talk {

class CgLayerBench : public orvane_test::gamebase::DeviceBench {
 protected:
  using Manager = VaduZiriZOV4er::GameLibrary::CTalkCgImageManager;

  void SetUp() override {
    platform::testing::SetDirectDrawTextureMemory(40u << 20, 40u << 20);
    DeviceBench::SetUp();
    for (const char* folder : {"sys", "parts", "bg"}) std::filesystem::create_directories(dataHome_ / folder);
    current_ = std::make_unique<orvane_test::ScopedCurrentFolder>(dataHome_.string());
    config.SetSetting(VaduZiriZOV4er::GameLibrary::Setting::kEffects, 1);
    Screen(1280, 0);
    manager = std::make_unique<Manager>(&config, &pool);
  }
  void TearDown() override {
    manager.reset();
    current_.reset();
    DeviceBench::TearDown();
  }
  // The configured screen: its width (the device stays 640 x 480) and its size class.
  void Screen(int width, int widthClass) {
    config.SetScreenSize(width, width * 9 / 16);
    config.SetSetting(VaduZiriZOV4er::GameLibrary::Setting::kWidthClass, widthClass);
  }
  void Effects(bool on) { config.SetSetting(VaduZiriZOV4er::GameLibrary::Setting::kEffects, on ? 1 : 0); }
  // A picture below the data folder ("/" in name); its system name ("\").
  std::string Picture(const std::string& name, int width, int height,
                      const std::function<std::uint32_t(int, int)>& rgb) {
    WriteBmp(name, width, height, rgb);
    std::string system = name;
    for (char& c : system) c = c == '/' ? '\\' : c;
    return system;
  }
  std::vector<std::uint32_t> Frame(const std::function<void()>& draws) { return Drawn(draws); }

  VaduZiriZOV4er::GameLibrary::CConfigData config;
  VaduZiriZOV4er::GameBase::CTexturePool pool;
  std::unique_ptr<Manager> manager;

 private:
  std::unique_ptr<orvane_test::ScopedCurrentFolder> current_;
};

}  // namespace orvane_test::talk
