// CExecuteScriptScene: inner kind 0 of the scripted frame, a scene whose whole behaviour is one function of a scene
// script. Initialize opens a fresh machine with the 127 natives and the 24 frame functions, loads the script and
// calls its entry function, which runs until it calls "Suspend" or returns; from then on the script host wakes
// it once per frame. A script that cannot be read or compiled, or lacks its entry function, leaves a black scene
// and one log line naming the file (and the compiler's file, line and column); so does a script one of whose
// calls runs over the host's operation budget (CGameScript::kOperationBudget). Top-level code that suspends is
// logged: the entry function is then never called. The scene listens to the settings until Finalize, so a
// volume change reaches its sounds while it is suspended under a fast call.
#pragma once

#include <string>

#include "scriptframe/frame/game_frame_with_script.h"
#include "scriptframe/script/game_script.h"

namespace VaduZiriZOV4er::GameFrameWithScript {

class CExecuteScriptScene : public IExecuteScene, public GameLibrary::INotifyUpdateConfig {
 public:
  static constexpr int kInitialStack = 1024;

  CExecuteScriptScene(CGameFrameWithScript* frame, std::string script, std::string function)
      : IExecuteScene(frame), m_Script(std::move(script)), m_Function(std::move(function)) {}

  void Initialize() override;
  void Update() override { m_ScriptHost.Update(); }
  // Black, then what the script shows.
  void Draw() override;
  void OnResetDevice() override { m_ScriptHost.OnResetDevice(); }
  // With the whole frame the pool's pictures go too; a scene left for another (a fast call into the talk scene)
  // keeps them, since the scene that runs shares the pool.
  void Suspend() override;
  void Resume() override;
  // Closes the machine and stops listening to the settings.
  void Finalize() override;
  // Script sounds take the music, effect and voice volumes (settings 21, 22, 24) as levels of 0-1000.
  void NotifyUpdateConfig(GameLibrary::CConfigData* config) override;

  // Whether the script file (with its includes) can be read and compiles, tried in a machine of its own without
  // running any of it; why not is logged as Initialize logs it.
  static bool Compiles(const std::string& script);

  CGameScript& GetScriptHost() { return m_ScriptHost; }
  const std::string& GetScript() const { return m_Script; }
  const std::string& GetFunction() const { return m_Function; }
  // The script was loaded and its entry function found.
  bool IsStarted() const { return m_Started; }

 private:
  CGameScript m_ScriptHost;
  std::string m_Script;
  std::string m_Function;
  bool m_Started = false;
  bool m_PoolUnloaded = false;
};

}  // namespace VaduZiriZOV4er::GameFrameWithScript
