/*
 * Holds the current message as two string textures and a voice, passing each task call to the name
 * first and the text second. SetMessage fills the textures and keeps the copy of the message that
 * the voice methods read, so it has to come before them. The voice settings are fetched through
 * the host on each call, so a changed volume or switch counts from the next PlayVoice.
 */
#include "talk/message/msg_task.h"

#include "talk/record/config_data.h"
#include "talk/record/setting_index.h"

namespace VaduZiriZOV4er::GameLibrary {

namespace {
constexpr int kMsgTaskVoiceCategory = 3;
constexpr int kMsgTaskPanScale = 10;  // message pan -100..100 to the sound's pan levels
}  // namespace

CTalkMsgTask::CTalkMsgTask(ITalkMessageHost* host) : Base::Template::mediator<ITalkMessageHost>(host) {}

CConfigData* CTalkMsgTask::_Config() const { return m_pMediator != nullptr ? m_pMediator->GetConfigData() : nullptr; }

void CTalkMsgTask::Update() {
  m_Name.Update();
  m_Text.Update();
}

void CTalkMsgTask::Draw() {
  m_Name.Draw();
  m_Text.Draw();
}

void CTalkMsgTask::OnResetDevice() {
  m_Name.OnResetDevice();
  m_Text.OnResetDevice();
}

void CTalkMsgTask::Suspend() {
  m_Name.Suspend();
  m_Text.Suspend();
}

void CTalkMsgTask::Resume() {
  m_Name.Resume();
  m_Text.Resume();
}

void CTalkMsgTask::SetupName(const TalkTextSetup& setup) { ApplyTextSetup(m_Name, setup); }

void CTalkMsgTask::SetupText(const TalkTextSetup& setup) { ApplyTextSetup(m_Text, setup); }

void CTalkMsgTask::SetMessage(const MSG_INFO& message) {
  m_Name.SetString(message.name);
  m_Text.SetString(message.text);
  m_Message = message;
}

void CTalkMsgTask::Clear() {
  m_Message.Clear();
  m_Name.Hide();
  m_Text.Hide();
}

bool CTalkMsgTask::IsVisible() { return m_Text.IsVisible(); }

bool CTalkMsgTask::HasVoice() {
  const CConfigData* config = _Config();
  if (config == nullptr || m_Message.voice.empty()) return false;
  return config->GetSetting(Setting::CategoryVolume(kMsgTaskVoiceCategory)) != 0 &&
         config->GetVoiceSwitch(m_Message.voiceChar) != 0;
}

void CTalkMsgTask::PlayVoice() {
  // HasVoice is tested first because it is false without a host, so m_pMediator is dereferenced
  // here only when it is set.
  if (!HasVoice() || m_pMediator->IsSkipping()) return;
  if (!m_Voice.Load(m_Message.voice)) return;
  m_Voice.SetVolumeLevel(TalkVoiceLevel(*_Config(), m_Message.volume, m_Message.voiceChar));
  // A message pan of -25 becomes level -250.
  m_Voice.SetPanLevel(m_Message.pan * kMsgTaskPanScale);
  m_Voice.Play(false, 0.0);
}

void CTalkMsgTask::CutVoice() {
  const CConfigData* config = _Config();
  // Without settings the voice is left playing.
  if (config == nullptr) return;
  if (config->GetSetting(Setting::kVoiceCut) != 0 || config->GetSetting(Setting::kLeavingForTitle) != 0) {
    m_Voice.Stop();
  }
}

}  // namespace VaduZiriZOV4er::GameLibrary
