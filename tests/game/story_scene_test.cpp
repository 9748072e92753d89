// The story scene in the running program (each test in a child process, checked on the game thread at the end
// of frames): the start modes with their records, counts and the story-scene pointer; when the scene runs the
// step table; the launchers with the talk manager of each mode and the read-text key of a played file; the
// restore of the talk state with its inner scene; the event-picture refresh of a restore; the save thumbnail;
// the return state of a replay, from its files and from the kept copy.
#include "choice_pick.h"
#include "program_harness.h"
#include "scene_steps.h"
#include "story_test_files.h"

#include "base/debug/debug_print.h"
#include "game/scene/scene_id.h"
#include "game/scene/target_select.h"
#include "game/story/game_main_scene.h"
#include "game/story/selection_scene.h"
#include "game/story/story_inner_scenes.h"
#include "game/story/story_slots.h"
#include "gamebase/task/scene_task_control.h"
#include "graphics3d/device/d3d_device.h"
#include "graphics3d/device/draw_frame.h"
#include "support/log_text.h"
#include "support/snapshot.h"
#include "talk/data/game_data.h"
#include "talk/image/cg_image_manager.h"
#include "talk/manager/talk_manager.h"
#include "talk/record/script_read_checker.h"
#include "talk/message/message_manager.h"
#include "talk/message/msg_task.h"
#include "talk/script/script_command.h"
#include "platform/testing.h"
#include "tools/scenario/scenario_source.h"

#include <cstdio>
#include <memory>
#include <vector>

