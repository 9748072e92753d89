// The transition factory: every id's class and draw type, the capability fallbacks on the device's recorded
// capabilities, no device at all, and what Create and Destroy do with memory.
#include "trans3d_test_util.h"

#include "graphics3d/device/device_caps.h"
#include "transitions/trans3d/trans3d_factory.h"

#include <cstddef>
#include <stdexcept>
#include <string>

namespace {

using namespace orvane_test::trans;
using G3D::CTrans3DFactory;
using G3D::Trans3DId;

// The fallback test reads a row as kTable[id + 1], since the table starts at id -1. The rows must
// therefore stay in id order without gaps or repeats.
struct Expected {
  int id;
  const char* className;
  // The number of the draw slot the transition answers: 0 takes no picture, 1 the old one, 2 the
  // new one and 3 both.
  int drawType;
};

// The id table as the script and the task control know it.
constexpr Expected kTable[] = {
    {-1, "CTrans3DFlush", 0},           {0, "CTrans3DNone", 0},
    {1, "CTrans3DFade", 1},             {2, "CTrans3DBitmapFade", 1},
    {3, "CTrans3DBit1", 1},             {4, "CTrans3DBit2", 1},
    {5, "CTrans3DBit3", 1},             {6, "CTrans3DMosaic1", 3},
    {7, "CTrans3DMosaicFade1", 3},      {8, "CTrans3DMosaic2", 3},
    {9, "CTrans3DMosaicFade2", 3},      {10, "CTrans3DMosaic3", 3},
    {11, "CTrans3DMosaicFade3", 3},     {12, "CTrans3DWave1", 1},
    {13, "CTrans3DWave2", 2},           {14, "CTrans3DWave3", 3},
    {15, "CTrans3DWave4", 1},           {16, "CTrans3DWave5", 2},
    {17, "CTrans3DWave6", 3},           {18, "CTrans3DZoom1", 2},
    {19, "CTrans3DZoomFade1", 2},       {20, "CTrans3DZoom2", 1},
    {21, "CTrans3DZoomFade2", 1},       {22, "CTrans3DRotateZoom1", 2},
    {23, "CTrans3DRotateZoomFade1", 2}, {24, "CTrans3DRotateZoom2", 1},
    {25, "CTrans3DRotateZoomFade2", 1}, {26, "CTrans3DRotateZoom3", 2},
    {27, "CTrans3DRotateZoomFade3", 2}, {28, "CTrans3DRotateZoom4", 1},
    {29, "CTrans3DRotateZoomFade4", 1}, {30, "CTrans3DTriangleBreak1", 1},
    {31, "CTrans3DTriangleBreakFade1", 1}, {32, "CTrans3DTriangleBreak2", 2},
    {33, "CTrans3DTriangleBreakFade2", 2}, {34, "CTrans3DTriangleBreak3", 1},
    {35, "CTrans3DTriangleBreakFade3", 1}, {36, "CTrans3DTriangleBreak4", 2},
    {37, "CTrans3DTriangleBreakFade4", 2}, {38, "CTrans3DBlur1", 3},
    {39, "CTrans3DBlur2", 3},           {40, "CTrans3DBlur3", 3},
    {41, "CTrans3DBlind1", 2},          {42, "CTrans3DBlindFade1", 2},
    {43, "CTrans3DBlind2", 2},          {44, "CTrans3DBlindFade2", 2},
    {45, "CTrans3DBlind3", 2},          {46, "CTrans3DBlindFade3", 2},
    {47, "CTrans3DBlind4", 2},          {48, "CTrans3DBlindFade4", 2},
    {49, "CTrans3DBlind5", 2},          {50, "CTrans3DBlindFade5", 2},
    {51, "CTrans3DBlind6", 2},          {52, "CTrans3DBlindFade6", 2},
    {53, "CTrans3DZoom3", 3},           {54, "CTrans3DZyamiZyami1", 3},
    {55, "CTrans3DZyamiZyami2", 3},     {56, "CTrans3DFlushFade", 0},
};

// The ids made only when the device passes their test.
constexpr int kTestedIds[] = {2, 6, 7, 8, 9, 10, 11, 38, 39, 40, 54, 55};

// A test starts without a device. Those that need one call MakeDeviceWith first, and the last
// capability test relies on there being none.
class FactoryTest : public TransitionFixture {
 protected:
  // A device whose capability record reports `memory` bytes of texture memory (before the pixel-shader rule),
  // with or without hardware transform and lighting and pixel shaders.
  void MakeDeviceWith(std::uint32_t memory, bool tnl, bool pixelShaders = true) {
    // The memory figure and the capability override are both in place before MakeDevice, because
    // the factory's tests go by what the device has recorded.
    platform::testing::SetDirectDrawTextureMemory(memory, memory);
    platform::d3d8::testing::SetCapsOverride([tnl, pixelShaders](D3DCAPS8& caps) {
      if (!tnl) caps.DevCaps &= ~DWORD(D3DDEVCAPS_HWTRANSFORMANDLIGHT);
      if (!pixelShaders) caps.PixelShaderVersion = 0;
    });
    // A failed fatal assertion leaves only this helper, not the calling test. It also needs the
    // enclosing function to return void.
    ASSERT_NE(MakeDevice(), nullptr);
  }

