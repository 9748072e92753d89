/*
 * Runs the title screen: a logo intro, the main menu, two submenus and, when it applies, a bonus
 * message before the intro. Load builds the scene and picks the first state; then Update routes
 * the pointer to the menu that may react and _StepState advances m_State, whose ranges (0 to 9
 * intro, 10 to 99 menus, 100 and up bonus) also decide what Draw shows. Some counters serve
 * several phases, so code that jumps to another state must set them too. Calls to other screens
 * come back through the menu-call setting, and a window change ends in a fresh Load.
 */
#include "game/scene/title_scene.h"

#include "base/debug/debug_print.h"
#include "base/math/matrix.h"
#include "game/app/app.h"
#include "game/story/story_slots.h"
#include "game/widget/widget_picture.h"
#include "gamebase/motion/motion_texture.h"
#include "graphics3d/device/d3d_device.h"
#include "graphics3d/quad/quad.h"
#include "talk/record/setting_index.h"
#include "base/util/utility.h"

#include <algorithm>

namespace G3D = VaduZiriZOV4er::Base::Graphics::Graphics3D;
namespace Math = VaduZiriZOV4er::Base::Math;
namespace Setting = VaduZiriZOV4er::GameLibrary::Setting;
using VaduZiriZOV4er::GameBase::CButton;
using VaduZiriZOV4er::GameBase::ITask;
using VaduZiriZOV4er::GameBase::SetDeviceTextureFilter;

using namespace WidgetLook;

namespace {
constexpr const char* kTitleSceneOwner = "CTitleScene";
constexpr int kTitleSceneFade = 1;
constexpr int kTitleSceneJumpFrames = 60;
constexpr int kTitleSceneCallFrames = 30;
constexpr int kLoadCallFrames = 60;
constexpr int kTitleSceneCaptionFrames = 15;
constexpr int kTitleSceneCaptionCells = 11;
constexpr int kTitleSceneSheetCols = 5;
constexpr int kExitQuestion = 4;
constexpr int kInputLockMs = 10;
constexpr int kTitleSceneMusicLevel = 500;
constexpr int kEffectLevel = 1000;
// The logo counter holds ten-thousandths once the menu appears: 10080 draws the logo at 1.008 of
// its size, 10000 at its own size.
constexpr int kLogoScaleFull = 10000;
constexpr int kBonusFadeInMs = 500;
constexpr int kBonusFadeOutMs = 1000;
// Menu-call states the title writes and reads.
constexpr int kCalledFromMenu = 1, kCalledFromExtra = 2, kBackToMenu = 3, kBackToExtra = 4;
// The configuration screen's mark: the window changed and the title goes straight to its menu.
constexpr int kWindowChangedToMenu = 3;
// Content packs by value.
constexpr int kSys2 = 2, kSys3 = 4, kSys4 = 8;
constexpr int kPackBits[CTitleScene::kPackCount] = {kSys4, kSys2};
// The pack arrays share one index, 0 for sys_4 and 1 for sys_2, which Load passes to _LoadPack by
// number; a reordering has to touch all of them.
constexpr int kPackSteps[CTitleScene::kPackCount] = {40000, 40100};
constexpr const char* kPackSheets[CTitleScene::kPackCount] = {"sys_4\\obj\\z000_000.bmp", "sys_2\\obj\\z001_000.bmp"};
constexpr const char* kPackCaptions[CTitleScene::kPackCount] = {"sys_4\\obj\\z000_001.bmp",
                                                                "sys_2\\obj\\z001_001.bmp"};
constexpr const char* kTitleSceneMusicFile = "bgm\\bgm11.ogg";
constexpr const char* kTitleSoundFile = "se\\se_482.ogg";
constexpr const char* kBonusSoundFiles[2] = {"se\\se_896.ogg", "se\\se_654.ogg"};
constexpr const char* kBonusPictureFiles[3] = {"obj\\q000_000.bmp", "obj\\q000_001.bmp", "obj\\q000_002.bmp"};
constexpr const char* kSurveyFile = "webアンケート.url";
// The screens of the extra submenu's items.
constexpr SceneId kExtraScenes[3] = {SCENE_CG_VIEW, SCENE_PLAY_VIEW, SCENE_SOUND_VIEW};
// The buttons' names for scripted input: main buttons, then the sub buttons, then the packs "sys_4" and "sys_2".
constexpr const char* kMainNames[] = {"NEW", "LOAD", "EXTRA", "CONFIG", "EXIT", "SURVEY"};
constexpr const char* kSubNames[] = {"NEW_FROM_START", "NEW_SKIP_PROLOGUE", "CG_VIEW", "PLAY_VIEW", "SOUND_VIEW"};
constexpr const char* kPackNames[] = {"SYS4", "SYS2"};

// The timings' keys, in the order of the fields of CTitleScene::Timings.
constexpr struct {
  const char* key;
  int CTitleScene::Timings::*field;
} kTimingKeys[] = {
    {"FirstWait", &CTitleScene::Timings::firstWait},       {"BlackFadeIN_Value", &CTitleScene::Timings::blackFadeInValue},
    {"BlackFadeIN", &CTitleScene::Timings::blackFadeIn},   {"SecondWait", &CTitleScene::Timings::secondWait},
    {"WhiteFadeIN", &CTitleScene::Timings::whiteFadeIn},   {"WhiteFadeIN2", &CTitleScene::Timings::whiteFadeIn2},
    {"FlashFrame", &CTitleScene::Timings::flashFrame},     {"FlashFadeOut", &CTitleScene::Timings::flashFadeOut},
    {"LogoScale", &CTitleScene::Timings::logoScale},       {"MenuFadeIn", &CTitleScene::Timings::menuFadeIn},
};

// White at the given opacity, held to a byte: 128 gives 0x80FFFFFF, and 300 gives 0xFFFFFFFF
// instead of spilling out of the alpha bits.
std::uint32_t White(int alpha) { return (static_cast<std::uint32_t>(std::clamp(alpha, 0, 255)) << 24) | 0xFFFFFFu; }

// A sound that cannot be loaded plays nothing; one log line in a run names its file (the sound reader's, which
// says why, or this one).
bool LoadSound(IMenuSound& sound, const char* file) {
  if (sound.Load(file)) return true;
  VaduZiriZOV4er::DebugPrintOnce(VaduZiriZOV4er::Base::FileSubject(file), "%s: the sound %s could not be loaded",
                                 kTitleSceneOwner, file);
  return false;
}

}  // namespace

