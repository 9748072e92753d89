/*
 * Runs the action map, where the player picks one of nine candidates. LoadActionMap builds the
 * buttons, the event list and the info panel at Initialize and again after a window change. Update
 * then feeds the pointer either to the confirmation window or to the map; a hover starts a preview
 * that slides on one counter, and a press stores the candidate's index and hands control to the
 * story's step table. Drawing reads that same state and changes none of it. Buttons and managers
 * point into pooled textures, so teardown clears managers first, then buttons, then the pool.
 */
#include "game/story/action_scene.h"

#include "base/debug/debug_print.h"
#include "game/app/app.h"
#include "game/scene/scene_id.h"
#include "game/scene/target_select.h"
#include "game/story/game_main_scene.h"
#include "game/story/story_slots.h"
#include "game/widget/confirmation_window.h"
#include "game/widget/widget_host.h"
#include "game/widget/widget_picture.h"
#include "gamebase/motion/motion_texture.h"
#include "graphics3d/quad/quad.h"
#include "talk/manager/talk_manager.h"
#include "talk/message/message_manager.h"
#include "talk/message/msg_task.h"
#include "talk/record/setting_index.h"

#include <algorithm>
#include <cstdio>

using namespace VaduZiriZOV4er;
using namespace Story;
namespace G3D = VaduZiriZOV4er::Base::Graphics::Graphics3D;
namespace Math = VaduZiriZOV4er::Base::Math;
namespace Setting = GameLibrary::Setting;
using Button = GameLibrary::CTalkManager::ButtonId;
using GameBase::CButton;

namespace {

constexpr const char* kActionSceneOwner = "CGameSelectionScene_Action";
constexpr std::uint32_t kActionSceneOpaqueWhite = 0xFFFFFFFFu;
constexpr int kNoPointer = CButtonManager::kNoPointer;
// Update renews this lock each frame of a scene change, so input stays out for as long as the
// change lasts and comes back without an unlock call.
constexpr int kSceneChangeLockMs = 1;
constexpr int kMenuTransFrames = 30;
constexpr int kLeaveTransFrames = 60;
// Values of Setting::kMenuCallState: Update stores 5 when the cancel key calls a scene, and
// CheckMenuReturn acts on 6 and sets the state back to 0.
constexpr int kMenuCalled = 5, kMenuReturned = 6;
// Values of Setting::kCancelAction that the map answers; with another value the cancel key calls
// no scene here.
constexpr int kCancelConfig = 1, kCancelSave = 3, kCancelLoad = 4;
// Tells this scene's question apart from others in the confirmation window, which the menu bar
// holds too.
constexpr int kConfirmBackSelection = 6;
constexpr int kContentPackSys3 = 4;
constexpr int kActionSceneLookRows = WidgetLook::kLookRows;

// Standing and shadow pictures by candidate (candidate 8 has none).
struct Sprite {
  const char* standing;
  const char* shadow;
};
// Indexed by candidate, in the order of the buttons. The null pair in the last row makes
// LoadCandidateSprite leave both textures empty.
const Sprite kSprites[CGameSelectionScene_Action::kCandidates] = {
    {"sc\\sc_000_001_000_000_000.bmp", "obj\\sc_000_001_000_000_000_kage02.bmp"},
    {"sc\\sc_002_000_000_000_000.bmp", "obj\\sc_002_000_000_000_000_kage02.bmp"},
    {"sc\\sc_001_000_000_000_000.bmp", "obj\\sc_001_000_000_000_000_kage02.bmp"},
    {"sc\\sc_003_000_000_000_000.bmp", "obj\\sc_003_000_000_000_000_kage02.bmp"},
    {"sc\\sc_004_000_000_000_000.bmp", "obj\\sc_004_000_000_000_000_kage02.bmp"},
    {"sc\\sc_006_000_000_000_000.bmp", "obj\\sc_006_000_000_000_000_kage02.bmp"},
    {"sc\\sc_008_000_000_000_000.bmp", "obj\\sc_008_000_000_000_000_kage02.bmp"},
    {"sc\\sc_009_000_000_000_000.bmp", "obj\\sc_009_000_000_000_000_kage02.bmp"},
    {nullptr, nullptr},
};

// The info panel's event by kind: label, place picture and lit range of the time bar.
struct EventKind {
  const char* label;
  const char* picture;
  // First lit position, counted from 0; -1 means no event, which hides the frame and the label in
  // Draw.
  int start;
  // One past the last lit position: start 1 and end 18 light 1 to 17. With -1 the bar shows its
  // idle scan instead.
  int end;
};
// Indexed by EventListInfo::kind. Row 0 is a valid kind without pictures or range, so it leaves
// the panel as Clear does.
const EventKind kEventKinds[] = {
    {"", "", -1, -1},
    {"obj\\m004_001.bmp", "obj\\bg_003_000_000_000_000_000_eve.bmp", 0, 21},
    {"obj\\m004_002.bmp", "obj\\bg_003_000_000_000_000_000_eve.bmp", 0, 24},
    {"obj\\m004_003.bmp", "obj\\bg_002_000_000_000_000_000_eve.bmp", 1, 18},
    {"obj\\m004_004.bmp", "obj\\bg_002_000_000_000_000_000_eve.bmp", 1, 21},
    {"obj\\m004_005.bmp", "obj\\bg_006_000_000_000_000_000_eve.bmp", 1, 21},
    {"obj\\m004_006.bmp", "obj\\bg_002_000_000_000_000_000_eve.bmp", 1, 22},
    {"obj\\m004_007.bmp", "obj\\bg_002_000_000_000_000_000_eve.bmp", 1, 24},
    {"obj\\m004_008.bmp", "obj\\bg_006_000_000_000_000_000_eve.bmp", 2, 21},
    {"obj\\m004_009.bmp", "obj\\bg_012_000_000_000_000_000_eve.bmp", 3, 18},
};
constexpr int kKinds = static_cast<int>(sizeof kEventKinds / sizeof kEventKinds[0]);

// The bar's layout.
constexpr float kSegmentPitch = 28.5f;
// Length of the idle scan's two phases. The position is lit during the 30-frame phase and the
// cursor shows during the 20-frame one; the first lit phase after a load lasts 120 frames.
constexpr int kBlinkOnFrames = 20, kBlinkOffFrames = 30, kFirstBlinkFrames = 120;

// A picture loaded into an own texture; a missing one stays empty (and is logged by the loader).
void LoadOwn(G3D::CTextureMulti& texture, const std::string& file) {
  // An empty name is how callers clear a picture; it releases the texture without asking the
  // loader, so nothing is logged.
  if (file.empty()) {
    texture.Release();
    return;
  }
  LoadWidgetPicture(texture, file.c_str(), kActionSceneOwner);
}

}  // namespace

