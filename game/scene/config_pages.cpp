/*
 * Implements the settings screen's pages: display, message, control, sound and one with a panel
 * only. Load creates a page's widgets from its picture sheets, and Update turns button events into
 * settings. After most button changes the page calls ApplyConfig and then Refresh, which sets the
 * buttons from the stored settings, so the settings and not the buttons are what counts. Sliders
 * look after their own values through a selector number that is distinct across the pages. Pointer
 * input arrives through SetPointer, and Release takes the widgets down before the pictures they
 * use.
 */
#include "game/scene/config_pages.h"

#include "base/debug/debug_print.h"
#include "base/thread/critical_section.h"
#include "game/scene/menu_layout.h"
#include "game/widget/widget_picture.h"
#include "sound/soundex/sound_ex.h"
#include "talk/image/cg_image_manager.h"
#include "talk/record/setting_index.h"
#include "base/util/utility.h"

#include <algorithm>

namespace GameLibrary = VaduZiriZOV4er::GameLibrary;
namespace Math = VaduZiriZOV4er::Base::Math;
namespace Setting = GameLibrary::Setting;
using VaduZiriZOV4er::GameBase::CButton;

using namespace WidgetLook;

namespace {
constexpr const char* kDisplayOwner = "CConfigPage_Display";
constexpr const char* kMessageOwner = "CConfigPage_Message";
constexpr int kCaptionFrames = 15;
constexpr int kCaptionX = 84;
constexpr int kSheetCols = 12;
constexpr int kPackCols = 5;
// The pack panel stands below the other display controls and is loaded and drawn only when
// m_HasPack is set.
constexpr int kPackPanelY = 628;
constexpr int kPackX = 389, kPackStep = 110, kPackY = 645;
constexpr int kSwitchX = 402, kSwitchY = 551;
constexpr int kPreviewX = 850, kPreviewY = 150;
constexpr int kPreviewStep = 10;
constexpr int kWindowMode = 0;

struct Place {
  int x, y;
};
// Buttons 0-17: their sheet column and layout place.
constexpr struct {
  // Columns 10 and 11 repeat because the four on/off pairs share the same two pictures; buttons 0
  // to 9 have a column each.
  int column;
  Place at;
} kButtons[CConfigPage_Display::kButtonCount] = {
    {0, {499, 165}},  {1, {609, 165}},  {2, {499, 201}},  {3, {609, 201}},  {4, {499, 237}},  {5, {609, 237}},
    {6, {719, 237}},  {7, {499, 273}},  {8, {609, 273}},  {9, {719, 273}},  {10, {499, 309}}, {11, {609, 309}},
    {10, {499, 345}}, {11, {609, 345}}, {10, {499, 472}}, {11, {609, 472}}, {10, {499, 508}}, {11, {609, 508}},
};
// The on/off pairs: their first button and setting.
constexpr struct {
  // The button named here writes 1 to the setting and the next one writes 0. _Act finds the pair
  // from the button number, so the pairs must stay adjacent, in order and start at 10.
  int first;
  int setting;
} kPairs[4] = {{10, Setting::kEffects}, {12, Setting::kWait}, {14, Setting::kConfirm}, {16, Setting::kHelpCaptions}};

constexpr int kDisplayCaptionY[CConfigPage_Display::kCaptionCount] = {113, 149, 185, 257, 297, 340, 420, 456};
// Vertical pointer ranges in layout units, one per caption. They do not overlap, so the pointer is
// over at most one; the third spans both rows of size buttons.
constexpr struct {
  int top, bottom;
} kDisplayHelp[CConfigPage_Display::kCaptionCount] = {{150, 190}, {195, 225}, {230, 298}, {302, 334},
                                                      {340, 375}, {379, 460}, {465, 497}, {502, 533}};

// A hover caption: column i of a sheet of n equal columns at its layout place.
void SetUpCaption(VaduZiriZOV4er::GameBase::CFadeMotionTexture& caption,
                  VaduZiriZOV4er::Base::Graphics::Graphics3D::CTextureMulti& sheet, int i, int n, int x, int y,
                  float s) {
  const SIZE size = sheet.GetSize();
  // Whole columns only: a sheet 800 wide with 8 captions gives 100 each, and caption 3 takes 300
  // to 400. A remainder of the division is left unused at the right edge.
  const LONG width = size.cx / n;
  caption.SetTexture(LoadedOrNull(sheet));
  caption.SetRect(RECT{i * width, 0, (i + 1) * width, size.cy});
  caption.SetAlpha(255);
  caption.SetMotionFrame(kCaptionFrames);
  caption.SetPos(LayoutPixels(x, s), LayoutPixels(y, s));
}

void SetUpRadio(CButton& button, int x, int y, float s) { MenuLayout::PlaceButton(button, x, y, s, false, false); }

void SetPushed(CButton& button, bool down) {
  if (down)
    button.PushDown();
  else
    button.PushUp();
}

}  // namespace

// ---- the display page ----------------------------------------------------------------------------------------

int CConfigPage_Display::SizeIndexOf(int type) {
  // Turns a window type into its place in kSizeTypes, which is also the offset of its button from
  // 4 and of its globals. An unknown type gives -1, which callers must test before they use it as
  // an index.
  const int* found = std::find(std::begin(kSizeTypes), std::end(kSizeTypes), type);
  return found != std::end(kSizeTypes) ? static_cast<int>(found - std::begin(kSizeTypes)) : -1;
}

int CConfigPage_Display::_Global(int n) { return Config()->Record().GetGlobal(n); }

// Index -1 from SizeIndexOf counts as having no full-screen mode, so callers may pass its result
// straight in. The globals hold one entry per size in kSizeTypes order.
bool CConfigPage_Display::_HasFullScreen(int k) { return k >= 0 && _Global(kFullScreenGlobal + k) == 1; }

