// CTalkMsgTask: what the message window shows of the current message: the speaker's name and the text, each a
// string texture, the message itself and its voice. The message manager owns it, sets both textures up and
// decides when they appear, type, clear or hide (reaching the textures and the voice directly); this task
// carries out the steps on the message and plays or cuts the voice. Game thread only.
#pragma once

#include "base/templates/mediator.h"
#include "gamebase/text/string_texture.h"
#include "sound/soundex/sound_ex.h"
#include "talk/data/talk_data.h"
#include "talk/message/message_host.h"
#include "talk/message/msg_task_base.h"
#include "talk/message/text_setup.h"

namespace VaduZiriZOV4er::GameLibrary {

class CTalkMsgTask : public ITalkMsgTaskBase, public Base::Template::mediator<ITalkMessageHost> {
 public:
  explicit CTalkMsgTask(ITalkMessageHost* host);
  ~CTalkMsgTask() override = default;
  CTalkMsgTask(const CTalkMsgTask&) = delete;
  CTalkMsgTask& operator=(const CTalkMsgTask&) = delete;

  // ITask: each operation goes to the name, then the text.
  void Initialize() override {}
  void Update() override;
  void Draw() override;
  void OnResetDevice() override;
  void Suspend() override;
  void Resume() override;
  void Finalize() override {}

  // The setup record applied to the name or the text texture (acts at the next SetMessage).
  void SetupName(const TalkTextSetup& setup);
  void SetupText(const TalkTextSetup& setup);
  // Lays out the message's name and text (both hidden) and keeps a copy of the message.
  void SetMessage(const MSG_INFO& message);
  // Forgets the message and hides the name and the text.
  void Clear();
  // Forgets the message only; the name and the text stay as they are (the text may still clear with its effect).
  void ClearMessage() { m_Message.Clear(); }
  // The text is on screen.
  bool IsVisible();
  // The message names a voice file, the voice volume setting is not 0 and its voice type is switched on.
  bool HasVoice();
  // Plays the message's voice once from its start, at the message's volume and pan scaled by the settings;
  // nothing without a voice or while the talk skips. A file that cannot be loaded plays nothing.
  void PlayVoice();
  // Stops the voice when the voice-cut setting is on or the player is leaving for the title screen; otherwise
  // it plays on.
  void CutVoice();

  GameBase::CStringTexture& GetName() { return m_Name; }
  GameBase::CStringTexture& GetText() { return m_Text; }
  Base::Sound::CSoundEx& GetVoice() { return m_Voice; }
  const MSG_INFO& GetMessage() const { return m_Message; }

 private:
  CConfigData* _Config() const;

  GameBase::CStringTexture m_Name;
  GameBase::CStringTexture m_Text;
  MSG_INFO m_Message;
  Base::Sound::CSoundEx m_Voice;
};

}  // namespace VaduZiriZOV4er::GameLibrary
