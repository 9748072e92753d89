/*
 * Implements DirectSound devices and buffers on top of one shared Mixer. A device comes from the
 * registered class factory, must pass Initialize, and then makes buffers; the caller fills a
 * secondary buffer between Lock and Unlock and starts it with Play, and the mixer reads it through
 * the buffer's Voice. Each buffer holds a reference to its device, so the output outlives the
 * buffers. A global State lists the buffers and holds the faults and capabilities that tests set.
 * Its lock is taken before a voice's lock, never while one is held.
 */
#include "platform/dsound/dsound.h"

#include "platform/dsound/mixer.h"
#include "platform/testing.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <mutex>
#include <new>
#include <utility>
#include <set>
#include <vector>

const CLSID CLSID_DirectSound = {0x47d4d946, 0x62e8, 0x11cf, {0x93, 0xbc, 0x44, 0x45, 0x53, 0x54, 0x00, 0x00}};
const IID IID_IDirectSound = {0x279afa83, 0x4981, 0x11ce, {0xa5, 0x21, 0x00, 0x20, 0xaf, 0x0b, 0xe5, 0x60}};
const IID IID_IDirectSoundBuffer = {0x279afa85, 0x4981, 0x11ce, {0xa5, 0x21, 0x00, 0x20, 0xaf, 0x0b, 0xe5, 0x60}};
const IID IID_IDirectSoundNotify = {0xb0210783, 0x89cd, 0x11d0, {0xaf, 0x08, 0x00, 0xa0, 0xc9, 0x25, 0xcd, 0x16}};

namespace platform::dsound {
namespace {

// What all devices and buffers of the process share; lock guards every other member.
struct State {
  std::mutex lock;
  testing::DirectSoundFaults faults;
  DWORD capsFlags = DSCAPS_PRIMARYMONO | DSCAPS_PRIMARYSTEREO | DSCAPS_PRIMARY8BIT | DSCAPS_PRIMARY16BIT |
                    DSCAPS_CONTINUOUSRATE | DSCAPS_EMULDRIVER | DSCAPS_SECONDARYMONO | DSCAPS_SECONDARYSTEREO |
                    DSCAPS_SECONDARY8BIT | DSCAPS_SECONDARY16BIT;
  DWORD maxHwMixingAllBuffers = 0;
  int devices = 0;
  // Plain pointers without references: a buffer enters in its constructor and leaves in its
  // destructor, both under lock, so a loop that holds the lock meets no destroyed buffer.
  std::set<class Buffer*> buffers;
};

State& S() {
  static State* state = new State();  // lives to process exit: buffers may go in late destructors
  return *state;
}

// Returns a copy, so the State lock is free again before the caller takes a voice's lock. Losing
// buffers takes the two in the order State, voice; calling this with a voice's lock held would
// reverse it and could deadlock.
testing::DirectSoundFaults Faults() {
  std::lock_guard<std::mutex> guard(S().lock);
  return S().faults;
}

// The block size must match the other fields: 16-bit stereo needs 2 * 16 / 8 = 4 bytes a frame,
// 8-bit mono 1.
bool ValidPcm(const WAVEFORMATEX& f) {
  return f.wFormatTag == WAVE_FORMAT_PCM && (f.nChannels == 1 || f.nChannels == 2) &&
         (f.wBitsPerSample == 8 || f.wBitsPerSample == 16) && f.nBlockAlign == f.nChannels * f.wBitsPerSample / 8 &&
         f.nSamplesPerSec >= DSBFREQUENCY_MIN && f.nSamplesPerSec <= DSBFREQUENCY_MAX;
}

class Device;

// The notification interface of a buffer. It is a member of that buffer and has no count of its
// own: references go to the owner, so holding only this interface keeps the whole buffer alive.
class Notify : public IDirectSoundNotify {
 public:
  explicit Notify(IDirectSoundBuffer* owner) : owner_(owner) {}
  ULONG AddRef() override { return owner_->AddRef(); }
  ULONG Release() override { return owner_->Release(); }
  HRESULT SetNotificationPositions(DWORD count, const DSBPOSITIONNOTIFY* positions) override {
    if (count > 0 && positions == nullptr) return DSERR_INVALIDPARAM;
    std::lock_guard<std::mutex> guard(lock_);
    // The new list replaces the old one entirely, and a count of 0 empties it.
    positions_.assign(positions, positions + count);
    return DS_OK;
  }

