// Pak archives and compressed blobs: CZip makes and decodes blobs; CZipArchiveFile serves an entry of the
// nearest directory pak, CZipSingleFile the file of a per-file pak (formats in pak_format.h). Both decode the
// whole entry at open time and then serve it read-only through IFile.
#pragma once

#include "base/file/file.h"

#include <cstdint>
#include <string>

namespace VaduZiriZOV4er::Base::File {

class CZip {
 public:
  CZip() = default;
  virtual ~CZip();
  CZip(const CZip&) = delete;
  CZip& operator=(const CZip&) = delete;

  // Makes a blob of length bytes (length 0 gives the blob of an empty stream). False when the output cannot
  // be allocated or zlib fails. The blob lives until the next Compress or the destructor.
  bool Compress(const void* data, std::uint32_t length);
  const std::uint8_t* GetCompressed() const { return m_pCompressed; }
  std::uint32_t GetCompressedSize() const { return m_CompressedSize; }

  // Sets the blob to decode (not owned) and frees earlier decoded bytes; always true. name, when given, is the
  // file the blob comes from, as its lines name it (a save's path, the file read out of a pak).
  bool SetCompressed(std::uint8_t* blob, std::uint32_t length, const std::string& name = std::string());
  // Decodes the blob set before. The head scramble is undone in the caller's buffer, so it is changed. A
  // blob whose sizes do not fit its data is refused with one log line, which names its file (once in a run).
  bool Uncompress();
  const std::uint8_t* GetUncompressed() const { return m_pUncompressed; }
  std::uint32_t GetUncompressedSize() const { return m_UncompressedSize; }
  // Frees the decoded bytes.
  void ResetUncompressed();

 private:
  // Encoder side.
  const void* m_pSource = nullptr;
  std::uint32_t m_SourceSize = 0;
  std::uint8_t* m_pCompressed = nullptr;
  std::uint32_t m_CompressedSize = 0;
  // Decoder side.
  std::uint8_t* m_pBlob = nullptr;
  std::uint32_t m_BlobSize = 0;
  std::string m_Name;
  std::uint8_t* m_pUncompressed = nullptr;
  std::uint32_t m_UncompressedSize = 0;
};

// A read-only file over decoded bytes.
class CCompressFileBase : public IFile {
 public:
  CCompressFileBase() = default;
  ~CCompressFileBase() override;

  // Refused with a log line: compressed files are read-only.
  bool Create(const std::string& path, bool truncate) override;
  // Close, _Load, Rewind; returns what _Load returned.
  int Load(const std::string& path) override;
  void Close() override;
  std::uint32_t Read(void* buffer, std::uint32_t itemSize, std::uint32_t count) override;
  std::uint32_t Write(const void* buffer, std::uint32_t itemSize, std::uint32_t count) override;
  std::uint32_t GetSize() override;
  // Any target from 0 on is accepted, also one beyond the size (reads there give nothing); a target before
  // the start is refused.
  bool Seek(std::int32_t offset, int origin) override;
  std::uint32_t Tell() override;
  void Rewind() override;
  bool IsOpen() override;

  // 1 found and decoded; 0 no usable pak; -1 (directory paks) the entry is missing or cannot be read.
  virtual int _Load(const std::string& path) = 0;
  virtual void ResetDecoder();

 protected:
  // Reads and decodes length bytes at offset of an open pak; on success the file serves them.
  bool ReadBlob(CNormalFile& pak, std::uint32_t offset, std::uint32_t length, const char* allocFailure,
                const std::string& path);

  const std::uint8_t* m_pData = nullptr;
  std::uint32_t m_Size = 0;
  const std::uint8_t* m_pCursor = nullptr;
  std::uint32_t m_Position = 0;
  CZip m_Zip;
};

class CZipArchiveFile : public CCompressFileBase {
 public:
  int _Load(const std::string& path) override;
};

class CZipSingleFile : public CCompressFileBase {
 public:
  int _Load(const std::string& path) override;
};

// True when the per-file pak of the path exists, opens, carries its magic and stores the path's file name
// (ASCII case ignored).
bool IsPerFilePak(const std::string& path);

}  // namespace VaduZiriZOV4er::Base::File
