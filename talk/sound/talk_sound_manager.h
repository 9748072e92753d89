// CTalkSoundManager: every sound a talk's scripts play (music, effects and voices) in five groups of 30 slots,
// each slot holding at most one fading sound. It turns each slot's own volume (0-100) and the player's settings
// into the sound's level, keeps a saveable description of every slot, and loads the sounds that the script's
// look-ahead announces on a low-priority worker thread, so that a play command finds its sound decoded.
//
// Groups (also the volume categories of the settings): 0 music, 1 effects, 2 effects of the second kind,
// 3 voices, 4 voices of the second kind (sub voices). A slot is (group 0-4, slot 0-29); a call naming
// anything else is refused with one log line and changes nothing.
//
// Threads: the game thread (every operation; it built the manager) and the worker, which creates and loads
// one announced sound per pass under the manager's lock, then waits for its event and sleeps 5 ms.
//
// Lock order (a thread holding one of these takes only locks further down):
//   1. CTalkSoundManager::m_Lock   re-entrant; held by every operation for its whole run and by the worker
//                                  while it creates and loads one sound. The destructor leaves it before it
//                                  joins the worker, so exit never waits on a worker waiting for it.
//   2. the sound layer's own order (sound/wavesound/wave_sound_ds.h): a CSoundEx's lock, its CSharedSound
//      lock, the wave sound registry lock (which serialises the worker's and the game thread's creation and
//      destruction of wave sounds), then the device-side locks.
// The event's own lock, the application manager's lock and the interval timer's lock are leaves. Deleting a
// sound under m_Lock waits for the timer's current pass, whose fade steps take only sound locks (2), never
// m_Lock. The worker's thread lock (CThread::m_Lock) is never taken under m_Lock; the stop hook takes no lock.
#pragma once

#include "base/templates/mediator.h"
#include "base/thread/critical_section.h"
#include "base/thread/event.h"
#include "base/thread/thread.h"
#include "talk/data/talk_data.h"
#include "talk/record/config_data.h"
#include "talk/script/translator.h"

#include <cstdint>
#include <list>
#include <memory>
#include <string>

namespace VaduZiriZOV4er::Base::Sound {
class CSoundEx;
}

