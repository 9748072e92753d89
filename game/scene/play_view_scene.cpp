/*
 * Runs a paged gallery of replays and connects it to the application for saving, starting and
 * coming back. Initialize sets up the menu bar, the replay talk manager, the catalogue and the
 * grid; Update then moves slides on, offers the pointer to the buttons and turns a pushed one into
 * a slide or a replay. SelectCategory and SelectPage fill the slots from the catalogue.
 * _StartReplay has the return state written first, then passes the story position on in a global.
 * A setting carries the started slot across the replay, so that Update can release its button
 * afterwards.
 */
#include "game/scene/play_view_scene.h"

#include "base/debug/debug_print.h"
#include "game/scene/cg_view_scene.h"
#include "game/scene/menu_layout.h"
#include "game/widget/widget_picture.h"
#include "talk/data/game_data.h"
#include "talk/manager/talk_manager.h"
#include "talk/record/setting_index.h"
#include "base/util/utility.h"

#include <algorithm>
#include <string>

namespace G3D = VaduZiriZOV4er::Base::Graphics::Graphics3D;
namespace Setting = VaduZiriZOV4er::GameLibrary::Setting;
using VaduZiriZOV4er::DebugPrintAlways;
using VaduZiriZOV4er::DebugPrintOnce;
using VaduZiriZOV4er::GameBase::CButton;

using namespace WidgetLook;

namespace {
constexpr const char* kPlayViewSceneOwner = "CPlayViewScene";
constexpr const char* kMusicFile = "bgm\\bgm11.ogg";
constexpr int kPlayViewSceneMusicLevel = 500, kPlayViewSceneMusicFadeMs = 500;
constexpr int kPlayViewSceneCallFrames = 30;
// A started slot is stored with 100 added, so slot 4 becomes 104. Update takes 0 to 8 for a
// return, so the raised value does not release the entry at once.
constexpr int kPlayViewSceneNoPick = -1, kPlayViewScenePickRaised = 100;
constexpr int kPlayViewSceneLabelCell = 3;

static_assert(CPlayViewScene::kCategoryCount == GalleryGrid::kPageCount, "a figure for each category");
// The layout names of the buttons for scripted input.
constexpr const char* kTabNames[CPlayViewScene::kCategoryCount] = {
    "PLAY_CATEGORY0", "PLAY_CATEGORY1", "PLAY_CATEGORY2", "PLAY_CATEGORY3",
    "PLAY_CATEGORY4", "PLAY_CATEGORY5", "PLAY_CATEGORY6"};
constexpr const char* kPageNames[CPlayViewScene::kPageCount] = {
    "PLAY_PAGE0", "PLAY_PAGE1", "PLAY_PAGE2", "PLAY_PAGE3", "PLAY_PAGE4",
    "PLAY_PAGE5", "PLAY_PAGE6", "PLAY_PAGE7", "PLAY_PAGE8", "PLAY_PAGE9"};
constexpr const char* kEntryNames[CPlayViewScene::kSlotCount] = {
    "PLAY_ENTRY0", "PLAY_ENTRY1", "PLAY_ENTRY2", "PLAY_ENTRY3", "PLAY_ENTRY4",
    "PLAY_ENTRY5", "PLAY_ENTRY6", "PLAY_ENTRY7", "PLAY_ENTRY8"};
}  // namespace

// ---- the application's side of a replay ---------------------------------------------------------------------

void CAppReplayHost::CreateReplayTalk() {
  if (m_pApp != nullptr) m_pApp->CreatePlayViewTalkManager();
}

bool CAppReplayHost::SaveReturnState() {
  if (m_pApp == nullptr) return false;
  VaduZiriZOV4er::GameLibrary::CGameData before;
  // Copied before the talk data goes into the record; copied later, it would hold the new state
  // and the restore on failure would change nothing.
  before.Copy(m_pApp->m_GameData);
  if (m_pApp->m_pTalkManager != nullptr) *m_pApp->m_GameData.m_pTalkData = m_pApp->m_pTalkManager->GetData();
  if (m_pApp->SavePlayViewState(true)) {
    // A window change while the gallery was open took the replay talk manager with it.
    if (m_pApp->m_pReplayTalkManager == nullptr) m_pApp->CreatePlayViewTalkManager();
    return true;
  }
  m_pApp->m_GameData.Copy(before);
  return false;
}

void CAppReplayHost::SetReplayWanted(bool wanted) {
  if (m_pApp != nullptr) m_pApp->m_ReplayTalkWanted = wanted;
}

void CAppReplayHost::DeleteReplayTalk() {
  if (m_pApp == nullptr) return;
  // Deleting null does nothing, so a second call has no effect. The cleared pointer is what
  // SaveReturnState tests before it creates a new manager.
  delete m_pApp->m_pReplayTalkManager;
  m_pApp->m_pReplayTalkManager = nullptr;
}

