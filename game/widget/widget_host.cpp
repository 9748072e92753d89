/*
 * Passes the widgets' questions and commands on to the application object. Without one, the
 * questions get fixed idle answers and the commands do nothing, so a widget needs no null checks
 * of its own.
 */
#include "game/widget/widget_host.h"

#include "game/app/app.h"

int CAppWidgetHost::GetSetting(int index) {
  if (m_pApp != nullptr) return m_pApp->m_Config.GetSetting(index);
  // Built once at the first call without an application, shared by all hosts and never freed.
  // SetSetting does not reach it, so these answers stay the defaults.
  static const auto* defaults = [] {
    auto* config = new VaduZiriZOV4er::GameLibrary::CConfigData;
    config->SetDefaults();
    return config;
  }();
  return defaults->GetSetting(index);
}

void CAppWidgetHost::SetSetting(int index, int value) {
  if (m_pApp != nullptr) m_pApp->m_Config.SetSetting(index, value);
}

void CAppWidgetHost::ApplyConfig() {
  if (m_pApp != nullptr) m_pApp->ApplyConfig();
}

int CAppWidgetHost::GetClientWidth() {
  if (m_pApp == nullptr) return 1280;
  RECT client{};
  // A client area of width 0, as a minimised window has, falls through to the configured width, so
  // the layout scale does not drop to 0 with it.
  if (m_pApp->GetHwnd() != nullptr && GetClientRect(m_pApp->GetHwnd(), &client) && client.right > 0)
    return static_cast<int>(client.right);
  return m_pApp->m_Config.GetScreenWidth();
}

void CAppWidgetHost::PlaySound(Sound sound) {
  if (m_pApp == nullptr) return;
  switch (sound) {
    case kDecideSound: m_pApp->PlayDecideSound(); break;
    case kCancelSound: m_pApp->PlayCancelSound(); break;
    case kCursorSound: m_pApp->PlayCursorSound(); break;
  }
}

void CAppWidgetHost::JumpScene(SceneId id, int transKind, int transFrames) {
  if (m_pApp != nullptr) m_pApp->JumpScene(id, transKind, transFrames);
}

void CAppWidgetHost::CallScene(SceneId id, int transFrames) {
  if (m_pApp != nullptr) m_pApp->CallScene(id, transFrames);
}

void CAppWidgetHost::ReturnScene() {
  if (m_pApp != nullptr) m_pApp->ReturnScene();
}

bool CAppWidgetHost::IsSceneChanging() { return m_pApp != nullptr && m_pApp->IsSceneChanging(); }

bool CAppWidgetHost::IsClick() { return m_pApp != nullptr && m_pApp->m_Mouse.IsLeftPushDown(); }

int CAppWidgetHost::GetWheel() { return m_pApp != nullptr ? m_pApp->m_Mouse.GetWheel() : 0; }

POINT CAppWidgetHost::GetPointer() {
  // Stays far outside the window when there is no application, so no item counts as pointed at.
  POINT p{-9999, -9999};
  if (m_pApp != nullptr) m_pApp->m_Mouse.GetPos(&p);
  return p;
}

bool CAppWidgetHost::IsKeyPushDown(int key) { return m_pApp != nullptr && m_pApp->m_VirtualKey.IsPushDown(key); }

int CAppWidgetHost::GetStoryCount() { return m_pApp != nullptr ? m_pApp->m_StoryCount : 0; }
int CAppWidgetHost::GetReplayStoryCount() { return m_pApp != nullptr ? m_pApp->m_ReplayStoryCount : 0; }
bool CAppWidgetHost::IsReplayTalkWanted() { return m_pApp != nullptr && m_pApp->m_ReplayTalkWanted; }
