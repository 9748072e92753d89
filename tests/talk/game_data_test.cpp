#include "talk/data/game_data.h"

#include "base/debug/debug_print.h"
#include "base/util/utility.h"
#include "platform/testing.h"
#include "support/debug_capture.h"
#include "support/temp_folder.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

using namespace VaduZiriZOV4er::GameLibrary;
using VaduZiriZOV4er::Base::File::CArchive;
using orvane_test::DebugCapture;
using orvane_test::TempFolder;
using Bytes = std::vector<std::uint8_t>;

constexpr std::size_t kFixedPart = 128805;  // items 1-7 of a record whose strings are empty

Bytes Store(CGameData& record) {
  CArchive ar(true);
  record.Serialize(ar);
  return ar.GetBuffer();
}

void LoadInto(CGameData& record, const Bytes& bytes) {
  CArchive ar(true);
  ar.SerializeBytes(const_cast<std::uint8_t*>(bytes.data()), static_cast<std::uint32_t>(bytes.size()));
  ar.SetStoring(false);
  record.Serialize(ar);
}

std::int32_t Int32At(const Bytes& bytes, std::size_t offset) {
  std::int32_t v = 0;
  std::memcpy(&v, bytes.data() + offset, 4);
  return v;
}

TEST(GameData, AFreshRecordHasItsFixedLayout) {
  auto g = std::make_unique<CGameData>();
  Bytes bytes = Store(*g);
  ASSERT_EQ(bytes.size(), 137409u);  // 128,805 + two cleared talk states of 4,300 + the stack count
  EXPECT_EQ(bytes.size(), kFixedPart + 2 * 4300 + 4);

  // The second integer table is stored before the first; the last flag's order ends the fixed part.
  g->m_IntB[0] = 2026;
  g->m_IntA[0] = 7;
  g->m_Flag[599] = {3, 0x12345678};
  bytes = Store(*g);
  EXPECT_EQ(Int32At(bytes, 1 + 4 + 11000 * 4), 2026);
  EXPECT_EQ(Int32At(bytes, 1 + 4 + 11000 * 4 + 40000), 7);
  EXPECT_EQ(Int32At(bytes, kFixedPart - 8), 3);
  EXPECT_EQ(Int32At(bytes, kFixedPart - 4), 0x12345678);

  auto back = std::make_unique<CGameData>();
  back->m_String[5] = "left over";
  back->PushCallStack({0, "a.nut", "f"});
  LoadInto(*back, bytes);
  EXPECT_EQ(Store(*back), bytes);
  EXPECT_TRUE(back->m_String[5].empty());
  EXPECT_EQ(back->GetCallStackTop(), nullptr);
}

TEST(GameData, FlagsCarryTheirOrderAcrossASaveAndLoad) {
  TempFolder tmp;
  auto g = std::make_unique<CGameData>();
  g->m_IntA[4001] = 10;
  {
    // The flag lines are progress traces: on the debugger output only with debug output on (the log always
    // has them).
    DebugCapture log;
    VaduZiriZOV4er::Base::Auxiliary::SetDebugPrintEnabled(true);
    g->SetFlag(5, 1);
    g->SetFlag(7, 2);
    VaduZiriZOV4er::Base::Auxiliary::SetDebugPrintEnabled(false);
    EXPECT_EQ(log.Lines(), (std::vector<std::string>{"▼フラグ5＿...1", "▼フラグ7＿...2"}));
  }
  EXPECT_EQ(g->m_Flag[5].order, 10);
  EXPECT_EQ(g->m_Flag[7].order, 11);
  EXPECT_EQ(g->m_IntA[4001], 12);
  {
    DebugCapture log;
    g->SetFlag(600, 9);
    g->SetFlag(-1, 9);
    EXPECT_EQ(log.Lines().size(), 2u);
  }
  EXPECT_EQ(g->m_IntA[4001], 12);

  ASSERT_TRUE(g->Save(tmp.Path("save\\save001.sav"), false));
  auto back = std::make_unique<CGameData>();
  ASSERT_TRUE(back->Load(tmp.Path("save\\save001.sav")));
  EXPECT_TRUE(back->m_Valid);
  back->SetFlag(9, 3);
  EXPECT_EQ(back->m_Flag[9].order, 12);
  EXPECT_EQ(back->m_Flag[7].value, 2);
}

