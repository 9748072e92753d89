#include "sound/movie/movie_texture.h"

#include "base/app/app_manager.h"
#include "base/debug/debug_print.h"
#include "base/templates/singleton.h"
#include "graphics3d/device/restore.h"
#include "base/thread/thread_local.h"
#include "platform/win32/kernel.h"
#include "sound/directsound/direct_sound.h"
#include "sound/level/volume_level.h"

#include <immintrin.h>

#include <algorithm>
#include <cstring>
#include <mutex>

namespace VaduZiriZOV4er::Base::Multimedia {

using Graphics::Graphics3D::CD3DTexture;

namespace {
// {71771540-2017-11CF-AE26-0020AFD79767}
const CLSID CLSID_TextureRenderer = {0x71771540, 0x2017, 0x11CF, {0xAE, 0x26, 0x00, 0x20, 0xAF, 0xD7, 0x97, 0x67}};

template <class T>
void ReleaseField(T*& field) {
  if (field) {
    field->Release();
    field = nullptr;
  }
}

// Converts the start of one row of 24-bit BGR into X8R8G8B8 with alpha FF, four pixels (12 bytes) a step
// with one byte shuffle, as long as each step's 16-byte read stays within the `readable` bytes from s.
// Returns the pixels done; the caller converts the rest.
__attribute__((target("ssse3"))) int CopyBgrRowSsse3(const BYTE* s, std::uint32_t* out, int w, std::size_t readable) {
  const __m128i spread = _mm_setr_epi8(0, 1, 2, -1, 3, 4, 5, -1, 6, 7, 8, -1, 9, 10, 11, -1);
  const __m128i alpha = _mm_set1_epi32(static_cast<int>(0xFF000000u));
  int x = 0;
  for (; x + 4 <= w && 3 * static_cast<std::size_t>(x) + 16 <= readable; x += 4) {
    const __m128i bgr = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + 3 * x));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + x), _mm_or_si128(_mm_shuffle_epi8(bgr, spread), alpha));
  }
  return x;
}
// The same, eight pixels (24 source bytes, read as two overlapping 16-byte halves) a step.
__attribute__((target("avx2"))) int CopyBgrRowAvx2(const BYTE* s, std::uint32_t* out, int w, std::size_t readable) {
  const __m256i spread =
      _mm256_broadcastsi128_si256(_mm_setr_epi8(0, 1, 2, -1, 3, 4, 5, -1, 6, 7, 8, -1, 9, 10, 11, -1));
  const __m256i alpha = _mm256_set1_epi32(static_cast<int>(0xFF000000u));
  int x = 0;
  for (; x + 8 <= w && 3 * static_cast<std::size_t>(x) + 28 <= readable; x += 8) {
    const __m256i bgr = _mm256_loadu2_m128i(reinterpret_cast<const __m128i*>(s + 3 * x + 12),
                                            reinterpret_cast<const __m128i*>(s + 3 * x));
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + x), _mm256_or_si256(_mm256_shuffle_epi8(bgr, spread), alpha));
  }
  return x + CopyBgrRowSsse3(s + 3 * x, out + x, w - x, readable - 3 * static_cast<std::size_t>(x));
}
int CopyBgrRowToX8R8G8B8(const BYTE* s, std::uint32_t* out, int w, std::size_t readable) {
  static const bool hasAvx2 = __builtin_cpu_supports("avx2");
  static const bool hasSsse3 = __builtin_cpu_supports("ssse3");
  return hasAvx2 ? CopyBgrRowAvx2(s, out, w, readable) : hasSsse3 ? CopyBgrRowSsse3(s, out, w, readable) : 0;
}

// The graph calls the renderer on a thread of its own; attaching it to the application of the thread that
// made the renderer lets the textures find that window's device.
void AttachGraphThread(std::uint32_t ownerThreadId) {
  thread_local std::uint32_t attachedTo = 0;
  if (attachedTo == ownerThreadId || GetCurrentThreadId() == ownerThreadId) return;
  AppFrame::AttachThreadToApp(ownerThreadId);
  attachedTo = ownerThreadId;
}
}  // namespace

