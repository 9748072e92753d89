// Writes the game's settings record ("cfg.sav") into a user data folder, as a previous run would have left it:
// the defaults with the given entries changed.
#pragma once

#include "talk/record/config_data.h"

#include <cstdint>
#include <cstdlib>
#include <initializer_list>
#include <string>
#include <utility>

namespace orvane_test {

// dataHome is the folder that stands for $XDG_DATA_HOME in the game's run; false when the record could not be
// written. The test process's own XDG_DATA_HOME is put back afterwards. seenPictures are gallery pictures (files as
// "cfg\cg_view.ini" names them) marked seen and heardTracks music-room tracks (files as "cfg\sound_view.ini" names
// them) marked heard; the tables are read from the current folder, so a caller that marks pictures or tracks stands
// in the program's folder.
inline bool StoreSettingsRecord(const std::string& dataHome, std::initializer_list<std::pair<int, std::int32_t>> entries,
                                std::initializer_list<std::string> seenPictures = {},
                                std::initializer_list<std::string> heardTracks = {}) {
  const char* home = std::getenv("XDG_DATA_HOME");
  const bool hadHome = home != nullptr;
  const std::string previous = hadHome ? home : "";
  setenv("XDG_DATA_HOME", dataHome.c_str(), 1);
  bool saved = false;
  {
    VaduZiriZOV4er::GameLibrary::CConfigData record;
    record.SetDefaults();
    for (const auto& [entry, value] : entries) record.SetSetting(entry, value);
    for (const std::string& picture : seenPictures) record.MarkCgViewed(picture);
    for (const std::string& track : heardTracks) record.MarkSoundHeard(track);
    saved = record.Save();
  }
  if (hadHome) setenv("XDG_DATA_HOME", previous.c_str(), 1);
  else unsetenv("XDG_DATA_HOME");
  return saved;
}

}  // namespace orvane_test
