/*
 * Runs the story scene: it prepares the record and the talk managers for the requested kind of
 * start, then alternates between inner scenes and the step table that decides what comes next. A
 * launcher gives a script to a talk manager, records the inner kind and jumps to it. Once the
 * inner scene control is idle and no scene change is running, Update runs the step table again.
 * Because the inner kind is kept in the record, a restored game can restart at the same kind of
 * scene. Saving thumbnails and coming back from a replay are handled here as well.
 */
#include "game/story/game_main_scene.h"

#include "base/app/initializer.h"
#include "base/debug/debug_print.h"
#include "base/thread/critical_section.h"
#include "game/app/app.h"
#include "game/scene/scene_id.h"
#include "game/scene/target_select.h"
#include "game/story/story_inner_scenes.h"
#include "gamebase/task/scene_task_control.h"
#include "graphics2d/blit/fill.h"
#include "graphics2d/surface/pixel_format.h"
#include "graphics3d/device/d3d_device.h"
#include "graphics3d/device/draw_frame.h"
#include "graphics3d/texture/d3d_surface.h"
#include "talk/image/cg_image_manager.h"
#include "talk/manager/talk_manager.h"
#include "talk/message/message_manager.h"
#include "talk/message/msg_win_task.h"
#include "talk/record/setting_index.h"
#include "platform/win32/path.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <utility>

using namespace VaduZiriZOV4er;
using namespace Story;
namespace GameLibrary = VaduZiriZOV4er::GameLibrary;
namespace GameBase = VaduZiriZOV4er::GameBase;
namespace G3D = VaduZiriZOV4er::Base::Graphics::Graphics3D;
namespace Setting = GameLibrary::Setting;

namespace {

constexpr std::uint32_t kOpaqueBlack = 0xFF000000u;
// The message window's system button, turned off at a start.
constexpr int kSystemButton = GameLibrary::CTalkManager::kButtonSystem;
// Settings entries the story scene writes: the replay gallery's selected entry (raised by 100 while its replay
// runs) and the mark a replay's end leaves for its callers.
constexpr int kReplayEndMark = Setting::kLeavingForTitle;
// The screen families of the thumbnail: 0 wide (16:9), 1 4:3 (its upper 16:9 part is taken).
constexpr int kFamilyWide = 0;
constexpr int kFamilyFourThree = 1;
// The fade into the title's jump scene of a replay that has nothing to play.
constexpr int kNothingToReplayFrames = 30;

// One observer serves all story scenes. As a function-local static it is built on first use, so it
// does not depend on the order in which other files' statics are built.
CGameMainScene::Observer& SceneObserver() {
  static CGameMainScene::Observer observer;
  return observer;
}

}  // namespace

// ---- the factory ------------------------------------------------------------------------------------------

GameBase::ITask* CGameMainSceneFactory::Create(int kind) {
  // Kinds outside the range from talk to action selection give no scene, which is why
  // _RestartRecordedInnerScene corrects a recorded kind before it jumps.
  if (kind < GAME_MAIN_TALK || kind > GAME_MAIN_SELECTION_ACTION) return nullptr;
  return CreateStoryInnerScene(kind, GetMediator());
}

// ---- construction -----------------------------------------------------------------------------------------

CGameMainScene* CGameMainScene::CreateForSceneId(int id, CApp* app) {
  // The flags are restore, restoreSelection, skipTitle, playView and trial, in that order. At most
  // one is true here, and none at all means a new game.
  switch (id) {
    case SCENE_GAME_MAIN:
      return new CGameMainScene(app, false, false, false, false, false);
    case SCENE_GAME_MAIN_PLAY_VIEW:
      return new CGameMainScene(app, false, false, false, true, false);
    case SCENE_GAME_MAIN_SKIP_TITLE:
      return new CGameMainScene(app, false, false, true, false, false);
    case SCENE_GAME_MAIN_RESTORE:
      return new CGameMainScene(app, true, false, false, false, false);
    case SCENE_GAME_MAIN_RESTORE_SELECTION:
      return new CGameMainScene(app, false, true, false, false, false);
    case SCENE_GAME_MAIN_TRIAL:
      return new CGameMainScene(app, false, false, false, false, true);
    default:
      return nullptr;
  }
}

