/*
 * Runs a music room: the tracks heard so far can be picked, played, paused, stepped through,
 * repeated or shuffled on a player of the scene's own, with a volume knob and a scrolling title.
 * Initialize silences the game's music and must come first; until then Update and Draw do nothing.
 * Each frame Update turns button edges into Play, Pause, Stop, _Step or SelectTrack, which share
 * the current track, the playing and paused flags and the shuffled order. Leaving by cancel or
 * through the menu bar goes through RestoreSound, which gives the game its sound back once.
 */
#include "game/scene/sound_view_scene.h"

#include "base/debug/debug_print.h"
#include "base/math/matrix.h"
#include "game/app/app.h"
#include "game/widget/widget_picture.h"
#include "graphics3d/device/d3d_device.h"
#include "platform/win32/kernel.h"
#include "sound/soundex/sound_ex.h"
#include "talk/manager/talk_manager.h"
#include "talk/record/config_data.h"
#include "talk/record/setting_index.h"
#include "talk/sound/talk_sound_manager.h"
#include "base/util/utility.h"

#include <algorithm>
#include <cstdio>
#include <string>

namespace Math = VaduZiriZOV4er::Base::Math;
namespace Setting = VaduZiriZOV4er::GameLibrary::Setting;
using VaduZiriZOV4er::Base::Sound::CSoundEx;
using VaduZiriZOV4er::GameBase::CButton;
using VaduZiriZOV4er::GameBase::SetDeviceTextureFilter;
using VaduZiriZOV4er::GameLibrary::CConfigData;
using VaduZiriZOV4er::GameLibrary::CTalkManager;

using namespace WidgetLook;

namespace {
constexpr const char* kSoundViewSceneOwner = "CSoundViewScene";
constexpr const char* kMenuMusic = "bgm\\bgm11.ogg";
constexpr int kSoundViewSceneMenuMusicLevel = 500;
constexpr int kSoundViewSceneHeaderCell = 4;
// One cell for each control and a last one for the volume knob.
constexpr int kSoundViewSceneCaptionCells = 8;
// The frame sheet uses the same file name pattern as the track pictures, with the number after
// those of tracks 0-16.
constexpr int kFrameSheetFile = 17;
// Per frame: layout units for the title, degrees for the rings, so a ring takes 72 frames for a
// full turn.
constexpr int kScrollStep = 2, kRingStep = 5;
constexpr float kPi = 3.141592f;

// Restart margin a and scroll-out width b of the titles of tracks 0-16, in layout units.
constexpr struct {
  int margin, width;
} kScroll[] = {{126, 385}, {133, 378}, {149, 364}, {59, 452},  {98, 413},  {52, 459},
               {59, 451},  {90, 421},  {104, 409}, {122, 390}, {92, 419},  {115, 394},
               {178, 335}, {191, 320}, {108, 401}, {151, 361}, {157, 356}};
constexpr int kScrollCount = static_cast<int>(sizeof(kScroll) / sizeof(kScroll[0]));

void Press(CButton& button, bool down) {
  if (down)
    button.PushDown();
  else
    button.PushUp();
}

// A button with its five looks in column col of a sheet, pushed until the scene or a click releases it.
void CreateButton(CButton& button, VaduZiriZOV4er::Base::Graphics::Graphics3D::ITexture* sheet, int cols, int col) {
  // Rows 0 to 4 are the same looks that _Look numbers, so rings and frames drawn by that row match
  // their button.
  button.Create(sheet, cols, kLookRows, col, 0, col, 1, col, 2, col, 3, col, 4);
  button.SetAutoPushUp(false);
  button.SetEnablePushDown(true);
  button.SetEnablePushUp(false);
}
}  // namespace

// ---- the application's host ----

bool CAppSoundRoomHost::IsPointerHeld() { return m_pApp != nullptr && m_pApp->m_Mouse.IsLeftPress(); }

// The game and the replay each have a talk manager, and either may be absent or have no sound
// manager yet; those are skipped.
void CAppSoundRoomHost::FadeTalkSounds(bool fadeIn, int ms) {
  if (m_pApp == nullptr) return;
  for (CTalkManager* talk : {m_pApp->m_pTalkManager, m_pApp->m_pReplayTalkManager}) {
    if (talk == nullptr || talk->GetSoundManager() == nullptr) continue;
    if (fadeIn)
      talk->GetSoundManager()->FadeInAll(ms);
    else
      talk->GetSoundManager()->FadeOutAll(ms);
  }
}

// ---- the scene ----

CSoundViewScene::CSoundViewScene(CApp* app)
    : IGameTask(app), m_Widgets(app), m_Menu(app), m_Room(app), m_pPlayer(std::make_unique<CSoundEx>()) {}

// The lists were given the addresses of buttons and captions that are members here, so they are
// emptied while those still exist, whatever the member order. The yes/no window goes after the
// lists and the player last.
CSoundViewScene::~CSoundViewScene() {
  m_Help.Clear();
  m_TrackManager.Clear();
  m_ControlManager.Clear();
  m_pConfirm.reset();
  m_pPlayer.reset();
}

