// The movie graph over FFmpeg: pins and connections, frames at their time as bottom-up BGR rows, the end,
// stop and resume, seeks, the stop time, sound through the mixer, and files that are no movie or damaged.
#include "platform/dshow/dshow.h"
#include "platform/dsound/dsound.h"
#include "platform/testing.h"
#include "platform/win32/kernel.h"
#include "support/temp_folder.h"
#include "support/wait_for.h"
#include "tools/moviegen/movie_gen.h"

#include <gtest/gtest.h>

extern "C" {
#include <libavutil/log.h>
}

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <fstream>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace {

using VaduZiriZOV4er::Tools::MakeMovie;
using VaduZiriZOV4er::Tools::MovieSpec;

using orvane_test::WaitFor;

// A test renderer that takes pictures of one RGB subtype and keeps their size (the height as the media type
// gives it: negative for top-down rows).
class SizeRenderer : public CBaseVideoRenderer {
 public:
  explicit SizeRenderer(const GUID& subtype)
      : CBaseVideoRenderer(GUID_NULL, "test", nullptr, &created), subtype_(subtype) {}
  HRESULT created = E_FAIL;
  HRESULT CheckMediaType(const CMediaType* type) override {
    return *type->FormatType() == FORMAT_VideoInfo && *type->Subtype() == subtype_ ? S_OK : E_FAIL;
  }
  HRESULT SetMediaType(const CMediaType* type) override {
    const auto* info = reinterpret_cast<const VIDEOINFOHEADER*>(type->Format());
    std::lock_guard<std::mutex> hold(lock);
    width = info->bmiHeader.biWidth;
    height = info->bmiHeader.biHeight;
    SizeTold();
    return S_OK;
  }
  HRESULT DoRenderSample(IMediaSample* sample) override {
    BYTE* bytes = nullptr;
    sample->GetPointer(&bytes);
    REFERENCE_TIME start = 0;
    sample->GetTime(&start, nullptr);
    std::lock_guard<std::mutex> hold(lock);
    Take(bytes, sample->GetActualDataLength());
    lastTime = start / 1e7;
    return S_OK;
  }
  double LastTime() {
    std::lock_guard<std::mutex> hold(lock);
    return lastTime;
  }
  // Called under lock once the size is kept, and with each picture.
  virtual void SizeTold() {}
  virtual void Take(BYTE* bytes, long length) = 0;
  std::mutex lock;
  int width = 0, height = 0;
  double lastTime = -1;

 private:
  GUID subtype_;
};

class RecordingRenderer : public SizeRenderer {
 public:
  RecordingRenderer() : SizeRenderer(MEDIASUBTYPE_RGB24) {}
  void Take(BYTE* bytes, long length) override {
    last.assign(bytes, bytes + length);
    ++frames;
  }
  // Blue, green, red of a pixel, x from the left and y from the top of the picture.
  std::uint32_t PixelRgb(int x, int y) {
    std::lock_guard<std::mutex> hold(lock);
    const int stride = (width * 3 + 3) & ~3;
    const BYTE* p = last.data() + static_cast<std::size_t>(height - 1 - y) * stride + x * 3;
    return (p[2] << 16) | (p[1] << 8) | p[0];
  }
  int Frames() {
    std::lock_guard<std::mutex> hold(lock);
    return frames;
  }
  int frames = 0;
  std::vector<BYTE> last;
};

bool Near(std::uint32_t rgb, std::uint32_t expected) {
  for (int shift = 0; shift < 24; shift += 8)
    if (std::abs(static_cast<int>((rgb >> shift) & 0xFF) - static_cast<int>((expected >> shift) & 0xFF)) > 40)
      return false;
  return true;
}

std::u16string Wide(const std::string& cp932) {
  std::vector<WCHAR> out(cp932.size() + 1);
  MultiByteToWideChar(CP_ACP, 0, cp932.c_str(), -1, out.data(), static_cast<int>(out.size()));
  return out.data();
}

// Holds movie graphs' decoding threads at their next round of decoding until Release (or the end of the scope):
// a decoder that falls behind.
class DecoderHold {
 public:
  DecoderHold() {
    auto state = state_;
    platform::testing::SetMovieDecodeHook([state] {
      int waiting = kWaiting;
      state->compare_exchange_strong(waiting, kHeld);
      while (state->load() != kReleased) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    });
  }
  ~DecoderHold() { Release(); }
  DecoderHold(const DecoderHold&) = delete;
  DecoderHold& operator=(const DecoderHold&) = delete;
  bool Held() { return state_->load() == kHeld; }
  void Release() {
    state_->store(kReleased);
    platform::testing::SetMovieDecodeHook(nullptr);
  }

 private:
  enum { kWaiting, kHeld, kReleased };
  std::shared_ptr<std::atomic<int>> state_ = std::make_shared<std::atomic<int>>(kWaiting);
};

class DShowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    CoInitialize(nullptr);
    platform::testing::SetClock([this] { return clockMs.load(); });
    spec.blackTopRows = 8;
    ASSERT_EQ(MakeMovie(folder.Native("clip.wmv"), spec), "");
  }
  void TearDown() override {
    if (graph) graph->Release();
    platform::testing::SetClock(nullptr);
    platform::testing::SetMovieSourceSinglePin(false);
    CoUninitialize();
  }
  template <class T>
  T* Query(REFIID iid) {
    void* out = nullptr;
    EXPECT_EQ(graph->QueryInterface(iid, &out), S_OK);
    return static_cast<T*>(out);
  }
  // A graph with the recording renderer (or the one given); the source's pins are connected the way the movie
  // texture does.
  IBaseFilter* Build(const std::string& name, bool connect = true, CBaseVideoRenderer* given = nullptr) {
    EXPECT_EQ(CoCreateInstance(CLSID_FilterGraph, nullptr, CLSCTX_INPROC_SERVER, IID_IGraphBuilder,
                               reinterpret_cast<void**>(&graph)),
              S_OK);
    if (given == nullptr) given = renderer = new RecordingRenderer();
    EXPECT_EQ(graph->AddFilter(given, u"TEXTURERENDERER"), S_OK);
    given->Release();
    IBaseFilter* source = nullptr;
    if (FAILED(graph->AddSourceFilter(Wide(folder.Path(name)).c_str(), u"SOURCE", &source))) return nullptr;
    if (connect) {
      IPin* in = nullptr;
      EXPECT_EQ(given->FindPin(u"In", &in), S_OK);
      IPin* video = nullptr;
      EXPECT_EQ(source->FindPin(u"Video", &video), S_OK);
      EXPECT_EQ(graph->Connect(video, in), S_OK);
      video->Release();
      in->Release();
    }
    source->Release();
    return source;
  }
  // Makes a movie from a description and builds its graph in place of the one there was.
  IBaseFilter* BuildClip(const std::string& name, const std::string& description, MovieSpec* clip) {
    EXPECT_EQ(VaduZiriZOV4er::Tools::ParseMovieDescription(description, clip), "");
    EXPECT_EQ(MakeMovie(folder.Native(name), *clip), "");
    if (graph) graph->Release();
    graph = nullptr;
    return Build(name);
  }
  double Position() {
    auto* position = Query<IMediaPosition>(IID_IMediaPosition);
    REFTIME t = -1;
    position->get_CurrentPosition(&t);
    position->Release();
    return t;
  }

  orvane_test::TempFolder folder;
  MovieSpec spec;
  std::atomic<std::uint32_t> clockMs{1000};
  IGraphBuilder* graph = nullptr;
  RecordingRenderer* renderer = nullptr;
};

