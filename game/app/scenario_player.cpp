#include "game/app/scenario_player.h"

#include "base/debug/debug_print.h"
#include "base/file/file.h"
#include "platform/win32/codepage.h"
#include "platform/win32/path.h"
#include "platform/win32/input.h"
#include "talk/manager/talk_manager.h"
#include "talk/record/setting_index.h"

#include <cstdio>
#include <cstring>
#include <utility>

using namespace VaduZiriZOV4er;
namespace Setting = GameLibrary::Setting;

namespace {
constexpr int kMouseLeft = 1;
constexpr int kMouseRight = 2;
constexpr int kNoPointer = -1;
// The first line of a scenario source (a compiled scenario starts with its binary magic instead).
constexpr char kSourceFirstLine[] = "orvane-scenario";

}  // namespace

std::string CScenarioPlayer::DescribeUnplayable(const std::string& file) {
  std::string native;
  if (!platform::ToNativePath(file, &native)) native = platform::Cp932ToUtf8(file);
  Base::File::CFile reader;
  if (reader.Load(file) != 1) return "cannot open the scenario " + native + " (no such file)";
  char head[sizeof kSourceFirstLine - 1] = {};
  const bool source = reader.GetSize() >= sizeof head && reader.Read(head, 1, sizeof head) == sizeof head &&
                      std::memcmp(head, kSourceFirstLine, sizeof head) == 0;
  reader.Close();
  const std::size_t dot = native.rfind('.');
  const bool scn = dot != std::string::npos && dot + 4 == native.size() &&
                   (native.compare(dot, 4, ".scn") == 0 || native.compare(dot, 4, ".SCN") == 0);
  if (source || scn) {
    const std::string compiled = (dot != std::string::npos ? native.substr(0, dot) : native) + ".txt";
    return native + " is a scenario source, not a compiled scenario: compile it first with \"orvane-scenario compile " +
           native + " " + compiled + "\" and give " + compiled;
  }
  return native + " is not a compiled scenario (log.txt in the user data folder says why)";
}

CScenarioPlayer::CScenarioPlayer(std::string file, GameLibrary::CConfigData* config)
    : m_File(std::move(file)), m_pConfig(config) {}

CScenarioPlayer::~CScenarioPlayer() {
  // The talk goes before the records, pool and devices it borrows.
  m_pTalk.reset();
}

void CScenarioPlayer::BindDefaultKeys(Base::Input::CVirtualKey* keys, Base::Input::IKeyBase* keyboard,
                                      Base::Input::IKeyBase* mouse, bool keySwap) {
  keys->Bind(kDecide, mouse, kMouseLeft);
  keys->Bind(kDecide, keyboard, keySwap ? VK_RETURN : VK_SPACE);
  keys->Bind(kCancel, mouse, kMouseRight);
  keys->Bind(kCancel, keyboard, keySwap ? VK_SPACE : VK_RETURN);
  keys->Bind(kCancel, keyboard, VK_ESCAPE);
  keys->Bind(kSkipHeld, keyboard, VK_CONTROL);
  keys->Bind(kPageUp, keyboard, VK_PRIOR);
  keys->Bind(kPageDown, keyboard, VK_NEXT);
}

bool CScenarioPlayer::Start() {
  m_GameData.Clear();
  m_Keyboard.Create();
  m_Mouse.Create();
  BindDefaultKeys(&m_VirtualKey, &m_Keyboard, &m_Mouse, m_pConfig->GetSetting(Setting::kKeySwap) != 0);

  m_pTalk = std::make_unique<GameLibrary::CTalkManager>(m_pConfig, &m_TexturePool, &m_VirtualKey, &m_Mouse, false,
                                                          &m_GameData);
  m_pTalk->Initialize();
  if (!m_pTalk->PlayScript(m_File)) {
    DebugPrintAlways("CScenarioPlayer::Start() シナリオを読み込めません : %s", m_File.c_str());
    std::fprintf(stderr, "orvane: %s\n", DescribeUnplayable(m_File).c_str());
    return false;
  }
  return true;
}

bool CScenarioPlayer::Update() {
  if (m_Finished || !m_pTalk) return false;
  m_Keyboard.Update();
  m_Mouse.Update();
  POINT pointer{kNoPointer, kNoPointer};
  if (m_Mouse.IsValid()) m_Mouse.GetPos(&pointer);
  m_pTalk->HandleInput(m_VirtualKey.IsPushDown(kDecide), m_VirtualKey.IsPushDown(kCancel), pointer.x, pointer.y);
  m_pTalk->Update();
  m_pTalk->UpdateMsgWinButtons();
  _FollowButtons();
  if (m_pTalk->IsScriptEnded()) {
    _Finish();
    return false;
  }
  return true;
}

void CScenarioPlayer::_FollowButtons() {
  GameLibrary::CTalkManager& talk = *m_pTalk;
  if (talk.IsMsgWinButtonTurnedOn(kSkipButton)) talk.SetSkipMode(true);
  if (talk.IsMsgWinButtonTurnedOff(kSkipButton)) talk.SetSkipMode(false);
  if (talk.IsMsgWinButtonTurnedOn(kAutoButton)) talk.SetAutoMode(true);
  if (talk.IsMsgWinButtonTurnedOff(kAutoButton)) talk.SetAutoMode(false);
  if (talk.IsMsgWinButtonTurnedOn(kLogButton) && !talk.IsBacklogOpen()) talk.OpenBacklog();
  if (talk.IsMsgWinButtonTurnedOn(kHideButton)) talk.SetMessageLayerVisible(false);
}

void CScenarioPlayer::_Finish() {
  m_Finished = true;
  DebugPrintAlways("CScenarioPlayer::Update() シナリオの再生が終わりました : %s", m_File.c_str());
}

void CScenarioPlayer::Draw() {
  if (m_pTalk) m_pTalk->Draw();
}

void CScenarioPlayer::OnResetDevice() {
  if (m_pTalk) m_pTalk->OnResetDevice();
}
