#include "gamebase/task/default_trans3d_factory.h"

#include "transitions/trans3d/trans3d_factory.h"

namespace VaduZiriZOV4er::GameBase {

// The one place that names the game's transition factory: every transition id, with its capability fallbacks.
std::unique_ptr<Base::Graphics::Graphics3D::ITrans3DFactory> MakeDefaultTrans3DFactory() {
  return std::make_unique<Base::Graphics::Graphics3D::CTrans3DFactory>();
}

}  // namespace VaduZiriZOV4er::GameBase
