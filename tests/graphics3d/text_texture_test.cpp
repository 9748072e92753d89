// Text textures, their pool and the debug overlay on the software device.
#include "device_test_support.h"

#include "base/debug/debug_print.h"
#include "graphics2d/blit/blend_table.h"
#include "graphics3d/debug/debug_string_layer.h"
#include "graphics3d/device/device_caps.h"
#include "graphics3d/texture/texture_text.h"
#include "graphics3d/texture/texture_text_pool.h"
#include "platform/win32/input.h"

#include <gtest/gtest.h>

#include <set>
#include <vector>

namespace {

using namespace VaduZiriZOV4er::Base::Graphics::Graphics3D;
namespace G2 = VaduZiriZOV4er::Base::Graphics::Graphics2D;
using VaduZiriZOV4er::Base::Auxiliary::CDebugStringLayer3D;

// Renders text into textures on the simulated device and checks it at three levels: a single text
// texture through unload, reload and device reset, the pool that shares, counts and purges such
// textures, and the debug overlay that draws labels and digits with them. The fixture gives each
// test its own device and pool. Set-up makes the device before asking for its caps, and tear-down
// empties the pool before the base fixture finishes. It also drops the test clock, whose callback
// may refer to a local of the test that has just ended.
class TextTextureTest : public orvane_test::d3d::DeviceFixture {
 protected:
  void SetUp() override {
    DeviceFixture::SetUp();
    G2::BuildBlendTables();
    device_ = MakeDevice();
    ASSERT_NE(device_, nullptr);
    caps_ = CD3DDeviceReference::GetDeviceCaps();
    ASSERT_NE(caps_, nullptr);
  }
  void TearDown() override {
    pool_._ReleaseAllTexture();
    platform::testing::SetClock(nullptr);
    DeviceFixture::TearDown();
  }

  // The brightest pixel of the picture with full coverage: the text colour.
  static std::uint32_t TextColour(ITexture* texture) {
    const SIZE size = texture->GetSize();
    std::uint32_t best = 0;
    for (int y = 0; y < size.cy; ++y)
      for (int x = 0; x < size.cx; ++x) {
        const std::uint32_t v = GetTexturePixel(POINT{x, y}, texture);
        // Partly covered edge pixels are left out because their alpha is below 0xFF. The colours
        // are compared as plain numbers, so red outweighs green and blue (0xFF0000 beats
        // 0x00FFFF); that is enough for text of one colour. The result is 0 when no pixel has full
        // coverage.
        if ((v >> 24) == 0xFF && (v & 0xFFFFFF) > (best & 0xFFFFFF)) best = v;
      }
    return best;
  }

