// Internal to the software Direct3D device: shared between its source files, not for the system's code.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <new>
#include <utility>
#include <vector>

#include "platform/d3d8/d3d8.h"
#include "platform/d3d8/shader_hook.h"

namespace platform::d3d8 {

// The installed shader interpreter (null when none), kept alive for the duration of a draw.
std::shared_ptr<const ShaderInterpreter> CurrentShaderInterpreter();

// ---------------------------------------------------------------------------------------------------------
// Pixel formats
// Bytes per pixel of a surface format; 0 for formats the device cannot hold.
int BytesPerPixel(D3DFORMAT format);
// The ten two-dimensional colour formats textures and image surfaces accept: 20-27, 29 and 30.
bool IsColourFormat(D3DFORMAT format);
// Formats the rasteriser writes: A8R8G8B8, X8R8G8B8, R5G6B5 and X1R5G5B5.
bool IsRenderTargetFormat(D3DFORMAT format);
bool IsDepthFormat(D3DFORMAT format);
// Reads one pixel as A8R8G8B8. Narrow channels widen by bit replication (5 bits: v<<3 | v>>2, and so on);
// formats without alpha read alpha 255.
std::uint32_t DecodePixel(D3DFORMAT format, const std::uint8_t* p);
// Writes one A8R8G8B8 value. Narrow channels round to nearest (v·max + 127) / 255; no dithering. The X
// formats store their unused bits as ones.
void EncodePixel(D3DFORMAT format, std::uint8_t* p, std::uint32_t argb);

// Memory that reads as zeros without being written with them: large blocks are fresh pages from the system, filled
// with zeros only where they are first touched (so an image drawn over whole is written once, and the parts of a
// power-of-two texture beyond its picture never), small ones come from calloc. Allocation failure throws
// std::bad_alloc, as the standard allocator does.
void* AllocateZeroed(std::size_t bytes);
void FreeZeroed(void* block, std::size_t bytes);
template <class T>
struct ZeroedAllocator {
  using value_type = T;
  ZeroedAllocator() = default;
  template <class U>
  ZeroedAllocator(const ZeroedAllocator<U>&) noexcept {}  // NOLINT: converts as std::allocator does
  T* allocate(std::size_t n) { return static_cast<T*>(AllocateZeroed(n * sizeof(T))); }
  void deallocate(T* p, std::size_t n) noexcept { FreeZeroed(p, n * sizeof(T)); }
  // Elements made without a value are left as the memory holds them: zeros.
  template <class U>
  void construct(U*) noexcept {}
  template <class U, class... Args>
  void construct(U* p, Args&&... args) {
    ::new (static_cast<void*>(p)) U(std::forward<Args>(args)...);
  }
  friend bool operator==(const ZeroedAllocator&, const ZeroedAllocator&) { return true; }
};
using PixelBytes = std::vector<std::uint8_t, ZeroedAllocator<std::uint8_t>>;

// A block of pixels: the storage of a surface, a texture level or the back buffer.
struct Image {
  D3DFORMAT format = D3DFMT_UNKNOWN;
  std::uint32_t width = 0, height = 0;
  std::int32_t pitch = 0;
  PixelBytes bits;  // zeros when allocated
  // Changes with every change of the pixels that the device sees (a lock, a draw or clear into it, a copy into
  // it): no two contents of any images share a value.
  std::uint64_t version = 0;
  // The frame record whose pending draws read this image (see frame_record.h).
  mutable std::uint64_t recordMark = 0;
  // For a small A8R8G8B8 texture: how many texels with alpha above 0 lie above and left of each texel corner
  // ((width + 1) x (height + 1) counts, row by row), made on the drawing thread for the content `shownVersion`
  // (NoteShownTexels, raster.h) so that the row workers can pass over parts of a sprite that are wholly clear.
  mutable std::vector<std::uint32_t> shownCounts;
  // Made with it: the first and the last column with alpha above 0 of each row (2 values a row; a row with none
  // gives width and −1).
  mutable std::vector<std::int32_t> shownColumns;
  mutable std::uint64_t shownVersion = 0;

  bool Allocate(D3DFORMAT fmt, std::uint32_t w, std::uint32_t h);
  std::uint8_t* Row(std::uint32_t y) { return bits.data() + static_cast<std::size_t>(y) * pitch; }
  const std::uint8_t* Row(std::uint32_t y) const { return bits.data() + static_cast<std::size_t>(y) * pitch; }
};

// A value never given before (image versions and frame records share the count).
std::uint64_t NextImageVersion();

// Bytes held by live resources of every device (surfaces, textures, vertex buffers, back buffers).
std::atomic<std::uint64_t>& LiveResourceBytes();

// ---------------------------------------------------------------------------------------------------------
// Device core: what resources share with their device. Resources keep the core alive; the device object
// may go first.
class Device;
struct DeviceCore {
  std::recursive_mutex lock;  // the device-wide lock (MULTITHREADED): creation, locks, copies, draws
  Device* device = nullptr;   // null once the device object is gone
  std::atomic<int> liveDefaultPool{0};  // DEFAULT-pool resources created by the system and still alive
};

class Texture;
class Surface : public IDirect3DSurface8 {
 public:
  enum class Kind { Image, RenderTarget, DepthStencil, BackBuffer, TextureLevel };
  // A stand-alone surface with storage of its own.
  Surface(std::shared_ptr<DeviceCore> core, Kind kind, D3DPOOL pool, DWORD usage, bool lockable);
  // The level-0 surface of a texture: shares the texture's storage and reference count.
  Surface(std::shared_ptr<DeviceCore> core, Texture* owner);

