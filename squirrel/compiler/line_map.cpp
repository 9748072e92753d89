/*
 * Translates positions in a joined buffer back to the sources it was made from. The constructor
 * keeps only pieces in strictly rising order and stores each source name once; Map relies on that
 * order for its binary search and doesn't change the tables.
 */
#include "squirrel/compiler/line_map.h"

#include "squirrel/squirrel.h"

#include <algorithm>
#include <utility>

namespace VaduZiriZOV4er::Squirrel {

LineMap::LineMap(const SQLinePiece* pieces, size_t count) {
  pieces_.reserve(count);
  for (size_t i = 0; i < count; ++i) {
    const SQLinePiece& p = pieces[i];
    if (p.line < 1 || p.column < 1) continue;
    if (!pieces_.empty()) {
      const Piece& last = pieces_.back();
      // Compared with the last piece kept, so of two pieces at one position the first stays.
      if (p.line < last.line || (p.line == last.line && p.column <= last.column)) continue;
    }
    const char* name = p.source != nullptr ? p.source : "";
    // Consecutive pieces mostly share their source: compare with the last name first.
    uint32_t index = static_cast<uint32_t>(sources_.size());
    if (!sources_.empty() && sources_.back() == name) {
      index = index - 1;
    } else {
      // Finds a name that returns after another one, as when an include ends and the including
      // source goes on.
      auto found = std::find(sources_.begin(), sources_.end(), name);
      if (found != sources_.end()) {
        index = static_cast<uint32_t>(found - sources_.begin());
      } else {
        sources_.emplace_back(name);
      }
    }
    pieces_.push_back({p.line, p.column, index, p.source_line, p.source_column});
  }
}

bool LineMap::Map(int32_t line, int32_t column, const std::string** source, int32_t* source_line,
                  int32_t* source_column) const {
  // The last piece that begins at or before (line, column).
  auto after = std::upper_bound(pieces_.begin(), pieces_.end(), std::make_pair(line, column),
                                [](const std::pair<int32_t, int32_t>& pos, const Piece& p) {
                                  return pos.first < p.line || (pos.first == p.line && pos.second < p.column);
                                });
  // Also covers an empty map, where begin and end are equal.
  if (after == pieces_.begin()) return false;
  const Piece& p = *(after - 1);
  *source = &sources_[p.source];
  // Columns shift only on the line where the piece begins. For a piece at 10:5 that came from 3:1,
  // 10:8 maps to 3:4 and 12:7 to 5:7.
  if (line == p.line) {
    *source_line = p.source_line;
    *source_column = p.source_column + (column - p.column);
  } else {
    *source_line = p.source_line + (line - p.line);
    *source_column = column;
  }
  return true;
}

}  // namespace VaduZiriZOV4er::Squirrel
