#include "base/templates/singleton.h"

namespace VaduZiriZOV4er::Base::Template {

Base::Thread::CCriticalSection& GetSingletonLock() {
  // Never destroyed: accessors may run from destructors of other statics at exit.
  static auto* lock = new Base::Thread::CCriticalSection();
  return *lock;
}

}  // namespace VaduZiriZOV4er::Base::Template