TEST(GameData, SavingStampsTheLocalTimeOnlyWhenAsked) {
  TempFolder tmp;
  auto g = std::make_unique<CGameData>();
  for (int i = 0; i < 6; ++i) g->m_IntB[i] = -1;
  ASSERT_TRUE(g->Save(tmp.Path("a.sav"), false));
  for (int i = 0; i < 6; ++i) EXPECT_EQ(g->m_IntB[i], -1);

  int before[6];
  ASSERT_TRUE(VaduZiriZOV4er::Base::GetLocalDateTime(&before[0], &before[1], &before[2], &before[3], &before[4],
                                                      &before[5]));
  ASSERT_TRUE(g->Save(tmp.Path("b.sav"), true));
  int after[6];
  VaduZiriZOV4er::Base::GetLocalDateTime(&after[0], &after[1], &after[2], &after[3], &after[4], &after[5]);
  const std::vector<int> stamp(g->m_IntB.begin(), g->m_IntB.begin() + 6);
  EXPECT_GE(stamp, std::vector<int>(before, before + 6));
  EXPECT_LE(stamp, std::vector<int>(after, after + 6));

  auto back = std::make_unique<CGameData>();
  ASSERT_TRUE(back->Load(tmp.Path("b.sav")));
  EXPECT_EQ(std::vector<int>(back->m_IntB.begin(), back->m_IntB.begin() + 6), stamp);
}

TEST(GameData, CallStack) {
  auto g = std::make_unique<CGameData>();
  EXPECT_EQ(g->GetCallStackTop(), nullptr);
  g->PopCallStack();  // nothing to pop
  g->SetCallStackTop({0, "main.nut", "start"});
  ASSERT_NE(g->GetCallStackTop(), nullptr);
  EXPECT_EQ(g->m_CallStack.size(), 1u);
  g->PushCallStack({0, "sub.nut", "a"});
  g->SetCallStackTop({0, "sub.nut", "b"});
  EXPECT_EQ(g->m_CallStack.size(), 2u);
  EXPECT_EQ(g->GetCallStackTop()->function, "b");
  EXPECT_EQ(g->m_CallStack.front().function, "start");

  // A file with a longer stack replaces the whole stack, bottom first.
  auto other = std::make_unique<CGameData>();
  for (const char* f : {"x", "y", "z"}) other->PushCallStack({0, "o.nut", f});
  LoadInto(*g, Store(*other));
  ASSERT_EQ(g->m_CallStack.size(), 3u);
  EXPECT_EQ(g->m_CallStack.front().function, "x");
  EXPECT_EQ(g->GetCallStackTop()->function, "z");
  g->PopCallStack();
  EXPECT_EQ(g->GetCallStackTop()->function, "y");
}

TEST(GameData, CopyIsDeepAndCopyOfItselfChangesNothing) {
  auto g = std::make_unique<CGameData>();
  g->m_Comment = "コメント";
  g->m_StringEx[9999] = "last";
  g->m_pTalkData->ScriptFile = "scr\\a.txt";
  g->m_pTalkData2->WaitFrames = 4;
  g->PushCallStack({0, "a", "b"});
  const Bytes bytes = Store(*g);
  g->Copy(*g);
  EXPECT_EQ(Store(*g), bytes);

  auto copy = std::make_unique<CGameData>();
  copy->PushCallStack({0, "old", "old"});
  copy->Copy(*g);
  EXPECT_EQ(Store(*copy), bytes);
  g->m_pTalkData->ScriptFile = "changed";
  EXPECT_EQ(copy->m_pTalkData->ScriptFile, "scr\\a.txt");
}

