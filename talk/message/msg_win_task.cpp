/*
 * Animates and draws the message window and its button plate, and shares one pointer out among
 * their buttons. The Begin methods load counters and set a state, Update steps the counters into
 * offsets and alphas, and the draw methods read those. Buttons get the pointer only while the
 * window is shown. The plate follows the window: its drawing adds the window's offset and
 * multiplies in its alpha, and hiding the window hides the plate. All buttons sit in one array in
 * groups of kGroupSize, and the window type decides which group beside the window's own is live.
 */
#include "talk/message/msg_win_task.h"

#include <algorithm>

#include "base/app/initializer.h"
#include "platform/scripted_marks.h"
#include "talk/record/config_data.h"
#include "talk/record/setting_index.h"

namespace VaduZiriZOV4er::GameLibrary {

using Base::Graphics::Graphics3D::CTextureMulti;
using Base::Graphics::Graphics3D::RectF;
using Base::Math::Matrix4x4;

namespace {

constexpr int kMsgWinTaskLayoutWidth = 1280;
// Given as x and y to the buttons that must not see the pointer this frame, so that they still
// update but find it far outside their rectangles.
constexpr int kMsgWinTaskNoPointer = -9999;
constexpr int kMsgWinTaskPointFilter = 1;
constexpr int kMsgWinTaskLinearFilter = 2;
// The thumbnail scale of each width class (settings entry 53).
constexpr float kCaptureScales[] = {1.0f, 0.8f, 0.625f};

// Clamps before shifting, as a value above 255 would lose its high bits and one below 0 would
// wrap: 300 gives 0xFFFFFFFF, 128 gives 0x80FFFFFF.
std::uint32_t WhiteWithAlpha(int alpha) {
  return (static_cast<std::uint32_t>(std::clamp(alpha, 0, 255)) << 24) | 0xFFFFFFu;
}

// Right and bottom edges are outside, so the empty rectangle that _PlateRect returns for a
// disabled plate contains no point, not even (0, 0).
bool Inside(const RECT& r, int x, int y) { return x >= r.left && x < r.right && y >= r.top && y < r.bottom; }

// The whole picture scaled about its top-left corner at (x, y).
void MsgWinTaskDrawScaled(CTextureMulti& picture, float x, float y, float sx, float sy, std::uint32_t colour) {
  if (!picture.IsCreated()) return;
  const SIZE size = picture.GetSize();
  const float w = static_cast<float>(size.cx), h = static_cast<float>(size.cy);
  // Only the size is scaled, not the position: an 800 x 200 picture at (10, 20) with scale 1.5
  // covers x 10 to 1210 and y 20 to 320.
  picture.DrawStretch(RectF{x, y, x + w * sx, y + h * sy}, RectF{0.0f, 0.0f, w, h}, colour);
}

}  // namespace

CTalkMsgWinTask::CTalkMsgWinTask(ITalkMessageHost* host) : mediator(host) {}

CTalkMsgWinTask::~CTalkMsgWinTask() {
  for (ButtonSlot& slot : m_Buttons) {
    // The caption and the button use the pool's pictures, so they go before the pictures are given
    // back.
    slot.caption.reset();
    slot.button.Release();
    m_Pool.ReleaseTexture(slot.picture);
    m_Pool.ReleaseTexture(slot.captionPicture);
  }
}

// ---- settings ----------------------------------------------------------------------------------------------

float CTalkMsgWinTask::_Scale() const {
  // The ratio of the real screen width to the layout width: 1920 gives 1.5, 1280 gives 1.0. It is
  // worked out anew on each call, so a changed screen width shows in the next draw, but the hit
  // rectangles keep the scale that CreateButton used.
  const CConfigData* config = m_pMediator != nullptr ? m_pMediator->GetConfigData() : nullptr;
  const int width = config != nullptr ? config->GetScreenWidth() : 0;
  // A record whose screen size was never set draws at the layout size.
  return width > 0 ? static_cast<float>(width) / static_cast<float>(kMsgWinTaskLayoutWidth) : 1.0f;
}

int CTalkMsgWinTask::_Setting(int n, int fallback) const {
  const CConfigData* config = m_pMediator != nullptr ? m_pMediator->GetConfigData() : nullptr;
  return config != nullptr ? config->GetSetting(n) : fallback;
}

// Types without an animation act as 0, so the window and the plate never stay opening or closing.
int CTalkMsgWinTask::_ShowType() const { return m_ShowType >= 0 && m_ShowType <= 2 ? m_ShowType : 0; }
int CTalkMsgWinTask::_ButtonShowType() const {
  return m_ButtonShowType >= 0 && m_ButtonShowType <= 3 ? m_ButtonShowType : 0;
}

// ---- configuration -----------------------------------------------------------------------------------------

bool CTalkMsgWinTask::_LoadKeyed(CTextureMulti* picture, const std::string& file, bool key) {
  // The old picture goes first, so an empty name works as a way to clear the picture, and a failed
  // load leaves none rather than the previous one.
  picture->Release();
  if (file.empty()) return false;
  return picture->LoadFromFile(file.c_str(), D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, key);
}

bool CTalkMsgWinTask::SetFramePicture(const std::string& file) {
  m_FrameName = file;
  return _LoadKeyed(&m_Frame, file, true);
}

void CTalkMsgWinTask::SetFramePos(int x, int y) {
  m_FrameX = x;
  m_FrameY = y;
}

bool CTalkMsgWinTask::SetPlatePicture(const std::string& file) {
  m_PlateName = file;
  return _LoadKeyed(&m_Plate, file, true);
}

void CTalkMsgWinTask::SetPlatePos(int x, int y) {
  m_PlateX = x;
  m_PlateY = y;
}

void CTalkMsgWinTask::SetPlateHiddenPos(int x, int y) {
  m_PlateHiddenX = x;
  m_PlateHiddenY = y;
}

bool CTalkMsgWinTask::SetPhaseWindow(const std::string& file, int x, int y) {
  m_PhaseWindowName = file;
  m_PhaseWindowX = x;
  m_PhaseWindowY = y;
  return _LoadKeyed(&m_PhaseWindow, file, true);
}

bool CTalkMsgWinTask::SetSquare(const std::string& file, int x, int y) {
  m_SquareX = x;
  m_SquareY = y;
  const bool dark = _LoadKeyed(&m_DarkSquare, "sys\\black_square.bmp", false);
  // The dark square is loaded beforehand and its result tested last, so both loads run even when
  // one fails. The result is true only if both succeeded.
  return _LoadKeyed(&m_Square, file, false) && dark;
}

bool CTalkMsgWinTask::LoadCellPicture(const std::string& file) {
  const bool loaded = _LoadKeyed(&m_CellPicture, file, false);
  // The divide record points at the member picture and is set to null when the load fails, so a
  // user of it can test the pointer. The cells are laid out as 8 columns in one row.
  m_CellDivide.m_pTexture = loaded ? &m_CellPicture : nullptr;
  m_CellDivide.m_Cols = 8;
  m_CellDivide.m_Rows = 1;
  return loaded;
}

void CTalkMsgWinTask::ReadSubPanelKeys() { ReadSubPanelKeys(*Base::AppFrame::GetInitializerScript()); }

void CTalkMsgWinTask::ReadSubPanelKeys(const Base::AppFrame::CInitializerScript& script) {
  m_SubPanelRightPlus = script.GetInt("SubPanelIntersectRightPlus");
  // The key is looked up exactly as spelled here, so the script has to use the same spelling.
  m_SubPanelBottomPlus = script.GetInt("SubPanelIntersectButtomPlus");
}

// Rebuilds one slot in place, so it can be called again for the same index. An index out of range
// changes nothing. The result speaks for the button alone: a caption that could not be made leaves
// the slot without one but does not turn the result to false.
bool CTalkMsgWinTask::CreateButton(int index, const MsgWinButtonSpec& spec) {
  if (index < 0 || index >= kButtonCount) return false;
  ButtonSlot& slot = m_Buttons[static_cast<std::size_t>(index)];
  const float scale = _Scale();

  // The button lets go of its picture before the pool releases it.
  slot.button.Release();
  slot.name = spec.name;
  m_Pool.ReleaseTexture(slot.picture);
  slot.picture = m_Pool.CreateTexture(spec.picture, true);
  const auto& c = spec.cells;
  const bool created = slot.button.Create(slot.picture, spec.cols, spec.rows, c[0][0], c[0][1], c[1][0], c[1][1],
                                          c[2][0], c[2][1], c[3][0], c[3][1], c[4][0], c[4][1]);
  if (created) {
    slot.button.SetPos(spec.x, spec.y);
    const SIZE cell = slot.button.GetSize();
    // The hit rectangle takes the position as given and scales only the cell size. At scale 1.5 a
    // 100 x 40 cell at (30, 50) is hit from x 30 to 180 and y 50 to 110.
    slot.button.SetIntersectRect(spec.x, spec.y, spec.x + static_cast<int>(static_cast<float>(cell.cx) * scale),
                                 spec.y + static_cast<int>(static_cast<float>(cell.cy) * scale));
  }

  // The old caption goes with its picture: its cell copy is made again from that picture after a reset.
  slot.caption.reset();
  m_Pool.ReleaseTexture(slot.captionPicture);
  slot.captionPicture = nullptr;
  slot.captionName.clear();
  // captionKind indexes kCaptionMotionKinds below, so a kind outside the table gives no caption at
  // all.
  const bool knownKind = spec.captionKind >= 0 && spec.captionKind < static_cast<int>(kCaptionMotionKinds.size());
  if (!spec.caption.empty() && knownKind) {
    slot.captionPicture = m_Pool.CreateTexture(spec.caption, false);
  }
  if (slot.captionPicture != nullptr) {
    GameBase::CMotionTextureFactory factory;
    slot.caption.reset(factory.Create(kCaptionMotionKinds[static_cast<std::size_t>(spec.captionKind)]));
    if (slot.caption != nullptr) {
      slot.caption->SetDivideTexture(slot.captionPicture, spec.captionCols, spec.captionRows, spec.captionCol,
                                     spec.captionRow);
      slot.caption->SetPos(spec.captionX, spec.captionY);
      slot.caption->SetAlpha(255);
      slot.caption->SetMotionFrame(kAnimationFrames);
      // Captions start hidden and come in through _OnPointerEnter once the pointer reaches their
      // button.
      slot.caption->Hide();
      slot.captionName = spec.caption;
    }
  }
  return created;
}

GameBase::CButton* CTalkMsgWinTask::GetButton(int index) {
  return index >= 0 && index < kButtonCount ? &m_Buttons[static_cast<std::size_t>(index)].button : nullptr;
}

GameBase::CMotionTextureBase* CTalkMsgWinTask::GetCaption(int index) {
  return index >= 0 && index < kButtonCount ? m_Buttons[static_cast<std::size_t>(index)].caption.get() : nullptr;
}

void CTalkMsgWinTask::DisableButton(int index) {
  if (index < 0 || index >= kButtonCount) return;
  m_Buttons[static_cast<std::size_t>(index)].button.Disable();
  // The list holds an index at most once. It is kept beside the button's own state because the
  // plate drawing leaves out the listed buttons and EnableDisabledButtons brings back exactly
  // these. A button disabled directly through GetButton is in neither group.
  if (!_InDisabledList(index)) m_DisabledList.push_back(index);
}

void CTalkMsgWinTask::EnableDisabledButtons() {
  for (int index : m_DisabledList) m_Buttons[static_cast<std::size_t>(index)].button.PushUp();
  m_DisabledList.clear();
}

bool CTalkMsgWinTask::_InDisabledList(int index) const {
  return std::find(m_DisabledList.begin(), m_DisabledList.end(), index) != m_DisabledList.end();
}

// ---- window animation --------------------------------------------------------------------------------------

void CTalkMsgWinTask::Show() {
  m_OffsetX = m_OffsetY = 0;
  m_Alpha = 255;
  m_State = kShown;
}

void CTalkMsgWinTask::Hide() {
  m_OffsetX = m_OffsetY = 0;
  m_Alpha = 0;
  m_State = kHidden;
  HideButtonPlate();
}

void CTalkMsgWinTask::BeginShow() {
  // Starting from the hidden state gives the counters alpha 0 to begin with and puts the plate
  // away, so a call in the middle of another animation restarts the opening from nothing.
  Hide();
  const int frameHeight = static_cast<int>(m_Frame.GetSize().cy);
  switch (_ShowType()) {
    case 1: m_AlphaCounter.Set(m_Alpha, 255, kAnimationFrames); break;
    case 2:
      // The window rises into place while it fades in: with a frame 200 pixels high the offset
      // runs from 200 to 0 as the alpha runs from 0 to 255.
      m_SlideCounter.Set(frameHeight, 0, -kAnimationFrames);
      m_SlideAlphaCounter.Set(m_Alpha, 255, kAnimationFrames);
      break;
    default: Show(); return;
  }
  m_State = kOpening;
}

// The counters start from the present alpha and offset, not from the fully shown values, so a
// window closed while still opening turns back without a jump. Without an animation Hide does
// everything, the plate included, and the method returns before the closing state is set.
void CTalkMsgWinTask::BeginHide() {
  const int frameHeight = static_cast<int>(m_Frame.GetSize().cy);
  switch (_ShowType()) {
    case 1: m_AlphaCounter.Set(m_Alpha, 0, kAnimationFrames); break;
    case 2:
      m_SlideCounter.Set(m_OffsetY, frameHeight, kAnimationFrames);
      m_SlideAlphaCounter.Set(m_Alpha, 0, kAnimationFrames);
      break;
    default: Hide(); return;
  }
  m_State = kClosing;
  BeginHideButtonPlate();
}

void CTalkMsgWinTask::_StepWindow() {
  if (!IsMoving()) return;
  // Read before the counters step, because finish changes m_State through Show or Hide.
  const bool opening = m_State == kOpening;
  const auto finish = [this, opening] { opening ? Show() : Hide(); };
  switch (_ShowType()) {
    case 1:
      m_AlphaCounter.Next();
      m_Alpha = m_AlphaCounter.GetValue();
      if (m_AlphaCounter.IsEnd()) finish();
      break;
    case 2:
      // The window counts as shown (or hidden) one frame after both counters end.
      if (m_SlideCounter.IsEnd() && m_SlideAlphaCounter.IsEnd()) finish();
      m_SlideCounter.Next();
      m_SlideAlphaCounter.Next();
      // These lines run even after finish, so the counter values are what remains in m_OffsetY and
      // m_Alpha on the last frame. The next BeginShow, Show or Hide sets both again.
      m_OffsetY = m_SlideCounter.GetValue();
      m_Alpha = m_SlideAlphaCounter.GetValue();
      break;
    default: finish(); break;
  }
}

// ---- plate animation ---------------------------------------------------------------------------------------

int CTalkMsgWinTask::_PlateSlide() {
  // The distance the plate slides in type 2: the height of its picture, or a fixed distance when
  // the plate is disabled and the picture does not count.
  return m_PlateEnable ? static_cast<int>(m_Plate.GetSize().cy) : kDisabledPlateSlide;
}

void CTalkMsgWinTask::ShowButtonPlate() {
  m_PlateOffsetX = m_PlateOffsetY = 0;
  m_PlateAlpha = 255;
  m_PlateState = kShown;
}

void CTalkMsgWinTask::HideButtonPlate() {
  m_PlateState = kHidden;
  if (_ButtonShowType() == 3) {  // parked at the hidden position, still drawn
    // Offsets are relative to the plate's resting place: a plate at (100, 600) with hidden
    // position (100, 700) is parked at offset (0, 100).
    m_PlateOffsetX = m_PlateHiddenX - m_PlateX;
    m_PlateOffsetY = m_PlateHiddenY - m_PlateY;
    m_PlateAlpha = 255;
    return;
  }
  m_PlateOffsetX = m_PlateOffsetY = 0;
  m_PlateAlpha = 0;
}

void CTalkMsgWinTask::BeginShowButtonPlate() {
  // Sets the values the counters start from: alpha 0 for types 1 and 2, the hidden position for
  // type 3.
  HideButtonPlate();
  switch (_ButtonShowType()) {
    case 1: m_PlateAlphaCounter.Set(m_PlateAlpha, 255, kAnimationFrames); break;
    case 2:
      m_PlateSlideCounter.Set(_PlateSlide(), 0, -kAnimationFrames);
      m_PlateSlideAlphaCounter.Set(m_PlateAlpha, 255, kAnimationFrames);
      break;
    case 3:
      m_PlateMoveXCounter.Set(m_PlateHiddenX - m_PlateX, 0, -kAnimationFrames);
      m_PlateMoveYCounter.Set(m_PlateHiddenY - m_PlateY, 0, -kAnimationFrames);
      // Runs from 255 to 255, so a type 3 plate moves without fading.
      m_PlateMoveAlphaCounter.Set(255, 255, kAnimationFrames);
      break;
    default: ShowButtonPlate(); return;
  }
  m_PlateState = kOpening;
}

void CTalkMsgWinTask::BeginHideButtonPlate() {
  switch (_ButtonShowType()) {
    case 1: m_PlateAlphaCounter.Set(m_PlateAlpha, 0, kAnimationFrames); break;
    case 2:
      // As with the window, closing starts from the present offset and alpha, so an unfinished
      // opening is reversed from where it stands.
      m_PlateSlideCounter.Set(m_PlateOffsetY, _PlateSlide(), kAnimationFrames);
      m_PlateSlideAlphaCounter.Set(m_PlateAlpha, 0, kAnimationFrames);
      break;
    case 3:
      m_PlateMoveXCounter.Set(m_PlateOffsetX, m_PlateHiddenX - m_PlateX, -kAnimationFrames);
      m_PlateMoveYCounter.Set(m_PlateOffsetY, m_PlateHiddenY - m_PlateY, -kAnimationFrames);
      m_PlateMoveAlphaCounter.Set(255, 255, kAnimationFrames);
      break;
    default: HideButtonPlate(); return;
  }
  m_PlateState = kClosing;
}

void CTalkMsgWinTask::_StepPlate() {
  if (!IsButtonPlateMoving()) return;
  // Starts as true so that a show type without an animation, for instance one changed while the
  // plate was moving, ends the movement at once.
  bool ended = true;
  switch (_ButtonShowType()) {
    case 1:
      m_PlateAlphaCounter.Next();
      m_PlateAlpha = m_PlateAlphaCounter.GetValue();
      ended = m_PlateAlphaCounter.IsEnd();
      break;
    case 2:
      m_PlateSlideCounter.Next();
      m_PlateSlideAlphaCounter.Next();
      m_PlateOffsetY = m_PlateSlideCounter.GetValue();
      m_PlateAlpha = m_PlateSlideAlphaCounter.GetValue();
      ended = m_PlateSlideCounter.IsEnd() && m_PlateSlideAlphaCounter.IsEnd();
      break;
    case 3:
      m_PlateMoveXCounter.Next();
      m_PlateMoveYCounter.Next();
      m_PlateMoveAlphaCounter.Next();
      m_PlateOffsetX = m_PlateMoveXCounter.GetValue();
      m_PlateOffsetY = m_PlateMoveYCounter.GetValue();
      m_PlateAlpha = m_PlateMoveAlphaCounter.GetValue();
      ended = m_PlateMoveXCounter.IsEnd() && m_PlateMoveYCounter.IsEnd() && m_PlateMoveAlphaCounter.IsEnd();
      break;
    default: break;
  }
  if (!ended) return;
  // The plate settles in the same frame its counters end, unlike a sliding window, which takes one
  // more. The end state is written after the counter values and replaces them, which for type 3
  // means the parked position after closing.
  if (m_PlateState == kOpening) {
    ShowButtonPlate();
  } else {
    HideButtonPlate();
  }
}

// ---- input -------------------------------------------------------------------------------------------------

RECT CTalkMsgWinTask::_PlateRect() {
  // This is the resting place without the animation offsets, so it matches the plate only once the
  // plate has settled; HandleInput checks that before using it.
  if (!m_PlateEnable) return RECT{0, 0, 0, 0};
  const SIZE size = m_Plate.GetSize();
  return RECT{m_PlateX, m_PlateY, m_PlateX + size.cx, m_PlateY + size.cy};
}

void CTalkMsgWinTask::_OnPointerEnter(int index) {
  for (int j = 0; j < kButtonCount; ++j) {
    GameBase::CMotionTextureBase* caption = m_Buttons[static_cast<std::size_t>(j)].caption.get();
    if (caption == nullptr) continue;
    if (j == index) {
      // A caption that is already in, or on its way in, is left alone so that its motion does not
      // start over.
      if (!caption->IsVisible() || caption->IsMovingOut()) caption->StartIn();
      continue;
    }
    // A caption that was leaving turns round and leaves again from where it stands.
    if (caption->IsMovingOut()) caption->StartIn();
    if (caption->IsVisible() && !caption->IsMovingOut()) caption->StartOut();
  }
}

// Offers the pointer to the buttons in array order, and the first one that claims it shuts out
// those after it. Each button is still updated every frame, with the off-screen pointer if it is
// shut out, so that it notices the pointer leaving. The result covers more than the claim: it is
// also true over the bare plate and over buttons that took nothing.
bool CTalkMsgWinTask::HandleInput(int x, int y, bool click) {
  const RECT plate = _PlateRect();
  const bool windowShown = m_State == kShown;
  const bool onPlate = _PlateSettled() && Inside(plate, x, y);
  bool claimed = false;
  for (int i = 0; i < kButtonCount; ++i) {
    GameBase::CButton& button = m_Buttons[static_cast<std::size_t>(i)].button;
    const int group = i / kGroupSize;
    bool getsPointer = windowShown && !claimed;
    if (group == 1) {
      // The plate lies over the window's own buttons, so a point on it never reaches them. The
      // other groups need a settled plate and the matching window type: group 0 for type 0, the
      // later ones for type 1.
      getsPointer = getsPointer && !onPlate;
    } else {
      getsPointer = getsPointer && _PlateSettled() && m_WindowType == (group == 0 ? 0 : 1);
    }
    if (getsPointer) {
      button.UpdateInput(x, y, click);
      // A button that stays pushed does not hold the pointer, so the buttons after it still get it.
      const bool free = button.IsAutoPushUp() || button.IsEnablePushUp() || !button.IsPush();
      if (button.IsIntersectPoint(x, y) && !button.IsDisable() && free) claimed = true;
      // Only buttons that got the pointer and can react to it are reported, under the name given
      // to CreateButton.
      if (!button.IsDisable() && button.IsCreate() && platform::scripted::CollectsButtons()) {
        const RECT r = button.GetIntersectRect();
        platform::scripted::ShowButton(m_Buttons[static_cast<std::size_t>(i)].name, r.left, r.top, r.right, r.bottom);
      }
    } else {
      button.UpdateInput(kMsgWinTaskNoPointer, kMsgWinTaskNoPointer, false);
    }
    if (button.IsIntersectMouseFirst()) _OnPointerEnter(i);
  }
  // With no claim every caption is told to leave, including one that _OnPointerEnter started in
  // this same call, for example over a disabled button.
  if (!claimed) {
    for (ButtonSlot& slot : m_Buttons) {
      if (slot.caption != nullptr) slot.caption->StartOut();
    }
  }

  for (ButtonSlot& slot : m_Buttons) {
    if (slot.button.IsIntersectMouse()) return true;
  }
  if (onPlate) return true;
  // Does not ask whether the button is disabled, so a pointer over a disabled button still counts
  // as being on the window's controls.
  const auto overCreated = [this, x, y](int first) {
    for (int i = first; i < first + kGroupSize; ++i) {
      GameBase::CButton& button = m_Buttons[static_cast<std::size_t>(i)].button;
      if (button.IsCreate() && button.IsIntersectPoint(x, y)) return true;
    }
    return false;
  };
  if (windowShown && _PlateSettled() && overCreated(m_WindowType == 1 ? kFirstInnerButton : 0)) return true;
  return windowShown && overCreated(kFirstWindowButton);
}

// ---- task --------------------------------------------------------------------------------------------------

void CTalkMsgWinTask::Update() {
  for (ButtonSlot& slot : m_Buttons) {
    if (slot.caption != nullptr) slot.caption->Update();
  }
  // The window steps before the plate: a closing that ends here calls Hide, which puts the plate
  // into its hidden state before the plate's own step is reached.
  _StepWindow();
  _StepPlate();
  for (ButtonSlot& slot : m_Buttons) slot.button.Update();
}

// The draw methods switch to linear filtering for their scaled pictures and back to point
// filtering at the end, so every way out after the switch has to restore it. The early returns for
// a hidden window come before the switch.
void CTalkMsgWinTask::SetLinearTextureFilter() { GameBase::SetDeviceTextureFilter(kMsgWinTaskLinearFilter, kMsgWinTaskLinearFilter); }
void CTalkMsgWinTask::SetPointTextureFilter() { GameBase::SetDeviceTextureFilter(kMsgWinTaskPointFilter, kMsgWinTaskPointFilter); }

void CTalkMsgWinTask::_DrawButtons(int first, int count, std::uint32_t colour, float scale, float dx, float dy,
                                   bool skipDisabled) {
  Matrix4x4 scaling, move, m;
  Base::Math::MatrixScaling(scaling, scale, scale, 1.0f);
  Base::Math::MatrixTranslation(move, dx, dy, 0.0f);
  // One matrix serves the whole run of buttons: the layout scale and then the animation offset, so
  // the buttons travel with their frame.
  Base::Math::MatrixMultiply(m, scaling, move);
  for (int i = first; i < first + count; ++i) {
    GameBase::CButton& button = m_Buttons[static_cast<std::size_t>(i)].button;
    if (!button.IsCreate() || (skipDisabled && _InDisabledList(i))) continue;
    button.DrawMatrix(colour, m);
  }
}

void CTalkMsgWinTask::Draw() {
  if (m_State == kHidden) return;
  SetLinearTextureFilter();
  const float scale = _Scale();
  const int opacity = _Setting(Setting::kWindowOpacity, 100);
  // The opacity setting thins only the frame, while the buttons below take the plain window alpha
  // and stay readable. At opacity 60 and alpha 255 the frame is drawn with 60 * 255 / 100 = 153.
  MsgWinTaskDrawScaled(m_Frame, static_cast<float>(m_FrameX + m_OffsetX), static_cast<float>(m_FrameY + m_OffsetY), scale,
             scale, WhiteWithAlpha(opacity * m_Alpha / 100));
  _DrawButtons(kFirstWindowButton, kGroupSize, WhiteWithAlpha(m_Alpha), scale, static_cast<float>(m_OffsetX),
               static_cast<float>(m_OffsetY), false);
  SetPointTextureFilter();
}

void CTalkMsgWinTask::DrawButtonPlate() {
  SetLinearTextureFilter();
  const float scale = _Scale();
  // Type 3 is drawn even when hidden, as its plate stays in sight at the parked position. The
  // window state is not tested here; a hidden window has alpha 0, and the product makes the
  // buttons invisible. With both alphas at 128 the result is 64.
  if ((m_PlateState != kHidden || _ButtonShowType() == 3) && m_WindowType == 0) {
    _DrawButtons(0, kGroupSize, WhiteWithAlpha(m_PlateAlpha * m_Alpha / 255), scale,
                 static_cast<float>(m_PlateOffsetX + m_OffsetX), static_cast<float>(m_PlateOffsetY + m_OffsetY),
                 true);
  }
  if (_Setting(Setting::kHelpCaptions, 0) != 0) {
    Matrix4x4 scaling;
    Base::Math::MatrixScaling(scaling, scale, scale, 1.0f);
    // Captions of all groups are drawn after the plate's buttons, so they lie on top of them, and
    // regardless of whether the plate itself was drawn.
    for (ButtonSlot& slot : m_Buttons) {
      if (slot.caption != nullptr) slot.caption->DrawMatrix(&scaling);
    }
  }
  SetPointTextureFilter();
}

void CTalkMsgWinTask::DrawSquare() {
  SetLinearTextureFilter();
  const float scale = _Scale();
  MsgWinTaskDrawScaled(m_Square, static_cast<float>(m_SquareX), static_cast<float>(m_SquareY), scale, scale, 0xFFFFFFFFu);
  SetPointTextureFilter();
}

void CTalkMsgWinTask::DrawDarkSquare() {
  SetLinearTextureFilter();
  const float scale = _Scale();
  // Alpha 0xB4 is 180 of 255, so the scene shows through the dark square by about 30 percent. It
  // takes the position given for the normal square.
  MsgWinTaskDrawScaled(m_DarkSquare, static_cast<float>(m_SquareX), static_cast<float>(m_SquareY), scale, scale,
             0xB4FFFFFFu);
  SetPointTextureFilter();
}

void CTalkMsgWinTask::DrawCapture() {
  if (m_State == kHidden) return;
  SetLinearTextureFilter();
  const int widthClass = _Setting(Setting::kWidthClass, 0);
  // The thumbnail has its own scale instead of _Scale(): in width class 2 a frame 1000 pixels wide
  // is drawn 625 wide. A class outside the table draws at full size instead of reading past its
  // end.
  const float scale = widthClass >= 0 && widthClass < 3 ? kCaptureScales[widthClass] : 1.0f;
  const std::uint32_t colour = WhiteWithAlpha(_Setting(Setting::kWindowOpacity, 100) * m_Alpha / 100);
  MsgWinTaskDrawScaled(m_Frame, static_cast<float>(m_FrameX + m_OffsetX), static_cast<float>(m_FrameY + m_OffsetY), scale,
             scale, colour);
  // The phase window appears in the thumbnail only, with the frame's opacity but without the
  // window's slide offset.
  MsgWinTaskDrawScaled(m_PhaseWindow, static_cast<float>(m_PhaseWindowX), static_cast<float>(m_PhaseWindowY), scale, scale,
             colour);
  _DrawButtons(kFirstWindowButton, kGroupSize, WhiteWithAlpha(m_Alpha), scale, static_cast<float>(m_OffsetX),
               static_cast<float>(m_OffsetY), false);
  SetPointTextureFilter();
}

void CTalkMsgWinTask::OnResetDevice() {
  for (ButtonSlot& slot : m_Buttons) {
    // The pictures loaded by _LoadKeyed are in the managed pool, which Direct3D restores by itself
    // after a reset; the buttons and captions have to rebuild what they made from their pictures.
    slot.button.Recreate();
    if (slot.caption != nullptr) slot.caption->OnResetDevice();
  }
  m_Plate.RestoreResource();
}

void CTalkMsgWinTask::Suspend() {
  // Resume walks the same six pictures, so one added here has to be added there too. Button and
  // caption pictures belong to the pool and go with UnloadAll.
  for (CTextureMulti* picture : {&m_Frame, &m_PhaseWindow, &m_Plate, &m_Square, &m_DarkSquare, &m_CellPicture}) {
    picture->Unload();
  }
  m_Pool.UnloadAll();
  for (ButtonSlot& slot : m_Buttons) {
    if (slot.caption != nullptr) slot.caption->Suspend();
  }
}

void CTalkMsgWinTask::Resume() {
  for (CTextureMulti* picture : {&m_Frame, &m_PhaseWindow, &m_Plate, &m_Square, &m_DarkSquare, &m_CellPicture}) {
    picture->Reload();
  }
  // The pool's pictures come back before the captions resume, because the captions are cut from
  // them.
  m_Pool.ReloadAll();
  for (ButtonSlot& slot : m_Buttons) {
    if (slot.caption != nullptr) slot.caption->Resume();
  }
}

}  // namespace VaduZiriZOV4er::GameLibrary
