// The whole-buffer player: a sound shorter than kStreamSeconds decoded once, at load time, into one
// DirectSound buffer. A one-shot play that reaches the end stops by itself with its position at the end.
// A lost buffer (found by Play, Replay or IsPlay) is rebuilt from the file and resumed where it was.
//
// No lock of its own: its buffer serialises the DirectSound calls and its owner (CWaveSoundDS) the calls on
// the player.
#pragma once

#include "sound/wavesound/sound.h"

#include <cstdint>
#include <memory>
#include <string>

namespace VaduZiriZOV4er::Base::Sound {

class CDirectSound;
class CDirectSoundBuffer;
class IDSoundBuffer;

class CWaveSoundDSStatic : public IWaveSoundDSBase {
 public:
  explicit CWaveSoundDSStatic(CDirectSound* device);
  ~CWaveSoundDSStatic() override;
  CWaveSoundDSStatic(const CWaveSoundDSStatic&) = delete;
  CWaveSoundDSStatic& operator=(const CWaveSoundDSStatic&) = delete;

  bool Load(const std::string& name) override;
  void Release() override;
  bool Play(bool loop, double start) override;
  bool Stop() override;
  bool Pause() override;
  bool Replay() override;
  bool SetCurrentPos(double seconds) override;
  double GetCurrentPos() override;
  bool SetVolume(int volume) override;
  int GetVolume() override;
  bool SetPan(int pan) override;
  int GetPan() override;
  bool SetFrequency(int samplesPerSecond) override;
  int GetFrequency() override;
  bool IsPlay() override;
  bool IsPause() override { return m_bPaused; }
  bool IsLoop() override { return m_bLoop; }
  double GetLength() override { return m_dLength; }
  std::string GetFileName() override { return m_FileName; }
  bool Restore() override;
  bool Create(const std::string& name, IAudioFile* file) override;

 private:
  bool _HasBuffer() const;
  // The buffer when there is one to use, else null.
  IDSoundBuffer* _Buffer() const;
  // Buffer Play with one restore and retry when the buffer is lost; true only when it plays.
  bool _PlayBuffer(bool loop);
  // The buffer's status alone: a lost buffer is not playing, and nothing is restored.
  bool _IsPlayNoRestore();
  // Whether the sound was playing when its buffer was lost: the status when it can be read and says so,
  // else what this player started and has not stopped, unless a one-shot play has reached its end.
  bool _WasPlaying();
  bool _Stop(bool mayRestore);

  CDirectSound* m_pDevice;
  std::unique_ptr<CDirectSoundBuffer> m_pBuffer;
  std::string m_FileName;
  double m_dLength = 0.0;
  std::uint32_t m_AvgBytesPerSec = 0;
  bool m_bLoop = false;
  bool m_bPaused = false;
  // A Play or Replay started the buffer and no Stop, Pause or Release came since.
  bool m_bStarted = false;
  // A Restore runs: playing tests must not start another one.
  bool m_bRestoring = false;
};

}  // namespace VaduZiriZOV4er::Base::Sound