CTitleScene::CTitleScene(CApp* app) : IGameTask(app), m_Widgets(app), m_Menu(app) {}

CTitleScene::~CTitleScene() {
  m_WindowChange.Remove();
  m_pConfirmation.reset();
}

void CTitleScene::SetHosts(IWidgetHost* widgets, IMenuHost* menu) {
  m_Widgets.Set(widgets);
  m_Menu.Set(menu);
}

void CTitleScene::Initialize() {
  if (m_Widgets.Given() == nullptr) m_WindowChange.Add(this);
  Load();
}

// The global is a set of bits: a value of 12 holds packs 4 and 8 but not 2.
bool CTitleScene::_HasContentPack(int bit) { return (_Menu()->GetGlobal(Story::GI_CONTENT_PACKS) & bit) != 0; }

// Draw asks this as well as Load, so writing GI_BONUS_SEEN at the end of the message also takes it
// off the screen.
bool CTitleScene::_BonusApplies() {
  return _HasContentPack(kSys3) && _Menu()->GetGlobal(Story::GI_CLEARED) != 0 &&
         _Menu()->GetGlobal(Story::GI_BONUS_SEEN) == 0;
}

void CTitleScene::_ReadTimings() {
  for (const auto& t : kTimingKeys) m_Timings.*t.field = _Menu()->GetStartSetting(t.key);
}

// With both push-up flags off, a pushed button stays down until code raises it; the exit question
// and RestoreMenuAfterReturn do so. The hit rectangle is not set here, Load does that once the
// position is known.
void CTitleScene::_SetUpButton(CButton& button, int x, int y, float s) {
  button.SetAutoPushUp(false);
  button.SetEnablePushDown(true);
  button.SetEnablePushUp(false);
  button.SetPos(LayoutPixels(x, s), LayoutPixels(y, s));
}

void CTitleScene::_SetUpCaption(CFadeMotionTexture& caption, CTextureMulti& strip, RECT cell, int x, int y, float s) {
  caption.SetTexture(LoadedOrNull(strip));
  caption.SetRect(cell);
  caption.SetAlpha(255);
  caption.SetMotionFrame(kTitleSceneCaptionFrames);
  caption.SetPos(LayoutPixels(x, s), LayoutPixels(y, s));
}

// Sets up one pack button with a manager of its own, which the loops over m_Packs reach only where
// present is set. Its caption is a whole picture, not a cell of the shared strip. The caller still
// has to set the hit rectangle.
void CTitleScene::_LoadPack(int pack, float s, int y) {
  Pack& p = m_Packs[pack];
  p.present = true;
  p.manager.SetHost(_Widgets());
  LoadWidgetPicture(p.sheet, kPackSheets[pack], kTitleSceneOwner);
  LoadWidgetPicture(p.captionPicture, kPackCaptions[pack], kTitleSceneOwner);
  p.button.Create(LoadedOrNull(p.sheet), 1, kLookRows, 0, 0, 0, 1, 0, 2, 0, 3, 0, 4);
  _SetUpButton(p.button, kSubX, y, s);
  const SIZE whole = p.captionPicture.GetSize();
  _SetUpCaption(p.caption, p.captionPicture, RECT{0, 0, whole.cx, whole.cy}, kSubCaptionX, y - kCaptionAbove, s);
  p.manager.Clear();
  p.manager.Add(&p.button, &p.caption, kPackNames[pack]);
  p.manager.m_State = CButtonManager::kActive;
}