TEST_F(DShowTest, SourcePinsAreTheSoundsThenThePictures) {
  IBaseFilter* source = Build("clip.wmv", false);
  ASSERT_NE(source, nullptr);
  IEnumPins* pins = nullptr;
  ASSERT_EQ(source->EnumPins(&pins), S_OK);
  IPin* got[3] = {};
  ULONG fetched = 0;
  EXPECT_EQ(pins->Next(3, got, &fetched), S_FALSE);
  ASSERT_EQ(fetched, 2u);
  WCHAR name[32];
  got[0]->QueryId(name, 32);
  EXPECT_EQ(std::u16string(name), u"Audio");
  got[1]->QueryId(name, 32);
  EXPECT_EQ(std::u16string(name), u"Video");
  PIN_DIRECTION direction = PINDIR_INPUT;
  got[1]->QueryDirection(&direction);
  EXPECT_EQ(direction, PINDIR_OUTPUT);
  IPin* in = nullptr;
  ASSERT_EQ(renderer->FindPin(u"In", &in), S_OK);
  EXPECT_EQ(graph->Connect(got[0], in), VFW_E_CANNOT_CONNECT);  // sound to a video renderer
  EXPECT_EQ(graph->Connect(got[1], in), S_OK);
  EXPECT_EQ(graph->Connect(got[1], in), VFW_E_ALREADY_CONNECTED);
  IPin* peer = nullptr;
  ASSERT_EQ(in->ConnectedTo(&peer), S_OK);
  EXPECT_EQ(peer, got[1]);
  peer->Release();
  in->Release();
  for (ULONG i = 0; i < fetched; ++i) got[i]->Release();
  pins->Release();
  EXPECT_EQ(renderer->width, 64);
  EXPECT_EQ(renderer->height, 48);  // positive: rows bottom-up
}

TEST_F(DShowTest, FramesArriveAtTheirTimeUprightAndTheEndKeepsRunning) {
  ASSERT_NE(Build("clip.wmv"), nullptr);
  auto* control = Query<IMediaControl>(IID_IMediaControl);
  auto* position = Query<IMediaPosition>(IID_IMediaPosition);
  REFTIME length = 0;
  ASSERT_EQ(position->get_Duration(&length), S_OK);
  EXPECT_NEAR(length, 2.0, 0.15);
  ASSERT_EQ(control->Run(), S_OK);
  ASSERT_TRUE(WaitFor([&] { return renderer->Frames() >= 1; }));
  EXPECT_TRUE(Near(renderer->PixelRgb(10, 40), 0xFF0000)) << std::hex << renderer->PixelRgb(10, 40);
  EXPECT_TRUE(Near(renderer->PixelRgb(10, 2), 0x000000)) << "the black rows are at the top";
  EXPECT_LT(renderer->LastTime(), 0.2);
  // The clock has not moved: no later frame is shown.
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  EXPECT_LT(renderer->LastTime(), 0.2);
  clockMs += 1200;
  ASSERT_TRUE(WaitFor([&] { return renderer->LastTime() >= 1.1; }));
  EXPECT_TRUE(Near(renderer->PixelRgb(32, 30), 0x0000FF)) << std::hex << renderer->PixelRgb(32, 30);
  EXPECT_NEAR(Position(), 1.2, 0.001);
  clockMs += 3000;
  auto* events = Query<IMediaEvent>(IID_IMediaEvent);
  long code = 0, p1 = 0, p2 = 0;
  EXPECT_EQ(events->GetEvent(&code, &p1, &p2, 10000), S_OK);
  EXPECT_EQ(code, EC_COMPLETE);
  events->Release();
  EXPECT_TRUE(Near(renderer->PixelRgb(32, 30), 0xFFFFFF));
  EXPECT_NEAR(Position(), length, 0.001);
  OAFilterState state = State_Stopped;
  control->GetState(1, &state);
  EXPECT_EQ(state, State_Running);
  // Stop keeps the position; a seek and Run resume from where it was put.
  ASSERT_EQ(control->Stop(), S_OK);
  EXPECT_NEAR(Position(), length, 0.001);
  ASSERT_EQ(position->put_CurrentPosition(0.6), S_OK);
  clockMs += 500;
  EXPECT_NEAR(Position(), 0.6, 0.001);
  const int before = renderer->Frames();
  ASSERT_EQ(control->Run(), S_OK);
  ASSERT_TRUE(WaitFor([&] { return renderer->Frames() > before; }));
  EXPECT_NEAR(renderer->LastTime(), 0.6, 0.11);
  EXPECT_TRUE(Near(renderer->PixelRgb(32, 30), 0x00FF00));
  control->GetState(1, &state);
  EXPECT_EQ(state, State_Running);
  control->Release();
  position->Release();
}

