/*
 * Packs data with the tool's builders, reads it back through the game's file classes and compares
 * the bytes. Most reads go through LoadAll with an ordinary path that does not mention a pak: d\f
 * is answered by entry f of d.pak, which lies where a folder d would be. Damaged or very large
 * paks are made by building a good one and patching its fields, which means undoing and redoing
 * the XOR with the entry's name key. Where log lines count, a DebugCapture has to exist before the
 * reads that cause them.
 */
#include "tools/pak/pak_builder.h"

#include "base/file/file.h"
#include "base/file/pak.h"
#include "base/file/pak_format.h"
#include "platform/win32/file.h"
#include "support/debug_capture.h"
#include "support/temp_folder.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

using namespace VaduZiriZOV4er::Base::File;
using VaduZiriZOV4er::Tools::PakEntry;
using orvane_test::DebugCapture;
using orvane_test::TempFolder;
namespace Fmt = PakFormat;
namespace Tools = VaduZiriZOV4er::Tools;

// The same n and seed give the same bytes, so a test can call this again for its expected value
// instead of keeping a copy. Of each 97 bytes, 60 are the repeating letters a to g and 37 are
// noise from the upper bits of x.
std::string Pattern(std::size_t n, unsigned seed) {
  std::string s(n, '\0');
  std::uint32_t x = seed * 2654435761u + 1;
  for (std::size_t i = 0; i < n; ++i) {
    x = x * 1103515245u + 12345u;
    // Runs of repeated text with some noise, so that zlib has work to do.
    s[i] = static_cast<char>((i % 97 < 60) ? 'a' + (i % 7) : (x >> 16));
  }
  return s;
}

// Failures come back as marker texts, so one comparison covers both result and content: <failed>
// when Load does not return 1, <short> when fewer bytes arrive than GetSize promised. An empty
// file skips the read and gives an empty string. Load's own code goes to result if the caller
// wants it.
std::string LoadAll(const std::string& path, int* result = nullptr) {
  CFile f;
  int r = f.Load(path);
  if (result != nullptr) *result = r;
  if (r != 1) return "<failed>";
  std::string data(f.GetSize(), '\0');
  if (!data.empty() && f.Read(data.data(), 1, f.GetSize()) != f.GetSize()) return "<short>";
  return data;
}

void WriteBytes(const TempFolder& tmp, const std::string& name, const std::vector<std::uint8_t>& bytes) {
  tmp.WriteNative(name, std::string(bytes.begin(), bytes.end()));
}

std::vector<std::uint8_t> DirectoryPak(const std::vector<PakEntry>& entries) {
  std::vector<std::uint8_t> pak;
  std::string error;
  // EXPECT is used because ASSERT returns without a value and does not compile in a function that
  // returns one. After a failed build the test therefore goes on with whatever pak holds.
  EXPECT_TRUE(Tools::BuildDirectoryPak(entries, &pak, &error)) << error;
  return pak;
}

TEST(BlobCodec, RoundTripsEverySize) {
  // Covers empty input, the sizes on both sides of 8, and 1 MiB.
  for (std::size_t n : {0u, 1u, 7u, 8u, 9u, 1024u * 1024u}) {
    const std::string data = Pattern(n, static_cast<unsigned>(n));
    CZip enc;
    ASSERT_TRUE(enc.Compress(data.data(), static_cast<std::uint32_t>(n))) << n;
    // Even empty input carries the 4-byte size trailer. Stopping here on a smaller blob keeps
    // blob.size() - 4 below from wrapping.
    ASSERT_GE(enc.GetCompressedSize(), 4u);
    // The trailer holds the size and lies outside the scrambled head.
    std::vector<std::uint8_t> blob(enc.GetCompressed(), enc.GetCompressed() + enc.GetCompressedSize());
    EXPECT_EQ(Fmt::ReadU32(blob.data() + blob.size() - 4), n);
    CZip dec;
    ASSERT_TRUE(dec.SetCompressed(blob.data(), static_cast<std::uint32_t>(blob.size())));
    ASSERT_TRUE(dec.Uncompress()) << n;
    ASSERT_EQ(dec.GetUncompressedSize(), n);
    EXPECT_EQ(std::memcmp(dec.GetUncompressed(), data.data(), n), 0) << n;
  }
}

