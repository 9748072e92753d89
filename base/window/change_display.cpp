/*
 * Switches the screen to a full-screen mode and puts the desktop's own mode back. m_bChanged links
 * the methods: ChangeDisplay sets it, and Reset and the destructor restore the mode only while it
 * is set. TestDisplayMode merely asks the driver and leaves both screen and flag alone.
 */
#include "base/window/change_display.h"

#include "base/debug/debug_print.h"
#include "platform/win32/kernel.h"
#include "platform/win32/sysinfo.h"
#include "platform/win32/window.h"

namespace VaduZiriZOV4er::Base::AppFrame {
namespace {

DEVMODEA Mode(std::int32_t width, std::int32_t height, std::int32_t depth) {
  DEVMODEA mode{};
  mode.dmSize = sizeof(mode);
  // Only the fields named here are taken into account, so the refresh rate is left to the driver
  // unless ChangeDisplay adds it.
  mode.dmFields = DM_PELSWIDTH | DM_PELSHEIGHT | DM_BITSPERPEL;
  mode.dmPelsWidth = static_cast<DWORD>(width);
  mode.dmPelsHeight = static_cast<DWORD>(height);
  mode.dmBitsPerPel = static_cast<DWORD>(depth);
  return mode;
}

bool IsNtFamily() {
  OSVERSIONINFOA info{};
  info.dwOSVersionInfoSize = sizeof(info);
  return GetVersionExA(&info) && info.dwPlatformId == VER_PLATFORM_WIN32_NT;
}

}  // namespace

bool CChangeDisplayWin32API::ChangeDisplay(std::int32_t width, std::int32_t height, std::int32_t depth) {
  if (depth == 0) return Reset();
  Sleep(100);
  // Set before the attempt, so even after a failed change Reset and the destructor still ask for
  // the desktop mode.
  m_bChanged = true;
  DEVMODEA mode = Mode(width, height, depth);
  if (IsNtFamily()) {
    DEVMODEA desktop{};
    desktop.dmSize = sizeof(desktop);
    if (EnumDisplaySettingsA(nullptr, ENUM_CURRENT_SETTINGS, &desktop)) {
      // Tries the desktop's current refresh rate first, on a copy, so that if the new size does
      // not support it the plain mode below is still free of a rate.
      DEVMODEA withRate = mode;
      withRate.dmFields |= DM_DISPLAYFREQUENCY;
      withRate.dmDisplayFrequency = desktop.dmDisplayFrequency;
      if (ChangeDisplaySettingsA(&withRate, CDS_FULLSCREEN) == DISP_CHANGE_SUCCESSFUL) {
        Sleep(200);
        return true;
      }
    }
  }
  if (ChangeDisplaySettingsA(&mode, CDS_FULLSCREEN) == DISP_CHANGE_SUCCESSFUL) {
    Sleep(200);
    return true;
  }
  return false;
}

bool CChangeDisplayWin32API::TestDisplayMode(std::int32_t width, std::int32_t height, std::int32_t depth) {
  if (depth == 0) return true;
  // A depth of 15 is tested as 16.
  DEVMODEA mode = Mode(width, height, depth == 15 ? 16 : depth);
  return ChangeDisplaySettingsA(&mode, CDS_TEST) == DISP_CHANGE_SUCCESSFUL;
}

bool CChangeDisplayWin32API::Reset() {
  // A null mode returns to the settings stored in the registry. On failure the flag stays set, so
  // a later Reset or the destructor tries again.
  if (m_bChanged && ChangeDisplaySettingsA(nullptr, 0) != DISP_CHANGE_SUCCESSFUL) return false;
  m_bChanged = false;
  return true;
}

CChangeDisplayWin32API::~CChangeDisplayWin32API() {
  if (m_bChanged && ChangeDisplaySettingsA(nullptr, 0) != DISP_CHANGE_SUCCESSFUL) {
    DebugPrintAlways("CChangeDisplayWin32API::_Finalize() 後処理に失敗した");
  }
}

}  // namespace VaduZiriZOV4er::Base::AppFrame
