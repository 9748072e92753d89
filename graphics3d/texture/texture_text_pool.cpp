/*
 * Looks for a cached texture whose settings equal the request and, failing that, renders a new
 * one, adds its bytes to the total and purges. The entry vector doubles as the age order: a
 * request puts its entry at the back, whether found or new, and the purge walks from the front.
 * Releasing lowers a count, and an entry at zero stays cached until it is requested again or
 * purged.
 */
#include "graphics3d/texture/texture_text_pool.h"

#include "base/templates/singleton.h"
#include "graphics3d/device/d3d_device.h"
#include "graphics3d/device/device_caps.h"
#include "graphics3d/texture/texture_text.h"

#include <algorithm>

namespace VaduZiriZOV4er::Base::Graphics::Graphics3D {

namespace {
constexpr int kFormat = 21;  // A8R8G8B8
constexpr int kPool = 1;     // managed
}  // namespace

CTextureTextPool* CTextureTextPool::GetInstance() { return Template::GetSingleton<CTextureTextPool>(); }

CTextureTextPool::CTextureTextPool() {
  CD3DDeviceCaps* caps = CD3DDeviceReference::GetDeviceCaps();
  // Without caps the flag is false; otherwise the reported memory must reach 65 MiB, as 0x40FFFFF
  // is one byte less.
  m_bKeep = caps != nullptr && caps->totalTextureMemory > kKeepTextureMemory;
}

CTextureTextPool::~CTextureTextPool() { _ReleaseAllTexture(); }

CTextureText* CTextureTextPool::CreateTexture(const std::string& text, const Graphics2D::CFont& font, int style,
                                              int styleParam, std::uint32_t textColour, std::uint32_t edgeColour,
                                              int edgeAlpha, int shadowX, int shadowY) {
  // The font settings as a text texture keeps them: its text colour is part of them.
  Graphics2D::CFont wanted = font;
  wanted.m_TextColor = textColour;
  for (std::size_t i = 0; i < m_Entries.size(); ++i) {
    TextureTextPoolEntry* entry = m_Entries[i];
    CTextureText* t = entry->texture;
    const POINT shadow = t->GetShadowOffset();
    if (t->GetText() == text && t->m_Font == wanted && t->GetStyle() == style && t->GetStyleParam() == styleParam &&
        t->GetCreateFormat() == kFormat && t->GetCreatePool() == kPool && t->GetTextColor() == textColour &&
        shadow.x == shadowX && shadow.y == shadowY && t->GetEdgeColor() == edgeColour &&
        t->GetEdgeAlpha() == edgeAlpha) {
      entry->references += 1;
      m_Entries.erase(m_Entries.begin() + std::ptrdiff_t(i));
      m_Entries.push_back(entry);
      return t;
    }
  }
  auto* texture = new CTextureText();
  texture->m_Font = font;
  texture->SetTextColor(textColour);
  texture->SetShadowOffset(shadowX, shadowY);
  texture->SetEdgeColor(edgeColour);
  texture->SetEdgeAlpha(edgeAlpha);
  if (!texture->Create(text, style, styleParam, kFormat, kPool)) {
    delete texture;
    return nullptr;
  }
  const SIZE allocated = texture->GetTextureSize();
  // Four bytes a pixel for A8R8G8B8, taken from the texture size: 256 x 256 counts 262144 bytes,
  // and twelve such entries reach kPurgeBytes exactly.
  auto* entry = new TextureTextPoolEntry{texture, 1, std::int32_t(allocated.cx * allocated.cy * 4)};
  m_Total += std::uint32_t(entry->bytes);
  m_Entries.push_back(entry);
  // The new entry already holds one reference, so this purge cannot destroy the texture about to
  // be returned.
  _Purge();
  return texture;
}

void CTextureTextPool::ReleaseTexture(CTextureText* texture) {
  for (std::size_t i = 0; i < m_Entries.size();) {
    TextureTextPoolEntry* entry = m_Entries[i];
    if (entry->texture != texture) {
      ++i;
      continue;
    }
    // Going from 1 to 0 keeps the entry cached; one release more gives -1, which destroys it or,
    // with m_bKeep, sets it back to 0.
    entry->references -= 1;
    if (entry->references >= 0) {
      ++i;
    } else if (m_bKeep) {
      entry->references = 0;
      ++i;
    } else {
      _Destroy(i);
    }
  }
}

void CTextureTextPool::_Purge() {
  for (std::size_t i = 0; m_Total >= kPurgeBytes && i < m_Entries.size();) {
    // After a destroy the next entry has moved into index i, so i advances only past referenced
    // entries.
    if (m_Entries[i]->references <= 0)
      _Destroy(i);
    else
      ++i;
  }
}

void CTextureTextPool::_ReleaseAllTexture() {
  while (!m_Entries.empty()) _Destroy(m_Entries.size() - 1);
  m_Total = 0;
}

void CTextureTextPool::_Destroy(std::size_t index) {
  TextureTextPoolEntry* entry = m_Entries[index];
  // The min stops the unsigned total from wrapping below zero.
  m_Total -= std::min(m_Total, std::uint32_t(entry->bytes));
  m_Entries.erase(m_Entries.begin() + std::ptrdiff_t(index));
  delete entry->texture;
  delete entry;
}

int CTextureTextPool::GetReferences(const CTextureText* texture) const {
  for (const TextureTextPoolEntry* entry : m_Entries)
    if (entry->texture == texture) return entry->references;
  // Tells a texture that is not in the pool from a cached one with 0 references.
  return -1;
}

}  // namespace VaduZiriZOV4er::Base::Graphics::Graphics3D
