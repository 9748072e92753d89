// The start-up object runs the higher layers' steps that the program registers.
#include "base/app/initializer.h"
#include "game/app/win_main.h"
#include "graphics2d/blit/blend_table.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace {

int StartUpAndCheckTable() {
  using namespace VaduZiriZOV4er::Base;
  // Registration comes first because the table is checked right after the constructor returns,
  // with no other call to run the steps.
  RegisterStartupSteps();
  char commandLine[] = "";
  auto* initializer = new AppFrame::CAppInitializer(nullptr, nullptr, commandLine, 1);
  // Consistent with a * b / 255: 128 * 128 / 255 is 64.25, giving 64.
  const bool built = Graphics::Graphics2D::BlendProduct(255, 128) == 128 &&
                     Graphics::Graphics2D::BlendProduct(128, 128) == 64;
  delete initializer;
  return built ? 0 : 1;
}

TEST(StartupStepsDeathTest, StartUpBuildsTheBlendProductTable) {
  // Threadsafe style re-executes the test binary, so start-up state stays out of the parent
  // process.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(std::_Exit(StartUpAndCheckTable()), ::testing::ExitedWithCode(0), "");
}

}  // namespace
