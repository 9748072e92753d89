/*
 * Carries out Win32-style file, search and path calls with POSIX ones. Paths are converted to
 * native form first, mostly through Native, and a failing system call has its errno translated
 * into a last-error code. CreateFileA wraps a descriptor in a FileObject, and FindFirstFileA
 * stores a finished result list in a FindObject; later calls recover these from the handle by a
 * checked cast, so a handle of the wrong kind is refused. Test settings guarded by mutexes can
 * limit transfers, deny opens or replace the program's file name.
 */
#include "platform/win32/file.h"

#include "platform/module_file.h"
#include "platform/testing.h"
#include "platform/win32/codepage.h"
#include "platform/win32/kernel.h"
#include "platform/win32/path.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <climits>
#include <cstring>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

namespace {

// Several errno values share one code, and any value not listed becomes ERROR_INVALID_PARAMETER.
// CreateFileA overrides the EEXIST case with a code of its own.
DWORD ErrnoToError(int e) {
  switch (e) {
    case ENOENT:
      return ERROR_FILE_NOT_FOUND;
    case ENOTDIR:
    case ENAMETOOLONG:
      return ERROR_PATH_NOT_FOUND;
    case EACCES:
    case EPERM:
    case EISDIR:
    case EROFS:
      return ERROR_ACCESS_DENIED;
    case EEXIST:
      return ERROR_ALREADY_EXISTS;
    case ENOSPC:
      return ERROR_DISK_FULL;
    case ENOTEMPTY:
      return ERROR_DIR_NOT_EMPTY;
    case ENOMEM:
      return ERROR_NOT_ENOUGH_MEMORY;
    default:
      return ERROR_INVALID_PARAMETER;
  }
}

// Must run directly after the failed call, since another library call in between may change errno.
void SetErrnoError() { SetLastError(ErrnoToError(errno)); }

// Sets the last error itself, so callers only return their own failure value.
bool Native(LPCSTR path, std::string* native) {
  if (path == nullptr || !platform::ToNativePath(path, native)) {
    SetLastError(ERROR_PATH_NOT_FOUND);
    return false;
  }
  return true;
}

// Owns the descriptor: the destructor closes it, so nothing else may. A wait on a file succeeds at
// once, whatever the timeout.
class FileObject : public platform::KernelObject {
 public:
  explicit FileObject(int fd) : fd(fd) {}
  ~FileObject() override { close(fd); }
  DWORD WaitFor(DWORD) override { return WAIT_OBJECT_0; }
  int fd;
};

// Gives null for a null or invalid handle and for an object of another kind, such as a FindObject.
// The pointer is borrowed; no reference is added.
FileObject* AsFile(HANDLE h) {
  if (h == nullptr || h == INVALID_HANDLE_VALUE) return nullptr;
  return dynamic_cast<FileObject*>(h);
}

// Test hook for transfers (see platform/testing.h).
std::mutex g_transferLock;
// Receives true for a write, false for a read, and the requested byte count. g_transferLock guards
// it together with g_openDenied.
std::function<std::int64_t(bool, std::uint32_t)> g_transferHook;

// How many bytes a transfer may move (requested unless a test says otherwise); -1 to fail the call.
std::int64_t AllowedTransfer(bool write, DWORD requested) {
  // Working on a copy lets the hook run without the lock, so it may call file functions or be
  // replaced meanwhile.
  std::function<std::int64_t(bool, std::uint32_t)> hook;
  {
    std::lock_guard<std::mutex> lock(g_transferLock);
    hook = g_transferHook;
  }
  if (!hook) return requested;
  std::int64_t allowed = hook(write, requested);
  if (allowed < 0) return -1;
  // The hook can shorten a transfer but not enlarge it: for 100 requested bytes, 10 gives 10 and
  // 500 gives 100.
  return allowed < requested ? allowed : requested;
}

// Test hook for opens refused as a file without access is (see platform/testing.h).
std::function<bool(const std::string&)> g_openDenied;

// With no hook set, nothing is denied. The hook is given the native path, not the caller's.
bool OpenDenied(const std::string& native) {
  std::function<bool(const std::string&)> hook;
  {
    std::lock_guard<std::mutex> lock(g_transferLock);
    hook = g_openDenied;
  }
  return hook && hook(native);
}

// Case-insensitive ASCII wildcard match of CP932 names ("*" any run, "?" one character).
bool WildcardMatch(const char* pattern, const char* name) {
  // Folds A to Z only. CP932 lead bytes lie outside that range and pass unchanged.
  auto fold = [](unsigned char c) { return (c >= 'A' && c <= 'Z') ? c + 32 : c; };
  const char* starP = nullptr;
  const char* starN = nullptr;
  while (*name != '\0') {
    // Byte length of the character at s. A lead byte right before the terminator counts as one
    // byte, so the walk cannot step past the end.
    auto step = [](const char* s) {
      return (platform::IsCp932LeadByte(static_cast<unsigned char>(*s)) && s[1] != '\0') ? 2 : 1;
    };
    // A star first stands for an empty run; the pattern position after it and the current name
    // position are kept for a later retry.
    if (*pattern == '*') {
      starP = ++pattern;
      starN = name;
      continue;
    }
    int np = step(name);
    bool same = false;
    if (*pattern == '?') {
      same = true;
    } else if (*pattern != '\0') {
      int pp = step(pattern);
      // The second byte of a double-byte character is compared exactly, because it may have the
      // value of an ASCII letter without being one.
      same = pp == np && fold(static_cast<unsigned char>(pattern[0])) == fold(static_cast<unsigned char>(name[0])) &&
             (np == 1 || pattern[1] == name[1]);
    }
    if (same) {
      // A "?" is one pattern byte even when it matched a two-byte character, so the two sides can
      // advance by different amounts.
      pattern += np == 2 && *pattern != '?' ? 2 : 1;
      name += np;
    } else if (starP != nullptr) {
      // On a mismatch the latest star takes in one more character and matching resumes behind it.
      // For "a*c" and "abbc" the star grows over both b's before c fits.
      pattern = starP;
      starN += step(starN);
      name = starN;
    } else {
      return false;
    }
  }
  while (*pattern == '*') ++pattern;
  // Once the name is used up, only stars may remain in the pattern: "a*" matches "a", but "a?"
  // does not.
  return *pattern == '\0';
}

// A pattern ending in ".*" also matches a name without an extension, as the system's search does ("*.*"
// finds "Makefile", "a.*" finds "a").
bool MatchWithoutExtension(const std::string& pattern, const std::string& name) {
  if (pattern.size() < 2 || pattern.compare(pattern.size() - 2, 2, ".*") != 0) return false;
  // The value of "." never occurs as a CP932 trail byte, so a plain byte search finds only real
  // dots.
  if (name.find('.') != std::string::npos) return false;
  return WildcardMatch(pattern.substr(0, pattern.size() - 2).c_str(), name.c_str());
}

// Holds the complete result of one search, file status included. FindNextFileA only walks this
// list, so files created or deleted later do not change it.
class FindObject : public platform::KernelObject {
 public:
  DWORD WaitFor(DWORD) override { return WAIT_OBJECT_0; }
  struct Entry {
    std::string name;  // CP932
    struct stat st;
  };
  std::vector<Entry> entries;
  // Index of the entry FindNextFileA returns next; it equals entries.size() when the search is
  // exhausted.
  std::size_t next = 0;
};

// Fills in only the attributes, size and name; every other field, such as the times, stays zero.
void FillFindData(const FindObject::Entry& e, WIN32_FIND_DATAA* data) {
  std::memset(data, 0, sizeof(*data));
  data->dwFileAttributes = S_ISDIR(e.st.st_mode) ? FILE_ATTRIBUTE_DIRECTORY : FILE_ATTRIBUTE_NORMAL;
  std::uint64_t size = S_ISDIR(e.st.st_mode) ? 0 : static_cast<std::uint64_t>(e.st.st_size);
  data->nFileSizeLow = static_cast<DWORD>(size);
  // The 64-bit size is split in two: 5368709120 bytes give a high part of 1 and a low part of
  // 1073741824.
  data->nFileSizeHigh = static_cast<DWORD>(size >> 32);
  // A longer name is cut to MAX_PATH - 1 bytes, so the zero already written by memset still ends
  // it.
  std::size_t n = e.name.size() < MAX_PATH - 1 ? e.name.size() : MAX_PATH - 1;
  std::memcpy(data->cFileName, e.name.data(), n);
}

// Offset of the character after the last "\" or "/" of a CP932 path (0 when there is none).
std::size_t NameStart(const std::string& path) {
  std::size_t start = 0;
  for (std::size_t i = 0; i < path.size(); ++i) {
    unsigned char c = static_cast<unsigned char>(path[i]);
    // A trail byte can have the value of a backslash, so it is skipped together with its lead byte
    // and not taken for a separator.
    if (platform::IsCp932LeadByte(c) && i + 1 < path.size()) {
      ++i;
    } else if (c == '\\' || c == '/') {
      start = i + 1;
    }
  }
  return start;
}

std::atomic<UINT> g_errorMode{0};
// The program file a test has the process stand in for (native path; empty: the process's own).
std::mutex g_moduleLock;
std::string g_moduleOverride;

// Returns the length without the terminator when the text was copied, otherwise the size needed
// with it. For a 4-byte text, a size of 4 returns 5 and copies nothing; a size of 5 returns 4.
DWORD CopyOut(const std::string& s, DWORD size, LPSTR buffer) {
  if (buffer == nullptr || size <= s.size()) return static_cast<DWORD>(s.size() + 1);
  std::memcpy(buffer, s.c_str(), s.size() + 1);
  return static_cast<DWORD>(s.size());
}

// Returns an empty string when getcwd fails, with errno left for the caller to report.
std::string CurrentDirectory() {
  std::vector<char> buf(PATH_MAX);
  if (getcwd(buf.data(), buf.size()) == nullptr) return {};
  return platform::FromNativePath(buf.data());
}

}  // namespace

