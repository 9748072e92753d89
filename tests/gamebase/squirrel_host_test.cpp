// The scene-script host: its preprocessor (byte-exact, on files in a temporary folder), loading with error
// positions across includes, typed arguments of bound member functions, and the print function.
#include "gamebase/script/squirrel_host.h"

#include "base/debug/debug_print.h"
#include "squirrel/sqstd/sqstdaux.h"
#include "support/debug_capture.h"
#include "support/temp_folder.h"

#include <gtest/gtest.h>

#include <iterator>
#include <map>
#include <random>
#include <string>
#include <vector>

namespace {

using VaduZiriZOV4er::Base::Auxiliary::IsDebugPrintEnabled;
using VaduZiriZOV4er::Base::Auxiliary::SetDebugPrintEnabled;
using VaduZiriZOV4er::GameBase::CSquirrel;
using VaduZiriZOV4er::GameBase::CSquirrelSource;
using VaduZiriZOV4er::GameBase::ISqFuncObj;
using VaduZiriZOV4er::GameBase::RegisterSqMemberFunc;
using VaduZiriZOV4er::GameBase::SqMemberFuncTrampoline;
using VaduZiriZOV4er::GameBase::SquirrelPrint;

// Debug output switched on or off for one test, and every line captured.
class DebugOutput {
 public:
  // was_ is declared ahead of capture_, so the process-wide switch is read before anything is
  // changed. Objects that nest unwind in reverse order, each putting back the setting it found.
  explicit DebugOutput(bool on) : was_(IsDebugPrintEnabled()) { SetDebugPrintEnabled(on); }
  ~DebugOutput() { SetDebugPrintEnabled(was_); }
  std::vector<std::string> Lines() { return capture_.Lines(); }
  // The captured lines that contain text.
  std::vector<std::string> With(const std::string& text) {
    std::vector<std::string> found;
    for (const std::string& line : capture_.Lines()) {
      if (line.find(text) != std::string::npos) found.push_back(line);
    }
    return found;
  }

