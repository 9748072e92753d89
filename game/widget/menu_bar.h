// CMenuBar: the column of nine menu items at the right edge of the menu screens and the action map: 0 save,
// 1 load, 2 gallery, 3 play view, 4 sound room, 5 configuration, 6 title, 7 exit, 8 return. In jump mode (0)
// an item jumps to its screen; in call mode (1, inside the story) it calls the screen on top of the story and
// the return item is disabled. Title and exit ask through the owner's confirmation window first. Each item has
// a hover caption. Items are disabled while no story scene runs (save), while a replay story runs (save,
// gallery, play view, sound room) and while a replay talk is wanted (items 0-4).
//
// The owner sets m_pConfirmationWindow (and m_Mode = 1 for call mode) before Load (Initialize loads in jump
// mode), updates and draws the bar every frame, reads m_Jumped to learn that a scene change was started, and
// releases the bar when its screen ends. Game thread.
#pragma once

#include "game/widget/button_manager.h"
#include "game/widget/confirmation_window.h"
#include "game/widget/widget_host.h"
#include "gamebase/button/button.h"
#include "gamebase/motion/motion_effects.h"
#include "gamebase/task/task.h"
#include "graphics3d/texture/texture.h"

#include <cstdint>

class CMenuBar : public VaduZiriZOV4er::GameBase::CTaskBase, public CWidgetHostUser {
 public:
  enum Mode : std::int32_t { kJumpMode = 0, kCallMode = 1 };
  enum Item : int {
    kSave = 0, kLoad, kGallery, kPlayView, kSoundRoom, kConfig, kTitle, kExit, kReturn, kItemCount
  };
  static constexpr int kCaptionFrames = 15;
  // The layout in 1280-wide units.
  static constexpr int kItemX = 1163, kItemY0 = 56, kItemPitch = 70, kReturnItemY = 646;
  static constexpr int kCaptionX = 1024, kCaptionY0 = 8, kReturnCaptionY = 598;
  static constexpr int kBarX = 1154;

  explicit CMenuBar(CApp* app = nullptr);
  ~CMenuBar() override;
  CMenuBar(const CMenuBar&) = delete;
  CMenuBar& operator=(const CMenuBar&) = delete;

  // m_Mode = 0, then Load.
  void Initialize() override;
  void Load();
  void Update() override;
  // The items and captions, then the bar picture over them, at the screen's scale.
  void Draw() override;
  // The same through the caller's matrix, which carries the screen's scale (the matrix a screen hands its button
  // managers): the bar applies no scale of its own.
  void DrawTransformed(const VaduZiriZOV4er::Base::Math::Matrix4x4& m);
  // Shows item i as the current one.
  void SelectItem(int i);
  void Release();

  VaduZiriZOV4er::GameBase::CButton& GetItem(int i) { return m_Items[i]; }
  VaduZiriZOV4er::GameBase::CFadeMotionTexture& GetCaption(int i) { return m_Captions[i]; }
  CButtonManager& GetButtonManager() { return m_Manager; }

  CConfirmationWindow* m_pConfirmationWindow = nullptr;  // borrowed from the owner
  bool m_Jumped = false;
  std::int32_t m_SelectedItem = -1;
  std::int32_t m_Mode = kJumpMode;
  bool m_InputDisabled = false;

 private:
  int _WindowState() const;
  // Carries out the action of item i; true when it started a scene change.
  bool _Choose(int i);
  void _AnswerWindow();

  using CTextureMulti = VaduZiriZOV4er::Base::Graphics::Graphics3D::CTextureMulti;
  CTextureMulti m_Bar;          // "obj\e001_002.bmp"
  CTextureMulti m_ItemStrip;    // "obj\e001_001.bmp", 1 x 5 looks shared by every item
  CTextureMulti m_CaptionStrip; // "obj\e003_000.bmp", nine columns
  VaduZiriZOV4er::GameBase::CButton m_Items[kItemCount];
  VaduZiriZOV4er::GameBase::CFadeMotionTexture m_Captions[kItemCount];
  CButtonManager m_Manager;
};
