#include "tools/scenario/scenario_source.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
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
using VaduZiriZOV4er::Tools::ReadScenarioMessageLayout;
using VaduZiriZOV4er::Tools::ScenarioError;
using VaduZiriZOV4er::Tools::ScenarioMessageLayout;
using VaduZiriZOV4er::Tools::ScenarioReport;
using orvane_test::TempFolder;

// Sources are UTF-8, while plain literals here are compiled to CP932.
std::string U8(const char8_t* text) { return reinterpret_cast<const char*>(text); }

// The source must bring its own header line, unlike the body given to Report. It uses EXPECT
// because ASSERT cannot stand in a function that returns a value, so after a failure the caller
// goes on with whatever records came back.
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
    // The leading "!" only marks a case that brings its own first line and is cut off before
    // compiling.
    const std::string source =
        c.body[0] == '!' ? c.body.substr(1) : "orvane-scenario 1\n" + c.body;
    std::vector<SCRIPT_COMMAND> records;
    ScenarioError error;
    EXPECT_FALSE(CompileScenario(source, "t.scn", &records, &error));
    EXPECT_EQ(error.line, c.line);
    EXPECT_EQ(error.column, c.column);
    EXPECT_FALSE(error.message.empty());
    // Searching backwards from position 0 can match only at the start, so this checks that the
    // formatted error begins with file, line and column.
    EXPECT_EQ(error.Format().rfind("t.scn:" + std::to_string(c.line) + ":" + std::to_string(c.column) + ": ", 0),
              0u);
  }
}

// The result of the compile is dropped on purpose: callers judge by the report, which may hold
// warnings for a source that compiled.
ScenarioReport Report(const std::string& body, const ScenarioMessageLayout& layout = {}) {
  std::vector<SCRIPT_COMMAND> records;
  ScenarioReport report;
  CompileScenario("orvane-scenario 1\n" + body, "t.scn", layout, &records, &report);
  return report;
}

// Dumping the compiled records gives a source that compiles to the same bytes.
void ExpectDumpRoundTrip(const std::vector<SCRIPT_COMMAND>& records) {
  // Images are compared rather than sources, since one record can be written in several ways, for
  // example with volume=40 or p1=40. The ASSERT leaves only this helper, not the test that called
  // it.
  const std::vector<std::uint8_t> image = BuildScriptImage(records);
  std::string source, error;
  ASSERT_TRUE(DumpScenario(image, &source, &error)) << error;
  EXPECT_EQ(BuildScriptImage(Compile(source)), image) << source;
}