// ---- the canvas ---------------------------------------------------------------------------------------------

void ActionMapCanvas::Cell(G3D::ITexture* texture, int cols, int rows, int col, int row, float x, float y,
                           const RECT* clip) const {
  if (texture == nullptr || cols < 1 || rows < 1) return;
  const SIZE size = texture->GetSize();
  // A column or row outside the sheet shows the nearest edge cell instead of sampling outside the
  // picture.
  col = std::clamp(col, 0, cols - 1);
  row = std::clamp(row, 0, rows - 1);
  const float w = static_cast<float>(size.cx), h = static_cast<float>(size.cy);
  // Cell edges are computed as fractions of the sheet, so its size need not divide evenly: column
  // 1 of 3 in a 100-pixel sheet runs from 33.3 to 66.7.
  const G3D::RectF src{w * static_cast<float>(col) / static_cast<float>(cols),
                       h * static_cast<float>(row) / static_cast<float>(rows),
                       w * static_cast<float>(col + 1) / static_cast<float>(cols),
                       h * static_cast<float>(row + 1) / static_cast<float>(rows)};
  Math::Matrix4x4 identity;
  Math::MatrixIdentity(identity);
  // dx is added to x before placement, so slides are given in layout pixels like the positions.
  // The clip below is not converted; callers pass it in window pixels.
  const Math::Matrix4x4 m = LayoutPlacement(scale, x + dx, y, identity);
  if (clip != nullptr) texture->DrawMatrixRectAtClip(m, 0.0f, 0.0f, src, *clip, kActionSceneOpaqueWhite);
  else texture->DrawMatrixRectAt(m, 0.0f, 0.0f, src, kActionSceneOpaqueWhite);
}

// Shows the last two decimal digits with a leading zero: 7 gives 07, 123 gives 23, and a negative
// value gives 00. Each digit has its own x because the sheets differ in spacing.
void ActionMapCanvas::TwoDigits(G3D::ITexture* digits, int value, float tensX, float unitsX, float y,
                                const RECT* clip) const {
  constexpr int kDigits = 10;
  const int v = value < 0 ? 0 : value;
  Cell(digits, kDigits, 1, v / 10 % 10, 0, tensX, y, clip);
  Cell(digits, kDigits, 1, v % 10, 0, unitsX, y, clip);
}

// ---- the info panel -----------------------------------------------------------------------------------------

const std::array<int, CEventInfoPanel::kPositions> CEventInfoPanel::kSegmentOfPosition = {
    1, 2, 3, 4, 5,                                      // 0-4
    0, 0, 0, 0,                                         // 5-8
    6, 7, 8,                                            // 9-11
    0, 0, 0,                                            // 12-14
    9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20,      // 15-26
    0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,              // 27-39
    21, 0, 22};                                         // 40-42

void CEventInfoPanel::Load() {
  LoadOwn(m_BarBase, "obj\\m005_000.bmp");
  LoadOwn(m_BarOverlay, "obj\\m005_001.bmp");
  m_Picture.Release();
  LoadOwn(m_Frame, "obj\\m003_000.bmp");
  LoadOwn(m_FrameOverlay, "obj\\m003_001.bmp");
  LoadOwn(m_LabelBase, "obj\\m004_000.bmp");
  m_Label.Release();
  m_LabelName.clear();
  for (int i = 0; i < kSegmentTextures; ++i) {
    char name[32];
    // Files are numbered from 003, so texture 0, the plain segment, is m005_003 and texture 22
    // would be m005_025.
    std::snprintf(name, sizeof name, "obj\\m005_%03d.bmp", i == 0 ? 3 : i + 3);
    LoadOwn(m_Segments[static_cast<std::size_t>(i)], name);
  }
  LoadOwn(m_Cursor, "obj\\m005_002.bmp");
  m_Start = m_End = -1;
  m_ScanPosition = 0;
  m_ScanDirection = 1;
  m_BlinkPhase = 0;
  // The counter serves purely as a timer here: it runs from 0 to 0 and what counts is when IsEnd
  // turns true.
  m_PhaseCounter.Set(0, 0, kFirstBlinkFrames);
}

// Both pictures are released before loading, so an event whose file is missing shows an empty
// place rather than the previous event's picture.
void CEventInfoPanel::_LoadEvent(const char* label, const char* picture) {
  m_Label.Release();
  m_Picture.Release();
  m_LabelName = label;
  LoadOwn(m_Label, label);
  LoadOwn(m_Picture, picture);
}

// Loads the pictures of one kEventKinds row and takes over its lit range. Kind 3, for example,
// lights positions 1 to 17.
void CEventInfoPanel::SetKind(int kind) {
  if (kind < 0 || kind >= kKinds) {
    _LoadEvent("", "");
    return;
  }
  const EventKind& k = kEventKinds[kind];
  _LoadEvent(k.label, k.picture);
  m_Start = k.start;
  m_End = k.end;
}

// Both ends go to -1 together: Draw tests the start to hide the frame, and LitPositions tests the
// end to switch to the scan.
void CEventInfoPanel::Clear() {
  _LoadEvent("", "");
  m_Start = m_End = -1;
}

