/*
 * Keeps a DirectDraw interface for each window and takes it down in a fixed order.
 * CDirectDrawManager finds objects by window handle in a list guarded by one critical section.
 * Adding an entry runs the CDirectDraw constructor, which initialises COM on the thread, makes the
 * interface, asks for the normal cooperative level and binds a clipper to the window. Deleting an
 * entry drops the clipper, restores the display if it was full screen, empties the surfaces made
 * from the object, then releases the interface and COM. Constructors report failure only by
 * holding a null interface, so callers test the pointer.
 */
#include "graphics2d/ddraw/direct_draw.h"

#include "base/debug/debug_print.h"
#include "base/thread/thread_local.h"
#include "graphics2d/ddraw/direct_draw_surface.h"

#include <algorithm>

namespace VaduZiriZOV4er::Base {

namespace Graphics::Graphics2D {

CDirectDrawClipper::CDirectDrawClipper(IDirectDraw7* directDraw, HWND hWnd) {
  if (directDraw == nullptr || FAILED(directDraw->CreateClipper(0, &m_pClipper, nullptr))) {
    m_pClipper = nullptr;
    DebugPrintAlways("CDirectDrawClipper::CDirectDrawClipper() DirectDrawClipper作成失敗");
    return;
  }
  if (FAILED(m_pClipper->SetHWnd(0, hWnd))) {
    DebugPrintAlways("CDirectDrawClipper::CDirectDrawClipper() SetHWnd()に失敗しました");
    // A clipper without its window is dropped, so a null pointer stands for failure of either step
    // and CreateClipper() needs no other test.
    m_pClipper->Release();
    m_pClipper = nullptr;
  }
}

CDirectDrawClipper::~CDirectDrawClipper() {
  if (m_pClipper != nullptr) m_pClipper->Release();
}

CDirectDraw::CDirectDraw(HWND hWnd) : m_hWnd(hWnd) {
  if (!_Initialize()) DebugPrintAlways("CDirectDraw::CDirectDraw() DirectDraw作成に失敗しました");
}

// Every failure after COM is initialised uninitialises it here, because the destructor returns
// early on a null interface and would not do it.
bool CDirectDraw::_Initialize() {
  if (!Thread::ComInitializeThread()) return false;
  void* created = nullptr;
  if (FAILED(CoCreateInstance(CLSID_DirectDraw, nullptr, CLSCTX_INPROC_SERVER, IID_IDirectDraw7, &created)) ||
      created == nullptr) {
    DebugPrintAlways("CDirectDraw::_Initialize() CoCreateInstanceに失敗しました");
    Thread::ComUninitializeThread();
    return false;
  }
  m_pDirectDraw = static_cast<IDirectDraw7*>(created);
  // An interface made through CoCreateInstance must be initialised before other use. Null selects
  // the display's own driver; software emulation is the second try.
  if (FAILED(m_pDirectDraw->Initialize(nullptr))) {
    DebugPrintAlways("CDirectDraw::_Initialize() HALでのInitializeに失敗しました");
    if (FAILED(m_pDirectDraw->Initialize(DDCREATE_EMULATIONONLY))) {
      DebugPrintAlways("CDirectDraw::_Initialize() HELでのInitializeに失敗しました");
      m_pDirectDraw->Release();
      m_pDirectDraw = nullptr;
      Thread::ComUninitializeThread();
      return false;
    }
  }
  // Neither result is checked: the object counts as created once the interface is initialised,
  // even if its clipper holds nothing.
  SetCooperativeLevel(kNormalCooperativeLevel);
  CreateClipper();
  return true;
}

CDirectDraw::~CDirectDraw() {
  delete m_pClipper;
  m_pClipper = nullptr;
  if (m_pDirectDraw == nullptr) return;
  if (m_bFullScreen) {
    m_pDirectDraw->RestoreDisplayMode();
    SetCooperativeLevel(kNormalCooperativeLevel);
  }
  // The surfaces' interfaces came from this object, so they go before it does. The surface objects
  // live on, but empty.
  if (CDirectDrawSurfaceManager* surfaces = CDirectDrawSurfaceManager::GetInstance()) {
    surfaces->ReleaseSurfaces(this);
  }
  m_pDirectDraw->Release();
  m_pDirectDraw = nullptr;
  Thread::ComUninitializeThread();
}

bool CDirectDraw::SetCooperativeLevel(DWORD flags) {
  if (m_pDirectDraw == nullptr) return false;
  if (FAILED(m_pDirectDraw->SetCooperativeLevel(m_hWnd, flags))) return false;
  // Updated only after DirectDraw accepts the level, since the destructor relies on it to decide
  // whether to restore the display mode.
  m_bFullScreen = (flags & DDSCL_FULLSCREEN) != 0;
  return true;
}

bool CDirectDraw::CreateClipper() {
  delete m_pClipper;
  m_pClipper = new CDirectDrawClipper(m_pDirectDraw, m_hWnd);
  return m_pClipper->GetClipper() != nullptr;
}

CDirectDrawManager* CDirectDrawManager::GetInstance() {
  return Base::Template::GetSingleton<CDirectDrawManager>();
}

// The surface registry is built first so that it is destroyed after this manager, whose destructor still
// releases surfaces through it.
CDirectDrawManager::CDirectDrawManager() { CDirectDrawSurfaceManager::GetInstance(); }

CDirectDrawManager::~CDirectDrawManager() {
  Thread::CCriticalLock lock(&m_Section);
  if (!m_DirectDraws.empty()) {
    DebugPrintAlways("CDirectDrawManager::~CDirectDrawManager() DirectDrawが解放されずにいるものがあります");
  }
  for (CDirectDraw* directDraw : m_DirectDraws) delete directDraw;
  m_DirectDraws.clear();
}

bool CDirectDrawManager::Initialize(HWND hWnd) {
  Thread::CCriticalLock lock(&m_Section);
  for (CDirectDraw* directDraw : m_DirectDraws) {
    if (directDraw->GetHWnd() == hWnd) {
      DebugPrintAlways("CDirectDrawManager::Initialize() hWndにDirectDrawが複数作成されようとしました");
      return false;
    }
  }
  auto* directDraw = new CDirectDraw(hWnd);
  if (directDraw->GetDirectDraw() == nullptr) {
    delete directDraw;
    return false;
  }
  m_DirectDraws.push_back(directDraw);
  return true;
}

void CDirectDrawManager::Release(HWND hWnd) {
  Thread::CCriticalLock lock(&m_Section);
  auto it = std::find_if(m_DirectDraws.begin(), m_DirectDraws.end(),
                         [hWnd](CDirectDraw* d) { return d->GetHWnd() == hWnd; });
  if (it == m_DirectDraws.end()) return;
  CDirectDraw* directDraw = *it;
  m_DirectDraws.erase(it);
  // Deletion runs with m_Section held and takes the surface registry's lock inside it, so the lock
  // order is manager first, registry second.
  delete directDraw;
}

// The list keeps ownership: the pointer is valid until Release() for the same window or the
// manager's destruction.
CDirectDraw* CDirectDrawManager::GetDirectDraw(HWND hWnd) {
  Thread::CCriticalLock lock(&m_Section);
  for (CDirectDraw* directDraw : m_DirectDraws) {
    if (directDraw->GetHWnd() == hWnd) return directDraw;
  }
  return nullptr;
}

}  // namespace Graphics::Graphics2D
}  // namespace VaduZiriZOV4er::Base
