// What one picture or effect command works with: the bound talk manager's forwards, its picture manager, the
// settings (screen size, frame rate, effect speed, effects switch) and the skip state, taken at the start of the
// command.
#pragma once

#include "talk/record/config_data.h"
#include "talk/record/setting_index.h"
#include "talk/script/cg_image_manager_interface.h"
#include "talk/script/translator.h"

#include <algorithm>
#include <cstdint>
#include <limits>
#include <string>

namespace VaduZiriZOV4er::GameLibrary {

// Built for one command and used through const forwards. Most of them use cg without a null test,
// so a command must check IsReady first.
class CPictureCommandContext {
 public:
  explicit CPictureCommandContext(ITalkTranslatorHost* host)
      : host(host),
        cg(host != nullptr ? host->GetCgImageManager() : nullptr),
        config(host != nullptr ? host->GetConfigData() : nullptr) {
    // Without settings the defaults stay: sizes and fps 0, so Frames gives 0, while effects count
    // as on.
    if (config != nullptr) {
      screenWidth = config->GetScreenWidth();
      screenHeight = config->GetScreenHeight();
      fps = config->GetFPS();
      effectsOn = config->GetSetting(Setting::kEffects) != 0;
    }
    skipping = host != nullptr && host->IsSkipping();
  }

  // Commands do nothing without a talk manager and its picture manager.
  bool IsReady() const { return cg != nullptr; }

  // Scenario milliseconds as frames: FPS x ms / 1000, truncated (kept inside the int range).
  int Frames(std::int64_t ms) const {
    // The product is formed in 64 bits. At 60 FPS, 250 ms gives 15000 / 1000 = 15 frames; at 30
    // FPS, 50 ms gives 1500 / 1000 = 1.
    const std::int64_t frames = fps * ms / 1000;
    return static_cast<int>(std::clamp<std::int64_t>(frames, std::numeric_limits<int>::min(),
                                                      std::numeric_limits<int>::max()));
  }
  // Read from the settings at each call, unlike effectsOn, which keeps its value from
  // construction. 100 leaves durations unchanged.
  int EffectSpeed() const { return config != nullptr ? config->GetSetting(Setting::kEffectSpeed) : 100; }
  int ScaleByEffectSpeed(int frames) const {
    // 30 frames at 150 percent become 45, and at 0 percent 0. Widening first keeps the
    // multiplication from overflowing.
    return static_cast<int>(static_cast<std::int64_t>(frames) * EffectSpeed() / 100);
  }
  void MarkCgViewed(const std::string& file) const {
    if (config != nullptr) config->MarkCgViewed(file);
  }

  // ---- the talk manager's forwards ----
  void CreateColorLayer(int layer, std::uint32_t colour, int width, int height) const {
    // Passing false for atOnce stages the layer: it waits for the next BeginTransition.
    cg->CreateCgColor(layer, false, colour, width, height);
  }
  void CreateAuraLayer(int layer, bool withTransition, const std::string& file, int value) const {
    // withTransition is handed on as atOnce, here and in the text and slider forwards: true puts
    // the layer in the drawn set now, false stages it.
    cg->CreateCgAura(layer, withTransition, file, value);
  }
  void CreateTextLayer(int layer, bool withTransition, const std::string& text, std::uint32_t colour,
                       std::uint32_t shadowColour, int value1, int style, int zero, int value2) const {
    // By position, value1 arrives as drawStyle, style as face, zero as fontWidth and value2 as
    // fontHeight.
    cg->CreateCgText(layer, withTransition, text, colour, shadowColour, value1, style, zero, value2);
  }
  void CreateDivideSliderXLayer(int layer, bool withTransition, const std::string& file, int v1, int v2, int v3,
                                int v4, int v5, int v6) const {
    cg->CreateCgDivideSliderX(layer, withTransition, file, v1, v2, v3, v4, v5, v6);
  }
  void CreateDivideSliderYLayer(int layer, bool withTransition, const std::string& file, int v1, int v2, int v3,
                                int v4, int v5, int v6) const {
    cg->CreateCgDivideSliderY(layer, withTransition, file, v1, v2, v3, v4, v5, v6);
  }
  void DeleteLayer(int layer, bool immediate = false) const { cg->DeleteLayer(layer, immediate); }
  void ClearAllLayers() const {
    // Deletion comes first, or it would take the new base layer too. That layer is then created
    // staged, so it still needs a BeginTransition to join the drawn set.
    cg->DeleteAllLayers(true);
    CreateColorLayer(kBaseLayer, 0xFF000000u, screenWidth, screenHeight);
    cg->Show(kBaseLayer);
  }
  void SetLayerPos(int layer, int x, int y) const {
    cg->SetPos(layer, static_cast<float>(x), static_cast<float>(y));
  }
  void SetLayerPosData(int layer, int x, int y) const {
    // Changes the layer's description only, for a later state restore; SetLayerPos moves the layer
    // itself as well.
    cg->SetPosData(layer, static_cast<float>(x), static_cast<float>(y));
  }
  void SetLayerScale(int layer, float sx, float sy, float cx, float cy) const { cg->SetScale(layer, sx, sy, cx, cy); }
  void SetLayerRotate(int layer, int angle, float cx, float cy) const { cg->SetRotate(layer, angle, cx, cy); }
  void SetLayerRotateData(int layer, int angle, float cx, float cy) const {
    cg->SetRotateData(layer, angle, cx, cy);
  }
  // Both pointers must be valid. The sizes are zeroed beforehand, so they read 0 if GetSize writes
  // nothing.
  void GetLayerSize(int layer, int* width, int* height) const {
    *width = 0;
    *height = 0;
    cg->GetSize(layer, width, height);
  }
  void ShowLayer(int layer) const {
    // With effects off the layer skips its in-motion; ShowLayerNow does so whatever the setting.
    if (effectsOn)
      cg->BeginShow(layer);
    else
      cg->Show(layer);
  }
  void ShowLayerNow(int layer) const { cg->Show(layer); }
  void StartInfoAnime(int layer, bool loop) const {
    cg->StartInfoAnime(layer, loop);
    // The tracks are started even with effects off, then finished in the same call, looping ones
    // included.
    if (!effectsOn) cg->FinishInfoAnime(layer);
  }
  void BeginTransition(int kind, int frames) const {
    // The call is still made with effects off, as kind 0 over 0 frames, because staged layers wait
    // for it before they are drawn.
    if (!effectsOn) kind = frames = 0;
    cg->BeginTransition(kind, ScaleByEffectSpeed(frames));
  }
  void BeginFlushFade(int a, int b, int c, int d) const {
    // Each of the four values is scaled and truncated separately: at 50 percent two values of 15
    // give 7 each, 14 together, not 15.
    cg->BeginTransitionEx(56, ScaleByEffectSpeed(a), ScaleByEffectSpeed(b), ScaleByEffectSpeed(c),
                          ScaleByEffectSpeed(d));
  }
  void SetWait(bool, int, bool, bool, bool, bool, bool) const {}

  // Larger ids are drawn over smaller ones, so this very low id puts the base layer beneath any
  // layer with a higher id.
  static constexpr int kBaseLayer = -999999;

  // The three pointers are borrowed and not released here. config can be null while cg is set, so
  // it is tested on its own at each use.
  ITalkTranslatorHost* host;
  ITalkCgImageManager* cg;
  CConfigData* config;
  int screenWidth = 0;
  int screenHeight = 0;
  int fps = 0;
  bool effectsOn = true;
  bool skipping = false;
};

}  // namespace VaduZiriZOV4er::GameLibrary
