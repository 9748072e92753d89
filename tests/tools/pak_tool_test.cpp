/*
 * Builds paks by running the pak tool as a separate program, deletes the source files, then loads
 * the same names through CFile, so that a load can only succeed from a pak. It is compiled only
 * when ORVANE_PAK_TOOL gives the tool's path.
 */
#include "base/file/file.h"
#include "platform/win32/file.h"
#include "support/run_program.h"
#include "support/temp_folder.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using VaduZiriZOV4er::Base::File::CFile;
using orvane_test::TempFolder;

#ifdef ORVANE_PAK_TOOL
// Runs the pak tool with the arguments and returns its exit code.
int RunTool(std::vector<std::string> args) {
  args.insert(args.begin(), ORVANE_PAK_TOOL);
  return orvane_test::RunProgram(std::move(args));
}

// A failed load gives a marker, so that it cannot be taken for an empty file.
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
  // RemoveDirectoryA takes only empty folders, hence files first, then SYS, then data.
  RemoveDirectoryA(tmp.Path("data\\SYS").c_str());
  RemoveDirectoryA(tmp.Path("data").c_str());
  DeleteFileA(tmp.Path("voice.ogg").c_str());
  // The names differ from the packed ones in case, so the lookup must ignore it.
  EXPECT_EQ(Load(tmp.Path("data\\sys\\bg01.BMP")), "background");
  EXPECT_EQ(Load(tmp.Path("data/readme.txt")), "text");
  EXPECT_EQ(Load(tmp.Path("VOICE.ogg")), "voice");

  EXPECT_EQ(RunTool({"dir", tmp.Native("no-such-folder")}), 1);
  EXPECT_EQ(RunTool({"unknown", "x"}), 2);
}
#endif

}  // namespace
