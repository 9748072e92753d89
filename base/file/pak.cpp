/*
 * Reads files out of two kinds of pak and serves them from memory. Both _Load methods open the
 * pak, match the stored name without regard to case, decode the blob's offset and length with a
 * key made from that name, and hand them to ReadBlob. ReadBlob fetches the blob and lets CZip
 * inflate it; from then on Read and Seek of CCompressFileBase work on the inflated buffer, which
 * m_Zip owns, and the pak is closed. CZip::Compress builds blobs of the same layout. IsPerFilePak
 * is the test that CFileImpl::Load uses to choose between the two readers.
 */
#include "base/file/pak.h"

#include "base/debug/debug_print.h"
#include "base/file/pak_format.h"
#include "base/memory/allocator.h"
#include "base/memory/copy_memory.h"
#include "base/util/utility.h"
#include "platform/win32/path.h"

#include <zlib.h>

#include <cstring>

namespace VaduZiriZOV4er::Base::File {

using Allocator::CAllocatorManager;
namespace Fmt = PakFormat;

namespace {

// deflate never expands by more than this ratio; a blob claiming more is corrupt.
constexpr std::uint64_t kMaxInflateRatio = 1032;
constexpr std::uint64_t kMaxDecodedSize = Fmt::kMaxEntryBytes;

// A raw buffer from the allocator manager, released on every way out.
class RawBuffer {
 public:
  // A size beyond 32 bits gives a null buffer instead of a cut-off allocation: a length of
  // 0xFFFFFFFC plus 8 is 0x100000004, which would shrink to 4 in a 32-bit size_t. Users have to
  // test get() for null.
  explicit RawBuffer(std::uint64_t size)
      : m_p(size <= 0xFFFFFFFFu ? static_cast<std::uint8_t*>(CAllocatorManager::Alloc(static_cast<std::size_t>(size)))
                                : nullptr) {}
  ~RawBuffer() { CAllocatorManager::Free(m_p); }
  RawBuffer(const RawBuffer&) = delete;
  RawBuffer& operator=(const RawBuffer&) = delete;
  std::uint8_t* get() const { return m_p; }

