/*
 * Adds volume and pan levels, timed fades and counted repeats to a shared sound. Levels become
 * volumes and pans through tables; fades and repeats advance in steps called by the interval
 * timer, which take m_ExLock just as the operations do. That lock is taken again by nested calls,
 * so it has to be re-entrant. A removed timer entry is kept in m_Retired, and waiting for it is
 * done only with m_ExLock free, since its step may be waiting for that lock.
 */
#include "sound/soundex/sound_ex.h"

#include "base/app/app_base.h"
#include "base/app/app_manager.h"
#include "base/templates/callback.h"
#include "base/timer/interval_timer.h"

#include <algorithm>
#include <limits>
#include <array>
#include <cmath>
#include <cstdlib>

namespace VaduZiriZOV4er::Base::Sound {
namespace {

constexpr int kLevels = 1000;

// The mapped volume and right pan of every level 0..1000, made once.
struct LevelTables {
  // One entry more than kLevels, so that 0 and 1000 are both valid indexes. The left table is
  // indexed by the level without its sign and falls, while the other two rise.
  std::array<int, kLevels + 1> volume{};
  std::array<int, kLevels + 1> right{};
  std::array<int, kLevels + 1> left{};
  LevelTables() {
    Math::CLogCounter v;
    v.Set(-10000, 0, kLevels);
    Math::CLogCounter r;
    r.Set(0, 10000, -kLevels);
    Math::CLogCounter l;
    l.Set(0, -10000, -kLevels);
    for (int i = 0; i <= kLevels; ++i) {
      volume[i] = v.SetStep(i);
      right[i] = r.SetStep(i);
      left[i] = l.SetStep(i);
    }
  }
};

const LevelTables& Tables() {
  static const LevelTables tables;
  return tables;
}

// Drops the sign and caps at 1000: -300 gives 300 and 1500 gives 1000. The smallest int is handled
// apart because std::abs cannot represent its result.
int ClampLevel(int level) { return level == std::numeric_limits<int>::min() ? kLevels : std::min(std::abs(level), kLevels); }

// A delay before a repeat poll: the length in whole milliseconds less a margin, never below 0.
std::uint32_t RepeatDelay(double length, int margin) {
  // 2.5 s with margin 20 gives 2480; 10 ms gives -10, so 0. The upper cap keeps the cast within 32
  // bits.
  const double ms = std::trunc(length * 1000.0) - margin;
  return ms <= 0.0 ? 0u : ms >= 4.0e9 ? 4000000000u : static_cast<std::uint32_t>(ms);
}

}  // namespace

int CSoundEx::VolumeOfLevel(int level) { return Tables().volume[ClampLevel(level)]; }

int CSoundEx::PanOfLevel(int level) {
  return level < 0 ? Tables().left[ClampLevel(level)] : Tables().right[ClampLevel(level)];
}

int CSoundEx::LevelOfVolume(int volume) {
  const auto& v = Tables().volume;
  // Finds the first level that is at least as loud, so a volume between two levels gives the
  // higher one, and of equal entries the lowest level wins.
  const auto it = std::lower_bound(v.begin(), v.end(), volume);
  return it == v.end() ? 0 : static_cast<int>(it - v.begin());
}

int CSoundEx::LevelOfPan(int pan) {
  if (pan == 0) return 0;
  if (pan > 0) {
    const auto& r = Tables().right;
    const auto it = std::lower_bound(r.begin(), r.end(), pan);
    return it == r.end() ? 0 : static_cast<int>(it - r.begin());
  }
  const auto& l = Tables().left;  // falling
  // The table falls, so the comparison is reversed to keep the binary search valid; the index
  // found is negated to give a left level.
  const auto it = std::lower_bound(l.begin(), l.end(), pan, [](int a, int b) { return a > b; });
  return it == l.end() ? 0 : -static_cast<int>(it - l.begin());
}

// The application pointer is kept and used at every timer access, so the application must outlive
// the sound.
CSoundEx::CSoundEx() : m_pApp(AppFrame::GetCurrentApp()) {}

// Release ends the timer entries and waits until no step of this sound can run any more.
CSoundEx::~CSoundEx() { CSoundEx::Release(); }

Timer::CIntervalTimer* CSoundEx::_Timer() { return m_pApp != nullptr ? m_pApp->GetIntervalTimer() : nullptr; }

std::int32_t CSoundEx::_AddEntry(Step step, std::uint32_t delay, std::uint32_t period) {
  Timer::CIntervalTimer* timer = _Timer();
  // 0 stands for "no entry" throughout: callers test for it and then do without the timer.
  return timer != nullptr ? timer->Add(Template::bind_callback(this, step), delay, period, 0) : 0;
}

void CSoundEx::_RemoveEntry(std::int32_t* id) {
  if (*id != 0) {
    if (Timer::CIntervalTimer* timer = _Timer()) {
      timer->Remove(*id);
      // Its step may already be called and waiting for the own lock: the id is kept until the object is
      // released, which waits for it (and until a new fade starts with many kept: see _PruneRetired).
      m_Retired.push_back(*id);
    }
  }
  *id = 0;
}

// Call it before taking m_ExLock: waiting with the lock held would block for good on a step that
// itself waits for the lock.
void CSoundEx::_PruneRetired() {
  bool many = false;
  {
    Thread::CCriticalLock lock(&m_ExLock);
    many = m_Retired.size() >= kRetiredPrune;
  }
  // Long dropped by the timer, almost always: each wait returns at once.
  if (many) _WaitRetired();
}

void CSoundEx::_WaitRetired() {
  std::vector<std::int32_t> ids;
  {
    Thread::CCriticalLock lock(&m_ExLock);
    // Taking the ids out under the lock lets the waits below run without it.
    ids.swap(m_Retired);
  }
  if (ids.empty()) return;
  if (Timer::CIntervalTimer* timer = _Timer()) {
    for (std::int32_t id : ids) timer->WaitRemoved(id);
  }
}

// ---- plain operations ----

bool CSoundEx::Load(const std::string& name) {
  Thread::CCriticalLock lock(&m_ExLock);
  // Fades and repeats end before the old sound goes, and the lock is held until the new one is
  // loaded, so no step runs in between.
  _Stop();
  CSharedSound::Release();
  return CSharedSound::Load(name);
}

void CSoundEx::Release() {
  {
    Thread::CCriticalLock lock(&m_ExLock);
    _Stop();
    CSharedSound::Release();
  }
  // Without the own lock: a step already called takes it, finds nothing to do and returns.
  _WaitRetired();
}

bool CSoundEx::Play(bool loop, double start) {
  Thread::CCriticalLock lock(&m_ExLock);
  _Stop();
  return CSharedSound::Play(loop, start);
}

// Needs m_ExLock held. Ending a fade out calls this method again from _EndFade; the fade is
// already marked inactive by then, so the inner call passes it by and the nesting stops there.
bool CSoundEx::_Stop() {
  _EndVolumeFade();
  _EndPanFade();
  _EndRepeat();
  return CSharedSound::Stop();
}

bool CSoundEx::Stop() {
  Thread::CCriticalLock lock(&m_ExLock);
  return _Stop();
}

bool CSoundEx::Pause() {
  Thread::CCriticalLock lock(&m_ExLock);
  if (Timer::CIntervalTimer* timer = _Timer()) {
    // While the sound is paused a fade must not move on and a repeat poll must not start the next
    // play. The counters keep their place for Replay.
    for (std::int32_t id : {m_VolumeFade.entry, m_PanFade.entry, m_RepeatEntry}) {
      if (id != 0) timer->Pause(id);
    }
  }
  return CSharedSound::Pause();
}

bool CSoundEx::Replay() {
  Thread::CCriticalLock lock(&m_ExLock);
  if (Timer::CIntervalTimer* timer = _Timer()) {
    for (std::int32_t id : {m_VolumeFade.entry, m_PanFade.entry, m_RepeatEntry}) {
      if (id != 0) timer->Resume(id);
    }
  }
  return CSharedSound::Replay();
}

bool CSoundEx::SetVolume(int volume) {
  Thread::CCriticalLock lock(&m_ExLock);
  // Ended first, because the end of a fade writes its own target and would overwrite the new
  // volume. Interrupting a fade out this way also stops the sound.
  _EndVolumeFade();
  return CSharedSound::SetVolume(volume);
}

bool CSoundEx::SetVolumeLevel(int level) {
  Thread::CCriticalLock lock(&m_ExLock);
  _EndVolumeFade();
  return CSharedSound::SetVolume(VolumeOfLevel(level));
}

int CSoundEx::GetVolumeLevel() {
  Thread::CCriticalLock lock(&m_ExLock);
  // No level is stored; it is worked out from the current volume, so it also follows volumes set
  // directly.
  return LevelOfVolume(CSharedSound::GetVolume());
}

bool CSoundEx::SetPan(int pan) {
  Thread::CCriticalLock lock(&m_ExLock);
  _EndPanFade();
  return CSharedSound::SetPan(pan);
}

bool CSoundEx::SetPanLevel(int level) {
  Thread::CCriticalLock lock(&m_ExLock);
  _EndPanFade();
  return CSharedSound::SetPan(PanOfLevel(level));
}

int CSoundEx::GetPanLevel() {
  Thread::CCriticalLock lock(&m_ExLock);
  return LevelOfPan(CSharedSound::GetPan());
}

// CSharedSound locks by itself, but m_ExLock also keeps these calls from falling between the parts
// of a longer operation such as Load.
#define ORVANE_SOUND_EX_FORWARD(type, name, params, args) \
  type CSoundEx::name params {                            \
    Thread::CCriticalLock lock(&m_ExLock);                \
    return CSharedSound::name args;                       \
  }

ORVANE_SOUND_EX_FORWARD(bool, SetCurrentPos, (double seconds), (seconds))
ORVANE_SOUND_EX_FORWARD(double, GetCurrentPos, (), ())
ORVANE_SOUND_EX_FORWARD(int, GetPan, (), ())
ORVANE_SOUND_EX_FORWARD(bool, SetFrequency, (int samplesPerSecond), (samplesPerSecond))
ORVANE_SOUND_EX_FORWARD(int, GetFrequency, (), ())
ORVANE_SOUND_EX_FORWARD(bool, IsPlay, (), ())
ORVANE_SOUND_EX_FORWARD(bool, IsPause, (), ())
ORVANE_SOUND_EX_FORWARD(bool, IsLoop, (), ())

#undef ORVANE_SOUND_EX_FORWARD

// ---- repeats and fades ----

bool CSoundEx::PlayLoop(int count, double start) {
  Thread::CCriticalLock lock(&m_ExLock);
  _Stop();
  if (!_HasSoundLocked()) return false;
  // One play needs no timer, two or more are counted by polls, and 0 or less loops without end. A
  // negative count reports true even when the play fails.
  if (count == 1) return CSharedSound::Play(false, start);
  if (count >= 2) {
    _StartRepeat(count, start);
    return true;
  }
  const bool played = CSharedSound::Play(true, start);
  return count < 0 ? true : played;
}

bool CSoundEx::FadeIn(int count, int ms, double start) {
  _PruneRetired();
  Thread::CCriticalLock lock(&m_ExLock);
  _Stop();
  if (!_HasSoundLocked()) return false;
  // Read after _Stop, so if a fade was running this is its target, not the level it had reached.
  const int level = GetVolumeLevel();
  SetVolumeLevel(0);
  PlayLoop(count, start);
  // Has to follow PlayLoop, whose _Stop would end the fade at once and jump to the full level.
  _StartVolumeFade(level, ms, false);
  return true;
}

bool CSoundEx::FadeOut(int ms) {
  _PruneRetired();
  Thread::CCriticalLock lock(&m_ExLock);
  if (!_HasSoundLocked()) return false;
  // The result only says that the fade began. Afterwards the volume stays at level 0 until it is
  // set again.
  _StartVolumeFade(0, ms, true);
  return true;
}

void CSoundEx::FadeVolume(int level, int ms) {
  _PruneRetired();
  Thread::CCriticalLock lock(&m_ExLock);
  if (_HasSoundLocked()) _StartVolumeFade(level, ms, false);
}

void CSoundEx::FadePan(int level, int ms) {
  _PruneRetired();
  Thread::CCriticalLock lock(&m_ExLock);
  if (_HasSoundLocked()) _StartPanFade(level, ms);
}

// Bypasses the SetVolume of this class, which would end the very fade that is being stepped.
void CSoundEx::_ApplyVolumeLevel(int level) { CSharedSound::SetVolume(VolumeOfLevel(level)); }

void CSoundEx::_ApplyPanLevel(int level) { CSharedSound::SetPan(PanOfLevel(level)); }

void CSoundEx::_StartFade(Fade* fade, int from, int to, int ms, Step step) {
  fade->counter.Set(from, to, static_cast<std::int32_t>(static_cast<std::uint32_t>(ms) / kFadePeriod));
  fade->active = true;
  // A step called before the id is stored waits for m_ExLock, which the caller holds.
  fade->entry = _AddEntry(step, kFadeFirstDelay, kFadePeriod);
}

void CSoundEx::_StepFade(Fade* fade, LevelSetter apply) {
  // A step already called when its fade was ended arrives here late and must change nothing.
  if (!fade->active) return;
  (this->*apply)(fade->counter.GetValue());
  if (fade->counter.IsEnd()) {
    _EndFade(fade, apply);
  } else {
    fade->counter.Next();
  }
}

void CSoundEx::_EndFade(Fade* fade, LevelSetter apply) {
  if (!fade->active) return;
  // Cleared before _Stop, which comes back to this method through _EndVolumeFade.
  fade->active = false;
  if (fade == &m_VolumeFade && m_bStopAfterFade) {
    m_bStopAfterFade = false;
    _Stop();
  }
  _RemoveEntry(&fade->entry);
  // A finished or interrupted fade leaves its target.
  (this->*apply)(fade->counter.GetEnd());
}

void CSoundEx::_StartVolumeFade(int target, int ms, bool stopAfter) {
  _EndVolumeFade();
  // Set only after the old fade has ended; earlier, the old fade would take the flag as its own
  // and stop the sound.
  m_bStopAfterFade = stopAfter;
  // A fade from 0 to 800 interrupted at 300 has just been put to 800, so the new one starts from
  // 800.
  _StartFade(&m_VolumeFade, LevelOfVolume(CSharedSound::GetVolume()), ClampLevel(target), ms, &CSoundEx::_VolumeStep);
  if (m_VolumeFade.entry == 0) _EndVolumeFade();  // no timer: the target at once
}

void CSoundEx::_VolumeStep() {
  Thread::CCriticalLock lock(&m_ExLock);
  _StepFade(&m_VolumeFade, &CSoundEx::_ApplyVolumeLevel);
}

void CSoundEx::_EndVolumeFade() { _EndFade(&m_VolumeFade, &CSoundEx::_ApplyVolumeLevel); }

void CSoundEx::_StartPanFade(int target, int ms) {
  _EndPanFade();
  // Unlike a volume target, a pan target keeps its sign: -1500 becomes -1000, full left.
  _StartFade(&m_PanFade, LevelOfPan(CSharedSound::GetPan()), std::clamp(target, -kLevels, kLevels), ms,
             &CSoundEx::_PanStep);
  if (m_PanFade.entry == 0) _EndPanFade();
}

void CSoundEx::_PanStep() {
  Thread::CCriticalLock lock(&m_ExLock);
  _StepFade(&m_PanFade, &CSoundEx::_ApplyPanLevel);
}

void CSoundEx::_EndPanFade() { _EndFade(&m_PanFade, &CSoundEx::_ApplyPanLevel); }

void CSoundEx::_StartRepeat(int count, double start) {
  _EndRepeat();
  // The first poll comes 20 ms before the expected end of the first play (at once for a very short sound).
  m_RepeatEntry = _AddEntry(&CSoundEx::_RepeatStep, RepeatDelay(CSharedSound::GetLength(), 20), 1);
  CSharedSound::Play(false, start);
  // Without a timer entry nothing can count the plays, so the sound plays just once.
  m_bRepeating = m_RepeatEntry != 0;
  m_RepeatsLeft = count - 1;
}

// With a count of 3, two plays are left at first. The poll after the first play starts the second
// and leaves one; the poll after the second starts the last, leaves none and ends the polling
// while that play runs on.
void CSoundEx::_RepeatStep() {
  Thread::CCriticalLock lock(&m_ExLock);
  if (!m_bRepeating) return;
  if (!CSharedSound::IsPlay()) {
    CSharedSound::Play(false, 0.0);
    --m_RepeatsLeft;
    if (m_RepeatsLeft > 0) {
      // A new entry brings a new long delay, so the next play is not polled from its start. The
      // old id is only retired, as waiting here would mean this step waiting for itself.
      _RemoveEntry(&m_RepeatEntry);
      m_RepeatEntry = _AddEntry(&CSoundEx::_RepeatStep, RepeatDelay(CSharedSound::GetLength(), 19), 1);
    }
  }
  if (m_RepeatsLeft <= 0) _EndRepeat();
}

void CSoundEx::_EndRepeat() {
  if (!m_bRepeating) return;
  // Makes a late poll return at once. The play now running is left alone.
  m_bRepeating = false;
  _RemoveEntry(&m_RepeatEntry);
}

}  // namespace VaduZiriZOV4er::Base::Sound
