/*
 * Moves one stream's packets through libavcodec: after Open, the caller queues packets, Feed sends
 * as many as the decoder accepts, and Receive takes the frames out. When Feed stops on a full
 * decoder, Receive has to take frames before more can go in. The two share holdsInput_: an
 * accepted packet sets it, Receive clears it when the decoder asks for more, and only then does
 * Feed send the end.
 */
#include "platform/dshow/stream_decoder.h"

#include "platform/dshow/picture_pool.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
}

namespace platform::dshow {

StreamDecoder::~StreamDecoder() {
  Clear();
  avcodec_free_context(&codec);
}

bool StreamDecoder::Open(AVStream* stream) {
  const AVCodec* found = avcodec_find_decoder(stream->codecpar->codec_id);
  codec = avcodec_alloc_context3(found);
  if (!codec || avcodec_parameters_to_context(codec, stream->codecpar) < 0) return false;
  codec->pkt_timebase = stream->time_base;
  // This has to precede avcodec_open2: the pool's callback is meant for a codec not yet opened.
  UsePooledPictures(codec);
  return avcodec_open2(codec, found, nullptr) >= 0;
}

void StreamDecoder::Clear() {
  for (AVPacket* p : packets) av_packet_free(&p);
  packets.clear();
}

void StreamDecoder::Reset() {
  Clear();
  if (codec) avcodec_flush_buffers(codec);
  // With flushed left set, Feed would never send the end again after a seek.
  flushed = done = holdsInput_ = false;
}

void StreamDecoder::Queue(AVPacket* packet) {
  if (packet->size <= 0) return;
  AVPacket* kept = av_packet_alloc();
  if (!kept) return;
  av_packet_move_ref(kept, packet);
  packets.push_back(kept);
}

bool StreamDecoder::Feed(bool fileEnded) {
  bool fed = false;
  while (!packets.empty()) {
    const int result = avcodec_send_packet(codec, packets.front());
    if (result == AVERROR(EAGAIN)) return fed;  // its frames are to be taken first
    // A packet the decoder refuses is dropped; the damage shows in the picture or the sound only.
    av_packet_free(&packets.front());
    packets.pop_front();
    holdsInput_ = holdsInput_ || result >= 0;
    fed = true;
  }
  // The null packet tells libavcodec that the stream is over.
  if (fileEnded && !flushed && !holdsInput_ && avcodec_send_packet(codec, nullptr) != AVERROR(EAGAIN)) {
    flushed = true;
    fed = true;
  }
  return fed;
}

int StreamDecoder::Receive(AVFrame* frame) {
  const int result = avcodec_receive_frame(codec, frame);
  if (result >= 0) return 1;
  if (result == AVERROR(EAGAIN)) {
    holdsInput_ = false;
    return 0;
  }
  done = true;
  return -1;
}

}  // namespace platform::dshow
