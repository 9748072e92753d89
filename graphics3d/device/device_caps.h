// What the system knows about the display adapter: the Direct3D 8 capabilities of the hardware device, the
// total and free texture memory and the texture bytes the system has in use; whether a texture format is usable
// and which pixel-shader version the device has. Made right after the Direct3D object, it writes the system
// report "info.txt" to the user data folder.
#pragma once

#include "base/thread/critical_section.h"
#include "platform/d3d8/d3d8.h"

#include <cstdint>

namespace VaduZiriZOV4er::Base::Graphics::Graphics3D {

class CDirect3D8;

class CD3DDeviceCaps {
 public:
  explicit CD3DDeviceCaps(CDirect3D8* owner);
  virtual ~CD3DDeviceCaps() = default;
  CD3DDeviceCaps(const CD3DDeviceCaps&) = delete;
  CD3DDeviceCaps& operator=(const CD3DDeviceCaps&) = delete;

  bool IsTextureFormat(D3DFORMAT format, bool renderTarget, bool depth);
  bool _CheckDeviceFormat(D3DFORMAT format, bool renderTarget, bool depth, D3DFORMAT displayFormat);
  // Pixel shaders of version 1.minor or a later 1.x.
  bool IsPixelShaderVersion(std::uint32_t minor) const;
  void _WriteSystemInfo();

  // Texture bytes in use: changed under the lock by the textures that create and release.
  void AddUsedTextureBytes(std::int64_t delta);

  std::uint32_t adapter = 0;
  D3DDEVTYPE deviceType = D3DDEVTYPE_HAL;
  CDirect3D8* owner = nullptr;
  D3DCAPS8 caps{};
  std::uint32_t totalTextureMemory = 0;
  std::uint32_t freeTextureMemory = 0;
  std::uint32_t usedTextureBytes = 0;
  Thread::CCriticalSection lock;
};

}  // namespace VaduZiriZOV4er::Base::Graphics::Graphics3D
