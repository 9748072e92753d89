/*
 * Tests CScriptReader, which takes a text from memory or from a file and hands it out line by
 * line, either raw or split into fields. Both ways of reading move one shared cursor, and a load
 * that fails must leave text and cursor alone. Several texts hold Shift_JIS bytes, where the
 * second byte of a character can look like a separator. The file tests write their input into a
 * temporary folder of their own.
 */
#include "base/file/script_reader.h"

#include "platform/win32/path.h"
#include "support/debug_capture.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

using VaduZiriZOV4er::Base::File::CScriptReader;
using Lines = std::vector<std::vector<std::string>>;

// Collects field lines until ReadLine reports the end. That last, failing call must also empty the
// fields, which is checked after the loop.
Lines ReadAll(CScriptReader& reader, int count) {
  Lines lines;
  // ReadLine writes to count strings, so that many have to exist.
  std::vector<std::string> fields(static_cast<std::size_t>(count));
  while (reader.ReadLine(fields.data(), count)) lines.push_back(fields);
  for (const std::string& f : fields) EXPECT_EQ(f, "") << "fields are emptied when no line is left";
  return lines;
}

TEST(ScriptReaderTest, FieldRules) {
  // count is the number of fields asked for: missing ones come back empty and surplus ones are
  // dropped.
  struct Case {
    const char* name;
    std::string text;
    int count;
    Lines lines;
  };
  // A run of blanks and tabs closes one field, while each comma closes one by itself. In "a , b"
  // the blank closes a, the comma an empty field and the next blank another, giving a, "", "", b.
  // A Shift_JIS lead byte such as 0x82 takes the following byte with it, even a comma, a slash or
  // a line feed. The line feed expected after a final lead byte shows that the loaded text is
  // treated as if one followed it.
  const Case cases[] = {
      {"key, two blanks, value, comment", "key  value // comment\n", 3, {{"key", "value", ""}}},
      {"two commas", "a,,b", 3, {{"a", "", "b"}}},
      {"blanks around a comma", "a , b", 4, {{"a", "", "", "b"}}},
      {"trailing separators", "a,,", 3, {{"a", "", ""}}},
      {"fields beyond count dropped", "a b c d", 2, {{"a", "b"}}},
      {"mixed run of blanks and tabs", "a \t\t b\ta\t \tb", 4, {{"a", "b", "a", "b"}}},
      {"tab then comma", "a\t,b", 3, {{"a", "", "b"}}},
      {"empty and comment lines skipped", "\n//only a comment\n\r\nx\n\n", 1, {{"x"}}},
      {"only blanks is not empty", "   \n", 2, {{"", ""}}},
      {"blanks before a comment", "\t\t// c\n", 2, {{"", ""}}},
      {"leading blank skipped", " a b", 2, {{"a", "b"}}},
      {"leading tab gives an empty field", "\ta b", 3, {{"", "a", "b"}}},
      {"two leading blanks", "  a", 2, {{"a", ""}}},
      {"no final line feed", "a b\nc // d", 2, {{"a", "b"}, {"c", ""}}},
      {"carriage returns dropped", "a\r\nb\rc\r\n", 1, {{"a"}, {"bc"}}},
      {"single slash is data", "a/b /x", 2, {{"a/b", "/x"}}},
      {"trail byte comma", "\x82\x2C,x", 2, {{"\x82\x2C", "x"}}},
      {"trail byte slash", "\x82\x2F/x y", 2, {{"\x82//x", "y"}}},
      {"trail byte blank-like", "\x81\x40 z", 2, {{"\x81\x40", "z"}}},
      {"lead byte takes a line feed", "\x82\nb\nc", 1, {{"\x82\nb"}, {"c"}}},
      {"final lead byte", "ab\x82", 1, {{"ab\x82\n"}}},
      {"empty text", "", 1, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CScriptReader reader;
    ASSERT_TRUE(reader.LoadMemory(static_cast<std::uint32_t>(c.text.size()), c.text.data()));
    EXPECT_EQ(ReadAll(reader, c.count), c.lines);
    EXPECT_TRUE(reader.IsEnd());
  }
}

// Raw lines keep blanks, comments and empty lines and lose only the carriage return. A text ending
// in a line feed yields one more, empty line, and an empty text yields a single empty one.
TEST(ScriptReaderTest, RawLines) {
  struct Case {
    std::string text;
    std::vector<std::string> lines;
  };
  const Case cases[] = {
      {"abc\n", {"abc", ""}},
      {"abc", {"abc"}},
      {"a  b // c\r\n\n,", {"a  b // c", "", ","}},
      {"", {""}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    CScriptReader reader;
    reader.LoadMemory(static_cast<std::uint32_t>(c.text.size()), c.text.data());
    std::vector<std::string> lines;
    // Starts with other content, so the check after the loop proves that the failing read emptied
    // it.
    std::string line = "stale";
    while (reader.ReadRawLine(line)) lines.push_back(line);
    EXPECT_EQ(line, "");
    EXPECT_EQ(lines, c.lines);
  }
}

TEST(ScriptReaderTest, LineNumbersCountTheSkippedLinesToo) {
  const std::string text = "a\n\n// c\nb\r\n   \nc";
  CScriptReader reader;
  ASSERT_TRUE(reader.LoadMemory(static_cast<std::uint32_t>(text.size()), text.data()));
  EXPECT_EQ(reader.GetLineNumber(), 0);
  std::string f[1];
  std::vector<std::pair<std::string, int>> read;
  while (reader.ReadLine(f, 1)) read.emplace_back(f[0], reader.GetLineNumber());
  EXPECT_EQ(read, (std::vector<std::pair<std::string, int>>{{"a", 1}, {"b", 4}, {"", 5}, {"c", 6}}));
  ASSERT_TRUE(reader.LoadMemory(3, "x\ny"));  // a new text starts again
  std::string line;
  ASSERT_TRUE(reader.ReadRawLine(line));
  EXPECT_EQ(reader.GetLineNumber(), 1);
}

TEST(ScriptReaderTest, NothingLoadedAndReload) {
  CScriptReader reader;
  std::string fields[2] = {"x", "y"};
  EXPECT_FALSE(reader.ReadLine(fields, 2));
  // The fields are emptied even when nothing was ever loaded.
  EXPECT_EQ(fields[0], "");
  std::string line;
  EXPECT_FALSE(reader.ReadRawLine(line));
  EXPECT_TRUE(reader.IsEnd());

  // Mixed raw and field reads share one cursor; loading again rewinds to the new text.
  const std::string text = "a b\nc d\n";
  reader.LoadMemory(static_cast<std::uint32_t>(text.size()), text.data());
  EXPECT_TRUE(reader.ReadRawLine(line));
  EXPECT_EQ(line, "a b");
  EXPECT_TRUE(reader.ReadLine(fields, 2));
  EXPECT_EQ(fields[0], "c");
  reader.LoadMemory(3, "e f");
  EXPECT_TRUE(reader.ReadLine(fields, 2));
  EXPECT_EQ(fields[1], "f");
}

// Gives each test a folder of its own. Files must be made through Write, which records them for
// TearDown.
class ScriptReaderFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // A writable array, because mkdtemp puts the final name in place of the X characters.
    char pattern[] = "/tmp/orvane_reader_XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    m_Dir = pattern;
  }
  void TearDown() override {
    // The files go first, since rmdir removes only an empty folder.
    for (const std::string& f : m_Files) std::remove(f.c_str());
    rmdir(m_Dir.c_str());
  }
  // Writes a file into the temporary folder; returns its system path.
  std::string Write(const std::string& name, const std::string& content) {
    const std::string native = m_Dir + "/" + name;
    // Binary mode keeps line ends and zero bytes exactly as the test gives them.
    FILE* f = std::fopen(native.c_str(), "wb");
    std::fwrite(content.data(), 1, content.size(), f);
    std::fclose(f);
    m_Files.push_back(native);
    return platform::FromNativePath(native);
  }
  std::string m_Dir;
  std::vector<std::string> m_Files;
};