TEST_F(DShowTest, SeekWhileRunningAndStopTime) {
  ASSERT_NE(Build("clip.wmv"), nullptr);
  auto* control = Query<IMediaControl>(IID_IMediaControl);
  auto* position = Query<IMediaPosition>(IID_IMediaPosition);
  ASSERT_EQ(position->put_StopTime(1.0), S_OK);
  ASSERT_EQ(control->Run(), S_OK);
  ASSERT_TRUE(WaitFor([&] { return renderer->Frames() >= 1; }));
  ASSERT_EQ(position->put_CurrentPosition(1.5), S_OK);
  EXPECT_NEAR(Position(), 1.0, 0.001) << "held at the stop time";
  ASSERT_EQ(position->put_StopTime(2.0), S_OK);
  EXPECT_NEAR(Position(), 1.5, 0.001);
  ASSERT_TRUE(WaitFor([&] { return renderer->LastTime() >= 1.45; }));
  EXPECT_TRUE(Near(renderer->PixelRgb(32, 30), 0xFFFFFF));
  control->Release();
  position->Release();
}

// A seek past the stop time ends the movie there; a later stop time past the position plays on from it,
// starting with the picture of the seek.
TEST_F(DShowTest, ARaisedStopTimePlaysOnAfterASeekPastTheOldOne) {
  ASSERT_NE(Build("clip.wmv"), nullptr);
  auto* control = Query<IMediaControl>(IID_IMediaControl);
  auto* position = Query<IMediaPosition>(IID_IMediaPosition);
  auto* events = Query<IMediaEvent>(IID_IMediaEvent);
  ASSERT_EQ(position->put_StopTime(1.0), S_OK);
  ASSERT_EQ(control->Run(), S_OK);
  ASSERT_TRUE(WaitFor([&] { return renderer->Frames() >= 1; }));
  ASSERT_EQ(position->put_CurrentPosition(1.5), S_OK);
  long code = 0, p1 = 0, p2 = 0;
  ASSERT_EQ(events->GetEvent(&code, &p1, &p2, 20000), S_OK);
  EXPECT_EQ(code, EC_COMPLETE);
  ASSERT_EQ(position->put_StopTime(2.0), S_OK);
  ASSERT_TRUE(WaitFor([&] { return renderer->LastTime() >= 1.45; }));
  EXPECT_TRUE(Near(renderer->PixelRgb(32, 30), 0xFFFFFF));
  events->Release();
  control->Release();
  position->Release();
}

// The exact colour (0xRRGGBB, clipped) of the Y'CbCr a described movie holds for a colour.
std::uint32_t ExactColour(const MovieSpec& spec, std::uint32_t rgb) {
  int y = 0, cb = 0, cr = 0;
  VaduZiriZOV4er::Tools::MovieYuv(spec, rgb, &y, &cb, &cr);
  const bool bt709 = spec.matrix == "bt709" || (spec.matrix == "unset" && spec.width >= 1280);
  const double kr = bt709 ? 0.2126 : 0.299, kb = bt709 ? 0.0722 : 0.114, kg = 1 - kr - kb;
  const double l = spec.fullRange ? y : (y - 16) * 255.0 / 219.0;
  const double scale = spec.fullRange ? 1.0 : 255.0 / 224.0;
  const double u = (cb - 128) * scale, v = (cr - 128) * scale;
  const double rgbExact[3] = {l + 2 * (1 - kr) * v, l - 2 * (1 - kb) * kb / kg * u - 2 * (1 - kr) * kr / kg * v,
                              l + 2 * (1 - kb) * u};
  std::uint32_t out = 0;
  for (double c : rgbExact) out = (out << 8) | static_cast<std::uint32_t>(std::clamp(std::lround(c), 0L, 255L));
  return out;
}

int LargestDifference(std::uint32_t a, std::uint32_t b) {
  int worst = 0;
  for (int shift = 0; shift < 24; shift += 8)
    worst = std::max(worst, std::abs(static_cast<int>((a >> shift) & 0xFF) - static_cast<int>((b >> shift) & 0xFF)));
  return worst;
}

// Pictures are converted with the colour matrix and range their stream declares (or, undeclared, BT.709 from
// 1280 pixels wide), whatever the chroma layout, on the fast path and through libswscale (4:1:1).
TEST_F(DShowTest, ColoursFollowTheStreamsMatrixAndRange) {
  const char* const cases[] = {
      "size=1280x720 matrix=unset",
      "matrix=bt709",
      "matrix=bt709 range=full",
      "matrix=bt601 range=full pixels=yuv444p",
      "matrix=bt709 pixels=yuv422p",
      "matrix=bt709 range=full pixels=yuv411p",
  };
  int n = 0;
  for (const char* description : cases) {
    SCOPED_TRACE(description);
    MovieSpec clip;
    ASSERT_NE(BuildClip("colour" + std::to_string(n++) + ".mkv",
                        std::string("container=matroska video=ffv1 tone=0 seconds=0.2 colours=C82828 ") + description,
                        &clip),
              nullptr);
    auto* control = Query<IMediaControl>(IID_IMediaControl);
    ASSERT_EQ(control->Run(), S_OK);
    ASSERT_TRUE(WaitFor([&] { return renderer->Frames() >= 1; }));
    const std::uint32_t got = renderer->PixelRgb(10, 10);
    EXPECT_LE(LargestDifference(got, ExactColour(clip, 0xC82828)), 1)
        << std::hex << got << " for " << ExactColour(clip, 0xC82828);
    control->Release();
  }
}

