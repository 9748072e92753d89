/*
 * Puts one file-reading interface in front of two decoders and limits how often a bad file is
 * logged. Load picks a fresh reader by the name's extension and keeps it only if the file opens.
 * From then on calls go straight to that reader, until Release or the next Load drops it.
 */
#include "sound/audiofile/audio_file.h"

#include "base/debug/debug_print.h"
#include "base/util/utility.h"
#include "sound/audiofile/audio_file_log.h"
#include "sound/audiofile/audio_file_ogg.h"
#include "sound/audiofile/audio_file_wave.h"

namespace VaduZiriZOV4er::Base::Sound {

void CAudioFileReport::Report(const char* where, const char* reason, const std::string& details) {
  if (m_bReported) return;
  // Set before printing, so a Read that meets damage again and again logs only the first until
  // Begin clears the flag.
  m_bReported = true;
  DebugPrintOnce(FileSubject(m_Name), "%s %s<%s>%s", where, reason, m_Name.c_str(), details.c_str());
}

CAudioFile::~CAudioFile() { CAudioFile::Release(); }

std::unique_ptr<IAudioFile> CAudioFile::CreateReader(const std::string& name) {
  std::string extension;
  SplitFileTitleAndExtension(name, nullptr, &extension);
  // The content is not looked at: Ogg data named song.wav goes to the WAVE reader and is refused
  // there by its RIFF check.
  if (StringToLower(extension) == "ogg") return std::make_unique<CAudioFileOGG>();
  return std::make_unique<CAudioFileWAVE>();
}

bool CAudioFile::Load(const std::string& name) {
  Release();
  m_pReader = CreateReader(name);
  if (m_pReader->Load(name)) return true;
  // Dropping the refused reader makes later calls give the answers for no reader, such as a null
  // format.
  Release();
  return false;
}

void CAudioFile::Release() {
  if (m_pReader == nullptr) return;
  m_pReader->Release();
  m_pReader.reset();
}

double CAudioFile::GetLength() { return m_pReader != nullptr ? m_pReader->GetLength() : 0.0; }
WAVEFORMATEX* CAudioFile::GetFormat() { return m_pReader != nullptr ? m_pReader->GetFormat() : nullptr; }
double CAudioFile::GetCurrentPos() { return m_pReader != nullptr ? m_pReader->GetCurrentPos() : 0.0; }
bool CAudioFile::SetCurrentPos(double seconds) { return m_pReader != nullptr && m_pReader->SetCurrentPos(seconds); }

std::uint32_t CAudioFile::Read(void* destination, std::uint32_t count, bool loop, int* end) {
  if (end != nullptr) *end = 0;
  return m_pReader != nullptr ? m_pReader->Read(destination, count, loop, end) : 0;
}

std::uint32_t CAudioFile::GetFileSize() { return m_pReader != nullptr ? m_pReader->GetFileSize() : 0; }
bool CAudioFile::IsOpen() { return m_pReader != nullptr && m_pReader->IsOpen(); }
int CAudioFile::GetType() { return m_pReader != nullptr ? m_pReader->GetType() : 0; }

}  // namespace VaduZiriZOV4er::Base::Sound
