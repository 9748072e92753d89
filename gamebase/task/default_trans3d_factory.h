// The transition factory that a new task control with transitions hands its driver until its owner sets one
// through SetTrans3DFactory.
#pragma once

#include <memory>

#include "transitions/trans3d/trans3d_base.h"

namespace VaduZiriZOV4er::GameBase {

// The factory of every transition id (CTrans3DFactory), owned by the caller.
std::unique_ptr<Base::Graphics::Graphics3D::ITrans3DFactory> MakeDefaultTrans3DFactory();

}  // namespace VaduZiriZOV4er::GameBase