// ---- CDirectShow ----
CDirectShow::CDirectShow(HWND hwnd) : hwnd(hwnd) { Thread::ComInitializeThread(); }
CDirectShow::~CDirectShow() { Thread::ComUninitializeThread(); }

// ---- CDirectShowManager ----
CDirectShowManager* CDirectShowManager::GetInstance() { return Template::GetSingleton<CDirectShowManager>(); }

bool CDirectShowManager::Initialize(HWND hwnd) {
  Thread::CCriticalLock lock(&m_Lock);
  for (CDirectShow* entry : m_List)
    if (entry->GetHwnd() == hwnd) return true;
  m_List.push_back(new CDirectShow(hwnd));
  return true;
}

CDirectShow* CDirectShowManager::Find(HWND hwnd) {
  Thread::CCriticalLock lock(&m_Lock);
  for (CDirectShow* entry : m_List)
    if (entry->GetHwnd() == hwnd) return entry;
  return nullptr;
}

CDirectShowManager::~CDirectShowManager() {
  for (CDirectShow* entry : m_List) delete entry;
}

// ---- CTextureRenderer::CFrameTexture ----
namespace {
// Takes a frame texture's copy lock, when it has one.
class CopyGuard {
 public:
  explicit CopyGuard(Thread::CCriticalSection* lock) : m_pLock(lock) {
    if (m_pLock) m_pLock->Enter();
  }
  ~CopyGuard() {
    if (m_pLock) m_pLock->Leave();
  }
  CopyGuard(const CopyGuard&) = delete;
  CopyGuard& operator=(const CopyGuard&) = delete;

 private:
  Thread::CCriticalSection* m_pLock;
};
}  // namespace

void CTextureRenderer::CFrameTexture::BackupResource() {
  CopyGuard copying(m_pCopyLock);
  // Put aside already when its window's device went: the picture and the record wait for the next device.
  if (m_AwaitsDevice && !IsCreated()) return;
  _PutAside();
}

void CTextureRenderer::CFrameTexture::_PutAside() {
  m_Saved.clear();
  m_SavedPitch = 0;
  SIZE size{};
  GetTextureSize(&size);
  if (Lock()) {
    const std::uint8_t* bits = GetBits();
    const int pitch = GetPitch();
    if (bits != nullptr && pitch > 0 && size.cy > 0) {
      m_Saved.assign(bits, bits + static_cast<std::size_t>(pitch) * static_cast<std::size_t>(size.cy));
      m_SavedPitch = pitch;
    }
    Unlock();
  }
  CD3DTexture::BackupResource();
}

void CTextureRenderer::CFrameTexture::RestoreResource() {
  CopyGuard copying(m_pCopyLock);
  m_HoldsGraphPicture = false;
  m_AwaitsDevice = false;
  CD3DTexture::RestoreResource();
  SIZE size{};
  GetTextureSize(&size);
  // The same storage again (the device may give another layout: then the picture waits for the next frame).
  if (!m_Saved.empty() && size.cy > 0 && Lock()) {
    std::uint8_t* bits = GetBits();
    if (bits != nullptr && GetPitch() == m_SavedPitch &&
        m_Saved.size() == static_cast<std::size_t>(m_SavedPitch) * static_cast<std::size_t>(size.cy))
      std::memcpy(bits, m_Saved.data(), m_Saved.size());
    Unlock();
  }
  std::vector<std::uint8_t>().swap(m_Saved);
  m_SavedPitch = 0;
}

void CTextureRenderer::CFrameTexture::ReleaseResource() {
  CopyGuard copying(m_pCopyLock);
  m_HoldsGraphPicture = false;
  // A renderer's texture is put aside as for a reset: the window's device goes, but the window stays and gets
  // another (a change of window type), where the movie goes on. The renderer makes it again there
  // (RestoreOnNewDevice). A texture on the shelf goes for good.
  if (m_pCopyLock != nullptr) {
    if (IsCreated()) _PutAside();
    m_AwaitsDevice = true;
    return;
  }
  m_AwaitsDevice = false;
  std::vector<std::uint8_t>().swap(m_Saved);
  m_SavedPitch = 0;
  CD3DTexture::ReleaseResource();
}

