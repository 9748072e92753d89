/*
 * Lets the player change the frame's settings through buttons and sliders and shows the current
 * values as digits. Settings flow both ways: NotifyUpdateConfig sets the buttons and sliders from
 * them, while _ApplyButtons and _ApplyMaters write presses and slider values back during Update,
 * followed by one ApplyConfig when something changed. The tables at the top tie layout sections,
 * button ids and settings together for both directions. A copy taken in Initialize lets the cancel
 * button restore the settings.
 */
#include "scriptframe/frame/execute_config_scene.h"

#include <vector>

#include "base/util/utility.h"
#include "graphics3d/device/draw_frame.h"
#include "talk/record/setting_index.h"

namespace VaduZiriZOV4er::GameFrameWithScript {

namespace {

namespace Setting = GameLibrary::Setting;
constexpr std::uint32_t kExecuteConfigSceneOpaqueBlack = 0xFF000000u;

// A button's section, its button kind and, for a choice, the setting it writes and the value.
struct ButtonRow {
  int id;
  const char* section;
  int kind;
  int setting;  // -1: no setting
  int value;
};
// Kept outside the setting indexes so that _ApplyButtons can skip buttons which write nothing.
constexpr int kNoSetting = -1;

// The menu buttons 0-7 come from CMenuScreen; the voice switches 40-59 are made below.
constexpr ButtonRow kButtonRows[] = {
    {CExecuteConfigScene::kInitButton, "#button_init", 4, kNoSetting, 0},
    {CExecuteConfigScene::kCancelButton, "#button_cancel", 4, kNoSetting, 0},
    {CExecuteConfigScene::kOkButton, "#button_ok", 4, kNoSetting, 0},
    {11, "#cfg_button_window", 0, Setting::kScreenMode, 0},
    {12, "#cfg_button_full", 0, Setting::kScreenMode, 32},
    {13, "#cfg_button_16bit", 0, Setting::kScreenMode, 16},
    {14, "#cfg_button_24bit", 0, Setting::kScreenMode, 24},
    {15, "#cfg_button_32bit", 0, Setting::kScreenMode, 32},
    {16, "#cfg_button_effect_on", 0, Setting::kEffects, 1},
    {17, "#cfg_button_effect_off", 0, Setting::kEffects, 0},
    {18, "#cfg_button_wait_on", 0, Setting::kWait, 1},
    {19, "#cfg_button_wait_off", 0, Setting::kWait, 0},
    {20, "#cfg_button_tutorial_on", 0, Setting::kHelpCaptions, 1},
    {21, "#cfg_button_tutorial_off", 0, Setting::kHelpCaptions, 0},
    {22, "#cfg_button_confirm_win_on", 0, Setting::kConfirm, 1},
    {23, "#cfg_button_confirm_win_off", 0, Setting::kConfirm, 0},
    {24, "#cfg_button_skip_part", 0, Setting::kSkipStopsAtUnread, 1},
    {25, "#cfg_button_skip_all", 0, Setting::kSkipStopsAtUnread, 0},
    {26, "#cfg_button_rclick_win", 0, Setting::kCancelAction, 0},
    {27, "#cfg_button_rclick_skip", 0, Setting::kCancelAction, 2},
    {28, "#cfg_button_rclick_save", 0, Setting::kCancelAction, 3},
    {29, "#cfg_button_rclick_load", 0, Setting::kCancelAction, 4},
    {30, "#cfg_button_rclick_config", 0, Setting::kCancelAction, 1},
    {31, "#button_bgm_preview", 2, kNoSetting, 0},
    {32, "#button_se_preview", 2, kNoSetting, 0},
    {33, "#button_voice_preview", 2, kNoSetting, 0},
};
constexpr int kMenuButtonKind = 3;
constexpr int kVoiceButtonKind = 2;

// The sliders and read-outs: sections, the setting shown and its range.
struct MaterRow {
  const char* mater;
  const char* digits;
  int setting;
  // The setting's value at the slider's full end. It is separate from the slider's own maximum,
  // which comes from the layout, and values are scaled between the two.
  int range;
};
// A row's position is its slider index throughout: it selects the slider, the read-out, the digit
// positions and the caption. kWaitMater also names a row by position, so reordering the rows
// affects all of these.
constexpr MaterRow kMaterRows[CExecuteConfigScene::kMaterSections] = {
    {"#mater_win_bright", "#number_win_bright", Setting::kWindowOpacity, 100},
    {"#mater_msg_speed", "#number_msg_speed", Setting::kTextSpeed, 100},
    {"#mater_auto_speed", "#number_auto_speed", Setting::kAutoSpeed, 100},
    {"#mater_wait_speed", "#number_wait_speed", Setting::kEffectSpeed, 200},
    {"#mater_bgm_volume", "#number_bgm_volume", Setting::CategoryVolume(0), 100},
    {"#mater_se_volume", "#number_se_volume", Setting::CategoryVolume(1), 100},
    {"#mater_voice_volume", "#number_voice_volume", Setting::CategoryVolume(3), 100},
};

// The choice pairs shown by one setting: the first down when it is non-zero.
struct Pair {
  int on, off, setting;
};
// These ids repeat those in kButtonRows. A press writes through that table and the look comes from
// this one, so the two must be changed together.
constexpr Pair kPairs[] = {{16, 17, Setting::kEffects},
                           {18, 19, Setting::kWait},
                           {20, 21, Setting::kHelpCaptions},
                           {22, 23, Setting::kConfirm},
                           {24, 25, Setting::kSkipStopsAtUnread}};
// The right-click choices in the order of settings integer 8's values 0-4.
constexpr int kCancelActionButtons[] = {26, 30, 27, 28, 29};
// The screen-mode buttons shown down for 0, 16, 24 and 32.
struct ScreenModeLook {
  int mode;
  // The ids shown down for this mode; -1 fills an unused place and matches no button.
  int down[2];
};
// Mode 16 puts down the full-screen button 12 and the depth button 13, while mode 0 puts down only
// the window button 11.
constexpr ScreenModeLook kScreenModeLooks[] = {{0, {11, -1}}, {16, {12, 13}}, {24, {12, 14}}, {32, {12, 15}}};
constexpr int kScreenModeButtons[] = {11, 12, 13, 14, 15};

// The section names in one list: objects, the buttons (menu, then the table, then the voices), the sliders and
// the read-outs; with the button id (or index) of each.
struct Sections {
  enum Type { kObject, kButton, kMater, kDigits };
  std::vector<std::string> names;
  // Runs parallel to names, so the index NextSection returns for a name also finds its target
  // here.
  std::vector<std::pair<Type, int>> targets;

