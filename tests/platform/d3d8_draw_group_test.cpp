// Draw groups: blur passes into a render texture kept and drawn together, band by band, give the pixels of the
// passes drawn one by one, also when the target is read or a texture the kept passes read changes before the
// group ends, and a fixed-function draw comes after the kept ones. Fixed-function draws kept by the device (one
// split of the rows for a run of them, clears kept with them) give the pixels of the draws one by one whatever
// comes between them.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <random>
#include <vector>

#include "d3d8_test_support.h"
#include "d3dx_shader_support.h"
#include "platform/d3d8/draw_group.h"
#include "platform/d3d8/draw_group_calls.h"
#include "platform/d3d8/row_pool.h"
#include "platform/d3dx8/d3dx8.h"

namespace {

namespace hooks = platform::d3d8::testing;

// Wide enough for several bands of rows on one thread too.
constexpr UINT kW = 600, kH = 100;

class D3d8DrawGroup : public d3d8_test::D3d8Device {
 protected:
  void SetUp() override {
    D3d8Device::SetUp();
    platform::d3dx::InstallShaderInterpreter();
    hooks::SetMachineLoadFollowed(false);  // keeps draws as on a quiet machine, other tests running beside or not
  }
  void TearDown() override {
    hooks::SetMachineLoadFollowed(true);
    hooks::SetDrawGroups(true);
    hooks::SetFrameRecording(true);
    D3d8Device::TearDown();
  }
  static DWORD Noise(std::mt19937& random) { return static_cast<DWORD>(random()); }
  // Shots of kW x kH pixels, one after another: kept draws against the same draws one by one.
  static void ExpectSameShots(const std::vector<DWORD>& kept, const std::vector<DWORD>& oneByOne, const char* what) {
    ASSERT_EQ(kept.size(), oneByOne.size()) << what;
    std::size_t differ = 0;
    for (std::size_t i = 0; i < kept.size(); ++i)
      if (kept[i] != oneByOne[i] && ++differ < 4)
        ADD_FAILURE() << what << ": shot " << i / (kW * kH) << " at " << i % kW << "," << i / kW % kH << std::hex
                      << " " << kept[i] << " vs " << oneByOne[i];
    EXPECT_EQ(differ, 0u) << what;
  }
};

TEST_F(D3d8DrawGroup, KeptPassesGiveThePixelsOfPassesOneByOne) {
  std::mt19937 random(7);
  std::vector<DWORD> first(512 * 128), second(512 * 128);
  for (DWORD& t : first) t = Noise(random);
  for (DWORD& t : second) t = Noise(random);
  static const DWORD declaration[] = {0x20000000u, 0x40020000u, 0x40010001u, 0xFFFFFFFFu};
  const DWORD vs = d3dx_test::CreateShader(device_, d3dx_test::kGaussVertexText,
                                           sizeof d3dx_test::kGaussVertexText - 1, declaration);
  const DWORD ps =
      d3dx_test::CreateShader(device_, d3dx_test::kGaussPixelText, sizeof d3dx_test::kGaussPixelText - 1, nullptr);
  IDirect3DTexture8* target = nullptr;
  ASSERT_EQ(device_->CreateTexture(kW, kH, 1, D3DUSAGE_RENDERTARGET, D3DFMT_A8R8G8B8, D3DPOOL_DEFAULT, &target),
            D3D_OK);
  IDirect3DSurface8* level = nullptr;
  ASSERT_EQ(target->GetSurfaceLevel(0, &level), D3D_OK);
  IDirect3DSurface8* backBuffer = nullptr;
  ASSERT_EQ(device_->GetRenderTarget(&backBuffer), D3D_OK);
  struct Vertex {
    float x, y, z, u, v;
  };
  // Eight passes in both directions, the first overwriting, then adding; with `interrupt`, after the third the
  // target is read (the picture so far) and the source texture's pixels are replaced, and after the fifth a
  // fixed-function quad is drawn over part of the target.
  auto draw = [&](bool interrupt) {
    IDirect3DTexture8* source = MakeTexture(512, 128, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED,
                                            [&](UINT x, UINT y) { return first[y * 512 + x]; });
    std::vector<DWORD> shots;
    EXPECT_EQ(device_->SetRenderTarget(level, nullptr), D3D_OK);
    D3DVIEWPORT8 viewport{0, 0, kW, kH, 0.0f, 1.0f};
    device_->SetViewport(&viewport);
    device_->Clear(0, nullptr, D3DCLEAR_TARGET, 0x80406080, 0, 0);
    device_->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
    device_->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
    platform::d3d8::BeginDrawGroup(device_);
    for (int pass = 0; pass < 8; ++pass) {
      const int direction = pass % 2;
      device_->SetVertexShader(vs);
      device_->SetPixelShader(ps);
      for (DWORD stage = 0; stage < 4; ++stage) {
        device_->SetTexture(stage, source);
        const DWORD filter = stage == 0 && pass % 3 == 1 ? D3DTEXF_LINEAR : D3DTEXF_POINT;
        device_->SetTextureStageState(stage, D3DTSS_MINFILTER, filter);
        device_->SetTextureStageState(stage, D3DTSS_MAGFILTER, filter);
        device_->SetTextureStageState(stage, D3DTSS_ADDRESSU, D3DTADDRESS_CLAMP);
        device_->SetTextureStageState(stage, D3DTSS_ADDRESSV, D3DTADDRESS_CLAMP);
      }
      const float fx = static_cast<float>(kW) / 512 * 0.8f, fy = static_cast<float>(kH) / 128;
      const float step = direction == 0 ? 1.0f / 512 : 1.0f / 128;
      float vc[6][4] = {};
      vc[5][0] = fx, vc[5][1] = fy;
      vc[4][direction] = 0.5f * step;
      vc[5][direction] -= 0.5f * step;
      float pc[4][4];
      for (int j = 0; j < 4; ++j) {
        vc[j][direction] = static_cast<float>(pass * 4 - 16 + j) * step;
        for (int c = 0; c < 4; ++c) pc[j][c] = 0.05f * (j + 1) + 0.01f * c + 0.02f * pass;
      }
      device_->SetVertexShaderConstant(0, vc, 6);
      device_->SetPixelShaderConstant(0, pc, 4);
      Blend(D3DBLEND_ONE, pass == 0 ? D3DBLEND_ZERO : D3DBLEND_ONE);
      const float hx = 1.0f / kW, hy = 1.0f / kH;
      const Vertex quad[4] = {{-1 - hx, hy - 1, 0, 0, fy}, {-1 - hx, 1 + hy, 0, 0, 0},
                              {1 - hx, hy - 1, 0, fx, fy}, {1 - hx, 1 + hy, 0, fx, 0}};
      EXPECT_EQ(device_->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, quad, sizeof(Vertex)), D3D_OK);
      if (interrupt && pass == 2) {
        shots = Target();
        IDirect3DSurface8* texels = nullptr;
        EXPECT_EQ(source->GetSurfaceLevel(0, &texels), D3D_OK);
        Fill(texels, [&](UINT x, UINT y) { return second[y * 512 + x]; });
        texels->Release();
      }
      if (interrupt && pass == 4) {
        device_->SetPixelShader(0);
        TextureStage();
        Blend(D3DBLEND_SRCALPHA, D3DBLEND_INVSRCALPHA);
        EXPECT_EQ(DrawQuad(d3d8_test::Quad(50, 10, 450, 70, 0.1f, 0.1f, 0.7f, 0.5f, 0x80FFFFFF)), D3D_OK);
      }
    }
    EXPECT_EQ(platform::d3d8::EndDrawGroup(device_), D3D_OK);
    const std::vector<DWORD> last = Target();
    shots.insert(shots.end(), last.begin(), last.end());
    device_->SetPixelShader(0);
    device_->SetVertexShader(0);
    for (DWORD stage = 0; stage < 4; ++stage) device_->SetTexture(stage, nullptr);
    EXPECT_EQ(device_->SetRenderTarget(backBuffer, nullptr), D3D_OK);
    source->Release();
    return shots;
  };
  for (const bool interrupt : {false, true}) {
    hooks::SetDrawGroups(false);
    const std::vector<DWORD> oneByOne = draw(interrupt);
    hooks::SetDrawGroups(true);
    const std::vector<DWORD> grouped = draw(interrupt);
    ExpectSameShots(grouped, oneByOne, interrupt ? "interrupted" : "whole");
  }
  backBuffer->Release();
  level->Release();
  target->Release();
  device_->DeleteVertexShader(vs);
  device_->DeletePixelShader(ps);
}