 private:
  bool was_;
  orvane_test::DebugCapture capture_;
};

// ---- the preprocessor -----------------------------------------------------------------------------------------

// "表" in CP932 (its trail byte is 0x5C, the backslash) and in UTF-8 (the file system's names).
const std::string kHyoCp932 = "\x95\x5C";
const std::string kHyoUtf8 = "\xE8\xA1\xA8";

struct PreprocessCase {
  // Streamed into the failure messages, since the cases share one loop and one set of assertions.
  const char* what;
  std::map<std::string, std::string> files;  // native names (UTF-8) and their bytes; "main.txt" is loaded
  std::string expected;
};

TEST(SquirrelPreprocessorTest, OutputIsByteExact) {
  const PreprocessCase cases[] = {
      {"a file including itself", {{"main.txt", "a#include \"main.txt\"b"}}, "ab"},
      {"two including each other",
       {{"main.txt", "A#include \"b.txt\"Z"}, {"b.txt", "B#include \"main.txt\"C"}},
       "ABCZ"},
      {"one included twice", {{"main.txt", "#include \"l.txt\"|#include \"l.txt\"|"}, {"l.txt", "L"}}, "L||"},
      {"a trail byte 0x5C in a string", {{"main.txt", "s = \"" + kHyoCp932 + "\"; // c\nt"}},
       "s = \"" + kHyoCp932 + "\"; \nt"},
      {"a trail byte 0x5C in an include name",
       {{"main.txt", "<#include \"" + kHyoCp932 + ".txt\">"}, {kHyoUtf8 + ".txt", "T"}},
       "<T>"},
      {"a lone #", {{"main.txt", "a#b\n#pragma x\n"}}, "ab\npragma x\n"},
      {"#include at the very end", {{"main.txt", "x#include"}}, "xinclude"},
      {"the angle form and mixed closing bytes",
       {{"main.txt", "#include <l.txt>\n#include \"sub\\m.txt>\n"}, {"l.txt", "L"}, {"sub/m.txt", "M"}},
       "L\nM\n"},
      {"block and line comments over lines", {{"main.txt", "a/*1\n2\n*/b//c\nd /* x */e"}}, "a\n\nb\nd e"},
      {"a comments-only file", {{"main.txt", "//x\n/*y\r\n*/// z\n/* open"}}, "\n\n\n"},
      {"comment and # bytes inside literals",
       {{"main.txt", "s = \"http://x\"; t = \"a#b\\\"/*\"; c = '#'; v = @\"a\"\"//\"\"\" // r\n"}},
       "s = \"http://x\"; t = \"a#b\\\"/*\"; c = '#'; v = @\"a\"\"//\"\"\" \n"},
      {"a stray quote ends at its line", {{"main.txt", "s = \"open\n// gone\nx"}}, "s = \"open\n\nx"},
      {"a lone lead byte at the end", {{"main.txt", "a\x82"}}, "a\x82"},
      {"an empty file", {{"main.txt", ""}}, ""},
  };
  for (const PreprocessCase& c : cases) {
    // A new folder for each case, so that an l.txt or b.txt of an earlier case cannot satisfy an
    // include here.
    orvane_test::TempFolder tmp;
    for (const auto& [name, bytes] : c.files) {
      // Only the part before the first slash is created, so a case may place files one folder deep
      // and no deeper.
      if (name.find('/') != std::string::npos) mkdir(tmp.Native(name.substr(0, name.find('/'))).c_str(), 0700);
      tmp.WriteNative(name, bytes);
    }
    CSquirrelSource source;
    // A failure ends the whole test here, because the text of a failed run means nothing to the
    // comparison below.
    ASSERT_TRUE(CSquirrel::Preprocess(tmp.Path("main.txt"), &source)) << c.what;
    EXPECT_EQ(source.text, c.expected) << c.what;
  }
}

TEST(SquirrelPreprocessorTest, AbsoluteNamesAndTheIncludeList) {
  orvane_test::TempFolder tmp;
  mkdir(tmp.Native("sub").c_str(), 0700);
  // The relative name counts from the folder of the including file, so it leads from sub back to
  // main.txt. That file is already being read, and the different spelling must not make it a new
  // one.
  tmp.WriteNative("sub/l.txt", "L#include \"../main.txt\"");
  tmp.WriteNative("main.txt", "[#include \"" + tmp.Path("sub\\l.txt") + "\"]");
  CSquirrelSource source;
  ASSERT_TRUE(CSquirrel::Preprocess(tmp.Path("main.txt"), &source));
  EXPECT_EQ(source.text, "[L]");
  // The list holds full names in the order of first reading, the loaded file first, and the
  // repeated main.txt is not entered again.
  EXPECT_EQ(source.includes, (std::vector<std::string>{tmp.Path("main.txt"), tmp.Path("sub\\l.txt")}));
}

TEST(SquirrelPreprocessorTest, AFileThatCannotBeReadFailsTheLoadWithOneLine) {
  orvane_test::TempFolder tmp;
  tmp.WriteNative("main.txt", "a\nb #include \"lib.txt\"\n");
  tmp.WriteNative("lib.txt", "x\n\n#include \"nope.txt\"\ny");
  // Debug output is off, yet the lines below are expected: an unreadable script is reported in
  // either mode.
  DebugOutput log(false);
  CSquirrelSource source;
  EXPECT_FALSE(CSquirrel::Preprocess(tmp.Path("main.txt"), &source));
  const auto lines = log.Lines();
  // The failure lies two files deep, but only the innermost include reports it; main.txt adds no
  // line of its own.
  ASSERT_EQ(lines.size(), 1u) << testing::PrintToString(lines);
  // The position belongs to the file holding the directive: nope.txt is named on the third line of
  // lib.txt, after "x" and an empty line.
  EXPECT_NE(lines[0].find("\"" + tmp.Path("nope.txt") + "\" included at " + tmp.Path("lib.txt") + ":3"),
            std::string::npos)
      << lines[0];

  EXPECT_FALSE(CSquirrel::Preprocess(tmp.Path("none.txt"), &source));
  // The capture keeps collecting through the test, so the counts here and below include the
  // earlier failures.
  EXPECT_EQ(log.With("CSquirrel::Load()").size(), 2u);
  // A folder is no script.
  mkdir(tmp.Native("folder").c_str(), 0700);
  tmp.WriteNative("main.txt", "#include \"folder\"\n");
  EXPECT_FALSE(CSquirrel::Preprocess(tmp.Path("main.txt"), &source));
  EXPECT_EQ(log.With("CSquirrel::Load() cannot read the script \"" + tmp.Path("folder") + "\" included at ").size(),
            1u)
      << testing::PrintToString(log.Lines());
  EXPECT_EQ(log.Lines().size(), 3u) << testing::PrintToString(log.Lines());
  // The word followed by a blank is a directive and needs a name, unlike the bare word at the end
  // of a file, which the byte-exact cases let through as plain text.
  tmp.WriteNative("main.txt", "a #include \n");
  EXPECT_FALSE(CSquirrel::Preprocess(tmp.Path("main.txt"), &source));
  EXPECT_EQ(log.With("without a file name at " + tmp.Path("main.txt") + ":1").size(), 1u);
}

TEST(SquirrelPreprocessorTest, IncludeChainsAreBounded) {
  orvane_test::TempFolder tmp;
  const int deepest = CSquirrel::kMaxIncludeDepth + 1;
  // c<i> includes c<i+1>: from c0, c<deepest> lies one level past the bound; from c1 it lies at the bound, and
  // its include of c1, read before, is no deeper file.
  for (int i = 0; i <= deepest; ++i) {
    // Every file adds exactly one byte, a digit or the final E, so the length of the output counts
    // the files read.
    tmp.WriteNative("c" + std::to_string(i) + ".txt",
                    i < deepest ? "#include \"c" + std::to_string(i + 1) + ".txt\"" + std::to_string(i % 10)
                                : "#include \"c1.txt\"E");
  }
  DebugOutput log(false);
  CSquirrelSource source;
  EXPECT_TRUE(CSquirrel::Preprocess(tmp.Path("c1.txt"), &source));  // a chain of exactly the bound
  // From c1 to c64 there are 64 digits, and c65 adds its E: 65 bytes for a bound of 64.
  EXPECT_EQ(source.text.size(), static_cast<size_t>(CSquirrel::kMaxIncludeDepth) + 1);
  EXPECT_FALSE(CSquirrel::Preprocess(tmp.Path("c0.txt"), &source));
  const auto lines = log.With("CSquirrel::Load()");
  // Giving up at the bound writes one line, not one for each of the open files on the way back.
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_NE(lines[0].find("deeper than 64"), std::string::npos) << lines[0];
}

// ---- loading --------------------------------------------------------------------------------------------------

// A host with a machine opened as the script scene opens it: error reporters and the print function.
class SquirrelHostTest : public ::testing::Test {
 protected:
  // The reporters and the print function are set before the host receives the machine. The tests
  // leave closing it to the host.
  void SetUp() override {
    HSQUIRRELVM v = sq_open(1024);
    sqstd_seterrorhandlers(v);
    sq_setprintfunc(v, SquirrelPrint);
    host.SetVM(v);
  }
  // The integer global `name`, or with call the integer result of calling it without arguments; -999 when there
  // is none.
  int Global(const char* name, bool call = false) {
    HSQUIRRELVM v = host.GetVM();
    // The height is noted first and restored at the end, so each way through leaves the stack as
    // it was, whatever the lookup or the call pushed.
    const SQInteger top = sq_gettop(v);
    SQInteger value = -999;
    sq_pushroottable(v);
    sq_pushstring(v, name, -1);
    // On success the key on the stack is replaced by the value found; on failure value keeps its
    // -999.
    if (SQ_SUCCEEDED(sq_get(v, -2))) {
      // The root table is the called function's "this", which Squirrel counts as a parameter,
      // hence the 1 in the call.
      if (call) sq_pushroottable(v);
      if (!call || SQ_SUCCEEDED(sq_call(v, 1, SQTrue, SQTrue))) sq_getinteger(v, -1, &value);
    }
    sq_settop(v, top);
    return value;
  }

