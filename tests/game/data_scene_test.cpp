// The save/load screen on the software device over the sample's placeholder pictures, driven through the menu
// screens' kit with a stub story (records, a thumbnail writer, the shared text field): a whole slot saved and
// reopened and loaded back, comments cut and kept, the load mode's empty slots, the digits' rules, saves and
// loads without questions, the page slide, and failed writes and damaged records that never cost a slot.
#include "game/scene/data_scene.h"

#include "menu_screen_kit.h"

#include "base/file/pending_files.h"
#include "game/app/app.h"
#include "game/story/story_slots.h"
#include "platform/testing.h"
#include "platform/win32/input.h"
#include "platform/win32/path.h"
#include "support/file_bytes.h"
#include "support/debug_capture.h"
#include "talk/record/setting_index.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace {

using namespace orvane_test::menus;
using VaduZiriZOV4er::GameLibrary::CGameData;
namespace Setting = VaduZiriZOV4er::GameLibrary::Setting;

constexpr std::uint32_t kSlotColour = 0x2c3c5c, kDigitColour = 0x202840, kDashColour = 0x603020,
                        kMarkColour = 0xa06020, kChapterColour = 0x503048;
constexpr int kThumbW = 160, kThumbH = 90;
constexpr std::uint32_t kThumbColour = 0x30c060;

// A story that stores nothing of its own: the records, a thumbnail of one colour, the shared text field.
class StubStory : public IDataHost {
 public:
  StubStory() {
    for (auto& record : records) record = std::make_unique<CGameData>();
  }
  bool HasStory() override { return story; }
  void StoreTalkState() override { ++stores; }
  bool SaveThumbnail(const std::string& path) override {
    std::string native;
    if (!platform::ToNativePath(path, &native)) return false;
    // A 24-bit bottom-up BMP.
    const int row = (kThumbW * 3 + 3) & ~3;
    std::vector<std::uint8_t> file(54 + static_cast<std::size_t>(row) * kThumbH, 0);
    auto put = [&](std::size_t at, std::uint32_t v, int bytes) {
      for (int b = 0; b < bytes; ++b) file[at + static_cast<std::size_t>(b)] = static_cast<std::uint8_t>(v >> (8 * b));
    };
    file[0] = 'B';
    file[1] = 'M';
    put(2, static_cast<std::uint32_t>(file.size()), 4);
    put(10, 54, 4);
    put(14, 40, 4);
    put(18, kThumbW, 4);
    put(22, kThumbH, 4);
    put(26, 1, 2);
    put(28, 24, 2);
    for (int y = 0; y < kThumbH; ++y)
      for (int x = 0; x < kThumbW; ++x) put(54 + static_cast<std::size_t>(y * row + x * 3), thumbColour, 3);
    std::ofstream out(native, std::ios::binary);
    out.write(reinterpret_cast<const char*>(file.data()), static_cast<std::streamsize>(file.size()));
    return static_cast<bool>(out);
  }
  CGameData& GetRecord(int index) override { return *records[static_cast<std::size_t>(index)]; }
  VaduZiriZOV4er::GameBase::CEditTextTexture& GetEditText() override { return edit; }
  void LockKeyboard(int ms) override { locks.push_back(ms); }

  // Distinct contents: record r carries r in a few places of every table.
  void Fill(int seed) {
    for (int r = 0; r < CApp::kRecordCount; ++r) {
      CGameData& d = *records[static_cast<std::size_t>(r)];
      d.Clear();
      d.m_IntA[Story::IA_DAY] = 7;
      d.m_IntA[100 + r] = seed + r;
      d.m_IntB[Story::IB_STEP] = 1200 + r;
      d.m_String[3] = "s" + std::to_string(seed + r);
      d.m_Flag[10].value = seed + r;
    }
  }

  std::array<std::unique_ptr<CGameData>, CApp::kRecordCount> records;
  VaduZiriZOV4er::GameBase::CEditTextTexture edit;
  bool story = true;
  std::uint32_t thumbColour = kThumbColour;
  int stores = 0;
  std::vector<int> locks;
};

