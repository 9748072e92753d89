// The single-texture implementations of ITexture: one owned texture, and a borrowed one.
#include "graphics3d/texture/texture.h"

namespace VaduZiriZOV4er::Base::Graphics::Graphics3D {

namespace {
// Gives 0 x 0 for a null pointer, so the same helper serves the owned member, which is never null,
// and the borrowed pointer, which may be.
SIZE SizeOf(CD3DTexture* texture) {
  SIZE s{0, 0};
  if (texture) texture->GetSize(&s);
  return s;
}
SIZE TextureSizeOf(CD3DTexture* texture) {
  SIZE s{0, 0};
  if (texture) texture->GetTextureSize(&s);
  return s;
}
}  // namespace

// ---- CTextureSingle ----

CTextureSingle::CTextureSingle() {
  // Only this object registers with the restore registry; the texture follows its calls.
  m_Texture.SetManaged(false);
}

CTextureSingle::~CTextureSingle() { Release(); }

// Leaves the restore registry first, so that the registry no longer holds this object when its
// texture goes. Each creation method starts here as well, so this also runs on an object that was
// never registered.
void CTextureSingle::Release() {
  CRestore3DResourceManager::Unregister(this);
  m_Texture.Release();
}

bool CTextureSingle::IsCreated() { return m_Texture.IsCreated(); }
D3DFORMAT CTextureSingle::GetFormat() { return static_cast<D3DFORMAT>(m_Texture.GetFormat()); }
D3DPOOL CTextureSingle::GetPool() { return static_cast<D3DPOOL>(m_Texture.GetPool()); }
// The whole texture is the one tile, so column and row are ignored.
SIZE CTextureSingle::GetTileSize(int, int) { return SizeOf(&m_Texture); }
SIZE CTextureSingle::GetSize() { return SizeOf(&m_Texture); }
SIZE CTextureSingle::GetTileTextureSize(int, int) { return TextureSizeOf(&m_Texture); }
SIZE CTextureSingle::GetTextureSize() { return TextureSizeOf(&m_Texture); }

bool CTextureSingle::Create(int width, int height, int format, int pool, bool renderTarget) {
  // The previous texture goes before the new one is tried; a failed creation does not bring it
  // back.
  Release();
  const bool created = m_Texture.Create(width, height, format, pool, renderTarget);
  _RegisterRestore();
  return created;
}

bool CTextureSingle::CreateFromImage(Graphics2D::IImageFile* image, int format, int pool, bool colourKey) {
  Release();
  // The key is kept on this object and handed down before each load, so a key changed since the
  // last load applies to this one.
  m_Texture.SetColorKey(GetColorKey());
  const bool created = m_Texture.CreateFromImage(image, format, pool, colourKey);
  // A loaded picture registers too, so that a default-pool one is released before a reset and rebuilt after.
  if (created) _RegisterRestore();
  return created;
}

bool CTextureSingle::LoadFromFile(const char* fileName, int format, int pool, bool colourKey) {
  Release();
  m_Texture.SetColorKey(GetColorKey());
  const bool created = m_Texture.LoadFromFile(fileName, format, pool, colourKey);
  // After a failure the object stays unregistered, since Release has already taken it out.
  if (created) _RegisterRestore();
  return created;
}

// ---- CTextureSingleInD3DWrapperNonOwner ----

D3DFORMAT CTextureSingleInD3DWrapperNonOwner::GetFormat() {
  return m_pTexture ? static_cast<D3DFORMAT>(m_pTexture->GetFormat()) : D3DFMT_UNKNOWN;
}
D3DPOOL CTextureSingleInD3DWrapperNonOwner::GetPool() {
  // D3DPOOL_DEFAULT is also a real pool, so this value alone does not tell a missing texture from
  // a default-pool one.
  return m_pTexture ? static_cast<D3DPOOL>(m_pTexture->GetPool()) : D3DPOOL_DEFAULT;
}
SIZE CTextureSingleInD3DWrapperNonOwner::GetSize() { return SizeOf(m_pTexture); }
SIZE CTextureSingleInD3DWrapperNonOwner::GetTextureSize() { return TextureSizeOf(m_pTexture); }

}  // namespace VaduZiriZOV4er::Base::Graphics::Graphics3D