// Builds the page in dependency order: pictures first because buttons and captions take their
// texture at creation, managers reset before widgets are added, and the stored settings shown
// last.
void CConfigPage_Display::Load(CApp* app) {
  m_pApp = app;
  IWidgetHost* widgets = Widgets();
  const float s = Scale();
  // 1.
  LoadWidgetPicture(m_Panel, "obj\\j002_000.bmp", kDisplayOwner);
  LoadWidgetPicture(m_ButtonSheet, "obj\\j002_001.bmp", kDisplayOwner);
  LoadWidgetPicture(m_CaptionSheet, "obj\\j002_004.bmp", kDisplayOwner);
  LoadWidgetPicture(m_SwitchSheet, "obj\\a001_002.bmp", kDisplayOwner);
  // 2.
  ResetWidgets(app, widgets, m_Manager, m_SwitchManager, m_PackManager);
  for (int i = 0; i < kButtonCount; ++i) {
    const int c = kButtons[i].column;
    // The number pairs are column and row: a button keeps to one column and takes its looks from
    // rows 0 to 4.
    m_Buttons[i].Create(LoadedOrNull(m_ButtonSheet), kSheetCols, kLookRows, c, 0, c, 1, c, 2, c, 3, c, 4);
    SetUpRadio(m_Buttons[i], kButtons[i].at.x, kButtons[i].at.y, s);
    m_Manager.Add(&m_Buttons[i], nullptr);
  }
  m_Manager.m_State = CButtonManager::kActive;
  // 3.
  ResetWidgets(app, widgets, m_Help);
  for (int i = 0; i < kCaptionCount; ++i) {
    SetUpCaption(m_Captions[i], m_CaptionSheet, i, kCaptionCount, kCaptionX, kDisplayCaptionY[i], s);
    m_Help.Add(&m_Captions[i], LayoutPixels(160, s), LayoutPixels(kDisplayHelp[i].top, s), LayoutPixels(995, s),
               LayoutPixels(kDisplayHelp[i].bottom, s));
  }
  // 4. The start-up switch toggles.
  m_Switch.Create(LoadedOrNull(m_SwitchSheet), 1, kLookRows, 0, 0, 0, 1, 0, 2, 0, 3, 0, 4);
  SetUpRadio(m_Switch, kSwitchX, kSwitchY, s);
  // Lets a second click raise the switch again, which Update reads through IsPushUp. The numbered
  // buttons are not given this, so they behave as choices.
  m_Switch.SetEnablePushUp(true);
  m_SwitchManager.Add(&m_Switch, nullptr);
  m_SwitchManager.m_State = CButtonManager::kActive;
  // 5.
  ConfigSliderLayout slider;
  // Selector 0 belongs to this page; the message page uses 1 to 3 and the sound page starts at 4.
  slider.selector = 0;
  slider.minusX = 230, slider.minusY = 427;
  slider.plusX = 899, slider.plusY = 427;
  slider.knobY = 425;
  slider.knobRightX = 863, slider.knobLeftX = 263;
  slider.hundredsX = 838, slider.hundredsY = 390;
  slider.tensX = 848, slider.tensY = 390;
  slider.unitsX = 858, slider.unitsY = 390;
  m_Slider.SetHost(widgets);
  m_Slider.Initialize(app, slider);
  // 6.
  m_Preview.Load();
  // Starts invisible; Update fades it in while a size button is hovered.
  m_Preview.m_Alpha = 0;
  m_PreviewVisible = false;
  // 7.
  m_HasPack = (_Global(kPackGlobal) & 1) != 0;
  if (m_HasPack) {
    LoadWidgetPicture(m_PackPanel, "sys_1\\obj\\j100_000.bmp", kDisplayOwner);
    LoadWidgetPicture(m_PackSheet, "sys_1\\obj\\j100_001.bmp", kDisplayOwner);
    for (int i = 0; i < kPackButtonCount; ++i) {
      m_PackButtons[i].Create(LoadedOrNull(m_PackSheet), kPackCols, kLookRows, i, 0, i, 1, i, 2, i, 3, i, 4);
      SetUpRadio(m_PackButtons[i], kPackX + kPackStep * i, kPackY, s);
      m_PackManager.Add(&m_PackButtons[i], nullptr);
    }
    m_PackManager.m_State = CButtonManager::kActive;
  }
  // 8.
  UpdateWindowButtons();
  Refresh();
}

// Sets the buttons from the settings without writing any, so it can be called after each change.
void CConfigPage_Display::Refresh() {
  IWidgetHost* widgets = Widgets();
  const int mode = widgets->GetSetting(Setting::kScreenMode);
  // Button 0 is windowed, 1 is full screen of either depth, 2 and 3 are the depths. Mode 32
  // therefore holds both 1 and 3 down.
  const bool down[4] = {mode == 0, mode != 0, mode == 16, mode == 32};
  for (int i = 0; i < 4; ++i) {
    // A disabled button is left alone, because pushing it up or down would change the state
    // UpdateWindowButtons gave it.
    if (!m_Buttons[i].IsDisable()) SetPushed(m_Buttons[i], down[i]);
  }
  // The size the window has: a size the desktop refused leaves the old one's button down.
  const int shown = Config()->GetShownWindowType();
  for (int k = 0; k < 6; ++k) {
    if (!m_Buttons[4 + k].IsDisable()) SetPushed(m_Buttons[4 + k], shown == kSizeTypes[k]);
  }
  for (const auto& pair : kPairs) {
    const bool on = widgets->GetSetting(pair.setting) != 0;
    SetPushed(m_Buttons[pair.first], on);
    SetPushed(m_Buttons[pair.first + 1], !on);
  }
  SetPushed(m_Switch, widgets->GetSetting(Setting::kSafeDisplay) != 0);
  if (m_HasPack) {
    // All are raised first so that one at most stays down; a variant outside the button range
    // leaves them all up.
    for (CButton& button : m_PackButtons) button.PushUp();
    const int variant = widgets->GetSetting(Setting::kCgVariant);
    if (variant >= 0 && variant < kPackButtonCount) m_PackButtons[variant].PushDown();
  }
}

// Disables what the current mode and size do not allow. It never brings a button back; that is
// left to PrepareFullScreen and PrepareWindowed, which raise the buttons first.
void CConfigPage_Display::UpdateWindowButtons() {
  IWidgetHost* widgets = Widgets();
  for (int k = 0; k < 6; ++k) {
    if (_Global(kTooLargeGlobal + k) != 0) m_Buttons[4 + k].Disable();
  }
  const int mode = widgets->GetSetting(Setting::kScreenMode);
  const int current = SizeIndexOf(widgets->GetSetting(Setting::kWindowType));
  if (mode != 16 && mode != 32) {
    // In a window the full-screen buttons 1 to 3 depend on the current size having a full-screen
    // mode. An unknown size has index -1 and disables them as well.
    if (!_HasFullScreen(current)) {
      for (int i = 1; i <= 3; ++i) m_Buttons[i].Disable();
    }
  } else {
    for (int j = 0; j < 6; ++j) {
      // In full screen the current size stays available even if it has no full-screen entry, so
      // the button showing the present state is not disabled by this rule.
      if (j != current && !_HasFullScreen(j)) m_Buttons[4 + j].Disable();
    }
  }
}

void CConfigPage_Display::_UpAndDisableTooLarge() {
  // Buttons 0 to 9 start afresh, so limits from the mode being left do not carry over. Sizes that
  // are too large are then disabled again, as that holds in either mode.
  for (int i = 0; i <= 9; ++i) m_Buttons[i].PushUp();
  for (int k = 0; k < 6; ++k) {
    if (_Global(kTooLargeGlobal + k) != 0) m_Buttons[4 + k].Disable();
  }
}

