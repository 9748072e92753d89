// The pacing of one frame of the game loop, and the frame report that measures the loop.
//
// Game thread only; nothing here takes a lock.
#pragma once

#include "base/timer/fps_timer.h"

#include <cstdint>
#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <vector>

// One frame under the pacer: the update always runs, the draw only when the pacer has not marked the frame as
// late, and then the pacer waits out the rest of the frame. The pacer stays in charge also when the device
// presents in step with the display: a display that accepts vsync without waiting, or refreshes faster than the
// game's rate, would otherwise run the story fast, and a truly waiting one would let a late game slow down
// instead of skipping frames. Returns whether the frame was drawn.
bool RunPacedFrame(VaduZiriZOV4er::Base::Timer::IFPSTimer& pacer, const std::function<void()>& update,
                   const std::function<void()>& draw);

// Figures of the frame loop over a measured span, for the frame report.
struct FrameFigures {
  double seconds = 0;                // the span measured
  std::uint32_t frames = 0;          // loop frames (drawn or skipped)
  std::uint32_t skipped = 0;         // frames the pacer marked as late (updated, not drawn)
  std::uint32_t late = 0;            // frames that ended more than a millisecond after their nominal length
  double longestMs = 0;              // the longest frame
  double maxWindowFps = 0;           // the most frames in any one second of the span
  double minWindowFps = 0;           // the fewest
  double medianWindowFps = 0;        // the median of the windows ending at each frame
  double maxWindowPresented = 0;     // the most drawn (presented) frames in any one second
  struct Thread {
    int tid = 0;
    std::string name;
    double cpuPercent = 0;  // of one core over the span
  };
  std::vector<Thread> threads;  // every thread of the process, the busiest first
  double totalCpuPercent = 0;
};

// Measures the frame loop when ORVANE_FRAME_REPORT=<seconds>[:<file>] is set: the first second is left out
// (start-up), then `Frame` is timed for that many seconds, after which the report (the figures above and a
// line per thread) is written to the file (stderr without one) and `Done` turns true: the loop ends the
// program. Thread processor times come from /proc/self/task.
class CFrameReport {
 public:
  // Null when the variable is not set or malformed.
  static std::unique_ptr<CFrameReport> FromEnvironment(std::uint32_t fps);
  CFrameReport(double seconds, std::string file, std::uint32_t fps);

  // Called once per loop frame, after its wait.
  void Frame(bool skipped);
  bool Done() const { return m_Done; }
  const FrameFigures& Figures() const { return m_Figures; }

  static void Write(const FrameFigures& figures, std::FILE* out);

 private:
  struct ThreadTime {
    int tid;
    std::string name;
    std::uint64_t ticks;
  };
  static std::vector<ThreadTime> ReadThreadTimes();
  static double NowSeconds();
  void Finish(double now);

  double m_Seconds;
  std::string m_File;
  double m_PeriodMs;
  double m_Start = -1;  // the measured span's start; -1 during the warm-up
  double m_Created;
  double m_Last = 0;
  std::vector<double> m_FrameEnds;  // within the span, from its start
  std::vector<double> m_DrawnEnds;  // the drawn frames among them
  std::vector<ThreadTime> m_StartTimes;
  FrameFigures m_Figures;
  bool m_Done = false;
};
