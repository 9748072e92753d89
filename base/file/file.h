// Reading and writing files. Every subsystem reads game data through IFile and opens files through CFile,
// which decides once per open where the bytes come from: a plain disk file, a per-file pak or the directory
// pak of the nearest enclosing folder (pak.h). Writing always goes to a plain disk file.
//
// Paths are CP932 strings with "\", relative to the current folder unless absolute.
#pragma once

#include "platform/win32/types.h"

#include <cstdint>
#include <string>

struct WIN32_FIND_DATAA;

namespace VaduZiriZOV4er::Base::File {

class IFile {
 public:
  // Opens a disk file for writing (append when truncate is false).
  virtual bool Create(const std::string& path, bool truncate) = 0;
  // 1 opened; 0 or -1 failed.
  virtual int Load(const std::string& path) = 0;
  virtual void Close() = 0;
  // Number of whole items read.
  virtual std::uint32_t Read(void* buffer, std::uint32_t itemSize, std::uint32_t count) = 0;
  virtual std::uint32_t Write(const void* buffer, std::uint32_t itemSize, std::uint32_t count) = 0;
  virtual std::uint32_t GetSize() = 0;
  // origin 0 from the beginning, 1 from the current position, 2 from the end.
  virtual bool Seek(std::int32_t offset, int origin) = 0;
  virtual std::uint32_t Tell() = 0;
  virtual void Rewind() = 0;
  virtual bool IsOpen() = 0;
  virtual ~IFile() = default;
};

// One Win32 file handle with full reads and writes that retry.
class CFileWin32 {
 public:
  CFileWin32() = default;
  virtual ~CFileWin32();
  CFileWin32(const CFileWin32&) = delete;
  CFileWin32& operator=(const CFileWin32&) = delete;

  // Read and write, no sharing; CREATE_ALWAYS when truncate, else OPEN_ALWAYS.
  bool Create(const std::string& path, bool truncate);
  // Read only, shared for reading, the file must exist.
  bool Open(const std::string& path);
  // Open under the name the setup program uses: sequential reading of an existing file.
  bool OpenRead(const std::string& path) { return Open(path); }
  // Later Create calls open with the file system's write-through flag: a write returns once it is on disk.
  void SetWriteThrough(bool writeThrough) { m_bWriteThrough = writeThrough; }
  void Close();
  bool IsValid() const;
  // All n bytes, with up to 10 attempts; a read that cannot be completed leaves the position where it was
  // (except when a call delivers nothing at all).
  bool ReadAll(void* buffer, std::uint32_t n);
  bool WriteAll(const void* buffer, std::uint32_t n);
  bool Seek(std::int32_t offset, int origin);
  std::uint32_t Tell();
  // INVALID_FILE_SIZE (0xFFFFFFFF) when no handle is open or the size cannot be read.
  std::uint32_t GetSize();
  // The full 64-bit size; false when no handle is open or the size cannot be read.
  bool GetSize64(std::uint64_t* size);
  // Moves to a position counted from the start in 64 bits (beyond the reach of Seek's signed offset).
  bool SeekFromStart(std::uint64_t position);
  bool Flush();

 private:
  // The retrying transfers remember and restore the position in 64 bits, so that a retry in a file larger
  // than 4 GiB goes back to where it started.
  void SeekTo(std::uint64_t position);
  std::uint64_t Tell64();
  bool AtEnd();

  HANDLE m_hFile = nullptr;
  bool m_bWriteThrough = false;
};

// A disk file.
class CNormalFile : public IFile {
 public:
  CNormalFile() = default;
  ~CNormalFile() override;

  bool Create(const std::string& path, bool truncate) override;
  int Load(const std::string& path) override;
  void Close() override;
  std::uint32_t Read(void* buffer, std::uint32_t itemSize, std::uint32_t count) override;
  std::uint32_t Write(const void* buffer, std::uint32_t itemSize, std::uint32_t count) override;
  std::uint32_t GetSize() override;
  bool Seek(std::int32_t offset, int origin) override;
  std::uint32_t Tell() override;
  void Rewind() override;
  bool IsOpen() override;
  // Writes the file's data through to the disk.
  bool Flush();
  // The 64-bit size and position of files larger than the 32-bit interface reaches.
  bool GetSize64(std::uint64_t* size) { return m_File.GetSize64(size); }
  bool SeekFromStart(std::uint64_t position) { return m_File.SeekFromStart(position); }

 private:
  CFileWin32 m_File;
};

// Holds the source that an open chose.
class CFileImpl : public IFile {
 public:
  CFileImpl() = default;
  ~CFileImpl() override;
  CFileImpl(const CFileImpl&) = delete;
  CFileImpl& operator=(const CFileImpl&) = delete;

  bool Create(const std::string& path, bool truncate) override;
  // The lookup: plain file, else per-file pak, else the nearest directory pak.
  int Load(const std::string& path) override;
  void Close() override;
  std::uint32_t Read(void* buffer, std::uint32_t itemSize, std::uint32_t count) override;
  std::uint32_t Write(const void* buffer, std::uint32_t itemSize, std::uint32_t count) override;
  std::uint32_t GetSize() override;
  bool Seek(std::int32_t offset, int origin) override;
  std::uint32_t Tell() override;
  void Rewind() override;
  bool IsOpen() override;

 private:
  IFile* m_pSource = nullptr;
};

// The facade every subsystem uses.
class CFile : public IFile {
 public:
  CFile() = default;
  ~CFile() override;
  CFile(const CFile&) = delete;
  CFile& operator=(const CFile&) = delete;

  bool Create(const std::string& path, bool truncate) override;
  int Load(const std::string& path) override;
  void Close() override;
  std::uint32_t Read(void* buffer, std::uint32_t itemSize, std::uint32_t count) override;
  std::uint32_t Write(const void* buffer, std::uint32_t itemSize, std::uint32_t count) override;
  std::uint32_t GetSize() override;
  bool Seek(std::int32_t offset, int origin) override;
  std::uint32_t Tell() override;
  void Rewind() override;
  bool IsOpen() override;

 private:
  CFileImpl* m_pImpl = nullptr;
};

// Existence test of a file or folder.
class CFindFile {
 public:
  CFindFile() = default;
  virtual ~CFindFile();
  CFindFile(const CFindFile&) = delete;
  CFindFile& operator=(const CFindFile&) = delete;

  // True when an entry of that name exists; the search stays open until the next Find, Close or the end.
  bool Find(const std::string& path);
  // The same, filling data with the first entry (path may hold the wildcards "*" and "?").
  bool Find(const std::string& path, WIN32_FIND_DATAA* data);
  // The next entry of the open search; false when none is open or no entry is left.
  bool FindNext(WIN32_FIND_DATAA* data);
  void Close();

 private:
  HANDLE m_hFind = nullptr;
};

}  // namespace VaduZiriZOV4er::Base::File
