/*
 * Carries out the scenario's sound commands by switching on the command code. A call derives its
 * group and slot from the parameters with TargetOf, turns away a slot outside the range through
 * CheckSlot, and then drives the talk manager; the sound manager itself is used only to edit a
 * slot's description. Translate makes the sounds happen now, while Restore goes through the same
 * commands for their lasting result and starts nothing. The parameter positions differ from code
 * to code, so TargetOf and both switches have to be changed together.
 */
#include "talk/command/sound_commands.h"

#include "base/debug/debug_print.h"
#include "base/file/script_reader.h"
#include "base/util/utility.h"
#include "talk/command/message_commands.h"
#include "talk/manager/talk_manager.h"
#include "talk/record/config_data.h"
#include "talk/sound/talk_sound_manager.h"

namespace VaduZiriZOV4er::GameLibrary {

namespace {

constexpr int kMusic = 0;
constexpr int kSoundCommandsEffects = 1;
constexpr int kSoundCommandsEffects2 = 2;
constexpr int kVoices = 3;
constexpr int kVoices2 = 4;
constexpr int kSlots = CTalkSoundManager::kSlots;
constexpr int kGroups = CTalkSoundManager::kGroups;

// Where a command acts: its group and slot. The effects and voice commands choose the second group by their
// group flag; voice commands address slot param[0] + 1.
struct Target {
  int group = 0;
  int slot = 0;
};

// The group flag sits at a different parameter for each kind of command, so each case reads its
// own. Code 41 with param[0] = 4 and param[5] = 1 gives group 4, slot 5. Codes that act on whole
// groups fall to the default, and their target goes unused.
Target TargetOf(int code, const SCRIPT_COMMAND& command) {
  const auto& p = command.param;
  switch (code) {
    case 35: case 36: case 38: case 39: return {p[5] != 0 ? kSoundCommandsEffects2 : kSoundCommandsEffects, p[0]};
    case 41: return {p[5] != 0 ? kVoices2 : kVoices, p[0] + 1};
    case 42: return {p[2] != 0 ? kVoices2 : kVoices, p[0] + 1};
    case 44: case 45: return {p[3] != 0 ? kVoices2 : kVoices, p[0] + 1};
    // The multi-voice command has no group flag and its slot is not moved by one. Translate uses
    // this target only to set the volume.
    case 48: return {kSoundCommandsEffects, p[0]};
    default: return {kMusic, p[0]};
  }
}

// The codes that address one slot (the others act on whole groups or on nothing).
bool AddressesSlot(int code) { return (code >= 30 && code <= 45 && code != 32 && code != 37 && code != 40 && code != 43) || code == 48; }

// Code 43 is left out because it stops whole groups, and code 48 because its slot is param[0]
// itself; CheckSlot would otherwise apply the voice range to them.
bool IsVoiceCode(int code) { return code == 41 || code == 42 || code == 44 || code == 45; }

// The slot of a command lies in its group's slots (voice commands: param[0] in 0-28); else logged and false.
bool CheckSlot(int code, const SCRIPT_COMMAND& command, const char* operation) {
  if (!AddressesSlot(code)) return true;
  const int slot = TargetOf(code, command).slot;
  const bool voice = IsVoiceCode(code);
  // A voice slot of 0 means that param[0] was -1, so it is refused although slot 0 exists in the
  // group. With 30 slots, param[0] = 28 gives slot 29, the last one, and 29 is refused.
  if (voice ? slot >= 1 && slot < kSlots : slot >= 0 && slot < kSlots) return true;
  // The line shows param[0] as the script wrote it, which for a voice command is one less than the
  // slot that was tested.
  DebugPrintAlways("CTransSoundCommand::%s() コマンド%dのスロット %d は範囲外のため無視します (行 %d)", operation, code,
                   command.param[0], command.line);
  return false;
}

// A null result also covers a missing talk manager, so one test of it in Translate and Restore
// guards both pointers.
CTalkSoundManager* SoundsOf(CTalkManager* talk) { return talk != nullptr ? talk->GetSoundManager() : nullptr; }

// Edits one slot's description (volume, pan, loop flag) without touching its sound.
template <class Edit>
void EditSlotData(CTalkSoundManager* sounds, int group, int slot, Edit edit) {
  // Works on a local description: fields the edit leaves alone go back as they were read, and a
  // slot that cannot be read is not written at all.
  SOUND_DATA data;
  if (!sounds->GetSlotData(group, slot, &data)) return;
  edit(data);
  sounds->SetSlotData(group, slot, data);
}

void StopMultiVoice(CTalkManager* talk) { talk->StopMultiVoice(); }

// Loads and starts a slot: file, volume, pan at once, then play with loops and fade-in.
bool StartSlot(CTalkManager* talk, const Target& t, const SCRIPT_COMMAND& command, int loops) {
  const auto& p = command.param;
  // A failed load does not stop the sequence; volume, pan and play are still requested, and the
  // result only tells the caller. Mind the argument orders: PlaySoundFile and SetSoundPan take the
  // group before the slot, SetSoundVolume and PlaySoundSlot the slot before the group. All are
  // plain ints, so a swap would compile without a word.
  const bool loaded = talk->PlaySoundFile(t.group, t.slot, command.str[0]);
  talk->SetSoundVolume(t.slot, t.group, p[1]);
  talk->SetSoundPan(p[2], t.group, t.slot, 0);
  talk->PlaySoundSlot(t.slot, loops, p[3], 0, t.group);
  return loaded;
}

// The description a restored play command leaves: file recorded, volume and pan saved.
void RecordSlot(CTalkManager* talk, const Target& t, const SCRIPT_COMMAND& command) {
  // The file goes in first; the slot is then read back, and volume and pan are laid over the
  // description found there.
  talk->SetSoundData(t.group, t.slot, command.str[0]);
  EditSlotData(SoundsOf(talk), t.group, t.slot, [&](SOUND_DATA& d) {
    d.volume = command.param[1];
    d.pan = command.param[2];
  });
}

}  // namespace

std::vector<std::string> ReadMultiVoiceList(const std::string& list) {
  std::vector<std::string> names;
  Base::File::CScriptReader reader;
  // The list is the text itself, not a file name, so it is read from memory. Text the reader does
  // not accept gives an empty list.
  if (!reader.LoadMemory(static_cast<std::uint32_t>(list.size()), list.data())) return names;
  std::string field;
  bool dropped = false;
  while (reader.ReadLine(&field, 1)) {
    const std::string name = NormaliseVoiceName(field);
    if (name.empty()) continue;
    // The limit is tested after the empty names are skipped, so only usable names count. With 23
    // usable lines the first 20 are kept, and the flag makes the loss one logged line instead of
    // three.
    if (names.size() == kMaxMultiVoices) {
      dropped = true;
      continue;
    }
    names.push_back(name);
  }
  if (dropped)
    DebugPrintAlways("CTransMultiPlayVoice::Translate() ボイスは先頭の%zu件だけを再生します", kMaxMultiVoices);
  return names;
}

int CTransSoundCommand::Translate(SCRIPT_COMMAND* command) {
  // Runs before the checks, so a command that is then refused for its slot has still had its
  // common step.
  CommonStep(command, GetMediator());
  CTalkManager* talk = GetTalkManagerOf(GetMediator());
  CTalkSoundManager* sounds = SoundsOf(talk);
  if (sounds == nullptr || !CheckSlot(m_Code, *command, "Translate")) return 2;
  const auto& p = command->param;
  const std::string& file = command->str[0];
  const Target t = TargetOf(m_Code, *command);
  switch (m_Code) {
    case 30:
      // Music already playing in this slot runs on without a restart, and the command's volume,
      // pan and fade-in are then not applied either.
      if (talk->IsSameSoundPlaying(t.group, t.slot, file)) break;
      // A loop count of 0 means endless play; Restore sets the loop flag for the same case.
      StartSlot(talk, t, *command, 0);
      if (CConfigData* config = GetMediator()->GetConfigData()) config->MarkSoundHeard(file);
      break;
    case 35:
      if (!talk->IsSameSoundPlaying(t.group, t.slot, file)) StartSlot(talk, t, *command, p[4]);
      break;
    case 41:
      // Stands before the test for the same sound, so the multi-voice playback ends even when the
      // requested voice is already playing.
      StopMultiVoice(talk);
      if (talk->IsSameSoundPlaying(t.group, t.slot, file)) break;
      if (!StartSlot(talk, t, *command, p[4])) {
        std::string folder, name;
        Base::SplitDirectoryAndFileName(file, &folder, &name);
        DebugPrint("VoiceFile NotFind : %s , %s", file.c_str(), name.c_str());
      }
      break;
    case 31: case 36:
      talk->StopSound(t.group, t.slot, p[1]);
      break;
    case 42:
      StopMultiVoice(talk);
      talk->StopSound(t.group, t.slot, p[1]);
      break;
    case 32:
      talk->StopSoundGroup(kMusic, p[1]);
      break;
    case 37:
      talk->StopSoundGroup(kSoundCommandsEffects, p[1]);
      talk->StopSoundGroup(kSoundCommandsEffects2, p[1]);
      break;
    case 40:
      for (int g = 0; g < kGroups; ++g) talk->StopSoundGroup(g, p[1]);
      StopMultiVoice(talk);
      break;
    case 43:
      StopMultiVoice(talk);
      // The voice groups get p[1] + 1 where the other group stops pass p[1] unchanged: a parameter
      // of 0 arrives as 1.
      talk->StopSoundGroup(kVoices, p[1] + 1);
      talk->StopSoundGroup(kVoices2, p[1] + 1);
      break;
    case 33: case 38: case 44:
      talk->FadeSoundVolume(t.slot, t.group, p[1], p[2]);
      break;
    case 34: case 39: case 45:
      // StartSlot passes 0 as the last argument to set the pan at once; here the command supplies
      // it in p[2].
      talk->SetSoundPan(p[1], t.group, t.slot, p[2]);
      break;
    case 48: {
      const std::vector<std::string> names = ReadMultiVoiceList(file);
      talk->SetSoundVolume(t.slot, t.group, p[1]);
      // The running playback is stopped before its list is replaced, and the new list must be in
      // place before PlayMultiVoice.
      StopMultiVoice(talk);
      talk->SetMultiVoiceList(names);
      talk->PlayMultiVoice(p[1], p[2]);
      break;
    }
    default:  // 46, 47
      break;
  }
  return 2;
}

// Leaves out the common step and the test for a sound already playing, since nothing is started
// here; the slot check is the same as in Translate.
int CTransSoundCommand::Restore(SCRIPT_COMMAND* command) {
  CTalkManager* talk = GetTalkManagerOf(GetMediator());
  CTalkSoundManager* sounds = SoundsOf(talk);
  if (sounds == nullptr || !CheckSlot(m_Code, *command, "Restore")) return 2;
  const auto& p = command->param;
  const Target t = TargetOf(m_Code, *command);
  // The effects commands restore into group 1 whatever their group flag.
  const int effects = kSoundCommandsEffects;
  switch (m_Code) {
    case 30:
      RecordSlot(talk, t, *command);
      EditSlotData(sounds, t.group, t.slot, [](SOUND_DATA& d) { d.loop = true; });
      break;
    case 35:
      RecordSlot(talk, {effects, t.slot}, *command);
      // An effect with a loop count, say p[4] = 3, is recorded with the flag off, so it does not
      // start again with the looping sounds.
      EditSlotData(sounds, effects, t.slot, [&](SOUND_DATA& d) { d.loop = p[4] == 0; });
      break;
    case 41:
      RecordSlot(talk, t, *command);
      break;
    case 31:
      talk->StopSound(t.group, t.slot, p[1]);
      break;
    case 36:
      talk->StopSound(effects, t.slot, p[1]);
      break;
    case 32:
      talk->StopSoundGroup(kMusic, p[1]);
      break;
    case 37:
      talk->StopSoundGroup(effects, p[1]);
      break;
    case 40:
      // Passes 0 instead of the command's p[1], which matters only to a live stop.
      for (int g = 0; g < kGroups; ++g) talk->StopSoundGroup(g, 0);
      StopMultiVoice(talk);
      break;
    case 42:
      // Only the loop flag is dropped; file, volume and pan stay in the description. That is
      // enough to keep the voice from starting after a restore.
      EditSlotData(sounds, t.group, t.slot, [](SOUND_DATA& d) { d.loop = false; });
      break;
    case 43:
      talk->ClearSoundLoopFlags(kVoices);
      talk->ClearSoundLoopFlags(kVoices2);
      break;
    case 33: case 38: case 44: {
      const int group = m_Code == 38 ? effects : t.group;
      // Only the end value of a fade is kept: a fade to 60 is recorded as volume 60, and its p[2]
      // is ignored. The pan commands below do the same.
      EditSlotData(sounds, group, t.slot, [&](SOUND_DATA& d) { d.volume = p[1]; });
      break;
    }
    case 34: case 39: case 45: {
      const int group = m_Code == 39 ? effects : t.group;
      EditSlotData(sounds, group, t.slot, [&](SOUND_DATA& d) { d.pan = p[1]; });
      break;
    }
    default:  // 46, 47, 48
      break;
  }
  return 2;
}

// The slot number decides which script code reaches an object, but the code given to its
// constructor decides what it does, so the two must agree. The objects are handed to the table as
// raw pointers and are not released here.
void RegisterSoundCommands(CTalkTranslatorCreator* table) {
  table->Register(30, new CTransPlayBGM());
  table->Register(31, new CTransStopBGM());
  table->Register(32, new CTransStopAllBGM());
  table->Register(33, new CTransSetBGMVolume());
  table->Register(34, new CTransSetBGMPan());
  table->Register(35, new CTransPlaySE());
  table->Register(36, new CTransStopSE());
  table->Register(37, new CTransStopAllSE());
  table->Register(38, new CTransSetSEVolume());
  table->Register(39, new CTransSetSEPan());
  table->Register(40, new CTransStopAllSound());
  table->Register(41, new CTransPlayVoice());
  table->Register(42, new CTransStopVoice());
  table->Register(43, new CTransStopAllVoice());
  table->Register(44, new CTransSetVoiceVolume());
  table->Register(45, new CTransSetVoicePan());
  table->Register(46, new CTransMultiPlayBGM());
  table->Register(47, new CTransMultiPlaySE());
  table->Register(48, new CTransMultiPlayVoice());
}

}  // namespace VaduZiriZOV4er::GameLibrary