class DataScreen : public WidgetScreen {
 protected:
  void SetUp() override { SetUpData(1280, 720); }
  void SetUpData(int width, int height) {
    SetUpScreen(width, height);
    ASSERT_TRUE(platform::ToNativePath(CApp::SaveFolder(), &saveFolder));
    host.settings[Setting::kConfirm] = 0;
    menu.globals[0] = -1;
  }
  void TearDown() override {
    platform::testing::SetFileTransferHook(nullptr);
    VaduZiriZOV4er::Base::File::CPendingFiles::SetKillHook(nullptr);
    scene.reset();
    WidgetScreen::TearDown();
  }
  void Make(bool load) {
    scene.reset();
    scene = std::make_unique<CDataScene>(load);
    scene->SetHosts(&host, &menu, &story);
    scene->Initialize();
  }
  void Frame(std::vector<int> keys = {}) {
    host.Input(false, host.pointer.x, host.pointer.y, std::move(keys));
    scene->Update();
  }
  void Click(VaduZiriZOV4er::GameBase::IButton& button) {
    const RECT r = button.GetIntersectRect();
    host.Input(true, (r.left + r.right) / 2, (r.top + r.bottom) / 2, {CApp::kKeyDecide});
    scene->Update();
  }
  fs::path File(const std::string& name) const { return fs::path(saveFolder) / name; }
  std::set<std::string> SaveFiles() const {
    std::set<std::string> out;
    std::error_code ec;
    for (const auto& e : fs::directory_iterator(saveFolder, ec)) out.insert(e.path().filename().string());
    return out;
  }
  static std::set<std::string> SlotFiles(int n) {
    char name[32];
    std::set<std::string> out;
    std::snprintf(name, sizeof name, "save%03d.sav", n);
    out.insert(name);
    std::snprintf(name, sizeof name, "save%03d.bmp", n);
    out.insert(name);
    for (int k = 0; k < 25; ++k) {
      std::snprintf(name, sizeof name, "save%03ds%02d.sav", n, k);
      out.insert(name);
    }
    return out;
  }
  std::string Bytes(const fs::path& file) const {
    return orvane_test::ReadFileBytes(file);
  }
  // Saves slot index of page without questions.
  void SaveAt(int page, int index) {
    Make(false);
    scene->SetPage(page);
    Click(scene->GetSlotButton(index));
  }
  // Whether the cell of w x h drawn at the slot's layout point shows its face colour somewhere inside its outline.
  bool Cell(const std::vector<std::uint32_t>& screen, int i, int x, int y, int w, int h, std::uint32_t face) const {
    for (int dy = 1; dy < h - 1; ++dy)
      for (int dx = 1; dx < w - 1; ++dx)
        if (At(screen, SX(i, x) + dx, SY(i, y) + dy) == face) return true;
    return false;
  }
  // The slot's layout point in client pixels.
  static int SX(int i, int x) { return 366 * (i % 3) + x; }
  static int SY(int i, int y) { return 201 * (i / 3) + y; }

  FakeMenuHost menu;
  StubStory story;
  std::string saveFolder;
  std::unique_ptr<CDataScene> scene;
};

TEST_F(DataScreen, ASaveWritesTheWholeSlotReopensOnItsPageAndLoadsBackEveryRecord) {
  story.Fill(500);
  SaveAt(5, 6);
  EXPECT_EQ(story.stores, 1);
  EXPECT_EQ(SaveFiles(), SlotFiles(56 + 1));  // and no temporary file
  EXPECT_EQ(menu.globals[0], 56);
  const std::string bmp = Bytes(File("save057.bmp"));
  ASSERT_GE(bmp.size(), 54u);
  EXPECT_EQ(bmp[28], 24);
  EXPECT_EQ(static_cast<unsigned char>(bmp[18]), kThumbW);
  EXPECT_EQ(static_cast<unsigned char>(bmp[22]), kThumbH);

  // Reopened: page 5, the mark and the thumbnail drawn at their places.
  Make(false);
  EXPECT_EQ(scene->GetPage(), 5);
  EXPECT_TRUE(scene->GetSlotRecord(6).m_Valid);
  EXPECT_TRUE(scene->HasThumbnail(6));
  const auto screen = Drawn([&] { scene->Draw(); });
  Keep(screen, "data-save-page5");
  EXPECT_TRUE(Cell(screen, 6, 312, 126, 40, 18, LookShade(kMarkColour, 0)));
  EXPECT_EQ(At(screen, SX(6, 53) + 20, SY(6, 150) + 20), kThumbColour);
  EXPECT_FALSE(Cell(screen, 5, 312, 126, 40, 18, LookShade(kMarkColour, 0)));

  // Loaded from the load screen: every record back field by field, the restore jump queued.
  story.Fill(900);  // the running game moved on
  host.settings[Setting::kMenuCallState] = 5;
  Make(true);
  ASSERT_EQ(scene->GetPage(), 5);
  Click(scene->GetSlotButton(6));
  EXPECT_EQ(host.settings[55], 1);
  EXPECT_EQ(host.settings[Setting::kMenuCallState], 6);
  EXPECT_EQ(host.Commands(), std::vector<std::string>{"jump 28 1 60"});
  for (int r = 0; r < CApp::kRecordCount; ++r) {
    SCOPED_TRACE(r);
    const CGameData& d = story.GetRecord(r);
    EXPECT_TRUE(d.m_Valid);
    EXPECT_EQ(d.m_IntA[100 + r], 500 + r);
    EXPECT_EQ(d.m_IntB[Story::IB_STEP], 1200 + r);
    EXPECT_EQ(d.m_String[3], "s" + std::to_string(500 + r));
    EXPECT_EQ(d.m_Flag[10].value, 500 + r);
  }
}

