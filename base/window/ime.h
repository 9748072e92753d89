// The input method of a window: off while the window exists, except during text input.
#pragma once

#include "platform/win32/types.h"

namespace VaduZiriZOV4er::Base::AppFrame {

class CIME {
 public:
  // Takes the input context off the window and keeps it.
  explicit CIME(HWND hwnd);
  // Gives a kept context back to the window.
  virtual ~CIME();
  CIME(const CIME&) = delete;
  CIME& operator=(const CIME&) = delete;

  HWND GetHwnd() const { return m_hWnd; }
  // The context taken off the window, null when the window holds it.
  HIMC GetSavedContext() const { return m_hSavedContext; }
  void SetSavedContext(HIMC himc) { m_hSavedContext = himc; }

  // Text input begins: the window gets its context back (the kept one is forgotten).
  void Attach();
  // Text input ends: unless a context is kept already, the window's is taken off and kept.
  void Detach();

 private:
  HWND m_hWnd;
  HIMC m_hSavedContext = nullptr;
};

}  // namespace VaduZiriZOV4er::Base::AppFrame
