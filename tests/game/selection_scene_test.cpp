// The choice scene in the running program (each test in a child process, driven from the game thread at the end
// of frames with synthesised clicks): choices of two and three options loaded from the record, the pick with its
// history, side effects, fade and one step-table run, disabled options, counts outside 1-3, the sweep lengths of
// the labels, the route guide, the hidden message window, the message window's buttons, and the choice drawn at
// 1280 x 720 and 800 x 600 (with a label missing).
#include "choice_pick.h"
#include "support/log_text.h"
#include "program_harness.h"
#include "scene_steps.h"
#include "story_steps.h"
#include "story_test_files.h"

#include "game/scene/scene_id.h"
#include "game/scene/target_select.h"
#include "game/story/game_main_scene.h"
#include "game/story/selection_scene.h"
#include "game/story/story_slots.h"
#include "game/widget/confirmation_window.h"
#include "gamebase/button/button.h"
#include "gamebase/task/scene_task_control.h"
#include "talk/manager/talk_manager.h"
#include "talk/message/message_manager.h"
#include "talk/message/msg_win_task.h"

#include <cmath>
#include <cstdio>
#include <regex>
#include <vector>

namespace {

namespace GameLibrary = VaduZiriZOV4er::GameLibrary;
namespace Setting = GameLibrary::Setting;
using namespace Story;
using namespace scene_steps;
using Button = GameLibrary::CTalkManager::ButtonId;
using story_test_files::WriteBmp;
using story_test_files::WriteScenario;
using story_steps::Brightest;

#ifdef ORVANE_GAME_PROGRAM

fs::path g_start;
std::vector<int> g_sounds;
int g_stepRuns = 0;
int g_choiceAtRun = -99;  // B[IB_CHOICE] when the step table ran
int g_flagAtRun = -99;    // F[573] then

CGameSelectionScene* Choice(CApp& app) { return choice_pick::Current(app); }

// The talk manager of the story on screen: the replay one in a replay.
GameLibrary::CTalkManager* StoryTalk(CApp& app) {
  return app.m_pSceneControl->m_CurrentId == SCENE_GAME_MAIN_PLAY_VIEW ? app.m_pReplayTalkManager : app.m_pTalkManager;
}

// The talk of the story on screen (the game's or a replay's) with its window shown and nothing changing.
bool IdleTalk(CApp& app) {
  CGameMainScene* story = choice_pick::Story(app);
  if (story == nullptr || app.IsSceneChanging() || story->IsSceneChanging()) return false;
  const int inner = story->GetSceneControl()->m_CurrentId;
  if (inner != GAME_MAIN_TALK && inner != GAME_MAIN_TALK_PLAY_VIEW) return false;
  return StoryTalk(app)->GetMessageManager()->GetWinTask().GetState() == GameLibrary::CTalkMsgWinTask::kShown;
}

// The steps with the choice's sounds and step-table runs observed.
[[noreturn]] void RunChoiceSteps(std::vector<Step> steps, int limit = 3000) {
  RunSteps(g_start, std::move(steps), limit, [](CApp&) {
    CGameSelectionScene::SetSoundObserver([](int sound) { g_sounds.push_back(sound); });
    CGameMainScene::SetObserver([](CGameMainScene& story, const CGameMainScene::Event& e) {
      if (e.kind != CGameMainScene::Event::kInnerStepTable || e.innerKind != GAME_MAIN_SELECTION) return;
      ++g_stepRuns;
      g_choiceAtRun = story.GameData().m_IntB[IB_CHOICE];
      g_flagAtRun = story.GameData().m_Flag[573].value;
    });
  });
}

// A choice of the ids (count = the number of ids unless told) on day 7 started from the idle talk; done once the
// scene is current and nothing changes.
Step StartChoice(std::vector<int> ids, std::function<void(CApp&)> prepare = nullptr, int count = 0) {
  return [ids, prepare, count, started = false](CApp& app) mutable {
    if (!started) {
      if (!IdleTalk(app) && Choice(app) == nullptr) return false;
      CGameMainScene* story = choice_pick::Story(app);
      if (app.IsSceneChanging() || story->IsSceneChanging()) return false;
      auto& b = app.m_GameData.m_IntB;
      b[IB_CHOICE] = count != 0 ? count : static_cast<int>(ids.size());
      for (int i = 0; i < 3; ++i) b[IB_CHOICE_OPTION1 + i] = i < static_cast<int>(ids.size()) ? ids[i] : 0;
      b[IB_CHOICE_DISABLE] = 0;
      app.m_GameData.m_IntA[IA_DAY] = 7;
      // The talk waits on without taking clicks, as after its script's end.
      StoryTalk(app)->SetWait(true, 100000, false, false, false, false, false);
      if (prepare) prepare(app);
      g_stepRuns = 0;
      g_sounds.clear();
      story->StartInnerScene(GAME_MAIN_SELECTION, 0, 0);
      started = true;
      return false;
    }
    return Choice(app) != nullptr && !choice_pick::Story(app)->IsSceneChanging();
  };
}
Step WaitOpen() {
  return [](CApp& app) { return Choice(app)->GetState() == CGameSelectionScene::kWaiting; };
}
// A click on option i: pressed in one frame, released in the next, whose end runs the check.
Step ClickOption(int i, std::function<void(CApp&)> check = nullptr) {
  return [i, check, pressed = false](CApp& app) mutable {
    if (!pressed) {
      const POINT p = Centre(Choice(app)->GetOptionButton(i).GetIntersectRect());
      Press(app, p.x, p.y);
      pressed = true;
      return false;
    }
    Release(app);
    if (check) check(app);
    return true;
  };
}
// Waits for the fade's end and checks the one step-table run.
Step Finished(int index) {
  return [index](CApp& app) {
    if (g_stepRuns == 0) return false;
    SCENE_CHECK(g_stepRuns == 1 && g_choiceAtRun == index);
    CGameSelectionScene* choice = Choice(app);
    SCENE_CHECK(choice == nullptr || choice->GetState() == CGameSelectionScene::kFinished);
    return true;
  };
}

class SelectionScene : public ProgramTest {
 protected:
  void Prepare(std::function<void(GameLibrary::CConfigData&)> change = nullptr) {
    StoreRecord([change](GameLibrary::CConfigData& r) {
      r.SetSetting(Setting::kWindowType, 0);
      if (change) change(r);
    });
    story_steps::PrepareStoryFolder(root_ / "start", appName_);
    g_start = root_ / "start";
  }
  std::string Log() const {
    return orvane_test::ReadLogText(LogPath());
  }
};

// Three and two options: the labels by id, the day, the window open after 10 frames; a pick pushes the history,
// writes the index, applies its side effects before the one step-table run after the fade, and a second click
// during the fade picks nothing; disabled options; counts outside 1-3; the sweep lengths.
TEST_F(SelectionScene, ChoicesLoadPickAndFade) {
  Prepare();
  std::vector<Step> steps = {
      StartChoice({15, 16, 2}),
      Check([](CApp& app) {
        CGameSelectionScene* choice = Choice(app);
        SCENE_CHECK(choice->GetOptionCount() == 3 && choice->GetDayNumber() == 7);
        for (int i = 0; i < 3; ++i) SCENE_CHECK(choice->HasLabel(i));
        SCENE_CHECK(choice->GetOptionId(0) == 15 && choice->GetOptionId(2) == 2);
        SCENE_CHECK(choice->GetState() == CGameSelectionScene::kAppearing);
        // The talk's message is cleared under the choice.
        SCENE_CHECK(app.m_pTalkManager->GetMessageManager()->GetMsgTask().GetMessage().text.empty());
        app.m_GameData.m_IntB[IB_HISTORY_COUNT] = 0;
        app.m_GameData.m_Flag[573].value = -1;
      }),
      Frames(9),
      Check([](CApp& app) { SCENE_CHECK(Choice(app)->GetState() == CGameSelectionScene::kWaiting); }),
      ClickOption(1, [](CApp& app) {
        CGameSelectionScene* choice = Choice(app);
        SCENE_CHECK(choice->GetState() == CGameSelectionScene::kLeaving);
        SCENE_CHECK(app.m_GameData.m_IntB[IB_CHOICE] == 1 && app.m_GameData.m_IntB[IB_HISTORY_COUNT] == 1);
        SCENE_CHECK(app.m_pHistory[0].m_IntB[IB_CHOICE] == 3);  // the record before the pick
        SCENE_CHECK(std::count(g_sounds.begin(), g_sounds.end(), 0) == 1);
        SCENE_CHECK(app.m_Mouse.IsLocked() && g_stepRuns == 0);
      }),
      // A second click during the fade picks nothing.
      [](CApp& app) {
        app.m_Mouse.Lock(0);
        app.m_Keyboard.Lock(0);
        return true;
      },
      ClickOption(0, [](CApp& app) {
        SCENE_CHECK(app.m_GameData.m_IntB[IB_CHOICE] == 1 && app.m_GameData.m_IntB[IB_HISTORY_COUNT] == 1);
      }),
      Finished(1),
      Check([](CApp&) { SCENE_CHECK(g_flagAtRun == 1); }),
      // Two options, the first disabled: drawn with its disabled look and not clickable; then the second.
      StartChoice({22, 23}, [](CApp& app) { app.m_GameData.m_IntB[IB_CHOICE_DISABLE] = 2; }), WaitOpen(),
      ClickOption(0, [](CApp& app) {
        CGameSelectionScene* choice = Choice(app);
        SCENE_CHECK(choice->GetOptionCount() == 2 && choice->GetOptionButton(0).IsDisable());
        SCENE_CHECK(!choice->GetOptionButton(1).IsDisable() && choice->GetState() == CGameSelectionScene::kWaiting);
      }),
      Frames(2),
      Check([](CApp& app) { SCENE_CHECK(Choice(app)->GetState() == CGameSelectionScene::kWaiting); }),
      StartChoice({22, 23}, [](CApp& app) { app.m_GameData.m_IntB[IB_CHOICE_DISABLE] = 1; }), WaitOpen(),
      ClickOption(1, [](CApp& app) {
        CGameSelectionScene* choice = Choice(app);
        SCENE_CHECK(choice->GetOptionButton(1).IsDisable() && !choice->GetOptionButton(0).IsDisable());
      }),
      Frames(2),
      Check([](CApp& app) { SCENE_CHECK(Choice(app)->GetState() == CGameSelectionScene::kWaiting); }),
      ClickOption(0), Finished(0),
      // A count outside 1-3 is taken as the nearest of 1-3.
      StartChoice({0, 11, 49}, nullptr, 7),
      Check([](CApp& app) {
        CGameSelectionScene* choice = Choice(app);
        SCENE_CHECK(choice->GetOptionCount() == 3 && app.m_GameData.m_IntB[IB_CHOICE] == 3);
        // The sweep lengths of ids 0, 11 and 49.
        const float expected[] = {230.0f, 480.0f, 420.0f};
        for (int i = 0; i < 3; ++i) SCENE_CHECK(choice->GetOptionButton(i).m_WrapDistance == expected[i]);
      }),
      StartChoice({50}, nullptr, -2),
      Check([](CApp& app) {
        CGameSelectionScene* choice = Choice(app);
        SCENE_CHECK(choice->GetOptionCount() == 1 && choice->HasLabel(0));
        // Outside the table: the button's own length, its label's width.
        SCENE_CHECK(choice->GetOptionButton(0).m_WrapDistance == 90.0f);
      }),
  };
  WriteBmp(root_ / "start" / "obj" / "l001_050.bmp", 90, 200, 0x404040);
  EXPECT_EXIT(RunChoiceSteps(std::move(steps)), ::testing::ExitedWithCode(0), "");
  const std::string log = Log();
  EXPECT_NE(log.find("CGameSelectionScene::CreateOptions()"), std::string::npos);
}

// The route guide: a mark of 4 marks every option and no pick drops the target; with one marked option a pick
// of another drops it and a pick of the marked one keeps it; without the pack or a cleared game there is no mark.
// With the window hidden by the player no option takes a click; the window's buttons.
TEST_F(SelectionScene, RouteGuideHiddenWindowAndButtons) {
  Prepare([](GameLibrary::CConfigData& r) {
    r.SetGlobal(GI_CLEARED, 1);
    r.SetGlobal(GI_CONTENT_PACKS, 4);
  });
  // The guide aims at target 2; its block marks option `value` at day 7, STEP 3050.
  auto guide = [](int value, bool available) {
    return [value, available](CApp& app) {
      app.m_pTargetSelect->blocks = {TargetSelectBlock{2, {TargetSelectRow{7, 3050, 0, 0, value}}}};
      app.m_GameData.m_IntB[IB_ROUTE_GUIDE_TARGET] = 2;
      app.m_GameData.m_IntB[IB_STEP] = 3050;
      app.m_GameData.m_IntB[IB_SUB] = 0;
      app.m_GameData.m_IntB[IB_SUB2] = 0;
      app.m_Config.SetGlobal(GI_CONTENT_PACKS, available ? 4 : 0);
    };
  };
  auto target = [](int expected) {
    return [expected](CApp& app) { SCENE_CHECK(app.m_GameData.m_IntB[IB_ROUTE_GUIDE_TARGET] == expected); };
  };
  struct Case {
    int value;
    bool available;
    int mark;
    int pick;
    int after;
  };
  const Case cases[] = {{4, true, 4, 2, 2}, {1, true, 1, 0, -1}, {1, true, 1, 1, 2}, {1, false, -1, 0, 2}};
  std::vector<Step> steps;
  for (const Case& c : cases) {
    steps.push_back(StartChoice({4, 5, 6}, guide(c.value, c.available)));
    steps.push_back(WaitOpen());
    steps.push_back(Check([mark = c.mark](CApp& app) { SCENE_CHECK(Choice(app)->GetRouteGuideMark() == mark); }));
    steps.push_back(ClickOption(c.pick));
    steps.push_back(Finished(c.pick));
    steps.push_back(Check(target(c.after)));
  }
  auto talk = [](CApp& app) { return app.m_pTalkManager; };
  auto clickButton = [](int id, std::function<void(CApp&)> check) {
    return [id, check, pressed = false](CApp& app) mutable {
      if (!pressed) {
        const POINT p = WindowButtonCentre(app.m_pTalkManager, id);
        Press(app, p.x, p.y);
        pressed = true;
        return false;
      }
      Release(app);
      check(app);
      return true;
    };
  };
  auto confirmOf = [](CApp& app) { return Choice(app)->GetConfirmationWindow(); };
  // Closes an open question with the no button.
  auto answerNo = [confirmOf](int id) {
    return std::vector<Step>{
        [confirmOf](CApp& app) {
          if (confirmOf(app)->m_State != CConfirmationWindow::kOpen) return false;
          const POINT p = Centre(confirmOf(app)->GetButton(CConfirmationWindow::kNo).GetIntersectRect());
          Press(app, p.x, p.y);
          return true;
        },
        [](CApp& app) {
          Release(app);
          return true;
        },
        [confirmOf, id](CApp& app) {
          if (confirmOf(app)->m_State != CConfirmationWindow::kClosed) return false;
          SCENE_CHECK(!app.m_pTalkManager->IsMsgWinButtonOn(id));
          return true;
        }};
  };
  // The window hidden by the player: no option takes a click.
  // (With the pack, which the back-to-the-previous-choice button needs.)
  steps.push_back(StartChoice({4, 5}, guide(-1, true)));
  steps.push_back(WaitOpen());
  steps.push_back(Check([talk](CApp& app) { talk(app)->SetMessageLayerVisible(false); }));
  steps.push_back(ClickOption(0, [](CApp& app) {
    SCENE_CHECK(Choice(app)->GetState() == CGameSelectionScene::kWaiting && g_stepRuns == 0);
  }));
  // The click showed the window again (the talk took it); now the options take clicks.
  steps.push_back(Check([talk](CApp& app) {
    SCENE_CHECK(talk(app)->IsMessageLayerVisible());
    app.m_GameData.m_IntB[IB_HISTORY_COUNT] = 1;
  }));
  steps.push_back(Frames(2));
  for (const auto& [id, kind] : std::vector<std::pair<int, int>>{{4, 6}, {10, 5}, {11, 4}}) {
    steps.push_back(clickButton(id, [confirmOf, kind = kind](CApp& app) {
      SCENE_CHECK(confirmOf(app)->m_State != CConfirmationWindow::kClosed && confirmOf(app)->m_Kind == kind);
    }));
    for (Step& s : answerNo(id)) steps.push_back(std::move(s));
  }
  for (const auto& [id, scene] : std::vector<std::pair<int, int>>{{0, SCENE_DATA_SAVE}, {1, SCENE_DATA_LOAD},
                                                                   {9, SCENE_CONFIG}}) {
    steps.push_back(clickButton(id, [scene = scene](CApp& app) {
      using Command = VaduZiriZOV4er::GameBase::SceneTaskCommand;
      auto& commands = app.m_pSceneControl->m_Commands;
      SCENE_CHECK(commands.size() == 2 && commands.front().op == Command::kCallFast &&
                   commands.front().sceneIds == std::vector<int>{scene});
      SCENE_CHECK(app.m_Config.GetSetting(Setting::kMenuCallState) == 5);
      // The menu is not entered: its call is dropped before it runs and its return marked at once.
      commands.clear();
      app.m_Config.SetSetting(Setting::kMenuCallState, 6);
    }));
    steps.push_back(Frames(2));
    steps.push_back(Check([id = id](CApp& app) {
      SCENE_CHECK(app.m_Config.GetSetting(Setting::kMenuCallState) == 0 && !app.m_pTalkManager->IsMsgWinButtonOn(id));
      SCENE_CHECK(Choice(app)->GetState() == CGameSelectionScene::kWaiting);
    }));
  }
  EXPECT_EXIT(RunChoiceSteps(std::move(steps)), ::testing::ExitedWithCode(0), "");
}

// Replay mode: the choice runs on the replay talk with the day shown as 99 and the buttons a replay cannot use
// disabled; the window's exit button ends the replay at once, without a question and without a pick.
TEST_F(SelectionScene, ReplayShowsDay99AndItsExitButtonEndsTheReplay) {
  Prepare([](GameLibrary::CConfigData& r) {
    r.SetGlobal(GI_CLEARED, 1);
    r.SetGlobal(GI_CONTENT_PACKS, 4);
  });
  std::vector<Step> steps = {
      [](CApp& app) {
        if (!IdleTalk(app)) return false;
        // A replay of the story's first file, as the gallery starts one.
        app.m_GameData.m_IntB[IB_HISTORY_COUNT] = 1;
        app.m_Config.SetGlobal(GI_START_STEP, 0);
        *app.m_GameData.m_pTalkData = app.m_pTalkManager->GetData();
        SCENE_CHECK(app.SavePlayViewState());
        app.CreatePlayViewTalkManager();
        app.m_ReplayTalkWanted = true;
        app.CallScene(SCENE_GAME_MAIN_PLAY_VIEW, 0);
        return true;
      },
      [](CApp& app) { return app.m_pSceneControl->m_CurrentId == SCENE_GAME_MAIN_PLAY_VIEW && IdleTalk(app); },
      StartChoice({4, 5, 6}), WaitOpen(), Frames(2),
      Check([](CApp& app) {
        CGameSelectionScene* choice = Choice(app);
        SCENE_CHECK(choice->IsPlayView() && choice->GetTalk() == app.m_pReplayTalkManager);
        SCENE_CHECK(choice->GetDayNumber() == 99 && app.m_GameData.m_IntA[IA_DAY] == 7);
        GameLibrary::CTalkManager* talk = choice->GetTalk();
        for (int id : {0, 1, 4, 5, 9, 10})
          SCENE_CHECK(talk->GetMessageManager()->GetButtonIndex(id) < 0 || talk->IsMsgWinButtonDisabled(id));
        SCENE_CHECK(!talk->IsMsgWinButtonDisabled(Button::kButtonExit));
        // The two digits (14 x 20 cells from (384, 211) and (401, 211)) are one cell drawn twice.
        const Frame f = Render(app, choice);
        SCENE_CHECK(f.width == 1280);
        int same = 0, lit = 0;
        for (int y = 1; y < 17; ++y)
          for (int x = 1; x < 11; ++x) {
            const std::uint32_t tens = f.At(384 + x, 211 + y), units = f.At(401 + x, 211 + y);
            same += tens == units ? 1 : 0;
            lit += Brightest(tens) > 0x80 ? 1 : 0;
          }
        SCENE_CHECK(same == 16 * 10 && lit > 0);
        app.m_Config.SetSetting(Setting::kLeavingForTitle, 1);
      }),
      [](CApp& app) {
        const POINT p = WindowButtonCentre(Choice(app)->GetTalk(), Button::kButtonExit);
        Press(app, p.x, p.y);
        return true;
      },
      [](CApp& app) {
        Release(app);
        // The frame that read the click ended the replay: no question, no pick.
        auto& commands = app.m_pSceneControl->m_Commands;
        SCENE_CHECK(!commands.empty() && commands.front().op == VaduZiriZOV4er::GameBase::SceneTaskCommand::kReturn);
        SCENE_CHECK(!app.m_ReplayTalkWanted && app.m_Config.GetSetting(Setting::kLeavingForTitle) == 0);
        SCENE_CHECK(Choice(app)->GetConfirmationWindow()->m_State == CConfirmationWindow::kClosed);
        SCENE_CHECK(Choice(app)->GetState() == CGameSelectionScene::kWaiting && g_stepRuns == 0);
        SCENE_CHECK(std::count(g_sounds.begin(), g_sounds.end(), 0) == 1);
        return true;
      },
      [](CApp& app) { return app.m_pSceneControl->m_CurrentId == SCENE_GAME_MAIN && IdleTalk(app); },
  };
  EXPECT_EXIT(RunChoiceSteps(std::move(steps)), ::testing::ExitedWithCode(0), "");
}


// The replay of the first two-option choice machine when only its first option was ever picked (mask 1): the
// choice comes up with its second option disabled, a click there picks nothing, and the first option goes on to
// its follow-up on the replay's talk.
TEST_F(SelectionScene, ReplayTwinWithOnlyTheFirstOptionSeenOffersOnlyIt) {
  Prepare([](GameLibrary::CConfigData& r) {
    r.SetGlobal(GI_CLEARED, 1);
    r.SetGlobal(60, 1);
  });
  std::vector<Step> steps = {
      [](CApp& app) {
        if (!IdleTalk(app)) return false;
        app.m_Config.SetGlobal(GI_START_STEP, 51090);
        *app.m_GameData.m_pTalkData = app.m_pTalkManager->GetData();
        SCENE_CHECK(app.SavePlayViewState());
        app.CreatePlayViewTalkManager();
        app.m_ReplayTalkWanted = true;
        app.CallScene(SCENE_GAME_MAIN_PLAY_VIEW, 0);
        return true;
      },
      [](CApp& app) {
        CGameSelectionScene* choice = Choice(app);
        return app.m_pSceneControl->m_CurrentId == SCENE_GAME_MAIN_PLAY_VIEW && choice != nullptr &&
               choice->GetState() == CGameSelectionScene::kWaiting && !choice_pick::Story(app)->IsSceneChanging();
      },
      ClickOption(1, [](CApp& app) {
        CGameSelectionScene* choice = Choice(app);
        const auto& b = app.m_GameData.m_IntB;
        SCENE_CHECK(b[IB_CHOICE_DISABLE] == 1 && b[IB_CHOICE_OPTION1] == 43 && b[IB_CHOICE_OPTION2] == 44);
        SCENE_CHECK(choice->IsPlayView() && choice->GetOptionCount() == 2);
        SCENE_CHECK(choice->GetOptionButton(1).IsDisable() && !choice->GetOptionButton(0).IsDisable());
      }),
      Frames(2),
      Check([](CApp& app) { SCENE_CHECK(Choice(app)->GetState() == CGameSelectionScene::kWaiting && g_stepRuns == 0); }),
      ClickOption(0),
      [](CApp& app) {
        return app.m_pReplayTalkManager != nullptr &&
               app.m_pReplayTalkManager->GetTalkData().ScriptFile == "scr\\drex_H11a.txt";
      },
      Check([](CApp& app) {
        SCENE_CHECK(app.m_GameData.m_IntB[IB_CHOICE] == 0 && app.m_GameData.m_Flag[14].value == 0);
      }),
  };
  EXPECT_EXIT(RunChoiceSteps(std::move(steps)), ::testing::ExitedWithCode(0), "");
}

// A three-option choice over the sample background at 1280 x 720 (window type 0) and 800 x 600 (type 12), the
// label of its second option missing: the dark overlay over the picture, the window's frame, the two labelled
// options on their plates and the bare plate of the second; with the window hidden by the player neither the
// overlay nor the choice is drawn.
TEST_F(SelectionScene, DrawnAtBothSizesWithALabelMissing) {
  for (const int type : {0, 12}) {
    SCOPED_TRACE(type);
    Prepare([type](GameLibrary::CConfigData& r) { r.SetSetting(Setting::kWindowType, type); });
    fs::remove(root_ / "start" / "obj" / "l001_003.bmp");
    const int width = type == 0 ? 1280 : 800;
    EXPECT_EXIT(RunChoiceSteps({StartChoice({2, 3, 4}), WaitOpen(),
                          Check([width](CApp& app) {
                            CGameSelectionScene* choice = Choice(app);
                            SCENE_CHECK(choice->HasLabel(0) && !choice->HasLabel(1) && choice->HasLabel(2));
                            const Frame f = Render(app, choice);
                            SCENE_CHECK(f.width == width);
                            const float s = static_cast<float>(width) / 1280.0f;
                            // The background (3a6e4a) under the overlay of alpha 220.
                            const std::uint32_t dark = f.At(100 * s, 100 * s);
                            SCENE_CHECK(Brightest(dark) > 0 && Brightest(dark) < 0x20);
                            // The frame's panel (141c30) right of the question, blue the strongest.
                            const std::uint32_t panel = f.At((361 + 580) * s, (185 + 40) * s);
                            SCENE_CHECK((panel & 0xFF) > (panel >> 16 & 0xFF) && (panel & 0xFF) > 0x20);
                            // Below each option's label text: the label (2c4c70) on options 0 and 2; the second,
                            // without its label, is no button and leaves the frame's panel.
                            std::uint32_t option[3];
                            for (int i = 0; i < 3; ++i) option[i] = f.At((374 + 70) * s, (276 + 53 * i + 35) * s);
                            SCENE_CHECK(option[0] == option[2] && option[0] != option[1]);
                            SCENE_CHECK(Brightest(option[0] ^ 0x2c4c70) < 0x10 && option[1] == panel);
                            // Hidden by the player: the background as it is, no panel.
                            app.m_pTalkManager->SetMessageLayerVisible(false);
                            const Frame hidden = Render(app, choice);
                            app.m_pTalkManager->SetMessageLayerVisible(true);
                            SCENE_CHECK(Brightest(hidden.At(100 * s, 100 * s) ^ 0x3a6e4a) < 0x10);
                            SCENE_CHECK(hidden.At((361 + 580) * s, (185 + 40) * s) == hidden.At(100 * s, 100 * s));
                          })}),
                ::testing::ExitedWithCode(0), "");
  }
}

#endif  // ORVANE_GAME_PROGRAM

}  // namespace