  // The class name of what Create(id) makes; the object is given back.
  std::string Made(int id, int* drawType = nullptr) {
    // The cast from int lets a test ask for ids that no enumerator names, such as 57 or -1000.
    G3D::ITrans3DBase* made = factory.Create(static_cast<Trans3DId>(id));
    EXPECT_NE(made, nullptr) << id;
    if (!made) return "";
    // The name is still used after Destroy below, so ClassName has to return a string that does
    // not live in the object.
    const char* name = CTrans3DFactory::ClassName(made);
    if (drawType) *drawType = made->GetDrawType();
    factory.Destroy(made);
    return name ? name : "(outside the table)";
  }

  CTrans3DFactory factory;
};

// 256 MiB with transform and lighting passes both kinds of capability test, so no id is replaced
// by the fade here.
TEST_F(FactoryTest, EveryIdGivesItsClassAndDrawTypeOnAFullDevice) {
  MakeDeviceWith(256u << 20, true);
  int drawTypes[58] = {};
  for (const Expected& row : kTable) {
    // -1 is no draw type, so a Made that returns early with nothing created also fails the
    // comparison below.
    int drawType = -1;
    EXPECT_EQ(Made(row.id, &drawType), row.className) << row.id;
    EXPECT_EQ(drawType, row.drawType) << row.id;
    // Id -1 goes to slot 0 and id 56 to slot 57. In the twin check, slot id + 1 is thus the plain
    // transition and slot id + 2 the fade that follows it.
    drawTypes[row.id + 1] = drawType;
  }
  // Each fade twin follows its plain sister.
  for (int id : {6, 8, 10, 18, 20, 22, 24, 26, 28, 30, 32, 34, 36, 41, 43, 45, 47, 49, 51})
    EXPECT_EQ(drawTypes[id + 2], drawTypes[id + 1]) << id;
  // Ids outside the table are no transition.
  for (int id : {-2, 57, 1000, -1000}) EXPECT_EQ(Made(id), "CTrans3DNone") << id;
}

// One device setup and the outcome for both groups of tested ids. The groups differ in one point:
// transform and lighting can stand in for missing memory only in the second.
struct CapsCase {
  const char* name;
  std::uint32_t memory;
  bool tnl, pixelShaders;
  // What ids 2 / 54 / 55 (memory test) and 6-11 / 38-40 (memory or T&L) become.
  bool memoryIdsMade, tnlIdsMade;
};

// The memory limit is strict: 0x2800000 bytes is 40 x 1024 x 1024, which fails, while 0x2800001
// passes. Without pixel shaders the 256 MiB given do not count, so ids 2, 54 and 55 fall back even
// with transform and lighting.
TEST_F(FactoryTest, TestedIdsFallBackToTheFadeOnTheRecordedCaps) {
  constexpr CapsCase kCases[] = {
      {"plenty", 256u << 20, true, true, true, true},
      {"one byte over 40 MiB, no T&L", 0x2800001u, false, true, true, true},
      {"exactly 40 MiB with T&L", 0x2800000u, true, true, false, true},
      {"exactly 40 MiB without T&L", 0x2800000u, false, true, false, false},
      {"no pixel shaders: the record holds 32", 256u << 20, true, false, false, true},
      {"no pixel shaders, no T&L", 256u << 20, false, false, false, false},
  };
  for (const CapsCase& c : kCases) {
    SCOPED_TRACE(c.name);
    MakeDeviceWith(c.memory, c.tnl, c.pixelShaders);
    for (int id : kTestedIds) {
      const bool memoryId = id == 2 || id == 54 || id == 55;
      const bool made = memoryId ? c.memoryIdsMade : c.tnlIdsMade;
      // The fallback is an ordinary CTrans3DFade, so a refused id can be told from a made one by
      // its class name alone.
      EXPECT_EQ(Made(id), made ? kTable[id + 1].className : "CTrans3DFade") << id;
    }
    // The untested ids never fall back.
    EXPECT_EQ(Made(1), "CTrans3DFade");
    EXPECT_EQ(Made(53), "CTrans3DZoom3");
    // Each case needs a device that records its own capabilities, so this one is released before
    // the next is made for the same window.
    G3D::CDirect3D8Manager::GetInstance()->Release(window.GetHwnd());
  }
}

// The record is edited while the device lives. A factory that remembered an earlier answer would
// fail the second round of creates.
TEST_F(FactoryTest, TheTestsReadTheCapsOnEveryCreate) {
  MakeDeviceWith(256u << 20, true);
  G3D::CD3DDeviceCaps* caps = G3D::CD3DDeviceReference::GetDeviceCaps();
  ASSERT_NE(caps, nullptr);
  EXPECT_EQ(Made(6), "CTrans3DMosaic1");
  // Exactly 40 MiB fails the memory test. With transform and lighting removed as well, id 6 has
  // nothing left to pass on.
  caps->totalTextureMemory = 0x2800000u;
  caps->caps.DevCaps &= ~DWORD(D3DDEVCAPS_HWTRANSFORMANDLIGHT);
  EXPECT_EQ(Made(6), "CTrans3DFade");
  EXPECT_EQ(Made(2), "CTrans3DFade");
  // Only transform and lighting comes back. That is enough for id 6, but id 2 looks at memory
  // alone and stays a fade.
  caps->caps.DevCaps |= D3DDEVCAPS_HWTRANSFORMANDLIGHT;
  EXPECT_EQ(Made(6), "CTrans3DMosaic1");
  EXPECT_EQ(Made(2), "CTrans3DFade");
}

TEST_F(FactoryTest, WithoutADeviceTheTestedIdsGiveTheFade) {
  // Checks the precondition: a device left over from elsewhere would let the tested ids pass and
  // make the rest meaningless.
  ASSERT_EQ(G3D::CD3DDeviceReference::GetDeviceCaps(), nullptr);
  for (int id : kTestedIds) EXPECT_EQ(Made(id), "CTrans3DFade") << id;
  // Ids without a capability test are made even when there is no device to ask.
  EXPECT_EQ(Made(-1), "CTrans3DFlush");
  EXPECT_EQ(Made(14), "CTrans3DWave3");
}

// A transition whose allocation or construction fails on request; counts its own memory.
struct FailingTransition : G3D::CTrans3DNone {
  FailingTransition() {
    if (throwInConstructor) throw std::runtime_error("constructor");
  }
  // Being noexcept, this may return null. The new expression then yields null without running the
  // constructor, and live is not raised for a refused allocation.
  static void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
    if (refuseAllocation) return nullptr;
    ++live;
    return ::operator new(size, std::nothrow);
  }
  // The language calls this form, matching the nothrow new, when the constructor throws. Without
  // it the memory would not be freed and live would stay at 1.
  static void operator delete(void* p, const std::nothrow_t&) noexcept {
    --live;
    ::operator delete(p);
  }
  // An ordinary delete expression ends here. Through a base pointer that takes a virtual
  // destructor, which the count after Destroy confirms.
  static void operator delete(void* p) noexcept {
    --live;
    ::operator delete(p);
  }
  // The switches and the counter belong to the class, not to an object, so each step of the test
  // must turn its switch off again before the next.
  static inline bool throwInConstructor = false;
  static inline bool refuseAllocation = false;
  static inline int live = 0;
};

TEST(FactoryMemory, FailedAllocationGivesNullAndAThrowingConstructorFreesItsMemory) {
  FailingTransition::refuseAllocation = true;
  EXPECT_EQ(G3D::Trans3DMake<FailingTransition>(), nullptr);
  FailingTransition::refuseAllocation = false;

  FailingTransition::throwInConstructor = true;
  EXPECT_THROW(G3D::Trans3DMake<FailingTransition>(), std::runtime_error);
  // Zero means that the allocation made before the throw was given back.
  EXPECT_EQ(FailingTransition::live, 0);
  FailingTransition::throwInConstructor = false;

  G3D::ITrans3DBase* made = G3D::Trans3DMake<FailingTransition>();
  ASSERT_NE(made, nullptr);
  EXPECT_EQ(FailingTransition::live, 1);
  CTrans3DFactory factory;
  factory.Destroy(made);
  EXPECT_EQ(FailingTransition::live, 0);
  // Null is accepted by both: Destroy does nothing and ClassName answers null.
  factory.Destroy(nullptr);
  EXPECT_EQ(CTrans3DFactory::ClassName(nullptr), nullptr);
}

}  // namespace
