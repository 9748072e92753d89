/*
 * Hands out render textures by requested width, height and format, taking an idle entry before it
 * allocates. CreateTexture relies on _CreateTexture, which searches with _FindTexture, then
 * allocates and charges the entry's bytes to m_Used. ReleaseTexture gives the reference back and
 * either leaves the entry idle for the next search or frees it. The pool owns its entries through
 * the raw pointers in m_Entries, so a texture pointer is dead once its entry has been erased.
 */
#include "graphics3d/texture/d3d_texture_pool.h"

#include "base/debug/debug_print.h"
#include "graphics3d/texture/d3d_texture.h"

#include <algorithm>

namespace VaduZiriZOV4er::Base::Graphics::Graphics3D {

// A pooled render texture with its bookkeeping.
struct PoolTextureEntry : CD3DTexture {
  std::int32_t references = 0;
  std::int32_t bytes = 0;  // allocated width x allocated height x 4
  // The size as requested, which is the key for reuse; the allocated size survives only in bytes.
  std::int32_t width = 0;
  std::int32_t height = 0;
  std::int32_t format = 0;
  std::int32_t pool = 0;
  bool renderTarget = true;
  bool keep = true;
};

CD3DTexturePool::~CD3DTexturePool() { _ReleaseAllTexture(); }

// An entry in use never matches, so two holders do not get the same texture at once.
PoolTextureEntry* CD3DTexturePool::_FindTexture(std::int32_t format, std::int32_t width, std::int32_t height) {
  for (PoolTextureEntry* e : m_Entries) {
    if (e->references == 0 && e->width == width && e->height == height && e->format == format && e->pool == 0 &&
        e->renderTarget)
      return e;
  }
  return nullptr;
}

PoolTextureEntry* CD3DTexturePool::_CreateTexture(std::int32_t format, bool keep, std::int32_t width,
                                                  std::int32_t height) {
  // A reused entry keeps the keep flag it was made with; the argument counts for a new entry
  // alone.
  if (PoolTextureEntry* found = _FindTexture(format, width, height)) return found;
  // The real size is known only after Create, so the test looks at what is already charged. A
  // budget of 0 allows no new texture.
  if (m_Used >= m_Budget) return nullptr;
  auto* entry = new PoolTextureEntry();
  entry->SetManaged(true);
  if (!entry->Create(width, height, format, 0, true)) {
    delete entry;
    return nullptr;
  }
  SIZE allocated{};
  entry->GetTextureSize(&allocated);
  entry->width = width;
  entry->height = height;
  entry->format = format;
  entry->pool = 0;
  entry->renderTarget = true;
  entry->references = 0;
  // An allocation of 256 x 128 is charged as 131072 bytes.
  entry->bytes = allocated.cx * allocated.cy * 4;
  entry->keep = keep;
  m_Used += static_cast<std::uint32_t>(entry->bytes);
  m_Entries.push_back(entry);
  return entry;
}

CD3DTexture* CD3DTexturePool::CreateTexture(std::int32_t format, bool keep, std::int32_t width, std::int32_t height) {
  PoolTextureEntry* entry = _CreateTexture(format, keep, width, height);
  if (!entry) {
    DebugPrintAlways("CD3DTexturePool::CreateTexture() プールサイズオーバー");
    return nullptr;
  }
  ++entry->references;
  return entry;
}

void CD3DTexturePool::ReleaseTexture(CD3DTexture* texture) {
  // Compares addresses without reading through texture, so a pointer to an already freed entry is
  // reported, not followed.
  auto it = std::find_if(m_Entries.begin(), m_Entries.end(),
                         [texture](PoolTextureEntry* e) { return static_cast<CD3DTexture*>(e) == texture; });
  if (!texture || it == m_Entries.end()) {
    DebugPrintAlways("CD3DTexturePool::ReleaseTexture() 2重解放されようとしている");
    return;
  }
  PoolTextureEntry* entry = *it;
  if (--entry->references < 0) {
    DebugPrintAlways("CD3DTexturePool::CreateTexture() 2重解放された");
    // Held at zero, so that a kept entry is handed out again instead of being lost to the budget for good.
    entry->references = 0;
  }
  if (!entry->keep && entry->references <= 0) {
    // Capped at m_Used so that the unsigned counter cannot wrap.
    m_Used -= std::min<std::uint32_t>(m_Used, static_cast<std::uint32_t>(entry->bytes));
    m_Entries.erase(it);
    entry->Release();
    delete entry;
  }
}

// Frees referenced entries too, after the message, so pointers still held outside dangle
// afterwards.
void CD3DTexturePool::_ReleaseAllTexture() {
  for (PoolTextureEntry* e : m_Entries) {
    if (e->references != 0)
      DebugPrintAlways("CD3DTexturePool::_ReleaseAllTexture() まだ解放されていないテクスチャが存在する");
    e->Release();
    delete e;
  }
  m_Entries.clear();
  m_Used = 0;
}

std::int32_t CD3DTexturePool::GetReferences(CD3DTexture* texture) const {
  for (PoolTextureEntry* e : m_Entries)
    if (static_cast<CD3DTexture*>(e) == texture) return e->references;
  return -1;
}

}  // namespace VaduZiriZOV4er::Base::Graphics::Graphics3D
