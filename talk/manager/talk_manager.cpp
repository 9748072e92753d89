#include "talk/manager/talk_manager.h"

#include "sound/soundex/sound_ex.h"
#include "talk/script/cg_image_manager_interface.h"
#include "talk/selection/selection_manager.h"
#include "talk/sound/talk_sound_manager.h"

namespace VaduZiriZOV4er::GameLibrary {

CTalkManager::CTalkManager(CConfigData* config, GameBase::CTexturePool* pool, Base::Input::CVirtualKey* keys,
                           Base::Input::IMouse* mouse, bool replay, CGameData* gameData,
                           CTalkTranslatorCreator* table)
    : m_pConfig(config),
      m_pTexturePool(pool),
      m_pVirtualKey(keys),
      m_pMouse(mouse),
      m_pGameData(gameData),
      m_bReplay(replay),
      m_Factory(this, table) {
  m_pMultiVoice = std::make_unique<Base::Sound::CSoundEx>();
  m_pCommandControl = std::make_unique<CScriptCommandControl>(&m_Factory);
  m_pSoundManager = std::make_unique<CTalkSoundManager>(config, this);
  m_pSelectionManager = std::make_unique<CTalkSelectionManager>(config);
}

CTalkManager::~CTalkManager() = default;

void CTalkManager::Reset() {}
void CTalkManager::ClearScript() {}
bool CTalkManager::PlayScript(const std::string&) { return false; }
bool CTalkManager::PlayScriptFrom(const std::string&, std::int32_t) { return false; }
TalkManagerData CTalkManager::GetData() { return m_Data; }
void CTalkManager::SetData(const TalkManagerData&) {}
void CTalkManager::SetDataResetModes(const TalkManagerData&) {}

void CTalkManager::Initialize() {}
void CTalkManager::Update() {}
void CTalkManager::Draw() {}
void CTalkManager::OnResetDevice() {}
void CTalkManager::DrawCapture() {}

void CTalkManager::NotifyUpdateConfig(CConfigData*) {}
CTalkManager::TextTyping CTalkManager::TypingOf(int) { return TextTyping{0, 0, 0, 0}; }

ITalkSoundPreload* CTalkManager::GetSoundPreload() { return m_pSoundManager.get(); }
bool CTalkManager::IsSkipping() { return false; }
std::uint64_t CTalkManager::GetAvailableTextureMemory() { return 0; }
bool CTalkManager::IsBacklogOpen() { return false; }

const std::string& CTalkManager::GetScriptFileName() const { return m_pCommandControl->GetFileName(); }
void CTalkManager::CreateColorLayer(int, std::uint32_t, int, int) {}
void CTalkManager::CreateAuraLayer(int, bool, const std::string&, int) {}
void CTalkManager::CreateTextLayer(int, bool, const std::string&, std::uint32_t, std::uint32_t, int, int, int, int) {}
void CTalkManager::CreateDivideSliderXLayer(int, bool, const std::string&, int, int, int, int, int, int) {}
void CTalkManager::CreateDivideSliderYLayer(int, bool, const std::string&, int, int, int, int, int, int) {}
void CTalkManager::DeleteLayer(int, bool) {}
void CTalkManager::ClearAllLayers() {}
void CTalkManager::SetLayerPos(int, float, float) {}
void CTalkManager::SetLayerScale(int, float, float, float, float) {}
void CTalkManager::SetLayerRotate(int, int, float, float) {}
void CTalkManager::GetLayerSize(int, int* width, int* height) { *width = *height = 0; }
void CTalkManager::SetLayerPosData(int, float, float) {}
void CTalkManager::SetLayerRotateData(int, int, float, float) {}
void CTalkManager::ShowLayer(int) {}
void CTalkManager::ShowLayerNow(int) {}
void CTalkManager::StartInfoAnime(int, bool) {}
void CTalkManager::BeginTransition(int, int) {}
void CTalkManager::BeginFlushFade(int, int, int, int) {}

void CTalkManager::ShowMsgWindow() {}
void CTalkManager::ShowMsgWindowNow() {}
void CTalkManager::StartMessage() {}
void CTalkManager::PushLog(const MSG_INFO&) {}
bool CTalkManager::SetPhaseWindow(const std::string&, int, int) { return false; }
std::string CTalkManager::GetPhaseWindow() { return {}; }
void CTalkManager::OpenBacklog() {}
void CTalkManager::CloseBacklog() {}
void CTalkManager::BacklogBack() {}
void CTalkManager::ReplayVoice() {}
void CTalkManager::CutVoice() {}
void CTalkManager::StopVoice() {}
bool CTalkManager::IsVoiceReplayable() { return false; }

bool CTalkManager::PlaySoundFile(int, int, const std::string&) { return false; }
bool CTalkManager::SetSoundVolume(int, int, int) { return false; }
bool CTalkManager::FadeSoundVolume(int, int, int, int) { return false; }
bool CTalkManager::SetSoundPan(int, int, int, int) { return false; }
bool CTalkManager::PlaySoundSlot(int, int, int, double, int) { return false; }
bool CTalkManager::StopSound(int, int, int) { return false; }
void CTalkManager::StopSoundGroup(int, int) {}
bool CTalkManager::IsSoundPlaying(int, int) { return false; }
bool CTalkManager::IsSameSoundPlaying(int, int, const std::string&) { return false; }
void CTalkManager::FadeOutSounds(int) {}
void CTalkManager::FadeInSounds(int) {}
void CTalkManager::SetSoundData(int, int, const std::string&) {}
void CTalkManager::ClearSoundLoopFlags(int) {}

void CTalkManager::SetMultiVoiceList(const std::vector<std::string>& names) { m_MultiVoiceList = names; }
void CTalkManager::PlayMultiVoice(int, int) {}
void CTalkManager::StopMultiVoice() {}
int CTalkManager::MultiVoiceLevel(int, int) const { return 0; }

void CTalkManager::SetWait(bool, int, bool, bool, bool, bool, bool) {}

bool CTalkManager::HandleInput(bool, bool, int, int) { return true; }
bool CTalkManager::HandleInputWithoutAdvance(bool, bool, int, int) { return true; }
bool CTalkManager::IsAutoAdvanceDue() { return false; }
bool CTalkManager::IsWaiting() { return false; }
bool CTalkManager::CheckWaitInterrupt(bool, bool) { return false; }
bool CTalkManager::HandleAdvanceInput(bool, bool, int, int) { return false; }
void CTalkManager::UpdateMsgWinButtons() {}

bool CTalkManager::IsMsgWinButtonPointed(int) { return false; }
bool CTalkManager::IsMsgWinButtonOn(int) { return false; }
bool CTalkManager::IsMsgWinButtonTurnedOn(int) { return false; }
bool CTalkManager::IsMsgWinButtonTurnedOff(int) { return false; }
bool CTalkManager::IsMsgWinButtonDisabled(int) { return false; }
int CTalkManager::TurnOnMsgWinButton(int) { return -1; }
int CTalkManager::TurnOffMsgWinButton(int) { return -1; }
void CTalkManager::DisableMsgWinButton(int) {}

}  // namespace VaduZiriZOV4er::GameLibrary
