// orvane-settings: sets entries of the game's settings record and saves it, for starting the game in a chosen
// window type or screen mode without a settings screen. The record is the one the game reads at start:
// "save/cfg.sav" (with "read.sav") in the user data folder ($XDG_DATA_HOME/Dunmel, else ~/.local/share/Dunmel).
// Entries not named keep their stored values (the defaults when no record is stored), and so does the progress.
//   orvane-settings [screen-mode=0|16|32] [window-type=0|1|2|10|11|12] [<entry>=<value>...] [global<n>=<value>...]
// A global entry is one of the record's global table (global4=1: the game has been started before, so it
// starts in the stored window type rather than the safe display of a first start).
// seen=<picture> marks a gallery picture seen, named as "cfg\cg_view.ini" of the current folder names it (run it in
// the game's folder: orvane-settings 'seen=ev\ev_kaede01.bmp'); heard=<track> likewise marks a music-room track
// heard, named as "cfg\sound_view.ini" names it ('heard=bgm\music01.ogg'); read=<scenario> marks a scenario file
// read to its end, named as the story plays it ('read=scr\qwib_H01.txt').
// Prints the record's file and the screen mode and window type saved. A stored record that cannot be read is
// left as it is (exit 1) rather than replaced by defaults.
#include "platform/win32/codepage.h"
#include "platform/win32/file.h"
#include "platform/win32/path.h"
#include "talk/record/config_data.h"
#include "talk/record/setting_index.h"

#include <cstdio>
#include <cstdlib>
#include <string>

namespace Setting = VaduZiriZOV4er::GameLibrary::Setting;

namespace {

// The record's file as the terminal shows it: its Linux path, in UTF-8.
std::string RecordFile() {
  return platform::TextForPeople(platform::PathForPeople(VaduZiriZOV4er::GameLibrary::CConfigData::GetConfigPath()));
}

int Usage() {
  std::fprintf(stderr,
               "usage: orvane-settings [screen-mode=0|16|32] [window-type=0|1|2|10|11|12] [<entry>=<value>...] "
               "[global<n>=<value>...] [seen=<picture>...] [heard=<track>...] [read=<scenario>...]\n");
  return 2;
}

bool ParseInt(const std::string& text, long* value) {
  if (text.empty()) return false;
  char* end = nullptr;
  *value = std::strtol(text.c_str(), &end, 10);
  return *end == '\0' && *value >= -2147483647L - 1 && *value <= 2147483647L;
}

}  // namespace

int main(int argc, char** argv) {
  VaduZiriZOV4er::GameLibrary::CConfigData config;
  if (!config.Load(false) && GetFileAttributesA(config.GetConfigPath().c_str()) != INVALID_FILE_ATTRIBUTES) {
    std::fprintf(stderr, "orvane-settings: cannot read %s; it is left as it is\n", RecordFile().c_str());
    return 1;
  }
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    const std::size_t equals = arg.find('=');
    if (equals == std::string::npos) return Usage();
    const std::string name = arg.substr(0, equals);
    if (name == "seen") {
      const std::string picture = arg.substr(equals + 1);
      config.MarkCgViewed(picture);
      if (!config.IsCgViewed(picture)) {
        std::fprintf(stderr, "orvane-settings: %s is not a picture of cfg\\cg_view.ini here\n", picture.c_str());
        return 1;
      }
      continue;
    }
    if (name == "read") {
      const std::string scenario = arg.substr(equals + 1);
      if (scenario.empty()) return Usage();
      config.GetReadChecker().SetAllRead(scenario);
      continue;
    }
    if (name == "heard") {
      const std::string track = arg.substr(equals + 1);
      config.MarkSoundHeard(track);
      const auto& table = config.GetSoundViewTable();
      bool marked = false;
      for (std::size_t n = 0; n < table.size() && !marked; ++n) {
        marked = table[n].file == track && config.GetSoundHeard(static_cast<int>(n)) != 0;
      }
      if (!marked) {
        std::fprintf(stderr, "orvane-settings: %s is not a track of cfg\\sound_view.ini here\n", track.c_str());
        return 1;
      }
      continue;
    }
    long value = 0;
    if (!ParseInt(arg.substr(equals + 1), &value)) return Usage();
    long entry = 0;
    if (name.rfind("global", 0) == 0) {
      if (!ParseInt(name.substr(6), &entry) || entry < 0 || entry >= VaduZiriZOV4er::GameLibrary::CConfigData::kGlobalCount)
        return Usage();
      config.SetGlobal(static_cast<int>(entry), static_cast<std::int32_t>(value));
      continue;
    }
    if (name == "screen-mode") {
      entry = Setting::kScreenMode;
    } else if (name == "window-type") {
      entry = Setting::kWindowType;
    } else if (!ParseInt(name, &entry) || entry < 0 || entry >= VaduZiriZOV4er::GameLibrary::CConfigData::kSettingCount) {
      return Usage();
    }
    config.SetSetting(static_cast<int>(entry), static_cast<std::int32_t>(value));
  }
  if (const int kept = config.KeepSettingsInRange(); kept != 0) {
    std::fprintf(stderr, "orvane-settings: %d value(s) outside their range were kept inside it\n", kept);
  }
  if (!config.Save()) {
    std::fprintf(stderr, "orvane-settings: cannot write %s\n", RecordFile().c_str());
    return 1;
  }
  std::printf("%s: screen mode %d, window type %d\n", RecordFile().c_str(),
              config.GetSetting(Setting::kScreenMode), config.GetSetting(Setting::kWindowType));
  return 0;
}
