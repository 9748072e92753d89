/*
 * Builds the parts that paged list screens have in common from their layout, and keeps page
 * buttons and decorations in step with the page shown. Read looks each section head up in a name
 * list, and the target at the same index says what to build. On a page change SetCategoryButtons
 * has to run before SetSubPageButtons, because the second passes over the sub-page buttons the
 * first disabled. The buttons live in the CMenuScreen, the page decorations here.
 */
#include "scriptframe/frame/menu_pages.h"

#include <algorithm>
#include <string>

namespace VaduZiriZOV4er::GameFrameWithScript {

void CMenuPages::ReadPageObject(CMenuLayoutReader& reader, GameBase::CTexturePool* pool) {
  std::int32_t page = 0, subPage = 0;
  if (!reader.Pair(&page, &subPage)) {
    reader.CutShort("ページ");
    return;
  }
  if (page < 0 || page >= kPageCount || subPage < 0 || subPage >= kPageCount) {
    reader.Log("ページが範囲外です: " + std::to_string(page) + ", " + std::to_string(subPage));
    return;
  }
  // Page 3, sub-page 7 is slot 37. A later record for the same slot replaces the decoration, with
  // nothing if the new one fails to load.
  auto& slot = m_Objects[static_cast<std::size_t>(page * kPageCount + subPage)];
  slot = LoadMenuObject(reader, pool);
  // LoadMenuObject leaves alpha at 255, so the decoration is hidden here until SetSubPageButtons
  // picks its page.
  if (slot) slot->SetAlpha(0);
}

void CMenuPages::SetCategoryButtons(int page, int subPages) {
  for (int i = 0; i < kPageCount; ++i) {
    CGameScript_ButtonSpriteTask& category = m_pMenu->Button(kFirstCategoryButton + i);
    if (i == page) {
      category.PushDown();
    } else {
      category.PushUp();
    }
    CGameScript_ButtonSpriteTask& sub = m_pMenu->Button(kFirstSubPageButton + i);
    if (i < subPages) {
      sub.PushUp();
      sub.SetAlpha(255);
    } else {
      sub.Disable();
      sub.SetAlpha(0);
    }
  }
}

int CMenuPages::SetSubPageButtons(int category, int subPage) {
  // The limit is the ten buttons, not the number the category uses; keeping to that number is left
  // to the caller.
  subPage = std::clamp(subPage, 0, kPageCount - 1);
  for (int i = 0; i < kPageCount; ++i) {
    CGameScript_ButtonSpriteTask& sub = m_pMenu->Button(kFirstSubPageButton + i);
    if (sub.IsDisable()) continue;
    if (i == subPage) {
      sub.PushDown();
    } else {
      sub.PushUp();
    }
  }
  // Category 2 with sub-page 12 is kept at 9 and shows slot 29. A category out of range gives -1,
  // which hides every decoration.
  const int shown = category >= 0 && category < kPageCount ? category * kPageCount + subPage : -1;
  for (int slot = 0; slot < kPageObjectCount; ++slot) {
    if (auto& object = m_Objects[static_cast<std::size_t>(slot)]) object->SetAlpha(slot == shown ? 255 : 0);
  }
  return subPage;
}

int CMenuPages::_Pushed(int first) {
  for (int i = 0; i < kPageCount; ++i) {
    if (m_pMenu->Button(first + i).IsPushDown()) return i;
  }
  return -1;
}

int CMenuPages::PushedCategory() { return _Pushed(kFirstCategoryButton); }
int CMenuPages::PushedSubPage() { return _Pushed(kFirstSubPageButton); }

void CMenuPages::Update() {
  for (auto& object : m_Objects) {
    if (object) object->Update();
  }
}

void CMenuPages::Draw() {
  for (auto& object : m_Objects) {
    if (object) object->Draw();
  }
}

void CMenuPages::Clear() {
  for (auto& object : m_Objects) object.reset();
}

// ---- the layout -------------------------------------------------------------------------------------------------

CMenuPageLayout::CMenuPageLayout(int initButton, int returnButton) : m_ReturnButton(returnButton) {
  Add("#object", kObject, 0);
  Add("#page_show_object", kPageObject, 0);
  for (int id = 0; id < CMenuScreen::kMenuButtonCount; ++id) Add(CMenuScreen::kMenuSections[id], kButton, id);
  Add("#button_init", kButton, initButton);
  Add("#button_return", kButton, returnButton);
  for (int i = 0; i < CMenuPages::kPageCount; ++i) {
    // i = 0 gives "01" and slots 10 and 20; i = 9 gives "10" and slots 19 and 29.
    const std::string number = (i + 1 < 10 ? "0" : "") + std::to_string(i + 1);
    Add("#button_category_page" + number, kButton, CMenuPages::kFirstCategoryButton + i);
    Add("#button_sub_page" + number, kButton, CMenuPages::kFirstSubPageButton + i);
  }
}

void CMenuPageLayout::Add(std::string name, int type, int index) {
  m_Names.push_back(std::move(name));
  m_Targets.emplace_back(type, index);
}

int CMenuPageLayout::ButtonKind(int id) const {
  if (id < CMenuScreen::kMenuButtonCount) return kMenuButtonKind;
  // Tested before the ranges below, which would otherwise give the return slot a category or
  // sub-page kind.
  if (id == m_ReturnButton) return kReturnButtonKind;
  if (id < CMenuPages::kFirstSubPageButton) return kCategoryButtonKind;
  return kSubPageButtonKind;
}

bool CMenuPageLayout::Read(const char* owner, const std::string& file, CMenuScreen& menu, CMenuPages& pages,
                           GameBase::CTexturePool* pool, const std::function<int(int)>& buttonKind,
                           const std::function<void(CMenuLayoutReader&, int, int)>& readOwn) const {
  CMenuLayoutReader reader(owner, file, CMenuLayoutReader::Match::kWhole);
  if (!reader.Open()) return false;
  // The views point into m_Names, so readOwn must not add sections to this layout while the file
  // is read.
  const std::vector<std::string_view> names(m_Names.begin(), m_Names.end());
  for (int found = reader.NextSection(names); found >= 0; found = reader.NextSection(names)) {
    const auto [type, index] = m_Targets[static_cast<std::size_t>(found)];
    switch (type) {
      case kObject:
        // Decorations are appended, so reading into a menu that still holds some adds to them.
        if (auto object = LoadMenuObject(reader, pool)) menu.Objects().push_back(std::move(object));
        break;
      case kPageObject: pages.ReadPageObject(reader, pool); break;
      case kButton: LoadMenuButton(reader, menu.Button(index), buttonKind(index), menu.Captions(), index); break;
      default: readOwn(reader, type, index); break;
    }
    // Passes over lines the loader left unread, so that none is taken for a section head.
    reader.SkipRest();
  }
  return true;
}

}  // namespace VaduZiriZOV4er::GameFrameWithScript
