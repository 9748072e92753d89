/*
 * Plays one compiled scenario through a talk manager of its own. Start builds the talk and
 * registers for window changes; Update feeds it input, advances it and follows its window buttons
 * until the script ends. Around a window change the talk's state and movie move into the kept
 * members and then into a new talk, so m_pTalk is null in between and the frame methods test for
 * it.
 */
#include "game/app/scenario_player.h"

#include "base/debug/debug_print.h"
#include "base/file/file.h"
#include "game/app/app.h"
#include "platform/win32/codepage.h"
#include "platform/win32/path.h"
#include "platform/win32/input.h"
#include "talk/manager/talk_input.h"
#include "talk/manager/talk_manager.h"
#include "talk/record/setting_index.h"

#include <cstdio>
#include <cstring>
#include <utility>

using namespace VaduZiriZOV4er;
namespace Setting = GameLibrary::Setting;

namespace {
// The first line of a scenario source (a compiled scenario starts with its binary magic instead).
constexpr char kSourceFirstLine[] = "orvane-scenario";

}  // namespace

std::string CScenarioPlayer::DescribeUnplayable(const std::string& file) {
  const std::string native = platform::Cp932ToUtf8(platform::PathForPeople(file));
  Base::File::CFile reader;
  if (reader.Load(file) != 1) return "cannot open the scenario " + native + " (no such file)";
  // One less than the literal's size leaves out its terminating zero, so only the visible
  // characters are compared.
  char head[sizeof kSourceFirstLine - 1] = {};
  const bool source = reader.GetSize() >= sizeof head && reader.Read(head, 1, sizeof head) == sizeof head &&
                      std::memcmp(head, kSourceFirstLine, sizeof head) == 0;
  reader.Close();
  const std::size_t dot = native.rfind('.');
  // The length test makes the extension end the name; without it "a.scn2" would pass the
  // comparison too.
  const bool scn = dot != std::string::npos && dot + 4 == native.size() &&
                   (native.compare(dot, 4, ".scn") == 0 || native.compare(dot, 4, ".SCN") == 0);
  // Either sign is enough: the first line reveals a renamed source, the extension one whose first
  // line does not match.
  if (source || scn) {
    const std::string compiled = (dot != std::string::npos ? native.substr(0, dot) : native) + ".txt";
    return native + " is a scenario source, not a compiled scenario: compile it first with \"orvane-scenario compile " +
           native + " " + compiled + "\" and give " + compiled;
  }
  return native + " is not a compiled scenario (log.txt in the user data folder says why)";
}

CScenarioPlayer::CScenarioPlayer(std::string file, std::string name, GameLibrary::CConfigData* config,
                                 Base::Input::CMouse* mouse, Base::Input::CVirtualKey* keys)
    : m_File(std::move(file)), m_Name(std::move(name)), m_pConfig(config), m_pMouse(mouse), m_pVirtualKey(keys) {}

CScenarioPlayer::~CScenarioPlayer() {
  // Only a Start that succeeded has registered the player. It leaves the manager before its
  // members go, so no window change reaches a half-destroyed player.
  if (m_Listening) CChangeWindowManager::GetInstance()->Remove(this);
  // The talk goes before the records, pool and devices it borrows.
  m_pTalk.reset();
}

void CScenarioPlayer::_MakeTalk() {
  m_pTalk = std::make_unique<GameLibrary::CTalkManager>(m_pConfig, &m_TexturePool, m_pVirtualKey, m_pMouse, false,
                                                          &m_GameData);
  m_pTalk->Initialize();
}

bool CScenarioPlayer::Start() {
  m_GameData.Clear();
  _MakeTalk();
  // The talk plays by m_Name, while the messages below name m_File.
  if (!m_pTalk->PlayScript(m_Name)) {
    DebugPrintAlways("CScenarioPlayer::Start() シナリオを読み込めません : %s", platform::PathForPeople(m_File).c_str());
    std::fprintf(stderr, "orvane: %s\n", DescribeUnplayable(m_File).c_str());
    return false;
  }
  // Registered only once the script plays, so a failed start leaves nothing to remove.
  CChangeWindowManager::GetInstance()->Add(this);
  m_Listening = true;
  return true;
}