TEST_F(DataScreen, CommentsAreCutWholeKeptOverAnOverwriteAndSavedWithoutANewDate) {
  // The cut: bytes counted, a double-byte character never split.
  const std::string ell = "\x81\x63";
  const std::string a31(31, 'a'), a30(30, 'a');
  EXPECT_EQ(CDataScene::CutComment(a31), std::string(28, 'a') + ell);
  EXPECT_EQ(CDataScene::CutComment(a30), a30);
  std::string split = std::string(27, 'b') + "\x82\xa0" + "cc";  // the character takes bytes 28 and 29
  EXPECT_EQ(CDataScene::CutComment(split), std::string(27, 'b') + ell);
  std::string kana;
  for (int i = 0; i < 16; ++i) kana += "\x82\xa0";
  EXPECT_EQ(CDataScene::CutComment(kana), kana.substr(0, 28) + ell);

  SaveAt(0, 2);
  ASSERT_TRUE(scene->GetSlotRecord(2).m_Valid);
  // A date of the past on disk, which the comment save must keep.
  {
    CGameData d;
    ASSERT_TRUE(d.Load(CDataScene::RecordFile(3)));
    for (int k = 0; k < 6; ++k) d.m_IntB[static_cast<std::size_t>(k)] = 2001 + k;
    ASSERT_TRUE(d.Save(CDataScene::RecordFile(3), false));
    scene->SetPage(0);
  }
  const std::vector<std::int32_t> date = {2001, 2002, 2003, 2004, 2005, 2006};
  // The comment button opens the field; a second click stores the comment.
  Frame();
  Click(scene->GetCommentButton(2));
  EXPECT_TRUE(story.edit.IsInput());
  EXPECT_EQ(scene->GetHoveredComment(), 2);
  story.edit.SetText(a31 + "x");
  Frame();
  Click(scene->GetCommentButton(2));
  EXPECT_FALSE(story.edit.IsInput());
  EXPECT_EQ(scene->GetSlotRecord(2).m_Comment, std::string(28, 'a') + ell);
  const std::vector<std::int32_t> after(scene->GetSlotRecord(2).m_IntB.begin(), scene->GetSlotRecord(2).m_IntB.begin() + 6);
  EXPECT_EQ(after, date);
  EXPECT_FALSE(story.locks.empty());
  // Overwritten (a frame later through the window's own yes): the comment stays.
  Frame();
  Click(scene->GetSlotButton(2));
  Frame();
  EXPECT_EQ(scene->GetSlotRecord(2).m_Comment, std::string(28, 'a') + ell);
  CGameData reread;
  ASSERT_TRUE(reread.Load(CDataScene::RecordFile(3)));
  EXPECT_EQ(reread.m_Comment, std::string(28, 'a') + ell);
  // Edited again, the comment goes on at its end: the caret stands after its last character, Backspace takes
  // that character and typing adds after it.
  Frame();
  Click(scene->GetCommentButton(2));
  ASSERT_TRUE(story.edit.IsInput());
  EXPECT_EQ(story.edit.GetText(), std::string(28, 'a') + ell);
  EXPECT_EQ(story.edit.GetCaretIndex(), 29);
  EXPECT_EQ(story.edit.WinMsgProc(nullptr, WM_KEYDOWN, VK_BACK, 0), 1);
  EXPECT_EQ(story.edit.GetText(), std::string(28, 'a'));
  EXPECT_EQ(story.edit.GetCaretIndex(), 28);
}

