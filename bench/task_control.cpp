// 20,000 tasks added under ids in a shuffled order and then removed by id in another shuffled order, through
// CTaskControl and through CTaskControlWithTrans (with one Update at the end, which collects the removed
// entries), beside a sorted std::vector of (id, task) pairs doing the same inserts and erases. Each iteration is one whole
// round (the target: well under 100 ms).
#include <benchmark/benchmark.h>

#include "gamebase/task/task_control.h"
#include "gamebase/task/task_control_with_trans.h"

#include <algorithm>
#include <memory>
#include <numeric>
#include <random>
#include <utility>
#include <vector>

namespace {

using VaduZiriZOV4er::GameBase::CTaskBase;
using VaduZiriZOV4er::GameBase::CTaskControl;
using VaduZiriZOV4er::GameBase::CTaskControlWithTrans;
using VaduZiriZOV4er::GameBase::ITask;

constexpr int kTasks = 20000;

class IdleTask : public CTaskBase {
 public:
  void Update() override {}
  void Draw() override {}
};

struct Order {
  std::vector<int> add, remove;
};

const Order& TheOrder() {
  static const Order order = [] {
    Order o;
    o.add.resize(kTasks);
    std::iota(o.add.begin(), o.add.end(), 1);
    std::mt19937 random(20000);
    std::shuffle(o.add.begin(), o.add.end(), random);
    o.remove = o.add;
    std::shuffle(o.remove.begin(), o.remove.end(), random);
    return o;
  }();
  return order;
}

void BM_TaskControl(benchmark::State& state) {
  const Order& order = TheOrder();
  IdleTask task;
  for (auto _ : state) {
    CTaskControl control;
    for (int id : order.add) control.AddTask(&task, id, false);
    for (int id : order.remove) control.RemoveTaskById(id);
    benchmark::DoNotOptimize(control.GetCount());
  }
}

void BM_TaskControlWithTrans(benchmark::State& state) {
  const Order& order = TheOrder();
  IdleTask task;
  for (auto _ : state) {
    CTaskControlWithTrans control{std::unique_ptr<CTaskControlWithTrans::ITransiter3D>()};
    for (int id : order.add) control.AddTask(&task, id, false);
    for (int id : order.remove) control.RemoveTaskById(id);
    control.Update();
    benchmark::DoNotOptimize(control.GetCount());
  }
}

// The reference: binary search and move in one sorted array.
void BM_SortedVector(benchmark::State& state) {
  const Order& order = TheOrder();
  IdleTask task;
  using Entry = std::pair<int, ITask*>;
  const auto byId = [](const Entry& e, int id) { return e.first < id; };
  for (auto _ : state) {
    std::vector<Entry> entries;
    for (int id : order.add) {
      const auto at = std::lower_bound(entries.begin(), entries.end(), id, byId);
      if (at == entries.end() || at->first != id) entries.insert(at, Entry{id, &task});
    }
    for (int id : order.remove) {
      const auto at = std::lower_bound(entries.begin(), entries.end(), id, byId);
      if (at != entries.end() && at->first == id) entries.erase(at);
    }
    benchmark::DoNotOptimize(entries.size());
  }
}

}  // namespace

BENCHMARK(BM_TaskControl)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TaskControlWithTrans)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SortedVector)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