void CScenarioPlayer::BeforeChangeWindow() {
  if (!m_pTalk) return;
  // State and movie are both taken from the living talk, so these two steps must come before the
  // reset.
  m_pKeptTalk = std::make_unique<GameLibrary::TalkManagerData>(m_pTalk->GetData());
  m_pKeptMovie = m_pTalk->GetCgImageManager()->TakeMovie(GameLibrary::CTalkManager::kMovieLayer);
  m_pTalk.reset();
  // The pool's pictures live on the device: they go with it and come back on the new one.
  m_TexturePool.UnloadAll();
}

void CScenarioPlayer::AfterChangeWindow() {
  if (!m_pKeptTalk) return;
  // The pool is filled again before the new talk that borrows it is built.
  m_TexturePool.ReloadAll();
  _MakeTalk();
  // The movie goes in before SetData, so the layer already holds it when the state is restored.
  if (m_pKeptMovie)
    m_pTalk->GetCgImageManager()->CarryMovie(GameLibrary::CTalkManager::kMovieLayer, std::move(m_pKeptMovie));
  m_pTalk->SetData(*m_pKeptTalk);
  m_pKeptTalk.reset();
}

bool CScenarioPlayer::Update() {
  if (m_Finished || !m_pTalk) return false;
  RunTalkFrame(*m_pTalk, m_pMouse, m_pVirtualKey);
  // Tested after the talk's frame, so the frame that ends the script is still run in full. _Finish
  // sets the flag that stops later calls at the top, so the end is logged once.
  if (m_pTalk->IsScriptEnded()) {
    _Finish();
    return false;
  }
  return true;
}

void CScenarioPlayer::RunTalkFrame(GameLibrary::CTalkManager& talk, Base::Input::CMouse* mouse,
                                   Base::Input::CVirtualKey* keys) {
  // Input goes in first so that this frame's update can act on it, and the buttons are updated
  // before _FollowButtons asks which of them turned.
  HandTalkInput(talk, mouse, keys);
  talk.Update();
  talk.UpdateMsgWinButtons();
  _FollowButtons(talk);
}

bool CScenarioPlayer::HandTalkInput(GameLibrary::CTalkManager& talk, Base::Input::CMouse* mouse,
                                    Base::Input::CVirtualKey* keys, bool blocked) {
  return GameLibrary::HandTalkInput(talk, mouse, keys, blocked);
}

void CScenarioPlayer::_FollowButtons(GameLibrary::CTalkManager& talk) {
  // Modes are set only when a button turns, not on each frame from its position. The log and hide
  // buttons act on turning on alone.
  if (talk.IsMsgWinButtonTurnedOn(kSkipButton)) talk.SetSkipMode(true);
  if (talk.IsMsgWinButtonTurnedOff(kSkipButton)) talk.SetSkipMode(false);
  if (talk.IsMsgWinButtonTurnedOn(kAutoButton)) talk.SetAutoMode(true);
  if (talk.IsMsgWinButtonTurnedOff(kAutoButton)) talk.SetAutoMode(false);
  if (talk.IsMsgWinButtonTurnedOn(kLogButton) && !talk.IsBacklogOpen()) talk.OpenBacklog();
  if (talk.IsMsgWinButtonTurnedOn(kHideButton)) talk.SetMessageLayerVisible(false);
}

void CScenarioPlayer::_Finish() {
  m_Finished = true;
  DebugPrintLog("CScenarioPlayer::Update() シナリオの再生が終わりました : %s", platform::PathForPeople(m_File).c_str());
}

void CScenarioPlayer::Draw() {
  // The talk is kept after the script ends, so its last state can still be drawn.
  if (m_pTalk) m_pTalk->Draw();
}

void CScenarioPlayer::OnResetDevice() {
  if (m_pTalk) m_pTalk->OnResetDevice();
}
