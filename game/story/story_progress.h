// CStoryProgress: the story position and the story flags of the current game record, with the day setter and
// the route-check values. The story scene is one (CGameMainScene derives from it); it works on the records it is
// given (the application's current game record and settings record), so it also stands alone over any pair.
//
// A stamped write of flag i with value v marks H[GI_FLAG_EVER_SET_BASE + i] (also for v = 0), logs the change,
// stores v and gives the flag the next order stamp (A[IA_FLAG_ORDER], then one more). An unstamped write logs,
// stores v and order 0 and leaves the mark alone.
//
// Game thread only; the records are not locked.
#pragma once

#include <cstdint>
#include <vector>

namespace VaduZiriZOV4er::GameLibrary {
class CConfigData;
class CGameData;
}  // namespace VaduZiriZOV4er::GameLibrary

class CStoryProgress {
 public:
  // Both borrowed; they outlive this object.
  CStoryProgress(VaduZiriZOV4er::GameLibrary::CGameData* data, VaduZiriZOV4er::GameLibrary::CConfigData* config)
      : m_pData(data), m_pConfig(config) {}
  virtual ~CStoryProgress() = default;

  // -- the position (STEP, SUB, SUB2)
  int GetStep() const;
  // STEP = n, SUB = SUB2 = 0.
  void SetStep(int n);
  void NextStep();
  int GetSub() const;
  // SUB = n, SUB2 = 0.
  void SetSub(int n);
  void NextSub();
  int GetSub2() const;
  void SetSub2(int n);
  // The index picked in the last choice or action selection.
  int GetChoice() const;

  // -- the flags (indices 0-599; reads outside give 0, writes outside are refused with a log line)
  // Stamped write of the day (A[IA_DAY]) when on, else of 0.
  void SetFlag(int i, bool on);
  void SetFlagValue(int i, int v);
  void SetFlagUnstamped(int i, int v);
  // Value != 0 (-1 counts as set).
  bool IsFlag(int i) const;
  int GetFlag(int i) const;
  int GetFlagOrder(int i) const;
  // A stamped write of value - 1 when the value is not 0; nothing at all (no log, no mark) when it is.
  void DecrementFlag(int i);
  // A stamped write of value - 1, also below 0.
  void LowerFlagValue(int i);
  // While set, every flag the story tests is marked here: kTestedSet when only whether it is set was asked
  // (IsFlag), kTestedValue when its value was read (GetFlag); a write that lowers a value marks nothing. The
  // story walker tells states apart by the marked flags alone.
  enum : std::uint8_t { kTestedSet = 1, kTestedValue = 2 };
  void SetReadMarks(std::vector<std::uint8_t>* marks) { m_ReadMarks = marks; }
  // Flag i is set and no flag of the 50 from first (flag i may be among them) has a greater order stamp,
  // whatever its value: a flag cleared through a stamped write after flag i still defeats it. Ties pass.
  bool IsLatestFlagOfGroup(int i, int first) const;

  // The day: debug line "--%d日目--", A[IA_DAY] = d, and below the heroine routes A[IA_DAY_CHANGED] = 1.
  void SetDay(int d);
  // Writes the seven route-check flags 574, 575, 577, 578, 579, 581, 582 (unstamped) from the route flags.
  void UpdateRouteChecks();

  VaduZiriZOV4er::GameLibrary::CGameData& GameData() const { return *m_pData; }
  VaduZiriZOV4er::GameLibrary::CConfigData& Config() const { return *m_pConfig; }

 protected:
  std::int32_t& IntB(int n) const;
  std::int32_t& IntA(int n) const;

 private:
  void _StampedWrite(int i, int v);

  VaduZiriZOV4er::GameLibrary::CGameData* m_pData;
  VaduZiriZOV4er::GameLibrary::CConfigData* m_pConfig;
  void _Mark(int i, std::uint8_t how) const;

  std::vector<std::uint8_t>* m_ReadMarks = nullptr;
};
