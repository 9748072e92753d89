// The system report "info.txt": operating system, processor, memory, display adapter and mode, every
// capability of the device and the list of display modes. The text is the system's (CP932 with CR LF line
// ends); the file is for people, in UTF-8 with LF line ends.
#pragma once

#include "platform/d3d8/d3d8.h"

#include <cstdint>
#include <string>
#include <vector>

namespace VaduZiriZOV4er::Base::Graphics::Graphics3D {

// What the report states, gathered from the system by CD3DDeviceCaps::_WriteSystemInfo.
struct SystemReportFacts {
  std::string programPath;
  int osVersionCode = 0;
  int servicePack = 0;
  std::string systemName;  // the running system as people name it; when set, it stands in the OS line
  std::string cpuName;
  std::string cpuVendor;
  std::uint32_t cpuMHz = 0;
  bool mmx = false, sse = false, sse2 = false, amd3DNow = false, amd3DNowExt = false;
  std::uint64_t totalPhys = 0, availPhys = 0, totalVirtual = 0, availVirtual = 0;
  bool hasDisplayDevice = false;
  std::string displayDeviceName;
  std::string displayDeviceString;
  std::uint32_t totalTextureMemory = 0;
  std::uint32_t freeTextureMemory = 0;
  D3DDISPLAYMODE currentMode{};
  D3DCAPS8 caps{};
  std::vector<D3DDISPLAYMODE> modes;  // the modes that could be read, in adapter order
};

// The report's text (CR LF line ends).
std::string FormatSystemReport(const SystemReportFacts& facts);
// Writes the text into a new (truncated) file at path, in UTF-8 with LF line ends; false when the file cannot
// be created or written.
bool WriteSystemReport(const std::string& path, const SystemReportFacts& facts);

}  // namespace VaduZiriZOV4er::Base::Graphics::Graphics3D
