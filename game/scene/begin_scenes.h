// The two boot scenes that host a scripted frame inside the game (scene ids 0 and 1). Each embeds one frame,
// lends it the application's window, draw frame and input devices, loads its three system sounds and then starts
// a scene script, or, when the game was launched by the script tool, sends the frame to its script-tool kind
// (10) without a transition. After that a boot scene forwards its task calls to the frame. A start script that
// cannot be read or compiled is logged and the game goes on to its title (the sample has no "pg\main.txt", so
// id 0 always does).
//
// The host scenes a frame script may name ("JumpUserScene" and the like) are the game's jump scenes only (ids
// 22-30): a script ends the game through the exit jump (23) or leaves for the title or the story through the
// others; any other host id makes nothing.
//
// Settings: the application saves its record before a boot scene is built, so the frame loads the current
// state; while the boot scene lives only the frame writes the record, and when it goes (the frame saves) the
// application reads back what was saved.
#pragma once

#include <memory>
#include <string>

#include "game/scene/game_task.h"
#include "scriptframe/frame/game_frame_with_script.h"

class CBeginSceneBase : public IGameTask {
 public:
  ~CBeginSceneBase() override;

  void Update() override { m_pFrame->Update(); }
  void Draw() override { m_pFrame->Draw(); }
  void OnResetDevice() override { m_pFrame->OnResetDevice(); }
  void Suspend() override { m_pFrame->Suspend(); }
  void Resume() override { m_pFrame->Resume(); }
  void Finalize() override { m_pFrame->Finalize(); }

  VaduZiriZOV4er::GameFrameWithScript::CGameFrameWithScript& GetFrame() { return *m_pFrame; }

 protected:
  CBeginSceneBase();
  // Lends the frame what it needs and loads its sounds; then, with start names given, makes them the frame's
  // start script and function, and starts the first scene.
  void Start(const std::string* script, const std::string* function);

 private:
  // Makes the game's jump scenes for the frame; outlives the frame.
  class HostJumpFactory : public VaduZiriZOV4er::GameBase::ITaskFactory {
   public:
    explicit HostJumpFactory(CBeginSceneBase* owner) : m_pOwner(owner) {}
    VaduZiriZOV4er::GameBase::ITask* Create(int id) override;
    void Destroy(VaduZiriZOV4er::GameBase::ITask* task) override { delete task; }

   private:
    CBeginSceneBase* m_pOwner;
  };

  HostJumpFactory m_HostFactory{this};
  std::unique_ptr<VaduZiriZOV4er::GameFrameWithScript::CGameFrameWithScript> m_pFrame;
};

// Id 0: plays "pg\main.txt" from its function "scene".
class CBeginScene : public CBeginSceneBase {
 public:
  void Initialize() override;
};

// Id 1: plays the frame's own start script ("scene\main.txt", "main"), or the authors' scene script.
class CBeginScriptScene : public CBeginSceneBase {
 public:
  void Initialize() override;
};

// A boot scene for id 0 or 1 (the application's record saved first); null for any other id.
IGameTask* CreateBeginScene(int id, CApp* app);
