#include "platform/dshow/dshow.h"

#include "platform/dshow/bgr_rows.h"
#include "platform/dshow/stream_decoder.h"
#include "platform/dsound/dsound.h"
#include "platform/testing.h"
#include "platform/win32/codepage.h"
#include "platform/win32/kernel.h"
#include "platform/win32/path.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libavutil/pixdesc.h>
#include <libswresample/swresample.h>
#include <libswscale/swscale.h>
}

#include <algorithm>
#include <cstdarg>
#include <atomic>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <functional>
#include <string>
#include <thread>
#include <vector>

// ---- ids ----
const CLSID CLSID_FilterGraph = {0xE436EBB3, 0x524F, 0x11CE, {0x9F, 0x53, 0x00, 0x20, 0xAF, 0x0B, 0xA7, 0x70}};
const CLSID CLSID_DSoundRender = {0x79376820, 0x07D0, 0x11CF, {0xA2, 0x4D, 0x00, 0x20, 0xAF, 0xD7, 0x97, 0x67}};
const IID IID_IUnknown = {0x00000000, 0x0000, 0x0000, {0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};
const IID IID_IGraphBuilder = {0x56A868A9, 0x0AD4, 0x11CE, {0xB0, 0x3A, 0x00, 0x20, 0xAF, 0x0B, 0xA7, 0x70}};
const IID IID_IFilterGraph = {0x56A8689F, 0x0AD4, 0x11CE, {0xB0, 0x3A, 0x00, 0x20, 0xAF, 0x0B, 0xA7, 0x70}};
const IID IID_IMediaControl = {0x56A868B1, 0x0AD4, 0x11CE, {0xB0, 0x3A, 0x00, 0x20, 0xAF, 0x0B, 0xA7, 0x70}};
const IID IID_IMediaPosition = {0x56A868B2, 0x0AD4, 0x11CE, {0xB0, 0x3A, 0x00, 0x20, 0xAF, 0x0B, 0xA7, 0x70}};
const IID IID_IMediaEvent = {0x56A868B6, 0x0AD4, 0x11CE, {0xB0, 0x3A, 0x00, 0x20, 0xAF, 0x0B, 0xA7, 0x70}};
const IID IID_IBasicAudio = {0x56A868B3, 0x0AD4, 0x11CE, {0xB0, 0x3A, 0x00, 0x20, 0xAF, 0x0B, 0xA7, 0x70}};
const IID IID_IBaseFilter = {0x56A86895, 0x0AD4, 0x11CE, {0xB0, 0x3A, 0x00, 0x20, 0xAF, 0x0B, 0xA7, 0x70}};
const IID IID_IPin = {0x56A86891, 0x0AD4, 0x11CE, {0xB0, 0x3A, 0x00, 0x20, 0xAF, 0x0B, 0xA7, 0x70}};
const GUID MEDIATYPE_Video = {0x73646976, 0x0000, 0x0010, {0x80, 0x00, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71}};
const GUID MEDIATYPE_Audio = {0x73647561, 0x0000, 0x0010, {0x80, 0x00, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71}};
const GUID MEDIASUBTYPE_RGB24 = {0xE436EB7D, 0x524F, 0x11CE, {0x9F, 0x53, 0x00, 0x20, 0xAF, 0x0B, 0xA7, 0x70}};
const GUID MEDIASUBTYPE_RGB32 = {0xE436EB7E, 0x524F, 0x11CE, {0x9F, 0x53, 0x00, 0x20, 0xAF, 0x0B, 0xA7, 0x70}};
const GUID MEDIASUBTYPE_PCM = {0x00000001, 0x0000, 0x0010, {0x80, 0x00, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71}};
const GUID FORMAT_VideoInfo = {0x05589F80, 0xC356, 0x11CE, {0xBF, 0x01, 0x00, 0xAA, 0x00, 0x55, 0x59, 0x5A}};
const GUID FORMAT_WaveFormatEx = {0x05589F81, 0xC356, 0x11CE, {0xBF, 0x01, 0x00, 0xAA, 0x00, 0x55, 0x59, 0x5A}};
const GUID GUID_NULL = {0, 0, 0, {0, 0, 0, 0, 0, 0, 0, 0}};

namespace {

std::u16string Utf8ToUtf16(const std::string& utf8) {
  std::u16string out;
  for (std::size_t i = 0; i < utf8.size();) {
    const unsigned char c = static_cast<unsigned char>(utf8[i]);
    std::uint32_t code = c;
    int extra = c >= 0xF0 ? 3 : c >= 0xE0 ? 2 : c >= 0xC0 ? 1 : 0;
    if (extra) code = c & (0x3F >> extra);
    ++i;
    for (; extra > 0 && i < utf8.size(); --extra, ++i) code = (code << 6) | (static_cast<unsigned char>(utf8[i]) & 0x3F);
    if (code >= 0x10000) {
      code -= 0x10000;
      out.push_back(static_cast<char16_t>(0xD800 + (code >> 10)));
      out.push_back(static_cast<char16_t>(0xDC00 + (code & 0x3FF)));
    } else {
      out.push_back(static_cast<char16_t>(code));
    }
  }
  return out;
}

std::string Utf16ToUtf8(const WCHAR* text) {
  std::string out;
  for (; text && *text; ++text) {
    std::uint32_t code = *text;
    if (code >= 0xD800 && code < 0xDC00 && text[1] >= 0xDC00 && text[1] < 0xE000) {
      code = 0x10000 + ((code - 0xD800) << 10) + (text[1] - 0xDC00);
      ++text;
    }
    if (code < 0x80) {
      out.push_back(static_cast<char>(code));
    } else if (code < 0x800) {
      out.push_back(static_cast<char>(0xC0 | (code >> 6)));
      out.push_back(static_cast<char>(0x80 | (code & 0x3F)));
    } else if (code < 0x10000) {
      out.push_back(static_cast<char>(0xE0 | (code >> 12)));
      out.push_back(static_cast<char>(0x80 | ((code >> 6) & 0x3F)));
      out.push_back(static_cast<char>(0x80 | (code & 0x3F)));
    } else {
      out.push_back(static_cast<char>(0xF0 | (code >> 18)));
      out.push_back(static_cast<char>(0x80 | ((code >> 12) & 0x3F)));
      out.push_back(static_cast<char>(0x80 | ((code >> 6) & 0x3F)));
      out.push_back(static_cast<char>(0x80 | (code & 0x3F)));
    }
  }
  return out;
}

bool SameName(const WCHAR* a, const char* b) {
  if (!a) return false;
  for (; *a && *b; ++a, ++b)
    if (*a != static_cast<unsigned char>(*b)) return false;
  return *a == 0 && *b == 0;
}

HRESULT CopyName(const char* name, WCHAR* out, int capacity) {
  if (!out || capacity <= 0) return E_POINTER;
  const int length = static_cast<int>(std::strlen(name));
  if (length + 1 > capacity) return E_INVALIDARG;
  for (int i = 0; i <= length; ++i) out[i] = static_cast<unsigned char>(name[i]);
  return S_OK;
}

std::atomic<bool> gSinglePinSource{false};
std::mutex gDecodeHookLock;
std::function<void()> gDecodeHook;  // under gDecodeHookLock
std::atomic<bool> gHasDecodeHook{false};

// FFmpeg's own messages, from warnings up, go to the debug output as lines of ours ("movie: FFmpeg: ..."),
// instead of to the standard error stream; its notes below warnings are left out.
void LogFromFfmpeg(void* context, int level, const char* format, va_list arguments) {
  if (level > AV_LOG_WARNING) return;
  thread_local int printPrefix = 1;
  char text[1024];
  va_list copy;
  va_copy(copy, arguments);
  av_log_format_line2(context, level, format, copy, text, sizeof text, &printPrefix);
  va_end(copy);
  std::string line = text;
  while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.pop_back();
  if (line.empty()) return;
  OutputDebugStringA(("movie: FFmpeg: " + platform::Utf8ToCp932(line) + "\n").c_str());
}

void RouteFfmpegLog() {
  static std::once_flag once;
  std::call_once(once, [] { av_log_set_callback(&LogFromFfmpeg); });
}

void RunDecodeHook() {
  if (!gHasDecodeHook.load()) return;
  std::function<void()> hook;
  {
    std::lock_guard<std::mutex> hold(gDecodeHookLock);
    hook = gDecodeHook;
  }
  if (hook) hook();
}

}  // namespace

int MultiByteToWideChar(UINT, DWORD, const char* text, int length, WCHAR* out, int capacity) {
  if (!text) return 0;
  const std::string cp932 = length < 0 ? std::string(text) : std::string(text, static_cast<std::size_t>(length));
  const std::u16string wide = Utf8ToUtf16(platform::Cp932ToUtf8(cp932));
  if (!out || static_cast<int>(wide.size()) + 1 > capacity) return 0;
  std::copy(wide.begin(), wide.end(), out);
  out[wide.size()] = 0;
  return static_cast<int>(wide.size()) + 1;
}

// ---- media type ----
CMediaType::CMediaType() : AM_MEDIA_TYPE{} {}
CMediaType::CMediaType(const CMediaType& other) : AM_MEDIA_TYPE(other) {
  pbFormat = nullptr;
  cbFormat = 0;
  SetFormat(other.pbFormat, other.cbFormat);
}
CMediaType& CMediaType::operator=(const CMediaType& other) {
  if (this != &other) {
    BYTE* keep = pbFormat;
    static_cast<AM_MEDIA_TYPE&>(*this) = other;
    pbFormat = keep;
    SetFormat(other.pbFormat, other.cbFormat);
  }
  return *this;
}
CMediaType::~CMediaType() { delete[] pbFormat; }
bool CMediaType::SetFormat(const BYTE* bytes, ULONG length) {
  delete[] pbFormat;
  pbFormat = nullptr;
  cbFormat = 0;
  if (!bytes || length == 0) return true;
  pbFormat = new BYTE[length];
  std::memcpy(pbFormat, bytes, length);
  cbFormat = length;
  return true;
}

namespace platform::dshow {

class Graph;
class SourceFilter;
class AudioRenderer;

// Pins are owned by their filter and count their references with it.
class PinBase : public IPin {
 public:
  PinBase(IBaseFilter* owner, PIN_DIRECTION direction, std::string name)
      : owner_(owner), direction_(direction), name_(std::move(name)) {}
  HRESULT QueryInterface(REFIID iid, void** out) override {
    if (!out) return E_POINTER;
    if (iid == IID_IPin || iid == IID_IUnknown) {
      AddRef();
      *out = static_cast<IPin*>(this);
      return S_OK;
    }
    *out = nullptr;
    return E_NOINTERFACE;
  }
  ULONG AddRef() override { return owner_->AddRef(); }
  ULONG Release() override { return owner_->Release(); }
  HRESULT ConnectedTo(IPin** pin) override {
    if (!pin) return E_POINTER;
    std::lock_guard<std::mutex> hold(lock_);
    *pin = peer_;
    if (!peer_) return VFW_E_NOT_CONNECTED;
    peer_->AddRef();
    return S_OK;
  }
  HRESULT QueryDirection(PIN_DIRECTION* direction) override {
    if (!direction) return E_POINTER;
    *direction = direction_;
    return S_OK;
  }
  HRESULT QueryId(WCHAR* name, int capacity) override { return CopyName(name_.c_str(), name, capacity); }

  const std::string& Name() const { return name_; }
  IBaseFilter* Owner() const { return owner_; }
  PinBase* Peer() {
    std::lock_guard<std::mutex> hold(lock_);
    return peer_;
  }
  // Links two pins (no references: both belong to filters the graph holds).
  static void Link(PinBase* a, PinBase* b) {
    a->SetPeer(b);
    b->SetPeer(a);
  }
  void SetPeer(PinBase* peer) {
    std::lock_guard<std::mutex> hold(lock_);
    peer_ = peer;
  }

 private:
  IBaseFilter* owner_;
  PIN_DIRECTION direction_;
  std::string name_;
  std::mutex lock_;
  PinBase* peer_ = nullptr;
};

class PinEnumerator : public IEnumPins {
 public:
  explicit PinEnumerator(std::vector<IPin*> pins) : pins_(std::move(pins)) {
    for (IPin* p : pins_) p->AddRef();
  }
  HRESULT QueryInterface(REFIID iid, void** out) override {
    if (!out) return E_POINTER;
    *out = nullptr;
    if (!(iid == IID_IUnknown)) return E_NOINTERFACE;
    AddRef();
    *out = this;
    return S_OK;
  }
  ULONG AddRef() override { return ++references_; }
  ULONG Release() override {
    const ULONG left = --references_;
    if (left == 0) delete this;
    return left;
  }
  HRESULT Next(ULONG count, IPin** pins, ULONG* fetched) override {
    if (!pins) return E_POINTER;
    ULONG n = 0;
    for (; n < count && next_ < pins_.size(); ++n, ++next_) {
      pins[n] = pins_[next_];
      pins[n]->AddRef();
    }
    if (fetched) *fetched = n;
    return n == count ? S_OK : S_FALSE;
  }
  HRESULT Skip(ULONG count) override {
    next_ = std::min<std::size_t>(pins_.size(), next_ + count);
    return next_ < pins_.size() ? S_OK : S_FALSE;
  }
  HRESULT Reset() override {
    next_ = 0;
    return S_OK;
  }

 private:
  ~PinEnumerator() override {
    for (IPin* p : pins_) p->Release();
  }
  std::vector<IPin*> pins_;
  std::size_t next_ = 0;
  std::atomic<ULONG> references_{1};
};

// A filter's plain reference count and the IBaseFilter/IUnknown answers.
class FilterBase : public IBaseFilter {
 public:
  HRESULT QueryInterface(REFIID iid, void** out) override {
    if (!out) return E_POINTER;
    if (iid == IID_IBaseFilter || iid == IID_IUnknown) {
      AddRef();
      *out = static_cast<IBaseFilter*>(this);
      return S_OK;
    }
    *out = nullptr;
    return E_NOINTERFACE;
  }
  ULONG AddRef() override { return ++references_; }
  ULONG Release() override {
    const ULONG left = --references_;
    if (left == 0) delete this;
    return left;
  }
  HRESULT EnumPins(IEnumPins** pins) override {
    if (!pins) return E_POINTER;
    std::vector<IPin*> list;
    for (auto& p : pins_) list.push_back(p.get());
    *pins = new PinEnumerator(std::move(list));
    return S_OK;
  }
  HRESULT FindPin(const WCHAR* id, IPin** pin) override {
    if (!pin) return E_POINTER;
    *pin = nullptr;
    for (auto& p : pins_)
      if (SameName(id, p->Name().c_str())) {
        p->AddRef();
        *pin = p.get();
        return S_OK;
      }
    return VFW_E_NOT_FOUND;
  }

 protected:
  std::vector<std::unique_ptr<PinBase>> pins_;

 private:
  std::atomic<ULONG> references_{1};
};

// ---- the audio renderer: a streaming buffer of the DirectSound mixer ----
constexpr DWORD kAudioRate = 44100;
constexpr DWORD kAudioFrameBytes = 4;
// The mixer's ring holds four seconds, of which at most half a second is queued sound: the rest is kept silent,
// so that a decoder that falls behind (for up to three and a half seconds) is heard as silence, never as old
// sound again.
constexpr DWORD kAudioBufferBytes = 4 * kAudioRate * kAudioFrameBytes;
constexpr DWORD kAudioQueueBytes = kAudioRate * kAudioFrameBytes / 2;
constexpr double kAudioBytesPerSecond = kAudioRate * kAudioFrameBytes;

class AudioRenderer;
// The live audio renderers, for the test hook that reports their queued sound.
std::mutex gAudioRenderersLock;
std::vector<AudioRenderer*> gAudioRenderers;

class AudioRenderer : public FilterBase, public IBasicAudio {
 public:
  AudioRenderer() {
    pins_.push_back(std::make_unique<PinBase>(this, PINDIR_INPUT, "Audio Input pin (rendered)"));
    std::lock_guard<std::mutex> hold(gAudioRenderersLock);
    gAudioRenderers.push_back(this);
  }

  // Bytes written and not yet played.
  std::uint64_t Queued() {
    std::lock_guard<std::mutex> hold(lock_);
    if (!buffer_) return 0;
    UpdatePlayedLocked();
    return written_ - played_;
  }

  HRESULT QueryInterface(REFIID iid, void** out) override {
    if (out && iid == IID_IBasicAudio) {
      AddRef();
      *out = static_cast<IBasicAudio*>(this);
      return S_OK;
    }
    return FilterBase::QueryInterface(iid, out);
  }
  ULONG AddRef() override { return FilterBase::AddRef(); }
  ULONG Release() override { return FilterBase::Release(); }

  HRESULT put_Volume(long volume) override {
    if (volume < -10000 || volume > 0) return E_INVALIDARG;
    std::lock_guard<std::mutex> hold(lock_);
    volume_ = volume;
    if (buffer_) buffer_->SetVolume(volume);
    return S_OK;
  }
  HRESULT get_Volume(long* volume) override {
    if (!volume) return E_POINTER;
    std::lock_guard<std::mutex> hold(lock_);
    *volume = volume_;
    return S_OK;
  }
  HRESULT put_Balance(long balance) override {
    if (balance < -10000 || balance > 10000) return E_INVALIDARG;
    std::lock_guard<std::mutex> hold(lock_);
    balance_ = balance;
    if (buffer_) buffer_->SetPan(balance);
    return S_OK;
  }
  HRESULT get_Balance(long* balance) override {
    if (!balance) return E_POINTER;
    std::lock_guard<std::mutex> hold(lock_);
    *balance = balance_;
    return S_OK;
  }

  PinBase* InputPin() { return pins_[0].get(); }

  // fn(context) is called on the mixer's thread whenever it has played some of this renderer's sound (see
  // platform::SetBufferMixListener); null ends the calls.
  void SetMixListener(void (*fn)(void*), void* context) {
    std::lock_guard<std::mutex> hold(lock_);
    if (buffer_) platform::SetBufferMixListener(buffer_, fn, context);
  }

  // The streaming buffer, made on first use (on a thread with COM); false when there is no sound output.
  bool Open() {
    std::lock_guard<std::mutex> hold(lock_);
    if (buffer_) return true;
    if (failed_) return false;
    failed_ = true;
    if (FAILED(CoCreateInstance(CLSID_DirectSound, nullptr, CLSCTX_INPROC_SERVER, IID_IDirectSound,
                                reinterpret_cast<void**>(&device_))))
      return false;
    if (FAILED(device_->Initialize(nullptr)) || FAILED(device_->SetCooperativeLevel(nullptr, DSSCL_NORMAL))) {
      device_->Release();
      device_ = nullptr;
      return false;
    }
    WAVEFORMATEX format{WAVE_FORMAT_PCM, 2, kAudioRate, kAudioRate * kAudioFrameBytes, kAudioFrameBytes, 16, 0};
    DSBUFFERDESC desc{sizeof(DSBUFFERDESC),
                      DSBCAPS_CTRLVOLUME | DSBCAPS_CTRLPAN | DSBCAPS_GETCURRENTPOSITION2 | DSBCAPS_GLOBALFOCUS,
                      kAudioBufferBytes, 0, &format, GUID_NULL};
    if (FAILED(device_->CreateSoundBuffer(&desc, &buffer_, nullptr))) {
      buffer_ = nullptr;
      device_->Release();
      device_ = nullptr;
      return false;
    }
    buffer_->SetVolume(volume_);
    buffer_->SetPan(balance_);
    failed_ = false;
    return true;
  }

  // Starts or stops the buffer.
  void SetPlaying(bool playing) {
    std::lock_guard<std::mutex> hold(lock_);
    if (!buffer_) return;
    if (playing) {
      buffer_->Play(0, 0, DSBPLAY_LOOPING);
      clockAt_ = timeGetTime();
      playing_ = true;
    } else {
      playing_ = false;
      buffer_->Stop();
    }
  }

  // Empties the buffer (after a seek): silence everywhere, cursors at the start, the clock at 0.
  void Flush() {
    std::lock_guard<std::mutex> hold(lock_);
    if (!buffer_) return;
    buffer_->Stop();
    buffer_->SetCurrentPosition(0);
    WriteLocked(0, nullptr, kAudioBufferBytes);
    written_ = 0;
    lastPlay_ = 0;
    played_ = 0;
    cursor_ = 0;
    shift_ = 0;
    silentTo_ = kAudioBufferBytes;
    clockBytes_ = 0;
    clockStep_ = 0;
    clockSeconds_ = 0.0;
  }

  // The audio clock: seconds of sound played since the last Flush (the start, at first), never more than was
  // written. The mixer moves the play cursor a period at a time; between two moves the clock goes on with the
  // platform clock, at most as far as the last move went, and it never goes back. *stalled tells whether the
  // sound plays, has sound waiting and has not moved for kStallMs (an output that does not take sound).
  static constexpr std::uint32_t kStallMs = 500;
  double PlayedSeconds(bool* stalled) {
    std::lock_guard<std::mutex> hold(lock_);
    *stalled = false;
    if (!buffer_) return 0.0;
    UpdatePlayedLocked();
    const std::uint32_t now = timeGetTime();
    if (played_ != clockBytes_) {
      clockStep_ = played_ - clockBytes_;
      clockBytes_ = played_;
      clockAt_ = now;
    }
    double seconds = static_cast<double>(played_) / kAudioBytesPerSecond;
    if (played_ < written_) {
      const double since = static_cast<std::uint32_t>(now - clockAt_) / 1000.0;
      seconds += std::min({since, static_cast<double>(clockStep_) / kAudioBytesPerSecond,
                           static_cast<double>(written_ - played_) / kAudioBytesPerSecond});
    }
    clockSeconds_ = std::max(clockSeconds_, seconds);
    *stalled = playing_ && played_ < written_ && static_cast<std::uint32_t>(now - clockAt_) > kStallMs;
    return clockSeconds_;
  }
  // Whether everything written has been played.
  bool Starved() {
    std::lock_guard<std::mutex> hold(lock_);
    if (!buffer_) return true;
    UpdatePlayedLocked();
    return played_ >= written_;
  }

  // Writes as much of bytes (44.1 kHz, 16-bit, stereo) as fits ahead of the play cursor, keeping at most
  // kAudioQueueBytes queued; returns the bytes taken. Sound that comes after the buffer ran dry (the mixer played
  // silence meanwhile) goes in at the mixer's write cursor: nothing is written where the mixer has been or is
  // mixing, and the audio clock, which stood while nothing was queued, goes on from the same stream time.
  std::size_t Write(const std::uint8_t* bytes, std::size_t count) {
    std::lock_guard<std::mutex> hold(lock_);
    if (!buffer_) return count;  // no output: the sound is dropped
    const std::uint64_t committed = UpdatePlayedLocked();  // ring bytes the mixer has played or may be mixing
    const std::uint64_t queued = written_ - played_;
    const std::uint64_t room = queued >= kAudioQueueBytes ? 0 : kAudioQueueBytes - queued;
    const auto take = static_cast<DWORD>(std::min<std::uint64_t>(room, count) / kAudioFrameBytes * kAudioFrameBytes);
    if (take == 0) return 0;
    // Ran dry (the mixer played past the end of the sound): the sound goes on at the write cursor.
    if (written_ + shift_ < cursor_) shift_ = committed - written_;
    WriteLocked(static_cast<DWORD>((written_ + shift_) % kAudioBufferBytes), bytes, take);
    written_ += take;
    // Silence everywhere else in the ring: after the data up to the ring byte the mixer has just played.
    silentTo_ = std::max(silentTo_, written_ + shift_);
    const std::uint64_t ringEnd = cursor_ + kAudioBufferBytes;
    if (silentTo_ < ringEnd) {
      WriteLocked(static_cast<DWORD>(silentTo_ % kAudioBufferBytes), nullptr,
                  static_cast<DWORD>(std::min<std::uint64_t>(ringEnd - silentTo_, kAudioBufferBytes)));
      silentTo_ = ringEnd;
    }
    return take;
  }

 private:
  ~AudioRenderer() override {
    {
      std::lock_guard<std::mutex> hold(gAudioRenderersLock);
      gAudioRenderers.erase(std::find(gAudioRenderers.begin(), gAudioRenderers.end(), this));
    }
    if (buffer_) {
      buffer_->Stop();
      buffer_->Release();
    }
    if (device_) device_->Release();
  }

  // Follows the mixer's play cursor: the ring bytes it has played (cursor_) and the stream bytes among them
  // (played_, never more than written). Returns the ring bytes up to the mixer's write cursor.
  std::uint64_t UpdatePlayedLocked() {
    DWORD play = 0, write = 0;
    if (FAILED(buffer_->GetCurrentPosition(&play, &write))) return cursor_;
    cursor_ += (play + kAudioBufferBytes - lastPlay_) % kAudioBufferBytes;
    lastPlay_ = play;
    played_ = std::min(written_, cursor_ > shift_ ? cursor_ - shift_ : 0);
    return cursor_ + (write + kAudioBufferBytes - play) % kAudioBufferBytes;
  }

  void WriteLocked(DWORD offset, const std::uint8_t* bytes, DWORD count) {
    void* first = nullptr;
    void* second = nullptr;
    DWORD firstBytes = 0, secondBytes = 0;
    if (FAILED(buffer_->Lock(offset, count, &first, &firstBytes, &second, &secondBytes, 0))) return;
    if (bytes) {
      std::memcpy(first, bytes, firstBytes);
      if (second) std::memcpy(second, bytes + firstBytes, secondBytes);
    } else {
      std::memset(first, 0, firstBytes);
      if (second) std::memset(second, 0, secondBytes);
    }
    buffer_->Unlock(first, firstBytes, second, secondBytes);
  }

  std::mutex lock_;
  IDirectSound* device_ = nullptr;
  IDirectSoundBuffer* buffer_ = nullptr;
  bool failed_ = false;
  bool playing_ = false;
  long volume_ = 0;
  long balance_ = 0;
  // In bytes since the last Flush: the stream written and played, and the ring played (silence included). Stream
  // byte n is ring byte n + shift_ (the silence the mixer played while the buffer was dry); ring bytes from
  // written_ + shift_ up to silentTo_ hold silence.
  std::uint64_t written_ = 0;
  std::uint64_t played_ = 0;
  std::uint64_t cursor_ = 0;
  std::uint64_t shift_ = 0;
  std::uint64_t silentTo_ = kAudioBufferBytes;
  DWORD lastPlay_ = 0;
  // The clock's last move: the bytes played then, how far it moved, when (platform clock), and what it said.
  std::uint64_t clockBytes_ = 0;
  std::uint64_t clockStep_ = 0;
  std::uint32_t clockAt_ = 0;
  double clockSeconds_ = 0.0;
};

// ---- the video renderer's input pin ----
class VideoInputPin : public PinBase {
 public:
  explicit VideoInputPin(CBaseVideoRenderer* owner) : PinBase(owner, PINDIR_INPUT, "In"), renderer(owner) {}
  CBaseVideoRenderer* const renderer;
};

// ---- the source filter: one demultiplexed file ----
enum class StreamKind { kAudio, kVideo, kBoth };

class SourcePin : public PinBase {
 public:
  SourcePin(IBaseFilter* owner, std::string name, StreamKind kind)
      : PinBase(owner, PINDIR_OUTPUT, std::move(name)), kind(kind) {}
  const StreamKind kind;
  // With a single "Output" pin, the second connection (the sound's) is held here.
  PinBase* audioPeer = nullptr;
};

class SourceFilter : public FilterBase {
 public:
  ~SourceFilter() override {
    if (format) avformat_close_input(&format);
  }

  // Opens the file; false (with nothing kept) when it is missing or holds no stream FFmpeg decodes.
  HRESULT Open(const std::string& nativePath) {
    RouteFfmpegLog();
    if (!OpenInput(nativePath)) return VFW_E_UNKNOWN_FILE_TYPE;
    audioIndex = av_find_best_stream(format, AVMEDIA_TYPE_AUDIO, -1, -1, nullptr, 0);
    videoIndex = av_find_best_stream(format, AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
    if (audioIndex >= 0 && !avcodec_find_decoder(format->streams[audioIndex]->codecpar->codec_id)) audioIndex = -1;
    if (videoIndex >= 0 && !avcodec_find_decoder(format->streams[videoIndex]->codecpar->codec_id)) videoIndex = -1;
    if (videoIndex >= 0 && (format->streams[videoIndex]->codecpar->width <= 0 ||
                            format->streams[videoIndex]->codecpar->height <= 0))
      videoIndex = -1;
    if (audioIndex < 0 && videoIndex < 0) return VFW_E_UNKNOWN_FILE_TYPE;
    if (format->duration > 0) duration = static_cast<double>(format->duration) / AV_TIME_BASE;
    // Stream times count from the file's start (the earliest stream's, as FFmpeg reports it): a container
    // whose time stamps do not begin at 0 plays from its first frame, and the streams keep their offsets.
    if (format->start_time != AV_NOPTS_VALUE && format->start_time > 0)
      startTime = static_cast<double>(format->start_time) / AV_TIME_BASE;
    // A length FFmpeg guessed from time stamps (MPEG program and transport streams) can fall short of the
    // pictures: the last packets of a stream may carry no presentation time, and the guess then ends with another
    // stream. The file's last packets tell where it really ends.
    if (format->duration_estimation_method != AVFMT_DURATION_FROM_STREAM) {
      const bool declared = format->duration > 0;
      duration = std::max(duration, EndOfLastPackets());
      // The reading went to the file's end: it starts again from a new opening. (A seek back to byte 0 would put
      // the reading on the container's header, and the first pictures before the next keyframe would be lost.)
      if (!OpenInput(nativePath)) return VFW_E_UNKNOWN_FILE_TYPE;
      // A container that declares no length at all (ASF writes it at the end of the recording) was cut short.
      if (!declared) {
        cutShortSaid = true;
        platform::LogLine("movie: the file is cut short (its header gives no length); it plays to " +
                          std::to_string(duration) + " s: " + platform::Utf8ToCp932(nativePath));
      }
    }
    if (gSinglePinSource) {
      pins_.push_back(std::make_unique<SourcePin>(this, "Output", StreamKind::kBoth));
    } else {
      // The sound's pin before the picture's.
      if (audioIndex >= 0) pins_.push_back(std::make_unique<SourcePin>(this, "Audio", StreamKind::kAudio));
      if (videoIndex >= 0) pins_.push_back(std::make_unique<SourcePin>(this, "Video", StreamKind::kVideo));
    }
    return S_OK;
  }

  // Where the packets at the end of the file end, in stream time (0 when the file cannot be searched so); the
  // reading is left at the file's end.
  double EndOfLastPackets() {
    constexpr std::int64_t kTailBytes = 1 << 20;
    if (!format->pb || !(format->pb->seekable & AVIO_SEEKABLE_NORMAL) || (format->iformat->flags & AVFMT_NO_BYTE_SEEK))
      return 0.0;
    const std::int64_t size = avio_size(format->pb);
    if (size <= 0 || av_seek_frame(format, -1, std::max<std::int64_t>(0, size - kTailBytes), AVSEEK_FLAG_BYTE) < 0)
      return 0.0;
    double end = 0.0;
    AVPacket* packet = av_packet_alloc();
    while (packet && av_read_frame(format, packet) >= 0) {
      const int index = packet->stream_index;
      if ((index == videoIndex || index == audioIndex) && (packet->pts != AV_NOPTS_VALUE || packet->dts != AV_NOPTS_VALUE)) {
        // A packet without a presentation time is shown no earlier than a packet's length after it is decoded.
        const std::int64_t length = std::max<std::int64_t>(packet->duration, 0);
        const std::int64_t shown = packet->pts != AV_NOPTS_VALUE ? packet->pts : packet->dts + length;
        end = std::max(end, StreamTime(shown + length, index));
      }
      av_packet_unref(packet);
    }
    av_packet_free(&packet);
    return end;
  }

  // Opens the file (again, after a reading ahead) and reads its streams' parameters; false, with nothing kept,
  // when FFmpeg cannot.
  bool OpenInput(const std::string& nativePath) {
    if (format) avformat_close_input(&format);
    if (avformat_open_input(&format, nativePath.c_str(), nullptr, nullptr) < 0) {
      format = nullptr;
      return false;
    }
    return avformat_find_stream_info(format, nullptr) >= 0;
  }

  SourcePin* Pin(std::size_t i) { return i < pins_.size() ? static_cast<SourcePin*>(pins_[i].get()) : nullptr; }
  std::size_t PinCount() const { return pins_.size(); }

  AVFormatContext* format = nullptr;
  int audioIndex = -1;
  int videoIndex = -1;
  double duration = 0.0;
  double startTime = 0.0;  // seconds: the file's first time stamp, stream time 0
  bool cutShortSaid = false;  // the opening logged that the file is cut short: playback says it no more

  // A time stamp of a stream in seconds of stream time.
  double StreamTime(std::int64_t stamp, int index) const {
    return stamp * av_q2d(format->streams[index]->time_base) - startTime;
  }
};

// A frame handed to a renderer.
class Sample : public IMediaSample {
 public:
  Sample(BYTE* bytes, long size, REFERENCE_TIME start) : bytes_(bytes), size_(size), start_(start) {}
  HRESULT QueryInterface(REFIID, void** out) override {
    if (out) *out = nullptr;
    return E_NOINTERFACE;
  }
  ULONG AddRef() override { return 1; }
  ULONG Release() override { return 1; }
  HRESULT GetPointer(BYTE** buffer) override {
    if (!buffer) return E_POINTER;
    *buffer = bytes_;
    return S_OK;
  }
  long GetSize() override { return size_; }
  long GetActualDataLength() override { return size_; }
  HRESULT GetTime(REFERENCE_TIME* start, REFERENCE_TIME* end) override {
    if (start) *start = start_;
    if (end) *end = start_;
    return S_OK;
  }

 private:
  BYTE* bytes_;
  long size_;
  REFERENCE_TIME start_;
};

// ---- the graph ----
class Graph : public IGraphBuilder, public IMediaControl, public IMediaPosition, public IMediaEvent, public IBasicAudio {
 public:
  HRESULT QueryInterface(REFIID iid, void** out) override {
    if (!out) return E_POINTER;
    *out = nullptr;
    if (iid == IID_IGraphBuilder || iid == IID_IFilterGraph || iid == IID_IUnknown)
      *out = static_cast<IGraphBuilder*>(this);
    else if (iid == IID_IMediaControl)
      *out = static_cast<IMediaControl*>(this);
    else if (iid == IID_IMediaPosition)
      *out = static_cast<IMediaPosition*>(this);
    else if (iid == IID_IMediaEvent)
      *out = static_cast<IMediaEvent*>(this);
    else if (iid == IID_IBasicAudio)
      *out = static_cast<IBasicAudio*>(this);
    else
      return E_NOINTERFACE;
    AddRef();
    return S_OK;
  }
  ULONG AddRef() override { return ++references_; }
  ULONG Release() override {
    const ULONG left = --references_;
    if (left == 0) delete this;
    return left;
  }

  // IGraphBuilder.
  HRESULT AddFilter(IBaseFilter* filter, const WCHAR*) override {
    if (!filter) return E_POINTER;
    std::lock_guard<std::mutex> hold(lock_);
    filter->AddRef();
    filters_.push_back(filter);
    if (auto* audio = dynamic_cast<AudioRenderer*>(filter); audio && !audio_) audio_ = audio;
    if (auto* video = dynamic_cast<CBaseVideoRenderer*>(filter); video && !video_) video_ = video;
    return S_OK;
  }
  HRESULT RemoveFilter(IBaseFilter* filter) override {
    std::lock_guard<std::mutex> hold(lock_);
    auto it = std::find(filters_.begin(), filters_.end(), filter);
    if (it == filters_.end()) return VFW_E_NOT_FOUND;
    if (state_ != State_Stopped) return E_FAIL;
    if (filter == static_cast<IBaseFilter*>(audio_)) audio_ = nullptr;
    if (filter == static_cast<IBaseFilter*>(video_)) video_ = nullptr;
    filters_.erase(it);
    filter->Release();
    return S_OK;
  }
  HRESULT AddSourceFilter(const WCHAR* fileName, const WCHAR*, IBaseFilter** filter) override {
    if (!fileName || !filter) return E_POINTER;
    *filter = nullptr;
    std::string native;
    if (!platform::ToNativePath(platform::Utf8ToCp932(Utf16ToUtf8(fileName)), &native)) return E_INVALIDARG;
    {
      std::lock_guard<std::mutex> hold(lock_);
      if (source_) return E_FAIL;  // one movie per graph
    }
    auto* source = new SourceFilter();
    const HRESULT opened = source->Open(native);
    if (FAILED(opened)) {
      source->Release();
      return opened;
    }
    std::lock_guard<std::mutex> hold(lock_);
    source_ = source;
    filters_.push_back(source);  // the graph's reference
    duration_ = source->duration;
    source->AddRef();
    *filter = source;
    thread_ = std::thread([this] { Run_(); });
    return S_OK;
  }
  HRESULT Connect(IPin* out, IPin* in) override {
    auto* from = dynamic_cast<SourcePin*>(out);
    auto* to = dynamic_cast<PinBase*>(in);
    if (!from || !to) return E_INVALIDARG;
    std::lock_guard<std::mutex> hold(lock_);
    if (state_ != State_Stopped) return E_FAIL;
    if (to->Peer()) return VFW_E_ALREADY_CONNECTED;
    if (auto* video = dynamic_cast<VideoInputPin*>(to)) {
      if (from->Peer() || from->kind == StreamKind::kAudio) return VFW_E_CANNOT_CONNECT;
      if (FAILED(SetVideoTypeLocked(video->renderer))) return VFW_E_CANNOT_CONNECT;
      PinBase::Link(from, to);
      return S_OK;
    }
    if (auto* audio = dynamic_cast<AudioRenderer*>(to->Owner())) {
      if (from->kind == StreamKind::kVideo || source_->audioIndex < 0) return VFW_E_CANNOT_CONNECT;
      // The mixer's buffer is made here, on a thread with COM (the decoding thread has none).
      audio->Open();
      if (from->kind == StreamKind::kAudio) {
        if (from->Peer()) return VFW_E_ALREADY_CONNECTED;
        PinBase::Link(from, to);
      } else {
        if (from->audioPeer) return VFW_E_ALREADY_CONNECTED;
        from->audioPeer = to;
        to->SetPeer(from);
      }
      return S_OK;
    }
    return VFW_E_CANNOT_CONNECT;
  }
  HRESULT Render(IPin* out) override {
    auto* from = dynamic_cast<SourcePin*>(out);
    if (!from) return E_INVALIDARG;
    VideoInputPin* videoIn = nullptr;
    PinBase* audioIn = nullptr;
    {
      std::lock_guard<std::mutex> hold(lock_);
      if (video_) videoIn = video_->pin_;
      if (audio_) audioIn = audio_->InputPin();
    }
    bool any = false;
    if (from->kind != StreamKind::kAudio && videoIn && SUCCEEDED(Connect(out, videoIn))) any = true;
    if (from->kind != StreamKind::kVideo && audioIn && SUCCEEDED(Connect(out, audioIn))) any = true;
    return any ? S_OK : VFW_E_CANNOT_RENDER;
  }

  // IMediaControl.
  HRESULT Run() override { return SetState(State_Running); }
  HRESULT Pause() override { return SetState(State_Paused); }
  HRESULT Stop() override { return SetState(State_Stopped); }
  HRESULT GetState(long, OAFilterState* state) override {
    if (!state) return E_POINTER;
    std::lock_guard<std::mutex> hold(lock_);
    *state = state_;
    return S_OK;
  }

  // IMediaPosition.
  HRESULT get_Duration(REFTIME* length) override {
    if (!length) return E_POINTER;
    std::lock_guard<std::mutex> hold(lock_);
    if (!source_) return E_FAIL;
    // Once the data is found damaged or cut short, the movie is as long as it plays.
    *length = damageAt_ >= 0 && (duration_ <= 0 || damageAt_ < duration_) ? damageAt_ : duration_;
    return S_OK;
  }
  HRESULT put_CurrentPosition(REFTIME time) override {
    std::lock_guard<std::mutex> hold(lock_);
    if (!source_) return E_FAIL;
    time = std::clamp(time, 0.0, duration_);
    seekTo_ = time;
    seekPending_ = true;
    soundExpected_ = clockAudio_ != nullptr;  // the sound plays again from the new place
    RestartClockLocked(time);
    ended_ = false;
    changed_.notify_all();
    Wake();
    return S_OK;
  }
  HRESULT get_CurrentPosition(REFTIME* time) override {
    if (!time) return E_POINTER;
    std::lock_guard<std::mutex> hold(lock_);
    if (!source_) return E_FAIL;
    *time = PositionLocked();
    return S_OK;
  }
  HRESULT get_StopTime(REFTIME* time) override {
    if (!time) return E_POINTER;
    std::lock_guard<std::mutex> hold(lock_);
    *time = stopTime_ > 0 ? stopTime_ : duration_;
    return S_OK;
  }
  HRESULT put_StopTime(REFTIME time) override {
    std::lock_guard<std::mutex> hold(lock_);
    if (time < 0) return E_INVALIDARG;
    stopTime_ = time;
    // A movie that ended at the stop time before plays on to the new one.
    if (ended_ && PositionLocked() < EndLocked()) ended_ = false;
    changed_.notify_all();
    Wake();
    return S_OK;
  }

  // IMediaEvent.
  HRESULT GetEvent(long* code, long* param1, long* param2, long timeoutMs) override {
    if (!code || !param1 || !param2) return E_POINTER;
    std::unique_lock<std::mutex> hold(lock_);
    // A poll (no time to wait) only looks: a wait that has timed out before it began still goes to the kernel.
    if (timeoutMs > 0)
      changed_.wait_for(hold, std::chrono::milliseconds(timeoutMs), [this] { return !events_.empty(); });
    if (events_.empty()) return E_ABORT;
    *code = events_.front();
    *param1 = *param2 = 0;
    events_.pop_front();
    return S_OK;
  }
  HRESULT FreeEventParams(long, long, long) override { return S_OK; }

  // IBasicAudio: the audio renderer's.
  HRESULT put_Volume(long volume) override { return WithAudio([&](AudioRenderer* a) { return a->put_Volume(volume); }); }
  HRESULT get_Volume(long* volume) override { return WithAudio([&](AudioRenderer* a) { return a->get_Volume(volume); }); }
  HRESULT put_Balance(long balance) override {
    return WithAudio([&](AudioRenderer* a) { return a->put_Balance(balance); });
  }
  HRESULT get_Balance(long* balance) override {
    return WithAudio([&](AudioRenderer* a) { return a->get_Balance(balance); });
  }

 private:
  ~Graph() {
    {
      std::lock_guard<std::mutex> hold(lock_);
      quit_ = true;
      changed_.notify_all();
      Wake();
    }
    if (thread_.joinable()) thread_.join();
    if (audio_) audio_->SetPlaying(false);
    for (IBaseFilter* f : filters_) {
      // Unlink the pins so that filters kept by others do not point here.
      IEnumPins* pins = nullptr;
      if (SUCCEEDED(f->EnumPins(&pins))) {
        IPin* pin = nullptr;
        while (pins->Next(1, &pin, nullptr) == S_OK) {
          static_cast<PinBase*>(pin)->SetPeer(nullptr);
          if (auto* sp = dynamic_cast<SourcePin*>(static_cast<PinBase*>(pin))) sp->audioPeer = nullptr;
          pin->Release();
        }
        pins->Release();
      }
    }
    for (IBaseFilter* f : filters_) f->Release();
  }

  template <class Fn>
  HRESULT WithAudio(Fn fn) {
    AudioRenderer* audio = nullptr;
    {
      std::lock_guard<std::mutex> hold(lock_);
      audio = audio_;
      if (audio) audio->AddRef();
    }
    if (!audio) return E_NOTIMPL;
    const HRESULT result = fn(audio);
    audio->Release();
    return result;
  }

  HRESULT SetState(FILTER_STATE state) {
    std::lock_guard<std::mutex> hold(lock_);
    if (state == state_) return S_OK;
    if (state_ == State_Running) base_ = PositionLocked();  // freeze the clock where it is
    state_ = state;
    runStart_ = timeGetTime();
    if (clock_ == Clock::kAudio) {
      // The sound stops with the graph and goes on from where it stopped: the audio clock stays. (Its reading
      // may pass the frozen position by the few milliseconds the sound takes to stop.)
    } else {
      clock_ = soundExpected_ ? Clock::kWaitingForSound : Clock::kPlatform;
    }
    changed_.notify_all();
    Wake();
    return S_OK;
  }

  // After a seek (or when the sound ends): the clock restarts at time, from the sound when some is to come.
  void RestartClockLocked(double time) {
    base_ = time;
    runStart_ = timeGetTime();
    clock_ = soundExpected_ ? Clock::kWaitingForSound : Clock::kPlatform;
  }

  // Where playback ends: the length (unknown until the data ends, when the file does not declare it), the stop
  // time, or the damage.
  double EndLocked() const {
    double end = duration_ > 0 ? duration_ : 1e12;
    if (stopTime_ > 0 && stopTime_ < end) end = stopTime_;
    if (damageAt_ >= 0 && damageAt_ < end) end = damageAt_;
    return end;
  }
  // Stream time now, kept within the movie. While stopped or paused it stays at the base. While running it
  // follows the sound played (the audio clock) while sound plays; before the sound of a run or a seek has
  // started it waits at the base (at most kSoundStartWait of platform time); without sound it is the base plus
  // the platform clock's run time.
  double PositionLocked() {
    double t = base_;
    if (state_ == State_Running) {
      const auto ran = static_cast<std::uint32_t>(timeGetTime() - runStart_);
      if (clock_ == Clock::kWaitingForSound && ran > kSoundStartWaitMs) {
        clock_ = Clock::kPlatform;  // the sound does not come: the picture goes on without it
        runStart_ += kSoundStartWaitMs;
      }
      if (clock_ == Clock::kAudio) {
        bool stalled = false;
        t = soundStart_ + clockAudio_->PlayedSeconds(&stalled);
        if (stalled) {
          // The output takes no sound: the picture goes on by the platform clock from here.
          clock_ = Clock::kPlatform;
          base_ = t;
          runStart_ = timeGetTime();
        }
      } else if (clock_ == Clock::kPlatform) {
        t += static_cast<std::uint32_t>(timeGetTime() - runStart_) / 1000.0;
      }
    }
    return std::clamp(t, 0.0, EndLocked());
  }

  HRESULT SetVideoTypeLocked(CBaseVideoRenderer* renderer) {
    const AVCodecParameters* p = source_->format->streams[source_->videoIndex]->codecpar;
    return OfferSize(renderer, p->width, p->height);
  }
  // The picture's size to the renderer: top-down X8R8G8B8 rows first (which a renderer may take into its own
  // memory), else bottom-up 24-bit BGR rows. *direct tells which was taken.
  static HRESULT OfferSize(CBaseVideoRenderer* renderer, int width, int height, bool* direct = nullptr) {
    HRESULT result = E_FAIL;
    for (const int bits : {32, 24}) {
      CMediaType type;
      type.majortype = MEDIATYPE_Video;
      type.subtype = bits == 32 ? MEDIASUBTYPE_RGB32 : MEDIASUBTYPE_RGB24;
      type.formattype = FORMAT_VideoInfo;
      type.bFixedSizeSamples = 1;
      const LONG stride = bits == 32 ? width * 4 : (width * 3 + 3) & ~3;
      type.lSampleSize = static_cast<ULONG>(stride * height);
      VIDEOINFOHEADER info{};
      info.rcSource = info.rcTarget = RECT{0, 0, width, height};
      info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
      info.bmiHeader.biWidth = width;
      info.bmiHeader.biHeight = bits == 32 ? -height : height;  // top-down or bottom-up
      info.bmiHeader.biPlanes = 1;
      info.bmiHeader.biBitCount = static_cast<WORD>(bits);
      info.bmiHeader.biSizeImage = type.lSampleSize;
      type.SetFormat(reinterpret_cast<const BYTE*>(&info), sizeof info);
      result = renderer->CheckMediaType(&type);
      if (SUCCEEDED(result)) result = renderer->SetMediaType(&type);
      if (SUCCEEDED(result)) {
        if (direct) *direct = bits == 32;
        return result;
      }
    }
    return result;
  }

  // The decoding thread.
  void Run_();

  // Wakes the decoding thread from its sleep while running (wakeLock_ is a leaf: taken under lock_, or alone).
  void Wake() {
    {
      std::lock_guard<std::mutex> hold(wakeLock_);
      ++wakes_;
    }
    wake_.notify_all();
  }
  // The mixer played some of the sound: the audio clock moved and the ring has room. Only while the decoding
  // thread sleeps waiting for either.
  static void SoundMixed(void* graph) {
    auto* self = static_cast<Graph*>(graph);
    if (self->soundWake_.load(std::memory_order_acquire)) self->Wake();
  }

  std::atomic<ULONG> references_{1};
  std::mutex lock_;
  std::condition_variable changed_;
  // The running decoding thread's sleep: woken by requests and, while soundWake_, by the mixer.
  std::mutex wakeLock_;
  std::condition_variable wake_;
  std::uint64_t wakes_ = 0;  // under wakeLock_
  std::atomic<bool> soundWake_{false};
  std::vector<IBaseFilter*> filters_;
  SourceFilter* source_ = nullptr;
  AudioRenderer* audio_ = nullptr;
  CBaseVideoRenderer* video_ = nullptr;
  std::thread thread_;
  bool quit_ = false;
  FILTER_STATE state_ = State_Stopped;
  double duration_ = 0.0;
  double stopTime_ = 0.0;
  double damageAt_ = -1.0;
  // The clock (see PositionLocked): the position it started from and when.
  enum class Clock { kPlatform, kWaitingForSound, kAudio };
  static constexpr std::uint32_t kSoundStartWaitMs = 1000;
  Clock clock_ = Clock::kPlatform;
  double base_ = 0.0;
  std::uint32_t runStart_ = 0;
  // Set by the decoding thread: whether the graph plays sound, the audio renderer that does, and the stream time
  // of the first sound written to it since its last Flush.
  bool soundExpected_ = false;
  AudioRenderer* clockAudio_ = nullptr;
  double soundStart_ = 0.0;
  bool seekPending_ = false;
  double seekTo_ = 0.0;
  bool ended_ = false;
  std::deque<long> events_;
};

namespace {

// The planar layout, matrix and range of a decoded picture; false for a layout the fast conversion lacks.
bool LayoutOf(const AVFrame* f, YuvLayout* layout) {
  const auto format = static_cast<AVPixelFormat>(f->format);
  switch (format) {
    case AV_PIX_FMT_YUV420P: case AV_PIX_FMT_YUVJ420P: *layout = {1, 1}; break;
    case AV_PIX_FMT_YUV422P: case AV_PIX_FMT_YUVJ422P: *layout = {1, 0}; break;
    case AV_PIX_FMT_YUV444P: case AV_PIX_FMT_YUVJ444P: *layout = {0, 0}; break;
    default: *layout = {}; break;
  }
  layout->fullRange = f->color_range == AVCOL_RANGE_JPEG || format == AV_PIX_FMT_YUVJ420P ||
                      format == AV_PIX_FMT_YUVJ422P || format == AV_PIX_FMT_YUVJ444P;
  layout->matrix = MatrixFor(f->colorspace == AVCOL_SPC_BT709,
                             f->colorspace == AVCOL_SPC_BT470BG || f->colorspace == AVCOL_SPC_SMPTE170M ||
                                 f->colorspace == AVCOL_SPC_FCC,
                             f->width);
  return format == AV_PIX_FMT_YUV420P || format == AV_PIX_FMT_YUVJ420P || format == AV_PIX_FMT_YUV422P ||
         format == AV_PIX_FMT_YUVJ422P || format == AV_PIX_FMT_YUV444P || format == AV_PIX_FMT_YUVJ444P;
}

// Converts decoded pictures, with the colour matrix and range the stream declares (or the usual guess for its
// size), in one pass: into the renderer's own memory as top-down X8R8G8B8 rows when it takes them (direct), else
// into bottom-up 24-bit BGR rows of (width x 3 + 3) & ~3 bytes of the converter's own. A picture converted into
// renderer memory that still holds an earlier picture of the converter's writes only the rows that differ from
// that one: a still scene's pictures repeat, and each whole conversion writes megabytes.
class FrameConverter {
 public:
  FrameConverter() {
    for (Written& w : written_) w.picture = av_frame_alloc();
  }
  ~FrameConverter() {
    sws_freeContext(scaler_);
    for (Written& w : written_) av_frame_free(&w.picture);
  }
  FrameConverter(const FrameConverter&) = delete;
  FrameConverter& operator=(const FrameConverter&) = delete;
  bool Convert(const AVFrame* f, CBaseVideoRenderer* renderer, bool direct) {
    if (f->width <= 0 || f->height <= 0) return false;
    if (direct) {
      long pitch = 0;
      bool unchanged = false;
      BYTE* bits = renderer != nullptr ? renderer->LockSampleBuffer(&pitch, &unchanged) : nullptr;
      if (bits == nullptr || pitch < 4L * f->width) {
        if (bits != nullptr) renderer->UnlockSampleBuffer();
        return false;
      }
      // The record of this memory, else the one written less recently.
      const int slot = written_[0].bits == bits ? 0 : written_[1].bits == bits ? 1 : 1 - lastWritten_;
      Written& there = written_[slot];
      const AVFrame* before =
          unchanged && there.bits == bits && there.pitch == pitch && Alike(there.picture, f) ? there.picture : nullptr;
      bool vector = false;
      const bool converted = Write(f, bits, pitch, true, before, &vector);
      renderer->UnlockSampleBuffer();
      av_frame_unref(there.picture);
      there.bits = nullptr;
      if (converted && vector && av_frame_ref(there.picture, f) >= 0) {
        there.bits = bits;
        there.pitch = pitch;
        lastWritten_ = slot;
      }
      bits_ = bits;
      bytes_ = pitch * f->height;
      return converted;
    }
    const int stride = (f->width * 3 + 3) & ~3;
    // Every row is written by the conversion; the padding keeps whatever it had (zero when first made).
    rows_.resize(static_cast<std::size_t>(stride) * f->height);
    bits_ = rows_.data();
    bytes_ = static_cast<long>(rows_.size());
    // Bottom-up rows: the picture's first row is the buffer's last.
    bool vector = false;
    return Write(f, rows_.data() + static_cast<std::size_t>(stride) * (f->height - 1), -stride, false, nullptr,
                 &vector);
  }
  BYTE* Rows() { return bits_; }
  long Bytes() const { return bytes_; }

 private:
  // A picture converted somewhere, and where (bits null: nothing known).
  struct Written {
    BYTE* bits = nullptr;
    long pitch = 0;
    AVFrame* picture = nullptr;  // a reference to it
  };

  // Whether two pictures have the same size and a planar layout the vector conversion takes alike.
  static bool Alike(const AVFrame* a, const AVFrame* b) {
    YuvLayout la, lb;
    return a->width == b->width && a->height == b->height && LayoutOf(a, &la) && LayoutOf(b, &lb) &&
           la.chromaShiftX == lb.chromaShiftX && la.chromaShiftY == lb.chromaShiftY && la.matrix == lb.matrix &&
           la.fullRange == lb.fullRange;
  }

  // Picture row r at first + r x step, four bytes a pixel (alpha 0xFF) or three. before (four bytes only): a
  // picture Alike f whose conversion the rows hold, so that only the rows that differ are written. *vector
  // tells whether the vector conversion wrote them (else the scaler did, which before must not be given to).
  bool Write(const AVFrame* f, std::uint8_t* first, std::ptrdiff_t step, bool fourBytes, const AVFrame* before,
             bool* vector) {
    YuvLayout layout;
    const bool planar = LayoutOf(f, &layout);
    if (planar && before != nullptr &&
        YuvToBgraChangedRows(f->data, f->linesize, before->data, before->linesize, f->width, f->height, layout,
                             first, step))
      return *vector = true;
    if (planar && (fourBytes ? YuvToBgraRows : YuvToBgrRows)(f->data, f->linesize, f->width, f->height, layout,
                                                            first, step))
      return *vector = true;
    *vector = false;
    scaler_ = sws_getCachedContext(scaler_, f->width, f->height, static_cast<AVPixelFormat>(f->format), f->width,
                                   f->height, fourBytes ? AV_PIX_FMT_BGRA : AV_PIX_FMT_BGR24, SWS_POINT, nullptr,
                                   nullptr, nullptr);
    if (!scaler_) return false;
    // A context starts from BT.601 limited range (and a cached one may be new): the picture's own matrix and
    // range are set on it for every picture.
    const int matrix = layout.matrix == YuvMatrix::kBt709 ? SWS_CS_ITU709 : SWS_CS_ITU601;
    sws_setColorspaceDetails(scaler_, sws_getCoefficients(matrix), layout.fullRange ? 1 : 0,
                             sws_getCoefficients(SWS_CS_DEFAULT), 1, 0, 1 << 16, 1 << 16);
    std::uint8_t* dst[4] = {first, nullptr, nullptr, nullptr};
    int dstStride[4] = {static_cast<int>(step), 0, 0, 0};
    sws_scale(scaler_, f->data, f->linesize, 0, f->height, dst, dstStride);
    return true;
  }

  Written written_[2];
  int lastWritten_ = 0;
  SwsContext* scaler_ = nullptr;
  std::vector<BYTE> rows_;
  BYTE* bits_ = nullptr;
  long bytes_ = 0;
};

// Resamples a decoded piece of sound to 44.1 kHz 16-bit stereo, appended to out.
void ConvertSound(SwrContext* resampler, const AVFrame* frame, std::vector<std::uint8_t>* out) {
  const int outFrames = swr_get_out_samples(resampler, frame->nb_samples);
  if (outFrames <= 0) return;
  const std::size_t at = out->size();
  out->resize(at + static_cast<std::size_t>(outFrames) * kAudioFrameBytes);
  std::uint8_t* to = out->data() + at;
  const int made = swr_convert(resampler, &to, outFrames, const_cast<const std::uint8_t**>(frame->extended_data),
                               frame->nb_samples);
  out->resize(at + static_cast<std::size_t>(std::max(made, 0)) * kAudioFrameBytes);
}

// Lines up a converted piece of sound that starts at stream time `start` with the sound before it, which ends
// at *next (negative: nothing yet since `from`, where the sound of this run or seek begins): sound before
// that is cut, and a gap is filled with silence (up to kLongestSilence), so that every sample written plays at
// its stream time and the audio clock tells the stream time. The piece is then appended to out.
constexpr double kLongestSilence = 5.0;
void AlignSound(double start, double from, double* next, std::vector<std::uint8_t>* piece,
                std::vector<std::uint8_t>* out) {
  if (*next < 0) *next = from;
  if (start < 0) start = *next;  // no time stamp: right after what came before
  auto bytesOf = [](double seconds) {
    return static_cast<std::size_t>(std::llround(seconds * kAudioRate)) * kAudioFrameBytes;
  };
  const double gap = start - *next;
  if (gap > 0.02) {
    const std::size_t silence = bytesOf(std::min(gap, kLongestSilence));
    out->insert(out->end(), silence, 0);
    *next += static_cast<double>(silence) / kAudioBytesPerSecond;
  } else if (gap < -0.02) {
    piece->erase(piece->begin(), piece->begin() + static_cast<std::ptrdiff_t>(std::min(bytesOf(-gap), piece->size())));
  }
  out->insert(out->end(), piece->begin(), piece->end());
  *next += static_cast<double>(piece->size()) / kAudioBytesPerSecond;
  piece->clear();
}

}  // namespace

// The decoding thread's longest sleep while running, and its sleep while a picture waits for the renderer's
// memory to come back.
constexpr double kLongestSleep = 0.04;
constexpr double kRetrySleep = 0.005;

// Decodes and presents. Everything the thread shares with callers is read or written under lock_; the
// renderers and the mixer are called without it.
void Graph::Run_() {
  SourceFilter* source = source_;  // fixed for the graph's life
  AVFormatContext* format = source->format;
  StreamDecoder video, audio;
  AVPacket* packet = av_packet_alloc();
  AVFrame* frame = av_frame_alloc();
  FrameConverter converter;
  SwrContext* resampler = nullptr;
  std::vector<std::uint8_t> sound;  // converted, not yet taken by the audio renderer
  std::vector<std::uint8_t> piece;  // one decoded frame's sound, converted
  std::size_t soundTaken = 0;
  // The stream time of the next sound sample to convert (negative: none since the start or a seek), and of
  // the first one written to the renderer since it was emptied (negative: none yet).
  double nextSoundTime = -1.0;
  double firstSoundWritten = -1.0;
  double soundFrom = 0.0;  // where the sound of this run or seek starts
  int shownWidth = 0, shownHeight = 0;
  bool direct = false;  // the renderer takes the pictures into its own memory
  double frameInterval = 0.04;       // a frame's length: the time between the last two frames decoded
  double lastDecodedTime = -1.0;
  // The newest picture not handed over (lateTime < 0: none): dropped for being late, or refused by the renderer,
  // whose memory was away for a device reset. A refused picture is offered again on every pass (and, while the
  // graph is paused, stopped or at its end, every few milliseconds once its time has come), so a reset loses no
  // picture, and the decoder does not run ahead of it to the movie's end meanwhile.
  AVFrame* lateFrame = av_frame_alloc();
  double lateTime = -1.0;
  bool refused = false;
  const auto dropLate = [&] {
    av_frame_unref(lateFrame);
    lateTime = -1.0;
    refused = false;
  };
  bool haveFrame = false;  // converter holds a frame waiting for its time
  double frameTime = 0.0;
  bool demuxEnded = false;
  double skipBefore = -1.0;
  bool prerolled = false;  // the first frame after a start or a seek is shown at once
  double lastPacketTime = 0.0;
  bool soundPlaying = false;
  bool videoOn = false, audioOn = false, setUp = false;
  AudioRenderer* audioOut = nullptr;
  CBaseVideoRenderer* videoOut = nullptr;
  // Converts a picture for the renderer (telling it a new size first); false when it could not. A picture the
  // renderer could not take into its own memory is kept in lateFrame as refused; any other failure drops it.
  const auto takePicture = [&](AVFrame* picture, double time) {
    if (picture->width != shownWidth || picture->height != shownHeight) {
      shownWidth = picture->width;
      shownHeight = picture->height;
      OfferSize(videoOut, shownWidth, shownHeight, &direct);
    }
    const bool taken = converter.Convert(picture, videoOut, direct);
    if (picture != lateFrame) dropLate();
    if (taken || !direct) {
      if (picture == lateFrame) dropLate();
    } else {
      if (picture != lateFrame) av_frame_move_ref(lateFrame, picture);
      lateTime = time;
      refused = true;
    }
    return taken;
  };
  // Feeds the sound already converted to the renderer, as much as it takes; the clock follows it from its first
  // sample on.
  const auto feedSound = [&] {
    if (!audioOn || soundTaken >= sound.size()) return;
    const std::size_t taken = audioOut->Write(sound.data() + soundTaken, sound.size() - soundTaken);
    if (taken > 0 && firstSoundWritten < 0) {
      firstSoundWritten = nextSoundTime - static_cast<double>(sound.size() - soundTaken) / kAudioBytesPerSecond;
      std::lock_guard<std::mutex> hold(lock_);
      soundStart_ = firstSoundWritten;
      if (clock_ == Clock::kWaitingForSound) clock_ = Clock::kAudio;
    }
    soundTaken += taken;
    if (soundTaken == sound.size()) {
      sound.clear();
      soundTaken = 0;
    }
  };
  // Hands the converted picture (frameTime) to the renderer.
  const auto present = [&] {
    Sample sample(converter.Rows(), converter.Bytes(), static_cast<REFERENCE_TIME>(frameTime * 1e7));
    videoOut->DoRenderSample(&sample);
    haveFrame = false;
  };

  for (;;) {
    // Wait for something to do; take requests.
    bool seek = false, idle = false;
    double seekTo = 0.0, now = 0.0, end = 0.0;
    {
      std::unique_lock<std::mutex> hold(lock_);
      if (!setUp) {
        // Connections are final once the graph first leaves Stopped.
        changed_.wait(hold, [this] { return quit_ || state_ != State_Stopped; });
        if (quit_) break;
        setUp = true;
        if (source->videoIndex >= 0 && source->PinCount() > 0) {
          for (std::size_t i = 0; i < source->PinCount(); ++i) {
            PinBase* peer = source->Pin(i)->Peer();
            if (auto* v = dynamic_cast<VideoInputPin*>(peer)) videoOut = v->renderer;
            if (auto* a = dynamic_cast<AudioRenderer*>(peer ? peer->Owner() : nullptr)) audioOut = a;
            if (auto* a2 = source->Pin(i)->audioPeer) audioOut = static_cast<AudioRenderer*>(a2->Owner());
          }
        } else {
          for (std::size_t i = 0; i < source->PinCount(); ++i) {
            PinBase* peer = source->Pin(i)->audioPeer ? source->Pin(i)->audioPeer : source->Pin(i)->Peer();
            if (auto* a = dynamic_cast<AudioRenderer*>(peer ? peer->Owner() : nullptr)) audioOut = a;
          }
        }
        videoOn = videoOut != nullptr;
        audioOn = audioOut != nullptr && source->audioIndex >= 0;
        if (!video.codec && videoOn && !video.Open(format->streams[source->videoIndex])) videoOn = false;
        if (!audio.codec && audioOn) {
          audioOn = audio.Open(format->streams[source->audioIndex]) && audioOut->Open();
          AVChannelLayout stereo = AV_CHANNEL_LAYOUT_STEREO;
          if (audioOn && (swr_alloc_set_opts2(&resampler, &stereo, AV_SAMPLE_FMT_S16, kAudioRate,
                                              &audio.codec->ch_layout, audio.codec->sample_fmt,
                                              audio.codec->sample_rate, 0, nullptr) < 0 ||
                          swr_init(resampler) < 0))
            audioOn = false;
        }
        if (audioOn) audioOut->SetMixListener(&Graph::SoundMixed, this);
        // From now on the clock waits for the sound and then follows it.
        soundExpected_ = audioOn;
        clockAudio_ = audioOn ? audioOut : nullptr;
        soundFrom = base_;
        if (audioOn && clock_ == Clock::kPlatform) clock_ = Clock::kWaitingForSound;
      }
      const bool waiting = state_ != State_Running || ended_;
      if (waiting && !seekPending_ && !quit_) {
        if (soundPlaying && audioOut) {
          hold.unlock();
          audioOut->SetPlaying(false);
          hold.lock();
          soundPlaying = false;
        }
        const auto wake = [this] { return quit_ || seekPending_ || (state_ == State_Running && !ended_); };
        // A picture already due that the renderer could not take (its memory is away for a device reset) is
        // offered again every few milliseconds while the graph is paused, stopped or at its end: no later
        // picture comes to replace it.
        if (videoOn && lateTime >= 0 && lateTime <= PositionLocked() + 0.001)
          changed_.wait_for(hold, std::chrono::milliseconds(10), wake);
        else
          changed_.wait(hold, wake);
      }
      if (quit_) break;
      seek = seekPending_;
      seekTo = seekTo_;
      seekPending_ = false;
      now = PositionLocked();
      end = EndLocked();
      idle = state_ != State_Running || ended_;
    }
    if (seek) {
      const auto target = static_cast<std::int64_t>((seekTo + source->startTime) * AV_TIME_BASE);
      avformat_seek_file(format, -1, INT64_MIN, target, target, 0);
      video.Reset();
      audio.Reset();
      if (resampler) swr_init(resampler);
      haveFrame = false;
      demuxEnded = false;
      skipBefore = seekTo;
      prerolled = false;
      lastDecodedTime = -1.0;
      dropLate();
      lastPacketTime = seekTo;
      sound.clear();
      soundTaken = 0;
      nextSoundTime = firstSoundWritten = -1.0;
      soundFrom = seekTo;
      if (audioOut) audioOut->Flush();
      soundPlaying = false;
      continue;
    }
    if (idle) {
      if (videoOn && !haveFrame && lateTime >= 0 && lateTime <= now + 0.001) {
        frameTime = lateTime;
        haveFrame = takePicture(lateFrame, frameTime);
      }
      if (haveFrame && frameTime <= now + 0.001) present();
      continue;
    }
    if (audioOn && !soundPlaying) {
      audioOut->SetPlaying(true);
      soundPlaying = true;
    }

    // Hand the waiting frame over at its time.
    // The first frame after a seek past the stop time is kept for a later stop time or seek.
    if (haveFrame && (frameTime <= now || !prerolled) && frameTime <= end) {
      prerolled = true;
      present();
    }
    feedSound();
    // Decode until a frame waits and the sound waiting is taken.
    RunDecodeHook();
    bool lateOffered = false;  // once a pass
    for (;;) {
      if ((refused || video.done) && lateTime >= 0 && !haveFrame && !lateOffered) {
        lateOffered = true;
        // A refused picture, or the last frame that came late (shown all the same).
        const double time = lateTime;
        if (takePicture(lateFrame, time)) {
          haveFrame = true;
          frameTime = time;
        }
      }
      // A refused picture holds the decoder back until it is shown or late: then the decoder goes on, keeping
      // the newest late one, so that it keeps pace with the clock while the renderer's memory stays away.
      const bool held = refused && lateTime + frameInterval >= now;
      const bool wantVideo = videoOn && !haveFrame && !video.done && !held;
      const bool wantAudio = audioOn && sound.empty() && !audio.done;
      if (!wantVideo && !wantAudio) break;
      bool progress = false;
      if (wantAudio) {
        progress = audio.Feed(demuxEnded) || progress;
        int got;
        while ((got = audio.Receive(frame)) > 0) {
          progress = true;
          const double t = frame->best_effort_timestamp == AV_NOPTS_VALUE
                               ? nextSoundTime
                               : source->StreamTime(frame->best_effort_timestamp, source->audioIndex);
          ConvertSound(resampler, frame, &piece);
          av_frame_unref(frame);
          AlignSound(t, soundFrom, &nextSoundTime, &piece, &sound);
        }
        if (got < 0) progress = true;
        // Straight to the renderer while it has room: the sound is decoded ahead up to the renderer's queue in
        // one pass, not a piece a pass.
        if (soundPlaying) feedSound();
      }
      if (wantVideo) {
        progress = video.Feed(demuxEnded) || progress;
        const int got = video.Receive(frame);
        if (got > 0) {
          progress = true;
          const double t = frame->best_effort_timestamp == AV_NOPTS_VALUE
                               ? frameTime
                               : source->StreamTime(frame->best_effort_timestamp, source->videoIndex);
          // A frame whose time has passed by more than a frame's length is dropped, so that a picture that falls
          // behind catches up with the clock (and the sound) instead of showing every frame late. The first
          // frame after a start or a seek is always shown, and the newest late one is kept until the next comes:
          // when none does, the movie's last frame is shown.
          if (lastDecodedTime >= 0 && t > lastDecodedTime && t - lastDecodedTime < 1.0)
            frameInterval = t - lastDecodedTime;
          lastDecodedTime = t;
          const bool late = prerolled && t + frameInterval < now;
          dropLate();
          if (late) {
            av_frame_move_ref(lateFrame, frame);
            lateTime = t;
          } else if ((t + 0.001 >= skipBefore || skipBefore < 0) && takePicture(frame, t)) {
            haveFrame = true;
            frameTime = t;
          }
          av_frame_unref(frame);
        } else if (got < 0) {
          progress = true;
        }
      }
      if (progress) continue;
      if (demuxEnded) {
        // Everything was handed over and the end sent: what gives nothing more is at its end. (A decoder not yet
        // told the end has just asked for more, and is told it on the next round.)
        if (wantVideo && video.flushed) video.done = true;
        if (wantAudio && audio.flushed) audio.done = true;
        continue;
      }
      const int read = av_read_frame(format, packet);
      if (read < 0) {
        demuxEnded = true;
        // A read error, or the data ending well before the length the file declares: damaged or cut short.
        // A file that lost the length its container declares counts as cut short as well.
        if (read != AVERROR_EOF || source->duration <= 0 || lastPacketTime + 0.5 < source->duration) {
          std::lock_guard<std::mutex> hold(lock_);
          if (duration_ <= 0) duration_ = lastPacketTime;
          if (damageAt_ < 0) {
            damageAt_ = lastPacketTime;
            if (!source->cutShortSaid) platform::LogLine("movie: the file is damaged or cut short; playback ends there");
          }
        }
        continue;
      }
      if (packet->pts != AV_NOPTS_VALUE && packet->stream_index >= 0 &&
          packet->stream_index < static_cast<int>(format->nb_streams))
        lastPacketTime =
            std::max(lastPacketTime, source->StreamTime(packet->pts, packet->stream_index));
      if (videoOn && packet->stream_index == source->videoIndex) video.Queue(packet);
      if (audioOn && packet->stream_index == source->audioIndex) audio.Queue(packet);
      av_packet_unref(packet);
    }
    const bool drained = (!videoOn || video.done) && (!audioOn || audio.done);
    // The sound has ended once all of it is played: the clock goes on from there without it.
    if (audioOn && audio.done && sound.empty() && audioOut->Starved()) {
      std::lock_guard<std::mutex> hold(lock_);
      if (soundExpected_ && !seekPending_) {
        soundExpected_ = false;
        if (clock_ != Clock::kPlatform) RestartClockLocked(PositionLocked());
      }
    }
    // The end: everything shown (or the next frame past the stop time, kept for a later seek) and the time
    // reached.
    if ((drained && !haveFrame && (sound.empty() || !audioOn)) || (haveFrame && frameTime > end + 0.001)) {
      std::lock_guard<std::mutex> hold(lock_);
      if (!seekPending_ && PositionLocked() >= EndLocked() && !ended_) {
        ended_ = true;
        events_.push_back(EC_COMPLETE);
        changed_.notify_all();
        continue;
      }
    }
    // Sleep until the waiting frame is due, a request comes, or (while the sound plays) the mixer has played some
    // of it: the audio clock moved, and the ring has room for what waits. The platform clock is read again at
    // least every kLongestSleep, a picture the renderer refused every few milliseconds.
    soundWake_.store(soundPlaying, std::memory_order_release);
    std::uint64_t seen = 0;
    {
      std::lock_guard<std::mutex> hold(wakeLock_);
      seen = wakes_;
    }
    double wait = refused ? kRetrySleep : kLongestSleep;
    {
      std::lock_guard<std::mutex> hold(lock_);
      const double at = PositionLocked();
      if (quit_ || seekPending_ || state_ != State_Running) wait = 0.0;
      else if (haveFrame) wait = std::min(wait, frameTime - at);
      else if (at < EndLocked()) wait = std::min(wait, EndLocked() - at);
    }
    if (wait > 0) {
      std::unique_lock<std::mutex> hold(wakeLock_);
      wake_.wait_for(hold, std::chrono::microseconds(static_cast<long>(wait * 1e6)), [&] { return wakes_ != seen; });
    }
    soundWake_.store(false, std::memory_order_relaxed);
  }
  if (audioOut != nullptr && audioOn) audioOut->SetMixListener(nullptr, nullptr);
  swr_free(&resampler);
  av_frame_free(&lateFrame);
  av_frame_free(&frame);
  av_packet_free(&packet);
}


namespace {

HRESULT CreateGraph(REFIID iid, void** out) {
  auto* graph = new Graph();
  const HRESULT result = graph->QueryInterface(iid, out);
  graph->Release();
  return result;
}

HRESULT CreateAudioRenderer(REFIID iid, void** out) {
  auto* renderer = new AudioRenderer();
  const HRESULT result = renderer->QueryInterface(iid, out);
  renderer->Release();
  return result;
}

[[maybe_unused]] const bool g_registered = [] {
  platform::RegisterComClass(CLSID_FilterGraph, CreateGraph);
  platform::RegisterComClass(CLSID_DSoundRender, CreateAudioRenderer);
  return true;
}();

}  // namespace

}  // namespace platform::dshow

namespace platform::testing {
void SetMovieSourceSinglePin(bool single) { gSinglePinSource = single; }
void SetMovieDecodeHook(std::function<void()> hook) {
  std::lock_guard<std::mutex> hold(gDecodeHookLock);
  gHasDecodeHook = static_cast<bool>(hook);
  gDecodeHook = std::move(hook);
}
std::uint32_t MovieSoundQueuedBytes() {
  std::lock_guard<std::mutex> hold(platform::dshow::gAudioRenderersLock);
  std::uint64_t least = 0;
  bool first = true;
  for (auto* renderer : platform::dshow::gAudioRenderers) {
    const std::uint64_t queued = renderer->Queued();
    if (first || queued < least) least = queued;
    first = false;
  }
  return static_cast<std::uint32_t>(least);
}
}  // namespace platform::testing

// ---- the video renderer base ----
CBaseVideoRenderer::CBaseVideoRenderer(REFCLSID clsid, const char*, IUnknown* outer, HRESULT* result)
    : clsid_(clsid), pin_(new platform::dshow::VideoInputPin(this)) {
  if (result) *result = outer ? CLASS_E_NOAGGREGATION : S_OK;
}
CBaseVideoRenderer::~CBaseVideoRenderer() { delete pin_; }
HRESULT CBaseVideoRenderer::QueryInterface(REFIID iid, void** out) {
  if (!out) return E_POINTER;
  if (iid == IID_IBaseFilter || iid == IID_IUnknown) {
    AddRef();
    *out = static_cast<IBaseFilter*>(this);
    return S_OK;
  }
  *out = nullptr;
  return E_NOINTERFACE;
}
ULONG CBaseVideoRenderer::AddRef() {
  std::lock_guard<std::mutex> hold(refLock_);
  return ++references_;
}
ULONG CBaseVideoRenderer::Release() {
  ULONG left;
  {
    std::lock_guard<std::mutex> hold(refLock_);
    left = --references_;
  }
  if (left == 0) delete this;
  return left;
}
HRESULT CBaseVideoRenderer::EnumPins(IEnumPins** pins) {
  if (!pins) return E_POINTER;
  *pins = new platform::dshow::PinEnumerator({pin_});
  return S_OK;
}
HRESULT CBaseVideoRenderer::FindPin(const WCHAR* id, IPin** pin) {
  if (!pin) return E_POINTER;
  *pin = nullptr;
  if (!SameName(id, "In")) return VFW_E_NOT_FOUND;
  pin_->AddRef();
  *pin = pin_;
  return S_OK;
}
