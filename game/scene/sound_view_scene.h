// CSoundViewScene: the music room (SCENE_SOUND_VIEW). It lists the tracks of the music table
// ("cfg\sound_view.ini") that the story has played already, in columns of six, and plays them on a player of
// its own: previous, pause, play, stop, next, play-through and random controls with turning rings behind them, a
// volume knob (settings 26), and the current track's title scrolling through a window under the controls. By
// default the current track repeats; play-through plays the heard tracks in table order, random in a shuffled
// order, both endlessly. On entry the menu music and the talk sounds fade out; on leaving (cancel, or a menu-bar
// item) the player fades out, the talk sounds come back and so does the menu music when it played on entry.
//
// Layout in 1280 x 720 units times s = window width / 1280. The title scroll table covers tracks 0-16; a track
// beyond it scrolls with margin 0 over the title cell's width. A track that does not load is logged once and the
// player stops (it is not loaded again every frame). Game thread only.
#pragma once

#include "base/math/random.h"
#include "game/scene/game_task.h"
#include "game/scene/menu_host.h"
#include "game/scene/scene_hosts.h"
#include "game/widget/button_manager.h"
#include "game/widget/confirmation_window.h"
#include "game/widget/menu_bar.h"
#include "game/widget/tutorial_rect.h"
#include "game/widget/widget_host.h"
#include "gamebase/button/button.h"
#include "gamebase/motion/motion_effects.h"
#include "gamebase/texture/divide_texture.h"
#include "graphics3d/texture/texture.h"

#include <cstdint>
#include <memory>
#include <set>
#include <vector>

namespace VaduZiriZOV4er::Base::Sound {
class CSoundEx;
}
namespace VaduZiriZOV4er::GameLibrary {
class CConfigData;
}

// What the music room needs beyond the widgets' and the menu screens' hosts: whether the left mouse button is
// held (the knob follows it while it is), and the fades of the talk sounds of the main and the replay talk
// managers. CAppSoundRoomHost answers from the application object.
class ISoundRoomHost {
 public:
  virtual bool IsPointerHeld() = 0;
  // Every talk sound of the main talk manager (and of the replay one when it exists) to silence (fadeIn false)
  // or back to its level, over ms.
  virtual void FadeTalkSounds(bool fadeIn, int ms) = 0;
  virtual ~ISoundRoomHost() = default;
};

class CAppSoundRoomHost : public ISoundRoomHost {
 public:
  explicit CAppSoundRoomHost(CApp* app = nullptr) : m_pApp(app) {}
  void SetApp(CApp* app) { m_pApp = app; }
  bool IsPointerHeld() override;
  void FadeTalkSounds(bool fadeIn, int ms) override;

 private:
  CApp* m_pApp;
};
using CRoomSceneHost = CSceneHost<ISoundRoomHost, CAppSoundRoomHost>;

class CSoundViewScene : public IGameTask {
 public:
  enum Control : int { kPrev = 0, kPause, kPlay, kStop, kNext, kThrough, kRandom, kControlCount };
  static constexpr int kNoTrack = -1;
  static constexpr int kFadeMs = 500;
  static constexpr int kTitleWidth = 512, kTitleHeight = 20;
  // Layout.
  static constexpr int kControlX = 758, kControlPitch = 48, kControlY = 671;
  static constexpr int kCaptionX = 622, kCaptionY = 615;
  static constexpr int kTrackX = 56, kTrackColumnPitch = 358, kTrackY = 203, kTrackRowPitch = 56, kTrackRows = 6;
  static constexpr int kKnobLeft = 516, kKnobRight = 658, kKnobY = 677;
  static constexpr int kVolumeCaptionX = 380, kVolumeCaptionY = 621;
  static constexpr int kTitleLeft = 551, kTitleTop = 639;
  static constexpr int kAway = -9999;

  explicit CSoundViewScene(CApp* app = nullptr);
  ~CSoundViewScene() override;
  CSoundViewScene(const CSoundViewScene&) = delete;
  CSoundViewScene& operator=(const CSoundViewScene&) = delete;

  // Hosts of a test or benchmark (null: the application's); before Initialize.
  void SetHosts(IWidgetHost* widgets, IMenuHost* menu, ISoundRoomHost* room,
                VaduZiriZOV4er::GameLibrary::CConfigData* config);
  // The seed of the shuffles' generator (by default the millisecond clock at the first shuffle).
  void SetShuffleSeed(std::uint32_t seed) {
    m_SeedSet = true;
    m_Seed = seed;
  }

  void Initialize() override;
  void Update() override;
  void Draw() override;
  void OnResetDevice() override;
  void Suspend() override {}
  void Resume() override {}
  void Finalize() override {}

  // The player.
  void Play();
  void Pause();
  void Stop();
  void Next();
  void Prev();
  void SelectTrack(int track);
  void SetRandom(bool on);
  void Shuffle();
  // False (logged once per track, and the player stopped) when the track's file does not play.
  bool LoadAndPlay(int track);
  void CheckTrackEnd();
  void RefreshTrackButtons();
  // Leaving the room: the player fades out, the talk sounds and (when it played on entry) the menu music
  // come back. Once.
  void RestoreSound();

