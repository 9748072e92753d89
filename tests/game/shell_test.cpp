// The game shell's parts that need no window: the volume levels of the settings, the default key bindings,
// the scene factory's table, the menu return step, the window-change listener list with the desktop test, the
// route-guide target table and the talk's name of a scenario file.
#include "game/app/app.h"
#include "game/app/change_window.h"
#include "game/scene/begin_scenes.h"
#include "game/scene/jump_scenes.h"
#include "game/scene/logo_scene.h"
#include "game/scene/scene_factory.h"
#include "game/scene/scene_id.h"
#include "game/scene/sound_view_scene.h"
#include "game/scene/play_view_scene.h"
#include "game/scene/stand_in_scenes.h"
#include "game/scene/config_scene.h"
#include "game/scene/start_up_scene.h"
#include "game/scene/cg_view_scene.h"
#include "game/scene/inner_cg_view_scene.h"
#include "game/scene/data_scene.h"
#include "game/scene/title_scene.h"
#include "game/scene/root_guide_selection_scene.h"
#include "game/scene/trial_selection_scene.h"
#include "game/scene/target_select.h"
#include "game/story/game_main_scene.h"

#include "base/util/utility.h"
#include "platform/win32/input.h"
#include "talk/data/game_data.h"
#include "talk/record/config_data.h"
#include "talk/record/setting_index.h"
#include "talk/script/script_tool.h"

#include "support/debug_capture.h"
#include "support/temp_folder.h"
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <set>
#include <string>
#include <vector>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;
namespace GameLibrary = VaduZiriZOV4er::GameLibrary;
namespace Setting = GameLibrary::Setting;
namespace Input = VaduZiriZOV4er::Base::Input;

// Each row applies its change to a freshly defaulted settings record and checks all three levels,
// so a change that leaks into another level fails too: with the effects switch off, the music must
// still read 300.
TEST(ShellLevels, FollowTheSettingsInSinglePrecision) {
  struct Case {
    const char* name;
    // A plain function pointer, so a row's lambda can capture nothing and works only on the record
    // passed to it.
    void (*set)(GameLibrary::CConfigData&);
    // The level handed to ChannelLevel. Rows with 0 expect 0 back, so the scaling itself is
    // checked by the last row, where 500 becomes 180.
    int scale;
    int effects;
    int music;
    int channels;
  };
  const Case cases[] = {
      {"defaults", [](GameLibrary::CConfigData&) {}, 0, 600, 300, 0},
      {"master switch off", [](GameLibrary::CConfigData& c) { c.SetSetting(Setting::kMasterSwitch, 0); }, 0, 0, 0, 0},
      // 0.05f x 0.9f is 0.044999998f: 44, not 45.
      {"master 5, effects 90",
       [](GameLibrary::CConfigData& c) {
         // The music setting is left at its default here, so its level falls from 300 to 300 x
         // 0.05 = 15 through the master volume alone.
         c.SetSetting(Setting::kMasterVolume, 5);
         c.SetSetting(Setting::CategoryVolume(1), 90);
       },
       0, 44, 15, 0},
      {"effects switch off", [](GameLibrary::CConfigData& c) { c.SetSetting(Setting::CategorySwitch(1), 0); }, 0, 0, 300, 0},
      {"channel scale 500", [](GameLibrary::CConfigData&) {}, 500, 600, 300, 180},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    GameLibrary::CConfigData config;
    config.SetDefaults();
    c.set(config);
    EXPECT_EQ(CApp::EffectLevel(config), c.effects);
    EXPECT_EQ(CApp::MusicLevel(config), c.music);
    EXPECT_EQ(CApp::ChannelLevel(config, c.scale), c.channels);
  }
}

