// The plain task container: order of its walks, changes made by tasks from inside them, suspension, ownership
// and the calling contract every container gives its tasks.
#include "gamebase/task/task_control.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "recording_task.h"

namespace {

using orvane_test::CallLog;
using orvane_test::LifecycleFaults;
using orvane_test::RecordingFactory;
using orvane_test::RecordingTask;
using orvane_test::TaskCall;
using VaduZiriZOV4er::GameBase::CTaskControl;
using VaduZiriZOV4er::GameBase::ITask;
using VaduZiriZOV4er::GameBase::kNoTaskId;

// A container with recording tasks; tasks a test keeps for itself outlive the container.
struct Bench {
  // Members are destroyed in reverse order: the container goes first, while the kept tasks it does
  // not own, the factory it may destroy tasks through and the log they write to still exist.
  CallLog log;
  RecordingFactory factory{log};
  std::vector<std::unique_ptr<RecordingTask>> kept;
  CTaskControl control;

  // A task labelled with its id, added owned (or kept by the bench when not owned).
  RecordingTask* Add(int id, bool owned = true) {
    auto* task = new RecordingTask(log, id);
    if (!owned) kept.emplace_back(task);
    EXPECT_TRUE(control.AddTask(task, id, owned));
    return task;
  }
  // Tasks with the ids, then a clean log.
  void Fill(std::initializer_list<int> ids) {
    for (int id : ids) Add(id);
    log.Take();
  }
  std::string Ids() {
    std::string ids;
    for (int i = 0; i < control.GetCount(); ++i) ids += (i ? " " : "") + std::to_string(control.GetIdAt(i));
    return ids;
  }
  // Update, Draw and DrawCapture, each pass's calls separated by " | ".
  std::string Frame() {
    control.Update();
    std::string text = log.Take();
    control.Draw();
    text += " | " + log.Take();
    control.DrawCapture();
    return text + " | " + log.Take();
  }
};

// A case writes what it observes to the stream; `<<` evaluates its operands from left to right.
struct EdgeCase {
  const char* name;
  std::function<void(Bench&, std::ostream&)> run;
  // Each word is a call and the label of the task, not its id; the two differ where a case re-keys
  // a task or adds label 50 under id 5.
  const char* expected;
};

TEST(TaskControlTest, EdgeCasesWithRecordingTasks) {
  const EdgeCase cases[] = {
      {"ids 1, 2, 3 update from the largest and draw from the smallest",
       [](Bench& b, std::ostream& out) {
         // Added as 2, 3, 1 to show that the order comes from the ids. Positions -1 and GetCount()
         // lie outside the list and give kNoTaskId, which prints as -2147483648.
         for (int id : {2, 3, 1}) b.Add(id);
         b.log.Take();
         out << b.Ids() << " / " << b.Frame() << " / " << b.control.GetIdAt(-1) << " "
             << b.control.GetIdAt(b.control.GetCount());
       },
       "3 2 1 / update3 update2 update1 | draw1 draw2 draw3 | capture1 capture2 capture3 / -2147483648 "
       "-2147483648"},
      {"a task removing itself in its Update is finalised at once and deleted at the end of the walk",
       [](Bench& b, std::ostream& out) {
         b.Fill({1, 3});
         // The task's own Update is still running when it removes itself, so its deletion has to
         // wait: delete2 comes after update1, not right after final2.
         b.Add(2)->On(TaskCall::Update, [&b] { b.control.RemoveTaskById(2); });
         b.log.Take();
         out << b.Frame() << " / " << b.Frame();
       },
       "update3 update2 final2 update1 delete2 | draw1 draw3 | capture1 capture3 / update3 update1 | draw1 draw3 | "
       "capture1 capture3"},
      {"a task removed by an earlier one in the same walk is not updated",
       [](Bench& b, std::ostream& out) {
         b.Fill({1, 2});
         b.Add(3)->On(TaskCall::Update, [&b] { b.control.RemoveTaskById(1); });
         b.log.Take();
         out << b.Frame();
       },
       "update3 final1 update2 delete1 | draw2 draw3 | capture2 capture3"},
      {"a task added during Update is initialised and found at once, not updated, drawn in the same frame",
       [](Bench& b, std::ostream& out) {
         b.Fill({1});
         std::ostringstream seen;
         seen << std::boolalpha;
         RecordingTask* adder = b.Add(3);
         adder->On(TaskCall::Update, [&b, &seen, adder] {
           auto* added = new RecordingTask(b.log, 2);
           b.control.AddTask(added, 2, true);
           // Index 2 is the last of three, so during the walk the new entry stands at the end,
           // after 1. It takes its place between 3 and 1 when the walk is over, as Ids shows.
           seen << " found " << (b.control.GetTaskById(2) == added) << " count " << b.control.GetCount()
                << " last " << b.control.GetIdAt(2);
           adder->On(TaskCall::Update, nullptr);
         });
         b.log.Take();
         b.control.Update();
         out << b.log.Take() << seen.str();
         b.control.Draw();
         out << " | " << b.log.Take() << " | " << b.Ids();
       },
       "update3 init2 update1 found true count 3 last 2 | draw1 draw2 draw3 | 3 2 1"},
      {"adding id 5 after id 5 was removed in the same walk leaves only the new entry",
       [](Bench& b, std::ostream& out) {
         b.Fill({5});
         RecordingTask* swapper = b.Add(9);
         swapper->On(TaskCall::Update, [&b, swapper] {
           // A removed entry no longer holds its id, although its object lives until the walk
           // ends. That is why the add succeeds, with final5 before init50 and delete5 after it.
           b.control.RemoveTaskById(5);
           b.control.AddTask(new RecordingTask(b.log, 50), 5, true);
           // Disarmed, or the second Update would swap again and finalise label 50.
           swapper->On(TaskCall::Update, nullptr);
         });
         b.log.Take();
         b.control.Update();
         out << b.log.Take() << " | " << b.Ids() << " | ";
         b.control.Update();
         out << b.log.Take();
       },
       "update9 final5 init50 delete5 | 9 5 | update9 update50"},
      {"changing an id to itself or to a taken one is refused; a free id moves the entry",
       [](Bench& b, std::ostream& out) {
         b.Fill({1, 2, 3});
         // In turn: the same id, a taken one, an absent task, a free one. The last gives label 3
         // the id 0, which moves it from first to last in the update order.
         out << b.control.ChangeIdById(3, 3) << " " << b.control.ChangeIdById(1, 2) << " "
             << b.control.ChangeIdById(7, 8) << " " << b.control.ChangeIdById(3, 0) << " " << b.Ids() << " | ";
         b.control.Update();
         out << b.log.Take();
       },
       "false false false true 2 1 0 | update2 update1 update3"},
      {"a change of id during a walk takes its place in the order after the walk",
       [](Bench& b, std::ostream& out) {
         b.Fill({1, 3});
         RecordingTask* task = b.Add(2);
         task->On(TaskCall::Update, [&b, task] {
           // Label 2 keeps its place between 3 and 1 in the running walk, so no task is skipped or
           // updated twice, and comes first in the next one.
           b.control.ChangeId(task, 10);
           task->On(TaskCall::Update, nullptr);
         });
         b.log.Take();
         b.control.Update();
         out << b.log.Take() << " | " << b.Ids() << " | ";
         b.control.Update();
         out << b.log.Take();
       },
       "update3 update2 update1 | 10 3 1 | update2 update3 update1"},
      {"two suspends and one resume leave the task suspended; a second resume resumes, a third is refused",
       [](Bench& b, std::ostream& out) {
         b.Fill({1, 3});
         // Suspension is counted. The task is told when the count leaves 0 and when it returns to
         // 0, so two suspends log one suspend3 and the first resume logs nothing. Resuming at 0 is
         // refused.
         out << b.control.SuspendTaskById(3) << " " << b.control.SuspendTaskById(3) << " "
             << b.control.ResumeTaskById(3) << " " << b.log.Take() << " " << b.control.IsSuspendById(3) << " | "
             << b.Frame() << " | " << b.control.ResumeTaskById(3) << " " << b.log.Take() << " "
             << b.control.ResumeTaskById(3) << " " << b.control.SuspendTaskById(8);
       },
       "true true true suspend3 true | update1 | draw1 | capture1 | true resume3 false false"},
      {"RemoveAll from inside an Update marks every entry, those added in the walk included, freed after it",
       [](Bench& b, std::ostream& out) {
         b.Fill({1});
         int countInside = -1;
         b.Add(3)->On(TaskCall::Update, [&b] { b.control.AddTask(new RecordingTask(b.log, 7), 7, true); });
         b.Add(2)->On(TaskCall::Update, [&b, &countInside] {
           // Entry 1 is removed before the walk reaches it, so it has no update. Marked entries no
           // longer count, hence 0 here while four objects still wait to be deleted. Label 7 is
           // finalised last, as it was appended during the walk.
           b.control.RemoveAll();
           countInside = b.control.GetCount();
         });
         b.log.Take();
         b.control.Update();
         out << b.log.Take() << " | " << countInside << " " << b.control.GetCount() << " " << b.control.IsEmpty();
       },
       "update3 init7 update2 final3 final2 final1 final7 delete3 delete2 delete1 delete7 | 0 0 true"},
      {"a task that removes itself again and adds a task from its Finalize is finalised once",
       [](Bench& b, std::ostream& out) {
         b.Fill({1});
         RecordingTask* task = b.Add(4);
         task->On(TaskCall::Finalize, [&b, task] {
           // The entry is already being removed when Finalize runs, so this second removal does
           // nothing, and delete4 waits until the callback has returned. Id 6 is appended
           // meanwhile: Ids gives "1 6", and the next Update has them in order, update6 before
           // update1.
           b.control.RemoveTask(task);
           b.control.AddTask(new RecordingTask(b.log, 6), 6, true);
         });
         b.log.Take();
         b.control.RemoveTaskById(4);
         out << b.log.Take() << " | " << b.Ids() << " | ";
         b.control.Update();
         out << b.log.Take();
       },
       "final4 init6 delete4 | 1 6 | update6 update1"},
      {"the stop flags keep a task out of its pass only",
       [](Bench& b, std::ostream& out) {
         b.Fill({1, 2, 3});
         b.control.SetUpdateStopById(1, true);
         b.control.SetDrawStopById(3, true);
         // The draw stop of 3 holds for DrawCapture too, while its update goes on; stopping 4
         // fails, as there is no such entry.
         out << b.control.SetDrawStopById(4, true) << " " << b.control.IsUpdateStopById(1)
             << b.control.IsDrawStopById(1) << " | " << b.Frame() << " / ";
         b.control.SetUpdateStopAll(false);
         b.control.SetDrawStopAll(false);
         out << b.Frame();
       },
       "false truefalse | update3 update2 | draw1 draw2 | capture1 capture2 / update3 update2 update1 | draw1 draw2 "
       "draw3 | capture1 capture2 capture3"},
  };
  for (const EdgeCase& c : cases) {
    SCOPED_TRACE(c.name);
    Bench bench;
    std::ostringstream out;
    out << std::boolalpha;
    c.run(bench, out);
    EXPECT_EQ(out.str(), c.expected);
    // The check runs while the container may still hold tasks, hence false; the stress test passes
    // true once everything has been deleted.
    EXPECT_EQ(LifecycleFaults(bench.log, false), "");
  }
}

TEST(TaskControlTest, RefusedAddsCreateNothingAndCallNothing) {
  struct Refusal {
    const char* name;
    std::function<bool(Bench&, RecordingTask*)> add;
  };
  // Id 1 is taken in the bench and 8 is free, so each row has one reason for refusal. For the
  // taken id, the empty log also shows that the factory does not make a task just to throw it
  // away, since that would log a delete.
  const Refusal refusals[] = {
      {"null task", [](Bench& b, RecordingTask*) { return b.control.AddTask(nullptr, 8, true); }},
      {"taken id", [](Bench& b, RecordingTask* spare) { return b.control.AddTask(spare, 1, true); }},
      {"taken id by factory", [](Bench& b, RecordingTask*) { return b.control.AddTaskByFactory(4, 1, &b.factory); }},
      {"factory makes nothing", [](Bench& b, RecordingTask*) { return b.control.AddTaskByFactory(-1, 8, &b.factory); }},
      {"null factory", [](Bench& b, RecordingTask*) { return b.control.AddTaskByFactory(4, 8, nullptr); }},
  };
  for (const Refusal& r : refusals) {
    SCOPED_TRACE(r.name);
    Bench bench;
    bench.Fill({1});
    auto spare = std::make_unique<RecordingTask>(bench.log, 99);
    EXPECT_FALSE(r.add(bench, spare.get()));
    EXPECT_EQ(bench.log.Take(), "");
    EXPECT_EQ(bench.Ids(), "1");
    EXPECT_FALSE(bench.control.IsExist(spare.get()));
    spare.reset();  // still the caller's to delete
    EXPECT_EQ(bench.log.Take(), "delete99");
  }
}

TEST(TaskControlTest, SuspendedAndStoppedTasksStillGetResetDevice) {
  Bench bench;
  bench.Fill({1, 2, 3});
  bench.control.SuspendTaskById(1);
  bench.control.SetUpdateStopById(2, true);
  bench.control.SetDrawStopById(2, true);
  bench.log.Take();
  bench.control.OnResetDevice();
  EXPECT_EQ(bench.log.Take(), "reset3 reset2 reset1");
  EXPECT_EQ(bench.Frame(), "update3 | draw3 | capture3");
}

TEST(TaskControlTest, DisposalFollowsOwnership) {
  struct Disposal {
    const char* name;
    std::function<void(Bench&)> add;  // adds the task of id 4 (label 4)
    bool releaseOwnership;
    const char* removal;  // the calls of removing id 4
    bool survives;
  };
  // A factory-made task goes back through the factory, logging destroy4 before delete4. Releasing
  // ownership cancels either way of disposal, but Finalize is still called.
  const Disposal disposals[] = {
      {"factory-made", [](Bench& b) { b.control.AddTaskByFactory(4, 4, &b.factory); }, false,
       "final4 destroy4 delete4", false},
      {"owned object", [](Bench& b) { b.Add(4, true); }, false, "final4 delete4", false},
      {"object not owned", [](Bench& b) { b.Add(4, false); }, false, "final4", true},
      {"owned object released", [](Bench& b) { b.Add(4, true); }, true, "final4", true},
      {"factory-made released", [](Bench& b) { b.control.AddTaskByFactory(4, 4, &b.factory); }, true, "final4",
       true},
  };
  for (const Disposal& d : disposals) {
    SCOPED_TRACE(d.name);
    Bench bench;
    d.add(bench);
    ITask* task = bench.control.GetTaskById(4);
    ASSERT_NE(task, nullptr);
    if (d.releaseOwnership) {
      EXPECT_TRUE(bench.control.ReleaseOwnership(task));
      // After the release the container no longer disposes of the task, so the bench takes it
      // over, with plain delete even for a factory-made one.
      bench.kept.emplace_back(static_cast<RecordingTask*>(task));
    }
    EXPECT_EQ(bench.control.IsOwned(task), !d.survives);
    bench.log.Take();
    bench.control.RemoveTask(task);
    EXPECT_EQ(bench.log.Take(), d.removal);
    EXPECT_EQ(RecordingTask::Alive(), d.survives ? 1 : 0);
    EXPECT_FALSE(bench.control.IsExist(task));
  }
}

TEST(TaskControlTest, DestroyingTheContainerFinalisesAndDisposesEveryEntry) {
  // Log, factory and kept are declared before the container because its destructor still uses all
  // three.
  CallLog log;
  RecordingFactory factory(log);
  RecordingTask kept(log, 5);
  auto control = std::make_unique<CTaskControl>();
  control->AddTaskByFactory(2, 2, &factory);
  for (int id : {1, 3}) control->AddTask(new RecordingTask(log, id), id, true);
  control->AddTask(&kept, 5, false);
  // A task added while the container goes is removed too.
  static_cast<RecordingTask*>(control->GetTaskById(3))->On(TaskCall::Finalize, [&log, raw = control.get()] {
    raw->AddTask(new RecordingTask(log, 8), 8, true);
  });
  log.Take();
  control.reset();
  // Each entry is finalised and disposed of before the next one, from the largest id down. Label 8
  // is initialised in the middle but comes last, since it was added behind the entries being
  // removed. Label 5 has no delete, as it is not owned.
  EXPECT_EQ(log.Take(), "final5 final3 init8 delete3 final2 destroy2 delete2 final1 delete1 final8 delete8");
}

TEST(TaskControlTest, AContainerInAContainerPassesSuspensionDownAsARaisedCount) {
  Bench bench;
  auto* inner = new CTaskControl();
  ASSERT_TRUE(bench.control.AddTask(inner, 10, true));
  for (int id : {1, 2}) inner->AddTask(new RecordingTask(bench.log, id), id, true);
  // Task 2 starts with a count of 1. Suspending the container raises it to 2 and task 1 from 0 to
  // 1, so task 1 alone is told. Resuming lowers both, and task 2 stays suspended until it is
  // resumed directly.
  inner->SuspendTaskById(2);
  bench.log.Take();

  EXPECT_TRUE(bench.control.SuspendTask(inner));
  EXPECT_EQ(bench.log.Take(), "suspend1");
  EXPECT_TRUE(inner->IsSuspendById(1));
  bench.control.Update();
  bench.control.OnResetDevice();
  EXPECT_EQ(bench.log.Take(), "reset2 reset1");
  EXPECT_TRUE(bench.control.ResumeTask(inner));
  EXPECT_EQ(bench.log.Take(), "resume1");
  EXPECT_TRUE(inner->IsSuspendById(2));
  EXPECT_TRUE(inner->ResumeTaskById(2));
  EXPECT_EQ(bench.log.Take(), "resume2");
  EXPECT_EQ(bench.Frame(), "update2 update1 | draw1 draw2 | capture1 capture2");

  bench.control.RemoveTaskById(10);
  EXPECT_EQ(bench.log.Take(), "final2 delete2 final1 delete1");
}

// Tasks add, remove, suspend, resume, stop and re-key each other (themselves included) from their Update and
// Draw, for thousands of frames from a fixed seed, in a container and in a container held by it, which they also
// suspend and resume from inside its own walk. The log must satisfy the task contract throughout.
TEST(TaskControlTest, SeededStressKeepsTheContract) {
  // No id rolled below can therefore release the inner container, which keeps the cast to
  // RecordingTask in the release case right: the inner container is the one entry of another type.
  // RemoveAll can still drop it.
  constexpr int kInnerId = 1000;  // outside the ids the tasks pick
  CallLog log;
  std::set<RecordingTask*> callerOwned;  // not owned by a container: deleted after them
  std::mt19937 rng(0x5EED44u);
  // A plain remainder, because the C++ standard fixes the engine's sequence but not that of its
  // distributions; the same seed thus gives the same rolls with any library.
  auto roll = [&rng](uint32_t n) { return static_cast<int>(rng() % n); };
  int nextLabel = 1;
  int initialised = 0;
  {
    // Declared first so that it outlives both containers, which give factory-made tasks back to
    // it.
    RecordingFactory factory(log);
    CTaskControl inner;
    CTaskControl outer;
    CTaskControl* creating = nullptr;  // the container a factory-made task is armed for
    // act arms the tasks it creates and arm makes tasks call act, so one of them has to be
    // declared ahead as a std::function and filled in later.
    std::function<void(RecordingTask&, CTaskControl&)> arm;
    auto act = [&](RecordingTask& self, CTaskControl& home) {
      // A container calls only live, running tasks of its own.
      EXPECT_TRUE(home.IsExist(&self));
      EXPECT_FALSE(home.IsSuspend(&self));
      const int id = roll(40);
      switch (roll(26)) {
        case 0:
        case 1: {
          const bool owned = roll(4) != 0;
          auto* task = new RecordingTask(log, nextLabel++);
          // Armed before the add, because AddTask calls Initialize at once and the callback counts
          // it.
          arm(*task, home);
          if (!home.AddTask(task, id, owned)) {
            delete task;
          } else if (!owned) {
            callerOwned.insert(task);
          }
          break;
        }
        case 2:
          // The factory's hook receives the task alone, so the target container is noted here
          // before the call. Product -1 makes the factory return nothing.
          creating = &home;
          home.AddTaskByFactory(roll(8) == 0 ? -1 : nextLabel++, id, &factory);
          break;
        case 3:
        case 4:
          home.RemoveTaskById(id);
          break;
        case 5:
          home.RemoveTask(&self);
          break;
        case 6:
        case 7:
          home.SuspendTaskById(id);
          break;
        case 8:
        case 9:
        case 10:
          home.ResumeTaskById(id);
          break;
        case 11:
          home.ChangeIdById(id, roll(40));
          break;
        case 12:
          home.ChangeId(&self, id);
          break;
        case 13:
          home.SetUpdateStopById(id, roll(2) == 0);
          break;
        case 14:
          home.SetDrawStopById(id, roll(2) == 0);
          break;
        case 15:
          // The pointer is fetched before the release, while the id names this entry, and recorded
          // after it, as the container will no longer delete the task.
          if (ITask* task = home.GetTaskById(id); task != nullptr && home.ReleaseOwnershipById(id)) {
            callerOwned.insert(static_cast<RecordingTask*>(task));
          }
          break;
        case 16:
          if (roll(50) == 0) home.RemoveAll();
          break;
        case 17:
          if (const int r = roll(20); r == 0) {
            home.SuspendAllTask();
          } else if (r == 1) {
            home.ResumeAllTask();
          }
          break;
        case 18:
          // Called by a task of the inner container, this suspends the very walk it is called
          // from. Suspends are eight times rarer than the resumes below, so the inner container is
          // not left idle for long.
          if (roll(8) == 0) outer.SuspendTaskById(kInnerId);
          break;
        case 19:
          outer.ResumeTaskById(kInnerId);
          break;
        default:
          break;
      }
    };
    arm = [&](RecordingTask& task, CTaskControl& home) {
      // No Finalize callback is set: the containers are destroyed after act and arm, and
      // finalising their last tasks must not call into them.
      task.On(TaskCall::Update, [&act, &task, &home] { act(task, home); });
      task.On(TaskCall::Draw, [&act, &task, &home] { act(task, home); });
      task.On(TaskCall::Initialize, [&initialised] { ++initialised; });
    };
    factory.onCreate = [&](RecordingTask& task) { arm(task, *creating); };

    const auto fill = [&](CTaskControl& home, int count) {
      // Ends because the targets of 12 and 6 stay below the 40 possible ids: a taken id is refused
      // and the next turn rolls another.
      while (home.GetCount() < count) {
        auto* task = new RecordingTask(log, nextLabel++);
        arm(*task, home);
        if (!home.AddTask(task, roll(40), true)) delete task;
      }
    };
    const auto checkIds = [](CTaskControl& home) {
      // Live ids are unique and the index query ends where the count does.
      std::set<int> ids;
      const int count = home.GetCount();
      for (int i = 0; i < count; ++i) ids.insert(home.GetIdAt(i));
      return static_cast<int>(ids.size()) == count && home.GetIdAt(count) == kNoTaskId;
    };
    for (int frame = 0; frame < 4000; ++frame) {
      // RemoveAll on the outer container may have dropped the inner one, which survives because it
      // is not owned.
      if (!outer.IsExist(&inner)) outer.AddTask(&inner, kInnerId, false);
      fill(outer, 12);
      fill(inner, 6);
      // A suspended task cannot act, so if all were suspended none could resume another; these
      // calls from outside keep the run going.
      for (int i = 0; i < 4; ++i) outer.ResumeTaskById(roll(40));
      for (int i = 0; i < 2; ++i) inner.ResumeTaskById(roll(40));
      if (roll(4) == 0) outer.ResumeTaskById(kInnerId);
      outer.Update();
      if (roll(3) != 0) outer.Draw();
      if (roll(100) == 0) outer.DrawCapture();
      if (roll(200) == 0) outer.OnResetDevice();
      if (roll(400) == 0) outer.Suspend();
      if (roll(400) == 0) outer.Resume();
      ASSERT_TRUE(checkIds(outer)) << "frame " << frame;
      ASSERT_TRUE(checkIds(inner)) << "frame " << frame;
    }
  }
  // Both containers are gone here, so no entry refers to these tasks any more; the log still
  // exists to take their delete calls.
  for (RecordingTask* task : callerOwned) delete task;

  // Initialize and Finalize exactly once per entry, nothing after Finalize, every task disposed of once.
  EXPECT_EQ(LifecycleFaults(log, true), "");
  // Guards against a run that passes by doing nothing: the first fills add fewer than 20 tasks, so
  // passing 2000 needs steady removal and adding.
  EXPECT_GT(initialised, 2000);
  EXPECT_EQ(RecordingTask::Alive(), 0);
}

}  // namespace
