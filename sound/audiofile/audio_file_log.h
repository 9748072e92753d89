// The one logged line a reader gives for a file it cannot use: at most one per Load, and at most one for each file
// name in a run (shared with every other line that names a sound file, see DebugPrintOnce).
#pragma once

#include <string>

namespace VaduZiriZOV4er::Base::Sound {

class CAudioFileReport {
 public:
  // A new file: its name goes into the line, and a line may be given again.
  void Begin(const std::string& name) {
    m_Name = name;
    m_bReported = false;
  }
  // Logs "<where> <reason><<name>><details>" unless this Load, or an earlier line of the run, named the file.
  void Report(const char* where, const char* reason, const std::string& details = std::string());

 private:
  std::string m_Name;
  bool m_bReported = false;
};

}  // namespace VaduZiriZOV4er::Base::Sound
