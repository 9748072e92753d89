/*
 * Talk records are written to a byte archive and read back, and most checks compare the resulting
 * bytes, so they fix the stored layout as well as the values. Store and LoadInto are the two
 * directions of that path, and Filled supplies a record whose values differ from the cleared ones.
 * Later tests overwrite or cut a valid stream at computed offsets and check that loading still
 * leaves a bounded record. A change in the order or size of stored fields therefore breaks the
 * offsets here too.
 */
#include "talk/data/talk_data.h"

#include "support/debug_capture.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

using namespace VaduZiriZOV4er::GameLibrary;
using VaduZiriZOV4er::Base::File::CArchive;
using VaduZiriZOV4er::Base::File::ISerialize;
using Bytes = std::vector<std::uint8_t>;

// The bytes stand in for an equality operator on the records, so a field that is not stored, such
// as WaitEndOnSlider, has to be checked by itself.
Bytes Store(ISerialize& record) {
  CArchive ar(true);
  ar.Serialize(record);
  return ar.GetBuffer();
}

// The archive is first filled in storing mode and then switched to reading, which starts at the
// first byte. SerializeBytes wants a writable pointer because it works both ways, hence the
// const_cast; while storing, the bytes are only its source.
void LoadInto(ISerialize& record, const Bytes& bytes) {
  CArchive ar(true);
  ar.SerializeBytes(const_cast<std::uint8_t*>(bytes.data()), static_cast<std::uint32_t>(bytes.size()));
  ar.SetStoring(false);
  ar.Serialize(record);
}

// The copy avoids reading an int at an unaligned address. The caller must leave four bytes after
// the offset.
std::int32_t Int32At(const Bytes& bytes, std::size_t offset) {
  std::int32_t v = 0;
  std::memcpy(&v, bytes.data() + offset, 4);
  return v;
}

// Every field follows from n, so a mixed-up message is recognisable, and voiceChar serves as its
// number in the order checks. Odd numbers have a voice file and even ones do not.
MSG_INFO Message(int n) {
  MSG_INFO m;
  m.voiceChar = n;
  m.name = "名前" + std::to_string(n);
  m.text = "本文\nその" + std::to_string(n);
  m.voice = n % 2 ? "voice\\a_00" + std::to_string(n) + ".ogg" : "";
  m.volume = 10 * n;
  m.pan = -n;
  return m;
}

// A record with something in every part: three layers, a backlog of five, sounds in several groups and a shown
// choice of three labels.
TalkManagerData Filled() {
  TalkManagerData d;
  for (int i = 0; i < 3; ++i) {
    GraphicsData g;
    g.valid = true;
    g.shown = i != 1;
    g.layer = 100 + i;
    g.kind = i;
    g.file = "bg\\bg0" + std::to_string(i) + ".bmp";
    g.matrix(3, 0) = 12.5f * i;
    g.particle.file[4] = "p.bmp";
    g.particle.param7 = 0.25f;
    g.rainEx2 = {i, -i};
    g.animeSpec = "spec";
    g.extra5 = 1.5 * i;
    g.pos = {10 * i, 20 * i};
    d.CgData.m_Layers.push_back(g);
  }
  d.CgData.m_Shaking = true;
  d.CgData.m_ShakeKind = 10;
  d.CgData.m_ShakeParam = {1, 2, 3, 4, 5, 6};
  d.MessageData.m_WindowOpen = true;
  d.MessageData.m_Current = Message(9);
  // A capacity other than the cleared 60 shows whether it is restored; 7 also leaves room for all
  // five messages pushed next.
  d.MessageData.m_LogCapacity = 7;
  for (int i = 0; i < 5; ++i) d.MessageData.PushLog(Message(i));
  d.SoundData.m_Slot[0][0] = {};
  d.SoundData.m_Slot[0][0].file = "bgm\\loop.ogg";
  d.SoundData.m_Slot[0][0].loop = true;
  d.SoundData.m_Slot[3][1].file = "voice\\a_001.ogg";
  d.SoundData.m_Slot[3][1].position = 2.25;
  d.SoundData.m_Slot[4][29].faded = true;
  d.SelectionData.shown = true;
  d.SelectionData.count = 3;
  // Label 1 is left unset although three are counted, so a load that closed the gap would put
  // label 2 in the wrong place.
  d.SelectionData.label[0] = "sys\\sel0.bmp";
  d.SelectionData.label[2] = "sys\\sel2.bmp";
  d.ScriptFile = "scr\\a.txt";
  d.ResumeId = 42;
  d.WaitHold = true;
  d.WaitFrames = 30;
  d.SkipMode = true;
  d.Work[0] = 1;
  // The last work value is the end of the stream, which makes it the probe for data that was cut
  // off.
  d.Work[199] = -7;
  return d;
}

