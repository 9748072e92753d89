// The sound interface that every sound object of the system implements, and its wave-sound extensions.
//
// Units: volume in hundredths of a decibel from -10000 (silent) to 0 (full); pan from -10000 (left only) to
// 10000 (right only), 0 centre; positions and lengths in seconds. Failures are results (false, 0, 0.0 or the
// empty string); nothing throws.
#pragma once

#include <string>

namespace VaduZiriZOV4er::Base::Sound {

class IAudioFile;

class ISound {
 public:
  virtual bool Load(const std::string& name) = 0;
  virtual void Release() = 0;
  virtual bool Play(bool loop, double start) = 0;
  virtual bool Stop() = 0;
  virtual bool Pause() = 0;
  // Resumes after Pause.
  virtual bool Replay() = 0;
  virtual bool SetCurrentPos(double seconds) = 0;
  virtual double GetCurrentPos() = 0;
  virtual bool SetVolume(int volume) = 0;
  virtual int GetVolume() = 0;
  virtual bool SetPan(int pan) = 0;
  virtual int GetPan() = 0;
  virtual bool SetFrequency(int samplesPerSecond) = 0;
  virtual int GetFrequency() = 0;
  virtual bool IsPlay() = 0;
  virtual bool IsPause() = 0;
  virtual bool IsLoop() = 0;
  virtual double GetLength() = 0;
  // Empty when nothing is loaded.
  virtual std::string GetFileName() = 0;
  virtual ~ISound() = default;
};

class IWaveSound : public ISound {
 public:
  // Rebuilds a lost DirectSound buffer and resumes.
  virtual bool Restore() = 0;
};

class IWaveSoundDSBase : public IWaveSound {
 public:
  // Builds the player from the file: name and an opened reader of that name.
  virtual bool Create(const std::string& name, IAudioFile* file) = 0;
};

}  // namespace VaduZiriZOV4er::Base::Sound
