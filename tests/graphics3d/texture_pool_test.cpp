// The device's pool of render textures: sharing by size and format, references, the keep flag and the budget.
#include "device_test_support.h"

#include "graphics3d/texture/d3d_texture.h"
#include "graphics3d/texture/d3d_texture_pool.h"

#include <gtest/gtest.h>

namespace {

using namespace orvane_test::d3d;

class TexturePoolTest : public DeviceFixture {
 protected:
  void SetUp() override {
    DeviceFixture::SetUp();
    device = MakeDevice();
    // A fatal failure here leaves SetUp before the null pointer is used, and GoogleTest then skips
    // the test body, so the tests use device and pool unchecked.
    ASSERT_NE(device, nullptr);
    pool = device->GetTexturePool();
  }
  G3D::CD3DDevice* device = nullptr;
  G3D::CD3DTexturePool* pool = nullptr;
};

TEST_F(TexturePoolTest, SharingAndReuseBySizeAndFormat) {
  G3D::CD3DTexture* first = device->CreatePoolTexture(D3DFMT_X8R8G8B8, true, 800, 600);
  G3D::CD3DTexture* second = device->CreatePoolTexture(D3DFMT_X8R8G8B8, true, 800, 600);
  ASSERT_NE(first, nullptr);
  ASSERT_NE(second, nullptr);
  EXPECT_NE(first, second) << "both are referenced";
  EXPECT_TRUE(first->IsRenderTarget());
  EXPECT_EQ(first->GetPool(), 0);
  // Each side is rounded up to a power of two, so 800 and 600 both become 1024, and 1024 x 1024 x
  // 4 bytes is 4194304 per texture.
  EXPECT_EQ(pool->GetUsedBytes(), 2u * 4194304u) << "800 x 600 is allocated 1024 x 1024";
  device->ReleasePoolTexture(first);
  EXPECT_EQ(pool->GetReferences(first), 0);
  EXPECT_EQ(device->CreatePoolTexture(D3DFMT_X8R8G8B8, true, 800, 600), first) << "the kept one is handed out again";
  EXPECT_NE(device->CreatePoolTexture(D3DFMT_A8R8G8B8, true, 800, 600), first) << "another format";
  // The three entries are first, second and the A8R8G8B8 one; handing out first again added none.
  EXPECT_EQ(pool->GetEntryCount(), 3u);
}

TEST_F(TexturePoolTest, ReleasesFreeUnkeptTexturesAndRefuseStrangers) {
  G3D::CD3DTexture* texture = device->CreatePoolTexture(D3DFMT_X8R8G8B8, false, 800, 600);
  ASSERT_NE(texture, nullptr);
  const std::uint32_t used = pool->GetUsedBytes();
  device->ReleasePoolTexture(texture);
  // Without the keep flag the entry goes with its last reference, so the pointer is not used after
  // this point.
  EXPECT_EQ(pool->GetUsedBytes(), used - 4194304u);
  EXPECT_EQ(pool->GetEntryCount(), 0u);

  // This texture was made outside the pool. Its release has to be logged and must leave the
  // entries alone.
  G3D::CD3DTexture stranger;
  log.Clear();
  device->ReleasePoolTexture(&stranger);
  EXPECT_EQ(log.Lines(), std::vector<std::string>{"CD3DTexturePool::ReleaseTexture() 2重解放されようとしている"});
  EXPECT_EQ(pool->GetEntryCount(), 0u);
}

TEST_F(TexturePoolTest, AReleaseBelowZeroIsLoggedAndHeldAtZero) {
  G3D::CD3DTexture* kept = device->CreatePoolTexture(D3DFMT_X8R8G8B8, true, 256, 256);
  ASSERT_NE(kept, nullptr);
  device->ReleasePoolTexture(kept);
  log.Clear();
  // The count is already 0. If it fell to -1, the next request might not recognise the entry as
  // free.
  device->ReleasePoolTexture(kept);
  EXPECT_EQ(log.Lines(), std::vector<std::string>{"CD3DTexturePool::CreateTexture() 2重解放された"});
  EXPECT_EQ(pool->GetReferences(kept), 0);
  EXPECT_EQ(device->CreatePoolTexture(D3DFMT_X8R8G8B8, true, 256, 256), kept)
      << "the entry is not lost to the budget";
}

TEST_F(TexturePoolTest, TheBudgetIsTestedBeforeEachNewTexture) {
  pool->SetBudget(3u * 4194304u);
  std::vector<G3D::CD3DTexture*> made;
  for (int i = 0; i < 3; ++i) made.push_back(device->CreatePoolTexture(D3DFMT_X8R8G8B8, true, 1024, 1024));
  for (auto* t : made) ASSERT_NE(t, nullptr);
  device->ReleasePoolTexture(made[0]);
  log.Clear();
  // Three textures of 4194304 bytes fill the budget exactly, so even 512 x 512 is refused, and
  // made[0] is not evicted to make room.
  EXPECT_EQ(device->CreatePoolTexture(D3DFMT_X8R8G8B8, true, 512, 512), nullptr)
      << "full, even with an unreferenced texture of another size";
  EXPECT_EQ(log.Lines(), std::vector<std::string>{"CD3DTexturePool::CreateTexture() プールサイズオーバー"});
  // Reuse needs no new bytes, so the full budget does not stop it. It also references made[0]
  // again, which makes the three reports expected below.
  EXPECT_EQ(device->CreatePoolTexture(D3DFMT_X8R8G8B8, true, 1024, 1024), made[0]);
  // Textures still referenced when the pool goes are reported once each.
  log.Clear();
  pool->_ReleaseAllTexture();
  EXPECT_EQ(log.Lines().size(), 3u);
  EXPECT_EQ(pool->GetUsedBytes(), 0u);
}

TEST_F(TexturePoolTest, PooledTexturesSurviveAReset) {
  // Direct3D 8 refuses a reset while default-pool resources exist, so the pooled render target has
  // to be freed first and rebuilt afterwards.
  platform::d3d8::testing::SetStrictReset(true);
  G3D::CD3DTexture* texture = device->CreatePoolTexture(D3DFMT_X8R8G8B8, true, 800, 600);
  ASSERT_NE(texture, nullptr);
  ASSERT_TRUE(device->Restore()) << "a strict reset passes: the pooled texture released itself";
  EXPECT_TRUE(texture->IsCreated());
  EXPECT_TRUE(texture->IsRenderTarget());
  // Still one texture's worth: the rebuild is not counted a second time.
  EXPECT_EQ(pool->GetUsedBytes(), 4194304u);
}

}  // namespace
