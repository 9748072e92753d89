/*
 * Keeps debugger output in memory for tests: a registered callback strips one trailing CR LF and
 * appends the text to a list. The callback and the readers take the same mutex, so text may arrive
 * from another thread while a test looks at the list.
 */
#include "support/debug_capture.h"

#include "platform/testing.h"

#include <algorithm>

namespace orvane_test {

DebugCapture::DebugCapture() {
  platform::testing::SetDebugOutputCapture([this](const std::string& text) {
    std::string line = text;
    if (line.size() >= 2 && line.compare(line.size() - 2, 2, "\r\n") == 0) line.resize(line.size() - 2);
    std::lock_guard<std::mutex> guard(lock_);
    lines_.push_back(line);
  });
}

// The callback holds a raw this, so it is unregistered before the members it uses are destroyed.
DebugCapture::~DebugCapture() { platform::testing::SetDebugOutputCapture(nullptr); }

std::vector<std::string> DebugCapture::Lines() {
  std::lock_guard<std::mutex> guard(lock_);
  return lines_;
}

void DebugCapture::Clear() {
  std::lock_guard<std::mutex> guard(lock_);
  lines_.clear();
}

bool DebugCapture::Contains(const std::string& text) {
  std::lock_guard<std::mutex> guard(lock_);
  return std::find(lines_.begin(), lines_.end(), text) != lines_.end();
}

int DebugCapture::Holding(const std::string& text) {
  std::lock_guard<std::mutex> guard(lock_);
  return static_cast<int>(
      std::count_if(lines_.begin(), lines_.end(), [&](const std::string& l) { return l.find(text) != std::string::npos; }));
}

}  // namespace orvane_test
