// The sample game played whole in the real program, as a first-time player would: a fresh user data folder,
// the start-up chooser answered (800 x 600, window type 12), the logo clicked through, the title's new game; the
// story skipped between its decision points, answered with the kept answer list of the shortest ending the
// story walker reaches; midway the message window's save button saves into slot 1, some files later its load
// button loads it back, and the story goes on from the saved position; the ending plays, the game is marked
// cleared and the title returns with its bonus message. The event pictures and the replays then show what
// "cfg.sav" and "read.sav" hold (the ending's pictures and replays among them), and a new game opens the route
// guide, whose whole-game figures are the counts of those records.
#include "program_harness.h"

#include "choice_pick.h"
#include "game/scene/cg_view_scene.h"
#include "game/scene/data_scene.h"
#include "game/scene/play_view_entry.h"
#include "game/scene/play_view_scene.h"
#include "game/scene/start_up_scene.h"
#include "game/scene/title_scene.h"
#include "game/story/action_scene.h"
#include "game/story/story_slots.h"
#include "platform/module_file.h"
#include "platform/scripted_marks.h"
#include "talk/record/script_read_checker.h"
#include "tools/storywalk/story_walk.h"

#include <SDL.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {

#ifdef ORVANE_GAME_PROGRAM

using namespace Story;
using VaduZiriZOV4er::Tools::WalkEvent;
using VaduZiriZOV4er::Tools::WalkResult;
namespace Setting = VaduZiriZOV4er::GameLibrary::Setting;

constexpr std::int32_t kGameEnd = 33000;  // the walk's end
// The answers given before the save, and the STEP lines played after it before the load.
constexpr std::size_t kSaveAfterAnswers = 4;
constexpr int kStepsBeforeLoad = 2;

// What a cleared game's records hold, counted as a player would count the galleries: the gallery table's
// pictures seen ("cfg.sav") and the replay catalogue's entries unlocked (one of their files read to its end in
// "read.sav"), with the totals.
struct WholeGameCounts {
  int picturesSeen = 0;
  int pictures = 0;
  int replaysUnlocked = 0;
  int replays = 0;
};
// Read from the records of the user data folder in force; the tables from the current folder's "cfg".
WholeGameCounts CountFromRecords() {
  WholeGameCounts counts;
  VaduZiriZOV4er::GameLibrary::CConfigData record;
  if (!record.Load(false)) return counts;
  for (const auto& entry : record.GetCgViewTable())
    for (const auto& image : entry.images) {
      ++counts.pictures;
      counts.picturesSeen += record.GetCgSeen(image.id) != 0;
    }
  VaduZiriZOV4er::GameLibrary::CScriptReadChecker read;
  if (!read.Load(VaduZiriZOV4er::GameLibrary::CConfigData::GetReadPath())) return counts;
  CPlayViewCatalogue catalogue;
  if (!catalogue.Read(CPlayViewCatalogue::kFile, record.GetGlobal(GI_CONTENT_PACKS))) return counts;
  for (int list = 0; list < CPlayViewCatalogue::kListCount; ++list)
    for (const PlayViewEntry& entry : catalogue.GetList(list)) {
      ++counts.replays;
      counts.replaysUnlocked += entry.IsUnlocked(read);
    }
  return counts;
}

// The kept list of the ending whose walk from a new game launches the fewest files.
struct Shortest {
  std::string name;
  std::vector<int> answers;
  WalkResult walk;
};
Shortest ShortestEnding() {
  std::ifstream in(ORVANE_STORY_ENDINGS);
  std::stringstream text;
  text << in.rdbuf();
  VaduZiriZOV4er::Tools::KeptEndings kept;
  std::string error;
  Shortest best;
  if (!VaduZiriZOV4er::Tools::ParseKeptEndings(text.str(), &kept, &error)) return best;
  std::size_t fewest = SIZE_MAX;
  for (const auto& [name, policy] : kept.lists) {
    WalkResult walk = VaduZiriZOV4er::Tools::Walk(StepTable::StoryTable(), 0, kGameEnd, policy);
    const auto* ending = VaduZiriZOV4er::Tools::EndingOf(walk);
    if (ending == nullptr || name != ending->name) continue;
    std::size_t launches = 0;
    for (const WalkEvent& e : walk.events) launches += e.kind <= WalkEvent::kPlaySub2;
    if (launches < fewest) {
      fewest = launches;
      best = Shortest{name, walk.answers, walk};
    }
  }
  return best;
}

