/*
 * Puts a choice on the screen: it reads the layout once, keeps the option labels, turns them into
 * picture buttons and passes the pointer to them. Each label doubles as the name handed to the
 * texture pool for that option's picture. SetOptions has to come before Show, because it hides the
 * display and drops the old pictures, and Show loads from the labels stored by then. m_Data
 * follows the options and the shown flag, so a save can copy it as it stands and SetData replays
 * it through the same two calls.
 */
#include "talk/selection/selection_manager.h"

#include "base/app/initializer.h"
#include "base/debug/debug_print.h"
#include "graphics3d/device/d3d_device.h"
#include "graphics3d/quad/quad.h"
#include "talk/record/config_data.h"

#include <algorithm>

namespace VaduZiriZOV4er::GameLibrary {

namespace {
constexpr std::uint32_t kSelectionManagerWhite = 0xFFFFFFFFu;
// GetLabel returns a reference, so its answer for an index out of range has to be an object that
// outlives the call.
const std::string kNoLabel;

// Option numbers in the keys start at 1, array indexes at 0: index 0 with axis "X" is read from
// "SelectButton1PosX".
std::string ButtonKey(int option, const char* axis) {
  return "SelectButton" + std::to_string(option) + "Pos" + axis;
}
}  // namespace

CTalkSelectionManager::CTalkSelectionManager(CConfigData* config, const Base::AppFrame::CInitializerScript* settings)
    : m_pConfig(config), m_pSettings(settings) {
  const Base::AppFrame::CInitializerScript* keys = _Settings();
  m_PlateFile = keys->GetString("SelectPlateFilename");
  m_PlatePos = POINT{keys->GetInt("SelectPlatePosX"), keys->GetInt("SelectPlatePosY")};
  // Options 1-9 have their keys; later options are read in the same naming when the settings give them, so
  // that a long choice can be laid out (0 otherwise).
  for (int i = 0; i < kMaxOptions; ++i) {
    m_ButtonPos[static_cast<std::size_t>(i)] = POINT{keys->GetInt(ButtonKey(i + 1, "X")), keys->GetInt(ButtonKey(i + 1, "Y"))};
  }
}

// m_Pool is declared after the buttons and so is destroyed before them; unloading here gives the
// textures back while both still exist.
CTalkSelectionManager::~CTalkSelectionManager() { Unload(); }

const Base::AppFrame::CInitializerScript* CTalkSelectionManager::_Settings() const {
  return m_pSettings != nullptr ? m_pSettings : Base::AppFrame::GetInitializerScript();
}

void CTalkSelectionManager::SetOptions(int count, const std::string* labels) {
  Hide();
  // A count of 25 is logged and becomes 20, and -1 becomes 0, so the indexes below stay inside the
  // arrays.
  if (count < 0 || count > kMaxOptions) {
    DebugPrintAlways("CTalkSelectionManager::SetOptions() 選択肢の数が不正です:%d", count);
    count = std::clamp(count, 0, kMaxOptions);
  }
  if (labels == nullptr) count = 0;
  m_Count = count;
  m_Data.Clear();
  m_Data.count = count;
  // Runs over all the slots, not just the new ones: after a choice of five, a choice of two
  // empties labels 2 to 4.
  for (int i = 0; i < kMaxOptions; ++i) {
    const std::size_t n = static_cast<std::size_t>(i);
    m_Label[n] = i < count ? labels[i] : std::string();
    m_Data.label[n] = m_Label[n];
  }
}

void CTalkSelectionManager::Show() {
  m_State = kShown;
  // The plate stands for the whole set of pictures. While it is not created, each further Show
  // runs Load again.
  if (!m_Plate.IsCreated()) Load();
  m_Data.shown = true;
}

void CTalkSelectionManager::Hide() {
  m_State = kHidden;
  Unload();
  m_Data.shown = false;
}

void CTalkSelectionManager::Load() {
  Unload();
  int rows = _Settings()->GetInt("SelectPlateDivideNum");
  if (rows < 1) rows = kDefaultDivideNum;
  if (!m_PlateFile.empty()) m_Plate.LoadFromFile(m_PlateFile.c_str(), D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, false);
  for (int i = 0; i < m_Count; ++i) {
    const std::size_t n = static_cast<std::size_t>(i);
    Base::Graphics::Graphics3D::ITexture* texture = m_Pool.CreateTexture(m_Label[n], true);
    // Stored before the button is created, so that Unload gives the texture back even when Create
    // fails and the loop moves on.
    m_ButtonTexture[n] = texture;
    GameBase::CButton& button = m_Button[n];
    // One column: the normal look on row 0, the pointed look on row 1 and the pushed looks on row 2.
    if (!button.Create(texture, 1, rows, 0, 0, 0, 1, 0, 2, 0, 2, 0, 2)) continue;
    button.SetPos(m_ButtonPos[n].x, m_ButtonPos[n].y);
    button.SetAutoPushUp(false);
    button.SetEnablePushDown(true);
    button.SetEnablePushUp(false);
  }
}

// The button lets go before its texture returns to the pool. The pointer is then cleared, so a
// second Unload does not return the same texture twice.
void CTalkSelectionManager::Unload() {
  m_Plate.Release();
  for (std::size_t n = 0; n < m_Button.size(); ++n) {
    m_Button[n].Release();
    m_Pool.ReleaseTexture(m_ButtonTexture[n]);
    m_ButtonTexture[n] = nullptr;
  }
}

bool CTalkSelectionManager::HandleInput(bool click, int x, int y) {
  for (GameBase::CButton& button : m_Button) {
    if (button.UpdateInput(x, y, click)) return true;
  }
  return std::any_of(m_Button.begin(), m_Button.end(),
                     [](GameBase::CButton& button) { return button.IsIntersectMouse(); });
}

void CTalkSelectionManager::SetData(const TalkSelectionManagerData& data) {
  if (!data.shown) return;
  SetOptions(data.count, data.label.data());
  Show();
}

void CTalkSelectionManager::Update() {
  for (GameBase::CButton& button : m_Button) button.Update();
}

void CTalkSelectionManager::Draw() {
  // Drawn from back to front: the overlay darkens what is already on the screen, then the plate
  // and the buttons go on top. Without a settings record there is no screen size, and the
  // darkening is left out.
  if (m_State != kShown) return;
  if (m_pConfig != nullptr) {
    Base::Graphics::Graphics3D::DrawColorRect(Base::Graphics::Graphics3D::CD3DDeviceReference::GetDevice(),
                                              kOverlayColour, 0.0f, 0.0f,
                                              static_cast<float>(m_pConfig->GetScreenWidth()),
                                              static_cast<float>(m_pConfig->GetScreenHeight()));
  }
  m_Plate.Draw(static_cast<float>(m_PlatePos.x), static_cast<float>(m_PlatePos.y), kSelectionManagerWhite);
  for (GameBase::CButton& button : m_Button) button.Draw(kSelectionManagerWhite);
}

void CTalkSelectionManager::OnResetDevice() {
  // Only the buttons are rebuilt: the plate lies in Direct3D's managed pool, which survives a
  // device reset.
  for (GameBase::CButton& button : m_Button) button.Recreate();
}

void CTalkSelectionManager::Suspend() { m_Pool.UnloadAll(); }

void CTalkSelectionManager::Resume() { m_Pool.ReloadAll(); }

const std::string& CTalkSelectionManager::GetLabel(int index) const {
  return index >= 0 && index < kMaxOptions ? m_Label[static_cast<std::size_t>(index)] : kNoLabel;
}

GameBase::CButton* CTalkSelectionManager::GetButton(int index) {
  return index >= 0 && index < kMaxOptions ? &m_Button[static_cast<std::size_t>(index)] : nullptr;
}

POINT CTalkSelectionManager::GetButtonPos(int index) const {
  return index >= 0 && index < kMaxOptions ? m_ButtonPos[static_cast<std::size_t>(index)] : POINT{0, 0};
}

}  // namespace VaduZiriZOV4er::GameLibrary
