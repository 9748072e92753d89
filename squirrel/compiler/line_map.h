// Where the text of a compiled buffer came from, when the buffer was put together from several sources (a
// preprocessor's output with its includes): a sorted list of pieces, each saying that from a buffer position on,
// up to the next piece, the bytes are those of one source from one position on. Inside a piece every line feed
// of the buffer is one of the source, so lines advance together and a column after a line feed is the column of
// the source line.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct SQLinePiece;

namespace VaduZiriZOV4er::Squirrel {

class LineMap {
 public:
  // Copies the pieces and their source names; pieces out of order (by line, then column) are dropped.
  LineMap(const SQLinePiece* pieces, size_t count);

  // The source and position that the buffer's (line, column) came from; false (outputs untouched) before the
  // first piece or without pieces.
  bool Map(int32_t line, int32_t column, const std::string** source, int32_t* source_line,
           int32_t* source_column) const;

 private:
  struct Piece {
    int32_t line;
    int32_t column;
    uint32_t source;
    int32_t source_line;
    int32_t source_column;
  };
  std::vector<std::string> sources_;
  std::vector<Piece> pieces_;
};

}  // namespace VaduZiriZOV4er::Squirrel