  orvane_test::TempFolder tmp;
  CSquirrel host;
};

TEST_F(SquirrelHostTest, CompileErrorsNameTheirFileLineAndColumnOnlyInDebugMode) {
  mkdir(tmp.Native("scene").c_str(), 0700);
  tmp.WriteNative("scene/main.txt", "x <- 1 // one\ny <- 2\n/* two\n*/ z <- )\n");
  tmp.WriteNative("scene/lib.txt", "// lib\nfunction f() {\n  return (1 +\n}\n");
  tmp.WriteNative("scene/user.txt", "a <- 1\n#include \"lib.txt\"\nb <- 2\n");
  // The scripts are loaded by relative names, which need the current folder, and the messages
  // repeat those names in the same relative form.
  orvane_test::ScopedCurrentFolder here(tmp.Native());
  {
    // The block ends this capture and restores the switch before the silent one below begins.
    DebugOutput log(true);
    EXPECT_FALSE(host.Load("scene\\main.txt"));
    // The error on the line after a line comment and a block comment names its true line.
    EXPECT_EQ(log.With(": error: ").size(), 1u);
    EXPECT_EQ(log.With("scene\\main.txt:4:9: error: unexpected ')'").size(), 1u) << testing::PrintToString(log.Lines());
    EXPECT_FALSE(host.Load("scene\\user.txt"));
    EXPECT_EQ(log.With("scene\\lib.txt:4:1: error: ").size(), 1u) << testing::PrintToString(log.Lines());
  }
  DebugOutput quiet(false);
  EXPECT_FALSE(host.Load("scene\\main.txt"));
  // The streamed expression is evaluated only when the check fails, so the index is not applied to
  // an empty list.
  EXPECT_TRUE(quiet.Lines().empty()) << quiet.Lines()[0];
  // A failed compile must leave nothing behind on the machine's stack.
  EXPECT_EQ(sq_gettop(host.GetVM()), 0);
}

TEST_F(SquirrelHostTest, LoadRunsTheTopLevelAndKeepsItsFunctions) {
  tmp.WriteNative("main.txt",
                  "#include \"lib.txt\"\n"
                  "function twice(n) { return n * 2 }\n"
                  "function answer() { return twice(base) }\n"
                  "s <- \"a#b//c\"\n"
                  "n <- s.len()\n");
  tmp.WriteNative("lib.txt", "base <- 21 // the base\n");
  EXPECT_TRUE(host.Load(tmp.Path("main.txt")));
  // The function is called after Load has returned, so both it and the global it reads from
  // lib.txt, 21 doubled, must have outlived the run.
  EXPECT_EQ(Global("answer", true), 42);
  // All six characters of a#b//c count: the # and the slashes inside a literal are no directive
  // and no comment.
  EXPECT_EQ(Global("n"), 6);
  EXPECT_EQ(sq_gettop(host.GetVM()), 0);  // the compiled closure is gone

  // A runtime error in the top-level code is reported (with the included file's own line) and still loads.
  tmp.WriteNative("bad.txt", "function ok() { return 7 }\n#include \"fail.txt\"\n");
  tmp.WriteNative("fail.txt", "\n\nlocal x = missing\n");
  DebugOutput log(true);
  // Load answers whether the script could be read and compiled; an error while its top level runs
  // does not turn the result to false.
  EXPECT_TRUE(host.Load(tmp.Path("bad.txt")));
  EXPECT_EQ(log.With("runtime error: the slot 'missing' does not exist").size(), 1u)
      << testing::PrintToString(log.Lines());
  EXPECT_EQ(log.With("  at main (" + tmp.Path("fail.txt") + ":3)").size(), 1u) << testing::PrintToString(log.Lines());
  // ok was defined ahead of the failing include, and what ran before the error stays in place.
  EXPECT_EQ(Global("ok", true), 7);

  // An empty text compiles as an empty script.
  tmp.WriteNative("empty.txt", "// nothing\n");
  EXPECT_TRUE(host.Load(tmp.Path("empty.txt")));
  EXPECT_FALSE(host.Load(tmp.Path("missing.txt")));
  EXPECT_FALSE(host.IsSuspended());
}

// ---- binding --------------------------------------------------------------------------------------------------

// A test object whose bound functions read their arguments by position.
struct Probe {
  // Counts Read alone; Other leaves it unchanged, which later shows which of the two was called.
  int calls = 0;
  std::vector<std::string> read;
  int Read(CSquirrel* s) {
    ++calls;
    // Positions start at 0 for the first script argument. Seven are asked for while the scripts
    // pass four or five, so the last ones test arguments left out.
    read = {std::to_string(s->GetInt(0)), std::to_string(s->GetFloat(1)), s->GetBool(2) ? "true" : "false",
            s->GetString(3), std::to_string(s->GetInt(4)), s->GetString(5), s->GetBool(6) ? "true" : "false"};
    // An argument of 5 gives 11, and a refused one, read as 0, gives 1, so the result shows
    // whether the function ran even when its argument was not accepted.
    s->PushInt(s->GetInt(0) * 2 + 1);
    // The number of results: 1 tells Squirrel that the value pushed last is the return value.
    return 1;
  }
  int Other(CSquirrel* s) {
    s->PushString("other");
    return 1;
  }
};

TEST_F(SquirrelHostTest, BoundMembersReadStrictlyTypedArgumentsByPosition) {
  Probe probe;
  // The binding works on this very object through its address, so probe must live for as long as a
  // script may call Read.
  RegisterSqMemberFunc("Read", &Probe::Read, &probe, &host);
  tmp.WriteNative("main.txt", "r <- Read(5, 1.5, true, \"s\", 9)\nq <- Read(2.5, 3, 1, 4)\n");
  ASSERT_TRUE(host.Load(tmp.Path("main.txt")));
  // Both calls arrive although the types in the second do not fit: a mismatch gives empty values,
  // not an error. The list in read holds that second call only, as each call overwrites it.
  EXPECT_EQ(probe.calls, 2);
  EXPECT_EQ(Global("r"), 11);
  EXPECT_EQ(Global("q"), 1);
  // A float is no integer, an integer no float or bool, an integer no string; left-out arguments are empty.
  EXPECT_EQ(probe.read, (std::vector<std::string>{"0", "0.000000", "false", "", "0", "", "false"}));

  tmp.WriteNative("typed.txt", "Read(5, 1.5, true, \"s\", 9)\n");
  ASSERT_TRUE(host.Load(tmp.Path("typed.txt")));
  EXPECT_EQ(probe.read, (std::vector<std::string>{"5", "1.500000", "true", "s", "9", "", "false"}));

  // A second binding under the same name replaces the first.
  RegisterSqMemberFunc("Read", &Probe::Other, &probe, &host);
  tmp.WriteNative("again.txt", "o <- Read(1) == \"other\" ? 1 : 0\n");
  ASSERT_TRUE(host.Load(tmp.Path("again.txt")));
  EXPECT_EQ(Global("o"), 1);
  // Two calls came from main.txt and one from typed.txt; the one in again.txt went to Other.
  EXPECT_EQ(probe.calls, 3);
  // Replacing the name in the script does not free the first function object; the host keeps both.
  EXPECT_EQ(host.GetFuncObjCount(), 2u);
}

TEST_F(SquirrelHostTest, TheTrampolineRefusesAFreeVariableThatIsNoUserPointer) {
  HSQUIRRELVM v = host.GetVM();
  sq_pushroottable(v);
  sq_pushstring(v, "WithNumber", -1);
  sq_pushinteger(v, 5);
  // The closure takes the 5 off the stack as its one free variable, the place where the trampoline
  // looks for its object.
  sq_newclosure(v, SqMemberFuncTrampoline, 1);
  // The slot goes into the root table, three below the top under the name and the closure, and
  // both of these are popped.
  sq_newslot(v, -3, SQFalse);
  sq_pushstring(v, "WithNothing", -1);
  sq_newclosure(v, SqMemberFuncTrampoline, 0);
  sq_newslot(v, -3, SQFalse);
  sq_pop(v, 1);
  for (const char* call : {"WithNumber(1)", "WithNothing()"}) {
    tmp.WriteNative("main.txt", std::string(call) + "\n");
    DebugOutput log(true);
    // The refusal is raised as a runtime error of the script, so the load itself still succeeds.
    EXPECT_TRUE(host.Load(tmp.Path("main.txt")));
    EXPECT_EQ(log.With("runtime error: invalid this pointer").size(), 1u) << call;
  }
}

struct CountedFuncObj : ISqFuncObj {
  // The counter belongs to the caller and must outlive the object, because the destructor writes
  // to it.
  explicit CountedFuncObj(int* destroyed) : destroyed_(destroyed) {}
  ~CountedFuncObj() { ++*destroyed_; }
  int Call() override { return 0; }
  int* destroyed_;
};

TEST_F(SquirrelHostTest, CloseFreesEveryFunctionObjectAndIsHarmlessTwice) {
  Probe probe;
  RegisterSqMemberFunc("Read", &Probe::Read, &probe, &host);
  int destroyed = 0;
  // The host takes ownership of the object, so the test does not delete it.
  host.AddFuncObj(new CountedFuncObj(&destroyed));
  host.Close();
  EXPECT_EQ(destroyed, 1);  // through the base pointer
  EXPECT_EQ(host.GetVM(), nullptr);
  EXPECT_EQ(host.GetFuncObjCount(), 0u);
  // The second call finds no machine and an empty list, and must not free anything again.
  host.Close();

  // Without a machine: nothing is bound or loaded, getters are empty and pushers do nothing.
  RegisterSqMemberFunc("Read", &Probe::Read, &probe, &host);
  EXPECT_EQ(host.GetFuncObjCount(), 0u);
  tmp.WriteNative("main.txt", "x <- 1\n");
  EXPECT_FALSE(host.Load(tmp.Path("main.txt")));
  EXPECT_FALSE(host.GetBool(0));
  EXPECT_EQ(host.GetInt(0), 0);
  EXPECT_EQ(host.GetFloat(0), 0.0f);
  EXPECT_EQ(host.GetString(0), "");
  host.PushInt(1);
  EXPECT_FALSE(host.IsSuspended());
}

// ---- print ----------------------------------------------------------------------------------------------------

TEST(SquirrelPrintTest, FormatsIntoItsBufferAndCutsAtACharacterBoundary) {
  DebugOutput log(true);
  // No machine is passed, so printing must work without one. The line break at the end does not
  // appear in the captured line.
  SquirrelPrint(nullptr, "%f|%s\n", 2.5, "x");
  const std::string ascii(3000, 'a');
  SquirrelPrint(nullptr, "%s", ascii.c_str());
  // A double-byte character across the cut goes whole.
  std::string kana(2046, 'b');
  for (int i = 0; i < 400; ++i) kana += "\x82\xA0";
  SquirrelPrint(nullptr, "%s", kana.c_str());
  const auto lines = log.Lines();
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_EQ(lines[0], "2.500000|x");
  EXPECT_EQ(lines[1], std::string(2047, 'a'));
  EXPECT_EQ(lines[2], std::string(2046, 'b'));

  // Created while log is alive and destroyed before it, so the switch goes back to on and then to
  // the value found at the start.
  DebugOutput off(false);
  SquirrelPrint(nullptr, "%s", "dropped");
  EXPECT_TRUE(off.Lines().empty());
}

}  // namespace

