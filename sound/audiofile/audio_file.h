// Audio file readers: the wave players never parse files themselves; they open an IAudioFile, ask it for the
// PCM format, the length and the position in seconds, and pull 16-bit (or 8-bit WAVE) PCM bytes out of it,
// optionally looping at the end. CAudioFile picks the reader by the name's extension: "ogg" (any case) goes
// to the Ogg Vorbis reader, every other name to the WAVE reader. Every file is opened through CFile, so
// sounds load from pak archives as from plain files.
//
// A reader has no lock: it belongs to one player, which serialises its use.
//
// A file that is missing, refused or turns out damaged gives one logged line naming the file and the reason, and
// a clean failure: at most one per Load, and one in a whole run for each file name (a track played again does
// not say it again); the readers log nothing else.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "platform/dsound/dsound.h"

namespace VaduZiriZOV4er::Base::Sound {

class IAudioFile {
 public:
  virtual bool Load(const std::string& name) = 0;
  // Closes the file and clears the format.
  virtual void Release() = 0;
  // Seconds.
  virtual double GetLength() = 0;
  virtual WAVEFORMATEX* GetFormat() = 0;
  // Seconds from the start of the sound.
  virtual double GetCurrentPos() = 0;
  virtual bool SetCurrentPos(double seconds) = 0;
  // Fills up to count bytes; with loop the sound continues from its start at the end. *end (when given) is
  // set to 1 when the data ended within this call (without loop, or with loop when a whole pass from the
  // start delivered nothing), else 0. Returns the bytes delivered.
  virtual std::uint32_t Read(void* destination, std::uint32_t count, bool loop, int* end) = 0;
  // Size of the underlying file in bytes.
  virtual std::uint32_t GetFileSize() = 0;
  virtual bool IsOpen() = 0;
  // 1 WAVE, 2 Ogg Vorbis.
  virtual int GetType() = 0;
  virtual ~IAudioFile() = default;
};

// Forwards to the reader chosen for the name; without one every answer is false, 0, 0.0 or null.
class CAudioFile : public IAudioFile {
 public:
  CAudioFile() = default;
  ~CAudioFile() override;
  CAudioFile(const CAudioFile&) = delete;
  CAudioFile& operator=(const CAudioFile&) = delete;

  bool Load(const std::string& name) override;
  void Release() override;
  double GetLength() override;
  WAVEFORMATEX* GetFormat() override;
  double GetCurrentPos() override;
  bool SetCurrentPos(double seconds) override;
  std::uint32_t Read(void* destination, std::uint32_t count, bool loop, int* end) override;
  std::uint32_t GetFileSize() override;
  bool IsOpen() override;
  int GetType() override;

  // The reader for a name: Ogg Vorbis for the extension "ogg" in any case, WAVE for anything else.
  static std::unique_ptr<IAudioFile> CreateReader(const std::string& name);

 private:
  std::unique_ptr<IAudioFile> m_pReader;
};

}  // namespace VaduZiriZOV4er::Base::Sound
