// CExecuteSoundViewScene (kind 6): the scripted music room, laid out by "cfg\SoundViewScene.ini" over the
// music-room table of the settings record ("cfg\sound_view.ini") and its heard marks, with a player of its own.
//
// The layout has the sections of the galleries (whole-field names; "#object", "#page_show_object", the menu
// buttons 0-7, "#button_return" 8, category buttons 10-19 and sub-page buttons 20-29, shared through CMenuScreen
// and CMenuPages) and its own:
// - "#page_sound": columns, rows; grid origin; grid step; title position. Track buttons fill a sub-page column by
//   column, cell k at origin + (k div rows) x step x, (k mod rows) x step y. Cells per sub-page are kept within
//   1-500; a missing or empty grid shows no track button and one sub-page.
// - "#state_play", "#state_pause", "#state_stop": file; x, y; cols, rows; col, row. One of them is drawn: pause
//   when paused, else play when playing, else stop while a track is selected.
// - the player buttons "#button_play" 30, "#button_pause" 31, "#button_stop" 32, "#button_prev" 33, "#button_next"
//   34, "#button_random" 35 and "#button_repeat" 36 (random and repeat toggle and exclude each other). They and
//   the track buttons make no system sound.
//
// Every category page lists the whole table; an entry gets its button (its own image, grid and looks from the
// table) once it has been heard. A finished track starts again, or with repeat or random on, the next track of
// the table order or of the shuffled order follows. A track whose file does not load is logged once and the
// player stops: it is not tried again every frame. The shuffled order is as long as the table.
//
// The room fades the talk sounds out while it stands; every way out (a menu jump, the return button, the cancel
// key, the title and the exit fade) fades the player out over 300 ms and the talk sounds back in, once.
//
// Game thread only; the player (CSoundEx) locks for itself.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "base/math/random.h"
#include "scriptframe/frame/menu_grid.h"
#include "scriptframe/frame/menu_pages.h"
#include "scriptframe/frame/menu_screen.h"
#include "sound/soundex/sound_ex.h"

namespace VaduZiriZOV4er::GameFrameWithScript {

class CExecuteSoundViewScene : public IExecuteScene, public GameLibrary::INotifyUpdateConfig {
 public:
  static constexpr const char* kLayoutFile = "cfg\\SoundViewScene.ini";
  static constexpr int kButtonCount = 100;
  static constexpr int kCaptionCount = 110;
  static constexpr int kTrackButtonCount = CMenuGrid::kMaxCells;
  static constexpr int kOwnButton = 4;
  static constexpr int kReturnButton = 8;
  static constexpr int kPlayButton = 30;
  static constexpr int kPauseButton = 31;
  static constexpr int kStopButton = 32;
  static constexpr int kPrevButton = 33;
  static constexpr int kNextButton = 34;
  static constexpr int kRandomButton = 35;
  static constexpr int kRepeatButton = 36;
  static constexpr int kReleaseFadeMs = 300;
  enum State : int { kStatePlay = 0, kStatePause = 1, kStateStop = 2, kStateCount = 3 };

  explicit CExecuteSoundViewScene(CGameFrameWithScript* frame, std::string layoutFile = kLayoutFile,
                                  std::string boxFile = CGameScript_MessageBoxTask::kLayoutFile);
  ~CExecuteSoundViewScene() override;

  void Initialize() override;
  void Update() override;
  void Draw() override;
  void OnResetDevice() override;
  void Suspend() override;
  void Resume() override;
  void Finalize() override;
  // The player follows the music volume of the settings.
  void NotifyUpdateConfig(GameLibrary::CConfigData* config) override;

  void SetCategoryPage(int page);
  void SetSubPage(int subPage);
  // -1 selects nothing; another track is kept within the table.
  void SelectTrack(int track);
  // False (the player then stopped) when the track does not load or play.
  bool LoadAndPlay(int track);
  void Play();
  void Pause();
  void Stop();
  void Next();
  void Prev();
  void SetRandom(bool on);
  void SetRepeat(bool on);
  void Shuffle();
  void ReleaseSound();
  void StartExitFade() { m_Menu.StartExitFade(); }

  // The shuffles from now on draw from a generator of this seed.
  void SeedRandom(std::uint32_t seed);

  CMenuScreen& Menu() { return m_Menu; }
  CMenuPages& Pages() { return m_Pages; }
  const CMenuGrid& Grid() const { return m_Grid; }
  CGameScript_ButtonSpriteTask* TrackButton(int k) {
    return k >= 0 && k < kTrackButtonCount ? m_TrackButtons[static_cast<std::size_t>(k)].get() : nullptr;
  }
  CGameScript_DivideSpriteTask* StatePicture(int state) { return m_States[static_cast<std::size_t>(state)].get(); }
  CGameScript_DivideSpriteTask* TitlePicture() { return m_pTitle.get(); }
  Base::Sound::CSoundEx& Player() { return m_Player; }
  int GetCategoryPage() const { return m_CategoryPage; }
  int GetSubPage() const { return m_SubPage; }
  int GetCurrentTrack() const { return m_CurrentTrack; }
  int GetRandomPosition() const { return m_RandomPosition; }
  const std::vector<int>& GetRandomOrder() const { return m_RandomOrder; }
  bool IsPlaying() const { return m_Playing; }
  bool IsPaused() const { return m_Paused; }
  bool IsRandom() const { return m_Random; }
  bool IsRepeat() const { return m_Repeat; }
  bool IsLeaving() const { return m_Leaving; }
  // The state picture Draw shows; -1 for none.
  int GetShownState() const;

 private:
  bool _ReadLayout();
  void _ReadState(CMenuLayoutReader& reader, int state);
  void _ReadPageSound(CMenuLayoutReader& reader);
  int _TrackCount() const;
  bool _IsAvailable(int track) const;
  int _FirstAvailable(bool last) const;
  void _Step(int direction);
  void _LoadPaused(int track);
  void _UpdateTrackButtons(const CMenuScreen::Input& input);
  void _PlayerButtons();
  int _Volume() const;
  template <typename Fn>
  void _ForEachTask(Fn fn);

  std::string m_LayoutFile;
  std::string m_BoxFile;
  CMenuScreen m_Menu;
  CMenuPages m_Pages;
  CMenuGrid m_Grid;  // the page arithmetic of "#page_sound"; its own cells stay empty
  POINT m_Origin{0, 0};
  POINT m_Step{0, 0};
  POINT m_TitleAt{0, 0};
  std::array<std::unique_ptr<CGameScript_ButtonSpriteTask>, kTrackButtonCount> m_TrackButtons;
  std::array<std::unique_ptr<CGameScript_DivideSpriteTask>, kStateCount> m_States;
  std::unique_ptr<CGameScript_DivideSpriteTask> m_pTitle;
  int m_CategoryPage = 0;
  int m_SubPage = 0;
  bool m_Playing = false;
  bool m_Repeat = false;
  bool m_Random = false;
  bool m_Paused = false;
  bool m_Leaving = false;
  int m_CurrentTrack = -1;
  int m_RandomPosition = 0;
  std::vector<int> m_RandomOrder;
  std::unique_ptr<Base::Math::CRandom> m_pRandom;
  Base::Sound::CSoundEx m_Player;
  bool m_Initialized = false;
};

}  // namespace VaduZiriZOV4er::GameFrameWithScript
