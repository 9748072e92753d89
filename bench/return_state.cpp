// Reading the return state of a skip-ahead run at the game end: the record and its 25 history entries, each a
// compressed game record on disk ("play_view.sav", "play_view200.sav" ... "play_view224.sav"), read as the story
// scene reads them (the record aside and copied, the entries in place). Beside it, the same 26 files read as
// plain bytes: the floor the disk and the page cache set. The whole read should stay within one frame (16.7 ms).
#include "talk/data/game_data.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using VaduZiriZOV4er::GameLibrary::CGameData;
using VaduZiriZOV4er::GameLibrary::MSG_INFO;

constexpr int kEntries = 25;

// The files in the system's form ("\" separators).
std::string SystemPath(const fs::path& path) {
  std::string text = path.string();
  for (char& c : text) c = c == '/' ? '\\' : c;
  return text;
}

// A record as a story deep in the game leaves it: flags and counters set, scenario names in the string table,
// a full backlog of 60 messages with voices.
void FillRecord(CGameData& record, int seed) {
  record.Clear();
  for (int i = 0; i < 600; ++i) record.SetFlag(i, (i * 7 + seed) % 5 == 0 ? i % 26 : 0);
  for (int i = 100; i < 3000; i += 3) record.m_IntB[i] = i * seed;
  for (int i = 0; i < 200; ++i) record.m_String[i] = "scr\\SCENE" + std::to_string(i + seed) + "_00.txt";
  record.m_pTalkData->ScriptFile = "scr\\SCENE12_03.txt";
  for (int i = 0; i < 60; ++i) {
    MSG_INFO message;
    message.name = "speaker";
    message.text = std::string(80, static_cast<char>('a' + (i + seed) % 26));
    message.voice = "voice\\v" + std::to_string(i) + ".ogg";
    record.m_pTalkData->MessageData.m_Log.push_back(message);
  }
}

struct Files {
  fs::path folder;
  std::vector<std::string> paths;  // the record first, then the entries
  Files() {
    char pattern[] = "/tmp/orvane-return-state-XXXXXX";
    folder = mkdtemp(pattern);
    CGameData record;
    for (int n = -1; n < kEntries; ++n) {
      char name[32];
      if (n < 0) std::snprintf(name, sizeof name, "play_view.sav");
      else std::snprintf(name, sizeof name, "play_view2%02d.sav", n);
      FillRecord(record, n + 2);
      paths.push_back(SystemPath(folder / name));
      if (!record.Save(paths.back(), false)) std::abort();
    }
  }
  ~Files() {
    std::error_code ec;
    fs::remove_all(folder, ec);
  }
};

Files& TheFiles() {
  static Files files;
  return files;
}

void BM_ReadReturnState(benchmark::State& state) {
  const Files& files = TheFiles();
  CGameData current;
  auto history = std::make_unique<CGameData[]>(kEntries);
  for (auto _ : state) {
    CGameData read;
    if (!read.Load(files.paths[0])) state.SkipWithError("record not read");
    current.Copy(read);
    for (int n = 0; n < kEntries; ++n)
      if (!history[n].Load(files.paths[1 + n])) state.SkipWithError("entry not read");
    benchmark::DoNotOptimize(current.m_IntB.data());
  }
}
BENCHMARK(BM_ReadReturnState)->Unit(benchmark::kMillisecond);

void BM_ReadReturnStateBytesOnly(benchmark::State& state) {
  const Files& files = TheFiles();
  std::vector<fs::path> plain;
  for (int n = -1; n < kEntries; ++n) {
    char name[32];
    if (n < 0) std::snprintf(name, sizeof name, "play_view.sav");
    else std::snprintf(name, sizeof name, "play_view2%02d.sav", n);
    plain.push_back(files.folder / name);
  }
  for (auto _ : state) {
    std::size_t total = 0;
    for (const fs::path& p : plain) {
      std::ifstream in(p, std::ios::binary);
      const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
      total += bytes.size();
    }
    benchmark::DoNotOptimize(total);
  }
}
BENCHMARK(BM_ReadReturnStateBytesOnly)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
