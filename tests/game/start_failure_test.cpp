// The built program's answers to a start it cannot make, and to its window being destroyed by another X client:
// a switch without its file, an unknown option or argument, a missing scenario, a scenario source given instead
// of its compiled form and a start without a display each give one line on stderr saying why and a non-zero exit
// code; --help prints the usage; a second copy says that one is running; a window destroyed from outside ends
// the game as a confirmed close does (records saved, exit 0).
#include "support/log_text.h"
#include "support/run_program.h"
#include "support/snapshot.h"
#include "support/xvfb.h"
#include "tools/scenario/scenario_source.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <regex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <X11/Xatom.h>
#include <X11/Xlib.h>

namespace {

namespace fs = std::filesystem;

#ifdef ORVANE_GAME_PROGRAM

// A message that waits for a click no one gives.
const char kWaitingScenario[] = "orvane-scenario 1\nShowMsgWindow\nShowMsg text=\"waiting\"\nHideMsgWindow\n";

// A run folder: the sample settings under an application name of its own, user data and lock folders, and the
// scenario as source ("test.scn") and compiled ("test.txt").
class GameRun {
 public:
  GameRun() {
    std::string pattern = (fs::temp_directory_path() / "orvane-start-XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr) return;
    root_ = pattern;
    for (const char* folder : {"start/cfg", "data", "run"}) fs::create_directories(root_ / folder);
    fs::permissions(root_ / "run", fs::perms::owner_all);
    std::ifstream sample(fs::path(ORVANE_GAME_PROGRAM).parent_path() / "cfg" / "init.ini", std::ios::binary);
    const std::string settings((std::istreambuf_iterator<char>(sample)), std::istreambuf_iterator<char>());
    std::ofstream(root_ / "start" / "cfg" / "init.ini", std::ios::binary)
        << std::regex_replace(settings, std::regex("AppName[^\r\n]*"), "AppName orvane-start-" + root_.filename().string());
    std::ofstream(root_ / "test.scn", std::ios::binary) << kWaitingScenario;
    std::string error;
    compiled_ = VaduZiriZOV4er::Tools::CompileScenarioFile((root_ / "test.scn").string(), (root_ / "test.txt").string(),
                                                           VaduZiriZOV4er::Tools::ScenarioMessageLayout{}, &error);
    EXPECT_TRUE(compiled_) << error;
  }
  ~GameRun() {
    if (!root_.empty()) fs::remove_all(root_);
  }
  bool Ready() const { return !root_.empty() && compiled_; }
  const fs::path& Root() const { return root_; }

  // Starts the program (the built one unless told) with these arguments and environment additions; its stderr
  // goes to errors.txt.
  pid_t Start(const std::vector<std::string>& args, const std::vector<std::string>& extraEnv = {},
              const std::string& program = ORVANE_GAME_PROGRAM) {
    std::vector<std::string> settings{"SDL_VIDEODRIVER=dummy", "SDL_AUDIODRIVER=dummy",
                                      "XDG_DATA_HOME=" + (root_ / "data").string(),
                                      "XDG_RUNTIME_DIR=" + (root_ / "run").string(), "ORVANE_INPUT=",
                                      "ORVANE_SNAPSHOT=", "ORVANE_MESSAGEBOX_ANSWER=",
                                      orvane_test::StartFolderSettings(root_ / "start")};
    settings.insert(settings.end(), extraEnv.begin(), extraEnv.end());
    orvane_test::ChildEnvironment env(settings);
    std::vector<std::string> all{program};
    all.insert(all.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (std::string& a : all) argv.push_back(a.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addchdir_np(&actions, (root_ / "start").c_str());
    posix_spawn_file_actions_addopen(&actions, 2, Errors().c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    pid_t pid = 0;
    const int spawned = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), env.Pointers());
    posix_spawn_file_actions_destroy(&actions);
    return spawned == 0 ? pid : -1;
  }
  std::string Errors() const { return (root_ / "errors.txt").string(); }
  std::string ErrorText() const {
    std::ifstream in(Errors());
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  }

 private:
  fs::path root_;
  bool compiled_ = false;
};

// The exit code once the program ends within the time; -1 when it did not (it is then killed) or crashed.
int Wait(pid_t pid, int seconds) {
  int status = 0;
  for (int i = 0; i < seconds * 100; ++i) {
    if (waitpid(pid, &status, WNOHANG) == pid) return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  kill(pid, SIGKILL);
  waitpid(pid, &status, 0);
  return -1;
}

int CountLines(const std::string& text) {
  int lines = 0;
  for (char c : text) lines += c == '\n' ? 1 : 0;
  return lines;
}

TEST(StartFailure, EachRefusedStartSaysWhyOnOneLineAndEndsNonZero) {
  GameRun run;
  ASSERT_TRUE(run.Ready());
  const std::string source = (run.Root() / "test.scn").string();
  struct Case {
    std::vector<std::string> args;
    int code;
    std::vector<std::string> said;
    bool usage = false;                // the usage follows the line
    std::vector<std::string> env = {};  // added to the run's environment
  } cases[] = {
      {{"--scenario"}, 2, {"--scenario needs a file"}, true},
      {{"--movie", ""}, 2, {"--movie needs a file"}, true},
      {{"--fullscreen"}, 2, {"unknown option --fullscreen"}, true},
      {{"foo.txt"}, 2, {"unknown argument foo.txt"}, true},
      {{"--scene", "16", "foo.txt"}, 2, {"unknown argument foo.txt"}, true},
      {{"--scenario", "scr/no-such-scenario.txt"}, 1, {"cannot open the scenario", "no-such-scenario.txt"}},
      {{"--scenario", source}, 1, {"is a scenario source", "orvane-scenario compile " + source}},
      {{"--sound", "bgm/no-such-sound.ogg"}, 1, {"cannot play the sound", "no-such-sound.ogg"}},
      {{"--movie", "movie/no-such-movie.wmv"}, 1, {"cannot play the movie", "no-such-movie.wmv"}},
      // No display: no window can be made, and the game does not run on unseen (SDL's fallback to a driver that
      // shows nothing is refused when no driver was asked for), nor when the driver asked for cannot start.
      {{"--scenario", (run.Root() / "test.txt").string()},
       1,
       {"no game window: SDL video: no display (DISPLAY is not set"},
       false,
       {"SDL_VIDEODRIVER=", "DISPLAY=", "WAYLAND_DISPLAY="}},
      {{"--scenario", (run.Root() / "test.txt").string()},
       1,
       {"no game window: SDL video: "},
       false,
       {"SDL_VIDEODRIVER=x11", "DISPLAY=", "WAYLAND_DISPLAY="}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args.back() + (c.env.empty() ? "" : " " + c.env.front()));
    const pid_t pid = run.Start(c.args, c.env);
    ASSERT_GT(pid, 0);
    EXPECT_EQ(Wait(pid, 60), c.code);
    const std::string text = run.ErrorText();
    std::string ours;  // the program's own lines (the debug output also goes to stderr)
    std::istringstream lines(text);
    for (std::string line; std::getline(lines, line);) {
      if (line.rfind("orvane: ", 0) == 0) ours += line + "\n";
    }
    EXPECT_EQ(CountLines(ours), 1) << text;
    for (const std::string& words : c.said) EXPECT_NE(ours.find(words), std::string::npos) << words << "\n" << text;
    EXPECT_EQ(text.find("\nusage: orvane") != std::string::npos, c.usage) << text;
  }
}

// --help (or -h) prints the usage on stdout, every switch and environment variable the program takes on a line of
// its own, and ends with 0; the script tool's mode still takes the scenarios named after its switch.
TEST(StartFailure, HelpPrintsTheUsageAndEndsWithZero) {
  GameRun run;
  ASSERT_TRUE(run.Ready());
  const std::string out = (run.Root() / "usage.txt").string(), err = (run.Root() / "usage-errors.txt").string();
  for (const char* help : {"--help", "-h"}) {
    SCOPED_TRACE(help);
    EXPECT_EQ(orvane_test::RunProgram({ORVANE_GAME_PROGRAM, help}, err, out), 0);
    std::ifstream in(out);
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines[0].rfind("usage: orvane", 0), 0u) << lines[0];
    const char* names[] = {"--scene ", "--scenario ", "--sound ", "--movie ", "--scene-script ",
                           "SCRIPT_TOOL_EXECUTE ", "-h, --help ", "DISPLAY ", "XDG_DATA_HOME ", "XDG_RUNTIME_DIR ",
                           "SDL_VIDEODRIVER ", "SDL_AUDIODRIVER ", "SDL_RENDER_DRIVER ", "ORVANE_MESSAGEBOX_ANSWER ",
                           "ORVANE_INPUT ", "ORVANE_SNAPSHOT ", "ORVANE_SETTINGS_FILE ", "ORVANE_FIXED_CLOCK ",
                           "ORVANE_SKIP_START_SCENES ",
                           "ORVANE_FRAME_REPORT ", "ORVANE_RENDER_THREADS ", "ORVANE_SCRIPT_TOOL_BLOCK "};
    for (const char* name : names) {
      const auto line = std::find_if(lines.begin(), lines.end(),
                                     [&](const std::string& l) { return l.rfind(std::string("  ") + name, 0) == 0; });
      EXPECT_NE(line, lines.end()) << name;
    }
  }
  std::ifstream errors(err);
  EXPECT_EQ(std::string((std::istreambuf_iterator<char>(errors)), std::istreambuf_iterator<char>()), "");
}

// Started from a folder of its own (here one with settings of its own that are not the program's), the game
// reads the settings beside it: its log goes to the user data folder they name. A settings file beside the
// program that cannot be read (a folder in its place) or holds nothing usable (here UTF-16) is named on one line
// of stderr and of the log, by its Linux path and with the reason, and every setting takes its default.
TEST(StartFailure, TheSettingsBesideTheProgramAreReadWhereverItStarts) {
  GameRun run;
  ASSERT_TRUE(run.Ready());
  const fs::path folder = run.Root() / "program";
  fs::create_directories(folder / "cfg");
  std::error_code linked;
  fs::create_hard_link(ORVANE_GAME_PROGRAM, folder / "orvane", linked);
  if (linked) fs::copy_file(ORVANE_GAME_PROGRAM, folder / "orvane");
  const std::string program = (folder / "orvane").string();
  const std::vector<std::string> args = {"--sound", "bgm/no-such-sound.ogg"};
  const std::vector<std::string> ownSettings = {"ORVANE_SETTINGS_FILE="};
  std::ofstream(folder / "cfg" / "init.ini", std::ios::binary)
      << "AppName orvane-beside-" << run.Root().filename().string() << "\r\nUserDataDirectory Beside\r\n";
  EXPECT_EQ(Wait(run.Start(args, ownSettings, program), 60), 1);
  EXPECT_TRUE(fs::exists(run.Root() / "data" / "Beside" / "log.txt"));
  EXPECT_FALSE(fs::exists(run.Root() / "data" / "Dunmel"));
  EXPECT_EQ(run.ErrorText().find("settings file"), std::string::npos) << run.ErrorText();

  const fs::path ini = folder / "cfg" / "init.ini";
  const struct {
    const char* what;
    std::string bytes;  // a folder in the file's place when empty and folder
    bool folder;
    const char* reason;
  } cases[] = {
      // (The other kinds of text of no use, an empty one among them, are the start-up object's tests'.)
      {"a folder", "", true, "it is missing or cannot be opened"},
      {"UTF-16", std::string("\xFF\xFE" "A\0p\0p\0N\0a\0m\0e\0", 16), false, "it is UTF-16 text, not Shift_JIS"},
  };
  const std::string named = "WinMain() the settings file " + ini.string() + " cannot be read (";
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    fs::remove_all(ini);
    if (c.folder) {
      fs::create_directories(ini);
    } else {
      std::ofstream(ini, std::ios::binary) << c.bytes;
    }
    fs::remove_all(run.Root() / "data" / "Dunmel");
    EXPECT_EQ(Wait(run.Start(args, ownSettings, program), 60), 1);
    const std::string text = run.ErrorText();
    int said = 0;
    std::istringstream lines(text);
    for (std::string line; std::getline(lines, line);) said += line.find(ini.string()) != std::string::npos ? 1 : 0;
    EXPECT_EQ(said, 1) << text;
    EXPECT_NE(text.find(named + c.reason + "); every setting takes its default"), std::string::npos) << text;
    const std::string log = platform::Utf8ToCp932(orvane_test::ReadFileBytes(run.Root() / "data" / "Dunmel" / "log.txt"));
    int logged = 0;
    for (std::size_t at = 0; (at = log.find(ini.string(), at)) != std::string::npos; at += 1) ++logged;
    EXPECT_EQ(logged, 1) << log;
  }
}

TEST(StartFailure, ASecondCopySaysThatOneIsRunning) {
  GameRun run;
  ASSERT_TRUE(run.Ready());
  const pid_t first = run.Start({"--scenario", (run.Root() / "test.txt").string()});
  ASSERT_GT(first, 0);
  // The first copy holds its lock once its log file exists.
  const fs::path log = run.Root() / "data" / "Dunmel" / "log.txt";
  for (int i = 0; i < 3000 && !fs::exists(log); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  const fs::path errors = run.Root() / "second.txt";
  {
    orvane_test::ChildEnvironment env({"SDL_VIDEODRIVER=dummy", "SDL_AUDIODRIVER=dummy",
                                       "XDG_DATA_HOME=" + (run.Root() / "data").string(),
                                       "XDG_RUNTIME_DIR=" + (run.Root() / "run").string(),
                                       orvane_test::StartFolderSettings(run.Root() / "start")});
    std::string program = ORVANE_GAME_PROGRAM;
    char* argv[] = {program.data(), nullptr};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addchdir_np(&actions, (run.Root() / "start").c_str());
    posix_spawn_file_actions_addopen(&actions, 2, errors.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    pid_t pid = 0;
    ASSERT_EQ(posix_spawn(&pid, program.c_str(), &actions, nullptr, argv, env.Pointers()), 0);
    posix_spawn_file_actions_destroy(&actions);
    EXPECT_EQ(Wait(pid, 60), 0);
  }
  kill(first, SIGTERM);
  EXPECT_EQ(Wait(first, 60), 0);
  std::ifstream in(errors);
  const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_NE(text.find("orvane: another copy of the game is running"), std::string::npos) << text;
}

// A window listed by XQueryTree may be gone by the time its property is read (SDL makes and destroys windows of
// its own while it starts): such errors are expected here, and Xlib's default handler would end the test.
int IgnoreXError(Display*, XErrorEvent*) { return 0; }

// The top-level window of the process, as its _NET_WM_PID says; 0 when there is none yet.
Window WindowOfProcess(Display* display, pid_t pid) {
  const Atom pidAtom = XInternAtom(display, "_NET_WM_PID", True);
  if (pidAtom == 0) return 0;
  Window root = 0, parent = 0, *children = nullptr;
  unsigned int count = 0;
  if (!XQueryTree(display, DefaultRootWindow(display), &root, &parent, &children, &count)) return 0;
  Window found = 0;
  for (unsigned int i = 0; i < count && found == 0; ++i) {
    Atom type = 0;
    int format = 0;
    unsigned long items = 0, after = 0;
    unsigned char* data = nullptr;
    if (XGetWindowProperty(display, children[i], pidAtom, 0, 1, False, XA_CARDINAL, &type, &format, &items, &after,
                           &data) == Success &&
        data != nullptr && items == 1 && format == 32) {
      XWindowAttributes attributes{};
      if (static_cast<pid_t>(*reinterpret_cast<unsigned long*>(data)) == pid &&
          XGetWindowAttributes(display, children[i], &attributes) && attributes.map_state == IsViewable)
        found = children[i];
    }
    if (data != nullptr) XFree(data);
  }
  if (children != nullptr) XFree(children);
  return found;
}

TEST(OutsideClose, AWindowDestroyedByAnotherClientEndsTheGameWithItsRecordsSaved) {
  if (!orvane_test::OnPath("Xvfb")) GTEST_SKIP() << "no Xvfb";
  GameRun run;
  ASSERT_TRUE(run.Ready());
  pid_t xvfb = 0;
  const int number = orvane_test::StartXvfb(&xvfb, "1280x800x24");
  if (number < 0) GTEST_SKIP() << "Xvfb did not start";
  const std::string name = ":" + std::to_string(number);
  const XErrorHandler previousHandler = XSetErrorHandler(&IgnoreXError);
  Display* display = nullptr;
  for (int i = 0; i < 100 && display == nullptr; ++i) {
    display = XOpenDisplay(name.c_str());
    if (display == nullptr) std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  if (display == nullptr) {
    XSetErrorHandler(previousHandler);
    kill(xvfb, SIGKILL);
    waitpid(xvfb, nullptr, 0);
    GTEST_SKIP() << "the virtual screen took no client";
  }
  // SDL's X11 back end leaves D-Bus's connection state, and a library it has unloaded again some blocks,
  // allocated at exit: not the game's leaks (the game's own exit is leak-checked by the runs without X).
  const pid_t game = run.Start({"--scenario", (run.Root() / "test.txt").string()},
                               {"SDL_VIDEODRIVER=x11", "DISPLAY=" + name,
                                // the GL driver of the virtual screen leaks a little when its window goes
                                "SDL_RENDER_DRIVER=software",
                                "ASAN_OPTIONS=detect_leaks=0:abort_on_error=1:allocator_may_return_null=1"});
  ASSERT_GT(game, 0);
  Window window = 0;
  int status = 0;
  bool ended = false;
  for (int i = 0; i < 600 && window == 0 && !ended; ++i) {  // a loaded machine starts the game slowly
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    window = WindowOfProcess(display, game);
    ended = waitpid(game, &status, WNOHANG) == game;
  }
  const fs::path saved = run.Root() / "data" / "Dunmel" / "save" / "cfg.sav";
  if (window != 0) {
    EXPECT_FALSE(fs::exists(saved));
    std::this_thread::sleep_for(std::chrono::milliseconds(500));  // a few frames drawn into it
    XDestroyWindow(display, window);
    XSync(display, False);
  }
  const int code = ended ? (WIFEXITED(status) ? WEXITSTATUS(status) : -1) : Wait(game, 60);
  XCloseDisplay(display);
  XSetErrorHandler(previousHandler);
  kill(xvfb, SIGKILL);
  waitpid(xvfb, nullptr, 0);
  if (ended && run.ErrorText().find("x11 not available") != std::string::npos)
    GTEST_SKIP() << "the game's SDL could not open the virtual screen";
  ASSERT_NE(window, 0u) << "no game window appeared\n" << run.ErrorText();
  EXPECT_EQ(code, 0) << run.ErrorText();
  EXPECT_TRUE(fs::exists(saved));
  EXPECT_TRUE(fs::exists(run.Root() / "data" / "Dunmel" / "save" / "read.sav"));
}

#endif  // ORVANE_GAME_PROGRAM

}  // namespace