// Runs at the start and again after a window change, and ends in kStart or kBonus both times.
// After a change made from the configuration screen, the window-change mark lets the first Update
// skip from there to the menu.
void CTitleScene::Load() {
  IWidgetHost* widgets = _Widgets();
  IMenuHost* menu = _Menu();
  // 1. The exit question.
  m_pConfirmation = std::make_unique<CConfirmationWindow>(GetMediator());
  m_pConfirmation->SetHost(widgets);
  // 2. The menu music, loaded and stopped; 3. the title sound.
  IMenuSound& music = menu->Music();
  // Loaded but silent: state 5 of the intro starts it at the flash, or _PlayMusicIfStopped when
  // the intro is skipped.
  LoadSound(music, kTitleSceneMusicFile);
  music.SetVolumeLevel(static_cast<int>(kTitleSceneMusicLevel * menu->GetVolumeFactor(0)));
  menu->MarkSoundHeard(kTitleSceneMusicFile);
  music.Stop();
  m_pTitleSound = menu->MakeSound();
  LoadSound(*m_pTitleSound, kTitleSoundFile);
  m_pTitleSound->SetVolumeLevel(static_cast<int>(kEffectLevel * menu->GetVolumeFactor(1)));
  // 4. The pictures.
  LoadWidgetPicture(m_Background, "obj\\d000_000.bmp", kTitleSceneOwner);
  LoadWidgetPicture(m_Marker, "obj\\d000_004.bmp", kTitleSceneOwner);
  // BeforeChangeWindow does not free the panel, so the one for the old layout goes here before the
  // setting decides on a new one.
  m_Panel.Release();
  if (widgets->GetSetting(Setting::kAltMessageLayout) != 0) LoadWidgetPicture(m_Panel, "obj\\o000_000.bmp", kTitleSceneOwner);
  LoadWidgetStrip(m_Logo, m_LogoCells, "obj\\d000_001.bmp", 2, 1, kTitleSceneOwner);
  LoadWidgetPicture(m_MainSheet, "obj\\d000_002.bmp", kTitleSceneOwner);
  LoadWidgetPicture(m_SurveySheet, "obj\\d000_003.bmp", kTitleSceneOwner);
  LoadWidgetPicture(m_SubSheet, "obj\\d000_005.bmp", kTitleSceneOwner);
  LoadWidgetPicture(m_CaptionStrip, "obj\\d000_006.bmp", kTitleSceneOwner);
  const SIZE strip = m_CaptionStrip.GetSize();
  // Eleven captions in one row: cells 0 to 5 for the main buttons, 6 to 10 for the sub buttons. In
  // a strip 1100 wide, cell 6 covers x 600 to 700.
  const LONG cellWidth = strip.cx / kTitleSceneCaptionCells;
  const auto captionCell = [&](int i) { return RECT{i * cellWidth, 0, (i + 1) * cellWidth, strip.cy}; };
  // 5. The scale and the packs' shifts.
  const float s = static_cast<float>(widgets->GetClientWidth()) / 1280.0f;
  const bool sys4 = _HasContentPack(kSys4), sys2 = _HasContentPack(kSys2);
  const int b = kPackStep * ((sys4 ? 1 : 0) + (sys2 ? 1 : 0));
  // sys_2 stays at kPackY; sys_4 makes room for it only when both are there.
  const int a = sys2 ? kSys2Lift : 0;
  // 6. The main buttons and captions.
  m_MainManager.SetHost(widgets);
  m_NewGameManager.SetHost(widgets);
  m_ExtraManager.SetHost(widgets);
  m_MainManager.Clear();
  m_NewGameManager.Clear();
  m_ExtraManager.Clear();
  for (int i = 0; i < kMainCount; ++i) {
    CButton& button = m_MainButtons[i];
    if (i < kSurvey)
      button.Create(LoadedOrNull(m_MainSheet), kTitleSceneSheetCols, kLookRows, i, 0, i, 1, i, 2, i, 3, i, 4);
    else
      button.Create(LoadedOrNull(m_SurveySheet), 1, kLookRows, 0, 0, 0, 1, 0, 2, 0, 3, 0, 4);
    _SetUpButton(button, kMainX, kMainY[i], s);
    _SetUpCaption(m_MainCaptions[i], m_CaptionStrip, captionCell(i), kMainCaptionX, kMainY[i] - kCaptionAbove, s);
    m_MainManager.Add(&button, &m_MainCaptions[i], kMainNames[i]);
  }
  // Nothing on the survey's path raises the button again, since the title stays as it is, so it
  // has to spring back by itself.
  m_MainButtons[kSurvey].SetAutoPushUp(true);
  // 7. The sub buttons: the extra items move up by the pack buttons below them.
  for (int i = 0; i < kSubCount; ++i) {
    CButton& button = m_SubButtons[i];
    button.Create(LoadedOrNull(m_SubSheet), kTitleSceneSheetCols, kLookRows, i, 0, i, 1, i, 2, i, 3, i, 4);
    const int y = kSubY[i] - (i >= 2 ? b : 0);
    _SetUpButton(button, kSubX, y, s);
    _SetUpCaption(m_SubCaptions[i], m_CaptionStrip, captionCell(6 + i), kSubCaptionX, y - kCaptionAbove, s);
    (i < 2 ? m_NewGameManager : m_ExtraManager).Add(&button, &m_SubCaptions[i], kSubNames[i]);
  }
  // 8. Hit rectangles of the scaled cells.
  auto hitRect = [s](CButton& button) {
    // The position was already scaled by _SetUpButton, the cell size was not, so only the size is
    // scaled here. At s = 0.625 a 200 x 40 cell takes the pointer over 125 x 25 pixels.
    const POINT p = button.GetPos();
    const SIZE cell = button.GetSize();
    button.SetIntersectRect(p.x, p.y, p.x + LayoutPixels(cell.cx, s), p.y + LayoutPixels(cell.cy, s));
  };
  for (CButton& button : m_MainButtons) hitRect(button);
  for (CButton& button : m_SubButtons) hitRect(button);
  // 9. The managers' states and the counters.
  m_MainManager.m_State = CButtonManager::kActive;
  m_NewGameManager.m_State = CButtonManager::kHidden;
  m_ExtraManager.m_State = CButtonManager::kHidden;
  m_State = kStart;
  widgets->SetSetting(Setting::kLeavingForTitle, 0);
  m_WaitCounter.Set(0, 0, 120);
  m_LogoCounter.Set(0, 0, 0);
  m_FlashOn = false;
  m_MarkerIndex = -1;
  m_WhiteCounter.Set(0, 0, 0);
  m_FlashCounter.Set(0, 0, 0);
  // 10. The timings.
  _ReadTimings();
  // 11, 12. The pack buttons.
  for (Pack& p : m_Packs) p.present = false;
  if (sys4) {
    _LoadPack(0, s, kPackY - a);
    hitRect(m_Packs[0].button);
  }
  if (sys2) {
    _LoadPack(1, s, kPackY);
    hitRect(m_Packs[1].button);
  }
  // 13. The bonus message.
  if (_BonusApplies()) {
    // Loaded only when the message will be shown; the bonus states may use m_pBonusSound because
    // this branch is the one way into them.
    LoadWidgetPicture(m_BonusBackdrop, "obj\\b000_000.bmp", kTitleSceneOwner);
    for (int i = 0; i < 3; ++i) LoadWidgetPicture(m_BonusPictures[i], kBonusPictureFiles[i], kTitleSceneOwner);
    m_pBonusSound = menu->MakeSound();
    LoadSound(*m_pBonusSound, kBonusSoundFiles[0]);
    m_pBonusSound->SetVolumeLevel(static_cast<int>(kEffectLevel * menu->GetVolumeFactor(1)));
    m_State = kBonus;
  }
}

