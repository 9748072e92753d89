// The action map in the running program (each test in a child process, driven from the game thread at the end of
// frames with synthesised pointer events): candidates from the record's strings, the preview and its fade, the
// event grid's scroll, the info panel, the pick with its history and step-table run, the route guide, the end of
// a skip-ahead run, and the map drawn at 1280 x 720 and 1280 x 960 (and with a button sheet missing).
#include "menu_screen_kit.h"
#include "program_harness.h"
#include "support/log_text.h"
#include "story_steps.h"

#include "game/scene/target_select.h"
#include "game/story/action_scene.h"
#include "game/story/story_slots.h"
#include "game/widget/confirmation_window.h"
#include "talk/message/msg_task.h"

#include <array>
#include <string>
#include <vector>

namespace {

namespace GameLibrary = VaduZiriZOV4er::GameLibrary;
namespace Setting = GameLibrary::Setting;
using namespace Story;
using namespace story_steps;
using Button = GameLibrary::CTalkManager::ButtonId;
using Map = CGameSelectionScene_Action;

#ifdef ORVANE_GAME_PROGRAM

fs::path g_start;
int g_stepRuns = 0;
int g_choiceAtRun = -99;

Map* Current(CApp& app) { return CurrentInner<Map>(app, GAME_MAIN_SELECTION_ACTION); }

// Candidate strings S[101..109] of the map.
using Strings = std::array<const char*, Map::kCandidates>;

// The map with the strings on day 7, started from the idle talk; done once it is current and nothing changes.
Step StartMap(Strings strings, std::function<void(CApp&)> prepare = nullptr) {
  return [strings, prepare, started = false](CApp& app) mutable {
    if (!started) {
      if (!IdleTalk(app) && Current(app) == nullptr) return false;
      if (app.IsSceneChanging() || app.m_pGameMainScene->IsSceneChanging()) return false;
      for (int i = 0; i < Map::kCandidates; ++i) app.m_GameData.m_String[101 + i] = strings[static_cast<std::size_t>(i)];
      app.m_GameData.m_IntA[IA_DAY] = 7;
      app.m_pTalkManager->SetWait(true, 100000, false, false, false, false, false);
      if (prepare) prepare(app);
      g_stepRuns = 0;
      app.m_pGameMainScene->StartInnerScene(GAME_MAIN_SELECTION_ACTION, 0, 0);
      started = true;
      return false;
    }
    return Current(app) != nullptr && !app.m_pGameMainScene->IsSceneChanging();
  };
}

POINT CandidateCentre(CApp& app, int i) { return Centre(Current(app)->GetCandidateButton(i).GetIntersectRect()); }

Step Point(int x, int y) {
  return [x, y](CApp& app) {
    platform::testing::PushMouseMotion(app.GetHwnd(), x, y);
    return true;
  };
}
Step PointAt(int candidate) {
  return [candidate](CApp& app) {
    const POINT p = CandidateCentre(app, candidate);
    platform::testing::PushMouseMotion(app.GetHwnd(), p.x, p.y);
    return true;
  };
}
Step Wheel(int y) {
  return [y](CApp& app) {
    platform::testing::PushMouseWheel(app.GetHwnd(), y);
    return true;
  };
}
Step FadeEnded() {
  return [](CApp& app) { return !Current(app)->IsPreviewFading(); };
}
Step Click(int candidate) {
  return [candidate, pressed = false](CApp& app) mutable {
    if (!pressed) {
      const POINT p = CandidateCentre(app, candidate);
      Press(app, p.x, p.y);
      pressed = true;
      return false;
    }
    Release(app);
    return true;
  };
}

// The event list: group 0 ten events (the first read whole), group 1 seven, group 3 eight, group 4 nine, group 5
// six, group 8 two (always seen).
std::string EventList() {
  std::string text;
  const std::pair<int, int> groups[] = {{0, 10}, {1, 7}, {3, 8}, {4, 9}, {5, 6}, {8, 2}};
  for (const auto& [group, n] : groups) {
    text += "#event " + std::to_string(group) + "\r\n";
    for (int j = 0; j < n; ++j) {
      const std::string name = "ev_" + std::to_string(group) + "_" + std::to_string(j) + ".txt";
      const char* thumbnail = group == 8 ? "ev_o.bmp" : j % 2 == 0 ? "ev_a.bmp" : "ev_b.bmp";
      text += name + "\t" + thumbnail + "\t" + std::to_string(group == 0 && j == 2 ? 3 : 5) + "\r\n";
    }
    text += "##\r\n";
  }
  return text;
}

class ActionMap : public ProgramTest {
 protected:
  void Prepare(std::function<void(GameLibrary::CConfigData&)> change = nullptr) {
    StoreRecord([change](GameLibrary::CConfigData& r) {
      r.SetSetting(Setting::kWindowType, 0);
      if (change) change(r);
    });
    PrepareStoryFolder(root_ / "start", appName_);
    std::ofstream(root_ / "start" / "cfg" / "event_list.ini", std::ios::binary) << EventList();
    g_start = root_ / "start";
  }
  [[noreturn]] void Run(std::vector<Step> steps) {
    RunSteps(g_start, std::move(steps), [](CApp& app) {
      app.m_Config.GetReadChecker().SetAllRead("scr\\ev_0_0.txt");
      CGameMainScene::SetObserver([](CGameMainScene& story, const CGameMainScene::Event& e) {
        if (e.kind != CGameMainScene::Event::kInnerStepTable || e.innerKind != GAME_MAIN_SELECTION_ACTION) return;
        ++g_stepRuns;
        g_choiceAtRun = story.GameData().m_IntB[IB_CHOICE];
      });
    });
  }
  std::string Log() const {
    return orvane_test::ReadLogText(LogPath());
  }
};

const Strings kStrings = {"scr\\ev_0_2.txt", "NONE", "", "scr\\ev_3_0.txt", "scr\\ev_4_0.txt",
                          "scr\\ev_5_0.txt", "", "", "OTHER"};

// Candidates by their strings; the preview starts the frame after the cursor sound; the panel of an event of
// kind 3 and of "NONE"; the grid's scroll by group size, kept across candidates; an absent candidate takes no
// click; the pick pushes the history, writes the index and runs the step table once.
TEST_F(ActionMap, CandidatesPreviewScrollAndPick) {
  Prepare();
  std::vector<Step> steps = {
      StartMap(kStrings, [](CApp& app) { app.m_GameData.m_IntB[IB_HISTORY_COUNT] = 0; }),
      Check([](CApp& app) {
        Map* map = Current(app);
        const int codes[] = {0, 101, -4, 3, 4, 5, -4, -4, 8};
        for (int i = 0; i < Map::kCandidates; ++i) {
          STORY_CHECK(map->GetCandidateCode(i) == codes[i]);
          STORY_CHECK(map->GetCandidateButton(i).IsDisable() == (codes[i] == -4));
        }
        STORY_CHECK(map->GetState() == Map::kWaiting && map->GetCurrentCandidate() == -1);
        STORY_CHECK(!map->HasRouteGuide() && map->GetRouteGuideMark() == -1);
        STORY_CHECK(app.m_pTalkManager->IsMsgWinButtonDisabled(Button::kButtonNextSelection));
      }),
      PointAt(0),
      // The frame the pointer entered: the cursor sound only.
      Check([](CApp& app) { STORY_CHECK(Current(app)->GetCurrentCandidate() == -1); }),
      Check([](CApp& app) {
        Map* map = Current(app);
        STORY_CHECK(map->GetCurrentCandidate() == 0 && map->IsPreviewFading());
        STORY_CHECK(map->GetPreviewPhase() == Map::kPhaseIn && map->HasStandingPicture());
        STORY_CHECK(map->GetPreviewEvents().size() == 10 && map->GetSeenCount() == 1);
        STORY_CHECK(map->GetCandidateEvent() == "scr\\ev_0_2.txt");
        CEventInfoPanel& panel = map->GetInfoPanel();
        STORY_CHECK(panel.GetStart() == 1 && panel.GetEnd() == 18 && panel.GetLabelName() == "obj\\m004_003.bmp");
        STORY_CHECK(panel.HasLabel() && panel.HasPicture());
        std::vector<int> lit;
        for (int i = 1; i <= 17; ++i) lit.push_back(i);
        STORY_CHECK(panel.LitPositions() == lit);
      }),
      FadeEnded(),
      Check([](CApp& app) { STORY_CHECK(Current(app)->GetPreviewValue() == 0); }),
  };
  // Scroll limits by group size: the wheel forward three times, then back three times.
  struct ScrollCase {
    int candidate;
    int lowest;
  };
  const ScrollCase scrolls[] = {{0, -2}, {5, 0}, {3, -1}, {4, -1}, {1, -1}};
  for (const ScrollCase& c : scrolls) {
    steps.push_back(PointAt(c.candidate));
    steps.push_back(Frames(3));
    steps.push_back([candidate = c.candidate](CApp& app) {
      return Current(app)->GetCurrentCandidate() == candidate && !Current(app)->IsPreviewFading();
    });
    // The row stays where the previous candidate left it (0 here: each case scrolls back).
    steps.push_back(Check([](CApp& app) { STORY_CHECK(Current(app)->GetScrollRow() == 0); }));
    for (int k = 0; k < 3; ++k) {
      steps.push_back(Wheel(1));
      steps.push_back(Frames(1));
    }
    steps.push_back(Check([lowest = c.lowest](CApp& app) { STORY_CHECK(Current(app)->GetScrollRow() == lowest); }));
    for (int k = 0; k < 3; ++k) {
      steps.push_back(Wheel(-1));
      steps.push_back(Frames(1));
    }
    steps.push_back(Check([](CApp& app) { STORY_CHECK(Current(app)->GetScrollRow() == 0); }));
  }
  // Candidate 1 ("NONE"): no event, an empty panel; the row scrolled down stays when the candidate changes.
  steps.push_back(Wheel(1));
  steps.push_back(Frames(1));
  steps.push_back(Check([](CApp& app) {
    Map* map = Current(app);
    STORY_CHECK(map->GetCandidateEvent().empty() && map->GetInfoPanel().GetStart() == -1);
    STORY_CHECK(!map->GetInfoPanel().HasLabel() && !map->GetInfoPanel().HasPicture());
    STORY_CHECK(map->GetScrollRow() == -1);
  }));
  steps.push_back(PointAt(0));
  steps.push_back(Frames(3));
  steps.push_back([](CApp& app) { return Current(app)->GetCurrentCandidate() == 0 && !Current(app)->IsPreviewFading(); });
  steps.push_back(Check([](CApp& app) { STORY_CHECK(Current(app)->GetScrollRow() == -1); }));
  // Candidate 8: no standing picture, its group's two events seen.
  steps.push_back(PointAt(8));
  steps.push_back(Frames(3));
  steps.push_back([](CApp& app) { return Current(app)->GetCurrentCandidate() == 8 && !Current(app)->IsPreviewFading(); });
  steps.push_back(Check([](CApp& app) {
    Map* map = Current(app);
    STORY_CHECK(!map->HasStandingPicture() && map->GetSeenCount() == 2 && map->GetPreviewEvents().size() == 2);
    STORY_CHECK(map->GetEventList().CountSeen(-1) == 3);  // group 8's two and the one read whole
  }));
  // The absent candidate takes no click; the "NONE" one is picked.
  steps.push_back(Click(2));
  steps.push_back(Frames(2));
  steps.push_back(Check([](CApp& app) { STORY_CHECK(Current(app)->GetState() == Map::kWaiting && g_stepRuns == 0); }));
  steps.push_back(Click(1));
  steps.push_back([](CApp&) { return g_stepRuns > 0; });
  steps.push_back(Check([](CApp& app) {
    STORY_CHECK(g_stepRuns == 1 && g_choiceAtRun == 1);
    STORY_CHECK(app.m_GameData.m_IntB[IB_HISTORY_COUNT] == 1);
    STORY_CHECK(app.m_pHistory[0].m_String[102] == "NONE");
    Map* map = Current(app);
    STORY_CHECK(map == nullptr || map->GetState() == Map::kPicked);
  }));
  EXPECT_EXIT(Run(std::move(steps)), ::testing::ExitedWithCode(0), "");
}

// The preview fade driven directly (the pointer away from the buttons): a change fades the shown candidate out
// and the next in; a hover during a fade-in turns back from the present value; several candidates in a row
// leave only the last. Candidate 8 shows its plate and its group's thumbnails at one place.
TEST_F(ActionMap, PreviewFadeTurnsAndKeepsTheLast) {
  Prepare();
  auto hover = [](int i) { return Check([i](CApp& app) { Current(app)->HoverCandidate(i); }); };
  std::vector<Step> steps = {
      StartMap(kStrings),
      Point(1000, 690),
      Frames(1),
      hover(3),
      FadeEnded(),
      Check([](CApp& app) {
        Map* map = Current(app);
        map->HoverCandidate(4);
        STORY_CHECK(map->GetPreviewPhase() == Map::kPhaseOut && map->GetNextCandidate() == 4);
        STORY_CHECK(map->GetCurrentCandidate() == 3 && map->GetPreviewValue() == 0);
      }),
      Frames(5),
      hover(5),
      hover(0),
      FadeEnded(),
      Check([](CApp& app) {
        Map* map = Current(app);
        STORY_CHECK(map->GetCurrentCandidate() == 0 && map->GetNextCandidate() == -1);
      }),
      hover(3),
      [](CApp& app) { return Current(app)->GetPreviewPhase() == Map::kPhaseIn; },
      Frames(4),
      Check([](CApp& app) {
        Map* map = Current(app);
        const int before = map->GetPreviewValue();
        STORY_CHECK(before > 0 && before < Map::kPreviewOut);
        map->HoverCandidate(5);
        STORY_CHECK(map->GetPreviewPhase() == Map::kPhaseOut && map->GetPreviewValue() == before);
        STORY_CHECK(map->GetCurrentCandidate() == 3);
      }),
      FadeEnded(),
      Check([](CApp& app) { STORY_CHECK(Current(app)->GetCurrentCandidate() == 5); }),
      // Candidate 8: its plate and its group's pictures, all at one place; no standing picture.
      hover(8),
      FadeEnded(),
      Check([](CApp& app) {
        Map* map = Current(app);
        STORY_CHECK(map->GetCurrentCandidate() == 8 && !map->HasStandingPicture());
        const Frame f = Render(app, map);
        STORY_CHECK(f.At(320, 365) == 0xb0b040 && f.At(490, 460) == 0xb0b040);  // a thumbnail at (315, 358)
        STORY_CHECK(f.At(487, 330) != 0x405878 && f.At(676, 330) != 0x405878);  // no tiles (their rims)
        STORY_CHECK(f.At(900, 575) == 0xe0a040 && f.At(1000, 400) == 0x28406a);  // plate, no figure
      }),
  };
  EXPECT_EXIT(Run(std::move(steps)), ::testing::ExitedWithCode(0), "");
}

// The info panel's idle scan turns at both ends; kinds outside 0-9 empty picture and label and keep the range.
TEST(EventInfoPanel, ScanTurnsAndUnknownKindKeepsTheRange) {
  CEventInfoPanel panel;
  panel.Load();
  std::vector<int> turns;
  int direction = panel.GetScanDirection();
  for (int frame = 0; frame < 130 + 50 * 130 && turns.size() < 3; ++frame) {
    panel.Update();
    if (panel.GetScanDirection() != direction) {
      direction = panel.GetScanDirection();
      turns.push_back(panel.GetScanPosition());
    }
  }
  EXPECT_EQ(turns, (std::vector<int>{42, 0, 42}));
  panel.SetKind(3);
  panel.SetKind(12);
  EXPECT_EQ(panel.GetStart(), 1);
  EXPECT_EQ(panel.GetEnd(), 18);
  EXPECT_TRUE(panel.GetLabelName().empty());
  panel.SetKind(0);
  EXPECT_EQ(panel.GetStart(), -1);
  EXPECT_EQ(panel.GetEnd(), -1);
}

// The route guide: with the pack and a cleared game the back button waits for history and the mark follows the
// target table; a pick of another candidate drops the target and one of the marked keeps it; without the guide
// nothing changes. A skip-ahead run ends when the map loads.
TEST_F(ActionMap, RouteGuideAndSkipAheadEnd) {
  Prepare([](GameLibrary::CConfigData& r) {
    r.SetGlobal(GI_CLEARED, 1);
    r.SetGlobal(GI_CONTENT_PACKS, 4);
  });
  struct Case {
    bool available;
    int history;
    int pick;
    int after;
  };
  const Case cases[] = {{true, 0, 0, -1}, {true, 2, 3, 2}, {false, 0, 0, 2}};
  std::vector<Step> steps;
  for (const Case& c : cases) {
    steps.push_back(StartMap(kStrings, [c](CApp& app) {
      app.m_pTargetSelect->blocks = {TargetSelectBlock{2, {TargetSelectRow{7, 3171, 0, 0, 3}}}};
      auto& b = app.m_GameData.m_IntB;
      b[IB_ROUTE_GUIDE_TARGET] = 2;
      b[IB_STEP] = 3171;
      b[IB_SUB] = 0;
      b[IB_SUB2] = 0;
      b[IB_HISTORY_COUNT] = c.history;
      app.m_Config.SetGlobal(GI_CONTENT_PACKS, c.available ? 4 : 0);
      app.m_pTalkManager->TurnOffMsgWinButton(Button::kButtonNextSelection);
      b[IB_SKIP_AHEAD] = 1;
    }));
    steps.push_back(Check([c](CApp& app) {
      Map* map = Current(app);
      STORY_CHECK(app.m_GameData.m_IntB[IB_SKIP_AHEAD] == 0);
      STORY_CHECK(app.m_pTalkManager->IsMsgWinButtonDisabled(Button::kButtonNextSelection));
      STORY_CHECK(app.m_pTalkManager->GetMessageManager()->GetMsgTask().GetMessage().text.empty());
      STORY_CHECK(map->HasRouteGuide() == c.available);
      STORY_CHECK(map->GetRouteGuideMark() == (c.available ? 3 : -1));
      if (c.available) {
        STORY_CHECK(map->GetRouteButton(0).IsDisable() == (c.history == 0));
        STORY_CHECK(map->GetRouteButton(1).IsDisable());
      }
    }));
    steps.push_back(Click(c.pick));
    steps.push_back([](CApp&) { return g_stepRuns > 0; });
    steps.push_back(Check([after = c.after](CApp& app) {
      STORY_CHECK(app.m_GameData.m_IntB[IB_ROUTE_GUIDE_TARGET] == after);
    }));
  }
  EXPECT_EXIT(Run(std::move(steps)), ::testing::ExitedWithCode(0), "");
}


// The map drawn with candidate 0 previewed: at 1280 x 720; at 1280 x 960 (the 4:3 layout) with the lower band;
// and with the candidate button sheet missing, which leaves the rest drawn and logs the file once.
TEST_F(ActionMap, DrawnWithPreviewLowerBandAndMissingSheet) {
  struct Case {
    int type;
    bool missingSheet;
  };
  for (const Case c : {Case{0, false}, Case{10, false}, Case{12, false}, Case{0, true}}) {
    SCOPED_TRACE(c.type);
    Prepare([c](GameLibrary::CConfigData& r) {
      r.SetSetting(Setting::kWindowType, c.type);
      r.SetSetting(Setting::kAltMessageLayout, c.type == 10 ? 1 : 0);
    });
    if (c.missingSheet) fs::remove(root_ / "start" / "obj" / "m000_003.bmp");
    EXPECT_EXIT(Run({StartMap(kStrings), PointAt(0), Frames(2), FadeEnded(),
                     Check([c](CApp& app) {
                       const Frame f = Render(app, Current(app));
                       if (c.type == 12) {
                         // At 800 x 600 the places' pictures are scaled with their places: candidate 0 (120
                         // wide at 497) ends at 617 x 0.625 (drawn unscaled, it reached 1.6 times as far and
                         // each place covered the name of the one before).
                         STORY_CHECK(f.width == 800 && f.height == 600);
                         STORY_CHECK(f.At(497 * 5 / 8 + 3, 30 * 5 / 8) == 0x9467da);
                         STORY_CHECK(f.At(617 * 5 / 8 - 3, 30 * 5 / 8) == 0x9467da);
                         STORY_CHECK(f.At(617 * 5 / 8 + 3, 30 * 5 / 8) != 0x9467da);
                         return;
                       }
                       STORY_CHECK(f.width == 1280 && f.height == (c.type == 10 ? 960 : 720));
                       constexpr std::uint32_t kBackground = 0x28406a;
                       STORY_CHECK(f.At(60, 30) == kBackground);
                       STORY_CHECK(f.At(30, 470) == 0x8a6a3c);  // candidate 8's own sheet
                       if (c.missingSheet) {
                         // No candidate 0, so no preview either: the background where they would be.
                         STORY_CHECK(f.At(520, 20) == kBackground && f.At(900, 575) == kBackground);
                         return;
                       }
                       STORY_CHECK(f.At(520, 20) == 0x9467da);   // candidate 0 under the pointer
                       const std::uint32_t standing = f.At(870, 400);
                       STORY_CHECK((standing >> 16) > (standing & 0xFF) + 0x20);
                       STORY_CHECK(f.At(900, 575) == 0xe0a040);  // its name plate
                       STORY_CHECK(f.At(320, 320) == 0xb04040);  // the seen first event's thumbnail
                       STORY_CHECK(f.At(487, 330) == 0x405878);  // an unseen event's tile (its rim)
                       STORY_CHECK(f.At(600, 515) != 0x405878);  // the grid's clip below its second row
                       STORY_CHECK(f.At(200, 580) == 0xc08030 && f.At(40, 556) == 0x30385c);  // the panel
                       if (c.type == 10) STORY_CHECK(f.At(600, 800) == 0x0c1222);  // the lower band
                     })}),
                ::testing::ExitedWithCode(0), "");
    const std::string log = Log();
    const std::string line = "CGameSelectionScene_Action: obj\\m000_003.bmp";
    const std::size_t first = log.find(line);
    EXPECT_EQ(first != std::string::npos, c.missingSheet);
    if (first != std::string::npos) { EXPECT_EQ(log.find(line, first + 1), std::string::npos); }
  }
}

// At 800 x 600 the event grid's window, (290, 293)-(850, 510), ends on the pixels a picture ending on those lines
// covers: tiles larger than their pitch (190 x 120, one solid colour) cover the second row's third tile, at (674,
// 410), down to row 318 (510 x 0.625 = 318.75: row 318's centre lies inside) and across to column 530 (850 x
// 0.625 = 531.25), and no further.
TEST_F(ActionMap, TheGridsWindowEndsWhereItsTilesWouldAtEightHundred) {
  Prepare([](GameLibrary::CConfigData& r) { r.SetSetting(Setting::kWindowType, 12); });
  for (const char* file : {"m001_000.bmp", "m001_000.alp"}) fs::remove(root_ / "start" / "obj" / file);
  constexpr std::uint32_t kTile = 0x12ab34;
  story_test_files::WriteBmp(root_ / "start" / "obj" / "m001_000.bmp", 3 * 190, 120, kTile);
  EXPECT_EXIT(Run({StartMap(kStrings), PointAt(0), Frames(2), FadeEnded(),
                   Check([](CApp& app) {
                     const Frame f = Render(app, Current(app));
                     STORY_CHECK(f.width == 800 && f.height == 600);
                     // Down the third column (x 470 = 752 x 0.625) and along the second row (y 300 = 480 x 0.625).
                     int lastRow = -1, firstColumn = 800, lastColumn = -1;
                     for (int y = 0; y < 600; ++y)
                       if (f.At(470, y) == kTile) lastRow = y;
                     for (int x = 0; x < 800; ++x)
                       if (f.At(x, 300) == kTile) firstColumn = std::min(firstColumn, x), lastColumn = x;
                     STORY_CHECK(lastRow == 318);
                     STORY_CHECK(lastColumn == 530);
                     STORY_CHECK(firstColumn == 185);  // the first column's tile, from 296 x 0.625
                   })}),
              ::testing::ExitedWithCode(0), "");
}

// At 800 x 600 (window type 12) with the route guide offered, each candidate button and each route button is
// drawn over its click rectangle at the screen's scale: the pixels that change when the button is moved off the
// screen fill the rectangle and go no further.
TEST_F(ActionMap, TheButtonsAreDrawnWhereTheyTakeTheirClicksAtEightHundred) {
  Prepare([](GameLibrary::CConfigData& r) {
    r.SetSetting(Setting::kWindowType, 12);
    r.SetGlobal(GI_CLEARED, 1);
    r.SetGlobal(GI_CONTENT_PACKS, 4);
  });
  using VaduZiriZOV4er::GameBase::CButton;
  static const auto drawnBox = [](CApp& app, CButton& button) {
    const POINT at = button.GetPos();
    const RECT click = button.GetIntersectRect();
    const Frame full = Render(app, Current(app));
    button.SetPos(-4000, -4000);
    const Frame without = Render(app, Current(app));
    button.SetPos(at.x, at.y);
    button.SetIntersectRect(click.left, click.top, click.right, click.bottom);
    STORY_CHECK(full.width == 800 && full.height == 600);
    // Around the rectangle, as far again as it is large.
    const LONG w = click.right - click.left, h = click.bottom - click.top;
    const RECT around{std::max<LONG>(0, click.left - w), std::max<LONG>(0, click.top - h),
                      std::min<LONG>(800, click.right + w), std::min<LONG>(600, click.bottom + h)};
    return orvane_test::menus::DifferingBox(full.pixels, without.pixels, 800, around, 16);
  };
  static const auto near = [](const RECT& a, const RECT& b) {
    return std::abs(a.left - b.left) <= 1 && std::abs(a.top - b.top) <= 1 && std::abs(a.right - b.right) <= 1 &&
           std::abs(a.bottom - b.bottom) <= 1;
  };
  EXPECT_EXIT(Run({StartMap(kStrings,
                            [](CApp& app) {
                              app.m_GameData.m_IntB[IB_HISTORY_COUNT] = 2;
                              app.m_Config.SetGlobal(GI_CONTENT_PACKS, 4);
                            }), Frames(2),
                   Check([](CApp& app) {
                     Map* map = Current(app);
                     STORY_CHECK(map->HasRouteGuide());
                     // The first candidate (partly under the second, which is drawn after it) and the last.
                     for (int i : {0, Map::kCandidates - 1}) {
                       CButton& button = map->GetCandidateButton(i);
                       STORY_CHECK(near(drawnBox(app, button), button.GetIntersectRect()));
                     }
                     for (int k : {0, 1}) {
                       CButton& button = map->GetRouteButton(k);
                       STORY_CHECK(near(drawnBox(app, button), button.GetIntersectRect()));
                     }
                   })}),
              ::testing::ExitedWithCode(0), "");
}

#endif  // ORVANE_GAME_PROGRAM

}  // namespace
