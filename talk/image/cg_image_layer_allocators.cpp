// The picture manager's allocators of the noise, scrolling, sand and rain layers. Each makes its layer for the
// manager and runs its creation with the request's parameters; a build reads the settings copied for it, so
// the loader thread never reads the live record.
#include "base/debug/debug_print.h"
#include "talk/image/cg_image_manager.h"
#include "talk/image/cg_image_noise.h"
#include "talk/image/cg_image_rain.h"
#include "talk/image/cg_image_sand.h"
#include "talk/image/cg_image_scroll.h"
#include "talk/record/setting_index.h"

namespace VaduZiriZOV4er::GameLibrary {

namespace {

template <class Layer>
std::unique_ptr<Layer> Made(std::unique_ptr<Layer> layer, CConfigData* config, CTalkCgImageManager* manager) {
  layer->config = config;
  layer->manager = manager;
  return layer;
}

// The layer, or null with the allocator's log line when its picture cannot be loaded.
std::unique_ptr<ITalkCgImageTaskBase> Loaded(std::unique_ptr<ITalkCgImageTaskBase> layer, bool loaded,
                                             const std::string& file) {
  if (loaded) return layer;
  LogPictureFailure(file);
  return nullptr;
}

// A rain layer is made without its drop picture (it then draws nothing); the missing picture is logged.
std::unique_ptr<ITalkCgImageTaskBase> Rain(std::unique_ptr<CTalkCgImageRainLayer> rain) {
  if (!rain->GetDropImage(0).IsCreated()) LogPictureFailure(CTalkCgImageRainLayer::kRainFile);
  return rain;
}

}  // namespace

std::unique_ptr<ITalkCgImageTaskBase> CTalkCgImageManager::_AllocNoise(const GraphicsData& params,
                                                                      const CgLayerSettings&) {
  auto noise = Made(std::make_unique<CTalkCgImageNoise>(m_pPool), m_pConfig, this);
  const bool loaded = noise->Create(params.size.first, params.size.second);
  return Loaded(std::move(noise), loaded, CTalkCgImageNoise::kNoiseFile);
}

std::unique_ptr<ITalkCgImageTaskBase> CTalkCgImageManager::_AllocNoiseEx(const GraphicsData& params,
                                                                        const CgLayerSettings&) {
  auto noise = Made(std::make_unique<CTalkCgImageNoiseEx>(m_pPool), m_pConfig, this);
  const bool loaded = noise->Create(params.file, params.size.first, params.size.second);
  return Loaded(std::move(noise), loaded, params.file);
}

std::unique_ptr<ITalkCgImageTaskBase> CTalkCgImageManager::_AllocScrollX(const GraphicsData& params,
                                                                        const CgLayerSettings&) {
  auto scroll = Made(std::make_unique<CTalkCgImageScrollX>(), m_pConfig, this);
  const bool loaded = scroll->Create(params.file, params.scrollSpeedX);
  return Loaded(std::move(scroll), loaded, params.file);
}

std::unique_ptr<ITalkCgImageTaskBase> CTalkCgImageManager::_AllocScrollY(const GraphicsData& params,
                                                                        const CgLayerSettings&) {
  auto scroll = Made(std::make_unique<CTalkCgImageScrollY>(), m_pConfig, this);
  const bool loaded = scroll->Create(params.file, params.scrollSpeedY);
  return Loaded(std::move(scroll), loaded, params.file);
}

std::unique_ptr<ITalkCgImageTaskBase> CTalkCgImageManager::_AllocSand(const GraphicsData& params,
                                                                     const CgLayerSettings&) {
  auto sand = Made(std::make_unique<CTalkCgImageSand>(), m_pConfig, this);
  sand->Create(params.sand[0], params.sand[1], params.sand[2]);
  return sand;
}

std::unique_ptr<ITalkCgImageTaskBase> CTalkCgImageManager::_AllocRain(const GraphicsData& params,
                                                                     const CgLayerSettings&) {
  auto rain = Made(std::make_unique<CTalkCgImageRain>(), m_pConfig, this);
  rain->Create(params.rain[0], params.rain[1], params.rain[2]);
  return Rain(std::move(rain));
}

std::unique_ptr<ITalkCgImageTaskBase> CTalkCgImageManager::_AllocRainEx(const GraphicsData& params,
                                                                       const CgLayerSettings& settings) {
  auto rain = Made(std::make_unique<CTalkCgImageRainEx>(), m_pConfig, this);
  // The creator's second value is kept in the record only; the burst takes speed, limit and emitter.
  rain->Create(params.rainEx[0], params.rainEx[2], params.rainEx2.first, params.rainEx2.second,
               settings.GetSetting(Setting::kWidthClass));
  return Rain(std::move(rain));
}

}  // namespace VaduZiriZOV4er::GameLibrary
