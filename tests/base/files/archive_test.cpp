#include "base/file/archive.h"

#include "base/file/pak.h"
#include "base/file/pending_files.h"
#include "base/file/pak_format.h"
#include "platform/testing.h"
#include "platform/win32/file.h"
#include "support/debug_capture.h"
#include "support/temp_folder.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <memory>
#include <string>
#include <vector>

namespace {

using namespace VaduZiriZOV4er::Base::File;
using orvane_test::TempFolder;
using Bytes = std::vector<std::uint8_t>;

// A record as the game's records are: a flag, an int32, a float, a string and a nested archive.
struct Record : ISerialize {
  bool flag = false;
  std::int32_t number = 0;
  float ratio = 0.0f;
  std::string text;
  CArchive nested{true};
  void Serialize(IArchive& ar) override {
    ar.Serialize(flag).Serialize(number).Serialize(ratio).SerializeString(text).SerializeArchive(nested);
  }
};

Bytes Decode(const std::string& fileBytes) {
  Bytes blob(fileBytes.begin(), fileBytes.end());
  CZip zip;
  zip.SetCompressed(blob.data(), static_cast<std::uint32_t>(blob.size()));
  if (!zip.Uncompress()) return {0xEE};
  return Bytes(zip.GetUncompressed(), zip.GetUncompressed() + zip.GetUncompressedSize());
}

TEST(Archive, GoldenStreamOfARecord) {
  Record out;
  out.flag = true;
  out.number = -2;
  out.ratio = 1.5f;
  out.text = "ab";
  std::uint8_t nestedBytes[] = {1, 2, 3};
  for (std::uint8_t& b : nestedBytes) out.nested.Serialize(b);

  CArchive ar(true);
  ar.Serialize(out);
  const Bytes golden = {0x01, 0xFE, 0xFF, 0xFF, 0xFF, 0x00, 0x00, 0xC0, 0x3F, 0x02, 0x00, 0x00,
                        0x00, 'a',  'b',  0x03, 0x00, 0x00, 0x00, 0x01, 0x02, 0x03};
  EXPECT_EQ(ar.GetBuffer(), golden);

  // Saved, the file is exactly one blob of these bytes; loaded, the record comes back.
  TempFolder tmp;
  ASSERT_TRUE(ar.Save(tmp.Path("save\\slot01.sav")));  // the folder is created
  EXPECT_EQ(Decode(tmp.ReadNative("save/slot01.sav")), golden);
  CArchive in(false);
  ASSERT_TRUE(in.Load(tmp.Path("save\\slot01.sav")));
  EXPECT_TRUE(in.IsLoading());
  Record back;
  in.Serialize(back);
  EXPECT_TRUE(back.flag);
  EXPECT_EQ(back.number, -2);
  EXPECT_EQ(back.ratio, 1.5f);
  EXPECT_EQ(back.text, "ab");
  EXPECT_EQ(back.nested.GetBuffer(), (Bytes{1, 2, 3}));
  EXPECT_EQ(in.GetPosition(), golden.size());
}

TEST(Archive, WidthsOfEveryFixedValue) {
  CArchive ar(true);
  Int128 i128{1, 2};
  double d = 1.0;
  std::int64_t i64 = -1;
  std::uint64_t u64 = 1;
  Long64 l64{};
  bool b = true;
  std::uint32_t u32 = 7;
  char c = 'c';
  std::int16_t i16 = -3;
  std::int32_t i32 = 9;
  ULong64 ul64{};
  float f = 2.0f;
  Long32 l32{};
  ULong32 ul32{};
  std::uint16_t u16 = 4;
  std::uint8_t u8 = 5;
  const std::size_t widths[] = {16, 8, 8, 8, 8, 1, 4, 1, 2, 4, 8, 4, 4, 4, 2, 1};
  std::size_t total = 0;
  auto step = [&](std::size_t i) {
    total += widths[i];
    EXPECT_EQ(ar.GetBuffer().size(), total) << "value " << i;
  };
  ar.Serialize(i128), step(0);
  ar.Serialize(d), step(1);
  ar.Serialize(i64), step(2);
  ar.Serialize(u64), step(3);
  ar.Serialize(l64), step(4);
  ar.Serialize(b), step(5);
  ar.Serialize(u32), step(6);
  ar.Serialize(c), step(7);
  ar.Serialize(i16), step(8);
  ar.Serialize(i32), step(9);
  ar.Serialize(ul64), step(10);
  ar.Serialize(f), step(11);
  ar.Serialize(l32), step(12);
  ar.Serialize(ul32), step(13);
  ar.Serialize(u16), step(14);
  ar.Serialize(u8), step(15);
}

TEST(Archive, UnderrunsAndEdgeCases) {
  // A partial value reads as zeros and leaves the position; later reads see the end too.
  CArchive ar(true);
  std::uint16_t two = 0xABCD;
  ar.Serialize(two);
  ar.SetStoring(false);
  std::int32_t v = 77;
  ar.Serialize(v);
  EXPECT_EQ(v, 0);
  EXPECT_EQ(ar.GetPosition(), 0u);
  std::uint16_t again = 0;
  ar.Serialize(again);
  EXPECT_EQ(again, 0xABCD);
  std::uint8_t past = 9;
  ar.Serialize(past);
  EXPECT_EQ(past, 0);

  // A string with an embedded zero loads its head; lengths beyond the data load empty, allocating nothing.
  CArchive s(true);
  std::string withZero("ab\0cd", 5);
  s.SerializeString(withZero);
  std::uint32_t hugeLength = 0xFFFFFFFFu;
  s.Serialize(hugeLength);
  s.SetStoring(false);
  std::string text = "x";
  s.SerializeString(text);
  EXPECT_EQ(text, "ab");
  s.SerializeString(text);
  EXPECT_EQ(text, "");
  s.SetStoring(false);
  s.SerializeString(text);
  CArchive nested(false);
  s.SerializeArchive(nested);  // reads the 0xFFFFFFFF length
  EXPECT_TRUE(nested.GetBuffer().empty());
  EXPECT_TRUE(nested.IsLoading());

  // Storing again appends at the end.
  CArchive app(true);
  std::uint8_t one = 1;
  app.Serialize(one);
  app.SetStoring(false);
  app.SetStoring(true);
  std::uint8_t two8 = 2;
  app.Serialize(two8);
  EXPECT_EQ(app.GetBuffer(), (Bytes{1, 2}));

  // Assign copies the buffer, the direction and the position.
  CArchive copy(true);
  app.SetStoring(false);
  app.Serialize(one);
  copy.Assign(app);
  EXPECT_TRUE(copy.IsLoading());
  EXPECT_EQ(copy.GetPosition(), 1u);
  EXPECT_EQ(copy.GetBuffer(), (Bytes{1, 2}));
  copy.Clear();
  EXPECT_TRUE(copy.IsStoring());
  EXPECT_TRUE(copy.GetBuffer().empty());
}

TEST(Archive, FilesEmptyAndBroken) {
  TempFolder tmp;
  // An empty archive saves as the blob of an empty stream with the size 0, and loads back empty.
  CArchive empty(true);
  ASSERT_TRUE(empty.Save(tmp.Path("empty.sav")));
  const std::string blob = tmp.ReadNative("empty.sav");
  ASSERT_GE(blob.size(), 4u);
  EXPECT_EQ(blob.substr(blob.size() - 4), std::string(4, '\0'));
  CArchive in(false);
  ASSERT_TRUE(in.Load(tmp.Path("empty.sav")));
  EXPECT_TRUE(in.GetBuffer().empty());

  // A zero-byte file, a missing file and a broken one fail, leaving the archive empty in its direction.
  tmp.WriteNative("zero.sav", "");
  tmp.WriteNative("junk.sav", "not a blob at all");
  for (const char* name : {"zero.sav", "missing.sav", "junk.sav"}) {
    CArchive ar(true);
    std::uint8_t b = 1;
    ar.Serialize(b);
    EXPECT_FALSE(ar.Load(tmp.Path(name))) << name;
    EXPECT_TRUE(ar.GetBuffer().empty()) << name;
    EXPECT_TRUE(ar.IsStoring()) << name;
  }
}

// A save whose blob does not decode is named in the decoder's line by its Linux path, once in a run.
TEST(Archive, ABlobThatDoesNotDecodeNamesItsFile) {
  TempFolder tmp;
  Record r;
  r.text = std::string(3000, 'x');
  CArchive out(true);
  out.Serialize(r);
  ASSERT_TRUE(out.Save(tmp.Path("slot.sav")));
  std::string bytes = tmp.ReadNative("slot.sav");
  ASSERT_GT(bytes.size(), 40u);
  for (std::size_t i = 12; i < 24; ++i) bytes[i] = static_cast<char>(bytes[i] ^ 0x5A);  // inside the stream
  tmp.WriteNative("flipped.sav", bytes);
  tmp.WriteNative("junk.sav", "not a blob at all");
  const struct {
    const char* name;
    const char* said;
  } cases[] = {{"flipped.sav", "CZip::Uncompress() 展開に失敗しました。["},
               {"junk.sav", "CZip::Uncompress() 展開後のサイズが不正です。["}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    orvane_test::DebugCapture capture;
    for (int again = 0; again < 2; ++again) EXPECT_FALSE(CArchive(false).Load(tmp.Path(c.name)));
    const std::vector<std::string> lines = capture.Lines();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].rfind(std::string(c.said) + tmp.Native() + "/" + c.name + "][", 0), 0u) << lines[0];
  }
}

