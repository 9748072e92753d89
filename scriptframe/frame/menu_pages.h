// CMenuPages: the paging every scripted list screen shares (the galleries and the music room): ten category
// buttons (slots 10-19 of the screen's CMenuScreen), ten sub-page buttons (20-29) and the page decorations of
// "#page_show_object" (category page, sub-page, then a decoration shown only on that page; slot = page x 10 +
// sub-page). Sub-page buttons past a page's count are disabled and invisible.
//
// Game thread only.
#pragma once

#include <array>
#include <memory>

#include "scriptframe/frame/menu_screen.h"

namespace VaduZiriZOV4er::GameFrameWithScript {

class CMenuPages {
 public:
  static constexpr int kPageCount = 10;
  static constexpr int kPageObjectCount = 100;
  static constexpr int kFirstCategoryButton = 10;
  static constexpr int kFirstSubPageButton = 20;

  explicit CMenuPages(CMenuScreen* menu) : m_pMenu(menu) {}

  // A "#page_show_object" record; a page out of range is one log line.
  void ReadPageObject(CMenuLayoutReader& reader, GameBase::CTexturePool* pool);
  // Category button page down, the others up; sub-page buttons below subPages up and shown, the others disabled
  // and invisible.
  void SetCategoryButtons(int page, int subPages);
  // subPage kept within the ten sub-pages: its button down and every other usable one up; the decoration of
  // (category, subPage) shown, every other hidden. Returns the kept sub-page.
  int SetSubPageButtons(int category, int subPage);
  // The lowest category (or sub-page) button that went down this frame; -1 for none.
  int PushedCategory();
  int PushedSubPage();

  CGameScript_DivideSpriteTask* Object(int slot) {
    return slot >= 0 && slot < kPageObjectCount ? m_Objects[static_cast<std::size_t>(slot)].get() : nullptr;
  }
  void Update();
  void Draw();
  void Clear();
  template <typename Fn>
  void ForEachTask(Fn fn) {
    for (auto& object : m_Objects) {
      if (object) fn(static_cast<GameBase::ITask&>(*object));
    }
  }

 private:
  int _Pushed(int first);

  CMenuScreen* m_pMenu;
  std::array<std::unique_ptr<CGameScript_DivideSpriteTask>, kPageObjectCount> m_Objects;
};

}  // namespace VaduZiriZOV4er::GameFrameWithScript
