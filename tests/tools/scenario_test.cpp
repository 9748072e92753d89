#include "tools/scenario/scenario_source.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "support/run_program.h"
#include "support/temp_folder.h"
#include "talk/script/script_command.h"

namespace {

using VaduZiriZOV4er::GameLibrary::BuildScriptImage;
using VaduZiriZOV4er::GameLibrary::CScriptCommandControl;
using VaduZiriZOV4er::GameLibrary::SCRIPT_COMMAND;
using VaduZiriZOV4er::Tools::CompileScenario;
using VaduZiriZOV4er::Tools::DumpScenario;
using VaduZiriZOV4er::Tools::ScenarioError;
using orvane_test::TempFolder;

// Sources are UTF-8, while plain literals here are compiled to CP932.
std::string U8(const char8_t* text) { return reinterpret_cast<const char*>(text); }

std::vector<SCRIPT_COMMAND> Compile(const std::string& source) {
  std::vector<SCRIPT_COMMAND> records;
  ScenarioError error;
  EXPECT_TRUE(CompileScenario(source, "t.scn", &records, &error)) << error.Format();
  return records;
}

TEST(ScenarioWriter, SourceErrorsNameLineAndColumn) {
  struct Case {
    std::string body;  // after the header line, unless it starts with "!"
    int line;
    int column;
  };
  const Case cases[] = {
      {"!scenario 1\n", 1, 1},
      {"!orvane-scenario 1 extra\n", 1, 19},
      {"  Foo x=1\n", 2, 3},
      {"Wait time=1 tme=2\n", 2, 13},
      {"Wait time=1 p0=2\n", 2, 13},
      {"Wait p32=1\n", 2, 6},
      {"Wait time\n", 2, 6},
      {"Wait time=12a\n", 2, 11},
      {"Wait time=4294967296\n", 2, 11},
      {"Wait time=-2147483649\n", 2, 11},
      {"Wait time=\"5\"\n", 2, 11},
      {"LoadBg file=12\n", 2, 13},
      {"LoadBg file=\"abc\n", 2, 17},
      {"LoadBg file=\"a\\qb\"\n", 2, 15},
      {"LoadBg file=\"\\x00\"\n", 2, 14},
      {"LoadBg file=\"a\"x\n", 2, 16},
      {U8(u8"ShowMsg text=\"あ😀\"\n"), 2, 16},
      {"ShowMsg time=*a\n", 2, 9},
      {"Wait next=*nowhere\n", 2, 11},
      {"Wait p0=*a\n*a\nWait\n", 2, 9},
      {"*a\nWait\n*a\nWait\n", 4, 1},
      {"Wait\n\n*end\n", 4, 1},
      {"*a Wait\n", 2, 4},
      {"Wait\n\tWait\xff\n", 3, 6},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.body);
    const std::string source =
        c.body[0] == '!' ? c.body.substr(1) : "orvane-scenario 1\n" + c.body;
    std::vector<SCRIPT_COMMAND> records;
    ScenarioError error;
    EXPECT_FALSE(CompileScenario(source, "t.scn", &records, &error));
    EXPECT_EQ(error.line, c.line);
    EXPECT_EQ(error.column, c.column);
    EXPECT_FALSE(error.message.empty());
    EXPECT_EQ(error.Format().rfind("t.scn:" + std::to_string(c.line) + ":" + std::to_string(c.column) + ": ", 0),
              0u);
  }
}

TEST(ScenarioWriter, RecordsFollowTheSourceLines) {
  const std::vector<SCRIPT_COMMAND> r = Compile(U8(
      u8"orvane-scenario 1\n"
      "# a comment\n"
      "ShowMsg name=\"美咲\" text=\"あ\\n\\\"\\\\\" volume=-5 p7=0x7FFFFFFF s31=\"z\"  # trailing\n"
      "*loop\n"
      "code=23 p0=0xFFFFFFFF jump15=*loop next=*loop r1=4 header=\"h\"\n"));
  ASSERT_EQ(r.size(), 3u);
  EXPECT_EQ(r[0].line, 1);
  EXPECT_EQ(r[0].next, 3);
  EXPECT_EQ(r[1].line, 3);
  EXPECT_EQ(r[1].code, 5);
  EXPECT_EQ(r[1].str[0], "\x94\xfc\x8d\xe7");  // CP932
  EXPECT_EQ(r[1].str[1], "\x82\xa0\n\"\\");
  EXPECT_EQ(r[1].param[0], -5);
  EXPECT_EQ(r[1].param[7], 0x7FFFFFFF);
  EXPECT_EQ(r[1].str[31], "z");
  EXPECT_EQ(r[1].next, 5);
  EXPECT_EQ(r[2].line, 5);
  EXPECT_EQ(r[2].code, 23);
  EXPECT_EQ(r[2].param[0], -1);
  EXPECT_EQ(r[2].jump[15], 5);
  EXPECT_EQ(r[2].next, 5);
  EXPECT_EQ(r[2].reserved1, 4);
  EXPECT_EQ(r[2].header_text, "h");
}

