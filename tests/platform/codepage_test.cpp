#include "platform/win32/codepage.h"

#include <gtest/gtest.h>

namespace {

TEST(Codepage, RoundTripKeepsTrailByte5CAndBackslash) {
  // "ソ" is 0x83 0x5C in CP932: its trail byte is the backslash code.
  const std::string cp932 = "\x83\x5c\\a~";
  const std::string utf8 = platform::Cp932ToUtf8(cp932);
  EXPECT_EQ(utf8, "\xe3\x82\xbd\\a~");
  EXPECT_EQ(platform::Utf8ToCp932(utf8), cp932);
}

TEST(Codepage, BadBytesAreReplaced) {
  EXPECT_EQ(platform::Cp932ToUtf8("a\x81"), "a\xef\xbf\xbd");
  EXPECT_EQ(platform::Utf8ToCp932("\xf0\x9f\x98\x80x"), "?x");
}

}  // namespace
