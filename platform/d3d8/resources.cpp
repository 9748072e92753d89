// Pixel formats and the device's resources: surfaces, textures and vertex buffers.
#include <cstdlib>
#include <cstring>
#include <functional>
#include <new>
#include <limits>
#include <mutex>

#include <sys/mman.h>

#include "platform/d3d8/device.h"
#include "platform/d3d8/internal.h"
#include "platform/d3d8/testing.h"

namespace platform::d3d8 {

namespace {
// The test hook that refuses texture locks (see testing.h). Never destroyed, like the device's other hooks.
struct LockRefusal {
  // Held while the hook is replaced and while it runs, so a replacement waits for a call in
  // progress.
  std::mutex lock;
  std::function<bool(const D3DSURFACE_DESC&)> refuse;
};
LockRefusal& lockRefusal() {
  static LockRefusal* r = new LockRefusal;
  return *r;
}
// Asks the hook about a level; with no hook set, or when the level can't be described, nothing is
// refused. The hook runs with its own mutex held, so it must not call SetTextureLockRefusal.
// GetDesc takes the core lock that Texture::LockRect already holds, so that lock has to be
// recursive, and holding it beforehand keeps the order core lock first, hook lock second.
bool LockRefused(IDirect3DSurface8* level) {
  std::lock_guard guard(lockRefusal().lock);
  if (!lockRefusal().refuse) return false;
  D3DSURFACE_DESC desc{};
  return level->GetDesc(&desc) == D3D_OK && lockRefusal().refuse(desc);
}
}  // namespace

void testing::SetTextureLockRefusal(std::function<bool(const D3DSURFACE_DESC& level)> refuse) {
  std::lock_guard guard(lockRefusal().lock);
  // An empty function switches the hook off, since LockRefused tests it before calling.
  lockRefusal().refuse = std::move(refuse);
}

// ---------------------------------------------------------------------------------------------------------
// Formats

int BytesPerPixel(D3DFORMAT format) {
  // The answer 0 doubles as "not supported": Image::Allocate refuses such a format, and
  // DecodePixel and EncodePixel give up on it.
  switch (format) {
    case D3DFMT_R8G8B8: return 3;
    case D3DFMT_A8R8G8B8:
    case D3DFMT_X8R8G8B8:
    case D3DFMT_D32:
    case D3DFMT_D24S8:
    case D3DFMT_D24X8:
    case D3DFMT_D24X4S4: return 4;
    case D3DFMT_R5G6B5:
    case D3DFMT_X1R5G5B5:
    case D3DFMT_A1R5G5B5:
    case D3DFMT_A4R4G4B4:
    case D3DFMT_A8R3G3B2:
    case D3DFMT_X4R4G4B4:
    case D3DFMT_D16_LOCKABLE:
    case D3DFMT_D15S1:
    case D3DFMT_D16: return 2;
    case D3DFMT_R3G3B2: return 1;
    default: return 0;
  }
}

bool IsColourFormat(D3DFORMAT format) {
  // The range relies on the numeric order of the format constants. D3DFMT_A8 lies just past its
  // end, without colour channels, which is why the two formats after that one are tested by
  // themselves.
  return (format >= D3DFMT_R8G8B8 && format <= D3DFMT_R3G3B2) || format == D3DFMT_A8R3G3B2 ||
         format == D3DFMT_X4R4G4B4;
}

bool IsRenderTargetFormat(D3DFORMAT format) {
  return format == D3DFMT_A8R8G8B8 || format == D3DFMT_X8R8G8B8 || format == D3DFMT_R5G6B5 ||
         format == D3DFMT_X1R5G5B5;
}

bool IsDepthFormat(D3DFORMAT format) {
  switch (format) {
    case D3DFMT_D16_LOCKABLE:
    case D3DFMT_D32:
    case D3DFMT_D15S1:
    case D3DFMT_D24S8:
    case D3DFMT_D24X8:
    case D3DFMT_D24X4S4:
    case D3DFMT_D16: return true;
    default: return false;
  }
}

namespace {

// Widening of an n-bit channel to 8 bits by bit replication.
constexpr std::uint32_t Widen(std::uint32_t v, int bits) {
  switch (bits) {
    case 1: return v ? 255 : 0;
    case 2: return v * 85;
    // The pattern is repeated until 8 bits are full: 5 (101) becomes 10110110, that is 160 | 20 |
    // 2 = 182, and 7 becomes 255. Full intensity thus stays full intensity at every width.
    case 3: return (v << 5) | (v << 2) | (v >> 1);
    case 4: return v * 17;
    case 5: return (v << 3) | (v >> 2);
    case 6: return (v << 2) | (v >> 4);
    default: return v;
  }
}
// Narrowing of an 8-bit channel to n bits, rounding to nearest.
constexpr std::uint32_t Narrow(std::uint32_t v, int bits) {
  const std::uint32_t max = (1u << bits) - 1;
  // Adding 127, just under half the divisor, makes the integer division round. For 5 bits, 128
  // gives (128 * 31 + 127) / 255 = 16; for 1 bit, 127 gives 0 and 128 gives 1. A value made by
  // Widen comes back unchanged.
  return (v * max + 127) / 255;
}

// Channel layout of the packed formats: bit counts and shifts of A, R, G, B (0 bits: absent).
struct Layout {
  int a, r, g, b;
  // Where alpha is absent, its shift marks the first unused bit above the colours instead;
  // EncodePixel fills from there.
  int as, rs, gs, bs;
};
constexpr Layout LayoutOf(D3DFORMAT format) {
  // R5G6B5 has its alpha shift at 16, the full pixel width, which says that no bit is unused;
  // X1R5G5B5 has 15, so its top bit is. Depth formats and R8G8B8 fall to the all-zero layout, and
  // callers recognise that by a red width of 0.
  switch (format) {
    case D3DFMT_A8R8G8B8: return {8, 8, 8, 8, 24, 16, 8, 0};
    case D3DFMT_X8R8G8B8: return {0, 8, 8, 8, 24, 16, 8, 0};
    case D3DFMT_R5G6B5: return {0, 5, 6, 5, 16, 11, 5, 0};
    case D3DFMT_X1R5G5B5: return {0, 5, 5, 5, 15, 10, 5, 0};
    case D3DFMT_A1R5G5B5: return {1, 5, 5, 5, 15, 10, 5, 0};
    case D3DFMT_A4R4G4B4: return {4, 4, 4, 4, 12, 8, 4, 0};
    case D3DFMT_R3G3B2: return {0, 3, 3, 2, 8, 5, 2, 0};
    case D3DFMT_A8R3G3B2: return {8, 3, 3, 2, 8, 5, 2, 0};
    case D3DFMT_X4R4G4B4: return {0, 4, 4, 4, 12, 8, 4, 0};
    default: return {0, 0, 0, 0, 0, 0, 0, 0};
  }
}

std::uint32_t LoadPacked(const std::uint8_t* p, int bytes) {
  std::uint32_t v = 0;
  // Assembled byte by byte, lowest first, so the pointer needs no alignment and a 3-byte pixel
  // reads nothing past its end: the bytes 00 F8 give 0xF800.
  for (int i = 0; i < bytes; ++i) v |= static_cast<std::uint32_t>(p[i]) << (8 * i);
  return v;
}
void StorePacked(std::uint8_t* p, int bytes, std::uint32_t v) {
  // Bits above the requested bytes are dropped; EncodePixel counts on this to discard the alpha of
  // an R8G8B8 pixel.
  for (int i = 0; i < bytes; ++i) p[i] = static_cast<std::uint8_t>(v >> (8 * i));
}

}  // namespace

std::uint32_t DecodePixel(D3DFORMAT format, const std::uint8_t* p) {
  // R8G8B8 has no entry in LayoutOf; its three bytes already are the low part of an ARGB value, so
  // only an opaque alpha is added.
  if (format == D3DFMT_R8G8B8) return 0xFF000000u | LoadPacked(p, 3);
  const int bytes = BytesPerPixel(format);
  const Layout l = LayoutOf(format);
  // Depth formats have a byte size but no colour layout, so both tests are needed. They decode to
  // 0, and EncodePixel leaves their bytes untouched.
  if (bytes == 0 || l.r == 0) return 0;
  const std::uint32_t v = LoadPacked(p, bytes);
  // For R5G6B5 and the value 0xF800, red is (0xF800 >> 11) & 31 = 31, widened to 255, while green
  // and blue are 0; with the missing alpha taken as 255 the pixel decodes to 0xFFFF0000.
  auto channel = [v](int bits, int shift) { return Widen((v >> shift) & ((1u << bits) - 1), bits); };
  const std::uint32_t a = l.a ? channel(l.a, l.as) : 255;
  return (a << 24) | (channel(l.r, l.rs) << 16) | (channel(l.g, l.gs) << 8) | channel(l.b, l.bs);
}

void EncodePixel(D3DFORMAT format, std::uint8_t* p, std::uint32_t argb) {
  if (format == D3DFMT_R8G8B8) {
    StorePacked(p, 3, argb);
    return;
  }
  const int bytes = BytesPerPixel(format);
  const Layout l = LayoutOf(format);
  if (bytes == 0 || l.r == 0) return;
  std::uint32_t v = 0;
  // Channels are OR-ed into v, which works because it starts at 0 and the shifts of a layout don't
  // overlap.
  auto put = [&v](std::uint32_t c, int bits, int shift) { v |= Narrow(c, bits) << shift; };
  put((argb >> 16) & 0xFF, l.r, l.rs);
  put((argb >> 8) & 0xFF, l.g, l.gs);
  put(argb & 0xFF, l.b, l.bs);
  // Shifting the full mask down and up again leaves ones from the alpha shift upwards: X1R5G5B5
  // gets (0xFFFF >> 15) << 15 = 0x8000. Four-byte formats need their mask spelled out because
  // shifting a 32-bit value by 32 is undefined. R5G6B5 skips the step, its shift of 16 being equal
  // to its width.
  if (l.a)
    put(argb >> 24, l.a, l.as);
  else if (l.as < bytes * 8)
    v |= ((bytes == 4 ? 0xFFFFFFFFu : (1u << (bytes * 8)) - 1) >> l.as) << l.as;  // unused bits as ones
  StorePacked(p, bytes, v);
}

std::atomic<std::uint64_t>& LiveResourceBytes() {
  // Sums the pixel bytes of images and the contents of vertex buffers. It is atomic because not
  // every change happens under a core lock: the VertexBuffer constructor takes none.
  static std::atomic<std::uint64_t> bytes{0};
  return bytes;
}

std::uint64_t NextImageVersion() {
  static std::atomic<std::uint64_t> next{0};
  // One sequence serves all images, so no two allocations share a version. The first number handed
  // out is 1, never 0.
  return ++next;
}

// Blocks from this size on are pages of their own (under a sanitizer, calloc keeps every block checked).
#if !defined(__SANITIZE_ADDRESS__) && !defined(__SANITIZE_THREAD__)
constexpr std::size_t kPagesFrom = 256 * 1024;
#else
constexpr std::size_t kPagesFrom = ~std::size_t{0};
#endif

void* AllocateZeroed(std::size_t bytes) {
  // calloc may return null for zero bytes, which would look like a failure below.
  if (bytes == 0) bytes = 1;
  if (bytes >= kPagesFrom) {
    // Anonymous mappings start as zeros, and their pages take memory only once touched, so a large
    // block costs little until it is used.
    void* block = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (block == MAP_FAILED) throw std::bad_alloc();
    return block;
  }
  void* block = std::calloc(bytes, 1);
  if (!block) throw std::bad_alloc();
  return block;
}

void FreeZeroed(void* block, std::size_t bytes) {
  if (!block) return;
  // The size must be the one given to AllocateZeroed, as it alone tells which allocator the block
  // came from; a size on the other side of the threshold would hand mapped pages to free, or a
  // heap block to munmap.
  if (bytes >= kPagesFrom) {
    munmap(block, bytes);
    return;
  }
  std::free(block);
}

bool Image::Allocate(D3DFORMAT fmt, std::uint32_t w, std::uint32_t h) {
  const int bpp = BytesPerPixel(fmt);
  // Sizes beyond the largest surface the device reports (and far beyond it for safety) are refused.
  if (bpp == 0 || w == 0 || h == 0 || w > 16384 || h > 16384) return false;
  // Rows are padded to a multiple of 4 bytes: 3 pixels of R5G6B5 take 6 bytes and get a pitch of
  // 8. The size limits keep the largest image at 16384 * 4 * 16384 bytes, 1 GiB, so the pitch fits
  // its signed 32-bit field.
  const std::size_t rowBytes = (static_cast<std::size_t>(w) * bpp + 3) & ~static_cast<std::size_t>(3);
  // The old size leaves the total before the swap and the new one enters after it, so an image
  // allocated again is counted once.
  LiveResourceBytes() -= bits.size();
  PixelBytes fresh;
  fresh.resize(rowBytes * h);  // zeros, not written
  bits.swap(fresh);
  LiveResourceBytes() += bits.size();
  // The unused byte of X8R8G8B8 pixels holds ones, as every write into such an image keeps it.
  if (fmt == D3DFMT_X8R8G8B8) {
    const std::uint32_t opaque = 0xFF000000u;  // little-endian: the pixel's fourth byte
    // Four-byte pixels leave no padding in a row, so steps of 4 through the whole block meet
    // exactly the pixels.
    for (std::size_t i = 0; i < bits.size(); i += 4) std::memcpy(&bits[i], &opaque, 4);
  }
  format = fmt;
  width = w;
  height = h;
  pitch = static_cast<std::int32_t>(rowBytes);
  version = NextImageVersion();
  return true;
}

namespace {
void FreeImage(Image& image) {
  // Subtracted while the size is still known. Freeing an image that holds no bytes changes
  // nothing.
  LiveResourceBytes() -= image.bits.size();
  image.bits.clear();
  image.bits.shrink_to_fit();
}

HRESULT DeviceOf(const std::shared_ptr<DeviceCore>& core, IDirect3DDevice8** device) {
  if (!device) return D3DERR_INVALIDCALL;
  // The pointer is read and its reference taken under one lock. A core can outlive its device,
  // since resources share it; the call then fails with null stored in the output. On success the
  // caller owns the added reference.
  std::lock_guard lock(core->lock);
  *device = core->device;
  if (!*device) return D3DERR_INVALIDCALL;
  (*device)->AddRef();
  return D3D_OK;
}

// The device's notice before an image's pixels change or the back buffer is read (see Device::ImageChanging).
void ImageChanging(DeviceCore& core, Image& image) {
  if (core.device) core.device->ImageChanging(image);
}

// A locked rectangle: null is the whole image; otherwise it must lie inside and not be empty.
HRESULT LockImage(Image& image, const RECT* rect, D3DLOCKED_RECT* locked) {
  if (!locked) return D3DERR_INVALIDCALL;
  std::uint32_t x = 0, y = 0;
  if (rect) {
    // Negative edges are ruled out first, and right and bottom exceed left and top, so the casts
    // to unsigned below can't wrap. Right and bottom are exclusive: on a 64-pixel-wide image,
    // right may be 64.
    if (rect->left < 0 || rect->top < 0 || rect->left >= rect->right || rect->top >= rect->bottom ||
        static_cast<std::uint32_t>(rect->right) > image.width ||
        static_cast<std::uint32_t>(rect->bottom) > image.height)
      return D3DERR_INVALIDCALL;
    x = static_cast<std::uint32_t>(rect->left);
    y = static_cast<std::uint32_t>(rect->top);
  }
  locked->Pitch = image.pitch;
  // Points at the rectangle's first pixel, while the pitch stays that of the whole image, so the
  // caller steps from row to row as usual. With R5G6B5 and left = 3, the address is 6 bytes into
  // the row.
  locked->pBits = image.Row(y) + static_cast<std::size_t>(x) * BytesPerPixel(image.format);
  return D3D_OK;
}
}  // namespace

// ---------------------------------------------------------------------------------------------------------
// Surface

Surface::Surface(std::shared_ptr<DeviceCore> core, Kind kind, D3DPOOL pool, DWORD usage, bool lockable)
    : core_(std::move(core)), kind_(kind), pool_(pool), usage_(usage), lockable_(lockable) {}

Surface::Surface(std::shared_ptr<DeviceCore> core, Texture* owner)
    : core_(std::move(core)), kind_(Kind::TextureLevel), owner_(owner) {}

Surface::~Surface() {
  FreeImage(image_);
  if (counted_) --core_->liveDefaultPool;
}

bool Surface::Allocate(D3DFORMAT format, UINT width, UINT height) {
  if (!image_.Allocate(format, width, height)) return false;
  // Render targets and depth surfaces made by the system live in the default pool and must be released
  // before a reset; the back buffer belongs to the device.
  if (!owner_ && pool_ == D3DPOOL_DEFAULT && kind_ != Kind::BackBuffer && !counted_) {
    // The flag keeps a second Allocate from counting the surface again and tells the destructor to
    // take it off. A texture's level is left out here because Texture counts itself.
    counted_ = true;
    ++core_->liveDefaultPool;
  }
  return true;
}

Image& Surface::image() { return image_; }

// A level has no pool or usage of its own: both are asked of the texture, so the two can't
// disagree.
D3DPOOL Surface::pool() const { return owner_ ? owner_->pool() : pool_; }
DWORD Surface::usage() const { return owner_ ? owner_->usage() : usage_; }
bool Surface::IsRenderTarget() const {
  return kind_ == Kind::RenderTarget || kind_ == Kind::BackBuffer || (usage() & D3DUSAGE_RENDERTARGET);
}

ULONG Surface::AddRef() {
  // A level and its texture share one count, so holding either keeps both alive.
  if (owner_) return owner_->AddRef();
  return ++refs_;
}

ULONG Surface::Release() {
  if (owner_) return owner_->Release();
  // The count is kept in a local, since no member may be read once the object has deleted itself.
  const ULONG left = --refs_;
  if (left == 0) {
    std::lock_guard lock(core_->lock);
    delete this;
  }
  return left;
}

HRESULT Surface::GetDevice(IDirect3DDevice8** device) { return DeviceOf(core_, device); }

HRESULT Surface::GetDesc(D3DSURFACE_DESC* desc) {
  if (!desc) return D3DERR_INVALIDCALL;
  std::lock_guard lock(core_->lock);
  *desc = {};
  desc->Format = image_.format;
  desc->Type = D3DRTYPE_SURFACE;
  desc->Usage = usage();
  // The role given at creation is added to the usage flags, so a surface reports it even when
  // usage_ lacks it.
  if (kind_ == Kind::RenderTarget || kind_ == Kind::BackBuffer) desc->Usage |= D3DUSAGE_RENDERTARGET;
  if (kind_ == Kind::DepthStencil) desc->Usage |= D3DUSAGE_DEPTHSTENCIL;
  desc->Pool = pool();
  // Counts whole rows with their padding, so it can exceed width * height * bytes per pixel.
  desc->Size = static_cast<UINT>(image_.bits.size());
  desc->MultiSampleType = D3DMULTISAMPLE_NONE;
  desc->Width = image_.width;
  desc->Height = image_.height;
  return D3D_OK;
}

HRESULT Surface::LockRect(D3DLOCKED_RECT* locked, const RECT* rect, DWORD flags) {
  // A level follows the texture's rules for locking, not lockable_; both routes use the level's
  // one locked_ flag, so a lock taken through either can be ended through the other.
  if (owner_) return owner_->LockRect(0, locked, rect, flags);
  std::lock_guard lock(core_->lock);
  if (!lockable_ || locked_) return D3DERR_INVALIDCALL;
  const HRESULT hr = LockImage(image_, rect, locked);
  if (hr == D3D_OK) {
    locked_ = true;
    // Given before the caller receives the pointer and can write through it. A refused lock
    // changes no state and gives no notice.
    ImageChanging(*core_, image_);
  }
  return hr;
}

HRESULT Surface::UnlockRect() {
  if (owner_) return owner_->UnlockRect(0);
  std::lock_guard lock(core_->lock);
  if (!locked_) return D3DERR_INVALIDCALL;
  locked_ = false;
  // A second notice, because the pixels may have been written at any time since the lock.
  ImageChanging(*core_, image_);
  return D3D_OK;
}

// ---------------------------------------------------------------------------------------------------------
// Texture

Texture::Texture(std::shared_ptr<DeviceCore> core, DWORD usage, D3DPOOL pool)
    : core_(std::move(core)), usage_(usage), pool_(pool), level_(new Surface(core_, this)) {}

Texture::~Texture() {
  // The level surface shares this object's count; it goes with the texture.
  delete level_;
  if (counted_) --core_->liveDefaultPool;
}

bool Texture::Allocate(D3DFORMAT format, UINT width, UINT height) {
  if (!level_->Allocate(format, width, height)) return false;
  if (pool_ == D3DPOOL_DEFAULT && !counted_) {
    counted_ = true;
    ++core_->liveDefaultPool;
  }
  return true;
}

ULONG Texture::AddRef() { return ++refs_; }

ULONG Texture::Release() {
  const ULONG left = --refs_;
  if (left == 0) {
    std::lock_guard lock(core_->lock);
    // A recorded draw that reads it is drawn before it goes.
    ImageChanging(*core_, level_->image());
    delete this;
  }
  return left;
}

HRESULT Texture::GetDevice(IDirect3DDevice8** device) { return DeviceOf(core_, device); }
DWORD Texture::SetPriority(DWORD priority) {
  const DWORD old = priority_;
  priority_ = priority;
  return old;
}
DWORD Texture::GetPriority() { return priority_; }

HRESULT Texture::GetLevelDesc(UINT level, D3DSURFACE_DESC* desc) {
  if (level != 0) return D3DERR_INVALIDCALL;
  return level_->GetDesc(desc);
}

HRESULT Texture::GetSurfaceLevel(UINT level, IDirect3DSurface8** surface) {
  if (!surface || level != 0) return D3DERR_INVALIDCALL;
  // The reference goes to the texture, and releasing the returned surface gives it back.
  AddRef();
  *surface = level_;
  return D3D_OK;
}

HRESULT Texture::LockRect(UINT level, D3DLOCKED_RECT* locked, const RECT* rect, DWORD flags) {
  (void)flags;
  std::lock_guard lock(core_->lock);
  // As on the platform: a default-pool texture is lockable only when it was made DYNAMIC.
  if (level != 0 || level_->locked_) return D3DERR_INVALIDCALL;
  if (pool_ == D3DPOOL_DEFAULT && !(usage_ & D3DUSAGE_DYNAMIC)) return D3DERR_INVALIDCALL;
  // Asked after the level, lock and pool checks but before any state changes, so a refused texture
  // can be locked later as if nothing had happened.
  if (LockRefused(level_)) return D3DERR_INVALIDCALL;
  const HRESULT hr = LockImage(level_->image(), rect, locked);
  if (hr == D3D_OK) {
    level_->locked_ = true;
    ImageChanging(*core_, level_->image());
  }
  return hr;
}

HRESULT Texture::UnlockRect(UINT level) {
  std::lock_guard lock(core_->lock);
  if (level != 0 || !level_->locked_) return D3DERR_INVALIDCALL;
  level_->locked_ = false;
  // Written through the lock: a new version (and a draw recorded meanwhile is drawn first).
  ImageChanging(*core_, level_->image());
  return D3D_OK;
}

// ---------------------------------------------------------------------------------------------------------
// Vertex buffer

VertexBuffer::VertexBuffer(std::shared_ptr<DeviceCore> core, UINT length, DWORD usage, DWORD fvf, D3DPOOL pool)
    : core_(std::move(core)), usage_(usage), fvf_(fvf), pool_(pool), data_(length, 0) {
  // The destructor subtracts the same size, so data_ must keep its length for the buffer's
  // lifetime.
  LiveResourceBytes() += data_.size();
  if (pool_ == D3DPOOL_DEFAULT) {
    counted_ = true;
    ++core_->liveDefaultPool;
  }
}

VertexBuffer::~VertexBuffer() {
  LiveResourceBytes() -= data_.size();
  if (counted_) --core_->liveDefaultPool;
}

ULONG VertexBuffer::AddRef() { return ++refs_; }

ULONG VertexBuffer::Release() {
  const ULONG left = --refs_;
  if (left == 0) {
    std::lock_guard lock(core_->lock);
    delete this;
  }
  return left;
}

HRESULT VertexBuffer::GetDevice(IDirect3DDevice8** device) { return DeviceOf(core_, device); }
DWORD VertexBuffer::SetPriority(DWORD priority) {
  const DWORD old = priority_;
  priority_ = priority;
  return old;
}
DWORD VertexBuffer::GetPriority() { return priority_; }

HRESULT VertexBuffer::Lock(UINT offset, UINT size, BYTE** data, DWORD flags) {
  (void)flags;
  std::lock_guard lock(core_->lock);
  if (!data || locked_) return D3DERR_INVALIDCALL;
  // Compares with the space left instead of adding offset and size, which could wrap round. In a
  // buffer of 100 bytes, offset 80 with size 30 fails because only 20 remain. A size of 0 passes,
  // even with the offset at the very end.
  if (offset > data_.size() || size > data_.size() - offset) return D3DERR_INVALIDCALL;
  *data = data_.data() + offset;
  locked_ = true;
  return D3D_OK;
}

HRESULT VertexBuffer::Unlock() {
  std::lock_guard lock(core_->lock);
  if (!locked_) return D3DERR_INVALIDCALL;
  locked_ = false;
  return D3D_OK;
}

HRESULT VertexBuffer::GetDesc(D3DVERTEXBUFFER_DESC* desc) {
  if (!desc) return D3DERR_INVALIDCALL;
  *desc = {};
  desc->Format = D3DFMT_VERTEXDATA;
  desc->Type = D3DRTYPE_VERTEXBUFFER;
  desc->Usage = usage_;
  desc->Pool = pool_;
  desc->Size = static_cast<UINT>(data_.size());
  desc->FVF = fvf_;
  return D3D_OK;
}

}  // namespace platform::d3d8
