// The install information file and the copy worker.
#include "setup/install/setup_helper.h"

#include "platform/testing.h"
#include "platform/win32/kernel.h"
#include "platform/win32/window.h"
#include "support/temp_folder.h"
#include "info_file.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <functional>
#include <future>
#include <mutex>
#include <string>
#include <vector>

namespace {

using VaduZiriZOV4er::Base::Auxiliary::CSetupHelper2;
using VaduZiriZOV4er::Base::Auxiliary::SetupInstallInfo;

using setup_test::MakeInfoFile;
using setup_test::Record;

// Tests CSetupHelper2 in its two roles: looking up records in the install information file, and
// copying a list of files on a worker thread. Both use a temporary folder set as XDG_DATA_HOME;
// the copy tests add a small source tree. A copy run goes from Fill through Start and a bounded
// wait to StopAndJoin, and results are then read with GetProgress. The transfer hook and the
// message box responder are called during the run, so they can inject failures, request a stop or
// answer a box, and what they share with other threads needs a lock, an atomic or the join.
bool Exists(const std::string& native) {
  struct stat st {};
  return stat(native.c_str(), &st) == 0;
}

// Points the application-data folder into a temporary folder for the test.
class SetupHelperTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Saved as a copy before setenv replaces the variable, so that TearDown can put back the value
    // or the unset state.
    const char* old = std::getenv("XDG_DATA_HOME");
    hadOld_ = old != nullptr;
    if (hadOld_) old_ = old;
    setenv("XDG_DATA_HOME", tmp.Native().c_str(), 1);
  }
  void TearDown() override {
    // Removed here even if a test stopped early at a failed ASSERT, since the hooks refer to the
    // fixture or to locals of the test.
    platform::testing::SetMessageBoxResponder(nullptr);
    platform::testing::SetFileTransferHook(nullptr);
    platform::testing::SetDiskFreeSpace(nullptr);
    if (hadOld_) {
      setenv("XDG_DATA_HOME", old_.c_str(), 1);
    } else {
      unsetenv("XDG_DATA_HOME");
    }
  }
  std::string InfoNative() const { return tmp.Native("Dunmel/SetupInformation/Information.reg"); }
  // Stores the bytes exactly as given, so a test can write files with a wrong count or a cut
  // record.
  void WriteInfo(const std::string& bytes) {
    mkdir(tmp.Native("Dunmel").c_str(), 0755);
    mkdir(tmp.Native("Dunmel/SetupInformation").c_str(), 0755);
    tmp.WriteNative("Dunmel/SetupInformation/Information.reg", bytes);
  }

  orvane_test::TempFolder tmp;

 private:
  bool hadOld_ = false;
  std::string old_;
};

TEST_F(SetupHelperTest, MissingFileIsCreatedEmptyAndRegistersNothing) {
  {
    // The inner scope destroys the helper before the file is inspected.
    CSetupHelper2 helper;
    SetupInstallInfo info;
    EXPECT_FALSE(helper.FindInstallInfo("orvane", &info));
    EXPECT_FALSE(helper.IsInstalled(""));
  }
  ASSERT_TRUE(Exists(InfoNative()));
  // The lookup leaves a file of zero bytes, without even a record count.
  EXPECT_EQ(tmp.ReadNative("Dunmel/SetupInformation/Information.reg"), "");
}

