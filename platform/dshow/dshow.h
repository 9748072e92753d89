// DirectShow as far as the system uses it, over FFmpeg: a filter graph (CoCreateInstance of CLSID_FilterGraph)
// with its builder, control, position, event and audio interfaces; a source filter that opens any file the
// installed FFmpeg libraries demultiplex and decode (by content, whatever its extension); the audio renderer
// (CLSID_DSoundRender) playing through the DirectSound mixer; and the base class of a video renderer that
// receives every frame as bottom-up 24-bit BGR rows of (width x 3 + 3) & ~3 bytes.
//
// The graph decodes on a thread of its own and hands each frame to DoRenderSample at its presentation time: while
// the movie's sound plays, against the sound played (the audio clock: the mixer's play position, smoothed by the
// platform clock between the mixer's steps), which the picture waits for (at most a second) after a start or a
// seek; after the sound ends, without sound or when the sound output takes nothing for half a second, against the
// platform clock (timeGetTime, which tests can replace). The sound is written in time-stamp order, with gaps filled by silence and overlaps cut, so that the
// sound played tells the stream time. At the end of the movie (or at the stop time) the graph stays Running and
// the position stays there; Stop keeps the position and Run resumes from it; seeks work in any state. A damaged
// or truncated file plays up to the damage, which is logged once. The last Release of the graph stops and joins
// its thread.
//
// Lock order (a thread holding one of these takes only locks further down the list):
//   1. Graph::lock_         the graph's filters, state, clock and requests. Never held while a frame is handed
//                           to a renderer or while sound is written to the mixer; held while a connection sets
//                           the video renderer's media type and while the audio clock is read.
//   2. the video renderer's own locks (taken by its SetMediaType and DoRenderSample);
//      the audio renderer's lock (its buffer, cursors and clock), then the DirectSound layer's locks.
#pragma once

#include "platform/win32/com.h"
#include "platform/win32/gdi.h"
#include "platform/win32/types.h"

#include <cstdint>
#include <mutex>

using WCHAR = char16_t;
using REFERENCE_TIME = std::int64_t;  // 100-nanosecond units
using REFTIME = double;               // seconds
using OAFilterState = long;

// ---- results ----
constexpr HRESULT VFW_S_STATE_INTERMEDIATE = 0x00040237;
constexpr HRESULT VFW_E_NOT_FOUND = static_cast<HRESULT>(0x80040216u);
constexpr HRESULT VFW_E_CANNOT_CONNECT = static_cast<HRESULT>(0x80040217u);
constexpr HRESULT VFW_E_CANNOT_RENDER = static_cast<HRESULT>(0x80040218u);
constexpr HRESULT VFW_E_ALREADY_CONNECTED = static_cast<HRESULT>(0x80040204u);
constexpr HRESULT VFW_E_UNKNOWN_FILE_TYPE = static_cast<HRESULT>(0x80040240u);
constexpr HRESULT VFW_E_NOT_CONNECTED = static_cast<HRESULT>(0x80040209u);
constexpr HRESULT VFW_E_NO_AUDIO_HARDWARE = static_cast<HRESULT>(0x80040256u);
constexpr HRESULT HRESULT_FILE_NOT_FOUND = static_cast<HRESULT>(0x80070002u);

enum FILTER_STATE : long { State_Stopped = 0, State_Paused = 1, State_Running = 2 };
enum PIN_DIRECTION { PINDIR_INPUT = 0, PINDIR_OUTPUT = 1 };

// ---- class, interface, media type and format ids (the platform's values) ----
extern const CLSID CLSID_FilterGraph;
extern const CLSID CLSID_DSoundRender;
extern const IID IID_IUnknown;
extern const IID IID_IGraphBuilder;
extern const IID IID_IFilterGraph;
extern const IID IID_IMediaControl;
extern const IID IID_IMediaPosition;
extern const IID IID_IMediaEvent;
extern const IID IID_IBasicAudio;
extern const IID IID_IBaseFilter;
extern const IID IID_IPin;
extern const GUID MEDIATYPE_Video;
extern const GUID MEDIATYPE_Audio;
extern const GUID MEDIASUBTYPE_RGB24;
extern const GUID MEDIASUBTYPE_RGB32;
extern const GUID MEDIASUBTYPE_PCM;
extern const GUID FORMAT_VideoInfo;
extern const GUID FORMAT_WaveFormatEx;
extern const GUID GUID_NULL;