// Applies the full-screen limits by itself instead of through UpdateWindowButtons, because _Act
// calls it while kScreenMode still holds the old mode.
void CConfigPage_Display::PrepareFullScreen() {
  _UpAndDisableTooLarge();
  const int current = SizeIndexOf(Widgets()->GetSetting(Setting::kWindowType));
  for (int j = 0; j < 6; ++j) {
    if (j != current && !_HasFullScreen(j)) m_Buttons[4 + j].Disable();
  }
}

void CConfigPage_Display::PrepareWindowed() {
  _UpAndDisableTooLarge();
  // Judges by kWindowType2, the size the window goes back to, rather than by kWindowType.
  if (!_HasFullScreen(SizeIndexOf(Widgets()->GetSetting(Setting::kWindowType2)))) {
    for (int i = 1; i <= 3; ++i) m_Buttons[i].Disable();
  }
}

// Splits the button numbers into window (0), full screen (1 to 3), sizes (4 to 9) and on/off pairs
// (10 to 17). It only writes settings, requests sizes and adjusts buttons; Update applies and
// redisplays the result.
bool CConfigPage_Display::_Act(int i) {
  IWidgetHost* widgets = Widgets();
  IConfigHost* config = Config();
  auto choose = [&](int type, int mode) {
    // The width class is the place within a group of three: index 4 gives 1. The type must be a
    // known one, since -1 would give a negative class, and both callers check that beforehand.
    widgets->SetSetting(Setting::kWidthClass, SizeIndexOf(type) % 3);
    config->RequestWindowType(type);
    widgets->SetSetting(Setting::kScreenMode, mode);
  };
  if (i == 0) {
    // Leaving full screen takes up the size stored in kWindowType2, which the full-screen branch
    // saves when it is entered.
    const int type = widgets->GetSetting(Setting::kWindowType2);
    if (SizeIndexOf(type) < 0) return true;
    choose(type, kWindowMode);
    PrepareWindowed();
  } else if (i <= 3) {
    const int type = widgets->GetSetting(Setting::kWindowType);
    // An unknown size ends the action before any setting or button is changed.
    if (SizeIndexOf(type) < 0) return true;
    PrepareFullScreen();
    widgets->SetSetting(Setting::kWindowType2, type);
    // Button 2 picks 16; the general full-screen button 1 and button 3 both pick 32.
    choose(type, i == 2 ? 16 : 32);
  } else if (i <= 9) {
    const int k = i - 4;
    const int type = kSizeTypes[k];
    UpdateWindowButtons();
    widgets->SetSetting(Setting::kWindowType2, type);
    // The first three sizes use layout 0 and the last three layout 1. Button 8 is k = 4, so it
    // writes layout 1 and width class 1.
    widgets->SetSetting(Setting::kAltMessageLayout, k < 3 ? 0 : 1);
    widgets->SetSetting(Setting::kWidthClass, k % 3);
    const int mode = widgets->GetSetting(Setting::kScreenMode);
    // In a window the mode is written along with the size. In full screen only the size is
    // requested, and only if the stored mode is one of the two depths.
    if (!config->IsFullScreen()) {
      config->RequestWindowType(type);
      widgets->SetSetting(Setting::kScreenMode, kWindowMode);
    } else if (mode == 16 || mode == 32) {
      // The colour depth stays.
      config->RequestWindowType(type);
    }
  } else {
    // Button 13 gives (13 - 10) / 2 = 1, the pair that starts at 12; 13 - 12 is not 0, so it
    // writes 0.
    const auto& pair = kPairs[(i - 10) / 2];
    widgets->SetSetting(pair.setting, (i - pair.first) == 0 ? 1 : 0);
  }
  return true;
}

void CConfigPage_Display::Update() {
  // While the page moves in or out no control is updated and no click is taken.
  if (StepTransition()) return;
  IWidgetHost* widgets = Widgets();
  // 1.
  m_Manager.Update();
  m_SwitchManager.Update();
  // 2.
  for (int i = 0; i < kButtonCount; ++i) {
    CButton& button = m_Buttons[i];
    if (button.IsIntersectMouseFirst()) widgets->PlaySound(IWidgetHost::kCursorSound);
    if (!button.IsPushDown()) continue;
    widgets->PlaySound(IWidgetHost::kDecideSound);
    // _Act may raise or disable several buttons, so Refresh must follow it to put the chosen ones
    // down again. The loop then stops, which limits this group to one action per update.
    _Act(i);
    Config()->Record().SetGlobal(CConfigScene::kPageGlobal, 0);
    widgets->ApplyConfig();
    Refresh();
    break;
  }
  // 3.
  if (m_Switch.IsIntersectMouseFirst()) widgets->PlaySound(IWidgetHost::kCursorSound);
  if (m_Switch.IsPushDown()) {
    widgets->PlaySound(IWidgetHost::kDecideSound);
    // Unlike the buttons above, the switch only stores its setting: neither ApplyConfig nor
    // Refresh follows.
    widgets->SetSetting(Setting::kSafeDisplay, 1);
  } else if (m_Switch.IsPushUp()) {
    widgets->PlaySound(IWidgetHost::kCancelSound);
    widgets->SetSetting(Setting::kSafeDisplay, 0);
  }
  // 4.
  m_Slider.Update();
  // 5.
  const float s = Scale();
  m_PreviewVisible = false;
  for (int i = 4; i <= 9; ++i) {
    if (!m_Buttons[i].IsIntersectMouse()) continue;
    // Size button i previews size i - 4. The place is given in window pixels, so it is scaled here
    // with the current factor.
    m_Preview.SetWindowType(i - 4, s, LayoutPixels(kPreviewX, s), LayoutPixels(kPreviewY, s));
    m_PreviewVisible = true;
  }
  // The alpha moves by 10 per update and is held within 0 to 255, so a full fade in takes 26
  // updates. Leaving the button early fades out from the value reached.
  m_Preview.m_Alpha = std::clamp(m_Preview.m_Alpha + (m_PreviewVisible ? kPreviewStep : -kPreviewStep), 0, 255);
  // 6.
  if (!m_HasPack) return;
  m_PackManager.Update();
  for (int i = 0; i < kPackButtonCount; ++i) {
    CButton& button = m_PackButtons[i];
    if (button.IsIntersectMouseFirst()) widgets->PlaySound(IWidgetHost::kCursorSound);
    if (!button.IsPushDown()) continue;
    widgets->PlaySound(IWidgetHost::kDecideSound);
    widgets->SetSetting(Setting::kCgVariant, i);
    Refresh();
    // The new variant must be stored before this call, so that the picture is replaced by the one
    // just chosen.
    ApplyPictureVariant();
    break;
  }
}