// Confirmations off: an empty slot saves at once, a saved one a frame later, a load at once.
TEST_F(DataScreen, WithoutQuestionsSavesAndLoadsHappenAtTheirFrames) {
  Make(false);
  Click(scene->GetSlotButton(0));
  EXPECT_TRUE(fs::exists(File("save001.sav")));
  EXPECT_EQ(menu.globals[0], 0);
  Frame();
  fs::remove(File("save001.bmp"));
  Click(scene->GetSlotButton(0));
  EXPECT_FALSE(fs::exists(File("save001.bmp")));
  Frame();
  EXPECT_TRUE(fs::exists(File("save001.bmp")));
  Make(true);
  Click(scene->GetSlotButton(0));
  EXPECT_EQ(host.Commands(), std::vector<std::string>{"jump 28 1 60"});
}

TEST_F(DataScreen, TheLoadScreenDimsEmptySlotsAndTheDigitsFollowTheirRules) {
  SaveAt(0, 0);
  // Slot 1: March 2026, 7:05, day 12, chapter 12 (shown as 9); slot 2: the story past 27000.
  CGameData d;
  ASSERT_TRUE(d.Load(CDataScene::RecordFile(1)));
  d.m_IntB[0] = 2026;
  d.m_IntB[1] = 3;
  d.m_IntB[2] = 14;
  d.m_IntB[3] = 7;
  d.m_IntB[4] = 5;
  d.m_IntA[Story::IA_DAY] = 12;
  d.m_IntA[Story::IA_DAY2_PASSED] = 12;
  ASSERT_TRUE(d.Save(CDataScene::RecordFile(1), false));
  d.m_IntB[Story::IB_STEP] = 27000;
  d.m_IntA[Story::IA_DAY2_PASSED] = -3;
  ASSERT_TRUE(d.Save(CDataScene::RecordFile(2), false));
  Make(true);
  for (int i = 0; i < 9; ++i) {
    SCOPED_TRACE(i);
    const bool saved = i < 2;
    EXPECT_EQ(scene->GetSlotButton(i).IsDisable(), !saved);
    EXPECT_EQ(scene->GetCommentButton(i).IsDisable(), !saved);
    EXPECT_EQ(scene->GetSlotManager().GetEntry(i).alpha, saved ? 255 : 80);
  }
  const auto screen = Drawn([&] { scene->Draw(); });
  Keep(screen, "data-load-digits");
  const std::uint32_t digit = LookShade(kDigitColour, 0);
  auto at = [&](int i, int x, int y) { return At(screen, SX(i, x) + 2, SY(i, y) + 2); };
  // Month 3: only the units place; minute 5: both places; day 12: both; the chapter cell 9 (odd, darker).
  EXPECT_FALSE(Cell(screen, 0, 302, 170, 11, 16, digit));
  EXPECT_TRUE(Cell(screen, 0, 312, 170, 11, 16, digit));
  EXPECT_TRUE(Cell(screen, 0, 348, 189, 11, 16, digit));
  EXPECT_TRUE(Cell(screen, 0, 358, 189, 11, 16, digit));
  EXPECT_TRUE(Cell(screen, 0, 164, 123, 11, 16, digit));
  EXPECT_EQ(At(screen, SX(0, 218) + 4, SY(0, 124) + 4), GridDarkShade(kChapterColour));
  // Story past 27000: dashes for the day; chapter -3 shows cell 0 (the lighter shade).
  EXPECT_TRUE(Cell(screen, 1, 164, 123, 11, 16, LookShade(kDashColour, 0)));
  EXPECT_TRUE(Cell(screen, 1, 174, 123, 11, 16, LookShade(kDashColour, 0)));
  EXPECT_FALSE(Cell(screen, 1, 164, 123, 11, 16, digit));
  EXPECT_EQ(At(screen, SX(1, 218) + 4, SY(1, 124) + 4), kChapterColour);
  // An empty slot of the load screen: its number dimmed, dashes in the date.
  EXPECT_FALSE(Cell(screen, 4, 67, 123, 11, 16, digit));
  EXPECT_NE(at(4, 67, 123), At(screen, SX(4, 67) - 3, SY(4, 123) + 1));
  EXPECT_NE(at(4, 246, 170), At(screen, SX(4, 246) - 3, SY(4, 170) + 1));
  // The same empty slot on the save screen: number opaque.
  Make(false);
  const auto saveScreen = Drawn([&] { scene->Draw(); });
  EXPECT_TRUE(Cell(saveScreen, 4, 67, 123, 11, 16, digit));
  EXPECT_EQ(At(saveScreen, SX(4, 42) + 3, SY(4, 112) + 3), LookShade(kSlotColour, 0));
}

