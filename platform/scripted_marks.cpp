/*
 * Buffers what a running program reports until the input driver fetches it. Log lines pass through
 * a bounded queue that TakeLogLines empties; buttons stay in a map, stamped with a generation
 * number. Whether either is collected is settled from the environment on first use, unless
 * SetCollecting has set it before.
 */
#include "platform/scripted_marks.h"

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <map>
#include <mutex>

namespace platform::scripted {
namespace {

// A plain substring search, so the item's name inside another item's text counts as well.
bool InputHas(const char* item) {
  const char* input = std::getenv("ORVANE_INPUT");
  return input != nullptr && std::strstr(input, item) != nullptr;
}

// -1 not decided yet, 0 off, 1 on.
std::atomic<int> g_lines{-1};
std::atomic<int> g_buttons{-1};

bool Decided(std::atomic<int>& flag, const char* item) {
  int value = flag.load(std::memory_order_relaxed);
  if (value < 0) {
    int expected = -1;
    // Writes only while still undecided. If another thread or SetCollecting got there first, its
    // value stays, which is why the flag is loaded again.
    flag.compare_exchange_strong(expected, InputHas(item) ? 1 : 0);
    value = flag.load();
  }
  return value == 1;
}

std::mutex g_linesLock;
std::deque<std::string> g_lines_kept;

struct Shown {
  ButtonPlace place;
  // Generation 0 lies before the first g_generation, 1, so a default entry counts as not shown.
  std::uint64_t generation = 0;
};
std::mutex g_buttonsLock;
// std::less<> lets find take a string_view without building a string.
std::map<std::string, Shown, std::less<>> g_shown;
std::uint64_t g_generation = 1;

}  // namespace

bool CollectsLogLines() { return Decided(g_lines, "wait@"); }

void NoteLogLine(std::string_view cp932) {
  if (!CollectsLogLines()) return;
  std::lock_guard lock(g_linesLock);
  if (g_lines_kept.size() >= kMaxKeptLines) g_lines_kept.pop_front();
  g_lines_kept.emplace_back(cp932);
}

std::vector<std::string> TakeLogLines() {
  std::lock_guard lock(g_linesLock);
  std::vector<std::string> lines(std::make_move_iterator(g_lines_kept.begin()),
                                 std::make_move_iterator(g_lines_kept.end()));
  // Moving left the old elements in the queue, so they still have to be removed.
  g_lines_kept.clear();
  return lines;
}

bool CollectsButtons() { return Decided(g_buttons, "button@"); }

void ShowButton(std::string_view name, int left, int top, int right, int bottom) {
  if (!CollectsButtons() || name.empty()) return;
  std::lock_guard lock(g_buttonsLock);
  auto it = g_shown.find(name);
  if (it == g_shown.end()) it = g_shown.emplace(std::string(name), Shown{}).first;
  it->second.place = ButtonPlace{left, top, right, bottom};
  it->second.generation = g_generation;
}

bool FindShownButton(std::string_view name, ButtonPlace* place) {
  std::lock_guard lock(g_buttonsLock);
  auto it = g_shown.find(name);
  if (it == g_shown.end() || it->second.generation != g_generation) return false;
  if (place != nullptr) *place = it->second.place;
  return true;
}

void EndButtonFrame() {
  std::lock_guard lock(g_buttonsLock);
  // Outdates every entry without touching the map: a button stamped 5 no longer matches once this
  // reaches 6.
  ++g_generation;
}

void SetCollecting(bool logLines, bool buttons) {
  g_lines.store(logLines ? 1 : 0);
  g_buttons.store(buttons ? 1 : 0);
  {
    std::lock_guard lock(g_linesLock);
    g_lines_kept.clear();
  }
  std::lock_guard lock(g_buttonsLock);
  g_shown.clear();
  ++g_generation;
}

}  // namespace platform::scripted
