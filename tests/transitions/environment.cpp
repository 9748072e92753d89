// The blend product table is built once by the start-up object; the tests build it before any test runs.
#include "graphics2d/blit/blend_table.h"

#include <gtest/gtest.h>

namespace {
class BlendTableEnvironment : public ::testing::Environment {
 public:
  void SetUp() override { VaduZiriZOV4er::Base::Graphics::Graphics2D::BuildBlendTables(); }
};
[[maybe_unused]] auto* const g_environment = ::testing::AddGlobalTestEnvironment(new BlendTableEnvironment);
}  // namespace
