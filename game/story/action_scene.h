// CGameSelectionScene_Action: the inner story scene of kind 4, the map on which the player picks with whom to
// spend the next part of the day. The step table fills the candidate strings S[101]..S[109] (empty: the
// candidate is absent, "NONE": present without an event, otherwise the scenario of its event) and starts the
// scene. Nine candidate buttons stand along an arc; the one under the pointer is previewed (its standing
// picture, the grid of its events from the event list with the seen ones as thumbnails, the counts and the
// info panel with the place and time of its event) with a slide-in fade. A click pushes the decision-point
// history, writes the candidate index into B[IB_CHOICE], drops a route-guide target the pick turned away from
// and runs the step table. The side menu bar calls its screens on top of the story.
//
// The map pictures come from the scene's own texture pool; one that cannot be loaded draws nothing and is
// logged once per load. Game thread only; the window-change manager's lock is taken alone (Add, Remove).
#pragma once

#include "base/math/counter.h"
#include "game/app/change_window.h"
#include "game/scene/game_task.h"
#include "game/story/change_window_records.h"
#include "game/story/event_list.h"
#include "game/widget/button_manager.h"
#include "game/widget/menu_bar.h"
#include "gamebase/button/button.h"
#include "gamebase/motion/motion_effects.h"
#include "gamebase/texture/texture_pool.h"
#include "graphics3d/texture/texture.h"

#include <array>
#include <memory>
#include <string>
#include <vector>

class CConfirmationWindow;
class CGameMainScene;

// The draw target of the map: pictures placed at 1280-wide layout points times the scale.
struct ActionMapCanvas {
  float scale = 1.0f;
  float dx = 0.0f;  // layout units every picture is moved right by
  // Cell (col, row) of a cols x rows sheet with its top-left at the layout point; null draws nothing. With a
  // clip (device pixels) only its inside is drawn.
  void Cell(VaduZiriZOV4er::Base::Graphics::Graphics3D::ITexture* texture, int cols, int rows, int col, int row,
            float x, float y, const RECT* clip = nullptr) const;
  void Picture(VaduZiriZOV4er::Base::Graphics::Graphics3D::ITexture* texture, float x, float y,
               const RECT* clip = nullptr) const {
    Cell(texture, 1, 1, 0, 0, x, y, clip);
  }
  // The number's tens (mod 10) and units as two cells of a ten-digit strip.
  void TwoDigits(VaduZiriZOV4er::Base::Graphics::Graphics3D::ITexture* digits, int value, float tensX, float unitsX,
                 float y, const RECT* clip = nullptr) const;
};

// The info panel under the map: the picture and label of the previewed event's place, the time bar with the
// event's lit range, and while no event is shown an idle scan of the bar.
class CEventInfoPanel {
 public:
  static constexpr int kPositions = 43;
  static constexpr int kSegmentTextures = 23;
  // The segment texture of each bar position (0: the small tick).
  static const std::array<int, kPositions> kSegmentOfPosition;

  void Load();
  // The event's label, picture and lit range by kind 0-9; any other kind empties label and picture and keeps
  // the range.
  void SetKind(int kind);
  // Empties label and picture; no range is lit.
  void Clear();
  void Update();
  void Draw(const ActionMapCanvas& canvas);

  int GetStart() const { return m_Start; }
  int GetEnd() const { return m_End; }
  int GetScanPosition() const { return m_ScanPosition; }
  int GetScanDirection() const { return m_ScanDirection; }
  int GetBlinkPhase() const { return m_BlinkPhase; }
  bool HasPicture() { return m_Picture.IsCreated(); }
  bool HasLabel() { return m_Label.IsCreated(); }
  const std::string& GetLabelName() const { return m_LabelName; }
  // The positions whose segments the next Draw lights.
  std::vector<int> LitPositions() const;

 private:
  using CTextureMulti = VaduZiriZOV4er::Base::Graphics::Graphics3D::CTextureMulti;
  void _LoadEvent(const char* label, const char* picture);

