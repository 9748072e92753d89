#include "base/file/pending_files.h"

#include "base/util/utility.h"
#include "platform/win32/file.h"

namespace VaduZiriZOV4er::Base::File {

CPendingFiles::~CPendingFiles() { Discard(); }

std::string CPendingFiles::Add(const std::string& path) {
  Entry entry;
  entry.full = GetFullPath(path);
  entry.temp = TemporaryOf(entry.full);
  std::string folder;
  std::string name;
  SplitDirectoryAndFileName(entry.full, &folder, &name);
  if (!folder.empty()) CreateDirectories(folder);
  m_Files.push_back(entry);
  return m_Files.back().temp;
}

bool CPendingFiles::Commit() {
  m_Failed.clear();
  const std::size_t n = m_Files.size();
  for (std::size_t k = 0; k < n; ++k) {
    // 1, 2, ..., n-1, then 0.
    Entry& entry = m_Files[(k + 1) % n];
    if (entry.done) continue;
    if (!MoveFileExA(entry.temp.c_str(), entry.full.c_str(), MOVEFILE_REPLACE_EXISTING)) {
      m_Failed = entry.full;
      Discard();
      return false;
    }
    entry.done = true;
  }
  m_Files.clear();
  return true;
}

void CPendingFiles::Discard() {
  for (Entry& entry : m_Files)
    if (!entry.done) DeleteFileA(entry.temp.c_str());
  m_Files.clear();
}

}  // namespace VaduZiriZOV4er::Base::File
