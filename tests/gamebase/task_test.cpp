// The task interface's one default: a capture draws what the screen shows unless the task says otherwise.
#include "gamebase/task/task.h"

#include <gtest/gtest.h>

namespace {

using VaduZiriZOV4er::GameBase::ITask;

class CountingTask : public ITask {
 public:
  void Initialize() override {}
  void Update() override {}
  void Draw() override { ++draws; }
  void OnResetDevice() override {}
  void Suspend() override {}
  void Resume() override {}
  void Finalize() override {}
  int draws = 0;
};

class OwnCaptureTask : public CountingTask {
 public:
  void DrawCapture() override { ++captures; }
  int captures = 0;
};

TEST(TaskTest, CaptureDrawsAsOnScreenUnlessOverridden) {
  CountingTask plain;
  ITask& asTask = plain;
  asTask.DrawCapture();
  EXPECT_EQ(plain.draws, 1);

  OwnCaptureTask own;
  static_cast<ITask&>(own).DrawCapture();
  EXPECT_EQ(own.draws, 0);
  EXPECT_EQ(own.captures, 1);
}

}  // namespace