TEST(TalkRecords, ClearedStreamsHaveTheirFixedSizesAndOrder) {
  GraphicsData g;
  EXPECT_EQ(Store(g).size(), 440u);
  TalkSoundManagerData sounds;
  // Five groups of 30 slots at 22 bytes each make 3300 bytes. The 22 already hold the length of
  // the file name, so "abc" below adds just its three characters.
  EXPECT_EQ(Store(sounds).size(), 150u * 22u);  // 150 slot streams, no count
  sounds.m_Slot[4][29].file = "abc";
  EXPECT_EQ(Store(sounds).size(), 150u * 22u + 3u);

  TalkManagerData cleared;
  const Bytes bytes = Store(cleared);
  ASSERT_EQ(bytes.size(), 4300u);
  // The cleared values that are not zero: the backlog capacity, scale 1.0 and brightness 256 of a layer.
  EXPECT_EQ(Int32At(bytes, 38 + 2 + 24 + 24), 60);

  // SkipMode is stored before ZangekiWait, right in front of the 200 work values.
  const std::size_t skip = 4300 - 800 - 2;
  // Each record sets one of the two flags, so its byte shows which is stored first. A round trip
  // would miss a swap, because writing and reading would swap alike.
  TalkManagerData skipping;
  skipping.SkipMode = true;
  TalkManagerData striking;
  striking.ZangekiWait = true;
  EXPECT_EQ(Store(skipping)[skip], 1);
  EXPECT_EQ(Store(skipping)[skip + 1], 0);
  EXPECT_EQ(Store(striking)[skip], 0);
  EXPECT_EQ(Store(striking)[skip + 1], 1);
}

TEST(TalkRecords, ClearedLayerHoldsIdentityScaleAndBrightness) {
  GraphicsData g;
  EXPECT_FLOAT_EQ(g.matrix(0, 0), 1.0f);
  EXPECT_FLOAT_EQ(g.matrix(3, 3), 1.0f);
  EXPECT_FLOAT_EQ(g.matrix(0, 1), 0.0f);
  EXPECT_EQ(g.scaleX, 1.0f);
  EXPECT_EQ(g.finalScaleY, 1.0f);
  EXPECT_EQ(g.bright, 256);
  EXPECT_EQ(g.finalBright, 256);
  g.kind = 5;
  g.matrix(0, 1) = 3.0f;
  g.Clear();
  // Store takes a non-const reference, which a plain temporary cannot bind to; the dereferenced
  // pointer gives it a fresh record to compare with.
  EXPECT_EQ(Store(g), Store(*std::make_unique<GraphicsData>()));
}

TEST(TalkRecords, RoundTripsKeepEveryValueAndListOrder) {
  TalkManagerData cleared;
  // The target starts out filled, so anything that loading failed to overwrite would show up in
  // the bytes.
  TalkManagerData clearedBack = Filled();
  LoadInto(clearedBack, Store(cleared));
  EXPECT_EQ(Store(clearedBack), Store(cleared));
  EXPECT_TRUE(clearedBack.CgData.m_Layers.empty());  // loading replaces what the record held

  TalkManagerData filled = Filled();
  const Bytes bytes = Store(filled);
  TalkManagerData back;
  // The lists start at the wrong lengths, one too long and one too short: loading must cut five
  // layers to three and bring two messages up to five.
  back.CgData.m_Layers.resize(5);
  back.MessageData.m_Log.resize(2);
  LoadInto(back, bytes);
  EXPECT_EQ(Store(back), bytes);
  ASSERT_EQ(back.CgData.m_Layers.size(), 3u);
  int layer = 100;
  for (const GraphicsData& g : back.CgData.m_Layers) EXPECT_EQ(g.layer, layer++);
  ASSERT_EQ(back.MessageData.m_Log.size(), 5u);
  EXPECT_EQ(back.MessageData.m_Log.front().voiceChar, 4);  // newest first
  EXPECT_EQ(back.MessageData.m_Log.back().voiceChar, 0);
  EXPECT_EQ(back.SoundData.m_Slot[3][1].position, 2.25);
  EXPECT_EQ(back.SelectionData.label[2], "sys\\sel2.bmp");
  EXPECT_EQ(back.Work[199], -7);

  // Copies are deep and independent.
  TalkManagerData copy = filled;
  copy.CgData.m_Layers.front().file = "changed";
  EXPECT_EQ(filled.CgData.m_Layers.front().file, "bg\\bg00.bmp");
  // "changed" has 7 characters and the path it replaces has 11, so the copy's stream is 4 bytes
  // shorter and nothing else differs in size.
  EXPECT_EQ(Store(copy).size(), bytes.size() + 7 - 11);
}

