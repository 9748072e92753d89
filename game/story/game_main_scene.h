// CGameMainScene: the top-level scene of a play-through, made by the application's scene factory for the six
// story scene ids (16-21: new game, replay, skip title, restore, back to the previous choice, trial). It owns a
// scene control of its own in which one inner scene runs at a time (talk, talk on the replay talk manager,
// choice, action selection), made by CGameMainSceneFactory from a GameMainSceneKind; the inner control's
// current id is always that kind, mirrored in B[IB_INNER_SCENE_KIND]. The progress is the step table
// (CStoryFlow::ExecuteStep) over the story position and flags of the application's current game record:
// the scene runs it itself only while no inner scene is current and neither scene control is changing; from
// then on the inner scenes run it when they end.
//
// Three talk managers can be in play: the application's main one, its replay one (while a replay runs, and
// only then is m_PlayView set) and m_SkipAheadTalk, owned here, while a play-view run plays the story ahead
// (B[IB_SKIP_AHEAD] = 1).
//
// The application keeps a pointer to the current normal (non-replay) story scene, set by Initialize and
// cleared by the destructor when it still points here; users test it for null. Initialize counts the scene
// into the application's m_StoryCount (normal) or m_ReplayStoryCount (replay), the destructor out again.
//
// The return state of a replay or a play-view run ("play_view.sav" and the 25 "play_view2%02d.sav" in the
// save folder) is read back record by record; a file that does not read takes the copy the application kept
// when it wrote the files (CApp::SavePlayViewState); without one a history entry is cleared and the current
// record stays as it is, so a damaged or missing file never replaces the player's game with a cleared record.
//
// Game thread only. The event-picture refresh at a start goes through the picture manager's own operations,
// each of which takes the manager's lock (its loader thread shares only the preload list).
#pragma once

#include "base/templates/mediator.h"
#include "game/scene/game_task.h"
#include "game/story/story_flow.h"
#include "game/story/story_slots.h"
#include "gamebase/task/task.h"
#include "transitions/trans3d/trans3d_factory.h"

#include <functional>
#include <memory>
#include <string>

namespace VaduZiriZOV4er::GameBase {
class CSceneTaskControl;
}
namespace VaduZiriZOV4er::GameLibrary {
class CTalkManager;
}

class CGameMainScene;

class CGameMainSceneFactory : public VaduZiriZOV4er::GameBase::ITaskFactory,
                              public VaduZiriZOV4er::Base::Template::mediator<CGameMainScene> {
 public:
  explicit CGameMainSceneFactory(CGameMainScene* scene) : mediator<CGameMainScene>(scene) {}
  // The inner scene of kinds 1-4 with the story scene as its owner; null for any other kind.
  VaduZiriZOV4er::GameBase::ITask* Create(int kind) override;
  void Destroy(VaduZiriZOV4er::GameBase::ITask* task) override { delete task; }
};

class CGameMainScene : public IGameTask, public CStoryFlow {
 public:
  // The story scene of a scene id 16-21 (the start mode it stands for), owned by the caller; null for any
  // other id.
  static CGameMainScene* CreateForSceneId(int id, CApp* app);

  // The five start flags; none set is a new game.
  CGameMainScene(CApp* app, bool restore, bool restoreSelection, bool skipTitle, bool playView, bool trial);
  ~CGameMainScene() override;
  CGameMainScene(const CGameMainScene&) = delete;
  CGameMainScene& operator=(const CGameMainScene&) = delete;

  GameMainStartMode GetStartMode() const;
  bool IsPlayView() const { return m_PlayView; }

  // -- ITask
  // The start of the chosen mode. A replay with no replay talk (opened alone, as "--scene" opens it, not from the
  // replay gallery) has nothing to play: it is logged and the game goes on to the title.
  void Initialize() override;
  // The inner control's update; then the step table when no inner scene is current and nothing is changing.
  void Update() override;
  // Opaque black, then the inner control.
  void Draw() override;
  void OnResetDevice() override;
  // The inner scene is not suspended with the story scene.
  void Suspend() override {}
  void Resume() override {}
  void Finalize() override {}
  void DrawCapture() override;

  // B[IB_INNER_SCENE_KIND] = kind; the inner control jumps to it with the transition.
  void StartInnerScene(int kind, int transKind, int transFrames) override;
  // The step table run for an inner scene of the kind (the observer sees a kInnerStepTable event).
  void RunStepTable(int innerKind);
  // A transition runs or a command is pending on the inner or on the application's scene control.
  bool IsSceneChanging();
  VaduZiriZOV4er::GameBase::CSceneTaskControl* GetSceneControl() { return m_SceneControl.get(); }

  // The talk manager an inner talk scene of the kind drives: the replay one for kind 2; for kind 1 the run's
  // while a play-view run is on (B[IB_SKIP_AHEAD] = 1), else the main one. Null when that manager does not
  // exist.
  VaduZiriZOV4er::GameLibrary::CTalkManager* GetTalkOfKind(int kind);

