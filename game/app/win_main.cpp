#include "game/app/win_main.h"

#include "base/app/initializer.h"
#include "base/app/single_app.h"
#include "base/debug/debug_window.h"
#include "base/debug/debug_print.h"
#include "base/file/pending_files.h"
#include "base/thread/critical_section.h"
#include "base/thread/thread.h"
#include "graphics2d/blit/blend_table.h"
#include "game/app/app.h"
#include "game/app/my_app_base.h"
#include "game/scene/logo_scene.h"
#include "game/scene/scene_id.h"
#include "talk/script/script_tool.h"
#include "platform/sdl/sdl_video.h"
#include "platform/win32/codepage.h"
#include "platform/win32/dialog.h"
#include "platform/win32/path.h"
#include "sound/directsound/direct_sound.h"
#include "platform/win32/gdi.h"
#include "platform/win32/window.h"
#include "platform/testing.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <thread>
#include <ctime>
#include <string>

using namespace VaduZiriZOV4er;
using namespace VaduZiriZOV4er::Base;

namespace {

Thread::CCriticalSection& RunningAppLock() {
  static Thread::CCriticalSection lock;
  return lock;
}
CMyAppBase* g_pRunningApp = nullptr;

void SetRunningApp(CMyAppBase* app) {
  Thread::CCriticalLock lock(&RunningAppLock());
  g_pRunningApp = app;
}

}  // namespace

sigset_t ExitSignals() {
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, SIGTERM);
  sigaddset(&set, SIGINT);
  sigaddset(&set, SIGHUP);
  return set;
}

namespace {

// Waits for the exit signals (blocked in every thread, so only this thread takes them) and answers with Exit on
// the running game: the window closes without asking and the game shuts down in its usual order, saving its
// records. Every dialog (a message box such as the quit question, the debug flag tool) ends at once as its
// cancel would and so does every one opened later, so that the game thread leaves any nested loop. A signal
// that comes before the window exists is kept until it does.
class CExitSignalThread : public Thread::CThread {
 public:
  void Run() override {
    const sigset_t set = ExitSignals();
    bool requested = false;
    while (IsRunning()) {
      timespec wait{0, 50 * 1000 * 1000};
      if (sigtimedwait(&set, nullptr, &wait) > 0) {
        requested = true;
        platform::dialog::CancelAllDialogs();
      }
      if (!requested) continue;
      Thread::CCriticalLock lock(&RunningAppLock());
      if (g_pRunningApp != nullptr && g_pRunningApp->GetHwnd() != nullptr) {
        g_pRunningApp->Exit();
        requested = false;
      }
    }
  }
};

bool IsDesktop24Bit() {
  HDC dc = GetDC(nullptr);
  const int bits = GetDeviceCaps(dc, BITSPIXEL);
  ReleaseDC(nullptr, dc);
  return bits == 24;
}

// The command line after the program's name, each argument quoted when it holds a blank.
std::string JoinArguments(int argc, char** argv) {
  std::string line;
  for (int i = 1; i < argc; ++i) {
    std::string arg = platform::Utf8ToCp932(argv[i]);
    if (!line.empty()) line += ' ';
    if (arg.find(' ') != std::string::npos) {
      line += '"';
      line += arg;
      line += '"';
    } else {
      line += arg;
    }
  }
  return line;
}

}  // namespace

CMyAppBase* GetRunningApp() {
  Thread::CCriticalLock lock(&RunningAppLock());
  return g_pRunningApp;
}

void RegisterStartupSteps() {
  AppFrame::SetDebugListClearer([] { Auxiliary::CDebugWindow::GetInstance()->ClearList(); });
  // The start-up object builds the 64 KiB blend product table of the software blitters.
  AppFrame::SetBlendTableBuilder(&Graphics::Graphics2D::BuildBlendTables);
}

