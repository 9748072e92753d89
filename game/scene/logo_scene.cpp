/*
 * Runs the logo timeline as a state machine: Update advances it by one step a frame, and Draw
 * chooses the pictures from the same state. Both logos share one opacity counter, one wait counter
 * and one break-up sequencer, so each of these is set up again before the second logo uses it.
 * Initialize has to come first, as it loads the pictures and prepares the sequencer for the first
 * logo. The state numbers are labels and do not follow the order of play.
 */
#include "game/scene/logo_scene.h"

#include "game/app/app.h"
#include "game/widget/widget_picture.h"
#include "graphics3d/quad/quad.h"
#include "talk/record/setting_index.h"

#include <algorithm>
#include <atomic>

namespace G3D = VaduZiriZOV4er::Base::Graphics::Graphics3D;
namespace Math = VaduZiriZOV4er::Base::Math;
namespace Setting = VaduZiriZOV4er::GameLibrary::Setting;
using VaduZiriZOV4er::GameBase::CDivideTexture;
using VaduZiriZOV4er::GameBase::SetDeviceTextureFilter;
using namespace WidgetLook;

namespace {
constexpr const char* kLogoSceneOwner = "CLogoScene";
constexpr int kLogoSceneFade = 1;
constexpr int kJumpFrames = 30;
// The first break-up: 30 pieces dropping 500 over 30 frames, two starting whenever the last started has made
// 2 steps; the second: 256 pieces dropping 300 over 20 frames, six at a time after 1 step.
constexpr int kFirstThreshold = 2, kFirstSteps = 30, kFirstDrop = 500, kFirstGroup = 2;
constexpr int kSecondThreshold = 1, kSecondSteps = 20, kSecondDrop = 300, kSecondGroup = 6;

// A function-local static is built at the first call, so the flag can be set before any scene
// exists.
std::atomic<bool>& Skipped() {
  static std::atomic<bool> skipped{false};
  return skipped;
}

// The clamp keeps alpha within its 8 bits: 50 gives 50 * 255 / 100 = 127, so 0x7FFFFFFF, and 100
// gives 0xFFFFFFFF.
std::uint32_t WhitePercent(int percent) {
  const int alpha = std::clamp(percent, 0, 100) * 255 / 100;
  return (static_cast<std::uint32_t>(alpha) << 24) | 0xFFFFFFu;
}
}  // namespace

void CLogoScene::SetStartScenesSkipped(bool skipped) { Skipped() = skipped; }
bool CLogoScene::AreStartScenesSkipped() { return Skipped(); }

CLogoScene::CLogoScene(CApp* app) : IGameTask(app), m_Widgets(app), m_Menu(app) {}

CLogoScene::~CLogoScene() = default;

void CLogoScene::SetHosts(IWidgetHost* widgets, IMenuHost* menu) {
  m_Widgets.Set(widgets);
  m_Menu.Set(menu);
}

void CLogoScene::Initialize() {
  LoadWidgetPicture(m_Background, "obj\\b000_000.bmp", kLogoSceneOwner);
  LoadWidgetStrip(m_FirstLogo, m_FirstCells, "obj\\b000_001.bmp", kFirstCols, kFirstRows, kLogoSceneOwner);
  LoadWidgetStrip(m_SecondLogo, m_SecondCells, "obj\\c000_000.bmp", kSecondCols, kSecondRows, kLogoSceneOwner);
  LoadWidgetPicture(m_Panel, "obj\\o000_000.bmp", kLogoSceneOwner);
  // Starting values only: kStart sets both counters again before a logo is drawn.
  m_AlphaCounter.Set(0, 255, 40);
  m_State = kStart;
  m_WaitCounter.Set(0, 0, 0);
  // The mark that the game has been started before: the next start goes to the logo, not the chooser.
  _Menu()->SetGlobal(CApp::GI_STARTED_BEFORE, 1);
  m_BreakUp.Create(kFirstCols, kFirstRows);
  m_BreakUp.thresholdStep = kFirstThreshold;
  m_BreakUp.SetSteps(kFirstSteps);
  m_BreakUp.SetMaxValue(kFirstDrop);
  m_BreakUp.groupSize = kFirstGroup;
}