class WholeGameProgram : public ProgramTest {
 protected:
  // The start folder is the sample game's (data folders linked, cfg copied with the test's "AppName" and
  // "DebugMode" 1), with the content pack "sys_3" that opens the route guide to a cleared game. No settings
  // record: the program starts as for the first time.
  void LayStartFolder() {
    const fs::path start = root_ / "start";
    LaySampleStartFolder(start, appName_);
    if (!fs::exists(start / "sys_3")) fs::create_directory(start / "sys_3");
  }
};

// The lines a log file gained since the last call; a line is taken once its end was written.
class LogTail {
 public:
  explicit LogTail(fs::path path) : path_(std::move(path)) {}
  std::vector<std::string> NewLines() {
    std::vector<std::string> lines;
    std::ifstream in(path_, std::ios::binary);
    if (!in) return lines;
    in.seekg(0, std::ios::end);
    const std::streamoff size = in.tellg();
    if (size < offset_) offset_ = 0;
    in.seekg(offset_);
    std::string chunk(static_cast<std::size_t>(size - offset_), '\0');
    in.read(chunk.data(), static_cast<std::streamsize>(chunk.size()));
    chunk.resize(static_cast<std::size_t>(in.gcount()));
    std::size_t from = 0;
    for (std::size_t end; (end = chunk.find('\n', from)) != std::string::npos; from = end + 1) {
      std::string line = chunk.substr(from, end - from);
      if (!line.empty() && line.back() == '\r') line.pop_back();
      lines.push_back(std::move(line));
    }
    offset_ += static_cast<std::streamoff>(from);
    return lines;
  }

 private:
  fs::path path_;
  std::streamoff offset_ = 0;
};

// The driver's stages, in order.
enum Stage { kChooser, kLogo, kTitle, kStory, kSaving, kAfterSave, kLoading, kCleared, kPictures, kReplays, kGuide };
// What the cleared game's title opens in turn: the event pictures, the replays, then a new game.
enum Visit { kVisitPictures, kVisitReplays, kVisitNewGame };

struct Driver {
  Stage stage = kChooser;
  Visit visit = kVisitPictures;
  int frame = 0, wait = 0, stepsAfterSave = 0, tab = 0, settled = 0;
  bool pressed = false, saved = false, sawBonus = false;
  std::size_t next = 0, nextAtSave = 0;
};

template <typename Button>
bool ClickButton(CApp& app, Driver& d, Button& button) {
  const POINT p = scene_steps::Centre(button.GetIntersectRect());
  scene_steps::Press(app, p.x, p.y);
  d.pressed = true;
  return true;
}

// A click on the message window's button id.
bool ClickWindowButton(CApp& app, Driver& d, int id) {
  const POINT p = scene_steps::WindowButtonCentre(app.m_pTalkManager, id);
  scene_steps::Press(app, p.x, p.y);
  d.pressed = true;
  return true;
}
// A click on the data screen's first slot.
bool ClickFirstSlot(CApp& app, Driver& d, int id) {
  auto* screen = dynamic_cast<CDataScene*>(app.m_pSceneControl->m_TaskControl.GetTaskById(id));
  return screen != nullptr && ClickButton(app, d, screen->GetSlotButton(0));
}
// A right click (cancel): pressed now, released in the driver's next frame.
void RightClick(CApp& app, Driver& d) {
  platform::testing::PushMouseButton(app.GetHwnd(), 3, true, 20, 20);
  d.wait = -1;
}

// A choice or the action map waits (the window's save and load buttons are off).
bool AtDecision(CApp& app) {
  if (choice_pick::Current(app) != nullptr) return true;
  CGameMainScene* main = choice_pick::Story(app);
  auto* control = main != nullptr ? main->GetSceneControl() : nullptr;
  return control != nullptr && control->m_HasCurrent && control->m_CurrentId == GAME_MAIN_SELECTION_ACTION;
}

