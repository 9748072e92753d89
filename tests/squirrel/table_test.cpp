// The table's walk where scripts cannot reach in a test's time: order numbers running out while a walk is open.
#include "squirrel/vm/vm.h"

#include <gtest/gtest.h>

#include <set>

namespace {

using namespace VaduZiriZOV4er::Squirrel;

TEST(ScriptTable, OrderNumbersRunningOutDuringAWalkNeitherRepeatNorLoop) {
  SQVM vm;
  Table* t = vm.NewTable();
  for (int32_t i = 0; i < 20; ++i) vm.TableSet(t, Value::Integer(i), Value::Integer(i));
  t->next_order = UINT32_MAX - 5;  // as after four thousand million slots made
  Table::Walk walk;
  walk.limit = t->next_order;
  Value key, value;
  std::set<int32_t> seen;
  int32_t made = 100;
  int steps = 0;
  while (t->Next(&walk, &key, &value)) {
    ASSERT_LT(++steps, 1000) << "the walk does not end";
    EXPECT_TRUE(seen.insert(key.i).second) << "visited twice: " << key.i;
    EXPECT_EQ(key.aux, 0u);
    Value removed;
    if (key.i % 3 == 0) t->Remove(key, &removed);
    vm.TableSet(t, Value::Integer(made), Value::Integer(made));  // crosses the end of the numbers
    ++made;
  }
  EXPECT_LE(t->next_order, t->used);
  // The slots made before the walk and present since were visited until the numbers started again.
  for (int32_t i = 0; i < 5; ++i) EXPECT_EQ(seen.count(i), 1u) << i;
  for (const int32_t k : seen) EXPECT_LT(k, 100) << "a slot made during the walk was visited";
  // Every slot is still found after the packing, and a new walk visits each once.
  for (int32_t i = 100; i < made; ++i) EXPECT_NE(t->Find(Value::Integer(i)), nullptr) << i;
  Table::Walk again;
  again.limit = t->next_order;
  seen.clear();
  while (t->Next(&again, &key, &value)) EXPECT_TRUE(seen.insert(key.i).second) << "visited twice: " << key.i;
  EXPECT_EQ(seen.size(), t->count);
}

}  // namespace