CGameMainScene::CGameMainScene(CApp* app, bool restore, bool restoreSelection, bool skipTitle, bool playView,
                               bool trial)
    : IGameTask(app),
      CStoryFlow(app != nullptr ? &app->m_GameData : nullptr, app != nullptr ? &app->m_Config : nullptr),
      m_PlayView(playView),
      m_Restore(restore),
      m_RestoreSelection(restoreSelection),
      m_SkipTitle(skipTitle),
      m_Trial(trial),
      m_SceneFactory(std::make_unique<CGameMainSceneFactory>(this)),
      m_SceneControl(std::make_unique<GameBase::CSceneTaskControl>()) {
  // The control borrows both factories from this scene, so the destructor has to drop the control
  // before the members go.
  m_SceneControl->m_pTaskFactory = m_SceneFactory.get();
  m_SceneControl->m_TaskControl.SetTrans3DFactory(&m_TransFactory);
}

CGameMainScene::~CGameMainScene() {
  // The inner scenes go first: they use the talk managers and this scene.
  m_SceneControl.reset();
  // A scene that goes away in the middle of a skip-ahead run still holds the run's talk manager.
  // After a finished or cancelled run the pointer is null and the delete does nothing.
  delete m_SkipAheadTalk;
  m_SkipAheadTalk = nullptr;
  CApp* app = GetMediator();
  if (app == nullptr) return;
  // Cleared only while it still points here, so a scene that has registered itself in the meantime
  // keeps its entry.
  if (app->m_pGameMainScene == this) app->m_pGameMainScene = nullptr;
  // Only a scene that Initialize has counted gives its count back; one destroyed before that must
  // not lower the number.
  if (m_Counted) {
    int& count = m_PlayView ? app->m_ReplayStoryCount : app->m_StoryCount;
    if (count > 0) --count;
  }
}

// The first flag that is set wins: a scene built with both restore and restoreSelection starts as
// a selection restore.
GameMainStartMode CGameMainScene::GetStartMode() const {
  if (m_PlayView) return START_PLAY_VIEW;
  if (m_RestoreSelection) return START_RESTORE_SELECTION;
  if (m_Restore) return START_RESTORE;
  if (m_Trial) return START_TRIAL;
  if (m_SkipTitle) return START_SKIP_TITLE;
  return START_NEW_GAME;
}

void CGameMainScene::SetObserver(Observer observer) { SceneObserver() = std::move(observer); }

void CGameMainScene::_Notify(const Event& event) {
  if (SceneObserver()) SceneObserver()(*this, event);
}

// ---- the start ----------------------------------------------------------------------------------------------

void CGameMainScene::_ClearRecords() {
  // Precondition: the mediator is set. Initialize checks this before it calls this method,
  // _ResetMainTalk or _HideMainTalkButtons, none of which tests it again.
  CApp* app = GetMediator();
  app->m_GameData.Clear();
  for (int i = 0; i < CApp::kHistoryCount; ++i) app->m_pHistory[i].Clear();
}

void CGameMainScene::_ResetMainTalk() {
  GameLibrary::CTalkManager* talk = GetMediator()->m_pTalkManager;
  if (talk == nullptr) return;
  talk->Reset();
  talk->SetSkipMode(false);
  talk->SetAutoMode(false);
}

void CGameMainScene::_HideMainTalkButtons() {
  GameLibrary::CTalkManager* talk = GetMediator()->m_pTalkManager;
  if (talk == nullptr) return;
  talk->TurnOffMsgWinButton(kSystemButton);
  talk->GetMessageManager()->GetWinTask().BeginHideButtonPlate();
}