  CD3DDevice* device_ = nullptr;
  CD3DDeviceCaps* caps_ = nullptr;
  CTextureTextPool pool_;
};

TEST_F(TextTextureTest, RendersAndReloadsWithTheCurrentColour) {
  CTextureText text;
  text.m_Font.m_Height = 16;
  EXPECT_EQ(text.GetTextColor(), 0xFFFFFFFFu);
  ASSERT_TRUE(text.Create("Abc", 0, 0, 21, 1));
  const SIZE size = text.GetSize();
  EXPECT_GT(size.cx, 0);
  EXPECT_GT(size.cy, 0);
  EXPECT_EQ(text.GetText(), "Abc");
  EXPECT_EQ(TextColour(&text) & 0xFFFFFF, 0xFFFFFFu);
  // This registry entry is what lets the release and restore passes further down reach the
  // texture.
  EXPECT_EQ(CRestore3DResourceManager::GetInstance()->CountEntries(&text), 1);

  text.Unload();
  EXPECT_FALSE(text.IsCreated());
  EXPECT_EQ(text.GetText(), "Abc") << "the text is kept while unloaded";
  // The colour changes while no texture exists, so the red found after Reload proves a new
  // rendering from the kept text, not a return of the old white picture.
  text.SetTextColor(0xFFFF0000);
  text.Reload();
  ASSERT_TRUE(text.IsCreated());
  EXPECT_EQ(TextColour(&text) & 0xFFFFFF, 0xFF0000u);

  // A device reset renders it again.
  RegistryPass(&CRestore3DResourceManager::ReleaseAll);
  EXPECT_FALSE(text.IsCreated());
  RegistryPass(&CRestore3DResourceManager::RestoreAll);
  ASSERT_TRUE(text.IsCreated());
  EXPECT_EQ(text.GetSize().cx, size.cx);

  // An outlined style reaches beyond the plain text.
  ASSERT_TRUE(text.Create("Abc", 2, 2, 21, 1));
  EXPECT_GT(text.GetEdgeMargin().x, 0);
  // A refused Create does not leave the previous picture in place: the texture ends up uncreated
  // and its edge margin returns to 0.
  EXPECT_FALSE(text.Create("Abc", 9, 0, 21, 1)) << "no such style";
  EXPECT_FALSE(text.IsCreated());
  EXPECT_EQ(text.GetEdgeMargin().x, 0);
}

TEST_F(TextTextureTest, PoolSharesEqualRequests) {
  G2::CFont font;
  font.m_Height = 16;
  CTextureText* a = pool_.CreateTexture("Name", font, 2, 2, 0xFFFFFFFF, 0xFF000000, 255, 2, 2);
  ASSERT_NE(a, nullptr);
  // An equal request gives back the same pointer and counts one more reference, so each
  // CreateTexture needs its own ReleaseTexture.
  EXPECT_EQ(pool_.CreateTexture("Name", font, 2, 2, 0xFFFFFFFF, 0xFF000000, 255, 2, 2), a);
  EXPECT_EQ(pool_.GetReferences(a), 2);

  // Each variant differs from the first request in one field, so a field missing from the pool's
  // comparison would show up as a shared texture. The colour differs only in its lowest bit.
  struct Variant {
    const char* what;
    const char* text;
    int style, edgeAlpha, shadowX;
    std::uint32_t textColour;
  } variants[] = {
      {"edge alpha", "Name", 2, 128, 2, 0xFFFFFFFF},
      {"text", "Namf", 2, 255, 2, 0xFFFFFFFF},
      {"style", "Name", 1, 255, 2, 0xFFFFFFFF},
      {"shadow", "Name", 2, 255, 3, 0xFFFFFFFF},
      {"colour", "Name", 2, 255, 2, 0xFFFFFFFE},
  };
  // Starting with the first texture makes the insert below fail for a match with it as well as
  // with an earlier variant.
  std::set<CTextureText*> seen{a};
  for (const Variant& v : variants) {
    SCOPED_TRACE(v.what);
    CTextureText* t = pool_.CreateTexture(v.text, font, v.style, 2, v.textColour, 0xFF000000, v.edgeAlpha, v.shadowX, 2);
    ASSERT_NE(t, nullptr);
    EXPECT_TRUE(seen.insert(t).second) << "another texture";
  }
  G2::CFont bigger = font;
  bigger.m_Height = 20;
  EXPECT_EQ(seen.count(pool_.CreateTexture("Name", bigger, 2, 2, 0xFFFFFFFF, 0xFF000000, 255, 2, 2)), 0u);

  // Released to 0 references, the texture stays cached and is handed out again as it is.
  pool_.ReleaseTexture(a);
  pool_.ReleaseTexture(a);
  EXPECT_EQ(pool_.GetReferences(a), 0);
  const std::size_t entries = pool_.GetEntryCount();
  EXPECT_EQ(pool_.CreateTexture("Name", font, 2, 2, 0xFFFFFFFF, 0xFF000000, 255, 2, 2), a);
  EXPECT_EQ(pool_.GetEntryCount(), entries);
  EXPECT_EQ(pool_.GetReferences(a), 1);

  // Released below 0: kept at 0 with keep on, destroyed with keep off.
  for (bool keep : {true, false}) {
    SCOPED_TRACE(keep);
    pool_.SetKeep(keep);
    // The text differs in each round, so the entry is new and holds one reference: the first
    // release takes it to 0, the second tries to go below.
    CTextureText* t = pool_.CreateTexture(keep ? "kept" : "dropped", font, 0, 0, 0xFFFFFFFF, 0xFF000000, 255, 2, 2);
    ASSERT_NE(t, nullptr);
    const std::uint32_t total = pool_.GetTotalBytes();
    // Read before the releases, because with keep off the second one destroys the texture.
    const SIZE allocated = t->GetTextureSize();
    pool_.ReleaseTexture(t);
    pool_.ReleaseTexture(t);
    // The pool answers -1 for a pointer it no longer holds, which keeps a dropped entry apart from
    // a cached one with 0 references.
    EXPECT_EQ(pool_.GetReferences(t), keep ? 0 : -1);
    // The pool counts the allocated size at 4 bytes a texel, not the size of the text: a 64 x 32
    // allocation would take 8192 bytes off the total.
    EXPECT_EQ(pool_.GetTotalBytes(), keep ? total : total - std::uint32_t(allocated.cx * allocated.cy * 4));
  }
  EXPECT_EQ(pool_.CreateTexture("bad", font, 9, 0, 0xFFFFFFFF, 0xFF000000, 255, 2, 2), nullptr);
}

TEST_F(TextTextureTest, PoolPurgesTheLeastRecentlyRequestedUnreferencedFirst) {
  G2::CFont font;
  font.m_Height = 48;
  const std::string text(24, 'W');
  // Textures alike in size; the text colour tells them apart.
  auto request = [&](std::uint32_t n) {
    return pool_.CreateTexture(text, font, 0, 0, 0xFF000000 | n, 0xFF000000, 255, 2, 2);
  };
  CTextureText* held = request(0);
  ASSERT_NE(held, nullptr);
  const SIZE allocated = held->GetTextureSize();
  const std::uint32_t bytes = std::uint32_t(allocated.cx * allocated.cy * 4);
  ASSERT_GT(bytes, 0u);
  // The subtraction matters when the size divides the limit exactly. At 262144 bytes each, 12
  // textures make exactly 3 MiB and would already purge; (3145728 - 1) / 262144 gives 11.
  const std::uint32_t fit = (CTextureTextPool::kPurgeBytes - 1) / bytes;  // entries that stay below 3 MiB
  // Three is the least the checks need: the held entry, released[0] and released[1].
  ASSERT_GE(fit, 3u) << "textures too large for the check";
  std::vector<CTextureText*> released;
  // Counting from 1 leaves room for the held entry, so the pool ends with exactly fit entries.
  for (std::uint32_t n = 1; n < fit; ++n) {
    CTextureText* t = request(n);
    ASSERT_NE(t, nullptr);
    pool_.ReleaseTexture(t);
    released.push_back(t);
  }
  ASSERT_EQ(pool_.GetEntryCount(), fit);
  // Asking again for the oldest released one makes it the most recent.
  ASSERT_EQ(request(1), released[0]);
  pool_.ReleaseTexture(released[0]);

  // One more reaches 3 MiB: the least recently requested unreferenced entry goes, the held one stays.
  ASSERT_NE(request(1000), nullptr);
  EXPECT_LT(pool_.GetTotalBytes(), CTextureTextPool::kPurgeBytes);
  // One entry came and one went, so the purge stops as soon as the total is below the limit.
  EXPECT_EQ(pool_.GetEntryCount(), fit);
  EXPECT_EQ(pool_.GetReferences(held), 1);
  // The held entry was requested longest ago but is referenced, and released[0] was just renewed,
  // which leaves released[1] as the oldest candidate.
  EXPECT_EQ(pool_.GetReferences(released[1]), -1) << "purged";
  EXPECT_EQ(pool_.GetReferences(released[0]), 0) << "requested recently";
}

// ---------------------------------------------------------------------------------------------------------
// The debug overlay

// Keys held as the test says; draws recorded besides being made.
class TestOverlay : public CDebugStringLayer3D {
 public:
  struct DrawCall {
    CTextureText* texture;
    float x, y;
    std::uint32_t argb;
  };
  std::set<int> held;
  // Grows over all draws and is not cleared between them.
  std::vector<DrawCall> calls;

