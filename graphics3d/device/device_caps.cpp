// The device capabilities, the format and shader-version questions and the system report.
#include "graphics3d/device/device_caps.h"

#include "base/app/initializer.h"
#include "base/debug/debug_print.h"
#include "base/file/file.h"
#include "base/util/utility.h"
#include "graphics2d/ddraw/direct_draw.h"
#include "graphics3d/device/d3d_device.h"
#include "graphics3d/device/system_report.h"
#include "platform/win32/codepage.h"
#include "platform/win32/hardware.h"
#include "platform/win32/sysinfo.h"

#include <cstdarg>

namespace VaduZiriZOV4er::Base::Graphics::Graphics3D {

// Runs in a fixed order: texture memory, then the capabilities, then the report, then the cut for
// devices without pixel shaders. Each step reads what the earlier ones stored. Without an owner
// nothing is queried and no report is written.
CD3DDeviceCaps::CD3DDeviceCaps(CDirect3D8* ownerObject) : owner(ownerObject) {
  if (!owner) return;
  DWORD freeBytes = 0, totalBytes = 0;
  // Both numbers are zeroed on failure, so a half-filled result never reaches the fields.
  if (!GetAvailableTextureMemory(&freeBytes, &totalBytes)) freeBytes = totalBytes = 0;
  totalTextureMemory = totalBytes;
  freeTextureMemory = freeBytes;
  IDirect3D8* d3d = owner->GetDirect3D();
  // A missing Direct3D object becomes E_FAIL and so shares the failure path below.
  const HRESULT hr = d3d ? d3d->GetDeviceCaps(adapter, deviceType, &caps) : E_FAIL;
  if (FAILED(hr)) {
    // Zeroed capabilities make IsPixelShaderVersion answer false for every minor version. The
    // constructor then leaves early, so there is no report and the texture memory numbers stay as
    // measured.
    caps = D3DCAPS8{};
    DebugPrintAlways("CD3DDeviceCaps::CD3DDeviceCaps() GetDeviceCaps()に失敗[APIReturnValue:%s]",
                     D3DErrorToString(hr).c_str());
    return;
  }
  // The report must come before the cut below, because it prints the two texture memory fields.
  // Written afterwards, it would show 0 MB for a device without pixel shaders.
  _WriteSystemInfo();
  // Minor version 0 accepts anything from major version 1 up, so this asks whether there are pixel
  // shaders at all.
  if (!IsPixelShaderVersion(0)) {
    // A device without pixel shaders is treated as one with (almost) no texture memory: the smallest pool
    // budget and never presentation in step with the display.
    if (totalTextureMemory > 32) totalTextureMemory = 32;
    if (freeTextureMemory > 32) freeTextureMemory = 32;
  }
}

// The version word keeps the major number in bits 8 to 15 and the minor number in bits 0 to 7. For
// 0xFFFF0104 the shift and mask give major 1 and minor 4, so a minor of 4 passes and 5 does not. A
// zero word has major 0 and fails.
bool CD3DDeviceCaps::IsPixelShaderVersion(std::uint32_t minor) const {
  const std::uint32_t major = (caps.PixelShaderVersion >> 8) & 0xFF;
  return major >= 1 && (caps.PixelShaderVersion & 0xFF) >= minor;
}

// Whether a format is usable depends on the display format, so the current adapter mode is read on
// every call and not cached. If it can't be read, the answer is false.
bool CD3DDeviceCaps::IsTextureFormat(D3DFORMAT format, bool renderTarget, bool depth) {
  IDirect3D8* d3d = owner ? owner->GetDirect3D() : nullptr;
  D3DDISPLAYMODE mode{};
  const HRESULT hr = d3d ? d3d->GetAdapterDisplayMode(adapter, &mode) : E_FAIL;
  if (FAILED(hr)) {
    DebugPrintAlways("CD3DDeviceCaps::IsTextureFormat() GetAdapterDisplayMode()に失敗[APIReturnValue:%s]",
                     D3DErrorToString(hr).c_str());
    return false;
  }
  return _CheckDeviceFormat(format, renderTarget, depth, mode.Format);
}

bool CD3DDeviceCaps::_CheckDeviceFormat(D3DFORMAT format, bool renderTarget, bool depth, D3DFORMAT displayFormat) {
  IDirect3D8* d3d = owner ? owner->GetDirect3D() : nullptr;
  // renderTarget wins when both flags are set; depth is then ignored. With neither flag the usage
  // is 0, a plain texture.
  const DWORD usage = renderTarget ? D3DUSAGE_RENDERTARGET : (depth ? D3DUSAGE_DEPTHSTENCIL : 0u);
  const HRESULT hr =
      d3d ? d3d->CheckDeviceFormat(adapter, deviceType, displayFormat, usage, D3DRTYPE_TEXTURE, format) : E_FAIL;
  // An unsupported format is also a failing HRESULT, so an ordinary "no" is logged as well. The
  // message names IsTextureFormat, the public entry.
  if (FAILED(hr)) {
    DebugPrintAlways("CD3DDeviceCaps::IsTextureFormat() CheckDeviceFormat()に失敗[APIReturnValue:%s]",
                     D3DErrorToString(hr).c_str());
    return false;
  }
  return true;
}

// Takes a positive delta for memory gained and a negative one for memory given back, under the
// lock so that concurrent changes are not lost.
void CD3DDeviceCaps::AddUsedTextureBytes(std::int64_t delta) {
  Thread::CCriticalLock guard(&lock);
  // The sum is made in signed 64 bits so that it can go below zero and be caught: 100 used with a
  // delta of -150 gives -50, which is stored as 0. In unsigned 32 bits it would wrap to a huge
  // count.
  const std::int64_t next = static_cast<std::int64_t>(usedTextureBytes) + delta;
  usedTextureBytes = next < 0 ? 0u : static_cast<std::uint32_t>(next);
}

// Collects everything into one SystemReportFacts and hands it to WriteSystemReport. It copies caps
// and the texture memory fields, so the constructor must have filled them first.
void CD3DDeviceCaps::_WriteSystemInfo() {
  SystemReportFacts facts;
  facts.programPath = GetModuleFilePath();
  facts.osVersionCode = GetOSVersionCode(&facts.servicePack);
  facts.systemName = platform::SystemName();
  // Without a CPUID object the names and feature flags keep the defaults of SystemReportFacts.
  if (CCPUID* cpu = CCPUID::GetInstance()) {
    facts.cpuName = cpu->GetBrand();
    facts.cpuVendor = cpu->GetVendor();
    facts.mmx = cpu->Has(CCPUID::kMMX);
    facts.sse = cpu->Has(CCPUID::kSSE);
    facts.sse2 = cpu->Has(CCPUID::kSSE2);
    facts.amd3DNow = cpu->Has(CCPUID::k3DNow);
    facts.amd3DNowExt = cpu->Has(CCPUID::k3DNowExt);
  }
  facts.cpuMHz = static_cast<std::uint32_t>(MeasureCpuClock());
  MEMORYSTATUS memory{};
  memory.dwLength = sizeof(memory);
  GlobalMemoryStatus(&memory);
  facts.totalPhys = memory.dwTotalPhys;
  facts.availPhys = memory.dwAvailPhys;
  facts.totalVirtual = memory.dwTotalVirtual;
  facts.availVirtual = memory.dwAvailVirtual;
  DISPLAY_DEVICEA display{};
  // EnumDisplayDevicesA needs the structure size in cb before the call. Index 0 asks for the first
  // display device only.
  display.cb = sizeof(display);
  if (EnumDisplayDevicesA(nullptr, 0, &display, 0)) {
    facts.hasDisplayDevice = true;
    facts.displayDeviceName = display.DeviceName;
    facts.displayDeviceString = display.DeviceString;
  }
  facts.totalTextureMemory = totalTextureMemory;
  facts.freeTextureMemory = freeTextureMemory;
  facts.caps = caps;
  if (owner) {
    owner->GetAdapterDisplayMode(&facts.currentMode);
    if (IDirect3D8* d3d = owner->GetDirect3D()) {
      const UINT count = d3d->GetAdapterModeCount(adapter);
      for (UINT i = 0; i < count; ++i) {
        D3DDISPLAYMODE mode{};
        // A mode that can't be read is left out, so modes may hold fewer entries than count.
        if (SUCCEEDED(d3d->EnumAdapterModes(adapter, i, &mode))) facts.modes.push_back(mode);
      }
    }
  }
  const std::string folder = AppFrame::GetUserDataDirectory();
  // The folder has to exist before the report file can be created in it.
  CreateDirectories(folder);
  // A report that cannot be written is skipped silently.
  WriteSystemReport(RemoveDoubleBackslash(folder + "\\" + "info.txt"), facts);
}

// ---------------------------------------------------------------------------------------------------------
// The report's text

namespace {

// Gathers the report in memory, one line per call, so the text is complete before a file is
// opened.
class ReportText {
 public:
  // The attribute lets the compiler check arguments against the format. Its positions are 2 and 3
  // because the hidden this pointer counts as the first.
  void Line(const char* format, ...) __attribute__((format(printf, 2, 3))) {
    va_list args;
    va_start(args, format);
    char buffer[1024];
    const int n = std::vsnprintf(buffer, sizeof(buffer), format, args);
    va_end(args);
    // vsnprintf returns the length the full text would have had, not what fitted. A 1500 byte line
    // returns 1500, yet the buffer holds 1023 bytes plus the terminator, so 1023 are appended. An
    // empty or failed line adds just the line ending.
    if (n > 0) text_.append(buffer, static_cast<std::size_t>(n) < sizeof(buffer) ? n : sizeof(buffer) - 1);
    text_ += "\r\n";
  }
  void Append(const std::string& s) { text_ += s; }
  const std::string& Text() const { return text_; }

