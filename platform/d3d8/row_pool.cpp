// The band worker pool (see row_pool.h for the rules and the lock order).
#include "platform/d3d8/row_pool.h"

#include "platform/d3d8/testing.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <immintrin.h>
#include <pthread.h>
#include <sched.h>
#include <time.h>
#include <unistd.h>

namespace platform::d3d8 {
namespace {

// The processors this process may run on (its affinity mask: a game started under taskset, or in a container
// limited to some processors, gets no more), or the hardware threads when that is unknown.
int UsableProcessors() {
  cpu_set_t set;
  CPU_ZERO(&set);
  if (sched_getaffinity(0, sizeof set, &set) == 0) {
    const int count = CPU_COUNT(&set);
    if (count > 0) return count;
  }
  return static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
}

int WorkersFromEnvironment() {
  int workers = std::min(UsableProcessors(), kMaxRowWorkers);
  if (const char* value = std::getenv("ORVANE_RENDER_THREADS")) {
    char* end = nullptr;
    const long asked = std::strtol(value, &end, 10);
    if (end != value && *end == '\0' && asked >= 1) workers = std::min<int>(workers, static_cast<int>(asked));
  }
  return workers;
}

// Other work on the processors this process may use: from /proc/stat, how their time went since the last look
// (idle, this process, anything else), in processors. It sees a machine filled by other programs without any worker
// being held up to find out, so that while it lasts the draws stay on the calling thread, as one thread's would.
class OtherWork {
 public:
  OtherWork() {
    CPU_ZERO(&mask_);
    if (sched_getaffinity(0, sizeof mask_, &mask_) != 0) CPU_ZERO(&mask_);
    fd_ = open("/proc/stat", O_RDONLY | O_CLOEXEC);
    ticksPerSecond_ = static_cast<double>(sysconf(_SC_CLK_TCK));
    if (!(ticksPerSecond_ > 0)) ticksPerSecond_ = 100.0;
  }
  ~OtherWork() {
    if (fd_ >= 0) close(fd_);
  }

  // How the processors' time went since the last call, in processors (a processor busy the whole time is 1).
  struct Use {
    double idle = 0.0;    // idle
    double own = 0.0;     // running this process
    double others = 0.0;  // running anything else (time the host took from a virtual machine included)
  };

  enum class Result {
    kUse,      // *use holds the figures
    kTooSoon,  // too little time gone since the last look to count: the next look counts from that one still
    kNone,     // cannot tell: the first look (it starts the count), /proc/stat unreadable or changed
  };
  Result Sample(Use* use) {
    Times now;
    if (!Read(&now)) return Result::kNone;
    const Times before = last_;
    const bool first = !haveLast_;
    if (!first && now.processors == before.processors && now.total >= before.total && now.idle >= before.idle) {
      // A processor's time over the interval: at least a few ticks each, or the figures are mostly rounding.
      const double span = static_cast<double>(now.total - before.total) / now.processors;
      if (!(span >= 4.0)) return Result::kTooSoon;
      last_ = now;
      use->idle = static_cast<double>(now.idle - before.idle) / span;
      use->own = std::min((now.ownSeconds - before.ownSeconds) * ticksPerSecond_ / span, now.processors - use->idle);
      use->others = std::max(0.0, now.processors - use->idle - use->own);
      return Result::kUse;
    }
    last_ = now;
    haveLast_ = true;
    return Result::kNone;
  }

  // Starts the count (the first look) and tells how many threads of the whole system are ready to run at this
  // moment, this one included ("procs_running"), or -1 when that is unknown.
  int Start() {
    Times now;
    if (!Read(&now)) return -1;
    last_ = now;
    haveLast_ = true;
    return now.running;
  }

  // Processors this process may use that /proc/stat lists.
  int Processors() {
    Times now;
    return Read(&now) ? now.processors : 0;
  }

