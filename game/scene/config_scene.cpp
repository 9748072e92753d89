/*
 * Runs the settings screen: it owns the pages, tabs, arrows and action buttons, passes pointer and
 * keys to the page on show, and reaches the application through a host that can be replaced.
 * Initialize() loads everything and then copies the record, and that copy is what undo puts back.
 * A frame goes through Update() and Draw(), which handle two pages while one fades into the other.
 * A window change tears the screen down in BeforeChangeWindow() and builds it again in
 * ChangeWindowFinished(). Between the two m_pConfirmation is null, and the frame methods return
 * early on that.
 */
#include "game/scene/config_scene.h"

#include "base/debug/debug_print.h"
#include "game/app/app.h"
#include "game/scene/config_pages.h"
#include "game/scene/menu_layout.h"
#include "game/scene/scene_factory.h"
#include "game/widget/widget_picture.h"
#include "gamebase/motion/motion_texture.h"
#include "graphics3d/device/d3d_device.h"
#include "platform/win32/input.h"
#include "talk/image/cg_image_manager.h"
#include "talk/manager/talk_manager.h"
#include "talk/record/setting_index.h"
#include "talk/sound/talk_sound_manager.h"

#include <algorithm>

namespace GameLibrary = VaduZiriZOV4er::GameLibrary;
namespace Math = VaduZiriZOV4er::Base::Math;
namespace Setting = GameLibrary::Setting;
using VaduZiriZOV4er::GameBase::CButton;
using VaduZiriZOV4er::GameBase::ITask;
using VaduZiriZOV4er::GameBase::SetDeviceTextureFilter;

using namespace WidgetLook;

namespace {
constexpr const char* kConfigSceneOwner = "CConfigScene";
constexpr int kReturnKind = 1, kReturnFrames = 30;
constexpr int kConfigSceneCaptionFrames = 15;
// Positions are in layout units and are scaled at placement, except kActionCaptionDrop, which is
// added after scaling. Action button 1 stands at x = 898 + 82 = 980 before scaling.
constexpr int kActionX = 898, kActionStep = 82, kActionY = 24;
constexpr int kActionCaptionX = 762, kActionCaptionY = 36, kActionCaptionDrop = 24;
constexpr int kTabX = 296, kTabStep = 104, kTabY = 24;
// The left arrow is at x = 33 and the right one at 33 + 1079 = 1112, both in layout units.
constexpr int kArrowX = 33, kArrowStep = 1079, kArrowY = 361, kArrowMargin = 16;
constexpr int kLabelCell = 5;
constexpr int kLayoutHeight = 720;
// The window types in the order of the window-change codes (code mod 6).
constexpr int kCodeTypes[6] = {0, 1, 2, 10, 11, 12};
}  // namespace

// ---- the application's host ----------------------------------------------------------------------------------

GameLibrary::CConfigData& CAppConfigHost::Record() { return m_pApp != nullptr ? m_pApp->m_Config : m_Idle; }

// Just records the wish. Callers go on running in the old window, so nothing here may assume that
// the size has changed on return.
void CAppConfigHost::RequestWindowType(int type) {
  if (m_pApp != nullptr) m_pApp->m_RequestedWindowType = type;
}

bool CAppConfigHost::IsFullScreen() { return m_pApp != nullptr && m_pApp->GetFullScreenDepth() != 0; }

// Finds the type by comparing the client area with the size of each known type. GetClientRect()
// gives left and top as 0, so right and bottom are the width and height. The stored setting is the
// answer when there is no application or window, the call fails, or no size matches.
int CAppConfigHost::GetShownWindowType() {
  const int stored = Record().GetSetting(Setting::kWindowType);
  RECT client{};
  if (m_pApp == nullptr || m_pApp->GetHwnd() == nullptr || !GetClientRect(m_pApp->GetHwnd(), &client)) return stored;
  for (int type : kCodeTypes) {
    int width = 0, height = 0;
    if (GameLibrary::CConfigData::GetWindowTypeSize(type, &width, &height) && client.right == width &&
        client.bottom == height)
      return type;
  }
  return stored;
}

// Reports the key as held, whereas the click in CConfigScene::Update() comes from IsKeyPushDown();
// a page receives both as separate arguments.
bool CAppConfigHost::IsDecideHeld() { return m_pApp != nullptr && m_pApp->m_VirtualKey.IsPress(CApp::kKeyDecide); }