 private:
  IDirectSoundBuffer* owner_;
  std::mutex lock_;
  std::vector<DSBPOSITIONNOTIFY> positions_;
};

// One sound buffer, primary or secondary. A secondary one owns its sample bytes and is known to
// the mixer through voice_; a primary one has no bytes, cannot be locked and is never added to the
// mixer. The playing state lives in voice_ and is read and changed under voice_.lock.
class Buffer : public IDirectSoundBuffer {
 public:
  Buffer(bool primary, DWORD flags, DWORD bytes, const WAVEFORMATEX* format, Device* device);

  HRESULT QueryInterface(REFIID iid, void** out) override {
    if (out == nullptr) return E_POINTER;
    *out = nullptr;
    if (iid == IID_IDirectSoundBuffer) {
      AddRef();
      *out = static_cast<IDirectSoundBuffer*>(this);
      return S_OK;
    }
    // The interface exists only for buffers created with the position-notify flag; others answer
    // E_NOINTERFACE.
    if (iid == IID_IDirectSoundNotify && (flags_ & DSBCAPS_CTRLPOSITIONNOTIFY) != 0) {
      AddRef();
      *out = static_cast<IDirectSoundNotify*>(&notify_);
      return S_OK;
    }
    return E_NOINTERFACE;
  }
  ULONG AddRef() override { return ++refs_; }
  ULONG Release() override {
    // The count is kept in a local because the object may be gone by the return. The decrement is
    // atomic, so exactly one thread sees 0 and deletes.
    const ULONG left = --refs_;
    if (left == 0) delete this;
    return left;
  }
  HRESULT GetCurrentPosition(DWORD* play, DWORD* write) override {
    const std::uint32_t period = Mixer::Get().PeriodFrames();
    // Both cursors are read under one hold of the lock, so they describe the same moment. Either
    // pointer may be null.
    std::lock_guard<std::mutex> guard(voice_.lock);
    if (play != nullptr) *play = voice_.PlayCursor();
    if (write != nullptr) *write = voice_.WriteCursor(period);
    return DS_OK;
  }
  HRESULT GetFormat(WAVEFORMATEX* format, DWORD size, DWORD* written) override {
    std::lock_guard<std::mutex> guard(voice_.lock);
    // A null format asks for the size needed. Otherwise at most size bytes are copied, so a short
    // destination gets only the beginning of the structure.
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
    std::lock_guard<std::mutex> guard(voice_.lock);
    *volume = voice_.volume;
    return DS_OK;
  }
  HRESULT GetPan(LONG* pan) override {
    if (pan == nullptr) return DSERR_INVALIDPARAM;
    if ((flags_ & DSBCAPS_CTRLPAN) == 0) return DSERR_CONTROLUNAVAIL;
    std::lock_guard<std::mutex> guard(voice_.lock);
    *pan = voice_.pan;
    return DS_OK;
  }
  HRESULT GetFrequency(DWORD* frequency) override {
    if (frequency == nullptr) return DSERR_INVALIDPARAM;
    if ((flags_ & DSBCAPS_CTRLFREQUENCY) == 0) return DSERR_CONTROLUNAVAIL;
    std::lock_guard<std::mutex> guard(voice_.lock);
    *frequency = voice_.frequency;
    return DS_OK;
  }
  HRESULT GetStatus(DWORD* status) override {
    if (status == nullptr) return DSERR_INVALIDPARAM;
    std::lock_guard<std::mutex> guard(voice_.lock);
    // A lost buffer reports only the lost flag, and looping is reported only together with
    // playing.
    const bool playing = voice_.playing && !voice_.lost;
    *status = (playing ? DSBSTATUS_PLAYING : 0) | (playing && voice_.looping ? DSBSTATUS_LOOPING : 0) |
              (voice_.lost ? DSBSTATUS_BUFFERLOST : 0);
    return DS_OK;
  }
  HRESULT Lock(DWORD offset, DWORD bytes, void** first, DWORD* firstBytes, void** second, DWORD* secondBytes,
               DWORD flags) override {
    if (first == nullptr || firstBytes == nullptr) return DSERR_INVALIDPARAM;
    // Read before the voice's lock is taken, because Faults takes the State lock, which comes
    // first in the lock order.
    const bool failing = Faults().lock;
    const std::uint32_t period = Mixer::Get().PeriodFrames();
    std::lock_guard<std::mutex> guard(voice_.lock);
    if (primary_) return DSERR_PRIOLEVELNEEDED;  // only the write-primary level may lock the primary buffer
    if (voice_.lost) return DSERR_BUFFERLOST;
    if (failing) return DSERR_GENERIC;
    const DWORD size = static_cast<DWORD>(data_.size());
    if ((flags & DSBLOCK_FROMWRITECURSOR) != 0) {
      offset = voice_.WriteCursor(period);
      if (offset >= size) offset = 0;  // a one-shot play that ended: its cursor is at the end
    }
    if ((flags & DSBLOCK_ENTIREBUFFER) != 0) bytes = size;
    // The range may run past the end of the buffer, since it wraps, but it may not be longer than
    // the buffer, or the two parts would overlap.
    if (offset >= size || bytes == 0 || bytes > size) return DSERR_INVALIDPARAM;
    // Splits the range at the buffer's end: with size 1000, offset 900 and 300 bytes, the first
    // part is the 100 bytes from 900 and the second the 200 bytes from 0.
    const DWORD head = std::min(bytes, size - offset);
    *first = data_.data() + offset;
    *firstBytes = head;
    const DWORD rest = bytes - head;
    // Without a wrap the second part is null with length 0, which Unlock accepts back.
    if (second != nullptr) *second = rest > 0 ? data_.data() : nullptr;
    if (secondBytes != nullptr) *secondBytes = rest;
    if (rest > 0 && second == nullptr) return DSERR_INVALIDPARAM;
    return DS_OK;
  }
  HRESULT Play(DWORD, DWORD, DWORD flags) override {
    // Only a primary buffer is subject to this fault; it is read ahead of the voice's lock to keep
    // the lock order.
    const bool failing = primary_ && Faults().primaryPlay;
    std::lock_guard<std::mutex> guard(voice_.lock);
    if (voice_.lost) return DSERR_BUFFERLOST;
    if (failing) return DSERR_GENERIC;
    // A one-shot play that ended left the cursor at the end: playing again starts from the beginning.
    if ((voice_.position >> 32) >= voice_.frames) voice_.position = 0;
    voice_.Start((flags & DSBPLAY_LOOPING) != 0);
    return DS_OK;
  }
  HRESULT SetCurrentPosition(DWORD position) override {
    std::lock_guard<std::mutex> guard(voice_.lock);
    if (primary_) return DSERR_INVALIDCALL;
    if (position >= data_.size()) return DSERR_INVALIDPARAM;
    // The voice's position is fixed point with the whole frame in the upper 32 bits. The byte
    // offset is rounded down to a frame: with 4-byte frames, byte 10 becomes frame 2, stored as 2
    // << 32. The fraction starts at zero.
    voice_.position = std::uint64_t{std::min(position / voice_.blockAlign, voice_.frames)} << 32;
    return DS_OK;
  }
  HRESULT SetFormat(const WAVEFORMATEX* format) override;
  HRESULT SetVolume(LONG volume) override {
    if ((flags_ & DSBCAPS_CTRLVOLUME) == 0) return DSERR_CONTROLUNAVAIL;
    if (volume < DSBVOLUME_MIN || volume > DSBVOLUME_MAX) return DSERR_INVALIDPARAM;
    std::lock_guard<std::mutex> guard(voice_.lock);
    voice_.volume = volume;
    // The gains derive from volume and pan, so each change of either recomputes them under the
    // same hold of the lock.
    voice_.UpdateGains();
    return DS_OK;
  }
  HRESULT SetPan(LONG pan) override {
    if ((flags_ & DSBCAPS_CTRLPAN) == 0) return DSERR_CONTROLUNAVAIL;
    if (pan < DSBPAN_LEFT || pan > DSBPAN_RIGHT) return DSERR_INVALIDPARAM;
    std::lock_guard<std::mutex> guard(voice_.lock);
    voice_.pan = pan;
    voice_.UpdateGains();
    return DS_OK;
  }
  HRESULT SetFrequency(DWORD frequency) override {
    if ((flags_ & DSBCAPS_CTRLFREQUENCY) == 0) return DSERR_CONTROLUNAVAIL;
    std::lock_guard<std::mutex> guard(voice_.lock);
    if (frequency == 0) frequency = format_.nSamplesPerSec;  // 0 restores the format's rate
    // Tested after the replacement above, since 0 itself lies below the range.
    if (frequency < DSBFREQUENCY_MIN || frequency > DSBFREQUENCY_MAX) return DSERR_INVALIDPARAM;
    voice_.frequency = frequency;
    return DS_OK;
  }
  HRESULT Stop() override {
    std::lock_guard<std::mutex> guard(voice_.lock);
    voice_.Stop();
    return DS_OK;
  }
  HRESULT Unlock(void* first, DWORD firstBytes, void* second, DWORD secondBytes) override {
    // Taking the lock publishes the bytes written since Lock to the next mix pass.
    std::lock_guard<std::mutex> guard(voice_.lock);
    // Accepts a null pointer, as Lock gives for an absent second part, or a range lying wholly
    // within the buffer's bytes. The check affects only the result: the caller wrote straight into
    // the buffer's memory, so there is nothing to copy back.
    auto inside = [this](void* p, DWORD n) {
      auto* b = static_cast<BYTE*>(p);
      return p == nullptr || (b >= data_.data() && n <= data_.size() && b + n <= data_.data() + data_.size());
    };
    return inside(first, firstBytes) && inside(second, secondBytes) ? DS_OK : DSERR_INVALIDPARAM;
  }
  HRESULT Restore() override;

