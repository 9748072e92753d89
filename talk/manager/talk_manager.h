// CTalkManager: the talk engine as one object. A task that a scene creates, hands its input, updates and draws
// each frame. It owns the compiled script and its command control, the translator factory bound to itself,
// and the four managers of a talk: pictures, messages, sounds and choices. It keeps the talk state record,
// plays script files, resets, captures and restores its whole state for saves, and offers the operations
// the command translators and the scenes call.
//
// Pacing: the owning scene calls HandleInput (or HandleInputWithoutAdvance while a choice scene owns the
// talk) once per frame before Update, and UpdateMsgWinButtons after it. HandleInput walks the input chain:
// the skip and auto modes, the choices, the message window, the hidden window and button plate, the wait
// check and the page advance; each step may take the input, and later steps then see no click, no cancel
// and pointer -1, -1.
//
// Game thread only. The picture manager's loader, the sound manager's worker and the file pool's thread are
// driven by requests made here; the sound operations take the sound manager's lock inside.
#pragma once

#include "base/templates/mediator.h"
#include "gamebase/task/task.h"
#include "talk/data/talk_data.h"
#include "talk/script/cg_image_manager_interface.h"
#include "talk/record/config_data.h"
#include "talk/script/script_command.h"
#include "talk/script/translator.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace VaduZiriZOV4er::Base::AppFrame {
class CInitializerScript;
}

namespace VaduZiriZOV4er::Base::Input {
class CVirtualKey;
class IMouse;
}  // namespace VaduZiriZOV4er::Base::Input

namespace VaduZiriZOV4er::Base::Sound {
class CSoundEx;
}

namespace VaduZiriZOV4er::Base::Graphics::Graphics3D {
class CDirect3DDrawFrame;
}

namespace VaduZiriZOV4er::GameBase {
class CButton;
class CTexturePool;
}

