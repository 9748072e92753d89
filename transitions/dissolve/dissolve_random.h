// The random generators of the random-block dissolve and the two noise smears: one per kernel (effect and
// format pair), made at the kernel's first call that gets past clipping and seeded from the millisecond clock.
// Tests reach a kernel's generator here to reseed it.
#pragma once

#include "base/math/random.h"

namespace VaduZiriZOV4er::Base::Graphics::Graphics2D {

enum class DissolveRandomEffect { kBlocks, kRowSmear, kColumnSmear };

// The generator of one kernel (made now when the kernel has not made it yet); null for a code outside the ten
// formats.
Base::Math::CRandom* GetDissolveRandom(DissolveRandomEffect effect, int dstFormat, int srcFormat);

}  // namespace VaduZiriZOV4er::Base::Graphics::Graphics2D
