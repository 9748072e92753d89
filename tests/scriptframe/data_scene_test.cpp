// The scripted save and load screen over a fixture layout and slot files in the test's own user-data folder:
// slot numbers across pages, saving into empty and saved slots with and without the overwrite question, failed
// writes that leave the old slot whole, loading after the fade, records that do not read, the details of the
// hovered slot in pixels, and the category buttons that change nothing.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <list>
#include <algorithm>
#include <iterator>

#include "config_scene_fixture.h"
#include "platform/testing.h"
#include "platform/win32/path.h"
#include "scriptframe/frame/execute_data_scene.h"
#include "support/debug_capture.h"
#include "test_audio.h"

namespace {

using orvane_test::scriptframe::ConfigSceneBench;
namespace GF = VaduZiriZOV4er::GameFrameWithScript;
namespace GL = VaduZiriZOV4er::GameLibrary;
namespace box = orvane_test::scriptframe;
namespace fs = std::filesystem;
using DataScene = GF::CExecuteDataScene;

// A 4 x 3 grid: cell k's frames (40 x 30; the upper one a border round a keyed-out middle) at FrameAt(k), its
// thumbnail (16 x 12) 10 right and 8 down of it. Digit places of set s at PlaceAt(s, p); cell k of the digit
// sheets is drawn in DigitColour(k), phase cell k in PhaseColour(k).
class DataSceneTest : public ConfigSceneBench {
 protected:
  // Must agree with SaveSmallImageSizeW and SaveSmallImageSizeH in the init.ini that SetUp writes;
  // the save test reads these numbers back from the picture's header.
  static constexpr int kThumbW = 16, kThumbH = 12;
  static constexpr std::uint32_t kLowerColour = 0x303030u, kBorderColour = 0x606060u;
  // Four cells to a row, 60 apart, rows 50 apart: cell 5 is column 1 of row 1, at (80, 150). The
  // "#frame" section in Layout() gives the same origin and steps and must change along with this.
  static POINT FrameAt(int k) { return POINT{20 + (k % 4) * 60, 100 + (k / 4) * 50}; }
  // Sets 0 to 3 are slot number, date, time and phase. Places are 12 apart and a digit cell is 4
  // wide, so neighbours never share a pixel.
  static POINT PlaceAt(int set, int p) { return POINT{300 + 12 * p, 300 + 20 * set}; }
  static std::uint32_t PhaseColour(int k) { return 0x20A020u + 0x000010u * static_cast<std::uint32_t>(k); }

  void SetUp() override {
    ConfigSceneBench::SetUp();
    audio = std::make_unique<box::TestAudio>(window.GetHwnd());
    WriteBmp("lower.bmp", 40, 30, [](int, int) { return kLowerColour; });
    // The border is 2 pixels wide, so a sample at (1, 1) of a frame reads it, while one at (14,
    // 12) looks through the keyed-out middle at the thumbnail or the lower frame.
    WriteBmp("upper.bmp", 40, 30, [](int x, int y) {
      return x < 2 || y < 2 || x >= 38 || y >= 28 ? kBorderColour : 0x00FF00u;
    });
    // Thirteen cells of 4 pixels: the digits 0 to 9 and the marks 10 to 12, each in one flat
    // colour, so that a single pixel tells which cell was drawn.
    WriteBmp("digits13.bmp", 52, 4, [](int x, int) { return DigitColour(x / 4); });
    WriteBmp("phase.bmp", 12, 4, [](int x, int) { return PhaseColour(x / 4); });
    WriteBmp("bg_save.bmp", 8, 8, [](int, int) { return 0x400000u; });
    WriteBmp("bg_load.bmp", 8, 8, [](int, int) { return 0x000040u; });
    WriteBmp("page.bmp", 8, 8, [](int, int) { return 0x00E0E0u; });
    WriteBmp("shot.bmp", kThumbW, kThumbH, [](int, int) { return 0xE0E000u; });
    Write("cfg/init.ini", "SaveSmallImageSizeW\t16\nSaveSmallImageSizeH\t12\n");
    Write("cfg/MessageBox.ini", box::kBoxLayouts + kMoreSaveBox);
    Write("cfg/DataScene.ini", Layout());
    // The folder is derived from the path the scene itself uses for slot 1, so the tests look
    // where the scene writes.
    ASSERT_TRUE(platform::ToNativePath(DataScene::RecordFile(1), &record1));
    saveFolder = fs::path(record1).parent_path();
  }
  void TearDown() override {
    // The hooks capture locals of a test by reference. A test that leaves early on a failed ASSERT
    // may still have one set, so it is cleared before anything else runs.
    platform::testing::SetFileTransferHook(nullptr);
    ConfigSceneBench::TearDown();
    // Prepare() loads the frame's sounds from this object, so it outlives the base's TearDown.
    audio.reset();
  }
  void Prepare() override {
    // Each system sound gets a tone, so that Playing() can tell from IsPlay which ones a step
    // started.
    for (int i = 0; i < GF::CGameFrameWithScript::kSystemSoundCount; ++i) frame->GetSystemSound(i).Load(audio->Tone());
  }

