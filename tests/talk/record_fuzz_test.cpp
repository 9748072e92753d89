// The loaders of the saved records and of the table files, fuzzed from the seeds in tests/talk/fuzz (files
// as the game writes them): mutated streams inside a whole blob, mutated blobs, mutated text. Each must stay
// clean under the sanitizers, finish at once and keep its promises. ORVANE_FUZZ_SECONDS sets the time of each
// run; ORVANE_WRITE_FUZZ_SEEDS=1 writes the record seeds again from the records built below.
#include "base/file/archive.h"
#include "talk/data/game_data.h"
#include "talk/record/config_data.h"
#include "talk/record/script_read_checker.h"

#include "support/config_folders.h"
#include "support/mutation_fuzz.h"
#include "support/temp_folder.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

namespace {

using VaduZiriZOV4er::Base::File::CArchive;
using namespace VaduZiriZOV4er::GameLibrary;
using orvane_test::MutationFuzzer;

const std::string kSeedFolder = std::string(ORVANE_TEST_SOURCE_DIR) + "/talk/fuzz/";

using Folders = orvane_test::ConfigFolders;

// The decompressed stream of a blob file, or "" when it cannot be read.
std::string StreamOf(const std::string& blob, const Folders& folders) {
  folders.WriteTemp("blob", blob);
  CArchive archive(false);
  if (!archive.Load(folders.Temp("blob"))) return "";
  const auto& bytes = archive.GetBuffer();
  return std::string(bytes.begin(), bytes.end());
}

// A stream wrapped into a blob as the game saves it.
std::string BlobOf(const std::string& stream, const Folders& folders) {
  CArchive archive(true);
  archive.SerializeBytes(const_cast<char*>(stream.data()), static_cast<std::uint32_t>(stream.size()));
  if (!archive.Save(folders.Temp("wrap"))) return "";
  return folders.ReadTemp("wrap");
}

// Runs the loader on mutated streams (wrapped into blobs) for most of the time, then on mutated blobs.
void FuzzRecord(const std::vector<std::string>& blobs, const Folders& folders,
                const std::function<void(const std::string& blob)>& load) {
  ASSERT_FALSE(blobs.empty()) << "no seeds in " << kSeedFolder;
  std::vector<std::string> streams;
  for (const std::string& b : blobs) streams.push_back(StreamOf(b, folders));
  const auto started = std::chrono::steady_clock::now();
  const std::uint64_t rounds =
      MutationFuzzer(1).Run(streams, [&](const std::string& stream) { load(BlobOf(stream, folders)); });
  MutationFuzzer(2).Run(blobs, load, rounds / 4 + 1);
  EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(60));
}

// The record seeds, built from records with every list filled.
void WriteRecordSeeds() {
  Folders folders;
  auto slot = std::make_unique<CGameData>();
  slot->m_Comment = "seed";
  slot->m_String[3] = "text";
  slot->m_IntA[CGameData::kFlagOrderIndex] = 2;
  slot->SetFlag(1, 5);
  for (int i = 0; i < 2; ++i) slot->m_pTalkData->CgData.m_Layers.emplace_back();
  slot->m_pTalkData->CgData.m_Layers.front().file = "bg\\a.bmp";
  for (int i = 0; i < 3; ++i) {
    MSG_INFO m;
    m.name = "n";
    m.text = "message " + std::to_string(i);
    m.voice = i == 1 ? "voice\\v.ogg" : "";
    slot->m_pTalkData->MessageData.PushLog(m);
  }
  slot->m_pTalkData->SelectionData.count = 2;
  slot->m_pTalkData->SelectionData.label[0] = "sel\\a.bmp";
  slot->PushCallStack({0, "scr\\a.txt", "main"});
  slot->PushCallStack({0, "scr\\b.txt", "sub"});
  ASSERT_TRUE(slot->Save(platform::FromNativePath(kSeedFolder + "slot.sav"), false));

  auto config = std::make_unique<CConfigData>();
  config->SetDefaults();
  config->SetSetting(4, 70);
  config->SetSetting(50, 12);
  config->SetGlobalString(2, "name");
  config->GetReadChecker().SetRead("scr\\a.txt", 3);
  config->GetReadChecker().SetRead("scr\\a.txt", 4);
  config->GetReadChecker().SetRead("scr\\a.txt", 9);
  config->GetReadChecker().SetAllRead("scr/b.txt");
  ASSERT_TRUE(config->Save());
  std::filesystem::copy_file(folders.SaveNative("cfg.sav"), kSeedFolder + "cfg.sav",
                             std::filesystem::copy_options::overwrite_existing);
  std::filesystem::copy_file(folders.SaveNative("read.sav"), kSeedFolder + "read.sav",
                             std::filesystem::copy_options::overwrite_existing);
}

