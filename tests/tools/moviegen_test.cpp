// The movie generator's descriptions (the build's sample movies are made from them): what each key sets, and
// the mistakes it refuses without changing the movie description.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <set>
#include <string>
#include <vector>

#include "support/plain_decode.h"
#include "support/temp_folder.h"
#include "tools/moviegen/movie_gen.h"

namespace {

namespace Tools = VaduZiriZOV4er::Tools;

// The parser returns its error as text, so an empty string means success. The accepted description
// mixes spaces and newlines between keys, puts comments both on their own line and after values,
// and gives hex colours in either case.
TEST(MovieGen, ParsesDescriptionsAndRefusesMistakes) {
  Tools::MovieSpec spec;
  ASSERT_EQ(Tools::ParseMovieDescription("# a comment\nsize=640x360 seconds=4 fps=30 # more\n"
                                         "tone=0 rate=44100 black-top=8 colours=C02020,20a040\n"
                                         "content=textured bitrate=1500\n",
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
  // The clip lasts 4 seconds and has two colours, so 2.5 s falls in the second half, where the
  // second colour is shown.
  EXPECT_EQ(Tools::MovieColourAt(spec, 2.5), 0x20A040u);
  EXPECT_TRUE(spec.textured);
  EXPECT_EQ(spec.kilobitsPerSecond, 1500);
  // Each mistake is parsed into a copy of the good spec, so a value lost or replaced during a
  // failed parse would show against the 640 and the two colours set above.
  for (const char* bad : {"size=640", "size=0x10", "seconds=-1", "fps=x", "colours=FF00", "colours=GG0000",
                          "tone", "speed=2", "size=640x360 colours=", "pixels=rgb24", "matrix=bt2020",
                          "range=tv", "start=-1", "content=noise", "bitrate=0"}) {
    Tools::MovieSpec kept = spec;
    EXPECT_NE(Tools::ParseMovieDescription(bad, &kept), "") << bad;
    EXPECT_EQ(kept.width, 640) << bad;
    EXPECT_EQ(kept.colours.size(), 2u) << bad;
  }
}

// The luma rows of every frame of the file's picture.
std::vector<std::vector<std::uint8_t>> DecodeLuma(const std::string& path) {
  std::vector<std::vector<std::uint8_t>> frames;
  // The callback starts a new vector for each frame and fills it row by row. Rows in memory may be
  // wider than the picture, so the step is linesize while width bytes are copied; copying linesize
  // bytes would mix padding into the statistics below.
  orvane_test::DecodePicture(path, [&](const AVFrame* frame) {
    frames.emplace_back();
    for (int y = 0; y < frame->height; ++y)
      frames.back().insert(frames.back().end(), frame->data[0] + y * frame->linesize[0],
                           frame->data[0] + y * frame->linesize[0] + frame->width);
  });
  return frames;
}

// A textured clip has detail in every frame and moves from one frame to the next, unlike solid colours.
TEST(MovieGen, TexturedScenesHaveDetailAndMotion) {
  orvane_test::TempFolder folder;
  Tools::MovieSpec spec;
  // 0.4 s at 10 fps gives the 4 frames expected below.
  ASSERT_EQ(Tools::ParseMovieDescription("size=160x96 seconds=0.4 fps=10 tone=0 content=textured bitrate=2000", &spec),
            "");
  ASSERT_EQ(Tools::MakeMovie(folder.Native("textured.wmv"), spec), "");
  const auto frames = DecodeLuma(folder.Native("textured.wmv"));
  ASSERT_EQ(frames.size(), 4u);
  for (std::size_t i = 0; i < frames.size(); ++i) {
    EXPECT_GT(std::set<std::uint8_t>(frames[i].begin(), frames[i].end()).size(), 40u) << "frame " << i;
    if (i == 0) continue;
    long difference = 0;
    // The bytes are promoted to int before subtracting, so a darker pixel gives a negative number
    // that abs can turn round. The division below drops fractions: for 160 x 96 = 15360 pixels the
    // sum must reach 30720, a mean change of 2.
    for (std::size_t p = 0; p < frames[i].size(); ++p) difference += std::abs(frames[i][p] - frames[i - 1][p]);
    EXPECT_GT(difference / static_cast<long>(frames[i].size()), 1) << "frame " << i;
  }
}

}  // namespace
