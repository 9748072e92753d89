#include "gamebase/task/default_trans3d_factory.h"

namespace VaduZiriZOV4er::GameBase {

// The one place that names the game's transition factory. None yet: owners hand theirs to the container
// through SetTrans3DFactory, and until they do every transition fails to start and the change is made at once.
std::unique_ptr<Base::Graphics::Graphics3D::ITrans3DFactory> MakeDefaultTrans3DFactory() { return nullptr; }

}  // namespace VaduZiriZOV4er::GameBase
