// The read-ahead pool: a process-wide, lowest-priority thread that opens files before they are needed, so
// that pak entries are found, read and decoded ahead of time. It hands nothing out: the game later opens the
// same files through CFile as usual. Each requested file stays open until the next purge.
//
// Locking: the pool's lock guards only its list; files are opened, decoded and closed outside it, so a
// Request or Purge of the game thread never waits behind a large pak entry.
#pragma once

#include "base/file/file.h"
#include "base/thread/event.h"
#include "base/thread/thread.h"

#include <cstdint>
#include <list>
#include <memory>
#include <string>

namespace VaduZiriZOV4er::Base::File {

class CFilePool : public Thread::CThread {
 public:
  static CFilePool* GetInstance();

  // Records the creating thread and starts the pool's thread at priority -2.
  CFilePool();
  // Stops the thread, closes every file and joins the thread.
  ~CFilePool() override;

  // False for "". A path already requested (byte for byte) is not added again.
  bool Request(const std::string& path);
  // Closes and removes every entry.
  void Purge();

  // Observation: entries held, entries whose open was attempted, opens attempted since construction.
  std::size_t GetEntryCount();
  std::size_t GetLoadedCount();
  std::uint32_t GetOpenAttempts();

  void Run() override;
  void OnStop() override;

 private:
  struct Entry {
    bool loaded = false;  // the open was attempted (and has ended)
    std::string path;
    std::unique_ptr<CFileImpl> file;
  };

  std::list<Entry> m_Entries;
  std::uint32_t m_Generation = 0;  // changes with every purge: an open finished later is dropped
  Thread::CCriticalSection m_Lock;
  Thread::CEventManual m_Event;
  std::uint32_t m_CreatorThreadId = 0;
  std::uint32_t m_OpenAttempts = 0;
};

}  // namespace VaduZiriZOV4er::Base::File
