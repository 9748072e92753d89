// Loading a scene script of 1 MiB split over ten includes (with line and block comments, strings holding "//" and
// "#", and double-byte text): the host's preprocessor alone, the compile of its output alone, and the whole
// CSquirrel::Load (preprocess, compile, run of the top-level code) side by side. The target: preprocessing adds
// under a quarter to the compile time.
#include <benchmark/benchmark.h>

#include "gamebase/script/squirrel_host.h"
#include "platform/win32/path.h"
#include "squirrel/squirrel.h"

#include <ftw.h>
#include <stdlib.h>

#include <cstdio>
#include <fstream>
#include <string>

namespace {

using VaduZiriZOV4er::GameBase::CSquirrel;
using VaduZiriZOV4er::GameBase::CSquirrelSource;

constexpr int kParts = 10;
constexpr size_t kTotalBytes = 1 << 20;

// One generated function of a part: the kind of code scene scripts hold.
std::string Function(int part, int index) {
  const std::string name = "f_" + std::to_string(part) + "_" + std::to_string(index);
  return "// " + name + ": adds up a few steps and builds a label\n"
         "function " + name + "(a, b) {\n"
         "  local x = a + b * " + std::to_string(index) + "  // the weighted sum\n"
         "  /* the steps\n"
         "     run ten times */\n"
         "  for (local i = 0; i < 10; i++) { x += i; }\n"
         "  if (x > 100) { x = x % 7 } else { x = x - 1 }\n"
         "  local s = \"http://example/" + std::to_string(index) + " #tag \\\"q\\\" \x82\xA0\x82\xA2\" + x\n"
         "  local t = @\"verbatim \"\"text\"\" // kept\"\n"
         "  return s.len() + t.len() + x\n"
         "}\n\n";
}

// The script's folder: main.txt including part0.txt ... part9.txt, removed at the end of the program.
class ScriptFolder {
 public:
  ScriptFolder() {
    char pattern[] = "/tmp/orvane-bench-script-XXXXXX";
    native_ = mkdtemp(pattern);
    std::string main;
    for (int part = 0; part < kParts; ++part) {
      const std::string name = "part" + std::to_string(part) + ".txt";
      std::string text;
      for (int index = 0; text.size() < kTotalBytes / kParts; ++index) text += Function(part, index);
      std::ofstream(native_ + "/" + name, std::ios::binary) << text;
      main += "#include \"" + name + "\"\n";
    }
    std::ofstream(native_ + "/main.txt", std::ios::binary) << main;
    path_ = platform::FromNativePath(native_) + "\\main.txt";
  }
  ~ScriptFolder() {
    nftw(native_.c_str(), [](const char* p, const struct stat*, int, FTW*) { return remove(p); }, 16,
         FTW_DEPTH | FTW_PHYS);
  }
  const std::string& Path() const { return path_; }

 private:
  std::string native_;
  std::string path_;
};

const ScriptFolder& Folder() {
  static const ScriptFolder folder;
  return folder;
}

void BM_Preprocess(benchmark::State& state) {
  CSquirrelSource source;
  for (auto _ : state) {
    if (!CSquirrel::Preprocess(Folder().Path(), &source)) state.SkipWithError("preprocess failed");
    benchmark::DoNotOptimize(source.text.data());
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(source.text.size()));
  state.counters["pieces"] = static_cast<double>(source.pieces.size());
}

void BM_Compile(benchmark::State& state) {
  CSquirrelSource source;
  CSquirrel::Preprocess(Folder().Path(), &source);
  HSQUIRRELVM v = sq_open(1024);
  for (auto _ : state) {
    if (SQ_FAILED(sq_compilebuffer(v, source.text.data(), static_cast<SQInteger>(source.text.size()), "main.txt",
                                   SQFalse))) {
      state.SkipWithError("compile failed");
      break;
    }
    sq_pop(v, 1);
  }
  sq_close(v);
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(source.text.size()));
}

void BM_Load(benchmark::State& state) {
  CSquirrel host;
  host.SetVM(sq_open(1024));
  for (auto _ : state) {
    if (!host.Load(Folder().Path())) state.SkipWithError("load failed");
  }
}

BENCHMARK(BM_Preprocess)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Compile)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Load)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