// Runs the scan that the bar shows while there is no event. A position is lit (phase 0), then the
// cursor shows the way to its neighbour (phase 1), and at the end of phase 1 the scan moves one
// position. It keeps running while an event is shown, so after Clear the scan goes on from
// wherever it has got to.
void CEventInfoPanel::Update() {
  if (m_BlinkPhase == 1 && m_PhaseCounter.IsEnd()) {
    m_BlinkPhase = 0;
    m_PhaseCounter.Set(0, 0, kBlinkOffFrames);
    m_ScanPosition = std::clamp(m_ScanPosition + m_ScanDirection, 0, kPositions - 1);
    // The direction turns on arrival at an end, not on leaving it, because Draw uses it in the
    // following phase to place the cursor on the side the scan goes to next.
    if (m_ScanPosition == 0 || m_ScanPosition == kPositions - 1) m_ScanDirection = -m_ScanDirection;
  } else if (m_BlinkPhase == 0 && m_PhaseCounter.IsEnd()) {
    m_BlinkPhase = 1;
    m_PhaseCounter.Set(0, 0, kBlinkOnFrames);
  }
  m_PhaseCounter.Next();
}

// Gives the positions to light this frame. Without an event that is the scan position in phase 0
// and nothing in phase 1, when Draw shows the cursor instead.
std::vector<int> CEventInfoPanel::LitPositions() const {
  std::vector<int> lit;
  if (m_End == -1) {
    if (m_BlinkPhase == 0) lit.push_back(m_ScanPosition);
    return lit;
  }
  // The bounds keep table values inside kSegmentOfPosition, which Draw indexes with the result.
  // Start 0 and end 21 give positions 0 to 20.
  for (int i = std::max(m_Start, 0); i < std::min(m_End, kPositions); ++i) lit.push_back(i);
  return lit;
}

void CEventInfoPanel::Draw(const ActionMapCanvas& canvas) {
  auto picture = [&canvas](CTextureMulti& texture, float x, float y) {
    if (texture.IsCreated()) canvas.Picture(&texture, x, y);
  };
  // With no event the frame, place picture and label are left out, but the bar below is still
  // drawn for the scan.
  if (m_Start != -1) {
    picture(m_Frame, 165, 552);
    picture(m_Picture, 166, 553);
    picture(m_FrameOverlay, 165, 552);
    picture(m_LabelBase, 31, 546);
    picture(m_Label, 35, 550);
  }
  picture(m_BarBase, 18, 651);
  if (m_Start == -1 && m_BlinkPhase == 1) {
    // The cursor stands in the gap to the right of position p. Going left, that gap belongs to the
    // position before: at 42 with direction -1, p is 41 and x is 28.5 * 41 + 44 = 1212.5.
    const int p = m_ScanDirection == -1 ? m_ScanPosition - 1 : m_ScanPosition;
    picture(m_Cursor, kSegmentPitch * static_cast<float>(p) + 44.0f, 687);
  }
  picture(m_BarOverlay, 18, 651);
  for (int i : LitPositions()) {
    // Entry 0 means the plain segment shared by many positions; other entries name a texture of
    // their own, which is drawn one pixel further left and 14 higher.
    const int t = kSegmentOfPosition[static_cast<std::size_t>(i)];
    const float x = kSegmentPitch * static_cast<float>(i);
    if (t == 0) picture(m_Segments[0], 34.0f + x, 684);
    else picture(m_Segments[static_cast<std::size_t>(t)], 33.0f + x, 670);
  }
}

// ---- the scene ----------------------------------------------------------------------------------------------

CGameSelectionScene_Action::CGameSelectionScene_Action(CGameMainScene* story)
    : IGameTask(story != nullptr ? story->GetMediator() : nullptr),
      m_pStory(story),
      m_MenuBar(story != nullptr ? story->GetMediator() : nullptr) {}

// The confirmation window belongs to this scene and the menu bar merely borrows it. The bar is a
// member and is destroyed after this body, so its pointer is cleared here before it can dangle.
CGameSelectionScene_Action::~CGameSelectionScene_Action() {
  delete m_pConfirmationWindow;
  m_pConfirmationWindow = nullptr;
  m_MenuBar.m_pConfirmationWindow = nullptr;
  m_CandidateManager.Clear();
  m_RouteManager.Clear();
  for (CButton& button : m_Candidates) button.Release();
  _ReleasePooled();
  // The change manager holds a raw pointer to this scene, so it has to be taken out; the flag is
  // set in Initialize, and without that call there is nothing to remove.
  if (m_Registered) CChangeWindowManager::GetInstance()->Remove(this);
}

int& CGameSelectionScene_Action::_IntB(int index) { return GetMediator()->m_GameData.m_IntB[index]; }

// Window pixels per layout pixel, from the client width alone: a 960-pixel width gives 0.75.
float CGameSelectionScene_Action::_Scale() {
  return static_cast<float>(CAppWidgetHost(GetMediator()).GetClientWidth()) / 1280.0f;
}

// Needs both the content pack's bit in GI_CONTENT_PACKS and a nonzero GI_CLEARED; either one
// missing keeps the guide's buttons and mark off the map.
bool CGameSelectionScene_Action::_RouteGuideAvailable() {
  const GameLibrary::CConfigData& config = GetMediator()->m_Config;
  return (config.GetGlobal(GI_CONTENT_PACKS) & kContentPackSys3) != 0 && config.GetGlobal(GI_CLEARED) != 0;
}

void CGameSelectionScene_Action::_Pooled(ITexture*& slot, const char* file) {
  // The old texture goes back to the pool first, so loading a slot again does not leak it. A
  // failed load leaves the slot null.
  if (slot != nullptr) m_Pool.ReleaseTexture(slot);
  slot = m_Pool.CreateTexture(file, false);
  if (slot == nullptr) DebugPrintAlways("%s: %s を読み込めません", kActionSceneOwner, file);
}

