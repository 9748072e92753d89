/*
 * Drives a paged picture grid as a menu screen: the base class owns layout, paging, input and
 * drawing, while a subclass supplies the entries through _Items and may answer a clicked cell in
 * _FramePushed. Initialize reads the layout and shows category page 0; SetCategoryPage ends in
 * SetSubPage, which fills the cells. A click in the picture gallery stores its position in
 * g_CgViewReturn and calls the viewer, and on the way back _Resumed turns to the position found
 * there.
 */
#include "scriptframe/frame/execute_gallery_scene.h"

#include <algorithm>

#include "graphics3d/device/draw_frame.h"
#include "talk/record/setting_index.h"

namespace VaduZiriZOV4er::GameFrameWithScript {

CgViewReturn g_CgViewReturn;

namespace {

namespace Setting = GameLibrary::Setting;
constexpr std::uint32_t kExecuteGallerySceneOpaqueBlack = 0xFF000000u;
constexpr int kViewerTransition = 1;
constexpr int kViewerFrames = 20;

// The layout's sections of the galleries' own: the grid's two.
enum ExecuteGallerySceneSection { kExecuteGallerySceneSize, kExecuteGallerySceneFrame };

const CMenuPageLayout& ExecuteGallerySceneLayout() {
  static const CMenuPageLayout layout = [] {
    CMenuPageLayout sections(0, CExecuteGalleryScene::kReturnButton);
    sections.Add("#page_frame_num", kExecuteGallerySceneSize, 0);
    sections.Add("#frame", kExecuteGallerySceneFrame, 0);
    return sections;
  }();
  return layout;
}

}  // namespace

CExecuteGalleryScene::CExecuteGalleryScene(CGameFrameWithScript* frame, const char* owner, std::string layoutFile,
                                           std::string boxFile, int ownButton)
    : IExecuteScene(frame), m_Owner(owner), m_LayoutFile(std::move(layoutFile)), m_BoxFile(std::move(boxFile)),
      m_OwnButton(ownButton), m_Menu(frame, kButtonCount, kCaptionCount), m_Grid(&frame->GetTexturePool()), m_Pages(&m_Menu) {}

CExecuteGalleryScene::~CExecuteGalleryScene() = default;

void CExecuteGalleryScene::Initialize() {
  GetMediator()->AddConfigNotify(this);
  m_Menu.Create(m_BoxFile);
  m_Initialized = true;
  _ReadLayout();
  m_Menu.Button(m_OwnButton).PushDown();
  // Comes last because the page count and the cells depend on the layout just read. It also calls
  // the pure virtual _Items, which the base constructor could not do.
  SetCategoryPage(0);
}

void CExecuteGalleryScene::_ReadLayout() {
  const CMenuPageLayout& layout = ExecuteGallerySceneLayout();
  layout.Read(m_Owner, m_LayoutFile, m_Menu, m_Pages, &GetMediator()->GetTexturePool(),
              [&](int id) { return layout.ButtonKind(id); },
              [&](CMenuLayoutReader& reader, int type, int) {
                if (type == kExecuteGallerySceneSize) {
                  m_Grid.ReadSize(reader);
                } else {
                  m_Grid.ReadFrameSection(reader);
                }
              });
}

// Counts the items first, as the grid's page count goes into the button states. m_CategoryPage
// must be set before SetSubPage, which reads it to choose the list.
void CExecuteGalleryScene::SetCategoryPage(int page) {
  const int count = static_cast<int>(_Items(page).size());
  m_Pages.SetCategoryButtons(page, m_Grid.PageCount(count));
  m_CategoryPage = page;
  SetSubPage(0);
}

// Fills the grid from item subPage x cells per page onwards, using the sub-page SetSubPageButtons
// returns, not the one asked for. With 12 cells, all shown, and 30 items, sub-page 2 starts at
// item 24 and fills cells 0-5; the others stay as Clear left them.
void CExecuteGalleryScene::SetSubPage(int subPage) {
  subPage = m_Pages.SetSubPageButtons(m_CategoryPage, subPage);
  m_SubPage = subPage;
  m_Grid.Clear();
  const std::vector<GalleryItem> items = _Items(m_CategoryPage);
  const int first = subPage * m_Grid.GetCellsPerPage();
  const int cells = m_Grid.GetShownCells();
  for (int k = 0; k < cells && first + k < static_cast<int>(items.size()); ++k) {
    const GalleryItem& item = items[static_cast<std::size_t>(first + k)];
    m_Grid.SetCell(k, item.seen, item.picture, item.caption);
  }
}

// Runs at the click as well as on the way back, so the count starts again from 0 when the viewer
// returns.
void CExecuteGalleryScene::_StartReturning() {
  m_Returning = true;
  m_ReturnFrames = 0;
}

void CExecuteGalleryScene::Update() {
  if (!m_Initialized) return;
  CGameFrameWithScript* frame = GetMediator();
  const CMenuScreen::Input input = m_Menu.ReadInput();
  if (m_Returning) {  // 1
    if (Base::Input::IMouse* mouse = frame->GetMouse()) mouse->LockFrames(1);
    // The count is raised before the test, so the 16th update ends the wait. m_Returning is
    // cleared ahead of the offered test below, so the grid can take the pointer in that same
    // update.
    if (++m_ReturnFrames >= kReturnFrames) {
      m_Returning = false;
      m_ReturnFrames = 0;
      m_Grid.PushUpAll();
    }
  }
  m_Menu.UpdateBox(input);  // 2-3
  m_Menu.UpdateObjectsAndCaptions();  // 4
  m_Pages.Update();
  m_Menu.CancelKey(input);  // 5
  // 6-8: a returning gallery takes no pointer (its mouse is locked as well).
  const bool offered = !m_Menu.IsBusy() && !m_Menu.IsBoxBusy() && !m_Returning;
  int pushed = -1;
  bool entered = false;
  m_Grid.Update(offered, input.click, input.pos, &pushed, &entered);
  if (entered) frame->PlaySystemSound(CMenuScreen::kPointerSound);
  if (pushed >= 0) _FramePushed(pushed);
  bool hovering = false;  // 9
  m_Menu.UpdateButtons(input, &hovering);
  if (!hovering) m_Menu.Captions().HideAll();
  m_Menu.AnswerBox();  // 10
  TurnPushedPage(m_Pages, *this);  // 11
  for (int id = 0; id < CMenuScreen::kMenuButtonCount; ++id) m_Menu.MenuAction(id);
  if (m_Menu.Button(kReturnButton).IsPushDown()) {
    frame->ReturnScene(CMenuScreen::kJumpTransition, CMenuScreen::kJumpFrames);
  }
}

void CExecuteGalleryScene::Draw() {
  CGameFrameWithScript* frame = GetMediator();
  if (auto* drawFrame = frame->GetDrawFrame()) drawFrame->Clear(kExecuteGallerySceneOpaqueBlack);
  if (!m_Initialized) return;
  m_Menu.DrawObjects();
  m_Pages.Draw();
  m_Menu.DrawButtons();
  // Pictures go between the two frame layers, so the clickable upper frames are drawn after them.
  m_Grid.DrawLower();
  m_Grid.DrawPictures();
  m_Grid.DrawUpper();
  if (frame->GetConfig().GetSetting(Setting::kHelpCaptions) != 0) {
    m_Menu.Captions().Draw();
    m_Grid.Captions().Draw();
  }
  if (CGameScript_MessageBoxTask* box = m_Menu.GetMessageBox()) box->Draw();
  m_Menu.DrawExitFade();
}

template <typename Fn>
void CExecuteGalleryScene::_ForEachTask(Fn fn) {
  m_Menu.ForBoxObjectsAndButtons(fn);
  m_Pages.ForEachTask(fn);
  m_Grid.ForEachTask(fn);
}

void CExecuteGalleryScene::OnResetDevice() {
  _ForEachTask([](GameBase::ITask& task) { task.OnResetDevice(); });
  m_Menu.Captions().OnResetDevice();
  m_Grid.Captions().OnResetDevice();
}

void CExecuteGalleryScene::Suspend() {
  _ForEachTask([](GameBase::ITask& task) { task.Suspend(); });
  m_Menu.Captions().Suspend();
  m_Grid.Captions().Suspend();
}

void CExecuteGalleryScene::Resume() {
  _ForEachTask([](GameBase::ITask& task) { task.Resume(); });
  m_Menu.Captions().Resume();
  m_Grid.Captions().Resume();
  // Runs after the tasks have resumed, since the hook may refill the grid and push a frame down.
  if (m_Initialized) _Resumed();
}

void CExecuteGalleryScene::Finalize() {
  m_Grid.Clear();
  m_Pages.Clear();
  m_Menu.Release();
  // The flag keeps a second Finalize, or one without Initialize, from removing a listener that was
  // not added.
  if (m_Initialized) GetMediator()->RemoveConfigNotify(this);
  m_Initialized = false;
}

// ---- the picture gallery ----------------------------------------------------------------------------------------

CExecuteCgViewScene::CExecuteCgViewScene(CGameFrameWithScript* frame, std::string layoutFile, std::string boxFile)
    : CExecuteGalleryScene(frame, "CExecuteCgViewScene", std::move(layoutFile), std::move(boxFile), kOwnButton) {}

void CExecuteCgViewScene::Initialize() {
  // Drops a position left by an earlier visit, so the first resume does not act on an old returned
  // mark.
  g_CgViewReturn = CgViewReturn{};
  CExecuteGalleryScene::Initialize();
}

// Builds the list anew from the config at each call, so it carries the seen marks of that moment.
// An entry counts as seen once one of its images is; an entry without images stays unseen.
std::vector<GalleryItem> CExecuteCgViewScene::_Items(int page) const {
  const GameLibrary::CConfigData& config = GetMediator()->GetConfig();
  std::vector<GalleryItem> items;
  for (const GameLibrary::CgViewEntry& entry : config.GetCgViewTable()) {
    if (entry.page != page) continue;
    const bool seen = std::any_of(entry.images.begin(), entry.images.end(),
                                  [&](const GameLibrary::CgViewImage& image) { return config.GetCgSeen(image.id) != 0; });
    items.push_back(GalleryItem{entry.text1, entry.text2, seen});
  }
  return items;
}

void CExecuteCgViewScene::_FramePushed(int k) {
  CGameFrameWithScript* frame = GetMediator();
  // The entry is counted over the whole category page: cell 5 of sub-page 2 with 12 cells gives 2
  // x 12 + 5 = 29. With returned false, a resume that does not come from the viewer changes
  // nothing.
  g_CgViewReturn = CgViewReturn{GetCategoryPage(), GetSubPage() * Grid().GetCellsPerPage() + k, 0, false};
  _StartReturning();
  frame->PlaySystemSound(CMenuScreen::kDecideSound);
  frame->CallFastKindScene(kSceneCgViewInner, kViewerTransition, kViewerFrames);
}

void CExecuteCgViewScene::_Resumed() {
  if (!g_CgViewReturn.returned) return;
  g_CgViewReturn.returned = false;
  Grid().PushUpAll();
  SetCategoryPage(g_CgViewReturn.page);
  const int cells = Grid().GetCellsPerPage();
  const int entry = std::max(g_CgViewReturn.entry, 0);
  SetSubPage(entry / cells);  // kept within the ten sub-pages
  // Subtracts the sub-page really shown: entry 29 with 12 cells gives sub-page 2 and k = 29 - 24 =
  // 5. If the sub-page was cut back, k lies past the shown cells and no frame is pushed.
  const int k = entry - GetSubPage() * cells;
  if (CGameScript_ButtonSpriteTask* frame = Grid().Upper(k); frame != nullptr && k < Grid().GetShownCells()) {
    frame->PushDown();
  }
  _StartReturning();
}

// ---- the replay gallery -----------------------------------------------------------------------------------------

CExecutePlayViewScene::CExecutePlayViewScene(CGameFrameWithScript* frame, std::string layoutFile, std::string boxFile)
    : CExecuteGalleryScene(frame, "CExecutePlayViewScene", std::move(layoutFile), std::move(boxFile), kOwnButton) {}

}  // namespace VaduZiriZOV4er::GameFrameWithScript
