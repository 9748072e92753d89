// Runs a built program of the repository (a tool under test, or one that makes a fixture) and waits for it.
#pragma once

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>

#include <string>
#include <vector>

extern char** environ;

namespace orvane_test {

// The program's exit code; -1 when it could not be started or did not exit normally. Its error output goes to
// the native file errNative, and its standard output to outNative, when one is given.
inline int RunProgram(std::vector<std::string> args, const std::string& errNative = "",
                      const std::string& outNative = "") {
  std::vector<char*> argv;
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  if (!errNative.empty()) {
    posix_spawn_file_actions_addopen(&actions, 2, errNative.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  }
  if (!outNative.empty()) {
    posix_spawn_file_actions_addopen(&actions, 1, outNative.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  }
  pid_t pid = 0;
  const int spawned = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (spawned != 0) return -1;
  int status = 0;
  if (waitpid(pid, &status, 0) != pid || !WIFEXITED(status)) return -1;
  return WEXITSTATUS(status);
}

}  // namespace orvane_test
