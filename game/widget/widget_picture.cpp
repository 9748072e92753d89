/*
 * Loads widget pictures into textures, hands them on as cell grids or as pointers that are null
 * when nothing loaded, and builds the matrix that places a picture in a scaled layout.
 */
#include "game/widget/widget_picture.h"

#include "base/debug/debug_print.h"
#include "base/util/utility.h"

namespace G3D = VaduZiriZOV4er::Base::Graphics::Graphics3D;

bool LoadWidgetPicture(G3D::CTextureMulti& texture, const char* fileName, const char* owner) {
  texture.Release();
  if (texture.LoadFromFile(fileName, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, false)) return true;
  texture.Release();
  // Unless the picture reader named the file already (it says why), or an earlier call did.
  VaduZiriZOV4er::DebugPrintOnce(VaduZiriZOV4er::Base::FileSubject(fileName), "%s: the picture %s could not be loaded", owner,
                                 fileName);
  return false;
}

bool LoadWidgetStrip(G3D::CTextureMulti& texture, VaduZiriZOV4er::GameBase::CDivideTexture& cells,
                     const char* fileName, int cols, int rows, const char* owner) {
  const bool loaded = LoadWidgetPicture(texture, fileName, owner);
  // The grid only points at the caller's texture, so the texture must outlive it; after a failed
  // load null replaces the older pointer.
  cells.m_pTexture = LoadedOrNull(texture);
  cells.m_Cols = cols;
  cells.m_Rows = rows;
  return loaded;
}

G3D::ITexture* LoadedOrNull(G3D::CTextureMulti& texture) { return texture.IsCreated() ? &texture : nullptr; }

VaduZiriZOV4er::Base::Math::Matrix4x4 LayoutPlacement(float s, float x, float y,
                                                      const VaduZiriZOV4er::Base::Math::Matrix4x4& m) {
  namespace Math = VaduZiriZOV4er::Base::Math;
  Math::Matrix4x4 scale, move, sm, out;
  Math::MatrixScaling(scale, s, s, 1.0f);
  // The offset is scaled as well: with s = 2 the layout point (10, 5) lands at (20, 10) before m
  // applies.
  Math::MatrixTranslation(move, x * s, y * s, 0.0f);
  Math::MatrixMultiply(sm, scale, move);
  Math::MatrixMultiply(out, sm, m);
  return out;
}
