// The command translators: one object per command code in a process-wide table of 200 slots, shared by every
// talk manager; a talk manager's factory binds a translator to its host for each call. Every translator runs
// the common step: the script tool's current line, the read mark, and on waits and messages the look-ahead
// that asks for the pictures and sounds of the coming commands to be loaded in the background.
//
// Lock order: the global singleton lock, then the table's own section (only while the table is built); the
// table is read without a lock afterwards. Everything else runs on the game thread.
#pragma once

#include "base/templates/mediator.h"
#include "talk/script/script_command.h"

#include <array>
#include <cstdint>
#include <string>

namespace VaduZiriZOV4er::GameLibrary {

class CConfigData;
class CTalkManager;
class ITalkCgImageManager;

// The command code: 0-199, the index into the translator table.
using ADV_COMMAND = int;
constexpr int kAdvCommandCount = 200;

// The preload side of the talk sound manager (groups 0-4: music, effects, effects 2, voices, voices 2; slots
// 0-29). Queues a background load of the file for that slot unless the same request is queued.
class ITalkSoundPreload {
 public:
  virtual void Preload(const std::string& file, int group, int slot) = 0;
  virtual ~ITalkSoundPreload() = default;
};

// What a translator reaches through the talk manager it is bound to.
class ITalkTranslatorHost {
 public:
  virtual CScriptCommandControl* GetCommandControl() = 0;
  virtual CConfigData* GetConfigData() = 0;
  virtual ITalkCgImageManager* GetCgImageManager() = 0;
  virtual ITalkSoundPreload* GetSoundPreload() = 0;
  // True while the talk skips (the look-ahead leaves out animation texts then).
  virtual bool IsSkipping() = 0;
  // The free texture memory of the window's Direct3D device, in bytes.
  virtual std::uint64_t GetAvailableTextureMemory() = 0;
  // The talk manager behind this host; null for a host that is not one (the translators then do nothing
  // that needs it).
  virtual CTalkManager* GetTalkManager() { return nullptr; }
  virtual ~ITalkTranslatorHost() = default;
};

// Result codes of Translate: see CScriptCommandControl::Execute.
class IScriptTranslator {
 public:
  virtual int Translate(SCRIPT_COMMAND* command) = 0;
  virtual int Restore(SCRIPT_COMMAND* command) = 0;
  virtual ~IScriptTranslator() = default;
};

class IScriptTranslatorFactory {
 public:
  virtual IScriptTranslator* Create(ADV_COMMAND code) = 0;
  virtual void Release(IScriptTranslator* translator) = 0;
  virtual ~IScriptTranslatorFactory() = default;
};

struct ParticleInitializeInfo;
// The particle parameters of a particle command, as the command and the look-ahead both build them.
ParticleInitializeInfo MakeParticleInfo(const SCRIPT_COMMAND& command);

class CTalkTranslatorBase : public IScriptTranslator, public Base::Template::mediator<ITalkTranslatorHost> {
 public:
  // The texture memory that is not enough for the look-ahead (it needs more).
  static constexpr std::uint64_t kPreloadTextureMemory = 0x5000000;

  // The common step of every command (nothing for a null record).
  static void CommonStep(SCRIPT_COMMAND* command, ITalkTranslatorHost* host);
  // The look-ahead walk from this record: the preload requests of the records up to the next wait or message.
  static void PreloadAhead(SCRIPT_COMMAND* command, ITalkTranslatorHost* host);
  // "DebugMode" is read at the first common step and kept for the run; tests set or forget the kept value
  // (-1: read again).
  static void SetDebugModeForTest(int value);
  // The kept "DebugMode" value is not 0 (read at the first call).
  static bool IsDebugMode();
};

// Codes 0 and 1, and codes outside 0-199: nothing but the common step.
class CTransComment : public CTalkTranslatorBase {
 public:
  int Translate(SCRIPT_COMMAND* command) override;
  int Restore(SCRIPT_COMMAND* command) override;
};

// The process-wide table of translators, built on first use and destroyed at exit.
class CTalkTranslatorCreator {
 public:
  static CTalkTranslatorCreator* GetInstance();
  CTalkTranslatorCreator();
  virtual ~CTalkTranslatorCreator();
  CTalkTranslatorCreator(const CTalkTranslatorCreator&) = delete;
  CTalkTranslatorCreator& operator=(const CTalkTranslatorCreator&) = delete;

  // The translator of a code 0-199; null for an empty slot or a code outside the table.
  CTalkTranslatorBase* Get(ADV_COMMAND code) const;
  // Fills an empty slot (the command families register here); false when the code is outside the table or
  // the slot is taken. The table owns the translator from then on (also when refused: it is deleted).
  bool Register(ADV_COMMAND code, CTalkTranslatorBase* translator);

 private:
  std::array<CTalkTranslatorBase*, kAdvCommandCount> m_Table{};
};

// The factory a talk manager embeds: hands out the table's translators bound to that talk manager.
class CTalkTranslatorFactory : public IScriptTranslatorFactory,
                               public Base::Template::mediator<ITalkTranslatorHost> {
 public:
  // table null: the process-wide table.
  explicit CTalkTranslatorFactory(ITalkTranslatorHost* host = nullptr, CTalkTranslatorCreator* table = nullptr)
      : mediator(host), m_pTable(table) {}

  // The entry of the code (of code 0 outside 0-199), bound to the host; null for an empty slot.
  IScriptTranslator* Create(ADV_COMMAND code) override;
  // Nothing: translators live as long as the table.
  void Release(IScriptTranslator* translator) override;

 private:
  CTalkTranslatorCreator* m_pTable;
};

}  // namespace VaduZiriZOV4er::GameLibrary
