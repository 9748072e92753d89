/*
 * Lets the player choose one of nine targets, shows a sliding panel with viewing figures for the
 * one under the pointer, and starts the game once a yes/no window is confirmed. Initialize loads
 * pictures and buttons, computes the figures and brings in target 0. Update drives two state
 * machines: m_State leads from choosing through confirming and closing to the scene jump, while
 * m_Phase, m_Slide, m_ShownTarget and m_QueuedTarget move the panel. Draw reads the results
 * without changing them. BeforeChangeWindow and AfterChangeWindow drop and reload the graphics
 * around a window change and keep both states.
 */
#include "game/scene/root_guide_selection_scene.h"

#include "base/debug/debug_print.h"
#include "base/math/matrix.h"
#include "game/app/app.h"
#include "game/scene/target_select.h"
#include "game/widget/widget_picture.h"
#include "talk/data/game_data.h"
#include "talk/record/config_data.h"
#include "talk/record/script_read_checker.h"
#include "talk/record/setting_index.h"

#include <cstdio>

namespace Math = VaduZiriZOV4er::Base::Math;
namespace Setting = VaduZiriZOV4er::GameLibrary::Setting;
using VaduZiriZOV4er::DebugPrint;
using VaduZiriZOV4er::DebugPrintAlways;
using VaduZiriZOV4er::GameBase::CButton;
using VaduZiriZOV4er::GameBase::SetDeviceTextureFilter;
using VaduZiriZOV4er::GameLibrary::CConfigData;
using VaduZiriZOV4er::GameLibrary::CGameData;
using VaduZiriZOV4er::GameLibrary::CgViewEntry;
using VaduZiriZOV4er::GameLibrary::CScriptReadChecker;

using namespace WidgetLook;

namespace {

constexpr const char* kRootGuideSelectionSceneOwner = "CRootGuideSelectionScene";
constexpr int kRootGuideSelectionSceneFade = 1, kGameFrames = 60;
constexpr int kMessageKind = 0;
// Page and list 6 supply the second set of a target whose first set comes from page and list 5.
constexpr int kSecondPage = 6, kSecondList = 6;
// Drawn in this order at the same place, so a later picture lies over an earlier one.
constexpr const char* kBackgroundFiles[3] = {"obj\\n000_000.bmp", "obj\\n003_000.bmp", "obj\\n005_000.bmp"};
constexpr const char* kDigitFiles[3] = {"obj\\n009_000.bmp", "obj\\n009_001.bmp", "obj\\n009_002.bmp"};
// Indexes kDigitFiles, m_Digits and m_DigitCells alike, so the values must follow the order of the
// file names above.
enum DigitSheet : int { kPercentDigits = 0, kSeenDigits = 1, kTotalDigits = 2 };
constexpr const char* kButtonNames[CRootGuideSelectionScene::kTargetCount] = {
    "GUIDE0", "GUIDE1", "GUIDE2", "GUIDE3", "GUIDE4", "GUIDE5", "GUIDE6", "GUIDE7", "GUIDE8"};
// The button sheet's cell when the picture cannot be loaded: a clear sheet of this size stands in, so that the
// buttons keep their places and still work while drawing nothing.
constexpr int kButtonCellWidth = 64, kButtonCellHeight = 220;

// Three groups with a step of 70 inside each: buttons 0-4 stand at 30 to 310, buttons 5-7 at 400
// to 540 and button 8 at 630. The gaps between the groups are 90, which is 20 wider than the step.
int ButtonX(int i) { return i < 5 ? 30 + 70 * i : i < 8 ? 50 + 70 * i : 630; }

// The pictures of a target's panel: picture slot, picture file, shadow file (null: none).
struct PanelPicture {
  int slot;
  const char* picture;
  const char* shadow;
};
struct PanelPictures {
  int count;
  PanelPicture pictures[2];
};
// Indexed by target. A slot number picks the place in both m_Pictures and m_Shadows and must match
// what _DrawPanel draws: slot t for targets 0-4, the slots in kPairPlaces for targets 5-7. Target
// 8 has no pictures.
const PanelPictures kPanelPictures[CRootGuideSelectionScene::kTargetCount] = {
    {1, {{0, "sc\\sc_000_001_000_000_000.bmp", "obj\\sc_000_000_000_000_000_kage02.bmp"}}},
    {1, {{1, "sc\\sc_002_000_000_000_000.bmp", "obj\\sc_002_000_000_000_000_kage02.bmp"}}},
    {1, {{2, "sc\\sc_001_000_000_000_000.bmp", "obj\\sc_001_000_000_000_000_kage02.bmp"}}},
    {1, {{3, "sc\\sc_003_000_000_000_000.bmp", "obj\\sc_003_000_000_000_000_kage02.bmp"}}},
    {1, {{4, "sc\\sc_004_000_000_000_000.bmp", "obj\\sc_004_000_000_000_000_kage02.bmp"}}},
    {2, {{0, "sc\\sc_005_000_000_000_000.bmp", nullptr}, {1, "sc\\sc_007_000_000_000_000.bmp", nullptr}}},
    {1, {{0, "obj\\n012_000.bmp", nullptr}}},
    {2, {{2, "sc\\sc_001_000_000_000_000.bmp", nullptr}, {3, "sc\\sc_003_000_000_000_000.bmp", nullptr}}},
    {0, {}},
};
// Where targets 0-4 draw their picture (x; y -61, the shadow 20 right and down).
constexpr int kSingleX[5] = {728, 660, 690, 633, 751};
// Where targets 5-7 draw their picture slots.
struct SlotPlace {
  int slot, x, y;
};
struct TwoPlaces {
  int count;
  SlotPlace places[2];
};
// Indexed by target minus 5, so target 7 uses the last row and draws slots 2 and 3, the ones its
// row in kPanelPictures fills.
const TwoPlaces kPairPlaces[3] = {
    {2, {{0, 641, -60}, {1, 783, -60}}},
    {1, {{0, 636, 116}}},
    {2, {{2, 641, -60}, {3, 783, -60}}},
};

// Digit columns of the figures.
constexpr float kWholeCgPercentX[3] = {291, 317, 343}, kWholeCgTotalX[3] = {354, 365, 376},
                kWholeCgSeenX[3] = {302, 315, 328};
constexpr float kWholeScenePercentX[3] = {453, 479, 505}, kWholeSceneTotalX[3] = {507, 518, 529},
                kWholeSceneSeenX[3] = {455, 468, 481};
constexpr float kWholePercentY = 39, kWholeTotalY = 86, kWholeSeenY = 83;
constexpr float kSetCgPercentX[3] = {980, 1006, 1032}, kSetCgTotalX[3] = {1043, 1054, 1065},
                kSetCgSeenX[3] = {991, 1004, 1017};
// Two columns for the scene counts of a set, where the whole-game counts have three; _DrawSet
// passes the matching digit count, and a mismatch would read past these arrays.
constexpr float kSetScenePercentX[3] = {1142, 1168, 1194}, kSetSceneTotalX[2] = {1206, 1217},
                kSetSceneSeenX[2] = {1168, 1181};

bool IsReplaySeen(const PlayViewEntry& entry, const CScriptReadChecker& read) { return entry.IsUnlocked(read); }

}  // namespace

