/*
 * Walks one ordered entry list for input, motion and drawing. SetPointer decides which button may
 * see the pointer, and Update turns the hover the buttons then report into caption starts and
 * stops, and moves m_State on once the entries' counters have run out. The draw methods change
 * nothing in that state; they turn it and the counters into a matrix and a colour. The list holds
 * plain pointers, so a button or caption must outlive its entry, which ends with Clear.
 */
#include "game/widget/button_manager.h"

#include "platform/scripted_marks.h"
#include "talk/record/setting_index.h"

#include <algorithm>

namespace Math = VaduZiriZOV4er::Base::Math;
namespace Setting = VaduZiriZOV4er::GameLibrary::Setting;

namespace {
constexpr std::uint32_t kWhite = 0x00FFFFFFu;

// Clamping comes before the shift because 256 shifted by 24 would lose its top bit and turn opaque
// into invisible. An alpha of 128 gives 0x80FFFFFF.
std::uint32_t ButtonManagerWithAlpha(int alpha) { return static_cast<std::uint32_t>(std::clamp(alpha, 0, 255)) << 24 | kWhite; }
}  // namespace

// The button must not be null, since the loops below use it unchecked. The drive, x, y and fade
// counters stay at their defaults here; an owner that wants a motion sets them through GetEntry.
void CButtonManager::Add(IButton* button, CMotionTextureBase* caption, const char* name) {
  Entry& entry = m_Entries.emplace_back();
  entry.button = button;
  entry.caption = caption;
  entry.alpha = 255;
  if (name != nullptr) entry.name = name;
}

void CButtonManager::_PublishNames() {
  // Only buttons that would take a click now: the manager active and fed a real pointer.
  if (m_State != kActive || !m_PointerLive || !platform::scripted::CollectsButtons()) return;
  for (Entry& entry : m_Entries) {
    IButton* button = entry.button;
    if (entry.name.empty() || !button->IsCreate() || button->IsDisable()) continue;
    RECT r = button->GetIntersectRect();
    // A button without a hit rectangle of its own is published with its picture's area: position
    // 100,50 and size 40x20 give 100,50,140,70.
    if (r.left == VaduZiriZOV4er::GameBase::CButton::kNoRect) {
      const POINT p = button->GetPos();
      const SIZE size = button->GetSize();
      r = RECT{p.x, p.y, p.x + size.cx, p.y + size.cy};
    }
    platform::scripted::ShowButton(entry.name, r.left, r.top, r.right, r.bottom);
  }
}

void CButtonManager::SetPointer(bool click, int x, int y) {
  // Only both coordinates at kNoPointer mean no pointer; one of them alone still counts as a real
  // position.
  m_PointerLive = x != kNoPointer || y != kNoPointer;
  bool taken = false;
  for (Entry& entry : m_Entries) {
    if (m_State == kActive && !taken)
      entry.button->UpdateInput(x, y, click);
    else
      entry.button->UpdateInput(kNoPointer, kNoPointer, false);
    const RECT r = entry.button->GetIntersectRect();
    // Tested after the button got its input, so the first one hit still reacts and the later ones
    // get kNoPointer. Whether the button is disabled is not asked, so a disabled one also covers
    // those behind it.
    if (x >= r.left && x < r.right && y >= r.top && y < r.bottom) taken = true;
  }
}

void CButtonManager::Update() {
  // With no entries this stays true, so an appearing or disappearing manager reaches its end state
  // in a single Update.
  bool allEnded = true;
  bool pointerOver = false;
  // Each caption is collected once, so one shared by several buttons advances one step a frame and
  // not one per button.
  std::vector<CMotionTextureBase*> captions;
  for (Entry& entry : m_Entries) {
    entry.button->Update();
    if (entry.caption != nullptr && std::find(captions.begin(), captions.end(), entry.caption) == captions.end())
      captions.push_back(entry.caption);
    if (entry.button->IsIntersectMouseFirst()) {
      pointerOver = true;
      if (entry.caption != nullptr) {
        entry.caption->StartIn();
        for (Entry& other : m_Entries) {
          if (other.caption != nullptr && other.caption != entry.caption && other.caption->IsVisible())
            other.caption->StartOut();
        }
      }
    }
    if (entry.button->IsIntersectMouse()) pointerOver = true;
    if (m_State == kAppearing || m_State == kDisappearing) {
      entry.drive.Next();
      entry.fade.Next();
      // The quadratic drive supplies the step at which the linear x and y are read, which gives
      // the offset its easing.
      entry.x.SetStep(entry.drive.GetValue());
      entry.y.SetStep(entry.drive.GetValue());
      if (!(entry.drive.IsEnd() && entry.fade.IsEnd())) allEnded = false;
    }
  }
  for (CMotionTextureBase* caption : captions) caption->Update();
  // Runs before the state moves on below, so names first appear in the Update after the one that
  // ends the appearing.
  _PublishNames();
  if (!pointerOver) {
    for (Entry& entry : m_Entries) {
      if (entry.caption != nullptr && entry.caption->IsVisible()) entry.caption->StartOut();
    }
  }
  if (m_State == kAppearing && allEnded) m_State = kActive;
  if (m_State == kDisappearing && allEnded) m_State = kHidden;
}

void CButtonManager::Draw() {
  DrawButtons();
  DrawCaptions();
}

void CButtonManager::DrawButtons() {
  for (Entry& entry : m_Entries) {
    Math::Matrix4x4 m;
    if (m_State == kAppearing || m_State == kDisappearing) {
      // The counters hold hundredths: a value of 250 moves the button by 2.5 pixels.
      Math::MatrixTranslation(m, static_cast<float>(entry.x.GetValue()) / 100.0f,
                              static_cast<float>(entry.y.GetValue()) / 100.0f, 0.0f);
      // The motion's fade scales the entry's own alpha: fade 128 with alpha 200 gives 25600 / 255,
      // that is 100.
      entry.button->DrawMatrix(ButtonManagerWithAlpha(entry.fade.GetValue() * entry.alpha / 255), m);
    } else if (m_State == kActive) {
      Math::MatrixIdentity(m);
      entry.button->DrawMatrix(ButtonManagerWithAlpha(entry.alpha), m);
    }
  }
}

void CButtonManager::DrawCaptions() {
  if (!_CaptionsOn()) return;
  for (Entry& entry : m_Entries) {
    if (entry.caption != nullptr) entry.caption->Draw();
  }
}

void CButtonManager::DrawButtonsTransformed(const Matrix4x4& m, std::uint32_t colour) {
  if (m_State == kHidden) return;
  for (Entry& entry : m_Entries) entry.button->DrawMatrix(colour, m);
}

void CButtonManager::DrawCaptionsTransformed(const Matrix4x4& m) {
  if (!_CaptionsOn()) return;
  for (Entry& entry : m_Entries) {
    if (entry.caption != nullptr) entry.caption->DrawMatrix(&m);
  }
}

void CButtonManager::DrawTransformed(const Matrix4x4& m, std::uint32_t colour) {
  DrawButtonsTransformed(m, colour);
  DrawCaptionsTransformed(m);
}

void CButtonManager::OnResetDevice() {
  for (Entry& entry : m_Entries) {
    entry.button->Recreate();
    if (entry.caption != nullptr) entry.caption->OnResetDevice();
  }
}

// Drops the entries and nothing else. The state and the two counters keep their values, which is
// why CConfigSlider::Release and CConfirmationWindow::_ReleaseClosed set them separately.
void CButtonManager::Clear() { m_Entries.clear(); }

bool CButtonManager::_CaptionsOn() { return GetHost()->GetSetting(Setting::kHelpCaptions) != 0; }
