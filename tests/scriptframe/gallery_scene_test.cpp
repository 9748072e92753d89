// The scripted picture gallery, its picture viewer and the replay gallery over fixture layouts and a fixture
// gallery table: sub-pages and page decorations, frames of unseen entries, a pointed entry's caption, the
// viewer's steps over unseen pictures, its plate and counter, the way back to the viewed page, grids and
// positions out of range, an empty table, and title and quit with and without confirmations.
#include <gtest/gtest.h>

#include "config_scene_fixture.h"
#include "scriptframe/frame/execute_cg_view_inner_scene.h"
#include "scriptframe/frame/execute_gallery_scene.h"

namespace {

using orvane_test::scriptframe::ConfigSceneBench;
namespace GF = VaduZiriZOV4er::GameFrameWithScript;
namespace box = orvane_test::scriptframe;
namespace Setting = VaduZiriZOV4er::GameLibrary::Setting;

// Gallery: a 3 x 3 grid, cell k's frame at FrameAt(k) (16 x 16), its thumbnail 20 pixels right of it (10 x 10).
// Table: page 0 has 19 entries (entry 0 holds pictures A, B, C with B unseen; entry 4 has nothing seen), page 1
// one unseen entry, page 2 13 entries, all seen. Viewer: a plate at the bottom, buttons 0-4 at ViewerButtonAt, the
// counter's five places at DigitPlace.
class GalleryTest : public ConfigSceneBench {
 protected:
  // Each picture is one flat colour, so a single screen pixel, such as (1, 1), tells which picture
  // the viewer shows.
  static constexpr std::uint32_t kPictureColours[3] = {0xC00000u, 0x00C000u, 0x0000C0u};  // A, B, C
  static POINT FrameAt(int k) { return POINT{20 + (k % 3) * 60, 100 + (k / 3) * 60}; }
  static POINT ViewerButtonAt(int id) { return POINT{10 + id * 20, 440}; }
  // Place 0 is the rightmost, and each further place lies 10 pixels to the left. With picture 1 of
  // 3 shown, places 3 to 0 hold the glyphs 1, 10, 0 and 3, glyph 10 being the separator.
  static POINT DigitPlace(int p) { return POINT{500 - 10 * p, 450}; }

  void SetUp() override {
    ConfigSceneBench::SetUp();
    WriteBmp("frame.bmp", 16, 16, [](int, int) { return 0x404040u; });
    WriteBmp("thumb.bmp", 10, 10, [](int, int) { return 0xE0E000u; });
    WriteBmp("page.bmp", 8, 8, [](int, int) { return 0x00E0E0u; });
    WriteBmp("plate.bmp", 200, 40, [](int, int) { return 0x202020u; });
    const char* abc[] = {"a.bmp", "b.bmp", "c.bmp"};
    for (int i = 0; i < 3; ++i) WriteBmp(abc[i], 16, 16, [i](int, int) { return kPictureColours[i]; });
    Write("cfg/CgViewScene.ini", GalleryLayout());
    Write("cfg/PlayViewScene.ini", GalleryLayout());
    Write("cfg/CgViewSceneInner.ini", ViewerLayout());
    // Every picture a file of its own, as the record marks pictures by file.
    std::string table = "#p,0,thumb.bmp,cap.bmp,,\n0,100,a.bmp,\n0,101,b.bmp,\n0,102,c.bmp,\n##\n";
    // Adds one entry with a single picture whose file name carries page and index, so Prepare()
    // can leave out one entry by name: add(0, 4) makes "e0_4.bmp". The second number of the
    // picture line stays distinct across the table: 11 to 28 on page 0, beside 100 to 102 of entry
    // 0, then 110, and 210 to 222.
    const auto add = [&](int page, int i) {
      const std::string file = "e" + std::to_string(page) + "_" + std::to_string(i) + ".bmp";
      WriteBmp(file, 4, 4, [](int, int) { return 0x808080u; });
      table += "#p," + std::to_string(page) + ",thumb.bmp,cap.bmp,,\n0," + std::to_string(page * 100 + i + 10) + "," +
               file + ",\n##\n";
    };
    for (int i = 1; i < 19; ++i) add(0, i);
    add(1, 0);
    for (int i = 0; i < 13; ++i) add(2, i);
    Write("cfg/cg_view.ini", table);
    // The return record is a global that outlives a fixture. Without this reset, a gallery could
    // open on the page and entry an earlier test left there.
    GF::g_CgViewReturn = GF::CgViewReturn{};
  }
  // Seen: every picture but B, entry 4's and page 1's.
  void Prepare() override {
    // A test sets nothingSeen before the Start() that is to run with no marks. It adds no marks
    // but does not remove any either, so a record saved earlier has to go separately.
    if (nothingSeen) return;
    for (const auto& entry : frame->GetConfig().GetCgViewTable()) {
      for (const auto& image : entry.images) {
        if (image.file != "b.bmp" && image.file != "e0_4.bmp" && image.file != "e1_0.bmp") {
          frame->GetConfig().MarkCgViewed(image.file);
        }
      }
    }
  }