 private:
  struct Times {
    std::uint64_t total = 0, idle = 0;  // clock ticks of the processors this process may use
    int processors = 0;
    int running = -1;         // threads of the whole system ready to run ("procs_running"), -1 when not listed
    double ownSeconds = 0.0;  // this process's processor time
  };

  bool Read(Times* t) {
    if (fd_ < 0) return false;
    timespec own{};
    if (clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &own) != 0) return false;
    t->ownSeconds = static_cast<double>(own.tv_sec) + own.tv_nsec * 1e-9;
    text_.clear();
    char chunk[4096];
    for (off_t at = 0;;) {
      const ssize_t got = pread(fd_, chunk, sizeof chunk, at);
      if (got < 0) return false;
      if (got == 0) break;
      text_.append(chunk, static_cast<std::size_t>(got));
      at += got;
      if (text_.size() > (1u << 22)) return false;  // not /proc/stat as known
    }
    // Lines "cpuN user nice system idle iowait irq softirq steal ...", in clock ticks since boot; guest time is
    // counted in user time already. Time stolen by the host is other work too.
    for (std::size_t at = 0; at < text_.size();) {
      std::size_t end = text_.find('\n', at);
      if (end == std::string::npos) end = text_.size();
      const char* line = text_.c_str() + at;
      if (end - at > 3 && line[0] == 'c' && line[1] == 'p' && line[2] == 'u' && line[3] >= '0' && line[3] <= '9') {
        char* next = nullptr;
        const unsigned long cpu = std::strtoul(line + 3, &next, 10);
        if (cpu < CPU_SETSIZE && CPU_ISSET(static_cast<int>(cpu), &mask_)) {
          std::uint64_t field[8] = {};
          int fields = 0;
          for (const char* p = next; fields < 8 && p < text_.c_str() + end; ++fields) {
            char* after = nullptr;
            field[fields] = std::strtoull(p, &after, 10);
            if (after == p) break;
            p = after;
          }
          if (fields < 5) return false;
          for (int i = 0; i < fields; ++i) t->total += field[i];
          t->idle += field[3] + field[4];
          ++t->processors;
        }
      } else if (end - at > 14 && std::strncmp(line, "procs_running ", 14) == 0) {
        char* after = nullptr;
        const long running = std::strtol(line + 14, &after, 10);
        if (after != line + 14 && running >= 0 && running < (1L << 30)) t->running = static_cast<int>(running);
      }
      at = end + 1;
    }
    return t->processors > 0;
  }

  cpu_set_t mask_;
  int fd_ = -1;
  double ticksPerSecond_ = 100.0;
  std::string text_;
  Times last_;
  bool haveLast_ = false;
};

class Pool {
 public:
  explicit Pool(int helpers) {
    FirstLook();
    for (int i = 0; i < helpers; ++i)
      threads_.emplace_back([this] {
        // Named so that processor figures per thread tell them apart.
        pthread_setname_np(pthread_self(), "orvane-rows");
        Work();
      });
  }

  bool WaitsSleep() const { return Busy(std::chrono::steady_clock::now()); }

