// The scripted screens' yes/no box: its layout file (good, cut short, too many buttons, not a number, missing),
// the slide and fade of showing and hiding drawn on the software device, the buttons taking the pointer only
// once the box stands, and the backdrop made again after a device reset.
#include "scriptframe/frame/message_box_task.h"

#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <string>

#include "../gamebase/gamebase_device.h"
#include "graphics3d/device/restore.h"
#include "message_box_layout.h"
#include "support/temp_folder.h"

namespace {

namespace GF = VaduZiriZOV4er::GameFrameWithScript;
namespace GB = VaduZiriZOV4er::GameBase;
namespace G3D = VaduZiriZOV4er::Base::Graphics::Graphics3D;
using GF::CGameScript_MessageBoxTask;

// Colours as At reads them back: 0xRRGGBB with the top byte 0, so a background given as 0xFFFFFFFF
// is compared with 0xFFFFFF.
constexpr std::uint32_t kRed = 0xC80000u;
constexpr std::uint32_t kWhite = 0xFFFFFFu;

using orvane_test::scriptframe::BoxButton;
using orvane_test::scriptframe::kBoxLayouts;

class MessageBoxTest : public orvane_test::gamebase::DeviceBench {
 protected:
  void SetUp() override {
    DeviceBench::SetUp();
    // The box is given no path, so its layout file and the bare picture names are looked up from
    // the current folder; that has to be the test's own folder before a box is made.
    folder_ = std::make_unique<orvane_test::ScopedCurrentFolder>(dataHome_.string());
    std::filesystem::create_directories(dataHome_ / "cfg");
    WriteBmp("box.bmp", 200, 100, [](int, int) { return kRed; });
    // 40 x 100 holds five looks of 40 x 20 one below the other, which is how the layout's "1 5"
    // grid and its cells (0, 0) to (0, 4) cut it.
    for (const char* name : {"yes.bmp", "no.bmp"}) WriteBmp(name, 40, 100, [](int, int) { return 0x00C800u; });
  }
  void TearDown() override {
    // The box goes while pool, folder and device still stand, since it hands its pictures back to
    // the pool.
    box.reset();
    folder_.reset();
    DeviceBench::TearDown();
  }
  void Make(const std::string& text) {
    // The stream is a temporary, closed at the end of this statement, so the whole text is written
    // when the constructor below reads it.
    std::ofstream(dataHome_ / "cfg" / "MessageBox.ini", std::ios::binary) << text;
    box = std::make_unique<CGameScript_MessageBoxTask>(&pool, kWidth, kHeight);
  }
  std::vector<std::uint32_t> Screen(std::uint32_t background = 0xFF000000u) {
    // Drawing does not move the slide on; only Frames does. The backdrop is black, so on the
    // default black background Extent measures the box alone, and a white background is what makes
    // the backdrop visible.
    return Drawn([&] { box->Draw(); }, background);
  }
  void Frames(int n) {
    for (int i = 0; i < n; ++i) box->Update();
  }
  int Logged(const std::string& text) {
    int n = 0;
    for (const std::string& line : log.Lines()) n += line.find(text) != std::string::npos ? 1 : 0;
    return n;
  }