TEST_F(DataScreen, APageButtonSlidesTheGridOutAndInWithNoButtonReacting) {
  Make(false);
  Frame();
  Click(scene->GetPageButton(3));
  EXPECT_EQ(scene->GetScrollDirection(), 1);
  int frames = 0;
  std::vector<int> offsets;
  while (scene->GetScrollDirection() != -1 && frames < 100) {
    Click(scene->GetSlotButton(0));  // ignored during the slide
    offsets.push_back(scene->GetScrollOffset());
    ++frames;
  }
  EXPECT_EQ(scene->GetPage(), 3);
  EXPECT_FALSE(fs::exists(File("save031.sav")));
  EXPECT_FALSE(fs::exists(File("save001.sav")));
  // 20 frames out to -1280, then 30 frames in from +1280.
  ASSERT_GE(offsets.size(), 51u);
  EXPECT_EQ(offsets[19], -1280);
  EXPECT_GT(offsets[20], 1000);
  EXPECT_EQ(offsets[49], 0);
  EXPECT_EQ(frames, 51);
}

// A write that fails anywhere leaves the old slot whole (it loads back), no temporary and one log line.
TEST_F(DataScreen, AFailedWriteKeepsTheOldSlotWhole) {
  story.Fill(100);
  SaveAt(5, 6);
  ASSERT_EQ(SaveFiles(), SlotFiles(57));
  std::map<std::string, std::string> old;
  for (const std::string& name : SlotFiles(57)) old[name] = Bytes(File(name));
  struct Case {
    const char* name;
    int failFrom;  // the first write that fails (1 the record, 2 + k history file k)
    const char* file;
  };
  for (const Case& c : {Case{"every write", 1, "save057.sav"}, Case{"history 12", 14, "save057s12.sav"}}) {
    SCOPED_TRACE(c.name);
    story.Fill(300);
    int writes = 0;
    platform::testing::SetFileTransferHook([&](bool write, std::uint32_t requested) -> std::int64_t {
      if (!write) return requested;
      return ++writes >= c.failFrom ? -1 : static_cast<std::int64_t>(requested);
    });
    orvane_test::DebugCapture log;
    Make(false);
    Frame();
    Click(scene->GetSlotButton(6));
    Frame();
    platform::testing::SetFileTransferHook(nullptr);
    EXPECT_EQ(SaveFiles(), SlotFiles(57));
    for (const auto& [name, bytes] : old) EXPECT_EQ(Bytes(File(name)), bytes) << name;
    int lines = 0;
    for (const std::string& line : log.Lines()) {
      if (line.find("CDataScene::SaveSlot()") == std::string::npos) continue;
      ++lines;
      EXPECT_NE(line.find(c.file), std::string::npos) << line;
    }
    EXPECT_EQ(lines, 1);
    EXPECT_EQ(scene->GetSlotRecord(6).m_IntA[100], 100);
  }
}

