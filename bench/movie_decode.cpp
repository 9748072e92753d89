// The sample movie (movie\sample.wmv beside the game) decoded through the DirectShow stand-in, with the
// conversion straight into the texture renderer's X8R8G8B8 texture of the software device, beside a plain libavcodec decode loop of the same file's picture in one run. Target: the stand-in at
// most 25 % slower than the plain decode. Besides the real time of each, the counter "process_cpu_ms" gives the
// processor time of all the process's threads per iteration, which a machine busy with other work disturbs less.
#include "base/app/app_manager.h"
#include "base/window/window.h"
#include "bench_app.h"
#include "graphics3d/device/d3d_device.h"
#include "platform/dshow/dshow.h"
#include "platform/testing.h"
#include "platform/win32/kernel.h"
#include "platform/win32/path.h"
#include "sound/movie/movie_texture.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
}

#include <benchmark/benchmark.h>

#include <sys/resource.h>

#include <atomic>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace {

// Processor time of every thread of the process so far, in milliseconds.
double ProcessCpuMs() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return (usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) * 1e3 + (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e3;
}

namespace AF = VaduZiriZOV4er::Base::AppFrame;
namespace G3D = VaduZiriZOV4er::Base::Graphics::Graphics3D;
namespace MM = VaduZiriZOV4er::Base::Multimedia;

// ORVANE_BENCH_MOVIE=<native path> measures another movie instead.
const std::string kMovie = std::getenv("ORVANE_BENCH_MOVIE") ? std::getenv("ORVANE_BENCH_MOVIE") : ORVANE_SAMPLE_MOVIE;

