/*
 * Reads and writes the settings of a DirectSound buffer, turning a null buffer or a failed query
 * into a plain 0 or false. Save and Apply are built on these helpers and test the same
 * configuration switches, so a setting skipped by one is skipped by the other.
 */
#include "sound/wavesound/buffer_settings.h"

#include "sound/directsound/direct_sound.h"

namespace VaduZiriZOV4er::Base::Sound {

int GetBufferVolume(IDSoundBuffer* buffer) {
  LONG volume = 0;
  // For volume, 0 means full level, so a failed query reads as full volume and not as silence.
  return buffer != nullptr && buffer->GetVolume(&volume) ? volume : 0;
}

int GetBufferPan(IDSoundBuffer* buffer) {
  LONG pan = 0;
  return buffer != nullptr && buffer->GetPan(&pan) ? pan : 0;
}

int GetBufferFrequency(IDSoundBuffer* buffer) {
  DWORD frequency = 0;
  return buffer != nullptr && buffer->GetFrequency(&frequency) ? static_cast<int>(frequency) : 0;
}

bool SetBufferVolume(IDSoundBuffer* buffer, int volume) { return buffer != nullptr && buffer->SetVolume(volume); }

bool SetBufferPan(IDSoundBuffer* buffer, int pan) { return buffer != nullptr && buffer->SetPan(pan); }

bool SetBufferFrequency(IDSoundBuffer* buffer, int samplesPerSecond) {
  // Negative rates are refused before the cast, which would turn -1 into 4294967295.
  return buffer != nullptr && samplesPerSecond >= 0 && buffer->SetFrequency(static_cast<DWORD>(samplesPerSecond));
}

void CBufferSettings::Save(IDSoundBuffer* buffer) {
  const CDirectSoundConfig::_InnerConfig* config = CDirectSoundConfig::GetInnerConfig();
  volume = GetBufferVolume(buffer);
  pan = config->CtrlPan != 0 ? GetBufferPan(buffer) : 0;
  frequency = config->CtrlFrequency != 0 ? GetBufferFrequency(buffer) : 0;
}

void CBufferSettings::Apply(IDSoundBuffer* buffer) const {
  const CDirectSoundConfig::_InnerConfig* config = CDirectSoundConfig::GetInnerConfig();
  SetBufferVolume(buffer, volume);
  if (config->CtrlPan != 0) SetBufferPan(buffer, pan);
  if (config->CtrlFrequency != 0) SetBufferFrequency(buffer, frequency);
}

}  // namespace VaduZiriZOV4er::Base::Sound
