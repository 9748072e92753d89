#include "platform/dsound/dsound.h"

#include "platform/testing.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <mutex>
#include <set>
#include <vector>

const CLSID CLSID_DirectSound = {0x47d4d946, 0x62e8, 0x11cf, {0x93, 0xbc, 0x44, 0x45, 0x53, 0x54, 0x00, 0x00}};
const IID IID_IDirectSound = {0x279afa83, 0x4981, 0x11ce, {0xa5, 0x21, 0x00, 0x20, 0xaf, 0x0b, 0xe5, 0x60}};
const IID IID_IDirectSoundBuffer = {0x279afa85, 0x4981, 0x11ce, {0xa5, 0x21, 0x00, 0x20, 0xaf, 0x0b, 0xe5, 0x60}};
const IID IID_IDirectSoundNotify = {0xb0210783, 0x89cd, 0x11d0, {0xaf, 0x08, 0x00, 0xa0, 0xc9, 0x25, 0xcd, 0x16}};

namespace platform::dsound {
namespace {

struct State {
  std::mutex lock;
  testing::DirectSoundFaults faults;
  DWORD capsFlags = DSCAPS_PRIMARYMONO | DSCAPS_PRIMARYSTEREO | DSCAPS_PRIMARY8BIT | DSCAPS_PRIMARY16BIT |
                    DSCAPS_CONTINUOUSRATE | DSCAPS_EMULDRIVER | DSCAPS_SECONDARYMONO | DSCAPS_SECONDARYSTEREO |
                    DSCAPS_SECONDARY8BIT | DSCAPS_SECONDARY16BIT;
  DWORD maxHwMixingAllBuffers = 0;
  int devices = 0;
  std::set<class Buffer*> buffers;
};

State& S() {
  static State* state = new State();  // lives to process exit: buffers may go in late destructors
  return *state;
}

testing::DirectSoundFaults Faults() {
  std::lock_guard<std::mutex> guard(S().lock);
  return S().faults;
}

bool ValidPcm(const WAVEFORMATEX& f) {
  return f.wFormatTag == WAVE_FORMAT_PCM && (f.nChannels == 1 || f.nChannels == 2) &&
         (f.wBitsPerSample == 8 || f.wBitsPerSample == 16) && f.nBlockAlign == f.nChannels * f.wBitsPerSample / 8 &&
         f.nSamplesPerSec >= DSBFREQUENCY_MIN && f.nSamplesPerSec <= DSBFREQUENCY_MAX;
}

class Device;

class Notify : public IDirectSoundNotify {
 public:
  explicit Notify(IDirectSoundBuffer* owner) : owner_(owner) {}
  ULONG AddRef() override { return owner_->AddRef(); }
  ULONG Release() override { return owner_->Release(); }
  HRESULT SetNotificationPositions(DWORD count, const DSBPOSITIONNOTIFY* positions) override {
    if (count > 0 && positions == nullptr) return DSERR_INVALIDPARAM;
    std::lock_guard<std::mutex> guard(lock_);
    positions_.assign(positions, positions + count);
    return DS_OK;
  }

 private:
  IDirectSoundBuffer* owner_;
  std::mutex lock_;
  std::vector<DSBPOSITIONNOTIFY> positions_;
};

class Buffer : public IDirectSoundBuffer {
 public:
  Buffer(bool primary, DWORD flags, DWORD bytes, const WAVEFORMATEX* format, Device* device)
      : primary_(primary), flags_(flags), data_(bytes, 0), device_(device), notify_(this) {
    if (format != nullptr) format_ = *format;
    frequency_ = format_.nSamplesPerSec;
    std::lock_guard<std::mutex> guard(S().lock);
    S().buffers.insert(this);
  }