// A device whose pushed codes the test chooses.
class FakeKeys : public Input::IKeyBase {
 public:
  // Nothing is polled: the state is whatever the test last put in the set.
  bool Update() override { return true; }
  bool IsPress(int code) override { return pushed.count(code) != 0; }
  // Answers from the same set as IsPress, so a code counts as newly pushed on every call for as
  // long as it stays in the set.
  bool IsPushDown(int code) override { return pushed.count(code) != 0; }
  bool IsPushUp(int) override { return false; }
  std::set<int> pushed;
};

// Each row builds its own devices and bindings, pushes one physical code and asks for every
// logical key in the range. The swap exchanges Space and Return between decide and cancel, while
// Escape still cancels and mouse button 1 still decides.
TEST(ShellKeys, BindDecideCancelAndPagingWithAndWithoutTheSwap) {
  struct Case {
    bool swap;
    int device;  // 0 keyboard, 1 mouse
    // Read by the device chosen above: a VK_ code for the keyboard, a button number for the mouse.
    int code;
    int key;     // the one logical key it pushes
  };
  const Case cases[] = {
      {false, 1, 1, CApp::kKeyDecide},       {false, 0, VK_SPACE, CApp::kKeyDecide},
      {false, 1, 2, CApp::kKeyCancel},       {false, 0, VK_RETURN, CApp::kKeyCancel},
      {false, 0, VK_ESCAPE, CApp::kKeyCancel}, {false, 0, VK_PRIOR, CApp::kKeyPageUp},
      {false, 0, VK_NEXT, CApp::kKeyPageDown}, {false, 0, VK_CONTROL, CApp::kKeySkipHeld},
      {true, 0, VK_RETURN, CApp::kKeyDecide}, {true, 0, VK_SPACE, CApp::kKeyCancel},
      {true, 0, VK_ESCAPE, CApp::kKeyCancel}, {true, 1, 1, CApp::kKeyDecide},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "swap " << c.swap << " code " << c.code);
    FakeKeys keyboard;
    FakeKeys mouse;
    // The devices are declared before the alias and the bindings that receive their addresses, so
    // they are destroyed after them.
    CApp::KeyAlias alias(&keyboard);
    Input::CVirtualKey keys;
    CApp::BindKeys(&keys, &keyboard, &alias, &mouse, c.swap);
    (c.device == 0 ? keyboard : mouse).pushed.insert(c.code);
    // The keys that must stay silent are checked as well, so a code bound to a second logical key
    // fails. A key numbered above kKeySkipHeld would need this bound raised.
    for (int key = 0; key <= CApp::kKeySkipHeld; ++key) EXPECT_EQ(keys.IsPushDown(key), key == c.key) << key;
  }
}

