#include "sound/audiofile/audio_file.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "platform/win32/file.h"
#include "sound/audiofile/audio_file_ogg.h"
#include "sound/audiofile/audio_file_wave.h"
#include "support/debug_capture.h"
#include "support/run_program.h"
#include "support/temp_folder.h"
#include "tools/soundgen/sound_gen.h"

namespace {

using VaduZiriZOV4er::Base::Sound::CAudioFile;
using VaduZiriZOV4er::Base::Sound::CAudioFileOGG;
using VaduZiriZOV4er::Base::Sound::CAudioFileWAVE;
using VaduZiriZOV4er::Base::Sound::IAudioFile;
namespace Tools = VaduZiriZOV4er::Tools;
using orvane_test::DebugCapture;
using orvane_test::TempFolder;
using Bytes = std::vector<std::uint8_t>;

Bytes MakeSound(const std::string& description, bool ogg) {
  Bytes file;
  std::string error;
  EXPECT_TRUE(Tools::MakeSoundFile(description, ogg, &file, &error)) << error;
  return file;
}

// A 16-bit WAVE whose sample i holds the value i, so that every frame can be recognised.
Bytes CountingWave(std::uint32_t rate, std::uint16_t channels, std::size_t frames) {
  Tools::SoundDescription d;
  d.rate = rate;
  d.channels = channels;
  std::vector<std::int16_t> samples(frames * channels);
  for (std::size_t i = 0; i < samples.size(); ++i) samples[i] = static_cast<std::int16_t>(i);
  return Tools::EncodeWave(d, samples);
}

void Write(const TempFolder& tmp, const std::string& name, const Bytes& bytes) {
  tmp.WriteNative(name, std::string(bytes.begin(), bytes.end()));
}

void Put16(Bytes* b, std::size_t at, std::uint16_t v) {
  (*b)[at] = static_cast<std::uint8_t>(v);
  (*b)[at + 1] = static_cast<std::uint8_t>(v >> 8);
}

void Put32(Bytes* b, std::size_t at, std::uint32_t v) {
  Put16(b, at, static_cast<std::uint16_t>(v));
  Put16(b, at + 2, static_cast<std::uint16_t>(v >> 16));
}

// Reads count bytes; the end flag goes to *end.
Bytes ReadBytes(IAudioFile& f, std::uint32_t count, bool loop, int* end = nullptr) {
  Bytes out(count);
  int flag = -1;
  out.resize(f.Read(out.data(), count, loop, &flag));
  if (end != nullptr) *end = flag;
  return out;
}

Bytes Slice(const Bytes& b, std::size_t from, std::size_t n) { return Bytes(b.begin() + from, b.begin() + from + n); }

TEST(AudioFile, ReportsFormatLengthAndPosition) {
  struct Case {
    const char* name;
    const char* description;
    int type;
    WORD channels;
    DWORD rate;
    DWORD average;
    WORD block;
    WORD cbSize;
    double length;
    double seekTo;
  };
  const Case cases[] = {
      {"stereo.wav", "rate=44100 channels=2 bits=16 tone 440 3.5", 1, 2, 44100, 176400, 4, 18, 3.5, 1.25},
      {"mono8.wav", "rate=8000 channels=1 bits=8 chord 262+330+392 0.5", 1, 1, 8000, 8000, 1, 18, 0.5, 0.2},
      {"stereo.ogg", "rate=44100 channels=2 ramp 220-880 1.5", 2, 2, 44100, 176400, 4, 0, 1.5, 0.75},
      {"mono.ogg", "rate=22050 channels=1 tone 330 1 silence 1", 2, 1, 22050, 44100, 2, 0, 2.0, 1.5},
  };
  TempFolder tmp;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Bytes bytes = MakeSound(c.description, c.type == 2);
    Write(tmp, c.name, bytes);
    CAudioFile f;
    ASSERT_TRUE(f.Load(tmp.Path(c.name)));
    EXPECT_TRUE(f.IsOpen());
    EXPECT_EQ(f.GetType(), c.type);
    EXPECT_EQ(f.GetFileSize(), bytes.size());
    const WAVEFORMATEX* fmt = f.GetFormat();
    ASSERT_NE(fmt, nullptr);
    EXPECT_EQ(fmt->wFormatTag, 1);
    EXPECT_EQ(fmt->nChannels, c.channels);
    EXPECT_EQ(fmt->nSamplesPerSec, c.rate);
    EXPECT_EQ(fmt->nAvgBytesPerSec, c.average);
    EXPECT_EQ(fmt->nBlockAlign, c.block);
    EXPECT_EQ(fmt->wBitsPerSample, c.block * 8 / c.channels);
    EXPECT_EQ(fmt->cbSize, c.cbSize);
    EXPECT_DOUBLE_EQ(f.GetLength(), c.length);
    EXPECT_DOUBLE_EQ(f.GetCurrentPos(), 0.0);
    // Reading a tenth of a second moves the position by as much.
    EXPECT_EQ(ReadBytes(f, c.average / 10, false).size(), c.average / 10);
    EXPECT_NEAR(f.GetCurrentPos(), 0.1, 1e-9);
    ASSERT_TRUE(f.SetCurrentPos(c.seekTo));
    EXPECT_NEAR(f.GetCurrentPos(), c.seekTo, 1e-9);

    f.Release();
    EXPECT_FALSE(f.IsOpen());
    EXPECT_EQ(f.GetFormat(), nullptr);
    EXPECT_EQ(f.GetLength(), 0.0);
    EXPECT_EQ(f.GetType(), 0);
    EXPECT_EQ(ReadBytes(f, 16, true).size(), 0u);
  }
}

