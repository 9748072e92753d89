// CButtonManager: the ordered buttons of one screen. It routes the pointer so that only the first button (in
// Add order) under it reacts, shows each button's optional hover caption while the pointer is over it (a
// caption may serve several buttons), and draws the buttons plainly (state 2), moving and fading in or out
// (states 1 and 3, driven by each entry's counters), or through a caller's matrix. It owns neither buttons nor
// captions. The owner writes the state: 0 hidden, 1 appearing, 2 active, 3 disappearing; 1 and 3 end by
// themselves (in 2 and 0) once every entry's drive and fade have ended.
//
// Per frame: SetPointer, Update, then the owner reads its buttons; Draw (or a transformed draw). Game thread.
#pragma once

#include "base/math/counter.h"
#include "base/math/matrix.h"
#include "game/widget/widget_host.h"
#include "gamebase/button/button.h"
#include "gamebase/motion/motion_texture.h"
#include "gamebase/task/task.h"

#include <cstdint>
#include <string>
#include <vector>

class CButtonManager : public VaduZiriZOV4er::GameBase::CTaskBase, public CWidgetHostUser {
 public:
  using IButton = VaduZiriZOV4er::GameBase::IButton;
  using CMotionTextureBase = VaduZiriZOV4er::GameBase::CMotionTextureBase;
  using Matrix4x4 = VaduZiriZOV4er::Base::Math::Matrix4x4;

  enum State : std::int32_t { kHidden = 0, kAppearing = 1, kActive = 2, kDisappearing = 3 };
  // The pointer a button gets when it must not react.
  static constexpr int kNoPointer = -9999;

  struct Entry {
    IButton* button = nullptr;                 // borrowed
    CMotionTextureBase* caption = nullptr;     // borrowed, may be null; may be shared with other entries
    VaduZiriZOV4er::Base::Math::CQuadraticCounter drive;  // progress of the appear/disappear motion
    VaduZiriZOV4er::Base::Math::CLinearCounter x;         // offset in hundredths of a pixel, at the drive's step
    VaduZiriZOV4er::Base::Math::CLinearCounter y;
    VaduZiriZOV4er::Base::Math::CLinearCounter fade;      // alpha 0-255 of the motion
    std::int32_t alpha = 255;
    std::string name;  // the layout's name of the button, published for scripted input; may be empty
  };

  CButtonManager() = default;
  CButtonManager(const CButtonManager&) = delete;
  CButtonManager& operator=(const CButtonManager&) = delete;

  // name: the button's layout name; while the manager is active and fed a real pointer (SetPointer) and the button
  // takes clicks, Update publishes it
  // with its hit rectangle for the scripted input of runs without a person (platform/scripted_marks.h).
  void Add(IButton* button, CMotionTextureBase* caption, const char* name = nullptr);
  void SetPointer(bool click, int x, int y);
  void Update() override;
  void Draw() override;
  void OnResetDevice() override;
  void DrawButtons();
  // Only with help captions on (settings entry 10).
  void DrawCaptions();
  // Buttons only, in states 1-3, with the caller's colour and matrix (the entries' motions and alphas unused).
  void DrawButtonsTransformed(const Matrix4x4& m, std::uint32_t colour);
  // Captions only, with help captions on, whatever the state.
  void DrawCaptionsTransformed(const Matrix4x4& m);
  void DrawTransformed(const Matrix4x4& m, std::uint32_t colour);
  void Clear();

  int GetCount() const { return static_cast<int>(m_Entries.size()); }
  // Entry i in Add order; i must be below GetCount.
  Entry& GetEntry(int i) { return m_Entries[static_cast<std::size_t>(i)]; }
  IButton* GetButton(int i) { return GetEntry(i).button; }

  std::int32_t m_Counter1 = 0;  // kept for the owner; Clear zeroes both
  std::int32_t m_Counter2 = 0;
  std::int32_t m_State = kHidden;

 private:
  bool _CaptionsOn();
  void _PublishNames();

  std::vector<Entry> m_Entries;
  bool m_PointerLive = false;  // the last SetPointer gave a real pointer
};