// Call before Initialize, which passes the widget host on to the menu bar, the yes/no window and
// the button lists; a later change would not reach those. Null selects the application's host or
// record again.
void CSoundViewScene::SetHosts(IWidgetHost* widgets, IMenuHost* menu, ISoundRoomHost* room, CConfigData* config) {
  m_Widgets.Set(widgets);
  m_Menu.Set(menu);
  m_Room.Set(room);
  m_pConfig = config;
}

// Resolved on first use and kept. With neither a given record nor an application, an empty record
// shared by such scenes stands in, so callers need no null test.
CConfigData* CSoundViewScene::_Config() {
  if (m_pConfig == nullptr && GetMediator() != nullptr) m_pConfig = &GetMediator()->m_Config;
  if (m_pConfig == nullptr) {
    static CConfigData none;
    m_pConfig = &none;
  }
  return m_pConfig;
}

// Layout units to client pixels: a window 1920 wide gives 1.5. Read anew at each call, while
// button positions keep the value of the time they were set.
float CSoundViewScene::_Scale() { return static_cast<float>(_Widgets()->GetClientWidth()) / 1280.0f; }

void CSoundViewScene::ScrollOf(int track, int* margin, int* width) {
  // Titles beyond the table run their whole cell through the window.
  if (track >= 0 && track < kScrollCount) {
    *margin = kScroll[track].margin;
    *width = kScroll[track].width;
  } else {
    *margin = 0;
    *width = kTitleWidth;
  }
}

// A track needs both a table entry and a heard flag, so tracks from kSoundHeardCount on are not
// available even when the table lists them.
bool CSoundViewScene::IsTrackAvailable(int track) {
  if (track < 0 || track >= m_TrackCount || track >= CConfigData::kSoundHeardCount) return false;
  return _Config()->GetSoundHeard(track) != 0;
}

int CSoundViewScene::_FirstAvailable() {
  for (int i = 0; i < m_TrackCount; ++i)
    if (IsTrackAvailable(i)) return i;
  return kNoTrack;
}

