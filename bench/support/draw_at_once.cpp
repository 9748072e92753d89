// The software device records a frame that begins with a full clear and draws it only at its present, again
// only where it changed since the frame before. The drawing benchmarks time the draws themselves and never
// present, so every program but the present benchmark draws at once.
#include "platform/d3d8/testing.h"

namespace {

const bool kDrawAtOnce = [] {
  platform::d3d8::testing::SetFrameRecording(false);
  return true;
}();

}  // namespace