  static std::string Looks() { return "1,1\n0,0\n0,0\n0,0\n0,0\n0,0\n"; }
  static std::string ButtonSection(const std::string& section, POINT at) {
    return section + "\nbutton.bmp\n" + std::to_string(at.x) + "," + std::to_string(at.y) + "\n" + Looks() + "##\n";
  }
  // Builds the layout both galleries share. The grid argument replaces the columns and rows, and
  // extra is appended after the last section, so a test can add a faulty section without touching
  // the valid ones.
  static std::string GalleryLayout(const std::string& grid = "3,3", const std::string& extra = "") {
    std::string text = "#page_frame_num\n" + grid + "\n##\n#frame\nframe.bmp\nframe.bmp\n" + Looks() + Looks() +
                       "20,100\n60,60\n20,100\n60,60\n40,100\n60,60\n500,300\n0,0\n1\n##\n";
    // The two decorations belong to page 2: the one for sub-page 1 at (600, 300) and the one for
    // sub-page 0 at (600, 320). PageObject() is asked for them as page * 10 + sub-page, so 21 and
    // 20.
    text += "#page_show_object\n2,1\npage.bmp\n600,300\n1,1\n0,0\n##\n";
    text += "#page_show_object\n2,0\npage.bmp\n600,320\n1,1\n0,0\n##\n";
    for (int id = 0; id < GF::CMenuScreen::kMenuButtonCount; ++id) {
      text += ButtonSection(GF::CMenuScreen::kMenuSections[id], ButtonAt(id));
    }
    text += ButtonSection("#button_return", ButtonAt(8));
    // Button ids count from 0 but section names from 01: id 10 is "#button_category_page01", id 19
    // is "#button_category_page10", and ids 20 to 29 follow the same pattern for sub-pages. The
    // zero padding stops at i = 9, which already gives two digits.
    for (int i = 0; i < 10; ++i) {
      const std::string n = (i < 9 ? "0" : "") + std::to_string(i + 1);
      text += ButtonSection("#button_category_page" + n, ButtonAt(10 + i));
      text += ButtonSection("#button_sub_page" + n, ButtonAt(20 + i));
    }
    return text + extra;
  }
  static std::string ViewerLayout() {
    std::string text = "#plate\nplate.bmp\n0,430\n1,1\n0,0\n##\n#number\n";
    for (int k = 0; k < 11; ++k) text += "digits.bmp,12,1," + std::to_string(k) + ",0\n";
    for (int p = 0; p < 5; ++p) text += std::to_string(DigitPlace(p).x) + "," + std::to_string(DigitPlace(p).y) + "\n";
    text += "##\n";
    // The order here sets which place each viewer button gets, as ViewerButtonAt() takes the index
    // in this array as the id. ClickViewer() is given the scene's own button constants, so both
    // have to stay in step.
    const char* sections[] = {"#button_auto", "#button_nextsub", "#button_nextcg", "#button_win", "#button_exit"};
    for (int id = 0; id < 5; ++id) text += ButtonSection(sections[id], ViewerButtonAt(id));
    // The next-picture button with a help line (cap_a.bmp at (300, 400), fading in).
    text += "#button_nextsub\nbutton.bmp\n" + std::to_string(ViewerButtonAt(1).x) + "," +
            std::to_string(ViewerButtonAt(1).y) + "\n" + Looks() + "cap_a.bmp\n300,400\n0\n0\n1\n##\n";
    return text;
  }

