// The window-size change: the listener interface IChangeWindow and the process-wide listener list
// CChangeWindowManager. A change (CApp::ChangeWindowSize) destroys and rebuilds the Direct3D device and both talk
// managers; every registered listener is told before (it puts its device objects and talk state aside), after
// the new device and talk managers exist (it takes them back), and once everyone has been told after.
//
// Listeners register when they load and unregister in their destructors. While a notification runs the list
// does not change: a listener that reloads itself and registers again during the call stays registered once.
//
// Lock order: the manager's lock is the outermost of the window change; listeners are called under it and may
// take their own locks (they must not take it on another thread that they then wait for).
#pragma once

#include "base/thread/critical_section.h"

#include <vector>

class IChangeWindow {
 public:
  virtual void BeforeChangeWindow() = 0;
  virtual void AfterChangeWindow() = 0;
  virtual void ChangeWindowFinished() {}
  virtual ~IChangeWindow() = default;
};

class CChangeWindowManager {
 public:
  // The sizes of the desktop test, by index: 0 1280 x 720, 1 1024 x 576, 2 800 x 450, 3 1280 x 960, 4 1024 x 768,
  // 5 800 x 600 (the window types in their order).
  static constexpr int kSizeCount = 6;

  static CChangeWindowManager* GetInstance();
  virtual ~CChangeWindowManager() = default;
  CChangeWindowManager(const CChangeWindowManager&) = delete;
  CChangeWindowManager& operator=(const CChangeWindowManager&) = delete;

  // Ignored while a notification runs; a listener already in the list is not added twice.
  void Add(IChangeWindow* listener);
  // Ignored while a notification runs; removes the first entry of the listener.
  void Remove(IChangeWindow* listener);
  void NotifyBeforeChange();
  void NotifyAfterChange();
  void NotifyChangeFinished();

  // Whether a desktop of width x height holds the size of the index; false for an index outside 0-5.
  static bool IsWindowSizeAvailable(int width, int index, int height);

  int GetCount();

 private:
  CChangeWindowManager() = default;
  void _Notify(void (IChangeWindow::*call)());

  std::vector<IChangeWindow*> m_Listeners;
  bool m_Notifying = false;
  VaduZiriZOV4er::Base::Thread::CCriticalSection m_Lock;
};
