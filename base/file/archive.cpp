/*
 * Moves values between memory and a growing byte buffer, and the buffer between memory and disk.
 * The typed calls end in SerializeBytes, which alone appends, copies out and moves the position
 * while fields are processed. Loading needs no check after each field, since a short read sets a
 * mark that lasts until Clear or SetStoring. Load and the two saves pass the whole buffer through
 * CZip, and both saves share _WriteBlob.
 */
#include "base/file/archive.h"

#include "base/file/file.h"
#include "base/file/pak.h"
#include "base/memory/allocator.h"
#include "base/util/utility.h"
#include "platform/win32/file.h"
#include "platform/win32/kernel.h"
#include "platform/win32/path.h"

#include <bit>
#include <cstring>

namespace VaduZiriZOV4er::Base::File {

// Values are copied as they lie in memory, so the host's byte order and these sizes are the file
// format itself.
static_assert(std::endian::native == std::endian::little, "the archive stream is little-endian");
static_assert(sizeof(Int128) == 16 && sizeof(double) == 8 && sizeof(Long64) == 8 && sizeof(bool) == 1 &&
              sizeof(float) == 4 && sizeof(Long32) == 4);

using Allocator::CAllocatorManager;

CArchive::CArchive(bool storing) {
  Clear();
  SetStoring(storing);
}

IArchive& CArchive::Clear() {
  m_Position = 0;
  m_bStoring = true;
  m_bUnderrun = false;
  m_bDamaged = false;
  m_Buffer.clear();
  return *this;
}

// The buffer is kept: switching to loading after storing reads back what was just written.
IArchive& CArchive::SetStoring(bool storing) {
  m_bStoring = storing;
  m_Position = storing ? static_cast<std::uint32_t>(m_Buffer.size()) : 0;
  m_bUnderrun = false;
  m_bDamaged = false;
  return *this;
}

// GetBuffer lets callers shrink the buffer behind the position; the comparison keeps the
// subtraction from wrapping to a huge count.
std::uint32_t CArchive::Remaining() const {
  return m_Position < m_Buffer.size() ? static_cast<std::uint32_t>(m_Buffer.size() - m_Position) : 0;
}

IArchive& CArchive::SerializeBytes(void* buffer, std::uint32_t length) {
  if (length == 0) return *this;
  if (m_bStoring) {
    const auto* p = static_cast<const std::uint8_t*>(buffer);
    m_Buffer.insert(m_Buffer.end(), p, p + length);
    m_Position = static_cast<std::uint32_t>(m_Buffer.size());
    return *this;
  }
  // With 3 bytes left, a 4-byte integer loads as 0 and the 3 bytes remain, so a later 1-byte read
  // still succeeds. Only the mark shows that the values are out of step.
  if (Remaining() < length) {
    m_bUnderrun = true;
    std::memset(buffer, 0, length);
    return *this;
  }
  std::memcpy(buffer, m_Buffer.data() + m_Position, length);
  m_Position += length;
  return *this;
}

IArchive& CArchive::Serialize(bool& value) {
  // One byte; a loaded byte other than 0 reads as true (a bool may hold no other value).
  std::uint8_t b = value ? 1 : 0;
  SerializeBytes(&b, 1);
  if (!m_bStoring) value = b != 0;
  return *this;
}

// "abc" is stored as 7 bytes: the length 3 in four bytes, then the three characters.
IArchive& CArchive::SerializeString(std::string& value) {
  if (m_bStoring) {
    std::uint32_t n = static_cast<std::uint32_t>(value.size());
    Serialize(n);
    SerializeBytes(value.data(), n);
    return *this;
  }
  std::uint32_t n = 0;
  Serialize(n);
  if (n == 0 || n > Remaining()) {
    // An underrun (the length comes from the file): nothing is allocated, the position stays.
    if (n != 0) m_bUnderrun = true;
    value.clear();
    return *this;
  }
  auto* text = static_cast<char*>(CAllocatorManager::Alloc(static_cast<std::size_t>(n) + 1));
  if (text == nullptr) {
    value.clear();
    return *this;
  }
  SerializeBytes(text, n);
  text[n] = '\0';
  // The position has already passed all n bytes, so the next field is read correctly even when the
  // text is cut here.
  value.assign(text);  // ends at the first zero byte
  CAllocatorManager::Free(text);
  return *this;
}

IArchive& CArchive::Serialize(ISerialize& object) {
  object.Serialize(*this);
  return *this;
}

IArchive& CArchive::SerializeArchive(IArchive& other) {
  if (m_bStoring) {
    std::vector<std::uint8_t>& bytes = other.GetBuffer();
    std::uint32_t n = static_cast<std::uint32_t>(bytes.size());
    Serialize(n);
    SerializeBytes(bytes.data(), n);
    return *this;
  }
  // Clear switches the nested archive to storing, so its own direction is saved first and put
  // back.
  const bool otherStoring = other.IsStoring();
  other.Clear();
  other.SetStoring(otherStoring);
  std::uint32_t n = 0;
  Serialize(n);
  if (n > Remaining()) {  // an underrun: the nested archive stays empty
    m_bUnderrun = true;
    return *this;
  }
  std::vector<std::uint8_t>& bytes = other.GetBuffer();
  bytes.resize(n);
  SerializeBytes(bytes.data(), n);
  // The bytes were put in behind the archive's back; this sets its position again, to n when
  // storing or 0 when loading.
  other.SetStoring(otherStoring);
  return *this;
}

IArchive& CArchive::Assign(IArchive& other) {
  Clear();
  m_Buffer = other.GetBuffer();
  SetStoring(other.IsStoring());
  // Must come last, because SetStoring has just reset the position.
  m_Position = other.GetPosition();
  return *this;
}

bool CArchive::Load(const std::string& path) {
  const bool storing = m_bStoring;
  Clear();
  CNormalFile file;
  bool ok = false;
  // The result is moved on before each stage, so whichever step fails leaves its own reason
  // behind.
  m_LoadResult = LoadResult::kMissing;
  if (file.Load(GetFullPath(path)) == 1) {
    const std::uint32_t size = file.GetSize();
    m_LoadResult = size == 0 ? LoadResult::kEmpty : LoadResult::kUnreadable;
    if (size != 0xFFFFFFFFu && size != 0) {
      auto* blob = static_cast<std::uint8_t*>(CAllocatorManager::Alloc(size));
      if (blob != nullptr && file.Read(blob, 1, size) == size) {
        m_LoadResult = LoadResult::kUndecodable;
        CZip zip;
        // A blob that does not decode is named in the decoder's line.
        if (zip.SetCompressed(blob, size, platform::PathForPeople(GetFullPath(path))) && zip.Uncompress()) {
          m_Buffer.assign(zip.GetUncompressed(), zip.GetUncompressed() + zip.GetUncompressedSize());
          m_LoadResult = LoadResult::kLoaded;
          ok = true;
        }
      }
      if (blob != nullptr) CAllocatorManager::Free(blob);
    }
  } else {
    // Read at once, before another system call can replace the error code of the failed open.
    const DWORD error = GetLastError();
    if (error != ERROR_FILE_NOT_FOUND && error != ERROR_PATH_NOT_FOUND) m_LoadResult = LoadResult::kUnopenable;
  }
  if (!ok) m_Buffer.clear();
  // Clear left the archive storing. Restoring the direction after the buffer is filled also gives
  // the position that matches the new size.
  SetStoring(storing);
  return ok;
}

bool CArchive::_WriteBlob(const std::string& file) {
  // Compress first: nothing on disk changes unless the whole blob exists.
  CZip zip;
  // The size is checked before the cast, which would otherwise drop the high bits and compress
  // only part of the buffer.
  if (m_Buffer.size() > 0xFFFFFFFFu ||
      !zip.Compress(m_Buffer.data(), static_cast<std::uint32_t>(m_Buffer.size()))) {
    return false;
  }
  CNormalFile out;
  // The blob is written as one element, so a result of 1 means all of it was written.
  const bool ok = out.Create(file, true) &&
                  out.Write(zip.GetCompressed(), zip.GetCompressedSize(), 1) == 1 && out.Flush();
  // Closed before the delete, since Windows may refuse to delete a file that is still open.
  out.Close();
  if (!ok) DeleteFileA(file.c_str());
  return ok;
}

bool CArchive::Save(const std::string& path) {
  const std::string full = GetFullPath(path);
  std::string folder;
  std::string name;
  SplitDirectoryAndFileName(full, &folder, &name);
  if (name.empty()) return false;
  if (!folder.empty()) CreateDirectories(folder);

  // For "a.dat" this is "a.dat.tmp" beside it, so the rename stays on one volume and needs no
  // copy.
  const std::string temp = full + ".tmp";
  bool ok = _WriteBlob(temp);
  ok = ok && MoveFileExA(temp.c_str(), full.c_str(), MOVEFILE_REPLACE_EXISTING);
  if (!ok) DeleteFileA(temp.c_str());
  return ok;
}

bool CArchive::Save(const std::string& path, CPendingFiles& pending) {
  std::string folder;
  std::string name;
  SplitDirectoryAndFileName(GetFullPath(path), &folder, &name);
  // Refused before Add, so a path without a file name never enters the set.
  if (name.empty()) return false;
  return _WriteBlob(pending.Add(path));
}

}  // namespace VaduZiriZOV4er::Base::File