  // Looks the scene up anew on each call and gives null when no gallery of that kind exists. A
  // pointer kept across a Start() would refer to a scene of the earlier frame.
  GF::CExecuteGalleryScene* Gallery(int kind = GF::kSceneCgView) {
    return dynamic_cast<GF::CExecuteGalleryScene*>(frame->GetSceneControl()->m_TaskControl.GetTaskById(kind));
  }
  GF::CExecuteCgViewInnerScene* Viewer() {
    return dynamic_cast<GF::CExecuteCgViewInnerScene*>(
        frame->GetSceneControl()->m_TaskControl.GetTaskById(GF::kSceneCgViewInner));
  }
  // Uses the result of Gallery() unchecked, so the gallery of that kind must exist when this is
  // called.
  GF::CGameScript_ButtonSpriteTask& GalleryButton(int id, int kind = GF::kSceneCgView) {
    return Gallery(kind)->Menu().Button(id);
  }
  void ClickFrame(int k) { ClickAt(FrameAt(k).x + 3, FrameAt(k).y + 3); }
  // A click on a viewer button, then the frames the button takes to spring back.
  void ClickViewer(int id) {
    // One pixel inside the button's corner. The frames run here count towards anything timed in
    // frames, which the slideshow test subtracts again.
    ClickAt(ViewerButtonAt(id).x + 1, ViewerButtonAt(id).y + 1);
    Frames(kSpringBack);
  }
  static constexpr int kSpringBack = 8;
  // Enough frames for a scene change and its 20-frame transition.
  void Settle() { Frames(24); }
  // Lists the ids in the given range whose buttons are not disabled. For ids 20 to 29 the length
  // of the list is the number of sub-pages the current page offers.
  std::vector<int> Usable(int first, int count, int kind = GF::kSceneCgView) {
    std::vector<int> ids;
    for (int id = first; id < first + count; ++id) {
      if (!GalleryButton(id, kind).IsDisable()) ids.push_back(id);
    }
    return ids;
  }

