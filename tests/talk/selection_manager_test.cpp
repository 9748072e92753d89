// The choice display: its layout keys, the option buttons from its own pool (present only while shown), the
// pointer handling, the saved state, and its picture on the software device.
#include "talk/selection/selection_manager.h"

#include "../gamebase/gamebase_device.h"
#include "base/app/initializer.h"
#include "talk/record/config_data.h"
#include "talk/record/setting_index.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

namespace {

using namespace VaduZiriZOV4er;
using Base::AppFrame::CInitializerScript;
using GameLibrary::CConfigData;
using GameLibrary::CTalkSelectionManager;
using GameLibrary::TalkSelectionManagerData;
namespace Setting = GameLibrary::Setting;

// Looks of every option picture: normal on row 0, pointed on row 1, pushed on row 2.
constexpr std::uint32_t kNormal = 0x2040C0u;
constexpr std::uint32_t kOver = 0x40C020u;
constexpr std::uint32_t kPushed = 0xC02040u;
constexpr std::uint32_t kPlate = 0x808000u;

class SelectionTest : public orvane_test::gamebase::DeviceBench {
 protected:
  void SetUp() override {
    DeviceBench::SetUp();
    config.SetDefaults();
    plate = WriteBmp("plate.bmp", 300, 200, [](int, int) { return kPlate; });
    for (int i = 0; i < 3; ++i) {
      labels.push_back(WriteBmp("option" + std::to_string(i + 1) + ".bmp", 100, 120, [](int, int y) {
        return y < 40 ? kNormal : y < 80 ? kOver : kPushed;
      }));
    }
  }
  void TearDown() override {
    manager.reset();
    DeviceBench::TearDown();
  }
  // The manager with the layout: plate at (50, 40), options 1-3 at (100, 100 x n), more keys as given.
  CTalkSelectionManager& Make(const std::string& more = "") {
    const std::string ini = (dataHome_ / "init.ini").string();
    std::ofstream(ini) << "SelectPlateFilename " << plate << "\nSelectPlatePosX 50\nSelectPlatePosY 40\n"
                       << "SelectButton1PosX 100\nSelectButton1PosY 100\nSelectButton2PosX 100\n"
                       << "SelectButton2PosY 200\nSelectButton3PosX 100\nSelectButton3PosY 300\n"
                       << more;
    keys = std::make_unique<CInitializerScript>(ini.c_str());
    manager = std::make_unique<CTalkSelectionManager>(&config, keys.get());
    return *manager;
  }
  CTalkSelectionManager& MakeShown(const std::string& more = "") {
    CTalkSelectionManager& m = Make(more);
    m.SetOptions(3, labels.data());
    m.Show();
    return m;
  }

