/*
 * Hands out one counted texture per file name and colour-key switch. CreateTexture lists an entry
 * before loading it outside the lock, so later requests find it and wait on its event;
 * ReleaseTexture takes the entry out when its count reaches 0.
 */
#include "gamebase/texture/texture_pool.h"

#include <algorithm>

namespace VaduZiriZOV4er::GameBase {

using Base::Thread::CCriticalLock;

CTexturePool::~CTexturePool() {
  CCriticalLock lock(&m_Lock);
  for (auto& entry : m_Entries) {
    if (!entry->loading) entry->texture.Release();
  }
  m_Entries.clear();
}

bool CTexturePool::_Load(Entry& entry) {
  return entry.texture.LoadFromFile(entry.fileName.c_str(), D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, entry.colorKeyFlag);
}

// The caller holds m_Lock. Comparing addresses works because each texture lives inside its own
// heap entry, which stays put when the vector grows.
std::shared_ptr<CTexturePool::Entry> CTexturePool::_Find(ITexture* texture) {
  if (texture == nullptr) return nullptr;
  for (auto& entry : m_Entries) {
    if (&entry->texture == texture && !entry->loading) return entry;
  }
  return nullptr;
}

CTexturePool::ITexture* CTexturePool::CreateTexture(const std::string& fileName, bool colorKeyFlag) {
  CCriticalLock lock(&m_Lock);
  for (auto& found : m_Entries) {
    if (found->fileName != fileName || found->colorKeyFlag != colorKeyFlag || found->colorKey != kColorKey) continue;
    // Counted before the wait, so a release by the loading thread cannot free the texture this
    // request is about to get.
    ++found->refCount;
    if (!found->loading) return &found->texture;
    // Another thread is loading this file: wait for that entry alone, holding nothing of the pool.
    const std::shared_ptr<Entry> entry = found;
    ++m_Waiters;
    lock.Leave();
    entry->loaded.Wait(-1);
    lock.Enter();
    --m_Waiters;
    return entry->failed ? nullptr : &entry->texture;
  }
  const std::shared_ptr<Entry> entry = m_Entries.emplace_back(std::make_shared<Entry>());
  entry->fileName = fileName;
  entry->colorKeyFlag = colorKeyFlag;
  entry->texture.SetColorKey(kColorKey);
  lock.Leave();
  const bool loaded = _Load(*entry);
  lock.Enter();
  entry->loading = false;
  if (!loaded) {
    entry->failed = true;
    // Searched for again because other threads may have changed the list while the lock was left.
    m_Entries.erase(std::find(m_Entries.begin(), m_Entries.end(), entry));
  }
  // Set after loading and failed are final, since waiters read failed once they wake.
  entry->loaded.Set();
  return loaded ? &entry->texture : nullptr;
}

void CTexturePool::ReleaseTexture(ITexture* texture) {
  CCriticalLock lock(&m_Lock);
  const std::shared_ptr<Entry> entry = _Find(texture);
  // With two users the first call goes from 2 to 1 and returns; the second reaches 0 and frees.
  if (entry == nullptr || --entry->refCount > 0) return;
  m_Entries.erase(std::find(m_Entries.begin(), m_Entries.end(), entry));
  lock.Leave();
  entry->texture.Release();  // no other user can reach it now
}

void CTexturePool::UnloadAll() {
  CCriticalLock lock(&m_Lock);
  for (auto& entry : m_Entries) {
    // An entry still loading is being written by its thread without this lock, so it must not be
    // touched.
    if (!entry->loading) entry->texture.Release();
  }
}

void CTexturePool::ReloadAll() {
  CCriticalLock lock(&m_Lock);
  for (auto& entry : m_Entries) {
    if (!entry->loading) _Load(*entry);
  }
}

int CTexturePool::GetRefCount(ITexture* texture) {
  CCriticalLock lock(&m_Lock);
  const std::shared_ptr<Entry> entry = _Find(texture);
  return entry != nullptr ? entry->refCount : 0;
}

int CTexturePool::GetEntryCount() {
  CCriticalLock lock(&m_Lock);
  return static_cast<int>(m_Entries.size());
}

int CTexturePool::GetWaiterCount() {
  CCriticalLock lock(&m_Lock);
  return m_Waiters;
}

}  // namespace VaduZiriZOV4er::GameBase
