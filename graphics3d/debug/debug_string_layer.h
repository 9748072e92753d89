// CDebugStringLayer3D: the debug overlay drawn over the game picture when the setting "DebugMode" is on: a column
// of labelled numbers (the frame rate over the last 15 frames, the processor use of the machine and of the
// process, the available memory, the process's handles, threads and memory sizes, its graphics-object counts
// and the megabytes of textures in use). Labels and digits are text textures made once; the numbers are composed from
// the digit textures. F6 hides the overlay, F7 shows it half transparent, F8 opaque; it starts hidden.
#pragma once

#include "base/timer/timer.h"

#include <cstdint>

namespace VaduZiriZOV4er::Base::Graphics::Graphics3D {
class CTextureText;
}

namespace VaduZiriZOV4er::Base::Auxiliary {

class CDebugStringLayer3D {
 public:
  static constexpr int kLabelSlots = 20;
  static constexpr int kLabelCount = 14;
  static constexpr int kHistory = 15;

  CDebugStringLayer3D();
  virtual ~CDebugStringLayer3D();
  CDebugStringLayer3D(const CDebugStringLayer3D&) = delete;
  CDebugStringLayer3D& operator=(const CDebugStringLayer3D&) = delete;

  // Restarts the frame stopwatch (top of every frame).
  void Start();
  // Draws the overlay; between the scene's drawing and its end.
  void Draw();
  // Records the frame's time (after presenting).
  void Measure();

  int GetAlpha() const { return m_Alpha; }
  int GetValue(int line) const { return line >= 0 && line < kLabelSlots ? m_Values[line] : 0; }
  Graphics::Graphics3D::CTextureText* GetLabel(int slot) const {
    return slot >= 0 && slot < kLabelSlots ? m_pLabels[slot] : nullptr;
  }
  Graphics::Graphics3D::CTextureText* GetDigit(int digit) const {
    return digit >= 0 && digit < 10 ? m_pDigits[digit] : nullptr;
  }
  // The process-wide refresh counter (0-15): values are refreshed on the draws where it is 0.
  static int GetRefreshCounter();
  static void SetRefreshCounter(int counter);

 protected:
  // Whether a key is held now (the asynchronous key state).
  virtual bool _IsKeyHeld(int virtualKey);
  // Draws one texture; the tests watch the calls.
  virtual void _DrawTexture(Graphics::Graphics3D::CTextureText* texture, float x, float y, std::uint32_t argb);

 private:
  void _Refresh();

  Graphics::Graphics3D::CTextureText* m_pLabels[kLabelSlots] = {};
  Graphics::Graphics3D::CTextureText* m_pDigits[10] = {};
  std::int32_t m_Alpha = 0;
  std::int32_t m_Values[kLabelSlots] = {};
  std::int32_t m_History[kHistory] = {};
  std::int32_t m_HistoryIndex = 0;
  Timer::CTimer m_Timer;
};

}  // namespace VaduZiriZOV4er::Base::Auxiliary
