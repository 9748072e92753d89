// The scene task control: the command queue applied at Update, the history with its kept scenes, and scenes
// made, suspended, resumed and finalised at the right transitions. Scenes are recording tasks labelled with their
// scene id; the inner container's driver writes its calls into the same trace.
#include "gamebase/task/scene_task_control.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <sstream>
#include <string>

#include "recording_driver.h"
#include "recording_task.h"

namespace {

using orvane_test::LifecycleFaults;
using orvane_test::RecordingDriver;
using orvane_test::RecordingFactory;
using orvane_test::RecordingTask;
using orvane_test::TaskCall;
using orvane_test::Trace;
using VaduZiriZOV4er::GameBase::CSceneTaskControl;
using VaduZiriZOV4er::GameBase::CTaskControlWithTrans;
using VaduZiriZOV4er::GameBase::SceneTaskCommand;

// The member order matters: the factory and the driver refer to the trace, and the control,
// declared last, is destroyed first, while its closing calls can still be written. The control
// owns the driver through the unique_ptr; the plain pointer is only a view of it.
struct SceneRig {
  Trace trace;
  RecordingFactory scenes{trace.log};
  RecordingDriver* driver = new RecordingDriver(trace);
  CSceneTaskControl control{std::unique_ptr<CTaskControlWithTrans::ITransiter3D>(driver)};

  SceneRig() { control.m_pTaskFactory = &scenes; }