// ---- figures ------------------------------------------------------------------------------------------------

std::int32_t CRootGuideSelectionScene::Percent(std::int32_t seen, std::int32_t total) {
  // An empty total gives 0 and not 100, so a target with nothing to see does not earn the complete
  // mark.
  if (total <= 0 || seen <= 0) return 0;
  if (seen >= total) return 100;
  // Widened to 64 bits because seen * 100 would overflow 32 bits above 21474836. The division
  // rounds down: 199 of 200 gives 99, so 100 is reached by a full count alone, which the complete
  // mark relies on.
  return static_cast<std::int32_t>(static_cast<std::int64_t>(seen) * 100 / total);
}

// Counts in one pass over the gallery and one over the replay lists, then deals the sums out to
// the targets. The outputs are reset here, so earlier contents, the mediator included, do not
// survive the call.
void CRootGuideSelectionScene::ComputeFigures(const std::vector<CgViewEntry>& gallery, const CConfigData& config,
                                              const CPlayViewCatalogue& replays, const CScriptReadChecker& read,
                                              CCompInfo* whole, CCharCompInfo (&targets)[kTargetCount]) {
  // Per page (0-6 are the ones a target reads) and per list: totals and seen counts.
  constexpr int kPages = 7;
  std::int32_t cgTotal[kPages] = {}, cgSeen[kPages] = {};
  std::int32_t sceneTotal[CPlayViewCatalogue::kListCount] = {}, sceneSeen[CPlayViewCatalogue::kListCount] = {};
  *whole = CCompInfo();
  for (const CgViewEntry& entry : gallery) {
    // Images are counted, not entries: an entry with three images adds three to the total, and an
    // id that appears twice counts twice.
    for (const auto& image : entry.images) {
      const bool seen = config.GetCgSeen(image.id) != 0;
      ++whole->cgTotal;
      whole->cgSeen += seen ? 1 : 0;
      // An image on a page outside 0-6 still counts for the whole game; the test keeps it from
      // writing outside the page arrays.
      if (entry.page >= 0 && entry.page < kPages) {
        ++cgTotal[entry.page];
        cgSeen[entry.page] += seen ? 1 : 0;
      }
    }
  }
  for (int list = 0; list < CPlayViewCatalogue::kListCount; ++list) {
    for (const PlayViewEntry& entry : replays.GetList(list)) {
      const bool seen = IsReplaySeen(entry, read);
      ++sceneTotal[list];
      sceneSeen[list] += seen ? 1 : 0;
      ++whole->sceneTotal;
      whole->sceneSeen += seen ? 1 : 0;
    }
  }
  // Taken from the sums and not averaged over the pages: 1 of 1 on one page and 0 of 3 on another
  // give 25, not 50.
  whole->cgPercent = Percent(whole->cgSeen, whole->cgTotal);
  whole->scenePercent = Percent(whole->sceneSeen, whole->sceneTotal);
  for (int i = 0; i < kTargetCount; ++i) {
    CCharCompInfo& info = targets[i];
    info = CCharCompInfo();
    info.index = i;
    // One index serves both the gallery page and the replay list, so FigureIndex has to stay
    // within the bounds of both arrays.
    const int g = FigureIndex(i);
    info.cgTotal = cgTotal[g];
    info.cgSeen = cgSeen[g];
    info.sceneTotal = sceneTotal[g];
    info.sceneSeen = sceneSeen[g];
    info.cgPercent = Percent(info.cgSeen, info.cgTotal);
    info.scenePercent = Percent(info.sceneSeen, info.sceneTotal);
    // Such a target has two characters' sets. For the others the second set keeps the values of a
    // fresh CCharCompInfo.
    if (g == 5) {
      info.cgTotal6 = cgTotal[kSecondPage];
      info.cgSeen6 = cgSeen[kSecondPage];
      info.sceneTotal6 = sceneTotal[kSecondList];
      info.sceneSeen6 = sceneSeen[kSecondList];
      info.cgPercent6 = Percent(info.cgSeen6, info.cgTotal6);
      info.scenePercent6 = Percent(info.sceneSeen6, info.sceneTotal6);
    }
  }
}

