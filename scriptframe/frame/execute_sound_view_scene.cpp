/*
 * Runs a music room in which heard entries of the settings table become track buttons and a single
 * player plays the selected one. Initialize reads the layout into the menu, the pages and the
 * grid, and must come before Update and Draw, which otherwise leave early. Track buttons, Prev,
 * Next and Play meet in SelectTrack, which turns to the right sub-page and then loads or plays
 * according to the paused and playing flags. Update drives it frame by frame, starting the next
 * track once the player falls silent. Finalize undoes the registration and frees the pictures.
 */
#include "scriptframe/frame/execute_sound_view_scene.h"

#include <algorithm>
#include <numeric>
#include <string_view>
#include <utility>

#include "base/debug/debug_print.h"
#include "graphics3d/device/draw_frame.h"
#include "talk/manager/talk_manager.h"
#include "talk/record/setting_index.h"
#include "base/util/utility.h"

namespace VaduZiriZOV4er::GameFrameWithScript {

namespace {

namespace Setting = GameLibrary::Setting;
constexpr std::uint32_t kExecuteSoundViewSceneOpaqueBlack = 0xFF000000u;
constexpr const char* kOwner = "CExecuteSoundViewScene";
constexpr int kTrackButtonKind = 0;
// The player buttons form one unbroken id range, 30 to 36, so that loops and range tests can cover
// them by first and last id.
constexpr int kFirstPlayerButton = CExecuteSoundViewScene::kPlayButton;
constexpr int kLastPlayerButton = CExecuteSoundViewScene::kRepeatButton;
constexpr int kVolumeScale = 10;  // settings 0-100 to player levels 0-1000

// The layout's sections of the music room's own: the track grid, the player's state pictures and the player's
// buttons.
enum ExecuteSoundViewSceneSection { kPageSound, kState };

// Built once on the first call and shared afterwards. A section's type chooses the reader and its
// index is handed through, so "#state_stop" reaches _ReadState as 2.
const CMenuPageLayout& ExecuteSoundViewSceneLayout() {
  static const CMenuPageLayout layout = [] {
    CMenuPageLayout sections(0, CExecuteSoundViewScene::kReturnButton);
    sections.Add("#page_sound", kPageSound, 0);
    sections.Add("#state_play", kState, CExecuteSoundViewScene::kStatePlay);
    sections.Add("#state_pause", kState, CExecuteSoundViewScene::kStatePause);
    sections.Add("#state_stop", kState, CExecuteSoundViewScene::kStateStop);
    const char* player[] = {"#button_play", "#button_pause", "#button_stop",  "#button_prev",
                            "#button_next", "#button_random", "#button_repeat"};
    // The id follows from the place in the array, so the names must stay in the order of the
    // button constants: i = 0 gives "#button_play" 30, i = 6 gives "#button_repeat" 36.
    for (int i = 0; i <= kLastPlayerButton - kFirstPlayerButton; ++i) {
      sections.AddButton(player[i], kFirstPlayerButton + i);
    }
    return sections;
  }();
  return layout;
}

// Play, pause and stop push; previous and next spring back; random and repeat toggle.
int ExecuteSoundViewSceneButtonKind(int id) {
  // The comparisons below rely on the ids rising from play to repeat: 30 to 32 give kind 3, 33 and
  // 34 kind 4, 35 and 36 kind 5. Lower ids take the shared kinds of the layout.
  if (id < kFirstPlayerButton) return ExecuteSoundViewSceneLayout().ButtonKind(id);
  if (id <= CExecuteSoundViewScene::kStopButton) return 3;
  if (id <= CExecuteSoundViewScene::kNextButton) return 4;
  return 5;
}

}  // namespace

// m_Pages keeps hold of the menu's address, so m_Menu has to stay declared before m_Pages in the
// class.
CExecuteSoundViewScene::CExecuteSoundViewScene(CGameFrameWithScript* frame, std::string layoutFile,
                                               std::string boxFile)
    : IExecuteScene(frame), m_LayoutFile(std::move(layoutFile)), m_BoxFile(std::move(boxFile)),
      m_Menu(frame, kButtonCount, kCaptionCount), m_Pages(&m_Menu), m_Grid(&frame->GetTexturePool()) {
  // Lets ways out that the menu handles itself release the sound too. ReleaseSound may therefore
  // be called more than once and guards itself with m_Leaving.
  m_Menu.SetLeaveListener([this] { ReleaseSound(); });
}

CExecuteSoundViewScene::~CExecuteSoundViewScene() = default;

// ---- the table ------------------------------------------------------------------------------------------------

int CExecuteSoundViewScene::_TrackCount() const {
  return static_cast<int>(GetMediator()->GetConfig().GetSoundViewTable().size());
}

// The range is tested first, so the heard mark is only asked for a track that the table has.
// Callers may pass any number, -1 included.
bool CExecuteSoundViewScene::_IsAvailable(int track) const {
  return track >= 0 && track < _TrackCount() && GetMediator()->GetConfig().GetSoundHeard(track) != 0;
}

// Searches from the front, or from the back with last set: five tracks are then tried as 4, 3, 2,
// 1, 0. An empty table or one with nothing heard gives -1.
int CExecuteSoundViewScene::_FirstAvailable(bool last) const {
  const int count = _TrackCount();
  for (int i = 0; i < count; ++i) {
    const int track = last ? count - 1 - i : i;
    if (_IsAvailable(track)) return track;
  }
  return -1;
}

// A setting of 80 gives the player level 800.
int CExecuteSoundViewScene::_Volume() const {
  return GetMediator()->GetConfig().GetSetting(Setting::kCategoryVolume) * kVolumeScale;
}

// ---- start ----------------------------------------------------------------------------------------------------

void CExecuteSoundViewScene::Initialize() {
  CGameFrameWithScript* frame = GetMediator();
  // From here on a change of the settings reaches NotifyUpdateConfig; Finalize takes the
  // registration back.
  frame->AddConfigNotify(this);
  m_Menu.Create(m_BoxFile);
  // Set before the layout is read, so that a failed read still leaves a scene that updates, draws
  // and unregisters itself.
  m_Initialized = true;
  m_RandomOrder.assign(static_cast<std::size_t>(_TrackCount()), 0);
  std::iota(m_RandomOrder.begin(), m_RandomOrder.end(), 0);
  if (!_ReadLayout()) return;  // an empty screen that the cancel key still leaves
  Shuffle();
  m_Menu.Button(kOwnButton).PushDown();
  SetCategoryPage(0);
  // Brings the player buttons to their starting look and clears the playing and paused flags; it
  // needs the buttons that the layout has just loaded.
  Stop();
  // Both talk managers are quietened, and either may be missing. ReleaseSound makes the matching
  // call that fades them back in.
  for (bool playView : {false, true}) {
    if (GameLibrary::CTalkManager* talk = frame->GetTalkManager(playView)) {
      talk->FadeOutSounds(CMenuScreen::kSoundFadeMs);
    }
  }
  // With no track heard there is nothing to turn to or play, so the category, sub-page and player
  // buttons are all disabled. The return button is not touched and still works.
  if (frame->GetConfig().IsNoSoundHeard()) {
    for (int i = 0; i < CMenuPages::kPageCount; ++i) {
      m_Menu.Button(CMenuPages::kFirstCategoryButton + i).Disable();
      CGameScript_ButtonSpriteTask& sub = m_Menu.Button(CMenuPages::kFirstSubPageButton + i);
      sub.Disable();
      sub.Release();
    }
    for (int id = kFirstPlayerButton; id <= kLastPlayerButton; ++id) m_Menu.Button(id).Disable();
  }
}

bool CExecuteSoundViewScene::_ReadLayout() {
  // The callback gets only the sections that this scene added itself. There are two types of them,
  // so whatever is not the track grid is a state picture.
  return ExecuteSoundViewSceneLayout().Read(kOwner, m_LayoutFile, m_Menu, m_Pages, &GetMediator()->GetTexturePool(), ExecuteSoundViewSceneButtonKind,
                       [&](CMenuLayoutReader& reader, int type, int index) {
                         if (type == kPageSound) {
                           _ReadPageSound(reader);
                         } else {
                           _ReadState(reader, index);
                         }
                       });
}

void CExecuteSoundViewScene::_ReadPageSound(CMenuLayoutReader& reader) {
  // The fields are read in sequence: the grid size has to be taken before the three pairs for
  // origin, step and title position.
  m_Grid.ReadSize(reader);
  std::int32_t values[6] = {};
  bool whole = true;
  // Ends at the first incomplete pair. Pairs that were not reached stay 0, and the scene goes on
  // with them after the log entry.
  for (int i = 0; i < 3 && whole; ++i) whole = reader.Pair(&values[2 * i], &values[2 * i + 1]);
  if (!whole) reader.CutShort("配置");
  m_Origin = POINT{values[0], values[1]};
  m_Step = POINT{values[2], values[3]};
  m_TitleAt = POINT{values[4], values[5]};
}

void CExecuteSoundViewScene::_ReadState(CMenuLayoutReader& reader, int state) {
  auto& slot = m_States[static_cast<std::size_t>(state)];
  // The slot may end up empty; Update, Draw and the task walk each test it before use.
  slot = LoadMenuObject(reader, &GetMediator()->GetTexturePool());
}

// ---- pages ----------------------------------------------------------------------------------------------------

void CExecuteSoundViewScene::SetCategoryPage(int page) {
  m_Pages.SetCategoryButtons(page, m_Grid.PageCount(_TrackCount()));
  // Must be stored before SetSubPage, which reads it to set the sub-page buttons. Every change of
  // category begins at sub-page 0.
  m_CategoryPage = page;
  SetSubPage(0);
}

void CExecuteSoundViewScene::SetSubPage(int subPage) {
  // The value handed back is kept rather than the argument, and the first track below is worked
  // out from it.
  m_SubPage = m_Pages.SetSubPageButtons(m_CategoryPage, subPage);
  // All cells are emptied first, so a cell whose track is unheard or has no usable picture stays
  // null. Pointers got from TrackButton do not survive this call.
  for (auto& button : m_TrackButtons) button.reset();
  const GameLibrary::CConfigData& config = GetMediator()->GetConfig();
  const auto& table = config.GetSoundViewTable();
  const int first = m_SubPage * m_Grid.GetCellsPerPage();
  const int cells = m_Grid.GetShownCells();
  // At least 1, because the cell position below divides by it.
  const int rows = std::max(m_Grid.GetRows(), 1);
  // Stops at the end of the grid or of the table, whichever comes first. With 20 cells, sub-page 2
  // starts at track 40; a table of 45 tracks then fills only cells 0 to 4.
  for (int k = 0; k < cells && first + k < static_cast<int>(table.size()); ++k) {
    const int track = first + k;
    if (!_IsAvailable(track)) continue;
    const GameLibrary::SoundViewEntry& entry = table[static_cast<std::size_t>(track)];
    const std::int32_t* v = entry.values;
    auto button = std::make_unique<CGameScript_ButtonSpriteTask>(&GetMediator()->GetTexturePool());
    // An entry without an image name, or with a first or second value that is not positive, is
    // never loaded. Its track gets no button but can still be reached with Prev and Next, which
    // look only at the heard mark.
    if (entry.text2.empty() || v[0] <= 0 || v[1] <= 0 ||
        !button->Load(kTrackButtonKind, entry.text2, true, v[0], v[1], v[2], v[3], v[4], v[5], v[6], v[7], v[8],
                      v[9], v[10], v[11])) {
      continue;
    }
    // Fills downwards, then to the right: with 10 rows, cell 23 lies in column 2, row 3.
    button->SetPos(m_Origin.x + (k / rows) * m_Step.x, m_Origin.y + (k % rows) * m_Step.y);
    button->SetAlpha(255);
    // Keeps the selected track marked when its sub-page is shown again.
    if (track == m_CurrentTrack) button->PushDown();
    m_TrackButtons[static_cast<std::size_t>(k)] = std::move(button);
  }
}

// ---- the player -----------------------------------------------------------------------------------------------

void CExecuteSoundViewScene::SelectTrack(int track) {
  // Clears the selection only: the title picture, the player and the playing and paused flags stay
  // as they are.
  if (track < 0) {
    for (auto& button : m_TrackButtons) {
      if (button) button->PushUp();
    }
    m_CurrentTrack = -1;
    m_RandomPosition = 0;
    return;
  }
  const int count = _TrackCount();
  if (count <= 0) return;
  // Only the range is corrected, so 50 in a table of 45 becomes 44. Whether the track has been
  // heard is for the caller to check.
  track = std::clamp(track, 0, count - 1);
  const int cells = m_Grid.GetCellsPerPage();
  // With 20 cells, track 45 belongs to sub-page 2. The page has to be turned before the cell is
  // worked out, since m_SubPage enters into it: 45 - 40 = cell 5.
  if (track / cells != m_SubPage) SetSubPage(track / cells);
  const int cell = track - m_SubPage * cells;
  // Makes the track buttons act as one group: the chosen cell goes down and the others come up.
  for (int k = 0; k < kTrackButtonCount; ++k) {
    if (auto& button = m_TrackButtons[static_cast<std::size_t>(k)]) {
      if (k == cell) {
        button->PushDown();
      } else {
        button->PushUp();
      }
    }
  }
  m_CurrentTrack = track;
  // Finds the track's place in the shuffled order, so a random step goes on from the track chosen
  // by hand. In the order 3, 0, 2, 1, track 2 gives position 2.
  const auto found = std::find(m_RandomOrder.begin(), m_RandomOrder.end(), track);
  m_RandomPosition = found != m_RandomOrder.end() ? static_cast<int>(found - m_RandomOrder.begin()) : 0;

  // The old title goes first, so a track without a title, or with one that does not load, shows
  // none instead of the previous one.
  m_pTitle.reset();
  const std::string title = GetMediator()->GetConfig().GetSoundViewText(track);
  if (!title.empty()) {
    auto picture = std::make_unique<CGameScript_DivideSpriteTask>(&GetMediator()->GetTexturePool());
    if (picture->Load(title, true, 1, 1)) {
      picture->m_Transform.x = m_TitleAt.x;
      picture->m_Transform.y = m_TitleAt.y;
      picture->SetAlpha(255);
      m_pTitle = std::move(picture);
    }
  }

  // Paused is tested first because Pause leaves m_Playing set. A paused player only gets the new
  // track loaded, and a stopped one does nothing until Play.
  if (m_Paused) {
    _LoadPaused(track);
  } else if (m_Playing) {
    LoadAndPlay(track);
  }
}

void CExecuteSoundViewScene::_LoadPaused(int track) {
  const std::string file = GetMediator()->GetConfig().GetSoundViewFile(track);
  // A failed load is only logged here; the room stays paused, and Play tries the file again.
  if (!m_Player.Load(file)) {
    DebugPrintOnce(Base::FileSubject(file), "%s: 曲を読み込めません: %s", kOwner, file.c_str());
    return;
  }
  m_Player.SetVolumeLevel(_Volume());
  m_Player.SetPanLevel(0);
}

bool CExecuteSoundViewScene::LoadAndPlay(int track) {
  const std::string file = GetMediator()->GetConfig().GetSoundViewFile(track);
  if (!m_Player.Load(file)) {
    DebugPrintOnce(Base::FileSubject(file), "%s: 曲を読み込めません: %s", kOwner, file.c_str());
  } else {
    m_Player.SetVolumeLevel(_Volume());
    m_Player.SetPanLevel(0);
    // Repeating is not left to the player: Update waits for it to fall silent and then calls here
    // again or moves on.
    if (m_Player.PlayLoop(1, 0.0)) return true;
    DebugPrintAlways("%s: 曲を再生できません: %s", kOwner, file.c_str());
  }
  // A silent player would count as a finished track every frame (reloaded or skipped each time): it stops
  // instead, until the player chooses again.
  if (m_Playing) Stop();
  return false;
}

void CExecuteSoundViewScene::Play() {
  // With nothing selected, Play picks a track itself: the first heard one of a fresh shuffle in
  // random mode, otherwise the first heard one of the table.
  if (m_CurrentTrack < 0) {
    int first = -1;
    if (m_Random) {
      Shuffle();
      for (int track : m_RandomOrder) {
        if (_IsAvailable(track)) {
          first = track;
          break;
        }
      }
    } else {
      first = _FirstAvailable(false);
    }
    if (first >= 0) SelectTrack(first);
  }
  m_Menu.Button(kPlayButton).PushDown();
  m_Menu.Button(kPauseButton).PushUp();
  m_Menu.Button(kStopButton).PushUp();
  // Has to be remembered before the flag is cleared, as it decides between resuming and starting
  // anew.
  const bool paused = m_Paused;
  // Set before LoadAndPlay, which calls Stop on failure only while this flag is on; that puts the
  // buttons back.
  m_Playing = true;
  m_Paused = false;
  if (m_CurrentTrack < 0) return;
  // A track chosen while paused is loaded but was never played: nothing to resume, so it starts from 0.
  if (!paused || !m_Player.Replay()) LoadAndPlay(m_CurrentTrack);
}

void CExecuteSoundViewScene::Pause() {
  m_Menu.Button(kPlayButton).PushUp();
  m_Menu.Button(kPauseButton).PushDown();
  m_Player.Pause();
  // m_Playing keeps its value. The paused flag alone holds back the end-of-track check in Update,
  // which would otherwise take the silence for a finished track.
  m_Paused = true;
}

void CExecuteSoundViewScene::Stop() {
  m_Player.Stop();
  m_Menu.Button(kPlayButton).PushUp();
  m_Menu.Button(kPauseButton).Disable();
  m_Menu.Button(kStopButton).PushDown();
  m_Playing = false;
  m_Paused = false;
  // The selected track stays selected, but later random steps follow a new order.
  Shuffle();
}

void CExecuteSoundViewScene::_Step(int direction) {
  // With nothing selected, a step forwards takes the first heard track and a step backwards the
  // last, without stepping any further.
  if (m_CurrentTrack < 0) {
    const int first = _FirstAvailable(direction < 0);
    if (first >= 0) SelectTrack(first);
    return;
  }
  const int count = static_cast<int>(m_RandomOrder.size());
  if (count <= 0) return;
  int next = -1;
  if (m_Random) {
    int position = m_RandomPosition;
    // At most one full round is tried, and the last try is the current place itself. A single
    // heard track is therefore selected again, and while playing it starts over.
    for (int tried = 0; tried < count; ++tried) {
      // The second addition and remainder keep the result in range for a step below 0: position 0
      // with direction -1 and count 5 gives -1, then 4.
      position = ((position + direction) % count + count) % count;
      if (_IsAvailable(m_RandomOrder[static_cast<std::size_t>(position)])) {
        next = m_RandomOrder[static_cast<std::size_t>(position)];
        break;
      }
    }
  } else {
    int track = m_CurrentTrack;
    for (int tried = 0; tried < count; ++tried) {
      track = ((track + direction) % count + count) % count;
      if (_IsAvailable(track)) {
        next = track;
        break;
      }
    }
  }
  if (next >= 0) SelectTrack(next);
}

void CExecuteSoundViewScene::Next() { _Step(1); }
void CExecuteSoundViewScene::Prev() { _Step(-1); }

void CExecuteSoundViewScene::SetRandom(bool on) {
  // Switching random on also switches repeat off and raises its button. Switching it off leaves
  // repeat alone.
  if (on) {
    m_Menu.Button(kRandomButton).PushDown();
    m_Menu.Button(kRepeatButton).PushUp();
    m_Random = true;
    m_Repeat = false;
  } else {
    m_Menu.Button(kRandomButton).PushUp();
    m_Random = false;
  }
}

void CExecuteSoundViewScene::SetRepeat(bool on) {
  if (on) {
    m_Menu.Button(kRandomButton).PushUp();
    m_Menu.Button(kRepeatButton).PushDown();
    m_Random = false;
    m_Repeat = true;
  } else {
    m_Menu.Button(kRepeatButton).PushUp();
    m_Repeat = false;
  }
}

void CExecuteSoundViewScene::SeedRandom(std::uint32_t seed) {
  // The generator is made here if no shuffle has needed one yet, so a seed given before Initialize
  // already governs its shuffles.
  if (!m_pRandom) m_pRandom = std::make_unique<Base::Math::CRandom>();
  m_pRandom->SetSeed(seed);
}

void CExecuteSoundViewScene::Shuffle() {
  // As long as the table, however long it is.
  const int count = _TrackCount();
  m_RandomOrder.resize(static_cast<std::size_t>(count));
  // Each shuffle starts from the table order, so the result depends on the generator and the table
  // length, not on the order before.
  std::iota(m_RandomOrder.begin(), m_RandomOrder.end(), 0);
  if (!m_pRandom) m_pRandom = std::make_unique<Base::Math::CRandom>();  // seeded from the clock
  // Swapping alone keeps every track in the list exactly once. With three tracks and draws of 2,
  // 0, 2 the order goes 2 1 0, then 1 2 0, and stays so. An empty table draws nothing.
  for (int i = 0; i < count; ++i) {
    const std::uint32_t r = m_pRandom->GetRandom(static_cast<std::uint32_t>(count));
    std::swap(m_RandomOrder[r], m_RandomOrder[static_cast<std::size_t>(i)]);
  }
}

void CExecuteSoundViewScene::ReleaseSound() {
  if (m_Leaving) return;
  m_Player.FadeOut(kReleaseFadeMs);
  for (bool playView : {false, true}) {
    if (GameLibrary::CTalkManager* talk = GetMediator()->GetTalkManager(playView)) {
      talk->FadeInSounds(CMenuScreen::kSoundFadeMs);
    }
  }
  // Besides blocking a second release, this keeps Update from starting the track again when the
  // fade has silenced the player.
  m_Leaving = true;
}

void CExecuteSoundViewScene::NotifyUpdateConfig(GameLibrary::CConfigData*) {
  m_Player.SetVolumeLevel(_Volume());
}

// ---- frames ---------------------------------------------------------------------------------------------------

void CExecuteSoundViewScene::_UpdateTrackButtons(const CMenuScreen::Input& input) {
  CGameFrameWithScript* frame = GetMediator();
  const bool offered = !m_Menu.IsBusy() && !m_Menu.IsBoxBusy();
  int pushed = -1;
  for (int k = 0; k < kTrackButtonCount; ++k) {
    CGameScript_ButtonSpriteTask* button = m_TrackButtons[static_cast<std::size_t>(k)].get();
    if (button == nullptr) continue;
    if (offered) {
      button->UpdateInput(input.click, input.pos.x, input.pos.y);
    } else {
      // The buttons still get their update, but without a click and with the pointer outside, so
      // they neither react nor stay pointed at.
      button->UpdateInput(false, -1, -1);
    }
    button->Update();
    // The first pushed cell wins; the loop runs on so that the remaining buttons are updated too.
    if (pushed < 0 && !frame->IsTransition() && button->IsPushDown()) pushed = k;
  }
  if (pushed < 0) return;
  // Cell 3 on sub-page 2 with 20 cells is track 43.
  SelectTrack(m_SubPage * m_Grid.GetCellsPerPage() + pushed);
  // SelectTrack has already started the track if the room was playing. While paused, m_Playing is
  // still set, so a click only loads the track and the pause holds.
  if (!m_Playing) Play();
}

void CExecuteSoundViewScene::_PlayerButtons() {
  auto down = [&](int id) { return m_Menu.Button(id).IsPushDown(); };
  if (down(kPlayButton)) Play();
  if (down(kPauseButton)) Pause();
  if (down(kStopButton)) Stop();
  if (down(kPrevButton)) Prev();
  if (down(kNextButton)) Next();
  if (down(kRandomButton)) SetRandom(true);
  if (m_Menu.Button(kRandomButton).IsPushUp()) SetRandom(false);
  if (down(kRepeatButton)) SetRepeat(true);
  if (m_Menu.Button(kRepeatButton).IsPushUp()) SetRepeat(false);
}

void CExecuteSoundViewScene::Update() {
  if (!m_Initialized) return;
  CGameFrameWithScript* frame = GetMediator();
  const CMenuScreen::Input input = m_Menu.ReadInput();
  m_Menu.UpdateBox(input);  // 1-2: the box, the exit fade
  m_Menu.UpdateObjectsAndCaptions();  // 1, 3
  m_Pages.Update();
  for (auto& state : m_States) {
    if (state) state->Update();
  }
  if (m_pTitle) m_pTitle->Update();
  // The end of a track: the next one in repeat or random mode, else the same again.
  if (m_Playing && !m_Leaving && !m_Paused && !m_Player.IsPlay()) {
    // Next gets to LoadAndPlay through SelectTrack, because m_Playing is still set. With repeat
    // alone it steps in table order.
    if (m_Repeat || m_Random) {
      Next();
    } else if (m_CurrentTrack >= 0) {
      LoadAndPlay(m_CurrentTrack);
    }
  }
  // Comes after the end-of-track check, so a track clicked in the same frame has the last word.
  _UpdateTrackButtons(input);  // 4
  m_Menu.CancelKey(input);  // 5 (the way out releases the sound)
  bool hovering = false;  // 6
  m_Menu.UpdateButtons(input, &hovering, kFirstPlayerButton, kLastPlayerButton);
  if (!hovering) m_Menu.Captions().HideAll();
  m_Menu.AnswerBox();  // 7
  TurnPushedPage(m_Pages, *this);  // 8
  for (int id = 0; id < CMenuScreen::kMenuButtonCount; ++id) m_Menu.MenuAction(id);
  if (m_Menu.Button(kReturnButton).IsPushDown()) {
    frame->ReturnScene(CMenuScreen::kJumpTransition, CMenuScreen::kJumpFrames);
    ReleaseSound();
  }
  _PlayerButtons();  // 9
}

int CExecuteSoundViewScene::GetShownState() const {
  if (m_Paused) return kStatePause;
  if (m_Playing) return kStatePlay;
  if (m_CurrentTrack >= 0) return kStateStop;
  return -1;
}

void CExecuteSoundViewScene::Draw() {
  // The drawing order is the stacking order: the message box lies over buttons and captions, and
  // the exit fade covers everything.
  CGameFrameWithScript* frame = GetMediator();
  if (auto* drawFrame = frame->GetDrawFrame()) drawFrame->Clear(kExecuteSoundViewSceneOpaqueBlack);
  if (!m_Initialized) return;
  m_Menu.DrawObjects();
  m_Pages.Draw();
  if (m_pTitle) m_pTitle->Draw();
  const int state = GetShownState();
  if (state >= 0 && m_States[static_cast<std::size_t>(state)]) m_States[static_cast<std::size_t>(state)]->Draw();
  m_Menu.DrawButtons();
  for (auto& button : m_TrackButtons) {
    if (button) button->Draw();
  }
  if (frame->GetConfig().GetSetting(Setting::kHelpCaptions) != 0) m_Menu.Captions().Draw();
  if (CGameScript_MessageBoxTask* box = m_Menu.GetMessageBox()) box->Draw();
  m_Menu.DrawExitFade();
}

// One walk over the tasks of the scene serves the device reset, Suspend and Resume. The captions
// are not part of it, so each of those three calls them separately.
template <typename Fn>
void CExecuteSoundViewScene::_ForEachTask(Fn fn) {
  m_Menu.ForBoxObjectsAndButtons(fn);
  m_Pages.ForEachTask(fn);
  for (auto& state : m_States) {
    if (state) fn(static_cast<GameBase::ITask&>(*state));
  }
  if (m_pTitle) fn(static_cast<GameBase::ITask&>(*m_pTitle));
  for (auto& button : m_TrackButtons) {
    if (button) fn(static_cast<GameBase::ITask&>(*button));
  }
}

void CExecuteSoundViewScene::OnResetDevice() {
  _ForEachTask([](GameBase::ITask& task) { task.OnResetDevice(); });
  m_Menu.Captions().OnResetDevice();
}

void CExecuteSoundViewScene::Suspend() {
  _ForEachTask([](GameBase::ITask& task) { task.Suspend(); });
  m_Menu.Captions().Suspend();
}

void CExecuteSoundViewScene::Resume() {
  _ForEachTask([](GameBase::ITask& task) { task.Resume(); });
  m_Menu.Captions().Resume();
}

void CExecuteSoundViewScene::Finalize() {
  for (auto& button : m_TrackButtons) button.reset();
  for (auto& state : m_States) state.reset();
  m_pTitle.reset();
  m_Pages.Clear();
  m_Menu.Release();
  // Unregisters only after an Initialize, so the flag must be cleared afterwards. A second
  // Finalize then does not unregister again.
  if (m_Initialized) GetMediator()->RemoveConfigNotify(this);
  m_Initialized = false;
}

}  // namespace VaduZiriZOV4er::GameFrameWithScript
