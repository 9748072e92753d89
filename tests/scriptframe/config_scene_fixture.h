// The settings-screen fixture: a scripted frame on the software device with a synthesised pointer and keys, and
// a "cfg\ConfigScene.ini" of 4 x 4 pictures:
// - every button section (ids 0-33, 40-59) at ButtonAt(id), one look for all five states; buttons 16 and 17
//   share the caption "cap_a.bmp" at (300, 440), button 26 has "cap_b.bmp" at (340, 440), the others none;
//   button 31 lies over the music slider's fill;
// - slider i (0-6) with a 100 x 4 fill at (100, 200 + 20 i), maximum 100 (sliders 1 and 2: 200), caption
//   "cap_m.bmp" at (380, 440) for slider 0;
// - read-out i with images 0-11 cut from one 48 x 4 sheet (image k drawn in DigitColour(k)), position p at
//   DigitAt(i, p).
#pragma once

#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "../gamebase/gamebase_device.h"
#include "base/app/initializer.h"
#include "fake_input.h"
#include "graphics3d/device/draw_frame.h"
#include "message_box_layout.h"
#include "scriptframe/frame/execute_config_scene.h"
#include "support/temp_folder.h"
#include "talk/record/setting_index.h"

namespace orvane_test::scriptframe {

namespace GF = VaduZiriZOV4er::GameFrameWithScript;
namespace GB = VaduZiriZOV4er::GameBase;
namespace Setting = VaduZiriZOV4er::GameLibrary::Setting;
namespace G3D = VaduZiriZOV4er::Base::Graphics::Graphics3D;

class ConfigSceneBench : public orvane_test::gamebase::DeviceBench {
 protected:
  static constexpr int kCancelCode = 27;
  static constexpr int kFillX = 100, kFillWidth = 100;
  static POINT ButtonAt(int id) { return POINT{10 + (id % 20) * 20, 10 + (id / 20) * 20}; }
  static int FillY(int mater) { return 200 + 20 * mater; }
  static POINT DigitAt(int set, int position) { return POINT{460 - 10 * position, 200 + 20 * set}; }
  static std::uint32_t DigitColour(int image) { return 0x101040u + 0x100000u * static_cast<std::uint32_t>(image); }

  // Counts its exits; lends no window, so the screen-mode buttons switch nothing.
  class ExitCountingApp : public orvane_test::d3d::TestApp {
   public:
    using TestApp::TestApp;
    void Exit() override { ++exits; }
    VaduZiriZOV4er::Base::AppFrame::IWindow* GetWindow() override { return nullptr; }
    int exits = 0;
  };

  void SetUp() override {
    DeviceBench::SetUp();
    folder_ = std::make_unique<orvane_test::ScopedCurrentFolder>(dataHome_.string());
    std::filesystem::create_directories(dataHome_ / "cfg");
    for (const char* name : {"button.bmp", "cap_a.bmp", "cap_b.bmp", "cap_m.bmp", "knob.bmp"}) {
      WriteBmp(name, 4, 4, [](int, int) { return 0xC0C0C0u; });
    }
    WriteBmp("fill.bmp", kFillWidth, 4, [](int, int) { return 0x2060E0u; });
    WriteBmp("frame.bmp", kFillWidth, 4, [](int x, int) { return x == 0 ? 0xFFFFFFu : 0x00FF00u; });
    WriteBmp("digits.bmp", 48, 4, [](int x, int) { return DigitColour(x / 4); });
    WriteBmp("box.bmp", 200, 100, [](int, int) { return 0xC80000u; });
    for (const char* name : {"yes.bmp", "no.bmp"}) WriteBmp(name, 40, 100, [](int, int) { return 0x00C800u; });
    Write("cfg/MessageBox.ini", kBoxLayouts);
    Write("cfg/ConfigScene.ini", Layout());
    Write("talk.ini", "");
    settings = std::make_unique<VaduZiriZOV4er::Base::AppFrame::CInitializerScript>("talk.ini");
    G3D::CDirect3D8Manager::GetInstance()->Release(window.GetHwnd());
    drawFrame = std::make_unique<G3D::CDirect3DDrawFrame>();
    device = drawFrame->GetDevice();
    ASSERT_NE(device, nullptr);
    if (!device->IsReady()) { ASSERT_TRUE(device->CreateDevice()); }
    keys.Bind(0, &mouse, 1);
    keys.Bind(1, &keyboard, kCancelCode);
  }
  void TearDown() override {
    frame.reset();
    drawFrame.reset();
    folder_.reset();
    DeviceBench::TearDown();
  }
  void Write(const std::string& name, const std::string& text) {
    std::ofstream(dataHome_ / name, std::ios::binary) << text;
  }

