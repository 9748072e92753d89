// The window-size change during play, in the running program (each test in a child process, driven from the game
// thread at the end of frames): a change during a talk, a choice and the action map keeps the story, the talk state
// and the history; a change during a replay keeps the replay's talk; transfer files that cannot be written or read
// leave the records as they were; and the built program on the sample data changes its size while a day-1 message
// is shown.
#include "program_harness.h"
#include "support/log_text.h"
#include "story_steps.h"

#include "base/file/archive.h"
#include "game/app/change_window.h"
#include "game/story/action_scene.h"
#include "game/story/change_window_records.h"
#include "game/story/selection_scene.h"
#include "game/story/story_slots.h"
#include "game/story/talk_scene.h"
#include "gamebase/text/string_texture.h"
#include "platform/win32/path.h"
#include "talk/data/game_data.h"
#include "talk/manager/talk_manager.h"
#include "talk/message/message_manager.h"
#include "talk/message/msg_task.h"
#include "talk/message/msg_win_task.h"
#include "talk/script/cg_image_manager_interface.h"

#include <array>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <regex>
#include <fstream>
#include <sstream>
#include <vector>

namespace {

namespace GameLibrary = VaduZiriZOV4er::GameLibrary;
namespace Setting = GameLibrary::Setting;
using namespace Story;
using namespace story_steps;
using Bytes = std::vector<std::uint8_t>;

#ifdef ORVANE_GAME_PROGRAM

// The story's first file: a background and a character, then three messages that each wait for a click.
const char kFirstFile[] =
    "LoadBg file=\"bg\\\\room.bmp\"\nLoadSc place=0 x=0 y=190 file=\"st\\\\kaede_1.bmp\"\nUpdateCg trans=0 time=0\n"
    "ShowMsgWindow\nShowMsg text=\"zero\"\nShowMsg text=\"first\"\nShowMsg text=\"second\"\n";

fs::path g_start;

Bytes BytesOf(VaduZiriZOV4er::Base::File::ISerialize& object) {
  VaduZiriZOV4er::Base::File::CArchive archive(true);
  archive.Serialize(object);
  return archive.GetBuffer();
}

// A record as the change must keep it: everything but what a save writes into it (the time stamp, the valid mark),
// the comment the change empties and the talk state it stores.
Bytes KeptOf(const GameLibrary::CGameData& record) {
  GameLibrary::CGameData copy;
  copy.Copy(record);
  for (int i = 0; i < 6; ++i) copy.m_IntB[static_cast<std::size_t>(i)] = 0;
  copy.m_Valid = false;
  copy.m_Comment.clear();
  // The talk state the change stores into it is compared on the talk itself.
  copy.m_pTalkData->Clear();
  return BytesOf(copy);
}

// The talk state as the change must keep it, whole, part by part (the script position with its wait, skip and
// work values; the picture layers; the message with the backlog; the sounds; the choices), so that a difference
// names its part.
constexpr std::size_t kTalkParts = 5;
const char* const kTalkPartNames[kTalkParts] = {"script position", "picture layers", "message and backlog", "sounds",
                                                "choices"};
std::array<Bytes, kTalkParts> TalkParts(GameLibrary::CTalkManager* talk) {
  GameLibrary::TalkManagerData data = talk->GetData();
  GameLibrary::TalkManagerData position = data;
  position.CgData.Clear();
  position.MessageData.Clear();
  position.SoundData.Clear();
  position.SelectionData.Clear();
  return {BytesOf(position), BytesOf(data.CgData), BytesOf(data.MessageData), BytesOf(data.SoundData),
          BytesOf(data.SelectionData)};
}

// Names the layers that differ, with the first byte of their records that does (for the log of a failed check).
void ReportLayerDifference(const GameLibrary::TalkCgImageManagerData& a, const GameLibrary::TalkCgImageManagerData& b) {
  if (a.m_Layers.size() != b.m_Layers.size()) std::fprintf(stderr, "layers %zu -> %zu\n", a.m_Layers.size(), b.m_Layers.size());
  for (auto x = a.m_Layers.begin(), y = b.m_Layers.begin(); x != a.m_Layers.end() && y != b.m_Layers.end(); ++x, ++y) {
    GameLibrary::GraphicsData p = *x, q = *y;
    const Bytes bx = BytesOf(p), by = BytesOf(q);
    std::size_t at = 0;
    while (at < bx.size() && at < by.size() && bx[at] == by[at]) ++at;
    if (bx != by) std::fprintf(stderr, "layer %d (%s) differs from byte %zu\n", x->layer, x->file.c_str(), at);
  }
}

// Names the fields of a message record that differ (for the log of a failed check).
void ReportMessageDifference(const GameLibrary::TalkMessageManagerData& a, const GameLibrary::TalkMessageManagerData& b) {
  auto info = [](const char* what, const GameLibrary::MSG_INFO& x, const GameLibrary::MSG_INFO& y) {
    if (x.voiceChar != y.voiceChar) std::fprintf(stderr, "%s voiceChar %d -> %d\n", what, x.voiceChar, y.voiceChar);
    if (x.name != y.name) std::fprintf(stderr, "%s name\n", what);
    if (x.text != y.text) std::fprintf(stderr, "%s text\n", what);
    if (x.voice != y.voice) std::fprintf(stderr, "%s voice '%s' -> '%s'\n", what, x.voice.c_str(), y.voice.c_str());
    if (x.volume != y.volume) std::fprintf(stderr, "%s volume %d -> %d\n", what, x.volume, y.volume);
    if (x.pan != y.pan) std::fprintf(stderr, "%s pan %d -> %d\n", what, x.pan, y.pan);
  };
#define ORVANE_FIELD(f) \
  if (a.f != b.f) std::fprintf(stderr, "message " #f " %d -> %d\n", int(a.f), int(b.f));
  ORVANE_FIELD(m_WindowOpen) ORVANE_FIELD(m_TextShown) ORVANE_FIELD(m_InCharWait) ORVANE_FIELD(m_OutCharWait)
  ORVANE_FIELD(m_InMotionKind) ORVANE_FIELD(m_InMotionFrame) ORVANE_FIELD(m_OutMotionKind)
  ORVANE_FIELD(m_OutMotionFrame) ORVANE_FIELD(m_LogCapacity)
#undef ORVANE_FIELD
  info("current", a.m_Current, b.m_Current);
  if (a.m_Log.size() != b.m_Log.size()) std::fprintf(stderr, "backlog %zu -> %zu\n", a.m_Log.size(), b.m_Log.size());
  for (auto x = a.m_Log.begin(), y = b.m_Log.begin(); x != a.m_Log.end() && y != b.m_Log.end(); ++x, ++y)
    info("backlog entry", *x, *y);
}

bool NoTransferFiles() {
  for (int i = 0; i < CApp::kRecordCount; ++i) {
    std::string native;
    if (platform::ToNativePath(CChangeWindowRecords::FileOf(i), &native) && fs::exists(native)) return false;
  }
  return true;
}

bool ClientIs(CApp& app, int width, int height) {
  RECT client{};
  return GetClientRect(app.GetHwnd(), &client) && client.right == width && client.bottom == height;
}

CGameMainScene* StoryOnScreen(CApp& app) {
  const int id = app.m_pSceneControl->m_CurrentId;
  if (id == SCENE_GAME_MAIN) return app.m_pGameMainScene;
  if (id != SCENE_GAME_MAIN_PLAY_VIEW) return nullptr;
  return dynamic_cast<CGameMainScene*>(app.m_pSceneControl->m_TaskControl.GetTaskById(id));
}

// The talk of the story on screen (the replay's in a replay).
GameLibrary::CTalkManager* ShownTalk(CApp& app) {
  CGameMainScene* story = StoryOnScreen(app);
  return story != nullptr && story->IsPlayView() ? app.m_pReplayTalkManager : app.m_pTalkManager;
}

// Clicks the talk of the story on screen on until its message is text, typed whole, with nothing changing.
Step ClickTo(const char* text) {
  return [text, pressed = false](CApp& app) mutable {
    if (pressed) {
      Release(app);
      pressed = false;
      return false;
    }
    CGameMainScene* story = StoryOnScreen(app);
    if (story == nullptr || app.IsSceneChanging() || story->IsSceneChanging()) return false;
    const int inner = story->GetSceneControl()->m_CurrentId;
    if (inner != GAME_MAIN_TALK && inner != GAME_MAIN_TALK_PLAY_VIEW) return false;
    GameLibrary::CTalkMessageManager* messages = ShownTalk(app)->GetMessageManager();
    if (messages->GetWinTask().GetState() != GameLibrary::CTalkMsgWinTask::kShown) return false;
    if (messages->GetMsgTask().GetMessage().text == text) return messages->IsMessageVisible() && !messages->IsMessageMovingIn();
    RECT client{};
    GetClientRect(app.GetHwnd(), &client);
    Press(app, client.right / 2, client.bottom / 3);
    pressed = true;
    return false;
  };
}

// Starts the inner scene of the kind over the talk (a choice of options 0-2, or the map with five candidates) and
// waits until it takes input.
Step StartInner(int kind) {
  return [kind, started = false](CApp& app) mutable {
    CGameMainScene* story = app.m_pGameMainScene;
    if (!started) {
      if (kind == GAME_MAIN_TALK) return true;
      auto& b = app.m_GameData.m_IntB;
      b[IB_CHOICE] = 3;
      for (int i = 0; i < 3; ++i) b[IB_CHOICE_OPTION1 + i] = i;
      b[IB_CHOICE_DISABLE] = 0;
      app.m_GameData.m_IntA[IA_DAY] = 7;
      const char* strings[] = {"NONE", "", "scr\\ev_a.txt", "NONE", "", "", "NONE", "", "scr\\ev_b.txt"};
      for (int i = 0; i < 9; ++i) app.m_GameData.m_String[101 + i] = strings[i];
      story->StartInnerScene(kind, 0, 0);
      started = true;
      return false;
    }
    if (story->IsSceneChanging()) return false;
    if (kind == GAME_MAIN_SELECTION) {
      auto* choice = CurrentInner<CGameSelectionScene>(app, kind);
      return choice != nullptr && choice->GetState() == CGameSelectionScene::kWaiting;
    }
    auto* map = CurrentInner<CGameSelectionScene_Action>(app, kind);
    return map != nullptr && map->GetState() == CGameSelectionScene_Action::kWaiting;
  };
}

// Three history entries of their own, the history depth 3 and a comment on the current record.
void FillHistory(CApp& app) {
  for (int i = 0; i < 3; ++i) {
    app.m_pHistory[i].Copy(app.m_GameData);
    app.m_pHistory[i].m_IntA[100] = 11 * (i + 1);
    app.m_pHistory[i].m_String[5] = "entry " + std::to_string(i);
  }
  app.m_GameData.m_IntB[IB_HISTORY_COUNT] = 3;
  app.m_GameData.m_Comment = "a comment";
}

// What the change must keep, taken just before it is asked for.
struct Kept {
  int talkMade = 0;        // the app's count of talk managers made, at the keep
  int replayTalkMade = 0;
  std::array<Bytes, kTalkParts> talkParts;
  GameLibrary::TalkManagerData talkData;
  std::vector<Bytes> records;
  std::vector<int> choice;  // option count, ids and labels
  std::vector<int> candidates;
};
Kept g_kept;

std::vector<int> ChoiceOf(CApp& app) {
  auto* choice = CurrentInner<CGameSelectionScene>(app, GAME_MAIN_SELECTION);
  if (choice == nullptr) return {};
  std::vector<int> seen = {choice->GetOptionCount(), app.m_GameData.m_IntB[IB_CHOICE]};
  for (int i = 0; i < choice->GetOptionCount(); ++i) {
    seen.push_back(choice->GetOptionId(i));
    seen.push_back(choice->HasLabel(i) ? 1 : 0);
  }
  return seen;
}
std::vector<int> CandidatesOf(CApp& app) {
  auto* map = CurrentInner<CGameSelectionScene_Action>(app, GAME_MAIN_SELECTION_ACTION);
  std::vector<int> codes;
  for (int i = 0; map != nullptr && i < CGameSelectionScene_Action::kCandidates; ++i) codes.push_back(map->GetCandidateCode(i));
  return codes;
}

void Keep(CApp& app) {
  g_kept.talkMade = app.m_TalkManagersMade;
  g_kept.replayTalkMade = app.m_ReplayTalkManagersMade;
  g_kept.talkParts = TalkParts(ShownTalk(app));
  g_kept.talkData = ShownTalk(app)->GetData();
  g_kept.records.clear();
  for (int i = 0; i < CApp::kRecordCount; ++i) g_kept.records.push_back(KeptOf(app.GetRecord(i)));
  g_kept.choice = ChoiceOf(app);
  g_kept.candidates = CandidatesOf(app);
}

// The records, the talk state (new talk managers holding the old state) and the scene's own state as kept.
void CheckKept(CApp& app, bool replay) {
  SCENE_CHECK(app.m_pTalkManager != nullptr && app.m_TalkManagersMade > g_kept.talkMade);
  SCENE_CHECK(replay == (app.m_pReplayTalkManager != nullptr));
  if (replay) SCENE_CHECK(app.m_ReplayTalkManagersMade > g_kept.replayTalkMade);
  const std::array<Bytes, kTalkParts> parts = TalkParts(ShownTalk(app));
  for (std::size_t i = 0; i < parts.size(); ++i) {
    if (parts[i] != g_kept.talkParts[i]) std::fprintf(stderr, "the talk's %s changed\n", kTalkPartNames[i]);
  }
  if (parts[1] != g_kept.talkParts[1]) ReportLayerDifference(g_kept.talkData.CgData, ShownTalk(app)->GetData().CgData);
  if (parts[2] != g_kept.talkParts[2]) ReportMessageDifference(g_kept.talkData.MessageData, ShownTalk(app)->GetData().MessageData);
  SCENE_CHECK(parts == g_kept.talkParts);
  for (int i = 0; i < CApp::kRecordCount; ++i) {
    if (KeptOf(app.GetRecord(i)) != g_kept.records[static_cast<std::size_t>(i)]) std::fprintf(stderr, "record %d changed\n", i);
    SCENE_CHECK(KeptOf(app.GetRecord(i)) == g_kept.records[static_cast<std::size_t>(i)]);
  }
  SCENE_CHECK(NoTransferFiles());
}

// Told first of the listeners: records where the window and the story stood at each notification.
struct Listener : IChangeWindow {
  CApp* app = nullptr;
  int depthBefore = -1;
  int jumpsAtAfter = -1, jumpsAtFinished = -1;
  void BeforeChangeWindow() override { depthBefore = app->GetFullScreenDepth(); }
  void AfterChangeWindow() override;
  void ChangeWindowFinished() override;
};
Listener g_listener;
int g_restarts = 0;  // inner scenes restarted without a transition since the request
void Listener::AfterChangeWindow() { jumpsAtAfter = g_restarts; }
void Listener::ChangeWindowFinished() { jumpsAtFinished = g_restarts; }

[[noreturn]] void RunChange(std::vector<Step> steps) {
  CApp::SetFirstScene(SCENE_GAME_MAIN);
  RunSteps(g_start, std::move(steps), [](CApp& app) {
    g_listener.app = &app;
    CChangeWindowManager::GetInstance()->Add(&g_listener);
    CGameMainScene::SetObserver([](CGameMainScene&, const CGameMainScene::Event& e) {
      if (e.kind == CGameMainScene::Event::kInnerJump && e.transKind == 0 && e.transFrames == 0) ++g_restarts;
    });
  });
}

// Once the talk's state stands still over a few frames (no picture fading in), keeps it and asks for the type.
Step Request(int type, std::function<void(CApp&)> before = nullptr) {
  return [type, before, last = std::array<Bytes, kTalkParts>{}, same = 0](CApp& app) mutable {
    std::array<Bytes, kTalkParts> now = TalkParts(ShownTalk(app));
    same = now == last ? same + 1 : 0;
    last = std::move(now);
    if (same < 3) return false;
    Keep(app);
    if (before) before(app);
    g_restarts = 0;
    app.m_RequestedWindowType = type;
    return true;
  };
}

class WindowChange : public ProgramTest {
 protected:
  void Prepare(std::function<void(GameLibrary::CConfigData&)> change = nullptr) {
    // Each run with a user data folder (log, saves) of its own.
    std::error_code ec;
    fs::remove_all(root_ / "data", ec);
    StoreRecord([change](GameLibrary::CConfigData& r) {
      r.SetSetting(Setting::kWindowType, 0);
      if (change) change(r);
    });
    PrepareStoryFolder(root_ / "start", appName_);
    story_test_files::WriteScenario(root_ / "start", "SCENE01_00", kFirstFile);
    g_start = root_ / "start";
  }
  std::string Log() const {
    return orvane_test::ReadLogText(LogPath());
  }
  int LogCount(const std::string& text) const {
    const std::string log = Log();
    int n = 0;
    for (std::size_t at = log.find(text); at != std::string::npos; at = log.find(text, at + 1)) ++n;
    return n;
  }
};

// During a talk (in full screen 32), a choice and the action map at 1280 x 720, a request for type 12 gives an
// 800 x 600 window at the next frame with new talk managers holding the same state, the same scene again, the
// records and the history as they were and no transfer file left; the change runs in a window and full screen
// comes back at its end; a listener told first hears of the story's restart only when the change has finished.
// The talk then shows its message and goes on at the next click.
TEST_F(WindowChange, TheTalkChoiceAndMapKeepTheStoryAcrossAChange) {
  for (const int kind : {GAME_MAIN_TALK, GAME_MAIN_SELECTION, GAME_MAIN_SELECTION_ACTION}) {
    SCOPED_TRACE(kind);
    const int screenMode = kind == GAME_MAIN_TALK ? 32 : 0;
    Prepare([screenMode](GameLibrary::CConfigData& r) { r.SetSetting(Setting::kScreenMode, screenMode); });
    std::vector<Step> steps = {
        ClickTo("first"),
        StartInner(kind),
        Check([kind](CApp& app) {
          FillHistory(app);
          // A restore mark from a foreign record is written nowhere.
          if (kind == GAME_MAIN_SELECTION) app.m_GameData.m_IntB[IB_RESTORE_MARK] = 20000;
        }),
        Request(12),
        Check([kind, screenMode](CApp& app) {
          SCENE_CHECK(ClientIs(app, 800, 600));
          SCENE_CHECK(g_listener.depthBefore == 0 && app.GetFullScreenDepth() == screenMode);
          SCENE_CHECK(g_listener.jumpsAtAfter == 0 && g_listener.jumpsAtFinished == 1);
          SCENE_CHECK(app.m_pGameMainScene->GetSceneControl()->m_CurrentId == kind);
          CheckKept(app, false);
          SCENE_CHECK(ChoiceOf(app) == g_kept.choice && CandidatesOf(app) == g_kept.candidates);
          if (kind == GAME_MAIN_SELECTION) SCENE_CHECK(g_kept.choice.size() == 8 && g_kept.choice[0] == 3);
          if (kind == GAME_MAIN_SELECTION_ACTION) {
            auto* map = CurrentInner<CGameSelectionScene_Action>(app, kind);
            SCENE_CHECK(map->GetCurrentCandidate() == -1 && !map->IsPreviewFading() &&
                        map->GetPreviewPhase() == CGameSelectionScene_Action::kPhaseIdle);
          }
        }),
        // The picture layers are made again on the new talk.
        [](CApp& app) {
          for (const GameLibrary::GraphicsData& layer : app.m_pTalkManager->GetData().CgData.m_Layers)
            if (layer.valid && app.m_pTalkManager->GetCgImageManager()->GetLayer(layer.layer) == nullptr) return false;
          return true;
        },
    };
    if (kind == GAME_MAIN_TALK) {
      steps.push_back(Frames(30));
      // The message is drawn: the picture changes when its text is hidden.
      steps.push_back(Check([](CApp& app) {
        VaduZiriZOV4er::GameBase::CStringTexture& text = app.m_pTalkManager->GetMessageManager()->GetMsgTask().GetText();
        SCENE_CHECK(text.IsVisible());
        const Frame shown = Render(app, app.m_pGameMainScene);
        text.Hide();
        const Frame hidden = Render(app, app.m_pGameMainScene);
        text.Show();
        SCENE_CHECK(shown.width == 800 && shown.pixels != hidden.pixels);
      }));
      steps.push_back(ClickTo("second"));
    }
    EXPECT_EXIT(RunChange(std::move(steps)), ::testing::ExitedWithCode(0), "");
    if (kind == GAME_MAIN_SELECTION) { EXPECT_EQ(LogCount("RestoreTalkState()"), 1); }
  }
}

// A replay (called over the game's story or jumped to in its place) keeps the replay talk's state across a change
// and goes on at the next click; both talk managers exist afterwards; the game's story waiting beneath is left
// alone, and without it the current record is neither written nor read.
TEST_F(WindowChange, AReplayKeepsItsTalkAndLeavesTheGameAlone) {
  for (const bool called : {true, false}) {
    SCOPED_TRACE(called);
    Prepare();
    EXPECT_EXIT(RunChange({ClickTo("first"),
                     [called](CApp& app) {
                       app.m_Config.SetGlobal(GI_START_STEP, 0);
                       *app.m_GameData.m_pTalkData = app.m_pTalkManager->GetData();
                       SCENE_CHECK(app.SavePlayViewState());
                       app.CreatePlayViewTalkManager();
                       app.m_ReplayTalkWanted = true;
                       if (called) app.CallScene(SCENE_GAME_MAIN_PLAY_VIEW, 0);
                       else app.JumpScene(SCENE_GAME_MAIN_PLAY_VIEW, 0, 0);
                       return true;
                     },
                     ClickTo("first"), Request(12),
                     Check([called](CApp& app) {
                       SCENE_CHECK(ClientIs(app, 800, 600));
                       CheckKept(app, true);
                       SCENE_CHECK(StoryOnScreen(app)->GetSceneControl()->m_CurrentId == GAME_MAIN_TALK_PLAY_VIEW);
                       SCENE_CHECK((app.m_pGameMainScene != nullptr) == called);
                     }),
                     ClickTo("second")}),
                ::testing::ExitedWithCode(0), "");
  }
}

// Told after the scenes: damages two transfer files between their write and their read.
struct Damager : IChangeWindow {
  void BeforeChangeWindow() override {
    for (int index : {0, 4}) {
      std::string native;
      if (platform::ToNativePath(CChangeWindowRecords::FileOf(index), &native))
        std::ofstream(native, std::ios::binary | std::ios::trunc) << "not a record";
    }
  }
  void AfterChangeWindow() override {}
};
Damager g_damager;
std::string g_saveFolder;  // native

// With the save folder unwritable (a file stands in its place), or two transfer files damaged between the write
// and the read, the change completes with the records and the talk as they were, one log line per failed file.
TEST_F(WindowChange, FailedTransferFilesLeaveTheRecords) {
  for (const bool unwritable : {true, false}) {
    SCOPED_TRACE(unwritable);
    Prepare();
    EXPECT_EXIT(RunChange({ClickTo("first"), Check(FillHistory),
                     Request(12,
                             [unwritable](CApp& app) {
                               CChangeWindowManager::GetInstance()->Add(&g_damager);
                               SCENE_CHECK(platform::ToNativePath(CApp::SaveFolder(), &g_saveFolder));
                               std::error_code ec;
                               fs::remove_all(g_saveFolder, ec);
                               if (unwritable) std::ofstream(g_saveFolder) << "in the way";
                               (void)app;
                             }),
                     Check([](CApp& app) {
                       SCENE_CHECK(ClientIs(app, 800, 600));
                       std::error_code ec;
                       fs::remove(g_saveFolder, ec);
                       CheckKept(app, false);
                     }),
                     ClickTo("second")}),
                ::testing::ExitedWithCode(0), "");
    EXPECT_EQ(LogCount("CChangeWindowRecords::Write()"), unwritable ? CApp::kRecordCount : 0);
    EXPECT_EQ(LogCount("CChangeWindowRecords::Read()"), unwritable ? 0 : 2);
    if (!unwritable) {
      // Each file in the decoder's line (what is wrong with it) and in the records' (what the change does).
      EXPECT_EQ(LogCount("save00.sav"), 2);
      EXPECT_EQ(LogCount("save00s03.sav"), 2);
      EXPECT_EQ(LogCount("CZip::Uncompress() "), 2);
    }
  }
}

// The mean difference of the channels between a picture and another one sampled down to its size, inside the
// rectangle of the first (0-255).
double MeanDifference(const orvane_test::SnapshotPicture& a, const orvane_test::SnapshotPicture& b, int left, int top,
                      int right, int bottom) {
  double sum = 0;
  int n = 0;
  for (int y = top; y < bottom; ++y)
    for (int x = left; x < right; ++x) {
      const std::uint32_t p = a.Rgb(x, y);
      const std::uint32_t q = b.Rgb(x * b.width / a.width, y * b.height / a.height);
      for (int shift : {0, 8, 16}) sum += std::abs(int((p >> shift) & 0xFF) - int((q >> shift) & 0xFF));
      n += 3;
    }
  return n == 0 ? 0 : sum / n;
}

// The built program on the sample data, headless, started at 800 x 600 on the story: while a day-1 message is
// shown the scripted input asks for window type 11, as the settings screen would; the first frame after it is
// 1024 x 768 and shows the same picture and message scaled, and the story goes on at the next click.
TEST_F(WindowChange, TheProgramOnTheSampleDataChangesSizeDuringADayOneMessage) {
  const fs::path gameDir = fs::path(ORVANE_GAME_PROGRAM).parent_path();
  std::ifstream sample(gameDir / "cfg" / "init.ini", std::ios::binary);
  const std::string settings((std::istreambuf_iterator<char>(sample)), std::istreambuf_iterator<char>());
  std::ofstream(root_ / "start" / "cfg" / "init.ini", std::ios::binary)
      << std::regex_replace(settings, std::regex("AppName[^\r\n]*"), "AppName " + appName_);
  StoreRecord();
  fs::create_directories(root_ / "run");
  const fs::path before = root_ / "before.bmp", after = root_ / "after.bmp", settled = root_ / "settled.bmp",
                 next = root_ / "next.bmp";
  // The message of day 1 waits for its click long before frame 400.
  const std::string shots = "400:" + before.string() + ";401:" + after.string() + ";430:" + settled.string() +
                            ";520:" + next.string();
  const int code = LaunchGameProgram(root_, {"--scene", "16"},
                                     {"ORVANE_FIXED_CLOCK=1", "ORVANE_INPUT=window-type@400:11;click@460:512,300",
                                      "ORVANE_SNAPSHOT=" + shots},
                                     120, next);
  EXPECT_EQ(code, 0);
  orvane_test::SnapshotPicture b, a, s, n;
  ASSERT_TRUE(orvane_test::ReadSnapshot(before, &b) && orvane_test::ReadSnapshot(after, &a) &&
              orvane_test::ReadSnapshot(settled, &s) && orvane_test::ReadSnapshot(next, &n));
  EXPECT_EQ(b.width, 800);
  EXPECT_EQ(b.height, 600);
  EXPECT_EQ(a.width, 1024);
  EXPECT_EQ(a.height, 768);
  // The lower third holds the message window and its text.
  const int textTop = 400;
  EXPECT_GT(b.Brightest(0, textTop, 800, 600), 200);
  const double same = MeanDifference(b, s, 0, 0, 800, 600);
  const double sameText = MeanDifference(b, s, 0, textTop, 800, 600);
  const double otherText = MeanDifference(b, n, 0, textTop, 800, 600);
  EXPECT_LT(same, 8.0);
  EXPECT_LT(sameText, 8.0);
  std::printf("difference: whole %.2f, message %.2f, after the click %.2f\n", same, sameText, otherText);
  // The click after the change goes on with the story: the next step's event picture (a sunset where the school's
  // sky was) behind the next message.
  const auto warm = [](std::uint32_t rgb) { return (rgb >> 16) > (rgb & 0xFF); };
  EXPECT_FALSE(warm(s.Rgb(10, 10)));
  EXPECT_TRUE(warm(n.Rgb(10, 10))) << "the story did not go on at the click after the change";
  EXPECT_GT(MeanDifference(s, n, 60, 430, 600, 500), 8.0) << "the next message's text";
  for (const auto& entry : fs::recursive_directory_iterator(root_ / "data"))
    EXPECT_EQ(entry.path().filename().string().rfind("save00", 0), std::string::npos) << entry.path();
}

#endif  // ORVANE_GAME_PROGRAM

}  // namespace