  bool nothingSeen = false;
};

TEST_F(GalleryTest, SubPagesFramesAndPageDecorationsFollowTheTable) {
  Start(1, GF::kSceneCgView);
  ASSERT_NE(Gallery(), nullptr);
  EXPECT_TRUE(GalleryButton(2).IsPush()) << "this screen's own menu button";
  EXPECT_EQ(Usable(20, 10), (std::vector<int>{20, 21, 22})) << "19 entries on 3 x 3 cells";
  EXPECT_EQ(GalleryButton(23).m_Transform.alpha, 0);
  EXPECT_TRUE(GalleryButton(20).IsPush());
  // A cell whose entry has nothing seen still has its two frame sprites, both disabled. A cell
  // with no entry behind it has no sprite, and Upper() gives null, as cell 1 of the last sub-page
  // shows below.
  EXPECT_TRUE(Gallery()->Grid().Upper(4)->IsDisable()) << "nothing of entry 4 seen";
  EXPECT_TRUE(Gallery()->Grid().Lower(4)->IsDisable());
  EXPECT_FALSE(Gallery()->Grid().Upper(3)->IsDisable());
  auto screen = Screen();
  // The thumbnail starts 20 pixels right of the frame's corner, past the 16-pixel frame, so 21 is
  // one pixel inside it. For cell 3 at (20, 160) the pixel read is (41, 161).
  EXPECT_EQ(At(screen, FrameAt(3).x + 21, FrameAt(3).y + 1), 0xE0E000u) << "a seen entry's thumbnail";
  EXPECT_EQ(At(screen, FrameAt(4).x + 21, FrameAt(4).y + 1), 0u) << "no thumbnail for entry 4";

  Click(22);
  EXPECT_EQ(Gallery()->GetSubPage(), 2);
  // Sub-page 2 starts at entry 2 * 9 = 18, the last of the 19, so cell 0 is filled and cell 1 is
  // empty.
  EXPECT_NE(Gallery()->Grid().Upper(0), nullptr) << "entry 18";
  EXPECT_EQ(Gallery()->Grid().Upper(1), nullptr);

  Click(12);  // category page 2: 13 entries, two sub-pages
  EXPECT_EQ(Usable(20, 10), (std::vector<int>{20, 21}));
  EXPECT_EQ(Gallery()->PageObject(21)->m_Transform.alpha, 0);
  // Sub-page 2 was open before the page changed. The decoration of page 2, sub-page 0 being shown
  // means that changing the category page goes back to the first sub-page.
  EXPECT_EQ(Gallery()->PageObject(20)->m_Transform.alpha, 255);
  Click(21);
  EXPECT_EQ(Gallery()->PageObject(21)->m_Transform.alpha, 255);
  EXPECT_EQ(Gallery()->PageObject(20)->m_Transform.alpha, 0);
  screen = Screen();
  EXPECT_EQ(At(screen, 601, 301), 0x00E0E0u);
  EXPECT_EQ(At(screen, 601, 321), 0u);
  Click(10);
  EXPECT_EQ(Gallery()->PageObject(21)->m_Transform.alpha, 0);
}

// A pointed entry's caption (the table's second picture, at the layout's caption place) fades fully in, and out
// again once the pointer leaves the frames.
TEST_F(GalleryTest, APointedEntrysCaptionFadesInAndOut) {
  // SetUp() names this caption picture in the table but does not write it, so it has to exist
  // before Start().
  WriteBmp("cap.bmp", 8, 8, [](int, int) { return 0xD0D0D0u; });
  Start(1, GF::kSceneCgView);
  Set(Setting::kHelpCaptions, 1);
  Settle();
  // The background at the caption's place is read before the pointer reaches a frame. The fade-out
  // is compared with this value, and the assertion after it makes sure the two colours can be told
  // apart.
  const std::uint32_t empty = At(Screen(), 501, 301);
  ASSERT_NE(empty, 0xD0D0D0u);
  MoveTo(FrameAt(0).x + 3, FrameAt(0).y + 3);
  Frames(GF::CMenuCaptions::kMotionFrames + 2);
  EXPECT_EQ(At(Screen(), 501, 301), 0xD0D0D0u) << "entry 0's caption, all in";
  MoveTo(300, kHeight - 1);
  Frames(GF::CMenuCaptions::kMotionFrames + 2);
  EXPECT_EQ(At(Screen(), 501, 301), empty) << "all out";
}

TEST_F(GalleryTest, TheViewerStepsOverUnseenPicturesAndTheGalleryTurnsToTheLastOneShown) {
  Start(1, GF::kSceneCgView);
  ClickFrame(0);
  EXPECT_TRUE(Gallery()->IsReturning());
  Settle();
  ASSERT_NE(Viewer(), nullptr);
  EXPECT_NE(Gallery(), nullptr) << "the gallery stays below the viewer";
  EXPECT_EQ(Viewer()->GetPicture(), 0);
  auto screen = Screen();
  EXPECT_EQ(At(screen, 1, 1), kPictureColours[0]);
  EXPECT_EQ(At(screen, DigitPlace(0).x + 1, DigitPlace(0).y + 1), ConfigSceneBench::DigitColour(3)) << "3 pictures";
  EXPECT_EQ(At(screen, DigitPlace(1).x + 1, DigitPlace(1).y + 1), ConfigSceneBench::DigitColour(0));
  EXPECT_EQ(At(screen, DigitPlace(2).x + 1, DigitPlace(2).y + 1), ConfigSceneBench::DigitColour(10));
  EXPECT_EQ(At(screen, DigitPlace(3).x + 1, DigitPlace(3).y + 1), ConfigSceneBench::DigitColour(1)) << "picture 1";
  std::vector<int> shown;
  // From picture 0 the first step passes over B at index 1 and lands on 2; the second wraps round
  // past the end to 0.
  for (int i = 0; i < 2; ++i) {
    ClickViewer(GF::CExecuteCgViewInnerScene::kNextPictureButton);
    shown.push_back(Viewer()->GetPicture());
  }
  EXPECT_EQ(shown, (std::vector<int>{2, 0})) << "B is not seen";
  screen = Screen();
  EXPECT_EQ(At(screen, 1, 1), kPictureColours[0]);

  ClickViewer(GF::CExecuteCgViewInnerScene::kHideButton);
  // The plate moves one step at a time, and its step count equals kPlateSteps once it is fully
  // hidden. The buttons are tried at that point, and again during the way back.
  Frames(GF::CExecuteCgViewInnerScene::kPlateSteps);
  EXPECT_EQ(Viewer()->GetPlateStep(), GF::CExecuteCgViewInnerScene::kPlateSteps);
  ClickViewer(GF::CExecuteCgViewInnerScene::kNextPictureButton);
  EXPECT_EQ(Viewer()->GetPicture(), 0) << "the hidden plate's buttons do not react";
  // The pointer at the bottom edge of the screen brings the plate back. The frame count stops just
  // short of the full way, so that the next click falls before the buttons react again.
  MoveTo(300, kHeight - 1);
  Frames(GF::CExecuteCgViewInnerScene::kPlateSteps - 4);
  ClickAt(ViewerButtonAt(1).x + 1, ViewerButtonAt(1).y + 1);  // the plate's last step back
  EXPECT_EQ(Viewer()->GetPicture(), 0) << "not until the plate is all back";
  Frames(2);
  ClickViewer(GF::CExecuteCgViewInnerScene::kNextPictureButton);
  EXPECT_EQ(Viewer()->GetPicture(), 2);

  // Entries 1-9 are on the first sub-page up to 8; the next entries after 8 lie on sub-page 1.
  for (int i = 0; i < 9; ++i) ClickViewer(GF::CExecuteCgViewInnerScene::kNextEntryButton);
  EXPECT_EQ(Viewer()->GetEntry(), 10) << "entry 4 has nothing seen";
  ClickViewer(GF::CExecuteCgViewInnerScene::kExitButton);
  // Waits frame by frame for the viewer to go, because the gallery's returning state lasts a
  // limited time and has to be seen from its start. The bound of 40 keeps a viewer that stays from
  // hanging the test.
  for (int i = 0; i < 40 && Viewer() != nullptr; ++i) Frame();
  EXPECT_EQ(Viewer(), nullptr);
  GF::CExecuteGalleryScene* gallery = Gallery();
  ASSERT_NE(gallery, nullptr);
  ASSERT_TRUE(gallery->IsReturning());
  EXPECT_EQ(gallery->GetSubPage(), 1);
  EXPECT_TRUE(GalleryButton(21).IsPush());
  EXPECT_TRUE(gallery->Grid().Upper(1)->IsPush()) << "entry 10 is cell 1 of sub-page 1";
  // Clicks another cell on each returning frame. The mouse is locked for one frame at a time, and
  // entry 10's frame stays pushed until the state ends, when neither cell is left pushed.
  while (gallery->IsReturning()) {
    ClickFrame(2);
    EXPECT_EQ(mouse.lockedFrames, 1u);
    if (gallery->IsReturning()) {
      EXPECT_TRUE(gallery->Grid().Upper(1)->IsPush());
    }
  }
  EXPECT_FALSE(gallery->Grid().Upper(2)->IsPush()) << "the pointer is ignored while returning";
  EXPECT_FALSE(gallery->Grid().Upper(1)->IsPush());
  Frames(8);  // the way back's transition ends
  // Takes the commands queued so far, so that the comparison below sees just those of the next
  // click. That click on cell 2 of sub-page 1 gives entry 9 + 2 = 11.
  Commands();
  ClickFrame(2);
  EXPECT_EQ(GF::g_CgViewReturn.entry, 11);
  const std::string fastCall = std::to_string(VaduZiriZOV4er::GameBase::SceneTaskCommand::kCallFast);
  EXPECT_EQ(Commands(), (std::vector<std::string>{fastCall + ":" + std::to_string(GF::kSceneCgViewInner), "t1,20"}))
      << "the gallery stays suspended below the viewer";
}

TEST_F(GalleryTest, TheViewerKeepsWithinTheTableAndNeverSearchesWithoutEnd) {
  // The viewer takes its starting page and entry from the global return record, so it can be
  // started directly without a gallery below it. Page 2 has entries 0 to 12; the step past 12
  // wraps to entry 0 of the same page.
  GF::g_CgViewReturn = GF::CgViewReturn{2, 12, 0, false};  // the last entry of the last page
  Start(1, GF::kSceneCgViewInner);
  ASSERT_NE(Viewer(), nullptr);
  EXPECT_EQ(Viewer()->GetEntry(), 12);
  ClickViewer(GF::CExecuteCgViewInnerScene::kNextEntryButton);
  EXPECT_EQ(Viewer()->GetPage(), 2) << "past the last page it stays on the last page";
  EXPECT_EQ(Viewer()->GetEntry(), 0);

  GF::g_CgViewReturn = GF::CgViewReturn{1, 0, 0, false};  // a page with nothing seen: on to page 2
  Start(1, GF::kSceneCgViewInner);
  EXPECT_EQ(Viewer()->GetPage(), 2);

  // Leaving out the marks is not enough, since the next Start() would read the saved ones. The
  // frame has to be destroyed before the folder is removed, because its destruction writes the
  // record.
  nothingSeen = true;
  frame.reset();  // saves the record with its marks, which then goes
  std::filesystem::remove_all(dataHome_ / "Dunmel");
  GF::g_CgViewReturn = GF::CgViewReturn{0, 3, 0, false};
  Start(1, GF::kSceneCgViewInner);
  EXPECT_FALSE(Viewer()->HasPicture());
  ClickViewer(GF::CExecuteCgViewInnerScene::kAutoButton);
  ClickViewer(GF::CExecuteCgViewInnerScene::kNextEntryButton);
  ClickViewer(GF::CExecuteCgViewInnerScene::kNextPictureButton);
  // Runs long enough for the slideshow to come due as well, so a timed step, like the two button
  // steps, has to end its search with no picture found.
  Frames(GF::CExecuteCgViewInnerScene::kSlideshowFrames + 2);
  EXPECT_FALSE(Viewer()->HasPicture());
  EXPECT_EQ(At(Screen(), 1, 1), 0u);
  Cancel();
  EXPECT_TRUE(GF::g_CgViewReturn.returned);
  // A return names no scene, which the list shows as "3:-", whereas a jump is "0:" followed by its
  // scene id.
  EXPECT_EQ(Commands(), (std::vector<std::string>{"3:-", "t1,20"}));
}

// The viewer's pictures are loaded without the colour key: a picture's pure green (the key colour) shows.
TEST_F(GalleryTest, TheViewerShowsAPicturesKeyColouredPixels) {
  // Replaces the picture SetUp() wrote, before the viewer loads it. The left eight columns carry
  // the key colour and the right eight the usual one, so the pixels at x = 4 and x = 12 check one
  // half each.
  WriteBmp("a.bmp", 16, 16, [](int x, int) { return x < 8 ? 0x00FF00u : kPictureColours[0]; });
  GF::g_CgViewReturn = GF::CgViewReturn{0, 0, 0, false};
  Start(1, GF::kSceneCgViewInner);
  ASSERT_NE(Viewer(), nullptr);
  ASSERT_TRUE(Viewer()->HasPicture());
  const auto screen = Screen();
  EXPECT_EQ(At(screen, 12, 4), kPictureColours[0]);
  EXPECT_EQ(At(screen, 4, 4), 0x00FF00u);
}

TEST_F(GalleryTest, TheSlideshowStepsEvery301stFrameWhileItsButtonIsDown) {
  Start(1, GF::kSceneCgViewInner);
  Set(Setting::kHelpCaptions, 1);
  MoveTo(ViewerButtonAt(1).x + 1, ViewerButtonAt(1).y + 1);
  Frames(GF::CMenuCaptions::kMotionFrames + 2);
  EXPECT_EQ(At(Screen(), 301, 401), 0xC0C0C0u) << "the pointed button's help line";
  ClickViewer(GF::CExecuteCgViewInnerScene::kAutoButton);
  EXPECT_TRUE(Viewer()->IsSlideshow());
  // The click's frame, the 8 spring-back frames and kSlideshowFrames - 9 here make
  // kSlideshowFrames in all, with the picture still 0. The single frame after that steps it,
  // passing over B to 2.
  Frames(GF::CExecuteCgViewInnerScene::kSlideshowFrames - 1 - kSpringBack);  // the push's own frame counts
  EXPECT_EQ(Viewer()->GetPicture(), 0);
  Frames(1);
  EXPECT_EQ(Viewer()->GetPicture(), 2);
  ClickViewer(GF::CExecuteCgViewInnerScene::kAutoButton);
  EXPECT_FALSE(Viewer()->IsSlideshow());
}

TEST_F(GalleryTest, AFaultyLayoutIsLoggedByLineAndAReturnPastTheSubPagesEndsCleanly) {
  const std::string extra = "#page_show_object\n12,0\npage.bmp\n600,300\n1,1\n0,0\n##\n";
  Write("cfg/CgViewScene.ini", GalleryLayout("0,3", extra));
  log.Clear();
  Start(1, GF::kSceneCgView);
  int logged = 0;
  // Counts the messages that give the file name followed by an opening bracket, the form that
  // carries the line. Two are expected: one for the grid with 0 columns and one for the decoration
  // of page 12.
  for (const std::string& line : log.Lines()) logged += line.find("CgViewScene.ini(") != std::string::npos ? 1 : 0;
  EXPECT_EQ(logged, 2) << ::testing::PrintToString(log.Lines());
  EXPECT_EQ(Usable(20, 10), std::vector<int>{20}) << "no grid: one sub-page";
  EXPECT_EQ(Gallery()->Grid().Upper(0), nullptr);

  Write("cfg/CgViewScene.ini", GalleryLayout("40,40"));
  Start(1, GF::kSceneCgView);
  EXPECT_EQ(Gallery()->Grid().GetCellsPerPage(), GF::CMenuGrid::kMaxCells);
  // This entry would lie on sub-page 12, but the layout has ten sub-page buttons, so the result is
  // held at the last index, 9. Resume() is called directly to apply the record without a viewer.
  GF::g_CgViewReturn = GF::CgViewReturn{0, 12 * GF::CMenuGrid::kMaxCells + 3, 0, true};
  Gallery()->Resume();
  EXPECT_EQ(Gallery()->GetSubPage(), 9);
  Frames(GF::CExecuteGalleryScene::kReturnFrames + 1);
  Screen();

  // A thumbnail the pool cannot load: no picture, one log line, the frame of the seen entry still usable.
  Write("cfg/CgViewScene.ini", GalleryLayout());
  // The entry's picture a.bmp is one Prepare() marks, so the entry counts as seen and its frame
  // stays usable although the thumbnail is missing.
  Write("cfg/cg_view.ini", "#p,0,gone_thumbnail.bmp,cap.bmp,,\n0,1,a.bmp,\n##\n");
  log.Clear();
  Start(1, GF::kSceneCgView);
  Click(21);
  Click(20);  // the page built again
  EXPECT_EQ(log.Holding("gone_thumbnail.bmp"), 1) << "one line names the picture, once";
  EXPECT_EQ(Gallery()->Grid().Picture(0), nullptr);
  EXPECT_FALSE(Gallery()->Grid().Upper(0)->IsDisable());
}

TEST_F(GalleryTest, TheReplayGalleryShowsOneEmptySubPageWhosePageObjectsStillSwitch) {
  Start(1, GF::kScenePlayView);
  ASSERT_NE(Gallery(GF::kScenePlayView), nullptr);
  EXPECT_TRUE(GalleryButton(3, GF::kScenePlayView).IsPush());
  EXPECT_EQ(Usable(20, 10, GF::kScenePlayView), std::vector<int>{20});
  // Table and layout are the same as for the picture gallery, yet this kind fills no cells. The
  // decoration of page 2 still appears after the click on its category button.
  EXPECT_EQ(Gallery(GF::kScenePlayView)->Grid().Upper(0), nullptr);
  Click(12);
  EXPECT_EQ(Gallery(GF::kScenePlayView)->PageObject(20)->m_Transform.alpha, 255);
  EXPECT_EQ(Usable(20, 10, GF::kScenePlayView), std::vector<int>{20});
  Click(8);
  EXPECT_EQ(Commands(), (std::vector<std::string>{"3:-", "t1,20"})) << "the return button";
}

TEST_F(GalleryTest, TitleAndQuitActAtOnceWithoutConfirmationsAndAskWithThem) {
  for (int kind : {GF::kSceneCgView, GF::kScenePlayView}) {
    // The first argument turns the confirmations off (0) or on (1): with 0 the title button queues
    // its jump and the quit button exits at once.
    Start(0, kind);
    Click(6);
    EXPECT_EQ(Commands(), (std::vector<std::string>{"0:" + std::to_string(GF::kSceneClearJumpTitle), "t1,60"}));
    Click(7);
    EXPECT_TRUE(Gallery(kind)->Menu().IsExiting());
    Start(1, kind);
    Click(7);
    EXPECT_TRUE(Gallery(kind)->Menu().GetMessageBox()->IsOpen());
    EXPECT_FALSE(Gallery(kind)->Menu().IsExiting());
    // The box counts as open while it is still sliding in, so the click on its Yes button waits
    // until the slide has finished.
    Frames(GF::CGameScript_MessageBoxTask::kSlideFrames);
    ClickAt(box::kYesX, box::kBoxButtonY);
    EXPECT_TRUE(Gallery(kind)->Menu().IsExiting());
  }
}

}  // namespace
