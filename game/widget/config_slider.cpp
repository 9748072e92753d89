/*
 * Turns clicks on two step buttons, clicks on a track and drags of a knob into values of one
 * settings entry, and draws the knob and digits from that entry. No copy of the value is kept:
 * GetValue asks the host each time, so the picture follows changes made elsewhere. Update works on
 * the pointer stored by SetPointer and on screen rectangles derived from the layout. Changes from
 * input pass through SetValue, which clamps them, and then _Apply, which raises m_Changed and has
 * the host apply the settings.
 */
#include "game/widget/config_slider.h"

#include "game/widget/widget_picture.h"
#include "talk/record/setting_index.h"

#include <algorithm>
#include <cmath>

namespace Math = VaduZiriZOV4er::Base::Math;
namespace Setting = VaduZiriZOV4er::GameLibrary::Setting;

using namespace WidgetLook;

namespace {
constexpr const char* kConfigSliderOwner = "CConfigSlider";
constexpr int kStepCols = 2;
constexpr int kConfigSliderDigitCols = 10;

bool Inside(const RECT& r, int x, int y) { return x >= r.left && x < r.right && y >= r.top && y < r.bottom; }
}  // namespace

// The index is the layout's selector, so the order matters. Entry 3 is the one with a range above
// 100, and Draw tests for that index when it pads the digits.
const CConfigSlider::Selector CConfigSlider::kSelectors[10] = {
    {Setting::kWindowOpacity, 100},       {Setting::kTextSpeed, 100},           {Setting::kAutoSpeed, 100},
    {Setting::kEffectSpeed, 200},         {Setting::kMasterVolume, 100},        {Setting::CategoryVolume(0), 100},
    {Setting::CategoryVolume(1), 100},    {Setting::CategoryVolume(2), 100},    {Setting::CategoryVolume(3), 100},
    {Setting::CategoryVolume(4), 100},
};

const CConfigSlider::Selector* CConfigSlider::_Selector() const {
  const int s = m_Layout.selector;
  return s >= 0 && s < 10 ? &kSelectors[s] : nullptr;
}

int CConfigSlider::GetValue() {
  const Selector* selector = _Selector();
  return selector != nullptr ? GetHost()->GetSetting(selector->setting) : -1;
}

void CConfigSlider::SetValue(int value) {
  const Selector* selector = _Selector();
  // The clamp lets the step and page methods ask for values out of range: PageUp at 95 asks for
  // 105 and stores 100.
  if (selector != nullptr) GetHost()->SetSetting(selector->setting, std::clamp(value, 0, selector->top));
}

float CConfigSlider::KnobX(int value) const {
  const Selector* selector = _Selector();
  // An unknown selector falls back to 100, which keeps the division below defined. With knobLeftX
  // 200, knobRightX 400 and a top of 100, value 25 lands at 250.
  const float top = static_cast<float>(selector != nullptr ? selector->top : 100);
  return m_Layout.knobLeftX + static_cast<float>(value) * (m_Layout.knobRightX - m_Layout.knobLeftX) / top;
}

// Needs m_Layout and the loaded knob picture, whose size is taken in layout units and scaled
// together with the position.
void CConfigSlider::_PlaceKnob() {
  const float s = GetLayoutScale();
  const SIZE knob = m_KnobPicture.GetSize();
  const float x = KnobX(GetValue());
  m_Knob = RECT{static_cast<LONG>(x * s), static_cast<LONG>(m_Layout.knobY * s),
                static_cast<LONG>((x + static_cast<float>(knob.cx)) * s),
                static_cast<LONG>((m_Layout.knobY + static_cast<float>(knob.cy)) * s)};
}