void CTextureRenderer::CFrameTexture::RestoreOnNewDevice() {
  CopyGuard copying(m_pCopyLock);
  if (!m_AwaitsDevice) return;
  if (IsCreated()) {
    // Made anew meanwhile (a picture of another size): what was put aside is of no use.
    m_AwaitsDevice = false;
    std::vector<std::uint8_t>().swap(m_Saved);
    m_SavedPitch = 0;
    return;
  }
  RestoreResource();
}

// ---- the shelf of frame textures ----
namespace {
struct FrameShelf {
  std::mutex lock;  // a leaf
  std::unique_ptr<CTextureRenderer::CFrameTexture> textures[2];
  HWND window = nullptr;
  int width = 0;
  int height = 0;
};
FrameShelf& Shelf() {
  static auto* shelf = new FrameShelf();  // kept to the end: its textures go with their device
  return *shelf;
}
}  // namespace

void CTextureRenderer::_Shelve() {
  FrameShelf& shelf = Shelf();
  std::unique_ptr<CFrameTexture> previous[2];
  {
    Thread::CCriticalLock registry(Graphics::Graphics3D::CRestore3DResourceManager::GetInstance()->GetLock());
    std::lock_guard<std::mutex> hold(shelf.lock);
    for (int i = 0; i < 2; ++i) {
      m_Texture[i]->SetCopyLock(nullptr);
      previous[i] = std::move(shelf.textures[i]);
      shelf.textures[i] = std::move(m_Texture[i]);
    }
    shelf.window = AppFrame::GetCurrentHwnd();
    shelf.width = width;
    shelf.height = height;
  }
  // Released with no lock held (a release takes the device's lock first).
  for (auto& texture : previous)
    if (texture) texture->Release();
}

bool CTextureRenderer::_TakeShelved(int w, int h) {
  FrameShelf& shelf = Shelf();
  std::unique_ptr<CFrameTexture> own[2];
  {
    Thread::CCriticalLock registry(Graphics::Graphics3D::CRestore3DResourceManager::GetInstance()->GetLock());
    std::lock_guard<std::mutex> hold(shelf.lock);
    if (shelf.window != AppFrame::GetCurrentHwnd() || shelf.width != w || shelf.height != h) return false;
    for (auto& texture : shelf.textures) {
      SIZE size{};
      if (!texture || texture->GetFormat() != 22 || texture->GetTextureSize(&size)->cx <= 0) return false;
    }
    for (int i = 0; i < 2; ++i) {
      own[i] = std::move(m_Texture[i]);
      m_Texture[i] = std::move(shelf.textures[i]);
      m_Texture[i]->SetCopyLock(&m_CopyLock);
      m_Texture[i]->SetHoldsGraphPicture(false);  // another graph's pictures
    }
    shelf.window = nullptr;
  }
  for (auto& texture : own) texture->Release();
  // The texture shown before the first frame is as a new one: opaque black. The other is wholly written before
  // it is shown.
  CD3DTexture& shown = *m_Texture[frameIndex];
  if (shown.Lock()) {
    std::uint8_t* bits = shown.GetBits();
    const int pitch = shown.GetPitch();
    for (int y = 0; bits != nullptr && y < h; ++y)
      std::fill_n(reinterpret_cast<std::uint32_t*>(bits + static_cast<std::size_t>(y) * pitch), w, 0xFF000000u);
    shown.Unlock();
  }
  return true;
}

// ---- CTextureRenderer ----
CTextureRenderer::CTextureRenderer(HRESULT* result)
    : CBaseVideoRenderer(CLSID_TextureRenderer, nullptr, nullptr, result),
      m_Texture{std::make_unique<CFrameTexture>(&m_CopyLock), std::make_unique<CFrameTexture>(&m_CopyLock)},
      m_OwnerThread(GetCurrentThreadId()) {}

