// CMenuPages: the paging every scripted list screen shares (the galleries and the music room): ten category
// buttons (slots 10-19 of the screen's CMenuScreen), ten sub-page buttons (20-29) and the page decorations of
// "#page_show_object" (category page, sub-page, then a decoration shown only on that page; slot = page x 10 +
// sub-page). Sub-page buttons past a page's count are disabled and invisible.
//
// Game thread only.
#pragma once

#include <array>
#include <functional>
#include <memory>
#include <string>
#include <vector>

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

// The layout of a paged screen: the sections it shares with every other ("#object", "#page_show_object", the menu
// buttons 0-7, "#button_init", "#button_return" and the ten category and ten sub-page buttons
// "#button_category_pageNN" and "#button_sub_pageNN", NN from 01) and those the screen adds of its own. Read builds
// the shared ones into the screen's CMenuScreen and CMenuPages and hands each of the screen's own to the screen.
class CMenuPageLayout {
 public:
  static constexpr int kMenuButtonKind = 3;
  static constexpr int kReturnButtonKind = 4;
  static constexpr int kCategoryButtonKind = 3;
  static constexpr int kSubPageButtonKind = 0;

  // initButton: the slot "#button_init" builds into; returnButton: the slot of "#button_return".
  CMenuPageLayout(int initButton, int returnButton);

  // A section of the screen's own: type (0 or more) and index are handed back to the screen as it is read.
  void Add(std::string name, int type, int index);
  // A button section of the screen's own, built into slot like the shared ones.
  void AddButton(std::string name, int slot) { Add(std::move(name), kButton, slot); }
  // The kind of a button of the shared slots (below the screen's own): menu, return, category or sub-page.
  int ButtonKind(int id) const;

  // Reads the layout file (sections matched whole); buttonKind gives each button's kind, readOwn reads a section
  // of the screen's own. False, with one log line, when the file cannot be read.
  bool Read(const char* owner, const std::string& file, CMenuScreen& menu, CMenuPages& pages,
            GameBase::CTexturePool* pool, const std::function<int(int)>& buttonKind,
            const std::function<void(CMenuLayoutReader&, int type, int index)>& readOwn) const;

 private:
  enum Shared { kObject = -1, kPageObject = -2, kButton = -3 };

  int m_ReturnButton;
  std::vector<std::string> m_Names;
  std::vector<std::pair<int, int>> m_Targets;
};

// The category page (else the sub-page) whose button went down this frame shown by the screen.
template <typename Screen>
void TurnPushedPage(CMenuPages& pages, Screen& screen) {
  const int category = pages.PushedCategory();
  const int subPage = pages.PushedSubPage();
  if (category >= 0) {
    screen.SetCategoryPage(category);
  } else if (subPage >= 0) {
    screen.SetSubPage(subPage);
  }
}

}  // namespace VaduZiriZOV4er::GameFrameWithScript