// Swaps the two keys on the given keyboard: unswapped, Space decides and Return cancels; swapped,
// the reverse. Both pointers are used without a test and must not be null.
void CAppConfigHost::RebindKeyboard(VaduZiriZOV4er::Base::Input::CVirtualKey* keys,
                                    VaduZiriZOV4er::Base::Input::IKeyBase* keyboard, bool swapped) {
  // Both actions are unbound before either is bound, so that the former key does not keep its old
  // action next to the new one.
  keys->Unbind(CApp::kKeyDecide, keyboard);
  keys->Unbind(CApp::kKeyCancel, keyboard);
  keys->Bind(CApp::kKeyDecide, keyboard, swapped ? VK_RETURN : VK_SPACE);
  keys->Bind(CApp::kKeyCancel, keyboard, swapped ? VK_SPACE : VK_RETURN);
}

void CAppConfigHost::BindDecideKeys(bool swapped) {
  if (m_pApp != nullptr) RebindKeyboard(&m_pApp->m_VirtualKey, &m_pApp->m_Keyboard, swapped);
}

// Locks mouse and keyboard together. The count must not be negative, because the cast to unsigned
// would turn -1 into a lock of about four billion frames.
void CAppConfigHost::LockInputFrames(int frames) {
  if (m_pApp == nullptr) return;
  m_pApp->m_Mouse.LockFrames(static_cast<std::uint32_t>(frames));
  m_pApp->m_Keyboard.LockFrames(static_cast<std::uint32_t>(frames));
}

bool CAppConfigHost::IsMusicPlaying() { return m_pApp != nullptr && m_pApp->m_BGM.IsPlay(); }

// Asks the replay's talk manager or the story's, as the flag says. A manager that does not exist,
// or has no sound manager, counts as silent.
bool CAppConfigHost::IsTalkSoundPlaying(bool replay, int group, int slots) {
  if (m_pApp == nullptr) return false;
  GameLibrary::CTalkManager* talk = replay ? m_pApp->m_pReplayTalkManager : m_pApp->m_pTalkManager;
  if (talk == nullptr || talk->GetSoundManager() == nullptr) return false;
  return talk->GetSoundManager()->IsAnyPlaying(group, slots);
}

void CAppConfigHost::RestartMusic() {
  if (m_pApp != nullptr) m_pApp->m_BGM.Play(true, 0.0);
}

// The result is null without an application or talk, and also when the talk's image manager is of
// another class, so callers must test it.
GameLibrary::CTalkCgImageManager* CAppConfigHost::TalkPictures() {
  if (m_pApp == nullptr || m_pApp->m_pTalkManager == nullptr) return nullptr;
  return dynamic_cast<GameLibrary::CTalkCgImageManager*>(m_pApp->m_pTalkManager->GetCgImageManager());
}

// Acts on the story's talk manager and leaves the replay's alone.
void CAppConfigHost::ShowTalkPictures() {
  if (m_pApp != nullptr && m_pApp->m_pTalkManager != nullptr) m_pApp->m_pTalkManager->BeginTransition(0, 0);
}

// ---- the page frame ------------------------------------------------------------------------------------------

bool CConfigPage_Base::StepTransition() {
  // A page that is shown or hidden is left untouched and gives false. The call that ends a fade
  // still gives true, so a caller sees the new state in m_State and not in the result.
  if (m_State != kOpening && m_State != kClosing) return false;
  // The end is tested before the fade is stepped, so the state changes on a call that finds the
  // fade already finished.
  if (m_Fade.IsEnd()) m_State = m_State == kOpening ? kShown : kHidden;
  m_Fade.Next();
  return true;
}

// Sets state and fade together, since the state decides what StepTransition() does with the fade.
// For a page at rest, start and end are equal with 0 steps, as Load() does with 0 for hidden pages
// and 100 for the shown one.
void CConfigPage_Base::SetFade(int state, int start, int end, int steps) {
  m_State = state;
  m_Fade.Set(start, end, steps);
}

std::uint32_t CConfigPage_Base::PageColour() {
  // Turns the 0-100 fade into the alpha byte over white: 50 gives 50 * 255 / 100 = 127, so the
  // colour is 0x7FFFFFFF. Without the clamp a value above 100 would not fit the byte.
  const int value = std::clamp(m_Fade.GetValue(), 0, 100);
  return (static_cast<std::uint32_t>(value * 255 / 100) << 24) | 0xFFFFFFu;
}