// Looping reads wrap to the stream's start; non-looping ones stop at the end with the end flag. A WAVE
// reader is back at its data start after a non-looping read reached the end.
TEST(AudioFile, ReadsAcrossTheEnd) {
  TempFolder tmp;
  Write(tmp, "a.ogg", MakeSound("rate=22050 channels=2 tone 440 0.4 ramp 300-900 0.3", true));
  Write(tmp, "a.wav", CountingWave(22050, 2, 15000));
  struct Case {
    const char* name;
    std::size_t bytes;
  };
  for (const Case& c : {Case{"a.ogg", 15435 * 4}, Case{"a.wav", 15000 * 4}}) {
    SCOPED_TRACE(c.name);
    CAudioFile f;
    ASSERT_TRUE(f.Load(tmp.Path(c.name)));
    int end = -1;
    const Bytes whole = ReadBytes(f, 1 << 20, false, &end);
    EXPECT_EQ(end, 1);
    ASSERT_EQ(whole.size(), c.bytes);
    if (f.GetType() == 1) {
      EXPECT_EQ(f.GetCurrentPos(), 0.0);
      EXPECT_EQ(ReadBytes(f, 64, false), Slice(whole, 0, 64));
    }

    const std::uint32_t tail = 1000;
    ASSERT_TRUE(f.SetCurrentPos(0.0));
    ASSERT_EQ(ReadBytes(f, static_cast<std::uint32_t>(whole.size()) - tail, false).size(), whole.size() - tail);
    // One request across the end and twice around the whole sound.
    const std::uint32_t count = tail + 2 * static_cast<std::uint32_t>(whole.size()) + 3000;
    const Bytes looped = ReadBytes(f, count, true, &end);
    ASSERT_EQ(looped.size(), count);
    EXPECT_EQ(end, 0);
    EXPECT_EQ(Slice(looped, 0, tail), Slice(whole, whole.size() - tail, tail));
    EXPECT_EQ(Slice(looped, tail, whole.size()), whole);
    EXPECT_EQ(Slice(looped, tail + 2 * whole.size(), 3000), Slice(whole, 0, 3000));

    ASSERT_TRUE(f.SetCurrentPos(0.0));
    ASSERT_EQ(ReadBytes(f, static_cast<std::uint32_t>(whole.size()) - tail, false).size(), whole.size() - tail);
    EXPECT_EQ(ReadBytes(f, 4000, false, &end), Slice(whole, whole.size() - tail, tail));
    EXPECT_EQ(end, 1);
  }
}

// Requests that split sample frames still deliver the stream byte for byte.
TEST(AudioFile, OggRequestsOfAnySizeDeliverTheSameBytes) {
  TempFolder tmp;
  Write(tmp, "s.ogg", MakeSound("rate=8000 channels=2 chord 300+500 0.3", true));
  CAudioFileOGG f;
  ASSERT_TRUE(f.Load(tmp.Path("s.ogg")));
  const Bytes whole = ReadBytes(f, 1 << 20, false);
  ASSERT_EQ(whole.size(), 9600u);
  for (std::uint32_t step : {1u, 3u, 5u, 4097u}) {
    SCOPED_TRACE(step);
    ASSERT_TRUE(f.SetCurrentPos(0.0));
    Bytes pieces;
    int end = 0;
    while (end == 0) {
      const Bytes piece = ReadBytes(f, step, true, &end);
      pieces.insert(pieces.end(), piece.begin(), piece.end());
      if (pieces.size() >= whole.size() + 100) break;
    }
    ASSERT_EQ(pieces.size(), (whole.size() + 100 + step - 1) / step * step);
    EXPECT_EQ(Slice(pieces, 0, whole.size()), whole);
    EXPECT_EQ(Slice(pieces, whole.size(), 100), Slice(whole, 0, 100));
  }
}

