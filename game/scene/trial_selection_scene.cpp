/*
 * Runs a selection screen: hovering an item slides its characters, labels and description in, and
 * pushing it stores the item's index for the story and jumps to the game. Load builds everything
 * for the current client width; Initialize and AfterChangeWindow both go through it, and
 * BeforeChangeWindow takes it apart. Update feeds the two button managers, advances the panel,
 * then answers the top buttons and the items, and Draw works from the state this leaves.
 * m_Switching, m_Phase, m_Slide, m_ShownItem and m_PendingItem form one panel state, which
 * HoverItem sets going and UpdateSlide carries to its end.
 */
#include "game/scene/trial_selection_scene.h"

#include "base/debug/debug_print.h"
#include "base/math/matrix.h"
#include "game/app/app.h"
#include "game/scene/menu_layout.h"
#include "game/story/story_slots.h"
#include "game/widget/widget_picture.h"
#include "gamebase/motion/motion_texture.h"
#include "talk/record/setting_index.h"

namespace Math = VaduZiriZOV4er::Base::Math;
namespace Setting = VaduZiriZOV4er::GameLibrary::Setting;
using VaduZiriZOV4er::GameBase::CButton;
using VaduZiriZOV4er::GameBase::SetDeviceTextureFilter;

using namespace WidgetLook;

namespace {
constexpr const char* kTrialSelectionSceneOwner = "CTrialSelectionScene";
constexpr int kTrialSelectionSceneFade = 1;
constexpr int kTrialSelectionSceneGameFrames = 60;
constexpr int kBackFrames = 30;
constexpr int kTrialSelectionSceneCallFrames = 30;
// Menu-call states: a title that called a screen (1 from its menu, 2 from its extra submenu) finds 3 or 4 when
// it comes back and releases the buttons that opened it.
constexpr int kTrialSelectionSceneCalledFromMenu = 1, kTrialSelectionSceneCalledFromExtra = 2, kTrialSelectionSceneBackToMenu = 3, kTrialSelectionSceneBackToExtra = 4;
constexpr const char* kTrialSelectionSceneBackgroundFiles[3] = {"obj\\f000_000.bmp", "obj\\e100_002.bmp", "obj\\f100_001.bmp"};
// The backgrounds' draw order (indices of kTrialSelectionSceneBackgroundFiles).
constexpr int kBackgroundOrder[3] = {0, 2, 1};
// The description strip needs one column per item, because _DrawPanel uses the item's index as the
// column. The label columns are picked by the cell numbers in kItems, 0 to 5.
constexpr int kDigitCols = 10, kLabelCols = 6, kDescriptionCols = 5;
constexpr int kTopSheetCols = 2;
// The buttons' names for scripted input.
constexpr const char* kTopNames[CTrialSelectionScene::kTopCount] = {"CONFIG", "TITLE"};
constexpr const char* kItemNames[CTrialSelectionScene::kItemCount] = {"TRIAL0", "TRIAL1", "TRIAL2", "TRIAL3",
                                                                      "TRIAL4"};

// The button sheets' cells when the picture cannot be loaded: a clear sheet of this size stands in, so that the
// buttons keep their places and hit rectangles and still work while drawing nothing.
constexpr int kFrameCellWidth = 244, kFrameCellHeight = 156;
constexpr int kTopCellWidth = 110, kTopCellHeight = 40;

// Loads a button sheet of cols x rows cells; a sheet that cannot be loaded (logged) becomes a clear one.
void LoadSheet(VaduZiriZOV4er::Base::Graphics::Graphics3D::CTextureMulti& sheet, const char* file, int cols, int rows,
               int cellWidth, int cellHeight) {
  if (LoadWidgetPicture(sheet, file, kTrialSelectionSceneOwner)) return;
  // The size is that of the whole sheet: the top buttons' two columns of 110 make it 220 pixels
  // wide.
  sheet.Create(cellWidth * cols, cellHeight * rows, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, false);
}

// Items fill rows of three, left to right: item 4 stands in column 4 % 3 = 1 and row 4 / 3 = 1,
// one step right and one step down from item 0.
int ItemX(int i) { return CTrialSelectionScene::kItemX + CTrialSelectionScene::kItemStepX * (i % 3); }
int ItemY(int i) { return CTrialSelectionScene::kItemY + CTrialSelectionScene::kItemStepY * (i / 3); }

}  // namespace

