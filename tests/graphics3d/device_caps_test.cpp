// Device capabilities, the format and pixel-shader questions, and the system report "info.txt".
#include "device_test_support.h"

#include "base/app/initializer.h"
#include "graphics3d/device/device_caps.h"
#include "graphics3d/device/system_report.h"
#include "platform/win32/codepage.h"

#include <gtest/gtest.h>
#include <sys/utsname.h>

#include <fstream>
#include <iterator>
#include <sstream>

namespace {

using namespace orvane_test::d3d;

std::string ReadBytes(const std::filesystem::path& path) {
  // Binary mode keeps CR LF pairs as they are stored. A file that cannot be opened gives an empty
  // string, which is why the golden test checks for that separately.
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Cuts at each CR LF and drops whatever follows the last one: "a\r\nb\r\nc" gives two lines. The
// number of lines is therefore the number of line ends.
std::vector<std::string> SplitCrLf(const std::string& text) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  for (std::size_t at; (at = text.find("\r\n", start)) != std::string::npos; start = at + 2)
    lines.push_back(text.substr(start, at - start));
  return lines;
}

// Fixed facts: Windows 7 SP1, a processor with MMX and SSE2 but not SSE, a 1280 x 1024 display.
G3D::SystemReportFacts FixedFacts() {
  G3D::SystemReportFacts f;
  f.programPath = "Z:\\games\\orvane\\orvane.exe";
  f.osVersionCode = 12;
  f.servicePack = 1;
  f.cpuName = "Example CPU 3.00GHz";
  f.cpuVendor = "GenuineIntel";
  f.cpuMHz = 2993;
  f.mmx = true;
  f.sse2 = true;
  f.totalPhys = 4096ull << 20;
  // The extra 12345 bytes keep this from being a whole number of megabytes, unlike the
  // neighbouring figures.
  f.availPhys = (2048ull << 20) + 12345;
  f.totalVirtual = 2047ull << 20;
  f.availVirtual = 1500ull << 20;
  f.hasDisplayDevice = true;
  f.displayDeviceName = "\\\\.\\DISPLAY1";
  f.displayDeviceString = "Example Display Adapter";
  f.totalTextureMemory = 256u << 20;
  f.freeTextureMemory = 200u << 20;
  f.currentMode = {1280, 1024, 60, D3DFMT_X8R8G8B8};
  f.caps.DeviceType = D3DDEVTYPE_HAL;
  f.caps.Caps2 = 0x20000;
  f.caps.MaxTextureWidth = 2048;
  f.caps.MaxTextureHeight = 2048;
  f.caps.MaxVertexW = 1.0f;
  f.caps.GuardBandLeft = -2048.0f;
  f.caps.MaxTextureBlendStages = 8;
  f.caps.MaxPointSize = 64.0f;
  f.caps.PixelShaderVersion = 0xFFFF0104u;
  f.caps.MaxPixelShaderValue = 8.0f;
  f.modes = {{640, 480, 60, D3DFMT_X8R8G8B8},
             {1280, 1024, 60, D3DFMT_X8R8G8B8},
             {800, 600, 75, D3DFMT_R5G6B5},
             {1024, 768, 100, 99}};
  return f;
}

TEST(SystemReport, MatchesTheGoldenFile) {
  const std::filesystem::path golden = std::filesystem::path(ORVANE_TEST_SOURCE_DIR) / "graphics3d" / "golden" / "info.txt";
  const std::string expected = ReadBytes(golden);
  const std::string actual = G3D::FormatSystemReport(FixedFacts());
  // The file is written before the assertions, so it is there even when the golden file is
  // missing, and in binary so that the two can be compared byte by byte.
  if (actual != expected) {
    std::ofstream(std::filesystem::temp_directory_path() / "orvane-info-actual.txt", std::ios::binary) << actual;
  }
  ASSERT_FALSE(expected.empty()) << golden;
  EXPECT_EQ(actual, expected) << "actual text written to orvane-info-actual.txt in the temporary folder";
  EXPECT_EQ(SplitCrLf(actual).size(), 86u) << "82 lines and four modes";
}

TEST(SystemReport, LinesThatDependOnTheFacts) {
  G3D::SystemReportFacts f = FixedFacts();
  f.osVersionCode = 14;  // no text: no line
  f.hasDisplayDevice = false;
  f.currentMode.Format = 99;
  f.caps.DeviceType = 7;
  f.amd3DNow = f.amd3DNowExt = f.sse = true;
  const std::vector<std::string> lines = SplitCrLf(G3D::FormatSystemReport(f));
  const auto has = [&lines](const std::string& s) { return std::find(lines.begin(), lines.end(), s) != lines.end(); };
  // Labels end at column 40, so substr(n) drops as many spaces as the label is wide, with kana and
  // kanji counting as two. "CPUタイプ" is 3 + 6 = 9 wide and keeps 31 spaces.
  const std::string pad(40, ' ');
  EXPECT_EQ(lines[4].find("OS"), std::string::npos) << "the CPU name follows the header at once: " << lines[4];
  EXPECT_TRUE(has(pad.substr(9) + "CPUタイプ : MMX  SSE  SSE2  3DNow!  E3DNow!  "));
  EXPECT_FALSE(has(pad.substr(12) + "デバイス種類 : \\\\.\\DISPLAY1"));
  EXPECT_TRUE(has("Format : 99(Unknown)"));
  EXPECT_TRUE(has(pad.substr(10) + "DeviceType : 0x7(Unkown)"));
  // Code 0 does produce a line, with a text for an unknown system, so index 4 holds the OS name
  // again instead of the CPU name.
  f.osVersionCode = 0;
  const std::vector<std::string> unknown = SplitCrLf(G3D::FormatSystemReport(f));
  EXPECT_EQ(unknown[4], pad.substr(4) + "OS名 : 不明なWindows");
}

class DeviceCapsTest : public DeviceFixture {};

TEST_F(DeviceCapsTest, PixelShaderVersionsAndTextureFormats) {
  // The low byte is the minor version and the next one the major. 0xFFFF0101 satisfies minor 0 and
  // 1 but not 4, 0xFFFF0200 is expected to satisfy minor 0 alone, and 0, meaning no pixel shaders,
  // satisfies none.
  const struct {
    DWORD version;
    bool minor0, minor1, minor4;
  } versions[] = {{0xFFFF0101u, true, true, false}, {0xFFFF0104u, true, true, true}, {0, false, false, false},
                  {0xFFFF0200u, true, false, false}};
  for (const auto& v : versions) {
    SCOPED_TRACE(v.version);
    // The override is set before the device is made, so that the device's capabilities come from
    // this entry.
    platform::d3d8::testing::SetCapsOverride([&v](D3DCAPS8& caps) { caps.PixelShaderVersion = v.version; });
    ASSERT_NE(MakeDevice(), nullptr);
    G3D::CD3DDeviceCaps* caps = G3D::CD3DDeviceReference::GetDeviceCaps();
    ASSERT_NE(caps, nullptr);
    EXPECT_EQ(caps->IsPixelShaderVersion(0), v.minor0);
    EXPECT_EQ(caps->IsPixelShaderVersion(1), v.minor1);
    EXPECT_EQ(caps->IsPixelShaderVersion(4), v.minor4);
    // Releasing the device ends this pass, so the next entry starts with a device of its own.
    G3D::CDirect3D8Manager::GetInstance()->Release(window.GetHwnd());
  }
  // The override holds a reference to the loop variable, which no longer exists here, so it is
  // removed before another device is made.
  platform::d3d8::testing::SetCapsOverride(nullptr);

  ASSERT_NE(MakeDevice(), nullptr);
  G3D::CD3DDeviceCaps* caps = G3D::CD3DDeviceReference::GetDeviceCaps();
  // Messages from making the device are dropped, so the log shows only what the format questions
  // write: nothing for a supported format, one line for a refused one.
  log.Clear();
  EXPECT_TRUE(caps->IsTextureFormat(D3DFMT_A8R8G8B8, false, false));
  EXPECT_TRUE(caps->IsTextureFormat(D3DFMT_X8R8G8B8, true, false));
  EXPECT_TRUE(log.Lines().empty());
  EXPECT_FALSE(caps->IsTextureFormat(D3DFMT_P8, true, false));
  EXPECT_EQ(log.Lines(), std::vector<std::string>{
                             "CD3DDeviceCaps::IsTextureFormat() CheckDeviceFormat()に失敗[APIReturnValue:D3DERR_NOTAVAILABLE]"});

  // The count is unsigned: 4096 - 8192 would wrap to a huge number if it were not held at 0.
  caps->AddUsedTextureBytes(4096);
  caps->AddUsedTextureBytes(-8192);
  EXPECT_EQ(caps->usedTextureBytes, 0u) << "the count never goes below zero";
}

TEST_F(DeviceCapsTest, TheReportIsWrittenToTheUserDataFolder) {
  // Without pixel shaders the memory figures are lowered after the report has stated the real ones.
  platform::d3d8::testing::SetCapsOverride([](D3DCAPS8& caps) { caps.PixelShaderVersion = 0; });
  platform::testing::SetDirectDrawTextureMemory(128u << 20, 100u << 20);
  ASSERT_NE(MakeDevice(), nullptr);
  const std::string path = VaduZiriZOV4er::Base::AppFrame::GetUserDataDirectory() + "\\info.txt";
  ASSERT_EQ(path.rfind("Z:\\", 0), 0u) << path;
  // Dropping "Z:" leaves a path from the root once the backslashes are turned: "Z:\a\info.txt"
  // becomes "/a/info.txt". The assertion above makes sure there is such a prefix to drop.
  std::string linuxPath = path.substr(2);
  std::replace(linuxPath.begin(), linuxPath.end(), '\\', '/');
  // The file is for people: UTF-8 with LF line ends (compared here as the system's text).
  const std::string file = ReadBytes(linuxPath);
  EXPECT_EQ(file.find('\r'), std::string::npos);
  std::string text;
  // SplitCrLf cuts only at CR LF, so a CR is put in front of each LF of the converted text.
  for (char c : platform::Utf8ToCp932(file)) {
    if (c == '\n') text += '\r';
    text += c;
  }
  const std::vector<std::string> lines = SplitCrLf(text);
  ASSERT_GT(lines.size(), 30u) << linuxPath;
  EXPECT_EQ(lines[0], "■■■■■システム情報■■■■■");
  const std::string pad(40, ' ');
  const auto has = [&lines](const std::string& s) { return std::find(lines.begin(), lines.end(), s) != lines.end(); };
  EXPECT_TRUE(has(pad.substr(10) + "最大VRAM量 :    128 MB"));
  EXPECT_TRUE(has(pad.substr(10) + "空きVRAM量 :    100 MB"));
  EXPECT_TRUE(has(pad.substr(10) + "DeviceType : HAL"));
  // The OS line names the real system: the kernel as uname gives it, and the distribution.
  utsname kernel{};
  ASSERT_EQ(uname(&kernel), 0);
  const std::string osLine = pad.substr(4) + "OS名 : " + kernel.sysname + " " + kernel.release;
  // Only the start of the line is compared, because the distribution's name follows the kernel
  // release.
  const auto os = std::find_if(lines.begin(), lines.end(), [&](const std::string& l) { return l.rfind(osLine, 0) == 0; });
  ASSERT_NE(os, lines.end()) << osLine;
  std::ifstream release("/etc/os-release");
  // The prefix with its opening quote is 13 characters long and the closing quote is one more, so
  // PRETTY_NAME="Abc", 17 long, yields 17 - 14 = 3 characters. If the file cannot be read, the
  // loop does not run and the name goes unchecked.
  for (std::string line; std::getline(release, line);) {
    if (line.rfind("PRETTY_NAME=\"", 0) == 0) {
      EXPECT_NE(os->find(line.substr(13, line.size() - 14)), std::string::npos) << *os;
    }
  }
  // The lowered figure is 32, although the report checked above states the real 128 MB: the report
  // has to be written before the reduction.
  EXPECT_EQ(G3D::CD3DDeviceReference::GetDeviceCaps()->totalTextureMemory, 32u);
}

}  // namespace
