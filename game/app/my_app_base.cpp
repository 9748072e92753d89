#include "game/app/my_app_base.h"

#include "base/app/initializer.h"
#include "base/app/app_manager.h"
#include "game/app/app.h"
#include "game/app/scenario_player.h"

using namespace VaduZiriZOV4er::Base;

namespace {
std::atomic<CMyAppBase::WindowInfoOverride> g_windowInfoOverride{nullptr};
}  // namespace

void CMyAppBase::SetWindowInfoOverride(WindowInfoOverride override) { g_windowInfoOverride = override; }

CMyAppBase::CMyAppBase() = default;

CMyAppBase::~CMyAppBase() = default;

void CMyAppBase::MainLoop() {
  CApp app(this);
  app.Run();
}

void CMyAppBase::GetClientSizeOfWindowType(int windowType, int* width, int* height) {
  switch (windowType) {
    case 0:
      *width = AppFrame::GetInitializerScript()->GetInt("WindowWidth");
      *height = AppFrame::GetInitializerScript()->GetInt("WindowHeight");
      break;
    case 1: *width = 1024; *height = 576; break;
    case 2: *width = 800; *height = 450; break;
    case 10: *width = 1280; *height = 960; break;
    case 11: *width = 1024; *height = 768; break;
    default: *width = 800; *height = 600; break;
  }
}

int CMyAppBase::GetStoredWindowType() {
  // The settings record ("cfg.sav") comes with the game's own layer; until then no record is stored.
  return -1;
}

void CMyAppBase::GetWindowInfo(AppFrame::CWindowInfo& info) {
  int width = 800;
  int height = 600;
  // A scenario plays at the window type of the settings record (type 0 when none is stored).
  GetClientSizeOfWindowType(CApp::HasScenarioFile() ? CScenarioPlayer::StoredWindowType() : GetStoredWindowType(),
                            &width, &height);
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