class RecordFuzz : public testing::Test {
 protected:
  static void SetUpTestSuite() {
    if (const char* write = std::getenv("ORVANE_WRITE_FUZZ_SEEDS"); write != nullptr && write[0] == '1') {
      WriteRecordSeeds();
    }
  }
};

TEST_F(RecordFuzz, SaveSlots) {
  Folders folders;
  FuzzRecord(orvane_test::ReadSeeds({"talk/fuzz/slot.sav"}), folders, [&](const std::string& blob) {
    folders.WriteTemp("slot.sav", blob);
    auto record = std::make_unique<CGameData>();
    if (!record->Load(folders.Temp("slot.sav"))) {
      EXPECT_FALSE(record->m_Valid);
      EXPECT_TRUE(record->m_CallStack.empty());
      EXPECT_TRUE(record->m_pTalkData->CgData.m_Layers.empty());
      return;
    }
    EXPECT_LE(record->m_CallStack.size(), static_cast<std::size_t>(CGameData::kMaxCallStackDepth));
    for (const TalkManagerData* talk : {record->m_pTalkData.get(), record->m_pTalkData2.get()}) {
      EXPECT_LE(talk->MessageData.m_Log.size(), static_cast<std::size_t>(talk->MessageData.m_LogCapacity));
      EXPECT_LE(talk->MessageData.m_LogCapacity, TalkMessageManagerData::kMaxLogCapacity);
      EXPECT_LE(talk->SelectionData.count, TalkSelectionManagerData::kMaxOptions);
      EXPECT_GE(talk->SelectionData.count, 0);
    }
  });
}

TEST_F(RecordFuzz, SettingsRecords) {
  Folders folders;
  std::filesystem::create_directories(std::filesystem::path(folders.SaveNative("cfg.sav")).parent_path());
  FuzzRecord(orvane_test::ReadSeeds({"talk/fuzz/cfg.sav"}), folders, [&](const std::string& blob) {
    std::ofstream(folders.SaveNative("cfg.sav"), std::ios::binary | std::ios::trunc) << blob;
    auto config = std::make_unique<CConfigData>();
    config->Load();
    EXPECT_EQ(config->KeepSettingsInRange(), 0);
    for (int category = 0; category < 5; ++category) {
      EXPECT_GE(config->GetVolumeLevel(category), 0);
      EXPECT_LE(config->GetVolumeLevel(category), 1000);
    }
  });
}

TEST_F(RecordFuzz, ReadTextRecords) {
  Folders folders;
  FuzzRecord(orvane_test::ReadSeeds({"talk/fuzz/read.sav"}), folders, [&](const std::string& blob) {
    folders.WriteTemp("read.sav", blob);
    CScriptReadChecker checker;
    bool damaged = false;
    const bool loaded = checker.Load(folders.Temp("read.sav"), &damaged);
    if (!loaded) {
      EXPECT_TRUE(checker.GetEntries().empty());
    }
    // Whatever was read saves and reads back the same.
    ASSERT_TRUE(checker.Save(folders.Temp("again.sav")));
    CScriptReadChecker again;
    bool againDamaged = true;
    ASSERT_TRUE(again.Load(folders.Temp("again.sav"), &againDamaged));
    EXPECT_FALSE(againDamaged);
    EXPECT_EQ(again.GetEntries().size(), checker.GetEntries().size());
    checker.SetRead("scr\\a.txt", 5);
    (void)checker.IsRead("scr/a.txt", 4);
  });
}

TEST_F(RecordFuzz, TableFiles) {
  Folders folders;
  const std::vector<std::string> names = {"cg_view.ini", "sound_view.ini", "voice_type.ini"};
  std::vector<std::string> seeds;
  for (const std::string& n : names) seeds.push_back(orvane_test::ReadSeeds({"talk/fuzz/" + n}).at(0));
  // Each round puts the mutated text in all three files: the seeds differ enough for each reader to meet
  // text of the other kinds too.
  MutationFuzzer(3).Run(seeds, [&](const std::string& text) {
    for (const std::string& n : names) folders.Write("cfg/" + n, text);
    auto config = std::make_unique<CConfigData>();
    const int pages = config->GetCgViewPageCount();
    EXPECT_GE(pages, 1);
    for (const CgViewEntry& entry : config->GetCgViewTable()) {
      for (const CgViewImage& image : entry.images) {
        config->MarkCgViewed(image.altFile.empty() ? image.file : image.altFile);
        std::string path = image.file;
        if (config->IsGalleryCg(path)) config->ApplyCgVariant(&path);
      }
    }
    for (std::size_t i = 0; i < config->GetSoundViewTable().size(); ++i) {
      config->MarkSoundHeard(config->GetSoundViewFile(static_cast<int>(i)));
    }
    (void)config->GetVoiceType("voice\\abc_001.ogg");
  });
}

}  // namespace