void CGameSelectionScene_Action::_ReleasePooled() {
  // Must list each slot that receives a texture from m_Pool, or that texture is not given back
  // here. Slots are nulled as they go, so a later call, as from the destructor after a window
  // change, finds nothing to release twice.
  for (ITexture** slot : {&m_pBackground, &m_pBackground2, &m_pOverlay, &m_pLowerBand, &m_pButtonSheet,
                          &m_pButtonSheet8, &m_pNamePlates, &m_pTiles, &m_pNumberLabel, &m_pDigits, &m_pSeparator,
                          &m_pTotalDigits, &m_pStanding, &m_pShadow}) {
    if (*slot != nullptr) m_Pool.ReleaseTexture(*slot);
    *slot = nullptr;
  }
}

void CGameSelectionScene_Action::Initialize() {
  if (GetMediator() == nullptr) return;
  CChangeWindowManager::GetInstance()->Add(this);
  m_Registered = true;
  LoadActionMap();
}

// Drops what the map has loaded through buttons, pool and preview before the window changes. With
// the confirmation window null, Update returns at once until AfterChangeWindow has rebuilt the
// map.
void CGameSelectionScene_Action::BeforeChangeWindow() {
  delete m_pConfirmationWindow;
  m_pConfirmationWindow = nullptr;
  m_MenuBar.m_pConfirmationWindow = nullptr;
  m_ChangeWindowRecords.Write(GetMediator(), m_pStory);
  m_CandidateManager.Clear();
  for (CButton& button : m_Candidates) button.Release();
  _ReleasePooled();
  // The thumbnails and the event list go together: drawing takes its count from the list and uses
  // it to index the thumbnail array.
  m_Thumbnails.reset();
  m_PreviewEvents.clear();
  m_Mark.Release();
}

void CGameSelectionScene_Action::AfterChangeWindow() {
  // The load comes first because it changes story state itself, such as IB_SKIP_AHEAD; the records
  // are put back on top of a finished map.
  LoadActionMap();
  m_ChangeWindowRecords.ReadAndRestore(GetMediator(), m_pStory, GAME_MAIN_SELECTION_ACTION);
}

// The message window's skip-ahead button: no run starts from the map. Kept off every frame too, since the talk
// that started the map may still turn it on in the frame of the change.
void CGameSelectionScene_Action::_DisableSkipAhead() {
  GameLibrary::CTalkManager* talk = GetMediator()->m_pTalkManager;
  if (talk != nullptr && !talk->IsMsgWinButtonDisabled(Button::kButtonNextSelection))
    talk->DisableMsgWinButton(Button::kButtonNextSelection);
}

// Builds the map from nothing both at the start and after a window change, so each step must cope
// with leftovers of an earlier load.
void CGameSelectionScene_Action::LoadActionMap() {
  CApp* app = GetMediator();
  if (app == nullptr) return;
  const float s = _Scale();
  GameLibrary::CTalkManager* talk = app->m_pTalkManager;
  if (talk != nullptr) {
    talk->StopVoice();
    for (int group : {1, 2, 0}) talk->StopSoundGroup(group, 0);
  }
  // A skip-ahead run to the next decision ends at the map: the main talk takes the run's state.
  if (m_pStory != nullptr && _IntB(IB_SKIP_AHEAD) == 1) {
    m_pStory->EndPlayViewRun();
    if (talk != nullptr) {
      GameLibrary::CTalkMsgTask& message = talk->GetMessageManager()->GetMsgTask();
      message.ClearMessage();
      message.GetName().Hide();
      message.GetText().Hide();
    }
    _IntB(IB_SKIP_AHEAD) = 0;
  }
  _DisableSkipAhead();
  delete m_pConfirmationWindow;
  m_pConfirmationWindow = new CConfirmationWindow(app);
  m_MenuBar.m_Mode = CMenuBar::kCallMode;
  // The bar and the scene share one window, so the pointer has to be renewed whenever the window
  // is created again.
  m_MenuBar.m_pConfirmationWindow = m_pConfirmationWindow;
  m_MenuBar.Load();
  LoadOwn(m_Corner, "obj\\e004_000.bmp");
  _Pooled(m_pBackground, "obj\\m000_000.bmp");
  _Pooled(m_pBackground2, "obj\\m000_001.bmp");
  _Pooled(m_pOverlay, "obj\\m000_002.bmp");
  // Tied to the same setting that DrawActionMap checks before it draws the band.
  if (app->m_Config.GetSetting(Setting::kAltMessageLayout) != 0) _Pooled(m_pLowerBand, "obj\\o000_000.bmp");
  CreateCandidateButtons();
  _Pooled(m_pNamePlates, "obj\\m006_000.bmp");
  m_EventList.MarkSeen(app->m_Config);
  _Pooled(m_pTiles, "obj\\m001_000.bmp");
  _Pooled(m_pNumberLabel, "obj\\m002_003.bmp");
  _Pooled(m_pDigits, "obj\\m002_000.bmp");
  _Pooled(m_pSeparator, "obj\\m002_001.bmp");
  _Pooled(m_pTotalDigits, "obj\\m002_002.bmp");
  m_InfoPanel.Load();
  m_PreviewFading = false;
  m_PreviewPhase = kPhaseIdle;
  // No candidate is shown and none waits, so drawing skips the preview and the first hover slides
  // straight in without a slide-out.
  m_CurrentCandidate = m_NextCandidate = -1;
  // Update works in this state alone, and drawing starts once the state has left kBuilt.
  m_State = kWaiting;
  m_ScrollRow = 0;
  m_ScrollCounter.Set(0, 0, 0);
  LoadOwn(m_DayPlate, "obj\\e005_000.bmp");
  LoadOwn(m_DayDigits, "obj\\e005_001.bmp");
  _LoadRouteGuide(s);
}

