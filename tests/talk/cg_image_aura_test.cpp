// The aura layer on the software device: the glow text's bands (placing, sizes, refused and skipped lines), the
// fire step against golden bytes on a fixed clock, the outline's pulse, glow and outline in every state and
// never with the screen effects off, thumbnails, a picture without its outline, two aura layers both burning,
// and the glow back after a device reset.
#include "../gamebase/gamebase_device.h"
#include "gamebase/texture/texture_pool.h"
#include "platform/testing.h"
#include "base/file/script_reader.h"
#include "talk/image/cg_image_aura.h"
#include "talk/image/cg_image_manager.h"
#include "talk/record/config_data.h"
#include "talk/record/setting_index.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

namespace orvane_test::talk {
namespace {

namespace GL = VaduZiriZOV4er::GameLibrary;
namespace G3D = VaduZiriZOV4er::Base::Graphics::Graphics3D;
using DeviceLoss = platform::d3d8::testing::DeviceLoss;

// Fixture for the aura layer: it writes a character's files, creates layers through a manager and
// looks at the pixels of whole frames. Most tests go through Frame, which updates before it draws;
// the tests of the glow alone use CAura directly.
class CgImageAura : public orvane_test::gamebase::DeviceBench {
 protected:
  void SetUp() override {
    DeviceBench::SetUp();
    config.SetScreenSize(1280, 720);  // layout pixels are screen pixels
    config.SetSetting(GL::Setting::kEffects, 1);
    manager = std::make_unique<GL::CTalkCgImageManager>(&config, &pool);
  }
  void TearDown() override {
    // The manager goes first, while the device its layers draw on is still there and before the
    // base takes its own things down.
    manager.reset();
    // Drops the fixed clock that a test may have installed, since it is set for the process and
    // not for the fixture.
    platform::testing::SetClock(nullptr);
    DeviceBench::TearDown();
  }
  std::string WriteText(const std::string& name, const std::string& text) {
    const std::string path = (dataHome_ / name).string();
    // Binary mode and a whole std::string: the case with a zero byte in the middle must reach the
    // file with all its bytes.
    std::ofstream(path, std::ios::binary) << text;
    return path;
  }
  // A 40 x 40 dark blue character with a grey outline picture and a glow text beside it.
  std::string Character(const std::string& title, const std::string& glow, bool outline = true) {
    // The companions are found by name: for chr.bmp the outline is chr_ol.bmp and the glow text
    // chr.txt. Only the picture's path is returned, since the layer is created from that alone.
    if (outline) WriteBmp(title + "_ol.bmp", 40, 40, [](int, int) { return 0x404040u; });
    if (!glow.empty()) WriteText(title + ".txt", glow);
    // Pure blue, so red or green at a picture pixel can only come from the grey outline added on
    // top.
    return WriteBmp(title + ".bmp", 40, 40, [](int, int) { return 0x000040u; });
  }
  // Null if the layer is empty or holds another kind of task; tests that check only one of these
  // use the result directly.
  GL::CTalkCgImageAura* Aura(int layer) { return dynamic_cast<GL::CTalkCgImageAura*>(manager->GetLayerTask(layer)); }
  std::vector<std::uint32_t> Frame() {
    manager->Update();
    return Drawn([&] { manager->Draw(); });
  }
  // Pixels in the rectangle that are not black.
  static int Lit(const std::vector<std::uint32_t>& screen, int left, int top, int right, int bottom) {
    int n = 0;
    // The right and bottom edges are excluded, so a rectangle of 40 by 18 pixels counts 720 at the
    // most.
    for (int y = top; y < bottom; ++y)
      for (int x = left; x < right; ++x) n += At(screen, x, y) != 0 ? 1 : 0;
    return n;
  }
  static std::vector<std::uint32_t> Region(const std::vector<std::uint32_t>& screen, int left, int top, int right,
                                           int bottom) {
    // Row by row from the top left, so two regions of equal size can be compared as plain vectors.
    std::vector<std::uint32_t> out;
    for (int y = top; y < bottom; ++y)
      for (int x = left; x < right; ++x) out.push_back(At(screen, x, y));
    return out;
  }