Math::Matrix4x4 CConfigPage_Base::ScaleMatrix() {
  Math::Matrix4x4 m;
  const float s = Scale();
  Math::MatrixScaling(m, s, s, 0.0f);
  return m;
}

// Takes x and y in layout units and draws with the page's fade as alpha. A picture that was not
// created is skipped.
void CConfigPage_Base::DrawPicture(VaduZiriZOV4er::Base::Graphics::Graphics3D::CTextureMulti& picture, int x, int y) {
  if (!picture.IsCreated()) return;
  Math::Matrix4x4 identity;
  picture.DrawMatrixAt(LayoutPlacement(Scale(), static_cast<float>(x), static_cast<float>(y),
                                       Math::MatrixIdentity(identity)),
                       0.0f, 0.0f, PageColour());
}

// ---- the screen ----------------------------------------------------------------------------------------------

CConfigScene::CConfigScene(CApp* app) : IGameTask(app), m_Widgets(app), m_Config(app) {}

// Takes the screen off the record's notify list if it is still on it, so the record keeps no
// pointer to a dead screen. The page global goes back to 0, so that the next visit does not reopen
// the page of this one.
CConfigScene::~CConfigScene() {
  if (m_Notified) _Config()->Record().RemoveNotify(this);
  m_pConfirmation.reset();
  _Config()->Record().SetGlobal(kPageGlobal, 0);
  for (auto& page : m_Pages) page.reset();
  m_WindowChange.Remove();
}

// Call this before Initialize(): Load() hands the given hosts on to the menu bar, the widgets and
// the pages while it builds them.
void CConfigScene::SetHosts(IWidgetHost* widgets, IConfigHost* config) {
  m_Widgets.Set(widgets);
  m_Config.Set(config);
}

void CConfigScene::Initialize() {
  // The screen registers for window changes only when no widget host was given, that is, when it
  // runs on the application's own.
  if (m_Widgets.Given() == nullptr) m_WindowChange.Add(this);
  Load();
  // Copied once per visit. A window change calls Load() and not Initialize(), so undo still
  // returns to the values found on entry, even after several rebuilds.
  m_SavedConfig.Copy(_Config()->Record());
}

void CConfigScene::_SetUpButton(CButton& button, int x, int y, float s, bool autoPushUp) {
  MenuLayout::PlaceButton(button, x, y, s, autoPushUp, false);
}

