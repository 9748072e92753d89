// The serialisation archive: a byte buffer with a direction. Storing appends values; loading takes them from
// a read position. An object describes its fields once in ISerialize::Serialize and the direction decides
// whether they are written or read.
//
// Byte stream: fixed-width values as their little-endian bytes; a string as a uint32 length and its bytes; a
// nested archive as a uint32 length and its bytes; no tags, gaps or alignment. A saved file is exactly one
// compressed blob (pak_format.h) of the buffer, with no header of its own.
#pragma once

#include "base/file/pending_files.h"

#include <cstdint>
#include <string>
#include <vector>

namespace VaduZiriZOV4er::Base::File {

class IArchive;

class ISerialize {
 public:
  virtual void Serialize(IArchive& archive) = 0;
  virtual ~ISerialize() = default;
};

// The fixed-width value types that have no plain C++ type of their own.
struct Int128 {
  std::uint64_t low;
  std::uint64_t high;
};
enum class Long64 : std::int64_t {};
enum class ULong64 : std::uint64_t {};
enum class Long32 : std::int32_t {};
enum class ULong32 : std::uint32_t {};

class IArchive {
 public:
  // Position 0, storing, buffer emptied.
  virtual IArchive& Clear() = 0;
  virtual bool Load(const std::string& path) = 0;
  virtual bool Save(const std::string& path) = 0;
  // The position becomes the buffer's size when storing, 0 when loading.
  virtual IArchive& SetStoring(bool storing) = 0;
  virtual bool IsStoring() = 0;
  virtual bool IsLoading() = 0;
  virtual IArchive& SerializeString(std::string& value) = 0;
  // Fixed-width values, one overload per width class.
  virtual IArchive& Serialize(Int128& value) = 0;          // 16 bytes
  virtual IArchive& Serialize(double& value) = 0;          // 8
  virtual IArchive& Serialize(std::int64_t& value) = 0;    // 8
  virtual IArchive& Serialize(std::uint64_t& value) = 0;   // 8
  virtual IArchive& Serialize(Long64& value) = 0;          // 8
  virtual IArchive& Serialize(bool& value) = 0;            // 1: the records' flags
  virtual IArchive& Serialize(std::uint32_t& value) = 0;   // 4: nested archive lengths
  virtual IArchive& Serialize(char& value) = 0;            // 1
  virtual IArchive& Serialize(std::int16_t& value) = 0;    // 2
  virtual IArchive& Serialize(std::int32_t& value) = 0;    // 4: the records' integers
  virtual IArchive& Serialize(ULong64& value) = 0;         // 8
  virtual IArchive& Serialize(float& value) = 0;           // 4: the records' floats
  virtual IArchive& Serialize(Long32& value) = 0;          // 4
  virtual IArchive& Serialize(ULong32& value) = 0;         // 4
  virtual IArchive& Serialize(std::uint16_t& value) = 0;   // 2
  virtual IArchive& Serialize(std::uint8_t& value) = 0;    // 1: nested archive bytes
  virtual IArchive& Serialize(ISerialize& object) = 0;
  virtual IArchive& SerializeArchive(IArchive& other) = 0;
  virtual IArchive& SerializeBytes(void* buffer, std::uint32_t length) = 0;
  virtual IArchive& Assign(IArchive& other) = 0;
  virtual std::vector<std::uint8_t>& GetBuffer() = 0;
  virtual std::uint32_t GetPosition() = 0;
  // Loading: true once a read found fewer bytes than it needed (the value was zero-filled or left empty).
  virtual bool HasUnderrun() = 0;
  // A reader that finds its data unusable marks the archive, so that the record's owner refuses the whole
  // load. Both marks are cleared by Clear and by SetStoring.
  virtual void SetDamaged() = 0;
  virtual bool IsDamaged() = 0;
  virtual ~IArchive() = default;
};

class CArchive : public IArchive {
 public:
  explicit CArchive(bool storing = true);
  ~CArchive() override = default;
  CArchive(const CArchive&) = delete;
  CArchive& operator=(const CArchive&) = delete;

