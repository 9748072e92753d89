/*
 * Opens files and passes reads and writes down through layers. CFile forwards to a CFileImpl,
 * whose Load picks a source: a CNormalFile when CFindFile sees an entry of that name on disk, else
 * one of the two pak readers. CNormalFile turns item counts into byte counts for CFileWin32, which
 * owns the Win32 handle and repeats broken transfers from their starting position. A Create or
 * Load has to succeed before the other calls do useful work, and a new open first closes what was
 * open. Without a source, CFile and CFileImpl answer reads, writes and size queries with 0.
 */
#include "base/file/file.h"

#include "base/debug/debug_print.h"
#include "base/file/pak.h"
#include "base/util/utility.h"
#include "platform/win32/file.h"
#include "platform/win32/kernel.h"
#include "platform/win32/path.h"

namespace VaduZiriZOV4er::Base::File {
namespace {

// Upper limit for repeating a whole transfer in ReadAll and WriteAll; an attempt starts again at
// the first byte of the block.
constexpr int kAttempts = 10;

// Keeps the system from showing critical-error dialogs during a lookup; restores the earlier mode on every
// way out.
class NonErrMes {
 public:
  // SetErrorMode acts on the whole process and returns the mode it replaces, which the destructor
  // puts back.
  NonErrMes() : m_OldMode(SetErrorMode(SEM_FAILCRITICALERRORS)) {}
  ~NonErrMes() { SetErrorMode(m_OldMode); }
  NonErrMes(const NonErrMes&) = delete;
  NonErrMes& operator=(const NonErrMes&) = delete;

 private:
  UINT m_OldMode;
};

// CreateFileA and FindFirstFileA report failure as INVALID_HANDLE_VALUE, while a closed member
// here holds nullptr, so both values have to be turned away.
bool ValidHandle(HANDLE h) { return h != nullptr && h != INVALID_HANDLE_VALUE; }

}  // namespace

// ---- CFileWin32 ----

CFileWin32::~CFileWin32() { Close(); }

// The old handle is closed before the new open, so a failed Create leaves the object with none.
// With truncate an existing file is emptied; without it the contents stay and the position moves
// to the end, so that the next write appends.
bool CFileWin32::Create(const std::string& path, bool truncate) {
  Close();
  HANDLE h = CreateFileA(path.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, truncate ? CREATE_ALWAYS : OPEN_ALWAYS,
                         FILE_ATTRIBUTE_NORMAL | (m_bWriteThrough ? FILE_FLAG_WRITE_THROUGH : 0), nullptr);
  if (!ValidHandle(h)) return false;
  m_hFile = h;
  if (truncate) {
    Seek(0, 0);
  } else {
    Seek(0, 2);
  }
  return true;
}

bool CFileWin32::Open(const std::string& path) {
  Close();
  // Sharing for reading admits other readers, but the open fails while someone holds the file open
  // for writing.
  HANDLE h = CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                         FILE_FLAG_SEQUENTIAL_SCAN | FILE_ATTRIBUTE_NORMAL, nullptr);
  if (!ValidHandle(h)) return false;
  m_hFile = h;
  return true;
}

void CFileWin32::Close() {
  if (ValidHandle(m_hFile)) CloseHandle(m_hFile);
  m_hFile = nullptr;
}

bool CFileWin32::IsValid() const { return ValidHandle(m_hFile); }

// Delivers n bytes or false. A failed ReadFile sends the position back to start and the block is
// read again from its first byte, so nothing from a broken attempt counts. When n is 0 the first
// call already satisfies got == n and the result is true.
bool CFileWin32::ReadAll(void* buffer, std::uint32_t n) {
  if (!IsValid()) return false;
  const std::uint64_t start = Tell64();
  auto* out = static_cast<std::uint8_t*>(buffer);
  for (int attempt = 0; attempt < kAttempts; ++attempt) {
    DWORD got = 0;
    if (!ReadFile(m_hFile, out, n, &got, nullptr)) {
      SeekTo(start);
      continue;
    }
    if (got == n) return true;
    // The file ends before n bytes: repeating would bring no more, so the position returns to
    // start at once. CNormalFile::Read depends on this, because it measures the tail from there.
    if (AtEnd()) {
      SeekTo(start);
      return false;
    }
    // Nothing arrived although the position is not exactly at the end, as after a seek beyond it.
    if (got == 0) return false;
    // Keep reading the rest behind what arrived.
    std::uint32_t done = got;
    bool retry = false;
    while (!retry) {
      DWORD more = 0;
      if (!ReadFile(m_hFile, out + done, n - done, &more, nullptr)) {
        retry = true;
        break;
      }
      // With n = 100 and 60 bytes from the first call, the next call asks for 40 at out + 60; done
      // reaching 100 ends the read.
      done += more;
      if (done == n) return true;
      if (more == 0) return false;
      // The end was met while fetching the rest, so the block is tried again from start.
      if (AtEnd()) retry = true;
    }
    SeekTo(start);
  }
  SeekTo(start);
  return false;
}

