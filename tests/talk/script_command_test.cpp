/*
 * Runs small scripts through the command control and checks which records are run, where the
 * position ends up and what is logged. Each script is written as scenario text, compiled to an
 * image, saved in a temporary folder and loaded; Execute or RestoreAll then walks its records. The
 * stub factory notes the ids of the records translated or restored, and the tests compare those
 * lists. A record's id is its line number in the text unless it gives its own, and the header line
 * makes the entry record 1.
 */
#include "talk/script/script_command.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "support/debug_capture.h"
#include "support/temp_folder.h"
#include "talk/script_fixture.h"

namespace {

using VaduZiriZOV4er::GameLibrary::CScriptCommandControl;
using VaduZiriZOV4er::GameLibrary::kScriptHeaderSize;
using VaduZiriZOV4er::GameLibrary::ParseScriptImage;
using VaduZiriZOV4er::GameLibrary::SCRIPT_COMMAND;
using orvane_test::CompileImage;
using orvane_test::DebugCapture;
using orvane_test::StubFactory;
using orvane_test::TempFolder;
using orvane_test::WriteScript;
using Ids = std::vector<std::int32_t>;

// The entry record 1 leads to a message on line 10 and a wait on line 11.
const std::string kMinimal =
    "orvane-scenario 1\n#\n#\n#\n#\n#\n#\n#\n#\n"
    "ShowMsg name=\"a\" text=\"b\"\n"
    "Wait time=500\n";

// Member order matters: the control takes the factory's address when it is built, so the factory
// stands before it and is destroyed after it.
struct Loaded {
  TempFolder folder;
  StubFactory factory;
  CScriptCommandControl control{&factory};
  explicit Loaded(const std::string& source) {
    factory.control = &control;
    // A failed load is reported but does not stop the test, since this is a constructor and the
    // check is not a fatal one.
    EXPECT_TRUE(control.Load(WriteScript(folder, CompileImage(source))));
  }
};

// The first Execute passes the entry, runs 10 and stops with the position on 11. The second runs
// 11, which has no successor, and still returns true; only the third, starting from position 0,
// returns false.
TEST(ScriptCommandControl, MinimalScriptRunsOneStopAFrame) {
  Loaded s(kMinimal);
  EXPECT_EQ(s.control.GetCurrentId(), 1);
  std::int32_t current = -1;
  EXPECT_TRUE(s.control.Execute(&current));
  EXPECT_EQ(s.factory.translated, (Ids{10}));
  EXPECT_EQ(current, 10);
  EXPECT_EQ(s.control.GetCurrentId(), 11);
  EXPECT_TRUE(s.control.Execute(&current));
  EXPECT_EQ(s.factory.translated, (Ids{10, 11}));
  EXPECT_EQ(s.control.GetCurrentId(), 0);
  EXPECT_FALSE(s.control.Execute(&current));
  EXPECT_EQ(s.control.GetNextId(10), 11);
  EXPECT_EQ(s.control.FindCommand(10)->str[1], "b");
}

// Code 1 moves to the next record and stops, 2 moves on within the same Execute, 3, 0 and -1 stay
// on the record, and 4 and 6 follow jump0 and jump1. With 4 the run goes from 2 to *T at 5, then
// to 7 and the end.
TEST(ScriptCommandControl, ResultCodesMoveThePosition) {
  struct Case {
    int result;
    Ids ran;
    std::int32_t after;  // current id after one Execute
  };
  // Line 2 returns the result; lines 3, 5 and 7 return 2; *T names line 5 and *U line 7.
  const Case cases[] = {
      {1, {2}, 3},           {2, {2, 3, 5, 7}, 0}, {3, {2}, 2},     {4, {2, 5, 7}, 0},
      {6, {2, 7}, 0},        {0, {2}, 2},          {-1, {2}, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.result);
    Loaded s("orvane-scenario 1\nComment s31=\"" + std::to_string(c.result) +
             "\" jump0=*T jump1=*U\nComment\n*T\nComment\n*U\nComment\n");
    EXPECT_TRUE(s.control.Execute(nullptr));
    EXPECT_EQ(s.factory.translated, c.ran);
    EXPECT_EQ(s.control.GetCurrentId(), c.after);
  }
}

// The entry itself is never translated: the first Execute only steps past it to position 0 and
// returns true.
TEST(ScriptCommandControl, EntryWithoutNextEndsAtTheFirstExecute) {
  Loaded s("orvane-scenario 1\n");
  ASSERT_EQ(s.control.GetCount(), 1u);
  EXPECT_TRUE(s.control.Execute(nullptr));
  EXPECT_TRUE(s.factory.translated.empty());
  EXPECT_FALSE(s.control.Execute(nullptr));
}

TEST(ScriptCommandControl, DamagedFilesFailWithOneLogLine) {
  TempFolder folder;
  const std::vector<std::uint8_t> good = CompileImage("orvane-scenario 1\nShowMsg text=\"ab\"\n");
  // Copies the good image and overwrites four bytes at the offset, leaving its length unchanged.
  auto patched = [&](std::size_t offset, std::uint32_t value) {
    std::vector<std::uint8_t> bytes = good;
    std::memcpy(bytes.data() + offset, &value, 4);
    return bytes;
  };
  std::vector<std::vector<std::uint8_t>> bad;
  for (std::size_t byte : {0u, 17u, 18u}) {
    bad.push_back(good);
    bad.back()[byte] ^= 0x40;
  }
  bad.push_back(patched(19, 0xFFFFFFFFu));  // record count
  // So close to the 32-bit limit that adding 16 to it in 32 bits gives 0; a bounds check done that
  // way would let it through.
  bad.push_back(patched(kScriptHeaderSize + 212, 0xFFFFFFF0u));  // the first record's header text length
  // Cut at every byte, the reader refuses; the loader is tried at the field boundaries.
  for (std::size_t size = 0; size < good.size(); ++size) {
    std::vector<SCRIPT_COMMAND> records;
    std::string error;
    EXPECT_FALSE(ParseScriptImage(good.data(), size, &records, &error)) << size;
    EXPECT_TRUE(records.empty());
    EXPECT_FALSE(error.empty());
  }
  const std::size_t header = kScriptHeaderSize;
  // A record without text takes 344 bytes, so this is where the ShowMsg record starts and second -
  // 1 cuts the entry one byte short.
  const std::size_t second = header + 344;  // the entry record has no text
  for (std::size_t size : {std::size_t{0}, std::size_t{18}, std::size_t{19}, std::size_t{22}, header, header + 211,
                           header + 213, second - 1, second + 212 + 4 * 3, good.size() - 1})
    bad.emplace_back(good.begin(), good.begin() + static_cast<std::ptrdiff_t>(size));

  StubFactory factory;
  // One control takes all the bad images in turn and then the good one, so a failed load must
  // leave it empty but still usable.
  CScriptCommandControl control(&factory);
  for (std::size_t i = 0; i < bad.size(); ++i) {
    SCOPED_TRACE(i);
    DebugCapture log;
    EXPECT_FALSE(control.Load(WriteScript(folder, bad[i])));
    EXPECT_EQ(log.Lines().size(), 1u);
    EXPECT_EQ(control.GetCount(), 0u);
    EXPECT_EQ(control.GetFileName(), "");
    EXPECT_FALSE(control.Execute(nullptr));
  }
  DebugCapture log;
  EXPECT_TRUE(control.Load(WriteScript(folder, good)));
  EXPECT_TRUE(log.Lines().empty());
  EXPECT_FALSE(control.Load(folder.Path("missing.txt")));
}

// Links to ids that do not exist, 12345 and 999, become 0. Of the two records with id 7 the first
// is kept, and id 0 asks for a fresh one.
TEST(ScriptCommandControl, LinksIdsAndFreshIds) {
  Loaded s(
      "orvane-scenario 1\n"
      "Comment p1=1 next=12345 jump0=999 jump1=*A\n"  // 2
      "*A\n"
      "Comment id=7 p1=2\n"
      "Comment id=7 p1=3\n"
      "Comment id=0\n"
      "Comment id=0xFFFFFFFF\n"
      "Comment id=3\n"
      "Comment id=0\n");
  const SCRIPT_COMMAND* first = s.control.FindCommand(2);
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(first->next, 0);
  EXPECT_EQ(first->jump[0], 0);
  EXPECT_EQ(first->jump[1], 7);
  EXPECT_EQ(s.control.FindCommand(7)->param[1], 2);
  EXPECT_EQ(s.control.FindCommand(0), nullptr);
  // The two fresh ids: unused, at least 3, and not a wrap of 0xFFFFFFFF.
  Ids fresh;
  for (std::int32_t id = 1; id < 100; ++id) {
    if (id != 1 && id != 2 && id != 3 && id != 7 && s.control.FindCommand(id) != nullptr) fresh.push_back(id);
  }
  // Ids 1, 2, 3 and 7 are taken, so the two records with id 0 get 4 and 5.
  EXPECT_EQ(fresh, (Ids{4, 5}));
  s.control.Jump(4);
  EXPECT_EQ(s.control.GetCurrentId(), 4);
  s.control.Jump(0);
  EXPECT_EQ(s.control.GetCurrentId(), 0);
}

// The records are 1, 3 and 4, so the limit is four steps: the entry, 3, 4 and 3 again.
TEST(ScriptCommandControl, CyclesAreCutAfterTheRecordCountAndOneStep) {
  Loaded s("orvane-scenario 1\n*A\nComment\nComment next=*A\n");
  DebugCapture log;
  EXPECT_FALSE(s.control.Execute(nullptr));  // a runaway loop ends the script
  EXPECT_EQ(s.factory.translated.size(), s.control.GetCount());  // entry + 3 steps: 3, 4, 3
  EXPECT_EQ(log.Lines().size(), 1u);
  EXPECT_FALSE(s.control.Execute(nullptr));  // and stays ended, without another line
  EXPECT_EQ(log.Lines().size(), 1u);
  log.Clear();
  // RestoreAll meets the same loop and logs its own line; the log was cleared so that only this
  // one counts.
  s.control.RestoreAll();
  EXPECT_EQ(log.Lines().size(), 1u);
  EXPECT_EQ(s.control.GetCount(), 0u);
}

// Record 2 would send Execute to *E by its result 4, but restoring goes on to 3, where next=0 ends
// the walk.
TEST(ScriptCommandControl, RestoreAllStartsAtTheFilesFirstRecordAndClears) {
  // The first record of the file is not the entry; the walk follows next only, not the jumps.
  Loaded s(
      "orvane-scenario 1 noentry\n"
      "Comment s31=\"4\" jump0=*E\n"  // 2 -> 3
      "Comment next=0\n"         // 3
      "Comment id=1 next=*E\n"   // the entry, where the position starts
      "*E\n"
      "Comment\n");
  EXPECT_EQ(s.control.GetCurrentId(), 1);
  s.control.RestoreAll();
  EXPECT_EQ(s.factory.restored, (Ids{2, 3}));
  EXPECT_TRUE(s.factory.translated.empty());
  EXPECT_EQ(s.control.GetCount(), 0u);
  EXPECT_EQ(s.control.GetFileName(), "");
}

// Record 3 has the code without a translator: it is missing from the list, yet the run continues
// to 4 and 5 in the same Execute.
TEST(ScriptCommandControl, MissingTranslatorLogsAndGoesOn) {
  Loaded s("orvane-scenario 1\nComment\ncode=77\nComment\nWait\n");
  s.factory.missingCode = 77;
  DebugCapture log;
  EXPECT_TRUE(s.control.Execute(nullptr));
  EXPECT_EQ(s.factory.translated, (Ids{2, 4, 5}));
  EXPECT_EQ(log.Lines(),
            std::vector<std::string>{"CScriptCommandControl::Execute() IScriptTranslatorFactory::Create()に失敗"});
}

}  // namespace
