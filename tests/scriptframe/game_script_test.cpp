// The script host object: one id space over the pools and the container, releases that take effect at once and
// delete at the end of the frame, the pointer pass over overlapping buttons, the wake-up of the suspended script
// between the pointer pass and the tasks' update, suspending and resuming the pooled pictures, the sound
// levels by category, and the order of destruction.
#include "scriptframe/script/game_script.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "../gamebase/gamebase_device.h"
#include "squirrel/sqstd/sqstdaux.h"
#include "support/temp_folder.h"
#include "fake_input.h"
#include "test_audio.h"

namespace {

namespace Input = VaduZiriZOV4er::Base::Input;
using orvane_test::scriptframe::FakeMouse;
using VaduZiriZOV4er::GameBase::CSquirrel;
using VaduZiriZOV4er::GameBase::CTaskBase;
using VaduZiriZOV4er::GameBase::CTexturePool;
using VaduZiriZOV4er::GameBase::RegisterSqMemberFunc;
using VaduZiriZOV4er::GameFrameWithScript::CGameScript;
using VaduZiriZOV4er::GameFrameWithScript::CGameScript_ButtonSpriteTask;
using VaduZiriZOV4er::GameFrameWithScript::CGameScript_SoundTask;
using VaduZiriZOV4er::GameFrameWithScript::CGameScript_SpriteTask;

constexpr std::uint32_t kScriptRed = 0xC80000u;
constexpr std::uint32_t kLooks[5] = {0x101010u, 0x202020u, 0x303030u, 0x404040u, 0x505050u};
constexpr int kCells[12] = {5, 1, 0, 0, 1, 0, 2, 0, 3, 0, 4, 0};

class GameScriptTest : public orvane_test::gamebase::DeviceBench {
 protected:
  void SetUp() override {
    DeviceBench::SetUp();
    red = WriteBmp("red.bmp", 40, 30, [](int, int) { return kScriptRed; });
    looks = WriteBmp("looks.bmp", 100, 20, [](int x, int) { return kLooks[x / 20]; });
    dot = WriteBmp("dot.bmp", 8, 8, [](int, int) { return 0x404040u; });
    keys.Bind(0, &mouse, 1);
    script = std::make_unique<CGameScript>();
    script->SetInput(nullptr, &mouse, &keys);
    script->SetTexturePool(&pool);
  }
  void TearDown() override {
    script.reset();
    DeviceBench::TearDown();
  }
  // One frame: a click (or none) at (x, y), the update and the draw.
  std::vector<std::uint32_t> Frame(bool click = false, int x = -1, int y = -1) {
    mouse.x = x;
    mouse.y = y;
    mouse.leftDown = click;
    script->Update();
    return Drawn([&] { script->Draw(); });
  }
  CGameScript_ButtonSpriteTask* Button(int id) { return CGameScript::FindTask(script->GetButtonPool(), id); }