// The sharing mode, security attributes and template handle are ignored. The path, test hook,
// disposition and folder checks all come before open, so a refused call creates or truncates
// nothing.
HANDLE CreateFileA(LPCSTR path, DWORD access, DWORD, void*, DWORD disposition, DWORD attributes, HANDLE) {
  std::string native;
  if (!Native(path, &native)) return INVALID_HANDLE_VALUE;
  if (OpenDenied(native)) {
    SetLastError(ERROR_ACCESS_DENIED);
    return INVALID_HANDLE_VALUE;
  }
  // Keeps the descriptor from passing to a program started with exec.
  int flags = O_CLOEXEC;
  // Write-through: each write returns once its data is on the disk.
  if (attributes & FILE_FLAG_WRITE_THROUGH) flags |= O_DSYNC;
  bool read = (access & GENERIC_READ) != 0;
  bool write = (access & GENERIC_WRITE) != 0;
  // Access that asks for neither reading nor writing opens the file read-only.
  flags |= (read && write) ? O_RDWR : write ? O_WRONLY : O_RDONLY;
  switch (disposition) {
    case CREATE_NEW:
      flags |= O_CREAT | O_EXCL;
      break;
    case CREATE_ALWAYS:
      flags |= O_CREAT | O_TRUNC;
      break;
    case OPEN_EXISTING:
      break;
    case OPEN_ALWAYS:
      flags |= O_CREAT;
      break;
    case TRUNCATE_EXISTING:
      flags |= O_TRUNC;
      break;
    default:
      SetLastError(ERROR_INVALID_PARAMETER);
      return INVALID_HANDLE_VALUE;
  }
  bool existed = false;
  {
    struct stat st {};
    // Must be taken before open, because afterwards a file just created could not be told from an
    // older one. Folders are refused here since Linux would open one for reading.
    existed = stat(native.c_str(), &st) == 0;
    if (existed && S_ISDIR(st.st_mode)) {
      SetLastError(ERROR_ACCESS_DENIED);
      return INVALID_HANDLE_VALUE;
    }
  }
  int fd = open(native.c_str(), flags, 0644);
  if (fd < 0) {
    // With O_EXCL, EEXIST means that CREATE_NEW found the name taken; this gets ERROR_FILE_EXISTS,
    // unlike the general mapping.
    SetLastError(errno == EEXIST ? ERROR_FILE_EXISTS : ErrnoToError(errno));
    return INVALID_HANDLE_VALUE;
  }
  struct stat st {};
  // Checks the opened object itself, as the path may have changed since stat. No FileObject owns
  // the descriptor yet, so it is closed by hand.
  if (fstat(fd, &st) != 0 || S_ISDIR(st.st_mode)) {
    close(fd);
    SetLastError(ERROR_ACCESS_DENIED);
    return INVALID_HANDLE_VALUE;
  }
  if (attributes & FILE_FLAG_SEQUENTIAL_SCAN) posix_fadvise(fd, 0, 0, POSIX_FADV_SEQUENTIAL);
  // Windows reports an existing file that CREATE_ALWAYS or OPEN_ALWAYS opened.
  SetLastError(existed && (disposition == CREATE_ALWAYS || disposition == OPEN_ALWAYS) ? ERROR_ALREADY_EXISTS
                                                                                       : ERROR_SUCCESS);
  return new FileObject(fd);
}