void CTitleScene::_ShowMenuAtOnce() {
  // The intro uses this counter as a brightness from 0 to 255 until the flash; left at 200, it
  // would draw the menu's logo at 0.02 of its size.
  m_LogoCounter.Set(kLogoScaleFull, kLogoScaleFull, 0);
  m_FlashOn = false;
  _EnterMenu();
  m_MenuCounter.Set(0, 0, 0);
}

void CTitleScene::_EnterMenu() {
  if (m_State != kMenu) VaduZiriZOV4er::DebugPrint("%s: the menu is shown", kTitleSceneOwner);
  m_State = kMenu;
}

void CTitleScene::_PlayMusicIfStopped() {
  IMenuSound& music = _Menu()->Music();
  if (!music.IsPlay()) music.Play(true);
}

// Finishes a call to another screen. The title wrote 1 or 2 as it made the call; the called screen
// moves that on to 3 or 4, and the buttons that could have made the call are raised here. Setting
// 0 makes this happen once.
void CTitleScene::RestoreMenuAfterReturn() {
  IWidgetHost* widgets = _Widgets();
  const int caller = widgets->GetSetting(Setting::kMenuCallState);
  if (caller == kBackToMenu) {
    for (int i : {kNewGame, kLoad, kConfig}) m_MainButtons[i].PushUp();
    widgets->SetSetting(Setting::kMenuCallState, 0);
  } else if (caller == kBackToExtra) {
    for (int i = 2; i < kSubCount; ++i) m_SubButtons[i].PushUp();
    widgets->SetSetting(Setting::kMenuCallState, 0);
  }
}

// Gives the pointer to one level at a time: main and pack buttons in kMenu, one submenu in its own
// state, none while the question is up or the scenes change. The others get kNoPointer but are
// still updated, so their buttons see the pointer leave.
void CTitleScene::_RouteInput() {
  IWidgetHost* widgets = _Widgets();
  const bool idle = !widgets->IsSceneChanging() && m_pConfirmation->m_State == CConfirmationWindow::kClosed;
  const bool decide = widgets->IsKeyPushDown(CApp::kKeyDecide);
  const POINT p = widgets->GetPointer();
  auto route = [&](CButtonManager& manager, bool live) {
    if (idle && live)
      manager.SetPointer(decide, p.x, p.y);
    else
      manager.SetPointer(false, CButtonManager::kNoPointer, CButtonManager::kNoPointer);
  };
  route(m_MainManager, m_State == kMenu);
  for (Pack& pack : m_Packs) {
    if (pack.present) route(pack.manager, m_State == kMenu);
  }
  route(m_NewGameManager, m_State == kNewGameMenu);
  route(m_ExtraManager, m_State == kExtraMenu);
  m_MainManager.Update();
  m_NewGameManager.Update();
  m_ExtraManager.Update();
  for (Pack& pack : m_Packs) {
    if (pack.present) pack.manager.Update();
  }
}

