/*
 * Carries the story records and talk state over a window-size change in two halves that must run
 * in order on the same object. Write saves the records and notes each success in m_Written;
 * ReadAndRestore reads back just those files, then clears the notes. A replay's talk state travels
 * in m_pReplayTalk instead of a file.
 */
#include "game/story/change_window_records.h"

#include "base/debug/debug_print.h"
#include "game/story/game_main_scene.h"
#include "platform/win32/file.h"
#include "talk/data/game_data.h"
#include "talk/manager/talk_manager.h"
#include "platform/win32/path.h"

using VaduZiriZOV4er::DebugPrintAlways;
using VaduZiriZOV4er::GameLibrary::CGameData;
using VaduZiriZOV4er::GameLibrary::TalkManagerData;

namespace {

bool IsReplay(const CGameMainScene* story) { return story != nullptr && story->IsPlayView(); }

// The game's story scene whose talk state the files carry: none for a replay's scene.
CGameMainScene* GameStory(CApp* app, const CGameMainScene* story) {
  // Null also when the application has no story scene, so callers must test the result.
  return IsReplay(story) ? nullptr : app->m_pGameMainScene;
}

}  // namespace

// History files count from 0, so index 1 maps to history file 0 and index 25 to file 24.
std::string CChangeWindowRecords::FileOf(int index) {
  return index == 0 ? CApp::ChangeWindowFile() : CApp::ChangeWindowHistoryFile(index - 1);
}

void CChangeWindowRecords::Write(CApp* app, CGameMainScene* story) {
  m_Written.fill(false);
  m_pReplayTalk.reset();
  if (app == nullptr) return;
  if (IsReplay(story) && app->m_pReplayTalkManager != nullptr)
    m_pReplayTalk = std::make_unique<TalkManagerData>(app->m_pReplayTalkManager->GetData());
  CGameMainScene* game = GameStory(app, story);
  // Starting at 1 leaves m_Written[0] false, which makes ReadAndRestore skip the current record
  // too.
  for (int index = game != nullptr ? 0 : 1; index < CApp::kRecordCount; ++index) {
    CGameData& record = app->GetRecord(index);
    if (index == 0) {
      // Must come before Save, or the file would carry an outdated talk state.
      game->StoreTalkState();
      record.m_Comment.clear();
    }
    const std::string file = FileOf(index);
    const bool written = record.Save(file, true);
    m_Written[static_cast<std::size_t>(index)] = written;
    if (!written) DebugPrintAlways("CChangeWindowRecords::Write() 保存できないため今の記録のまま続けます : %s",
                                   platform::PathForPeople(file).c_str());
  }
}

void CChangeWindowRecords::ReadAndRestore(CApp* app, CGameMainScene* story, int kind) {
  if (app == nullptr) return;
  auto staging = std::make_unique<CGameData>();
  for (int index = 0; index < CApp::kRecordCount; ++index) {
    // A file not written this time (logged then) is not read: an older one may lie there.
    if (!m_Written[static_cast<std::size_t>(index)]) continue;
    const std::string file = FileOf(index);
    if (!app->ReadRecordFile(index, file, staging.get()))
      DebugPrintAlways("CChangeWindowRecords::Read() 読み込めないため今の記録のまま続けます : %s",
                       platform::PathForPeople(file).c_str());
  }
  staging.reset();
  // Runs after all reads and covers unwritten indices too, so leftovers from an earlier change go
  // as well.
  for (int index = 0; index < CApp::kRecordCount; ++index) DeleteFileA(FileOf(index).c_str());
  m_Written.fill(false);
  if (CGameMainScene* game = GameStory(app, story)) {
    game->RestoreTalkState();
  } else if (IsReplay(story)) {
    // The state goes in before the inner scene restarts, since that scene runs on the new manager.
    if (m_pReplayTalk && app->m_pReplayTalkManager != nullptr) app->m_pReplayTalkManager->SetData(*m_pReplayTalk);
    story->StartInnerScene(kind, 0, 0);
  }
  m_pReplayTalk.reset();
}
