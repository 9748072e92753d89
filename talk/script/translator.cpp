/*
 * Holds the step that talk commands share, the read-ahead that requests pictures and sounds before
 * they are needed, and the table that maps a command code to its translator. The factory's
 * Create() looks up the table, hands the translator the current host and returns it; a Translate()
 * that calls CommonStep() reports the line, marks it as read and, at certain commands, starts
 * PreloadAhead(). The table owns the translators and hands out the same objects again and again,
 * so Release() deletes nothing.
 */
#include "talk/script/translator.h"

#include "base/app/initializer.h"
#include "base/debug/debug_print.h"
#include "base/file/file_pool.h"
#include "base/templates/singleton.h"
#include "base/util/utility.h"
#include "talk/command/effect_commands.h"
#include "talk/command/message_commands.h"
#include "talk/command/picture_commands.h"
#include "talk/command/sound_commands.h"
#include "talk/data/talk_data.h"
#include "talk/record/config_data.h"
#include "talk/script/cg_image_manager_interface.h"
#include "talk/script/script_tool.h"

#include <atomic>

namespace VaduZiriZOV4er::GameLibrary {

namespace {

constexpr int kCodeWait = 2;
constexpr int kCodeShowMsg = 5;

// -1 until the first common step reads the setting.
std::atomic<int> g_DebugMode{-1};

// A value below 0 means not read yet, so a negative setting would be looked up again on each call.
int DebugMode() {
  int value = g_DebugMode.load();
  if (value < 0) {
    value = Base::AppFrame::GetInitializerScript()->GetInt("DebugMode");
    g_DebugMode.store(value);
  }
  return value;
}

bool IsShowMode(std::int32_t mode) { return mode == 0 || mode == 1; }

float TranslatorPerMille(std::int32_t value) { return static_cast<float>(value) / 1000.0f; }

}  // namespace

// The particle parameters of the particle command: the five pictures and seven numbers in their record order.
ParticleInitializeInfo MakeParticleInfo(const SCRIPT_COMMAND& command) {
  ParticleInitializeInfo info;
  for (int i = 0; i < 5; ++i) info.file[static_cast<std::size_t>(i)] = command.str[static_cast<std::size_t>(i)];
  // param1 and param2 are stored in thousandths, so 1500 becomes 1.5; param6 and param7 are only
  // converted to float, without scaling.
  info.param1 = TranslatorPerMille(command.param[2]);
  info.param2 = TranslatorPerMille(command.param[7]);
  info.param3 = command.param[8];
  info.param4 = command.param[9];
  info.param5 = command.param[3];
  info.param6 = static_cast<float>(command.param[4]);
  info.param7 = static_cast<float>(command.param[5]);
  return info;
}

void CTalkTranslatorBase::SetDebugModeForTest(int value) { g_DebugMode.store(value); }

bool CTalkTranslatorBase::IsDebugMode() { return DebugMode() != 0; }

void CTalkTranslatorBase::CommonStep(SCRIPT_COMMAND* command, ITalkTranslatorHost* host) {
  if (command == nullptr) return;
  CScriptToolHelper* tool = CScriptToolHelper::GetInstance();
  // This comes before the host test, so the tool can follow the line even for a command without a
  // host.
  if (tool != nullptr && tool->IsToolMode()) tool->NotifyCurrentLine(command->line);
  if (host == nullptr) return;

  CScriptCommandControl* control = host->GetCommandControl();
  CConfigData* config = host->GetConfigData();
  if (config != nullptr && control != nullptr)
    config->GetReadChecker().SetRead(control->GetFileName(), static_cast<std::uint32_t>(command->line));

  // Only codes 2 and 5 start a read-ahead. PreloadAhead() ends at the next such command, so the
  // stretch between two of them is requested by the one before it.
  if (command->code != kCodeWait && command->code != kCodeShowMsg) return;
  if (DebugMode() != 0) return;
  if (host->GetAvailableTextureMemory() <= kPreloadTextureMemory) return;
  PreloadAhead(command, host);
}

void CTalkTranslatorBase::PreloadAhead(SCRIPT_COMMAND* command, ITalkTranslatorHost* host) {
  CScriptCommandControl* control = host->GetCommandControl();
  if (control == nullptr) return;
  ITalkCgImageManager* cg = host->GetCgImageManager();
  ITalkSoundPreload* sound = host->GetSoundPreload();
  const CConfigData* config = host->GetConfigData();
  const int width = config != nullptr ? config->GetScreenWidth() : 0;
  const int height = config != nullptr ? config->GetScreenHeight() : 0;

  bool ruleRequested = false;
  const std::size_t limit = control->GetStepLimit();
  std::size_t steps = 0;
  // Follows next alone, so records reached only through jump targets are not loaded ahead. In a
  // flow of codes 5, 10, 30, 5 the first 5 requests the picture of 10 and the sound of 30, and the
  // walk ends at the second 5.
  for (SCRIPT_COMMAND* rec = control->FindCommand(command->next); rec != nullptr;
       rec = control->FindCommand(rec->next)) {
    // Links can form a cycle that holds no code 2 or 5, and an uncut walk would then never return.
    // With 3 records the walk handles 4 steps and gives up at the fifth.
    if (++steps > limit) {
      DebugPrintAlways("CTalkTranslatorBase::CommonStep() 先読みが%zu件を超えたため中断", limit);
      return;
    }
    const auto& p = rec->param;
    const std::string& s0 = rec->str[0];
    switch (rec->code) {
      case kCodeWait:
      case kCodeShowMsg:
        return;
      case 9:
        // Only the first non-empty name of the stretch is requested; later ones are passed over.
        if (!s0.empty() && !ruleRequested) {
          ruleRequested = true;
          if (Base::File::CFilePool* pool = Base::File::CFilePool::GetInstance()) pool->Request(s0);
        }
        break;
      case 10:
      case 11:
        if (cg) cg->PreloadCgImage(s0);
        break;
      case 13:
        // A p[0] outside 0 to 5 requests nothing; within that range the file extension chooses
        // between the eye loader and the plain picture loader.
        if (cg && p[0] >= 0 && p[0] <= 5) {
          std::string title, extension;
          Base::SplitFileTitleAndExtension(s0, &title, &extension);
          if (extension == "txt")
            cg->PreloadCgEye(s0);
          else
            cg->PreloadCgImage(s0);
        }
        break;
      case 15:
        if (cg && IsShowMode(p[4])) cg->PreloadCgImage(s0);
        break;
      case 16:
        if (cg && IsShowMode(p[4])) cg->PreloadCgAnime(s0, p[7], p[8], p[9] != 0);
        break;
      case 30:
        if (sound) sound->Preload(s0, 0, p[0]);
        break;
      case 35:
        if (sound) sound->Preload(s0, 1, p[0]);
        break;
      case 41:
        if (sound) sound->Preload(s0, 3, p[0] + 1);
        break;
      case 51:
        if (cg) cg->PreloadCgNoise(width, height);
        break;
      case 71:
        if (cg) cg->PreloadCgZangeki(p[0], p[1], p[4]);
        break;
      case 82:
        if (cg) cg->PreloadCgSand(p[1], p[0], p[2]);
        break;
      case 84:
        if (cg) cg->PreloadCgRain(p[1], p[0], p[2]);
        break;
      case 86:
        if (cg) cg->PreloadCgRainEx(p[1], p[0], p[2], p[3], p[4]);
        break;
      case 88:
        if (cg && IsShowMode(p[4])) cg->PreloadCgAura(s0, p[7]);
        break;
      case 90:
        if (cg) cg->PreloadCgScrollX(s0, TranslatorPerMille(p[3]));
        break;
      case 91:
        if (cg) cg->PreloadCgScrollY(s0, TranslatorPerMille(p[3]));
        break;
      case 94:
        if (cg) cg->PreloadCgNoiseEx(s0, width, height);
        break;
      case 95:
        if (cg) cg->PreloadCgParticle1(p[1], MakeParticleInfo(*rec));
        break;
      case 97:
        // The skip state is the one at the time of the read-ahead, not at the time the command
        // itself runs.
        if (cg && !host->IsSkipping()) cg->PreloadCgAnime2(s0, p[8], p[11] != 0);
        break;
      default:
        break;
    }
  }
}

int CTransComment::Translate(SCRIPT_COMMAND* command) {
  CommonStep(command, GetMediator());
  return 2;
}

int CTransComment::Restore(SCRIPT_COMMAND*) { return 2; }

// ---- the table ----

CTalkTranslatorCreator* CTalkTranslatorCreator::GetInstance() {
  return Base::Template::GetSingleton<CTalkTranslatorCreator>();
}

CTalkTranslatorCreator::CTalkTranslatorCreator() {
  // Each comment slot holds an object of its own.
  m_Table[0] = new CTransComment();
  m_Table[1] = new CTransComment();
  RegisterMessageCommands(this);
  RegisterSoundCommands(this);
  RegisterPictureCommands(this);
  RegisterEffectCommands(this);
}

CTalkTranslatorCreator::~CTalkTranslatorCreator() {
  for (CTalkTranslatorBase*& entry : m_Table) {
    delete entry;
    entry = nullptr;
  }
}

CTalkTranslatorBase* CTalkTranslatorCreator::Get(ADV_COMMAND code) const {
  if (code < 0 || code >= kAdvCommandCount) return nullptr;
  return m_Table[static_cast<std::size_t>(code)];
}

bool CTalkTranslatorCreator::Register(ADV_COMMAND code, CTalkTranslatorBase* translator) {
  if (code < 0 || code >= kAdvCommandCount || m_Table[static_cast<std::size_t>(code)] != nullptr) {
    // Ownership passes to the table even on failure, so a caller must not touch the pointer after
    // false. The first registration of a code wins.
    delete translator;
    return false;
  }
  m_Table[static_cast<std::size_t>(code)] = translator;
  return true;
}

IScriptTranslator* CTalkTranslatorFactory::Create(ADV_COMMAND code) {
  CTalkTranslatorCreator* table = m_pTable != nullptr ? m_pTable : CTalkTranslatorCreator::GetInstance();
  if (table == nullptr) return nullptr;
  // A code outside the table runs as code 0, a comment, so the flow just moves on. A code inside
  // it whose slot is empty gives null instead, which Execute() logs before going on to the next
  // record.
  if (code < 0 || code >= kAdvCommandCount) code = 0;
  CTalkTranslatorBase* translator = table->Get(code);
  // Translators are shared through the table, so the mediator is set on each Create() instead of
  // once.
  if (translator != nullptr) translator->SetMediator(GetMediator());
  return translator;
}

void CTalkTranslatorFactory::Release(IScriptTranslator*) {}

}  // namespace VaduZiriZOV4er::GameLibrary