// Many small quads (single and in lists) and large stretched ones into the back buffer, with whatever must have
// the kept draws drawn first in between: the target read, a texture they read locked and changed, a texture
// released, the target switched to a render texture (then read as a texture), partial and whole clears.
TEST_F(D3d8DrawGroup, KeptFixedFunctionDrawsGiveThePixelsOfDrawsOneByOne) {
  Create(kW, kH, D3DFMT_X8R8G8B8);
  hooks::SetFrameRecording(false);
  std::mt19937 random(11);
  std::vector<DWORD> first(64 * 64), second(64 * 64);
  for (DWORD& t : first) t = Noise(random);
  for (DWORD& t : second) t = Noise(random);
  IDirect3DSurface8* backBuffer = nullptr;
  ASSERT_EQ(device_->GetRenderTarget(&backBuffer), D3D_OK);
  auto draw = [&] {
    std::mt19937 place(5);
    auto at = [&](int range) { return static_cast<float>(static_cast<int>(place() % static_cast<unsigned>(range))); };
    IDirect3DTexture8* grains = MakeTexture(64, 64, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED,
                                            [&](UINT x, UINT y) { return first[y * 64 + x]; });
    IDirect3DTexture8* other = MakeTexture(64, 64, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED,
                                           [&](UINT x, UINT y) { return second[y * 64 + x]; });
    IDirect3DTexture8* canvas = nullptr;
    EXPECT_EQ(device_->CreateTexture(128, 64, 1, D3DUSAGE_RENDERTARGET, D3DFMT_A8R8G8B8, D3DPOOL_DEFAULT, &canvas),
              D3D_OK);
    IDirect3DSurface8* canvasLevel = nullptr;
    EXPECT_EQ(canvas->GetSurfaceLevel(0, &canvasLevel), D3D_OK);
    std::vector<DWORD> shots;
    auto shoot = [&] {
      const std::vector<DWORD> now = Target();
      shots.insert(shots.end(), now.begin(), now.end());
    };
    auto grainsOf = [&](IDirect3DTexture8* texture, int count, DWORD filter) {
      device_->SetTexture(0, texture);
      TextureStage(filter);
      Blend(D3DBLEND_SRCALPHA, D3DBLEND_INVSRCALPHA);
      std::vector<d3d8_test::TexturedVertex> list;
      for (int i = 0; i < count; ++i) {
        const float x = at(kW) - 20.0f, y = at(kH) - 20.0f, size = 4.0f + at(40);
        const auto q = d3d8_test::Quad(x + 0.25f, y + 0.5f, x + size, y + size * 0.75f, 0.0f, 0.0f, 1.0f, 1.0f,
                                       0xFF000000u | (place() & 0xFFFFFFu));
        if (i % 3 == 0) {
          EXPECT_EQ(DrawQuad(q), D3D_OK);
        } else {  // the strip's two triangles in a list
          for (int k : {0, 1, 2, 2, 1, 3}) list.push_back(q[k]);
        }
      }
      device_->SetVertexShader(d3d8_test::kTexturedFvf);
      EXPECT_EQ(device_->DrawPrimitiveUP(D3DPT_TRIANGLELIST, static_cast<UINT>(list.size() / 3), list.data(),
                                         sizeof list[0]),
                D3D_OK);
    };
    auto stretched = [&](IDirect3DTexture8* texture, float x0, float y0, float x1, float y1) {
      device_->SetTexture(0, texture);
      TextureStage(D3DTEXF_LINEAR);
      Blend(D3DBLEND_SRCALPHA, D3DBLEND_INVSRCALPHA);
      EXPECT_EQ(DrawQuad(d3d8_test::Quad(x0, y0, x1, y1, 0.1f, 0.0f, 0.9f, 1.0f, 0xC0FFFFFFu)), D3D_OK);
    };
    device_->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
    device_->BeginScene();
    device_->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF204060u, 0, 0);
    stretched(grains, -0.5f, -0.5f, kW - 0.5f, kH - 0.5f);
    grainsOf(grains, 150, D3DTEXF_POINT);
    shoot();  // the target read
    grainsOf(grains, 60, D3DTEXF_POINT);
    IDirect3DSurface8* texels = nullptr;
    EXPECT_EQ(grains->GetSurfaceLevel(0, &texels), D3D_OK);
    Fill(texels, [&](UINT x, UINT y) { return second[(63 - y) * 64 + x]; });  // a texture the kept draws read
    texels->Release();
    stretched(other, 100.0f, 10.0f, 500.0f, 90.0f);
    grainsOf(grains, 60, D3DTEXF_LINEAR);  // `other` no longer bound
    other->Release();  // its last reference, while a kept draw reads it
    EXPECT_EQ(device_->SetRenderTarget(canvasLevel, nullptr), D3D_OK);
    D3DVIEWPORT8 small{0, 0, 128, 64, 0.0f, 1.0f};
    device_->SetViewport(&small);
    device_->Clear(0, nullptr, D3DCLEAR_TARGET, 0x80FF8000u, 0, 0);
    grainsOf(grains, 40, D3DTEXF_POINT);
    EXPECT_EQ(device_->SetRenderTarget(backBuffer, nullptr), D3D_OK);
    D3DVIEWPORT8 whole{0, 0, kW, kH, 0.0f, 1.0f};
    device_->SetViewport(&whole);
    stretched(canvas, 50.0f, 5.0f, 300.0f, 95.0f);  // the render texture just drawn, read
    // Cleared in part and drawn again while the back buffer's draw of it may still be kept, then read again.
    EXPECT_EQ(device_->SetRenderTarget(canvasLevel, nullptr), D3D_OK);
    device_->SetViewport(&small);
    const D3DRECT corner{10, 10, 60, 40};
    device_->Clear(1, &corner, D3DCLEAR_TARGET, 0xFF0000FFu, 0, 0);
    grainsOf(grains, 10, D3DTEXF_LINEAR);
    EXPECT_EQ(device_->SetRenderTarget(backBuffer, nullptr), D3D_OK);
    device_->SetViewport(&whole);
    stretched(canvas, 320.0f, 5.0f, 590.0f, 95.0f);
    const D3DRECT part{200, 20, 420, 60};
    device_->Clear(1, &part, D3DCLEAR_TARGET, 0xFF00FF00u, 0, 0);
    grainsOf(grains, 80, D3DTEXF_LINEAR);
    device_->EndScene();
    shoot();
    device_->BeginScene();
    grainsOf(grains, 30, D3DTEXF_POINT);
    device_->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF000000u, 0, 0);  // over kept draws
    grainsOf(grains, 30, D3DTEXF_POINT);
    device_->EndScene();
    shoot();
    device_->SetTexture(0, nullptr);
    canvasLevel->Release();
    canvas->Release();
    grains->Release();
    return shots;
  };
  hooks::SetDrawGroups(false);
  const std::vector<DWORD> oneByOne = draw();
  hooks::SetDrawGroups(true);
  const std::vector<DWORD> kept = draw();
  ExpectSameShots(kept, oneByOne, "fixed function");
  backBuffer->Release();
}

