// A vertex buffer that can be locked, filled and bound to stream 0. It survives a device reset through the
// restore registry with its size and format; its contents are the owner's to fill again before the next draw.
#pragma once

#include "graphics3d/device/d3d_device.h"
#include "graphics3d/device/restore.h"
#include "platform/d3d8/d3d8.h"

#include <cstdint>

namespace VaduZiriZOV4er::Base::Graphics::Graphics3D {

class ID3DVertexBuffer {
 public:
  virtual void Release() = 0;
  virtual ~ID3DVertexBuffer() = default;
};

class CD3DVertexBuffer : public ID3DVertexBuffer, public CD3DDeviceReference, public IRestore3DResource {
 public:
  CD3DVertexBuffer() = default;
  ~CD3DVertexBuffer() override;
  CD3DVertexBuffer(const CD3DVertexBuffer&) = delete;
  CD3DVertexBuffer& operator=(const CD3DVertexBuffer&) = delete;

  void Release() override;
  virtual void SetManaged(bool managed) { m_bManaged = managed; }
  virtual bool IsManaged() { return m_bManaged; }

  bool Create(D3DPOOL pool, std::uint32_t stride, std::uint32_t fvf, std::uint32_t count, bool dynamic,
              bool writeOnly);
  bool Lock();
  void Unlock();

  void BackupResource() override;
  void RestoreResource() override;
  void ReleaseResource() override;

  // The locked vertex memory; null when not locked.
  void* GetData() const { return m_pData; }
  IDirect3DVertexBuffer8* GetD3DVertexBuffer() const { return m_pBuffer; }
  std::uint32_t GetStride() const { return m_Stride; }
  std::uint32_t GetCount() const { return m_Count; }
  std::uint32_t GetFVF() const { return m_FVF; }
  std::uint32_t GetUsage() const { return m_Usage; }
  std::uint32_t GetPool() const { return m_Pool; }
  bool IsBackedUp() const { return m_bBackedUp; }

 private:
  IDirect3DVertexBuffer8* m_pBuffer = nullptr;
  std::uint32_t m_Stride = 0;
  std::uint32_t m_Count = 0;
  std::uint32_t m_FVF = 0;
  std::uint32_t m_Usage = 0;
  std::uint32_t m_Pool = 0;
  bool m_bManaged = true;
  void* m_pData = nullptr;
  bool m_bBackedUp = false;
  std::uint32_t m_BackupStride = 0;
  std::uint32_t m_BackupCount = 0;
  std::uint32_t m_BackupFVF = 0;
  std::uint32_t m_BackupUsage = 0;
  std::uint32_t m_BackupPool = 0;
};

}  // namespace VaduZiriZOV4er::Base::Graphics::Graphics3D