  Sections() {
    Add("#object", kObject, 0);
    for (int id = 0; id < CMenuScreen::kMenuButtonCount; ++id) Add(CMenuScreen::kMenuSections[id], kButton, id);
    for (const ButtonRow& row : kButtonRows) Add(row.section, kButton, row.id);
    for (int i = 0; i < CExecuteConfigScene::kVoiceButtonCount; ++i) {
      // Pads to two digits: i = 0 gives 01 and i = 9 gives 10. Unpadded, the name ending in 1
      // would also be the beginning of the one ending in 10, which matters because _ReadLayout
      // matches by prefix.
      const std::string number = (i + 1 < 10 ? "0" : "") + std::to_string(i + 1);
      Add("#cfg_button_voice" + number, kButton, CExecuteConfigScene::kFirstVoiceButton + i);
    }
    for (int i = 0; i < CExecuteConfigScene::kMaterSections; ++i) Add(kMaterRows[i].mater, kMater, i);
    for (int i = 0; i < CExecuteConfigScene::kMaterSections; ++i) Add(kMaterRows[i].digits, kDigits, i);
  }
  void Add(std::string name, Type type, int index) {
    names.push_back(std::move(name));
    targets.emplace_back(type, index);
  }
  // The views point into names, so they are valid only while this object lives unchanged.
  std::vector<std::string_view> Views() const { return std::vector<std::string_view>(names.begin(), names.end()); }
};

// Built once, on the first call, and kept until the program ends, so views of its names stay
// valid.
const Sections& LayoutSections() {
  static const Sections sections;
  return sections;
}

// The id ranges are tested first, since the menu and voice buttons have no rows in the table. Id
// 32 finds its row and gives kind 2, and an id without a row gives 0.
int ButtonKind(int id) {
  if (id < CMenuScreen::kMenuButtonCount) return kMenuButtonKind;
  if (id >= CExecuteConfigScene::kFirstVoiceButton) return kVoiceButtonKind;
  for (const ButtonRow& row : kButtonRows) {
    if (row.id == id) return row.kind;
  }
  return 0;
}

}  // namespace

// Slider captions are numbered after the button captions, so kCaptionCount has to cover
// kButtonCount plus the slider index.
CExecuteConfigScene::CExecuteConfigScene(CGameFrameWithScript* frame, std::string layoutFile, std::string boxFile)
    : IExecuteScene(frame), m_LayoutFile(std::move(layoutFile)), m_BoxFile(std::move(boxFile)),
      m_Menu(frame, kButtonCount, kCaptionCount) {}

CExecuteConfigScene::~CExecuteConfigScene() = default;

void CExecuteConfigScene::Initialize() {
  CGameFrameWithScript* frame = GetMediator();
  frame->AddConfigNotify(this);
  // Taken before input can change a setting, so the cancel button goes back to the state at
  // opening.
  m_Saved.Copy(frame->GetConfig());
  m_Menu.Create(m_BoxFile);
  for (auto& mater : m_Maters) mater = std::make_unique<CConfigMater>(&frame->GetTexturePool());
  for (auto& digits : m_Digits) digits = std::make_unique<CConfigNumber>(&frame->GetTexturePool());
  // Must be set before the NotifyUpdateConfig call below, which otherwise returns at once.
  m_Initialized = true;
  _ReadLayout();
  m_Menu.Button(CMenuScreen::kMenuJumpCount - 1).PushDown();  // this screen's own menu button
  // Brings the buttons and sliders to the current settings. Without it the sliders would still be
  // at 0, and the first Update would write those zeros into the settings through _ApplyMaters.
  NotifyUpdateConfig(&frame->GetConfig());
}

void CExecuteConfigScene::_ReadLayout() {
  CMenuLayoutReader reader("CExecuteConfigScene", m_LayoutFile, CMenuLayoutReader::Match::kPrefix);
  if (!reader.Open()) return;
  const Sections& sections = LayoutSections();
  const std::vector<std::string_view> names = sections.Views();
  for (int found = reader.NextSection(names); found >= 0; found = reader.NextSection(names)) {
    // The target's index means a button id or a slider row, depending on its type.
    const auto [type, index] = sections.targets[static_cast<std::size_t>(found)];
    switch (type) {
      case Sections::kObject:
        if (auto object = LoadMenuObject(reader, &GetMediator()->GetTexturePool())) {
          // Objects are added in the order of their sections, and a section may occur several
          // times. One that yields no object is left out.
          m_Menu.Objects().push_back(std::move(object));
        }
        break;
      case Sections::kButton:
        LoadMenuButton(reader, m_Menu.Button(index), ButtonKind(index), m_Menu.Captions(), index);
        break;
      case Sections::kMater: _ReadMater(reader, index); break;
      case Sections::kDigits: _ReadDigits(reader, index); break;
    }
    reader.SkipRest();
  }
}

void CExecuteConfigScene::_ReadMater(CMenuLayoutReader& reader, int index) {
  CConfigMater& mater = Mater(index);
  mater.Release();
  bool whole = true;
  // The read stands left of the && so that it still runs after an earlier one has failed. Swapped,
  // the first failure would skip the remaining reads.
  for (std::string& file : mater.m_Files) whole = reader.Text(&file) && whole;
  whole = reader.Pair(&mater.m_X1, &mater.m_Y1) && whole;
  whole = reader.Pair(&mater.m_X2, &mater.m_Y2) && whole;
  whole = reader.Pair(&mater.m_X3, &mater.m_Y3) && whole;
  if (!whole) reader.CutShort("スライダー");
  std::string maximum;
  // A missing line gives the default of 100. A line with 0 or less is kept and logged, and
  // IsUsable then keeps the slider from drawing, taking input or writing its setting.
  mater.m_Maximum = reader.Text(&maximum) ? Base::StringToInt(maximum) : CConfigMater::kDefaultMaximum;
  if (mater.m_Maximum <= 0) reader.Log("最大値が 0 以下です: " + maximum);
  mater.Load();
  // Slider captions follow the button captions: slider 2 uses kButtonCount + 2, the same number
  // Update shows.
  ReadMenuCaption(reader, m_Menu.Captions(), kButtonCount + index);
}

void CExecuteConfigScene::_ReadDigits(CMenuLayoutReader& reader, int index) {
  CConfigNumber& digits = Digits(index);
  const bool whole = ReadNumberImages(reader, digits, kDigitImageLines);
  // Position 0 is for the ones, 1 for the tens and 2 for the hundreds, as _DrawDigits uses them.
  // They are read only when the image lines were complete.
  for (int p = 0; whole && p < kDigitPositions; ++p) {
    std::int32_t x = 0, y = 0;
    if (!reader.Pair(&x, &y)) break;
    m_DigitPos[static_cast<std::size_t>(index)][static_cast<std::size_t>(p)] = POINT{x, y};
  }
  digits.Load();
}

void CExecuteConfigScene::NotifyUpdateConfig(GameLibrary::CConfigData* config) {
  if (!m_Initialized) return;
  const auto set = [this](int id, bool down) {
    if (down) {
      m_Menu.Button(id).PushDown();
    } else {
      m_Menu.Button(id).PushUp();
    }
  };
  const int mode = config->GetSetting(Setting::kScreenMode);
  // A mode that is not in the table leaves the five screen-mode buttons as they are.
  for (const ScreenModeLook& look : kScreenModeLooks) {
    if (look.mode != mode) continue;
    for (int id : kScreenModeButtons) set(id, id == look.down[0] || id == look.down[1]);
  }
  for (const Pair& pair : kPairs) {
    const bool on = config->GetSetting(pair.setting) != 0;
    set(pair.on, on);
    set(pair.off, !on);
  }
  const int action = config->GetSetting(Setting::kCancelAction);
  // A value outside 0-4 leaves the five right-click buttons as they are. Value 2, for example,
  // puts down button 27 and lets up the other four.
  if (action >= 0 && action < static_cast<int>(std::size(kCancelActionButtons))) {
    for (int i = 0; i < static_cast<int>(std::size(kCancelActionButtons)); ++i) set(kCancelActionButtons[i], i == action);
  }
  for (int i = 0; i < kVoiceButtonCount; ++i) {
    set(kFirstVoiceButton + i, config->GetSetting(Setting::kVoiceSwitch + i) != 0);
  }
  for (int i = 0; i < kMaterSections; ++i) {
    CConfigMater& mater = Mater(i);
    if (!mater.IsUsable()) continue;
    // Scales the setting to the slider's own steps: with maximum 50 and range 200, setting 100
    // gives 25. The 64-bit product avoids overflow before the division, and _ApplyMaters does the
    // reverse.
    mater.SetValue(static_cast<int>(static_cast<std::int64_t>(mater.m_Maximum) * config->GetSetting(kMaterRows[i].setting) /
                                    kMaterRows[i].range));
  }
}

void CExecuteConfigScene::Update() {
  if (!m_Initialized) return;
  CGameFrameWithScript* frame = GetMediator();
  const CMenuScreen::Input input = m_Menu.ReadInput();
  m_Menu.UpdateBox(input);                  // 1-2
  m_Menu.UpdateObjectsAndCaptions();        // 3
  m_Menu.CancelKey(input);                  // 4
  bool hovering = false;
  m_Menu.UpdateButtons(input, &hovering);   // 5
  // Read after the buttons were updated, so a menu action or message box begun there already keeps
  // the sliders from taking the pointer this frame.
  const bool offered = !m_Menu.IsBusy() && !m_Menu.IsBoxBusy();
  for (int i = 0; i < kMaterCount; ++i) {   // 6
    CConfigMater& mater = Mater(i);
    if (!mater.IsUsable()) continue;
    if (!offered) {
      mater.UpdateInput(false, -1, -1);
      continue;
    }
    mater.UpdateInput(input.press, input.pos.x, input.pos.y);
    const SIZE fill = mater.GetFillSize();
    // The caption area is smaller than the pressable one. For a 200 x 16 fill at (100, 50) it runs
    // from (90, 45) to (300, 66), while a press counts from (80, 45) to (320, 76).
    const RECT hover{mater.m_X2 - 10, mater.m_Y2 - 5, mater.m_X2 + fill.cx, mater.m_Y2 + fill.cy};
    if (Base::IsPointInRect(hover, input.pos)) {
      hovering = true;
      m_Menu.Captions().Show(kButtonCount + i);
    }
  }
  // Waits until both buttons and sliders have been checked, since either can keep a caption up.
  if (!hovering) m_Menu.Captions().HideAll();  // 7
  m_Menu.AnswerBox();                       // 8
  bool changed = _ApplyButtons();           // 9
  // _ApplyMaters stands left of the || so that it runs even when a button has already changed
  // something.
  changed = _ApplyMaters() || changed;      // 10
  if (changed) frame->ApplyConfig();        // 11
}

bool CExecuteConfigScene::_ApplyButtons() {
  CGameFrameWithScript* frame = GetMediator();
  GameLibrary::CConfigData& config = frame->GetConfig();
  if (m_Menu.Button(kInitButton).IsPushDown()) {
    config.SetDefaults();
    // The sliders hold their old values until NotifyUpdateConfig runs, and _ApplyMaters compares
    // them with the settings later in this frame. The defaults are therefore applied at once
    // instead of through the return value.
    frame->ApplyConfig();
  }
  if (m_Menu.Button(kCancelButton).IsPushDown()) {
    // Replaces the live settings with the copy from Initialize, which also undoes changes already
    // applied while the screen was open.
    config.Copy(m_Saved);
    frame->ApplyConfig();
    frame->ReturnScene(CMenuScreen::kJumpTransition, CMenuScreen::kJumpFrames);
  }
  if (m_Menu.Button(kOkButton).IsPushDown()) frame->ReturnScene(CMenuScreen::kJumpTransition, CMenuScreen::kJumpFrames);
  for (int id = 0; id < CMenuScreen::kMenuButtonCount; ++id) m_Menu.MenuAction(id);
  bool changed = false;
  for (const ButtonRow& row : kButtonRows) {
    if (row.setting == kNoSetting || !m_Menu.Button(row.id).IsPushDown()) continue;
    // The button stands for a fixed value, so a press writes it whatever was set before: button 27
    // stores 2 as the cancel action. The opposite buttons are shown up by NotifyUpdateConfig, not
    // here.
    config.SetSetting(row.setting, row.value);
    changed = true;
  }
  for (int i = 0; i < kVoiceButtonCount; ++i) {
    CGameScript_ButtonSpriteTask& button = m_Menu.Button(kFirstVoiceButton + i);
    // A voice button is a switch of its own, so both directions are stored, unlike the choices
    // above, where letting up writes nothing.
    if (button.IsPushDown()) {
      config.SetSetting(Setting::kVoiceSwitch + i, kVoiceOn);
      changed = true;
    } else if (button.IsPushUp()) {
      config.SetSetting(Setting::kVoiceSwitch + i, 0);
      changed = true;
    }
  }
  return changed;
}

bool CExecuteConfigScene::_ApplyMaters() {
  GameLibrary::CConfigData& config = GetMediator()->GetConfig();
  bool changed = false;
  for (int i = 0; i < kMaterSections; ++i) {
    CConfigMater& mater = Mater(i);
    if (!mater.IsUsable()) continue;  // no section, no picture or no maximum: writes nothing
    // The reverse of the scaling in NotifyUpdateConfig: value 25 of 50 with range 200 gives 100.
    // IsUsable has ruled out a maximum of 0, so the division is defined.
    const int s = static_cast<int>(static_cast<std::int64_t>(mater.GetValue()) * kMaterRows[i].range / mater.m_Maximum);
    // Without this test an untouched slider would report a change, and ApplyConfig would run every
    // frame.
    if (s == config.GetSetting(kMaterRows[i].setting)) continue;
    config.SetSetting(kMaterRows[i].setting, s);
    changed = true;
  }
  return changed;
}

void CExecuteConfigScene::Draw() {
  CGameFrameWithScript* frame = GetMediator();
  if (auto* drawFrame = frame->GetDrawFrame()) drawFrame->Clear(kExecuteConfigSceneOpaqueBlack);
  if (!m_Initialized) return;
  // Later calls draw over earlier ones: the message box covers the widgets and captions, and the
  // exit fade comes last, over the box as well.
  m_Menu.DrawObjects();
  m_Menu.DrawButtons();
  for (auto& mater : m_Maters) mater->Draw();
  _DrawDigits();
  if (frame->GetConfig().GetSetting(Setting::kHelpCaptions) != 0) m_Menu.Captions().Draw();
  if (CGameScript_MessageBoxTask* box = m_Menu.GetMessageBox()) box->Draw();
  m_Menu.DrawExitFade();
}

void CExecuteConfigScene::_DrawDigits() {
  const GameLibrary::CConfigData& config = GetMediator()->GetConfig();
  for (int set = 0; set < kMaterSections; ++set) {
    CConfigNumber& digits = Digits(set);
    const auto& pos = m_DigitPos[static_cast<std::size_t>(set)];
    const auto draw = [&](int image, int position) {
      digits.DrawImage(image, 255, pos[static_cast<std::size_t>(position)].x, pos[static_cast<std::size_t>(position)].y);
    };
    const int setting = config.GetSetting(kMaterRows[set].setting);
    if (set == kWaitMater) {
      // The wait shown as seconds and tenths: "<mark 10><hundreds><mark 11><tens>".
      const int v = kMaterRows[set].range - setting;
      draw(10, 3);
      draw(v / 100 % 10, 2);
      draw(11, 1);
      draw(v / 10 % 10, 0);
      continue;
    }
    const int v = setting;
    // Leading zeros are left out: 7 draws one digit, 45 two and 100 three. The ones are drawn in
    // every case, so 0 still shows a digit.
    if (v >= 100) draw(v / 100 % 10, 2);
    if (v > 9) draw(v / 10 % 10, 1);
    draw(v % 10, 0);
  }
}

template <typename Fn>
static void ForMaters(std::array<std::unique_ptr<CConfigMater>, CExecuteConfigScene::kMaterCount>& maters, Fn fn) {
  for (auto& mater : maters) {
    // The sliders exist only between Initialize and Finalize, so a call outside that span finds
    // empty pointers and does nothing.
    if (mater) fn(*mater);
  }
}

void CExecuteConfigScene::OnResetDevice() {
  m_Menu.ForBoxObjectsAndButtons([](GameBase::ITask& task) { task.OnResetDevice(); });
  ForMaters(m_Maters, [](CConfigMater& mater) { mater.OnResetDevice(); });
  m_Menu.Captions().OnResetDevice();
}

void CExecuteConfigScene::Suspend() {
  m_Menu.ForBoxObjectsAndButtons([](GameBase::ITask& task) { task.Suspend(); });
  ForMaters(m_Maters, [](CConfigMater& mater) { mater.Suspend(); });
  m_Menu.Captions().Suspend();
}

void CExecuteConfigScene::Resume() {
  m_Menu.ForBoxObjectsAndButtons([](GameBase::ITask& task) { task.Resume(); });
  ForMaters(m_Maters, [](CConfigMater& mater) { mater.Resume(); });
  m_Menu.Captions().Resume();
}

void CExecuteConfigScene::Finalize() {
  m_Menu.Release();
  for (auto& mater : m_Maters) mater.reset();
  for (auto& digits : m_Digits) digits.reset();
  // From here on Update, Draw and NotifyUpdateConfig return early, before they would use the
  // sliders and read-outs deleted above.
  m_Initialized = false;
  GetMediator()->RemoveConfigNotify(this);
}

}  // namespace VaduZiriZOV4er::GameFrameWithScript