// Builds the whole screen from nothing, on entry and again after each window change. After a
// change it relies on _ReleaseAll() having run first.
void CConfigScene::Load() {
  IWidgetHost* widgets = _Widgets();
  IConfigHost* config = _Config();
  GameLibrary::CConfigData& record = config->Record();
  // 1.
  record.AddNotify(this);
  // Remembers the registration, so that the destructor and BeforeChangeWindow() between them
  // remove it once.
  m_Notified = true;
  // 2.
  const float s = _Scale();
  m_RestoreWindowCode = -1;
  m_PageIndex = kDisplayPage;
  m_NextPageIndex = -1;
  // 3.
  SetUpMenuBar(m_MenuBar, m_pConfirmation, GetMediator(), m_Widgets.Given());
  m_MenuBar.SelectItem(CMenuBar::kConfig);
  // 4.
  LoadWidgetPicture(m_Background, "obj\\j000_000.bmp", kConfigSceneOwner);
  LoadWidgetPicture(m_Frame, "obj\\j000_001.bmp", kConfigSceneOwner);
  LoadWidgetStrip(m_LabelStrip, m_Labels, "obj\\e000_002.bmp", 6, 1, kConfigSceneOwner);
  // Released first because the next line loads it for one layout only; otherwise a picture from an
  // earlier load could stay.
  m_Filler.Release();
  if (widgets->GetSetting(Setting::kAltMessageLayout) == 1) LoadWidgetPicture(m_Filler, "obj\\o000_000.bmp", kConfigSceneOwner);
  // 5. The action buttons and their captions.
  LoadWidgetPicture(m_ActionSheet, "obj\\j001_001.bmp", kConfigSceneOwner);
  LoadWidgetPicture(m_ActionCaptionPicture, "obj\\j001_003.bmp", kConfigSceneOwner);
  const SIZE captions = m_ActionCaptionPicture.GetSize();
  // The sheet has one column per button, and caption i shows the pixels from i * captionWidth to
  // (i + 1) * captionWidth.
  const LONG captionWidth = captions.cx / kActionCount;
  ResetWidgets(GetMediator(), m_Widgets.Given(), m_ActionManager, m_TabManager, m_ArrowManager);
  for (int i = 0; i < kActionCount; ++i) {
    CButton& button = m_ActionButtons[i];
    button.Create(LoadedOrNull(m_ActionSheet), kActionCount, kLookRows, i, 0, i, 1, i, 2, i, 3, i, 4);
    _SetUpButton(button, kActionX + kActionStep * i, kActionY, s, true);
    auto& caption = m_ActionCaptions[i];
    caption.SetTexture(LoadedOrNull(m_ActionCaptionPicture));
    caption.SetRect(RECT{i * captionWidth, 0, (i + 1) * captionWidth, captions.cy});
    caption.SetAlpha(255);
    caption.SetMotionFrame(kConfigSceneCaptionFrames);
    // Caption 1 at scale 0.5 is at x = (762 + 82) * 0.5 = 422 and y = 36 * 0.5 + 24 = 42. The drop
    // of 24 stays the same at every scale.
    caption.SetPos(static_cast<int>(static_cast<float>(kActionCaptionX + kActionStep * i) * s),
                   static_cast<int>(static_cast<float>(kActionCaptionY) * s + kActionCaptionDrop));
    m_ActionManager.Add(&button, &caption);
  }
  m_ActionManager.m_State = CButtonManager::kActive;
  // 6. The tabs stay down until the screen pushes them up.
  LoadWidgetPicture(m_TabSheet, "obj\\j001_000.bmp", kConfigSceneOwner);
  for (int i = 0; i < kPageCount; ++i) {
    // The last two looks share row 3 of the sheet, as with the arrows below; the action buttons
    // have a row 4 of their own.
    m_Tabs[i].Create(LoadedOrNull(m_TabSheet), kPageCount, kLookRows, i, 0, i, 1, i, 2, i, 3, i, 3);
    _SetUpButton(m_Tabs[i], kTabX + kTabStep * i, kTabY, s, false);
    m_TabManager.Add(&m_Tabs[i], nullptr);
  }
  m_TabManager.m_State = CButtonManager::kActive;
  // 7. The arrows, with a hit rectangle wider than their pictures.
  LoadWidgetPicture(m_ArrowSheet, "obj\\j001_002.bmp", kConfigSceneOwner);
  const int m = LayoutPixels(kArrowMargin, s);
  for (int j = 0; j < kArrowCount; ++j) {
    CButton& arrow = m_Arrows[j];
    arrow.Create(LoadedOrNull(m_ArrowSheet), kArrowCount, kLookRows, j, 0, j, 1, j, 2, j, 3, j, 3);
    _SetUpButton(arrow, kArrowX + kArrowStep * j, kArrowY, s, true);
    // The position is read back after _SetUpButton() and used as it is, while the cell size and
    // the margin still have to be scaled.
    const POINT p = arrow.GetPos();
    const SIZE cell = arrow.GetSize();
    arrow.SetIntersectRect(p.x - m, p.y - m, p.x + LayoutPixels(cell.cx, s) + m, p.y + LayoutPixels(cell.cy, s) + m);
    m_ArrowManager.Add(&arrow, nullptr);
  }
  m_ArrowManager.m_State = CButtonManager::kActive;
  // 8. The page to come back to after a window change.
  const int back = record.GetGlobal(kPageGlobal);
  // Zero keeps the display page chosen in step 2. A value outside the page range also falls back
  // to it, so m_PageIndex is a valid index from here on.
  if (back != 0) m_PageIndex = back >= 0 && back < kPageCount ? back : kDisplayPage;
  m_NextPageIndex = -1;
  // 9.
  m_Pages[kDisplayPage] = std::make_unique<CConfigPage_Display>();
  m_Pages[kMessagePage] = std::make_unique<CConfigPage_Message>();
  m_Pages[kControlPage] = std::make_unique<CConfigPage_Control>();
  m_Pages[kSoundPage] = std::make_unique<CConfigPage_Sound>();
  for (auto& page : m_Pages) {
    // Hosts come before Load(), which may already need them. All pages start hidden, and the one
    // at m_PageIndex is then set to shown at full opacity.
    page->SetHosts(m_Widgets.Given(), m_Config.Given());
    page->Load(GetMediator());
    page->SetFade(CConfigPage_Base::kHidden, 0, 0, 0);
  }
  m_Pages[static_cast<std::size_t>(m_PageIndex)]->SetFade(CConfigPage_Base::kShown, 100, 100, 0);
  // 10.
  SyncPages();
}