// ---- the scene ------------------------------------------------------------------------------------------------

CRootGuideSelectionScene::CRootGuideSelectionScene(CApp* app)
    : IGameTask(app), m_Widgets(app), m_Menu(app) {}

// Removes itself from the window manager first, so that no window change reaches a scene half
// taken down. The button manager holds pointers to the buttons and is cleared before they are
// released; the buttons in turn go before the sheet they were created from.
CRootGuideSelectionScene::~CRootGuideSelectionScene() {
  if (m_Registered) CChangeWindowManager::GetInstance()->Remove(this);
  m_Manager.Clear();
  for (CButton& button : m_Buttons) button.Release();
  _ReleasePictures();
  m_pConfirm.reset();
}

// A widget host given here also keeps Initialize from registering for window changes, so it has to
// be set before that call.
void CRootGuideSelectionScene::SetHosts(IWidgetHost* widgets, IMenuHost* menu) {
  m_Widgets.Set(widgets);
  m_Menu.Set(menu);
}

// The bare pointers are kept and not deleted here, so the objects must outlive their use by the
// scene. A null one falls back to the application's object.
void CRootGuideSelectionScene::SetGuideData(CConfigData* config, CTargetSelect* targets, CGameData* game) {
  m_pConfig = config;
  m_pTargets = targets;
  m_pGame = game;
}

// A given object wins over the application's; with neither the result is null, and callers have to
// test for it. _Targets and _Game work the same way.
CConfigData* CRootGuideSelectionScene::_Config() {
  if (m_pConfig != nullptr) return m_pConfig;
  return GetMediator() != nullptr ? &GetMediator()->m_Config : nullptr;
}

CTargetSelect* CRootGuideSelectionScene::_Targets() {
  if (m_pTargets != nullptr) return m_pTargets;
  return GetMediator() != nullptr ? GetMediator()->m_pTargetSelect : nullptr;
}

CGameData* CRootGuideSelectionScene::_Game() {
  if (m_pGame != nullptr) return m_pGame;
  return GetMediator() != nullptr ? &GetMediator()->m_GameData : nullptr;
}

// Pixels per layout unit: a client width of 1920 gives 1.5. The height plays no part.
float CRootGuideSelectionScene::_Scale() { return static_cast<float>(_Widgets()->GetClientWidth()) / 1280.0f; }

// The figures must be there before ShowTarget, which loads the target's pictures and logs its
// scene counts. m_ShownTarget starts at -1, so target 0 slides in at once with nothing to slide
// out first.
void CRootGuideSelectionScene::Initialize() {
  // m_Registered prevents a second entry when Initialize runs again and tells the destructor
  // whether there is one to remove.
  if (m_Widgets.Given() == nullptr && !m_Registered) {
    CChangeWindowManager::GetInstance()->Add(this);
    m_Registered = true;
  }
  // 1.
  m_pConfirm = std::make_unique<CConfirmationWindow>(GetMediator());
  m_pConfirm->SetHost(_Widgets());
  m_pConfirm->SetDimAlpha(kBackdropAlpha);
  m_ShownTarget = -1;
  m_QueuedTarget = -1;
  m_Busy = false;
  m_Phase = kIdle;
  m_Slide.Set(kSlideIn, kSlideIn, 0);
  m_State = kChoosing;
  // 2-5.
  _Load();
  // 6.
  _LoadFigures();
  ShowTarget(0);
  DebugPrint("LoadSuccess!!");
}

