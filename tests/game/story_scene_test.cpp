// The story scene in the running program (each test in a child process, checked on the game thread at the end
// of frames): the start modes with their records, counts and the story-scene pointer; when the scene runs the
// step table; the launchers with the talk manager of each mode and the read-text key of a played file; the
// restore of the talk state with its inner scene; the event-picture refresh of a restore; the save thumbnail;
// the return state of a replay, from its files and from the kept copy.
#include "choice_pick.h"
#include "program_harness.h"
#include "scene_steps.h"
#include "story_test_files.h"

#include "game/scene/scene_id.h"
#include "game/scene/target_select.h"
#include "game/story/game_main_scene.h"
#include "game/story/selection_scene.h"
#include "game/story/story_inner_scenes.h"
#include "game/story/story_slots.h"
#include "gamebase/task/scene_task_control.h"
#include "graphics3d/device/d3d_device.h"
#include "graphics3d/device/draw_frame.h"
#include "support/snapshot.h"
#include "talk/data/game_data.h"
#include "talk/image/cg_image_manager.h"
#include "talk/manager/talk_manager.h"
#include "talk/record/script_read_checker.h"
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
std::string ReadLog(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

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
                phase = 1;
                app.RequestExit();
              }),
              ::testing::ExitedWithCode(0), "");
  const std::string log = ReadLog(LogPath());
  EXPECT_NE(log.find("play_view202.sav"), std::string::npos) << "a missing history file is logged";
  EXPECT_NE(log.find("play_view.sav"), std::string::npos);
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