  // How many threads a draw may use for now, the calling thread included (1: it alone), having looked at the other
  // work on the processors when kLookEvery has gone since the last look: the processors that other programs leave,
  // or 1 while they take all of them but about one. (A worker held up once is not enough: on a quiet machine a
  // waiting worker is now and then taken off its processor for a moment, by the system's own threads or a virtual
  // machine's host, and the pool would step aside for nothing.)
  int ThreadsNow() {
    const auto now = std::chrono::steady_clock::now();
    const std::int64_t at = now.time_since_epoch().count();
    std::int64_t due = nextLook_.load(std::memory_order_relaxed);
    if (at >= due &&
        nextLook_.compare_exchange_strong(due, at + std::chrono::steady_clock::duration(kLookEvery).count(),
                                          std::memory_order_relaxed)) {
      std::unique_lock look(lookLock_, std::try_to_lock);
      if (look.owns_lock()) {
        // Full: no processor left idle, and the other work takes all of them but about one, or, while all the
        // workers themselves ran and shared the processors with it, about as much as this process gets (eight
        // busy programs beside eight threads of this one get half of eight processors, this one the other half).
        // Otherwise the threads may take the processors the other work leaves them: six busy programs on eight
        // processors leave two (more threads would only share the processors with those programs, and a thread
        // taken off its processor while it holds a band holds up the whole draw). While the threads themselves
        // take more than that, the other work gets less than it would take, so the count comes down over a few
        // looks.
        OtherWork::Use use;
        const OtherWork::Result result = otherWork_.Sample(&use);
        if (result == OtherWork::Result::kUse) {
          const bool unlimited = !(at < limitedUntil_.load(std::memory_order_relaxed));
          const bool full = use.idle < kIdleLeft && (use.others >= processors_ - kFreeProcessors ||
                                                     (unlimited && use.others >= kOthersShare * use.own));
          Limit(now, full ? 1 : static_cast<int>(processors_ - use.others + kFreeRounding), kBusyHold);
        }
        if (result == OtherWork::Result::kTooSoon) {
          const std::int64_t retry = at + std::chrono::steady_clock::duration(kLookSoon).count();
          nextLook_.store(retry, std::memory_order_relaxed);
          // A limit in force when this look came due holds until a look can count: ended here, the draws between
          // would take every worker on a machine the last look found busy (the first look's stand-in ends soon
          // after the first counted look comes due, that look often finds too few ticks gone, and on a loaded
          // machine the thread that makes it may come to it late).
          const std::int64_t until = limitedUntil_.load(std::memory_order_relaxed);
          const std::int64_t hold = retry + std::chrono::steady_clock::duration(kLookSoon).count();
          if (due < until && until < hold) limitedUntil_.store(hold, std::memory_order_relaxed);
        }
      }
    }
    return at < limitedUntil_.load(std::memory_order_relaxed) ? threadsLimit_.load(std::memory_order_relaxed)
                                                               : kMaxRowWorkers;
  }

  // `threads`: how many threads may draw the job's bands, the caller included (RowThreadsNow).
  void Run(int count, const BandFunction<void(int)>& band, bool wakeSleepers, int threads) {
    std::unique_lock run(runLock_, std::try_to_lock);
    if (!run.owns_lock() || threads_.empty()) {
      for (int i = 0; i < count; ++i) band(i);
      return;
    }
    // Jobs that come in quick succession (frames drawn one after another) keep the workers waiting awake after
    // each for the whole of kAwakeWait; after a longer pause (a paced frame) they wait only kShortAwakeWait, so
    // that a game idling at its frame rate does not keep every worker busy waiting.
    const auto now = std::chrono::steady_clock::now();
    awakeWait_.store(now - lastEnd_ <= kAwakeWait ? kAwakeWait.count() : kShortAwakeWait.count(),
                     std::memory_order_relaxed);
    int sleeping;
    {
      std::lock_guard state(stateLock_);
      band_ = &band;
      count_ = count;
      next_.store(0);
      done_ = 0;
      generation_.store(generation_.load(std::memory_order_relaxed) + 1, std::memory_order_release);
      sleeping = sleeping_;
      joinLimit_ = std::max(0, threads - 1);
      joined_ = 0;
    }
    // Workers still waiting for work awake see the job at once. Of those asleep, only as many are woken as there
    // are bands besides the caller's first: every wake-up costs the drawing thread a system call and the
    // processor an interrupt, and a worker left asleep misses nothing (the caller takes whatever bands are left).
    // A small job wakes none (kMinWakeWork).
    const int helpers =
        wakeSleepers ? std::min<int>({count - 1, static_cast<int>(threads_.size()), sleeping, joinLimit_}) : 0;
    woken_.fetch_add(static_cast<std::uint64_t>(helpers), std::memory_order_relaxed);
    for (int i = 0; i < helpers; ++i) wake_.notify_one();
    const int mine = Take(band);
    std::unique_lock state(stateLock_);
    done_ += mine;
    // Also until every worker that joined this job has left it, so none runs a band of the next job with this
    // job's function. The bands still being drawn end within a band's time: the drawing thread waits awake for
    // them a while, as going to sleep and being woken would cost it more.
    const auto finished = [this] { return done_ == count_ && active_ == 0; };
    const auto start = std::chrono::steady_clock::now();
    for (auto look = start; !finished() && look - start < kAwakeWait && !Busy(look);) {
      state.unlock();
      for (int i = 0; i < 64; ++i) _mm_pause();
      state.lock();
      look = HeldUpSince(look);
    }
    finished_.wait(state, finished);
    band_ = nullptr;
    lastEnd_ = std::chrono::steady_clock::now();
  }

