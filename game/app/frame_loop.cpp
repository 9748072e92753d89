/*
 * Runs one paced game frame and, on request, measures how evenly such frames follow each other.
 * FromEnvironment builds the report object or returns null; Frame then moves it from warm-up to
 * measuring to done. The call that reaches the requested span runs Finish, which turns the
 * collected end times and two snapshots of thread ticks into figures and hands them to Write.
 * Stored frame ends count from m_Start, and the window counts rely on that.
 */
#include "game/app/frame_loop.h"

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <dirent.h>
#include <fstream>
#include <sstream>
#include <unistd.h>
#include <sys/syscall.h>

bool RunPacedFrame(VaduZiriZOV4er::Base::Timer::IFPSTimer& pacer, const std::function<void()>& update,
                   const std::function<void()>& draw) {
  pacer.StartMeasure();
  update();
  pacer.CheckOverrun();
  // Read once, before Wait, so the returned value matches what this frame really did.
  const bool drawn = !pacer.IsSkipFrame();
  if (drawn) draw();
  pacer.Wait();
  return drawn;
}

std::unique_ptr<CFrameReport> CFrameReport::FromEnvironment(std::uint32_t fps) {
  const char* value = std::getenv("ORVANE_FRAME_REPORT");
  if (value == nullptr || *value == '\0') return nullptr;
  const std::string text = value;
  const std::size_t colon = text.find(':');
  char* end = nullptr;
  // Only the first colon splits, so "10:a:b" means 10 seconds and file "a:b". Without a colon,
  // npos makes substr take the whole text.
  const std::string number = text.substr(0, colon);
  const double seconds = std::strtod(number.c_str(), &end);
  // Refuses an empty number, trailing characters ("10s"), zero, negatives and anything over a day;
  // the negated comparison also catches NaN.
  if (end == number.c_str() || *end != '\0' || !(seconds > 0) || seconds > 86400) return nullptr;
  return std::make_unique<CFrameReport>(seconds, colon == std::string::npos ? "" : text.substr(colon + 1), fps);
}

CFrameReport::CFrameReport(double seconds, std::string file, std::uint32_t fps)
    : m_Seconds(seconds), m_File(std::move(file)), m_PeriodMs(1000.0 / (fps ? fps : 60)), m_Created(NowSeconds()) {}

