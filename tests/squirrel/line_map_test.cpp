// Compiling a buffer put together from several sources: compile errors and call-stack frames name the source and
// its own position, through the pieces handed to sq_compilebuffermapped.
#include "squirrel/sqstd/sqstdaux.h"
#include "squirrel/squirrel.h"

#include <gtest/gtest.h>

#include <cstdarg>
#include <cstdio>
#include <string>
#include <vector>

namespace {

std::string g_printed;

void Capture(HSQUIRRELVM, const SQChar* format, ...) {
  char text[4096];
  va_list args;
  va_start(args, format);
  std::vsnprintf(text, sizeof(text), format, args);
  va_end(args);
  g_printed += text;
}

class LineMapTest : public ::testing::Test {
 protected:
  void SetUp() override {
    g_printed.clear();
    v_ = sq_open(1024);
    sq_setprintfunc(v_, Capture);
    sqstd_seterrorhandlers(v_);
  }
  void TearDown() override { sq_close(v_); }

  SQRESULT CompileMapped(const std::string& text, const std::vector<SQLinePiece>& pieces) {
    return sq_compilebuffermapped(v_, text.data(), static_cast<SQInteger>(text.size()), "merged", SQTrue,
                                  pieces.data(), static_cast<SQInteger>(pieces.size()));
  }

  HSQUIRRELVM v_ = nullptr;
};

// The merged text of main.txt (lines 1-2, then line 3 after a removed comment) with lib.txt's two lines
// between them.
const std::vector<SQLinePiece> kPieces = {
    {1, 1, "main.txt", 1, 1},  // "local a = 1\n"
    {2, 1, "lib.txt", 1, 1},   // two lines of lib.txt
    {4, 1, "main.txt", 2, 1},  // main.txt's line 2 ...
    {4, 5, "main.txt", 2, 14},  // ... after a 9-byte comment that the preprocessor removed
};

TEST_F(LineMapTest, CompileErrorsNameTheSourceAndItsOwnPosition) {
  struct Case {
    const char* text;
    const char* expected;
  } cases[] = {
      // In the first piece, unchanged.
      {"local a = )\n", "main.txt:1:11: error:"},
      // In lib.txt's second line.
      {"local a = 1\nlocal b = 2\nlocal c = )\n", "lib.txt:2:11: error:"},
      // In main.txt's line 2, after the removed comment: the column counts the comment's bytes.
      {"local a = 1\nlocal b = 2\nlocal c = 3\nx = )\n", "main.txt:2:14: error:"},
      // Past the last line feed of the last piece: lines go on from it.
      {"local a = 1\nlocal b = 2\nlocal c = 3\nx = 1\n\n)", "main.txt:4:1: error:"},
  };
  for (const Case& c : cases) {
    g_printed.clear();
    EXPECT_EQ(CompileMapped(c.text, kPieces), SQ_ERROR) << c.text;
    EXPECT_EQ(g_printed.rfind(c.expected, 0), 0u) << c.text << " -> " << g_printed;
  }
}

TEST_F(LineMapTest, CallStackFramesNameTheSourceAndItsOwnLine) {
  const std::string text =
      "function f() {\n"
      "  return 1\n"
      "}\n"
      "function g() {\n"
      "  return missing\n"
      "}\n"
      "g()\n";
  const std::vector<SQLinePiece> pieces = {
      {1, 1, "main.txt", 1, 1}, {4, 1, "scene\\lib.txt", 10, 1}, {7, 1, "main.txt", 20, 1}};
  ASSERT_EQ(CompileMapped(text, pieces), SQ_OK);
  sq_pushroottable(v_);
  EXPECT_EQ(sq_call(v_, 1, SQFalse, SQTrue), SQ_ERROR);
  EXPECT_NE(g_printed.find("  at g (scene\\lib.txt:11)\n"), std::string::npos) << g_printed;
  EXPECT_NE(g_printed.find("  at main (main.txt:20)\n"), std::string::npos) << g_printed;
}

TEST_F(LineMapTest, WithoutPiecesOrBeforeTheFirstTheBufferKeepsItsOwnPositions) {
  EXPECT_EQ(CompileMapped("\n)", {}), SQ_ERROR);
  EXPECT_EQ(g_printed.rfind("merged:2:1: error:", 0), 0u) << g_printed;
  g_printed.clear();
  EXPECT_EQ(CompileMapped("\n)", {{2, 5, "late.txt", 9, 1}}), SQ_ERROR);
  EXPECT_EQ(g_printed.rfind("merged:2:1: error:", 0), 0u) << g_printed;
  // Pieces out of order are dropped, not followed.
  g_printed.clear();
  EXPECT_EQ(CompileMapped("\n)", {{1, 1, "a.txt", 5, 1}, {1, 1, "b.txt", 50, 1}}), SQ_ERROR);
  EXPECT_EQ(g_printed.rfind("a.txt:6:1: error:", 0), 0u) << g_printed;
  EXPECT_EQ(sq_compilebuffermapped(v_, ")", 1, "x", SQFalse, nullptr, 3), SQ_ERROR);
}

}  // namespace