// Brings tabs and pages in line with the index and the record. It is needed after anything that
// replaces the record as a whole, such as undo and defaults.
void CConfigScene::SyncPages() {
  for (CButton& tab : m_Tabs) tab.PushUp();
  m_Tabs[m_PageIndex].PushDown();
  for (auto& page : m_Pages) {
    if (page) page->Refresh();
  }
}

void CConfigScene::_StepMenuCallState() {
  IWidgetHost* widgets = _Widgets();
  widgets->SetSetting(Setting::kMenuCallState, MenuReturnStep(widgets->GetSetting(Setting::kMenuCallState)));
}

// Starts a cross-fade. m_PageIndex stays on the closing page until Update() finds it hidden; until
// then m_NextPageIndex names the one coming in. Both fades take kFadeSteps, so they run side by
// side.
void CConfigScene::_SwitchTo(int next) {
  m_Tabs[m_PageIndex].PushUp();
  m_Tabs[next].PushDown();
  m_Pages[static_cast<std::size_t>(m_PageIndex)]->SetFade(CConfigPage_Base::kClosing, 100, 0, kFadeSteps);
  m_NextPageIndex = next;
  m_Pages[static_cast<std::size_t>(next)]->SetFade(CConfigPage_Base::kOpening, 0, 100, kFadeSteps);
}

void CConfigScene::Update() {
  if (!m_pConfirmation) return;  // between the two halves of a window change
  IWidgetHost* widgets = _Widgets();
  IConfigHost* config = _Config();
  // 1.
  if (widgets->IsSceneChanging()) return;
  m_MenuBar.Update();
  // 2.
  const POINT p = widgets->GetPointer();
  const bool click = widgets->IsKeyPushDown(CApp::kKeyDecide);
  m_pConfirmation->SetPointer(click, p.x, p.y);
  m_pConfirmation->Update();
  // 3.
  CConfigPage_Base* page = m_Pages[static_cast<std::size_t>(m_PageIndex)].get();
  // The scene change is tested a second time because the menu bar and the confirmation window were
  // updated since the first test. Requiring kShown also keeps a second page switch from starting
  // during a fade.
  const bool live = m_pConfirmation->m_State == CConfirmationWindow::kClosed &&
                    page->m_State == CConfigPage_Base::kShown && !m_MenuBar.m_Jumped && !widgets->IsSceneChanging();
  if (live) {
    if (widgets->IsKeyPushDown(CApp::kKeyCancel)) {
      widgets->PlaySound(IWidgetHost::kCancelSound);
      widgets->ReturnScene();
      _StepMenuCallState();
      // Leaves at once, so that no button can act in the frame that returns to the previous scene.
      return;
    }
    const bool press = config->IsDecideHeld();
    for (CButtonManager* manager : {&m_ActionManager, &m_TabManager, &m_ArrowManager})
      manager->SetPointer(click, p.x, p.y);
    page->SetPointer(p.x, p.y, click, press);
  } else {
    // Without input the widgets still get a call with no pointer and no click, so that hovering
    // ends while their updates go on.
    for (CButtonManager* manager : {&m_ActionManager, &m_TabManager, &m_ArrowManager})
      manager->SetPointer(false, CButtonManager::kNoPointer, CButtonManager::kNoPointer);
    page->SetPointer(CButtonManager::kNoPointer, CButtonManager::kNoPointer, false, false);
  }
  // 4.
  m_ActionManager.Update();
  m_TabManager.Update();
  m_ArrowManager.Update();
  // Read before page->Update(), because that call can end the fade. Read afterwards, it would be
  // false on that last frame and the incoming page would miss a step.
  const bool fading = page->m_State == CConfigPage_Base::kOpening || page->m_State == CConfigPage_Base::kClosing;
  page->Update();
  if (fading && m_NextPageIndex != -1) m_Pages[static_cast<std::size_t>(m_NextPageIndex)]->Update();
  // 5.
  for (int i = 0; i < kActionCount; ++i) {
    CButton& button = m_ActionButtons[i];
    if (button.IsIntersectMouseFirst()) widgets->PlaySound(IWidgetHost::kCursorSound);
    if (!button.IsPushDown()) continue;
    widgets->PlaySound(IWidgetHost::kDecideSound);
    // Stored before the action runs, because undo and defaults carry this value over the record
    // they replace, and Load() reads it after a rebuild.
    config->Record().SetGlobal(kPageGlobal, m_PageIndex);
    OnActionButton(i);
    return;
  }
  // 6.
  for (int i = 0; i < kPageCount; ++i) {
    CButton& tab = m_Tabs[i];
    if (tab.IsIntersectMouseFirst()) widgets->PlaySound(IWidgetHost::kCursorSound);
    if (!tab.IsPushDown()) continue;
    widgets->PlaySound(IWidgetHost::kDecideSound);
    _SwitchTo(i);
    return;
  }
  // 7.
  for (int j = 0; j < kArrowCount; ++j) {
    CButton& arrow = m_Arrows[j];
    if (arrow.IsIntersectMouseFirst()) widgets->PlaySound(IWidgetHost::kCursorSound);
    if (!arrow.IsPushDown()) continue;
    widgets->PlaySound(IWidgetHost::kDecideSound);
    // Both directions wrap round. With the four pages, left from 0 gives (0 + 3) % 4 = 3 and right
    // from 3 gives 4 % 4 = 0.
    _SwitchTo(j == 0 ? (m_PageIndex + kPageCount - 1) % kPageCount : (m_PageIndex + 1) % kPageCount);
    return;
  }
  // 8.
  if (page->m_State == CConfigPage_Base::kHidden && m_NextPageIndex != -1) {
    m_PageIndex = m_NextPageIndex;
    m_NextPageIndex = -1;
  }
}

