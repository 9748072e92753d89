/*
 * Turns a short text into a finished sound file in memory: the text is cut into words, the words
 * become settings and segments, the segments become interleaved 16-bit samples, and the samples
 * are packed as WAVE or Ogg Vorbis. MakeSoundFile runs these stages in order and stops when one
 * fails, while SoundDescription carries the settings from stage to stage. No state outlives a call
 * and nothing depends on time or chance, so the same text gives the same bytes.
 */
#include "tools/soundgen/sound_gen.h"

#include <vorbis/vorbisenc.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <numbers>

namespace VaduZiriZOV4er::Tools {
namespace {

// Longest sound a description may ask for, so that a typing slip cannot ask for gigabytes.
constexpr double kMaxSeconds = 1200.0;

// One pass with a flag for being inside a comment. A "#" also ends the word before it, so "tone
// 440#x" gives "tone" and "440". Several separators in a row make no empty words.
std::vector<std::string> SplitWords(const std::string& text) {
  std::vector<std::string> words;
  std::string word;
  bool comment = false;
  for (char c : text) {
    if (comment) {
      comment = c != '\n';
      continue;
    }
    if (c == '#' || c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == ',' || c == ';') {
      if (!word.empty()) words.push_back(word);
      word.clear();
      comment = c == '#';
      continue;
    }
    word += c;
  }
  // The text may end without a separator, which leaves the last word still pending here.
  if (!word.empty()) words.push_back(word);
  return words;
}

// Succeeds only if strtod used up the whole text and the result is finite: "440Hz" fails on what
// is left over, "1e999" because it overflows to infinity. For non-empty text *value is overwritten
// even on failure.
bool ParseNumber(const std::string& text, double* value) {
  if (text.empty()) return false;
  char* end = nullptr;
  *value = std::strtod(text.c_str(), &end);
  return end == text.c_str() + text.size() && std::isfinite(*value);
}

// Numbers joined by sep ("262+330+392", "220-880"); the first one may not be signed.
bool ParseNumberList(const std::string& text, char sep, std::vector<double>* values) {
  values->clear();
  std::size_t start = 0;
  while (true) {
    // The search starts at the first character of each number, so a sign that equals sep leaves an
    // empty number, which ParseNumber refuses. "262+" and "220--880" fail the same way.
    const std::size_t at = text.find(sep, start);
    double v = 0.0;
    if (!ParseNumber(text.substr(start, at == std::string::npos ? std::string::npos : at - start), &v)) return false;
    values->push_back(v);
    if (at == std::string::npos) return true;
    start = at + 1;
  }
}

bool ParseSetting(const std::string& word, SoundDescription* d, std::string* error) {
  // The caller has already found a "=" in the word, so eq is a real position. Just the first one
  // splits: "rate=1=2" leaves "1=2" as the number, which is refused.
  const std::size_t eq = word.find('=');
  const std::string key = word.substr(0, eq);
  double v = 0.0;
  if (!ParseNumber(word.substr(eq + 1), &v)) {
    *error = "bad number in \"" + word + "\"";
    return false;
  }
  // The range is part of each match, so an unknown key and a value out of range both end in the
  // last branch. The floor test refuses a fractional rate such as 44100.5 instead of letting the
  // cast cut it.
  if (key == "rate" && v >= 1000 && v <= 192000 && v == std::floor(v)) {
    d->rate = static_cast<std::uint32_t>(v);
  } else if (key == "channels" && (v == 1 || v == 2)) {
    d->channels = static_cast<std::uint16_t>(v);
  } else if (key == "bits" && (v == 8 || v == 16)) {
    d->bits = static_cast<std::uint16_t>(v);
  } else if (key == "volume" && v >= 0 && v <= 1) {
    d->volume = v;
  } else if (key == "length" && v >= 0 && v <= kMaxSeconds) {
    d->length = v;
  } else {
    *error = "unknown setting or value out of range: \"" + word + "\"";
    return false;
  }
  return true;
}

std::int16_t ToSample(double x) { return static_cast<std::int16_t>(std::lround(std::clamp(x, -1.0, 1.0) * 32767.0)); }

// Rounds to the nearest frame: 0.5 seconds at 22050 Hz are 11025 frames. A very short length can
// round to no frames at all.
std::size_t FramesOf(double seconds, std::uint32_t rate) {
  return static_cast<std::size_t>(std::llround(seconds * rate));
}

// Appends one segment's frames (all channels equal) to out.
void RenderSegment(const SoundSegment& s, const SoundDescription& d, std::vector<std::int16_t>* out) {
  const std::size_t frames = FramesOf(s.seconds, d.rate);
  // The angle a 1 Hz sine advances in one frame; multiplied by a frequency it gives that sine's
  // advance.
  const double step = 2.0 * std::numbers::pi / d.rate;
  // Phase and noise start afresh in each segment, so two equal noise segments hold equal samples.
  double phase = 0.0;
  std::uint32_t noise = 0x2545F491u;
  for (std::size_t n = 0; n < frames; ++n) {
    double x = 0.0;
    switch (s.kind) {
      case SoundSegment::Kind::kTone:
        // The angle is computed from n instead of being added up, so rounding errors do not pile
        // up over a long tone.
        x = d.volume * std::sin(step * s.frequencies[0] * static_cast<double>(n));
        break;
      case SoundSegment::Kind::kChord:
        for (double f : s.frequencies) x += std::sin(step * f * static_cast<double>(n));
        // Dividing by the count keeps the sum within the volume even where all the sines peak
        // together.
        x *= d.volume / static_cast<double>(s.frequencies.size());
        break;
      case SoundSegment::Kind::kRamp: {
        // The frequency changes from frame to frame, so the angle has to be summed; multiplying
        // the current frequency by n would sweep too far. For 220-880 the frame halfway advances
        // by the step of 550 Hz. The fmod keeps the phase small, and with it precise.
        x = d.volume * std::sin(phase);
        const double t = static_cast<double>(n) / static_cast<double>(frames);
        phase = std::fmod(phase + step * (s.frequencies[0] + (s.frequencies[1] - s.frequencies[0]) * t),
                          2.0 * std::numbers::pi);
        break;
      }
      case SoundSegment::Kind::kNoise:
        // A fixed linear congruential sequence: the same noise every time.
        noise = noise * 1664525u + 1013904223u;
        // The upper 24 bits run from 0 to 16777215 and are mapped to -1 to 1: 16777215 / 8388607.5
        // - 1 is 1. The low bits of such a sequence repeat after short periods and are dropped.
        x = d.volume * (static_cast<double>(noise >> 8) / 8388607.5 - 1.0);
        break;
      case SoundSegment::Kind::kSilence:
        break;
    }
    out->insert(out->end(), d.channels, ToSample(x));
  }
}

// Writes the low byte first whatever the machine's own byte order, as RIFF needs. Bits above the
// sixteenth are dropped.
void PutU16(std::vector<std::uint8_t>* out, std::uint32_t v) {
  out->push_back(static_cast<std::uint8_t>(v));
  out->push_back(static_cast<std::uint8_t>(v >> 8));
}

void PutU32(std::vector<std::uint8_t>* out, std::uint32_t v) {
  PutU16(out, v & 0xFFFF);
  PutU16(out, v >> 16);
}

// The array type accepts just literals of four characters; the fifth element is the closing zero
// and is not written.
void PutTag(std::vector<std::uint8_t>* out, const char (&tag)[5]) {
  for (int i = 0; i < 4; ++i) out->push_back(static_cast<std::uint8_t>(tag[i]));
}

// The page points into memory that libogg reuses, so its bytes must be copied before the stream is
// called again.
void AppendPage(const ogg_page& page, std::vector<std::uint8_t>* file) {
  file->insert(file->end(), page.header, page.header + page.header_len);
  file->insert(file->end(), page.body, page.body + page.body_len);
}

}  // namespace

bool ParseSoundDescription(const std::string& text, SoundDescription* description, std::string* error) {
  // Filled locally and moved out at the end, so a failed parse leaves the caller's description as
  // it was.
  SoundDescription d;
  const std::vector<std::string> words = SplitWords(text);
  double total = 0.0;
  for (std::size_t i = 0; i < words.size(); ++i) {
    const std::string& w = words[i];
    if (w.find('=') != std::string::npos) {
      if (!ParseSetting(w, &d, error)) return false;
      continue;
    }
    SoundSegment s;
    // The number of words after the segment's name, the last of them being its length. Tone, chord
    // and ramp keep the 2.
    std::size_t args = 2;
    char sep = '+';
    if (w == "tone") {
      s.kind = SoundSegment::Kind::kTone;
    } else if (w == "chord") {
      s.kind = SoundSegment::Kind::kChord;
    } else if (w == "ramp") {
      s.kind = SoundSegment::Kind::kRamp;
      sep = '-';
    } else if (w == "silence") {
      s.kind = SoundSegment::Kind::kSilence;
      args = 1;
    } else if (w == "noise") {
      s.kind = SoundSegment::Kind::kNoise;
      args = 1;
    } else {
      *error = "unknown word \"" + w + "\"";
      return false;
    }
    // The last argument must exist: a text of just "tone 440" has 2 words, and 0 + 2 >= 2 refuses
    // it.
    if (i + args >= words.size()) {
      *error = "\"" + w + "\" needs " + std::to_string(args) + (args == 1 ? " number" : " numbers");
      return false;
    }
    // 0 leaves the count open, as for a chord. A tone is split at "+" too, so "tone 262+330 1"
    // yields two frequencies and is refused by this count.
    const std::size_t wanted = s.kind == SoundSegment::Kind::kTone ? 1 : s.kind == SoundSegment::Kind::kRamp ? 2 : 0;
    if (args == 2 &&
        (!ParseNumberList(words[i + 1], sep, &s.frequencies) || (wanted != 0 && s.frequencies.size() != wanted) ||
         std::any_of(s.frequencies.begin(), s.frequencies.end(), [](double f) { return f < 0 || f > 96000; }))) {
      *error = "bad frequencies \"" + words[i + 1] + "\" after \"" + w + "\"";
      return false;
    }
    if (!ParseNumber(words[i + args], &s.seconds) || s.seconds < 0) {
      *error = "bad length \"" + words[i + args] + "\" after \"" + w + "\"";
      return false;
    }
    total += s.seconds;
    if (total > kMaxSeconds) {
      *error = "the sound is longer than " + std::to_string(static_cast<int>(kMaxSeconds)) + " seconds";
      return false;
    }
    d.segments.push_back(std::move(s));
    // Steps to the length; the loop's own increment then reaches the next word.
    i += args;
  }
  *description = std::move(d);
  return true;
}

std::vector<std::int16_t> RenderSound(const SoundDescription& d) {
  std::vector<std::int16_t> pass;
  for (const SoundSegment& s : d.segments) RenderSegment(s, d, &pass);
  if (d.length <= 0.0) return pass;
  // Counted in samples, a multiple of the channel count, so the cut below never splits a frame.
  const std::size_t want = FramesOf(d.length, d.rate) * d.channels;
  // Repeating an empty pass would never reach the length, so the result is silence instead.
  if (pass.empty()) return std::vector<std::int16_t>(want, 0);
  std::vector<std::int16_t> out;
  out.reserve(want);
  // The last copy is cut to fit: a pass of 1000 samples and 2500 wanted give 1000, 1000 and 500.
  while (out.size() < want)
    out.insert(out.end(), pass.begin(), pass.begin() + std::min(pass.size(), want - out.size()));
  return out;
}

std::vector<std::uint8_t> EncodeWave(const SoundDescription& d, const std::vector<std::int16_t>& samples) {
  const std::uint32_t bytesPerSample = d.bits / 8;
  // Bytes in one frame: 16-bit stereo has 4, which at 44100 Hz makes 176400 bytes per second.
  const std::uint32_t block = d.channels * bytesPerSample;
  const auto dataSize = static_cast<std::uint32_t>(samples.size() * bytesPerSample);
  std::vector<std::uint8_t> out;
  out.reserve(44 + dataSize);
  PutTag(&out, "RIFF");
  // The RIFF size leaves out the first 8 bytes of the file, hence 44 - 8 = 36 plus the data.
  PutU32(&out, 36 + dataSize);
  PutTag(&out, "WAVE");
  PutTag(&out, "fmt ");
  PutU32(&out, 16);
  PutU16(&out, 1);
  PutU16(&out, d.channels);
  PutU32(&out, d.rate);
  PutU32(&out, d.rate * block);
  PutU16(&out, block);
  PutU16(&out, d.bits);
  PutTag(&out, "data");
  PutU32(&out, dataSize);
  for (std::int16_t s : samples) {
    if (d.bits == 8) {
      // 8-bit WAVE samples are unsigned around 128: -32767 becomes 0, 0 becomes 128 and 32767
      // becomes 255.
      out.push_back(static_cast<std::uint8_t>((s >> 8) + 128));
    } else {
      PutU16(&out, static_cast<std::uint16_t>(s));
    }
  }
  return out;
}

bool EncodeOggVorbis(const SoundDescription& d, const std::vector<std::int16_t>& samples, float quality,
                     std::vector<std::uint8_t>* file, std::string* error) {
  file->clear();
  vorbis_info vi;
  vorbis_info_init(&vi);
  if (vorbis_encode_init_vbr(&vi, d.channels, static_cast<long>(d.rate), quality) != 0) {
    vorbis_info_clear(&vi);
    *error =
        "the Vorbis encoder refuses " + std::to_string(d.channels) + " channels at " + std::to_string(d.rate) + " Hz";
    return false;
  }
  vorbis_comment vc;
  vorbis_comment_init(&vc);
  vorbis_comment_add_tag(&vc, "ENCODER", "orvane-soundgen");
  vorbis_dsp_state vd;
  vorbis_block vb;
  vorbis_analysis_init(&vd, &vi);
  vorbis_block_init(&vd, &vb);
  ogg_stream_state os;
  ogg_stream_init(&os, 0x4F52564E);  // a fixed serial number keeps the output reproducible

  ogg_packet header;
  ogg_packet comments;
  ogg_packet codebooks;
  vorbis_analysis_headerout(&vd, &vc, &header, &comments, &codebooks);
  ogg_stream_packetin(&os, &header);
  ogg_stream_packetin(&os, &comments);
  ogg_stream_packetin(&os, &codebooks);
  // Flushing instead of waiting for full pages closes the header pages here, so the audio starts
  // on a page of its own, as Vorbis in Ogg requires.
  ogg_page page;
  while (ogg_stream_flush(&os, &page) != 0) AppendPage(page, file);

  const std::size_t frames = samples.size() / d.channels;
  constexpr std::size_t kChunk = 1024;
  std::size_t done = 0;
  bool eos = false;
  while (!eos) {
    // 2500 frames go in as 1024, 1024 and 452, followed by a pass with n = 0. An empty sound
    // starts with that last pass.
    const std::size_t n = std::min(kChunk, frames - done);
    if (n > 0) {
      float** buffer = vorbis_analysis_buffer(&vd, static_cast<int>(n));
      for (std::size_t i = 0; i < n; ++i) {
        for (std::size_t c = 0; c < d.channels; ++c) {
          buffer[c][i] = static_cast<float>(samples[(done + i) * d.channels + c]) / 32768.0f;
        }
      }
    }
    vorbis_analysis_wrote(&vd, static_cast<int>(n));  // 0 marks the end of the input
    done += n;
    // One write may complete several blocks or none. Blocks, their packets and the full pages are
    // drained in turn before more input goes in.
    while (vorbis_analysis_blockout(&vd, &vb) == 1) {
      vorbis_analysis(&vb, nullptr);
      vorbis_bitrate_addblock(&vb);
      ogg_packet packet;
      while (vorbis_bitrate_flushpacket(&vd, &packet) != 0) {
        ogg_stream_packetin(&os, &packet);
        while (ogg_stream_pageout(&os, &page) != 0) {
          AppendPage(page, file);
          if (ogg_page_eos(&page) != 0) eos = true;
        }
      }
    }
    if (n == 0 && !eos) {
      // Everything submitted; whatever the stream still holds goes out as the last page.
      while (ogg_stream_flush(&os, &page) != 0) AppendPage(page, file);
      eos = true;
    }
  }

  // Cleared in the reverse order of the setup, because the block refers to the state and the state
  // to the info, which therefore goes last.
  ogg_stream_clear(&os);
  vorbis_block_clear(&vb);
  vorbis_dsp_clear(&vd);
  vorbis_comment_clear(&vc);
  vorbis_info_clear(&vi);
  return true;
}

bool MakeSoundFile(const std::string& text, bool ogg, std::vector<std::uint8_t>* file, std::string* error,
                   float quality) {
  SoundDescription d;
  if (!ParseSoundDescription(text, &d, error)) return false;
  const std::vector<std::int16_t> samples = RenderSound(d);
  if (!ogg) {
    *file = EncodeWave(d, samples);
    return true;
  }
  return EncodeOggVorbis(d, samples, quality, file, error);
}

}  // namespace VaduZiriZOV4er::Tools
