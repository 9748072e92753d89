// The boot scene of the script tool in the running program: started with the tool's switch, the game enters the
// scripted frame's script-tool kind (10) in its first frame, without a transition, and the frame's call stack
// starts with that kind, which has asked for the talk scene at once (with an empty block, on an empty name).
#include "program_harness.h"

#include "game/scene/begin_scenes.h"
#include "gamebase/task/scene_task_control.h"

namespace {

// In the child: the program started with the tool's switch; the observer checks the first frame the boot scene
// has run and ends.
[[noreturn]] void RunWithToolSwitch() {
  BlockExitSignals();
  CApp::SetFrameObserver([](CApp& app, bool running) {
    static int frames = 0;
    if (++frames > 600) std::_Exit(61);
    auto* boot = dynamic_cast<CBeginScriptScene*>(app.m_pSceneControl->m_TaskControl.GetTaskById(SCENE_BEGIN_SCRIPT));
    if (boot == nullptr || !running) return;
    auto& frame = boot->GetFrame();
    auto* control = frame.GetSceneControl();
    if (!control->m_HasCurrent || control->m_CurrentId != 10) std::_Exit(62);
    // Entered without a transition; what is queued is the kind's own fast call of the talk scene (kind 1), which
    // has none either.
    if (control->m_TaskControl.IsTransition()) std::_Exit(63);
    const std::list<VaduZiriZOV4er::GameBase::SceneTaskCommand>& queued = control->m_Commands;
    if (queued.size() != 2 || queued.front().op != VaduZiriZOV4er::GameBase::SceneTaskCommand::kCallFast ||
        queued.front().sceneIds != std::vector<int>{1} || queued.back().transKind != 0 || queued.back().transFrames != 0)
      std::_Exit(67);
    const auto& stack = frame.GetGameData().m_CallStack;
    if (stack.empty() || stack.front().tag != 10 || !stack.front().file.empty()) std::_Exit(64);
    std::_Exit(0);
  });
  // The tool's switch as the process's command line shows it.
  platform::testing::SetCommandLine("orvane SCRIPT_TOOL_EXECUTE");
  char name[] = "orvane";
  char tool[] = "SCRIPT_TOOL_EXECUTE";
  char* argv[] = {name, tool, nullptr};
  std::exit(OrvaneMain(2, argv) == 0 ? 65 : 66);
}

class BootScene : public ProgramTest {};

TEST_F(BootScene, TheToolsSwitchEntersTheScriptToolKindInTheFirstFrame) {
  StoreRecord();
  EXPECT_EXIT(RunWithToolSwitch(), ::testing::ExitedWithCode(0), "");
}

}  // namespace