namespace VaduZiriZOV4er::GameLibrary {

class CTalkManager;

class CTalkSoundManager : public INotifyUpdateConfig,
                          public Base::Thread::CThread,
                          public Base::Template::mediator<CTalkManager>,
                          public ITalkSoundPreload {
 public:
  static constexpr int kGroups = TalkSoundManagerData::kGroups;
  static constexpr int kSlots = TalkSoundManagerData::kSlots;
  // The sub-voice slots that MuteSubVoice and UnmuteSubVoices act on, and the voice-type offset of sub voices.
  static constexpr int kSubVoiceFirst = 1;
  static constexpr int kSubVoiceLast = 11;
  static constexpr int kSubVoiceTypeOffset = 50;
  static constexpr int kSubVoiceFadeMs = 300;
  // The fade-in of a looping sound brought back by SetData.
  static constexpr int kRestoreFadeMs = 500;

  // Registers with the settings record (not owned; it must outlive the manager) and starts the worker, which
  // attaches itself to the calling thread's application.
  explicit CTalkSoundManager(CConfigData* config, CTalkManager* owner = nullptr);
  ~CTalkSoundManager() override;
  CTalkSoundManager(const CTalkSoundManager&) = delete;
  CTalkSoundManager& operator=(const CTalkSoundManager&) = delete;

  // Empties the slot and records the file; takes the worker's sound of the same (file, group, slot) when it is
  // ready (its load result is the result), drops an announcement the worker has not reached, and otherwise
  // loads the file now. A failed load keeps the (empty) sound object in the slot.
  bool LoadSound(int group, int slot, const std::string& file);
  // The description's loop flag and file cleared, the sound released and deleted.
  void ClearSlot(int group, int slot);
  void ClearGroup(int group);
  // Every group, then the announcements.
  void ClearAll();
  // The description's loop flag and file cleared; the sound stays.
  void ClearSlotData(int group, int slot);

  // The parameter orders below are those of the talk's sound commands. Each stores the value in the slot's
  // description even when the slot has no sound; true when the sound accepted the call.
  // The level is 0 after FadeOutAll.
  bool SetVolume(int slot, int group, int volume);
  // Moves the sound to the slot's level over ms, whatever FadeOutAll did.
  bool FadeVolume(int slot, int group, int volume, int ms);
  bool SetPan(int pan, int group, int slot);
  // count 0 loops for ever (and sets the loop flag), 1 plays once, n plays n times; with fadeMs > 0 the sound
  // rises from silence to its level.
  bool Play(int slot, int count, int fadeMs, double start, int group);
  // Clears the loop flag; fades out over ms when ms > 0, else stops at once. The file and sound stay.
  bool Stop(int group, int slot, int ms);

  // Every sound to silence over ms (they keep playing); SetVolume gives level 0 until FadeInAll.
  void FadeOutAll(int ms);
  // Every sound back to its slot's level over ms.
  void FadeInAll(int ms);
  // Between FadeOutAll and the next FadeInAll.
  bool IsFadedOut();
  // Every sound of the group to silence over ms; marks those slots faded in their descriptions.
  void FadeOutGroup(int group, int ms);
  // Sub-voice slots 1-11 that hold a sound: those whose file's voice type is type + 50 fade to silence over
  // 300 ms and stay silent; the others return to their level.
  void MuteSubVoice(int type);
  void UnmuteSubVoices();
  // Pauses every playing sound; resumes every paused one.
  void PauseAll();
  void ResumeAll();

  // The descriptions with every slot's current play position (0 for an empty slot).
  TalkSoundManagerData GetData();
  // Rebuilds every slot from the descriptions: each file loaded with its volume and pan; a looping one plays
  // again from its position, rising over 500 ms (silent when its group was faded); the others stay silent.
  void SetData(const TalkSoundManagerData& data);
  // One slot's description, and its replacement (for the talk's silent replay of sound commands); false
  // outside the slots.
  bool GetSlotData(int group, int slot, SOUND_DATA* out);
  bool SetSlotData(int group, int slot, const SOUND_DATA& data);

  // Applies the settings to every slot not marked faded.
  void NotifyUpdateConfig(CConfigData* config) override;

  // Announces a sound for the worker unless the same (file, group, slot) is announced already.
  void Preload(const std::string& file, int group, int slot) override;
  // Deletes every announced sound and empties the list.
  void ClearPreload();

  // For the owner's thread: the slot's sound (null when empty or outside the slots), and the announcements
  // (all, and those the worker has loaded).
  Base::Sound::CSoundEx* GetSound(int group, int slot);
  // Any of slots 0 to slots - 1 of the group plays (under the lock, so from any thread); false for a group
  // outside the tables.
  bool IsAnyPlaying(int group, int slots);
  std::size_t GetPreloadCount();
  std::size_t GetPreloadReadyCount();

  void Run() override;
  void OnStop() override;

 private:
  struct SoundPreloadEntry {
    std::unique_ptr<Base::Sound::CSoundEx> sound;  // made by the worker; owned here until a slot takes it
    bool loaded = false;                           // the worker's Load result
    std::string file;
    std::int32_t group = 0;
    std::int32_t slot = 0;
  };

  // Logs and answers false for a group or slot outside the tables.
  static bool _IsSlot(const char* method, int group, int slot);
  static bool _IsGroup(const char* method, int group);
  int _EffectiveVolume(int group, int slot, int volume) const;
  // The slot's level of its stored volume.
  int _StoredLevel(int group, int slot) const;
  void _ClearSlot(int group, int slot);
  void _WorkerProc();

  CConfigData* m_pConfig;
  std::unique_ptr<Base::Sound::CSoundEx> m_Sound[kGroups][kSlots];
  TalkSoundManagerData m_Data;
  std::list<SoundPreloadEntry> m_PreloadList;
  Base::Thread::CEventManual m_Event;
  bool m_Faded = false;
  bool m_SubVoiceMuted[kSlots] = {};
  Base::Thread::CCriticalSection m_Lock;
  std::uint32_t m_OwnerThreadId;
};

}  // namespace VaduZiriZOV4er::GameLibrary