// Without an application no script counts as read, which leaves the entries locked.
bool CAppReplayHost::IsScriptRead(const std::string& file) {
  return m_pApp != nullptr && m_pApp->m_Config.GetReadChecker().IsAllRead(file);
}

// ---- the scene --------------------------------------------------------------------------------------------

CPlayViewScene::CPlayViewScene(CApp* app)
    : CGalleryGridScene(app, Look{kPlayViewSceneOwner, CMenuBar::kPlayView, kPlayViewSceneLabelCell, kSlideSteps, kSlotDelay, kLockedColour,
                                  kTabNames, kPageNames, kEntryNames}),
      m_Menu(app), m_Replay(app) {}

// A scene that was never initialized has set nothing up, so it leaves the talk manager, the flag
// and the global alone.
CPlayViewScene::~CPlayViewScene() {
  if (m_Initialized) {
    IReplayHost* replay = _Replay();
    replay->DeleteReplayTalk();
    replay->SetReplayWanted(false);
    _Menu()->SetGlobal(kReplayRunGlobal, 0);
  }
}

void CPlayViewScene::SetHosts(IWidgetHost* widgets, IMenuHost* menu, IReplayHost* replay) {
  m_Widgets.Set(widgets);
  m_Menu.Set(menu);
  m_Replay.Set(replay);
}

// The music state is taken on entry because _RestartMusic needs it later. The catalogue must be
// read and the grid built before SelectCategory fills the slots. m_Initialized is what lets
// Update, Draw and the destructor do their work.
void CPlayViewScene::Initialize() {
  IMenuHost* menu = _Menu();
  // 1.
  m_MusicOnEntry = menu->Music().IsPlay();
  // 2.
  _BuildMenuBar();
  // 3.
  _Replay()->CreateReplayTalk();
  m_Initialized = true;
  m_Tab = 0;
  m_Number = 0;
  // 4.
  m_Catalogue.Read(CPlayViewCatalogue::kFile, menu->GetGlobal(kPackGlobal));
  // 5-9. The grid and its buttons.
  _BuildGrid();
  ShiftFirstTab();
  SelectCategory(0);
}

void CPlayViewScene::SelectCategory(int category) {
  _ShowTab(category);
  SelectPage(0);
}

// The page count rounds up: 19 entries give (19 + 8) / 9 = 3 pages, 18 give 2 and an empty list
// gives 0. The hit rectangles are renewed last because the loop moves the frames.
void CPlayViewScene::SelectPage(int page) {
  const float s = _Scale();
  const int n = static_cast<int>(m_Catalogue.GetList(m_Tab).size());
  // 1.
  _PlaceNumbers(page, (n + kSlotCount - 1) / kSlotCount);
  // 2.
  IReplayHost* replay = _Replay();
  for (int k = 0; k < kSlotCount; ++k) {
    CButton& frame = m_Frames[k];
    m_Thumbs[k].Release();
    m_SlotShown[k] = false;
    // With m_Number 2, slot 4 asks for entry 4 + 9 * 2 = 22. Past the end of the list the answer
    // is null, and the slot is disabled and parked out of the way.
    const PlayViewEntry* entry = m_Catalogue.GetEntry(m_Tab, k + kSlotCount * m_Number);
    if (entry == nullptr) {
      frame.Disable();
      frame.SetPos(kAway, kAway);
      continue;
    }
    // One read script is enough, so the search stops at the first. Empty names are skipped, and an
    // entry without a usable name stays locked.
    for (const std::string& script : entry->unlockScripts) {
      if (!script.empty() && replay->IsScriptRead(script)) {
        m_SlotShown[k] = true;
        break;
      }
    }
    frame.SetPos(LayoutPixels(_SlotX(k), s), LayoutPixels(_SlotY(k), s));
    if (m_SlotShown[k]) {
      // A thumbnail that cannot be loaded draws nothing; the entry still starts its replay.
      LoadGalleryPicture(m_Thumbs[k], entry->thumbnail, kPlayViewSceneOwner);
      frame.PushUp();
    } else {
      frame.Disable();
    }
  }
  // 3.
  _HitRects();
}

// Moves the tab from where it stands now, so a second call would push it out further; Initialize
// calls it once, after the grid is built.
void CPlayViewScene::ShiftFirstTab() {
  const POINT p = m_Tabs[0].GetPos();
  m_Tabs[0].SetPos(p.x + LayoutPixels(kTabOut, _Scale()), p.y);
}

void CPlayViewScene::ShiftCategoryTab(int index) {
  if (index < 0 || index >= kCategoryCount) return;
  _ShiftTab(index);
  _HitRects();
}

// Update passes kind 0 for a category and 1 for a page.
void CPlayViewScene::_SlideTo(int target, int kind) {
  if (kind == 0)
    SelectCategory(target);
  else
    SelectPage(target);
}