CTextureRenderer::~CTextureRenderer() {
  if (texturesCreated && m_Texture[0]->GetFormat() == 22 && m_Texture[1]->GetFormat() == 22) {
    _Shelve();
    return;
  }
  m_Texture[0]->Release();
  m_Texture[1]->Release();
}

HRESULT CTextureRenderer::CheckMediaType(const CMediaType* type) {
  if (!(*type->FormatType() == FORMAT_VideoInfo)) return E_INVALIDARG;
  if (!(*type->Type() == MEDIATYPE_Video)) return E_FAIL;
  if (!(*type->Subtype() == MEDIASUBTYPE_RGB24) && !(*type->Subtype() == MEDIASUBTYPE_RGB32)) return E_FAIL;
  return S_OK;
}

HRESULT CTextureRenderer::SetMediaType(const CMediaType* type) {
  if (!type->Format() || type->FormatLength() < sizeof(VIDEOINFOHEADER)) return E_INVALIDARG;
  VIDEOINFOHEADER info;
  std::memcpy(&info, type->Format(), sizeof info);
  const LONG w = info.bmiHeader.biWidth;
  const LONG h = info.bmiHeader.biHeight == INT32_MIN ? 0 : std::abs(info.bmiHeader.biHeight);
  if (w <= 0 || h <= 0 || w > CD3DTexture::kMaxSide || h > CD3DTexture::kMaxSide) return E_INVALIDARG;
  const bool fourBytes = *type->Subtype() == MEDIASUBTYPE_RGB32;
  if (fourBytes && (info.bmiHeader.biBitCount != 32 || info.bmiHeader.biHeight >= 0)) return E_INVALIDARG;
  AttachGraphThread(m_OwnerThread);
  // Not under m_CopyLock: making textures takes the device's locks (see the lock order). No copy runs meanwhile,
  // for copies run on this same thread, or not yet while the graph is being connected.
  Thread::CCriticalLock lock(&m_Lock);
  // A picture of another size gets new textures, so that no copy runs past them.
  if (!texturesCreated || w != width || h != height) {
    bool made = _TakeShelved(w, h);
    for (int i = 0; i < 2 && !made; ++i) {
      m_Texture[i]->Release();
      if (!m_Texture[i]->Create(w, h, 22, 1, false)) break;
      made = i == 1;
    }
    texturesCreated = made;
    // Remembered as made: a texture away for a device reset tells no format until it is back as it was.
    fourByteTextures = made && m_Texture[0]->GetFormat() == 22 && m_Texture[1]->GetFormat() == 22;
  }
  {
    // The graph writes its first pictures of this type whole.
    Thread::CCriticalLock copying(&m_CopyLock);
    for (auto& texture : m_Texture) texture->SetHoldsGraphPicture(false);
  }
  // Pictures written into the textures need their own format there (a device may give another).
  if (fourBytes && !(texturesCreated && fourByteTextures)) return E_FAIL;
  direct = fourBytes;
  written = -1;
  writtenBits = nullptr;
  width = w;
  height = h;
  stride = fourBytes ? w * 4 : (w * 3 + 3) & ~3;
  topDown = info.bmiHeader.biHeight < 0;
  videoWidth = w;
  videoHeight = h;
  return S_OK;
}

BYTE* CTextureRenderer::LockSampleBuffer(long* pitch, bool* unchanged) {
  AttachGraphThread(m_OwnerThread);
  Thread::CCriticalLock lock(&m_Lock);
  if (!direct || !texturesCreated || pitch == nullptr || unchanged == nullptr) return nullptr;
  const int target = 1 - frameIndex;
  m_CopyLock.Enter();
  CFrameTexture& texture = *m_Texture[target];
  SIZE size{};
  texture.GetTextureSize(&size);
  if (size.cx < width || size.cy < height || !texture.Lock()) {
    m_CopyLock.Leave();
    return nullptr;
  }
  if (texture.GetBits() == nullptr) {
    texture.Unlock();
    m_CopyLock.Leave();
    return nullptr;
  }
  writing = target;
  *pitch = texture.GetPitch();
  *unchanged = texture.HoldsGraphPicture();
  return texture.GetBits();
}