// An item's position in this table is also its button, its description cell and the start step
// given to the story, so reordering entries changes all of these. The two counts say how many
// characters and labels are read, and must match the entries filled in. The fourth item uses three
// of each; the last has none, so its panel is the description alone. A character's two positions
// lie 20 apart in both directions, as in 772, -61 and 792, -41.
const CTrialSelectionScene::Item CTrialSelectionScene::kItems[kItemCount] = {
    {"obj\\small\\cg\\cg_000_000_000_000_001.bmp",
     1,
     {{"sc\\sc_000_001_000_000_000.bmp", "obj\\sc_000_001_000_000_000_kage01.bmp", 772, -61, 792, -41}},
     1,
     {{0, 1019, 632}}},
    {"obj\\small\\cg\\cg_002_002_000_000_004.bmp",
     1,
     {{"sc\\sc_001_000_000_000_000.bmp", "obj\\sc_001_000_000_000_000_kage01.bmp", 772, -61, 792, -41}},
     1,
     {{1, 1019, 632}}},
    {"obj\\small\\cg\\cg_003_002_000_000_002.bmp",
     1,
     {{"sc\\sc_003_000_000_000_000.bmp", "obj\\sc_003_000_000_000_000_kage01.bmp", 695, -61, 715, -41}},
     1,
     {{2, 1019, 632}}},
    {"obj\\small\\cg\\cg_013_001_000_000_001.bmp",
     3,
     {{"sc\\sc_012_000_000_000_000.bmp", "obj\\sc_012_000_000_000_000_kage01.bmp", 842, -61, 862, -41},
      {"sc\\sc_014_000_000_000_000.bmp", "obj\\sc_014_000_000_000_000_kage01.bmp", 510, -61, 530, -41},
      {"sc\\sc_011_000_000_000_000.bmp", "obj\\sc_011_000_000_000_000_kage01.bmp", 816, -61, 836, -41}},
     3,
     {{3, 1019, 559}, {4, 1019, 486}, {5, 1019, 632}}},
    {"obj\\small\\cg\\taiken_999_999.bmp", 0, {}, 0, {}},
};

CTrialSelectionScene::CTrialSelectionScene(CApp* app) : IGameTask(app), m_Widgets(app), m_Menu(app) {}

CTrialSelectionScene::~CTrialSelectionScene() {
  // The registration was given this object, so it is removed before the members that
  // BeforeChangeWindow and AfterChangeWindow use are destroyed.
  m_WindowChange.Remove();
}

// Call this before Initialize, which looks at the widget host to decide on the registration and
// then loads through it.
void CTrialSelectionScene::SetHosts(IWidgetHost* widgets, IMenuHost* menu) {
  m_Widgets.Set(widgets);
  m_Menu.Set(menu);
}

// Only the width counts: a client 1920 wide gives 1.5, one 960 wide gives 0.75. The result is not
// rounded.
float CTrialSelectionScene::_Scale() { return static_cast<float>(_Widgets()->GetClientWidth()) / 1280.0f; }

void CTrialSelectionScene::Initialize() {
  // With a host given from outside, the scene does not register for window changes.
  if (m_Widgets.Given() == nullptr) m_WindowChange.Add(this);
  Load();
}

void CTrialSelectionScene::_SetUpButton(CButton& button, int x, int y, float s) {
  MenuLayout::PlaceButton(button, x, y, s, false, false);
}