TEST(PakLookup, EntriesAreFoundByAnySpelling) {
  TempFolder tmp;
  // Authored folder packed by the tool; the originals then move away.
  const std::string jp = "\x95\x5C\x8E\xA6";  // "表示": bytes over 127, one trail byte 0x5C
  // CreateDirectoryA makes one level at a time, so src has to come before its subfolders.
  CreateDirectoryA(tmp.Path("src").c_str(), nullptr);
  CreateDirectoryA(tmp.Path("src\\BG").c_str(), nullptr);
  CreateDirectoryA(tmp.Path("src\\" + jp).c_str(), nullptr);
  tmp.WriteNative("src/BG/A.BMP", "bitmap");
  tmp.WriteNative("src/top.txt", Pattern(5000, 3));
  {
    CFile f;
    // The path holds Shift-JIS bytes, and 0x5C is also the code of the backslash. Code that splits
    // paths byte by byte would cut the folder name and the file name in two. The block ends f
    // before the folder is packed.
    ASSERT_TRUE(f.Create(tmp.Path("src\\" + jp + "\\" + jp + ".txt"), true));
    f.Write("japanese", 1, 8);
  }
  std::string error;
  ASSERT_TRUE(Tools::WriteDirectoryPak(tmp.Path("src"), tmp.Path("data.pak"), &error)) << error;

  // No folder named data exists, so these reads can be answered only from data.pak. They vary the
  // case, the kind of separator and, with DATA, the spelling of the pak's own name; one has a
  // doubled separator.
  EXPECT_EQ(LoadAll(tmp.Path("data\\bg\\a.bmp")), "bitmap");
  EXPECT_EQ(LoadAll(tmp.Path("data/BG/A.bmp")), "bitmap");
  EXPECT_EQ(LoadAll(tmp.Path("DATA\\\\Top.TXT")), Pattern(5000, 3));
  EXPECT_EQ(LoadAll(tmp.Path("data\\" + jp + "\\" + jp + ".TXT")), "japanese");
  int r = 0;
  EXPECT_EQ(LoadAll(tmp.Path("data\\missing.txt"), &r), "<failed>");

  // Names stored with slashes, and names whose bytes give negative key contributions.
  WriteBytes(tmp, "slash.pak", DirectoryPak({{"BG/A.BMP", "slashed"}, {"\xE0\x80\\\xFF.bin", "high"}}));
  EXPECT_EQ(LoadAll(tmp.Path("slash\\bg\\a.bmp")), "slashed");
  EXPECT_EQ(LoadAll(tmp.Path("slash/bg/a.bmp")), "slashed");
  EXPECT_EQ(LoadAll(tmp.Path("slash\\\xE0\x80\\\xFF.BIN")), "high");
  // A byte over 127 counts as a negative number in the key, so the key of this single byte has its
  // top bit set. Treating bytes as unsigned would give other keys and make such entries
  // unreadable.
  EXPECT_LT(static_cast<std::int32_t>(Fmt::NameKey("\xFF")), 0);
}

