// The task container with transitions: its sets before, during and after a transition, the after-transition
// changes, the counter of plain and fade transitions, collection, and the calling contract of its tasks. A
// recording driver writes its calls into the same trace as the tasks.
#include "gamebase/task/task_control_with_trans.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "recording_driver.h"
#include "recording_task.h"

namespace {

using orvane_test::LifecycleFaults;
using orvane_test::RecordingDriver;
using orvane_test::RecordingFactory;
using orvane_test::RecordingTask;
using orvane_test::TaskCall;
using orvane_test::Trace;
using VaduZiriZOV4er::GameBase::CTaskControlWithTrans;
using VaduZiriZOV4er::GameBase::kNoTaskId;

// A container with recording tasks and the recording driver.
struct Rig {
  // Declared first because the factory, the driver and the control depend on it; destruction runs
  // in reverse, so the log still exists while the control is torn down.
  Trace trace;
  RecordingFactory factory{trace.log};
  // The raw pointer stays here so that a case can set failCreate later. The control owns the
  // driver through the unique_ptr below, so nothing else may delete it.
  RecordingDriver* driver = new RecordingDriver(trace);
  CTaskControlWithTrans control{std::unique_ptr<CTaskControlWithTrans::ITransiter3D>(driver)};

  // An owned task with the id, labelled with the id unless told otherwise.
  RecordingTask* Add(int id, bool withTrans = false, int label = -1) {
    // The trace prints labels, not ids. A second task under an id already used gets its own label,
    // as in Add(5, true, 50), or the two could not be told apart.
    auto* task = new RecordingTask(trace.log, label < 0 ? id : label);
    // EXPECT and not ASSERT, because a failing ASSERT returns without a value and does not compile
    // in a function that returns a pointer.
    EXPECT_TRUE(withTrans ? control.AddTaskWithTrans(task, id, true) : control.AddTask(task, id, true));
    return task;
  }
  // Live tasks with the ids, then a clean trace.
  std::vector<RecordingTask*> Fill(std::initializer_list<int> ids) {
    std::vector<RecordingTask*> tasks;
    for (int id : ids) tasks.push_back(Add(id));
    // Drops the init calls of the setup, so the expected texts begin with what the case itself
    // does.
    trace.Take();
    return tasks;
  }
  std::string Ids() {
    std::string ids;
    // The order is that of GetIdAt, which a frame can change: a case below lists 6 5 before its
    // first frame and 5 6 after it.
    for (int i = 0; i < control.GetCount(); ++i) ids += (i ? " " : "") + std::to_string(control.GetIdAt(i));
    return ids;
  }
  // Update, then Draw: "<update pass> | <draw pass>".
  std::string Frame() {
    // Take also empties the trace, so the calls of Update and of Draw land on their own sides of
    // the bar. Calls made before Frame and not yet taken show up on the Update side.
    control.Update();
    std::string text = trace.Take();
    control.Draw();
    return text + " | " + trace.Take();
  }
};

// One scenario: run works on a fresh Rig and writes return values and traces to the stream. The
// whole text is compared at once, which pins the order of the calls as well as their presence.
struct TransEdgeCase {
  const char* name;
  std::function<void(Rig&, std::ostream&)> run;
  const char* expected;
};

// In the expected texts T+n is a transition started with the first argument n, T!n one the driver
// failed to create, T- its end and T@v a draw at progress v, with the old and the new scene
// bracketed before it. StartTransition(1, 2) has made one step of two at the first draw, 1024 * 1
// / 2 = 512; the second Update ends it.
TEST(TaskControlWithTransTest, EdgeCasesWithARecordingDriver) {
  const TransEdgeCase cases[] = {
      {"update and draw run the ascending ids, so the larger id lies on top; capture likewise",
       [](Rig& r, std::ostream& out) {
         // The ids go in out of order on purpose: GetIdAt reports 20 30 10, while the passes run
         // 10 20 30.
         r.Fill({20, 30, 10});
         out << r.Ids() << " / " << r.Frame() << " / ";
         r.control.DrawCapture();
         out << r.trace.Take();
       },
       "20 30 10 / update10 update20 update30 | draw10 draw20 draw30 / capture10 capture20 capture30"},
      {"added then removed with transition before any transition: never live, finalised at the next collection",
       [](Rig& r, std::ostream& out) {
         // Task 2 is initialised when it is added but waits for a transition. Once removed it no
         // longer exists for look-ups, yet the first frame shows no Finalize: that comes at the
         // start of the first Update after StartTransition.
         r.Fill({1});
         RecordingTask* task = r.Add(2, true);
         out << r.trace.Take() << " / " << r.control.IsExist(task) << " ";
         r.control.RemoveTaskWithTrans(task);
         // Take must run after StartTransition here. C++17 evaluates the operands of chained <<
         // from left to right, and many of these cases rely on that.
         out << r.control.IsExist(task) << " / " << r.Frame() << " / " << r.control.StartTransition(1, 2) << " "
             << r.trace.Take() << " / " << r.Frame();
       },
       "init2 / 1 0 / update1 | draw1 / 1 T+1 / final2 delete2 update1 | [old draw1 old] [new draw1 new] T@512"},
      {"the current task removed with transition and a new one of its id: both run during the transition",
       [](Rig& r, std::ostream& out) {
         // The leaving task and its successor share id 5, and GetCount counts only the successor.
         // Both are updated during the transition, but the old scene draws only label 5 and the
         // new one only label 50. The old task is finalised after T-, within the same Update.
         r.Fill({5});
         r.control.RemoveTaskWithTransById(5);
         r.Add(5, true, 50);
         out << r.trace.Take() << " " << r.control.GetCount() << " / ";
         r.control.StartTransition(1, 2);
         r.trace.Take();
         out << r.Frame() << " / " << r.Frame() << " / " << r.Frame();
       },
       "init50 1 / update50 update5 | [old draw5 old] [new draw50 new] T@512 / "
       "update50 update5 T- final5 delete5 | draw50 / update50 | draw50"},
      {"suspended after the transition: updated and drawn in the old scene, Suspend at the end",
       [](Rig& r, std::ostream& out) {
         // IsSuspendById answers 1 as soon as the change is requested, while the task goes on
         // being updated and drawn. The Suspend call itself comes only after T-.
         r.Fill({1, 2});
         r.control.SuspendTaskAfterTransById(2);
         out << r.control.IsSuspendById(2) << " " << r.trace.Take() << "/ " << r.Frame() << " / ";
         r.control.StartTransition(1, 2);
         out << r.trace.Take() << " / " << r.Frame() << " / " << r.Frame() << " / " << r.control.IsSuspendById(2);
       },
       "1 / update1 update2 | draw1 draw2 / T+1 / update1 update2 | [old draw1 draw2 old] [new draw1 new] T@512 / "
       "update1 update2 T- suspend2 | draw1 / 1"},
      {"resumed after the transition: Resume at its start, updated and drawn in the new scene, count 0 after",
       [](Rig& r, std::ostream& out) {
         // The mirror of the case above: IsSuspendById drops to 0 with the request, though the
         // task stays out of the passes until StartTransition, which calls Resume before the
         // driver starts. During the transition task 2 is updated, but drawn only in the new
         // scene.
         r.Fill({1, 2});
         r.control.SuspendTaskById(2);
         r.control.ResumeTaskAfterTransById(2);
         out << r.trace.Take() << " " << r.control.IsSuspendById(2) << " / " << r.Frame() << " / ";
         r.control.StartTransition(1, 2);
         out << r.trace.Take() << " / " << r.Frame() << " / " << r.Frame() << " / " << r.control.IsSuspendById(2);
       },
       "suspend2 0 / update1 | draw1 / resume2 T+1 / update1 update2 | [old draw1 old] [new draw1 draw2 new] T@512 / "
       "update1 update2 T- | draw1 draw2 / 0"},
      {"more resumes than suspensions leave the task running",
       [](Rig& r, std::ostream& out) {
         // The surplus resume must not be saved up: the single suspension afterwards still reaches
         // the task as suspend1. The trace is not taken after StartTransition, so T+1 appears in
         // the first frame.
         r.Fill({1});
         r.control.ResumeTaskAfterTransById(1);
         r.control.StartTransition(1, 1);
         out << r.Frame() << " / " << r.Frame() << " / ";
         r.control.SuspendTaskById(1);
         out << r.trace.Take();
       },
       "T+1 update1 T- | draw1 / update1 | draw1 / suspend1"},
      {"a re-key after the transition: the new scene is drawn in the new order, the ids change at the end",
       [](Rig& r, std::ostream& out) {
         // Task 1 will become 9. The new scene already draws it last, while Ids still gives 1 2 3
         // and the updates keep the old order up to the last Update. From T- on, ids and draws
         // agree.
         r.Fill({1, 2, 3});
         r.control.ChangeIdAfterTransById(1, 9);
         r.control.StartTransition(1, 2);
         r.trace.Take();
         out << r.Frame() << " / " << r.Ids() << " / " << r.Frame() << " / " << r.Ids();
       },
       "update1 update2 update3 | [old draw1 draw2 draw3 old] [new draw2 draw3 draw1 new] T@512 / 1 2 3 / "
       "update1 update2 update3 T- | draw2 draw3 draw1 / 2 3 9"},
      {"0 frames: the transition ends in the first Update",
       [](Rig& r, std::ostream& out) {
         // With 0 frames the transition still starts, and IsTransition is true until the first
         // Update, which updates the tasks before ending it. No transition picture is ever drawn.
         r.Fill({1});
         out << r.control.StartTransition(1, 0) << r.control.IsTransition() << " " << r.trace.Take() << " / ";
         r.control.Update();
         out << r.trace.Take() << " " << r.control.IsTransition() << " " << r.control.GetPhase();
       },
       "11 T+1 / update1 T- 0 -1"},
      {"a failed transition makes the change at once and returns false",
       [](Rig& r, std::ostream& out) {
         // One change of each kind is waiting: an addition, a removal and a suspension. When the
         // driver fails, suspend3 runs inside StartTransition, whereas the removed task is
         // finalised at the start of the next Update.
         r.Fill({1, 3});
         r.Add(2, true);
         r.control.RemoveTaskWithTransById(1);
         r.control.SuspendTaskAfterTransById(3);
         r.trace.Take();
         r.driver->failCreate = true;
         out << r.control.StartTransition(1, 10) << " " << r.trace.Take() << " " << r.control.IsTransition() << " / "
             << r.Frame() << " / " << r.Ids();
       },
       "0 T!1 suspend3 0 / final1 delete1 update2 | draw2 / 2 3"},
      {"a start during a transition ends the running one first",
       [](Rig& r, std::ostream& out) {
         // The suspension belongs to the first transition, the removal requested during it to the
         // second. The second start therefore gives T- and suspend1 before T+3, and the next frame
         // has task 2 in the old scene and an empty new one. The progress is 1024 * 1 / 5 = 204,
         // rounded down.
         r.Fill({1, 2});
         r.control.SuspendTaskAfterTransById(1);
         r.control.StartTransition(1, 5);
         r.control.RemoveTaskWithTransById(2);
         r.trace.Take();
         out << r.control.StartTransition(3, 5) << " " << r.trace.Take() << " / " << r.Frame();
       },
       "1 T- suspend1 T+3 / update2 | [old draw2 old] [new new] T@204"},
      {"GetId of a task the container does not hold; ids of a missing index",
       [](Rig& r, std::ostream& out) {
         r.Fill({1});
         // Logs to the same trace but is never added. An unknown task, a null pointer and an index
         // outside the list all give the same answer, the smallest 32-bit int.
         RecordingTask stranger(r.trace.log, 99);
         out << r.control.GetId(&stranger) << " " << r.control.GetId(nullptr) << " " << r.control.GetIdAt(1) << " "
             << r.control.GetIdAt(-1);
       },
       "-2147483648 -2147483648 -2147483648 -2147483648"},
      {"suspending, resuming, stopping or re-keying a missing id answers true and changes nothing",
       [](Rig& r, std::ostream& out) {
         // Success here means that nothing stands in the way, not that a task was found; callers
         // who need to know must ask IsExistById.
         r.Fill({1});
         out << r.control.SuspendTaskById(7) << r.control.ResumeTaskById(7) << r.control.SuspendTaskAfterTransById(7)
             << r.control.ChangeIdById(7, 8) << r.control.SetUpdateStopById(7, true) << " " << r.Ids() << " "
             << r.control.IsSuspendById(7) << " / " << r.Frame();
       },
       "11111 1 0 / update1 | draw1"},
      {"re-keying onto an id another task holds is refused, so removing that id removes one task",
       [](Rig& r, std::ostream& out) {
         // Both ways of re-keying, by id and by pointer, refuse the taken id 1, and the free id 5
         // is accepted. The frame afterwards prints update2 because the label stays when the id
         // changes.
         auto tasks = r.Fill({1, 2});
         out << r.control.ChangeIdById(2, 1) << r.control.ChangeId(tasks[1], 1) << r.control.ChangeIdById(2, 5) << " "
             << r.Ids() << " ";
         r.control.RemoveTaskById(1);
         out << r.Ids() << " / " << r.Frame();
       },
       "001 1 5 5 / final1 delete1 update2 | draw2"},
      {"a task removed at once by another during Update gets its Update in that pass and Finalize at its end",
       [](Rig& r, std::ostream& out) {
         // The hook removes task 2 before its turn. The pass still reaches it, so it must stay
         // alive until the pass is over; the Draw of the same frame already leaves it out.
         auto tasks = r.Fill({1, 2, 3});
         tasks[0]->On(TaskCall::Update, [&r, victim = tasks[1]] { r.control.RemoveTask(victim); });
         out << r.Frame() << " / " << r.Frame();
       },
       "update1 update2 update3 final2 delete2 | draw1 draw3 / update1 update3 | draw1 draw3"},
      {"a task that removes itself and adds another in its Update",
       [](Rig& r, std::ostream& out) {
         auto tasks = r.Fill({1, 2});
         // Deleting the task at once would destroy it while its own Update is running, so final1
         // waits for the end of the pass. The new task is initialised at once and drawn in this
         // frame, but gets its first Update in the next.
         tasks[0]->On(TaskCall::Update, [&r, self = tasks[0]] {
           r.control.RemoveTask(self);
           r.Add(0);
         });
         out << r.Frame() << " / " << r.Frame();
       },
       "update1 init0 update2 final1 delete1 | draw0 draw2 / update0 update2 | draw0 draw2"},
      {"an immediate removal during a transition keeps the task in the old scene until the end",
       [](Rig& r, std::ostream& out) {
         r.Fill({1, 2});
         r.control.StartTransition(1, 2);
         // To look-ups the task is gone at once, but the old scene still needs its picture, so it
         // is updated and drawn there until T- and only then finalised.
         r.control.RemoveTaskById(2);
         r.trace.Take();
         out << r.control.IsExistById(2) << " / " << r.Frame() << " / " << r.Frame();
       },
       "0 / update1 update2 | [old draw1 draw2 old] [new draw1 new] T@512 / update1 update2 T- final2 delete2 | "
       "draw1"},
      {"stop flags and suspension keep a task from the passes; OnResetDevice reaches all in creation order",
       [](Rig& r, std::ostream& out) {
         // Each task is held back in a different way: 1 is only drawn, 2 is only updated and 3
         // does neither. A device reset must still reach all three, in the order 3 1 2 in which
         // they were added.
         r.Fill({3, 1, 2});
         r.control.SetUpdateStopById(1, true);
         r.control.SetDrawStopById(2, true);
         r.control.SuspendTaskById(3);
         out << r.trace.Take() << " / " << r.Frame() << " / ";
         r.control.OnResetDevice();
         out << r.trace.Take() << " / " << r.control.IsUpdateStopById(1) << r.control.IsDrawStopById(2)
             << r.control.IsDrawStopById(1);
       },
       "suspend3 / update2 | draw1 / reset3 reset1 reset2 / 110"},
      {"ids are refused while an existing entry has them; a factory that makes nothing refuses",
       [](Rig& r, std::ostream& out) {
         r.Fill({1});
         // Both additions of this task are refused although they offer ownership, so it still
         // belongs to the case, which has to delete it. Otherwise the Alive check at the end of
         // the test would count it.
         auto* spare = new RecordingTask(r.trace.log, 77);
         out << r.control.AddTask(spare, 1, true) << r.control.AddTaskWithTrans(spare, 1, true)
             << r.control.AddTaskByFactory(-1, 5, &r.factory) << r.control.AddTask(nullptr, 6, true)
             << r.control.AddTaskWithTransByFactory(4, 4, &r.factory) << " " << r.trace.Take() << " " << r.Ids();
         delete spare;
       },
       "00001 create4 init4 1 4"},
      {"RemoveAll finalises everything at once and ends the transition; the container's Suspend nests",
       [](Rig& r, std::ostream& out) {
         r.Fill({1, 2});
         // Two suspensions and one resume leave one level in force: the tasks hear the first
         // Suspend and nothing of the other two calls.
         r.control.Suspend();
         r.control.Suspend();
         r.control.Resume();
         out << r.trace.Take() << " / ";
         r.control.StartTransition(1, 4);
         // Ends the transition first, then finalises all tasks before it deletes the first one,
         // unlike the collection in an Update, which finalises and deletes task by task.
         r.control.RemoveAll();
         out << r.trace.Take() << " " << r.control.IsTransition() << " " << r.control.GetCount();
       },
       "suspend1 suspend2 / T+1 T- final1 final2 delete1 delete2 0 0"},
  };
  for (const TransEdgeCase& c : cases) {
    SCOPED_TRACE(c.name);
    std::ostringstream out;
    {
      Rig rig;
      c.run(rig, out);
      EXPECT_EQ(out.str(), c.expected);
      // Tasks a case has left behind must be finalised and deleted before the log is checked, or
      // their life cycles would still be open.
      rig.control.RemoveAll();
      EXPECT_EQ(LifecycleFaults(rig.trace.log, true), "");
    }
  }
  // Runs after every Rig is gone, so an owned task that the control failed to delete shows up
  // here.
  EXPECT_EQ(RecordingTask::Alive(), 0);
}

// The draws of a transition, with the values the driver receives, over whole frames (Update, then Draw).
std::vector<int> TransitionValues(Rig& r, const std::function<void()>& start, bool startBeforeUpdate) {
  std::vector<int> values;
  if (!startBeforeUpdate) {
    // Starting after the Update of a frame makes the first Draw show step 0. When started before
    // the Update, the first picture already shows step 1.
    start();
    r.control.Draw();
  }
  // The limit turns a transition that never ends into a wrong list of values instead of a hanging
  // test.
  for (int frame = 0; frame < 100; ++frame) {
    if (startBeforeUpdate && frame == 0) start();
    r.control.Update();
    r.control.Draw();
    if (!r.control.IsTransition()) break;
  }
  const std::string text = r.trace.Take();
  // Each number directly follows its T@ and stoi stops at the first character that is no digit;
  // the search goes on behind the marker just read.
  for (std::size_t at = text.find("T@"); at != std::string::npos; at = text.find("T@", at + 2))
    values.push_back(std::stoi(text.substr(at + 2)));
  return values;
}

TEST(TaskControlWithTransTest, PlainTransitionOfNFramesIsDrawnNMinusOneTimes) {
  for (int frames : {1, 2, 3, 4, 10}) {
    SCOPED_TRACE(frames);
    Rig r;
    r.Fill({1});
    std::vector<int> expected;
    // Step k shows 1024 * k / frames, rounded down: 3 frames give 341 and 682. The last step is
    // not drawn because its Update ends the transition, so 1 frame expects an empty list.
    for (int k = 1; k < frames; ++k) expected.push_back(1024 * k / frames);
    EXPECT_EQ(TransitionValues(r, [&r, frames] { r.control.StartTransition(1, frames); }, true), expected);
  }
}

TEST(TaskControlWithTransTest, FadeTransitionRunsItsPhases) {
  const struct {
    // A length of -1 leaves the phase out; the others add up to the number of draws, as in 2 + 3 +
    // 2 = 7. Fading in over 2 gives 0 and 255 * 1 / 2 = 127. Fading out over 4 subtracts 0, 63,
    // 127 and 191 from 255, each rounded down, which gives 255, 192, 128 and 64.
    int fadeIn, hold, fadeOut;
    std::vector<int> values;
  } cases[] = {
      // Only the hold: 10 steps at 255 when started between frames.
      {-1, 10, -1, std::vector<int>(10, 255)},
      // In over 2 (the first frame shows step 0), hold over 3, out over 2; each phase starts at its step 0.
      {2, 3, 2, {0, 127, 255, 255, 255, 255, 128}},
      {-1, 2, 4, {255, 255, 255, 192, 128, 64}},
      {3, 1, -1, {0, 85, 170, 255}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.fadeIn) + " " + std::to_string(c.hold) + " " + std::to_string(c.fadeOut));
    Rig r;
    r.Fill({1});
    EXPECT_EQ(TransitionValues(
                  r, [&r, &c] { EXPECT_TRUE(r.control.StartTransitionFade(56, 123, c.fadeIn, c.hold, c.fadeOut)); },
                  false),
              c.values);
    EXPECT_EQ(r.control.GetPhase(), CTaskControlWithTrans::kPhaseNone);
  }
}

