// The settings screen's pages. CConfigPage_Display: screen mode and colour depth (buttons 0-3), window size
// (4-9, with a preview of the size against the desktop while one is hovered), screen effects, wait, confirmations
// and help captions (on/off pairs 10-17), the start-up chooser switch, the message window's opacity and, with the
// first content pack, the picture variant of gallery pictures. CConfigPage_Message: text speed, auto-play speed
// and effect speed. CConfigPage_Control: the skip range, the cancel key's action in the story, the decide/cancel
// key assignment and running in the background. CConfigPage_Sound: the master and five category volumes with
// their mute switches, looping previews of four categories, the voice cut and the per-character voice switches.
// CConfigPage_Panel: a page that shows its panel only.
//
// Changes go straight into the settings record and are applied at once; window-size and screen-mode changes are
// carried out by the application on the next frame. Game thread only.
#pragma once

#include "game/scene/config_scene.h"
#include "game/widget/config_slider.h"
#include "game/widget/tutorial_rect.h"
#include "game/widget/window_size_preview.h"

#include <memory>

namespace VaduZiriZOV4er::Base::Sound {
class CSoundEx;
}

class CConfigPage_Display : public CConfigPage_Base {
 public:
  static constexpr int kButtonCount = 18;
  static constexpr int kCaptionCount = 8;
  static constexpr int kPackButtonCount = 5;
  // The window types of size buttons 4-9 (size index k = button - 4).
  static constexpr int kSizeTypes[6] = {0, 1, 2, 10, 11, 12};
  // Globals: non-zero at 20 + k, size k does not fit the desktop; 1 at 30 + k, full screen exists at size k;
  // bit 0 of 6, the first content pack.
  static constexpr int kTooLargeGlobal = 20, kFullScreenGlobal = 30, kPackGlobal = 6;
  static constexpr int kEventLayer = 102;

  void SetPointer(int x, int y, bool click, bool press) override;
  void Load(CApp* app) override;
  void Update() override;
  void Draw() override;
  void DrawHelp() override;
  void OnResetDevice() override;
  void Suspend() override;
  void Resume() override;
  void Finalize() override;
  void Release() override;
  void Refresh() override;

  void UpdateWindowButtons();
  void PrepareFullScreen();
  void PrepareWindowed();
  // A picture of the story shown in layer 102 follows the new variant at once (gallery pictures only).
  void ApplyPictureVariant();

  // The size index of a window type (0-5), -1 for another value.
  static int SizeIndexOf(int type);

  // For checks.
  VaduZiriZOV4er::GameBase::CButton& GetButton(int i) { return m_Buttons[i]; }
  VaduZiriZOV4er::GameBase::CButton& GetSwitch() { return m_Switch; }
  VaduZiriZOV4er::GameBase::CButton& GetPackButton(int i) { return m_PackButtons[i]; }
  bool HasPack() const { return m_HasPack; }
  CConfigSlider& GetSlider() { return m_Slider; }
  CWindowSizePreview& GetPreview() { return m_Preview; }
  bool IsPreviewVisible() const { return m_PreviewVisible; }
  CTutorialManager_RECT& GetHelp() { return m_Help; }

 private:
  using CTextureMulti = VaduZiriZOV4er::Base::Graphics::Graphics3D::CTextureMulti;
  using CButton = VaduZiriZOV4er::GameBase::CButton;

  int _Global(int n);
  // Buttons 0-9 up, then the sizes the desktop cannot hold disabled.
  void _UpAndDisableTooLarge();
  // Full screen exists at size index k.
  bool _HasFullScreen(int k);
  // Carries out button i; true when it acted.
  bool _Act(int i);