// Packs type and colour mode into one code: the position in kCodeTypes plus 0, 6 or 12. Type 10
// with mode 16 gives 3 + 6 = 9. An unknown type or mode gives -1, which _Undo() takes as no window
// change.
int CConfigScene::RestoreCodeOf(int type, int mode) {
  const int* found = std::find(std::begin(kCodeTypes), std::end(kCodeTypes), type);
  if (found == std::end(kCodeTypes)) return -1;
  const int index = static_cast<int>(found - std::begin(kCodeTypes));
  // No page writes 24; a record that holds it is taken as the 32-bit full screen it is closest to.
  switch (mode) {
    case 0: return index;
    case 16: return index + 6;
    case 24:
    case 32: return index + 12;
    default: return -1;
  }
}

void CConfigScene::_Undo() {
  IWidgetHost* widgets = _Widgets();
  IConfigHost* config = _Config();
  GameLibrary::CConfigData& record = config->Record();
  // 1.
  const int savedSwap = m_SavedConfig.GetSetting(Setting::kKeySwap);
  if (savedSwap != record.GetSetting(Setting::kKeySwap)) config->BindDecideKeys(savedSwap != 0);
  // 2.
  const int savedType = m_SavedConfig.GetSetting(Setting::kWindowType2);
  if (savedType != record.GetSetting(Setting::kWindowType)) {
    const int code = RestoreCodeOf(savedType, m_SavedConfig.GetSetting(Setting::kScreenMode));
    if (code >= 0) m_RestoreWindowCode = code;
  }
  // 3. The page to show after a rebuild is this visit's, not the one of the copy.
  const int page = record.GetGlobal(kPageGlobal);
  record.Copy(m_SavedConfig);
  record.SetGlobal(kPageGlobal, page);
  // 4.
  if (m_RestoreWindowCode >= 0) {
    widgets->SetSetting(Setting::kWindowType, -1);
    config->RequestWindowType(kCodeTypes[m_RestoreWindowCode % 6]);
    widgets->SetSetting(Setting::kScreenMode, m_RestoreWindowCode < 6 ? 0 : m_RestoreWindowCode < 12 ? 16 : 32);
  }
  // 5.
  _ApplySampleVolumes();
  SyncPages();
  widgets->ApplyConfig();
}