  // Update, then Draw: "<update> | <draw>".
  std::string Frame() {
    // The trace is taken between the two calls, so each word can be assigned to the Update or to
    // the Draw of the frame.
    control.Update();
    std::string text = trace.Take();
    control.Draw();
    return text + " | " + trace.Take();
  }
  // Frames until no transition runs; their passes joined with " / ".
  std::string Settle() {
    // One frame runs in any case, because queued commands take effect only at an Update. There is
    // no limit on the loop, so the transition must be one that ends.
    std::string text = Frame();
    while (control.IsTransition()) text += " / " + Frame();
    return text;
  }
  // Starts at the scene with an instant change, then a clean trace.
  void StartAt(int scene) {
    // The jump alone would leave the new scene waiting; the transition of length 0 completes the
    // change within one Update.
    control.JumpScene(scene);
    control.SetTransition(0, 0);
    Settle();
    trace.Take();
  }
  // Fast-calls the scene with an instant change, then a clean trace.
  void FastCall(int scene) {
    // After this the former scene stays in the history as a kept, suspended one, which StartAt
    // does not give.
    control.CallFastScene(scene);
    control.SetTransition(0, 0);
    Settle();
    trace.Take();
  }
  // The history, top first; a kept scene is marked k. Then the current scene after "@" (or "@-").
  std::string Stack() {
    // A fast call from scene 1 to 2 reads "1k @2", a plain call "1 @2", and a control without a
    // current scene ends in "@-".
    std::string text;
    for (const auto& entry : control.m_History) text += std::to_string(entry.sceneId) + (entry.kept ? "k " : " ");
    return text + "@" + (control.m_HasCurrent ? std::to_string(control.m_CurrentId) : "-");
  }
};

// A case writes whatever it wants to check into the stream, and the whole text is compared at
// once, so the order of calls is tested along with their results.
struct SceneCase {
  const char* name;
  std::function<void(SceneRig&, std::ostream&)> run;
  const char* expected;
  // A scene made anew has the label of the one before, which the lifecycle check would take for one task.
  bool remakesAScene = false;
};

TEST(SceneTaskControlTest, EdgeCasesWithRecordingScenes) {
  const SceneCase cases[] = {
      {"the first jump with an instant change",
       [](SceneRig& r, std::ostream& out) {
         // Kind 0 with length 0 is made and released inside the same Update, so the trace has no
         // capture brackets and the scene is drawn directly.
         r.control.JumpScene(1);
         r.control.SetTransition(0, 0);
         out << r.Settle() << " / " << r.Stack();
       },
       "create1 init1 T+0 update1 T- | draw1 / @1"},
      {"JumpScene without SetTransition: the new scene waits, initialised, until a transition starts",
       [](SceneRig& r, std::ostream& out) {
         // The history already names 2 as current while 1 is still the one updated and drawn. The
         // transition of two frames is drawn once, at 1 * 1024 / 2 = 512, and scene 1 is finalised
         // only when it ends.
         r.StartAt(1);
         r.control.JumpScene(2);
         out << r.control.IsTransition() << " " << r.Frame() << " / " << r.Frame() << " / " << r.Stack() << " / ";
         r.control.SetTransition(1, 2);
         out << r.Settle();
       },
       "0 create2 init2 update1 | draw1 / update1 | draw1 / @2 / "
       "T+1 update1 update2 | [old draw1 old] [new draw2 new] T@512 / update1 update2 T- final1 destroy1 delete1 | "
       "draw2"},
      {"two jumps in one frame: the first scene is made, never runs, and goes once the transition starts",
       [](SceneRig& r, std::ostream& out) {
         // Both scenes are made when the queue is applied, but only 3 takes part in the
         // transition. Scene 2 is gone before the first update of the frame, whereas scene 1 has
         // to live on as the old picture.
         r.StartAt(1);
         r.control.JumpScene(2);
         r.control.JumpScene(3);
         r.control.SetTransition(1, 2);
         out << r.Settle() << " / " << r.Stack();
       },
       "create2 init2 create3 init3 T+1 final2 destroy2 delete2 update1 update3 | [old draw1 old] [new draw3 new] "
       "T@512 / update1 update3 T- final1 destroy1 delete1 | draw3 / @3"},
      {"CallFastScene then ReturnScene: the same scene suspended at the first end and resumed at the second start",
       [](SceneRig& r, std::ostream& out) {
         r.StartAt(1);
         // The pointer is kept to prove identity: a scene made anew would carry the same label,
         // but the task found under id 1 after the return must be this very object.
         const auto* first = r.control.m_TaskControl.GetTaskById(1);
         r.control.CallFastScene(2);
         r.control.SetTransition(1, 2);
         out << r.Settle() << " / " << r.Stack() << " / ";
         r.control.ReturnScene();
         r.control.SetTransition(1, 2);
         out << r.Settle() << " / " << r.Stack() << " " << (r.control.m_TaskControl.GetTaskById(1) == first);
       },
       "create2 init2 T+1 update1 update2 | [old draw1 old] [new draw2 new] T@512 / "
       "update1 update2 T- suspend1 | draw2 / 1k @2 / "
       "resume1 T+1 update1 update2 | [old draw2 old] [new draw1 new] T@512 / "
       "update1 update2 T- final2 destroy2 delete2 | draw1 / @1 1"},
      {"a scene fast-calls a scene of its own id: the caller is kept under a free task id and takes its id back",
       [](SceneRig& r, std::ostream& out) {
         // Both scenes log as 1, so the trace cannot tell them apart; the pointer comparisons do.
         // The closing "11" reads as caller found again under its id, then one task left.
         r.StartAt(1);
         auto& tasks = r.control.m_TaskControl;
         const auto* caller = tasks.GetTaskById(1);
         r.control.CallFastScene(1);
         r.control.SetTransition(1, 2);
         out << r.Settle() << " / " << r.Stack() << " " << (tasks.GetTaskById(1) != caller) << " / ";
         r.control.ReturnScene();
         r.control.SetTransition(1, 2);
         out << r.Settle() << " / " << r.Stack() << " " << (tasks.GetTaskById(1) == caller) << tasks.GetCount();
       },
       "create1 init1 T+1 update1 update1 | [old draw1 old] [new draw1 new] T@512 / "
       "update1 update1 T- suspend1 | draw1 / 1k @1 1 / "
       "resume1 T+1 update1 update1 | [old draw1 old] [new draw1 new] T@512 / "
       "update1 update1 T- final1 destroy1 delete1 | draw1 / @1 11",
       true},
      {"a kept scene whose id is fast-called again further up makes way, and every return finds its scene",
       [](SceneRig& r, std::ostream& out) {
         // Scene 1 is kept, then 2, then a second scene 1 runs, so three tasks live at once and id
         // 1 belongs to the newest. After two returns the first scene must hold id 1 again and be
         // the only task.
         r.StartAt(1);
         auto& tasks = r.control.m_TaskControl;
         const auto* first = tasks.GetTaskById(1);
         for (int scene : {2, 1}) r.FastCall(scene);
         out << r.Stack() << " " << tasks.GetCount() << " " << (tasks.GetTaskById(1) != first) << " / ";
         // Looked up before the returns, this shows that the kept scene 2 still sits under its own
         // id while both scenes with id 1 exist.
         const auto* second = tasks.GetTaskById(2);
         for (int i = 0; i < 2; ++i) {
           r.control.ReturnScene();
           r.control.SetTransition(0, 0);
           r.Settle();
           out << r.Stack() << " ";
         }
         out << (tasks.GetTaskById(1) == first) << (second != nullptr) << tasks.GetCount();
       },
       "2k 1k @1 3 1 / 1k @2 @1 111",
       true},
      {"a jump, call or fast call whose scene the factory does not make is refused when a refusal step is given",
       [](SceneRig& r, std::ostream& out) {
         // The factory makes nothing for the negative id. A refusal leaves the history at "1k @2"
         // each time, yet the transition still runs, with scene 2 alone updated in it.
         r.StartAt(1);
         r.FastCall(2);
         for (int op : {SceneTaskCommand::kJump, SceneTaskCommand::kCall, SceneTaskCommand::kCallFast}) {
           auto refused = [&out, op] { out << "refused" << op << " "; };
           if (op == SceneTaskCommand::kJump) r.control.JumpScene(-9, refused);
           if (op == SceneTaskCommand::kCall) r.control.CallScene(-9, refused);
           if (op == SceneTaskCommand::kCallFast) r.control.CallFastScene(-9, refused);
           r.control.SetTransition(0, 0);
           out << r.Settle() << " / " << r.Stack() << " / ";
         }
         // Without one the id becomes current all the same.
         r.control.CallFastScene(-9);
         r.control.SetTransition(0, 0);
         out << r.Settle() << " / " << r.Stack();
       },
       "refused0 T+0 update2 T- | draw2 / 1k @2 / refused1 T+0 update2 T- | draw2 / 1k @2 / "
       "refused2 T+0 update2 T- | draw2 / 1k @2 / T+0 update2 T- suspend2 |  / 2k 1k @-9"},
      {"CallScene then ReturnScene: the caller goes after the first transition and is made anew at the return",
       [](SceneRig& r, std::ostream& out) {
         // The history entry is "1" without the k: only the id is remembered. The return therefore
         // creates and initialises a second scene 1, and anything the first one held is lost.
         r.StartAt(1);
         r.control.CallScene(2);
         r.control.SetTransition(1, 1);
         out << r.Settle() << " / " << r.Stack() << " / ";
         r.control.ReturnScene();
         r.control.SetTransition(1, 1);
         out << r.Settle() << " / " << r.Stack();
       },
       "create2 init2 T+1 update1 update2 T- final1 destroy1 delete1 | draw2 / 1 @2 / "
       "create1 init1 T+1 update1 update2 T- final2 destroy2 delete2 | draw1 / @1", true},
      {"IsTransition turns true with SetTransition, before the next Update, and false after the transition",
       [](SceneRig& r, std::ostream& out) {
         // The four digits are readings after the jump, after SetTransition, after the first
         // Update and after the second. With a length of two, the second Update is the one that
         // ends the transition.
         r.StartAt(1);
         r.control.JumpScene(2);
         out << r.control.IsTransition();
         r.control.SetTransition(1, 2);
         out << r.control.IsTransition();
         r.control.Update();
         out << r.control.IsTransition();
         r.control.Update();
         out << r.control.IsTransition();
       },
       "0110"},
      {"ClearSceneHistory after a fast call removes the kept scene at once; a return then leaves no scene",
       [](SceneRig& r, std::ostream& out) {
         // The existence check comes before any further Update, so the 0 shows that the kept scene
         // went during the call itself. With an empty history the return has no target: scene 2
         // leaves, no scene is current and no task remains.
         r.StartAt(1);
         r.control.CallFastScene(2);
         r.control.SetTransition(1, 1);
         r.Settle();
         r.trace.Take();
         r.control.ClearSceneHistory();
         out << r.Stack() << " " << r.control.m_TaskControl.IsExistById(1) << " / " << r.Frame() << " / ";
         r.control.ReturnScene();
         r.control.SetTransition(1, 1);
         out << r.Settle() << " / " << r.Stack() << " " << r.control.m_TaskControl.GetCount();
       },
       "@2 0 / final1 destroy1 delete1 update2 | draw2 / T+1 update2 T- final2 destroy2 delete2 |  / @- 0"},
      {"a queued call with several ids from scene 5 starts the first and stacks the rest above 5",
       [](SceneRig& r, std::ostream& out) {
         r.StartAt(5);
         // The command is put into the queue directly because it carries several ids, while the
         // calls used in the other cases take one. Only scene 7 is created; the stacked ids above
         // 5 have no task behind them until a return reaches them.
         r.control.m_Commands.push_back({SceneTaskCommand::kCall, {7, 8, 9}, 0, 0, {}});
         r.control.SetTransition(0, 0);
         out << r.Settle() << " / " << r.Stack();
       },
       "create7 init7 T+0 update5 update7 T- final5 destroy5 delete5 | draw7 / 8 7 5 @7"},
      {"a queued fast call with the same ids keeps 5 and starts the last",
       [](SceneRig& r, std::ostream& out) {
         // Scene 5 is suspended rather than finalised, so its entry is marked kept, and the ids 8
         // and 7 above it are plain entries still to be made.
         r.StartAt(5);
         r.control.m_Commands.push_back({SceneTaskCommand::kCallFast, {7, 8, 9}, 0, 0, {}});
         r.control.SetTransition(0, 0);
         out << r.Settle() << " / " << r.Stack();
       },
       "create9 init9 T+0 update5 update9 T- suspend5 | draw9 / 8 7 5k @9"},
      {"a return down a stacked call remakes each scene in turn",
       [](SceneRig& r, std::ostream& out) {
         // A return takes the top entry, 8, off the stack. It was never kept, so the scene is
         // created at that moment, and 7 5 remain for further returns.
         r.StartAt(5);
         r.control.m_Commands.push_back({SceneTaskCommand::kCall, {7, 8, 9}, 0, 0, {}});
         r.control.SetTransition(0, 0);
         r.Settle();
         r.trace.Take();
         r.control.ReturnScene();
         r.control.SetTransition(0, 0);
         out << r.Settle() << " / " << r.Stack();
       },
       "create8 init8 T+0 update7 update8 T- final7 destroy7 delete7 | draw8 / 7 5 @8"},
      {"a scene the factory cannot make is current all the same; a jump away removes nothing",
       [](SceneRig& r, std::ostream& out) {
         // No create word appears for -4, and the frame draws nothing, but the old scene is
         // finalised as usual. The jump away then has no old task to update or finalise, so only
         // scene 2 shows in the trace.
         r.StartAt(1);
         r.control.JumpScene(-4);
         r.control.SetTransition(0, 0);
         out << r.Settle() << " / " << r.Stack() << " / ";
         r.control.JumpScene(2);
         r.control.SetTransition(0, 0);
         out << r.Settle() << " / " << r.Stack();
       },
       "T+0 update1 T- final1 destroy1 delete1 |  / @-4 / create2 init2 T+0 update2 T- | draw2 / @2"},
      {"a jump with no id, a call with no id and the unassigned codes change nothing",
       [](SceneRig& r, std::ostream& out) {
         // Codes 0, 1 and 2 are the jump, the call and the fast call with empty id lists; 4 and 6
         // have no meaning to the control. A single frame is enough, as no transition is asked
         // for.
         r.StartAt(1);
         for (int op : {0, 1, 2, 4, 6}) r.control.m_Commands.push_back({op, {}, 0, 0, {}});
         out << r.Frame() << " / " << r.Stack();
       },
       "update1 | draw1 / @1"},
      {"a scene that jumps from its Initialize finds its command queued for the next Update",
       [](SceneRig& r, std::ostream& out) {
         r.StartAt(1);
         // The hook runs when the factory makes the task, which is before its Initialize, so the
         // action is in place in time. It is hung on scene 2 only; scene 3 jumps nowhere and the
         // chain ends there.
         r.scenes.onCreate = [&r](RecordingTask& scene) {
           if (scene.Label() == 2) scene.On(TaskCall::Initialize, [&r] {
             r.control.JumpScene(3);
             r.control.SetTransition(0, 0);
           });
         };
         r.control.JumpScene(2);
         r.control.SetTransition(0, 0);
         // The first frame finishes the change to 2 although the new commands arrived in the
         // middle of it. The 1 that follows shows the next transition already waiting, neither
         // lost nor run in the same Update.
         out << r.Frame() << " / " << r.control.IsTransition() << " / " << r.Settle() << " / " << r.Stack();
       },
       "create2 init2 T+0 update1 update2 T- final1 destroy1 delete1 | draw2 / 1 / "
       "create3 init3 T+0 update2 update3 T- final2 destroy2 delete2 | draw3 / @3"},
      {"the control's Suspend and Resume reach every scene; the motion blur needs a device",
       [](SceneRig& r, std::ostream& out) {
         // Scene 1 was suspended when it was kept, and the trace shows no second suspend for it;
         // the resume words likewise name scene 2 alone. The last two digits are the result of
         // StartMotionBlur and the state read right after it.
         r.StartAt(1);
         r.FastCall(2);
         r.control.Suspend();
         out << r.trace.Take() << " / ";
         r.control.Resume();
         out << r.trace.Take() << " / " << r.control.StartMotionBlur(100) << r.control.IsMotionBlur();
       },
       "suspend2 / resume2 / 10"},
  };
  for (const SceneCase& c : cases) {
    SCOPED_TRACE(c.name);
    std::ostringstream out;
    {
      // Every case has its own rig in its own scope, so no history, queue or task carries over to
      // the next.
      SceneRig rig;
      c.run(rig, out);
      EXPECT_EQ(out.str(), c.expected);
      // The tasks are removed while the log is still there to be read, since the check demands
      // that each initialised scene has been finalised. Without this, the scene left current by a
      // case would be reported.
      rig.control.m_TaskControl.RemoveAll();
      // Cases that remake a scene are left out because the second creation would come after the
      // deletion logged under the same label.
      if (!c.remakesAScene) {
        EXPECT_EQ(LifecycleFaults(rig.trace.log, true), "");
      }
    }
  }
  // Counted after the last rig is gone, so a task that was never deleted, even an unlabelled
  // repeat the lifecycle check skips, shows up here.
  EXPECT_EQ(RecordingTask::Alive(), 0);
}

// The trace and the factory are declared outside the inner scope because the control still calls
// both from its destructor.
TEST(SceneTaskControlTest, DestructionFinalisesEveryScene) {
  Trace trace;
  RecordingFactory scenes{trace.log};
  {
    CSceneTaskControl control{std::make_unique<RecordingDriver>(trace)};
    control.m_pTaskFactory = &scenes;
    control.JumpScene(1);
    control.SetTransition(0, 0);
    control.Update();
    control.CallFastScene(2);
    // Four frames with only one Update after it leave the transition unfinished, so the control is
    // destroyed with both scenes alive.
    control.SetTransition(0, 4);
    control.Update();
    trace.Take();
  }
  // The open transition is ended first with its usual last step, the suspension of the kept scene.
  // Then both scenes are finalised before either is destroyed, and scene 1 gets no resume before
  // its Finalize.
  EXPECT_EQ(trace.Take(), "T- suspend1 final1 final2 destroy1 delete1 destroy2 delete2");
  EXPECT_EQ(LifecycleFaults(trace.log, true), "");
}

}  // namespace