// A program that draws on without ending its scene: past the bound of kept bytes the kept draws are drawn, as the
// scene's end would draw them, so what the device holds stays within the bound, and the pixels are those of the
// draws one by one.
TEST_F(D3d8DrawGroup, KeptDrawsPastTheBoundAreDrawnWithinTheScene) {
  if (platform::d3d8::RowWorkers() <= 1) GTEST_SKIP() << "draws are kept only with row workers";
  Create(kW, kH, D3DFMT_X8R8G8B8);
  hooks::SetFrameRecording(false);
  std::mt19937 random(13);
  std::vector<DWORD> texels(16 * 16);
  for (DWORD& t : texels) t = Noise(random);
  IDirect3DTexture8* grain =
      MakeTexture(16, 16, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, [&](UINT x, UINT y) { return texels[y * 16 + x]; });
  // Far more draws than the bound holds (each keeps its states and vertices, a few kilobytes).
  const int draws = static_cast<int>(2 * platform::d3d8::DrawGroup::kMaxKeptBytes / 2048);
  auto draw = [&](std::uint64_t* most) {
    std::mt19937 place(3);
    device_->SetTexture(0, grain);
    TextureStage(D3DTEXF_POINT);
    Blend(D3DBLEND_SRCALPHA, D3DBLEND_INVSRCALPHA);
    device_->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
    device_->BeginScene();
    device_->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF204060u, 0, 0);
    for (int i = 0; i < draws; ++i) {
      const float x = static_cast<float>(place() % kW) - 4.0f, y = static_cast<float>(place() % kH) - 4.0f;
      EXPECT_EQ(DrawQuad(d3d8_test::Quad(x, y, x + 8.0f, y + 8.0f, 0.0f, 0.0f, 1.0f, 1.0f,
                                         0xFF000000u | (place() & 0xFFFFFFu))),
                D3D_OK);
      *most = std::max(*most, hooks::KeptDrawBytes(device_));
    }
    device_->EndScene();
    return Target();
  };
  std::uint64_t mostKept = 0, mostOneByOne = 0;
  hooks::SetDrawGroups(false);
  const std::vector<DWORD> oneByOne = draw(&mostOneByOne);
  hooks::SetDrawGroups(true);
  const std::vector<DWORD> kept = draw(&mostKept);
  EXPECT_EQ(mostOneByOne, 0u);
  EXPECT_GT(mostKept, 0u);  // draws were kept
  EXPECT_LT(mostKept, platform::d3d8::DrawGroup::kMaxKeptBytes);
  EXPECT_EQ(hooks::KeptDrawBytes(device_), 0u);  // the scene's end drew the rest
  ExpectSameShots(kept, oneByOne, "past the bound");
  device_->SetTexture(0, nullptr);
  grain->Release();
}

