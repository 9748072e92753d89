// CGalleryWalk: the position of the picture gallery and its viewer (page, entry within the page, picture within
// the entry) over the settings record's gallery table and seen marks, and the viewer's steps through the seen
// pictures: within the entry, or through the whole gallery in order (entry after entry, page after page, round
// from the last page to page 0 and back).
//
// Only pages 0-6 (kPageCount, one tab each) that lie below the table's page count are visited; entries with any
// other page number are never reached. Every search is bounded by the table's size: with no seen picture to be
// found the position stays where it was (and Step* answer false). Stepping backward past a page without entries
// goes on to the page before it. Game thread only.
#pragma once

#include "talk/record/config_data.h"

class CGalleryWalk {
 public:
  static constexpr int kPageCount = 7;
  static constexpr int kSlotsPerSubPage = 9;

  struct Position {
    int page = 0;
    int entry = 0;    // within the page: 9 x sub-page + slot
    int picture = 0;  // within the entry
    bool operator==(const Position& o) const { return page == o.page && entry == o.entry && picture == o.picture; }
  };

  explicit CGalleryWalk(const VaduZiriZOV4er::GameLibrary::CConfigData* config) : m_pConfig(config) {}

  // Pages visited: the table's page count, at most kPageCount.
  int GetPageCount() const;
  // Entries of a page 0-6 (0 for any other page).
  int GetEntryCount(int page) const;
  const VaduZiriZOV4er::GameLibrary::CgViewEntry* GetEntry(int page, int entry) const;
  // A picture exists and its seen mark is set.
  bool IsSeen(const Position& p) const;
  // Seen pictures of an entry and all of its pictures (0 of 0 for none).
  static int CountSeen(const VaduZiriZOV4er::GameLibrary::CConfigData& config,
                       const VaduZiriZOV4er::GameLibrary::CgViewEntry* entry);

  // The viewer's steps; each answers whether it found a seen picture (false: *p unchanged).
  // Picture 0 of (page, entry) when it is seen, else the next seen picture after it.
  bool StepToEntry(Position* p, int page, int entry) const;
  bool StepNext(Position* p) const;
  bool StepPrevious(Position* p) const;
  bool StepNextInEntry(Position* p) const;
  // The first seen picture of the entries after p's.
  bool StepNextEntry(Position* p) const;
  bool StepPreviousInEntry(Position* p) const;

 private:
  // An upper bound of the positions a search can pass through.
  int _Bound() const;
  int _PictureCount(int page, int entry) const;
  const VaduZiriZOV4er::GameLibrary::CConfigData* m_pConfig;
};