  HRESULT QueryInterface(REFIID iid, void** out) override {
    if (out == nullptr) return E_POINTER;
    *out = nullptr;
    if (iid == IID_IDirectSoundBuffer) {
      AddRef();
      *out = static_cast<IDirectSoundBuffer*>(this);
      return S_OK;
    }
    if (iid == IID_IDirectSoundNotify && (flags_ & DSBCAPS_CTRLPOSITIONNOTIFY) != 0) {
      AddRef();
      *out = static_cast<IDirectSoundNotify*>(&notify_);
      return S_OK;
    }
    return E_NOINTERFACE;
  }
  ULONG AddRef() override { return ++refs_; }
  ULONG Release() override {
    const ULONG left = --refs_;
    if (left == 0) delete this;
    return left;
  }
  HRESULT GetCurrentPosition(DWORD* play, DWORD* write) override {
    std::lock_guard<std::mutex> guard(lock_);
    if (play != nullptr) *play = position_;
    if (write != nullptr) *write = position_;
    return DS_OK;
  }
  HRESULT GetFormat(WAVEFORMATEX* format, DWORD size, DWORD* written) override {
    std::lock_guard<std::mutex> guard(lock_);
    if (format == nullptr) {
      if (written == nullptr) return DSERR_INVALIDPARAM;
      *written = sizeof(WAVEFORMATEX);
      return DS_OK;
    }
    const DWORD n = std::min<DWORD>(size, sizeof(WAVEFORMATEX));
    std::memcpy(format, &format_, n);
    if (written != nullptr) *written = n;
    return DS_OK;
  }
  HRESULT GetVolume(LONG* volume) override {
    if (volume == nullptr) return DSERR_INVALIDPARAM;
    if ((flags_ & DSBCAPS_CTRLVOLUME) == 0) return DSERR_CONTROLUNAVAIL;
    *volume = volume_.load();
    return DS_OK;
  }
  HRESULT GetPan(LONG* pan) override {
    if (pan == nullptr) return DSERR_INVALIDPARAM;
    if ((flags_ & DSBCAPS_CTRLPAN) == 0) return DSERR_CONTROLUNAVAIL;
    *pan = pan_.load();
    return DS_OK;
  }
  HRESULT GetFrequency(DWORD* frequency) override {
    if (frequency == nullptr) return DSERR_INVALIDPARAM;
    if ((flags_ & DSBCAPS_CTRLFREQUENCY) == 0) return DSERR_CONTROLUNAVAIL;
    *frequency = frequency_.load();
    return DS_OK;
  }
  HRESULT GetStatus(DWORD* status) override {
    if (status == nullptr) return DSERR_INVALIDPARAM;
    std::lock_guard<std::mutex> guard(lock_);
    *status = (playing_ ? DSBSTATUS_PLAYING : 0) | (playing_ && looping_ ? DSBSTATUS_LOOPING : 0) |
              (lost_ ? DSBSTATUS_BUFFERLOST : 0);
    return DS_OK;
  }
  HRESULT Lock(DWORD offset, DWORD bytes, void** first, DWORD* firstBytes, void** second, DWORD* secondBytes,
               DWORD flags) override {
    if (first == nullptr || firstBytes == nullptr) return DSERR_INVALIDPARAM;
    const bool failing = Faults().lock;
    std::lock_guard<std::mutex> guard(lock_);
    if (primary_) return DSERR_PRIOLEVELNEEDED;  // only the write-primary level may lock the primary buffer
    if (lost_) return DSERR_BUFFERLOST;
    if (failing) return DSERR_GENERIC;
    const DWORD size = static_cast<DWORD>(data_.size());
    if ((flags & DSBLOCK_FROMWRITECURSOR) != 0) offset = position_;
    if ((flags & DSBLOCK_ENTIREBUFFER) != 0) bytes = size;
    if (offset >= size || bytes == 0 || bytes > size) return DSERR_INVALIDPARAM;
    const DWORD head = std::min(bytes, size - offset);
    *first = data_.data() + offset;
    *firstBytes = head;
    const DWORD rest = bytes - head;
    if (second != nullptr) *second = rest > 0 ? data_.data() : nullptr;
    if (secondBytes != nullptr) *secondBytes = rest;
    if (rest > 0 && second == nullptr) return DSERR_INVALIDPARAM;
    return DS_OK;
  }
  HRESULT Play(DWORD, DWORD, DWORD flags) override {
    const bool failing = primary_ && Faults().primaryPlay;
    std::lock_guard<std::mutex> guard(lock_);
    if (lost_) return DSERR_BUFFERLOST;
    if (failing) return DSERR_GENERIC;
    playing_ = true;
    looping_ = (flags & DSBPLAY_LOOPING) != 0;
    return DS_OK;
  }
  HRESULT SetCurrentPosition(DWORD position) override {
    std::lock_guard<std::mutex> guard(lock_);
    if (primary_) return DSERR_INVALIDCALL;
    if (position >= data_.size()) return DSERR_INVALIDPARAM;
    position_ = position;
    return DS_OK;
  }
  HRESULT SetFormat(const WAVEFORMATEX* format) override;
  HRESULT SetVolume(LONG volume) override {
    if ((flags_ & DSBCAPS_CTRLVOLUME) == 0) return DSERR_CONTROLUNAVAIL;
    if (volume < DSBVOLUME_MIN || volume > DSBVOLUME_MAX) return DSERR_INVALIDPARAM;
    volume_ = volume;
    return DS_OK;
  }
  HRESULT SetPan(LONG pan) override {
    if ((flags_ & DSBCAPS_CTRLPAN) == 0) return DSERR_CONTROLUNAVAIL;
    if (pan < DSBPAN_LEFT || pan > DSBPAN_RIGHT) return DSERR_INVALIDPARAM;
    pan_ = pan;
    return DS_OK;
  }
  HRESULT SetFrequency(DWORD frequency) override {
    if ((flags_ & DSBCAPS_CTRLFREQUENCY) == 0) return DSERR_CONTROLUNAVAIL;
    if (frequency == 0) frequency = format_.nSamplesPerSec;  // 0 restores the format's rate
    if (frequency < DSBFREQUENCY_MIN || frequency > DSBFREQUENCY_MAX) return DSERR_INVALIDPARAM;
    frequency_ = frequency;
    return DS_OK;
  }
  HRESULT Stop() override {
    std::lock_guard<std::mutex> guard(lock_);
    playing_ = false;
    return DS_OK;
  }
  HRESULT Unlock(void* first, DWORD firstBytes, void* second, DWORD secondBytes) override {
    std::lock_guard<std::mutex> guard(lock_);
    auto inside = [this](void* p, DWORD n) {
      auto* b = static_cast<BYTE*>(p);
      return p == nullptr || (b >= data_.data() && b + n <= data_.data() + data_.size());
    };
    return inside(first, firstBytes) && inside(second, secondBytes) ? DS_OK : DSERR_INVALIDPARAM;
  }
  HRESULT Restore() override {
    std::lock_guard<std::mutex> guard(lock_);
    lost_ = false;
    return DS_OK;
  }

