// The DirectSound device: creation and initialisation order, cooperative levels and the primary format,
// secondary buffers with their locks, controls, play state, loss and restore.
#include "platform/dsound/dsound.h"

#include "platform/testing.h"
#include "platform/win32/kernel.h"

#include <gtest/gtest.h>

#include "dsound_test_support.h"

namespace {

// Keeps COM initialised for a scope, so that CoUninitialize also runs when an ASSERT leaves the
// test early. The first test makes its refused creation call before it constructs one.
struct ComScope {
  ComScope() { CoInitialize(nullptr); }
  ~ComScope() { CoUninitialize(); }
};

// Gives a device that is created but not initialised: most calls on it fail until the test calls
// Initialize. The caller owns the one reference and gets null on failure.
IDirectSound* NewDevice() {
  void* out = nullptr;
  if (CoCreateInstance(CLSID_DirectSound, nullptr, CLSCTX_INPROC_SERVER, IID_IDirectSound, &out) != S_OK) {
    return nullptr;
  }
  return static_cast<IDirectSound*>(out);
}

using dsound_test::Pcm;

// The format comes by value so that the descriptor can point at a copy that lives until
// CreateSoundBuffer returns. A failure code is folded into null, so callers can tell refused from
// made but not why. The caller releases the buffer.
IDirectSoundBuffer* NewBuffer(IDirectSound* ds, DWORD flags, DWORD bytes, WAVEFORMATEX format) {
  DSBUFFERDESC desc{};
  desc.dwSize = sizeof(desc);
  desc.dwFlags = flags;
  desc.dwBufferBytes = bytes;
  desc.lpwfxFormat = &format;
  IDirectSoundBuffer* buffer = nullptr;
  return ds->CreateSoundBuffer(&desc, &buffer, nullptr) == DS_OK ? buffer : nullptr;
}

TEST(DirectSoundTest, DeviceNeedsComAndInitialisationInOrder) {
  void* out = nullptr;
  EXPECT_EQ(CoCreateInstance(CLSID_DirectSound, nullptr, CLSCTX_INPROC_SERVER, IID_IDirectSound, &out),
            CO_E_NOTINITIALIZED);
  ComScope com;
  // A baseline, so that the later checks compare differences and do not depend on a count of zero.
  const int devicesBefore = platform::testing::LiveDirectSoundDevices();
  IDirectSound* ds = NewDevice();
  ASSERT_NE(ds, nullptr);
  EXPECT_EQ(platform::testing::LiveDirectSoundDevices(), devicesBefore + 1);
  DSCAPS caps{};
  caps.dwSize = sizeof(caps);
  EXPECT_EQ(ds->GetCaps(&caps), DSERR_UNINITIALIZED);
  EXPECT_EQ(ds->SetCooperativeLevel(nullptr, DSSCL_PRIORITY), DSERR_UNINITIALIZED);
  EXPECT_EQ(ds->Initialize(nullptr), DS_OK);
  EXPECT_EQ(ds->Initialize(nullptr), DSERR_ALREADYINITIALIZED);
  // GetCaps checks the size the caller states before it fills the structure. 12 is less than
  // sizeof(DSCAPS), so the full size has to be put back before the real query.
  caps.dwSize = 12;
  EXPECT_EQ(ds->GetCaps(&caps), DSERR_INVALIDPARAM);
  caps.dwSize = sizeof(caps);
  ASSERT_EQ(ds->GetCaps(&caps), DS_OK);
  EXPECT_NE(caps.dwFlags & DSCAPS_SECONDARY16BIT, 0u);
  EXPECT_EQ(caps.dwMaxHwMixingAllBuffers, 0u);

  // The primary buffer takes its format only at the priority level.
  DSBUFFERDESC primaryDesc{};
  primaryDesc.dwSize = sizeof(primaryDesc);
  // A primary buffer is described without a size or a format, so both stay zero here. The format
  // is set afterwards through SetFormat.
  primaryDesc.dwFlags = DSBCAPS_PRIMARYBUFFER | DSBCAPS_CTRLVOLUME;
  IDirectSoundBuffer* primary = nullptr;
  ASSERT_EQ(ds->CreateSoundBuffer(&primaryDesc, &primary, nullptr), DS_OK);
  const WAVEFORMATEX cd = Pcm(2, 16, 44100);
  // The same SetFormat call is tried at both levels, so the level is the one thing that differs
  // between refusal and success.
  ASSERT_EQ(ds->SetCooperativeLevel(nullptr, DSSCL_NORMAL), DS_OK);
  EXPECT_EQ(primary->SetFormat(&cd), DSERR_PRIOLEVELNEEDED);
  ASSERT_EQ(ds->SetCooperativeLevel(nullptr, DSSCL_PRIORITY), DS_OK);
  EXPECT_EQ(primary->SetFormat(&cd), DS_OK);
  WAVEFORMATEX read{};
  DWORD written = 0;
  EXPECT_EQ(primary->GetFormat(&read, sizeof(read), &written), DS_OK);
  // WAVEFORMATEX is packed: 2 + 2 + 4 + 4 + 2 + 2 bytes and the 2 of cbSize make 18.
  EXPECT_EQ(written, 18u);
  EXPECT_EQ(read.nSamplesPerSec, 44100u);
  EXPECT_EQ(primary->Play(0, 0, DSBPLAY_LOOPING), DS_OK);
  primary->Release();
  ds->Release();
  EXPECT_EQ(platform::testing::LiveDirectSoundDevices(), devicesBefore);
}

TEST(DirectSoundTest, SecondaryBuffersLockControlPlayAndGetLost) {
  ComScope com;
  IDirectSound* ds = NewDevice();
  ASSERT_NE(ds, nullptr);
  ASSERT_EQ(ds->Initialize(nullptr), DS_OK);
  struct Refused {
    const char* name;
    WAVEFORMATEX format;
    DWORD bytes;
  };
  // With two 16-bit channels a frame is 2 * 16 / 8 = 4 bytes, so 3 bytes do not hold even one
  // frame.
  const Refused refused[] = {
      {"three channels", Pcm(3, 16, 22050), 1024},
      {"24-bit samples", Pcm(2, 24, 22050), 1024},
      {"no bytes", Pcm(2, 16, 22050), 0},
      {"too small", Pcm(2, 16, 22050), 3},
  };
  for (const Refused& r : refused) EXPECT_EQ(NewBuffer(ds, DSBCAPS_CTRLVOLUME, r.bytes, r.format), nullptr) << r.name;

  // Volume and notification are requested, pan and frequency are left out on purpose: the control
  // table below expects those two to be refused. 1000 bytes are 250 frames of 4.
  IDirectSoundBuffer* b = NewBuffer(ds, DSBCAPS_CTRLVOLUME | DSBCAPS_CTRLPOSITIONNOTIFY, 1000, Pcm(2, 16, 22050));
  ASSERT_NE(b, nullptr);
  void* first = nullptr;
  void* second = nullptr;
  DWORD firstBytes = 0, secondBytes = 0;
  // The range runs past the end and wraps: 800 to 999 gives 200 bytes in the first part, and the
  // other 200 start again at offset 0.
  ASSERT_EQ(b->Lock(800, 400, &first, &firstBytes, &second, &secondBytes, 0), DS_OK);
  EXPECT_EQ(firstBytes, 200u);
  EXPECT_EQ(secondBytes, 200u);
  EXPECT_EQ(b->Unlock(first, firstBytes, second, secondBytes), DS_OK);
  // Offsets run from 0 to 999 and a lock may cover at most 1000 bytes, so this offset and the next
  // length are each one too many.
  EXPECT_EQ(b->Lock(1000, 1, &first, &firstBytes, &second, &secondBytes, 0), DSERR_INVALIDPARAM);
  EXPECT_EQ(b->Lock(0, 1001, &first, &firstBytes, &second, &secondBytes, 0), DSERR_INVALIDPARAM);

  struct Control {
    const char* name;
    HRESULT result;
    HRESULT expected;
  };
  // The calls run here, from top to bottom, while the array is being filled; the loop below merely
  // compares the stored results. Volume is an attenuation, so 0 is the loudest value and 1 is out
  // of range.
  const Control controls[] = {
      {"volume at the floor", b->SetVolume(DSBVOLUME_MIN), DS_OK},
      {"volume above 0", b->SetVolume(1), DSERR_INVALIDPARAM},
      {"pan without its control", b->SetPan(0), DSERR_CONTROLUNAVAIL},
      {"frequency without its control", b->SetFrequency(44100), DSERR_CONTROLUNAVAIL},
      {"position past the end", b->SetCurrentPosition(1000), DSERR_INVALIDPARAM},
  };
  for (const Control& c : controls) EXPECT_EQ(c.result, c.expected) << c.name;

  void* notify = nullptr;
  EXPECT_EQ(b->QueryInterface(IID_IDirectSoundNotify, &notify), S_OK);
  ASSERT_NE(notify, nullptr);
  // QueryInterface added a reference, which must be given back or the buffer would outlive its own
  // Release below.
  static_cast<IDirectSoundNotify*>(notify)->Release();

  DWORD status = 0;
  ASSERT_EQ(b->Play(0, 0, DSBPLAY_LOOPING), DS_OK);
  ASSERT_EQ(b->GetStatus(&status), DS_OK);
  EXPECT_EQ(status, DSBSTATUS_PLAYING | DSBSTATUS_LOOPING);
  // The loss strikes while the buffer loops, so the next status must have dropped the playing and
  // looping bits and hold the lost bit alone. Play and Lock are refused until Restore.
  platform::testing::LoseDirectSoundBuffers();
  ASSERT_EQ(b->GetStatus(&status), DS_OK);
  EXPECT_EQ(status, DSBSTATUS_BUFFERLOST);
  EXPECT_EQ(b->Play(0, 0, 0), DSERR_BUFFERLOST);
  EXPECT_EQ(b->Lock(0, 4, &first, &firstBytes, nullptr, nullptr, 0), DSERR_BUFFERLOST);
  EXPECT_EQ(b->Restore(), DS_OK);
  EXPECT_EQ(b->Play(0, 0, 0), DS_OK);
  // Taken while b is still alive, so its release has to lower the count by exactly one.
  const int buffers = platform::testing::LiveDirectSoundBuffers();
  b->Release();
  EXPECT_EQ(platform::testing::LiveDirectSoundBuffers(), buffers - 1);
  ds->Release();
}

}  // namespace
