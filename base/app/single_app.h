// CSingleApp keeps a second copy of the program, started from the same file, from running.
#pragma once

#include "platform/win32/types.h"

#include <string>

namespace VaduZiriZOV4er::Base::AppFrame {

class CSingleApp {
 public:
  CSingleApp() = default;
  virtual ~CSingleApp();
  CSingleApp(const CSingleApp&) = delete;
  CSingleApp& operator=(const CSingleApp&) = delete;

  // Takes the mutex named after the program's own path; true when no other copy holds it. A mutex that
  // cannot be created is logged and gives false, as another copy would. The handle stays open until the
  // object is destroyed.
  virtual bool Check();
  bool IsSingle() const { return m_bSingle; }
  void Close();

  // The mutex name for a module path: "\" turned into "/" and ASCII letters upper-cased, double-byte
  // characters left whole.
  static std::string MakeMutexName(const std::string& modulePath);

 private:
  HANDLE m_hMutex = nullptr;
  bool m_bSingle = false;
};

}  // namespace VaduZiriZOV4er::Base::AppFrame
