// Start folders for running the game inside a test or benchmark process: compiled scenarios and plain pictures
// laid into a folder, a talk start folder over the sample data beside the program, and the settings record
// stored for the next start. Nothing here runs the game.
#pragma once

#include "talk/record/config_data.h"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>

namespace orvane_folder {

// A scenario source (UTF-8) compiled to "scr\<name>.txt" under the folder; false with the error.
bool WriteScenario(const std::filesystem::path& folder, const std::string& name, const std::string& source,
                   std::string* error);

// A 24-bit BMP of one colour (0xRRGGBB); false when it cannot be written.
bool WriteBmp(const std::filesystem::path& path, int width, int height, std::uint32_t rgb);

// A start folder over the sample data laid beside the program in gameDir: its folders linked (the "obj" folder
// as a folder of its own with its files linked, so that pictures can be added), its settings under the
// application name appName, a button declaration with every window button in a row at y = 600 (one 60 x 50 look
// each over "tb\btn.bmp", ids 0-14 from x = 20 in steps of 80) and the story's first file "scr\SCENE01_00.txt"
// compiled from firstFile. Laying the same folder again keeps what is there. False with the error.
bool LayTalkFolder(const std::filesystem::path& gameDir, const std::filesystem::path& start,
                   const std::string& appName, const std::string& firstFile, std::string* error);

// Stores a settings record for the next start (in the user data folder of XDG_DATA_HOME): the defaults, started
// before, in a window of type 12, then the change. False when it cannot be saved.
bool StoreStartedRecord(const std::function<void(VaduZiriZOV4er::GameLibrary::CConfigData&)>& change = nullptr);

}  // namespace orvane_folder
