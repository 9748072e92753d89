#include "gamebase/texture/texture_pool.h"

#include <algorithm>

namespace VaduZiriZOV4er::GameBase {

using Base::Thread::CCriticalLock;

CTexturePool::~CTexturePool() {
  CCriticalLock lock(&m_Lock);
  for (auto& entry : m_Entries) entry->texture.Release();
  m_Entries.clear();
}

bool CTexturePool::_Load(Entry& entry) {
  return entry.texture.LoadFromFile(entry.fileName.c_str(), D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, entry.colorKeyFlag);
}

CTexturePool::Entry* CTexturePool::_Find(ITexture* texture) {
  if (texture == nullptr) return nullptr;
  for (auto& entry : m_Entries) {
    if (&entry->texture == texture) return entry.get();
  }
  return nullptr;
}

CTexturePool::ITexture* CTexturePool::CreateTexture(const std::string& fileName, bool colorKeyFlag) {
  CCriticalLock lock(&m_Lock);
  for (auto& entry : m_Entries) {
    if (entry->fileName == fileName && entry->colorKeyFlag == colorKeyFlag && entry->colorKey == kColorKey) {
      ++entry->refCount;
      return &entry->texture;
    }
  }
  auto entry = std::make_unique<Entry>();
  entry->fileName = fileName;
  entry->colorKeyFlag = colorKeyFlag;
  entry->texture.SetColorKey(kColorKey);
  if (!_Load(*entry)) return nullptr;
  m_Entries.push_back(std::move(entry));
  return &m_Entries.back()->texture;
}

void CTexturePool::ReleaseTexture(ITexture* texture) {
  CCriticalLock lock(&m_Lock);
  Entry* entry = _Find(texture);
  if (entry == nullptr || --entry->refCount > 0) return;
  entry->texture.Release();
  m_Entries.erase(std::find_if(m_Entries.begin(), m_Entries.end(),
                               [entry](const std::unique_ptr<Entry>& e) { return e.get() == entry; }));
}

void CTexturePool::UnloadAll() {
  CCriticalLock lock(&m_Lock);
  for (auto& entry : m_Entries) entry->texture.Release();
}

void CTexturePool::ReloadAll() {
  CCriticalLock lock(&m_Lock);
  for (auto& entry : m_Entries) _Load(*entry);
}

int CTexturePool::GetRefCount(ITexture* texture) {
  CCriticalLock lock(&m_Lock);
  const Entry* entry = _Find(texture);
  return entry != nullptr ? entry->refCount : 0;
}

int CTexturePool::GetEntryCount() {
  CCriticalLock lock(&m_Lock);
  return static_cast<int>(m_Entries.size());
}

}  // namespace VaduZiriZOV4er::GameBase
