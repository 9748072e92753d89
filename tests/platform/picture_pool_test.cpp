// The movie decoders' pooled picture buffers: pictures decode the same as into FFmpeg's own buffers, and a
// second movie of the same size takes the first one's buffers instead of making new ones.
#include "platform/dshow/picture_pool.h"
#include "support/plain_decode.h"
#include "support/temp_folder.h"
#include "tools/moviegen/movie_gen.h"

#include <gtest/gtest.h>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/pixdesc.h>
}

#include <cstdint>
#include <string>
#include <vector>

namespace {

using VaduZiriZOV4er::Tools::MakeMovie;
using VaduZiriZOV4er::Tools::MovieSpec;
using VaduZiriZOV4er::Tools::ParseMovieDescription;

// Every picture of the file's video stream, its visible samples plane by plane; empty when it cannot be read.
std::vector<std::uint8_t> DecodeAll(const std::string& path, bool pooled) {
  std::vector<std::uint8_t> samples;
  orvane_test::DecodePicture(
      path,
      [&](const AVFrame* frame) {
        const AVPixFmtDescriptor* desc = av_pix_fmt_desc_get(static_cast<AVPixelFormat>(frame->format));
        for (int plane = 0; plane < 3 && frame->data[plane]; ++plane) {
          const int shiftX = plane ? desc->log2_chroma_w : 0, shiftY = plane ? desc->log2_chroma_h : 0;
          const int w = -(-frame->width >> shiftX), h = -(-frame->height >> shiftY);
          for (int y = 0; y < h; ++y) {
            const std::uint8_t* row = frame->data[plane] + static_cast<std::ptrdiff_t>(y) * frame->linesize[plane];
            samples.insert(samples.end(), row, row + w);
          }
        }
      },
      [&](AVCodecContext* context) {
        if (pooled) platform::dshow::UsePooledPictures(context);
      });
  return samples;
}

TEST(PicturePoolTest, PicturesDecodeAsIntoFfmpegsBuffersAndTheNextMovieReusesThem) {
  orvane_test::TempFolder folder;
  const char* const cases[] = {
      "size=72x40 video=wmv2",
      "size=88x56 container=matroska video=ffv1 pixels=yuv444p",
      "size=104x24 container=mp4 video=libx264 pixels=yuv422p",
  };
  for (const char* description : cases) {
    SCOPED_TRACE(description);
    MovieSpec clip;
    ASSERT_EQ(ParseMovieDescription(std::string("seconds=1 fps=10 tone=0 colours=C82828,2040E0,30A050 ") + description,
                                    &clip),
              "");
    const std::string path = folder.Native("clip.mkv");
    ASSERT_EQ(MakeMovie(path, clip), "");
    const std::vector<std::uint8_t> own = DecodeAll(path, false);
    ASSERT_FALSE(own.empty());
    const std::size_t madeBefore = platform::dshow::PictureBuffersMade();
    EXPECT_EQ(DecodeAll(path, true), own);
    const std::size_t madeFirst = platform::dshow::PictureBuffersMade();
    EXPECT_GT(madeFirst, madeBefore);
    EXPECT_EQ(DecodeAll(path, true), own);
    EXPECT_EQ(platform::dshow::PictureBuffersMade(), madeFirst);
  }
}

}  // namespace