// Builds the whole screen. The order matters: the track count sizes the buttons and the play
// order, the controls must exist before Stop sets their looks, the current track must be cleared
// before RefreshTrackButtons reads it, and m_Initialized comes last.
void CSoundViewScene::Initialize() {
  IWidgetHost* widgets = _Widgets();
  IMenuHost* menu = _Menu();
  CConfigData* config = _Config();
  const float s = _Scale();
  // 1. The game's music and talk sounds fade out.
  m_MusicWasPlaying = menu->Music().IsPlay();
  // The playing state is read before this fade starts, because RestoreSound brings the music back
  // only if it was sounding when the room opened.
  menu->Music().FadeOut(kFadeMs);
  _Room()->FadeTalkSounds(false, kFadeMs);
  // 2. The yes/no window and the menu bar with the music item pushed.
  SetUpMenuBar(m_MenuBar, m_pConfirm, GetMediator(), widgets);
  m_MenuBar.GetItem(CMenuBar::kSoundRoom).PushDown();
  // 3.
  m_Random = false;
  // With random off this makes CheckTrackEnd start the same track again; the THROUGH control
  // clears it.
  m_RepeatOne = true;
  m_Dragging = false;
  m_TrackCount = static_cast<int>(config->GetSoundViewTable().size());
  ResetWidgets(GetMediator(), widgets, m_ControlManager, m_TrackManager, m_Help);
  // 4.
  LoadWidgetPicture(m_Background, "obj\\i000_000.bmp", kSoundViewSceneOwner);
  LoadWidgetPicture(m_Overlay, "obj\\i000_001.bmp", kSoundViewSceneOwner);
  LoadWidgetStrip(m_HeaderSheet, m_HeaderCells, "obj\\e000_002.bmp", 6, 1, kSoundViewSceneOwner);
  // Dropped first so that a picture from an earlier setup does not stay when the setting is off;
  // Draw tests only whether it is loaded.
  m_LowerBand.Release();
  if (widgets->GetSetting(Setting::kAltMessageLayout) == 1) LoadWidgetPicture(m_LowerBand, "obj\\o000_000.bmp", kSoundViewSceneOwner);
  LoadWidgetPicture(m_ControlSheet, "obj\\i001_000.bmp", kSoundViewSceneOwner);
  LoadWidgetPicture(m_TitleSheet, "obj\\i002_000.bmp", kSoundViewSceneOwner);
  LoadWidgetStrip(m_RingSheet, m_RingCells, "obj\\i001_001.bmp", 1, kLookRows, kSoundViewSceneOwner);
  LoadWidgetPicture(m_CaptionSheet, "obj\\i004_000.bmp", kSoundViewSceneOwner);
  // 5. The controls and their captions.
  const SIZE captions = m_CaptionSheet.IsCreated() ? m_CaptionSheet.GetSize() : SIZE{0, 0};
  // A sheet 1600 wide gives cells of 200, so control 2 shows 400 to 600. Without the sheet the
  // size is 0 and the rectangles are empty.
  const LONG cw = captions.cx / kSoundViewSceneCaptionCells;
  for (int i = 0; i < kControlCount; ++i) {
    CButton& button = m_Controls[i];
    CreateButton(button, LoadedOrNull(m_ControlSheet), kControlCount, i);
    const int x = LayoutPixels(kControlX + kControlPitch * i, s), y = LayoutPixels(kControlY, s);
    button.SetPos(x, y);
    const SIZE cell = button.GetSize();
    // The cell size is in layout units but the hit area is in client pixels: at scale 1.5 a cell
    // 60 wide answers over 90 pixels.
    button.SetIntersectRect(x, y, x + LayoutPixels(cell.cx, s), y + LayoutPixels(cell.cy, s));
    CFadeMotionTexture& caption = m_Captions[i];
    caption.SetTexture(LoadedOrNull(m_CaptionSheet));
    caption.SetRect(RECT{i * cw, 0, (i + 1) * cw, captions.cy});
    caption.SetAlpha(255);
    caption.SetMotionFrame(CMenuBar::kCaptionFrames);
    caption.SetPos(LayoutPixels(kCaptionX + kControlPitch * i, s), LayoutPixels(kCaptionY, s));
    static constexpr const char* kNames[kControlCount] = {"PREV", "PAUSE", "PLAY", "STOP", "NEXT", "THROUGH", "RANDOM"};
    m_ControlManager.Add(&button, &caption, kNames[i]);
  }
  // Previous and next are momentary actions, so they come up by themselves instead of staying
  // down.
  m_Controls[kPrev].SetAutoPushUp(true);
  m_Controls[kNext].SetAutoPushUp(true);
  // A second click may release these three, which _ControlReleased handles. Play and stop come up
  // only when the scene changes the playing state.
  for (int i : {kPause, kThrough, kRandom}) m_Controls[i].SetEnablePushUp(true);
  // 6.
  m_Scroll = 0.0f;
  m_RingAngle = 0.0f;
  // 7. The track buttons, in columns of six.
  m_TrackManager.Clear();
  // The manager is given addresses of elements, so it was emptied before the old vector goes, and
  // the new one must not be resized while its buttons are listed.
  m_TrackButtons = std::vector<CButton>(static_cast<std::size_t>(m_TrackCount));
  m_TrackPictures = std::vector<CTextureMulti>(static_cast<std::size_t>(m_TrackCount));
  for (int i = 0; i < m_TrackCount; ++i) {
    char file[32];
    std::snprintf(file, sizeof file, "obj\\i003_%03d.bmp", i);
    LoadWidgetPicture(m_TrackPictures[static_cast<std::size_t>(i)], file, kSoundViewSceneOwner);
    CButton& button = GetTrackButton(i);
    CreateButton(button, LoadedOrNull(m_TrackPictures[static_cast<std::size_t>(i)]), 1, 0);
    char name[16];
    std::snprintf(name, sizeof name, "TRACK%02d", i + 1);
    m_TrackManager.Add(&button, nullptr, name);
  }
  // 8. The frames, the knob and the volume's help caption.
  char frames[32];
  std::snprintf(frames, sizeof frames, "obj\\i003_%03d.bmp", kFrameSheetFile);
  LoadWidgetStrip(m_FrameSheet, m_FrameCells, frames, 1, kLookRows, kSoundViewSceneOwner);
  LoadWidgetPicture(m_Knob, "obj\\j002_002.bmp", kSoundViewSceneOwner);
  const SIZE knob = m_Knob.IsCreated() ? m_Knob.GetSize() : SIZE{0, 0};
  CFadeMotionTexture& volumeCaption = m_Captions[kControlCount];
  volumeCaption.SetTexture(LoadedOrNull(m_CaptionSheet));
  // The volume has no button, so its caption takes the cell after the last control and is shown by
  // the help list, over the knob's whole path.
  volumeCaption.SetRect(RECT{kControlCount * cw, 0, (kControlCount + 1) * cw, captions.cy});
  volumeCaption.SetAlpha(255);
  volumeCaption.SetMotionFrame(CMenuBar::kCaptionFrames);
  volumeCaption.SetPos(LayoutPixels(kVolumeCaptionX, s), LayoutPixels(kVolumeCaptionY, s));
  m_Help.Add(&volumeCaption, LayoutPixels(kKnobLeft, s), LayoutPixels(kKnobY, s), LayoutPixels(kKnobRight, s),
             LayoutPixels(kKnobY + knob.cy, s));
  // 9.
  m_ControlManager.m_State = CButtonManager::kActive;
  m_TrackManager.m_State = CButtonManager::kActive;
  // m_Order is a permutation of the track indices from here on; Shuffle only rearranges it.
  m_Order.assign(static_cast<std::size_t>(m_TrackCount), 0);
  for (int i = 0; i < m_TrackCount; ++i) m_Order[static_cast<std::size_t>(i)] = i;
  m_Current = kNoTrack;
  m_Position = 0;
  // No setting equals -1 in normal use, so the first Update hands the stored volume to the player.
  m_AppliedVolume = -1;
  Stop();
  // Comes after Stop, which would otherwise push the stop button again. With nothing heard yet the
  // controls have nothing to act on.
  if (_FirstAvailable() == kNoTrack) {
    for (CButton& button : m_Controls) button.Disable();
  }
  RefreshTrackButtons();
  // From here the room owes the game its sound, until RestoreSound pays it back.
  m_RestorePending = true;
  m_Initialized = true;
}

