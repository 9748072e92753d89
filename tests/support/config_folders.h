// A program folder (made current) and a user data folder ($XDG_DATA_HOME) of their own for one test of the
// settings record; the previous current folder and XDG_DATA_HOME come back at the end.
#pragma once

#include "support/temp_folder.h"

#include <stdlib.h>

#include <filesystem>
#include <memory>
#include <string>

namespace orvane_test {

class ConfigFolders {
 public:
  ConfigFolders() {
    std::filesystem::create_directories(tmp_.Native("prog"));
    std::filesystem::create_directories(tmp_.Native("data"));
    if (const char* home = std::getenv("XDG_DATA_HOME")) previousHome_ = home;
    hadHome_ = std::getenv("XDG_DATA_HOME") != nullptr;
    setenv("XDG_DATA_HOME", tmp_.Native("data").c_str(), 1);
    current_ = std::make_unique<orvane_test::ScopedCurrentFolder>(tmp_.Native("prog"));
  }
  ~ConfigFolders() {
    current_.reset();
    if (hadHome_) {
      setenv("XDG_DATA_HOME", previousHome_.c_str(), 1);
    } else {
      unsetenv("XDG_DATA_HOME");
    }
  }
  // Writes a file below the program folder (native relative name).
  void Write(const std::string& name, const std::string& text) const {
    std::filesystem::create_directories(std::filesystem::path(tmp_.Native("prog/" + name)).parent_path());
    tmp_.WriteNative("prog/" + name, text);
  }
  void Folder(const std::string& name) const { std::filesystem::create_directories(tmp_.Native("prog/" + name)); }
  void Remove(const std::string& name) const { std::filesystem::remove_all(tmp_.Native("prog/" + name)); }
  std::string SaveFile(const std::string& name) const { return tmp_.ReadNative("data/Dunmel/save/" + name); }
  std::string SaveNative(const std::string& name) const { return tmp_.Native("data/Dunmel/save/" + name); }
  // Scratch files beside the two folders: the system path, and the bytes written or read.
  std::string Temp(const std::string& name) const { return tmp_.Path(name); }
  void WriteTemp(const std::string& name, const std::string& bytes) const { tmp_.WriteNative(name, bytes); }
  std::string ReadTemp(const std::string& name) const { return tmp_.ReadNative(name); }

 private:
  TempFolder tmp_;
  std::string previousHome_;
  bool hadHome_ = false;
  std::unique_ptr<orvane_test::ScopedCurrentFolder> current_;
};

}  // namespace orvane_test