  IArchive& Clear() override;
  // Reads a plain disk file (paks are not consulted) holding one blob. False, with the archive empty and
  // its direction as before, when the file cannot be opened, read or decoded; GetLoadResult tells which.
  bool Load(const std::string& path) override;
  // kMissing: no such file; kUnopenable: a file is there but could not be opened (no access, a folder);
  // kEmpty: it holds no bytes; kUnreadable: reading it failed; kUndecodable: read whole but holds no blob.
  enum class LoadResult { kLoaded, kMissing, kUnopenable, kEmpty, kUnreadable, kUndecodable };
  LoadResult GetLoadResult() const { return m_LoadResult; }
  // The same coarser: kNone when it loaded (or none ran); kMissing; kUnreadable when nothing is known of the
  // content (it could not be opened or read); kDamaged when it was read whole and holds no blob.
  enum class LoadFailure { kNone, kMissing, kUnreadable, kDamaged };
  LoadFailure GetLoadFailure() const {
    switch (m_LoadResult) {
      case LoadResult::kLoaded: return LoadFailure::kNone;
      case LoadResult::kMissing: return LoadFailure::kMissing;
      case LoadResult::kUnopenable:
      case LoadResult::kUnreadable: return LoadFailure::kUnreadable;
      case LoadResult::kEmpty:
      case LoadResult::kUndecodable: return LoadFailure::kDamaged;
    }
    return LoadFailure::kNone;
  }
  // Compresses first, writes a temporary file in the same folder, flushes it and renames it over the old
  // file. False on any failure, with the old file untouched. Missing folders are created.
  bool Save(const std::string& path) override;
  // The first half of a save of several files at once: the blob is written under the set's temporary name
  // for path, which the set's Commit puts in place. False when it could not be written whole.
  bool Save(const std::string& path, CPendingFiles& pending);
  IArchive& SetStoring(bool storing) override;
  bool IsStoring() override { return m_bStoring; }
  bool IsLoading() override { return !m_bStoring; }
  // Loading stops the string at its first zero byte; a length beyond the remaining bytes loads "".
  IArchive& SerializeString(std::string& value) override;
  IArchive& Serialize(Int128& value) override { return Fixed(value); }
  IArchive& Serialize(double& value) override { return Fixed(value); }
  IArchive& Serialize(std::int64_t& value) override { return Fixed(value); }
  IArchive& Serialize(std::uint64_t& value) override { return Fixed(value); }
  IArchive& Serialize(Long64& value) override { return Fixed(value); }
  IArchive& Serialize(bool& value) override;
  IArchive& Serialize(std::uint32_t& value) override { return Fixed(value); }
  IArchive& Serialize(char& value) override { return Fixed(value); }
  IArchive& Serialize(std::int16_t& value) override { return Fixed(value); }
  IArchive& Serialize(std::int32_t& value) override { return Fixed(value); }
  IArchive& Serialize(ULong64& value) override { return Fixed(value); }
  IArchive& Serialize(float& value) override { return Fixed(value); }
  IArchive& Serialize(Long32& value) override { return Fixed(value); }
  IArchive& Serialize(ULong32& value) override { return Fixed(value); }
  IArchive& Serialize(std::uint16_t& value) override { return Fixed(value); }
  IArchive& Serialize(std::uint8_t& value) override { return Fixed(value); }
  IArchive& Serialize(ISerialize& object) override;
  // A length beyond the remaining bytes loads an empty nested archive.
  IArchive& SerializeArchive(IArchive& other) override;
  // Loading with fewer than length bytes left fills the buffer with zeros and keeps the position.
  IArchive& SerializeBytes(void* buffer, std::uint32_t length) override;
  IArchive& Assign(IArchive& other) override;
  std::vector<std::uint8_t>& GetBuffer() override { return m_Buffer; }
  std::uint32_t GetPosition() override { return m_Position; }
  bool HasUnderrun() override { return m_bUnderrun; }
  void SetDamaged() override { m_bDamaged = true; }
  bool IsDamaged() override { return m_bDamaged; }

 private:
  template <class T>
  IArchive& Fixed(T& value) {
    static_assert(sizeof(T) <= 16);
    return SerializeBytes(&value, sizeof(T));
  }
  std::uint32_t Remaining() const;
  // Compresses the buffer and writes it to file, flushed; a failed write removes the file.
  bool _WriteBlob(const std::string& file);

  bool m_bStoring = true;
  std::vector<std::uint8_t> m_Buffer;
  std::uint32_t m_Position = 0;
  bool m_bUnderrun = false;
  bool m_bDamaged = false;
  LoadResult m_LoadResult = LoadResult::kLoaded;
};

}  // namespace VaduZiriZOV4er::Base::File