TEST_F(ScriptReaderFileTest, LoadsWholeFilesAndKeepsTheTextOnFailure) {
  const std::string path = Write("table.txt", "#section\r\nname,1,\x82\xA0\r\n##\r\n");
  CScriptReader reader;
  ASSERT_TRUE(reader.Load(path));
  std::string fields[3];
  ASSERT_TRUE(reader.ReadLine(fields, 3));
  // A leading # is ordinary data; comments begin with two slashes.
  EXPECT_EQ(fields[0], "#section");
  // A failed load leaves the reader where it was.
  EXPECT_FALSE(reader.Load(path + ".missing"));
  EXPECT_FALSE(reader.Load(""));
  // The two failed loads moved nothing, so reading goes on with the second line of the table.
  ASSERT_TRUE(reader.ReadLine(fields, 3));
  EXPECT_EQ(fields[0], "name");
  EXPECT_EQ(fields[1], "1");
  EXPECT_EQ(fields[2], "\x82\xA0");

  // Tells a file that could not be opened from one that was opened and then refused. The line read
  // since then has not cleared it.
  EXPECT_TRUE(reader.IsUnopened());
  EXPECT_EQ(reader.GetFault(), "it is missing or cannot be opened");
}

// Files the readers could only misread are refused whole with the reason (the reader keeps its text, and nothing
// is logged: the file's owner names it); comments alone, a final end-of-file mark and Shift_JIS text are text. A
// UTF-8 byte-order mark before the first line is no part of it, from a file or from memory.
TEST_F(ScriptReaderFileTest, FilesThatAreNoTextAreRefusedWithTheReason) {
  // Texts with zero bytes are given with their length, because a plain literal would end at the
  // first zero. Some literals are split where the next character would otherwise join the escape:
  // A and F are hexadecimal digits, 6 an octal one. The reported offset is that of the first
  // unacceptable byte: 8 in binary.ini, after its eight leading bytes, and 7 in escape.ini, after
  // "FPS 60" and the line feed.
  const struct {
    const char* name;
    std::string bytes;
    const char* fault;  // "" loads
    const char* first;  // the first raw line of a text that loads
  } cases[] = {
      {"zero.ini", "", "it is empty", ""},
      {"blank.ini", " \t\r\n\r\n", "it is empty", ""},
      {"le.ini", std::string("\xFF\xFE" "A\0p\0p\0", 8), "it is UTF-16 text, not Shift_JIS", ""},
      {"be.ini", std::string("\xFE\xFF\0A\0p", 6), "it is UTF-16 text, not Shift_JIS", ""},
      {"nomark.ini", std::string("F\0P\0S\0 \0" "6\0", 10), "it is UTF-16 text, not Shift_JIS", ""},
      {"binary.ini", std::string("\x89PNG\r\n\x1A\n\0\0\0\rIHDR", 16), "it is not text (byte 0x00 at offset 8)", ""},
      {"escape.ini", "FPS 60\n\x1B[0m\n", "it is not text (byte 0x1B at offset 7)", ""},
      {"marked_empty.ini", "\xEF\xBB\xBF\r\n", "it is empty", ""},
      {"comments.ini", "// nothing set\r\n", "", "// nothing set"},
      {"eof.ini", "FPS 60\r\n\x1A", "", "FPS 60"},
      {"sjis.ini", "WindowTitle \x83\x5C\x83\x74\x83\x67\r\n", "", "WindowTitle \x83\x5C\x83\x74\x83\x67"},
      {"marked.ini", "\xEF\xBB\xBF" "FPS 60\r\nDebugMode 1\r\n", "", "FPS 60"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    CScriptReader reader;
    // Gives the reader a known text, so that a refused file can be shown to have left it in place.
    reader.LoadMemory(5, "kept\n");
    orvane_test::DebugCapture capture;
    // An empty fault marks a case that must load, so the result of Load is compared with that.
    EXPECT_EQ(reader.Load(Write(c.name, c.bytes)), *c.fault == '\0');
    EXPECT_EQ(reader.GetFault(), c.fault);
    EXPECT_FALSE(reader.IsUnopened());
    EXPECT_TRUE(capture.Lines().empty());
    std::string line;
    ASSERT_TRUE(reader.ReadRawLine(line));
    EXPECT_EQ(line, *c.fault != '\0' ? "kept" : c.first);
    // The rest is for accepted texts: the same bytes, loaded from memory, must also begin at the
    // first real character.
    if (*c.fault != '\0') continue;
    ASSERT_TRUE(reader.LoadMemory(static_cast<std::uint32_t>(c.bytes.size()), c.bytes.data()));
    std::string fields[2];
    // The first word of the line, or the whole line when it has no blank, as find then returns
    // npos.
    const std::string key = std::string(c.first).substr(0, std::string(c.first).find(' '));
    // A text made only of comments has raw lines but no field lines, so ReadLine must fail for it.
    EXPECT_EQ(reader.ReadLine(fields, 2), key.rfind("//", 0) != 0);
    if (key.rfind("//", 0) != 0) EXPECT_EQ(fields[0], key);
  }
}

TEST_F(ScriptReaderFileTest, AFileThatCannotBeReadWholeFails) {
  // Kernel attribute files report a size of a whole page but hold a few bytes.
  const char* native = "/sys/devices/system/cpu/online";
  // The file exists only where the kernel provides it, so elsewhere the test is skipped.
  if (access(native, R_OK) != 0) GTEST_SKIP() << "no attribute file to read";
  CScriptReader reader;
  reader.LoadMemory(5, "kept\n");
  orvane_test::DebugCapture capture;
  EXPECT_FALSE(reader.Load(platform::FromNativePath(native)));
  // Unlike a refused file, one that fails while being read is logged, in exactly one line that
  // names it by its converted path.
  const std::string logged = "CScriptReader::Load() ファイルを読み込めませんでした。<Z:\\sys\\devices\\system\\cpu\\online>";
  EXPECT_EQ(capture.Lines(), std::vector<std::string>{logged});
  std::string line;
  // The earlier text is still loaded and still at its first line.
  ASSERT_TRUE(reader.ReadRawLine(line));
  EXPECT_EQ(line, "kept");
}

}  // namespace