void CTextureRenderer::UnlockSampleBuffer() {
  // m_CopyLock is held since LockSampleBuffer: it goes before m_Lock is taken (the lock order). The texture
  // written and m_Texture change only on this thread, the graph's.
  const int target = writing;
  if (target < 0) return;
  CFrameTexture& texture = *m_Texture[target];
  BYTE* bits = texture.GetBits();
  texture.SetHoldsGraphPicture(true);
  texture.Unlock();
  writing = -1;
  m_CopyLock.Leave();
  Thread::CCriticalLock lock(&m_Lock);
  writtenBits = bits;
  written = target;
}

HRESULT CTextureRenderer::DoRenderSample(IMediaSample* sample) {
  int target, w, h, rowBytes;
  bool down;
  BYTE* bits = nullptr;
  if (sample != nullptr && FAILED(sample->GetPointer(&bits))) bits = nullptr;
  {
    Thread::CCriticalLock lock(&m_Lock);
    // A picture the graph wrote into the texture not shown: shown from now on.
    if (direct) {
      if (bits == nullptr || bits != writtenBits || written < 0) return E_FAIL;
      frameIndex = written;
      written = -1;
      return S_OK;
    }
  }
  {
    // The frame goes into the texture not shown, which is shown once it holds the frame.
    Thread::CCriticalLock lock(&m_Lock);
    target = 1 - frameIndex;
    if (!texturesCreated) return E_FAIL;
    w = width;
    h = height;
    rowBytes = stride;
    down = topDown;
  }
  if (!CopyFrame(sample, target, w, h, rowBytes, down)) return E_FAIL;
  Thread::CCriticalLock lock(&m_Lock);
  frameIndex = target;
  return S_OK;
}

bool CTextureRenderer::CopyFrame(IMediaSample* sample, int target, int w, int h, int rowBytes, bool down) {
  Thread::CCriticalLock copying(&m_CopyLock);
  BYTE* source = nullptr;
  if (!sample || FAILED(sample->GetPointer(&source)) || !source) return false;
  // Never read past the sample.
  const long length = sample->GetActualDataLength();
  if (rowBytes <= 0 || length < rowBytes) return false;
  h = std::min<long>(h, length / rowBytes);
  CFrameTexture& texture = *m_Texture[target];
  if (!texture.Lock()) return false;
  texture.SetHoldsGraphPicture(false);
  SIZE size{};
  texture.GetTextureSize(&size);
  // Never write past the texture.
  w = std::min<int>(w, size.cx);
  h = std::min<int>(h, size.cy);
  const int format = texture.GetFormat();
  const int pitch = texture.GetPitch();
  std::uint8_t* bits = texture.GetBits();
  for (int row = 0; row < h && bits; ++row) {
    // Bottom-up rows: source row 0 is the picture's last row; top-down rows are in picture order.
    const int y = down ? row : h - 1 - row;
    const BYTE* s = source + static_cast<std::size_t>(row) * rowBytes;
    std::uint8_t* d = bits + static_cast<std::size_t>(y) * pitch;
    if (format == 22) {
      auto* out = reinterpret_cast<std::uint32_t*>(d);
      const std::size_t readable = static_cast<std::size_t>(length) - static_cast<std::size_t>(row) * rowBytes;
      int x = CopyBgrRowToX8R8G8B8(s, out, w, readable);
      s += 3 * x;
      for (; x + 4 <= w; x += 4, s += 12) {
        out[x] = 0xFF000000u | (s[2] << 16) | (s[1] << 8) | s[0];
        out[x + 1] = 0xFF000000u | (s[5] << 16) | (s[4] << 8) | s[3];
        out[x + 2] = 0xFF000000u | (s[8] << 16) | (s[7] << 8) | s[6];
        out[x + 3] = 0xFF000000u | (s[11] << 16) | (s[10] << 8) | s[9];
      }
      for (; x < w; ++x, s += 3) out[x] = 0xFF000000u | (s[2] << 16) | (s[1] << 8) | s[0];
    } else if (format == 25) {
      auto* out = reinterpret_cast<std::uint16_t*>(d);
      for (int x = 0; x < w; ++x, s += 3)
        out[x] = static_cast<std::uint16_t>(0x8000 | (s[2] >> 3) << 10 | (s[1] >> 3) << 5 | (s[0] >> 3));
    } else if (format == 26) {
      auto* out = reinterpret_cast<std::uint16_t*>(d);
      for (int x = 0; x < w; ++x, s += 3)
        out[x] = static_cast<std::uint16_t>(0xF000 | (s[2] >> 4) << 8 | (s[1] >> 4) << 4 | (s[0] >> 4));
    } else {
      break;
    }
  }
  texture.Unlock();
  return true;
}