BOOL ReadFile(HANDLE file, LPVOID buffer, DWORD toRead, DWORD* read, void*) {
  // Cleared first, so every failure below leaves a count of 0.
  if (read != nullptr) *read = 0;
  FileObject* f = AsFile(file);
  // A null buffer is accepted only for a transfer of zero bytes.
  if (f == nullptr || (buffer == nullptr && toRead > 0)) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  std::int64_t allowed = AllowedTransfer(false, toRead);
  if (allowed < 0) {
    SetLastError(ERROR_READ_FAULT);
    return FALSE;
  }
  // One call delivers what one read gives, like a single ReadFile; at the end of the file that is 0 bytes.
  ssize_t n;
  // A signal can interrupt the call before data arrives; it is then repeated instead of being
  // reported as an error.
  do {
    n = ::read(f->fd, buffer, static_cast<std::size_t>(allowed));
  } while (n < 0 && errno == EINTR);
  if (n < 0) {
    SetErrnoError();
    return FALSE;
  }
  if (read != nullptr) *read = static_cast<DWORD>(n);
  return TRUE;
}

// A short write, whether caused by the test hook or the system, still returns TRUE, so callers
// must compare the written count with what they asked for.
BOOL WriteFile(HANDLE file, LPCVOID buffer, DWORD toWrite, DWORD* written, void*) {
  if (written != nullptr) *written = 0;
  FileObject* f = AsFile(file);
  if (f == nullptr || (buffer == nullptr && toWrite > 0)) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  std::int64_t allowed = AllowedTransfer(true, toWrite);
  if (allowed < 0) {
    SetLastError(ERROR_WRITE_FAULT);
    return FALSE;
  }
  ssize_t n;
  do {
    n = ::write(f->fd, buffer, static_cast<std::size_t>(allowed));
  } while (n < 0 && errno == EINTR);
  if (n < 0) {
    SetErrnoError();
    return FALSE;
  }
  if (written != nullptr) *written = static_cast<DWORD>(n);
  return TRUE;
}

