// The worker pool that draws bands of rows of one large draw at the same time.
//
// A band is a range of rows of the render target; every band draws all triangles of the draw in their order,
// limited to its rows. Rows do not depend on each other (blending reads only the pixel it writes), so the
// picture is the same whatever the split: the split only decides which thread writes which rows.
//
// Workers: as many threads as the processors the process may run on (its affinity mask), at most kMaxRowWorkers,
// counting the drawing thread itself (it takes bands too). ORVANE_RENDER_THREADS=<n> (read once) limits them; 1 draws
// everything on the calling thread.
//
// After a job a worker waits awake for the next for up to a millisecond (yielding the processor after the first
// microseconds) before it sleeps: jobs drawn one after another come in quick succession, and waking a sleeping
// worker costs the drawing thread a system call and the processor an interrupt, often more than the band it then
// draws. After a job that came after a longer pause (frames paced to the display) the wait is a tenth of that, so
// a game idling at its frame rate keeps no worker busy waiting. A job whose work is small (kMinWakeWork) wakes no
// worker that sleeps. The drawing thread, its own bands done, waits awake up to a millisecond for the workers'
// last bands. On a busy machine waiting awake costs more than it saves: a thread that finds itself taken off its
// processor while it waits (far more time gone between two looks than a look takes) makes every wait of the pool
// sleep at once for the next 100 ms. While other programs keep all the processors but about one busy, the pool
// steps aside altogether and every draw runs on the calling thread (RowsBusy); while they keep some of them busy, a
// job is drawn by no more threads than the processors they leave (the others stay out of it).
//
// Lock order: a draw holds its device's lock while it runs bands; the pool's run lock is taken after it, and the
// pool's state lock after that. Workers take only the state lock and never a device's lock. When another draw
// holds the pool (two devices drawing at once), the later one draws its bands itself, one after another. The look at
// /proc/stat holds the pool's look lock, taken only by try (under a device's or the hooks' lock), and nothing else.
#pragma once

#include <memory>
#include <type_traits>
#include <utility>

namespace platform::d3d8 {

// A borrowed callable for the pool: no copy and no allocation. The bands run on the row workers, where a heap
// allocation per band would queue every worker on the process's allocator lock; the callable must outlive the call
// that takes it (RunBands returns only when every band is done).
template <typename Signature>
class BandFunction;
template <typename R, typename... Args>
class BandFunction<R(Args...)> {
 public:
  template <typename F, typename = std::enable_if_t<!std::is_same_v<std::decay_t<F>, BandFunction>>>
  BandFunction(F&& f) noexcept  // NOLINT: converts like std::function
      : object_(const_cast<void*>(static_cast<const void*>(std::addressof(f)))),
        call_([](void* object, Args... args) -> R {
          return (*static_cast<std::remove_reference_t<F>*>(object))(std::forward<Args>(args)...);
        }) {}
  R operator()(Args... args) const { return call_(object_, std::forward<Args>(args)...); }

 private:
  void* object_;
  R (*call_)(void*, Args...);
};

constexpr int kMaxRowWorkers = 8;

// Threads that draw bands: 1 .. kMaxRowWorkers.
int RowWorkers();

// Whether the pool's waits sleep at once for now, a thread having been taken off its processor while it waited
// awake (see above).
bool RowWaitsSleep();

// Whether the machine is busy with other work for now: other programs take all the processors this process may use
// but about one (looked at in /proc/stat at most every 50 ms; for the first 40 ms of the pool, before the
// processors' times tell anything, other threads ready to run on every processor stand in for that). The row workers could then only take processor time
// from that other work and from the drawing thread, which would often have had a processor to itself: every draw
// is drawn at once on the calling thread, as with one thread (no band splits, no draws kept in draw groups).
bool RowsBusy();

// How many bands a piece of work of `rows` rows is split into: 1 (the calling thread alone) below 262,144 units
// of work, where waking the workers would cost more than it saves, else bands of at least 16 rows, up to four
// a worker (a worker the system leaves waiting on a busy machine then holds back only a small share) for one
// worker per 131,072 units of work; past one band a worker, a whole number of bands a worker (down to 8 rows a
// band for that).
int RowBands(double work, int rows);

// Work (as RowBands counts it) below which a job wakes no sleeping worker: workers still waiting awake from the
// jobs before join it, and the calling thread draws whatever bands are left. A worker woken from sleep comes
// too late to help with a job this small (a still screen's one partial redraw a frame: a worker woken for each
// drew about one band in twenty), and its wake-up, its wait awake after the job and its sleep again cost far more
// processor time than the bands it would take.
constexpr double kMinWakeWork = 1 << 19;

// Runs band(0) .. band(count − 1), each once, on the pool's workers and the calling thread; returns when all
// are done. Bands must not depend on each other. `work`: the job's work, when the caller knows it (below
// kMinWakeWork no sleeping worker is woken for it).
void RunBands(int count, BandFunction<void(int band)> band, double work = kMinWakeWork);

// Runs rows(first, last) over the row ranges of `count` rows, covering 0..count − 1 once: split into the bands
// RowBands gives for `work`, or in one call on the calling thread when that is one band. Ranges must not depend
// on each other.
void RunRowRanges(double work, int count, BandFunction<void(int first, int last)> rows);

}  // namespace platform::d3d8