namespace {

// Offsets of the starts of lines of a text.
std::vector<size_t> LineStarts(const std::string& text) {
  // The first line starts at 0 even in an empty text, and a final line break adds a start equal to
  // the size. "a\nb" gives 0 and 2.
  std::vector<size_t> starts{0};
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\n') starts.push_back(i + 1);
  }
  return starts;
}

// Every piece of the output is the bytes of its file at the position it names, and the pieces cover the output.
::testing::AssertionResult PiecesMatchTheirFiles(const CSquirrelSource& source,
                                                 const std::map<std::string, std::string>& byFullPath) {
  const std::vector<size_t> outStarts = LineStarts(source.text);
  std::vector<size_t> offsets;
  for (const CSquirrelSource::Piece& p : source.pieces) {
    // Lines count from 1. The check comes first because the next line uses the number as an index.
    if (p.line < 1 || static_cast<size_t>(p.line) > outStarts.size()) return ::testing::AssertionFailure() << "line";
    offsets.push_back(outStarts[p.line - 1] + static_cast<size_t>(p.column) - 1);
  }
  if (!source.text.empty() && (offsets.empty() || offsets[0] != 0)) return ::testing::AssertionFailure() << "start";
  for (size_t i = 0; i < source.pieces.size(); ++i) {
    const CSquirrelSource::Piece& p = source.pieces[i];
    // A piece names its file by its index in the include list, and that full name is the key of
    // the map. An unknown index or name throws.
    const std::string& file = byFullPath.at(source.includes.at(p.file));
    const std::vector<size_t> fileStarts = LineStarts(file);
    const size_t from = fileStarts.at(p.fileLine - 1) + static_cast<size_t>(p.fileColumn) - 1;
    // A piece has no length of its own: it reaches to the start of the next one, and the last to
    // the end of the text.
    const size_t end = i + 1 < offsets.size() ? offsets[i + 1] : source.text.size();
    // An empty or backward piece is refused first, which also keeps the unsigned subtraction from
    // wrapping. Together with the start at 0, this leaves no gap between pieces.
    if (end <= offsets[i] || source.text.compare(offsets[i], end - offsets[i], file, from, end - offsets[i]) != 0) {
      return ::testing::AssertionFailure() << "piece " << i << " differs from its file";
    }
  }
  return ::testing::AssertionSuccess();
}

