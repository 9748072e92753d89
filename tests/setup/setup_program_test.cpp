// The built `setup` program, run in a temporary program folder with a temporary data folder, scripted box
// answers and a stub installer that records the arguments it was given.
#include "base/thread/critical_section.h"
#include "platform/win32/codepage.h"
#include "platform/win32/kernel.h"
#include "platform/win32/path.h"
#include "platform/win32/process.h"
#include "support/temp_folder.h"
#include "info_file.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

extern char** environ;

namespace {

using VaduZiriZOV4er::Base::Thread::CMutex;

bool ProgramFileExists(const std::string& native) {
  struct stat st {};
  return stat(native.c_str(), &st) == 0;
}

// A started `setup`: its process and the file its debugger output goes to.
struct SetupRun {
  pid_t pid = -1;
  std::string errNative;
};

class SetupProgramTest : public ::testing::Test {
 protected:
  void SetUp() override {
    appName = "orvane-setup-test-" + std::to_string(getpid()) + "-" +
              ::testing::UnitTest::GetInstance()->current_test_info()->name();
    mkdir(tmp.Native("xdg").c_str(), 0755);
    MakeProgramFolder("prog");
    // The stub installer: writes its arguments (zero-separated) and waits for the test's release file.
    const std::string script = "#!/bin/sh\nfor a in \"$0\" \"$@\"; do printf '%s\\0' \"$a\"; done > '" +
                               tmp.Native("args.tmp") + "'\nmv '" + tmp.Native("args.tmp") + "' '" +
                               tmp.Native("args") + "'\ni=0\nwhile [ ! -e '" + tmp.Native("release") +
                               "' ] && [ $i -lt 2000 ]; do sleep 0.01; i=$((i+1)); done\n";
    tmp.WriteNative("prog/installer.sh", script);
    chmod(tmp.Native("prog/installer.sh").c_str(), 0755);
  }

  void MakeProgramFolder(const std::string& name, const char* program = ORVANE_SETUP_PROGRAM,
                         const char* as = "setup") {
    mkdir(tmp.Native(name).c_str(), 0755);
    mkdir(tmp.Native(name + "/cfg").c_str(), 0755);
    std::ifstream in(program, std::ios::binary);
    std::ofstream(tmp.Native(name + "/" + as), std::ios::binary) << in.rdbuf();
    chmod(tmp.Native(name + "/" + as).c_str(), 0755);
    WriteSettings(name, "installer.sh");
  }

  void WriteSettings(const std::string& folder, const std::string& installExecute) {
    const std::string ini = "AppName\t" + appName + "\nMessage1\t-m1\nMessage2\tm2\nCheckPatch\tvoice2.pak\n" +
                            "DiskDirectory\tD:\\disk\\\nGameExecute\tgame.exe\nGameUninstall\tuninst.exe\n" +
                            "DialogBitmap\tpic.bmp\nInstallExecute\t" + installExecute + "\n";
    tmp.WriteNative(folder + "/cfg/init.ini", ini);
  }

  // An information file with one record of the product.
  void Register(const std::string& installFolder, const std::string& presence = "") {
    mkdir(tmp.Native("xdg/Dunmel").c_str(), 0755);
    mkdir(tmp.Native("xdg/Dunmel/SetupInformation").c_str(), 0755);
    tmp.WriteNative("xdg/Dunmel/SetupInformation/Information.reg",
                    setup_test::MakeInfoFile(1, {{appName, installFolder, presence, "", 1}}));
  }

