// A private virtual X screen (Xvfb) for tests that need a real display: started on the first free display
// number it finds itself, ended by the test.
#pragma once

#include "support/file_bytes.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

extern char** environ;

namespace orvane_test {

// Whether a program of that name is on the PATH.
inline bool OnPath(const std::string& program) {
  const char* path = std::getenv("PATH");
  std::string dirs = path ? path : "";
  std::size_t at = 0;
  while (at <= dirs.size()) {
    const std::size_t end = dirs.find(':', at);
    const std::string dir = dirs.substr(at, end == std::string::npos ? std::string::npos : end - at);
    if (!dir.empty() && access((dir + "/" + program).c_str(), X_OK) == 0) return true;
    if (end == std::string::npos) break;
    at = end + 1;
  }
  return false;
}

// Starts Xvfb with one screen of the given geometry ("WIDTHxHEIGHTxDEPTH"); its display number, or -1.
inline int StartXvfb(pid_t* pid, const std::string& screen = "320x240x24") {
  int fds[2];
  if (pipe(fds) != 0) return -1;
  // -noreset: a server with no client left resets itself and drops connections made meanwhile, such as a
  // program's second one after its desktop query has closed the first.
  std::vector<std::string> args{"Xvfb", "-displayfd", std::to_string(fds[1]), "-screen", "0", screen,
                                "-nolisten", "tcp", "-noreset"};
  std::vector<char*> argv;
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addclose(&actions, fds[0]);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  const int spawned = posix_spawnp(pid, "Xvfb", &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  close(fds[1]);
  int display = -1;
  if (spawned == 0) {
    std::string text;
    pollfd ready{fds[0], POLLIN, 0};
    char c = 0;
    while (poll(&ready, 1, 10000) == 1 && read(fds[0], &c, 1) == 1 && c != '\n') text += c;
    if (!text.empty() && text.find_first_not_of("0123456789") == std::string::npos) display = std::stoi(text);
  }
  close(fds[0]);
  if (spawned == 0 && display < 0) {
    kill(*pid, SIGKILL);
    waitpid(*pid, nullptr, 0);
  }
  return display;
}

// The whole screen as 0xRRGGBB pixels, read from an XWD dump of the root window.
struct ScreenDump {
  int width = 0, height = 0;
  std::vector<std::uint32_t> rgb;
  std::uint32_t At(int x, int y) const { return rgb[std::size_t(y) * std::size_t(width) + std::size_t(x)]; }
};

// Parses an XWD dump of a 24- or 32-bit TrueColor screen (as `xwd -root` writes it); false for anything else
// or a file too short for what its header says.
inline bool ParseXwd(const std::string& data, ScreenDump* out) {
  if (data.size() < 100) return false;
  auto field = [&data](int i) {
    const auto* p = reinterpret_cast<const unsigned char*>(data.data()) + i * 4;
    return std::uint32_t(p[0]) << 24 | std::uint32_t(p[1]) << 16 | std::uint32_t(p[2]) << 8 | p[3];
  };
  const std::uint32_t headerSize = field(0), width = field(4), height = field(5), byteOrder = field(7);
  const std::uint32_t bitsPerPixel = field(11), bytesPerLine = field(12), colours = field(19);
  if (width == 0 || height == 0 || width > 16384 || height > 16384 || (bitsPerPixel != 24 && bitsPerPixel != 32))
    return false;
  const std::size_t step = bitsPerPixel / 8;
  const std::size_t offset = std::size_t(headerSize) + std::size_t(colours) * 12;
  if (bytesPerLine < width * step || offset + std::size_t(bytesPerLine) * height > data.size()) return false;
  out->width = int(width);
  out->height = int(height);
  out->rgb.assign(std::size_t(width) * height, 0);
  for (std::uint32_t y = 0; y < height; ++y) {
    const auto* line = reinterpret_cast<const unsigned char*>(data.data()) + offset + std::size_t(y) * bytesPerLine;
    for (std::uint32_t x = 0; x < width; ++x) {
      const unsigned char* px = line + x * step;
      // LSB first: blue, green, red; MSB first: the last three bytes are red, green, blue.
      const std::uint32_t r = byteOrder == 0 ? px[2] : px[step - 3];
      const std::uint32_t g = byteOrder == 0 ? px[1] : px[step - 2];
      const std::uint32_t b = byteOrder == 0 ? px[0] : px[step - 1];
      out->rgb[std::size_t(y) * width + x] = r << 16 | g << 8 | b;
    }
  }
  return true;
}

// Dumps the root window of a display with xwd into the file and reads it back; false when xwd failed.
inline bool DumpScreen(int display, const std::string& file, ScreenDump* out) {
  std::vector<std::string> args{"xwd", "-root", "-silent", "-display", ":" + std::to_string(display), "-out", file};
  std::vector<char*> argv;
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  pid_t pid = 0;
  if (posix_spawnp(&pid, "xwd", nullptr, nullptr, argv.data(), environ) != 0) return false;
  int status = 0;
  if (waitpid(pid, &status, 0) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0) return false;
  return ParseXwd(ReadFileBytes(file), out);
}

}  // namespace orvane_test