  int m_Start = -1;
  int m_End = -1;
  CTextureMulti m_BarBase, m_BarOverlay, m_Picture, m_Frame, m_FrameOverlay, m_LabelBase, m_Label;
  std::array<CTextureMulti, kSegmentTextures> m_Segments;
  CTextureMulti m_Cursor;
  std::string m_LabelName;
  int m_ScanPosition = 0;
  int m_ScanDirection = 1;
  int m_BlinkPhase = 0;
  VaduZiriZOV4er::Base::Math::CLinearCounter m_PhaseCounter;
};

class CGameSelectionScene_Action : public IGameTask, public IChangeWindow {
 public:
  static constexpr int kCandidates = 9;
  enum State : int { kBuilt = -1, kWaiting = 0, kPicked = 1 };
  // Candidate codes besides the index itself (a candidate with an event).
  static constexpr int kAbsent = -4, kNoEventBase = 100;
  // The preview counter: 0 shown, 10000 pushed out.
  static constexpr int kPreviewOut = 10000, kPreviewFrames = 15;
  enum PreviewPhase : int { kPhaseIdle = -1, kPhaseOut = 0, kPhaseIn = 1 };
  // The event grid: three columns, rows 114 apart, two rows showing.
  static constexpr int kGridColumns = 3, kRowPitch = 114, kShownEvents = 6;
  static constexpr int kCandidateX[kCandidates] = {497, 420, 346, 276, 211, 151, 96, 47, 12};
  static constexpr int kCandidateY[kCandidates] = {11, 46, 88, 136, 190, 249, 314, 383, 464};

  explicit CGameSelectionScene_Action(CGameMainScene* story);
  ~CGameSelectionScene_Action() override;
  CGameSelectionScene_Action(const CGameSelectionScene_Action&) = delete;
  CGameSelectionScene_Action& operator=(const CGameSelectionScene_Action&) = delete;

  // -- ITask
  // Registers for window changes, then LoadActionMap.
  void Initialize() override;
  void Update() override;
  void Draw() override { DrawActionMap(); }
  void OnResetDevice() override { m_CandidateManager.OnResetDevice(); }
  void Suspend() override { m_CandidateManager.Suspend(); }
  void Resume() override { m_CandidateManager.Resume(); }
  void Finalize() override {}
  void DrawCapture() override { DrawActionMap(); }

  // -- IChangeWindow: the story's records and talk state carried across a window-size change (see
  // change_window_records.h); the confirmation window, the candidate buttons, the map pictures of the pool and
  // the thumbnails go before the change, the map is loaded again after it and the story restarts the map on the
  // new talk manager.
  void BeforeChangeWindow() override;
  void AfterChangeWindow() override;

  void LoadActionMap();
  void CreateCandidateButtons();
  // After a called menu returned: the bar's items released, its back item disabled.
  void CheckMenuReturn();
  // The pointer rests on candidate i.
  void HoverCandidate(int i);
  // One frame of the preview fade; false when none runs.
  bool StepPreviewFade();
  // Candidate i's standing and shadow pictures; i becomes current. Only while a fade runs.
  void LoadCandidateSprite(int i);
  // The grid, counts and info panel of group i.
  void BuildEventPreview(int group);
  void DrawActionMap();

  // -- for checks and tools
  int GetState() const { return m_State; }
  int GetCandidateCode(int i) const { return m_CandidateCodes[static_cast<std::size_t>(i)]; }
  VaduZiriZOV4er::GameBase::CButton& GetCandidateButton(int i) { return m_Candidates[static_cast<std::size_t>(i)]; }
  int GetCurrentCandidate() const { return m_CurrentCandidate; }
  int GetNextCandidate() const { return m_NextCandidate; }
  bool IsPreviewFading() const { return m_PreviewFading; }
  int GetPreviewPhase() const { return m_PreviewPhase; }
  int GetPreviewValue() { return m_PreviewCounter.GetValue(); }
  int GetScrollRow() const { return m_ScrollRow; }
  int GetScrollValue() { return m_ScrollCounter.GetValue(); }
  int GetSeenCount() const { return m_SeenCount; }
  const std::string& GetCandidateEvent() const { return m_CandidateEvent; }
  const std::vector<EventListInfo>& GetPreviewEvents() const { return m_PreviewEvents; }
  bool HasStandingPicture() const { return m_pStanding != nullptr; }
  int GetRouteGuideMark() const { return m_RouteGuideMark; }
  bool HasRouteGuide() const { return m_RouteGuide; }
  VaduZiriZOV4er::GameBase::CButton& GetRouteButton(int i) { return m_RouteButtons[static_cast<std::size_t>(i)]; }
  CEventInfoPanel& GetInfoPanel() { return m_InfoPanel; }
  CEventList& GetEventList() { return m_EventList; }
  CConfirmationWindow* GetConfirmationWindow() { return m_pConfirmationWindow; }
  CMenuBar& GetMenuBar() { return m_MenuBar; }