// Writes the block piece by piece until done reaches n. An error, or a call that writes nothing,
// abandons the attempt and rewrites the block from start. After the last failed attempt the
// position is back at start, but bytes that did reach the file are not undone.
bool CFileWin32::WriteAll(const void* buffer, std::uint32_t n) {
  if (!IsValid()) return false;
  const std::uint64_t start = Tell64();
  const auto* in = static_cast<const std::uint8_t*>(buffer);
  for (int attempt = 0; attempt < kAttempts; ++attempt) {
    std::uint32_t done = 0;
    for (;;) {
      DWORD wrote = 0;
      if (!WriteFile(m_hFile, in + done, n - done, &wrote, nullptr) || (wrote == 0 && done < n)) break;
      done += wrote;
      if (done == n) return true;
    }
    SeekTo(start);
  }
  SeekTo(start);
  return false;
}

bool CFileWin32::Seek(std::int32_t offset, int origin) {
  if (!IsValid()) return false;
  DWORD method;
  switch (origin) {
    case 0:
      method = FILE_BEGIN;
      break;
    case 1:
      method = FILE_CURRENT;
      break;
    case 2:
      method = FILE_END;
      break;
    default:
      return false;
  }
  // Without a high part the distance is a signed 32-bit value; SeekFromStart takes over for
  // positions beyond that.
  return SetFilePointer(m_hFile, offset, nullptr, method) != INVALID_SET_FILE_POINTER;
}

bool CFileWin32::SeekFromStart(std::uint64_t position) {
  // SetFilePointer takes a signed 64-bit distance, so a position with the top bit set would count
  // as negative.
  if (!IsValid() || position > 0x7FFFFFFFFFFFFFFFull) return false;
  LONG high = static_cast<LONG>(position >> 32);
  // A low half of 0xFFFFFFFF equals INVALID_SET_FILE_POINTER but is also a legal result, for
  // example for position 0x1FFFFFFFF. The error code is cleared first so that it can tell the two
  // apart.
  SetLastError(ERROR_SUCCESS);
  const DWORD low =
      SetFilePointer(m_hFile, static_cast<LONG>(static_cast<std::uint32_t>(position)), &high, FILE_BEGIN);
  return low != INVALID_SET_FILE_POINTER || GetLastError() == ERROR_SUCCESS;
}

void CFileWin32::SeekTo(std::uint64_t position) {
  // The seek back after a failed transfer keeps that transfer's error code for the caller.
  const DWORD error = GetLastError();
  LONG high = static_cast<LONG>(position >> 32);
  if (IsValid()) SetFilePointer(m_hFile, static_cast<LONG>(static_cast<std::uint32_t>(position)), &high, FILE_BEGIN);
  SetLastError(error);
}

// Asks for the position by moving 0 bytes from the current one. The high half goes through an
// unsigned type before the shift, which prevents sign extension.
std::uint64_t CFileWin32::Tell64() {
  if (!IsValid()) return 0;
  LONG high = 0;
  SetLastError(ERROR_SUCCESS);
  const DWORD low = SetFilePointer(m_hFile, 0, &high, FILE_CURRENT);
  if (low == INVALID_SET_FILE_POINTER && GetLastError() != ERROR_SUCCESS) return 0;
  return (static_cast<std::uint64_t>(static_cast<std::uint32_t>(high)) << 32) | low;
}

bool CFileWin32::AtEnd() {
  std::uint64_t size = 0;
  // Compares for equality, so a position beyond the end does not count as the end.
  return GetSize64(&size) && Tell64() == size;
}

std::uint32_t CFileWin32::Tell() {
  if (!IsValid()) return 0;
  DWORD pos = SetFilePointer(m_hFile, 0, nullptr, FILE_CURRENT);
  return pos == INVALID_SET_FILE_POINTER ? 0 : pos;
}

