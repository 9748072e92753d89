/*
 * Looks up installed products in a record file kept open for the object's life, and copies a list
 * of files on a worker thread. A caller sets the inputs, starts the thread and polls GetProgress.
 * ThreadProc checks the free space and the record file, then passes each name to _CopyOne, again
 * for as long as the user answers Retry. The threads share their fields under m_Lock; some methods
 * take it while already holding it, so it must be re-entrant. It is not held while a message box
 * is up or file data is being copied.
 */
#include "setup/install/setup_helper.h"

#include "base/util/utility.h"
#include "platform/win32/disk.h"
#include "platform/win32/error_text.h"
#include "platform/win32/file.h"
#include "platform/win32/kernel.h"
#include "platform/win32/window.h"
#include "setup/file/enum_filename.h"

#include <algorithm>
#include <cstring>

namespace VaduZiriZOV4er::Base::Auxiliary {

namespace {

using Thread::CCriticalLock;

// The system's text for an error code; empty when it has none.
std::string SystemText(DWORD error) {
  char buffer[1024];
  // Inserts are ignored because no arguments are passed for them. On failure n is 0, which gives
  // the empty text without reading the buffer.
  DWORD n = FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, error, 0, buffer,
                           sizeof(buffer), nullptr);
  return std::string(buffer, n);
}

// A zero-terminated text field of a record; false when the field holds no zero byte.
bool ReadText(const std::uint8_t* field, std::string* text) {
  // The search stops at the field's 260 bytes, so a text has at most 259 and an unterminated one
  // never runs into the next field.
  const void* end = std::memchr(field, 0, CSetupHelper2::kTextSize);
  if (end == nullptr) return false;
  text->assign(reinterpret_cast<const char*>(field), static_cast<const std::uint8_t*>(end) - field);
  return true;
}

// Critical-error boxes of the system stay off while the worker runs.
class NonErrMes {
 public:
  NonErrMes() : m_Previous(SetErrorMode(SEM_FAILCRITICALERRORS)) {}
  // Runs on each return of ThreadProc, so the early exits restore the former mode too.
  ~NonErrMes() { SetErrorMode(m_Previous); }

 private:
  UINT m_Previous;
};

// The name a file is written under until it is complete, in the destination's own folder.
std::string PartialName(const std::string& destination) { return destination + ".setup-part"; }

}  // namespace

CSetupHelper2::CSetupHelper2() {
  // The result is not checked here: with the file unopened, FindInstallInfo returns false and
  // ThreadProc ends with a message.
  _OpenInformationFile();
  Reset();
}

CSetupHelper2::~CSetupHelper2() {
  // The worker uses this object's members and its lock, so it must have ended before any of them
  // is closed or destroyed.
  StopAndJoin();
  CCriticalLock lock(&m_Lock);
  _CloseInformationFile();
}

std::string CSetupHelper2::GetInformationFolder() {
  const std::string appData = GetApplicationDataFolder();
  if (appData.empty()) return {};
  return RemoveDoubleBackslash(appData + "\\Dunmel\\SetupInformation");
}

std::string CSetupHelper2::GetInformationFilePath() {
  const std::string folder = GetInformationFolder();
  return folder.empty() ? std::string() : folder + "\\Information.reg";
}

bool CSetupHelper2::_OpenInformationFile() {
  CCriticalLock lock(&m_Lock);
  // Without an application-data folder there is no place for the file (never the file system's root).
  const std::string folder = GetInformationFolder();
  if (folder.empty()) return false;
  const std::string path = GetInformationFilePath();
  CreateDirectories(folder);
  File::CFindFile find;
  const bool exists = find.Find(path);
  find.Close();
  m_InformationFile.SetWriteThrough(false);
  // The second argument is true only for a missing file; an existing one holds the installers'
  // records and must not be emptied.
  if (!m_InformationFile.Create(path, !exists)) return false;
  for (const std::string& p : {folder, path}) {
    DWORD attributes = GetFileAttributesA(p.c_str());
    // The hidden bit is added to the attributes already set. Failing to set it does not make the
    // opening fail.
    if (attributes != INVALID_FILE_ATTRIBUTES) SetFileAttributesA(p.c_str(), attributes | FILE_ATTRIBUTE_HIDDEN);
  }
  return true;
}

void CSetupHelper2::_CloseInformationFile() {
  CCriticalLock lock(&m_Lock);
  m_InformationFile.Close();
}