  // Lost: stops, and Play and Lock fail until Restore.
  void Lose() {
    // Callers may hold the State lock here, so nothing in this method may take it. The position
    // stays as it was, so after Restore a new Play goes on from there.
    std::lock_guard<std::mutex> guard(voice_.lock);
    voice_.lost = true;
    voice_.playing = false;
    voice_.tail.remaining = 0;
  }
  Device* Owner() const { return device_; }
  void SetMixListener(void (*fn)(void*), void* context) {
    // The function and its context change under one hold of the lock, so a reader holding it
    // cannot pair a new function with an old context.
    std::lock_guard<std::mutex> guard(voice_.lock);
    voice_.mixed = fn;
    voice_.mixedContext = context;
  }

 private:
  // Private, so that a buffer ends only through its last Release.
  ~Buffer() override;

  const bool primary_;
  const DWORD flags_;
  std::vector<BYTE> data_;  // never resized: the mixer reads it without a lock
  WAVEFORMATEX format_;  // under voice_.lock
  // A counted reference, taken in the constructor and given back in the destructor.
  Device* device_;
  Notify notify_;
  std::atomic<ULONG> refs_{1};
  // Must stay declared after data_ and format_: members are built in declaration order, and the
  // voice is constructed from both.
  Voice voice_;
};

// The DirectSound object. It is created uninitialized, and until Initialize succeeds it refuses to
// make buffers, report capabilities or set a level. The flags are atomic because buffers and the
// test functions read or set them without a lock of the device's own.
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
    Buffer* buffer = nullptr;
    if ((desc->dwFlags & DSBCAPS_PRIMARYBUFFER) != 0) {
      // A primary buffer takes neither size nor format here; its format is set later through
      // SetFormat.
      if (desc->dwBufferBytes != 0 || desc->lpwfxFormat != nullptr) return DSERR_INVALIDPARAM;
      if (faults.primaryBuffer) return DSERR_GENERIC;
      buffer = new Buffer(true, desc->dwFlags, 0, nullptr, this);
    } else {
      if (faults.secondaryBuffer) return DSERR_OUTOFMEMORY;
      if (desc->lpwfxFormat == nullptr || !ValidPcm(*desc->lpwfxFormat)) return DSERR_BADFORMAT;
      if (desc->dwBufferBytes < DSBSIZE_MIN || desc->dwBufferBytes > DSBSIZE_MAX) return DSERR_INVALIDPARAM;
      // The sample memory is allocated before the constructor takes the device reference or
      // registers the buffer, so when that allocation fails there is nothing to undo.
      try {
        buffer = new Buffer(false, desc->dwFlags, desc->dwBufferBytes, desc->lpwfxFormat, this);
      } catch (const std::bad_alloc&) {
        return DSERR_OUTOFMEMORY;
      }
    }
    // While the device is lost, new buffers are lost too.
    if (lost_) buffer->Lose();
    *out = buffer;
    return DS_OK;
  }
  HRESULT GetCaps(DSCAPS* caps) override {
    if (caps == nullptr || caps->dwSize != sizeof(DSCAPS)) return DSERR_INVALIDPARAM;
    if (!initialized_) return DSERR_UNINITIALIZED;
    if (Faults().getCaps) return DSERR_GENERIC;
    // Kept aside because the structure, including its size field, is cleared before being filled.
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
    // A refused request leaves the earlier level in force.
    if ((level == DSSCL_PRIORITY && faults.priorityLevel) || (level == DSSCL_NORMAL && faults.normalLevel)) {
      return DSERR_ALLOCATED;
    }
    level_ = level;
    return DS_OK;
  }
  HRESULT Initialize(const GUID*) override {
    // Held for the whole call, so two threads cannot both attach to the mixer for one device. A
    // failed attempt leaves initialized_ false, and the call can be repeated.
    std::lock_guard<std::mutex> guard(initLock_);
    if (initialized_) return DSERR_ALREADYINITIALIZED;
    if (Faults().initialize) return DSERR_NODRIVER;
    // The first device opens the output; without one there is no sound card to drive.
    if (!Mixer::Get().Attach()) return DSERR_NODRIVER;
    initialized_ = true;
    return DS_OK;
  }
  DWORD Level() const { return level_.load(); }
  bool Lost() const { return lost_.load(); }
  void SetLost(bool lost) { lost_ = lost; }