TEST_F(SetupHelperTest, LookupsInCraftedFiles) {
  mkdir(tmp.Native("game1").c_str(), 0755);
  mkdir(tmp.Native("game2").c_str(), 0755);
  const std::string here1 = tmp.Path("game1");
  const std::string here2 = tmp.Path("game2");
  const std::string gone = tmp.Path("gone");
  // The install folder and the presence path differ on purpose: the presence path decides whether
  // a record counts, while the install folder is what the lookup returns. D:\first therefore need
  // not exist.
  const Record first{"orvane", "D:\\first", here1, "x1", 1};
  const Record second{"orvane", "D:\\second", here2, "x2", 0};
  // A record takes 4 x 260 + 4 = 1044 bytes after the 4-byte count. The cut record keeps 1000 of
  // them and is ignored, as are the 500 stray bytes under the all-ones count. A count of 1000 with
  // one whole record still finds that record, whereas a count of 0 hides it.
  struct Case {
    const char* what;
    std::string bytes;
    const char* name;
    const char* folder;  // null: not registered
  } cases[] = {
      {"count 2, first presence gone", MakeInfoFile(2, {{"orvane", "D:\\first", gone, "", 1}, second}), "orvane",
       "D:\\second"},
      {"duplicates both present: first wins", MakeInfoFile(2, {first, second}), "orvane", "D:\\first"},
      {"case differs", MakeInfoFile(1, {first}), "ORVANE", nullptr},
      {"name not there", MakeInfoFile(2, {first, second}), "other", nullptr},
      {"unterminated field drops its record", MakeInfoFile(2, {{"", "D:\\bad", here1, "", 0, false}, second}), "orvane",
       "D:\\second"},
      {"only record unterminated", MakeInfoFile(1, {{"orvane", "D:\\bad", here1, "", 0, false}}), "orvane", nullptr},
      {"count above the records present", MakeInfoFile(1000, {first}), "orvane", "D:\\first"},
      {"all-ones count, no whole record", MakeInfoFile(0xFFFFFFFFu, {}) + std::string(500, 'z'), "orvane", nullptr},
      {"record cut short", MakeInfoFile(1, {first}).substr(0, 4 + 1000), "orvane", nullptr},
      {"count 0 with records", MakeInfoFile(0, {first}), "orvane", nullptr},
      {"count cut short", std::string("\x01\x00", 2), "orvane", nullptr},
      {"empty name in an empty-name record", MakeInfoFile(1, {{"", "D:\\empty", here1, "", 0}}), "", "D:\\empty"},
  };
  for (const Case& c : cases) {
    WriteInfo(c.bytes);
    // A new helper per case, so nothing read from the previous file can carry over.
    CSetupHelper2 helper;
    SetupInstallInfo info;
    const bool found = helper.FindInstallInfo(c.name, &info);
    EXPECT_EQ(found, c.folder != nullptr) << c.what;
    EXPECT_EQ(helper.IsInstalled(c.name), found) << c.what;
    // c.folder is tested as well, because a record found against expectation would otherwise be
    // compared with a null pointer.
    if (found && c.folder) {
      EXPECT_EQ(info.installDirectory, c.folder) << c.what;
    }
    // The file is read, never changed.
    EXPECT_EQ(tmp.ReadNative("Dunmel/SetupInformation/Information.reg"), c.bytes) << c.what;
  }
  WriteInfo(MakeInfoFile(1, {first}));
  CSetupHelper2 helper;
  SetupInstallInfo info;
  ASSERT_TRUE(helper.FindInstallInfo("orvane", &info));
  EXPECT_EQ(info.name, "orvane");
  EXPECT_EQ(info.presencePath, here1);
  EXPECT_EQ(info.extra, "x1");
  EXPECT_TRUE(info.flag);
}

// A recorded message box.
struct HelperBox {
  std::string text, caption;
  // Kept because the worker raises two kinds: plain errors with OK, and copy errors with Retry and
  // Cancel.
  UINT type;
};

// Adds the source tree, a settable amount of free space and scripted box answers. The destination
// folder is not made here, so the worker has to create it.
class CopyWorkerTest : public SetupHelperTest {
 protected:
  void SetUp() override {
    SetupHelperTest::SetUp();
    mkdir(tmp.Native("src").c_str(), 0755);
    mkdir(tmp.Native("src/sub").c_str(), 0755);
    // The sizes surround the chunk size of 16384: a.bin fills one chunk exactly, b.bin needs a
    // second chunk for one byte, and c.bin stays below one.
    tmp.WriteNative("src/a.bin", Pattern(16384, 1));
    tmp.WriteNative("src/b.bin", Pattern(16385, 2));
    tmp.WriteNative("src/sub/c.bin", Pattern(100, 3));
    // Reads freeBytes when asked, so a test can change it between runs, and remembers the path for
    // a later check.
    platform::testing::SetDiskFreeSpace([this](const std::string& path, std::uint64_t* bytes) {
      freeAskedFor = path;
      *bytes = freeBytes;
      return true;
    });
    platform::testing::SetMessageBoxResponder([this](const std::string& text, const std::string& caption, UINT type) {
      std::function<int(const HelperBox&)> answer;
      {
        // Held just to record the box and copy the answer function. The answer itself runs
        // unlocked, as it may wait for another thread.
        std::lock_guard<std::mutex> guard(lock);
        boxes.push_back({text, caption, type});
        answer = answerBox;
      }
      // Without a scripted answer the box is cancelled, so an unexpected error ends the run and
      // does not retry forever.
      return answer ? answer(boxes.back()) : IDCANCEL;
    });
  }

