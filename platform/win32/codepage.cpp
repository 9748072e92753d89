#include "platform/win32/codepage.h"

#include <iconv.h>

#include <cerrno>
#include <mutex>

namespace platform {
namespace {

// One converter per direction, guarded: iconv descriptors are not thread-safe.
struct Converter {
  iconv_t cd;
  std::mutex lock;
  Converter(const char* to, const char* from) : cd(iconv_open(to, from)) {}
  ~Converter() {
    if (cd != reinterpret_cast<iconv_t>(-1)) iconv_close(cd);
  }
};

std::string Convert(Converter& c, std::string_view in, const char* replacement, std::size_t badStep) {
  std::string out;
  if (c.cd == reinterpret_cast<iconv_t>(-1)) return std::string(in);
  std::lock_guard<std::mutex> guard(c.lock);
  iconv(c.cd, nullptr, nullptr, nullptr, nullptr);
  char* src = const_cast<char*>(in.data());
  std::size_t srcLeft = in.size();
  char buf[1024];
  while (srcLeft > 0) {
    char* dst = buf;
    std::size_t dstLeft = sizeof(buf);
    std::size_t r = iconv(c.cd, &src, &srcLeft, &dst, &dstLeft);
    out.append(buf, static_cast<std::size_t>(dst - buf));
    if (r == static_cast<std::size_t>(-1)) {
      if (errno == E2BIG) continue;
      // EILSEQ or EINVAL (a character cut at the end): replace and step over the offending bytes.
      out += replacement;
      std::size_t step = badStep;
      if (badStep == 0) {
        // UTF-8 input: skip one whole encoded character.
        unsigned char b = static_cast<unsigned char>(*src);
        step = b >= 0xF0 ? 4 : b >= 0xE0 ? 3 : b >= 0xC0 ? 2 : 1;
      }
      if (step > srcLeft) step = srcLeft;
      src += step;
      srcLeft -= step;
      iconv(c.cd, nullptr, nullptr, nullptr, nullptr);
    }
  }
  return out;
}

}  // namespace

// The converters live to the end of the process (never destroyed): objects destroyed at exit, such as the log
// that writes its last line then, still convert file names after every other static object is gone.
std::string Cp932ToUtf8(std::string_view cp932) {
  static Converter& c = *new Converter("UTF-8", "CP932");
  return Convert(c, cp932, "\xEF\xBF\xBD", 1);
}

std::string TextForPeople(std::string_view cp932) {
  std::string text = Cp932ToUtf8(cp932);
  std::size_t out = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') continue;
    text[out++] = text[i];
  }
  text.resize(out);
  return text;
}

std::string Utf8ToCp932(std::string_view utf8) {
  static Converter& c = *new Converter("CP932", "UTF-8");
  return Convert(c, utf8, "?", 0);
}

}  // namespace platform