TEST(SquirrelPreprocessorTest, RandomTextKeepsItsPiecesTrueAndLoadsCleanly) {
  const char* const kTokens[] = {"a",  " ", "\n", "/",  "*",  "//", "/*", "*/", "\"", "'", "@\"", "\\", "#",
                                 "<",  ">", "x = 1\n", "\x82\xA0", "\x95\x5C", "\x81", "#include \"b.txt\"",
                                 "#include <main.txt>", "#include", "\r\n", "\"\"", "function f() { return 1 }\n"};
  // A fixed seed with plain remainders instead of a library distribution gives the same texts on
  // each platform, so a failing round can be repeated by its number.
  std::mt19937 random(93);
  orvane_test::TempFolder tmp;
  DebugOutput quiet(false);
  int preprocessed = 0;
  CSquirrel host;
  // One machine serves all rounds, so each load also runs on whatever the earlier ones left
  // behind.
  host.SetVM(sq_open(64));
  for (int round = 0; round < 120; ++round) {
    std::map<std::string, std::string> files;
    for (const char* name : {"main.txt", "b.txt"}) {
      std::string text;
      // From 0 to 39 tokens, so empty files occur as well.
      const int tokens = static_cast<int>(random() % 40);
      for (int t = 0; t < tokens; ++t) text += kTokens[random() % std::size(kTokens)];
      tmp.WriteNative(name, text);
      // Keyed by the full path, the form in which the include list names its files.
      files[tmp.Path(name)] = text;
    }
    // A directive may name a file that does not exist: such a round only loads.
    CSquirrelSource source;
    if (CSquirrel::Preprocess(tmp.Path("main.txt"), &source)) {
      ++preprocessed;
      ASSERT_TRUE(PiecesMatchTheirFiles(source, files)) << "round " << round;
    }
    // The result is ignored, since most random text is no valid script; the load only has to
    // return.
    host.Load(tmp.Path("main.txt"));
  }
  // More than half of the 120 rounds must reach the piece check, or the test would pass while
  // proving little.
  EXPECT_GT(preprocessed, 60);
}

}  // namespace
