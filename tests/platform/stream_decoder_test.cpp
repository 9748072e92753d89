// A movie stream's decoder gives every frame of the stream, however many packets wait in its queue when the
// file ends: decoders that take two packets before giving a frame (WMV2) and decoders that hold frames back
// (H.264 with B-frames) alike.
#include "platform/dshow/stream_decoder.h"
#include "support/plain_decode.h"
#include "support/temp_folder.h"
#include "tools/moviegen/movie_gen.h"

#include <gtest/gtest.h>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
}

#include <string>

namespace {

using VaduZiriZOV4er::Tools::MakeMovie;
using VaduZiriZOV4er::Tools::MovieSpec;
using VaduZiriZOV4er::Tools::ParseMovieDescription;

// Takes frames as the graph does: each round feeds the decoder, then takes one frame; when it gives nothing and
// wants more, the next packet is read, until `early` packets are read: then the reader runs ahead to the end
// of the file (as it does for the other stream) and every packet left waits in the queue at once. Returns the
// frames, or -1 when the file cannot be decoded.
int FramesWithReadAhead(const std::string& path, int early) {
  AVFormatContext* format = nullptr;
  if (avformat_open_input(&format, path.c_str(), nullptr, nullptr) < 0) return -1;
  avformat_find_stream_info(format, nullptr);
  const int index = av_find_best_stream(format, AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
  int frames = -1;
  {
    platform::dshow::StreamDecoder decoder;
    AVPacket* packet = av_packet_alloc();
    AVFrame* frame = av_frame_alloc();
    // The next packet of the picture into the decoder's queue; false at the end of the file.
    const auto readOne = [&] {
      while (av_read_frame(format, packet) >= 0) {
        const bool ours = packet->stream_index == index;
        if (ours) decoder.Queue(packet);
        av_packet_unref(packet);
        if (ours) return true;
      }
      return false;
    };
    if (index >= 0 && decoder.Open(format->streams[index])) {
      frames = 0;
      bool ended = false;
      for (int round = 0, read = 0; round < 1000 && !decoder.done; ++round) {
        const bool fed = decoder.Feed(ended);
        const int got = decoder.Receive(frame);
        av_frame_unref(frame);
        frames += got > 0;
        if (fed || got != 0) continue;
        if (ended && decoder.flushed) break;  // nothing more will come
        if (!ended && read++ < early)
          ended = !readOne();
        else
          while (!ended) ended = !readOne();
      }
    }
    av_frame_free(&frame);
    av_packet_free(&packet);
  }
  avformat_close_input(&format);
  return frames;
}

TEST(StreamDecoder, GivesEveryFrameWhenTheFileEndsWithPacketsQueued) {
  orvane_test::TempFolder folder;
  struct Case {
    const char* name;
    const char* description;
  };
  for (const Case& c : {Case{"clip.wmv", "size=64x48 seconds=0.7 fps=10 tone=0"},
                        Case{"clip.mp4", "size=64x48 seconds=0.7 fps=10 tone=0 container=mp4 video=libx264 "
                                         "content=textured"}}) {
    MovieSpec spec;
    ASSERT_EQ(ParseMovieDescription(c.description, &spec), "") << c.name;
    ASSERT_EQ(MakeMovie(folder.Native(c.name), spec), "") << c.name;
    const int plain = orvane_test::DecodePicture(folder.Native(c.name), nullptr);
    EXPECT_GE(plain, 6) << c.name;  // (an MP4's edit list may leave out the first of x264's pictures)
    for (int early = 0; early <= 7; ++early)
      EXPECT_EQ(FramesWithReadAhead(folder.Native(c.name), early), plain) << c.name << ", " << early << " read early";
  }
}

}  // namespace
