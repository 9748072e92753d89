// Test hooks of the software Direct3D device. The game never calls these; tests use them to shape the device
// (capabilities, refusals, loss, strict reset) and to look at what it drew.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/d3d8/d3d8.h"

namespace platform::d3d8::testing {

// Edits the capabilities every device reports (after the defaults are filled). nullptr restores the defaults.
void SetCapsOverride(std::function<void(D3DCAPS8&)> edit);
// Asked at each IDirect3D8::CheckDeviceFormat; returning true refuses the format with D3DERR_NOTAVAILABLE.
// nullptr restores the device's own answers.
void SetFormatRefusal(std::function<bool(D3DFORMAT format, DWORD usage)> refuse);
// While true, Direct3DCreate8 returns null.
void SetDirect3DUnavailable(bool unavailable);
// Asked at each IDirect3D8::CreateDevice; returning true refuses it with D3DERR_NOTAVAILABLE.
void SetCreateDeviceRefusal(std::function<bool(D3DDEVTYPE type, DWORD behaviorFlags)> refuse);

// Device loss for every device: Lost makes TestCooperativeLevel, Present and Reset give D3DERR_DEVICELOST;
// NotReset makes TestCooperativeLevel give D3DERR_DEVICENOTRESET until a Reset succeeds (which returns the
// state to None).
enum class DeviceLoss { None, Lost, NotReset };
void SetDeviceLoss(DeviceLoss loss);
DeviceLoss GetDeviceLoss();

// Strict reset: Reset fails with D3DERR_INVALIDCALL while a DEFAULT-pool resource of the device lives.
void SetStrictReset(bool strict);
// DEFAULT-pool resources of a device still alive.
int LiveDefaultPoolResources(IDirect3DDevice8* device);

// The total texture memory the device reports (GetAvailableTextureMem; the DirectDraw figure reads it too).
void SetTextureMemory(std::uint64_t bytes);

// Bytes held by every live surface, texture, vertex buffer and back buffer.
std::uint64_t LiveResourceBytes();

// Forces every draw through the generic span routine (to compare the fast paths with it).
void SetForceGenericPath(bool force);
// Draw groups (draw_group_calls.h), and the device's keeping of runs of fixed-function draws into one target, on
// (the default) or off: off, every draw is drawn at once, one by one.
void SetDrawGroups(bool on);

// Frames of the back buffer recorded and drawn again at their present only where they changed (on by default);
// off, every clear and draw is done at once (the reference the tests compare with).
void SetFrameRecording(bool on);
// Rows the device's last present drew from its recorded frame (0: nothing changed, or not recorded).
std::uint32_t RowsDrawnAtLastPresent(IDirect3DDevice8* device);

// Bytes held by the device's kept draws and clears (draw groups), not yet drawn.
std::uint64_t KeptDrawBytes(IDirect3DDevice8* device);

// Row workers asleep now (waiting to be woken for a job), and sleeping row workers woken for jobs so far.
int RowWorkersAsleep();
std::uint64_t RowWorkersWoken();

// Whether the row workers follow the machine's load (RowsBusy: on a machine busy with other work draws stay on the
// calling thread and are not kept): on by default. Off, they draw as on a quiet machine, for the tests that check
// the draw groups and the split of work, which a machine loaded by other tests would otherwise change.
void SetMachineLoadFollowed(bool on);

// Threads a draw may use for now, the calling thread included: the row workers, fewer while other programs take
// processors (1 while they fill the machine).
int RowThreadsAllowed();

// Splits every draw into this many bands of rows on the row workers, whatever its size; 0 restores the
// automatic choice (large draws only).
void SetDrawBands(int bands);

// Writes the back buffer of presented frame `frame` (1 = the first Present) to `path` as a BMP; the same as
// the environment variable ORVANE_SNAPSHOT=<frame>:<file.bmp> (which may list several, separated by ";"). An empty path hands the choice back to
// the environment variable (read at each Present).
void SetFrameDump(std::uint64_t frame, const std::string& path);
// Frames presented by all devices since the start.
std::uint64_t PresentedFrames();

// Reads any surface (render targets and the back buffer included) as A8R8G8B8 rows, width × height values.
bool ReadSurface(IDirect3DSurface8* surface, std::vector<std::uint32_t>* argb, UINT* width, UINT* height);

// Asked at each lock of a texture with the description of its level; returning true fails the lock with
// D3DERR_INVALIDCALL. nullptr ends it.
void SetTextureLockRefusal(std::function<bool(const D3DSURFACE_DESC& level)> refuse);

}  // namespace platform::d3d8::testing