// One frame of the story: at a decision point the next answer, else a click to go on.
void StoryFrame(CApp& app, Driver& d, const std::vector<int>& answers) {
  CGameMainScene* main = choice_pick::Story(app);
  if (main == nullptr) return;
  const int answer = d.next < answers.size() ? answers[d.next] : 0;
  if (CGameSelectionScene* choice = choice_pick::Current(app)) {
    if (choice->GetState() != CGameSelectionScene::kWaiting || main->IsSceneChanging()) return;
    ClickButton(app, d, choice->GetOptionButton(answer));
    ++d.next;
    return;
  }
  auto* control = main->GetSceneControl();
  if (control->m_HasCurrent && control->m_CurrentId == GAME_MAIN_SELECTION_ACTION) {
    auto* map = dynamic_cast<CGameSelectionScene_Action*>(control->m_TaskControl.GetTaskById(GAME_MAIN_SELECTION_ACTION));
    if (map == nullptr || map->GetState() != CGameSelectionScene_Action::kWaiting || main->IsSceneChanging()) return;
    const POINT p = scene_steps::Centre(map->GetCandidateButton(answer).GetIntersectRect());
    // The pointer rests on the candidate a moment before the click.
    if (d.frame % 30 != 0) {
      platform::testing::PushMouseMotion(app.GetHwnd(), p.x, p.y);
      return;
    }
    scene_steps::Press(app, p.x, p.y);
    d.pressed = true;
    ++d.next;
    return;
  }
  RECT client{};
  GetClientRect(app.GetHwnd(), &client);
  platform::testing::PushMouseButton(app.GetHwnd(), 1, d.frame % 2 == 0, client.right / 2, client.bottom / 4);
}

// The title of the cleared game: through its bonus message, then the visit's menu item.
void ClearedTitleFrame(CApp& app, Driver& d, CTitleScene& title) {
  const int state = title.GetState();
  if (state >= CTitleScene::kBonus && state <= CTitleScene::kBonusEnd) {
    // The bonus waits for the decide key (a click) at its second and third pictures.
    d.sawBonus = true;
    if (d.frame % 10 == 0) {
      scene_steps::Press(app, 20, 20);
      d.pressed = true;
    }
    return;
  }
  if (d.frame % 20 != 0) return;
  if (d.visit == kVisitNewGame) {
    if (state == CTitleScene::kNewGameMenu) ClickButton(app, d, title.GetSubButton(0));
    else if (state == CTitleScene::kMenu) ClickButton(app, d, title.GetMainButton(CTitleScene::kNewGame));
    else if (state == CTitleScene::kExtraMenu) RightClick(app, d);  // back from the galleries: out of their submenu
    return;
  }
  // The extra submenu's event pictures (sub button 2) or replays (3).
  if (state == CTitleScene::kExtraMenu) ClickButton(app, d, title.GetSubButton(d.visit == kVisitPictures ? 2 : 3));
  else if (state == CTitleScene::kMenu) ClickButton(app, d, title.GetMainButton(CTitleScene::kExtra));
}

// A gallery's tabs, each clicked in turn and looked at once its slide has ended: record(tab) writes the probe
// lines of the shown page. Then a right click leaves the gallery. True once every tab was recorded.
template <typename Gallery, typename Record>
bool ProbeTabs(CApp& app, Driver& d, Gallery& gallery, int tabs, int shownTab, Record record) {
  if (d.tab >= tabs) {
    if (d.wait == 0) RightClick(app, d);
    return true;
  }
  if (gallery.IsSliding() || shownTab != d.tab) {
    d.settled = 0;
    if (!gallery.IsSliding() && d.frame % 20 == 0) ClickButton(app, d, gallery.GetTab(d.tab));
    return false;
  }
  // A few frames at rest, so the page's figures have come in.
  if (++d.settled < 10) return false;
  record(d.tab);
  ++d.tab;
  d.settled = 0;
  return false;
}