void CGameMainScene::Initialize() {
  CApp* app = GetMediator();
  if (app == nullptr) return;
  // Keeps a second Initialize from counting the scene twice, since the destructor takes off only
  // one.
  if (!m_Counted) {
    ++(m_PlayView ? app->m_ReplayStoryCount : app->m_StoryCount);
    m_Counted = true;
  }
  // A replay does not register itself, so the entry of a story scene that is already there stays
  // in place.
  if (!m_PlayView) app->m_pGameMainScene = this;
  GameLibrary::CTalkManager* talk = app->m_pTalkManager;
  switch (GetStartMode()) {
    case START_PLAY_VIEW: {
      if (app->m_pReplayTalkManager == nullptr) {
        DebugPrintAlways("CGameMainScene: a replay not started from the replay gallery has nothing to play; the game "
                         "goes on to the title");
        // Makes Update return at once, so the step table does not run on an unprepared record
        // while the jump to the title is under way.
        m_NothingToReplay = true;
        app->JumpScene(SCENE_JUMP_TO_TITLE, 1, kNothingToReplayFrames);
        return;
      }
      _ResetMainTalk();
      if (GameLibrary::CTalkManager* replay = app->m_pReplayTalkManager) {
        replay->Reset();
        replay->SetSkipMode(false);
        replay->SetAutoMode(false);
        // Reset empties the backlog; a window or backlog still up closes.
        if (replay->IsBacklogOpen()) replay->CloseBacklog();
        if (replay->GetMessageManager()->IsWindowVisible()) replay->GetMessageManager()->HideAll();
      }
      _ClearRecords();
      SetStep(app->m_Config.GetGlobal(GI_START_STEP));
      return;  // no event-picture refresh
    }
    case START_RESTORE_SELECTION:
      RestoreSelection();
      // The modes are switched off after the restore, so that a mode carried by the restored talk
      // data cannot stay on.
      if (talk != nullptr) {
        talk->SetSkipMode(false);
        talk->SetAutoMode(false);
      }
      app->m_Config.SetSetting(Setting::kNeverRunInactive, 0);
      break;
    case START_RESTORE:
      RestoreTalkState();
      if (talk != nullptr) {
        talk->SetSkipMode(false);
        talk->SetAutoMode(false);
      }
      app->m_Config.SetSetting(Setting::kNeverRunInactive, 0);
      _HideMainTalkButtons();
      SetDay(IntA(IA_DAY));
      break;
    case START_TRIAL:
      _ClearRecords();
      _ResetMainTalk();
      SetStep(app->m_Config.GetGlobal(GI_START_STEP));
      break;
    case START_NEW_GAME:
    case START_SKIP_TITLE:
      // Clearing has to come first: the target, the flags and the day mark written below live in
      // the record that it empties.
      _ClearRecords();
      _ResetMainTalk();
      _HideMainTalkButtons();
      // -1 stands for no target, the same value ApplyChoiceResult writes when a pick drops the
      // guide.
      IntB(IB_ROUTE_GUIDE_TARGET) = app->m_pTargetSelect != nullptr ? app->m_pTargetSelect->keptTarget : -1;
      SetSub(0);
      // A pick of 0 is a valid answer, so -1 is needed to mark a choice that has not been made
      // yet.
      for (int i = 0; i < FLAG_CHOICE_RECORD_COUNT; ++i) SetFlagValue(FLAG_CHOICE_RECORD_FIRST + i, -1);
      if (m_SkipTitle) {
        SetStep(kStepSkipTitle);
        IntA(IA_DAY2_PASSED) = 1;
      } else {
        SetStep(kStepNewGame);
        IntA(IA_DAY2_PASSED) = 0;
      }
      break;
  }
  _RefreshEventPicture();
}