struct AM_MEDIA_TYPE {
  GUID majortype;
  GUID subtype;
  BOOL bFixedSizeSamples;
  BOOL bTemporalCompression;
  ULONG lSampleSize;
  GUID formattype;
  void* pUnk;
  ULONG cbFormat;
  BYTE* pbFormat;
};

struct VIDEOINFOHEADER {
  RECT rcSource;
  RECT rcTarget;
  DWORD dwBitRate;
  DWORD dwBitErrorRate;
  REFERENCE_TIME AvgTimePerFrame;
  BITMAPINFOHEADER bmiHeader;
};

// ---- interfaces ----
class IUnknown {
 public:
  virtual HRESULT QueryInterface(REFIID iid, void** out) = 0;
  virtual ULONG AddRef() = 0;
  virtual ULONG Release() = 0;

 protected:
  virtual ~IUnknown() = default;
};

class IPin : public IUnknown {
 public:
  // The pin this one is connected to (a new reference), or VFW_E_NOT_CONNECTED.
  virtual HRESULT ConnectedTo(IPin** pin) = 0;
  virtual HRESULT QueryDirection(PIN_DIRECTION* direction) = 0;
  // The pin's name, UTF-16 with a terminating zero, at most 128 characters.
  virtual HRESULT QueryId(WCHAR* name, int capacity) = 0;
};

class IEnumPins : public IUnknown {
 public:
  virtual HRESULT Next(ULONG count, IPin** pins, ULONG* fetched) = 0;
  virtual HRESULT Skip(ULONG count) = 0;
  virtual HRESULT Reset() = 0;
};

class IBaseFilter : public IUnknown {
 public:
  virtual HRESULT EnumPins(IEnumPins** pins) = 0;
  virtual HRESULT FindPin(const WCHAR* id, IPin** pin) = 0;
};

class IGraphBuilder : public IUnknown {
 public:
  virtual HRESULT AddFilter(IBaseFilter* filter, const WCHAR* name) = 0;
  virtual HRESULT RemoveFilter(IBaseFilter* filter) = 0;
  virtual HRESULT AddSourceFilter(const WCHAR* fileName, const WCHAR* filterName, IBaseFilter** filter) = 0;
  // Connects an output pin to an input pin, directly when their media types agree.
  virtual HRESULT Connect(IPin* out, IPin* in) = 0;
  // Connects an output pin to the renderers already in the graph.
  virtual HRESULT Render(IPin* out) = 0;
};

class IMediaControl : public IUnknown {
 public:
  virtual HRESULT Run() = 0;
  virtual HRESULT Pause() = 0;
  virtual HRESULT Stop() = 0;
  virtual HRESULT GetState(long timeoutMs, OAFilterState* state) = 0;
};

class IMediaPosition : public IUnknown {
 public:
  virtual HRESULT get_Duration(REFTIME* length) = 0;
  virtual HRESULT put_CurrentPosition(REFTIME time) = 0;
  virtual HRESULT get_CurrentPosition(REFTIME* time) = 0;
  virtual HRESULT get_StopTime(REFTIME* time) = 0;
  virtual HRESULT put_StopTime(REFTIME time) = 0;
};

constexpr long EC_COMPLETE = 0x01;
constexpr long EC_ERRORABORT = 0x03;

class IMediaEvent : public IUnknown {
 public:
  // The next event, or E_ABORT when none arrives within the time-out.
  virtual HRESULT GetEvent(long* code, long* param1, long* param2, long timeoutMs) = 0;
  virtual HRESULT FreeEventParams(long code, long param1, long param2) = 0;
};
constexpr HRESULT E_ABORT = static_cast<HRESULT>(0x80004004u);