  std::string red, looks, dot;
  FakeMouse mouse;
  Input::CVirtualKey keys;
  CTexturePool pool;
  std::unique_ptr<CGameScript> script;
};

TEST_F(GameScriptTest, ReleasedTasksVanishAtOnceAndAreDeletedAtTheEndOfTheFrame) {
  ASSERT_TRUE(script->LoadSprite(1, red, false));
  ASSERT_TRUE(script->LoadButtonSprite(2, 0, looks, false, kCells));
  Button(2)->SetPos(100, 0);
  const std::string dots[5] = {dot, dot, dot, dot, dot};
  ASSERT_TRUE(script->LoadParticleSprite(3, dots, 0, 0, 100));
  ASSERT_EQ(CGameScript::FindTask(script->GetParticlePool(), 3)->GetParticles().empty(), false);
  auto screen = Frame();
  EXPECT_EQ(At(screen, 5, 5), kScriptRed);
  EXPECT_EQ(At(screen, 105, 5), kLooks[0]);
  EXPECT_EQ(pool.GetEntryCount(), 3);

  for (int id : {1, 2, 3}) script->Release(id);
  // Gone from lookups and from the draw before the frame ends.
  EXPECT_EQ(CGameScript::FindTask(script->GetSpritePool(), 1), nullptr);
  EXPECT_EQ(Button(2), nullptr);
  EXPECT_EQ(CGameScript::FindTask(script->GetParticlePool(), 3), nullptr);
  EXPECT_EQ(script->GetTaskControl().GetCount(), 0);
  EXPECT_EQ(Extent(Drawn([&] { script->Draw(); })).right, 0);
  EXPECT_EQ(script->GetSpritePool().GetRecordCount(), 1u);  // waiting for the sweep
  EXPECT_EQ(pool.GetEntryCount(), 3);

  Frame();
  EXPECT_EQ(script->GetSpritePool().GetRecordCount() + script->GetButtonPool().GetRecordCount() +
                script->GetParticlePool().GetRecordCount(),
            0u);
  EXPECT_EQ(pool.GetEntryCount(), 0);  // the tasks gave their pictures back
}

TEST_F(GameScriptTest, LoadingAnIdInUseReleasesItsHolderWhateverItsKind) {
  ASSERT_TRUE(script->LoadButtonSprite(5, 0, looks, false, kCells));
  CGameScript_ButtonSpriteTask* button = Button(5);
  ASSERT_TRUE(script->LoadSprite(5, red, false));
  EXPECT_EQ(Button(5), nullptr);
  CGameScript_SpriteTask* sprite = CGameScript::FindTask(script->GetSpritePool(), 5);
  ASSERT_NE(sprite, nullptr);
  EXPECT_EQ(script->GetTaskControl().GetTaskById(5), sprite);
  EXPECT_NE(static_cast<void*>(button), static_cast<void*>(sprite));
  // A failed load leaves the holder alone.
  EXPECT_FALSE(script->LoadSprite(5, (dataHome_ / "absent-host.bmp").string(), false));
  EXPECT_EQ(CGameScript::FindTask(script->GetSpritePool(), 5), sprite);
  Frame();
  EXPECT_EQ(script->GetButtonPool().GetRecordCount(), 0u);
  EXPECT_EQ(script->GetSpritePool().GetRecordCount(), 1u);
}

TEST_F(GameScriptTest, OfTwoOverlappingButtonsOnlyTheFirstLoadedSeesThePointer) {
  enum State { kPlain, kDisabled, kDeaf };
  for (State first : {kPlain, kDisabled, kDeaf}) {
    ASSERT_TRUE(script->LoadButtonSprite(20, 0, looks, false, kCells));  // loaded first, drawn below
    ASSERT_TRUE(script->LoadButtonSprite(10, 0, looks, false, kCells));
    Button(20)->SetPos(0, 0);
    Button(10)->SetPos(10, 0);
    if (first == kDisabled) Button(20)->Disable();
    if (first == kDeaf) Button(20)->m_IntersectEnabled = false;

    Frame(true, 15, 5);  // over both
    EXPECT_EQ(Button(20)->IsPush(), first == kPlain) << first;
    EXPECT_FALSE(Button(10)->IsPush()) << first;
    EXPECT_FALSE(Button(10)->GetButton()->IsIntersectMouse()) << first;

    Frame(true, 25, 5);  // over the later one alone
    EXPECT_TRUE(Button(10)->IsPush()) << first;
    script->ReleaseAll();
    Frame();
  }
}

// A native that records the frame's state and suspends the script.
class Probe {
 public:
  CGameScript* host = nullptr;
  std::vector<std::string> seen;
  int Step(CSquirrel* squirrel) {
    const CGameScript_ButtonSpriteTask* button = CGameScript::FindTask(host->GetButtonPool(), 1);
    seen.push_back(std::to_string(squirrel->GetInt(0)) + (button != nullptr && button->IsPushDown() ? "D" : ""));
    if (squirrel->GetInt(0) == 1) host->Release(1);
    return sq_suspendvm(squirrel->GetVM());
  }
};

TEST_F(GameScriptTest, TheScriptWakesAfterThePointerPassAndUntilItsEntryReturns) {
  HSQUIRRELVM v = sq_open(1024);
  sqstd_seterrorhandlers(v);
  script->GetSquirrel().SetVM(v);
  Probe probe;
  probe.host = script.get();
  RegisterSqMemberFunc("Step", &Probe::Step, &probe, &script->GetSquirrel());
  orvane_test::TempFolder tmp;
  tmp.WriteNative("main.txt", "function main() { for (local i = 0; i < 3; i++) Step(i) }\n");
  ASSERT_TRUE(script->GetSquirrel().Load(tmp.Path("main.txt")));
  ASSERT_TRUE(script->LoadButtonSprite(1, 0, looks, false, kCells));
  sq_pushroottable(v);
  sq_pushstring(v, "main", -1);
  ASSERT_TRUE(SQ_SUCCEEDED(sq_get(v, -2)));
  sq_pushroottable(v);
  ASSERT_TRUE(SQ_SUCCEEDED(sq_call(v, 1, SQTrue, SQTrue)));
  ASSERT_TRUE(script->GetSquirrel().IsSuspended());

  Frame(true, 5, 5);  // the click reaches the button before the script runs; the script releases it
  EXPECT_EQ(Button(1), nullptr);
  EXPECT_EQ(script->GetButtonPool().GetRecordCount(), 0u);
  Frame();
  EXPECT_TRUE(script->GetSquirrel().IsSuspended());
  Frame();  // the entry function returns
  EXPECT_FALSE(script->GetSquirrel().IsSuspended());
  Frame();  // nothing more runs
  EXPECT_EQ(probe.seen, (std::vector<std::string>{"0", "1D", "2"}));
}

TEST_F(GameScriptTest, SuspendUnloadsAndResumeReloadsThePooledPictures) {
  ASSERT_TRUE(script->LoadSprite(1, red, false));
  EXPECT_EQ(At(Frame(), 5, 5), kScriptRed);
  script->Suspend();
  EXPECT_EQ(At(Drawn([&] { script->Draw(); }), 5, 5), 0u);
  script->Resume();
  EXPECT_EQ(At(Frame(), 5, 5), kScriptRed);
}

TEST_F(GameScriptTest, ACounterAddedUnderAnIdInUseReplacesTheOldOne) {
  auto* first = new VaduZiriZOV4er::Base::Math::CLinearCounter;
  auto* second = new VaduZiriZOV4er::Base::Math::CLinearCounter;
  script->AddCounter(3, first);
  script->AddCounter(4, new VaduZiriZOV4er::Base::Math::CLinearCounter);
  script->AddCounter(3, second);  // the first is deleted (the leak checker sees it otherwise)
  EXPECT_EQ(script->FindCounter(3), second);
  script->RemoveCounter(3);
  EXPECT_EQ(script->FindCounter(3), nullptr);
  EXPECT_NE(script->FindCounter(4), nullptr);  // left for the destructor
}

// A task that checks, when it is deleted, that the host's machine is already closed.
class MachineWatch : public CTaskBase {
 public:
  MachineWatch(CGameScript* host, bool* closedFirst) : m_pHost(host), m_pClosedFirst(closedFirst) {}
  ~MachineWatch() override { *m_pClosedFirst = m_pHost->GetSquirrel().GetVM() == nullptr; }
  void Update() override {}
  void Draw() override {}

