// Movies as textures: loading with its log lines, the picture upright with full alpha in the shown texture,
// length, seeking, the end, stop and resume, the volume level map, and the renderer's copy (size changes,
// top-down rows, bounds).
#include "sound/movie/movie_texture.h"

#include "graphics3d/device/restore.h"
#include "graphics3d/device_test_support.h"
#include "platform/d3d8/testing.h"
#include "platform/testing.h"
#include "sound/directsound/direct_sound.h"
#include "sound/level/volume_level.h"
#include "support/temp_folder.h"
#include "support/wait_for.h"
#include "tools/moviegen/movie_gen.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <functional>
#include <thread>
#include <vector>

namespace {

namespace MM = VaduZiriZOV4er::Base::Multimedia;
namespace G3D = VaduZiriZOV4er::Base::Graphics::Graphics3D;
using VaduZiriZOV4er::Tools::MakeMovie;
using VaduZiriZOV4er::Tools::MovieSpec;

TEST(VolumeLevelTest, LevelsMapLogarithmicallyToHundredthsOfDecibel) {
  const struct {
    int level, expected;
  } cases[] = {{1, -8996}, {10, -6529}, {100, -3319}, {500, -1001}, {999, -1}, {0, -10000}, {1000, 0},
               {-500, -1001}, {5000, 0}};
  for (const auto& c : cases)
    EXPECT_EQ(VaduZiriZOV4er::Base::Sound::VolumeLevelToHundredthsOfDecibel(c.level), c.expected) << c.level;
}

using orvane_test::WaitFor;

// ARGB of a texel of a texture (x from the left, y from the top).
std::uint32_t Texel(G3D::CD3DTexture* texture, int x, int y) {
  if (!texture || !texture->Lock()) return 0;
  std::uint32_t value = 0;
  if (texture->GetFormat() == 22) std::memcpy(&value, texture->GetBits() + y * texture->GetPitch() + x * 4, 4);
  texture->Unlock();
  return value;
}

bool Near(std::uint32_t argb, std::uint32_t expected) {
  for (int shift = 0; shift < 32; shift += 8)
    if (std::abs(static_cast<int>((argb >> shift) & 0xFF) - static_cast<int>((expected >> shift) & 0xFF)) > 40)
      return false;
  return true;
}

class MovieTextureTest : public orvane_test::d3d::DeviceFixture {
 protected:
  void SetUp() override {
    DeviceFixture::SetUp();
    ASSERT_NE(MakeDevice(), nullptr);
    platform::testing::SetClock([this] { return clockMs.load(); });
    MovieSpec spec;
    spec.blackTopRows = 8;
    ASSERT_EQ(MakeMovie(folder.Native("clip.wmv"), spec), "");
    ASSERT_TRUE(MM::CDirectShowManager::GetInstance()->Initialize(window.GetHwnd()));
  }
  void TearDown() override {
    movie.Release();
    platform::testing::SetClock(nullptr);
    platform::testing::SetMovieSourceSinglePin(false);
    platform::testing::SetMovieDecodeHook(nullptr);
    DeviceFixture::TearDown();
  }
  // Waits until the shown texture carries the colour in its lower part.
  bool Shows(std::uint32_t argb) {
    return WaitFor([&] { return Near(Texel(movie.GetTexture(), 10, 40), argb); });
  }

