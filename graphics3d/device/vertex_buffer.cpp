/*
 * Owns one Direct3D vertex buffer and recreates it after a device reset from its creation
 * parameters. Create(), BackupResource() and RestoreResource() all go through Release(), which
 * resets every field, the backup record included. The vertices themselves are not saved, so the
 * buffer must be filled again through Lock() and Unlock() after a restore.
 */
#include "graphics3d/device/vertex_buffer.h"

#include "base/debug/debug_print.h"

namespace VaduZiriZOV4er::Base::Graphics::Graphics3D {

CD3DVertexBuffer::~CD3DVertexBuffer() { Release(); }

bool CD3DVertexBuffer::Create(D3DPOOL pool, std::uint32_t stride, std::uint32_t fvf, std::uint32_t count,
                              bool dynamic, bool writeOnly) {
  Release();
  CD3DDevice* device = GetDevice();
  if (!device) return false;
  const std::uint32_t usage = dynamic ? D3DUSAGE_DYNAMIC : (writeOnly ? D3DUSAGE_WRITEONLY : 0u);
  const std::uint64_t length = static_cast<std::uint64_t>(stride) * count;
  // The 64-bit product catches sizes that a UINT cannot hold: 65536 * 65536 would wrap to 0 in 32
  // bits.
  if (length == 0 || length > 0xFFFFFFFFu) return false;
  m_pBuffer = device->CreateVertexBuffer(static_cast<UINT>(length), usage, fvf, pool);
  if (!m_pBuffer) return false;
  m_Stride = stride;
  m_Count = count;
  m_FVF = fvf;
  m_Usage = usage;
  m_Pool = pool;
  if (IsManaged()) CRestore3DResourceManager::Register(this);
  return true;
}

void CD3DVertexBuffer::Release() {
  Unlock();
  // During a registry pass the buffer being called keeps its entry, so the Register() in Create()
  // adds no second one.
  CRestore3DResourceManager::Unregister(this);
  if (m_pBuffer) {
    if (CD3DDevice* device = GetDevice()) {
      if (device->GetVertexBuffer() == this) device->SetVertexBuffer(nullptr);
    }
    m_pBuffer->Release();
  }
  m_pBuffer = nullptr;
  m_Stride = m_Count = m_FVF = m_Usage = m_Pool = 0;
  m_pData = nullptr;
  m_bBackedUp = false;
  m_BackupStride = m_BackupCount = m_BackupFVF = m_BackupUsage = m_BackupPool = 0;
}

bool CD3DVertexBuffer::Lock() {
  if (!m_pBuffer || m_pData) return false;
  BYTE* data = nullptr;
  // Offset and size 0 lock the whole buffer. D3DLOCK_DISCARD gives up the old contents, so the
  // caller must write every vertex it will draw.
  const HRESULT hr = m_pBuffer->Lock(0, 0, &data, (m_Usage & D3DUSAGE_DYNAMIC) ? D3DLOCK_DISCARD : 0);
  if (FAILED(hr)) {
    DebugPrintAlways("CD3DVertexBuffer::Lock() Lock()に失敗[APIReturnValue：%d]", static_cast<int>(hr));
    return false;
  }
  m_pData = data;
  return true;
}

void CD3DVertexBuffer::Unlock() {
  if (!m_pBuffer || !m_pData) return;
  const HRESULT hr = m_pBuffer->Unlock();
  if (FAILED(hr)) DebugPrintAlways("CD3DVertexBuffer::Unlock() Unlock()に失敗[APIReturnValue：%d]", static_cast<int>(hr));
  m_pData = nullptr;
}

void CD3DVertexBuffer::BackupResource() {
  if (!m_pBuffer) return;
  // Held in locals because Release() zeroes both the live fields and the backup fields.
  const std::uint32_t stride = m_Stride, count = m_Count, fvf = m_FVF, usage = m_Usage, pool = m_Pool;
  Release();
  m_BackupStride = stride;
  m_BackupCount = count;
  m_BackupFVF = fvf;
  m_BackupUsage = usage;
  m_BackupPool = pool;
  m_bBackedUp = true;
}

void CD3DVertexBuffer::RestoreResource() {
  if (!m_bBackedUp) return;
  const std::uint32_t stride = m_BackupStride, count = m_BackupCount, fvf = m_BackupFVF, usage = m_BackupUsage,
                      pool = m_BackupPool;
  Release();
  Create(pool, stride, fvf, count, (usage & D3DUSAGE_DYNAMIC) != 0, (usage & D3DUSAGE_WRITEONLY) != 0);
}

void CD3DVertexBuffer::ReleaseResource() { Release(); }

}  // namespace VaduZiriZOV4er::Base::Graphics::Graphics3D