// Creates a scene for every id from one below the table to one above it and checks its class and
// what sets it apart, then compares the jump scenes' specs with literal numbers, so that a shifted
// id shows up.
TEST(ShellSceneFactory, MakesTheTableAndNothingElse) {
  // The boot scenes' frames load and save a settings record: in a user data folder of this test's own.
  orvane_test::TempFolder home;
  const char* previous = std::getenv("XDG_DATA_HOME");
  // Copied before setenv, which may invalidate the pointer getenv returned. A null pointer becomes
  // an empty string here, and the separate flag in Restore remembers the difference.
  const std::string kept = previous != nullptr ? previous : "";
  setenv("XDG_DATA_HOME", home.Native().c_str(), 1);
  struct Restore {
    bool had;
    std::string value;
    // Runs also when an ASSERT leaves the test early, so later tests don't inherit the folder. A
    // variable that was unset before is removed again, not left empty.
    ~Restore() { had ? setenv("XDG_DATA_HOME", value.c_str(), 1) : unsetenv("XDG_DATA_HOME"); }
  } restore{previous != nullptr, kept};
  CSceneFactory factory(nullptr);
  for (int id = -1; id <= 31; ++id) {
    SCOPED_TRACE(id);
    // The test owns what Create returns, so each scene is destroyed before the next id is made.
    std::unique_ptr<VaduZiriZOV4er::GameBase::ITask> task(factory.Create(id));
    const bool none = id == -1 || id == 2 || id == 3 || id == 31;
    ASSERT_EQ(task == nullptr, none);
    if (none) continue;
    // The range checks depend on their order: a jump id also satisfies the story check below, so
    // the jump scenes must be taken out first.
    if (id >= SCENE_JUMP_TO_ROOT_GUIDE) {
      auto* jump = dynamic_cast<CJumpScene*>(task.get());
      ASSERT_NE(jump, nullptr);
      EXPECT_EQ(jump->GetSpec().id, id);
    } else if (id >= SCENE_GAME_MAIN) {
      // The story scene, in the start mode of its id.
      auto* story = dynamic_cast<CGameMainScene*>(task.get());
      ASSERT_NE(story, nullptr);
      // Indexed by the distance from SCENE_GAME_MAIN, so it needs one entry, in id order, for each
      // id from there up to SCENE_JUMP_TO_ROOT_GUIDE. A new story id without an entry would read
      // past the end.
      const GameMainStartMode modes[] = {START_NEW_GAME, START_PLAY_VIEW,         START_SKIP_TITLE,
                                         START_RESTORE,  START_RESTORE_SELECTION, START_TRIAL};
      EXPECT_EQ(story->GetStartMode(), modes[id - SCENE_GAME_MAIN]);
      EXPECT_EQ(story->IsPlayView(), id == SCENE_GAME_MAIN_PLAY_VIEW);
    } else if (id <= SCENE_BEGIN_SCRIPT) {
      // The boot scenes, each with its scripted frame: id 0 plays "pg\main.txt" from "scene", id 1 the frame's
      // own start script.
      auto* boot = dynamic_cast<CBeginSceneBase*>(task.get());
      ASSERT_NE(boot, nullptr);
      // Checked in both directions: SCENE_BEGIN must not yield the script scene either.
      EXPECT_EQ(dynamic_cast<CBeginScriptScene*>(task.get()) != nullptr, id == SCENE_BEGIN_SCRIPT);
      {
        // Start scripts it can read and compile (one that cannot be started sends the game to its title).
        std::filesystem::create_directories(home.Native("pg"));
        std::filesystem::create_directories(home.Native("scene"));
        // The function names in these two files have to match the ones the frames start, "scene"
        // here and "main" in the other, as compared below.
        home.WriteNative("pg/main.txt", "function scene() {}\n");
        home.WriteNative("scene/main.txt", "function main() {}\n");
        // The script paths are relative, so Initialize() has to run while the current folder is
        // the temporary one; the end of the block ends that.
        orvane_test::ScopedCurrentFolder scripts(home.Native());
        boot->Initialize();
      }
      const auto& frame = boot->GetFrame();
      EXPECT_EQ(frame.GetCurrentScript() + ":" + frame.GetCurrentFunction(),
                id == SCENE_BEGIN ? "pg\\main.txt:scene" : "scene\\main.txt:main");
      // An ASSERT, because front() and back() on an empty list would be undefined.
      ASSERT_EQ(frame.GetSceneControl()->m_Commands.size(), 2u);
      EXPECT_EQ(frame.GetSceneControl()->m_Commands.front().sceneIds, std::vector<int>{0});
      EXPECT_EQ(frame.GetSceneControl()->m_Commands.back().transFrames, 0);
    } else if (id == SCENE_TITLE) {
      EXPECT_NE(dynamic_cast<CTitleScene*>(task.get()), nullptr);
    } else if (id == SCENE_TRIAL_SELECTION) {
      EXPECT_NE(dynamic_cast<CTrialSelectionScene*>(task.get()), nullptr);
    } else if (id == SCENE_ROOT_GUIDE_SELECTION) {
      EXPECT_NE(dynamic_cast<CRootGuideSelectionScene*>(task.get()), nullptr);
    } else if (id == SCENE_CONFIG) {
      EXPECT_NE(dynamic_cast<CConfigScene*>(task.get()), nullptr);
    } else if (id == SCENE_LOGO) {
      EXPECT_NE(dynamic_cast<CLogoScene*>(task.get()), nullptr);
    } else if (id == SCENE_START_UP) {
      EXPECT_NE(dynamic_cast<CStartUpScene*>(task.get()), nullptr);
    } else if (id == SCENE_CG_VIEW || id == SCENE_INNER_CG_VIEW) {
      // Each of the two ids must give its own class and not the other's, so this pair also fails
      // if one class is derived from the other.
      EXPECT_EQ(dynamic_cast<CCgViewScene*>(task.get()) != nullptr, id == SCENE_CG_VIEW);
      EXPECT_EQ(dynamic_cast<CInnerCgViewScene*>(task.get()) != nullptr, id == SCENE_INNER_CG_VIEW);
    } else if (id == SCENE_SOUND_VIEW) {
      EXPECT_NE(dynamic_cast<CSoundViewScene*>(task.get()), nullptr);
    } else if (id == SCENE_PLAY_VIEW) {
      EXPECT_NE(dynamic_cast<CPlayViewScene*>(task.get()), nullptr);
    } else if (id == SCENE_DATA_LOAD || id == SCENE_DATA_SAVE) {
      auto* data = dynamic_cast<CDataScene*>(task.get());
      ASSERT_NE(data, nullptr);
      // Loading and saving share one class, and only the mode tells the two ids apart.
      EXPECT_EQ(data->IsLoadMode(), id == SCENE_DATA_LOAD);
    } else {
      auto* standIn = dynamic_cast<CStandInScene*>(task.get());
      ASSERT_NE(standIn, nullptr);
      EXPECT_EQ(standIn->GetId(), id);
    }
  }
  // The jump targets and fades.
  struct Target {
    int id, target, frames;
    // One expectation for two fields of the spec, resetTalk and clearHistory, which agree in every
    // row.
    bool reset;
  };
  // Id 23 is the odd row: its target is -1, an id for which the factory makes nothing, with 0
  // frames.
  const Target targets[] = {{22, 15, 30, false}, {23, -1, 0, false}, {24, 6, 60, true},  {25, 16, 30, false},
                            {26, 17, 30, false}, {27, 18, 30, false}, {28, 19, 30, true}, {29, 20, 30, true},
                            {30, 21, 30, false}};
  for (const Target& t : targets) {
    const JumpSceneSpec* spec = CJumpScene::FindSpec(t.id);
    ASSERT_NE(spec, nullptr);
    EXPECT_EQ(spec->target, t.target) << t.id;
    EXPECT_EQ(spec->transFrames, t.frames) << t.id;
    EXPECT_EQ(spec->resetTalk, t.reset) << t.id;
    EXPECT_EQ(spec->clearHistory, t.reset) << t.id;
  }
  EXPECT_STREQ(SceneName(SCENE_TITLE), "SCENE_TITLE");
}

