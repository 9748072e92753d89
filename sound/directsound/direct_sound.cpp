/*
 * Wraps DirectSound devices and buffers so that calls without a created buffer fail quietly, and
 * keeps at most one device per window. The application frame reaches the manager through two
 * handlers set during static initialisation. Creating a device starts COM for the thread, picks a
 * cooperative level and, where it can, plays a looping primary buffer. Buffers take their own lock
 * for each call and point back to their device, so the release-all handler runs before a window's
 * device is deleted.
 */
#include "sound/directsound/direct_sound.h"

#include "base/app/sound_frame.h"
#include "base/debug/debug_print.h"
#include "base/templates/singleton.h"
#include "base/thread/thread_local.h"

#include <algorithm>
#include <atomic>
#include <cstring>

namespace VaduZiriZOV4er::Base::Sound {
namespace {

// Atomic because SetReleaseAllHandler stores it without taking the manager's lock; null means
// there is nothing to call.
std::atomic<CDirectSoundManager::ReleaseAllHandler> g_releaseAll{nullptr};

// A lost buffer reads -1, any other failure 0.
int LostOrFailed(HRESULT hr) { return hr == DSERR_BUFFERLOST ? -1 : 0; }

bool InitializeFrameDevice(HWND hwnd) { return CDirectSoundManager::GetInstance()->Initialize(hwnd); }
void ReleaseFrameDevice(HWND hwnd) {
  if (CDirectSoundManager* manager = CDirectSoundManager::GetInstance()) manager->Release(hwnd);
}

// The application frame binds the window's device through these as soon as this layer is in the program.
[[maybe_unused]] const bool g_frameHandlers = [] {
  SetDirectSoundFrameHandlers(&InitializeFrameDevice, &ReleaseFrameDevice);
  return true;
}();

}  // namespace

// ---- buffers ----

CDirectSoundBuffer::~CDirectSoundBuffer() { CDirectSoundBuffer::Release(); }

// Called with m_Lock held, so the buffer cannot be released between this test and its use. Once
// the device has given up its IDirectSound, the wrappers answer false or 0, but the device object
// itself must still exist, as m_pDevice is read through here.
bool CDirectSoundBuffer::_IsCreated() const {
  return m_pDevice != nullptr && m_pDevice->GetDirectSound() != nullptr && m_pBuffer != nullptr;
}

// The caller must hold m_Lock. The notify interface was obtained from the buffer and is given up
// before it; nulling both pointers lets this run again without releasing twice.
void CDirectSoundBuffer::_ReleaseLocked() {
  if (m_pNotify != nullptr) {
    m_pNotify->Release();
    m_pNotify = nullptr;
  }
  if (m_pBuffer != nullptr) {
    m_pBuffer->Release();
    m_pBuffer = nullptr;
  }
}

void CDirectSoundBuffer::Release() {
  Thread::CCriticalLock lock(&m_Lock);
  _ReleaseLocked();
}

bool CDirectSoundBuffer::Create(const WAVEFORMATEX* format, DWORD bytes, bool notify) {
  Thread::CCriticalLock lock(&m_Lock);
  // The old buffer goes first, so a Create that fails leaves no buffer rather than the previous
  // one.
  _ReleaseLocked();
  if (m_pDevice == nullptr || m_pDevice->GetDirectSound() == nullptr || format == nullptr) return false;
  const CDirectSoundConfig::_InnerConfig* config = CDirectSoundConfig::GetInnerConfig();
  DWORD flags = DSBCAPS_GETCURRENTPOSITION2 | DSBCAPS_CTRLVOLUME;
  // CDirectSound::_Initialize sets UseHardware from the device's capabilities; 0 forces mixing in
  // software, otherwise DirectSound chooses the location.
  if (config->UseHardware == 0) flags |= DSBCAPS_LOCSOFTWARE;
  if (config->GlobalFocus != 0) flags |= DSBCAPS_GLOBALFOCUS;
  if (config->CtrlPan != 0) flags |= DSBCAPS_CTRLPAN;
  if (config->CtrlFrequency != 0) flags |= DSBCAPS_CTRLFREQUENCY;
  // DirectSound offers position notifications only on a buffer created with this flag.
  if (notify) flags |= DSBCAPS_CTRLPOSITIONNOTIFY;
  DSBUFFERDESC desc{};
  desc.dwSize = sizeof(DSBUFFERDESC);
  desc.dwFlags = flags;
  desc.dwBufferBytes = bytes;
  // lpwfxFormat is a pointer to non-const, so a local copy is passed instead of the caller's const
  // format.
  WAVEFORMATEX copy = *format;
  desc.lpwfxFormat = &copy;
  if (FAILED(m_pDevice->GetDirectSound()->CreateSoundBuffer(&desc, &m_pBuffer, nullptr))) {
    m_pBuffer = nullptr;
    return false;
  }
  if (notify) {
    void* out = nullptr;
    // A failed query does not fail Create: the buffer is kept and m_pNotify stays null.
    if (SUCCEEDED(m_pBuffer->QueryInterface(IID_IDirectSoundNotify, &out))) {
      m_pNotify = static_cast<IDirectSoundNotify*>(out);
    }
  }
  // A new buffer plays silence: its whole length is zeroed before it is handed out.
  void* first = nullptr;
  DWORD firstBytes = 0;
  // A lock of the whole length from offset 0 cannot wrap, so no second part is asked for.
  if (m_pBuffer->Lock(0, bytes, &first, &firstBytes, nullptr, nullptr, 0) != DS_OK) {
    _ReleaseLocked();
    return false;
  }
  std::memset(first, 0, firstBytes);
  if (m_pBuffer->Unlock(first, firstBytes, nullptr, 0) != DS_OK) {
    _ReleaseLocked();
    return false;
  }
  return true;
}

bool CDirectSoundBuffer::SetFormat(const WAVEFORMATEX* format) {
  Thread::CCriticalLock lock(&m_Lock);
  return _IsCreated() && SUCCEEDED(m_pBuffer->SetFormat(format));
}

bool CDirectSoundBuffer::GetFormat(WAVEFORMATEX* format) {
  Thread::CCriticalLock lock(&m_Lock);
  DWORD written = 0;
  return _IsCreated() && SUCCEEDED(m_pBuffer->GetFormat(format, sizeof(WAVEFORMATEX), &written));
}

bool CDirectSoundBuffer::SetVolume(LONG volume) {
  Thread::CCriticalLock lock(&m_Lock);
  return _IsCreated() && SUCCEEDED(m_pBuffer->SetVolume(volume));
}

bool CDirectSoundBuffer::GetVolume(LONG* volume) {
  Thread::CCriticalLock lock(&m_Lock);
  return _IsCreated() && SUCCEEDED(m_pBuffer->GetVolume(volume));
}

bool CDirectSoundBuffer::SetPan(LONG pan) {
  Thread::CCriticalLock lock(&m_Lock);
  return _IsCreated() && SUCCEEDED(m_pBuffer->SetPan(pan));
}

bool CDirectSoundBuffer::GetPan(LONG* pan) {
  Thread::CCriticalLock lock(&m_Lock);
  return _IsCreated() && SUCCEEDED(m_pBuffer->GetPan(pan));
}

bool CDirectSoundBuffer::SetFrequency(DWORD frequency) {
  Thread::CCriticalLock lock(&m_Lock);
  return _IsCreated() && SUCCEEDED(m_pBuffer->SetFrequency(frequency));
}

bool CDirectSoundBuffer::GetFrequency(DWORD* frequency) {
  Thread::CCriticalLock lock(&m_Lock);
  return _IsCreated() && SUCCEEDED(m_pBuffer->GetFrequency(frequency));
}

bool CDirectSoundBuffer::SetCurrentPosition(DWORD position) {
  Thread::CCriticalLock lock(&m_Lock);
  return _IsCreated() && SUCCEEDED(m_pBuffer->SetCurrentPosition(position));
}

bool CDirectSoundBuffer::GetCurrentPosition(DWORD* play, DWORD* write) {
  Thread::CCriticalLock lock(&m_Lock);
  return _IsCreated() && SUCCEEDED(m_pBuffer->GetCurrentPosition(play, write));
}

int CDirectSoundBuffer::Play(bool loop) {
  Thread::CCriticalLock lock(&m_Lock);
  if (!_IsCreated()) return 0;
  const HRESULT hr = m_pBuffer->Play(0, 0, loop ? DSBPLAY_LOOPING : 0);
  return SUCCEEDED(hr) ? 1 : LostOrFailed(hr);
}

bool CDirectSoundBuffer::Stop() {
  Thread::CCriticalLock lock(&m_Lock);
  return _IsCreated() && SUCCEEDED(m_pBuffer->Stop());
}

// m_Lock covers only this call, not the time until Unlock, so the caller must keep other threads
// from releasing the buffer while it writes. A range passing the end comes back in two parts: 300
// bytes at offset 900 of a 1000-byte buffer give 100 in first and 200 in second.
int CDirectSoundBuffer::Lock(DWORD offset, DWORD bytes, void** first, DWORD* firstBytes, void** second,
                             DWORD* secondBytes) {
  Thread::CCriticalLock lock(&m_Lock);
  if (!_IsCreated()) return 0;
  const HRESULT hr = m_pBuffer->Lock(offset, bytes, first, firstBytes, second, secondBytes, 0);
  return SUCCEEDED(hr) ? 1 : LostOrFailed(hr);
}

bool CDirectSoundBuffer::Unlock(void* first, DWORD firstBytes, void* second, DWORD secondBytes) {
  Thread::CCriticalLock lock(&m_Lock);
  return _IsCreated() && SUCCEEDED(m_pBuffer->Unlock(first, firstBytes, second, secondBytes));
}

int CDirectSoundBuffer::GetStatus(DWORD* status) {
  Thread::CCriticalLock lock(&m_Lock);
  if (!_IsCreated() || status == nullptr || FAILED(m_pBuffer->GetStatus(status))) return 0;
  // The query itself succeeds on a lost buffer and reports the loss only as a status bit, so the
  // bit is turned into -1 here.
  return (*status & DSBSTATUS_BUFFERLOST) != 0 ? -1 : 1;
}

// Restore brings back the buffer's memory but not its contents, so the sound must be written
// again. It can itself give -1 while the memory is still unavailable.
int CDirectSoundBuffer::Restore() {
  Thread::CCriticalLock lock(&m_Lock);
  if (!_IsCreated()) return 0;
  const HRESULT hr = m_pBuffer->Restore();
  return SUCCEEDED(hr) ? 1 : LostOrFailed(hr);
}

bool CDirectSoundPrimaryBuffer::Create(const WAVEFORMATEX* format) {
  Thread::CCriticalLock lock(&m_Lock);
  _ReleaseLocked();
  if (m_pDevice == nullptr || m_pDevice->GetDirectSound() == nullptr) return false;
  // DirectSound wants no size and no format in the description of a primary buffer; the format is
  // set on the finished buffer below.
  DSBUFFERDESC desc{};
  desc.dwSize = sizeof(DSBUFFERDESC);
  desc.dwFlags = DSBCAPS_PRIMARYBUFFER | DSBCAPS_CTRLVOLUME;
  if (FAILED(m_pDevice->GetDirectSound()->CreateSoundBuffer(&desc, &m_pBuffer, nullptr))) {
    m_pBuffer = nullptr;
    return false;
  }
  if (FAILED(m_pBuffer->SetFormat(format))) {
    _ReleaseLocked();
    return false;
  }
  return true;
}

// ---- configuration ----

CDirectSoundConfig::_InnerConfig* CDirectSoundConfig::GetInnerConfig() {
  // One configuration serves the whole program: what a device's _Initialize writes is what later
  // buffer Create calls read.
  return Template::GetSingleton<_InnerConfig>();
}

// ---- device ----

CDirectSound::CDirectSound(HWND window) : hwnd(window) {
  if (!_Initialize()) DebugPrintAlways("CDirectSound::CDirectSound() DirectSound作成に失敗しました");
}

CDirectSound::~CDirectSound() { Release(); }

// Tries the priority level with a primary buffer first and falls back to the normal level if
// either is refused. A true result therefore does not promise a primary buffer.
bool CDirectSound::_Initialize() {
  if (!Thread::ComInitializeThread()) return false;
  // Remembered so that Release balances this COM use; the early failure paths below balance it
  // themselves and clear the flag.
  m_bComInitialised = true;
  void* out = nullptr;
  if (FAILED(CoCreateInstance(CLSID_DirectSound, nullptr, CLSCTX_INPROC_SERVER, IID_IDirectSound, &out))) {
    DebugPrintAlways("CDirectSound::_Initialize() CoCreateInstanceに失敗しました");
    Thread::ComUninitializeThread();
    m_bComInitialised = false;
    initialised = false;
    return false;
  }
  m_pDirectSound = static_cast<IDirectSound*>(out);
  if (FAILED(m_pDirectSound->Initialize(nullptr))) {
    DebugPrintAlways("CDirectSound::_Initialize() Initializeに失敗しました");
    Thread::ComUninitializeThread();
    m_bComInitialised = false;
    initialised = false;
    return false;
  }
  std::memset(&caps, 0, sizeof(caps));
  caps.dwSize = sizeof(DSCAPS);
  // Zeroed capabilities fail the test below, so a failed query leads to software mixing.
  if (FAILED(m_pDirectSound->GetCaps(&caps))) std::memset(&caps, 0, sizeof(caps));
  // All three conditions must hold. A device with exactly 16 hardware mixing buffers still gives
  // 0, and one with 17 gives 1 if it also has 16-bit and stereo secondary buffers.
  CDirectSoundConfig::GetInnerConfig()->UseHardware =
      (caps.dwFlags & DSCAPS_SECONDARY16BIT) != 0 && (caps.dwFlags & DSCAPS_SECONDARYSTEREO) != 0 &&
              caps.dwMaxHwMixingAllBuffers > 16
          ? 1
          : 0;
  const bool priority = SetCooperativeLevel(DSSCL_PRIORITY);
  // Setting the primary buffer's format needs the priority level, so the buffer is tried only when
  // that level was granted.
  if (priority && _CreatePrimaryBuffer()) {
    initialised = true;
    return true;
  }
  if (!priority) {
    DebugPrintAlways("CDirectSound::_Initialize() SetCooperativeLevel(DSSCL_PRIORITY)に失敗しました");
  } else {
    DebugPrintAlways("CDirectSound::_Initialize() PrimaryBuffer作成に失敗しました");
  }
  if (SetCooperativeLevel(DSSCL_NORMAL)) {
    initialised = true;
    return true;
  }
  DebugPrintAlways("CDirectSound::_Initialize() SetCooperativeLevel(DSSCL_NORMAL)に失敗しました");
  Release();
  initialised = false;
  return false;
}

bool CDirectSound::SetCooperativeLevel(DWORD level) {
  return m_pDirectSound != nullptr && SUCCEEDED(m_pDirectSound->SetCooperativeLevel(hwnd, level));
}

bool CDirectSound::_CreatePrimaryBuffer() {
  _ReleasePrimaryBuffer();
  m_pPrimaryBuffer = new CDirectSoundPrimaryBuffer(this);
  WAVEFORMATEX format{};
  format.wFormatTag = WAVE_FORMAT_PCM;
  format.nChannels = 2;
  format.nSamplesPerSec = 44100;
  // 16-bit stereo takes 2 * 2 = 4 bytes a frame, and 4 * 44100 = 176400 bytes a second.
  format.nAvgBytesPerSec = 176400;
  format.nBlockAlign = 4;
  format.wBitsPerSample = 16;
  format.cbSize = 18;
  if (!m_pPrimaryBuffer->Create(&format)) {
    _ReleasePrimaryBuffer();
    return false;
  }
  // A primary buffer that keeps playing spares DirectSound from stopping and restarting its mixer
  // between short sounds. A failure costs only that, so it is logged and the buffer is kept.
  if (m_pPrimaryBuffer->Play(true) != 1) {
    DebugPrintAlways("CDirectSound::_CreatePrimaryBuffer() プライマリバッファ再生失敗");
  }
  return true;
}

void CDirectSound::_ReleasePrimaryBuffer() {
  if (m_pPrimaryBuffer == nullptr) return;
  m_pPrimaryBuffer->Stop();
  m_pPrimaryBuffer->Release();
  delete m_pPrimaryBuffer;
  m_pPrimaryBuffer = nullptr;
}

void CDirectSound::Release() {
  // The primary buffer goes first, because its Stop works only while the device still has its
  // IDirectSound.
  _ReleasePrimaryBuffer();
  if (m_pDirectSound != nullptr) {
    SetCooperativeLevel(DSSCL_NORMAL);
    m_pDirectSound->Release();
  }
  m_pDirectSound = nullptr;
  // The thread's COM use is balanced once, however often Release runs.
  if (m_bComInitialised) {
    // COM is given up last, after the interfaces created through it.
    Thread::ComUninitializeThread();
    m_bComInitialised = false;
  }
}

// ---- manager ----

CDirectSoundManager* CDirectSoundManager::GetInstance() { return Template::GetSingleton<CDirectSoundManager>(); }

void CDirectSoundManager::SetReleaseAllHandler(ReleaseAllHandler handler) { g_releaseAll = handler; }

// The lock spans both the search and the insertion, so two threads cannot each add a device for
// the same window. A repeated request is refused and leaves the first device in place.
bool CDirectSoundManager::Initialize(HWND hwnd) {
  Thread::CCriticalLock lock(&m_Lock);
  for (CDirectSound* device : m_Devices) {
    if (device->GetHwnd() == hwnd) {
      DebugPrintAlways("CDirectSoundManager::Initialize() hWndにDirectSoundが複数作成されようとしました");
      return false;
    }
  }
  auto* device = new CDirectSound(hwnd);
  // A constructor cannot return a failure, so a device left without an IDirectSound is discarded
  // here and does not enter m_Devices.
  if (device->GetDirectSound() == nullptr) {
    delete device;
    return false;
  }
  m_Devices.push_back(device);
  return true;
}

// The manager keeps ownership of the result. The lock ends with this call, so the pointer is good
// only until Release runs for the same window.
CDirectSound* CDirectSoundManager::Find(HWND hwnd) {
  Thread::CCriticalLock lock(&m_Lock);
  for (CDirectSound* device : m_Devices) {
    if (device->GetHwnd() == hwnd) return device;
  }
  return nullptr;
}

void CDirectSoundManager::Release(HWND hwnd) {
  Thread::CCriticalLock lock(&m_Lock);
  auto it = std::find_if(m_Devices.begin(), m_Devices.end(),
                         [hwnd](CDirectSound* device) { return device->GetHwnd() == hwnd; });
  if (it == m_Devices.end()) return;
  // The handler runs while the device still exists, so that whatever uses it can let go before the
  // delete. It runs with m_Lock held and so must not wait for a thread that is itself waiting for
  // this lock.
  if (ReleaseAllHandler releaseAll = g_releaseAll.load()) releaseAll(*it);
  delete *it;
  m_Devices.erase(it);
}

CDirectSoundManager::~CDirectSoundManager() {
  if (!m_Devices.empty()) {
    DebugPrintAlways("CDirectSoundManager::~CDirectSoundManager() DirectSoundが解放されずにいるものがあります");
  }
  // Leftover devices are deleted without calling the release-all handler, so buffers that point to
  // them must not be used after this.
  for (CDirectSound* device : m_Devices) delete device;
  m_Devices.clear();
}

}  // namespace VaduZiriZOV4er::Base::Sound