// Places and marks the track buttons; called whenever the current track changes. Tracks fill a
// column from top to bottom: with six rows, track 8 stands in column 1, row 2.
void CSoundViewScene::RefreshTrackButtons() {
  const float s = _Scale();
  for (int i = 0; i < m_TrackCount; ++i) {
    CButton& button = GetTrackButton(i);
    if (!IsTrackAvailable(i)) {
      button.Disable();
      // kAway is also the mark by which Draw leaves out the frame, and the empty rectangle below
      // keeps the pointer from hitting the button.
      button.SetPos(kAway, kAway);
      button.SetIntersectRect(kAway, kAway, kAway, kAway);
      continue;
    }
    const int x = LayoutPixels(kTrackX + kTrackColumnPitch * (i / kTrackRows), s);
    const int y = LayoutPixels(kTrackY + kTrackRowPitch * (i % kTrackRows), s);
    button.SetPos(x, y);
    const SIZE cell = button.GetSize();
    button.SetIntersectRect(x, y, x + LayoutPixels(cell.cx, s), y + LayoutPixels(cell.cy, s));
    // Pushed looks are set from m_Current alone, so the button of the track chosen before comes up
    // again.
    Press(button, i == m_Current);
  }
}

// Starts a track from its beginning and tells whether it sounds. It leaves buttons and flags
// alone, so the callers must stop the room on false. An empty file name counts as a failure.
bool CSoundViewScene::LoadAndPlay(int track) {
  const std::string file = _Config()->GetSoundViewFile(track);
  bool played = !file.empty() && m_pPlayer->Load(file);
  if (played) {
    // Percent to the player's level: 80 becomes 800. Set before playing so the track does not
    // begin at the level of an earlier one.
    m_pPlayer->SetVolumeLevel(_Widgets()->GetSetting(Setting::kMusicRoomVolume) * 1000 / 100);
    played = m_pPlayer->Play(false, 0.0);
  }
  // Once a track, and not for a file the sound reader has named with its reason.
  if (!played && m_FailedTracks.insert(track).second)
    VaduZiriZOV4er::DebugPrintOnce(VaduZiriZOV4er::Base::FileSubject(file),
                                   "%s: the track %d (%s) could not be played", kSoundViewSceneOwner, track, file.c_str());
  return played;
}

// Covers three cases: no track yet picks the first one heard, a paused track goes on where it
// stood, and otherwise the current track is loaded from its start. If no track can sound it ends
// in Stop, which also puts the buttons back.
void CSoundViewScene::Play() {
  m_Controls[kPlay].PushDown();
  m_Controls[kPause].PushUp();
  m_Controls[kStop].PushUp();
  if (m_Current == kNoTrack) {
    m_Current = _FirstAvailable();
    // The place in the shuffled order must follow the track just chosen, or the next step would go
    // on from an unrelated entry.
    if (m_Random && m_Current != kNoTrack) {
      const auto at = std::find(m_Order.begin(), m_Order.end(), m_Current);
      m_Position = at != m_Order.end() ? static_cast<int>(at - m_Order.begin()) : 0;
    }
  }
  if (m_Current == kNoTrack) {
    Stop();
    return;
  }
  if (m_Paused) {
    m_pPlayer->Replay();
  } else if (!LoadAndPlay(m_Current)) {
    // Not tried again every frame: the room stops until the player picks again.
    Stop();
    RefreshTrackButtons();
    return;
  }
  m_Playing = true;
  m_Paused = false;
  RefreshTrackButtons();
  m_Scroll = 0.0f;
}

// A paused track still counts as playing: m_Playing stays true beside m_Paused. _Restart relies on
// this to start a track that is picked during a pause.
void CSoundViewScene::Pause() {
  if (!m_Playing) {
    Stop();
    return;
  }
  m_Controls[kPlay].PushUp();
  m_Controls[kPause].PushDown();
  m_Controls[kStop].PushUp();
  m_Playing = true;
  m_Paused = true;
  m_pPlayer->Pause();
}

// The current track is kept, so Play starts it again. Clearing m_Paused matters: otherwise Play
// would try to resume instead of loading the file.
void CSoundViewScene::Stop() {
  m_Controls[kPlay].PushUp();
  m_Controls[kPause].Disable();
  m_Controls[kStop].PushDown();
  m_Playing = false;
  m_Paused = false;
  m_pPlayer->FadeOut(kFadeMs);
}

