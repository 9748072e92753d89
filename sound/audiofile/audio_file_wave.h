// The RIFF WAVE reader: PCM with one or two channels of 8 or 16 bits. The format record is read at offset
// 20 and the sample data found by scanning from offset 36 in 4-byte groups for the characters "data" (chunk
// sizes are not followed). Lengths and positions are whole milliseconds; seeks land on sample frames.
#pragma once

#include <cstdint>

#include "base/file/file.h"
#include "sound/audiofile/audio_file.h"
#include "sound/audiofile/audio_file_log.h"

namespace VaduZiriZOV4er::Base::Sound {

class CAudioFileWAVE : public IAudioFile {
 public:
  CAudioFileWAVE() = default;
  ~CAudioFileWAVE() override;
  CAudioFileWAVE(const CAudioFileWAVE&) = delete;
  CAudioFileWAVE& operator=(const CAudioFileWAVE&) = delete;

  // Refuses a file that is not RIFF WAVE or whose format record is not plain PCM (tag 1, 1-2 channels, 8 or
  // 16 bits, block alignment = channels x bits / 8, average = block x rate, rate above 0). A file without a
  // findable "data" group loads as an empty, closed reader (true, length 0). A "data" size beyond the end
  // of the file is cut to the whole sample frames the file holds.
  bool Load(const std::string& name) override;
  void Release() override;
  double GetLength() override;
  WAVEFORMATEX* GetFormat() override { return &m_Format; }
  double GetCurrentPos() override;
  // Clamped to the data; rounded down to a sample frame.
  bool SetCurrentPos(double seconds) override;
  std::uint32_t Read(void* destination, std::uint32_t count, bool loop, int* end) override;
  std::uint32_t GetFileSize() override { return m_File.GetSize(); }
  bool IsOpen() override { return m_File.IsOpen(); }
  int GetType() override { return 1; }

  std::uint32_t GetDataSize() const { return m_DataSize; }
  std::uint32_t GetDataStart() const { return m_DataStart; }

 private:
  // Finds the "data" group; false when there is none.
  bool ScanData();
  // Whole milliseconds of n bytes at the format's average rate; 0 without a format.
  std::uint64_t WholeMilliseconds(std::uint64_t bytes) const;

  File::CFile m_File;
  WAVEFORMATEX m_Format{};
  std::uint32_t m_DataSize = 0;
  std::uint32_t m_DataStart = 0;
  CAudioFileReport m_Report;
};

}  // namespace VaduZiriZOV4er::Base::Sound