TEST(GameData, MissingDamagedAndUnwritableFiles) {
  TempFolder tmp;
  auto g = std::make_unique<CGameData>();
  g->m_IntA[1] = 5;
  g->PushCallStack({0, "a", "b"});
  EXPECT_FALSE(g->Load(tmp.Path("none.sav")));
  EXPECT_EQ(g->m_IntA[1], 0);
  EXPECT_TRUE(g->m_CallStack.empty());

  // A stream cut at any point loads what it holds, the rest zero-filled, without a line.
  auto full = std::make_unique<CGameData>();
  full->m_Comment = "c";
  full->m_IntA.back() = 99;
  full->m_Flag[0] = {1, 2};
  full->m_pTalkData2->ResumeId = 3;
  const Bytes bytes = Store(*full);
  for (std::size_t cut : {std::size_t{0}, std::size_t{1}, std::size_t{50000}, kFixedPart, kFixedPart + 4300,
                          bytes.size() - 1}) {
    DebugCapture log;
    auto back = std::make_unique<CGameData>();
    back->m_IntA.back() = -1;
    LoadInto(*back, Bytes(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(cut)));
    EXPECT_TRUE(log.Lines().empty()) << cut;
    EXPECT_EQ(back->m_IntA.back(), cut >= kFixedPart - 4800 ? 99 : 0) << cut;
    EXPECT_EQ(back->m_pTalkData2->ResumeId, cut == bytes.size() - 1 ? 3u : 0u) << cut;
  }

  // A stack count of 0x7FFFFFFF with nothing after it: one line, an empty stack, at once.
  Bytes huge = bytes;
  const std::int32_t count = 0x7FFFFFFF;
  std::memcpy(huge.data() + huge.size() - 4, &count, 4);
  {
    DebugCapture log;
    auto back = std::make_unique<CGameData>();
    LoadInto(*back, huge);
    EXPECT_EQ(log.Lines().size(), 1u);
    EXPECT_TRUE(back->m_CallStack.empty());
  }

  // A save that cannot be written gives false and leaves the slot on disk as it was.
  ASSERT_TRUE(full->Save(tmp.Path("save\\save002.sav"), true));
  const std::string before = tmp.ReadNative("save/save002.sav");
  g->m_Comment = "never lands";
  platform::testing::SetFileTransferHook(
      [](bool write, std::uint32_t n) -> std::int64_t { return write ? std::int64_t{-1} : n; });
  EXPECT_FALSE(g->Save(tmp.Path("save\\save002.sav"), false));
  platform::testing::SetFileTransferHook(nullptr);
  EXPECT_TRUE(g->m_Valid);
  EXPECT_EQ(tmp.ReadNative("save/save002.sav"), before);
}

// A record file that is empty, whose compressed stream is damaged, or whose comment claims more bytes than the
// record holds, is refused with one line naming the file (by its Linux path) and what is wrong with it; a missing
// file is an empty slot and says nothing.
TEST(GameData, ARefusedFileSaysOnceWhatIsWrongWithIt) {
  TempFolder tmp;
  tmp.WriteNative("empty.sav", "");
  auto full = std::make_unique<CGameData>();
  full->m_Comment = "c";
  Bytes bytes = Store(*full);
  const std::uint32_t length = 0x7FFFFFF0u;
  std::memcpy(bytes.data() + 1, &length, 4);
  CArchive file(true);
  file.SerializeBytes(bytes.data(), static_cast<std::uint32_t>(bytes.size()));
  ASSERT_TRUE(file.Save(tmp.Path("comment.sav")));
  std::string stream = tmp.ReadNative("comment.sav");
  for (std::size_t i = 6; i + 4 < stream.size(); ++i) stream[i] = static_cast<char>(~stream[i]);
  tmp.WriteNative("stream.sav", stream);
  const struct {
    const char* file;
    const char* who;
    const char* what;  // empty: no line
  } cases[] = {{"empty.sav", "CGameData::Load()", "空のファイル"},
               {"stream.sav", "CZip::Uncompress()", "展開"},
               {"comment.sav", "CGameData::Load()", "コメントの長さ 2147483632 バイト"},
               {"none.sav", "", ""}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file);
    DebugCapture log;
    auto back = std::make_unique<CGameData>();
    back->m_IntA[1] = 5;
    EXPECT_FALSE(back->Load(tmp.Path(c.file)));
    EXPECT_EQ(back->m_IntA[1], 0);
    const std::vector<std::string> lines = log.Lines();
    ASSERT_EQ(lines.size(), c.what[0] != '\0' ? 1u : 0u);
    if (lines.empty()) continue;
    EXPECT_NE(lines[0].find(c.who), std::string::npos) << lines[0];
    EXPECT_NE(lines[0].find(c.what), std::string::npos) << lines[0];
    EXPECT_NE(lines[0].find(tmp.Native(c.file)), std::string::npos) << lines[0];
  }
}

