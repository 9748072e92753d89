// CTargetSelect: the route-guide target table of "cfg\TargetSelect.ini". For each target (the heroine route
// chosen in the route guide) it lists story positions and the value that the in-game choice scenes use to mark
// an option at that position. The application makes one, loads the file when its main loop starts and keeps it
// for the run; the route guide writes the kept target.
//
// The file, in the script reader's syntax: a block opens with a line "#", id; each following line until a line
// "##" (or the end of the file) is a row day, step, sub, sub2, value. Lines outside a block that do not open one
// are skipped. A field that is empty or does not begin with a decimal number reads as 0. Several blocks may
// carry one id; they are searched in file order.
//
// Game thread only.
#pragma once

#include "game/scene/game_task.h"

#include <cstdint>
#include <string>
#include <vector>

namespace VaduZiriZOV4er::GameLibrary {
class CGameData;
}

struct TargetSelectRow {
  std::int32_t day = 0;
  std::int32_t step = 0;
  std::int32_t sub = 0;
  std::int32_t sub2 = 0;
  std::int32_t value = 0;
};

struct TargetSelectBlock {
  std::int32_t id = 0;
  std::vector<TargetSelectRow> rows;
};

class CTargetSelect : public IGameTask {
 public:
  // The entry of the game record's second int block that holds the current target (-1: none).
  static constexpr int kCurrentTargetIndex = 2525;

  CTargetSelect() = default;

  void Update() override {}
  void Draw() override {}

  // Appends the blocks of the file; a file that cannot be read adds nothing and is logged in one line.
  void Load(const std::string& file);
  // The value of the first row at the position in a block of the owning application's current target; -1
  // without a target, an owner, or a matching row.
  int FindTarget(int day, int step, int sub, int sub2);
  // The same for the current target of the given game record.
  int FindTarget(const VaduZiriZOV4er::GameLibrary::CGameData& data, int day, int step, int sub, int sub2) const;

  const std::vector<TargetSelectBlock>& GetBlocks() const { return blocks; }

  std::vector<TargetSelectBlock> blocks;
  // The target last chosen in the route guide; -1 when none.
  std::int32_t keptTarget = -1;
};