  void Lose() {
    std::lock_guard<std::mutex> guard(lock_);
    lost_ = true;
    playing_ = false;
  }

 private:
  ~Buffer() override {
    std::lock_guard<std::mutex> guard(S().lock);
    S().buffers.erase(this);
  }

  const bool primary_;
  const DWORD flags_;
  std::mutex lock_;
  std::vector<BYTE> data_;
  WAVEFORMATEX format_{WAVE_FORMAT_PCM, 2, 22050, 88200, 4, 16, 0};
  Device* device_;
  Notify notify_;
  std::atomic<ULONG> refs_{1};
  std::atomic<LONG> volume_{0};
  std::atomic<LONG> pan_{0};
  std::atomic<DWORD> frequency_{0};
  DWORD position_ = 0;
  bool playing_ = false;
  bool looping_ = false;
  bool lost_ = false;
};

class Device : public IDirectSound {
 public:
  Device() {
    std::lock_guard<std::mutex> guard(S().lock);
    ++S().devices;
  }
  HRESULT QueryInterface(REFIID iid, void** out) override {
    if (out == nullptr) return E_POINTER;
    *out = nullptr;
    if (!(iid == IID_IDirectSound)) return E_NOINTERFACE;
    AddRef();
    *out = static_cast<IDirectSound*>(this);
    return S_OK;
  }
  ULONG AddRef() override { return ++refs_; }
  ULONG Release() override {
    const ULONG left = --refs_;
    if (left == 0) delete this;
    return left;
  }
  HRESULT CreateSoundBuffer(const DSBUFFERDESC* desc, IDirectSoundBuffer** out, void* outer) override {
    if (out == nullptr) return DSERR_INVALIDPARAM;
    *out = nullptr;
    if (outer != nullptr) return CLASS_E_NOAGGREGATION;
    if (!initialized_) return DSERR_UNINITIALIZED;
    if (desc == nullptr || desc->dwSize < sizeof(DSBUFFERDESC)) return DSERR_INVALIDPARAM;
    const testing::DirectSoundFaults faults = Faults();
    if ((desc->dwFlags & DSBCAPS_PRIMARYBUFFER) != 0) {
      if (desc->dwBufferBytes != 0 || desc->lpwfxFormat != nullptr) return DSERR_INVALIDPARAM;
      if (faults.primaryBuffer) return DSERR_GENERIC;
      *out = new Buffer(true, desc->dwFlags, 0, nullptr, this);
      return DS_OK;
    }
    if (faults.secondaryBuffer) return DSERR_OUTOFMEMORY;
    if (desc->lpwfxFormat == nullptr || !ValidPcm(*desc->lpwfxFormat)) return DSERR_BADFORMAT;
    if (desc->dwBufferBytes < DSBSIZE_MIN || desc->dwBufferBytes > DSBSIZE_MAX) return DSERR_INVALIDPARAM;
    *out = new Buffer(false, desc->dwFlags, desc->dwBufferBytes, desc->lpwfxFormat, this);
    return DS_OK;
  }
  HRESULT GetCaps(DSCAPS* caps) override {
    if (caps == nullptr || caps->dwSize != sizeof(DSCAPS)) return DSERR_INVALIDPARAM;
    if (!initialized_) return DSERR_UNINITIALIZED;
    if (Faults().getCaps) return DSERR_GENERIC;
    const DWORD size = caps->dwSize;
    std::memset(caps, 0, sizeof(DSCAPS));
    caps->dwSize = size;
    std::lock_guard<std::mutex> guard(S().lock);
    caps->dwFlags = S().capsFlags;
    caps->dwMinSecondarySampleRate = DSBFREQUENCY_MIN;
    caps->dwMaxSecondarySampleRate = DSBFREQUENCY_MAX;
    caps->dwPrimaryBuffers = 1;
    caps->dwMaxHwMixingAllBuffers = S().maxHwMixingAllBuffers;
    caps->dwFreeHwMixingAllBuffers = S().maxHwMixingAllBuffers;
    return DS_OK;
  }
  HRESULT SetCooperativeLevel(HWND, DWORD level) override {
    if (!initialized_) return DSERR_UNINITIALIZED;
    if (level < DSSCL_NORMAL || level > DSSCL_WRITEPRIMARY) return DSERR_INVALIDPARAM;
    const testing::DirectSoundFaults faults = Faults();
    if ((level == DSSCL_PRIORITY && faults.priorityLevel) || (level == DSSCL_NORMAL && faults.normalLevel)) {
      return DSERR_ALLOCATED;
    }
    level_ = level;
    return DS_OK;
  }
  HRESULT Initialize(const GUID*) override {
    if (initialized_) return DSERR_ALREADYINITIALIZED;
    if (Faults().initialize) return DSERR_NODRIVER;
    initialized_ = true;
    return DS_OK;
  }
  DWORD Level() const { return level_.load(); }