 private:
  CGameScript* m_pHost;
  bool* m_pClosedFirst;
};

TEST_F(GameScriptTest, DestructionClosesTheMachineBeforeTheTasksGo) {
  script->GetSquirrel().SetVM(sq_open(1024));
  ASSERT_TRUE(script->LoadSprite(1, red, false));
  bool closedFirst = false;
  script->GetTaskControl().AddTask(new MachineWatch(script.get(), &closedFirst), 7, true);
  script.reset();
  EXPECT_TRUE(closedFirst);
  EXPECT_EQ(pool.GetEntryCount(), 0);
}

TEST_F(GameScriptTest, ASoundAndASpriteShareAScriptIdAndSoundsFollowTheirCategoryLevel) {
  orvane_test::scriptframe::TestAudio audio(window.GetHwnd());

  ASSERT_TRUE(script->LoadSprite(5, red, false));
  ASSERT_TRUE(script->LoadSound(5, audio.Tone(), 1));
  ASSERT_TRUE(script->LoadSound(6, audio.Tone(), 2));
  CGameScript_SoundTask* sound = CGameScript::FindTask(script->GetSoundPool(), 5 + CGameScript::kSoundIdOffset);
  ASSERT_NE(sound, nullptr);
  EXPECT_NE(CGameScript::FindTask(script->GetSpritePool(), 5), nullptr);
  EXPECT_EQ(script->GetTaskControl().GetCount(), 3);

  script->SetSoundVolume(1, 600);
  EXPECT_EQ(sound->GetSound().GetVolumeLevel(), 600);
  EXPECT_TRUE(sound->SetVolume(500));
  EXPECT_EQ(sound->GetSound().GetVolumeLevel(), 300);
  CGameScript_SoundTask* other = CGameScript::FindTask(script->GetSoundPool(), 6 + CGameScript::kSoundIdOffset);
  EXPECT_EQ(other->GetSound().GetVolumeLevel(), 1000);  // another category
  // A sound loaded later starts at its category's level.
  ASSERT_TRUE(script->LoadSound(7, audio.Tone(), 1));
  EXPECT_EQ(CGameScript::FindTask(script->GetSoundPool(), 7 + CGameScript::kSoundIdOffset)->GetSound().GetVolumeLevel(),
            600);
  EXPECT_FALSE(script->LoadSound(8, audio.Absent(), 1));

  script->Release(5 + CGameScript::kSoundIdOffset);
  EXPECT_NE(CGameScript::FindTask(script->GetSpritePool(), 5), nullptr);
  script.reset();  // the sounds go before the audio output
}

}  // namespace
