#include "base/debug/debug_window.h"

#include "base/app/initializer.h"
#include "base/debug/debug_print.h"
#include "base/templates/callback.h"
#include "base/templates/singleton.h"
#include "base/util/utility.h"
#include "platform/win32/codepage.h"
#include "platform/win32/file.h"

#include <cstdio>
#include <vector>

namespace VaduZiriZOV4er::Base::Auxiliary {
namespace {

constexpr int kKeptRuns = 10;

std::atomic<CDebugWindow*> g_pSinkTarget{nullptr};

void DebugWindowSink(const char* text, bool toDebugger) {
  if (CDebugWindow* target = g_pSinkTarget.load()) target->Print(text, toDebugger);
}

struct LocalTime {
  int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
  LocalTime() { GetLocalDateTime(&year, &month, &day, &hour, &minute, &second); }
};

std::string RunHeaderLine() {
  LocalTime t;
  return FormatString("### --------------%04d/%02d/%02d %02d:%02d:%02d-------------- ###", t.year, t.month, t.day,
                      t.hour, t.minute, t.second);
}

std::string EndOfProcessLine() {
  LocalTime t;
  return FormatString(" ---------end of process %04d/%02d/%02d %02d:%02d:%02d--------- ", t.year, t.month, t.day,
                      t.hour, t.minute, t.second);
}

// The log is for people: a line of the system's text goes to the file in UTF-8 with LF (see TextForPeople).
bool WriteBytes(File::CFile& file, const std::string& bytes) {
  return file.Write(bytes.data(), 1, static_cast<std::uint32_t>(bytes.size())) == bytes.size();
}
bool WriteText(File::CFile& file, const std::string& text) { return WriteBytes(file, platform::TextForPeople(text) + "\n"); }

// The lines of the log file as they are on disk (UTF-8, or the system's code page in a log of an older version),
// split at LF only with CR dropped: no byte of a line is taken for the first half of a two-byte character,
// which in UTF-8 text would swallow the line end after it. False when the file cannot be read.
bool ReadLogLines(const std::string& path, std::vector<std::string>* lines) {
  File::CFile file;
  if (!file.Load(path.c_str())) return false;
  const std::uint32_t size = file.GetSize();
  if (size == 0xFFFFFFFFu) return false;
  std::string text(size, '\0');
  if (size != 0 && file.Read(text.data(), 1, size) != size) return false;
  lines->clear();
  std::string line;
  for (char c : text) {
    if (c == '\n') {
      lines->push_back(line);
      line.clear();
    } else if (c != '\r') {
      line += c;
    }
  }
  if (!line.empty()) lines->push_back(line);
  return true;
}

// A run header line: its first field (after leading blanks, up to a blank, tab or comma) is "###".
bool CountsAsHeader(const std::string& line) {
  const std::size_t start = line.find_first_not_of(" \t");
  if (start == std::string::npos) return false;
  const std::size_t end = line.find_first_of(" \t,", start);
  return line.compare(start, end == std::string::npos ? std::string::npos : end - start, "###") == 0;
}

}  // namespace

class CDebugWindowHolder {
 public:
  CDebugWindowHolder() : window(AppFrame::GetUserDataDirectory()) {
    window.AttachSink();
    AppFrame::AddFinalizeCallback(Template::bind_callback(&window, &CDebugWindow::Shutdown));
  }
  CDebugWindow window;
};

CDebugWindow* CDebugWindow::GetInstance() {
  CDebugWindowHolder* holder = Template::GetSingleton<CDebugWindowHolder>();
  return holder != nullptr ? &holder->window : nullptr;
}

CDebugWindow::CDebugWindow(const std::string& logFolder)
    : m_LogPath(RemoveDoubleBackslash(logFolder + "\\" + "log.txt")), m_LogFolder(logFolder) {
  SetQuitOnExit(false);
}

CDebugWindow::~CDebugWindow() {
  CloseLog();
  DetachSink();
  RequestStop();
  m_Thread.StopAndJoin();
}

void CDebugWindow::AttachSink() {
  g_pSinkTarget = this;
  SetDebugSink(&DebugWindowSink);
}

void CDebugWindow::DetachSink() {
  CDebugWindow* self = this;
  if (g_pSinkTarget.compare_exchange_strong(self, nullptr)) SetDebugSink(nullptr);
}

bool CDebugWindow::IsEnabled() const { return IsDebugPrintEnabled(); }

void CDebugWindow::GetWindowInfo(AppFrame::CWindowInfo& info) {
  info.className = "LISTBOX";
  info.title = "デバッグ表示";
  info.style = 0x10EF0100;
  info.x = 0;
  info.y = 0;
  info.width = 300;
  info.height = 150;
  info.centre = false;
}

void CDebugWindow::_EnsureWindow() {
  // The window's own thread prints while it makes the window: it must not wait for its own start.
  if (m_bRunDone.load() || GetThreadId() == GetCurrentThreadId()) return;
  Thread::CCriticalLock lock(&m_RunLock);
  if (m_bRunDone.load() || GetWindow() != nullptr) return;
  m_bListOpen = true;
  if (!Run()) m_bListOpen = false;
  m_bRunDone = true;
}

void CDebugWindow::Enable() {
  SetDebugPrintEnabled(true);
  _EnsureWindow();
}

void CDebugWindow::Print(const char* text, bool toDebugger) {
  if (text == nullptr) text = "";
  const bool enabled = IsEnabled();
  if (enabled) _EnsureWindow();
  Thread::CCriticalLock lock(&m_PrintLock);
  if (enabled && m_bListOpen.load()) {
    Thread::CCriticalLock list(&m_ListLock);
    m_PendingList.push_back({false, text});
  }
  if (!m_bLogging.load()) return;
  std::string line = text;
  if (m_bInLog) {
    if (toDebugger) OutputDebugStringA((line + "\r\n").c_str());
    return;
  }
  m_bInLog = true;
  OpenLog();
  if (toDebugger) OutputDebugStringA((line + "\r\n").c_str());
  _WriteLog(line);
  m_bInLog = false;
}

void CDebugWindow::ClearList() {
  if (!IsEnabled()) return;
  _EnsureWindow();
  Thread::CCriticalLock lock(&m_PrintLock);
  if (m_bListOpen.load()) {
    Thread::CCriticalLock list(&m_ListLock);
    m_PendingList.clear();
    m_PendingList.push_back({true, std::string()});
  }
}

void CDebugWindow::OnAfterMainLoop() {
  // The list is gone with the window: later lines reach only the log.
  m_bListOpen = false;
  Thread::CCriticalLock list(&m_ListLock);
  m_PendingList.clear();
}

void CDebugWindow::PumpMessages() {
  AppFrame::CAppBase::PumpMessages();
  _DrainList();
}

void CDebugWindow::_DrainList() {
  std::vector<ListEntry> entries;
  {
    Thread::CCriticalLock list(&m_ListLock);
    entries.swap(m_PendingList);
  }
  HWND hwnd = GetHwnd();
  if (hwnd == nullptr) return;
  for (const ListEntry& e : entries) {
    if (e.reset) {
      SendMessageA(hwnd, LB_RESETCONTENT, 0, 0);
      continue;
    }
    SendMessageA(hwnd, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(e.text.c_str()));
    const LRESULT count = SendMessageA(hwnd, LB_GETCOUNT, 0, 0);
    if (count != LB_ERR) SendMessageA(hwnd, LB_SETCURSEL, static_cast<WPARAM>(count - 1), 0);
  }
}

void CDebugWindow::Shutdown() {
  Exit();
  RequestStop();
  // The window's thread calls this object's virtual functions until it ends: it is gone when Shutdown
  // returns, before any destructor (of a class derived from this one too) begins. From that thread itself
  // the join only asks it to stop.
  GetThread()->StopAndJoin();
}

void CDebugWindow::OpenLog() {
  Thread::CCriticalLock lock(&m_PrintLock);
  // A log whose re-open failed after a line counts as open: the next line retries the re-open.
  if (!m_bLogging.load() || m_LogFile.IsOpen() || m_bReopenPending) return;
  m_bLogging = false;
  const bool wasInLog = m_bInLog;
  m_bInLog = true;

  std::vector<std::string> lines;
  bool opened;
  if (!ReadLogLines(m_LogPath, &lines)) {
    CreateDirectories(m_LogFolder);
    opened = m_LogFile.Create(m_LogPath.c_str(), true);
  } else {
    int headers = 0;
    for (const std::string& line : lines) headers += CountsAsHeader(line) ? 1 : 0;
    if (headers > kKeptRuns) _TrimLog(lines, headers);
    opened = m_LogFile.Create(m_LogPath.c_str(), false);
  }
  m_bInLog = wasInLog;
  if (!opened) return;
  m_bReopenPending = false;
  m_bLogging = true;
  _WriteLog(RunHeaderLine());
}

void CDebugWindow::_TrimLog(const std::vector<std::string>& lines, int headers) {
  std::string backupPath = RemoveDoubleBackslash(m_LogFolder + "\\" + "backup_log.txt");
  File::CFile backup;
  if (!backup.Create(backupPath.c_str(), true)) return;
  int c = headers + 1;
  bool ok = true;
  // The kept lines are copied byte for byte (they are in the file's form already).
  for (const std::string& l : lines) {
    if (l.size() > 5 && l.compare(0, 4, "### ") == 0) --c;
    if (c <= kKeptRuns) ok = WriteBytes(backup, l + "\n") && ok;
  }
  backup.Close();
  // One rename replaces the log, so the history is never missing in between; a failed copy keeps the old log.
  if (!ok || !MoveFileExA(backupPath.c_str(), m_LogPath.c_str(), MOVEFILE_REPLACE_EXISTING)) {
    DeleteFileA(backupPath.c_str());
  }
}

bool CDebugWindow::_ReopenLog() {
  CreateDirectories(m_LogFolder);
  m_bReopenPending = !m_LogFile.Create(m_LogPath.c_str(), false);
  return !m_bReopenPending;
}

void CDebugWindow::_WriteLog(const std::string& line) {
  Thread::CCriticalLock lock(&m_PrintLock);
  if (!m_LogFile.IsOpen()) {
    // A re-open that failed after the previous line is tried again now.
    if (!m_bReopenPending || !_ReopenLog()) return;
  }
  const bool wasInLog = m_bInLog;
  m_bInLog = true;
  WriteText(m_LogFile, line);
  m_LogFile.Close();
  _ReopenLog();
  m_bInLog = wasInLog;
}

void CDebugWindow::CloseLog() {
  Thread::CCriticalLock lock(&m_PrintLock);
  _WriteLog(EndOfProcessLine());
  _WriteLog("");
  m_LogFile.Close();
  m_bReopenPending = false;
  // Nothing follows the end-of-process line.
  m_bLogging = false;
}

}  // namespace VaduZiriZOV4er::Base::Auxiliary