void CConfigSlider::Initialize(CApp* app, const ConfigSliderLayout& layout) {
  SetMediator(app);
  m_Layout = layout;
  const float s = GetLayoutScale();
  LoadWidgetPicture(m_StepSheet, "obj\\j002_003.bmp", kConfigSliderOwner);
  LoadWidgetPicture(m_KnobPicture, "obj\\j002_002.bmp", kConfigSliderOwner);
  LoadWidgetStrip(m_DigitSheet, m_Digits, "obj\\e002_001.bmp", kConfigSliderDigitCols, 1, kConfigSliderOwner);
  m_Manager.SetMediator(app);
  m_Manager.SetHost(GetHost());
  // Emptying the list first lets Initialize run again without adding the two buttons twice.
  m_Manager.Clear();
  const float positions[2][2] = {{layout.minusX, layout.minusY}, {layout.plusX, layout.plusY}};
  for (int i = 0; i < 2; ++i) {
    VaduZiriZOV4er::GameBase::CButton& button = m_StepButtons[i];
    // Column i of the sheet belongs to button i (0 minus, 1 plus), and rows 0 to 4 are its looks.
    button.Create(LoadedOrNull(m_StepSheet), kStepCols, kLookRows, i, 0, i, 1, i, 2, i, 3, i, 4);
    button.SetAutoPushUp(true);
    button.SetEnablePushDown(true);
    button.SetEnablePushUp(false);
    const int x = static_cast<int>(positions[i][0] * s), y = static_cast<int>(positions[i][1] * s);
    button.SetPos(x, y);
    const SIZE cell = button.GetSize();
    // The cell size is in picture pixels, so the hit rectangle is scaled to match what is drawn on
    // screen.
    button.SetIntersectRect(x, y, x + LayoutPixels(cell.cx, s), y + LayoutPixels(cell.cy, s));
    m_Manager.Add(&button, nullptr);
  }
  m_Manager.m_State = CButtonManager::kActive;
  const SIZE knob = m_KnobPicture.GetSize();
  // knobRightX is the knob's left edge at the largest value, so the track reaches one knob width
  // further: 200 to 400 with a knob 20 wide gives 200 to 420 at scale 1.
  m_Track = RECT{static_cast<LONG>(layout.knobLeftX * s), static_cast<LONG>(layout.knobY * s),
                 static_cast<LONG>((layout.knobRightX + static_cast<float>(knob.cx)) * s),
                 static_cast<LONG>((layout.knobY + static_cast<float>(knob.cy)) * s)};
  _PlaceKnob();
  m_PointerX = m_PointerY = kNoPointer;
  m_PointerPushed = m_PointerHeld = false;
  m_Dragging = false;
}

void CConfigSlider::SetPointer(bool pushed, bool held, int x, int y) {
  m_PointerPushed = pushed;
  m_PointerHeld = held;
  m_PointerX = x;
  m_PointerY = y;
  m_Manager.SetHost(GetHost());
  m_Manager.SetPointer(pushed, x, y);
}

// Called even when the clamp left the value as it was, for example after a step up at the top, so
// m_Changed means an input was handled and not that the number differs.
void CConfigSlider::_Apply() {
  m_Changed = true;
  GetHost()->ApplyConfig();
}

