// The restore-after-reset registry. A Direct3D 8 device reset destroys every default-pool resource and is
// refused while such resources exist, so every object owning device resources implements IRestore3DResource and
// registers here with the window whose device it uses. The device lets the registry back up and release the
// resources of its window before a reset, rebuild them after a successful one, and release them for good when
// the device goes. Resources may register, unregister or re-register while a pass is calling them. The passes
// run under the device lock and call the resources with the registry's lock held (the layer's lock order is
// written down in d3d_device.h).
#pragma once

#include "base/thread/critical_section.h"
#include "platform/win32/types.h"

#include <vector>

namespace VaduZiriZOV4er::Base::Graphics::Graphics3D {

class IRestore3DResource {
 public:
  // Records what is needed to rebuild, then releases the Direct3D objects (before a reset).
  virtual void BackupResource() = 0;
  // Rebuilds from the record (after a successful reset); nothing when nothing was recorded.
  virtual void RestoreResource() = 0;
  // Releases the Direct3D objects for good (device destruction).
  virtual void ReleaseResource() = 0;
  virtual ~IRestore3DResource() = default;
};

struct RestoreEntry {
  IRestore3DResource* resource = nullptr;
  HWND window = nullptr;
  bool active = true;  // false: unregistered while a pass ran; dropped at the pass's end
};

class CRestore3DResourceManager {
 public:
  static CRestore3DResourceManager* GetInstance();

  // Registration for the calling thread's application window.
  static void Register(IRestore3DResource* resource);
  static void Unregister(IRestore3DResource* resource);

  void _Register(IRestore3DResource* resource, HWND window);
  void _Unregister(IRestore3DResource* resource);

  // BackupResource of every resource of the window (before a reset).
  void ReleaseAll(HWND window);
  // RestoreResource of every resource of the window (after a successful reset).
  void RestoreAll(HWND window);
  // ReleaseResource of every resource of the window (device destruction).
  void RemoveWindow(HWND window);

  // The registry's lock, for resources that must take it before their own (see the lock order in d3d_device.h).
  Thread::CCriticalSection* GetLock() { return &m_Lock; }

  // Active entries (main list and pending) of a resource; for checks of the registry's bookkeeping.
  int CountEntries(IRestore3DResource* resource);

  CRestore3DResourceManager() = default;
  virtual ~CRestore3DResourceManager() = default;
  CRestore3DResourceManager(const CRestore3DResourceManager&) = delete;
  CRestore3DResourceManager& operator=(const CRestore3DResourceManager&) = delete;

 private:
  void _Pass(HWND window, void (IRestore3DResource::*slot)());

  std::vector<RestoreEntry> m_Entries;
  std::vector<RestoreEntry> m_Pending;
  IRestore3DResource* m_pCurrent = nullptr;
  bool m_bPassing = false;
  Thread::CCriticalSection m_Lock;
};

}  // namespace VaduZiriZOV4er::Base::Graphics::Graphics3D
