// CConfigSlider: one numeric setting of the settings record on the configuration screen, as a knob on a
// horizontal track (dragged, or paged by 10 with a click on the track beside it), two step buttons (one less,
// one more) and the value in up to three digits. Every change is written into the settings record and applied
// at once (IWidgetHost::ApplyConfig).
//
// The owner writes the pointer each frame (SetPointer, which also feeds the step buttons), calls Update and
// then reads m_Changed; Draw in its draw. Game thread.
#pragma once

#include "game/widget/button_manager.h"
#include "game/widget/widget_host.h"
#include "gamebase/button/button.h"
#include "gamebase/texture/divide_texture.h"
#include "graphics3d/texture/texture.h"

#include <cstdint>

// Positions in the 1280-wide layout (screen pixels are these times client width / 1280, truncated).
struct ConfigSliderLayout {
  std::int32_t selector = 0;  // which setting, 0-9 (CConfigSlider::kSelectors)
  float minusX = 0, minusY = 0;
  float plusX = 0, plusY = 0;
  float knobY = 0;       // top of the knob and of the track
  float knobRightX = 0;  // knob x at the largest value
  float knobLeftX = 0;   // knob x at 0
  float hundredsX = 0, hundredsY = 0;
  float tensX = 0, tensY = 0;
  float unitsX = 0, unitsY = 0;
};

class CConfigSlider : public CWidgetHostUser {
 public:
  // The settings entry of a selector and the largest value it takes (the smallest is 0).
  struct Selector {
    int setting;
    int top;
  };
  static const Selector kSelectors[10];
  static constexpr int kPage = 10;
  static constexpr int kNoPointer = CButtonManager::kNoPointer;

  CConfigSlider() = default;
  CConfigSlider(const CConfigSlider&) = delete;
  CConfigSlider& operator=(const CConfigSlider&) = delete;

  // Keeps the application and the layout, loads the pictures ("obj\j002_003.bmp" the step buttons' sheet of 2
  // columns x 5 looks, "obj\j002_002.bmp" the knob, "obj\e002_001.bmp" the digits 0-9) and makes the buttons.
  void Initialize(CApp* app, const ConfigSliderLayout& layout);
  // This frame's pointer: pushed (the left button went down), held (it is down); the step buttons get it too.
  void SetPointer(bool pushed, bool held, int x, int y);
  void Update();
  void Draw(std::uint32_t colour);
  void Release();

  // The bound setting; -1 for a selector outside 0-9 (which writes nothing).
  int GetValue();
  // Clamped into the selector's range.
  void SetValue(int value);
  void Increment() { SetValue(GetValue() + 1); }
  void Decrement() { SetValue(GetValue() - 1); }
  void PageUp() { SetValue(GetValue() + kPage); }
  void PageDown() { SetValue(GetValue() - kPage); }

  // The knob's x in layout units for a value.
  float KnobX(int value) const;
  RECT GetTrackRect() const { return m_Track; }
  RECT GetKnobRect() const { return m_Knob; }
  VaduZiriZOV4er::GameBase::CButton& GetStepButton(int i) { return m_StepButtons[i & 1]; }

  std::int32_t m_PointerX = kNoPointer;
  std::int32_t m_PointerY = kNoPointer;
  bool m_PointerPushed = false;
  bool m_PointerHeld = false;
  bool m_Dragging = false;
  bool m_Changed = false;

 private:
  const Selector* _Selector() const;
  void _Apply();
  void _PlaceKnob();

  ConfigSliderLayout m_Layout;
  VaduZiriZOV4er::Base::Graphics::Graphics3D::CTextureMulti m_StepSheet;
  VaduZiriZOV4er::Base::Graphics::Graphics3D::CTextureMulti m_KnobPicture;
  VaduZiriZOV4er::Base::Graphics::Graphics3D::CTextureMulti m_DigitSheet;
  VaduZiriZOV4er::GameBase::CDivideTexture m_Digits;
  VaduZiriZOV4er::GameBase::CButton m_StepButtons[2];
  CButtonManager m_Manager;
  RECT m_Track{0, 0, 0, 0};
  RECT m_Knob{0, 0, 0, 0};
};
