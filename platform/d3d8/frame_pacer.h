// Pacing of presents that asked to wait for the display's refresh when the renderer cannot wait for it, or
// says it can but came back early.
//
// Presents keep to a fixed schedule of slots one refresh period apart (the period in 1/65536 ms, so 60 Hz
// stays exact over time). A present before its slot sleeps until the slot; a present after its slot does not
// sleep and the schedule moves on to the first slot after now (it skips the slots it missed rather than
// drifting: slots are counted from the schedule, never from when the last wait ended). A renderer's own wait
// for the refresh is believed only when it really took the time of a refresh: a present that says it waited
// and comes back at least a period (less a small allowance for the display's own clock) after the one before
// takes its time from the display, and the schedule starts again from it; one that comes back sooner is paced
// like any other. The clock and the sleep are timeGetTime and Sleep, so tests drive them.
#pragma once

#include <cstdint>

namespace platform::d3d8 {

class FramePacer {
 public:
  explicit FramePacer(std::uint32_t hertz = 60);
  // Called after each present: waits for the next slot (the first call starts the schedule and returns at
  // once). `rendererWaited`: the renderer says the present waited for the display's refresh.
  void Wait(bool rendererWaited = false);

 private:
  std::uint64_t Now();  // ms · 65536 since the first call

  std::uint64_t period_;
  std::uint64_t next_ = 0;
  std::uint64_t lastEnd_ = 0;  // when the last Wait returned
  std::uint64_t clock_ = 0;
  std::uint32_t last_ = 0;
  bool started_ = false;
};

}  // namespace platform::d3d8