// A container whose time stamps start late (MPEG-TS starts its own at 1.4 s) plays from its first frame to its
// last, and its length is that of its streams.
TEST_F(DShowTest, ClipsThatDoNotStartAtZeroPlayWholeFromTheirFirstFrame) {
  MovieSpec clip;
  ASSERT_NE(BuildClip("late.ts", "seconds=1.5 fps=25 colours=FF0000,00FF00,0000FF container=mpegts "
                      "video=mpeg2video audio=mp2", &clip),
            nullptr);
  auto* control = Query<IMediaControl>(IID_IMediaControl);
  auto* position = Query<IMediaPosition>(IID_IMediaPosition);
  REFTIME length = 0;
  ASSERT_EQ(position->get_Duration(&length), S_OK);
  EXPECT_NEAR(length, 1.5, 0.1);
  ASSERT_EQ(control->Run(), S_OK);
  ASSERT_TRUE(WaitFor([&] { return renderer->Frames() >= 1; }));
  EXPECT_LT(renderer->LastTime(), 0.05);
  EXPECT_TRUE(Near(renderer->PixelRgb(32, 30), 0xFF0000)) << std::hex << renderer->PixelRgb(32, 30);
  clockMs += 5000;
  auto* events = Query<IMediaEvent>(IID_IMediaEvent);
  long code = 0, p1 = 0, p2 = 0;
  EXPECT_EQ(events->GetEvent(&code, &p1, &p2, 10000), S_OK);
  EXPECT_EQ(code, EC_COMPLETE);
  EXPECT_GE(renderer->LastTime(), 1.4) << "the last frame was shown";
  EXPECT_TRUE(Near(renderer->PixelRgb(32, 30), 0x0000FF)) << std::hex << renderer->PixelRgb(32, 30);
  events->Release();
  position->Release();
  control->Release();
}

TEST_F(DShowTest, EveryFrameOfAClipIsShownToItsLast) {
  // The clock stands half a frame past the next frame's time, so that each frame is due once the one before it
  // was shown and none comes late; at the end it leaps past the movie.
  std::atomic<bool> leap{false};
  std::atomic<double> ahead{0.0};
  platform::testing::SetClock([&] {
    if (leap) return 100000u;
    const double last = renderer != nullptr ? renderer->LastTime() : -1.0;
    return last < 0 ? 1000u : static_cast<std::uint32_t>(1000 + std::lround((last + ahead) * 1000));
  });
  const struct {
    const char* name;
    const char* description;
    int frames;
    std::uint32_t last;
  } cases[] = {
      {"clip.mpg", "seconds=2 fps=25 colours=FF0000,0000FF container=mpeg video=mpeg1video audio=mp2", 50, 0x0000FF},
      {"clip.ts", "seconds=1 fps=25 colours=00FF00,FF0000 container=mpegts video=mpeg2video audio=mp2", 25, 0xFF0000},
      {"clip.wmv", "seconds=2 fps=10 colours=FF0000,00FF00", 20, 0x00FF00},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    leap = false;
    MovieSpec clip;
    ASSERT_NE(BuildClip(c.name, c.description, &clip), nullptr);
    ahead = 1.5 / clip.framesPerSecond;
    auto* control = Query<IMediaControl>(IID_IMediaControl);
    ASSERT_EQ(control->Run(), S_OK);
    EXPECT_TRUE(WaitFor([&] { return renderer->Frames() >= c.frames; }));
    EXPECT_GE(renderer->LastTime(), (c.frames - 1) * clip.seconds / c.frames - 0.03);  // streams start apart
    EXPECT_TRUE(Near(renderer->PixelRgb(32, 30), c.last)) << std::hex << renderer->PixelRgb(32, 30);
    leap = true;
    auto* events = Query<IMediaEvent>(IID_IMediaEvent);
    long code = 0, p1 = 0, p2 = 0;
    EXPECT_EQ(events->GetEvent(&code, &p1, &p2, 10000), S_OK);
    EXPECT_EQ(code, EC_COMPLETE);
    EXPECT_EQ(renderer->Frames(), c.frames);
    events->Release();
    control->Release();
    graph->Release();
    graph = nullptr;
  }
  platform::testing::SetClock([this] { return clockMs.load(); });
}

// A renderer that takes four-byte pictures into two buffers of its own, in turn, as the texture renderer does,
// and keeps a copy of every picture shown. Honest: it tells the graph when a buffer still holds what the graph
// wrote there; otherwise never (the graph then converts every picture whole).
class DirectRenderer : public SizeRenderer {
 public:
  explicit DirectRenderer(bool honest) : SizeRenderer(MEDIASUBTYPE_RGB32), honest_(honest) {}
  void SizeTold() override {
    height = std::abs(height);
    for (int i = 0; i < 2; ++i) {
      buffers[i].assign(static_cast<std::size_t>(Pitch()) * height, 0x5A);
      holds[i] = false;
    }
  }
  BYTE* LockSampleBuffer(long* pitch, bool* unchanged) override {
    std::lock_guard<std::mutex> hold(lock);
    writing = 1 - shown;
    *pitch = Pitch();
    *unchanged = honest_ && holds[writing];
    unchangedTold += *unchanged;
    ++locks;
    return buffers[writing].data();
  }
  void UnlockSampleBuffer() override {
    std::lock_guard<std::mutex> hold(lock);
    holds[writing] = true;
  }
  void Take(BYTE* bytes, long) override {
    shown = bytes == buffers[1].data() ? 1 : 0;
    std::vector<BYTE> picture;
    for (int y = 0; y < height; ++y) {
      const BYTE* row = bytes + static_cast<std::size_t>(y) * Pitch();
      picture.insert(picture.end(), row, row + width * 4);
    }
    pictures.push_back(std::move(picture));
  }
  HRESULT DoRenderSample(IMediaSample* sample) override {
    const HRESULT result = SizeRenderer::DoRenderSample(sample);
    std::lock_guard<std::mutex> hold(lock);
    times.push_back(std::lround(lastTime * 1000));
    return result;
  }
  int Pitch() const { return width * 4 + 64; }  // rows with room after them
  int shown = 0, writing = 0, unchangedTold = 0, locks = 0;
  std::vector<long> times;  // of the pictures, in milliseconds
  std::vector<BYTE> buffers[2];
  bool holds[2] = {false, false};
  std::vector<std::vector<BYTE>> pictures;

 private:
  const bool honest_;
};