 private:
  std::string text_;
};

// Null means the format has no name here. Callers must test for it before printing with %s.
const char* FormatName(D3DFORMAT format) {
  switch (format) {
    case D3DFMT_R8G8B8: return "R8G8B8";
    case D3DFMT_A8R8G8B8: return "A8R8G8B8";
    case D3DFMT_X8R8G8B8: return "X8R8G8B8";
    case D3DFMT_R5G6B5: return "R5G6B5";
    case D3DFMT_X1R5G5B5: return "X1R5G5B5";
    case D3DFMT_A1R5G5B5: return "A1R5G5B5";
    case D3DFMT_A4R4G4B4: return "A4R4G4B4";
    case D3DFMT_R3G3B2: return "R3G3B2";
    case D3DFMT_A8R3G3B2: return "A8R3G3B2";
    case D3DFMT_X4R4G4B4: return "X4R4G4B4";
    default: return nullptr;
  }
}

// The code is the index into the table, so the order of the texts must match the codes. Each text
// later serves as a printf format with one int argument and may hold at most one %d. Code 9 with
// service pack 3 gives "WindowsXP ServicePack 3". A code outside the table gives null.
const char* OsText(int code) {
  static const char* const kTexts[] = {
      "不明なWindows",
      "Windows95以前",
      "Windows95 ServicePack %d",
      "Windows95OSR2 ServicePack %d",
      "Windows98 ServicePack %d",
      "Windows98SE ServicePack %d",
      "WindowsME ServicePack %d",
      "WindowsNT ServicePack %d",
      "Windows2000 ServicePack %d",
      "WindowsXP ServicePack %d",
      "Windows2003Server ServicePack %d",
      "WindowsVista ServicePack %d",
      "Windows7 ServicePack %d",
      "WindowsVista Later ServicePack %d",
  };
  return code >= 0 && code < static_cast<int>(std::size(kTexts)) ? kTexts[code] : nullptr;
}

// Rounds down to whole units of 1,048,576 bytes: 67,108,864 gives 64, and one byte less than a
// full unit gives 0.
int MiB(std::uint64_t bytes) { return static_cast<int>(bytes >> 20); }

}  // namespace

// Builds the text from the facts alone and asks the system nothing, so equal facts give equal
// text. The width in %40s counts bytes, so labels with multibyte characters are padded less than
// their look suggests.
std::string FormatSystemReport(const SystemReportFacts& f) {
  ReportText r;
  r.Line("■■■■■システム情報■■■■■");
  r.Line("%s", f.programPath.c_str());
  r.Line("%s", "");
  r.Line("----------System----------");
  // The system's own name is preferred; the version code is used only when that name is empty. If
  // the code has no text either, the row is left out.
  if (!f.systemName.empty()) {
    r.Line("%40s : %s", "OS名", f.systemName.c_str());
  } else if (const char* os = OsText(f.osVersionCode)) {
    // Append adds no line ending, so the Line call below finishes this same row.
    r.Append(FormatString("%40s : ", "OS名"));
    // The texts without a service pack carry no %d; the extra argument is then ignored.
    char buffer[256];
    std::snprintf(buffer, sizeof(buffer), "%s", FormatString(os, f.servicePack).c_str());
    r.Line("%s", buffer);
  }
  r.Line("%40s : %s", "CPU名", f.cpuName.c_str());
  r.Line("%40s : %s", "CPUベンダID", f.cpuVendor.c_str());
  // Dividing by 1000.0 keeps the fraction: 2400 prints as "2400 MHz ( 2.400000 GHz )". The
  // temporary string lives until Line returns, so its c_str() stays valid.
  r.Line("%40s : %u MHz ( %s GHz )", "CPU周波数(実測値)", f.cpuMHz, FormatString("%f", f.cpuMHz / 1000.0).c_str());
  std::string features;
  // Each name brings its own two trailing spaces, so MMX and SSE together give "MMX  SSE  ". With
  // no features the value is blank.
  if (f.mmx) features += "MMX  ";
  if (f.sse) features += "SSE  ";
  if (f.sse2) features += "SSE2  ";
  if (f.amd3DNow) features += "3DNow!  ";
  if (f.amd3DNowExt) features += "E3DNow!  ";
  r.Line("%40s : %s", "CPUタイプ", features.c_str());
  r.Line("%40s : %6dMB", "最大物理メモリ", MiB(f.totalPhys));
  r.Line("%40s : %6dMB", "空き物理メモリ", MiB(f.availPhys));
  r.Line("%40s : %6dMB", "最大仮想メモリ", MiB(f.totalVirtual));
  r.Line("%40s : %6dMB", "空き仮想メモリ", MiB(f.availVirtual));
  r.Line("%s", "");
  r.Line("----------Display----------");
  if (f.hasDisplayDevice) {
    r.Line("%40s : %s", "デバイス種類", f.displayDeviceName.c_str());
    r.Line("%40s : %s", "デバイス名前", f.displayDeviceString.c_str());
  }
  r.Line("%40s : %6d MB", "最大VRAM量", MiB(f.totalTextureMemory));
  r.Line("%40s : %6d MB", "空きVRAM量", MiB(f.freeTextureMemory));
  r.Line("%s", "");
  r.Line("%40s", "○現在の画面構成");
  r.Line("%40s : %d", "Width", static_cast<int>(f.currentMode.Width));
  r.Line("%40s : %d", "Height", static_cast<int>(f.currentMode.Height));
  r.Line("%40s : %d", "RefreshRate", static_cast<int>(f.currentMode.RefreshRate));
  // A format without a name is printed as its number so that it can still be identified.
  if (const char* name = FormatName(f.currentMode.Format))
    r.Line("%40s : %s", "Format", name);
  else
    r.Line("Format : %d(Unknown)", static_cast<int>(f.currentMode.Format));
  r.Line("%s", "");
  r.Line("----------Display Device Caps----------");
  switch (f.caps.DeviceType) {
    case D3DDEVTYPE_HAL: r.Line("%40s : HAL", "DeviceType"); break;
    case D3DDEVTYPE_REF: r.Line("%40s : REF", "DeviceType"); break;
    case D3DDEVTYPE_SW: r.Line("%40s : SW", "DeviceType"); break;
    default: r.Line("%40s : 0x%X(Unkown)", "DeviceType", static_cast<unsigned>(f.caps.DeviceType)); break;
  }
  const D3DCAPS8& c = f.caps;
  // The cast matches %X, which expects an unsigned int, whatever integer type DWORD is.
  const auto hex = [&r](const char* label, DWORD value) { r.Line("%40s : 0x%08X", label, static_cast<unsigned>(value)); };
  const auto real = [&r](const char* label, float value) { r.Line("%40s : %f", label, static_cast<double>(value)); };
// The # operator turns the member name into the label, so label and value can't drift apart. The
// macros rely on the locals c, hex and real, and bring their own semicolon, which is why the uses
// below have none.
#define ORVANE_REPORT_HEX(field) hex(#field, c.field);
#define ORVANE_REPORT_REAL(field) real(#field, c.field);
  // Counts and sizes go out in hexadecimal too, so a MaxTextureWidth of 4096 reads 0x00001000.
  ORVANE_REPORT_HEX(AdapterOrdinal)
  ORVANE_REPORT_HEX(Caps) ORVANE_REPORT_HEX(Caps2) ORVANE_REPORT_HEX(Caps3) ORVANE_REPORT_HEX(PresentationIntervals)
  ORVANE_REPORT_HEX(CursorCaps) ORVANE_REPORT_HEX(DevCaps) ORVANE_REPORT_HEX(PrimitiveMiscCaps)
  ORVANE_REPORT_HEX(RasterCaps) ORVANE_REPORT_HEX(ZCmpCaps) ORVANE_REPORT_HEX(SrcBlendCaps)
  ORVANE_REPORT_HEX(DestBlendCaps) ORVANE_REPORT_HEX(AlphaCmpCaps) ORVANE_REPORT_HEX(ShadeCaps)
  ORVANE_REPORT_HEX(TextureCaps) ORVANE_REPORT_HEX(TextureFilterCaps) ORVANE_REPORT_HEX(CubeTextureFilterCaps)
  ORVANE_REPORT_HEX(VolumeTextureFilterCaps) ORVANE_REPORT_HEX(TextureAddressCaps)
  ORVANE_REPORT_HEX(VolumeTextureAddressCaps) ORVANE_REPORT_HEX(LineCaps) ORVANE_REPORT_HEX(MaxTextureWidth)
  ORVANE_REPORT_HEX(MaxTextureHeight) ORVANE_REPORT_HEX(MaxVolumeExtent) ORVANE_REPORT_HEX(MaxTextureRepeat)
  ORVANE_REPORT_HEX(MaxTextureAspectRatio) ORVANE_REPORT_HEX(MaxAnisotropy) ORVANE_REPORT_REAL(MaxVertexW)
  ORVANE_REPORT_REAL(GuardBandLeft) ORVANE_REPORT_REAL(GuardBandTop) ORVANE_REPORT_REAL(GuardBandRight)
  ORVANE_REPORT_REAL(GuardBandBottom) ORVANE_REPORT_REAL(ExtentsAdjust) ORVANE_REPORT_HEX(StencilCaps)
  ORVANE_REPORT_HEX(FVFCaps) ORVANE_REPORT_HEX(TextureOpCaps) ORVANE_REPORT_HEX(MaxTextureBlendStages)
  ORVANE_REPORT_HEX(MaxSimultaneousTextures) ORVANE_REPORT_HEX(VertexProcessingCaps)
  ORVANE_REPORT_HEX(MaxActiveLights) ORVANE_REPORT_HEX(MaxUserClipPlanes) ORVANE_REPORT_HEX(MaxVertexBlendMatrices)
  ORVANE_REPORT_HEX(MaxVertexBlendMatrixIndex) ORVANE_REPORT_REAL(MaxPointSize) ORVANE_REPORT_HEX(MaxPrimitiveCount)
  ORVANE_REPORT_HEX(MaxVertexIndex) ORVANE_REPORT_HEX(MaxStreams) ORVANE_REPORT_HEX(MaxStreamStride)
  ORVANE_REPORT_HEX(VertexShaderVersion) ORVANE_REPORT_HEX(MaxVertexShaderConst)
  ORVANE_REPORT_HEX(PixelShaderVersion) ORVANE_REPORT_REAL(MaxPixelShaderValue)
#undef ORVANE_REPORT_HEX
#undef ORVANE_REPORT_REAL
  r.Line("%s", "");
  r.Line("----------Display Format----------");
  // Rows follow the order in which the adapter listed its modes, without sorting or removing
  // repeats.
  for (const D3DDISPLAYMODE& m : f.modes) {
    const char* name = FormatName(m.Format);
    r.Line("%5d×%5d : %3dHz : %s", static_cast<int>(m.Width), static_cast<int>(m.Height),
           static_cast<int>(m.RefreshRate), name ? name : "Unknown");
  }
  return r.Text();
}

bool WriteSystemReport(const std::string& path, const SystemReportFacts& facts) {
  // The conversion comes first because it may change the length; the size written and checked
  // below is that of the converted text.
  const std::string text = platform::TextForPeople(FormatSystemReport(facts));
  File::CFile file;
  if (!file.Create(path, true)) return false;
  // With an element size of 1 the result is compared as a byte count, so a short write returns
  // false. The file is closed either way.
  const bool written =
      file.Write(text.data(), 1, static_cast<std::uint32_t>(text.size())) == static_cast<std::uint32_t>(text.size());
  file.Close();
  return written;
}

}  // namespace VaduZiriZOV4er::Base::Graphics::Graphics3D