// Sets up the route guide's two buttons, their captions and the mark on one candidate. When the
// guide is not available it stops after clearing the manager and the mark, and Update and drawing
// skip the guide by m_RouteGuide.
void CGameSelectionScene_Action::_LoadRouteGuide(float s) {
  CApp* app = GetMediator();
  m_RouteManager.Clear();
  m_RouteGuideMark = -1;
  m_RouteGuide = _RouteGuideAvailable();
  if (!m_RouteGuide) return;
  m_RouteManager.SetMediator(app);
  LoadOwn(m_RoutePlate, "obj\\m007_000.bmp");
  LoadOwn(m_RouteSheet, "obj\\k002_000.bmp");
  LoadOwn(m_RouteCaptions, "obj\\m007_001.bmp");
  const SIZE captions = m_RouteCaptions.GetSize();
  constexpr int kButtonX[2] = {25, 79}, kButtonY = 158, kCaptionX[2] = {55, 99}, kCaptionY = 200;
  for (int k = 0; k < 2; ++k) {
    CButton& button = m_RouteButtons[static_cast<std::size_t>(k)];
    // Button k takes column k of the two-column sheet, with its five looks in rows 0 to 4.
    button.Create(LoadedOrNull(m_RouteSheet), 2, kActionSceneLookRows, k, 0, k, 1, k, 2, k, 3, k, 4);
    // With automatic release off, the scene ends the pressed look itself: Update calls PushUp once
    // the confirmation is answered.
    button.SetAutoPushUp(false);
    button.SetEnablePushDown(true);
    button.SetEnablePushUp(false);
    const int x = LayoutPixels(kButtonX[k], s), y = LayoutPixels(kButtonY, s);
    button.SetPos(x, y);
    const SIZE cell = button.GetSize();
    // The hit area is in window pixels and is scaled here by hand, since the scale used in drawing
    // is a matrix that does not reach it.
    button.SetIntersectRect(x, y, x + LayoutPixels(cell.cx, s), y + LayoutPixels(cell.cy, s));
    auto& caption = m_RouteCaptionMotions[static_cast<std::size_t>(k)];
    caption.SetTexture(LoadedOrNull(m_RouteCaptions));
    // Each caption is one half of the sheet: a width of 200 gives 0 to 100 for the first and 100
    // to 200 for the second.
    caption.SetRect(RECT{static_cast<LONG>(k * captions.cx / 2), 0, static_cast<LONG>((k + 1) * captions.cx / 2),
                         static_cast<LONG>(captions.cy)});
    caption.SetAlpha(255);
    caption.SetMotionFrame(15);
    caption.SetPos(LayoutPixels(kCaptionX[k], s), LayoutPixels(kCaptionY, s));
    m_RouteManager.Add(&button, &caption);
  }
  m_RouteButtons[1].Disable();
  // Going back to the previous selection needs a history entry, so the button is off while the
  // count is 0.
  if (_IntB(IB_HISTORY_COUNT) == 0) m_RouteButtons[0].Disable();
  m_RouteManager.m_State = CButtonManager::kActive;
  LoadOwn(m_Mark, "obj\\l002_000.bmp");
  if (app->m_pTargetSelect != nullptr) {
    const GameLibrary::CGameData& data = app->m_GameData;
    m_RouteGuideMark = app->m_pTargetSelect->FindTarget(data, data.m_IntA[IA_DAY], data.m_IntB[IB_STEP],
                                                        data.m_IntB[IB_SUB], data.m_IntB[IB_SUB2]);
  }
}

void CGameSelectionScene_Action::CreateCandidateButtons() {
  // The script puts the candidates' events into strings 101 to 109, one for each button;
  // BuildEventPreview reads them at the same offset.
  constexpr int kFirstString = 101;
  const float s = _Scale();
  m_CandidateManager.SetMediator(GetMediator());
  m_CandidateManager.Clear();
  _Pooled(m_pButtonSheet, "obj\\m000_003.bmp");
  _Pooled(m_pButtonSheet8, "obj\\m000_004.bmp");
  for (int i = 0; i < kCandidates; ++i) {
    const std::string& text = GetMediator()->m_GameData.m_String[kFirstString + i];
    // An empty string means the candidate is absent and its button is disabled below. "NONE" keeps
    // the button usable but gives it a code apart from its index, and any other text is the
    // event's script name and gives the plain index, by which BuildEventPreview finds the event.
    const int code = text.empty() ? kAbsent : text == "NONE" ? kNoEventBase + i : i;
    m_CandidateCodes[static_cast<std::size_t>(i)] = code;
    CButton& button = m_Candidates[static_cast<std::size_t>(i)];
    // Candidates 0 to 7 are columns of a shared sheet; the last one has a sheet of its own with a
    // single column.
    if (i < kCandidates - 1) button.Create(m_pButtonSheet, 8, kActionSceneLookRows, i, 0, i, 1, i, 2, i, 3, i, 4);
    else button.Create(m_pButtonSheet8, 1, kActionSceneLookRows, 0, 0, 0, 1, 0, 2, 0, 3, 0, 4);
    button.SetAutoPushUp(false);
    button.SetEnablePushDown(true);
    button.SetEnablePushUp(false);
    button.SetIntersectModeAlpha(true);
    const int x = LayoutPixels(kCandidateX[i], s), y = LayoutPixels(kCandidateY[i], s);
    button.SetPos(x, y);
    const SIZE cell = button.GetSize();
    button.SetIntersectRect(x, y, x + LayoutPixels(cell.cx, s), y + LayoutPixels(cell.cy, s));
    m_CandidateManager.Add(&button, nullptr);
    button.PushUp();
    if (code == kAbsent) button.Disable();
  }
  m_CandidateManager.m_State = CButtonManager::kActive;
}

// After a called menu scene has come back, releases the bar's items, which would otherwise keep
// their pressed look, and clears the state so that this happens once per return.
void CGameSelectionScene_Action::CheckMenuReturn() {
  CApp* app = GetMediator();
  if (app->m_Config.GetSetting(Setting::kMenuCallState) != kMenuReturned) return;
  for (int i = 0; i < CMenuBar::kItemCount; ++i) m_MenuBar.GetItem(i).PushUp();
  m_MenuBar.GetItem(CMenuBar::kReturn).Disable();
  app->m_Config.SetSetting(Setting::kMenuCallState, 0);
}

