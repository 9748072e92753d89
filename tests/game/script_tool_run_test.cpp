// Tool mode end to end: the test holds the script-tool block (a name of its own, given to the program through
// ORVANE_SCRIPT_TOOL_BLOCK) as the tool would, and runs the built program headless with "SCRIPT_TOOL_EXECUTE":
// the scenarios named play in turn and the program ends by itself with the exit markers written; without names
// it plays the one left in the block; a name that cannot be played is logged (cut at a character boundary in
// the block) and the program still ends; the switch in other letters starts the ordinary game.
#include "program_harness.h"
#include "story_test_files.h"
#include "support/log_text.h"
#include "support/snapshot.h"
#include "talk/script/script_tool.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <regex>
#include <string>
#include <thread>
#include <vector>

namespace {

using VaduZiriZOV4er::GameLibrary::CScriptToolInterface;
using VaduZiriZOV4er::GameLibrary::CScriptToolInterfaceClient;

#ifdef ORVANE_GAME_PROGRAM

class ScriptToolRun : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = (fs::temp_directory_path() / "orvane-tool-XXXXXX").string();
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    root_ = pattern;
    for (const char* folder : {"start/cfg", "data", "run"}) fs::create_directories(root_ / folder);
    std::ifstream sample(fs::path(ORVANE_GAME_PROGRAM).parent_path() / "cfg" / "init.ini", std::ios::binary);
    const std::string settings((std::istreambuf_iterator<char>(sample)), std::istreambuf_iterator<char>());
    std::ofstream(root_ / "start" / "cfg" / "init.ini", std::ios::binary)
        << std::regex_replace(settings, std::regex("AppName[^\r\n]*"), "AppName orvane-tool-" + root_.filename().string());
    block_ = "orvane-test-tool-" + root_.filename().string();
    ASSERT_TRUE(client_.Create(block_));
    // a: the window and one message; b: two messages, so its last command is on line 4 of its source.
    story_test_files::WriteScenario(root_, "a", "ShowMsgWindow\nShowMsg text=\"a\"\n");
    story_test_files::WriteScenario(root_, "b", "ShowMsgWindow\nShowMsg text=\"b1\"\nShowMsg text=\"b2\"\n");
  }
  void TearDown() override {
    client_.Close();
    std::error_code ec;
    fs::remove_all(root_, ec);
  }
  std::string Scenario(const std::string& name) const { return (root_ / "scr" / (name + ".txt")).string(); }

  // The program's exit code, or -1 when it did not end within a minute (then it is killed).
  int Run(std::vector<std::string> arguments, const std::vector<std::string>& extra = {}) {
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    // The block's lock is a file in the runtime folder: the program shares the test's.
    std::vector<std::string> settings = {
        "XDG_RUNTIME_DIR=" + (runtime != nullptr ? std::string(runtime) : (root_ / "run").string()),
        "ORVANE_SCRIPT_TOOL_BLOCK=" + block_, "ORVANE_INPUT=click/20", "ORVANE_MESSAGEBOX_ANSWER=no"};
    settings.insert(settings.end(), extra.begin(), extra.end());
    return LaunchGameProgram(root_, std::move(arguments), settings);
  }
  // A copy of the whole block, read in one locked section.
  std::vector<std::uint8_t> Block() {
    std::vector<std::uint8_t> bytes;
    if (client_.Map()) bytes.assign(client_.GetBlock(), client_.GetBlock() + CScriptToolInterface::kBlockSize);
    client_.Unmap();
    return bytes;
  }
  void WriteName(const std::string& name) {
    ASSERT_TRUE(client_.Map());
    std::memcpy(client_.GetBlock() + CScriptToolInterface::kNameOffset, name.c_str(), name.size() + 1);
    client_.Unmap();
  }
  static std::string Name(const std::vector<std::uint8_t>& block) {
    return std::string(reinterpret_cast<const char*>(block.data() + CScriptToolInterface::kNameOffset));
  }
  static std::int32_t Line(const std::vector<std::uint8_t>& block) {
    std::int32_t line = 0;
    std::memcpy(&line, block.data() + CScriptToolInterface::kLineOffset, 4);
    return line;
  }
  std::string Log() {
    return orvane_test::ReadLogText(root_ / "data" / "Dunmel" / "log.txt");
  }

  fs::path root_;
  std::string block_;
  CScriptToolInterfaceClient client_;
};

TEST_F(ScriptToolRun, PlaysTheNamedScenariosInTurnAndEndsWithTheExitMarkers) {
  ASSERT_EQ(Run({"SCRIPT_TOOL_EXECUTE", Scenario("a"), Scenario("b")}), 0);
  const std::vector<std::uint8_t> block = Block();
  ASSERT_EQ(block.size(), CScriptToolInterface::kBlockSize);
  EXPECT_EQ(Name(block), Scenario("b"));
  EXPECT_EQ(Line(block), 4) << "the last command of b";
  EXPECT_EQ(block[CScriptToolInterface::kToolStartedOffset], 1);
  EXPECT_EQ(block[CScriptToolInterface::kExitOffset], 1);
  EXPECT_EQ(block[CScriptToolInterface::kExitOffset2], 1);
  EXPECT_EQ(block[CScriptToolInterface::kAttachedOffset], 0);
  EXPECT_EQ(Log().find("CExecuteScriptToolScene"), std::string::npos) << Log();
}

TEST_F(ScriptToolRun, WithoutNamesPlaysTheOneInTheBlockAndPassesOverOneThatCannotPlay) {
  WriteName(Scenario("b"));
  ASSERT_EQ(Run({"SCRIPT_TOOL_EXECUTE"}), 0);
  std::vector<std::uint8_t> block = Block();
  EXPECT_EQ(Line(block), 4);
  EXPECT_EQ(block[CScriptToolInterface::kExitOffset], 1);

  // A misspelt name of 150 double-byte characters (300 bytes): logged, written cut before the pair that would
  // not fit whole, and the program ends.
  std::string kana;
  for (int i = 0; i < 150; ++i) kana += "\xE3\x81\x82";  // U+3042, 82 A0 in the program's code page
  ASSERT_EQ(Run({"SCRIPT_TOOL_EXECUTE", kana}), 0);
  block = Block();
  std::string expected;
  for (int i = 0; i < 129; ++i) expected += "\x82\xA0";
  EXPECT_EQ(Name(block), expected);
  EXPECT_NE(Log().find("CExecuteScriptToolScene"), std::string::npos);
}

// The switch is taken only as written: in other letters it is an argument the game does not take, so the start
// is refused (exit code 2, with the usage) and tool mode never comes on.
TEST_F(ScriptToolRun, TheSwitchInOtherLettersIsRefusedWithoutToolMode) {
  WriteName(Scenario("b"));
  ASSERT_EQ(Run({"script_tool_execute", Scenario("a")}, {"ORVANE_FRAME_REPORT=1:" + (root_ / "report.txt").string()}), 2);
  const std::vector<std::uint8_t> block = Block();
  EXPECT_EQ(block[CScriptToolInterface::kToolStartedOffset], 0);
  EXPECT_EQ(block[CScriptToolInterface::kExitOffset], 0);
  EXPECT_EQ(block[CScriptToolInterface::kAttachedOffset], 0);
  EXPECT_EQ(Line(block), 0);
  EXPECT_EQ(Name(block), Scenario("b"));
}

#endif

}  // namespace
