// orvane-settings: sets the named entries of the game's settings record in the user data folder and keeps the
// others; a malformed argument changes nothing.
#include "support/file_bytes.h"
#include "support/run_program.h"
#include "support/settings_record.h"
#include "support/temp_folder.h"
#include "talk/record/config_data.h"
#include "talk/record/setting_index.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

#ifdef ORVANE_SETTINGS_TOOL
namespace Setting = VaduZiriZOV4er::GameLibrary::Setting;

TEST(SettingsTool, SetsTheNamedEntriesAndKeepsTheOthers) {
  orvane_test::TempFolder tmp;
  ASSERT_TRUE(orvane_test::StoreSettingsRecord(tmp.Native(), {{Setting::kTextSpeed, 77}}));
  const char* home = std::getenv("XDG_DATA_HOME");
  const std::string previous = home != nullptr ? home : "";
  setenv("XDG_DATA_HOME", tmp.Native().c_str(), 1);
  auto stored = [](int entry) {
    VaduZiriZOV4er::GameLibrary::CConfigData record;
    return record.Load() ? record.GetSetting(entry) : -999;
  };

  // The record's file is named by its Linux path.
  const std::string out = tmp.Native() + "/out.txt", err = tmp.Native() + "/err.txt";
  const std::string native = tmp.Native() + "/Dunmel/save/cfg.sav";
  EXPECT_EQ(orvane_test::RunProgram({ORVANE_SETTINGS_TOOL, "screen-mode=32", "window-type=12", "16=1", "global4=1"},
                                    err, out),
            0);
  EXPECT_EQ(orvane_test::ReadFileBytes(out), native + ": screen mode 32, window type 12\n");
  VaduZiriZOV4er::GameLibrary::CConfigData withGlobal;
  ASSERT_TRUE(withGlobal.Load());
  EXPECT_EQ(withGlobal.GetGlobal(4), 1);
  EXPECT_EQ(stored(Setting::kScreenMode), 32);
  EXPECT_EQ(stored(Setting::kWindowType), 12);
  EXPECT_EQ(stored(Setting::kSafeDisplay), 1);
  EXPECT_EQ(stored(Setting::kTextSpeed), 77);
  for (const char* bad : {"window-type", "screen-mode=x", "1000=1", "global10000=1", "global=1", "globalx=1"})
    EXPECT_EQ(orvane_test::RunProgram({ORVANE_SETTINGS_TOOL, "screen-mode=0", bad}), 2) << bad;
  EXPECT_EQ(stored(Setting::kScreenMode), 32);

  // A damaged record is refused and left byte for byte, not replaced by defaults.
  const std::string file = VaduZiriZOV4er::GameLibrary::CConfigData::GetConfigPath();
  std::FILE* damaged = std::fopen(native.c_str(), "wb");
  ASSERT_NE(damaged, nullptr) << native << " (" << file << ")";
  std::fputs("not a record", damaged);
  std::fclose(damaged);
  EXPECT_EQ(orvane_test::RunProgram({ORVANE_SETTINGS_TOOL, "screen-mode=0"}, err), 1);
  // The decoder's line names the file too, and by the same path.
  const std::string said = orvane_test::ReadFileBytes(err);
  EXPECT_NE(said.find("orvane-settings: cannot read " + native + "; it is left as it is\n"), std::string::npos) << said;
  EXPECT_NE(said.find("CZip::Uncompress() "), std::string::npos) << said;
  EXPECT_EQ(said.find("Z:"), std::string::npos) << said;
  std::FILE* kept = std::fopen(native.c_str(), "rb");
  ASSERT_NE(kept, nullptr);
  char text[32] = {};
  EXPECT_EQ(std::fread(text, 1, sizeof text, kept), 12u);
  std::fclose(kept);
  EXPECT_STREQ(text, "not a record");

  if (home != nullptr) setenv("XDG_DATA_HOME", previous.c_str(), 1);
  else unsetenv("XDG_DATA_HOME");
}
#endif

}  // namespace
