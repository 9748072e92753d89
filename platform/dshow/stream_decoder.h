// One stream's decoder in the movie graph: the packets demultiplexed for it and not yet taken, handed to
// libavcodec as it takes them, and the end of the stream once the file has ended and it has taken every packet.
#pragma once

#include <deque>

struct AVCodecContext;
struct AVFrame;
struct AVPacket;
struct AVStream;

namespace platform::dshow {

struct StreamDecoder {
  AVCodecContext* codec = nullptr;
  std::deque<AVPacket*> packets;  // demultiplexed, not yet taken by the decoder
  bool flushed = false;           // the end was sent
  bool done = false;              // every frame was taken

  StreamDecoder() = default;
  StreamDecoder(const StreamDecoder&) = delete;
  StreamDecoder& operator=(const StreamDecoder&) = delete;
  ~StreamDecoder();
  // Opens the stream's decoder, its pictures' buffers from the pool; false when it cannot be.
  bool Open(AVStream* stream);
  void Clear();
  // After a seek.
  void Reset();
  // Queues a packet of this stream (taking its data). An empty one is left out: the decoder would take it for
  // the end of the stream.
  void Queue(AVPacket* packet);
  // Hands the decoder what it takes of the queue, and the end once the file has ended, the queue is empty and
  // the decoder has asked for more since it took the last packet (a decoder holding a packet it has not begun
  // may drop it when told the end). True when anything was handed over.
  bool Feed(bool fileEnded);
  // The next frame: 1 with one, 0 when the decoder needs more, -1 at its end (or on an error it cannot go on
  // from).
  int Receive(AVFrame* frame);

 private:
  bool holdsInput_ = false;  // a packet went in since the decoder last asked for more
};

}  // namespace platform::dshow
