// The lazily built manager singleton. Every manager of the system is reached through GetSingleton<T>():
//  1. the one process-wide singleton lock exists before any accessor runs (function-local static, first used on
//     the main thread during start-up);
//  2. under that lock the singleton's own section is built once;
//  3. under its own section the instance is built on first use and destroyed at process exit, in the reverse
//     order of construction.
// T needs a default constructor reachable from here (friend the template when it is private).
#pragma once

#include "base/thread/critical_section.h"

#include <cstdlib>

namespace VaduZiriZOV4er::Base::Template {

Base::Thread::CCriticalSection& GetSingletonLock();

template <class T>
class Singleton {
 public:
  static T* Get() {
    // After exit has destroyed the instance its lock may be gone too: late users get null without touching it.
    if (s_bDestroyed) return nullptr;
    Base::Thread::CCriticalSection* own = OwnLock();
    Base::Thread::CCriticalLock lock(own);
    if (s_pInstance == nullptr && !s_bDestroyed) {
      s_pInstance = new T();
      std::atexit(&Destroy);
    }
    return s_pInstance;
  }
  // True once the instance has been destroyed at exit (late users get null from Get).
  static bool IsDestroyed() { return s_bDestroyed; }

 private:
  static Base::Thread::CCriticalSection* OwnLock() {
    static Base::Thread::CCriticalSection* own = [] {
      Base::Thread::CCriticalLock lock(&GetSingletonLock());
      static Base::Thread::CCriticalSection section;
      return &section;
    }();
    return own;
  }
  static void Destroy() {
    T* instance;
    {
      Base::Thread::CCriticalLock lock(OwnLock());
      instance = s_pInstance;
      s_pInstance = nullptr;
      s_bDestroyed = true;
    }
    delete instance;
  }
  static inline T* s_pInstance = nullptr;
  static inline bool s_bDestroyed = false;
};

template <class T>
T* GetSingleton() {
  return Singleton<T>::Get();
}

}  // namespace VaduZiriZOV4er::Base::Template