TEST(AudioFile, WaveSeeksLandOnSampleFrames) {
  // 22,050 Hz 16-bit stereo: 88.2 bytes per millisecond, so most millisecond targets fall inside a frame.
  TempFolder tmp;
  const std::size_t frames = 22050;
  Write(tmp, "c.wav", CountingWave(22050, 2, frames));
  CAudioFileWAVE f;
  ASSERT_TRUE(f.Load(tmp.Path("c.wav")));
  ASSERT_EQ(f.GetDataStart(), 44u);
  ASSERT_EQ(f.GetDataSize(), frames * 4);
  struct Case {
    double seconds;
    std::size_t frame;  // the frame the reader lands on
  };
  const Case cases[] = {
      {0.0, 0}, {0.001, 22}, {0.007, 154}, {0.0079, 154}, {0.25, 5512}, {0.9999, 22027}, {-2.0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.seconds);
    ASSERT_TRUE(f.SetCurrentPos(c.seconds));
    const Bytes frame = ReadBytes(f, 4, false);
    ASSERT_EQ(frame.size(), 4u);
    EXPECT_EQ(frame[0] | (frame[1] << 8), static_cast<int>((c.frame * 2) & 0xFFFF));
    EXPECT_EQ(frame[2] | (frame[3] << 8), static_cast<int>((c.frame * 2 + 1) & 0xFFFF));
  }
  // Past the end: clamped to the end of the data.
  ASSERT_TRUE(f.SetCurrentPos(5.0));
  EXPECT_DOUBLE_EQ(f.GetCurrentPos(), 1.0);
  int end = 0;
  EXPECT_EQ(ReadBytes(f, 64, false, &end).size(), 0u);
  EXPECT_EQ(end, 1);
  EXPECT_EQ(ReadBytes(f, 4, false).size(), 4u);
}

#ifdef ORVANE_PAK_TOOL
// The reader is chosen by the extension alone (ignoring case); the files read the same from paks.
TEST(AudioFile, ChoosesTheReaderByExtensionAndReadsFromPaks) {
  struct Case {
    const char* name;
    int type;
  };
  const Case cases[] = {{"X.OGG", 2}, {"x.wav", 1}, {"a.ogg.wav", 1}, {"noext", 1}};
  TempFolder tmp;
  CreateDirectoryA(tmp.Path("snd").c_str(), nullptr);
  std::vector<Bytes> plain;
  for (const Case& c : cases) {
    Write(tmp, std::string("snd/") + c.name, MakeSound("rate=16000 channels=1 tone 500 0.25", c.type == 2));
    EXPECT_EQ(CAudioFile::CreateReader(c.name)->GetType(), c.type) << c.name;
    CAudioFile f;
    ASSERT_TRUE(f.Load(tmp.Path("snd\\") + c.name)) << c.name;
    EXPECT_EQ(f.GetType(), c.type) << c.name;
    plain.push_back(ReadBytes(f, 1 << 20, false));
    EXPECT_EQ(plain.back().size(), 8000u) << c.name;
  }
  Write(tmp, "voice.ogg", MakeSound("rate=16000 channels=1 tone 500 0.25", true));
  ASSERT_EQ(orvane_test::RunProgram({ORVANE_PAK_TOOL, "dir", tmp.Native("snd")}), 0);
  ASSERT_EQ(orvane_test::RunProgram({ORVANE_PAK_TOOL, "file", tmp.Native("voice.ogg")}), 0);
  for (const Case& c : cases) DeleteFileA((tmp.Path("snd\\") + c.name).c_str());
  ASSERT_TRUE(RemoveDirectoryA(tmp.Path("snd").c_str()));
  DeleteFileA(tmp.Path("voice.ogg").c_str());

  for (std::size_t i = 0; i < std::size(cases); ++i) {
    SCOPED_TRACE(cases[i].name);
    CAudioFile f;
    ASSERT_TRUE(f.Load(tmp.Path("snd\\") + cases[i].name));
    EXPECT_EQ(f.GetType(), cases[i].type);
    EXPECT_EQ(ReadBytes(f, 1 << 20, false), plain[i]);
    // Seeks work in the pak as well (the Ogg reader seeks through the file layer).
    ASSERT_TRUE(f.SetCurrentPos(0.125));
    EXPECT_EQ(ReadBytes(f, 100, false), Slice(plain[i], 4000, 100));
  }
  CAudioFile voice;
  ASSERT_TRUE(voice.Load(tmp.Path("VOICE.ogg")));
  EXPECT_EQ(ReadBytes(voice, 1 << 20, false), plain[0]);
}
#endif

