#include "talk/record/config_data.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <limits>
#include <memory>
#include <string>

#include "base/file/archive.h"
#include "platform/testing.h"
#include "platform/win32/file.h"
#include "support/debug_capture.h"
#include "support/config_folders.h"
#include "support/temp_folder.h"

namespace {

using VaduZiriZOV4er::Base::File::CArchive;
using VaduZiriZOV4er::GameLibrary::CConfigData;
using VaduZiriZOV4er::GameLibrary::INotifyUpdateConfig;
namespace Setting = VaduZiriZOV4er::GameLibrary::Setting;
using orvane_test::ConfigFolders;
using orvane_test::TempFolder;

std::vector<std::uint8_t> Stream(CConfigData& c) {
  CArchive archive(true);
  c.Serialize(archive);
  return archive.GetBuffer();
}

TEST(ConfigData, DefaultsRoundTripThroughTheSaveFiles) {
  ConfigFolders folders;
  auto config = std::make_unique<CConfigData>();
  EXPECT_FALSE(config->Load());
  struct Default {
    int index;
    int value;
  };
  const Default defaults[] = {
      {Setting::kScreenMode, 0},
      {Setting::kEffects, 1},
      {Setting::kWait, 1},
      {Setting::kSkipStopsAtUnread, 0},  // skipping passes unread text until the player says otherwise
      {Setting::kTextSpeed, 50},
      {Setting::kAutoSpeed, 50},
      {Setting::kWindowOpacity, 100},
      {Setting::kEffectSpeed, 100},
      {Setting::kReserved12, 2},
      {Setting::kVoiceCut, 1},
      {Setting::kLeavingForTitle, 0},
      {Setting::kMovie, 1},
      {Setting::kMasterVolume, 100},
      {Setting::CategoryVolume(0), 60},
      {Setting::CategoryVolume(3), 80},
      {Setting::kMusicRoomVolume, 60},
      {Setting::kReserved27, 1},
      {Setting::kUseWindowType, 1},
      {Setting::CategorySwitch(4), 1},
      {Setting::kMasterSwitch, 1},
      {Setting::kKeepRunningInactive, 1},
      {Setting::kCgVariant, 0},
      {Setting::kWindowType, -1},
      {Setting::kVoiceSwitch, 1},
      {Setting::kVoiceSwitch + 99, 1},
      {Setting::kVoiceSwitchEnd, 0},
      {999, 0},
  };
  for (const Default& d : defaults) EXPECT_EQ(config->GetSetting(d.index), d.value) << d.index;
  EXPECT_EQ(Stream(*config).size(), 96000u);

  config->SetSetting(Setting::kTextSpeed, 77);
  config->SetGlobal(5003, 1);
  config->SetGlobalString(999, "名前");
  config->SetGlobal2(3, -5);
  config->GetReadChecker().SetRead("scr\\a.txt", 4);
  ASSERT_TRUE(config->Save());
  const std::vector<std::uint8_t> saved = Stream(*config);
  EXPECT_EQ(saved.size(), 96000u + 4);  // the name is 4 bytes in CP932

  auto loaded = std::make_unique<CConfigData>();
  ASSERT_TRUE(loaded->Load());
  EXPECT_EQ(Stream(*loaded), saved);
  EXPECT_TRUE(loaded->GetReadChecker().IsRead("scr/a.txt", 4));
  auto copy = std::make_unique<CConfigData>();
  copy->Copy(*loaded);
  EXPECT_EQ(Stream(*copy), saved);
  EXPECT_FALSE(copy->GetReadChecker().IsRead("scr/a.txt", 4));

  // A save that cannot be written leaves the old file as it was.
  const std::string oldCfg = folders.SaveFile("cfg.sav");
  std::filesystem::create_directories(folders.SaveNative("cfg.sav.tmp"));
  loaded->SetSetting(Setting::kTextSpeed, 10);
  EXPECT_FALSE(loaded->Save());
  EXPECT_EQ(folders.SaveFile("cfg.sav"), oldCfg);
  std::filesystem::remove_all(folders.SaveNative("cfg.sav.tmp"));

  // A corrupt "cfg.sav" gives the defaults; "read.sav" is not changed.
  const std::string oldRead = folders.SaveFile("read.sav");
  std::filesystem::resize_file(folders.SaveNative("cfg.sav"), 7);
  ASSERT_FALSE(loaded->Load());
  EXPECT_EQ(loaded->GetSetting(Setting::kTextSpeed), 50);
  EXPECT_EQ(loaded->GetGlobal(5003), 0);
  EXPECT_EQ(loaded->GetGlobalString(999), "");
  EXPECT_EQ(folders.SaveFile("read.sav"), oldRead);
}

TEST(ConfigData, ContentPacksAndTheGallery) {
  ConfigFolders folders;
  folders.Write("sys_1.pak", "pack");
  folders.Folder("sys_2");
  folders.Folder("sys_4.pak");  // a folder with the pak's name is no pak
  folders.Write("sys_1b/cfg/pants_list.ini", "ev_0001_costume_00\n");
  folders.Write("cfg/cg_view.ini",
                "#p 0 a b c d\n"
                "0 10 cg\\ev_a.bmp\n"
                "1 11 cg\\ev_b.bmp\n"
                "##\n"
                "stray 99 cg\\outside.bmp\n"
                "#p 1 x\n"
                "2 12 cg\\ev_c.bmp\n"
                "##\n"
                "#p 2 y\n"
                "4 13 cg\\ev_d.bmp\n"
                "##\n"
                "#p 3 z\n"
                "3 14 cg\\ev_e.bmp\n"
                "5 15 cg\\ev_f.bmp alt\\ev_f.bmp\n"
                "0 10000 cg\\bad.bmp\n"
                "0 -1 cg\\bad2.bmp\n"
                "##\n"
                "#p 5 costume\n"
                "0 20 cg\\ev_0001_costume_00.bmp\n"
                "1 21 sys_1\\cg\\ev_0001_costume_01.bmp\n"
                "1 22 sys_1\\cg\\ev_0001_costume_02.bmp\n"
                "1 23 sys_1\\cg\\ev_0001_costume_03.bmp\n"
                "1 24 sys_1\\cg\\ev_0001_costume_04.bmp\n");
  orvane_test::DebugCapture capture;
  auto config = std::make_unique<CConfigData>();
  EXPECT_EQ(config->GetGlobal(CConfigData::kContentPackGlobal), 1 | 2);
  EXPECT_EQ(config->GetCostumeList(), std::vector<std::string>{"ev_0001_costume_00"});
  // Pages 0, 1, 3 and 5; page 2 lost its only image (pack 4 is missing).
  EXPECT_EQ(config->GetCgViewTable().size(), 4u);
  EXPECT_EQ(config->GetCgViewPageCount(), 6);
  EXPECT_EQ(config->GetCgViewCount(2), 0);
  ASSERT_NE(config->GetCgViewEntry(0, 0), nullptr);
  EXPECT_EQ(config->GetCgViewEntry(0, 0)->text4, "d");
  EXPECT_EQ(config->GetCgViewEntry(0, 0)->images.size(), 2u);
  EXPECT_EQ(config->GetCgViewEntry(0, 1), nullptr);
  ASSERT_NE(config->GetCgViewEntry(3, 0), nullptr);
  EXPECT_EQ(config->GetCgViewEntry(3, 0)->images.size(), 2u);  // the two ids outside 0-9999 are ignored
  int idLines = 0;
  for (const std::string& line : capture.Lines()) idLines += line.find("cg_view.ini") != std::string::npos;
  EXPECT_EQ(idLines, 2);

  config->MarkCgViewed("alt\\ev_f.bmp");
  EXPECT_TRUE(config->IsCgViewed("alt\\ev_f.bmp"));
  EXPECT_FALSE(config->IsCgViewed("cg\\ev_f.bmp"));
  EXPECT_FALSE(config->IsCgViewed("cg\\ev_a.bmp"));
  // The base image of a costume marks its four variants.
  config->MarkCgViewed("cg\\ev_0001_costume_00.bmp");
  for (int id = 20; id <= 24; ++id) EXPECT_EQ(config->GetCgSeen(id), 1) << id;
  EXPECT_EQ(config->GetCgSeen(10), 0);

  // The pack bits stored in "cfg.sav" do not survive a load without the packs.
  config->SetGlobal(CConfigData::kContentPackGlobal, 15);
  ASSERT_TRUE(config->Save());
  folders.Remove("sys_2");
  folders.Remove("sys_1.pak");
  auto later = std::make_unique<CConfigData>();
  ASSERT_TRUE(later->Load());
  EXPECT_EQ(later->GetGlobal(CConfigData::kContentPackGlobal), 0);
  EXPECT_TRUE(later->GetCostumeList().empty());
  EXPECT_EQ(later->GetCgSeen(20), 1);
  // Without packs 1 and 2 only pages 0 (one image), 3 and 5 (its base image) stay.
  EXPECT_EQ(later->GetCgViewTable().size(), 3u);

  folders.Remove("cfg");
  auto empty = std::make_unique<CConfigData>();
  EXPECT_EQ(empty->GetCgViewPageCount(), 1);
  EXPECT_EQ(empty->GetCgViewEntry(0, 0), nullptr);
}

TEST(ConfigData, CostumeVariants) {
  ConfigFolders folders;
  folders.Folder("sys_1");
  folders.Write("sys_1b/cfg/pants_list.ini", "ev_0001_costume_00\n");
  auto config = std::make_unique<CConfigData>();
  const std::string base = "cg\\ev_0001_costume_00.bmp";
  const std::string third = "sys_1\\cg\\ev_0001_costume_03.bmp";
  struct Case {
    std::string path;
    int variant;
    std::string result;
  };
  const Case cases[] = {
      {base, 0, base},
      {base, 1, "sys_1\\cg\\ev_0001_costume_01.bmp"},
      {base, 4, "sys_1\\cg\\ev_0001_costume_04.bmp"},
      {base, 7, base},
      {third, 0, base},
      {third, 2, "sys_1\\cg\\ev_0001_costume_02.bmp"},
      {third, 3, third},
      {third, -1, third},
      {"sys_1\\x.bmp", 0, "sys_1\\x.bmp"},
      {"cg\\x.bmp", 1, "cg\\x.bmp"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path + " " + std::to_string(c.variant));
    config->SetSetting(Setting::kCgVariant, c.variant);
    std::string path = c.path;
    config->ApplyCgVariant(&path);
    EXPECT_EQ(path, c.result);
  }
  EXPECT_TRUE(config->IsGalleryCg(base));
  EXPECT_TRUE(config->IsGalleryCg(third));
  EXPECT_FALSE(config->IsGalleryCg("cg\\ev_0001_costume_01.bmp"));
  EXPECT_FALSE(config->IsGalleryCg("sys_1\\x.bmp"));
  EXPECT_FALSE(config->IsGalleryCg("sys_1"));
}

TEST(ConfigData, VolumesVoicesAndScreenSizes) {
  ConfigFolders folders;
  folders.Write("cfg/voice_type.ini", "#type 3\nab\n##\n#type 7\nabc\n##\n#type 9\n##\nstray\n");
  std::string music;
  for (int i = 0; i < 1000; ++i) music += "bgm" + std::to_string(i) + ".ogg\n";
  folders.Write("cfg/sound_view.ini", music + "last.ogg\n");
  auto config = std::make_unique<CConfigData>();
  config->Reset();

  struct Voice {
    const char* path;
    int type;
  };
  for (const Voice& v : {Voice{"voice\\abc_001.ogg", 7}, Voice{"ab_1.ogg", 3}, Voice{"voice\\a_1.ogg", 0},
                         Voice{"voice\\xabc.ogg", 0}}) {
    EXPECT_EQ(config->GetVoiceType(v.path), v.type) << v.path;
  }
  ASSERT_EQ(config->GetVoiceTypeTable().size(), 3u);
  EXPECT_TRUE(config->GetVoiceTypeTable()[2].prefixes.empty());

  struct Level {
    int setting;
    int value;
    int category;
    int level;
  };
  const Level levels[] = {
      {-1, 0, 0, 600},
      {-1, 0, 3, 800},
      {-1, 0, 5, 0},
      {-1, 0, -1, 0},
      {Setting::CategorySwitch(0), 0, 0, 0},
      {Setting::CategorySwitch(0), 0, 1, 600},
      {Setting::kMasterSwitch, 0, 3, 0},
      {Setting::kMasterVolume, 50, 4, 400},
      {Setting::CategoryVolume(2), 33, 2, 330},
  };
  for (const Level& l : levels) {
    config->Reset();
    config->SetSetting(l.setting, l.value);
    EXPECT_EQ(config->GetVolumeLevel(l.category), l.level) << l.setting << " " << l.category;
  }
  config->Reset();
  EXPECT_FLOAT_EQ(config->GetVolumeFactor(1), 0.6f);
  EXPECT_EQ(config->GetVolumeFactor(5), 0.0f);

  // Voice switches: any non-zero entry is on; a type without an entry is on and logged once.
  config->SetSetting(Setting::kVoiceSwitch + 2, 0);
  config->SetSetting(Setting::kVoiceSwitch + 3, 100);
  orvane_test::DebugCapture capture;
  struct Switch {
    int type;
    int factor;
  };
  for (const Switch& s : {Switch{2, 0}, Switch{3, 1}, Switch{4, 1}, Switch{99, 1}, Switch{100, 1}, Switch{900, 1},
                          Switch{-1, 1}, Switch{100, 1}}) {
    EXPECT_EQ(config->GetVoiceSwitch(s.type), s.factor) << s.type;
  }
  EXPECT_EQ(capture.Lines().size(), 3u);

  struct Screen {
    int type;
    int width;
    int height;
  };
  for (const Screen& s : {Screen{0, 1280, 720}, Screen{1, 1024, 576}, Screen{2, 800, 450}, Screen{10, 1280, 960},
                          Screen{11, 1024, 768}, Screen{12, 800, 600}, Screen{5, 800, 600}, Screen{-1, 800, 600}}) {
    config->SetSetting(Setting::kWindowType, s.type);
    config->UpdateScreenSize();
    EXPECT_EQ(config->GetScreenWidth(), s.width) << s.type;
    EXPECT_EQ(config->GetScreenHeight(), s.height) << s.type;
  }

  // Music room: the 1,001st entry is listed but never marked.
  EXPECT_EQ(config->GetSoundViewFile(1), "bgm1.ogg");
  EXPECT_EQ(config->GetSoundViewFile(1000), "last.ogg");
  EXPECT_EQ(config->GetSoundViewText(1), "");
  EXPECT_TRUE(config->IsNoSoundHeard());
  config->MarkSoundHeard("last.ogg");
  EXPECT_TRUE(config->IsNoSoundHeard());
  config->MarkSoundHeard("bgm999.ogg");
  EXPECT_FALSE(config->IsNoSoundHeard());
  EXPECT_EQ(config->GetSoundHeard(999), 1);
  EXPECT_EQ(config->CountExtra(0), 0);
}

TEST(ConfigData, ListenersAreToldOncePerRegistration) {
  ConfigFolders folders;
  struct Listener : INotifyUpdateConfig {
    void NotifyUpdateConfig(CConfigData*) override { ++calls; }
    int calls = 0;
  };
  auto config = std::make_unique<CConfigData>();
  Listener a;
  Listener b;
  config->AddNotify(&a);
  config->AddNotify(&b);
  config->AddNotify(&a);
  config->NotifyUpdate();
  EXPECT_EQ(a.calls, 1);
  EXPECT_EQ(b.calls, 1);
  config->RemoveNotify(&a);
  config->NotifyUpdate();
  EXPECT_EQ(a.calls, 1);
  EXPECT_EQ(b.calls, 2);
}

// Settings from a damaged or edited record are kept inside their ranges when read, so that every use of them
// stays inside its range too (clean under the undefined-behaviour sanitizer); a record the game wrote reads
// back unchanged.
TEST(ConfigData, LoadedSettingsAreKeptInsideTheirRanges) {
  ConfigFolders folders;
  for (const std::int32_t end : {std::numeric_limits<std::int32_t>::max(), std::numeric_limits<std::int32_t>::min()}) {
    SCOPED_TRACE(end);
    auto config = std::make_unique<CConfigData>();
    config->SetDefaults();
    for (int n = 0; n < CConfigData::kSettingCount; ++n) config->SetSetting(n, end);
    for (int category = -1; category <= Setting::kCategoryCount; ++category) {
      EXPECT_GE(config->GetVolumeLevel(category), 0);  // even before a load the levels stay in range
      EXPECT_LE(config->GetVolumeLevel(category), 1000);
      EXPECT_LE(config->GetVolumeFactor(category), 1.0f);
    }
    ASSERT_TRUE(config->Save());
    auto loaded = std::make_unique<CConfigData>();
    ASSERT_TRUE(loaded->Load());
    const bool high = end > 0;
    const struct {
      int entry;
      std::int32_t value;
    } expected[] = {
        {Setting::kScreenMode, 0},         {Setting::kEffects, high ? 1 : 0},
        {Setting::kTextSpeed, high ? 100 : 0}, {Setting::kAutoSpeed, high ? 100 : 0},
        {Setting::kEffectSpeed, high ? 200 : 0}, {Setting::kCancelAction, 0},
        {Setting::kMasterVolume, high ? 100 : 0}, {Setting::CategoryVolume(4), high ? 100 : 0},
        {Setting::kMasterSwitch, high ? 1 : 0},  {Setting::kCgVariant, 0},
        {Setting::kWindowType, end},       {Setting::kWindowType2, end},  // the window code reads any type
        {Setting::kWidthClass, 0},         {Setting::kVoiceSwitch + 99, high ? 1 : 0},
        {Setting::kReserved12, end},       {999, end},  // entries without a range are kept as stored
    };
    for (const auto& e : expected) EXPECT_EQ(loaded->GetSetting(e.entry), e.value) << e.entry;
    for (int category = 0; category < Setting::kCategoryCount; ++category) {
      EXPECT_EQ(loaded->GetVolumeLevel(category), high ? 1000 : 0) << category;
    }
  }

  // In-range values the game writes read back as they are.
  auto config = std::make_unique<CConfigData>();
  config->SetDefaults();
  const std::pair<int, std::int32_t> kept[] = {{Setting::kScreenMode, 32}, {Setting::kTextSpeed, 100},
                                               {Setting::kEffectSpeed, 200}, {Setting::kWindowType, 12},
                                               {Setting::kWindowType2, 11}, {Setting::kCancelAction, 4},
                                               {Setting::kWidthClass, 2}, {Setting::kVoiceSwitch + 5, 0}};
  for (const auto& [entry, value] : kept) config->SetSetting(entry, value);
  EXPECT_EQ(config->KeepSettingsInRange(), 0);
  ASSERT_TRUE(config->Save());
  const std::vector<std::uint8_t> saved = Stream(*config);
  auto loaded = std::make_unique<CConfigData>();
  ASSERT_TRUE(loaded->Load());
  EXPECT_EQ(Stream(*loaded), saved);
}

// The logged lines that name the file, the blob decoder's apart (it names a blob that does not decode as well).
int Naming(orvane_test::DebugCapture& log, const char* file) {
  int n = 0;
  for (const std::string& line : log.Lines())
    n += line.find(file) != std::string::npos && line.rfind("CZip::Uncompress() ", 0) != 0 ? 1 : 0;
  return n;
}

// Each record loads on its own. One that exists but cannot be read (empty, undecodable, or a stream of
// another length, such as "read.sav" copied over "cfg.sav") is moved aside to "<name>.bad" with one line
// before anything is saved over it; the other record is kept and saved on as usual.
TEST(ConfigData, AnUnreadableRecordIsSetAsideAndTheOtherKept) {
  ConfigFolders folders;
  auto writer = std::make_unique<CConfigData>();
  writer->SetDefaults();
  writer->SetSetting(Setting::kTextSpeed, 77);
  for (int i = 0; i < 6; ++i) writer->GetReadChecker().SetRead("scr\\" + std::to_string(i) + ".txt", 3);
  ASSERT_TRUE(writer->Save());
  const std::string cfg = folders.SaveFile("cfg.sav");
  const std::string read = folders.SaveFile("read.sav");
  auto exists = [&](const std::string& name) { return std::filesystem::exists(folders.SaveNative(name)); };

  struct Case {
    const char* name;
    std::string cfgBytes;  // what "cfg.sav" holds
  };
  const Case cases[] = {{"empty", ""}, {"not a blob", "not a record"}, {"read.sav in its place", read}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::filesystem::remove(folders.SaveNative("cfg.sav.bad"));
    {
      std::ofstream out(folders.SaveNative("cfg.sav"), std::ios::binary | std::ios::trunc);
      out << c.cfgBytes;
    }
    orvane_test::DebugCapture log;
    auto config = std::make_unique<CConfigData>();
    EXPECT_FALSE(config->Load());
    EXPECT_EQ(Naming(log, "cfg.sav"), 1);
    EXPECT_FALSE(exists("cfg.sav"));
    EXPECT_EQ(folders.SaveFile("cfg.sav.bad"), c.cfgBytes);
    EXPECT_EQ(config->GetSetting(Setting::kTextSpeed), 50);
    EXPECT_TRUE(config->GetReadChecker().IsRead("scr/5.txt", 3));
    config->GetReadChecker().SetRead("scr\\new.txt", 1);
    ASSERT_TRUE(config->Save());
    auto again = std::make_unique<CConfigData>();
    ASSERT_TRUE(again->Load());
    for (int i = 0; i < 6; ++i) EXPECT_TRUE(again->GetReadChecker().IsRead("scr/" + std::to_string(i) + ".txt", 3));
    EXPECT_TRUE(again->GetReadChecker().IsRead("scr/new.txt", 1));
    ASSERT_TRUE(writer->Save());
  }

  // A damaged "read.sav" is set aside in the same way while the settings load.
  {
    std::ofstream out(folders.SaveNative("read.sav"), std::ios::binary | std::ios::trunc);
    out << "xyz";
  }
  orvane_test::DebugCapture log;
  auto config = std::make_unique<CConfigData>();
  EXPECT_TRUE(config->Load());
  EXPECT_EQ(Naming(log, "read.sav"), 1);
  EXPECT_EQ(config->GetSetting(Setting::kTextSpeed), 77);
  EXPECT_EQ(folders.SaveFile("read.sav.bad"), "xyz");
  EXPECT_FALSE(exists("read.sav"));
  EXPECT_EQ(folders.SaveFile("cfg.sav"), cfg);

  // Without setting aside (the settings tool), a damaged record stays where it is.
  {
    std::ofstream out(folders.SaveNative("cfg.sav"), std::ios::binary | std::ios::trunc);
    out << "bad";
  }
  EXPECT_FALSE(config->Load(false));
  EXPECT_EQ(folders.SaveFile("cfg.sav"), "bad");
}

// A new damaged copy never replaces an older one: the copies are numbered ".bad", ".bad.2", ".bad.3".
TEST(ConfigData, DamagedCopiesAreNumberedAndNeverReplaced) {
  ConfigFolders folders;
  auto config = std::make_unique<CConfigData>();
  config->SetDefaults();
  ASSERT_TRUE(config->Save());
  for (const char* bytes : {"first", "second", "third"}) {
    std::ofstream(folders.SaveNative("cfg.sav"), std::ios::binary | std::ios::trunc) << bytes;
    orvane_test::DebugCapture log;
    EXPECT_FALSE(config->Load());
    EXPECT_EQ(Naming(log, "cfg.sav"), 1);
  }
  EXPECT_EQ(folders.SaveFile("cfg.sav.bad"), "first");
  EXPECT_EQ(folders.SaveFile("cfg.sav.bad.2"), "second");
  EXPECT_EQ(folders.SaveFile("cfg.sav.bad.3"), "third");
  EXPECT_TRUE(config->Save());
}

// A record that is there but cannot be opened (no access: tests run as root, whom permission bits do not stop,
// so the platform's open is refused by its test hook as it refuses such a file; or the record's name is taken
// by a folder) is no damage: it is not moved aside, one line says so, the game goes on with the defaults, and
// nothing is saved over it; the other record loads and saves as usual.
TEST(ConfigData, ARecordThatCannotBeOpenedIsLeftAsItIsAndNotSavedOver) {
  ConfigFolders folders;
  auto writer = std::make_unique<CConfigData>();
  writer->SetDefaults();
  writer->SetSetting(Setting::kTextSpeed, 77);
  writer->GetReadChecker().SetRead("scr\\a.txt", 3);
  ASSERT_TRUE(writer->Save());
  const std::string cfg = folders.SaveFile("cfg.sav");
  const std::string read = folders.SaveFile("read.sav");
  auto exists = [&](const std::string& name) { return std::filesystem::exists(folders.SaveNative(name)); };
  struct Case {
    const char* name;
    const char* file;     // the record that cannot be opened
    bool settingsLoad;    // the settings are those saved
  } cases[] = {{"settings without access", "cfg.sav", false}, {"read marks without access", "read.sav", true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string denied = folders.SaveNative(c.file);
    platform::testing::SetOpenDenied([denied](const std::string& path) { return path == denied; });
    orvane_test::DebugCapture log;
    auto config = std::make_unique<CConfigData>();
    EXPECT_EQ(config->Load(), c.settingsLoad);
    // Every reader of the record at a start (the application, the frame ...) meets it: it is named once, by its
    // Linux path.
    EXPECT_EQ(CConfigData().Load(), c.settingsLoad);
    EXPECT_EQ(Naming(log, c.file), 1);
    EXPECT_EQ(Naming(log, denied.c_str()), 1);
    EXPECT_EQ(config->GetSetting(Setting::kTextSpeed), c.settingsLoad ? 77 : 50);
    EXPECT_EQ(config->GetReadChecker().IsRead("scr/a.txt", 3), !c.settingsLoad);
    config->SetSetting(Setting::kTextSpeed, 10);
    config->GetReadChecker().SetRead("scr\\b.txt", 1);
    EXPECT_EQ(config->Save(), c.settingsLoad);
    platform::testing::SetOpenDenied(nullptr);
    EXPECT_EQ(folders.SaveFile(c.file), std::string(c.file) == "cfg.sav" ? cfg : read);
    EXPECT_FALSE(exists(std::string(c.file) + ".bad"));
    // The other record was saved as usual.
    auto again = std::make_unique<CConfigData>();
    EXPECT_TRUE(again->Load());
    EXPECT_EQ(again->GetSetting(Setting::kTextSpeed), c.settingsLoad ? 10 : 77);
    EXPECT_EQ(again->GetReadChecker().IsRead("scr/b.txt", 1), !c.settingsLoad);
    ASSERT_TRUE(writer->Save());
  }
}

// A folder in the record's place cannot be opened either: it stays, and no copy is made.
TEST(ConfigData, AFolderInTheRecordsPlaceIsLeftAsItIs) {
  ConfigFolders folders;
  std::filesystem::create_directories(folders.SaveNative("cfg.sav"));
  std::ofstream(folders.SaveNative("cfg.sav") + "/kept", std::ios::binary) << "kept";
  orvane_test::DebugCapture log;
  auto config = std::make_unique<CConfigData>();
  EXPECT_FALSE(config->Load());
  EXPECT_EQ(Naming(log, "cfg.sav"), 1);
  EXPECT_FALSE(config->Save());
  EXPECT_EQ(folders.SaveFile("cfg.sav/kept"), "kept");
  EXPECT_FALSE(std::filesystem::exists(folders.SaveNative("cfg.sav.bad")));
}

}  // namespace