DWORD SetFilePointer(HANDLE file, LONG distance, LONG* distanceHigh, DWORD method) {
  FileObject* f = AsFile(file);
  if (f == nullptr) {
    SetLastError(ERROR_INVALID_HANDLE);
    return INVALID_SET_FILE_POINTER;
  }
  std::int64_t offset = distance;
  if (distanceHigh != nullptr) {
    // With a high part, the low part counts as unsigned: high 1 and low 0 give 4294967296, and -1
    // in both gives -1. Without one, distance keeps its own sign.
    offset = static_cast<std::int64_t>((static_cast<std::uint64_t>(static_cast<std::uint32_t>(*distanceHigh)) << 32) |
                                       static_cast<std::uint32_t>(distance));
  }
  int whence;
  switch (method) {
    case FILE_BEGIN:
      whence = SEEK_SET;
      break;
    case FILE_CURRENT:
      whence = SEEK_CUR;
      break;
    case FILE_END:
      whence = SEEK_END;
      break;
    default:
      SetLastError(ERROR_INVALID_PARAMETER);
      return INVALID_SET_FILE_POINTER;
  }
  // A target before the start is refused and leaves the position where it was.
  off_t base = 0;
  if (whence == SEEK_CUR) base = lseek(f->fd, 0, SEEK_CUR);
  if (whence == SEEK_END) {
    struct stat st {};
    if (fstat(f->fd, &st) == 0) base = st.st_size;
  }
  // At position 100, a move of -150 from the current position would end at -50. Testing this first
  // gives ERROR_NEGATIVE_SEEK, where lseek's EINVAL would become ERROR_INVALID_PARAMETER.
  if (static_cast<std::int64_t>(base) + offset < 0) {
    SetLastError(ERROR_NEGATIVE_SEEK);
    return INVALID_SET_FILE_POINTER;
  }
  off_t pos = lseek(f->fd, static_cast<off_t>(offset), whence);
  if (pos < 0) {
    SetErrnoError();
    return INVALID_SET_FILE_POINTER;
  }
  if (distanceHigh != nullptr) *distanceHigh = static_cast<LONG>(static_cast<std::uint64_t>(pos) >> 32);
  // The low half of a valid position can equal INVALID_SET_FILE_POINTER; a cleared last error lets
  // the caller tell the two apart.
  SetLastError(ERROR_SUCCESS);
  return static_cast<DWORD>(pos);
}

