/*
 * Owns one Direct3D 8 texture through its whole life: planned and made, filled from an image or a
 * colour, drawn as quads in four blend groups, dropped and rebuilt from a record. Loading converts
 * the picture outside the device's lock, then adopts the finished storage under it. Drawing
 * methods funnel into _DrawPrimitive, which sets the device state and puts part of it back.
 * Release returns the object to empty; making, loading and rebuilding go through it first.
 * Operations that use the device or the registry take CDeviceFirstLock, while plain queries and
 * locks take m_Lock alone.
 */
#include "graphics3d/texture/d3d_texture.h"

#include "base/debug/debug_print.h"
#include "graphics2d/blit/blit.h"
#include "graphics2d/blit/fill.h"
#include "graphics3d/device/device_caps.h"

#include <algorithm>
#include <optional>

namespace VaduZiriZOV4er::Base::Graphics::Graphics3D {

namespace {

namespace Fmt = Graphics2D::Fmt;
using Thread::CCriticalLock;

// The depth-stencil formats: D16_LOCKABLE, D32, D15S1, D24S8, D24X8, D24X4S4, D16.
bool IsDepthFormat(int format) {
  switch (format) {
    case 70: case 71: case 73: case 75: case 77: case 79: case 80: return true;
    default: return false;
  }
}

// The smallest power of two not below n (n >= 1).
std::int64_t RoundUpPow2(std::int64_t n) {
  // n = 100 gives 128 and n = 64 stays 64. In 64 bits even the largest int has a power of two
  // above it, 2147483648, so the loop ends.
  std::int64_t p = 1;
  while (p < n) p <<= 1;
  return p;
}

// An estimate at 4 bytes per pixel, whatever the format is. _Adopt adds it and Release subtracts
// it, so both must use the same formula and the same allocated size.
std::int64_t TextureBytes(std::int32_t width, std::int32_t height) { return std::int64_t(width) * height * 4; }

}  // namespace

// Scope guard for operations that may call the device or the registry. The methods here call one
// another while holding it, so each of the three locks has to let its owner enter again. A method
// holding m_Lock alone must not go on to take this guard: the device's lock would then come after
// the texture's, and two threads could wait for each other.
class CD3DTexture::CDeviceFirstLock {
 public:
  explicit CDeviceFirstLock(CD3DTexture* texture) {
    // A thread without a device (a texture released after its window's device is gone, or on a thread that
    // never had one) takes only the texture's own lock.
    if (CD3DDevice* device = GetDevice()) m_Device.emplace(device->GetLock());
    // The registry's lock comes before the texture's: the registry's passes hold it while they call textures,
    // and the operations under this lock register and unregister the texture.
    if (CRestore3DResourceManager* registry = CRestore3DResourceManager::GetInstance())
      m_Registry.emplace(registry->GetLock());
    m_Own.emplace(&texture->m_Lock);
  }

