/*
 * Keeps two parallel tables, the sounds themselves and a saveable description of each slot, and
 * changes them together under one re-entrant lock. A request writes the description first and then
 * acts on the sound if there is one, so levels can be worked out again later from the stored
 * volume when settings, fades or mutes change. Announced files go into a list that the worker
 * loads one by one; LoadSound takes a finished sound out of that list or loads the file itself.
 * LoadSound comes before volume, pan and play, as these act on the sound that is in the slot at
 * that moment.
 */
#include "talk/sound/talk_sound_manager.h"

#include "base/app/app_manager.h"
#include "base/debug/debug_print.h"
#include "base/templates/callback.h"
#include "sound/soundex/sound_ex.h"

#include <algorithm>

namespace VaduZiriZOV4er::GameLibrary {

using Base::Sound::CSoundEx;
using Base::Thread::CCriticalLock;

namespace {

// A fade time from a script: a negative one would make the fade run for ever.
int FadeTime(int ms) { return std::max(ms, 0); }

}  // namespace

// The thread id is taken in the initializer list, on the building thread and before Start, because
// the worker reads it as its first step.
CTalkSoundManager::CTalkSoundManager(CConfigData* config, CTalkManager* owner)
    : Base::Template::mediator<CTalkManager>(owner), m_pConfig(config), m_OwnerThreadId(GetCurrentThreadId()) {
  // The body is bound as a callback, so the worker never reads this object's type while a derived class may
  // still be under construction.
  Start(Base::Template::bind_callback(this, &CTalkSoundManager::_WorkerProc), THREAD_PRIORITY_LOWEST);
  // Without a settings record the manager still works, but _EffectiveVolume then answers 0 for
  // every slot.
  if (m_pConfig != nullptr) {
    m_pConfig->AddNotify(this);
    NotifyUpdateConfig(m_pConfig);
  }
}

CTalkSoundManager::~CTalkSoundManager() {
  // Unregistered first, so that a settings change no longer reaches a manager that is being taken
  // down.
  if (m_pConfig != nullptr) m_pConfig->RemoveNotify(this);
  CCriticalLock lock(&m_Lock);
  RequestStop();
  // Wakes a worker that sleeps on the event; it then sees the stop request and leaves its loop.
  m_Event.Set();
  ClearAll();
  // The worker may be waiting for this lock: joining while holding it would never end.
  lock.Leave();
  StopAndJoin();
}

bool CTalkSoundManager::_IsSlot(const char* method, int group, int slot) {
  if (group >= 0 && group < kGroups && slot >= 0 && slot < kSlots) return true;
  DebugPrintAlways("CTalkSoundManager::%s() スロットが範囲外です。[group:%d slot:%d]", method, group, slot);
  return false;
}

bool CTalkSoundManager::_IsGroup(const char* method, int group) {
  if (group >= 0 && group < kGroups) return true;
  DebugPrintAlways("CTalkSoundManager::%s() グループが範囲外です。[group:%d]", method, group);
  return false;
}

// Turns a slot volume of 0-100 into the sound's level, in steps of 10. With volume 55 and a factor
// of 0.5 the product 27.5 becomes 27 and the level 270. Groups 3 and 4 are also multiplied by the
// switch of the voice type, so a switch of 0 silences that voice.
int CTalkSoundManager::_EffectiveVolume(int group, int slot, int volume) const {
  if (m_pConfig == nullptr || group < 0 || group >= kGroups) return 0;
  // The mute is tested here, so a later SetVolume, settings change or FadeInAll does not bring a
  // muted sub voice back.
  if (group == 4 && slot >= 0 && slot < kSlots && m_SubVoiceMuted[slot]) return 0;
  // Truncated toward zero from the single-precision product; a volume from a damaged save is kept to 0-100.
  const int scaled = static_cast<int>(static_cast<float>(std::clamp(volume, 0, 100)) * m_pConfig->GetVolumeFactor(group));
  if (group < 3) return scaled * 10;
  // The type comes from the file recorded in the slot, not from the sound, so the file must be in
  // the description before a voice's level is taken.
  const int type = m_pConfig->GetVoiceType(m_Data.m_Slot[group][slot].file);
  return scaled * m_pConfig->GetVoiceSwitch(type) * 10;
}

int CTalkSoundManager::_StoredLevel(int group, int slot) const {
  return _EffectiveVolume(group, slot, m_Data.m_Slot[group][slot].volume);
}

// ---- slots ----

bool CTalkSoundManager::LoadSound(int group, int slot, const std::string& file) {
  if (!_IsSlot("LoadSound", group, slot)) return false;
  CCriticalLock lock(&m_Lock);
  // Clearing comes first, because it also empties the file name that the next line records.
  _ClearSlot(group, slot);
  m_Data.m_Slot[group][slot].file = file;
  std::unique_ptr<CSoundEx> sound;
  bool loaded = false;
  for (auto it = m_PreloadList.begin(); it != m_PreloadList.end();) {
    // File, group and slot must all match. An announcement of the same file for another slot stays
    // in the list for that slot.
    if (it->file != file || it->group != group || it->slot != slot) {
      ++it;
      continue;
    }
    if (it->sound != nullptr) {
      sound = std::move(it->sound);
      // The worker's load may have failed; its result is passed on and the file is not tried a
      // second time.
      loaded = it->loaded;
      m_PreloadList.erase(it);
      break;
    }
    // Not reached by the worker yet: loaded here instead.
    it = m_PreloadList.erase(it);
  }
  if (sound == nullptr) {
    sound = std::make_unique<CSoundEx>();
    loaded = sound->Load(file);
  }
  m_Sound[group][slot] = std::move(sound);
  return loaded;
}

void CTalkSoundManager::_ClearSlot(int group, int slot) {
  SOUND_DATA& data = m_Data.m_Slot[group][slot];
  data.loop = false;
  data.file.clear();
  // The pointer is moved out first, so the table entry is already null when Release runs, and the
  // sound is deleted at the end of this statement. Volume, pan and the faded mark stay in the
  // description.
  if (std::unique_ptr<CSoundEx> sound = std::move(m_Sound[group][slot])) sound->Release();
}

void CTalkSoundManager::ClearSlot(int group, int slot) {
  if (!_IsSlot("ClearSlot", group, slot)) return;
  CCriticalLock lock(&m_Lock);
  _ClearSlot(group, slot);
}

void CTalkSoundManager::ClearGroup(int group) {
  if (!_IsGroup("ClearGroup", group)) return;
  CCriticalLock lock(&m_Lock);
  for (int slot = 0; slot < kSlots; ++slot) _ClearSlot(group, slot);
}

void CTalkSoundManager::ClearAll() {
  CCriticalLock lock(&m_Lock);
  for (int group = 0; group < kGroups; ++group) ClearGroup(group);
  ClearPreload();
}

void CTalkSoundManager::ClearSlotData(int group, int slot) {
  if (!_IsSlot("ClearSlotData", group, slot)) return;
  CCriticalLock lock(&m_Lock);
  m_Data.m_Slot[group][slot].loop = false;
  m_Data.m_Slot[group][slot].file.clear();
}

// ---- volume, pan, play ----

bool CTalkSoundManager::SetVolume(int slot, int group, int volume) {
  if (!_IsSlot("SetVolume", group, slot)) return false;
  CCriticalLock lock(&m_Lock);
  // Stored as given, without the clamp to 0-100, which is applied only when a level is computed.
  // While everything is faded out the sound gets level 0, and FadeInAll later rises to the volume
  // stored here.
  m_Data.m_Slot[group][slot].volume = volume;
  CSoundEx* sound = m_Sound[group][slot].get();
  return sound != nullptr && sound->SetVolumeLevel(m_Faded ? 0 : _EffectiveVolume(group, slot, volume));
}

bool CTalkSoundManager::FadeVolume(int slot, int group, int volume, int ms) {
  if (!_IsSlot("FadeVolume", group, slot)) return false;
  CCriticalLock lock(&m_Lock);
  m_Data.m_Slot[group][slot].volume = volume;
  CSoundEx* sound = m_Sound[group][slot].get();
  if (sound == nullptr) return false;
  sound->FadeVolume(_EffectiveVolume(group, slot, volume), FadeTime(ms));
  return true;
}

bool CTalkSoundManager::SetPan(int pan, int group, int slot) {
  if (!_IsSlot("SetPan", group, slot)) return false;
  CCriticalLock lock(&m_Lock);
  // The description keeps the script's own value; only the sound gets it times 10, so a pan of -50
  // is stored as -50 and passed on as -500.
  m_Data.m_Slot[group][slot].pan = pan;
  CSoundEx* sound = m_Sound[group][slot].get();
  return sound != nullptr && sound->SetPanLevel(pan * 10);
}

bool CTalkSoundManager::Play(int slot, int count, int fadeMs, double start, int group) {
  if (!_IsSlot("Play", group, slot)) return false;
  CCriticalLock lock(&m_Lock);
  // Set even when the slot has no sound. SetData restarts only slots with this flag, so a sound
  // played a fixed number of times is loaded again but not started.
  m_Data.m_Slot[group][slot].loop = count == 0;
  CSoundEx* sound = m_Sound[group][slot].get();
  if (sound == nullptr) return false;
  return fadeMs > 0 ? sound->FadeIn(count, fadeMs, start) : sound->PlayLoop(count, start);
}

bool CTalkSoundManager::Stop(int group, int slot, int ms) {
  if (!_IsSlot("Stop", group, slot)) return false;
  CCriticalLock lock(&m_Lock);
  m_Data.m_Slot[group][slot].loop = false;
  CSoundEx* sound = m_Sound[group][slot].get();
  if (sound == nullptr) return false;
  return ms > 0 ? sound->FadeOut(ms) : sound->Stop();
}

// ---- whole groups ----

void CTalkSoundManager::FadeOutAll(int ms) {
  CCriticalLock lock(&m_Lock);
  for (auto& group : m_Sound) {
    for (auto& sound : group) {
      if (sound != nullptr) sound->FadeVolume(0, FadeTime(ms));
    }
  }
  m_Faded = true;
}

void CTalkSoundManager::FadeInAll(int ms) {
  CCriticalLock lock(&m_Lock);
  for (int group = 0; group < kGroups; ++group) {
    for (int slot = 0; slot < kSlots; ++slot) {
      if (CSoundEx* sound = m_Sound[group][slot].get()) sound->FadeVolume(_StoredLevel(group, slot), FadeTime(ms));
    }
  }
  m_Faded = false;
}

bool CTalkSoundManager::IsFadedOut() {
  CCriticalLock lock(&m_Lock);
  return m_Faded;
}

void CTalkSoundManager::FadeOutGroup(int group, int ms) {
  if (!_IsGroup("FadeOutGroup", group)) return;
  CCriticalLock lock(&m_Lock);
  for (int slot = 0; slot < kSlots; ++slot) {
    if (CSoundEx* sound = m_Sound[group][slot].get()) {
      sound->FadeVolume(0, FadeTime(ms));
      // The mark makes NotifyUpdateConfig pass over this slot, so a change of settings does not
      // make a faded sound audible again.
      m_Data.m_Slot[group][slot].faded = true;
    }
  }
}

void CTalkSoundManager::MuteSubVoice(int type) {
  CCriticalLock lock(&m_Lock);
  for (int slot = kSubVoiceFirst; slot <= kSubVoiceLast; ++slot) {
    CSoundEx* sound = m_Sound[4][slot].get();
    if (sound == nullptr) continue;
    // With type 3, the slots whose file has voice type 53 are muted. Without a settings record
    // nothing matches.
    const bool same = m_pConfig != nullptr &&
                      m_pConfig->GetVoiceType(m_Data.m_Slot[4][slot].file) == type + kSubVoiceTypeOffset;
    // Written before the level is taken: _StoredLevel answers 0 for a muted slot, so a slot muted
    // by an earlier call would otherwise stay silent.
    m_SubVoiceMuted[slot] = same;
    sound->FadeVolume(same ? 0 : _StoredLevel(4, slot), kSubVoiceFadeMs);
  }
}

void CTalkSoundManager::UnmuteSubVoices() {
  CCriticalLock lock(&m_Lock);
  for (int slot = kSubVoiceFirst; slot <= kSubVoiceLast; ++slot) {
    CSoundEx* sound = m_Sound[4][slot].get();
    if (sound == nullptr) continue;
    m_SubVoiceMuted[slot] = false;
    sound->FadeVolume(_StoredLevel(4, slot), kSubVoiceFadeMs);
  }
}

void CTalkSoundManager::PauseAll() {
  CCriticalLock lock(&m_Lock);
  for (auto& group : m_Sound) {
    for (auto& sound : group) {
      // Only playing sounds are paused, and ResumeAll replays only paused ones, so a stopped sound
      // is not started by the pair.
      if (sound != nullptr && sound->IsPlay()) sound->Pause();
    }
  }
}

void CTalkSoundManager::ResumeAll() {
  CCriticalLock lock(&m_Lock);
  for (auto& group : m_Sound) {
    for (auto& sound : group) {
      if (sound != nullptr && sound->IsPause()) sound->Replay();
    }
  }
}

// ---- saved state ----

TalkSoundManagerData CTalkSoundManager::GetData() {
  CCriticalLock lock(&m_Lock);
  for (int group = 0; group < kGroups; ++group) {
    for (int slot = 0; slot < kSlots; ++slot) {
      CSoundEx* sound = m_Sound[group][slot].get();
      // Positions are refreshed only here, in the manager's own record, before it is copied out;
      // GetSlotData returns the position as last stored.
      m_Data.m_Slot[group][slot].position = sound != nullptr ? sound->GetCurrentPos() : 0.0;
    }
  }
  return m_Data;
}

void CTalkSoundManager::SetData(const TalkSoundManagerData& source) {
  CCriticalLock lock(&m_Lock);
  const TalkSoundManagerData data = source;  // the caller may hand back this manager's own record
  // Empties the file names in m_Data, so the loop below has to read from the copy.
  ClearAll();
  for (int group = 0; group < kGroups; ++group) {
    for (int slot = 0; slot < kSlots; ++slot) {
      const SOUND_DATA& d = data.m_Slot[group][slot];
      if (d.file.empty()) continue;
      // The sound must be in the slot before volume and pan are set, as both reach only a sound
      // that is already there. Play comes last, with the saved position as its start.
      LoadSound(group, slot, d.file);
      SetVolume(slot, group, d.volume);
      SetPan(d.pan, group, slot);
      if (!d.loop) continue;
      if (d.faded) FadeOutGroup(group, 0);
      Play(slot, 0, kRestoreFadeMs, d.position, group);
    }
  }
}

bool CTalkSoundManager::GetSlotData(int group, int slot, SOUND_DATA* out) {
  if (!_IsSlot("GetSlotData", group, slot) || out == nullptr) return false;
  CCriticalLock lock(&m_Lock);
  *out = m_Data.m_Slot[group][slot];
  return true;
}

bool CTalkSoundManager::SetSlotData(int group, int slot, const SOUND_DATA& data) {
  if (!_IsSlot("SetSlotData", group, slot)) return false;
  CCriticalLock lock(&m_Lock);
  // Replaces the description only; the sound in the slot keeps its file, level and play state.
  m_Data.m_Slot[group][slot] = data;
  return true;
}

void CTalkSoundManager::NotifyUpdateConfig(CConfigData*) {
  CCriticalLock lock(&m_Lock);
  for (int group = 0; group < kGroups; ++group) {
    for (int slot = 0; slot < kSlots; ++slot) {
      const SOUND_DATA& d = m_Data.m_Slot[group][slot];
      // Stores the same volume again; the point is that SetVolume recomputes the level from the
      // new settings.
      if (!d.faded) SetVolume(slot, group, d.volume);
    }
  }
}

// ---- announcements and the worker ----

void CTalkSoundManager::Preload(const std::string& file, int group, int slot) {
  if (!_IsSlot("Preload", group, slot)) return;
  CCriticalLock lock(&m_Lock);
  for (const SoundPreloadEntry& e : m_PreloadList) {
    // A finished announcement also counts as a duplicate until LoadSound takes it or ClearPreload
    // drops it; after that the same sound can be announced again.
    if (e.file == file && e.group == group && e.slot == slot) return;
  }
  SoundPreloadEntry& entry = m_PreloadList.emplace_back();
  entry.file = file;
  entry.group = group;
  entry.slot = slot;
  // Set under the lock that the worker holds when it resets the event. A new entry is therefore
  // either seen by the worker's pass or signalled after the reset, and is not slept through.
  m_Event.Set();
}

void CTalkSoundManager::ClearPreload() {
  CCriticalLock lock(&m_Lock);
  // The worker loads under the same lock, so no entry is deleted in the middle of its load.
  m_PreloadList.clear();
}

CSoundEx* CTalkSoundManager::GetSound(int group, int slot) {
  if (group < 0 || group >= kGroups || slot < 0 || slot >= kSlots) return nullptr;
  CCriticalLock lock(&m_Lock);
  // The pointer is good only until the slot is cleared or loaded again; the lock does not cover
  // its use by the caller.
  return m_Sound[group][slot].get();
}

bool CTalkSoundManager::IsAnyPlaying(int group, int slots) {
  if (group < 0 || group >= kGroups) return false;
  CCriticalLock lock(&m_Lock);
  // A count above 30 is cut to the table's size; 0 or less checks no slot and answers false.
  for (int slot = 0; slot < std::min(slots, kSlots); ++slot) {
    if (m_Sound[group][slot] != nullptr && m_Sound[group][slot]->IsPlay()) return true;
  }
  return false;
}

std::size_t CTalkSoundManager::GetPreloadCount() {
  CCriticalLock lock(&m_Lock);
  return m_PreloadList.size();
}

std::size_t CTalkSoundManager::GetPreloadReadyCount() {
  CCriticalLock lock(&m_Lock);
  // Counts entries that the worker has dealt with, including those whose load failed.
  return static_cast<std::size_t>(std::count_if(m_PreloadList.begin(), m_PreloadList.end(),
                                                [](const SoundPreloadEntry& e) { return e.sound != nullptr; }));
}

void CTalkSoundManager::OnStop() { m_Event.Set(); }

void CTalkSoundManager::Run() { _WorkerProc(); }

void CTalkSoundManager::_WorkerProc() {
  // Called without virtual dispatch (also for IsRunning): the destructor may be under way meanwhile.
  // The sounds made here find the owner's window and interval timer through the application.
  Base::AppFrame::AttachThreadToApp(m_OwnerThreadId);
  while (CThread::IsRunning()) {
    {
      CCriticalLock lock(&m_Lock);
      bool pending = false;
      bool made = false;
      // One load per pass, so the lock is free between loads. With three announcements, the first
      // pass loads one, meets the next unloaded one and leaves the event set, so the wait returns
      // at once. The third pass finds nothing more pending, resets the event and sleeps.
      for (SoundPreloadEntry& e : m_PreloadList) {
        if (e.sound != nullptr) continue;
        if (made) {
          pending = true;
          break;
        }
        // The sound object stays even when Load fails, which marks the entry as done and keeps
        // later passes from trying it again.
        e.sound = std::make_unique<CSoundEx>();
        e.loaded = e.sound->Load(e.file);
        made = true;
      }
      if (!pending && CThread::IsRunning()) {
        m_Event.Reset();
        // A stop request that came between the check and the reset (the thread manager asks without this
        // lock) set the event first: set it again so that the wait below ends.
        if (!CThread::IsRunning()) m_Event.Set();
      }
    }
    m_Event.Wait(-1);
    if (!CThread::IsRunning()) break;
    // A short rest with the lock free, so the game thread can get in between two loads.
    Sleep(5);
  }
}

}  // namespace VaduZiriZOV4er::GameLibrary