// Rebuilds the event picture's layer under the name ApplyCgVariant gives it. Position and scale
// are read from the old layer first and set again on the new one. Without the content-pack bit, or
// with a picture that is not in the gallery, everything stays as it is.
void CGameMainScene::_RefreshEventPicture() {
  CApp* app = GetMediator();
  GameLibrary::CTalkManager* talk = app->m_pTalkManager;
  if (talk == nullptr || (app->m_Config.GetGlobal(GI_CONTENT_PACKS) & kContentPackSys1) == 0) return;
  // A picture manager of another type gives null here, and the picture is then left alone.
  auto* pictures = dynamic_cast<GameLibrary::CTalkCgImageManager*>(talk->GetCgImageManager());
  if (pictures == nullptr) return;
  std::string name = pictures->GetCgName();
  if (name.empty() || !app->m_Config.IsGalleryCg(name)) return;
  int x = 0;
  int y = 0;
  pictures->GetPos(kEventPictureLayer, &x, &y);
  GameLibrary::GraphicsData scale;
  // The scale is copied rather than kept as a pointer, because DeleteLayer below removes the
  // record it would point to.
  if (const GameLibrary::GraphicsData* record = pictures->FindRecord(kEventPictureLayer)) scale = *record;
  app->m_Config.ApplyCgVariant(&name);
  // The old layer leaves with the next transition (a running one is finished first) and its record goes; each
  // of these takes the manager's lock.
  if (pictures->IsTransition()) pictures->EndTransition();
  pictures->DeleteLayer(kEventPictureLayer, false);
  pictures->CreateCgImage(kEventPictureLayer, true, name);
  pictures->SetPos(kEventPictureLayer, static_cast<float>(x), static_cast<float>(y));
  pictures->SetBright(kEventPictureLayer, 256);
  pictures->SetScale(kEventPictureLayer, scale.scaleX, scale.scaleY, static_cast<float>(scale.scaleCenter.first),
                     static_cast<float>(scale.scaleCenter.second));
  pictures->Show(kEventPictureLayer);
  talk->BeginTransition(0, 0);
}

// ---- the frame ----------------------------------------------------------------------------------------------

void CGameMainScene::Update() {
  if (m_NothingToReplay) return;
  // The inner scene is updated before the idle test, so a scene that is gone after this call lets
  // the step table run in the same frame.
  m_SceneControl->Update();
  const bool idle = !m_SceneControl->m_HasCurrent || m_SceneControl->m_CurrentId == 0;
  // A launcher called from the step table only asks for the next inner scene. Without the test for
  // a running change, the table could run again before that scene has taken over, and a step would
  // be passed over.
  if (idle && !IsSceneChanging()) {
    _Notify({Event::kStepTable, {}, nullptr, 0, 0, 0});
    ExecuteStep();
  }
}

// Runs the table without the idle test of Update. innerKind is only reported to the observer and
// has no influence on the step that runs.
void CGameMainScene::RunStepTable(int innerKind) {
  _Notify({Event::kInnerStepTable, {}, nullptr, innerKind, 0, 0});
  ExecuteStep();
}

void CGameMainScene::Draw() {
  // The inner scene control clears the whole target before it draws.
  m_SceneControl->Draw();
}

void CGameMainScene::DrawCapture() { Draw(); }

void CGameMainScene::OnResetDevice() { m_SceneControl->OnResetDevice(); }

// Looks at both levels, the change between inner scenes and the application's change of the whole
// scene. While a jump to the title is in transition, the step table therefore stays halted.
bool CGameMainScene::IsSceneChanging() {
  if (m_SceneControl->IsTransition()) return true;
  CApp* app = GetMediator();
  return app != nullptr && app->m_pSceneControl != nullptr && app->m_pSceneControl->IsTransition();
}

// Leaves the record alone: callers have either written IB_INNER_SCENE_KIND themselves or just
// taken the kind from there.
void CGameMainScene::_JumpInner(int kind, int transKind, int transFrames) {
  m_SceneControl->JumpScene(kind);
  m_SceneControl->SetTransition(transKind, transFrames);
  _Notify({Event::kInnerJump, {}, nullptr, kind, transKind, transFrames});
}

void CGameMainScene::StartInnerScene(int kind, int transKind, int transFrames) {
  // Recorded before the jump, so that a game restored from this record restarts at this kind of
  // scene.
  IntB(IB_INNER_SCENE_KIND) = kind;
  _JumpInner(kind, transKind, transFrames);
}