// Runs in a fixed order: the mark of a window change, the question's input, the return from a
// called screen, the buttons' input, and only then reactions. Restoring before routing lets a
// raised button take a click in the same frame, and routing before the state step lets that step
// see this frame's pushes.
void CTitleScene::Update() {
  if (!m_pConfirmation) return;  // between the two halves of a window change
  IWidgetHost* widgets = _Widgets();
  // 1. Back from a window change made by the configuration screen: straight to the menu.
  if (widgets->GetSetting(Setting::kWindowChangeMark) == kWindowChangedToMenu) {
    _ShowMenuAtOnce();
    widgets->SetSetting(Setting::kWindowChangeMark, 0);
  }
  // 2. The exit question's input.
  const bool changing = widgets->IsSceneChanging();
  if (!changing) {
    const POINT p = widgets->GetPointer();
    m_pConfirmation->SetPointer(widgets->IsKeyPushDown(CApp::kKeyDecide), p.x, p.y);
  } else {
    m_pConfirmation->SetPointer(false, CButtonManager::kNoPointer, CButtonManager::kNoPointer);
  }
  m_pConfirmation->Update();
  // 3, 4.
  RestoreMenuAfterReturn();
  _RouteInput();
  // 5. Nothing reacts while the scenes change.
  if (widgets->IsSceneChanging()) return;
  const bool decide = widgets->IsKeyPushDown(CApp::kKeyDecide);
  const bool cancel = widgets->IsKeyPushDown(CApp::kKeyCancel);
  // 6. The exit question.
  if (m_pConfirmation->m_State == CConfirmationWindow::kOpen) {
    // Cancel is looked at before the answer, so it wins if both come in one frame.
    if (cancel) {
      widgets->PlaySound(IWidgetHost::kCancelSound);
      m_pConfirmation->Close();
      m_MainButtons[kExit].PushUp();
      return;
    }
    if (m_pConfirmation->m_Answer == CConfirmationWindow::kYes) {
      widgets->JumpScene(SCENE_JUMP_TO_EXIT, kTitleSceneFade, kTitleSceneJumpFrames);
      return;
    }
    if (m_pConfirmation->m_Answer == CConfirmationWindow::kNo) {
      m_pConfirmation->Close();
      m_MainButtons[kExit].PushUp();
      return;
    }
  }
  // 7. Decide or cancel during the intro shows the finished menu.
  if (m_State >= 0 && m_State <= 9 && (decide || cancel)) {
    // The press that skips the intro cannot also push a menu button: _RouteInput ran while the
    // state was not yet kMenu and withheld the pointer. Bonus states are left out of the range
    // because decide turns their pages.
    _ShowMenuAtOnce();
    _PlayMusicIfStopped();
  }
  // 8. The music keeps running in the submenus.
  if (m_State >= 11 && m_State <= 99) _PlayMusicIfStopped();
  // 9.
  _StepState();
  // 10. The marker's bob.
  if (m_State == kNewGameMenu || m_State == kExtraMenu) {
    // The intro can leave this counter ended at 255. A submenu opens in _StepState just above, so
    // the restart comes before the marker is first drawn; from then on it slides 0 to 8 layout
    // units in 30 updates and jumps back.
    if (m_MenuCounter.IsEnd()) m_MenuCounter.Set(0, 8, 30);
    m_MenuCounter.Next();
  }
}

// Advances the intro, a menu or the bonus by one frame. States 0 to 8 lead to the menu: wait,
// light up the logo's shape, fade the logo in, flash, settle and fade the menu in, with lengths
// taken from m_Timings.
void CTitleScene::_StepState() {
  IMenuHost* menu = _Menu();
  const Timings& t = m_Timings;
  switch (m_State) {
    case 0:
      m_WaitCounter.Set(0, 0, t.firstWait);
      // Set early but advanced only in state 3; until then its 0 keeps cell 0 of the logo
      // invisible.
      m_WhiteCounter.Set(0, 50, t.whiteFadeIn);
      m_State = 1;
      [[fallthrough]];
    case 1:
      m_WaitCounter.Next();
      if (m_WaitCounter.IsEnd()) {
        m_LogoCounter.Set(0, t.blackFadeInValue, t.blackFadeIn);
        m_State = 2;
      }
      break;
    case 2:
      m_LogoCounter.Next();
      if (m_LogoCounter.IsEnd()) m_State = 3;
      break;
    case 3:
      if (m_WhiteCounter.IsEnd()) {
        m_FlashOn = true;
        m_WhiteCounter.Set(m_WhiteCounter.GetValue(), 100, t.whiteFadeIn2);
        m_FlashCounter.Set(0, 255, -t.whiteFadeIn2);
        m_State = 4;
        break;
      }
      // Plays once, a third of the way into the fade: with 90 steps, at step 30. It comes before
      // Next, so each step value is seen exactly once.
      if (m_WhiteCounter.GetStep() == m_WhiteCounter.GetStepCount() / 3) {
        m_pTitleSound->SetVolumeLevel(static_cast<int>(kEffectLevel * menu->GetVolumeFactor(1)));
        m_pTitleSound->Play(false);
      }
      m_WhiteCounter.Next();
      break;
    case 4:
      m_FlashCounter.Next();
      if (m_FlashCounter.IsEnd()) {
        m_WaitCounter.Set(0, 0, t.flashFrame);
        m_State = 5;
      }
      break;
    case 5:
      m_WaitCounter.Next();
      if (m_WaitCounter.IsEnd()) {
        // At full white the picture can change unseen: the music starts, the flash will fade from
        // 255 to 0, the logo shrinks from 1.008 to 1, and from state 6 on Draw shows the menu
        // scene. The menu counter is only prepared here and waits at 0 until state 8.
        menu->Music().Play(true);
        m_FlashCounter.Set(255, 0, t.flashFadeOut);
        m_LogoCounter.Set(10080, kLogoScaleFull, t.logoScale);
        m_MenuCounter.Set(0, 255, t.menuFadeIn);
        m_State = 6;
      }
      break;
    case 6:
      m_FlashCounter.Next();
      m_LogoCounter.Next();
      if (m_FlashCounter.IsEnd() && m_LogoCounter.IsEnd()) {
        m_WaitCounter.Set(0, 0, t.secondWait);
        m_FlashOn = false;
        m_State = 7;
      }
      break;
    case 7:
      m_WaitCounter.Next();
      if (m_WaitCounter.IsEnd()) m_State = 8;
      break;
    case 8:
      m_MenuCounter.Next();
      if (m_MenuCounter.IsEnd()) _EnterMenu();
      break;
    case kMenu: _StepMainMenu(); break;
    case kNewGameMenu: _StepSubMenu(true); break;
    case kExtraMenu: _StepSubMenu(false); break;
    default:
      if (m_State >= kBonus && m_State <= kBonusEnd) _StepBonus();
      break;
  }
}