void CConfigSlider::Update() {
  // Cleared first, so the flag describes this Update alone and the owner has to read it before the
  // next one.
  m_Changed = false;
  m_Manager.SetHost(GetHost());
  m_Manager.Update();
  for (int i = 0; i < 2; ++i) {
    VaduZiriZOV4er::GameBase::CButton& button = m_StepButtons[i];
    if (button.IsIntersectMouseFirst()) GetHost()->PlaySound(IWidgetHost::kCursorSound);
    if (button.IsPushDown()) {
      GetHost()->PlaySound(IWidgetHost::kDecideSound);
      if (i == 0) {
        Decrement();
      } else {
        Increment();
      }
      _Apply();
    }
  }
  // Letting go of the button ends a drag wherever the pointer is.
  if (!m_PointerHeld) {
    m_Dragging = false;
    return;
  }
  // The step buttons above or other code may have changed the setting, so the knob is placed anew
  // before the press is tested against it.
  _PlaceKnob();
  if (m_PointerPushed) {
    if (Inside(m_Knob, m_PointerX, m_PointerY)) {
      m_Dragging = true;
    } else if (Inside(m_Track, m_PointerX, m_PointerY) && !m_Dragging) {
      // Runs for the frame of the press alone, so holding the button on the track pages once and
      // does not repeat.
      if (m_PointerX < m_Knob.left) {
        PageDown();
      } else if (m_PointerX > m_Knob.right) {
        PageUp();
      }
      _Apply();
    }
  }
  // Once begun, a drag follows m_PointerX alone, so the pointer may leave the track vertically
  // without losing the knob.
  if (m_Dragging && _Selector() != nullptr) {
    const float s = GetLayoutScale();
    const float half = static_cast<float>(m_KnobPicture.GetSize().cx) * 0.5f;
    const float perUnit = (m_Layout.knobRightX - m_Layout.knobLeftX) * s / static_cast<float>(_Selector()->top);
    // Half a knob is taken off so that the knob's middle sits under the pointer. With knobLeftX
    // 200, knobRightX 400, a knob 20 wide, scale 1 and top 100, perUnit is 2 and a pointer at 260
    // gives (260 - 210) / 2 = 25.
    float v = (static_cast<float>(m_PointerX) - (m_Layout.knobLeftX + half) * s) / perUnit;
    if (std::isnan(v)) v = 0.0f;  // a track of no length
    // Far past either end the quotient may not fit an int: clamp before converting.
    SetValue(static_cast<int>(std::clamp(v, -1.0f, static_cast<float>(_Selector()->top) + 1.0f)));
    // Applied in each frame of the drag, also while the pointer rests.
    _Apply();
  }
}

void CConfigSlider::Draw(std::uint32_t colour) {
  const float s = GetLayoutScale();
  Math::Matrix4x4 scale;
  Math::MatrixScaling(scale, s, s, 1.0f);
  m_Manager.SetHost(GetHost());
  m_Manager.DrawTransformed(scale, colour);
  const int v = GetValue();
  Math::Matrix4x4 identity;
  Math::MatrixIdentity(identity);
  if (m_KnobPicture.IsCreated())
    m_KnobPicture.DrawMatrixAt(LayoutPlacement(s, KnobX(v), m_Layout.knobY, identity), 0.0f, 0.0f, colour);
  if (m_Digits.m_pTexture == nullptr) return;
  // Selector 3 keeps three places, so 50 shows as 050 there and as 50 elsewhere.
  const bool threeDigits = m_Layout.selector == 3;
  const auto digit = [&](float x, float y, int d) {
    m_Digits.DrawMatrix(LayoutPlacement(s, x, y, identity), 0.0f, 0.0f, colour, d, 0);
  };
  if (v > 99 || threeDigits) digit(m_Layout.hundredsX, m_Layout.hundredsY, (v / 100) % 10);
  if (v > 9 || threeDigits) digit(m_Layout.tensX, m_Layout.tensY, (v / 10) % 10);
  // The -1 of an unknown selector fails this test and the two above, so no digit is drawn for it
  // unless selector 3 pads.
  if (v >= 0) digit(m_Layout.unitsX, m_Layout.unitsY, v % 10);
}

void CConfigSlider::Release() {
  m_Manager.m_State = CButtonManager::kHidden;
  m_Manager.Clear();
  m_Manager.m_Counter1 = 0;
  m_Manager.m_Counter2 = 0;
  // The buttons were made on m_StepSheet, so they are released before it.
  for (VaduZiriZOV4er::GameBase::CButton& button : m_StepButtons) button.Release();
  m_StepSheet.Release();
  // Draw checks this pointer and leaves the digits out while it is null.
  m_Digits.m_pTexture = nullptr;
  m_DigitSheet.Release();
  m_KnobPicture.Release();
}
