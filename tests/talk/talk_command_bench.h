// Fixture of the command tests: the talk bench of the talk manager tests (a talk over the picture-manager
// stand-in, the sound device on the manual test output, so no sound is heard and play positions stand still),
// at 60 frames per second, with the real translators of the table, scripts played from sources and records run
// one by one through the translator of their code.
#pragma once

#include "talk_manager_fixture.h"

#include <memory>
#include <string>

namespace orvane_test::talk {

class TalkCommandBench : public TalkBench {
 protected:
  using CTalkManager = GL::CTalkManager;
  using SCRIPT_COMMAND = GL::SCRIPT_COMMAND;

  void SetUp() override {
    TalkBench::SetUp();
    config->SetFPS(60);
    config->SetSetting(GL::Setting::kTextSpeed, 50);
  }

  // A second talk on the same records (replay: the replay talk).
  std::unique_ptr<CTalkManager> OtherTalk(bool replay) {
    return std::make_unique<CTalkManager>(config.get(), &pool, &keys, &mouse, replay, &game, &table, settings.get(),
                                          StandIn());
  }
  // Compiles the source into "script.txt" of the data folder and plays it.
  void Play(const std::string& source, CTalkManager* on = nullptr) {
    ASSERT_TRUE((on != nullptr ? on : talk.get())->PlayScript(Script(source, "script.txt")));
  }
  void FrameOn(CTalkManager* on) {
    on->HandleInput(false, false, -1, -1);
    on->Update();
    on->UpdateMsgWinButtons();
  }
  bool IsRead(std::int32_t line) {
    return config->GetReadChecker().IsRead("script.txt", static_cast<std::uint32_t>(line));
  }

  // Runs one record through the table's translator of its code, bound to the talk.
  int Translate(SCRIPT_COMMAND& record, CTalkManager* on = nullptr) {
    GL::CTalkTranslatorBase* translator = Bound(record.code, on);
    return translator != nullptr ? translator->Translate(&record) : -1;
  }
  int Restore(SCRIPT_COMMAND& record, CTalkManager* on = nullptr) {
    GL::CTalkTranslatorBase* translator = Bound(record.code, on);
    return translator != nullptr ? translator->Restore(&record) : -1;
  }
  static SCRIPT_COMMAND Record(int code, std::initializer_list<std::int32_t> params, const std::string& s0 = "") {
    SCRIPT_COMMAND record;
    record.code = code;
    int i = 0;
    for (std::int32_t p : params) record.param[static_cast<std::size_t>(i++)] = p;
    record.str[0] = s0;
    return record;
  }

 private:
  GL::CTalkTranslatorBase* Bound(int code, CTalkManager* on) {
    GL::CTalkTranslatorBase* translator = table.Get(code);
    EXPECT_NE(translator, nullptr) << code;
    if (translator != nullptr) translator->SetMediator(on != nullptr ? on : talk.get());
    return translator;
  }
};

}  // namespace orvane_test::talk
