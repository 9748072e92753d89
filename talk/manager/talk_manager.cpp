/*
 * Runs a talk by tying a script's commands to the managers for pictures, messages, sounds and
 * choices. Update advances the managers, counts down the wait and then lets the script run, but
 * not while a message is up or a wait holds. Input travels separately through HandleInput, whose
 * last step hides the finished message and so frees the script for the next Update. m_Data is the
 * shared record: waits, modes and the resume position live in it, GetData fills in the managers'
 * states for saving, and _Restore puts them back in a fixed order.
 */
#include "talk/manager/talk_manager.h"

#include "base/debug/debug_print.h"
#include "base/file/file_pool.h"
#include "base/input/input.h"
#include "base/input/virtual_key.h"
#include "gamebase/button/button.h"
#include "graphics2d/ddraw/direct_draw.h"
#include "sound/soundex/sound_ex.h"
#include "talk/image/cg_image_manager.h"
#include "talk/message/message_manager.h"
#include "talk/message/text_setup.h"
#include "talk/script/cg_image_manager_interface.h"
#include "talk/script/script_tool.h"
#include "talk/selection/selection_manager.h"
#include "talk/sound/talk_sound_manager.h"

#include <algorithm>
#include <cstdint>
#include <limits>

namespace VaduZiriZOV4er::GameLibrary {

namespace {

constexpr int kTalkManagerFlushTransition = 56;
constexpr int kSubVoiceGroup = 4;
constexpr int kPanScale = 10;  // command pan -100..100 to the sound's pan levels

}  // namespace

CTalkManager::CTalkManager(CConfigData* config, GameBase::CTexturePool* pool, Base::Input::CVirtualKey* keys,
                           Base::Input::IMouse* mouse, bool replay, CGameData* gameData,
                           CTalkTranslatorCreator* table, const Base::AppFrame::CInitializerScript* settings,
                           std::unique_ptr<ITalkCgImageManager> pictures)
    : m_pConfig(config),
      m_pTexturePool(pool),
      m_pVirtualKey(keys),
      m_pMouse(mouse),
      m_pGameData(gameData),
      m_bReplay(replay),
      m_Factory(this, table) {
  m_pMultiVoice = std::make_unique<Base::Sound::CSoundEx>();
  m_Data.Clear();
  if (m_pConfig != nullptr) m_pConfig->AddNotify(this);
  m_bMessageLayerVisible = true;
  m_pCommandControl = std::make_unique<CScriptCommandControl>(&m_Factory);
  m_pCgImageManager = pictures ? std::move(pictures) : std::make_unique<CTalkCgImageManager>(config, pool);
  m_pMessageManager = std::make_unique<CTalkMessageManager>(this, config, replay, settings);
  // The lambda holds this, so the message manager must not outlive the talk manager; the
  // destructor resets it explicitly.
  m_pMessageManager->SetSkipQuery([this] { return IsSkipping(); });
  m_pSoundManager = std::make_unique<CTalkSoundManager>(config, this);
  m_pSelectionManager = std::make_unique<CTalkSelectionManager>(config, settings);
  _CreateBaseLayer();
  m_pCgImageManager->BeginTransition(0, 0);
  m_pCgImageManager->EndTransition();
  // Comes last because it writes to the message manager made above. It gives the first message the
  // stored text speed without waiting for a change of the settings.
  NotifyUpdateConfig(m_pConfig);
}

CTalkManager::~CTalkManager() {
  // Preloads go while the picture and sound managers still exist. Leaving the config's list comes
  // next, since NotifyUpdateConfig uses the message manager and must not be called once that is
  // gone. The managers are then released in the reverse order of their creation.
  _PurgePreloads();
  if (m_pConfig != nullptr) m_pConfig->RemoveNotify(this);
  m_pMultiVoice->Stop();
  m_pSelectionManager.reset();
  m_pSoundManager.reset();
  m_pMessageManager.reset();
  m_pCgImageManager.reset();
  m_pCommandControl.reset();
}

// Without a config every setting reads 0, which the callers take as effects off, effect speed 0
// (transition times become 0) and the slowest text.
int CTalkManager::_Setting(int n) const { return m_pConfig != nullptr ? m_pConfig->GetSetting(n) : 0; }

bool CTalkManager::_IsEffectsOn() const { return _Setting(Setting::kEffects) != 0; }

int CTalkManager::_EffectSpeed() const { return _Setting(Setting::kEffectSpeed); }

void CTalkManager::_PurgePreloads() {
  if (Base::File::CFilePool* pool = Base::File::CFilePool::GetInstance()) pool->Purge();
  if (m_pCgImageManager) m_pCgImageManager->ClearPreloads();
  if (m_pSoundManager) m_pSoundManager->ClearPreload();
}

void CTalkManager::_CreateBaseLayer() {
  const int width = m_pConfig != nullptr ? m_pConfig->GetScreenWidth() : 0;
  const int height = m_pConfig != nullptr ? m_pConfig->GetScreenHeight() : 0;
  m_pCgImageManager->CreateCgColor(kBaseLayer, false, kBaseLayerColour, width, height);
  m_pCgImageManager->Show(kBaseLayer);
}

// ---- life of a talk ----------------------------------------------------------------------------------------

void CTalkManager::Reset() {
  // Skip and auto mode outlive a reset. They are copied out before ClearScript because that call
  // already clears m_Data, and they are written back after the second Clear below.
  const bool skip = m_Data.SkipMode;
  const std::int32_t autoMode = m_Data.Work[kWorkAutoMode];
  ClearScript();
  m_pCgImageManager->Clear();
  m_pMessageManager->Reset();
  m_pSoundManager->ClearAll();
  StopMultiVoice();
  m_Data.Clear();
  m_Data.SkipMode = skip;
  m_Data.Work[kWorkAutoMode] = autoMode;
  m_AutoCount = 0;
  // Matches none of the states _UpdateBackgroundVoices compares with, so its next call applies the
  // right one to the sound manager afresh instead of assuming that an earlier mute still holds.
  m_BackgroundVoices = BackgroundVoices::kUnset;
  _CreateBaseLayer();
  m_pCgImageManager->BeginTransition(0, 0);
  m_pCgImageManager->EndTransition();
  m_pSelectionManager->Hide();
  _PurgePreloads();
  m_pCgImageManager->Update();
  m_pMessageManager->Update();
}

void CTalkManager::ClearScript() {
  m_Data.Clear();
  m_pCommandControl->Clear();
  _PurgePreloads();
}

bool CTalkManager::PlayScript(const std::string& file) { return PlayScriptFrom(file, 1); }

bool CTalkManager::PlayScriptFrom(const std::string& file, std::int32_t id) {
  const bool debug = CTalkTranslatorBase::IsDebugMode();
  if (debug) DebugPrint("スクリプト再生 : %s", file.c_str());
  _PurgePreloads();
  m_bScriptEnded = false;
  // The name and id are recorded before the load, so a record saved after a failed load still says
  // which script was wanted and where it was to start.
  m_Data.ScriptFile = file;
  m_Data.ResumeId = static_cast<std::uint32_t>(id);
  CScriptToolHelper* tool = CScriptToolHelper::GetInstance();
  if (tool != nullptr && tool->IsToolMode()) tool->NotifyScriptFile(file);  // cut to the block's field
  if (!m_pCommandControl->Load(file)) {
    // The talk has nothing to play: its script counts as ended, so the scene that waits for the end goes on.
    DebugPrintAlways("■スクリプト再生失敗 : %s", file.c_str());
    m_bScriptEnded = true;
    return false;
  }
  // Jump needs the loaded script, so it follows Load. Commands do not run here; they wait for
  // _ExecuteScript in a later Update.
  m_pCommandControl->Jump(id);
  return true;
}

TalkManagerData CTalkManager::GetData() {
  // The managers own their live state, and m_Data holds copies that are refreshed here. Code that
  // needs current picture, message, sound or choice data has to come through this call rather than
  // read m_Data.
  m_pCgImageManager->GetData(&m_Data.CgData);
  m_Data.MessageData = m_pMessageManager->GetData();
  m_Data.SoundData = m_pSoundManager->GetData();
  m_Data.SelectionData = m_pSelectionManager->GetData();
  const bool open = IsBacklogOpen();
  m_Data.Work[kWorkBacklogOpen] = open ? 1 : 0;
  // The page is written only while the backlog is open; otherwise the earlier value stays, and
  // kWorkBacklogOpen tells whether it counts.
  if (open) m_Data.Work[kWorkBacklogPage] = m_pMessageManager->GetLogTask().GetPosition();
  return m_Data;
}

void CTalkManager::_Restore(const TalkManagerData& data, bool keepModes) {
  // The order matters. Reset empties the managers, the script is loaded and placed at the saved
  // id, the record then replaces m_Data, and only after that do the managers take their parts. A
  // Reset or PlayScriptFrom any later would wipe or overwrite restored state.
  Reset();
  if (!data.ScriptFile.empty()) PlayScriptFrom(data.ScriptFile, static_cast<std::int32_t>(data.ResumeId));
  // PlayScriptFrom keeps the record's name and id; everything else of the record comes back as saved.
  m_Data = data;
  m_pCgImageManager->SetData(data.CgData);
  m_pMessageManager->SetData(data.MessageData);
  m_pSoundManager->SetData(data.SoundData);
  m_pSelectionManager->SetData(data.SelectionData);
  if (!keepModes) {
    // Reset carried the running modes over and the record brought its own, so both are cleared
    // here, after the record has been copied.
    m_Data.SkipMode = false;
    m_Data.Work[kWorkAutoMode] = 0;
  }
  // Applies the text speed of the current settings on top of the restored message state.
  NotifyUpdateConfig(m_pConfig);
  if (keepModes && data.Work[kWorkBacklogOpen] != 0) {
    // OpenBacklog had cut the voice before such a record was saved, so the restored message is put
    // in the same condition: voice cut and marked as done.
    m_pMessageManager->CutVoice();
    m_pMessageManager->SetVoiceDone(true);
  }
  // The backlog itself is not reopened.
  m_Data.Work[kWorkBacklogOpen] = 0;
}

void CTalkManager::SetData(const TalkManagerData& data) { _Restore(data, true); }

void CTalkManager::SetDataResetModes(const TalkManagerData& data) { _Restore(data, false); }

// ---- ITask -------------------------------------------------------------------------------------------------

void CTalkManager::Initialize() { m_pMessageManager->Initialize(); }

void CTalkManager::Update() {
  m_pMessageManager->Update();
  _StepMultiVoice();
  const TextTyping typing = TypingOf(_Setting(Setting::kTextSpeed));
  // Text speeds above 50 are reached by updating the message task several times in a frame. At
  // speed 80, TypingOf gives six extra updates on top of the manager's own Update.
  for (int i = 0; i < typing.extraUpdates; ++i) m_pMessageManager->GetMsgTask().Update();
  const bool backlogOpen = IsBacklogOpen();
  if (!backlogOpen) {
    m_pCgImageManager->Update();
    m_pSelectionManager->Update();
  }
  // Counting down before the script check fixes the length of a wait: a script that sets 3 frames
  // sees 2, 1 and 0 in the next three updates and runs again in the third.
  _CountDownWait();
  _UpdateBackgroundVoices();
  if (!backlogOpen && m_bMessageLayerVisible && !IsWaiting() && !m_pMessageManager->IsMessageVisible())
    _ExecuteScript();
  m_bInputBlocked = false;
}

void CTalkManager::_ExecuteScript() {
  std::int32_t current = 0;
  const bool ran = m_pCommandControl->Execute(&current);
  // Name and id are read after Execute, so they tell where the script stands now, not where it
  // stood before the commands ran.
  const std::string file = m_pCommandControl->GetFileName();
  CScriptReadChecker* read = m_pConfig != nullptr ? &m_pConfig->GetReadChecker() : nullptr;
  const std::int32_t id = m_pCommandControl->GetCurrentId();
  // Execute returning false is the end of the script. The whole file is marked read as well as the
  // current id, because IsSkipping asks IsAllRead when there is no next id to test.
  if (!ran) {
    m_bScriptEnded = true;
    if (read != nullptr && !file.empty()) {
      read->SetAllRead(file);
      read->SetRead(file, static_cast<std::uint32_t>(id));
    }
  }
  // Kept up to date after each run so that a saved record resumes at the block reached. Id 0 is
  // stored here too, but the line below does not mark it as read.
  m_Data.ResumeId = static_cast<std::uint32_t>(id);
  if (read != nullptr && !file.empty() && id != 0) read->SetRead(file, static_cast<std::uint32_t>(id));
}

void CTalkManager::Draw() {
  m_pCgImageManager->Draw();
  // Drawn between the pictures and the messages without asking m_bMessageLayerVisible, so it is
  // also called while the player has hidden the window.
  m_pMessageManager->GetWinTask().DrawSquare();
  if (m_bMessageLayerVisible) m_pMessageManager->Draw();
}

void CTalkManager::DrawCapture() {
  // The capture takes the picture manager's thumbnail drawing and adds the messages even when the
  // message layer is hidden, unlike Draw.
  m_pCgImageManager->DrawThumbnail();
  m_pMessageManager->Draw();
}

void CTalkManager::OnResetDevice() {
  m_pCgImageManager->OnResetDevice();
  m_pSelectionManager->OnResetDevice();
  m_pMessageManager->OnResetDevice();
}

// ---- settings ----------------------------------------------------------------------------------------------

CTalkManager::TextTyping CTalkManager::TypingOf(int s) {
  // Full speed: no wait per character, no motion and no extra updates, so the formulas below do
  // not apply.
  if (s == 100) return TextTyping{0, 0, 0, 0};
  // The slower half lengthens the wait per character by one for every 5 points below 50: speed 50
  // gives 1, speed 25 gives 6 and speed 0 gives 11.
  if (s <= 50) return TextTyping{(50 - s) / 5 + 1, 1, 10, 0};
  // The faster half keeps the wait at 1 and adds updates instead. Speed 75 gives 5 steps, so 5
  // extra updates and 5 * 5 / 2 = 12 motion frames; the motion is longer in frames because the
  // extra updates use them up faster.
  const int steps = (s - 50) / 5;
  return TextTyping{1, 1, steps * 5 / 2, steps};
}

void CTalkManager::NotifyUpdateConfig(CConfigData*) {
  // Reads through m_pConfig and ignores the argument, so the constructor and _Restore can call it
  // with a null config and get the values for speed 0.
  const TextTyping typing = TypingOf(_Setting(Setting::kTextSpeed));
  m_pMessageManager->SetTextSpeed(typing.charWait);
  m_pMessageManager->SetTextInMotion(typing.motionKind, typing.motionFrames);
}

// ---- translator host ---------------------------------------------------------------------------------------

ITalkSoundPreload* CTalkManager::GetSoundPreload() { return m_pSoundManager.get(); }

std::uint64_t CTalkManager::GetAvailableTextureMemory() {
  DWORD freeBytes = 0;
  DWORD totalBytes = 0;
  // A failed query answers 0, the same as a card with no memory left, so callers need no separate
  // error case.
  if (!Base::GetAvailableTextureMemory(&freeBytes, &totalBytes)) return 0;
  return freeBytes;
}

bool CTalkManager::IsBacklogOpen() { return m_pMessageManager->GetLogTask().IsOpen(); }

// ---- picture operations ------------------------------------------------------------------------------------

const std::string& CTalkManager::GetScriptFileName() const { return m_pCommandControl->GetFileName(); }

void CTalkManager::CreateColorLayer(int layer, std::uint32_t colour, int width, int height) {
  m_pCgImageManager->CreateCgColor(layer, false, colour, width, height);
}

void CTalkManager::CreateAuraLayer(int layer, bool withTransition, const std::string& file, int value) {
  m_pCgImageManager->CreateCgAura(layer, withTransition, file, value);
}

void CTalkManager::CreateTextLayer(int layer, bool withTransition, const std::string& text, std::uint32_t colour,
                                   std::uint32_t edgeColour, int drawStyle, int face, int fontWidth, int fontHeight) {
  m_pCgImageManager->CreateCgText(layer, withTransition, text, colour, edgeColour, drawStyle, face, fontWidth, fontHeight);
}

void CTalkManager::CreateDivideSliderXLayer(int layer, bool withTransition, const std::string& file, int v1, int v2,
                                            int v3, int v4, int v5, int v6) {
  m_pCgImageManager->CreateCgDivideSliderX(layer, withTransition, file, v1, v2, v3, v4, v5, v6);
}

void CTalkManager::CreateDivideSliderYLayer(int layer, bool withTransition, const std::string& file, int v1, int v2,
                                            int v3, int v4, int v5, int v6) {
  m_pCgImageManager->CreateCgDivideSliderY(layer, withTransition, file, v1, v2, v3, v4, v5, v6);
}

void CTalkManager::DeleteLayer(int layer, bool immediate) { m_pCgImageManager->DeleteLayer(layer, immediate); }

void CTalkManager::ClearAllLayers() {
  // The layers go with the next commit, which then shows the base layer alone.
  m_pCgImageManager->DeleteAllLayers(false);
  _CreateBaseLayer();
}

void CTalkManager::SetLayerPos(int layer, float x, float y) { m_pCgImageManager->SetPos(layer, x, y); }

void CTalkManager::SetLayerScale(int layer, float sx, float sy, float centreX, float centreY) {
  m_pCgImageManager->SetScale(layer, sx, sy, centreX, centreY);
}

void CTalkManager::SetLayerRotate(int layer, int angle, float centreX, float centreY) {
  m_pCgImageManager->SetRotate(layer, angle, centreX, centreY);
}

void CTalkManager::GetLayerSize(int layer, int* width, int* height) {
  // Starting from 0 gives the caller a defined size even if the manager writes nothing, and either
  // out pointer may be null.
  int w = 0, h = 0;
  m_pCgImageManager->GetSize(layer, &w, &h);
  if (width != nullptr) *width = w;
  if (height != nullptr) *height = h;
}

void CTalkManager::SetLayerPosData(int layer, float x, float y) { m_pCgImageManager->SetPosData(layer, x, y); }

void CTalkManager::SetLayerRotateData(int layer, int angle, float centreX, float centreY) {
  m_pCgImageManager->SetRotateData(layer, angle, centreX, centreY);
}

void CTalkManager::ShowLayer(int layer) {
  // With effects off the layer appears at once; otherwise it is brought in by BeginShow.
  // ShowLayerNow skips this choice.
  if (_IsEffectsOn()) {
    m_pCgImageManager->BeginShow(layer);
  } else {
    m_pCgImageManager->Show(layer);
  }
}

void CTalkManager::ShowLayerNow(int layer) { m_pCgImageManager->Show(layer); }

void CTalkManager::StartInfoAnime(int layer, bool loop) {
  m_pCgImageManager->StartInfoAnime(layer, loop);
  // With effects off the animation is still started and then finished at once, so the layer
  // reaches its end state instead of being left without one. This holds for a looping one too.
  if (!_IsEffectsOn()) m_pCgImageManager->FinishInfoAnime(layer);
}

namespace {
// A time scaled by the effect speed in percent, truncated; worked in 64 bits and kept inside the int range, as
// script times and stored settings can be anything.
int ScaleBySpeed(int value, int speed) {
  // Multiplying before dividing keeps the precision: 15 at speed 50 gives 750 / 100 = 7. Speed 100
  // leaves a time as it is, and speed 0 makes it 0.
  const std::int64_t scaled = static_cast<std::int64_t>(value) * speed / 100;
  return static_cast<int>(std::clamp<std::int64_t>(scaled, std::numeric_limits<int>::min(),
                                                   std::numeric_limits<int>::max()));
}
}  // namespace

void CTalkManager::BeginTransition(int kind, int time) {
  m_pCgImageManager->BeginTransition(kind, ScaleBySpeed(time, _EffectSpeed()));
}

void CTalkManager::BeginFlushFade(int a, int b, int c, int d) {
  const int speed = _EffectSpeed();
  m_pCgImageManager->BeginTransitionEx(kTalkManagerFlushTransition, ScaleBySpeed(a, speed), ScaleBySpeed(b, speed),
                                       ScaleBySpeed(c, speed), ScaleBySpeed(d, speed));
}

// ---- message operations ------------------------------------------------------------------------------------

void CTalkManager::ShowMsgWindow() {
  // Skipping also takes the direct way, so a skipped talk does not spend frames on the window's
  // opening.
  if (IsSkipping() || !_IsEffectsOn()) {
    m_pMessageManager->ShowWindow();
  } else {
    m_pMessageManager->BeginShowWindow();
  }
  m_bMessageLayerVisible = true;
}

void CTalkManager::ShowMsgWindowNow() {
  m_pMessageManager->ShowWindow();
  m_bMessageLayerVisible = true;
}

void CTalkManager::StartMessage() {
  CTalkMessageManager& msg = *m_pMessageManager;
  if (IsSkipping() || !_IsEffectsOn()) msg.ShowWindow();
  msg.BeginShowWindow();
  // A pending direct show is left alone. Otherwise the new text is asked to move in only if no
  // earlier message stands on the screen; while one is visible and not yet leaving, the request
  // stays as it was.
  if (msg.m_TextRequest != CTalkMessageManager::kTextShow) {
    const bool previousStays = msg.GetMsgTask().IsVisible() && !msg.IsMessageMovingOut();
    if (!previousStays) msg.m_TextRequest = CTalkMessageManager::kTextBeginShow;
  }
  m_bMessageLayerVisible = true;
}

void CTalkManager::PushLog(const MSG_INFO& message) { m_pMessageManager->PushLog(message); }

bool CTalkManager::SetPhaseWindow(const std::string& file, int x, int y) {
  return m_pMessageManager->GetWinTask().SetPhaseWindow(file, x, y);
}

std::string CTalkManager::GetPhaseWindow() { return m_pMessageManager->GetPhaseWindowName(); }

void CTalkManager::OpenBacklog() {
  m_pMessageManager->CutVoice();
  m_pMessageManager->GetLogTask().Open();
}

void CTalkManager::CloseBacklog() {
  CTalkMsgLogTask& log = m_pMessageManager->GetLogTask();
  log.Close();
  log.StopVoice();
}

void CTalkManager::BacklogBack() {
  CTalkMsgLogTask& log = m_pMessageManager->GetLogTask();
  log.ScrollOlder();
  log.StopVoice();
}

void CTalkManager::ReplayVoice() {
  // The same condition as in IsVoiceReplayable, so the voice button and this operation agree while
  // the backlog is open.
  if (IsBacklogOpen()) return;
  m_pMessageManager->GetMsgTask().PlayVoice();
}

void CTalkManager::CutVoice() {
  // Two sources can be speaking, the current message and an entry replayed from the backlog, and
  // both have to be silenced. StopVoice pairs them in the same way.
  m_pMessageManager->CutVoice();
  m_pMessageManager->GetLogTask().StopVoice();
}

void CTalkManager::StopVoice() {
  m_pMessageManager->StopVoice();
  m_pMessageManager->GetLogTask().StopVoice();
}

bool CTalkManager::IsVoiceReplayable() { return !IsBacklogOpen() && m_pMessageManager->GetMsgTask().HasVoice(); }

// ---- sound operations --------------------------------------------------------------------------------------

bool CTalkManager::PlaySoundFile(int group, int slot, const std::string& file) {
  // Marked before the load, so a file that then fails to load counts as heard as well.
  if (m_pConfig != nullptr) m_pConfig->MarkSoundHeard(file);
  return m_pSoundManager->LoadSound(group, slot, file);
}

// Slot comes before group here and in FadeSoundVolume, while StopSound and IsSoundPlaying take the
// group first. Both are plain ints, so the compiler does not notice a swap.
bool CTalkManager::SetSoundVolume(int slot, int group, int volume) {
  return m_pSoundManager->SetVolume(slot, group, volume);
}

bool CTalkManager::FadeSoundVolume(int slot, int group, int volume, int ms) {
  return m_pSoundManager->FadeVolume(slot, group, volume, ms);
}

bool CTalkManager::SetSoundPan(int pan, int group, int slot, int ms) {
  if (ms <= 0) return m_pSoundManager->SetPan(pan, group, slot);
  SOUND_DATA data;
  if (!m_pSoundManager->GetSlotData(group, slot, &data)) return false;
  // The slot's data takes the final pan at once and only the sound glides to it, so a record saved
  // in the middle of the fade holds the target. A command pan of -50 becomes the level -500.
  data.pan = pan;
  m_pSoundManager->SetSlotData(group, slot, data);
  Base::Sound::CSoundEx* sound = m_pSoundManager->GetSound(group, slot);
  if (sound == nullptr) return false;
  sound->FadePan(pan * kPanScale, ms);
  return true;
}

bool CTalkManager::PlaySoundSlot(int slot, int loops, int fadeMs, double start, int group) {
  return m_pSoundManager->Play(slot, loops, fadeMs, start, group);
}

bool CTalkManager::StopSound(int group, int slot, int fadeMs) { return m_pSoundManager->Stop(group, slot, fadeMs); }

void CTalkManager::StopSoundGroup(int group, int fadeMs) {
  // Refuses a group outside the range before looping over its slots; ClearSoundLoopFlags does the
  // same.
  if (group < 0 || group >= CTalkSoundManager::kGroups) return;
  for (int slot = 0; slot < CTalkSoundManager::kSlots; ++slot) m_pSoundManager->Stop(group, slot, fadeMs);
}

bool CTalkManager::IsSoundPlaying(int group, int slot) {
  Base::Sound::CSoundEx* sound = m_pSoundManager->GetSound(group, slot);
  return sound != nullptr && sound->IsPlay();
}

bool CTalkManager::IsSameSoundPlaying(int group, int slot, const std::string& file) {
  SOUND_DATA data;
  // Judged from the slot's data, not from the sound itself: the file name must match and the loop
  // flag must be set. A sound played once therefore does not count as the same, even while it is
  // heard.
  return m_pSoundManager->GetSlotData(group, slot, &data) && data.file == file && data.loop;
}

void CTalkManager::FadeOutSounds(int ms) { m_pSoundManager->FadeOutAll(ms); }

void CTalkManager::FadeInSounds(int ms) { m_pSoundManager->FadeInAll(ms); }

void CTalkManager::SetSoundData(int group, int slot, const std::string& file) {
  SOUND_DATA data;
  // Reading the slot first doubles as the range check. ClearSlot then empties the slot, and the
  // data goes back with the file name alone, so nothing of the former sound's settings is carried
  // over.
  if (!m_pSoundManager->GetSlotData(group, slot, &data)) return;
  m_pSoundManager->ClearSlot(group, slot);
  data.Clear();
  data.file = file;
  m_pSoundManager->SetSlotData(group, slot, data);
}

void CTalkManager::ClearSoundLoopFlags(int group) {
  if (group < 0 || group >= CTalkSoundManager::kGroups) return;
  for (int slot = 0; slot < CTalkSoundManager::kSlots; ++slot) {
    SOUND_DATA data;
    if (!m_pSoundManager->GetSlotData(group, slot, &data)) continue;
    // Clearing the flag makes IsSameSoundPlaying answer false for these slots, even when the same
    // file is named again.
    data.loop = false;
    m_pSoundManager->SetSlotData(group, slot, data);
  }
}

// ---- multi-voice player ------------------------------------------------------------------------------------

void CTalkManager::SetMultiVoiceList(const std::vector<std::string>& names) {
  // Copies at most kMultiVoiceMax names and drops the rest. The index is not touched, so
  // PlayMultiVoice has to be called to begin at the first name.
  m_MultiVoiceList.assign(names.begin(), names.begin() + static_cast<std::ptrdiff_t>(
                                                             std::min(names.size(), kMultiVoiceMax)));
}

int CTalkManager::MultiVoiceLevel(int volume, int voiceType) const {
  if (m_pConfig == nullptr) return 0;
  return std::clamp(TalkVoiceLevel(*m_pConfig, volume, voiceType), 0, 1000);
}

void CTalkManager::_PlayMultiVoiceName() {
  // The index must lie inside the list: PlayMultiVoice calls this only for a list that is not
  // empty, and _StepMultiVoice tests the bound first.
  const std::string& name = m_MultiVoiceList[static_cast<std::size_t>(m_MultiVoiceIndex)];
  Base::Sound::CSoundEx& sound = *m_pMultiVoice;
  sound.Stop();
  if (!sound.Load(name)) return;  // the next frame moves on to the next name
  // The level is worked out anew for each name, since the voice type, and with it the volume, can
  // differ from file to file.
  const int type = m_pConfig != nullptr ? m_pConfig->GetVoiceType(name) : 0;
  sound.SetVolumeLevel(MultiVoiceLevel(m_MultiVoiceVolume, type));
  sound.SetPanLevel(m_MultiVoicePan * kPanScale);
  sound.Play(false, 0.0);
}

void CTalkManager::PlayMultiVoice(int volume, int pan) {
  m_MultiVoiceIndex = 0;
  m_MultiVoiceVolume = volume;
  m_MultiVoicePan = pan;
  m_bMultiVoiceActive = !m_MultiVoiceList.empty();
  if (m_bMultiVoiceActive) _PlayMultiVoiceName();
}

void CTalkManager::StopMultiVoice() {
  m_MultiVoiceIndex = 0;
  m_bMultiVoiceActive = false;
  m_pMultiVoice->Stop();
}

void CTalkManager::_StepMultiVoice() {
  if (!m_bMultiVoiceActive || m_pMultiVoice->IsPlay()) return;
  // Reached when the current name has ended or did not load. With three names the index goes 0, 1,
  // 2, and at 3 the player turns itself off and returns to 0.
  ++m_MultiVoiceIndex;
  if (m_MultiVoiceIndex >= static_cast<int>(m_MultiVoiceList.size())) {
    m_MultiVoiceIndex = 0;
    m_bMultiVoiceActive = false;
    return;
  }
  _PlayMultiVoiceName();
}

// ---- waits -------------------------------------------------------------------------------------------------

void CTalkManager::SetWait(bool fixed, int frames, bool hold, bool endOnClick, bool endOnCancel, bool endOnMovie,
                           bool endOnSlider) {
  m_Data.WaitFixed = fixed;
  m_Data.WaitFrames = frames;
  m_Data.WaitHold = hold;
  m_Data.WaitEndOnClick = endOnClick;
  m_Data.WaitEndOnCancel = endOnCancel;
  m_Data.WaitEndOnMovie = endOnMovie;
  m_Data.WaitEndOnSlider = endOnSlider;
}

bool CTalkManager::IsWaiting() {
  // This wait takes precedence over the fields below. The query also changes state: when the
  // strike is over it clears the flag and answers false once, whatever WaitFrames and WaitHold
  // say, and the next call looks at those again.
  if (m_Data.ZangekiWait) {
    if (m_pCgImageManager->GetZangekiRun() == ITalkCgImageManager::LayerRun::kRunning) return true;
    // The strike has ended or is gone: later waits of the script hold again.
    m_Data.ZangekiWait = false;
    return false;
  }
  // A negative frame count holds as well, because _CountDownWait lowers only positive values; it
  // lasts until an end event, a skip or the wait setting clears it.
  return m_Data.WaitFrames != 0 || m_Data.WaitHold;
}

bool CTalkManager::CheckWaitInterrupt(bool click, bool cancel) {
  // An open backlog over a hidden message layer freezes the wait. _CountDownWait has the same
  // test, so neither time nor events end it meanwhile.
  if (IsBacklogOpen() && !m_bMessageLayerVisible) return false;
  using Run = ITalkCgImageManager::LayerRun;
  TalkManagerData& d = m_Data;
  bool end = (d.WaitEndOnClick && click) || (d.WaitEndOnCancel && cancel);
  // A movie that ended, and one that is missing or could not be loaded, end the wait: it never holds on
  // a movie that will not play.
  if (!end && d.WaitEndOnMovie) end = m_pCgImageManager->GetMovieRun(kMovieLayer) != Run::kRunning;
  if (!end && d.WaitEndOnSlider) {
    // The Y slider is asked only when there is no X slider. Unlike a missing movie, a missing
    // slider gives kNone and does not end the wait.
    Run run = m_pCgImageManager->GetSliderRun(kSliderLayerX);
    if (run == Run::kNone) run = m_pCgImageManager->GetSliderRun(kSliderLayerY);
    end = run == Run::kFinished;
  }
  if (!end) return false;
  d.WaitFrames = 0;
  d.WaitFixed = false;
  d.WaitHold = false;
  d.WaitEndOnClick = false;
  d.WaitEndOnCancel = false;
  d.WaitEndOnMovie = false;
  // Tells the input chain that the event was used up, so the click that ended a wait does not also
  // turn the page.
  return true;
}

void CTalkManager::_CountDownWait() {
  if (IsBacklogOpen() && !m_bMessageLayerVisible) return;
  // Skipping drops every frame count and hold, even a fixed one. The wait setting at 0 drops only
  // those that are not fixed, so WaitFixed protects a wait from the setting but not from a skip.
  if (IsSkipping() || (_Setting(Setting::kWait) == 0 && !m_Data.WaitFixed)) {
    m_Data.WaitFrames = 0;
    m_Data.WaitFixed = false;
    m_Data.WaitHold = false;
  }
  if (m_Data.WaitFrames > 0) --m_Data.WaitFrames;
}

void CTalkManager::_UpdateBackgroundVoices() {
  // A message voice that is switched on comes first, then the open backlog, then the normal state.
  // The last state applied is remembered so that the sound manager is called on a change, not in
  // each frame; a new speaker's voice type counts as a change too.
  if (m_pMessageManager->IsVoicePlaying() && _Setting(Setting::CategorySwitch(3)) != 0) {
    const int type = m_pMessageManager->GetVoiceType();
    if (m_BackgroundVoices != BackgroundVoices::kMuted || m_MutedVoiceType != type) {
      m_pSoundManager->MuteSubVoice(type);
      m_BackgroundVoices = BackgroundVoices::kMuted;
      m_MutedVoiceType = type;
    }
  } else if (IsBacklogOpen()) {
    if (m_BackgroundVoices != BackgroundVoices::kFadedOut) {
      m_pSoundManager->FadeOutGroup(kSubVoiceGroup, CTalkSoundManager::kSubVoiceFadeMs);
      m_BackgroundVoices = BackgroundVoices::kFadedOut;
    }
  } else if (m_BackgroundVoices != BackgroundVoices::kUnmuted) {
    m_pSoundManager->UnmuteSubVoices();
    m_BackgroundVoices = BackgroundVoices::kUnmuted;
  }
}

// ---- pacing ------------------------------------------------------------------------------------------------

bool CTalkManager::IsSkipping() {
  // With this setting at 1 the test covers skip mode and the held keys alike: the next block must
  // have been read already. A next id of 0 means that none follows, and then the whole file must
  // be read.
  if (_Setting(Setting::kSkipStopsAtUnread) == 1) {
    const std::string& file = GetScriptFileName();
    if (file.empty() || m_pConfig == nullptr) return false;
    const CScriptReadChecker& read = m_pConfig->GetReadChecker();
    const std::int32_t next = m_pCommandControl->GetNextId(m_pCommandControl->GetCurrentId());
    if (next != 0) {
      if (!read.IsRead(file, static_cast<std::uint32_t>(next))) return false;
    } else if (!read.IsAllRead(file)) {
      return false;
    }
  }
  if (m_Data.SkipMode) return true;
  if (m_pVirtualKey == nullptr) return false;
  // These keys skip only while held, in contrast to SkipMode, which stays on until it is cleared.
  // The cancel key counts only when its setting is 2.
  return m_pVirtualKey->IsPress(kKeyCtrl) ||
         (_Setting(Setting::kCancelAction) == 2 && m_pVirtualKey->IsPress(kKeyCancel));
}

bool CTalkManager::_IsWindowShownAndStill() {
  CTalkMessageManager& msg = *m_pMessageManager;
  // The last condition covers a hide that has been requested but has not begun, when the window
  // still looks open and at rest.
  return msg.IsWindowVisible() && !msg.IsWindowOpening() &&
         msg.GetWinTask().GetState() != CTalkMsgWinTask::kClosing &&
         msg.m_WindowRequest != CTalkMessageManager::kWindowBeginHide;
}

bool CTalkManager::HandleInput(bool click, bool cancel, int x, int y) {
  return _HandleInputChain(click, cancel, x, y, true);
}

bool CTalkManager::HandleInputWithoutAdvance(bool click, bool cancel, int x, int y) {
  return _HandleInputChain(click, cancel, x, y, false);
}

bool CTalkManager::_HandleInputChain(bool click, bool cancel, int x, int y, bool advance) {
  // Marks the input as used. Later steps still run but see no click, no cancel and the pointer at
  // (-1, -1), so one press has one effect and the order of the steps decides who gets it.
  const auto take = [&] {
    click = false;
    cancel = false;
    x = -1;
    y = -1;
  };
  const bool backlogOpen = IsBacklogOpen();
  // 1. A cancel ends skip mode, or else auto mode, before anything else.
  if (m_bMessageLayerVisible && !backlogOpen && cancel) {
    if (m_Data.SkipMode) {
      m_Data.SkipMode = false;
      take();
    } else if (IsAutoMode()) {
      SetAutoMode(false);
      take();
    }
  }
  // 2. The choices.
  if (m_bMessageLayerVisible && !backlogOpen) {
    if (m_pSelectionManager->HandleInput(click, x, y)) take();
  } else {
    // Still called while the choices are out of reach, with the pointer away, so that they do not
    // go on with an old pointer position.
    m_pSelectionManager->HandleInput(false, -1, -1);
  }
  // 3. The message window.
  if (m_bMessageLayerVisible) {
    if (m_pMessageManager->HandleInput(click, x, y)) take();
  } else {
    m_pMessageManager->HandleInput(false, -1, -1);
  }
  // 4. The hidden window and the button plate.
  if (!m_bMessageLayerVisible) {
    // The press that brings the window back is used up by doing so; it does not reach the wait or
    // the page advance.
    if (click || cancel) {
      m_bMessageLayerVisible = true;
      take();
    }
  } else if (!IsBacklogOpen()) {
    CTalkMsgWinTask& win = m_pMessageManager->GetWinTask();
    const int plate = win.GetButtonPlateState();
    const bool plateMoving = win.IsButtonPlateMoving();
    if (plate == CTalkMsgWinTask::kShown && !plateMoving) {
      if (cancel) {
        // The first cancel only closes the button plate and releases the system button with it;
        // hiding the window takes another one.
        win.HideButtonPlate();
        TurnOffMsgWinButton(kButtonSystem);
        take();
      }
    } else if ((plate == CTalkMsgWinTask::kHidden || !plateMoving) && cancel &&
               _Setting(Setting::kCancelAction) == 0 && _IsWindowShownAndStill()) {
      // While the layer is hidden, Update does not run the script and HandleAdvanceInput turns no
      // page. Step 4 shows it again on the next click or cancel.
      m_bMessageLayerVisible = false;  // the cancel is left for the scene
    }
  }
  // 5. The wait's end events.
  if (CheckWaitInterrupt(click, cancel)) take();
  // 6. The page advance.
  if (advance && HandleAdvanceInput(click, cancel, x, y)) take();
  // True only if nothing is left, the pointer included. A pointer at (100, 200) that no step took
  // gives false even without a press.
  return !(click || cancel || x != -1 || y != -1);
}

bool CTalkManager::HandleAdvanceInput(bool click, bool cancel, int x, int y) {
  (void)x;
  (void)y;
  CTalkMessageManager& msg = *m_pMessageManager;
  CTalkMsgLogTask& log = msg.GetLogTask();
  const bool backlogOpen = log.IsOpen();
  const int wheel = m_pMouse != nullptr ? m_pMouse->GetWheel() : 0;
  const bool pageUp = m_pVirtualKey != nullptr && m_pVirtualKey->IsPushDown(kKeyPageUp);
  const bool pageDown = m_pVirtualKey != nullptr && m_pVirtualKey->IsPushDown(kKeyPageDown);
  // Cancel closes the backlog before the wheel and page keys are looked at, and whether or not the
  // window is at rest.
  if (backlogOpen && cancel) {
    CloseBacklog();
    return true;
  }
  if (m_bMessageLayerVisible && _IsWindowShownAndStill()) {
    if (!backlogOpen) {
      // Page up or a negative wheel means older: it opens the backlog first and then scrolls back
      // in it. Page down or a positive wheel means newer, and with the backlog closed it advances
      // the message below.
      if (pageUp || wheel < 0) {
        StopVoice();
        StopMultiVoice();
        OpenBacklog();
        return true;
      }
    } else if (pageDown || wheel > 0) {
      log.ScrollNewer();
      log.StopVoice();
      return true;
    } else if (pageUp || wheel < 0) {
      BacklogBack();
      return true;
    }
  }
  if (backlogOpen || !m_bMessageLayerVisible) return false;
  bool wanted = click || wheel > 0 || pageDown || IsSkipping();
  // A press during the window's motion is ignored, not stored for later. Auto mode is not stopped
  // by this, as it is tested separately below.
  if (msg.IsWindowMoving()) wanted = false;
  if (!msg.IsMessageVisible() || msg.IsMessageMovingOut()) return false;
  if (msg.IsMessageMovingIn()) {
    if (!wanted) return false;
    // The first press during the moving in only completes the message; it takes a second one to
    // turn the page. While skipping, wanted stays true, so both happen in successive calls.
    msg.ShowMessage();
    return true;
  }
  // Lowered only when the message stands complete with the backlog closed, so the auto delay does
  // not run during the text's motion. HandleInputWithoutAdvance does not come here and leaves the
  // count alone.
  if (m_AutoCount > 0) --m_AutoCount;
  if (!wanted && !IsAutoAdvanceDue()) return false;
  // Once the message is no longer visible, Update lets the script run on to the next one.
  msg.BeginHideMessage();
  msg.CutVoice();
  return true;
}

bool CTalkManager::IsAutoAdvanceDue() {
  if (!IsAutoMode() || m_AutoCount != 0) return false;
  CTalkMessageManager& msg = *m_pMessageManager;
  if (!msg.IsMessageVisible() || msg.IsMessageMovingIn()) return false;
  // A voice delays auto mode only if it can be heard: with the voice volume at 0 or that speaker
  // switched off, the page turns although the voice is still playing.
  const bool voiceHolds = msg.IsVoicePlaying() && _Setting(Setting::CategoryVolume(3)) != 0 &&
                          m_pConfig != nullptr && m_pConfig->GetVoiceSwitch(msg.GetVoiceType()) != 0;
  return !voiceHolds;
}

void CTalkManager::UpdateMsgWinButtons() {
  const auto follow = [this](int id, bool on) {
    // Acts only on a difference, so a button that already agrees with the mode is not pushed or
    // released again by each call.
    if (!IsMsgWinButtonOn(id) && on) {
      TurnOnMsgWinButton(id);
    } else if (IsMsgWinButtonOn(id) && !on) {
      TurnOffMsgWinButton(id);
    }
  };
  follow(kButtonSkip, m_Data.SkipMode);
  follow(kButtonAuto, IsAutoMode());

  CTalkMsgLogTask& log = m_pMessageManager->GetLogTask();
  const bool entries = !log.GetLog().empty();
  const bool open = log.IsOpen();
  // An empty log disables the button whatever else holds. Once there are entries, releasing the
  // button is what brings it out of the disabled state; after that it follows the backlog, down
  // while open and up while closed.
  if (!entries) {
    DisableMsgWinButton(kButtonLogMode);
  } else if (IsMsgWinButtonDisabled(kButtonLogMode) && !open) {
    TurnOffMsgWinButton(kButtonLogMode);
  } else if (!IsMsgWinButtonOn(kButtonLogMode) && open) {
    TurnOnMsgWinButton(kButtonLogMode);
  } else if (IsMsgWinButtonOn(kButtonLogMode) && !open) {
    TurnOffMsgWinButton(kButtonLogMode);
  }

  // Besides a voice to replay, both the master switch and the voice switch must be on; otherwise
  // the button would offer a sound that cannot be heard.
  const bool voice = IsVoiceReplayable() && _Setting(Setting::kMasterSwitch) != 0 &&
                     _Setting(Setting::CategorySwitch(3)) != 0;
  if (IsMsgWinButtonDisabled(kButtonVoice) && voice) {
    TurnOffMsgWinButton(kButtonVoice);
  } else if (!IsMsgWinButtonDisabled(kButtonVoice) && !voice) {
    DisableMsgWinButton(kButtonVoice);
  }
}

// ---- window buttons by id ----------------------------------------------------------------------------------

GameBase::CButton* CTalkManager::_Button(int id) {
  const int index = m_pMessageManager->GetButtonIndex(id);
  // A window need not have a button for each id. A negative index gives null here, and the
  // operations below turn that into false, -1 or nothing done.
  return index < 0 ? nullptr : m_pMessageManager->GetWinTask().GetButton(index);
}

bool CTalkManager::IsMsgWinButtonPointed(int id) {
  GameBase::CButton* button = _Button(id);
  return button != nullptr && button->IsIntersectMouse();
}

bool CTalkManager::IsMsgWinButtonPointedFirst(int id) {
  GameBase::CButton* button = _Button(id);
  return button != nullptr && button->IsIntersectMouseFirst();
}

void CTalkManager::ReleaseHoldIfWindowShown() {
  CTalkMessageManager& msg = *m_pMessageManager;
  // Ends only the hold, and only once the window has finished opening. A frame count still running
  // keeps IsWaiting true.
  if (msg.IsWindowActive() && !msg.IsWindowOpening()) m_Data.WaitHold = false;
}

bool CTalkManager::IsMsgWinButtonOn(int id) {
  GameBase::CButton* button = _Button(id);
  return button != nullptr && button->IsPush();
}

bool CTalkManager::IsMsgWinButtonTurnedOn(int id) {
  GameBase::CButton* button = _Button(id);
  return button != nullptr && button->IsPushDown();
}

bool CTalkManager::IsMsgWinButtonTurnedOff(int id) {
  GameBase::CButton* button = _Button(id);
  return button != nullptr && button->IsPushUp();
}

bool CTalkManager::IsMsgWinButtonDisabled(int id) {
  GameBase::CButton* button = _Button(id);
  // A missing button answers false, which also reads as "not disabled"; callers that need to know
  // whether it exists can use the -1 of TurnOnMsgWinButton or TurnOffMsgWinButton.
  return button != nullptr && button->IsDisable();
}

int CTalkManager::TurnOnMsgWinButton(int id) {
  GameBase::CButton* button = _Button(id);
  if (button == nullptr) return -1;
  button->PushDown();
  return m_pMessageManager->GetButtonIndex(id);
}

int CTalkManager::TurnOffMsgWinButton(int id) {
  GameBase::CButton* button = _Button(id);
  if (button == nullptr) return -1;
  button->PushUp();
  return m_pMessageManager->GetButtonIndex(id);
}

void CTalkManager::DisableMsgWinButton(int id) {
  if (GameBase::CButton* button = _Button(id)) button->Disable();
}

}  // namespace VaduZiriZOV4er::GameLibrary