// Moves to the nearest available track in direction dir, 1 or -1, along the shuffled order or the
// table, wrapping at both ends. If nothing has been heard, the state stays as it was.
void CSoundViewScene::_Step(int dir) {
  const int count = m_TrackCount;
  if (count <= 0) return;
  if (m_Random) {
    // From no track the order is searched from its start (its first entry may not have been heard).
    int position = m_Current == kNoTrack ? count - 1 : m_Position;
    if (m_Current == kNoTrack && dir < 0) position = 0;
    for (int tried = 0; tried < count; ++tried) {
      // Adding count keeps the remainder from going negative: with 5 tracks, position 0 and dir -1
      // give 4.
      position = (position + dir + count) % count;
      if (IsTrackAvailable(m_Order[static_cast<std::size_t>(position)])) break;
    }
    if (!IsTrackAvailable(m_Order[static_cast<std::size_t>(position)])) return;
    m_Position = position;
    m_Current = m_Order[static_cast<std::size_t>(position)];
  } else if (m_Current == kNoTrack) {
    m_Current = _FirstAvailable();
    if (m_Current == kNoTrack) return;
  } else {
    int track = m_Current;
    // At most count tries, the last of which lands on the starting track again. So when it is the
    // only one heard, the step simply starts it over.
    for (int tried = 0; tried < count; ++tried) {
      track = (track + dir + count) % count;
      if (IsTrackAvailable(track)) break;
    }
    if (IsTrackAvailable(track)) m_Current = track;
  }
  _Restart();
}

// Stop has to come before Play because it clears the pause, which makes Play load the new track. A
// stopped room only changes its selection and stays silent.
void CSoundViewScene::_Restart() {
  RefreshTrackButtons();
  m_Scroll = 0.0f;
  if (m_Playing) {
    Stop();
    Play();
  }
}

void CSoundViewScene::Next() { _Step(1); }
void CSoundViewScene::Prev() { _Step(-1); }

// Does not test whether the track was heard; unheard ones are kept out by their disabled buttons.
// In random mode the place in the order moves along, so the next step continues from the picked
// track.
void CSoundViewScene::SelectTrack(int track) {
  if (track < 0 || track >= m_TrackCount) return;
  if (m_Random) {
    const auto at = std::find(m_Order.begin(), m_Order.end(), track);
    if (at != m_Order.end()) m_Position = static_cast<int>(at - m_Order.begin());
  }
  m_Current = track;
  _Restart();
}

// Random and through exclude each other. m_RepeatOne has no effect while random is on, but being
// true it makes the room repeat one track once random is switched off.
void CSoundViewScene::SetRandom(bool on) {
  Press(m_Controls[kRandom], on);
  m_Random = on;
  Shuffle();
  m_RepeatOne = true;
  m_Controls[kThrough].PushUp();
}

void CSoundViewScene::Shuffle() {
  // One generator for the rest of the run, seeded at the first shuffle.
  if (!m_pRandom) {
    m_pRandom = std::make_unique<Math::CRandom>();
    m_pRandom->SetSeed(m_SeedSet ? m_Seed : static_cast<std::uint32_t>(timeGetTime()));
  }
  const int count = static_cast<int>(m_Order.size());
  // Starting from the plain order makes the result depend only on the generator's draws, not on
  // the previous shuffle. Swapping keeps each track in the list exactly once, and an empty list
  // never reaches the remainder by count.
  for (int i = 0; i < count; ++i) m_Order[static_cast<std::size_t>(i)] = i;
  for (int i = 0; i < count; ++i) {
    const std::uint32_t r = m_pRandom->GenRand() % static_cast<std::uint32_t>(count);
    std::swap(m_Order[static_cast<std::size_t>(i)], m_Order[r]);
  }
  const auto at = std::find(m_Order.begin(), m_Order.end(), m_Current);
  // With the order 3, 0, 4, 1, 2 and track 4 current, the position is 2, so the next step tries
  // track 1.
  m_Position = m_Current != kNoTrack && at != m_Order.end() ? static_cast<int>(at - m_Order.begin()) : 0;
}

// A player that is silent although the room is playing and not paused has reached the end of its
// track. Repeat loads the same track again; through and random go on with Next.
void CSoundViewScene::CheckTrackEnd() {
  if (!m_Playing || m_Paused || m_pPlayer->IsPlay()) return;
  if (!m_Random && m_RepeatOne) {
    // Stopping on failure matters, since this runs every frame and would otherwise load the bad
    // file again and again.
    if (!LoadAndPlay(m_Current)) {
      Stop();
      RefreshTrackButtons();
    }
  } else {
    Next();
  }
}

