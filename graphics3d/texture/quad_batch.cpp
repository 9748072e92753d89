/*
 * Collects textured quads between Begin and Draw into vertex lists per tile and issues them as
 * triangle lists. Begin fixes the blend group and lays the cell grid over the viewport. Add
 * chooses a slot for each quad, in the ordered groups by asking the grid which slots it has to
 * follow, and Draw walks the slots by index and empties them. m_Used, not the size of m_Slots,
 * bounds the live slots, since emptied ones stay behind with their storage for later batches.
 */
#include "graphics3d/texture/quad_batch.h"

#include "graphics3d/texture/d3d_texture.h"
#include "graphics3d/texture/texture.h"

#include <algorithm>
#include <atomic>
#include <cmath>

namespace VaduZiriZOV4er::Base::Graphics::Graphics3D {

namespace {

constexpr int kCellShift = 5;  // cells of 32 x 32 pixels
constexpr std::size_t kQuadsPerDraw = 1 << 16;  // far below the device's primitive limit
constexpr int kStripAsList[6] = {0, 1, 2, 2, 1, 3};
// Rows of one draw of an order-free slot: its quads sorted from the top and drawn in strips of about this
// height, so that each draw covers few rows (the row workers split a draw by its covered rows, and every one of
// them walks all of its triangles).
constexpr float kStripRows = 64.0f;

// Shared by all batches and read at each Add, so a change takes effect in the middle of a batch.
std::atomic<bool> g_OneByOne{false};

}  // namespace

void CQuadBatch::SetOneByOne(bool on) { g_OneByOne = on; }

// count is in primitives, not vertices: 2 for the strip of one quad, a third of the vertices for a
// list.
bool CQuadBatch::_DrawPrimitive(CD3DTexture* tile, const ScreenTexVertex* vertices, D3DPRIMITIVETYPE type, UINT count) {
  constexpr UINT stride = sizeof(ScreenTexVertex);
  constexpr DWORD fvf = ScreenTexVertex::kFVF;
  switch (m_Group) {
    case BlendGroup::kPlain: return tile->DrawPrimitive(vertices, stride, fvf, type, count);
    case BlendGroup::kAdd: return tile->DrawAddPrimitive(vertices, stride, fvf, type, count);
    case BlendGroup::kSub: return tile->DrawSubPrimitive(vertices, stride, fvf, type, count);
    case BlendGroup::kReplace: return tile->DrawReplacePrimitive(vertices, stride, fvf, type, count);
  }
  return false;
}

void CQuadBatch::Begin(BlendGroup group, const D3DVIEWPORT8& viewport) {
  m_Group = group;
  for (std::size_t i = 0; i < m_Used; ++i) m_Slots[i].vertices.clear();
  m_Used = 0;
  m_Tiles.clear();
  m_Quads = 0;
  m_OriginX = static_cast<std::int32_t>(viewport.X);
  m_OriginY = static_cast<std::int32_t>(viewport.Y);
  // The extra column covers a partly filled last cell: a width of 650 gives 20 + 1 columns, the
  // last from pixel 640 on. It also keeps the grid from being empty for a viewport of width 0, and
  // Add takes an empty grid to mean that Begin has not run.
  m_Columns = static_cast<std::int32_t>((static_cast<std::int64_t>(viewport.Width) >> kCellShift) + 1);
  m_Rows = static_cast<std::int32_t>((static_cast<std::int64_t>(viewport.Height) >> kCellShift) + 1);
  m_Cells.assign(static_cast<std::size_t>(m_Columns) * static_cast<std::size_t>(m_Rows), -1);
}

void CQuadBatch::_Cells(const ScreenTexVertex quad[4], int* left, int* top, int* right, int* bottom) const {
  *left = 0;
  *top = 0;
  *right = m_Columns - 1;
  *bottom = m_Rows - 1;
  double x0 = quad[0].x, x1 = quad[0].x, y0 = quad[0].y, y1 = quad[0].y;
  for (int i = 1; i < 4; ++i) {
    x0 = std::min<double>(x0, quad[i].x);
    x1 = std::max<double>(x1, quad[i].x);
    y0 = std::min<double>(y0, quad[i].y);
    y1 = std::max<double>(y1, quad[i].y);
  }
  // The outputs already span the whole grid here, so a quad without a finite box counts as meeting
  // everything drawn so far.
  if (!std::isfinite(x0) || !std::isfinite(x1) || !std::isfinite(y0) || !std::isfinite(y1)) return;
  // Every pixel centre the quad can cover, a pixel more each way, relative to the viewport and kept on the grid.
  const auto cell = [](double v, std::int32_t origin, std::int32_t count) {
    const double limit = static_cast<double>(count) * (1 << kCellShift);
    // Clamped while still a double, because converting a huge value to int is undefined. Positions
    // off the viewport end in an edge cell: with 21 columns the limit 672 shifts to 21 and is held
    // at 20. A left edge at 70.2 becomes 69, which is cell 2.
    const double at = std::clamp(v - origin, -1.0, limit);
    return std::clamp(static_cast<int>(std::floor(at)) >> kCellShift, 0, count - 1);
  };
  *left = cell(std::floor(x0) - 1.0, m_OriginX, m_Columns);
  *right = cell(std::ceil(x1) + 1.0, m_OriginX, m_Columns);
  *top = cell(std::floor(y0) - 1.0, m_OriginY, m_Rows);
  *bottom = cell(std::ceil(y1) + 1.0, m_OriginY, m_Rows);
}

// The reference points into m_Tiles and is lost when another tile is added, so it must not be kept
// past the current Add.
CQuadBatch::TileSlots& CQuadBatch::_SlotsOf(CD3DTexture* tile) {
  for (TileSlots& t : m_Tiles)
    if (t.tile == tile) return t;
  m_Tiles.push_back(TileSlots{tile, {}});
  return m_Tiles.back();
}

void CQuadBatch::Add(CD3DTexture* tile, const ScreenTexVertex quad[4]) {
  if (tile == nullptr || m_Cells.empty()) return;
  if (g_OneByOne) {
    _DrawPrimitive(tile, quad, D3DPT_TRIANGLESTRIP, 2);
    ++m_Quads;
    return;
  }
  TileSlots& own = _SlotsOf(tile);
  std::int32_t slot = -1;
  int left = 0, top = 0, right = 0, bottom = 0;
  if (_Ordered()) {
    _Cells(quad, &left, &top, &right, &bottom);
    std::int32_t after = -1;  // the last slot holding a quad that meets this one
    for (int y = top; y <= bottom; ++y) {
      const std::int32_t* row = &m_Cells[static_cast<std::size_t>(y) * static_cast<std::size_t>(m_Columns)];
      for (int x = left; x <= right; ++x) after = std::max(after, row[x]);
    }
    // With own slots {0, 3}, after = 2 picks slot 3, after = 0 picks slot 0 and after = 4 finds
    // none, so a new slot is opened. Equality is enough, because quads inside one slot keep the
    // order they were added in.
    const auto it = std::lower_bound(own.slots.begin(), own.slots.end(), after);
    if (it != own.slots.end()) slot = *it;
  } else if (!own.slots.empty()) {
    slot = own.slots.front();
  }
  if (slot < 0) {
    slot = static_cast<std::int32_t>(m_Used);
    // Growing m_Slots can move its elements, so the reference to the vertex list is taken only
    // after this step.
    if (m_Used == m_Slots.size()) m_Slots.emplace_back();
    m_Slots[m_Used].tile = tile;
    ++m_Used;
    // The new index is higher than those before it, which keeps own.slots ascending as lower_bound
    // needs.
    own.slots.push_back(slot);
  }
  std::vector<ScreenTexVertex>& list = m_Slots[static_cast<std::size_t>(slot)].vertices;
  for (int k : kStripAsList) list.push_back(quad[k]);
  ++m_Quads;
  if (_Ordered()) {
    for (int y = top; y <= bottom; ++y) {
      std::int32_t* row = &m_Cells[static_cast<std::size_t>(y) * static_cast<std::size_t>(m_Columns)];
      // slot is at least as high as the cells read above, so a cell never goes back to an earlier
      // slot.
      for (int x = left; x <= right; ++x) row[x] = std::max(row[x], slot);
    }
  }
}

bool CQuadBatch::AddMatrixRectAt(ITexture& texture, const Math::Matrix4x4& m, float x, float y, const RectF& src,
                                 std::uint32_t argb) {
  return ForEachMatrixRectAtQuad(
      texture, m, x, y, src, argb,
      [](void* self, CD3DTexture* tile, const ScreenTexVertex vertices[4]) {
        // The callback is a plain function pointer and cannot capture, so the batch travels
        // through the context argument.
        static_cast<CQuadBatch*>(self)->Add(tile, vertices);
      },
      this);
}

bool CQuadBatch::_DrawStrips(Slot& slot) {
  // Top to bottom, cut where a quad starts more than a strip below the first of its draw.
  const std::size_t quads = slot.vertices.size() / 6;
  m_Order.resize(quads);
  m_Tops.resize(quads);
  for (std::size_t q = 0; q < quads; ++q) {
    const ScreenTexVertex* v = &slot.vertices[q * 6];
    float top = v[0].y;
    for (int k = 1; k < 6; ++k) top = std::min(top, v[k].y);
    m_Order[q] = static_cast<std::uint32_t>(q);
    // A NaN here would break the ordering that the sort relies on, so a top that is not finite
    // sorts as 0.
    m_Tops[q] = std::isfinite(top) ? top : 0.0f;
  }
  std::stable_sort(m_Order.begin(), m_Order.end(), [this](std::uint32_t a, std::uint32_t b) { return m_Tops[a] < m_Tops[b]; });
  bool ok = true;
  m_Strip.clear();
  float stripTop = 0.0f;
  // Runs one step past the last quad to flush the open strip; the test for the end comes first, so
  // m_Order is not read there. Tops 0, 50, 64 and 65 give two draws: 64 is still within 0 + 64,
  // while 65 starts a new strip.
  for (std::size_t i = 0; i <= quads; ++i) {
    const bool cut = i == quads || (!m_Strip.empty() && (m_Tops[m_Order[i]] > stripTop + kStripRows ||
                                                         m_Strip.size() >= kQuadsPerDraw * 6));
    if (cut && !m_Strip.empty()) {
      // The draw stands before && so that a failed strip does not stop the later ones.
      ok = _DrawPrimitive(slot.tile, m_Strip.data(), D3DPT_TRIANGLELIST, static_cast<UINT>(m_Strip.size() / 3)) && ok;
      ++m_Draws;
      m_Strip.clear();
    }
    if (i == quads) break;
    if (m_Strip.empty()) stripTop = m_Tops[m_Order[i]];
    const ScreenTexVertex* v = &slot.vertices[static_cast<std::size_t>(m_Order[i]) * 6];
    m_Strip.insert(m_Strip.end(), v, v + 6);
  }
  return ok;
}

bool CQuadBatch::Draw() {
  bool ok = true;
  m_Draws = 0;
  for (std::size_t i = 0; i < m_Used; ++i) {
    Slot& slot = m_Slots[i];
    if (!_Ordered()) {
      ok = _DrawStrips(slot) && ok;
      slot.vertices.clear();
      continue;
    }
    // Steps by whole quads, 393216 vertices or 131072 triangles at most, and in list order, so
    // splitting changes neither shapes nor overlap.
    for (std::size_t first = 0; first < slot.vertices.size(); first += kQuadsPerDraw * 6) {
      const std::size_t count = std::min(slot.vertices.size() - first, kQuadsPerDraw * 6);
      ok = _DrawPrimitive(slot.tile, slot.vertices.data() + first, D3DPT_TRIANGLELIST, static_cast<UINT>(count / 3)) && ok;
      ++m_Draws;
    }
    slot.vertices.clear();
  }
  m_Used = 0;
  m_Tiles.clear();
  m_Quads = 0;
  // The grid is reset but keeps its size, so more quads can be added under the same group and
  // viewport without another Begin.
  std::fill(m_Cells.begin(), m_Cells.end(), -1);
  return ok;
}

}  // namespace VaduZiriZOV4er::Base::Graphics::Graphics3D
