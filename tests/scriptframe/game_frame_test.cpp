// The scripted frame: its keys of "cfg\init.ini", the call stack that mirrors its scene stack, the capture before
// a menu kind, loading a saved game (good and bad), the clear-and-jump kinds, the frame functions and their
// lookups, and the script scene: a sprite moved by its script, an entry function that returns, fast calls and
// calls, volumes reaching a suspended script, a script that does not compile, and a jump or call to a script
// that cannot be made, refused while a scene runs.
#include "scriptframe/frame/game_frame_with_script.h"

#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "../gamebase/gamebase_device.h"
#include "base/app/initializer.h"
#include "fake_input.h"
#include "graphics3d/device/draw_frame.h"
#include "platform/win32/path.h"
#include "scriptframe/frame/execute_script_scene.h"
#include "talk/manager/talk_manager.h"
#include "support/temp_folder.h"
#include "test_audio.h"

namespace {

namespace GF = VaduZiriZOV4er::GameFrameWithScript;
namespace GL = VaduZiriZOV4er::GameLibrary;
namespace GB = VaduZiriZOV4er::GameBase;
namespace G3D = VaduZiriZOV4er::Base::Graphics::Graphics3D;
using GF::CGameFrameWithScript;
using orvane_test::scriptframe::FakeMouse;

constexpr std::uint32_t kRed = 0xC80000u;

// A plain task the host's factory makes for its scene ids.
class HostScene : public GB::CTaskBase {
 public:
  void Update() override {}
  void Draw() override {}
};
class HostFactory : public GB::ITaskFactory {
 public:
  // Host id 7 makes nothing.
  GB::ITask* Create(int id) override { return id == 7 ? nullptr : new HostScene; }
  void Destroy(GB::ITask* task) override { delete task; }
};

class GameFrameTest : public orvane_test::gamebase::DeviceBench {
 protected:
  void SetUp() override {
    DeviceBench::SetUp();
    folder_ = std::make_unique<orvane_test::ScopedCurrentFolder>(dataHome_.string());
    std::filesystem::create_directories(dataHome_ / "cfg");
    std::filesystem::create_directories(dataHome_ / "scene");
    WriteBmp("red.bmp", 40, 30, [](int, int) { return kRed; });
    // The draw frame makes the window's Direct3D object itself, as the game's does.
    G3D::CDirect3D8Manager::GetInstance()->Release(window.GetHwnd());
    drawFrame = std::make_unique<G3D::CDirect3DDrawFrame>();
    device = drawFrame->GetDevice();
    ASSERT_NE(device, nullptr);
    if (!device->IsReady()) {
      ASSERT_TRUE(device->CreateDevice());
    }
  }
  void TearDown() override {
    frame.reset();
    drawFrame.reset();
    folder_.reset();
    DeviceBench::TearDown();
  }
  void Write(const std::string& name, const std::string& text) {
    std::ofstream(dataHome_ / name, std::ios::binary) << text;
  }
  void Settings(const std::string& text) { Write("cfg/init.ini", text); }
  // The frame as a host builds it: the draw frame, the input and its talk managers.
  void Build() {
    frame = std::make_unique<CGameFrameWithScript>();
    frame->SetDrawFrame(drawFrame.get());
    frame->SetMouse(&mouse);
    frame->SetVirtualKey(&keys);
    frame->GetConfig().SetScreenSize(kWidth, kHeight);
  }
  GB::CSceneTaskControl& Control() { return *frame->GetSceneControl(); }
  std::vector<std::uint32_t> Frame() {
    frame->Update();
    return Drawn([&] { frame->Draw(); });
  }
  void Frames(int n) {
    for (int i = 0; i < n; ++i) frame->Update();
  }
  std::vector<std::string> Stack() {
    std::vector<std::string> out;
    for (const GL::ScriptCallEntry& e : frame->GetGameData().m_CallStack) {
      out.push_back(std::to_string(e.tag) + (e.file.empty() ? "" : ":" + e.file + ":" + e.function));
    }
    return out;
  }
  std::vector<int> History() {
    std::vector<int> out;
    for (const GB::SceneHistoryEntry& e : Control().m_History) out.push_back(e.sceneId);
    return out;
  }
  // Logged lines that hold the text.
  int Logged(const std::string& text) {
    int n = 0;
    for (const std::string& line : log.Lines()) n += line.find(text) != std::string::npos ? 1 : 0;
    return n;
  }
  GF::CExecuteScriptScene* ScriptScene() {
    return dynamic_cast<GF::CExecuteScriptScene*>(Control().m_TaskControl.GetTaskById(GF::kSceneNormal));
  }