void CLogoScene::Update() {
  IWidgetHost* widgets = _Widgets();
  // No frame is counted during a scene change, so the timeline starts after the switch into this
  // scene.
  if (widgets->IsSceneChanging()) return;
  // The comparison is by number: kDone (52) is not turned back into kJump, which would post a
  // second jump. kSecondBreakUp (100) also lies above the limit and plays on.
  if (AreStartScenesSkipped() && m_State < kJump) m_State = kJump;
  const bool pushed = widgets->IsKeyPushDown(CApp::kKeyDecide) || widgets->IsKeyPushDown(CApp::kKeyCancel);
  // A push during a break-up starts every remaining piece at once.
  if (pushed && (m_State == kFirstBreakUp || m_State == kSecondBreakUp)) m_BreakUp.ActivateAll();
  _Step(pushed);
}

void CLogoScene::_Step(bool pushed) {
  switch (m_State) {
    case kStart:
      // The value stays 0; the counter serves as a 60-frame timer of which only IsEnd is read.
      m_WaitCounter.Set(0, 0, 60);
      m_AlphaCounter.Set(0, 100, 30);
      m_State = kBackdropWait;
      break;
    case kBackdropWait:
      m_WaitCounter.Next();
      if (m_WaitCounter.IsEnd()) m_State = kFirstFadeIn;
      break;
    case kFirstFadeIn:
    case kSecondFadeIn:
      m_AlphaCounter.Next();
      if (m_AlphaCounter.IsEnd() || pushed) {
        // Read before m_State is overwritten below, because both the hold time and the next state
        // depend on it.
        const bool first = m_State == kFirstFadeIn;
        m_WaitCounter.Set(0, 0, first ? 300 : 600);
        // From 100 to 100 the value is constant, so a fade cut short by a push still shows the
        // logo at full opacity in the hold.
        m_AlphaCounter.Set(100, 100, 100);
        m_State = first ? kFirstHold : kSecondHold;
      }
      break;
    case kFirstHold:
      m_WaitCounter.Next();
      // The push that ends the hold does not also release all pieces: Update made that test while
      // the state was still kFirstHold. It takes another push.
      if (m_WaitCounter.IsEnd() || pushed) m_State = kFirstBreakUp;
      break;
    case kFirstBreakUp:
      // Tested before this frame's Update, so the end of the last piece's drop is noticed one
      // frame later.
      if (m_BreakUp.IsFinished()) {
        m_AlphaCounter.Set(0, 100, 30);
        m_State = kSecondFadeIn;
      }
      m_BreakUp.Update();
      break;
    case kSecondHold:
      m_WaitCounter.Next();
      if (m_WaitCounter.IsEnd() || pushed) {
        // Rebuilt for 64 x 4 = 256 pieces before the state changes, because _DrawPieces asks the
        // sequencer for a value for each cell of the logo being drawn. The grid must match the
        // state.
        m_BreakUp.Create(kSecondCols, kSecondRows);
        m_BreakUp.groupSize = kSecondGroup;
        m_BreakUp.thresholdStep = kSecondThreshold;
        m_BreakUp.SetMaxValue(kSecondDrop);
        m_BreakUp.SetSteps(kSecondSteps);
        m_State = kSecondBreakUp;
      }
      break;
    case kSecondBreakUp:
      if (m_BreakUp.IsFinished()) {
        m_WaitCounter.Set(0, 0, 60);
        m_State = kLastWait;
      }
      m_BreakUp.Update();
      break;
    case kLastWait:
      // Not shortened by a push.
      if (m_WaitCounter.IsEnd()) m_State = kJump;
      // Counted after the test, unlike in the other waits, so the end of the count is acted on at
      // the next call.
      m_WaitCounter.Next();
      break;
    case kJump:
      _Widgets()->JumpScene(static_cast<SceneId>(CApp::GetFirstScene()), kLogoSceneFade, kJumpFrames);
      // Moves on at once, so the jump is posted a single time.
      m_State = kDone;
      break;
    default: break;
  }
}

