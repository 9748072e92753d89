// Compiled-script fixtures made by the scenario writer from sources, and a translator factory of stubs that
// record what runs.
#pragma once

#include "support/temp_folder.h"
#include "talk/script/script_command.h"
#include "talk/script/translator.h"
#include "tools/scenario/scenario_source.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace orvane_test {

// Compiles a fixture source (and checks that its dump compiles to the same bytes).
inline std::vector<std::uint8_t> CompileImage(const std::string& source) {
  std::vector<VaduZiriZOV4er::GameLibrary::SCRIPT_COMMAND> records;
  VaduZiriZOV4er::Tools::ScenarioError error;
  EXPECT_TRUE(VaduZiriZOV4er::Tools::CompileScenario(source, "fixture.scn", &records, &error)) << error.Format();
  const std::vector<std::uint8_t> image = VaduZiriZOV4er::GameLibrary::BuildScriptImage(records);
  // Every fixture also proves the dump: its source compiles to the same bytes.
  std::string dumped, dumpError;
  EXPECT_TRUE(VaduZiriZOV4er::Tools::DumpScenario(image, &dumped, &dumpError)) << dumpError;
  std::vector<VaduZiriZOV4er::GameLibrary::SCRIPT_COMMAND> again;
  EXPECT_TRUE(VaduZiriZOV4er::Tools::CompileScenario(dumped, "dump.scn", &again, &error)) << error.Format();
  EXPECT_EQ(VaduZiriZOV4er::GameLibrary::BuildScriptImage(again), image) << dumped;
  return image;
}

inline std::string Bytes(const std::vector<std::uint8_t>& image) { return std::string(image.begin(), image.end()); }

// Writes the image into the folder and returns its system path.
inline std::string WriteScript(const TempFolder& folder, const std::vector<std::uint8_t>& image,
                               const std::string& name = "script.txt") {
  folder.WriteNative(name, Bytes(image));
  return folder.Path(name);
}

// Translators that record the ids they run. A record's s31, when given, is its result; otherwise codes 2 and 5
// return 1 and the others 2. Results 4 and 5 + i jump to jump[0] and jump[i].
class StubFactory : public VaduZiriZOV4er::GameLibrary::IScriptTranslatorFactory {
 public:
  using SCRIPT_COMMAND = VaduZiriZOV4er::GameLibrary::SCRIPT_COMMAND;
  std::vector<std::int32_t> translated;
  std::vector<std::int32_t> restored;
  VaduZiriZOV4er::GameLibrary::CScriptCommandControl* control = nullptr;
  int missingCode = -1000;  // Create gives null for this code

  VaduZiriZOV4er::GameLibrary::IScriptTranslator* Create(int code) override {
    return code == missingCode ? nullptr : &m_Stub;
  }
  void Release(VaduZiriZOV4er::GameLibrary::IScriptTranslator*) override {}

 private:
  class Stub : public VaduZiriZOV4er::GameLibrary::IScriptTranslator {
   public:
    explicit Stub(StubFactory* owner) : m_pOwner(owner) {}
    int Translate(SCRIPT_COMMAND* rec) override {
      m_pOwner->translated.push_back(rec->line);
      int result = !rec->str[31].empty() ? std::stoi(rec->str[31]) : (rec->code == 2 || rec->code == 5 ? 1 : 2);
      if (result == 4) m_pOwner->control->Jump(rec->jump[0]);
      if (result >= 5 && result < 5 + VaduZiriZOV4er::GameLibrary::kScriptJumpCount)
        m_pOwner->control->Jump(rec->jump[static_cast<std::size_t>(result - 5)]);
      return result;
    }
    int Restore(SCRIPT_COMMAND* rec) override {
      m_pOwner->restored.push_back(rec->line);
      return 2;
    }

   private:
    StubFactory* m_pOwner;
  };
  Stub m_Stub{this};
};

}  // namespace orvane_test
