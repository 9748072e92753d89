// What both wave players ask of their DirectSound buffer's settings, in the units of ISound, and what a
// rebuilt buffer gets back from the lost one.
#pragma once

#include "platform/dsound/dsound.h"

namespace VaduZiriZOV4er::Base::Sound {

class IDSoundBuffer;

// Null buffers and failed queries answer 0 or false.
int GetBufferVolume(IDSoundBuffer* buffer);
int GetBufferPan(IDSoundBuffer* buffer);
int GetBufferFrequency(IDSoundBuffer* buffer);
bool SetBufferVolume(IDSoundBuffer* buffer, int volume);
bool SetBufferPan(IDSoundBuffer* buffer, int pan);
bool SetBufferFrequency(IDSoundBuffer* buffer, int samplesPerSecond);

// Volume always; pan and frequency only when buffers are made with those controls (CDirectSoundConfig),
// else 0 and not applied.
struct CBufferSettings {
  int volume = 0;
  int pan = 0;
  int frequency = 0;

  void Save(IDSoundBuffer* buffer);
  void Apply(IDSoundBuffer* buffer) const;
};

}  // namespace VaduZiriZOV4er::Base::Sound