DWORD GetFileSize(HANDLE file, DWORD* sizeHigh) {
  FileObject* f = AsFile(file);
  struct stat st {};
  if (f == nullptr || fstat(f->fd, &st) != 0) {
    SetLastError(ERROR_INVALID_HANDLE);
    return INVALID_FILE_SIZE;
  }
  auto size = static_cast<std::uint64_t>(st.st_size);
  if (sizeHigh != nullptr) *sizeHigh = static_cast<DWORD>(size >> 32);
  // As in SetFilePointer, this separates a valid low half from INVALID_FILE_SIZE.
  SetLastError(ERROR_SUCCESS);
  return static_cast<DWORD>(size);
}

// Cuts or extends the file at its current position. At position 10, a 100-byte file shrinks to 10
// bytes, and a 4-byte file grows to 10 with zeros added.
BOOL SetEndOfFile(HANDLE file) {
  FileObject* f = AsFile(file);
  if (f == nullptr) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  off_t pos = lseek(f->fd, 0, SEEK_CUR);
  if (pos < 0 || ftruncate(f->fd, pos) != 0) {
    SetErrnoError();
    return FALSE;
  }
  return TRUE;
}

// fsync returns once the system reports the file's data written to the device, so this call can
// block.
BOOL FlushFileBuffers(HANDLE file) {
  FileObject* f = AsFile(file);
  if (f == nullptr) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  if (fsync(f->fd) != 0) {
    SetErrnoError();
    return FALSE;
  }
  return TRUE;
}

