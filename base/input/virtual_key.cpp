/*
 * Maps each logical key to a list of device and code pairs and answers a query by asking the bound
 * devices in turn. Device pointers are borrowed, so a device must be unbound before it is
 * destroyed.
 */
#include "base/input/virtual_key.h"

#include <algorithm>

namespace VaduZiriZOV4er::Base::Input {

void CVirtualKey::Bind(int key, IKeyBase* device, int code) {
  if (!InRange(key)) return;
  auto& list = m_Keys[key];
  bool taken = std::any_of(list.begin(), list.end(),
                           [device](const Entry& e) { return e.device == device && e.code != 0; });
  if (!taken) list.push_back(Entry{device, code});
}

void CVirtualKey::Unbind(int key, IKeyBase* device) {
  if (!InRange(key)) return;
  auto& list = m_Keys[key];
  auto it = std::find_if(list.begin(), list.end(),
                         [device](const Entry& e) { return e.device == device && e.code != 0; });
  if (it != list.end()) list.erase(it);
}

template <bool (IKeyBase::*Query)(int)>
bool CVirtualKey::Any(int key) {
  if (!InRange(key)) return false;
  for (const Entry& e : m_Keys[key]) {
    // Entries are judged one by one, not as a combined state: IsPushUp can be true while another
    // device still holds the same logical key.
    if (e.device && (e.device->*Query)(e.code)) return true;
  }
  return false;
}

bool CVirtualKey::IsPress(int key) { return Any<&IKeyBase::IsPress>(key); }
bool CVirtualKey::IsPushDown(int key) { return Any<&IKeyBase::IsPushDown>(key); }
bool CVirtualKey::IsPushUp(int key) { return Any<&IKeyBase::IsPushUp>(key); }

}  // namespace VaduZiriZOV4er::Base::Input