  std::unique_ptr<orvane_test::ScopedCurrentFolder> folder_;
  std::unique_ptr<G3D::CDirect3DDrawFrame> drawFrame;
  FakeMouse mouse;
  VaduZiriZOV4er::Base::Input::CVirtualKey keys;
  std::unique_ptr<CGameFrameWithScript> frame;
};

TEST_F(GameFrameTest, ReadsItsKeysAndKeepsTheFirst200PhaseWindowNames) {
  std::string list = "TitleSceneScriptFilename scene\\title.txt\r\nPhaseWinPosX 12\r\n#PhaseWinFilename\r\n";
  for (int i = 0; i < 201; ++i) list += "phase" + std::to_string(i) + ".bmp 0\r\n";
  list += "##\r\nPhaseWinPosY 34\r\nSaveSmallImageSizeW 64\r\n";
  Settings(list);
  Build();
  EXPECT_EQ(frame->GetPhaseWindowCount(), 200);
  EXPECT_EQ(frame->GetPhaseWindowFile(199), "phase199.bmp");
  EXPECT_EQ(frame->GetPhaseWindowX(), 12);
  EXPECT_EQ(frame->GetPhaseWindowY(), 34);  // reading goes on after the list
  EXPECT_EQ(frame->GetTitleScript(), "scene\\title.txt");
  EXPECT_EQ(frame->GetTitleFunction(), "scene");
  EXPECT_EQ(frame->GetEntryPointFunction(), "");
  EXPECT_EQ(frame->GetSaveImageWidth(), 64);
  EXPECT_EQ(frame->GetSaveImageHeight(), 0);  // a missing size key gives 0
  // The phase entry picks the phase window; outside the list's 200 it picks none.
  GL::CTalkManager* talk = frame->GetTalkManager(false);
  ASSERT_NE(talk, nullptr);
  for (int phase : {3, 200, -1}) {
    frame->GetGameData().m_IntB[CGameFrameWithScript::kPhaseIndex] = phase;
    frame->UpdatePhaseWindow();
    EXPECT_EQ(talk->GetPhaseWindow(), "phase3.bmp") << phase;
    EXPECT_EQ(frame->GetTalkManager(true)->GetPhaseWindow(), "phase3.bmp") << phase;
  }

  Settings("#PhaseWinFilename\r\na.bmp\r\nb.bmp\r\n");  // no "##": the list ends with the file
  Build();
  EXPECT_EQ(frame->GetPhaseWindowCount(), 2);
  EXPECT_EQ(frame->GetPhaseWindowFile(1), "b.bmp");

  std::filesystem::remove(dataHome_ / "cfg" / "init.ini");
  log.Clear();
  Build();  // without the file the frame still has its scene stack and default start
  ASSERT_NE(frame->GetSceneControl(), nullptr);
  EXPECT_EQ(frame->GetStartScript(), "scene\\main.txt");
  EXPECT_EQ(frame->GetStartFunction(), "main");
  EXPECT_EQ(Logged("init.ini"), 1);
  frame->JumpScriptScene("scene\\absent.txt", "main", 0, 0);
  Frame();
}

// A program given another settings file (ORVANE_SETTINGS_FILE) reads the frame's keys from that one too, not from
// the "cfg\init.ini" beside it; a given file that cannot be read is named by its own path.
TEST_F(GameFrameTest, ReadsTheSettingsFileTheProgramWasGiven) {
  namespace AppFrame = VaduZiriZOV4er::Base::AppFrame;
  Settings("TitleSceneScriptFilename scene\\own.txt\r\n");
  Write("given.ini", "TitleSceneScriptFilename scene\\given.txt\r\nPhaseWinPosX 7\r\n");
  struct Given {
    ~Given() { AppFrame::SetSettingsFile(""); }
  } reset;
  AppFrame::SetSettingsFile(platform::FromNativePath((dataHome_ / "given.ini").string()));
  Build();
  EXPECT_EQ(frame->GetTitleScript(), "scene\\given.txt");
  EXPECT_EQ(frame->GetPhaseWindowX(), 7);

  AppFrame::SetSettingsFile(platform::FromNativePath((dataHome_ / "none.ini").string()));
  log.Clear();
  Build();
  EXPECT_EQ(frame->GetTitleScript(), "");
  EXPECT_EQ(Logged("none.ini"), 1);
  EXPECT_EQ(Logged("init.ini"), 0);
}

TEST_F(GameFrameTest, TheCallStackFollowsEverySceneCommand) {
  Settings("");
  Build();
  struct Step {
    std::function<void()> command;
    std::vector<std::string> stack;
    std::string current;
  };
  const std::vector<Step> steps = {
      {[&] { frame->JumpScriptScene("a.txt", "main", 0, 0); }, {"0:a.txt:main"}, "a.txt:main"},
      {[&] { frame->CallScriptScene("b.txt", "scene", 1, 10); }, {"0:a.txt:main", "0:b.txt:scene"}, "b.txt:scene"},
      {[&] { frame->CallFastKindScene(3, 0, 0); }, {"0:a.txt:main", "0:b.txt:scene", "3"}, "b.txt:scene"},
      {[&] { frame->CallFastTalkScene("t.txt", true, 0, 0); }, {"0:a.txt:main", "0:b.txt:scene", "3", "2"}, "b.txt:scene"},
      {[&] { frame->ReturnScene(0, 0); }, {"0:a.txt:main", "0:b.txt:scene", "3"}, ":"},
      {[&] { frame->ReturnScene(0, 0); }, {"0:a.txt:main", "0:b.txt:scene"}, "b.txt:scene"},
      {[&] { frame->CallUserScene(5, 0, 0); }, {"0:a.txt:main", "0:b.txt:scene", "-5"}, "b.txt:scene"},
      {[&] { frame->JumpKindScene(4, 0, 0); }, {"0:a.txt:main", "0:b.txt:scene", "4"}, "b.txt:scene"},
      {[&] { frame->CallTalkScene("t.txt", false, 0, 0); }, {"0:a.txt:main", "0:b.txt:scene", "4", "1"}, "b.txt:scene"},
      {[&] { frame->ClearSceneStack(); }, {}, "b.txt:scene"},
  };
  for (std::size_t i = 0; i < steps.size(); ++i) {
    steps[i].command();
    EXPECT_EQ(Stack(), steps[i].stack) << i;
    EXPECT_EQ(frame->GetCurrentScript() + ":" + frame->GetCurrentFunction(), steps[i].current) << i;
  }
  // The commands reached the scene control in order, each with its transition.
  std::vector<int> ops;
  for (const GB::SceneTaskCommand& c : Control().m_Commands) ops.push_back(c.op * 100 + (c.sceneIds.empty() ? 99 : c.sceneIds[0] + 10));
  EXPECT_EQ(ops, (std::vector<int>{10, 599, 110, 599, 213, 599, 212, 599, 399, 599, 399, 599, 105, 599, 14, 599, 111, 599}));
  EXPECT_TRUE(frame->IsTransition());
}

TEST_F(GameFrameTest, AMenuKindEnteredFromAScriptSceneCapturesTheScreenOnce) {
  Settings("SaveSmallImageSizeW 64\r\nSaveSmallImageSizeH 48\r\n");
  Write("scene/shot.txt",
        "function main() {\n LoadSprite(1, \"red.bmp\", false)\n Suspend()\n Suspend()\n JumpScene(\"Config\", \"Trans_None\", 0)\n}\n");
  Build();
  frame->JumpScriptScene("scene\\shot.txt", "main", 0, 0);
  Frame();
  EXPECT_FALSE(frame->GetSaveImage().IsCreated());
  Frame();  // the script jumps to "Config": the screen is captured at 64 x 48 first
  auto& image = frame->GetSaveImage();
  ASSERT_TRUE(image.IsCreated());
  SIZE size{};
  image.GetSize(&size);
  EXPECT_EQ(size.cx, 64);
  EXPECT_EQ(size.cy, 48);
  const auto pixel = [&](int x, int y) {
    return *reinterpret_cast<const std::uint32_t*>(image.GetBits() + y * image.GetPitch() + x * 4) & 0xFFFFFFu;
  };
  EXPECT_EQ(pixel(0, 0), kRed);  // the sprite's 40 x 30 is 4 x 3 at a tenth
  EXPECT_EQ(pixel(3, 2), kRed);
  EXPECT_EQ(pixel(4, 3), 0u);
  Frame();
  EXPECT_EQ(Control().m_CurrentId, 3);
  image.Release();
  frame->JumpKindScene(GF::kSceneSave, 0, 0);  // menu to menu: the earlier capture stays
  Frame();
  EXPECT_FALSE(image.IsCreated());
  EXPECT_EQ(Stack(), (std::vector<std::string>{"7"}));
}

TEST_F(GameFrameTest, LoadingASavedStackDropsTheSaveScreenAndReturnsDownTheStack) {
  Settings("");
  Build();
  struct Case {
    std::vector<GL::ScriptCallEntry> saved;  // bottom first
    int running;
    std::vector<int> history;
    std::string current;
  };
  const std::vector<Case> cases = {
      {{{0, "a.txt", "scene"}, {7, "", ""}}, 0, {}, "a.txt:scene"},
      {{{0, "a.txt", "scene"}, {0, "b.txt", "f"}, {8, "", ""}}, 0, {0}, "b.txt:f"},
      {{{0, "a.txt", "scene"}, {3, "", ""}, {0, "c.txt", "g"}, {7, "", ""}}, 0, {3, 0}, "c.txt:g"},
      {{{0, "a.txt", "scene"}, {4, "", ""}}, 4, {0}, ":"},
  };
  const std::string path = (dataHome_ / "slot.sav").string();
  for (std::size_t i = 0; i < cases.size(); ++i) {
    GL::CGameData saved;
    saved.Clear();
    saved.m_IntA[9] = static_cast<std::int32_t>(i) + 1;
    for (const auto& e : cases[i].saved) saved.PushCallStack(e);
    ASSERT_TRUE(saved.Save(path, false));
    frame->JumpKindScene(GF::kSceneLoad, 0, 0);  // the load screen runs over a history of its own
    Control().m_History.push_back({6, false});
    Frame();
    ASSERT_TRUE(frame->LoadGame(path)) << i;
    EXPECT_EQ(frame->GetGameData().m_IntA[9], static_cast<std::int32_t>(i) + 1);
    EXPECT_EQ(frame->GetCurrentScript() + ":" + frame->GetCurrentFunction(), cases[i].current) << i;
    Frame();
    EXPECT_EQ(Control().m_CurrentId, cases[i].running) << i;
    EXPECT_EQ(History(), cases[i].history) << i;
  }
  // Each return leads to the entry below, and its script becomes current.
  frame->ReturnScene(0, 0);
  Frame();
  EXPECT_EQ(Control().m_CurrentId, 0);
  EXPECT_EQ(frame->GetCurrentScript(), "a.txt");
  EXPECT_TRUE(History().empty());

  // A save writes the record with its date stamp and its call stack, and reads back as it was.
  const std::string again = (dataHome_ / "again.sav").string();
  ASSERT_TRUE(frame->SaveGame(again));
  GL::CGameData back;
  ASSERT_TRUE(back.Load(again));
  EXPECT_EQ(back.m_IntA[9], 4);
  EXPECT_GE(back.m_IntB[0], 2000);  // the year
  ASSERT_EQ(back.m_CallStack.size(), 1u);
  EXPECT_EQ(back.m_CallStack.back().file, "a.txt");

  // A file that does not read leaves the running game as it was.
  std::ofstream(path, std::ios::binary) << "not a saved game";
  log.Clear();
  EXPECT_FALSE(frame->LoadGame(path));
  EXPECT_EQ(frame->GetGameData().m_IntA[9], 4);
  EXPECT_EQ(Stack(), (std::vector<std::string>{"0:a.txt:scene"}));
  EXPECT_TRUE(Control().m_Commands.empty());
  EXPECT_EQ(Logged("slot.sav"), 2);  // the decoder's line (what is wrong) and the frame's (what it does)
  EXPECT_EQ(Logged("CZip::Uncompress() "), 1);
}

TEST_F(GameFrameTest, KindTwelveShowsBlackThenFadesIntoTheTitleWithTheGameCleared) {
  Settings("TitleSceneScriptFilename scene\\title.txt\r\n");
  Write("scene/title.txt", "function scene() {\n LoadSprite(1, \"red.bmp\", false)\n}\n");
  Write("scene/main.txt", "function main() {\n LoadSprite(1, \"red.bmp\", false)\n SetGlobalData(3, 1)\n}\n");
  Build();
  frame->JumpScriptScene(frame->GetStartScript(), frame->GetStartFunction(), 0, 0);
  EXPECT_EQ(At(Frame(), 5, 5), kRed);
  frame->GetGameData().m_IntA[1] = 5;
  frame->JumpKindScene(GF::kSceneClearJumpTitle, 0, 0);
  for (int i = 1; i < 70; ++i) {
    // Black throughout; drawn and read back at a few of the frames only.
    if (i == 1 || i == 35 || i == 69) {
      ASSERT_EQ(At(Frame(), 5, 5), 0u) << i;
    } else {
      frame->Update();
    }
  }
  EXPECT_EQ(frame->GetGameData().m_IntA[1], 5);
  Frame();  // the 70th frame clears and jumps
  EXPECT_EQ(frame->GetGameData().m_IntA[1], 0);
  EXPECT_EQ(Stack(), (std::vector<std::string>{"0:scene\\title.txt:scene"}));
  const auto fading = Frame();
  EXPECT_GT(At(fading, 5, 5) >> 16, 0u);
  EXPECT_LT(At(fading, 5, 5) >> 16, kRed >> 16);
  Frames(20);
  EXPECT_EQ(At(Frame(), 5, 5), kRed);
}

TEST_F(GameFrameTest, FrameFunctionsLookUpNamesAndStayInsideTheirTables) {
  EXPECT_EQ(GF::FindTransition("Trans_Flush"), -1);
  EXPECT_EQ(GF::FindTransition("Trans_Fade"), 1);
  EXPECT_EQ(GF::FindTransition("Trans_ZyamiZyami2"), 55);
  EXPECT_EQ(GF::FindTransition("Trans_fade"), 0);
  EXPECT_EQ(GF::FindSceneKind("Clear_JumpTitleScene"), 12);
  EXPECT_EQ(GF::FindSceneKind("config"), -1);
  Settings("");
  Write("scene/data.txt",
        "function main() {\n"
        " SetGlobalData(-1, 5); SetConfigData(1000, 5); SetLocalSystemData(10000, 5)\n"
        " SetLocalSenarioString(1000, \"x\"); SetGlobalString(-1, \"x\")\n"
        " SetGlobalData(7, GetGlobalData(-1) + GetConfigData(1000) + GetLocalSenarioData(-1) + GetLocalSystemData(10000) + 9)\n"
        " SetGlobalString(2, GetGlobalString(1000) + GetLocalSystemString(10000) + GetLocalSenarioString(-1) + \"e\")\n"
        " SetLocalSenarioString(999, \"last\"); SetLocalSystemString(0, GetLocalSenarioString(999))\n"
        " SetConfigData(4, 80); SetLocalSenarioData(9999, 3); SetLocalSystemData(5, GetLocalSenarioData(9999))\n"
        " if (IsTransition()) SetGlobalData(8, 1)\n"
        " JumpScene(\"config\", \"Trans_Flush\", 3)\n"
        "}\n");
  Write("config", "function scene() {}\n");  // a script of that name, so the jump is posted
  Build();
  frame->JumpScriptScene("scene\\data.txt", "main", 0, 0);
  Frame();
  GL::CConfigData& config = frame->GetConfig();
  GL::CGameData& game = frame->GetGameData();
  EXPECT_EQ(config.GetGlobal(7), 9);
  EXPECT_EQ(config.GetGlobalString(2), "e");
  EXPECT_EQ(game.m_StringEx[0], "last");
  EXPECT_EQ(config.GetSetting(4), 80);
  EXPECT_EQ(game.m_IntB[5], 3);
  EXPECT_EQ(config.GetGlobal(8), 0);
  // Any name but a kind's is a script file, started at "scene".
  EXPECT_EQ(frame->GetCurrentScript() + ":" + frame->GetCurrentFunction(), "config:scene");
  ASSERT_FALSE(Control().m_Commands.empty());
  EXPECT_EQ(Control().m_Commands.back().transKind, -1);
  EXPECT_EQ(Control().m_Commands.back().transFrames, 3);
}

TEST_F(GameFrameTest, AScriptMovesItsSpriteAndAScriptWithoutSuspendStaysDrawn) {
  Settings("");
  Write("scene/move.txt",
        "function main() {\n LoadSprite(1, \"red.bmp\", false)\n local x = 0\n"
        " while (true) { SetSpritePos(1, x, 0); x++; Suspend() }\n}\n");
  Write("scene/still.txt", "function main() {\n LoadSprite(1, \"red.bmp\", false)\n SetSpritePos(1, 100, 100)\n}\n");
  Build();
  frame->JumpScriptScene("scene\\move.txt", "main", 0, 0);
  std::vector<std::uint32_t> screen;
  for (int i = 0; i < 10; ++i) screen = Frame();  // placed at 0 as it starts, then 1 px a frame
  EXPECT_EQ(Extent(screen, kRed), (RECT{10, 0, 50, 30}));
  frame->JumpScriptScene("scene\\still.txt", "main", 0, 0);
  Frame();
  ASSERT_NE(ScriptScene(), nullptr);
  EXPECT_FALSE(ScriptScene()->GetScriptHost().GetSquirrel().IsSuspended());
  for (int i = 0; i < 3; ++i) screen = Frame();
  EXPECT_EQ(Extent(screen, kRed), (RECT{100, 100, 140, 130}));
}

// A jump or call to a host scene the host does not make, and a return from the bottom scene, are refused with one
// logged line naming the scene: nothing is queued, the call stack stays and the running script goes on.
TEST_F(GameFrameTest, AnUnknownHostSceneAndAReturnFromTheBottomAreRefusedAndTheSceneGoesOn) {
  Settings("");
  Write("scene/loop.txt", "function main() {\n while (true) { SetGlobalData(11, GetGlobalData(11) + 1); Suspend() }\n}\n");
  HostFactory host;
  Build();
  frame->SetOuterFactory(&host);
  frame->SetHostScenes([](int id) { return id == 22; });
  frame->JumpScriptScene("scene\\loop.txt", "main", 0, 0);
  Frames(2);
  GF::CExecuteScriptScene* running = ScriptScene();
  ASSERT_NE(running, nullptr);
  const std::vector<std::string> stack = Stack();
  const struct {
    std::function<void()> command;
    std::string named;
  } refused[] = {
      {[&] { frame->JumpUserScene(99, 0, 0); }, "id 99"},
      {[&] { frame->CallUserScene(98, 0, 0); }, "id 98"},
      {[&] { frame->CallFastUserScene(97, 0, 0); }, "id 97"},
      {[&] { frame->ReturnScene(0, 0); }, "scene 0 is the bottom scene"},
  };
  for (const auto& c : refused) {
    SCOPED_TRACE(c.named);
    log.Clear();
    c.command();
    EXPECT_EQ(Logged("the scene goes on"), 1);
    EXPECT_EQ(Logged(c.named), 1);
    EXPECT_TRUE(Control().m_Commands.empty());
    EXPECT_EQ(Stack(), stack);
    const int counted = frame->GetConfig().GetGlobal(11);
    Frames(2);
    EXPECT_EQ(ScriptScene(), running);
    EXPECT_TRUE(Control().m_HasCurrent);
    EXPECT_EQ(Control().m_CurrentId, GF::kSceneNormal);
    EXPECT_EQ(frame->GetConfig().GetGlobal(11), counted + 2);
  }
  // A host scene the host makes is entered.
  frame->JumpUserScene(22, 0, 0);
  Frames(2);
  EXPECT_EQ(Control().m_CurrentId, -22);
  frame.reset();  // its host scene goes back to the host's factory
}

// One script scene fast-calls another (both are scene id 0): the callee runs and returns, and the caller goes on
// where it was. A jump or call whose scene cannot be made when the scene control applies it is logged in one line
// naming the id, and the call stack and the current script are as they were; the running script goes on.
TEST_F(GameFrameTest, AScriptSceneFastCallsAnotherAndARefusedSceneLeavesTheStack) {
  Settings("");
  Write("scene/caller.txt",
        "function main() {\n SetGlobalData(10, GetGlobalData(10) + 1)\n Suspend()\n"
        " CallFastScene(\"scene\\\\callee.txt\", \"Trans_None\", 0)\n"
        " while (true) { SetGlobalData(11, GetGlobalData(11) + 1); Suspend() }\n}\n");
  Write("scene/callee.txt",
        "function scene() {\n SetGlobalData(12, GetGlobalData(12) + 1)\n Suspend()\n Suspend()\n"
        " ReturnScene(\"Trans_None\", 0)\n while (true) Suspend()\n}\n");
  HostFactory host;
  Build();
  frame->SetOuterFactory(&host);
  GL::CConfigData& config = frame->GetConfig();
  frame->JumpScriptScene("scene\\caller.txt", "main", 0, 0);
  Frame();
  GF::CExecuteScriptScene* caller = ScriptScene();
  ASSERT_NE(caller, nullptr);
  for (int i = 0; i < 10 && config.GetGlobal(12) == 0; ++i) Frame();
  ASSERT_EQ(config.GetGlobal(12), 1);  // the callee started
  EXPECT_NE(ScriptScene(), caller);
  EXPECT_EQ(Stack(), (std::vector<std::string>{"0:scene\\caller.txt:main", "0:scene\\callee.txt:scene"}));
  EXPECT_EQ(frame->GetCurrentScript(), "scene\\callee.txt");
  for (int i = 0; i < 10 && Stack().size() != 1; ++i) Frame();
  Frames(2);
  EXPECT_EQ(ScriptScene(), caller);
  EXPECT_EQ(Stack(), (std::vector<std::string>{"0:scene\\caller.txt:main"}));
  EXPECT_EQ(frame->GetCurrentScript(), "scene\\caller.txt");
  EXPECT_EQ(config.GetGlobal(10), 1);  // not started again
  EXPECT_EQ(config.GetGlobal(12), 1);
  EXPECT_TRUE(History().empty());

  const struct {
    std::function<void()> command;
    std::string named;
  } refused[] = {
      {[&] { frame->JumpKindScene(13, 0, 0); }, "JumpScene() the scene of the id 13"},
      {[&] { frame->CallFastKindScene(13, 0, 0); }, "CallFastScene() the scene of the id 13"},
      {[&] { frame->CallUserScene(7, 0, 0); }, "CallScene() the host scene of the id 7"},
  };
  for (const auto& c : refused) {
    SCOPED_TRACE(c.named);
    log.Clear();
    c.command();
    const int counted = config.GetGlobal(11);
    Frames(2);
    EXPECT_EQ(Logged("the scene goes on"), 1);
    EXPECT_EQ(Logged(c.named), 1);
    EXPECT_EQ(Stack(), (std::vector<std::string>{"0:scene\\caller.txt:main"}));
    EXPECT_EQ(frame->GetCurrentScript() + ":" + frame->GetCurrentFunction(), "scene\\caller.txt:main");
    EXPECT_EQ(Control().m_CurrentId, GF::kSceneNormal);
    EXPECT_EQ(ScriptScene(), caller);
    EXPECT_EQ(config.GetGlobal(11), counted + 2);
  }
  frame.reset();
}

TEST_F(GameFrameTest, AFastCallKeepsTheScriptAndItsVolumesACallRestartsIt) {
  orvane_test::scriptframe::TestAudio audio(window.GetHwnd());
  Settings("");
  Write("scene/count.txt",
        "function main() {\n SetGlobalData(10, GetGlobalData(10) + 1)\n LoadSound(1, GetGlobalString(0), 1)\n"
        " while (true) { SetGlobalData(11, GetGlobalData(11) + 1); Suspend() }\n}\n");
  Write("scene/other.txt", "function scene() {\n while (true) Suspend()\n}\n");
  HostFactory host;
  Build();
  frame->SetOuterFactory(&host);
  GL::CConfigData& config = frame->GetConfig();
  config.SetGlobalString(0, audio.Tone());
  config.SetSetting(22, 100);
  frame->JumpScriptScene("scene\\count.txt", "main", 0, 0);
  Frames(3);
  GF::CExecuteScriptScene* counting = ScriptScene();
  ASSERT_NE(counting, nullptr);
  EXPECT_EQ(config.GetGlobal(11), 4);  // its start, then once a frame

  frame->CallFastUserScene(5, 0, 0);
  Frames(3);
  EXPECT_EQ(Control().m_CurrentId, -5);
  EXPECT_EQ(config.GetGlobal(11), 5);  // runs through the transition's frame, then is suspended
  config.SetSetting(22, 40);
  frame->ApplyConfig();
  auto* sound = GF::CGameScript::FindTask(counting->GetScriptHost().GetSoundPool(), 1 + GF::CGameScript::kSoundIdOffset);
  ASSERT_NE(sound, nullptr);
  EXPECT_EQ(sound->GetSound().GetVolumeLevel(), 400);
  frame->ReturnScene(0, 0);
  Frames(2);
  EXPECT_EQ(ScriptScene(), counting);
  EXPECT_EQ(config.GetGlobal(10), 1);  // went on where it was
  EXPECT_EQ(config.GetGlobal(11), 7);

  frame->CallScriptScene("scene\\other.txt", "scene", 0, 0);
  Frames(2);
  frame->ReturnScene(0, 0);
  Frames(2);
  EXPECT_EQ(config.GetGlobal(10), 2);  // started again from its entry function
  EXPECT_EQ(frame->GetCurrentScript(), "scene\\count.txt");
  frame.reset();  // the sounds go before the audio output
}

TEST_F(GameFrameTest, AScriptThatDoesNotCompileShowsBlackAndIsLogged) {
  Settings("");
  Write("scene/bad.txt", "function main() {\n LoadSprite(1, \"red.bmp\", false)\n local = 3\n}\n");
  Build();
  log.Clear();
  frame->JumpScriptScene("scene\\bad.txt", "main", 0, 0);
  const auto screen = Frame();
  EXPECT_EQ(Extent(screen), (RECT{0, 0, 0, 0}));
  EXPECT_EQ(Logged("bad.txt"), 1);
  EXPECT_EQ(Logged("bad.txt:3:"), 1);
  ASSERT_NE(ScriptScene(), nullptr);
  EXPECT_FALSE(ScriptScene()->IsStarted());
  // With no scene running, a name without a file is made all the same: black as well.
  frame.reset();
  Build();
  log.Clear();
  frame->JumpScriptScene("scene\\absent.txt", "main", 0, 0);
  EXPECT_EQ(Extent(Frame()), (RECT{0, 0, 0, 0}));
  EXPECT_EQ(Logged("absent.txt"), 1);
  ASSERT_NE(ScriptScene(), nullptr);
  EXPECT_FALSE(ScriptScene()->IsStarted());
}

// A running script's jump, call or fast call to a script file that cannot be read, does not compile or includes a
// file that cannot be read is refused at once: the reason once, then one line naming the command and the file.
// Nothing is queued and no transition starts; the caller goes on right after the call in the same frame, and the
// scene keeps running and answering clicks, the last of which calls a good script.
TEST_F(GameFrameTest, AScriptSceneThatCannotBeMadeIsRefusedAndTheCallerGoesOn) {
  Settings("");
  // A click runs the command of global 20 (0 jump, 1 call, 2 fast call) on the file of global string 0.
  Write("scene/clicks.txt",
        "function main() {\n while (true) {\n  if (IsPushLButton(1)) {\n   local file = GetGlobalString(0)\n"
        "   local c = GetGlobalData(20)\n"
        "   if (c == 0) JumpScene(file, \"Trans_Fade\", 30)\n"
        "   else if (c == 1) CallScene(file, \"Trans_Fade\", 30)\n"
        "   else CallFastScene(file, \"Trans_Fade\", 30)\n"
        "   SetGlobalData(21, GetGlobalData(21) + 1)\n  }\n"
        "  SetGlobalData(11, GetGlobalData(11) + 1)\n  Suspend()\n }\n}\n");
  Write("scene/bad.txt", "function scene() {\n local = 3\n}\n");
  Write("scene/uses.txt", "#include \"gone.txt\"\nfunction scene() { while (true) Suspend() }\n");
  Write("scene/good.txt", "function scene() {\n SetGlobalData(30, 1)\n while (true) Suspend()\n}\n");
  Build();
  GL::CConfigData& config = frame->GetConfig();
  frame->JumpScriptScene("scene\\clicks.txt", "main", 0, 0);
  Frames(2);
  GF::CExecuteScriptScene* running = ScriptScene();
  ASSERT_NE(running, nullptr);
  const std::vector<std::string> stack = Stack();
  const char* const commands[] = {"JumpScene", "CallScene", "CallFastScene"};
  const struct {
    std::string file;
    std::string reason;
  } scripts[] = {
      {"scene\\absent.txt", "CSquirrel::Load() cannot read the script \"scene\\absent.txt\""},
      {"scene\\bad.txt", "scene\\bad.txt:2:"},
      {"scene\\uses.txt", "scene\\gone.txt\" included at scene\\uses.txt:1"},
  };
  int clicks = 0;
  const auto click = [&] {
    mouse.leftDown = true;
    frame->Update();
    mouse.leftDown = false;
    ++clicks;
  };
  for (int c = 0; c < 3; ++c) {
    for (const auto& script : scripts) {
      SCOPED_TRACE(std::string(commands[c]) + " " + script.file);
      log.Clear();
      config.SetGlobal(20, c);
      config.SetGlobalString(0, script.file);
      const int counted = config.GetGlobal(11);
      click();
      EXPECT_EQ(config.GetGlobal(21), clicks) << "the caller goes on after the call";
      EXPECT_EQ(Logged(script.reason), 1) << testing::PrintToString(log.Lines());
      EXPECT_EQ(Logged(std::string(commands[c]) + "() the script scene \"" + script.file +
                       "\" cannot be made; the scene goes on"),
                1);
      EXPECT_EQ(log.Lines().size(), 2u);
      EXPECT_TRUE(Control().m_Commands.empty());
      EXPECT_FALSE(frame->IsTransition());
      EXPECT_EQ(Stack(), stack);
      EXPECT_EQ(frame->GetCurrentScript(), "scene\\clicks.txt");
      Frames(2);
      EXPECT_EQ(ScriptScene(), running);
      EXPECT_EQ(config.GetGlobal(11), counted + 3);
    }
  }
  config.SetGlobal(20, 1);
  config.SetGlobalString(0, "scene\\good.txt");
  click();
  for (int i = 0; i < 40 && config.GetGlobal(30) == 0; ++i) Frame();
  EXPECT_EQ(config.GetGlobal(30), 1);
  EXPECT_EQ(Stack(), (std::vector<std::string>{"0:scene\\clicks.txt:main", "0:scene\\good.txt:scene"}));
}

// A script that never yields is stopped at the host's operation budget, in its entry function as in a later
// frame: one log line names the file, the function and the line, the scene shows black as a failed one does, and
// the frame goes on to the next scene.
TEST_F(GameFrameTest, AScriptThatNeverYieldsIsStoppedWithOneLineAndTheFrameGoesOn) {
  Settings("");
  Write("scene/spin.txt", "function main() {\n LoadSprite(1, \"red.bmp\", false)\n while (true) {}\n}\n");
  Write("scene/later.txt",
        "function main() {\n LoadSprite(1, \"red.bmp\", false)\n for (local i = 0; i < 10; i++) Suspend()\n"
        " local n = 0\n while (true) { n++ }\n}\n");
  Write("scene/still.txt", "function main() {\n LoadSprite(1, \"red.bmp\", false)\n SetSpritePos(1, 100, 100)\n}\n");
  Build();
  const auto stopped = [&](const std::string& where, const std::string& function) {
    int n = 0;
    for (const std::string& line : log.Lines())
      n += line.find(where) != std::string::npos && line.find(function) != std::string::npos ? 1 : 0;
    return n;
  };
  log.Clear();
  frame->JumpScriptScene("scene\\spin.txt", "main", 0, 0);
  EXPECT_EQ(Extent(Frame()), (RECT{0, 0, 0, 0}));
  EXPECT_EQ(stopped("spin.txt:3", "main"), 1);
  EXPECT_FALSE(ScriptScene()->GetScriptHost().GetSquirrel().IsSuspended());
  EXPECT_EQ(Extent(Frame()), (RECT{0, 0, 0, 0}));

  frame->JumpScriptScene("scene\\later.txt", "main", 0, 0);
  Frames(2);
  EXPECT_EQ(Extent(Frame(), kRed), (RECT{0, 0, 40, 30})) << "its first frames";
  EXPECT_EQ(stopped("later.txt", "main"), 0);
  Frames(10);
  EXPECT_EQ(Extent(Frame()), (RECT{0, 0, 0, 0})) << "stopped in a frame's wake-up";
  EXPECT_EQ(stopped("later.txt:5", "main"), 1);
  EXPECT_EQ(stopped("spin.txt", "main"), 1);

  frame->JumpScriptScene("scene\\still.txt", "main", 0, 0);
  EXPECT_EQ(Extent(Frame(), kRed), (RECT{100, 100, 140, 130}));
}

TEST_F(GameFrameTest, TopLevelCodeThatSuspendsIsLoggedItsEntryFunctionNeverRuns) {
  Settings("");
  Write("scene/top.txt", "LoadSprite(1, \"red.bmp\", false)\nSuspend()\nfunction main() { SetSpritePos(1, 100, 0) }\n");
  Build();
  log.Clear();
  frame->JumpScriptScene("scene\\top.txt", "main", 0, 0);
  Frames(3);
  EXPECT_EQ(Logged("top.txt"), 1);
  EXPECT_EQ(Logged("Suspend"), 1);
  EXPECT_FALSE(ScriptScene()->IsStarted());
  EXPECT_EQ(Extent(Frame(), kRed), (RECT{0, 0, 40, 30}));
}

}  // namespace
