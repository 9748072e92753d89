#include "game/app/my_app_base.h"

#include "base/app/initializer.h"
#include "base/app/app_manager.h"
#include "game/app/app.h"
#include "game/app/change_window_type.h"
#include "talk/record/setting_index.h"

#include <memory>

using namespace VaduZiriZOV4er;
using namespace VaduZiriZOV4er::Base;
namespace Setting = GameLibrary::Setting;

namespace {
std::atomic<CMyAppBase::WindowInfoOverride> g_windowInfoOverride{nullptr};
}  // namespace

void CMyAppBase::SetWindowInfoOverride(WindowInfoOverride override) { g_windowInfoOverride = override; }

CMyAppBase::CMyAppBase() = default;

CMyAppBase::~CMyAppBase() = default;

void CMyAppBase::MainLoop() {
  // The application object with its settings and game records is large: it lives on the heap, for the length
  // of this call.
  auto app = std::make_unique<CApp>(this);
  app->Run();
}

void CMyAppBase::GetClientSizeOfWindowType(int windowType, int* width, int* height) {
  if (windowType == 0) {
    *width = AppFrame::GetInitializerScript()->GetInt("WindowWidth");
    *height = AppFrame::GetInitializerScript()->GetInt("WindowHeight");
  } else if (!GameLibrary::CConfigData::GetWindowTypeSize(windowType, width, height)) {
    *width = kSafeWidth;
    *height = kSafeHeight;
  }
}

int CMyAppBase::GetStoredWindowType() {
  CChangeWindowType reader;
  return reader.GetConfig().GetSetting(Setting::kWindowType);
}

void CMyAppBase::GetWindowInfo(AppFrame::CWindowInfo& info) {
  int width = kSafeWidth;
  int height = kSafeHeight;
  // The window opens at the size of the previous run's window type unless its switch forces 800 x 600; the
  // frame loop then keeps it at that type's size.
  int useWindowType = 0;
  {
    CChangeWindowType reader;
    useWindowType = reader.GetConfig().GetSetting(Setting::kUseWindowType);
  }
  if (useWindowType != 0) GetClientSizeOfWindowType(GetStoredWindowType(), &width, &height);
  info.width = width;
  info.height = height;
  info.title = AppFrame::GetInitializerScript()->GetString("WindowTitle");
  info.wndClass.hIcon = LoadIconA(info.wndClass.hInstance, "ID_ICON");
  info.wndClass.hIconSm = LoadIconA(info.wndClass.hInstance, "ID_ICON");
  if (WindowInfoOverride override = g_windowInfoOverride.load()) override(info);
}

bool CMyAppBase::ConfirmClose() {
  return MessageBoxA(AppFrame::GetCurrentHwnd(), "ゲームを終了します。\nよろしいですか？", "終了確認",
                     MB_YESNO | MB_ICONINFORMATION) == IDYES;
}
