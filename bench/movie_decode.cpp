// Movies decoded through the DirectShow stand-in, with the conversion straight into the texture renderer's
// X8R8G8B8 texture of the software device and the sound through the audio renderer into the mixer, beside a plain
// libavcodec decode loop of the same file's picture and sound in one run. The clips: the sample movie laid beside
// the game (solid colours), and clips the movie generator makes at the start of the run in a folder of their own:
// solid colours, which decode almost free, and textured scenes (moving gradients, grain, moving objects, scene
// cuts), which cost a decoder what common footage does. Besides the real time of each, the counter
// "process_cpu_ms" gives the processor time of all the process's threads per movie, which a machine busy with
// other work disturbs less; "driver_cpu_ms" is the part of it the benchmark's own thread took (building the graph,
// opening the file, mixing, its ticks) and "mixer_cpu_ms" the part the mixer took to mix the movie's sound;
// "loop_cpu_ms" is the part its ticks took from Run to the end event, the mixing left out (sleeping, waking, and
// looking at the event and the position: the stand-in for the game's frame loop, which runs whether a movie
// plays or not); "page_faults" counts the pages the process faulted in per movie. From Run to the end event,
// "graph_threads_cpu_ms" is the processor time of the other threads (the graph's decoding thread), and
// "waits_per_frame" and "preempted_per_frame" count every thread's context switches a frame: waits for another
// thread or a time, and being taken off a processor.
//
// Target: the movie path at most 25 % slower than the plain decode, in processor time: the graph's
// "movie_cpu_ms" (process_cpu_ms without loop_cpu_ms: opening, decoding, converting, presenting, the sound's
// conversion, feeding and mixing) against the plain decode's "process_cpu_ms".
//
// Each is measured five times over (the aggregates give the spread); on a machine shared with other work, pin the
// run to a few cores (taskset) and compare medians.
//
//   ORVANE_BENCH_MOVIE=<native path>  measures that movie as well (case "file")
//   ORVANE_BENCH_MOVIE_SOUND=0        picture only, on both sides
//   ORVANE_BENCH_REPETITIONS=<n>      measures each n times instead of five
#include "base/app/app_manager.h"
#include "base/window/window.h"
#include "bench_app.h"
#include "graphics3d/device/d3d_device.h"
#include "platform/dshow/dshow.h"
#include "platform/dshow/picture_pool.h"
#include "platform/testing.h"
#include "platform/win32/kernel.h"
#include "platform/win32/path.h"
#include "sound/movie/movie_texture.h"
#include "tools/moviegen/movie_gen.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
}

#include <benchmark/benchmark.h>

#include <sys/resource.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>
#include <thread>
#include <vector>

namespace {

// Processor time of every thread of the process so far, in milliseconds.
double ProcessCpuMs() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return (usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) * 1e3 + (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e3;
}

// Page faults of the process so far (pages first touched, or touched again after they were given back).
double PageFaults() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return static_cast<double>(usage.ru_minflt + usage.ru_majflt);
}

// Each thread of the process: its processor time so far (milliseconds) and its context switches (voluntary:
// waits; involuntary: taken off its processor), from /proc.
struct ThreadUse {
  double cpuMs = 0.0;
  double waits = 0.0;
  double preempted = 0.0;
};
std::map<long, ThreadUse> ThreadUses() {
  std::map<long, ThreadUse> uses;
  std::error_code ec;
  for (const auto& entry : std::filesystem::directory_iterator("/proc/self/task", ec)) {
    ThreadUse use;
    if (FILE* f = std::fopen((entry.path() / "schedstat").c_str(), "r")) {
      unsigned long long ns = 0;
      if (std::fscanf(f, "%llu", &ns) == 1) use.cpuMs = static_cast<double>(ns) / 1e6;
      std::fclose(f);
    }
    if (FILE* f = std::fopen((entry.path() / "status").c_str(), "r")) {
      char line[256];
      while (std::fgets(line, sizeof line, f)) {
        unsigned long long n = 0;
        if (std::sscanf(line, "voluntary_ctxt_switches: %llu", &n) == 1) use.waits = static_cast<double>(n);
        if (std::sscanf(line, "nonvoluntary_ctxt_switches: %llu", &n) == 1) use.preempted = static_cast<double>(n);
      }
      std::fclose(f);
    }
    uses[std::atol(entry.path().filename().c_str())] = use;
  }
  return uses;
}