  // The first look, before any worker runs: it starts the count of the processors' time, which tells something
  // only some tens of milliseconds later. Until then, the threads ready to run this moment stand in for it: when
  // other threads than this one fill every processor this process may use, the draws of those first milliseconds
  // (a program's first frames, loads drawn at full speed) stay on the calling thread too.
  void FirstLook() {
    std::lock_guard look(lookLock_);
    const auto now = std::chrono::steady_clock::now();
    const int running = otherWork_.Start();
    nextLook_.store((now + kFirstCount).time_since_epoch().count(), std::memory_order_relaxed);
    if (processors_ > 0 && running >= 1) Limit(now, processors_ - (running - 1), kFirstCount + kLookSoon);
  }

  // Limits the threads of a draw to `threads` (at least 1) until `hold` from now; a limit of all the workers ends
  // none that holds already, so one look of a machine seemingly free does not undo the looks before it.
  void Limit(std::chrono::steady_clock::time_point now, int threads, std::chrono::milliseconds hold) {
    threads = std::max(1, threads);
    if (threads >= std::min(processors_, kMaxRowWorkers)) return;
    threadsLimit_.store(threads, std::memory_order_relaxed);
    limitedUntil_.store((now + hold).time_since_epoch().count(), std::memory_order_relaxed);
  }

  int Asleep() {
    std::lock_guard state(stateLock_);
    return sleeping_;
  }
  std::uint64_t Woken() const { return woken_.load(std::memory_order_relaxed); }

 private:
  // Runs bands until none is left; returns how many it ran.
  int Take(const BandFunction<void(int)>& band) {
    int ran = 0;
    for (int i; (i = next_.fetch_add(1)) < count_; ++ran) band(i);
    return ran;
  }

  // Waits awake, a while, for a job after `seen`: a frame's draws come in quick succession (a clear, the kept
  // draws after their vertices are built), and a worker woken from sleep for each costs more than the band it
  // draws. Past the first few microseconds it yields at every look, so a busy machine's other threads run.
  bool AwaitAwake(std::uint64_t seen) const {
    using Clock = std::chrono::steady_clock;
    const Clock::time_point start = Clock::now();
    if (Busy(start)) return false;
    Clock::time_point last = start;
    for (int look = 0;; ++look) {
      if (generation_.load(std::memory_order_acquire) != seen) {
        // Back from a yield or taken off its processor, a worker often finds the next job waiting: look at the
        // clock before taking it, or the gap would go unseen.
        HeldUpSince(last);
        return true;
      }
      if ((look & 63) != 63) {
        _mm_pause();
        continue;
      }
      last = HeldUpSince(last);
      const auto waited = last - start;
      if (waited >= std::chrono::microseconds(awakeWait_.load(std::memory_order_relaxed)) || Busy(last)) return false;
      if (waited >= kPauseOnly) {
        sched_yield();
        last = HeldUpSince(last);
      }
    }
  }