std::uint32_t CFileWin32::GetSize() {
  if (!IsValid()) return INVALID_FILE_SIZE;
  // Gives the low 32 bits of the size; GetSize64 is the call for files of 4 GiB and more.
  return GetFileSize(m_hFile, nullptr);
}

bool CFileWin32::GetSize64(std::uint64_t* size) {
  if (!IsValid() || size == nullptr) return false;
  DWORD high = 0;
  // As with the position, a low half of 0xFFFFFFFF can be a real size, so the error code decides.
  SetLastError(ERROR_SUCCESS);
  DWORD low = GetFileSize(m_hFile, &high);
  if (low == INVALID_FILE_SIZE && GetLastError() != ERROR_SUCCESS) return false;
  *size = (static_cast<std::uint64_t>(high) << 32) | low;
  return true;
}

bool CFileWin32::Flush() { return IsValid() && FlushFileBuffers(m_hFile); }

// ---- CNormalFile ----

CNormalFile::~CNormalFile() { Close(); }

bool CNormalFile::Create(const std::string& path, bool truncate) { return m_File.Create(path, truncate); }

int CNormalFile::Load(const std::string& path) {
  Close();
  return m_File.Open(path) ? 1 : 0;
}

void CNormalFile::Close() { m_File.Close(); }

std::uint32_t CNormalFile::Read(void* buffer, std::uint32_t itemSize, std::uint32_t count) {
  if (itemSize == 0 || count == 0) return 0;
  // Sizes in 64 bits: a product beyond 32 bits is the tail case, never a wrapped small read.
  const std::uint64_t total = static_cast<std::uint64_t>(itemSize) * count;
  if (total <= 0xFFFFFFFFu && m_File.ReadAll(buffer, static_cast<std::uint32_t>(total))) return count;
  // ReadAll has put the position back, so pos is still where this read began and size - pos is
  // what the file has left.
  const std::uint64_t pos = m_File.Tell();
  const std::uint64_t size = m_File.GetSize();
  if (size == INVALID_FILE_SIZE || pos > size) return 0;
  if (pos + total > size) {
    const auto rest = static_cast<std::uint32_t>(size - pos);
    // With 10 bytes left and 5 items of 4 bytes wanted, total is 20 and rest is 10: the 10 bytes
    // are read and 10 / 4 = 2 whole items are reported. The 2 odd bytes are in the buffer too, and
    // the position is at the end.
    if (m_File.ReadAll(buffer, rest)) return rest / itemSize;
  }
  return 0;
}

std::uint32_t CNormalFile::Write(const void* buffer, std::uint32_t itemSize, std::uint32_t count) {
  if (itemSize == 0 || count == 0) return 0;
  const std::uint64_t total = static_cast<std::uint64_t>(itemSize) * count;
  if (total > 0xFFFFFFFFu) return 0;
  // All or nothing: a partly written block is reported as 0 items.
  return m_File.WriteAll(buffer, static_cast<std::uint32_t>(total)) ? count : 0;
}

std::uint32_t CNormalFile::GetSize() { return m_File.GetSize(); }
bool CNormalFile::Seek(std::int32_t offset, int origin) { return m_File.Seek(offset, origin); }
std::uint32_t CNormalFile::Tell() { return m_File.Tell(); }

void CNormalFile::Rewind() {
  if (m_File.IsValid()) m_File.Seek(0, 0);
}

bool CNormalFile::IsOpen() { return m_File.IsValid(); }
bool CNormalFile::Flush() { return m_File.Flush(); }

// ---- CFileImpl ----

CFileImpl::~CFileImpl() { Close(); }

bool CFileImpl::Create(const std::string& path, bool truncate) {
  Close();
  auto* file = new CNormalFile();
  // The member takes ownership before the open is tried, so Close can delete the object on
  // failure.
  m_pSource = file;
  if (!file->Create(GetFullPath(path), truncate)) {
    DebugPrintAlways("error：ファイルの作成に失敗しました。<%s> [CFileImpl::Create()]",
                     platform::PathForPeople(GetFullPath(path)).c_str());
    Close();
    return false;
  }
  return true;
}

