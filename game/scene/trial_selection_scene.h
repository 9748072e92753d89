// CTrialSelectionScene: the trial selection (SCENE_TRIAL_SELECTION). Five trial items as framed thumbnails
// numbered 00 to 04; hovering an item slides a character panel (the item's standing pictures with their shadows
// and name labels) in from the right and its description in from the left, after sliding the panel of the item
// shown before out; choosing an item writes its index into global 202 and starts a new game through
// SCENE_JUMP_TO_GAME_MAIN with a 60-frame fade. Two top buttons call the configuration screen (the selection
// stays below it as it was) and go back to the title; the cancel key goes back too.
//
// The panel's slide counter runs from 10000 (moved out) to 0 (in place) over 15 eased steps and back. A hover
// while the panel slides restarts the slide-out from where the panel is, and the item hovered last is the one
// that comes in; hovering the shown or the pending item again changes nothing.
//
// Positions are those of a 1280-wide layout times s = window width / 1280 (truncated where a button is placed);
// pictures are drawn scaled by s. In the 4:3 window types the panel picture fills the rows below layout row
// 720. A picture that cannot be loaded draws nothing and is logged once per load; the items still hover and
// start the game. Game thread only.
#pragma once

#include "base/math/counter.h"
#include "game/app/change_window.h"
#include "game/scene/game_task.h"
#include "game/scene/menu_host.h"
#include "game/scene/scene_hosts.h"
#include "game/widget/button_manager.h"
#include "game/widget/widget_host.h"
#include "gamebase/button/button.h"
#include "gamebase/texture/divide_texture.h"
#include "graphics3d/texture/texture.h"

#include <cstdint>

class CTrialSelectionScene : public IGameTask, public IChangeWindow {
 public:
  static constexpr int kItemCount = 5;
  static constexpr int kTopCount = 2;
  // The most characters an item shows.
  static constexpr int kCharacterSlots = 3;
  // Top buttons.
  enum Top : int { kConfigButton = 0, kTitleButton = 1 };
  // The slide counter's ends: the panel in place and moved out.
  static constexpr int kSlideIn = 0, kSlideOut = 10000;
  static constexpr int kSlideSteps = 15;
  // Layout of the items: frame button i at (kItemX + kItemStepX (i mod 3), kItemY + kItemStepY (i / 3)).
  static constexpr int kItemX = 48, kItemY = 168, kItemStepX = 254, kItemStepY = 166;
  static constexpr int kThumbOffset = 2;
  static constexpr int kDigitX = 69, kDigitY = 171, kDigitStep = 10;
  static constexpr int kTopX = 568, kTopStepX = 114, kTopY = 39;
  static constexpr int kDescriptionY = 656;
  static constexpr int kPanelY = 720;
  // How far the panel (right) and the description (left) move at the counter's end, in layout pixels.
  static constexpr int kPanelTravel = 800, kDescriptionTravel = 400;
  // Phases of a switch.
  enum Phase : int { kIdle = -1, kSlidingOut = 0, kSlidingIn = 1 };

  // The characters an item shows: sprite and shadow files with their places, and the label cells with theirs.
  struct Character {
    const char* sprite;
    const char* shadow;
    int spriteX, spriteY, shadowX, shadowY;
  };
  struct Label {
    int cell, x, y;
  };
  struct Item {
    const char* thumbnail;
    int characterCount;
    Character characters[kCharacterSlots];
    int labelCount;
    Label labels[kCharacterSlots];
  };
  static const Item kItems[kItemCount];

  explicit CTrialSelectionScene(CApp* app = nullptr);
  ~CTrialSelectionScene() override;
  CTrialSelectionScene(const CTrialSelectionScene&) = delete;
  CTrialSelectionScene& operator=(const CTrialSelectionScene&) = delete;

  // Hosts of a test or benchmark (null: the application's); before Initialize. With hosts of its own the scene
  // does not register for window changes (the test calls the two halves itself).
  void SetHosts(IWidgetHost* widgets, IMenuHost* menu);

  void Initialize() override;
  void Load();
  void Update() override;
  void Draw() override;
  void Finalize() override {}
  void BeforeChangeWindow() override;
  void AfterChangeWindow() override;

  // The hover rules of one item (also what a frame with the pointer over the item does).
  void HoverItem(int item);
  // One step of a running switch.
  void UpdateSlide();
  // Loads the item's characters (only while switching) and shows it.
  void ShowItem(int item);

  // For checks.
  int GetShownItem() const { return m_ShownItem; }
  int GetPendingItem() const { return m_PendingItem; }
  bool IsSwitching() const { return m_Switching; }
  int GetPhase() const { return m_Phase; }
  int GetSlide() { return m_Slide.GetValue(); }
  // The characters loaded for the shown item (sprites that hold a picture).
  int GetLoadedCharacterCount();
  VaduZiriZOV4er::GameBase::CButton& GetItemButton(int i) { return m_ItemButtons[i]; }
  VaduZiriZOV4er::GameBase::CButton& GetTopButton(int i) { return m_TopButtons[i]; }
  CButtonManager& GetItemManager() { return m_ItemManager; }
  CButtonManager& GetTopManager() { return m_TopManager; }

 private:
  using CTextureMulti = VaduZiriZOV4er::Base::Graphics::Graphics3D::CTextureMulti;
  using CButton = VaduZiriZOV4er::GameBase::CButton;
  using CDivideTexture = VaduZiriZOV4er::GameBase::CDivideTexture;

  IWidgetHost* _Widgets() { return m_Widgets.Get(GetMediator()); }
  IMenuHost* _Menu() { return m_Menu.Get(GetMediator()); }
  float _Scale();
  void _SetUpButton(CButton& button, int x, int y, float s);
  void _ReleaseCharacters();
  void _ReleasePictures();
  void _DrawPicture(CTextureMulti& picture, float x, float y);
  void _DrawCell(const CDivideTexture& cells, int col, float x, float y);
  void _DrawPanel(float s);

  CWidgetSceneHost m_Widgets;
  CMenuSceneHost m_Menu;
  CWindowChangeRegistration m_WindowChange;

  CTextureMulti m_Backgrounds[3];  // "obj\f000_000.bmp", "obj\e100_002.bmp", "obj\f100_001.bmp"
  CTextureMulti m_Panel;           // "obj\o000_000.bmp", only with the 4:3 flag
  CTextureMulti m_FrameSheet;      // "obj\f102_000.bmp", 1 x 5
  CButton m_ItemButtons[kItemCount];
  CButtonManager m_ItemManager;
  CTextureMulti m_Thumbnails[kItemCount];
  CTextureMulti m_Digits;  // "obj\e002_001.bmp", 10 x 1
  CDivideTexture m_DigitCells;
  CTextureMulti m_TopSheet;  // "obj\f104_000.bmp", 2 x 5
  CButton m_TopButtons[kTopCount];
  CButtonManager m_TopManager;
  CTextureMulti m_Sprites[kCharacterSlots];
  CTextureMulti m_Shadows[kCharacterSlots];
  CTextureMulti m_Labels;  // "obj\f101_001.bmp", 6 x 1
  CDivideTexture m_LabelCells;
  int m_ShownItem = -1;
  bool m_Switching = false;
  int m_Phase = kIdle;
  int m_PendingItem = -1;
  VaduZiriZOV4er::Base::Math::CQuadraticCounter m_Slide;
  CTextureMulti m_Descriptions;  // "obj\f103_000.bmp", 5 x 1
  CDivideTexture m_DescriptionCells;
};