void CTextureRenderer::GetVideoSize(int* w, int* h) {
  Thread::CCriticalLock lock(&m_Lock);
  if (w) *w = videoWidth;
  if (h) *h = videoHeight;
}

CD3DTexture* CTextureRenderer::GetCurrentTexture() {
  Thread::CCriticalLock lock(&m_Lock);
  if (m_Texture[0]->AwaitsDevice() || m_Texture[1]->AwaitsDevice()) _RestoreOnNewDevice();
  return m_Texture[frameIndex].get();
}

void CTextureRenderer::_RestoreOnNewDevice() {
  // Not on a lost device: they are made once it is back (by its reset's pass, or here on a later call).
  Graphics::Graphics3D::CD3DDevice* device = Graphics::Graphics3D::CD3DDeviceReference::GetDevice();
  Graphics::Graphics3D::CRestore3DResourceManager* registry =
      Graphics::Graphics3D::CRestore3DResourceManager::GetInstance();
  if (device == nullptr || registry == nullptr) return;
  // The order of a reset's pass: the device, the registry, then each texture's copy lock.
  Thread::CCriticalLock deviceLock(device->GetLock());
  if (device->IsLost()) return;
  Thread::CCriticalLock registryLock(registry->GetLock());
  for (auto& texture : m_Texture) texture->RestoreOnNewDevice();
}

// ---- CMovieTexture ----
CMovieTexture::~CMovieTexture() {
  Stop();
  Release();
}

bool CMovieTexture::_Fail(const char* line) {
  DebugPrintAlways("%s", line);
  Release();
  return false;
}