// Shared by Initialize and AfterChangeWindow, so it loads what depends on the window size and
// leaves the figures, the panel state and m_State alone.
void CRootGuideSelectionScene::_Load() {
  IWidgetHost* widgets = _Widgets();
  const float s = _Scale();
  // 2.
  m_Panel43.Release();
  // Released beforehand, so a picture from an earlier load does not remain when the setting is now
  // off.
  if (widgets->GetSetting(Setting::kAltMessageLayout) != 0) LoadWidgetPicture(m_Panel43, "obj\\o000_000.bmp", kRootGuideSelectionSceneOwner);
  // 3.
  for (int i = 0; i < 3; ++i) LoadWidgetPicture(m_Backgrounds[i], kBackgroundFiles[i], kRootGuideSelectionSceneOwner);
  for (int i = 0; i < kTargetCount; ++i) {
    char name[32];
    std::snprintf(name, sizeof name, "obj\\n011_00%d.bmp", i);
    LoadWidgetPicture(m_Titles[i], name, kRootGuideSelectionSceneOwner);
  }
  LoadWidgetPicture(m_CompleteMark, "obj\\n010_000.bmp", kRootGuideSelectionSceneOwner);
  if (!LoadWidgetPicture(m_ButtonSheet, "obj\\n006_000.bmp", kRootGuideSelectionSceneOwner))
    m_ButtonSheet.Create(kButtonCellWidth * kTargetCount, kButtonCellHeight * kLookRows, D3DFMT_A8R8G8B8,
                         D3DPOOL_MANAGED, false);
  // 4.
  m_Manager.SetHost(widgets);
  // Emptied before the buttons are added, or a repeated load would list each of them twice.
  m_Manager.Clear();
  for (int i = 0; i < kTargetCount; ++i) {
    CButton& button = m_Buttons[i];
    // Column i of the sheet belongs to button i; the pairs that follow name the rows 0 to 4 of
    // that column for its looks.
    button.Create(LoadedOrNull(m_ButtonSheet), kTargetCount, kLookRows, i, 0, i, 1, i, 2, i, 3, i, 4);
    // Without automatic release a pushed button stays down while the question is open, until
    // _PushUpAll raises it after a no or a cancel.
    button.SetAutoPushUp(false);
    button.SetEnablePushDown(true);
    button.SetEnablePushUp(false);
    button.SetPos(LayoutPixels(ButtonX(i), s), LayoutPixels(kButtonY, s));
    const POINT p = button.GetPos();
    const SIZE cell = button.GetSize();
    // The position is already in pixels and the cell size is not, so only the size is scaled: a 64
    // x 220 cell at scale 1.5 gets a rectangle of 96 x 330.
    button.SetIntersectRect(p.x, p.y, p.x + LayoutPixels(cell.cx, s), p.y + LayoutPixels(cell.cy, s));
    m_Manager.Add(&button, nullptr, kButtonNames[i]);
  }
  // Ends the hidden state that BeforeChangeWindow sets.
  m_Manager.m_State = CButtonManager::kActive;
  // 5.
  LoadWidgetStrip(m_Plates, m_PlateCells, "obj\\n007_000.bmp", kTargetCount, 1, kRootGuideSelectionSceneOwner);
  LoadWidgetStrip(m_SetMarks, m_SetMarkCells, "obj\\n008_002.bmp", 2, 1, kRootGuideSelectionSceneOwner);
  LoadWidgetPicture(m_Header, "obj\\n008_000.bmp", kRootGuideSelectionSceneOwner);
  LoadWidgetPicture(m_FigureBack, "obj\\n008_001.bmp", kRootGuideSelectionSceneOwner);
  // Ten columns in one row, so a digit serves directly as its column number in _DrawCell.
  for (int i = 0; i < 3; ++i) LoadWidgetStrip(m_Digits[i], m_DigitCells[i], kDigitFiles[i], 10, 1, kRootGuideSelectionSceneOwner);
  LoadWidgetPicture(m_PanelBacks[0], "obj\\n013_000.bmp", kRootGuideSelectionSceneOwner);
  LoadWidgetPicture(m_PanelBacks[1], "obj\\n013_001.bmp", kRootGuideSelectionSceneOwner);
}

// Reads the replay catalogue for the installed packs and derives the figures from it. Initialize
// calls this once; a window change does not, as the numbers do not depend on the size.
void CRootGuideSelectionScene::_LoadFigures() {
  CConfigData* config = _Config();
  const std::int32_t packs = _Menu()->GetGlobal(kPackGlobal);
  m_Replays.Read(CPlayViewCatalogue::kFile, packs);
  if (config != nullptr) {
    ComputeFigures(config->GetCgViewTable(), *config, m_Replays, config->GetReadChecker(), &m_CompInfo,
                   m_CharCompInfo);
  } else {
    // Without a configuration an empty one stands in: the gallery counts are 0, while the replays
    // in the catalogue still make up the scene totals.
    CConfigData empty;
    ComputeFigures({}, empty, m_Replays, empty.GetReadChecker(), &m_CompInfo, m_CharCompInfo);
  }
  // Has to follow ComputeFigures, which replaces each info with a fresh object and would drop a
  // mediator set earlier.
  for (CCharCompInfo& info : m_CharCompInfo) info.SetMediator(GetMediator());
  m_CompInfo.SetMediator(GetMediator());
  // One line per figure set, for a person or a test reading the log.
  const CCompInfo& w = m_CompInfo;
  DebugPrintAlways("%s: figures whole cg %d/%d %d%% scene %d/%d %d%%", kRootGuideSelectionSceneOwner, w.cgSeen, w.cgTotal, w.cgPercent,
                   w.sceneSeen, w.sceneTotal, w.scenePercent);
  for (const CCharCompInfo& t : m_CharCompInfo) {
    DebugPrintAlways("%s: figures target %d cg %d/%d %d%% scene %d/%d %d%%", kRootGuideSelectionSceneOwner, t.index, t.cgSeen, t.cgTotal,
                     t.cgPercent, t.sceneSeen, t.sceneTotal, t.scenePercent);
    if (t.HasSecondSet())
      DebugPrintAlways("%s: figures target %db cg %d/%d %d%% scene %d/%d %d%%", kRootGuideSelectionSceneOwner, t.index, t.cgSeen6, t.cgTotal6,
                       t.cgPercent6, t.sceneSeen6, t.sceneTotal6, t.scenePercent6);
  }
}