  CConfigData config;
  std::string plate;
  std::vector<std::string> labels;
  std::unique_ptr<CInitializerScript> keys;
  std::unique_ptr<CTalkSelectionManager> manager;
};

TEST_F(SelectionTest, ReadsTheLayoutKeysIncludingPositionsBeyondTheNinthOption) {
  CTalkSelectionManager& m = Make("SelectButton9PosX 7\nSelectButton12PosX 640\nSelectButton12PosY 480\n");
  EXPECT_EQ(m.GetPlateFile(), plate);
  EXPECT_EQ(m.GetPlatePos().x, 50);
  EXPECT_EQ(m.GetPlatePos().y, 40);
  EXPECT_EQ(m.GetButtonPos(1).y, 200);
  EXPECT_EQ(m.GetButtonPos(8).x, 7);
  EXPECT_EQ(m.GetButtonPos(11).x, 640);
  EXPECT_EQ(m.GetButtonPos(11).y, 480);
  EXPECT_EQ(m.GetButtonPos(19).x, 0);  // no key
  EXPECT_FALSE(m.IsShown());
  EXPECT_EQ(m.GetPool().GetEntryCount(), 0);
}

TEST_F(SelectionTest, PicturesExistOnlyWhileShown) {
  CTalkSelectionManager& m = Make();
  m.SetOptions(3, labels.data());
  EXPECT_EQ(m.GetPool().GetEntryCount(), 0);
  m.Show();
  EXPECT_TRUE(m.IsShown());
  EXPECT_EQ(m.GetPool().GetEntryCount(), 3);
  EXPECT_TRUE(m.GetButton(2)->IsCreate());
  EXPECT_FALSE(m.GetButton(3)->IsCreate());
  EXPECT_EQ(m.GetButton(0)->GetPos().y, 100);
  m.Hide();
  EXPECT_EQ(m.GetPool().GetEntryCount(), 0);
  EXPECT_FALSE(m.GetButton(0)->IsCreate());
  EXPECT_EQ(Extent(Drawn([&] { m.Draw(); })), (RECT{0, 0, 0, 0}));

  // New options hide the display first.
  m.Show();
  m.SetOptions(2, labels.data());
  EXPECT_FALSE(m.IsShown());
  EXPECT_EQ(m.GetPool().GetEntryCount(), 0);
  EXPECT_EQ(m.GetCount(), 2);

  // Suspended, the pool gives back its video memory; resumed, it loads the pictures again.
  m.Show();
  m.Suspend();
  EXPECT_EQ(m.GetPool().GetEntryCount(), 2);
  m.Resume();
  EXPECT_EQ(At(Drawn([&] { m.Draw(); }), 150, 110), kNormal);
}

TEST_F(SelectionTest, RowsPerPictureComeFromTheDivideKeyAndDefaultToThree) {
  const struct {
    const char* key;
    int cellHeight;
  } cases[] = {{"", 40}, {"SelectPlateDivideNum 0\n", 40}, {"SelectPlateDivideNum -2\n", 40},
               {"SelectPlateDivideNum 2\n", 60}, {"SelectPlateDivideNum 1\n", 120}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.key);
    CTalkSelectionManager& m = MakeShown(c.key);
    EXPECT_EQ(m.GetButton(0)->GetSize().cy, c.cellHeight);
    EXPECT_EQ(m.GetButton(0)->GetSize().cx, 100);
  }
}

TEST_F(SelectionTest, TheFirstButtonThatTheClickPushesTakesTheInput) {
  CTalkSelectionManager& m = MakeShown();
  EXPECT_FALSE(m.HandleInput(false, 20, 20));
  EXPECT_FALSE(m.HandleInput(true, 20, 20));
  EXPECT_TRUE(m.HandleInput(false, 150, 220));  // the pointer alone over option 2
  EXPECT_TRUE(m.GetButton(1)->IsIntersectMouse());
  EXPECT_TRUE(m.HandleInput(false, 150, 320));  // over option 3
  EXPECT_TRUE(m.GetButton(2)->IsIntersectMouse());

  EXPECT_TRUE(m.HandleInput(true, 150, 220));  // a click on option 2
  EXPECT_TRUE(m.GetButton(1)->IsPushDown());
  EXPECT_TRUE(m.GetButton(1)->IsPush());
  EXPECT_FALSE(m.GetButton(0)->IsPush());
  // Option 3 saw no input in that frame: it still has the pointer of the frame before.
  EXPECT_TRUE(m.GetButton(2)->IsIntersectMouse());

  // The pushed option stays pushed (no release, no automatic release), drawn in its pushed look.
  for (int i = 0; i < 10; ++i) m.Update();
  EXPECT_TRUE(m.GetButton(1)->IsPush());
  EXPECT_FALSE(m.HandleInput(true, 150, 220));
  EXPECT_TRUE(m.GetButton(1)->IsPush());
  EXPECT_EQ(At(Drawn([&] { m.Draw(); }), 150, 210), kPushed);
}

TEST_F(SelectionTest, SavedStateRestoresOnlyAShownDisplay) {
  CTalkSelectionManager& m = Make();
  m.SetOptions(3, labels.data());
  TalkSelectionManagerData hidden;
  hidden.shown = false;
  hidden.count = 1;
  hidden.label[0] = labels[2];
  m.SetData(hidden);
  EXPECT_FALSE(m.IsShown());
  EXPECT_EQ(m.GetCount(), 3);
  EXPECT_EQ(m.GetLabel(0), labels[0]);
  EXPECT_EQ(m.GetData().count, 3);
  EXPECT_EQ(m.GetPool().GetEntryCount(), 0);

  TalkSelectionManagerData shown = hidden;
  shown.shown = true;
  m.SetData(shown);
  EXPECT_TRUE(m.IsShown());
  EXPECT_EQ(m.GetCount(), 1);
  EXPECT_EQ(m.GetLabel(0), labels[2]);
  EXPECT_EQ(m.GetLabel(1), "");
  const TalkSelectionManagerData back = m.GetData();
  EXPECT_TRUE(back.shown);
  EXPECT_EQ(back.count, 1);
  EXPECT_EQ(back.label[0], labels[2]);
  EXPECT_EQ(m.GetPool().GetEntryCount(), 1);
  m.Hide();
  EXPECT_FALSE(m.GetData().shown);
  EXPECT_EQ(m.GetData().count, 1);  // the options stay for the next Show
}

