// The scripted frame's talk scene (kinds 1 and 2): the message window's buttons clicked through the frame's
// mouse (screens called, skip and auto with their sounds, the backlog), back to the title and quit with and
// without the yes/no box, clicks held from the talk while the box is up, the right click's screen, the single
// return at the script's end; and the tool-mode scene (kind 10) playing its scripts in turn.
#include "scriptframe/frame/execute_talk_scene.h"

#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "../gamebase/gamebase_device.h"
#include "base/app/initializer.h"
#include "fake_input.h"
#include "graphics3d/device/draw_frame.h"
#include "message_box_layout.h"
#include "scriptframe/frame/execute_script_tool_scene.h"
#include "support/temp_folder.h"
#include "talk/manager/talk_manager.h"
#include "talk/message/message_manager.h"
#include "talk/record/setting_index.h"
#include "talk/script/script_tool.h"
#include "test_audio.h"
#include "tools/scenario/scenario_source.h"
#include "platform/testing.h"
#include "platform/win32/mapping.h"

namespace {

namespace GF = VaduZiriZOV4er::GameFrameWithScript;
namespace GL = VaduZiriZOV4er::GameLibrary;
namespace GB = VaduZiriZOV4er::GameBase;
namespace G3D = VaduZiriZOV4er::Base::Graphics::Graphics3D;
namespace Setting = GL::Setting;
using GF::CExecuteTalkScene;
using GF::CGameFrameWithScript;
using GF::CGameScript_MessageBoxTask;
using GL::CTalkManager;
using orvane_test::scriptframe::FakeKeyboard;
using orvane_test::scriptframe::FakeMouse;
namespace box = orvane_test::scriptframe;

constexpr int kCancelCode = 27;

// An application that counts its exits.
class ExitCountingApp : public orvane_test::d3d::TestApp {
 public:
  using TestApp::TestApp;
  void Exit() override { ++exits; }
  int exits = 0;
};

// The window's buttons in a row: 0, 1, 6, 7, 9, 10, 11 and 12 (Auto and Skip toggle, the others spring back).
struct WindowButton {
  int id;
  const char* kind;
};
constexpr WindowButton kButtons[] = {{0, "Save"},    {1, "Load"},   {6, "Auto"},  {7, "Skip"},
                                     {9, "Config"},  {10, "Title"}, {11, "Exit"}, {12, "LogMode"}};

class TalkSceneTest : public orvane_test::gamebase::DeviceBench {
 protected:
  void SetUp() override {
    DeviceBench::SetUp();
    folder_ = std::make_unique<orvane_test::ScopedCurrentFolder>(dataHome_.string());
    std::filesystem::create_directories(dataHome_ / "cfg");
    std::filesystem::create_directories(dataHome_ / "sys");
    std::filesystem::create_directories(dataHome_ / "scr");
    WriteBmp("box.bmp", 200, 100, [](int, int) { return 0xC80000u; });
    for (const char* name : {"yes.bmp", "no.bmp"}) WriteBmp(name, 40, 100, [](int, int) { return 0x00C800u; });
    WriteBmp("sys/win.bmp", 600, 120, [](int, int) { return 0x203040u; });
    WriteBmp("sys/mark.bmp", 24, 24, [](int, int) { return 0xFFFFFFu; });
    WriteBmp("sys/btn.bmp", 40, 100, [](int, int) { return 0x808080u; });
    std::string declaration;
    int x = 20;
    for (const WindowButton& b : kButtons) {
      const int mode = (b.id == CTalkManager::kButtonAuto || b.id == CTalkManager::kButtonSkip) ? 2 : 1;
      declaration += std::string("#under2,") + b.kind + "\nsys\\btn.bmp\n" + std::to_string(mode) + "\n" +
                     std::to_string(x) + ",20\n1,5\n0,0\n0,1\n0,2\n0,3\n0,4\n##\n";
      x += 120;  // 60 apart on the 640-wide screen (the layout is given for 1280)
    }
    Write("sys/buttons.txt", declaration);
    Write("talk.ini",
          "MsgWinFilename,sys\\win.bmp\nMsgWinPosX,10\nMsgWinPosY,340\n"
          "MsgWaitMarkFilename,sys\\mark.bmp\nMsgWaitMarkPattern,1\nMsgWaitMarkSpeed,3\n"
          "MsgWaitMarkPosX,580\nMsgWaitMarkPosY,440\nMsgNamePosX,30\nMsgNamePosY,350\n"
          "MsgStringPosX,30\nMsgStringPosY,380\nMsgFontSize,20\nMsgMaxCharNum,60\nMsgMaxLineNum,3\n"
          "MsgButtonDeclFilename,sys\\buttons.txt\n");
    Write("cfg/init.ini", "TitleSceneScriptFilename scene\\title.txt\r\n");
    Write("cfg/MessageBox.ini", box::kBoxLayouts);
    // The window, then a wait nothing but the script's end can break; a short script that ends by itself.
    Scenario("idle", "ShowMsgWindow\nShowMsg text=\"one\"\nWait time=100000 click=0 cancel=0\n");
    Scenario("short", "ShowMsgWindow\n");
    settings = std::make_unique<VaduZiriZOV4er::Base::AppFrame::CInitializerScript>("talk.ini");
    G3D::CDirect3D8Manager::GetInstance()->Release(window.GetHwnd());
    drawFrame = std::make_unique<G3D::CDirect3DDrawFrame>();
    device = drawFrame->GetDevice();
    ASSERT_NE(device, nullptr);
    if (!device->IsReady()) { ASSERT_TRUE(device->CreateDevice()); }
    keys.Bind(0, &mouse, 1);
    keys.Bind(1, &keyboard, kCancelCode);
    audio = std::make_unique<orvane_test::scriptframe::TestAudio>(window.GetHwnd());
  }
  void TearDown() override {
    frame.reset();
    audio.reset();
    drawFrame.reset();
    folder_.reset();
    DeviceBench::TearDown();
  }
  void Write(const std::string& name, const std::string& text) {
    std::ofstream(dataHome_ / name, std::ios::binary) << text;
  }
  void Scenario(const std::string& name, const std::string& source) {
    const auto scn = dataHome_ / "scr" / (name + ".scn");
    std::ofstream(scn, std::ios::binary) << "orvane-scenario 1\n" << source;
    std::string error;
    ASSERT_TRUE(VaduZiriZOV4er::Tools::CompileScenarioFile(scn.string(), (dataHome_ / "scr" / (name + ".txt")).string(),
                                                           {}, &error))
        << error;
  }
  // The frame with its talk over the script, on screen with the window standing.
  void Start(const std::string& script = "scr\\idle.txt", bool playView = false, int confirm = 1, bool wait = true) {
    frame = std::make_unique<CGameFrameWithScript>();
    frame->SetApplication(&exitApp);
    frame->SetDrawFrame(drawFrame.get());
    frame->SetTalkSettings(settings.get());
    frame->GetConfig().SetScreenSize(kWidth, kHeight);  // before the talks, which lay out their buttons for it
    frame->SetMouse(&mouse);
    frame->SetVirtualKey(&keys);
    frame->GetConfig().SetSetting(Setting::kConfirm, confirm);
    frame->GetConfig().SetSetting(Setting::kEffects, 0);
    for (int i = 0; i < CGameFrameWithScript::kSystemSoundCount; ++i) frame->GetSystemSound(i).Load(audio->Tone());
    frame->CallFastTalkScene(script, playView, 0, 0);
    // Called from a scene below it (a host scene this frame makes nothing for), so its return is taken.
    frame->GetSceneControl()->m_History.push_back({-99, false});
    for (int i = 0; wait && i < 120 && !Standing(); ++i) Frame();
  }
  bool Standing() {
    return Scene() != nullptr && !frame->IsTransition() &&
           Talk()->GetMessageManager()->GetWinTask().GetState() == GL::CTalkMsgWinTask::kShown;
  }
  CExecuteTalkScene* Scene() {
    auto& control = *frame->GetSceneControl();
    for (int kind : {GF::kSceneTalk, GF::kSceneTalkPlayView}) {
      if (auto* scene = dynamic_cast<CExecuteTalkScene*>(control.m_TaskControl.GetTaskById(kind))) return scene;
    }
    return nullptr;
  }
  CTalkManager* Talk() { return frame->GetTalkManager(Scene() != nullptr && Scene()->IsPlayView()); }
  // One frame: the input of the frame, then it is gone.
  void Frame() {
    frame->Update();
    mouse.leftDown = false;
    keyboard.down.clear();
  }
  void Frames(int n) {
    for (int i = 0; i < n; ++i) Frame();
  }
  void ClickAt(int x, int y) {
    mouse.x = x;
    mouse.y = y;
    mouse.leftDown = true;
    Frame();
  }
  // The pointer brought over the button a frame before the click (its pointer sound stopped).
  void ClickButton(int id) {
    const int index = Talk()->GetMessageManager()->GetButtonIndex(id);
    ASSERT_GE(index, 0) << id;
    const RECT r = Talk()->GetMessageManager()->GetWinTask().GetButton(index)->GetIntersectRect();
    mouse.x = (r.left + r.right) / 2;
    mouse.y = (r.top + r.bottom) / 2;
    Frame();
    Sounds();
    ClickAt(mouse.x, mouse.y);
  }
  void Cancel() {
    keyboard.down.insert(kCancelCode);
    Frame();
  }
  // The system sounds playing (0 pointer, 1 decide, 2 cancel), then all stopped.
  std::vector<int> Sounds() {
    std::vector<int> playing;
    for (int i = 0; i < CGameFrameWithScript::kSystemSoundCount; ++i) {
      if (frame->GetSystemSound(i).IsPlay()) playing.push_back(i);
      frame->GetSystemSound(i).Stop();
    }
    return playing;
  }
  // The commands the scene queued this frame, as op * 100 + first id (99 none) and the transition's kind,frames.
  std::vector<std::string> Commands() {
    std::vector<std::string> out;
    for (const GB::SceneTaskCommand& c : frame->GetSceneControl()->m_Commands) {
      out.push_back(c.op == GB::SceneTaskCommand::kTransition
                        ? "t" + std::to_string(c.transKind) + "," + std::to_string(c.transFrames)
                        : std::to_string(c.op) + ":" + (c.sceneIds.empty() ? "-" : std::to_string(c.sceneIds[0])));
    }
    return out;
  }

