/*
 * Renders a text into a temporary surface and copies the pixels into the embedded texture, keeping
 * the text, style, format and pool to do so again. A device reset and an unload each drop only the
 * embedded texture and set a flag; the matching restore or reload runs Create once more. An unload
 * wins over a reset: while unloaded, backup and restore do nothing.
 */
#include "graphics3d/texture/texture_text.h"

#include "graphics2d/text/text_surface.h"

namespace VaduZiriZOV4er::Base::Graphics::Graphics3D {

namespace {
constexpr int kRenderFormat = 22;  // X8R8G8B8: the colour of the text; its coverage is the surface's plane
}  // namespace

CTextureText::CTextureText() { m_Font.m_TextColor = 0xFFFFFFFF; }

CTextureText::~CTextureText() { CTextureText::Release(); }

bool CTextureText::Create(const std::string& text, int style, int styleParam, int format, int pool) {
  Release();
  m_Texture.SetManaged(false);

  Graphics2D::CTextSurface surface;
  surface.m_Font = m_Font;
  surface.SetShadowOffset(m_ShadowOffset.x, m_ShadowOffset.y);
  surface.SetEdgeAlpha(m_EdgeAlpha);
  surface.SetEdgeColor(m_EdgeColour);
  if (!surface.Create(text, style, styleParam, kRenderFormat, false)) {
    Release();
    return false;
  }
  SIZE size{};
  surface.GetSize(&size);
  if (!m_Texture.Create(size.cx, size.cy, format, pool, false) ||
      !m_Texture.CopyFromSurface(&surface, 0, 0, 0, 0, size.cx, size.cy)) {
    Release();
    return false;
  }
  m_Text = text;
  m_Style = style;
  m_StyleParam = styleParam;
  m_Format = format;
  m_Pool = pool;
  const POINT margin = surface.GetEdgeMargin();
  m_EdgeMarginX = margin.x;
  m_EdgeMarginY = margin.y;
  _RegisterRestore();
  return true;
}

void CTextureText::Release() {
  CRestore3DResourceManager::Unregister(this);
  m_Texture.Release();
  m_Text.clear();
  m_EdgeMarginX = m_EdgeMarginY = 0;
  m_bRestoreAfterReset = m_bUnloaded = false;
}

bool CTextureText::_Recreate() {
  // The copy is needed because Create takes the text by reference and its Release clears m_Text;
  // passing m_Text itself would render an empty string.
  const std::string text = m_Text;
  return Create(text, m_Style, m_StyleParam, m_Format, m_Pool);
}

void CTextureText::BackupResource() {
  if (!IsCreated() || m_bUnloaded) return;
  m_bRestoreAfterReset = true;
  // Drops the texture alone; the full Release would also clear the text and unregister this
  // object, leaving nothing to restore from.
  m_Texture.Release();
}

void CTextureText::RestoreResource() {
  if (!m_bRestoreAfterReset || m_bUnloaded) return;
  _Recreate();
}

void CTextureText::Unload() {
  if (!IsCreated()) return;
  m_bUnloaded = true;
  m_Texture.Release();
}

void CTextureText::Reload() {
  if (!m_bUnloaded) return;
  _Recreate();
  m_bUnloaded = false;
}

}  // namespace VaduZiriZOV4er::Base::Graphics::Graphics3D