// Builds up the order step by step for the same paths: a file or folder on disk comes first, then
// the per-file pak beside it, then the nearest directory pak.
TEST(PakLookup, LookupOrder) {
  TempFolder tmp;
  CreateDirectoryA(tmp.Path("g").c_str(), nullptr);
  CreateDirectoryA(tmp.Path("g\\data").c_str(), nullptr);
  CreateDirectoryA(tmp.Path("g\\data\\bg").c_str(), nullptr);
  WriteBytes(tmp, "g/data.pak", DirectoryPak({{"bg\\a.bmp", "from data.pak"}, {"bg\\b.bmp", "b from data.pak"},
                                              {"bg", "a folder's name"}}));
  WriteBytes(tmp, "g.pak", DirectoryPak({{"data\\bg\\c.bmp", "from g.pak"}}));

  // The nearest pak answers; one farther out is never asked.
  EXPECT_EQ(LoadAll(tmp.Path("g\\data\\bg\\a.bmp")), "from data.pak");
  // c.bmp is stored in g.pak alone, but g\data.pak is nearer to the path and settles the answer by
  // not having it.
  EXPECT_EQ(LoadAll(tmp.Path("g\\data\\bg\\c.bmp")), "<failed>");

  // A per-file pak beats the directory pak; one with another stored name falls through to it.
  std::vector<std::uint8_t> single;
  std::string error;
  ASSERT_TRUE(Tools::BuildPerFilePak("A.BMP", "from the per-file pak", &single, &error));
  // The file name is the stem followed by the decimal codes of the lower-case extension letters: b
  // is 98, m 109 and p 112, so a.bmp becomes a98109112.pak. The stored name A.BMP still matches
  // a.bmp.
  WriteBytes(tmp, "g/data/bg/a98109112.pak", single);
  EXPECT_EQ(Fmt::PerFilePakPath(tmp.Path("g\\data\\bg\\a.bmp")), tmp.Path("g\\data\\bg\\a98109112.pak"));
  EXPECT_EQ(LoadAll(tmp.Path("g\\data\\bg\\a.bmp")), "from the per-file pak");
  ASSERT_TRUE(Tools::BuildPerFilePak("x.bmp", "wrong name", &single, &error));
  // The file name fits b.bmp but the name stored inside is x.bmp. The stored name decides, so the
  // content "wrong name" must not be returned.
  WriteBytes(tmp, "g/data/bg/b98109112.pak", single);
  EXPECT_FALSE(IsPerFilePak(tmp.Path("g\\data\\bg\\b.bmp")));
  EXPECT_EQ(LoadAll(tmp.Path("g\\data\\bg\\b.bmp")), "b from data.pak");

  // The tool's per-file pak, and a plain file that wins over both kinds.
  tmp.WriteNative("g/data/bg/a.bmp", "plain");
  EXPECT_EQ(LoadAll(tmp.Path("g\\data\\bg\\a.bmp")), "plain");
  tmp.WriteNative("g/data/bg/e", "no extension");
  std::string pakPath;
  ASSERT_TRUE(Tools::WritePerFilePak(tmp.Path("g\\data\\bg\\e"), &pakPath, &error)) << error;
  // Without an extension there are no codes to add, and the pak is just e.pak.
  EXPECT_EQ(pakPath, tmp.Path("g\\data\\bg\\e.pak"));
  // The plain file would win over the pak, so it has to go before the pak can be tested.
  DeleteFileA(tmp.Path("g\\data\\bg\\e").c_str());
  EXPECT_EQ(LoadAll(tmp.Path("g\\data\\BG\\E")), "no extension");

  // A folder on disk is chosen and fails; the pak entry of that name is not consulted.
  EXPECT_EQ(LoadAll(tmp.Path("g\\data\\bg")), "<failed>");
}