  // The overwrite box where the quit box stands.
  inline static const std::string kMoreSaveBox = "#msgbox_moresave\nbox.bmp\n200\t150\n1\t1\n0\t0\n" +
                                                 box::BoxButton("yes.bmp", 220, 200) +
                                                 box::BoxButton("no.bmp", 300, 200) + "##\n";
  static std::string Looks() { return "1,1\n0,0\n0,0\n0,0\n0,0\n0,0\n"; }
  static std::string ButtonSection(const std::string& section, POINT at) {
    return section + "\nbutton.bmp\n" + std::to_string(at.x) + "," + std::to_string(at.y) + "\n" + Looks() + "##\n";
  }
  // Writes the cell lines first and then the place lines. Cell k names column k of the 13 by 1
  // sheet, and place p gets the position that PlaceAt gives the tests.
  static std::string Digits(const std::string& section, int cells, int places, int set) {
    std::string text = section + "\n";
    for (int k = 0; k < cells; ++k) text += "digits13.bmp,13,1," + std::to_string(k) + ",0\n";
    for (int p = 0; p < places; ++p) {
      text += std::to_string(PlaceAt(set, p).x) + "," + std::to_string(PlaceAt(set, p).y) + "\n";
    }
    return text + "##\n";
  }
  // The grid text is put in as it stands, so a test can ask for sizes out of range. The pair
  // 30,108 for the thumbnails is the frame origin 20,100 moved by 10 and 8.
  static std::string Layout(const std::string& grid = "4,3") {
    // grid "none": no "#frame" section at all.
    std::string text = grid == "none" ? std::string()
                                      : "#frame\n" + grid + "\nlower.bmp\nupper.bmp\n" + Looks() + Looks() +
                                            "20,100\n60,50\n20,100\n60,50\n30,108\n60,50\n##\n";
    text += "#data_bg\nbg_save.bmp\n600,0\n1,1\n0,0\nbg_load.bmp\n600,20\n1,1\n0,0\n##\n";
    text += "#page_show_object\n0,2\npage.bmp\n600,300\n1,1\n0,0\n##\n";
    // The date's 11 places are four for the year, two each for month and day, and a mark after
    // each of the three; the time's 9 are three pairs, each with its mark.
    text += Digits("#number_data_no", 10, 3, 0) + Digits("#number_date", 13, 11, 1) + Digits("#number_time", 13, 9, 2);
    text += "#number_phase\n" + std::to_string(PlaceAt(3, 0).x) + "," + std::to_string(PlaceAt(3, 0).y) + "\n";
    // Only three phase cells are loaded, which lets the hover test use phase 250 as one past the
    // end.
    for (int k = 0; k < 3; ++k) text += "phase.bmp,3,1," + std::to_string(k) + ",0\n";
    text += "##\n";
    for (int id = 0; id < GF::CMenuScreen::kMenuButtonCount; ++id) {
      text += ButtonSection(GF::CMenuScreen::kMenuSections[id], ButtonAt(id));
    }
    // Button ids follow from these offsets: 8 is return, 10 to 19 the categories and 20 to 29 the
    // pages, so Click(22) asks for page 2.
    text += ButtonSection("#button_return", ButtonAt(8));
    for (int i = 0; i < 10; ++i) {
      // Two digits with a leading zero: i = 0 gives "01" and i = 9 gives "10".
      const std::string n = (i < 9 ? "0" : "") + std::to_string(i + 1);
      text += ButtonSection("#button_category_page" + n, ButtonAt(10 + i));
      text += ButtonSection("#button_sub_page" + n, ButtonAt(20 + i));
    }
    return text;
  }