  static std::string Pattern(std::size_t n, int seed) {
    std::string s(n, '\0');
    // The seed shifts the bytes, so files do not start alike: seed 1 begins 7, 38, 69 and seed 2
    // begins 14, 45, 76.
    for (std::size_t i = 0; i < n; ++i) s[i] = static_cast<char>((i * 31 + seed * 7) & 0xFF);
    return s;
  }

  // The total is passed in, not computed from the files, so that tests can set it apart from the
  // real sizes.
  void Fill(CSetupHelper2& helper, std::vector<std::string> names, std::uint64_t total) {
    helper.SetFolders(tmp.Path("src"), tmp.Path(dst));
    helper.SetFileNames(names);
    helper.SetTotalBytes(total);
  }

  // Starts the worker and waits (bounded) until its body has ended.
  static void RunToEnd(CSetupHelper2& helper) {
    ASSERT_TRUE(helper.Start(0));
    // Waits for the natural end, because StopAndJoin asks for a stop and could cut a healthy run
    // short. The loop gives up after 5000 sleeps.
    for (int i = 0; i < 5000 && helper.IsRunning(); ++i) Sleep(1);
    // After the join the worker is gone, so the test can read boxes and its other records without
    // a lock.
    helper.StopAndJoin();
  }

  std::mutex lock;
  std::vector<HelperBox> boxes;
  // Empty means Cancel.
  std::function<int(const HelperBox&)> answerBox;
  std::uint64_t freeBytes = 1ull << 40;
  std::string freeAskedFor;
  std::string dst = "dst";
  static constexpr std::uint64_t kTreeBytes = 16384 + 16385 + 100;
};

TEST_F(CopyWorkerTest, CopiesTheTreeInChunksAndEndsDone) {
  std::vector<std::uint32_t> writes;
  platform::testing::SetFileTransferHook([&](bool write, std::uint32_t requested) -> std::int64_t {
    // Filled during the run and read after the join, so it needs no lock.
    if (write) writes.push_back(requested);
    // Returning the requested size lets the transfer go through whole.
    return requested;
  });
  CSetupHelper2 helper;
  Fill(helper, {"a.bin", "b.bin", "sub\\c.bin"}, kTreeBytes);
  RunToEnd(helper);
  platform::testing::SetFileTransferHook(nullptr);

  CSetupHelper2::Progress p = helper.GetProgress();
  EXPECT_TRUE(p.done);
  EXPECT_FALSE(p.failed);
  EXPECT_EQ(p.copied, kTreeBytes);
  EXPECT_TRUE(boxes.empty());
  // b.bin gives 16384 and 1. The last chunk of a file is not padded.
  EXPECT_EQ(writes, (std::vector<std::uint32_t>{16384, 16384, 1, 100}));
  for (const char* name : {"a.bin", "b.bin", "sub/c.bin"}) {
    EXPECT_EQ(tmp.ReadNative(std::string("dst/") + name), tmp.ReadNative(std::string("src/") + name)) << name;
    // Data is written under this suffix while a copy is in progress; nothing with it may remain
    // after success.
    EXPECT_FALSE(Exists(tmp.Native(std::string("dst/") + name + ".setup-part"))) << name;
  }
  // The free space is that of the destination folder itself.
  EXPECT_EQ(freeAskedFor, tmp.Path("dst"));
}

