/*
 * Runs the script tool as a child process and checks its exit code, standard output and error
 * output. Each test writes scripts into a fresh temporary folder, passes their full paths to Run,
 * then reads back the files that took the two streams. A later Run truncates those files, so their
 * contents must be read before the tool is started again. The tests are built only where
 * ORVANE_SQ_TOOL gives the program's path.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <fcntl.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

extern char** environ;

namespace {

#ifdef ORVANE_SQ_TOOL
using ::testing::HasSubstr;

class SquirrelTool : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp writes the final name over the X characters, so this must be a writable array.
    char pattern[] = "/tmp/orvane-sq-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    dir_ = pattern;
  }
  void TearDown() override {
    // rmdir removes only an empty folder, so a test that writes a file under a new name must add
    // it here.
    for (const char* name : {"/good.nut", "/bad.nut", "/out", "/err"}) unlink((dir_ + name).c_str());
    rmdir(dir_.c_str());
  }
  void Write(const std::string& name, const std::string& bytes) {
    std::ofstream(dir_ + "/" + name, std::ios::binary) << bytes;
  }
  std::string Read(const std::string& name) {
    std::ifstream in(dir_ + "/" + name, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  // The tool's exit code, with its output in "out" and "err".
  int Run(std::vector<std::string> args) {
    // Inserted before the pointers are collected, because an insertion moves the strings and would
    // leave argv dangling.
    args.insert(args.begin(), ORVANE_SQ_TOOL);
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, (dir_ + "/out").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_addopen(&actions, 2, (dir_ + "/err").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    pid_t pid = 0;
    const int spawned = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0) return -1;
    int status = 0;
    // A child ended by a signal also gives -1, which no exit code (0 to 255) can equal.
    if (waitpid(pid, &status, 0) != pid || !WIFEXITED(status)) return -1;
    return WEXITSTATUS(status);
  }
  std::string dir_;
};

TEST_F(SquirrelTool, DumpsEachFunctionWithItsConstantsAndLines) {
  Write("good.nut", "x <- 2.5\nfunction f(a) {\n  return a + \"\x95\x5C\"\n}\n");
  ASSERT_EQ(Run({"--dump", dir_ + "/good.nut"}), 0) << Read("err");
  const std::string out = Read("out");
  EXPECT_THAT(out, HasSubstr("function main (line 1)"));
  EXPECT_THAT(out, HasSubstr("0: string \"x\""));
  EXPECT_THAT(out, HasSubstr("1: float 2.5"));
  EXPECT_THAT(out, HasSubstr("[line 1] NewSlotField 0 ; string \"x\""));
  EXPECT_THAT(out, HasSubstr("function main/f (line 2)\n  parameters: a\n"));
  EXPECT_THAT(out, HasSubstr("0: string \"\\x95\\x5C\""));
  EXPECT_THAT(out, HasSubstr("[line 3] Add"));
  EXPECT_EQ(Read("err"), "");
}

TEST_F(SquirrelTool, ReportsTheFirstErrorAsFileLineColumn) {
  const std::string bad = dir_ + "/bad.nut";
  Write("bad.nut", "a = 1\nb = 2 c = 3\nd e\n");
  EXPECT_EQ(Run({"--dump", bad}), 1);
  EXPECT_EQ(Read("err"), bad + ":2:7: end of statement expected (';' or line feed)\n");
  EXPECT_EQ(Read("out"), "");
  EXPECT_EQ(Run({"--dump", dir_ + "/missing.nut"}), 1);
  EXPECT_EQ(Run({"--dump", dir_}), 1);  // a folder is no script
  EXPECT_EQ(Read("err"), "orvane-sq: cannot read " + dir_ + "\n");
  EXPECT_EQ(Run({"--dump"}), 2);
}

TEST_F(SquirrelTool, RunsAScriptWithItsOutputOnStdoutAndAnErrorOnStderr) {
  const std::string good = dir_ + "/good.nut";
  // Wait(2) runs twice, so the script suspends four times inside nested calls and must be resumed
  // each time to reach the last print.
  Write("good.nut", "function Wait(n) { for (local i = 0; i < n; i++) Suspend() }\n"
                    "function scene() { for (local i = 0; i < 2; i++) { print(\"step \" + i + \"\\n\"); Wait(2) } }\n"
                    "scene()\nprint(\"a\\0b\")\n");
  ASSERT_EQ(Run({good}), 0) << Read("err");
  // The length is explicit because of the zero byte: 7 + 7 + 3 = 17.
  EXPECT_EQ(Read("out"), std::string("step 0\nstep 1\na\0b", 17));
  EXPECT_EQ(Read("err"), "");

  const std::string bad = dir_ + "/bad.nut";
  Write("bad.nut", "print(\"before\\n\")\nfunction f(x) {\n  return x / 0\n}\nf(1)\nprint(\"after\")\n");
  EXPECT_EQ(Run({bad}), 1);
  EXPECT_EQ(Read("out"), "before\n");
  EXPECT_EQ(Read("err"), "runtime error: division by zero\n  at f (" + bad + ":3)\n  at main (" + bad + ":5)\n");
  Write("bad.nut", "a = 1 b = 2\n");
  EXPECT_EQ(Run({bad}), 1);
  EXPECT_EQ(Read("err"), bad + ":1:7: end of statement expected (';' or line feed)\n");
}
#endif

}  // namespace
