// The overlay and body animation layers: the overlay runs as the image layer and draws nothing; the body
// animation's names, its clock (delay, catch-up, end), its pieces and frame picture in pixels at two screen
// widths, its look without animation, and its bad control files.
#include "../gamebase/gamebase_device.h"
#include "base/debug/debug_print.h"
#include "gamebase/texture/texture_pool.h"
#include "platform/testing.h"
#include "support/debug_capture.h"
#include "talk/image/cg_image_overlay.h"
#include "talk/record/config_data.h"
#include "talk/record/setting_index.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>

namespace orvane_test::talk {
namespace {

namespace GL = VaduZiriZOV4er::GameLibrary;
namespace fs = std::filesystem;

// Its red byte is 0x30, while the frame pictures here all have 0x40 (frame 1 is 0x401020), so a
// pixel count can tell the body from a frame.
constexpr std::uint32_t kBody = 0x306080;
constexpr const char* kPicture = "sys_2\\bodyA_x1ch_sit000_a.bmp";
// What kPicture turns into: the x gives way to 0, the three digits become 000, and the folder and
// the "bodyA_" part are dropped.
constexpr const char* kKey = "#t_01ch_sit000_a.bmp";

// The colour of frame picture n.
std::uint32_t FrameColour(int n) { return 0x400000u + static_cast<std::uint32_t>(n) * 0x1020u; }

// Bench for the layers over a hand-set clock: a test sets a time with At, draws, then reads
// pixels. The layers hold pointers to pool and config, so they must die before the fixture; here
// they are locals of the test bodies.
class BodyLayer : public orvane_test::gamebase::DeviceBench {
 protected:
  void SetUp() override {
    DeviceBench::SetUp();
    config.SetScreenSize(1280, 720);
    config.SetSetting(GL::Setting::kEffects, 1);
    // The names are relative: the test folder stands for the program folder.
    before = fs::current_path();
    // The working directory belongs to the whole process, so TearDown has to put it back for later
    // tests.
    fs::current_path(dataHome_);
    fs::create_directories(dataHome_ / "sys_2" / "01ch_si");
    WriteBmp("sys_2/bodyA_x1ch_sit000_a.bmp", 64, 64, [](int, int) { return kBody; });
    // Six pictures of 32 x 16, matching the frame count and rectangle size in the control line
    // below.
    for (int n = 0; n < 6; ++n) {
      char name[64];
      std::snprintf(name, sizeof name, "sys_2/01ch_si/t_01ch_sit%03d_a.bmp", n);
      WriteBmp(name, 32, 16, [n](int, int) { return FrameColour(n); });
    }
    // Six frames at rate 10, so 1000 / 10 = 100 ms each; then the rectangle, 32 wide and 16 high
    // with its corner at (16, 16) in the picture.
    Control(std::string(kKey) + " 6 10 32 16 16 16\n#end\n");
    platform::testing::SetClock([this] { return now; });
  }
  void TearDown() override {
    // The clock's lambda holds this fixture's address, so it must be taken out before the fixture
    // is gone.
    platform::testing::SetClock(nullptr);
    fs::current_path(before);
    DeviceBench::TearDown();
  }
  void Control(const std::string& text) {
    // Each call replaces the whole file, and the temporary stream closes at the end of the
    // statement, so a Load right after it reads the full text.
    std::ofstream(dataHome_ / "sys_2" / "anime_control.txt", std::ios::binary) << text;
  }
  // Builds a shown layer whose delay counts from the present value of now. The layer is returned
  // even when Load fails, so that a test can look at what is left of it; the result goes out
  // through loaded.
  std::unique_ptr<GL::CTalkCgImageBoobAnime> Layer(bool animate, bool* loaded = nullptr) {
    auto layer = std::make_unique<GL::CTalkCgImageBoobAnime>(&pool);
    layer->config = &config;
    const bool ok = layer->Load(kPicture, animate);
    if (loaded != nullptr) *loaded = ok;
    layer->Show();
    return layer;
  }
  // The layer's update at the clock's time.
  void At(GL::CTalkCgImageBoobAnime& layer, std::uint32_t ms) {
    // The time is set first because Update reads it through the clock.
    now = ms;
    layer.Update();
  }
  static int Count(const std::vector<std::uint32_t>& screen, std::uint32_t rgb) {
    // The top byte is masked off, so only the colour counts.
    return static_cast<int>(
        std::count_if(screen.begin(), screen.end(), [rgb](std::uint32_t p) { return (p & 0xFFFFFFu) == rgb; }));
  }