bool CMovieTexture::Load(const char* fileName) {
  Release();
  HWND hwnd = AppFrame::GetCurrentHwnd();
  if (FAILED(CoCreateInstance(CLSID_FilterGraph, nullptr, CLSCTX_INPROC_SERVER, IID_IGraphBuilder,
                              reinterpret_cast<void**>(&m_pGraph)))) {
    m_pGraph = nullptr;
    return _Fail("CreateGraphに失敗");
  }
  WCHAR wide[MAX_PATH + 1] = {};
  if (!fileName || MultiByteToWideChar(CP_ACP, 0, fileName, -1, wide, MAX_PATH + 1) == 0) wide[0] = 0;
  HRESULT result = S_OK;
  m_pRenderer = new CTextureRenderer(&result);
  if (FAILED(result)) {
    m_pRenderer->Release();
    m_pRenderer = nullptr;
    return _Fail("CTextureRendererに失敗");
  }
  m_pRendererFilter = m_pRenderer;  // owns the construction's reference
  if (FAILED(m_pGraph->AddFilter(m_pRendererFilter, u"TEXTURERENDERER"))) return _Fail("TEXTURERENDERERに失敗");
  Sound::CDirectSoundManager* sounds = Sound::CDirectSoundManager::GetInstance();
  Sound::CDirectSound* device = sounds ? sounds->Find(hwnd) : nullptr;
  if (device && device->IsInitialised()) {
    if (FAILED(CoCreateInstance(CLSID_DSoundRender, nullptr, CLSCTX_INPROC_SERVER, IID_IBaseFilter,
                                reinterpret_cast<void**>(&m_pAudioRenderer)))) {
      m_pAudioRenderer = nullptr;
      return _Fail("AudioFilter作成に失敗");
    }
    if (FAILED(m_pGraph->AddFilter(m_pAudioRenderer, u"AUDIORENDERER"))) return _Fail("AUDIORENDERER登録に失敗");
  }
  if (FAILED(m_pGraph->AddSourceFilter(wide, u"SOURCE", &m_pSource))) {
    m_pSource = nullptr;
    DebugPrintAlways("AddSourceFilterに失敗:%s", fileName ? fileName : "");
    Release();
    return false;
  }
  // The first unconnected pin of a direction of a filter (a new reference), or null.
  auto firstFree = [](IBaseFilter* filter, PIN_DIRECTION wanted) -> IPin* {
    IEnumPins* pins = nullptr;
    if (!filter || FAILED(filter->EnumPins(&pins))) return nullptr;
    IPin* found = nullptr;
    IPin* pin = nullptr;
    while (!found && pins->Next(1, &pin, nullptr) == S_OK) {
      PIN_DIRECTION direction;
      IPin* peer = nullptr;
      if (SUCCEEDED(pin->QueryDirection(&direction)) && direction == wanted && FAILED(pin->ConnectedTo(&peer))) {
        found = pin;
        continue;
      }
      if (peer) peer->Release();
      pin->Release();
    }
    pins->Release();
    return found;
  };
  if (SUCCEEDED(m_pSource->FindPin(u"Output", &m_pSourcePin))) {
    if (FAILED(m_pRendererFilter->FindPin(u"In", &m_pRendererPin))) {
      m_pRendererPin = nullptr;
      return _Fail("FindPinに失敗");
    }
    if (FAILED(m_pGraph->Render(m_pSourcePin))) return _Fail("Renderに失敗");
  } else {
    m_pSourcePin = nullptr;
    int outputs = 0;
    IEnumPins* pins = nullptr;
    if (SUCCEEDED(m_pSource->EnumPins(&pins))) {
      IPin* pin = nullptr;
      while (pins->Next(1, &pin, nullptr) == S_OK) {
        PIN_DIRECTION direction;
        if (SUCCEEDED(pin->QueryDirection(&direction)) && direction == PINDIR_OUTPUT) ++outputs;
        pin->Release();
      }
      pins->Release();
    }
    if (outputs == 1) {
      m_pSourcePin = firstFree(m_pSource, PINDIR_OUTPUT);
      m_pRendererPin = firstFree(m_pRendererFilter, PINDIR_INPUT);
      if (!m_pSourcePin || !m_pRendererPin || FAILED(m_pGraph->Connect(m_pSourcePin, m_pRendererPin)))
        DebugPrintAlways("Connectに失敗");
    } else if (outputs == 2) {
      if (m_pAudioRenderer) {
        m_pAudioSourcePin = firstFree(m_pSource, PINDIR_OUTPUT);
        m_pAudioRendererPin = firstFree(m_pAudioRenderer, PINDIR_INPUT);
        if (m_pAudioSourcePin && m_pAudioRendererPin) m_pGraph->Connect(m_pAudioSourcePin, m_pAudioRendererPin);
      }
      // Without an audio renderer the sound's pin stays free; the picture's pin is the second one.
      m_pSourcePin = firstFree(m_pSource, PINDIR_OUTPUT);
      if (!m_pAudioRenderer && m_pSourcePin) {
        IPin* second = nullptr;
        IEnumPins* all = nullptr;
        if (SUCCEEDED(m_pSource->EnumPins(&all))) {
          all->Skip(1);
          if (all->Next(1, &second, nullptr) == S_OK) {
            m_pSourcePin->Release();
            m_pSourcePin = second;
          }
          all->Release();
        }
      }
      m_pRendererPin = firstFree(m_pRendererFilter, PINDIR_INPUT);
      if (m_pSourcePin && m_pRendererPin) m_pGraph->Connect(m_pSourcePin, m_pRendererPin);
    }
  }
  m_pGraph->QueryInterface(IID_IMediaControl, reinterpret_cast<void**>(&m_pControl));
  m_pGraph->QueryInterface(IID_IMediaEvent, reinterpret_cast<void**>(&m_pEvent));
  m_pGraph->QueryInterface(IID_IMediaPosition, reinterpret_cast<void**>(&m_pPosition));
  m_pGraph->QueryInterface(IID_IBasicAudio, reinterpret_cast<void**>(&m_pAudio));
  return true;
}

