// Frames of the back buffer drawn again only where they changed.
//
// A frame that starts with a clear of the whole back buffer is recorded instead of drawn: its clears and draws
// are kept, each with a copy of the state it was made with, its vertices after the vertex stage and the content
// version of every texture it reads, until the frame is presented. Then the frame is compared, command by
// command, with the frame presented before it, whose picture the back buffer still holds. A command that differs
// from its counterpart marks the rows it can write in either frame; every command of the new frame is then drawn
// again limited to those rows, and the other rows keep their pixels, which the same commands in the same order
// gave them last time. A row's pixels never depend on other rows (the band split of large draws relies on the
// same), so the picture is exactly the one a full draw gives. Frames of different lengths, or without a frame
// before them, are drawn whole.
//
// Whatever else reads or writes the back buffer, or changes a texture that a recorded draw reads, first has the
// recorded commands drawn whole (DrawPending): the frame then goes on drawing directly and is drawn whole at its
// present, and the next frame is drawn whole too. Draws with a pixel shader are never recorded (the shader may
// refuse to run, which the draw reports at once).
//
// The record also keeps which rows of the back buffer changed since the last present, for the window's upload.
//
// Threads: used under its device's lock only.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/d3d8/internal.h"
#include "platform/d3d8/raster.h"

namespace platform::d3d8 {

class FrameRecord {
 public:
  // The back buffer (null: none). Any earlier record and frame are forgotten and every row counts as changed.
  void SetTarget(Image* target);

  // Starts recording a frame (a clear of the whole back buffer comes first); a pending record is dropped: the
  // clear overwrites what it would have drawn.
  void Start();
  bool recording() const { return recording_; }

  // Commands of the recorded frame (recording() only). The draw's state must have no pixel shader; its target
  // is the back buffer.
  void AddClear(const RECT& rect, std::uint32_t colour);
  void AddDraw(const RasterState& state, const RasterVertex* vertices, std::size_t vertexCount,
               const RasterTriangle* triangles, std::size_t triangleCount);

  // Whether a pending recorded draw reads this image.
  bool Reads(const Image& image) const { return recording_ && image.recordMark == recordId_; }

  // The back buffer is about to be read or written outside the record: the pending commands are drawn whole and
  // the recording ends; the next frame has no frame to compare with, and every row counts as changed.
  void DrawPending();

  // At a present: a recorded frame is drawn where it changed (or whole), and becomes the frame the next one is
  // compared with. Returns the rows it drew.
  std::uint32_t Finish();

  // Rows of the back buffer changed since the last ClearChanged (one byte per row, non-zero: changed).
  const std::vector<std::uint8_t>& changedRows() const { return changed_; }
  void ClearChanged();

 private:
  struct Command {
    bool draw = false;
    RECT clip{};          // a clear's rectangle; a draw's clip (the viewport)
    std::uint32_t colour = 0;
    LONG top = 0, bottom = 0;  // the rows it can write
    DWORD renderStates[D3DRS_COUNT] = {};
    DWORD stageStates[kStages][D3DTSS_COUNT] = {};
    const Image* textures[kStages] = {};
    std::uint64_t versions[kStages] = {};
    bool forceGeneric = false;
    int bands = 0;
    double work = 0.0;  // a draw's work (ReachOf)
    std::vector<RasterVertex> vertices;
    std::vector<RasterTriangle> triangles;
  };

  Command& Add();
  static bool Same(const Command& a, const Command& b);
  void MarkRows(std::vector<std::uint8_t>& rows, const Command& c) const;
  // Draws commands [0, count) of the current frame within rows [top, bottom): the rows split once over the row
  // workers, each band drawing every command within its rows.
  void Run(std::size_t count, LONG top, LONG bottom);
  // The same on the calling thread; `bands` is each draw's own split (0: its size decides, 1: none).
  void RunRows(std::size_t count, LONG top, LONG bottom, int bands);
  void MarkAllChanged();

  Image* target_ = nullptr;
  std::vector<Command> frame_, previous_;  // reused from frame to frame (their vectors keep their capacity)
  std::size_t frameCount_ = 0, previousCount_ = 0;
  bool recording_ = false;
  bool previousShown_ = false;  // the back buffer holds exactly what previous_ draws
  std::uint64_t recordId_ = 0;  // unique per record: the mark of the textures its draws read
  std::vector<std::uint8_t> redraw_;   // rows to draw again at Finish
  std::vector<std::uint8_t> changed_;  // rows changed since the last present
};

}  // namespace platform::d3d8
