#include "base/file/file.h"

#include "platform/testing.h"
#include "platform/win32/file.h"
#include "support/debug_capture.h"
#include "support/temp_folder.h"

#include <gtest/gtest.h>

#include <atomic>
#include <fstream>
#include <string>

namespace {

using namespace VaduZiriZOV4er::Base::File;
using orvane_test::DebugCapture;
using orvane_test::TempFolder;

const std::string k36 = "abcdefghijklmnopqrstuvwxyz0123456789";

// Installs a transfer hook for one test and removes it afterwards.
class ScopedTransferHook {
 public:
  explicit ScopedTransferHook(std::function<std::int64_t(bool, std::uint32_t)> hook) {
    platform::testing::SetFileTransferHook(std::move(hook));
  }
  ~ScopedTransferHook() { platform::testing::SetFileTransferHook(nullptr); }
};

TEST(PlainFile, ReadsAcrossTheEndDeliverTheTail) {
  TempFolder tmp;
  tmp.WriteNative("f.bin", k36);
  CFile f;
  ASSERT_EQ(f.Load(tmp.Path("F.BIN")), 1);
  EXPECT_EQ(f.GetSize(), 36u);
  ASSERT_TRUE(f.Seek(30, 0));
  char buf[64] = {};
  EXPECT_EQ(f.Read(buf, 4, 10), 1u);  // 6 bytes remain: one whole item
  EXPECT_EQ(std::string(buf, 6), "456789");
  EXPECT_EQ(f.Tell(), 36u);
  EXPECT_EQ(f.Read(buf, 1, 1), 0u);  // at the end

  // A product of item size and count beyond 32 bits is the tail case, not a wrapped small read.
  f.Rewind();
  EXPECT_EQ(f.Read(buf, 2, 0x80000001u), 18u);
  EXPECT_EQ(std::string(buf, 36), k36);

  f.Rewind();
  EXPECT_EQ(f.Read(buf, 0, 5), 0u);
  EXPECT_EQ(f.Read(buf, 5, 0), 0u);
  EXPECT_EQ(f.Tell(), 0u);
  EXPECT_TRUE(f.Seek(-4, 2));
  EXPECT_EQ(f.Tell(), 32u);
  EXPECT_FALSE(f.Seek(1, 3));
  EXPECT_EQ(f.Tell(), 32u);
  EXPECT_FALSE(f.Seek(-40, 1));
  EXPECT_EQ(f.Tell(), 32u);
}

TEST(PlainFile, CreateAppendsOrTruncates) {
  TempFolder tmp;
  tmp.WriteNative("f.txt", "old");
  CFile f;
  ASSERT_TRUE(f.Create(tmp.Path("f.txt"), false));
  EXPECT_EQ(f.Tell(), 3u);
  EXPECT_EQ(f.Write("+new", 2, 2), 2u);
  EXPECT_EQ(f.Write("x", 0, 1), 0u);
  EXPECT_EQ(f.Write("x", 1, 0), 0u);
  f.Close();
  EXPECT_EQ(tmp.ReadNative("f.txt"), "old+new");
  ASSERT_TRUE(f.Create(tmp.Path("f.txt"), true));
  EXPECT_EQ(f.GetSize(), 0u);
  f.Close();
  EXPECT_EQ(tmp.ReadNative("f.txt"), "");
}

TEST(PlainFile, ClosedAndFailedOpens) {
  TempFolder tmp;
  CFile f;
  char buf[4];
  EXPECT_FALSE(f.IsOpen());
  EXPECT_EQ(f.GetSize(), 0u);
  EXPECT_EQ(f.Read(buf, 1, 4), 0u);
  EXPECT_EQ(f.Write(buf, 1, 4), 0u);
  EXPECT_EQ(f.Tell(), 0u);
  EXPECT_FALSE(f.Seek(0, 0));
  f.Rewind();

  EXPECT_EQ(f.Load(""), 0);
  EXPECT_EQ(f.Load(tmp.Path("missing.bin")), 0);
  CreateDirectoryA(tmp.Path("folder").c_str(), nullptr);
  EXPECT_EQ(f.Load(tmp.Path("folder")), 0);  // a folder is found on disk but cannot be opened
  EXPECT_FALSE(f.IsOpen());

  CNormalFile closed;
  EXPECT_EQ(closed.GetSize(), 0xFFFFFFFFu);

  DebugCapture capture;
  const std::string bad = tmp.Path("no\\such\\f.txt");
  EXPECT_FALSE(f.Create(bad, true));
  EXPECT_FALSE(f.IsOpen());
  ASSERT_EQ(capture.Lines().size(), 1u);
  // Named by its Linux path: the files the program writes are the person's.
  EXPECT_EQ(capture.Lines()[0],
            "error：ファイルの作成に失敗しました。<" + tmp.Native("no/such/f.txt") + "> [CFileImpl::Create()]");
}

TEST(PlainFile, RetriesBeyondFourGiBGoBackToTheirStart) {
  // A sparse file: the transfer starts 16 bytes past 4 GiB. A first attempt that moves two bytes and then
  // fails must be retried from that position, not from the position cut to 32 bits.
  TempFolder tmp;
  CFileWin32 f;
  ASSERT_TRUE(f.Create(tmp.Path("big.bin"), true));
  ASSERT_TRUE(f.Seek(0x7FFFFFFF, 0));
  ASSERT_TRUE(f.Seek(0x7FFFFFFF, 1));
  ASSERT_TRUE(f.Seek(18, 1));  // 4 GiB + 16
  {
    std::atomic<int> calls{0};
    ScopedTransferHook hook([&](bool write, std::uint32_t n) -> std::int64_t {
      if (!write) return n;
      const int call = calls++;
      if (call == 0) return 2;
      if (call == 1) return -1;
      return n;
    });
    EXPECT_TRUE(f.WriteAll("WXYZ", 4));
  }
  f.Close();
  std::ifstream in(tmp.Native("big.bin"), std::ios::binary);
  in.seekg(0x100000010LL);
  char got[5] = {};
  in.read(got, 4);
  EXPECT_EQ(std::string(got, 4), "WXYZ");
  in.seekg(16);
  char low[4] = {1, 1, 1, 1};
  in.read(low, 4);
  EXPECT_EQ(std::string(low, 4), std::string(4, '\0')) << "nothing written at the position cut to 32 bits";
}

TEST(PlainFile, ReadsAndWritesRetry) {
  TempFolder tmp;
  tmp.WriteNative("f.bin", k36);
  CFile f;
  ASSERT_EQ(f.Load(tmp.Path("f.bin")), 1);
  char buf[64] = {};
  {
    // Short transfers are completed behind what arrived.
    ScopedTransferHook hook([](bool, std::uint32_t n) -> std::int64_t { return n > 5 ? 5 : n; });
    EXPECT_EQ(f.Read(buf, 4, 5), 5u);
    EXPECT_EQ(std::string(buf, 20), k36.substr(0, 20));
  }
  {
    // Two failing calls are retried from the start position.
    std::atomic<int> failures{2};
    ScopedTransferHook hook([&](bool, std::uint32_t n) -> std::int64_t { return failures-- > 0 ? std::int64_t{-1} : n; });
    EXPECT_EQ(f.Read(buf, 1, 8), 8u);
    EXPECT_EQ(std::string(buf, 8), k36.substr(20, 8));
  }
  {
    // Every call failing: nothing is read and the position stays.
    std::atomic<int> calls{0};
    ScopedTransferHook hook([&](bool, std::uint32_t) -> std::int64_t {
      ++calls;
      return -1;
    });
    EXPECT_EQ(f.Read(buf, 1, 4), 0u);
    EXPECT_EQ(f.Tell(), 28u);
    EXPECT_GE(calls.load(), 10);
  }
  CFile w;
  ASSERT_TRUE(w.Create(tmp.Path("w.bin"), true));
  {
    std::atomic<int> failures{1};
    ScopedTransferHook hook([&](bool write, std::uint32_t n) -> std::int64_t {
      if (!write) return n;
      return failures-- > 0 ? std::int64_t{-1} : (n > 3 ? 3 : n);
    });
    EXPECT_EQ(w.Write("0123456789", 1, 10), 10u);
  }
  {
    ScopedTransferHook hook([](bool write, std::uint32_t n) -> std::int64_t { return write ? std::int64_t{-1} : n; });
    EXPECT_EQ(w.Write("abc", 1, 3), 0u);
    EXPECT_EQ(w.Tell(), 10u);
  }
  w.Close();
  EXPECT_EQ(tmp.ReadNative("w.bin"), "0123456789");
}

}  // namespace
