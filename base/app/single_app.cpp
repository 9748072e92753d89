#include "base/app/single_app.h"

#include "base/debug/debug_print.h"
#include "platform/win32/file.h"
#include "platform/win32/kernel.h"

namespace VaduZiriZOV4er::Base::AppFrame {
namespace {
bool IsLeadByte(unsigned char c) { return (c >= 0x81 && c <= 0x9F) || (c >= 0xE0 && c <= 0xFC); }
}  // namespace

CSingleApp::~CSingleApp() { Close(); }

void CSingleApp::Close() {
  if (m_hMutex != nullptr) {
    CloseHandle(m_hMutex);
    m_hMutex = nullptr;
  }
}

std::string CSingleApp::MakeMutexName(const std::string& modulePath) {
  std::string name = modulePath;
  for (std::size_t i = 0; i < name.size(); ++i) {
    const unsigned char c = static_cast<unsigned char>(name[i]);
    if (IsLeadByte(c)) {
      ++i;  // the trail byte is never a separator or a letter
      continue;
    }
    if (c == '\\') name[i] = '/';
    else if (c >= 'a' && c <= 'z') name[i] = static_cast<char>(c - 'a' + 'A');
  }
  return name;
}

bool CSingleApp::Check() {
  Close();
  char path[MAX_PATH + 1] = {};
  const DWORD n = GetModuleFileNameA(nullptr, path, MAX_PATH);
  const std::string name = MakeMutexName(std::string(path, n <= MAX_PATH ? n : MAX_PATH));
  SetLastError(0);
  m_hMutex = CreateMutexA(nullptr, TRUE, name.c_str());
  if (m_hMutex == nullptr) {
    // A lock that cannot be made guards nothing: it ends the program as a failed named mutex does, rather than
    // letting a second copy run unseen.
    DebugPrintAlways("CSingleApp::Check() ミューテックスの作成に失敗しました。[%s][error:%u]", name.c_str(),
                     static_cast<unsigned>(GetLastError()));
    m_bSingle = false;
    return false;
  }
  m_bSingle = GetLastError() != ERROR_ALREADY_EXISTS;
  return m_bSingle;
}

}  // namespace VaduZiriZOV4er::Base::AppFrame