// Pictures converted into memory that still holds the graph's earlier picture there are written only where
// their rows changed: every picture shown is byte for byte the one a whole conversion gives, for still scenes
// (the black top rows and the colour below from frame to frame) and textured ones, in each chroma layout.
TEST_F(DShowTest, PicturesWrittenOnlyWhereTheyChangedAreTheWholePictures) {
  std::atomic<DirectRenderer*> playing{nullptr};
  std::atomic<bool> leap{false};
  std::atomic<double> ahead{0.0};
  platform::testing::SetClock([&] {  // each frame due once the one before it was shown, as above
    if (leap) return 100000u;
    DirectRenderer* r = playing;
    const double last = r != nullptr ? r->LastTime() : -1.0;
    return last < 0 ? 1000u : static_cast<std::uint32_t>(1000 + std::lround((last + ahead) * 1000));
  });
  const struct {
    const char* name;
    const char* description;
  } cases[] = {
      {"still.wmv", "seconds=2 fps=10 colours=FF0000,00FF00,0000FF black-top=8"},
      {"textured.wmv", "size=160x96 seconds=1 fps=10 content=textured tone=0"},
      {"still422.mp4", "size=130x90 seconds=1 fps=10 container=mp4 video=libx264 audio=aac pixels=yuv422p black-top=6"},
      {"textured444.mp4",
       "size=130x90 seconds=1 fps=10 container=mp4 video=libx264 audio=aac pixels=yuv444p content=textured"},
  };  // sizes whose picture buffers no other test's clips share (the pool keeps them for the next movie)
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    MovieSpec clip;
    ASSERT_EQ(VaduZiriZOV4er::Tools::ParseMovieDescription(c.description, &clip), "");
    ASSERT_EQ(MakeMovie(folder.Native(c.name), clip), "");
    ahead = 1.5 / clip.framesPerSecond;
    std::vector<std::vector<BYTE>> shown[2];
    int unchangedTold = 0;
    for (const bool honest : {false, true}) {
      if (graph) graph->Release();
      graph = nullptr;
      leap = false;
      auto* direct = new DirectRenderer(honest);
      direct->AddRef();  // kept past the graph
      ASSERT_NE(Build(c.name, true, direct), nullptr);
      playing = direct;
      auto* control = Query<IMediaControl>(IID_IMediaControl);
      auto* events = Query<IMediaEvent>(IID_IMediaEvent);
      ASSERT_EQ(control->Run(), S_OK);
      // All but the last frame (whose time the clock reaches only at the movie's end), then the end.
      const int frames = static_cast<int>(std::lround(clip.seconds * clip.framesPerSecond));
      EXPECT_TRUE(WaitFor([&] {
        std::lock_guard<std::mutex> hold(direct->lock);
        return static_cast<int>(direct->pictures.size()) >= frames - 1;
      }));
      leap = true;
      long code = 0, p1 = 0, p2 = 0;
      EXPECT_EQ(events->GetEvent(&code, &p1, &p2, 10000), S_OK);
      control->Stop();
      events->Release();
      control->Release();
      playing = nullptr;
      graph->Release();
      graph = nullptr;
      shown[honest] = direct->pictures;
      if (honest) unchangedTold = direct->unchangedTold;
      direct->Release();
    }
    EXPECT_GT(unchangedTold, 0);
    EXPECT_GE(shown[false].size(), std::lround(clip.seconds * clip.framesPerSecond) - 1.0);
    ASSERT_EQ(shown[true].size(), shown[false].size());
    for (std::size_t i = 0; i < shown[false].size(); ++i)
      EXPECT_TRUE(shown[true][i] == shown[false][i]) << "picture " << i;
  }
  platform::testing::SetClock([this] { return clockMs.load(); });
}

// The same when the graph's writes do not go to the two buffers in turn: late pictures are dropped unconverted,
// and a seek leaves a converted picture unshown, so that the next one goes into the same buffer. Every picture
// shown is the whole conversion of its time.
TEST_F(DShowTest, PicturesWrittenOnlyWhereTheyChangedStayWholeAcrossDropsAndSeeks) {
  std::atomic<std::uint32_t> now{1000};
  platform::testing::SetClock([&] { return now.load(); });
  MovieSpec clip;
  ASSERT_EQ(VaduZiriZOV4er::Tools::ParseMovieDescription(
                "size=144x80 seconds=3 fps=10 colours=FF0000,00FF00,0000FF black-top=6 tone=0", &clip),
            "");
  ASSERT_EQ(MakeMovie(folder.Native("steps.wmv"), clip), "");
  std::vector<long> times[2];
  std::vector<std::vector<BYTE>> shown[2];
  int unchangedTold = 0;
  for (const bool honest : {false, true}) {
    SCOPED_TRACE(honest ? "honest" : "never unchanged");
    if (graph) graph->Release();
    graph = nullptr;
    now = 1000;
    auto* direct = new DirectRenderer(honest);
    direct->AddRef();  // kept past the graph
    ASSERT_NE(Build("steps.wmv", true, direct), nullptr);
    auto* control = Query<IMediaControl>(IID_IMediaControl);
    auto* events = Query<IMediaEvent>(IID_IMediaEvent);
    auto* position = Query<IMediaPosition>(IID_IMediaPosition);
    const auto shownAt = [&](long ms) {
      return WaitFor([&] {
        std::lock_guard<std::mutex> hold(direct->lock);
        return !direct->times.empty() && direct->times.back() >= ms;
      });
    };
    ASSERT_EQ(control->Run(), S_OK);
    // Frame by frame to 0.5 s (each a few milliseconds past its time), then a leap past two frames (dropped
    // late), then to 0.9 s.
    for (int ms = 0; ms <= 500; ms += 100) {
      now = 1000 + ms + 5;
      ASSERT_TRUE(shownAt(ms)) << ms;
    }
    now = 1000 + 950;
    ASSERT_TRUE(shownAt(900));
    // Once the next picture is converted and waits for its time, a seek past it.
    ASSERT_TRUE(WaitFor([&] {
      std::lock_guard<std::mutex> hold(direct->lock);
      return direct->locks > static_cast<int>(direct->pictures.size());
    }));
    // The first picture after it (1.8 s) is shown at once; the clock goes on from 1.75 s.
    ASSERT_EQ(position->put_CurrentPosition(1.75), S_OK);
    ASSERT_TRUE(shownAt(1800));
    for (int ms = 100; ms <= 500; ms += 100) {
      now = 1000 + 950 + 50 + ms + 5;
      ASSERT_TRUE(shownAt(1800 + ms)) << ms;
    }
    now = 100000;
    long code = 0, p1 = 0, p2 = 0;
    EXPECT_EQ(events->GetEvent(&code, &p1, &p2, 10000), S_OK);
    control->Stop();
    position->Release();
    events->Release();
    control->Release();
    graph->Release();
    graph = nullptr;
    times[honest] = direct->times;
    shown[honest] = direct->pictures;
    if (honest) unchangedTold = direct->unchangedTold;
    direct->Release();
  }
  EXPECT_GT(unchangedTold, 0);
  // The pictures both runs showed at the same times are the same.
  int compared = 0;
  for (std::size_t i = 0; i < times[true].size(); ++i) {
    const auto at = std::find(times[false].begin(), times[false].end(), times[true][i]);
    if (at == times[false].end()) continue;
    ++compared;
    EXPECT_TRUE(shown[true][i] == shown[false][static_cast<std::size_t>(at - times[false].begin())])
        << "picture at " << times[true][i] << " ms";
  }
  EXPECT_GE(compared, 12);
  platform::testing::SetClock([this] { return clockMs.load(); });
}

