/*
 * Compares the option ids of the current choice with small constant tables and writes the pick
 * into story flags and the settings' global entries. The checks run one after another: first the
 * record that depends on the day, then the flag table, then the gallery table. Dropping the
 * route-guide target has to come last, because the gallery step still reads it.
 */
#include "game/story/choice_result.h"

#include "game/story/story_progress.h"
#include "game/story/story_slots.h"
#include "talk/data/game_data.h"
#include "talk/record/config_data.h"

using namespace Story;

namespace {

// A gallery choice: its option ids, its entry of the settings record's global table, the route-guide target of
// its heroine and the two pictures marked when the guide aims there.
struct GalleryChoice {
  int first;
  int entry;
  int target;
  const char* pictures[2];
};

constexpr GalleryChoice kGalleryChoices[] = {
    {43, GI_CHOICE_SEEN_FIRST, 0, {"cg\\cg_000_005_000_000_002.bmp", "cg\\cg_000_005_000_000_003.bmp"}},
    {45, GI_CHOICE_SEEN_FIRST + 1, 1, {"cg\\cg_001_003_000_000_006.bmp", "cg\\cg_001_003_000_000_007.bmp"}},
    {47, GI_CHOICE_SEEN_FIRST + 2, 3, {"cg\\cg_003_005_000_000_003.bmp", "cg\\cg_003_005_000_000_004.bmp"}},
};

// The choices whose pick (0 or 1) is kept in a flag: option ids and flag.
struct FlagChoice {
  int first;
  int flag;
};
constexpr FlagChoice kFlagChoices[] = {{22, 117}, {29, 164}};

constexpr int kThreeWayDay3 = 3;
constexpr int kThreeWayDay4 = 4;
constexpr int kRecordOfPair = FLAG_CHOICE_RECORD_FIRST + 2;  // the (15, 16) choice
constexpr int kPairFirst = 15;
constexpr int kMarkEvery = 4;

}  // namespace

void ApplyChoiceResult(CStoryProgress& story, int k, int routeGuideMark) {
  VaduZiriZOV4er::GameLibrary::CGameData& data = story.GameData();
  VaduZiriZOV4er::GameLibrary::CConfigData& config = story.Config();
  const int id0 = data.m_IntB[IB_CHOICE_OPTION1];
  const int id1 = data.m_IntB[IB_CHOICE_OPTION2];
  const int id2 = data.m_IntB[IB_CHOICE_OPTION3];
  const int day = data.m_IntA[IA_DAY];
  const bool pair = k == 0 || k == 1;
  // Compares only the first two ids, so ids(43) holds for options 43 and 44; the three-way choices
  // test the third id themselves.
  auto ids = [&](int first) { return id0 == first && id1 == first + 1; };

  // Options 0, 1 and 2 are expected on both day 3 and day 4, so the day decides which of the two
  // records takes the pick.
  if (ids(0) && id2 == 2 && day == kThreeWayDay3) {
    story.SetFlagUnstamped(FLAG_CHOICE_RECORD_FIRST, k);
  } else if (ids(0) && id2 == 2 && day == kThreeWayDay4) {
    story.SetFlagUnstamped(FLAG_CHOICE_RECORD_FIRST + 1, k);
  } else if (ids(kPairFirst) && pair) {
    story.SetFlagUnstamped(kRecordOfPair, k);
  }

  for (const FlagChoice& c : kFlagChoices) {
    if (ids(c.first) && pair) story.SetFlagUnstamped(c.flag, k);
  }
  for (const GalleryChoice& c : kGalleryChoices) {
    if (!ids(c.first)) continue;
    // Bit 1 stands for the first option and bit 2 for the second, added to what earlier picks
    // left: an entry of 1 becomes 3 once the second option is picked too.
    int seen = config.GetGlobal(c.entry);
    if (k == 0) seen |= 1;
    if (k == 1) seen |= 2;
    // A guide aimed here sets both bits whichever option was picked.
    if (data.m_IntB[IB_ROUTE_GUIDE_TARGET] == c.target) {
      seen |= 3;
      for (const char* picture : c.pictures) config.MarkCgViewed(picture);
    }
    config.SetGlobal(c.entry, seen);
  }

  // With a mark of 1, picking 0 resets the target and picking 1 keeps it.
  if (routeGuideMark != -1 && routeGuideMark != kMarkEvery && routeGuideMark != k) {
    data.m_IntB[IB_ROUTE_GUIDE_TARGET] = -1;
  }
}