 private:
  std::uint8_t* m_p;
};

// The zero-terminated name stored in n bytes; false when no zero byte ends it within them.
bool StoredName(const std::uint8_t* bytes, std::uint32_t n, std::string* name) {
  // The search stays within n bytes, so a name lacking its zero is refused instead of being read
  // past the buffer. Bytes behind the first zero are ignored.
  const void* zero = std::memchr(bytes, 0, n);
  if (zero == nullptr) return false;
  name->assign(reinterpret_cast<const char*>(bytes), static_cast<const std::uint8_t*>(zero) - bytes);
  return true;
}

bool HasMagic(const std::uint8_t* header, const char* magic) {
  return std::memcmp(header, magic, Fmt::kMagicSize) == 0;
}

// The per-file pak of a path with the header read: the open pak, N and the lower-cased file name.
struct PerFileHeader {
  // After OpenPerFilePak returns 1 the position is just behind the header, so the next Read
  // delivers the stored name.
  CNormalFile pak;
  std::uint32_t nameBytes = 0;
  // The name that was asked for, not the one in the pak; callers compare the two.
  std::string fileName;
  std::uint64_t pakSize = 0;
};

// 1 ready; 0 no pak of this kind (missing, short or another magic); -1 a header that does not fit (logged).
int OpenPerFilePak(const std::string& path, PerFileHeader* h) {
  std::string folder;
  std::string name;
  const std::string full = GetFullPath(path);
  SplitDirectoryAndFileName(full, &folder, &name);
  h->fileName = StringToLower(name);
  const std::string pakPath = Fmt::PerFilePakPath(full);
  if (h->pak.Load(pakPath) != 1) return 0;
  std::uint8_t header[Fmt::kHeaderSize];
  // A short file or another magic is no error: the path may belong to some other kind of file, so
  // nothing is logged.
  if (h->pak.Read(header, 1, sizeof(header)) != sizeof(header) || !HasMagic(header, Fmt::kPerFileMagic)) return 0;
  h->nameBytes = Fmt::ReadU32(header + Fmt::kMagicSize);
  // Behind the header come the name and two 32-bit values, offset and length, which make the 8
  // bytes. A name length of zero, above the limit or reaching past the end of the pak is refused
  // before callers allocate by it.
  if (!h->pak.GetSize64(&h->pakSize) || h->nameBytes == 0 || h->nameBytes > Fmt::kMaxNameBytes ||
      Fmt::kHeaderSize + static_cast<std::uint64_t>(h->nameBytes) + 8 > h->pakSize) {
    DebugPrintOnce(pakPath, "IsPerFilePak() パックファイルのヘッダが壊れています。[%s][name:%u][pak:%llu]",
                   platform::PathForPeople(pakPath).c_str(), h->nameBytes, static_cast<unsigned long long>(h->pakSize));
    return -1;
  }
  return 1;
}

}  // namespace

// Builds the pak's path from the folder, the title and the code of each extension character, so
// the characters t, x, t contribute 116, 120 and 116. The cast to a signed byte makes a byte such
// as 0x83 count as -125 whatever the signedness of char. Changing this scheme would make existing
// paks impossible to find.
std::string PakFormat::PerFilePakPath(const std::string& path) {
  std::string folder;
  std::string name;
  std::string title;
  std::string extension;
  const std::string full = GetFullPath(path);
  SplitDirectoryAndFileName(full, &folder, &name);
  SplitFileTitleAndExtension(full, &title, &extension);
  std::string pak = folder + "\\" + title;
  for (char c : extension) pak += IntToString(static_cast<std::int8_t>(c));
  return RemoveDoubleBackslash(pak + ".pak");
}

// ---- CZip ----

CZip::~CZip() {
  // The two output buffers belong to this object. The blob given to SetCompressed does not and is
  // left alone.
  CAllocatorManager::Free(m_pCompressed);
  ResetUncompressed();
}

// Produces the zlib stream followed by the source length in 4 bytes, with ScrambleHead applied to
// the whole. An earlier result is dropped first, so after a failure there is no compressed data.
// Empty input is allowed and gives a valid blob.
bool CZip::Compress(const void* data, std::uint32_t length) {
  CAllocatorManager::Free(m_pCompressed);
  m_pCompressed = nullptr;
  m_CompressedSize = 0;
  if (data == nullptr && length != 0) return false;
  static const std::uint8_t kNothing = 0;
  // Gives zlib a real address when the input is null with length 0; the byte is static because
  // m_pSource keeps the pointer after the call.
  m_pSource = data != nullptr ? data : &kNothing;
  m_SourceSize = length;
  const uLong bound = compressBound(length);
  // The sum is checked in 64 bits, since the blob's size is kept in 32.
  if (static_cast<std::uint64_t>(bound) + 5 > 0xFFFFFFFFu) return false;
  auto* out = static_cast<std::uint8_t*>(CAllocatorManager::Alloc(bound + 5));
  if (out == nullptr) return false;
  uLongf streamSize = bound + 4;
  // A stream longer than bound is refused so that the 4 length bytes fit behind it. With a bound
  // of 100 the buffer has 105 bytes; a stream of 60 gives a blob of 64.
  if (compress2(out, &streamSize, static_cast<const Bytef*>(m_pSource), length, 9) != Z_OK ||
      streamSize > bound) {
    CAllocatorManager::Free(out);
    return false;
  }
  Fmt::WriteU32(out + streamSize, length);
  m_CompressedSize = static_cast<std::uint32_t>(streamSize + 4);
  // Comes after the length is appended, because Uncompress undoes the scrambling before it reads
  // that length.
  Fmt::ScrambleHead(out, m_CompressedSize);
  m_pCompressed = out;
  return true;
}

// Stores the pointer without copying, so the blob has to stay alive until Uncompress has run. It
// is not const because Uncompress changes it in place; set a fresh blob before another run. The
// name is used in messages.
bool CZip::SetCompressed(std::uint8_t* blob, std::uint32_t length, const std::string& name) {
  ResetUncompressed();
  m_pBlob = blob;
  m_BlobSize = length;
  m_Name = name;
  return true;
}

void CZip::ResetUncompressed() {
  // Pointers taken from GetUncompressed die here, which is why CCompressFileBase::Close clears its
  // own along with this.
  CAllocatorManager::Free(m_pUncompressed);
  m_pUncompressed = nullptr;
  m_UncompressedSize = 0;
}

bool CZip::Uncompress() {
  ResetUncompressed();
  if (m_pBlob == nullptr || m_BlobSize == 0) return false;
  // The line of a refused blob: "<what>[<file>]<details>", once in a run for a named file.
  const auto refuse = [this](const char* what, const std::string& details) {
    if (m_Name.empty()) {
      DebugPrintAlways("CZip::Uncompress() %s%s", what, details.c_str());
    } else {
      DebugPrintOnce(m_Name, "CZip::Uncompress() %s[%s]%s", what, m_Name.c_str(), details.c_str());
    }
    return false;
  };
  // The last 4 bytes hold the decoded size; a shorter blob would make the subtraction below wrap.
  if (m_BlobSize < 4) return refuse("圧縮データが短すぎます。", FormatString("[%ubyte]", m_BlobSize));
  Fmt::ScrambleHead(m_pBlob, m_BlobSize);
  // A blob of 104 bytes has a stream of 100, so a claimed size above 100 * 1032 = 103200 is
  // refused.
  const std::uint64_t stream = m_BlobSize - 4u;
  const std::uint64_t size = Fmt::ReadU32(m_pBlob + stream);
  // A size no stream of this length can give (or too large to hold) is refused before any allocation.
  if (size > stream * kMaxInflateRatio || size > kMaxDecodedSize) {
    return refuse("展開後のサイズが不正です。",
                  FormatString("[src:%ubyte][dst:%ubyte]", m_BlobSize, static_cast<std::uint32_t>(size)));
  }
  // The extra byte keeps the request above zero for an empty file, which then has a non-null
  // buffer and counts as open with size 0.
  auto* out = static_cast<std::uint8_t*>(CAllocatorManager::Alloc(static_cast<std::size_t>(size) + 1));
  if (out == nullptr) {
    // Memory may be there the next time: said each time.
    DebugPrintAlways("CZip::Uncompress() メモリ割り当てに失敗！%s[dst_size:%ubyte]",
                     m_Name.empty() ? "" : ("[" + m_Name + "]").c_str(), static_cast<std::uint32_t>(size));
    return false;
  }
  uLongf outSize = static_cast<uLongf>(size);
  // zlib is told the claimed size as its limit, so a stream that yields more fails instead of
  // running over the buffer.
  int rc = uncompress(out, &outSize, m_pBlob, static_cast<uLong>(stream));
  if (rc != Z_OK) {
    CAllocatorManager::Free(out);
    return refuse("展開に失敗しました。", FormatString("[zlib:%d][src:%ubyte][dst:%ubyte]", rc, m_BlobSize,
                                                        static_cast<std::uint32_t>(size)));
  }
  m_pUncompressed = out;
  // Takes the length zlib really produced, which may be below the claimed size.
  m_UncompressedSize = static_cast<std::uint32_t>(outSize);
  return true;
}

// ---- CCompressFileBase ----

CCompressFileBase::~CCompressFileBase() { Close(); }

// Paks are read-only through this interface; even so, a file that was open is closed first.
bool CCompressFileBase::Create(const std::string&, bool) {
  Close();
  DebugPrintAlways("CCompressFileBase::Create() 圧縮ファイルの作成には対応していません。");
  return false;
}

// Template for both pak kinds: the old data goes, the subclass's _Load fills m_pData and m_Size
// through ReadBlob, and the position is set to 0. The subclass's 1, 0 or -1 is passed on
// unchanged.
int CCompressFileBase::Load(const std::string& path) {
  Close();
  int r = _Load(path);
  Rewind();
  return r;
}

void CCompressFileBase::Close() {
  // Frees the buffer that m_pData and m_pCursor point into, so both must be cleared with it.
  ResetDecoder();
  m_pData = nullptr;
  m_Size = 0;
  m_pCursor = nullptr;
  m_Position = 0;
}

void CCompressFileBase::ResetDecoder() { m_Zip.ResetUncompressed(); }

std::uint32_t CCompressFileBase::Read(void* buffer, std::uint32_t itemSize, std::uint32_t count) {
  if (itemSize == 0 || count == 0 || m_pData == nullptr || m_Position >= m_Size) return 0;
  const std::uint64_t want = static_cast<std::uint64_t>(itemSize) * count;
  // Cannot wrap, because a position at or behind the end has already returned 0.
  const std::uint64_t left = m_Size - m_Position;
  if (want > left) {
    CopyMemoryFast(buffer, m_pData + m_Position, static_cast<std::size_t>(left));
    m_Position += static_cast<std::uint32_t>(left);
    m_pCursor = m_pData + m_Position;
    // With 10 bytes left and 3 items of 4 wanted, the 10 bytes are copied, 2 is returned and the
    // position is at the end. CNormalFile::Read treats a short tail the same way.
    return static_cast<std::uint32_t>(left / itemSize);
  }
  CopyMemoryFast(buffer, m_pData + m_Position, static_cast<std::size_t>(want));
  m_Position += static_cast<std::uint32_t>(want);
  m_pCursor = m_pData + m_Position;
  return count;
}

std::uint32_t CCompressFileBase::Write(const void*, std::uint32_t, std::uint32_t) {
  DebugPrintAlways("CCompressFileBase::Write() 圧縮ファイル書き出しには対応していません。");
  return 0;
}

std::uint32_t CCompressFileBase::GetSize() { return m_Size; }

bool CCompressFileBase::Seek(std::int32_t offset, int origin) {
  std::int64_t base;
  switch (origin) {
    case 0:
      base = 0;
      break;
    case 1:
      base = m_Position;
      break;
    case 2:
      base = m_Size;
      break;
    default:
      return false;
  }
  // Computed in 64 bits, so neither a negative nor an oversized target wraps. With a size of 100,
  // offset -10 from the end gives 90, and +20 gives position 120 with the cursor held at 100; Read
  // then returns 0. A refused target leaves the position unchanged.
  const std::int64_t target = base + offset;
  if (target < 0 || target > 0xFFFFFFFFll) return false;
  m_Position = static_cast<std::uint32_t>(target);
  // The cursor only ever points inside the data (or just behind it).
  m_pCursor = m_pData == nullptr ? nullptr : m_pData + (m_Position < m_Size ? m_Position : m_Size);
  return true;
}

std::uint32_t CCompressFileBase::Tell() { return m_Position; }
void CCompressFileBase::Rewind() { Seek(0, 0); }
bool CCompressFileBase::IsOpen() { return m_pData != nullptr; }

bool CCompressFileBase::ReadBlob(CNormalFile& pak, std::uint32_t offset, std::uint32_t length,
                                 const char* allocFailure, const std::string& path) {
  // Offsets and lengths are unsigned 32-bit values; a blob may start anywhere below 4 GiB and end past it.
  std::uint64_t pakSize = 0;
  // A damaged entry is named once in a run, however often the file is asked for.
  const std::string name = platform::PathForPeople(path);
  // The sum is made in 64 bits so that it cannot wrap back into range. In a pak of 1000 bytes,
  // offset 900 with length 100 just fits and length 101 is refused.
  if (!pak.GetSize64(&pakSize) || static_cast<std::uint64_t>(offset) + length > pakSize) {
    DebugPrintOnce(name, "CCompressFileBase::_Load() パックファイルの位置が不正です。[%s][offset:%u][size:%u][pak:%llu]",
                   name.c_str(), offset, length, static_cast<unsigned long long>(pakSize));
    return false;
  }
  if (length == 0) {
    DebugPrintOnce(name, "CCompressFileBase::_Load() パックファイルのデータが空です。[%s][offset:%u]", name.c_str(), offset);
    return false;
  }
  RawBuffer blob(static_cast<std::uint64_t>(length) + 8);
  if (blob.get() == nullptr) {
    // The caller's format must take a string and then an int, in this order; hence the cast.
    DebugPrintAlways(allocFailure, name.c_str(), static_cast<int>(length));
    Close();
    return false;
  }
  // The offset may exceed the signed 32-bit reach of Seek.
  if (!pak.SeekFromStart(offset) || pak.Read(blob.get(), 1, length) != length) {
    DebugPrintAlways("CCompressFileBase::_Load() パックファイルの読み込みに失敗しました。[%s][offset:%u][size:%u]",
                     name.c_str(), offset, length);
    return false;
  }
  m_Zip.SetCompressed(blob.get(), length, name);
  // Has to run while the local blob buffer exists. Afterwards the inflated copy stands alone, and
  // both blob and pak can go.
  if (!m_Zip.Uncompress()) return false;
  m_pData = m_Zip.GetUncompressed();
  m_Size = m_Zip.GetUncompressedSize();
  m_Position = 0;
  m_pCursor = m_pData;
  return true;
}

// ---- directory pak ----

int CZipArchiveFile::_Load(const std::string& path) {
  // The nearest existing "<folder>.pak", walking outwards.
  std::string folder = path;
  std::string pakPath;
  CFindFile find;
  for (;;) {
    std::string parent = GetParentPath(folder);
    if (parent == folder) return 0;
    folder = parent;
    if (find.Find(folder + ".pak")) {
      pakPath = folder + ".pak";
      break;
    }
  }
  find.Close();
  // Drops the folder and the separator behind it: with folder C:\g, the path C:\g\a\b.txt leaves
  // a\b.txt.
  std::string inner = path.size() > folder.size() ? path.substr(folder.size() + 1) : std::string();
  inner = StringToLower(RemoveDoubleBackslash(SlashToBackslash(inner)));
  // Stored names may use either separator, so both spellings are compared.
  const std::string innerSlash = BackslashToSlash(inner);

  CNormalFile pak;
  if (pak.Load(pakPath) != 1) return 0;
  std::uint64_t pakSize = 0;
  std::uint8_t header[Fmt::kHeaderSize];
  if (!pak.GetSize64(&pakSize) || pak.Read(header, 1, sizeof(header)) != sizeof(header)) {
    // Every file looked for under the pak's folder comes here: the pak is named once in a run.
    DebugPrintOnce(pakPath, "CZipArchiveFile::_Load() パックファイルのヘッダが壊れています。[%s][pak:%llu]",
                   platform::PathForPeople(pakPath).c_str(), static_cast<unsigned long long>(pakSize));
    return 0;
  }
  if (!HasMagic(header, Fmt::kDirectoryMagic)) return 0;
  const std::uint32_t indexSize = Fmt::ReadU32(header + Fmt::kMagicSize);
  // At least the 4 bytes of the closing zero length must be there. The header was read in full, so
  // the subtraction cannot wrap.
  const bool indexFits = indexSize >= 4 && indexSize <= pakSize - Fmt::kHeaderSize;
  // An index size that does not fit is never used for an allocation; the next test fails on
  // indexFits first.
  RawBuffer index(indexFits ? indexSize : 0);
  if (!indexFits || index.get() == nullptr || pak.Read(index.get(), 1, indexSize) != indexSize) {
    DebugPrintOnce(pakPath, "CZipArchiveFile::_Load() パックファイルの目次が壊れています。[%s][index:%u][pak:%llu]",
                   platform::PathForPeople(pakPath).c_str(), indexSize, static_cast<unsigned long long>(pakSize));
    return 0;
  }

  // Walk the entries; every field is checked against what is left of the index.
  const std::uint8_t* p = index.get();
  std::uint32_t left = indexSize;
  for (;;) {
    if (left < 4) break;  // the index ends without its zero length
    const std::uint32_t n = Fmt::ReadU32(p);
    // A zero length closes the list, so this is an ordinary miss and not logged.
    if (n == 0) return -1;  // the entry is not in this pak
    std::string name;
    // An entry is the name length, the name, the offset and the length: 12 + n bytes in total. A
    // break here leads to the message about a damaged index.
    if (n > Fmt::kMaxNameBytes || static_cast<std::uint64_t>(n) + 12 > left || !StoredName(p + 4, n, &name)) break;
    const std::string lower = StringToLower(name);
    if (lower == inner || lower == innerSlash) {
      // The key comes from the name as stored, not from its lower-cased copy; the writer of the
      // pak has to use the same spelling.
      const std::uint32_t key = Fmt::NameKey(name);
      const std::uint32_t offset = Fmt::ReadU32(p + 4 + n) ^ key;
      const std::uint32_t length = Fmt::ReadU32(p + 8 + n) ^ key;
      if (!ReadBlob(pak, offset, length, "CZipArchiveFile::_Load() メモリ割り当てに失敗！[%s][src_size:%dbyte]",
                    path)) {
        Close();
        return -1;
      }
      return 1;
    }
    // A name of 10 bytes moves p on by 22. The check above ensured that this much is left, so left
    // cannot wrap.
    p += 12 + n;
    left -= 12 + n;
  }
  DebugPrintOnce(pakPath, "CZipArchiveFile::_Load() パックファイルの目次が壊れています。[%s][index:%u][pak:%llu]",
                 platform::PathForPeople(pakPath).c_str(), indexSize, static_cast<unsigned long long>(pakSize));
  return -1;
}

// ---- per-file pak ----

int CZipSingleFile::_Load(const std::string& path) {
  PerFileHeader h;
  if (OpenPerFilePak(path, &h) != 1) return 0;
  RawBuffer rest(static_cast<std::uint64_t>(h.nameBytes) + 8);
  std::string name;
  // Name, offset and length are fetched in one read, directly behind the header.
  if (rest.get() == nullptr || h.pak.Read(rest.get(), 1, h.nameBytes + 8) != h.nameBytes + 8 ||
      !StoredName(rest.get(), h.nameBytes, &name)) {
    DebugPrintOnce(Fmt::PerFilePakPath(path), "IsPerFilePak() パックファイルの名前が壊れています。[%s]",
                   platform::PathForPeople(Fmt::PerFilePakPath(path)).c_str());
    return 0;
  }
  if (StringToLower(name) != h.fileName) return 0;  // the pak of another file: not this one's
  const std::uint32_t key = Fmt::NameKey(name);
  // Offset and length follow the name's n bytes, not its zero, and are XORed with the same key.
  const std::uint32_t offset = Fmt::ReadU32(rest.get() + h.nameBytes) ^ key;
  const std::uint32_t length = Fmt::ReadU32(rest.get() + h.nameBytes + 4) ^ key;
  if (!ReadBlob(h.pak, offset, length, "CZipSingleFile::_Load() メモリ割り当てに失敗！[%s][src_size:%dbyte]", path)) {
    Close();
    return 0;
  }
  return 1;
}

// Checks the header and the stored name but not the blob, so a true result can still be followed
// by a failed Load. The name has to match because different files can lead to one pak path; on
// false, CFileImpl::Load goes on to the directory pak.
bool IsPerFilePak(const std::string& path) {
  PerFileHeader h;
  if (OpenPerFilePak(path, &h) != 1) return false;
  RawBuffer name(h.nameBytes);
  if (name.get() == nullptr || h.pak.Read(name.get(), 1, h.nameBytes) != h.nameBytes) return false;
  std::string stored;
  if (!StoredName(name.get(), h.nameBytes, &stored)) {
    DebugPrintOnce(Fmt::PerFilePakPath(path), "IsPerFilePak() パックファイルの名前が壊れています。[%s]",
                   platform::PathForPeople(Fmt::PerFilePakPath(path)).c_str());
    return false;
  }
  return StringToLower(stored) == h.fileName;
}

}  // namespace VaduZiriZOV4er::Base::File