  // -- the launchers: hand the file, as the step table names it ("scr\SCENE01_00.txt"), to the talk manager
  // of the mode and start an inner talk scene of its kind without a transition. In replay mode: the replay
  // talk manager (if any), kind 2, no log line; otherwise the log line with STEP, SUB, SUB2 (the level that
  // chose the file marked), the main talk manager or, during a play-view run, m_SkipAheadTalk (if any), kind 1.
  void PlayStepScript(const std::string& file) override;
  void PlaySubScript(const std::string& file) override;
  void PlaySub2Script(const std::string& file) override;

  // The current record's talk state = the main talk manager's.
  void StoreTalkState();
  // The restore mark set (when its index is inside the global table), the main talk manager takes the record's
  // talk state, and the inner scene of B[IB_INNER_SCENE_KIND] restarts (a kind outside 1-4 is logged and the
  // talk, kind 1, starts).
  void RestoreTalkState();
  // The save thumbnail: the current scene drawn for capture and its upper 16:9 part scaled (point sampling) to
  // the size of the settings "SaveSmallImageSizeW" and "SaveSmallImageSizeH", written as a 24-bit BMP
  // (atomically). Sizes of 0 or less write nothing; larger ones are clamped to the render target. A scene
  // opened for the capture is closed in every case. Whether the file was written.
  bool SaveThumbnail(const std::string& path);
  bool SaveThumbnail(const std::string& path, int width, int height);
  // The end of a replay: the return state read back (see above), the replay talk manager reset, the replay
  // gallery's entry lowered by 100 and a return to the calling scene with transition (1, 30).
  void RestorePlayViewState() override;
  // The application jumps to the title through the jump scene (transition 1 over 30 frames).
  void JumpToTitle() override;

  // -- the decision-point history and the skip-ahead run
  // The current record pushed onto the application's 25-entry history (the oldest dropped when it is full), with
  // the main talk manager's state as its talk state; called when an option is picked, before the pick is stored.
  void PushHistory();
  // Back to the last decision point: the last entry (entry 0 at depth 0) becomes the current record, the main
  // talk takes its talk state, its inner scene restarts without a transition and the depth drops to its index.
  // An entry that holds no decision point (kind not 3 or 4) is logged and the game goes on where it is.
  void RestoreSelection();
  // At a decision point during a skip-ahead run (B[IB_SKIP_AHEAD] = 1): before day 11, or at a choice, the
  // environment script; the main talk manager takes the run's state, the run's manager goes, the main command
  // list and message are cleared, the run state is 0, the run's time is logged and any shake ends. Without a
  // run manager the hand-over is skipped (logged). Nothing at all at any other run state.
  void EndPlayViewRun() override;
  // At the game end during a skip-ahead run: the record, talk state and history of the run's start come back
  // from the return files (see above), the talk restarts, run state 2 and no decision point ahead (B[63] = 1).
  void CancelPlayViewRun() override;
  // The decision point's environment script (environment_script.h) played on the run's talk manager with all
  // its commands applied at once; the name is logged, and nothing is played when no row matches.
  void PlayEnvironmentScript();

  // For checks: what the scene does, as it does it.
  struct Event {
    enum Kind { kLaunch, kInnerJump, kStepTable, kInnerStepTable, kEnvironmentScript } kind;
    std::string file;                                   // kLaunch, kEnvironmentScript: the name handed to the talk
    VaduZiriZOV4er::GameLibrary::CTalkManager* talk;    // kLaunch, kEnvironmentScript: the manager that played it
    int innerKind;                                      // kLaunch, kInnerJump, kInnerStepTable, kEnvironmentScript
    int transKind;                                      // kInnerJump
    int transFrames;                                    // kInnerJump
  };
  using Observer = std::function<void(CGameMainScene& scene, const Event& event)>;
  static void SetObserver(Observer observer);

  // Owned; created by the talk scene when a play-view run starts, deleted when the run ends or with the scene.
  VaduZiriZOV4er::GameLibrary::CTalkManager* m_SkipAheadTalk = nullptr;

 private:
  // A launcher: the log format (null in replay mode) and the file.
  void _Launch(const char* format, const std::string& file);
  void _JumpInner(int kind, int transKind, int transFrames);
  // The inner scene of B[IB_INNER_SCENE_KIND] restarts without a transition; a kind outside 1-4 is logged (with
  // the caller's name) and the talk starts.
  void _RestartRecordedInnerScene(const char* caller);
  void _Notify(const Event& event);
  // Clears the current record and the 25 history records.
  void _ClearRecords();
  void _ResetMainTalk();
  void _HideMainTalkButtons();
  void _RefreshEventPicture();
  // Reads "play_view.sav" into the current record and the 25 "play_view2%02d.sav" into the history, each file
  // that does not read from the application's kept copy, else a history entry cleared and the record kept.
  void _LoadReturnState();

  bool m_PlayView = false;
  bool m_Restore = false;
  bool m_RestoreSelection = false;
  bool m_SkipTitle = false;
  bool m_Trial = false;
  bool m_Counted = false;  // counted into the application's story counts by Initialize
  bool m_NothingToReplay = false;  // a replay without its replay talk, leaving for the title
  // The factory is declared first: the control that uses it goes first.
  std::unique_ptr<CGameMainSceneFactory> m_SceneFactory;
  VaduZiriZOV4er::Base::Graphics::Graphics3D::CTrans3DFactory m_TransFactory;
  std::unique_ptr<VaduZiriZOV4er::GameBase::CSceneTaskControl> m_SceneControl;
};
