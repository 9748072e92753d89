/*
 * Turns the pointer position into in and out motions of the listed pictures, one step per
 * SetPointer call; Draw shows the state that the last step left.
 */
#include "game/widget/tutorial_rect.h"

#include "talk/record/setting_index.h"

namespace Setting = VaduZiriZOV4er::GameLibrary::Setting;

void CTutorialManager_RECT::Add(CMotionTextureBase* picture, int left, int top, int right, int bottom) {
  m_Entries.push_back(Entry{picture, left, top, right, bottom});
}

void CTutorialManager_RECT::SetPointer(int x, int y) {
  for (Entry& e : m_Entries) {
    if (e.picture == nullptr) continue;
    // The right and bottom edges are outside, so of two rectangles that meet at x = 100 a pointer
    // at 100 is in the right one alone.
    if (x >= e.left && x < e.right && y >= e.top && y < e.bottom) {
      e.picture->StartIn();
    } else {
      e.picture->StartOut();
    }
    e.picture->Update();
  }
}

void CTutorialManager_RECT::Draw(const VaduZiriZOV4er::Base::Math::Matrix4x4& m) {
  if (GetHost()->GetSetting(Setting::kHelpCaptions) == 0) return;
  for (Entry& e : m_Entries) {
    if (e.picture != nullptr) e.picture->DrawMatrix(&m);
  }
}

void CTutorialManager_RECT::OnResetDevice() {
  for (Entry& e : m_Entries) {
    if (e.picture != nullptr) e.picture->OnResetDevice();
  }
}