// Once a movie was opened, FFmpeg's warnings and errors are lines of the debug output; its notes are left out.
TEST_F(DShowTest, FfmpegWarningsGoToTheDebugOutput) {
  ASSERT_NE(Build("clip.wmv"), nullptr);
  std::vector<std::string> lines;
  std::mutex linesLock;
  platform::testing::SetDebugOutputCapture([&](const std::string& text) {
    std::lock_guard<std::mutex> hold(linesLock);
    lines.push_back(text);
  });
  av_log(nullptr, AV_LOG_WARNING, "a warning %d\n", 7);
  av_log(nullptr, AV_LOG_INFO, "a note\n");
  platform::testing::SetDebugOutputCapture(nullptr);
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0], "movie: FFmpeg: a warning 7\n");
}

// A decoder that falls behind the clock drops the frames whose time has passed and shows the one that is due.
TEST_F(DShowTest, LateFramesAreDroppedSoThePictureCatchesUp) {
  ASSERT_NE(Build("clip.wmv"), nullptr);
  auto* control = Query<IMediaControl>(IID_IMediaControl);
  ASSERT_EQ(control->Run(), S_OK);
  ASSERT_TRUE(WaitFor([&] { return renderer->Frames() >= 1; }));
  DecoderHold hold;
  ASSERT_TRUE(WaitFor([&] { return hold.Held(); }));
  const int before = renderer->Frames();
  clockMs += 950;
  hold.Release();
  ASSERT_TRUE(WaitFor([&] { return renderer->LastTime() >= 0.85; }));
  EXPECT_LE(renderer->Frames() - before, 2) << "frames 0.1 to 0.8 came too late to be shown";
  EXPECT_TRUE(Near(renderer->PixelRgb(32, 30), 0x00FF00));
  control->Release();
}

TEST_F(DShowTest, SinglePinSourceRendersThroughOutput) {
  platform::testing::SetMovieSourceSinglePin(true);
  IBaseFilter* source = Build("clip.wmv", false);
  ASSERT_NE(source, nullptr);
  IPin* output = nullptr;
  ASSERT_EQ(source->FindPin(u"Output", &output), S_OK);
  EXPECT_EQ(graph->Render(output), S_OK);
  output->Release();
  auto* control = Query<IMediaControl>(IID_IMediaControl);
  ASSERT_EQ(control->Run(), S_OK);
  ASSERT_TRUE(WaitFor([&] { return renderer->Frames() >= 1; }));
  EXPECT_TRUE(Near(renderer->PixelRgb(32, 30), 0xFF0000));
  control->Release();
}

TEST_F(DShowTest, FilesThatAreNoMovieFailInAddSourceFilter) {
  folder.WriteNative("text.wmv", "This is a text file, not a movie.\n");
  for (const char* name : {"missing.wmv", "text.wmv"}) {
    EXPECT_EQ(Build(name, false), nullptr) << name;
    graph->Release();
    graph = nullptr;
  }
}

TEST_F(DShowTest, TruncatedMovieEndsAtTheDamageWithOneLine) {
  std::ifstream in(folder.Native("clip.wmv"), std::ios::binary);
  std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  folder.WriteNative("cut.wmv", bytes.substr(0, bytes.size() / 2));
  std::vector<std::string> lines;
  std::mutex linesLock;
  platform::testing::SetDebugOutputCapture([&](const std::string& text) {
    std::lock_guard<std::mutex> hold(linesLock);
    lines.push_back(text);
  });
  ASSERT_NE(Build("cut.wmv"), nullptr);
  auto* control = Query<IMediaControl>(IID_IMediaControl);
  auto* events = Query<IMediaEvent>(IID_IMediaEvent);
  ASSERT_EQ(control->Run(), S_OK);
  clockMs += 5000;
  long code = 0, p1 = 0, p2 = 0;
  EXPECT_EQ(events->GetEvent(&code, &p1, &p2, 10000), S_OK);
  EXPECT_LT(Position(), 1.9);
  OAFilterState state = State_Stopped;
  control->GetState(1, &state);
  EXPECT_EQ(state, State_Running);
  platform::testing::SetDebugOutputCapture(nullptr);
  EXPECT_EQ(lines.size(), 1u);
  events->Release();
  control->Release();
}

// Lines of the layer for the program's log, as the program's handler receives them.
std::mutex g_logLinesLock;
std::vector<std::string> g_logLines;
void CollectLogLine(const char* line) {
  std::lock_guard<std::mutex> hold(g_logLinesLock);
  g_logLines.push_back(line);
}

