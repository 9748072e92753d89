// The system's only contact with DirectSound: one device per application window (kept by the manager), the
// looping primary buffer that fixes the output format, the process-wide buffer-creation switches, and the
// lock-protected wrappers of secondary and primary buffers.
#pragma once

#include "base/thread/critical_section.h"
#include "platform/dsound/dsound.h"

#include <vector>

namespace VaduZiriZOV4er::Base::Sound {

class CDirectSound;

class IDSoundBuffer {
 public:
  virtual bool Create(const WAVEFORMATEX* format, DWORD bytes, bool notify) = 0;
  virtual void Release() = 0;
  virtual bool SetFormat(const WAVEFORMATEX* format) = 0;
  virtual bool GetFormat(WAVEFORMATEX* format) = 0;
  virtual bool SetVolume(LONG volume) = 0;
  virtual bool GetVolume(LONG* volume) = 0;
  virtual bool SetPan(LONG pan) = 0;
  virtual bool GetPan(LONG* pan) = 0;
  virtual bool SetFrequency(DWORD frequency) = 0;
  virtual bool GetFrequency(DWORD* frequency) = 0;
  virtual bool SetCurrentPosition(DWORD position) = 0;
  virtual bool GetCurrentPosition(DWORD* play, DWORD* write) = 0;
  // 1 played, 0 failed, -1 buffer lost.
  virtual int Play(bool loop) = 0;
  virtual bool Stop() = 0;
  virtual int Lock(DWORD offset, DWORD bytes, void** first, DWORD* firstBytes, void** second, DWORD* secondBytes) = 0;
  virtual bool Unlock(void* first, DWORD firstBytes, void* second, DWORD secondBytes) = 0;
  // 1 status read, 0 failed, -1 read and the buffer is lost.
  virtual int GetStatus(DWORD* status) = 0;
  virtual int Restore() = 0;
  virtual IDirectSoundNotify* GetNotify() = 0;
  virtual ~IDSoundBuffer() = default;
};

class CDirectSoundBuffer : public IDSoundBuffer {
 public:
  explicit CDirectSoundBuffer(CDirectSound* device) : m_pDevice(device) {}
  ~CDirectSoundBuffer() override;
  CDirectSoundBuffer(const CDirectSoundBuffer&) = delete;
  CDirectSoundBuffer& operator=(const CDirectSoundBuffer&) = delete;

  bool Create(const WAVEFORMATEX* format, DWORD bytes, bool notify) override;
  void Release() override;
  bool SetFormat(const WAVEFORMATEX* format) override;
  bool GetFormat(WAVEFORMATEX* format) override;
  bool SetVolume(LONG volume) override;
  bool GetVolume(LONG* volume) override;
  bool SetPan(LONG pan) override;
  bool GetPan(LONG* pan) override;
  bool SetFrequency(DWORD frequency) override;
  bool GetFrequency(DWORD* frequency) override;
  bool SetCurrentPosition(DWORD position) override;
  bool GetCurrentPosition(DWORD* play, DWORD* write) override;
  int Play(bool loop) override;
  bool Stop() override;
  int Lock(DWORD offset, DWORD bytes, void** first, DWORD* firstBytes, void** second, DWORD* secondBytes) override;
  bool Unlock(void* first, DWORD firstBytes, void* second, DWORD secondBytes) override;
  int GetStatus(DWORD* status) override;
  int Restore() override;
  IDirectSoundNotify* GetNotify() override { return m_pNotify; }

 protected:
  bool _IsCreated() const;
  void _ReleaseLocked();

  CDirectSound* m_pDevice;
  IDirectSoundBuffer* m_pBuffer = nullptr;
  IDirectSoundNotify* m_pNotify = nullptr;
  Thread::CCriticalSection m_Lock;
};

class CDirectSoundPrimaryBuffer : public CDirectSoundBuffer {
 public:
  using CDirectSoundBuffer::CDirectSoundBuffer;
  using CDirectSoundBuffer::Create;
  virtual bool Create(const WAVEFORMATEX* format);
};

// The four process-wide buffer-creation switches.
class CDirectSoundConfig {
 public:
  struct _InnerConfig {
    BYTE CtrlPan = 1;
    BYTE CtrlFrequency = 0;
    BYTE GlobalFocus = 1;
    BYTE UseHardware = 0;
  };
  static _InnerConfig* GetInnerConfig();
};

class CDirectSound {
 public:
  explicit CDirectSound(HWND hwnd);
  virtual ~CDirectSound();
  CDirectSound(const CDirectSound&) = delete;
  CDirectSound& operator=(const CDirectSound&) = delete;

  bool _Initialize();
  bool SetCooperativeLevel(DWORD level);
  bool _CreatePrimaryBuffer();
  void _ReleasePrimaryBuffer();
  void Release();

  HWND GetHwnd() const { return hwnd; }
  IDirectSound* GetDirectSound() const { return m_pDirectSound; }
  const DSCAPS& GetCaps() const { return caps; }
  CDirectSoundPrimaryBuffer* GetPrimaryBuffer() const { return m_pPrimaryBuffer; }
  bool IsInitialised() const { return initialised; }

 private:
  HWND hwnd;
  IDirectSound* m_pDirectSound = nullptr;
  DSCAPS caps{};
  CDirectSoundPrimaryBuffer* m_pPrimaryBuffer = nullptr;
  bool initialised = false;
  // This object's thread initialised COM (and must uninitialise it once).
  bool m_bComInitialised = false;
};

class CDirectSoundManager {
 public:
  static CDirectSoundManager* GetInstance();

  // Creates the one device of the window. False for a second device of the same window, or when DirectSound
  // cannot be created.
  bool Initialize(HWND hwnd);
  CDirectSound* Find(HWND hwnd);
  // Releases the sounds of the window's device, then the device.
  void Release(HWND hwnd);

  // What releases every wave sound of a device before the device goes (installed by the wave sounds).
  using ReleaseAllHandler = void (*)(CDirectSound* device);
  static void SetReleaseAllHandler(ReleaseAllHandler handler);

  CDirectSoundManager() = default;
  ~CDirectSoundManager();

 private:
  std::vector<CDirectSound*> m_Devices;
  Thread::CCriticalSection m_Lock;
};

}  // namespace VaduZiriZOV4er::Base::Sound
