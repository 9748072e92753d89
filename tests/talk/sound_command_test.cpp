// The sound commands on a talk manager whose sounds play on the manual test output (nothing is heard and play
// positions stand still): what each play command leaves in its slot and description, what Restore records, and
// the commands whose slot lies outside the slots.
#include "sound/soundex/sound_ex.h"
#include "support/debug_capture.h"
#include "talk/sound/talk_sound_manager.h"
#include "talk_command_bench.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

namespace {

using orvane_test::talk::TalkCommandBench;
using namespace VaduZiriZOV4er::GameLibrary;
using VaduZiriZOV4er::Base::Sound::CSoundEx;

// Gives every test real files for its commands to open, so a command that leaves no sound did so
// for another reason than a missing file.
class SoundCommands : public TalkCommandBench {
 protected:
  void SetUp() override {
    TalkCommandBench::SetUp();
    std::filesystem::create_directories("bgm");
    std::filesystem::create_directories("se");
    Sound("bgm/a.ogg");
    Sound("bgm/b.ogg");
    Sound("se/s.ogg");
    Sound("voice/v1.ogg");
  }
  CTalkSoundManager* Sounds() { return talk->GetSoundManager(); }
  // Returns the slot's description, which can be filled while the slot has no sound object;
  // Playing looks at the sound itself.
  SOUND_DATA Slot(int group, int slot) {
    SOUND_DATA data;
    EXPECT_TRUE(Sounds()->GetSlotData(group, slot, &data));
    return data;
  }
  // False covers both an empty slot and a sound that has stopped.
  bool Playing(int group, int slot) {
    CSoundEx* sound = Sounds()->GetSound(group, slot);
    return sound != nullptr && sound->IsPlay();
  }
};

TEST_F(SoundCommands, SameMusicDoesNotRestartAnotherReplacesIt) {
  // The first two parameters are the slot and the volume: music lands in group 0, slot 2, at
  // volume 80.
  SCRIPT_COMMAND music = Record(30, {2, 80, 0, 0}, "bgm\\a.ogg");
  EXPECT_EQ(Translate(music), 2);
  CSoundEx* first = Sounds()->GetSound(0, 2);
  ASSERT_NE(first, nullptr);
  EXPECT_TRUE(first->IsPlay());
  EXPECT_TRUE(Slot(0, 2).loop);
  EXPECT_EQ(Slot(0, 2).volume, 80);

  // Play positions stand still here, so a restart would not show in them; the unchanged pointer
  // shows that the slot kept its sound.
  Translate(music);
  EXPECT_EQ(Sounds()->GetSound(0, 2), first);
  EXPECT_TRUE(first->IsPlay());

  // After the replacement the checks go through the slot again, since first may no longer be the
  // sound it holds.
  SCRIPT_COMMAND other = Record(30, {2, 80, 0, 0}, "bgm\\b.ogg");
  Translate(other);
  EXPECT_EQ(Slot(0, 2).file, "bgm\\b.ogg");
  EXPECT_TRUE(Playing(0, 2));
}

TEST_F(SoundCommands, EffectsLoopForEverWithLoopsZeroAndRestoreIntoGroupOne) {
  SCRIPT_COMMAND effect = Record(35, {4, 70, 10, 0, 0, 0}, "se\\s.ogg");
  Translate(effect);
  EXPECT_TRUE(Playing(1, 4));
  EXPECT_TRUE(Slot(1, 4).loop);

  // With the last two parameters at 1 instead of 0, the effect moves from group 1 to group 2 and
  // does not loop.
  SCRIPT_COMMAND second = Record(35, {5, 70, 10, 0, 1, 1}, "se\\s.ogg");  // group flag, played once
  Translate(second);
  EXPECT_TRUE(Playing(2, 5));
  EXPECT_FALSE(Slot(2, 5).loop);

  // Restore records, in group 1 whatever the flag, without a sound.
  std::unique_ptr<CTalkManager> restored = OtherTalk(false);
  // Restoring into a second talk keeps the slots already filled by Translate from hiding a Restore
  // that records nothing.
  Restore(effect, restored.get());
  Restore(second, restored.get());
  SOUND_DATA data;
  ASSERT_TRUE(restored->GetSoundManager()->GetSlotData(1, 4, &data));
  EXPECT_TRUE(data.loop);
  EXPECT_EQ(data.file, "se\\s.ogg");
  EXPECT_EQ(data.volume, 70);
  EXPECT_EQ(data.pan, 10);
  ASSERT_TRUE(restored->GetSoundManager()->GetSlotData(1, 5, &data));
  EXPECT_FALSE(data.loop);
  // Group 2 must stay empty, or the flagged effect would have been recorded where Translate plays
  // it.
  ASSERT_TRUE(restored->GetSoundManager()->GetSlotData(2, 5, &data));
  EXPECT_TRUE(data.file.empty());
  EXPECT_EQ(restored->GetSoundManager()->GetSound(1, 4), nullptr);
}

TEST_F(SoundCommands, VoiceSlotIsParamPlusOne) {
  SCRIPT_COMMAND voice = Record(41, {0, 100, 0, 0, 1, 0}, "voice\\v1.ogg");
  Translate(voice);
  EXPECT_TRUE(Playing(3, 1));
  EXPECT_EQ(Slot(3, 1).file, "voice\\v1.ogg");
  // Parameter 3 gives slot 4, and the last parameter at 1 selects group 4 instead of 3. The stop
  // command below adds one in the same way: its 0 stops slot 1.
  SCRIPT_COMMAND sub = Record(41, {3, 100, 0, 0, 1, 1}, "voice\\v1.ogg");
  Translate(sub);
  EXPECT_TRUE(Playing(4, 4));
  SCRIPT_COMMAND stop = Record(42, {0, 0, 0});
  Translate(stop);
  EXPECT_FALSE(Playing(3, 1));
}

TEST_F(SoundCommands, RestoreAllFillsOnlyTheDescriptionsAndSetDataStartsTheLoopingOnes) {
  Play("orvane-scenario 1\n"
       "PlayBGM slot=1 volume=60 file=\"bgm\\\\a.ogg\"\n"
       "PlaySE slot=2 volume=50 loops=1 file=\"se\\\\s.ogg\"\n"
       "PlayVoice slot=0 volume=90 file=\"voice\\\\v1.ogg\"\n");
  // RestoreAll goes through the script without playing it, so each slot gets its file but no
  // running sound. The voice with slot=0 is looked up in slot 1 of group 3.
  talk->GetCommandControl()->RestoreAll();
  for (auto [group, slot] : {std::pair{0, 1}, {1, 2}, {3, 1}}) {
    EXPECT_FALSE(Slot(group, slot).file.empty()) << group << "/" << slot;
    EXPECT_FALSE(Playing(group, slot)) << group << "/" << slot;
  }
  EXPECT_TRUE(Slot(0, 1).loop);
  EXPECT_FALSE(Slot(1, 2).loop);

  // Handing the manager its own data acts like loading a save: the music loops and starts, while
  // the effect with loops=1 and the voice stay silent.
  Sounds()->SetData(Sounds()->GetData());
  EXPECT_TRUE(Playing(0, 1));
  EXPECT_FALSE(Playing(1, 2));
  EXPECT_FALSE(Playing(3, 1));
}

TEST_F(SoundCommands, SlotsOutsideTheGroupsAreIgnoredAndLogged) {
  struct Case {
    int code;
    int param0;
  } cases[] = {{30, 30}, {30, -1}, {35, 30}, {41, 29}, {41, -1}, {33, 31}, {42, -2}, {48, 30}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "code " << c.code << " slot " << c.param0);
    orvane_test::DebugCapture log;
    SCRIPT_COMMAND record = Record(c.code, {c.param0, 80, 0, 0, 0, 0}, "voice\\v1.ogg");
    // A refused slot gives the same result as a command that worked; the bench's own -1 would mean
    // that the code has no translator.
    EXPECT_EQ(Translate(record), 2);
    EXPECT_EQ(Restore(record), 2);
    const std::vector<std::string> lines = log.Lines();
    // Only lines naming the command class count, two for the two calls, so other log output does
    // not disturb the test.
    EXPECT_EQ(std::count_if(lines.begin(), lines.end(),
                            [](const std::string& l) { return l.find("CTransSoundCommand") != std::string::npos; }),
              2);
    // Looking through every slot also catches a write that landed in a neighbouring slot or group.
    for (int group = 0; group < CTalkSoundManager::kGroups; ++group)
      for (int slot = 0; slot < CTalkSoundManager::kSlots; ++slot) EXPECT_TRUE(Slot(group, slot).file.empty());
    EXPECT_FALSE(talk->IsMultiVoiceActive());
  }
}

TEST_F(SoundCommands, StopAllSoundEndsTheMultiVoicePlayer) {
  // Each bare name gets the voice folder and the .ogg ending, and the repeated v1 is kept. The
  // middle line, a path with no name before its ending, is left out of the list, and the final
  // line break adds no entry.
  SCRIPT_COMMAND multi = Record(48, {0, 100, 0}, "v1\nvoice\\.ogg\nv1\n");
  Translate(multi);
  EXPECT_EQ(talk->GetMultiVoiceList(), (std::vector<std::string>{"voice\\v1.ogg", "voice\\v1.ogg"}));
  EXPECT_TRUE(talk->IsMultiVoiceActive());
  SCRIPT_COMMAND stopAll = Record(40, {0, 0});
  Translate(stopAll);
  EXPECT_FALSE(talk->IsMultiVoiceActive());
}

}  // namespace