bool CSetupHelper2::FindInstallInfo(const std::string& name, SetupInstallInfo* info) {
  CCriticalLock lock(&m_Lock);
  if (!m_InformationFile.IsValid()) return false;
  std::uint64_t size = 0;
  if (!m_InformationFile.GetSize64(&size) || size == 0) return false;
  // The file stays open between calls and keeps its position, so each search has to go back to the
  // count.
  m_InformationFile.Seek(0, 0);
  std::uint8_t countBytes[4];
  if (!m_InformationFile.ReadAll(countBytes, sizeof(countBytes))) return false;
  // Built byte by byte, so the result does not depend on the machine's byte order: 02 01 00 00
  // gives 258. The casts keep the shift by 24 out of the sign bit.
  const std::uint32_t count = static_cast<std::uint32_t>(countBytes[0]) | (static_cast<std::uint32_t>(countBytes[1]) << 8) |
                              (static_cast<std::uint32_t>(countBytes[2]) << 16) |
                              (static_cast<std::uint32_t>(countBytes[3]) << 24);
  // A count larger than the file can hold is not believed: only the whole records present are read.
  const std::uint64_t fits = (size - 4) / kRecordSize;
  // A file of 2,092 bytes has room for (2092 - 4) / 1044 = 2 records, so a count of 5 is cut to 2.
  // The subtraction relies on the count having been read: with fewer than 4 bytes it would wrap.
  const std::uint64_t records = std::min<std::uint64_t>(count, fits);
  std::vector<std::uint8_t> record(kRecordSize);
  for (std::uint64_t i = 0; i < records; ++i) {
    if (!m_InformationFile.ReadAll(record.data(), kRecordSize)) break;
    SetupInstallInfo candidate;
    const std::uint8_t* p = record.data();
    // A text without its terminating zero makes the whole record unreadable.
    if (!ReadText(p, &candidate.name) || !ReadText(p + kTextSize, &candidate.installDirectory) ||
        !ReadText(p + 2 * kTextSize, &candidate.presencePath) || !ReadText(p + 3 * kTextSize, &candidate.extra)) {
      continue;
    }
    const std::uint8_t* f = p + 4 * kTextSize;
    const std::uint32_t flag = static_cast<std::uint32_t>(f[0]) | (static_cast<std::uint32_t>(f[1]) << 8) |
                               (static_cast<std::uint32_t>(f[2]) << 16) | (static_cast<std::uint32_t>(f[3]) << 24);
    candidate.flag = flag != 0;
    // Names are compared first, so the disk is searched only for records that could be the answer.
    if (candidate.name != name) continue;
    File::CFindFile find;
    // A record whose presence path is gone does not end the search; a later one of the same name
    // can still match.
    if (!find.Find(candidate.presencePath)) continue;
    if (info != nullptr) *info = std::move(candidate);
    return true;
  }
  return false;
}

bool CSetupHelper2::IsInstalled(const std::string& name) {
  CCriticalLock lock(&m_Lock);
  SetupInstallInfo info;
  return FindInstallInfo(name, &info);
}

void CSetupHelper2::Reset() {
  // Comes before the lock is taken: the worker needs m_Lock to finish, so joining it with the lock
  // held would deadlock.
  StopAndJoin();
  CCriticalLock lock(&m_Lock);
  m_hOwnerWnd = nullptr;
  m_SourceFolder.clear();
  m_DestinationFolder.clear();
  m_SourcePath.clear();
  m_DestinationPath.clear();
  m_FileNames.clear();
  m_TotalBytes = 0;
  m_CopiedBytes = 0;
  m_bDone = false;
  m_bFailed = false;
}

void CSetupHelper2::SetOwnerWindow(HWND owner) {
  CCriticalLock lock(&m_Lock);
  m_hOwnerWnd = owner;
}

void CSetupHelper2::SetFolders(const std::string& sourceFolder, const std::string& destinationFolder) {
  CCriticalLock lock(&m_Lock);
  m_SourceFolder = sourceFolder;
  m_DestinationFolder = destinationFolder;
}

void CSetupHelper2::SetFileNames(const std::vector<std::string>& names) {
  CCriticalLock lock(&m_Lock);
  m_FileNames = names;
}

void CSetupHelper2::SetTotalBytes(std::uint64_t total) {
  CCriticalLock lock(&m_Lock);
  m_TotalBytes = total;
}