// Also resets the panel to idle with no item shown, so after a window change it stays empty until
// an item is hovered again.
void CTrialSelectionScene::Load() {
  IWidgetHost* widgets = _Widgets();
  const float s = _Scale();
  // Released first, so that a panel from an earlier load does not stay when the setting is now
  // off.
  m_Panel.Release();
  if (widgets->GetSetting(Setting::kAltMessageLayout) != 0) LoadWidgetPicture(m_Panel, "obj\\o000_000.bmp", kTrialSelectionSceneOwner);
  m_Switching = false;
  m_ShownItem = -1;
  m_PendingItem = -1;
  m_Phase = kIdle;
  m_Slide.Set(kSlideIn, kSlideIn, 0);
  for (int i = 0; i < 3; ++i) LoadWidgetPicture(m_Backgrounds[i], kTrialSelectionSceneBackgroundFiles[i], kTrialSelectionSceneOwner);
  for (int i = 0; i < kItemCount; ++i) LoadWidgetPicture(m_Thumbnails[i], kItems[i].thumbnail, kTrialSelectionSceneOwner);
  LoadWidgetStrip(m_Digits, m_DigitCells, "obj\\e002_001.bmp", kDigitCols, 1, kTrialSelectionSceneOwner);
  LoadSheet(m_TopSheet, "obj\\f104_000.bmp", kTopSheetCols, kLookRows, kTopCellWidth, kTopCellHeight);
  m_TopManager.SetHost(widgets);
  // Load can run more than once, so the list is emptied before the same buttons are added again.
  m_TopManager.Clear();
  for (int i = 0; i < kTopCount; ++i) {
    CButton& button = m_TopButtons[i];
    // The numbers after the sheet's size are column and row pairs: button i keeps to column i and
    // takes rows 0 to 4 for its five looks.
    button.Create(LoadedOrNull(m_TopSheet), kTopSheetCols, kLookRows, i, 0, i, 1, i, 2, i, 3, i, 4);
    _SetUpButton(button, kTopX + kTopStepX * i, kTopY, s);
    m_TopManager.Add(&button, nullptr, kTopNames[i]);
  }
  // The configuration button comes up again by itself, so that the screen is as it was after the call.
  m_TopButtons[kConfigButton].SetAutoPushUp(true);
  m_TopManager.m_State = CButtonManager::kActive;
  LoadSheet(m_FrameSheet, "obj\\f102_000.bmp", 1, kLookRows, kFrameCellWidth, kFrameCellHeight);
  m_ItemManager.SetHost(widgets);
  m_ItemManager.Clear();
  for (int i = 0; i < kItemCount; ++i) {
    CButton& button = m_ItemButtons[i];
    // All the items share the single column of the frame sheet; what tells them apart is the
    // thumbnail and number that Draw adds.
    button.Create(LoadedOrNull(m_FrameSheet), 1, kLookRows, 0, 0, 0, 1, 0, 2, 0, 3, 0, 4);
    _SetUpButton(button, ItemX(i), ItemY(i), s);
    m_ItemManager.Add(&button, nullptr, kItemNames[i]);
  }
  m_ItemManager.m_State = CButtonManager::kActive;
  ShowItem(0);  // nothing while no switch runs
  LoadWidgetStrip(m_Descriptions, m_DescriptionCells, "obj\\f103_000.bmp", kDescriptionCols, 1, kTrialSelectionSceneOwner);
  LoadWidgetStrip(m_Labels, m_LabelCells, "obj\\f101_001.bmp", kLabelCols, 1, kTrialSelectionSceneOwner);
}

void CTrialSelectionScene::_ReleaseCharacters() {
  // Every slot is emptied, not just those of the last item: going from the fourth item to the
  // first would otherwise leave two old sprites loaded and counted by GetLoadedCharacterCount.
  for (CTextureMulti& sprite : m_Sprites) sprite.Release();
  for (CTextureMulti& shadow : m_Shadows) shadow.Release();
}

void CTrialSelectionScene::ShowItem(int item) {
  // Callers must set m_Switching first; without it, or with an index out of range, the old
  // pictures and m_ShownItem stay as they are.
  if (!m_Switching || item < 0 || item >= kItemCount) return;
  _ReleaseCharacters();
  const Item& shown = kItems[item];
  // Pictures are loaded here, at the moment of the switch, so only one item's characters are held
  // at a time.
  for (int c = 0; c < shown.characterCount; ++c) {
    LoadWidgetPicture(m_Sprites[c], shown.characters[c].sprite, kTrialSelectionSceneOwner);
    LoadWidgetPicture(m_Shadows[c], shown.characters[c].shadow, kTrialSelectionSceneOwner);
  }
  m_ShownItem = item;
}