void CRootGuideSelectionScene::_ReleaseTargetPictures() {
  for (CTextureMulti& picture : m_Pictures) picture.Release();
  for (CTextureMulti& shadow : m_Shadows) shadow.Release();
}

// The old pictures go first because targets share slots: slot 0 serves targets 0, 5 and 6. Without
// the release, target 5 would show the shadow left over from target 0. An index out of range
// leaves the panel without pictures.
void CRootGuideSelectionScene::_LoadTargetPictures(int t) {
  _ReleaseTargetPictures();
  if (t < 0 || t >= kTargetCount) return;
  const PanelPictures& set = kPanelPictures[t];
  for (int k = 0; k < set.count; ++k) {
    const PanelPicture& p = set.pictures[k];
    LoadWidgetPicture(m_Pictures[p.slot], p.picture, kRootGuideSelectionSceneOwner);
    if (p.shadow != nullptr) LoadWidgetPicture(m_Shadows[p.slot], p.shadow, kRootGuideSelectionSceneOwner);
  }
  const CCharCompInfo& info = m_CharCompInfo[t];
  DebugPrint("SelectType%d\n", t);
  DebugPrint("CurrentScene::%d\n", info.sceneSeen);
  DebugPrint("MaxSceneNum::%d\n", info.sceneTotal);
}

int CRootGuideSelectionScene::GetLoadedPictureCount() {
  int n = 0;
  for (CTextureMulti& picture : m_Pictures) n += picture.IsCreated() ? 1 : 0;
  return n;
}

// Asks the panel to change to target t. An idle panel slides out and keeps t queued until
// UpdatePanel swaps the pictures; an empty one loads t and slides in directly.
void CRootGuideSelectionScene::ShowTarget(int t) {
  if (t < 0 || t >= kTargetCount) return;
  // Update calls this on each frame the pointer rests on a button, so a repeated request must not
  // restart the slide. Going back to the shown target during a slide out is ignored here too; once
  // the swap is done, the next call queues it.
  if (t == m_ShownTarget || t == m_QueuedTarget) return;
  if (m_Busy) {
    // Whatever the panel was doing, it goes out from where it stands.
    m_Slide.Set(m_Slide.GetValue(), kSlideOut, kSlideSteps);
    m_Phase = kSlidingOut;
    m_QueuedTarget = t;
    return;
  }
  m_Busy = true;
  if (m_ShownTarget < 0) {
    _LoadTargetPictures(t);
    m_ShownTarget = t;
    m_QueuedTarget = -1;
    // The step count is negative on the way in, because the value runs from kSlideOut back to
    // kSlideIn.
    m_Slide.Set(kSlideOut, kSlideIn, -kSlideSteps);
    m_Phase = kSlidingIn;
    return;
  }
  m_Slide.Set(kSlideIn, kSlideOut, kSlideSteps);
  m_Phase = kSlidingOut;
  m_QueuedTarget = t;
}

// Moves the panel on by one step per call. The end is tested before Next, so the final position of
// a slide is drawn before the phase changes. Pictures are swapped at the end of the slide out and
// at no other time in a slide.
void CRootGuideSelectionScene::UpdatePanel() {
  if (!m_Busy) return;
  if (m_Phase == kSlidingOut) {
    if (m_Slide.IsEnd()) {
      _LoadTargetPictures(m_QueuedTarget);
      m_ShownTarget = m_QueuedTarget;
      m_QueuedTarget = -1;
      m_Slide.Set(kSlideOut, kSlideIn, -kSlideSteps);
      m_Phase = kSlidingIn;
    }
  } else if (m_Phase == kSlidingIn) {
    if (m_Slide.IsEnd()) {
      m_Busy = false;
      m_Slide.Set(0, 0, 0);
      m_Phase = kIdle;
    }
  }
  m_Slide.Next();
}

POINT CRootGuideSelectionScene::GetButtonHome(int i) {
  const float s = _Scale();
  return POINT{LayoutPixels(ButtonX(i), s), LayoutPixels(kButtonY, s)};
}

// Lifts one button by kRaise and puts the others back at their home height; an index outside 0-8
// would lower them all. With a hit rectangle that moved along, the pointer at a button's lower
// edge would lose it as soon as it rose.
void CRootGuideSelectionScene::_RaiseButton(int raised) {
  const float s = _Scale();
  for (int i = 0; i < kTargetCount; ++i) {
    CButton& button = m_Buttons[i];
    // Moving a button also moves its hit rectangle; the rectangle set at load stays.
    const RECT hit = button.GetIntersectRect();
    const POINT home = GetButtonHome(i);
    button.SetPos(home.x, i == raised ? LayoutPixels(kButtonY - kRaise, s) : home.y);
    button.SetIntersectRect(hit.left, hit.top, hit.right, hit.bottom);
  }
}

void CRootGuideSelectionScene::_PushUpAll() {
  for (CButton& button : m_Buttons) button.PushUp();
}

