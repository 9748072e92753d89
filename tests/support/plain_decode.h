// libavcodec's plain decode loop over a movie file's picture, for tests that compare against it: every packet
// of the picture's stream sent, the frames it gives taken, then the end sent and the last frames taken.
#pragma once

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
}

#include <functional>
#include <string>

namespace orvane_test {

// Calls each with every decoded frame of the file's picture; prepare (when given) sees the decoder before it
// opens. Returns the frames, or -1 when the file cannot be decoded.
inline int DecodePicture(const std::string& path, const std::function<void(const AVFrame*)>& each,
                         const std::function<void(AVCodecContext*)>& prepare = nullptr) {
  AVFormatContext* format = nullptr;
  if (avformat_open_input(&format, path.c_str(), nullptr, nullptr) < 0) return -1;
  avformat_find_stream_info(format, nullptr);
  const int index = av_find_best_stream(format, AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
  const AVCodec* codec = index >= 0 ? avcodec_find_decoder(format->streams[index]->codecpar->codec_id) : nullptr;
  AVCodecContext* context = codec ? avcodec_alloc_context3(codec) : nullptr;
  int frames = -1;
  if (context && avcodec_parameters_to_context(context, format->streams[index]->codecpar) >= 0) {
    if (prepare) prepare(context);
    if (avcodec_open2(context, codec, nullptr) >= 0) {
      frames = 0;
      AVPacket* packet = av_packet_alloc();
      AVFrame* frame = av_frame_alloc();
      const auto take = [&] {
        while (avcodec_receive_frame(context, frame) >= 0) {
          ++frames;
          if (each) each(frame);
          av_frame_unref(frame);
        }
      };
      while (av_read_frame(format, packet) >= 0) {
        if (packet->stream_index == index && avcodec_send_packet(context, packet) >= 0) take();
        av_packet_unref(packet);
      }
      avcodec_send_packet(context, nullptr);
      take();
      av_frame_free(&frame);
      av_packet_free(&packet);
    }
  }
  avcodec_free_context(&context);
  avformat_close_input(&format);
  return frames;
}

}  // namespace orvane_test