// Counts sprites, not shadows, and a sprite that failed to load is not counted.
int CTrialSelectionScene::GetLoadedCharacterCount() {
  int n = 0;
  for (CTextureMulti& sprite : m_Sprites) n += sprite.IsCreated() ? 1 : 0;
  return n;
}

void CTrialSelectionScene::HoverItem(int item) {
  // Update calls this repeatedly while the pointer rests on an item, so a repeat must not restart
  // the slide. Going back to the shown item while it is leaving does not stop it; the item can be
  // asked for again once the pending one has replaced it.
  if (item == m_ShownItem || item == m_PendingItem) return;
  if (m_Switching) {
    // Whatever the panel was doing, it goes out from where it stands.
    m_Phase = kSlidingOut;
    m_Slide.Set(m_Slide.GetValue(), kSlideOut, kSlideSteps);
  } else {
    // Set before ShowItem below, which does nothing while no switch runs.
    m_Switching = true;
    // The first item has nothing to push out, so it is loaded at once and the panel starts
    // directly with the way in.
    if (m_ShownItem < 0) {
      ShowItem(item);
      m_ShownItem = item;
      m_PendingItem = -1;
      m_Slide.Set(kSlideOut, kSlideIn, -kSlideSteps);
      m_Phase = kSlidingIn;
      return;
    }
    m_Phase = kSlidingOut;
    m_Slide.Set(kSlideIn, kSlideOut, kSlideSteps);
  }
  // Reached only with the panel sliding out. A later hover overwrites this: moving from item 1 to
  // item 2 before the old panel is gone means item 1 is never loaded.
  m_PendingItem = item;
}

void CTrialSelectionScene::UpdateSlide() {
  if (!m_Switching) return;
  if (m_Phase == kSlidingOut) {
    // The end is tested before the counter advances, so the outermost position is drawn for a
    // frame before the pictures are exchanged. The new slide then takes its first step in this
    // same call.
    if (m_Slide.IsEnd()) {
      ShowItem(m_PendingItem);
      m_ShownItem = m_PendingItem;
      m_PendingItem = -1;
      m_Slide.Set(kSlideOut, kSlideIn, -kSlideSteps);
      m_Phase = kSlidingIn;
    }
    m_Slide.Next();
  } else if (m_Phase == kSlidingIn) {
    if (m_Slide.IsEnd()) {
      // From here HoverItem starts a slide from the resting position instead of from the counter's
      // current value.
      m_Switching = false;
      m_Slide.Set(kSlideIn, kSlideIn, 0);
      m_Phase = kIdle;
    }
    m_Slide.Next();
  }
}