// A kill at any rename of a slot's commit (the hook stops the commit there as a killed process would) leaves,
// once the next start has recovered the folder, the old save whole (killed before the list of the save's files
// was in place) or the new one whole: every record and the thumbnail of one save, and no temporary left.
TEST_F(DataScreen, AKillAtAnyRenameOfASaveLeavesTheOldOrTheNewSaveWhole) {
  using VaduZiriZOV4er::Base::File::CPendingFiles;
  static int killAt = -1, renames = 0;
  CPendingFiles::SetKillHook([](int rename) {
    renames = std::max(renames, rename + 1);
    return rename == killAt;
  });
  auto save = [&](int seed, std::uint32_t colour, int kill) {
    story.Fill(seed);
    story.thumbColour = colour;
    killAt = kill;
    Make(false);
    EXPECT_EQ(scene->SaveSlot(6, 5), kill < 0);
    killAt = -1;
  };
  // Which save the slot holds: its seed when every record and the thumbnail agree, else -1.
  auto held = [&]() {
    Make(true);
    scene->SetPage(5);
    scene->LoadSlot(6);
    const int seed = story.GetRecord(0).m_IntA[100];
    for (int r = 0; r < CApp::kRecordCount; ++r) {
      const CGameData& d = story.GetRecord(r);
      if (!d.m_Valid || d.m_IntA[100 + r] != seed + r || d.m_String[3] != "s" + std::to_string(seed + r)) return -1;
    }
    const std::string bmp = Bytes(File("save057.bmp"));
    const std::uint32_t colour = seed == 100 ? 0x102030u : 0x405060u;
    if (bmp.size() < 57 || static_cast<unsigned char>(bmp[54]) != (colour & 0xFF) ||
        static_cast<unsigned char>(bmp[56]) != (colour >> 16)) {
      return -1;
    }
    return seed;
  };
  save(300, 0x405060u, -1);
  const int total = renames;
  EXPECT_EQ(total, 1 + CDataScene::kHistory + 2);  // the list, then the history, the thumbnail, the record
  for (int k = 0; k < total; ++k) {
    SCOPED_TRACE(k);
    save(100, 0x102030u, -1);
    save(300, 0x405060u, k);
    EXPECT_NE(SaveFiles(), SlotFiles(57));  // temporaries left behind by the kill
    orvane_test::DebugCapture log;
    CPendingFiles::Recover(CApp::SaveFolder());
    EXPECT_EQ(SaveFiles(), SlotFiles(57));
    EXPECT_EQ(held(), k == 0 ? 100 : 300);
  }
  CPendingFiles::SetKillHook(nullptr);
}

// A damaged record shows as an empty slot that cannot be loaded or commented, and is never written.
TEST_F(DataScreen, ADamagedRecordIsEmptyAndNeverRewritten) {
  SaveAt(5, 6);
  const fs::path record = File("save057.sav");
  const std::string bytes = Bytes(record);
  fs::resize_file(record, bytes.size() / 2);
  const std::string damaged = Bytes(record);
  host.settings[Setting::kConfirm] = 1;
  for (const bool load : {true, false}) {
    SCOPED_TRACE(load);
    host.changing = false;
    Make(load);
    EXPECT_EQ(scene->GetPage(), 5);
    EXPECT_FALSE(scene->GetSlotRecord(6).m_Valid);
    EXPECT_TRUE(scene->GetCommentButton(6).IsDisable());
    EXPECT_EQ(scene->GetSlotButton(6).IsDisable(), load);
    Frame();
    Click(scene->GetCommentButton(6));
    EXPECT_FALSE(story.edit.IsInput());
    Frame();
    Click(scene->GetSlotButton(6));
    if (load) {
      EXPECT_EQ(scene->GetConfirmation()->m_State, CConfirmationWindow::kClosed);
    }
    // Paging away and back, then leaving.
    scene->SetPage(0);
    scene->SetPage(5);
    Frame({CApp::kKeyCancel});
    scene.reset();
    EXPECT_EQ(Bytes(record), damaged);
  }
  for (const std::string& command : host.Commands()) EXPECT_NE(command, "jump 28 1 60");
}

// Without a story nothing is written and one line is logged.
TEST_F(DataScreen, SavingWithoutAStoryWritesNothing) {
  story.story = false;
  orvane_test::DebugCapture log;
  Make(false);
  EXPECT_FALSE(scene->SaveSlot(0, 0));
  EXPECT_TRUE(SaveFiles().empty());
  EXPECT_EQ(menu.globals[0], -1);
  int lines = 0;
  for (const std::string& line : log.Lines()) lines += line.find("CDataScene::SaveSlot()") != std::string::npos;
  EXPECT_EQ(lines, 1);
}

// At 800 x 600 (s = 0.625) the side menu bar's pictures lie where their clicks land, on both screens.
class DataEightHundred : public DataScreen {
 protected:
  void SetUp() override { SetUpData(800, 600); }
};

TEST_F(DataEightHundred, TheMenuBarIsDrawnWhereItTakesItsClicks) {
  for (bool load : {false, true}) {
    SCOPED_TRACE(load ? "load" : "save");
    ExpectMenuBarWhereItClicks(data, 800, 600, [&] {
      Make(load);
      for (int i = 0; i < 60; ++i) Frame();
      return ShootMenuBar(scene->GetMenuBar(), Drawn([&] { scene->Draw(); }));
    });
  }
}

}  // namespace
