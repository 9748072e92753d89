// The named entries of the settings block (CConfigData, 1,000 int32 values): entry n is the n-th value.
// Every caller names settings through this list.
#pragma once

namespace VaduZiriZOV4er::GameLibrary::Setting {

enum Index : int {
  kScreenMode = 0,         // 0 window; 16 or 32 full screen at that colour depth
  kEffects = 1,            // 1: in-motions, animations, transitions and motion blur play; 0: changes are immediate
  kWait = 2,               // 0: the scripts' waits are dropped unless fixed
  kTextSpeed = 4,          // 0-100
  kAutoSpeed = 5,          // 0-100; 100 = no wait after a message
  kWindowOpacity = 6,      // message window opacity in percent
  kSkipStopsAtUnread = 7,  // 1: skipping stops at text not read yet
  kCancelAction = 8,       // 0 default, 1 settings screen, 2 skip while held, 3 save screen, 4 load screen
  kEffectSpeed = 9,        // percent, 0-200
  kHelpCaptions = 10,      // button help captions shown
  kConfirm = 11,           // 1: confirmation windows are asked; 0: they answer yes at once
  kReserved12 = 12,        // kept through save and load, read by no one here
  kVoiceCut = 13,          // the message voice stops when the reader moves on
  kLeavingForTitle = 14,   // set while the talk scene leaves for the title screen (cuts the voice as kVoiceCut)
  kKeySwap = 15,           // 0: Space on logical key 0 and Return on key 1; 1: swapped
  kSafeDisplay = 16,       // 1: the next start falls back to the safe display
  kMovie = 19,             // 0: movie layers are recorded by name instead of played
  kMasterVolume = 20,      // 0-100
  kCategoryVolume = 21,    // + category 0-4 (music, effects, effects 2, voices, voices 2): 0-100
  kMusicRoomVolume = 26,   // 0-100
  kReserved27 = 27,
  kUseWindowType = 30,  // 0: the window opens at 800 x 600 whatever the window type
  kCategorySwitch = 31,  // + category 0-4: on/off
  kMasterSwitch = 36,    // on/off, multiplied into every volume
  kMenuCallState = 40,   // a story scene sets 5 when it calls a menu, a title 1 or 2; a called menu that
                         // returns steps 1 to 3, 2 to 4 and 5 to 6
  kReplayGalleryEntry = 41,   // the replay gallery's selected entry, raised by 100 while its replay runs
  kKeepRunningInactive = 42,  // keep running while the window is inactive (in a window only)
  kCgVariant = 43,   // costume variant of gallery images, 0-4
  kWindowType = 50,  // see CConfigData::UpdateScreenSize; -1 not chosen yet
  kWindowType2 = 51,       // the window type chosen on the start-up screen
  kAltMessageLayout = 52,  // 1: the alternative message-window layout
  kWidthClass = 53,        // 0: 1280, 1: 1024, 2: 800 pixels wide
  kNeverRunInactive = 55,  // non-zero: the game never keeps running while the window is inactive
  kVoiceSwitch = 100,      // + voice type 0-99: that type's voices on/off
  kVoiceSwitchEnd = 200,
  kWindowChangeMark = 205, // the configuration screen's mark across a window-size change; the menu bar's
                           // title question clears it
  kMovieNoResume = 334,    // non-zero: activating the window does not resume a paused movie
  kMovieLoadMark = 335,    // cleared whenever a movie file loads
};

// The volume and switch of a sound category 0-4.
constexpr int CategoryVolume(int category) { return kCategoryVolume + category; }
constexpr int CategorySwitch(int category) { return kCategorySwitch + category; }
constexpr int kCategoryCount = 5;

}  // namespace VaduZiriZOV4er::GameLibrary::Setting