// A slot whose list claims many elements but ends 1 to 3 bytes into the first one: the load stops there at once
// and fails, with one line and nothing of the slot kept. A count above what the list can hold is refused
// before any element is read.
TEST(GameData, ADamagedListFailsTheWholeLoad) {
  TempFolder tmp;
  auto full = std::make_unique<CGameData>();
  full->m_IntA[7] = 7;
  const Bytes bytes = Store(*full);
  const std::size_t layers = kFixedPart;                    // the first talk state's layer count
  const std::size_t backlog = kFixedPart + 38 + 2 + 24 + 24 + 4;  // after its backlog capacity (60)
  const std::size_t stack = bytes.size() - 4;
  struct Case {
    const char* name;
    std::size_t offset;
    std::int32_t count;
  };
  const Case cases[] = {
      {"layers", layers, 0x7FFFFFFF},   {"backlog", backlog, 60},        {"call stack", stack, 1000},
      {"backlog over capacity", backlog, 61}, {"call stack too deep", stack, 1001}, {"negative", stack, -1},
  };
  for (const Case& c : cases) {
    for (std::size_t extra : {std::size_t{1}, std::size_t{2}, std::size_t{3}}) {
      SCOPED_TRACE(std::string(c.name) + " +" + std::to_string(extra));
      Bytes slot(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(c.offset + 4));
      std::memcpy(slot.data() + c.offset, &c.count, 4);
      slot.insert(slot.end(), extra, 0x41);
      CArchive file(true);
      file.SerializeBytes(slot.data(), static_cast<std::uint32_t>(slot.size()));
      ASSERT_TRUE(file.Save(tmp.Path("bad.sav")));

      DebugCapture log;
      auto back = std::make_unique<CGameData>();
      back->PushCallStack({0, "a", "b"});
      EXPECT_FALSE(back->Load(tmp.Path("bad.sav")));
      EXPECT_EQ(log.Lines().size(), 1u);
      EXPECT_EQ(back->m_IntA[7], 0);
      EXPECT_TRUE(back->m_CallStack.empty());
      EXPECT_TRUE(back->m_pTalkData->CgData.m_Layers.empty());
      EXPECT_TRUE(back->m_pTalkData->MessageData.m_Log.empty());
    }
  }

  // The deepest stack a record may hold saves and loads back; one more push is refused.
  full->m_CallStack.clear();
  for (int i = 0; i < CGameData::kMaxCallStackDepth; ++i) full->PushCallStack({0, "f", "g"});
  {
    DebugCapture log;
    full->PushCallStack({0, "f", "deeper"});
    EXPECT_EQ(log.Lines().size(), 1u);
  }
  ASSERT_TRUE(full->Save(tmp.Path("deep.sav"), false));
  auto back = std::make_unique<CGameData>();
  EXPECT_TRUE(back->Load(tmp.Path("deep.sav")));
  EXPECT_EQ(back->m_CallStack.size(), static_cast<std::size_t>(CGameData::kMaxCallStackDepth));
  EXPECT_EQ(back->m_IntA[7], 7);
}

}  // namespace