BOOL DeleteFileA(LPCSTR path) {
  std::string native;
  if (!Native(path, &native)) return FALSE;
  struct stat st {};
  // lstat looks at the entry itself, so a symbolic link to a folder is removed as a link while a
  // real folder is refused.
  if (lstat(native.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) {
    SetLastError(ERROR_ACCESS_DENIED);
    return FALSE;
  }
  if (unlink(native.c_str()) != 0) {
    SetErrnoError();
    return FALSE;
  }
  return TRUE;
}

// Both branches rename within one file system. Across two, the EXDEV error has no entry in
// ErrnoToError and comes out as ERROR_INVALID_PARAMETER.
BOOL MoveFileExA(LPCSTR from, LPCSTR to, DWORD flags) {
  std::string src;
  std::string dst;
  if (!Native(from, &src) || !Native(to, &dst)) return FALSE;
  struct stat st {};
  // lstat does not follow links, so a link whose target is gone can still be moved.
  if (lstat(src.c_str(), &st) != 0) {
    SetErrnoError();
    return FALSE;
  }
  if ((flags & MOVEFILE_REPLACE_EXISTING) == 0) {
    // Without replacing, an existing target is refused; renameat2 keeps the test and the move one step.
    if (renameat2(AT_FDCWD, src.c_str(), AT_FDCWD, dst.c_str(), RENAME_NOREPLACE) != 0) {
      SetLastError(errno == EEXIST ? ERROR_ALREADY_EXISTS : ErrnoToError(errno));
      return FALSE;
    }
    return TRUE;
  }
  // rename replaces an existing target file in one step, so the target name is never missing in
  // between.
  if (rename(src.c_str(), dst.c_str()) != 0) {
    SetErrnoError();
    return FALSE;
  }
  return TRUE;
}

BOOL MoveFileA(LPCSTR from, LPCSTR to) { return MoveFileExA(from, to, 0); }

// Creates only the last folder of the path; a missing parent makes the call fail.
BOOL CreateDirectoryA(LPCSTR path, void*) {
  std::string native;
  if (!Native(path, &native)) return FALSE;
  if (mkdir(native.c_str(), 0755) != 0) {
    SetErrnoError();
    return FALSE;
  }
  return TRUE;
}

// Removes empty folders only; one with contents gives ERROR_DIR_NOT_EMPTY.
BOOL RemoveDirectoryA(LPCSTR path) {
  std::string native;
  if (!Native(path, &native)) return FALSE;
  if (rmdir(native.c_str()) != 0) {
    SetErrnoError();
    return FALSE;
  }
  return TRUE;
}

// Tells folders from everything else and follows symbolic links. Write permission is not reflected
// in the result.
DWORD GetFileAttributesA(LPCSTR path) {
  std::string native;
  if (!Native(path, &native)) return INVALID_FILE_ATTRIBUTES;
  struct stat st {};
  if (stat(native.c_str(), &st) != 0) {
    SetErrnoError();
    return INVALID_FILE_ATTRIBUTES;
  }
  return S_ISDIR(st.st_mode) ? FILE_ATTRIBUTE_DIRECTORY : FILE_ATTRIBUTE_NORMAL;
}

HANDLE FindFirstFileA(LPCSTR pattern, WIN32_FIND_DATAA* data) {
  if (pattern == nullptr || data == nullptr) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return INVALID_HANDLE_VALUE;
  }
  std::string full = pattern;
  std::size_t nameStart = NameStart(full);
  std::string name = full.substr(nameStart);
  auto* search = new FindObject();
  // A name without wildcards needs no folder scan: a single stat yields one entry or none.
  if (name.find_first_of("*?") == std::string::npos) {
    std::string native;
    FindObject::Entry e{};
    if (!name.empty() && platform::ToNativePath(full, &native) && stat(native.c_str(), &e.st) == 0) {
      // Report the name as it is on disk (the lookup may have matched another case).
      std::size_t slash = native.rfind('/');
      e.name = platform::Utf8ToCp932(slash == std::string::npos ? native : native.substr(slash + 1));
      search->entries.push_back(std::move(e));
    }
  } else {
    std::string folder = full.substr(0, nameStart);
    std::string native;
    // A pattern without a folder part, such as "*.dat", searches the current folder.
    if (platform::ToNativePath(folder.empty() ? std::string(".") : folder, &native)) {
      if (DIR* d = opendir(native.c_str())) {
        // Entries keep the order readdir gives them, unsorted, and "." and ".." are included when
        // the pattern matches them.
        while (dirent* de = readdir(d)) {
          std::string cp932 = platform::Utf8ToCp932(de->d_name);
          if (!WildcardMatch(name.c_str(), cp932.c_str()) && !MatchWithoutExtension(name, cp932)) continue;
          FindObject::Entry e{};
          // Built from the name as stored on disk, so the stat does not depend on converting the
          // CP932 form back.
          std::string entryPath = native + (native.empty() || native.back() == '/' ? "" : "/") + de->d_name;
          // An entry that vanished since readdir, or a link without a target, is left out.
          if (stat(entryPath.c_str(), &e.st) != 0) continue;
          e.name = std::move(cp932);
          search->entries.push_back(std::move(e));
        }
        closedir(d);
      }
    }
  }
  // A missing folder and a pattern without matches end alike. No handle is handed out, so the
  // object is released here.
  if (search->entries.empty()) {
    search->Release();
    SetLastError(ERROR_FILE_NOT_FOUND);
    return INVALID_HANDLE_VALUE;
  }
  FillFindData(search->entries[0], data);
  // Entry 0 has just been delivered, so FindNextFileA goes on with the second.
  search->next = 1;
  return search;
}