int WinMain(HINSTANCE instance, HINSTANCE previous, LPSTR commandLine, int showCommand) {
  // The start-up object clears the debug list at the end of its construction; that first use builds the
  // debug window, which from then on receives every debug line.
  RegisterStartupSteps();
  auto* initializer = new AppFrame::CAppInitializer(instance, previous, commandLine, showCommand);
  // The script-tool block is made on every start (the game is marked attached); the tool's switch on the
  // command line turns tool mode on. ORVANE_SCRIPT_TOOL_BLOCK names a block of a test's own.
  if (const char* block = std::getenv("ORVANE_SCRIPT_TOOL_BLOCK"); block != nullptr && block[0] != '\0')
    GameLibrary::CScriptToolHelper::SetMappingName(block);
  GameLibrary::CScriptToolHelper::GetInstance()->CheckCommandLine();

  AppFrame::CSingleApp single;
  if (!single.Check()) {
    std::fputs("orvane: another copy of the game is running; this one ends\n", stderr);
    Thread::CThreadManager::GetInstance()->StopAll();
    single.Close();
    delete initializer;
    return 0;
  }

  // Sounds made later keep playing while another window has the focus, and take a playback rate of their own
  // (the scene scripts' "SetFrequencySound" and "GetFrequencySound" work on every sound).
  Sound::CDirectSoundConfig::GetInnerConfig()->GlobalFocus = 1;
  Sound::CDirectSoundConfig::GetInnerConfig()->CtrlFrequency = 1;

  Thread::CMutex appMutex;
  if (appMutex.Create(AppFrame::GetInitializerScript()->GetString("AppName").c_str()) != 1) {
    std::fputs("orvane: another copy of the game is running; this one ends\n", stderr);
    appMutex.Close();
    single.Close();
    delete initializer;
    return 0;
  }

  if (IsDesktop24Bit()) {
    MessageBoxA(nullptr,
                "画面解像度24bitカラーで起動することができません。\n16bitカラーか、32bitカラーに変更して、再度変更してください。",
                "警告", MB_OK | MB_ICONERROR);
    appMutex.Close();
    single.Close();
    delete initializer;
    return 0;
  }

  Auxiliary::CDebugWindow* debugWindow = Auxiliary::CDebugWindow::GetInstance();
  debugWindow->SetLogging(true);
  debugWindow->OpenLog();
  if (AppFrame::GetInitializerScript()->GetInt("DebugMode") != 0) debugWindow->Enable();
  // On stderr and in the log, once (the frame that reads the file again later says nothing more): the game goes on
  // with every setting at its default (no window title, no message layout).
  if (const std::string& unread = initializer->GetUnreadSettingsFile(); !unread.empty())
    DebugPrintOnce(unread, "WinMain() the settings file %s cannot be read (%s); every setting takes its default",
                   platform::PathForPeople(unread).c_str(), initializer->GetScript()->GetFault().c_str());

  // A save that a kill cut short is finished (or, cut before its renames, dropped) before anything reads a slot;
  // this copy holds the single-instance lock, so no other one is saving.
  File::CPendingFiles::Recover(CApp::SaveFolder());

  auto* app = new CMyAppBase();
  SetRunningApp(app);
  bool noWindow = false;
  if (!app->Run()) {
    // Without a game thread or window nothing would end the other threads (the debug window's, the
    // interval timers'): stop them so that the wait below returns.
    DebugPrintAlways("WinMain() ゲームの起動に失敗しました");
    if (auto* threads = Thread::CThreadManager::GetInstance()) threads->StopAll();
    // A game without its window would run unseen: the player is told why, and the start counts as failed.
    std::string why = platform::sdl::LastVideoFailure();
    if (why.empty()) why = "the window could not be made";
    std::fprintf(stderr, "orvane: no game window: %s\n", why.c_str());
    noWindow = true;
  }
  // The manager is gone only when another thread has called exit() (a fatal error of a library's own
  // handler): the process is ending then, so nothing is left to wait for.
  if (auto* threads = Thread::CThreadManager::GetInstance()) threads->WaitAll();
  SetRunningApp(nullptr);
  const int result = noWindow || app->IsStartFailed() ? 1 : 0;
  delete app;

  appMutex.Close();
  single.Close();
  delete initializer;
  return result;
}

namespace {

// The authors' switches, each followed by a file relative to the program folder (or absolute); the scene-script
// switch may name the script's function after it.
struct AuthorsSwitch {
  const char* name;
  void (*set)(const std::string& file);
  void (*setWithFunction)(const std::string& file, const std::string& function);
};
void SetSceneScriptFile(const std::string& file, const std::string& function) { CApp::SetSceneScript(file, function); }
constexpr AuthorsSwitch kAuthorsSwitches[] = {{"--sound", &CApp::SetSoundFile, nullptr},
                                              {"--movie", &CApp::SetMovieFile, nullptr},
                                              {"--scenario", &CApp::SetScenarioFile, nullptr},
                                              {"--scene-script", nullptr, &SetSceneScriptFile}};

// The scene of "--scene": an id the scene factory builds, by number (0-30 but 2 and 3) or by name ("SCENE_TITLE",
// or "TITLE"); -1 for neither.
int SceneIdOf(const std::string& text) {
  if (!text.empty() && text.size() <= 2 && std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; })) {
    const int id = std::atoi(text.c_str());
    return SceneName(id)[0] != '\0' ? id : -1;
  }
  for (int id = 0; id < SCENE_ID_COUNT; ++id) {
    const std::string name = SceneName(id);
    if (!name.empty() && (text == name || "SCENE_" + text == name)) return id;
  }
  return -1;
}