// Runs its work once per opening, however often it is called: both the cancel key and a jump by
// the menu bar lead here, and the flag is cleared at the end.
void CSoundViewScene::RestoreSound() {
  if (!m_RestorePending) return;
  m_pPlayer->FadeOut(kFadeMs);
  IMenuHost* menu = _Menu();
  if (m_MusicWasPlaying) {
    IMenuSound& music = menu->Music();
    music.Load(kMenuMusic);
    // The user's volume factor scales the base level of 500, so 0.8 gives 400.
    music.SetVolumeLevel(static_cast<int>(menu->GetVolumeFactor(0) * static_cast<float>(kSoundViewSceneMenuMusicLevel)));
    music.FadeIn(kFadeMs);
  }
  _Room()->FadeTalkSounds(true, kFadeMs);
  m_RestorePending = false;
}

void CSoundViewScene::_MarkReturnedToCaller() {
  IWidgetHost* widgets = _Widgets();
  widgets->SetSetting(Setting::kMenuCallState, MenuReturnStep(widgets->GetSetting(Setting::kMenuCallState)));
}

// A drag begins only with a press on the knob's path while the yes/no window is closed, then
// follows the pointer anywhere until the button is let go. It only writes the setting; Update
// hands the value to the player on the next frame, as it compares volumes before calling this.
void CSoundViewScene::_UpdateSlider() {
  IWidgetHost* widgets = _Widgets();
  const float s = _Scale();
  const SIZE knob = m_Knob.IsCreated() ? m_Knob.GetSize() : SIZE{0, 0};
  const POINT p = widgets->GetPointer();
  if (widgets->IsKeyPushDown(CApp::kKeyDecide) && m_pConfirm->m_State == CConfirmationWindow::kClosed) {
    const int left = LayoutPixels(kKnobLeft, s), top = LayoutPixels(kKnobY, s);
    // One knob width is added on the right because at volume 100 the knob's left edge stands at
    // kKnobRight.
    const int right = LayoutPixels(kKnobRight + knob.cx, s), bottom = LayoutPixels(kKnobY + knob.cy, s);
    if (p.x >= left && p.x < right && p.y >= top && p.y < bottom) m_Dragging = true;
  }
  if (!m_Dragging) return;
  // The knob's travel in client pixels; a window too small to leave one would divide by 0 below.
  const int span = static_cast<int>(static_cast<float>(kKnobRight) * s - static_cast<float>(kKnobLeft) * s);
  if (span > 0) {
    // Half the knob's width is taken off so that its centre follows the pointer. With a span of
    // 300, an x of 150 gives 50, and anything outside the path is held at 0 or 100.
    const int x = p.x - static_cast<int>(static_cast<float>(knob.cx) / 2.0f * s) -
                  static_cast<int>(static_cast<float>(kKnobLeft) * s);
    const int volume = std::clamp(x * 100 / span, 0, 100);
    if (widgets->GetSetting(Setting::kMusicRoomVolume) != volume)
      widgets->SetSetting(Setting::kMusicRoomVolume, volume);
  }
  // Tested after the volume was taken, so a short click still sets it.
  if (!_Room()->IsPointerHeld()) m_Dragging = false;
}

void CSoundViewScene::_ControlPushed(int i) {
  switch (i) {
    case kPrev: Prev(); break;
    case kPause: Pause(); break;
    case kPlay: Play(); break;
    case kStop: Stop(); break;
    case kNext: Next(); break;
    case kThrough:
      m_RepeatOne = false;
      m_Random = false;
      m_Controls[kRandom].PushUp();
      break;
    case kRandom: SetRandom(true); break;
    default: break;
  }
}

// Handles a click that lets a held control go. Releasing pause calls Play, which resumes because
// m_Paused is still set; releasing through or random returns to repeating one track.
void CSoundViewScene::_ControlReleased(int i) {
  IWidgetHost* widgets = _Widgets();
  switch (i) {
    case kPause:
      widgets->PlaySound(IWidgetHost::kCancelSound);
      Play();
      break;
    case kThrough:
      widgets->PlaySound(IWidgetHost::kCancelSound);
      m_RepeatOne = true;
      m_Random = false;
      m_Controls[kRandom].PushUp();
      break;
    case kRandom:
      widgets->PlaySound(IWidgetHost::kCancelSound);
      m_Controls[kRandom].PushUp();
      m_Random = false;
      Shuffle();
      m_RepeatOne = true;
      m_Controls[kThrough].PushUp();
      break;
    default: break;
  }
}