  // A thread waiting awake that finds far more time gone since its last look than a look takes was taken off its
  // processor for another thread: the machine is busy. For a while after, every wait sleeps at once instead: a
  // thread that keeps its processor waiting is the first to be taken off it, and one taken off while it holds a
  // band holds up the whole draw until it runs again, often a scheduler tick later; a thread woken from sleep gets
  // its processor back soon. Returns the time of this look.
  std::chrono::steady_clock::time_point HeldUpSince(std::chrono::steady_clock::time_point last) const {
    const auto now = std::chrono::steady_clock::now();
    if (now - last >= kHeldUp)
      busyUntil_.store((now + kBusyHold).time_since_epoch().count(), std::memory_order_relaxed);
    return now;
  }
  bool Busy(std::chrono::steady_clock::time_point now) const {
    return now.time_since_epoch().count() < busyUntil_.load(std::memory_order_relaxed);
  }

  void Work() {
    std::uint64_t seen = 0;
    for (;;) {
      AwaitAwake(seen);
      std::unique_lock state(stateLock_);
      if (generation_.load(std::memory_order_relaxed) == seen) {
        ++sleeping_;
        wake_.wait(state, [&] { return generation_.load(std::memory_order_relaxed) != seen; });
        --sleeping_;
      }
      seen = generation_.load(std::memory_order_relaxed);
      const BandFunction<void(int)>* band = band_;
      // Past the job's limit a worker leaves the job to those that joined it (other programs take the processors
      // it would run on) and waits for the next.
      if (!band || joined_ >= joinLimit_) continue;
      ++joined_;
      ++active_;
      state.unlock();
      const int ran = Take(*band);
      state.lock();
      --active_;
      done_ += ran;
      if (done_ == count_ && active_ == 0) finished_.notify_all();
    }
  }

  static constexpr std::chrono::microseconds kAwakeWait{1000}, kShortAwakeWait{100}, kPauseOnly{20};
  static constexpr std::chrono::microseconds kHeldUp{300};         // a gap between looks that means taken off
  static constexpr std::chrono::milliseconds kBusyHold{100};       // how long waits then sleep at once
  static constexpr std::chrono::milliseconds kLookEvery{50};       // between looks at the other work
  static constexpr std::chrono::milliseconds kLookSoon{10};        // after a look too soon to count
  static constexpr std::chrono::milliseconds kFirstCount{40};      // from the first look to the first that counts
  static constexpr double kFreeProcessors = 1.25;  // other work leaving less than this free fills the machine
  static constexpr double kIdleLeft = 0.25;        // processors' idle time below which none is left idle
  static constexpr double kOthersShare = 0.8;      // other work taking this much of what this process gets
  static constexpr double kFreeRounding = 0.25;    // a processor left free but for this much counts as free

  std::mutex runLock_;    // one draw at a time uses the workers
  std::mutex stateLock_;  // the job below
  std::condition_variable wake_, finished_;
  const BandFunction<void(int)>* band_ = nullptr;
  int count_ = 0;
  int done_ = 0;
  int active_ = 0;  // workers inside the current job
  int joined_ = 0;     // workers that joined the current job
  int joinLimit_ = 0;  // workers that may join it
  int sleeping_ = 0;  // workers asleep on wake_
  std::atomic<int> next_{0};
  std::atomic<std::uint64_t> generation_{0};  // written under the state lock; read without it while awake
  std::atomic<std::int64_t> awakeWait_{kAwakeWait.count()};  // microseconds a worker waits awake after a job
  mutable std::atomic<std::int64_t> busyUntil_{0};  // steady clock count until which every wait sleeps at once
  std::chrono::steady_clock::time_point lastEnd_{};          // when the last job ended (under the run lock)
  std::atomic<std::uint64_t> woken_{0};                      // sleeping workers woken for jobs (test hooks)
  std::mutex lookLock_;  // otherWork_
  OtherWork otherWork_;
  const int processors_ = otherWork_.Processors();
  std::atomic<std::int64_t> nextLook_{0};  // steady clock count of the next look at the other work
  // The limit of a draw's threads while other work takes processors, and the steady clock count until which it
  // holds (two relaxed atomics: a reader that sees one look's limit with another's time errs by one look).
  std::atomic<int> threadsLimit_{kMaxRowWorkers};
  std::atomic<std::int64_t> limitedUntil_{0};
  std::vector<std::thread> threads_;
};

// Made on first use and never destroyed: its workers wait for work until the process ends.
Pool& ThePool() {
  static Pool* pool = new Pool(RowWorkers() - 1);
  return *pool;
}

}  // namespace

