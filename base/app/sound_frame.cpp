/*
 * Calls the installed handlers as a frame is built and destroyed, giving both the window handle
 * taken at construction, even if the thread's current window has changed since.
 */
#include "base/app/sound_frame.h"

#include "base/app/app_manager.h"

#include <atomic>

namespace VaduZiriZOV4er::Base::Sound {
namespace {
// Constant-initialised, so a handler installed during another file's static initialisation is not
// overwritten later.
std::atomic<DirectSoundInitializeHandler> g_initialize{nullptr};
std::atomic<DirectSoundReleaseHandler> g_release{nullptr};
}  // namespace

void SetDirectSoundFrameHandlers(DirectSoundInitializeHandler initialize, DirectSoundReleaseHandler release) {
  g_initialize = initialize;
  g_release = release;
}

CDirectSoundFrame::CDirectSoundFrame() : m_hWnd(AppFrame::GetCurrentHwnd()) {
  if (DirectSoundInitializeHandler init = g_initialize.load()) init(m_hWnd);
}

CDirectSoundFrame::~CDirectSoundFrame() {
  if (DirectSoundReleaseHandler release = g_release.load()) release(m_hWnd);
}

}  // namespace VaduZiriZOV4er::Base::Sound