  orvane_test::TempFolder folder;
  std::atomic<std::uint32_t> clockMs{5000};
  MM::CMovieTexture movie;
};

TEST_F(MovieTextureTest, PlaysUprightSeeksEndsAndResumes) {
  ASSERT_TRUE(movie.Load(folder.Path("clip.wmv").c_str()));
  int w = 0, h = 0;
  EXPECT_NEAR(movie.GetLength(), 2.0, 0.15);
  EXPECT_EQ(movie.SetVolume(500), false) << "no sound device: no audio interface";
  ASSERT_TRUE(movie.Play());
  EXPECT_TRUE(movie.IsPlay());
  clockMs += 150;
  ASSERT_TRUE(Shows(0xFFFF0000));
  EXPECT_TRUE(Near(Texel(movie.GetTexture(), 10, 2), 0xFF000000)) << "the black rows are at the top";
  ASSERT_TRUE(movie.GetVideoSize(&w, &h));
  EXPECT_EQ(w, 64);
  EXPECT_EQ(h, 48);
  ASSERT_TRUE(movie.SetCurrentPos(1.5));
  EXPECT_NEAR(movie.GetCurrentPos(), 1.5, 0.001);
  clockMs += 150;
  ASSERT_TRUE(Shows(0xFFFFFFFF));
  EXPECT_FALSE(movie.atEnd);
  clockMs += 1000;
  movie.GetTexture();
  EXPECT_TRUE(movie.atEnd);
  EXPECT_TRUE(movie.IsPlay());
  // Stop keeps the position; Play resumes from it.
  ASSERT_TRUE(movie.SetCurrentPos(0.7));
  ASSERT_TRUE(movie.Stop());
  clockMs += 1000;
  EXPECT_NEAR(movie.GetCurrentPos(), 0.7, 0.001);
  ASSERT_TRUE(movie.Play());
  EXPECT_NEAR(movie.GetCurrentPos(), 0.7, 0.001);
  clockMs += 150;
  EXPECT_TRUE(Shows(0xFF00FF00));
}

TEST_F(MovieTextureTest, TheNewestFrameIsShownAtOnceAndAOneFrameClipShowsItsFrame) {
  MovieSpec one;
  one.seconds = 0.1;  // one frame
  one.toneHz = 0;
  one.colours = {0x00FF00};
  ASSERT_EQ(MakeMovie(folder.Native("one.wmv"), one), "");
  ASSERT_TRUE(movie.Load(folder.Path("one.wmv").c_str()));
  ASSERT_TRUE(movie.Play());
  EXPECT_TRUE(Shows(0xFF00FF00));
  // A longer clip: its first frame, and after a seek the frame there, without waiting for the next one.
  ASSERT_TRUE(movie.Load(folder.Path("clip.wmv").c_str()));
  ASSERT_TRUE(movie.Play());
  EXPECT_TRUE(Shows(0xFFFF0000));
  ASSERT_TRUE(movie.SetCurrentPos(1.05));
  EXPECT_TRUE(Shows(0xFF0000FF));
}

TEST_F(MovieTextureTest, DeviceResetsWhileFramesAreWrittenLoseNothing) {
  MovieSpec spec;
  spec.width = 640;
  spec.height = 360;
  spec.framesPerSecond = 25;
  spec.seconds = 1.2;
  spec.toneHz = 0;
  spec.colours = {0xFF0000, 0x0000FF};
  ASSERT_EQ(MakeMovie(folder.Native("big.wmv"), spec), "");
  ASSERT_TRUE(movie.Load(folder.Path("big.wmv").c_str()));
  ASSERT_TRUE(movie.Play());
  // The graph writes each frame into a texture while the game thread backs the textures up and rebuilds them.
  for (int i = 0; i < 30; ++i) {
    clockMs += 40;
    RegistryPass(&G3D::CRestore3DResourceManager::ReleaseAll);
    std::this_thread::yield();
    RegistryPass(&G3D::CRestore3DResourceManager::RestoreAll);
  }
  clockMs += 1000;
  EXPECT_TRUE(Shows(0xFF0000FF)) << "the last frame";
  ASSERT_TRUE(movie.Pause());
  RegistryPass(&G3D::CRestore3DResourceManager::ReleaseAll);
  RegistryPass(&G3D::CRestore3DResourceManager::RestoreAll);
  EXPECT_TRUE(Near(Texel(movie.GetTexture(), 10, 40), 0xFF0000FF));
}

// A picture that comes while a reset has the textures away is shown once they are back, whatever the graph does
// meanwhile: starts (the first picture's size is told to the renderer then), plays on (the decoder waits for that
// picture instead of running on to the movie's end), pauses, stops, or ends. The graph is built by hand for its
// end event.
TEST_F(MovieTextureTest, APictureRefusedDuringAResetIsShownOnceTheTexturesAreBack) {
  std::atomic<int> passes{0};
  platform::testing::SetMovieDecodeHook([&] { ++passes; });
  const std::string path = folder.Path("clip.wmv");
  WCHAR wide[MAX_PATH + 1] = {};
  ASSERT_GT(MultiByteToWideChar(CP_ACP, 0, path.c_str(), -1, wide, MAX_PATH + 1), 0);
  enum class Then { kStart, kPlay, kPause, kStop, kEnd };
  for (const Then then : {Then::kStart, Then::kPlay, Then::kPause, Then::kStop, Then::kEnd}) {
    SCOPED_TRACE(static_cast<int>(then));
    IGraphBuilder* graph = nullptr;
    ASSERT_EQ(CoCreateInstance(CLSID_FilterGraph, nullptr, CLSCTX_INPROC_SERVER, IID_IGraphBuilder,
                               reinterpret_cast<void**>(&graph)),
              S_OK);
    HRESULT made = E_FAIL;
    auto* renderer = new MM::CTextureRenderer(&made);
    graph->AddFilter(renderer, u"TEXTURERENDERER");
    IBaseFilter* source = nullptr;
    IPin* out = nullptr;
    IPin* in = nullptr;
    IMediaControl* control = nullptr;
    IMediaEvent* events = nullptr;
    ASSERT_EQ(graph->AddSourceFilter(wide, u"SOURCE", &source), S_OK);
    source->FindPin(u"Video", &out);
    renderer->FindPin(u"In", &in);
    ASSERT_EQ(graph->Connect(out, in), S_OK);
    graph->QueryInterface(IID_IMediaControl, reinterpret_cast<void**>(&control));
    graph->QueryInterface(IID_IMediaEvent, reinterpret_cast<void**>(&events));
    const auto shows = [&](std::uint32_t argb) {
      return WaitFor([&] { return Near(Texel(renderer->GetCurrentTexture(), 10, 40), argb); });
    };
    // Two whole passes after the clock moved have decoded what is due.
    const auto passed = [&] {
      const int seen = passes;
      EXPECT_TRUE(WaitFor([&] { return passes >= seen + 3; }));
    };
    if (then == Then::kStart) {
      RegistryPass(&G3D::CRestore3DResourceManager::ReleaseAll);
      ASSERT_EQ(control->Run(), S_OK);
      clockMs += 150;
      passed();
      RegistryPass(&G3D::CRestore3DResourceManager::RestoreAll);
      EXPECT_TRUE(shows(0xFFFF0000));
      clockMs += 600;
      EXPECT_TRUE(shows(0xFF00FF00)) << "the pictures go on";
    } else {
      ASSERT_EQ(control->Run(), S_OK);
      clockMs += 150;
      EXPECT_TRUE(shows(0xFFFF0000));
      RegistryPass(&G3D::CRestore3DResourceManager::ReleaseAll);
    }
    if (then == Then::kStart) {
    } else if (then == Then::kEnd) {
      clockMs += 3000;
      long code = 0, p1 = 0, p2 = 0;
      EXPECT_EQ(events->GetEvent(&code, &p1, &p2, 20000), S_OK);
      EXPECT_EQ(code, EC_COMPLETE);
    } else {
      clockMs += 600;  // 0.75 s: the green frame of 0.7 s is due
      passed();
      if (then == Then::kPause) control->Pause();
      if (then == Then::kStop) control->Stop();
    }
    if (then != Then::kStart) {
      RegistryPass(&G3D::CRestore3DResourceManager::RestoreAll);
      EXPECT_TRUE(shows(then == Then::kEnd ? 0xFFFFFFFF : 0xFF00FF00));
    }
    control->Stop();
    for (IUnknown* i : std::initializer_list<IUnknown*>{events, control, in, out, source, renderer, graph}) i->Release();
  }
  platform::testing::SetMovieDecodeHook(nullptr);
}

// A change of window type destroys the window's device and makes another: the movie keeps its picture there and
// goes on drawing its frames, and one paused or at its end keeps its last picture; the next movie of the same
// size starts black.
TEST_F(MovieTextureTest, TheMovieGoesOnOnTheWindowsNextDevice) {
  const auto newDevice = [this] {
    G3D::CDirect3D8Manager::GetInstance()->Release(window.GetHwnd());
    ASSERT_NE(MakeDevice(), nullptr);
  };
  ASSERT_TRUE(movie.Load(folder.Path("clip.wmv").c_str()));
  ASSERT_TRUE(movie.Play());
  clockMs += 150;
  ASSERT_TRUE(Shows(0xFFFF0000));
  newDevice();
  EXPECT_TRUE(Near(Texel(movie.GetTexture(), 10, 40), 0xFFFF0000)) << "the picture it had";
  clockMs += 600;
  EXPECT_TRUE(Shows(0xFF00FF00)) << "the pictures go on";
  ASSERT_TRUE(movie.Pause());
  newDevice();
  EXPECT_TRUE(Near(Texel(movie.GetTexture(), 10, 40), 0xFF00FF00)) << "paused";
  ASSERT_TRUE(movie.Play());
  clockMs += 3000;
  ASSERT_TRUE(Shows(0xFFFFFFFF));
  EXPECT_TRUE(movie.atEnd);
  newDevice();
  EXPECT_TRUE(Near(Texel(movie.GetTexture(), 10, 40), 0xFFFFFFFF)) << "at its end";
  EXPECT_TRUE(Near(Texel(movie.GetTexture(), 10, 2), 0xFF000000)) << "upright";
  ASSERT_TRUE(movie.Load(folder.Path("clip.wmv").c_str()));
  EXPECT_EQ(Texel(movie.GetTexture(), 10, 40), 0xFF000000u) << "black until its first frame";
  ASSERT_TRUE(movie.Play());
  clockMs += 150;
  EXPECT_TRUE(Shows(0xFFFF0000));
}

TEST_F(MovieTextureTest, ANextMovieOfTheSameSizeTakesTheLastOnesTexturesAndStartsBlack) {
  ASSERT_TRUE(movie.Load(folder.Path("clip.wmv").c_str()));
  ASSERT_TRUE(movie.Play());
  clockMs += 150;
  ASSERT_TRUE(Shows(0xFFFF0000));
  movie.Release();
  const std::uint64_t before = platform::d3d8::testing::LiveResourceBytes();
  ASSERT_TRUE(movie.Load(folder.Path("clip.wmv").c_str()));
  EXPECT_EQ(platform::d3d8::testing::LiveResourceBytes(), before) << "no texture made";
  EXPECT_EQ(Texel(movie.GetTexture(), 10, 40), 0xFF000000u) << "black until its first frame";
  ASSERT_TRUE(movie.Play());
  clockMs += 150;
  EXPECT_TRUE(Shows(0xFFFF0000));
  // Another size gets textures of its own.
  MovieSpec wide;
  wide.width = 96;
  ASSERT_EQ(MakeMovie(folder.Native("wide.wmv"), wide), "");
  ASSERT_TRUE(movie.Load(folder.Path("wide.wmv").c_str()));
  ASSERT_TRUE(movie.Play());
  clockMs += 150;
  EXPECT_TRUE(Shows(0xFFFF0000));
  int w = 0, h = 0;
  ASSERT_TRUE(movie.GetVideoSize(&w, &h));
  EXPECT_EQ(w, 96);
}

TEST_F(MovieTextureTest, PlaysSilentlyWithoutSoundDeviceWithEitherPinLayout) {
  for (bool single : {false, true}) {
    platform::testing::SetMovieSourceSinglePin(single);
    ASSERT_TRUE(movie.Load(folder.Path("clip.wmv").c_str())) << single;
    ASSERT_TRUE(movie.Play());
    clockMs += 150;
    EXPECT_TRUE(Shows(0xFFFF0000)) << single;
  }
}

TEST_F(MovieTextureTest, SoundDeviceGivesAnAudioRendererWithTheVolumeLevel) {
  platform::testing::SetAudioOutput(platform::testing::AudioOutput::Manual);
  ASSERT_TRUE(VaduZiriZOV4er::Base::Sound::CDirectSoundManager::GetInstance()->Initialize(window.GetHwnd()));
  ASSERT_TRUE(movie.Load(folder.Path("clip.wmv").c_str()));
  EXPECT_TRUE(movie.SetVolume(500));
  EXPECT_TRUE(movie.SetPan());
  ASSERT_TRUE(movie.Play());
  // The picture follows the sound: 0.15 s of it mixed, in steps of 10 ms as the graph queues it.
  int mixed = 0;
  ASSERT_TRUE(WaitFor([&] {
    if (platform::testing::MovieSoundQueuedBytes() >= 441 * 4 * 2) {
      platform::testing::AdvanceAudio(441);
      mixed += 441;
    }
    return mixed >= 441 * 15;
  }));
  EXPECT_TRUE(Shows(0xFFFF0000));
  EXPECT_NEAR(movie.GetCurrentPos(), 0.15, 0.03);
  movie.Release();
  VaduZiriZOV4er::Base::Sound::CDirectSoundManager::GetInstance()->Release(window.GetHwnd());
  platform::testing::SetAudioOutput(platform::testing::AudioOutput::Sdl);
}

TEST_F(MovieTextureTest, FilesThatAreNoMovieFailWithTheirLine) {
  folder.WriteNative("text.wmv", "not a movie\n");
  for (const char* name : {"missing.wmv", "text.wmv"}) {
    log.Clear();
    const std::string path = folder.Path(name);
    EXPECT_FALSE(movie.Load(path.c_str()));
    EXPECT_TRUE(log.Contains("AddSourceFilterに失敗:" + path)) << name;
    EXPECT_EQ(movie.GetTexture(), nullptr);
    EXPECT_EQ(movie.GetCurrentPos(), -1.0);
    EXPECT_FALSE(movie.Play());
  }
}

// A frame handed to the renderer by hand.
class FakeSample : public IMediaSample {
 public:
  explicit FakeSample(std::vector<BYTE> bytes) : bytes_(std::move(bytes)) {}
  HRESULT QueryInterface(REFIID, void**) override { return E_NOINTERFACE; }
  ULONG AddRef() override { return 1; }
  ULONG Release() override { return 1; }
  HRESULT GetPointer(BYTE** out) override {
    *out = bytes_.data();
    return S_OK;
  }
  long GetSize() override { return static_cast<long>(bytes_.size()); }
  long GetActualDataLength() override { return static_cast<long>(bytes_.size()); }
  HRESULT GetTime(REFERENCE_TIME*, REFERENCE_TIME*) override { return S_OK; }