class IBasicAudio : public IUnknown {
 public:
  // Hundredths of a decibel, -10000..0.
  virtual HRESULT put_Volume(long volume) = 0;
  virtual HRESULT get_Volume(long* volume) = 0;
  // -10000 (left only) .. 10000 (right only).
  virtual HRESULT put_Balance(long balance) = 0;
  virtual HRESULT get_Balance(long* balance) = 0;
};

class IMediaSample : public IUnknown {
 public:
  virtual HRESULT GetPointer(BYTE** buffer) = 0;
  virtual long GetSize() = 0;
  virtual long GetActualDataLength() = 0;
  virtual HRESULT GetTime(REFERENCE_TIME* start, REFERENCE_TIME* end) = 0;
};

// A media type with the accessors the renderers use.
class CMediaType : public AM_MEDIA_TYPE {
 public:
  CMediaType();
  CMediaType(const CMediaType& other);
  CMediaType& operator=(const CMediaType& other);
  ~CMediaType();
  const GUID* Type() const { return &majortype; }
  const GUID* Subtype() const { return &subtype; }
  const GUID* FormatType() const { return &formattype; }
  BYTE* Format() const { return pbFormat; }
  ULONG FormatLength() const { return cbFormat; }
  // Replaces the format block with a copy of bytes.
  bool SetFormat(const BYTE* bytes, ULONG length);
};

namespace platform::dshow {
class VideoInputPin;
class Graph;
}

// The base of a video renderer: a filter with one input pin "In" that accepts the media types CheckMediaType
// accepts; the graph calls SetMediaType before the first frame and again whenever the picture's size changes,
// then DoRenderSample once per frame at its presentation time, always on the graph's thread.
class CBaseVideoRenderer : public IBaseFilter {
 public:
  // outer must be null (no aggregation); *result reports the construction.
  CBaseVideoRenderer(REFCLSID clsid, const char* name, IUnknown* outer, HRESULT* result);

  HRESULT QueryInterface(REFIID iid, void** out) override;
  ULONG AddRef() override;
  ULONG Release() override;
  HRESULT EnumPins(IEnumPins** pins) override;
  HRESULT FindPin(const WCHAR* id, IPin** pin) override;

  virtual HRESULT CheckMediaType(const CMediaType* type) = 0;
  virtual HRESULT SetMediaType(const CMediaType* type) = 0;
  virtual HRESULT DoRenderSample(IMediaSample* sample) = 0;
  // A renderer that takes the graph's pictures straight into memory of its own: LockSampleBuffer gives where
  // the next picture's rows go (in the media type's format, top-down, *pitch bytes apart, the picture's height)
  // and UnlockSampleBuffer ends that write; the sample that hands the picture over then points at that memory.
  // *unchanged tells whether that memory still holds, byte for byte, what the graph wrote into it when it last
  // had it (the graph then writes only the rows of the new picture that differ from the one it wrote there).
  // Null (the default): the graph converts into a buffer of its own and the renderer copies from the sample.
  virtual BYTE* LockSampleBuffer(long* pitch, bool* unchanged) {
    (void)pitch;
    (void)unchanged;
    return nullptr;
  }
  virtual void UnlockSampleBuffer() {}

 protected:
  ~CBaseVideoRenderer() override;

 private:
  friend class platform::dshow::VideoInputPin;
  friend class platform::dshow::Graph;
  std::mutex refLock_;
  ULONG references_ = 1;
  CLSID clsid_;
  platform::dshow::VideoInputPin* pin_;
};

// Converts CP932 text (length -1: up to its zero) to UTF-16 with a terminating zero; returns the characters
// written including the zero, or 0 when it does not fit. codePage is CP_ACP (the system's code page).
constexpr UINT CP_ACP = 0;
int MultiByteToWideChar(UINT codePage, DWORD flags, const char* text, int length, WCHAR* out, int capacity);
