// What one picture or effect command works with: the bound talk manager's forwards (which apply the effect
// speed and the effects switch), its picture manager, the settings (screen size, frame rate, effects switch) and
// the skip state, taken at the start of the command.
#pragma once

#include "talk/command/message_commands.h"
#include "talk/manager/talk_manager.h"
#include "talk/record/config_data.h"
#include "talk/record/setting_index.h"
#include "talk/script/cg_image_manager_interface.h"
#include "talk/script/translator.h"

#include <algorithm>
#include <cstdint>
#include <limits>
#include <string>

namespace VaduZiriZOV4er::GameLibrary {

// Add in 64 bits before calling this; a sum already taken in int has overflowed by the time it
// gets here. 3000000000 comes back as 2147483647.
inline int ClampToInt(std::int64_t value) {
  return static_cast<int>(
      std::clamp<std::int64_t>(value, std::numeric_limits<int>::min(), std::numeric_limits<int>::max()));
}

// The pointers are borrowed and may be null. The forwards use tm without a test, so a command
// checks IsReady() before its first call on a layer.
class CPictureCommandContext {
 public:
  // Members are initialised in the order of their declaration, not of this list: cg is read from
  // tm, so tm must stay declared above cg.
  explicit CPictureCommandContext(ITalkTranslatorHost* host)
      : host(host),
        tm(host != nullptr ? host->GetTalkManager() : nullptr),
        cg(tm != nullptr ? tm->GetCgImageManager() : nullptr),
        config(host != nullptr ? host->GetConfigData() : nullptr) {
    // Without settings the screen stays 0 x 0, so placements relative to the screen are worked out
    // from a zero size, while the effects count as switched on.
    if (config != nullptr) {
      screenWidth = config->GetScreenWidth();
      screenHeight = config->GetScreenHeight();
      fps = config->GetFPS();
      effectsOn = config->GetSetting(Setting::kEffects) != 0;
    }
    skipping = host != nullptr && host->IsSkipping();
  }

  // Commands do nothing without a talk manager and its picture manager.
  bool IsReady() const { return tm != nullptr && cg != nullptr; }

  // Scenario milliseconds as frames: FPS x ms / 1000, truncated (kept inside the int range).
  int Frames(std::int32_t ms) const { return ScenarioFrames(config, ms); }
  // A script wait that is not fixed, shortened or lengthened by the effect speed (percent) in floating point.
  int ScaleWait(int frames) const {
    // Speed 100 leaves the wait as it is, and missing settings count as 100. Speed 50 turns 60
    // frames into 30, speed 200 into 120.
    const int speed = config != nullptr ? config->GetSetting(Setting::kEffectSpeed) : 100;
    const double scaled = frames * (static_cast<double>(speed) / 100.0);
    // The clamp is done in floating point, so the cast sees a value inside the int range and only
    // drops the fraction: 25 frames at speed 50 give 12.5, then 12.
    return ClampToInt(static_cast<std::int64_t>(std::clamp(scaled, -2147483648.0, 2147483647.0)));
  }
  // Without settings there is nowhere to keep the mark, and the call does nothing.
  void MarkCgViewed(const std::string& file) const {
    if (config != nullptr) config->MarkCgViewed(file);
  }

  // ---- the talk manager's forwards ----
  void CreateColorLayer(int layer, std::uint32_t colour, int width, int height) const {
    tm->CreateColorLayer(layer, colour, width, height);
  }
  void CreateAuraLayer(int layer, bool withTransition, const std::string& file, int value) const {
    tm->CreateAuraLayer(layer, withTransition, file, value);
  }
  void CreateTextLayer(int layer, bool withTransition, const std::string& text, std::uint32_t colour,
                       std::uint32_t edgeColour, int drawStyle, int face, int fontWidth, int fontHeight) const {
    tm->CreateTextLayer(layer, withTransition, text, colour, edgeColour, drawStyle, face, fontWidth, fontHeight);
  }
  void CreateDivideSliderXLayer(int layer, bool withTransition, const std::string& file, int v1, int v2, int v3,
                                int v4, int v5, int v6) const {
    tm->CreateDivideSliderXLayer(layer, withTransition, file, v1, v2, v3, v4, v5, v6);
  }
  void CreateDivideSliderYLayer(int layer, bool withTransition, const std::string& file, int v1, int v2, int v3,
                                int v4, int v5, int v6) const {
    tm->CreateDivideSliderYLayer(layer, withTransition, file, v1, v2, v3, v4, v5, v6);
  }
  void DeleteLayer(int layer, bool immediate) const { tm->DeleteLayer(layer, immediate); }
  void ClearAllLayers() const { tm->ClearAllLayers(); }
  // The placement code works in whole pixels and the manager takes floats. The conversion is exact
  // up to 16777216, far beyond any screen position.
  void SetLayerPos(int layer, int x, int y) const {
    tm->SetLayerPos(layer, static_cast<float>(x), static_cast<float>(y));
  }
  // Same arguments as SetLayerPos, but for the layer's description alone. A command that restores
  // a state mostly uses this one, a command being played the other.
  void SetLayerPosData(int layer, int x, int y) const {
    tm->SetLayerPosData(layer, static_cast<float>(x), static_cast<float>(y));
  }
  void SetLayerScale(int layer, float sx, float sy, float cx, float cy) const { tm->SetLayerScale(layer, sx, sy, cx, cy); }
  void SetLayerRotate(int layer, int angle, float cx, float cy) const { tm->SetLayerRotate(layer, angle, cx, cy); }
  void SetLayerRotateData(int layer, int angle, float cx, float cy) const {
    tm->SetLayerRotateData(layer, angle, cx, cy);
  }
  // Both results are cleared first, so a caller that passes uninitialised variables still reads 0
  // x 0 if the manager writes nothing. With a width of 0, centring puts the left edge in the
  // middle.
  void GetLayerSize(int layer, int* width, int* height) const {
    *width = 0;
    *height = 0;
    tm->GetLayerSize(layer, width, height);
  }
  void ShowLayer(int layer) const { tm->ShowLayer(layer); }
  void ShowLayerNow(int layer) const { tm->ShowLayerNow(layer); }
  void StartInfoAnime(int layer, bool loop) const { tm->StartInfoAnime(layer, loop); }
  void BeginTransition(int kind, int frames) const { tm->BeginTransition(kind, frames); }
  void BeginFlushFade(int a, int b, int c, int d) const { tm->BeginFlushFade(a, b, c, d); }
  void SetWait(bool fixed, int frames, bool hold, bool click, bool cancel, bool movie, bool slider) const {
    tm->SetWait(fixed, frames, hold, click, cancel, movie, slider);
  }

  ITalkTranslatorHost* host;
  // Both managers may be null even with a valid host, since cg is asked for only when tm exists.
  CTalkManager* tm;
  ITalkCgImageManager* cg;
  CConfigData* config;
  int screenWidth = 0;
  int screenHeight = 0;
  int fps = 0;
  // Read directly by commands that call cg themselves and so bypass the talk manager's own
  // handling of the switch.
  bool effectsOn = true;
  bool skipping = false;
};

}  // namespace VaduZiriZOV4er::GameLibrary