// In the child: the whole run, driven at the end of every frame on the game thread. Exit 0 once the new game
// of the cleared game has opened the route guide; 60 + stage when the run takes too long. The galleries' probes
// go to probes: "cg <page> <slot> <seen> <count> <total>" and "replay <category> <slot> <unlocked>".
[[noreturn]] void PlayWholeGame(const fs::path& start, const fs::path& log, const fs::path& probes,
                                std::vector<int> answers) {
  setenv("ORVANE_FIXED_CLOCK", "1", 1);
  platform::scripted::SetCollecting(true, true);
  platform::testing::SetModuleFile((start / "orvane").string());
  platform::testing::SetDesktopSize(1920, 1080);
  CLogoScene::SetStartScenesSkipped(false);
  CApp::SetFirstScene(SCENE_TITLE);
  RunObserved([answers, start, log, probes](CApp& app, bool) {
    static Driver d;
    static LogTail tail(log);
    static std::ofstream probeFile(probes, std::ios::binary);
    if (++d.frame > 60000) {
      std::fprintf(stderr, "stuck at stage %d, answer %zu\n", d.stage, d.next);
      std::_Exit(60 + d.stage);
    }
    if (d.frame == 1) {
      fs::current_path(start);
      // The program's start decides the collections from its input settings: turned on again here.
      platform::scripted::SetCollecting(true, true);
      // Ctrl held from the start: the story's text skips between the decision points.
      platform::testing::PushKey(app.GetHwnd(), SDL_SCANCODE_LCTRL, true, false, KMOD_LCTRL);
    }
    struct EndFrame {
      ~EndFrame() { platform::scripted::EndButtonFrame(); }
    } endFrame;
    // The log's STEP lines count the files played after the save.
    if (d.stage == kAfterSave && d.frame % 10 == 0)
      for (const std::string& line : tail.NewLines())
        if (line.rfind("<<STEP:", 0) == 0) ++d.stepsAfterSave;
    if (d.pressed) {
      scene_steps::Release(app);
      d.pressed = false;
      return;
    }
    if (d.wait == -1) {
      platform::testing::PushMouseButton(app.GetHwnd(), 3, false, 20, 20);
      d.wait = -2;
      return;
    }
    auto& scenes = *app.m_pSceneControl;
    const int current = scenes.m_CurrentId;
    const bool changing = app.IsSceneChanging();
    switch (d.stage) {
      case kChooser: {
        if (current == SCENE_LOGO) {
          d.stage = kLogo;
          return;
        }
        auto* chooser = dynamic_cast<CStartUpScene*>(scenes.m_TaskControl.GetTaskById(SCENE_START_UP));
        if (chooser == nullptr || changing) return;
        if (chooser->GetState() == CStartUpScene::kChoosing) {
          if (chooser->GetSelection() != 5) ClickButton(app, d, chooser->GetSizeButton(5));
          else ClickButton(app, d, chooser->GetOkButton());
        } else if (chooser->GetState() == CStartUpScene::kApplied && chooser->GetConfirmation() != nullptr &&
                   chooser->GetConfirmation()->m_State == CConfirmationWindow::kOpen) {
          ClickButton(app, d, chooser->GetConfirmation()->GetButton(CConfirmationWindow::kYes));
        }
        return;
      }
      case kLogo:
        if (current == SCENE_TITLE) {
          d.stage = kTitle;
          // As a player would in the settings screen: no questions, and skipping goes on over unread text.
          app.m_Config.SetSetting(Setting::kConfirm, 0);
          app.m_Config.SetSetting(Setting::kSkipStopsAtUnread, 0);
          return;
        }
        // Clicks shorten the logo.
        if (current == SCENE_LOGO && d.frame % 10 == 0) {
          scene_steps::Press(app, 20, 20);
          d.pressed = true;
        }
        return;
      case kTitle: {
        auto* title = dynamic_cast<CTitleScene*>(scenes.m_TaskControl.GetTaskById(SCENE_TITLE));
        if (current != SCENE_TITLE || title == nullptr || changing) {
          if (choice_pick::Story(app) != nullptr) d.stage = kStory;
          return;
        }
        // A first game: the new game starts at once.
        if (title->GetState() == CTitleScene::kMenu && d.frame % 20 == 0)
          ClickButton(app, d, title->GetMainButton(CTitleScene::kNewGame));
        return;
      }
      case kStory:
      case kAfterSave:
        if (current == SCENE_TITLE && d.next > 0) {
          // The ending has played and the title is back.
          if (app.m_Config.GetGlobal(GI_CLEARED) != 1) std::_Exit(50);
          d.stage = kCleared;
          d.wait = 0;
          return;
        }
        if (choice_pick::Story(app) == nullptr || changing) return;
        if (d.stage == kStory && !d.saved && d.next == kSaveAfterAnswers && !AtDecision(app) &&
            ClickWindowButton(app, d, VaduZiriZOV4er::GameLibrary::CTalkManager::kButtonSave)) {
          d.stage = kSaving;
          d.saved = true;
          d.nextAtSave = d.next;
          return;
        }
        if (d.stage == kAfterSave && d.stepsAfterSave >= kStepsBeforeLoad && !AtDecision(app) && d.frame % 20 == 0 &&
            ClickWindowButton(app, d, VaduZiriZOV4er::GameLibrary::CTalkManager::kButtonLoad)) {
          d.stage = kLoading;
          d.wait = d.frame;
          return;
        }
        StoryFrame(app, d, answers);
        return;
      case kSaving:
        // The save screen: slot 1 saved at its click, then a right click (cancel) back to the story.
        if (current == SCENE_DATA_SAVE && !changing) {
          if (d.wait == 0 && d.frame % 20 == 0 && ClickFirstSlot(app, d, SCENE_DATA_SAVE)) d.wait = d.frame;
          else if (d.wait > 0 && d.frame - d.wait > 30) RightClick(app, d);
          else if (d.wait == -2 && d.frame % 60 == 0) d.wait = 1;  // still here: the right click again
          return;
        }
        if (d.wait != 0 && choice_pick::Story(app) != nullptr && !changing) {
          d.wait = 0;
          d.stage = kAfterSave;
          // The files played from here on are counted from the log's end.
          tail.NewLines();
          d.stepsAfterSave = 0;
        }
        return;
      case kLoading:
        if (current == SCENE_DATA_LOAD) {
          d.wait = 1;
          if (!changing && d.frame % 20 == 0) ClickFirstSlot(app, d, SCENE_DATA_LOAD);
          return;
        }
        // The click came while the window's buttons did not take it (a file's change, a hidden window): again.
        if (d.wait > 1 && d.frame - d.wait > 90 && !changing) {
          d.stage = kAfterSave;
          d.wait = 0;
          return;
        }
        // Loaded: the answers go on from where they were at the save.
        if (d.wait == 1 && choice_pick::Story(app) != nullptr && !changing) {
          d.next = d.nextAtSave;
          d.stage = kStory;
          d.wait = 0;
        }
        return;
      case kCleared: {
        if (changing) return;
        if (current == SCENE_ROOT_GUIDE_SELECTION) {
          if (!d.sawBonus) std::_Exit(51);
          d.stage = kGuide;
          d.wait = d.frame;
          return;
        }
        if (current == SCENE_CG_VIEW || current == SCENE_PLAY_VIEW) {
          d.stage = current == SCENE_CG_VIEW ? kPictures : kReplays;
          d.tab = 0;
          d.settled = 0;
          d.wait = 0;
          return;
        }
        auto* title = dynamic_cast<CTitleScene*>(scenes.m_TaskControl.GetTaskById(SCENE_TITLE));
        if (current == SCENE_TITLE && title != nullptr) ClearedTitleFrame(app, d, *title);
        return;
      }
      case kPictures:
      case kReplays: {
        if (current == SCENE_TITLE && !changing) {
          // Back at the title: on to the next visit.
          d.visit = d.stage == kPictures ? kVisitReplays : kVisitNewGame;
          d.stage = kCleared;
          d.wait = 0;
          return;
        }
        if (changing) return;
        if (d.wait == -2) {
          if (d.frame % 60 == 0) d.wait = 0;  // still here: the right click again
          return;
        }
        if (auto* pictures = dynamic_cast<CCgViewScene*>(scenes.m_TaskControl.GetTaskById(SCENE_CG_VIEW));
            d.stage == kPictures && current == SCENE_CG_VIEW && pictures != nullptr) {
          ProbeTabs(app, d, *pictures, CCgViewScene::kTabCount, pictures->GetPage(), [&](int page) {
            for (int slot = 0; slot < CCgViewScene::kSlotCount; ++slot)
              probeFile << "cg " << page << ' ' << slot << ' ' << pictures->IsSlotSeen(slot) << ' '
                        << pictures->GetSlotSeenCount(slot) << ' ' << pictures->GetSlotTotal(slot) << '\n';
          });
        } else if (auto* replays = dynamic_cast<CPlayViewScene*>(scenes.m_TaskControl.GetTaskById(SCENE_PLAY_VIEW));
                   d.stage == kReplays && current == SCENE_PLAY_VIEW && replays != nullptr) {
          ProbeTabs(app, d, *replays, CPlayViewScene::kCategoryCount, replays->GetCategory(), [&](int category) {
            for (int slot = 0; slot < CPlayViewScene::kSlotCount; ++slot)
              probeFile << "replay " << category << ' ' << slot << ' ' << replays->IsUnlocked(slot) << '\n';
          });
        }
        probeFile.flush();
        return;
      }
      case kGuide:
        if (d.frame - d.wait > 30) app.RequestExit();
        return;
      default:
        return;
    }
  });
}

