// CTextureTextPool: the process-wide cache of text textures. Equal requests (text, font, style and colours)
// share one texture; unreferenced textures stay cached, least recently requested first, until the cache holds
// 3 MiB or more, when they are destroyed oldest first.
#pragma once

#include "graphics2d/text/font.h"

#include <cstdint>
#include <string>
#include <vector>

namespace VaduZiriZOV4er::Base::Graphics::Graphics3D {

class CTextureText;

struct TextureTextPoolEntry {
  CTextureText* texture = nullptr;
  std::int32_t references = 0;
  std::int32_t bytes = 0;
};

class CTextureTextPool {
 public:
  static constexpr std::uint32_t kPurgeBytes = 0x300000;
  // Texture memory above which released textures keep their entry when released once too often.
  static constexpr std::uint32_t kKeepTextureMemory = 0x40FFFFF;

  static CTextureTextPool* GetInstance();

  // A text texture (A8R8G8B8, managed pool) of the text in the font and style with the colours; an equal one
  // already made is handed out again. Null when the text cannot be rendered or uploaded.
  CTextureText* CreateTexture(const std::string& text, const Graphics2D::CFont& font, int style, int styleParam,
                              std::uint32_t textColour, std::uint32_t edgeColour, int edgeAlpha, int shadowX,
                              int shadowY);
  void ReleaseTexture(CTextureText* texture);
  void _Purge();
  void _ReleaseAllTexture();

  // For checks of the cache's bookkeeping.
  std::uint32_t GetTotalBytes() const { return m_Total; }
  std::size_t GetEntryCount() const { return m_Entries.size(); }
  int GetReferences(const CTextureText* texture) const;
  bool IsKeep() const { return m_bKeep; }
  void SetKeep(bool keep) { m_bKeep = keep; }

  CTextureTextPool();
  virtual ~CTextureTextPool();
  CTextureTextPool(const CTextureTextPool&) = delete;
  CTextureTextPool& operator=(const CTextureTextPool&) = delete;

 private:
  void _Destroy(std::size_t index);

  std::vector<TextureTextPoolEntry*> m_Entries;
  std::uint32_t m_Total = 0;
  bool m_bKeep = false;
};

}  // namespace VaduZiriZOV4er::Base::Graphics::Graphics3D