TEST(PakLookup, CompressedFilesAreReadOnlyAndBounded) {
  TempFolder tmp;
  WriteBytes(tmp, "d.pak", DirectoryPak({{"f", "0123456789"}}));
  CFile f;
  ASSERT_EQ(f.Load(tmp.Path("d\\f")), 1);
  char buf[16] = {};
  // Seeking past the end of the 10 bytes is allowed. Reading there gives 0 items and leaves the
  // position at 1000.
  EXPECT_TRUE(f.Seek(1000, 0));
  EXPECT_EQ(f.Tell(), 1000u);
  EXPECT_EQ(f.Read(buf, 1, 4), 0u);
  EXPECT_EQ(f.Tell(), 1000u);
  // The refused seeks: a position before the start, 1000 - 2000 = -1000 from the current position,
  // and an origin other than 0, 1 or 2.
  EXPECT_FALSE(f.Seek(-5, 0));
  EXPECT_FALSE(f.Seek(-2000, 1));
  EXPECT_FALSE(f.Seek(0, 3));
  // Origin 2 counts from the end, so this lands on position 7, with the bytes 789 left.
  EXPECT_TRUE(f.Seek(-3, 2));
  EXPECT_EQ(f.Read(buf, 2, 5), 1u);  // 3 bytes left: one whole item, all 3 copied
  EXPECT_EQ(std::string(buf, 3), "789");
  EXPECT_TRUE(f.Seek(10, 0));
  EXPECT_EQ(f.Read(buf, 1, 1), 0u);

  DebugCapture capture;
  EXPECT_EQ(f.Write("x", 1, 1), 0u);
  CZipArchiveFile direct;
  EXPECT_FALSE(direct.Create(tmp.Path("x"), true));
  EXPECT_EQ(capture.Lines(), (std::vector<std::string>{
                                 "CCompressFileBase::Write() 圧縮ファイル書き出しには対応していません。",
                                 "CCompressFileBase::Create() 圧縮ファイルの作成には対応していません。"}));
}

// Writes bytes into a native file at a 64-bit position (the file stays sparse before it).
bool WriteAt(const std::string& native, const std::vector<std::uint8_t>& bytes, std::uint64_t at) {
  // There is no O_TRUNC, so the second call on the same pak adds the blob and keeps the index
  // written by the first.
  const int fd = open(native.c_str(), O_WRONLY | O_CREAT, 0644);
  if (fd < 0) return false;
  // A partial write counts as a failure too. The descriptor is closed in either case before the
  // result is returned.
  const bool ok = pwrite(fd, bytes.data(), bytes.size(), static_cast<off_t>(at)) ==
                  static_cast<ssize_t>(bytes.size());
  close(fd);
  return ok;
}

// Entries may start anywhere an unsigned 32-bit offset reaches, also past 2 GiB and ending past 4 GiB.
TEST(PakLookup, EntriesFarIntoLargePaksAreRead) {
  const std::string data = Pattern(5000, 4);
  CZip zip;
  ASSERT_TRUE(zip.Compress(data.data(), static_cast<std::uint32_t>(data.size())));
  const std::vector<std::uint8_t> blob(zip.GetCompressed(), zip.GetCompressed() + zip.GetCompressedSize());
  // 0x80000000 is the first offset that turns negative in a signed 32-bit integer. 0xFFFFFFF0 lies
  // 16 bytes below 4 GiB, so the blob's end no longer fits in 32 bits and the sum of offset and
  // length has to be made in 64.
  for (std::uint32_t at : {0x80000000u, 0xFFFFFFF0u}) {
    for (bool perFile : {false, true}) {
      TempFolder tmp;
      // The pak's own bytes with the entry's offset moved to at, then the blob there.
      std::string error;
      std::vector<std::uint8_t> pak;
      std::size_t offPos;
      std::uint32_t key;
      if (perFile) {
        ASSERT_TRUE(Tools::BuildPerFilePak("far.bin", data, &pak, &error)) << error;
        key = Fmt::NameKey(std::string("far.bin"));
        // The 8 bytes are the seven letters of far.bin and its zero. In a per-file pak the name
        // follows the header directly; in a directory pak a 4-byte name length comes before it,
        // hence the extra 4 below.
        offPos = Fmt::kHeaderSize + 8;
      } else {
        pak = DirectoryPak({{"far.bin", data}});
        key = Fmt::NameKey(std::string("far.bin"));
        offPos = Fmt::kHeaderSize + 4 + 8;
      }
      // Offsets are stored XORed with the key of the entry's name, so the new one is written the
      // same way. The length field stays as built, which holds because blob is compressed from the
      // same data.
      Fmt::WriteU32(pak.data() + offPos, at ^ key);
      // far.bin gives 98, 105 and 110 for b, i and n.
      const std::string pakName = perFile ? "far98105110.pak" : "d.pak";
      ASSERT_TRUE(WriteAt(tmp.Native(pakName), pak, 0));
      ASSERT_TRUE(WriteAt(tmp.Native(pakName), blob, at));
      DebugCapture capture;
      EXPECT_TRUE(LoadAll(tmp.Path(perFile ? "far.bin" : "d\\far.bin")) == data) << at << " " << perFile;
      EXPECT_EQ(capture.Lines(), std::vector<std::string>{});
    }
  }
}

