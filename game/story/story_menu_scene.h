// CStoryMenuScene: what the story's inner scenes that keep the talk on screen (the talk, the choice and the
// action scene) share: the story's talk manager they drive (the main one, or the replay one in replay mode),
// the confirmation window they ask with, and the message window's menu buttons as they act in all of them
// (menu calls and their return, skip and auto, window hide, voice replay, the button plate, the cursor sound of
// a button the pointer enters, the cancel key's menu).
//
// Game thread only. The window-change manager's lock is taken alone (the derived scenes' Add and Remove).
#pragma once

#include "game/app/change_window.h"
#include "game/scene/game_task.h"

#include <array>
#include <cstdint>
#include <functional>
#include <initializer_list>

class CConfirmationWindow;
class CGameMainScene;
namespace VaduZiriZOV4er::GameBase {
class CDivideTexture;
}
namespace VaduZiriZOV4er::Base::Math {
struct Matrix4x4;
}
namespace VaduZiriZOV4er::GameLibrary {
class CTalkManager;
}

class CStoryMenuScene : public IGameTask, public IChangeWindow {
 public:
  // For checks: every system sound a scene plays, as CApp plays them.
  using SoundObserver = std::function<void(int sound)>;
  // The system sounds.
  enum Sound : int { kSoundDecide = 0, kSoundCancel = 1, kSoundCursor = 2 };
  // The message window buttons the pointer can enter.
  static constexpr int kWindowButtonCount = 17;
  // A pointer place outside every button.
  static constexpr int kNoPointer = -9999;

  ~CStoryMenuScene() override;
  CStoryMenuScene(const CStoryMenuScene&) = delete;
  CStoryMenuScene& operator=(const CStoryMenuScene&) = delete;

  // The talk manager the scene drives (null when it does not exist).
  VaduZiriZOV4er::GameLibrary::CTalkManager* GetTalk();
  CConfirmationWindow* GetConfirmationWindow() { return m_pConfirmationWindow; }
  bool IsPlayView() const { return m_PlayView; }

 protected:
  // observer: the derived scene's own sound observer (it lives as long as the program).
  CStoryMenuScene(CGameMainScene* story, bool playView, const SoundObserver* observer);

  int& _IntA(int index);
  int& _IntB(int index);
  int _Setting(int index);
  void _SetSetting(int index, int value);
  // The story scene changes its inner scene.
  bool _SceneChanging();
  // The client width over 1280.
  float _Scale();
  void _Sound(int sound);
  // The talk's voices (the cut one and the multi-voices).
  void _CutVoices();
  // The message window shown, or a request to show it pending.
  bool _WindowCountsAsShown();
  void _Release(std::initializer_list<int> ids);
  void _Disable(std::initializer_list<int> ids);
  // A new confirmation window, the old one deleted.
  void _MakeConfirmationWindow();
  // While the story or the application changes scene the input takes a lock of a millisecond, renewed each
  // frame, that ends by itself (a longer lock already taken is left alone). True while the story changes.
  bool _LockInputWhileChanging();
  // After a called menu returned: its buttons released and the menu state cleared.
  void _CheckMenuReturn();
  // The voices stopped, the menu scene called with its transition and the menu state marked called.
  void _CallMenu(int scene);
  // The menu scene the cancel key calls by the settings value, or -1.
  int _CancelMenuScene();
  // The cursor sound for each window button the pointer entered this frame.
  void _PointerSounds();
  // The decide sound, the voices stopped and the confirmation window opened with the question.
  void _Ask(int kind);
  // A toggle button (skip, auto) pushed or released this frame: its sound and the talk's mode set; true then.
  bool _FollowToggle(int id, void (VaduZiriZOV4er::GameLibrary::CTalkManager::*set)(bool));
  // The window-hide button pushed or released this frame: the message layer hidden or shown again.
  void _FollowHideButton();
  // The voice button: the voices stopped and the message's voice played again unless the backlog is open.
  void _FollowVoiceButton();
  // The button-plate button pushed or released this frame shows or hides the plate; a plate hidden while its
  // button is on and the window shows comes back.
  void _FollowPlateButton();
  // A full-target rectangle of the colour (the dark overlays).
  static void _Shade(std::uint32_t color);
  // The two day digits (tens, units) at the 1280-wide places, placed by matrix.
  static void _DrawDay(VaduZiriZOV4er::GameBase::CDivideTexture& digits, int day, float s, float tensX, float unitsX,
                       float y, const VaduZiriZOV4er::Base::Math::Matrix4x4& matrix);
  // The frame cleared to black and the talk's capture drawn.
  void _DrawTalkCapture();
  // The talk's and the confirmation window's device and suspend hooks, with the scene's own between them.
  enum Hook : int { kHookResetDevice, kHookSuspend, kHookResume };
  void _Forward(Hook hook, const std::function<void()>& own = nullptr);

  // The scene's own voice stop (the talk scene also stops the message's voice).
  virtual void _StopVoices() { _CutVoices(); }

  CGameMainScene* m_pStory;
  bool m_PlayView;
  CConfirmationWindow* m_pConfirmationWindow = nullptr;

 private:
  const SoundObserver* m_pSoundObserver;
  std::array<bool, kWindowButtonCount> m_Pointed{};  // the window buttons the pointer was over in the last frame
};