  SetupRun Start(const std::string& folder, const char* answer, const char* as = "setup") {
    SetupRun run;
    run.errNative = tmp.Native(folder + "-stderr-" + std::to_string(++runs));
    std::vector<std::string> env;
    for (char** e = environ; *e; ++e) {
      if (std::strncmp(*e, "XDG_DATA_HOME=", 14) != 0 && std::strncmp(*e, "ORVANE_MESSAGEBOX_ANSWER=", 25) != 0 &&
          std::strncmp(*e, "SDL_VIDEODRIVER=", 16) != 0 && std::strncmp(*e, "SDL_AUDIODRIVER=", 16) != 0 &&
          (runtimeDir.empty() || std::strncmp(*e, "XDG_RUNTIME_DIR=", 16) != 0)) {
        env.push_back(*e);
      }
    }
    if (!runtimeDir.empty()) env.push_back("XDG_RUNTIME_DIR=" + runtimeDir);
    env.push_back("XDG_DATA_HOME=" + tmp.Native("xdg"));
    env.push_back(std::string("ORVANE_MESSAGEBOX_ANSWER=") + answer);
    env.push_back("SDL_VIDEODRIVER=dummy");
    env.push_back("SDL_AUDIODRIVER=dummy");
    std::vector<char*> envp;
    for (std::string& e : env) envp.push_back(e.data());
    envp.push_back(nullptr);
    std::string program = tmp.Native(folder + "/" + as);
    char* argv[] = {program.data(), nullptr};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addchdir_np(&actions, tmp.Native(folder).c_str());
    posix_spawn_file_actions_addopen(&actions, 2, run.errNative.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    EXPECT_EQ(posix_spawn(&run.pid, program.c_str(), &actions, nullptr, argv, envp.data()), 0);
    posix_spawn_file_actions_destroy(&actions);
    return run;
  }

  // The exit code, or -1 when the program has not ended within 20 seconds (it is then killed).
  static int Wait(const SetupRun& run) {
    for (int i = 0; i < 20000; ++i) {
      int status = 0;
      pid_t r = waitpid(run.pid, &status, WNOHANG);
      if (r == run.pid) return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
      usleep(1000);
    }
    kill(run.pid, SIGKILL);
    waitpid(run.pid, nullptr, 0);
    return -1;
  }

  // The program's debugger output in the system's code page.
  std::string Output(const SetupRun& run) const {
    std::ifstream in(run.errNative, std::ios::binary);
    return platform::Utf8ToCp932(std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()));
  }

  std::vector<std::string> InstallerArgs() const {
    std::string bytes = tmp.ReadNative("args");
    std::vector<std::string> args;
    std::size_t start = 0;
    for (std::size_t i = 0; i < bytes.size(); ++i) {
      if (bytes[i] == '\0') {
        args.push_back(platform::Utf8ToCp932(bytes.substr(start, i - start)));
        start = i + 1;
      }
    }
    return args;
  }

  std::string InfoNative() const { return tmp.Native("xdg/Dunmel/SetupInformation/Information.reg"); }

  // Waits until a program holds the "AppName" lock (taking it here for a moment when it does not yet), as seen
  // from a lock folder (a user's runtime folder) when one is given; false after 10 seconds.
  bool HeldIn(const std::string& folderNative = "") {
    const char* old = std::getenv("XDG_RUNTIME_DIR");
    const std::string saved = old != nullptr ? old : "";
    if (!folderNative.empty()) setenv("XDG_RUNTIME_DIR", folderNative.c_str(), 1);
    bool held = false;
    for (int i = 0; i < 2000 && !held; ++i) {
      CMutex probe;
      held = probe.Create(appName.c_str()) == 2;
      probe.Close();
      if (!held) usleep(5000);
    }
    if (old != nullptr) setenv("XDG_RUNTIME_DIR", saved.c_str(), 1);
    else unsetenv("XDG_RUNTIME_DIR");
    return held;
  }

