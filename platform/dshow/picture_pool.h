// Picture buffers for the movie decoders, kept from one movie to the next: the decoder's own buffers are
// zero-filled when made, and a new decoder makes new ones (each page of them faulted in) for every movie. These
// are aligned and padded as the decoder asks, but not cleared: a decoder writes every picture it gives out.
#pragma once

#include <cstddef>

struct AVCodecContext;

namespace platform::dshow {

// Has the codec (not yet opened) take its pictures' buffers from the pool. Codecs that cannot use buffers of
// the caller's (and formats other than plain pixel planes) keep FFmpeg's own.
void UsePooledPictures(AVCodecContext* codec);

// How many buffers the pool has made so far (it makes one only when it holds none of the size asked for).
std::size_t PictureBuffersMade();

}  // namespace platform::dshow
