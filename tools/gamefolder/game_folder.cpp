/*
 * Lays out a folder to start the game from, borrowing the resource directories of an existing game
 * folder through links and writing its own settings, button table, button picture and compiled
 * first scenario. LayTalkFolder drives this and ends with WriteBmp and WriteScenario, whose
 * failures it passes on as false. StoreStartedRecord works apart from the folder and saves a
 * configuration record built from defaults.
 */
#include "tools/gamefolder/game_folder.h"

#include "game/app/app.h"
#include "talk/record/setting_index.h"
#include "tools/scenario/scenario_source.h"

#include <algorithm>
#include <fstream>
#include <iterator>
#include <regex>
#include <vector>

namespace orvane_folder {

namespace fs = std::filesystem;

bool WriteScenario(const fs::path& folder, const std::string& name, const std::string& source, std::string* error) {
  const fs::path scr = folder / "scr";
  std::error_code ec;
  fs::create_directories(scr, ec);
  // The unnamed stream is closed at the end of this statement, so the source is on disk before the
  // compile step opens it by name.
  std::ofstream(scr / (name + ".scn"), std::ios::binary) << "orvane-scenario 1\n" << source;
  return VaduZiriZOV4er::Tools::CompileScenarioFile((scr / (name + ".scn")).string(), (scr / (name + ".txt")).string(),
                                                    VaduZiriZOV4er::Tools::ScenarioMessageLayout{}, error);
}

bool WriteBmp(const fs::path& path, int width, int height, std::uint32_t rgb) {
  if (width <= 0 || height <= 0) return false;
  std::error_code ec;
  fs::create_directories(path.parent_path(), ec);
  // BMP rows are padded to a multiple of four bytes: width 5 needs 15 bytes and takes 16, width 60
  // needs 180 and stays at 180.
  const int pitch = (width * 3 + 3) & ~3;
  // The pixels follow a 14-byte file header and a 40-byte info header. The buffer starts zeroed,
  // so header fields not set below stay 0, which for compression means plain pixels.
  const std::uint32_t size = 54u + static_cast<std::uint32_t>(pitch * height);
  std::vector<std::uint8_t> bytes(size, 0);
  auto put32 = [&bytes](std::size_t at, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) bytes[at + i] = static_cast<std::uint8_t>(v >> (8 * i));
  };
  bytes[0] = 'B';
  bytes[1] = 'M';
  put32(2, size);
  put32(10, 54);
  put32(14, 40);
  put32(18, static_cast<std::uint32_t>(width));
  put32(22, static_cast<std::uint32_t>(height));
  bytes[26] = 1;
  bytes[28] = 24;
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      std::uint8_t* p = &bytes[54 + static_cast<std::size_t>(y * pitch + x * 3)];
      // BMP stores blue first, so the low byte of 0xRRGGBB leads.
      p[0] = static_cast<std::uint8_t>(rgb);
      p[1] = static_cast<std::uint8_t>(rgb >> 8);
      p[2] = static_cast<std::uint8_t>(rgb >> 16);
    }
  }
  std::ofstream out(path, std::ios::binary);
  out.write(reinterpret_cast<const char*>(bytes.data()), size);
  return static_cast<bool>(out);
}

bool LayTalkFolder(const fs::path& gameDir, const fs::path& start, const std::string& appName,
                   const std::string& firstFile, std::string* error) {
  std::error_code ec;
  fs::create_directories(start / "cfg", ec);
  for (const auto& entry : fs::directory_iterator(gameDir, ec)) {
    const std::string name = entry.path().filename().string();
    // cfg and scr are not linked because files are written into them below, and through a link
    // those writes would land in gameDir.
    if (!entry.is_directory() || name == "cfg" || name == "scr" || name == "CMakeFiles") continue;
    // obj becomes a real directory with one link per file, so a file newly created in it stays
    // under start.
    if (name == "obj") {
      fs::create_directories(start / name, ec);
      for (const auto& file : fs::directory_iterator(entry.path(), ec))
        if (!fs::exists(fs::symlink_status(start / name / file.path().filename())))
          fs::create_symlink(file.path(), start / name / file.path().filename(), ec);
      continue;
    }
    // symlink_status looks at the link itself, so a dangling link also counts as present.
    if (!fs::exists(fs::symlink_status(start / name))) fs::create_directory_symlink(entry.path(), start / name, ec);
  }
  std::ifstream sample(gameDir / "cfg" / "init.ini", std::ios::binary);
  const std::string settings((std::istreambuf_iterator<char>(sample)), std::istreambuf_iterator<char>());
  // A missing file and an empty one both end up here as an empty string.
  if (settings.empty()) {
    if (error != nullptr) *error = "no settings beside the program in " + gameDir.string();
    return false;
  }
  std::ofstream(start / "cfg" / "init.ini", std::ios::binary)
      << std::regex_replace(settings, std::regex("AppName[^\r\n]*"), "AppName " + appName);
  // The order matters: kToggles below holds positions in this list, 6 for Auto, 7 for Skip and 14
  // for System.
  static const char* const kKinds[] = {"Save", "Load",   "QuickSave", "QuickLoad", "BackSelection",
                                       "NextSelection", "Auto", "Skip", "HideWin", "Config",
                                       "Title", "Exit",   "LogMode",   "Voice",     "System"};
  // Auto, skip and the button plate toggle; the others come up by themselves.
  constexpr int kToggles[] = {6, 7, 14};
  std::ofstream buttons(start / "cfg" / "msg_button.ini", std::ios::binary);
  for (int i = 0; i < static_cast<int>(std::size(kKinds)); ++i) {
    const int mode = std::find(std::begin(kToggles), std::end(kToggles), i) != std::end(kToggles) ? 2 : 1;
    // Buttons stand 80 apart from x = 20, so the last one, i = 14, is at 1140.
    buttons << "#under2\t" << kKinds[i] << "\r\ntb\\btn.bmp\r\n" << mode << "\r\n" << 20 + 80 * i << "\t600\r\n1\t5\r\n"
            << "0\t0\r\n0\t1\r\n0\t2\r\n0\t3\r\n0\t4\r\n##\r\n";
  }
  buttons.close();
  if (!WriteBmp(start / "tb" / "btn.bmp", 60, 250, 0x808080)) {
    if (error != nullptr) *error = "cannot write the button picture";
    return false;
  }
  return WriteScenario(start, "SCENE01_00", firstFile, error);
}

bool StoreStartedRecord(const std::function<void(VaduZiriZOV4er::GameLibrary::CConfigData&)>& change) {
  VaduZiriZOV4er::GameLibrary::CConfigData record;
  record.SetDefaults();
  record.SetSetting(VaduZiriZOV4er::GameLibrary::Setting::kWindowType, 12);
  record.SetGlobal(CApp::GI_STARTED_BEFORE, 1);
  // Runs after the defaults and both presets, so the caller can override any of them; an empty
  // function is skipped.
  if (change) change(record);
  return record.Save();
}

}  // namespace orvane_folder
