// Making sounds from a short description: tones, chords, frequency ramps and silence, written as 16- or
// 8-bit PCM WAVE or as Ogg Vorbis. Tests and benchmarks make their audio fixtures with it, and the build
// makes the sample data's sounds with it (orvane-soundgen).
//
// A description is a list of words separated by spaces, commas, semicolons or line ends; "#" starts a
// comment that runs to the end of the line. Settings may appear anywhere and hold for the whole sound:
//
//   rate=N       samples per second (1000 to 192000; default 44100)
//   channels=N   1 or 2 (default 2); every channel carries the same signal
//   bits=N       8 or 16 (default 16; WAVE only, Ogg Vorbis always decodes to 16 bits)
//   volume=V     peak amplitude of a segment, 0 to 1 (default 0.5)
//   length=S     total seconds: the segments repeat until the length is reached and are cut there
//                (default: one pass of the segments)
//
// Segments, played in order:
//
//   tone F S           a sine of F Hz for S seconds
//   chord F+F[+F...] S the sines of several frequencies together, each at volume / count
//   ramp F-G S         a sine whose frequency glides linearly from F to G Hz
//   silence S          S seconds of silence
//   noise S            white noise for S seconds (the same samples every time)
//
// Example: "rate=22050 channels=1 tone 440 0.5, silence 0.25, chord 262+330+392 1".
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace VaduZiriZOV4er::Tools {

struct SoundSegment {
  enum class Kind { kTone, kChord, kRamp, kSilence, kNoise };
  Kind kind = Kind::kSilence;
  std::vector<double> frequencies;  // one for a tone, several for a chord, from and to for a ramp
  double seconds = 0.0;
};

struct SoundDescription {
  std::uint32_t rate = 44100;
  std::uint16_t channels = 2;
  std::uint16_t bits = 16;
  double volume = 0.5;
  double length = 0.0;  // 0: one pass of the segments
  std::vector<SoundSegment> segments;
};

// False (with the reason) for an unknown word, a missing or bad number, or a setting out of range.
bool ParseSoundDescription(const std::string& text, SoundDescription* description, std::string* error);

// The sound as interleaved signed 16-bit samples (frames x channels).
std::vector<std::int16_t> RenderSound(const SoundDescription& description);

// A canonical 44-byte-header RIFF WAVE file of the samples, at the description's bits per sample.
std::vector<std::uint8_t> EncodeWave(const SoundDescription& description, const std::vector<std::int16_t>& samples);

// An Ogg Vorbis file of the samples (variable bit rate, quality -0.1 to 1). The output is the same for the
// same input. False (with the reason) when the encoder refuses the rate or channel count.
bool EncodeOggVorbis(const SoundDescription& description, const std::vector<std::int16_t>& samples, float quality,
                     std::vector<std::uint8_t>* file, std::string* error);

// Parses, renders and encodes in one step: Ogg Vorbis (at the quality) when ogg is true, else WAVE.
bool MakeSoundFile(const std::string& text, bool ogg, std::vector<std::uint8_t>* file, std::string* error,
                   float quality = 0.4f);

}  // namespace VaduZiriZOV4er::Tools
