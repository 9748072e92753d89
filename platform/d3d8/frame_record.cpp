// The back buffer's frame record (see frame_record.h).
#include "platform/d3d8/frame_record.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "platform/d3d8/row_pool.h"

namespace platform::d3d8 {

// Holds two lists of drawing commands, the frame being recorded and the last one finished, and
// replays the new list only on rows where the two differ. Start opens a record, AddClear and
// AddDraw append to it, and Finish compares, replays and then swaps the lists; DrawPending ends a
// record early with a full replay. Both replay through Run, which may split the rows into bands,
// and RunRows, which passes each command to FillImage or DrawTriangles. previousShown_ guards the
// comparison: once it is false, the next Finish redraws every row.
void FrameRecord::SetTarget(Image* target) {
  target_ = target;
  recording_ = false;
  previousShown_ = false;
  frameCount_ = previousCount_ = 0;
  MarkAllChanged();
}

void FrameRecord::Start() {
  if (!target_) return;
  recording_ = true;
  // A fresh id makes the marks left on textures by earlier records stale at once, so Reads needs
  // no clearing pass.
  recordId_ = NextImageVersion();
  frameCount_ = 0;
}

FrameRecord::Command& FrameRecord::Add() {
  // Slots past frameCount_ still hold old commands, so callers must overwrite every field that
  // Same or RunRows reads for that kind of command.
  if (frameCount_ == frame_.size()) frame_.emplace_back();
  return frame_[frameCount_++];
}

void FrameRecord::AddClear(const RECT& rect, std::uint32_t colour) {
  Command& c = Add();
  c.draw = false;
  c.clip = rect;
  c.colour = colour;
  c.top = rect.top;
  c.bottom = rect.bottom;
  c.vertices.clear();
  c.triangles.clear();
}

void FrameRecord::AddDraw(const RasterState& s, const RasterVertex* vertices, std::size_t vertexCount,
                          const RasterTriangle* triangles, std::size_t triangleCount) {
  Command& c = Add();
  c.draw = true;
  c.clip = s.clip;
  c.colour = 0;
  std::memcpy(c.renderStates, s.renderStates, sizeof c.renderStates);
  std::memcpy(c.stageStates, s.stageStates, sizeof c.stageStates);
  for (int i = 0; i < kStages; ++i) {
    c.textures[i] = s.textures[i];
    // The version is taken now, so a texture refilled between frames under the same pointer still
    // makes Same fail.
    c.versions[i] = s.textures[i] ? s.textures[i]->version : 0;
    if (s.textures[i]) s.textures[i]->recordMark = recordId_;
  }
  c.forceGeneric = s.forceGeneric;
  c.bands = s.bands;
  c.vertices.assign(vertices, vertices + vertexCount);
  c.triangles.assign(triangles, triangles + triangleCount);
  // The rows its triangles can cover, and its work.
  const DrawReach reach = ReachOf(s, vertices, vertexCount, triangles, triangleCount);
  // ReachOf pads the rows and limits them to the clip: vertices from y 10.5 to 20 give rows 9 up
  // to, not including, 22.
  c.top = reach.top;
  c.bottom = reach.bottom;
  c.work = reach.work;
}

bool FrameRecord::Same(const Command& a, const Command& b) {
  if (a.draw != b.draw || std::memcmp(&a.clip, &b.clip, sizeof a.clip) != 0 || a.colour != b.colour) return false;
  if (!a.draw) return true;
  if (a.forceGeneric != b.forceGeneric || a.bands != b.bands || a.vertices.size() != b.vertices.size() ||
      a.triangles.size() != b.triangles.size())
    return false;
  for (int i = 0; i < kStages; ++i)
    if (a.textures[i] != b.textures[i] || a.versions[i] != b.versions[i]) return false;
  if (std::memcmp(a.renderStates, b.renderStates, sizeof a.renderStates) != 0 ||
      std::memcmp(a.stageStates, b.stageStates, sizeof a.stageStates) != 0)
    return false;
  // Vertices bit for bit (their floats are packed; the flag after them is compared on its own).
  constexpr std::size_t kFloats = offsetof(RasterVertex, valid);
  for (std::size_t i = 0; i < a.vertices.size(); ++i)
    if (std::memcmp(&a.vertices[i], &b.vertices[i], kFloats) != 0 || a.vertices[i].valid != b.vertices[i].valid)
      return false;
  // The sizes are already known equal; the empty test keeps a possibly null data() away from
  // memcmp.
  return a.triangles.empty() ||
         std::memcmp(a.triangles.data(), b.triangles.data(), a.triangles.size() * sizeof(RasterTriangle)) == 0;
}

void FrameRecord::MarkRows(std::vector<std::uint8_t>& rows, const Command& c) const {
  const LONG top = std::clamp<LONG>(c.top, 0, static_cast<LONG>(rows.size()));
  const LONG bottom = std::clamp<LONG>(c.bottom, top, static_cast<LONG>(rows.size()));
  std::fill(rows.begin() + top, rows.begin() + bottom, std::uint8_t{1});
}

void FrameRecord::Run(std::size_t count, LONG top, LONG bottom) {
  if (top >= bottom) return;
  double work = 0.0;
  for (std::size_t i = 0; i < count; ++i) {
    const Command& c = frame_[i];
    const LONG rows = std::min(c.bottom, bottom) - std::max(c.top, top);
    if (rows <= 0) continue;
    // A draw counts by its share of rows: work 6000 over 30 rows, 10 of them in range, adds 2000.
    // A clear adds one per pixel.
    work += c.draw ? c.work * rows / std::max<LONG>(1, c.bottom - c.top)
                   : static_cast<double>(rows) * std::max<LONG>(0, c.clip.right - c.clip.left);
  }
  const int rows = static_cast<int>(bottom - top);
  const int bands = RowBands(work, rows);
  if (bands <= 1) return RunRows(count, top, bottom, 0);
  // The work goes with the job: a small one (a still screen's changed rows) wakes no sleeping worker.
  RunBands(
      bands,
      [&](int band) {
        // Each band ends where the next begins, so no row is missed or drawn twice: 10 rows in 3
        // bands give 0-3, 3-6 and 6-10.
        RunRows(count, top + static_cast<LONG>(static_cast<std::int64_t>(rows) * band / bands),
                top + static_cast<LONG>(static_cast<std::int64_t>(rows) * (band + 1) / bands), 1);
      },
      work);
}

void FrameRecord::RunRows(std::size_t count, LONG top, LONG bottom, int bands) {
  for (std::size_t i = 0; i < count; ++i) {
    const Command& c = frame_[i];
    RECT clip = c.clip;
    clip.top = std::max({clip.top, top, c.top});
    clip.bottom = std::min({clip.bottom, bottom, c.bottom});
    if (clip.top >= clip.bottom || clip.left >= clip.right) continue;
    if (!c.draw) {
      FillImage(*target_, clip, c.colour);
      continue;
    }
    RasterState s;
    // These point into the recorded command, which must stay unchanged until the draw returns.
    s.renderStates = c.renderStates;
    s.stageStates = c.stageStates;
    for (int k = 0; k < kStages; ++k) s.textures[k] = c.textures[k];
    s.target = target_;
    s.clip = clip;
    s.forceGeneric = c.forceGeneric;
    // Inside a band a draw must not split again; otherwise its recorded setting applies.
    s.bands = bands == 1 ? 1 : c.bands;
    DrawTriangles(s, c.vertices.data(), c.vertices.size(), c.triangles.data(), c.triangles.size());
  }
}

void FrameRecord::DrawPending() {
  if (recording_) Run(frameCount_, 0, static_cast<LONG>(target_->height));
  recording_ = false;
  previousShown_ = false;
  MarkAllChanged();
}

std::uint32_t FrameRecord::Finish() {
  if (!recording_) return 0;
  recording_ = false;
  const std::size_t height = target_->height;
  redraw_.assign(height, 0);
  if (!previousShown_ || previousCount_ != frameCount_) {
    std::fill(redraw_.begin(), redraw_.end(), std::uint8_t{1});
  } else {
    for (std::size_t i = 0; i < frameCount_; ++i) {
      if (Same(frame_[i], previous_[i])) continue;
      MarkRows(redraw_, frame_[i]);
      // The old rows count too: a sprite moved from rows 10-20 to 40-50 must also be erased from
      // 10-20.
      MarkRows(redraw_, previous_[i]);
    }
  }
  std::uint32_t drawn = 0;
  for (std::size_t y = 0; y < height;) {
    if (!redraw_[y]) {
      ++y;
      continue;
    }
    std::size_t end = y;
    while (end < height && redraw_[end]) ++end;
    // Neighbouring marked rows are replayed as one run: flags 0,1,1,0,1 give rows 1-2, then row 4,
    // and drawn is 3.
    Run(frameCount_, static_cast<LONG>(y), static_cast<LONG>(end));
    std::fill(changed_.begin() + static_cast<std::ptrdiff_t>(y), changed_.begin() + static_cast<std::ptrdiff_t>(end),
              std::uint8_t{1});
    drawn += static_cast<std::uint32_t>(end - y);
    y = end;
  }
  std::swap(frame_, previous_);
  // The count is kept apart because the swapped vector may hold leftover commands beyond it.
  previousCount_ = frameCount_;
  frameCount_ = 0;
  previousShown_ = true;
  return drawn;
}

// This also sizes changed_ to the target's height, which Finish relies on when it marks rows.
void FrameRecord::MarkAllChanged() { changed_.assign(target_ ? target_->height : 0, 1); }

void FrameRecord::ClearChanged() { std::fill(changed_.begin(), changed_.end(), std::uint8_t{0}); }

}  // namespace platform::d3d8
