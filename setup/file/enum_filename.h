// File-system services of the setup program: the list of the files below a folder, the root of a path's
// drive and the free space where a path lies.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace VaduZiriZOV4er::Base::File {

class CEnumFilename {
 public:
  CEnumFilename() = default;
  virtual ~CEnumFilename() = default;

  // Empties the list, then collects folder + "\" + name for every file of folder matching pattern (a
  // find-file wildcard such as "*.*"); with recursive, the files of every subfolder whose name matches the
  // pattern too, each subfolder entered where it is found. Paths use "\" with doubled separators removed.
  void Enumerate(const std::string& folder, const std::string& pattern, bool recursive);
  std::size_t GetCount() const { return m_FileNames.size(); }
  // The path at index; an index at or above GetCount() gives the empty text.
  std::string GetFileName(std::size_t index) const;

 private:
  void _Enumerate(const std::string& folder, const std::string& pattern, bool recursive);

  std::vector<std::string> m_FileNames;
};

// "X:\" for an absolute path with a drive; the empty text for a relative path or a network path.
std::string GetDriveRoot(const std::string& path);
// Bytes free to the user on the file system that holds path (a drive root, or any folder: the nearest
// existing folder is measured); 0 when the query fails, for instance for an empty path.
std::uint64_t GetDiskFreeBytes(const std::string& path);
// The free space where an install folder lies: 0 (never enough) when the folder has no drive root, else
// GetDiskFreeBytes of the folder itself (the file system that holds it, not the pseudo drive's root).
std::uint64_t GetInstallFolderFreeBytes(const std::string& folder);

}  // namespace VaduZiriZOV4er::Base::File
