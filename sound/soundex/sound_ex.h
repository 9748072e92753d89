// CSoundEx: the sound object the game plays. It adds to the ISound operations a perceptual volume scale of
// levels 0..1000 and a pan scale of levels -1000..1000, timed volume and pan fades, fade-in and fade-out, and a
// repeat count, all driven by the interval timer of the application that made it (first fade step after
// 10 ms, then every 15 ms; repeats polled every millisecond from about 20 ms before the expected end).
//
// Lock order: this object's own lock, then CSharedSound's, then the wave sounds' (wave_sound.h,
// wave_sound_ds.h). The timer calls the steps without its own lock; a step takes the own lock. Every timer
// entry the object removes is remembered; Release (and so the destructor) ends the entries under the own lock
// and then waits, without it, until the timer has dropped each remembered one, so a step already called
// finishes before the object can be freed.
#pragma once

#include "base/math/counter.h"
#include "base/thread/critical_section.h"
#include "sound/soundex/shared_sound.h"

#include <cstdint>
#include <vector>

namespace VaduZiriZOV4er::Base::AppFrame {
class IAppBase;
}
namespace VaduZiriZOV4er::Base::Timer {
class CIntervalTimer;
}

namespace VaduZiriZOV4er::Base::Sound {

class CSoundEx : public CSharedSound {
 public:
  static constexpr std::uint32_t kFadeFirstDelay = 10;
  static constexpr std::uint32_t kFadePeriod = 15;

  // Made on a thread of an application: its fades and repeats use that application's interval timer. Without
  // one, a fade takes its target at once and a repeat count plays once.
  CSoundEx();
  ~CSoundEx() override;

  bool Load(const std::string& name) override;
  void Release() override;
  bool Play(bool loop, double start) override;
  // Ends the volume fade, the pan fade and the repeats, then stops.
  bool Stop() override;
  // Freezes the running fades and repeats with the sound; Replay continues them.
  bool Pause() override;
  bool Replay() override;
  bool SetCurrentPos(double seconds) override;
  double GetCurrentPos() override;
  // Ends the volume fade at its target first.
  bool SetVolume(int volume) override;
  bool SetPan(int pan) override;
  int GetPan() override;
  bool SetFrequency(int samplesPerSecond) override;
  int GetFrequency() override;
  bool IsPlay() override;
  bool IsPause() override;
  bool IsLoop() override;

  // count 0 (or negative): looping; 1: once; n >= 2: n times in all, IsLoop false throughout.
  virtual bool PlayLoop(int count, double start);
  // Plays (as PlayLoop) from level 0 up to the level the sound had, over ms.
  virtual bool FadeIn(int count, int ms, double start);
  // Down to level 0 over ms, then stops; the sound stays at level 0 until a volume is set again.
  virtual bool FadeOut(int ms);
  virtual void FadeVolume(int level, int ms);
  virtual void FadePan(int level, int ms);
  virtual bool SetVolumeLevel(int level);
  virtual int GetVolumeLevel();
  virtual bool SetPanLevel(int level);
  virtual int GetPanLevel();

  // The level maps: a level's volume or pan in hundredths of a decibel (a negative volume level acts as its
  // absolute value, levels beyond 1000 as 1000), and the level of a volume or pan.
  static int VolumeOfLevel(int level);
  static int PanOfLevel(int level);
  static int LevelOfVolume(int volume);
  static int LevelOfPan(int pan);

 private:
  // One timed fade: a counter over levels, run by a timer entry, applied through one setter.
  struct Fade {
    Math::CLinearCounter counter;
    bool active = false;
    std::int32_t entry = 0;
  };
  using LevelSetter = void (CSoundEx::*)(int level);
  using Step = void (CSoundEx::*)();

  Timer::CIntervalTimer* _Timer();
  bool _Stop();
  // The fade steps (own lock held by the callers).
  void _StartFade(Fade* fade, int from, int to, int ms, Step step);
  void _StepFade(Fade* fade, LevelSetter apply);
  void _EndFade(Fade* fade, LevelSetter apply);
  void _ApplyVolumeLevel(int level);
  void _ApplyPanLevel(int level);
  void _StartVolumeFade(int target, int ms, bool stopAfter);
  void _EndVolumeFade();
  void _VolumeStep();
  void _StartPanFade(int target, int ms);
  void _EndPanFade();
  void _PanStep();
  void _StartRepeat(int count, double start);
  void _EndRepeat();
  void _RepeatStep();
  // A timer entry for a step of this sound.
  std::int32_t _AddEntry(Step step, std::uint32_t delay, std::uint32_t period);
  void _RemoveEntry(std::int32_t* id);
  // Waits (without the own lock) until the timer has dropped every entry this object removed.
  void _WaitRetired();
  // The same once kRetiredPrune ids are kept: called by the calls that start fades, before the own lock, so
  // that a sound that fades for hours keeps a short list.
  void _PruneRetired();
  static constexpr std::size_t kRetiredPrune = 32;

  AppFrame::IAppBase* m_pApp;
  Fade m_VolumeFade;
  Fade m_PanFade;
  bool m_bStopAfterFade = false;
  bool m_bRepeating = false;
  int m_RepeatsLeft = 0;
  std::int32_t m_RepeatEntry = 0;
  std::vector<std::int32_t> m_Retired;  // removed entries not yet waited for
  Thread::CCriticalSection m_ExLock;
};

}  // namespace VaduZiriZOV4er::Base::Sound