// What the galleries showed, read back from the probe lines.
struct Shown {
  std::map<std::pair<int, int>, std::array<int, 3>> pictures;  // (page, slot): seen, seen count, total
  std::map<std::pair<int, int>, int> replays;                  // (category, slot): unlocked
};
Shown ReadProbes(const fs::path& file) {
  Shown shown;
  std::ifstream in(file);
  std::string kind;
  for (int a = 0, b = 0; in >> kind >> a >> b;) {
    if (kind == "cg") {
      std::array<int, 3> v{};
      in >> v[0] >> v[1] >> v[2];
      shown.pictures[{a, b}] = v;
    } else {
      in >> shown.replays[{a, b}];
    }
  }
  return shown;
}

// The figures the route guide logged for the whole game: cg seen, total, scene seen, total; all -1 when missing.
std::array<int, 4> GuideWholeFigures(const std::vector<std::string>& lines) {
  std::array<int, 4> f{-1, -1, -1, -1};
  for (const std::string& line : lines) {
    int percent = 0, scenePercent = 0;
    if (std::sscanf(line.c_str(), "CRootGuideSelectionScene: figures whole cg %d/%d %d%% scene %d/%d %d%%", &f[0],
                    &f[1], &percent, &f[2], &f[3], &scenePercent) == 6)
      return f;
  }
  return {-1, -1, -1, -1};
}