  orvane_test::TempFolder tmp;
  std::string appName;
  std::string runtimeDir;  // the started programs' lock folder when not empty
  int runs = 0;
};

const char kGameRunning[] = "ゲーム起動中のため、セットアップが実行できません。\nゲームを終了させてください。";

TEST_F(SetupProgramTest, EveryRefusalEndsWithItsBoxAndExitZero) {
  mkdir(tmp.Native("installed").c_str(), 0755);
  struct Case {
    const char* what;
    const char* answer;
    bool holdLock;
    bool registered;
    const char* box;  // the last box's text (null: only the confirmation)
    bool infoFileAfter;
  } cases[] = {
      {"the game holds the lock", "yes", true, false, kGameRunning, false},
      {"the user answers No", "no", false, false, nullptr, false},
      {"not registered", "yes", false, false, "がインストールされていないため、修正を実行できません", true},
      {"bonus data missing", "yes", false, true, "の特典データがインストールされていないため、修正を実行できません", true},
  };
  for (const Case& c : cases) {
    unlink(InfoNative().c_str());
    if (c.registered) Register(tmp.Path("installed"));
    CMutex game;
    if (c.holdLock) {
      ASSERT_EQ(game.Create(appName.c_str()), 1);
    }
    SetupRun run = Start("prog", c.answer);
    EXPECT_EQ(Wait(run), 0) << c.what;
    game.Close();
    const std::string out = Output(run);
    const bool confirmationShown = out.find("\"確認\" " + appName + "-m1\nm2") != std::string::npos;
    EXPECT_EQ(confirmationShown, !c.holdLock) << c.what << "\n" << out;
    if (c.box) {
      EXPECT_NE(out.find(std::string("\"エラー\" ") + (c.holdLock ? "" : appName) + c.box), std::string::npos)
          << c.what << "\n" << out;
    }
    EXPECT_EQ(ProgramFileExists(InfoNative()), c.infoFileAfter) << c.what;
    EXPECT_FALSE(ProgramFileExists(tmp.Native("args"))) << c.what;
  }
  // Yes with no file made the hidden folder and the empty file.
  unlink(InfoNative().c_str());
  SetupRun run = Start("prog", "yes");
  EXPECT_EQ(Wait(run), 0);
  EXPECT_EQ(tmp.ReadNative("xdg/Dunmel/SetupInformation/Information.reg"), "");
}

TEST_F(SetupProgramTest, InstallerGetsItsNineArgumentsWhileSetupHoldsTheLock) {
  // An install folder ending in a backslash and holding a quote arrives as stored.
  mkdir(tmp.Native("in\"st").c_str(), 0755);
  tmp.WriteNative("in\"st/voice2.pak", "v");
  const std::string installFolder = tmp.Path("in\"st") + "\\";
  Register(installFolder, tmp.Path("in\"st"));
  MakeProgramFolder("other");

  SetupRun run = Start("prog", "yes");
  for (int i = 0; i < 20000 && !ProgramFileExists(tmp.Native("args")); ++i) usleep(1000);
  ASSERT_TRUE(ProgramFileExists(tmp.Native("args"))) << Output(run);
  // The first item is the program started (a script sees the file's native path in its place).
  EXPECT_EQ(InstallerArgs(), (std::vector<std::string>{tmp.Native("prog/installer.sh"), "f", appName, "D:\\disk\\",
                                                       installFolder, "game.exe", "uninst.exe", "f", "f"}));
  // setup still runs and holds the lock: the game (which takes the same lock) would not start.
  EXPECT_EQ(waitpid(run.pid, nullptr, WNOHANG), 0);
  {
    CMutex game;
    EXPECT_EQ(game.Create(appName.c_str()), 2);
  }
  // A second setup from the same folder ends at once without a box; one from another folder says the game runs.
  SetupRun second = Start("prog", "yes");
  EXPECT_EQ(Wait(second), 0);
  EXPECT_EQ(Output(second).find("MessageBoxA"), std::string::npos) << Output(second);
  SetupRun third = Start("other", "yes");
  EXPECT_EQ(Wait(third), 0);
  EXPECT_NE(Output(third).find(kGameRunning), std::string::npos) << Output(third);

  tmp.WriteNative("release", "");
  EXPECT_EQ(Wait(run), 0);
  // The lock went with setup.
  CMutex game;
  EXPECT_EQ(game.Create(appName.c_str()), 1);
}

TEST_F(SetupProgramTest, InstallerThatCannotStartIsReported) {
  mkdir(tmp.Native("installed").c_str(), 0755);
  tmp.WriteNative("installed/voice2.pak", "v");
  Register(tmp.Path("installed"));
  for (const char* installer : {"missing-installer", ""}) {
    WriteSettings("prog", installer);
    SetupRun run = Start("prog", "yes");
    EXPECT_EQ(Wait(run), 0) << installer;
    const std::string out = Output(run);
    const std::string named = *installer ? tmp.Path("prog\\missing-installer") : "";
    EXPECT_NE(out.find("\"エラー\" " + named + "\nインストーラーを起動できませんでした。"), std::string::npos)
        << installer << "\n" << out;
  }
}

#ifdef ORVANE_GAME_PROGRAM
// The game and setup share the "AppName" lock: the game ends at once while setup runs, and setup refuses to
// run while the game runs.
TEST_F(SetupProgramTest, GameAndSetupKeepEachOtherOut) {
  mkdir(tmp.Native("installed").c_str(), 0755);
  tmp.WriteNative("installed/voice2.pak", "v");
  Register(tmp.Path("installed"));
  MakeProgramFolder("game", ORVANE_GAME_PROGRAM, "orvane");

  SetupRun setup = Start("prog", "yes");
  for (int i = 0; i < 20000 && !ProgramFileExists(tmp.Native("args")); ++i) usleep(1000);
  ASSERT_TRUE(ProgramFileExists(tmp.Native("args"))) << Output(setup);
  SetupRun refused = Start("game", "no", "orvane");
  EXPECT_EQ(Wait(refused), 0);  // -1 would mean the game went on running
  tmp.WriteNative("release", "");
  EXPECT_EQ(Wait(setup), 0);

  SetupRun game = Start("game", "no", "orvane");
  ASSERT_TRUE(HeldIn()) << Output(game);
  SetupRun blocked = Start("prog", "yes");
  EXPECT_EQ(Wait(blocked), 0);
  EXPECT_NE(Output(blocked).find(kGameRunning), std::string::npos) << Output(blocked);
  kill(game.pid, SIGTERM);  // the game closes without asking
  EXPECT_EQ(Wait(game), 0) << Output(game);
}

// Two users on one machine, each with a lock folder of their own, run the game and setup from the same
// folders side by side: neither sees the other's locks.
TEST_F(SetupProgramTest, TwoUsersRunGameAndSetupWithoutSeeingEachOther) {
  mkdir(tmp.Native("installed").c_str(), 0755);
  tmp.WriteNative("installed/voice2.pak", "v");
  Register(tmp.Path("installed"));
  MakeProgramFolder("game", ORVANE_GAME_PROGRAM, "orvane");
  for (const char* user : {"user-a", "user-b"}) mkdir(tmp.Native(user).c_str(), 0700);

  runtimeDir = tmp.Native("user-a");
  SetupRun gameA = Start("game", "no", "orvane");
  ASSERT_TRUE(HeldIn(tmp.Native("user-a"))) << Output(gameA);
  // The other user's setup is not refused: its installer starts.
  runtimeDir = tmp.Native("user-b");
  SetupRun setupB = Start("prog", "yes");
  for (int i = 0; i < 20000 && !ProgramFileExists(tmp.Native("args")); ++i) usleep(1000);
  EXPECT_TRUE(ProgramFileExists(tmp.Native("args"))) << Output(setupB);
  tmp.WriteNative("release", "");
  EXPECT_EQ(Wait(setupB), 0);
  EXPECT_EQ(Output(setupB).find(kGameRunning), std::string::npos) << Output(setupB);
  // And the other user's game runs beside the first one's.
  SetupRun gameB = Start("game", "no", "orvane");
  EXPECT_TRUE(HeldIn(tmp.Native("user-b"))) << Output(gameB);
  EXPECT_EQ(waitpid(gameA.pid, nullptr, WNOHANG), 0);
  for (const SetupRun* game : {&gameA, &gameB}) {
    kill(game->pid, SIGTERM);
    EXPECT_EQ(Wait(*game), 0) << Output(*game);
  }
}
#endif

}  // namespace
