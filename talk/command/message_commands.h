// The translators that carry a scenario's text and timing: comments, waits, the message window, messages and
// the backlog, the replay test and the story branch (codes 0-8, 60, 61, 73, 89). Each acts on the talk manager
// it is bound to (the host of its factory) and through it on the message manager and the talk state record.
//
// Times in a record are milliseconds, turned into frames as FPS x ms / 1000 (FPS as the settings record holds
// it; 0 when "FPS" is missing).
#pragma once

#include "talk/script/translator.h"

#include <cstdint>
#include <string>

namespace VaduZiriZOV4er::GameLibrary {

class CConfigData;
class CTalkManager;
struct MSG_INFO;

// The talk manager behind a translator's host (null when the host is something else, as in tests of the
// table alone).
CTalkManager* GetTalkManagerOf(ITalkTranslatorHost* host);

// FPS x ms / 1000, truncated, without overflow (a result beyond the int range is clamped).
int ScenarioFrames(const CConfigData* config, std::int32_t ms);
// The voice file of a message: "voice\.ogg" counts as none (empty); any other name gets the "voice\" prefix and
// the ".ogg" suffix when it lacks them (case-sensitive).
std::string NormaliseVoiceName(const std::string& voice);
// The auto countdown of a text: 0 at auto speed 100, else (100 - speed) x byte length / 16 + 25 frames.
int AutoCountdownFrames(int autoSpeed, std::size_t textBytes);

class CTransWait : public CTalkTranslatorBase {
 public:
  int Translate(SCRIPT_COMMAND* command) override;
  int Restore(SCRIPT_COMMAND* command) override;
  // The wait's length in frames: FPS x ms / 1000 + 2, scaled by the effect speed unless fixed.
  static int WaitFrames(const CConfigData* config, std::int32_t ms, bool fixed);
};

class CTransShowMsgWindow : public CTalkTranslatorBase {
 public:
  int Translate(SCRIPT_COMMAND* command) override;
  int Restore(SCRIPT_COMMAND* command) override;
};

class CTransHideMsgWindow : public CTalkTranslatorBase {
 public:
  int Translate(SCRIPT_COMMAND* command) override;
  int Restore(SCRIPT_COMMAND* command) override;
};

class CTransShowMsg : public CTalkTranslatorBase {
 public:
  int Translate(SCRIPT_COMMAND* command) override;
  int Restore(SCRIPT_COMMAND* command) override;
};

// Codes 6 (result 1), 7 and 8 (result 2): nothing but the common step.
class CTransShowBalloon : public CTalkTranslatorBase {
 public:
  int Translate(SCRIPT_COMMAND* command) override;
  int Restore(SCRIPT_COMMAND* command) override;
};
class CTransHideBalloon : public CTalkTranslatorBase {
 public:
  int Translate(SCRIPT_COMMAND* command) override;
  int Restore(SCRIPT_COMMAND* command) override;
};
class CTransHideAllBalloon : public CTransHideBalloon {};

class CTransPushMessageLog : public CTalkTranslatorBase {
 public:
  int Translate(SCRIPT_COMMAND* command) override;
  int Restore(SCRIPT_COMMAND* command) override;
};

class CTransIsPlayView : public CTalkTranslatorBase {
 public:
  int Translate(SCRIPT_COMMAND* command) override;
  int Restore(SCRIPT_COMMAND* command) override;

 private:
  int _Branch(SCRIPT_COMMAND* command);
};

// The story branch: jump[j] with j = entry 5002 + param[0] of the game record's first integer table. A
// number that leaves that table counts as value 0; a value outside 0-15 ends the script; both are logged.
class CTransRootJunction : public CTalkTranslatorBase {
 public:
  static constexpr int kJunctionBase = 5002;
  int Translate(SCRIPT_COMMAND* command) override;
  int Restore(SCRIPT_COMMAND* command) override;
};

class CTransIsZangekiWait : public CTalkTranslatorBase {
 public:
  int Translate(SCRIPT_COMMAND* command) override;
  int Restore(SCRIPT_COMMAND* command) override;
};

// Fills slots 2-8, 60, 61, 73 and 89 of the table.
void RegisterMessageCommands(CTalkTranslatorCreator* table);

}  // namespace VaduZiriZOV4er::GameLibrary