// Replaces the event picture on show with its chosen variant and keeps its position and animation.
// Nothing happens without a picture manager, without an event layer or when the picture is not a
// gallery one.
void CConfigPage_Display::ApplyPictureVariant() {
  GameLibrary::CTalkCgImageManager* pictures = Config()->TalkPictures();
  if (pictures == nullptr) return;
  GameLibrary::CConfigData& record = Config()->Record();
  // 1.
  const GameLibrary::GraphicsData* shown = pictures->GetRecords().FindLayer(kEventLayer);
  if (shown == nullptr) return;
  const std::string file = pictures->GetCgName();
  if (!record.IsGalleryCg(file)) return;
  // 2.
  int x = 0, y = 0;
  // Everything needed from the old layer is copied here, before DeleteLayer. The shown pointer
  // refers to the layer's record and must not be used after that.
  pictures->GetPos(kEventLayer, &x, &y);
  const bool playing = pictures->IsInfoAnimePlaying(kEventLayer);
  const int time = pictures->GetInfoAnimeTime(kEventLayer);
  const std::string anime = shown->animeSpec;
  std::string variant = file;
  // Rewrites the copied name in place; file keeps the name that was on show.
  record.ApplyCgVariant(&variant);
  // 3, 4. Under the manager's section, so that its loader never sees the layer half made.
  VaduZiriZOV4er::Base::Thread::CCriticalLock lock(&pictures->GetLock());
  // A running transition is brought to its end first, so the layer is not exchanged in the middle
  // of it.
  if (pictures->IsTransition()) pictures->EndTransition();
  pictures->DeleteLayer(kEventLayer, true);
  pictures->CreateCgImage(kEventLayer, true, variant);
  pictures->SetPos(kEventLayer, static_cast<float>(x), static_cast<float>(y));
  // Brightness and scale are not carried over: the new layer starts at full brightness and scale
  // 1.
  pictures->SetBright(kEventLayer, 255);
  pictures->SetScale(kEventLayer, 1.0f, 1.0f, 0.0f, 0.0f);
  pictures->Show(kEventLayer);
  if (!anime.empty()) {
    pictures->AddInfoAnime3D(kEventLayer, anime);
    // Continues from the saved time, so the animation does not jump back to its start. One that
    // was not playing is attached but not resumed.
    if (playing) pictures->ResumeInfoAnime(kEventLayer, time, false);
  }
  // Still under the lock taken above, which is held until the method returns.
  Config()->ShowTalkPictures();
}

// The press state goes only to the slider; the button managers need just the click and the place.
// Help captions follow the pointer alone.
void CConfigPage_Display::SetPointer(int x, int y, bool click, bool press) {
  m_Manager.SetPointer(click, x, y);
  m_SwitchManager.SetPointer(click, x, y);
  m_Slider.SetPointer(click, press, x, y);
  m_Help.SetPointer(x, y);
  if (m_HasPack) m_PackManager.SetPointer(click, x, y);
}

void CConfigPage_Display::Draw() {
  const std::uint32_t colour = PageColour();
  const Math::Matrix4x4 m = ScaleMatrix();
  // The panel is drawn first as the background and the size preview last, on top of the controls.
  // Hover captions are left to DrawHelp, so the caller can place them above the rest.
  DrawPicture(m_Panel, kPanelX, kPanelY);
  m_Manager.DrawButtonsTransformed(m, colour);
  m_SwitchManager.DrawTransformed(m, colour);
  if (m_HasPack) {
    DrawPicture(m_PackPanel, kPanelX, kPackPanelY);
    m_PackManager.DrawTransformed(m, colour);
  }
  m_Slider.Draw(colour);
  m_Preview.Draw();
}

void CConfigPage_Display::DrawHelp() { m_Help.Draw(ScaleMatrix()); }

void CConfigPage_Display::OnResetDevice() {
  m_Manager.OnResetDevice();
  m_SwitchManager.OnResetDevice();
  m_PackManager.OnResetDevice();
  m_Help.OnResetDevice();
}

void CConfigPage_Display::Suspend() {
  m_Manager.Suspend();
  m_SwitchManager.Suspend();
  m_PackManager.Suspend();
}

void CConfigPage_Display::Resume() {
  m_Manager.Resume();
  m_SwitchManager.Resume();
  m_PackManager.Resume();
}

void CConfigPage_Display::Finalize() {
  m_Manager.Finalize();
  m_SwitchManager.Finalize();
  m_PackManager.Finalize();
}

void CConfigPage_Display::Release() {
  // The help list and the managers hold pointers to captions and buttons, so they are emptied
  // before those are released. The sheets go after the widgets that draw from them.
  m_Help.Clear();
  for (CButtonManager* manager : {&m_Manager, &m_SwitchManager, &m_PackManager}) manager->Clear();
  for (CButton& button : m_Buttons) button.Release();
  m_Switch.Release();
  for (CButton& button : m_PackButtons) button.Release();
  for (auto& caption : m_Captions) caption.Release();
  for (CTextureMulti* picture : {&m_Panel, &m_ButtonSheet, &m_CaptionSheet, &m_SwitchSheet, &m_PackPanel, &m_PackSheet})
    picture->Release();
  m_Slider.Release();
  m_Preview.Release();
}

// ---- the message page ----------------------------------------------------------------------------------------

void CConfigPage_Message::Load(CApp* app) {
  m_pApp = app;
  IWidgetHost* widgets = Widgets();
  const float s = Scale();
  LoadWidgetPicture(m_Panel, "obj\\j003_000.bmp", kMessageOwner);
  LoadWidgetPicture(m_CaptionSheet, "obj\\j003_001.bmp", kMessageOwner);
  // The rows lie 95 units apart, the same distance as the step used for the sliders below.
  constexpr int kCaptionY[kSliderCount] = {113, 208, 303};
  constexpr int kHelpTop[kSliderCount] = {150, 246, 340}, kHelpBottom[kSliderCount] = {240, 336, 430};
  ResetWidgets(app, widgets, m_Help);
  for (int k = 0; k < kSliderCount; ++k) {
    SetUpCaption(m_Captions[k], m_CaptionSheet, k, kSliderCount, kCaptionX, kCaptionY[k], s);
    m_Help.Add(&m_Captions[k], LayoutPixels(160, s), LayoutPixels(kHelpTop[k], s), LayoutPixels(994, s),
               LayoutPixels(kHelpBottom[k], s));
  }
  for (int k = 0; k < kSliderCount; ++k) {
    // Slider 2 is moved down by 190, which puts its buttons at 207 + 190 = 397 and its knob at
    // 395.
    const float step = static_cast<float>(95 * k);
    ConfigSliderLayout layout;
    // Selectors 1 to 3, following the display page's 0.
    layout.selector = k + 1;
    layout.minusX = 230, layout.minusY = 207 + step;
    layout.plusX = 899, layout.plusY = 207 + step;
    layout.knobY = 205 + step;
    layout.knobRightX = 863, layout.knobLeftX = 263;
    if (k < 2) {
      layout.hundredsX = 838, layout.tensX = 848, layout.unitsX = 858;
      layout.hundredsY = layout.tensY = layout.unitsY = 170 + step;
    } else {
      // The effect speed reaches 200: its digits stand wider apart.
      layout.hundredsX = 833, layout.tensX = 850, layout.unitsX = 860;
      layout.hundredsY = layout.tensY = layout.unitsY = 362;
    }
    m_Sliders[k].SetHost(widgets);
    m_Sliders[k].Initialize(app, layout);
  }
}

