// The string texture: the CP932 walk (wrapping by byte column, line feeds, dropped text), AddString's
// continuation, per-character overrides, joined dashes, the reveal with its waits and the queries, on the
// software device with the IPA Gothic face at 24 pixels.
#include "gamebase/text/string_texture.h"
#include "graphics3d/texture/texture_text_pool.h"

#include "gamebase_device.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

namespace {

using namespace VaduZiriZOV4er::GameBase;
using orvane_test::gamebase::DeviceBench;
namespace G3D = VaduZiriZOV4er::Base::Graphics::Graphics3D;
using G3D::CTextureTextPool;

// The byte counts in the cases below rest on this literal and the two dashes being two bytes long
// in the compiled program, as CP932 has them. In UTF-8 they would be three bytes each and the
// wrapping columns would not match.
const std::string kKanji = "漢";  // one double-byte character
const std::string kDash = "―";    // 0x81 0x5C
const std::string kBox = "─";     // 0x84 0x9F

std::string Repeat(const std::string& s, int n) {
  std::string out;
  for (int i = 0; i < n; ++i) out += s;
  return out;
}

class StringTextureTest : public DeviceBench {
 protected:
  // The order matters: glyphs hold references into the texture pool, so the text goes first, then
  // the pool's textures, and the device goes last.
  void TearDown() override {
    text.reset();
    CTextureTextPool::GetInstance()->_ReleaseAllTexture();
    DeviceBench::TearDown();
  }
  // A texture with the pinned face and height.
  CStringTexture& Make() {
    // Replaces the text of an earlier call, so a reference returned before is dead, and no glyph
    // or setting carries over between table cases.
    text = std::make_unique<CStringTexture>();
    text->SetFontFace(0);
    text->GetFont().m_Height = 24;
    return *text;
  }
  // The line of every glyph, one digit each.
  static std::string Lines(const CStringTexture& t) {
    std::string out;
    for (const StringTextureGlyph* g : t.GetGlyphs()) out += static_cast<char>('0' + g->line);
    return out;
  }
  std::unique_ptr<CStringTexture> text;
};

TEST_F(StringTextureTest, WalkWrapsByByteColumnAndDropsWhatDoesNotFit) {
  const struct {
    const char* name;
    std::string text;
    int maxLines;
    std::string lines;
  } cases[] = {
      {"forty single bytes fill a line", Repeat("a", 41), 3, Repeat("0", 40) + "1"},
      {"twenty double bytes fill a line", Repeat(kKanji, 21), 3, Repeat("0", 20) + "1"},
      {"double byte at column 39 wraps", Repeat("a", 39) + kKanji, 3, Repeat("0", 39) + "1"},
      {"line feed after a wrap adds no line", Repeat("a", 40) + "\nb", 3, Repeat("0", 40) + "1"},
      {"two line feeds", "a\n\nb", 3, "02"},
      {"carriage returns dropped", "a\r\nb\r", 3, "01"},
      {"lone lead byte at the end dropped", "ab\x82", 3, "00"},
      {"text beyond the last line dropped", "a\nb\nc\nd", 3, "012"},
      {"wrap beyond the last line dropped", Repeat("a", 45), 1, Repeat("0", 40)},
      {"no lines", "abc", 0, ""},
      {"a settings file's huge maximum costs only the lines used", "a\nbc", 0x7FFFFFFF, "011"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    CStringTexture& t = Make();
    t.SetMaxLineNum(c.maxLines);
    t.SetString(c.text);
    EXPECT_EQ(Lines(t), c.lines);
    // The text is kept as given, with its carriage returns, the lone lead byte and the lines that
    // got no glyph; with no lines allowed, nothing is kept.
    EXPECT_EQ(t.GetText(), c.maxLines > 0 ? c.text : "");
    EXPECT_LE(t.GetMaxLineNum(), 4320);  // no screen shows more lines
  }
}

TEST_F(StringTextureTest, EmptyLinesTakeNoRoomAndGlyphsAdvanceByTheirWidth) {
  CStringTexture& t = Make();
  t.SetPos(10, 20);
  t.SetString("a\nb");
  POINT a{}, b{}, gap{};
  ASSERT_TRUE(t.GetCharPos(0, 0, &a));
  ASSERT_TRUE(t.GetCharPos(1, 0, &b));
  t.SetString("a\n\nb");
  ASSERT_TRUE(t.GetCharPos(2, 0, &gap));
  EXPECT_GT(b.y, a.y + 20);
  EXPECT_EQ(gap.y, b.y);  // directly under a, as with one line feed
  EXPECT_EQ(gap.x, a.x);
  EXPECT_EQ(a.x, 10);

  t.SetString("ab" + kKanji);
  POINT p0{}, p1{}, p2{}, off{};
  // none starts non-zero, as ch does below, so that a failed query is seen to clear its output and
  // not merely to leave it alone.
  SIZE s0{}, s1{}, none{1, 1};
  ASSERT_TRUE(t.GetCharPos(0, 0, &p0) && t.GetCharPos(0, 1, &p1) && t.GetCharPos(0, 2, &p2));
  ASSERT_TRUE(t.GetCharSize(0, 0, &s0) && t.GetCharSize(0, 1, &s1) && t.GetCharDrawOffset(0, 0, &off));
  // A glyph advances by its size less its draw offset. The offset of character 0 serves for
  // character 1 too, since both use the same style.
  EXPECT_EQ(p1.x - p0.x, s0.cx - off.x);
  EXPECT_EQ(p2.x - p1.x, s1.cx - off.x);
  EXPECT_EQ(t.GetLineNum(), 1);
  EXPECT_EQ(t.GetCharNum(0), 3);
  EXPECT_EQ(t.GetLineByteNum(0), 4);
  std::string ch = "x";
  EXPECT_TRUE(t.GetChar(0, 2, &ch));
  EXPECT_EQ(ch, kKanji);
  EXPECT_FALSE(t.GetChar(0, 3, &ch));
  EXPECT_EQ(ch, "");
  EXPECT_FALSE(t.GetCharSize(1, 0, &none));
  EXPECT_EQ(none.cx, 0);
  int w = 0, h = 0;
  t.GetSize(&w, &h);
  // The width runs from the text's origin, x = 10, to the right edge of the last glyph, hence its
  // own w on top of its position.
  EXPECT_EQ(w, p2.x - 10 + t.GetGlyphs()[2]->w);
  EXPECT_EQ(h, s0.cy - off.y);  // glyphs stand on the line's base: the style's margin lies above the origin
}

TEST_F(StringTextureTest, AddStringContinuesTheLayout) {
  const struct {
    const char* name;
    std::string first;
    std::string added;
    std::string lines;
    int lastColumn;  // glyph index of the last added glyph in its line
  } cases[] = {
      {"empty texture starts at line 0", "", "ab", "00", 1},
      {"same line continues", "ab", "c", "000", 2},
      {"byte column counts", Repeat("a", 39), kKanji, Repeat("0", 39) + "1", 0},
      {"pending line break", "a\n", "b", "01", 0},
      {"two pending line breaks", "a\n\n", "b", "02", 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    CStringTexture& t = Make();
    if (!c.first.empty()) t.SetString(c.first);
    t.AddString(c.added);
    EXPECT_EQ(Lines(t), c.lines);
    EXPECT_EQ(t.GetText(), c.first + c.added);
    const int line = t.GetGlyphs().back()->line;
    EXPECT_EQ(t.GetCharNum(line) - 1, c.lastColumn);
  }
  // Laying out "abc" in two steps must leave c at the same pixel as laying it out at once, so the
  // advance has to carry over between the calls.
  CStringTexture& t = Make();
  t.SetString("ab");
  t.AddString("c");
  POINT added{};
  ASSERT_TRUE(t.GetCharPos(0, 2, &added));
  t.SetString("abc");
  POINT whole{};
  ASSERT_TRUE(t.GetCharPos(0, 2, &whole));
  EXPECT_EQ(added.x, whole.x);
  EXPECT_EQ(added.y, whole.y);
}

TEST_F(StringTextureTest, DashRunsAreJoinedInTheEdgedType) {
  const struct {
    const char* name;
    std::string text;
    int type;
    // Types 4, 7 and 3 are the start, middle and end pieces of a run, and a pair has no middle.
    // Both dash characters count towards the same run, while a dash with no dash beside it on its
    // line keeps type 2.
    std::vector<int> types;
    std::vector<int> extra;
  } cases[] = {
      {"three and a character", Repeat(kDash, 3) + "a", 2, {4, 7, 3, 2}, {1, 0, 0, 0}},
      {"box drawing pair", Repeat(kBox, 2) + "a", 2, {4, 3, 2}, {1, 0, 0}},
      {"mixed dashes", kDash + kBox + kDash + "a", 2, {4, 7, 3, 2}, {1, 0, 0, 0}},
      {"lone dash", "a" + kDash + "a", 2, {2, 2, 2}, {0, 0, 0}},
      {"run broken by a line", kDash + "\n" + kDash + "a", 2, {2, 2, 2}, {0, 0, 0}},
      {"another type is left alone", Repeat(kDash, 3) + "a", 1, {1, 1, 1, 1}, {0, 0, 0, 0}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    CStringTexture& t = Make();
    t.SetFontType(c.type);
    t.SetString(c.text);
    std::vector<int> types, extra;
    for (const StringTextureGlyph* g : t.GetGlyphs()) {
      types.push_back(g->fontType);
      extra.push_back(g->extraAdvance);
      ASSERT_NE(g->texture, nullptr);
      // The texture must have the style of the replaced piece, not the type set on the text, and
      // both motions must use it.
      EXPECT_EQ(g->texture->GetStyle(), g->fontType);
      EXPECT_EQ(g->inMotion->GetTexture(), g->texture);
      EXPECT_EQ(g->outMotion->GetTexture(), g->texture);
    }
    EXPECT_EQ(types, c.types);
    EXPECT_EQ(extra, c.extra);
  }
  // The start piece advances one pixel further.
  CStringTexture& t = Make();
  // No type is set, so this pair relies on the default being 2, which the override test below also
  // expects.
  t.SetString(Repeat(kDash, 2));
  const auto& g = t.GetGlyphs();
  EXPECT_EQ(g[1]->x - g[0]->x, g[0]->w - g[0]->ox + 1);
}

TEST_F(StringTextureTest, OverridesApplyToTheNextLayoutOnly) {
  CStringTexture& t = Make();
  t.SetCharFontType(0, 1, 1);
  t.SetCharInWait(0, 1, 5);
  t.SetCharOutMotion(0, 1, 1, 7);
  t.SetString("abc");
  const auto types = [&t] {
    std::vector<int> out;
    for (const StringTextureGlyph* g : t.GetGlyphs()) out.push_back(g->fontType);
    return out;
  };
  EXPECT_EQ(types(), (std::vector<int>{2, 1, 2}));
  EXPECT_EQ(t.GetGlyphs()[1]->inWait, 5);
  // Glyphs without an override keep the text's own values: a wait of 1 and an out motion of 0
  // frames.
  EXPECT_EQ(t.GetGlyphs()[0]->inWait, 1);
  EXPECT_EQ(t.GetGlyphs()[1]->outMotion->GetMotionFrame(), 7);
  EXPECT_EQ(t.GetGlyphs()[2]->outMotion->GetMotionFrame(), 0);
  // The same text again, with nothing set in between, shows that the first layout used the
  // overrides up.
  t.SetString("abc");
  EXPECT_EQ(types(), (std::vector<int>{2, 2, 2}));
  // An override of a later line reaches the glyph of that line through AddString.
  t.SetCharFontType(1, 0, 0);
  t.AddString("\nd");
  EXPECT_EQ(types(), (std::vector<int>{2, 2, 2, 0}));
}

TEST_F(StringTextureTest, AGlyphWithoutATextTextureIsNeitherDrawnNorMeasured) {
  orvane_test::DebugCapture log;
  CStringTexture& t = Make();
  t.SetFontType(0);  // plain text: its pixels are opaque where drawn
  t.SetString("ab");
  int w = 0, h = 0;
  t.GetSize(&w, &h);
  t.SetCharFontType(0, 2, 99);  // no such drawing style: the texture cannot be made
  t.SetString("abc");
  ASSERT_EQ(t.GetGlyphs().size(), 3u);
  EXPECT_EQ(t.GetGlyphs()[2]->texture, nullptr);
  EXPECT_EQ(log.Lines().size(), 1u);
  int w2 = 0, h2 = 0;
  t.GetSize(&w2, &h2);
  EXPECT_EQ(w2, w);
  EXPECT_EQ(h2, h);
  t.SetPos(100, 100);
  t.Show();
  const RECT drawn = Extent(Drawn([&t] { t.Draw(); }));
  // w is the width of "ab", so a drawn third glyph would cross the right bound, and the last check
  // rules out that nothing was drawn at all.
  EXPECT_GE(drawn.left, 100);
  EXPECT_LE(drawn.right, 100 + w);
  EXPECT_GT(drawn.right, drawn.left);
}

TEST_F(StringTextureTest, ClearReleasesGlyphsAndTheReplacedFactoryMakesAndDestroysThem) {
  struct Counting : IMotionTextureFactory {
    CMotionTextureBase* Create(int kind) override {
      ++made;
      return inner.Create(kind);
    }
    void Destroy(CMotionTextureBase* t) override {
      if (t != nullptr) ++destroyed;
      inner.Destroy(t);
    }
    CMotionTextureFactory inner;
    int made = 0;
    int destroyed = 0;
  } factory;
  CStringTexture& t = Make();
  t.SetMotionTextureFactory(&factory);
  EXPECT_EQ(t.GetMotionTextureFactory(), &factory);
  t.SetString("aab");
  EXPECT_EQ(factory.made, 6);
  CTextureTextPool* pool = CTextureTextPool::GetInstance();
  G3D::CTextureText* shared = t.GetGlyphs()[0]->texture;
  EXPECT_EQ(t.GetGlyphs()[1]->texture, shared);
  // Equal characters share one pool texture and each glyph holds its own reference, so clearing
  // the two a's must lower the count by exactly two.
  const int references = pool->GetReferences(shared);
  t.SetMotionTextureFactory(nullptr);  // glyphs made are still destroyed by their own factory
  // factory is a local of the test and is gone by TearDown, so its six motions, two for each of
  // three glyphs, must be destroyed here.
  t.Clear();
  EXPECT_EQ(factory.destroyed, 6);
  EXPECT_EQ(pool->GetReferences(shared), references - 2);
  EXPECT_EQ(t.GetLineNum(), 0);
  EXPECT_EQ(t.GetText(), "");
}

TEST_F(StringTextureTest, SetAlphaClampsAndReachesEveryMotion) {
  const struct {
    int given, stored;
  } cases[] = {{300, 255}, {256, 255}, {255, 255}, {-5, 0}, {128, 128}};
  CStringTexture& t = Make();
  t.SetString("ab");
  for (const auto& c : cases) {
    t.SetAlpha(c.given);
    EXPECT_EQ(t.GetAlpha(), c.stored) << c.given;
    for (const StringTextureGlyph* g : t.GetGlyphs()) {
      EXPECT_EQ(g->inMotion->GetAlpha(), c.stored);
      EXPECT_EQ(g->outMotion->GetAlpha(), c.stored);
    }
  }
}

// Frame (0 = StartIn's own update) at which each glyph's in motion began, and the frame the text was shown.
struct Reveal {
  // Minus one marks a glyph that did not start. A glyph already shown counts as started in frame
  // 0.
  std::vector<int> starts;
  int shown = -1;
  // The update after which no in motion was hidden or moving any more.
  int lastEnded = -1;
};

Reveal RunReveal(CStringTexture& t) {
  Reveal r;
  r.starts.assign(t.GetGlyphs().size(), -1);
  const auto look = [&](int frame) {
    for (std::size_t i = 0; i < t.GetGlyphs().size(); ++i) {
      const StringTextureGlyph* g = t.GetGlyphs()[i];
      if (r.starts[i] < 0 && g->inMotion->GetState() != CMotionTextureBase::kHidden) r.starts[i] = frame;
    }
  };
  t.StartIn();
  look(0);
  // The bound ends the loop even if the text never finishes; shown then stays -1.
  for (int frame = 1; frame < 200 && t.IsMovingIn(); ++frame) {
    // Looked at before Update, so it describes what the update of frame - 1 left behind. Hidden
    // glyphs count as unfinished, or a gap between widely spaced glyphs would look like the end.
    const bool moving = std::any_of(t.GetGlyphs().begin(), t.GetGlyphs().end(), [](const StringTextureGlyph* g) {
      return g->inMotion->IsMoving() || g->inMotion->GetState() == CMotionTextureBase::kHidden;
    });
    if (!moving && r.lastEnded < 0) r.lastEnded = frame - 1;
    t.Update();
    look(frame);
    if (t.GetState() == CStringTexture::kShown) r.shown = frame;
  }
  return r;
}

TEST_F(StringTextureTest, GlyphsStartOneWaitApartAndTheTextIsShownWhenTheLastMotionEnds) {
  // Glyph i starts at i times the wait: with a wait of 2, the tenth glyph starts at frame 18.
  const struct {
    int wait;
    std::vector<int> starts;
  } cases[] = {
      {1, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9}},
      {2, {0, 2, 4, 6, 8, 10, 12, 14, 16, 18}},
      {0, {0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.wait);
    CStringTexture& t = Make();
    t.SetInMotionKind(1);  // a fade of four frames
    t.SetInMotionFrame(4);
    t.SetInCharWait(c.wait);
    t.SetString("abcdefghij");
    const Reveal r = RunReveal(t);
    EXPECT_EQ(r.starts, c.starts);
    // The last glyph needs its four frames, the starting one included: with a wait of 1 it starts
    // at 9 and cannot end before 12. The text turns to shown one update later.
    ASSERT_GE(r.lastEnded, c.starts.back() + 3);
    EXPECT_EQ(r.shown, r.lastEnded + 1);
  }
}

TEST_F(StringTextureTest, AddStringOnAShownTextTypesOnlyTheNewGlyphs) {
  CStringTexture& t = Make();
  t.SetString("abc");
  t.Show();
  t.AddString("de");
  const Reveal r = RunReveal(t);
  // a, b and c were left shown, so RunReveal sees them as started at frame 0. The new d starts at
  // once and e one wait later.
  EXPECT_EQ(r.starts, (std::vector<int>{0, 0, 0, 0, 1}));
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(t.GetGlyphs()[static_cast<std::size_t>(i)]->inMotion->GetState(), CMotionTextureBase::kShown);
  }
  EXPECT_EQ(t.GetState(), CStringTexture::kShown);
}

TEST_F(StringTextureTest, StartOutWhileTypingShowsEverythingThenMovesOut) {
  CStringTexture& t = Make();
  t.SetOutMotionKind(1);
  t.SetOutMotionFrame(3);
  t.SetString("abcdef");
  t.StartIn();
  t.Update();
  // With the default wait of 1, the sixth glyph is due at frame 5, and this is frame 1.
  EXPECT_EQ(t.GetGlyphs()[5]->state, 0);
  t.StartOut();
  EXPECT_TRUE(t.IsMovingOut());
  // StartOut also takes along the glyphs that had not appeared yet, so all of them move out
  // together.
  for (const StringTextureGlyph* g : t.GetGlyphs()) {
    EXPECT_EQ(g->state, 3);
    EXPECT_TRUE(g->outMotion->IsMovingOut());
  }
  int frames = 0;
  while (t.IsVisible() && frames < 50) {
    t.Update();
    ++frames;
  }
  EXPECT_FALSE(t.IsVisible());
  EXPECT_GE(frames, 3);
  EXPECT_EQ(Extent(Drawn([&t] { t.Draw(); })), (RECT{0, 0, 0, 0}));
  // StartOut on a hidden text and StartIn while moving in change nothing.
  t.StartOut();
  EXPECT_FALSE(t.IsVisible());
}

TEST_F(StringTextureTest, ShowDrawsEveryGlyphAtItsPlaceAndHideNone) {
  CStringTexture& t = Make();
  t.SetFontType(0);
  t.SetPos(30, 40);
  t.SetString(kKanji + "a\nb");
  t.Show();
  int w = 0, h = 0;
  t.GetSize(&w, &h);
  const RECT drawn = Extent(Drawn([&t] { t.Draw(); }));
  EXPECT_GE(drawn.left, 30);
  EXPECT_GE(drawn.top, 40);
  EXPECT_LE(drawn.right, 30 + w);
  EXPECT_LE(drawn.bottom, 40 + h);
  // One line is 24 high, so a taller extent needs b under the first line as well.
  EXPECT_GT(drawn.bottom - drawn.top, 24);  // both lines
  t.Hide();
  EXPECT_EQ(Extent(Drawn([&t] { t.Draw(); })), (RECT{0, 0, 0, 0}));
}

}  // namespace
