#include "sound/audiofile/audio_file_wave.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "base/util/utility.h"

namespace VaduZiriZOV4er::Base::Sound {
namespace {

constexpr std::uint32_t kFormatOffset = 20;
constexpr std::uint32_t kScanOffset = 36;

std::uint16_t U16(const std::uint8_t* p) { return static_cast<std::uint16_t>(p[0] | (p[1] << 8)); }
std::uint32_t U32(const std::uint8_t* p) { return U16(p) | (static_cast<std::uint32_t>(U16(p + 2)) << 16); }

bool IsPlainPcm(const WAVEFORMATEX& f) {
  return f.wFormatTag == WAVE_FORMAT_PCM && (f.nChannels == 1 || f.nChannels == 2) &&
         (f.wBitsPerSample == 8 || f.wBitsPerSample == 16) && f.nSamplesPerSec > 0 &&
         f.nBlockAlign == f.nChannels * f.wBitsPerSample / 8 &&
         static_cast<std::uint64_t>(f.nAvgBytesPerSec) == static_cast<std::uint64_t>(f.nBlockAlign) * f.nSamplesPerSec;
}

}  // namespace

CAudioFileWAVE::~CAudioFileWAVE() { CAudioFileWAVE::Release(); }

bool CAudioFileWAVE::Load(const std::string& name) {
  Release();
  m_Report.Begin(name);
  if (m_File.Load(name) != 1) {
    m_Report.Report("CAudioFileWAVE::Load()", "ファイルがないか開けません。");
    return false;
  }
  std::uint8_t riff[12] = {};
  const std::uint32_t riffRead = m_File.Read(riff, 1, sizeof(riff));
  if (riffRead < 4 || std::memcmp(riff, "RIFF", 4) != 0 ||
      (riffRead == sizeof(riff) && std::memcmp(riff + 8, "WAVE", 4) != 0)) {
    m_Report.Report("CAudioFileWAVE::Load()", "RIFF WAVEファイルではありません。");
    Release();
    return false;
  }
  // The chunks are walked by their sizes; a file whose chunks cannot be walked is read as before, with the
  // format record at offset 20 and the data found by a scan from offset 36.
  std::uint8_t record[16] = {};
  const Chunks chunks = riffRead == sizeof(riff) ? WalkChunks(record) : Chunks{};
  if (!chunks.format && (riffRead < sizeof(riff) || !m_File.Seek(kFormatOffset, 0) ||
                         m_File.Read(record, 1, sizeof(record)) != sizeof(record))) {
    m_Report.Report("CAudioFileWAVE::Load()", "ヘッダが途中で切れています。");
    Release();
    return false;
  }
  m_Format.wFormatTag = U16(record);
  m_Format.nChannels = U16(record + 2);
  m_Format.nSamplesPerSec = U32(record + 4);
  m_Format.nAvgBytesPerSec = U32(record + 8);
  m_Format.nBlockAlign = U16(record + 12);
  m_Format.wBitsPerSample = U16(record + 14);
  m_Format.cbSize = 18;
  if (!IsPlainPcm(m_Format)) {
    // Anything but plain PCM would leave the players dividing by zero or sizing buffers from nonsense.
    m_Report.Report(
        "CAudioFileWAVE::Load()", "対応していない形式です。",
        FormatString(" [tag:%u][ch:%u][rate:%u][avg:%u][block:%u][bits:%u]", m_Format.wFormatTag, m_Format.nChannels,
                     m_Format.nSamplesPerSec, m_Format.nAvgBytesPerSec, m_Format.nBlockAlign, m_Format.wBitsPerSample));
    Release();
    return false;
  }
  if (chunks.data) {
    m_DataStart = chunks.dataStart;
    m_DataSize = chunks.dataSize;
  } else if (!ScanData()) {
    m_Report.Report("CAudioFileWAVE::Load()", "dataチャンクが見つかりません。");
    Release();
    return false;
  }
  // Only the whole sample frames the file really holds are data.
  const std::uint32_t held = m_File.GetSize() - m_DataStart;
  if (m_DataSize > held) {
    m_Report.Report("CAudioFileWAVE::Load()", "dataチャンクのサイズがファイルの終わりを越えています。",
                    FormatString(" [size:%u][left:%u]", m_DataSize, held));
    m_DataSize = held;
  }
  m_DataSize -= m_DataSize % m_Format.nBlockAlign;
  return true;
}

CAudioFileWAVE::Chunks CAudioFileWAVE::WalkChunks(std::uint8_t (&record)[16]) {
  Chunks found;
  const std::uint64_t size = m_File.GetSize();
  std::uint64_t offset = 12;
  while (offset + 8 <= size && !(found.format && found.data)) {
    std::uint8_t header[8];
    if (!m_File.Seek(static_cast<std::int32_t>(offset), 0) || m_File.Read(header, 1, 8) != 8) break;
    const std::uint32_t length = U32(header + 4);
    if (std::memcmp(header, "fmt ", 4) == 0 && !found.format) {
      if (length < sizeof(record) || m_File.Read(record, 1, sizeof(record)) != sizeof(record)) break;
      found.format = true;
    } else if (std::memcmp(header, "data", 4) == 0 && !found.data) {
      found.data = true;
      found.dataStart = static_cast<std::uint32_t>(offset + 8);
      found.dataSize = length;
      if (found.format) break;  // a size beyond the end of the file is cut by the caller
    }
    // An odd-sized chunk is followed by a pad byte.
    offset += 8 + std::uint64_t{length} + (length & 1u);
  }
  return found;
}

bool CAudioFileWAVE::ScanData() {
  const std::uint32_t size = m_File.GetSize();
  if (size < kScanOffset || !m_File.Seek(kScanOffset, 0)) return false;
  // The groups are read in blocks; the rule stays that of a 4-byte walk from offset 36: a "data" group is
  // taken when at least 5 bytes follow it, and the walk ends at the group that leaves exactly 4 bytes or at
  // the first group the file cannot fill.
  std::uint8_t block[4096];
  std::uint32_t offset = kScanOffset;
  while (size - offset >= 4) {
    const std::uint32_t want = std::min<std::uint32_t>(sizeof(block), (size - offset) & ~3u);
    const std::uint32_t got = m_File.Read(block, 1, want) & ~3u;
    for (std::uint32_t i = 0; i < got; i += 4, offset += 4) {
      const std::uint32_t after = size - offset - 4;
      if (std::memcmp(block + i, "data", 4) == 0 && after > 4) {
        std::uint8_t bytes[4];
        if (!m_File.Seek(static_cast<std::int32_t>(offset + 4), 0) || m_File.Read(bytes, 1, 4) != 4) return false;
        m_DataSize = U32(bytes);
        m_DataStart = offset + 8;
        return true;
      }
      if (after == 4 || (std::memcmp(block + i, "data", 4) == 0)) return false;
    }
    if (got < want) return false;
  }
  return false;
}

void CAudioFileWAVE::Release() {
  m_DataSize = 0;
  m_DataStart = 0;
  m_Format = WAVEFORMATEX{};
  m_File.Close();
}

std::uint64_t CAudioFileWAVE::WholeMilliseconds(std::uint64_t bytes) const {
  if (m_Format.nAvgBytesPerSec == 0) return 0;
  return bytes * 1000 / m_Format.nAvgBytesPerSec;
}

double CAudioFileWAVE::GetLength() { return static_cast<double>(WholeMilliseconds(m_DataSize)) / 1000.0; }

double CAudioFileWAVE::GetCurrentPos() {
  if (!m_File.IsOpen()) return 0.0;
  const std::uint32_t pos = m_File.Tell();
  return pos > m_DataStart ? static_cast<double>(WholeMilliseconds(pos - m_DataStart)) / 1000.0 : 0.0;
}

bool CAudioFileWAVE::SetCurrentPos(double seconds) {
  if (!m_File.IsOpen() || m_Format.nSamplesPerSec == 0) return false;
  // Whole milliseconds of the target, clamped to the data, rounded down to a sample frame.
  const double ms = std::floor(seconds * 1000.0);
  std::uint64_t offset = 0;
  if (ms > 0.0) {
    offset = ms >= 1e12 ? m_DataSize
                        : static_cast<std::uint64_t>(m_Format.nAvgBytesPerSec) * static_cast<std::uint64_t>(ms) / 1000;
  }
  offset = std::min<std::uint64_t>(offset, m_DataSize);
  offset -= offset % m_Format.nBlockAlign;
  return m_File.Seek(static_cast<std::int32_t>(m_DataStart + offset), 0);
}

std::uint32_t CAudioFileWAVE::Read(void* destination, std::uint32_t count, bool loop, int* end) {
  if (end != nullptr) *end = 0;
  if (destination == nullptr || count == 0) return 0;
  std::uint8_t* out = static_cast<std::uint8_t*>(destination);
  const std::uint64_t dataEnd = static_cast<std::uint64_t>(m_DataStart) + m_DataSize;
  std::uint32_t got = 0;
  // A pass that started at the data start and delivered nothing means there is nothing to loop.
  bool passFromStart = false;
  bool passDelivered = false;
  while (m_File.IsOpen()) {
    const std::uint32_t pos = m_File.Tell();
    const std::uint32_t left = pos < dataEnd ? static_cast<std::uint32_t>(dataEnd - pos) : 0;
    const std::uint32_t want = std::min(count - got, left);
    const std::uint32_t read = want > 0 ? m_File.Read(out + got, 1, want) : 0;
    got += read;
    passDelivered = passDelivered || read > 0;
    if (got == count) return count;
    if (read < want) {
      m_Report.Report("CAudioFileWAVE::Read()", "ファイルを読み込めないため終了しました。");
      m_File.Seek(static_cast<std::int32_t>(m_DataStart), 0);
      break;
    }
    // The end of the data: back to its start.
    if (!m_File.Seek(static_cast<std::int32_t>(m_DataStart), 0) || !loop) break;
    if (passFromStart && !passDelivered) {
      m_Report.Report("CAudioFileWAVE::Read()", "ループ再生する音声データがありません。");
      break;
    }
    passFromStart = true;
    passDelivered = false;
  }
  if (end != nullptr) *end = 1;
  return got;
}

}  // namespace VaduZiriZOV4er::Base::Sound
