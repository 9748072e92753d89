#include "game/app/app.h"

#include "base/app/initializer.h"
#include "game/app/my_app_base.h"
#include "graphics3d/debug/debug_string_layer.h"
#include "graphics3d/device/d3d_device.h"
#include "graphics3d/device/draw_frame.h"

using namespace VaduZiriZOV4er::Base;

namespace {
constexpr std::uint32_t kClearColour = 0xFF000000;
}  // namespace

CApp::CApp(CMyAppBase* owner) : m_pOwner(owner) {
  // "FPS" of the settings; 0 (missing or empty) keeps the default of 60 frames per second.
  const int fps = AppFrame::GetInitializerScript()->GetInt("FPS");
  if (fps > 0) m_FPSTimer.SetFPS(static_cast<std::uint32_t>(fps));
}

CApp::~CApp() = default;

void CApp::MainLoop() {
  // The Direct3D object and device of the game window (this thread's window).
  m_pDrawFrame = std::make_unique<Graphics::Graphics3D::CDirect3DDrawFrame>();
  Graphics::Graphics3D::CD3DDevice* device = m_pDrawFrame->GetDevice();
  if (device != nullptr) device->CreateDevice();
  if (device != nullptr && AppFrame::GetInitializerScript()->GetInt("DebugMode") != 0)
    m_pDebugLayer = std::make_unique<Auxiliary::CDebugStringLayer3D>();

  while (PumpAndIsRunning()) {
    if (m_pDebugLayer) m_pDebugLayer->Start();
    m_FPSTimer.StartMeasure();
    m_FPSTimer.CheckOverrun();
    if (!m_FPSTimer.IsSkipFrame()) _DrawFrame();
    if (device == nullptr || !device->IsVSyncPresent()) m_FPSTimer.Wait();
    if (m_pOwner != nullptr) m_pOwner->CountFrame();
  }

  // The overlay's textures go before the device they live on.
  m_pDebugLayer.reset();
  m_pDrawFrame.reset();
}

void CApp::_DrawFrame() {
  if (!m_pDrawFrame || m_pDrawFrame->GetDevice() == nullptr || !m_pDrawFrame->GetDevice()->IsReady()) return;
  m_pDrawFrame->Clear(kClearColour);
  if (m_pDrawFrame->BeginScene()) {
    // The scenes draw here as they join the game.
    if (m_pDebugLayer) m_pDebugLayer->Draw();
    m_pDrawFrame->EndScene();
  }
  m_pDrawFrame->Present();
  if (m_pDebugLayer) m_pDebugLayer->Measure();
}