  DataScene* Data(int kind) {
    // Gives null when there is no such task or it is of another class, so most callers assert on
    // the result before they use it.
    return dynamic_cast<DataScene*>(frame->GetSceneControl()->m_TaskControl.GetTaskById(kind));
  }
  fs::path File(const std::string& name) { return saveFolder / name; }
  static std::string Name(const char* format, int n) {
    char name[32];
    std::snprintf(name, sizeof name, format, n);
    return name;
  }
  static std::string Bytes(const fs::path& path) {
    // Binary mode keeps line ends as they are, which the byte for byte comparisons need. A file
    // that cannot be opened gives an empty string.
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
  // Slot n saved with the values (year .. second, phase) and marker in the first int table; with a thumbnail.
  void SaveRecord(int n, std::vector<std::int32_t> values = {2024, 6, 1, 12, 30, 0, 0}, std::int32_t marker = 0) {
    GL::CGameData record;
    // The values go to m_IntB from index 0 in the order year, month, day, hour, minute, second,
    // phase; the details of a hovered slot are checked against the same order.
    for (std::size_t i = 0; i < values.size(); ++i) record.m_IntB[i] = values[i];
    record.m_IntA[9] = marker;
    // The script's entry goes in first and the save screen's on top of it, as when a script has
    // opened that screen. The load test expects the script's entry to be the current one
    // afterwards.
    record.PushCallStack(GL::ScriptCallEntry(0, "scene\\x.txt", "f"));
    record.PushCallStack(GL::ScriptCallEntry(GF::kSceneSave, "", ""));
    ASSERT_TRUE(record.Save(DataScene::RecordFile(n), false));
    fs::copy_file(dataHome_ / "shot.bmp", File(Name("save%03d.bmp", n)), fs::copy_options::overwrite_existing);
  }
  // Four pixels in from the corner is past the border and inside the 40 x 30 frame: cell 5 is
  // clicked at (84, 154).
  void ClickFrame(int k) { ClickAt(FrameAt(k).x + 4, FrameAt(k).y + 4); }
  // Temporary files left in the save folder.
  std::vector<std::string> Strays() {
    std::vector<std::string> out;
    for (const auto& entry : fs::directory_iterator(saveFolder)) {
      const std::string name = entry.path().filename().string();
      if (name.find(".new") != std::string::npos || name.find(".tmp") != std::string::npos) out.push_back(name);
    }
    return out;
  }
  bool CancelPlayed() {
    // Playing() also stops the sounds, so a second call reports only a cancel sound started since
    // the first.
    const std::vector<int> playing = Playing();
    return std::find(playing.begin(), playing.end(), GF::CMenuScreen::kCancelSound) != playing.end();
  }
  std::vector<int> Playing() {
    std::vector<int> playing;
    for (int i = 0; i < GF::CGameFrameWithScript::kSystemSoundCount; ++i) {
      // Asked before the Stop below, which silences each sound. Tests therefore also call
      // Playing() just to drop what earlier steps started.
      if (frame->GetSystemSound(i).IsPlay()) playing.push_back(i);
      frame->GetSystemSound(i).Stop();
    }
    return playing;
  }

  std::unique_ptr<box::TestAudio> audio;
  std::string record1;
  fs::path saveFolder;
};

// With 12 cells a page the slot is page * 12 + cell + 1. Slots 12 and 13 lie on either side of a
// page break, and 25 and 36 are the first and last of page 2.
TEST_F(DataSceneTest, PagesNumberTheSlotsWithoutGapsAndReadingNeverWrites) {
  for (int n : {12, 13, 25, 36}) SaveRecord(n);
  fs::create_directories(saveFolder);
  // Slot 26 is the second cell of page 2, next to the readable slot 25, so both outcomes show on
  // one page.
  std::ofstream(File("save026.sav"), std::ios::binary) << "not a saved game";
  const std::string damaged = Bytes(File("save026.sav"));
  Start(1, GF::kSceneLoad);
  DataScene* scene = Data(GF::kSceneLoad);
  ASSERT_NE(scene, nullptr);
  EXPECT_TRUE(scene->Menu().Button(DataScene::kLoadButton).IsPush()) << "the load screen's own button";
  EXPECT_NE(scene->Background(), nullptr);
  EXPECT_EQ(At(Screen(), 604, 24), 0x000040u) << "the load variant of the background";
  // Page 0: slot 12 is the last cell; only readable slots are usable in load mode.
  EXPECT_EQ(scene->SlotNumber(11), 12);
  EXPECT_FALSE(scene->Grid().Upper(11)->IsDisable());
  EXPECT_TRUE(scene->Grid().Upper(0)->IsDisable());
  EXPECT_TRUE(scene->Grid().Lower(0)->IsDisable());
  Click(22);
  ASSERT_EQ(scene->GetPage(), 2);
  EXPECT_TRUE(scene->Menu().Button(22).IsPush());
  EXPECT_FALSE(scene->Menu().Button(20).IsPush());
  EXPECT_EQ(scene->PageObject(2)->m_Transform.alpha, 255) << "the page's decoration";
  EXPECT_EQ(scene->SlotNumber(0), 25);
  EXPECT_EQ(scene->SlotNumber(11), 36);
  std::vector<int> usable;
  for (int k = 0; k < 12; ++k) {
    if (!scene->Grid().Upper(k)->IsDisable()) usable.push_back(k);
  }
  EXPECT_EQ(usable, (std::vector<int>{0, 11})) << "slots 25 and 36; 26 does not read";
  EXPECT_NE(scene->Grid().Picture(0), nullptr);
  EXPECT_EQ(scene->Grid().Picture(1), nullptr);
  const auto screen = Screen();
  // The thumbnail covers 10 to 25 across and 8 to 19 down in its frame, so this point is inside
  // it. The same point of cell 1 shows the lower frame, as slot 26 has no picture.
  EXPECT_EQ(At(screen, FrameAt(0).x + 14, FrameAt(0).y + 12), 0xE0E000u) << "slot 25's thumbnail";
  EXPECT_EQ(At(screen, FrameAt(1).x + 14, FrameAt(1).y + 12), kLowerColour);
  Click(21);
  EXPECT_EQ(scene->SlotNumber(0), 13);
  Cancel();
  // Compared after the pages were turned and the screen was cancelled, so that neither may have
  // touched the file.
  EXPECT_EQ(Bytes(File("save026.sav")), damaged) << "a record that does not read is never rewritten";
  EXPECT_EQ(Strays(), std::vector<std::string>{});
}

TEST_F(DataSceneTest, GridsOutOfRangeShowNoFramesOrAreCut) {
  struct Case {
    std::string grid;
    int shown;
    int perPage;
  };
  // Without frames a page still counts as one slot, so page 1 starts at slot 2. A 30 by 30 grid
  // would have 900 cells and is cut to 500, so page 1 starts at 501.
  for (const Case& c : {Case{"0,3", 0, 1}, Case{"none", 0, 1}, Case{"30,30", 500, 500}}) {
    Write("cfg/DataScene.ini", Layout(c.grid));
    Start(1, GF::kSceneSave);
    DataScene* scene = Data(GF::kSceneSave);
    ASSERT_NE(scene, nullptr) << c.grid;
    EXPECT_EQ(scene->Grid().GetShownCells(), c.shown) << c.grid;
    EXPECT_EQ(scene->SlotNumber(0), 1) << c.grid;
    Click(21);
    EXPECT_EQ(scene->SlotNumber(0), c.perPage + 1) << c.grid;
    // The next case writes another layout, and a new frame has to be started to read it.
    frame.reset();
  }
}

TEST_F(DataSceneTest, SaveWritesAnEmptySlotAtOnceAndAsksBeforeOverwriting) {
  Start(1, GF::kSceneSave);
  DataScene* scene = Data(GF::kSceneSave);
  ASSERT_NE(scene, nullptr);
  EXPECT_EQ(At(Screen(), 604, 4), 0x400000u) << "the save variant of the background";
  // m_IntA[9] is the marker throughout: its value in a loaded record tells which save wrote the
  // file.
  frame->GetGameData().m_IntA[9] = 5;
  frame->GetGameData().m_IntB[DataScene::kPhaseIndex] = 1;
  ClickFrame(5);
  // The click only marks the save as pending; the file is written during the next Frame().
  EXPECT_TRUE(scene->IsSavePending());
  // Drops the click's own sounds, so that CancelPlayed() below hears only what the save itself
  // started.
  Playing();
  Frame();
  EXPECT_FALSE(scene->IsSavePending());
  EXPECT_FALSE(CancelPlayed());
  ASSERT_TRUE(fs::exists(File("save006.sav")));
  const std::string bmp = Bytes(File("save006.bmp"));
  // The bitmap's file header and info header take 14 + 40 bytes, and the fields read below lie
  // inside them.
  ASSERT_GE(bmp.size(), 54u);
  // Reads two bytes, low one first. The casts to an unsigned byte keep a char above 127 from
  // spreading its sign into the result. Offsets 18, 22 and 28 hold width, height and bits per
  // pixel.
  const auto u16 = [&](std::size_t at) { return std::uint8_t(bmp[at]) | std::uint8_t(bmp[at + 1]) << 8; };
  EXPECT_EQ(u16(18), kThumbW);
  EXPECT_EQ(u16(22), kThumbH);
  EXPECT_EQ(u16(28), 24) << "a 24-bit picture";
  EXPECT_TRUE(scene->Summary(5).valid) << "the page is read again";
  EXPECT_NE(scene->Grid().Picture(5), nullptr);
  EXPECT_FALSE(scene->Grid().Upper(5)->IsPush());
  GL::CGameData back;
  ASSERT_TRUE(back.Load(DataScene::RecordFile(6)));
  EXPECT_EQ(back.m_IntA[9], 5);
  EXPECT_GE(back.m_IntB[0], 2000) << "stamped with the date";

  // A saved slot asks first; no leaves the slot as it was, yes saves it at the next frame.
  frame->GetGameData().m_IntA[9] = 6;
  ClickFrame(5);
  auto* msgbox = scene->Menu().GetMessageBox();
  ASSERT_TRUE(msgbox->IsOpen());
  EXPECT_EQ(msgbox->GetKind(), GF::CGameScript_MessageBoxTask::kKindMoreSave);
  Frames(20);
  ClickAt(box::kNoX, box::kBoxButtonY);
  Frames(20);
  EXPECT_FALSE(msgbox->IsOpen());
  EXPECT_FALSE(scene->Grid().Upper(5)->IsPush());
  ASSERT_TRUE(back.Load(DataScene::RecordFile(6)));
  // The game holds 6 by now, so a 5 in the file proves that the answer no wrote nothing.
  EXPECT_EQ(back.m_IntA[9], 5);
  ClickFrame(5);
  Frames(20);
  ClickAt(box::kYesX, box::kBoxButtonY);
  // Yes joins the same path as the click on an empty slot: pending first, written at the next
  // frame.
  EXPECT_TRUE(scene->IsSavePending());
  Frame();
  ASSERT_TRUE(back.Load(DataScene::RecordFile(6)));
  EXPECT_EQ(back.m_IntA[9], 6);

  // Confirmations off, or a box that cannot open: saved at once.
  for (int confirm : {0, 1}) {
    frame.reset();
    // Leaves the overwrite box out of the file, so confirmations are on but there is no box to
    // open. The pass for 0 runs earlier with the box still there, so only the setting keeps it
    // shut.
    if (confirm == 1) Write("cfg/MessageBox.ini", box::kBoxLayouts);
    Start(confirm, GF::kSceneSave);
    scene = Data(GF::kSceneSave);
    // The markers 10 and 11 differ from each other and from the 6 already saved, so each pass
    // proves its own write.
    frame->GetGameData().m_IntA[9] = 10 + confirm;
    ClickFrame(5);
    EXPECT_FALSE(scene->Menu().GetMessageBox()->IsOpen()) << confirm;
    Frame();
    ASSERT_TRUE(back.Load(DataScene::RecordFile(6)));
    EXPECT_EQ(back.m_IntA[9], 10 + confirm) << confirm;
  }
  EXPECT_EQ(Strays(), std::vector<std::string>{});
}

TEST_F(DataSceneTest, FailedSaveLeavesTheOldSlotByteForByte) {
  SaveRecord(3);
  // How many writes a record takes, so that the thumbnail's first write can be made to fail.
  int recordWrites = 0;
  {
    // Returning the requested count lets a transfer go on as normal, so this hook only counts.
    platform::testing::SetFileTransferHook([&](bool write, std::uint32_t requested) -> std::int64_t {
      if (write) ++recordWrites;
      return requested;
    });
    Start(0, GF::kSceneSave);
    frame->GetGameData().m_IntA[9] = 77;
    // Goes to a file of its own, leaving slot 3 alone, with the same marker that the cases below
    // save.
    ASSERT_TRUE(frame->SaveGame((dataHome_ / "probe.sav").string()));
    platform::testing::SetFileTransferHook(nullptr);
    frame.reset();
  }
  // With a count of 0 the second case would fail from write 1 and merely repeat the first.
  ASSERT_GT(recordWrites, 0);
  struct Case {
    const char* what;
    int failFrom;
    const char* file;
  };
  // The record is written before the thumbnail. If it took 3 writes, the second case would fail
  // from the 4th on, when the new record is complete but its picture is not.
  for (const Case& c : {Case{"every write", 1, "save003.sav"}, Case{"the thumbnail", recordWrites + 1, "save003.bmp"}}) {
    const std::string oldRecord = Bytes(File("save003.sav")), oldThumb = Bytes(File("save003.bmp"));
    Start(0, GF::kSceneSave);
    DataScene* scene = Data(GF::kSceneSave);
    frame->GetGameData().m_IntA[9] = 77;
    ClickFrame(2);
    Playing();
    int writes = 0;
    platform::testing::SetFileTransferHook([&](bool write, std::uint32_t requested) -> std::int64_t {
      if (!write) return requested;
      // Reads pass, and so do writes before failFrom; from that one on each write reports -1.
      return ++writes >= c.failFrom ? -1 : static_cast<std::int64_t>(requested);
    });
    // Set up after the click, so the log holds only what the saving frame prints.
    orvane_test::DebugCapture log;
    Frame();
    platform::testing::SetFileTransferHook(nullptr);
    EXPECT_EQ(Bytes(File("save003.sav")), oldRecord) << c.what;
    EXPECT_EQ(Bytes(File("save003.bmp")), oldThumb) << c.what;
    EXPECT_EQ(Strays(), std::vector<std::string>{}) << c.what;
    // One failed save gives one line from SaveSlot(), and it names the file that failed.
    int lines = 0;
    for (const std::string& line : log.Lines()) {
      if (line.find("CExecuteDataScene::SaveSlot()") == std::string::npos) continue;
      ++lines;
      EXPECT_NE(line.find(c.file), std::string::npos) << line;
    }
    EXPECT_EQ(lines, 1) << c.what;
    EXPECT_TRUE(CancelPlayed()) << c.what;
    EXPECT_TRUE(scene->Summary(2).valid);
    frame.reset();
  }
}

TEST_F(DataSceneTest, LoadFadesSixtyFramesThenRebuildsTheStackFromTheRecord) {
  SaveRecord(2, {2024, 6, 1, 12, 30, 0, 0}, 42);
  Start(1, GF::kSceneLoad);
  DataScene* scene = Data(GF::kSceneLoad);
  ASSERT_NE(scene, nullptr);
  EXPECT_EQ(At(Screen(), FrameAt(1).x + 1, FrameAt(1).y + 1), kBorderColour);
  frame->GetGameData().m_IntA[9] = 1;
  ClickFrame(0);  // disabled: nothing happens
  EXPECT_FALSE(scene->IsLoading());
  ClickFrame(1);
  ASSERT_TRUE(scene->IsLoading());
  EXPECT_EQ(scene->GetSelectedSlot(), 1);
  Cancel();  // held while loading
  EXPECT_TRUE(Commands().empty());
  // Two frames fewer than the fade's length, 58 for a fade of sixty. The marker is checked before
  // the last Frame(), so a load that came early would show.
  for (int i = 1; i < DataScene::kLoadFadeFrames - 1; ++i) Frame();
  EXPECT_EQ(frame->GetGameData().m_IntA[9], 1) << "not loaded before the fade's end";
  Frame();
  EXPECT_EQ(frame->GetGameData().m_IntA[9], 42);
  EXPECT_EQ(frame->GetCurrentScript(), "scene\\x.txt");
  EXPECT_EQ(frame->GetCurrentFunction(), "f");
  const auto commands = Commands();
  ASSERT_FALSE(commands.empty());
  // Only the part from the colon on is compared; the 0 is the tag of the script entry that
  // SaveRecord pushed.
  EXPECT_EQ(commands[0].substr(commands[0].find(':')), ":0") << "a jump into the saved script scene";
  EXPECT_EQ(scene->GetLoadPhase(), DataScene::kLoadDone);
  EXPECT_EQ(At(Screen(), FrameAt(1).x + 1, FrameAt(1).y + 1), 0u) << "black at the fade's end";
}

TEST_F(DataSceneTest, LoadThatCannotBeReadLeavesTheGameAndTheScreenStanding) {
  SaveRecord(1, {2024, 6, 1, 12, 30, 0, 0}, 42);
  Start(1, GF::kSceneLoad);
  DataScene* scene = Data(GF::kSceneLoad);
  frame->GetGameData().m_IntA[9] = 3;
  // The screen's caller below it on the call stack.
  frame->GetGameData().m_CallStack.push_front(GL::ScriptCallEntry(0, "scene\\caller.txt", "scene"));
  const std::list<GL::ScriptCallEntry> stack = frame->GetGameData().m_CallStack;
  ClickFrame(0);
  ASSERT_TRUE(scene->IsLoading());
  // The page has already read the slot as valid and the click was accepted, so the damage is met
  // only when the fade ends. The temporary stream closes the file at the end of this statement.
  std::ofstream(File("save001.sav"), std::ios::binary | std::ios::trunc) << "gone bad";
  orvane_test::DebugCapture log;
  Frames(DataScene::kLoadFadeFrames);
  EXPECT_EQ(frame->GetGameData().m_IntA[9], 3);
  EXPECT_TRUE(Commands().empty()) << "the screen stays";
  EXPECT_FALSE(scene->IsLoading());
  EXPECT_TRUE(scene->Grid().Upper(0)->IsDisable()) << "the page read again";
  // The call stack as it was: the screen's entry on top, so that cancel returns to its caller.
  ASSERT_EQ(frame->GetGameData().m_CallStack.size(), stack.size());
  EXPECT_EQ(frame->GetGameData().m_CallStack.back().tag, GF::kSceneLoad);
  EXPECT_EQ(frame->GetGameData().m_CallStack.front().file, "scene\\caller.txt");
  // The decoder's line says what is wrong with the file, the screen's what it does; each names it once.
  int lines = 0, decoder = 0;
  for (const std::string& line : log.Lines()) {
    if (line.find("save001.sav") == std::string::npos) continue;
    // rfind with position 0 matches only at the start of the line. The conditional picks which of
    // the two counters goes up.
    ++(line.rfind("CZip::Uncompress() ", 0) == 0 ? decoder : lines);
  }
  EXPECT_EQ(lines, 1);
  EXPECT_EQ(decoder, 1);
  EXPECT_EQ(Bytes(File("save001.sav")), "gone bad");
}

TEST_F(DataSceneTest, HoveredSlotShowsItsDetails) {
  // Chosen for missing digits: a year without thousands, and day, minute and second below ten.
  SaveRecord(1, {987, 12, 3, 14, 5, 9, 2});
  SaveRecord(2, {2024, 1, 2, 3, 4, 5, 250});
  Start(1, GF::kSceneLoad);
  DataScene* scene = Data(GF::kSceneLoad);
  ASSERT_NE(scene, nullptr);
  MoveTo(FrameAt(0).x + 4, FrameAt(0).y + 4);
  EXPECT_EQ(scene->GetHoveredSlot(), 0);
  auto screen = Screen();
  // Holds screen by reference, so after each new Screen() the same calls read the new picture.
  const auto colourAt = [&](int set, int p) { return At(screen, PlaceAt(set, p).x + 1, PlaceAt(set, p).y + 1); };
  const std::uint32_t none = 0;
  struct Expect {
    int set, place;
    std::uint32_t colour;
    const char* what;
  };
  // Place 0 is the units and higher places the higher digits. The slot number is filled up with
  // zeros, so slot 1 shows 001, while date and time leave missing digits undrawn.
  const std::vector<Expect> expected = {
      {0, 0, DigitColour(1), "number units"},  {0, 1, DigitColour(0), "number tens"},
      {0, 2, DigitColour(0), "number hundreds"}, {1, 0, DigitColour(7), "year units"},
      {1, 1, DigitColour(8), "year tens"},     {1, 2, DigitColour(9), "year hundreds"},
      {1, 3, none, "no thousands in 987"},     {1, 4, DigitColour(10), "mark 10"},
      {1, 5, DigitColour(2), "month units"},   {1, 6, DigitColour(1), "month tens"},
      {1, 7, DigitColour(11), "mark 11"},      {1, 8, DigitColour(3), "day units"},
      {1, 9, none, "no tens in day 3"},        {1, 10, DigitColour(12), "mark 12"},
      {2, 0, DigitColour(4), "hour units"},    {2, 1, DigitColour(1), "hour tens"},
      {2, 2, DigitColour(10), "mark 10"},      {2, 3, DigitColour(5), "minute 5"},
      {2, 4, none, "no tens in minute 5"},     {2, 5, DigitColour(11), "mark 11"},
      {2, 6, DigitColour(9), "second units"},  {2, 7, none, "no tens in second 9"},
      {2, 8, DigitColour(12), "mark 12"},      {3, 0, PhaseColour(2), "phase 2"},
  };
  for (const Expect& e : expected) EXPECT_EQ(colourAt(e.set, e.place), e.colour) << e.what;
  // A phase past the loaded cells draws none; the rest still shows.
  MoveTo(FrameAt(1).x + 4, FrameAt(1).y + 4);
  screen = Screen();
  EXPECT_EQ(colourAt(3, 0), none) << "phase 250";
  EXPECT_EQ(colourAt(0, 0), DigitColour(2));
  // A disabled frame, and nothing under the pointer, show none.
  for (POINT at : {POINT{FrameAt(2).x + 4, FrameAt(2).y + 4}, POINT{5, 470}}) {
    MoveTo(at.x, at.y);
    EXPECT_EQ(scene->GetHoveredSlot(), -1);
    screen = Screen();
    // Place 0 is drawn for any valid slot in the first three sets, and in set 3 it is the phase,
    // so one sample a set shows whether details are up.
    for (int set = 0; set < 4; ++set) EXPECT_EQ(colourAt(set, 0), none) << set;
  }
}

TEST_F(DataSceneTest, CategoryButtonsReactToThePointerAndChangeNothing) {
  SaveRecord(1);
  Start(1, GF::kSceneSave);
  DataScene* scene = Data(GF::kSceneSave);
  ASSERT_NE(scene, nullptr);
  // Clears the sounds of the start, so that the list below holds only what the pointer's move
  // caused.
  Playing();
  MoveTo(ButtonAt(12).x + 2, ButtonAt(12).y + 2);
  EXPECT_EQ(Playing(), std::vector<int>{GF::CMenuScreen::kPointerSound});
  // Id 12 is the third category button. It takes the pushed look, yet page 0, its button 20 and
  // the slots read for it stay as they were.
  Click(12);
  EXPECT_TRUE(scene->Menu().Button(12).IsPush());
  Frame();
  EXPECT_EQ(scene->GetPage(), 0);
  EXPECT_TRUE(scene->Menu().Button(20).IsPush());
  EXPECT_TRUE(scene->Summary(0).valid);
  EXPECT_TRUE(Commands().empty());
  EXPECT_FALSE(scene->IsSavePending());
}

}  // namespace