  // For checks.
  int GetTrackCount() const { return m_TrackCount; }
  int GetCurrentTrack() const { return m_Current; }
  bool IsPlaying() const { return m_Playing; }
  bool IsPaused() const { return m_Paused; }
  bool IsRandom() const { return m_Random; }
  bool IsRepeatOne() const { return m_RepeatOne; }
  bool IsTrackAvailable(int track);
  const std::vector<std::int32_t>& GetOrder() const { return m_Order; }
  int GetOrderPosition() const { return m_Position; }
  float GetScroll() const { return m_Scroll; }
  float GetRingAngle() const { return m_RingAngle; }
  VaduZiriZOV4er::GameBase::CButton& GetControl(int i) { return m_Controls[i]; }
  VaduZiriZOV4er::GameBase::CButton& GetTrackButton(int i) { return m_TrackButtons[static_cast<std::size_t>(i)]; }
  VaduZiriZOV4er::Base::Sound::CSoundEx& GetPlayer() { return *m_pPlayer; }
  CMenuBar& GetMenuBar() { return m_MenuBar; }
  // The title scroll of a track: restart margin a and scroll-out width b.
  static void ScrollOf(int track, int* margin, int* width);

 private:
  using CTextureMulti = VaduZiriZOV4er::Base::Graphics::Graphics3D::CTextureMulti;
  using CButton = VaduZiriZOV4er::GameBase::CButton;
  using CDivideTexture = VaduZiriZOV4er::GameBase::CDivideTexture;
  using CFadeMotionTexture = VaduZiriZOV4er::GameBase::CFadeMotionTexture;

  IWidgetHost* _Widgets() { return m_Widgets.Get(GetMediator()); }
  IMenuHost* _Menu() { return m_Menu.Get(GetMediator()); }
  ISoundRoomHost* _Room() { return m_Room.Get(GetMediator()); }
  VaduZiriZOV4er::GameLibrary::CConfigData* _Config();
  float _Scale();
  int _FirstAvailable();
  // Steps the current track (or the random order's position) by dir (+1 or -1) to the next available one.
  void _Step(int dir);
  void _Restart();
  void _MarkReturnedToCaller();
  void _UpdateSlider();
  void _ControlPushed(int i);
  void _ControlReleased(int i);
  void _DrawPicture(CTextureMulti& picture, float x, float y);
  void _DrawCell(const CDivideTexture& cells, int col, int row, float x, float y);
  static int _Look(CButton& button);

  CWidgetSceneHost m_Widgets;
  CMenuSceneHost m_Menu;
  CRoomSceneHost m_Room;
  VaduZiriZOV4er::GameLibrary::CConfigData* m_pConfig = nullptr;

  std::unique_ptr<CConfirmationWindow> m_pConfirm;
  CMenuBar m_MenuBar;
  CTextureMulti m_Background;   // "obj\i000_000.bmp"
  CTextureMulti m_Overlay;      // "obj\i000_001.bmp"
  CTextureMulti m_HeaderSheet;  // "obj\e000_002.bmp", 6 x 1
  CDivideTexture m_HeaderCells;
  CTextureMulti m_LowerBand;    // "obj\o000_000.bmp", 4:3 only
  CTextureMulti m_ControlSheet; // "obj\i001_000.bmp", 7 x 5
  CButton m_Controls[kControlCount];
  CButtonManager m_ControlManager;
  CTextureMulti m_TitleSheet;   // "obj\i002_000.bmp", one 512 x 20 title a track
  CTextureMulti m_RingSheet;    // "obj\i001_001.bmp", 1 x 5
  CDivideTexture m_RingCells;
  CTextureMulti m_Knob;         // "obj\j002_002.bmp"
  CTextureMulti m_CaptionSheet; // "obj\i004_000.bmp", 8 captions side by side
  CFadeMotionTexture m_Captions[kControlCount + 1];
  CTutorialManager_RECT m_Help;
  CButtonManager m_TrackManager;
  std::vector<CTextureMulti> m_TrackPictures;  // "obj\i003_%03d.bmp"
  std::vector<CButton> m_TrackButtons;
  CTextureMulti m_FrameSheet;   // "obj\i003_017.bmp", 1 x 5
  CDivideTexture m_FrameCells;
  std::unique_ptr<VaduZiriZOV4er::Base::Sound::CSoundEx> m_pPlayer;

  int m_TrackCount = 0;
  int m_AppliedVolume = -1;
  float m_Scroll = 0.0f;
  float m_RingAngle = 0.0f;
  bool m_Dragging = false;
  int m_Current = kNoTrack;
  int m_Position = 0;
  std::vector<std::int32_t> m_Order;
  bool m_Playing = false;
  bool m_Paused = false;
  bool m_MusicWasPlaying = false;
  bool m_Random = false;
  bool m_RepeatOne = true;
  bool m_RestorePending = false;
  bool m_Initialized = false;
  std::set<int> m_FailedTracks;
  std::unique_ptr<VaduZiriZOV4er::Base::Math::CRandom> m_pRandom;
  bool m_SeedSet = false;
  std::uint32_t m_Seed = 0;
};