  // The configuration and the pool are declared before the manager, which is given pointers to
  // both. Members are destroyed in reverse order, so neither can go before it.
  GL::CConfigData config;
  VaduZiriZOV4er::GameBase::CTexturePool pool;
  std::unique_ptr<GL::CTalkCgImageManager> manager;
};

// A band line holds height, left and right. This one is 90 - 50 = 40 wide and 20 high, starting 50
// pixels right of the picture's left edge, and shows 18 rows because the last two are not drawn.
constexpr char kOneBand[] = "glow\n#aura_pos\n20 50 90\n##\n";  // right of the 40-wide picture

// Loads one text per case and checks the bands' sizes and the log. A band is left out when its
// height is below 2 or its right edge is not beyond its left; numbers too large for a texture
// refuse the whole text.
TEST_F(CgImageAura, GlowTextBands) {
  struct Case {
    const char* name;
    std::string text;
    bool loads;
    std::vector<std::pair<int, int>> sizes;  // width, height of each band
    // A loaded text logs one line holding this after its file's name (the line), or nothing; a refused one logs
    // one line naming the file and this reason.
    const char* logged = nullptr;
  };
  const char* const nothing = VaduZiriZOV4er::Base::File::CScriptReader::kNothingUsable;
  const std::vector<Case> cases = {
      {"on line 2", "aura\n#aura_pos\n40 10 110\n", true, {{100, 40}}},
      {"on line 1 refused", "#aura_pos\n40 10 110\n", false, {}, nothing},
      {"comments and blank lines skipped", "// c\n\nx\n#aura_pos // k\n\n30,0,8\n", true, {{8, 30}}},
      {"height 2 kept, 1 and empty or reversed widths skipped", "x\n#aura_pos\n2 0 5\n1 0 5\n9 5 5\n9 6 5\n", true,
       {{5, 2}}},
      {"## ends the list", "x\n#aura_pos\n4 0 4\n##\n6 0 6\n", true, {{4, 4}}},
      {"a line cut short reads 0 for its missing fields, the others stay", "x\n#aura_pos\n4 0 4\n6 2\n5 0 3\n3\n",
       true, {{4, 4}, {3, 5}}, ":4:"},
      {"huge numbers refuse the text", "x\n#aura_pos\n99999999 0 4\n", false, {}, "line 3: a band beyond any texture"},
      {"huge widths refuse the text", "x\n#aura_pos\n4 -2147483648 2147483647\n", false, {}, "line 3: a band"},
      {"empty", "", false, {}, "it is empty"},
      {"UTF-16", std::string("\xFF\xFEx\0", 4), false, {}, "it is UTF-16 text"},
      {"missing", "", false, {}, "it is missing or cannot be opened"},
      {"after a byte-order mark", "\xEF\xBB\xBFx\n#aura_pos\n2 0 5\n", true, {{5, 2}}},
  };
  for (std::size_t i = 0; i < cases.size(); ++i) {
    const Case& c = cases[i];
    SCOPED_TRACE(c.name);
    // A file of each case's own: each file is named once in a run.
    const std::string name = "glow" + std::to_string(i) + ".txt";
    // The missing case gets a path to which nothing was written.
    const std::string file = std::string(c.name) == "missing" ? (dataHome_ / name).string() : WriteText(name, c.text);
    GL::CAura aura;
    log.Clear();
    EXPECT_EQ(aura.Load(file, 0), c.loads);
    std::vector<std::pair<int, int>> sizes;
    for (std::size_t i = 0; i < aura.GetBands().size(); ++i) {
      SIZE size{0, 0};
      // A band refers to its texture by index, so the size comes from the texture and shows what
      // was really created.
      aura.GetBandTexture(aura.GetBands()[i].texture)->GetSize(&size);
      sizes.emplace_back(size.cx, size.cy);
    }
    EXPECT_EQ(sizes, c.sizes);
    if (c.loads) {
      const std::vector<std::string> lines = log.Lines();
      std::size_t named = 0;
      for (const std::string& line : lines)
        named += c.logged != nullptr && line.find(name + c.logged) != std::string::npos;
      // Counts the lines that hold the file's name directly followed by the expected text; other
      // lines in the log do not disturb it.
      EXPECT_EQ(named, c.logged != nullptr ? 1u : 0u);
    }
    if (!c.loads) {
      ASSERT_EQ(log.Lines().size(), 1u);
      EXPECT_NE(log.Lines()[0].find(name), std::string::npos) << "the line names the file";
      EXPECT_NE(log.Lines()[0].find(c.logged), std::string::npos) << log.Lines()[0];
      // A refused text leaves no file name behind, so the object does not pass for loaded.
      EXPECT_EQ(aura.GetFileName(), "");
    }
    // Shown again, the same text says nothing more.
    log.Clear();
    EXPECT_EQ(aura.Load(file, 0), c.loads);
    EXPECT_EQ(log.Lines().size(), 0u);
  }
  GL::CAura none;
  EXPECT_FALSE(none.Load("", 0));
  EXPECT_FALSE(none.Load((dataHome_ / "missing.txt").string(), 0));
}

// The glow is placed with SetFrame before each draw. Once its content is fixed, the exact colour
// shows the number of additions and the exact rectangle shows the rows left out.
TEST_F(CgImageAura, BandsAreDrawnFourTimesAddedAtTheirPlacesWithoutTheirLastTwoRows) {
  GL::CAura aura;
  ASSERT_TRUE(aura.Load(WriteText("glow.txt", "x\n#aura_pos\n40 10 110\n2 0 50\n"), 0));
  ASSERT_EQ(aura.GetBands().size(), 2u);
  // The first frame regenerates; the second does not, so a known fill shows as it is.
  aura.SetFrame(100, 50);
  Drawn([&] { aura.Draw(); });
  EXPECT_TRUE(aura.IsRegenerating());
  aura.SetFrame(100, 50);
  // Filled after SetFrame and before the draw. This works only because the glow is not regenerated
  // in this frame, which is asserted right after drawing.
  for (const GL::CAura::Band& band : aura.GetBands()) aura.GetBandTexture(band.texture)->Fill(0xFF404040u);
  const auto screen = Drawn([&] { aura.Draw(); });
  EXPECT_FALSE(aura.IsRegenerating());
  // Left and right are 100 + 10 and 100 + 110. The 40 rows lose their last two, so the bottom is
  // 50 + 38 = 88, and the band of 2 rows has none left.
  EXPECT_EQ(Extent(screen), (RECT{110, 50, 210, 88})) << "the 2-row band draws no rows";
  // One addition gives 64 * 64 / 255, about 16, and four of them make 64, or 0x40.
  EXPECT_EQ(At(screen, 150, 70), 0x404040u) << "added four times (each 64 x 64 / 255)";
}

TEST_F(CgImageAura, GenerateMatchesGoldenBytesOnAFixedClock) {
  // Time is an input of the fire step, so without a fixed clock the hashes would not repeat.
  platform::testing::SetClock([] { return 123456u; });
  // FNV-1a of the texture's rows after three steps from opaque black, by colour kind, for each format.
  struct Case {
    int format;
    int kind;
    std::uint64_t hash;
  };
  const std::vector<Case> cases = {
      {21, 0, 0x2118a2896d671cd7ull}, {21, 1, 0x2fd3e36031ababe3ull}, {21, 2, 0x89f0ef017ce4e425ull},
      {26, 0, 0x3ee533132e954bd3ull}, {26, 1, 0xd7c506f0cda76e73ull}, {26, 2, 0x5908de2680d05dc3ull},
  };
  // Copies only the texels of each row. The pitch may be larger than a row, and padding bytes
  // would make the hash depend on the device's texture layout.
  const auto bytes = [](G3D::CD3DTexture& t, int rowBytes, int h) {
    std::vector<std::uint8_t> out;
    EXPECT_TRUE(t.Lock());
    for (int y = 0; y < h; ++y) {
      const std::uint8_t* row = t.GetBits() + static_cast<std::ptrdiff_t>(y) * t.GetPitch();
      out.insert(out.end(), row, row + rowBytes);
    }
    t.Unlock();
    return out;
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "format " << c.format << " kind " << c.kind);
    G3D::CD3DTexture texture;
    ASSERT_TRUE(texture.Create(16, 8, c.format, 1, false));
    // The device may answer with another format than the one asked for, and then neither the hash
    // nor the masks below would apply.
    ASSERT_EQ(texture.GetFormat(), c.format);
    texture.Fill(0xFF000000u);
    const int rowBytes = 16 * (c.format == 21 ? 4 : 2);
    // The order is part of the golden value, since each step works on what the one before left in
    // the texture.
    for (int phase : {1, 2, 384}) GL::CAura::Generate(&texture, phase, 128, c.kind);
    const std::vector<std::uint8_t> out = bytes(texture, rowBytes, 8);
    std::uint64_t hash = 0xcbf29ce484222325ull;
    for (std::uint8_t b : out) hash = (hash ^ b) * 0x100000001b3ull;
    EXPECT_EQ(hash, c.hash) << std::hex << hash;
    // The hot row (6) at phase 384 and count 128: the band over x 4-11 in the kind's band colour, opaque.
    const int bpp = rowBytes / 16;
    for (int x = 4; x < 12; ++x) {
      std::uint32_t p = 0;
      // Puts the texel together from its lowest byte up, for four bytes in format 21 and two in
      // format 26.
      for (int i = 0; i < bpp; ++i) p |= std::uint32_t{out[static_cast<std::size_t>(6 * rowBytes + x * bpp + i)]} << (8 * i);
      const std::uint32_t band8 = c.kind == 0 ? 0xFF808000u : 0xFF008080u;
      // The same colours with four bits a channel: 0xFF808000 shortens to 0xF880 and 0xFF008080 to
      // 0xF088. Kinds 1 and 2 share their band colour.
      const std::uint32_t band4 = c.kind == 0 ? 0xF880u : 0xF088u;
      EXPECT_EQ(p, c.format == 21 ? band8 : band4) << x;
    }
    // Above it the zero channel is clear and alpha is full.
    for (int y = 0; y < 6; ++y) {
      // The outermost columns, 0 and 15, are left out of this check.
      for (int x = 1; x < 15; ++x) {
        std::uint32_t p = 0;
        for (int i = 0; i < bpp; ++i) p |= std::uint32_t{out[static_cast<std::size_t>(y * rowBytes + x * bpp + i)]} << (8 * i);
        // Kind 0 keeps blue at zero, the other two keep red at zero; the masks select that channel
        // in either format.
        const std::uint32_t zeroMask = c.format == 21 ? (c.kind == 0 ? 0xFFu : 0xFF0000u) : (c.kind == 0 ? 0xFu : 0xF00u);
        EXPECT_EQ(p & zeroMask, 0u);
        EXPECT_EQ(p >> (c.format == 21 ? 24 : 12), c.format == 21 ? 0xFFu : 0xFu);
      }
    }
  }
  // Colour kind 3 and other formats leave the texture as it was.
  G3D::CD3DTexture texture;
  ASSERT_TRUE(texture.Create(16, 8, 21, 1, false));
  texture.Fill(0xFF123456u);
  // 16 texels of 4 bytes make 64 bytes a row; the three-byte format below has 48.
  const std::vector<std::uint8_t> filled = bytes(texture, 64, 8);
  GL::CAura::Generate(&texture, 5, 128, 3);
  EXPECT_EQ(bytes(texture, 64, 8), filled);
  G3D::CD3DTexture other;
  ASSERT_TRUE(other.Create(16, 8, 20, 1, false));  // R8G8B8
  if (other.GetFormat() != 20) GTEST_SKIP() << "no R8G8B8 textures";
  other.Fill(0xFF123456u);
  const std::vector<std::uint8_t> plain = bytes(other, 48, 8);
  GL::CAura::Generate(&other, 5, 128, 0);
  EXPECT_EQ(bytes(other, 48, 8), plain);
}

// Runs 256 updates, within which the level must touch both ends of its range. The first three
// readings rise by 3 each, so the pulse starts between the ends and on its way up.
TEST_F(CgImageAura, OutlinePulsesBetween128And255) {
  manager->CreateCgAura(10, true, Character("chr", kOneBand), 0);
  ASSERT_TRUE(manager->LastCreateSucceeded());
  GL::CTalkCgImageAura* aura = Aura(10);
  ASSERT_NE(aura, nullptr);
  EXPECT_EQ(aura->GetKind(), GL::CG_TASK_AURA);
  // Both start outside the possible levels, so the first reading replaces them.
  int low = 1000, high = -1;
  std::vector<int> first;
  for (int i = 0; i < 256; ++i) {
    manager->Update();
    low = std::min(low, aura->GetOutlineLevel());
    high = std::max(high, aura->GetOutlineLevel());
    if (i < 3) first.push_back(aura->GetOutlineLevel());
  }
  EXPECT_EQ(low, 128);
  EXPECT_EQ(high, 255) << "the peak of 256 clamped";
  EXPECT_EQ(first, (std::vector<int>{195, 198, 201}));
}

// Goes through shown and hidden, each with effects on, with effects off, and as a thumbnail.
// Hiding takes away only the picture: glow and outline remain as long as the effects are on.
TEST_F(CgImageAura, GlowAndOutlineInEveryStateOnlyWithEffectsOnAndAlwaysInTheThumbnail) {
  manager->CreateCgAura(10, true, Character("chr", kOneBand), 0);
  ASSERT_TRUE(manager->LastCreateSucceeded());
  manager->SetPos(10, 100.0f, 100.0f);
  // Picture at (100, 100)-(140, 140); glow band (150, 100)-(190, 118).
  const auto glow = [](const std::vector<std::uint32_t>& s) { return Lit(s, 150, 100, 190, 118); };
  const auto picture = [](const std::vector<std::uint32_t>& s) { return At(s, 120, 120); };
  for (bool shown : {true, false}) {
    SCOPED_TRACE(shown ? "shown" : "hidden");
    shown ? manager->Show(10) : manager->Hide(10);
    config.SetSetting(GL::Setting::kEffects, 1);
    auto s = Frame();
    EXPECT_GT(glow(s), 0);
    const std::uint32_t lit = picture(s);
    // Shown, the blue must exceed the picture's own 0x40. Hidden, there is no picture below, so
    // anything above black is the outline.
    EXPECT_GT(lit & 0xFF, shown ? 0x40u : 0u) << "the outline added over the picture";
    EXPECT_GT(lit >> 16, 0u) << "the outline is grey";
    config.SetSetting(GL::Setting::kEffects, 0);
    s = Frame();
    EXPECT_EQ(glow(s), 0);
    EXPECT_EQ(picture(s), shown ? 0x000040u : 0u);
    // The thumbnail shows them whatever the setting.
    s = Drawn([&] { Aura(10)->DrawThumbnail(); });
    EXPECT_GT(glow(s), 0);
    EXPECT_GT(picture(s) >> 16, 0u);
  }
}

TEST_F(CgImageAura, WithoutItsOutlineThePictureStandsAlone) {
  manager->CreateCgAura(10, true, Character("bare", kOneBand, false), 0);
  ASSERT_TRUE(manager->LastCreateSucceeded());
  manager->SetPos(10, 100.0f, 100.0f);
  manager->Show(10);
  // The glow text does exist beside the picture, but without the outline it is not taken up
  // either.
  EXPECT_TRUE(Aura(10)->GetGlow().GetBands().empty());
  const auto s = Frame();
  EXPECT_EQ(Extent(s), (RECT{100, 100, 140, 140}));
  EXPECT_EQ(At(s, 120, 120), 0x000040u);
  // A picture that cannot be loaded drops the layer.
  log.Clear();
  manager->CreateCgAura(12, true, (dataHome_ / "missing.bmp").string(), 0);
  EXPECT_FALSE(manager->LastCreateSucceeded());
  EXPECT_EQ(manager->GetLayerTask(12), nullptr);
}

// Both layers use the same files with different colour kinds, 200 pixels apart, and each glow is
// followed on its own. A layer whose glow advanced only when the other's did not would stand still
// here.
TEST_F(CgImageAura, TwoAuraLayersBothChangeTheirGlowFromFrameToFrame) {
  const std::string file = Character("chr", kOneBand);
  manager->CreateCgAura(10, true, file, 0);
  manager->CreateCgAura(20, true, file, 1);
  manager->SetPos(10, 100.0f, 100.0f);
  manager->SetPos(20, 100.0f, 300.0f);
  std::vector<std::uint32_t> a, b;
  int changesA = 0, changesB = 0;
  for (int frame = 0; frame < 8; ++frame) {
    const auto s = Frame();
    const auto na = Region(s, 150, 100, 190, 118);
    const auto nb = Region(s, 150, 300, 190, 318);
    // The first frame has nothing to be compared with, which leaves seven comparisons. Not all of
    // them need to differ, because a glow is not regenerated in every frame.
    if (frame > 0) {
      changesA += na != a ? 1 : 0;
      changesB += nb != b ? 1 : 0;
    }
    a = na;
    b = nb;
  }
  EXPECT_GE(changesA, 3);
  EXPECT_GE(changesB, 3) << "the layer drawn second burns too";
}

TEST_F(CgImageAura, TheGlowIsBackAfterADeviceReset) {
  manager->CreateCgAura(10, true, Character("chr", "x\n#aura_pos\n60 50 150\n##\n"), 0);
  ASSERT_TRUE(manager->LastCreateSucceeded());
  manager->SetPos(10, 100.0f, 100.0f);
  manager->Show(10);
  const auto glow = [](const std::vector<std::uint32_t>& s) { return Lit(s, 150, 100, 250, 158); };
  Frame();
  // Measured on the second frame, so the fire has had a step to build up; after the reset the test
  // again draws one frame before it measures.
  const int before = glow(Frame());
  // The band covers 100 by 58 pixels, 5800 in all. More than 500 lit ones are required, or the
  // later check against half of them would mean little.
  ASSERT_GT(before, 500);

  platform::d3d8::testing::SetDeviceLoss(DeviceLoss::Lost);
  // While the device counts as lost it cannot be reset, so Restore has to fail. Only in the
  // following state, ready for a reset, may it succeed.
  EXPECT_FALSE(device->Restore());
  platform::d3d8::testing::SetDeviceLoss(DeviceLoss::NotReset);
  ASSERT_TRUE(device->Restore());
  // Follows the successful Restore, because the layers can fill their textures again only on a
  // working device.
  manager->OnResetDevice();
  Frame();
  const auto s = Frame();
  // The fire changes from frame to frame, so half of the earlier count is asked for and not the
  // same number.
  EXPECT_GE(glow(s), before / 2);
  EXPECT_GT(At(s, 120, 120) >> 16, 0u) << "the outline is back too";
}

}  // namespace
}  // namespace orvane_test::talk
