// CTexturePool: image textures shared among the parts of one owner. Whoever needs the picture of a file asks
// the pool and gets the one texture already loaded for that file (and colour-key switch); the texture is freed
// when the last user gives it back. An owner that is suspended empties the pool's video memory (UnloadAll) and
// loads it again when it resumes (ReloadAll).
//
// Threads: every operation holds the pool's section for its whole run, the load of a file included, so a loader
// thread may ask for textures while the game thread gives others back. Lock order: the pool's section first,
// then whatever the texture loader and the device take.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "base/thread/critical_section.h"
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
  // managed) when the pool has none. Null when the file cannot be loaded: then nothing is pooled and the next
  // call tries again.
  ITexture* CreateTexture(const std::string& fileName, bool colorKeyFlag);
  // One user fewer; the texture is freed with its last user. Null and textures the pool did not hand out are
  // ignored.
  void ReleaseTexture(ITexture* texture);
  // Releases the video memory of every pooled texture; entries and counts stay.
  void UnloadAll();
  // Loads every pooled texture again from its file; a file that is gone leaves its entry with an empty texture.
  void ReloadAll();

  // Users of the texture; 0 when the pool does not hold it.
  int GetRefCount(ITexture* texture);
  int GetEntryCount();

 private:
  struct Entry {
    std::int32_t refCount = 1;
    std::string fileName;
    bool colorKeyFlag = false;
    std::uint32_t colorKey = kColorKey;
    Base::Graphics::Graphics3D::CTextureMulti texture;
  };
  static bool _Load(Entry& entry);
  Entry* _Find(ITexture* texture);

  std::vector<std::unique_ptr<Entry>> m_Entries;  // in creation order
  Base::Thread::CCriticalSection m_Lock;
};

}  // namespace VaduZiriZOV4er::GameBase
