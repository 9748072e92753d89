// The picture gallery in the built program, headless on the fixed clock with scripted input: a new game played
// until day 1 has shown its event picture (the program saves the settings record as it ends), then a new run
// from the title: extra, event pictures: that entry shows its thumbnail, the others their locked picture, and its
// thumbnail opens the viewer on the picture.
#include "program_harness.h"

namespace {

#ifdef ORVANE_GAME_PROGRAM

// 1280-wide layout places.
constexpr int kExtraX = 1174 + 48, kExtraY = 556 + 18;       // the title's extra button
constexpr int kPicturesX = 1050 + 55;  // its event-pictures item, raised by the content packs' buttons below it
int PicturesY() {
  const fs::path folder = fs::path(ORVANE_GAME_PROGRAM).parent_path();
  int packs = 0;
  for (const char* pack : {"sys_4", "sys_2"})
    packs += fs::exists(folder / pack) || fs::exists(folder / (std::string(pack) + ".pak")) ? 1 : 0;
  return 555 - 39 * packs + 18;
}
// Slot 8 of the gallery (page 0's ninth entry, the day 1 picture's) and slot 1 (an entry of no day-1 picture).
constexpr int kSlot8X = 231 + 2 * 206, kSlot8Y = 199 + 2 * 134;
constexpr int kSlot1X = 231 + 206, kSlot1Y = 199;
constexpr std::uint32_t kLocked = 0x3A3A46;
// The day-1 picture's sunset sky (red well above blue), unlike the gallery's blue backdrop.
bool Warm(std::uint32_t rgb) { return static_cast<int>(rgb >> 16) > static_cast<int>(rgb & 0xFF) + 40; }

class GalleryProgram : public BuiltProgramTest {
 protected:
  GalleryProgram() : BuiltProgramTest("gallery") {}
  std::string Shot(int frame) const { return BuiltProgramTest::Shot(std::to_string(frame)); }
};

TEST_F(GalleryProgram, DayOnesPictureUnlocksItsEntryAcrossARestart) {
  // The story from its start, a click every 40 frames; ended (and the record saved) after frame 600.
  ASSERT_EQ(LaunchGameProgram(root_, {}, {"ORVANE_FIXED_CLOCK=1", "ORVANE_INPUT=click/40", "ORVANE_SNAPSHOT=600:" + Shot(600)},
                              120, Shot(600)),
            0);
  // From the title: extra, event pictures; the gallery; the day-1 entry's thumbnail; the viewer.
  const std::string input = "clickat@420:" + std::to_string(kExtraX) + "," + std::to_string(kExtraY) +
                            ";clickat@440:" + std::to_string(kPicturesX) + "," + std::to_string(PicturesY()) +
                            ";clickat@510:" + std::to_string(kSlot8X + 95) + "," + std::to_string(kSlot8Y + 58);
  ASSERT_EQ(LaunchGameProgram(root_, {"--scene", "6"},
                              {"ORVANE_FIXED_CLOCK=1", "ORVANE_INPUT=" + input,
                               "ORVANE_SNAPSHOT=500:" + Shot(500) + ";570:" + Shot(570)},
                              120, Shot(570)),
            0);
  orvane_test::SnapshotPicture gallery, viewer;
  ASSERT_TRUE(orvane_test::ReadSnapshot(Shot(500), &gallery));
  ASSERT_TRUE(orvane_test::ReadSnapshot(Shot(570), &viewer));
  EXPECT_TRUE(Warm(gallery.Rgb(kSlot8X + 60, kSlot8Y + 12))) << "the day-1 entry's thumbnail";
  EXPECT_EQ(gallery.Rgb(kSlot1X + 40, kSlot1Y + 60), kLocked) << "an entry with nothing seen stays locked";
  EXPECT_TRUE(Warm(viewer.Rgb(640, 8))) << "the viewer shows the day-1 picture";
  EXPECT_NE(viewer.Rgb(kSlot1X + 40, kSlot1Y + 60), kLocked);
}

#endif

}  // namespace
