// Test hooks of the platform layer. The game never calls these; tests use them to make the platform
// deterministic (clock, sleep) and to observe what it does (debugger output, COM balance).
// The software Direct3D device's hooks (caps, loss, strict reset, frame dump ...) are in platform/d3d8/testing.h.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/win32/types.h"

class IDirectSound;
class IDirectSoundBuffer;
struct OSVERSIONINFOA;

namespace platform::testing {

// Replaces the version record of GetVersionExA: fill gets the record cleared but for its size field (148 or
// 156 bytes) and returns false to refuse it. Pass nullptr to restore the platform's own record.
void SetVersionQuery(std::function<bool(OSVERSIONINFOA* info)> fill);

// Replaces the millisecond clock behind GetTickCount/timeGetTime. Pass nullptr to restore the real clock.
void SetClock(std::function<std::uint32_t()> clock);
// Replaces Sleep. Pass nullptr to restore the real sleep.
void SetSleep(std::function<void(std::uint32_t)> sleep);

// While set, OutputDebugStringA hands each text (CP932, as given) to the capture instead of stderr.
void SetDebugOutputCapture(std::function<void(const std::string&)> capture);

// Number of CoInitialize calls not yet matched by CoUninitialize on the calling thread.
int ComInitCount();

// Minimum period that timeGetDevCaps reports (1 by default); 0 makes the timer capabilities unavailable.
void SetTimerMinPeriod(std::uint32_t ms);
// Number of timeBeginPeriod requests not yet ended by timeEndPeriod.
int TimerPeriodCount();

// Fault injection for ReadFile/WriteFile: called before each transfer with write = true for WriteFile and the
// byte count asked for; returns how many bytes the call may move (fewer gives a short transfer) or -1 to make
// the call fail. Pass nullptr to remove it.
void SetFileTransferHook(std::function<std::int64_t(bool write, std::uint32_t requested)> hook);

// Refuses CreateFileA of the native paths the hook names with ERROR_ACCESS_DENIED, as the system refuses a file
// the user may not read or write (tests run as root, whom permission bits do not stop); renames and deletes
// still work, as they do for such a file. Pass nullptr to remove it.
void SetOpenDenied(std::function<bool(const std::string& nativePath)> hook);

// Replaces the free-space query of GetDiskFreeSpaceExA: gets the path as given, stores the bytes free and
// returns true, or false to make the query fail. Pass nullptr to restore the real query.
void SetDiskFreeSpace(std::function<bool(const std::string& path, std::uint64_t* freeBytes)> hook);
// Decides, for GetDriveTypeA, whether the file system holding a native path is read-only (reported as a CD-ROM
// drive) instead of the file system's own flag. Pass nullptr to restore the real query.
void SetReadOnlyFileSystem(std::function<bool(const std::string& nativePath)> hook);
// The folder that holds the users' private lock folders ("orvane-<uid>") when XDG_RUNTIME_DIR is not set;
// "" restores /tmp.
void SetNamedObjectTempFolder(const std::string& folder);

// Drives modal dialogs headlessly: called with the dialog after its WM_INITDIALOG (the driver clicks with
// platform::dialog::Command and reads the controls); a dialog still open afterwards is closed. nullptr: none.
void SetDialogDriver(std::function<void(HWND dialog)> driver);
// With true, a dialog in an SDL window that its driver left open runs its window's message loop (also on
// SDL's dummy driver), so that events the driver pushed reach it as clicks and keys.
void SetDialogLoopAfterDriver(bool loop);
// Types into a running dialog as its window would take the keys: the edit of id (0: the focused one) takes the
// focus, then each byte of keys goes in as typed ('\b' Backspace, '\t' Tab, '\r' Enter, which presses the
// default button, '\x1b' Escape). False when the dialog is not running or id names no edit.
bool TypeInDialog(HWND dialog, int id, const std::string& keys);

// Answers the folder chooser instead of showing it: gets the title and the initial folder, stores the chosen
// folder and returns true, or returns false for Cancel. nullptr: none.
void SetFolderChooser(std::function<bool(const std::string& title, const std::string& initial, std::string* chosen)>);

// Records the argument vector ("xdg-open", target) that ShellExecuteA would start, instead of starting it
// (the call then succeeds). nullptr: start the opener again.
void SetOpenerHook(std::function<void(const std::vector<std::string>& argv)> hook);

// ---- GDI ----
// Bits per pixel the screen reports (GetDeviceCaps BITSPIXEL of a screen context); 0 restores the default 32.
void SetScreenBitsPerPixel(int bits);
// Device contexts (screen and memory) that exist now.
int LiveDeviceContexts();
// Bitmaps and fonts that exist now (stock objects not counted).
int LiveGdiObjects();
// Number of GdiFlush calls so far.
int GdiFlushCount();

// ---- DirectDraw ----
// Calls of the DirectDraw stub that are made to fail. Default: none.
struct DirectDrawFaults {
  bool createInstance = false;      // CoCreateInstance of the DirectDraw class
  bool halInitialize = false;       // Initialize with the display driver
  bool helInitialize = false;       // Initialize with software emulation
  bool createClipper = false;
  bool clipperSetHWnd = false;
  bool videoMemorySurface = false;  // CreateSurface asking for video memory
  bool systemMemorySurface = false; // CreateSurface asking for system memory
  bool getSurfaceDesc = false;
  bool lock = false;
  bool getDC = false;
  bool availableVidMem = false;
};
void SetDirectDrawFaults(const DirectDrawFaults& faults);
// The texture memory (total, free; bytes) that GetAvailableVidMem reports. Default 256 MiB both.
void SetDirectDrawTextureMemory(std::uint32_t total, std::uint32_t free);
// Makes newly created surfaces report this pixel format instead of the one asked for; bitCount 0 ends it.
void SetDirectDrawSurfaceFormat(std::uint32_t bitCount, std::uint32_t red, std::uint32_t green, std::uint32_t blue);
// DirectDraw surfaces (IDirectDrawSurface7 objects) that exist now.
int LiveDirectDrawSurfaces();

// ---- windows and input ----
// Answers message boxes instead of showing them: gets the CP932 text, caption and MB_* type, returns the
// button (IDOK, IDYES ...). Pass nullptr to remove. Without one, ORVANE_MESSAGEBOX_ANSWER is consulted.
void SetMessageBoxResponder(std::function<int(const std::string& text, const std::string& caption, UINT type)>);
// Asked before each attempt to show a box through SDL; true makes that attempt fail as SDL failing on a
// display does (the box is then asked again, and at last drawn by the dialog host). nullptr ends it.
void SetMessageBoxFailure(std::function<bool()> fail);
// GetSystemMetrics(SM_SWAPBUTTON) reports swapped mouse buttons while set.
void SetSwapMouseButtons(bool swapped);
// Display modes the filter refuses fail ChangeDisplaySettingsA (also with CDS_TEST). nullptr: no filter.
void SetDisplayModeFilter(std::function<bool(DWORD width, DWORD height, DWORD bits)> accept);
// Takes the window type that the scripted input's "window-type@<f>:<type>" item (ORVANE_INPUT) asks for: called
// with the type on the thread that presents frame f, after that frame. nullptr: the item does nothing.
void SetScriptedWindowTypeHandler(std::function<void(int type)> handler);
// Replaces the desktop's reported size (GetSystemMetrics, the display modes); 0 keeps the video driver's.
void SetDesktopSize(int width, int height);
// Clears the key state and the pointer position.
void ResetInputState();
// Synthesised input: real SDL events pushed into SDL's queue for the SDL window behind hwnd; the video thread
// turns them into messages at its next PeekMessageA. False when hwnd has no SDL window. Coordinates are in
// the SDL window's pixels; buttons are SDL's (1 left, 2 middle, 3 right); keys are SDL scancodes.
bool PushWindowEvent(HWND hwnd, int sdlWindowEvent);
bool PushQuit();
bool PushMouseMotion(HWND hwnd, int x, int y);
bool PushMouseButton(HWND hwnd, int button, bool down, int x, int y);
bool PushMouseWheel(HWND hwnd, int y);
bool PushKey(HWND hwnd, int scancode, bool down, bool repeat = false, unsigned modifiers = 0);
bool PushTextInput(HWND hwnd, const std::string& utf8);
// An input method's editing text with its cursor in characters (empty text: the composition ends).
bool PushTextEditing(HWND hwnd, const std::string& utf8, int cursor);

// Stands in for the last step of the windows' renderers: a present still fills the window's texture, then asking
// for vsync succeeds or fails as `acceptsVsync` says (the stand-in counts as a hardware renderer), and `present`
// runs instead of showing the picture (it may sleep, or move a test clock). nullptr present: none.
struct RendererStandIn {
  bool acceptsVsync = true;
  std::function<void()> present;
};
void SetRendererStandIn(RendererStandIn standIn);
// The name of the SDL renderer that shows the window's pictures ("" before its first present).
std::string SdlRendererName(HWND hwnd);

// Makes GetCommandLineA return line (CP932) instead of the process's own command line; nullptr restores it.
void SetCommandLine(const char* line);

// ---- DirectSound ----
// Calls of the DirectSound device that are made to fail. Default: none.
struct DirectSoundFaults {
  bool createInstance = false;   // CoCreateInstance of the DirectSound class
  bool initialize = false;       // Initialize of the device
  bool getCaps = false;
  bool priorityLevel = false;    // SetCooperativeLevel with DSSCL_PRIORITY
  bool normalLevel = false;      // SetCooperativeLevel with DSSCL_NORMAL
  bool primaryBuffer = false;    // CreateSoundBuffer of the primary buffer
  bool primarySetFormat = false;
  bool primaryPlay = false;
  bool secondaryBuffer = false;  // CreateSoundBuffer of a secondary buffer
  bool lock = false;             // Lock of a secondary buffer
};
void SetDirectSoundFaults(const DirectSoundFaults& faults);
// The device's capability flags and hardware mixing buffers (default: a software device, no hardware buffers).
void SetDirectSoundCaps(std::uint32_t flags, std::uint32_t maxHwMixingAllBuffers);
// Every live buffer reports itself lost until it is restored.
void LoseDirectSoundBuffers();
// One buffer reports itself lost (and stops) until it is restored.
void LoseDirectSoundBuffer(IDirectSoundBuffer* buffer);
// With true: every buffer of the device is lost, buffers made on it start lost, and Restore fails with
// DSERR_BUFFERLOST (Play and Lock keep failing) until the loss is lifted with false.
void SetDirectSoundDeviceLost(IDirectSound* device, bool lost);

// Where the DirectSound mixer plays. The choice takes effect when the output opens, with the first initialised
// device (so set it while no device is initialised).
enum class AudioOutput {
  Sdl,       // SDL's audio device (the default)
  Manual,    // a test output that mixes only when AdvanceAudio is called, and keeps what it mixed
  RealTime,  // a test output that mixes one period per period of real time on a thread of its own, and keeps
             // what it mixed (up to a minute)
  None,      // no driver at all: Initialize fails with DSERR_NODRIVER
};
void SetAudioOutput(AudioOutput output);
// Frames of one output period (1024 on the test outputs). A playing buffer's write cursor leads its play cursor
// by the source bytes of one period: ceil(period x frequency / 44100) frames, wrapped.
std::uint32_t AudioPeriodFrames();
// The manual output mixes exactly frames frames (44.1 kHz stereo) now and keeps them; false when it is not open.
bool AdvanceAudio(std::uint32_t frames);
// Hands over and clears what the test output kept: 16-bit samples, left and right interleaved.
std::vector<std::int16_t> TakeAudioOutput();
int LiveDirectSoundDevices();
int LiveDirectSoundBuffers();

// ---- DirectShow ----
// With true, source filters opened from now on offer one pin "Output" carrying both streams instead of one pin
// per stream (the sound's first).
void SetMovieSourceSinglePin(bool single);
// Bytes of sound (44.1 kHz, 16-bit stereo) that movie graphs have queued in the mixer and not yet played (the
// least over the live audio renderers; 0 without one).
std::uint32_t MovieSoundQueuedBytes();
// Called by every movie graph's decoding thread before each round of decoding (null: none); a hook that
// blocks stands for a decoder that falls behind.
void SetMovieDecodeHook(std::function<void()> hook);

}  // namespace platform::testing
