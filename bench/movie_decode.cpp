// Decoding a movie through the DirectShow stand-in (demultiplexing, decoding, conversion to bottom-up BGR
// rows and the renderer's copy into 32-bit texels) beside a plain libavcodec decode loop of the same file.
#include "platform/dshow/dshow.h"
#include "platform/testing.h"
#include "platform/win32/kernel.h"
#include "platform/win32/path.h"
#include "tools/moviegen/movie_gen.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
}

#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdio>
#include <string>
#include <vector>

namespace {

const std::string& MoviePath() {
  static const std::string path = [] {
    std::string native = "/tmp/orvane-bench-movie-" + std::to_string(::getpid()) + ".wmv";
    VaduZiriZOV4er::Tools::MovieSpec spec;
    spec.width = 640;
    spec.height = 480;
    spec.framesPerSecond = 30;
    spec.seconds = 4.0;
    spec.colours = {0xFF0000, 0x00FF00, 0x0000FF, 0xFFFFFF, 0x808080, 0x204060, 0xC08020, 0x000000};
    if (!VaduZiriZOV4er::Tools::MakeMovie(native, spec).empty()) std::abort();
    std::atexit([] { std::remove(MoviePath().c_str()); });
    return native;
  }();
  return path;
}

// Copies every frame into 32-bit texels as the texture renderer does.
class CopyRenderer : public CBaseVideoRenderer {
 public:
  CopyRenderer() : CBaseVideoRenderer(GUID_NULL, "bench", nullptr, &created) {}
  HRESULT created = S_OK;
  HRESULT CheckMediaType(const CMediaType*) override { return S_OK; }
  HRESULT SetMediaType(const CMediaType* type) override {
    const auto* info = reinterpret_cast<const VIDEOINFOHEADER*>(type->Format());
    width = info->bmiHeader.biWidth;
    height = info->bmiHeader.biHeight;
    texels.assign(static_cast<std::size_t>(width) * height, 0);
    return S_OK;
  }
  HRESULT DoRenderSample(IMediaSample* sample) override {
    BYTE* s = nullptr;
    sample->GetPointer(&s);
    const int stride = (width * 3 + 3) & ~3;
    for (int row = 0; row < height; ++row) {
      const BYTE* p = s + static_cast<std::size_t>(row) * stride;
      std::uint32_t* d = texels.data() + static_cast<std::size_t>(height - 1 - row) * width;
      for (int x = 0; x < width; ++x, p += 3) d[x] = 0xFF000000u | (p[2] << 16) | (p[1] << 8) | p[0];
    }
    ++frames;
    return S_OK;
  }
  int width = 0, height = 0;
  std::vector<std::uint32_t> texels;
  std::atomic<int> frames{0};
};

void BM_StandInGraph(benchmark::State& state) {
  const std::string path = platform::FromNativePath(MoviePath());
  std::vector<WCHAR> wide(path.size() + 1);
  MultiByteToWideChar(CP_ACP, 0, path.c_str(), -1, wide.data(), static_cast<int>(wide.size()));
  CoInitialize(nullptr);
  // Every frame is due at once: the clock leaps a second each time it is read.
  std::atomic<std::uint32_t> clock{0};
  platform::testing::SetClock([&] { return clock += 1000; });
  int frames = 0;
  for (auto _ : state) {
    IGraphBuilder* graph = nullptr;
    CoCreateInstance(CLSID_FilterGraph, nullptr, CLSCTX_INPROC_SERVER, IID_IGraphBuilder,
                     reinterpret_cast<void**>(&graph));
    auto* renderer = new CopyRenderer();
    graph->AddFilter(renderer, u"TEXTURERENDERER");
    IBaseFilter* source = nullptr;
    if (FAILED(graph->AddSourceFilter(wide.data(), u"SOURCE", &source))) std::abort();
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
    frames = renderer->frames;
    in->Release();
    video->Release();
    source->Release();
    events->Release();
    control->Release();
    renderer->Release();
    graph->Release();
  }
  platform::testing::SetClock(nullptr);
  CoUninitialize();
  state.counters["frames"] = frames;
}

void BM_PlainDecode(benchmark::State& state) {
  int frames = 0;
  for (auto _ : state) {
    AVFormatContext* format = nullptr;
    avformat_open_input(&format, MoviePath().c_str(), nullptr, nullptr);
    avformat_find_stream_info(format, nullptr);
    const int index = av_find_best_stream(format, AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
    const AVCodec* codec = avcodec_find_decoder(format->streams[index]->codecpar->codec_id);
    AVCodecContext* context = avcodec_alloc_context3(codec);
    avcodec_parameters_to_context(context, format->streams[index]->codecpar);
    avcodec_open2(context, codec, nullptr);
    AVPacket* packet = av_packet_alloc();
    AVFrame* frame = av_frame_alloc();
    frames = 0;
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
  }
  state.counters["frames"] = frames;
}

BENCHMARK(BM_PlainDecode)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_StandInGraph)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
