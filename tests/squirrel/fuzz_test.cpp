// A seeded fuzz run of the compiler and the machine, short enough for every test run: random bytes, token soup,
// conformance programs with their bytes mutated, and inputs at the compiler's limits. Each input must compile
// or give one error, and a compiled one must run to an end (a result, an error or its budget) without a
// sanitizer report. Inputs the fuzzer found worth keeping (slow ones so far: endless recursion, a string
// growing in an endless loop) are in fuzz_corpus/ and run here first.
#include "script_fuzz.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

std::string ReadAll(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::vector<std::string> FilesUnder(const std::string& folder, const std::string& extension) {
  std::vector<fs::path> paths;
  if (!fs::is_directory(folder)) return {};
  for (const auto& entry : fs::recursive_directory_iterator(folder)) {
    if (entry.is_regular_file() && (extension.empty() || entry.path().extension() == extension)) {
      paths.push_back(entry.path());
    }
  }
  std::sort(paths.begin(), paths.end());  // the same order on every machine, so a seed repeats its inputs
  std::vector<std::string> texts;
  for (const auto& p : paths) texts.push_back(ReadAll(p));
  return texts;
}

const std::string kConformance = std::string(ORVANE_TEST_SOURCE_DIR) + "/squirrel/conformance";
const std::string kCorpus = std::string(ORVANE_TEST_SOURCE_DIR) + "/squirrel/fuzz_corpus";

const char* const kTokens[] = {
    "local", "function", "if", "else", "while", "do", "for", "foreach", "in", "switch", "case", "default",
    "break", "continue", "return", "delete", "typeof", "this", "null", "true", "false", "class", "try", "yield",
    "vargv", "...", "a", "b", "f", "t", "Suspend", "print", "len", "append", "(", ")", "[", "]", "{", "}", ";",
    ",", ".", ":", "::", "?", "=", "<-", "+=", "-=", "*=", "/=", "%=", "++", "--", "+", "-", "*", "/", "%", "<",
    ">", "<=", ">=", "==", "!=", "&&", "||", "!", "~", "&", "|", "^", "<<", ">>", ">>>", "0", "1", "-1", "07",
    "0x7FFFFFFF", "1.5", "1.e3", "'a'", "'\\n'", "\"s\"", "@\"v\"\"\"", "\"\\x41\"", "//c\n", "/*c*/", "#h\n",
    "\n", "\n", " ", " "};

std::string TokenSoup(std::mt19937& random) {
  std::string text;
  const size_t count = random() % 60 + 1;
  for (size_t i = 0; i < count; ++i) {
    text += kTokens[random() % std::size(kTokens)];
    if (random() % 3 == 0) text += ' ';
  }
  return text;
}

std::string RandomBytes(std::mt19937& random) {
  std::string text(random() % 200, '\0');
  for (char& c : text) c = static_cast<char>(random() % 4 == 0 ? random() : " ({}[];=+-abc1\"'\n"[random() % 17]);
  return text;
}

// A program with a few byte-level changes: flips, insertions of a token, deleted and repeated ranges, splices.
std::string Mutate(const std::vector<std::string>& programs, std::mt19937& random) {
  std::string text = programs[random() % programs.size()];
  const int changes = static_cast<int>(random() % 4) + 1;
  for (int i = 0; i < changes; ++i) {
    const size_t at = text.empty() ? 0 : random() % text.size();
    const size_t length = std::min<size_t>(random() % 16 + 1, text.size() - at);
    switch (random() % 5) {
      case 0:
        if (!text.empty()) text[at] = static_cast<char>(random());
        break;
      case 1: text.insert(at, kTokens[random() % std::size(kTokens)]); break;
      case 2: text.erase(at, length); break;
      case 3: text.insert(at, text.substr(at, length)); break;
      default: {
        const std::string& other = programs[random() % programs.size()];
        text = text.substr(0, at) + other.substr(other.empty() ? 0 : random() % other.size());
      }
    }
  }
  return text;
}

TEST(ScriptFuzz, KeptCorpusAndConformanceProgramsRunClean) {
  const std::vector<std::string> corpus = FilesUnder(kCorpus, "");
  const std::vector<std::string> programs = FilesUnder(kConformance, ".nut");
  ASSERT_FALSE(programs.empty());
  for (const std::string& text : corpus) script_fuzz::CompileAndRun(text);
  int compiled = 0;
  for (const std::string& text : programs) compiled += script_fuzz::CompileAndRun(text) != 0;
  EXPECT_GT(compiled, static_cast<int>(programs.size()) / 3);
}

TEST(ScriptFuzz, InputsAtTheCompilersLimits) {
  const size_t kDeep = 100000;
  const std::string cases[] = {
      std::string(kDeep, '('), std::string(kDeep, '{'), std::string(kDeep, '['), std::string(kDeep, '-') + "1",
      std::string(kDeep, '!') + "1", "local a = " + std::string(kDeep, '+') + "a",
      [] { std::string s = "a"; for (int i = 0; i < 20000; ++i) s += " = a"; return s; }(),
      [] { std::string s = "function f() {"; for (int i = 0; i < 2000; ++i) s += "function f() {"; return s; }(),
      [] { std::string s; for (int i = 0; i < 300; ++i) s += "local v" + std::to_string(i) + " = " + std::to_string(i) + "\n"; return s; }(),
      [] { std::string s = "local a = ["; for (int i = 0; i < 70000; ++i) s += "\"k" + std::to_string(i) + "\","; return s + "]"; }(),
      "local s = \"" + std::string(1 << 20, 'x') + "\"\nprint(s.len())",
      "/*" + std::string(kDeep, '*'), "@\"" + std::string(kDeep, '\n'),
      "while (true) {}", "function r() { return r() } r()", "local s = \"x\"; while (true) s += s",
      "function w() { Suspend(); w() } w()",
  };
  for (const std::string& text : cases) script_fuzz::CompileAndRun(text);
}

TEST(ScriptFuzz, SeededRandomTokenAndMutatedInputs) {
  const std::vector<std::string> programs = FilesUnder(kConformance, ".nut");
  ASSERT_FALSE(programs.empty());
  // ORVANE_FUZZ_SEED and ORVANE_FUZZ_COUNT run another seed or a longer run by hand.
  const char* seed = std::getenv("ORVANE_FUZZ_SEED");
  const char* count = std::getenv("ORVANE_FUZZ_COUNT");
  std::mt19937 random(seed != nullptr ? static_cast<uint32_t>(std::strtoul(seed, nullptr, 10)) : 92u);
  const long inputs = count != nullptr ? std::strtol(count, nullptr, 10) : 4500;
  int outcomes[3] = {};
  for (long i = 0; i < inputs; ++i) {
    const std::string text = i % 3 == 0 ? RandomBytes(random) : i % 3 == 1 ? TokenSoup(random) : Mutate(programs, random);
    ++outcomes[script_fuzz::CompileAndRun(text)];
  }
  // The run reaches past the compiler: some inputs compile, some of those run and some fail at run time.
  EXPECT_GT(outcomes[0], 0);
  EXPECT_GT(outcomes[1], 0);
  EXPECT_GT(outcomes[2], 0);
}

}  // namespace