// Handles one push per update, the main buttons before the packs. The return after a push matters,
// because the push may have changed the state or asked for another scene.
void CTitleScene::_StepMainMenu() {
  IWidgetHost* widgets = _Widgets();
  IMenuHost* menu = _Menu();
  for (int i = 0; i < kMainCount; ++i) {
    CButton& button = m_MainButtons[i];
    if (button.IsIntersectMouseFirst()) widgets->PlaySound(IWidgetHost::kCursorSound);
    if (!button.IsPushDown()) continue;
    widgets->PlaySound(IWidgetHost::kDecideSound);
    switch (i) {
      case kNewGame:
        // While GI_DAY2_REACHED is 0 the game starts at once; the submenu with its two ways to
        // start comes only after that.
        if (menu->GetGlobal(Story::GI_DAY2_REACHED) == 0) {
          widgets->JumpScene(SCENE_JUMP_TO_GAME_MAIN, kTitleSceneFade, kTitleSceneJumpFrames);
        } else {
          // The new-game button is left out and stays down to mark the open submenu; _LeaveSubMenu
          // raises them all. The pack buttons need no disabling, since _RouteInput withholds the
          // pointer from them in this state.
          for (int j = kLoad; j < kMainCount; ++j) m_MainButtons[j].Disable();
          m_SubButtons[0].PushUp();
          m_SubButtons[1].PushUp();
          m_NewGameManager.m_State = CButtonManager::kActive;
          m_MarkerIndex = 0;
          m_State = kNewGameMenu;
        }
        break;
      case kLoad:
        widgets->CallScene(SCENE_DATA_LOAD, kLoadCallFrames);
        // Left at 1 until the called screen moves it on; RestoreMenuAfterReturn needs the
        // difference from 2 to know which buttons to raise.
        widgets->SetSetting(Setting::kMenuCallState, kCalledFromMenu);
        break;
      case kExtra:
        for (int j : {kNewGame, kLoad, kConfig, kExit, kSurvey}) m_MainButtons[j].Disable();
        for (int j = 2; j < kSubCount; ++j) m_SubButtons[j].PushUp();
        m_ExtraManager.m_State = CButtonManager::kActive;
        m_MarkerIndex = 1;
        m_State = kExtraMenu;
        break;
      case kConfig:
        widgets->CallScene(SCENE_CONFIG, kTitleSceneCallFrames);
        widgets->SetSetting(Setting::kMenuCallState, kCalledFromMenu);
        break;
      case kExit: m_pConfirmation->Open(kExitQuestion); break;
      case kSurvey:
        // The title stays whatever the shell answers.
        if (!menu->ShellOpen("open", kSurveyFile))
          VaduZiriZOV4er::DebugPrintAlways("%s: the shell could not open %s", kTitleSceneOwner, kSurveyFile);
        break;
    }
    return;
  }
  for (int pack = 0; pack < kPackCount; ++pack) {
    Pack& p = m_Packs[pack];
    if (!p.present) continue;
    if (p.button.IsIntersectMouseFirst()) widgets->PlaySound(IWidgetHost::kCursorSound);
    if (!p.button.IsPushDown()) continue;
    widgets->PlaySound(IWidgetHost::kDecideSound);
    menu->SetGlobal(Story::GI_START_STEP, kPackSteps[pack]);
    widgets->JumpScene(SCENE_JUMP_TO_GAME_MAIN_TRIAL, kTitleSceneFade, kTitleSceneJumpFrames);
    return;
  }
}

void CTitleScene::_LeaveSubMenu(bool newGame) {
  _Widgets()->PlaySound(IWidgetHost::kCancelSound);
  for (CButton& button : m_MainButtons) button.PushUp();
  (newGame ? m_NewGameManager : m_ExtraManager).m_State = CButtonManager::kHidden;
  _EnterMenu();
  m_MarkerIndex = -1;
}

// One routine for both submenus: items 0 and 1 with newGame, 2 to 4 without.
void CTitleScene::_StepSubMenu(bool newGame) {
  IWidgetHost* widgets = _Widgets();
  IMenuHost* menu = _Menu();
  if (widgets->IsKeyPushDown(CApp::kKeyCancel) && !widgets->IsSceneChanging() &&
      m_pConfirmation->m_State == CConfirmationWindow::kClosed && !m_pConfirmation->IsFading()) {
    _LeaveSubMenu(newGame);
    return;
  }
  const int first = newGame ? 0 : 2, end = newGame ? 2 : kSubCount;
  for (int i = first; i < end; ++i) {
    CButton& button = m_SubButtons[i];
    if (button.IsIntersectMouseFirst()) widgets->PlaySound(IWidgetHost::kCursorSound);
    if (!button.IsPushDown()) continue;
    widgets->PlaySound(IWidgetHost::kDecideSound);
    if (newGame) {
      // Once this holds, both items lead to the route guide, with the chosen item, 0 or 1, left in
      // GI_ROUTE_GUIDE_START.
      if (menu->GetGlobal(Story::GI_CLEARED) != 0 && _HasContentPack(kSys3)) {
        widgets->JumpScene(SCENE_JUMP_TO_ROOT_GUIDE, kTitleSceneFade, kTitleSceneJumpFrames);
        menu->SetGlobal(Story::GI_ROUTE_GUIDE_START, i);
      } else {
        widgets->JumpScene(i == 0 ? SCENE_JUMP_TO_GAME_MAIN : SCENE_JUMP_TO_GAME_MAIN_SKIP_TITLE, kTitleSceneFade, kTitleSceneJumpFrames);
      }
      menu->LockInput(kInputLockMs);
    } else {
      widgets->SetSetting(Setting::kMenuCallState, kCalledFromExtra);
      // first is 2 here, so item 3 calls kExtraScenes[1]. The state stays kExtraMenu and the
      // submenu is there again on the return.
      widgets->CallScene(kExtraScenes[i - first], kTitleSceneCallFrames);
    }
    return;
  }
}

