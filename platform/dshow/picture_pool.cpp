#include "platform/dshow/picture_pool.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/imgutils.h>
#include <libavutil/mem.h>
#include <libavutil/pixdesc.h>
}

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <deque>
#include <mutex>
#include <utility>
#include <vector>

namespace platform::dshow {
namespace {

// Idle buffers kept beyond this are freed, oldest first (two 720p decoders' worth of reference pictures).
constexpr std::size_t kIdleLimit = 48u << 20;

// The alignment of every plane's start and line: the widest vector loads FFmpeg's own code makes.
constexpr int kAlign = 64;

class Pool {
 public:
  AVBufferRef* Take(std::size_t size) {
    std::uint8_t* data = nullptr;
    {
      std::lock_guard<std::mutex> hold(lock_);
      const auto match = std::find_if(idle_.rbegin(), idle_.rend(), [&](const auto& b) { return b.first == size; });
      if (match != idle_.rend()) {
        data = match->second;
        idleBytes_ -= size;
        idle_.erase(std::next(match).base());
      }
    }
    if (data == nullptr) {
      data = static_cast<std::uint8_t*>(av_malloc(size));
      if (data == nullptr) return nullptr;
      ++made_;
    }
    AVBufferRef* buffer = av_buffer_create(data, size, &Pool::Give, reinterpret_cast<void*>(size), 0);
    if (buffer == nullptr) Give(reinterpret_cast<void*>(size), data);
    return buffer;
  }
  std::size_t Made() const { return made_.load(); }
  static Pool& Instance() {
    static Pool* pool = new Pool;  // never destroyed: pictures may be released while the process ends
    return *pool;
  }

 private:
  // A buffer no picture uses any more (called from whichever thread released the last reference).
  static void Give(void* opaque, std::uint8_t* data) {
    Pool& pool = Instance();
    const auto size = reinterpret_cast<std::size_t>(opaque);
    std::vector<std::uint8_t*> freed;  // freed outside the lock
    {
      std::lock_guard<std::mutex> hold(pool.lock_);
      pool.idle_.emplace_back(size, data);
      pool.idleBytes_ += size;
      while (pool.idleBytes_ > kIdleLimit) {
        pool.idleBytes_ -= pool.idle_.front().first;
        freed.push_back(pool.idle_.front().second);
        pool.idle_.pop_front();
      }
    }
    for (std::uint8_t* p : freed) av_free(p);
  }

  std::mutex lock_;
  std::deque<std::pair<std::size_t, std::uint8_t*>> idle_;  // under lock_, oldest first
  std::size_t idleBytes_ = 0;                               // under lock_
  std::atomic<std::size_t> made_{0};
};

// Fills frame's planes with pooled buffers for its size and format; false (nothing kept) when the format is
// not plain planes or a size does not fit.
bool FillFromPool(AVCodecContext* codec, AVFrame* frame) {
  const auto format = static_cast<AVPixelFormat>(frame->format);
  const AVPixFmtDescriptor* desc = av_pix_fmt_desc_get(format);
  if (desc == nullptr || (desc->flags & (AV_PIX_FMT_FLAG_HWACCEL | AV_PIX_FMT_FLAG_PAL | AV_PIX_FMT_FLAG_BITSTREAM)) ||
      frame->width <= 0 || frame->height <= 0)
    return false;
  int width = frame->width, height = frame->height;
  int lineAlign[AV_NUM_DATA_POINTERS] = {};
  avcodec_align_dimensions2(codec, &width, &height, lineAlign);
  int lines[4] = {};
  if (av_image_fill_linesizes(lines, format, width) < 0) return false;
  std::ptrdiff_t linesizes[4] = {};
  for (int i = 0; i < 4; ++i) {
    const int align = std::max(lineAlign[i], kAlign);
    if ((align & (align - 1)) != 0 || lines[i] > (1 << 28)) return false;
    linesizes[i] = (static_cast<std::ptrdiff_t>(lines[i]) + align - 1) & ~static_cast<std::ptrdiff_t>(align - 1);
  }
  std::size_t sizes[4] = {};
  if (av_image_fill_plane_sizes(sizes, format, height, linesizes) < 0) return false;
  AVBufferRef* buffers[4] = {};
  for (int i = 0; i < 4 && sizes[i] > 0; ++i) {
    // Beyond the plane: room for the decoders' reads past a row's end and a line's worth of slack.
    buffers[i] = Pool::Instance().Take(sizes[i] + 16 + kAlign + AV_INPUT_BUFFER_PADDING_SIZE);
    if (buffers[i] == nullptr) {
      for (AVBufferRef*& b : buffers) av_buffer_unref(&b);
      return false;
    }
  }
  for (int i = 0; i < 4; ++i) {
    frame->buf[i] = buffers[i];
    frame->data[i] = buffers[i] ? buffers[i]->data : nullptr;
    frame->linesize[i] = buffers[i] ? static_cast<int>(linesizes[i]) : 0;
  }
  frame->extended_data = frame->data;
  return true;
}

int GetPooledPicture(AVCodecContext* codec, AVFrame* frame, int flags) {
  if (FillFromPool(codec, frame)) return 0;
  return avcodec_default_get_buffer2(codec, frame, flags);
}

}  // namespace

void UsePooledPictures(AVCodecContext* codec) {
  if (codec != nullptr && codec->codec != nullptr && codec->codec_type == AVMEDIA_TYPE_VIDEO &&
      (codec->codec->capabilities & AV_CODEC_CAP_DR1)) {
    codec->get_buffer2 = &GetPooledPicture;
#if FF_API_THREAD_SAFE_CALLBACKS
    // Older libraries ask to be told that the callback may be called from their decoding threads (it may).
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
    codec->thread_safe_callbacks = 1;
#pragma GCC diagnostic pop
#endif
  }
}

std::size_t PictureBuffersMade() { return Pool::Instance().Made(); }

}  // namespace platform::dshow
