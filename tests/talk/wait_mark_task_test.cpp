// The wait mark: its turning, the cell that follows the angle, its size on the narrower screens and the mark
// without a picture, on the software device.
#include "talk/message/wait_mark_task.h"

#include "../gamebase/gamebase_device.h"
#include "talk/record/config_data.h"
#include "talk/record/setting_index.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

namespace {

using namespace VaduZiriZOV4er;
using GameLibrary::CConfigData;
using GameLibrary::CTalkMsgWaitMarkTask;
namespace Setting = GameLibrary::Setting;

constexpr std::uint32_t kColumnColours[] = {0xFF0000u, 0x00FF00u, 0x0000FFu, 0xFFFF00u};

class WaitMarkTest : public orvane_test::gamebase::DeviceBench {
 protected:
  void SetUp() override {
    DeviceBench::SetUp();
    config.SetDefaults();
  }
  // A sheet of `columns` solid cells of size x size, in the colours above.
  std::string Cells(int columns, int size) {
    return WriteBmp("mark" + std::to_string(columns) + "_" + std::to_string(size) + ".bmp", columns * size, size,
                    [size](int x, int) { return kColumnColours[x / size]; });
  }

  CConfigData config;
};

TEST_F(WaitMarkTest, TurnsOnlyWhileActiveAndComesBackToZeroAfterAFullTurn) {
  CTalkMsgWaitMarkTask mark(&config);
  mark.SetSpeed(3.0f);
  mark.Update();
  EXPECT_EQ(mark.GetAngle(), 0.0f);  // inactive

  mark.Start();
  for (int i = 0; i < 119; ++i) mark.Update();
  EXPECT_EQ(mark.GetAngle(), 357.0f);
  mark.Update();
  EXPECT_EQ(mark.GetAngle(), 0.0f);  // 360 taken off

  for (int i = 0; i < 10; ++i) mark.Update();
  mark.Start();  // already running: goes on
  EXPECT_EQ(mark.GetAngle(), 30.0f);
  mark.Stop();
  mark.Update();
  EXPECT_EQ(mark.GetAngle(), 30.0f);
  mark.Start();  // a new start begins at 0
  EXPECT_EQ(mark.GetAngle(), 0.0f);

  // A speed beyond a full turn is taken off once per update only.
  mark.SetSpeed(400.0f);
  mark.Update();
  EXPECT_EQ(mark.GetAngle(), 40.0f);
}

TEST_F(WaitMarkTest, TheDrawnColumnFollowsTheAngleAndStaysOnTheLast) {
  CTalkMsgWaitMarkTask mark(&config);
  ASSERT_TRUE(mark.LoadPicture(Cells(4, 32), 4));
  mark.SetPos(100, 100);
  mark.SetSpeed(1.0f);
  EXPECT_EQ(Extent(Drawn([&] { mark.Draw(); })), (RECT{0, 0, 0, 0}));  // not started
  mark.Start();
  for (int step = 0; step <= 6; ++step) {
    SCOPED_TRACE(::testing::Message() << "angle " << mark.GetAngle());
    const auto screen = Drawn([&] { mark.Draw(); });
    EXPECT_EQ(At(screen, 116, 116), kColumnColours[std::min(step, 3)]);
    mark.Update();
  }

  // One column: the mark only turns. At angle 0 it covers its cell; at 45 degrees its corners reach out.
  CTalkMsgWaitMarkTask single(&config);
  ASSERT_TRUE(single.LoadPicture(Cells(1, 32), 1));
  single.SetPos(100, 100);
  single.SetSpeed(45.0f);
  single.Start();
  EXPECT_EQ(Extent(Drawn([&] { single.Draw(); })), (RECT{100, 100, 132, 132}));
  single.Update();
  EXPECT_EQ(single.GetColumn(), 0);
  const auto turned = Drawn([&] { single.Draw(); });
  const RECT r = Extent(turned);
  EXPECT_NEAR(r.right - r.left, 45, 1);  // 32 x sqrt 2 about the same centre
  EXPECT_NEAR((r.left + r.right) / 2.0, 116.0, 1.0);
  EXPECT_EQ(At(turned, 101, 101), 0u);  // the corner of the cell is turned away
  EXPECT_EQ(At(turned, 116, 116), kColumnColours[0]);
}

TEST_F(WaitMarkTest, TheWidthClassScalesTheMarkFromItsPosition) {
  const struct {
    int widthClass;
    double scale;
  } cases[] = {{0, 1.0}, {1, 0.625}, {2, 0.48828125}, {3, 1.0}};
  CTalkMsgWaitMarkTask mark(&config);
  ASSERT_TRUE(mark.LoadPicture(Cells(1, 128), 1));
  mark.SetPos(50, 60);
  mark.Start();
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message() << "entry 53 = " << c.widthClass);
    config.SetSetting(Setting::kWidthClass, c.widthClass);
    const RECT r = Extent(Drawn([&] { mark.Draw(); }));
    EXPECT_EQ(r.left, 50);
    EXPECT_EQ(r.top, 60);
    EXPECT_NEAR(r.right - r.left, 128 * c.scale, 1.0);
    EXPECT_NEAR(r.bottom - r.top, 128 * c.scale, 1.0);
  }
  // The draw leaves stage 0 at point filtering.
  EXPECT_EQ(device->GetStageState(0).minFilter, static_cast<DWORD>(D3DTEXF_POINT));
  EXPECT_EQ(device->GetStageState(0).magFilter, static_cast<DWORD>(D3DTEXF_POINT));
}

TEST_F(WaitMarkTest, WithoutAPictureNothingIsDrawnWhileTheAngleRuns) {
  CTalkMsgWaitMarkTask mark(&config);
  ASSERT_TRUE(mark.LoadPicture(Cells(1, 32), 1));
  mark.SetSpeed(2.0f);
  mark.Start();
  EXPECT_NE(Extent(Drawn([&] { mark.Draw(); })), (RECT{0, 0, 0, 0}));
  mark.DropPicture();
  EXPECT_FALSE(mark.HasPicture());
  mark.Update();
  EXPECT_EQ(mark.GetAngle(), 2.0f);
  EXPECT_EQ(Extent(Drawn([&] { mark.Draw(); })), (RECT{0, 0, 0, 0}));

  // A file that cannot be loaded leaves the mark without a picture.
  EXPECT_FALSE(mark.LoadPicture((dataHome_ / "missing.bmp").string(), 1));
  EXPECT_FALSE(mark.HasPicture());
  EXPECT_EQ(Extent(Drawn([&] { mark.Draw(); })), (RECT{0, 0, 0, 0}));

  // Suspended, the picture's memory is freed; resumed, the mark draws again.
  ASSERT_TRUE(mark.LoadPicture(Cells(1, 32), 1));
  mark.Suspend();
  mark.Resume();
  EXPECT_EQ(At(Drawn([&] { mark.Draw(); }), 16, 16), kColumnColours[0]);
}

}  // namespace