// The replay kind is decided first, whatever the skip-ahead state says. Only state 1 selects the
// run's own manager, which may be null; state 2, left by CancelPlayViewRun, gives the main talk.
GameLibrary::CTalkManager* CGameMainScene::GetTalkOfKind(int kind) {
  CApp* app = GetMediator();
  if (app == nullptr) return nullptr;
  if (kind == GAME_MAIN_TALK_PLAY_VIEW) return app->m_pReplayTalkManager;
  if (IntB(IB_SKIP_AHEAD) == 1) return m_SkipAheadTalk;
  return app->m_pTalkManager;
}

// ---- the launchers ------------------------------------------------------------------------------------------

void CGameMainScene::_Launch(const char* format, const std::string& file) {
  // The script is started before the jump, so that the inner scene finds it already in the talk
  // manager. The format has to take exactly three ints, for step, sub and sub2; the three
  // launchers below differ only in which of them their log text highlights.
  CApp* app = GetMediator();
  if (app == nullptr) return;
  const int kind = m_PlayView ? GAME_MAIN_TALK_PLAY_VIEW : GAME_MAIN_TALK;
  if (!m_PlayView) DebugPrintLog(format, GetStep(), GetSub(), GetSub2());
  GameLibrary::CTalkManager* talk = m_PlayView                  ? app->m_pReplayTalkManager
                                    : IntB(IB_SKIP_AHEAD) == 0 ? app->m_pTalkManager
                                                               : m_SkipAheadTalk;
  // A file that cannot be loaded is logged by the talk, whose script then counts as ended.
  if (talk != nullptr) talk->PlayScript(file);
  IntB(IB_INNER_SCENE_KIND) = kind;
  _Notify({Event::kLaunch, file, talk, kind, 0, 0});
  _JumpInner(kind, 0, 0);
}

void CGameMainScene::PlayStepScript(const std::string& file) { _Launch("<<STEP:%d>>__sub:%d__sub2:%d", file); }
void CGameMainScene::PlaySubScript(const std::string& file) { _Launch("step:%d__<<SUB:%d>>__sub2:%d", file); }
void CGameMainScene::PlaySub2Script(const std::string& file) { _Launch("step:%d__sub:%d__<<SUB2:%d>>", file); }

// ---- the talk state -----------------------------------------------------------------------------------------

void CGameMainScene::StoreTalkState() {
  CApp* app = GetMediator();
  if (app == nullptr || app->m_pTalkManager == nullptr) return;
  // The counterpart of RestoreTalkState: a record kept without this step would carry the talk data
  // of an earlier moment.
  const GameLibrary::TalkManagerData state = app->m_pTalkManager->GetData();
  *app->m_GameData.m_pTalkData = state;
}

void CGameMainScene::RestoreTalkState() {
  CApp* app = GetMediator();
  if (app == nullptr) return;
  // The mark is part of the record and may hold anything, so the sum is checked before it is used
  // as an index. When it is out of range only the mark is left out; the restore itself goes on.
  const int mark = GI_RESTORE_MARK_BASE + IntB(IB_RESTORE_MARK);
  if (mark >= 0 && mark < GameLibrary::CConfigData::kGlobalCount) {
    app->m_Config.SetGlobal(mark, 1);
  } else {
    DebugPrintAlways("CGameMainScene::RestoreTalkState() 復元マークが範囲外です:%d", IntB(IB_RESTORE_MARK));
  }
  // The talk gets its state back before the inner scene restarts, so that the scene does not begin
  // on the talk's previous state.
  if (app->m_pTalkManager != nullptr) app->m_pTalkManager->SetData(*app->m_GameData.m_pTalkData);
  _RestartRecordedInnerScene("CGameMainScene::RestoreTalkState()");
}

void CGameMainScene::_RestartRecordedInnerScene(const char* caller) {
  int kind = IntB(IB_INNER_SCENE_KIND);
  if (kind < GAME_MAIN_TALK || kind > GAME_MAIN_SELECTION_ACTION) {
    // A record from elsewhere would otherwise start no inner scene and stall the story.
    DebugPrintAlways("%s 内部シーンの種類が範囲外です:%d", caller, kind);
    kind = GAME_MAIN_TALK;
    // Written back so that the record agrees with the scene that is really started.
    IntB(IB_INNER_SCENE_KIND) = kind;
  }
  _JumpInner(kind, 0, 0);
}

