/*
 * Turns a transition id into a new object through one constant table whose row number follows from
 * the id. Create finds the row with Entry, checks its capability test with PassesTest and calls
 * the row's maker, or the fade's maker when the test fails. ClassName goes the other way and
 * searches the same table by the object's runtime type. The table is fixed at compile time and the
 * methods keep no state of their own, so the only order to observe is that an object is named
 * before it is destroyed.
 */
#include "transitions/trans3d/trans3d_factory.h"

#include "graphics3d/device/d3d_device.h"
#include "graphics3d/device/device_caps.h"
#include "transitions/trans3d/trans3d_bit.h"
#include "transitions/trans3d/trans3d_bitmap_fade.h"
#include "transitions/trans3d/trans3d_blind.h"
#include "transitions/trans3d/trans3d_distortion.h"
#include "transitions/trans3d/trans3d_fade_zoom.h"
#include "transitions/trans3d/trans3d_mosaic_blur.h"
#include "transitions/trans3d/trans3d_rotate_zoom.h"
#include "transitions/trans3d/trans3d_wave.h"

#include <cstddef>
#include <iterator>

namespace VaduZiriZOV4er::Base::Graphics::Graphics3D {

namespace {

using Test = Trans3DCapsTest;

// Builds the name, the maker and the type of a row from the one class argument, so these three
// cannot disagree. The name is the class's spelling as a string literal, and both it and the
// type_info live as long as the program, so a row owns nothing.
#define ORVANE_TRANS3D_ROW(id, cls, test) \
  Trans3DTableEntry { id, #cls, test, &Trans3DMake<cls>, &typeid(cls) }

// Row i holds id i - 1.
constexpr Trans3DTableEntry kTable[] = {
    ORVANE_TRANS3D_ROW(Trans_Flush, CTrans3DFlush, Test::kNone),
    ORVANE_TRANS3D_ROW(Trans_None, CTrans3DNone, Test::kNone),
    ORVANE_TRANS3D_ROW(Trans_Fade, CTrans3DFade, Test::kNone),
    ORVANE_TRANS3D_ROW(Trans_BitmapFade, CTrans3DBitmapFade, Test::kMemory),
    ORVANE_TRANS3D_ROW(Trans_Bit1, CTrans3DBit1, Test::kNone),
    ORVANE_TRANS3D_ROW(Trans_Bit2, CTrans3DBit2, Test::kNone),
    ORVANE_TRANS3D_ROW(Trans_Bit3, CTrans3DBit3, Test::kNone),
    ORVANE_TRANS3D_ROW(Trans_Mosaic1, CTrans3DMosaic1, Test::kMemoryOrTnL),
    ORVANE_TRANS3D_ROW(Trans_MosaicFade1, CTrans3DMosaicFade1, Test::kMemoryOrTnL),
    ORVANE_TRANS3D_ROW(Trans_Mosaic2, CTrans3DMosaic2, Test::kMemoryOrTnL),
    ORVANE_TRANS3D_ROW(Trans_MosaicFade2, CTrans3DMosaicFade2, Test::kMemoryOrTnL),
    ORVANE_TRANS3D_ROW(Trans_Mosaic3, CTrans3DMosaic3, Test::kMemoryOrTnL),
    ORVANE_TRANS3D_ROW(Trans_MosaicFade3, CTrans3DMosaicFade3, Test::kMemoryOrTnL),
    ORVANE_TRANS3D_ROW(Trans_Wave1, CTrans3DWave1, Test::kNone),
    ORVANE_TRANS3D_ROW(Trans_Wave2, CTrans3DWave2, Test::kNone),
    ORVANE_TRANS3D_ROW(Trans_Wave3, CTrans3DWave3, Test::kNone),
    ORVANE_TRANS3D_ROW(Trans_Wave4, CTrans3DWave4, Test::kNone),
    ORVANE_TRANS3D_ROW(Trans_Wave5, CTrans3DWave5, Test::kNone),
    ORVANE_TRANS3D_ROW(Trans_Wave6, CTrans3DWave6, Test::kNone),
    ORVANE_TRANS3D_ROW(Trans_Zoom1, CTrans3DZoom1, Test::kNone),
    ORVANE_TRANS3D_ROW(Trans_ZoomFade1, CTrans3DZoomFade1, Test::kNone),
    ORVANE_TRANS3D_ROW(Trans_Zoom2, CTrans3DZoom2, Test::kNone),
    ORVANE_TRANS3D_ROW(Trans_ZoomFade2, CTrans3DZoomFade2, Test::kNone),
    ORVANE_TRANS3D_ROW(Trans_RotateZoom1, CTrans3DRotateZoom1, Test::kNone),
    ORVANE_TRANS3D_ROW(Trans_RotateZoomFade1, CTrans3DRotateZoomFade1, Test::kNone),
    ORVANE_TRANS3D_ROW(Trans_RotateZoom2, CTrans3DRotateZoom2, Test::kNone),
    ORVANE_TRANS3D_ROW(Trans_RotateZoomFade2, CTrans3DRotateZoomFade2, Test::kNone),
    ORVANE_TRANS3D_ROW(Trans_RotateZoom3, CTrans3DRotateZoom3, Test::kNone),
    ORVANE_TRANS3D_ROW(Trans_RotateZoomFade3, CTrans3DRotateZoomFade3, Test::kNone),
    ORVANE_TRANS3D_ROW(Trans_RotateZoom4, CTrans3DRotateZoom4, Test::kNone),
    ORVANE_TRANS3D_ROW(Trans_RotateZoomFade4, CTrans3DRotateZoomFade4, Test::kNone),
    ORVANE_TRANS3D_ROW(Trans_TriangleBreak1, CTrans3DTriangleBreak1, Test::kNone),
    ORVANE_TRANS3D_ROW(Trans_TriangleBreakFade1, CTrans3DTriangleBreakFade1, Test::kNone),
    ORVANE_TRANS3D_ROW(Trans_TriangleBreak2, CTrans3DTriangleBreak2, Test::kNone),
    ORVANE_TRANS3D_ROW(Trans_TriangleBreakFade2, CTrans3DTriangleBreakFade2, Test::kNone),
    ORVANE_TRANS3D_ROW(Trans_TriangleBreak3, CTrans3DTriangleBreak3, Test::kNone),
    ORVANE_TRANS3D_ROW(Trans_TriangleBreakFade3, CTrans3DTriangleBreakFade3, Test::kNone),
    ORVANE_TRANS3D_ROW(Trans_TriangleBreak4, CTrans3DTriangleBreak4, Test::kNone),
    ORVANE_TRANS3D_ROW(Trans_TriangleBreakFade4, CTrans3DTriangleBreakFade4, Test::kNone),
    ORVANE_TRANS3D_ROW(Trans_Blur1, CTrans3DBlur1, Test::kMemoryOrTnL),
    ORVANE_TRANS3D_ROW(Trans_Blur2, CTrans3DBlur2, Test::kMemoryOrTnL),
    ORVANE_TRANS3D_ROW(Trans_Blur3, CTrans3DBlur3, Test::kMemoryOrTnL),
    ORVANE_TRANS3D_ROW(Trans_Blind1, CTrans3DBlind1, Test::kNone),
    ORVANE_TRANS3D_ROW(Trans_BlindFade1, CTrans3DBlindFade1, Test::kNone),
    ORVANE_TRANS3D_ROW(Trans_Blind2, CTrans3DBlind2, Test::kNone),
    ORVANE_TRANS3D_ROW(Trans_BlindFade2, CTrans3DBlindFade2, Test::kNone),
    ORVANE_TRANS3D_ROW(Trans_Blind3, CTrans3DBlind3, Test::kNone),
    ORVANE_TRANS3D_ROW(Trans_BlindFade3, CTrans3DBlindFade3, Test::kNone),
    ORVANE_TRANS3D_ROW(Trans_Blind4, CTrans3DBlind4, Test::kNone),
    ORVANE_TRANS3D_ROW(Trans_BlindFade4, CTrans3DBlindFade4, Test::kNone),
    ORVANE_TRANS3D_ROW(Trans_Blind5, CTrans3DBlind5, Test::kNone),
    ORVANE_TRANS3D_ROW(Trans_BlindFade5, CTrans3DBlindFade5, Test::kNone),
    ORVANE_TRANS3D_ROW(Trans_Blind6, CTrans3DBlind6, Test::kNone),
    ORVANE_TRANS3D_ROW(Trans_BlindFade6, CTrans3DBlindFade6, Test::kNone),
    ORVANE_TRANS3D_ROW(Trans_Zoom3, CTrans3DZoom3, Test::kNone),
    ORVANE_TRANS3D_ROW(Trans_ZyamiZyami1, CTrans3DZyamiZyami1, Test::kMemory),
    ORVANE_TRANS3D_ROW(Trans_ZyamiZyami2, CTrans3DZyamiZyami2, Test::kMemory),
    ORVANE_TRANS3D_ROW(Trans_FlushFade, CTrans3DFlushFade, Test::kNone),
};

#undef ORVANE_TRANS3D_ROW

// Runs only in the compiler. A row inserted, dropped or swapped in the middle of the table stops
// the build here, where Entry would otherwise hand out a neighbour's class.
constexpr bool RowsInIdOrder() {
  // Row 0 must hold -1 (the flush), row 1 holds 0 (none), row 2 holds 1 (the fade), and so on. The
  // cast to a signed type comes before the subtraction, because an unsigned 0 - 1 would wrap.
  for (std::size_t i = 0; i < std::size(kTable); ++i)
    if (kTable[i].id != static_cast<std::int32_t>(i) - 1) return false;
  return true;
}
static_assert(RowsInIdOrder(), "row i of the transition table holds id i - 1");
// The order check alone would still pass if rows were cut off the end, so the length is checked
// too. With ids -1 to 56 the table needs 56 + 2 = 58 rows, and a new last id means changing this
// line and the range test in Entry.
static_assert(std::size(kTable) == Trans_FlushFade + 2);

}  // namespace

// The lookup is a plain index without a search, which the two assertions above make valid.
const Trans3DTableEntry& CTrans3DFactory::Entry(Trans3DId id) {
  const std::int32_t value = id;
  // The range is tested on the plain integer, since a caller can cast any number to the id type.
  // An id of 57 or -2 gets row 1, so the reference returned is valid for every input.
  if (value < Trans_Flush || value > Trans_FlushFade) return kTable[Trans_None + 1];
  return kTable[static_cast<std::size_t>(value + 1)];
}

// The null check stands after the kNone case, so unconditional transitions pass without a record
// and the other tests fail before the record is read.
bool CTrans3DFactory::PassesTest(Trans3DCapsTest test, const CD3DDeviceCaps* caps) {
  if (test == Trans3DCapsTest::kNone) return true;
  if (!caps) return false;
  // The comparison is strict: a record of exactly 0x2800000 bytes fails and one byte more passes.
  const bool memory = caps->totalTextureMemory > kTrans3DMemoryThreshold;
  if (test == Trans3DCapsTest::kMemory) return memory;
  return memory || (caps->caps.DevCaps & D3DDEVCAPS_HWTRANSFORMANDLIGHT) != 0;
}

// The caller cannot tell from the result that the fade was substituted; ClassName on the returned
// object shows which class was really made.
ITrans3DBase* CTrans3DFactory::Create(Trans3DId id) {
  const Trans3DTableEntry& entry = Entry(id);
  // The test kind is checked first, so the device's record is fetched only for rows that need it.
  // The fade's own row has kNone, so the substitute needs no test in its turn.
  if (entry.test != Trans3DCapsTest::kNone && !PassesTest(entry.test, CD3DDeviceReference::GetDeviceCaps()))
    return Entry(Trans_Fade).make();
  return entry.make();
}

// Matches the plain new in Trans3DMake. The pointer and whatever ClassName would read through it
// are invalid afterwards.
void CTrans3DFactory::Destroy(ITrans3DBase* transition) { delete transition; }

// The string returned belongs to the table and must not be freed.
const char* CTrans3DFactory::ClassName(const ITrans3DBase* transition) {
  if (!transition) return nullptr;
  // With the reference to a polymorphic base, typeid gives the class the object was made as, not
  // ITrans3DBase.
  const std::type_info& type = typeid(*transition);
  // The match is exact: an object of a class derived from one in the table is not found and gives
  // null.
  for (const Trans3DTableEntry& entry : kTable)
    if (*entry.type == type) return entry.className;
  return nullptr;
}

}  // namespace VaduZiriZOV4er::Base::Graphics::Graphics3D