// Shows three pictures over a backdrop. The first gives way after 120 updates or at a decide, the
// second and the third stay until a decide, and then everything fades out.
void CTitleScene::_StepBonus() {
  IMenuHost* menu = _Menu();
  const bool decide = _Widgets()->IsKeyPushDown(CApp::kKeyDecide);
  auto& fades = m_BonusFades;
  switch (m_State) {
    case 100:
      m_WaitCounter.Set(0, 0, 30);
      m_BonusAlpha.Set(255, 255, 0);
      for (auto& fade : fades) fade.Set(0, 0, 0);
      m_pBonusSound->FadeIn(kBonusFadeInMs);
      m_State = 101;
      break;
    case 101:
      m_WaitCounter.Next();
      if (m_WaitCounter.IsEnd()) {
        fades[0].Set(0, 255, 60);
        m_State = 102;
      }
      break;
    case 102:
      fades[0].Next();
      if (fades[0].IsEnd()) {
        fades[0].Set(255, 255, 0);
        m_WaitCounter.Set(0, 0, 120);
        m_State = 103;
      }
      break;
    case 103:
      m_WaitCounter.Next();
      if (m_WaitCounter.IsEnd() || decide) {
        LoadSound(*m_pBonusSound, kBonusSoundFiles[1]);
        m_pBonusSound->SetVolumeLevel(static_cast<int>(kEffectLevel * menu->GetVolumeFactor(1)));
        m_pBonusSound->FadeIn(kBonusFadeInMs);
        m_WaitCounter.Set(0, 0, 0);
        fades[1].Set(0, 255, 60);
        m_State = 104;
      }
      break;
    case 104:
      fades[1].Next();
      if (fades[1].IsEnd()) {
        fades[0].Set(0, 0, 0);
        fades[1].Set(255, 255, 0);
        m_State = 105;
      }
      break;
    case 105:
      if (decide) {
        fades[2].Set(0, 255, 60);
        m_State = 106;
      }
      break;
    case 106:
      fades[2].Next();
      if (fades[2].IsEnd()) {
        // Picture 1 stays beneath until picture 2 is opaque, so the backdrop does not show through
        // during the change.
        fades[1].Set(0, 0, 0);
        fades[2].Set(255, 255, 0);
        m_State = 107;
      }
      break;
    case 107:
      if (decide) {
        m_BonusAlpha.Set(255, 0, 60);
        fades[2].Set(255, 0, 60);
        m_State = 108;
      }
      break;
    case 108:
      m_BonusAlpha.Next();
      fades[2].Next();
      if (fades[2].IsEnd() && m_BonusAlpha.IsEnd()) {
        m_pBonusSound->FadeOut(kBonusFadeOutMs);
        for (auto& fade : fades) fade.Set(0, 0, 0);
        // From here _BonusApplies is false: Draw drops the message, and a later Load goes straight
        // to the intro.
        menu->SetGlobal(Story::GI_BONUS_SEEN, 1);
        m_State = kStart;
      }
      break;
    default: break;
  }
}

void CTitleScene::_DrawPicture(CTextureMulti& picture, float s, int x, int y, std::uint32_t colour) {
  if (!picture.IsCreated()) return;
  Math::Matrix4x4 identity;
  picture.DrawMatrixAt(LayoutPlacement(s, static_cast<float>(x), static_cast<float>(y), Math::MatrixIdentity(identity)),
                       0.0f, 0.0f, colour);
}

// The logo cell scaled by scale about its own centre, at its layout place.
void CTitleScene::_DrawLogo(float s, float scale, std::uint32_t colour, int cell) {
  if (m_LogoCells.m_pTexture == nullptr) return;
  const SIZE size = m_LogoCells.GetCellSize();
  Math::Matrix4x4 centre, identity, full;
  Math::MatrixScalingAtCenter(centre, scale, scale, 1.0f, size.cx, size.cy);
  // The logo grows about its own centre first and is then placed and scaled for the window. At
  // 1.008 a cell 500 wide becomes 504, two more on each side.
  Math::MatrixMultiply(full, centre,
                       LayoutPlacement(s, static_cast<float>(kLogoX), static_cast<float>(kLogoY), Math::MatrixIdentity(identity)));
  const POINT origin = m_LogoCells.GetCellOrigin(cell, 0);
  const G3D::RectF src{static_cast<float>(origin.x), static_cast<float>(origin.y),
                       static_cast<float>(origin.x + size.cx), static_cast<float>(origin.y + size.cy)};
  m_LogoCells.m_pTexture->DrawMatrixRectAt(full, 0.0f, 0.0f, src, colour);
}

