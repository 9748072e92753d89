// Making small test movies with FFmpeg's own encoders: frames of known solid colours (or textured, moving
// pictures that cost a decoder what real footage does) and a sine tone, in any container and codecs the
// installed FFmpeg libraries encode (by default ASF with WMV2 video and WMA v2 sound, as the game's movies). Tests, benchmarks and the build's sample movie are made with it
// (orvane-moviegen).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace VaduZiriZOV4er::Tools {

struct MovieSpec {
  int width = 64;
  int height = 48;
  int framesPerSecond = 10;
  double seconds = 2.0;
  // Solid colours 0xRRGGBB shown in equal parts of the length, in order.
  std::vector<std::uint32_t> colours{0xFF0000, 0x00FF00, 0x0000FF, 0xFFFFFF};
  // With true, each part is a scene tinted by its colour instead of the plain colour: moving gradients, fine
  // detail, grain that changes every frame and several objects crossing the picture, with a cut from one scene
  // to the next (the same picture for the same description, frame by frame).
  bool textured = false;
  // The video encoder's bit rate in kbit/s.
  int kilobitsPerSecond = 400;
  // The sound: a sine of this frequency at half volume; 0 makes a movie without sound.
  double toneHz = 440.0;
  int sampleRate = 22050;
  // Rows of the top of the picture drawn black, so that a reader can tell up from down.
  int blackTopRows = 0;
  // The time stamp of the first frame and sound in seconds (a container that does not start at 0).
  double startSeconds = 0.0;
  // The picture's samples, colour matrix and range, as the stream declares them: a planar 8-bit Y'CbCr format
  // ("yuv420p", "yuv422p", "yuv444p", "yuv411p", ...); "bt601", "bt709" or "unset" (not declared; the
  // colours are written in BT.709 from 1280 pixels wide, else BT.601); limited (16-235) or full (0-255) range.
  std::string pixels = "yuv420p";
  std::string matrix = "bt601";
  bool fullRange = false;
  std::string format = "asf";
  std::string videoCodec = "wmv2";
  std::string audioCodec = "wmav2";
};

// Reads a description into spec (what it does not name keeps its value). Words are separated by blanks; "#"
// starts a comment to the end of the line:
//   size=WxH seconds=S fps=N tone=Hz (0: no sound) rate=Hz (of the sound) colours=RRGGBB,RRGGBB,...
//   black-top=N (rows) start=S (seconds) pixels=yuv420p|yuv422p|yuv444p|... matrix=bt601|bt709|unset
//   range=limited|full container=NAME video=ENCODER audio=ENCODER content=solid|textured bitrate=KBIT/S
// Returns an empty string, or what is wrong with it.
std::string ParseMovieDescription(const std::string& text, MovieSpec* spec);

// Writes the movie to path (native). Returns an empty string, or what went wrong.
std::string MakeMovie(const std::string& path, const MovieSpec& spec);

// The Y, Cb and Cr the movie's frames hold for a colour 0xRRGGBB (in its matrix and range, rounded).
void MovieYuv(const MovieSpec& spec, std::uint32_t rgb, int* y, int* u, int* v);

// The colour the described movie shows at a time in seconds.
std::uint32_t MovieColourAt(const MovieSpec& spec, double seconds);

}  // namespace VaduZiriZOV4er::Tools
