// The transition factory: makes the transition of an id from one table that gives every id its class and the
// capability test it is made under.
//
// Some transitions need more of the device than others: the bitmap fade and the distortions more than 40 MiB
// of texture memory, the mosaics and blurs that memory or hardware transform and lighting. The tests read the
// capability record of the calling thread's window on every Create; when a test fails (also when the thread
// has no device and so no record) the factory makes the plain fade instead, without a message.
#pragma once

#include "transitions/trans3d/trans3d_base.h"

#include <cstdint>
#include <new>
#include <typeinfo>

namespace VaduZiriZOV4er::Base::Graphics::Graphics3D {

class CD3DDeviceCaps;

// The test an id is made under.
enum class Trans3DCapsTest : std::int32_t {
  kNone,          // made unconditionally
  kMemory,        // more than kTrans3DMemoryThreshold bytes of texture memory
  kMemoryOrTnL,   // the memory test, or hardware transform and lighting
};

// The texture memory the memory test needs more than (40 MiB), as the capability record holds it (a device
// without pixel shaders reports 32 there).
constexpr std::uint32_t kTrans3DMemoryThreshold = 0x2800000u;

// A new T, or null when the allocation fails; when T's constructor throws, the memory is released and the
// exception propagates.
template <class T>
ITrans3DBase* Trans3DMake() {
  return new (std::nothrow) T();
}

// One row of the id table.
struct Trans3DTableEntry {
  Trans3DId id;
  const char* className;
  Trans3DCapsTest test;
  ITrans3DBase* (*make)();
  const std::type_info* type;
};

class CTrans3DFactory : public ITrans3DFactory {
 public:
  // The transition of the id (the plain fade when the id's test fails; a CTrans3DNone for ids outside
  // -1..56), owned by the caller until Destroy; null when the allocation fails.
  ITrans3DBase* Create(Trans3DId id) override;
  // Deletes the transition; null is ignored.
  void Destroy(ITrans3DBase* transition) override;

  // The row of the id; ids outside -1..56 have the row of Trans_None.
  static const Trans3DTableEntry& Entry(Trans3DId id);
  // Whether the test passes on the capability record; false for every test but kNone without a record.
  static bool PassesTest(Trans3DCapsTest test, const CD3DDeviceCaps* caps);
  // The class name of a transition of the table ("CTrans3DFade"); null for null or a class outside it.
  static const char* ClassName(const ITrans3DBase* transition);
};

}  // namespace VaduZiriZOV4er::Base::Graphics::Graphics3D