 private:
  ~Device() {
    // Matches the one Attach of a successful Initialize; a device that never got that far has
    // nothing to detach.
    if (initialized_) Mixer::Get().Detach();
    std::lock_guard<std::mutex> guard(S().lock);
    --S().devices;
  }
  std::atomic<ULONG> refs_{1};
  std::mutex initLock_;
  std::atomic<bool> initialized_{false};
  std::atomic<DWORD> level_{0};
  std::atomic<bool> lost_{false};
};

// A buffer without a format, the primary one, starts as 16-bit stereo at 22050 Hz: 4 bytes a
// frame, so 22050 * 4 = 88200 bytes a second. The single initial reference belongs to whoever
// asked for the buffer.
Buffer::Buffer(bool primary, DWORD flags, DWORD bytes, const WAVEFORMATEX* format, Device* device)
    : primary_(primary),
      flags_(flags),
      data_(bytes, 0),
      format_(format != nullptr ? *format : WAVEFORMATEX{WAVE_FORMAT_PCM, 2, 22050, 88200, 4, 16, 0}),
      device_(device),
      notify_(this),
      voice_(data_.data(), bytes, format_) {
  device_->AddRef();  // a buffer keeps its device (and so the output) alive
  {
    std::lock_guard<std::mutex> guard(S().lock);
    S().buffers.insert(this);
  }
  // Comes last, because the mixer may read the voice from here on.
  if (!primary_) Mixer::Get().Add(&voice_);
}