  std::unique_ptr<orvane_test::ScopedCurrentFolder> folder_;
  GB::CTexturePool pool;
  std::unique_ptr<CGameScript_MessageBoxTask> box;
};

TEST_F(MessageBoxTest, SlidesInFromAboveAsTheBackdropFadesInAndOutBelow) {
  Make(kBoxLayouts);
  ASSERT_TRUE(box->Open(CGameScript_MessageBoxTask::kKindExit));
  EXPECT_EQ(Extent(Screen()), (RECT{0, 0, 0, 0})) << "opened but not shown";
  box->Show();
  EXPECT_TRUE(box->IsOpen());
  EXPECT_TRUE(box->IsFading());
  EXPECT_EQ(Extent(Screen()), (RECT{0, 0, 0, 0})) << "frame 0: 100 above, alpha 0";
  EXPECT_EQ(box->GetOffset(), -100);
  // Seven of the 15 frames: alpha rises evenly, 255 * 7 / 15 = 119, while the offset keeps about
  // (8 / 15) squared of its 100 pixels, 28, so the box top is at 150 - 28 = 122.
  Frames(7);
  EXPECT_EQ(box->GetOffset(), -28);  // eased out: most of the way in after half the frames
  EXPECT_EQ(box->GetAlpha(), 119);
  const auto mid = Screen();
  EXPECT_EQ(Extent(mid), (RECT{200, 122, 400, 222}));
  // Red 200 at alpha 119 over black gives 93; the point lies on the box above its buttons, which
  // start at 172 by now.
  EXPECT_NEAR(static_cast<int>(At(mid, 210, 130) >> 16), 0xC8 * 119 / 255, 2);
  Frames(8);
  EXPECT_EQ(box->GetState(), CGameScript_MessageBoxTask::kOpen);
  const auto open = Screen(0xFFFFFFFFu);
  EXPECT_EQ(At(open, 210, 160), kRed);
  EXPECT_NEAR(static_cast<int>(At(open, 5, 5) & 0xFF), 255 - 100, 2) << "the backdrop: black at alpha 100";
  EXPECT_EQ(Extent(open, kRed), (RECT{200, 150, 400, 250}));

  box->Show();  // already open: nothing changes
  EXPECT_EQ(box->GetState(), CGameScript_MessageBoxTask::kOpen);
  box->Hide();
  Frames(7);
  EXPECT_GT(Extent(Screen()).top, 150);
  EXPECT_LT(box->GetAlpha(), 255);
  Frames(8);
  EXPECT_EQ(box->GetState(), CGameScript_MessageBoxTask::kClosed);
  EXPECT_FALSE(box->IsLoaded());
  EXPECT_EQ(pool.GetEntryCount(), 0) << "the pictures went back to the pool";
  box->Hide();  // closed: nothing happens
  EXPECT_EQ(box->GetState(), CGameScript_MessageBoxTask::kClosed);
  EXPECT_EQ(Extent(Screen()), (RECT{0, 0, 0, 0}));
}

TEST_F(MessageBoxTest, ButtonsTakeClicksOnlyOnceTheBoxStands) {
  Make(kBoxLayouts);
  ASSERT_TRUE(box->Open(CGameScript_MessageBoxTask::kKindExit));
  box->Show();
  for (int frame = 0; frame < CGameScript_MessageBoxTask::kSlideFrames; ++frame) {
    // The click of the last slide frame is set while the box still moves, so it does not count
    // even though that frame's Update leaves the box open.
    box->SetPointer(true, 240, 210);
    box->Update();
    EXPECT_FALSE(box->IsButtonPushDown(0)) << frame;
    EXPECT_FALSE(box->IsButtonPointedFirst(0)) << frame;
  }
  ASSERT_EQ(box->GetState(), CGameScript_MessageBoxTask::kOpen);
  box->SetPointer(false, 320, 210);
  EXPECT_TRUE(box->IsButtonPointedFirst(1));
  box->SetPointer(true, 320, 210);
  EXPECT_TRUE(box->IsButtonPushDown(1));
  EXPECT_FALSE(box->IsButtonPushDown(0));
  EXPECT_FALSE(box->IsButtonPushDown(2)) << "an empty slot";
  EXPECT_FALSE(box->IsButtonPushDown(10));

  // The box alone: shown, with no button anywhere.
  ASSERT_TRUE(box->Open(CGameScript_MessageBoxTask::kKindGoToTitle));
  box->Show();
  Frames(15);
  for (int i = 0; i < CGameScript_MessageBoxTask::kButtonCount; ++i) EXPECT_FALSE(box->HasButton(i)) << i;
  EXPECT_EQ(Extent(Screen(), kRed), (RECT{100, 100, 300, 200}));
  // A failed Open also lets go of the box that stood before.
  EXPECT_FALSE(box->Open(CGameScript_MessageBoxTask::kKindMoreSave)) << "no section: no box";
  EXPECT_FALSE(box->IsLoaded());
}

TEST_F(MessageBoxTest, TheBackdropIsMadeAgainAfterADeviceReset) {
  Make(kBoxLayouts);
  ASSERT_TRUE(box->Open(CGameScript_MessageBoxTask::kKindExit));
  box->Show();
  Frames(15);
  const auto before = Screen(0xFFFFFFFFu);
  RegistryPass(&G3D::CRestore3DResourceManager::ReleaseAll);
  RegistryPass(&G3D::CRestore3DResourceManager::RestoreAll);
  box->OnResetDevice();
  EXPECT_EQ(Screen(0xFFFFFFFFu), before);
  // Guards the comparison above: two pictures that both lacked the backdrop would be equal as
  // well.
  EXPECT_NE(At(before, 5, 5), kWhite);
}

TEST_F(MessageBoxTest, BadLayoutFilesKeepWhatWasReadAndLogTheLine) {
  std::string eleven = "#msgbox_exit\nbox.bmp\n0\t0\n1\t1\n0\t0\n";
  for (int i = 0; i < 11; ++i) eleven += BoxButton(i == 10 ? "no.bmp" : "yes.bmp", 50 * i, 0);
  eleven += "##\n";
  struct Case {
    std::string text;
    std::string logged;  // the file and line named
    int buttons;
  };
  const Case cases[] = {
      {eleven, "MessageBox.ini(86)", 10},
      // Cut inside the second button: its picture is taken, the rest of its lines stay 0.
      {"#msgbox_exit\nbox.bmp\n0\t0\n1\t1\n0\t0\n" + BoxButton("yes.bmp", 0, 0) + "no.bmp\n9\t9\n##\n",
       "MessageBox.ini(16)", 2},
      {"#msgbox_exit\nbox.bmp\n12x\t7\n1\t1\n0\t0\n##\n", "MessageBox.ini(3)", 0},
  };
  for (const Case& c : cases) {
    log.Clear();
    Make(c.text);
    // One complaint a file: the bad line is named and must not set off others for the lines after
    // it.
    EXPECT_EQ(Logged("MessageBox.ini("), 1) << c.logged;
    EXPECT_EQ(Logged(c.logged), 1) << c.logged;
    ASSERT_TRUE(box->Open(CGameScript_MessageBoxTask::kKindExit)) << c.logged;
    int buttons = 0;
    for (int i = 0; i < CGameScript_MessageBoxTask::kButtonCount; ++i) buttons += box->HasButton(i) ? 1 : 0;
    EXPECT_EQ(buttons, c.buttons) << c.logged;
  }
  // The third case's box still stands here, and its layout is read before the next Make replaces
  // it. "12x" keeps the digits before the letter.
  const auto* cut = box->GetLayout(0);
  EXPECT_EQ(cut->pos.x, 12);
  EXPECT_EQ(cut->pos.y, 7);
  Make(cases[1].text);
  EXPECT_EQ(box->GetLayout(0)->buttons[1].pos.x, 9);
  EXPECT_EQ(box->GetLayout(0)->buttons[1].grid.x, 0);
  EXPECT_EQ(box->GetLayout(0)->buttons[9].image, "");

  std::filesystem::remove(dataHome_ / "cfg" / "MessageBox.ini");
  box = std::make_unique<CGameScript_MessageBoxTask>(&pool, kWidth, kHeight);
  EXPECT_FALSE(box->Open(CGameScript_MessageBoxTask::kKindExit));
  EXPECT_FALSE(box->IsOpen());
}

}  // namespace
