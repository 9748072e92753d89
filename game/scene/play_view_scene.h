// CPlayViewScene: the replay gallery (SCENE_PLAY_VIEW). Seven categories (tabs on the left edge, each with its
// character figure and title), up to ten pages of nine entries each (number buttons along the top), read from
// the replay catalogue (CPlayViewCatalogue). An entry shows its thumbnail and number once any of its scenario
// files was read to its end; otherwise the locked picture and its number in a grey disabled frame. A change of
// category or page slides the nine slots out one after another in a shuffled order and the new ones in (a
// category change also slides the figure out to the right and back); no button reacts meanwhile, cancel does.
// The menu bar and its yes/no window are part of the screen; cancel returns to the caller with the menu-call
// step.
//
// A click on an unlocked entry starts its replay: the running game goes to the return files ("play_view.sav"
// and the 25 "play_view2%02d.sav"), the replay's story position into global 202, the replay flag is set and the
// story is called on top in replay mode, this scene staying suspended below. When a return file cannot be
// written the replay does not start (the cancel sound, one log line, the entry released, the game as it was).
// Back from the replay the entry is released and the menu music comes back when it was playing on entry.
//
// Layout in 1280 x 720 units times s = window width / 1280. Game thread only.
#pragma once

#include "game/app/app.h"
#include "game/scene/gallery_grid_scene.h"
#include "game/scene/menu_host.h"
#include "game/scene/play_view_entry.h"
#include "game/scene/scene_hosts.h"
#include "game/widget/widget_host.h"

#include <string>

// What the replay gallery needs of the game for a replay: its talk manager, the return state and the replay
// flag. CAppReplayHost answers from the application object; tests give one of their own.
class IReplayHost {
 public:
  // A fresh replay talk manager.
  virtual void CreateReplayTalk() = 0;
  // The main talk's state into the current record, then the current record and the history written to the
  // return files with the date stamp; false when a file could not be written (the current record then as it
  // was before the call).
  virtual bool SaveReturnState() = 0;
  virtual void SetReplayWanted(bool wanted) = 0;
  // The replay talk manager deleted and the application's pointer to it cleared.
  virtual void DeleteReplayTalk() = 0;
  // Whether a whole-file read mark is set for the scenario file.
  virtual bool IsScriptRead(const std::string& file) = 0;
  virtual ~IReplayHost() = default;
};

class CAppReplayHost : public IReplayHost {
 public:
  explicit CAppReplayHost(CApp* app = nullptr) : m_pApp(app) {}
  void SetApp(CApp* app) { m_pApp = app; }
  void CreateReplayTalk() override;
  bool SaveReturnState() override;
  void SetReplayWanted(bool wanted) override;
  void DeleteReplayTalk() override;
  bool IsScriptRead(const std::string& file) override;

 private:
  CApp* m_pApp;
};
using CReplaySceneHost = CSceneHost<IReplayHost, CAppReplayHost>;

class CPlayViewScene : public CGalleryGridScene {
 public:
  static constexpr int kCategoryCount = CPlayViewCatalogue::kShownCount, kPageCount = kNumberCount;
  static constexpr int kPageX = kNumberX, kPagePitch = kNumberPitch, kPageY = kNumberY;
  // Frames of a slot's slide and the step at which the next slot starts.
  static constexpr int kSlideSteps = 10, kSlotDelay = 5;
  // The settings record's globals: the content packs, the replay run's state, the replay's story position.
  static constexpr int kPackGlobal = 6, kReplayRunGlobal = 201, kReplayStepGlobal = 202;
  static_assert(kCategoryCount == kTabCount, "a tab for each category");

  explicit CPlayViewScene(CApp* app = nullptr);
  ~CPlayViewScene() override;

  // Hosts of a test or benchmark (null: the application's); before Initialize.
  void SetHosts(IWidgetHost* widgets, IMenuHost* menu, IReplayHost* replay);

  void Initialize() override;
  void Update() override;
  void Draw() override;

  void SelectCategory(int category);
  void SelectPage(int page);
  void BeginSlide(int index, int kind) { _BeginSlide(index, kind); }
  // Whether a slide is still running.
  bool UpdateSlide() { return _UpdateSlide(); }
  void SwapSlide() { _SwapSlide(); }
  void ShiftCategoryTab(int index);
  void ShiftFirstTab();

  // For checks.
  int GetCategory() const { return m_Tab; }
  int GetPage() const { return m_Number; }
  bool IsUnlocked(int slot) const { return m_SlotShown[slot]; }
  const CPlayViewCatalogue& GetCatalogue() const { return m_Catalogue; }
  VaduZiriZOV4er::GameBase::CButton& GetPageButton(int i) { return m_Numbers[i]; }
  VaduZiriZOV4er::GameBase::CButton& GetEntryButton(int i) { return m_Frames[i]; }
  // The figure's slide offset in layout units (0 when idle).
  int GetFigureOffset() { return IsSliding() ? m_FigureCounter.GetValue() : 0; }

 private:
  IMenuHost* _Menu() { return m_Menu.Get(GetMediator()); }
  IReplayHost* _Replay() { return m_Replay.Get(GetMediator()); }
  void _RestartMusic();
  void _StartReplay(int slot);
  void _SlideTo(int target, int kind) override;

  CMenuSceneHost m_Menu;
  CReplaySceneHost m_Replay;
  bool m_Initialized = false;

  bool m_MusicOnEntry = false;
  CPlayViewCatalogue m_Catalogue;
  bool m_MusicFailed = false;
};
