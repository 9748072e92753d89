// The translators that play, stop, fade and pan a scenario's music, effects and voices (codes 30-48) through
// the talk manager's sound forwards. Every one runs the common step and lets the script go on (result 2): the
// script never waits for a sound. Restore writes only the slots' descriptions, so that restoring the sound
// manager's state starts the looping sounds.
//
// Groups: 0 music, 1 effects, 2 effects with the group flag, 3 voices, 4 voices with the group flag. Slots are
// 0-29; voice commands address slot param[0] + 1. A command whose slot lies outside the group's slots, and a
// voice command whose param[0] lies outside 0-28, does nothing (logged once per command).
#pragma once

#include "talk/script/translator.h"

#include <string>
#include <vector>

namespace VaduZiriZOV4er::GameLibrary {

// The voice names of a multi-voice list (one a line, first field; comments and empty lines skipped):
// "voice\.ogg" is skipped, the others normalised as a message's voice; at most the first kMaxMultiVoices.
constexpr std::size_t kMaxMultiVoices = 20;
std::vector<std::string> ReadMultiVoiceList(const std::string& list);

// One class per code; the code picks its behaviour from the table in sound_commands.cpp.
class CTransSoundCommand : public CTalkTranslatorBase {
 public:
  explicit CTransSoundCommand(int code) : m_Code(code) {}
  int Translate(SCRIPT_COMMAND* command) override;
  int Restore(SCRIPT_COMMAND* command) override;
  int GetCode() const { return m_Code; }

 private:
  int m_Code;
};

#define ORVANE_SOUND_COMMAND(name, code)                      \
  class name : public CTransSoundCommand {                    \
   public:                                                    \
    name() : CTransSoundCommand(code) {}                      \
  };
ORVANE_SOUND_COMMAND(CTransPlayBGM, 30)
ORVANE_SOUND_COMMAND(CTransStopBGM, 31)
ORVANE_SOUND_COMMAND(CTransStopAllBGM, 32)
ORVANE_SOUND_COMMAND(CTransSetBGMVolume, 33)
ORVANE_SOUND_COMMAND(CTransSetBGMPan, 34)
ORVANE_SOUND_COMMAND(CTransPlaySE, 35)
ORVANE_SOUND_COMMAND(CTransStopSE, 36)
ORVANE_SOUND_COMMAND(CTransStopAllSE, 37)
ORVANE_SOUND_COMMAND(CTransSetSEVolume, 38)
ORVANE_SOUND_COMMAND(CTransSetSEPan, 39)
ORVANE_SOUND_COMMAND(CTransStopAllSound, 40)
ORVANE_SOUND_COMMAND(CTransPlayVoice, 41)
ORVANE_SOUND_COMMAND(CTransStopVoice, 42)
ORVANE_SOUND_COMMAND(CTransStopAllVoice, 43)
ORVANE_SOUND_COMMAND(CTransSetVoiceVolume, 44)
ORVANE_SOUND_COMMAND(CTransSetVoicePan, 45)
ORVANE_SOUND_COMMAND(CTransMultiPlayBGM, 46)
ORVANE_SOUND_COMMAND(CTransMultiPlaySE, 47)
ORVANE_SOUND_COMMAND(CTransMultiPlayVoice, 48)
#undef ORVANE_SOUND_COMMAND

// Fills slots 30-48 of the table.
void RegisterSoundCommands(CTalkTranslatorCreator* table);

}  // namespace VaduZiriZOV4er::GameLibrary