// A cut-short ASF declares no length, so its end is found by reading ahead; it still plays from its first frame
// (red at 0 s, not a picture decoded without its keyframe) to its last whole packet, and says once, in a line for
// the program's log, that it is cut short.
TEST_F(DShowTest, ACutShortAsfPlaysFromItsFirstFrameAndSaysOnceThatItIsCutShort) {
  MovieSpec clip;
  ASSERT_EQ(VaduZiriZOV4er::Tools::ParseMovieDescription("seconds=4 fps=10 colours=FF0000,00FF00,0000FF,FFFFFF", &clip), "");
  ASSERT_EQ(MakeMovie(folder.Native("long.wmv"), clip), "");
  std::ifstream in(folder.Native("long.wmv"), std::ios::binary);
  std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  folder.WriteNative("cut.wmv", bytes.substr(0, bytes.size() * 3 / 4));
  {
    std::lock_guard<std::mutex> hold(g_logLinesLock);
    g_logLines.clear();
  }
  platform::SetLogLineHandler(&CollectLogLine);
  ASSERT_NE(Build("cut.wmv"), nullptr);
  auto* control = Query<IMediaControl>(IID_IMediaControl);
  auto* events = Query<IMediaEvent>(IID_IMediaEvent);
  ASSERT_EQ(control->Run(), S_OK);
  ASSERT_TRUE(WaitFor([&] { return renderer->Frames() >= 1; }));
  EXPECT_LT(renderer->LastTime(), 0.05);
  EXPECT_TRUE(Near(renderer->PixelRgb(32, 30), 0xFF0000)) << std::hex << renderer->PixelRgb(32, 30);
  clockMs += 10000;
  long code = 0, p1 = 0, p2 = 0;
  EXPECT_EQ(events->GetEvent(&code, &p1, &p2, 10000), S_OK);
  EXPECT_GT(Position(), 2.0);
  EXPECT_LT(Position(), 3.5);
  platform::SetLogLineHandler(nullptr);
  std::vector<std::string> lines;
  {
    std::lock_guard<std::mutex> hold(g_logLinesLock);
    for (const std::string& line : g_logLines)
      if (line.find("cut short") != std::string::npos) lines.push_back(line);
  }
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_NE(lines[0].find(folder.Native("cut.wmv")), std::string::npos) << lines[0];
  events->Release();
  control->Release();
}

// The mixer's manual test output with a DirectSound device, and the clip's graph with the audio renderer
// connected to the sound's pin as well.
class DShowSoundTest : public DShowTest {
 protected:
  void SetUp() override {
    DShowTest::SetUp();
    platform::testing::SetAudioOutput(platform::testing::AudioOutput::Manual);
    ASSERT_EQ(CoCreateInstance(CLSID_DirectSound, nullptr, CLSCTX_INPROC_SERVER, IID_IDirectSound,
                               reinterpret_cast<void**>(&device)),
              S_OK);
    ASSERT_EQ(device->Initialize(nullptr), S_OK);
    BuildWithSound("clip.wmv");
  }
  // A graph for the movie with both renderers, in place of the one there was.
  void BuildWithSound(const std::string& name) {
    if (audio) audio->Release();
    if (graph) graph->Release();
    audio = nullptr;
    graph = nullptr;
    IBaseFilter* source = Build(name);
    ASSERT_NE(source, nullptr);
    ASSERT_EQ(CoCreateInstance(CLSID_DSoundRender, nullptr, CLSCTX_INPROC_SERVER, IID_IBaseFilter,
                               reinterpret_cast<void**>(&audio)),
              S_OK);
    ASSERT_EQ(graph->AddFilter(audio, u"AUDIORENDERER"), S_OK);
    IPin* sound = nullptr;
    IPin* audioIn = nullptr;
    ASSERT_EQ(source->FindPin(u"Audio", &sound), S_OK);
    IEnumPins* pins = nullptr;
    audio->EnumPins(&pins);
    ASSERT_EQ(pins->Next(1, &audioIn, nullptr), S_OK);
    pins->Release();
    EXPECT_EQ(graph->Connect(sound, audioIn), S_OK);
    sound->Release();
    audioIn->Release();
  }
  void TearDown() override {
    if (audio) audio->Release();
    if (graph) graph->Release();
    graph = nullptr;
    if (device) device->Release();
    platform::testing::SetAudioOutput(platform::testing::AudioOutput::Sdl);
    DShowTest::TearDown();
  }
  // Mixes in steps of 10 ms, each once the graph has queued enough, so that a slow decoding thread leaves no
  // gap; the mixed samples of the left channel go to left (when given) from the first that is not silent on.
  bool Mix(std::size_t frames, std::vector<std::int16_t>* left = nullptr) {
    std::size_t mixed = 0;
    return WaitFor([&] {
      if (platform::testing::MovieSoundQueuedBytes() < 441 * 4 * 2) return false;
      platform::testing::AdvanceAudio(441);
      mixed += 441;
      auto more = platform::testing::TakeAudioOutput();
      for (std::size_t i = 0; left && i < more.size(); i += 2)
        if (!left->empty() || more[i] != 0) left->push_back(more[i]);
      return mixed >= frames;
    });
  }

  IDirectSound* device = nullptr;
  IBaseFilter* audio = nullptr;
};

TEST_F(DShowSoundTest, SoundPlaysThroughTheMixerAndReleaseIsPrompt) {
  auto* basic = Query<IBasicAudio>(IID_IBasicAudio);
  EXPECT_EQ(basic->put_Volume(-1001), S_OK);
  long volume = 0;
  basic->get_Volume(&volume);
  EXPECT_EQ(volume, -1001);
  EXPECT_EQ(basic->put_Volume(0), S_OK);
  basic->Release();
  auto* control = Query<IMediaControl>(IID_IMediaControl);
  ASSERT_EQ(control->Run(), S_OK);
  // Mix until the tone has arrived, then count its zero crossings over a tenth of a second.
  std::vector<std::int16_t> mixed;
  ASSERT_TRUE(WaitFor([&] { return Mix(441, &mixed) && mixed.size() >= 4410 + 441; }));
  int crossings = 0;
  for (std::size_t i = 441 + 1; i < 441 + 4410; ++i)
    if ((mixed[i - 1] < 0) != (mixed[i] < 0)) ++crossings;
  EXPECT_NEAR(crossings, 88, 4);
  control->Release();
  audio->Release();
  audio = nullptr;
  const auto start = std::chrono::steady_clock::now();
  graph->Release();
  graph = nullptr;
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(2));
}