  std::unique_ptr<orvane_test::ScopedCurrentFolder> folder_;
  std::unique_ptr<VaduZiriZOV4er::Base::AppFrame::CInitializerScript> settings;
  std::unique_ptr<G3D::CDirect3DDrawFrame> drawFrame;
  std::unique_ptr<orvane_test::scriptframe::TestAudio> audio;
  ExitCountingApp exitApp{&window};
  FakeMouse mouse;
  FakeKeyboard keyboard;
  VaduZiriZOV4er::Base::Input::CVirtualKey keys;
  std::unique_ptr<CGameFrameWithScript> frame;
};

TEST_F(TalkSceneTest, WindowButtonsCallScreensAndSwitchModes) {
  struct Case {
    int id;
    int kind;
  };
  for (const Case& c : {Case{0, GF::kSceneSave}, Case{1, GF::kSceneLoad}, Case{9, GF::kSceneConfig}}) {
    Start();
    ASSERT_TRUE(Standing()) << c.id;
    Sounds();
    ClickButton(c.id);
    EXPECT_EQ(Commands(), (std::vector<std::string>{"1:" + std::to_string(c.kind), "t1,20"})) << c.id;
    EXPECT_EQ(Sounds(), (std::vector<int>{1})) << c.id;
  }
  Start();
  const struct {
    int id;
    bool (CTalkManager::*mode)() const;
  } toggles[] = {{CTalkManager::kButtonAuto, &CTalkManager::IsAutoMode}, {CTalkManager::kButtonSkip, &CTalkManager::IsSkipMode}};
  for (const auto& t : toggles) {
    Sounds();
    ClickButton(t.id);
    EXPECT_TRUE((Talk()->*t.mode)()) << t.id;
    EXPECT_EQ(Sounds(), (std::vector<int>{1})) << t.id;
    ClickButton(t.id);
    EXPECT_FALSE((Talk()->*t.mode)()) << t.id;
    EXPECT_EQ(Sounds(), (std::vector<int>{2})) << t.id;
  }
  EXPECT_FALSE(Talk()->IsBacklogOpen());
  ClickButton(CTalkManager::kButtonLogMode);
  EXPECT_TRUE(Talk()->IsBacklogOpen());
}

TEST_F(TalkSceneTest, QuitAsksInTheBoxWhichHoldsClicksFromTheTalk) {
  Start();
  ASSERT_TRUE(Standing());
  ClickButton(CTalkManager::kButtonExit);
  CGameScript_MessageBoxTask* quitBox = Scene()->GetMessageBox();
  ASSERT_TRUE(quitBox->IsOpen());
  EXPECT_EQ(quitBox->GetKind(), CGameScript_MessageBoxTask::kKindExit);
  ClickButton(CTalkManager::kButtonAuto);  // the talk sees no click while the box is up
  EXPECT_FALSE(Talk()->IsAutoMode());
  Frames(15);
  Cancel();
  EXPECT_EQ(quitBox->GetState(), CGameScript_MessageBoxTask::kClosing);
  EXPECT_FALSE(Talk()->IsMsgWinButtonOn(CTalkManager::kButtonExit));
  Frames(15);

  ClickButton(CTalkManager::kButtonExit);
  Frames(15);
  ClickAt(box::kNoX, box::kBoxButtonY);
  EXPECT_EQ(quitBox->GetState(), CGameScript_MessageBoxTask::kClosing);
  EXPECT_FALSE(Talk()->IsMsgWinButtonOn(CTalkManager::kButtonTitle));
  Frames(15);

  ClickButton(CTalkManager::kButtonExit);
  Frames(15);
  ClickAt(box::kYesX, box::kBoxButtonY);
  EXPECT_TRUE(Scene()->IsExiting());
  Frames(CExecuteTalkScene::kQuitFadeFrames - 2);
  EXPECT_EQ(exitApp.exits, 0);
  const auto nearlyBlack = Drawn([&] { frame->Draw(); }, 0xFFFFFFFFu);
  EXPECT_LT(At(nearlyBlack, 5, 5) & 0xFF, 0x10u) << "the fade covers the screen";
  Frames(2);
  EXPECT_EQ(exitApp.exits, 1);
  Frames(5);
  EXPECT_EQ(exitApp.exits, 1) << "asked once";
}

TEST_F(TalkSceneTest, TitleAndQuitActAtOnceWithoutConfirmationOrWithoutABox) {
  Start("scr\\idle.txt", false, 0);
  ClickButton(CTalkManager::kButtonTitle);
  EXPECT_EQ(Commands(), (std::vector<std::string>{"0:12", "t1,60"})) << "the 70-frame clear into the title";
  EXPECT_FALSE(Scene()->GetMessageBox()->IsOpen());

  std::filesystem::remove(dataHome_ / "cfg" / "MessageBox.ini");
  Start("scr\\idle.txt", false, 1);
  ClickButton(CTalkManager::kButtonExit);
  EXPECT_TRUE(Scene()->IsExiting()) << "no box to ask in: quit at once";
  EXPECT_FALSE(Scene()->GetMessageBox()->IsOpen());
}

TEST_F(TalkSceneTest, RightClickOpensTheSettingsScreenAndTheEndReturnsOnce) {
  Start();
  frame->GetConfig().SetSetting(Setting::kCancelAction, 3);
  Cancel();
  EXPECT_EQ(Commands(), (std::vector<std::string>{"1:" + std::to_string(GF::kSceneSave), "t1,20"}));

  Start("scr\\short.txt", true, 1, false);
  int returns = 0;
  for (int i = 0; i < 30; ++i) {
    Frame();
    for (const std::string& c : Commands()) returns += c.rfind("3:", 0) == 0 ? 1 : 0;
    if (returns > 0) frame->GetSceneControl()->ClearCommands();  // the scene stays, to be asked again
  }
  ASSERT_NE(Scene(), nullptr);
  EXPECT_TRUE(Scene()->IsPlayView());
  EXPECT_TRUE(Scene()->HasReturned());
  EXPECT_EQ(returns, 1);
}

TEST_F(TalkSceneTest, AScriptSceneLeftForTheTalkKeepsTheSharedPicturesLoaded) {
  std::filesystem::create_directories(dataHome_ / "scene");
  Write("scene/t.txt",
        "function main() {\n LoadSprite(1, \"box.bmp\", false)\n"
        " CallFastTalkScene(\"scr\\\\idle.txt\", false, \"Trans_Fade\", 5)\n while (true) Suspend()\n}\n");
  Start("scr\\idle.txt", false, 1, false);
  frame->GetSceneControl()->ClearCommands();
  frame->JumpScriptScene("scene\\t.txt", "main", 0, 0);
  Frames(20);  // the script runs, then the fade into the talk, after which the script scene is suspended
  ASSERT_NE(Scene(), nullptr);
  GB::CTexturePool& pool = frame->GetTexturePool();
  G3D::ITexture* picture = pool.CreateTexture("box.bmp", false);
  ASSERT_NE(picture, nullptr);
  EXPECT_TRUE(picture->IsCreated()) << "the talk shares the pool; the script scene left it loaded";
  pool.ReleaseTexture(picture);
  frame->Suspend();  // the whole frame (a minimised window) gives up the video memory, and takes it back
  frame->Resume();
  picture = pool.CreateTexture("box.bmp", false);
  EXPECT_TRUE(picture->IsCreated());
  pool.ReleaseTexture(picture);
}

}  // namespace
