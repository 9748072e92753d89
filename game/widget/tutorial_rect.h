// CTutorialManager_RECT: hover-help pictures over screen rectangles. While the pointer is inside an entry's
// rectangle (left <= x < right, top <= y < bottom) its picture moves in, otherwise it moves out; all pictures
// move once a frame in SetPointer whether or not they are drawn, and Draw shows them only while help captions
// are on (settings entry 10), so turning captions on shows the current state at once. The owner keeps the
// pictures (set up before Add) and clears the list before releasing them; entries with a null picture are
// skipped everywhere. Game thread.
#pragma once

#include "base/math/matrix.h"
#include "game/widget/widget_host.h"
#include "gamebase/motion/motion_texture.h"

#include <cstdint>
#include <vector>

class CTutorialManager_RECT : public CWidgetHostUser {
 public:
  using CMotionTextureBase = VaduZiriZOV4er::GameBase::CMotionTextureBase;

  struct Entry {
    CMotionTextureBase* picture;  // borrowed
    std::int32_t left, top, right, bottom;
  };

  explicit CTutorialManager_RECT(CApp* app = nullptr) : CWidgetHostUser(app) {}
  virtual ~CTutorialManager_RECT() { Clear(); }
  CTutorialManager_RECT(const CTutorialManager_RECT&) = delete;
  CTutorialManager_RECT& operator=(const CTutorialManager_RECT&) = delete;

  void Add(CMotionTextureBase* picture, int left, int top, int right, int bottom);
  // Once a frame.
  void SetPointer(int x, int y);
  void Draw(const VaduZiriZOV4er::Base::Math::Matrix4x4& m);
  void OnResetDevice();
  // Forgets the entries; the pictures are not touched.
  void Clear() { m_Entries.clear(); }
  int GetCount() const { return static_cast<int>(m_Entries.size()); }

 private:
  std::vector<Entry> m_Entries;
};