// Lists of triangles into back buffers of several heights (a kept run split into 2 to 8 bands of rows on one
// thread, and more on the row workers), their corners at band edges and a hair either side of them, on whole and
// half rows, tall ones crossing many bands, pairs sharing an edge, and ones whose heights are not finite or lie far
// off: every band draws the triangles that meet its rows and passes over the rest. Frames drawn one after another
// (each split's bands then handed out in the order of their last times) give the pixels of the draws one by one,
// frame by frame.
TEST_F(D3d8DrawGroup, KeptListsAtBandEdgesGiveThePixelsOfDrawsOneByOne) {
  if (platform::d3d8::RowWorkers() <= 1) GTEST_SKIP() << "draws are kept only with row workers";
  constexpr UINT kWide = 1024;  // rows of 4 kB: a band of the kept run every 32 rows
  hooks::SetFrameRecording(false);
  const float kNudges[] = {0.0f, 0.01f, -0.01f, 0.49f, 0.5f, 0.51f, -0.5f, 0.99f, -0.99f};
  const float kFar[] = {std::nanf(""), std::numeric_limits<float>::infinity(), 3.0e9f, -6.0e8f, 2.0e7f, 1.0e7f};
  for (UINT tall : {256u, 96u, 40u}) {
    Create(kWide, tall, D3DFMT_X8R8G8B8);
    auto frames = [&] {
      std::vector<DWORD> shots;
      for (int frame = 0; frame < 3; ++frame) {
        std::mt19937 place(static_cast<unsigned>(7 + frame));
        std::vector<d3d8_test::ColourVertex> list;
        auto corner = [&](float x, float y) {
          list.push_back({x, y, 0.0f, 1.0f, 0x80000000u | static_cast<DWORD>(place() & 0xFFFFFFu)});
        };
        // Small triangles with a corner on or beside each band edge, from above and from below.
        for (UINT edge = 0; edge <= tall; edge += 32)
          for (float nudge : kNudges) {
            const float x = static_cast<float>(place() % (kWide - 40)) + 0.25f * static_cast<float>(frame);
            const float y = static_cast<float>(edge) + nudge;
            const float reach = 1.0f + static_cast<float>(place() % 5);
            corner(x, y), corner(x + 30.0f, y + 0.5f), corner(x + 10.0f, y - reach);
            corner(x, y), corner(x + 12.0f, y + reach), corner(x + 30.0f, y);
          }
        // Quads as two triangles sharing an edge (a pair), tall ones crossing several bands.
        for (int i = 0; i < 24; ++i) {
          const float x0 = static_cast<float>(place() % kWide) - 20.0f, y0 = static_cast<float>(place() % tall) - 8.0f;
          const float x1 = x0 + 4.0f + static_cast<float>(place() % 90), y1 = y0 + 1.0f + static_cast<float>(place() % tall);
          corner(x0, y0), corner(x1, y0), corner(x0, y1);
          corner(x0, y1), corner(x1, y0), corner(x1, y1);
        }
        // Heights that are not finite or lie far off, between ones that are drawn.
        for (float far : kFar) {
          corner(10.0f, far), corner(900.0f, 3.0f), corner(500.0f, static_cast<float>(tall) - 2.0f);
          corner(20.0f, 1.0f), corner(400.0f, far), corner(30.0f, static_cast<float>(tall) - 1.0f);
        }
        device_->SetTexture(0, nullptr);
        device_->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
        device_->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_DIFFUSE);
        device_->SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_SELECTARG1);
        device_->SetTextureStageState(0, D3DTSS_ALPHAARG1, D3DTA_DIFFUSE);
        Blend(D3DBLEND_SRCALPHA, D3DBLEND_INVSRCALPHA);
        device_->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
        device_->BeginScene();
        device_->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF102030u, 0, 0);
        device_->SetVertexShader(d3d8_test::kColourFvf);
        // The list twice: drawn over itself, and as one draw of many bands' work.
        for (int pass = 0; pass < 2; ++pass)
          EXPECT_EQ(device_->DrawPrimitiveUP(D3DPT_TRIANGLELIST, static_cast<UINT>(list.size() / 3), list.data(),
                                             sizeof list[0]),
                    D3D_OK);
        device_->EndScene();
        const std::vector<DWORD> now = Target();
        shots.insert(shots.end(), now.begin(), now.end());
      }
      return shots;
    };
    hooks::SetDrawGroups(false);
    const std::vector<DWORD> oneByOne = frames();
    hooks::SetDrawGroups(true);
    const std::vector<DWORD> kept = frames();
    ASSERT_EQ(kept.size(), oneByOne.size());
    std::size_t differ = 0;
    for (std::size_t i = 0; i < kept.size(); ++i)
      if (kept[i] != oneByOne[i] && ++differ < 4)
        ADD_FAILURE() << tall << " rows: frame " << i / (kWide * tall) << " at " << i % kWide << ","
                      << i / kWide % tall << std::hex << " " << kept[i] << " vs " << oneByOne[i];
    EXPECT_EQ(differ, 0u) << tall << " rows";
  }
}

}  // namespace
