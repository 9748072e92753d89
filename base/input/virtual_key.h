// Logical keys: 255 keys (0-254) the game layer binds to (device, code) pairs, so that scenes ask for
// "decide" or "cancel" rather than for a button.
#pragma once

#include <vector>

#include "base/input/input.h"

namespace VaduZiriZOV4er::Base::Input {

class CVirtualKey {
 public:
  static constexpr int kKeyCount = 255;

  CVirtualKey() = default;
  virtual ~CVirtualKey() = default;

  // Appends (device, code) unless the key holds a non-zero code of that device already. Keys outside
  // 0-254 are ignored.
  void Bind(int key, IKeyBase* device, int code);
  // Removes the first entry of that device with a non-zero code.
  void Unbind(int key, IKeyBase* device);
  // Any entry's device answers true for its code, tried in order; false for keys outside 0-254.
  bool IsPress(int key);
  bool IsPushDown(int key);
  bool IsPushUp(int key);

 private:
  struct Entry {
    IKeyBase* device;
    int code;
  };
  template <bool (IKeyBase::*Query)(int)>
  bool Any(int key);
  static bool InRange(int key) { return key >= 0 && key < kKeyCount; }

  std::vector<Entry> m_Keys[kKeyCount];
};

}  // namespace VaduZiriZOV4er::Base::Input