  ULONG AddRef() override;
  ULONG Release() override;
  HRESULT GetDevice(IDirect3DDevice8** device) override;
  HRESULT GetDesc(D3DSURFACE_DESC* desc) override;
  HRESULT LockRect(D3DLOCKED_RECT* locked, const RECT* rect, DWORD flags) override;
  HRESULT UnlockRect() override;

  bool Allocate(D3DFORMAT format, UINT width, UINT height);
  Image& image();
  Kind kind() const { return kind_; }
  D3DPOOL pool() const;
  DWORD usage() const;
  bool locked() const { return locked_; }  // texture levels too: the texture keeps the flag here
  Texture* owner() const { return owner_; }
  DeviceCore& core() const { return *core_; }
  bool IsRenderTarget() const;

 private:
  friend class Texture;
  ~Surface() override;

  std::shared_ptr<DeviceCore> core_;
  Kind kind_;
  Texture* owner_ = nullptr;
  D3DPOOL pool_ = D3DPOOL_SYSTEMMEM;
  DWORD usage_ = 0;
  bool lockable_ = true;
  bool locked_ = false;
  bool counted_ = false;  // counted among the live DEFAULT-pool resources
  std::atomic<ULONG> refs_{1};
  Image image_;
};

class Texture : public IDirect3DTexture8 {
 public:
  Texture(std::shared_ptr<DeviceCore> core, DWORD usage, D3DPOOL pool);

  ULONG AddRef() override;
  ULONG Release() override;
  HRESULT GetDevice(IDirect3DDevice8** device) override;
  DWORD SetPriority(DWORD priority) override;
  DWORD GetPriority() override;
  void PreLoad() override {}
  D3DRESOURCETYPE GetType() override { return D3DRTYPE_TEXTURE; }
  DWORD SetLOD(DWORD) override { return 0; }
  DWORD GetLOD() override { return 0; }
  DWORD GetLevelCount() override { return 1; }
  HRESULT GetLevelDesc(UINT level, D3DSURFACE_DESC* desc) override;
  HRESULT GetSurfaceLevel(UINT level, IDirect3DSurface8** surface) override;
  HRESULT LockRect(UINT level, D3DLOCKED_RECT* locked, const RECT* rect, DWORD flags) override;
  HRESULT UnlockRect(UINT level) override;
  HRESULT AddDirtyRect(const RECT*) override { return D3D_OK; }

  bool Allocate(D3DFORMAT format, UINT width, UINT height);
  Surface& level() { return *level_; }
  const Image& image() { return level_->image(); }
  D3DPOOL pool() const { return pool_; }
  DWORD usage() const { return usage_; }

 private:
  ~Texture();

  std::shared_ptr<DeviceCore> core_;
  DWORD usage_;
  D3DPOOL pool_;
  DWORD priority_ = 0;
  bool counted_ = false;
  std::atomic<ULONG> refs_{1};
  Surface* level_;  // shares this texture's reference count
};

class VertexBuffer : public IDirect3DVertexBuffer8 {
 public:
  VertexBuffer(std::shared_ptr<DeviceCore> core, UINT length, DWORD usage, DWORD fvf, D3DPOOL pool);

  ULONG AddRef() override;
  ULONG Release() override;
  HRESULT GetDevice(IDirect3DDevice8** device) override;
  DWORD SetPriority(DWORD priority) override;
  DWORD GetPriority() override;
  void PreLoad() override {}
  D3DRESOURCETYPE GetType() override { return D3DRTYPE_VERTEXBUFFER; }
  HRESULT Lock(UINT offset, UINT size, BYTE** data, DWORD flags) override;
  HRESULT Unlock() override;
  HRESULT GetDesc(D3DVERTEXBUFFER_DESC* desc) override;

  const std::vector<std::uint8_t>& data() const { return data_; }

 private:
  ~VertexBuffer();

  std::shared_ptr<DeviceCore> core_;
  DWORD usage_, fvf_;
  D3DPOOL pool_;
  DWORD priority_ = 0;
  bool locked_ = false;
  bool counted_ = false;
  std::atomic<ULONG> refs_{1};
  std::vector<std::uint8_t> data_;
};

// Takes a reference through the platform's rules: null stays null.
template <typename T>
T* AddRefed(T* p) {
  if (p) p->AddRef();
  return p;
}

}  // namespace platform::d3d8