// The order counts: the menu bar and the yes/no window go first and may start a scene change,
// which ends the frame. The buttons get their input before their edges are read, and the cancel
// key is handled before the controls so that leaving skips them.
void CSoundViewScene::Update() {
  if (!m_Initialized) return;
  IWidgetHost* widgets = _Widgets();
  const bool decide = widgets->IsKeyPushDown(CApp::kKeyDecide);
  const POINT pointer = widgets->GetPointer();
  // 1, 2. The menu bar and its yes/no window; a scene change of the bar takes the room's sound with it.
  if (!widgets->IsSceneChanging()) {
    m_MenuBar.Update();
    m_pConfirm->SetPointer(decide, pointer.x, pointer.y);
    m_pConfirm->Update();
  }
  // The bar leaves for another scene without passing the cancel branch below, so the game's sound
  // is given back here.
  if (m_MenuBar.m_Jumped) RestoreSound();
  // 3.
  if (widgets->IsSceneChanging()) return;
  // 4.
  const bool open = m_pConfirm->m_State != CConfirmationWindow::kClosed;
  for (CButtonManager* manager : {&m_ControlManager, &m_TrackManager}) {
    // While the yes/no window is open the lists see no pointer and no click, so a click on the
    // window does not also press a button behind it.
    if (open)
      manager->SetPointer(false, CButtonManager::kNoPointer, CButtonManager::kNoPointer);
    else
      manager->SetPointer(decide, pointer.x, pointer.y);
    manager->Update();
  }
  if (open)
    m_Help.SetPointer(CButtonManager::kNoPointer, CButtonManager::kNoPointer);
  else
    m_Help.SetPointer(pointer.x, pointer.y);
  // 5.
  CheckTrackEnd();
  // 6. Cancel: resumes a paused track, else leaves.
  if (widgets->IsKeyPushDown(CApp::kKeyCancel) && !open && !m_pConfirm->IsFading()) {
    // The first cancel during a pause only resumes the track; a second one leaves the room.
    if (m_Paused) {
      Play();
      return;
    }
    widgets->PlaySound(IWidgetHost::kCancelSound);
    widgets->ReturnScene();
    _MarkReturnedToCaller();
    RestoreSound();
    return;
  }
  // 7.
  const int volume = widgets->GetSetting(Setting::kMusicRoomVolume);
  if (volume != m_AppliedVolume) {
    m_AppliedVolume = volume;
    // Sent only when the setting changed, whether by the knob or from elsewhere.
    m_pPlayer->SetVolumeLevel(volume * 1000 / 100);
  }
  // 8.
  _UpdateSlider();
  // 9.
  for (int j = 0; j < kControlCount; ++j) {
    CButton& button = m_Controls[j];
    if (button.IsIntersectMouseFirst()) widgets->PlaySound(IWidgetHost::kCursorSound);
    if (button.IsPushDown()) {
      widgets->PlaySound(IWidgetHost::kDecideSound);
      _ControlPushed(j);
    } else if (button.IsPushUp()) {
      _ControlReleased(j);
    }
  }
  // 10.
  for (int j = 0; j < m_TrackCount; ++j) {
    CButton& button = GetTrackButton(j);
    if (button.IsIntersectMouseFirst()) widgets->PlaySound(IWidgetHost::kCursorSound);
    if (!button.IsPushDown()) continue;
    widgets->PlaySound(IWidgetHost::kDecideSound);
    SelectTrack(j);
  }
  // 11. The title scrolls and the rings turn while a track sounds.
  if (m_Playing && !m_Paused && m_Current != kNoTrack && m_pPlayer->IsPlay()) {
    int margin = 0, width = 0;
    ScrollOf(m_Current, &margin, &width);
    // For track 0 the first pass runs from 0 down to -386, which is past -385. The cell then jumps
    // to kTitleWidth - 126, so the point 126 units into it stands at the window's right edge and
    // the title scrolls in again.
    if (m_Scroll <= static_cast<float>(-width)) m_Scroll = static_cast<float>(kTitleWidth - margin);
    m_Scroll -= static_cast<float>(kScrollStep);
    m_RingAngle += static_cast<float>(kRingStep);
    // Keeps the angle small: 365 becomes 5, while 360 itself stays for a frame.
    if (m_RingAngle > 360.0f) m_RingAngle -= 360.0f;
  } else {
    m_Scroll = 0.0f;
    m_RingAngle = 0.0f;
  }
}

// Disabled is tested first and so wins over pushed and hovered; hovering adds one to the row of an
// idle or pushed button.
int CSoundViewScene::_Look(CButton& button) {
  if (button.IsDisable()) return 4;
  if (button.IsPush()) return button.IsIntersectMouse() ? 3 : 2;
  return button.IsIntersectMouse() ? 1 : 0;
}

void CSoundViewScene::_DrawPicture(CTextureMulti& picture, float x, float y) {
  if (!picture.IsCreated()) return;
  Math::Matrix4x4 identity;
  picture.DrawMatrixAt(LayoutPlacement(_Scale(), x, y, Math::MatrixIdentity(identity)), 0.0f, 0.0f, kOpaqueWhite);
}

void CSoundViewScene::_DrawCell(const CDivideTexture& cells, int col, int row, float x, float y) {
  if (cells.m_pTexture == nullptr) return;
  Math::Matrix4x4 identity;
  cells.DrawMatrix(LayoutPlacement(_Scale(), x, y, Math::MatrixIdentity(identity)), 0.0f, 0.0f, kOpaqueWhite, col,
                   row);
}