// This process's own script-tool block (the boot scenes ask it for tool mode).
const bool kBlockNamed =
    (VaduZiriZOV4er::GameLibrary::CScriptToolHelper::SetMappingName("orvane-test-shell-tool-" + std::to_string(getpid())),
     true);

TEST(ShellMenuReturn, StepsTheCallerState) {
  // Pairs of a state and the state after one step. 3 and 6 map to themselves, so a second step
  // changes nothing: 1 becomes 3 and stays 3.
  const int steps[][2] = {{0, 0}, {1, 3}, {2, 4}, {3, 3}, {5, 6}, {6, 6}, {-1, -1}};
  for (const auto& s : steps) EXPECT_EQ(MenuReturnStep(s[0]), s[1]) << s[0];
}

// Appends its name and a letter for the phase to a string shared with the other listeners, so that
// one string shows the order across listeners and phases alike.
class Listener : public IChangeWindow {
 public:
  explicit Listener(std::string* trace, char name, bool reAdd = false) : trace_(trace), name_(name), reAdd_(reAdd) {}
  void BeforeChangeWindow() override {
    *trace_ += name_;
    *trace_ += 'b';
  }
  void AfterChangeWindow() override {
    *trace_ += name_;
    *trace_ += 'a';
    // A listener that reloads itself registers again: ignored during the notification.
    if (reAdd_) CChangeWindowManager::GetInstance()->Add(this);
  }
  void ChangeWindowFinished() override {
    *trace_ += name_;
    *trace_ += 'f';
  }