 private:
  std::vector<BYTE> bytes_;
};

CMediaType VideoType(int width, int height) {
  CMediaType type;
  type.majortype = MEDIATYPE_Video;
  type.subtype = MEDIASUBTYPE_RGB24;
  type.formattype = FORMAT_VideoInfo;
  VIDEOINFOHEADER info{};
  info.bmiHeader.biWidth = width;
  info.bmiHeader.biHeight = height;
  info.bmiHeader.biBitCount = 24;
  type.SetFormat(reinterpret_cast<const BYTE*>(&info), sizeof info);
  return type;
}

// Rows of (w·3 + 3) & ~3 bytes, all blue but for the first row in memory, which is red.
std::vector<BYTE> Frame(int width, int height) {
  const int stride = (width * 3 + 3) & ~3;
  std::vector<BYTE> bytes(static_cast<std::size_t>(stride) * height, 0);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) bytes[y * stride + x * 3 + (y == 0 ? 2 : 0)] = 0xFF;
  return bytes;
}

TEST_F(MovieTextureTest, RendererCopiesEverySizeAndRowOrderWithinItsTextures) {
  HRESULT result = E_FAIL;
  auto* renderer = new MM::CTextureRenderer(&result);
  ASSERT_EQ(result, S_OK);
  CMediaType other = VideoType(64, 48);
  other.formattype = GUID_NULL;
  EXPECT_EQ(renderer->CheckMediaType(&other), E_INVALIDARG);
  other = VideoType(64, 48);
  other.subtype = MEDIASUBTYPE_PCM;
  EXPECT_EQ(renderer->CheckMediaType(&other), E_FAIL);
  // Bottom-up 63 x 5 (rows wider than the picture), then a larger size and top-down rows.
  const struct {
    int width, height, redRow;
  } cases[] = {{63, 5, 4}, {130, 70, 69}, {40, -30, 0}};
  for (const auto& c : cases) {
    const int h = std::abs(c.height);
    CMediaType type = VideoType(c.width, c.height);
    ASSERT_EQ(renderer->CheckMediaType(&type), S_OK);
    ASSERT_EQ(renderer->SetMediaType(&type), S_OK);
    // Every texel of a frame whose pixels all differ, shown as soon as it was copied.
    const int stride = (c.width * 3 + 3) & ~3;
    std::vector<BYTE> pattern(static_cast<std::size_t>(stride) * h, 0);
    auto patternByte = [](int x, int row, int channel) { return static_cast<BYTE>(x * 7 + row * 13 + channel * 85); };
    for (int row = 0; row < h; ++row)
      for (int x = 0; x < c.width; ++x)
        for (int channel = 0; channel < 3; ++channel)
          pattern[row * stride + x * 3 + channel] = patternByte(x, row, channel);
    FakeSample patterned(pattern);
    ASSERT_EQ(renderer->DoRenderSample(&patterned), S_OK);
    int wrong = 0;
    for (int row = 0; row < h; ++row)
      for (int x = 0; x < c.width; ++x) {
        const int y = c.height < 0 ? row : h - 1 - row;
        const std::uint32_t expected =
            0xFF000000u | patternByte(x, row, 2) << 16 | patternByte(x, row, 1) << 8 | patternByte(x, row, 0);
        if (Texel(renderer->GetCurrentTexture(), x, y) != expected) ++wrong;
      }
    EXPECT_EQ(wrong, 0) << c.width << " x " << c.height;
    FakeSample again(Frame(c.width, h));  // the red and blue frame, shown at once
    ASSERT_EQ(renderer->DoRenderSample(&again), S_OK);
    G3D::CD3DTexture* shown = renderer->GetCurrentTexture();
    SIZE size{};
    shown->GetTextureSize(&size);
    EXPECT_GE(size.cx, c.width);
    EXPECT_GE(size.cy, h);
    EXPECT_EQ(Texel(shown, c.width - 1, c.redRow), 0xFFFF0000u) << c.width;
    EXPECT_EQ(Texel(shown, 0, c.redRow == 0 ? 1 : 0), 0xFF0000FFu) << c.width;
    int w = 0, hh = 0;
    renderer->GetVideoSize(&w, &hh);
    EXPECT_EQ(w, c.width);
    EXPECT_EQ(hh, h);
  }
  // A sample shorter than the media type says is copied only as far as it goes.
  FakeSample shortSample(std::vector<BYTE>(10, 0));
  EXPECT_EQ(renderer->DoRenderSample(&shortSample), E_FAIL);
  renderer->Release();
}