 private:
  ~Device() {
    std::lock_guard<std::mutex> guard(S().lock);
    --S().devices;
  }
  std::atomic<ULONG> refs_{1};
  std::atomic<bool> initialized_{false};
  std::atomic<DWORD> level_{0};
};

HRESULT Buffer::SetFormat(const WAVEFORMATEX* format) {
  if (format == nullptr) return DSERR_INVALIDPARAM;
  if (!primary_) return DSERR_INVALIDCALL;
  if (device_->Level() < DSSCL_PRIORITY) return DSERR_PRIOLEVELNEEDED;
  if (!ValidPcm(*format)) return DSERR_BADFORMAT;
  if (Faults().primarySetFormat) return DSERR_GENERIC;
  std::lock_guard<std::mutex> guard(lock_);
  format_ = *format;
  return DS_OK;
}

HRESULT CreateDirectSound(REFIID iid, void** out) {
  if (!(iid == IID_IDirectSound)) return E_NOINTERFACE;
  if (Faults().createInstance) return E_OUTOFMEMORY;
  *out = static_cast<IDirectSound*>(new Device());
  return S_OK;
}

[[maybe_unused]] const bool g_registered = [] {
  RegisterComClass(CLSID_DirectSound, &CreateDirectSound);
  return true;
}();

}  // namespace
}  // namespace platform::dsound

namespace platform::testing {

void SetDirectSoundFaults(const DirectSoundFaults& faults) {
  std::lock_guard<std::mutex> guard(dsound::S().lock);
  dsound::S().faults = faults;
}

void SetDirectSoundCaps(DWORD flags, DWORD maxHwMixingAllBuffers) {
  std::lock_guard<std::mutex> guard(dsound::S().lock);
  dsound::S().capsFlags = flags;
  dsound::S().maxHwMixingAllBuffers = maxHwMixingAllBuffers;
}

void LoseDirectSoundBuffers() {
  std::lock_guard<std::mutex> guard(dsound::S().lock);
  for (dsound::Buffer* b : dsound::S().buffers) b->Lose();
}

int LiveDirectSoundDevices() {
  std::lock_guard<std::mutex> guard(dsound::S().lock);
  return dsound::S().devices;
}

int LiveDirectSoundBuffers() {
  std::lock_guard<std::mutex> guard(dsound::S().lock);
  return static_cast<int>(dsound::S().buffers.size());
}

}  // namespace platform::testing
