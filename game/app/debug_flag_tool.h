// The developer's flag tool: with "DebugMode" on, F9 in the game window opens dialog 101 ("！フラグ操作ツール！")
// over it, modally on the game thread, to change the story position (STEP, SUB, SUB2) of the current game
// record and set up to three story flags; "フラグ取得" reads the three flags' current values into the dialog. OK
// writes the position and the flags and cuts the main talk short (script ended, then reset), so that the talk
// scene runs the step table from the new position at its next update; Cancel changes nothing.
//
// Text that is no number reads as 0. A field of -1 leaves its flag alone; a flag number outside 0-599 is
// skipped with one log line (nothing is read or written); a STEP without a row in the step table is written as
// typed, with one log line naming it. Game thread only.
#pragma once

#include "platform/win32/types.h"

#include <cstdint>

namespace VaduZiriZOV4er::GameLibrary {
class CGameData;
class CTalkManager;
}  // namespace VaduZiriZOV4er::GameLibrary

namespace DebugFlagTool {

constexpr int kTemplateId = 101;
enum Control : int {
  kStepEdit = 1002,
  kSubEdit = 1003,
  kSub2Edit = 1004,
  kFlagEdit1 = 1005,   // then its value edit, and the same for flags 2 and 3
  kValueEdit1 = 1006,
  kReadButton = 1011,
};
constexpr int kPairs = 3;
// The number edit of pair i (0-2) and its value edit.
constexpr int FlagEdit(int i) { return kFlagEdit1 + 2 * i; }
constexpr int ValueEdit(int i) { return kValueEdit1 + 2 * i; }

// The nine integers between the dialog and the record.
struct Fields {
  std::int32_t step = 0, sub = 0, sub2 = 0;
  std::int32_t number[kPairs] = {-1, -1, -1};
  std::int32_t value[kPairs] = {-1, -1, -1};
};

// Makes dialog 101 known to the dialog host (again after another registration replaced it).
void RegisterTemplate();
// Opens the tool over owner for record and talk; true when OK was pressed and applied.
bool Run(HWND owner, VaduZiriZOV4er::GameLibrary::CGameData* record, VaduZiriZOV4er::GameLibrary::CTalkManager* talk);
// Writes the position and the pairs with both fields other than -1 into record, as OK does.
void Apply(const Fields& fields, VaduZiriZOV4er::GameLibrary::CGameData& record);

}  // namespace DebugFlagTool
