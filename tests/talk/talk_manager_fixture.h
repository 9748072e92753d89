// Fixture of the talk manager tests and benchmark pieces: a talk on the software device with the stand-in
// picture manager, a message layout read from a settings file of the test, logical keys and a mouse the test
// drives, and a translator table of the test's own holding the real commands.
#pragma once

#include "base/app/initializer.h"
#include "base/input/input.h"
#include "base/input/virtual_key.h"
#include "gamebase/texture/texture_pool.h"
#include "message_window_fixture.h"
#include "script_fixture.h"
#include "talk/data/game_data.h"
#include "cg_image_stand_in.h"
#include "talk/manager/talk_manager.h"
#include "talk/message/message_manager.h"
#include "talk/script/translator.h"

#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <set>
#include <string>

namespace orvane_test::talk {

namespace GL = VaduZiriZOV4er::GameLibrary;
namespace Input = VaduZiriZOV4er::Base::Input;

// Keys held and pushed this frame, by code; logical key n is bound to code n.
class FakeKeys : public Input::IKeyBase {
 public:
  bool Update() override { return true; }
  bool IsPress(int code) override { return held.count(code) != 0 || pushed.count(code) != 0; }
  bool IsPushDown(int code) override { return pushed.count(code) != 0; }
  bool IsPushUp(int) override { return false; }
  std::set<int> held;
  std::set<int> pushed;
};

// A mouse with only a wheel (steps of this frame).
class FakeMouse : public Input::IMouse {
 public:
  bool Update() override { return true; }
  bool IsPress(int) override { return false; }
  bool IsPushDown(int) override { return false; }
  bool IsPushUp(int) override { return false; }
  bool SetPos(const POINT&) override { return true; }
  bool SetPos(std::int32_t, std::int32_t) override { return true; }
  void GetPos(POINT* point) override { *point = POINT{-1, -1}; }
  void GetPos(std::int32_t* x, std::int32_t* y) override { *x = *y = -1; }
  bool IsLeftPress() override { return false; }
  bool IsRightPress() override { return false; }
  bool IsMiddlePress() override { return false; }
  bool IsLeftPushDown() override { return false; }
  bool IsRightPushDown() override { return false; }
  bool IsMiddlePushDown() override { return false; }
  bool IsLeftPushUp() override { return false; }
  bool IsRightPushUp() override { return false; }
  bool IsMiddlePushUp() override { return false; }
  int GetWheel() override { return wheel; }
  void Lock(std::uint32_t) override {}
  void LockFrames(std::uint32_t) override {}
  bool IsLocked() override { return false; }
  bool IsValid() override { return true; }
  int wheel = 0;
};

class TalkBench : public MessageWindowBench {
 protected:
  void SetUp() override {
    MessageWindowBench::SetUp();
    GL::CTalkTranslatorBase::SetDebugModeForTest(1);  // no look-ahead
    config->SetSetting(GL::Setting::kMasterVolume, 100);
    config->SetSetting(GL::Setting::kMasterSwitch, 1);
    config->SetSetting(GL::Setting::CategoryVolume(3), 100);
    config->SetSetting(GL::Setting::CategorySwitch(3), 1);
    config->SetSetting(GL::Setting::kVoiceSwitch, 1);
    config->SetSetting(GL::Setting::kTextSpeed, 100);
    config->SetSetting(GL::Setting::kEffects, 1);
    config->SetSetting(GL::Setting::kEffectSpeed, 100);
    config->SetSetting(GL::Setting::kWait, 1);
    config->SetSetting(GL::Setting::kAutoSpeed, 50);
    config->SetSetting(GL::Setting::kCancelAction, 0);
    config->SetSetting(GL::Setting::kSkipStopsAtUnread, 0);
    config->SetSetting(GL::Setting::kVoiceCut, 1);
    for (int key = 0; key <= 4; ++key) keys.Bind(key, &keyDevice, key + 1);
    Picture("sys/win.bmp", 1200, 200, 0x203040);
    Picture("sys/mark.bmp", 24, 24, 0xFFFFFF);
    for (const char* name : {"skip", "auto", "log", "voice"}) Picture(std::string("sys/") + name + ".bmp", 40, 100, 0x808080);
    WriteText("sys/buttons.txt",
              Block("Skip", "sys\\skip.bmp", 100) + Block("Auto", "sys\\auto.bmp", 150) +
                  Block("LogMode", "sys\\log.bmp", 200) + Block("Voice", "sys\\voice.bmp", 250));
    WriteText("init.ini",
              "MsgWinFilename,sys\\win.bmp\nMsgWinPosX,40\nMsgWinPosY,500\n"
              "MsgWaitMarkFilename,sys\\mark.bmp\nMsgWaitMarkPattern,1\nMsgWaitMarkSpeed,3\n"
              "MsgWaitMarkPosX,1180\nMsgWaitMarkPosY,660\n"
              "MsgNamePosX,80\nMsgNamePosY,520\nMsgStringPosX,80\nMsgStringPosY,560\n"
              "MsgFontSize,28\nMsgColorR,255\nMsgColorG,255\nMsgColorB,255\nMsgShadowBright,255\n"
              "MsgMaxCharNum,80\nMsgMaxLineNum,3\nMsgLineInterval,4\n"
              "MsgButtonDeclFilename,sys\\buttons.txt\n");
    settings = std::make_unique<VaduZiriZOV4er::Base::AppFrame::CInitializerScript>("init.ini");
    MakeTalk();
  }
  void TearDown() override {
    talk.reset();
    GL::CTalkTranslatorBase::SetDebugModeForTest(-1);
    MessageWindowBench::TearDown();
  }

