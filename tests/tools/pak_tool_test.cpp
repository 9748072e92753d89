#include "base/file/file.h"
#include "platform/win32/file.h"
#include "support/run_program.h"
#include "support/temp_folder.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <string>
#include <vector>

namespace {

using VaduZiriZOV4er::Base::File::CFile;
using orvane_test::TempFolder;

#ifdef ORVANE_PAK_TOOL
// Runs the pak tool with the arguments and returns its exit code; its error output goes to errNative when
// given.
int RunTool(std::vector<std::string> args, const std::string& errNative = "") {
  args.insert(args.begin(), ORVANE_PAK_TOOL);
  return orvane_test::RunProgram(std::move(args), errNative);
}

std::string Load(const std::string& path) {
  CFile f;
  if (f.Load(path) != 1) return "<failed>";
  std::string data(f.GetSize(), '\0');
  f.Read(data.data(), 1, f.GetSize());
  return data;
}

TEST(PakTool, BuildsPaksTheGameReads) {
  TempFolder tmp;
  CreateDirectoryA(tmp.Path("data").c_str(), nullptr);
  CreateDirectoryA(tmp.Path("data\\SYS").c_str(), nullptr);
  tmp.WriteNative("data/SYS/Bg01.bmp", "background");
  tmp.WriteNative("data/readme.txt", "text");
  tmp.WriteNative("voice.ogg", "voice");

  ASSERT_EQ(RunTool({"dir", tmp.Native("data")}), 0);
  ASSERT_EQ(RunTool({"file", tmp.Native("voice.ogg")}), 0);
  // The originals go away; the paks serve them.
  DeleteFileA(tmp.Path("data\\SYS\\Bg01.bmp").c_str());
  DeleteFileA(tmp.Path("data\\readme.txt").c_str());
  RemoveDirectoryA(tmp.Path("data\\SYS").c_str());
  RemoveDirectoryA(tmp.Path("data").c_str());
  DeleteFileA(tmp.Path("voice.ogg").c_str());
  EXPECT_EQ(Load(tmp.Path("data\\sys\\bg01.BMP")), "background");
  EXPECT_EQ(Load(tmp.Path("data/readme.txt")), "text");
  EXPECT_EQ(Load(tmp.Path("VOICE.ogg")), "voice");

  EXPECT_EQ(RunTool({"dir", tmp.Native("no-such-folder")}), 1);
  EXPECT_EQ(RunTool({"unknown", "x"}), 2);
}

// A file larger than an entry can hold (the reader's limit, or beyond the format's 32-bit sizes) is refused
// with a message naming it, and no pak (nor a temporary file) is left.
TEST(PakTool, RefusesFilesAPakCannotHold) {
  const struct {
    const char* mode;
    std::uint64_t size;
  } cases[] = {{"file", (std::uint64_t{4} << 30) + 1}, {"dir", (std::uint64_t{1} << 30) + 1}};
  for (const auto& c : cases) {
    TempFolder tmp;
    mkdir(tmp.Native("data").c_str(), 0755);
    // Sparse: the size costs no disk space.
    const std::string big = tmp.Native("data/huge.bin");
    std::ofstream(big).close();
    ASSERT_EQ(truncate(big.c_str(), static_cast<off_t>(c.size)), 0);
    const std::string err = tmp.Native("stderr");
    if (std::string(c.mode) == "file") {
      EXPECT_EQ(RunTool({"file", big}, err), 1) << c.size;
    } else {
      EXPECT_EQ(RunTool({"dir", tmp.Native("data")}, err), 1) << c.size;
    }
    EXPECT_NE(tmp.ReadNative("stderr").find("huge.bin> is too large for a pak entry"), std::string::npos)
        << tmp.ReadNative("stderr");
    for (const char* left : {"data.pak", "data.pak.tmp", "data/huge98105110.pak", "data/huge98105110.pak.tmp"}) {
      EXPECT_NE(access(tmp.Native(left).c_str(), F_OK), 0) << left;
    }
  }
}
#endif

}  // namespace
