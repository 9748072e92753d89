/*
 * Carries out the script commands for waiting, the message window, messages and their log, and the
 * flow of the script. Each translator fetches the talk manager through its mediator and falls back
 * to a fixed result when there is none. A message passes through voice lookup into one MSG_INFO,
 * which goes to the message manager and the log before the talk manager starts it. The flow
 * commands move the command control themselves and report through their result that a jump was
 * made.
 */
#include "talk/command/message_commands.h"

#include "base/debug/debug_print.h"
#include "base/file/file.h"
#include "base/util/utility.h"
#include "talk/data/game_data.h"
#include "talk/data/talk_data.h"
#include "talk/manager/talk_manager.h"
#include "talk/message/message_manager.h"
#include "talk/record/config_data.h"
#include "talk/record/setting_index.h"

#include <algorithm>
#include <climits>

namespace VaduZiriZOV4er::GameLibrary {

namespace {

constexpr char kVoicePrefix[] = "voice\\";
constexpr char kVoiceSuffix[] = ".ogg";
// What the prefix and suffix give with no name between them; it is treated as no voice.
constexpr char kNoVoice[] = "voice\\.ogg";
constexpr int kJumpResult = 4;
// The base of a range: a junction returns this plus the index of the branch taken.
constexpr int kBranchResult = 5;

// Starting rfind at position 0 compares only the beginning of the text instead of searching all of
// it.
bool StartsWith(const std::string& text, const std::string& head) { return text.rfind(head, 0) == 0; }
bool EndsWith(const std::string& text, const std::string& tail) {
  // The length test must come first: the subtraction is unsigned and would wrap for a text shorter
  // than the tail.
  return text.size() >= tail.size() && text.compare(text.size() - tail.size(), tail.size(), tail) == 0;
}

bool FileOpens(const std::string& path) {
  Base::File::CFile file;
  return file.Load(path) == 1;
}

// The fallback covers a missing host as well as a missing configuration, so callers can pass their
// mediator unchecked.
int SettingOf(ITalkTranslatorHost* host, int n, int fallback) {
  const CConfigData* config = host != nullptr ? host->GetConfigData() : nullptr;
  return config != nullptr ? config->GetSetting(n) : fallback;
}

// Skipping, or the effects switch off: the window changes at once.
bool AtOnce(ITalkTranslatorHost* host) { return host->IsSkipping() || SettingOf(host, Setting::kEffects, 1) == 0; }

// The message of a record (name str[0], text str[1], voice str[2], volume param[0], pan param[1]).
MSG_INFO MakeMessage(const SCRIPT_COMMAND& command, const std::string& voice, const CConfigData* config) {
  // The voice comes as its own argument, not from str[2], because the callers clean it up in
  // different ways first.
  MSG_INFO message;
  message.voiceChar = config != nullptr ? config->GetVoiceType(voice) : 0;
  message.name = command.str[0];
  message.text = command.str[1];
  message.voice = voice;
  message.volume = command.param[0];
  message.pan = command.param[1];
  return message;
}

// The message command's voice: normalised, then the file layer is asked for it; when it is missing the name
// without the folder is tried, and a voice found nowhere is logged and kept.
std::string ResolveVoice(const std::string& given) {
  std::string voice = NormaliseVoiceName(given);
  if (voice.empty() || FileOpens(voice)) return voice;
  // Drops the six characters of "voice\" that NormaliseVoiceName put there or found: "a01" is
  // tried as "voice\a01.ogg", then as "a01.ogg".
  const std::string bare = voice.substr(std::min<std::size_t>(voice.size(), 6));
  if (FileOpens(bare)) return bare;
  std::string folder, name;
  Base::SplitDirectoryAndFileName(voice, &folder, &name);
  DebugPrint("VoiceFile NotFind : %s , %s", voice.c_str(), name.c_str());
  return voice;
}

}  // namespace

// A non-null result proves that the host is there too, which is why callers check only the manager
// and then use GetMediator() freely.
CTalkManager* GetTalkManagerOf(ITalkTranslatorHost* host) { return host != nullptr ? host->GetTalkManager() : nullptr; }

int ScenarioFrames(const CConfigData* config, std::int32_t ms) {
  const std::int64_t fps = config != nullptr ? config->GetFPS() : 0;
  // Multiplying in 64 bits avoids overflow, and the division drops fractions: at 60 fps, 500 ms
  // gives 30 frames and 10 ms gives 0. Without a configuration the result is 0.
  const std::int64_t frames = fps * static_cast<std::int64_t>(ms) / 1000;
  // The upper limit stops two short of INT_MAX so that WaitFrames can add its 2 without overflow.
  return static_cast<int>(std::clamp<std::int64_t>(frames, INT_MIN, INT_MAX - 2));
}

std::string NormaliseVoiceName(const std::string& voice) {
  if (voice.empty() || voice == kNoVoice) return std::string();
  std::string name = voice;
  // Each part is added only where it is absent, so a complete name passes unchanged and
  // normalising twice does no harm. The comparison is case-sensitive.
  if (!StartsWith(name, kVoicePrefix)) name = kVoicePrefix + name;
  if (!EndsWith(name, kVoiceSuffix)) name += kVoiceSuffix;
  return name;
}

int AutoCountdownFrames(int autoSpeed, std::size_t textBytes) {
  // Speed 100 gives 0, without the 25 frames that the formula adds for any other speed.
  if (autoSpeed == 100) return 0;
  // The length is in bytes, not characters. Speed 50 with 32 bytes gives 50 * 32 / 16 + 25 = 125
  // frames.
  const std::int64_t frames = static_cast<std::int64_t>(100 - autoSpeed) * static_cast<std::int64_t>(textBytes) / 16 + 25;
  return static_cast<int>(std::clamp<std::int64_t>(frames, INT_MIN, INT_MAX));
}

// ---- wait (code 2) ------------------------------------------------------------------------------------------

int CTransWait::WaitFrames(const CConfigData* config, std::int32_t ms, bool fixed) {
  // 500 ms at 60 fps is 30 + 2 = 32 frames. A fixed wait keeps that; otherwise the effect speed
  // scales it as a percentage, so a setting of 50 gives 16.
  int frames = ScenarioFrames(config, ms) + 2;
  if (!fixed) {
    const int speed = config != nullptr ? config->GetSetting(Setting::kEffectSpeed) : 100;
    frames = static_cast<int>(static_cast<double>(frames) * (static_cast<double>(speed) / 100.0));
  }
  return frames;
}

int CTransWait::Translate(SCRIPT_COMMAND* command) {
  CommonStep(command, GetMediator());
  CTalkManager* talk = GetTalkManagerOf(GetMediator());
  if (talk == nullptr) return 1;
  const auto& p = command->param;
  const bool fixed = p[1] != 0;
  talk->SetWait(fixed, WaitFrames(GetMediator()->GetConfigData(), p[0], fixed), p[2] != 0, true, true, p[5] != 0,
                p[6] != 0);
  return 1;
}

int CTransWait::Restore(SCRIPT_COMMAND* command) {
  CTalkManager* talk = GetTalkManagerOf(GetMediator());
  if (talk == nullptr) return 1;
  const auto& p = command->param;
  const bool fixed = p[1] != 0;
  // Here the fourth and fifth arguments come from p[3] and p[4] and the last two are off, whereas
  // Translate turns the former on and reads the latter from p[5] and p[6].
  talk->SetWait(fixed, WaitFrames(GetMediator()->GetConfigData(), p[0], fixed), p[2] != 0, p[3] != 0, p[4] != 0,
                false, false);
  return 1;
}

// ---- message window (codes 3, 4) ----------------------------------------------------------------------------

int CTransShowMsgWindow::Translate(SCRIPT_COMMAND* command) {
  CommonStep(command, GetMediator());
  if (CTalkManager* talk = GetTalkManagerOf(GetMediator())) talk->ShowMsgWindow();
  return 1;
}

int CTransShowMsgWindow::Restore(SCRIPT_COMMAND*) {
  // Restoring puts the window up at once instead of going through the normal opening.
  if (CTalkManager* talk = GetTalkManagerOf(GetMediator())) talk->ShowMsgWindowNow();
  return 1;
}

int CTransHideMsgWindow::Translate(SCRIPT_COMMAND* command) {
  CommonStep(command, GetMediator());
  CTalkManager* talk = GetTalkManagerOf(GetMediator());
  if (talk == nullptr) return 1;
  talk->CloseBacklog();
  CTalkMessageManager* messages = talk->GetMessageManager();
  // While skipping or with effects off, text and window go together and nothing is left to
  // animate.
  if (AtOnce(GetMediator())) {
    messages->HideAll();
    return 1;
  }
  messages->BeginHideMessage();
  // The window closes once the text is gone.
  const int state = messages->GetWinTask().GetState();
  // A request is made only if the window is not already hidden, closing or due to be hidden;
  // otherwise it would replace a pending kWindowHide with the slower hide.
  if (messages->m_WindowRequest != CTalkMessageManager::kWindowHide && state != CTalkMsgWinTask::kHidden &&
      state != CTalkMsgWinTask::kClosing)
    messages->m_WindowRequest = CTalkMessageManager::kWindowBeginHide;
  return 1;
}

int CTransHideMsgWindow::Restore(SCRIPT_COMMAND*) {
  CTalkManager* talk = GetTalkManagerOf(GetMediator());
  if (talk == nullptr) return 1;
  talk->CloseBacklog();
  talk->GetMessageManager()->HideAll();
  return 1;
}

// ---- messages (codes 5, 89) ---------------------------------------------------------------------------------

int CTransShowMsg::Translate(SCRIPT_COMMAND* command) {
  CommonStep(command, GetMediator());
  CTalkManager* talk = GetTalkManagerOf(GetMediator());
  if (talk == nullptr) return 1;
  const CConfigData* config = GetMediator()->GetConfigData();
  // The display and the log share this one message, so the log entry holds the voice name that was
  // found, not the one in the script.
  const MSG_INFO message = MakeMessage(*command, ResolveVoice(command->str[2]), config);
  talk->GetMessageManager()->SetMessage(message);
  talk->PushLog(message);
  // The countdown depends on the text length; without a configuration the speed counts as 50.
  talk->SetAutoCount(
      AutoCountdownFrames(config != nullptr ? config->GetSetting(Setting::kAutoSpeed) : 50, message.text.size()));
  talk->StartMessage();
  // At text speed 100 or while skipping, the whole text is shown at once. This follows
  // StartMessage, so it acts on the message just started.
  if (SettingOf(GetMediator(), Setting::kTextSpeed, 50) == 100 || GetMediator()->IsSkipping()) {
    talk->GetMessageManager()->ShowMessage();
    talk->SetMessageLayerVisible(true);
  }
  return 1;
}

int CTransShowMsg::Restore(SCRIPT_COMMAND*) { return 1; }

int CTransPushMessageLog::Translate(SCRIPT_COMMAND* command) {
  CommonStep(command, GetMediator());
  return Restore(command);
}

int CTransPushMessageLog::Restore(SCRIPT_COMMAND* command) {
  CTalkManager* talk = GetTalkManagerOf(GetMediator());
  if (talk == nullptr) return 2;
  // Only the empty voice name is cleared. Unlike the message command, this adds no folder or
  // suffix and looks for no file, so "a01" is logged as "a01".
  const std::string voice = command->str[2] == kNoVoice ? std::string() : command->str[2];
  talk->PushLog(MakeMessage(*command, voice, GetMediator()->GetConfigData()));
  return 2;
}

// ---- balloons (codes 6-8) -----------------------------------------------------------------------------------

int CTransShowBalloon::Translate(SCRIPT_COMMAND* command) {
  CommonStep(command, GetMediator());
  return 1;
}
int CTransShowBalloon::Restore(SCRIPT_COMMAND*) { return 1; }
int CTransHideBalloon::Translate(SCRIPT_COMMAND* command) {
  CommonStep(command, GetMediator());
  return 2;
}
int CTransHideBalloon::Restore(SCRIPT_COMMAND*) { return 2; }

// ---- flow (codes 60, 61, 73) --------------------------------------------------------------------------------

int CTransIsPlayView::_Branch(SCRIPT_COMMAND* command) {
  CTalkManager* talk = GetTalkManagerOf(GetMediator());
  // Outside a replay the script simply goes on. In a replay it moves to jump[0], and the different
  // result reports the jump.
  if (talk == nullptr || !talk->IsReplay()) return 2;
  GetMediator()->GetCommandControl()->Jump(command->jump[0]);
  return kJumpResult;
}

int CTransIsPlayView::Translate(SCRIPT_COMMAND* command) {
  CommonStep(command, GetMediator());
  return _Branch(command);
}

int CTransIsPlayView::Restore(SCRIPT_COMMAND* command) { return _Branch(command); }

int CTransRootJunction::Translate(SCRIPT_COMMAND* command) {
  CommonStep(command, GetMediator());
  CTalkManager* talk = GetTalkManagerOf(GetMediator());
  CScriptCommandControl* control = GetMediator() != nullptr ? GetMediator()->GetCommandControl() : nullptr;
  if (talk == nullptr || control == nullptr) return 2;
  // Added in 64 bits, so an extreme param[0] ends in the range check below instead of wrapping
  // into a valid entry.
  const std::int64_t entry = static_cast<std::int64_t>(kJunctionBase) + command->param[0];
  std::int32_t value = 0;
  CGameData* game = talk->GetGameData();
  // An entry out of range is logged and leaves value at 0, so the script takes jump[0]. The same
  // happens, without a log line, when there is no game data or its array is too short.
  if (entry < 0 || entry >= CGameData::kIntCount) {
    DebugPrintAlways("CTransRootJunction::Translate() 分岐番号 %d は範囲外のため値0として扱います (行 %d)",
                     command->param[0], command->line);
  } else if (game != nullptr && static_cast<std::size_t>(entry) < game->m_IntA.size()) {
    value = game->m_IntA[static_cast<std::size_t>(entry)];
  }
  // The stored value is used as an index into jump, so it has to be checked first. A bad one is
  // logged and sends the script to 0, which the log text describes as ending it.
  if (value < 0 || value >= kScriptJumpCount) {
    DebugPrintAlways("CTransRootJunction::Translate() 分岐値 %d は範囲外のためスクリプトを終了します (行 %d)", value,
                     command->line);
    control->Jump(0);
    return kJumpResult;
  }
  control->Jump(command->jump[static_cast<std::size_t>(value)]);
  // The result also tells which way was taken: value 2 jumps to jump[2] and returns 7.
  return kBranchResult + value;
}

// The same operation, common step included.
int CTransRootJunction::Restore(SCRIPT_COMMAND* command) { return Translate(command); }

int CTransIsZangekiWait::Translate(SCRIPT_COMMAND* command) {
  CommonStep(command, GetMediator());
  // Restore holds the shared work, so playing the command differs only by the common step.
  return Restore(command);
}

int CTransIsZangekiWait::Restore(SCRIPT_COMMAND*) {
  if (CTalkManager* talk = GetTalkManagerOf(GetMediator())) talk->SetZangekiWait(true);
  return 1;
}

// ---- the table ----------------------------------------------------------------------------------------------

void RegisterMessageCommands(CTalkTranslatorCreator* table) {
  // The codes are written out by hand here, so a new command needs its own line. The table
  // receives the objects, and nothing here deletes them.
  table->Register(2, new CTransWait());
  table->Register(3, new CTransShowMsgWindow());
  table->Register(4, new CTransHideMsgWindow());
  table->Register(5, new CTransShowMsg());
  table->Register(6, new CTransShowBalloon());
  table->Register(7, new CTransHideBalloon());
  table->Register(8, new CTransHideAllBalloon());
  table->Register(60, new CTransIsPlayView());
  table->Register(61, new CTransRootJunction());
  table->Register(73, new CTransIsZangekiWait());
  table->Register(89, new CTransPushMessageLog());
}

}  // namespace VaduZiriZOV4er::GameLibrary
