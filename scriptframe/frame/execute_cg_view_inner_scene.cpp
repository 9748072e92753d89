/*
 * Steps through the gallery pictures marked as seen and draws the current one under a plate of
 * buttons. The position is a page, an entry and a picture index; the search methods move these but
 * load nothing, so LoadPicture has to follow a move. Initialize takes the starting page and entry
 * from g_CgViewReturn, and _Return writes the position back. A single plate step, advanced in
 * Update, decides whether the buttons get the pointer and sets the offset and alpha Draw uses for
 * the plate, buttons and digits.
 */
#include "scriptframe/frame/execute_cg_view_inner_scene.h"

#include <algorithm>

#include "base/util/utility.h"
#include "graphics3d/device/draw_frame.h"
#include "talk/record/setting_index.h"

namespace VaduZiriZOV4er::GameFrameWithScript {

namespace {

namespace Setting = GameLibrary::Setting;
constexpr std::uint32_t kOpaqueBlack = 0xFF000000u;
constexpr int kAutoButtonKind = 5;
constexpr int kButtonKind = 4;
// Added to y at the last step, so the plate sinks by 20 pixels while it fades.
constexpr int kPlateRise = 20;
constexpr int kHiding = 1;
constexpr int kShowing = 2;

// The order matters: NextSection returns an index into this list, and the first five indexes serve
// directly as ButtonId values. The list is static because _ReadLayout makes string views of its
// elements.
const std::vector<std::string>& SectionNames() {
  static const std::vector<std::string> names = {"#button_auto", "#button_nextsub", "#button_nextcg", "#button_win",
                                                 "#button_exit", "#plate", "#number"};
  return names;
}
constexpr int kPlateSection = 5;
constexpr int kNumberSection = 6;

}  // namespace

// The captions take the frame's texture pool here, so frame must not be null.
CExecuteCgViewInnerScene::CExecuteCgViewInnerScene(CGameFrameWithScript* frame, std::string layoutFile)
    : IExecuteScene(frame), m_LayoutFile(std::move(layoutFile)), m_Captions(&frame->GetTexturePool(), kButtonCount) {}

CExecuteCgViewInnerScene::~CExecuteCgViewInnerScene() = default;

void CExecuteCgViewInnerScene::Initialize() {
  CGameFrameWithScript* frame = GetMediator();
  frame->AddConfigNotify(this);
  GameBase::CTexturePool* pool = &frame->GetTexturePool();
  m_pNumber = std::make_unique<CConfigNumber>(pool);
  for (auto& button : m_Buttons) button = std::make_unique<CGameScript_ButtonSpriteTask>(pool);
  for (auto& image : m_Images) image = std::make_unique<CGameScript_SpriteTask>(pool);
  // Set before the layout is read, so that a viewer without a layout still answers the cancel key
  // in Update and is still unregistered in Finalize.
  m_Initialized = true;
  if (!_ReadLayout()) return;  // an empty viewer the cancel key leaves
  if (m_pPlate) {
    // The arguments are start, end and step count. Step 0 is the plate fully in place and step 10
    // is 20 pixels lower with alpha 0.
    m_PlateX.Set(0, 0, kPlateSteps);
    m_PlateY.Set(0, kPlateRise, kPlateSteps);
    m_PlateAlpha.Set(255, 0, kPlateSteps);
  }
  const int page = _FindPage(g_CgViewReturn.page);
  if (page < 0) return;  // nothing seen: nothing shown
  m_Page = page;
  // SetEntry may move on to a later entry or page, so the picture is searched for after it. The
  // viewer opens at the entry's first seen picture; the saved picture index is not used here.
  SetEntry(g_CgViewReturn.entry);
  SetPicture(0);
  LoadPicture();
}

bool CExecuteCgViewInnerScene::_ReadLayout() {
  CMenuLayoutReader reader("CExecuteCgViewInnerScene", m_LayoutFile, CMenuLayoutReader::Match::kWhole);
  if (!reader.Open()) return false;
  const std::vector<std::string_view> names(SectionNames().begin(), SectionNames().end());
  GameBase::CTexturePool* pool = &GetMediator()->GetTexturePool();
  for (int found = reader.NextSection(names); found >= 0; found = reader.NextSection(names)) {
    if (found == kPlateSection) {
      // A second plate section replaces the first. The result can be null, which Initialize and
      // Draw test for.
      m_pPlate = LoadMenuObject(reader, pool);
    } else if (found == kNumberSection) {
      _ReadNumber(reader);
    } else {
      LoadMenuButton(reader, Button(found), found == kAutoButton ? kAutoButtonKind : kButtonKind, m_Captions, found);
    }
    reader.SkipRest();
  }
  return true;
}

void CExecuteCgViewInnerScene::_ReadNumber(CMenuLayoutReader& reader) {
  m_DigitPositionCount = 0;
  const bool whole = ReadNumberImages(reader, *m_pNumber, kGlyphCount);
  // Positions follow the glyph lines, so they are read only when those were complete. The count
  // rises with each full pair, and Draw stops at it: three pairs show the two count digits and the
  // separator, and a cut-short glyph list shows no digits.
  for (int p = 0; whole && p < kDigitPositions; ++p) {
    std::int32_t x = 0, y = 0;
    if (!reader.Pair(&x, &y)) break;
    m_DigitPos[static_cast<std::size_t>(p)] = POINT{x, y};
    m_DigitPositionCount = p + 1;
  }
  m_pNumber->Load();
}

// ---- the search -------------------------------------------------------------------------------------------------

const GameLibrary::CgViewEntry* CExecuteCgViewInnerScene::_Entry(int page, int index) const {
  return GetMediator()->GetConfig().GetCgViewEntry(page, index);
}

bool CExecuteCgViewInnerScene::_Seen(const GameLibrary::CgViewImage& image) const {
  return GetMediator()->GetConfig().GetCgSeen(image.id) != 0;
}

// A negative start counts as 0, and a start past the end finds nothing. With pictures 1 and 3 of
// four seen, from 2 gives 3 and from 4 gives -1.
int CExecuteCgViewInnerScene::_SeenPictureFrom(const GameLibrary::CgViewEntry* entry, int from) const {
  if (entry == nullptr) return -1;
  for (int i = std::max(from, 0); i < static_cast<int>(entry->images.size()); ++i) {
    if (_Seen(entry->images[static_cast<std::size_t>(i)])) return i;
  }
  return -1;
}

bool CExecuteCgViewInnerScene::EntryHasSeenPicture(int index) const {
  return _SeenPictureFrom(_Entry(m_Page, index), 0) >= 0;
}

bool CExecuteCgViewInnerScene::PageHasSeenPicture(int page) const {
  const GameLibrary::CConfigData& config = GetMediator()->GetConfig();
  for (int i = 0; i < config.GetCgViewCount(page); ++i) {
    if (_SeenPictureFrom(config.GetCgViewEntry(page, i), 0) >= 0) return true;
  }
  return false;
}

// With four pages and a seen picture only on page 1, a start at 3 tries 3, then 0, then finds 1. A
// start of 4 is clamped to 3.
int CExecuteCgViewInnerScene::_FindPage(int page) const {
  const int count = GetMediator()->GetConfig().GetCgViewPageCount();
  page = std::clamp(page, 0, count - 1);
  for (int n = page; n < count; ++n) {
    if (PageHasSeenPicture(n)) return n;
  }
  for (int n = 0; n < page; ++n) {  // once round from the first page
    if (PageHasSeenPicture(n)) return n;
  }
  return -1;
}

// Moves the page alone. The entry and picture indexes still belong to the old page until SetEntry
// and SetPicture are called.
void CExecuteCgViewInnerScene::SetPage(int page) {
  const int found = _FindPage(page);
  if (found >= 0) m_Page = found;
}

bool CExecuteCgViewInnerScene::_FindEntry(int index) {
  const int count = GetMediator()->GetConfig().GetCgViewCount(m_Page);
  for (int i = std::max(index, 0); i < count; ++i) {
    if (EntryHasSeenPicture(i)) {
      m_Entry = i;
      return true;
    }
  }
  // On the last page, page + 1 is clamped back to that page. If it has a seen picture, the search
  // therefore begins again at its own first entry instead of going to page 0.
  const int page = _FindPage(m_Page + 1);
  if (page < 0) return false;
  m_Page = page;
  for (int i = 0; i < GetMediator()->GetConfig().GetCgViewCount(m_Page); ++i) {
    if (EntryHasSeenPicture(i)) {
      m_Entry = i;
      return true;
    }
  }
  return false;  // not reached: the page found has a seen picture
}

// m_Picture still counts within the old entry afterwards, so callers go on with SetPicture.
void CExecuteCgViewInnerScene::SetEntry(int index) { _FindEntry(index); }

// Looks in the current entry first and moves on to the next entry when nothing from index on is
// seen. With pictures 0 and 2 of three seen, index 1 gives 2, while index 3 leaves the entry.
void CExecuteCgViewInnerScene::SetPicture(int index) {
  int found = _SeenPictureFrom(_Entry(m_Page, m_Entry), index);
  if (found < 0) {
    const int page = m_Page, entry = m_Entry;
    if (!_FindEntry(m_Entry + 1)) return;
    found = _SeenPictureFrom(_Entry(m_Page, m_Entry), 0);
    if (found < 0) {  // cannot happen: the entry found has a seen picture
      m_Page = page;
      m_Entry = entry;
      return;
    }
  }
  m_Picture = found;
  // Counts unseen pictures too, as the picture's own number does. With the middle one of three
  // unseen, the read-out goes from 1 of 3 to 3 of 3.
  m_PictureCount = static_cast<int>(_Entry(m_Page, m_Entry)->images.size());
  m_HasPicture = true;
}

// Wraps to the entry's first seen picture instead of leaving the entry, which is how the button
// differs from the slideshow's SetPicture.
void CExecuteCgViewInnerScene::NextPictureInEntry(int index) {
  const int found = _SeenPictureFrom(_Entry(m_Page, m_Entry), index);
  if (found < 0) {
    SetPicture(0);
    return;
  }
  m_Picture = found;
}

void CExecuteCgViewInnerScene::LoadPicture() {
  const GameLibrary::CgViewEntry* entry = _Entry(m_Page, m_Entry);
  if (!m_HasPicture || entry == nullptr || m_Picture < 0 || m_Picture >= static_cast<int>(entry->images.size())) return;
  const GameLibrary::CgViewImage& image = entry->images[static_cast<std::size_t>(m_Picture)];
  const std::string* files[] = {&image.file, &image.altFile};
  for (std::size_t i = 0; i < m_Images.size(); ++i) {
    // Both are released even when the new picture has no second file; otherwise the old second
    // file would stay on top of it.
    m_Images[i]->Release();
    // Without the colour key (pool flag off): a picture's key-coloured pixels are its own. One that does not load
    // draws nothing.
    if (!files[i]->empty()) m_Images[i]->Load(*files[i], false);
  }
}

// ---- the frame --------------------------------------------------------------------------------------------------

void CExecuteCgViewInnerScene::_Return() {
  g_CgViewReturn = CgViewReturn{m_Page, m_Entry, m_Picture, true};
  GetMediator()->ReturnScene(CMenuScreen::kJumpTransition, CMenuScreen::kJumpFrames);
}

void CExecuteCgViewInnerScene::Update() {
  CGameFrameWithScript* frame = GetMediator();
  if (!m_Initialized || frame->IsTransition()) return;  // 1
  m_Captions.Update();  // 2
  Base::Input::CVirtualKey* keys = frame->GetVirtualKey();
  const bool click = keys != nullptr && keys->IsPushDown(0);
  // Without a valid mouse the point stays at (-1, -1), which cannot reach the bottom row tested
  // below.
  POINT pos{-1, -1};
  if (Base::Input::IMouse* mouse = frame->GetMouse(); mouse != nullptr && mouse->IsValid()) mouse->GetPos(&pos);
  // On a screen 600 high this is y 599 or more. The plate then comes back one step a frame, at
  // most ten frames.
  if (pos.y >= frame->GetConfig().GetScreenHeight() - 1) m_PlateMotion = kShowing;  // 3
  if (m_PlateMotion == kHiding && m_PlateStep < kPlateSteps) ++m_PlateStep;
  if (m_PlateMotion == kShowing && m_PlateStep > 0) --m_PlateStep;
  if (keys != nullptr && keys->IsPushDown(1)) {  // 4
    frame->PlaySystemSound(CMenuScreen::kCancelSound);
    _Return();
    return;
  }
  bool held = false;  // 5
  bool over = false;
  for (int id = 0; id < kButtonCount; ++id) {
    CGameScript_ButtonSpriteTask& button = Button(id);
    if (!button.HasButton()) continue;
    // The first button under the pointer, in id order, takes it; the ones after it get (-1, -1),
    // so overlapping buttons do not react together. While the plate is away or moving, no button
    // gets the pointer.
    if (!held && m_PlateStep == 0) {
      button.UpdateInput(click, pos.x, pos.y);
    } else {
      button.UpdateInput(false, -1, -1);
    }
    if (Base::IsPointInRect(button.GetIntersectRect(), pos)) {
      held = true;
      // Kept apart from held so that a button under the pointer on a moving plate does not keep
      // its caption up.
      if (m_PlateStep == 0) over = true;
    }
    button.Update();
    if (button.IsIntersectMouseFirst()) {
      frame->PlaySystemSound(CMenuScreen::kPointerSound);
      m_Captions.Show(id);
    }
    if (button.IsPushDown()) {
      frame->PlaySystemSound(CMenuScreen::kDecideSound);
      switch (id) {
        case kAutoButton:
          m_Slideshow = true;
          m_SlideshowFrames = 0;
          break;
        case kNextPictureButton:
          NextPictureInEntry(m_Picture + 1);
          LoadPicture();
          break;
        case kNextEntryButton:
          SetEntry(m_Entry + 1);
          SetPicture(0);
          LoadPicture();
          break;
        // Only the direction is set here. The step was already advanced above, so the plate starts
        // to move in the next frame.
        case kHideButton: m_PlateMotion = kHiding; break;
        case kExitButton: _Return(); return;
        default: break;
      }
    }
    // Letting the auto button up ends the slideshow and clears its count, so the next one starts
    // with a full interval.
    if (id == kAutoButton && button.IsPushUp()) {
      frame->PlaySystemSound(CMenuScreen::kCancelSound);
      m_SlideshowFrames = 0;
      m_Slideshow = false;
    }
  }
  if (!over) m_Captions.HideAll();  // 6
  // Counts 1 to 300 pass and the 301st changes the picture. The next-picture buttons do not reset
  // the count, so a picture chosen by hand may be up for a shorter time. Unlike the next-picture
  // button, this goes on into the following entries.
  if (m_Slideshow && ++m_SlideshowFrames > kSlideshowFrames) {  // 7
    m_SlideshowFrames = 0;
    SetPicture(m_Picture + 1);
    LoadPicture();
  }
}

void CExecuteCgViewInnerScene::Draw() {
  CGameFrameWithScript* frame = GetMediator();
  if (auto* drawFrame = frame->GetDrawFrame()) drawFrame->Clear(kOpaqueBlack);
  if (!m_Initialized) return;
  for (Base::Math::CCounterBase* counter :
       std::initializer_list<Base::Math::CCounterBase*>{&m_PlateX, &m_PlateY, &m_PlateAlpha}) {
    // The three counters get the same step, which keeps the slide and the fade together.
    counter->SetStep(m_PlateStep);
  }
  const int dx = m_PlateX.GetValue(), dy = m_PlateY.GetValue();
  const int alpha = m_pPlate ? m_PlateAlpha.GetValue() : 255;
  if (m_HasPicture) {
    for (auto& image : m_Images) image->Draw();
  }
  Base::Math::Matrix4x4 moved;
  // The plate and buttons share this matrix, and the digits add the same dx and dy themselves. The
  // pictures and captions are drawn without it and stay in place.
  Base::Math::MatrixTranslation(moved, static_cast<float>(dx), static_cast<float>(dy), 0.0f);
  if (m_pPlate) m_pPlate->DrawTransformed(moved, alpha);
  for (auto& button : m_Buttons) button->DrawTransformed(moved, alpha);
  if (frame->GetConfig().GetSetting(Setting::kHelpCaptions) != 0) m_Captions.Draw();
  if (!m_HasPicture) return;
  const int number = m_Picture + 1;
  // Ones come before tens, matching the order of the positions in the layout. Picture 7 of 12
  // gives 2, 1, separator, 7, 0. Leading zeros are drawn and hundreds are dropped, so 112 appears
  // as 12.
  const int glyphs[kDigitPositions] = {m_PictureCount % 10, m_PictureCount / 10 % 10, kSeparatorGlyph, number % 10,
                                       number / 10 % 10};
  for (int p = 0; p < m_DigitPositionCount; ++p) {
    const POINT at = m_DigitPos[static_cast<std::size_t>(p)];
    m_pNumber->DrawImage(glyphs[p], alpha, at.x + dx, at.y + dy);
  }
}

template <typename Fn>
void CExecuteCgViewInnerScene::_ForEachTask(Fn fn) {
  // The tasks exist only between Initialize and Finalize, so each pointer is tested before use.
  if (m_pPlate) fn(static_cast<GameBase::ITask&>(*m_pPlate));
  for (auto& button : m_Buttons) {
    if (button) fn(static_cast<GameBase::ITask&>(*button));
  }
  for (auto& image : m_Images) {
    if (image) fn(static_cast<GameBase::ITask&>(*image));
  }
}

void CExecuteCgViewInnerScene::OnResetDevice() {
  _ForEachTask([](GameBase::ITask& task) { task.OnResetDevice(); });
  m_Captions.OnResetDevice();
}

void CExecuteCgViewInnerScene::Suspend() {
  _ForEachTask([](GameBase::ITask& task) { task.Suspend(); });
  m_Captions.Suspend();
}

void CExecuteCgViewInnerScene::Resume() {
  _ForEachTask([](GameBase::ITask& task) { task.Resume(); });
  m_Captions.Resume();
}

void CExecuteCgViewInnerScene::Finalize() {
  // The flag ensures that only a registration made by Initialize is withdrawn, and only once. Once
  // it is false, Update and Draw return before they touch the widgets released below.
  if (m_Initialized) GetMediator()->RemoveConfigNotify(this);
  m_Initialized = false;
  m_pPlate.reset();
  m_pNumber.reset();
  for (auto& button : m_Buttons) button.reset();
  for (auto& image : m_Images) image.reset();
  m_Captions.Release();
}

}  // namespace VaduZiriZOV4er::GameFrameWithScript
