/*
 * Lists the files below a folder by a wildcard search that calls itself for subfolders, and
 * measures the room on a drive. Enumerate fills the list that GetCount and GetFileName then serve.
 * GetInstallFolderFreeBytes lets only paths with a drive letter through GetDriveRoot before it
 * asks the system, so 0 stands for both "unusable path" and "query failed".
 */
#include "setup/file/enum_filename.h"

#include "base/file/file.h"
#include "base/util/utility.h"
#include "platform/win32/disk.h"
#include "platform/win32/file.h"

namespace VaduZiriZOV4er::Base::File {

namespace {

std::string Join(const std::string& folder, const std::string& name) {
  return RemoveDoubleBackslash(SlashToBackslash(folder.empty() ? name : folder + "\\" + name));
}

}  // namespace

void CEnumFilename::Enumerate(const std::string& folder, const std::string& pattern, bool recursive) {
  // Cleared here and not in _Enumerate, because the recursive calls append to this same list.
  m_FileNames.clear();
  _Enumerate(folder, pattern, recursive);
}

std::string CEnumFilename::GetFileName(std::size_t index) const {
  return index < m_FileNames.size() ? m_FileNames[index] : std::string();
}

void CEnumFilename::_Enumerate(const std::string& folder, const std::string& pattern, bool recursive) {
  CFindFile find;
  WIN32_FIND_DATAA data;
  for (bool more = find.Find(Join(folder, pattern), &data); more; more = find.FindNext(&data)) {
    const std::string name = data.cFileName;
    // Entering "." or ".." would search the same folder or its parent again without end.
    if (name == "." || name == "..") continue;
    if (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
      if (recursive) _Enumerate(Join(folder, name), pattern, recursive);
    } else {
      m_FileNames.push_back(Join(folder, name));
    }
  }
}

std::string GetDriveRoot(const std::string& path) {
  if (!IsAbsolutePath(path)) return {};
  // A lead byte starts a two-byte character, so it cannot be a drive letter.
  if (path.size() < 2 || path[1] != ':' || IsShiftJisLeadByte(static_cast<std::uint8_t>(path[0]))) return {};
  return RemoveDoubleBackslash(path.substr(0, 2) + "\\");
}

std::uint64_t GetDiskFreeBytes(const std::string& path) {
  ULARGE_INTEGER freeToCaller{0};
  if (!GetDiskFreeSpaceExA(path.c_str(), &freeToCaller, nullptr, nullptr)) return 0;
  return freeToCaller.QuadPart;
}

std::uint64_t GetInstallFolderFreeBytes(const std::string& folder) {
  return GetDriveRoot(folder).empty() ? 0 : GetDiskFreeBytes(folder);
}

}  // namespace VaduZiriZOV4er::Base::File
