/*
 * Moves a cursor of page, entry and picture through the gallery table and stops it only on
 * pictures marked seen. IsSeen answers false for a position that does not exist, so a step may run
 * off an end and let the carry code put it right. Each step works on a copy and writes *p only on
 * success. StepToEntry and StepNextEntry set up a start and leave the search to StepNext; the
 * steps within an entry fall back to the gallery-wide ones when the entry has no pictures.
 */
#include "game/scene/gallery_walk.h"

#include <algorithm>

using VaduZiriZOV4er::GameLibrary::CConfigData;
using VaduZiriZOV4er::GameLibrary::CgViewEntry;

// At least 1 even for an empty table, so that StepPrevious can wrap to pages - 1.
int CGalleryWalk::GetPageCount() const { return std::clamp(m_pConfig->GetCgViewPageCount(), 1, kPageCount); }

int CGalleryWalk::GetEntryCount(int page) const {
  return page >= 0 && page < kPageCount ? m_pConfig->GetCgViewCount(page) : 0;
}

const CgViewEntry* CGalleryWalk::GetEntry(int page, int entry) const {
  if (page < 0 || page >= kPageCount || entry < 0) return nullptr;
  return m_pConfig->GetCgViewEntry(page, entry);
}

int CGalleryWalk::_PictureCount(int page, int entry) const {
  const CgViewEntry* e = GetEntry(page, entry);
  return e != nullptr ? static_cast<int>(e->images.size()) : 0;
}

bool CGalleryWalk::IsSeen(const Position& p) const {
  const CgViewEntry* e = GetEntry(p.page, p.entry);
  if (e == nullptr || p.picture < 0 || p.picture >= static_cast<int>(e->images.size())) return false;
  return m_pConfig->GetCgSeen(e->images[static_cast<std::size_t>(p.picture)].id) != 0;
}

int CGalleryWalk::CountSeen(const CConfigData& config, const CgViewEntry* entry) {
  if (entry == nullptr) return 0;
  return static_cast<int>(std::count_if(entry->images.begin(), entry->images.end(),
                                        [&](const auto& image) { return config.GetCgSeen(image.id) != 0; }));
}

int CGalleryWalk::_Bound() const {
  // Every picture, every entry and every page once in each direction, with room to spare.
  int positions = kPageCount + 2;
  for (const CgViewEntry& e : m_pConfig->GetCgViewTable()) positions += 1 + static_cast<int>(e.images.size());
  // Two entries with 3 and 1 pictures give 9 + 4 + 2 = 15 positions and a bound of 34.
  return 2 * positions + 4;
}

bool CGalleryWalk::StepToEntry(Position* p, int page, int entry) const {
  Position at{page, entry, 0};
  if (IsSeen(at)) {
    *p = at;
    return true;
  }
  // The next seen picture, searched from picture 0 on.
  at.picture = -1;
  if (!StepNext(&at)) return false;
  *p = at;
  return true;
}

bool CGalleryWalk::StepNext(Position* p) const {
  Position at = *p;
  const int pages = GetPageCount();
  at.picture += 1;
  for (int n = _Bound(); n > 0; --n) {
    if (IsSeen(at)) {
      *p = at;
      return true;
    }
    // Carries like an odometer: past the last picture comes picture 0 of the next entry, then
    // entry 0 of the next page, then page 0. The start comes round last, so a lone seen picture is
    // found again.
    if (++at.picture < _PictureCount(at.page, at.entry)) continue;
    at.picture = 0;
    if (++at.entry < GetEntryCount(at.page)) continue;
    at.entry = 0;
    if (++at.page < pages) continue;
    at.page = 0;
  }
  return false;
}

bool CGalleryWalk::StepPrevious(Position* p) const {
  Position at = *p;
  const int pages = GetPageCount();
  at.picture -= 1;
  for (int n = _Bound(); n > 0; --n) {
    if (IsSeen(at)) {
      *p = at;
      return true;
    }
    if (--at.picture >= 0 && GetEntry(at.page, at.entry) != nullptr) continue;
    at.entry -= 1;
    // Back past the page's first entry: the last entry of the nearest earlier page that has any (round from
    // page 0 to the last page).
    for (int k = 0; at.entry < 0 && k <= pages; ++k) {
      at.page = at.page - 1 < 0 ? pages - 1 : at.page - 1;
      at.entry = GetEntryCount(at.page) - 1;
    }
    if (at.entry < 0) return false;  // no page has an entry
    // An entry without pictures gives -1 here, which fails IsSeen and sends the next round on to
    // the entry before.
    at.picture = _PictureCount(at.page, at.entry) - 1;
  }
  return false;
}

bool CGalleryWalk::StepNextEntry(Position* p) const {
  Position at = *p;
  // From the last picture StepNext's increment leaves the entry: with 4 pictures it starts at 3,
  // tries 4 and carries to picture 0 of the next entry.
  at.picture = std::max(0, _PictureCount(at.page, at.entry) - 1);
  if (!StepNext(&at)) return false;
  *p = at;
  return true;
}

bool CGalleryWalk::StepNextInEntry(Position* p) const {
  Position at = *p;
  at.picture += 1;
  const int count = _PictureCount(at.page, at.entry);
  if (count == 0) return StepNext(p);
  for (int n = count + 1; n > 0; --n) {
    // With 3 pictures, a step from picture 2 gives 3 and wraps to 0.
    if (at.picture >= count) at.picture = 0;
    if (IsSeen(at)) {
      *p = at;
      return true;
    }
    ++at.picture;
  }
  return false;
}

bool CGalleryWalk::StepPreviousInEntry(Position* p) const {
  Position at = *p;
  at.picture -= 1;
  const int count = _PictureCount(at.page, at.entry);
  if (count == 0) return StepPrevious(p);
  for (int n = count + 1; n > 0; --n) {
    if (at.picture < 0 || at.picture >= count) at.picture = count - 1;
    if (IsSeen(at)) {
      *p = at;
      return true;
    }
    --at.picture;
  }
  return false;
}
