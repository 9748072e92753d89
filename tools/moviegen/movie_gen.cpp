/*
 * Renders small movies through FFmpeg from a MovieSpec, which a text description can fill.
 * MakeMovie checks the spec, sets up container, encoders and streams in the order FFmpeg needs,
 * then draws pictures and tone samples and passes them to Encode, which hands the finished packets
 * to the muxer. FillColour and FillTextured both take their sample values from MovieYuv, so a
 * caller can compute what a plain frame was drawn with. The pictures depend on the spec and the
 * frame number alone, which makes them repeatable. Errors travel back as text, and an empty string
 * means success.
 */
#include "tools/moviegen/movie_gen.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libavutil/imgutils.h>
#include <libavutil/opt.h>
#include <libavutil/pixdesc.h>
}

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <sstream>
#include <memory>

namespace VaduZiriZOV4er::Tools {

namespace {

// FFmpeg's free functions take the address of a pointer and null it. Here that is the deleter's
// own copy, so the unique_ptr types below can own these objects and release them on every early
// return.
struct CodecContextFree {
  void operator()(AVCodecContext* c) const { avcodec_free_context(&c); }
};
struct FrameFree {
  void operator()(AVFrame* f) const { av_frame_free(&f); }
};
struct PacketFree {
  void operator()(AVPacket* p) const { av_packet_free(&p); }
};
using CodecPtr = std::unique_ptr<AVCodecContext, CodecContextFree>;
using FramePtr = std::unique_ptr<AVFrame, FrameFree>;
using PacketPtr = std::unique_ptr<AVPacket, PacketFree>;

// Owns the container context and, once opened is set, its file handle. The handle hangs off the
// context, so it has to be closed before the context is freed.
struct Output {
  AVFormatContext* context = nullptr;
  bool opened = false;
  ~Output() {
    if (context) {
      if (opened) avio_closep(&context->pb);
      avformat_free_context(context);
    }
  }
};

std::string ErrorText(const char* what, int code) {
  char text[AV_ERROR_MAX_STRING_SIZE] = {};
  av_strerror(code, text, sizeof text);
  return std::string(what) + ": " + text;
}

// Sends one frame (or the end, with null) and writes every packet the encoder gives back.
int Encode(AVFormatContext* out, AVCodecContext* codec, AVStream* stream, AVFrame* frame, AVPacket* packet) {
  // The encoder may keep a reference to the frame after this call, which is why MakeMovie makes
  // its frames writable again before drawing into them.
  int result = avcodec_send_frame(codec, frame);
  if (result < 0) return result;
  for (;;) {
    result = avcodec_receive_packet(codec, packet);
    // EAGAIN means the encoder wants another frame first, and EOF that it is drained after a null
    // frame. Both are the normal way out, since one frame may yield no packet or several.
    if (result == AVERROR(EAGAIN) || result == AVERROR_EOF) return 0;
    if (result < 0) return result;
    // Encoder time stamps count frames or samples, while the muxer may have chosen another unit
    // when the header was written. With 10 frames per second and a stream unit of 1/1000 s, time
    // stamp 3 becomes 300.
    av_packet_rescale_ts(packet, codec->time_base, stream->time_base);
    packet->stream_index = stream->index;
    // The muxer takes over the packet's data and leaves the packet blank, so the same packet
    // object serves the next round.
    result = av_interleaved_write_frame(out, packet);
    if (result < 0) return result;
  }
}

}  // namespace

// Goes through luma and the two colour differences as fractions, then scales them to the range. In
// limited BT.601, 0xFF0000 has luma 0.299, so Y = 16 + 219 * 0.299 = 81, Cb = 90 and Cr = 240.
void MovieYuv(const MovieSpec& spec, std::uint32_t rgb, int* y, int* u, int* v) {
  const double r = (rgb >> 16) & 0xFF, g = (rgb >> 8) & 0xFF, b = rgb & 0xFF;
  // An undeclared matrix is chosen by width, and MakeMovie then leaves the stream's colour tags
  // unset to match.
  const bool bt709 = spec.matrix == "bt709" || (spec.matrix == "unset" && spec.width >= 1280);
  const double kr = bt709 ? 0.2126 : 0.299, kb = bt709 ? 0.0722 : 0.114, kg = 1 - kr - kb;
  const double luma = (kr * r + kg * g + kb * b) / 255.0;
  const double cb = (b / 255.0 - luma) / (2 * (1 - kb)), cr = (r / 255.0 - luma) / (2 * (1 - kr));
  // Luma spans 219 steps from 16 and chroma 224 steps around 128 in limited range. In full range a
  // chroma of 0.5 gives 128 + 127.5, which rounds to 256, so the clamp below is needed before the
  // value goes into a byte.
  const double ys = spec.fullRange ? 255 : 219, yo = spec.fullRange ? 0 : 16, cs = spec.fullRange ? 255 : 224;
  *y = static_cast<int>(std::lround(yo + ys * luma));
  *u = std::clamp(static_cast<int>(std::lround(128 + cs * cb)), 0, 255);
  *v = std::clamp(static_cast<int>(std::lround(128 + cs * cr)), 0, 255);
}

namespace {

void FillColour(const MovieSpec& spec, AVFrame* frame, std::uint32_t rgb) {
  int y, u, v, by, bu, bv;
  MovieYuv(spec, rgb, &y, &u, &v);
  // Black is converted as well, because its Y is 16 in limited range and 0 in full range.
  MovieYuv(spec, 0, &by, &bu, &bv);
  const AVPixFmtDescriptor* d = av_pix_fmt_desc_get(static_cast<AVPixelFormat>(frame->format));
  const int black = spec.blackTopRows;
  for (int row = 0; row < frame->height; ++row)
    std::fill_n(frame->data[0] + row * frame->linesize[0], frame->width,
                static_cast<std::uint8_t>(row < black ? by : y));
  // Chroma sizes round up, as FFmpeg's plane sizes do, so the last column and row are filled for
  // odd sizes too.
  const int cw = AV_CEIL_RSHIFT(frame->width, d->log2_chroma_w), ch = AV_CEIL_RSHIFT(frame->height, d->log2_chroma_h);
  for (int row = 0; row < ch; ++row) {
    // A chroma row is black when the first picture row it covers is. With 3 black rows in 4:2:0,
    // chroma rows 0 and 1 are black, so picture row 3 keeps its luma but loses its colour.
    const bool top = (row << d->log2_chroma_h) < black;
    std::fill_n(frame->data[1] + row * frame->linesize[1], cw, static_cast<std::uint8_t>(top ? bu : u));
    std::fill_n(frame->data[2] + row * frame->linesize[2], cw, static_cast<std::uint8_t>(top ? bv : v));
  }
}

// A textured scene (MovieSpec::textured): the part's colour as the mean, under two moving sine gradients (one
// broad, one fine), grain that changes every frame, and six objects (discs and checkered squares) moving along
// their own paths. Every plane is drawn at its own resolution from picture coordinates, so the layouts agree.
void FillTextured(const MovieSpec& spec, AVFrame* frame, std::int64_t index) {
  // One sine period in 256 integer steps from -127 to 127, built on first use. An index masked
  // with 255 wraps around it without a seam.
  static const auto sine = [] {
    std::array<int, 256> table{};
    for (int i = 0; i < 256; ++i) table[i] = static_cast<int>(std::lround(127 * std::sin(2 * M_PI * i / 256)));
    return table;
  }();
  // The middle of the frame decides its scene, as MakeMovie does for plain colours, so rounding at
  // a frame's edge cannot move a cut. The last scene also takes whatever falls past the end.
  const double seconds = (index + 0.5) / spec.framesPerSecond;
  const double part = spec.seconds / static_cast<double>(spec.colours.size());
  const int scene = std::min(static_cast<int>(seconds / part), static_cast<int>(spec.colours.size()) - 1);
  int mean[3];
  MovieYuv(spec, spec.colours[scene], &mean[0], &mean[1], &mean[2]);
  const int n = static_cast<int>(index);
  // Each scene moves its gradients in its own directions.
  const int a = 1 + scene % 3, b = 2 + (scene * 5) % 4, c = 3 - scene % 2;
  struct Object {
    int x, y, radius, value[3];
    bool disc;
  };
  // Positions come from the frame number, not from stored state, so a frame can be drawn without
  // the ones before it. Centres stay between 0.1 and 0.9 of the width and 0.15 and 0.85 of the
  // height. At a height of 48 the radii run from 2 to 10.
  std::array<Object, 6> objects{};
  for (int k = 0; k < 6; ++k) {
    Object& o = objects[k];
    o.x = static_cast<int>(spec.width * (0.5 + 0.4 * std::sin(n * (k + 1) * 0.013 + k * 1.1 + scene)));
    o.y = static_cast<int>(spec.height * (0.5 + 0.35 * std::cos(n * (k + 2) * 0.011 + k * 0.7 + scene)));
    o.radius = std::max(2, static_cast<int>(spec.height * (0.06 + 0.03 * k)));
    // The product is taken before the exclusive or, which gives each object a fixed colour of its
    // own: for k = 0 it is 0x204060 ^ 0x80C0F0 = 0xA08090.
    MovieYuv(spec, 0x204060u * (k + 1) ^ 0x80C0F0u, &o.value[0], &o.value[1], &o.value[2]);
    o.disc = k % 2 == 0;
  }
  const AVPixFmtDescriptor* d = av_pix_fmt_desc_get(static_cast<AVPixelFormat>(frame->format));
  for (int plane = 0; plane < 3; ++plane) {
    const int sx = plane ? d->log2_chroma_w : 0, sy = plane ? d->log2_chroma_h : 0;
    const int width = AV_CEIL_RSHIFT(frame->width, sx), height = AV_CEIL_RSHIFT(frame->height, sy);
    const int low = spec.fullRange ? 0 : 16, high = spec.fullRange ? 255 : plane ? 240 : 235;
    // Amplitudes of the three layers. Chroma gets weaker ones and no fine gradient, so the detail
    // sits mainly in luma.
    const int broad = plane ? 18 : 40, fine = plane ? 0 : 14, grain = plane ? 2 : 6;
    for (int y = 0; y < height; ++y) {
      std::uint8_t* row = frame->data[plane] + static_cast<std::ptrdiff_t>(y) * frame->linesize[plane];
      const int py = y << sy;
      for (int x = 0; x < width; ++x) {
        const int px = x << sx;
        // The grain is a hash of position, frame and plane instead of a random generator, so it
        // changes with every frame and still comes out the same on each run. The unsigned
        // arithmetic wraps on purpose.
        std::uint32_t h = static_cast<std::uint32_t>(px) * 0x9E3779B1u ^ static_cast<std::uint32_t>(py) * 0x85EBCA77u ^
                          static_cast<std::uint32_t>(n * 3 + plane) * 0xC2B2AE3Du;
        h ^= h >> 15;
        h *= 0x2C1B3C6Du;
        h ^= h >> 12;
        // The broad wave moves one table step per 8 units, so with a = 1 its period is 2048 pixels
        // across. The fine one moves 15 or 10 steps per pixel, a period of about 17 or 26 pixels.
        // Masking with 255 also brings negative sums into the table. Luma grain is h % 13 - 6,
        // from -6 to 6.
        int v = mean[plane] + broad * sine[((px * a + py * b + n * 6) >> 3) & 255] / 128 +
                fine * sine[(px * c * 5 - py * 3 + n * 4) & 255] / 128 +
                static_cast<int>(h % (2 * grain + 1)) - grain;
        row[x] = static_cast<std::uint8_t>(std::clamp(v, low, high));
      }
    }
    // Later objects cover earlier ones. The box around each is clipped to the plane, because an
    // object near the border can reach outside the picture.
    for (const Object& o : objects) {
      const int y0 = std::max(0, (o.y - o.radius) >> sy), y1 = std::min(height - 1, (o.y + o.radius) >> sy);
      const int x0 = std::max(0, (o.x - o.radius) >> sx), x1 = std::min(width - 1, (o.x + o.radius) >> sx);
      for (int y = y0; y <= y1; ++y) {
        std::uint8_t* row = frame->data[plane] + static_cast<std::ptrdiff_t>(y) * frame->linesize[plane];
        for (int x = x0; x <= x1; ++x) {
          // Distances are measured in picture pixels on every plane, so an object's chroma lies
          // under its luma whatever the subsampling.
          const int dx = (x << sx) - o.x, dy = (y << sy) - o.y;
          if (o.disc && dx * dx + dy * dy > o.radius * o.radius) continue;
          // Squares are checkered in 8-pixel fields: the light fields carry the object's colour.
          const bool dark = !o.disc && (((dx + 64) >> 3) + ((dy + 64) >> 3)) % 2 != 0;
          // Dark fields lower luma alone to a third, but not below the range's floor: 150 becomes
          // 50, while 30 becomes 16 in limited range. Chroma keeps the object's colour.
          row[x] = static_cast<std::uint8_t>(plane || !dark ? o.value[plane] : std::max(low, o.value[0] / 3));
        }
      }
    }
  }
}

}  // namespace

std::string ParseMovieDescription(const std::string& text, MovieSpec* spec) {
  // Works on a copy that is stored at the very end, so a description with an error leaves the
  // caller's spec untouched. A key given twice takes its last value.
  MovieSpec out = *spec;
  std::istringstream lines(text);
  std::string line;
  while (std::getline(lines, line)) {
    // Without a "#", find gives npos and substr keeps the whole line.
    line = line.substr(0, line.find('#'));
    std::istringstream words(line);
    std::string word;
    while (words >> word) {
      const std::size_t equals = word.find('=');
      if (equals == std::string::npos || equals + 1 >= word.size()) return "not key=value: " + word;
      const std::string key = word.substr(0, equals);
      const std::string value = word.substr(equals + 1);
      char* end = nullptr;
      if (key == "size") {
        const long w = std::strtol(value.c_str(), &end, 10);
        if (*end != 'x') return "bad size: " + value;
        // The second number starts behind the "x" and must end the word. Odd sizes pass here and
        // are refused by MakeMovie.
        const long h = std::strtol(end + 1, &end, 10);
        if (*end != '\0' || w <= 0 || h <= 0 || w > 4096 || h > 4096) return "bad size: " + value;
        out.width = static_cast<int>(w);
        out.height = static_cast<int>(h);
      } else if (key == "seconds" || key == "tone" || key == "start") {
        const double v = std::strtod(value.c_str(), &end);
        // The negated comparison also refuses NaN, which a plain v < 0 would let through.
        if (*end != '\0' || !(v >= 0) || v > 3600) return "bad " + key + ": " + value;
        (key == "seconds" ? out.seconds : key == "tone" ? out.toneHz : out.startSeconds) = v;
      } else if (key == "pixels") {
        const AVPixFmtDescriptor* d = av_pix_fmt_desc_get(av_get_pix_fmt(value.c_str()));
        // The fill functions write one byte per sample and treat the planes as Y, Cb and Cr, so
        // deeper, packed and RGB formats are refused. An unknown name has no descriptor and fails
        // too.
        if (!d || d->nb_components != 3 || !(d->flags & AV_PIX_FMT_FLAG_PLANAR) || (d->flags & AV_PIX_FMT_FLAG_RGB) ||
            d->comp[0].depth != 8)
          return "bad pixels: " + value;
        out.pixels = value;
      } else if (key == "matrix") {
        if (value != "bt601" && value != "bt709" && value != "unset") return "bad matrix: " + value;
        out.matrix = value;
      } else if (key == "range") {
        if (value != "limited" && value != "full") return "bad range: " + value;
        out.fullRange = value == "full";
      } else if (key == "content") {
        if (value != "solid" && value != "textured") return "bad content: " + value;
        out.textured = value == "textured";
      } else if (key == "bitrate") {
        const long v = std::strtol(value.c_str(), &end, 10);
        if (*end != '\0' || v <= 0 || v > 100000) return "bad bitrate: " + value;
        out.kilobitsPerSecond = static_cast<int>(v);
      } else if (key == "container" || key == "video" || key == "audio") {
        (key == "container" ? out.format : key == "video" ? out.videoCodec : out.audioCodec) = value;
      } else if (key == "fps" || key == "rate" || key == "black-top") {
        const long v = std::strtol(value.c_str(), &end, 10);
        // Zero has to pass because it is valid for black-top; fps=0 is caught later by MakeMovie.
        if (*end != '\0' || v < 0 || v > 192000) return "bad " + key + ": " + value;
        (key == "fps" ? out.framesPerSecond : key == "rate" ? out.sampleRate : out.blackTopRows) = static_cast<int>(v);
      } else if (key == "colours") {
        // The list replaces the default colours instead of adding to them. An empty item, as in
        // "FF0000,,00FF00", fails the length test below.
        out.colours.clear();
        std::istringstream list(value);
        std::string colour;
        while (std::getline(list, colour, ',')) {
          const unsigned long rgb = std::strtoul(colour.c_str(), &end, 16);
          if (colour.size() != 6 || *end != '\0') return "bad colour: " + colour;
          out.colours.push_back(static_cast<std::uint32_t>(rgb));
        }
        if (out.colours.empty()) return "no colours";
      } else {
        return "unknown key: " + key;
      }
    }
  }
  *spec = out;
  return {};
}

// With the default 2 seconds and four colours each part lasts 0.5 s, so 0.75 s gives index 1,
// green. Times before the start give the first colour, times at or past the end the last, and an
// empty list gives black.
std::uint32_t MovieColourAt(const MovieSpec& spec, double seconds) {
  if (spec.colours.empty()) return 0;
  const double part = spec.seconds / static_cast<double>(spec.colours.size());
  auto index = static_cast<std::size_t>(seconds < 0 ? 0 : seconds / part);
  if (index >= spec.colours.size()) index = spec.colours.size() - 1;
  return spec.colours[index];
}

std::string MakeMovie(const std::string& path, const MovieSpec& spec) {
  // Even sizes let subsampled chroma cover whole pixel pairs. The negated test on seconds refuses
  // NaN as well as zero and negative lengths.
  if (spec.width <= 0 || spec.height <= 0 || spec.width % 2 || spec.height % 2 || spec.framesPerSecond <= 0 ||
      !(spec.seconds > 0))
    return "bad movie size, rate or length";
  // FillTextured divides by the number of colours and indexes the list, while plain frames fall
  // back to black through MovieColourAt.
  if (spec.textured && spec.colours.empty()) return "a textured movie needs colours";
  Output out;
  int result = avformat_alloc_output_context2(&out.context, nullptr, spec.format.c_str(), path.c_str());
  if (result < 0 || !out.context) return ErrorText("container", result);

  // The sound stream first, as the game's movies have it.
  CodecPtr audio;
  AVStream* audioStream = nullptr;
  if (spec.toneHz > 0) {
    const AVCodec* codec = avcodec_find_encoder_by_name(spec.audioCodec.c_str());
    if (!codec) return "no audio encoder " + spec.audioCodec;
    audio.reset(avcodec_alloc_context3(codec));
    audio->sample_rate = spec.sampleRate;
    // Takes the encoder's first supported format; the sample loop below can write planar float and
    // interleaved 16-bit.
    audio->sample_fmt = codec->sample_fmts ? codec->sample_fmts[0] : AV_SAMPLE_FMT_FLTP;
    av_channel_layout_default(&audio->ch_layout, 2);
    audio->bit_rate = 64000;
    audio->time_base = AVRational{1, spec.sampleRate};
    // Containers that keep codec headers in the file header need this flag set before the encoder
    // is opened, since opening it produces that data.
    if (out.context->oformat->flags & AVFMT_GLOBALHEADER) audio->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    if ((result = avcodec_open2(audio.get(), codec, nullptr)) < 0) return ErrorText("audio encoder", result);
    audioStream = avformat_new_stream(out.context, nullptr);
    audioStream->time_base = audio->time_base;
    // Copied after opening, when the encoder has filled in its final parameters and header data.
    // The video stream follows the same order.
    avcodec_parameters_from_context(audioStream->codecpar, audio.get());
  }

  const AVCodec* videoCodec = avcodec_find_encoder_by_name(spec.videoCodec.c_str());
  if (!videoCodec) return "no video encoder " + spec.videoCodec;
  CodecPtr video(avcodec_alloc_context3(videoCodec));
  video->width = spec.width;
  video->height = spec.height;
  video->pix_fmt = av_get_pix_fmt(spec.pixels.c_str());
  if (video->pix_fmt == AV_PIX_FMT_NONE) return "bad pixels " + spec.pixels;
  if (spec.matrix != "unset") {
    video->colorspace = spec.matrix == "bt709" ? AVCOL_SPC_BT709 : AVCOL_SPC_BT470BG;
    video->color_primaries = spec.matrix == "bt709" ? AVCOL_PRI_BT709 : AVCOL_PRI_BT470BG;
    video->color_trc = spec.matrix == "bt709" ? AVCOL_TRC_BT709 : AVCOL_TRC_GAMMA28;
  }
  video->color_range = spec.fullRange ? AVCOL_RANGE_JPEG : AVCOL_RANGE_MPEG;
  // One tick per frame, so a picture's time stamp is simply its frame number.
  video->time_base = AVRational{1, spec.framesPerSecond};
  video->framerate = AVRational{spec.framesPerSecond, 1};
  // Asks for a key frame about once a second, which keeps seeking cheap.
  video->gop_size = spec.framesPerSecond;
  video->bit_rate = static_cast<std::int64_t>(spec.kilobitsPerSecond) * 1000;
  // x264's fast settings (with its B-frames, CABAC and its own scene cuts) make clips in seconds that decode
  // as dear as common footage.
  if (std::string(videoCodec->name) == "libx264") av_opt_set(video->priv_data, "preset", "veryfast", 0);
  if (out.context->oformat->flags & AVFMT_GLOBALHEADER) video->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
  if ((result = avcodec_open2(video.get(), videoCodec, nullptr)) < 0) return ErrorText("video encoder", result);
  AVStream* videoStream = avformat_new_stream(out.context, nullptr);
  // This is a request; writing the header may change it, so Encode reads the stream's unit afresh
  // for each packet.
  videoStream->time_base = video->time_base;
  avcodec_parameters_from_context(videoStream->codecpar, video.get());

  // Some muxers do their own input and output and must not be given a file. The flag is set after
  // a successful open, so the destructor closes just what was opened here.
  if (!(out.context->oformat->flags & AVFMT_NOFILE)) {
    if ((result = avio_open(&out.context->pb, path.c_str(), AVIO_FLAG_WRITE)) < 0) return ErrorText("open", result);
    out.opened = true;
  }
  if ((result = avformat_write_header(out.context, nullptr)) < 0) return ErrorText("header", result);

  PacketPtr packet(av_packet_alloc());
  FramePtr picture(av_frame_alloc());
  picture->format = video->pix_fmt;
  picture->width = spec.width;
  picture->height = spec.height;
  if ((result = av_frame_get_buffer(picture.get(), 0)) < 0) return ErrorText("frame", result);

  const auto frameCount = static_cast<std::int64_t>(std::lround(spec.seconds * spec.framesPerSecond));
  const auto sampleCount = static_cast<std::int64_t>(std::lround(spec.seconds * spec.sampleRate));
  std::int64_t nextFrame = 0, nextSample = 0;
  // The start offset is counted in each stream's own unit: 1.5 s is 15 frames at 10 per second and
  // 33075 samples at 22050 Hz. It moves the time stamps, not the content.
  const auto videoStart = static_cast<std::int64_t>(std::lround(spec.startSeconds * spec.framesPerSecond));
  const auto soundStart = static_cast<std::int64_t>(std::lround(spec.startSeconds * spec.sampleRate));
  FramePtr sound;
  if (audio) {
    sound.reset(av_frame_alloc());
    sound->format = audio->sample_fmt;
    sound->sample_rate = audio->sample_rate;
    av_channel_layout_copy(&sound->ch_layout, &audio->ch_layout);
    // A frame size of 0 means the encoder takes blocks of any length.
    sound->nb_samples = audio->frame_size > 0 ? audio->frame_size : 1024;
    if ((result = av_frame_get_buffer(sound.get(), 0)) < 0) return ErrorText("sound frame", result);
  }
  // Interleave by time: whichever stream is behind goes next.
  while (nextFrame < frameCount || (audio && nextSample < sampleCount)) {
    // Compares nextFrame / fps with nextSample / rate by cross multiplication, which avoids
    // rounding. At 10 frames per second, 22050 Hz and 1024-sample blocks, frame 0 goes first, then
    // three blocks, as frame 1 waits for sample 2205. A tie goes to the picture.
    const bool videoNext = nextFrame < frameCount &&
                           (!audio || nextSample >= sampleCount ||
                            nextFrame * spec.sampleRate <= nextSample * spec.framesPerSecond);
    if (videoNext) {
      if ((result = av_frame_make_writable(picture.get())) < 0) return ErrorText("frame", result);
      if (spec.textured)
        FillTextured(spec, picture.get(), nextFrame);
      else
        FillColour(spec, picture.get(), MovieColourAt(spec, (nextFrame + 0.5) / spec.framesPerSecond));
      picture->pts = nextFrame++ + videoStart;
      if ((result = Encode(out.context, video.get(), videoStream, picture.get(), packet.get())) < 0)
        return ErrorText("video", result);
    } else {
      if ((result = av_frame_make_writable(sound.get())) < 0) return ErrorText("sound frame", result);
      const int n = sound->nb_samples;
      for (int i = 0; i < n; ++i) {
        const double t = static_cast<double>(nextSample + i) / spec.sampleRate;
        // The last block is sent whole and padded with silence: 44100 samples in blocks of 1024
        // take 44 blocks, with 956 silent samples at the end.
        const double s = nextSample + i < sampleCount ? 0.5 * std::sin(2 * M_PI * spec.toneHz * t) : 0.0;
        for (int c = 0; c < sound->ch_layout.nb_channels; ++c) {
          // Planar float has one buffer per channel, while 16-bit samples of all channels
          // alternate in the first buffer.
          if (sound->format == AV_SAMPLE_FMT_FLTP)
            reinterpret_cast<float*>(sound->data[c])[i] = static_cast<float>(s);
          else if (sound->format == AV_SAMPLE_FMT_S16)
            reinterpret_cast<std::int16_t*>(sound->data[0])[i * sound->ch_layout.nb_channels + c] =
                static_cast<std::int16_t>(s * 32767);
          else
            return "unsupported audio sample format";
        }
      }
      sound->pts = nextSample + soundStart;
      nextSample += n;
      if ((result = Encode(out.context, audio.get(), audioStream, sound.get(), packet.get())) < 0)
        return ErrorText("audio", result);
    }
  }
  // Encoders may hold frames back, so both are drained with a null frame before the trailer;
  // otherwise the movie's last packets would be missing.
  if ((result = Encode(out.context, video.get(), videoStream, nullptr, packet.get())) < 0)
    return ErrorText("video", result);
  if (audio && (result = Encode(out.context, audio.get(), audioStream, nullptr, packet.get())) < 0)
    return ErrorText("audio", result);
  if ((result = av_write_trailer(out.context)) < 0) return ErrorText("trailer", result);
  return {};
}

}  // namespace VaduZiriZOV4er::Tools