int RowWorkers() {
  static const int workers = WorkersFromEnvironment();
  return workers;
}

bool RowWaitsSleep() { return RowWorkers() > 1 && ThePool().WaitsSleep(); }

namespace {
std::atomic<bool> loadFollowed{true};  // testing::SetMachineLoadFollowed

// Threads a draw may use for now (RowWorkers, fewer while other work takes processors).
int RowThreadsNow() {
  if (RowWorkers() <= 1) return 1;
  if (!loadFollowed.load(std::memory_order_relaxed)) return RowWorkers();
  return std::min(RowWorkers(), ThePool().ThreadsNow());
}

}  // namespace

bool RowsBusy() { return RowThreadsNow() <= 1; }

int RowBands(double work, int rows) {
  // Work below this (pixels times the cost of a pixel) stays on the calling thread: waking the workers costs
  // more processor time than it saves real time (a still screen draws again only the few rows that change,
  // across the whole width). Past it, one worker joins for each kWorkPerWorker of work, so a draw of moderate size
  // wakes only a few and keeps the others asleep.
  constexpr double kMinBandedWork = 1 << 18, kWorkPerWorker = 1 << 17;
  constexpr int kMinBandRows = 16, kBandsPerWorker = 4;
  int workers = std::min(RowWorkers(), std::max(1, static_cast<int>(work / kWorkPerWorker)));
  if (workers <= 1 || !(work >= kMinBandedWork)) return 1;
  // On a machine busy with other work, only the threads the processors left free can take (RowThreadsNow); with
  // none left, as on one thread (RowsBusy).
  workers = std::min(workers, RowThreadsNow());
  if (workers <= 1) return 1;
  const int bands = std::clamp(rows / kMinBandRows, 1, workers * kBandsPerWorker);
  if (bands <= workers) return bands;
  // A whole number of bands a worker, so that no round ends with most workers idle (180 rows make 16 bands of
  // 11 or 12 rows rather than 11 bands, three of them drawn in a second round while the other workers wait).
  const int up = (bands + workers - 1) / workers * workers;
  return rows >= up * (kMinBandRows / 2) ? up : bands / workers * workers;
}

void RunBands(int count, BandFunction<void(int band)> band, double work) {
  if (count <= 1 || RowWorkers() == 1) {
    for (int i = 0; i < count; ++i) band(i);
    return;
  }
  ThePool().Run(count, band, !(work < kMinWakeWork), RowThreadsNow());
}

namespace testing {
void SetMachineLoadFollowed(bool on) { loadFollowed.store(on, std::memory_order_relaxed); }
int RowThreadsAllowed() { return RowThreadsNow(); }
int RowWorkersAsleep() { return RowWorkers() > 1 ? ThePool().Asleep() : 0; }
std::uint64_t RowWorkersWoken() { return RowWorkers() > 1 ? ThePool().Woken() : 0; }
}  // namespace testing

void RunRowRanges(double work, int count, BandFunction<void(int first, int last)> rows) {
  const int bands = RowBands(work, count);
  if (bands <= 1) return rows(0, count);
  RunBands(bands, [&](int band) {
    rows(static_cast<int>(std::int64_t(count) * band / bands), static_cast<int>(std::int64_t(count) * (band + 1) / bands));
  });
}

}  // namespace platform::d3d8
