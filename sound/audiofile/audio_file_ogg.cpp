/*
 * Turns an Ogg Vorbis file into 16-bit PCM by letting vorbisfile pull bytes through callbacks,
 * which get the reader as their data source and find its CFile there. Load opens the file, then
 * the decoder, and refuses streams that cannot seek or have more than two channels. Release goes
 * the other way round, since ov_clear still calls back into the file. Read decodes straight into
 * the caller's memory; only a request ending inside a sample frame goes through the carry, which
 * SetCurrentPos and Release empty.
 */
#include "sound/audiofile/audio_file_ogg.h"

#include "base/util/utility.h"

#define OV_EXCLUDE_STATIC_CALLBACKS
#include <vorbis/vorbisfile.h>

#include <algorithm>
#include <climits>
#include <cstring>

namespace VaduZiriZOV4er::Base::Sound {
namespace {

const char* OpenFailure(int code) {
  switch (code) {
    case OV_EREAD:
      return "ファイルを読み込めませんでした。";
    case OV_ENOTVORBIS:
      return "Ogg Vorbisファイルではありません。";
    case OV_EVERSION:
      return "対応していないVorbisのバージョンです。";
    case OV_EBADHEADER:
      return "Vorbisのヘッダが壊れています。";
    default:
      return "Ogg Vorbisファイルを開けませんでした。";
  }
}

std::string CodeDetails(long code) { return FormatString(" [vorbisfile:%ld]", code); }

}  // namespace

CAudioFileOGG::CAudioFileOGG() : m_pVorbis(std::make_unique<OggVorbis_File>()) {}

CAudioFileOGG::~CAudioFileOGG() { CAudioFileOGG::Release(); }

std::size_t CAudioFileOGG::ReadCallback(void* buffer, std::size_t size, std::size_t count, void* source) {
  File::CFile* file = static_cast<CAudioFileOGG*>(source)->m_pFile;
  // A size of 0 must stop here, because the cap below divides by it.
  if (file == nullptr || size == 0 || size > UINT32_MAX) return 0;
  // The item count is capped so that size times count fits in 32 bits: with size 4, at most
  // 1073741823 items are asked for.
  return file->Read(buffer, static_cast<std::uint32_t>(size),
                    static_cast<std::uint32_t>(std::min<std::size_t>(count, UINT32_MAX / size)));
}

int CAudioFileOGG::SeekCallback(void* source, std::int64_t offset, int origin) {
  File::CFile* file = static_cast<CAudioFileOGG*>(source)->m_pFile;
  // The file layer seeks by 32-bit offsets; a farther offset cannot be reached and is refused rather than
  // cut to a wrong place.
  if (file == nullptr || offset < INT32_MIN || offset > INT32_MAX) return -1;
  // vorbisfile expects the convention of fseek, 0 for success and -1 for failure, while the file
  // layer answers true or false.
  return file->Seek(static_cast<std::int32_t>(offset), origin) ? 0 : -1;
}

int CAudioFileOGG::CloseCallback(void* source) {
  File::CFile* file = static_cast<CAudioFileOGG*>(source)->m_pFile;
  // The file is closed but not deleted: Release still uses the object after ov_clear and frees it
  // itself.
  if (file != nullptr) file->Close();
  return 0;
}

long CAudioFileOGG::TellCallback(void* source) {
  File::CFile* file = static_cast<CAudioFileOGG*>(source)->m_pFile;
  return file != nullptr ? static_cast<long>(file->Tell()) : -1;
}

bool CAudioFileOGG::Load(const std::string& name) {
  Release();
  m_Report.Begin(name);
  m_pFile = new File::CFile();
  if (m_pFile->Load(name) != 1) {
    // Named here, whoever asked for it (a damaged pak it lies in has a line of its own from the file layer).
    m_Report.Report("CAudioFileOGG::Load()", "ファイルがないか開けません。");
    Release();
    return false;
  }
  const ov_callbacks callbacks = {&ReadCallback, &SeekCallback, &CloseCallback, &TellCallback};
  // The null pointer and 0 say that no bytes were read ahead, so vorbisfile starts at the file's
  // current position.
  const int opened = ov_open_callbacks(this, m_pVorbis.get(), nullptr, 0, callbacks);
  if (opened != 0) {
    // A failed open leaves nothing to clear in vorbisfile; the file is ours to close.
    m_Report.Report("CAudioFileOGG::Load()", OpenFailure(opened), CodeDetails(opened));
    Release();
    return false;
  }
  // Set only once the open has succeeded, so the Release calls above skip ov_clear and those below
  // run it.
  m_bDecoding = true;
  const vorbis_info* info = ov_info(m_pVorbis.get(), -1);
  if (ov_seekable(m_pVorbis.get()) == 0 || info == nullptr) {
    m_Report.Report("CAudioFileOGG::Load()", "シークできないストリームです。");
    Release();
    return false;
  }
  if (info->channels < 1 || info->channels > 2) {
    // The mixer plays one or two channels; more would be heard as noise at the wrong speed.
    m_Report.Report("CAudioFileOGG::Load()", "対応していないチャンネル数です。", FormatString(" [ch:%d]", info->channels));
    Release();
    return false;
  }
  m_Format.wFormatTag = WAVE_FORMAT_PCM;
  m_Format.nChannels = static_cast<WORD>(info->channels);
  m_Format.nSamplesPerSec = static_cast<DWORD>(info->rate);
  m_Format.wBitsPerSample = 16;
  // Two bytes per sample: stereo at 44100 Hz gives a block of 4 and 4 * 44100 = 176400 bytes a
  // second.
  m_Format.nBlockAlign = static_cast<WORD>(m_Format.nChannels * 2);
  m_Format.nAvgBytesPerSec = m_Format.nBlockAlign * m_Format.nSamplesPerSec;
  m_Format.cbSize = 0;
  ov_time_seek(m_pVorbis.get(), 0.0);
  return true;
}

// Both teardown steps check their own state, so this also serves a half-finished Load, a repeated
// call and the destructor.
void CAudioFileOGG::Release() {
  if (m_bDecoding) {
    ov_clear(m_pVorbis.get());  // closes the file through the close callback
    m_bDecoding = false;
  }
  if (m_pFile != nullptr) {
    m_pFile->Close();
    delete m_pFile;
    m_pFile = nullptr;
  }
  m_Format = WAVEFORMATEX{};
  m_CarryStart = m_CarryEnd = 0;
}

double CAudioFileOGG::GetLength() {
  if (!m_bDecoding) return 0.0;
  // vorbisfile reports an error as a negative number, which becomes 0.0 here.
  return std::max(ov_time_total(m_pVorbis.get(), -1), 0.0);
}

double CAudioFileOGG::GetCurrentPos() {
  if (!m_bDecoding) return 0.0;
  return std::max(ov_time_tell(m_pVorbis.get()), 0.0);
}

bool CAudioFileOGG::SetCurrentPos(double seconds) {
  if (!m_bDecoding) return false;
  // Carried bytes belong to the old position and would otherwise be heard before the sound at the
  // new one.
  m_CarryStart = m_CarryEnd = 0;
  return ov_time_seek(m_pVorbis.get(), seconds) == 0;
}

std::uint32_t CAudioFileOGG::GetFileSize() { return m_pFile != nullptr ? m_pFile->GetSize() : 0; }

// Serves a request smaller than one frame, which ov_read cannot deliver. With 4-byte frames and
// rest 1, a whole frame is decoded into m_Carry, 1 byte is copied out, and m_CarryStart 1 and
// m_CarryEnd 4 leave 3 bytes for the next Read. An end or error code is passed on with both
// indexes unchanged.
long CAudioFileOGG::ReadSplitFrame(char* out, std::uint32_t rest) {
  const long r = ov_read(m_pVorbis.get(), m_Carry.data(), m_Format.nBlockAlign, 0, 2, 1, nullptr);
  if (r <= 0) return r;
  const auto frame = static_cast<std::uint32_t>(r);
  std::memcpy(out, m_Carry.data(), rest);
  m_CarryStart = rest;
  m_CarryEnd = frame;
  return static_cast<long>(rest);
}

std::uint32_t CAudioFileOGG::Read(void* destination, std::uint32_t count, bool loop, int* end) {
  if (end != nullptr) *end = 0;
  if (!m_bDecoding || destination == nullptr || count == 0) return 0;
  char* out = static_cast<char*>(destination);
  // Bytes left from a split frame go out first. With 4-byte frames, 3 carried bytes and a count of
  // 10, 7 remain to decode: 4 directly and 3 through a new split frame.
  std::uint32_t got = std::min(count, m_CarryEnd - m_CarryStart);
  std::memcpy(out, m_Carry.data() + m_CarryStart, got);
  m_CarryStart += got;

  const std::uint32_t frame = m_Format.nBlockAlign;
  // A pass that started at the beginning of the stream and delivered nothing means there is nothing to loop.
  bool passFromStart = false;
  bool passDelivered = false;
  // ov_read may return less than asked for, so decoding repeats until the request is full or the
  // data ends.
  while (got < count) {
    const std::uint32_t rest = count - got;
    const long r = rest >= frame ? ov_read(m_pVorbis.get(), out + got,
                                           static_cast<int>(std::min<std::uint32_t>(rest, INT_MAX)), 0, 2, 1, nullptr)
                                 : ReadSplitFrame(out + got, rest);
    if (r > 0) {
      got += static_cast<std::uint32_t>(r);
      passDelivered = true;
      continue;
    }
    if (r == OV_HOLE) {
      m_Report.Report("CAudioFileOGG::Read()", "データが壊れています。壊れた部分を読み飛ばしました。");
      continue;
    }
    if (r < 0) {
      m_Report.Report("CAudioFileOGG::Read()", "データを読み込めないため終了しました。", CodeDetails(r));
      break;
    }
    // The end of the stream.
    if (!loop) break;
    // The first pass may begin at the end of the stream and rightly deliver nothing, so only a
    // pass begun by the rewind below counts as empty. Without this test a stream that yields no
    // samples would loop forever.
    if ((passFromStart && !passDelivered) || ov_pcm_total(m_pVorbis.get(), -1) <= 0) {
      m_Report.Report("CAudioFileOGG::Read()", "ループ再生する音声データがありません。");
      break;
    }
    if (ov_time_seek(m_pVorbis.get(), 0.0) != 0) {
      m_Report.Report("CAudioFileOGG::Read()", "先頭に戻れないため終了しました。");
      break;
    }
    passFromStart = true;
    passDelivered = false;
  }
  // A request filled by the very last bytes leaves *end at 0; without loop, the next call then
  // returns 0 bytes and sets it to 1.
  if (got < count && end != nullptr) *end = 1;
  return got;
}

}  // namespace VaduZiriZOV4er::Base::Sound
