// The game window's client size: by window type, and at start from the settings record of the previous run.
#include "game/app/my_app_base.h"

#include "support/temp_folder.h"
#include "talk/record/config_data.h"
#include "talk/record/setting_index.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

namespace {

namespace Setting = VaduZiriZOV4er::GameLibrary::Setting;
using VaduZiriZOV4er::GameLibrary::CConfigData;

TEST(WindowSizeTest, EachWindowTypeHasItsClientSize) {
  struct Case {
    int type;
    int width;
    int height;
  };
  // Type 0 takes "WindowWidth" x "WindowHeight" of the settings: 0 x 0 without a start-up object.
  const Case cases[] = {{0, 0, 0},       {1, 1024, 576}, {2, 800, 450},  {10, 1280, 960},
                        {11, 1024, 768}, {12, 800, 600}, {-1, 800, 600}, {3, 800, 600}};
  for (const Case& c : cases) {
    int width = -1, height = -1;
    CMyAppBase::GetClientSizeOfWindowType(c.type, &width, &height);
    EXPECT_EQ(width, c.width) << c.type;
    EXPECT_EQ(height, c.height) << c.type;
  }
}

// A user data folder of its own for the settings record.
class StoredWindowTypeTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const char* home = std::getenv("XDG_DATA_HOME");
    hadHome_ = home != nullptr;
    previousHome_ = hadHome_ ? home : "";
    setenv("XDG_DATA_HOME", folder_.Native().c_str(), 1);
  }
  void TearDown() override {
    if (hadHome_) setenv("XDG_DATA_HOME", previousHome_.c_str(), 1);
    else unsetenv("XDG_DATA_HOME");
  }

  orvane_test::TempFolder folder_;
  bool hadHome_ = false;
  std::string previousHome_;
};

TEST_F(StoredWindowTypeTest, TheWindowOpensAtTheSizeOfTheStoredTypeUnlessItsSwitchIsOff) {
  CMyAppBase app;
  VaduZiriZOV4er::Base::AppFrame::CWindowInfo info;
  // The first run: no record, an 800 x 600 window.
  app.GetWindowInfo(info);
  EXPECT_EQ(info.width, 800);
  EXPECT_EQ(info.height, 600);
  EXPECT_EQ(CMyAppBase::GetStoredWindowType(), -1);

  struct Case {
    int useWindowType;
    int type;
    int width;
    int height;
  };
  // Type 0 takes "WindowWidth" x "WindowHeight" (0 x 0 without a start-up object); an unknown type and the
  // unchosen -1 open at 800 x 600, and so does every type with the switch off.
  const Case cases[] = {{1, 0, 0, 0},       {1, 1, 1024, 576}, {1, 2, 800, 450},  {1, 10, 1280, 960},
                        {1, 11, 1024, 768}, {1, 12, 800, 600}, {1, 5, 800, 600},  {1, -1, 800, 600},
                        {0, 0, 800, 600},   {0, 10, 800, 600}, {2, 10, 1280, 960}};
  for (const Case& c : cases) {
    CConfigData record;
    record.SetDefaults();
    EXPECT_EQ(record.GetSetting(Setting::kUseWindowType), 1);
    record.SetSetting(Setting::kUseWindowType, c.useWindowType);
    record.SetSetting(Setting::kWindowType, c.type);
    ASSERT_TRUE(record.Save());
    info = VaduZiriZOV4er::Base::AppFrame::CWindowInfo();
    app.GetWindowInfo(info);
    EXPECT_EQ(info.width, c.width) << c.useWindowType << " " << c.type;
    EXPECT_EQ(info.height, c.height) << c.useWindowType << " " << c.type;
    EXPECT_EQ(CMyAppBase::GetStoredWindowType(), c.type);
  }
}

}  // namespace
