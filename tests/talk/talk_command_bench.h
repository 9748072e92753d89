// Fixture of the command tests: a talk manager over the picture-manager stand-in on the software device of the
// message window tests (data folder current, sound device on the manual test output, so no sound is heard and
// play positions stand still), with scripts compiled from sources and records run one by one through the
// translator table.
#pragma once

#include "base/input/mouse.h"
#include "base/input/virtual_key.h"
#include "gamebase/texture/texture_pool.h"
#include "message_window_fixture.h"
#include "script_fixture.h"
#include "talk/data/game_data.h"
#include "talk/manager/talk_manager.h"
#include "talk/script/translator.h"

#include <fstream>
#include <memory>
#include <string>

namespace orvane_test::talk {

class TalkCommandBench : public MessageWindowBench {
 protected:
  using CTalkManager = VaduZiriZOV4er::GameLibrary::CTalkManager;
  using SCRIPT_COMMAND = VaduZiriZOV4er::GameLibrary::SCRIPT_COMMAND;

  void SetUp() override {
    MessageWindowBench::SetUp();
    config->SetFPS(60);
    talk = MakeTalk(false);
  }
  void TearDown() override {
    talk.reset();
    MessageWindowBench::TearDown();
  }

  std::unique_ptr<CTalkManager> MakeTalk(bool replay) {
    return std::make_unique<CTalkManager>(config.get(), &pool, &keys, &mouse, replay, &game);
  }

  // Compiles the source into "script.txt" of the data folder and plays it on the talk.
  void Play(const std::string& source, CTalkManager* on = nullptr) {
    const std::vector<std::uint8_t> image = CompileImage(source);
    std::ofstream("script.txt", std::ios::binary).write(reinterpret_cast<const char*>(image.data()),
                                                        static_cast<std::streamsize>(image.size()));
    ASSERT_TRUE((on != nullptr ? on : talk.get())->PlayScript("script.txt"));
  }
  // One frame of the scene that owns the talk.
  void Frame(bool click = false, bool cancel = false, CTalkManager* on = nullptr) {
    CTalkManager* t = on != nullptr ? on : talk.get();
    t->HandleInput(click, cancel, -1, -1);
    t->Update();
    t->UpdateMsgWinButtons();
  }
  bool IsRead(std::int32_t line) { return config->GetReadChecker().IsRead("script.txt", static_cast<std::uint32_t>(line)); }

  // Runs one record through the table's translator of its code, bound to the talk.
  int Translate(SCRIPT_COMMAND& record, CTalkManager* on = nullptr) {
    VaduZiriZOV4er::GameLibrary::CTalkTranslatorBase* translator =
        VaduZiriZOV4er::GameLibrary::CTalkTranslatorCreator::GetInstance()->Get(record.code);
    EXPECT_NE(translator, nullptr) << record.code;
    if (translator == nullptr) return -1;
    translator->SetMediator(on != nullptr ? on : talk.get());
    return translator->Translate(&record);
  }
  int Restore(SCRIPT_COMMAND& record, CTalkManager* on = nullptr) {
    VaduZiriZOV4er::GameLibrary::CTalkTranslatorBase* translator =
        VaduZiriZOV4er::GameLibrary::CTalkTranslatorCreator::GetInstance()->Get(record.code);
    EXPECT_NE(translator, nullptr) << record.code;
    if (translator == nullptr) return -1;
    translator->SetMediator(on != nullptr ? on : talk.get());
    return translator->Restore(&record);
  }
  static SCRIPT_COMMAND Record(int code, std::initializer_list<std::int32_t> params, const std::string& s0 = "") {
    SCRIPT_COMMAND record;
    record.code = code;
    int i = 0;
    for (std::int32_t p : params) record.param[static_cast<std::size_t>(i++)] = p;
    record.str[0] = s0;
    return record;
  }

  VaduZiriZOV4er::GameBase::CTexturePool pool;
  VaduZiriZOV4er::Base::Input::CVirtualKey keys;
  VaduZiriZOV4er::Base::Input::CMouse mouse;
  VaduZiriZOV4er::GameLibrary::CGameData game;
  std::unique_ptr<CTalkManager> talk;
};

}  // namespace orvane_test::talk
