// The DirectSound device of a window: creation with its fallbacks and log lines, the hardware switch from
// the capabilities, one device per window, release through the frame, and the buffer wrappers' results.
#include "sound/directsound/direct_sound.h"

#include "base/app/sound_frame.h"
#include "platform/testing.h"
#include "support/debug_capture.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using namespace VaduZiriZOV4er::Base::Sound;

// Makes a handle from a bare number, with no window created. Each test uses a number of its own,
// so a device left listed by a failed test cannot block the next one's Initialize.
HWND Window(std::uintptr_t n) { return reinterpret_cast<HWND>(n); }

class DirectSoundDeviceTest : public ::testing::Test {
 protected:
  // Runs even after a failed ASSERT leaves a test early, so neither the faults nor the
  // capabilities set in a loop reach the next test.
  void TearDown() override {
    platform::testing::SetDirectSoundFaults({});
    platform::testing::SetDirectSoundCaps(DSCAPS_SECONDARY16BIT | DSCAPS_SECONDARYSTEREO | DSCAPS_PRIMARY16BIT |
                                              DSCAPS_PRIMARYSTEREO,
                                          0);
  }
  orvane_test::DebugCapture log_;
};

TEST_F(DirectSoundDeviceTest, CreationFallsBackAndLogsEachFailure) {
  struct Case {
    const char* name;
    platform::testing::DirectSoundFaults faults;
    // Expected both as the result of Initialize and as whether Find returns a device afterwards.
    bool listed;
    // Compared only when a device is listed. The two differ when the device refuses to initialise:
    // it stays listed but reports itself uninitialised.
    bool initialised;
    bool primary;
    // The whole log in order, compared for equality, so an extra line fails the case and an empty
    // list demands silence.
    std::vector<std::string> lines;
  };
  // Starts from default faults and lets the row switch on its own. The parameter is generic
  // because every lambda has a different type.
  auto faults = [](auto set) {
    platform::testing::DirectSoundFaults f;
    set(f);
    return f;
  };
  // Losing the priority level costs only the primary buffer, since the normal level still
  // succeeds. With both levels refused, two level lines and then the constructor's line are
  // logged, and no device is listed. A primary buffer that fails to play is kept.
  const Case cases[] = {
      {"all well", {}, true, true, true, {}},
      {"no priority level", faults([](auto& f) { f.priorityLevel = true; }), true, true, false,
       {"CDirectSound::_Initialize() SetCooperativeLevel(DSSCL_PRIORITY)に失敗しました"}},
      {"no primary buffer", faults([](auto& f) { f.primaryBuffer = true; }), true, true, false,
       {"CDirectSound::_Initialize() PrimaryBuffer作成に失敗しました"}},
      {"primary buffer does not play", faults([](auto& f) { f.primaryPlay = true; }), true, true, true,
       {"CDirectSound::_CreatePrimaryBuffer() プライマリバッファ再生失敗"}},
      {"no level at all", faults([](auto& f) { f.priorityLevel = f.normalLevel = true; }), false, false, false,
       {"CDirectSound::_Initialize() SetCooperativeLevel(DSSCL_PRIORITY)に失敗しました",
        "CDirectSound::_Initialize() SetCooperativeLevel(DSSCL_NORMAL)に失敗しました",
        "CDirectSound::CDirectSound() DirectSound作成に失敗しました"}},
      {"no DirectSound class", faults([](auto& f) { f.createInstance = true; }), false, false, false,
       {"CDirectSound::_Initialize() CoCreateInstanceに失敗しました",
        "CDirectSound::CDirectSound() DirectSound作成に失敗しました"}},
      {"device refuses to initialise", faults([](auto& f) { f.initialize = true; }), true, false, false,
       {"CDirectSound::_Initialize() Initializeに失敗しました",
        "CDirectSound::CDirectSound() DirectSound作成に失敗しました"}},
  };
  CDirectSoundManager* manager = CDirectSoundManager::GetInstance();
  const HWND hwnd = Window(0x5000);
  // Other users of this thread (the movie manager, a process-wide object) may keep their own COM use open: each
  // device's creation and release must leave the count as they found it.
  const int comBefore = platform::testing::ComInitCount();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Must come before Initialize, which is where the faults take effect.
    platform::testing::SetDirectSoundFaults(c.faults);
    log_.Clear();
    EXPECT_EQ(manager->Initialize(hwnd), c.listed);
    CDirectSound* device = manager->Find(hwnd);
    ASSERT_EQ(device != nullptr, c.listed);
    if (device != nullptr) {
      EXPECT_EQ(device->IsInitialised(), c.initialised);
      EXPECT_EQ(device->GetPrimaryBuffer() != nullptr, c.primary);
    }
    // Checked before Release, so that only lines from creation count.
    EXPECT_EQ(log_.Lines(), c.lines);
    // The rows share one handle, and Initialize refuses a window that already has a device, so
    // each row has to free it, even after a failure.
    manager->Release(hwnd);
    EXPECT_EQ(manager->Find(hwnd), nullptr);
    EXPECT_EQ(platform::testing::ComInitCount(), comBefore);
  }
}