// ---- the thumbnail ------------------------------------------------------------------------------------------

bool CGameMainScene::SaveThumbnail(const std::string& path) {
  // Without settings both sizes are 0, which the overload below turns down, so no file is written.
  const Base::AppFrame::CInitializerScript* settings = Base::AppFrame::GetInitializerScript();
  const int width = settings != nullptr ? settings->GetInt("SaveSmallImageSizeW") : 0;
  const int height = settings != nullptr ? settings->GetInt("SaveSmallImageSizeH") : 0;
  return SaveThumbnail(path, width, height);
}

bool CGameMainScene::SaveThumbnail(const std::string& path, int width, int height) {
  CApp* app = GetMediator();
  G3D::CD3DDevice* device = app != nullptr ? app->m_DrawFrame.GetDevice() : nullptr;
  if (device == nullptr) return false;
  if (width <= 0 || height <= 0) {
    DebugPrint("CGameMainScene::SaveThumbnail() サムネイルの大きさが不正です:%d x %d", width, height);
    return false;
  }
  // Remembers whether this call began the device scene. Only then may it end it, since a caller
  // that is already inside a scene goes on drawing after the return.
  bool opened = false;
  {
    Base::Thread::CCriticalLock lock(device->GetLock());
    if (device->IsLost()) return false;
    if (!device->IsInScene()) {
      if (!device->BeginScene()) return false;
      opened = true;
    }
  }
  // The inner scene is drawn afresh on black, so the thumbnail does not depend on what the target
  // held before.
  app->m_DrawFrame.Clear(kOpaqueBlack);
  m_SceneControl->DrawCapture();

  bool written = false;
  const int family = app->m_Config.GetSetting(Setting::kAltMessageLayout);
  if (family == kFamilyWide || family == kFamilyFourThree) {
    G3D::CD3DSurface target;
    IDirect3DSurface8* surface = device->GetRenderTargetSurface();
    if (surface == nullptr) surface = device->GetBackBuffer();
    SIZE size{};
    if (target.Attach(surface) && target.GetSize(&size) != nullptr && size.cx > 0 && size.cy > 0) {
      // Each side is limited to the target's size, so the picture is never enlarged: a request of
      // 400 x 300 on a 320 x 240 target becomes 320 x 240.
      width = std::min<int>(width, size.cx);
      height = std::min<int>(height, size.cy);
      const int sourceWidth = size.cx;
      // With a 1024 x 768 target the 4:3 family takes 0.75 * 768 = 576 rows, and 1024 x 576 is
      // 16:9. The wide family uses the full height.
      const int sourceHeight = family == kFamilyWide ? size.cy : static_cast<int>(0.75 * size.cy);
      // The render target is not locked itself: its source rectangle is copied into a surface first.
      G3D::CD3DSurface source;
      G3D::CD3DSurface small;
      const int format = target.GetFormat();
      const int bytes = Base::Graphics::Graphics2D::FormatBytes(format);
      // The pixels are copied byte for byte below, so both surfaces must really have the target's
      // format; a surface created in another one ends the attempt. The source is locked last,
      // after the copy into it is done.
      if (bytes > 0 && source.Create(format, sourceWidth, sourceHeight) && source.GetFormat() == format &&
          G3D::CopyD3DSurfaceRect(&source, &target, 0, 0, 0, 0, sourceWidth, sourceHeight) &&
          small.Create(format, width, height) && small.GetFormat() == format && source.Lock()) {
        if (small.Lock()) {
          // Point sampling of the source rectangle at the centre of each thumbnail pixel.
          for (int y = 0; y < height; ++y) {
            // For 480 source rows and 120 thumbnail rows, y = 0 reads row 480 / 240 = 2 and y =
            // 119 reads row 239 * 480 / 240 = 478. As 2 * y + 1 stays below 2 * height, the result
            // stays below sourceHeight. The 64-bit product keeps large sizes from overflowing.
            const int sy = static_cast<int>((static_cast<std::int64_t>(2 * y + 1) * sourceHeight) / (2 * height));
            // Each surface is stepped by its own pitch, because a row in memory can be longer than
            // its pixels.
            const std::uint8_t* from = source.GetBits() + static_cast<std::ptrdiff_t>(sy) * source.GetPitch();
            std::uint8_t* to = small.GetBits() + static_cast<std::ptrdiff_t>(y) * small.GetPitch();
            for (int x = 0; x < width; ++x) {
              const int sx = static_cast<int>((static_cast<std::int64_t>(2 * x + 1) * sourceWidth) / (2 * width));
              std::memcpy(to + x * bytes, from + sx * bytes, static_cast<std::size_t>(bytes));
            }
          }
          small.Unlock();
          source.Unlock();
          written = Base::Graphics::Graphics2D::SaveSurfaceAsBMP(&small, path.c_str());
        } else {
          source.Unlock();
        }
      }
    }
    // Also reached with a layout setting other than 0 or 1, for which no picture is attempted.
    if (!written) DebugPrintAlways("CGameMainScene::SaveThumbnail() サムネイルを保存できません : %s",
                                  platform::PathForPeople(path).c_str());
  }
  // There is no return between BeginScene and this point, so a scene opened above is closed after
  // a failure too.
  if (opened) device->EndScene();
  return written;
}

