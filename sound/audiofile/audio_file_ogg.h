// The Ogg Vorbis reader: decodes through vorbisfile, which reads the file through four callbacks over the
// reader's own CFile. Decodes to 16-bit signed little-endian PCM.
#pragma once

#include <array>
#include <cstdint>
#include <memory>

#include "base/file/file.h"
#include "sound/audiofile/audio_file.h"
#include "sound/audiofile/audio_file_log.h"

struct OggVorbis_File;

namespace VaduZiriZOV4er::Base::Sound {

class CAudioFileOGG : public IAudioFile {
 public:
  CAudioFileOGG();
  ~CAudioFileOGG() override;
  CAudioFileOGG(const CAudioFileOGG&) = delete;
  CAudioFileOGG& operator=(const CAudioFileOGG&) = delete;

  // Refuses a file that vorbisfile cannot open or that cannot seek.
  bool Load(const std::string& name) override;
  void Release() override;
  double GetLength() override;
  WAVEFORMATEX* GetFormat() override { return &m_Format; }
  double GetCurrentPos() override;
  bool SetCurrentPos(double seconds) override;
  // A hole in the stream (damaged or missing pages) is skipped; any other decoding error ends the data.
  // A count that is not whole sample frames keeps the rest of the split frame for the next call.
  std::uint32_t Read(void* destination, std::uint32_t count, bool loop, int* end) override;
  std::uint32_t GetFileSize() override;
  bool IsOpen() override { return m_pFile != nullptr; }
  int GetType() override { return 2; }

 private:
  // The vorbisfile callbacks; the data source is the reader.
  static std::size_t ReadCallback(void* buffer, std::size_t size, std::size_t count, void* source);
  static int SeekCallback(void* source, std::int64_t offset, int origin);
  static int CloseCallback(void* source);
  static long TellCallback(void* source);

  // Decodes one sample frame into the carry and hands out the first rest bytes of it.
  long ReadSplitFrame(char* out, std::uint32_t rest);

  File::CFile* m_pFile = nullptr;
  bool m_bDecoding = false;  // vorbisfile holds the file (ov_clear must run)
  std::unique_ptr<OggVorbis_File> m_pVorbis;
  WAVEFORMATEX m_Format{};
  // The undelivered bytes of a sample frame split by the previous request (a frame is at most 255 x 2 bytes).
  std::array<char, 512> m_Carry{};
  std::uint32_t m_CarryStart = 0;
  std::uint32_t m_CarryEnd = 0;
  CAudioFileReport m_Report;
};

}  // namespace VaduZiriZOV4er::Base::Sound
