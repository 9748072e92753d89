// The movie generator's descriptions (the build's sample movies are made from them): what each key sets, and
// the mistakes it refuses without changing the movie description.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tools/moviegen/movie_gen.h"

namespace {

namespace Tools = VaduZiriZOV4er::Tools;

TEST(MovieGen, ParsesDescriptionsAndRefusesMistakes) {
  Tools::MovieSpec spec;
  ASSERT_EQ(Tools::ParseMovieDescription("# a comment\nsize=640x360 seconds=4 fps=30 # more\n"
                                         "tone=0 rate=44100 black-top=8 colours=C02020,20a040\n",
                                         &spec),
            "");
  EXPECT_EQ(spec.width, 640);
  EXPECT_EQ(spec.height, 360);
  EXPECT_DOUBLE_EQ(spec.seconds, 4.0);
  EXPECT_EQ(spec.framesPerSecond, 30);
  EXPECT_DOUBLE_EQ(spec.toneHz, 0.0);
  EXPECT_EQ(spec.sampleRate, 44100);
  EXPECT_EQ(spec.blackTopRows, 8);
  EXPECT_EQ(spec.colours, (std::vector<std::uint32_t>{0xC02020, 0x20A040}));
  EXPECT_EQ(Tools::MovieColourAt(spec, 2.5), 0x20A040u);
  for (const char* bad : {"size=640", "size=0x10", "seconds=-1", "fps=x", "colours=FF00", "colours=GG0000",
                          "tone", "speed=2", "size=640x360 colours=", "pixels=rgb24", "matrix=bt2020",
                          "range=tv", "start=-1"}) {
    Tools::MovieSpec kept = spec;
    EXPECT_NE(Tools::ParseMovieDescription(bad, &kept), "") << bad;
    EXPECT_EQ(kept.width, 640) << bad;
    EXPECT_EQ(kept.colours.size(), 2u) << bad;
  }
}

}  // namespace
