/*
 * Shows a paged grid of save slots and either writes the game to the pushed slot or reads it back,
 * as m_LoadMode decides. Initialize builds the widgets from the layout file, and SetPage reads the
 * page's records into m_Slots, from which the details of the hovered slot are drawn without
 * touching the disk again. A pushed cell only sets m_Selected and a waiting state; RunPendingSave
 * or _UpdateLoad does the file work in a later Update. SetPage then runs again after a save,
 * whether or not it succeeded, and after a failed load, so the grid matches the files.
 */
#include "scriptframe/frame/execute_data_scene.h"

#include <algorithm>

#include "base/app/initializer.h"
#include "base/debug/debug_print.h"
#include "base/file/pending_files.h"
#include "base/util/utility.h"
#include "graphics2d/blit/fill.h"
#include "graphics2d/surface/pixel_format.h"
#include "graphics3d/device/draw_frame.h"
#include "graphics3d/quad/quad.h"
#include "talk/record/setting_index.h"

namespace VaduZiriZOV4er::GameFrameWithScript {

namespace {

namespace Setting = GameLibrary::Setting;
constexpr std::uint32_t kExecuteDataSceneOpaqueBlack = 0xFF000000u;
// Tied to the image count of CConfigNumber, so the open-ended phase section can't index past the
// set it fills.
constexpr int kPhaseCellLimit = CConfigNumber::kImageCount;

// The digit sets: section, cell lines (-1: up to "##", after the places) and places.
struct DigitSection {
  const char* name;
  int cells;
  int places;
};
// The counts follow what _DrawDetails draws. The date has cells 0-9 for digits and 10-12 for its
// three separators; its places are 4 for the year, 2 each for month and day and 3 for separators,
// 11 in all. The time needs 2 + 2 + 2 + 3 = 9.
constexpr DigitSection kDigitSections[CExecuteDataScene::kDigitSetCount] = {
    {"#number_data_no", 10, 3}, {"#number_date", 13, 11}, {"#number_time", 13, 9}, {"#number_phase", -1, 1}};

// The layout's sections of the data screen's own: the grid, the backdrop and the digit sets.
enum Section { kFrame, kBackground, kDigits };

// Built on the first call and shared by the save and load variants. The digit sets are all added
// under the one type kDigits and told apart by their index, which comes back to _ReadDigits as the
// set number.
const CMenuPageLayout& Layout() {
  static const CMenuPageLayout layout = [] {
    CMenuPageLayout sections(CExecuteDataScene::kSaveButton, CExecuteDataScene::kReturnButton);
    sections.Add("#frame", kFrame, 0);
    sections.Add("#data_bg", kBackground, 0);
    for (int set = 0; set < CExecuteDataScene::kDigitSetCount; ++set) {
      sections.Add(kDigitSections[set].name, kDigits, set);
    }
    return sections;
  }();
  return layout;
}

// The join gives a doubled backslash when the user directory already ends with one, so the result
// is cleaned before use.
std::string SaveFolder() { return Base::RemoveDoubleBackslash(Base::AppFrame::GetUserDataDirectory() + "\\save"); }

}  // namespace

CExecuteDataScene::CExecuteDataScene(CGameFrameWithScript* frame, bool loadMode, std::string layoutFile,
                                     std::string boxFile)
    : IExecuteScene(frame), m_LoadMode(loadMode), m_LayoutFile(std::move(layoutFile)), m_BoxFile(std::move(boxFile)),
      m_Menu(frame, kButtonCount, kCaptionCount), m_Grid(&frame->GetTexturePool()), m_Pages(&m_Menu) {}

CExecuteDataScene::~CExecuteDataScene() = default;

// The number is one-based while slots are counted from zero: slot 0 is kept in save001.sav. The
// width of three pads but doesn't cut.
std::string CExecuteDataScene::RecordFile(int n) {
  return Base::RemoveDoubleBackslash(Base::FormatString("%s\\save%03d.sav", SaveFolder().c_str(), n));
}

std::string CExecuteDataScene::ThumbnailFile(int n) {
  return Base::RemoveDoubleBackslash(Base::FormatString("%s\\save%03d.bmp", SaveFolder().c_str(), n));
}

// ---- building ---------------------------------------------------------------------------------------------------

void CExecuteDataScene::Initialize() {
  CGameFrameWithScript* frame = GetMediator();
  frame->AddConfigNotify(this);
  m_Menu.Create(m_BoxFile);
  // The digit sets must exist before _ReadLayout, because _ReadDigits dereferences them without a
  // test.
  for (auto& digits : m_Digits) digits = std::make_unique<CConfigNumber>(&frame->GetTexturePool());
  m_Initialized = true;
  _ReadLayout();
  m_Menu.Button(m_LoadMode ? kLoadButton : kSaveButton).PushDown();
  // Comes after the layout, since the number of cells to fill is known only once the grid section
  // has been read.
  SetPage(0);
}

void CExecuteDataScene::_ReadLayout() {
  const CMenuPageLayout& layout = Layout();
  layout.Read("CExecuteDataScene", m_LayoutFile, m_Menu, m_Pages, &GetMediator()->GetTexturePool(),
              [&](int id) { return layout.ButtonKind(id); },
              [&](CMenuLayoutReader& reader, int type, int index) {
                switch (type) {
                  case kFrame:
                    // Both calls take their lines from the same reader, so their order has to
                    // follow the order of lines in the section.
                    m_Grid.ReadSize(reader);
                    m_Grid.ReadFrameSection(reader, false);
                    break;
                  case kBackground: _ReadBackground(reader); break;
                  default: _ReadDigits(reader, index); break;
                }
              });
}

void CExecuteDataScene::_ReadBackground(CMenuLayoutReader& reader) {
  // The section holds two backdrops one after the other. Load mode reads past a file name and
  // three pairs, throwing the values away, so that the reader stands at its own backdrop.
  if (m_LoadMode) {  // the save variant's four lines first
    std::string file;
    std::int32_t a = 0, b = 0;
    if (!reader.Text(&file) || !reader.Pair(&a, &b) || !reader.Pair(&a, &b) || !reader.Pair(&a, &b)) {
      // Leaves m_pBackground null; updating, drawing and the task walk all test it first.
      reader.CutShort("読み込み画面の背景");
      return;
    }
  }
  // The backdrop is taken without a colour key.
  m_pBackground = LoadMenuObject(reader, &GetMediator()->GetTexturePool(), false);
}

// Reads one of two section shapes: a fixed number of cell lines followed by the places, or a
// single place followed by cell lines until the section ends. A place that can't be read keeps the
// value it had.
void CExecuteDataScene::_ReadDigits(CMenuLayoutReader& reader, int set) {
  const DigitSection& section = kDigitSections[set];
  CConfigNumber& digits = *m_Digits[static_cast<std::size_t>(set)];
  auto& places = m_Places[static_cast<std::size_t>(set)];
  if (section.cells < 0) {
    // One place, then cell lines up to the section's end; the cells past the set's size are left out.
    std::int32_t x = 0, y = 0;
    if (reader.Pair(&x, &y)) places[0] = POINT{x, y};
    int count = 0;
    bool cut = false;
    std::string fields[5];
    // The line order gives the image index: the first cell line becomes image 0, which is drawn
    // for phase 0.
    while (reader.Value(fields, 5)) {
      if (count >= kPhaseCellLimit) {
        if (!cut) reader.Log("段階の画像が多すぎます (" + std::to_string(kPhaseCellLimit) + " まで)");
        cut = true;
        // Goes on reading the surplus lines without storing them; the flag keeps the log to one
        // message.
        continue;
      }
      const int cols = Base::StringToInt(fields[1]), rows = Base::StringToInt(fields[2]);
      const int col = Base::StringToInt(fields[3]), row = Base::StringToInt(fields[4]);
      // With 4 columns and 3 rows the column may be 0 to 3 and the row 0 to 2. A line with an
      // empty file name skips this check and goes in as it stands.
      if (!fields[0].empty() && (cols <= 0 || rows <= 0 || col < 0 || row < 0 || col >= cols || row >= rows)) {
        reader.Log("画像の分割が範囲外です: " + fields[0]);
        // A bad line still uses up its index. If the third line is wrong, image 2 stays blank and
        // the fourth line is still image 3, so later phases keep their pictures.
        digits.SetImage(count, std::string(), 0, 0, 0, 0);
      } else {
        digits.SetImage(count, fields[0], cols, rows, col, row);
      }
      ++count;
    }
  } else if (ReadNumberImages(reader, digits, section.cells)) {
    for (int p = 0; p < section.places; ++p) {
      std::int32_t x = 0, y = 0;
      if (!reader.Pair(&x, &y)) break;
      places[static_cast<std::size_t>(p)] = POINT{x, y};
    }
  }
  // Loading waits until the images have been named, and it also runs when the section was cut
  // short, with whatever was read.
  digits.Load();
}

// ---- pages ------------------------------------------------------------------------------------------------------

void CExecuteDataScene::SetPage(int p) {
  // The hovered index belongs to the page being left, so it must not select a slot of the new one.
  m_Hovered = -1;
  // The page kept is the one the call returns, not p itself; SlotNumber and the file names below
  // go by the page now shown.
  m_Page = m_Pages.SetSubPageButtons(0, p);
  m_Grid.Clear();
  m_Slots.fill(SlotSummary{});
  // Each record is read into one scratch record; the page keeps what it shows of it.
  GameLibrary::CGameData scratch;
  const int cells = m_Grid.GetShownCells();
  for (int k = 0; k < cells; ++k) {
    const int n = SlotNumber(k);
    SlotSummary& slot = m_Slots[static_cast<std::size_t>(k)];
    // A file that reads but whose own flag is unset counts as empty. Values left in scratch by an
    // earlier slot do no harm, because they are copied only for a valid one.
    slot.valid = scratch.Load(RecordFile(n)) && scratch.m_Valid;
    if (slot.valid) {
      // Bounded by both arrays; entries the record doesn't supply keep the default from the fill
      // above.
      for (std::size_t i = 0; i < slot.values.size() && i < scratch.m_IntB.size(); ++i) slot.values[i] = scratch.m_IntB[i];
    }
    // Saving may target an empty slot, while loading enables only slots with a valid record.
    const bool enabled = slot.valid || !m_LoadMode;
    m_Grid.SetCell(k, enabled, slot.valid ? ThumbnailFile(n) : std::string(), std::string(), false);
  }
}

// ---- saving and loading -----------------------------------------------------------------------------------------

bool CExecuteDataScene::SaveSlot(int s) {
  CGameFrameWithScript* frame = GetMediator();
  // m_Selected counts from zero over all pages, file numbers from one.
  const int n = s + 1;
  const std::string record = RecordFile(n);
  const std::string thumbnail = ThumbnailFile(n);
  Base::Graphics::Graphics2D::CDIB& image = frame->GetSaveImage();
  const int width = frame->GetSaveImageWidth(), height = frame->GetSaveImageHeight();
  // Without a capture the thumbnail is black at the thumbnail size; without a size there is none.
  if (!image.IsCreated() && width > 0 && height > 0) {
    image.Create(width, height, false, false, Base::Graphics::Graphics2D::Fmt::X8R8G8B8, false);
  }
  // Both files under their temporary names first; the slot changes only when both are written.
  Base::File::CPendingFiles files;
  std::string failed;
  // The first failing step puts its file name in failed, and each later step runs only while that
  // is empty. The name thus serves as both the error flag and the text for the log.
  if (!frame->SaveGame(record, files)) failed = record;
  // With no image or no size the thumbnail is left out and the record is committed alone.
  if (failed.empty() && image.IsCreated() && width > 0 && height > 0 &&
      !Base::Graphics::Graphics2D::SaveSurfaceAsBMP(&image, files.Add(thumbnail).c_str())) {
    failed = thumbnail;
  }
  if (failed.empty() && !files.Commit()) failed = files.GetFailedFile();
  files.Discard();
  if (failed.empty()) return true;
  DebugPrintAlways("CExecuteDataScene::SaveSlot() 保存できないため前のデータのままです : %s", failed.c_str());
  frame->PlaySystemSound(CMenuScreen::kCancelSound);
  return false;
}

bool CExecuteDataScene::LoadSlot(int s) {
  // The screen returns (its entry leaves the call stack) only once the record has been read.
  CGameFrameWithScript* frame = GetMediator();
  // Returns the result of LoadGame, by which _UpdateLoad chooses between finishing and going back
  // to the grid. The callback captures frame and not this screen.
  return frame->LoadGame(RecordFile(s + 1), [frame] {
    // With an empty history there is no scene to return to, so the call is skipped.
    if (!frame->GetSceneControl()->m_History.empty()) frame->ReturnScene(0, 0);
  });
}

void CExecuteDataScene::RunPendingSave() {
  if (!m_SavePending) return;
  // The result is not needed here: the page is read again either way, so the cell shows the new
  // save or the one that was kept.
  SaveSlot(m_Selected);
  m_SavePending = false;
  SetPage(m_Page);
  // The pushed cell was left down while the save was waiting; this lets it be chosen again.
  m_Grid.PushUpAll();
}

// Steps the load through fading, done and idle, one call per Update. The record is read only when
// the fade has ended, so the wait falls behind a black screen. After a success m_Loading stays
// true, which keeps Draw covering the screen and blocks further pushes until the scene changes.
void CExecuteDataScene::_UpdateLoad() {
  if (!m_Loading) return;
  if (m_LoadPhase == kLoadDone) {
    m_LoadPhase = kLoadIdle;
    return;
  }
  if (m_LoadPhase != kLoadFading) return;
  m_LoadFade.Next();
  if (!m_LoadFade.IsEnd()) return;
  CGameFrameWithScript* frame = GetMediator();
  if (LoadSlot(m_Selected)) {
    m_LoadPhase = kLoadDone;
    return;
  }
  // The record could not be read: the screen stands again with the page read anew.
  frame->PlaySystemSound(CMenuScreen::kCancelSound);
  // Clearing this removes the fade from Draw and lets cells be pushed again.
  m_Loading = false;
  m_LoadPhase = kLoadIdle;
  SetPage(m_Page);
  m_Grid.PushUpAll();
}

// ---- each frame -------------------------------------------------------------------------------------------------

void CExecuteDataScene::_FramePushed(int k) {
  CGameFrameWithScript* frame = GetMediator();
  // With 10 cells per page, cell 3 of page 2 gives slot 23, stored under number 24.
  m_Selected = m_Page * m_Grid.GetCellsPerPage() + k;
  if (m_LoadMode) {
    m_Loading = true;
    m_LoadFade.Set(0, 255, kLoadFadeFrames);
    m_LoadPhase = kLoadFading;
    frame->StopTalkSounds();
    return;
  }
  const bool ask = frame->GetConfig().GetSetting(Setting::kConfirm) != 0;
  CGameScript_MessageBoxTask* box = m_Menu.GetMessageBox();
  // Open comes last because it acts as well as tests: it is tried only for a filled slot with
  // confirmations on. An empty slot has nothing to overwrite and is saved without a question.
  if (m_Slots[static_cast<std::size_t>(k)].valid && ask && box != nullptr &&
      box->Open(CGameScript_MessageBoxTask::kKindMoreSave)) {
    box->Show();
  } else {
    // A box that cannot open would stand with nothing to answer: the slot is saved as with confirmations off.
    m_SavePending = true;
  }
}

void CExecuteDataScene::Update() {
  if (!m_Initialized) return;
  CGameFrameWithScript* frame = GetMediator();
  const CMenuScreen::Input input = m_Menu.ReadInput();
  if (m_pBackground) m_pBackground->Update();  // 1-2
  _Hold();
  m_Menu.UpdateBox(input);
  // Carries out a save requested during an earlier Update, before this frame's input reaches the
  // grid.
  RunPendingSave();  // 3
  _UpdateLoad();     // 4
  _Hold();
  m_Menu.UpdateObjectsAndCaptions();  // 5
  m_Pages.Update();
  for (int k = 0; k < m_Grid.GetShownCells(); ++k) {
    if (CGameScript_DivideSpriteTask* thumbnail = m_Grid.Picture(k)) thumbnail->Update();
  }
  CGameScript_MessageBoxTask* box = m_Menu.GetMessageBox();
  // Taken before CancelKey runs, so it tells whether the box was open when the key arrived.
  const bool boxWasOpen = box != nullptr && box->IsOpen();
  // CancelKey stands on the left so that it is called even when no box is open. The cells are
  // released only if the key met an open box, since one of them is then still down.
  if (m_Menu.CancelKey(input) && boxWasOpen) m_Grid.PushUpAll();  // 6
  // 7-8
  const bool busy = m_Menu.IsBusy() || m_Menu.IsBoxBusy();
  int pushed = -1;
  bool entered = false;
  m_Grid.Update(!busy, input.click, input.pos, &pushed, &entered);
  // A transition silences the sounds only; the push itself is still handled further down.
  if (!frame->IsTransition()) {
    if (entered) frame->PlaySystemSound(CMenuScreen::kPointerSound);
    if (pushed >= 0) frame->PlaySystemSound(CMenuScreen::kDecideSound);
  }
  int hovered = -1;
  for (int k = 0; k < m_Grid.GetShownCells(); ++k) {
    CGameScript_ButtonSpriteTask* slot = m_Grid.Upper(k);
    if (slot != nullptr && slot->HasButton() && !slot->IsDisable() &&
        Base::IsPointInRect(slot->GetIntersectRect(), input.pos)) {
      hovered = k;
    }
  }
  if (hovered >= 0) {
    m_Hovered = hovered;
  } else if (!m_Menu.IsExiting() && !m_SavePending && !m_Loading) {
    // The hover is dropped only when nothing is under way. While leaving, saving or loading, the
    // details of the last slot stay on screen even if the pointer moves off it.
    m_Hovered = -1;
  }
  bool hovering = false;  // 9
  m_Menu.UpdateButtons(input, &hovering);
  if (!hovering) m_Menu.Captions().HideAll();
  // 10: the box's answers; an overwrite answered yes saves at the next frame.
  const bool overwrite = box != nullptr && box->GetKind() == CGameScript_MessageBoxTask::kKindMoreSave &&
                         box->IsButtonPushDown(0);
  // Both answers are read before AnswerBox handles the box. Yes is tied to the overwrite question,
  // whereas the second button releases the cells whatever the box was asking.
  const bool refused = box != nullptr && box->IsButtonPushDown(1);
  m_Menu.AnswerBox();
  if (overwrite) {
    m_SavePending = true;
    box->Hide();
  }
  if (refused) m_Grid.PushUpAll();
  const int page = m_Pages.PushedSubPage();  // 11
  if (page >= 0) SetPage(page);
  // A push is ignored while a save or load is waiting, because it would change m_Selected under
  // that work.
  if (pushed >= 0 && !m_SavePending && !m_Loading) _FramePushed(pushed);  // 12
  for (int id = 0; id < CMenuScreen::kMenuButtonCount; ++id) m_Menu.MenuAction(id);  // 13
  if (m_Menu.Button(kReturnButton).IsPushDown()) {
    frame->ReturnScene(CMenuScreen::kJumpTransition, CMenuScreen::kJumpFrames);
  }
  _Hold();
}

// ---- drawing ----------------------------------------------------------------------------------------------------

void CExecuteDataScene::_DrawDetails() {
  // The upper bound matters as well as the negative test, since m_Slots is indexed with this value
  // directly.
  if (m_Hovered < 0 || m_Hovered >= m_Grid.GetShownCells()) return;
  const SlotSummary& slot = m_Slots[static_cast<std::size_t>(m_Hovered)];
  if (!slot.valid) return;
  constexpr int kAlpha = 255;
  const auto draw = [&](int set, int image, int place) {
    const POINT at = m_Places[static_cast<std::size_t>(set)][static_cast<std::size_t>(place)];
    m_Digits[static_cast<std::size_t>(set)]->DrawImage(image, kAlpha, at.x, at.y);
  };
  // A value's digits from the units up: the units always, a higher place only once the value reaches it. A
  // negative value (a damaged record) draws nothing.
  const auto number = [&](int set, std::int32_t value, int firstPlace, int places, bool allPlaces) {
    // For 305 in four places, 5 goes to the first place, 0 to the next and 3 to the third; reach
    // is then 1000, above the value, and the loop stops. Digits beyond the given places are
    // dropped: 12345 in four places draws 2345.
    if (value < 0) return;
    std::int64_t reach = 1;
    for (int p = 0; p < places; ++p, reach *= 10) {
      if (p > 0 && !allPlaces && value < reach) break;
      draw(set, static_cast<int>((value / reach) % 10), firstPlace + p);
    }
  };
  // The slot number fills its three places with zeros, so 7 draws 7, 0 and 0 from the units up.
  number(kDigitsNumber, SlotNumber(m_Hovered), 0, 3, true);
  const auto& v = slot.values;
  number(kDigitsDate, v[0], 0, 4, false);  // year
  draw(kDigitsDate, 10, 4);
  number(kDigitsDate, v[1], 5, 2, false);  // month
  draw(kDigitsDate, 11, 7);
  number(kDigitsDate, v[2], 8, 2, false);  // day
  draw(kDigitsDate, 12, 10);
  number(kDigitsTime, v[3], 0, 2, false);  // hour
  draw(kDigitsTime, 10, 2);
  number(kDigitsTime, v[4], 3, 2, false);  // minute
  draw(kDigitsTime, 11, 5);
  number(kDigitsTime, v[5], 6, 2, false);  // second
  draw(kDigitsTime, 12, 8);
  // A phase outside the loaded cells has no cell and draws nothing.
  draw(kDigitsPhase, v[kPhaseIndex], 0);
}

void CExecuteDataScene::_DrawFade(int alpha) {
  auto* drawFrame = GetMediator()->GetDrawFrame();
  if (drawFrame == nullptr) return;
  const GameLibrary::CConfigData& config = GetMediator()->GetConfig();
  // Alpha goes into the top byte over black: 128 gives 0x80000000. The clamp keeps a value outside
  // 0 to 255 from spilling or wrapping in the shift.
  const std::uint32_t colour = static_cast<std::uint32_t>(std::clamp(alpha, 0, 255)) << 24;
  Base::Graphics::Graphics3D::DrawColorRect(drawFrame->GetDevice(), colour, 0.0f, 0.0f,
                                            static_cast<float>(config.GetScreenWidth()),
                                            static_cast<float>(config.GetScreenHeight()));
}

void CExecuteDataScene::Draw() {
  CGameFrameWithScript* frame = GetMediator();
  // Clears before the test below, so a screen that isn't initialized still gives a black frame and
  // not the last picture.
  if (auto* drawFrame = frame->GetDrawFrame()) drawFrame->Clear(kExecuteDataSceneOpaqueBlack);
  if (!m_Initialized) return;
  if (m_pBackground) m_pBackground->Draw();
  m_Menu.DrawObjects();
  m_Pages.Draw();
  m_Menu.DrawButtons();
  // The thumbnails go between the two grid layers, so the upper layer lies over their edges.
  m_Grid.DrawLower();
  m_Grid.DrawPictures();
  m_Grid.DrawUpper();
  _DrawDetails();
  if (frame->GetConfig().GetSetting(Setting::kHelpCaptions) != 0) m_Menu.Captions().Draw();
  if (CGameScript_MessageBoxTask* box = m_Menu.GetMessageBox()) box->Draw();
  m_Menu.DrawExitFade();
  // Drawn last so that the load fade covers the message box and captions too.
  if (m_Loading) _DrawFade(m_LoadFade.GetValue());
}

// ---- device, suspension and the end -----------------------------------------------------------------------------

template <typename Fn>
void CExecuteDataScene::_ForEachTask(Fn fn) {
  // The shared walk behind device reset, suspend and resume. The captions are not part of it, so
  // each of those three calls them separately.
  if (m_pBackground) fn(static_cast<GameBase::ITask&>(*m_pBackground));
  m_Menu.ForBoxObjectsAndButtons(fn);
  m_Pages.ForEachTask(fn);
  m_Grid.ForEachTask(fn);
}

void CExecuteDataScene::OnResetDevice() {
  _ForEachTask([](GameBase::ITask& task) { task.OnResetDevice(); });
  m_Menu.Captions().OnResetDevice();
}

void CExecuteDataScene::Suspend() {
  _ForEachTask([](GameBase::ITask& task) { task.Suspend(); });
  m_Menu.Captions().Suspend();
}

void CExecuteDataScene::Resume() {
  _ForEachTask([](GameBase::ITask& task) { task.Resume(); });
  m_Menu.Captions().Resume();
}

void CExecuteDataScene::Finalize() {
  m_pBackground.reset();
  for (auto& digits : m_Digits) digits.reset();
  m_Grid.Clear();
  m_Pages.Clear();
  m_Menu.Release();
  // The flag shows whether Initialize registered this screen, so finalizing early or twice removes
  // no notification that isn't there.
  if (m_Initialized) GetMediator()->RemoveConfigNotify(this);
  m_Initialized = false;
}

}  // namespace VaduZiriZOV4er::GameFrameWithScript