// Records the choice and asks for the yes/no window, which Update opens on a later frame. The
// target is written before the answer is known: a no does not take it back, but the next selection
// overwrites it.
void CRootGuideSelectionScene::Select(int i) {
  if (i < 0 || i >= kTargetCount) return;
  _Widgets()->PlaySound(IWidgetHost::kDecideSound);
  if (CGameData* game = _Game()) {
    // The index is checked against the size, so a shorter table is left alone and not written past
    // its end.
    if (static_cast<std::size_t>(CTargetSelect::kCurrentTargetIndex) < game->m_IntB.size())
      game->m_IntB[CTargetSelect::kCurrentTargetIndex] = -1;
  }
  // Button 8 stands for no target and is kept as -1; the others keep their own index, so button 3
  // gives 3.
  if (CTargetSelect* targets = _Targets()) targets->keptTarget = i == kNoTargetButton ? -1 : i;
  m_State = kConfirming;
}

// Feeds the buttons, the window and the panel, then acts on one of two branches: the window fully
// open, or anything else, its fades included. After a no, m_State is back at kChoosing during the
// fade, but the buttons get no pointer until the window is closed.
void CRootGuideSelectionScene::Update() {
  IWidgetHost* widgets = _Widgets();
  const bool changing = widgets->IsSceneChanging();
  const POINT p = widgets->GetPointer();
  const bool decide = widgets->IsKeyPushDown(CApp::kKeyDecide);
  // 1. The buttons see the pointer only while no scene change runs and the window is closed.
  if (!changing && m_pConfirm->m_State == CConfirmationWindow::kClosed)
    m_Manager.SetPointer(decide, p.x, p.y);
  else
    m_Manager.SetPointer(false, CButtonManager::kNoPointer, CButtonManager::kNoPointer);
  // Updated during a scene change as well, with the pointer withheld, so the buttons do not go on
  // reacting to an old position.
  m_Manager.Update();
  // 2.
  if (changing) return;
  // 3.
  m_pConfirm->SetPointer(decide, p.x, p.y);
  m_pConfirm->Update();
  UpdatePanel();
  // 4.
  if (m_pConfirm->m_State != CConfirmationWindow::kOpen || widgets->IsSceneChanging()) {
    switch (m_State) {
      case kChoosing:
        for (int i = 0; i < kTargetCount; ++i) {
          CButton& button = m_Buttons[i];
          if (button.IsIntersectMouseFirst()) {
            widgets->PlaySound(IWidgetHost::kCursorSound);
            _RaiseButton(i);
            // A tap that reaches the button and pushes it in one frame still selects it: the pushed button
            // would otherwise stay down and never answer again.
            if (!button.IsPushDown()) return;
          }
          // Asked again on each frame, so a target that could not be taken up during a slide is
          // picked up later without a new pointer move.
          if (button.IsIntersectMouse()) ShowTarget(i);
          if (button.IsPushDown()) {
            Select(i);
            return;
          }
        }
        break;
      case kConfirming:
        // Repeated on each frame until the window reports kOpen; from then on the branch below
        // handles the answer.
        m_pConfirm->Open(kMessageKind);
        break;
      case kClosing:
        // Waits for the fade to finish, so the jump does not cut the window off.
        if (!m_pConfirm->IsFading() && m_pConfirm->m_State != CConfirmationWindow::kOpen) m_State = kStarting;
        break;
      case kStarting: {
        // The global picks the entry point: 0 starts the game normally, 1 skips the title.
        const int start = _Menu()->GetGlobal(kStartGlobal);
        if (start == 0)
          widgets->JumpScene(SCENE_JUMP_TO_GAME_MAIN, kRootGuideSelectionSceneFade, kGameFrames);
        else if (start == 1)
          widgets->JumpScene(SCENE_JUMP_TO_GAME_MAIN_SKIP_TITLE, kRootGuideSelectionSceneFade, kGameFrames);
        // Leaves kStarting at once, so the jump is requested a single time.
        m_State = kDone;
        break;
      }
      default:
        break;
    }
    return;
  }
  // 5. The window is open.
  if (m_pConfirm->m_Answer == CConfirmationWindow::kYes) {
    m_pConfirm->Close();
    m_State = kClosing;
  } else if (m_pConfirm->m_Answer == CConfirmationWindow::kNo) {
    m_pConfirm->Close();
    m_State = kChoosing;
    _PushUpAll();
  }
  // Comes after the answer, so a cancel in the same frame as a yes wins and leads back to
  // choosing.
  if (widgets->IsKeyPushDown(CApp::kKeyCancel)) {
    widgets->PlaySound(IWidgetHost::kCancelSound);
    m_pConfirm->Close();
    m_State = kChoosing;
    _PushUpAll();
  }
}

// ---- drawing --------------------------------------------------------------------------------------------------

void CRootGuideSelectionScene::_DrawPicture(CTextureMulti& picture, float x, float y) {
  // Skips a picture that is not loaded, so callers can draw missing files and absent shadows
  // without a test of their own.
  if (!picture.IsCreated()) return;
  Math::Matrix4x4 identity;
  picture.DrawMatrixAt(LayoutPlacement(_Scale(), x, y, Math::MatrixIdentity(identity)), 0.0f, 0.0f, kOpaqueWhite);
}

