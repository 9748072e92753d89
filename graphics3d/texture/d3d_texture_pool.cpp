#include "graphics3d/texture/d3d_texture_pool.h"

#include "base/debug/debug_print.h"

namespace VaduZiriZOV4er::Base::Graphics::Graphics3D {

CD3DTexturePool::~CD3DTexturePool() { _ReleaseAllTexture(); }

PoolTextureEntry* CD3DTexturePool::_FindTexture(std::int32_t, std::int32_t, std::int32_t) { return nullptr; }

// Render textures are made once the Direct3D texture class stands; until then every request is refused.
PoolTextureEntry* CD3DTexturePool::_CreateTexture(std::int32_t format, bool, std::int32_t width, std::int32_t height) {
  if (PoolTextureEntry* found = _FindTexture(format, width, height)) return found;
  return nullptr;
}

CD3DTexture* CD3DTexturePool::CreateTexture(std::int32_t format, bool keep, std::int32_t width, std::int32_t height) {
  if (!_CreateTexture(format, keep, width, height)) {
    DebugPrintAlways("CD3DTexturePool::CreateTexture() プールサイズオーバー");
    return nullptr;
  }
  return nullptr;
}

void CD3DTexturePool::ReleaseTexture(CD3DTexture*) {
  DebugPrintAlways("CD3DTexturePool::ReleaseTexture() 2重解放されようとしている");
}

void CD3DTexturePool::_ReleaseAllTexture() {
  m_Entries.clear();
  m_Used = 0;
}

}  // namespace VaduZiriZOV4er::Base::Graphics::Graphics3D
