#include "graphics3d/device/restore.h"

#include "base/app/app_manager.h"
#include "base/templates/singleton.h"

#include <algorithm>

namespace VaduZiriZOV4er::Base::Graphics::Graphics3D {

CRestore3DResourceManager* CRestore3DResourceManager::GetInstance() {
  return Template::GetSingleton<CRestore3DResourceManager>();
}

void CRestore3DResourceManager::Register(IRestore3DResource* resource) {
  if (CRestore3DResourceManager* manager = GetInstance())
    manager->_Register(resource, AppFrame::GetCurrentHwnd());
}

void CRestore3DResourceManager::Unregister(IRestore3DResource* resource) {
  if (CRestore3DResourceManager* manager = GetInstance()) manager->_Unregister(resource);
}

namespace {
bool HasActive(const std::vector<RestoreEntry>& list, IRestore3DResource* resource, HWND window) {
  return std::any_of(list.begin(), list.end(), [&](const RestoreEntry& e) {
    return e.active && e.resource == resource && e.window == window;
  });
}
}  // namespace

void CRestore3DResourceManager::_Register(IRestore3DResource* resource, HWND window) {
  Thread::CCriticalLock lock(&m_Lock);
  if (m_bPassing) {
    if (resource == m_pCurrent) return;
    if (HasActive(m_Entries, resource, window) || HasActive(m_Pending, resource, window)) return;
    m_Pending.push_back({resource, window, true});
    return;
  }
  if (HasActive(m_Entries, resource, window)) return;
  m_Entries.push_back({resource, window, true});
}

void CRestore3DResourceManager::_Unregister(IRestore3DResource* resource) {
  Thread::CCriticalLock lock(&m_Lock);
  // Pending registrations of the resource go in any case: a resource registered and destroyed within one pass
  // must not be left behind to be called after its end.
  m_Pending.erase(std::remove_if(m_Pending.begin(), m_Pending.end(),
                                 [&](const RestoreEntry& e) { return e.resource == resource; }),
                  m_Pending.end());
  if (!m_bPassing) {
    // Every entry of the resource (it may be registered for several windows).
    m_Entries.erase(std::remove_if(m_Entries.begin(), m_Entries.end(),
                                   [&](const RestoreEntry& e) { return e.resource == resource; }),
                    m_Entries.end());
    return;
  }
  // The resource being called keeps its entry (it releases and re-registers itself while rebuilding).
  if (resource == m_pCurrent) return;
  for (RestoreEntry& e : m_Entries)
    if (e.resource == resource) e.active = false;
}

void CRestore3DResourceManager::_Pass(HWND window, void (IRestore3DResource::*slot)()) {
  Thread::CCriticalLock lock(&m_Lock);
  const bool outer = !m_bPassing;
  m_bPassing = true;
  // Entries appended during the pass go to pending, so the list does not grow under the walk; the index walk
  // stays valid because nothing is erased until the end.
  for (std::size_t i = 0; i < m_Entries.size(); ++i) {
    if (!m_Entries[i].active || m_Entries[i].window != window) continue;
    IRestore3DResource* resource = m_Entries[i].resource;
    IRestore3DResource* previous = m_pCurrent;
    m_pCurrent = resource;
    (resource->*slot)();
    m_pCurrent = previous;
  }
  if (!outer) return;  // a pass started from inside a callback leaves the clean-up to the outer one
  m_bPassing = false;
  m_Entries.insert(m_Entries.end(), m_Pending.begin(), m_Pending.end());
  m_Pending.clear();
  m_Entries.erase(std::remove_if(m_Entries.begin(), m_Entries.end(), [](const RestoreEntry& e) { return !e.active; }),
                  m_Entries.end());
}

void CRestore3DResourceManager::ReleaseAll(HWND window) { _Pass(window, &IRestore3DResource::BackupResource); }
void CRestore3DResourceManager::RestoreAll(HWND window) { _Pass(window, &IRestore3DResource::RestoreResource); }
void CRestore3DResourceManager::RemoveWindow(HWND window) { _Pass(window, &IRestore3DResource::ReleaseResource); }

int CRestore3DResourceManager::CountEntries(IRestore3DResource* resource) {
  Thread::CCriticalLock lock(&m_Lock);
  int n = 0;
  for (const auto* list : {&m_Entries, &m_Pending})
    for (const RestoreEntry& e : *list) n += (e.active && e.resource == resource) ? 1 : 0;
  return n;
}

}  // namespace VaduZiriZOV4er::Base::Graphics::Graphics3D