void CConfigPage_Message::Update() {
  // The sliders rest during a transition too, so a drag cannot change a value while the page is
  // moving.
  if (StepTransition()) return;
  for (CConfigSlider& slider : m_Sliders) slider.Update();
}

void CConfigPage_Message::SetPointer(int x, int y, bool click, bool press) {
  m_Help.SetPointer(x, y);
  for (CConfigSlider& slider : m_Sliders) slider.SetPointer(click, press, x, y);
}

void CConfigPage_Message::Draw() {
  const std::uint32_t colour = PageColour();
  DrawPicture(m_Panel, kPanelX, kPanelY);
  for (CConfigSlider& slider : m_Sliders) slider.Draw(colour);
}

void CConfigPage_Message::DrawHelp() { m_Help.Draw(ScaleMatrix()); }

void CConfigPage_Message::OnResetDevice() { m_Help.OnResetDevice(); }

void CConfigPage_Message::Release() {
  m_Help.Clear();
  for (auto& caption : m_Captions) caption.Release();
  for (CConfigSlider& slider : m_Sliders) slider.Release();
  m_Panel.Release();
  m_CaptionSheet.Release();
}

// ---- the control page ----------------------------------------------------------------------------------------

namespace {
constexpr const char* kControlOwner = "CConfigPage_Control";
constexpr int kControlCols = 11;
// Buttons 0-10: their place and the settings entry and value each writes.
constexpr struct {
  // Rows follow the button order, not the values: button 3 writes cancel action 2 and button 4
  // writes 1. CancelButtonOf is the reverse table and must be changed together with these rows.
  Place at;
  int setting;
  int value;
} kControlButtons[CConfigPage_Control::kButtonCount] = {
    {{499, 164}, Setting::kSkipStopsAtUnread, 1}, {{609, 164}, Setting::kSkipStopsAtUnread, 0},
    {{499, 201}, Setting::kCancelAction, 0},      {{609, 201}, Setting::kCancelAction, 2},
    {{719, 201}, Setting::kCancelAction, 1},      {{499, 237}, Setting::kCancelAction, 3},
    {{609, 237}, Setting::kCancelAction, 4},      {{499, 273}, Setting::kKeySwap, 0},
    {{609, 273}, Setting::kKeySwap, 1},           {{499, 309}, Setting::kKeepRunningInactive, 0},
    {{609, 309}, Setting::kKeepRunningInactive, 1},
};
constexpr int kControlCaptionY[CConfigPage_Control::kCaptionCount] = {113, 149, 221, 257};
constexpr struct {
  int top, bottom;
} kControlHelp[CConfigPage_Control::kCaptionCount] = {{150, 190}, {194, 262}, {266, 298}, {302, 335}};
}  // namespace

int CConfigPage_Control::CancelButtonOf(int value) {
  // Indexed by value: 1 gives button 4 and 2 gives button 3. Values outside 0 to 4 give -1, for no
  // button.
  constexpr int kButtonOfValue[5] = {2, 4, 3, 5, 6};
  return value >= 0 && value < 5 ? kButtonOfValue[value] : -1;
}

void CConfigPage_Control::Load(CApp* app) {
  m_pApp = app;
  IWidgetHost* widgets = Widgets();
  const float s = Scale();
  LoadWidgetPicture(m_Panel, "obj\\j004_000.bmp", kControlOwner);
  LoadWidgetPicture(m_ButtonSheet, "obj\\j004_001.bmp", kControlOwner);
  LoadWidgetPicture(m_CaptionSheet, "obj\\j004_002.bmp", kControlOwner);
  ResetWidgets(app, widgets, m_Manager);
  for (int i = 0; i < kButtonCount; ++i) {
    m_Buttons[i].Create(LoadedOrNull(m_ButtonSheet), kControlCols, kLookRows, i, 0, i, 1, i, 2, i, 3, i, 4);
    SetUpRadio(m_Buttons[i], kControlButtons[i].at.x, kControlButtons[i].at.y, s);
    m_Manager.Add(&m_Buttons[i], nullptr);
  }
  m_Manager.m_State = CButtonManager::kActive;
  ResetWidgets(app, widgets, m_Help);
  for (int i = 0; i < kCaptionCount; ++i) {
    SetUpCaption(m_Captions[i], m_CaptionSheet, i, kCaptionCount, kCaptionX, kControlCaptionY[i], s);
    m_Help.Add(&m_Captions[i], LayoutPixels(160, s), LayoutPixels(kControlHelp[i].top, s), LayoutPixels(995, s),
               LayoutPixels(kControlHelp[i].bottom, s));
  }
  Refresh();
}

void CConfigPage_Control::Refresh() {
  IWidgetHost* widgets = Widgets();
  // Only 1 counts as stopping at unread text; any other value shows button 1 down.
  const bool part = widgets->GetSetting(Setting::kSkipStopsAtUnread) == 1;
  SetPushed(m_Buttons[0], part);
  SetPushed(m_Buttons[1], !part);
  // A value no button shows (a damaged record) leaves all five up and is kept until the player picks.
  for (int i = 2; i <= 6; ++i) m_Buttons[i].PushUp();
  const int cancel = CancelButtonOf(widgets->GetSetting(Setting::kCancelAction));
  if (cancel >= 0) m_Buttons[cancel].PushDown();
  const int swap = widgets->GetSetting(Setting::kKeySwap);
  // With any other value the two buttons keep the state they have, instead of showing a choice
  // that is not stored.
  if (swap == 0 || swap == 1) {
    SetPushed(m_Buttons[7], swap == 0);
    SetPushed(m_Buttons[8], swap == 1);
  }
  const bool background = widgets->GetSetting(Setting::kKeepRunningInactive) != 0;
  SetPushed(m_Buttons[10], background);
  SetPushed(m_Buttons[9], !background);
}

