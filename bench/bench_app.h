// The application of a benchmark thread: only its window and handle are asked for.
#pragma once

#include "base/app/app_base.h"
#include "base/window/window.h"

namespace orvane_bench {

class BenchApp : public VaduZiriZOV4er::Base::AppFrame::IAppBase {
 public:
  explicit BenchApp(VaduZiriZOV4er::Base::AppFrame::CWindow* window) : window_(window) {}
  void MainLoop() override {}
  bool Run() override { return true; }
  void Close() override {}
  void Exit() override {}
  bool PumpAndIsRunning() override { return true; }
  void RequestStop() override {}
  VaduZiriZOV4er::Base::AppFrame::IWindow* GetWindow() override { return window_; }
  HWND GetHwnd() override { return window_->GetHwnd(); }
  VaduZiriZOV4er::Base::Timer::CIntervalTimer* GetIntervalTimer() override { return nullptr; }

 private:
  VaduZiriZOV4er::Base::AppFrame::CWindow* window_;
};

}  // namespace orvane_bench
