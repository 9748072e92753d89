// A flag set for the length of a scope (the players' "a restore runs" marks).
#pragma once

namespace VaduZiriZOV4er::Base::Sound {

class CScopedFlag {
 public:
  explicit CScopedFlag(bool* flag) : m_pFlag(flag) { *m_pFlag = true; }
  ~CScopedFlag() { *m_pFlag = false; }
  CScopedFlag(const CScopedFlag&) = delete;
  CScopedFlag& operator=(const CScopedFlag&) = delete;

 private:
  bool* m_pFlag;
};

}  // namespace VaduZiriZOV4er::Base::Sound
