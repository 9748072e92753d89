// Image files: Windows BMP pictures (8-bit palettised, 24 and 32 bits) with an optional alpha file of the same
// name and the extension ".alp" (width x height bytes, top row first, no row padding). Files are opened through
// CFile, so a picture comes from a plain file or a pak alike. The pixel rows in memory are bottom row first,
// exactly as in a BMP.
#pragma once

#include "platform/win32/gdi.h"
#include "platform/win32/types.h"

#include <cstdint>
#include <string>

namespace VaduZiriZOV4er::Base::Graphics::Graphics2D {

class IImageFile {
 public:
  virtual bool Load(const char* path) = 0;
  virtual void Release() = 0;
  // Pixel rows, bottom row first.
  virtual std::uint8_t* GetBits() = 0;
  // The 8-bit alpha plane (top row first), or null.
  virtual std::uint8_t* GetAlphaBits() = 0;
  virtual int GetBitCount() = 0;
  virtual SIZE* GetSize(SIZE* out) = 0;
  virtual int GetPitch() = 0;
  // 0 without an alpha plane.
  virtual int GetAlphaPitch() = 0;
  // Width and height 0 mean the whole picture; source y counts from the top row.
  virtual bool Draw(HDC dc, int dstX, int dstY, int srcX, int srcY, int width, int height) = 0;
  virtual bool IsLoaded() = 0;
  virtual const std::string& GetFileName() = 0;
  virtual ~IImageFile() = default;
};

// Picks a reader by the file's extension ("bmp" is the only one).
class CImageFile : public IImageFile {
 public:
  CImageFile() = default;
  ~CImageFile() override;
  CImageFile(const CImageFile&) = delete;
  CImageFile& operator=(const CImageFile&) = delete;

  bool Load(const char* path) override;
  void Release() override;
  std::uint8_t* GetBits() override;
  std::uint8_t* GetAlphaBits() override;
  int GetBitCount() override;
  SIZE* GetSize(SIZE* out) override;
  int GetPitch() override;
  int GetAlphaPitch() override;
  bool Draw(HDC dc, int dstX, int dstY, int srcX, int srcY, int width, int height) override;
  bool IsLoaded() override;
  const std::string& GetFileName() override;

 private:
  IImageFile* m_pReader = nullptr;
};

// The BMP reader. 8-bit files are expanded to 24 bits (the info header then describes the buffer in memory);
// top-down files are turned bottom-up. Headers are validated before they size anything, and whatever a
// truncated file does not supply reads as zero.
class CImageFileBMP : public IImageFile {
 public:
  // Upper bounds of a picture that is accepted at all.
  static constexpr std::int64_t kMaxSide = 32768;
  static constexpr std::int64_t kMaxBytes = std::int64_t(1) << 30;

  CImageFileBMP();
  ~CImageFileBMP() override;
  CImageFileBMP(const CImageFileBMP&) = delete;
  CImageFileBMP& operator=(const CImageFileBMP&) = delete;

  bool Load(const char* path) override;
  void Release() override;
  std::uint8_t* GetBits() override { return m_pBits; }
  std::uint8_t* GetAlphaBits() override { return m_pAlpha; }
  int GetBitCount() override { return m_InfoHeader.biBitCount; }
  SIZE* GetSize(SIZE* out) override;
  int GetPitch() override { return GetPitchFor(m_InfoHeader.biBitCount, m_InfoHeader.biWidth); }
  int GetAlphaPitch() override { return m_pAlpha != nullptr ? GetAlphaPitchFor(m_InfoHeader.biWidth) : 0; }
  bool Draw(HDC dc, int dstX, int dstY, int srcX, int srcY, int width, int height) override;
  bool IsLoaded() override { return m_pBits != nullptr; }
  const std::string& GetFileName() override { return m_FileName; }

  // Bytes per pixel row: 8 -> width, 24 -> 3 x width, 32 -> 4 x width, other counts 0; rounded up to 4.
  virtual int GetPitchFor(int bitCount, int width);
  // Bytes per alpha row: the width (no rounding).
  virtual int GetAlphaPitchFor(int width);

  // The alpha file of a picture: folder + title + ".alp", with "\" separators.
  static std::string AlphaPathFor(const std::string& path);

 private:
  bool LoadPixels(const char* path);
  void LoadAlpha(const std::string& path);

  BITMAPFILEHEADER m_FileHeader{};
  BITMAPINFOHEADER m_InfoHeader{};
  std::uint8_t* m_pBits = nullptr;
  std::uint8_t* m_pAlpha = nullptr;
  std::string m_FileName;
};

}  // namespace VaduZiriZOV4er::Base::Graphics::Graphics2D