// A picture the graph wrote straight into a texture, handed over by its address.
class WrittenSample : public FakeSample {
 public:
  explicit WrittenSample(BYTE* bits) : FakeSample({}), bits_(bits) {}
  HRESULT GetPointer(BYTE** out) override {
    *out = bits_;
    return S_OK;
  }

 private:
  BYTE* bits_;
};

// With four-byte pictures the graph writes into the textures itself, and may write only the rows that changed
// when the renderer says a texture still holds the picture the graph wrote there last: not a new texture, one
// back from a device reset, one after the media type was told again, nor one the next renderer takes from the
// shelf.
TEST_F(MovieTextureTest, RendererTellsWhetherATextureStillHoldsWhatTheGraphWroteThere) {
  HRESULT result = E_FAIL;
  auto* renderer = new MM::CTextureRenderer(&result);
  ASSERT_EQ(result, S_OK);
  CMediaType type = VideoType(64, -48);
  type.subtype = MEDIASUBTYPE_RGB32;
  VIDEOINFOHEADER info{};
  std::memcpy(&info, type.Format(), sizeof info);
  info.bmiHeader.biBitCount = 32;
  type.SetFormat(reinterpret_cast<const BYTE*>(&info), sizeof info);
  ASSERT_EQ(renderer->SetMediaType(&type), S_OK);
  // Writes a picture of one grey into the texture not shown and shows it; whether the texture was unchanged.
  const auto writeAndShow = [&](MM::CTextureRenderer* r, BYTE grey) {
    long pitch = 0;
    bool unchanged = true;
    BYTE* bits = r->LockSampleBuffer(&pitch, &unchanged);
    EXPECT_NE(bits, nullptr);
    if (bits == nullptr) return false;
    for (int y = 0; y < 48; ++y) std::memset(bits + y * pitch, grey, 64 * 4);
    r->UnlockSampleBuffer();
    WrittenSample sample(bits);
    EXPECT_EQ(r->DoRenderSample(&sample), S_OK);
    return unchanged;
  };
  EXPECT_FALSE(writeAndShow(renderer, 0x10)) << "new";
  EXPECT_FALSE(writeAndShow(renderer, 0x20)) << "new";
  EXPECT_TRUE(writeAndShow(renderer, 0x30));
  EXPECT_TRUE(writeAndShow(renderer, 0x40));
  EXPECT_EQ(Texel(renderer->GetCurrentTexture(), 5, 5), 0x40404040u);
  RegistryPass(&G3D::CRestore3DResourceManager::ReleaseAll);
  RegistryPass(&G3D::CRestore3DResourceManager::RestoreAll);
  EXPECT_FALSE(writeAndShow(renderer, 0x50)) << "after a reset";
  EXPECT_FALSE(writeAndShow(renderer, 0x60)) << "after a reset";
  EXPECT_TRUE(writeAndShow(renderer, 0x70));
  ASSERT_EQ(renderer->SetMediaType(&type), S_OK);
  EXPECT_FALSE(writeAndShow(renderer, 0x80)) << "the media type told again";
  EXPECT_FALSE(writeAndShow(renderer, 0x90)) << "the media type told again";
  renderer->Release();
  // The next renderer of the size takes the textures from the shelf.
  const std::uint64_t live = platform::d3d8::testing::LiveResourceBytes();
  renderer = new MM::CTextureRenderer(&result);
  ASSERT_EQ(renderer->SetMediaType(&type), S_OK);
  EXPECT_EQ(platform::d3d8::testing::LiveResourceBytes(), live) << "the shelved textures";
  EXPECT_FALSE(writeAndShow(renderer, 0xA0)) << "from the shelf";
  EXPECT_FALSE(writeAndShow(renderer, 0xB0)) << "from the shelf";
  EXPECT_TRUE(writeAndShow(renderer, 0xC0));
  renderer->Release();
}

}  // namespace