 private:
  using ITexture = VaduZiriZOV4er::Base::Graphics::Graphics3D::ITexture;
  using CTextureMulti = VaduZiriZOV4er::Base::Graphics::Graphics3D::CTextureMulti;

  // Releases what the slot holds and takes the pool's texture of the file; null (logged) when it cannot be
  // loaded.
  void _Pooled(ITexture*& slot, const char* file);
  void _ReleasePooled();
  int& _IntB(int index);
  float _Scale();
  bool _RouteGuideAvailable();
  void _LoadRouteGuide(float s);
  void _Wheel();
  void _DisableSkipAhead();
  void _Pick(int i);
  void _StartPreview(int i);
  void _ScrollTo(int row);

  CGameMainScene* m_pStory;
  CConfirmationWindow* m_pConfirmationWindow = nullptr;
  CMenuBar m_MenuBar;
  VaduZiriZOV4er::GameBase::CTexturePool m_Pool;
  // Pool pictures.
  ITexture* m_pBackground = nullptr;
  ITexture* m_pBackground2 = nullptr;
  ITexture* m_pOverlay = nullptr;
  ITexture* m_pLowerBand = nullptr;
  ITexture* m_pButtonSheet = nullptr;
  ITexture* m_pButtonSheet8 = nullptr;
  ITexture* m_pNamePlates = nullptr;
  ITexture* m_pTiles = nullptr;
  ITexture* m_pNumberLabel = nullptr;
  ITexture* m_pDigits = nullptr;
  ITexture* m_pSeparator = nullptr;
  ITexture* m_pTotalDigits = nullptr;
  ITexture* m_pStanding = nullptr;
  ITexture* m_pShadow = nullptr;
  // Own pictures.
  CTextureMulti m_Corner, m_DayPlate, m_DayDigits, m_RoutePlate, m_RouteSheet, m_RouteCaptions, m_Mark;

  std::array<VaduZiriZOV4er::GameBase::CButton, kCandidates> m_Candidates;
  CButtonManager m_CandidateManager;
  std::array<int, kCandidates> m_CandidateCodes{};
  std::unique_ptr<CTextureMulti[]> m_Thumbnails;
  std::vector<EventListInfo> m_PreviewEvents;
  std::string m_CandidateEvent;
  VaduZiriZOV4er::Base::Math::CQuadraticCounter m_ScrollCounter;
  int m_ScrollRow = 0;
  int m_SeenCount = 0;
  int m_State = kBuilt;
  CEventInfoPanel m_InfoPanel;
  CEventList m_EventList;
  int m_CurrentCandidate = -1;
  int m_NextCandidate = -1;
  bool m_PreviewFading = false;
  int m_PreviewPhase = kPhaseIdle;
  VaduZiriZOV4er::Base::Math::CQuadraticCounter m_PreviewCounter;
  std::array<VaduZiriZOV4er::GameBase::CButton, 2> m_RouteButtons;
  std::array<VaduZiriZOV4er::GameBase::CFadeMotionTexture, 2> m_RouteCaptionMotions;
  CButtonManager m_RouteManager;
  bool m_RouteGuide = false;
  int m_RouteGuideMark = -1;
  bool m_Registered = false;
  CChangeWindowRecords m_ChangeWindowRecords;
};
