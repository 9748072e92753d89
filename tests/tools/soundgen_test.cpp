/*
 * Checks the sound generator from text description to file bytes. Descriptions are parsed into a
 * SoundDescription, rendered to interleaved 16-bit samples, and compared by frame count or by
 * exact value. MakeSoundFile is then run on the text directly, for both wave and Ogg Vorbis
 * output. Each test builds its own description and buffers, so they can run in any order.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <set>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "tools/soundgen/sound_gen.h"

namespace {

namespace Tools = VaduZiriZOV4er::Tools;

TEST(SoundGen, ParsesDescriptionsAndRefusesMistakes) {
  struct Case {
    const char* text;
    bool ok;
    std::size_t frames;  // of the rendered sound
  };
  // Where no rate is given the counts rest on a default of 44100: 0.25 + 0.25 + 0.5 + 1 seconds
  // make 88200 frames.
  const Case cases[] = {
      {"rate=8000 channels=1 tone 440 0.5", true, 4000},
      {"tone 440 0.25, silence 0.25; chord 262+330+392 0.5\nramp 220-880 1", true, 88200},
      {"# a comment\nrate=1000 silence 1 # another\n", true, 1000},
      {"rate=1000 length=2.5 tone 100 1 silence 0.5", true, 2500},  // repeated, then cut
      {"rate=1000 length=0.5", true, 500},
      {"", true, 0},
      {"tone 440", false, 0},
      {"tone 440 -1", false, 0},
      {"tone 440+550 1", false, 0},
      {"ramp 220 1", false, 0},
      {"chord 262+x 1", false, 0},
      {"beep 1", false, 0},
      {"channels=3", false, 0},
      {"bits=24", false, 0},
      {"rate=500", false, 0},
      {"rate=44100.5", false, 0},
      {"volume=2", false, 0},
      {"length=100000", false, 0},
      {"silence 1000 silence 1000", false, 0},
      {"rate=1000 noise 0.5 tone 100 0.5", true, 1000},
      {"noise", false, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    Tools::SoundDescription d;
    std::string error;
    ASSERT_EQ(Tools::ParseSoundDescription(c.text, &d, &error), c.ok);
    // A refusal must come with a message and a success must leave it empty; the string is new for
    // each case, so no earlier message leaks in.
    EXPECT_EQ(error.empty(), c.ok);
    if (c.ok) {
      EXPECT_EQ(Tools::RenderSound(d).size(), c.frames * d.channels);
    }
  }
}

TEST(SoundGen, RendersSegmentsInOrderOnEveryChannel) {
  Tools::SoundDescription d;
  std::string error;
  ASSERT_TRUE(Tools::ParseSoundDescription("rate=8000 volume=1 tone 1000 0.001 silence 0.001 chord 1000+1000 0.001", &d,
                                           &error));
  const std::vector<std::int16_t> s = Tools::RenderSound(d);
  // Each segment lasts 0.001 s, 8 frames at 8000, and three segments on the two default channels
  // give 3 * 8 * 2 = 48 samples.
  ASSERT_EQ(s.size(), 48u);
  // 1 kHz at 8 kHz: a quarter period is two frames.
  const std::int16_t expected[8] = {0, 23170, 32767, 23170, 0, -23170, -32767, -23170};
  for (int i = 0; i < 8; ++i) {
    EXPECT_EQ(s[2 * i], expected[i]) << i;
    EXPECT_EQ(s[2 * i + 1], expected[i]) << i;
    EXPECT_EQ(s[16 + 2 * i], 0) << i;
    // The chord of two equal tones must match the single tone, so its parts are averaged: a plain
    // sum would double 23170 and overflow.
    EXPECT_EQ(s[32 + 2 * i], expected[i]) << i;
  }
}

TEST(SoundGen, NoiseIsTheSameEveryTimeAndSpreadOverTheVolume) {
  Tools::SoundDescription d;
  std::string error;
  ASSERT_TRUE(Tools::ParseSoundDescription("rate=8000 channels=1 volume=0.5 noise 0.5", &d, &error));
  const std::vector<std::int16_t> s = Tools::RenderSound(d);
  ASSERT_EQ(s.size(), 4000u);
  EXPECT_EQ(s, Tools::RenderSound(d));
  const auto [low, high] = std::minmax_element(s.begin(), s.end());
  EXPECT_LT(*low, -14000);
  EXPECT_GT(*high, 14000);
  // Half volume bounds the samples at about 32767 / 2, rounded up to 16384.
  EXPECT_GE(*low, -16384);
  EXPECT_LE(*high, 16384);
  EXPECT_GT(std::set<std::int16_t>(s.begin(), s.end()).size(), 3000u) << "not a tone: hardly a value repeats";
}

TEST(SoundGen, WritesWaveAndReproducibleOggVorbis) {
  std::vector<std::uint8_t> wave;
  std::string error;
  ASSERT_TRUE(Tools::MakeSoundFile("rate=22050 channels=1 bits=8 volume=1 tone 5512.5 0.01", false, &wave, &error));
  // 0.01 s at 22050 is 220.5 frames, rounded up to 221 one-byte samples after the 44-byte header.
  ASSERT_EQ(wave.size(), 44u + 221);
  // The RIFF size 0x0101 is 257, the 36 header bytes after that field plus 221 of data.
  const std::uint8_t header[44] = {'R', 'I', 'F', 'F', 0x01, 0x01, 0,   0,   'W', 'A',  'V',  'E', 'f', 'm',  't',
                                   ' ', 16,  0,   0,   0,    1,    0,   1,   0,   0x22, 0x56, 0,   0,   0x22, 0x56,
                                   0,   0,   1,   0,   8,    0,    'd', 'a', 't', 'a',  221,  0,   0,   0};
  EXPECT_EQ(std::memcmp(wave.data(), header, 44), 0);
  // 8-bit samples are unsigned around 128.
  EXPECT_EQ(wave[44], 128);
  // 5512.5 Hz is a quarter of the rate, so successive samples fall on zero, peak, zero and trough.
  EXPECT_EQ(wave[45], 255);
  EXPECT_EQ(wave[47], 0);

  std::vector<std::uint8_t> a;
  std::vector<std::uint8_t> b;
  ASSERT_TRUE(Tools::MakeSoundFile("rate=44100 tone 440 0.5", true, &a, &error));
  ASSERT_TRUE(Tools::MakeSoundFile("rate=44100 tone 440 0.5", true, &b, &error));
  EXPECT_EQ(a, b);
  EXPECT_EQ(std::memcmp(a.data(), "OggS", 4), 0);
  // The last page carries the end-of-stream flag.
  std::size_t last = 0;
  for (std::size_t i = 0; i + 4 <= a.size(); ++i) {
    if (std::memcmp(a.data() + i, "OggS", 4) == 0) last = i;
  }
  // Byte 5 of an Ogg page header holds its flags, and the bit of value 4 marks the end of the
  // stream.
  EXPECT_EQ(a[last + 5] & 4, 4);
}

}  // namespace
