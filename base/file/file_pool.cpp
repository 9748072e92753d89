#include "base/file/file_pool.h"

#include "base/app/app_manager.h"
#include "base/templates/singleton.h"

namespace VaduZiriZOV4er::Base::File {

using Thread::CCriticalLock;

CFilePool* CFilePool::GetInstance() { return Template::GetSingleton<CFilePool>(); }

CFilePool::CFilePool() : m_CreatorThreadId(GetCurrentThreadId()) { Start(THREAD_PRIORITY_LOWEST); }

CFilePool::~CFilePool() {
  {
    CCriticalLock lock(&m_Lock);
    RequestStop();
    m_Event.Set();
    for (Entry& e : m_Entries) e.file.Close();
    m_Entries.clear();
  }
  StopAndJoin();
}

bool CFilePool::Request(const std::string& path) {
  if (path.empty()) return false;
  CCriticalLock lock(&m_Lock);
  for (const Entry& e : m_Entries) {
    if (e.path == path) return true;
  }
  m_Entries.emplace_back().path = path;
  m_Event.Set();
  return true;
}

void CFilePool::Purge() {
  CCriticalLock lock(&m_Lock);
  for (Entry& e : m_Entries) e.file.Close();
  m_Entries.clear();
}

std::size_t CFilePool::GetEntryCount() {
  CCriticalLock lock(&m_Lock);
  return m_Entries.size();
}

std::size_t CFilePool::GetLoadedCount() {
  CCriticalLock lock(&m_Lock);
  std::size_t n = 0;
  for (const Entry& e : m_Entries) n += e.loaded ? 1 : 0;
  return n;
}

std::uint32_t CFilePool::GetOpenAttempts() {
  CCriticalLock lock(&m_Lock);
  return m_OpenAttempts;
}

void CFilePool::OnStop() { m_Event.Set(); }

void CFilePool::Run() {
  AppFrame::AttachThreadToApp(m_CreatorThreadId);
  while (IsRunning()) {
    {
      CCriticalLock lock(&m_Lock);
      // At most one open per pass; a file that fails to open counts as loaded and is not tried again.
      bool opened = false;
      bool waiting = false;
      for (Entry& e : m_Entries) {
        if (e.loaded) continue;
        if (opened) {
          waiting = true;
          break;
        }
        e.file.Load(e.path);
        e.loaded = true;
        ++m_OpenAttempts;
        opened = true;
      }
      if (IsRunning() && !waiting) m_Event.Reset();
    }
    m_Event.Wait(-1);
    Sleep(5);
  }
}

}  // namespace VaduZiriZOV4er::Base::File
