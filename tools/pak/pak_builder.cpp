/*
 * Packs files into two kinds of archive: one holding a whole folder behind an index, and one
 * holding a single file. The Write functions read their input through CollectFolder or
 * ReadPlainFile, build the complete pak in memory with the matching Build function, and store it
 * with WriteFileBytes. A failure while reading or compressing therefore leaves an existing pak
 * untouched. Each function returns false with a text in error, which must not be null.
 */
#include "tools/pak/pak_builder.h"

#include "base/file/file.h"
#include "base/file/pak.h"
#include "base/file/pak_format.h"
#include "base/util/utility.h"
#include "platform/win32/file.h"

#include <algorithm>
#include <cstring>

namespace VaduZiriZOV4er::Tools {
namespace {

namespace Fmt = Base::File::PakFormat;
using Base::File::CZip;

// Names are stored with a closing null, so a null inside would cut them short, and the limit
// counts that extra byte.
bool CheckName(const std::string& name, std::string* error) {
  if (name.empty() || name.find('\0') != std::string::npos || name.size() + 1 > Fmt::kMaxNameBytes) {
    *error = "unusable entry name <" + name + ">";
    return false;
  }
  return true;
}

void Append(std::vector<std::uint8_t>* out, const void* p, std::size_t n) {
  const auto* b = static_cast<const std::uint8_t*>(p);
  out->insert(out->end(), b, b + n);
}

void AppendU32(std::vector<std::uint8_t>* out, std::uint32_t v) {
  std::uint8_t b[4];
  Fmt::WriteU32(b, v);
  Append(out, b, 4);
}

bool CheckEntrySize(const std::string& what, std::uint64_t size, std::string* error) {
  if (size > Fmt::kMaxEntryBytes) {
    *error = "<" + what + "> is too large for a pak entry (" + std::to_string(size) + " bytes, at most " +
             std::to_string(Fmt::kMaxEntryBytes) + ")";
    return false;
  }
  return true;
}

bool Compress(const std::string& data, CZip* zip, std::string* error) {
  // The compressor takes a 32-bit length, so a larger size is refused before the cast could cut
  // it.
  if (data.size() > 0xFFFFFFFFu || !zip->Compress(data.data(), static_cast<std::uint32_t>(data.size()))) {
    *error = "compression failed";
    return false;
  }
  return true;
}

bool ReadPlainFile(const std::string& path, std::string* data, std::string* error) {
  Base::File::CNormalFile f;
  if (f.Load(path) != 1) {
    *error = "cannot open <" + path + ">";
    return false;
  }
  std::uint64_t size = 0;
  if (!f.GetSize64(&size)) {
    *error = "cannot read <" + path + ">";
    return false;
  }
  // Checked before the buffer is allocated, so an oversized file costs no memory.
  if (!CheckEntrySize(path, size, error)) return false;
  data->assign(static_cast<std::size_t>(size), '\0');
  // With an element size of 1 the result counts bytes, and a short read is an error. An empty file
  // skips the read and gives empty data.
  if (size > 0 && f.Read(data->data(), 1, static_cast<std::uint32_t>(size)) != size) {
    *error = "cannot read <" + path + ">";
    return false;
  }
  return true;
}

}  // namespace

bool BuildDirectoryPak(const std::vector<PakEntry>& entries, std::vector<std::uint8_t>* pak, std::string* error) {
  // The index stands before the data, so its full size must be known before the first offset can
  // be. It starts at 4 for the closing zero, and each entry adds a length, the name with its null,
  // and two 32-bit numbers. One entry "a.txt" gives 4 + 4 + 6 + 8 = 22.
  std::uint64_t indexSize = 4;
  for (const auto& e : entries) {
    if (!CheckName(e.name, error) || !CheckEntrySize(e.name, e.data.size(), error)) return false;
    indexSize += 4 + e.name.size() + 1 + 8;
  }
  std::vector<std::uint8_t> index;
  std::vector<std::uint8_t> blobs;
  std::uint64_t offset = Fmt::kHeaderSize + indexSize;
  for (const auto& e : entries) {
    CZip zip;
    if (!Compress(e.data, &zip, error)) return false;
    // Offset and compressed size are masked with a key made from the entry's name, so a reader
    // needs the exact name to recover them.
    const std::uint32_t key = Fmt::NameKey(e.name);
    // Offsets are stored in 32 bits. As the first one already lies behind the index, this test
    // also covers the cast of indexSize below.
    if (offset + zip.GetCompressedSize() > 0xFFFFFFFFu) {
      *error = "the pak would pass 4 GiB";
      return false;
    }
    AppendU32(&index, static_cast<std::uint32_t>(e.name.size() + 1));
    Append(&index, e.name.c_str(), e.name.size() + 1);
    AppendU32(&index, static_cast<std::uint32_t>(offset) ^ key);
    AppendU32(&index, zip.GetCompressedSize() ^ key);
    Append(&blobs, zip.GetCompressed(), zip.GetCompressedSize());
    // Has to advance by exactly what was appended to blobs, or every later entry would point to
    // the wrong place.
    offset += zip.GetCompressedSize();
  }
  // A name length of zero ends the index. It cannot be mistaken for an entry, whose length is at
  // least 2 because CheckName refuses empty names.
  AppendU32(&index, 0);
  pak->clear();
  Append(pak, Fmt::kDirectoryMagic, Fmt::kMagicSize);
  AppendU32(pak, static_cast<std::uint32_t>(indexSize));
  Append(pak, index.data(), index.size());
  Append(pak, blobs.data(), blobs.size());
  return true;
}

bool BuildPerFilePak(const std::string& fileName, const std::string& data, std::vector<std::uint8_t>* pak,
                     std::string* error) {
  if (!CheckName(fileName, error) || !CheckEntrySize(fileName, data.size(), error)) return false;
  CZip zip;
  if (!Compress(data, &zip, error)) return false;
  const std::uint32_t n = static_cast<std::uint32_t>(fileName.size() + 1);
  const std::uint32_t key = Fmt::NameKey(fileName);
  // There is one entry, so no index size and no closing zero: the data follows the header, the
  // name and the two masked numbers. For "a.txt" n is 6, and the offset is the header size plus
  // 14.
  const std::uint64_t offset = Fmt::kHeaderSize + n + 8;
  if (offset + zip.GetCompressedSize() > 0xFFFFFFFFu) {
    *error = "the pak would pass 4 GiB";
    return false;
  }
  pak->clear();
  Append(pak, Fmt::kPerFileMagic, Fmt::kMagicSize);
  AppendU32(pak, n);
  Append(pak, fileName.c_str(), n);
  AppendU32(pak, static_cast<std::uint32_t>(offset) ^ key);
  AppendU32(pak, zip.GetCompressedSize() ^ key);
  Append(pak, zip.GetCompressed(), zip.GetCompressedSize());
  return true;
}

namespace {

// Walks depth first and names entries relative to the starting folder, so "bg\a.bmp" does not
// carry that folder's own name. Subfolders without files leave no entry.
bool Collect(const std::string& folder, const std::string& prefix, std::vector<PakEntry>* out, std::string* error) {
  WIN32_FIND_DATAA data;
  HANDLE h = FindFirstFileA((folder + "\\*").c_str(), &data);
  if (h == INVALID_HANDLE_VALUE) return true;  // an empty folder
  std::vector<std::pair<std::string, bool>> found;
  do {
    std::string name = data.cFileName;
    if (name == "." || name == "..") continue;
    found.emplace_back(name, (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0);
  } while (FindNextFileA(h, &data));
  FindClose(h);
  // Sorting makes the pak's order independent of the order in which the file system lists names.
  // The search handle is already closed, so recursion does not pile up open handles.
  std::sort(found.begin(), found.end());
  for (const auto& [name, isFolder] : found) {
    const std::string path = folder + "\\" + name;
    const std::string entryName = prefix.empty() ? name : prefix + "\\" + name;
    if (isFolder) {
      if (!Collect(path, entryName, out, error)) return false;
      continue;
    }
    PakEntry e;
    e.name = entryName;
    if (!ReadPlainFile(path, &e.data, error)) return false;
    out->push_back(std::move(e));
  }
  return true;
}

}  // namespace

bool CollectFolder(const std::string& folder, std::vector<PakEntry>* entries, std::string* error) {
  entries->clear();
  // INVALID_FILE_ATTRIBUTES has every bit set, so a missing path would pass the folder test and
  // needs the second comparison.
  if ((GetFileAttributesA(folder.c_str()) & FILE_ATTRIBUTE_DIRECTORY) == 0 ||
      GetFileAttributesA(folder.c_str()) == INVALID_FILE_ATTRIBUTES) {
    *error = "not a folder <" + folder + ">";
    return false;
  }
  return Collect(Base::RemoveDoubleBackslash(Base::SlashToBackslash(folder)), "", entries, error);
}

bool WriteDirectoryPak(const std::string& folder, const std::string& pakPath, std::string* error) {
  // Trailing backslashes are dropped so that "C:\data\" gives "C:\data.pak" beside the folder, not
  // a file inside it. The length test keeps a root such as "C:\" whole.
  std::string dir = Base::GetFullPath(folder);
  while (dir.size() > 3 && dir.back() == '\\') dir.pop_back();
  std::vector<PakEntry> entries;
  std::vector<std::uint8_t> pak;
  if (!CollectFolder(dir, &entries, error) || !BuildDirectoryPak(entries, &pak, error)) return false;
  return WriteFileBytes(pakPath.empty() ? dir + ".pak" : pakPath, pak, error);
}

bool WritePerFilePak(const std::string& file, std::string* pakPath, std::string* error) {
  const std::string full = Base::GetFullPath(file);
  std::string folder;
  std::string name;
  Base::SplitDirectoryAndFileName(full, &folder, &name);
  std::string data;
  std::vector<std::uint8_t> pak;
  if (!ReadPlainFile(full, &data, error) || !BuildPerFilePak(name, data, &pak, error)) return false;
  const std::string out = Fmt::PerFilePakPath(full);
  // The caller may pass null. The path is set before writing, so it is known even when the write
  // fails.
  if (pakPath != nullptr) *pakPath = out;
  return WriteFileBytes(out, pak, error);
}

// Writes to a temporary file beside the target and then moves it over, so a failed write does not
// damage an existing file. Both failure paths delete the temporary file.
bool WriteFileBytes(const std::string& path, const std::vector<std::uint8_t>& bytes, std::string* error) {
  const std::string temp = path + ".tmp";
  Base::File::CNormalFile f;
  if (bytes.size() > 0xFFFFFFFFu || !f.Create(temp, true) ||
      (!bytes.empty() && f.Write(bytes.data(), 1, static_cast<std::uint32_t>(bytes.size())) != bytes.size()) ||
      !f.Flush()) {
    f.Close();
    DeleteFileA(temp.c_str());
    *error = "cannot write <" + path + ">";
    return false;
  }
  // The file is closed before the move, because Windows may refuse to rename a file that is still
  // open.
  f.Close();
  if (!MoveFileExA(temp.c_str(), path.c_str(), MOVEFILE_REPLACE_EXISTING)) {
    DeleteFileA(temp.c_str());
    *error = "cannot replace <" + path + ">";
    return false;
  }
  return true;
}

}  // namespace VaduZiriZOV4er::Tools
