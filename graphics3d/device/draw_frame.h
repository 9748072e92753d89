// What the application's frame loop holds to draw: it creates the Direct3D object of the application's
// window, brackets each frame in a scene, presents it, and turns a failed scene or present into a device
// recovery.
#pragma once

#include "platform/win32/types.h"

#include <cstdint>

namespace VaduZiriZOV4er::Base::Graphics::Graphics3D {

class CD3DDevice;
class CDirect3D8;

class CDirect3DDrawFrame {
 public:
  CDirect3DDrawFrame();
  CDirect3DDrawFrame(const CDirect3DDrawFrame&) = delete;
  CDirect3DDrawFrame& operator=(const CDirect3DDrawFrame&) = delete;

  virtual bool Clear(std::uint32_t argb);
  virtual bool BeginScene();
  virtual bool EndScene();
  virtual bool PresentRect(std::int32_t left, std::int32_t top, std::int32_t right, std::int32_t bottom);
  virtual bool Present();
  virtual bool IsLost();
  virtual bool Restore();
  virtual ~CDirect3DDrawFrame();

  CD3DDevice* GetDevice();
  HWND GetHwnd() const { return m_hWnd; }
  // Releases the window's Direct3D object and device (every resource on it is released for good); the frame
  // then has no window and no device.
  void ReleaseDevice();
  // Takes the calling thread's window again and creates its Direct3D object and device (a window-size change);
  // false, with no device, when that fails.
  bool AcquireDevice();

 private:
  // After a failed scene or present: recovery at once when the device reports itself lost.
  bool _Recover();

  HWND m_hWnd = nullptr;
  CDirect3D8* m_pDirect3D = nullptr;
  // A loss was seen and logged; cleared, with a log line, by the restore that ends it. Each loss is logged
  // once however many frames it lasts.
  bool m_bLostLogged = false;
};

}  // namespace VaduZiriZOV4er::Base::Graphics::Graphics3D