// Called on frames without a scene change; it goes on when music played on entry, is silent now
// and has not failed to load.
void CPlayViewScene::_RestartMusic() {
  if (!m_MusicOnEntry || m_MusicFailed) return;
  IMenuHost* menu = _Menu();
  IMenuSound& music = menu->Music();
  if (music.IsPlay()) return;
  if (!music.Load(kMusicFile)) {
    // Tried once: a missing file is not loaded again every frame.
    m_MusicFailed = true;
    DebugPrintOnce(VaduZiriZOV4er::Base::FileSubject(kMusicFile), "%s: the menu music %s could not be loaded",
                   kPlayViewSceneOwner, kMusicFile);
    return;
  }
  // The factor scales the level of 500, so 0.5 gives 250.
  music.SetVolumeLevel(static_cast<int>(menu->GetVolumeFactor(0) * kPlayViewSceneMusicLevel));
  music.FadeIn(kPlayViewSceneMusicFadeMs);
  DebugPrintAlways("%s: the menu music %s fades in again", kPlayViewSceneOwner, kMusicFile);
}

// The return state is written before the flag, the global and the scene call, so a failed save
// leaves those untouched. Both early exits push the frame up, as no replay will come back to
// release it.
void CPlayViewScene::_StartReplay(int slot) {
  IWidgetHost* widgets = _Widgets();
  IReplayHost* replay = _Replay();
  // 1.
  widgets->PlaySound(IWidgetHost::kDecideSound);
  const PlayViewEntry* entry = m_Catalogue.GetEntry(m_Tab, kSlotCount * m_Number + slot);
  if (entry == nullptr) {
    m_Frames[slot].PushUp();
    return;
  }
  // 2-5. A replay whose way back was not written would end in a missing or stale game.
  if (!replay->SaveReturnState()) {
    widgets->PlaySound(IWidgetHost::kCancelSound);
    DebugPrintAlways("%s: the return state could not be written; the replay of %s (step %d) does not start", kPlayViewSceneOwner,
                     entry->thumbnail.c_str(), static_cast<int>(entry->step));
    m_Frames[slot].PushUp();
    return;
  }
  // 6.
  replay->SetReplayWanted(true);
  _Menu()->SetGlobal(kReplayStepGlobal, entry->step);
  // 7.
  widgets->CallScene(SCENE_JUMP_TO_GAME_MAIN_PLAY_VIEW, kPlayViewSceneCallFrames);
  // 8.
  widgets->SetSetting(Setting::kReplayGalleryEntry, slot + kPlayViewScenePickRaised);
  DebugPrintAlways("%s: the replay of entry %d of category %d starts at step %d", kPlayViewSceneOwner,
                   kSlotCount * m_Number + slot, static_cast<int>(m_Tab), static_cast<int>(entry->step));
}

void CPlayViewScene::Update() {
  if (!m_Initialized) return;
  IWidgetHost* widgets = _Widgets();
  // 1. Back from a replay: the entry that started it is released.
  const int marker = widgets->GetSetting(Setting::kReplayGalleryEntry);
  if (marker >= 0 && marker < kSlotCount) {
    DebugPrintAlways("%s: back from the replay of entry %d", kPlayViewSceneOwner, kSlotCount * m_Number + marker);
    m_Frames[marker].PushUp();
    // Reset to -1, or the same return would be handled again on the next frame.
    widgets->SetSetting(Setting::kReplayGalleryEntry, kPlayViewSceneNoPick);
  }
  // 2.
  SwapSlide();
  const bool busy = UpdateSlide();
  // 3. The menu bar and its yes/no window; 4. the screen's own buttons (a change the menu bar started counts).
  const FrameInput input = _UpdateMenuBar();
  _OfferPointer(input, m_pConfirm->m_State == CConfirmationWindow::kClosed && !widgets->IsSceneChanging() && !busy);
  // 5.
  if (widgets->IsSceneChanging()) return;
  // a. Cancel, also during a slide.
  if (widgets->IsKeyPushDown(CApp::kKeyCancel) && m_pConfirm->m_State == CConfirmationWindow::kClosed) {
    widgets->PlaySound(IWidgetHost::kCancelSound);
    widgets->ReturnScene();
    widgets->SetSetting(Setting::kMenuCallState, MenuReturnStep(widgets->GetSetting(Setting::kMenuCallState)));
    return;
  }
  // b.
  _RestartMusic();
  // c. Categories.
  _ForPushed(m_Tabs, kCategoryCount, [&](int j) {
    widgets->PlaySound(IWidgetHost::kDecideSound);
    ShiftCategoryTab(j);
    BeginSlide(j, 0);
    m_Tabs[m_Tab].PushUp();
    return false;
  });
  // d. Pages.
  _ForPushed(m_Numbers, kPageCount, [&](int j) {
    widgets->PlaySound(IWidgetHost::kDecideSound);
    BeginSlide(j, 1);
    m_Numbers[m_Number].PushUp();
    return false;
  });
  // e. Entries: the first pushed starts its replay.
  _ForPushed(m_Frames, kSlotCount, [&](int j) {
    _StartReplay(j);
    return true;
  });
}

void CPlayViewScene::Draw() {
  if (m_Initialized) _DrawGrid();
}