 private:
  // Not owned; the string has to outlive the listener.
  std::string* trace_;
  char name_;
  bool reAdd_;
};

TEST(ShellChangeWindow, ListenersAreToldInOrderOnceEachAndTheDesktopTestIsInclusive) {
  CChangeWindowManager* manager = CChangeWindowManager::GetInstance();
  std::string trace;
  Listener first(&trace, '1', true);
  Listener second(&trace, '2');
  // The manager is shared by the whole process and may already hold listeners, so the counts are
  // compared with this one and not with zero.
  const int before = manager->GetCount();
  manager->Add(&first);
  manager->Add(&second);
  // A duplicate: the count must still grow by two only.
  manager->Add(&first);
  EXPECT_EQ(manager->GetCount(), before + 2);
  manager->NotifyBeforeChange();
  manager->NotifyAfterChange();
  manager->NotifyChangeFinished();
  // Each phase reaches both listeners before the next phase begins. The first listener's second
  // registration during "1a" adds neither another "1a" nor another "1f".
  EXPECT_EQ(trace, "1b2b1a2a1f2f");
  EXPECT_EQ(manager->GetCount(), before + 2);
  // The listeners are locals, so they must leave the manager before the test returns, or it would
  // keep dangling pointers. The checks above are EXPECTs, so a failed one still gets here.
  manager->Remove(&first);
  manager->Remove(&second);
  EXPECT_EQ(manager->GetCount(), before);

  // The arguments are width, size index and height. Index 0 is refused at 1279 wide and accepted
  // at exactly 1280 x 720; indexes -1 and 6 are refused however large the desktop is.
  EXPECT_FALSE(CChangeWindowManager::IsWindowSizeAvailable(1279, 0, 720));
  EXPECT_TRUE(CChangeWindowManager::IsWindowSizeAvailable(1280, 0, 720));
  EXPECT_FALSE(CChangeWindowManager::IsWindowSizeAvailable(1280, 3, 959));
  EXPECT_TRUE(CChangeWindowManager::IsWindowSizeAvailable(800, 5, 600));
  EXPECT_FALSE(CChangeWindowManager::IsWindowSizeAvailable(5000, 6, 5000));
  EXPECT_FALSE(CChangeWindowManager::IsWindowSizeAvailable(5000, -1, 5000));
}