  CTextureMulti m_Panel;         // "obj\j002_000.bmp"
  CTextureMulti m_ButtonSheet;   // "obj\j002_001.bmp", 12 x 5
  CButton m_Buttons[kButtonCount];
  CButtonManager m_Manager;
  CTextureMulti m_CaptionSheet;  // "obj\j002_004.bmp", eight columns
  VaduZiriZOV4er::GameBase::CFadeMotionTexture m_Captions[kCaptionCount];
  CTutorialManager_RECT m_Help;
  CTextureMulti m_SwitchSheet;   // "obj\a001_002.bmp", 1 x 5
  CButton m_Switch;
  CButtonManager m_SwitchManager;
  CConfigSlider m_Slider;
  CWindowSizePreview m_Preview;
  bool m_PreviewVisible = false;
  bool m_HasPack = false;
  CTextureMulti m_PackPanel;     // "sys_1\obj\j100_000.bmp"
  CTextureMulti m_PackSheet;     // "sys_1\obj\j100_001.bmp", 5 x 5
  CButton m_PackButtons[kPackButtonCount];
  CButtonManager m_PackManager;
};

class CConfigPage_Message : public CConfigPage_Base {
 public:
  static constexpr int kSliderCount = 3;

  void SetPointer(int x, int y, bool click, bool press) override;
  void Load(CApp* app) override;
  void Update() override;
  void Draw() override;
  void DrawHelp() override;
  void OnResetDevice() override;
  void Suspend() override {}
  void Resume() override {}
  void Finalize() override {}
  void Release() override;
  void Refresh() override {}

  CConfigSlider& GetSlider(int k) { return m_Sliders[k]; }

 private:
  VaduZiriZOV4er::Base::Graphics::Graphics3D::CTextureMulti m_Panel;  // "obj\j003_000.bmp"
  CConfigSlider m_Sliders[kSliderCount];
  VaduZiriZOV4er::Base::Graphics::Graphics3D::CTextureMulti m_CaptionSheet;  // "obj\j003_001.bmp", three columns
  VaduZiriZOV4er::GameBase::CFadeMotionTexture m_Captions[kSliderCount];
  CTutorialManager_RECT m_Help;
};

class CConfigPage_Control : public CConfigPage_Base {
 public:
  static constexpr int kButtonCount = 11;
  static constexpr int kCaptionCount = 4;

  void SetPointer(int x, int y, bool click, bool press) override;
  void Load(CApp* app) override;
  void Update() override;
  void Draw() override;
  void DrawHelp() override;
  void OnResetDevice() override;
  void Suspend() override;
  void Resume() override;
  void Finalize() override;
  void Release() override;
  void Refresh() override;

  // The button showing a value of settings entry 8 (the cancel key's action), -1 for a value outside 0-4.
  static int CancelButtonOf(int value);

  VaduZiriZOV4er::GameBase::CButton& GetButton(int i) { return m_Buttons[i]; }

 private:
  using CTextureMulti = VaduZiriZOV4er::Base::Graphics::Graphics3D::CTextureMulti;

  void _Act(int i);

  CTextureMulti m_Panel;         // "obj\j004_000.bmp"
  CTextureMulti m_ButtonSheet;   // "obj\j004_001.bmp", 11 x 5
  VaduZiriZOV4er::GameBase::CButton m_Buttons[kButtonCount];
  CButtonManager m_Manager;
  CTextureMulti m_CaptionSheet;  // "obj\j004_002.bmp", four columns
  VaduZiriZOV4er::GameBase::CFadeMotionTexture m_Captions[kCaptionCount];
  CTutorialManager_RECT m_Help;
};

// The previews loop while their toggles are down, at the level the settings give their category; they end with
// the page (before a window change and when the screen ends). A preview whose sound cannot be loaded is logged
// once and its toggle disabled; the others still play.
class CConfigPage_Sound : public CConfigPage_Base {
 public:
  static constexpr int kSliderCount = 6;
  static constexpr int kVoiceButtonCount = 14;
  static constexpr int kCaptionCount = 8;
  static constexpr int kSwitchCount = 6;
  static constexpr int kPreviewCount = 6;  // toggle 0 (the master row) has no sound
  static constexpr int kSampleCount = 5;
  static constexpr int kVoiceCharacters = 12;
  // Settings entry 150 + i: the second switch of character i, written with entry 100 + i.
  static constexpr int kSecondVoiceSwitch = 150;
  // The preview files of toggles 1-5 (categories 0-4).
  static const char* const kSampleFiles[kSampleCount];

