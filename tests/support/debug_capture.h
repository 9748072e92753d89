// Captures every line the system writes to the debugger output while the fixture lives.
#pragma once

#include <mutex>
#include <string>
#include <vector>

namespace orvane_test {

class DebugCapture {
 public:
  DebugCapture();
  ~DebugCapture();
  DebugCapture(const DebugCapture&) = delete;
  DebugCapture& operator=(const DebugCapture&) = delete;

  // Lines as written (CP932), with the trailing CR LF removed.
  std::vector<std::string> Lines();
  void Clear();
  // True when a captured line equals text.
  bool Contains(const std::string& text);
  // How many captured lines hold text (a file's name: how often the file was named).
  int Holding(const std::string& text);

 private:
  std::mutex lock_;
  std::vector<std::string> lines_;
};

}  // namespace orvane_test