TEST_F(SelectionTest, ACountBeyondTwentyKeepsTwentyOptions) {
  CTalkSelectionManager& m = Make();
  std::vector<std::string> many(25, labels[0]);
  m.SetOptions(25, many.data());
  EXPECT_EQ(m.GetCount(), 20);
  EXPECT_EQ(m.GetData().count, 20);
  EXPECT_TRUE(log.Contains("CTalkSelectionManager::SetOptions() 選択肢の数が不正です:25"));
  m.Show();
  EXPECT_TRUE(m.GetButton(19)->IsCreate());
  EXPECT_EQ(m.GetPool().GetEntryCount(), 1);  // one picture shared by all twenty
  m.SetOptions(-1, labels.data());
  EXPECT_EQ(m.GetCount(), 0);
  m.Show();
  EXPECT_EQ(m.GetPool().GetEntryCount(), 0);
}

TEST_F(SelectionTest, MissingPicturesLeaveTheirPartsUndrawnAndUnhit) {
  CTalkSelectionManager& m = Make();
  const std::string options[] = {labels[0], (dataHome_ / "missing.bmp").string()};
  m.SetOptions(2, options);
  m.Show();
  EXPECT_TRUE(m.GetButton(0)->IsCreate());
  EXPECT_FALSE(m.GetButton(1)->IsCreate());
  EXPECT_FALSE(m.HandleInput(true, 150, 220));
  EXPECT_EQ(m.GetPool().GetEntryCount(), 1);
}

// The dark overlay covers the logical screen of the window type, drawn on a larger back buffer.
TEST_F(SelectionTest, DrawDarkensTheLogicalScreenThenDrawsThePlateAndTheButtons) {
  ASSERT_TRUE(window.SetClientSize(1024, 768));
  ASSERT_TRUE(device->CreateDevice());
  config.SetSetting(Setting::kWindowType, 12);
  config.UpdateScreenSize();
  ASSERT_EQ(config.GetScreenWidth(), 800);
  ASSERT_EQ(config.GetScreenHeight(), 600);
  CTalkSelectionManager& m = MakeShown();
  m.HandleInput(false, 150, 220);  // option 2 pointed

  ASSERT_TRUE(device->ClearTarget(0xFFFFFFFFu));
  ASSERT_TRUE(device->BeginScene());
  m.Draw();
  ASSERT_TRUE(device->EndScene());
  IDirect3DSurface8* back = device->GetBackBuffer();
  std::vector<std::uint32_t> pixels;
  UINT width = 0, height = 0;
  ASSERT_TRUE(platform::d3d8::testing::ReadSurface(back, &pixels, &width, &height));
  back->Release();
  ASSERT_EQ(width, 1024u);
  const auto at = [&](int x, int y) { return pixels[static_cast<std::size_t>(y) * width + x] & 0xFFFFFFu; };

  // White under black at alpha 160: 255 x 95 / 255 = 95 in each channel.
  const std::uint32_t dark = at(0, 0);
  EXPECT_NEAR(static_cast<int>(dark & 0xFF), 95, 1);
  EXPECT_EQ(dark, (dark & 0xFF) * 0x010101u);
  EXPECT_EQ(at(799, 599), dark);
  EXPECT_EQ(at(800, 300), 0xFFFFFFu);
  EXPECT_EQ(at(400, 600), 0xFFFFFFu);
  EXPECT_EQ(at(60, 50), kPlate);
  EXPECT_EQ(at(349, 239), kPlate);
  EXPECT_EQ(at(110, 110), kNormal);
  EXPECT_EQ(at(110, 210), kOver);
  EXPECT_EQ(at(110, 310), kNormal);
  EXPECT_EQ(at(150, 341), dark);  // below the last option's cell
}

}  // namespace