// Every switch and environment variable the program takes, one line each.
const char kUsage[] =
    "usage: orvane [--scene <id>] [--scenario <file> | --sound <file> | --movie <file> |\n"
    "              --scene-script <file> [<function>]]\n"
    "       orvane SCRIPT_TOOL_EXECUTE [<compiled scenario>...]\n"
    "       orvane --help\n"
    "Without arguments the game starts. Files are relative to the program folder (\\ or /) or absolute.\n"
    "  --scene <id>              open that scene at once (a number or a name such as SCENE_CG_VIEW); a screen\n"
    "                            left with nothing under it goes on to the title\n"
    "  --scenario <file>         play one compiled scenario in the game window (an authors' tool)\n"
    "  --sound <file>            play one sound file, looping, in the game window\n"
    "  --movie <file>            play one movie in the game window\n"
    "  --scene-script <file> [<function>]  start the scripted frame on a scene script (\"main\" by default);\n"
    "                            one that cannot be read or compiled leads to the title\n"
    "  SCRIPT_TOOL_EXECUTE [...]  script-tool mode: play the scenarios named (or the tool's) and end\n"
    "  -h, --help                print this and end\n"
    "Environment:\n"
    "  DISPLAY                   the X display the window opens on\n"
    "  XDG_DATA_HOME             the user data folder's parent (else ~/.local/share): saves, settings, log.txt\n"
    "  XDG_RUNTIME_DIR           the folder of the single-instance locks (else /tmp/orvane-<uid>)\n"
    "  SDL_VIDEODRIVER           SDL's video driver (dummy: no window, for runs without a person)\n"
    "  SDL_AUDIODRIVER           SDL's audio driver (dummy: silent; disk: to SDL_DISKAUDIOFILE)\n"
    "  SDL_RENDER_DRIVER         the SDL renderer that presents the pictures\n"
    "  ORVANE_MESSAGEBOX_ANSWER  the answer of message boxes without a display (yes, no, ok, cancel)\n"
    "  ORVANE_INPUT              scripted input of a run without a person (clicks, keys, text, waits)\n"
    "  ORVANE_SNAPSHOT           <frame>:<file.bmp>[;...]: write presented frames as pictures\n"
    "  ORVANE_SETTINGS_FILE      a settings file read in place of cfg/init.ini beside the program\n"
    "  ORVANE_FIXED_CLOCK        1: the clock moves one frame time per presented frame\n"
    "  ORVANE_SKIP_START_SCENES  1: the start-up chooser and the logo go on at once\n"
    "  ORVANE_FRAME_REPORT       <seconds>[:<file>]: report the frame rate after that time and end\n"
    "  ORVANE_RENDER_THREADS     how many threads draw (1: all on the game thread)\n"
    "  ORVANE_SCRIPT_TOOL_BLOCK  the name of the script tool's shared memory block\n";

// Refuses the command line: one line saying why, then the usage, on stderr.
bool Refuse(const std::string& why) {
  std::fprintf(stderr, "orvane: %s\n%s", why.c_str(), kUsage);
  return false;
}

// Takes the switches of the command line; false (with one line on stderr and the usage) for a switch without its
// file, an option the program does not know or an argument it does not take. The script tool's switch, first,
// makes the arguments after it the scenarios it plays (the start-up object reads them); *help is set for
// --help (or -h), which prints the usage on stdout.
bool TakeSwitches(int argc, char** argv, bool* help) {
  const bool toolMode = argc > 1 && std::strcmp(argv[1], "SCRIPT_TOOL_EXECUTE") == 0;
  for (int i = toolMode ? 2 : 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--help" || arg == "-h") {
      std::fputs(kUsage, stdout);
      *help = true;
      return true;
    }
    if (arg == "--scene") {
      // The scene's argument, unless the next argument is another switch. A refused one is logged once and the
      // start goes on as usual.
      const bool given = i + 1 < argc && std::strncmp(argv[i + 1], "--", 2) != 0;
      const int id = given ? SceneIdOf(argv[i + 1]) : -1;
      if (id < 0)
        CApp::SetRefusedSceneArgument(given ? argv[i + 1] : "");
      else
        CApp::SetOpenScene(id);
      if (given) ++i;
      continue;
    }
    const AuthorsSwitch* found = nullptr;
    for (const AuthorsSwitch& s : kAuthorsSwitches) {
      if (arg == s.name) found = &s;
    }
    if (found != nullptr) {
      if (i + 1 >= argc || argv[i + 1][0] == '\0') {
        return Refuse(std::string(found->name) + " needs a file (for example " + found->name + " " +
                      (found->set != nullptr ? "scr/sample.txt" : "scene/main.txt") + ")");
      }
      const std::string file = platform::Utf8ToCp932(argv[++i]);
      if (found->set != nullptr) {
        found->set(file);
        continue;
      }
      // The function, when the next argument is one and not a switch.
      std::string function;
      if (i + 1 < argc && argv[i + 1][0] != '\0' && argv[i + 1][0] != '-') function = argv[++i];
      found->setWithFunction(file, function);
    } else if (arg.size() > 1 && arg[0] == '-') {
      return Refuse("unknown option " + arg + " (the program takes --scenario, --sound or --movie, each with a file, "
                    "--scene with a scene id, or --scene-script with a file and a function)");
    } else if (!toolMode) {
      // Only the script tool's mode names files without a switch.
      return Refuse("unknown argument " + arg + " (a scenario is played with --scenario " + arg + ")");
    }
  }
  return true;
}

}  // namespace