// What the threads other than the calling one used between two readings (threads begun since count whole), and
// the context switches of all of them, the calling one's included.
ThreadUse OtherThreadsSince(const std::map<long, ThreadUse>& before, const std::map<long, ThreadUse>& after) {
  ThreadUse sum;
  const long self = static_cast<long>(::gettid());
  for (const auto& [tid, use] : after) {
    const auto was = before.find(tid);
    const ThreadUse start = was == before.end() ? ThreadUse{} : was->second;
    if (tid != self) sum.cpuMs += use.cpuMs - start.cpuMs;
    sum.waits += use.waits - start.waits;
    sum.preempted += use.preempted - start.preempted;
  }
  return sum;
}

// Processor time of the calling thread so far, in milliseconds.
double ThreadCpuMs() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return t.tv_sec * 1e3 + t.tv_nsec / 1e6;
}

namespace AF = VaduZiriZOV4er::Base::AppFrame;
namespace G3D = VaduZiriZOV4er::Base::Graphics::Graphics3D;
namespace MM = VaduZiriZOV4er::Base::Multimedia;
namespace Tools = VaduZiriZOV4er::Tools;

const bool kWithSound = !(std::getenv("ORVANE_BENCH_MOVIE_SOUND") && std::string(std::getenv("ORVANE_BENCH_MOVIE_SOUND")) == "0");

// The clips: a name, and the movie generator's description (empty: a file already made).
struct Clip {
  const char* name;
  const char* description;
};
constexpr const char* kFourScenes = "colours=C02020,20A040,2040C0,E0E0E0 tone=440 rate=44100 ";
constexpr const char* kH264 = "size=1280x720 seconds=4 fps=30 container=mp4 video=libx264 audio=aac bitrate=4000 ";
constexpr const char* kWmv = "size=640x360 fps=30 bitrate=1500 ";
const std::vector<Clip>& Clips() {
  static const std::vector<Clip> clips = [] {
    static std::vector<std::string> texts;  // the descriptions the clips point into
    const std::vector<std::pair<const char*, std::string>> made = {
        {"wmv2-360p-textured", std::string(kWmv) + "seconds=4 content=textured"},
        {"h264-720p-420-solid", std::string(kH264) + "pixels=yuv420p"},
        {"h264-720p-420-textured", std::string(kH264) + "pixels=yuv420p content=textured"},
        {"h264-720p-422-solid", std::string(kH264) + "pixels=yuv422p"},
        {"h264-720p-422-textured", std::string(kH264) + "pixels=yuv422p content=textured"},
        {"h264-720p-444-solid", std::string(kH264) + "pixels=yuv444p"},
        {"h264-720p-444-textured", std::string(kH264) + "pixels=yuv444p content=textured"},
        {"wmv2-360p-60s-solid", std::string(kWmv) + "seconds=60"},
        {"wmv2-360p-60s-textured", std::string(kWmv) + "seconds=60 content=textured"},
    };
    texts.reserve(made.size());
    std::vector<Clip> list{{"sample.wmv", ""}};
    if (std::getenv("ORVANE_BENCH_MOVIE")) list.push_back({"file", ""});
    for (const auto& [name, text] : made) {
      texts.push_back(kFourScenes + text);
      list.push_back({name, texts.back().c_str()});
    }
    return list;
  }();
  return clips;
}

// The folder of the clips made in this run, removed at its end.
struct ClipFolder {
  std::filesystem::path path =
      std::filesystem::temp_directory_path() / ("orvane-bench-movies-" + std::to_string(::getpid()));
  ~ClipFolder() {
    std::error_code ec;
    std::filesystem::remove_all(path, ec);
  }
};

// The native path of a clip, made on first use ("" when it cannot be).
std::string ClipPath(std::size_t index) {
  static ClipFolder folder;
  static std::map<std::size_t, std::string> made;
  const Clip& clip = Clips()[index];
  if (clip.description[0] == '\0')
    return std::string(clip.name) == "file" ? std::getenv("ORVANE_BENCH_MOVIE") : ORVANE_SAMPLE_MOVIE;
  if (auto it = made.find(index); it != made.end()) return it->second;
  Tools::MovieSpec spec;
  std::string error = Tools::ParseMovieDescription(clip.description, &spec);
  std::filesystem::create_directories(folder.path);
  const std::string path = (folder.path / (std::string(clip.name) + (spec.format == "mp4" ? ".mp4" : ".wmv"))).string();
  if (error.empty()) error = Tools::MakeMovie(path, spec);
  if (!error.empty()) std::fprintf(stderr, "bench_movie_decode: %s: %s\n", clip.name, error.c_str());
  return made[index] = error.empty() ? path : std::string();
}

