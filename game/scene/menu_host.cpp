/*
 * Passes the menu screens' requests on to the application object and to sound objects. Without an
 * application the getters answer with neutral values (0, or a volume factor of 1), and the setters
 * and the input lock do nothing. Music can be called in either case, because SetApp leaves a sound
 * object in place.
 */
#include "game/scene/menu_host.h"

#include "base/app/initializer.h"
#include "base/util/utility.h"
#include "game/app/app.h"
#include "sound/soundex/sound_ex.h"

namespace Sound = VaduZiriZOV4er::Base::Sound;

// m_pOwned is declared before m_pSound and so is initialised first; get() relies on that order.
CMenuSound::CMenuSound() : m_pOwned(std::make_unique<Sound::CSoundEx>()), m_pSound(m_pOwned.get()) {}
// m_pOwned stays null, so the borrowed sound is not deleted here and must outlive this object.
CMenuSound::CMenuSound(Sound::CSoundEx* sound) : m_pSound(sound) {}
CMenuSound::~CMenuSound() = default;

bool CMenuSound::Load(const std::string& file) { return m_pSound->Load(file); }
void CMenuSound::SetVolumeLevel(int level) { m_pSound->SetVolumeLevel(level); }
bool CMenuSound::Play(bool loop) { return m_pSound->Play(loop, 0.0); }
bool CMenuSound::FadeIn(int ms) { return m_pSound->FadeIn(0, ms, 0.0); }
bool CMenuSound::FadeOut(int ms) { return m_pSound->FadeOut(ms); }
void CMenuSound::Stop() { m_pSound->Stop(); }
bool CMenuSound::IsPlay() { return m_pSound->IsPlay(); }

// With m_pMusic still null, SetApp does not return early even for a null app, and the music object
// gets made.
CAppMenuHost::CAppMenuHost(CApp* app) : m_pApp(nullptr) { SetApp(app); }
CAppMenuHost::~CAppMenuHost() = default;

void CAppMenuHost::SetApp(CApp* app) {
  // The same application keeps its music object; a different one replaces it, which ends
  // references obtained from Music().
  if (app == m_pApp && m_pMusic) return;
  m_pApp = app;
  m_pMusic = app != nullptr ? std::make_unique<CMenuSound>(&app->m_BGM) : std::make_unique<CMenuSound>();
}

int CAppMenuHost::GetGlobal(int n) { return m_pApp != nullptr ? m_pApp->m_Config.GetGlobal(n) : 0; }
void CAppMenuHost::SetGlobal(int n, int value) {
  if (m_pApp != nullptr) m_pApp->m_Config.SetGlobal(n, value);
}
float CAppMenuHost::GetVolumeFactor(int category) {
  return m_pApp != nullptr ? m_pApp->m_Config.GetVolumeFactor(category) : 1.0f;
}
void CAppMenuHost::MarkSoundHeard(const std::string& file) {
  if (m_pApp != nullptr) m_pApp->m_Config.MarkSoundHeard(file);
}
IMenuSound& CAppMenuHost::Music() { return *m_pMusic; }
std::unique_ptr<IMenuSound> CAppMenuHost::MakeSound() { return std::make_unique<CMenuSound>(); }
void CAppMenuHost::LockInput(int ms) {
  if (m_pApp == nullptr) return;
  // ms must not be negative: the cast would turn -1 into 4294967295.
  m_pApp->m_Mouse.Lock(static_cast<std::uint32_t>(ms));
  m_pApp->m_Keyboard.Lock(static_cast<std::uint32_t>(ms));
}
bool CAppMenuHost::ShellOpen(const std::string& operation, const std::string& file) {
  return VaduZiriZOV4er::Base::ShellOpen(operation, file);
}
int CAppMenuHost::GetStartSetting(const std::string& key) {
  return VaduZiriZOV4er::Base::AppFrame::GetInitializerScript()->GetInt(key);
}

void CAppMenuHost::RequestWindowType(int type) {
  if (m_pApp != nullptr) m_pApp->m_RequestedWindowType = type;
}