  static std::string Button(const std::string& section, int id) {
    const POINT at = ButtonAt(id);
    std::string text = section + "\nbutton.bmp\n" + std::to_string(at.x) + "," + std::to_string(at.y) +
                       "\n1,1\n0,0\n0,0\n0,0\n0,0\n0,0\n";
    if (id == 16 || id == 17) text += "cap_a.bmp\n300,440\n0\n0\n1\n";
    if (id == 26) text += "cap_b.bmp\n340,440\n0\n0\n0\n";
    return text + "##\n";
  }
  static std::string Mater(const std::string& name, int i) {
    const std::string y = std::to_string(FillY(i));
    const std::string maximum = (i == 1 || i == 2) ? "200" : "100";
    std::string text = "#mater_" + name + "\nframe.bmp\nfill.bmp\nknob.bmp\n100," + y + "\n100," + y + "\n100," + y +
                       "\n" + maximum + "\n";
    if (i == 0) text += "cap_m.bmp\n380,440\n0\n0\n0\n";
    return text + "##\n";
  }
  static std::string Digits(const std::string& name, int i) {
    std::string text = "#number_" + name + "\n";
    for (int k = 0; k < 12; ++k) text += "digits.bmp,12,1," + std::to_string(k) + ",0\n";
    for (int p = 0; p < 4; ++p) {
      text += std::to_string(DigitAt(i, p).x) + "," + std::to_string(DigitAt(i, p).y) + "\n";
    }
    return text + "##\n";
  }
  static const std::vector<std::string>& MaterNames() {
    static const std::vector<std::string> names = {"win_bright", "msg_speed", "auto_speed", "wait_speed",
                                                   "bgm_volume", "se_volume", "voice_volume"};
    return names;
  }
  // The whole fixture layout; skip names a section left out.
  static std::string Layout(const std::string& skip = "") {
    static const char* kButtons[] = {
        "#button_gotosave", "#button_gotoload", "#button_gotocgview", "#button_gotoplayview",
        "#button_gotosoundview", "#button_gotoconfig", "#button_gototitle", "#button_gotoexit", "#button_init",
        "#button_cancel", "#button_ok", "#cfg_button_window", "#cfg_button_full", "#cfg_button_16bit",
        "#cfg_button_24bit", "#cfg_button_32bit", "#cfg_button_effect_on", "#cfg_button_effect_off",
        "#cfg_button_wait_on", "#cfg_button_wait_off", "#cfg_button_tutorial_on", "#cfg_button_tutorial_off",
        "#cfg_button_confirm_win_on", "#cfg_button_confirm_win_off", "#cfg_button_skip_part",
        "#cfg_button_skip_all", "#cfg_button_rclick_win", "#cfg_button_rclick_skip", "#cfg_button_rclick_save",
        "#cfg_button_rclick_load", "#cfg_button_rclick_config", "#button_bgm_preview", "#button_se_preview",
        "#button_voice_preview"};
    std::string text = "// the fixture settings screen\n#object\nbutton.bmp\n600,460\n1,1\n0,0\n##\n";
    for (int id = 0; id < 34; ++id) {
      if (id == 31) {  // over the music slider's fill
        text += "#button_bgm_preview\nbutton.bmp\n150," + std::to_string(FillY(4)) + "\n1,1\n0,0\n0,0\n0,0\n0,0\n0,0\n##\n";
        continue;
      }
      text += Button(kButtons[id], id);
    }
    for (int i = 0; i < 20; ++i) {
      text += Button("#cfg_button_voice" + std::string(i < 9 ? "0" : "") + std::to_string(i + 1), 40 + i);
    }
    for (int i = 0; i < 7; ++i) {
      if (MaterNames()[static_cast<std::size_t>(i)] == skip) continue;
      text += Mater(MaterNames()[static_cast<std::size_t>(i)], i) + Digits(MaterNames()[static_cast<std::size_t>(i)], i);
    }
    return text;
  }