TEST(Archive, FailedSaveKeepsTheOldFile) {
  TempFolder tmp;
  CArchive first(true);
  std::string text = "the old save";
  first.SerializeString(text);
  ASSERT_TRUE(first.Save(tmp.Path("slot.sav")));
  const std::string before = tmp.ReadNative("slot.sav");

  CArchive second(true);
  std::string other = "a new save that never lands";
  second.SerializeString(other);
  platform::testing::SetFileTransferHook(
      [](bool write, std::uint32_t n) -> std::int64_t { return write ? std::int64_t{-1} : n; });
  EXPECT_FALSE(second.Save(tmp.Path("slot.sav")));
  platform::testing::SetFileTransferHook(nullptr);
  EXPECT_EQ(tmp.ReadNative("slot.sav"), before);
  EXPECT_NE(access(tmp.Native("slot.sav.tmp").c_str(), F_OK), 0);  // no temporary file is left behind

  // A name that is a folder cannot be saved over.
  CreateDirectoryA(tmp.Path("dir.sav").c_str(), nullptr);
  EXPECT_FALSE(second.Save(tmp.Path("dir.sav")));
}

// A set of files lands only at its commit, all together; a set given up or a rename that fails leaves the old
// files and no temporary.
TEST(Archive, PendingFilesLandTogetherAtTheCommit) {
  TempFolder tmp;
  auto archiveOf = [](std::string text) {
    auto ar = std::make_unique<CArchive>(true);
    ar->SerializeString(text);
    return ar;
  };
  ASSERT_TRUE(archiveOf("old a")->Save(tmp.Path("a.sav")));
  ASSERT_TRUE(archiveOf("old b")->Save(tmp.Path("b.sav")));
  const std::string oldA = tmp.ReadNative("a.sav"), oldB = tmp.ReadNative("b.sav");
  {
    CPendingFiles set;
    ASSERT_TRUE(archiveOf("new a")->Save(tmp.Path("a.sav"), set));
    ASSERT_TRUE(archiveOf("new b")->Save(tmp.Path("b.sav"), set));
    EXPECT_EQ(tmp.ReadNative("a.sav"), oldA);  // nothing in place before the commit
  }  // given up
  EXPECT_EQ(tmp.ReadNative("a.sav"), oldA);
  EXPECT_EQ(tmp.ReadNative("b.sav"), oldB);
  EXPECT_NE(access(tmp.Native("a.sav.new").c_str(), F_OK), 0);
  EXPECT_NE(access(tmp.Native("b.sav.new").c_str(), F_OK), 0);

  // The second file cannot be put in place (a folder stands there): the first, renamed last, stays old.
  CreateDirectoryA(tmp.Path("c.sav").c_str(), nullptr);
  CreateDirectoryA(tmp.Path("c.sav\\inside").c_str(), nullptr);
  CPendingFiles blocked;
  ASSERT_TRUE(archiveOf("new a")->Save(tmp.Path("a.sav"), blocked));
  ASSERT_TRUE(archiveOf("new c")->Save(tmp.Path("c.sav"), blocked));
  EXPECT_FALSE(blocked.Commit());
  EXPECT_NE(blocked.GetFailedFile().find("c.sav"), std::string::npos);
  EXPECT_EQ(tmp.ReadNative("a.sav"), oldA);
  EXPECT_NE(access(tmp.Native("a.sav.new").c_str(), F_OK), 0);
  EXPECT_NE(access(tmp.Native("c.sav.new").c_str(), F_OK), 0);

  CPendingFiles set;
  ASSERT_TRUE(archiveOf("new a")->Save(tmp.Path("a.sav"), set));
  ASSERT_TRUE(archiveOf("new b")->Save(tmp.Path("b.sav"), set));
  EXPECT_TRUE(set.Commit());
  CArchive in(false);
  ASSERT_TRUE(in.Load(tmp.Path("a.sav")));
  std::string text;
  in.SerializeString(text);
  EXPECT_EQ(text, "new a");
  EXPECT_NE(tmp.ReadNative("b.sav"), oldB);
}

}  // namespace
