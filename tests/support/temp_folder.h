// A temporary folder for file-system tests, removed with everything in it at the end. Its path is given in
// the system's form ("Z:\tmp\...") and natively.
#pragma once

#include "support/file_bytes.h"

#include "platform/win32/path.h"

#include <ftw.h>
#include <stdlib.h>
#include <unistd.h>

#include <fstream>
#include <string>

namespace orvane_test {

class TempFolder {
 public:
  TempFolder() {
    char pattern[] = "/tmp/orvane-files-XXXXXX";
    native_ = mkdtemp(pattern);
    path_ = platform::FromNativePath(native_);
  }
  ~TempFolder() {
    nftw(native_.c_str(), [](const char* p, const struct stat*, int, FTW*) { return remove(p); }, 16,
         FTW_DEPTH | FTW_PHYS);
  }
  TempFolder(const TempFolder&) = delete;
  TempFolder& operator=(const TempFolder&) = delete;

  // System path ("Z:\...") of name below the folder (name uses "\").
  std::string Path(const std::string& name = "") const { return name.empty() ? path_ : path_ + "\\" + name; }
  // Native path of a relative native name ("/" separators, UTF-8).
  std::string Native(const std::string& name = "") const { return name.empty() ? native_ : native_ + "/" + name; }

  void WriteNative(const std::string& name, const std::string& bytes) const {
    std::ofstream(Native(name), std::ios::binary) << bytes;
  }
  std::string ReadNative(const std::string& name) const {
    return ReadFileBytes(Native(name));
  }

 private:
  std::string native_;
  std::string path_;
};

// Changes the current folder for one test and restores it.
class ScopedCurrentFolder {
 public:
  explicit ScopedCurrentFolder(const std::string& native) {
    char buf[4096];
    old_ = getcwd(buf, sizeof(buf)) != nullptr ? buf : "/";
    if (chdir(native.c_str()) != 0) old_.clear();
  }
  ~ScopedCurrentFolder() {
    if (!old_.empty() && chdir(old_.c_str()) != 0) {
    }
  }

 private:
  std::string old_;
};

}  // namespace orvane_test