// One frame of input and animation. The order matters: the pointer is handed out first, then the
// widgets update, and after that their results are read. Several branches return early, so work
// that must happen each frame belongs above them.
void CGameSelectionScene_Action::Update() {
  CApp* app = GetMediator();
  // The state test also ends all input after a pick, so one visit to the map makes one choice.
  if (app == nullptr || m_pStory == nullptr || m_pConfirmationWindow == nullptr || m_State != kWaiting) return;
  CConfirmationWindow& confirm = *m_pConfirmationWindow;
  CheckMenuReturn();
  _DisableSkipAhead();
  const bool storyChanging = m_pStory->IsSceneChanging();
  if (storyChanging || app->IsSceneChanging()) {
    app->m_Mouse.Lock(kSceneChangeLockMs);
    app->m_Keyboard.Lock(kSceneChangeLockMs);
  }
  m_MenuBar.Update();
  const bool decide = app->m_VirtualKey.IsPushDown(CApp::kKeyDecide);
  const bool cancel = app->m_VirtualKey.IsPushDown(CApp::kKeyCancel);
  POINT pointer{kNoPointer, kNoPointer};
  if (app->m_Mouse.IsValid()) app->m_Mouse.GetPos(&pointer);
  const bool windowOpen = confirm.m_State == CConfirmationWindow::kOpen;
  // Taken before the window updates and used again for the cancel key below, so the press that
  // closes the window does not also call a menu scene. While the window is neither open nor
  // closed, neither it nor the map gets the pointer.
  const bool windowClosed = confirm.m_State == CConfirmationWindow::kClosed;
  const bool mapInput = !storyChanging && windowClosed;
  if (!storyChanging && windowOpen) confirm.SetPointer(decide, pointer.x, pointer.y);
  else confirm.SetPointer(false, kNoPointer, kNoPointer);
  // Without map input the manager gets kNoPointer rather than no call, so that a position from an
  // earlier frame does not keep a button hovered under the window.
  m_CandidateManager.SetPointer(mapInput && decide, mapInput ? pointer.x : kNoPointer,
                                mapInput ? pointer.y : kNoPointer);
  if (m_RouteGuide)
    m_RouteManager.SetPointer(mapInput && decide, mapInput ? pointer.x : kNoPointer, mapInput ? pointer.y : kNoPointer);
  confirm.Update();
  m_CandidateManager.Update();
  if (m_RouteGuide) m_RouteManager.Update();
  // The menu bar can hold a question in the same window, so the kind is checked before the answer
  // is taken as one about going back.
  if (confirm.m_State != CConfirmationWindow::kClosed && confirm.m_Kind == kConfirmBackSelection) {
    if (confirm.m_Answer == CConfirmationWindow::kYes) {
      // The jump is made once: the change it starts holds the answer until the scene goes.
      if (!app->IsSceneChanging()) app->JumpScene(SCENE_JUMP_TO_GAME_MAIN_RESTORE_SELECTION, 1, kLeaveTransFrames);
      m_RouteButtons[0].PushUp();
      return;
    }
    if (confirm.m_Answer == CConfirmationWindow::kNo || cancel) m_RouteButtons[0].PushUp();
  }
  m_InfoPanel.Update();
  m_ScrollCounter.Next();
  _Wheel();
  StepPreviewFade();
  for (int i = 0; i < kCandidates; ++i) {
    CButton& button = m_Candidates[static_cast<std::size_t>(i)];
    // The frame in which the pointer arrives plays the sound and ends here; the preview starts
    // from the next frame, through IsIntersectMouse.
    if (button.IsIntersectMouseFirst()) {
      app->PlayCursorSound();
      return;
    }
    if (button.IsIntersectMouse()) HoverCandidate(i);
    if (button.IsPushDown()) {
      _Pick(i);
      return;
    }
  }
  if (windowClosed && cancel) {
    const int action = app->m_Config.GetSetting(Setting::kCancelAction);
    const int scene = action == kCancelConfig ? SCENE_CONFIG
                      : action == kCancelSave ? SCENE_DATA_SAVE
                      : action == kCancelLoad ? SCENE_DATA_LOAD
                                              : -1;
    // A setting that maps to no scene leaves -1, and the cancel key does nothing.
    if (scene >= 0) {
      app->CallScene(static_cast<SceneId>(scene), kMenuTransFrames);
      app->m_Config.SetSetting(Setting::kMenuCallState, kMenuCalled);
    }
  }
  if (m_RouteGuide) {
    if (m_RouteButtons[0].IsIntersectMouseFirst()) app->PlayCursorSound();
    if (m_RouteButtons[0].IsPushDown()) {
      app->PlayDecideSound();
      confirm.Open(kConfirmBackSelection);
    }
  }
}

void CGameSelectionScene_Action::_Wheel() {
  if (m_CurrentCandidate < 0 || m_PreviewFading) return;
  const int n = static_cast<int>(m_PreviewEvents.size());
  if (n <= kShownEvents) return;
  const int wheel = GetMediator()->m_Mouse.GetWheel();
  // Rows are rounded up, so a partly filled last row can be reached too.
  const int rows = (n + kGridColumns - 1) / kGridColumns;
  // The mouse counts a step away from the player (forward) as -1.
  if (wheel < 0 && m_ScrollRow > -(rows - 2)) _ScrollTo(m_ScrollRow - 1);
  else if (wheel > 0 && m_ScrollRow < 0) _ScrollTo(m_ScrollRow + 1);
}

void CGameSelectionScene_Action::_ScrollTo(int row) {
  m_ScrollRow = row;
  // Starts from the current offset, so another wheel step during a scroll goes on without a jump.
  // The target is a negative pixel offset that drawing adds to each row's y.
  m_ScrollCounter.Set(m_ScrollCounter.GetValue(), m_ScrollRow * kRowPitch, -kPreviewFrames);
}

