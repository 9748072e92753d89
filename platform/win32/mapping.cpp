/*
 * Emulates Windows file mappings with file descriptors and mmap. Creating or opening a mapping
 * yields a MappingObject that owns a descriptor, and MapViewOfFile turns a range of it into
 * memory. The length of each view is kept in g_views under g_viewLock, because unmapping receives
 * only the address. Views do not depend on the handle: closing the descriptor leaves existing
 * views valid.
 */
#include "platform/win32/mapping.h"

#include "platform/win32/file.h"
#include "platform/win32/kernel.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <map>
#include <mutex>
#include <string>

namespace {

// The prefix is cut by length, so the flat name must start with 13 characters that can be
// replaced.
std::string ShmName(const char* name) {
  // The named-object file name: one flat, escaped name per object.
  std::string flat = platform::NamedObjectFileName(name);
  flat.replace(0, std::string("orvane-mutex-").size(), "orvane-map-");
  return "/" + flat;
}

class MappingObject : public platform::KernelObject {
 public:
  MappingObject(int fd, std::string name, bool owner) : fd(fd), name(std::move(name)), owner(owner) {}
  ~MappingObject() override {
    close(fd);
    if (owner && !name.empty()) shm_unlink(name.c_str());
  }
  // A mapping has nothing to wait for, so each wait succeeds at once.
  DWORD WaitFor(DWORD) override { return WAIT_OBJECT_0; }
  int fd;
  std::string name;
  bool owner;
};

std::mutex g_viewLock;
std::map<const void*, std::size_t> g_views;

}  // namespace

HANDLE CreateFileMappingA(HANDLE file, void*, DWORD protect, DWORD sizeHigh, DWORD sizeLow, LPCSTR name) {
  if ((file != nullptr && file != INVALID_HANDLE_VALUE) || (protect != PAGE_READWRITE && protect != PAGE_READONLY)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  std::uint64_t size = (static_cast<std::uint64_t>(sizeHigh) << 32) | sizeLow;
  if (size == 0) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  std::string shm = (name != nullptr && *name != '\0') ? ShmName(name) : std::string();
  bool existed = false;
  int fd;
  if (shm.empty()) {
    fd = memfd_create("orvane-map", MFD_CLOEXEC);
  } else {
    // O_EXCL makes creation atomic: exactly one process becomes the creator, and the others get
    // EEXIST and open the object as it is.
    fd = shm_open(shm.c_str(), O_RDWR | O_CREAT | O_EXCL, 0600);
    if (fd < 0 && errno == EEXIST) {
      existed = true;
      fd = shm_open(shm.c_str(), O_RDWR, 0600);
    }
  }
  if (fd < 0) {
    SetLastError(ERROR_ACCESS_DENIED);
    return nullptr;
  }
  // Only a new object is sized; an existing one keeps its size whatever the caller asked for.
  if (!existed && ftruncate(fd, static_cast<off_t>(size)) != 0) {
    close(fd);
    if (!shm.empty()) shm_unlink(shm.c_str());
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return nullptr;
  }
  SetLastError(existed ? ERROR_ALREADY_EXISTS : ERROR_SUCCESS);
  return new MappingObject(fd, shm, !existed);
}

HANDLE OpenFileMappingA(DWORD, BOOL, LPCSTR name) {
  if (name == nullptr || *name == '\0') {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  int fd = shm_open(ShmName(name).c_str(), O_RDWR, 0600);
  if (fd < 0) {
    SetLastError(ERROR_FILE_NOT_FOUND);
    return nullptr;
  }
  // The empty name and false owner keep the destructor from unlinking a name this handle did not
  // create.
  return new MappingObject(fd, std::string(), false);
}

LPVOID MapViewOfFile(HANDLE mapping, DWORD access, DWORD offsetHigh, DWORD offsetLow, std::size_t bytes) {
  auto* m = mapping == nullptr ? nullptr : dynamic_cast<MappingObject*>(mapping);
  struct stat st {};
  if (m == nullptr || fstat(m->fd, &st) != 0) {
    SetLastError(ERROR_INVALID_HANDLE);
    return nullptr;
  }
  std::uint64_t offset = (static_cast<std::uint64_t>(offsetHigh) << 32) | offsetLow;
  std::uint64_t size = static_cast<std::uint64_t>(st.st_size);
  // Checking offset first keeps size - offset from wrapping. With size 65536 and offset 4096, up
  // to 61440 bytes fit, and 0 bytes maps exactly those 61440.
  if (offset >= size || (bytes != 0 && bytes > size - offset)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  std::size_t length = bytes != 0 ? bytes : static_cast<std::size_t>(size - offset);
  int prot = PROT_READ | ((access & FILE_MAP_WRITE) != 0 ? PROT_WRITE : 0);
  void* view = mmap(nullptr, length, prot, MAP_SHARED, m->fd, static_cast<off_t>(offset));
  if (view == MAP_FAILED) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return nullptr;
  }
  std::lock_guard<std::mutex> lock(g_viewLock);
  g_views[view] = length;
  return view;
}

BOOL UnmapViewOfFile(LPCVOID view) {
  std::size_t length;
  {
    std::lock_guard<std::mutex> lock(g_viewLock);
    auto it = g_views.find(view);
    if (it == g_views.end()) {
      SetLastError(ERROR_INVALID_PARAMETER);
      return FALSE;
    }
    length = it->second;
    // The entry goes before munmap, since afterwards another thread's mmap could get and register
    // the same address.
    g_views.erase(it);
  }
  munmap(const_cast<void*>(view), length);
  return TRUE;
}