// Where several entries share an id (a re-key after a transition, an id taken again while its old task leaves)
// and where tasks change the sets while a pass runs, look-ups and removals take the first entry in the sets'
// order and the passes keep theirs.
TEST(TaskControlWithTransTest, SharedIdsPendingAddsAndChangesDuringAPassKeepTheirOrder) {
  // Tells which task an id leads to, which Ids cannot show. The cast of a null pointer stays null,
  // so 0 means that no task has the id.
  const auto label = [](Rig& r, int id) {
    auto* task = dynamic_cast<RecordingTask*>(r.control.GetTaskById(id));
    return task ? task->Label() : 0;
  };
  const TransEdgeCase cases[] = {
      {"a re-key after the transition onto an id held, or promised to another task, is refused; a task added "
       "under the new id meanwhile keeps it and the re-keyed task keeps its own",
       [&label](Rig& r, std::ostream& out) {
         r.Fill({1, 2, 3});
         // Id 1 is held and 7 is promised to task 2 by the second call, so the first and third
         // calls are refused: 0101.
         out << r.control.ChangeIdAfterTransById(2, 1) << r.control.ChangeIdAfterTransById(2, 7)
             << r.control.ChangeIdAfterTransById(3, 7) << r.control.ChangeIdAfterTransById(3, 8) << " ";
         r.control.StartTransition(1, 1);
         // A promised id is not reserved against additions: label 80 takes 8 during the
         // transition. At its end task 2 becomes 7, but task 3 finds 8 taken and stays 3.
         r.Add(8, false, 80);
         out << r.Frame() << " / " << r.Ids() << " " << label(r, 8) << " / ";
         r.control.RemoveTaskById(7);
         out << r.Frame() << " / " << r.Ids();
       },
       "0101 T+1 init80 update1 update2 update3 update80 T- | draw1 draw3 draw2 draw80 / 1 3 7 8 80 / "
       "final2 delete2 update1 update3 update80 | draw1 draw3 draw80 / 1 3 8"},
      {"an id taken again while its task leaves with the transition: removal by id takes the leaving one first",
       [&label](Rig& r, std::ostream& out) {
         r.Fill({5, 6});
         r.control.RemoveTaskWithTransById(5);
         // Two tasks now have id 5, and the look-up finds the new one, label 50. Removal works the
         // other way round: the first RemoveTaskById(5) finalises the leaving task, the second the
         // new one.
         r.Add(5, false, 50);
         out << r.Ids() << " " << label(r, 5) << " / " << r.Frame() << " / ";
         r.control.RemoveTaskById(5);
         out << r.Frame() << " / " << r.Ids() << " " << label(r, 5) << " / ";
         r.control.RemoveTaskById(5);
         out << r.Frame() << " / " << r.Ids();
       },
       "6 5 50 / init50 update5 update50 update6 | draw5 draw50 draw6 / final5 delete5 update50 update6 | "
       "draw50 draw6 / 5 6 50 / final50 delete50 update6 | draw6 / 6"},
      {"pending adds: an id held live or pending is refused, a pending one removed at once, live listed first",
       [&label](Rig& r, std::ostream& out) {
         r.Fill({4});
         r.Add(9, true);
         r.Add(2, true);
         // Lives on the stack and is therefore offered without ownership. Both attempts must fail,
         // on id 4, which is live, and on id 9, which is still pending.
         RecordingTask spare(r.trace.log, 99);
         out << r.control.AddTaskWithTrans(&spare, 4, false) << r.control.AddTask(&spare, 9, false) << " "
             << r.Ids() << " / ";
         // A pending task needs no transition to be removed: it vanishes from the list at once and
         // is finalised at the start of the next Update. Task 2 goes on waiting and first runs
         // when the transition starts.
         r.control.RemoveTaskById(9);
         out << r.Ids() << " " << label(r, 9) << " / " << r.Frame() << " / ";
         r.control.StartTransition(1, 2);
         out << r.Frame() << " / " << r.Ids();
       },
       "00 4 9 2 / 4 2 0 / init9 init2 final9 delete9 update4 | draw4 / T+1 update2 update4 | [old draw4 old] "
       "[new draw2 draw4 new] T@512 / 2 4"},
      {"tasks that remove and add during Update: the pass keeps its list, the changes show in the next one",
       [](Rig& r, std::ostream& out) {
         std::vector<RecordingTask*> tasks = r.Fill({1, 2, 3});
         // Four changes from inside a pass: task 3 still gets its Update after being removed, and
         // 2 and 3 are finalised after the pass in ascending order, not in the order of removal.
         // Task 1 leaves the id list at once but keeps running until the transition has ended.
         tasks[1]->On(TaskCall::Update, [&r] {
           r.control.RemoveTaskById(3);
           r.control.RemoveTaskById(2);
           if (!r.control.IsExistById(0)) r.Add(0);
           r.control.RemoveTaskWithTransById(1);
         });
         out << r.Frame() << " / " << r.Ids() << " / " << r.Frame() << " / ";
         r.control.StartTransition(1, 1);
         out << r.Frame() << " / " << r.Ids();
       },
       "update1 update2 init0 update3 final2 delete2 final3 delete3 | draw0 draw1 / 0 / update0 update1 | draw0 draw1 "
       "/ T+1 update0 update1 T- final1 delete1 | draw0 / 0"},
  };
  for (const TransEdgeCase& c : cases) {
    SCOPED_TRACE(c.name);
    Rig r;
    std::ostringstream out;
    c.run(r, out);
    EXPECT_EQ(out.str(), c.expected);
  }
}

}  // namespace
