/*
 * Runs the message side of a talk: the text, the backlog, the window with its buttons and the wait
 * mark are separate tasks, built here from the settings and a button declaration file. Show and
 * hide calls mostly just record a window request and a text request; Update carries these out in a
 * fixed order, so that a text waits for its window and a window waits for its text to go. m_Data
 * mirrors what the tasks were told, so that a state can be captured and restored. A message is
 * first set, then shown, and m_VoiceDone keeps its voice from starting twice.
 */
#include "talk/message/message_manager.h"

#include <algorithm>
#include <cstdint>
#include <iterator>

#include "base/app/initializer.h"
#include "base/debug/debug_print.h"
#include "base/file/script_reader.h"
#include "base/util/utility.h"
#include "talk/record/config_data.h"
#include "talk/record/setting_index.h"

namespace VaduZiriZOV4er::GameLibrary {

namespace {

// The position in this list is the button kind, so the order must match the kind numbers used
// elsewhere: "Auto" stands at 6, as does kButtonAuto in the talk manager.
constexpr const char* kButtonKindNames[kMsgButtonKindCount] = {
    "Save", "Load", "QuickSave", "QuickLoad", "BackSelection", "NextSelection", "Auto", "Skip",
    "HideWin", "Config", "Title", "Exit", "LogMode", "Voice", "System"};

// The three button groups of a declaration file: the line that opens a block and the first window index.
struct ButtonGroup {
  // Compared with the whole first field of a line, so "#under" does not match a "#under2" line.
  const char* opener;
  // Buttons of the group take consecutive window indices from here, in file order.
  int first;
};
constexpr ButtonGroup kButtonGroups[] = {
    {"#under", 0},
    {"#under2", CTalkMsgWinTask::kFirstWindowButton},
    {"#inner", CTalkMsgWinTask::kFirstInnerButton},
};

constexpr const char* kBlockEnd = "##";
constexpr int kBlockLines = 14;  // picture to caption kind; later lines up to "##" are ignored
// A coordinate given for both x and y when the window must see no pointer on any button.
constexpr int kNoPointer = -9999;

// The "BackSelection" and "NextSelection" buttons work only with content pack "sys_3" (bit 4 of global 6)
// and global 50 set.
constexpr int kSelectionJumpPackBit = 4;
constexpr int kSelectionJumpGlobal = 50;

// Packs an opaque ARGB colour. Only the low 8 bits of each part count, so a part cannot spill into
// its neighbour: 255, 128, 0 gives 0xFFFF8000, and a part of 256 counts as 0.
std::uint32_t Colour(int r, int g, int b) {
  return 0xFF000000u + (static_cast<std::uint32_t>(r) & 0xFFu) * 65536u + (static_cast<std::uint32_t>(g) & 0xFFu) * 256u +
         (static_cast<std::uint32_t>(b) & 0xFFu);
}

// Button modes of the declaration file.
void ApplyButtonMode(GameBase::CButton* button, int mode) {
  // A mode outside 0 to 2, including the -1 of a block too short to give one, leaves the button's
  // push settings as they were.
  if (button == nullptr) return;
  switch (mode) {
    case 0:  // stays pushed
      button->SetAutoPushUp(false);
      button->SetEnablePushDown(true);
      button->SetEnablePushUp(false);
      break;
    case 1:  // comes up by itself
      button->SetAutoPushUp(true);
      button->SetEnablePushDown(true);
      button->SetEnablePushUp(false);
      break;
    case 2:  // toggle
      button->SetAutoPushUp(false);
      button->SetEnablePushDown(true);
      button->SetEnablePushUp(true);
      break;
    default:
      break;
  }
}

}  // namespace

// The order of the steps matters: the scale and the layout offset come before the setup steps that
// use them, and the wait mark is set up before the button declaration, because a "DisableWaitMark"
// line there drops the mark's picture again.
CTalkMessageManager::CTalkMessageManager(CTalkManager* owner, CConfigData* config, bool playView,
                                         const Base::AppFrame::CInitializerScript* settings)
    : Base::Template::mediator<CTalkManager>(owner), m_pConfig(config), m_pSettings(settings), m_PlayView(playView) {
  // -1 means that no button of this kind was declared; callers test for it before using an index.
  for (int& index : m_ButtonIndex) index = -1;
  m_pMsgTask = std::make_unique<CTalkMsgTask>(this);
  m_pLogTask = std::make_unique<CTalkMsgLogTask>(this);
  m_pWinTask = std::make_unique<CTalkMsgWinTask>(this);
  m_pWaitMarkTask = std::make_unique<CTalkMsgWaitMarkTask>(config);

  // Without a config the layout width itself is used, which gives a scale of 1.
  const int width = m_pConfig != nullptr ? m_pConfig->GetScreenWidth() : kLayoutWidth;
  m_Scale = static_cast<float>(width) / static_cast<float>(kLayoutWidth);
  m_LayoutOffset = 0;
  if (m_pConfig != nullptr && m_pConfig->GetSetting(Setting::kAltMessageLayout) == 1) {
    m_LayoutOffset = _Scaled("MsgWinSquareMovement");
  }

  _SetupWaitMark();
  _SetupWindow();
  _SetupTexts();
  _ReadButtonDeclaration(_Settings()->GetString(m_PlayView ? "MsgButtonPlayViewDeclFilename" : "MsgButtonDeclFilename"));

  m_pLogTask->SetCapacity(kLogCapacity);
  // The capacity goes to the task and to the record, so that a captured state restores the same
  // limit.
  m_Data.m_LogCapacity = kLogCapacity;
  if (m_pSettings != nullptr) {
    m_pWinTask->ReadSubPanelKeys(*m_pSettings);
  } else {
    m_pWinTask->ReadSubPanelKeys();
  }
  m_pWinTask->LoadCellPicture(kCellPictureFile);
}

// Three of the tasks hold a pointer to this manager, so they are destroyed here, last created
// first, while the manager's members still exist.
CTalkMessageManager::~CTalkMessageManager() {
  m_pWaitMarkTask.reset();
  m_pWinTask.reset();
  m_pLogTask.reset();
  m_pMsgTask.reset();
}

// Settings handed in at construction win over the start-up object's. The result is used unchecked,
// so without them the start-up object must already be there.
const Base::AppFrame::CInitializerScript* CTalkMessageManager::_Settings() const {
  return m_pSettings != nullptr ? m_pSettings : Base::AppFrame::GetInitializerScript();
}

// Turns a layout length into screen pixels. The product is taken in 64 bits so that it cannot
// overflow before the division, which cuts toward zero: on a screen 1.5 times the layout width,
// 101 gives 151 and -101 gives -151. Heights use the width ratio too.
int CTalkMessageManager::_Scaled(int value) const {
  const std::int64_t width = m_pConfig != nullptr ? m_pConfig->GetScreenWidth() : kLayoutWidth;
  return static_cast<int>(static_cast<std::int64_t>(value) * width / kLayoutWidth);
}

int CTalkMessageManager::_Scaled(const std::string& key) const { return _Scaled(_Settings()->GetInt(key)); }

// For the vertical positions that move with the alternative layout; the offset is already in
// screen pixels and must not be scaled again.
int CTalkMessageManager::_ScaledY(const std::string& key) const { return _Scaled(key) + m_LayoutOffset; }

// With no query set, the talk counts as not skipping.
bool CTalkMessageManager::IsSkipping() { return m_SkipQuery ? m_SkipQuery() : false; }

// ---- construction steps ----

void CTalkMessageManager::_SetupWaitMark() {
  const auto* keys = _Settings();
  // The old picture is dropped first, so the step starts from an empty mark.
  m_pWaitMarkTask->DropPicture();
  m_pWaitMarkTask->LoadPicture(keys->GetString("MsgWaitMarkFilename"), keys->GetInt("MsgWaitMarkPattern"));
  m_pWaitMarkTask->SetSpeed(Base::StringToFloat(keys->GetString("MsgWaitMarkSpeed")));
  m_pWaitMarkTask->SetPos(_Scaled("MsgWaitMarkPosX"), _ScaledY("MsgWaitMarkPosY"));
}

void CTalkMessageManager::_SetupWindow() {
  const auto* keys = _Settings();
  CTalkMsgWinTask& win = *m_pWinTask;
  win.SetFramePicture(keys->GetString("MsgWinFilename"));
  win.SetFramePos(_Scaled("MsgWinPosX"), _ScaledY("MsgWinPosY"));

  // The play view has its own set of plate keys, chosen by prefix; the hidden position below is
  // read from the same keys in both views.
  const std::string plate = m_PlayView ? "MsgWinButtonPlatePlayView" : "MsgWinButtonPlate";
  win.SetPlatePicture(keys->GetString(plate + "Filename"));
  win.SetPlateEnable(keys->GetInt(plate + "Disable") == 0);
  // The plate uses plain scaling, so the layout offset moves the frame, the texts, the wait mark
  // and the buttons but not the plate.
  win.SetPlatePos(_Scaled(plate + "PosX"), _Scaled(plate + "PosY"));
  win.SetPlateHiddenPos(_Scaled("MsgWinButtonPlateHiddenPosX"), _Scaled("MsgWinButtonPlateHiddenPosY"));
  win.SetShowType(keys->GetInt("MsgWinShowType"));
  win.SetButtonShowType(keys->GetInt("MsgWinButtonShowType"));
  win.SetSquare(keys->GetString("MsgWinSquareFilename"), _Scaled("MsgWinSquarePosX"), _Scaled("MsgWinSquarePosY"));
}

// Builds the setup of one text from the settings. The two colour arguments are key prefixes
// completed with R, G and B, while brightKey is a whole key. x and y must already be scaled and
// offset, as they are stored unchanged.
TalkTextSetup CTalkMessageManager::_ReadTextSetup(const char* colorKey, const char* shadowKey, const char* brightKey,
                                                  int x, int y) const {
  const auto* keys = _Settings();
  const std::string colour = colorKey;
  const std::string shadow = shadowKey;
  TalkTextSetup setup;
  setup.fontFace = keys->GetInt("MsgFont");
  setup.fontQuality = keys->GetInt("MsgFontQuality");
  setup.fontType = keys->GetInt("MsgFontType");
  setup.fontHeight = _Scaled("MsgFontSize");
  setup.color = static_cast<std::int32_t>(
      Colour(keys->GetInt(colour + "R"), keys->GetInt(colour + "G"), keys->GetInt(colour + "B")));
  setup.shadowOffsetX = 1;
  setup.shadowOffsetY = 1;
  setup.shadowColor = static_cast<std::int32_t>(
      Colour(keys->GetInt(shadow + "R"), keys->GetInt(shadow + "G"), keys->GetInt(shadow + "B")));
  setup.shadowBright = keys->GetInt(brightKey);
  setup.charInterval = keys->GetInt("MsgCharInterval");
  setup.lineInterval = keys->GetInt("MsgLineInterval");
  setup.maxCharNum = keys->GetInt("MsgMaxCharNum");
  setup.maxLineNum = keys->GetInt("MsgMaxLineNum");
  setup.posX = x;
  setup.posY = y;
  return setup;
}

void CTalkMessageManager::_SetupTexts() {
  const int nameX = _Scaled("MsgNamePosX");
  const int nameY = _ScaledY("MsgNamePosY");
  const int textX = _Scaled("MsgStringPosX");
  const int textY = _ScaledY("MsgStringPosY");
  m_pMsgTask->SetupName(_ReadTextSetup("MsgNameColor", "MsgShadowColor", "MsgShadowBright", nameX, nameY));
  m_pMsgTask->SetupText(_ReadTextSetup("MsgColor", "MsgShadowColor", "MsgShadowBright", textX, textY));
  // The backlog uses one setup for names and texts alike, placed at the message text's position
  // rather than at the name's.
  const TalkTextSetup log = _ReadTextSetup("MsgLogColor", "MsgLogShadowColor", "MsgLogShadowBright", textX, textY);
  m_pLogTask->SetupName(log);
  m_pLogTask->SetupText(log);
}

// The match is exact, including case; an unknown name gives -1.
int CTalkMessageManager::GetButtonKind(const std::string& name) {
  for (int kind = 0; kind < kMsgButtonKindCount; ++kind) {
    if (name == kButtonKindNames[kind]) return kind;
  }
  return -1;
}

// Safe for kinds out of range, which give -1 just as an undeclared button does.
int CTalkMessageManager::GetButtonIndex(int kind) const {
  return kind >= 0 && kind < kButtonIndexCount ? m_ButtonIndex[kind] : -1;
}

// Reads the button blocks and creates one window button for each block that fits its group. The
// variable f always holds the line to be looked at next, so each path through the loop must read
// on before it continues, or the loop would stay on the same line. An empty file name means no
// buttons and is not reported.
void CTalkMessageManager::_ReadButtonDeclaration(const std::string& file) {
  Base::File::CScriptReader reader;
  if (file.empty()) return;
  if (!reader.Load(file)) {
    // Once in a run: every message window that reads the file again says nothing more.
    DebugPrintOnce(Base::GetFullPath(file), "CTalkMessageManager : ボタン定義ファイルが開けません : %s (%s)", file.c_str(),
                   reader.GetFault().c_str());
    return;
  }

  // Buttons created so far in each group, counted apart because each group has its own index
  // range.
  int placed[std::size(kButtonGroups)] = {};
  std::string f[2];
  bool more = reader.ReadLine(f, 2);
  // A file with lines but not one the window can use (some other text) is named as well.
  bool used = !more;
  while (more) {
    // One usable line anywhere is enough for the file to count as a declaration.
    used = used || f[0] == "DisableWaitMark" ||
           std::any_of(std::begin(kButtonGroups), std::end(kButtonGroups), [&](const auto& g) { return f[0] == g.opener; });
    if (f[0] == "DisableWaitMark") {
      m_pWaitMarkTask->DropPicture();
      more = reader.ReadLine(f, 2);
      continue;
    }
    // Only the opening line is passed over here. The lines of its block then match no opener and
    // are dropped one by one below, until the next block begins.
    if (m_PlayView && (f[1] == "BackSelection" || f[1] == "NextSelection")) {
      more = reader.ReadLine(f, 2);
      continue;
    }
    int group = -1;
    for (std::size_t g = 0; g < std::size(kButtonGroups); ++g) {
      if (f[0] == kButtonGroups[g].opener) group = static_cast<int>(g);
    }
    if (group < 0) {
      more = reader.ReadLine(f, 2);
      continue;
    }
    // Kind and name are taken now, because reading the block overwrites f.
    const int kind = GetButtonKind(f[1]);
    const std::string kindName = f[1];

    // The block's lines up to "##" or the end of the file; values a short block does not give stay 0.
    MsgWinButtonSpec spec;
    spec.name = kindName;
    spec.cols = spec.rows = 0;
    spec.captionCols = spec.captionRows = 0;
    // Stays -1 when the block ends before its second line.
    int mode = -1;
    // Counts lines from 1 after the opener. At the end of the file more turns false, yet the
    // button is still created from what was read, and the outer loop then ends.
    for (int line = 1;; ++line) {
      more = reader.ReadLine(f, 2);
      if (!more || f[0] == kBlockEnd) break;
      // Surplus lines are still read, so that the block's end is found.
      if (line > kBlockLines) continue;
      const int a = Base::StringToInt(f[0]);
      const int b = Base::StringToInt(f[1]);
      switch (line) {
        case 1: spec.picture = f[0]; break;
        case 2: mode = a; break;
        case 3: spec.x = _Scaled(a); spec.y = _Scaled(b) + m_LayoutOffset; break;
        case 4: spec.cols = a; spec.rows = b; break;
        case 5: case 6: case 7: case 8: case 9:
          spec.cells[line - 5][0] = a;
          spec.cells[line - 5][1] = b;
          break;
        case 10: spec.caption = f[0]; break;
        case 11: spec.captionX = _Scaled(a); spec.captionY = _Scaled(b) + m_LayoutOffset; break;
        case 12: spec.captionCols = a; spec.captionRows = b; break;
        case 13: spec.captionCol = a; spec.captionRow = b; break;
        case 14: spec.captionKind = a; break;
        default: break;
      }
    }
    if (more) more = reader.ReadLine(f, 2);  // past "##"

    // The whole block has been consumed by now, so a button too many can be left out and reading
    // goes on with the next block.
    if (placed[group] >= CTalkMsgWinTask::kGroupSize) {
      DebugPrintAlways("CTalkMessageManager : ボタンが多すぎます (%s %s) : %s", kButtonGroups[group].opener,
                       kindName.c_str(), file.c_str());
      continue;
    }
    // The third "#under2" button, for example, finds placed at 2 and gets kFirstWindowButton + 2.
    const int index = kButtonGroups[group].first + placed[group]++;
    m_pWinTask->CreateButton(index, spec);
    ApplyButtonMode(m_pWinTask->GetButton(index), mode);
    // A button with an unknown name exists in the window but cannot be found by kind. When a kind
    // is declared twice, both buttons exist and the later one is found.
    if (kind >= 0) m_ButtonIndex[kind] = index;
  }
  // An empty file started with used set, so it is not reported.
  if (!used)
    DebugPrintOnce(Base::GetFullPath(file), "CTalkMessageManager : ボタン定義ファイルが開けません : %s (%s)", file.c_str(),
                   Base::File::CScriptReader::kNothingUsable);
}

// ---- ITask ----

void CTalkMessageManager::Initialize() {
  m_pWinTask->Initialize();
  m_pWaitMarkTask->Initialize();
  m_pMsgTask->Initialize();
  m_pLogTask->Initialize();
}

void CTalkMessageManager::OnResetDevice() {
  m_pWinTask->OnResetDevice();
  m_pWaitMarkTask->OnResetDevice();
  m_pMsgTask->OnResetDevice();
  m_pLogTask->OnResetDevice();
}

void CTalkMessageManager::Suspend() {
  m_pWinTask->Suspend();
  m_pWaitMarkTask->Suspend();
  m_pMsgTask->Suspend();
  m_pLogTask->Suspend();
}

void CTalkMessageManager::Resume() {
  m_pWinTask->Resume();
  m_pWaitMarkTask->Resume();
  m_pMsgTask->Resume();
  m_pLogTask->Resume();
}

void CTalkMessageManager::Finalize() {
  m_pWinTask->Finalize();
  m_pWaitMarkTask->Finalize();
  m_pMsgTask->Finalize();
  m_pLogTask->Finalize();
}

// Carries out the pending requests, then updates the tasks. Showing the window comes before
// showing the text, and hiding the text before hiding the window, so a change made at once can let
// the other follow in the same Update. A request whose condition does not hold yet stays pending
// and is tried again next frame.
void CTalkMessageManager::Update() {
  CTalkMsgWinTask& win = *m_pWinTask;
  GameBase::CStringTexture& text = m_pMsgTask->GetText();

  // 1. A text that has finished typing shows the wait mark. A text that is clearing waits for nothing, so the
  // mark stays off while it goes.
  if (text.IsVisible() && !text.IsMoving()) m_pWaitMarkTask->Start();

  // 2. The window appears.
  if (m_WindowRequest == kWindowBeginShow) {
    win.BeginShow();
    m_WindowRequest = kWindowNone;
    m_Data.m_WindowOpen = true;
  } else if (m_WindowRequest == kWindowShow) {
    win.Show();
    m_WindowRequest = kWindowNone;
    m_Data.m_WindowOpen = true;
  }

  // 3. The text goes.
  if (m_TextRequest == kTextBeginHide) {
    // Step 1 may have started the mark in this very Update, so it has to be stopped after that.
    m_pWaitMarkTask->Stop();
    m_pMsgTask->ClearMessage();
    m_pMsgTask->GetName().Hide();
    text.StartOut();
    m_TextRequest = kTextNone;
    m_Data.m_TextShown = false;
    m_pMsgTask->CutVoice();
  } else if (m_TextRequest == kTextHide) {
    m_pWaitMarkTask->Stop();
    m_pMsgTask->Clear();
    m_TextRequest = kTextNone;
    m_Data.m_TextShown = false;
    m_pMsgTask->CutVoice();
  }

  // 4. The window goes once the text is gone.
  if ((m_WindowRequest == kWindowBeginHide || m_WindowRequest == kWindowHide) && !m_pMsgTask->IsVisible()) {
    // Reached only when no text is visible; while a text is still going out, the request simply
    // waits.
    if (m_WindowRequest == kWindowBeginHide) {
      win.BeginHide();
    } else {
      win.Hide();
    }
    m_WindowRequest = kWindowNone;
    m_Data.m_WindowOpen = false;
  }

  // 5. The text appears once the window is there.
  if (m_TextRequest == kTextBeginShow || m_TextRequest == kTextShow) {
    const int state = win.GetState();
    // An opening window does not count, so a text requested together with it waits until the
    // opening has ended.
    const bool windowThere = state == CTalkMsgWinTask::kShown || state == CTalkMsgWinTask::kClosing;
    // A hide request still pending here means that step 4 is waiting for the old text; a new text
    // must not appear in a window about to go.
    const bool windowLeaving = m_WindowRequest == kWindowBeginHide || m_WindowRequest == kWindowHide;
    if (windowThere && !windowLeaving) {
      m_pMsgTask->GetName().Show();
      if (m_TextRequest == kTextBeginShow) {
        text.StartIn();
      } else {
        text.Show();
      }
      m_TextRequest = kTextNone;
      m_Data.m_TextShown = true;
      // The voice starts with the text, not when the message is set, and once for each SetMessage.
      if (!m_VoiceDone) {
        m_pMsgTask->PlayVoice();
        m_VoiceDone = true;
      }
    }
  }

  // 6. The tasks.
  win.Update();
  // An open backlog freezes the message: typing and the wait mark stand still and go on from there
  // once it closes.
  if (!m_pLogTask->IsOpen()) {
    m_pWaitMarkTask->Update();
    m_pMsgTask->Update();
  }
  m_pLogTask->Update();
}

void CTalkMessageManager::_ApplySelectionButtonRule() {
  // Global 6 is tested as a bit mask: values 4 to 7 pass, while 3 and 8 do not. Without a config
  // the jump is not allowed.
  const bool jumpAllowed = m_pConfig != nullptr &&
                           (m_pConfig->GetGlobal(CConfigData::kContentPackGlobal) & kSelectionJumpPackBit) != 0 &&
                           m_pConfig->GetGlobal(kSelectionJumpGlobal) != 0;
  if (jumpAllowed) {
    m_pWinTask->EnableDisabledButtons();
    return;
  }
  for (int kind : {kMsgButtonBackSelection, kMsgButtonNextSelection}) {
    // The declaration may leave these buttons out, and the play view skips them, so the index can
    // be -1.
    if (m_ButtonIndex[kind] >= 0) m_pWinTask->DisableButton(m_ButtonIndex[kind]);
  }
}

void CTalkMessageManager::Draw() {
  // Applied at each draw, so a change of the globals shows without rebuilding the window.
  _ApplySelectionButtonRule();
  CTalkMsgWinTask& win = *m_pWinTask;
  const bool logOpen = m_pLogTask->IsOpen();
  // The drawing order decides what covers what. In this layout the backlog lies under the window;
  // in the other it is drawn last, over everything. Either way the message and its mark are left
  // out while the backlog is open.
  if (m_pConfig != nullptr && m_pConfig->GetSetting(Setting::kAltMessageLayout) != 0) {
    m_pLogTask->Draw();
    win.DrawSquare();
    win.Draw();
    if (!logOpen) {
      m_pWaitMarkTask->Draw();
      m_pMsgTask->Draw();
    }
    win.DrawButtonPlate();
    if (logOpen) win.DrawDarkSquare();
    return;
  }
  win.Draw();
  if (!logOpen) {
    m_pWaitMarkTask->Draw();
    m_pMsgTask->Draw();
  }
  win.DrawButtonPlate();
  m_pLogTask->Draw();
}

// ---- operations ----

void CTalkMessageManager::Reset() {
  // Acts on the tasks directly instead of through requests, so nothing has to wait for the next
  // Update.
  ClearBacklog();
  m_pMsgTask->Clear();
  m_pWinTask->Hide();
  m_pLogTask->Close();
  m_pWaitMarkTask->Stop();
  // The text keeps its typing and motions and the backlog its capacity, so the record keeps them too (a state taken
  // after a reset would otherwise say the text types at once while it types at the settings' speed).
  const TalkMessageManagerData kept = m_Data;
  m_Data.Clear();
  m_Data.m_InCharWait = kept.m_InCharWait;
  m_Data.m_OutCharWait = kept.m_OutCharWait;
  m_Data.m_InMotionKind = kept.m_InMotionKind;
  m_Data.m_InMotionFrame = kept.m_InMotionFrame;
  m_Data.m_OutMotionKind = kept.m_OutMotionKind;
  m_Data.m_OutMotionFrame = kept.m_OutMotionFrame;
  m_Data.m_LogCapacity = kept.m_LogCapacity;
  m_pMsgTask->GetVoice().Stop();
  m_pLogTask->StopVoice();
  // Requests left from before the reset would otherwise be carried out by the next Update.
  m_WindowRequest = kWindowNone;
  m_TextRequest = kTextNone;
  m_VoiceDone = false;
}

// Asks for the window with its opening motion. A pending request to show it at once is stronger
// and stays; a window already shown or opening needs nothing.
void CTalkMessageManager::BeginShowWindow() {
  if (m_WindowRequest == kWindowShow) return;
  const int state = m_pWinTask->GetState();
  if (state == CTalkMsgWinTask::kHidden || state == CTalkMsgWinTask::kClosing) m_WindowRequest = kWindowBeginShow;
}

// Also accepted while the window is opening, which cuts the motion short at the next Update.
void CTalkMessageManager::ShowWindow() {
  const int state = m_pWinTask->GetState();
  if (state == CTalkMsgWinTask::kHidden || state == CTalkMsgWinTask::kOpening) m_WindowRequest = kWindowShow;
}

void CTalkMessageManager::HideAll() {
  // Both requests can be served by one Update: step 3 clears the text, and step 4 then finds no
  // text in the way.
  if (m_pMsgTask->IsVisible()) m_TextRequest = kTextHide;
  if (m_pWinTask->GetState() != CTalkMsgWinTask::kHidden) m_WindowRequest = kWindowHide;
}

bool CTalkMessageManager::IsWindowVisible() {
  // A requested window already counts as visible, so callers get the same answer before and after
  // the Update that opens it.
  return m_pWinTask->GetState() != CTalkMsgWinTask::kHidden || m_WindowRequest == kWindowBeginShow ||
         m_WindowRequest == kWindowShow || m_WindowRequest == kWindowBeginHide;
}

bool CTalkMessageManager::IsWindowMoving() {
  // Requests to show or hide at once are not counted, as they involve no motion.
  return m_pWinTask->IsMoving() || m_WindowRequest == kWindowBeginShow || m_WindowRequest == kWindowBeginHide;
}

bool CTalkMessageManager::IsWindowOpening() {
  return m_pWinTask->GetState() == CTalkMsgWinTask::kOpening || m_WindowRequest == kWindowBeginShow;
}

std::string CTalkMessageManager::GetPhaseWindowName() const { return m_pWinTask->GetPhaseWindowName(); }

void CTalkMessageManager::SetTextSpeed(int frames) {
  m_pMsgTask->GetText().SetInCharWait(frames);
  // The setters below also store each value in the record, because SetData hands the saved values
  // back through these same setters.
  m_Data.m_InCharWait = frames;
}

void CTalkMessageManager::SetTextInMotion(int kind, int frames) {
  m_pMsgTask->GetText().SetInMotionKind(kind);
  m_pMsgTask->GetText().SetInMotionFrame(frames);
  m_Data.m_InMotionKind = kind;
  m_Data.m_InMotionFrame = frames;
}

void CTalkMessageManager::SetTextOutSpeed(int frames) {
  m_pMsgTask->GetText().SetOutCharWait(frames);
  m_Data.m_OutCharWait = frames;
}

void CTalkMessageManager::SetTextOutMotion(int kind, int frames) {
  m_pMsgTask->GetText().SetOutMotionKind(kind);
  m_pMsgTask->GetText().SetOutMotionFrame(frames);
  m_Data.m_OutMotionKind = kind;
  m_Data.m_OutMotionFrame = frames;
}

void CTalkMessageManager::SetMessage(const MSG_INFO& message) {
  m_pMsgTask->SetMessage(message);
  m_Data.m_Current = message;
  // Arms the voice of the new message; it starts when the text is shown.
  m_VoiceDone = false;
}

void CTalkMessageManager::ShowMessage() {
  BeginShowWindow();
  GameBase::CStringTexture& text = m_pMsgTask->GetText();
  // A text that is still typing gets the request as well and is completed at the next Update. One
  // that is visible and not typing in is left alone.
  if (!(m_pMsgTask->IsVisible() && !text.IsMovingIn())) m_TextRequest = kTextShow;
}

void CTalkMessageManager::BeginHideMessage() {
  // A pending hide at once is stronger, and a text already going out must not start its motion
  // again.
  if (m_TextRequest == kTextHide) return;
  if (m_pMsgTask->IsVisible() && !m_pMsgTask->GetText().IsMovingOut()) m_TextRequest = kTextBeginHide;
}

bool CTalkMessageManager::IsMessageVisible() {
  return m_pMsgTask->IsVisible() || m_TextRequest == kTextBeginShow || m_TextRequest == kTextShow ||
         m_TextRequest == kTextBeginHide;
}

bool CTalkMessageManager::IsMessageMovingIn() {
  return m_pMsgTask->GetText().IsMovingIn() || m_TextRequest == kTextBeginShow;
}

bool CTalkMessageManager::IsMessageMovingOut() {
  return m_pMsgTask->GetText().IsMovingOut() || m_TextRequest == kTextBeginHide;
}

void CTalkMessageManager::StopVoice() {
  m_pMsgTask->GetVoice().Stop();
  // Also keeps a voice that has not started yet from starting when its text appears.
  m_VoiceDone = true;
}

void CTalkMessageManager::CutVoice() {
  m_pMsgTask->CutVoice();
  m_VoiceDone = true;
}

bool CTalkMessageManager::IsVoicePlaying() {
  // Also true for a voice still to come, for example while the window is opening, so a caller
  // waiting for the voice does not go on too early.
  return m_pMsgTask->GetVoice().IsPlay() || (!m_VoiceDone && m_pMsgTask->HasVoice());
}

int CTalkMessageManager::GetVoiceType() {
  if (m_pConfig == nullptr) return 0;
  return m_pConfig->GetVoiceType(m_pMsgTask->GetVoice().GetFileName());
}

void CTalkMessageManager::ClearBacklog() {
  m_pLogTask->ClearLog();
  // The entries are gone, so a voice started from one of them must not play on.
  m_pLogTask->StopVoice();
}

void CTalkMessageManager::PushLog(const MSG_INFO& message) {
  // The task's list is what the player sees and the record's list is what gets saved; both take
  // each message so that they stay in step.
  m_pLogTask->PushLog(message);
  m_Data.PushLog(message);
}

void CTalkMessageManager::SetData(const TalkMessageManagerData& data) {
  // Reset clears m_Data before data is read, so data must be a separate copy and never this
  // manager's own record.
  Reset();
  // Must come before ShowMessage, which asks for an opening motion but gives way to a request to
  // show at once; a restored window therefore appears without motion.
  if (data.m_WindowOpen) ShowWindow();
  SetTextSpeed(data.m_InCharWait);
  SetTextOutSpeed(data.m_OutCharWait);
  SetTextInMotion(data.m_InMotionKind, data.m_InMotionFrame);
  SetTextOutMotion(data.m_OutMotionKind, data.m_OutMotionFrame);
  // Set before the entries are pushed, so that they go in under the saved limit.
  m_pLogTask->SetCapacity(data.m_LogCapacity);
  m_Data.m_LogCapacity = data.m_LogCapacity;
  SetMessage(data.m_Current);
  if (data.m_TextShown) ShowMessage();
  // Has to follow SetMessage, which arms the voice.
  m_VoiceDone = true;  // a restored message does not speak again
  // New entries go to the front, so the saved list is pushed from its back: a list A, B, C is
  // pushed as C, B, A and ends as A, B, C again.
  for (auto it = data.m_Log.rbegin(); it != data.m_Log.rend(); ++it) PushLog(*it);
  // The window and the text come back at the next Update; until then the record already says they are shown, so
  // that a state taken before the talk runs again (a save on the action map, another window change) keeps them.
  m_Data.m_WindowOpen = data.m_WindowOpen;
  m_Data.m_TextShown = data.m_TextShown;
}

bool CTalkMessageManager::HandleInput(bool click, int x, int y) {
  // With the backlog open the window is still called, but with no pointer and no click, so its
  // buttons cannot react beneath it. The result is the window's answer alone; what the backlog
  // does with the input is not reported.
  const bool over = m_pLogTask->IsOpen() ? m_pWinTask->HandleInput(kNoPointer, kNoPointer, false)
                                         : m_pWinTask->HandleInput(x, y, click);
  m_pLogTask->HandleInput(click, x, y);
  return over;
}

}  // namespace VaduZiriZOV4er::GameLibrary