// Mixes 10 ms steps while the graph has sound queued, waiting for it up to the end of the movie's sound (a
// second without any); the left channel from the first sound on goes to left.
void MixToTheEnd(std::vector<std::int16_t>* left) {
  for (;;) {
    const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(1);
    while (platform::testing::MovieSoundQueuedBytes() < 441 * 4 && std::chrono::steady_clock::now() < limit)
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    if (platform::testing::MovieSoundQueuedBytes() == 0) return;
    platform::testing::AdvanceAudio(441);
    auto more = platform::testing::TakeAudioOutput();
    for (std::size_t i = 0; i < more.size(); i += 2)
      if (!left->empty() || more[i] != 0) left->push_back(more[i]);
  }
}

// The sound heard as runs of 10 ms blocks: positive lengths for runs of tone, negative ones for silence.
std::vector<int> ToneRuns(const std::vector<std::int16_t>& left) {
  std::vector<int> runs;
  for (std::size_t at = 0; at + 441 <= left.size(); at += 441) {
    int peak = 0;
    for (std::size_t i = at; i < at + 441; ++i) peak = std::max(peak, std::abs(static_cast<int>(left[i])));
    const int kind = peak > 2000 ? 1 : peak < 40 ? -1 : 0;
    if (kind == 0) continue;  // a block where the tone starts or ends
    if (!runs.empty() && (runs.back() > 0) == (kind > 0))
      runs.back() += kind;
    else
      runs.push_back(kind);
  }
  while (!runs.empty() && runs.back() < 0) runs.pop_back();
  return runs;
}

// A decoder that falls behind: the sound queued plays out, then silence while nothing comes, then the sound
// goes on where it stopped: nothing is heard twice and nothing is lost.
TEST_F(DShowSoundTest, AStarvedDecoderGivesSilenceAndNeverRepeats) {
  auto* control = Query<IMediaControl>(IID_IMediaControl);
  ASSERT_EQ(control->Run(), S_OK);
  std::vector<std::int16_t> left;
  ASSERT_TRUE(Mix(44100 / 2, &left));
  DecoderHold hold;
  ASSERT_TRUE(WaitFor([&] { return hold.Held(); }));
  // A second of output while the decoder stands: longer than everything it had queued.
  for (int i = 0; i < 100; ++i) {
    platform::testing::AdvanceAudio(441);
    const auto more = platform::testing::TakeAudioOutput();
    for (std::size_t k = 0; k < more.size(); k += 2) left.push_back(more[k]);
  }
  EXPECT_EQ(platform::testing::MovieSoundQueuedBytes(), 0u);
  hold.Release();
  MixToTheEnd(&left);
  const std::vector<int> runs = ToneRuns(left);
  ASSERT_EQ(runs.size(), 3u) << "tone, silence, tone";
  EXPECT_LT(runs[1], -20);
  EXPECT_NEAR(runs[0] + runs[2], 200, 4) << "two seconds of tone in all";
  control->Release();
}

// A container that does not start at 0 plays all of its sound.
TEST_F(DShowSoundTest, ClipsThatDoNotStartAtZeroPlayAllTheirSound) {
  MovieSpec clip;
  ASSERT_EQ(VaduZiriZOV4er::Tools::ParseMovieDescription(
                "seconds=1.5 fps=25 container=mpegts video=mpeg2video audio=mp2", &clip),
            "");
  ASSERT_EQ(MakeMovie(folder.Native("late.ts"), clip), "");
  BuildWithSound("late.ts");
  auto* control = Query<IMediaControl>(IID_IMediaControl);
  ASSERT_EQ(control->Run(), S_OK);
  std::vector<std::int16_t> left;
  MixToTheEnd(&left);
  const std::vector<int> runs = ToneRuns(left);
  ASSERT_EQ(runs.size(), 1u);
  EXPECT_NEAR(runs[0], 150, 4) << "a second and a half of tone";
  control->Release();
}

// While the sound plays the picture follows the sound played, not the platform clock; a seek starts the
// sound again from the new place.
TEST_F(DShowSoundTest, FramesFollowTheSoundPlayed) {
  auto* control = Query<IMediaControl>(IID_IMediaControl);
  auto* position = Query<IMediaPosition>(IID_IMediaPosition);
  ASSERT_EQ(control->Run(), S_OK);
  ASSERT_TRUE(WaitFor([&] { return renderer->Frames() >= 1; }));
  clockMs += 300;
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  EXPECT_LT(renderer->LastTime(), 0.05) << "the platform clock does not move the picture";
  EXPECT_NEAR(Position(), 0.0, 0.001);
  ASSERT_TRUE(Mix(44100 * 65 / 100));
  ASSERT_TRUE(WaitFor([&] { return renderer->LastTime() >= 0.55; }));
  EXPECT_LT(renderer->LastTime(), 0.65 + 0.001);
  EXPECT_NEAR(Position(), 0.65, 0.03);
  ASSERT_EQ(position->put_CurrentPosition(1.5), S_OK);
  EXPECT_NEAR(Position(), 1.5, 0.001);
  ASSERT_TRUE(WaitFor([&] { return renderer->LastTime() >= 1.45; }));
  EXPECT_TRUE(Near(renderer->PixelRgb(32, 30), 0xFFFFFF));
  ASSERT_TRUE(Mix(44100 / 5));
  EXPECT_NEAR(Position(), 1.7, 0.03);
  ASSERT_TRUE(WaitFor([&] { return renderer->LastTime() >= 1.55; }));
  control->Release();
  position->Release();
}

}  // namespace
