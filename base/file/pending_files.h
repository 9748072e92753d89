// CPendingFiles: a set of files written under temporary names and then put in place together. Each file of
// the set is written to its temporary name (the final name + ".new", in the same folder); Commit renames every
// temporary over its final name, the set's first file last, so that once the first file (a save slot's
// record) is in place the others are too. A set that is not committed (a write failed, the caller gave up, or
// the set is destroyed first) removes its temporaries and leaves every final file as it was.
//
// Not thread-safe; one set belongs to one writer.
#pragma once

#include <string>
#include <vector>

namespace VaduZiriZOV4er::Base::File {

class CPendingFiles {
 public:
  CPendingFiles() = default;
  ~CPendingFiles();
  CPendingFiles(const CPendingFiles&) = delete;
  CPendingFiles& operator=(const CPendingFiles&) = delete;

  // Adds the file at path (its folder is created) and gives the temporary name to write it under.
  std::string Add(const std::string& path);
  // Renames the temporaries over their files, the first file last. False when any rename failed: the
  // temporaries not yet renamed are removed (the first file then keeps its old content) and FailedFile names
  // the file.
  bool Commit();
  // Removes every temporary not yet renamed.
  void Discard();

  int GetCount() const { return static_cast<int>(m_Files.size()); }
  const std::string& GetFailedFile() const { return m_Failed; }
  static std::string TemporaryOf(const std::string& fullPath) { return fullPath + ".new"; }

 private:
  struct Entry {
    std::string full;
    std::string temp;
    bool done = false;
  };
  std::vector<Entry> m_Files;
  std::string m_Failed;
};

}  // namespace VaduZiriZOV4er::Base::File