TEST_F(DirectSoundDeviceTest, HardwareMixingNeedsSixteenBitStereoAndMoreThanSixteenBuffers) {
  struct Case {
    DWORD flags;
    DWORD buffers;
    BYTE useHardware;
  };
  const DWORD both = DSCAPS_SECONDARY16BIT | DSCAPS_SECONDARYSTEREO;
  // 17 is the first count that qualifies and 16 the last that does not. The rows with 32 buffers
  // lack one flag each, so a high count alone is not enough.
  const Case cases[] = {{both, 17, 1}, {both, 16, 0}, {DSCAPS_SECONDARY16BIT, 32, 0}, {DSCAPS_SECONDARYSTEREO, 32, 0}};
  const HWND hwnd = Window(0x5100);
  for (const Case& c : cases) {
    platform::testing::SetDirectSoundCaps(c.flags, c.buffers);
    ASSERT_TRUE(CDirectSoundManager::GetInstance()->Initialize(hwnd));
    // The configuration is shared, not held per device: the 1 from the first row has to go back to
    // 0 when the second row's device is created.
    EXPECT_EQ(CDirectSoundConfig::GetInnerConfig()->UseHardware, c.useHardware) << c.flags << " " << c.buffers;
    CDirectSoundManager::GetInstance()->Release(hwnd);
  }
}

// Holds addresses for comparison only; the devices may be gone by the time the list is read, so
// they must not be dereferenced.
std::vector<CDirectSound*> g_released;
void RecordRelease(CDirectSound* device) { g_released.push_back(device); }

TEST_F(DirectSoundDeviceTest, OneDevicePerWindowAndTheFrameReleasesIt) {
  g_released.clear();
  CDirectSoundManager* manager = CDirectSoundManager::GetInstance();
  const HWND hwnd = Window(0x5200);
  ASSERT_TRUE(manager->Initialize(hwnd));
  CDirectSound* first = manager->Find(hwnd);
  // Drops what the first creation logged, leaving only the refusal to compare.
  log_.Clear();
  EXPECT_FALSE(manager->Initialize(hwnd));
  EXPECT_EQ(log_.Lines(),
            std::vector<std::string>{"CDirectSoundManager::Initialize() hWndにDirectSoundが複数作成されようとしました"});
  EXPECT_EQ(manager->Find(hwnd), first);
  CDirectSoundManager::SetReleaseAllHandler(&RecordRelease);
  manager->Release(hwnd);
  // Removed before the later releases, so the list holds just the one device.
  CDirectSoundManager::SetReleaseAllHandler(nullptr);
  EXPECT_EQ(g_released, std::vector<CDirectSound*>{first});
  manager->Release(hwnd);  // nothing left: nothing happens

  // A frame on a thread without an application binds the device of the null window.
  {
    // The inner scope matters: the frame's destructor releases the device, which the check after
    // the block relies on.
    CDirectSoundFrame frame;
    EXPECT_EQ(frame.GetHwnd(), nullptr);
    EXPECT_NE(manager->Find(nullptr), nullptr);
  }
  EXPECT_EQ(manager->Find(nullptr), nullptr);
}

TEST_F(DirectSoundDeviceTest, BuffersReportLossAndRefuseWithoutDevice) {
  const HWND hwnd = Window(0x5300);
  ASSERT_TRUE(CDirectSoundManager::GetInstance()->Initialize(hwnd));
  CDirectSound* device = CDirectSoundManager::GetInstance()->Find(hwnd);
  // The fields must agree: 2 channels of 16 bits make 4 bytes per sample frame, and 22050 of those
  // make 88200 bytes per second.
  WAVEFORMATEX format{WAVE_FORMAT_PCM, 2, 22050, 88200, 4, 16, 0};

  // Without a device Create fails, and the later calls return 0, distinct from the -1 of a lost
  // buffer.
  CDirectSoundBuffer orphan(nullptr);
  EXPECT_FALSE(orphan.Create(&format, 4096, false));
  EXPECT_EQ(orphan.Play(false), 0);
  DWORD status = 0;
  EXPECT_EQ(orphan.GetStatus(&status), 0);

  CDirectSoundBuffer buffer(device);
  ASSERT_TRUE(buffer.Create(&format, 4096, true));
  EXPECT_NE(buffer.GetNotify(), nullptr);
  void* first = nullptr;
  DWORD firstBytes = 0;
  // Locking all 4096 bytes from offset 0 does not wrap round the end, so the second region can be
  // null. A new buffer is expected to hold zeros, which is silence in 16-bit PCM.
  ASSERT_EQ(buffer.Lock(0, 4096, &first, &firstBytes, nullptr, nullptr), 1);
  EXPECT_EQ(std::vector<BYTE>(static_cast<BYTE*>(first), static_cast<BYTE*>(first) + firstBytes),
            std::vector<BYTE>(4096, 0));
  EXPECT_TRUE(buffer.Unlock(first, firstBytes, nullptr, 0));
  EXPECT_EQ(buffer.Play(true), 1);
  EXPECT_EQ(buffer.GetStatus(&status), 1);
  // From here status, play and lock each give -1 until Restore succeeds; then Play returns 1
  // again.
  platform::testing::LoseDirectSoundBuffers();
  EXPECT_EQ(buffer.GetStatus(&status), -1);
  EXPECT_EQ(buffer.Play(false), -1);
  EXPECT_EQ(buffer.Lock(0, 16, &first, &firstBytes, nullptr, nullptr), -1);
  EXPECT_EQ(buffer.Restore(), 1);
  EXPECT_EQ(buffer.Play(false), 1);
  EXPECT_TRUE(buffer.SetPan(-10000));
  EXPECT_FALSE(buffer.SetFrequency(44100));  // frequency control is off by default
  // Released ahead of its device, which the buffer was built on. Stop then reports false.
  buffer.Release();
  EXPECT_FALSE(buffer.Stop());
  CDirectSoundManager::GetInstance()->Release(hwnd);
}

}  // namespace