Buffer::~Buffer() {
  // Has to happen before the members are destroyed, as the voice points into data_.
  if (!primary_) Mixer::Get().Remove(&voice_);  // waits for a mix pass that reads this voice
  {
    std::lock_guard<std::mutex> guard(S().lock);
    S().buffers.erase(this);
  }
  // Done after the State lock is released: this may be the device's last reference, and its
  // destructor takes the same lock, which is not recursive.
  device_->Release();
}

HRESULT Buffer::Restore() {
  std::lock_guard<std::mutex> guard(voice_.lock);
  // While the whole device is lost, its buffers cannot be restored one by one.
  if (device_->Lost()) return DSERR_BUFFERLOST;
  // Only the lost mark goes; playing was cleared by the loss, so the caller has to call Play
  // again.
  voice_.lost = false;
  return DS_OK;
}

HRESULT Buffer::SetFormat(const WAVEFORMATEX* format) {
  if (format == nullptr) return DSERR_INVALIDPARAM;
  if (!primary_) return DSERR_INVALIDCALL;
  // A new device has level 0, so SetCooperativeLevel must have set at least the priority level
  // first.
  if (device_->Level() < DSSCL_PRIORITY) return DSERR_PRIOLEVELNEEDED;
  if (!ValidPcm(*format)) return DSERR_BADFORMAT;
  if (Faults().primarySetFormat) return DSERR_GENERIC;
  std::lock_guard<std::mutex> guard(voice_.lock);
  // The format is only remembered, for GetFormat and for SetFrequency(0). The primary buffer has
  // no voice in the mixer, so the mixing does not change.
  format_ = *format;
  return DS_OK;
}