// Writes the table row of the button. Since the row holds both setting and value, a new choice
// needs only a new row, unless it has a side effect like the key swap below.
void CConfigPage_Control::_Act(int i) {
  const auto& row = kControlButtons[i];
  Widgets()->SetSetting(row.setting, row.value);
  // The keyboard's decide and cancel keys follow the assignment; the mouse keeps its bindings.
  if (row.setting == Setting::kKeySwap) Config()->BindDecideKeys(row.value == 1);
}

// Each pushed button is stored and applied before Refresh raises the others of its group. Unlike
// the display page, the loop goes on to the remaining buttons after a hit.
void CConfigPage_Control::Update() {
  if (StepTransition()) return;
  IWidgetHost* widgets = Widgets();
  m_Manager.Update();
  for (int i = 0; i < kButtonCount; ++i) {
    CButton& button = m_Buttons[i];
    if (button.IsIntersectMouseFirst()) widgets->PlaySound(IWidgetHost::kCursorSound);
    if (!button.IsPushDown()) continue;
    widgets->PlaySound(IWidgetHost::kDecideSound);
    _Act(i);
    widgets->ApplyConfig();
    Refresh();
  }
}

// The press state has no name here because the page has no slider to drag.
void CConfigPage_Control::SetPointer(int x, int y, bool click, bool) {
  m_Manager.SetPointer(click, x, y);
  m_Help.SetPointer(x, y);
}

void CConfigPage_Control::Draw() {
  DrawPicture(m_Panel, kPanelX, kPanelY);
  m_Manager.DrawButtonsTransformed(ScaleMatrix(), PageColour());
}

void CConfigPage_Control::DrawHelp() { m_Help.Draw(ScaleMatrix()); }

void CConfigPage_Control::OnResetDevice() {
  m_Manager.OnResetDevice();
  m_Help.OnResetDevice();
}

void CConfigPage_Control::Suspend() { m_Manager.Suspend(); }
void CConfigPage_Control::Resume() { m_Manager.Resume(); }
void CConfigPage_Control::Finalize() { m_Manager.Finalize(); }

void CConfigPage_Control::Release() {
  // Same order as on the display page: first the lists that point to the widgets, then the
  // widgets, then their sheets.
  m_Help.Clear();
  m_Manager.Clear();
  for (CButton& button : m_Buttons) button.Release();
  for (auto& caption : m_Captions) caption.Release();
  for (CTextureMulti* picture : {&m_Panel, &m_ButtonSheet, &m_CaptionSheet}) picture->Release();
}

// ---- the sound page ------------------------------------------------------------------------------------------

namespace {
constexpr const char* kSoundOwner = "CConfigPage_Sound";
// Sliders and digits have slightly different row distances, so the gap between them shrinks by one
// unit per row: 179 - 156 = 23 in row 0, 242 - 220 = 22 in row 1.
constexpr int kSliderStep = 63, kDigitStep = 64;
constexpr int kSoundCaptionY[CConfigPage_Sound::kCaptionCount] = {95, 159, 223, 288, 353, 415, 494, 531};
// Pointer ranges for the captions: the first six cover the slider rows and the last two the voice
// buttons.
constexpr struct {
  int top, bottom;
} kSoundHelp[CConfigPage_Sound::kCaptionCount] = {{150, 213}, {217, 275}, {280, 340}, {345, 404},
                                                  {408, 467}, {471, 530}, {535, 570}, {576, 648}};
constexpr int kSwitchColumnX = 181, kPreviewColumnX = 967, kRowStep = 64;
constexpr int kSwitchTop = 177, kPreviewTop = 158;
// Slots of the talk-sound groups looked at when the page opens: the music's first ten, every slot of the others.
constexpr int kMusicSlots = 10, kAllSlots = 30;

Place VoiceButtonPlace(int i) {
  if (i == 0) return {499, 542};
  if (i == 1) return {736, 542};
  // Buttons from 2 on form two rows of six. Button 9 gives (9 - 2) % 6 = 1, so it stands at x 428
  // in the lower row, y 618.
  const int j = (i - 2) % 6;
  return {318 + 110 * j, i < 8 ? 586 : 618};
}
}  // namespace

const char* const CConfigPage_Sound::kSampleFiles[kSampleCount] = {
    "bgm\\bgm03.ogg", "se\\se_578.ogg", "se\\se_h10.ogg", "voice\\pyq0_0025.ogg", "voice\\xeq9_0008.ogg"};

CConfigPage_Sound::CConfigPage_Sound() {
  // The sound objects live as long as the page object; PlaySample and StopSample only load and
  // release their contents.
  for (auto& sample : m_Samples) sample = std::make_unique<VaduZiriZOV4er::Base::Sound::CSoundEx>();
}

CConfigPage_Sound::~CConfigPage_Sound() = default;

int CConfigPage_Sound::_SwitchSetting(int i) {
  // Row 0 is the master switch and row i belongs to category i - 1, the same shift the preview
  // toggles use.
  return i == 0 ? Setting::kMasterSwitch : Setting::CategorySwitch(i - 1);
}

// Gives the level of a preview on a scale of 0 to 1000: both switches 1, master 80 and volume 50
// give 80 * 50 / 10 = 400. Either switch at 0 silences it.
int CConfigPage_Sound::SampleLevel(int categorySwitch, int master, int masterSwitch, int volume) {
  // x 10 / 100 in whole numbers, so that the truncation is that of the exact product.
  const long long level = static_cast<long long>(categorySwitch) * master * masterSwitch * volume / 10;
  return static_cast<int>(std::clamp<long long>(level, 0, 1000));
}

// Reads the settings afresh at each call, so a changed switch or volume must be stored before the
// level is asked for.
int CConfigPage_Sound::SampleLevelOf(int category) {
  IWidgetHost* widgets = Widgets();
  return SampleLevel(widgets->GetSetting(Setting::CategorySwitch(category)),
                     widgets->GetSetting(Setting::kMasterVolume), widgets->GetSetting(Setting::kMasterSwitch),
                     widgets->GetSetting(Setting::CategoryVolume(category)));
}

