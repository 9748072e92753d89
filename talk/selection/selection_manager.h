// CTalkSelectionManager: the talk's choice display, a plate picture with up to 20 option buttons over the
// darkened screen. The talk manager owns it, runs it as a task, gives it the pointer, and keeps its state in
// TalkSelectionManagerData for saves. The layout comes from the "Select..." keys of the settings file; the
// option pictures (one column of normal, pointed and pushed looks) come from the manager's own texture pool,
// and exist only while the choice is shown. Game thread only.
#pragma once

#include "gamebase/button/button.h"
#include "gamebase/task/task.h"
#include "gamebase/texture/texture_pool.h"
#include "graphics3d/texture/texture.h"
#include "talk/data/talk_data.h"

#include <array>
#include <cstdint>
#include <string>

namespace VaduZiriZOV4er::Base::AppFrame {
class CInitializerScript;
}

namespace VaduZiriZOV4er::GameLibrary {

class CConfigData;

class CTalkSelectionManager : public GameBase::ITask {
 public:
  static constexpr int kMaxOptions = TalkSelectionManagerData::kMaxOptions;
  static constexpr int kDefaultDivideNum = 3;
  static constexpr std::uint32_t kOverlayColour = 0xA0000000u;  // black at alpha 160

  // Reads the layout keys. settings: where the keys are read; null reads the start-up object's settings.
  explicit CTalkSelectionManager(CConfigData* config, const Base::AppFrame::CInitializerScript* settings = nullptr);
  ~CTalkSelectionManager() override;
  CTalkSelectionManager(const CTalkSelectionManager&) = delete;
  CTalkSelectionManager& operator=(const CTalkSelectionManager&) = delete;

  // Hides the display and takes the option pictures (count clamped to 0-20; missing labels are empty).
  void SetOptions(int count, const std::string* labels);
  // Shown; the pictures are loaded when the plate is not there yet.
  void Show();
  // Hidden; every picture is released.
  void Hide();
  // Loads the plate and the option buttons again ("SelectPlateDivideNum" rows per picture, 3 below 1).
  void Load();
  void Unload();
  // Gives the pointer to the buttons in order: true at the first that the click pushes or releases (the later
  // buttons do not see this input), else true when the pointer is over a button. True means the choice took
  // the input.
  bool HandleInput(bool click, int x, int y);
  TalkSelectionManagerData GetData() const { return m_Data; }
  // Takes the options and shows them when the record is shown; a hidden record changes nothing.
  void SetData(const TalkSelectionManagerData& data);

  // ITask.
  void Initialize() override {}
  void Update() override;
  // While shown: the screen of the settings record darkened, the plate, the buttons.
  void Draw() override;
  void OnResetDevice() override;
  // The pool's video memory is freed while suspended and loaded again on resume.
  void Suspend() override;
  void Resume() override;
  void Finalize() override {}

  bool IsShown() const { return m_State == kShown; }
  int GetCount() const { return m_Count; }
  const std::string& GetLabel(int index) const;
  // Null outside 0-19.
  GameBase::CButton* GetButton(int index);
  POINT GetButtonPos(int index) const;
  POINT GetPlatePos() const { return m_PlatePos; }
  const std::string& GetPlateFile() const { return m_PlateFile; }
  GameBase::CTexturePool& GetPool() { return m_Pool; }

 private:
  enum State : std::int32_t { kHidden = 0, kShown = 2 };

  const Base::AppFrame::CInitializerScript* _Settings() const;

  CConfigData* m_pConfig;
  const Base::AppFrame::CInitializerScript* m_pSettings;
  std::string m_PlateFile;
  POINT m_PlatePos{0, 0};
  std::array<POINT, kMaxOptions> m_ButtonPos{};
  Base::Graphics::Graphics3D::CTextureMulti m_Plate;
  std::int32_t m_State = kHidden;
  std::int32_t m_Count = 0;
  std::array<std::string, kMaxOptions> m_Label;
  std::array<GameBase::CButton, kMaxOptions> m_Button;
  std::array<Base::Graphics::Graphics3D::ITexture*, kMaxOptions> m_ButtonTexture{};
  GameBase::CTexturePool m_Pool;
  TalkSelectionManagerData m_Data;
};

}  // namespace VaduZiriZOV4er::GameLibrary
