/*
 * Turns a decision point into a script name by walking constant tables and returning the first row
 * whose columns all accept the point. Choices and action selections have separate tables, chosen
 * by the inner kind. A column without values is a wildcard, so row order matters wherever two rows
 * could match. The file list is built from the same tables, so a name added to a row shows up in
 * both.
 */
#include "game/story/environment_script.h"

#include "game/story/story_slots.h"

#include <algorithm>
#include <cstddef>

namespace Story {
namespace {

// A set of accepted values; no value given accepts any.
struct Values {
  // Only the first count entries of value are in use. The rest are zero-filled and must stay out
  // of the search, or an id or sub of 0 would be accepted by accident.
  std::size_t count;
  int value[6];
  bool Accepts(int v) const { return count == 0 || std::find(value, value + count, v) != value + count; }
};
constexpr Values kAny{0, {}};
constexpr Values One(int v) { return {1, {v}}; }

struct ChoiceRow {
  int day;  // 0: any day
  Values first, second, third;
  const char* name;
};

// Tried from the top: a first id of 0, 3 or 10 that fails its own row falls through to rows none of which
// names it.
constexpr ChoiceRow kChoiceRows[] = {
    {0, One(0), One(1), One(2), "sen_000"},
    {0, One(3), One(4), kAny, "sen_001"},
    {8, One(10), One(11), kAny, "sen_002"},
    {9, One(10), One(11), kAny, "sen_003"},
    {0, One(20), One(21), kAny, "sen_004"},
    {0, One(33), One(34), kAny, "sen_005"},
    {0, One(49), One(32), kAny, "sen_006"},
    {0, One(27), One(28), kAny, "sen_007"},
    {0, One(25), One(26), kAny, "sen_008"},
    {0, One(15), One(16), kAny, "sen_009"},
    {0, One(22), One(23), kAny, "sen_010"},
    {0, One(35), One(36), kAny, "sen_011"},
    {0, One(29), One(30), kAny, "sen_012"},
    {0, {2, {12, 37}}, One(38), kAny, "sen_013"},
    {0, One(39), One(40), kAny, "sen_014"},
    {0, One(31), One(32), kAny, "sen_015"},
    {0, One(41), One(42), kAny, "sen_016"},
    {0, One(47), One(48), kAny, "sen_017"},
    {0, One(43), One(44), kAny, "sen_018"},
    {0, One(45), One(46), kAny, "sen_019"},
};

// All three columns have to accept. Step 10004 stands in two rows that sub tells apart: 5, 10 or
// 16 leads to sen_030, while 61 leads to sen_032 if sub2 fits as well.
struct ActionRow {
  Values step, sub, sub2;
  const char* name;
};

constexpr ActionRow kActionRows[] = {
    {One(3171), One(0), One(0), "sen_020"},
    {One(4160), One(0), One(0), "sen_021"},
    {One(5100), One(0), One(0), "sen_022"},
    {One(6120), One(0), One(0), "sen_023"},
    {One(8056), One(1), One(0), "sen_024"},
    {One(8091), One(1), One(0), "sen_025"},
    {{5, {9010, 9020, 9030, 9040, 9050}}, kAny, kAny, "sen_026"},
    {One(9141), {3, {10, 20, 30}}, One(0), "sen_027"},
    {One(9370), {6, {10, 20, 30, 40, 50, 60}}, One(0), "sen_028"},
    {One(10004), {3, {5, 10, 16}}, One(0), "sen_030"},
    {One(10004), One(61), {4, {12, 22, 32, 41}}, "sen_032"},
    {One(10011), One(0), One(0), "sen_029"},
    {One(10047), {3, {10, 20, 30}}, One(0), "sen_031"},
    {One(10200), {4, {10, 20, 30, 40}}, One(0), "sen_033"},
};

}  // namespace

// Options 10 and 11 give sen_002 on day 8, sen_003 on day 9 and an empty name on other days.
// Options 0, 1 and 5 give an empty name too, since the only row starting with 0 wants 2 as its
// third id.
std::string EnvironmentScriptName(const DecisionPoint& point) {
  if (point.innerKind == GAME_MAIN_SELECTION) {
    for (const ChoiceRow& row : kChoiceRows) {
      if ((row.day == 0 || row.day == point.day) && row.first.Accepts(point.option[0]) &&
          row.second.Accepts(point.option[1]) && row.third.Accepts(point.option[2]))
        return row.name;
    }
  } else if (point.innerKind == GAME_MAIN_SELECTION_ACTION) {
    for (const ActionRow& row : kActionRows) {
      if (row.step.Accepts(point.step) && row.sub.Accepts(point.sub) && row.sub2.Accepts(point.sub2)) return row.name;
    }
  }
  return {};
}

std::vector<std::string> EnvironmentScriptFiles() {
  std::vector<std::string> files;
  auto add = [&files](const char* name) {
    std::string file = std::string("scr\\") + name + ".txt";
    // Rows may share a name; its file is then listed once, at the place of its first row.
    if (std::find(files.begin(), files.end(), file) == files.end()) files.push_back(std::move(file));
  };
  for (const ChoiceRow& row : kChoiceRows) add(row.name);
  for (const ActionRow& row : kActionRows) add(row.name);
  return files;
}

}  // namespace Story