namespace {

namespace GameLibrary = VaduZiriZOV4er::GameLibrary;
namespace G3D = VaduZiriZOV4er::Base::Graphics::Graphics3D;
namespace Setting = GameLibrary::Setting;
using namespace Story;
using story_test_files::WriteBmp;
using story_test_files::WriteScenario;

// In the child: a failed check names its line and ends the run with exit code 1.
#define STORY_CHECK(condition) SCENE_CHECK(condition)

// Everything the story scenes of a run did, in order.
std::vector<CGameMainScene::Event> g_events;

void Observe() {
  g_events.clear();
  CGameMainScene::SetObserver([](CGameMainScene&, const CGameMainScene::Event& e) { g_events.push_back(e); });
}

int Count(CGameMainScene::Event::Kind kind) {
  int n = 0;
  for (const auto& e : g_events) n += e.kind == kind ? 1 : 0;
  return n;
}

// The title stand-in is current and nothing changes: the tests build their story scenes beside it.
bool AtIdleTitle(CApp& app) {
  return app.m_pSceneControl->m_CurrentId == SCENE_TITLE && !app.IsSceneChanging();
}

// Marks the records so that a start that clears them shows it.
void Dirty(CApp& app) {
  app.m_GameData.m_IntB[IB_SUB] = 9;
  app.m_GameData.m_IntB[IB_SUB2] = 9;
  app.m_GameData.m_Flag[10] = {5, 5};
  app.m_pHistory[3].m_IntB[IB_STEP] = 77;
}

bool Cleared(CApp& app) {
  return app.m_GameData.m_Flag[10].value == 0 && app.m_pHistory[3].m_IntB[IB_STEP] == 0 &&
         app.m_GameData.m_IntB[IB_SUB] == 0 && app.m_GameData.m_IntB[IB_SUB2] == 0;
}

void CheckChoiceRecords(CApp& app) {
  for (int i = 0; i < 3; ++i) {
    STORY_CHECK(app.m_GameData.m_Flag[571 + i].value == -1);
    STORY_CHECK(app.m_GameData.m_Flag[571 + i].order == i);
    STORY_CHECK(app.m_Config.GetGlobal(GI_FLAG_EVER_SET_BASE + 571 + i) == 1);
  }
  STORY_CHECK(app.m_GameData.m_IntA[IA_FLAG_ORDER] == 3);
}

// A compiled scenario of one short wait at "scr\<name>" under the folder.
std::string ReadLog(const fs::path& path) { return orvane_test::ReadLogText(path); }

class StoryScene : public ProgramTest {};

// The story scene of the logo counts itself while it lives; the title that follows leaves the count at 0 and
// the pointer null. Each start mode sets its records; Update runs the step table only while both scene
// controls are idle and no inner scene is current.
TEST_F(StoryScene, StartModesCountsAndTheStepTableCall) {
  StoreRecord([](GameLibrary::CConfigData& r) { r.SetGlobal(GI_START_STEP, 40100); });
  EXPECT_EXIT(RunObserved([](CApp& app, bool) {
                static int frame = 0, phase = 0;
                static std::unique_ptr<CGameMainScene> scene;
                if (++frame > 3000) std::_Exit(60 + phase);
                if (frame == 1) app.m_pTargetSelect->keptTarget = 3;
                auto* control = app.m_pSceneControl;
                switch (phase) {
                  case 0: {  // the new game the logo goes on to
                    if (control->m_CurrentId != SCENE_GAME_MAIN || app.IsSceneChanging()) return;
                    auto* story = dynamic_cast<CGameMainScene*>(control->m_TaskControl.GetTaskById(SCENE_GAME_MAIN));
                    STORY_CHECK(story != nullptr && app.m_pGameMainScene == story);
                    STORY_CHECK(app.m_StoryCount == 1 && app.m_ReplayStoryCount == 0);
                    CheckChoiceRecords(app);
                    STORY_CHECK(story->GetStep() == 0 && story->GetSub() == 0 && story->GetSub2() == 0);
                    STORY_CHECK(app.m_GameData.m_IntA[IA_DAY2_PASSED] == 0);
                    STORY_CHECK(app.m_GameData.m_IntB[IB_ROUTE_GUIDE_TARGET] == 3);
                    app.JumpScene(SCENE_TITLE, 0, 0);
                    phase = 1;
                    return;
                  }
                  case 1: {
                    if (!AtIdleTitle(app)) return;
                    STORY_CHECK(app.m_StoryCount == 0 && app.m_pGameMainScene == nullptr);
                    // Skip title.
                    Dirty(app);
                    {
                      CGameMainScene story(&app, false, false, true, false, false);
                      story.Initialize();
                      STORY_CHECK(Cleared(app));
                      CheckChoiceRecords(app);
                      STORY_CHECK(story.GetStep() == 2000 && app.m_GameData.m_IntA[IA_DAY2_PASSED] == 1);
                      STORY_CHECK(app.m_StoryCount == 1 && app.m_pGameMainScene == &story);
                    }
                    STORY_CHECK(app.m_StoryCount == 0 && app.m_pGameMainScene == nullptr);
                    // Trial: the start step, no choice records.
                    Dirty(app);
                    {
                      CGameMainScene story(&app, false, false, false, false, true);
                      story.Initialize();
                      STORY_CHECK(Cleared(app));
                      STORY_CHECK(story.GetStep() == 40100 && app.m_GameData.m_Flag[571].value == 0);
                    }
                    // Replay: the start step, counted apart, the pointer untouched.
                    Dirty(app);
                    app.m_Config.SetGlobal(GI_START_STEP, 51000);
                    app.CreatePlayViewTalkManager();
                    {
                      CGameMainScene story(&app, false, false, false, true, false);
                      story.Initialize();
                      STORY_CHECK(Cleared(app));
                      STORY_CHECK(story.GetStep() == 51000 && app.m_GameData.m_Flag[571].value == 0);
                      STORY_CHECK(app.m_ReplayStoryCount == 1 && app.m_StoryCount == 0);
                      STORY_CHECK(app.m_pGameMainScene == nullptr);
                    }
                    STORY_CHECK(app.m_ReplayStoryCount == 0);
                    // The step table: run with no inner scene, not while the application's control changes.
                    Observe();
                    scene = std::make_unique<CGameMainScene>(&app, false, false, false, false, false);
                    scene->Initialize();
                    // A position without a row: the step table runs and starts nothing.
                    scene->SetStep(99999);
                    scene->Update();
                    STORY_CHECK(Count(CGameMainScene::Event::kStepTable) == 1);
                    app.m_pSceneControl->SetTransition(0, 0);
                    scene->Update();
                    STORY_CHECK(Count(CGameMainScene::Event::kStepTable) == 1);
                    phase = 2;
                    return;
                  }
                  case 2: {
                    if (app.IsSceneChanging()) return;
                    // Nor while the inner control changes with no scene current.
                    scene->GetSceneControl()->SetTransition(1, 3);
                    scene->Update();
                    STORY_CHECK(scene->IsSceneChanging());
                    STORY_CHECK(Count(CGameMainScene::Event::kStepTable) == 1);
                    for (int i = 0; i < 10 && scene->IsSceneChanging(); ++i) scene->Update();
                    STORY_CHECK(!scene->IsSceneChanging());
                    const int before = Count(CGameMainScene::Event::kStepTable);
                    scene->Update();
                    STORY_CHECK(Count(CGameMainScene::Event::kStepTable) == before + 1);
                    // Nor while an inner scene is current.
                    scene->StartInnerScene(GAME_MAIN_TALK, 0, 0);
                    scene->Update();
                    const int started = Count(CGameMainScene::Event::kStepTable);
                    for (int i = 0; i < 5; ++i) scene->Update();
                    STORY_CHECK(scene->GetSceneControl()->m_CurrentId == GAME_MAIN_TALK);
                    STORY_CHECK(Count(CGameMainScene::Event::kStepTable) == started);
                    scene.reset();
                    STORY_CHECK(app.m_StoryCount == 0 && app.m_pGameMainScene == nullptr);
                    CGameMainScene::SetObserver(nullptr);
                    app.RequestExit();
                    phase = 3;
                    return;
                  }
                  default:
                    return;
                }
              }),
              ::testing::ExitedWithCode(0), "");
}

// A new game plays the step table from STEP 0 by itself: the rows' files in order on the main talk manager (a
// missing file counts as played), up to its first choice, which waits for the player (picks are the choice scene's tests).
TEST_F(StoryScene, ANewGamePlaysTheStepTable) {
  StoreRecord();
  EXPECT_EXIT(RunObserved([](CApp& app, bool) {
                static int frame = 0;
                if (frame++ == 0) Observe();
                if (frame > 3000) std::_Exit(60);
                if (app.m_pSceneControl->m_CurrentId != SCENE_GAME_MAIN) return;
                // The story stops at its first choice (STEP 3050), which waits for the player.
                if (choice_pick::Current(app) == nullptr) return;
                std::vector<std::string> files;
                for (const auto& e : g_events) {
                  if (e.kind != CGameMainScene::Event::kLaunch) continue;
                  STORY_CHECK(e.talk == app.m_pTalkManager && e.innerKind == GAME_MAIN_TALK);
                  files.push_back(e.file);
                }
                STORY_CHECK(files.size() >= 29);
                STORY_CHECK(files[0] == "scr\\SCENE01_00.txt" && files[1] == "scr\\qwib_H01.txt");
                STORY_CHECK(files[11] == "scr\\SCENE02_01.txt" && files[28] == "scr\\SCENE03_01.txt");
                STORY_CHECK(app.m_GameData.m_Flag[162].value == 1);
                STORY_CHECK(app.m_GameData.m_IntA[IA_DAY2_PASSED] == 1 && app.m_Config.GetGlobal(GI_DAY2_REACHED) == 1);
                STORY_CHECK(app.m_GameData.m_IntB[IB_STEP] >= 3050 && app.m_GameData.m_IntB[IB_STEP] <= 3051);
                STORY_CHECK(app.m_GameData.m_IntB[IB_INNER_SCENE_KIND] == GAME_MAIN_SELECTION);
                CGameMainScene::SetObserver(nullptr);
                std::_Exit(0);
              }),
              ::testing::ExitedWithCode(0), "");
}

// The launchers play the file as named on the talk manager of the mode and start the talk of its kind; the
// read-text record keys the played file by that name. RestoreTalkState restarts the inner scene of the record
// (a kind outside 1-4 starts the talk) and writes the restore mark only inside the global table.
TEST_F(StoryScene, LaunchersTalkManagersAndTheTalkStateRestore) {
  StoreRecord();
  WriteScenario(root_ / "start", "story_a", "Wait time=2\n");
  EXPECT_EXIT(RunObserved([start = root_ / "start"](CApp& app, bool) {
                static int frame = 0, phase = 0;
                static std::unique_ptr<CGameMainScene> scene;
                if (++frame > 3000) std::_Exit(60 + phase);
                if (frame == 1) {
                  // Scenario names are relative to the folder current while the game runs.
                  fs::current_path(start);
                  app.JumpScene(SCENE_TITLE, 0, 0);
                }
                if (phase == 0) {
                  if (!AtIdleTitle(app)) return;
                  Observe();
                  scene = std::make_unique<CGameMainScene>(&app, false, false, false, false, false);
                  scene->Initialize();
                  scene->SetStep(5);
                  scene->PlayStepScript("scr\\story_a.txt");
                  STORY_CHECK(g_events.size() == 2 && g_events[0].kind == CGameMainScene::Event::kLaunch);
                  STORY_CHECK(g_events[0].file == "scr\\story_a.txt" && g_events[0].talk == app.m_pTalkManager);
                  STORY_CHECK(g_events[0].innerKind == GAME_MAIN_TALK);
                  STORY_CHECK(g_events[1].kind == CGameMainScene::Event::kInnerJump && g_events[1].innerKind == 1);
                  STORY_CHECK(g_events[1].transKind == 0 && g_events[1].transFrames == 0);
                  STORY_CHECK(app.m_GameData.m_IntB[IB_INNER_SCENE_KIND] == GAME_MAIN_TALK);
                  phase = 1;
                }
                if (phase == 1) {
                  // The inner talk plays the file to its end.
                  scene->Update();
                  if (!app.m_pTalkManager->IsScriptEnded()) return;
                  GameLibrary::CScriptReadChecker& read = app.m_Config.GetReadChecker();
                  STORY_CHECK(read.IsAllRead("scr\\story_a.txt"));
                  // A play-view run plays on the run's talk manager, kind 1 all the same; without one, on none.
                  app.m_GameData.m_IntB[IB_SKIP_AHEAD] = 1;
                  scene->m_SkipAheadTalk = new GameLibrary::CTalkManager(&app.m_Config, &app.m_TexturePool,
                                                                          &app.m_VirtualKey, &app.m_Mouse, false,
                                                                          &app.m_GameData);
                  scene->m_SkipAheadTalk->SetMediator(&app.m_DrawFrame);
                  scene->m_SkipAheadTalk->Initialize();
                  g_events.clear();
                  scene->SetSub(6);
                  scene->PlaySubScript("scr\\story_a.txt");
                  STORY_CHECK(g_events[0].talk == scene->m_SkipAheadTalk && g_events[0].innerKind == 1);
                  STORY_CHECK(scene->m_SkipAheadTalk->GetTalkData().ScriptFile == "scr\\story_a.txt");
                  delete scene->m_SkipAheadTalk;
                  scene->m_SkipAheadTalk = nullptr;
                  g_events.clear();
                  scene->PlaySub2Script("scr\\missing_b.txt");
                  STORY_CHECK(g_events[0].talk == nullptr && g_events[0].innerKind == 1);
                  app.m_GameData.m_IntB[IB_SKIP_AHEAD] = 0;
                  // Replay mode: the replay talk manager, kind 2, the main one untouched.
                  app.CreatePlayViewTalkManager();
                  app.m_Config.SetGlobal(GI_START_STEP, 51000);
                  {
                    CGameMainScene replay(&app, false, false, false, true, false);
                    replay.Initialize();
                    app.m_pTalkManager->GetTalkData().ScriptFile = "kept";
                    g_events.clear();
                    replay.PlaySub2Script("scr\\story_a.txt");
                    STORY_CHECK(g_events[0].talk == app.m_pReplayTalkManager && g_events[0].innerKind == 2);
                    STORY_CHECK(app.m_GameData.m_IntB[IB_INNER_SCENE_KIND] == GAME_MAIN_TALK_PLAY_VIEW);
                    STORY_CHECK(app.m_pTalkManager->GetTalkData().ScriptFile == "kept");
                    replay.Update();
                    STORY_CHECK(replay.GetSceneControl()->m_CurrentId == GAME_MAIN_TALK_PLAY_VIEW);
                  }
                  // A missing file: the talk logs it, its script counts as ended and the step table runs.
                  g_events.clear();
                  scene->PlayStepScript("scr\\missing_a.txt");
                  STORY_CHECK(app.m_pTalkManager->IsScriptEnded());
                  // The talk state travels with the record; a restore restarts the recorded inner scene.
                  scene->StoreTalkState();
                  STORY_CHECK(app.m_GameData.m_pTalkData->ScriptFile == "scr\\missing_a.txt");
                  app.m_GameData.m_IntB[IB_RESTORE_MARK] = 5;
                  app.m_GameData.m_IntB[IB_INNER_SCENE_KIND] = GAME_MAIN_SELECTION;
                  g_events.clear();
                  scene->RestoreTalkState();
                  STORY_CHECK(app.m_Config.GetGlobal(GI_RESTORE_MARK_BASE + 5) == 1);
                  STORY_CHECK(g_events.back().kind == CGameMainScene::Event::kInnerJump);
                  STORY_CHECK(g_events.back().innerKind == GAME_MAIN_SELECTION);
                  scene->GetSceneControl()->Update();
                  STORY_CHECK(dynamic_cast<CGameSelectionScene*>(
                                  scene->GetSceneControl()->m_TaskControl.GetTaskById(GAME_MAIN_SELECTION)) != nullptr);
                  // A foreign record: a mark outside the table and a kind outside 1-4 are logged; the talk starts.
                  app.m_GameData.m_IntB[IB_RESTORE_MARK] = 9950;
                  app.m_GameData.m_IntB[IB_INNER_SCENE_KIND] = 7;
                  g_events.clear();
                  scene->RestoreTalkState();
                  STORY_CHECK(g_events.back().innerKind == GAME_MAIN_TALK);
                  STORY_CHECK(app.m_GameData.m_IntB[IB_INNER_SCENE_KIND] == GAME_MAIN_TALK);
                  scene.reset();
                  CGameMainScene::SetObserver(nullptr);
                  app.RequestExit();
                  phase = 2;
                }
              }),
              ::testing::ExitedWithCode(0), "");
  const std::string log = ReadLog(LogPath());
  EXPECT_NE(log.find("<<STEP:5>>__sub:0__sub2:0"), std::string::npos);
  EXPECT_NE(log.find("step:5__<<SUB:6>>__sub2:0"), std::string::npos);
  EXPECT_NE(log.find("step:5__sub:6__<<SUB2:0>>"), std::string::npos);
  // The replay launcher writes no line.
  EXPECT_EQ(log.find("step:51000__sub:0__<<SUB2:0>>"), std::string::npos);
  EXPECT_NE(log.find("scr\\missing_a.txt"), std::string::npos);
  EXPECT_NE(log.find(":9950"), std::string::npos);
}

// The thumbnail on a 1024 x 768 window (4:3): the upper 1024 x 576 part point-sampled to the settings' 160 x 90;
// 5000 x 5000 is clamped to 1024 x 768; sizes of 0 or less write nothing; a scene opened for the capture is
// closed again.
TEST_F(StoryScene, SaveThumbnailTakesTheUpperWidePartAtTheSettingsSize) {
  StoreRecord([](GameLibrary::CConfigData& r) {
    r.SetSetting(Setting::kWindowType, 11);
    r.SetSetting(Setting::kAltMessageLayout, 1);
  });
  std::ofstream(root_ / "start" / "cfg" / "init.ini", std::ios::binary | std::ios::app)
      << "SaveSmallImageSizeW 160\r\nSaveSmallImageSizeH 90\r\n";
  const fs::path small = root_ / "small.bmp", whole = root_ / "whole.bmp", none = root_ / "none.bmp",
                 open = root_ / "open.bmp";
  EXPECT_EXIT(RunObserved([&](CApp& app, bool) {
                static int frame = 0;
                if (++frame > 3000) std::_Exit(60);
                if (frame == 1) app.JumpScene(SCENE_TITLE, 0, 0);
                if (!AtIdleTitle(app)) return;
                RECT client{};
                STORY_CHECK(GetClientRect(app.GetHwnd(), &client) && client.right == 1024 && client.bottom == 768);
                STORY_CHECK(app.m_Config.GetSetting(Setting::kAltMessageLayout) == 1);
                CGameMainScene scene(&app, false, false, false, false, false);
                scene.Initialize();
                // Red over the top, blue below it, drawn by the talk of the inner scene.
                GameLibrary::CTalkManager* talk = app.m_pTalkManager;
                talk->CreateColorLayer(10, 0xFFFF0000u, 2000, 2000);
                talk->CreateColorLayer(11, 0xFF0000FFu, 2000, 2000);
                talk->SetLayerPos(10, 0, 0);
                talk->SetLayerPos(11, 0, 400);
                talk->ShowLayerNow(10);
                talk->ShowLayerNow(11);
                // Shown layers join the screen at the next transition, as the thumbnail draws what the screen shows.
                talk->BeginTransition(0, 0);
                talk->Update();
                scene.StartInnerScene(GAME_MAIN_TALK, 0, 0);
                scene.GetSceneControl()->Update();
                G3D::CD3DDevice* device = app.m_DrawFrame.GetDevice();
                STORY_CHECK(scene.SaveThumbnail(SystemPath(small)));
                STORY_CHECK(!device->IsInScene());
                STORY_CHECK(scene.SaveThumbnail(SystemPath(whole), 5000, 5000));
                STORY_CHECK(!scene.SaveThumbnail(SystemPath(none), 0, 90));
                STORY_CHECK(!scene.SaveThumbnail(SystemPath(none), 160, -5));
                // Inside a scene already open, the scene stays open.
                STORY_CHECK(device->BeginScene());
                STORY_CHECK(scene.SaveThumbnail(SystemPath(open), 160, 90));
                STORY_CHECK(device->IsInScene());
                STORY_CHECK(device->EndScene());
                app.RequestExit();
              }),
              ::testing::ExitedWithCode(0), "");
  EXPECT_FALSE(fs::exists(none));
  EXPECT_TRUE(fs::exists(open));
  orvane_test::SnapshotPicture thumb, full;
  ASSERT_TRUE(orvane_test::ReadSnapshot(small, &thumb));
  ASSERT_TRUE(orvane_test::ReadSnapshot(whole, &full));
  ASSERT_EQ(thumb.width, 160);
  ASSERT_EQ(thumb.height, 90);
  ASSERT_EQ(full.width, 1024);
  ASSERT_EQ(full.height, 768);
  // Both colours show in the thumbnail, and every pixel is the capture's pixel at its sampled place: the whole
  // picture is the same upper part stretched to 1024 x 768, so each row of the part is one of its rows.
  EXPECT_EQ(thumb.Rgb(80, 10), 0xFF0000u);
  EXPECT_EQ(full.Rgb(80, 700), 0x0000FFu);
  std::vector<int> wholeRow(576, -1);
  for (int y = 767; y >= 0; --y) wholeRow[static_cast<std::size_t>((2 * y + 1) * 576 / 1536)] = y;
  bool blue = false;
  for (int y = 0; y < 90; ++y) {
    const int row = wholeRow[static_cast<std::size_t>((2 * y + 1) * 576 / 180)];
    ASSERT_GE(row, 0);
    for (int x = 0; x < 160; ++x) {
      ASSERT_EQ(thumb.Rgb(x, y), full.Rgb((2 * x + 1) * 1024 / 320, row)) << x << "," << y;
      blue = blue || thumb.Rgb(x, y) == 0x0000FFu;
    }
  }
  EXPECT_TRUE(blue);
}

// The end of a replay reads the return state back: the record and the history from their files (a history file
// that is missing clears its record), the main talk from the record, the gallery's entry lowered by 100 and a
// return posted with transition (1, 30). A file that does not read takes the copy kept when the state was saved.
TEST_F(StoryScene, RestorePlayViewStateFromTheFilesAndFromTheKeptCopy) {
  StoreRecord([](GameLibrary::CConfigData& r) { r.SetSetting(Setting::kReplayGalleryEntry, 168); });
  const fs::path save = root_ / "data" / "Dunmel" / "save";
  fs::create_directories(save);
  {
    GameLibrary::CGameData record;
    record.Clear();
    record.m_IntB[IB_STEP] = 1234;
    record.m_IntB[IB_HISTORY_COUNT] = 2;
    ASSERT_TRUE(record.Save(SystemPath(save / "play_view.sav"), false));
    record.m_IntB[IB_STEP] = 11;
    ASSERT_TRUE(record.Save(SystemPath(save / "play_view200.sav"), false));
    record.m_IntB[IB_STEP] = 12;
    ASSERT_TRUE(record.Save(SystemPath(save / "play_view201.sav"), false));
  }
  EXPECT_EXIT(RunObserved([save](CApp& app, bool) {
                static int frame = 0, phase = 0;
                if (++frame > 3000) std::_Exit(60 + phase);
                if (frame == 1) app.JumpScene(SCENE_TITLE, 0, 0);
                if (phase != 0 || !AtIdleTitle(app)) return;
                auto* control = app.m_pSceneControl;
                app.CreatePlayViewTalkManager();
                app.m_ReplayTalkWanted = true;
                CGameMainScene replay(&app, false, false, false, true, false);
                replay.Initialize();
                Dirty(app);
                app.m_pHistory[2].m_IntB[IB_STEP] = 99;
                // The replay gallery that called the replay waits below it.
                control->m_History.push_front({SCENE_PLAY_VIEW, false, SCENE_PLAY_VIEW});
                replay.RestorePlayViewState();
                STORY_CHECK(app.m_GameData.m_IntB[IB_STEP] == 1234 && app.m_GameData.m_IntB[IB_HISTORY_COUNT] == 2);
                STORY_CHECK(app.m_pHistory[0].m_IntB[IB_STEP] == 11 && app.m_pHistory[1].m_IntB[IB_STEP] == 12);
                STORY_CHECK(app.m_pHistory[2].m_IntB[IB_STEP] == 0 && app.m_pHistory[3].m_IntB[IB_STEP] == 0);
                STORY_CHECK(app.m_Config.GetSetting(Setting::kReplayGalleryEntry) == 68);
                STORY_CHECK(app.m_Config.GetSetting(Setting::kLeavingForTitle) == 1);
                STORY_CHECK(!app.m_ReplayTalkWanted);
                STORY_CHECK(control->m_Commands.size() == 2);
                STORY_CHECK(control->m_Commands.front().op == VaduZiriZOV4er::GameBase::SceneTaskCommand::kReturn);
                STORY_CHECK(control->m_Commands.back().op == VaduZiriZOV4er::GameBase::SceneTaskCommand::kTransition);
                STORY_CHECK(control->m_Commands.back().transKind == 1 && control->m_Commands.back().transFrames == 30);
                control->m_Commands.clear();
                control->m_CommandPending = false;
                // The application's own save of the state keeps a copy; a damaged or missing file takes it.
                app.m_GameData.m_IntB[IB_STEP] = 777;
                app.m_pHistory[3].m_IntB[IB_STEP] = 333;
                STORY_CHECK(app.SavePlayViewState());
                STORY_CHECK(fs::exists(save / "play_view.sav") && fs::exists(save / "play_view224.sav"));
                std::ofstream(save / "play_view.sav", std::ios::binary | std::ios::trunc) << "damaged";
                fs::remove(save / "play_view203.sav");
                Dirty(app);
                app.m_GameData.m_IntB[IB_STEP] = 5;
                replay.RestorePlayViewState();
                STORY_CHECK(app.m_GameData.m_IntB[IB_STEP] == 777);
                STORY_CHECK(app.m_pHistory[3].m_IntB[IB_STEP] == 333);
                STORY_CHECK(app.m_pHistory[0].m_IntB[IB_STEP] == 11);
                control->m_Commands.clear();
                control->m_CommandPending = false;
                control->m_History.clear();
                phase = 1;
                app.RequestExit();
              }),
              ::testing::ExitedWithCode(0), "");
  const std::string log = ReadLog(LogPath());
  EXPECT_NE(log.find("play_view202.sav"), std::string::npos) << "a missing history file is logged";
  EXPECT_NE(log.find("play_view.sav"), std::string::npos);
}

// A talk manager of a skip-ahead run, as the talk scene makes one.
GameLibrary::CTalkManager* NewRunTalk(CApp& app) {
  auto* run = new GameLibrary::CTalkManager(&app.m_Config, &app.m_TexturePool, &app.m_VirtualKey, &app.m_Mouse,
                                            false, &app.m_GameData);
  run->SetMediator(&app.m_DrawFrame);
  run->Initialize();
  return run;
}

// A decision point of the current record and the environment script its run's end plays ("" for none).
struct EnvironmentCase {
  int kind, day, o1, o2, o3, step, sub, sub2;
  const char* script;
};
// Every row of both tables, with the near misses that must fall through.
constexpr EnvironmentCase kEnvironmentCases[] = {
    {3, 1, 0, 1, 2, 0, 0, 0, "sen_000"}, {3, 5, 0, 1, 2, 0, 0, 0, "sen_000"}, {3, 1, 0, 1, 3, 0, 0, 0, ""},
    {3, 1, 0, 1, 0, 0, 0, 0, ""},        {3, 1, 3, 4, 0, 0, 0, 0, "sen_001"}, {3, 1, 3, 5, 0, 0, 0, 0, ""},
    {3, 8, 10, 11, 0, 0, 0, 0, "sen_002"}, {3, 9, 10, 11, 0, 0, 0, 0, "sen_003"}, {3, 10, 10, 11, 0, 0, 0, 0, ""},
    {3, 1, 20, 21, 0, 0, 0, 0, "sen_004"}, {3, 1, 33, 34, 0, 0, 0, 0, "sen_005"}, {3, 1, 49, 32, 0, 0, 0, 0, "sen_006"},
    {3, 1, 27, 28, 0, 0, 0, 0, "sen_007"}, {3, 1, 25, 26, 0, 0, 0, 0, "sen_008"}, {3, 1, 15, 16, 0, 0, 0, 0, "sen_009"},
    {3, 1, 22, 23, 0, 0, 0, 0, "sen_010"}, {3, 1, 35, 36, 0, 0, 0, 0, "sen_011"}, {3, 1, 29, 30, 0, 0, 0, 0, "sen_012"},
    {3, 1, 12, 38, 0, 0, 0, 0, "sen_013"}, {3, 1, 37, 38, 0, 0, 0, 0, "sen_013"}, {3, 1, 39, 40, 0, 0, 0, 0, "sen_014"},
    {3, 12, 31, 32, 0, 0, 0, 0, "sen_015"}, {3, 1, 41, 42, 0, 0, 0, 0, "sen_016"}, {3, 1, 47, 48, 0, 0, 0, 0, "sen_017"},
    {3, 1, 43, 44, 0, 0, 0, 0, "sen_018"}, {3, 1, 45, 46, 0, 0, 0, 0, "sen_019"}, {3, 1, 31, 33, 0, 0, 0, 0, ""},
    {4, 3, 0, 1, 2, 3171, 0, 0, "sen_020"}, {4, 3, 0, 0, 0, 3171, 1, 0, ""}, {4, 4, 0, 0, 0, 4160, 0, 0, "sen_021"},
    {4, 5, 0, 0, 0, 5100, 0, 0, "sen_022"}, {4, 6, 0, 0, 0, 6120, 0, 0, "sen_023"},
    {4, 8, 0, 0, 0, 8056, 1, 0, "sen_024"}, {4, 8, 0, 0, 0, 8056, 0, 0, ""}, {4, 8, 0, 0, 0, 8091, 1, 0, "sen_025"},
    {4, 9, 0, 0, 0, 9010, 0, 0, "sen_026"}, {4, 9, 0, 0, 0, 9020, 7, 3, "sen_026"}, {4, 9, 0, 0, 0, 9030, 1, 0, "sen_026"},
    {4, 9, 0, 0, 0, 9040, 0, 9, "sen_026"}, {4, 9, 0, 0, 0, 9050, 2, 0, "sen_026"}, {4, 9, 0, 0, 0, 9060, 0, 0, ""},
    {4, 9, 0, 0, 0, 9141, 10, 0, "sen_027"}, {4, 9, 0, 0, 0, 9141, 30, 0, "sen_027"}, {4, 9, 0, 0, 0, 9141, 40, 0, ""},
    {4, 9, 0, 0, 0, 9370, 10, 0, "sen_028"}, {4, 9, 0, 0, 0, 9370, 60, 0, "sen_028"}, {4, 9, 0, 0, 0, 9370, 60, 1, ""},
    {4, 10, 0, 0, 0, 10004, 5, 0, "sen_030"}, {4, 10, 0, 0, 0, 10004, 16, 0, "sen_030"},
    {4, 10, 0, 0, 0, 10004, 61, 12, "sen_032"}, {4, 10, 0, 0, 0, 10004, 61, 22, "sen_032"},
    {4, 10, 0, 0, 0, 10004, 61, 41, "sen_032"}, {4, 10, 0, 0, 0, 10004, 61, 0, ""},
    {4, 10, 0, 0, 0, 10011, 0, 0, "sen_029"}, {4, 10, 0, 0, 0, 10047, 20, 0, "sen_031"},
    {4, 10, 0, 0, 0, 10200, 10, 0, "sen_033"}, {4, 10, 0, 0, 0, 10200, 40, 0, "sen_033"},
    {4, 10, 0, 0, 0, 10200, 50, 0, ""},    {1, 1, 0, 1, 2, 3171, 0, 0, ""},
};

void SetDecisionPoint(CGameMainScene& scene, CApp& app, const EnvironmentCase& c) {
  app.m_GameData.m_IntB[IB_INNER_SCENE_KIND] = c.kind;
  app.m_GameData.m_IntA[IA_DAY] = c.day;
  app.m_GameData.m_IntB[IB_CHOICE_OPTION1] = c.o1;
  app.m_GameData.m_IntB[IB_CHOICE_OPTION2] = c.o2;
  app.m_GameData.m_IntB[IB_CHOICE_OPTION3] = c.o3;
  scene.SetStep(c.step);
  scene.SetSub(c.sub);
  scene.SetSub2(c.sub2);
}

// The environment script of every row, played on the run's talk manager with its commands applied, and none
// (not even "scr\.txt") without a row. The end of a run: nothing at run state 0; the main talk takes the run's
// state (an environment script before day 11 or at a choice, none at a later action selection), the run's
// manager goes, the main command list and message are cleared, the shake ends and the run's time is logged
// on the in-process clock; a record in a run without a run manager still ends its run.
TEST_F(StoryScene, EnvironmentScriptsAndTheEndOfASkipAheadRun) {
  StoreRecord();
  WriteScenario(root_ / "start", "sen_000", "ShowMsgWindow\nShowMsg text=\"environment\"\n");
  WriteScenario(root_ / "start", "run_talk", "ShowMsgWindow\nWait time=100000\n");
  EXPECT_EXIT(RunObserved([start = root_ / "start"](CApp& app, bool) {
                static int frame = 0;
                if (++frame > 3000) std::_Exit(60);
                if (frame == 1) {
                  fs::current_path(start);
                  app.JumpScene(SCENE_TITLE, 0, 0);
                }
                if (!AtIdleTitle(app)) return;
                Observe();
                CGameMainScene scene(&app, false, false, false, false, false);
                scene.Initialize();
                app.m_GameData.m_IntB[IB_SKIP_AHEAD] = 1;
                for (const EnvironmentCase& c : kEnvironmentCases) {
                  scene.m_SkipAheadTalk = NewRunTalk(app);
                  SetDecisionPoint(scene, app, c);
                  g_events.clear();
                  scene.PlayEnvironmentScript();
                  const std::string expected = c.script[0] == '\0' ? "" : std::string("scr\\") + c.script + ".txt";
                  if (expected.empty()) {
                    if (!g_events.empty() || !scene.m_SkipAheadTalk->GetTalkData().ScriptFile.empty()) {
                      std::fprintf(stderr, "ids %d %d %d step %d %d %d played\n", c.o1, c.o2, c.o3, c.step, c.sub, c.sub2);
                      std::_Exit(2);
                    }
                  } else if (Count(CGameMainScene::Event::kEnvironmentScript) != 1 || g_events[0].file != expected ||
                             g_events[0].talk != scene.m_SkipAheadTalk ||
                             scene.m_SkipAheadTalk->GetTalkData().ScriptFile != expected) {
                    std::fprintf(stderr, "ids %d %d %d step %d %d %d: not %s\n", c.o1, c.o2, c.o3, c.step, c.sub,
                                 c.sub2, expected.c_str());
                    std::_Exit(3);
                  }
                  delete scene.m_SkipAheadTalk;
                  scene.m_SkipAheadTalk = nullptr;
                }
                // The script's commands are applied at once: none is left to play.
                scene.m_SkipAheadTalk = NewRunTalk(app);
                SetDecisionPoint(scene, app, kEnvironmentCases[0]);
                scene.PlayEnvironmentScript();
                STORY_CHECK(scene.m_SkipAheadTalk->GetTalkData().ScriptFile == "scr\\sen_000.txt");
                STORY_CHECK(scene.m_SkipAheadTalk->GetCommandControl()->GetCount() == 0);
                delete scene.m_SkipAheadTalk;
                scene.m_SkipAheadTalk = nullptr;

                GameLibrary::CTalkManager* main = app.m_pTalkManager;
                // Run state 0: nothing changes.
                app.m_GameData.m_IntB[IB_SKIP_AHEAD] = 0;
                main->PlayScript("scr\\run_talk.txt");
                const std::string mainScript = main->GetTalkData().ScriptFile;
                const std::size_t mainCommands = main->GetCommandControl()->GetCount();
                STORY_CHECK(mainCommands > 0);
                GameLibrary::CTalkManager* idle = NewRunTalk(app);
                scene.m_SkipAheadTalk = idle;
                g_events.clear();
                scene.EndPlayViewRun();
                STORY_CHECK(scene.m_SkipAheadTalk == idle && g_events.empty());
                STORY_CHECK(main->GetTalkData().ScriptFile == mainScript);
                STORY_CHECK(main->GetCommandControl()->GetCount() == mainCommands);
                STORY_CHECK(app.m_GameData.m_IntB[IB_SKIP_AHEAD] == 0);
                delete idle;
                scene.m_SkipAheadTalk = nullptr;

                // A run ended at a choice with no environment script, 61,999 ms after its start.
                struct EndCase {
                  EnvironmentCase point;
                  bool environment;
                };
                const EndCase ends[] = {
                    {{3, 1, 0, 1, 2, 0, 0, 0, "sen_000"}, true},
                    {{3, 12, 31, 32, 0, 0, 0, 0, "sen_015"}, true},
                    {{4, 12, 0, 0, 0, 3171, 0, 0, ""}, false},
                    {{4, 3, 0, 0, 0, 3171, 0, 0, "sen_020"}, true},
                    {{3, 2, 90, 91, 0, 0, 0, 0, ""}, false},
                };
                for (const EndCase& end : ends) {
                  GameLibrary::CTalkManager* run = NewRunTalk(app);
                  scene.m_SkipAheadTalk = run;
                  run->PlayScript("scr\\run_talk.txt");
                  run->GetCgImageManager()->BeginShakePower(1, 8);
                  // The run ends on a message it shows, skipping in auto mode.
                  GameLibrary::TalkMessageManagerData showing = run->GetMessageManager()->GetData();
                  showing.m_Current.name = "runner";
                  showing.m_Current.text = "the run's last message";
                  showing.m_WindowOpen = true;
                  showing.m_TextShown = true;
                  run->GetMessageManager()->SetData(showing);
                  run->SetSkipMode(true);
                  run->SetAutoMode(true);
                  const GameLibrary::TalkManagerData before = run->GetData();
                  main->PlayScript("scr\\run_talk.txt");
                  GameLibrary::MSG_INFO shown;
                  shown.name = "speaker";
                  shown.text = "left over";
                  main->GetMessageManager()->GetMsgTask().SetMessage(shown);
                  SetDecisionPoint(scene, app, end.point);
                  app.m_GameData.m_IntB[IB_SKIP_AHEAD] = 1;
                  app.m_GameData.m_IntB[IB_SKIP_AHEAD_START] = 5000;
                  platform::testing::SetClock([] { return 5000u + 61999u; });
                  g_events.clear();
                  scene.EndPlayViewRun();
                  platform::testing::SetClock(nullptr);
                  STORY_CHECK(Count(CGameMainScene::Event::kEnvironmentScript) == (end.environment ? 1 : 0));
                  STORY_CHECK(scene.m_SkipAheadTalk == nullptr && app.m_GameData.m_IntB[IB_SKIP_AHEAD] == 0);
                  const GameLibrary::TalkManagerData after = main->GetData();
                  const std::string runScript =
                      end.environment ? "scr\\" + std::string(end.point.script) + ".txt" : before.ScriptFile;
                  STORY_CHECK(after.ScriptFile == runScript);
                  STORY_CHECK(main->GetCommandControl()->GetCount() == 0);
                  const GameLibrary::MSG_INFO& message = main->GetMessageManager()->GetMsgTask().GetMessage();
                  STORY_CHECK(message.name.empty() && message.text.empty() && message.voice.empty());
                  STORY_CHECK(!main->GetMessageManager()->GetMsgTask().GetText().IsVisible());
                  STORY_CHECK(!after.CgData.m_Shaking);
                  STORY_CHECK(!main->IsSkipMode() && !main->IsAutoMode());
                  // Nor does the message come back in the frames after: no request to show it is left.
                  for (int frame = 0; frame < 3; ++frame) main->Update();
                  STORY_CHECK(!main->GetMessageManager()->IsMessageVisible());
                  STORY_CHECK(!main->GetMessageManager()->GetMsgTask().GetText().IsVisible());
                  STORY_CHECK(!main->GetMessageManager()->GetWaitMarkTask().IsActive());
                  STORY_CHECK(main->GetMessageManager()->GetData().m_Current.text.empty());
                  STORY_CHECK(main->GetMessageManager()->GetData().m_WindowOpen);
                }
                // A record in a run without the run's manager: the run ends all the same, with one line.
                main->PlayScript("scr\\run_talk.txt");
                app.m_GameData.m_IntB[IB_SKIP_AHEAD] = 1;
                scene.EndPlayViewRun();
                STORY_CHECK(app.m_GameData.m_IntB[IB_SKIP_AHEAD] == 0 && main->GetCommandControl()->GetCount() == 0);
                CGameMainScene::SetObserver(nullptr);
                app.RequestExit();
              }),
              ::testing::ExitedWithCode(0), "");
  const std::string log = ReadLog(LogPath());
  EXPECT_NE(log.find("★選択肢＿経過時間：61秒★"), std::string::npos);
  EXPECT_NE(log.find("CGameMainScene::EndPlayViewRun()"), std::string::npos) << "the end without a run manager";
  EXPECT_EQ(log.find("scr\\.txt"), std::string::npos);
}

// A message shown on the main talk (its state keeps it).
void ShowOnMainTalk(CApp& app, const std::string& text) {
  GameLibrary::MSG_INFO message;
  message.text = text;
  app.m_pTalkManager->GetMessageManager()->SetMessage(message);
}

// The history: 26 pushes keep the latest 25, each with the decision point as offered and the main talk's state
// of its push; a step back at depth 1 restores entry 0 and a pick there pushes it again; at depth 0 entry 0 comes
// back, unless it holds no decision point. The cancel of a run at the game end reads the record, its talk state
// and the history from the return files (a missing history file clears its entry, a damaged record file takes the
// kept copy, or keeps the game as it is without one) and sets no cleared mark.
TEST_F(StoryScene, HistoryAndTheCancelOfASkipAheadRun) {
  StoreRecord();
  const fs::path save = root_ / "data" / "Dunmel" / "save";
  fs::create_directories(save);
  {
    GameLibrary::CGameData record;
    record.Clear();
    record.m_IntB[IB_STEP] = 5100;
    record.m_IntB[IB_HISTORY_COUNT] = 25;
    record.m_pTalkData->ScriptFile = "scr\\kept.txt";
    record.m_pTalkData->MessageData.m_Current.text = "kept message";
    ASSERT_TRUE(record.Save(SystemPath(save / "play_view.sav"), false));
    for (int n = 0; n < 25; ++n) {
      GameLibrary::CGameData entry;
      entry.Clear();
      entry.m_IntB[IB_STEP] = 200 + n;
      entry.m_IntB[IB_INNER_SCENE_KIND] = GAME_MAIN_SELECTION;
      char name[32];
      std::snprintf(name, sizeof name, "play_view2%02d.sav", n);
      if (n != 7) { ASSERT_TRUE(entry.Save(SystemPath(save / name), false)); }
    }
  }
  EXPECT_EXIT(RunObserved([save](CApp& app, bool) {
                static int frame = 0;
                if (++frame > 3000) std::_Exit(60);
                if (frame == 1) app.JumpScene(SCENE_TITLE, 0, 0);
                if (!AtIdleTitle(app)) return;
                VaduZiriZOV4er::Base::Auxiliary::SetDebugPrintEnabled(true);
                Observe();
                GameLibrary::CTalkManager* main = app.m_pTalkManager;
                {
                  CGameMainScene scene(&app, false, false, false, false, false);
                  scene.Initialize();
                  for (int i = 0; i < 26; ++i) {
                    scene.SetStep(100 + i);
                    app.m_GameData.m_IntB[IB_INNER_SCENE_KIND] = GAME_MAIN_SELECTION;
                    app.m_GameData.m_IntB[IB_CHOICE] = 2;
                    app.m_GameData.m_IntB[IB_CHOICE_OPTION1] = 2 * i;
                    app.m_GameData.m_IntB[IB_CHOICE_OPTION2] = 2 * i + 1;
                    ShowOnMainTalk(app, "push " + std::to_string(i));
                    scene.PushHistory();
                  }
                  STORY_CHECK(app.m_GameData.m_IntB[IB_HISTORY_COUNT] == 25);
                  for (int n = 0; n < 25; ++n) {
                    const GameLibrary::CGameData& entry = app.m_pHistory[n];
                    STORY_CHECK(entry.m_IntB[IB_STEP] == 101 + n && entry.m_IntB[IB_INNER_SCENE_KIND] == 3);
                    STORY_CHECK(entry.m_IntB[IB_CHOICE] == 2 && entry.m_IntB[IB_CHOICE_OPTION1] == 2 * (n + 1));
                    STORY_CHECK(entry.m_IntB[IB_CHOICE_OPTION2] == 2 * (n + 1) + 1);
                    STORY_CHECK(entry.m_pTalkData->MessageData.m_Current.text == "push " + std::to_string(n + 1));
                  }
                }
                // Back at depth 1: entry 0, its choice restarted without a transition, depth 0, a run possible.
                app.m_GameData.m_IntB[IB_HISTORY_COUNT] = 1;
                app.m_GameData.m_IntB[IB_SKIP_AHEAD_BLOCKED] = 1;
                ShowOnMainTalk(app, "now");
                g_events.clear();
                {
                  CGameMainScene scene(&app, false, true, false, false, false);
                  scene.Initialize();
                  STORY_CHECK(scene.GetStep() == 101 && app.m_GameData.m_IntB[IB_HISTORY_COUNT] == 0);
                  STORY_CHECK(app.m_GameData.m_IntB[IB_SKIP_AHEAD_BLOCKED] == 0);
                  STORY_CHECK(main->GetData().MessageData.m_Current.text == "push 1");
                  STORY_CHECK(g_events.size() == 1 && g_events[0].kind == CGameMainScene::Event::kInnerJump);
                  STORY_CHECK(g_events[0].innerKind == GAME_MAIN_SELECTION && g_events[0].transKind == 0 &&
                              g_events[0].transFrames == 0);
                  // The pick there pushes entry 0 again.
                  scene.SetStep(150);
                  scene.PushHistory();
                  STORY_CHECK(app.m_GameData.m_IntB[IB_HISTORY_COUNT] == 1 && app.m_pHistory[0].m_IntB[IB_STEP] == 150);
                  STORY_CHECK(app.m_pHistory[1].m_IntB[IB_STEP] == 102);
                  // Depth 0: entry 0 all the same; a cleared entry 0 leaves the game where it is.
                  app.m_GameData.m_IntB[IB_HISTORY_COUNT] = 0;
                  scene.SetStep(160);
                  scene.RestoreSelection();
                  STORY_CHECK(scene.GetStep() == 150 && app.m_GameData.m_IntB[IB_HISTORY_COUNT] == 0);
                  app.m_pHistory[0].Clear();
                  scene.SetStep(170);
                  app.m_GameData.m_IntB[IB_INNER_SCENE_KIND] = GAME_MAIN_TALK;
                  scene.RestoreSelection();
                  STORY_CHECK(scene.GetStep() == 170 && app.m_GameData.m_IntB[IB_INNER_SCENE_KIND] == GAME_MAIN_TALK);
                }
                // The cancel of a run from the files: record, talk state and history; entry 7 has no file.
                CGameMainScene scene(&app, false, false, false, false, false);
                scene.Initialize();
                auto cancel = [&app, &scene] {
                  app.m_GameData.m_IntB[IB_SKIP_AHEAD] = 1;
                  app.m_GameData.m_IntB[IB_SKIP_AHEAD_BLOCKED] = 0;
                  scene.m_SkipAheadTalk = NewRunTalk(app);
                  for (int n = 0; n < 25; ++n) app.m_pHistory[n].m_IntB[IB_STEP] = 999;
                  g_events.clear();
                  scene.CancelPlayViewRun();
                  STORY_CHECK(scene.m_SkipAheadTalk == nullptr);
                  STORY_CHECK(app.m_GameData.m_IntB[IB_SKIP_AHEAD] == 2 && app.m_GameData.m_IntB[IB_SKIP_AHEAD_BLOCKED] == 1);
                  STORY_CHECK(app.m_GameData.m_IntB[IB_INNER_SCENE_KIND] == GAME_MAIN_TALK);
                  STORY_CHECK(g_events.size() == 1 && g_events[0].kind == CGameMainScene::Event::kInnerJump);
                  STORY_CHECK(g_events[0].innerKind == GAME_MAIN_TALK && g_events[0].transKind == 0 &&
                              g_events[0].transFrames == 0);
                };
                cancel();
                STORY_CHECK(scene.GetStep() == 5100 && app.m_GameData.m_IntB[IB_HISTORY_COUNT] == 25);
                STORY_CHECK(main->GetTalkData().ScriptFile == "scr\\kept.txt");
                STORY_CHECK(main->GetData().MessageData.m_Current.text == "kept message");
                for (int n = 0; n < 25; ++n) STORY_CHECK(app.m_pHistory[n].m_IntB[IB_STEP] == (n == 7 ? 0 : 200 + n));
                // A damaged record file with no kept copy: the game stays as it is.
                std::ofstream(save / "play_view.sav", std::ios::binary | std::ios::trunc) << "damaged";
                scene.SetStep(4321);
                cancel();
                STORY_CHECK(scene.GetStep() == 4321);
                // With the copy the application kept when it wrote the files, the copy.
                scene.SetStep(6000);
                app.m_GameData.m_IntB[IB_SKIP_AHEAD] = 0;
                STORY_CHECK(app.SavePlayViewState());
                std::ofstream(save / "play_view.sav", std::ios::binary | std::ios::trunc) << "damaged";
                scene.SetStep(7);
                cancel();
                STORY_CHECK(scene.GetStep() == 6000);
                // The game end during a run cancels it and marks nothing cleared.
                app.m_Config.SetGlobal(GI_CLEARED, 0);
                app.m_GameData.m_IntB[IB_SKIP_AHEAD] = 1;
                scene.SetStep(33000);
                scene.ExecuteStep();
                STORY_CHECK(app.m_GameData.m_IntB[IB_SKIP_AHEAD] == 2 && app.m_Config.GetGlobal(GI_CLEARED) == 0);
                STORY_CHECK(scene.GetStep() == 6000);
                CGameMainScene::SetObserver(nullptr);
                app.RequestExit();
              }),
              ::testing::ExitedWithCode(0), "");
  const std::string log = ReadLog(LogPath());
  EXPECT_NE(log.find("○ジャンプ先＿step:101__sub:0__<<SUB2:0>>"), std::string::npos);
  EXPECT_NE(log.find("CGameMainScene::RestoreSelection()"), std::string::npos) << "a cleared entry 0";
  EXPECT_NE(log.find("play_view207.sav"), std::string::npos) << "a missing history file is logged";
}

// A restore with "sys_1" present re-creates a gallery picture of the event layer from its chosen variant at the
// same place and scale, shows the day again and ends the load's block; back to the previous choice takes the
// last history entry and restarts its inner scene; the history keeps the latest 25 decision points.
TEST_F(StoryScene, RestoreRefreshesTheEventPictureAndTheHistoryStepsBack) {
  StoreRecord([](GameLibrary::CConfigData& r) {
    r.SetSetting(Setting::kCgVariant, 2);
    r.SetSetting(Setting::kNeverRunInactive, 1);
  });
  const fs::path start = root_ / "start";
  fs::create_directories(start / "sys_1");
  fs::create_directories(start / "sys_1b" / "cfg");
  std::ofstream(start / "sys_1b" / "cfg" / "pants_list.ini", std::ios::binary) << "story_event_01_a_0\r\n";
  WriteBmp(start / "cg" / "story_event_01_a_0.bmp", 8, 8, 0x00FF00);
  WriteBmp(start / "sys_1" / "cg" / "story_event_01_a_2.bmp", 8, 8, 0x0000FF);
  EXPECT_EXIT(RunObserved([start](CApp& app, bool) {
                static int frame = 0;
                if (++frame > 3000) std::_Exit(60);
                if (frame == 1) {
                  fs::current_path(start);
                  app.JumpScene(SCENE_TITLE, 0, 0);
                }
                if (!AtIdleTitle(app)) return;
                // The packs and the costume list are read again with the settings.
                STORY_CHECK(app.m_Config.Load());
                STORY_CHECK((app.m_Config.GetGlobal(GI_CONTENT_PACKS) & 1) != 0);
                STORY_CHECK(app.m_Config.IsGalleryCg("cg\\story_event_01_a_0.bmp"));
                GameLibrary::CTalkManager* talk = app.m_pTalkManager;
                auto* pictures = dynamic_cast<GameLibrary::CTalkCgImageManager*>(talk->GetCgImageManager());
                STORY_CHECK(pictures != nullptr);
                pictures->CreateCgImage(kEventPictureLayer, true, "cg\\story_event_01_a_0.bmp");
                STORY_CHECK(pictures->LastCreateSucceeded());
                pictures->SetPos(kEventPictureLayer, 30, 40);
                pictures->SetScale(kEventPictureLayer, 1.5f, 1.25f, 4, 6);
                pictures->Show(kEventPictureLayer);
                app.m_GameData.m_IntA[IA_DAY] = 7;
                app.m_GameData.m_IntB[IB_INNER_SCENE_KIND] = GAME_MAIN_TALK;
                *app.m_GameData.m_pTalkData = talk->GetData();
                Observe();
                {
                  CGameMainScene scene(&app, true, false, false, false, false);
                  scene.Initialize();
                  STORY_CHECK(pictures->GetCgName() == "sys_1\\cg\\story_event_01_a_2.bmp");
                  int x = 0, y = 0;
                  pictures->GetPos(kEventPictureLayer, &x, &y);
                  STORY_CHECK(x == 30 && y == 40);
                  const GameLibrary::GraphicsData* record = pictures->FindRecord(kEventPictureLayer);
                  STORY_CHECK(record != nullptr && record->scaleX == 1.5f && record->scaleY == 1.25f);
                  STORY_CHECK(record->scaleCenter.first == 4 && record->scaleCenter.second == 6);
                  STORY_CHECK(app.m_GameData.m_IntA[IA_DAY] == 7 && app.m_GameData.m_IntA[IA_DAY_CHANGED] == 1);
                  STORY_CHECK(app.m_Config.GetSetting(Setting::kNeverRunInactive) == 0);
                  STORY_CHECK(Count(CGameMainScene::Event::kInnerJump) == 1 && g_events.back().innerKind == 1);
                  STORY_CHECK(app.m_pGameMainScene == &scene && app.m_StoryCount == 1);
                  // The history: 26 pushes keep the latest 25, oldest first.
                  for (int i = 0; i < 26; ++i) {
                    scene.SetStep(100 + i);
                    scene.PushHistory();
                  }
                  STORY_CHECK(app.m_GameData.m_IntB[IB_HISTORY_COUNT] == 25);
                  STORY_CHECK(app.m_pHistory[0].m_IntB[IB_STEP] == 101 && app.m_pHistory[24].m_IntB[IB_STEP] == 125);
                }
                // Back to the previous choice: the last entry, its inner scene, the depth one less.
                app.m_pHistory[24].m_IntB[IB_INNER_SCENE_KIND] = GAME_MAIN_SELECTION;
                app.m_Config.SetSetting(Setting::kNeverRunInactive, 1);
                g_events.clear();
                {
                  CGameMainScene scene(&app, false, true, false, false, false);
                  scene.Initialize();
                  STORY_CHECK(scene.GetStep() == 125 && app.m_GameData.m_IntB[IB_HISTORY_COUNT] == 24);
                  STORY_CHECK(g_events.front().kind == CGameMainScene::Event::kInnerJump);
                  STORY_CHECK(g_events.front().innerKind == GAME_MAIN_SELECTION);
                  STORY_CHECK(app.m_Config.GetSetting(Setting::kNeverRunInactive) == 0);
                }
                CGameMainScene::SetObserver(nullptr);
                app.RequestExit();
              }),
              ::testing::ExitedWithCode(0), "");
}

}  // namespace
