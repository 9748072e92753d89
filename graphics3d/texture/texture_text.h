// CTextureText: a text rendered by GDI into a text surface and uploaded into a multi-piece texture. It keeps
// the text and the settings it was rendered with, so that it renders and uploads itself again after a device
// reset or an unload; a reload uses the settings current at that moment.
#pragma once

#include "graphics2d/text/font.h"
#include "graphics3d/device/restore.h"
#include "graphics3d/texture/texture.h"

#include <cstdint>
#include <string>

namespace VaduZiriZOV4er::Base::Graphics::Graphics3D {

class CTextureText : public ITexture, public IRestore3DResource {
 public:
  CTextureText();
  ~CTextureText() override;

  // The grid is the embedded texture's.
  void Release() override;
  bool IsCreated() override { return m_Texture.IsCreated(); }
  D3DFORMAT GetFormat() override { return m_Texture.GetFormat(); }
  D3DPOOL GetPool() override { return m_Texture.GetPool(); }
  SIZE GetTileCount() override { return m_Texture.GetTileCount(); }
  SIZE GetTileSize(int column, int row) override { return m_Texture.GetTileSize(column, row); }
  SIZE GetSize() override { return m_Texture.GetSize(); }
  SIZE GetTileTextureSize(int column, int row) override { return m_Texture.GetTileTextureSize(column, row); }
  SIZE GetTextureSize() override { return m_Texture.GetTextureSize(); }
  CD3DTexture* GetTile(int column, int row) override { return m_Texture.GetTile(column, row); }
  void Unload() override;
  void Reload() override;

  // Renders the text in the style (0-8) with its parameter using the font and colours set before, and uploads
  // it into a texture of the format and pool. False (released) when the text cannot be rendered or uploaded.
  virtual bool Create(const std::string& text, int style, int styleParam, int format, int pool);
  virtual void SetTextColor(std::uint32_t argb) { m_Font.m_TextColor = argb; }
  virtual void SetShadowOffset(int dx, int dy) { m_ShadowOffset = POINT{dx, dy}; }
  virtual void SetEdgeColor(std::uint32_t argb) { m_EdgeColour = argb; }
  virtual void SetEdgeAlpha(int alpha) { m_EdgeAlpha = alpha; }
  virtual std::uint32_t GetTextColor() { return m_Font.m_TextColor; }
  virtual POINT GetShadowOffset() { return m_ShadowOffset; }
  virtual std::uint32_t GetEdgeColor() { return m_EdgeColour; }
  virtual int GetEdgeAlpha() { return m_EdgeAlpha; }
  // How far the style's picture reaches beyond the plain text; (0, 0) until created.
  virtual POINT GetEdgeMargin() { return POINT{m_EdgeMarginX, m_EdgeMarginY}; }

  std::string GetText() const { return m_Text; }
  int GetStyle() const { return m_Style; }
  int GetStyleParam() const { return m_StyleParam; }
  // The format and pool given to the last creation.
  int GetCreateFormat() const { return m_Format; }
  int GetCreatePool() const { return m_Pool; }

  void BackupResource() override;
  void RestoreResource() override;
  void ReleaseResource() override { Release(); }

  // Face, size, weight and quality of the text; the text colour (default white) is also kept here.
  Graphics2D::CFont m_Font;

 private:
  bool _Recreate();

  CTextureMulti m_Texture;
  std::string m_Text;
  std::int32_t m_Style = 0;
  std::int32_t m_StyleParam = 0;
  std::uint32_t m_EdgeColour = 0xFF000000;
  POINT m_ShadowOffset{2, 2};
  std::int32_t m_EdgeAlpha = 255;
  std::int32_t m_EdgeMarginX = 0;
  std::int32_t m_EdgeMarginY = 0;
  bool m_bRestoreAfterReset = false;
  bool m_bUnloaded = false;
  std::int32_t m_Format = 0;
  std::int32_t m_Pool = 0;
};

}  // namespace VaduZiriZOV4er::Base::Graphics::Graphics3D