  void MakeTalk() {
    talk.reset();
    talk = std::make_unique<GL::CTalkManager>(config.get(), &pool, &keys, &mouse, false, &game, &table,
                                              settings.get(), StandIn());
  }

  static std::string Block(const std::string& kind, const std::string& file, int x) {
    return "#under," + kind + "\n" + file + "\n2\n" + std::to_string(x) +
           ",20\n1,5\n0,0\n0,1\n0,2\n0,3\n0,4\n##\n";
  }
  void WriteText(const std::string& name, const std::string& text) {
    std::ofstream((dataHome_ / name).string(), std::ios::binary) << text;
  }
  // Compiles the source into "<name>" in the current folder; the name the talk plays.
  std::string Script(const std::string& source, const std::string& name = "test.txt") {
    const std::vector<std::uint8_t> image = CompileImage(source);
    std::ofstream((dataHome_ / name).string(), std::ios::binary)
        .write(reinterpret_cast<const char*>(image.data()), static_cast<std::streamsize>(image.size()));
    return name;
  }

  // One frame as a scene runs it: input, Update, the window buttons; then the input of the frame is gone.
  bool Frame(bool click = false, bool cancel = false) {
    const bool taken = talk->HandleInput(click, cancel, -1, -1);
    talk->Update();
    talk->UpdateMsgWinButtons();
    keyDevice.pushed.clear();
    mouse.wheel = 0;
    return taken;
  }
  void Frames(int n) {
    for (int i = 0; i < n; ++i) Frame();
  }

  GL::CTalkMessageManager& Msg() { return *talk->GetMessageManager(); }
  // The recording picture manager the fixture's talks are given.
  std::unique_ptr<GL::CTalkCgImageStandIn> StandIn() { return std::make_unique<GL::CTalkCgImageStandIn>(config.get(), &pool); }
  GL::CTalkCgImageStandIn& Cg() { return *dynamic_cast<GL::CTalkCgImageStandIn*>(talk->GetCgImageManager()); }
  // The text on screen and still: drawn, neither typing nor clearing, no request pending ("" otherwise).
  std::string Shown() {
    GL::CTalkMessageManager& msg = Msg();
    if (!msg.GetMsgTask().IsVisible() || msg.IsMessageMovingIn() || msg.IsMessageMovingOut() ||
        msg.m_TextRequest != GL::CTalkMessageManager::kTextNone)
      return "";
    return msg.GetMsgTask().GetMessage().text;
  }
  // Frames (at most limit) until a text other than the one Next gave last is shown; that text.
  std::string Next(int limit = 60) {
    for (int i = 0; i < limit && (Shown().empty() || Shown() == lastShown); ++i) Frame();
    lastShown = Shown();
    return lastShown;
  }

  GL::CTalkTranslatorCreator table;
  FakeKeys keyDevice;
  Input::CVirtualKey keys;
  FakeMouse mouse;
  VaduZiriZOV4er::GameBase::CTexturePool pool;
  GL::CGameData game;
  std::unique_ptr<VaduZiriZOV4er::Base::AppFrame::CInitializerScript> settings;
  std::unique_ptr<GL::CTalkManager> talk;
  std::string lastShown;
};

}  // namespace orvane_test::talk