// Chooses the source once, in the order disk, per-file pak, directory pak. The choice is final:
// when the chosen source cannot be opened, the load fails and the next kind is not tried. A folder
// of the wanted name therefore hides a pak entry and then fails to open.
int CFileImpl::Load(const std::string& path) {
  Close();
  if (path.empty()) return 0;
  NonErrMes guard;
  const std::string full = GetFullPath(path);
  CFindFile find;
  if (find.Find(full)) {
    m_pSource = new CNormalFile();  // a plain file (or folder) of that name always wins
  } else if (IsPerFilePak(full)) {
    m_pSource = new CZipSingleFile();
  } else {
    m_pSource = new CZipArchiveFile();
  }
  // A pak reader may answer 0 or -1; both become 0 here.
  if (m_pSource->Load(full) != 1) {
    Close();
    return 0;
  }
  return 1;
}

void CFileImpl::Close() {
  // The virtual destructor of IFile closes whichever source was chosen.
  delete m_pSource;
  m_pSource = nullptr;
}

std::uint32_t CFileImpl::Read(void* buffer, std::uint32_t itemSize, std::uint32_t count) {
  return m_pSource != nullptr ? m_pSource->Read(buffer, itemSize, count) : 0;
}
std::uint32_t CFileImpl::Write(const void* buffer, std::uint32_t itemSize, std::uint32_t count) {
  return m_pSource != nullptr ? m_pSource->Write(buffer, itemSize, count) : 0;
}
std::uint32_t CFileImpl::GetSize() { return m_pSource != nullptr ? m_pSource->GetSize() : 0; }
bool CFileImpl::Seek(std::int32_t offset, int origin) {
  return m_pSource != nullptr && m_pSource->Seek(offset, origin);
}
std::uint32_t CFileImpl::Tell() { return m_pSource != nullptr ? m_pSource->Tell() : 0; }
void CFileImpl::Rewind() {
  if (m_pSource != nullptr) m_pSource->Rewind();
}
bool CFileImpl::IsOpen() { return m_pSource != nullptr && m_pSource->IsOpen(); }

// ---- CFile ----

CFile::~CFile() { Close(); }

bool CFile::Create(const std::string& path, bool truncate) {
  Close();
  m_pImpl = new CFileImpl();
  // After a failed Create the CFileImpl stays, but it has no source, so IsOpen is false.
  return m_pImpl->Create(path, truncate);
}

int CFile::Load(const std::string& path) {
  Close();
  m_pImpl = new CFileImpl();
  if (m_pImpl->Load(path) == 1) return 1;
  Close();
  return 0;
}

void CFile::Close() {
  delete m_pImpl;
  m_pImpl = nullptr;
}

std::uint32_t CFile::Read(void* buffer, std::uint32_t itemSize, std::uint32_t count) {
  return m_pImpl != nullptr ? m_pImpl->Read(buffer, itemSize, count) : 0;
}
std::uint32_t CFile::Write(const void* buffer, std::uint32_t itemSize, std::uint32_t count) {
  return m_pImpl != nullptr ? m_pImpl->Write(buffer, itemSize, count) : 0;
}
std::uint32_t CFile::GetSize() { return m_pImpl != nullptr ? m_pImpl->GetSize() : 0; }
bool CFile::Seek(std::int32_t offset, int origin) { return m_pImpl != nullptr && m_pImpl->Seek(offset, origin); }
std::uint32_t CFile::Tell() { return m_pImpl != nullptr ? m_pImpl->Tell() : 0; }
void CFile::Rewind() {
  if (m_pImpl != nullptr) m_pImpl->Rewind();
}
bool CFile::IsOpen() { return m_pImpl != nullptr && m_pImpl->IsOpen(); }

// ---- CFindFile ----

CFindFile::~CFindFile() { Close(); }

bool CFindFile::Find(const std::string& path) {
  WIN32_FIND_DATAA data;
  return Find(path, &data);
}

bool CFindFile::Find(const std::string& path, WIN32_FIND_DATAA* data) {
  Close();
  WIN32_FIND_DATAA scratch;
  // FindFirstFileA needs a place for its result, so scratch stands in when the caller passes null.
  HANDLE h = FindFirstFileA(path.c_str(), data ? data : &scratch);
  if (!ValidHandle(h)) return false;
  m_hFind = h;
  return true;
}

bool CFindFile::FindNext(WIN32_FIND_DATAA* data) {
  WIN32_FIND_DATAA scratch;
  return ValidHandle(m_hFind) && FindNextFileA(m_hFind, data ? data : &scratch);
}

void CFindFile::Close() {
  // A search handle has to be ended with FindClose; CloseHandle is for file handles.
  if (ValidHandle(m_hFind)) FindClose(m_hFind);
  m_hFind = nullptr;
}

}  // namespace VaduZiriZOV4er::Base::File