void CTitleScene::_DrawManagers(float s, std::uint32_t colour, bool withSubMenus) {
  Math::Matrix4x4 scale;
  Math::MatrixScaling(scale, s, s, 1.0f);
  for (Pack& p : m_Packs) {
    if (p.present) p.manager.DrawTransformed(scale, colour);
  }
  m_MainManager.DrawTransformed(scale, colour);
  if (!withSubMenus) return;
  m_NewGameManager.DrawTransformed(scale, colour);
  m_ExtraManager.DrawTransformed(scale, colour);
}

void CTitleScene::Draw() {
  SetDeviceTextureFilter(kLinearFilter, kLinearFilter);
  G3D::CD3DDevice* device = G3D::CD3DDeviceReference::GetDevice();
  const float s = static_cast<float>(_Widgets()->GetClientWidth()) / 1280.0f;
  const float logoScale = static_cast<float>(m_LogoCounter.GetValue()) / static_cast<float>(kLogoScaleFull);
  if (m_State >= 0 && m_State <= 5) {
    // The brightness goes into all four channels, so 128 gives 0x80808080: the shape gains light
    // and opacity together. The value is clamped because the end of the fade comes from a start
    // setting.
    const auto v = static_cast<std::uint32_t>(std::clamp(m_LogoCounter.GetValue(), 0, 255));
    _DrawLogo(s, 1.0f, (v << 24) | (v << 16) | (v << 8) | v, 1);
    _DrawLogo(s, 1.0f, White(m_WhiteCounter.GetValue()), 0);
  } else if (m_State >= 6 && m_State <= 9) {
    // The menu counter is 0 until state 8, so the logo stands alone before background and buttons
    // fade in around it.
    _DrawPicture(m_Background, s, 0, 0, White(m_MenuCounter.GetValue()));
    _DrawLogo(s, logoScale, kOpaqueWhite, 0);
    _DrawManagers(s, White(m_MenuCounter.GetValue()), false);
  } else if (m_State >= 10 && m_State <= 99) {
    _DrawPicture(m_Background, s, 0, 0, kOpaqueWhite);
    _DrawLogo(s, logoScale, kOpaqueWhite, 0);
    _DrawManagers(s, kOpaqueWhite, true);
    if (m_MarkerIndex == 0 || m_MarkerIndex == 1)
      _DrawPicture(m_Marker, s, kMarkerX + m_MenuCounter.GetValue(), kMarkerY[m_MarkerIndex], kOpaqueWhite);
  }
  // State kBonus itself is left out: its step sets the fades that are read here.
  if (m_State > kBonus && _BonusApplies()) {
    const std::uint32_t alpha = White(m_BonusAlpha.GetValue());
    _DrawPicture(m_BonusBackdrop, s, 0, 0, alpha);
    _DrawPicture(m_BonusPictures[0], s, 0, kBonusPicture0Y, alpha);
    _DrawPicture(m_BonusPictures[1], s, 0, 0, White(m_BonusFades[1].GetValue()));
    _DrawPicture(m_BonusPictures[2], s, 0, 0, White(m_BonusFades[2].GetValue()));
  }
  SetDeviceTextureFilter(kLinearFilter, kLinearFilter);
  if (m_FlashOn && device != nullptr) {
    // The rectangle covers the render target itself and not the scaled layout, so no edge is left
    // out. It lies over the logo and under the panel and the question.
    const SIZE target = G3D::GetTargetSize(device);
    G3D::DrawColorRect(device, White(m_FlashCounter.GetValue()), 0.0f, 0.0f, static_cast<float>(target.cx),
                       static_cast<float>(target.cy));
  }
  if (_Widgets()->GetSetting(Setting::kAltMessageLayout) != 0) _DrawPicture(m_Panel, s, 0, kPanelY, kOpaqueWhite);
  if (m_pConfirmation) m_pConfirmation->Draw();
  SetDeviceTextureFilter(kPointFilter, kPointFilter);
}

// The main, new-game and extra managers and then the exit question get the call; the pack managers do not.
void CTitleScene::_Forward(void (ITask::*op)()) {
  ITask* const tasks[] = {&m_MainManager, &m_NewGameManager, &m_ExtraManager, m_pConfirmation.get()};
  for (ITask* task : tasks) {
    if (task != nullptr) (task->*op)();
  }
}

void CTitleScene::OnResetDevice() { _Forward(&ITask::OnResetDevice); }
void CTitleScene::Suspend() { _Forward(&ITask::Suspend); }
void CTitleScene::Resume() { _Forward(&ITask::Resume); }

// Frees the window's resources, managers before the buttons they point to and buttons before their
// sheets. Resetting the question makes Update return at once until Load has made a new one.
void CTitleScene::BeforeChangeWindow() {
  m_pConfirmation.reset();
  for (CButtonManager* manager : {&m_MainManager, &m_NewGameManager, &m_ExtraManager}) {
    manager->Clear();
    manager->m_State = CButtonManager::kHidden;
    manager->m_Counter1 = 0;
    manager->m_Counter2 = 0;
  }
  for (CButton& button : m_MainButtons) button.Release();
  for (CButton& button : m_SubButtons) button.Release();
  m_Background.Release();
  m_Logo.Release();
  // m_LogoCells only points to the picture released above, so the pointer must not outlive it;
  // Load joins them again.
  m_LogoCells.m_pTexture = nullptr;
  m_MainSheet.Release();
  m_SubSheet.Release();
  m_CaptionStrip.Release();
  for (Pack& p : m_Packs) {
    if (!p.present) continue;
    p.manager.Clear();
    p.button.Release();
    p.sheet.Release();
  }
}

void CTitleScene::AfterChangeWindow() { Load(); }
