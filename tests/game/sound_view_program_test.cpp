// The music room in the built program, headless on the fixed clock with scripted input: a new game played until
// day 1's morning has played its music (the program saves the settings record as it ends), then a new run from
// the title: extra, music: only that track is listed and plays; cancel goes back to the title.
#include "program_harness.h"

#include "game/scene/sound_view_scene.h"

namespace {

#ifdef ORVANE_GAME_PROGRAM

constexpr std::uint32_t kRoomBackground = 0x1c3038;
using Room = CSoundViewScene;

class SoundRoomProgram : public BuiltProgramTest {
 protected:
  SoundRoomProgram() : BuiltProgramTest("room") {}
};

TEST_F(SoundRoomProgram, DayOnesMusicIsTheOnlyTrackListedAndPlaysInTheRoom) {
  // The story from its start, a click every 40 frames; ended (and the record saved) after frame 300.
  ASSERT_EQ(LaunchGameProgram(root_, {}, {"ORVANE_FIXED_CLOCK=1", "ORVANE_INPUT=click/40", "ORVANE_SNAPSHOT=300:" + Shot("story")},
                              120, Shot("story")),
            0);
  const std::string input = "wait@1200:CTitleScene: the menu is shown;button@10:EXTRA;button@30:SOUND_VIEW;"
                            "wait@600:CSceneFactory::Create() scene 12;button@40:PLAY;shot@100:" + Shot("room") +
                            ";key@110:Escape;shot@170:" + Shot("back");
  ASSERT_EQ(LaunchGameProgram(root_, {"--scene", "6"}, {"ORVANE_FIXED_CLOCK=1", "ORVANE_INPUT=" + input}, 120,
                              Shot("back")),
            0);
  orvane_test::SnapshotPicture room, back;
  ASSERT_TRUE(orvane_test::ReadSnapshot(Shot("room"), &room));
  ASSERT_TRUE(orvane_test::ReadSnapshot(Shot("back"), &back));
  EXPECT_NE(room.Rgb(60, 206), kRoomBackground) << "track 1 (the morning's) is listed";
  for (int row = 1; row < 5; ++row) EXPECT_EQ(room.Rgb(60, 206 + 56 * row), kRoomBackground) << "track " << row + 1;
  EXPECT_NE(room.Rgb(Room::kControlX + 22, Room::kControlY + 22), kRoomBackground) << "the play button";
  EXPECT_NE(back.Rgb(60, 206), room.Rgb(60, 206)) << "cancel left the room";
}

#endif

}  // namespace
