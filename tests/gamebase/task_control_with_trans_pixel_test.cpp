// The task control with transitions on the software device: a cross-fade between two scenes through the real
// driver, and the motion blur that only devices with more than 40 MiB of texture memory run.
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>

#include "gamebase/task/scene_task_control.h"
#include "gamebase/task/task_control_with_trans.h"
#include "gamebase_device.h"
#include "platform/testing.h"
#include "transitions/trans3d/trans3d_fade_zoom.h"

namespace {

using orvane_test::gamebase::DeviceBench;
using VaduZiriZOV4er::GameBase::CSceneTaskControl;
using VaduZiriZOV4er::GameBase::CTaskBase;
using VaduZiriZOV4er::GameBase::CTaskControlWithTrans;
using VaduZiriZOV4er::GameBase::ITask;
using VaduZiriZOV4er::GameBase::ITaskFactory;
namespace G3D = VaduZiriZOV4er::Base::Graphics::Graphics3D;

constexpr std::uint32_t kRed = 0xFFFF0000u, kBlue = 0xFF0000FFu;

// A scene covering the screen with a picture of one colour drawn at the origin.
class ColourScene : public CTaskBase {
 public:
  explicit ColourScene(G3D::ITexture* picture) : m_Picture(picture) {}
  void Update() override {}
  void Draw() override { m_Picture->Draw(0.0f, 0.0f, 0xFFFFFFFFu); }

 private:
  G3D::ITexture* m_Picture;
};

// Scene 1 shows the first picture, every other scene the second.
class ColourScenes : public ITaskFactory {
 public:
  ColourScenes(G3D::ITexture* first, G3D::ITexture* second) : m_First(first), m_Second(second) {}
  ITask* Create(int kind) override { return new ColourScene(kind == 1 ? m_First : m_Second); }
  void Destroy(ITask* task) override { delete task; }

 private:
  G3D::ITexture* m_First;
  G3D::ITexture* m_Second;
};

// Trans_None and Trans_Fade.
class FadeFactory : public G3D::ITrans3DFactory {
 public:
  G3D::ITrans3DBase* Create(G3D::Trans3DId id) override {
    if (id == G3D::Trans_Fade) return new G3D::CTrans3DFade();
    return id == G3D::Trans_None ? new G3D::CTrans3DNone() : nullptr;
  }
  void Destroy(G3D::ITrans3DBase* transition) override { delete transition; }
};

class TaskControlWithTransPixelTest : public DeviceBench {
 protected:
  void TearDown() override {
    red_.reset();
    blue_.reset();
    DeviceBench::TearDown();
  }
  // Scene 1 red, scene 2 blue.
  ColourScenes RedAndBlue() {
    red_ = Sheet(640, 480, [](int, int) { return kRed; });
    blue_ = Sheet(640, 480, [](int, int) { return kBlue; });
    return ColourScenes(red_.get(), blue_.get());
  }
  // The screen after the control's Draw.
  std::vector<std::uint32_t> Shown(ITask& control) {
    return Drawn([&control] { control.Draw(); }, 0xFF00FF00u);
  }

  std::unique_ptr<G3D::CTextureMulti> red_, blue_;
};

int Red(std::uint32_t rgb) { return static_cast<int>(rgb >> 16 & 0xFF); }
int Green(std::uint32_t rgb) { return static_cast<int>(rgb >> 8 & 0xFF); }
int Blue(std::uint32_t rgb) { return static_cast<int>(rgb & 0xFF); }

TEST_F(TaskControlWithTransPixelTest, TenFrameFadeFromRedToBlueIsHalfWayAtFrameFive) {
  ColourScenes scenes = RedAndBlue();
  FadeFactory transitions;
  CSceneTaskControl control;
  control.m_pTaskFactory = &scenes;
  control.m_TaskControl.SetTrans3DFactory(&transitions);
  control.JumpScene(1);
  control.SetTransition(G3D::Trans_None, 0);
  control.Update();
  EXPECT_EQ(At(Shown(control), 320, 240), kRed & 0xFFFFFFu);

  control.JumpScene(2);
  control.SetTransition(G3D::Trans_Fade, 10);
  for (int frame = 1; frame <= 10; ++frame) {
    SCOPED_TRACE(frame);
    control.Update();
    const auto screen = Shown(control);
    EXPECT_EQ(control.IsTransition(), frame < 10);
    // The old picture fades out over the new one: alpha 255 - 1024 k / 10 / 4.
    const int oldAlpha = frame < 10 ? 255 - (1024 * frame / 10 >> 2) : 0;
    for (const auto& [x, y] : {std::pair{0, 0}, {320, 240}, {639, 479}}) {
      const std::uint32_t rgb = At(screen, x, y);
      EXPECT_NEAR(Red(rgb), oldAlpha, 1) << x << "," << y;
      EXPECT_NEAR(Blue(rgb), 255 - oldAlpha, 1) << x << "," << y;
      EXPECT_EQ(Green(rgb), 0) << x << "," << y;
    }
    if (frame == 5) {
      EXPECT_NEAR(Red(At(screen, 320, 240)), 127, 1);
      EXPECT_NEAR(Blue(At(screen, 320, 240)), 128, 1);
    }
  }
}

TEST_F(TaskControlWithTransPixelTest, MotionBlurStartsOnlyAboveFortyMebibytesOfTextureMemory) {
  const struct {
    std::uint32_t bytes;
    bool starts;
  } cases[] = {{40u << 20, false}, {64u << 20, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.bytes);
    red_.reset();
    blue_.reset();
    G3D::CDirect3D8Manager::GetInstance()->Release(window.GetHwnd());
    platform::testing::SetDirectDrawTextureMemory(c.bytes, c.bytes);
    ASSERT_NE(device = MakeDevice(), nullptr);
    ASSERT_TRUE(device->CreateDevice());
    ColourScenes scenes = RedAndBlue();
    CTaskControlWithTrans control;
    ASSERT_TRUE(control.AddTaskByFactory(1, 1, &scenes));
    EXPECT_TRUE(control.StartMotionBlur(100));
    EXPECT_EQ(control.IsMotionBlur(), c.starts);
    // A red frame, then the scene turns blue: the blur blends the red frame over it with alpha 100.
    control.Update();
    Shown(control);
    control.RemoveTask(control.GetTaskById(1));
    ASSERT_TRUE(control.AddTaskByFactory(2, 2, &scenes));
    control.Update();
    const std::uint32_t rgb = At(Shown(control), 320, 240);
    EXPECT_NEAR(Red(rgb), c.starts ? 100 : 0, 1);
    EXPECT_NEAR(Blue(rgb), c.starts ? 155 : 255, 1);
    // Faded out over two Updates.
    control.EndMotionBlur(2);
    control.Update();
    EXPECT_EQ(control.IsMotionBlur(), c.starts);
    control.Update();
    EXPECT_FALSE(control.IsMotionBlur());
  }
}

}  // namespace
