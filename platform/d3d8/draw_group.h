// Draws into one render texture kept and drawn together, band by band.
//
// A blur draws the same target many times in a row (one pass after another, each adding its taps), every pass
// over the whole target. Drawn one by one, each pass splits its rows over the row workers and waits for them,
// and every pass streams the whole target through memory again. Kept in a group, the passes are drawn once the
// group ends (or the device needs them drawn): the rows are split once, and each band draws every kept draw in
// its order, limited to its rows, while those rows are still in the cache. A row's pixels depend only on that
// row of the target and on the textures read (which no kept draw writes), so every pixel is the one that the
// draws one by one give.
//
// What joins a group: draws with a pixel shader into a target other than the back buffer, between BeginDrawGroup
// and EndDrawGroup; and, when the device batches them, fixed-function draws and clears into any target but a back
// buffer whose frame is being recorded (a frame's clear then costs no pass of its own over the target: each band
// clears its rows just before it draws into them). A draw that reads a texture of its own target never joins, and
// every kept draw or clear has the same target: one into another target has the kept ones drawn first. Anything
// else drawn, a change of the render target, and whatever else reads or changes the target or changes a texture a
// kept draw reads (locks, copies, releases, a clear of that texture) has the kept draws drawn first. The pixel
// program is decoded when the draw is kept, on the drawing thread. A band passes over the kept draws whose rows it
// does not meet. On the row workers the bands that took longest the last time the same rows of the same target
// were split so are handed out first, so that no long band is left for the end of the group.
//
// Bound: kept draws hold copies of their states and vertices. Past kMaxKeptBytes of them (a program that draws
// on without ending its scene) the device draws the kept ones, as the scene's end would, and keeps on from none.
//
// Threads: used under its device's lock only; Run holds that lock while the row workers draw (row_pool.h).
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "platform/d3d8/internal.h"
#include "platform/d3d8/raster.h"

namespace platform::d3d8 {

class DrawGroup {
 public:
  // The bytes of kept draws past which they are to be drawn (far beyond a frame's: a frame of several thousand
  // sprites stays within it).
  static constexpr std::size_t kMaxKeptBytes = std::size_t{16} << 20;

  bool open() const { return open_; }
  void Open() { open_ = true; }
  // Ends the group: kept draws must have been run (or dropped) before.
  void Close() { open_ = false; }

  // Whether the draw can be kept (see above): `batching`, fixed-function draws are kept too, except into the
  // back buffer when `backBufferRecorded`. The kept draws may have another target (Keeps tells).
  bool Takes(const RasterState& state, const Image* backBuffer, bool batching, bool backBufferRecorded) const;
  // Whether kept draws have a target other than this one (they are to be drawn before a draw into it is kept).
  bool KeepsOther(const Image& target) const { return count_ > 0 && target_ != &target; }
  // Keeps the draw (Takes first, nothing kept for another target): its states, pixel program and constants,
  // vertices and triangles are copied. False (nothing kept) when its pixel program cannot be decoded: it is drawn
  // alone.
  bool Add(const RasterState& state, std::shared_ptr<const ShaderInterpreter> interpreter,
           const RasterVertex* vertices, std::size_t vertexCount, const RasterTriangle* triangles,
           std::size_t triangleCount);

  // Keeps a clear of the rectangle (within the target) to the colour; nothing is kept for another target.
  void AddClear(Image* target, const RECT& rect, std::uint32_t colour);

  bool pending() const { return count_ > 0; }
  // The bytes the kept draws and clears hold (their slots and copies), and whether they reach kMaxKeptBytes.
  std::size_t keptBytes() const { return bytes_; }
  bool full() const { return bytes_ >= kMaxKeptBytes; }
  // Whether a kept draw writes or reads the image.
  bool Touches(const Image& image) const;
  // Draws the kept draws and forgets them; false when a pixel program refused to run.
  bool Run();
  // Forgets the kept draws without drawing them (the device or its target goes).
  void Drop() { count_ = 0, bytes_ = 0, target_ = nullptr; }

 private:
  struct Kept {
    bool clear = false;  // a clear of `clip` to `colour`, not a draw
    std::uint32_t colour = 0;
    DWORD renderStates[D3DRS_COUNT] = {};
    DWORD stageStates[kStages][D3DTSS_COUNT] = {};
    const Image* textures[kStages] = {};
    RECT clip{};
    bool forceGeneric = false;
    std::shared_ptr<const ShaderInterpreter> interpreter;
    std::vector<DWORD> shader;
    float constants[kPixelConstants][4] = {};
    std::shared_ptr<const DecodedPixelProgram> decoded;
    std::vector<RasterVertex> vertices;
    std::vector<RasterTriangle> triangles;
    DrawReach reach;  // the rows it can write and its work
  };

  // The next slot of kept_ (its vectors keep their capacity), for the target.
  Kept& Keep(Image* target);

  // How long each band of a split of a target's rows took when last drawn, and the order in which the bands are
  // handed out next time (longest first). A few splits are kept (a frame's render textures and its back buffer).
  struct BandTimes {
    const Image* target = nullptr;
    LONG top = 0, bottom = 0;
    std::vector<int> order;
    std::vector<float> seconds;
  };
  static constexpr std::size_t kKeptSplits = 4;
  BandTimes& TimesOf(LONG top, LONG bottom, int bands);
  // Draws band `band` of `bands` over the rows top..top + rows − 1: every kept draw and clear within them.
  void DrawBand(int band, int bands, LONG top, LONG rows, std::atomic<bool>& ok) const;

  bool open_ = false;
  Image* target_ = nullptr;
  std::vector<Kept> kept_;  // reused from group to group (their vectors keep their capacity)
  std::size_t count_ = 0;
  std::size_t bytes_ = 0;  // keptBytes()
  BandTimes times_[kKeptSplits];
  std::size_t nextTimes_ = 0;
};

}  // namespace platform::d3d8