// Every corrupt input fails the open cleanly, with exactly one log line.
TEST(PakLookup, CorruptInputFailsWithOneLine) {
  // The patches below use fixed positions that follow from this name's nine letters: 4 for the
  // length field, 9 letters and the zero put the offset at kHeaderSize + 14 and the length at +
  // 18. Another name length needs other numbers there.
  const std::string name = "entry.bin";
  const std::string data = Pattern(3000, 9);
  const std::vector<std::uint8_t> good = DirectoryPak({{name, data}});
  const std::uint32_t key = Fmt::NameKey(name);
  const std::size_t nPos = Fmt::kHeaderSize;                   // the first entry's name length
  const std::size_t offPos = nPos + 4 + name.size() + 1;       // its offset
  const std::size_t lenPos = offPos + 4;                       // its length
  // XOR with the same key undoes itself, so this gives the plain offset of the blob.
  const std::uint32_t blobAt = Fmt::ReadU32(good.data() + offPos) ^ key;
  const std::uint32_t blobLen = Fmt::ReadU32(good.data() + lenPos) ^ key;

  using Patch = void (*)(std::vector<std::uint8_t>&, std::uint32_t, std::uint32_t, std::uint32_t, std::size_t);
  const struct {
    const char* what;
    Patch patch;
    const char* lookup = nullptr;  // another name to ask for (default: the entry's)
  } cases[] = {
      {"short header", [](auto& p, auto, auto, auto, std::size_t) { p.resize(12); }},
      {"index size past the file",
       [](auto& p, auto, auto, auto, std::size_t) { Fmt::WriteU32(p.data() + 10, 0x7FFFFFF0u); }},
      {"huge name length",
       [](auto& p, auto, auto, auto, std::size_t) { Fmt::WriteU32(p.data() + Fmt::kHeaderSize, 0xFFFFFF00u); }},
      {"name without its zero",
       [](auto& p, auto, auto, auto, std::size_t) { p[Fmt::kHeaderSize + 4 + 9] = 'x'; }},
      {"index ends without its zero length",
       [](auto& p, auto, auto, auto, std::size_t) {
         // Cutting 4 bytes off the index size hides the zero length that ends the index. A name
         // that is present would be found before that point, so the case asks for one that is
         // absent and has to run through to the end.
         Fmt::WriteU32(p.data() + 10, Fmt::ReadU32(p.data() + 10) - 4);
       },
       "absent.bin"},
      {"offset past the file",
       [](auto& p, std::uint32_t key, auto, auto, std::size_t) {
         Fmt::WriteU32(p.data() + Fmt::kHeaderSize + 14, static_cast<std::uint32_t>(p.size() + 1) ^ key);
       }},
      {"length past the file",
       [](auto& p, std::uint32_t key, std::uint32_t, std::uint32_t len, std::size_t) {
         Fmt::WriteU32(p.data() + Fmt::kHeaderSize + 18, (len + 0xFFFFFFF0u) ^ key);
       }},
      {"stored length 0",
       [](auto& p, std::uint32_t key, auto, auto, std::size_t) {
         // The XOR applies to zero as well, so a length of 0 is stored as the key itself.
         Fmt::WriteU32(p.data() + Fmt::kHeaderSize + 18, 0u ^ key);
       }},
      {"blob shorter than 4",
       [](auto& p, std::uint32_t key, auto, auto, std::size_t) {
         // Three bytes cannot hold the 4-byte size trailer.
         Fmt::WriteU32(p.data() + Fmt::kHeaderSize + 18, 3u ^ key);
       }},
      {"uncompressed size 0xFFFFFFFF",
       [](auto& p, auto, std::uint32_t at, std::uint32_t len, std::size_t) {
         // The uncompressed size is the last 4 bytes of the blob and is stored plainly, without
         // the key.
         Fmt::WriteU32(p.data() + at + len - 4, 0xFFFFFFFFu);
       }},
      {"uncompressed size too small for the stream",
       [](auto& p, auto, std::uint32_t at, std::uint32_t len, std::size_t) {
         // The stream unpacks to 3000 bytes, far more than the 10 announced here.
         Fmt::WriteU32(p.data() + at + len - 4, 10u);
       }},
      {"bad zlib data",
       [](auto& p, auto, std::uint32_t at, std::uint32_t len, std::size_t) {
         // The first 12 bytes and the size trailer stay as they were, so the head and the
         // announced size still fit and the damage lies in the stream between them.
         for (std::uint32_t i = at + 12; i < at + len - 4; ++i) p[i] = static_cast<std::uint8_t>(~p[i]);
       }},
  };
  for (const auto& c : cases) {
    TempFolder tmp;
    // Each case patches a fresh copy, so the damage from one case does not carry over into the
    // next.
    std::vector<std::uint8_t> pak = good;
    c.patch(pak, key, blobAt, blobLen, 0);
    WriteBytes(tmp, "d.pak", pak);
    DebugCapture capture;
    // Asked for again, and another file under the pak's folder asked for: the pak or its entry is named once, by
    // its Linux path.
    for (int again = 0; again < 2; ++again) {
      // Starting from a value other than 0 shows that the 0 checked below really came from Load.
      int r = -2;
      EXPECT_TRUE(LoadAll(tmp.Path("d\\" + std::string(c.lookup ? c.lookup : name.c_str())), &r) == "<failed>")
          << c.what;
      EXPECT_EQ(r, 0) << c.what;
    }
    LoadAll(tmp.Path("d\\other.bin"));
    const std::vector<std::string> lines = capture.Lines();
    ASSERT_EQ(lines.size(), 1u) << c.what;
    // The bracket is left open after /d because the line may name the pak, d.pak, or the entry
    // under d.
    EXPECT_NE(lines[0].find("[" + tmp.Native() + "/d"), std::string::npos) << c.what << ": " << lines[0];
  }

  // The per-file kind: a huge or unterminated stored name.
  std::vector<std::uint8_t> single;
  std::string error;
  ASSERT_TRUE(Tools::BuildPerFilePak("a.b", "data", &single, &error));
  for (int which = 0; which < 2; ++which) {
    TempFolder tmp;
    std::vector<std::uint8_t> pak = single;
    if (which == 0) {
      // In the per-file kind the name length lies inside the header, at byte 10.
      Fmt::WriteU32(pak.data() + 10, 0xFFFFFFFFu);
    } else {
      // The three letters of a.b follow the header, so this overwrites the zero that ends the
      // name.
      pak[Fmt::kHeaderSize + 3] = 'x';
    }
    // b is 98, so a98.pak is the per-file pak that a read of a.b looks for.
    WriteBytes(tmp, "a98.pak", pak);
    DebugCapture capture;
    EXPECT_EQ(LoadAll(tmp.Path("a.b")), "<failed>") << which;
    EXPECT_EQ(LoadAll(tmp.Path("a.b")), "<failed>") << which;
    const std::vector<std::string> lines = capture.Lines();
    ASSERT_EQ(lines.size(), 1u) << which;
    EXPECT_NE(lines[0].find("[" + tmp.Native() + "/a98.pak]"), std::string::npos) << lines[0];
  }
  // Unusable names are refused by the builder.
  EXPECT_FALSE(Tools::BuildPerFilePak(std::string(260, 'n'), "x", &single, &error));
  EXPECT_FALSE(Tools::BuildPerFilePak("", "x", &single, &error));
}

}  // namespace
