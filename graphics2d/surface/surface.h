// ISurface: the one interface to the pixels of every CPU-side or lockable picture; CSurfaceLocker, the scoped
// lock every blitter takes; CSurfaceManager, the registry of live managed surfaces.
//
// Slots 0-16 are supplied by each implementation; the others have shared bodies built only on those.
// Pixel (x, y) lies at GetBits() + y * GetPitch() + x * bytes per pixel, row 0 at the top; its alpha-plane byte
// at GetAlphaBits() + y * GetAlphaPitch() + x.
#pragma once

#include "base/templates/singleton.h"
#include "base/thread/critical_section.h"
#include "graphics2d/surface/pixel_format.h"
#include "platform/win32/types.h"

#include <cstdint>
#include <vector>

namespace VaduZiriZOV4er::Base::Graphics::Graphics2D {

// Implementation kinds reported by GetType.
enum SurfaceType : int {
  kSurfaceDIB = 0,
  kSurfaceDIBSection = 1,
  kSurfaceDDSurface = 2,
  kSurfaceFront = 3,
  kSurfaceD3DSurface = 5,
  kSurfaceD3DTexture = 6,
  kSurfaceText = 7,
};

constexpr std::uint32_t kDefaultColorKey = 0xFF00FF00;  // opaque pure green

class ISurface {
 public:
  ISurface();
  ISurface(const ISurface&) = delete;
  ISurface& operator=(const ISurface&) = delete;

  // Supplied by the implementations.
  virtual void Release() = 0;
  virtual bool IsCreated() = 0;
  virtual bool IsColorKeyEnabled() = 0;
  virtual bool HasAlphaPlane() = 0;
  virtual SIZE* GetSize(SIZE* out) = 0;
  virtual int GetFormat() = 0;
  virtual HBITMAP GetBitmap() = 0;
  virtual int GetType() = 0;
  virtual HDC GetDC() = 0;
  virtual void ReleaseDC() = 0;
  virtual bool Lock() = 0;
  virtual void Unlock() = 0;
  virtual std::uint8_t* GetBits() = 0;
  virtual std::uint8_t* GetAlphaBits() = 0;
  virtual int GetPitch() = 0;
  virtual int GetAlphaPitch() = 0;
  virtual bool Restore() = 0;

  // Shared bodies. Colours are ARGB values 0xAARRGGBB.
  virtual void SetPixel(int x, int y, std::uint32_t color);
  virtual std::uint32_t GetPixel(int x, int y);
  virtual void SetAlpha(int x, int y, std::uint8_t alpha);
  virtual std::uint8_t GetAlpha(int x, int y);
  virtual bool Clear();
  virtual bool Fill(std::uint32_t color);
  virtual bool FillRect(std::uint32_t color, const RECT& rect);
  virtual bool FillColor(std::uint32_t color);
  virtual bool FillColorRect(std::uint32_t color, const RECT& rect);
  virtual bool FillTransparent(std::uint32_t color);
  virtual bool FillTransparentRect(std::uint32_t color, const RECT& rect);
  virtual bool StretchBlit(ISurface* src, const RECT& dstRect, const RECT& srcRect);
  virtual void SetColorKey(std::uint32_t key);
  virtual std::uint32_t GetColorKey();
  virtual void SetHWnd(HWND hWnd);
  virtual HWND GetHWnd();
  virtual void SetManaged(bool managed);
  virtual bool IsManaged();
  // Hooks told which destination area a blit changed (touched); they do nothing here.
  virtual void OnStretchBlit(ISurface* src, const RECT& dstRect, const RECT& srcRect, const RECT& clipRect,
                             int opacity, int mode, const RECT& touched);
  virtual void OnBlit(ISurface* src, int x, int y, const RECT& srcRect, const RECT& clipRect, int opacity, int mode,
                      const RECT& touched);
  virtual void OnStretchBlitEx(ISurface* src, const RECT& dstRect, const RECT& srcRect, const RECT& clipRect,
                               int opacity, int mode, const RECT& touched);
  virtual ~ISurface();

 protected:
  HWND m_hWnd = nullptr;
  bool m_bManaged = true;
  std::uint32_t m_ColorKey = kDefaultColorKey;
};

// Scoped lock: Lock on construction (when the surface is not null), Unlock on destruction when the lock held.
// It neither nests nor counts.
class CSurfaceLocker {
 public:
  explicit CSurfaceLocker(ISurface* surface);
  virtual ~CSurfaceLocker();
  CSurfaceLocker(const CSurfaceLocker&) = delete;
  CSurfaceLocker& operator=(const CSurfaceLocker&) = delete;

  bool IsLocked() const { return locked; }

  ISurface* surface;
  bool locked;
};

// The process-wide registry of live managed surfaces. It is destroyed at exit; a surface released after that
// (one held by a static made before the registry) finds GetInstance null and skips it.
class CSurfaceManager {
 public:
  struct Entry {
    ISurface* surface;
    HWND window;
    bool alive;
  };

  static CSurfaceManager* GetInstance();
  // Appends {surface, its window, alive} unless the surface is not managed; no check for an existing entry.
  void Register(ISurface* surface);
  // Erases the first entry of the surface; nothing when there is none.
  void Unregister(ISurface* surface);
  // Number of entries of a surface (for diagnostics and tests).
  int CountEntries(const ISurface* surface);

  virtual ~CSurfaceManager();

 protected:
  CSurfaceManager();
  template <class T>
  friend class Base::Template::Singleton;

 private:
  std::vector<Entry> m_Entries;
  Base::Thread::CCriticalSection m_Section;
};

}  // namespace VaduZiriZOV4er::Base::Graphics::Graphics2D
