/*
 * Carries one window's device through the calls of a frame. Construction acquires the device and
 * destruction gives it back; in between, the drawing calls fetch it through GetDevice() and return
 * false when there is none. BeginScene() and both presents share one recovery path, _Recover(),
 * and m_bLostLogged links IsLost() to Restore() for the log.
 */
#include "graphics3d/device/draw_frame.h"

#include "base/app/app_manager.h"
#include "base/debug/debug_print.h"
#include "graphics3d/device/d3d_device.h"

namespace VaduZiriZOV4er::Base::Graphics::Graphics3D {

CDirect3DDrawFrame::CDirect3DDrawFrame() { AcquireDevice(); }

CDirect3DDrawFrame::~CDirect3DDrawFrame() { ReleaseDevice(); }

bool CDirect3DDrawFrame::AcquireDevice() {
  // Must run before m_hWnd changes: the manager releases by window, so the old handle is still
  // needed. It also leaves m_pDirect3D null for the failure paths.
  ReleaseDevice();
  m_hWnd = AppFrame::GetCurrentHwnd();
  CDirect3D8Manager* manager = CDirect3D8Manager::GetInstance();
  if (m_hWnd && manager && manager->Initialize(m_hWnd)) m_pDirect3D = manager->Find(m_hWnd);
  m_bLostLogged = false;
  return m_pDirect3D != nullptr;
}

void CDirect3DDrawFrame::ReleaseDevice() {
  if (CDirect3D8Manager* manager = CDirect3D8Manager::GetInstance()) {
    if (m_pDirect3D) manager->Release(m_hWnd);
  }
  m_hWnd = nullptr;
  m_pDirect3D = nullptr;
}

CD3DDevice* CDirect3DDrawFrame::GetDevice() { return m_pDirect3D ? m_pDirect3D->GetDevice() : nullptr; }

bool CDirect3DDrawFrame::_Recover() {
  if (IsLost()) Restore();
  // False even after a successful restore: the scene or present that failed did not happen, so the
  // caller must treat it as failed.
  return false;
}

bool CDirect3DDrawFrame::Clear(std::uint32_t argb) {
  CD3DDevice* device = GetDevice();
  if (!device) return false;
  // Both clears are tried even when the first fails.
  const bool target = device->ClearTarget(argb);
  const bool depth = device->ClearZBuffer(1.0f);
  return target && depth;
}

bool CDirect3DDrawFrame::BeginScene() {
  CD3DDevice* device = GetDevice();
  if (!device) return false;
  return device->BeginScene() || _Recover();
}

bool CDirect3DDrawFrame::EndScene() {
  CD3DDevice* device = GetDevice();
  return device && device->EndScene();
}

bool CDirect3DDrawFrame::PresentRect(std::int32_t left, std::int32_t top, std::int32_t right, std::int32_t bottom) {
  CD3DDevice* device = GetDevice();
  if (!device) return false;
  return device->Present(left, top, right, bottom) || _Recover();
}

bool CDirect3DDrawFrame::Present() {
  CD3DDevice* device = GetDevice();
  if (!device) return false;
  return device->Present() || _Recover();
}

bool CDirect3DDrawFrame::IsLost() {
  CD3DDevice* device = GetDevice();
  const bool lost = device && device->IsLost();
  if (lost && !m_bLostLogged) {
    DebugPrintAlways("CDirect3DDrawFrame::IsLost() デバイスが失われました");
    m_bLostLogged = true;
  }
  return lost;
}

bool CDirect3DDrawFrame::Restore() {
  CD3DDevice* device = GetDevice();
  // A failed restore keeps m_bLostLogged set, so later attempts do not log the same loss again.
  if (!device || !device->Restore()) return false;
  if (m_bLostLogged) DebugPrintAlways("CDirect3DDrawFrame::Restore() デバイスを復元しました");
  m_bLostLogged = false;
  return true;
}

}  // namespace VaduZiriZOV4er::Base::Graphics::Graphics3D
