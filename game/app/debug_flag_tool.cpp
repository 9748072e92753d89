/*
 * Edits the story position and up to three flags of a game record through a modal dialog. Run
 * copies the position into g_Fields, the dialog procedure fills its controls from there and copies
 * them back on OK, and Apply then writes the result into the record. The record is untouched while
 * the dialog is open. g_Fields and g_pRecord are shared without a lock, so everything has to stay
 * on one thread.
 */
#include "game/app/debug_flag_tool.h"

#include "base/debug/debug_print.h"
#include "base/util/utility.h"
#include "game/story/step_table.h"
#include "game/story/story_slots.h"
#include "platform/win32/dialog.h"
#include "platform/win32/window.h"
#include "talk/data/game_data.h"
#include "talk/manager/talk_manager.h"

#include <cstdio>
#include <string>

namespace GameLibrary = VaduZiriZOV4er::GameLibrary;
using platform::dialog::ControlKind;

namespace DebugFlagTool {
namespace {

// The dialog's text limit for a field.
constexpr int kFieldChars = 255;

// What the dialog edits: kept for the dialog procedure, which gets no context of its own.
Fields g_Fields;
// Non-null exactly while the dialog runs, so it also serves Run as the mark that the tool is
// already open.
GameLibrary::CGameData* g_pRecord = nullptr;

// Guards the direct indexing of m_Flag, whose index is cast to an unsigned type: a negative number
// would become a huge index.
bool ValidFlag(std::int32_t number) { return number >= 0 && number < GameLibrary::CGameData::kFlagCount; }

void LogOutOfRange(std::int32_t number) {
  VaduZiriZOV4er::DebugPrintAlways("フラグ操作ツール: フラグ番号 %d は範囲外です (0-%d)。この組は飛ばします", number,
                                   GameLibrary::CGameData::kFlagCount - 1);
}

void SetField(HWND dialog, int id, std::int32_t value) {
  const std::string text = std::to_string(value);
  SetDlgItemTextA(dialog, id, text.c_str());
}

std::int32_t ReadField(HWND dialog, int id) {
  // Zero-filled, so a read that delivers nothing leaves an empty string for the conversion.
  char buffer[kFieldChars + 1] = {};
  GetDlgItemTextA(dialog, id, buffer, sizeof(buffer));
  return VaduZiriZOV4er::Base::StringToInt(buffer);
}

// "フラグ取得": each pair's number that is not -1 shows its flag's value; nothing else changes.
void ReadFlagsIntoDialog(HWND dialog) {
  for (int i = 0; i < kPairs; ++i) {
    const std::int32_t number = ReadField(dialog, FlagEdit(i));
    if (number == -1) continue;
    if (!ValidFlag(number) || g_pRecord == nullptr) {
      // A bad number is logged, while a missing record is passed over silently; either way the
      // value field keeps what it showed.
      if (!ValidFlag(number)) LogOutOfRange(number);
      continue;
    }
    SetField(dialog, ValueEdit(i), g_pRecord->m_Flag[static_cast<std::size_t>(number)].value);
  }
}

// Returning TRUE marks a message as handled, FALSE leaves it to the default dialog handling.
// g_Fields is written back under IDOK alone, so the read button and Cancel leave it as Run filled
// it.
INT_PTR CALLBACK DialogProc(HWND dialog, UINT msg, WPARAM w, LPARAM) {
  if (msg == WM_INITDIALOG) {
    SetField(dialog, kStepEdit, g_Fields.step);
    SetField(dialog, kSubEdit, g_Fields.sub);
    SetField(dialog, kSub2Edit, g_Fields.sub2);
    for (int i = 0; i < kPairs; ++i) {
      SetField(dialog, FlagEdit(i), g_Fields.number[i]);
      SetField(dialog, ValueEdit(i), g_Fields.value[i]);
    }
    return TRUE;
  }
  if (msg != WM_COMMAND) return FALSE;
  switch (LOWORD(w)) {
    case kReadButton:
      ReadFlagsIntoDialog(dialog);
      return TRUE;
    case IDOK:
      g_Fields.step = ReadField(dialog, kStepEdit);
      g_Fields.sub = ReadField(dialog, kSubEdit);
      g_Fields.sub2 = ReadField(dialog, kSub2Edit);
      for (int i = 0; i < kPairs; ++i) {
        g_Fields.number[i] = ReadField(dialog, FlagEdit(i));
        g_Fields.value[i] = ReadField(dialog, ValueEdit(i));
      }
      // This code becomes the return value of DialogBoxParamA, by which Run tells OK from Cancel.
      EndDialog(dialog, IDOK);
      return TRUE;
    case IDCANCEL:
      EndDialog(dialog, IDCANCEL);
      return TRUE;
    default:
      return FALSE;
  }
}

}  // namespace

void RegisterTemplate() {
  platform::dialog::Template t{"！フラグ操作ツール！", 316, 102, "MS Shell Dlg", 8, {}};
  // Adds a label and its edit box as a pair. The first number row puts its label at 7, 62 wide,
  // and its edit at 7 + 62 + 2 = 71; that ends at 121, just before the value label at 125.
  const auto field = [&](const char* label, int id, int x, int labelWidth, int y) {
    t.controls.push_back({-1, ControlKind::kTextRight, label, x, y + 2, labelWidth, 10});
    t.controls.push_back({id, ControlKind::kEdit, "", x + labelWidth + 2, y, 50, 13});
  };
  field("step:", kStepEdit, 7, 24, 7);
  field("sub:", kSubEdit, 90, 20, 7);
  field("sub2:", kSub2Edit, 169, 24, 7);
  for (int i = 0; i < kPairs; ++i) {
    char number[32], value[32];
    std::snprintf(number, sizeof number, "フラグ番号%d：", i + 1);
    std::snprintf(value, sizeof value, "数値%d：", i + 1);
    const int y = 28 + 20 * i;
    field(number, FlagEdit(i), 7, 62, y);
    field(value, ValueEdit(i), 125, 36, y);
  }
  t.controls.push_back({kReadButton, ControlKind::kButton, "フラグ取得", 252, 28, 57, 14});
  t.controls.push_back({IDOK, ControlKind::kDefaultButton, "セット", 252, 64, 57, 14});
  t.controls.push_back({IDCANCEL, ControlKind::kButton, "キャンセル", 252, 82, 57, 14});
  platform::dialog::RegisterTemplate(kTemplateId, t);
}

void Apply(const Fields& fields, GameLibrary::CGameData& record) {
  record.m_IntB[Story::IB_STEP] = fields.step;
  record.m_IntB[Story::IB_SUB] = fields.sub;
  record.m_IntB[Story::IB_SUB2] = fields.sub2;
  if (StepTable::StoryTable().Find(fields.step) == nullptr)
    VaduZiriZOV4er::DebugPrintAlways("フラグ操作ツール: STEP %d は段階表にありません。そのまま書き込みます", fields.step);
  for (int i = 0; i < kPairs; ++i) {
    // Either half being -1 skips the pair, so this tool cannot set a flag to -1.
    if (fields.number[i] == -1 || fields.value[i] == -1) continue;
    if (!ValidFlag(fields.number[i])) {
      LogOutOfRange(fields.number[i]);
      continue;
    }
    record.SetFlag(fields.number[i], fields.value[i]);
  }
}

bool Run(HWND owner, GameLibrary::CGameData* record, GameLibrary::CTalkManager* talk) {
  // The dialog's loop dispatches the game window's messages too: F9 there while it is open opens no second one.
  if (record == nullptr || g_pRecord != nullptr) return false;
  g_pRecord = record;
  // Clears what the previous opening left, so the flag pairs start at -1 and an untouched pair
  // changes nothing on OK.
  g_Fields = Fields{};
  g_Fields.step = record->m_IntB[Story::IB_STEP];
  g_Fields.sub = record->m_IntB[Story::IB_SUB];
  g_Fields.sub2 = record->m_IntB[Story::IB_SUB2];
  RegisterTemplate();
  const INT_PTR result =
      DialogBoxParamA(nullptr, MAKEINTRESOURCEA(kTemplateId), owner, DialogProc, 0);
  // Cleared on every outcome, before the result is tested; otherwise a cancelled dialog would
  // block all later openings.
  g_pRecord = nullptr;
  if (result != IDOK) return false;
  Apply(g_Fields, *record);
  // Without a talk the record is still changed and the result is still true.
  if (talk != nullptr) {
    talk->SetScriptEnded(true);
    talk->Reset();
  }
  return true;
}

}  // namespace DebugFlagTool