void CTrialSelectionScene::Update() {
  IWidgetHost* widgets = _Widgets();
  // 1. The buttons get the pointer only while no scene change runs.
  const bool changing = widgets->IsSceneChanging();
  const POINT p = widgets->GetPointer();
  const bool decide = widgets->IsKeyPushDown(CApp::kKeyDecide);
  for (CButtonManager* manager : {&m_TopManager, &m_ItemManager}) {
    // During a scene change the managers still update, but with no pointer and no decide key, so
    // no button is hovered or pushed by input meant for another screen. The panel stands still
    // meanwhile, as Update returns before UpdateSlide.
    if (!changing)
      manager->SetPointer(decide, p.x, p.y);
    else
      manager->SetPointer(false, CButtonManager::kNoPointer, CButtonManager::kNoPointer);
    manager->Update();
  }
  // 2.
  if (changing) return;
  // 3.
  UpdateSlide();
  // 4.
  for (CButton& button : m_TopButtons) {
    if (button.IsIntersectMouseFirst()) widgets->PlaySound(IWidgetHost::kCursorSound);
  }
  // 5. Back to the title, or the configuration screen over this one.
  if (widgets->IsKeyPushDown(CApp::kKeyCancel) || m_TopButtons[kTitleButton].IsPushDown()) {
    widgets->PlaySound(IWidgetHost::kCancelSound);
    // Only 1 and 2 are answered, with 3 and 4; any other value is left alone.
    const int caller = widgets->GetSetting(Setting::kMenuCallState);
    if (caller == kTrialSelectionSceneCalledFromMenu) widgets->SetSetting(Setting::kMenuCallState, kTrialSelectionSceneBackToMenu);
    if (caller == kTrialSelectionSceneCalledFromExtra) widgets->SetSetting(Setting::kMenuCallState, kTrialSelectionSceneBackToExtra);
    widgets->JumpScene(SCENE_TITLE, kTrialSelectionSceneFade, kBackFrames);
    return;
  }
  if (m_TopButtons[kConfigButton].IsPushDown()) {
    widgets->PlaySound(IWidgetHost::kDecideSound);
    // Called rather than jumped to, since the configuration screen comes back here. The return
    // keeps the items from being handled in the same frame.
    widgets->CallScene(SCENE_CONFIG, kTrialSelectionSceneCallFrames);
    return;
  }
  // 6. The items.
  for (int i = 0; i < kItemCount; ++i) {
    CButton& button = m_ItemButtons[i];
    // The frame in which the pointer enters an item only plays the sound; unless the item is also
    // pushed, HoverItem waits for the next frame.
    if (button.IsIntersectMouseFirst()) {
      widgets->PlaySound(IWidgetHost::kCursorSound);
      // A tap that reaches the item and pushes it in one frame still chooses it: the pushed item would otherwise
      // stay down and never answer again.
      if (!button.IsPushDown()) return;
    }
    if (button.IsIntersectMouse()) HoverItem(i);
    if (button.IsPushDown()) {
      widgets->PlaySound(IWidgetHost::kDecideSound);
      // The story's trial start reads its step from here; the plain new game started below begins at step 0.
      _Menu()->SetGlobal(Story::GI_START_STEP, i);
      widgets->JumpScene(SCENE_JUMP_TO_GAME_MAIN, kTrialSelectionSceneFade, kTrialSelectionSceneGameFrames);
      return;
    }
  }
}

void CTrialSelectionScene::_DrawPicture(CTextureMulti& picture, float x, float y) {
  if (!picture.IsCreated()) return;
  Math::Matrix4x4 identity;
  picture.DrawMatrixAt(LayoutPlacement(_Scale(), x, y, Math::MatrixIdentity(identity)), 0.0f, 0.0f, kOpaqueWhite);
}

void CTrialSelectionScene::_DrawCell(const CDivideTexture& cells, int col, float x, float y) {
  // This pointer is the sign that the strip is loaded, which is why _ReleasePictures clears it
  // together with the picture.
  if (cells.m_pTexture == nullptr) return;
  Math::Matrix4x4 identity;
  cells.DrawMatrix(LayoutPlacement(_Scale(), x, y, Math::MatrixIdentity(identity)), 0.0f, 0.0f, kOpaqueWhite, col, 0);
}

void CTrialSelectionScene::_DrawPanel(float s) {
  (void)s;
  // Nothing is drawn before the first hover.
  if (m_ShownItem < 0 || m_ShownItem >= kItemCount) return;
  // The share of the way out: 1 at kSlideOut, 0.5 halfway there. The same value drives both
  // directions, so the characters and the description part and meet in step.
  const float f = static_cast<float>(m_Slide.GetValue()) / static_cast<float>(kSlideOut);
  const Item& item = kItems[m_ShownItem];
  // 2. The characters and their labels move right as the panel goes out.
  const float right = f * static_cast<float>(kPanelTravel);
  // All shadows come before all sprites, so with three characters no shadow falls on a neighbour's
  // sprite.
  for (int c = 0; c < item.characterCount; ++c)
    _DrawPicture(m_Shadows[c], static_cast<float>(item.characters[c].shadowX) + right,
                 static_cast<float>(item.characters[c].shadowY));
  for (int c = 0; c < item.characterCount; ++c)
    _DrawPicture(m_Sprites[c], static_cast<float>(item.characters[c].spriteX) + right,
                 static_cast<float>(item.characters[c].spriteY));
  for (int l = 0; l < item.labelCount; ++l)
    _DrawCell(m_LabelCells, item.labels[l].cell, static_cast<float>(item.labels[l].x) + right,
              static_cast<float>(item.labels[l].y));
  // 3. The description moves left.
  _DrawCell(m_DescriptionCells, m_ShownItem, -f * static_cast<float>(kDescriptionTravel),
            static_cast<float>(kDescriptionY));
}