void CGameSelectionScene_Action::_Pick(int i) {
  CApp* app = GetMediator();
  app->PlayDecideSound();
  // Comes before the writes below, so the game data is still as it was before this choice when the
  // history is pushed.
  m_pStory->PushHistory();
  _IntB(IB_CHOICE) = i;
  // Leaving the guide's way drops its target: with the mark on 2, picking 5 stores -1, while
  // picking 2 keeps the target.
  if (m_RouteGuideMark != -1 && m_RouteGuideMark != i) _IntB(IB_ROUTE_GUIDE_TARGET) = -1;
  m_State = kPicked;
  m_pStory->RunStepTable(GAME_MAIN_SELECTION_ACTION);
}

// ---- the preview --------------------------------------------------------------------------------------------

void CGameSelectionScene_Action::_StartPreview(int i) {
  // Relies on m_PreviewFading being set already, because LoadCandidateSprite does nothing without
  // it.
  LoadCandidateSprite(i);
  BuildEventPreview(i);
  m_CurrentCandidate = i;
  m_NextCandidate = -1;
  // The offset runs from fully out to 0, so the new pictures are swapped in while the panel is out
  // of place and then slide in.
  m_PreviewCounter.Set(kPreviewOut, 0, -kPreviewFrames);
  m_PreviewPhase = kPhaseIn;
}

// Hovering during a slide turns it outward and replaces the waiting candidate. With 2 shown,
// hovering 5 and then 7 before the slide-out ends brings in 7, and 5 is not loaded at all.
// Hovering the shown or waiting candidate again changes nothing, which matters because this is
// called on every hovered frame.
void CGameSelectionScene_Action::HoverCandidate(int i) {
  if (i == m_CurrentCandidate || i == m_NextCandidate) return;
  if (m_PreviewFading) {
    m_PreviewPhase = kPhaseOut;
    // Continues from the present offset, so a panel caught halfway in turns back from there.
    m_PreviewCounter.Set(m_PreviewCounter.GetValue(), kPreviewOut, -kPreviewFrames);
    m_NextCandidate = i;
    return;
  }
  m_PreviewFading = true;
  if (m_CurrentCandidate == -1) {
    _StartPreview(i);
  } else {
    m_PreviewCounter.Set(0, kPreviewOut, kPreviewFrames);
    m_PreviewPhase = kPhaseOut;
    m_NextCandidate = i;
  }
}

// Advances the slide by one frame and tells whether one was running. The end of a slide-out loads
// the next candidate and starts its slide-in in the same call.
bool CGameSelectionScene_Action::StepPreviewFade() {
  if (!m_PreviewFading) return false;
  if (m_PreviewPhase == kPhaseIn && m_PreviewCounter.IsEnd()) {
    m_PreviewFading = false;
    m_PreviewCounter.Set(0, 0, 0);
    m_PreviewPhase = kPhaseIdle;
  } else if (m_PreviewPhase == kPhaseOut && m_PreviewCounter.IsEnd()) {
    _StartPreview(m_NextCandidate);
  }
  m_PreviewCounter.Next();
  return true;
}

void CGameSelectionScene_Action::LoadCandidateSprite(int i) {
  if (!m_PreviewFading || i < 0 || i >= kCandidates) return;
  const Sprite& sprite = kSprites[i];
  // The previous candidate's pictures go back to the pool even if the new one has none, so
  // candidate 8 does not show its predecessor's.
  for (ITexture** slot : {&m_pStanding, &m_pShadow}) {
    if (*slot != nullptr) m_Pool.ReleaseTexture(*slot);
    *slot = nullptr;
  }
  // Candidate 8 has no standing picture; a missing one simply is not drawn.
  if (sprite.standing != nullptr) {
    m_pShadow = m_Pool.CreateTexture(sprite.shadow, false);
    m_pStanding = m_Pool.CreateTexture(sprite.standing, false);
  }
  m_CurrentCandidate = i;
}

void CGameSelectionScene_Action::BuildEventPreview(int group) {
  m_EventList.SelectGroup(group);
  m_PreviewEvents = m_EventList.GetSelection();
  // Runs parallel to m_PreviewEvents: thumbnail j belongs to event j, so the two have to be
  // rebuilt together.
  m_Thumbnails = std::make_unique<CTextureMulti[]>(m_PreviewEvents.size());
  for (std::size_t j = 0; j < m_PreviewEvents.size(); ++j) LoadOwn(m_Thumbnails[j], m_PreviewEvents[j].thumbnail);
  m_SeenCount = m_EventList.CountSeen(group);
  m_CandidateEvent.clear();
  for (int i = 0; i < kCandidates; ++i) {
    // A candidate that is absent or set to "NONE" carries another code, which leaves the event
    // name empty and turns the panel to its idle scan.
    if (m_CandidateCodes[static_cast<std::size_t>(i)] == group)
      m_CandidateEvent = GetMediator()->m_GameData.m_String[101 + i];
  }
  if (m_CandidateEvent.empty()) {
    m_InfoPanel.Clear();
    return;
  }
  for (const EventListInfo& e : m_PreviewEvents) {
    if (e.script == m_CandidateEvent) {
      m_InfoPanel.SetKind(e.kind);
      return;
    }
  }
}

// ---- drawing ------------------------------------------------------------------------------------------------