void CRootGuideSelectionScene::_DrawCell(const CDivideTexture& cells, int col, float x, float y) {
  if (cells.m_pTexture == nullptr) return;
  Math::Matrix4x4 identity;
  cells.DrawMatrix(LayoutPlacement(_Scale(), x, y, Math::MatrixIdentity(identity)), 0.0f, 0.0f, kOpaqueWhite, col, 0);
}

// Clamps to 0-100 and leaves out leading zeros: 7 draws one digit, 42 two and 100 three. The tens
// are also drawn when the hundreds are not 0, or 100 would lose its middle digit.
void CRootGuideSelectionScene::_DrawPercent(std::int32_t value, const float* xs, float y, float dx) {
  const std::int32_t v = value < 0 ? 0 : value > 100 ? 100 : value;
  const int hundreds = v / 100, tens = (v / 10) % 10, ones = v % 10;
  const CDivideTexture& cells = m_DigitCells[kPercentDigits];
  if (hundreds != 0) _DrawCell(cells, hundreds, xs[0] + dx, y);
  if (hundreds != 0 || tens != 0) _DrawCell(cells, tens, xs[1] + dx, y);
  _DrawCell(cells, ones, xs[2] + dx, y);
}

// Leading zeros stay: 7 in three columns shows 007, and 1234 shows 234. With two columns the
// hundreds are skipped and k stays 0, so xs[0] is the tens column. A negative value counts as 0.
void CRootGuideSelectionScene::_DrawCount(std::int32_t value, int sheet, const float* xs, int digits, float y,
                                          float dx) {
  // A count is drawn with all its digits; one that does not fit shows its lowest ones.
  const std::int32_t v = value < 0 ? 0 : value;
  const CDivideTexture& cells = m_DigitCells[sheet];
  int k = 0;
  if (digits == 3) _DrawCell(cells, (v / 100) % 10, xs[k++] + dx, y);
  _DrawCell(cells, (v / 10) % 10, xs[k++] + dx, y);
  _DrawCell(cells, v % 10, xs[k] + dx, y);
}

// Draws the figures of one set in three rows: percentages in row1, totals in row2, seen counts in
// row3. dx shifts the whole block along with the panel.
void CRootGuideSelectionScene::_DrawSet(std::int32_t cgPercent, std::int32_t cgTotal, std::int32_t cgSeen,
                                        std::int32_t scenePercent, std::int32_t sceneTotal, std::int32_t sceneSeen,
                                        float row1, float row2, float row3, float dx) {
  _DrawPercent(cgPercent, kSetCgPercentX, row1, dx);
  _DrawCount(cgTotal, kTotalDigits, kSetCgTotalX, 3, row2, dx);
  _DrawCount(cgSeen, kSeenDigits, kSetCgSeenX, 3, row3, dx);
  _DrawPercent(scenePercent, kSetScenePercentX, row1, dx);
  _DrawCount(sceneTotal, kTotalDigits, kSetSceneTotalX, 2, row2, dx);
  _DrawCount(sceneSeen, kSeenDigits, kSetSceneSeenX, 2, row3, dx);
}

// Draws the shown target from back to front. Pictures, plate and figures move with dx, while the
// panel backs stay where they are.
void CRootGuideSelectionScene::_DrawPanel(float dx) {
  const int t = m_ShownTarget;
  if (t < 0 || t >= kTargetCount) return;
  const CCharCompInfo& info = m_CharCompInfo[t];
  if (t == kNoTargetButton) {
    _DrawPicture(m_PanelBacks[1], 0.0f, 426.0f);
    return;
  }
  // Needs both percentages at 100; targets 5-7 must meet the same condition for their second set
  // below.
  bool complete = info.scenePercent >= 100 && info.cgPercent >= 100;
  if (t < 5) {
    const float x = static_cast<float>(kSingleX[t]);
    // Shadow before picture, so the picture covers it; it lies 20 units right and down, at -61 +
    // 20 = -41.
    _DrawPicture(m_Shadows[t], x + 20.0f + dx, -41.0f);
    _DrawPicture(m_Pictures[t], x + dx, -61.0f);
    _DrawPicture(m_PanelBacks[0], 0.0f, 473.0f);
    _DrawCell(m_PlateCells, t, 1019.0f + dx, 536.0f);
    _DrawPicture(m_FigureBack, 933.0f + dx, 604.0f);
    _DrawSet(info.cgPercent, info.cgTotal, info.cgSeen, info.scenePercent, info.sceneTotal, info.sceneSeen, 642.0f,
             689.0f, 686.0f, dx);
  } else {
    const TwoPlaces& places = kPairPlaces[t - 5];
    for (int k = 0; k < places.count; ++k) {
      const SlotPlace& place = places.places[k];
      const float x = static_cast<float>(place.x), y = static_cast<float>(place.y);
      // The rows of targets 5-7 in kPanelPictures name no shadow file, so these slots are empty
      // and the call draws nothing.
      _DrawPicture(m_Shadows[place.slot], x + 20.0f + dx, y + 20.0f);
      _DrawPicture(m_Pictures[place.slot], x + dx, y);
    }
    _DrawPicture(m_PanelBacks[1], 0.0f, 426.0f);
    _DrawCell(m_PlateCells, t, 1019.0f + dx, 422.0f);
    _DrawPicture(m_FigureBack, 933.0f + dx, 490.0f);
    _DrawPicture(m_FigureBack, 933.0f + dx, 604.0f);
    _DrawCell(m_SetMarkCells, 0, 918.0f + dx, 493.0f);
    _DrawCell(m_SetMarkCells, 1, 918.0f + dx, 607.0f);
    // The first set stands 114 units above the second: row 528 against 642, like the backs at 490
    // and 604.
    _DrawSet(info.cgPercent, info.cgTotal, info.cgSeen, info.scenePercent, info.sceneTotal, info.sceneSeen, 528.0f,
             575.0f, 572.0f, dx);
    _DrawSet(info.cgPercent6, info.cgTotal6, info.cgSeen6, info.scenePercent6, info.sceneTotal6, info.sceneSeen6,
             642.0f, 689.0f, 686.0f, dx);
    complete = complete && info.scenePercent6 >= 100 && info.cgPercent6 >= 100;
  }
  if (complete) _DrawPicture(m_CompleteMark, 774.0f + dx, 324.0f);
}

