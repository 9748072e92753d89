#include "graphics2d/image/image_file.h"

#include "base/debug/debug_print.h"
#include "base/file/file.h"
#include "base/memory/allocator.h"
#include "base/util/utility.h"

#include <cstring>
#include <vector>

namespace VaduZiriZOV4er::Base::Graphics::Graphics2D {

namespace {
using Base::Allocator::AllocZeroed;
using Base::Allocator::CAllocatorManager;

void FreeBuffer(std::uint8_t*& p) {
  if (p != nullptr) CAllocatorManager::Free(p);
  p = nullptr;
}

constexpr WORD kBmpType = 0x4D42;  // "BM"
constexpr std::uint32_t kInfoHeaderSize = 40;
constexpr std::uint32_t kFileHeaderSize = 14;
constexpr int kPaletteEntries = 256;

// Reads up to size bytes at the current position; what the file does not supply stays as it was (zero).
void ReadAvailable(Base::File::CFile& file, void* buffer, std::uint32_t size) {
  if (size != 0) file.Read(buffer, 1, size);
}
}  // namespace

// ---- CImageFile ----

CImageFile::~CImageFile() { CImageFile::Release(); }

bool CImageFile::Load(const char* path) {
  Release();
  std::string title, extension;
  SplitFileTitleAndExtension(path != nullptr ? path : "", &title, &extension);
  if (StringToLower(extension) == "bmp") m_pReader = new CImageFileBMP;
  if (m_pReader == nullptr) {
    // Only BMP pictures (with their optional .alp alpha files) are read.
    if (path != nullptr && *path != '\0')
      DebugPrintOnce(FileSubject(path), "CImageFile::Load() BMP ではないため読めません(BMP と .alp のみ): %s", path);
    return false;
  }
  return m_pReader->Load(path);
}

void CImageFile::Release() {
  if (m_pReader == nullptr) return;
  m_pReader->Release();
  delete m_pReader;
  m_pReader = nullptr;
}

std::uint8_t* CImageFile::GetBits() { return m_pReader != nullptr ? m_pReader->GetBits() : nullptr; }
std::uint8_t* CImageFile::GetAlphaBits() { return m_pReader != nullptr ? m_pReader->GetAlphaBits() : nullptr; }
int CImageFile::GetBitCount() { return m_pReader != nullptr ? m_pReader->GetBitCount() : 0; }
SIZE* CImageFile::GetSize(SIZE* out) {
  if (m_pReader != nullptr) return m_pReader->GetSize(out);
  out->cx = out->cy = 0;
  return out;
}
int CImageFile::GetPitch() { return m_pReader != nullptr ? m_pReader->GetPitch() : 0; }
int CImageFile::GetAlphaPitch() { return m_pReader != nullptr ? m_pReader->GetAlphaPitch() : 0; }
bool CImageFile::Draw(HDC dc, int dstX, int dstY, int srcX, int srcY, int width, int height) {
  return m_pReader != nullptr && m_pReader->Draw(dc, dstX, dstY, srcX, srcY, width, height);
}
bool CImageFile::IsLoaded() { return m_pReader != nullptr && m_pReader->IsLoaded(); }
const std::string& CImageFile::GetFileName() {
  static const std::string kEmpty;
  return m_pReader != nullptr ? m_pReader->GetFileName() : kEmpty;
}

// ---- CImageFileBMP ----

CImageFileBMP::CImageFileBMP() = default;
CImageFileBMP::~CImageFileBMP() { CImageFileBMP::Release(); }

void CImageFileBMP::Release() {
  FreeBuffer(m_pBits);
  FreeBuffer(m_pAlpha);
  m_FileHeader = {};
  m_InfoHeader = {};
  m_FileName.clear();
}

SIZE* CImageFileBMP::GetSize(SIZE* out) {
  out->cx = m_InfoHeader.biWidth;
  out->cy = m_InfoHeader.biHeight;
  return out;
}

int CImageFileBMP::GetPitchFor(int bitCount, int width) {
  int bytes = 0;
  switch (bitCount) {
    case 8: bytes = width; break;
    case 24: bytes = width * 3; break;
    case 32: bytes = width * 4; break;
    default: return 0;
  }
  return (bytes + 3) & ~3;
}

int CImageFileBMP::GetAlphaPitchFor(int width) { return width; }

std::string CImageFileBMP::AlphaPathFor(const std::string& path) {
  std::string folder, name, title, extension;
  SplitDirectoryAndFileName(path, &folder, &name);
  if (!folder.empty()) folder += "\\";
  SplitFileTitleAndExtension(name, &title, &extension);
  return RemoveDoubleBackslash(SlashToBackslash(folder + title + ".alp"));
}

bool CImageFileBMP::Load(const char* path) {
  Release();
  if (path == nullptr || !LoadPixels(path)) {
    Release();
    return false;
  }
  LoadAlpha(path);
  m_FileName = path;
  return true;
}

bool CImageFileBMP::LoadPixels(const char* path) {
  // Every refusal is one log line naming the file and why, once in a run for each file (a picture asked for again
  // and again, or by several owners, is named once; an owner says nothing more of it).
  const auto refuse = [path](const char* why) {
    DebugPrintOnce(FileSubject(path), "CImageFileBMP::Load() %s: %s", why, path);
    return false;
  };
  Base::File::CFile file;
  if (file.Load(path) != 1) return refuse("ファイルがないか開けません");
  const std::uint32_t fileSize = file.GetSize();
  if (file.Read(&m_FileHeader, kFileHeaderSize, 1) != 1 || file.Read(&m_InfoHeader, kInfoHeaderSize, 1) != 1)
    return refuse("ヘッダが足りません");
  if (m_FileHeader.bfType != kBmpType) return refuse("BMP ファイルではありません");

  BITMAPINFOHEADER& info = m_InfoHeader;
  const int bitCount = info.biBitCount;
  if (bitCount != 8 && bitCount != 24 && bitCount != 32) return refuse("8, 24, 32 ビット以外の色数には対応していません");
  // The header must be complete and lie inside the file; the size must be positive and sane. A negative height
  // is a picture stored top row first.
  if (info.biSize < kInfoHeaderSize || info.biSize > fileSize - kFileHeaderSize) return refuse("ヘッダの大きさが不正です");
  const std::int64_t width = info.biWidth;
  const std::int64_t signedHeight = info.biHeight;
  const bool topDown = signedHeight < 0;
  const std::int64_t height = topDown ? -signedHeight : signedHeight;
  if (width <= 0 || height <= 0 || width > kMaxSide || height > kMaxSide) return refuse("画像の大きさが不正です");
  const std::int64_t srcPitch = GetPitchFor(bitCount, int(width));
  const std::int64_t pitch = GetPitchFor(bitCount == 8 ? 24 : bitCount, int(width));
  if (pitch * height > kMaxBytes) return refuse("画像が大きすぎます");

  // Only plain rows are read: run-length and other encodings, and bit fields other than the plain 8-8-8
  // layout of a 32-bit file, are refused rather than decoded as plain rows.
  std::uint32_t maskBytes = 0;
  if (info.biCompression == BI_BITFIELDS && bitCount == 32) {
    // The red, green and blue masks: inside a longer header, or in the three words after a 40-byte one.
    std::uint32_t masks[3] = {};
    if (info.biSize < kInfoHeaderSize + sizeof(masks)) maskBytes = sizeof(masks);
    if (!file.Seek(std::int32_t(kFileHeaderSize + kInfoHeaderSize), 0) ||
        file.Read(masks, sizeof(masks), 1) != 1 || masks[0] != 0x00FF0000 || masks[1] != 0x0000FF00 ||
        masks[2] != 0x000000FF) {
      DebugPrintOnce(FileSubject(path), "CImageFileBMP::Load() 対応していないビットフィールドです: %s", path);
      return false;
    }
  } else if (info.biCompression != BI_RGB) {
    DebugPrintOnce(FileSubject(path), "CImageFileBMP::Load() 対応していない圧縮形式です(%u): %s", unsigned(info.biCompression),
                   path);
    return false;
  }

  // The palette of an 8-bit file: biClrUsed entries (0 means 256) directly after the info header; entries the
  // file lacks, and indices beyond the palette, read as black.
  std::vector<RGBQUAD> palette;
  std::uint32_t paletteBytes = 0;
  if (bitCount == 8) {
    const std::uint32_t used = info.biClrUsed == 0 ? kPaletteEntries : info.biClrUsed;
    if (used > std::uint32_t(kPaletteEntries)) return refuse("パレットが 256 色を超えています");
    palette.assign(kPaletteEntries, RGBQUAD{0, 0, 0, 0});
    paletteBytes = used * sizeof(RGBQUAD);
    if (!file.Seek(std::int32_t(kFileHeaderSize + info.biSize), 0)) return refuse("パレットが読めません");
    ReadAvailable(file, palette.data(), paletteBytes);
  }

  // The pixel rows start at the file header's offset when that lies inside the file past the headers, else
  // directly after the headers (and the palette).
  std::uint32_t offset = kFileHeaderSize + info.biSize + maskBytes + paletteBytes;
  if (m_FileHeader.bfOffBits >= kFileHeaderSize + kInfoHeaderSize && m_FileHeader.bfOffBits < fileSize)
    offset = m_FileHeader.bfOffBits;
  // A file cut short reads its missing rows as zero, but one holding less than half the rows its header
  // declares is refused before anything is allocated (a few bytes must not claim a gigabyte).
  const std::int64_t declared = srcPitch * height;
  const std::int64_t present = offset < fileSize ? std::int64_t(fileSize - offset) : 0;
  if (present * 2 < declared) {
    DebugPrintOnce(FileSubject(path), "CImageFileBMP::Load() 画素データが足りません(%lld / %lld バイト): %s",
                   static_cast<long long>(present), static_cast<long long>(declared), path);
    return false;
  }

  m_pBits = AllocZeroed(std::size_t(pitch * height));
  if (m_pBits == nullptr) return refuse("メモリが足りません");
  std::uint8_t* rows = m_pBits;
  std::uint8_t* indices = nullptr;
  if (bitCount == 8) {
    indices = AllocZeroed(std::size_t(srcPitch * height));
    if (indices == nullptr) return refuse("メモリが足りません");
    rows = indices;
  }
  if (offset < fileSize && file.Seek(std::int32_t(offset), 0)) ReadAvailable(file, rows, std::uint32_t(srcPitch * height));
  file.Close();

  if (bitCount == 8) {
    for (std::int64_t y = 0; y < height; ++y) {
      const std::uint8_t* s = indices + y * srcPitch;
      std::uint8_t* d = m_pBits + y * pitch;
      for (std::int64_t x = 0; x < width; ++x, d += 3) {
        const RGBQUAD& c = palette[s[x]];
        d[0] = c.rgbBlue, d[1] = c.rgbGreen, d[2] = c.rgbRed;
      }
    }
    FreeBuffer(indices);
    info.biBitCount = 24;
  }
  if (topDown) {
    std::vector<std::uint8_t> row(static_cast<std::size_t>(pitch));
    for (std::int64_t top = 0, bottom = height - 1; top < bottom; ++top, --bottom) {
      std::uint8_t* a = m_pBits + top * pitch;
      std::uint8_t* b = m_pBits + bottom * pitch;
      std::memcpy(row.data(), a, std::size_t(pitch));
      std::memcpy(a, b, std::size_t(pitch));
      std::memcpy(b, row.data(), std::size_t(pitch));
    }
    info.biHeight = LONG(height);
  }
  // The buffer in memory is an uncompressed bottom-up picture.
  info.biSize = kInfoHeaderSize;
  info.biCompression = BI_RGB;
  info.biClrUsed = info.biClrImportant = 0;
  return true;
}

void CImageFileBMP::LoadAlpha(const std::string& path) {
  Base::File::CFile file;
  const std::string alphaPath = AlphaPathFor(path);
  if (file.Load(alphaPath) != 1) return;  // most pictures have none
  const int alphaPitch = GetAlphaPitchFor(m_InfoHeader.biWidth);
  const std::uint32_t size = std::uint32_t(alphaPitch) * std::uint32_t(m_InfoHeader.biHeight);
  m_pAlpha = static_cast<std::uint8_t*>(CAllocatorManager::Alloc(size));
  if (m_pAlpha == nullptr) return;
  // All or nothing: a short alpha file gives no plane (the picture is drawn opaque), and is named once in a run.
  if (file.Read(m_pAlpha, size, 1) != 1) {
    FreeBuffer(m_pAlpha);
    DebugPrintOnce(FileSubject(alphaPath), "CImageFileBMP::Load() アルファファイルが足りません(%u / %u バイト): %s",
                   unsigned(file.GetSize()), unsigned(size), alphaPath.c_str());
  }
}

bool CImageFileBMP::Draw(HDC dc, int dstX, int dstY, int srcX, int srcY, int width, int height) {
  if (m_pBits == nullptr) return false;
  if (width == 0 && height == 0) {
    width = m_InfoHeader.biWidth;
    height = m_InfoHeader.biHeight;
  }
  BITMAPINFO info{};
  info.bmiHeader = m_InfoHeader;
  const int imageHeight = m_InfoHeader.biHeight;
  return SetDIBitsToDevice(dc, dstX, dstY, DWORD(width), DWORD(height), srcX, imageHeight - height - srcY, 0,
                           UINT(imageHeight), m_pBits, &info, DIB_RGB_COLORS) != 0;
}

}  // namespace VaduZiriZOV4er::Base::Graphics::Graphics2D