void UseFixedClock(bool keepRealTime) {
  static std::atomic<std::uint32_t> now{1000};
  static bool realTime;
  realTime = keepRealTime;
  // The real time the game thread's next wake is due at. Only the game thread reads and moves it (one game runs
  // at a time), so it needs no lock.
  using Steady = std::chrono::steady_clock;
  static Steady::time_point due;
  due = Steady::now();
  platform::testing::SetClock([] { return now.load(); });
  platform::testing::SetSleep([](std::uint32_t ms) {
    CMyAppBase* app = GetRunningApp();
    if (app == nullptr || app->GetThreadId() != GetCurrentThreadId() || ms == 0) {
      std::this_thread::sleep_for(std::chrono::milliseconds(ms));
      return;
    }
    now += ms;
    if (!realTime) return;
    // The clock never runs ahead of real time: sound plays and other threads sleep in real time, and a still
    // screen, cheap to draw, would otherwise show its frames several times faster than they are heard. A sleep
    // lasts at least a millisecond and until the real time its clock time is due at; a game behind real time (a
    // slow frame) goes on after the millisecond and keeps no lead to run ahead by later.
    due = std::max(due + std::chrono::milliseconds(ms), Steady::now() + std::chrono::milliseconds(1));
    std::this_thread::sleep_until(due);
  });
}

int OrvaneMain(int argc, char** argv) {
  // "--sound <file>", "--movie <file>", "--scenario <file>": play one sound file, one movie or one compiled
  // scenario in the game window; "--scene-script <file> [<function>]" starts the scripted frame on that scene
  // script (authors' tools); "--help" prints the usage. A bad command line ends the program before anything
  // starts.
  bool help = false;
  if (!TakeSwitches(argc, argv, &help)) return 2;
  if (help) return 0;
  // ORVANE_SETTINGS_FILE: a settings file read in place of cfg/init.ini beside the program (tests and check
  // scripts give a run settings of its own), relative to the folder current at start.
  if (const char* settings = std::getenv("ORVANE_SETTINGS_FILE"); settings != nullptr && settings[0] != '\0')
    AppFrame::SetSettingsFile(platform::FromNativePath(std::filesystem::absolute(settings).string()));
  if (const char* fixed = std::getenv("ORVANE_FIXED_CLOCK"); fixed != nullptr && std::strcmp(fixed, "1") == 0)
    UseFixedClock();
  // The program tests' hook: the start-up chooser and the logo go on at once (see CLogoScene).
  if (const char* skip = std::getenv("ORVANE_SKIP_START_SCENES"); skip != nullptr && skip[0] != '\0')
    CLogoScene::SetStartScenesSkipped(std::strcmp(skip, "1") == 0);
  // The scripted input's window type (ORVANE_INPUT) stands in for the settings screen's request.
  platform::testing::SetScriptedWindowTypeHandler([](int type) { CApp::PostWindowType(type); });
  // Blocked before any thread starts, so every thread inherits the mask and the signal thread takes them.
  const sigset_t signals = ExitSignals();
  pthread_sigmask(SIG_BLOCK, &signals, nullptr);
  CExitSignalThread signalThread;
  signalThread.Start(0);

  std::string commandLine = JoinArguments(argc, argv);
  const int result = WinMain(nullptr, nullptr, commandLine.data(), SW_SHOWNORMAL);

  signalThread.StopAndJoin();
  return result;
}