TEST(ScenarioWriter, DumpRebuildsScriptsTheWriterDidNotMake) {
  std::vector<SCRIPT_COMMAND> records(4);
  records[0].line = 40;  // no entry record first; ids out of source order
  records[0].code = 199;
  records[0].next = 12345;  // dangling
  records[0].str[3] = "\x82\xa0\x81";  // a lead byte without its trail byte
  records[0].str[4] = "\x87\x40\xed\x40\x01\x7f";  // characters that do not come back the same, control bytes
  records[1].line = 2;
  records[1].code = 5;
  records[1].jump[2] = 40;
  records[1].reserved2 = -7;
  records[1].header_text = "ヘッダ";
  records[2].line = 0;
  records[2].code = 61;
  records[2].next = 1;
  records[3].line = 1;
  records[3].next = 40;
  const std::vector<std::uint8_t> image = BuildScriptImage(records);
  std::string source, error;
  ASSERT_TRUE(DumpScenario(image, &source, &error)) << error;
  EXPECT_EQ(BuildScriptImage(Compile(source)), image) << source;

  // Forms the writer never makes are refused instead of dumped wrongly.
  std::vector<std::uint8_t> trailing = image;
  trailing.push_back(0);
  EXPECT_FALSE(DumpScenario(trailing, &source, &error));
  std::vector<std::uint8_t> terminatorOnly = BuildScriptImage({SCRIPT_COMMAND{}});
  const std::uint32_t one = 1;
  std::memcpy(terminatorOnly.data() + 23 + 212, &one, 4);
  terminatorOnly.insert(terminatorOnly.begin() + 23 + 216, 0);
  EXPECT_FALSE(DumpScenario(terminatorOnly, &source, &error));
  EXPECT_FALSE(DumpScenario({1, 2, 3}, &source, &error));
}

#ifdef ORVANE_SCENARIO_TOOL
TEST(ScenarioTool, CompileWritesTheScriptTheGameLoadsOrNothing) {
  TempFolder tmp;
  tmp.WriteNative("good.scn", U8(u8"orvane-scenario 1\nShowMsg text=\"こんにちは\"\n"));
  tmp.WriteNative("bad.scn", "orvane-scenario 1\nShowMsg text=\"x\"\nWait time=x\n");
  EXPECT_EQ(orvane_test::RunProgram({ORVANE_SCENARIO_TOOL, "compile", tmp.Native("good.scn"), tmp.Native("a.txt")}),
            0);
  EXPECT_EQ(orvane_test::RunProgram({ORVANE_SCENARIO_TOOL, "compile", tmp.Native("bad.scn"), tmp.Native("b.txt")}),
            1);
  EXPECT_EQ(tmp.ReadNative("b.txt"), "");
  EXPECT_EQ(orvane_test::RunProgram({ORVANE_SCENARIO_TOOL, "dump", tmp.Native("a.txt")}), 0);
  EXPECT_EQ(orvane_test::RunProgram({ORVANE_SCENARIO_TOOL, "dump", tmp.Native("bad.scn")}), 1);
  EXPECT_EQ(orvane_test::RunProgram({ORVANE_SCENARIO_TOOL, "compile"}), 2);

  CScriptCommandControl control(nullptr);
  ASSERT_TRUE(control.Load(tmp.Path("a.txt")));
  EXPECT_EQ(control.GetCount(), 2u);
  EXPECT_EQ(control.FindCommand(2)->str[1], "こんにちは");
}
#endif

}  // namespace
