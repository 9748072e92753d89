// CExecuteScriptToolScene: inner kind 10 of the scripted frame, the scene of a start by the external script tool
// ("SCRIPT_TOOL_EXECUTE" as the first argument). It plays the scripts named after the switch one after the other
// through the talk scene (kind 1, fast-called on the main talk manager, each name written to the tool's block),
// or, with none named, the script whose name the tool left in the block; after the last it ends the program
// without asking. A name that cannot be played is logged and passed over, so the program never waits on it.
// Outside tool mode the scene does nothing. Game thread only.
#pragma once

#include "scriptframe/frame/game_frame_with_script.h"

namespace VaduZiriZOV4er::GameFrameWithScript {

class CExecuteScriptToolScene : public IExecuteScene {
 public:
  explicit CExecuteScriptToolScene(CGameFrameWithScript* frame) : IExecuteScene(frame) {}

  void Initialize() override;
  // Once the talk scene has returned and the main talk's script has ended: the next script, or the exit.
  void Update() override;
  // The main talk.
  void Draw() override;
  void OnResetDevice() override {}
  void Suspend() override {}
  void Resume() override {}
  void Finalize() override {}

  bool IsListMode() const { return m_ListMode; }
  int GetNextIndex() const { return m_Index; }
  bool IsExitAsked() const { return m_ExitAsked; }

 private:
  // Fast-calls the talk scene on the name; a name the talk cannot play is logged.
  void _Play(const std::string& name);

  bool m_Active = false;
  bool m_ListMode = false;
  int m_Index = 0;
  bool m_ExitAsked = false;
};

}  // namespace VaduZiriZOV4er::GameFrameWithScript