// A window with the software device, for the renderer's textures.
class MovieScene {
 public:
  MovieScene() {
    setenv("SDL_VIDEODRIVER", "dummy", 0);
    dataHome_ = std::filesystem::temp_directory_path() / ("orvane-bench-movie-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dataHome_);
    setenv("XDG_DATA_HOME", dataHome_.c_str(), 1);
    AF::CWindowInfo info;
    info.width = 1280;
    info.height = 720;
    info.className = "OrvaneMovieBench";
    window_.Create(info);
    AF::CAppManager::GetInstance()->RegisterApp(&app_);
    G3D::CDirect3D8Manager::GetInstance()->Initialize(window_.GetHwnd());
    device = G3D::CD3DDeviceReference::GetDevice();
    if (device == nullptr || !device->CreateDevice()) device = nullptr;
  }
  ~MovieScene() {
    G3D::CDirect3D8Manager::GetInstance()->Release(window_.GetHwnd());
    AF::CAppManager::GetInstance()->UnregisterApp(&app_);
    window_.Destroy();
    std::error_code ec;
    std::filesystem::remove_all(dataHome_, ec);
  }
  MovieScene(const MovieScene&) = delete;
  MovieScene& operator=(const MovieScene&) = delete;

  G3D::CD3DDevice* device = nullptr;

 private:
  AF::CWindow window_;
  orvane_bench::BenchApp app_{&window_};
  std::filesystem::path dataHome_;
};

// Counts the frames handed to the texture renderer and keeps the time stamp of the last one (milliseconds).
class CountingRenderer : public MM::CTextureRenderer {
 public:
  explicit CountingRenderer(HRESULT* result) : CTextureRenderer(result) {}
  HRESULT DoRenderSample(IMediaSample* sample) override {
    REFERENCE_TIME start = 0, end = 0;
    if (SUCCEEDED(sample->GetTime(&start, &end))) lastMs = static_cast<double>(start) / 1e4;
    ++frames;
    return CTextureRenderer::DoRenderSample(sample);
  }
  std::atomic<int> frames{0};
  std::atomic<double> lastMs{0.0};
};

// The length of one frame of the movie's picture in milliseconds (25 frames a second when it does not say).
double FrameMilliseconds() {
  AVFormatContext* format = nullptr;
  double ms = 40.0;
  if (avformat_open_input(&format, kMovie.c_str(), nullptr, nullptr) < 0) return ms;
  if (avformat_find_stream_info(format, nullptr) >= 0) {
    const int index = av_find_best_stream(format, AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
    const AVRational rate = index >= 0 ? format->streams[index]->avg_frame_rate : AVRational{0, 1};
    if (rate.num > 0 && rate.den > 0) ms = 1000.0 * rate.den / rate.num;
  }
  avformat_close_input(&format);
  return ms;
}

int PlainDecodeFrames();

void BM_StandInGraph(benchmark::State& state) {
  MovieScene scene;
  if (scene.device == nullptr) return state.SkipWithError("no device");
  const std::string path = platform::FromNativePath(kMovie);
  std::vector<WCHAR> wide(path.size() + 1);
  MultiByteToWideChar(CP_ACP, 0, path.c_str(), -1, wide.data(), static_cast<int>(wide.size()));
  CoInitialize(nullptr);
  // Every frame is due as soon as the one before it was shown, and none is late (a late frame would be dropped,
  // not converted): the clock, which stands at 0 when the graph starts running, stands half a frame past the
  // next frame's time, taken from the time stamp of the frame shown last (a picture need not start at 0: the
  // sample movie's first frame lies 46 ms into the file). After the last frame the clock leaps to the end of the
  // movie (whose sound may last longer).
  const double frameMs = FrameMilliseconds();
  const int total = PlainDecodeFrames();
  std::atomic<CountingRenderer*> shown{nullptr};
  platform::testing::SetClock([&] {
    CountingRenderer* r = shown.load();
    const int n = r ? r->frames.load() : 0;
    if (n == 0) return 0u;
    return n >= total ? 0x40000000u : static_cast<std::uint32_t>(std::lround(r->lastMs.load() + 1.5 * frameMs));
  });
  // One movie played from the start to its end event; false when it cannot be.
  const auto play = [&](int* frames) {
    IGraphBuilder* graph = nullptr;
    CoCreateInstance(CLSID_FilterGraph, nullptr, CLSCTX_INPROC_SERVER, IID_IGraphBuilder,
                     reinterpret_cast<void**>(&graph));
    HRESULT made = E_FAIL;
    auto* renderer = new CountingRenderer(&made);
    shown = renderer;
    graph->AddFilter(renderer, u"TEXTURERENDERER");
    IBaseFilter* source = nullptr;
    if (FAILED(graph->AddSourceFilter(wide.data(), u"SOURCE", &source))) {
      renderer->Release();
      graph->Release();
      return false;
    }
    IPin* video = nullptr;
    IPin* in = nullptr;
    source->FindPin(u"Video", &video);
    renderer->FindPin(u"In", &in);
    graph->Connect(video, in);
    IMediaControl* control = nullptr;
    IMediaEvent* events = nullptr;
    graph->QueryInterface(IID_IMediaControl, reinterpret_cast<void**>(&control));
    graph->QueryInterface(IID_IMediaEvent, reinterpret_cast<void**>(&events));
    control->Run();
    long code = 0, p1 = 0, p2 = 0;
    events->GetEvent(&code, &p1, &p2, 60000);
    *frames = renderer->frames;
    shown = nullptr;
    in->Release();
    video->Release();
    source->Release();
    events->Release();
    control->Release();
    renderer->Release();
    graph->Release();
    return true;
  };
  // The window's first movie of a picture size makes the renderer's two textures (the device clears their whole
  // storage); every later one on the window takes them over. The first is measured apart (first_movie_cpu_ms),
  // the loop measures the movies after it.
  int frames = 0;
  const double firstStart = ProcessCpuMs();
  if (!play(&frames)) return state.SkipWithError("no movie");
  state.counters["first_movie_cpu_ms"] = ProcessCpuMs() - firstStart;
  const double cpuStart = ProcessCpuMs();
  for (auto _ : state)
    if (!play(&frames)) return state.SkipWithError("no movie");
  state.counters["process_cpu_ms"] = (ProcessCpuMs() - cpuStart) / static_cast<double>(state.iterations());
  platform::testing::SetClock(nullptr);
  CoUninitialize();
  state.counters["frames"] = frames;
}

// Decodes the movie's picture with libavcodec alone; returns the frames.
int PlainDecodeFrames() {
  AVFormatContext* format = nullptr;
  if (avformat_open_input(&format, kMovie.c_str(), nullptr, nullptr) < 0) return -1;
  avformat_find_stream_info(format, nullptr);
  const int index = av_find_best_stream(format, AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
  const AVCodec* codec = avcodec_find_decoder(format->streams[index]->codecpar->codec_id);
  AVCodecContext* context = avcodec_alloc_context3(codec);
  avcodec_parameters_to_context(context, format->streams[index]->codecpar);
  avcodec_open2(context, codec, nullptr);
  AVPacket* packet = av_packet_alloc();
  AVFrame* frame = av_frame_alloc();
  int frames = 0;
  while (av_read_frame(format, packet) >= 0) {
    if (packet->stream_index == index && avcodec_send_packet(context, packet) >= 0)
      while (avcodec_receive_frame(context, frame) >= 0) ++frames;
    av_packet_unref(packet);
  }
  avcodec_send_packet(context, nullptr);
  while (avcodec_receive_frame(context, frame) >= 0) ++frames;
  av_frame_free(&frame);
  av_packet_free(&packet);
  avcodec_free_context(&context);
  avformat_close_input(&format);
  return frames;
}

void BM_PlainDecode(benchmark::State& state) {
  int frames = 0;
  const double cpuStart = ProcessCpuMs();
  for (auto _ : state) {
    frames = PlainDecodeFrames();
    if (frames < 0) return state.SkipWithError("no movie");
  }
  state.counters["process_cpu_ms"] = (ProcessCpuMs() - cpuStart) / static_cast<double>(state.iterations());
  state.counters["frames"] = frames;
}

BENCHMARK(BM_PlainDecode)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_StandInGraph)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
