// The game's application object: its window (opened at the size of the stored window type, title from the
// settings), the close confirmation, and the main loop that runs the game's frame object on the game thread.
#pragma once

#include "base/app/app_base.h"

#include <atomic>

class CMyAppBase : public VaduZiriZOV4er::Base::AppFrame::CGameAppBase {
 public:
  CMyAppBase();
  ~CMyAppBase() override;

  void MainLoop() override;
  void GetWindowInfo(VaduZiriZOV4er::Base::AppFrame::CWindowInfo& info) override;
  bool ConfirmClose() override;

  // The size of the window the game opens with, and of a safe display: 800 x 600.
  static constexpr int kSafeWidth = 800;
  static constexpr int kSafeHeight = 600;
  // The client size a window type opens with: 0 the settings "WindowWidth" x "WindowHeight", 1 1024 x 576, 2
  // 800 x 450, 10 1280 x 960, 11 1024 x 768, any other 800 x 600.
  static void GetClientSizeOfWindowType(int windowType, int* width, int* height);
  // The window type of the stored settings record ("cfg.sav" of the previous run); without one, -1.
  static int GetStoredWindowType();

  // Lets a test change the window information after the game has filled it in (null: none).
  using WindowInfoOverride = void (*)(VaduZiriZOV4er::Base::AppFrame::CWindowInfo& info);
  static void SetWindowInfoOverride(WindowInfoOverride override);

  // The number of frames the game's frame loop has run (for the start-up trace and tests).
  std::uint32_t GetFrameCount() const { return m_FrameCount.load(); }
  void CountFrame() { ++m_FrameCount; }

  // Set by the game thread when what the program was asked to play cannot be started: the program then ends
  // with exit code 1.
  void SetStartFailed() { m_bStartFailed = true; }
  bool IsStartFailed() const { return m_bStartFailed.load(); }

 private:
  std::atomic<std::uint32_t> m_FrameCount{0};
  std::atomic<bool> m_bStartFailed{false};
};
