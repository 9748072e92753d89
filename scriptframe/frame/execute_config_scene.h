// CExecuteConfigScene: inner kind 3 of the scripted frame, the settings screen. Everything on it comes from
// "cfg\ConfigScene.ini" (sections matched by the start of the first field): decorations, up to 100 buttons
// (the menu buttons, defaults / cancel / OK, radio and on/off choices, twenty per-character voice switches),
// seven sliders with their digit read-outs and the hover captions. Every change is written into the frame's
// settings record at once and applied (CGameFrameWithScript::ApplyConfig, which also tells this screen); a copy
// of the record taken on entry lets the cancel button undo the visit, while the cancel key returns keeping the
// changes.
//
// The voice switches write 100 for on and 0 for off; the talk reads any non-zero value as on. A slider takes part
// only when its section loaded it with a maximum above 0. A missing layout file gives one log line and a screen
// the cancel key still leaves. Coordinates are screen pixels, unscaled.
//
// Game thread only.
#pragma once

#include <array>
#include <memory>
#include <string>

#include "scriptframe/frame/config_widgets.h"
#include "scriptframe/frame/menu_screen.h"

namespace VaduZiriZOV4er::GameFrameWithScript {

class CExecuteConfigScene : public IExecuteScene, public GameLibrary::INotifyUpdateConfig {
 public:
  static constexpr const char* kLayoutFile = "cfg\\ConfigScene.ini";
  static constexpr int kButtonCount = 100;
  static constexpr int kMaterCount = 10;
  static constexpr int kMaterSections = 7;
  static constexpr int kDigitPositions = 4;
  static constexpr int kDigitImageLines = 12;
  static constexpr int kCaptionCount = kButtonCount + kMaterCount;
  static constexpr int kWaitMater = 3;  // the wait read-out shows 200 - setting as tenths
  // Buttons with actions of their own.
  enum ButtonId : int {
    kInitButton = 8,
    kCancelButton = 9,
    kOkButton = 10,
    kFirstVoiceButton = 40,
    kVoiceButtonCount = 20,
  };
  static constexpr int kVoiceOn = 100;

  explicit CExecuteConfigScene(CGameFrameWithScript* frame, std::string layoutFile = kLayoutFile,
                               std::string boxFile = CGameScript_MessageBoxTask::kLayoutFile);
  ~CExecuteConfigScene() override;

  void Initialize() override;
  void Update() override;
  void Draw() override;
  void OnResetDevice() override;
  void Suspend() override;
  void Resume() override;
  void Finalize() override;
  void NotifyUpdateConfig(GameLibrary::CConfigData* config) override;

  void StartExitFade() { m_Menu.StartExitFade(); }
  void DrawExitFade() { m_Menu.DrawExitFade(); }

  CMenuScreen& Menu() { return m_Menu; }
  CConfigMater& Mater(int i) { return *m_Maters[static_cast<std::size_t>(i)]; }
  CConfigNumber& Digits(int i) { return *m_Digits[static_cast<std::size_t>(i)]; }
  POINT GetDigitPosition(int set, int position) const {
    return m_DigitPos[static_cast<std::size_t>(set)][static_cast<std::size_t>(position)];
  }
  const GameLibrary::CConfigData& GetSavedSettings() const { return m_Saved; }

 private:
  void _ReadLayout();
  void _ReadMater(CMenuLayoutReader& reader, int index);
  void _ReadDigits(CMenuLayoutReader& reader, int index);
  // Steps 9-10 of the frame: the buttons' and sliders' settings; true when something was written.
  bool _ApplyButtons();
  bool _ApplyMaters();
  void _DrawDigits();

  std::string m_LayoutFile;
  std::string m_BoxFile;
  GameLibrary::CConfigData m_Saved;
  CMenuScreen m_Menu;
  std::array<std::unique_ptr<CConfigMater>, kMaterCount> m_Maters;
  std::array<std::unique_ptr<CConfigNumber>, kMaterCount> m_Digits;
  std::array<std::array<POINT, kDigitPositions>, kMaterCount> m_DigitPos{};
  bool m_Initialized = false;
};

}  // namespace VaduZiriZOV4er::GameFrameWithScript