namespace VaduZiriZOV4er::GameLibrary {

class CGameData;
class CTalkMessageManager;
class CTalkSelectionManager;
class CTalkSoundManager;
class ITalkCgImageManager;

class CTalkManager : public GameBase::ITask,
                     public INotifyUpdateConfig,
                     public Base::Template::mediator<Base::Graphics::Graphics3D::CDirect3DDrawFrame>,
                     public ITalkTranslatorHost {
 public:
  // The black layer under every picture, of the screen size.
  static constexpr int kBaseLayer = -999999;
  static constexpr std::uint32_t kBaseLayerColour = 0xFF000000u;
  // Layers the wait watches: the movie, the strike effect and the two divide sliders.
  static constexpr int kMovieLayer = 104;
  static constexpr int kZangekiLayer = 100001;
  static constexpr int kSliderLayerX = 800;
  static constexpr int kSliderLayerY = 801;
  // Names the multi-voice player holds at most.
  static constexpr std::size_t kMultiVoiceMax = 20;
  // Logical keys the pacing reads.
  static constexpr int kKeyCancel = 1;
  static constexpr int kKeyPageUp = 2;
  static constexpr int kKeyPageDown = 3;
  static constexpr int kKeyCtrl = 4;
  // The message window's button kinds (the button ids of the button operations).
  enum ButtonId : int {
    kButtonSave = 0,
    kButtonLoad = 1,
    kButtonQuickSave = 2,
    kButtonQuickLoad = 3,
    kButtonBackSelection = 4,
    kButtonNextSelection = 5,
    kButtonAuto = 6,
    kButtonSkip = 7,
    kButtonHideWin = 8,
    kButtonConfig = 9,
    kButtonTitle = 10,
    kButtonExit = 11,
    kButtonLogMode = 12,
    kButtonVoice = 13,
    kButtonSystem = 14,
  };
  // Entries of the state record's Work block.
  static constexpr int kWorkBacklogOpen = 0;
  static constexpr int kWorkBacklogPage = 1;
  static constexpr int kWorkAutoMode = 2;

  // config, pool, keys and mouse are borrowed and must outlive the talk; gameData is the current game record
  // (borrowed, may be null). replay marks the replay talk. table: the translator table the talk's factory
  // binds (null: the process-wide table); settings: where the message and choice layouts are read (null: the
  // start-up object's settings). pictures: the picture manager the talk drives (null: the talk's own
  // CTalkCgImageManager over the pool; tests hand in a recording one).
  CTalkManager(CConfigData* config, GameBase::CTexturePool* pool, Base::Input::CVirtualKey* keys,
               Base::Input::IMouse* mouse, bool replay, CGameData* gameData,
               CTalkTranslatorCreator* table = nullptr,
               const Base::AppFrame::CInitializerScript* settings = nullptr,
               std::unique_ptr<ITalkCgImageManager> pictures = nullptr);
  ~CTalkManager() override;
  CTalkManager(const CTalkManager&) = delete;
  CTalkManager& operator=(const CTalkManager&) = delete;

  // -- life of a talk

  // Empties the talk: script, every picture layer, messages, sounds, the state record (skip and auto modes
  // kept), then the base layer again, the choices hidden, the file pool and the preloads purged.
  void Reset();
  // The state record cleared, the control emptied, the file pool and the preloads purged.
  void ClearScript();
  // Starts a script on top of the current scene (pictures, sounds and messages stay). False when the file
  // cannot be loaded; the state record keeps its name and nothing runs.
  bool PlayScript(const std::string& file);
  // The same, resuming at the record of the id.
  bool PlayScriptFrom(const std::string& file, std::int32_t id);
  // The talk state with the managers' current states.
  TalkManagerData GetData();
  // Reset, the script resumed at the record's ResumeId (nothing replayed), the managers' states restored,
  // skip and auto modes as saved; with the backlog open at capture the message voice is cut.
  void SetData(const TalkManagerData& data);
  // As SetData, but skip and auto modes end off and the backlog flag is not looked at.
  void SetDataResetModes(const TalkManagerData& data);

  // -- ITask

  void Initialize() override;
  void Update() override;
  void Draw() override;
  void OnResetDevice() override;
  void Suspend() override {}
  void Resume() override {}
  void Finalize() override {}
  void DrawCapture() override;

  // -- INotifyUpdateConfig: the typing of the text from the text speed.

  void NotifyUpdateConfig(CConfigData* config) override;
  // The typing the text speed s (0-100) gives: character wait, appear kind and appear frames, and the extra
  // typing updates a frame.
  struct TextTyping {
    int charWait;
    int motionKind;
    int motionFrames;
    int extraUpdates;
  };
  static TextTyping TypingOf(int textSpeed);

  // -- ITalkTranslatorHost

  CScriptCommandControl* GetCommandControl() override { return m_pCommandControl.get(); }
  CConfigData* GetConfigData() override { return m_pConfig; }
  ITalkCgImageManager* GetCgImageManager() override { return m_pCgImageManager.get(); }
  ITalkSoundPreload* GetSoundPreload() override;
  bool IsSkipping() override;
  std::uint64_t GetAvailableTextureMemory() override;
  CTalkManager* GetTalkManager() override { return this; }

  // -- accessors

  CTalkMessageManager* GetMessageManager() { return m_pMessageManager.get(); }
  CTalkSoundManager* GetSoundManager() { return m_pSoundManager.get(); }
  CTalkSelectionManager* GetSelectionManager() { return m_pSelectionManager.get(); }
  // The state record (the wait, the modes, the script position), live.
  TalkManagerData& GetTalkData() { return m_Data; }
  CGameData* GetGameData() { return m_pGameData; }
  void SetGameData(CGameData* gameData) { m_pGameData = gameData; }
  GameBase::CTexturePool* GetTexturePool() { return m_pTexturePool; }
  Base::Input::CVirtualKey* GetVirtualKey() { return m_pVirtualKey; }
  Base::Input::IMouse* GetMouse() { return m_pMouse; }
  bool IsReplay() const { return m_bReplay; }
  // Frames before auto mode turns the page (set by the message command).
  void SetAutoCount(int frames) { m_AutoCount = frames; }
  int GetAutoCount() const { return m_AutoCount; }
  bool IsMessageLayerVisible() const { return m_bMessageLayerVisible; }
  void SetMessageLayerVisible(bool visible) { m_bMessageLayerVisible = visible; }
  // The input block of one frame: a scene sets it while its input must not reach the talk (a scene change runs,
  // a question is open); the talk's next Update clears it. A scene that draws while it is still set (its update
  // left the talk alone this frame) leaves the message and the choices out.
  void BlockInputThisFrame() { m_bInputBlocked = true; }
  bool IsInputBlocked() const { return m_bInputBlocked; }
  // Set when the script has run out; cleared by PlayScript. Setting it by hand cuts the talk short: the scene
  // that waits for the end goes on.
  bool IsScriptEnded() const { return m_bScriptEnded; }
  void SetScriptEnded(bool ended) { m_bScriptEnded = ended; }
  // Skip and auto modes (the scenes switch them from the window's Skip and Auto buttons).
  bool IsSkipMode() const { return m_Data.SkipMode; }
  void SetSkipMode(bool on) { m_Data.SkipMode = on; }
  bool IsAutoMode() const { return m_Data.Work[kWorkAutoMode] != 0; }
  void SetAutoMode(bool on) { m_Data.Work[kWorkAutoMode] = on ? 1 : 0; }
  bool IsBacklogOpen();

  // -- picture operations (forwards to the picture manager)

  const std::string& GetScriptFileName() const;
  // A colour layer, made without transition.
  void CreateColorLayer(int layer, std::uint32_t colour, int width, int height);
  void CreateAuraLayer(int layer, bool withTransition, const std::string& file, int value);
  void CreateTextLayer(int layer, bool withTransition, const std::string& text, std::uint32_t colour,
                       std::uint32_t edgeColour, int drawStyle, int face, int fontWidth, int fontHeight);
  void CreateDivideSliderXLayer(int layer, bool withTransition, const std::string& file, int v1, int v2, int v3,
                                int v4, int v5, int v6);
  void CreateDivideSliderYLayer(int layer, bool withTransition, const std::string& file, int v1, int v2, int v3,
                                int v4, int v5, int v6);
  void DeleteLayer(int layer, bool immediate);
  // Every layer removed; the base layer made and shown again.
  void ClearAllLayers();
  void SetLayerPos(int layer, float x, float y);
  void SetLayerScale(int layer, float sx, float sy, float centreX, float centreY);
  void SetLayerRotate(int layer, int angle, float centreX, float centreY);
  void GetLayerSize(int layer, int* width, int* height);
  void SetLayerPosData(int layer, float x, float y);
  void SetLayerRotateData(int layer, int angle, float centreX, float centreY);
  // With the effects switch on the layer's in-motion starts; otherwise it is shown at once.
  void ShowLayer(int layer);
  void ShowLayerNow(int layer);
  // Starts the keyframe tracks; with the effects switch off they run to their end at once.
  void StartInfoAnime(int layer, bool loop);
  // Transition of the layer set; the time (frames) scaled by the effect speed.
  void BeginTransition(int kind, int time);
  // The flush fade (transition 56) with the four values scaled by the effect speed.
  void BeginFlushFade(int a, int b, int c, int d);

  // -- message operations

  // Shows the message window (at once while skipping or with the effects off); the message layer visible.
  void ShowMsgWindow();
  // Window shown at once, message layer visible.
  void ShowMsgWindowNow();
  // The start of a message set by the message command: the window requested, the new text typed.
  void StartMessage();
  // The backlog task and the saved backlog list put the message at their front.
  void PushLog(const MSG_INFO& message);
  // The window's phase image: the file loaded at once, at the position.
  bool SetPhaseWindow(const std::string& file, int x, int y);
  std::string GetPhaseWindow();
  // The backlog opened (the message voice cut), closed, scrolled one page older (backlog voice stopped).
  void OpenBacklog();
  void CloseBacklog();
  void BacklogBack();
  // The current message voice again, unless the backlog is open.
  void ReplayVoice();
  // The message voice cut by the voice-cut rules and marked finished; the backlog voice stopped.
  void CutVoice();
  // The message voice stopped at once and marked finished; the backlog voice stopped.
  void StopVoice();
  // The backlog is closed and the current message has a playable voice.
  bool IsVoiceReplayable();

  // -- sound operations (forwards to the sound manager; parameter orders of the sound commands)

  // Marks the file heard in the music room and loads it into the slot; false when it cannot be loaded.
  bool PlaySoundFile(int group, int slot, const std::string& file);
  bool SetSoundVolume(int slot, int group, int volume);
  // The volume stored and the playing sound moved to it over ms.
  bool FadeSoundVolume(int slot, int group, int volume, int ms);
  // The pan stored and reached over ms (0: at once).
  bool SetSoundPan(int pan, int group, int slot, int ms);
  // loops 0 loops for ever; with fadeMs the sound rises from silence.
  bool PlaySoundSlot(int slot, int loops, int fadeMs, double start, int group);
  bool StopSound(int group, int slot, int fadeMs);
  void StopSoundGroup(int group, int fadeMs);
  bool IsSoundPlaying(int group, int slot);
  // The slot's description names the file and loops.
  bool IsSameSoundPlaying(int group, int slot, const std::string& file);
  void FadeOutSounds(int ms);
  void FadeInSounds(int ms);
  // The slot emptied, then the file recorded without playing.
  void SetSoundData(int group, int slot, const std::string& file);
  void ClearSoundLoopFlags(int group);

  // -- multi-voice player: the names play one after another on the talk's own sound.

  // The list replaced by the first 20 names.
  void SetMultiVoiceList(const std::vector<std::string>& names);
  const std::vector<std::string>& GetMultiVoiceList() const { return m_MultiVoiceList; }
  void PlayMultiVoice(int volume, int pan);
  void StopMultiVoice();
  bool IsMultiVoiceActive() const { return m_bMultiVoiceActive; }
  int GetMultiVoiceIndex() const { return m_MultiVoiceIndex; }
  Base::Sound::CSoundEx* GetMultiVoiceSound() { return m_pMultiVoice.get(); }
  // The level (0-1000) of a voice of the type at the volume (percent): volume x voice factor x switch x 10.
  int MultiVoiceLevel(int volume, int voiceType) const;

  // -- waits

  void SetWait(bool fixed, int frames, bool hold, bool endOnClick, bool endOnCancel, bool endOnMovie,
               bool endOnSlider);
  void SetZangekiWait(bool on) { m_Data.ZangekiWait = on; }

  // -- pacing

  // The whole input chain; false when input is left over that nothing used.
  bool HandleInput(bool click, bool cancel, int x, int y);
  // The chain without the page advance; false when input is left after the wait check.
  bool HandleInputWithoutAdvance(bool click, bool cancel, int x, int y);
  bool IsAutoAdvanceDue();
  bool IsWaiting();
  // Ends the wait when one of its end events holds; true then.
  bool CheckWaitInterrupt(bool click, bool cancel);
  // The page advance: the backlog's keys, typing completed, the text cleared on a click, skipping or auto.
  bool HandleAdvanceInput(bool click, bool cancel, int x, int y);
  // Keeps the Skip, Auto, LogMode and Voice buttons in step with the state.
  void UpdateMsgWinButtons();

  // -- message-window buttons by id (button kind); an id without a button gives false, -1 or nothing.

  bool IsMsgWinButtonPointed(int id);
  // The pointer entered the button this frame.
  bool IsMsgWinButtonPointedFirst(int id);
  bool IsMsgWinButtonOn(int id);
  bool IsMsgWinButtonTurnedOn(int id);
  bool IsMsgWinButtonTurnedOff(int id);
  bool IsMsgWinButtonDisabled(int id);
  int TurnOnMsgWinButton(int id);
  // Also enables the button.
  int TurnOffMsgWinButton(int id);
  void DisableMsgWinButton(int id);
  // Which group of window buttons the scene means to take input (0 or 1); the window keeps one group today.
  void SetMsgWinButtonGroup(int group) { m_MsgWinButtonGroup = group; }
  int GetMsgWinButtonGroup() const { return m_MsgWinButtonGroup; }
  // Clears the wait's hold when the message window is shown and not opening (the page may then go on).
  void ReleaseHoldIfWindowShown();

 private:
  // What the background voices were last told (each change is made once, so that its fade runs to its end).
  enum class BackgroundVoices { kUnset, kMuted, kFadedOut, kUnmuted };

  void _CreateBaseLayer();
  void _Restore(const TalkManagerData& data, bool keepModes);
  void _PlayMultiVoiceName();
  void _StepMultiVoice();
  void _CountDownWait();
  void _UpdateBackgroundVoices();
  void _ExecuteScript();
  bool _HandleInputChain(bool click, bool cancel, int x, int y, bool advance);
  bool _IsWindowShownAndStill();
  bool _IsEffectsOn() const;
  int _EffectSpeed() const;
  int _Setting(int n) const;
  void _PurgePreloads();
  // The window button of a kind; null without one.
  GameBase::CButton* _Button(int id);

  CConfigData* m_pConfig;
  GameBase::CTexturePool* m_pTexturePool;
  Base::Input::CVirtualKey* m_pVirtualKey;
  Base::Input::IMouse* m_pMouse;
  CGameData* m_pGameData;
  bool m_bReplay;

  CTalkTranslatorFactory m_Factory;
  std::unique_ptr<CScriptCommandControl> m_pCommandControl;
  std::unique_ptr<ITalkCgImageManager> m_pCgImageManager;
  std::unique_ptr<CTalkMessageManager> m_pMessageManager;
  std::unique_ptr<CTalkSoundManager> m_pSoundManager;
  std::unique_ptr<CTalkSelectionManager> m_pSelectionManager;
  TalkManagerData m_Data;

  std::vector<std::string> m_MultiVoiceList;
  int m_MultiVoiceIndex = 0;
  bool m_bMultiVoiceActive = false;
  int m_MultiVoiceVolume = 0;
  int m_MultiVoicePan = 0;
  std::unique_ptr<Base::Sound::CSoundEx> m_pMultiVoice;

  BackgroundVoices m_BackgroundVoices = BackgroundVoices::kUnset;
  int m_MutedVoiceType = 0;

  int m_AutoCount = 0;
  bool m_bScriptEnded = false;
  bool m_bMessageLayerVisible = true;
  bool m_bInputBlocked = false;
  int m_MsgWinButtonGroup = 0;
};

}  // namespace VaduZiriZOV4er::GameLibrary
