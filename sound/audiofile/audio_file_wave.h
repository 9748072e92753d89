// The RIFF WAVE reader: PCM with one or two channels of 8 or 16 bits. The chunks are walked by their sizes
// (an odd size is followed by a pad byte) from the RIFF header for the "fmt " and "data" chunks, wherever
// they are; a file whose chunks cannot be walked to them is read with its format record at offset 20 and its
// sample data found by scanning from offset 36 in 4-byte groups for the characters "data". Lengths and
// positions are whole milliseconds; seeks land on sample frames.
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
  // 16 bits, block alignment = channels x bits / 8, average = block x rate, rate above 0) and a file without
  // sample data (both with one logged line). A "data" size beyond the end of the file is cut to the whole
  // sample frames the file holds.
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
  struct Chunks {
    bool format = false;  // the 16 bytes of the format record were read
    bool data = false;
    std::uint32_t dataStart = 0;
    std::uint32_t dataSize = 0;
  };
  // Walks the chunks after the RIFF header, reading the format record into record.
  Chunks WalkChunks(std::uint8_t (&record)[16]);
  // Finds the "data" group by the 4-byte scan; false when there is none.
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