void CGameSelectionScene_Action::DrawActionMap() {
  CApp* app = GetMediator();
  if (app == nullptr || m_State == kBuilt) return;
  const GameLibrary::CGameData& data = app->m_GameData;
  ActionMapCanvas canvas;
  canvas.scale = _Scale();
  const float s = canvas.scale;
  // Set for the whole map because its pictures are scaled; the point filter is put back at the end
  // for whatever is drawn next.
  GameBase::SetDeviceTextureFilter(WidgetLook::kLinearFilter, WidgetLook::kLinearFilter);
  canvas.Picture(m_pBackground, 0, 0);
  canvas.Picture(m_pBackground2, 0, 0);
  canvas.Picture(m_pOverlay, 141, 64);
  if (m_DayPlate.IsCreated()) canvas.Picture(&m_DayPlate, 0, 71);
  if (m_DayDigits.IsCreated()) canvas.TwoDigits(&m_DayDigits, data.m_IntA[IA_DAY], 31, 56, 80);
  // One counter moves both sides, the preview to the right and the info panel to the left, so the
  // two cannot drift apart.
  const int v = m_PreviewCounter.GetValue();
  if (m_CurrentCandidate >= 0) {
    ActionMapCanvas moved = canvas;
    // Up to 800 layout pixels to the right: v = 5000 gives 400. The counters and the event grid
    // use the unmoved canvas and stay in place.
    moved.dx = 800.0f * static_cast<float>(v) / 10000.0f;
    moved.Picture(m_pShadow, 672, -61);
    moved.Picture(m_pStanding, 692, -41);
    moved.Cell(m_pNamePlates, kCandidates, 1, m_CurrentCandidate, 0, 893, 568);
    const int total = static_cast<int>(m_PreviewEvents.size());
    canvas.TwoDigits(m_pDigits, m_SeenCount, 782, 793, 279);
    canvas.Picture(m_pSeparator, 804, 279);
    canvas.TwoDigits(m_pTotalDigits, total, 813, 824, 279);
    // The visible part of the grid, in window pixels because the clip is applied after scaling;
    // rows scrolled beyond it are cut off at its edges.
    const RECT clip{LayoutEdge(290, s), LayoutEdge(293, s), LayoutEdge(850, s), LayoutEdge(510, s)};
    const float scroll = static_cast<float>(m_ScrollCounter.GetValue());
    for (int j = 0; j < total; ++j) {
      const EventListInfo& e = m_PreviewEvents[static_cast<std::size_t>(j)];
      const int c = j % kGridColumns, r = j / kGridColumns;
      const float x = 296.0f + 189.0f * static_cast<float>(c);
      const float y = 296.0f + static_cast<float>(kRowPitch * r) + scroll;
      CTextureMulti& thumbnail = m_Thumbnails[static_cast<std::size_t>(j)];
      ITexture* thumb = thumbnail.IsCreated() ? &thumbnail : nullptr;
      // A seen event of this group is a single picture at a fixed place that still scrolls,
      // without tile, number or highlight.
      if (e.seen != 0 && e.group == CEventList::kAlwaysSeenGroup) {
        canvas.Picture(thumb, 315, 358 + scroll, &clip);
        continue;
      }
      if (e.seen != 0) {
        canvas.Cell(m_pTiles, 3, 1, 0, 0, x, y, &clip);
        canvas.Picture(thumb, x + 1, y + 1, &clip);
        canvas.Picture(m_pNumberLabel, 394.0f + 189.0f * static_cast<float>(c), y + 80, &clip);
        // Numbers count from 1 by place in the list, so unseen events leave gaps in the numbers
        // shown.
        canvas.TwoDigits(m_pDigits, j + 1, 440.0f + 189.0f * static_cast<float>(c),
                         451.0f + 189.0f * static_cast<float>(c), y + 80, &clip);
      } else if (e.script != m_CandidateEvent) {
        canvas.Cell(m_pTiles, 3, 1, 1, 0, x, y, &clip);
      }
      // Laid over the event that picking this candidate would start, on top of the thumbnail if it
      // was seen before. If it is unseen, this tile is all it gets.
      if (!m_CandidateEvent.empty() && e.script == m_CandidateEvent) canvas.Cell(m_pTiles, 3, 1, 2, 0, x, y, &clip);
    }
  }
  // The buttons stand at their places in window pixels; their pictures take the screen's scale as every other
  // picture of the map does (unscaled, the places overlapped and covered each other's names below 1280 wide).
  Math::Matrix4x4 scale;
  Math::MatrixScaling(scale, s, s, 1.0f);
  m_CandidateManager.DrawTransformed(scale, kActionSceneOpaqueWhite);
  if (m_RouteGuide) {
    if (m_RouteGuideMark >= 0 && m_RouteGuideMark < kCandidates && m_Mark.IsCreated()) {
      // The mark starts up and to the left of the button, by 10 layout pixels for the last
      // candidate, which has its own sheet, and by 20 for the others.
      const int d = m_RouteGuideMark == kCandidates - 1 ? 10 : 20;
      canvas.Picture(&m_Mark, static_cast<float>(kCandidateX[m_RouteGuideMark] - d),
                     static_cast<float>(kCandidateY[m_RouteGuideMark] - d));
    }
    if (m_RoutePlate.IsCreated()) canvas.Picture(&m_RoutePlate, 0, 133);
    m_RouteManager.DrawTransformed(scale, kActionSceneOpaqueWhite);
  }
  // The bar takes the screen's scale from its caller, as a screen's button managers do.
  m_MenuBar.DrawTransformed(scale);
  if (m_Corner.IsCreated()) {
    const SIZE size = m_Corner.GetSize();
    // Anchored to the lower right corner of the 1280 by 720 layout, whatever the picture's size:
    // 100 by 40 is placed at 1180, 680.
    canvas.Picture(&m_Corner, 1280.0f - static_cast<float>(size.cx), 720.0f - static_cast<float>(size.cy));
  }
  ActionMapCanvas panel = canvas;
  // Up to 500 layout pixels to the left, against the preview's direction; the time bar is part of
  // the panel and moves with it.
  panel.dx = -500.0f * static_cast<float>(v) / 10000.0f;
  m_InfoPanel.Draw(panel);
  if (m_pConfirmationWindow != nullptr) m_pConfirmationWindow->Draw();
  // Drawn after the confirmation window and starting at layout row 720, below the map itself.
  if (app->m_Config.GetSetting(Setting::kAltMessageLayout) != 0) canvas.Picture(m_pLowerBand, 0, 720);
  GameBase::SetDeviceTextureFilter(WidgetLook::kPointFilter, WidgetLook::kPointFilter);
}
