// A DirectDraw off-screen plain surface (IDDrawSurface / CDirectDrawSurface) and the registry that lets all
// surfaces of one DirectDraw object give up their interfaces before that object goes.
#pragma once

#include "base/templates/singleton.h"
#include "base/thread/critical_section.h"
#include "platform/ddraw/ddraw.h"
#include "platform/win32/types.h"

#include <cstdint>
#include <vector>

namespace VaduZiriZOV4er::Base::Graphics::Graphics2D {

class CDirectDraw;

class IDDrawSurface {
 public:
  virtual void Release() = 0;
  virtual SIZE GetSize() = 0;
  virtual int GetFormat() = 0;
  virtual bool SetParameter(std::uint32_t value) = 0;
  virtual std::uint32_t GetParameter() = 0;
  virtual HDC GetDC() = 0;
  virtual bool ReleaseDC() = 0;
  virtual bool Lock() = 0;
  virtual bool Unlock() = 0;
  virtual std::uint8_t* GetBits() = 0;
  virtual int GetPitch() = 0;
  virtual bool Blt(IDDrawSurface* source, RECT* destRect, RECT* sourceRect, bool useColorKey) = 0;
  virtual bool BltFast(IDDrawSurface* source, int x, int y, RECT* sourceRect, bool useColorKey) = 0;
  virtual bool IsCreated() = 0;
  virtual bool IsLost() = 0;
  virtual bool Restore() = 0;
  virtual bool IsSystemMemory() = 0;
  virtual IDirectDrawSurface7* GetDDSurface() = 0;
  virtual ~IDDrawSurface() = default;
};

class CDirectDrawSurface : public IDDrawSurface {
 public:
  // Starts empty and registers with CDirectDrawSurfaceManager under its owner.
  explicit CDirectDrawSurface(CDirectDraw* owner);
  ~CDirectDrawSurface() override;
  CDirectDrawSurface(const CDirectDrawSurface&) = delete;
  CDirectDrawSurface& operator=(const CDirectDrawSurface&) = delete;

  void Release() override;
  SIZE GetSize() override { return SIZE{m_Width, m_Height}; }
  // From the bits per pixel: 15 -> X1R5G5B5, 16 -> R5G6B5, 24 -> R8G8B8, 32 -> X8R8G8B8, else 0.
  int GetFormat() override;
  bool SetParameter(std::uint32_t) override { return false; }
  std::uint32_t GetParameter() override { return m_Parameter; }
  HDC GetDC() override;
  bool ReleaseDC() override;
  bool Lock() override;
  bool Unlock() override;
  std::uint8_t* GetBits() override;
  int GetPitch() override;
  bool Blt(IDDrawSurface* source, RECT* destRect, RECT* sourceRect, bool useColorKey) override;
  bool BltFast(IDDrawSurface* source, int x, int y, RECT* sourceRect, bool useColorKey) override;
  bool IsCreated() override { return m_pSurface != nullptr; }
  bool IsLost() override;
  bool Restore() override;
  bool IsSystemMemory() override { return m_bSystemMemory; }
  IDirectDrawSurface7* GetDDSurface() override { return m_pSurface; }

  // An off-screen plain surface in the format (103: the display's); video memory falls back to system memory.
  virtual bool CreateWithFallback(int width, int height, int format, bool systemMemory);
  virtual bool Create(int width, int height, int format, bool systemMemory, DWORD descFlags, DWORD caps);

  CDirectDraw* GetOwner() const { return m_pOwner; }
  int GetBitsPerPixel() const { return m_BitsPerPixel; }

 private:
  CDirectDraw* m_pOwner;
  IDirectDrawSurface7* m_pSurface = nullptr;
  bool m_bSystemMemory = false;
  int m_BitsPerPixel = 0;
  int m_Width = 0;
  int m_Height = 0;
  std::uint32_t m_Parameter = 0;
  DDSURFACEDESC2 m_LockDesc{};
  bool m_bLocked = false;
  HDC m_hDC = nullptr;
};

class CDirectDrawSurfaceManager {
 public:
  static CDirectDrawSurfaceManager* GetInstance();

  void Register(CDirectDraw* owner, IDDrawSurface* surface);
  void Unregister(IDDrawSurface* surface);
  // Has every live surface of the owner release its interface; the surface objects stay registered.
  void ReleaseSurfaces(CDirectDraw* owner);

  // Records of a surface in the main and pending lists (for diagnostics and tests).
  int CountEntries(const IDDrawSurface* surface);

  virtual ~CDirectDrawSurfaceManager() = default;

 protected:
  CDirectDrawSurfaceManager() = default;
  template <class T>
  friend class Base::Template::Singleton;

 private:
  struct Record {
    IDDrawSurface* surface;
    CDirectDraw* owner;
    bool alive;
  };
  std::vector<Record> m_Surfaces;
  std::vector<Record> m_Pending;
  bool m_bReleasing = false;
  IDDrawSurface* m_pCurrent = nullptr;
  Base::Thread::CCriticalSection m_Section;
};

}  // namespace VaduZiriZOV4er::Base::Graphics::Graphics2D