void CConfigPage_Sound::Load(CApp* app) {
  m_pApp = app;
  IWidgetHost* widgets = Widgets();
  const float s = Scale();
  // 1.
  LoadWidgetPicture(m_Panel, "obj\\j005_000.bmp", kSoundOwner);
  LoadWidgetPicture(m_VoiceSheet, "obj\\j005_003.bmp", kSoundOwner);
  LoadWidgetPicture(m_CaptionSheet, "obj\\j005_004.bmp", kSoundOwner);
  LoadWidgetPicture(m_SwitchSheet, "obj\\j005_002.bmp", kSoundOwner);
  LoadWidgetPicture(m_PreviewSheet, "obj\\j005_001.bmp", kSoundOwner);
  // 2.
  for (int k = 0; k < kSliderCount; ++k) {
    ConfigSliderLayout layout;
    // Selectors from 4 on, after those of the display and message pages.
    layout.selector = 4 + k;
    layout.minusX = 260, layout.minusY = static_cast<float>(179 + kSliderStep * k);
    layout.plusX = 929, layout.plusY = layout.minusY;
    layout.knobY = static_cast<float>(177 + kSliderStep * k);
    layout.knobLeftX = 293, layout.knobRightX = 893;
    layout.hundredsX = 838, layout.tensX = 848, layout.unitsX = 858;
    layout.hundredsY = layout.tensY = layout.unitsY = static_cast<float>(156 + kDigitStep * k);
    m_Sliders[k].SetHost(widgets);
    m_Sliders[k].Initialize(app, layout);
  }
  ResetWidgets(app, widgets, m_VoiceManager, m_SwitchManager, m_PreviewManager);
  // 3. Voice buttons 0 and 1 are a pair; 2-13 toggle.
  for (int i = 0; i < kVoiceButtonCount; ++i) {
    m_VoiceButtons[i].Create(LoadedOrNull(m_VoiceSheet), kVoiceButtonCount, kLookRows, i, 0, i, 1, i, 2, i, 3, i, 4);
    const Place at = VoiceButtonPlace(i);
    SetUpRadio(m_VoiceButtons[i], at.x, at.y, s);
    // Buttons 0 and 1 exclude each other and cannot be released by a click; the others can be
    // switched off one by one.
    m_VoiceButtons[i].SetEnablePushUp(i >= 2);
    m_VoiceManager.Add(&m_VoiceButtons[i], nullptr);
  }
  m_VoiceManager.m_State = CButtonManager::kActive;
  // 4.
  ResetWidgets(app, widgets, m_Help);
  for (int i = 0; i < kCaptionCount; ++i) {
    SetUpCaption(m_Captions[i], m_CaptionSheet, i, kCaptionCount, kCaptionX, kSoundCaptionY[i], s);
    m_Help.Add(&m_Captions[i], LayoutPixels(160, s), LayoutPixels(kSoundHelp[i].top, s), LayoutPixels(995, s),
               LayoutPixels(kSoundHelp[i].bottom, s));
  }
  // 5. Mute switches and preview toggles.
  for (int i = 0; i < kSwitchCount; ++i) {
    m_Switches[i].Create(LoadedOrNull(m_SwitchSheet), 1, kLookRows, 0, 0, 0, 1, 0, 2, 0, 3, 0, 4);
    SetUpRadio(m_Switches[i], kSwitchColumnX, kSwitchTop + kRowStep * i, s);
    m_Switches[i].SetEnablePushUp(true);
    m_SwitchManager.Add(&m_Switches[i], nullptr);
  }
  for (int i = 0; i < kPreviewCount; ++i) {
    m_PreviewButtons[i].Create(LoadedOrNull(m_PreviewSheet), 1, kLookRows, 0, 0, 0, 1, 0, 2, 0, 3, 0, 4);
    SetUpRadio(m_PreviewButtons[i], kPreviewColumnX, kPreviewTop + kRowStep * i, s);
    m_PreviewButtons[i].SetEnablePushUp(true);
    m_PreviewManager.Add(&m_PreviewButtons[i], nullptr);
  }
  m_SwitchManager.m_State = CButtonManager::kActive;
  m_PreviewManager.m_State = CButtonManager::kActive;
  // 6.
  _DisableSounding();
  // 7.
  Refresh();
}

void CConfigPage_Sound::_DisableSounding() {
  IConfigHost* config = Config();
  // Toggle 1 is disabled if the music or a looked-at slot of group 0 is playing, with either value
  // of the flag, so the sample is not played over it.
  if (config->IsMusicPlaying() || config->IsTalkSoundPlaying(false, 0, kMusicSlots) ||
      config->IsTalkSoundPlaying(true, 0, kMusicSlots))
    m_PreviewButtons[1].Disable();
  // Toggles 4, 5, 2, 3 by talk groups 3, 4, 1, 2: toggle i previews category i - 1.
  for (int group = 1; group <= 4; ++group) {
    // Group 1 belongs to toggle 2 and group 4 to toggle 5, the last one.
    if (config->IsTalkSoundPlaying(false, group, kAllSlots)) m_PreviewButtons[group + 1].Disable();
  }
}

void CConfigPage_Sound::Refresh() {
  IWidgetHost* widgets = Widgets();
  // The master row has no sample of its own, as PlaySample and StopSample start at 1, so its
  // toggle is kept disabled.
  m_PreviewButtons[0].Disable();
  // The switches show the reverse of their setting: a stored 0 means muted and holds the switch
  // down.
  for (int i = 0; i < kSwitchCount; ++i) SetPushed(m_Switches[i], widgets->GetSetting(_SwitchSetting(i)) == 0);
  const bool cut = widgets->GetSetting(Setting::kVoiceCut) != 0;
  SetPushed(m_VoiceButtons[0], cut);
  SetPushed(m_VoiceButtons[1], !cut);
  // The voice settings are consecutive entries in button order: button 5 shows entry kVoiceSwitch
  // + 3.
  for (int i = 2; i < kVoiceButtonCount; ++i)
    SetPushed(m_VoiceButtons[i], widgets->GetSetting(Setting::kVoiceSwitch + i - 2) != 0);
}

// Toggle i plays sample i - 1, which is also its category number. Numbers outside 1 to
// kSampleCount are ignored.
void CConfigPage_Sound::PlaySample(int i) {
  if (i < 1 || i > kSampleCount) return;
  VaduZiriZOV4er::Base::Sound::CSoundEx& sample = *m_Samples[i - 1];
  if (!sample.Load(kSampleFiles[i - 1])) {
    // Unless the sound reader named the file already.
    VaduZiriZOV4er::DebugPrintOnce(VaduZiriZOV4er::Base::FileSubject(kSampleFiles[i - 1]),
                                   "%s: the preview sound %s could not be loaded", kSoundOwner, kSampleFiles[i - 1]);
    sample.Release();
    // A file that fails to load leaves the toggle raised and disabled, so it neither looks as if
    // it played nor can be tried again.
    m_PreviewButtons[i].PushUp();
    m_PreviewButtons[i].Disable();
    return;
  }
  // The level is set before playing, so the sample does not start at a wrong volume.
  sample.SetVolumeLevel(SampleLevelOf(i - 1));
  sample.Play(true, 0.0);
}

