// The game window's client size by window type.
#include "game/app/my_app_base.h"

#include <gtest/gtest.h>

namespace {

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
  EXPECT_EQ(CMyAppBase::GetStoredWindowType(), -1);  // no settings record is stored yet
}

}  // namespace
