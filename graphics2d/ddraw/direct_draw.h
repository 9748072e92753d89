// The DirectDraw objects of the system: at most one per window, kept by CDirectDrawManager, each with a clipper
// bound to its window; and the texture-memory query, which is what the rest of the system asks of DirectDraw.
#pragma once

#include "base/templates/singleton.h"
#include "base/thread/critical_section.h"
#include "platform/ddraw/ddraw.h"
#include "platform/win32/types.h"

#include <vector>

namespace VaduZiriZOV4er::Base {

// Free and total video memory for textures, from the DirectDraw object of the calling thread's window (one is
// made for the query when the window has none, and released again). False with the outputs untouched when no
// DirectDraw object can be had; false with both outputs 0 when DirectDraw cannot answer.
bool GetAvailableTextureMemory(DWORD* freeBytes, DWORD* totalBytes);

namespace Graphics::Graphics2D {

// The normal cooperative level the system uses: DDSCL_NORMAL | DDSCL_MULTITHREADED.
constexpr DWORD kNormalCooperativeLevel = 0x408;

class CDirectDrawClipper {
 public:
  // Creates a clipper on the DirectDraw object and binds it to the window; holds none when either fails.
  CDirectDrawClipper(IDirectDraw7* directDraw, HWND hWnd);
  virtual ~CDirectDrawClipper();
  CDirectDrawClipper(const CDirectDrawClipper&) = delete;
  CDirectDrawClipper& operator=(const CDirectDrawClipper&) = delete;

  IDirectDrawClipper* GetClipper() const { return m_pClipper; }

 private:
  IDirectDrawClipper* m_pClipper = nullptr;
};

class CDirectDraw {
 public:
  // Creates and initialises the interface (_Initialize); logs when that fails and then holds none.
  explicit CDirectDraw(HWND hWnd);
  virtual ~CDirectDraw();
  CDirectDraw(const CDirectDraw&) = delete;
  CDirectDraw& operator=(const CDirectDraw&) = delete;

  bool SetCooperativeLevel(DWORD flags);
  // Replaces the clipper; answers whether the new one holds an interface.
  bool CreateClipper();

  HWND GetHWnd() const { return m_hWnd; }
  // The interface, used directly by callers (display modes, memory figures); null when creation failed.
  IDirectDraw7* GetDirectDraw() const { return m_pDirectDraw; }
  CDirectDrawClipper* GetClipper() const { return m_pClipper; }
  bool IsFullScreen() const { return m_bFullScreen; }

 private:
  bool _Initialize();

  HWND m_hWnd;
  IDirectDraw7* m_pDirectDraw = nullptr;
  CDirectDrawClipper* m_pClipper = nullptr;
  bool m_bFullScreen = false;
};

class CDirectDrawManager {
 public:
  static CDirectDrawManager* GetInstance();

  // Creates the window's DirectDraw object; false (logged) when the window has one already or creation fails.
  bool Initialize(HWND hWnd);
  // Deletes the window's object; nothing when there is none.
  void Release(HWND hWnd);
  CDirectDraw* GetDirectDraw(HWND hWnd);

  virtual ~CDirectDrawManager();

 protected:
  CDirectDrawManager();
  template <class T>
  friend class Base::Template::Singleton;

 private:
  std::vector<CDirectDraw*> m_DirectDraws;
  Base::Thread::CCriticalSection m_Section;
};

}  // namespace Graphics::Graphics2D
}  // namespace VaduZiriZOV4er::Base
