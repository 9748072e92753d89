// Movies drawn as textures. CMovieTexture builds a filter graph for one movie file with CTextureRenderer at
// its end: the graph decodes on its own thread and the renderer copies each frame into one of two textures,
// while the game thread draws the other. Sound goes to the audio renderer when the window has a working
// DirectSound device. CDirectShow and CDirectShowManager keep COM initialised for a window's thread while
// movies can play.
//
// Lock order: CTextureRenderer::m_Lock (frame index, size, textures) is taken before m_CopyLock, and both
// before a texture's own lock. The graph's thread calls SetMediaType and DoRenderSample holding none of its
// own locks (platform/dshow/dshow.h). A device reset's pass (device lock, then the restore registry's lock)
// takes m_CopyLock before a frame texture's own lock, so whoever holds m_CopyLock never waits for the device
// or the registry: the textures of a picture of another size are made (SetMediaType) under m_Lock alone, on the
// graph's thread, which is the only one that copies into them. LockSampleBuffer returns holding m_CopyLock
// (taken under m_Lock); UnlockSampleBuffer leaves it before it takes m_Lock, so m_Lock is never waited for while
// m_CopyLock is held.
// When the window's device goes and another is made (a change of window type), the device's destruction puts
// the textures aside (under its lock, then the registry's, then m_CopyLock, as a reset's pass), and the game
// thread makes them again on the new device when it next asks for the texture shown (GetCurrentTexture): under
// m_Lock, then the new device's lock, the registry's and m_CopyLock, the order SetMediaType keeps when it makes
// textures under m_Lock. Meanwhile the graph's pictures find no texture: those it converts straight into a
// texture are refused and offered again, as during a reset.
#pragma once

#include "base/thread/critical_section.h"
#include "graphics3d/texture/d3d_texture.h"
#include "platform/dshow/dshow.h"

#include <atomic>
#include <memory>
#include <vector>

namespace VaduZiriZOV4er::Base::Multimedia {

class CDirectShow {
 public:
  explicit CDirectShow(HWND hwnd);
  ~CDirectShow();
  CDirectShow(const CDirectShow&) = delete;
  CDirectShow& operator=(const CDirectShow&) = delete;
  HWND GetHwnd() const { return hwnd; }

 private:
  HWND hwnd;
};

class CDirectShowManager {
 public:
  static CDirectShowManager* GetInstance();
  // Lists a CDirectShow for the window unless it has one already; always true.
  bool Initialize(HWND hwnd);
  CDirectShow* Find(HWND hwnd);

  CDirectShowManager() = default;
  ~CDirectShowManager();

 private:
  std::vector<CDirectShow*> m_List;
  Thread::CCriticalSection m_Lock;
};

class CTextureRenderer : public CBaseVideoRenderer {
 public:
  explicit CTextureRenderer(HRESULT* result);

  HRESULT CheckMediaType(const CMediaType* type) override;
  HRESULT SetMediaType(const CMediaType* type) override;
  HRESULT DoRenderSample(IMediaSample* sample) override;
  // With X8R8G8B8 pictures (RGB32) the graph converts straight into the texture not shown (locked here until
  // UnlockSampleBuffer, m_CopyLock held); the sample that hands the picture over then only switches textures.
  BYTE* LockSampleBuffer(long* pitch, bool* unchanged) override;
  void UnlockSampleBuffer() override;

  void GetVideoSize(int* width, int* height);
  // The texture shown. On the thread that draws it (the game thread): textures put aside when the window's
  // device went are made again first on the window's new device, with the pictures they had.
  Graphics::Graphics3D::CD3DTexture* GetCurrentTexture();

 protected:
  ~CTextureRenderer() override;

 private:
  // Copies the sample's rows into texture target (m_CopyLock taken here); false when it cannot.
  bool CopyFrame(IMediaSample* sample, int target, int w, int h, int rowBytes, bool down);


