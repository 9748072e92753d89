/*
 * Answers disk and file-attribute queries with stat, statvfs and chmod. Each call first turns the
 * caller's path into a native one; the two drive queries then climb to the nearest folder that
 * exists, so they also work for a folder yet to be created. Two test hooks, both guarded by
 * g_hookLock, can replace the free-space figures and the read-only flag.
 */
#include "platform/win32/disk.h"

#include "platform/testing.h"
#include "platform/win32/kernel.h"
#include "platform/win32/path.h"

#include <sys/stat.h>
#include <sys/statvfs.h>

#include <cerrno>
#include <functional>
#include <mutex>
#include <string>

namespace {

std::mutex g_hookLock;
std::function<bool(const std::string&, std::uint64_t*)> g_freeSpaceHook;
std::function<bool(const std::string&)> g_readOnlyHook;

// The native path of path, or its nearest existing parent folder; false when path names nothing.
bool NearestExisting(LPCSTR path, std::string* native) {
  if (path == nullptr || *path == '\0' || !platform::ToNativePath(path, native)) {
    SetLastError(ERROR_PATH_NOT_FOUND);
    return false;
  }
  struct stat st {};
  // Each round cuts the last component: with only /mnt/games present, "/mnt/games/new/sub" becomes
  // "/mnt/games/new", then "/mnt/games". A relative name without a slash ends at ".".
  while (stat(native->c_str(), &st) != 0) {
    std::size_t slash = native->find_last_of('/');
    if (slash == std::string::npos) {
      *native = ".";
    } else if (slash == 0) {
      *native = "/";
    } else {
      native->resize(slash);
    }
    // These two cannot be shortened further, so without this break a failing stat on them would
    // loop forever.
    if (*native == "." || *native == "/") break;
  }
  return true;
}

}  // namespace

namespace platform::testing {

void SetDiskFreeSpace(std::function<bool(const std::string& path, std::uint64_t* freeBytes)> hook) {
  std::lock_guard<std::mutex> guard(g_hookLock);
  g_freeSpaceHook = std::move(hook);
}

void SetReadOnlyFileSystem(std::function<bool(const std::string& nativePath)> hook) {
  std::lock_guard<std::mutex> guard(g_hookLock);
  g_readOnlyHook = std::move(hook);
}

}  // namespace platform::testing

BOOL GetDiskFreeSpaceExA(LPCSTR path, ULARGE_INTEGER* freeToCaller, ULARGE_INTEGER* total, ULARGE_INTEGER* totalFree) {
  // The hook is copied under the lock and called outside it, so it may itself use these functions.
  std::function<bool(const std::string&, std::uint64_t*)> hook;
  {
    std::lock_guard<std::mutex> guard(g_hookLock);
    hook = g_freeSpaceHook;
  }
  if (hook) {
    std::uint64_t bytes = 0;
    // The hook sees the path as the caller gave it, unconverted, with null passed as an empty
    // string. Its one number fills all three outputs.
    if (!hook(path ? path : "", &bytes)) {
      SetLastError(ERROR_PATH_NOT_FOUND);
      return FALSE;
    }
    if (freeToCaller) freeToCaller->QuadPart = bytes;
    if (total) total->QuadPart = bytes;
    if (totalFree) totalFree->QuadPart = bytes;
    return TRUE;
  }
  std::string native;
  if (!NearestExisting(path, &native)) return FALSE;
  struct statvfs fs {};
  if (statvfs(native.c_str(), &fs) != 0) {
    SetLastError(ERROR_PATH_NOT_FOUND);
    return FALSE;
  }
  // Block counts are in f_frsize units; f_bsize serves only when that is zero. With a unit of
  // 4096, 1000 available blocks give 4096000 bytes.
  const std::uint64_t unit = fs.f_frsize ? fs.f_frsize : fs.f_bsize;
  if (freeToCaller) freeToCaller->QuadPart = static_cast<std::uint64_t>(fs.f_bavail) * unit;
  if (total) total->QuadPart = static_cast<std::uint64_t>(fs.f_blocks) * unit;
  if (totalFree) totalFree->QuadPart = static_cast<std::uint64_t>(fs.f_bfree) * unit;
  return TRUE;
}

UINT GetDriveTypeA(LPCSTR path) {
  std::string native;
  if (!NearestExisting(path, &native)) return DRIVE_NO_ROOT_DIR;
  struct statvfs fs {};
  if (statvfs(native.c_str(), &fs) != 0) return DRIVE_NO_ROOT_DIR;
  bool readOnly = (fs.f_flag & ST_RDONLY) != 0;
  {
    std::lock_guard<std::mutex> guard(g_hookLock);
    // This hook runs with g_hookLock held, so it must not call anything here that takes the same
    // lock.
    if (g_readOnlyHook) readOnly = g_readOnlyHook(native);
  }
  // A read-only file system stands for the CD-ROM drive that the system refuses to install on.
  return readOnly ? DRIVE_CDROM : DRIVE_FIXED;
}

BOOL SetFileAttributesA(LPCSTR path, DWORD attributes) {
  std::string native;
  struct stat st {};
  if (path == nullptr || !platform::ToNativePath(path, &native) || stat(native.c_str(), &st) != 0) {
    SetLastError(ERROR_FILE_NOT_FOUND);
    return FALSE;
  }
  mode_t mode = st.st_mode & 07777;
  // Setting read-only removes write permission for everyone, while clearing it returns only the
  // owner's: 0666 becomes 0444, then 0644.
  mode_t wanted = (attributes & 0x1) ? (mode & ~mode_t{0222}) : (mode | S_IWUSR);
  // An unchanged mode skips chmod, so the call succeeds even for a file whose mode the process may
  // not change.
  if (wanted != mode && chmod(native.c_str(), wanted) != 0) {
    SetLastError(ERROR_ACCESS_DENIED);
    return FALSE;
  }
  return TRUE;
}

BOOL PathFileExistsA(LPCSTR path) {
  std::string native;
  struct stat st {};
  if (path == nullptr || *path == '\0' || !platform::ToNativePath(path, &native)) return FALSE;
  // stat refuses a regular file's name followed by a slash, so one is removed; the root "/" stays
  // whole.
  if (native.size() > 1 && native.back() == '/') native.pop_back();
  return stat(native.c_str(), &st) == 0 ? TRUE : FALSE;
}
