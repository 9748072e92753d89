// CPendingFiles: a set of files written under temporary names and then put in place together. Each file of
// the set is written to its temporary name (the final name + ".new", in the same folder); Commit renames every
// temporary over its final name, the set's first file last. A set that is not committed (a write failed, the
// caller gave up, or the set is destroyed first) removes its temporaries and leaves every final file as it was.
//
// A kill during the renames must not leave a set half old and half new (a save slot's record beside another
// save's history). So before the first rename Commit puts a list of the set's files in place beside the first
// file (its final name + ".commit", itself written under a temporary name and renamed, so it exists whole or not
// at all); the list goes once every rename is done. Recover, run at the next start before anything reads the
// folder, finishes the renames of every list it finds (the temporaries named there are all written whole, since
// the list is made only after the last write) and then removes every leftover temporary: a set killed before its
// list landed reads as the old files, one killed after as the new files, whole either way. Only the files in the
// first file's folder are listed; a set spread over several folders is committed without a list.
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
  static std::string ListOf(const std::string& fullPath) { return fullPath + ".commit"; }

  // Finishes the commits a kill cut short in folder and removes the temporaries left there (see above). Runs
  // before anything else uses the folder; the number of files it put in place.
  static int Recover(const std::string& folder);

  // Tests: called before each rename of a commit with its number from 0 (the list's rename first, when there is
  // a list, then the files' in commit order); when it answers true the commit stops there as a killed process
  // would: nothing more is renamed or removed, and the set forgets its files. Null for none.
  using KillHook = bool (*)(int rename);
  static void SetKillHook(KillHook hook);

 private:
  struct Entry {
    std::string full;
    std::string temp;
    bool done = false;
  };
  // Writes the list of the set's files under its temporary name; the list's final name, empty when the set
  // needs none (one file, or files in several folders), or false when it could not be written.
  bool _WriteList(std::string* list);

  std::vector<Entry> m_Files;
  std::string m_Failed;
};

}  // namespace VaduZiriZOV4er::Base::File
