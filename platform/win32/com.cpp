/*
 * Keeps a mutex-guarded list of class ids and their factories, filled by RegisterComClass, from
 * which CoCreateInstance picks the factory that builds the object once the request has passed its
 * checks.
 */
#include "platform/win32/com.h"

#include "platform/testing.h"

#include <mutex>
#include <utility>
#include <vector>

namespace platform {
namespace {

// Built on first use, so classes can register during static initialisation in any order.
std::mutex& RegistryLock() {
  static std::mutex lock;
  return lock;
}
std::vector<std::pair<CLSID, ComFactory>>& Registry() {
  static std::vector<std::pair<CLSID, ComFactory>> classes;
  return classes;
}

}  // namespace

void RegisterComClass(REFCLSID clsid, ComFactory factory) {
  std::lock_guard<std::mutex> guard(RegistryLock());
  for (auto& entry : Registry()) {
    if (entry.first == clsid) {
      entry.second = factory;
      return;
    }
  }
  Registry().emplace_back(clsid, factory);
}

}  // namespace platform

HRESULT CoCreateInstance(REFCLSID clsid, void* outer, DWORD context, REFIID iid, void** out) {
  if (out == nullptr) return E_POINTER;
  *out = nullptr;
  if (platform::testing::ComInitCount() <= 0) return CO_E_NOTINITIALIZED;
  if (outer != nullptr) return CLASS_E_NOAGGREGATION;
  // CLSCTX_ALL passes (0x17 & 0x3 is 3); CLSCTX_LOCAL_SERVER alone gives 0 and is refused.
  if ((context & (CLSCTX_INPROC_SERVER | CLSCTX_INPROC_HANDLER)) == 0) return REGDB_E_CLASSNOTREG;
  // The lock is released before the factory runs, so a factory may itself create or register
  // classes without deadlocking.
  platform::ComFactory factory = nullptr;
  {
    std::lock_guard<std::mutex> guard(platform::RegistryLock());
    for (const auto& entry : platform::Registry()) {
      if (entry.first == clsid) factory = entry.second;
    }
  }
  if (factory == nullptr) return REGDB_E_CLASSNOTREG;
  return factory(iid, out);
}
