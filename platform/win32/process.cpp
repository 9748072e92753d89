/*
 * Starts a program with posix_spawn and wraps its pid in a waitable kernel object. StartProcess
 * converts paths and arguments first, so a bad path fails before anything is spawned. The object
 * must reap its child exactly once, either in WaitFor or in a detached thread begun by the
 * destructor.
 */
#include "platform/win32/process.h"

#include "platform/win32/codepage.h"
#include "platform/win32/kernel.h"
#include "platform/win32/path.h"

#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <mutex>
#include <thread>

extern char** environ;

namespace {

// A started program; signalled once it has ended. The program is reaped by the first wait that sees its end,
// or in the background when the last handle goes before that.
class ProcessObject : public platform::KernelObject {
 public:
  explicit ProcessObject(pid_t pid) : pid_(pid) {}
  ~ProcessObject() override {
    if (!ended_) {
      pid_t pid = pid_;
      // The thread captures a copy of the pid, because the object is gone by the time the child
      // ends.
      std::thread([pid] {
        while (waitpid(pid, nullptr, 0) < 0 && errno == EINTR) {
        }
      }).detach();
    }
  }

  DWORD WaitFor(DWORD ms) override {
    std::lock_guard<std::mutex> guard(lock_);
    // After reaping, the pid may belong to another process, so it must not be waited for again.
    if (ended_) return WAIT_OBJECT_0;
    if (ms == INFINITE) {
      pid_t r;
      do {
        r = waitpid(pid_, nullptr, 0);
      } while (r < 0 && errno == EINTR);
      ended_ = true;
      return WAIT_OBJECT_0;
    }
    DWORD start = GetTickCount();
    for (;;) {
      pid_t r = waitpid(pid_, nullptr, WNOHANG);
      // An error other than EINTR counts as ended too, since there is no child left to wait for.
      if (r == pid_ || (r < 0 && errno != EINTR)) {
        ended_ = true;
        return WAIT_OBJECT_0;
      }
      // Unsigned subtraction survives the wrap of the tick counter: from 0xFFFFFFF0 to 0x10 gives
      // 32 ms. With ms 0 the child is polled once.
      if (GetTickCount() - start >= ms) return WAIT_TIMEOUT;
      usleep(1000);
    }
  }

 private:
  std::mutex lock_;
  pid_t pid_;
  bool ended_ = false;
};

}  // namespace

namespace platform {

bool StartProcess(const std::vector<std::string>& args, const std::string& currentFolder, HANDLE* process) {
  if (process != nullptr) *process = nullptr;
  std::string program;
  if (args.empty() || args[0].empty() || !ToNativePath(args[0], &program)) {
    SetLastError(ERROR_FILE_NOT_FOUND);
    return false;
  }
  std::string folder;
  if (!currentFolder.empty()) {
    struct stat st {};
    if (!ToNativePath(currentFolder, &folder) || stat(folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) {
      SetLastError(ERROR_PATH_NOT_FOUND);
      return false;
    }
  }
  std::vector<std::string> utf8;
  utf8.reserve(args.size());
  for (const std::string& a : args) utf8.push_back(Cp932ToUtf8(a));
  std::vector<char*> argv;
  // argv points into the strings of utf8, which must stay unchanged until the spawn.
  for (std::string& a : utf8) argv.push_back(a.data());
  argv.push_back(nullptr);

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  if (!folder.empty()) posix_spawn_file_actions_addchdir_np(&actions, folder.c_str());
  pid_t pid = 0;
  int rc = posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (rc != 0) {
    SetLastError(rc == EACCES ? ERROR_ACCESS_DENIED : ERROR_FILE_NOT_FOUND);
    return false;
  }
  auto* object = new ProcessObject(pid);
  if (process != nullptr) {
    *process = object;
  } else {
    // Nobody will wait, so dropping the reference leaves reaping to the destructor.
    object->Release();
  }
  SetLastError(ERROR_SUCCESS);
  return true;
}

}  // namespace platform