// ---- the return state ---------------------------------------------------------------------------------------

void CGameMainScene::_LoadReturnState() {
  CApp* app = GetMediator();
  // Each file that does not read is logged with its name and takes the kept copy; without one a history entry
  // is cleared, the current record kept.
  GameLibrary::CGameData staging;
  // Index 0 is the current record and the history follows, shifted by one: index 3 reads the
  // history file number 2.
  for (int index = 0; index < CApp::kRecordCount; ++index) {
    const std::string file = index == 0 ? CApp::PlayViewFile() : CApp::PlayViewHistoryFile(index - 1);
    if (app->ReadRecordFile(index, file, &staging)) continue;
    GameLibrary::CGameData& record = app->GetRecord(index);
    if (const GameLibrary::CGameData* kept = app->GetKeptPlayViewRecord(index)) {
      DebugPrintAlways("CGameMainScene::_LoadReturnState() 読み込めないため保持した状態を使います : %s",
                       platform::PathForPeople(file).c_str());
      record.Copy(*kept);
    } else if (index > 0) {
      DebugPrintAlways("CGameMainScene::_LoadReturnState() 読み込めないため初期化します : %s",
                       platform::PathForPeople(file).c_str());
      record.Clear();
    } else {
      DebugPrintAlways("CGameMainScene::_LoadReturnState() 読み込めないため今の状態のままです : %s",
                       platform::PathForPeople(file).c_str());
    }
  }
  // Runs after the loop, so the main talk gets the data of whatever the current record ended up
  // as: read from its file, taken from the kept copy or left unchanged.
  if (app->m_pTalkManager != nullptr) app->m_pTalkManager->SetData(*app->m_GameData.m_pTalkData);
}

void CGameMainScene::JumpToTitle() {
  if (CApp* app = GetMediator()) app->JumpScene(SCENE_JUMP_TO_TITLE, 1, 30);
}

void CGameMainScene::RestorePlayViewState() {
  CApp* app = GetMediator();
  if (app == nullptr) return;
  app->m_Config.SetSetting(kReplayEndMark, 1);
  app->m_ReplayTalkWanted = false;
  _LoadReturnState();
  if (app->m_pReplayTalkManager != nullptr) app->m_pReplayTalkManager->Reset();
  // Takes back the 100 that marks a running replay, so 107 becomes entry 7 again. This may happen
  // only once per replay, as another call would subtract a further 100.
  app->m_Config.SetSetting(Setting::kReplayGalleryEntry, app->m_Config.GetSetting(Setting::kReplayGalleryEntry) - 100);
  // Comes last, when the record, the talk and the settings already hold the state for the scene
  // that is returned to.
  app->ReturnScene();
}
