// CDebugWindow: where every diagnostic line of the system goes.
//
// Each line reaches the debugger output and "log.txt" in the user data folder in every run (once logging is
// on), and, while the debug window is enabled ("DebugMode"), the list box titled "デバッグ表示", which runs
// on an application thread of its own. "log.txt" keeps the current run and at most ten earlier ones.
#pragma once

#include "base/app/app_base.h"
#include "base/file/file.h"
#include "base/thread/critical_section.h"

#include <atomic>
#include <string>
#include <vector>

namespace VaduZiriZOV4er::Base::Auxiliary {

class CDebugWindow : public AppFrame::CAppBase {
 public:
  // The one debug window of the process; it becomes the sink of DebugPrint and DebugPrintAlways.
  static CDebugWindow* GetInstance();

  // A debug window that keeps its log in logFolder. The process's instance uses the user data folder.
  explicit CDebugWindow(const std::string& logFolder);
  ~CDebugWindow() override;

  // Shows the text in the list (when enabled) and writes it to the log and, unless toDebugger is false, to the
  // debugger output (when logging). The text is taken as it is.
  void Print(const char* text, bool toDebugger = true);
  void Enable();
  bool IsEnabled() const;
  void SetLogging(bool logging) { m_bLogging = logging; }
  bool IsLogging() const { return m_bLogging.load(); }
  void OpenLog();
  void CloseLog();
  void ClearList();
  // Closes the window (without asking) and stops its thread, returning once the thread has ended; the start-up
  // object calls it at the end.
  void Shutdown();

  const std::string& GetLogPath() const { return m_LogPath; }
  const std::string& GetLogFolder() const { return m_LogFolder; }

  // Makes this object the receiver of DebugPrint and DebugPrintAlways (the process's instance does so when
  // it is built); Detach gives the lines back to the bootstrap sink when this object is the receiver.
  void AttachSink();
  void DetachSink();

  // The list window's parameters.
  void GetWindowInfo(AppFrame::CWindowInfo& info) override;
  // Pumps the window's messages, then hands the lines printed since the last pass to the list box.
  void PumpMessages() override;
  void OnAfterMainLoop() override;

 private:
  void _WriteLog(const std::string& line);
  bool _ReopenLog();
  void _TrimLog(const std::vector<std::string>& lines, int headers);
  // Runs the window the first time it is needed; never while the print lock is held, so a thread that
  // prints never waits for the window's thread with that lock.
  void _EnsureWindow();

  // Lines for the list box, in print order, taken over by the window's own thread: a printing thread never
  // waits for that thread (which may itself be printing). An entry without text empties the list.
  struct ListEntry {
    bool reset;
    std::string text;
  };
  void _DrainList();

  Thread::CCriticalSection m_PrintLock;
  Thread::CCriticalSection m_ListLock;
  std::vector<ListEntry> m_PendingList;
  File::CFile m_LogFile;
  std::atomic<bool> m_bLogging{false};
  std::string m_LogPath;
  std::string m_LogFolder;
  // Set when the re-open after a line failed: the next line tries again.
  bool m_bReopenPending = false;
  // Set while this thread is inside the log code; lines printed meanwhile (errors of the file layer) reach
  // the debugger output but do not recurse into the log.
  bool m_bInLog = false;
  Thread::CCriticalSection m_RunLock;
  std::atomic<bool> m_bRunDone{false};
  // From the start of the window until the end of its main loop: lines are queued for the list.
  std::atomic<bool> m_bListOpen{false};
};

}  // namespace VaduZiriZOV4er::Base::Auxiliary