// Later steps cover earlier ones, which puts the yes/no window on top. Linear filtering is for the
// scaled pictures and is set back to point filtering at the end, so later drawing is not affected.
void CRootGuideSelectionScene::Draw() {
  SetDeviceTextureFilter(kLinearFilter, kLinearFilter);
  const float s = _Scale();
  // The slide value as a share of kSlideOut, times the travel: half way out gives half of
  // kPanelTravel. The title takes -dx and so moves against the panel.
  const float dx = static_cast<float>(m_Slide.GetValue()) / static_cast<float>(kSlideOut) * kPanelTravel;
  // 1.
  for (CTextureMulti& background : m_Backgrounds) _DrawPicture(background, 0.0f, 0.0f);
  // 2.
  _DrawPanel(dx);
  // 3.
  if (m_ShownTarget >= 0 && m_ShownTarget < kTargetCount) _DrawPicture(m_Titles[m_ShownTarget], -dx, 408.0f);
  // 4.
  Math::Matrix4x4 scale;
  Math::MatrixScaling(scale, s, s, 1.0f);
  m_Manager.DrawTransformed(scale, kOpaqueWhite);
  // 5.
  _DrawPicture(m_Header, 244.0f, 1.0f);
  // 6.
  const CCompInfo& w = m_CompInfo;
  // The whole-game figures pass 0 for dx and stay still while the panel slides.
  _DrawPercent(w.cgPercent, kWholeCgPercentX, kWholePercentY, 0.0f);
  _DrawCount(w.cgTotal, kTotalDigits, kWholeCgTotalX, 3, kWholeTotalY, 0.0f);
  _DrawCount(w.cgSeen, kSeenDigits, kWholeCgSeenX, 3, kWholeSeenY, 0.0f);
  _DrawPercent(w.scenePercent, kWholeScenePercentX, kWholePercentY, 0.0f);
  _DrawCount(w.sceneTotal, kTotalDigits, kWholeSceneTotalX, 3, kWholeTotalY, 0.0f);
  _DrawCount(w.sceneSeen, kSeenDigits, kWholeSceneSeenX, 3, kWholeSeenY, 0.0f);
  // 7.
  if (_Widgets()->GetSetting(Setting::kAltMessageLayout) != 0) _DrawPicture(m_Panel43, 0.0f, 720.0f);
  // 8.
  if (m_pConfirm) m_pConfirm->Draw();
  SetDeviceTextureFilter(kPointFilter, kPointFilter);
}

// ---- window changes -------------------------------------------------------------------------------------------

void CRootGuideSelectionScene::_ReleasePictures() {
  m_Panel43.Release();
  for (CTextureMulti& background : m_Backgrounds) background.Release();
  for (CTextureMulti& title : m_Titles) title.Release();
  m_CompleteMark.Release();
  m_ButtonSheet.Release();
  m_Plates.Release();
  // The cells point at the strip just released; null makes _DrawCell skip them until the next
  // load.
  m_PlateCells.m_pTexture = nullptr;
  m_SetMarks.Release();
  m_SetMarkCells.m_pTexture = nullptr;
  m_Header.Release();
  m_FigureBack.Release();
  for (int i = 0; i < 3; ++i) {
    m_Digits[i].Release();
    m_DigitCells[i].m_pTexture = nullptr;
  }
  for (CTextureMulti& back : m_PanelBacks) back.Release();
  _ReleaseTargetPictures();
}

// The manager lets go of the buttons before they are released, and the buttons before their sheet.
// It stays hidden until _Load makes it active again.
void CRootGuideSelectionScene::BeforeChangeWindow() {
  m_Manager.Clear();
  m_Manager.m_State = CButtonManager::kHidden;
  for (CButton& button : m_Buttons) button.Release();
  _ReleasePictures();
}

void CRootGuideSelectionScene::AfterChangeWindow() {
  // The pictures and buttons again at the new size; the panel, the figures and the state stay as they were.
  _Load();
  // Loads the shown target and not the queued one: a slide that was under way goes on from its old
  // value, and UpdatePanel still does the swap at its end.
  _LoadTargetPictures(m_ShownTarget);
}