void CLogoScene::_DrawPicture(CTextureMulti& picture, float s, int x, int y, std::uint32_t colour) {
  if (!picture.IsCreated()) return;
  Math::Matrix4x4 identity;
  picture.DrawMatrixAt(LayoutPlacement(s, static_cast<float>(x), static_cast<float>(y), Math::MatrixIdentity(identity)),
                       0.0f, 0.0f, colour);
}

void CLogoScene::_DrawPieces(const CDivideTexture& cells, float s, int x, int y) {
  // No texture or an empty cell size leaves nothing to cut pieces from.
  if (cells.m_pTexture == nullptr) return;
  const SIZE size = cells.GetCellSize();
  if (size.cx <= 0 || size.cy <= 0) return;
  const int count = cells.m_Cols * cells.m_Rows;
  Math::Matrix4x4 identity;
  Math::MatrixIdentity(identity);
  for (int i = 0; i < count; ++i) {
    // Cells are numbered row by row: with 10 columns, cell 12 is column 2, row 1.
    const int col = i % cells.m_Cols, row = i / cells.m_Cols;
    const POINT origin = cells.GetCellOrigin(col, row);
    const G3D::RectF src{static_cast<float>(origin.x), static_cast<float>(origin.y),
                         static_cast<float>(origin.x + size.cx), static_cast<float>(origin.y + size.cy)};
    const float px = static_cast<float>(x + col * size.cx);
    // The drop is added in layout units, before the scaling by s: at a 640-wide window (s = 0.5) a
    // drop of 500 moves a piece 250 pixels. The source rectangle stays put, so a piece keeps its
    // part of the picture.
    const float py = static_cast<float>(y + row * size.cy + m_BreakUp.GetCellValue(i));
    cells.m_pTexture->DrawMatrixRectAt(LayoutPlacement(s, px, py, identity), 0.0f, 0.0f, src, kOpaqueWhite);
  }
}

void CLogoScene::Draw() {
  SetDeviceTextureFilter(kLinearFilter, kLinearFilter);
  IWidgetHost* widgets = _Widgets();
  const float s = static_cast<float>(widgets->GetClientWidth()) / 1280.0f;
  _DrawPicture(m_Background, s, 0, 0, kOpaqueWhite);
  switch (m_State) {
    case kFirstFadeIn:
    case kFirstHold:
      _DrawPicture(m_FirstLogo, s, kFirstX, kFirstY, WhitePercent(m_AlphaCounter.GetValue()));
      break;
    case kFirstBreakUp: _DrawPieces(m_FirstCells, s, kFirstX, kFirstY); break;
    case kSecondFadeIn:
    case kSecondHold:
      _DrawPicture(m_SecondLogo, s, kSecondX, kSecondY, WhitePercent(m_AlphaCounter.GetValue()));
      break;
    case kSecondBreakUp: _DrawPieces(m_SecondCells, s, kSecondX, kSecondY); break;
    // The waits and the jump states show the backdrop without a logo.
    default: break;
  }
  // Drawn last, over pieces that have fallen past row 720; the first logo's start at row 349 and
  // drop by up to 500.
  if (widgets->GetSetting(Setting::kAltMessageLayout) == 1) _DrawPicture(m_Panel, s, 0, kPanelY, kOpaqueWhite);
  // The filter is device state and outlasts this call, so point filtering is set again for what is
  // drawn next.
  SetDeviceTextureFilter(kPointFilter, kPointFilter);
}
