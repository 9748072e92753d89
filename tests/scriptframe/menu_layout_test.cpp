// The layout code the scripted menu screens share: section matching (whole field or prefix), "##" ending a
// section early or closing it, a later section winning, and the hover captions (motion kinds, sharing, in and out).
#include "scriptframe/frame/menu_layout.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "../gamebase/gamebase_device.h"
#include "support/unusable_texts.h"
#include "gamebase/motion/motion_effects.h"

namespace {

namespace GF = VaduZiriZOV4er::GameFrameWithScript;
namespace GB = VaduZiriZOV4er::GameBase;
using GF::CMenuLayoutReader;

class MenuLayoutTest : public orvane_test::gamebase::DeviceBench {
 protected:
  // Reads the text as a layout: for every section found, its name and the first field of each value line read
  // (at most `values`), joined as "name:a,b|".
  std::string Read(const std::string& text, CMenuLayoutReader::Match match, int values) {
    const std::string path = (dataHome_ / "layout.ini").string();
    std::ofstream(path, std::ios::binary) << text;
    CMenuLayoutReader reader("test", path, match);
    EXPECT_TRUE(reader.Open());
    const std::vector<std::string_view> names = {"#ab", "#abc", "#x"};
    std::string out;
    for (int found = reader.NextSection(names); found >= 0; found = reader.NextSection(names)) {
      out += std::string(names[static_cast<std::size_t>(found)]) + ":";
      std::string value;
      for (int i = 0; i < values && reader.Text(&value); ++i) out += value + ",";
      reader.SkipRest();
      out += "|";
    }
    return out;
  }
};

TEST_F(MenuLayoutTest, SectionsAreFoundReadAndClosedByTheirMarks) {
  using M = CMenuLayoutReader::Match;
  struct Case {
    const char* text;
    M match;
    int values;
    const char* sections;
  };
  const Case cases[] = {
      // Whole-field matching: "#abc" is its own section; with prefixes "#ab" takes it first.
      {"#abc\n1\n##\n", M::kWhole, 2, "#abc:1,|"},
      {"#abc\n1\n##\n", M::kPrefix, 2, "#ab:1,|"},
      {"#abx 5\n1\n##\n", M::kPrefix, 2, "#ab:1,|"},
      {"#abx 5\n1\n##\n", M::kWhole, 2, ""},
      // "##" ends a section early; later values are not read from the next section.
      {"#x\n1\n## end\n#ab\n2\n3\n##\n", M::kWhole, 3, "#x:1,|#ab:2,3,|"},
      // After the values read, lines are skipped up to and including "##"; lines outside are ignored.
      {"stray\n#x\n1\n2\n#ab\n##\nstray\n#ab\n4\n##\n", M::kWhole, 1, "#x:1,|#ab:4,|"},
      // A section head inside a section's values is a value; comments and blank lines are no lines.
      {"#x\n// note\n\n#ab\n##\n", M::kWhole, 1, "#x:#ab,|"},
      // A section cut by the end of the file.
      {"#x\n1", M::kWhole, 3, "#x:1,|"},
  };
  for (const Case& c : cases) EXPECT_EQ(Read(c.text, c.match, c.values), c.sections) << c.text;
}

// A file that is missing, no text, or holds none of the screen's sections is one log line naming it and why, however
// often a screen reads it.
TEST_F(MenuLayoutTest, AnUnusableFileIsOneLogLine) {
  std::vector<orvane_test::UnusableText> cases = orvane_test::UnusableTexts(".ini", "#y\n1\n##\n");
  const std::string nothingUsable = VaduZiriZOV4er::Base::File::CScriptReader::kNothingUsable;
  cases.push_back({"comments.ini", true, "// nothing laid out\n", VaduZiriZOV4er::Base::File::CScriptReader::kNothingUsable});
  for (const orvane_test::UnusableText& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = (dataHome_ / c.name).string();
    if (c.written) std::ofstream(path, std::ios::binary) << c.bytes;
    // A file that loads but lays out nothing is read, and then found of no use.
    const bool opens = c.reason == nothingUsable;
    log.Clear();
    for (int again = 0; again < 2; ++again) {
      CMenuLayoutReader reader("test", path, CMenuLayoutReader::Match::kWhole);
      EXPECT_EQ(reader.Open(), opens);
      if (opens) EXPECT_EQ(reader.NextSection({"#x"}), -1);
    }
    const std::string said = opens ? "test: レイアウトファイルを読めません: " : "test: レイアウトファイルを開けません: ";
    EXPECT_EQ(log.Lines(), std::vector<std::string>{said + path + " (" + c.reason + ")"});
  }
}

TEST_F(MenuLayoutTest, CaptionKindsMakeTheirMotions) {
  struct Case {
    int kind;
    bool (*is)(GB::CMotionTextureBase*);
  };
  const Case cases[] = {
      {0, [](GB::CMotionTextureBase* m) { return dynamic_cast<GB::CNullMotionTexture*>(m) != nullptr; }},
      {1, [](GB::CMotionTextureBase* m) { return dynamic_cast<GB::CFadeMotionTexture*>(m) != nullptr; }},
      {2, [](GB::CMotionTextureBase* m) { return dynamic_cast<GB::CZoomFade10MotionTexture*>(m) != nullptr; }},
      {3, [](GB::CMotionTextureBase* m) { return dynamic_cast<GB::CZoomFade9MotionTexture*>(m) != nullptr; }},
      {4, [](GB::CMotionTextureBase* m) { return dynamic_cast<GB::CZoomFade12MotionTexture*>(m) != nullptr; }},
      {5, [](GB::CMotionTextureBase* m) { return dynamic_cast<GB::CZoomFade11MotionTexture*>(m) != nullptr; }},
  };
  for (const Case& c : cases) {
    std::unique_ptr<GB::CMotionTextureBase> motion(GF::CreateCaptionMotion(c.kind));
    EXPECT_TRUE(c.is(motion.get())) << c.kind;
  }
  EXPECT_EQ(GF::CreateCaptionMotion(6), nullptr);
  EXPECT_EQ(GF::CreateCaptionMotion(-1), nullptr);
}

TEST_F(MenuLayoutTest, CaptionsAreSharedByFileAndPositionAndMoveInOneAtATime) {
  WriteBmp("a.bmp", 4, 4, [](int, int) { return 0xC0C0C0u; });
  WriteBmp("b.bmp", 4, 4, [](int, int) { return 0x808080u; });
  const std::string a = (dataHome_ / "a.bmp").string(), b = (dataHome_ / "b.bmp").string();
  GB::CTexturePool pool;
  {
    GF::CMenuCaptions captions(&pool, 6);
    captions.Setup(0, a, 10, 10, 1);
    captions.Setup(1, a, 10, 10, 2);  // shares 0's
    captions.Setup(2, a, 20, 10, 1);  // another position: its own
    captions.Setup(3, b, 10, 10, 1);  // another file: its own
    captions.Setup(4, b, 0, 0, 9);    // no such kind
    captions.Setup(5, (dataHome_ / "none.bmp").string(), 0, 0, 1);
    EXPECT_EQ((std::vector<int>{captions.GetOwner(0), captions.GetOwner(1), captions.GetOwner(2), captions.GetOwner(3),
                                captions.GetOwner(4), captions.GetOwner(5)}),
              (std::vector<int>{0, 0, 2, 3, -1, -1}));
    ASSERT_NE(captions.Get(1), nullptr);
    captions.Show(1);
    EXPECT_TRUE(captions.Get(0)->IsMovingIn()) << "the shared caption";
    for (int i = 0; i < GF::CMenuCaptions::kMotionFrames + 2; ++i) captions.Update();
    captions.Show(0);  // the same caption: it stays
    EXPECT_FALSE(captions.Get(0)->IsMoving());
    EXPECT_TRUE(captions.Get(0)->IsVisible());
    captions.Show(2);
    EXPECT_TRUE(captions.Get(0)->IsMovingOut());
    EXPECT_TRUE(captions.Get(2)->IsMovingIn());
    captions.HideAll();
    EXPECT_TRUE(captions.Get(2)->IsMovingOut());
    captions.Setup(0, b, 5, 5, 1);  // set up again: the old caption goes, and 1 no longer shares it
    EXPECT_EQ(captions.GetOwner(1), -1);
    EXPECT_EQ(pool.GetEntryCount(), 2);
  }
  EXPECT_EQ(pool.GetEntryCount(), 0) << "every picture given back";
}

}  // namespace
