// The replay gallery in the running program. In a child process driven from the game thread: the gallery called
// from the story as its menu bar calls it, a replay started from it (the return files, the flag, the story
// position, the call, the marker) that plays and comes back with its entry released; a replay twin with only its
// first option ever picked offering only that one; no replay while every write fails; cancel back to the story at
// the same message. The built program headless with scripted input: day 1 played, then its entry replayed from
// the title, the menu music coming back afterwards.
#include "choice_pick.h"
#include "program_harness.h"
#include "scene_steps.h"
#include "story_steps.h"
#include "story_test_files.h"

#include "game/scene/play_view_scene.h"
#include "game/scene/scene_id.h"
#include "game/story/game_main_scene.h"
#include "game/story/story_slots.h"
#include "gamebase/task/scene_task_control.h"
#include "platform/win32/path.h"
#include "talk/manager/talk_manager.h"

#include <SDL2/SDL_scancode.h>

namespace {

namespace GameLibrary = VaduZiriZOV4er::GameLibrary;
namespace Setting = GameLibrary::Setting;
using namespace scene_steps;

#ifdef ORVANE_GAME_PROGRAM

CPlayViewScene* Gallery(CApp& app) {
  if (app.m_pSceneControl->m_CurrentId != SCENE_PLAY_VIEW || app.IsSceneChanging()) return nullptr;
  return dynamic_cast<CPlayViewScene*>(app.m_pSceneControl->m_TaskControl.GetTaskById(SCENE_PLAY_VIEW));
}

bool NativeExists(const std::string& path) {
  std::string native;
  return platform::ToNativePath(path, &native) && fs::exists(native);
}

// A click on a button of the gallery once it is idle: pressed in one frame, released in the next, whose end runs
// the check.
Step ClickGallery(std::function<VaduZiriZOV4er::GameBase::CButton&(CPlayViewScene&)> button,
                  std::function<void(CApp&, CPlayViewScene&)> check = nullptr) {
  return [button, check, pressed = false](CApp& app) mutable {
    CPlayViewScene* gallery = Gallery(app);
    if (!pressed) {
      if (gallery == nullptr || gallery->IsSliding()) return false;
      const POINT p = Centre(button(*gallery).GetIntersectRect());
      Press(app, p.x, p.y);
      pressed = true;
      return false;
    }
    Release(app);
    auto* scene = dynamic_cast<CPlayViewScene*>(app.m_pSceneControl->m_TaskControl.GetTaskById(SCENE_PLAY_VIEW));
    SCENE_CHECK(scene != nullptr);
    if (check) check(app, *scene);
    return true;
  };
}

// Clicks through the replay's messages (and picks option 0 of a choice) until the gallery is back and idle.
Step PlayReplayThrough(std::function<void(CApp&)> atChoice = nullptr) {
  return [atChoice, pressed = false, picked = false, choicePressed = false](CApp& app) mutable {
    if (pressed) {
      Release(app);
      pressed = false;
      return false;
    }
    if (Gallery(app) != nullptr) return true;
    if (app.m_pSceneControl->m_CurrentId != SCENE_GAME_MAIN_PLAY_VIEW || app.IsSceneChanging()) return false;
    if (choice_pick::Current(app) != nullptr) {
      if (!picked && atChoice && choice_pick::Current(app)->GetState() == CGameSelectionScene::kWaiting) {
        atChoice(app);
        picked = true;
      }
      choice_pick::ClickOption(app, 0, choicePressed);
      return false;
    }
    CGameMainScene* story = choice_pick::Story(app);
    if (story == nullptr || story->IsSceneChanging() || app.m_pReplayTalkManager == nullptr) return false;
    if (app.m_pReplayTalkManager->GetMessageManager()->GetWinTask().GetState() !=
        GameLibrary::CTalkMsgWinTask::kShown)
      return false;
    Press(app, 640, 300);
    pressed = true;
    return false;
  };
}

class ReplayGallery : public ProgramTest {
 protected:
  void Prepare() {
    StoreRecord([](GameLibrary::CConfigData& r) {
      r.SetSetting(Setting::kWindowType, 0);
      // The second option of the third two-option choice was never picked.
      r.SetGlobal(62, 1);
    });
    const fs::path start = root_ / "start";
    story_steps::PrepareStoryFolder(start, appName_);
    std::ofstream(start / "cfg" / "play_view2.ini", std::ios::binary)
        << "3,obj\\small\\pv\\pv_3d.bmp,qwib_H01,4000,scr\\qwib_H01.txt,,\r\n"
           "3,obj\\small\\pv\\pv_3t.bmp,qwib_H09,4080,scr\\qwib_H09a.txt,scr\\qwib_H09b.txt,scr\\qwib_H09c.txt\r\n";
    for (const char* name : {"qwib_H01", "qwib_H09", "qwib_H09a", "qwib_H09c"})
      story_test_files::WriteScenario(start, name, std::string("ShowMsgWindow\nShowMsg text=\"") + name + "\"\n");
    g_start = start;
  }
  static inline fs::path g_start;
};

struct Kept {
  std::string script;
  std::uint32_t resume = 0;
  int step = 0;
};
Kept g_kept;

TEST_F(ReplayGallery, ReplaysFromTheStorysMenuReturnToTheSameMessage) {
  Prepare();
  std::vector<Step> steps = {
      // The story at its first message, called off to the gallery as its menu bar does.
      [](CApp& app) {
        if (!story_steps::IdleTalk(app)) return false;
        const GameLibrary::TalkManagerData data = app.m_pTalkManager->GetData();
        g_kept = Kept{data.ScriptFile, data.ResumeId, app.m_GameData.m_IntB[Story::IB_STEP]};
        SCENE_CHECK(!g_kept.script.empty());
        app.m_Config.GetReadChecker().SetAllRead("scr\\qwib_H01.txt");
        app.m_Config.GetReadChecker().SetAllRead("scr\\qwib_H09c.txt");
        app.m_Config.SetSetting(Setting::kMenuCallState, 5);
        app.CallScene(SCENE_PLAY_VIEW, 30);
        return true;
      },
      [](CApp& app) { return Gallery(app) != nullptr; },
      Check([](CApp& app) {
        SCENE_CHECK(app.m_pReplayTalkManager != nullptr && !app.m_ReplayTalkWanted);
        SCENE_CHECK(Gallery(app)->GetCatalogue().GetList(3).size() == 2);
      }),
      ClickGallery([](CPlayViewScene& g) -> VaduZiriZOV4er::GameBase::CButton& { return g.GetTab(3); }),
      ClickGallery(
          [](CPlayViewScene& g) -> VaduZiriZOV4er::GameBase::CButton& { return g.GetEntryButton(0); },
          [](CApp& app, CPlayViewScene& g) {
            SCENE_CHECK(g.GetCategory() == 3 && g.IsUnlocked(0) && g.IsUnlocked(1));
            // Started: the return files, the flag, the story position, the call of the replay, the marker.
            SCENE_CHECK(NativeExists(CApp::PlayViewFile()));
            for (int i = 0; i < CApp::kHistoryCount; ++i) SCENE_CHECK(NativeExists(CApp::PlayViewHistoryFile(i)));
            SCENE_CHECK(app.m_ReplayTalkWanted);
            SCENE_CHECK(app.m_Config.GetGlobal(Story::GI_START_STEP) == 54000);
            const auto& commands = app.m_pSceneControl->m_Commands;
            SCENE_CHECK(!commands.empty() && commands.front().sceneIds == std::vector<int>{SCENE_JUMP_TO_GAME_MAIN_PLAY_VIEW});
            SCENE_CHECK(app.m_Config.GetSetting(Setting::kReplayGalleryEntry) == 100);
          }),
      PlayReplayThrough(),
      Frames(2),
      Check([](CApp& app) {
        CPlayViewScene* g = Gallery(app);
        SCENE_CHECK(!g->GetEntryButton(0).IsPush() && app.m_Config.GetSetting(Setting::kReplayGalleryEntry) == -1);
        SCENE_CHECK(!app.m_ReplayTalkWanted);
        // Every write failing: no replay, the entry released, the game as it was.
        platform::testing::SetFileTransferHook([](bool write, std::uint32_t) { return write ? -1 : INT32_MAX; });
      }),
      ClickGallery([](CPlayViewScene& g) -> VaduZiriZOV4er::GameBase::CButton& { return g.GetEntryButton(1); },
                   [](CApp& app, CPlayViewScene& g) {
                     platform::testing::SetFileTransferHook(nullptr);
                     SCENE_CHECK(app.m_pSceneControl->m_Commands.empty() && !app.m_ReplayTalkWanted);
                     SCENE_CHECK(!g.GetEntryButton(1).IsPush());
                     SCENE_CHECK(app.m_Config.GetSetting(Setting::kReplayGalleryEntry) == -1);
                     SCENE_CHECK(app.m_GameData.m_IntB[Story::IB_STEP] == g_kept.step);
                   }),
      // Writable again: the twin with only its first option ever picked offers only that one.
      ClickGallery([](CPlayViewScene& g) -> VaduZiriZOV4er::GameBase::CButton& { return g.GetEntryButton(1); },
                   [](CApp& app, CPlayViewScene&) {
                     SCENE_CHECK(app.m_Config.GetGlobal(Story::GI_START_STEP) == 54080 && app.m_ReplayTalkWanted);
                   }),
      PlayReplayThrough([](CApp& app) {
        CGameSelectionScene* choice = choice_pick::Current(app);
        SCENE_CHECK(choice->IsPlayView() && choice->GetOptionCount() == 2);
        SCENE_CHECK(!choice->GetOptionButton(0).IsDisable() && choice->GetOptionButton(1).IsDisable());
      }),
      Frames(2),
      // Cancel: back to the story at the same message.
      [pressed = false](CApp& app) mutable {
        if (!pressed) {
          platform::testing::PushKey(app.GetHwnd(), SDL_SCANCODE_ESCAPE, true);
          pressed = true;
          return false;
        }
        platform::testing::PushKey(app.GetHwnd(), SDL_SCANCODE_ESCAPE, false);
        return true;
      },
      [](CApp& app) {
        CGameMainScene* story = app.m_pGameMainScene;
        return app.m_pSceneControl->m_CurrentId == SCENE_GAME_MAIN && !app.IsSceneChanging() && story != nullptr &&
               !story->IsSceneChanging();
      },
      Frames(2),
      Check([](CApp& app) {
        SCENE_CHECK(app.m_Config.GetSetting(Setting::kMenuCallState) == 0);
        const GameLibrary::TalkManagerData data = app.m_pTalkManager->GetData();
        SCENE_CHECK(data.ScriptFile == g_kept.script && data.ResumeId == g_kept.resume);
        SCENE_CHECK(app.m_GameData.m_IntB[Story::IB_STEP] == g_kept.step);
        SCENE_CHECK(app.m_pReplayTalkManager == nullptr && app.m_Config.GetGlobal(201) == 0);
      }),
  };
  EXPECT_EXIT(scene_steps::RunSteps(g_start, std::move(steps), 5000), ::testing::ExitedWithCode(0), "");
}

// The built program: a new game played until day 1's second file was read (a click every 40 frames), then from the title its entry in
// the sample catalogue replayed; the menu music that played on entry comes back after it.
class ReplayProgram : public BuiltProgramTest {
 protected:
  ReplayProgram() : BuiltProgramTest("replay") {}
};

TEST_F(ReplayProgram, DayOnesEntryReplaysFromTheTitleAndTheMenuMusicComesBack) {
  ASSERT_EQ(LaunchGameProgram(root_, {}, {"ORVANE_FIXED_CLOCK=1", "ORVANE_INPUT=click/40", "ORVANE_SNAPSHOT=900:" + Shot("day1")},
                              120, Shot("day1")),
            0);
  // From the title: extra, replays, the fourth category, its first entry; the replay's messages clicked through;
  // back in the gallery, a look and the window closed.
  const std::string input =
      "wait@1500:CTitleScene: the menu is shown;button@10:EXTRA;button@20:PLAY_VIEW;"
      "wait@600:CSceneFactory::Create() scene 11;button@40:PLAY_CATEGORY3;button@60:PLAY_ENTRY0;"
      "wait@400:CPlayViewScene: the replay of entry 0 of category 3 starts at step 54000;"
      "click@150:640,300;click@210:640,300;click@270:640,300;click@330:640,300;"
      "wait@900:CPlayViewScene: back from the replay of entry 0;wait@120:CPlayViewScene: the menu music;"
      "shot@30:" + Shot("back");
  ASSERT_EQ(LaunchGameProgram(root_, {"--scene", "6"}, {"ORVANE_FIXED_CLOCK=1", "ORVANE_INPUT=" + input}, 180,
                              Shot("back")),
            0);
  orvane_test::SnapshotPicture back;
  ASSERT_TRUE(orvane_test::ReadSnapshot(Shot("back"), &back));
  // The entry's thumbnail (DAY-1-A, orange) in its released frame.
  const std::uint32_t thumb = back.Rgb(231 + 60, 199 + 40);
  EXPECT_GT(static_cast<int>(thumb >> 16), static_cast<int>(thumb & 0xFF) + 60) << std::hex << thumb;
  // The return files were written in the save folder; the record kept the replay's story position.
  fs::path save;
  for (const auto& entry : fs::recursive_directory_iterator(root_ / "data"))
    if (entry.path().filename() == "play_view.sav") save = entry.path().parent_path();
  ASSERT_FALSE(save.empty());
  for (int i = 0; i < CApp::kHistoryCount; ++i) {
    char name[32];
    std::snprintf(name, sizeof name, "play_view2%02d.sav", i);
    EXPECT_TRUE(fs::exists(save / name)) << name;
  }
  const char* home = std::getenv("XDG_DATA_HOME");
  const std::string previous = home != nullptr ? home : "";
  setenv("XDG_DATA_HOME", (root_ / "data").c_str(), 1);
  GameLibrary::CConfigData record;
  const bool loaded = record.Load(false);
  if (home != nullptr) setenv("XDG_DATA_HOME", previous.c_str(), 1);
  else unsetenv("XDG_DATA_HOME");
  ASSERT_TRUE(loaded);
  EXPECT_EQ(record.GetGlobal(Story::GI_START_STEP), 54000);
  EXPECT_EQ(record.GetSetting(Setting::kReplayGalleryEntry), -1);
  EXPECT_TRUE(record.GetReadChecker().IsAllRead("scr\\qwib_H01.txt"));
}

#endif

}  // namespace
