// The device's pool of render textures: shared by (width, height, format), reference counted, kept for reuse
// or freed at their last release, within a byte budget that the device sets from its texture memory.
#pragma once

#include <cstdint>
#include <vector>

namespace VaduZiriZOV4er::Base::Graphics::Graphics3D {

class CD3DTexture;
struct PoolTextureEntry;

class CD3DTexturePool {
 public:
  CD3DTexturePool() = default;
  virtual ~CD3DTexturePool();
  CD3DTexturePool(const CD3DTexturePool&) = delete;
  CD3DTexturePool& operator=(const CD3DTexturePool&) = delete;

  // Finds an unreferenced texture of the kind or makes one while the budget allows; reference + 1. Null (with
  // the pool-full line) when neither is possible.
  CD3DTexture* CreateTexture(std::int32_t format, bool keep, std::int32_t width, std::int32_t height);
  // Reference - 1; frees the texture when it is no longer referenced and not kept.
  void ReleaseTexture(CD3DTexture* texture);
  void _ReleaseAllTexture();

  void SetBudget(std::uint32_t bytes) { m_Budget = bytes; }
  std::uint32_t GetBudget() const { return m_Budget; }
  std::uint32_t GetUsedBytes() const { return m_Used; }
  std::size_t GetEntryCount() const { return m_Entries.size(); }
  // References of a texture the pool holds; -1 for one it does not hold.
  std::int32_t GetReferences(CD3DTexture* texture) const;

 private:
  PoolTextureEntry* _FindTexture(std::int32_t format, std::int32_t width, std::int32_t height);
  PoolTextureEntry* _CreateTexture(std::int32_t format, bool keep, std::int32_t width, std::int32_t height);

  std::vector<PoolTextureEntry*> m_Entries;
  std::uint32_t m_Budget = 0;
  std::uint32_t m_Used = 0;
};

}  // namespace VaduZiriZOV4er::Base::Graphics::Graphics3D
