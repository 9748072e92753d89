// The picture manager's allocators of the eye, overlay and body animation layers.
#include "base/debug/debug_print.h"
#include "talk/image/cg_image_eye.h"
#include "talk/image/cg_image_manager.h"
#include "talk/image/cg_image_overlay.h"

namespace VaduZiriZOV4er::GameLibrary {

namespace {

// A layer of the class loaded from the record's file (the loader's log line on failure); null when it fails.
template <class Layer>
std::unique_ptr<ITalkCgImageTaskBase> LoadedLayer(std::unique_ptr<Layer> layer, CConfigData* config,
                                                  CTalkCgImageManager* manager, const std::string& file,
                                                  bool logFailure) {
  layer->config = config;
  layer->manager = manager;
  if (!layer->Load(file)) {
    if (logFailure) LogPictureFailure(file);
    return nullptr;
  }
  return layer;
}

}  // namespace

// The eye layer logs its own failures, naming the file and the reason.
std::unique_ptr<ITalkCgImageTaskBase> CTalkCgImageManager::_AllocEye(const GraphicsData& params,
                                                                    const CgLayerSettings&) {
  return LoadedLayer(std::make_unique<CTalkCgImageEye>(m_pPool), m_pConfig, this, params.file, false);
}

std::unique_ptr<ITalkCgImageTaskBase> CTalkCgImageManager::_AllocGlasses2(const GraphicsData& params,
                                                                         const CgLayerSettings&) {
  return LoadedLayer(std::make_unique<CTalkCgImageGlasses2>(m_pPool), m_pConfig, this, params.file, true);
}

// Load with one argument is the body's load with its animation off.
std::unique_ptr<ITalkCgImageTaskBase> CTalkCgImageManager::_AllocBodyAnime(const GraphicsData& params,
                                                                          const CgLayerSettings&) {
  return LoadedLayer(std::make_unique<CTalkCgImageBoobAnime>(m_pPool), m_pConfig, this, params.file, true);
}

}  // namespace VaduZiriZOV4er::GameLibrary