// A WAVE file is walked chunk by chunk: other chunks before, between and after "fmt " and "data" (odd sizes
// with their pad byte), and a format chunk of 18 bytes, all read the same samples.
TEST(AudioFile, WaveChunksAreWalkedByTheirSizes) {
  const Bytes wave = CountingWave(8000, 2, 300);  // fmt at 12 (16 bytes), data at 36 (1200 bytes)
  const Bytes fmt = Slice(wave, 12, 24);
  const Bytes data = Slice(wave, 36, wave.size() - 36);
  auto chunk = [](const char* id, std::uint32_t size) {
    Bytes b(8 + size + (size & 1), 0x5A);
    std::memcpy(b.data(), id, 4);
    Put32(&b, 4, size);
    if (size & 1) b.back() = 0;  // the pad byte
    return b;
  };
  Bytes fmt18 = fmt;
  Put32(&fmt18, 4, 18);
  fmt18.insert(fmt18.end(), {0, 0});
  auto file = [](std::initializer_list<Bytes> chunks) {
    Bytes b = {'R', 'I', 'F', 'F', 0, 0, 0, 0, 'W', 'A', 'V', 'E'};
    for (const Bytes& c : chunks) b.insert(b.end(), c.begin(), c.end());
    Put32(&b, 4, static_cast<std::uint32_t>(b.size() - 8));
    return b;
  };
  struct Case {
    const char* name;
    Bytes bytes;
  };
  const Case cases[] = {
      {"list.wav", file({fmt, chunk("LIST", 26), data})},  // as ffmpeg writes them
      {"fmt18.wav", file({fmt18, data})},
      {"odd.wav", file({chunk("JUNK", 7), fmt, chunk("fact", 3), data, chunk("id3 ", 5)})},
      {"plain.wav", wave},
  };
  TempFolder tmp;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Write(tmp, c.name, c.bytes);
    DebugCapture capture;
    CAudioFileWAVE f;
    ASSERT_TRUE(f.Load(tmp.Path(c.name)));
    EXPECT_EQ(f.GetFormat()->nChannels, 2);
    EXPECT_EQ(f.GetFormat()->nSamplesPerSec, 8000u);
    EXPECT_EQ(f.GetDataSize(), 1200u);
    EXPECT_EQ(ReadBytes(f, 4000, false), Slice(data, 8, 1200));
    EXPECT_TRUE(capture.Lines().empty());
  }
}

