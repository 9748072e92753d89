#include "game/scene/target_select.h"

#include "base/debug/debug_print.h"
#include "base/file/script_reader.h"
#include "base/util/utility.h"
#include "game/app/app.h"
#include "talk/data/game_data.h"

#include <climits>
#include <cstdlib>

namespace {

constexpr int kHeadFields = 10;
constexpr int kRowFields = 5;

// A decimal field: leading blanks, a sign and digits; an empty field, or one that does not begin with a
// number, reads as 0, and a number beyond the int32 range is held at its end.
std::int32_t ParseField(const std::string& field) {
  const char* begin = field.c_str();
  char* end = nullptr;
  const long long value = std::strtoll(begin, &end, 10);
  if (end == begin) return 0;
  if (value < INT32_MIN) return INT32_MIN;
  if (value > INT32_MAX) return INT32_MAX;
  return static_cast<std::int32_t>(value);
}

}  // namespace

void CTargetSelect::Load(const std::string& file) {
  VaduZiriZOV4er::Base::File::CScriptReader reader;
  if (!reader.Load(file)) {
    // The table is optional: without it every lookup finds nothing, and the game goes on.
    VaduZiriZOV4er::DebugPrintOnce(VaduZiriZOV4er::Base::GetFullPath(file), "CTargetSelect::Load() 読み込めないため目標表は空です : %s (%s)", file.c_str(),
                                   reader.GetFault().c_str());
    return;
  }
  std::string fields[kHeadFields];
  bool anyLine = false;
  while (reader.ReadLine(fields, kHeadFields)) {
    anyLine = true;
    if (fields[0] != "#") continue;
    TargetSelectBlock block;
    block.id = ParseField(fields[1]);
    std::string row[kRowFields];
    while (reader.ReadLine(row, kRowFields)) {
      if (row[0] == "##") break;
      block.rows.push_back(
          {ParseField(row[0]), ParseField(row[1]), ParseField(row[2]), ParseField(row[3]), ParseField(row[4])});
    }
    blocks.push_back(std::move(block));
  }
  if (anyLine && blocks.empty())
    VaduZiriZOV4er::DebugPrintOnce(VaduZiriZOV4er::Base::GetFullPath(file), "CTargetSelect::Load() 読み込めないため目標表は空です : %s (%s)", file.c_str(),
                                   VaduZiriZOV4er::Base::File::CScriptReader::kNothingUsable);
}

int CTargetSelect::FindTarget(int day, int step, int sub, int sub2) {
  if (m_pMediator == nullptr) return -1;
  return FindTarget(m_pMediator->m_GameData, day, step, sub, sub2);
}

int CTargetSelect::FindTarget(const VaduZiriZOV4er::GameLibrary::CGameData& data, int day, int step, int sub,
                              int sub2) const {
  if (static_cast<int>(data.m_IntB.size()) <= kCurrentTargetIndex) return -1;
  const std::int32_t target = data.m_IntB[kCurrentTargetIndex];
  if (target == -1) return -1;
  for (const TargetSelectBlock& block : blocks) {
    if (block.id != target) continue;
    for (const TargetSelectRow& row : block.rows) {
      if (row.day == day && row.step == step && row.sub == sub && row.sub2 == sub2) return row.value;
    }
  }
  return -1;
}