// Draws from back to front, so each step may cover the ones before it and the yes/no window comes
// last. It works with the linear filter, since pictures are scaled, and leaves the device on the
// point filter.
void CSoundViewScene::Draw() {
  if (!m_Initialized) return;
  SetDeviceTextureFilter(kLinearFilter, kLinearFilter);
  const float s = _Scale();
  Math::Matrix4x4 scale;
  Math::MatrixScaling(scale, s, s, 1.0f);
  // 1.
  _DrawPicture(m_Background, 0, 0);
  _DrawPicture(m_Overlay, 0, 0);
  _DrawCell(m_HeaderCells, kSoundViewSceneHeaderCell, 0, 0, 0);
  // 2. The track frames behind their buttons (at the buttons' client positions).
  if (m_FrameCells.m_pTexture != nullptr) {
    for (int i = 0; i < m_TrackCount; ++i) {
      CButton& button = GetTrackButton(i);
      const POINT p = button.GetPos();
      if (p.x == kAway) continue;
      Math::Matrix4x4 move, full;
      Math::MatrixTranslation(move, static_cast<float>(p.x), static_cast<float>(p.y), 0.0f);
      // Scaling comes before moving because the button's position is already in client pixels: at
      // scale 1.5 a button at 300 stays at 300, while the other order would put it at 450.
      Math::MatrixMultiply(full, scale, move);
      m_FrameCells.DrawMatrix(full, 0.0f, 0.0f, kOpaqueWhite, 0, _Look(button));
    }
  }
  m_TrackManager.DrawTransformed(scale, kOpaqueWhite);
  // 3.
  const int volume = std::clamp(_Widgets()->GetSetting(Setting::kMusicRoomVolume), 0, 100);
  // The reverse of the calculation in _UpdateSlider, in layout units. The volume is clamped first
  // so that a stored value out of range cannot put the knob off its path.
  _DrawPicture(m_Knob, static_cast<float>(kKnobLeft + (kKnobRight - kKnobLeft) * volume / 100),
               static_cast<float>(kKnobY));
  // 4.
  m_Help.Draw(scale);
  // 5. The current title through its window (a track whose cell lies past the sheet has none).
  if (m_Current != kNoTrack && m_TitleSheet.IsCreated() && kTitleWidth * (m_Current + 1) <= m_TitleSheet.GetSize().cx) {
    const float left = static_cast<float>(kTitleWidth * m_Current);
    const VaduZiriZOV4er::Base::Graphics::Graphics3D::RectF src{left, 0.0f, left + kTitleWidth,
                                                                  static_cast<float>(kTitleHeight)};
    // The clip window stays fixed in client pixels while the title moves behind it by m_Scroll, so
    // only the part inside the window shows.
    const RECT clip{LayoutPixels(kTitleLeft, s), LayoutPixels(kTitleTop, s), LayoutPixels(kTitleLeft + kTitleWidth, s),
                    LayoutPixels(kTitleTop + kTitleHeight, s)};
    Math::Matrix4x4 identity;
    m_TitleSheet.DrawMatrixRectAtClip(
        LayoutPlacement(s, static_cast<float>(kTitleLeft) + m_Scroll, kTitleTop, Math::MatrixIdentity(identity)), 0.0f,
        0.0f, src, clip, kOpaqueWhite);
  }
  // 6. The rings, turned about their centres, behind the controls.
  if (m_RingCells.m_pTexture != nullptr) {
    const SIZE cell = m_RingCells.GetCellSize();
    for (CButton& button : m_Controls) {
      const POINT p = button.GetPos();
      Math::Matrix4x4 turn, move, placed, full;
      // The turn comes before the scaling because its centre is given in unscaled cell units; the
      // move to the button's client position comes last.
      Math::MatrixRotationAtCenter(turn, 0.0f, 0.0f, m_RingAngle * kPi / 180.0f, cell.cx, cell.cy);
      Math::MatrixTranslation(move, static_cast<float>(p.x), static_cast<float>(p.y), 0.0f);
      Math::MatrixMultiply(placed, turn, scale);
      Math::MatrixMultiply(full, placed, move);
      m_RingCells.DrawMatrix(full, 0.0f, 0.0f, kOpaqueWhite, 0, _Look(button));
    }
  }
  m_ControlManager.DrawTransformed(scale, kOpaqueWhite);
  // 7.
  m_MenuBar.DrawTransformed(scale);
  SetDeviceTextureFilter(kLinearFilter, kLinearFilter);
  // The normal picture is 720 units high, so the band fills the space below it in a taller window.
  if (m_LowerBand.IsCreated()) _DrawPicture(m_LowerBand, 0, 720);
  if (m_pConfirm) m_pConfirm->Draw();
  SetDeviceTextureFilter(kPointFilter, kPointFilter);
}

// The yes/no window exists only from Initialize on, so a device reset before that has nothing to
// pass on.
void CSoundViewScene::OnResetDevice() {
  if (m_pConfirm) m_pConfirm->OnResetDevice();
}
