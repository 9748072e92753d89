/*
 * Switches a window's input method off and on by taking its input context away and returning it;
 * whether a context is saved decides if a call acts.
 */
#include "base/window/ime.h"

#include "platform/imm/imm.h"

namespace VaduZiriZOV4er::Base::AppFrame {

CIME::CIME(HWND hwnd) : m_hWnd(hwnd) { m_hSavedContext = ImmAssociateContext(hwnd, nullptr); }

CIME::~CIME() {
  if (m_hSavedContext) ImmAssociateContext(m_hWnd, m_hSavedContext);
}

void CIME::Attach() {
  if (!m_hSavedContext) return;
  ImmAssociateContext(m_hWnd, m_hSavedContext);
  m_hSavedContext = nullptr;
}

void CIME::Detach() {
  if (m_hSavedContext) return;
  m_hSavedContext = ImmAssociateContext(m_hWnd, nullptr);
}

}  // namespace VaduZiriZOV4er::Base::AppFrame
