#include "game/app/app.h"

#include "base/app/initializer.h"
#include "game/app/my_app_base.h"

using namespace VaduZiriZOV4er::Base;

CApp::CApp(CMyAppBase* owner) : m_pOwner(owner) {
  // "FPS" of the settings; 0 (missing or empty) keeps the default of 60 frames per second.
  const int fps = AppFrame::GetInitializerScript()->GetInt("FPS");
  if (fps > 0) m_FPSTimer.SetFPS(static_cast<std::uint32_t>(fps));
}

CApp::~CApp() = default;

void CApp::MainLoop() {
  while (PumpAndIsRunning()) {
    m_FPSTimer.StartMeasure();
    m_FPSTimer.CheckOverrun();
    m_FPSTimer.Wait();
    if (m_pOwner != nullptr) m_pOwner->CountFrame();
  }
}