 protected:
  bool _IsKeyHeld(int virtualKey) override { return held.count(virtualKey) != 0; }
  void _DrawTexture(CTextureText* texture, float x, float y, std::uint32_t argb) override {
    calls.push_back({texture, x, y, argb});
    CDebugStringLayer3D::_DrawTexture(texture, x, y, argb);
  }
};

TEST_F(TextTextureTest, OverlayKeysAndItsPixels) {
  const bool wasEnabled = VaduZiriZOV4er::Base::Auxiliary::IsDebugPrintEnabled();
  // The constructor logs the key help only while debug printing is on. The switch is global, so
  // its former value is put back right after construction.
  VaduZiriZOV4er::Base::Auxiliary::SetDebugPrintEnabled(true);
  TestOverlay overlay;
  VaduZiriZOV4er::Base::Auxiliary::SetDebugPrintEnabled(wasEnabled);
  EXPECT_TRUE(log.Contains("DebugLayer : [F6]Disable [F7]HalfVisible [F8]Visible"));
  for (int i = 0; i < CDebugStringLayer3D::kLabelSlots; ++i)
    EXPECT_EQ(overlay.GetLabel(i) != nullptr, i < CDebugStringLayer3D::kLabelCount) << i;

  // The brightest pixel of the first label's area after one draw with the keys held.
  auto drawn = [&](std::set<int> keys) {
    overlay.held = std::move(keys);
    EXPECT_TRUE(device_->ClearTarget(0xFF000000));
    EXPECT_TRUE(device_->BeginScene());
    overlay.Draw();
    EXPECT_TRUE(device_->EndScene());
    std::vector<std::uint32_t> pixels;
    IDirect3DSurface8* back = device_->GetBackBuffer();
    UINT w = 0, h = 0;
    EXPECT_TRUE(platform::d3d8::testing::ReadSurface(back, &pixels, &w, &h));
    back->Release();
    // The target was cleared to black, so any brightness comes from the overlay. One channel is
    // enough for white text, and the area ends before x = 186, where the digits start.
    int brightest = 0;
    for (UINT y = 10; y < 30; ++y)
      for (UINT x = 10; x < 180; ++x) brightest = std::max(brightest, int(pixels[y * w + x] & 0xFF));
    return brightest;
  };
  EXPECT_EQ(drawn({}), 0) << "invisible after construction";
  EXPECT_EQ(overlay.GetAlpha(), 0);
  const int half = drawn({VK_F7});
  EXPECT_EQ(overlay.GetAlpha(), 128);
  EXPECT_EQ(overlay.calls.back().argb >> 24, 128u);
  const int opaque = drawn({VK_F8});
  EXPECT_EQ(overlay.GetAlpha(), 255);
  EXPECT_GT(opaque, 150) << "white labels";
  // For an opaque 255 the expected value is 255 * 128 / 255 = 128; the tolerance of 3 allows for
  // rounding in the blend.
  EXPECT_NEAR(half, opaque * 128 / 255, 3) << "half transparent";
  EXPECT_EQ(drawn({}), opaque) << "the alpha stays until another key";
  EXPECT_EQ(drawn({VK_F6}), 0);
  EXPECT_EQ(drawn({VK_F6, VK_F8}), opaque) << "the later key wins";
}

TEST_F(TextTextureTest, OverlayValuesAndDigits) {
  std::uint32_t now = 1000;
  // The clock reads now by reference, so each frame lasts exactly the 16 ms added between Start
  // and Measure.
  platform::testing::SetClock([&] { return now; });
  TestOverlay overlay;
  for (int frame = 0; frame < CDebugStringLayer3D::kHistory; ++frame) {
    overlay.Start();
    now += 16;
    overlay.Measure();
  }
  {
    VaduZiriZOV4er::Base::Thread::CCriticalLock lock(&caps_->lock);
    // The caps count bytes and the overlay shows whole MiB, so 1234 << 20 must appear as 1234.
    caps_->usedTextureBytes = 1234u << 20;
  }
  // The counter is static and may hold a value from earlier draws; at 0 the next Draw refreshes
  // the values.
  CDebugStringLayer3D::SetRefreshCounter(0);
  overlay.held = {VK_F8};
  overlay.Draw();
  // Frames per second in integers: 1000 / 16 = 62.
  EXPECT_EQ(overlay.GetValue(0), 62);
  // Lines 1-10: the machine's and the process's counters.
  for (int line : {1, 2}) {
    EXPECT_GE(overlay.GetValue(line), 0) << line;
    EXPECT_LE(overlay.GetValue(line), 100) << line;
  }
  for (int line = 3; line <= 10; ++line) EXPECT_GT(overlay.GetValue(line), 0) << line;
  EXPECT_GE(overlay.GetValue(7), overlay.GetValue(6));
  EXPECT_GE(overlay.GetValue(10), std::min(overlay.GetValue(9), INT32_MAX - 1));
  EXPECT_EQ(overlay.GetValue(13), 1234);

  // Line 13 at y = 270: its label, then the four digits 10 pixels apart from x = 186.
  std::vector<TestOverlay::DrawCall> line13;
  // Only one Draw has run so far, so each label and digit of the line was recorded once. The
  // height fits rows 20 pixels apart from y = 10: 10 + 13 * 20 = 270.
  for (const auto& call : overlay.calls)
    if (call.y == 270.0f) line13.push_back(call);
  ASSERT_EQ(line13.size(), 5u);
  EXPECT_EQ(line13[0].texture, overlay.GetLabel(13));
  EXPECT_EQ(line13[0].x, 10.0f);
  const int digits[] = {1, 2, 3, 4};
  for (int k = 0; k < 4; ++k) {
    EXPECT_EQ(line13[std::size_t(k + 1)].texture, overlay.GetDigit(digits[k]));
    EXPECT_EQ(line13[std::size_t(k + 1)].x, 186.0f + 10.0f * float(k));
    EXPECT_EQ(line13[std::size_t(k + 1)].argb, 0xFFFFFFFFu);
  }

  // The values change only every 16th draw.
  {
    VaduZiriZOV4er::Base::Thread::CCriticalLock lock(&caps_->lock);
    caps_->usedTextureBytes = 7u << 20;
  }
  // The draw above refreshed the values; these 15 keep showing them although the caps have
  // changed, and the next one refreshes again.
  for (int draw = 1; draw < 16; ++draw) {
    overlay.Draw();
    ASSERT_EQ(overlay.GetValue(13), 1234) << draw;
  }
  overlay.Draw();
  EXPECT_EQ(overlay.GetValue(13), 7);

  // Entries of 16 and 17 ms: the integer average decides.
  for (int frame = 0; frame < CDebugStringLayer3D::kHistory; ++frame) {
    overlay.Start();
    // The loop replaces the whole history: 8 * 17 + 7 * 16 = 248 ms over 15 entries. The average
    // is cut to 16 and gives 1000 / 16 = 62, where rounding up to 17 would give 58.
    now += frame < 8 ? 17 : 16;
    overlay.Measure();
  }
  // Without this the next Draw would fall between two refreshes and show the earlier value.
  CDebugStringLayer3D::SetRefreshCounter(0);
  overlay.Draw();
  EXPECT_EQ(overlay.GetValue(0), 62);  // 248 / 15 = 16
}

}  // namespace