void CConfigScene::_Defaults() {
  IWidgetHost* widgets = _Widgets();
  IConfigHost* config = _Config();
  GameLibrary::CConfigData& record = config->Record();
  // 1.
  if (widgets->GetSetting(Setting::kKeySwap) == 1) config->BindDecideKeys(false);
  // 2. The defaults keep the page to show after a rebuild.
  const int page = record.GetGlobal(kPageGlobal);
  record.SetDefaults();
  record.SetGlobal(kPageGlobal, page);
  // 3.
  const int first = record.GetGlobal(kFirstWindowGlobal);
  // The global holds a size index. Index 4 gives type 11, the alternative layout (4 is not below
  // 3) and width class 4 % 3 = 1, always in windowed mode. Outside 0-5 the window is not touched.
  if (first >= 0 && first < 6) {
    const int type = kCodeTypes[first];
    widgets->SetSetting(Setting::kWindowType2, type);
    widgets->SetSetting(Setting::kAltMessageLayout, first < 3 ? 0 : 1);
    widgets->SetSetting(Setting::kWidthClass, first % 3);
    config->RequestWindowType(type);
    widgets->SetSetting(Setting::kScreenMode, 0);
  }
  // 4.
  _ApplySampleVolumes();
  widgets->ApplyConfig();
  SyncPages();
}

// Null while the screen is torn down for a window change, so callers test the result.
CConfigPage_Sound* CConfigScene::_SoundPage() {
  return m_pConfirmation ? dynamic_cast<CConfigPage_Sound*>(m_Pages[kSoundPage].get()) : nullptr;
}

void CConfigScene::_ApplySampleVolumes() {
  if (CConfigPage_Sound* sound = _SoundPage()) sound->ApplySampleVolumes();
}

void CConfigScene::OnActionButton(int index) {
  IWidgetHost* widgets = _Widgets();
  switch (index) {
    case kBack:
      widgets->ReturnScene();
      _StepMenuCallState();
      _ApplySampleVolumes();
      break;
    case kUndo: _Undo(); break;
    case kDefaults: _Defaults(); break;
    default: break;
  }
  // Runs for every action, after it has been carried out, and keeps input out for kLockFrames
  // frames.
  _Config()->LockInputFrames(kLockFrames);
}

void CConfigScene::_DrawPicture(CTextureMulti& picture, float s, float y) {
  if (!picture.IsCreated()) return;
  Math::Matrix4x4 identity;
  picture.DrawMatrixAt(LayoutPlacement(s, 0.0f, y, Math::MatrixIdentity(identity)), 0.0f, 0.0f, kOpaqueWhite);
}

void CConfigScene::Draw() {
  if (!m_pConfirmation) return;
  IWidgetHost* widgets = _Widgets();
  // 1.
  const float s = _Scale();
  Math::Matrix4x4 m;
  Math::MatrixScaling(m, s, s, 0.0f);
  // The filter is device state shared with other drawing. It is set after the early return above
  // and put back to point filtering as the last step, so any new exit in between must restore it
  // too.
  SetDeviceTextureFilter(kLinearFilter, kLinearFilter);
  // 2, 3.
  _DrawPicture(m_Background, s, 0.0f);
  _DrawPicture(m_Frame, s, 0.0f);
  if (m_Labels.m_pTexture != nullptr) m_Labels.DrawMatrix(m, 0.0f, 0.0f, kOpaqueWhite, kLabelCell, 0);
  // 4.
  CConfigPage_Base* page = m_Pages[static_cast<std::size_t>(m_PageIndex)].get();
  page->Draw();
  const bool fading = page->m_State == CConfigPage_Base::kOpening || page->m_State == CConfigPage_Base::kClosing;
  // During a switch the incoming page is drawn over the outgoing one, with each page's own fade as
  // its alpha.
  if (fading && m_NextPageIndex != -1) m_Pages[static_cast<std::size_t>(m_NextPageIndex)]->Draw();
  // 5.
  m_ActionManager.DrawButtonsTransformed(m, kOpaqueWhite);
  m_TabManager.DrawTransformed(m, kOpaqueWhite);
  m_ArrowManager.DrawTransformed(m, kOpaqueWhite);
  m_MenuBar.DrawTransformed(m);
  // 6.
  page->DrawHelp();
  m_ActionManager.DrawCaptionsTransformed(m);
  // 7. Below the 16:9 area in a 4:3 window.
  if (widgets->GetSetting(Setting::kAltMessageLayout) == 1)
    _DrawPicture(m_Filler, s, static_cast<float>(kLayoutHeight));
  // 8.
  m_pConfirmation->Draw();
  SetDeviceTextureFilter(kPointFilter, kPointFilter);
}

