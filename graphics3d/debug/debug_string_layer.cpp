/*
 * Draws a column of performance figures as text textures. The constructor renders each label and
 * the ten digits once, and Draw composes the numbers from the digit textures, so a changing value
 * needs no new text rendering. Start and Measure time a span and store it in a ring, from which
 * _Refresh derives the frame rate along with the system's counters. Draw refreshes the values only
 * on some calls, paced by a file-level counter, and shows the stored ones in between.
 */
#include "graphics3d/debug/debug_string_layer.h"

#include "base/app/app_manager.h"
#include "base/debug/debug_print.h"
#include "base/util/utility.h"
#include "graphics3d/device/d3d_device.h"
#include "graphics3d/device/device_caps.h"
#include "graphics3d/texture/texture_text.h"
#include "platform/win32/input.h"
#include "platform/win32/kernel.h"
#include "platform/win32/sysinfo.h"
#include "platform/win32/window.h"

#include <algorithm>
#include <climits>
#include <cstdint>
#include <string>

namespace VaduZiriZOV4er::Base::Auxiliary {

namespace {

using Graphics::Graphics3D::CTextureText;

// Entry i is the caption of m_Values[i], so this order and the indices in _Refresh must change
// together.
const char* const kLabels[CDebugStringLayer3D::kLabelCount] = {
    "FPS                        :", "ProcessorTime[%]           :", "ProcessProcessorTime[%]    :",
    "Available Memory[KB]       :", "Handle Count               :", "Thread Count               :",
    "WorkingSet Memory[KB]      :", "WorkingSet Memory Peak[KB] :", "Private Memory[KB]         :",
    "Virtual Memory[KB]         :", "Virtual Memory Peak[KB]    :", "GDI Objects Count          :",
    "USER Objects Count         :", "D3DTexture Total Size[MB]  :",
};

constexpr int kStyle = 2;
constexpr int kStyleParam = 2;
constexpr int kFormat = 21;  // A8R8G8B8
constexpr int kPool = 1;     // managed
constexpr int kWindows2000 = 8;

// Shared by all layers of the process, not kept per object. At 0 the next Draw refreshes the
// values, so setting it to 0 forces a refresh.
int g_RefreshCounter = 0;

// The pseudo handle that stands for the calling process.
HANDLE CurrentProcess() { return reinterpret_cast<HANDLE>(static_cast<std::intptr_t>(-1)); }

// The caller owns the result and gives it to Destroy. The object is returned even when Create
// fails, so the pointer is not a sign of success.
CTextureText* MakeText(const std::string& text) {
  auto* texture = new CTextureText();
  texture->Create(text, kStyle, kStyleParam, kFormat, kPool);  // a failed one is drawn as nothing
  return texture;
}

// Takes the pointer by reference and nulls it, so a second call on the same slot does nothing.
void Destroy(CTextureText*& texture) {
  if (texture == nullptr) return;
  texture->Release();
  delete texture;
  texture = nullptr;
}

}  // namespace

int CDebugStringLayer3D::GetRefreshCounter() { return g_RefreshCounter; }
void CDebugStringLayer3D::SetRefreshCounter(int counter) { g_RefreshCounter = counter; }

CDebugStringLayer3D::CDebugStringLayer3D() {
  for (int digit = 0; digit < 10; ++digit) m_pDigits[digit] = MakeText(IntToString(digit));
  for (int slot = 0; slot < kLabelCount; ++slot) {
    Destroy(m_pLabels[slot]);
    m_pLabels[slot] = MakeText(kLabels[slot]);
  }
  DebugPrint("DebugLayer : [F6]Disable [F7]HalfVisible [F8]Visible");
}

CDebugStringLayer3D::~CDebugStringLayer3D() {
  for (CTextureText*& digit : m_pDigits) Destroy(digit);
  for (CTextureText*& label : m_pLabels) Destroy(label);
}

void CDebugStringLayer3D::Start() { m_Timer.Start(); }

void CDebugStringLayer3D::Measure() {
  m_History[m_HistoryIndex] = std::int32_t(m_Timer.GetTime());
  // Wraps around, so the newest time overwrites the oldest once the ring is full.
  m_HistoryIndex = (m_HistoryIndex + 1) % kHistory;
}

// The top bit tells whether the key is down now; the low bit, a press since an earlier query, is
// ignored.
bool CDebugStringLayer3D::_IsKeyHeld(int virtualKey) { return (GetAsyncKeyState(virtualKey) & 0x8000) != 0; }

void CDebugStringLayer3D::_DrawTexture(CTextureText* texture, float x, float y, std::uint32_t argb) {
  texture->Draw(x, y, argb);
}

void CDebugStringLayer3D::_Refresh() {
  std::int64_t sum = 0;
  for (std::int32_t t : m_History) sum += t;
  const std::int64_t average = sum / kHistory;
  // Times are in milliseconds and both divisions truncate: an average of 16 shows 62. An average
  // below 1 becomes 0 and is shown as 1000, which also avoids dividing by zero.
  m_Values[0] = average == 0 ? 1000 : std::int32_t(1000 / average);
  // Lines 1-10: the machine's and the process's counters (0 where they cannot be read).
  platform::ProcessCounters counters;
  platform::ReadProcessCounters(&counters);
  // Caps a 64-bit counter at INT32_MAX, so that 3000000000 shows as 2147483647 instead of turning
  // negative in the cast.
  auto clamp = [](std::uint64_t v) { return std::int32_t(std::min<std::uint64_t>(v, INT32_MAX)); };
  m_Values[1] = counters.processorPercent;
  m_Values[2] = counters.processProcessorPercent;
  m_Values[3] = clamp(counters.availableKb);
  m_Values[4] = counters.handleCount;
  m_Values[5] = counters.threadCount;
  m_Values[6] = clamp(counters.workingSetKb);
  m_Values[7] = clamp(counters.workingSetPeakKb);
  m_Values[8] = clamp(counters.privateKb);
  m_Values[9] = clamp(counters.virtualKb);
  m_Values[10] = clamp(counters.virtualPeakKb);
  const bool counted = GetOSVersion() >= kWindows2000;
  m_Values[11] = counted ? std::int32_t(GetGuiResources(CurrentProcess(), GR_GDIOBJECTS)) : 0;
  m_Values[12] = counted ? std::int32_t(GetGuiResources(CurrentProcess(), GR_USEROBJECTS)) : 0;
  // Stays 0 when there is no manager, no device for the current window or no caps object.
  m_Values[13] = 0;
  using Graphics::Graphics3D::CDirect3D8Manager;
  if (CDirect3D8Manager* manager = CDirect3D8Manager::GetInstance())
    if (auto* d3d = manager->Find(AppFrame::GetCurrentHwnd()))
      if (auto* caps = d3d->GetDeviceCaps()) {
        // Held while the byte count is read. The shift turns bytes into whole megabytes, rounding
        // down: 5767168 (5.5 MB) shows as 5.
        Thread::CCriticalLock lock(&caps->lock);
        m_Values[13] = std::int32_t(caps->usedTextureBytes >> 20);
      }
}

void CDebugStringLayer3D::Draw() {
  if (g_RefreshCounter == 0) _Refresh();
  // The counter runs from 0 to 15 and then starts again, so the values are read on one Draw in 16.
  if (++g_RefreshCounter > 15) g_RefreshCounter = 0;

  // The choice stays after the key is released. With several keys held the last test wins, so F8
  // goes before F7 and F7 before F6.
  if (_IsKeyHeld(VK_F6)) m_Alpha = 0;
  if (_IsKeyHeld(VK_F7)) m_Alpha = 128;
  if (_IsKeyHeld(VK_F8)) m_Alpha = 255;

  // White with the chosen alpha in the top byte; 128 gives 0x80FFFFFF.
  const std::uint32_t colour = std::uint32_t(m_Alpha) << 24 | 0xFFFFFF;
  for (int slot = 0; slot < kLabelSlots; ++slot) {
    // A slot without a label is skipped with its value but keeps its row, because y comes from the
    // slot number: slot 3 is at 70 either way.
    if (m_pLabels[slot] == nullptr) continue;
    const float y = float(10 + 20 * slot);
    _DrawTexture(m_pLabels[slot], 10.0f, y, colour);
    const std::string digits = IntToString(m_Values[slot]);
    for (std::size_t k = 0; k < digits.size(); ++k) {
      const int digit = digits[k] - '0';
      // A skipped character still takes its 10-pixel cell, as x depends on k: "-5" leaves 186
      // blank and draws the 5 at 196.
      if (digit < 0 || digit > 9) continue;  // a sign is not drawn
      _DrawTexture(m_pDigits[digit], float(186 + 10 * int(k)), y, colour);
    }
  }
}

}  // namespace VaduZiriZOV4er::Base::Auxiliary