  VaduZiriZOV4er::GameBase::CTexturePool pool;
  GL::CConfigData config;
  fs::path before;
  std::uint32_t now = 1000;
};

TEST(BodyAnimeNames, DerivedFromThePictureName) {
  std::string key, path;
  // The character after "abcde_" becomes 0 and the digits 789 become 000. The frames' folder is
  // named by the first seven characters after "#t_".
  ASSERT_TRUE(GL::CTalkCgImageBoobAnime::DeriveNames("sys_2\\abcde_f5gh_ijk789_lm.bmp", &key, &path));
  EXPECT_EQ(key, "#t_05gh_ijk000_lm.bmp");
  EXPECT_EQ(path, "sys_2\\05gh_ij\\t_05gh_ijk000_lm.bmp");
  // The frame number fills the three digits, padded with zeros: 5 gives 005.
  EXPECT_EQ(GL::CTalkCgImageBoobAnime::FramePicture(path, 5), "sys_2\\05gh_ij\\t_05gh_ijk005_lm.bmp");
  EXPECT_EQ(GL::CTalkCgImageBoobAnime::FramePicture(path, 123), "sys_2\\05gh_ij\\t_05gh_ijk123_lm.bmp");
  // 26 characters are too few to name the frames; 27 are enough.
  EXPECT_FALSE(GL::CTalkCgImageBoobAnime::DeriveNames("sys_2\\abcde_f5gh_ijk789_l.", &key, &path));
  EXPECT_TRUE(GL::CTalkCgImageBoobAnime::DeriveNames("sys_2\\abcde_f5gh_ijk789_l.b", &key, &path));
}

TEST_F(BodyLayer, OverlayRunsAsTheImageLayerAndDrawsNothing) {
  // White, so that anything the overlay drew would show up against the empty screen.
  const std::string file = WriteBmp("plain.bmp", 32, 32, [](int, int) { return 0xFFFFFFu; });
  GL::CTalkCgImage image(&pool);
  GL::CTalkCgImageGlasses2 overlay(&pool);
  // Both layers get the same motion and script, so the plain image layer serves as the reference
  // for the overlay's state and position.
  for (GL::CTalkCgImage* layer : {&image, static_cast<GL::CTalkCgImage*>(&overlay)}) {
    layer->config = &config;
    ASSERT_TRUE(layer->Load(file));
    layer->SetInMotion(1, 3);
    layer->SetPosZ(40);
    layer->AddInfoAnime("pos_x 100 0 4");
    layer->StartInfoAnime(false);
  }
  EXPECT_EQ(overlay.GetKind(), GL::CG_TASK_GLASSES2);
  EXPECT_EQ(overlay.GetPosZ(), 0) << "no depth";
  image.BeginShow();
  overlay.BeginShow();
  for (int frame = 0; frame < 6; ++frame) {
    image.Update();
    overlay.Update();
    int ix = 0, ox = 0;
    image.GetPos(&ix, nullptr);
    overlay.GetPos(&ox, nullptr);
    EXPECT_EQ(overlay.GetState(), image.GetState()) << frame;
    EXPECT_EQ(ox, ix) << frame;
  }
  // Checked by value as well, since two layers stuck in the same early state would also pass the
  // comparison in the loop.
  EXPECT_EQ(overlay.GetState(), 2);
  EXPECT_EQ(Extent(Drawn([&] { overlay.Draw(); })), (RECT{0, 0, 0, 0}));
  EXPECT_FALSE(overlay.DrawThumbnail());
}

TEST_F(BodyLayer, FramesFollowTheClockAfterTheDelay) {
  DebugCapture log;
  // The switch is global, so its former value is kept and put back at the end.
  const bool wasEnabled = VaduZiriZOV4er::Base::Auxiliary::IsDebugPrintEnabled();
  VaduZiriZOV4er::Base::Auxiliary::SetDebugPrintEnabled(true);
  auto layer = Layer(true);
  ASSERT_TRUE(layer->IsAnimating());
  EXPECT_EQ(layer->GetFrameTime(), 100);
  // The layer was made at 1000, and the delay ends only when more than 500 ms have gone by.
  At(*layer, 1500);
  EXPECT_TRUE(layer->IsDelaying()) << "500 ms are not yet more than the delay";
  // This update ends the delay and starts the frame time: at 1600 only 99 ms have passed, so frame
  // 0 stays.
  At(*layer, 1501);
  EXPECT_FALSE(layer->IsDelaying());
  At(*layer, 1600);
  EXPECT_EQ(layer->GetFrameIndex(), 0);
  // 1701 - 1501 = 200 ms, two frames in one update. A step of more than one frame is logged with
  // its count.
  At(*layer, 1701);  // two frame times late
  EXPECT_EQ(layer->GetFrameIndex(), 2);
  EXPECT_EQ(log.Lines(), std::vector<std::string>{"コマ落ち：2コマ"});
  log.Clear();
  At(*layer, 1801);  // on time: no line
  EXPECT_EQ(layer->GetFrameIndex(), 3);
  // 300 ms since 1801 is three frames, and 3 + 3 reaches the count of 6: the animation ends and
  // the index goes back to 0.
  At(*layer, 2101);  // three frame times late
  EXPECT_EQ(layer->GetFrameIndex(), 0) << "past the last frame";
  EXPECT_FALSE(layer->IsAnimating());
  EXPECT_EQ(log.Lines(), std::vector<std::string>{"コマ落ち：3コマ"});

  // Three frame times late in the middle.
  log.Clear();
  // The new layer's delay starts at 2101, so 2602 is 501 ms later, and 2902 is three frame times
  // after that.
  layer = Layer(true);  // at 2101
  At(*layer, 2602);
  ASSERT_FALSE(layer->IsDelaying());
  At(*layer, 2902);
  EXPECT_EQ(layer->GetFrameIndex(), 3);
  EXPECT_EQ(log.Lines(), std::vector<std::string>{"コマ落ち：3コマ"});
  VaduZiriZOV4er::Base::Auxiliary::SetDebugPrintEnabled(wasEnabled);
}

TEST_F(BodyLayer, PiecesAroundTheRectangleAndTheFrameAtTwoWidths) {
  struct Case {
    int width;
    RECT picture;
    RECT rectangle;
  };
  // The picture at (128, 64); the rectangle (16, 16)-(48, 32) of the 64 x 64 picture.
  const Case cases[] = {{1280, {128, 64, 192, 128}, {144, 80, 176, 96}},
                        {800, {80, 40, 120, 80}, {90, 50, 110, 60}}};
  for (const Case& c : cases) {
    config.SetScreenSize(c.width, c.width * 9 / 16);
    // The case before left the clock at 5000; the times below count from 1000.
    now = 1000;
    auto layer = Layer(true);
    layer->SetPos(128, 64);
    // Two updates are needed: the first ends the delay, the second, 100 ms later, steps to frame
    // 1.
    At(*layer, 1501);
    At(*layer, 1601);
    ASSERT_EQ(layer->GetFrameIndex(), 1);
    auto screen = Drawn([&] { layer->Draw(); });
    const int area = (c.picture.right - c.picture.left) * (c.picture.bottom - c.picture.top);
    const int inside = (c.rectangle.right - c.rectangle.left) * (c.rectangle.bottom - c.rectangle.top);
    EXPECT_EQ(Extent(screen), c.picture) << c.width;
    EXPECT_EQ(Extent(screen, FrameColour(1)), c.rectangle) << c.width;
    // The extent gives only the outer edges; the count shows that there are no holes. At 1280 that
    // is 32 x 16 = 512 pixels of the frame and 4096 - 512 = 3584 of the body.
    EXPECT_EQ(Count(screen, FrameColour(1)), inside) << c.width;
    EXPECT_EQ(Count(screen, kBody), area - inside) << c.width << ": the four pieces cover the rest";

    // The same after a device reset.
    platform::d3d8::testing::SetStrictReset(true);
    ASSERT_TRUE(device->Restore());
    // No update lies between the two drawings, so the screens must match pixel for pixel.
    EXPECT_EQ(Drawn([&] { layer->Draw(); }), screen) << c.width;

    // After the last frame the picture is whole again.
    At(*layer, 5000);
    EXPECT_FALSE(layer->IsAnimating());
    screen = Drawn([&] { layer->Draw(); });
    EXPECT_EQ(Count(screen, kBody), area) << c.width;
  }
}

// Every frame of the animation in turn, one update a frame time, the whole picture before and after. With
// ORVANE_LAYER_SHEET_DIR set, each screen is also written there as "body_<step>.bmp" (orvane-scenario-sheet lays
// them into one picture).
TEST_F(BodyLayer, EachFramePictureInTurn) {
  const char* sheet = std::getenv("ORVANE_LAYER_SHEET_DIR");
  auto layer = Layer(true);
  layer->SetPos(100, 100);
  std::vector<std::uint32_t> inRectangle;
  for (int step = 0; step < 9; ++step) {
    // Step 0 falls within the delay, step 1 at 1501 ends it on frame 0, step 6 at 2001 shows frame
    // 5, and step 7 at 2101 runs past the end.
    At(*layer, step == 0 ? 1000 : 1401 + 100 * static_cast<std::uint32_t>(step));
    const auto screen = Drawn([&] { layer->Draw(); });
    // With the picture at (100, 100) the rectangle covers (116, 116)-(148, 132), so this point
    // lies inside it. The name is qualified because the fixture's own At hides the base's.
    inRectangle.push_back(orvane_test::gamebase::DeviceBench::At(screen, 130, 120));
    if (sheet != nullptr) {
      WriteBmp((fs::path(sheet) / ("body_" + std::to_string(step) + ".bmp")).string(), kWidth, 240,
               [&](int x, int y) { return orvane_test::gamebase::DeviceBench::At(screen, x, y); });
    }
  }
  // The whole picture while delaying, frames 0-5, then the whole picture again.
  const std::vector<std::uint32_t> expected = {kBody,          FrameColour(0), FrameColour(1), FrameColour(2),
                                               FrameColour(3), FrameColour(4), FrameColour(5), kBody, kBody};
  EXPECT_EQ(inRectangle, expected);
}

TEST_F(BodyLayer, WithoutAnimationItDrawsAsAnImageLayerWithoutDepth) {
  auto body = Layer(false);
  GL::CTalkCgImage image(&pool);
  image.config = &config;
  ASSERT_TRUE(image.Load(kPicture));
  image.Show();
  // Turn, scale and brightness are set alike on both, so any difference on the screen comes from
  // the body layer's own drawing.
  for (GL::CTalkCgImage* layer : {static_cast<GL::CTalkCgImage*>(body.get()), &image}) {
    layer->SetPos(200, 100);
    layer->SetRotate(40, 32, 32);
    layer->SetScale(1.5f, 0.75f, 10, 10);
    layer->SetBright(200);
  }
  EXPECT_FALSE(body->IsAnimating());
  // Well past the delay, to show that time alone starts no animation.
  At(*body, 3000);
  EXPECT_EQ(Drawn([&] { body->Draw(); }), Drawn([&] { image.Draw(); }));
  EXPECT_EQ(body->GetKind(), GL::CG_TASK_GLASSES2);
}

TEST_F(BodyLayer, BadControlFilesAndNames) {
  struct Case {
    std::string control;  // empty: no control file
    bool loads;
    bool animates;
    // Compared only when the case animates.
    int frames, frameTime;
    const char* why;
  };
  const std::string key = kKey;
  // At rate 5000 the division 1000 / 5000 gives 0, which is raised to 1 ms. The cap of 999 is the
  // highest number that three digits can name.
  const Case cases[] = {
      {key + " 6 0 32 16 16 16\n", true, false, 0, 0, "rate 0"},
      {key + " 6 5000 32 16 16 16\n", true, true, 6, 1, "rate 5000: frames of 1 ms"},
      {key + " 5000 10 32 16 16 16\n", true, true, 999, 100, "frame count capped"},
      {"#end\n" + key + " 6 10 32 16 16 16\n", true, false, 0, 0, "after #end"},
      {"#t_other 6 10 32 16 16 16\n", true, false, 0, 0, "no line, no #end"},
      {key + " 6 10 32 16 16\n", false, false, 0, 0, "line cut short"},
      {key + " 6 10 32 16 16 99999999999\n", false, false, 0, 0, "huge number"},
      {"", false, false, 0, 0, "no control file"},
  };
  for (const Case& c : cases) {
    // Removed first, or the case without a control file would read the one left by the case
    // before.
    fs::remove(dataHome_ / "sys_2" / "anime_control.txt");
    if (!c.control.empty()) Control(c.control);
    DebugCapture log;
    bool loaded = false;
    auto layer = Layer(true, &loaded);
    EXPECT_EQ(loaded, c.loads) << c.why;
    // A bad control file makes Load return false, yet the picture itself is kept.
    EXPECT_TRUE(layer->IsLoaded()) << c.why << ": the picture stays";
    EXPECT_EQ(layer->IsAnimating(), c.animates) << c.why;
    if (c.animates) {
      EXPECT_EQ(layer->GetFrameCount(), c.frames) << c.why;
      EXPECT_EQ(layer->GetFrameTime(), c.frameTime) << c.why;
      // The clock is not set back between cases; each layer's delay starts at the present now, so
      // 501 ms more ends it.
      At(*layer, now + 501);
      At(*layer, now + 1);  // one frame time of 1 ms or less: no division by zero
    }
    if (!c.loads) {
      const std::vector<std::string> lines = log.Lines();
      // Exactly one logged line may name the control file, whether it is broken or absent.
      EXPECT_EQ(std::count_if(lines.begin(), lines.end(),
                              [](const std::string& l) { return l.find("anime_control.txt") != std::string::npos; }),
                1)
          << c.why;
    }
  }
  // A name too short to name its frames, and a picture that cannot be loaded.
  GL::CTalkCgImageBoobAnime shortName(&pool);
  const std::string plain = WriteBmp("plain.bmp", 8, 8, [](int, int) { return 0xFFFFFFu; });
  // Nine characters are under the 27 needed, so the load succeeds as a still picture.
  EXPECT_TRUE(shortName.Load("plain.bmp", true));
  EXPECT_FALSE(shortName.IsAnimating());
  // Unlike a bad control file, a missing picture leaves the layer unloaded, even though it held
  // plain.bmp before.
  EXPECT_FALSE(shortName.Load("sys_2\\missingA_x1ch_sit000_a.bmp", true));
  EXPECT_FALSE(shortName.IsLoaded());
}

}  // namespace
}  // namespace orvane_test::talk