BOOL FindNextFileA(HANDLE h, WIN32_FIND_DATAA* data) {
  auto* search = (h == nullptr || h == INVALID_HANDLE_VALUE) ? nullptr : dynamic_cast<FindObject*>(h);
  if (search == nullptr || data == nullptr) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  // At the end data stays untouched, and ERROR_NO_MORE_FILES tells a finished search from a bad
  // handle.
  if (search->next >= search->entries.size()) {
    SetLastError(ERROR_NO_MORE_FILES);
    return FALSE;
  }
  FillFindData(search->entries[search->next++], data);
  return TRUE;
}

// Gives up the search's reference; the caller must not use the handle afterwards.
BOOL FindClose(HANDLE h) {
  auto* search = (h == nullptr || h == INVALID_HANDLE_VALUE) ? nullptr : dynamic_cast<FindObject*>(h);
  if (search == nullptr) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  search->Release();
  return TRUE;
}

// Works on the text alone, so the path need not exist; only a path without a root consults the
// current folder. The result follows CopyOut: the length when copied, the needed size when not.
DWORD GetFullPathNameA(LPCSTR path, DWORD bufferSize, LPSTR buffer, LPSTR* filePart) {
  if (path == nullptr || *path == '\0') {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  std::string in = path;
  for (char& c : in) {
    if (c == '/') c = '\\';  // 0x2F is never a trail byte, so a byte-wise change is safe
  }
  // Root (kept whole) and the rest, which is split into components.
  std::string root;
  std::string rest;
  if (in.size() >= 2 && in[1] == ':') {
    root = in.substr(0, 2);
    rest = in.substr(2);
    // A path such as "C:a" is taken from the root of the drive and becomes "C:\a".
    if (rest.empty() || rest[0] != '\\') rest = "\\" + rest;
  } else if (in.size() >= 2 && in[0] == '\\' && in[1] == '\\') {
    root = "\\\\";
    rest = in.substr(2);
  } else if (in[0] == '\\') {
    // A path with a root but no drive gets the pseudo drive that covers the whole native tree.
    root = "Z:";
    rest = in;
  } else {
    std::string cwd = CurrentDirectory();
    if (cwd.size() < 2 || cwd[1] != ':') {
      SetLastError(ERROR_PATH_NOT_FOUND);
      return 0;
    }
    root = cwd.substr(0, 2);
    rest = cwd.substr(2) + "\\" + in;
  }
  bool trailing = !rest.empty() && rest.back() == '\\';
  std::vector<std::string> parts;
  std::size_t start = 0;
  // Runs one step past the last byte so that the final component, which has no separator after it,
  // is stored too.
  for (std::size_t i = 0; i <= rest.size(); ++i) {
    bool end = i == rest.size();
    unsigned char c = end ? 0 : static_cast<unsigned char>(rest[i]);
    // Jumps over the trail byte, which may equal a backslash and would otherwise split a name in
    // the middle of a character.
    if (!end && platform::IsCp932LeadByte(c) && i + 1 < rest.size()) {
      ++i;
      continue;
    }
    if (end || c == '\\') {
      std::string part = rest.substr(start, i - start);
      if (part == "..") {
        // A ".." with nothing left to remove is dropped, so the result cannot climb above the
        // root.
        if (!parts.empty()) parts.pop_back();
      } else if (!part.empty() && part != ".") {
        parts.push_back(std::move(part));
      }
      start = i + 1;
    }
  }
  std::string out = root;
  // The double-backslash root already ends in a separator; a drive needs one added.
  if (root != "\\\\") out += '\\';
  for (std::size_t i = 0; i < parts.size(); ++i) {
    if (i > 0) out += '\\';
    out += parts[i];
  }
  if (trailing && !parts.empty()) out += '\\';
  DWORD r = CopyOut(out, bufferSize, buffer);
  // A result below bufferSize, with a buffer present, proves that the text was copied, so the
  // pointer lands in valid data. A path ending in a separator has no file part and yields null.
  if (filePart != nullptr && r < bufferSize && buffer != nullptr) {
    std::size_t ns = NameStart(out);
    *filePart = ns < out.size() ? buffer + ns : nullptr;
  }
  return r;
}

DWORD GetCurrentDirectoryA(DWORD bufferSize, LPSTR buffer) {
  std::string cwd = CurrentDirectory();
  if (cwd.empty()) {
    SetErrnoError();
    return 0;
  }
  return CopyOut(cwd, bufferSize, buffer);
}

// The current folder belongs to the whole process, so this changes how relative paths resolve in
// every thread.
BOOL SetCurrentDirectoryA(LPCSTR path) {
  std::string native;
  if (!Native(path, &native)) return FALSE;
  if (chdir(native.c_str()) != 0) {
    SetErrnoError();
    return FALSE;
  }
  return TRUE;
}

DWORD GetModuleFileNameA(HMODULE, LPSTR buffer, DWORD size) {
  std::vector<char> buf(PATH_MAX + 1);
  ssize_t n = 0;
  {
    std::lock_guard<std::mutex> lock(g_moduleLock);
    // Clipped to PATH_MAX so that the copy stays inside buf.
    n = static_cast<ssize_t>(std::min<std::size_t>(g_moduleOverride.size(), PATH_MAX));
    std::memcpy(buf.data(), g_moduleOverride.data(), static_cast<std::size_t>(n));
  }
  // Without an override, the link to the running program is read. readlink adds no terminator, so
  // n alone marks the end of the text.
  if (n == 0) n = readlink("/proc/self/exe", buf.data(), PATH_MAX);
  if (n <= 0 || buffer == nullptr || size == 0) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  std::string path = platform::FromNativePath(std::string_view(buf.data(), static_cast<std::size_t>(n)));
  // A path that does not fit is cut and still terminated, and the full size is returned: 10 bytes
  // into a size of 8 gives 7 bytes, a zero and the result 8.
  if (path.size() >= size) {
    std::memcpy(buffer, path.data(), size - 1);
    buffer[size - 1] = '\0';
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return size;
  }
  std::memcpy(buffer, path.c_str(), path.size() + 1);
  return static_cast<DWORD>(path.size());
}

// Stores the new mode and returns the previous one in a single atomic step, so concurrent callers
// each get the value they replaced.
UINT SetErrorMode(UINT mode) { return g_errorMode.exchange(mode); }

namespace platform::testing {

// Passing an empty function removes the limit.
void SetFileTransferHook(std::function<std::int64_t(bool write, std::uint32_t requested)> hook) {
  std::lock_guard<std::mutex> lock(g_transferLock);
  g_transferHook = std::move(hook);
}

// Takes the transfer lock, the same one OpenDenied holds while it copies this hook.
void SetOpenDenied(std::function<bool(const std::string& nativePath)> hook) {
  std::lock_guard<std::mutex> lock(g_transferLock);
  g_openDenied = std::move(hook);
}

// An empty string makes GetModuleFileNameA report the process's own file again.
void SetModuleFile(const std::string& nativePath) {
  std::lock_guard<std::mutex> lock(g_moduleLock);
  g_moduleOverride = nativePath;
}

}  // namespace platform::testing
