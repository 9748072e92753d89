// The install object of the setup program: the install information file "Information.reg" (which products
// are installed, and where) and a worker thread that copies a list of files with progress and Retry/Cancel
// boxes.
//
// The information file lies in the hidden folder "<application data>\Dunmel\SetupInformation". It is written
// by the installers; this program only reads it, and creates it empty when it is missing. While the object
// exists it holds the file open.
//
// File layout (little-endian): a 4-byte record count, then records of 1,044 bytes: product name, install
// folder, presence path and a fourth text (260 bytes each, zero-terminated CP932) and a 4-byte flag. A
// record counts only while its presence path exists.
#pragma once

#include "base/file/file.h"
#include "base/thread/critical_section.h"
#include "base/thread/thread.h"
#include "platform/win32/types.h"

#include <cstdint>
#include <string>
#include <vector>

namespace VaduZiriZOV4er::Base::Auxiliary {

struct SetupInstallInfo {
  std::string name;
  std::string installDirectory;
  std::string presencePath;
  std::string extra;
  bool flag = false;
};

class CSetupHelper2 : public Thread::CThread {
 public:
  static constexpr std::uint32_t kTextSize = 260;
  static constexpr std::uint32_t kRecordSize = 4 * kTextSize + 4;
  static constexpr std::uint32_t kChunkSize = 16384;

  // Opens (or creates) the information file, then Reset.
  CSetupHelper2();
  ~CSetupHelper2() override;

  // The first record of that name (exact bytes) whose presence path exists; false when there is none, and
  // for a missing, empty or damaged file.
  bool FindInstallInfo(const std::string& name, SetupInstallInfo* info);
  bool IsInstalled(const std::string& name);
  // Stops the worker and empties its inputs and results.
  void Reset();

  // The worker's inputs; each is taken under the lock. Names are relative to both folders.
  void SetOwnerWindow(HWND owner);
  void SetFolders(const std::string& sourceFolder, const std::string& destinationFolder);
  void SetFileNames(const std::vector<std::string>& names);
  // The byte count the free space must exceed; also the progress at the end of a run.
  void SetTotalBytes(std::uint64_t total);

  struct Progress {
    std::uint64_t copied = 0;
    std::uint64_t total = 0;
    bool done = false;
    bool failed = false;
  };
  Progress GetProgress();

  // The information file's folder and path.
  static std::string GetInformationFolder();
  static std::string GetInformationFilePath();

  // The worker body (run by Start).
  void Run() override { ThreadProc(); }
  void ThreadProc();

 private:
  enum class Answer { kRetry, kCancel };
  enum class FileResult { kCopied, kRetry, kCancelled, kStopped };

  bool _OpenInformationFile();
  void _CloseInformationFile();
  std::string _GetSourcePath(const std::string& name);
  std::string _GetDestinationPath(const std::string& name);
  FileResult _CopyOne(const std::string& name, std::vector<std::uint8_t>& buffer, std::uint64_t* completed);
  Answer _AskRetry(const std::string& text, const std::string& caption);

  HWND m_hOwnerWnd = nullptr;
  std::string m_SourceFolder;
  std::string m_DestinationFolder;
  std::vector<std::string> m_FileNames;
  std::uint64_t m_TotalBytes = 0;
  std::string m_SourcePath;
  std::string m_DestinationPath;
  std::uint64_t m_CopiedBytes = 0;
  bool m_bDone = false;
  bool m_bFailed = false;
  File::CFileWin32 m_InformationFile;
  Thread::CCriticalSection m_Lock;
};

}  // namespace VaduZiriZOV4er::Base::Auxiliary