// Every bad file gives exactly one logged line naming it, a clean result and no hang.
TEST(AudioFile, BadFilesGiveOneLoggedLineAndACleanResult) {
  const Bytes wave = CountingWave(8000, 1, 400);  // 800 bytes of data at offset 44
  auto patched = [&](auto patch) {
    Bytes b = wave;
    patch(&b);
    return b;
  };
  // Garbage inside the middle one of the audio pages: the page fails its check and leaves a hole.
  Bytes damaged = MakeSound("rate=44100 channels=2 tone 440 2 ramp 200-2000 4", true);
  std::vector<std::size_t> pages;
  for (std::size_t i = 0; i + 4 <= damaged.size(); ++i) {
    if (std::memcmp(damaged.data() + i, "OggS", 4) == 0) pages.push_back(i);
  }
  ASSERT_GE(pages.size(), 5u);
  for (std::size_t i = pages[pages.size() / 2] + 100; i < pages[pages.size() / 2] + 164; ++i) damaged[i] ^= 0x5A;

  struct Case {
    const char* name;
    Bytes bytes;
    bool loads;
    double length;
    bool loopDelivers;  // a looping read of 64 KiB fills it
  };
  const Case cases[] = {
      // Two stray bytes after the format chunk: no chunk can be walked to the data, nor is it on the 4-byte
      // grid of the old scan; and a file without any "data" chunk.
      {"unaligned.wav", patched([](Bytes* b) {
         b->insert(b->begin() + 36, {'p', 'a'});
       }),
       false, 0.0, false},
      {"nodata.wav", patched([](Bytes* b) { std::memcpy(b->data() + 36, "fact", 4); }), false, 0.0, false},
      {"block0.wav", patched([](Bytes* b) { Put16(b, 32, 0); }), false, 0.0, false},
      {"float.wav", patched([](Bytes* b) { Put16(b, 20, 3); }), false, 0.0, false},
      {"three.wav", patched([](Bytes* b) { Put16(b, 22, 3), Put16(b, 32, 6), Put32(b, 28, 48000); }), false, 0.0,
       false},
      {"rate0.wav", patched([](Bytes* b) { Put32(b, 24, 0), Put32(b, 28, 0); }), false, 0.0, false},
      {"average.wav", patched([](Bytes* b) { Put32(b, 28, 1); }), false, 0.0, false},
      {"notwave.wav", patched([](Bytes* b) { std::memcpy(b->data() + 8, "AVI ", 4); }), false, 0.0, false},
      // The data size claims far more than the file holds (odd, too); the 800 bytes there play.
      {"past.wav", patched([](Bytes* b) { Put32(b, 40, 0x7FFFFFFF); }), true, 0.05, true},
      {"empty.wav", patched([](Bytes* b) { b->resize(44 + 6), Put32(b, 40, 0); }), true, 0.0, false},
      {"short.wav", Slice(wave, 0, 26), false, 0.0, false},
      {"nosamples.ogg", MakeSound("rate=22050 channels=1", true), true, 0.0, false},
      {"damaged.ogg", damaged, true, 6.0, true},
      {"text.ogg", Bytes{'h', 'e', 'l', 'l', 'o', ' ', 'w', 'o', 'r', 'l', 'd'}, false, 0.0, false},
      {"text.wav", Bytes{'h', 'e', 'l', 'l', 'o', ' ', 'w', 'o', 'r', 'l', 'd'}, false, 0.0, false},
      {"wave-as.ogg", wave, false, 0.0, false},
  };
  TempFolder tmp;
  for (const Case& c : cases) Write(tmp, c.name, c.bytes);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    DebugCapture capture;
    CAudioFile f;
    ASSERT_EQ(f.Load(tmp.Path(c.name)), c.loads);
    EXPECT_NEAR(f.GetLength(), c.length, 0.001);
    Bytes buffer(65536);
    int end = -1;
    const std::uint32_t looped = f.Read(buffer.data(), 65536, true, &end);
    EXPECT_EQ(looped == 65536, c.loopDelivers);
    // Without a reader (a refused file) nothing has ended; an opened reader flags the end of its data.
    EXPECT_EQ(end, c.loads && !c.loopDelivers ? 1 : 0);
    f.SetCurrentPos(0.0);
    while (f.Read(buffer.data(), 65536, false, &end) == 65536) {
    }
    EXPECT_EQ(end, c.loads ? 1 : 0);
    const std::vector<std::string> lines = capture.Lines();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_NE(lines[0].find(tmp.Path(c.name)), std::string::npos) << lines[0];
  }
  // A missing file is named as well, whoever asked for it.
  DebugCapture capture;
  for (const char* name : {"missing.ogg", "missing.wav"}) {
    SCOPED_TRACE(name);
    CAudioFile missing;
    EXPECT_FALSE(missing.Load(tmp.Path(name)));
    EXPECT_FALSE(missing.IsOpen());
    const std::vector<std::string> lines = capture.Lines();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_NE(lines[0].find("ファイルがないか開けません。<" + tmp.Path(name) + ">"), std::string::npos) << lines[0];
    capture.Clear();
  }
  // A file is named once in a run: loading and reading every bad file again says nothing more.
  for (const Case& c : cases) {
    CAudioFile again;
    again.Load(tmp.Path(c.name));
    Bytes buffer(65536);
    again.Read(buffer.data(), 65536, true, nullptr);
  }
  for (const char* name : {"missing.ogg", "missing.wav"}) CAudioFile().Load(tmp.Path(name));
  EXPECT_TRUE(capture.Lines().empty());
}

}  // namespace