void CConfigPage_Sound::StopSample(int i) {
  if (i < 1 || i > kSampleCount) return;
  // Stopped before its data is released; PlaySample loads the file anew the next time.
  m_Samples[i - 1]->Stop();
  m_Samples[i - 1]->Release();
}

// Sets all samples, playing or not, because the master volume and master switch enter into the
// level of each one.
void CConfigPage_Sound::ApplySampleVolumes() {
  for (int k = 0; k < kSampleCount; ++k) m_Samples[k]->SetVolumeLevel(SampleLevelOf(k));
}

void CConfigPage_Sound::Update() {
  if (StepTransition()) return;
  IWidgetHost* widgets = Widgets();
  // 1.
  m_PreviewManager.Update();
  m_SwitchManager.Update();
  m_VoiceManager.Update();
  // 2.
  for (CConfigSlider& slider : m_Sliders) {
    slider.Update();
    // A single moved slider may be the master one, so all sample levels are worked out again
    // rather than one.
    if (slider.m_Changed) ApplySampleVolumes();
  }
  // 3.
  for (int i = 0; i < kPreviewCount; ++i) {
    CButton& button = m_PreviewButtons[i];
    if (button.IsIntersectMouseFirst()) widgets->PlaySound(IWidgetHost::kCursorSound);
    if (button.IsPushDown()) {
      widgets->PlaySound(IWidgetHost::kDecideSound);
      // On a failed load PlaySample itself raises and disables this toggle.
      PlaySample(i);
    } else if (button.IsPushUp()) {
      widgets->PlaySound(IWidgetHost::kCancelSound);
      StopSample(i);
    }
  }
  // 4. A switch pushed down mutes its row.
  for (int i = 0; i < kSwitchCount; ++i) {
    CButton& button = m_Switches[i];
    if (button.IsIntersectMouseFirst()) widgets->PlaySound(IWidgetHost::kCursorSound);
    // The event is kept in a variable before anything else happens, since Refresh below sets the
    // switches anew.
    const bool down = button.IsPushDown();
    if (!down && !button.IsPushUp()) continue;
    // Pushing down mutes, so it has the cancel sound and stores 0; releasing has the decide sound
    // and stores 1, the reverse of the preview toggles.
    widgets->PlaySound(down ? IWidgetHost::kCancelSound : IWidgetHost::kDecideSound);
    widgets->SetSetting(_SwitchSetting(i), down ? 0 : 1);
    widgets->ApplyConfig();
    Refresh();
    // Comes after the setting is stored, so a sample that is playing falls silent or returns at
    // once.
    ApplySampleVolumes();
  }
  // 5.
  for (int i = 0; i < kVoiceButtonCount; ++i) {
    CButton& button = m_VoiceButtons[i];
    if (button.IsIntersectMouseFirst()) widgets->PlaySound(IWidgetHost::kCursorSound);
    if (button.IsPushDown()) {
      widgets->PlaySound(IWidgetHost::kDecideSound);
      if (i < 2) {
        widgets->SetSetting(Setting::kVoiceCut, i == 0 ? 1 : 0);
      } else {
        // Each voice has two entries, which are always written together here; Refresh reads only
        // the first.
        widgets->SetSetting(Setting::kVoiceSwitch + i - 2, 1);
        widgets->SetSetting(kSecondVoiceSwitch + i - 2, 1);
      }
    } else if (i >= 2 && button.IsPushUp()) {
      widgets->PlaySound(IWidgetHost::kCancelSound);
      widgets->SetSetting(Setting::kVoiceSwitch + i - 2, 0);
      widgets->SetSetting(kSecondVoiceSwitch + i - 2, 0);
    } else {
      // Buttons without an event skip the apply and refresh below, which would otherwise run for
      // each button in every update.
      continue;
    }
    widgets->ApplyConfig();
    Refresh();
  }
}

void CConfigPage_Sound::SetPointer(int x, int y, bool click, bool press) {
  m_PreviewManager.SetPointer(click, x, y);
  m_SwitchManager.SetPointer(click, x, y);
  m_VoiceManager.SetPointer(click, x, y);
  m_Help.SetPointer(x, y);
  // Sliders alone get the press state, which lets a knob follow a held button.
  for (CConfigSlider& slider : m_Sliders) slider.SetPointer(click, press, x, y);
}

void CConfigPage_Sound::Draw() {
  const std::uint32_t colour = PageColour();
  const Math::Matrix4x4 m = ScaleMatrix();
  DrawPicture(m_Panel, kPanelX, kPanelY);
  for (CConfigSlider& slider : m_Sliders) slider.Draw(colour);
  m_PreviewManager.DrawTransformed(m, colour);
  m_SwitchManager.DrawTransformed(m, colour);
  m_VoiceManager.DrawTransformed(m, colour);
}

void CConfigPage_Sound::DrawHelp() { m_Help.Draw(ScaleMatrix()); }

void CConfigPage_Sound::OnResetDevice() {
  for (CButtonManager* manager : {&m_VoiceManager, &m_SwitchManager, &m_PreviewManager}) manager->OnResetDevice();
  m_Help.OnResetDevice();
}

void CConfigPage_Sound::Suspend() {
  for (CButtonManager* manager : {&m_VoiceManager, &m_SwitchManager, &m_PreviewManager}) manager->Suspend();
}

void CConfigPage_Sound::Resume() {
  for (CButtonManager* manager : {&m_VoiceManager, &m_SwitchManager, &m_PreviewManager}) manager->Resume();
}

void CConfigPage_Sound::Finalize() {
  for (CButtonManager* manager : {&m_VoiceManager, &m_SwitchManager, &m_PreviewManager}) manager->Finalize();
}

void CConfigPage_Sound::Release() {
  // Lists of pointers are emptied before the buttons and captions they point to, and the sheets
  // are released last.
  m_Help.Clear();
  for (CButtonManager* manager : {&m_VoiceManager, &m_SwitchManager, &m_PreviewManager}) manager->Clear();
  for (CConfigSlider& slider : m_Sliders) slider.Release();
  for (CButton& button : m_VoiceButtons) button.Release();
  for (CButton& button : m_Switches) button.Release();
  for (CButton& button : m_PreviewButtons) button.Release();
  for (auto& caption : m_Captions) caption.Release();
  for (CTextureMulti* picture : {&m_Panel, &m_VoiceSheet, &m_CaptionSheet, &m_SwitchSheet, &m_PreviewSheet})
    picture->Release();
}

// ---- a page of its panel only --------------------------------------------------------------------------------

void CConfigPage_Panel::Load(CApp* app) {
  m_pApp = app;
  // The file name comes from the object, so one class can serve several pages that differ only in
  // their panel picture.
  LoadWidgetPicture(m_Panel, m_PanelFile, "CConfigPage_Panel");
}