// The free space must exceed the total: 32869 bytes for a total of 32869 are refused, 32870
// suffice. An empty list passes the same check. A run refused here ends failed but not done,
// unlike a copy that is cancelled midway, which ends as both.
TEST_F(CopyWorkerTest, StartChecksEndTheRunBeforeAnyCopy) {
  struct Case {
    const char* what;
    std::uint64_t free;
    std::uint64_t total;
    std::vector<std::string> names;
    bool breakInformationFile;
    const char* caption;  // null: no box
    bool done, failed;
  } cases[] = {
      {"free equal to the total", kTreeBytes, kTreeBytes, {"a.bin"}, false, "容量不足", false, true},
      {"free one above the total", kTreeBytes + 1, kTreeBytes, {"a.bin", "b.bin", "sub\\c.bin"}, false, nullptr, true,
       false},
      {"empty list", 1000, 12345, {}, false, "容量不足", false, true},
      {"empty list with room", 20000, 12345, {}, false, nullptr, true, false},
      {"no information file", 1ull << 40, 10, {"a.bin"}, true, "エラー", false, true},
  };
  for (const Case& c : cases) {
    boxes.clear();
    freeBytes = c.free;
    // The information file cannot be created below a regular file, so opening it fails and the run
    // stops with an error box.
    if (c.breakInformationFile) setenv("XDG_DATA_HOME", tmp.Native("src/a.bin").c_str(), 1);  // a file, not a folder
    CSetupHelper2 helper;
    Fill(helper, c.names, c.total);
    RunToEnd(helper);
    // Put back before the checks, since a failed ASSERT below would leave the test.
    setenv("XDG_DATA_HOME", tmp.Native().c_str(), 1);
    CSetupHelper2::Progress p = helper.GetProgress();
    EXPECT_EQ(p.done, c.done) << c.what;
    EXPECT_EQ(p.failed, c.failed) << c.what;
    if (c.done) {
      // A finished run reports the given total, even for the empty list, where 12345 is reported
      // though nothing was copied.
      EXPECT_EQ(p.copied, c.total) << c.what;
    }
    ASSERT_EQ(boxes.size(), c.caption ? 1u : 0u) << c.what;
    if (c.caption) {
      EXPECT_EQ(boxes[0].caption, c.caption) << c.what;
      EXPECT_EQ(boxes[0].type, MB_OK | MB_ICONERROR) << c.what;
      EXPECT_EQ(boxes[0].text, std::string(c.breakInformationFile
                                               ? "レジストリファイルがオープンできません。"
                                               : "インストール先の容量が不足しています。\n十分な容量を確保してから再度インストールを試みてください。"))
          << c.what;
    }
  }
}

TEST_F(CopyWorkerTest, WriteFailureRetryCopiesAgainFromTheStartAndCancelLeavesNoPartialFile) {
  for (bool retry : {true, false}) {
    boxes.clear();
    // The cancel pass gets its own destination; files copied by the retry pass would otherwise
    // spoil its checks for absence.
    dst = retry ? "dst" : "dst2";
    std::atomic<int> writeCalls{0};
    std::atomic<bool> failing{false};
    std::vector<std::uint64_t> progressAtWrites;
    CSetupHelper2* current = nullptr;
    // The second chunk of b.bin fails until the box is answered.
    platform::testing::SetFileTransferHook([&](bool write, std::uint32_t requested) -> std::int64_t {
      if (!write) return requested;
      // Writes 1 and 2 are a.bin and the first chunk of b.bin; write 3 is the last byte of b.bin.
      // The counter passes 3 once, so the retry does not fail again.
      if (++writeCalls == 3) failing = true;
      if (failing) return -1;
      // Records the progress before a write that will succeed; the failing one returns above and
      // is left out.
      progressAtWrites.push_back(current->GetProgress().copied);
      return requested;
    });
    answerBox = [&](const HelperBox& box) {
      // The worker holds no lock while it asks: another thread reads the progress at once.
      auto reader = std::async(std::launch::async, [&] { return current->GetProgress().copied; });
      EXPECT_EQ(reader.wait_for(std::chrono::seconds(5)), std::future_status::ready);
      // a.bin and the first chunk of b.bin, 32768 bytes, are counted while the box is open. The
      // drop to 16384 comes with the retry.
      EXPECT_EQ(reader.get(), 16384u + 16384u) << box.caption;
      failing = false;
      return retry ? IDRETRY : IDCANCEL;
    };
    CSetupHelper2 helper;
    // The hook and the answer were set before the helper existed and reach it through this
    // pointer, so it must be set before the run.
    current = &helper;
    Fill(helper, {"a.bin", "b.bin", "sub\\c.bin"}, kTreeBytes);
    RunToEnd(helper);
    platform::testing::SetFileTransferHook(nullptr);

    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].caption, "WriteFileError");
    EXPECT_EQ(boxes[0].type, MB_RETRYCANCEL | MB_ICONERROR);
    EXPECT_EQ(boxes[0].text, "ファイル書き込みに失敗しました。[Error::WriteFile]\nWindowsError:"
                             "システムは指定されたデバイスに書き込みできません。\r\n");
    CSetupHelper2::Progress p = helper.GetProgress();
    EXPECT_TRUE(p.done);
    EXPECT_EQ(p.copied, kTreeBytes);
    EXPECT_FALSE(Exists(tmp.Native("dst/b.bin.setup-part")));
    if (retry) {
      EXPECT_FALSE(p.failed);
      // Progress before each write: a.bin, b.bin's first chunk; then after the retry it dropped back to a.bin.
      EXPECT_EQ(progressAtWrites, (std::vector<std::uint64_t>{0, 16384, 16384, 16384 + 16384, 16384 + 16385}));
      EXPECT_EQ(tmp.ReadNative("dst/b.bin"), tmp.ReadNative("src/b.bin"));
      EXPECT_TRUE(Exists(tmp.Native("dst/sub/c.bin")));
    } else {
      // Cancel gives up the rest of the list, so sub\c.bin is not tried, while the finished a.bin
      // stays.
      EXPECT_TRUE(p.failed);
      EXPECT_FALSE(Exists(tmp.Native("dst2/b.bin")));
      EXPECT_FALSE(Exists(tmp.Native("dst2/b.bin.setup-part")));
      EXPECT_FALSE(Exists(tmp.Native("dst2/sub/c.bin")));
      EXPECT_TRUE(Exists(tmp.Native("dst2/a.bin")));
    }
  }
}