double CFrameReport::NowSeconds() {
  return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

std::vector<CFrameReport::ThreadTime> CFrameReport::ReadThreadTimes() {
  std::vector<ThreadTime> times;
  DIR* dir = opendir("/proc/self/task");
  if (dir == nullptr) return times;
  while (dirent* entry = readdir(dir)) {
    const int tid = std::atoi(entry->d_name);
    // The "." and ".." entries convert to 0 and are passed over here.
    if (tid <= 0) continue;
    std::ifstream stat("/proc/self/task/" + std::string(entry->d_name) + "/stat");
    std::string line;
    // A thread may end between the directory read and this open; it is then left out.
    if (!std::getline(stat, line)) continue;
    // "tid (name) state ..." : the name may hold spaces and parentheses, the fields follow the last ')'.
    const std::size_t open = line.find('('), close = line.rfind(')');
    if (open == std::string::npos || close == std::string::npos || close < open) continue;
    // Skipping ") " puts the stream at the state, so the loop's counter starts at 3.
    std::istringstream fields(line.substr(close + 2));
    std::string field;
    std::uint64_t utime = 0, stime = 0;
    for (int i = 3; fields >> field; ++i) {  // field 3 is the state
      if (i == 14) utime = std::strtoull(field.c_str(), nullptr, 10);
      if (i == 15) {
        stime = std::strtoull(field.c_str(), nullptr, 10);
        break;
      }
    }
    times.push_back({tid, line.substr(open + 1, close - open - 1), utime + stime});
  }
  closedir(dir);
  return times;
}

void CFrameReport::Frame(bool skipped) {
  if (m_Done) return;
  const double now = NowSeconds();
  if (m_Start < 0) {
    // The warm-up second: start-up work (loading, the first draws) is not the loop's steady cost.
    if (now - m_Created < 1.0) return;
    // This call only sets the starting point: it counts no frame, and the thread times read here
    // are the baseline Finish subtracts.
    m_Start = now;
    m_Last = now;
    m_StartTimes = ReadThreadTimes();
    return;
  }
  // Measured from one call to the next, so the length includes the pacer's wait.
  const double frameMs = (now - m_Last) * 1000.0;
  m_Last = now;
  ++m_Figures.frames;
  if (skipped) ++m_Figures.skipped;
  // At 60 fps the period is 16.67 ms, so a frame counts as late above 17.67 ms.
  if (frameMs > m_PeriodMs + 1.0) ++m_Figures.late;
  m_Figures.longestMs = std::max(m_Figures.longestMs, frameMs);
  m_FrameEnds.push_back(now - m_Start);
  if (!skipped) m_DrawnEnds.push_back(now - m_Start);
  if (now - m_Start >= m_Seconds) Finish(now);
}

void CFrameReport::Finish(double now) {
  m_Done = true;
  const std::vector<ThreadTime> ends = ReadThreadTimes();
  FrameFigures& f = m_Figures;
  f.seconds = now - m_Start;
  const double ticksPerSecond = static_cast<double>(sysconf(_SC_CLK_TCK));
  const int self = static_cast<int>(syscall(SYS_gettid));
  for (const ThreadTime& e : ends) {
    // A thread started during the span has no baseline and keeps 0, so all its ticks count.
    std::uint64_t before = 0;
    for (const ThreadTime& s : m_StartTimes)
      if (s.tid == e.tid) before = s.ticks;
    FrameFigures::Thread t;
    t.tid = e.tid;
    t.name = e.tid == self ? e.name + " (game thread)" : e.name;
    // The min keeps the unsigned difference from wrapping if a thread id was reused with fewer
    // ticks. At 100 ticks per second, 150 ticks over 10 seconds give 15 percent.
    t.cpuPercent = static_cast<double>(e.ticks - std::min(before, e.ticks)) / ticksPerSecond / f.seconds * 100.0;
    f.totalCpuPercent += t.cpuPercent;
    f.threads.push_back(t);
  }
  std::stable_sort(f.threads.begin(), f.threads.end(),
                   [](const FrameFigures::Thread& a, const FrameFigures::Thread& b) { return a.cpuPercent > b.cpuPercent; });
  // Frames in every one-second window of the span, the window sliding frame by frame (one window ending at each
  // frame from the span's first second on).
  auto windows = [](const std::vector<double>& ends) {
    std::vector<double> counts;
    std::size_t from = 0;
    for (std::size_t to = 0; to < ends.size(); ++to) {
      // A window covers the second up to and including its last frame, open at its start. Ends
      // 0.5, 1.0 and 1.5 give no window, then 2 frames, then 2, as 0.5 drops out of the last.
      if (ends[to] < 1.0) continue;
      while (ends[from] <= ends[to] - 1.0) ++from;
      counts.push_back(static_cast<double>(to - from + 1));
    }
    std::sort(counts.begin(), counts.end());
    return counts;
  };
  const std::vector<double> all = windows(m_FrameEnds), drawn = windows(m_DrawnEnds);
  // Without a complete window the figures stay at 0. For an even number of windows the median is
  // the upper middle one.
  if (!all.empty()) {
    f.minWindowFps = all.front();
    f.maxWindowFps = all.back();
    f.medianWindowFps = all[all.size() / 2];
  }
  if (!drawn.empty()) f.maxWindowPresented = drawn.back();
  if (m_File.empty()) {
    Write(f, stderr);
  } else if (std::FILE* out = std::fopen(m_File.c_str(), "w")) {
    Write(f, out);
    std::fclose(out);
  }
}

void CFrameReport::Write(const FrameFigures& f, std::FILE* out) {
  std::fprintf(out, "seconds %.2f\nframes %u\nfps %.2f\nwindow_fps_min %.0f\nwindow_fps_median %.0f\nwindow_fps_max %.0f\n",
               f.seconds, f.frames, f.seconds > 0 ? f.frames / f.seconds : 0.0, f.minWindowFps, f.medianWindowFps,
               f.maxWindowFps);
  std::fprintf(out, "window_presented_max %.0f\n", f.maxWindowPresented);
  std::fprintf(out, "late %u\nskipped %u\nlongest_ms %.2f\ncpu_total_percent %.1f\n", f.late, f.skipped,
               f.longestMs, f.totalCpuPercent);
  for (const FrameFigures::Thread& t : f.threads)
    std::fprintf(out, "thread %d %5.1f%% %s\n", t.tid, t.cpuPercent, t.name.c_str());
  std::fflush(out);
}