TEST_F(WholeGameProgram, FromTheFirstStartToAnEndingAndBackToTheTitleWithTheGuideOpened) {
  LayStartFolder();
  const Shortest ending = ShortestEnding();
  ASSERT_FALSE(ending.answers.empty());
  ASSERT_GT(ending.answers.size(), kSaveAfterAnswers);
  const fs::path probes = root_ / "probes.txt";
  EXPECT_EXIT(PlayWholeGame(root_ / "start", LogPath(), probes, ending.answers), ::testing::ExitedWithCode(0), "");

  const std::vector<std::string> lines = LogLines();
  // The save screen, two STEP lines or more, the load screen; after the load the story plays again the file that
  // was playing at the save, and goes on with the STEP lines that followed the save.
  const std::string played = "スクリプト再生 : ";
  std::vector<std::int32_t> steps;
  std::string lastFile, fileAtSave, fileAfterLoad;
  std::size_t savedAt = SIZE_MAX, loadAt = SIZE_MAX;
  for (const std::string& line : lines) {
    if (line.rfind("<<STEP:", 0) == 0) steps.push_back(std::atoi(line.c_str() + 7));
    if (line.rfind(played, 0) == 0) {
      lastFile = line.substr(played.size());
      if (loadAt != SIZE_MAX && fileAfterLoad.empty()) fileAfterLoad = lastFile;
    }
    if (line == "CSceneFactory::Create() scene 8" && savedAt == SIZE_MAX) {
      savedAt = steps.size();
      fileAtSave = lastFile;
    }
    if (line == "CSceneFactory::Create() scene 7" && loadAt == SIZE_MAX) loadAt = steps.size();
  }
  ASSERT_NE(savedAt, SIZE_MAX);
  ASSERT_NE(loadAt, SIZE_MAX);
  ASSERT_LT(loadAt, steps.size());
  ASSERT_GE(loadAt, savedAt + kStepsBeforeLoad);
  EXPECT_FALSE(fileAtSave.empty());
  EXPECT_EQ(fileAfterLoad, fileAtSave);
  EXPECT_EQ(steps[loadAt], steps[savedAt]);
  // The ending's own line (the kept lists name their routes as the story's ending lines do).
  EXPECT_NE(std::find(lines.begin(), lines.end(), "【" + ending.name + "ＥＮＤ】"), lines.end()) << ending.name;

  // The records: cleared, the ending's files read to their end.
  VaduZiriZOV4er::GameLibrary::CConfigData record;
  ASSERT_TRUE(record.Load(false));
  EXPECT_EQ(record.GetGlobal(GI_CLEARED), 1);
  VaduZiriZOV4er::GameLibrary::CScriptReadChecker read;
  ASSERT_TRUE(read.Load(VaduZiriZOV4er::GameLibrary::CConfigData::GetReadPath()));
  std::set<std::string> files;
  for (const WalkEvent& e : ending.walk.events)
    if (e.kind <= WalkEvent::kPlaySub2) files.insert(e.text);
  for (const std::string& file : files) EXPECT_TRUE(read.Find(file) != nullptr) << file;

  // The event pictures showed each page's first slots as "cfg.sav" has them.
  const Shown shown = ReadProbes(probes);
  std::map<int, std::vector<const VaduZiriZOV4er::GameLibrary::CgViewEntry*>> pages;
  for (const auto& entry : record.GetCgViewTable()) pages[entry.page].push_back(&entry);
  ASSERT_EQ(shown.pictures.size(), static_cast<std::size_t>(CCgViewScene::kTabCount * CCgViewScene::kSlotCount));
  int picturesShownSeen = 0;
  for (const auto& [at, v] : shown.pictures) {
    const auto& onPage = pages[at.first];
    int total = 0, seen = 0;
    if (static_cast<std::size_t>(at.second) < onPage.size())
      for (const auto& image : onPage[at.second]->images) {
        ++total;
        seen += record.GetCgSeen(image.id) != 0;
      }
    EXPECT_EQ(v, (std::array<int, 3>{seen > 0, seen, total})) << "page " << at.first << " slot " << at.second;
    picturesShownSeen += v[1];
  }
  // The replays: each category's first page as "read.sav" has them; each unlocked one by a file of the ending.
  CPlayViewCatalogue catalogue;
  ASSERT_TRUE(catalogue.Read(CPlayViewCatalogue::kFile, record.GetGlobal(GI_CONTENT_PACKS)));
  ASSERT_EQ(shown.replays.size(), static_cast<std::size_t>(CPlayViewScene::kCategoryCount * CPlayViewScene::kSlotCount));
  int replaysShownUnlocked = 0;
  for (const auto& [at, unlocked] : shown.replays) {
    const PlayViewEntry* entry = catalogue.GetEntry(at.first, at.second);
    EXPECT_EQ(unlocked, entry != nullptr && entry->IsUnlocked(read)) << "category " << at.first << " slot " << at.second;
    if (unlocked == 0 || entry == nullptr) continue;
    ++replaysShownUnlocked;
    EXPECT_TRUE(std::any_of(std::begin(entry->unlockScripts), std::end(entry->unlockScripts),
                            [&](const std::string& f) { return files.count(f) != 0; }))
        << entry->caption;
  }
  EXPECT_GT(picturesShownSeen, 0);
  EXPECT_GT(replaysShownUnlocked, 0);

  // The route guide's whole-game figures are the records' counts.
  const WholeGameCounts counts = CountFromRecords();
  EXPECT_EQ(GuideWholeFigures(lines),
            (std::array<int, 4>{counts.picturesSeen, counts.pictures, counts.replaysUnlocked, counts.replays}));
  std::printf("ending %s: %zu answers, %d of %d pictures seen, %d of %d replays unlocked\n", ending.name.c_str(),
              ending.answers.size(), counts.picturesSeen, counts.pictures, counts.replaysUnlocked, counts.replays);
  if (HasFailure())
    for (const std::string& line : lines) std::printf("log: %s\n", line.c_str());
}

#endif  // ORVANE_GAME_PROGRAM

}  // namespace