void CMovieTexture::_ReleaseInterfaces() {
  if (m_pControl) m_pControl->Stop();
  ReleaseField(m_pControl);
  ReleaseField(m_pEvent);
  ReleaseField(m_pPosition);
  ReleaseField(m_pAudio);
  ReleaseField(m_pRendererPin);
  ReleaseField(m_pSourcePin);
  ReleaseField(m_pSource);
  ReleaseField(m_pAudioRendererPin);
  ReleaseField(m_pAudioRenderer);
  ReleaseField(m_pAudioSourcePin);
}

void CMovieTexture::Release() {
  _ReleaseInterfaces();
  ReleaseField(m_pRendererFilter);
  m_pRenderer = nullptr;
  // The last reference: the graph stops and joins its thread, then releases the renderer.
  ReleaseField(m_pGraph);
}

bool CMovieTexture::Play() { return m_pGraph && m_pControl && SUCCEEDED(m_pControl->Run()); }
bool CMovieTexture::Pause() { return m_pGraph && m_pControl && SUCCEEDED(m_pControl->Pause()); }
bool CMovieTexture::Stop() { return m_pGraph && m_pControl && SUCCEEDED(m_pControl->Stop()); }

bool CMovieTexture::IsPlay() {
  OAFilterState state;
  return m_pControl && SUCCEEDED(m_pControl->GetState(1, &state)) && state == State_Running;
}
bool CMovieTexture::IsPause() {
  OAFilterState state;
  return m_pControl && SUCCEEDED(m_pControl->GetState(1, &state)) && state == State_Paused;
}

bool CMovieTexture::SetCurrentPos(double seconds) {
  return m_pPosition && SUCCEEDED(m_pPosition->put_CurrentPosition(seconds));
}
double CMovieTexture::GetCurrentPos() {
  REFTIME t = 0;
  if (!m_pPosition || FAILED(m_pPosition->get_CurrentPosition(&t))) return -1.0;
  return t;
}
double CMovieTexture::GetLength() {
  REFTIME t = 0;
  if (!m_pPosition || FAILED(m_pPosition->get_Duration(&t))) return 0.0;
  return t;
}
bool CMovieTexture::SetStopTime(double seconds) {
  return m_pPosition && SUCCEEDED(m_pPosition->put_StopTime(seconds));
}
bool CMovieTexture::SetVolume(int level) {
  return m_pAudio && SUCCEEDED(m_pAudio->put_Volume(Sound::VolumeLevelToHundredthsOfDecibel(level)));
}
bool CMovieTexture::SetPan() { return m_pAudio && SUCCEEDED(m_pAudio->put_Balance(0)); }

CD3DTexture* CMovieTexture::GetTexture() {
  if (!m_pGraph || !m_pRenderer) return nullptr;
  atEnd = GetLength() - 0.1 <= GetCurrentPos();
  return m_pRenderer->GetCurrentTexture();
}

bool CMovieTexture::GetVideoSize(int* width, int* height) {
  if (!m_pRenderer) return false;
  m_pRenderer->GetVideoSize(width, height);
  return true;
}

}  // namespace VaduZiriZOV4er::Base::Multimedia