 private:
  // Taken in the layer's order (the device's, the registry's, then the texture's) and left in reverse.
  std::optional<CCriticalLock> m_Device;
  // Members are destroyed in reverse order of declaration, so moving one changes the order of
  // unlocking.
  std::optional<CCriticalLock> m_Registry;
  std::optional<CCriticalLock> m_Own;
};

CD3DTexture::CD3DTexture() = default;

CD3DTexture::~CD3DTexture() { CD3DTexture::Release(); }

// ---------------------------------------------------------------------------------------------------------
// Creation

bool CD3DTexture::_Plan(CD3DDevice* device, CD3DDeviceCaps* caps, int width, int height, int format,
                        bool renderTarget, Plan* plan) {
  // Kept because the fallback below goes by what the caller asked for: a refused Display format
  // fails even if the back buffer is X8R8G8B8, whereas a caller naming X8R8G8B8 gets A4R4G4B4.
  const int requested = format;
  bool displayFormat = false;
  if (format == Fmt::Display) {
    format = int(device->GetBackBufferFormat());
    displayFormat = true;
  }
  if (!caps->IsTextureFormat(D3DFORMAT(format), renderTarget, IsDepthFormat(format))) {
    // One step at most: A4R4G4B4 is not in this list, so a device that refuses it too ends in the
    // message below.
    if (requested == Fmt::A8R8G8B8 || requested == Fmt::X8R8G8B8 || requested == Fmt::R5G6B5 ||
        requested == Fmt::X1R5G5B5)
      return _Plan(device, caps, width, height, Fmt::A4R4G4B4, renderTarget, plan);
    DebugPrintAlways("CD3DTexture::Create() 対応しないテクスチャフォーマット[%d]", requested);
    return false;
  }

  // A 200 x 50 picture plans 256 x 64, or 256 x 256 on a device that takes square textures only.
  std::int64_t textureWidth = RoundUpPow2(width), textureHeight = RoundUpPow2(height);
  if (caps->caps.TextureCaps & D3DPTEXTURECAPS_SQUAREONLY)
    textureWidth = textureHeight = std::max(textureWidth, textureHeight);
  // The device's limit and kMaxSide both apply, and to the rounded size: with a limit of 1024, a
  // width of 1025 needs 2048 and fails.
  const std::int64_t maxWidth = std::min<std::int64_t>(caps->caps.MaxTextureWidth, kMaxSide);
  const std::int64_t maxHeight = std::min<std::int64_t>(caps->caps.MaxTextureHeight, kMaxSide);
  if (textureWidth > maxWidth || textureHeight > maxHeight) {
    DebugPrintAlways("CD3DTexture::Create() テクスチャサイズオーバー [作成サイズ:%d,%d][最大サイズ:%d,%d]", width,
                     height, int(maxWidth), int(maxHeight));
    return false;
  }
  *plan = Plan{format, displayFormat, textureWidth, textureHeight};
  return true;
}

// Takes over the caller's reference to texture and fills in the members that describe it. The
// object must have been released before, since the previous pointer is overwritten without a
// Release, and the caller holds CDeviceFirstLock for the registry and the byte count.
void CD3DTexture::_Adopt(IDirect3DTexture8* texture, int width, int height, const Plan& plan, bool renderTarget) {
  m_pTexture = texture;
  // Read back after m_pTexture is set, because GetDesc looks there. The allocated size and format
  // come from the device's answer, not from the plan, and texture coordinates are divided by this
  // size.
  const D3DSURFACE_DESC desc = GetDesc();
  m_Format = desc.Format;
  m_Pool = desc.Pool;
  m_TextureWidth = std::int32_t(desc.Width);
  m_TextureHeight = std::int32_t(desc.Height);
  m_Width = width;
  m_Height = height;
  m_bRenderTarget = renderTarget;
  m_bDisplayFormat = plan.displayFormat;
  m_bColourKeyed = false;
  m_bRegistered = IsManaged();
  if (m_bRegistered) CRestore3DResourceManager::Register(this);
  if (CD3DDeviceCaps* caps = GetDeviceCaps()) caps->AddUsedTextureBytes(TextureBytes(m_TextureWidth, m_TextureHeight));
}

// Makes storage without writing any pixels. Whatever the object held is gone even when the call
// fails.
bool CD3DTexture::Create(int width, int height, int format, int pool, bool renderTarget) {
  CDeviceFirstLock lock(this);
  Release();
  CD3DDevice* device = GetDevice();
  CD3DDeviceCaps* caps = GetDeviceCaps();
  if (device == nullptr || caps == nullptr) return false;
  if (width < 1 || height < 1) return false;
  Plan plan;
  if (!_Plan(device, caps, width, height, format, renderTarget, &plan)) return false;
  IDirect3DTexture8* texture = device->CreateTexture(UINT(plan.textureWidth), UINT(plan.textureHeight),
                                                     D3DFORMAT(plan.format), D3DPOOL(pool), renderTarget);
  if (texture == nullptr) {
    Release();
    // One retry in the managed pool, which cannot loop because pool then differs. GetPool tells
    // afterwards which pool was used.
    if (pool == int(D3DPOOL_DEFAULT)) return Create(width, height, format, int(D3DPOOL_MANAGED), renderTarget);
    return false;
  }
  _Adopt(texture, width, height, plan, renderTarget);
  return true;
}

// Makes a texture whose pixels are written before another thread can reach it. It plans under the
// lock and keeps a reference to the raw device, makes and fills with no lock held, then locks
// again and adopts if the device is unchanged. If that gave nothing usable for the present device,
// the texture is made and filled under the lock instead, so fill can run twice and must give the
// same pixels each time.
bool CD3DTexture::CreateFilled(int width, int height, int format, int pool, const Filler& fill) {
  // Filling needs a lock, which a default-pool texture does not allow.
  if (pool == int(D3DPOOL_DEFAULT)) return false;
  IDirect3DDevice8* maker = nullptr;
  Plan plan;
  {
    CDeviceFirstLock lock(this);
    Release();
    CD3DDevice* device = GetDevice();
    CD3DDeviceCaps* caps = GetDeviceCaps();
    if (device == nullptr || caps == nullptr || width < 1 || height < 1) return false;
    // A device that is not ready makes nothing: the locked way below says so as Create does.
    if (device->IsReady()) {
      if (!_Plan(device, caps, width, height, format, false, &plan)) return false;
      maker = device->GetD3DDevice();
      // The reference keeps the device alive while no lock is held and keeps its address from
      // being reused, on which the later comparison with maker relies.
      if (maker != nullptr) maker->AddRef();
    }
  }
  if (maker != nullptr) {
    // Made and filled by this thread alone: the storage is nobody else's until it is adopted.
    IDirect3DTexture8* made = nullptr;
    bool filled = false;
    if (SUCCEEDED(maker->CreateTexture(UINT(plan.textureWidth), UINT(plan.textureHeight), 1, 0,
                                       D3DFORMAT(plan.format), D3DPOOL(pool), &made))) {
      D3DLOCKED_RECT locked{};
      if (SUCCEEDED(made->LockRect(0, &locked, nullptr, 0))) {
        // fill gets the planned format, which may be the A4R4G4B4 fallback, and the allocated size
        // rather than the picture's.
        filled = fill(static_cast<std::uint8_t*>(locked.pBits), locked.Pitch, plan.format, int(plan.textureWidth),
                      int(plan.textureHeight));
        made->UnlockRect(0);
      }
    }
    CDeviceFirstLock lock(this);
    CD3DDevice* device = GetDevice();
    // Adopted only by the device that made it, still in place (a device released or made again since then
    // has other storage, which the locked way below makes).
    const bool same = device != nullptr && device->IsReady() && device->GetD3DDevice() == maker;
    maker->Release();
    if (made != nullptr && filled && same) {
      // Another thread may have made or loaded something in this object while the lock was open;
      // it is replaced here.
      Release();
      _Adopt(made, width, height, plan, false);
      return true;
    }
    if (made != nullptr) made->Release();
    if (made != nullptr && same) return false;  // the filler gave up
  }
  // The locked way: what the device cannot make outside its lock (or makes only with Create's log lines).
  CDeviceFirstLock lock(this);
  if (!Create(width, height, format, pool, false)) return false;
  if (!Lock()) {
    Release();
    return false;
  }
  // Uses what _Adopt read back, since Create may have chosen another format than the one asked
  // for.
  const bool filled = fill(m_pLockBits, m_LockPitch, int(m_Format), m_TextureWidth, m_TextureHeight);
  Unlock();
  if (!filled) Release();
  return filled;
}

// Shared body of the image and file loaders; alphaOnly picks the grey-to-alpha conversion. The
// picture goes from the image to an upload surface and on to the texture. For a lockable pool
// CreateFilled copies the rows; for the default pool the texture is made under the lock and the
// device copies the surface in. On failure the texture ends released.
bool CD3DTexture::_LoadImage(Graphics2D::IImageFile* image, int format, int pool, bool colourKey, bool alphaOnly) {
  // The upload surface takes the stored key (this texture is released, so nothing quantised it).
  std::uint32_t key = 0;
  {
    CDeviceFirstLock lock(this);
    Release();
    if (GetDevice() == nullptr || image == nullptr || !image->IsLoaded()) return false;
    // Read under the lock and used after it. Release leaves m_ColorKey alone, so a key set before
    // loading still counts.
    key = m_ColorKey;
  }
  SIZE size{};
  image->GetSize(&size);
  // Can run twice on the same surface, as the creation inside it releases the first result. The
  // key has to be set before the conversion reads it.
  auto upload = [&](CD3DSurface* surface, int surfaceFormat) {
    surface->SetColorKey(key);
    return alphaOnly ? surface->CreateAlphaFromImage(image, surfaceFormat)
                     : surface->CreateFromImage(image, surfaceFormat, colourKey);
  };
  // The picture is converted into the upload surface, and a lockable texture made and filled from it, before
  // the device lock is taken, so that a loader thread does not hold up the game thread's drawing for any of it.
  CD3DSurface temporary;
  const bool uploaded = upload(&temporary, format);
  if (uploaded && pool != int(D3DPOOL_DEFAULT)) {
    // The unnamed arguments are the allocated size. Only the picture's rows are written, so a 100
    // x 60 picture in a 128 x 64 texture leaves the right 28 columns and the lower 4 rows alone.
    const auto copy = [&](std::uint8_t* bits, int pitch, int madeFormat, int, int) {
      // The texture may have fallen back to another format than the surface: copies need the same format.
      if (temporary.GetFormat() != madeFormat && !upload(&temporary, madeFormat)) return false;
      return CopyD3DSurfaceToBits(&temporary, 0, 0, size.cx, size.cy, bits, pitch, madeFormat, size.cx, size.cy, 0, 0);
    };
    if (!CreateFilled(size.cx, size.cy, format, pool, copy)) {
      Release();
      return false;
    }
  }
  CDeviceFirstLock lock(this);
  if (!uploaded) {
    Release();
    return false;
  }
  if (pool == int(D3DPOOL_DEFAULT)) {
    if (!Create(size.cx, size.cy, format, pool, false)) {
      Release();
      return false;
    }
    // The texture may have fallen back to another format than the surface: copies need the same format.
    if (temporary.GetFormat() != int(m_Format) && !upload(&temporary, int(m_Format))) {
      Release();
      return false;
    }
    if (!CopyFromD3DSurface(&temporary, 0, 0, 0, 0, size.cx, size.cy)) {
      Release();
      return false;
    }
  }
  // Set last, because Create and CreateFilled go through Release, which clears it. With a name
  // here _Rebuild reads the file again; without one it makes empty storage.
  m_FileName = image->GetFileName();
  m_Width = size.cx;
  m_Height = size.cy;
  m_bColourKeyed = alphaOnly ? false : colourKey;
  m_bAlphaOnly = alphaOnly;
  return true;
}

bool CD3DTexture::_LoadFile(const char* fileName, int format, int pool, bool colourKey, bool alphaOnly) {
  {
    CDeviceFirstLock lock(this);
    Release();
    // Checked before reading, so that no file is decoded for a thread that cannot make a texture.
    if (GetDevice() == nullptr || fileName == nullptr) return false;
  }
  // Read and decoded with no lock held (see _LoadImage).
  Graphics2D::CImageFile image;
  if (!image.Load(fileName)) return false;
  if (_LoadImage(&image, format, pool, colourKey, alphaOnly)) return true;
  Release();
  return false;
}

bool CD3DTexture::CreateFromImage(Graphics2D::IImageFile* image, int format, int pool, bool colourKey) {
  return _LoadImage(image, format, pool, colourKey, false);
}
bool CD3DTexture::LoadFromFile(const char* fileName, int format, int pool, bool colourKey) {
  return _LoadFile(fileName, format, pool, colourKey, false);
}
bool CD3DTexture::CreateAlphaFromImage(Graphics2D::IImageFile* image, int format, int pool) {
  return _LoadImage(image, format, pool, false, true);
}
bool CD3DTexture::LoadAlphaFromFile(const char* fileName, int format, int pool) {
  return _LoadFile(fileName, format, pool, false, true);
}

// Empties the object and can be called twice. The order matters: Unlock and DetachSurface have
// nothing to act on once m_pTexture is null, the stages are cleared while the texture still
// exists, and the byte count is lowered while the allocated size is still known. m_ColorKey is
// kept.
void CD3DTexture::Release() {
  CDeviceFirstLock lock(this);
  CRestore3DResourceManager::Unregister(this);
  Unlock();
  DetachSurface();
  if (CD3DDevice* device = GetDevice()) {
    ID3DTexture* self = this;
    for (DWORD stage = 0; stage < DWORD(CD3DDevice::kStageCount); ++stage)
      if (device->GetStageTexture(stage) == self) device->_SetTexture(stage, nullptr, nullptr);
  }
  if (m_pTexture != nullptr) {
    if (CD3DDeviceCaps* caps = GetDeviceCaps())
      caps->AddUsedTextureBytes(-TextureBytes(m_TextureWidth, m_TextureHeight));
    m_pTexture->Release();
  }
  m_pTexture = nullptr;
  m_FileName.clear();
  m_bAlphaOnly = false;
  m_Width = m_Height = m_TextureWidth = m_TextureHeight = 0;
  m_Format = D3DFMT_UNKNOWN;
  m_Pool = D3DPOOL_DEFAULT;
  m_bRenderTarget = m_bLocked = m_bColourKeyed = m_bRegistered = m_bSurfaceAttached = m_bDisplayFormat = false;
  m_LockPitch = 0;
  m_pLockBits = nullptr;
  // The record goes too, so callers that need it copy it before calling Release or store it
  // afterwards.
  m_RestoreInfo = TextureRestoreInfo{};
}

// ---------------------------------------------------------------------------------------------------------
// Queries and locks

bool CD3DTexture::IsCreated() {
  CCriticalLock lock(&m_Lock);
  return m_pTexture != nullptr;
}

// The picture's size as asked for, for example 100 x 60; GetTextureSize gives the allocation, 128
// x 64.
SIZE* CD3DTexture::GetSize(SIZE* out) {
  CCriticalLock lock(&m_Lock);
  *out = SIZE{m_Width, m_Height};
  return out;
}

SIZE* CD3DTexture::GetTextureSize(SIZE* out) {
  CCriticalLock lock(&m_Lock);
  *out = SIZE{m_TextureWidth, m_TextureHeight};
  return out;
}

int CD3DTexture::GetFormat() {
  CCriticalLock lock(&m_Lock);
  return int(m_Format);
}

int CD3DTexture::GetPool() {
  CCriticalLock lock(&m_Lock);
  return int(m_Pool);
}

bool CD3DTexture::IsRenderTarget() {
  CCriticalLock lock(&m_Lock);
  return m_bRenderTarget;
}

// No reference is added: the pointer is good only until the texture is released.
IDirect3DTexture8* CD3DTexture::GetD3DTexture() {
  CCriticalLock lock(&m_Lock);
  return m_pTexture;
}

// Locks level 0 for the CPU. m_Lock is held only during the call, not until Unlock, so it does not
// keep other threads off the pixels in between.
bool CD3DTexture::Lock() {
  CCriticalLock lock(&m_Lock);
  if (m_pTexture == nullptr || m_bLocked) return false;
  D3DLOCKED_RECT locked{};
  const HRESULT hr = m_pTexture->LockRect(0, &locked, nullptr, 0);
  if (FAILED(hr)) {
    DebugPrintAlways("CD3DTexture::Lock() LockRect()に失敗[APIReturnValue：%d]", int(hr));
    return false;
  }
  m_bLocked = true;
  m_LockPitch = locked.Pitch;
  m_pLockBits = static_cast<std::uint8_t*>(locked.pBits);
  return true;
}

void CD3DTexture::Unlock() {
  CCriticalLock lock(&m_Lock);
  if (m_pTexture != nullptr && m_bLocked) {
    const HRESULT hr = m_pTexture->UnlockRect(0);
    if (FAILED(hr)) DebugPrintAlways("CD3DTexture::Unlock() UnlockRect()に失敗[APIReturnValue：%d]", int(hr));
  }
  // Cleared whatever UnlockRect said, so that a later Lock is not refused for this one.
  m_bLocked = false;
  m_LockPitch = 0;
  m_pLockBits = nullptr;
}

bool CD3DTexture::IsLocked() {
  CCriticalLock lock(&m_Lock);
  return m_bLocked && m_pLockBits != nullptr;
}

std::uint8_t* CD3DTexture::GetBits() {
  CCriticalLock lock(&m_Lock);
  return m_bLocked ? m_pLockBits : nullptr;
}

int CD3DTexture::GetPitch() {
  CCriticalLock lock(&m_Lock);
  return m_bLocked ? m_LockPitch : 0;
}

// The caller owns the reference GetSurfaceLevel adds; AttachSurface passes it on to m_Surface.
IDirect3DSurface8* CD3DTexture::GetSurface() {
  CCriticalLock lock(&m_Lock);
  if (m_pTexture == nullptr) return nullptr;
  IDirect3DSurface8* surface = nullptr;
  const HRESULT hr = m_pTexture->GetSurfaceLevel(0, &surface);
  if (FAILED(hr)) {
    DebugPrintAlways("CD3DTexture::GetSurface() GetSurfaceLevel()に失敗[APIReturnValue:%s]",
                     D3DErrorToString(hr).c_str());
    return nullptr;
  }
  return surface;
}

D3DSURFACE_DESC CD3DTexture::GetDesc() {
  CCriticalLock lock(&m_Lock);
  D3DSURFACE_DESC desc{};
  if (m_pTexture != nullptr) {
    const HRESULT hr = m_pTexture->GetLevelDesc(0, &desc);
    if (FAILED(hr)) {
      DebugPrintAlways("CD3DTexture::GetDesc() GetLevelDesc()に失敗[APIReturnValue:%s]", D3DErrorToString(hr).c_str());
      desc = D3DSURFACE_DESC{};
    }
  }
  return desc;
}

// False also when a surface is attached already. There is no count, so one DetachSurface undoes
// it, and callers keep the result to know whether the detaching is theirs.
bool CD3DTexture::AttachSurface() {
  CCriticalLock lock(&m_Lock);
  if (m_pTexture == nullptr || m_bSurfaceAttached) return false;
  if (m_Surface.Attach(GetSurface())) {
    m_bSurfaceAttached = true;
    return true;
  }
  DetachSurface();
  return false;
}

bool CD3DTexture::DetachSurface() {
  CCriticalLock lock(&m_Lock);
  if (m_pTexture == nullptr || !m_bSurfaceAttached) return false;
  m_Surface.Release();
  m_bSurfaceAttached = false;
  return true;
}

bool CD3DTexture::IsSurfaceAttached() {
  CCriticalLock lock(&m_Lock);
  return m_bSurfaceAttached;
}

void CD3DTexture::SetColorKey(std::uint32_t key) {
  CCriticalLock lock(&m_Lock);
  m_ColorKey = key;
}

// ---------------------------------------------------------------------------------------------------------
// Copies and fills

bool CD3DTexture::CopyFromD3DSurface(CD3DSurface* source, int dstX, int dstY, int srcX, int srcY, int width,
                                     int height) {
  CDeviceFirstLock lock(this);
  if (m_pTexture == nullptr || source == nullptr || !source->IsCreated()) return false;
  // True only when this call attached it; a surface the caller attached earlier stays attached
  // afterwards.
  const bool attachedHere = AttachSurface();
  if (!m_bSurfaceAttached) return false;
  const bool copied = CopyD3DSurfaceRect(&m_Surface, source, dstX, dstY, srcX, srcY, width, height);
  if (attachedHere) DetachSurface();
  return copied;
}

bool CD3DTexture::CopyFromD3DTexture(ID3DTexture* source, int dstX, int dstY, int srcX, int srcY, int width,
                                     int height) {
  CDeviceFirstLock lock(this);
  if (m_pTexture == nullptr || source == nullptr || !source->IsCreated()) return false;
  const bool sourceAttachedHere = source->AttachSurface();
  // Asked separately, because AttachSurface is false for a source that was attached before.
  if (!source->IsSurfaceAttached()) return false;
  const bool copied = CopyFromD3DSurface(source->GetD3DSurface(), dstX, dstY, srcX, srcY, width, height);
  if (sourceAttachedHere) source->DetachSurface();
  return copied;
}

bool CD3DTexture::CopyFromSurface(Graphics2D::ISurface* source, int dstX, int dstY, int srcX, int srcY, int width,
                                  int height) {
  int format = 0;
  {
    // Left before the copy below, which takes the device's lock first.
    CCriticalLock lock(&m_Lock);
    if (m_pTexture == nullptr || source == nullptr || !source->IsCreated()) return false;
    format = int(m_Format);
  }
  // Converted before the device lock is taken (see _LoadImage); the copy checks the texture again.
  CD3DSurface temporary;
  // Create may settle for A4R4G4B4, and the device's copy does not convert formats, so a format
  // other than the texture's is a failure.
  if (!temporary.Create(format, width, height) || temporary.GetFormat() != format) return false;
  if (!Graphics2D::ConvertBlit(&temporary, source, 0, 0, RECT{srcX, srcY, srcX + width, srcY + height}))
    return false;
  return CopyFromD3DSurface(&temporary, dstX, dstY, 0, 0, width, height);
}

bool CopyD3DTextureToSurface(CD3DTexture* texture, Graphics2D::ISurface* destination, int dstX, int dstY, int srcX,
                             int srcY, int width, int height) {
  if (texture == nullptr || destination == nullptr || !texture->IsCreated() || !destination->IsCreated())
    return false;
  // Goes through an offscreen surface that can be locked, so that a default-pool texture can be
  // read too.
  CD3DSurface temporary;
  if (!temporary.Create(texture->GetFormat(), width, height) || temporary.GetFormat() != texture->GetFormat())
    return false;
  if (!CopyD3DTextureToD3DSurface(&temporary, texture, 0, 0, srcX, srcY, width, height)) return false;
  return Graphics2D::BlendBlit(destination, &temporary, 255, dstX, dstY);
}

bool CD3DTexture::FillRect(std::uint32_t argb, const RECT& rect) {
  CDeviceFirstLock lock(this);
  if (m_pTexture == nullptr) return false;
  const SIZE allocated{m_TextureWidth, m_TextureHeight};
  if (m_Pool != D3DPOOL_DEFAULT) {
    if (!Lock()) return false;
    const bool filled = Graphics2D::FillSurfaceRect(m_pLockBits, m_LockPitch, nullptr, 0, int(m_Format), &argb,
                                                    allocated, rect);
    Unlock();
    return filled;
  }
  // A default-pool texture cannot be locked: fill a surface of the part inside the texture and copy it in.
  const RECT part{std::max<LONG>(rect.left, 0), std::max<LONG>(rect.top, 0), std::min<LONG>(rect.right, allocated.cx),
                  std::min<LONG>(rect.bottom, allocated.cy)};
  // A rectangle of -10, 5, 300, 40 on a 256 x 64 allocation becomes 0, 5, 256, 40, a surface of
  // 256 x 35. When nothing is left, the call succeeds without a copy.
  if (part.right <= part.left || part.bottom <= part.top) return true;
  CD3DSurface temporary;
  const int w = int(part.right - part.left), h = int(part.bottom - part.top);
  if (!temporary.Create(int(m_Format), w, h) || temporary.GetFormat() != int(m_Format)) return false;
  if (!temporary.Graphics2D::ISurface::Fill(argb)) return false;
  return CopyFromD3DSurface(&temporary, int(part.left), int(part.top), 0, 0, w, h);
}

bool CD3DTexture::Fill(std::uint32_t argb) {
  CDeviceFirstLock lock(this);
  // The lock is taken before the size is read, so the rectangle and the texture it is used on
  // belong together.
  return FillRect(argb, RECT{0, 0, m_TextureWidth, m_TextureHeight});
}

// Zero in each channel, alpha included: transparent black in a format that has alpha.
bool CD3DTexture::Clear() { return Fill(0); }

// ---------------------------------------------------------------------------------------------------------
// Rebuilding

TextureRestoreInfo CD3DTexture::_Record(bool afterReset) {
  TextureRestoreInfo info;
  // The two flags exclude each other: a reset record is answered by RestoreResource, an unload
  // record by Reload.
  info.restoreAfterReset = afterReset;
  info.reloadAfterUnload = !afterReset;
  info.width = m_Width;
  info.height = m_Height;
  // Stored as Display so that a rebuild takes the back buffer's format of that time, which a reset
  // may have changed.
  info.format = m_bDisplayFormat ? Fmt::Display : std::int32_t(m_Format);
  info.pool = std::int32_t(m_Pool);
  info.renderTarget = m_bRenderTarget;
  info.managed = m_bRegistered;
  info.colourKey = m_bColourKeyed;
  info.fileName = m_FileName;
  info.alphaOnly = m_bAlphaOnly;
  return info;
}

// Makes the texture again from info, which must be a copy outside the object: the calls below go
// through Release, and that clears m_RestoreInfo and m_FileName. With a file name the pixels come
// back from the file; without one just the storage does, and its owner has to fill it again. A
// failure is not reported, so IsCreated tells.
void CD3DTexture::_Rebuild(const TextureRestoreInfo& info) {
  if (info.fileName.empty())
    Create(info.width, info.height, info.format, info.pool, info.renderTarget);
  else if (info.alphaOnly)
    LoadAlphaFromFile(info.fileName.c_str(), info.format, info.pool);
  else
    LoadFromFile(info.fileName.c_str(), info.format, info.pool, info.colourKey);
}

void CD3DTexture::BackupResource() {
  CDeviceFirstLock lock(this);
  if (m_pTexture == nullptr && m_RestoreInfo.reloadAfterUnload) return;  // an unload keeps its own record
  TextureRestoreInfo info = _Record(true);
  // Between recording and storing, since Release wipes both the members the record is taken from
  // and m_RestoreInfo.
  Release();
  m_RestoreInfo = info;
}

void CD3DTexture::RestoreResource() {
  CDeviceFirstLock lock(this);
  // A texture unloaded by Unload stays unloaded through a reset until Reload.
  if (!m_RestoreInfo.restoreAfterReset || m_RestoreInfo.reloadAfterUnload) return;
  const TextureRestoreInfo info = m_RestoreInfo;
  Release();
  _Rebuild(info);
}

void CD3DTexture::ReleaseResource() {
  CDeviceFirstLock lock(this);
  Release();
}

void CD3DTexture::Unload() {
  CDeviceFirstLock lock(this);
  // Without a texture nothing is recorded, so a second Unload keeps the record of the first.
  if (m_pTexture == nullptr) return;
  TextureRestoreInfo info = _Record(false);
  Release();
  m_RestoreInfo = info;
}

void CD3DTexture::Reload() {
  CDeviceFirstLock lock(this);
  if (!m_RestoreInfo.reloadAfterUnload) return;
  const TextureRestoreInfo info = m_RestoreInfo;
  Release();
  _Rebuild(info);
}

bool CD3DTexture::Restore() {
  RestoreResource();
  return true;
}

TextureRestoreInfo CD3DTexture::GetRestoreInfo() {
  CCriticalLock lock(&m_Lock);
  return m_RestoreInfo;
}

// ---------------------------------------------------------------------------------------------------------
// Drawing

RectF CD3DTexture::_WholeSource() { return RectF{0.0f, 0.0f, float(m_Width), float(m_Height)}; }

// Holds the lock over the viewport change, the draw and the change back, so that no other thread
// using the device's lock draws with the clip in place. The draw functions take the same lock
// again inside. A clip wholly off the target returns true without calling draw.
template <class DrawFn>
bool CD3DTexture::_Clipped(const RECT& clip, DrawFn draw) {
  CDeviceFirstLock lock(this);
  if (m_pTexture == nullptr) return false;
  return DrawInsideClip(GetDevice(), clip, draw);
}

// Draws without a matrix end here. The lock covers building the quad too, because the allocated
// size it divides by must belong to the texture that is then bound.
bool CD3DTexture::_DrawStretch(BlendGroup group, const RectF& dst, const RectF& src, std::uint32_t argb) {
  CDeviceFirstLock lock(this);
  if (m_pTexture == nullptr) return false;
  ScreenTexVertex quad[4];
  BuildStretchQuad(quad, dst, src, argb, float(m_TextureWidth), float(m_TextureHeight));
  return _DrawPrimitive(group, quad, sizeof(ScreenTexVertex), ScreenTexVertex::kFVF, D3DPT_TRIANGLESTRIP, 2);
}

bool CD3DTexture::_DrawMatrixCenter(BlendGroup group, const Math::Matrix4x4& matrix, const RectF& dst,
                                    const RectF& src, std::uint32_t argb, float centerX, float centerY) {
  CDeviceFirstLock lock(this);
  if (m_pTexture == nullptr) return false;
  ScreenTexVertex quad[4];
  // Decided before the device is touched, so a refused quad changes no state.
  if (!BuildPerspectiveQuad(quad, matrix, dst, src, argb, centerX, centerY, float(m_TextureWidth),
                            float(m_TextureHeight)))
    return false;
  return _DrawPrimitive(group, quad, sizeof(ScreenTexVertex), ScreenTexVertex::kFVF, D3DPT_TRIANGLESTRIP, 2);
}

bool CD3DTexture::_DrawPrimitive(BlendGroup group, const void* vertices, UINT stride, DWORD fvf,
                                 D3DPRIMITIVETYPE type, UINT count) {
  CDeviceFirstLock lock(this);
  if (m_pTexture == nullptr) return false;
  CD3DDevice* device = GetDevice();
  if (device == nullptr) return false;
  const BlendGroupState blend = GetBlendGroupState(group);
  SIZE target{};
  if (blend.invertAround) {
    // The whole current target, so a render texture larger than the back buffer is darkened everywhere alike.
    target = GetTargetSize(device);
    // Before the states below, because the inversion sets its own vertex shader, culling and blend
    // factors.
    InvertColorRect(device, 0.0f, 0.0f, float(target.cx), float(target.cy));
  }
  // Both pointers are given: GetStageTexture returns the wrapper, by which Release finds the
  // stages to clear.
  device->_SetTexture(0, this, m_pTexture);
  device->SetVertexShader(fvf);
  device->EnableAlphaBlend(true);
  device->SetTextureAddressMode(0, D3DTADDRESS_CLAMP, D3DTADDRESS_CLAMP);
  // A matrix can mirror the quad and turn its winding round, which culling would drop.
  device->SetRenderState(D3DCULL_NONE);
  device->SetAlphaBlendMode(blend.srcBlend, blend.destBlend);
  device->SetTextureColorBlendMode(0, D3DTOP_MODULATE, D3DTA_TEXTURE);
  // Texture alpha times vertex alpha: 0.5 from each gives 0.25, so argb can fade a picture that
  // has its own alpha.
  device->SetTextureAlphaBlendMode(0, D3DTOP_MODULATE, D3DTA_TEXTURE, D3DTA_DIFFUSE);
  device->DrawPrimitiveUP(type, count, vertices, stride);
  device->SetRenderState(D3DCULL_CCW);
  device->SetVertexShader(0);
  // Before the second inversion, which draws untextured and would otherwise find this texture on
  // stage 0.
  device->_SetTexture(0, nullptr, nullptr);
  if (blend.invertAround) InvertColorRect(device, 0.0f, 0.0f, float(target.cx), float(target.cy));
  return true;
}

// The fifteen operations of each group reduce to the group's stretched or perspective quad.
#define ORVANE_G3D_DEFINE_TEXTURE_DRAW_GROUP(G, kind)                                                              \
  bool CD3DTexture::Draw##G##MatrixCenter(const Math::Matrix4x4& matrix, const RectF& dst, const RectF& src,      \
                                          std::uint32_t argb, float centerX, float centerY) {                     \
    return _DrawMatrixCenter(BlendGroup::kind, matrix, dst, src, argb, centerX, centerY);                         \
  }                                                                                                                \
  bool CD3DTexture::Draw##G##MatrixClip(const Math::Matrix4x4& matrix, const RectF& dst, const RectF& src,        \
                                        const RECT& clip, std::uint32_t argb) {                                    \
    return _Clipped(clip, [&] { return Draw##G##Matrix(matrix, dst, src, argb); });                                \
  }                                                                                                                \
  bool CD3DTexture::Draw##G##Matrix(const Math::Matrix4x4& matrix, const RectF& dst, const RectF& src,            \
                                    std::uint32_t argb) {                                                          \
    return Draw##G##MatrixCenter(matrix, dst, src, argb, float(m_Width) * 0.5f, float(m_Height) * 0.5f);           \
  }                                                                                                                \
  bool CD3DTexture::Draw##G##MatrixRectAtCenter(const Math::Matrix4x4& matrix, float x, float y, const RectF& src, \
                                                std::uint32_t argb, float centerX, float centerY) {               \
    const RectF dst{x, y, x + (src.right - src.left), y + (src.bottom - src.top)};                                 \
    return Draw##G##MatrixCenter(matrix, dst, src, argb, centerX, centerY);                                        \
  }                                                                                                                \
  bool CD3DTexture::Draw##G##MatrixRectAtClip(const Math::Matrix4x4& matrix, float x, float y, const RectF& src,  \
                                              const RECT& clip, std::uint32_t argb) {                              \
    return _Clipped(clip, [&] { return Draw##G##MatrixRectAt(matrix, x, y, src, argb); });                         \
  }                                                                                                                \
  bool CD3DTexture::Draw##G##MatrixAtClip(const Math::Matrix4x4& matrix, float x, float y, const RECT& clip,       \
                                          std::uint32_t argb) {                                                    \
    return Draw##G##MatrixRectAtClip(matrix, x, y, _WholeSource(), clip, argb);                                    \
  }                                                                                                                \
  bool CD3DTexture::Draw##G##MatrixRectAt(const Math::Matrix4x4& matrix, float x, float y, const RectF& src,      \
                                          std::uint32_t argb) {                                                    \
    return Draw##G##MatrixRectAtCenter(matrix, x, y, src, argb, float(m_Width) * 0.5f, float(m_Height) * 0.5f);    \
  }                                                                                                                \
  bool CD3DTexture::Draw##G##MatrixAt(const Math::Matrix4x4& matrix, float x, float y, std::uint32_t argb) {      \
    return Draw##G##MatrixRectAt(matrix, x, y, _WholeSource(), argb);                                              \
  }                                                                                                                \
  bool CD3DTexture::Draw##G##StretchClip(const RectF& dst, const RectF& src, const RECT& clip,                    \
                                         std::uint32_t argb) {                                                     \
    return _Clipped(clip, [&] { return Draw##G##Stretch(dst, src, argb); });                                       \
  }                                                                                                                \
  bool CD3DTexture::Draw##G##Stretch(const RectF& dst, const RectF& src, std::uint32_t argb) {                    \
    return _DrawStretch(BlendGroup::kind, dst, src, argb);                                                         \
  }                                                                                                                \
  bool CD3DTexture::Draw##G##RectClip(float x, float y, const RectF& src, const RECT& clip, std::uint32_t argb) {  \
    return _Clipped(clip, [&] { return Draw##G##Rect(x, y, src, argb); });                                         \
  }                                                                                                                \
  bool CD3DTexture::Draw##G##Clip(float x, float y, const RECT& clip, std::uint32_t argb) {                       \
    return Draw##G##RectClip(x, y, _WholeSource(), clip, argb);                                                    \
  }                                                                                                                \
  bool CD3DTexture::Draw##G##Rect(float x, float y, const RectF& src, std::uint32_t argb) {                       \
    return Draw##G##Stretch(RectF{x, y, x + (src.right - src.left), y + (src.bottom - src.top)}, src, argb);       \
  }                                                                                                                \
  bool CD3DTexture::Draw##G(float x, float y, std::uint32_t argb) { return Draw##G##Rect(x, y, _WholeSource(), argb); } \
  bool CD3DTexture::Draw##G##Primitive(const void* vertices, UINT stride, DWORD fvf, D3DPRIMITIVETYPE type,       \
                                       UINT count) {                                                               \
    return _DrawPrimitive(BlendGroup::kind, vertices, stride, fvf, type, count);                                   \
  }
// Writes out the operations for each group. Clip variants wrap the unclipped one in _Clipped.
// Variants placed at x and y keep the source's size, so a source of 32, 0, 96, 48 at (10, 20) goes
// to 10, 20, 74, 68. Matrix variants without a centre use half the picture's size: 200 x 100 gives
// (100, 50), seen from 7 x 100 = 700. That centre is a point in the coordinates of dst before the
// matrix, not the middle of dst.
ORVANE_G3D_TEXTURE_BLEND_GROUPS(ORVANE_G3D_DEFINE_TEXTURE_DRAW_GROUP)
#undef ORVANE_G3D_DEFINE_TEXTURE_DRAW_GROUP

}  // namespace VaduZiriZOV4er::Base::Graphics::Graphics3D