// Sends one device or life-cycle call to the managers, the menu bar and all pages, hidden ones
// included, since those hold resources as well. During a window change there is nothing to call.
void CConfigScene::_Forward(void (ITask::*op)(), void (CConfigPage_Base::*pageOp)()) {
  if (!m_pConfirmation) return;
  (m_ActionManager.*op)();
  (m_TabManager.*op)();
  (m_ArrowManager.*op)();
  (m_MenuBar.*op)();
  for (auto& page : m_Pages) {
    if (page) (page.get()->*pageOp)();
  }
}

void CConfigScene::OnResetDevice() { _Forward(&ITask::OnResetDevice, &CConfigPage_Base::OnResetDevice); }
void CConfigScene::Suspend() { _Forward(&ITask::Suspend, &CConfigPage_Base::Suspend); }
void CConfigScene::Resume() { _Forward(&ITask::Resume, &CConfigPage_Base::Resume); }
void CConfigScene::Finalize() { _Forward(&ITask::Finalize, &CConfigPage_Base::Finalize); }

void CConfigScene::_ReleaseAll() {
  // Resetting this pointer also marks the screen as torn down for Update(), Draw(), _Forward() and
  // _SoundPage().
  m_pConfirmation.reset();
  // The menu bar holds a plain pointer to the window just destroyed, so it has to be cleared as
  // well.
  m_MenuBar.m_pConfirmationWindow = nullptr;
  for (CTextureMulti* picture : {&m_Background, &m_Frame, &m_LabelStrip, &m_Filler, &m_ActionSheet,
                                 &m_ActionCaptionPicture, &m_TabSheet, &m_ArrowSheet})
    picture->Release();
  // The labels borrow the texture of m_LabelStrip, released above. Draw() tests this pointer
  // before it uses them.
  m_Labels.m_pTexture = nullptr;
  for (CButton& button : m_ActionButtons) button.Release();
  for (CButton& button : m_Tabs) button.Release();
  for (CButton& button : m_Arrows) button.Release();
  for (CButtonManager* manager : {&m_ActionManager, &m_TabManager, &m_ArrowManager}) {
    // Drops the pointers to buttons and captions; Load() adds them again.
    manager->Clear();
    manager->m_State = CButtonManager::kHidden;
  }
  for (auto& caption : m_ActionCaptions) caption.Release();
  m_MenuBar.Release();
  for (auto& page : m_Pages) {
    if (!page) continue;
    page->Release();
    page.reset();
  }
}

void CConfigScene::BeforeChangeWindow() {
  IConfigHost* config = _Config();
  // Only this screen's own registration goes: the talk's and the picture layers' stay with the record.
  if (m_Notified) config->Record().RemoveNotify(this);
  m_Notified = false;
  _ReleaseAll();
  // Notes whether music was playing before the change, for ChangeWindowFinished() to compare with
  // the state afterwards.
  _Widgets()->SetSetting(Setting::kWindowChangeMark, config->IsMusicPlaying() ? 1 : 0);
}

void CConfigScene::ChangeWindowFinished() {
  IConfigHost* config = _Config();
  IWidgetHost* widgets = _Widgets();
  VaduZiriZOV4er::DebugPrint("ConfigSceneリリース");
  // Registers with the record again and creates new pages, so pointers to pages from before the
  // change are no longer valid.
  Load();
  config->LockInputFrames(kLockFrames);
  VaduZiriZOV4er::DebugPrint("ConfigScene読み込み終了");
  // Restarts the music only if it played before the change and is silent now. The mark then
  // becomes kMusicRestarted, and the sound page, which exists again since Load(), has its music
  // preview disabled.
  if (widgets->GetSetting(Setting::kWindowChangeMark) == 1 && !config->IsMusicPlaying()) {
    config->RestartMusic();
    widgets->SetSetting(Setting::kWindowChangeMark, kMusicRestarted);
    if (CConfigPage_Sound* sound = _SoundPage()) sound->DisableMusicPreview();
  }
}