  CConfigPage_Sound();
  ~CConfigPage_Sound() override;

  void SetPointer(int x, int y, bool click, bool press) override;
  void Load(CApp* app) override;
  void Update() override;
  void Draw() override;
  void DrawHelp() override;
  void OnResetDevice() override;
  void Suspend() override;
  void Resume() override;
  void Finalize() override;
  void Release() override;
  void Refresh() override;

  // Toggle i (1-5) loads its file and loops it from the start at its category's level; other indexes do nothing.
  void PlaySample(int i);
  // Stops and releases the preview of toggle i (1-5).
  void StopSample(int i);
  // Every preview takes the level the current settings give its category.
  void ApplySampleVolumes();
  // The music preview's toggle disabled (the screen restarted the menu music).
  void DisableMusicPreview() { m_PreviewButtons[1].Disable(); }

  // The 0-1000 level of a category: switch x (master / 100 x master switch) x volume x 10, truncated.
  static int SampleLevel(int categorySwitch, int master, int masterSwitch, int volume);
  int SampleLevelOf(int category);

  CConfigSlider& GetSlider(int k) { return m_Sliders[k]; }
  VaduZiriZOV4er::GameBase::CButton& GetVoiceButton(int i) { return m_VoiceButtons[i]; }
  VaduZiriZOV4er::GameBase::CButton& GetSwitch(int i) { return m_Switches[i]; }
  VaduZiriZOV4er::GameBase::CButton& GetPreviewButton(int i) { return m_PreviewButtons[i]; }
  VaduZiriZOV4er::Base::Sound::CSoundEx& GetSample(int k) { return *m_Samples[k]; }

 private:
  using CTextureMulti = VaduZiriZOV4er::Base::Graphics::Graphics3D::CTextureMulti;
  using CButton = VaduZiriZOV4er::GameBase::CButton;

  // The settings entry of mute switch i (0 the master).
  static int _SwitchSetting(int i);
  void _DisableSounding();

  CTextureMulti m_Panel;          // "obj\j005_000.bmp"
  CConfigSlider m_Sliders[kSliderCount];
  CTextureMulti m_VoiceSheet;     // "obj\j005_003.bmp", 14 x 5
  CButton m_VoiceButtons[kVoiceButtonCount];
  CButtonManager m_VoiceManager;
  CTextureMulti m_CaptionSheet;   // "obj\j005_004.bmp", eight columns
  VaduZiriZOV4er::GameBase::CFadeMotionTexture m_Captions[kCaptionCount];
  CTutorialManager_RECT m_Help;
  CTextureMulti m_SwitchSheet;    // "obj\j005_002.bmp", 1 x 5
  CButton m_Switches[kSwitchCount];
  CButtonManager m_SwitchManager;
  CTextureMulti m_PreviewSheet;   // "obj\j005_001.bmp", 1 x 5
  CButton m_PreviewButtons[kPreviewCount];
  CButtonManager m_PreviewManager;
  std::unique_ptr<VaduZiriZOV4er::Base::Sound::CSoundEx> m_Samples[kSampleCount];
};

// A page that shows its panel and nothing else.
class CConfigPage_Panel : public CConfigPage_Base {
 public:
  explicit CConfigPage_Panel(const char* panel) : m_PanelFile(panel) {}

  void SetPointer(int, int, bool, bool) override {}
  void Load(CApp* app) override;
  void Update() override { StepTransition(); }
  void Draw() override { DrawPicture(m_Panel, kPanelX, kPanelY); }
  void DrawHelp() override {}
  void OnResetDevice() override {}
  void Suspend() override {}
  void Resume() override {}
  void Finalize() override {}
  void Release() override { m_Panel.Release(); }
  void Refresh() override {}

 private:
  const char* m_PanelFile;
  VaduZiriZOV4er::Base::Graphics::Graphics3D::CTextureMulti m_Panel;
};
