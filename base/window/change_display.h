// Display-mode changes for full screen.
#pragma once

#include <cstdint>

namespace VaduZiriZOV4er::Base::AppFrame {

class IChangeDisplay {
 public:
  virtual bool ChangeDisplay(std::int32_t width, std::int32_t height, std::int32_t depth) = 0;
  virtual bool TestDisplayMode(std::int32_t width, std::int32_t height, std::int32_t depth) = 0;
  virtual bool Reset() = 0;
  virtual bool IsChanged() = 0;
  virtual int GetType() = 0;
  virtual ~IChangeDisplay() = default;
};

// Over the system's display settings.
class CChangeDisplayWin32API : public IChangeDisplay {
 public:
  CChangeDisplayWin32API() = default;
  // Depth 0 restores the desktop's mode (Reset). Otherwise the mode at the desktop's refresh rate, and
  // failing that at any rate; the changed flag is set either way.
  bool ChangeDisplay(std::int32_t width, std::int32_t height, std::int32_t depth) override;
  // Depth 0: true. Depth 15 is tested as 16.
  bool TestDisplayMode(std::int32_t width, std::int32_t height, std::int32_t depth) override;
  bool Reset() override;
  bool IsChanged() override { return m_bChanged; }
  int GetType() override { return 1; }
  ~CChangeDisplayWin32API() override;

 private:
  bool m_bChanged = false;
};

}  // namespace VaduZiriZOV4er::Base::AppFrame
