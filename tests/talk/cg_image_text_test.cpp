// The text layer on the software device: a line rendered with a pinned IPA face and height, drawn again the same
// after a simulated device reset; faces outside the stock four; motion tracks taking effect only when finished;
// the manager's text creator with the command's arguments.
#include "../gamebase/gamebase_device.h"
#include "graphics3d/device/restore.h"
#include "talk/image/cg_image_manager.h"
#include "talk/image/cg_image_text.h"
#include "talk/record/config_data.h"
#include "talk/record/setting_index.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace orvane_test::talk {
namespace {

namespace GL = VaduZiriZOV4er::GameLibrary;
namespace G3D = VaduZiriZOV4er::Base::Graphics::Graphics3D;

// A Japanese line (CP932 at run time) with Latin letters.
const std::string kLine = "あいう漢字 ABC";

// Each test gets its own config, set to width 1280, where the image tests draw a layer unscaled,
// so the positions passed to SetPos can be compared directly with screen pixels.
class CgImageText : public orvane_test::gamebase::DeviceBench {
 protected:
  void SetUp() override {
    DeviceBench::SetUp();
    config.SetScreenSize(1280, 720);
    config.SetSetting(GL::Setting::kEffects, 1);
  }
  // Builds a shown layer of white text with a black edge at (20, 30). A failed Create is only
  // recorded, so the test still runs on with the layer.
  std::unique_ptr<GL::CTalkCgImageText> Text(int face, int height = 24) {
    auto text = std::make_unique<GL::CTalkCgImageText>();
    text->config = &config;
    EXPECT_TRUE(text->Create(kLine, 0xFFFFFFFFu, 0xFF000000u, 0, face, 0, height));
    text->Show();
    text->SetPos(20, 30);
    return text;
  }
  // The background 0x204060 is neither the text's white nor its edge's black, so both stand out
  // against it.
  std::vector<std::uint32_t> Screen(GL::CTalkCgImageText& text) {
    return Drawn([&] { text.Draw(); }, 0xFF204060u);
  }
  // Counts the pure white pixels; the mask drops alpha, so 0xFFFFFFFF and 0x00FFFFFF both count.
  static int Lit(const std::vector<std::uint32_t>& screen) {
    return static_cast<int>(std::count_if(screen.begin(), screen.end(), [](std::uint32_t p) {
      return (p & 0xFFFFFFu) == 0xFFFFFFu;
    }));
  }
  GL::CConfigData config;
};

TEST_F(CgImageText, ALineDrawsTheSamePixelsAfterADeviceReset) {
  auto text = Text(0);
  int w = 0, h = 0;
  text->GetSize(&w, &h);
  EXPECT_GT(w, 6 * 12);
  EXPECT_GE(h, 24);
  const auto before = Screen(*text);
  // Without this check, two blank screens would also pass the comparison at the end.
  EXPECT_GT(Lit(before), 100);
  const RECT extent = Extent(before, 0xFFFFFF);
  EXPECT_GE(extent.left, 20);
  EXPECT_GE(extent.top, 30);

  // Same order as a real reset: resources are released first, then restored.
  RegistryPass(&G3D::CRestore3DResourceManager::ReleaseAll);
  RegistryPass(&G3D::CRestore3DResourceManager::RestoreAll);
  // A device that came back with its pictures' contents lost.
  G3D::ITexture* picture = text->GetImage().GetTexture();
  ASSERT_NE(picture, nullptr);
  // Wiping the texture means the old glyphs cannot survive by themselves; OnResetDevice has to
  // render the line again for the screens to match.
  picture->Fill(0);
  text->OnResetDevice();
  EXPECT_TRUE(Screen(*text) == before);
}

TEST_F(CgImageText, FacesOutsideTheStockFourRenderAsFaceZero) {
  const auto gothic = Screen(*Text(0));
  EXPECT_TRUE(Screen(*Text(5)) == gothic);
  EXPECT_TRUE(Screen(*Text(-1)) == gothic);
  EXPECT_FALSE(Screen(*Text(2)) == gothic) << "the Mincho face draws other glyphs";
  // 32 against the default 24, with the same face, so only the height can make the difference.
  EXPECT_FALSE(Screen(*Text(0, 32)) == gothic) << "the height is used";
}

TEST_F(CgImageText, TracksMoveTheTextOnlyThroughFinish) {
  auto text = Text(0);
  text->AddInfoAnime("pos_x 300 0 10\nbright 0 0 10");
  text->StartInfoAnime(false);
  // The x of 20 expected below is the one Text() set, not this loop's count.
  for (int i = 0; i < 20; ++i) text->Update();
  int x = 0, y = 0;
  text->GetPos(&x, &y);
  EXPECT_EQ(x, 20) << "the play is not stepped frame by frame";
  EXPECT_EQ(text->GetBright(), 255);
  // Finishing applies both tracks' end values at once: x goes from 20 to 300 and bright from 255
  // to 0.
  text->FinishInfoAnime();
  text->GetPos(&x, &y);
  EXPECT_EQ(x, 300);
  EXPECT_EQ(text->GetBright(), 0);
}

TEST_F(CgImageText, TheManagerCreatesTheTextWithTheCommandsArguments) {
  GL::CTalkCgImageManager manager(&config, nullptr);
  // The two colours differ, as do style 3, face 1, width 0 and height 28, so swapped arguments
  // would show up in the style checks.
  manager.CreateCgText(20, true, kLine, 0xFFFF0000u, 0xFF0000FFu, 3, 1, 0, 28);
  ASSERT_TRUE(manager.LastCreateSucceeded());
  auto* text = dynamic_cast<GL::CTalkCgImageText*>(manager.GetLayerTask(20));
  // The cast gives null for a missing layer as well as for one of another type, so this stops the
  // test before text is dereferenced.
  ASSERT_NE(text, nullptr);
  EXPECT_EQ(text->GetKind(), GL::CG_TASK_TEXT);
  EXPECT_EQ(text->GetText(), kLine);
  const GL::CTalkCgImageText::Style& style = text->GetStyle();
  EXPECT_EQ(style.textColour, 0xFFFF0000u);
  EXPECT_EQ(style.edgeColour, 0xFF0000FFu);
  EXPECT_EQ(style.drawStyle, 3);
  EXPECT_EQ(style.face, 1);
  EXPECT_EQ(style.fontWidth, 0);
  EXPECT_EQ(style.fontHeight, 28);
}

}  // namespace
}  // namespace orvane_test::talk
