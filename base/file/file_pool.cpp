#include "base/file/file_pool.h"

#include "base/app/app_manager.h"
#include "base/templates/singleton.h"

namespace VaduZiriZOV4er::Base::File {

using Thread::CCriticalLock;

CFilePool* CFilePool::GetInstance() { return Template::GetSingleton<CFilePool>(); }

CFilePool::CFilePool() : m_CreatorThreadId(GetCurrentThreadId()) { Start(THREAD_PRIORITY_LOWEST); }

CFilePool::~CFilePool() {
  std::list<Entry> closing;
  {
    CCriticalLock lock(&m_Lock);
    RequestStop();
    m_Event.Set();
    closing.swap(m_Entries);
    ++m_Generation;
  }
  StopAndJoin();
  closing.clear();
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
  std::list<Entry> closing;
  {
    CCriticalLock lock(&m_Lock);
    closing.swap(m_Entries);
    ++m_Generation;
  }
  // The files close (and their decoded data is freed) outside the lock.
  closing.clear();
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
  auto pending = [](const Entry& e) { return !e.loaded && e.file == nullptr; };
  while (IsRunning()) {
    // At most one open per pass; a file that fails to open counts as loaded and is not tried again.
    std::string path;
    std::uint32_t generation = 0;
    {
      CCriticalLock lock(&m_Lock);
      for (Entry& e : m_Entries) {
        if (!pending(e)) continue;
        path = e.path;
        generation = m_Generation;
        e.file = std::make_unique<CFileImpl>();  // marks the open as under way
        break;
      }
    }
    if (!path.empty()) {
      auto file = std::make_unique<CFileImpl>();
      file->Load(path);
      CCriticalLock lock(&m_Lock);
      ++m_OpenAttempts;
      if (generation == m_Generation) {
        for (Entry& e : m_Entries) {
          if (e.path == path && !e.loaded) {
            e.file.swap(file);
            e.loaded = true;
            break;
          }
        }
      }
      lock.Leave();
      file.reset();  // the placeholder, or the file when a purge came meanwhile: closed outside the lock
    }
    {
      CCriticalLock lock(&m_Lock);
      bool waiting = false;
      for (const Entry& e : m_Entries) waiting = waiting || pending(e);
      if (IsRunning() && !waiting) m_Event.Reset();
    }
    m_Event.Wait(-1);
    Sleep(5);
  }
}

}  // namespace VaduZiriZOV4er::Base::File