CSetupHelper2::Progress CSetupHelper2::GetProgress() {
  CCriticalLock lock(&m_Lock);
  // All four values are read under one lock, so they belong to the same moment of the copy.
  return Progress{m_CopiedBytes, m_TotalBytes, m_bDone, m_bFailed};
}

std::string CSetupHelper2::_GetSourcePath(const std::string& name) {
  CCriticalLock lock(&m_Lock);
  return RemoveDoubleBackslash(m_SourceFolder + "\\" + name);
}

std::string CSetupHelper2::_GetDestinationPath(const std::string& name) {
  CCriticalLock lock(&m_Lock);
  return RemoveDoubleBackslash(m_DestinationFolder + "\\" + name);
}

CSetupHelper2::Answer CSetupHelper2::_AskRetry(const std::string& text, const std::string& caption) {
  HWND owner;
  {
    CCriticalLock lock(&m_Lock);
    owner = m_hOwnerWnd;
  }
  // Shown without the lock: the owner window's thread may be reading the progress meanwhile.
  return MessageBoxA(owner, text.c_str(), caption.c_str(), MB_RETRYCANCEL | MB_ICONERROR) == IDRETRY ? Answer::kRetry
                                                                                                      : Answer::kCancel;
}

CSetupHelper2::FileResult CSetupHelper2::_CopyOne(const std::string& name, std::vector<std::uint8_t>& buffer,
                                                  std::uint64_t* completed) {
  std::string source, destination;
  {
    CCriticalLock lock(&m_Lock);
    m_SourcePath = _GetSourcePath(name);
    m_DestinationPath = _GetDestinationPath(name);
    source = m_SourcePath;
    destination = m_DestinationPath;
    // Sets the progress back to the finished files. If an attempt fails 16,384 bytes into a file
    // after 30,000 completed bytes, the display falls from 46,384 to 30,000 on Retry.
    m_CopiedBytes = *completed;
  }
  const std::string partial = PartialName(destination);
  File::CFileWin32 in;
  File::CFileWin32 out;
  out.SetWriteThrough(true);
  // Closes both files and removes what was written of the destination so far.
  auto discard = [&] {
    // Both files are closed first, since Windows normally refuses to delete a file that is still
    // open.
    in.Close();
    out.Close();
    DeleteFileA(partial.c_str());
  };

  const bool sourceOpen = in.OpenRead(source);
  bool destinationOpen = false;
  // The destination's folders are made only once the source is open, so a missing source leaves no
  // empty folders behind. A name may contain subfolders of its own.
  if (sourceOpen) {
    std::string folder, file;
    SplitDirectoryAndFileName(destination, &folder, &file);
    CreateDirectories(folder);
    destinationOpen = out.Create(partial, true);
  }
  if (!sourceOpen || !destinationOpen) {
    // The text is built before discard, whose closing and deleting may change the last error. A
    // source that failed to open is the one named, since the destination was then not tried.
    const std::string text = (sourceOpen ? destination : source) + "\n" +
                             "ファイル読み込みに失敗しました。[Error::CreateFile]\n" + "WindowsError:" +
                             SystemText(GetLastError());
    discard();
    return _AskRetry(text, sourceOpen ? "FileCreateError" : "FileLoadError") == Answer::kRetry ? FileResult::kRetry
                                                                                              : FileResult::kCancelled;
  }

  std::uint64_t size = 0;
  if (!in.GetSize64(&size)) {
    discard();
    return _AskRetry("ファイル情報読み込みに失敗しました。[Error::GetFileSize]", "GetFileSizeError") == Answer::kRetry
               ? FileResult::kRetry
               : FileResult::kCancelled;
  }

  std::uint64_t copied = 0;
  // A file of 40,000 bytes goes in chunks of 16,384, 16,384 and 7,232. An empty file skips the
  // loop and still gets its place at the destination.
  while (IsRunning() && copied < size) {
    const auto chunk = static_cast<std::uint32_t>(std::min<std::uint64_t>(size - copied, kChunkSize));
    if (!in.ReadAll(buffer.data(), chunk)) {
      const std::string text = source + "\n" + "ファイル読み込みに失敗しました。[Error::ReadFile]\n" +
                               "WindowsError:" + SystemText(GetLastError());
      discard();
      return _AskRetry(text, "ReadFileError") == Answer::kRetry ? FileResult::kRetry : FileResult::kCancelled;
    }
    if (!out.WriteAll(buffer.data(), chunk)) {
      const std::string text = std::string("ファイル書き込みに失敗しました。[Error::WriteFile]\n") + "WindowsError:" +
                               SystemText(GetLastError());
      discard();
      return _AskRetry(text, "WriteFileError") == Answer::kRetry ? FileResult::kRetry : FileResult::kCancelled;
    }
    // Held only to the end of this pass, so GetProgress can get in while the next chunk is read
    // and written.
    CCriticalLock lock(&m_Lock);
    copied += chunk;
    m_CopiedBytes = *completed + copied;
  }
  // Tests the bytes and not IsRunning: a stop that arrives after the last chunk still lets this
  // file be completed.
  if (copied < size) {
    // Stopped inside the file: nothing of it is left at the destination.
    discard();
    return FileResult::kStopped;
  }
  // Closed before the rename, which needs the partial file to be no longer in use. Until then an
  // older file at the destination stays as it was.
  in.Close();
  out.Close();
  // The complete file takes the destination's name in one step.
  if (!MoveFileExA(partial.c_str(), destination.c_str(), MOVEFILE_REPLACE_EXISTING)) {
    const std::string text = std::string("ファイル書き込みに失敗しました。[Error::WriteFile]\n") + "WindowsError:" +
                             SystemText(GetLastError());
    discard();
    return _AskRetry(text, "WriteFileError") == Answer::kRetry ? FileResult::kRetry : FileResult::kCancelled;
  }
  CCriticalLock lock(&m_Lock);
  *completed += size;
  return FileResult::kCopied;
}