// The interface is checked before anything is created, so a refused request leaves no object
// behind. The new device's first reference passes to the caller.
HRESULT CreateDirectSound(REFIID iid, void** out) {
  if (!(iid == IID_IDirectSound)) return E_NOINTERFACE;
  if (Faults().createInstance) return E_OUTOFMEMORY;
  *out = static_cast<IDirectSound*>(new Device());
  return S_OK;
}

// Registers the class while the program's static objects are initialized; the variable exists only
// to run this.
[[maybe_unused]] const bool g_registered = [] {
  RegisterComClass(CLSID_DirectSound, &CreateDirectSound);
  return true;
}();

}  // namespace
}  // namespace platform::dsound

namespace platform {
void SetBufferMixListener(IDirectSoundBuffer* buffer, void (*fn)(void*), void* context) {
  // A null pointer or a buffer of another implementation fails the cast and is ignored.
  if (auto* b = dynamic_cast<dsound::Buffer*>(buffer)) b->SetMixListener(fn, context);
}
}  // namespace platform

namespace platform::testing {

void SetDirectSoundFaults(const DirectSoundFaults& faults) {
  // The set is replaced as a whole and stays in force until the next call. Each operation looks up
  // its own fault when it runs, so existing devices and buffers are affected too.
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
  // Takes each voice's lock inside the State lock, which fixes the lock order for the rest of the
  // code.
  for (dsound::Buffer* b : dsound::S().buffers) b->Lose();
}

void LoseDirectSoundBuffer(IDirectSoundBuffer* buffer) {
  std::lock_guard<std::mutex> guard(dsound::S().lock);
  for (dsound::Buffer* b : dsound::S().buffers) {
    // The pointer is only compared, never followed, so one that matches no listed buffer does
    // nothing.
    if (static_cast<IDirectSoundBuffer*>(b) == buffer) b->Lose();
  }
}

void SetDirectSoundDeviceLost(IDirectSound* device, bool lost) {
  std::lock_guard<std::mutex> guard(dsound::S().lock);
  auto* owner = static_cast<dsound::Device*>(device);
  // Set under the State lock and before the loop, so a buffer being created at the same time is
  // not missed: either it is already listed and the loop reaches it, or it is listed later and
  // CreateSoundBuffer then sees the flag.
  owner->SetLost(lost);
  // Getting the device back does not revive its buffers; each stays lost until its own Restore.
  if (!lost) return;
  for (dsound::Buffer* b : dsound::S().buffers) {
    if (b->Owner() == owner) b->Lose();
  }
}

void SetAudioOutput(AudioOutput output) {
  using Output = dsound::Mixer::Output;
  // Indexed by the numeric value of AudioOutput, so the order here must follow that enumeration,
  // and a new value there needs an entry here.
  constexpr Output kinds[] = {Output::Sdl, Output::Manual, Output::RealTime, Output::None};
  dsound::Mixer::Get().SetOutput(kinds[static_cast<int>(output)]);
}

std::uint32_t AudioPeriodFrames() { return dsound::Mixer::Get().PeriodFrames(); }

bool AdvanceAudio(std::uint32_t frames) { return dsound::Mixer::Get().Advance(frames); }

std::vector<std::int16_t> TakeAudioOutput() { return dsound::Mixer::Get().TakeKept(); }

int LiveDirectSoundDevices() {
  std::lock_guard<std::mutex> guard(dsound::S().lock);
  return dsound::S().devices;
}

// Each buffer counted here also keeps its device in the device count through the reference it
// holds.
int LiveDirectSoundBuffers() {
  std::lock_guard<std::mutex> guard(dsound::S().lock);
  return static_cast<int>(dsound::S().buffers.size());
}

}  // namespace platform::testing