// A block runs from "#,id" to "##", and its rows hold four position numbers and then the result.
// With current target 1 and position 1,2,3,4, the row "1,2,3,4,77" gives 77; without a match the
// answer is -1.
TEST(ShellTargetSelect, ReadsBlocksAndFindsTheFirstMatchOfTheCurrentTarget) {
  // The process id keeps test programs running at the same time from overwriting each other's
  // file.
  const fs::path file = fs::temp_directory_path() / ("orvane-target-" + std::to_string(getpid()) + ".ini");
  struct Case {
    const char* name;
    const char* text;
    int target;
    int position[4];
    int expected;
  };
  const Case cases[] = {
      {"no target set", "#,1\n1,2,3,4,77\n##\n", -1, {1, 2, 3, 4}, -1},
      {"a match", "#,1\n1,2,3,4,77\n##\n", 1, {1, 2, 3, 4}, 77},
      {"another target's block", "#,2\n1,2,3,4,77\n##\n", 1, {1, 2, 3, 4}, -1},
      {"the earlier of two blocks with one id", "#,1\n9,9,9,9,1\n##\n#,1\n1,2,3,4,5\n##\n#,1\n1,2,3,4,6\n##\n", 1,
       {1, 2, 3, 4}, 5},
      {"the first matching row", "#,1\n1,2,3,4,5\n1,2,3,4,6\n##\n", 1, {1, 2, 3, 4}, 5},
      {"a file that ends inside a block", "#,3\n1,2,3,4,8\n", 3, {1, 2, 3, 4}, 8},
      {"missing fields read as 0", "#,3\n7,8\n##\n", 3, {7, 8, 0, 0}, 0},
      {"an empty id reads as 0", "#,\n1,1,1,1,4\n##\n", 0, {1, 1, 1, 1}, 4},
      {"a field without a number reads as 0", "#,x1\nday,2,3,4,5\n##\n", 0, {0, 2, 3, 4}, 5},
      {"lines outside a block are skipped", "1,2,3,4,5\n#x,1\n1,2,3,4,5\n", 1, {1, 2, 3, 4}, -1},
      {"a head of more fields", "#,1,a,b,c,d,e,f,g,h,i,j\n1,2,3,4,5,6,7\n##\n", 1, {1, 2, 3, 4}, 5},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The temporary stream is closed at the end of this statement, so the text is on disk before
    // Load reads it. Binary mode keeps the line ends as written.
    std::ofstream(file, std::ios::binary) << c.text;
    CTargetSelect table;
    table.Load(file.string());
    GameLibrary::CGameData data;
    data.Clear();
    data.m_IntB[CTargetSelect::kCurrentTargetIndex] = c.target;
    EXPECT_EQ(table.FindTarget(data, c.position[0], c.position[1], c.position[2], c.position[3]), c.expected);
    EXPECT_EQ(table.keptTarget, -1);
  }
  fs::remove(file);
  // A missing file (another one: each file is named once in a run) leaves the table empty and says so in one line
  // naming it, however often it is read.
  const fs::path missing = fs::temp_directory_path() / ("orvane-target-missing-" + std::to_string(getpid()) + ".ini");
  // Must be in place before the first Load of the missing file, whose line it has to catch.
  orvane_test::DebugCapture log;
  CTargetSelect empty;
  empty.Load(missing.string());
  // A second, separate table reads the same name, so the memory of what was already reported
  // cannot live in the table object.
  CTargetSelect().Load(missing.string());
  EXPECT_TRUE(empty.GetBlocks().empty());
  const std::vector<std::string> lines = log.Lines();
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_NE(lines[0].find(missing.string()), std::string::npos) << lines[0];
  // Without an owning application nothing is found.
  EXPECT_EQ(empty.FindTarget(1, 2, 3, 4), -1);
}

// Paths inside the program folder lose that folder and get backslashes, whichever form they came
// in; others come back unchanged.
TEST(ShellScenarioName, IsProgramRelativeInsideTheProgramFolder) {
  const std::string folder = VaduZiriZOV4er::Base::GetModuleDirectory();
  EXPECT_EQ(CApp::ScenarioNameOf("scr/sample.txt"), "scr\\sample.txt");
  EXPECT_EQ(CApp::ScenarioNameOf(folder + "\\scr\\sample.txt"), "scr\\sample.txt");
  // The Linux form of the same path (no drive, forward slashes).
  std::string linux = folder.substr(2) + "/scr/sample.txt";
  // The two characters of the drive were cut off above; turning the remaining backslashes
  // completes the Linux form.
  for (char& ch : linux) ch = ch == '\\' ? '/' : ch;
  EXPECT_EQ(CApp::ScenarioNameOf(linux), "scr\\sample.txt");
  EXPECT_EQ(CApp::ScenarioNameOf("Z:\\elsewhere\\a.txt"), "Z:\\elsewhere\\a.txt");
  // A neighbouring folder whose name merely begins with the program folder's: comparing the prefix
  // is not enough, a separator has to follow it.
  EXPECT_EQ(CApp::ScenarioNameOf(folder + "x\\a.txt"), folder + "x\\a.txt");
}

}  // namespace