void CTrialSelectionScene::Draw() {
  // Linear filtering suits pictures scaled by the window's width; the end of Draw switches the
  // device to point filtering, so an early return added between them would leave it linear.
  SetDeviceTextureFilter(kLinearFilter, kLinearFilter);
  const float s = _Scale();
  // 1.
  for (int i : kBackgroundOrder) _DrawPicture(m_Backgrounds[i], 0.0f, 0.0f);
  // 2, 3.
  _DrawPanel(s);
  // 4. The top buttons, the thumbnails under their frames and the items' numbers.
  Math::Matrix4x4 scale;
  // The managers take the scale as a matrix, while _DrawPicture and _DrawCell work it out for
  // themselves.
  Math::MatrixScaling(scale, s, s, 1.0f);
  m_TopManager.DrawTransformed(scale, kOpaqueWhite);
  for (int i = 0; i < kItemCount; ++i)
    _DrawPicture(m_Thumbnails[i], static_cast<float>(ItemX(i) + kThumbOffset), static_cast<float>(ItemY(i) + kThumbOffset));
  m_ItemManager.DrawTransformed(scale, kOpaqueWhite);
  for (int i = 0; i < kItemCount; ++i) {
    // The same grid of three columns as ItemX and ItemY, from an origin of its own.
    const float x = static_cast<float>(kDigitX + kItemStepX * (i % 3));
    const float y = static_cast<float>(kDigitY + kItemStepY * (i / 3));
    _DrawCell(m_DigitCells, 0, x, y);
    // The number has two digits, the first fixed at cell 0: item 3 draws cells 0 and 3. The
    // remainder keeps the column within the strip's ten.
    _DrawCell(m_DigitCells, i % 10, x + static_cast<float>(kDigitStep), y);
  }
  // 5.
  if (_Widgets()->GetSetting(Setting::kAltMessageLayout) != 0) _DrawPicture(m_Panel, 0.0f, static_cast<float>(kPanelY));
  SetDeviceTextureFilter(kPointFilter, kPointFilter);
}

void CTrialSelectionScene::_ReleasePictures() {
  for (CTextureMulti& background : m_Backgrounds) background.Release();
  m_Panel.Release();
  m_FrameSheet.Release();
  for (CTextureMulti& thumbnail : m_Thumbnails) thumbnail.Release();
  m_Digits.Release();
  m_DigitCells.m_pTexture = nullptr;
  m_TopSheet.Release();
  _ReleaseCharacters();
  m_Labels.Release();
  m_LabelCells.m_pTexture = nullptr;
  m_Descriptions.Release();
  m_DescriptionCells.m_pTexture = nullptr;
}

void CTrialSelectionScene::BeforeChangeWindow() {
  // Taken apart from the user down to the used: the managers let go of the buttons, the buttons of
  // their sheets, and then the sheets are released. The managers stay hidden until Load makes them
  // active again.
  for (CButtonManager* manager : {&m_TopManager, &m_ItemManager}) {
    manager->Clear();
    manager->m_State = CButtonManager::kHidden;
  }
  for (CButton& button : m_TopButtons) button.Release();
  for (CButton& button : m_ItemButtons) button.Release();
  _ReleasePictures();
}

// A full reload is needed because button places depend on the client width, which may have
// changed.
void CTrialSelectionScene::AfterChangeWindow() { Load(); }
