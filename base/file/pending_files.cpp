/*
 * Turns a group of file writes into one all-or-nothing step built on MoveFileExA. Add records each
 * target and hands out the name to write under, Commit walks the recorded entries through the
 * renames, and Discard deletes whatever is still waiting. Every exit of Commit empties m_Files, so
 * the destructor's Discard then finds nothing to do. Recover needs no object: it works only from
 * the names and lists it finds on disk. The kill hook is the one state shared by all sets.
 */
#include "base/file/pending_files.h"

#include "base/debug/debug_print.h"
#include "base/file/file.h"
#include "base/util/utility.h"
#include "platform/win32/file.h"
#include "platform/win32/path.h"

#include <atomic>

namespace VaduZiriZOV4er::Base::File {

namespace {

std::atomic<CPendingFiles::KillHook> g_KillHook{nullptr};

// The list holds at most this many bytes: a save slot's 27 names take well under a kilobyte.
constexpr std::uint32_t kMaxListBytes = 64 * 1024;

bool Killed(int rename) {
  // Loaded once, so the null test and the call use the same pointer even if SetKillHook runs in
  // between.
  const CPendingFiles::KillHook hook = g_KillHook.load();
  return hook != nullptr && hook(rename);
}

// A name the list may hold: a plain file name of the list's own folder.
bool IsPlainName(const std::string& name) {
  // Applied both when a list is written and when it is read back, so a damaged line cannot lead a
  // rename out of the folder.
  return !name.empty() && name.size() < MAX_PATH && name != "." && name != ".." &&
         name.find_first_of("\\/:") == std::string::npos;
}

bool Exists(const std::string& path) { return GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES; }

// The names of the entries of folder matching the wildcard pattern, files only.
std::vector<std::string> FilesMatching(const std::string& folder, const char* pattern) {
  // The names are collected before the caller renames or deletes anything, so those changes cannot
  // disturb the search.
  std::vector<std::string> names;
  CFindFile find;
  WIN32_FIND_DATAA data;
  for (bool more = find.Find(folder + "\\" + pattern, &data); more; more = find.FindNext(&data)) {
    if ((data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0) names.emplace_back(data.cFileName);
  }
  return names;
}

}  // namespace

CPendingFiles::~CPendingFiles() { Discard(); }

void CPendingFiles::SetKillHook(KillHook hook) { g_KillHook.store(hook); }

std::string CPendingFiles::Add(const std::string& path) {
  Entry entry;
  entry.full = GetFullPath(path);
  // Built from the full path, so both names share a folder and the later rename stays on one
  // volume.
  entry.temp = TemporaryOf(entry.full);
  std::string folder;
  std::string name;
  SplitDirectoryAndFileName(entry.full, &folder, &name);
  if (!folder.empty()) CreateDirectories(folder);
  m_Files.push_back(entry);
  return m_Files.back().temp;
}

bool CPendingFiles::_WriteList(std::string* list) {
  list->clear();
  if (m_Files.size() < 2) return true;  // one rename is whole by itself
  std::string folder, name, text;
  SplitDirectoryAndFileName(m_Files[0].full, &folder, &name);
  const std::size_t n = m_Files.size();
  for (std::size_t k = 0; k < n; ++k) {
    const Entry& entry = m_Files[(k + 1) % n];  // commit order
    std::string entryFolder, entryName;
    SplitDirectoryAndFileName(entry.full, &entryFolder, &entryName);
    // Returning true with the list still empty tells Commit to go ahead without one.
    if (entryFolder != folder || !IsPlainName(entryName)) return true;
    text += entryName + "\n";
  }
  // For a first file a.dat the list is a.dat.commit, written as a.dat.commit.new; a leftover of
  // the latter falls to Recover's "*.new" sweep.
  const std::string full = ListOf(m_Files[0].full);
  const std::string temp = TemporaryOf(full);
  CNormalFile out;
  const bool ok = out.Create(temp, true) &&
                  out.Write(text.data(), static_cast<std::uint32_t>(text.size()), 1) == 1 && out.Flush();
  out.Close();
  if (!ok) {
    DeleteFileA(temp.c_str());
    m_Failed = full;
    return false;
  }
  *list = full;
  return true;
}

bool CPendingFiles::Commit() {
  m_Failed.clear();
  const std::size_t n = m_Files.size();
  std::string list;
  if (!_WriteList(&list)) {
    Discard();
    return false;
  }
  int rename = 0;
  if (!list.empty()) {
    if (Killed(rename++)) {
      m_Failed = list;
      // Forgetting the entries keeps the destructor from deleting the temporaries, which stay on
      // disk for Recover as after a real kill.
      m_Files.clear();
      return false;
    }
    if (!MoveFileExA(TemporaryOf(list).c_str(), list.c_str(), MOVEFILE_REPLACE_EXISTING)) {
      DeleteFileA(TemporaryOf(list).c_str());
      m_Failed = list;
      Discard();
      return false;
    }
  }
  for (std::size_t k = 0; k < n; ++k) {
    // 1, 2, ..., n-1, then 0.
    Entry& entry = m_Files[(k + 1) % n];
    if (entry.done) continue;
    if (Killed(rename++)) {
      m_Failed = entry.full;
      m_Files.clear();
      return false;
    }
    if (!MoveFileExA(entry.temp.c_str(), entry.full.c_str(), MOVEFILE_REPLACE_EXISTING)) {
      // Copied before Discard, which clears m_Files and leaves entry dangling.
      m_Failed = entry.full;
      Discard();
      // Nothing is left to finish: the renames done stay, the rest are gone.
      if (!list.empty()) DeleteFileA(list.c_str());
      return false;
    }
    entry.done = true;
  }
  // A kill just before this delete is harmless: Recover finds no temporaries for the names, places
  // 0 files and removes the list.
  if (!list.empty()) DeleteFileA(list.c_str());
  m_Files.clear();
  return true;
}

void CPendingFiles::Discard() {
  for (Entry& entry : m_Files)
    if (!entry.done) DeleteFileA(entry.temp.c_str());
  m_Files.clear();
}

int CPendingFiles::Recover(const std::string& folderPath) {
  const std::string folder = GetFullPath(folderPath);
  int placed = 0;
  for (const std::string& listName : FilesMatching(folder, "*.commit")) {
    const std::string list = folder + "\\" + listName;
    CNormalFile in;
    std::string text;
    bool readable = false;
    if (in.Load(list) == 1) {
      const std::uint32_t size = in.GetSize();
      if (size <= kMaxListBytes) {
        text.resize(size);
        readable = size == 0 || in.Read(text.data(), 1, size) == size;
      }
    }
    in.Close();
    if (!readable) {
      DebugPrintAlways("CPendingFiles::Recover() 保存の一覧を読めないため途中の保存を捨てます : %s",
                       platform::PathForPeople(list).c_str());
    } else {
      int files = 0;
      // "b\na\n" gives b (at 0, end 1), then a (at 2, end 3), and stops at 4; a last line without
      // a line feed is still taken.
      for (std::size_t at = 0; at < text.size();) {
        std::size_t end = text.find('\n', at);
        if (end == std::string::npos) end = text.size();
        const std::string name = text.substr(at, end - at);
        at = end + 1;
        if (!IsPlainName(name)) continue;
        const std::string full = folder + "\\" + name;
        const std::string temp = TemporaryOf(full);
        // A missing temporary means its rename was done before the kill: with three files and one
        // already renamed, files ends at 2.
        if (Exists(temp) && MoveFileExA(temp.c_str(), full.c_str(), MOVEFILE_REPLACE_EXISTING)) ++files;
      }
      placed += files;
      DebugPrintAlways("CPendingFiles::Recover() 途中で止まった保存を仕上げました (%d 個) : %s", files,
                       platform::PathForPeople(list).c_str());
    }
    DeleteFileA(list.c_str());
  }
  // What no list names was written by a save that never reached its renames.
  for (const std::string& name : FilesMatching(folder, "*.new")) DeleteFileA((folder + "\\" + name).c_str());
  return placed;
}

}  // namespace VaduZiriZOV4er::Base::File