TEST(ScenarioWriter, LeftOutArgumentsTakeTheirDefaultsAndGivenValuesTurnTheirSwitchesOn) {
  struct Case {
    const char* line;
    int param;
    std::int32_t value;
  };
  // The number after each line is the index into param, the last one the value expected there. An
  // explicit 0 must survive, so volume=0 stays 0 while a left-out volume becomes 100. A value
  // given by number counts like one given by name: p15=128 turns on switch 19 just as bright=128
  // does.
  const Case cases[] = {
      // Sounds and voices play at full volume unless a volume is given.
      {"PlayBGM file=\"b.ogg\"", 1, 100},
      {"PlayBGM volume=0 file=\"b.ogg\"", 1, 0},
      {"PlaySE file=\"s.ogg\"", 1, 100},
      {"PlayVoice file=\"v.ogg\"", 1, 100},
      {"PlayVoice p1=40 file=\"v.ogg\"", 1, 40},
      {"MultiPlayVoice files=\"a\"", 1, 100},
      {"ShowMsg text=\"a\" voice=\"v\"", 0, 100},
      {"PushMessageLog text=\"a\"", 0, 100},
      // Setting a value turns its on/off switch on, unless the switch is given.
      {"ChangeSpriteInfo layer=5 bright=128", 19, 1},
      {"ChangeSpriteInfo layer=5 bright=128 setbright=0", 19, 0},
      {"ChangeSpriteInfo layer=5 bright=128", 15, 128},
      {"ChangeSpriteInfo layer=5 x=10", 16, 1},
      {"ChangeSpriteInfo layer=5 sx=500", 17, 1},
      {"ChangeSpriteInfo layer=5 yangle=64", 18, 1},
      {"ChangeSpriteInfo layer=5 blur=3", 21, 1},
      {"ChangeSpriteInfo layer=5 p15=128", 19, 1},
      {"ChangeSpriteInfo layer=5", 19, 0},
      {"FlushCmd fadeintime=100", 4, 1},
      {"FlushCmd fadeouttime=100", 6, 1},
      {"LoadSprite layer=3 in=1 file=\"a.bmp\"", 4, 1},
      {"DeleteSprite layer=3 outtime=300", 1, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    const std::vector<SCRIPT_COMMAND> r = Compile(std::string("orvane-scenario 1\n") + c.line + "\n");
    // Record 0 comes from the header line and record 1 from the command; the size is asserted
    // because the next line indexes record 1.
    ASSERT_EQ(r.size(), 2u);
    EXPECT_EQ(r[1].param[static_cast<std::size_t>(c.param)], c.value);
    ExpectDumpRoundTrip(r);
  }
  // A dump writes what the defaults and switches would otherwise change.
  std::vector<SCRIPT_COMMAND> records(1);
  // Compiling bright=200 alone would set param 19 to 1, so the dump has to say that the switch is
  // off.
  records[0].line = 2;
  records[0].code = 18;  // ChangeSpriteInfo: brightness given, its switch off
  records[0].param[15] = 200;
  ExpectDumpRoundTrip(records);
  // Here a left-out volume would come back as 100 and a left-out file would be refused, so the
  // dump cannot simply skip zero and empty values.
  records[0].code = 30;  // PlayBGM at volume 0 without a file
  records[0].param[15] = 0;
  ExpectDumpRoundTrip(records);
}

TEST(ScenarioWriter, ChecksWhatACommandNeedsAndWarnsOutsideTheDocumentedRanges) {
  struct Case {
    const char* line;
    bool error;
    int column;  // of the message; 0: no message
    const char* words;
  };
  // A missing argument is an error at the command itself, so two leading blanks move it to column
  // 3. A value out of range is only a warning, placed at the argument's name. An empty text counts
  // as given, and the limits belong to the range: time=60000 passes without a message. Ranges
  // differ by command, as slot ends at 29 for PlaySE but at 28 for StopVoice.
  const Case cases[] = {
      {"LoadBg", true, 1, "LoadBg needs file="},
      {"PlayBGM slot=0 volume=50", true, 1, "PlayBGM needs file="},
      {"  SetSEVolume slot=1", true, 3, "SetSEVolume needs volume="},
      {"ShowMsg name=\"a\"", true, 1, "ShowMsg needs text="},
      {"LoadBg file=\"\"", false, 0, ""},
      {"FlushCmd hold=2147483647", false, 10, "hold=2147483647 is outside 0 to 60000"},
      {"PlayBGM volume=150 file=\"b\"", false, 9, "volume=150 is outside 0 to 100"},
      {"PlaySE slot=30 file=\"b\"", false, 8, "slot=30 is outside 0 to 29"},
      {"StopVoice slot=29", false, 11, "slot=29 is outside 0 to 28"},
      {"SetBGMPan pan=-101", false, 11, "pan=-101 is outside -100 to 100"},
      {"UpdateCg trans=57 time=500", false, 10, "trans=57 is outside -1 to 56"},
      {"Wait time=60000", false, 0, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    const ScenarioReport report = Report(std::string(c.line) + "\n");
    const std::vector<ScenarioError>& errors = report.errors;
    const std::vector<ScenarioError>& warnings = report.warnings;
    // Both counts are asserted before an element is taken below, and together they show that an
    // error brings no warning with it and a warning no error.
    ASSERT_EQ(errors.size(), c.error ? 1u : 0u);
    ASSERT_EQ(warnings.size(), !c.error && c.column != 0 ? 1u : 0u);
    if (c.column == 0) continue;
    const ScenarioError& e = c.error ? errors[0] : warnings[0];
    EXPECT_EQ(e.line, 2);
    EXPECT_EQ(e.column, c.column);
    EXPECT_NE(e.message.find(c.words), std::string::npos) << e.message;
  }
}

TEST(ScenarioWriter, ReportsUpToTwentyErrorsInSourceOrder) {
  std::string body = "Wait next=*nowhere\n";  // found only once every line is read
  for (int i = 0; i < 30; ++i) body += i % 2 == 0 ? "Wait time=x\n" : "LoadBg\n";
  const ScenarioReport report = Report(body);
  ASSERT_EQ(report.errors.size(), VaduZiriZOV4er::Tools::kMaxScenarioErrors);
  for (std::size_t i = 0; i < report.errors.size(); ++i) EXPECT_EQ(report.errors[i].line, static_cast<int>(i) + 3);

  // With room left, the label error is put in by its line: it comes first although it was found
  // after the other two.
  const ScenarioReport few = Report("Wait next=*nowhere\nWait time=x\nLoadBg\n");
  ASSERT_EQ(few.errors.size(), 3u);
  EXPECT_EQ(few.errors[0].line, 2);
  EXPECT_NE(few.errors[0].message.find("no label *nowhere"), std::string::npos);
}

TEST(ScenarioWriter, NamesAByteOrderMarkAndInvalidUtf8) {
  std::vector<SCRIPT_COMMAND> records;
  ScenarioReport bom;
  EXPECT_FALSE(CompileScenario("\xEF\xBB\xBForvane-scenario 1\nWait time=x\n", "t.scn", {}, &records, &bom));
  ASSERT_EQ(bom.errors.size(), 2u);  // the rest of the file is still read
  EXPECT_EQ(bom.errors[0].line, 1);
  EXPECT_NE(bom.errors[0].message.find("byte-order mark"), std::string::npos) << bom.errors[0].message;
  EXPECT_EQ(bom.errors[1].line, 2);

  struct Case {
    std::string line;
    int column;
    const char* words;
  };
  // Each line gives exactly one error, at the first byte of the bad sequence: the cut-off
  // character after "a" is named by its lead byte at column 16. The last case is valid UTF-8 and
  // fails only on the conversion, hence the different words.
  const Case cases[] = {
      {"ShowMsg text=\"a\xE3\x81\" name=\"b\"", 16, "invalid UTF-8 (byte 0xE3)"},
      {"ShowMsg text=\"\x82\xA0\"", 15, "invalid UTF-8 (byte 0x82)"},  // CP932 saved as is
      {"Wait # \xC0\xAF", 8, "invalid UTF-8 (byte 0xC0)"},          // an overlong form, in a comment
      {"ShowMsg text=\"\xED\xA0\x80\"", 15, "invalid UTF-8 (byte 0xED)"},  // a surrogate
      {U8(u8"ShowMsg text=\"😀\""), 15, "no CP932 form"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    const ScenarioReport report = Report(c.line + "\n");
    ASSERT_EQ(report.errors.size(), 1u);
    EXPECT_EQ(report.errors[0].column, c.column);
    EXPECT_NE(report.errors[0].message.find(c.words), std::string::npos) << report.errors[0].message;
  }
}

TEST(ScenarioWriter, WarnsAboutMessagesLongerThanTheMessageWindow) {
  struct Case {
    std::string text;
    ScenarioMessageLayout layout;
    int lines;  // 0: no warning
  };
  // A layout is the line count, then the bytes per line. With {3, 5}, ten letters take two lines,
  // and b and c make four, one too many. With {3, 3}, the second double-byte character would need
  // bytes 3 and 4, so it moves to a new line and the total is again four.
  const Case cases[] = {
      {"a\\nb\\nc", {}, 0},
      {"a\\nb\\nc\\nd", {}, 4},
      {"a\\nb\\nc\\nd", {4, 0}, 0},
      {"a\\nb\\nc\\n", {}, 0},                  // a closing line feed starts no line
      {"abcdefghij\\nb\\nc", {3, 5}, 4},          // the first line wraps at 5 bytes
      {"abcde\\nb\\nc", {3, 5}, 0},               // a line feed right at the wrap adds no line
      {U8(u8"ああ\\nb\\nc"), {3, 3}, 4},           // a double-byte character does not split
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    const ScenarioReport report = Report("ShowMsg name=\"a\" text=\"" + c.text + "\"\n", c.layout);
    EXPECT_TRUE(report.errors.empty());
    ASSERT_EQ(report.warnings.size(), c.lines != 0 ? 1u : 0u);
    if (c.lines == 0) continue;
    EXPECT_EQ(report.warnings[0].line, 2);
    // The warning points at text=, which follows name="a" and so starts at column 18.
    EXPECT_EQ(report.warnings[0].column, 18);
    EXPECT_NE(report.warnings[0].message.find(std::to_string(c.lines) + " lines"), std::string::npos);
  }

  TempFolder tmp;
  // The values may follow a blank, tabs or a comma, and a comment may come after them.
  // MsgMaxLineNum stands here twice, and the first one, 2, is the one that counts.
  tmp.WriteNative("init.ini", "MsgFontSize 20\nMsgMaxCharNum\t\t68 // bytes\nMsgMaxLineNum,2\nMsgMaxLineNum 9\n");
  ScenarioMessageLayout layout;
  ASSERT_TRUE(ReadScenarioMessageLayout(tmp.Native("init.ini"), &layout));
  EXPECT_EQ(layout.maxLines, 2);
  EXPECT_EQ(layout.maxBytes, 68);
  EXPECT_FALSE(ReadScenarioMessageLayout(tmp.Native("missing.ini"), &layout));
}

TEST(ScenarioWriter, RecordsFollowTheSourceLines) {
  const std::vector<SCRIPT_COMMAND> r = Compile(U8(
      u8"orvane-scenario 1\n"
      "# a comment\n"
      "ShowMsg name=\"美咲\" text=\"あ\\n\\\"\\\\\" volume=-5 p7=0x7FFFFFFF s31=\"z\"  # trailing\n"
      "*loop\n"
      "code=23 p0=0xFFFFFFFF jump15=*loop next=*loop r1=4 header=\"h\"\n"));
  // The comment and the label make no records: there is one for the header and one for each of the
  // two commands.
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
  // A value may use all 32 bits, so 0xFFFFFFFF is stored as -1, while 4294967296, one more, is
  // refused above.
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
  // The image is the measure here, as the dump must carry over even what it cannot show as plain
  // text or as a label.
  const std::vector<std::uint8_t> image = BuildScriptImage(records);
  std::string source, error;
  ASSERT_TRUE(DumpScenario(image, &source, &error)) << error;
  EXPECT_EQ(BuildScriptImage(Compile(source)), image) << source;

  // Forms the writer never makes are refused instead of dumped wrongly.
  std::vector<std::uint8_t> trailing = image;
  // One byte behind a complete script is enough for a refusal, since a source has no way to
  // express it.
  trailing.push_back(0);
  EXPECT_FALSE(DumpScenario(trailing, &source, &error));
  std::vector<std::uint8_t> terminatorOnly = BuildScriptImage({SCRIPT_COMMAND{}});
  const std::uint32_t one = 1;
  // The four bytes at offset 235 become 1 and a zero byte goes in right behind them, at 239,
  // giving a length of one whose only byte is the terminator. memcpy is used because the offset is
  // not aligned for a 32-bit write.
  std::memcpy(terminatorOnly.data() + 23 + 212, &one, 4);
  terminatorOnly.insert(terminatorOnly.begin() + 23 + 216, 0);
  EXPECT_FALSE(DumpScenario(terminatorOnly, &source, &error));
  EXPECT_FALSE(DumpScenario({1, 2, 3}, &source, &error));
}

#ifdef ORVANE_SCENARIO_TOOL
TEST(ScenarioTool, CompileWritesTheScriptTheGameLoadsOrNothing) {
  TempFolder tmp;
  tmp.WriteNative("good.scn", U8(u8"orvane-scenario 1\nShowMsg text=\"こんにちは\"\n"));
  // A valid command stands before the bad one, so a tool that wrote while reading would leave part
  // of a script behind.
  tmp.WriteNative("bad.scn", "orvane-scenario 1\nShowMsg text=\"x\"\nWait time=x\n");
  EXPECT_EQ(orvane_test::RunProgram({ORVANE_SCENARIO_TOOL, "compile", tmp.Native("good.scn"), tmp.Native("a.txt")}),
            0);
  EXPECT_EQ(orvane_test::RunProgram({ORVANE_SCENARIO_TOOL, "compile", tmp.Native("bad.scn"), tmp.Native("b.txt")}),
            1);
  // The output must hold nothing after a failed compile.
  EXPECT_EQ(tmp.ReadNative("b.txt"), "");
  EXPECT_EQ(orvane_test::RunProgram({ORVANE_SCENARIO_TOOL, "dump", tmp.Native("a.txt")}), 0);
  EXPECT_EQ(orvane_test::RunProgram({ORVANE_SCENARIO_TOOL, "dump", tmp.Native("bad.scn")}), 1);
  // Exit code 2 is for a wrong command line, 1 for input that cannot be used.
  EXPECT_EQ(orvane_test::RunProgram({ORVANE_SCENARIO_TOOL, "compile"}), 2);

  // Warnings name the place and still write the script; --ini takes the message window's line count.
  tmp.WriteNative("long.scn", "orvane-scenario 1\nShowMsg text=\"1\\n2\\n3\"\n");
  // Three lines pass under the default layout, so the warning below appears only if the 2 from
  // this file is used.
  tmp.WriteNative("init.ini", "MsgMaxLineNum 2\n");
  EXPECT_EQ(orvane_test::RunProgram({ORVANE_SCENARIO_TOOL, "compile", "--ini", tmp.Native("init.ini"),
                                     tmp.Native("long.scn"), tmp.Native("c.txt")},
                                    tmp.Native("err.txt")),
            0);
  EXPECT_NE(tmp.ReadNative("err.txt").find("long.scn:2:9: warning: the message takes 3 lines"), std::string::npos)
      << tmp.ReadNative("err.txt");
  EXPECT_NE(tmp.ReadNative("c.txt"), "");
  // An ini file that was asked for but cannot be read stops the compile instead of falling back to
  // the default layout.
  EXPECT_EQ(orvane_test::RunProgram({ORVANE_SCENARIO_TOOL, "compile", "--ini", tmp.Native("none.ini"),
                                     tmp.Native("long.scn"), tmp.Native("d.txt")}),
            1);

  // --help lists every command's arguments with their defaults.
  ASSERT_EQ(orvane_test::RunProgram({ORVANE_SCENARIO_TOOL, "--help"}, "", tmp.Native("help.txt")), 0);
  const std::string help = tmp.ReadNative("help.txt");
  for (const char* line : {"PlayBGM (code 30)\n  slot (p0): default 0, 0 to 29\n  volume (p1): default 100, 0 to 100\n",
                           "  file (s0): required\n", "  setbright (p19): default 0, 1 when bright is given\n",
                           "  fadein (p4): default 0, 1 when fadeintime is given\n"})
    EXPECT_NE(help.find(line), std::string::npos) << line;

  CScriptCommandControl control(nullptr);
  // Loads the script that the first compile wrote, so that run has to come before this.
  ASSERT_TRUE(control.Load(tmp.Path("a.txt")));
  EXPECT_EQ(control.GetCount(), 2u);
  EXPECT_EQ(control.FindCommand(2)->str[1], "こんにちは");
}
#endif

}  // namespace

namespace {

// Stand-ins take the event picture their map gives them (shown before their line, so that play marks it seen);
// a map line whose picture leaves the folder or could end the source's text is refused and named.
TEST(ScenarioStubs, TheMapGivesAStandInItsEventPictureAndRefusesPicturesOutsideTheFolder) {
  TempFolder temp;
  std::filesystem::create_directories(temp.Native("src/cfg"));
  temp.WriteNative("names.txt", "scr\\route_a.txt\nscr\\route_b.txt\n");
  temp.WriteNative("src/cfg/stub_pictures.txt",
                   "# map\nscr\\route_a.txt cg\\ev_a.bmp\nscr\\route_b.txt ..\\..\\secret.bmp\n"
                   "scr\\route_b.txt cg\\x\".bmp\n");
  std::string messages;
  int written = 0;
  // A refused map line makes the whole call return false, yet both scripts are still written;
  // route_b just goes without a picture.
  EXPECT_FALSE(VaduZiriZOV4er::Tools::WriteStubScenarios(temp.Native("names.txt"), temp.Native("out"),
                                                         temp.Native("src"), &messages, &written));
  EXPECT_EQ(written, 2);
  EXPECT_NE(messages.find("stub_pictures.txt:3:"), std::string::npos) << messages;
  EXPECT_NE(messages.find("stub_pictures.txt:4:"), std::string::npos) << messages;
  std::string a, b, error;
  ASSERT_TRUE(VaduZiriZOV4er::Tools::DumpScenarioFile(temp.Native("out/scr/route_a.txt"), &a, &error)) << error;
  ASSERT_TRUE(VaduZiriZOV4er::Tools::DumpScenarioFile(temp.Native("out/scr/route_b.txt"), &b, &error)) << error;
  // The dump escapes backslashes, so the single one in the map appears doubled in the source text.
  EXPECT_NE(a.find("LoadCg file=\"cg\\\\ev_a.bmp\""), std::string::npos) << a;
  EXPECT_LT(a.find("LoadCg"), a.find("ShowMsg "));
  EXPECT_EQ(b.find("LoadCg"), std::string::npos) << b;
}

}  // namespace