 public:
  // A frame texture keeps its picture across a device reset: a paused or ended movie has no new frame to give.
  // Its storage is saved and freed only once no copy into it runs (m_CopyLock).
  class CFrameTexture : public Graphics::Graphics3D::CD3DTexture {
   public:
    explicit CFrameTexture(Thread::CCriticalSection* copyLock) : m_pCopyLock(copyLock) {}
    // Changed under the restore registry's lock only (its passes call the texture holding it); null while the
    // texture waits on the shelf, where nothing copies into it.
    void SetCopyLock(Thread::CCriticalSection* copyLock) { m_pCopyLock = copyLock; }
    void BackupResource() override;
    void RestoreResource() override;
    // The window's device goes: a renderer's texture is put aside as for a reset (the window may get another
    // device, as a change of window type does); one on the shelf goes for good.
    void ReleaseResource() override;
    // Put aside when its window's device went (read without a lock: the renderer's hint to look again under
    // the locks).
    bool AwaitsDevice() const { return m_AwaitsDevice.load(std::memory_order_acquire); }
    // Made again with its picture on the device of the calling thread's window, when it waits for one. Under
    // that device's lock and the registry's (then the copy lock is taken, as in a reset's pass).
    void RestoreOnNewDevice();
    // Whether the storage holds what the graph last wrote into it (nothing else wrote or remade it since). Under
    // the copy lock.
    bool HoldsGraphPicture() const { return m_HoldsGraphPicture; }
    void SetHoldsGraphPicture(bool holds) { m_HoldsGraphPicture = holds; }

   private:
    // Keeps the storage and the record, then releases the texture (under the copy lock).
    void _PutAside();

    Thread::CCriticalSection* m_pCopyLock;
    bool m_HoldsGraphPicture = false;
    std::atomic<bool> m_AwaitsDevice{false};  // changed under the copy lock
    std::vector<std::uint8_t> m_Saved;  // the whole storage, m_SavedPitch bytes a row
    int m_SavedPitch = 0;
  };

 private:
  using FramePair = std::unique_ptr<CFrameTexture>[2];

  // The textures of a renderer that goes are kept on a shelf for the next movie with pictures of the same size
  // on the same window: a new texture costs an allocation and a clear of all its storage (16 MB for two at
  // 720p) at every start. _TakeShelved gives them to this renderer (false when the shelf has none that fit).
  void _Shelve();
  bool _TakeShelved(int w, int h);
  // The textures put aside when the window's device went, made again on its new device (under m_Lock).
  void _RestoreOnNewDevice();

  Thread::CCriticalSection m_CopyLock;  // before the textures, which refer to it
  FramePair m_Texture;
  int frameIndex = 0;
  bool texturesCreated = false;
  int width = 0;
  int height = 0;
  int stride = 0;
  bool topDown = false;
  bool fourByteTextures = false;  // both textures were made X8R8G8B8
  bool direct = false;          // RGB32: the graph writes into the textures
  int writing = -1;             // the texture locked by LockSampleBuffer (the graph's thread alone)
  int written = -1;             // the texture holding the picture converted last, not shown yet
  BYTE* writtenBits = nullptr;  // where it was written: the sample of that picture points there
  int videoWidth = 0;
  int videoHeight = 0;
  Thread::CCriticalSection m_Lock;
  std::uint32_t m_OwnerThread;
};

class CMovieTexture {
 public:
  CMovieTexture() = default;
  virtual ~CMovieTexture();
  CMovieTexture(const CMovieTexture&) = delete;
  CMovieTexture& operator=(const CMovieTexture&) = delete;

  // Virtual so that a layer's tests can script a movie's position, length and state.
  virtual bool Load(const char* fileName);
  virtual void Release();
  virtual bool Play();
  virtual bool Pause();
  virtual bool Stop();
  virtual bool IsPlay();
  virtual bool IsPause();
  virtual bool SetCurrentPos(double seconds);
  virtual double GetCurrentPos();
  virtual double GetLength();
  // Where playback ends (the movie layer sets it to the length).
  virtual bool SetStopTime(double seconds);
  virtual bool SetVolume(int level);
  virtual bool SetPan();
  virtual Graphics::Graphics3D::CD3DTexture* GetTexture();
  virtual bool GetVideoSize(int* width, int* height);
  // Whether a graph is built (Load succeeded and nothing released it since).
  virtual bool HasGraph() const { return m_pGraph != nullptr; }

  bool atEnd = false;

 private:
  void _ReleaseInterfaces();
  bool _Fail(const char* line);

  IGraphBuilder* m_pGraph = nullptr;
  IMediaControl* m_pControl = nullptr;
  IMediaPosition* m_pPosition = nullptr;
  IMediaEvent* m_pEvent = nullptr;
  IBasicAudio* m_pAudio = nullptr;
  CTextureRenderer* m_pRenderer = nullptr;
  IBaseFilter* m_pRendererFilter = nullptr;
  IPin* m_pRendererPin = nullptr;
  IBaseFilter* m_pSource = nullptr;
  IPin* m_pSourcePin = nullptr;
  IBaseFilter* m_pAudioRenderer = nullptr;
  IPin* m_pAudioRendererPin = nullptr;
  IPin* m_pAudioSourcePin = nullptr;
};

}  // namespace VaduZiriZOV4er::Base::Multimedia