// A window with the software device, for the renderer's textures; the movies' sound goes to the test output,
// which mixes only when told (the benchmark plays the sound as fast as the pictures come).
class MovieScene {
 public:
  MovieScene() {
    setenv("SDL_VIDEODRIVER", "dummy", 0);
    platform::testing::SetAudioOutput(platform::testing::AudioOutput::Manual);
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

// Counts the frames handed to the texture renderer and keeps the time stamp of the last one (milliseconds). It
// only counts, as the game's renderer only keeps the picture: nothing waits on it, and the benchmark's thread
// reads the count on its own schedule, as the game's frame loop takes the latest picture at its own pace.
class CountingRenderer : public MM::CTextureRenderer {
 public:
  explicit CountingRenderer(HRESULT* result) : CTextureRenderer(result) {}
  HRESULT DoRenderSample(IMediaSample* sample) override {
    REFERENCE_TIME start = 0, end = 0;
    if (SUCCEEDED(sample->GetTime(&start, &end))) lastMs.store(static_cast<double>(start) / 1e4);
    const HRESULT result = CTextureRenderer::DoRenderSample(sample);
    frames.fetch_add(1);
    return result;
  }
  std::atomic<int> frames{0};
  std::atomic<double> lastMs{0.0};
};

// The length of one frame of the movie's picture in milliseconds (25 frames a second when it does not say).
double FrameMilliseconds(const std::string& movie) {
  AVFormatContext* format = nullptr;
  double ms = 40.0;
  if (avformat_open_input(&format, movie.c_str(), nullptr, nullptr) < 0) return ms;
  if (avformat_find_stream_info(format, nullptr) >= 0) {
    const int index = av_find_best_stream(format, AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
    const AVRational rate = index >= 0 ? format->streams[index]->avg_frame_rate : AVRational{0, 1};
    if (rate.num > 0 && rate.den > 0) ms = 1000.0 * rate.den / rate.num;
  }
  avformat_close_input(&format);
  return ms;
}

// Decodes the movie's picture (and its sound, unless ORVANE_BENCH_MOVIE_SOUND=0) with libavcodec alone, with the
// decoders opened as the graph opens them (one thread each, the picture's buffers from the graph's pool, which
// are not cleared, as FFmpeg's own are when first made); returns the picture's frames, or -1.
int PlainDecodeFrames(const std::string& movie) {
  AVFormatContext* format = nullptr;
  if (avformat_open_input(&format, movie.c_str(), nullptr, nullptr) < 0) return -1;
  avformat_find_stream_info(format, nullptr);
  const int indices[2] = {av_find_best_stream(format, AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0),
                          kWithSound ? av_find_best_stream(format, AVMEDIA_TYPE_AUDIO, -1, -1, nullptr, 0) : -1};
  AVCodecContext* contexts[2] = {nullptr, nullptr};
  for (int i = 0; i < 2; ++i) {
    if (indices[i] < 0) continue;
    const AVCodec* codec = avcodec_find_decoder(format->streams[indices[i]]->codecpar->codec_id);
    contexts[i] = avcodec_alloc_context3(codec);
    avcodec_parameters_to_context(contexts[i], format->streams[indices[i]]->codecpar);
    contexts[i]->pkt_timebase = format->streams[indices[i]]->time_base;
    platform::dshow::UsePooledPictures(contexts[i]);
    avcodec_open2(contexts[i], codec, nullptr);
  }
  AVPacket* packet = av_packet_alloc();
  AVFrame* frame = av_frame_alloc();
  int frames = 0;
  const auto drain = [&](int i) {
    while (avcodec_receive_frame(contexts[i], frame) >= 0) {
      frames += i == 0;
      av_frame_unref(frame);
    }
  };
  while (av_read_frame(format, packet) >= 0) {
    for (int i = 0; i < 2; ++i)
      if (contexts[i] && packet->stream_index == indices[i] && avcodec_send_packet(contexts[i], packet) >= 0) drain(i);
    av_packet_unref(packet);
  }
  for (int i = 0; i < 2; ++i) {
    if (!contexts[i]) continue;
    avcodec_send_packet(contexts[i], nullptr);
    drain(i);
    avcodec_free_context(&contexts[i]);
  }
  av_frame_free(&frame);
  av_packet_free(&packet);
  avformat_close_input(&format);
  return indices[0] >= 0 ? frames : -1;
}

void BM_PlainDecode(benchmark::State& state, std::size_t clip) {
  const std::string movie = ClipPath(clip);
  if (movie.empty()) return state.SkipWithError("no movie");
  int frames = 0;
  const double cpuStart = ProcessCpuMs();
  const double faultsStart = PageFaults();
  for (auto _ : state) {
    frames = PlainDecodeFrames(movie);
    if (frames < 0) return state.SkipWithError("no movie");
  }
  state.counters["process_cpu_ms"] = (ProcessCpuMs() - cpuStart) / static_cast<double>(state.iterations());
  state.counters["page_faults"] = (PageFaults() - faultsStart) / static_cast<double>(state.iterations());
  state.counters["frames"] = frames;
}

void BM_StandInGraph(benchmark::State& state, std::size_t clip) {
  const std::string movie = ClipPath(clip);
  if (movie.empty()) return state.SkipWithError("no movie");
  MovieScene scene;
  if (scene.device == nullptr) return state.SkipWithError("no device");
  const std::string path = platform::FromNativePath(movie);
  std::vector<WCHAR> wide(path.size() + 1);
  MultiByteToWideChar(CP_ACP, 0, path.c_str(), -1, wide.data(), static_cast<int>(wide.size()));
  CoInitialize(nullptr);
  // Every frame is due as soon as the one before it was shown, and none is late (a late frame would be dropped,
  // not converted). Without sound the graph's clock is the platform clock, which stands at 0 when the graph
  // starts running and half a frame past the next frame's time, taken from the time stamp of the frame shown
  // last (a picture need not start at 0: the sample movie's first frame lies 46 ms into the file). With sound
  // the graph's clock follows the sound played, which this thread mixes at each of its ticks up to a quarter frame
  // past the time of the frame after next: two frames come due at a step of the mixer, and none is late, as a
  // frame is dropped only when it is more than a frame behind the clock (the clock may lead the frame shown last
  // by three frames; the quarter leaves three quarters of a frame for uneven time stamps). After the last frame
  // the platform clock runs a second a reading to the end of the movie.
  const double frameMs = FrameMilliseconds(movie);
  const int total = PlainDecodeFrames(movie);
  std::atomic<CountingRenderer*> shown{nullptr};
  std::atomic<std::uint32_t> pastEnd{0};
  std::atomic<bool> withSound{false};
  // With sound: the time stamp of the frame shown last when the sound stopped moving the clock (negative: it
  // still does). A movie whose sound ends before its picture, or whose frames came late and were dropped, waits
  // for a clock the sound no longer moves; after a fifth of a second without a frame or sound to mix the
  // platform clock moves on from there as without sound.
  std::atomic<double> freedAt{-1.0};
  platform::testing::SetClock([&] {
    CountingRenderer* r = shown.load();
    const int n = r ? r->frames.load() : 0;
    if (n == 0) return 0u;
    if (n >= total) return 0x40000000u + 1000u * pastEnd++;
    // With sound the platform clock stands still until the end, so that the audio clock, which follows the
    // platform clock between two steps of the mixer, moves only with the sound mixed.
    if (withSound && freedAt < 0) return 1u;
    const double base = withSound ? freedAt.load() - 1.0 : 0.0;
    return static_cast<std::uint32_t>(std::lround(r->lastMs.load() - base + 1.5 * frameMs));
  });
  // The clock and COM are given back however the benchmark leaves.
  struct Restore {
    ~Restore() {
      platform::testing::SetClock(nullptr);
      CoUninitialize();
    }
  } restore;
  double mixerMs = 0.0;
  double loopMs = 0.0;  // this thread's ticks from Run to the end event, its mixing left out
  ThreadUse others;  // the graph's threads (and any other), and every thread's context switches
  // One movie played from the start to its end event; false when it cannot be.
  const auto play = [&](int* frames) {
    IGraphBuilder* graph = nullptr;
    CoCreateInstance(CLSID_FilterGraph, nullptr, CLSCTX_INPROC_SERVER, IID_IGraphBuilder,
                     reinterpret_cast<void**>(&graph));
    HRESULT made = E_FAIL;
    auto* renderer = new CountingRenderer(&made);
    pastEnd = 0;
    freedAt = -1.0;
    shown = renderer;
    graph->AddFilter(renderer, u"TEXTURERENDERER");
    IBaseFilter* sound = nullptr;
    if (kWithSound) {
      CoCreateInstance(CLSID_DSoundRender, nullptr, CLSCTX_INPROC_SERVER, IID_IBaseFilter,
                       reinterpret_cast<void**>(&sound));
      graph->AddFilter(sound, u"SOUND");
    }
    IBaseFilter* source = nullptr;
    if (FAILED(graph->AddSourceFilter(wide.data(), u"SOURCE", &source))) {
      shown = nullptr;
      if (sound) sound->Release();
      renderer->Release();
      graph->Release();
      return false;
    }
    IPin* video = nullptr;
    IPin* in = nullptr;
    source->FindPin(u"Video", &video);
    renderer->FindPin(u"In", &in);
    graph->Connect(video, in);
    IPin* audio = nullptr;
    if (sound && SUCCEEDED(source->FindPin(u"Audio", &audio))) graph->Render(audio);
    withSound = audio != nullptr;
    IMediaControl* control = nullptr;
    IMediaEvent* events = nullptr;
    IMediaPosition* position = nullptr;
    graph->QueryInterface(IID_IMediaControl, reinterpret_cast<void**>(&control));
    graph->QueryInterface(IID_IMediaEvent, reinterpret_cast<void**>(&events));
    graph->QueryInterface(IID_IMediaPosition, reinterpret_cast<void**>(&position));
    const auto usesBefore = ThreadUses();
    const double loopStart = ThreadCpuMs();
    const double mixedBefore = mixerMs;
    control->Run();
    long code = 0, p1 = 0, p2 = 0;
    const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    bool ended = false;
    auto lastMove = std::chrono::steady_clock::now();
    int lastFrames = 0;
    // This thread runs as the game's frame loop does: it sleeps a tick, then looks for the end event and mixes
    // the sound that is due, and never waits on the graph (nor the graph on it). Without sound the graph runs on
    // by itself (each frame is due once the one before it was shown) and the tick only sets how soon the end is
    // seen: a 60 Hz frame loop's. With sound the graph waits for the sound up to its next frames, two frames a
    // tick. The tick then follows the graph's pace: it halves (down to a millisecond, longer than the graph takes
    // to show and decode two frames of the quicker clips) when the graph has shown frames since the last one, and
    // doubles (up to the frame loop's) when it has not (a frame of a textured 720p clip takes it milliseconds), so
    // that a tick mostly finds frames shown and a minute of a quick clip plays in a second or so.
    constexpr auto kShortestTick = std::chrono::microseconds(1000);
    constexpr auto kFrameLoopTick = std::chrono::microseconds(16000);
    auto tick = audio ? kShortestTick : kFrameLoopTick;
    for (;;) {
      if ((ended = SUCCEEDED(events->GetEvent(&code, &p1, &p2, 0)))) break;
      const auto woke = std::chrono::steady_clock::now();
      if (woke >= giveUp) break;
      const int n = renderer->frames;
      if (n != lastFrames) {
        lastFrames = n;
        lastMove = woke;
        if (audio) tick = std::max(kShortestTick, tick / 2);
      } else if (audio) {
        tick = std::min(kFrameLoopTick, tick * 2);
        if (freedAt < 0 && woke - lastMove > std::chrono::milliseconds(200)) freedAt = renderer->lastMs.load();
      }
      if (audio) {
        // The sound plays on up to a quarter frame past the frame after next, and freely after the last.
        REFTIME now = 0;
        position->get_CurrentPosition(&now);
        const std::uint32_t queued = platform::testing::MovieSoundQueuedBytes();
        const double aheadMs = n >= total ? 100.0 : n > 0 ? renderer->lastMs + 2.25 * frameMs - now * 1e3 : 0.0;
        const auto mix = std::min<std::uint32_t>(queued / 4, static_cast<std::uint32_t>(std::max(0.0, aheadMs) * 44.1));
        if (mix > 0) {
          const double mixStart = ThreadCpuMs();
          platform::testing::AdvanceAudio(mix);
          // The test output keeps what it mixed; given back at once, so that a long movie's sound does not
          // grow one buffer of it (a minute is 10 MB moved and faulted in again at every doubling).
          platform::testing::TakeAudioOutput();
          mixerMs += ThreadCpuMs() - mixStart;
          lastMove = woke;
        }
      }
      std::this_thread::sleep_for(tick);
    }
    loopMs += ThreadCpuMs() - loopStart - (mixerMs - mixedBefore);
    if (!ended) {
      REFTIME now = 0;
      position->get_CurrentPosition(&now);
      std::fprintf(stderr, "bench_movie_decode: no end: %d of %d frames shown, sound queued %u, position %.3f\n",
                   renderer->frames.load(), total, platform::testing::MovieSoundQueuedBytes(), now);
    }
    platform::testing::TakeAudioOutput();
    // Read before the graph's last reference goes, which ends its thread.
    const ThreadUse used = OtherThreadsSince(usesBefore, ThreadUses());
    others.cpuMs += used.cpuMs;
    others.waits += used.waits;
    others.preempted += used.preempted;
    *frames = renderer->frames;
    shown = nullptr;
    if (audio) audio->Release();
    in->Release();
    video->Release();
    source->Release();
    position->Release();
    events->Release();
    control->Release();
    if (sound) sound->Release();
    renderer->Release();
    graph->Release();
    return ended;
  };
  // The window's first movie of a picture size makes the renderer's two textures (the device clears their whole
  // storage); every later one on the window takes them over. The first is measured apart (first_movie_cpu_ms),
  // the loop measures the movies after it.
  int frames = 0;
  const double firstStart = ProcessCpuMs();
  if (!play(&frames)) return state.SkipWithError("no movie");
  state.counters["first_movie_cpu_ms"] = ProcessCpuMs() - firstStart;
  mixerMs = 0.0;
  loopMs = 0.0;
  others = ThreadUse{};
  const double cpuStart = ProcessCpuMs();
  const double driverStart = ThreadCpuMs();
  const double faultsStart = PageFaults();
  for (auto _ : state)
    if (!play(&frames)) return state.SkipWithError("the movie did not end");
  state.counters["page_faults"] = (PageFaults() - faultsStart) / static_cast<double>(state.iterations());
  const double processMs = ProcessCpuMs() - cpuStart;
  state.counters["process_cpu_ms"] = processMs / static_cast<double>(state.iterations());
  state.counters["driver_cpu_ms"] = (ThreadCpuMs() - driverStart) / static_cast<double>(state.iterations());
  state.counters["mixer_cpu_ms"] = mixerMs / static_cast<double>(state.iterations());
  state.counters["loop_cpu_ms"] = loopMs / static_cast<double>(state.iterations());
  state.counters["movie_cpu_ms"] = (processMs - loopMs) / static_cast<double>(state.iterations());
  state.counters["frames"] = frames;
  // From Run to the end event: the processor time of the threads other than this one (the graph's), and the
  // context switches of all, a frame.
  const double runs = static_cast<double>(state.iterations());
  state.counters["graph_threads_cpu_ms"] = others.cpuMs / runs;
  state.counters["waits_per_frame"] = frames > 0 ? others.waits / runs / frames : 0.0;
  state.counters["preempted_per_frame"] = frames > 0 ? others.preempted / runs / frames : 0.0;
}

// Each clip's plain decode, then its graph, side by side.
[[maybe_unused]] const bool gRegistered = [] {
  const char* repetitions = std::getenv("ORVANE_BENCH_REPETITIONS");
  const int times = std::max(1, repetitions ? std::atoi(repetitions) : 5);
  for (std::size_t i = 0; i < Clips().size(); ++i) {
    const std::string name = Clips()[i].name;
    benchmark::RegisterBenchmark(("BM_PlainDecode/" + name).c_str(), BM_PlainDecode, i)
        ->Unit(benchmark::kMillisecond)
        ->UseRealTime()
        ->Repetitions(times)
        ->DisplayAggregatesOnly(times > 1);
    benchmark::RegisterBenchmark(("BM_StandInGraph/" + name).c_str(), BM_StandInGraph, i)
        ->Unit(benchmark::kMillisecond)
        ->UseRealTime()
        ->Repetitions(times)
        ->DisplayAggregatesOnly(times > 1);
  }
  return true;
}();

}  // namespace

BENCHMARK_MAIN();
