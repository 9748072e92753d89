// CTexturePool: image textures shared among the parts of one owner. Whoever needs the picture of a file asks
// the pool and gets the one texture already loaded for that file (and colour-key switch); the texture is freed
// when the last user gives it back. An owner that is suspended empties the pool's video memory (UnloadAll) and
// loads it again when it resumes (ReloadAll).
//
// Threads: the game thread and loader threads attached to its window ask for textures at the same time. The
// pool's section guards the entries only: a file is read, decoded and uploaded outside it, so a request never
// waits behind another thread's load of another file. A request for a name that another thread is loading
// waits for that entry alone and shares its texture; a load that fails leaves no entry behind and wakes its
// waiters with the failure. Textures are freed outside the section too. The owner keeps the pool alive until
// every thread that may ask it has ended (the picture manager joins its loader first).
//
// Lock order: the pool's section is taken after the picture manager's (talk/image/cg_image_manager.h, where
// the whole order is written down) and before the Direct3D layer's locks (graphics3d/device/d3d_device.h);
// nothing that runs under it calls back into the pool or the manager. A thread waiting for an entry holds no
// lock of the pool, and the loading thread needs only the Direct3D layer's locks to finish.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "base/thread/critical_section.h"
#include "base/thread/event.h"
#include "graphics3d/texture/texture.h"

namespace VaduZiriZOV4er::GameBase {

class CTexturePool {
 public:
  using ITexture = Base::Graphics::Graphics3D::ITexture;

  // The colour every pooled texture keys out when its colour-key switch is on: opaque pure green.
  static constexpr std::uint32_t kColorKey = 0xFF00FF00u;

  CTexturePool() = default;
  // Frees every entry whatever its count.
  virtual ~CTexturePool();
  CTexturePool(const CTexturePool&) = delete;
  CTexturePool& operator=(const CTexturePool&) = delete;

  // The texture of (file name as exact bytes, colour-key switch), with one more user; loaded (A8R8G8B8,
  // managed) when the pool has none, and awaited when another thread is loading it. Null when the file cannot
  // be loaded: then nothing is pooled and the next call tries again.
  ITexture* CreateTexture(const std::string& fileName, bool colorKeyFlag);
  // One user fewer; the texture is freed with its last user. Null and textures the pool did not hand out are
  // ignored.
  void ReleaseTexture(ITexture* texture);
  // Releases the video memory of every pooled texture; entries and counts stay. Entries still loading are left
  // as their loads make them.
  void UnloadAll();
  // Loads every pooled texture again from its file; a file that is gone leaves its entry with an empty texture.
  // Runs on the owner's thread as it resumes, under the section: other threads' requests wait for it.
  void ReloadAll();

  // Users of the texture; 0 when the pool does not hold it.
  int GetRefCount(ITexture* texture);
  // Entries held, those still loading included.
  int GetEntryCount();
  // Requests waiting now for another thread's load.
  int GetWaiterCount();

 private:
  struct Entry {
    std::int32_t refCount = 1;
    std::string fileName;
    bool colorKeyFlag = false;
    std::uint32_t colorKey = kColorKey;
    bool loading = true;  // a thread is loading it; set until its load has ended
    bool failed = false;  // the load failed: the entry has left the list
    Base::Thread::CEventManual loaded;  // set when the load has ended
    Base::Graphics::Graphics3D::CTextureMulti texture;
  };
  static bool _Load(Entry& entry);
  // A loaded entry holding the texture; null for any other pointer.
  std::shared_ptr<Entry> _Find(ITexture* texture);

  // In creation order; shared with the threads waiting for a load, which may outlive the entry's place here.
  std::vector<std::shared_ptr<Entry>> m_Entries;
  std::int32_t m_Waiters = 0;
  Base::Thread::CCriticalSection m_Lock;
};

}  // namespace VaduZiriZOV4er::GameBase
