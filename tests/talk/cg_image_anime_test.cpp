// The frame animation and the scripted animation on the software device: the strip cut into frames, the speed
// rules, the cross-fade's alphas over a known background (also off the screen's edges and wider than it), the
// render textures going back to the device's pool, the effects switch, a device reset and the thumbnail; the
// animation text's timing, its refusals and its bad files, the size classes and the clamped alpha.
#include "../gamebase/gamebase_device.h"
#include "graphics3d/device/device_caps.h"
#include "graphics3d/device/restore.h"
#include "graphics3d/texture/d3d_texture_pool.h"
#include "support/debug_capture.h"
#include "talk/image/cg_image_anime.h"
#include "talk/image/cg_image_anime2.h"
#include "talk/image/cg_image_manager.h"
#include "talk/record/config_data.h"
#include "talk/record/setting_index.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <filesystem>
#include <functional>
#include <fstream>
#include <string>
#include <vector>

namespace orvane_test::talk {
namespace {

namespace GL = VaduZiriZOV4er::GameLibrary;
namespace G3D = VaduZiriZOV4er::Base::Graphics::Graphics3D;
namespace fs = std::filesystem;

// The strip's four bands of 25 pixels, none the colour key.
constexpr std::uint32_t kBands[4] = {0xE02020u, 0x2040E0u, 0xE0C020u, 0x20C0C0u};
// The background under the cross-fades. The expected colour there is a blend of the two frames
// alone, so a fade that let this grey through would miss it.
constexpr std::uint32_t kGrey = 0x808080u;

// Compares two colours channel by channel and returns the largest difference. The top byte is left
// out, so alpha never counts: 0xFFE02020 against 0x00DF2120 gives 1.
int Near(std::uint32_t a, std::uint32_t b) {
  int worst = 0;
  for (int shift = 0; shift < 24; shift += 8)
    worst = std::max(worst, std::abs(static_cast<int>((a >> shift) & 0xFF) - static_cast<int>((b >> shift) & 0xFF)));
  return worst;
}

// b over a at the alpha.
std::uint32_t Blend(std::uint32_t a, std::uint32_t b, int alpha) {
  // Works on the three low bytes only, so the result has a zero top byte, like the entries of
  // kBands.
  std::uint32_t out = 0;
  for (int shift = 0; shift < 24; shift += 8) {
    const int ca = static_cast<int>((a >> shift) & 0xFF);
    const int cb = static_cast<int>((b >> shift) & 0xFF);
    // The weights add up to 255, which keeps a channel within its byte and gives exactly a at
    // alpha 0 and b at 255. The division truncates: red 0xE0 under 0x20 at alpha 63 is (32 * 63 +
    // 224 * 192) / 255 = 176.
    out |= static_cast<std::uint32_t>((cb * alpha + ca * (255 - alpha)) / 255) << shift;
  }
  return out;
}

// Fixture for the frame animation: one configuration and one strip on disk, shared by the
// animations a test makes. The animations keep a pointer to the configuration, so a setting
// changed in the middle of a test reaches those already made. As a fixture member it outlives the
// animations, which are locals of the test body.
class CgImageAnime : public orvane_test::gamebase::DeviceBench {
 protected:
  void SetUp() override {
    DeviceBench::SetUp();
    config.SetScreenSize(1280, 720);  // positions are screen pixels
    config.SetSetting(GL::Setting::kEffects, 1);
    // Column 99 is white instead of the fourth band. Cut into three frames of 33 the strip uses
    // columns 0 to 98, so white on the screen would betray a frame that runs into the remainder.
    strip = WriteBmp("strip.bmp", 100, 20, [](int x, int) { return x == 99 ? 0xFFFFFFu : kBands[x / 25]; });
  }
  std::unique_ptr<GL::CTalkCgImageAnime> Anime(const std::string& file, int frames, int speed, bool crossFade) {
    auto anime = std::make_unique<GL::CTalkCgImageAnime>();
    anime->config = &config;
    // EXPECT and not ASSERT, because a fatal assertion only compiles in a function returning void.
    // A failed load is therefore reported and the test goes on with the object.
    EXPECT_TRUE(anime->Create(file, frames, crossFade));
    anime->SetFrameSpeed(speed);
    anime->Show();
    return anime;
  }
  GL::CConfigData config;
  std::string strip;
};

// Frame width is the strip's width divided by the count, rounded down. A count of 0 is taken as 1,
// and a count that leaves less than one pixel per frame refuses the file.
TEST_F(CgImageAnime, TheStripIsCutIntoFramesOfEqualWidth) {
  auto three = Anime(strip, 3, 1, false);
  int w = 0, h = 0;
  three->GetSize(&w, &h);
  EXPECT_EQ(w, 33) << "100 / 3, the last column unused";
  EXPECT_EQ(h, 20);
  three->SetPos(10, 10);
  // The rectangle is the position plus one frame: 10 + 33 = 43 across and 10 + 20 = 30 down.
  EXPECT_EQ(Extent(Drawn([&] { three->Draw(); })), (RECT{10, 10, 43, 30}));
  three->Update();  // frame 1 starts at column 33 of the strip
  EXPECT_EQ(At(Drawn([&] { three->Draw(); }), 10, 15), kBands[1]);

  // Zero frames asked for: the whole strip becomes a single frame, all 100 columns wide.
  auto one = Anime(strip, 0, 1, false);
  EXPECT_EQ(one->GetFrameCount(), 1);
  one->GetSize(&w, &h);
  EXPECT_EQ(w, 100);

  GL::CTalkCgImageAnime empty;
  // Both start at 7 so that the zeros below can only have been written by GetPos.
  int x = 7, y = 7;
  empty.GetPos(&x, &y);
  EXPECT_EQ(x, 0);
  EXPECT_EQ(y, 0);
  EXPECT_FALSE(empty.Create("missing.bmp", 4, false));
  // 100 / 101 is 0 columns a frame, so Create fails although the file itself can be read.
  EXPECT_FALSE(empty.Create(strip, 101, false)) << "frames narrower than a pixel";
  EXPECT_FALSE(empty.IsLoaded());
}

// A positive speed is the number of frames stepped in one update, wrapping at the frame count:
// speed 3 over 4 frames goes 0, 3, 2, 1, 0. Speed 0 behaves as 1. A negative speed is the number
// of updates a frame lasts, during which the fade value climbs: at -4 it reads 0, 63, 127, 191,
// and then the next frame starts at 0 again.
TEST_F(CgImageAnime, SpeedsAdvanceFramesAndTheFadeValue) {
  struct Case {
    int speed;
    std::vector<int> frames;  // after each update
    // Left empty where the case makes no statement about the fade value.
    std::vector<int> fades;
  };
  const Case cases[] = {
      {0, {1, 2, 3, 0, 1}, {0, 0, 0, 0, 0}},
      {1, {1, 2, 3, 0, 1}, {0, 0, 0, 0, 0}},
      {3, {3, 2, 1, 0, 3}, {}},
      {INT_MAX, {3, 2, 1, 0, 3}, {}},  // INT_MAX mod 4 = 3, at once
      {-4, {1, 1, 1, 1, 2, 2, 2, 2, 3}, {0, 63, 127, 191, 0, 63, 127, 191, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.speed);
    auto anime = Anime(strip, 4, c.speed, true);
    std::vector<int> frames, fades;
    // The length of the expected list decides how many updates run, so a longer trace needs only
    // more numbers in the table.
    for (std::size_t i = 0; i < c.frames.size(); ++i) {
      anime->Update();
      frames.push_back(anime->GetCurrentFrame());
      fades.push_back(anime->GetFadeValue());
    }
    EXPECT_EQ(frames, c.frames);
    if (!c.fades.empty()) {
      EXPECT_EQ(fades, c.fades);
    }
  }
}

// Draws the first four updates of a fade from frame 0 to frame 1 and compares single columns with
// the blend worked out here. The positions make the drawn rectangle lie inside the screen, hang
// over its left edge, or cover its whole width.
TEST_F(CgImageAnime, CrossFadeShowsTheNewFrameFadingInEvenPartlyOffTheScreen) {
  // A wide strip of two frames, 800 pixels each: wider than the 640-pixel target.
  const std::string wide =
      WriteBmp("wide.bmp", 1600, 10, [](int x, int) { return x < 800 ? kBands[0] : kBands[1]; });
  // Frames of 100 pixels: at x = -50 the screen shows the frame's columns 50 to 99 in its own
  // columns 0 to 49, so the probes at 0 and 40 both hit the picture.
  const std::string pair = WriteBmp("pair.bmp", 200, 10, [](int x, int) { return x < 100 ? kBands[0] : kBands[1]; });
  struct Case {
    const char* name;
    std::string file;
    int frames;
    int x;
    std::vector<int> probes;  // screen columns inside the frame
  };
  const Case cases[] = {
      {"on the screen", strip, 4, 100, {100, 124}},
      {"50 pixels off the left edge", pair, 2, -50, {0, 40}},
      {"wider than the screen", wide, 2, -100, {0, 320, 639}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto anime = Anime(c.file, c.frames, -4, true);
    anime->SetPos(c.x, 100);
    anime->SetBright(255);
    for (int update = 0; update < 4; ++update) {
      anime->Update();  // frame 1 with fade values 0, 63, 127, 191
      // The fade value expected after this update: 0, then 64 - 1 = 63, 128 - 1 = 127 and 192 - 1
      // = 191. The subtraction is left out at 0, where it would give -1.
      const int alpha = update * 64 - (update > 0 ? 1 : 0);
      const auto screen = Drawn([&] { anime->Draw(); }, 0xFF000000u | kGrey);
      for (int px : c.probes) {
        const std::uint32_t want = Blend(kBands[0], kBands[1], alpha);
        // Two steps a channel are allowed, since Blend truncates once at the end while the drawing
        // may round differently.
        EXPECT_LE(Near(At(screen, px, 105), want), 2)
            << "update " << update << " column " << px << ": " << std::hex << At(screen, px, 105) << " want " << want;
      }
      // Row 99 lies just above the picture, whose top is at 100. The maximum keeps the column on
      // the screen when the position is negative: x = -50 probes column 2.
      EXPECT_EQ(At(screen, std::max(c.x, 0) + 2, 99), kGrey) << "the background above stays";
    }
  }
}

// Runs a thousand fading frames and watches the pool's entry count, which would grow if a frame
// kept its render texture. Then it denies the pool any memory and expects the draw to fall back to
// the plain current frame.
TEST_F(CgImageAnime, RenderTexturesGoBackToThePoolAndAFullPoolDrawsWithoutTheFade) {
  auto anime = Anime(strip, 4, -4, true);
  anime->SetDirectFade(false);  // an opaque frame drawn texel for pixel takes no render texture
  G3D::CD3DTexturePool* pool = device->GetTexturePool();
  // One update and one complete scene, with no pixels looked at: only what the pool holds
  // afterwards matters here.
  const auto frame = [&] {
    anime->Update();
    device->ClearTarget(0xFF000000u);
    device->BeginScene();
    anime->Draw();
    device->EndScene();
  };
  frame();
  // Taken after the first frame, when the pool has had to create what a fade needs; the later
  // frames must manage with the same entries.
  const std::size_t entries = pool->GetEntryCount();
  EXPECT_GE(entries, 1u);
  for (int i = 0; i < 999; ++i) frame();
  EXPECT_EQ(pool->GetEntryCount(), entries);
  EXPECT_LE(pool->GetEntryCount(), 2u);

  // The pool has to be emptied before the budget goes to 0. An idle texture left in it could be
  // handed out again, and the refusal under test would not happen.
  pool->_ReleaseAllTexture();
  const std::uint32_t budget = pool->GetBudget();
  pool->SetBudget(0);
  // Starts only now, so the count below sees just the lines of the one update and draw that
  // follow.
  DebugCapture capture;
  anime->Update();
  const auto screen = Drawn([&] { anime->Draw(); }, 0xFF000000u | kGrey);
  // The budget goes back before the checks, so the pool is not left at 0 whatever they find.
  pool->SetBudget(budget);
  const std::vector<std::string> lines = capture.Lines();
  EXPECT_EQ(std::count(lines.begin(), lines.end(), std::string("CD3DTexturePool::CreateTexture() プールサイズオーバー")), 1);
  // This is update 1001 at four updates a frame: 1000 / 4 + 1 = 251, and 251 mod 4 is frame 3,
  // with its fade value at 0. A working cross-fade would still show frame 2 at that moment, so the
  // colour of frame 3 proves the plain draw.
  EXPECT_EQ(At(screen, 5, 5), kBands[anime->GetCurrentFrame()]) << "the current frame drawn plainly";
}

// The direct fade (an opaque frame laid over straight from its texture) against the render texture's path, over
// a picture of noise: the same bytes wherever the frame stands, and the render texture wherever the shortcut would
// change a pixel.
TEST_F(CgImageAnime, TheDirectFadeDrawsTheRenderTexturesPixels) {
  // A hash of the coordinates, so neighbouring texels differ but every run gets the same picture.
  // The products are unsigned and wrap by design, and the shift by 8 leaves 24 bits of colour.
  const auto noise = [](int x, int y) {
    const std::uint32_t h = (static_cast<std::uint32_t>(x) * 73856093u) ^ (static_cast<std::uint32_t>(y) * 19349663u);
    const std::uint32_t rgb = (h * 2654435761u) >> 8;
    return rgb == 0x00FF00u ? 0x00FE00u : rgb;  // never the colour key
  };
  const std::string opaque = WriteBmp("noise.bmp", 120, 40, noise);
  const std::string tiled = WriteBmp("tiled.bmp", 800, 40, noise);  // frames of 400 pixels: tiles reaching past
  // The remainder by 60, the width of one frame, puts a key-coloured texel at column 7, row 9 of
  // both frames. One such texel is enough to rule the shortcut out.
  const std::string keyed =
      WriteBmp("keyed.bmp", 120, 40, [&](int x, int y) { return x % 60 == 7 && y == 9 ? 0x00FF00u : noise(x, y); });
  G3D::CTextureMulti background;
  // The same noise with its axes swapped, so the background differs from the frames and changes
  // from pixel to pixel. A draw that is shifted or blended wrongly has little chance of matching
  // by accident.
  const std::string back = WriteBmp("back.bmp", kWidth, kHeight, [&](int x, int y) { return noise(y, x); });
  ASSERT_TRUE(background.LoadFromFile(back.c_str(), D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, false));
  G3D::CD3DTexturePool* pool = device->GetTexturePool();
  struct Case {
    const char* name;
    bool direct;  // the shortcut is taken
    // Called on the finished animation before its first update; it may change the configuration as
    // well as the animation.
    std::function<void(GL::CTalkCgImageAnime&)> set;
    // Null stands for the opaque noise strip.
    const std::string* file = nullptr;
  };
  const Case cases[] = {
      {"inside", true, [](GL::CTalkCgImageAnime& a) { a.SetPos(100, 100); }},
      {"off the left and top", true, [](GL::CTalkCgImageAnime& a) { a.SetPos(-50, -7); }},
      {"off the right and bottom", true, [](GL::CTalkCgImageAnime& a) { a.SetPos(600, 460); }},
      {"in tiles", true, [](GL::CTalkCgImageAnime& a) {
         a.SetPos(200, 300);
         // Makes sure that the 400-pixel frame really is split into several tiles across. Without
         // this the case would pass while testing the same as a small frame.
         EXPECT_GT(a.GetFrame(0)->GetTexture()->GetTileCount().cx, 1);
       }, &tiled},
      {"shaken", true, [](GL::CTalkCgImageAnime& a) { a.SetPos(100, 100), a.SetShakeOffset(3, -2); }},
      {"a see-through texel", false, [](GL::CTalkCgImageAnime& a) { a.SetPos(100, 100); }, &keyed},
      {"dimmed", false, [](GL::CTalkCgImageAnime& a) { a.SetPos(100, 100), a.SetBright(200); }},
      {"additive", false, [](GL::CTalkCgImageAnime& a) { a.SetPos(100, 100), a.SetDrawMode(1); }},
      {"turned", false, [](GL::CTalkCgImageAnime& a) { a.SetPos(100, 100), a.SetRotate(10, 30, 20); }},
      {"scaled", false, [](GL::CTalkCgImageAnime& a) { a.SetPos(100, 100), a.SetScale(1.5f, 1.0f, 0, 0); }},
      {"the new frame at depth", false,
       [](GL::CTalkCgImageAnime& a) { a.SetPos(100, 100), a.GetFrame(1)->SetPosZ(5); }},
      {"the old frame at depth", true,
       [](GL::CTalkCgImageAnime& a) { a.SetPos(100, 100), a.GetFrame(0)->SetPosZ(5); }},
      {"blurred", false, [](GL::CTalkCgImageAnime& a) { a.SetPos(100, 100), a.SetBlur(40); }},
      {"an 800-pixel screen", false, [this](GL::CTalkCgImageAnime& a) {
         a.SetPos(100, 100);
         // Alters the configuration shared by the whole loop, which is why each round starts by
         // setting the size back.
         config.SetScreenSize(800, 600);
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Has to come before the case's own setup, which may choose another screen size.
    config.SetScreenSize(1280, 720);
    auto anime = Anime(c.file != nullptr ? *c.file : opaque, 2, -4, true);
    c.set(*anime);
    for (int update = 0; update < 3; ++update) {
      anime->Update();  // frame 1 fading in: 0, 63, 127
      std::vector<std::uint32_t> screens[2];
      // Draws the same moment twice, first through the render texture and then with the shortcut
      // allowed. No update runs between the two, so the fade value is equal, and the flag doubles
      // as the index of the screen.
      for (const bool direct : {false, true}) {
        anime->SetDirectFade(direct);
        // An empty pool before each draw turns the entry count afterwards into a witness: still 0
        // means that this draw took no render texture.
        pool->_ReleaseAllTexture();
        screens[direct] = Drawn([&] {
          background.Draw(0.0f, 0.0f, 0xFFFFFFFFu);
          anime->Draw();
        });
        // Asked only in the round that permits the shortcut. Equal pixels alone would not show
        // whether it was used, so the path is checked apart from the picture.
        if (direct) { EXPECT_EQ(pool->GetEntryCount() == 0, c.direct) << "update " << update; }
      }
      EXPECT_TRUE(screens[0] == screens[1]) << "update " << update;
    }
  }
  config.SetScreenSize(1280, 720);
}

// The setting is switched off after the animation was made, so it has to be obeyed while running.
// With effects on, speed 1 would show frames 1, 2 and 3 in these three rounds.
TEST_F(CgImageAnime, EffectsOffShowsTheFirstFrameStill) {
  auto anime = Anime(strip, 4, 1, true);
  config.SetSetting(GL::Setting::kEffects, 0);
  for (int i = 0; i < 3; ++i) {
    anime->Update();
    EXPECT_EQ(At(Drawn([&] { anime->Draw(); }), 5, 5), kBands[0]);
  }
}

// Imitates a reset by hand: resources released, then restored, then their contents wiped.
// OnResetDevice must bring back the pixels in the middle of a fade, with frame 1 at fade value 63
// after two updates.
TEST_F(CgImageAnime, ADeviceResetKeepsThePixels) {
  auto anime = Anime(strip, 4, -4, true);
  anime->SetPos(30, 40);
  anime->Update();
  anime->Update();
  const auto before = Drawn([&] { anime->Draw(); }, 0xFF000000u | kGrey);
  RegistryPass(&G3D::CRestore3DResourceManager::ReleaseAll);
  RegistryPass(&G3D::CRestore3DResourceManager::RestoreAll);
  // Comes after the restore pass, so that whatever that pass put back is gone too and only
  // OnResetDevice can refill the frames.
  for (int i = 0; i < anime->GetFrameCount(); ++i) anime->GetFrame(i)->GetTexture()->Fill(0);  // contents lost
  anime->OnResetDevice();
  const auto after = Drawn([&] { anime->Draw(); }, 0xFF000000u | kGrey);
  // Guards the comparison below: two screens showing nothing but background would be equal as
  // well. The point (35, 45) is inside the frame, which starts at (30, 40).
  EXPECT_NE(At(after, 35, 45), kGrey);
  EXPECT_TRUE(after == before);
}

TEST_F(CgImageAnime, TheThumbnailDrawsCellZeroOfTheSmallStripInTheLayersSize) {
  const fs::path before = fs::current_path();
  // The strip is named by a relative path here, and so is its small copy under obj/small, so both
  // are looked up from the working directory.
  fs::current_path(dataHome_);
  fs::create_directories(dataHome_ / "obj" / "small");
  WriteBmp("anim.bmp", 100, 20, [](int x, int) { return kBands[x / 25]; });
  WriteBmp("obj/small/anim.bmp", 20, 4, [](int x, int) { return kBands[3 - x / 5]; });  // reversed bands
  auto anime = Anime("anim.bmp", 4, 1, false);
  // The layer moves on to frame 1, whose small cell is kBands[2], while the large frame 0 is
  // kBands[0]. Only cell 0 of the small strip gives the kBands[3] expected below.
  anime->Update();  // the thumbnail still shows cell 0
  anime->SetPos(10, 10);
  const auto screen = Drawn([&] { EXPECT_TRUE(anime->DrawThumbnail()); });
  // The small cell is 20 / 4 = 5 by 4 pixels but fills the layer's 25 by 20, hence 10 + 25 = 35
  // and 10 + 20 = 30.
  EXPECT_EQ(Extent(screen), (RECT{10, 10, 35, 30}));
  EXPECT_EQ(At(screen, 20, 20), kBands[3]);
  // The working directory belongs to the whole process, so later tests need it put back.
  fs::current_path(before);
}

// ---- the scripted animation ---------------------------------------------------------------------------------

class CgImageAnime2 : public CgImageAnime {
 protected:
  std::string Text(const std::string& name, const std::string& body) {
    const std::string path = (dataHome_ / name).string();
    // Binary mode writes the bytes as given, without line-end translation, so a byte-order mark or
    // a cut-off last line reaches the reader unchanged.
    std::ofstream(path, std::ios::binary) << body;
    return path;
  }
  // A sheet of 2 x 2 cells of 10 pixels: red, blue / yellow, cyan.
  std::string Sheet() {
    // The band index is row * 2 + column: the pixel (15, 5) is in column 1 of row 0 and gets
    // kBands[1].
    return WriteBmp("cells.bmp", 20, 20, [](int x, int y) { return kBands[(y / 10) * 2 + x / 10]; });
  }
  std::unique_ptr<GL::CTalkCgImageAnime2> Play(const std::string& text, int speed, bool loop) {
    auto anime = std::make_unique<GL::CTalkCgImageAnime2>();
    anime->config = &config;
    // The last two arguments are the effects switch and the texture memory. 1 GiB is far above
    // kSmallTextureMemory, so the limit on picture size plays no part in tests that use this
    // helper.
    EXPECT_TRUE(anime->Create(text, speed, loop, true, 1u << 30));
    return anime;
  }
};

// A frame's duration is used up by speed / 1000 per update: duration 3 lasts three updates at
// speed 1000 and six at 500. Frames without a positive duration are passed over within the same
// update.
TEST_F(CgImageAnime2, FramesChangeOnTheirUpdates) {
  const std::string sheet = Sheet();
  struct Case {
    const char* name;
    std::string body;
    int speed;
    bool loop;
    std::vector<int> frames;  // after each update; -1 once unloaded
  };
  // A #frame line following this holds picture, column, row, x, y, alpha and duration, in that
  // order. The picture number counts the #init lines from 0.
  const std::string head = "#anime_text\n#init " + sheet + " 2 2\n";
  // In the first case update 3 leaves frame 0, skips frame 1 with its duration of 0 and lands on
  // frame 2, which stays for two updates; update 5 is back at 0. If no frame has a positive
  // duration, a looping update must still return instead of going round for ever.
  const Case cases[] = {
      {"speed 1000: duration 3 gives way in the third update, duration 0 at once",
       head + "#frame 0 0 0 0 0 255 3\n#frame 0 1 0 0 0 255 0\n#frame 0 0 1 0 0 255 2\n", 1000, true,
       {0, 0, 2, 2, 0, 0, 0}},
      {"speed 500: in the sixth", head + "#frame 0 0 0 0 0 255 3\n#frame 0 1 1 0 0 255 3\n", 500, true,
       {0, 0, 0, 0, 0, 1, 1}},
      {"not looping: ends unloaded", head + "#frame 0 0 0 0 0 255 1\n#frame 0 1 0 0 0 255 1\n", 1000, false,
       {1, -1, -1}},
      {"all durations 0, looping: each update returns", head + "#frame 0 0 0 0 0 255 0\n#frame 0 1 0 0 0 255 0\n",
       1000, true, {0, 0}},
      {"negative durations, looping", head + "#frame 0 0 0 0 0 255 -5\n#frame 0 1 0 0 0 255 -1\n", 1000, true,
       {0, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto anime = Play(Text("a.txt", c.body), c.speed, c.loop);
    std::vector<int> frames;
    for (std::size_t i = 0; i < c.frames.size(); ++i) {
      anime->Update();
      // An animation that does not loop unloads itself after its last frame, so the frame number
      // is read only while it is loaded.
      frames.push_back(anime->IsLoaded() ? anime->GetCurrentFrame() : -1);
    }
    EXPECT_EQ(frames, c.frames);
  }
}

// Frame 0 draws cell (1, 0) at an offset of (5, 6) with an alpha above the range, frame 1 has an
// alpha below it, and frames 2 to 4 name a picture, a column and a row that do not exist.
TEST_F(CgImageAnime2, DrawsTheFramesCellByTheSizeClass) {
  const std::string sheet = Sheet();
  const std::string text =
      Text("d.txt", "#anime_text // cells\n#init " + sheet + ",2,2\n#frame 0 1 0 5 6 300 10\n#frame 0 0 0 0 0 -3 10\n"
                    "#frame 7 0 0 0 0 255 1\n#frame 0 2 0 0 0 255 1\n#frame 0 0 5 0 0 255 1\n");
  auto anime = Play(text, 1000, true);
  anime->SetPos(100, 100);
  struct Case {
    int sizeClass;
    RECT extent;
  };
  // The corner stays at 100 + 5 and 100 + 6 in the classes that draw, and only the cell shrinks:
  // 10, 8 and 6 pixels for classes 0, 1 and 2. Class 3 draws nothing.
  for (const Case c : {Case{0, RECT{105, 106, 115, 116}}, Case{1, RECT{105, 106, 113, 114}},
                       Case{2, RECT{105, 106, 111, 112}}, Case{3, RECT{0, 0, 0, 0}}}) {
    config.SetSetting(GL::Setting::kWidthClass, c.sizeClass);
    const auto screen = Drawn([&] { anime->Draw(); });
    EXPECT_EQ(Extent(screen), c.extent) << "size class " << c.sizeClass;
    if (c.sizeClass == 0) {
      EXPECT_EQ(At(screen, 108, 108), kBands[1]) << "alpha 300 draws as 255";
    }
  }
  config.SetSetting(GL::Setting::kWidthClass, 0);
  // Frame 0 has duration 10, so at speed 1000 the tenth update brings frame 1.
  for (int i = 0; i < 10; ++i) anime->Update();
  EXPECT_EQ(anime->GetCurrentFrame(), 1);
  EXPECT_EQ(Extent(Drawn([&] { anime->Draw(); })), (RECT{0, 0, 0, 0})) << "alpha -3 draws as 0";
  // A missing picture, a column and a row outside the grid: nothing, one update each.
  for (int frame = 2; frame <= 4; ++frame) {
    // Frame 1 also lasts ten updates before frame 2 appears; frames 2 and 3 last one each.
    for (int i = 0; i < (frame == 2 ? 10 : 1); ++i) anime->Update();
    EXPECT_EQ(anime->GetCurrentFrame(), frame);
    EXPECT_EQ(Extent(Drawn([&] { anime->Draw(); })), (RECT{0, 0, 0, 0})) << frame;
  }
}

TEST_F(CgImageAnime2, TextsThatAreRefusedOrDrawNothing) {
  const std::string sheet = Sheet();
  // Opened before the first text is read, so the check for silence further down covers both the
  // bare and the huge one.
  DebugCapture capture;
  // Only #init lines: created, but not loaded and drawing nothing; counts below 1 count as 1.
  auto bare = Play(Text("bare.txt", "#anime_text\n#init " + sheet + " 0 -4\n"), 1000, true);
  EXPECT_FALSE(bare->IsLoaded());
  ASSERT_EQ(bare->GetImages().size(), 1u);
  EXPECT_EQ(bare->GetImages()[0].columns, 1);
  EXPECT_EQ(bare->GetImages()[0].rows, 1);
  EXPECT_EQ(Extent(Drawn([&] { bare->Draw(); })), (RECT{0, 0, 0, 0}));

  // Huge numbers and a text cut short read as far as they go, drawing nothing out of range.
  auto huge = Play(Text("huge.txt", "#anime_text\n#init " + sheet + " 99999999999 2147483647\n#frame 0 2147483647 "
                                                                     "-2147483648 2147483647 2147483647 255 2147483647\n#fra"),
                   INT_MAX, true);
  // The position and the frame's own x offset are both INT_MAX, a sum that does not fit in an int.
  huge->SetPos(INT_MAX, INT_MIN);
  for (int i = 0; i < 3; ++i) huge->Update();
  EXPECT_EQ(Extent(Drawn([&] { huge->Draw(); })), (RECT{0, 0, 0, 0}));

  EXPECT_TRUE(capture.Lines().empty());

  // Texts that cannot be used are named with the reason, each once however often it is asked for.
  GL::CTalkCgImageAnime2 anime;
  anime.config = &config;
  const struct {
    std::string file;
    const char* reason;
  } refused[] = {
      {(dataHome_ / "missing.txt").string(), "it is missing or cannot be opened"},
      {Text("wrong.txt", "#anime\n#frame 0 0 0 0 0 255 1\n"), "it holds no line the game can use"},
      {Text("empty.txt", ""), "it is empty"},
  };
  for (const auto& r : refused) {
    // The second attempt must fail just as the first did, but without another line in the log.
    for (int again = 0; again < 2; ++again) EXPECT_FALSE(anime.Create(r.file, 1000, true, true, 1u << 30)) << r.file;
    EXPECT_EQ(capture.Lines(),
              std::vector<std::string>{"CTalkCgImageAnime2::Create() アニメーション設定を読めません:" + r.file + " (" +
                                       r.reason + ")"});
    capture.Clear();
  }
  // The three bytes in front are a UTF-8 byte-order mark; the heading behind them must still be
  // recognised.
  const std::string ok = Text("ok.txt", "\xEF\xBB\xBF#anime_text\n#init " + sheet + " 2 2\n#frame 0 0 0 0 0 255 1\n");
  EXPECT_FALSE(anime.Create(ok, 1000, true, false, 1u << 30)) << "no animation while the effects are off";
  // Exactly at the limit a small sheet is accepted: 20 x 20 x 4 is only 1600 bytes.
  EXPECT_TRUE(anime.Create(ok, 1000, true, true, GL::CTalkCgImageAnime2::kSmallTextureMemory));

  // At 40 MiB a set of pictures of 3 MiB (1024 x 768 x 4) is refused; above it, it loads.
  const std::string big = WriteBmp("big.bmp", 1024, 384, [](int, int) { return kGrey; });
  const std::string pair =
      Text("pair.txt", "#anime_text\n#init " + big + " 1 1\n#init " + big + " 1 1\n#frame 0 0 0 0 0 255 1\n");
  EXPECT_FALSE(anime.Create(pair, 1000, true, true, GL::CTalkCgImageAnime2::kSmallTextureMemory));
  // One byte more than the limit is enough for the same text to load.
  EXPECT_TRUE(anime.Create(pair, 1000, true, true, GL::CTalkCgImageAnime2::kSmallTextureMemory + 1));
  EXPECT_TRUE(capture.Lines().empty()) << "a text that is read logs nothing; its creator names what it refuses";
}

// At 40 MiB the manager starts no loader thread: the preloads below are built only by the passes run here.
class CgImageAnime2WithoutLoader : public CgImageAnime2 {
 protected:
  void SetUp() override {
    // Set before the base's SetUp, so anything that asks for the memory size from here on is told
    // 40 MiB.
    platform::testing::SetDirectDrawTextureMemory(40u << 20, 40u << 20);
    CgImageAnime2::SetUp();
  }
  void TearDown() override {
    CgImageAnime2::TearDown();
    // The simulated memory size is not a member of the fixture, so it would otherwise stay small
    // for the tests that follow.
    platform::testing::SetDirectDrawTextureMemory(256u << 20, 256u << 20);
  }
};

TEST_F(CgImageAnime2WithoutLoader, TheManagerMakesBothAnimationsAndLogsAFailureOnce) {
  GL::CTalkCgImageManager manager(&config, nullptr);
  // Fatal on failure: a running loader thread could build the preloads on its own, and the counts
  // at the end would depend on timing.
  ASSERT_FALSE(manager.IsLoaderStarted());
  DebugCapture capture;
  const std::string sheet = Sheet();
  manager.CreateCgAnime(10, true, strip, 4, -4, true);
  EXPECT_TRUE(manager.LastCreateSucceeded());
  // The cast gives null both for a missing layer and for one of another kind, so the assertion
  // below covers the two at once.
  auto* anime = dynamic_cast<GL::CTalkCgImageAnime*>(manager.GetLayerTask(10));
  ASSERT_NE(anime, nullptr);
  EXPECT_EQ(anime->GetFrameSpeed(), -4);
  const std::string text = Text("m.txt", "#anime_text\n#init " + sheet + " 2 2\n#frame 0 1 1 0 0 255 1\n");
  manager.CreateCgAnime2(11, text, 500, true);
  EXPECT_TRUE(manager.LastCreateSucceeded());
  auto* anime2 = dynamic_cast<GL::CTalkCgImageAnime2*>(manager.GetLayerTask(11));
  ASSERT_NE(anime2, nullptr);
  EXPECT_TRUE(anime2->IsLoop());
  // Preloaded: the loader's pass builds both through the same rows, and the creators take what it built.
  manager.PreloadCgAnime(strip, 2, 1, false);
  manager.PreloadCgAnime2(text, 1000, false);
  // Repeats until a pass returns false, by which time both preloads have to be built; the counts
  // below confirm it.
  while (manager.RunLoaderPass()) {
  }
  // The arguments repeat those of the preload, so the creator can recognise the built object and
  // take it.
  manager.CreateCgAnime(13, true, strip, 2, 1, false);
  manager.CreateCgAnime2(14, text, 1000, false);
  // The counts cover the two preloaded animations only. Layers 10 and 11 were created directly and
  // add to neither.
  EXPECT_EQ(manager.GetLoaderCounts().built, 2u);
  EXPECT_EQ(manager.GetLoaderCounts().taken, 2u);
  ASSERT_NE(dynamic_cast<GL::CTalkCgImageAnime*>(manager.GetLayerTask(13)), nullptr);
  EXPECT_EQ(dynamic_cast<GL::CTalkCgImageAnime*>(manager.GetLayerTask(13))->GetFrameCount(), 2);
  const std::string bad = Text("bad.txt", "not an animation\n");
  manager.CreateCgAnime2(12, bad, 500, true);
  EXPECT_FALSE(manager.LastCreateSucceeded());
  // The same text is refused a second time for the same layer, yet the captured log, running since
  // before the first creation, must hold a single line.
  manager.CreateCgAnime2(12, bad, 500, true);
  // The layer names the text and why; the creator's own line would only name it again.
  EXPECT_EQ(capture.Lines(), std::vector<std::string>{"CTalkCgImageAnime2::Create() アニメーション設定を読めません:" + bad +
                                                      " (it holds no line the game can use)"});
}

}  // namespace
}  // namespace orvane_test::talk