TEST(TalkRecords, TheSliderWaitIsClearedAndCopiedButNeverStored) {
  TalkManagerData d;
  const Bytes plain = Store(d);
  d.WaitEndOnSlider = true;
  EXPECT_EQ(Store(d), plain);
  // The copy constructor and the assignment below are checked separately, since the stored bytes
  // would not reveal a flag lost by either.
  TalkManagerData copy(d);
  EXPECT_TRUE(copy.WaitEndOnSlider);
  TalkManagerData assigned;
  assigned = d;
  EXPECT_TRUE(assigned.WaitEndOnSlider);
  d.Clear();
  EXPECT_FALSE(d.WaitEndOnSlider);
}

TEST(TalkRecords, BacklogKeepsItsCapacityNewestFirst) {
  TalkMessageManagerData m;
  // Messages 0 to 60 are one more than the cleared capacity of 60, so only message 0 falls out.
  for (int i = 0; i < 61; ++i) m.PushLog(Message(i));
  ASSERT_EQ(m.m_Log.size(), 60u);
  EXPECT_EQ(m.m_Log.front().voiceChar, 60);
  EXPECT_EQ(m.m_Log.back().voiceChar, 1);  // the 61st push dropped the oldest
}

// Values a damaged save may hold, each loading at once with one logged line and a usable record. A list
// count is followed by nothing (the stream ends after it); the other values sit in a whole stream.
TEST(TalkRecords, DamagedCountsAndCapacitiesAreBounded) {
  // The cleared layer record takes 38 bytes and the message record 58, ending with the capacity at
  // 88 and the log count at 92. With 3300 bytes of sounds the choice starts at 3396, and its count
  // follows the one-byte shown flag at 3397.
  const std::size_t capacity = 38 + 2 + 24 + 24;  // after the cleared layer record and the current message
  const std::size_t logCount = capacity + 4;
  const std::size_t selectionCount = 38 + 58 + 3300 + 1;
  struct Case {
    const char* name;
    std::size_t offset;
    std::int32_t value;
    bool endAfter;
    int lines;
    std::int32_t capacityAfter;
    std::int32_t countAfter;
  };
  // A bad capacity falls back to 60 and is not clamped: 1001 gives 60, not 1000. A selection count
  // is clamped: 99 gives 20 and -1 gives 0. The limits themselves, 1000 and 20, load without a
  // logged line.
  const Case cases[] = {
      {"layer count 0x7FFFFFFF, nothing after it", 0, 0x7FFFFFFF, true, 1, 60, 0},
      {"negative layer count", 0, -3, false, 1, 60, 0},
      {"backlog count 0x7FFFFFFF, nothing after it", logCount, 0x7FFFFFFF, true, 1, 60, 0},
      {"capacity -5", capacity, -5, false, 1, 60, 0},
      {"capacity 1001", capacity, 1001, false, 1, 60, 0},
      {"capacity 1000", capacity, 1000, false, 0, 1000, 0},
      {"selection count 99", selectionCount, 99, false, 1, 60, 20},
      {"selection count -1", selectionCount, -1, false, 1, 60, 0},
      {"selection count 20", selectionCount, 20, false, 0, 60, 20},
  };
  TalkManagerData cleared;
  const Bytes base = Store(cleared);
  for (const Case& c : cases) {
    Bytes bytes = base;
    std::memcpy(bytes.data() + c.offset, &c.value, 4);
    if (c.endAfter) bytes.resize(c.offset + 4);
    orvane_test::DebugCapture log;
    // Starting from a filled record shows that the empty lists and the default values come from
    // loading, even where the stream ends right after the count.
    TalkManagerData back = Filled();
    LoadInto(back, bytes);
    EXPECT_EQ(static_cast<int>(log.Lines().size()), c.lines) << c.name;
    EXPECT_TRUE(back.CgData.m_Layers.empty()) << c.name;
    EXPECT_TRUE(back.MessageData.m_Log.empty()) << c.name;
    EXPECT_EQ(back.MessageData.m_LogCapacity, c.capacityAfter) << c.name;
    EXPECT_EQ(back.SelectionData.count, c.countAfter) << c.name;
  }
}

TEST(TalkRecords, AStreamThatEndsEarlyLeavesTheRestCleared) {
  TalkManagerData filled = Filled();
  const Bytes bytes = Store(filled);
  // The cuts fall before the first byte, inside the layer count, inside the second layer, halfway,
  // and one byte before the end.
  for (std::size_t cut : {std::size_t{0}, std::size_t{3}, std::size_t{700}, bytes.size() / 2, bytes.size() - 1}) {
    TalkManagerData back;
    LoadInto(back, Bytes(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(cut)));
    EXPECT_LE(back.CgData.m_Layers.size(), 3u) << cut;
    // The work values are the last 800 bytes, so a cut before them must leave value 199 at 0
    // instead of the stored -7. The longest cut reaches into them and is not checked here.
    if (cut < bytes.size() - 800) {
      EXPECT_EQ(back.Work[199], 0) << cut;
    }
  }
}

}  // namespace