void CSetupHelper2::ThreadProc() {
  NonErrMes noCriticalErrorBoxes;
  HWND owner;
  std::string destinationFolder;
  std::uint64_t total;
  std::vector<std::string> names;
  bool informationOpen;
  {
    // The names and the total checked below are copies, so a setter called during the run does not
    // change them. The folders are different: _CopyOne reads them from the members again for each
    // file.
    CCriticalLock lock(&m_Lock);
    owner = m_hOwnerWnd;
    destinationFolder = m_DestinationFolder;
    total = m_TotalBytes;
    names = m_FileNames;
    informationOpen = m_InformationFile.IsValid();
  }
  // The free space where the destination lies must exceed the total (equal is not enough).
  if (File::GetInstallFolderFreeBytes(destinationFolder) <= total) {
    MessageBoxA(owner,
                "インストール先の容量が不足しています。\n十分な容量を確保してから再度インストールを試みてください。",
                "容量不足", MB_OK | MB_ICONERROR);
    CCriticalLock lock(&m_Lock);
    // This exit and the next leave m_bDone false, so whoever waits for the end has to watch the
    // failed flag as well.
    m_bFailed = true;
    return;
  }
  if (!informationOpen) {
    MessageBoxA(owner, "レジストリファイルがオープンできません。", "エラー", MB_OK | MB_ICONERROR);
    CCriticalLock lock(&m_Lock);
    m_bFailed = true;
    return;
  }

  // One buffer serves all files; its size must be at least the largest chunk _CopyOne asks for.
  std::vector<std::uint8_t> buffer(kChunkSize);
  std::uint64_t completed = 0;
  bool failed = false;
  for (const std::string& name : names) {
    if (!IsRunning()) {
      failed = true;
      break;
    }
    FileResult result;
    // Each retry starts the file again from its first byte. completed grows only when a file is
    // finished, so repeated attempts are not counted twice.
    do {
      result = _CopyOne(name, buffer, &completed);
    } while (result == FileResult::kRetry);
    if (result == FileResult::kCancelled) {
      failed = true;
      // Cancel ends the whole run, not just this file. Files already copied stay at the
      // destination.
      RequestStop();
      break;
    }
    if (result == FileResult::kStopped) {
      failed = true;
      break;
    }
  }

  CCriticalLock lock(&m_Lock);
  if (failed) m_bFailed = true;
  // Set to the total after a failure or stop too, so a full count does not mean success; only
  // m_bFailed tells them apart. An empty name list ends here as done without failure.
  m_CopiedBytes = m_TotalBytes;
  m_bDone = true;
}

}  // namespace VaduZiriZOV4er::Base::Auxiliary