TEST_F(CopyWorkerTest, OpenFailureBoxesNameTheFileThatFailed) {
  // A missing source: retried after the file appears.
  answerBox = [&](const HelperBox&) {
    // Creates the file while the box is open, so that the retry finds it.
    tmp.WriteNative("src/late.bin", "late");
    return IDRETRY;
  };
  {
    CSetupHelper2 helper;
    Fill(helper, {"late.bin"}, 4);
    RunToEnd(helper);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].caption, "FileLoadError");
    EXPECT_EQ(boxes[0].text, tmp.Path("src\\late.bin") +
                                 "\nファイル読み込みに失敗しました。[Error::CreateFile]\nWindowsError:"
                                 "指定されたファイルが見つかりません。\r\n");
    // A failure cured by a retry leaves no mark on the result.
    EXPECT_FALSE(helper.GetProgress().failed);
    EXPECT_EQ(tmp.ReadNative("dst/late.bin"), "late");
  }
  // A destination that cannot be made (its folder is a file): the box names the destination; Cancel.
  boxes.clear();
  answerBox = nullptr;
  mkdir(tmp.Native("dst").c_str(), 0755);
  // A plain file takes the name of the folder that sub\c.bin needs, so the destination cannot be
  // created.
  tmp.WriteNative("dst/sub", "in the way");
  CSetupHelper2 helper;
  // The failing file comes first, so the absence of a.bin shows that Cancel ended the whole list.
  Fill(helper, {"sub\\c.bin", "a.bin"}, kTreeBytes);
  RunToEnd(helper);
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].caption, "FileCreateError");
  // rfind at position 0 tests for a prefix; the message after the path is not compared.
  EXPECT_EQ(boxes[0].text.rfind(tmp.Path("dst\\sub\\c.bin") + "\n", 0), 0u) << boxes[0].text;
  CSetupHelper2::Progress p = helper.GetProgress();
  EXPECT_TRUE(p.done);
  EXPECT_TRUE(p.failed);
  EXPECT_FALSE(Exists(tmp.Native("dst/a.bin")));
}

TEST_F(CopyWorkerTest, StopRequestTakesEffectWithinOneChunk) {
  tmp.WriteNative("src/big.bin", Pattern(10 * 16384, 4));
  std::atomic<int> writes{0};
  CSetupHelper2 helper;
  platform::testing::SetFileTransferHook([&](bool write, std::uint32_t requested) -> std::int64_t {
    // Asks for the stop from inside the third write, which still completes. The worker must notice
    // it before a fourth, although big.bin has ten chunks.
    if (write && ++writes == 3) helper.RequestStop();
    return requested;
  });
  Fill(helper, {"big.bin", "a.bin"}, 11 * 16384);
  RunToEnd(helper);
  platform::testing::SetFileTransferHook(nullptr);
  EXPECT_EQ(writes, 3);
  CSetupHelper2::Progress p = helper.GetProgress();
  EXPECT_TRUE(p.done);
  EXPECT_TRUE(p.failed);
  // A stopped run also reports the full total, 180224 bytes, though just three chunks were
  // written. The failed flag tells it from a complete copy.
  EXPECT_EQ(p.copied, 11u * 16384u);
  EXPECT_FALSE(Exists(tmp.Native("dst/big.bin")));
  EXPECT_FALSE(Exists(tmp.Native("dst/big.bin.setup-part")));
  EXPECT_FALSE(Exists(tmp.Native("dst/a.bin")));
  EXPECT_TRUE(boxes.empty());

  // Reset empties inputs and results.
  helper.Reset();
  // Called after the join, so no worker can change the cleared values.
  p = helper.GetProgress();
  EXPECT_EQ(p.copied, 0u);
  EXPECT_EQ(p.total, 0u);
  EXPECT_FALSE(p.done);
  EXPECT_FALSE(p.failed);
}

}  // namespace
