// CGameScript_MessageBoxTask: the yes/no box of the scripted screens. Its owner opens it on one of three kinds
// (quit, back to the title, save over a slot), shows it and polls its buttons (button 0 yes, button 1 no). The
// box slides in from 100 pixels above its place over 15 frames while a dark backdrop fades in over the whole
// screen, takes the pointer only once it stands, and slides 100 pixels down and out when hidden, which also
// gives its pictures back to the pool.
//
// The layouts come from "cfg\MessageBox.ini", one section a kind ("#msgbox_exit", "#msgbox_gototitle",
// "#msgbox_moresave"): the box picture, its position, grid and cell, then up to ten buttons of eight lines each
// (picture; position; grid; the normal, over, pushed, pushed-over and disabled cells); "##" ends a section.
// A missing file leaves every layout empty, so Open fails and the owner goes on without a box. Buttons past the
// tenth, a section cut short inside a record and a number that is not one are logged once each with the file
// and line; what was not read stays 0 or empty.
//
// Game thread only.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>

#include "base/math/counter.h"
#include "gamebase/button/button.h"
#include "gamebase/task/task.h"
#include "gamebase/texture/divide_texture.h"
#include "gamebase/texture/texture_pool.h"
#include "graphics3d/texture/texture.h"
#include "scriptframe/script/script_sprite_task.h"

namespace VaduZiriZOV4er::GameFrameWithScript {

class CGameScript_MessageBoxTask : public GameBase::ITask {
 public:
  static constexpr const char* kLayoutFile = "cfg\\MessageBox.ini";
  static constexpr int kKindCount = 3;
  static constexpr int kButtonCount = 10;
  static constexpr int kSlideFrames = 15;
  static constexpr int kSlideDistance = 100;
  static constexpr int kBackdropSize = 32;
  static constexpr std::uint32_t kBackdropColour = 0x64000000u;  // black at alpha 100
  static constexpr int kNowhere = -9999;
  enum Kind : int { kKindExit = 0, kKindGoToTitle = 1, kKindMoreSave = 2 };
  enum State : int { kClosed = 0, kOpening = 1, kOpen = 2, kClosing = 3 };

  struct Point {
    std::int32_t x = 0;
    std::int32_t y = 0;
  };
  struct ButtonLayout {
    std::string image;  // empty: no button
    Point pos;
    Point grid;
    Point cells[GameBase::CButton::kLookCount];
  };
  struct Layout {
    std::string image;
    Point pos;
    Point grid;
    Point cell;
    ButtonLayout buttons[kButtonCount];
  };

  // Reads the layouts (from file; the default is the game's), then makes the backdrop. The pool is borrowed.
  CGameScript_MessageBoxTask(GameBase::CTexturePool* pool, int screenWidth, int screenHeight,
                             const std::string& file = kLayoutFile);
  ~CGameScript_MessageBoxTask() override;
  CGameScript_MessageBoxTask(const CGameScript_MessageBoxTask&) = delete;
  CGameScript_MessageBoxTask& operator=(const CGameScript_MessageBoxTask&) = delete;

  // Takes the kind's pictures; false (with nothing held) when its box picture does not load. Not shown yet.
  bool Open(int kind);
  // Gives every picture back; closed and not loaded.
  void Release();
  // Starts the opening slide unless opening or open.
  void Show();
  // Starts the closing slide when opening or open.
  void Hide();
  bool IsOpen() const { return m_State == kOpening || m_State == kOpen; }
  bool IsFading() const { return m_State == kOpening || m_State == kClosing; }
  bool IsLoaded() const { return m_Loaded; }
  int GetState() const { return m_State; }
  int GetKind() const { return m_Kind; }
  // The box's vertical offset from its place and the backdrop's alpha this frame.
  int GetOffset() { return m_Offset.GetValue(); }
  int GetAlpha() { return m_Alpha.GetValue(); }
  // Only an open box's buttons get the pointer; otherwise they see it nowhere, unclicked.
  void SetPointer(bool click, int x, int y);
  bool IsButtonPointedFirst(int index);
  bool IsButtonPushDown(int index);
  bool HasButton(int index) const { return _Button(index) != nullptr; }
  // The layout read for a kind; null outside 0-2.
  const Layout* GetLayout(int kind) const { return kind >= 0 && kind < kKindCount ? &m_Layouts[kind] : nullptr; }

  void Initialize() override {}
  // Advances the slide (opening ends open, closing ends released), then the buttons.
  void Update() override;
  void Draw() override;
  // The buttons made again over their rebuilt pictures and the backdrop made and filled again.
  void OnResetDevice() override;
  void Suspend() override {}
  void Resume() override {}
  void Finalize() override {}

 private:
  struct Slot {
    std::unique_ptr<GameBase::CButton> button;
    CPooledTexture texture;
  };
  void _ReadLayouts(const std::string& file);
  void _MakeBackdrop();
  GameBase::CButton* _Button(int index) const;

  GameBase::CTexturePool* m_pPool;
  int m_ScreenWidth;
  int m_ScreenHeight;
  bool m_Loaded = false;
  int m_Kind = 0;
  Base::Graphics::Graphics3D::CTextureSingle m_Backdrop;
  GameBase::CDivideTexture m_Box;
  CPooledTexture m_BoxTexture;
  std::array<Slot, kButtonCount> m_Slots;
  Point m_BoxPos;
  int m_State = kClosed;
  Base::Math::CQuadraticCounter m_Offset;
  Base::Math::CLinearCounter m_Alpha;
  Layout m_Layouts[kKindCount];
};

}  // namespace VaduZiriZOV4er::GameFrameWithScript