  // The frame with the settings screen (or the scene of another kind) standing, confirmations as given.
  void Start(int confirm = 1, int kind = GF::kSceneConfig) {
    frame = std::make_unique<GF::CGameFrameWithScript>();
    frame->SetApplication(&exitApp);
    frame->SetDrawFrame(drawFrame.get());
    frame->SetTalkSettings(settings.get());
    frame->GetConfig().SetScreenSize(kWidth, kHeight);
    frame->SetMouse(&mouse);
    frame->SetVirtualKey(&keys);
    frame->GetConfig().SetSetting(Setting::kConfirm, confirm);
    Prepare();
    frame->CallFastKindScene(kind, 0, 0);
    Frame();
    frame->GetSceneControl()->ClearCommands();
    // The screen was called from a scene below it (a host scene this frame makes nothing for), so its return is
    // taken.
    frame->GetSceneControl()->m_History.push_back({-kCallerHostScene, false});
  }
  static constexpr int kCallerHostScene = 99;
  // The frame's records as a test wants them before the scene starts.
  virtual void Prepare() {}
  GF::CExecuteConfigScene* Scene() {
    return dynamic_cast<GF::CExecuteConfigScene*>(
        frame->GetSceneControl()->m_TaskControl.GetTaskById(GF::kSceneConfig));
  }
  GF::CGameScript_ButtonSpriteTask& ButtonTask(int id) { return Scene()->Menu().Button(id); }
  int Get(int setting) { return frame->GetConfig().GetSetting(setting); }
  void Set(int setting, int value) {
    frame->GetConfig().SetSetting(setting, value);
    frame->ApplyConfig();
  }
  // One frame; a click lasts one frame, a held key stays until released.
  void Frame() {
    frame->Update();
    keyboard.down.clear();
  }
  void Frames(int n) {
    for (int i = 0; i < n; ++i) Frame();
  }
  void MoveTo(int x, int y) {
    mouse.x = x;
    mouse.y = y;
    Frame();
  }
  // The pointer brought over, a click and the key let go.
  void ClickAt(int x, int y) {
    MoveTo(x, y);
    mouse.leftDown = true;
    Frame();
    mouse.leftDown = false;
  }
  void Click(int id) {
    const POINT at = ButtonAt(id);
    ClickAt(at.x + 2, at.y + 2);
  }
  void Cancel() {
    keyboard.down.insert(kCancelCode);
    Frame();
  }
  // The scene commands queued: op:first id, and t<kind>,<frames> for a transition.
  std::vector<std::string> Commands() {
    std::vector<std::string> out;
    for (const GB::SceneTaskCommand& c : frame->GetSceneControl()->m_Commands) {
      out.push_back(c.op == GB::SceneTaskCommand::kTransition
                        ? "t" + std::to_string(c.transKind) + "," + std::to_string(c.transFrames)
                        : std::to_string(c.op) + ":" + (c.sceneIds.empty() ? "-" : std::to_string(c.sceneIds[0])));
    }
    frame->GetSceneControl()->ClearCommands();
    return out;
  }
  std::vector<std::uint32_t> Screen() {
    return Drawn([&] { frame->Draw(); });
  }

  std::unique_ptr<orvane_test::ScopedCurrentFolder> folder_;
  std::unique_ptr<VaduZiriZOV4er::Base::AppFrame::CInitializerScript> settings;
  std::unique_ptr<G3D::CDirect3DDrawFrame> drawFrame;
  ExitCountingApp exitApp{&window};
  FakeMouse mouse;
  FakeKeyboard keyboard;
  VaduZiriZOV4er::Base::Input::CVirtualKey keys;
  std::unique_ptr<GF::CGameFrameWithScript> frame;
};

}  // namespace orvane_test::scriptframe
